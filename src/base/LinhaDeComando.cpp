#include "base/LinhaDeComando.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

LinhaDeComando::LinhaDeComando(const QString &descricao, const QString &uso) : m_uso(uso)
{
    m_parser.setApplicationDescription(descricao);
    m_parser.addHelpOption();
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

QString LinhaDeComando::uso() const
{
    QString texto = m_parser.helpText();
    if (!m_uso.isEmpty()) {
        // The parser's first line names only [options]; ours adds the arguments.
        const qsizetype fim = texto.indexOf(u'\n');
        texto = texto.left(fim).trimmed() + u' ' + m_uso + texto.mid(fim);
    }
    return texto.endsWith(u'\n') ? texto : texto + u'\n';
}

void LinhaDeComando::recusa(const QString &mensagem) const
{
    std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
                 qPrintable(mensagem), qPrintable(uso()));
    std::fflush(stderr);
    std::exit(2);
}

void LinhaDeComando::analisa(const QStringList &argumentos, int minimo, int maximo)
{
    if (!m_parser.parse(argumentos))
        recusa(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(uso()), stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    const qsizetype n = m_parser.positionalArguments().size();
    if (n < minimo || n > maximo) {
        recusa(n < minimo ? QStringLiteral("missing arguments")
                          : QStringLiteral("unexpected argument: %1").arg(m_parser.positionalArguments().at(maximo)));
    }
}

int LinhaDeComando::inteiro(const QString &texto, const QString &oQue, int minimo, int maximo) const
{
    bool ok = false;
    const int valor = texto.toInt(&ok);
    if (!ok || valor < minimo || valor > maximo)
        recusa(QStringLiteral("%1 must be a whole number from %2 to %3: \"%4\"").arg(oQue).arg(minimo).arg(maximo).arg(texto));
    return valor;
}
