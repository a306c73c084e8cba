#pragma once

#include "base/DurableFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// d.dd.dd.dd.dd.dd for a code of exactly 11 characters; any other code unchanged.
QString FORMATA_CODIGO_SIOPE(const QString &codigo);

// A value of the output file: no sign, "#0.00" with the locale's decimal separator.
QString formataValorSiope(double value);

// Text without leading and trailing blanks and control characters.
QString semBrancosNasPontas(const QString &text);

// A file of the program that no output path may replace, and what it is to the user.
struct ArquivoProprio
{
    QString caminho;
    QString descricao;  // "a base de dados do exercício", ...
};

// Why no output file may be written at caminho, as the message the user reads; empty
// when it may. Refused are a path where something other than a regular file stands
// (folder, symbolic link, device) and any of the program's own files, recognised by
// the file itself (device and inode), so that another name of a file is that file.
QString recusaCaminhoSaida(const QString &caminho, const QList<ArquivoProprio> &proprios);

// Why the module settings file cannot keep caminho (characters Windows-1252 lacks), or empty.
QString recusaCaminhoNaoWindows1252(const QString &caminho);

// The SIOPE output file of a run: semicolon-separated Windows-1252 lines ending
// in CR LF. The lines go to a new file beside the old one, which stays as it was
// until the run has written every line and conclui() puts the new file in its place.
class ArquivoSiope
{
public:
    explicit ArquivoSiope(QString path) : m_path(path), m_file(std::move(path)) {}

    // Each throws FileWriteError naming the file and the reason.
    void cria();
    void escreveLinha(const QStringList &fields);
    void conclui();

    // Drops the lines written; the old file stays as it was.
    void descarta() { m_file.discard(); }
    bool aberto() const { return m_file.isOpen(); }
    bool concluido() const { return m_concluido; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    DurableFile m_file;
    bool m_concluido = false;
};
