#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A Firebird character set, as a text column, a text BLOB or a parameter declares it.
struct CharacterSet
{
    int id = -1;                // RDB$CHARACTER_SET_ID; -1: not text, or not known
    QString name;               // as Firebird names it: "NONE", "WIN1252", "UTF8", ...
    int bytesPerCharacter = 1;  // RDB$BYTES_PER_CHARACTER

    bool isValid() const { return id >= 0; }
    bool operator==(const CharacterSet &) const = default;
};

namespace charset {
constexpr int None = 0;
constexpr int Octets = 1;
constexpr int Ascii = 2;
constexpr int UnicodeFss = 3;
constexpr int Utf8 = 4;
constexpr int Iso8859_1 = 21;
constexpr int Win1252 = 53;
}

// The sets that a connection meets every day, known without asking the database;
// an invalid set for any other id (the database's RDB$CHARACTER_SETS knows it).
CharacterSet knownCharacterSet(int id);

// Converts between the bytes of one character set and text:
// - NONE: the bytes are the suite's Windows-1252, as its Windows programs read them;
// - WIN1250 to WIN1258, ISO8859_x and the other single- and multi-byte sets: their code
//   page (Qt's, with ICU); ISO8859_1 is Latin-1, ASCII only its 128 characters;
// - UTF8 and UNICODE_FSS: UTF-8;
// - OCTETS: not text. Columns of OCTETS come as QByteArray; text written into one goes
//   as its Windows-1252 bytes, as into NONE.
// Never substitutes a character: bytes the set does not define, or a character it
// cannot hold, make the conversion fail. Not thread-safe: one per connection.
class TextCodec
{
public:
    explicit TextCodec(const CharacterSet &set);
    ~TextCodec();
    TextCodec(const TextCodec &) = delete;
    TextCodec &operator=(const TextCodec &) = delete;

    const CharacterSet &set() const { return m_set; }
    bool isOctets() const;
    // False when neither this code nor Qt knows the set's code page.
    bool isSupported() const;

    // The text the bytes hold; false when they are not text of the set.
    bool decode(QByteArrayView bytes, QString &text);
    // The bytes of text in the set; false when a character cannot be held, and
    // refused is then the index of the first one.
    bool encode(QStringView text, QByteArray &bytes, qsizetype &refused);

private:
    struct Private;
    CharacterSet m_set;
    std::unique_ptr<Private> d;
};

// A character as a message shows it: "ā" (U+0101).
QString describeCharacter(QStringView text, qsizetype index);
