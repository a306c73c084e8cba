#pragma once

#include <QString>
#include <QStringList>

// The suite's configuration file ZEDO.INI (section ZEDO) and its location codes.
// Nothing here keeps state: the file is read afresh at every call.

// Folder of the running program file, ending with "/". Tests point it elsewhere.
QString pastaPrograma();
void definePastaPrograma(const QString &folder);  // empty: back to the real one

// Folder (ending with a separator) that holds the configuration file fileName:
// the program folder, or the per-user copy in terminal mode. Never fails.
QString PastaConfiguracao(const QString &fileName);

// Value of an environment variable; empty when missing or empty.
QString LeVariavelAmbiente(const QString &name);

// Full path of the configuration file (PastaConfiguracao + the name as it is on disk).
QString arquivoConfiguracao();

// The configuration files the program reads: the one of the program folder and,
// in terminal mode, the per-user copy. Only those that exist.
QStringList arquivosDeConfiguracao();

// One key of section ZEDO of the configuration file, read afresh.
QString leChaveZedo(const QString &key, const QString &defaultValue = {});

// Folder or database location for a location code ("D", "TD", "B", "BS", ...).
// Throws SiopeError("Não é possível criar o diretório: " + folder) when a folder
// it must create cannot be created, and SiopeError with the conversion message
// when a code that counts years meets a year that is not a number.
QString RetornaCaminho(const QString &code);

// The text-to-integer conversion used where a year is counted; throws SiopeError
// "'<text>' não é um valor inteiro válido" for anything that is not a whole number.
int converteInteiro(const QString &text);

// The suite's upper-case conversion: only "a" to "z" change; accented letters stay.
QString maiusculasAscii(QString text);
