#include "generation/ArquivoSiope.h"

#include "base/Errors.h"
#include "frame/Formatos.h"
#include "dataset/Windows1252.h"

#include <QFileInfo>

#include <cmath>

QString FORMATA_CODIGO_SIOPE(const QString &codigo)
{
    const QList<uint> c = codigo.toUcs4();
    if (c.size() != 11)
        return codigo;
    auto part = [&](int from, int count) { return QString::fromUcs4(reinterpret_cast<const char32_t *>(c.constData()) + from, count); };
    return part(0, 1) + QLatin1Char('.') + part(1, 2) + QLatin1Char('.') + part(3, 2) + QLatin1Char('.') + part(5, 2)
           + QLatin1Char('.') + part(7, 2) + QLatin1Char('.') + part(9, 2);
}

QString formataValorSiope(double value)
{
    return formataValor(std::fabs(value), 2, false);
}

QString semBrancosNasPontas(const QString &text)
{
    int from = 0;
    int to = text.size();
    while (from < to && text.at(from).unicode() <= ' ')
        ++from;
    while (to > from && text.at(to - 1).unicode() <= ' ')
        --to;
    return text.mid(from, to - from);
}

void ArquivoSiope::cria()
{
    fecha();
    if (QFileInfo::exists(m_path))
        QFile::remove(m_path);
    m_file.setFileName(m_path);
    // Truncate covers an old file that could not be deleted but can be written.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw SiopeError(QStringLiteral("Não foi possível criar o arquivo \"%1\".\r\n%2").arg(m_path, m_file.errorString()));
}

namespace {
// The system's conversion writes "?" for a character the code page lacks.
QByteArray emWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int b = Windows1252::toByte(c.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}
}

bool ArquivoSiope::escreveLinha(const QStringList &fields)
{
    m_file.close();
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = emWindows1252(fields.join(QLatin1Char(';'))) + "\r\n";
    if (m_file.write(line) != line.size())
        return false;
    return m_file.flush();
}

void ArquivoSiope::fecha()
{
    if (m_file.isOpen())
        m_file.close();
}
