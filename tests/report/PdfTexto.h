#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The text of each page of a PDF as pdftotext lays it out, one entry per page,
// each line with its runs of blanks made single, so that tests can match the
// columns of a printed line left to right.
inline QList<QStringList> pdfPaginas(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    QList<QStringList> result;
    for (const QString &pagina : std::as_const(paginas)) {
        QStringList linhas;
        for (const QString &linha : pagina.split(u'\n')) {
            const QString l = linha.simplified();
            if (!l.isEmpty())
                linhas.append(l);
        }
        result.append(linhas);
    }
    return result;
}

// Lines of the page that match the whole pattern.
inline QStringList linhasQueCasam(const QStringList &pagina, const QString &padrao)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(padrao));
    QStringList found;
    for (const QString &l : pagina)
        if (re.match(l).hasMatch())
            found.append(l);
    return found;
}
