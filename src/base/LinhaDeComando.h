#pragma once

#include <QCommandLineParser>
#include <QStringList>

// The command line of our benchmarks and tools (not of the program, whose arguments
// are the suite's). "--help" prints the usage on standard output and ends the process
// with 0; an unknown option, an option without its value or a wrong number of
// arguments prints a message and the usage on standard error and ends it with 2, so
// that a mistyped option never starts the work.
class LinhaDeComando
{
public:
    // descricao: what the program does; uso: its arguments after the program's name
    // ("[fichas] [picture.png]"), for the usage line.
    LinhaDeComando(const QString &descricao, const QString &uso = QString());

    QCommandLineParser &parser() { return m_parser; }

    // Parses the arguments (the first is the program); between minimo and maximo
    // positional arguments are accepted.
    void analisa(const QStringList &argumentos, int minimo = 0, int maximo = 0);

    // A whole number between minimo and maximo, or the message and the end with 2.
    int inteiro(const QString &texto, const QString &oQue, int minimo, int maximo) const;

    // Message and usage on standard error, then the end with 2.
    [[noreturn]] void recusa(const QString &mensagem) const;

private:
    QString uso() const;

    QCommandLineParser m_parser;
    QString m_uso;
};
