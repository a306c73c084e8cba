#pragma once

#include <QString>

// Turns the text of an error the database returned into the suite's Portuguese
// message boxes: one box for each known fragment found (deadlock, value below an
// annulment, foreign key, primary key or unique index, required value, unknown
// column, blocked database), or a general box when none is found. A deadlock
// requests the end of the program. Never fails; always returns true.
//
// A caller whose unsaved work must survive a lock conflict (the relation editor keeps
// every refused row pending) passes NoDeadlock::Continua: the deadlock box, which
// announces the end of the program, is left out and the program goes on.
enum class NoDeadlock { Encerra, Continua };
bool TrataErroBanco(const QString &mensagem, NoDeadlock noDeadlock = NoDeadlock::Encerra);

// The part of mensagem quoted in a box: a line feed, then the characters from
// posicao (counting from 1) up to and including the first double quote at or
// after it, or up to the end when no double quote follows.
QString ExtraiTrechoErro(const QString &mensagem, qsizetype posicao);

// The message as the fragments are looked for: only "a" to "z" become upper
// case; accented letters keep theirs, so positions stay the same.
QString maiusculasErro(const QString &mensagem);
