/*
 * Exercises XmlPacket's reading and writing of ClientDataSet contents as XML data packets, through
 * files in a temporary folder and through in-memory byte arrays. The helpers in the anonymous
 * namespace build packets by hand and flatten a dataset's field definitions and every record into
 * string lists, so one QCOMPARE checks a whole dataset. fillAllTypes supplies one field of each
 * type; the tests save and reload it and check the exact bytes written. Other tests feed packets
 * in several encodings and row states, and check that a refused packet leaves the target dataset
 * as it was. Numbers are checked both ways: the shortest plain decimal on writing, exponent forms
 * on reading.
 */
#include "dataset/ClientDataSet.h"
#include "dataset/XmlPacket.h"
#include "base/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Declaration and opening tags shared by every hand-built packet. Data rows that swap the
// declaration cut a packet at header.indexOf("<DATAPACKET"), which works because every packet()
// result begins with exactly these bytes.
const QByteArray header = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";

// A packet as the suite's Windows programs write it: the given FIELD elements and ROW elements.
QByteArray packet(const QByteArray &fields, const QByteArray &rows, const QByteArray &params = "<PARAMS/>")
{
    // Built as header, FIELD elements, PARAMS, then ROWDATA; an empty rows argument gives
    // <ROWDATA></ROWDATA>, which the tests read as a packet with no rows.
    return header + fields + "</FIELDS>" + params + "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// Renders one value so rows compare as text: Null as "~", date-times with milliseconds so a lost
// fraction shows (2015-12-31T08:30:15.250), doubles in the shortest form that reads back the same
// (0.1 stays "0.1"), anything else through QVariant::toString.
QString describe(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("~");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODateWithMs);
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

// "NAME:type:size:required" per field.
QStringList fieldsOf(const ClientDataSet &ds)
{
    QStringList result;
    for (const FieldDef &f : ds.fields())
        result << QStringLiteral("%1:%2:%3%4").arg(f.name).arg(int(f.type)).arg(f.size).arg(f.required ? ":R" : "");
    return result;
}

// Every record as "v1|v2|...", Null as "~".
QStringList rowsOf(const ClientDataSet &ds)
{
    QStringList result;
    // Walks recordCount, not rowCount, so every stored record appears whatever filter is set;
    // loadReplacesRowsKeepsSettings shows the two differ, with 3 records and 2 visible rows.
    for (int record = 0; record < ds.recordCount(); ++record) {
        QStringList values;
        for (int field = 0; field < ds.fieldCount(); ++field)
            values << describe(ds.recordValue(record, field));
        result << values.join(u'|');
    }
    return result;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncated, so a data row that writes LIDO.XML again never keeps the tail of a longer packet
    // from an earlier row.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, which makes the byte checks of classicFileForm
    // fail rather than throw.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstXmlPacket : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run; each test writes its own file names into it, and
    // readWindowsPackets overwrites the same file for each data row.
    QTemporaryDir m_dir;

    // One row of every field type, with awkward text, and one row of Nulls.
    static void fillAllTypes(ClientDataSet &ds)
    {
        // Eleven fields. LARGO is a WideText of 20 characters, which classicFileForm expects
        // written as WIDTH 40, and DECIMAL a Bcd of 15 digits with 2 decimals.
        ds.setFields({
            FieldDef::text("TEXTO", 80, true),
            FieldDef::fixedText("FIXO", 10),
            FieldDef{"LARGO", FieldType::WideText, 20, false, 0},
            FieldDef{"PEQUENO", FieldType::SmallInt, 0, false, 0},
            FieldDef::integer("INTEIRO"),
            FieldDef{"GRANDE", FieldType::LargeInt, 0, false, 0},
            FieldDef::floating("VALOR"),
            FieldDef{"DECIMAL", FieldType::Bcd, 15, false, 2},
            FieldDef::date("DATA"),
            FieldDef{"MOMENTO", FieldType::DateTime, 0, false, 0},
            FieldDef{"SIM", FieldType::Boolean, 0, false, 0},
        });
        ds.append();
        // Mixes markup characters that must be escaped in an attribute, characters Windows-1252
        // has and ones it lacks (the Omega and an emoji outside the BMP), and CR, LF and tab,
        // which XML attribute normalization would turn into spaces unless written as references.
        ds.setValue("TEXTO", QString::fromUtf8("Ação & <saúde> \"já\" 'ok' 100% € Ω 😀\r\nlinha\ttab"));
        ds.setValue("FIXO", "AB");
        ds.setValue("LARGO", QString::fromUtf8("ÇÃÕ"));
        // Range edges: the SmallInt minimum, the 32-bit maximum, and the negation of 2^53+1, which
        // no double holds exactly, so a LargeInt passed through a double would come back off by
        // one.
        ds.setValue("PEQUENO", -32768);
        ds.setValue("INTEIRO", 2147483647);
        ds.setValue("GRANDE", Q_INT64_C(-9007199254740993));
        // 0.1 has no exact binary form; it must still be written as "0.1", as floatDigits checks.
        ds.setValue("VALOR", 0.1);
        ds.setValue("DECIMAL", 1234.56);
        ds.setValue("DATA", QDate(2014, 1, 31));
        // 7 milliseconds, which classicFileForm expects written as "58007": seconds and three
        // millisecond digits with no separator.
        ds.setValue("MOMENTO", QDateTime(QDate(2015, 12, 31), QTime(23, 59, 58, 7)));
        ds.setValue("SIM", true);
        ds.post();
        // The second record sets only TEXTO, to an empty string, and SIM, to false; every other
        // field stays Null, so the round trip must keep an empty text apart from a missing one.
        ds.append();
        ds.setValue("TEXTO", "");
        ds.setValue("SIM", false);
        ds.post();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void roundTrip()
    {
        ClientDataSet written;
        fillAllTypes(written);
        const QString path = m_dir.filePath("TODOS.XML");
        // The save and load go through a real file in the temporary folder, not through write and
        // read.
        XmlPacket::save(written, path);

        ClientDataSet read;
        XmlPacket::load(read, path);
        // Field definitions and every value, the second record's Nulls included, must survive the
        // save and load unchanged.
        QCOMPARE(fieldsOf(read), fieldsOf(written));
        QCOMPARE(rowsOf(read), rowsOf(written));
        // A loaded packet carries no pending changes.
        QCOMPARE(read.changeCount(), 0);
        QCOMPARE(read.recordNumber(), 1);
        // VALOR of the second record was never set and must read back Null, while its TEXTO was
        // set empty and must read back as an empty string, not Null.
        QVERIFY(read.recordValue(1, read.field("VALOR")).isNull());
        QCOMPARE(read.recordValue(1, read.field("TEXTO")).toString(), QString(""));
    }

    void classicFileForm()
    {
        ClientDataSet ds;
        fillAllTypes(ds);
        const QString path = m_dir.filePath("CLASSICO.XML");
        XmlPacket::save(ds, path);
        const QByteArray bytes = readFile(path);

        // The declaration line ends in CR LF and names no encoding; a reader then takes the bytes
        // as Windows-1252, as the no-declaration rows of readWindowsPackets show.
        QCOMPARE(bytes.left(bytes.indexOf('\n') + 1), QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"));
        QVERIFY(!bytes.contains("encoding"));
        QVERIFY(bytes.contains("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"));
        // Attributes come in a fixed order: attrname, fieldtype, required (written only when true;
        // FIXO has none), then SUBTYPE or DECIMALS, then WIDTH.
        QVERIFY(bytes.contains("<FIELD attrname=\"TEXTO\" fieldtype=\"string\" required=\"true\" WIDTH=\"80\"/>"));
        QVERIFY(bytes.contains("<FIELD attrname=\"FIXO\" fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"10\"/>"));
        // A WideText's WIDTH counts two per character: size 20 is written as 40, and the WIDTH 60
        // of readWindowsPackets reads back as size 30.
        QVERIFY(bytes.contains("<FIELD attrname=\"LARGO\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"));
        QVERIFY(bytes.contains("<FIELD attrname=\"DECIMAL\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"));
        QVERIFY(bytes.contains("<PARAMS/></METADATA><ROWDATA>"));
        // Windows-1252 bytes; what the code page lacks becomes a character reference.
        QVERIFY(bytes.contains("TEXTO=\"A\xE7\xE3o &amp; &lt;sa\xFA" "de&gt; &quot;j\xE1&quot; 'ok' 100% \x80 &#937; &#128512;&#13;&#10;linha&#9;tab\""));
        // Dates as yyyymmdd, date-times as yyyymmddThh:mm:ss followed directly by three
        // millisecond digits, booleans as TRUE and FALSE.
        QVERIFY(bytes.contains(" VALOR=\"0.1\" DECIMAL=\"1234.56\" DATA=\"20140131\" MOMENTO=\"20151231T23:59:58007\" SIM=\"TRUE\""));
        // Null fields are left out of the ROW, while an empty text is written as an empty
        // attribute.
        QVERIFY(bytes.contains("<ROW TEXTO=\"\" SIM=\"FALSE\"/>"));
        // Nothing follows the closing tag, not even a line break.
        QVERIFY(bytes.endsWith("</ROWDATA></DATAPACKET>"));
    }

    // Plain decimal, never an exponent, in at most 15 significant digits and no more
    // than needed: the amount a double stands for, without the noise of binary sums or
    // of the driver's NUMERIC conversion (cents times 0.01).
    void floatDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
        QTest::newRow("half") << -12.5 << QByteArray("-12.5");
        QTest::newRow("whole") << 3.0 << QByteArray("3");
        QTest::newRow("hundreds of thousands") << 800000.0 << QByteArray("800000");
        QTest::newRow("millions") << 4444000.0 << QByteArray("4444000");
        QTest::newRow("cents") << 312500.5 << QByteArray("312500.5");
        QTest::newRow("cents not exact in binary") << 310000.1 << QByteArray("310000.1");
        // 6200.35 + 0.1 is not exactly 6200.45 in binary; rounding to 15 significant digits hides
        // the difference.
        QTest::newRow("sum of cents") << 6200.35 + 0.1 << QByteArray("6200.45");
        // The product need not be the double nearest 310000.1; at 15 significant digits both print
        // the same.
        QTest::newRow("cents as the driver gives them") << 31000010 * 0.01 << QByteArray("310000.1");
        QTest::newRow("millions and cents as the driver gives them") << 123456789 * 0.01 << QByteArray("1234567.89");
        // 13 integer digits and 2 decimals fill the 15 significant digits exactly, with nothing
        // lost.
        QTest::newRow("largest amount in 15 digits") << 9999999999999.99 << QByteArray("9999999999999.99");
        // Sixteen significant digits: rounding to 15 carries all the way, giving 1000000.00000000,
        // and the trailing zeros and point are then dropped.
        QTest::newRow("rounds up to the next power of ten") << 999999.9999999999 << QByteArray("1000000");
        QTest::newRow("negative cents") << -0.5 << QByteArray("-0.5");
        QTest::newRow("negative millions") << -848400.0 << QByteArray("-848400");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        // The sign of negative zero is not written.
        QTest::newRow("negative zero") << -0.0 << QByteArray("0");
        // Cut at 15 significant digits, the most the format writes.
        QTest::newRow("third") << 1.0 / 3 << QByteArray("0.333333333333333");
        QTest::newRow("sum with binary error") << 0.1 + 0.2 << QByteArray("0.3");
        QTest::newRow("money") << 123456789.12 << QByteArray("123456789.12");
        // Past 15 digits the integer part is still written in full with zeros, never as 1e+20.
        QTest::newRow("large") << 1e20 << QByteArray("100000000000000000000");
        // The smallest subnormal double: 323 zeros after the point, then its first 15 significant
        // digits, still without an exponent.
        QTest::newRow("tiny") << 5e-324 << QByteArray("0." + QByteArray(323, '0') + "494065645841247");
    }
    void floatDigits()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, written);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));  // a comma locale must not leak in
        ClientDataSet ds;
        ds.setFields({FieldDef::floating("VALOR1")});
        ds.append();
        ds.setValue("VALOR1", value);
        ds.post();
        const QByteArray bytes = XmlPacket::write(ds);
        // With a single field the whole ROW element can be matched; on failure the packet is
        // printed.
        QVERIFY2(bytes.contains("<ROW VALOR1=\"" + written + "\"/>"), bytes.constData());
        ClientDataSet back;
        XmlPacket::read(back, bytes, "memoria");
        // QCOMPARE compares doubles fuzzily, so the 15-digit text read back matches the
        // full-precision value.
        QCOMPARE(back.recordValue(0, 0).toDouble(), value);  // the same to 15 digits
        // Puts the C locale back so later tests do not run under the comma locale.
        QLocale::setDefault(QLocale::c());
    }

    // Packets written elsewhere may use an exponent; both forms read the same value.
    void readsNumbersWithAndWithoutExponent()
    {
        ClientDataSet ds;
        XmlPacket::read(ds,
                        packet("<FIELD attrname=\"R\" fieldtype=\"r8\"/>",
                               "<ROW R=\"8e+05\"/><ROW R=\"800000\"/><ROW R=\"3.100001E5\"/><ROW R=\"310000.1\"/>"
                               "<ROW R=\"-5e-1\"/><ROW R=\"-0.5\"/>"),
                        "memoria");
        // 3.100001E5 has an uppercase E and a multi-digit mantissa: 3.100001 × 10^5 = 310000.1.
        const QList<double> expected{800000.0, 800000.0, 310000.1, 310000.1, -0.5, -0.5};
        QCOMPARE(ds.rowCount(), int(expected.size()));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(ds.recordValue(i, 0).toDouble(), expected.at(i));
    }

    void readWindowsPackets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("rows");

        // Two text fields shared by the encoding rows, all of which must yield the same single
        // row.
        const QByteArray codeFields = "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>"
                                      "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"255\"/>";
        const QStringList codeFieldList{"CODIGO:0:30", "DESCRICAO:0:255"};
        const QStringList educacao{QString::fromUtf8("411|Educação Básica")};

        QTest::newRow("windows-1252 without declaration")
            << packet(codeFields, "<ROW CODIGO=\"411\" DESCRICAO=\"Educa\xE7\xE3o B\xE1sica\"/>") << codeFieldList << educacao;
        // The default declaration is cut off at <DATAPACKET and replaced with one that names
        // UTF-8, so the same text is given as UTF-8 bytes.
        QTest::newRow("utf-8 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>") + packet(codeFields, "<ROW CODIGO=\"411\" DESCRICAO=\"Educação Básica\"/>").mid(header.indexOf("<DATAPACKET"))
            << codeFieldList << educacao;
        // A declaration in single quotes that names windows-1252 reads the same as none at all.
        QTest::newRow("windows-1252 declared")
            << QByteArray("<?xml version='1.0' encoding='windows-1252'?>") + packet(codeFields, "<ROW CODIGO=\"411\" DESCRICAO=\"Educa\xE7\xE3o B\xE1sica\"/>").mid(header.indexOf("<DATAPACKET"))
            << codeFieldList << educacao;
        // A UTF-8 byte order mark ahead of the undeclared packet selects UTF-8.
        QTest::newRow("utf-8 with byte order mark")
            << "\xEF\xBB\xBF" + packet(codeFields, "<ROW CODIGO=\"411\" DESCRICAO=\"Educação Básica\"/>") << codeFieldList << educacao;
        // Without a declaration UTF-8 is not guessed: each byte is read as its own Windows-1252
        // character, so two bytes give two characters.
        QTest::newRow("no declaration is always windows-1252")
            << packet(codeFields, "<ROW CODIGO=\"411\" DESCRICAO=\"\xC3\xA7\"/>") << codeFieldList << QStringList{QString::fromUtf8("411|Ã§")};
        // Named entities, decimal references with leading zeros and a hex reference; &#013;&#010;
        // must yield CR LF.
        QTest::newRow("references and entities")
            << packet(codeFields, "<ROW CODIGO=\"a&amp;b\" DESCRICAO=\"&lt;&#231;&#xE3;&gt;&quot;&apos;&#013;&#010;\"/>")
            << codeFieldList << QStringList{QString::fromUtf8("a&b|<çã>\"'\r\n")};
        // A missing attribute gives Null; an attribute naming no field is skipped without error.
        QTest::newRow("absent attribute is Null, unknown ones ignored")
            << packet(codeFields, "<ROW CODIGO=\"1\" OUTRO=\"x\"/><ROW DESCRICAO=\"d\"/>") << codeFieldList << QStringList{"1|~", "~|d"};
        QTest::newRow("no rows") << packet(codeFields, "") << codeFieldList << QStringList{};
        // A self-closing ROWDATA counts the same as an empty one.
        QTest::newRow("empty ROWDATA element")
            << header + codeFields + "</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>" << codeFieldList << QStringList{};
        // PARAMS may carry attributes; a change log and a RowState of 4 still load the row as a
        // plain record, and changeCount stays 0.
        QTest::newRow("params with attributes and a change log")
            << packet(codeFields, "<ROW RowState=\"4\" CODIGO=\"1\"/>", "<PARAMS CHANGE_LOG=\"1 0 4\" LCID=\"1046\"/>")
            << codeFieldList << QStringList{"1|~"};
        // A RowState 8 row changes the row before it, keeping that row's other values: 1 with
        // velho then 8 with novo gives "1|novo", and 4 then 8 gives "4|alterado". The rows marked
        // 3 and 2 are left out.
        QTest::newRow("row states: modified merged, deleted dropped")
            << packet(codeFields,
                      "<ROW RowState=\"1\" CODIGO=\"1\" DESCRICAO=\"velho\"/><ROW RowState=\"8\" DESCRICAO=\"novo\"/>"
                      "<ROW RowState=\"3\" CODIGO=\"2\"/><ROW RowState=\"2\" CODIGO=\"3\"/>"
                      "<ROW RowState=\"4\" CODIGO=\"4\"/><ROW RowState=\"8\" DESCRICAO=\"alterado\"/>")
            << codeFieldList << QStringList{"1|novo", "4|alterado"};
        // Text longer than WIDTH is cut to WIDTH characters instead of being refused.
        QTest::newRow("text longer than its width is cut")
            << packet("<FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"3\"/>", "<ROW C=\"abcdef\"/>") << QStringList{"C:0:3"} << QStringList{"abc"};
        // FixedChar trailing spaces are dropped ("3.1.90  " reads as 3.1.90), R with SUBTYPE Money
        // is still type 6, and -1.5E3 reads as -1500. The second row sets only F, T and O, so the
        // others are Null.
        QTest::newRow("every field type")
            << packet("<FIELD attrname=\"U\" fieldtype=\"string.uni\" WIDTH=\"60\"/>"
                      "<FIELD attrname=\"F\" fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"13\" required=\"true\"/>"
                      "<FIELD attrname=\"S\" fieldtype=\"i2\"/><FIELD attrname=\"I\" fieldtype=\"i4\"/>"
                      "<FIELD attrname=\"L\" fieldtype=\"i8\"/><FIELD attrname=\"R\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                      "<FIELD attrname=\"B\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"
                      "<FIELD attrname=\"D\" fieldtype=\"date\"/><FIELD attrname=\"T\" fieldtype=\"dateTime\"/>"
                      "<FIELD attrname=\"O\" fieldtype=\"boolean\"/>",
                      "<ROW U=\"\xC7\" F=\"3.1.90  \" S=\"-5\" I=\"2015\" L=\"9007199254740993\" R=\"-1.5E3\" B=\"12.34\""
                      " D=\"20150101\" T=\"20151231T08:30:15250\" O=\"TRUE\"/>"
                      "<ROW F=\"x\" T=\"20160229T00:00:00000\" O=\"FALSE\"/>")
            << QStringList{"U:2:30", "F:1:13:R", "S:3:0", "I:4:0", "L:5:0", "R:6:0", "B:7:15", "D:8:0", "T:9:0", "O:10:0"}
            << QStringList{QString::fromUtf8("Ç|3.1.90|-5|2015|9007199254740993|-1500|12.34|2015-01-01|2015-12-31T08:30:15.250|true"),
                           "~|x|~|~|~|~|~|~|2016-02-29T00:00:00.000|false"};
    }
    void readWindowsPackets()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, rows);
        const QString path = m_dir.filePath("LIDO.XML");
        writeFile(path, bytes);
        ClientDataSet ds;
        XmlPacket::load(ds, path);
        QCOMPARE(fieldsOf(ds), fields);
        QCOMPARE(rowsOf(ds), rows);
        // Rows read from a packet are not pending changes.
        QCOMPARE(ds.changeCount(), 0);
    }

    void invalidPacket_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        const QByteArray good = packet("<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>"
                                       "<FIELD attrname=\"VALOR\" fieldtype=\"r8\"/>",
                                       "<ROW CODIGO=\"1\" VALOR=\"1.5\"/><ROW CODIGO=\"2\"/>");
        // Each reason is text the error message must contain, compared without regard to case.
        QTest::newRow("empty file") << QByteArray() << "pacote de dados";
        QTest::newRow("plain text") << QByteArray("CODIGO;VALOR\r\n1;2\r\n") << "XML";
        QTest::newRow("another xml document") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>") << "html";
        // Ends ten bytes into the VALOR FIELD element, inside the name of its first attribute.
        QTest::newRow("cut inside the metadata") << good.left(good.indexOf("<FIELD attrname=\"VALOR\"") + 10) << "termina antes";
        // Ends in the middle of the value 1.5, after its first digit.
        QTest::newRow("cut inside a row") << good.left(good.indexOf("VALOR=\"1.5\"") + 8) << "termina antes";
        // Drops the last five bytes, which belong to the closing DATAPACKET tag.
        QTest::newRow("cut before the end tag") << good.left(good.size() - 5) << "termina antes";
        QTest::newRow("no field list") << QByteArray("<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>") << "campos";
        QTest::newRow("unsupported field type") << packet("<FIELD attrname=\"X\" fieldtype=\"nested\"/>", "") << "nested";
        QTest::newRow("field without a name") << packet("<FIELD fieldtype=\"i4\"/>", "") << "attrname";
        // Field names collide regardless of case.
        QTest::newRow("field twice") << packet("<FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"a\" fieldtype=\"i4\"/>", "") << "repetido";
        // Case folding covers accented letters too, and the message names the later spelling.
        QTest::newRow("field twice, accented letters in the other case")
            << packet("<FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"A\xC7\xC3O\" fieldtype=\"i4\"/>"
                      "<FIELD attrname=\"B\" fieldtype=\"i4\"/><FIELD attrname=\"a\xE7\xE3o\" fieldtype=\"i4\"/>", "")
            << "repetido: a\u00e7\u00e3o";
        QTest::newRow("negative width") << packet("<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"-1\"/>", "") << "WIDTH";
        // Trailing letters after the digits make the value invalid instead of being ignored.
        QTest::newRow("number that is not one") << packet("<FIELD attrname=\"A\" fieldtype=\"i4\"/>", "<ROW A=\"12a\"/>") << "campo A";
        // 40000 is outside the range an i2 field holds.
        QTest::newRow("integer out of range") << packet("<FIELD attrname=\"A\" fieldtype=\"i2\"/>", "<ROW A=\"40000\"/>") << "40000";
        // Only a point is a decimal separator.
        QTest::newRow("comma decimal") << packet("<FIELD attrname=\"A\" fieldtype=\"r8\"/>", "<ROW A=\"1,5\"/>") << "1,5";
        QTest::newRow("not a number") << packet("<FIELD attrname=\"A\" fieldtype=\"r8\"/>", "<ROW A=\"nan\"/>") << "nan";
        // February 30 does not exist, so the date is refused instead of rolled over.
        QTest::newRow("impossible date") << packet("<FIELD attrname=\"A\" fieldtype=\"date\"/>", "<ROW A=\"20150230\"/>") << "20150230";
        // A space in place of the T separator and no seconds.
        QTest::newRow("bad date-time") << packet("<FIELD attrname=\"A\" fieldtype=\"dateTime\"/>", "<ROW A=\"20150101 10:00\"/>") << "campo A";
        QTest::newRow("bad boolean") << packet("<FIELD attrname=\"A\" fieldtype=\"boolean\"/>", "<ROW A=\"sim\"/>") << "sim";
        // A declared encoding is held to: a byte sequence that is not valid UTF-8 is an error, not
        // replaced.
        QTest::newRow("declared utf-8 with windows bytes")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + packet("<FIELD attrname=\"A\" fieldtype=\"string\"/>", "<ROW A=\"\xE7\"/>").mid(header.indexOf("<DATAPACKET"))
            << "UTF-8";
        // An encoding name that cannot be resolved is reported by its name.
        QTest::newRow("unknown encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"x-nada\"?><DATAPACKET/>") << "x-nada";
        // METADATA must come before ROWDATA.
        QTest::newRow("rows before the fields") << QByteArray("<DATAPACKET><ROWDATA/><METADATA><FIELDS/></METADATA></DATAPACKET>") << "ROWDATA";
        // Anything after the root element makes the document invalid XML.
        QTest::newRow("garbage after the packet") << good + "<ROW/>" << "XML";
    }
    void invalidPacket()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // Each data row gets its own file, its tag in the name.
        const QString path = m_dir.filePath(QStringLiteral("INVALIDO %1.XML").arg(QTest::currentDataTag()));
        writeFile(path, bytes);

        // The dataset keeps its fields, rows, pending change, filter and current row.
        ClientDataSet ds;
        // Three posted records, a filter showing only the one starting with 1, and that record
        // current: all of it must survive the failed load, so load may change the dataset only
        // once the whole packet is accepted.
        ds.setFields({FieldDef::text("ANTES", 5), FieldDef::integer("N")});
        for (int i = 0; i < 3; ++i) {
            ds.append();
            ds.setValue("ANTES", QString::number(i));
            ds.post();
        }
        ds.setFilter(Filter::beginsWith("ANTES", "1"));
        try {
            XmlPacket::load(ds, path);
            QFAIL("the packet was accepted");
        } catch (const SiopeError &error) {
            // Every refusal starts with the fixed prefix and the file's path.
            QVERIFY2(error.message().startsWith(QStringLiteral("Arquivo inválido: ") + path), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason, Qt::CaseInsensitive), qPrintable(error.message()));
        }
        QCOMPARE(fieldsOf(ds), QStringList({"ANTES:0:5", "N:4:0"}));
        QCOMPARE(rowsOf(ds), QStringList({"0|~", "1|~", "2|~"}));
        // The three appends are still pending, the filter still shows one row, and that row is
        // still current.
        QCOMPARE(ds.changeCount(), 3);
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(ds.text("ANTES"), QString("1"));
    }

    void missingFile()
    {
        ClientDataSet ds;
        const QString path = m_dir.filePath("NAO_EXISTE.XML");
        // A missing file is its own error, with a fixed message instead of the invalid-file
        // prefix.
        QVERIFY_THROWS_EXCEPTION(SiopeError, XmlPacket::load(ds, path));
        try {
            XmlPacket::load(ds, path);
        } catch (const SiopeError &error) {
            QCOMPARE(error.message(), QStringLiteral("Arquivo não encontrado: ") + path);
        }
    }

    void unwritableFile()
    {
        ClientDataSet ds;
        ds.setFields({FieldDef::text("A", 1)});
        // The sem_pasta folder never exists; save is expected to fail and name the path, not
        // create the folder.
        const QString path = m_dir.filePath("sem_pasta/ARQUIVO.XML");
        try {
            XmlPacket::save(ds, path);
            QFAIL("saved into a missing folder");
        } catch (const SiopeError &error) {
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
    }

    void fieldNameThatCannotBeWritten()
    {
        ClientDataSet ds;
        // A slash cannot appear in an XML attribute name, so write must throw rather than produce
        // a packet no reader accepts.
        ds.setFields({FieldDef::text("PROJ/ATIV.", 120)});
        QVERIFY_THROWS_EXCEPTION(SiopeError, XmlPacket::write(ds));
    }

    void loadReplacesRowsKeepsSettings()
    {
        const QString path = m_dir.filePath("LISTA.XML");
        writeFile(path, packet("<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>",
                               "<ROW CODIGO=\"52\"/><ROW CODIGO=\"411\"/><ROW CODIGO=\"4112\"/>"));
        ClientDataSet ds;
        // A dataset with a second field, a posted row, an index and a filter, all present before
        // the load.
        ds.setFields({FieldDef::text("CODIGO", 30), FieldDef::text("OUTRO", 1)});
        ds.append();
        ds.setValue("CODIGO", "velho");
        ds.post();
        ds.setIndexFieldNames("CODIGO");
        ds.setFilter(Filter::beginsWith("CODIGO", "41"));
        XmlPacket::load(ds, path);
        // The file's field list replaces the old one, OUTRO goes, and the old row and its pending
        // append are gone.
        QCOMPARE(ds.fieldCount(), 1);
        QCOMPARE(ds.recordCount(), 3);
        QCOMPARE(ds.changeCount(), 0);
        // Filter and index survive the load: of 52, 411 and 4112 the filter keeps the two starting
        // with 41, and the index on CODIGO puts 411 first.
        QCOMPARE(ds.rowCount(), 2);
        QCOMPARE(ds.text("CODIGO"), QString("411"));
        QCOMPARE(ds.indexFieldNames(), QString("CODIGO"));
    }

    void saveWritesEveryRecordAndThePendingEdit()
    {
        ClientDataSet ds;
        ds.setFields({FieldDef::text("CODIGO", 30)});
        for (const char *code : {"2", "1", "3"}) {
            ds.append();
            ds.setValue("CODIGO", code);
            ds.post();
        }
        ds.setIndexFieldNames("CODIGO");
        ds.setFilter(Filter::beginsWith("CODIGO", "1"));
        // Edit without post, so 10 is only pending in the current record.
        ds.edit();
        ds.setValue("CODIGO", "10");
        const QByteArray bytes = XmlPacket::write(ds);
        // Rows come in append order (2, 1, 3), neither index order nor limited to the filter, with
        // the pending 10 in place of 1.
        QVERIFY(bytes.contains("<ROWDATA><ROW CODIGO=\"2\"/><ROW CODIGO=\"10\"/><ROW CODIGO=\"3\"/></ROWDATA>"));
        // The test expects the dataset back in Browse state after write, not still editing.
        QCOMPARE(ds.state(), ClientDataSet::State::Browse);
    }
};

// Runs without a GUI application object; the moc include below supplies the Q_OBJECT code for a
// class defined in a .cpp file.
QTEST_GUILESS_MAIN(TstXmlPacket)
#include "tst_xmlpacket.moc"
