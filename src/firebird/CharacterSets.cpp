#include "firebird/CharacterSets.h"

#include "base/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

enum class Kind { Windows1252, Latin1, Ascii, Utf8, Octets, CodePage };

// Firebird's names of the sets whose code page Qt (through ICU) knows by another name.
QByteArray codePageName(const QString &firebirdName)
{
    static const std::pair<const char *, const char *> irregular[] = {
        {"SJIS_0208", "Shift_JIS"}, {"EUCJ_0208", "EUC-JP"}, {"BIG_5", "Big5"},
        {"GB_2312", "GB2312"},      {"KSC_5601", "EUC-KR"},  {"KOI8R", "KOI8-R"},
        {"KOI8U", "KOI8-U"},        {"TIS620", "TIS-620"},   {"CP943C", "ibm-943_P15A-2003"},
    };
    const QByteArray name = firebirdName.toLatin1();
    for (const auto &[firebird, qt] : irregular) {
        if (name == firebird)
            return qt;
    }
    if (name.startsWith("WIN"))
        return "windows-" + name.mid(3);
    if (name.startsWith("ISO8859_"))
        return "ISO-8859-" + name.mid(8);
    if (name.startsWith("DOS"))
        return "IBM" + name.mid(3);
    return name;
}

} // namespace

CharacterSet knownCharacterSet(int id)
{
    struct Known
    {
        int id;
        const char *name;
        int bytesPerCharacter;
    };
    static const Known known[] = {
        {charset::None, "NONE", 1},        {charset::Octets, "OCTETS", 1}, {charset::Ascii, "ASCII", 1},
        {charset::UnicodeFss, "UNICODE_FSS", 3}, {charset::Utf8, "UTF8", 4}, {charset::Iso8859_1, "ISO8859_1", 1},
        {51, "WIN1250", 1}, {52, "WIN1251", 1}, {charset::Win1252, "WIN1252", 1}, {54, "WIN1253", 1},
        {55, "WIN1254", 1}, {58, "WIN1255", 1}, {59, "WIN1256", 1}, {60, "WIN1257", 1}, {65, "WIN1258", 1},
    };
    for (const Known &k : known) {
        if (k.id == id)
            return {k.id, QString::fromLatin1(k.name), k.bytesPerCharacter};
    }
    return {};
}

struct TextCodec::Private
{
    Kind kind = Kind::CodePage;
    QByteArray codePage;
    std::optional<QStringDecoder> decoder;
    std::optional<QStringEncoder> encoder;

    // After an error: Qt's converters through ICU keep reporting it after resetState().
    void renew()
    {
        if (kind == Kind::Utf8) {
            decoder.emplace(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            return;
        }
        decoder.emplace(codePage.constData(), QStringDecoder::Flag::Stateless);
        encoder.emplace(codePage.constData(), QStringEncoder::Flag::Stateless);
    }
};

TextCodec::TextCodec(const CharacterSet &set) : m_set(set), d(std::make_unique<Private>())
{
    switch (set.id) {
    case charset::None:
    case charset::Win1252:
        d->kind = Kind::Windows1252;
        return;
    case charset::Octets:
        d->kind = Kind::Octets;
        return;
    case charset::Iso8859_1:
        d->kind = Kind::Latin1;
        return;
    case charset::Ascii:
        d->kind = Kind::Ascii;
        return;
    case charset::Utf8:
    case charset::UnicodeFss:
        d->kind = Kind::Utf8;
        d->renew();
        return;
    default:
        break;
    }
    d->codePage = codePageName(set.name);
    d->renew();
}

TextCodec::~TextCodec() = default;

bool TextCodec::isOctets() const
{
    return d->kind == Kind::Octets;
}

bool TextCodec::isSupported() const
{
    return d->kind != Kind::CodePage || (d->decoder->isValid() && d->encoder->isValid());
}

bool TextCodec::decode(QByteArrayView bytes, QString &text)
{
    switch (d->kind) {
    case Kind::Windows1252:
    case Kind::Octets:
        text = Windows1252::decode(bytes);
        return true;
    case Kind::Latin1:
        text = QString::fromLatin1(bytes);
        return true;
    case Kind::Ascii:
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        }
        text = QString::fromLatin1(bytes);
        return true;
    case Kind::Utf8:
    case Kind::CodePage:
        if (!d->decoder->isValid())
            return false;
        text = d->decoder->decode(bytes);
        if (d->decoder->hasError()) {
            d->renew();
            return false;
        }
        return true;
    }
    return false;
}

bool TextCodec::encode(QStringView text, QByteArray &bytes, qsizetype &refused)
{
    refused = -1;
    switch (d->kind) {
    case Kind::Windows1252:
    case Kind::Octets:
    case Kind::Latin1:
    case Kind::Ascii: {
        bytes.resize(text.size());
        char *out = bytes.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            int b = -1;
            if (d->kind == Kind::Latin1)
                b = c <= 0xFF ? c : -1;
            else if (d->kind == Kind::Ascii)
                b = c < 0x80 ? c : -1;
            else
                b = Windows1252::toByte(c);
            if (b < 0) {
                refused = i;
                return false;
            }
            out[i] = char(b);
        }
        return true;
    }
    case Kind::Utf8:
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                refused = i;
                return false;
            }
        }
        bytes = text.toUtf8();
        return true;
    case Kind::CodePage: {
        if (!d->encoder->isValid()) {
            refused = 0;
            return false;
        }
        bytes = d->encoder->encode(text);
        if (!d->encoder->hasError())
            return true;
        // Find the character: encode the text a character at a time up to it.
        refused = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            d->renew();
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QByteArray piece = d->encoder->encode(text.mid(i, length));
            if (d->encoder->hasError()) {
                refused = i;
                break;
            }
            i += length - 1;
        }
        d->renew();
        return false;
    }
    }
    return false;
}

QString describeCharacter(QStringView text, qsizetype index)
{
    char32_t code = text[index].unicode();
    qsizetype length = 1;
    if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[index], text[index + 1]);
        length = 2;
    }
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(text.mid(index, length).toString(), QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}
