/*
 * Reads and writes datasets as XML data packets. Reading decodes the bytes to text: a byte order
 * mark wins, then a declared encoding, and Windows-1252 applies otherwise. It walks DATAPACKET for
 * the FIELDS of METADATA and the ROW elements of ROWDATA, types each attribute by its field, and
 * replaces the dataset's fields and rows only at the end. Each content problem is thrown as
 * PacketProblem and rethrown as a SiopeError naming the source. Writing posts a pending edit and
 * builds the whole packet in memory as Windows-1252 with no declared encoding, which reading
 * assumes when none is declared.
 */
#include "dataset/XmlPacket.h"

#include "dataset/ClientDataSet.h"
#include "base/Windows1252.h"
#include "dataset/TextoSql.h"
#include "base/DurableFile.h"
#include "base/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Longest text width a packet may declare; real ones stay far below.
constexpr qint64 maxWidth = 1'000'000;

// A problem in the packet's content; turned into the message that names the file.
struct PacketProblem
{
    QString reason;
};

[[noreturn]] void problem(const QString &reason)
{
    throw PacketProblem{reason};
}

// ---------------------------------------------------------------- bytes to text

QString declaredEncoding(QByteArrayView bytes)
{
    // Only a declaration at the very start counts. Bytes without the "<?xml" prefix, or with an
    // unclosed declaration, have no declared encoding.
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    const QByteArray declaration = bytes.first(end).toByteArray();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    // Skips the eight letters of "encoding", then blanks and the equals sign, and takes the quoted
    // text lowercased: encoding = 'UTF-8' gives "utf-8".
    qsizetype i = at + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i];
    const qsizetype close = declaration.indexOf(quote, i + 1);
    if (close < 0)
        return {};
    return QString::fromLatin1(declaration.mid(i + 1, close - i - 1)).trimmed().toLower();
}

QString decodeStrict(QStringDecoder &decoder, QByteArrayView bytes, const QString &encoding)
{
    // A decoding error stops the read rather than leaving replacement characters in the values.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        problem(QStringLiteral("bytes inválidos para a codificação %1").arg(encoding));
    return text;
}

// The suite's programs write Windows-1252 without saying so, and so do we; other
// tools declare UTF-8 or mark it with a byte order mark. Guessing from the bytes
// would misread our own files whenever their text happens to look like UTF-8.
QString decodePacket(QByteArrayView bytes)
{
    // A byte order mark overrides any declaration and is dropped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return decodeStrict(utf8, bytes.sliced(3), QStringLiteral("UTF-8"));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return decodeStrict(utf16, bytes.sliced(2), QStringLiteral("UTF-16"));
    }
    const QString encoding = declaredEncoding(bytes);
    if (encoding.isEmpty())
        return Windows1252::decode(bytes);
    // All of these names go through the Windows-1252 decoder, so a file declared as Latin-1 or
    // ASCII reads the way Windows-1252 does.
    if (encoding == u"windows-1252" || encoding == u"cp1252" || encoding == u"iso-8859-1"
        || encoding == u"iso8859-1" || encoding == u"latin1" || encoding == u"us-ascii")
        return Windows1252::decode(bytes);
    if (encoding == u"utf-8" || encoding == u"utf8") {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return decodeStrict(utf8, bytes, QStringLiteral("UTF-8"));
    }
    // Any other name is looked up by the text codec; a name it does not know stops the read.
    QStringDecoder other(encoding.toLatin1().constData());
    if (!other.isValid())
        problem(QStringLiteral("codificação não suportada: %1").arg(encoding));
    return decodeStrict(other, bytes, encoding);
}

// ---------------------------------------------------------------- metadata

qint64 parseCount(QStringView text, const QString &what)
{
    bool ok = false;
    // Serves WIDTH and DECIMALS. Blanks around the number are allowed, but a negative value or one
    // above maxWidth is refused before it is cast to int.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > maxWidth)
        problem(QStringLiteral("%1 inválido: \"%2\"").arg(what, text.toString()));
    return value;
}

FieldDef readField(const QXmlStreamAttributes &attributes)
{
    FieldDef field;
    field.name = attributes.value(QLatin1StringView("attrname")).toString();
    if (field.name.isEmpty())
        problem(QStringLiteral("campo sem nome (attrname)"));
    const QString type = attributes.value(QLatin1StringView("fieldtype")).toString();
    const QString subtype = attributes.value(QLatin1StringView("SUBTYPE")).toString();
    const QStringView width = attributes.value(QLatin1StringView("WIDTH"));
    // Only "true", in any letter case, makes the field required; a missing attribute leaves it
    // optional.
    field.required = attributes.value(QLatin1StringView("required")).compare(u"true", Qt::CaseInsensitive) == 0;

    if (type == u"string") {
        field.type = (subtype == u"FixedChar") ? FieldType::FixedText : FieldType::Text;
        field.size = width.isEmpty() ? 0 : int(parseCount(width, QStringLiteral("WIDTH")));
    } else if (type == u"string.uni") {
        field.type = (subtype == u"FixedWideChar" || subtype == u"FixedChar") ? FieldType::FixedText : FieldType::WideText;
        // A wide string gives its width in bytes, two per character, so WIDTH="20" yields size 10;
        // write() doubles it again.
        field.size = width.isEmpty() ? 0 : int(parseCount(width, QStringLiteral("WIDTH")) / 2);
    } else if (type == u"i1" || type == u"ui1" || type == u"i2" || type == u"ui2") {
        field.type = FieldType::SmallInt;
    } else if (type == u"i4" || type == u"ui4") {
        field.type = FieldType::Integer;
    } else if (type == u"i8" || type == u"ui8") {
        field.type = FieldType::LargeInt;
    } else if (type == u"r8" || type == u"r4") {
        field.type = FieldType::Float;
    } else if (type == u"fixed" || type == u"fixedFMT") {
        field.type = FieldType::Bcd;
        field.size = width.isEmpty() ? 0 : int(parseCount(width, QStringLiteral("WIDTH")));
        const QStringView decimals = attributes.value(QLatin1StringView("DECIMALS"));
        field.decimals = decimals.isEmpty() ? 0 : int(parseCount(decimals, QStringLiteral("DECIMALS")));
    } else if (type == u"date") {
        field.type = FieldType::Date;
    } else if (type == u"dateTime" || type == u"SQLdateTime") {
        field.type = FieldType::DateTime;
    } else if (type == u"boolean") {
        field.type = FieldType::Boolean;
    } else {
        // An unknown type stops the read, because no value of that field could be converted.
        problem(QStringLiteral("tipo de campo não suportado: \"%1\" (campo %2)").arg(type, field.name));
    }
    return field;
}

FieldDefs readFields(QXmlStreamReader &xml)
{
    FieldDefs fields;
    // Names compare without regard to letter case; one look-up per field keeps a
    // packet of many fields as quick to read as a packet of many rows.
    QSet<QString> names;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"FIELD") {
            xml.skipCurrentElement();
            continue;
        }
        FieldDef field = readField(xml.attributes());
        QString folded = field.name;
        for (QChar &c : folded)
            c = c.toCaseFolded();  // one for one, as the case-blind comparison folds
        // "Nome" and "NOME" fold to the same key, so a packet that holds both is refused.
        if (names.contains(folded))
            problem(QStringLiteral("campo repetido: %1").arg(field.name));
        names.insert(folded);
        fields.append(field);
        // Consumes the end of FIELD, so the next readNextStartElement() reaches its sibling.
        xml.skipCurrentElement();
    }
    return fields;
}

// ---------------------------------------------------------------- values

int digits(QStringView text, qsizetype from, qsizetype count, bool &ok)
{
    // Several calls share one ok flag, and this only ever sets it to false, so one bad digit in
    // any part makes the whole date or time invalid.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

QDate parseDate(QStringView text)
{
    if (text.size() == 8) {
        bool ok = true;
        // Exactly eight characters are read as yyyymmdd, and an impossible month or day gives an
        // invalid QDate. Any other length goes through ISO parsing.
        const int y = digits(text, 0, 4, ok), m = digits(text, 4, 2, ok), d = digits(text, 6, 2, ok);
        return ok ? QDate(y, m, d) : QDate();
    }
    return QDate::fromString(text.toString(), Qt::ISODate);
}

QDateTime parseDateTime(QStringView text)
{
    const QDate date = parseDate(text.left(8));
    if (!date.isValid())
        return {};
    // A bare date gives the start of that day.
    if (text.size() == 8)
        return date.startOfDay();
    // yyyymmddThh:nn:ss followed by the milliseconds as three digits
    if ((text.size() != 17 && text.size() != 20) || text[8] != u'T' || text[11] != u':' || text[14] != u':')
        return {};
    bool ok = true;
    const int h = digits(text, 9, 2, ok), n = digits(text, 12, 2, ok), s = digits(text, 15, 2, ok);
    // In the 20-character form the milliseconds sit at positions 17 to 19, as write() puts them
    // with zzz.
    const int ms = text.size() == 20 ? digits(text, 17, 3, ok) : 0;
    const QTime time(h, n, s, ms);
    // QTime refuses an hour above 23 or minutes and seconds above 59, so those times come out
    // invalid as well.
    return ok && time.isValid() ? QDateTime(date, time) : QDateTime();
}

QVariant readValue(const FieldDef &field, QStringView text)
{
    // The suite's Windows packets pad a fixed-width value to its width; the padding is
    // the packet's, not the value's.
    if (field.type == FieldType::FixedText)
        return field.convert(semBrancosFinais(text.toString()));
    if (field.isText())
        return field.convert(text.toString());
    // For non-text types an empty attribute is a null value.
    if (text.isEmpty())
        return {};
    bool ok = false;
    switch (field.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const qint64 value = text.toLongLong(&ok);
        if (ok) {
            try {
                // convert() may throw SiopeError for a number the field's type cannot hold. That
                // becomes the same invalid-value problem as text that is no number.
                return field.convert(value);
            } catch (const SiopeError &) {
                ok = false;
            }
        }
        break;
    }
    case FieldType::Float:
    case FieldType::Bcd: {
        const double value = text.toDouble(&ok);
        // Infinity and NaN are refused, so a packet never brings them into the dataset.
        if (ok && std::isfinite(value))
            return value;
        ok = false;
        break;
    }
    case FieldType::Date: {
        const QDate date = parseDate(text);
        if (date.isValid())
            return date;
        break;
    }
    case FieldType::DateTime: {
        const QDateTime moment = parseDateTime(text);
        if (moment.isValid())
            return moment;
        break;
    }
    case FieldType::Boolean:
        if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0 || text == u"1")
            return true;
        if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0 || text == u"0")
            return false;
        break;
    default:
        break;
    }
    // Every value that failed to parse for its type ends here.
    problem(QStringLiteral("valor inválido no campo %1: \"%2\"").arg(field.name, text.toString()));
}

// Row states of a saved change log, as bits.
constexpr int rowDeleted = 2;
constexpr int rowModified = 8;

std::vector<std::vector<QVariant>> readRows(QXmlStreamReader &xml, const FieldDefs &fields)
{
    std::vector<std::vector<QVariant>> rows;
    // Records whether the last ROW became a row of the result. A deleted row clears it, so a
    // modification right after a deleted row, or first in the list, starts a row of its own.
    bool previousKept = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"ROW") {
            xml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        int state = 0;
        const QStringView stateText = attributes.value(QLatin1StringView("RowState"));
        if (!stateText.isEmpty()) {
            bool ok = false;
            state = stateText.toInt(&ok);
            if (!ok)
                problem(QStringLiteral("RowState inválido: \"%1\"").arg(stateText.toString()));
        }
        xml.skipCurrentElement();
        // A row saved as deleted is left out.
        if (state & rowDeleted) {
            previousKept = false;
            continue;
        }
        // A modification carries only the changed values of the row just before it.
        const bool merge = (state & rowModified) && previousKept;
        // Each new row starts with one null value per field, and fields without an attribute stay
        // null.
        if (!merge)
            rows.emplace_back(fields.size());
        previousKept = true;
        std::vector<QVariant> &values = rows.back();

        // Attributes usually follow field order, so the field after the last match is tried first.
        // A full scan runs only when that try misses.
        int guess = 0;
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringView name = attribute.name();
            int field = -1;
            if (guess < fields.size() && fields.at(guess).name == name) {
                field = guess;
            } else {
                for (int i = 0; i < fields.size(); ++i) {
                    if (fields.at(i).name == name) {
                        field = i;
                        break;
                    }
                }
            }
            if (field < 0)
                continue;  // RowState and attributes of other tools
            // A merge overwrites only the fields this ROW carries: after a row with NAME and
            // AMOUNT, a RowState="8" row that holds only AMOUNT changes AMOUNT and keeps NAME.
            values[field] = readValue(fields.at(field), attribute.value());
            guess = field + 1;
        }
    }
    return rows;
}

QString xmlProblem(const QXmlStreamReader &xml)
{
    // A document that ends too early gets its own message, with the line where it ended.
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("o arquivo termina antes do fim do pacote de dados (linha %1)").arg(xml.lineNumber());
    return QStringLiteral("XML mal formado na linha %1, coluna %2: %3")
        .arg(xml.lineNumber())
        .arg(xml.columnNumber())
        .arg(xml.errorString());
}

// ---------------------------------------------------------------- writing

void appendEscaped(QByteArray &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        // Ampersand, angle brackets and the double quote are escaped, because every value goes
        // inside a double-quoted attribute.
        case u'&': out.append("&amp;"); continue;
        case u'<': out.append("&lt;"); continue;
        case u'>': out.append("&gt;"); continue;
        case u'"': out.append("&quot;"); continue;
        // Raw line breaks and tabs in an attribute would read back as blanks.
        case u'\t': out.append("&#9;"); continue;
        case u'\n': out.append("&#10;"); continue;
        case u'\r': out.append("&#13;"); continue;
        default: break;
        }
        // All other control characters are dropped.
        if (c < 0x20)
            continue;
        // A character with a Windows-1252 byte is written as that raw byte, which reading decodes
        // as Windows-1252 because no encoding is declared.
        const int byte = Windows1252::toByte(c);
        if (byte >= 0) {
            out.append(char(byte));
            continue;
        }
        char32_t code = c;
        // A surrogate pair is joined into one code point and becomes one reference. A character
        // with no Windows-1252 byte, such as ✓ (U+2713), is written as &#10003;.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        // A lone surrogate or a non-character cannot be written at all.
        if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
            continue;
        out.append("&#").append(QByteArray::number(quint32(code))).append(';');
    }
}

bool isXmlName(const QString &name)
{
    // Field names are written as raw Windows-1252 bytes in attribute names. So a name must start
    // with a letter or underscore, use only letters, digits, _, - and ., and have a Windows-1252
    // byte for every character.
    if (name.isEmpty())
        return false;
    if (!name.at(0).isLetter() && name.at(0) != u'_')
        return false;
    for (QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
            return false;
        if (Windows1252::toByte(c.unicode()) < 0)
            return false;
    }
    return true;
}

const char *packetType(const FieldDef &field)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::FixedText: return "string";
    case FieldType::WideText: return "string.uni";
    case FieldType::SmallInt: return "i2";
    case FieldType::Integer: return "i4";
    case FieldType::LargeInt: return "i8";
    case FieldType::Float: return "r8";
    case FieldType::Bcd: return "fixed";
    case FieldType::Date: return "date";
    case FieldType::DateTime: return "dateTime";
    case FieldType::Boolean: return "boolean";
    }
    // Reached only by a value outside the enumeration.
    return "string";
}

// Plain decimal, as other readers of the packets expect: no exponent, rounded to the
// 15 significant digits that a double holds for certain, without trailing zeros
// ("800000", "310000.1", "-0.5"; a whole number from 10^15 up keeps all its digits).
// A double's own shortest text can be longer: the driver gives NUMERIC 310000.10 as
// 31000010 * 0.01, that is 310000.10000000003, and sums of cents gather such binary
// noise; 15 digits give the amount itself. The longest text, of the smallest
// subnormal, has 341 characters.
void appendDouble(QByteArray &out, double value)
{
    if (value == 0.0) {  // also -0
        out.append('0');
        return;
    }
    if (!std::isfinite(value)) {  // nothing a run computes; spelled as the library does
        char texto[8];
        out.append(texto, std::to_chars(texto, texto + sizeof texto, value).ptr - texto);
        return;
    }
    // The decimal exponent of the value rounded to 15 digits ("d.dddddddddddddde-x").
    char cientifica[32];
    // Fourteen digits after the point in scientific form make 15 significant digits. For
    // 310000.10000000003 this gives 3.10000100000000e+05, with exponent 5.
    const auto digitos = std::to_chars(cientifica, cientifica + sizeof cientifica, value,
                                       std::chars_format::scientific, 14);
    const char *e = std::find(cientifica, digitos.ptr, 'e');
    int expoente = 0;
    // from_chars does not accept a plus sign, so the plus is skipped; a minus sign is kept.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), digitos.ptr, expoente);
    // Chooses enough decimals for 15 significant digits: exponent 5 gives 9, exponent -1 (0.5)
    // gives 15, and from exponent 14 up there are none, so whole numbers keep every digit.
    const int decimais = std::max(0, 14 - expoente);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimais);
    if (result.ec != std::errc())
        problem(QStringLiteral("valor não representável: %1").arg(value));
    const char *fim = result.ptr;
    if (decimais > 0) {
        // The trim runs only when there are decimals and stops at the point: 310000.100000000 ends
        // as 310000.1, and 800000.000000000 as 800000.
        while (fim[-1] == '0')
            --fim;
        if (fim[-1] == '.')
            --fim;
    }
    out.append(buffer, fim - buffer);
}

void appendValue(QByteArray &out, const FieldDef &field, const QVariant &value)
{
    switch (field.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        // Integers of every width pass through qint64.
        out.append(QByteArray::number(value.toLongLong()));
        break;
    case FieldType::Float:
    case FieldType::Bcd:
        appendDouble(out, value.toDouble());
        break;
    case FieldType::Date:
        // Uses the layouts parseDate() and parseDateTime() read: eight date digits, then T, the
        // time and three millisecond digits.
        out.append(value.toDate().toString(u"yyyyMMdd").toLatin1());
        break;
    case FieldType::DateTime:
        out.append(value.toDateTime().toString(u"yyyyMMdd'T'hh:mm:sszzz").toLatin1());
        break;
    case FieldType::Boolean:
        out.append(value.toBool() ? "TRUE" : "FALSE");
        break;
    default:
        appendEscaped(out, value.toString());
        break;
    }
}

} // namespace

void XmlPacket::read(ClientDataSet &dataSet, const QByteArray &bytes, const QString &sourceName)
{
    try {
        QXmlStreamReader xml(decodePacket(bytes));
        // The root element must be DATAPACKET; an empty document or an XML error before the root
        // is reported as such.
        if (!xml.readNextStartElement()) {
            if (xml.hasError())
                problem(xmlProblem(xml));
            problem(QStringLiteral("o arquivo não contém um pacote de dados"));
        }
        if (xml.name() != u"DATAPACKET")
            problem(QStringLiteral("o arquivo não é um pacote de dados (elemento <%1>)").arg(xml.name().toString()));

        bool haveFields = false;
        FieldDefs fields;
        std::vector<std::vector<QVariant>> rows;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"METADATA") {
                // Only FIELDS is read inside METADATA, and a later FIELDS replaces an earlier one.
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"FIELDS") {
                        fields = readFields(xml);
                        haveFields = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                }
            } else if (xml.name() == u"ROWDATA") {
                // Values are typed by their fields, so FIELDS must be read before ROWDATA.
                if (!haveFields)
                    problem(QStringLiteral("ROWDATA antes da descrição dos campos"));
                // A second ROWDATA replaces the rows of the first.
                rows = readRows(xml, fields);
            } else {
                xml.skipCurrentElement();
            }
        }
        // Anything after the packet must still be well formed.
        while (!xml.atEnd() && !xml.hasError())
            xml.readNext();
        if (xml.hasError())
            problem(xmlProblem(xml));
        if (!haveFields)
            problem(QStringLiteral("o pacote de dados não descreve seus campos (METADATA/FIELDS)"));
        // Reached only once the whole packet has passed every check, so a bad packet leaves the
        // dataset as it was.
        dataSet.replaceContents(fields, std::move(rows));
    } catch (const PacketProblem &p) {
        throw SiopeError(QStringLiteral("Arquivo inválido: %1\n%2").arg(sourceName, p.reason));
    }
}

void XmlPacket::load(ClientDataSet &dataSet, const QString &path)
{
    QFile file(path);
    // A missing file gets its own message before the open is tried.
    if (!file.exists())
        throw SiopeError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw SiopeError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A read error after a successful open is reported rather than parsing the bytes read so far.
    if (file.error() != QFileDevice::NoError)
        throw SiopeError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()));
    read(dataSet, bytes, path);
}

QByteArray XmlPacket::write(ClientDataSet &dataSet)
{
    // Posts an edit in progress first, so the packet includes it.
    dataSet.postIfEditing();
    const FieldDefs &fields = dataSet.fields();
    std::vector<QByteArray> names;
    for (const FieldDef &field : fields) {
        if (!isXmlName(field.name))
            throw SiopeError(QStringLiteral("O campo \"%1\" não pode ser gravado em um pacote XML.").arg(field.name));
        QByteArray name;
        for (QChar c : field.name)
            name.append(char(Windows1252::toByte(c.unicode())));
        names.push_back(name);
    }

    QByteArray out;
    // Reserves about 64 bytes per value as a hint only; the array grows beyond it when needed.
    out.reserve(256 + qsizetype(dataSet.recordCount()) * 64 * qMax<qsizetype>(1, fields.size()));
    // No encoding is declared, so decodePacket() reads the file back as Windows-1252, matching the
    // bytes appendEscaped() writes.
    out.append("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n");
    out.append("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &field = fields.at(i);
        out.append("<FIELD attrname=\"").append(names[i]).append("\" fieldtype=\"").append(packetType(field)).append('"');
        if (field.required)
            out.append(" required=\"true\"");
        if (field.type == FieldType::FixedText)
            out.append(" SUBTYPE=\"FixedChar\"");
        if (field.type == FieldType::Bcd)
            out.append(" DECIMALS=\"").append(QByteArray::number(field.decimals)).append('"');
        // Wide text gives its width in bytes, two per character, as readField() expects. Other
        // text and Bcd fields give their size unchanged, and a size of 0 writes no WIDTH.
        if (field.type == FieldType::WideText && field.size > 0)
            out.append(" WIDTH=\"").append(QByteArray::number(qint64(field.size) * 2)).append('"');
        else if ((field.isText() || field.type == FieldType::Bcd) && field.size > 0)
            out.append(" WIDTH=\"").append(QByteArray::number(field.size)).append('"');
        out.append("/>");
    }
    out.append("</FIELDS><PARAMS/></METADATA><ROWDATA>");
    for (int record = 0; record < dataSet.recordCount(); ++record) {
        out.append("<ROW");
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant value = dataSet.recordValue(record, i);
            // A null value is left out of its ROW, and readRows() reads it back as null.
            if (!value.isValid())
                continue;
            out.append(' ').append(names[i]).append("=\"");
            appendValue(out, fields.at(i), value);
            out.append('"');
        }
        out.append("/>");
    }
    out.append("</ROWDATA></DATAPACKET>");
    return out;
}

void XmlPacket::save(ClientDataSet &dataSet, const QString &path)
{
    DurableFile::writeFile(path, write(dataSet));
}
