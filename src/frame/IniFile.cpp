#include "frame/IniFile.h"

#include "base/DurableFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// As GetPrivateProfileString: surrounding blanks go, and so does one pair of
// matching quotes, which is how the suite stores a value made of blanks.
QString cleanValue(const QString &raw)
{
    QString value = raw.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_loaded = true;

    QStringDecoder decoder("windows-1252");
    QByteArray bytes = file.readAll();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.isEmpty())
        return;

    QString section;
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        Line line;
        line.text = decoder.isValid() ? decoder.decode(raw) : QString::fromLatin1(raw);
        const QString trimmed = line.text.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            section = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            line.header = true;
            line.section = section;
        } else {
            line.section = section;
            const qsizetype equals = trimmed.indexOf(u'=');
            const bool comment = trimmed.startsWith(u';') || trimmed.startsWith(u'#');
            if (!comment && equals > 0) {
                line.key = trimmed.left(equals).trimmed();
                line.value = cleanValue(trimmed.mid(equals + 1));
            }
        }
        m_lines.push_back(std::move(line));
    }
}

int IniFile::findSection(const QString &section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].header && sameName(m_lines[i].section, section))
            return int(i);
    return -1;
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    // Lines before the first header belong to no section and are never found.
    if (findSection(section) < 0)
        return -1;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (!line.key.isEmpty() && sameName(line.section, section) && sameName(line.key, key.trimmed()))
            return int(i);
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int index = findKey(section, key);
    return index < 0 ? defaultValue : m_lines[size_t(index)].value;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const int index = findKey(section, key);
    if (index >= 0) {
        Line &line = m_lines[size_t(index)];
        line.text = line.key + u'=' + value;
        line.value = cleanValue(value);
        return;
    }

    Line line;
    line.section = section;
    line.key = key.trimmed();
    line.value = cleanValue(value);
    line.text = line.key + u'=' + value;

    const int header = findSection(section);
    if (header < 0) {
        Line head;
        head.header = true;
        head.section = section;
        head.text = u'[' + section + u']';
        m_lines.push_back(std::move(head));
        m_lines.push_back(std::move(line));
        return;
    }
    // After the section's last key, so that blank lines and comments that
    // introduce the next section stay in front of it.
    size_t insertAt = size_t(header) + 1;
    for (size_t i = insertAt; i < m_lines.size() && !m_lines[i].header; ++i)
        if (!m_lines[i].key.isEmpty())
            insertAt = i + 1;
    m_lines.insert(m_lines.begin() + qsizetype(insertAt), std::move(line));
}

void IniFile::save() const
{
    QStringEncoder encoder("windows-1252");
    QByteArray bytes;
    for (const Line &line : m_lines) {
        bytes += encoder.isValid() ? QByteArray(encoder.encode(line.text)) : line.text.toLatin1();
        bytes += "\r\n";
    }
    DurableFile::writeFile(m_path, bytes);
}
