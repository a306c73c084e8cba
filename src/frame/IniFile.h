#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A Windows INI file as the suite writes it: Windows-1252 text, CR LF line ends,
// section and key names matched without regard to letter case. The file is read
// once by the constructor; save() writes it back keeping the lines it did not
// change (comments, other sections, key order).
class IniFile
{
public:
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }
    // False when the file was missing or could not be read.
    bool loaded() const { return m_loaded; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    void writeString(const QString &section, const QString &key, const QString &value);

    // Writes the file (Windows-1252, CR LF); the old one stays as it was when that
    // fails. Throws FileWriteError naming the file and the reason.
    void save() const;

private:
    struct Line
    {
        QString text;     // the line as read (without its end)
        QString section;  // section the line belongs to (its own name for a header)
        QString key;      // empty for anything that is not key=value
        QString value;
        bool header = false;
    };
    int findSection(const QString &section) const;
    int findKey(const QString &section, const QString &key) const;

    QString m_path;
    bool m_loaded = false;
    std::vector<Line> m_lines;
};
