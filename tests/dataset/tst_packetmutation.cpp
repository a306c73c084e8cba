#include "PacketCheck.h"

#include <QtTest>

#include <random>

// Random damage to valid packets, with a fixed seed so every run tries the same inputs.
class TstPacketMutation : public QObject
{
    Q_OBJECT

private:
    static QByteArray validPacket()
    {
        return "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"30\" required=\"true\"/>"
               "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string.uni\" WIDTH=\"510\"/>"
               "<FIELD attrname=\"EMPRESA\" fieldtype=\"i2\"/><FIELD attrname=\"FICHA\" fieldtype=\"i4\"/>"
               "<FIELD attrname=\"ID\" fieldtype=\"i8\"/><FIELD attrname=\"VALOR1\" fieldtype=\"r8\"/>"
               "<FIELD attrname=\"VALOR2\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"
               "<FIELD attrname=\"DATA\" fieldtype=\"date\"/><FIELD attrname=\"HORA\" fieldtype=\"dateTime\"/>"
               "<FIELD attrname=\"OK\" fieldtype=\"boolean\"/></FIELDS><PARAMS CHANGE_LOG=\"1 0 4\"/></METADATA><ROWDATA>"
               "<ROW CODIGO=\"4112\" DESCRICAO=\"Educa\xE7\xE3o &amp; &lt;Sa\xFA" "de&gt; &#937;&#13;&#10;\" EMPRESA=\"1\" FICHA=\"12\""
               " ID=\"-9000000000\" VALOR1=\"0.1\" VALOR2=\"12.5\" DATA=\"20150131\" HORA=\"20151231T23:59:58007\" OK=\"TRUE\"/>"
               "<ROW RowState=\"4\" CODIGO=\"52\" VALOR1=\"1e+20\" OK=\"FALSE\"/><ROW RowState=\"8\" DESCRICAO=\"x\"/>"
               "<ROW RowState=\"2\" CODIGO=\"9\"/></ROWDATA></DATAPACKET>";
    }

    // One to three kinds of damage: cuts, random bytes, XML fragments, removed or repeated
    // slices, odd attribute values and repeated rows.
    static QByteArray mutate(QByteArray bytes, std::mt19937 &random)
    {
        static const QByteArray fragments[] = {
            "<", ">", "\"", "&", "&#", "&#0;", "&#xD800;", "&amp", "]]>", "<ROW", "<ROW/>", "</FIELDS>", "<FIELD attrname=\"Z\"/>",
            "\xFF", QByteArray(1, '\0'), "\xC3", "RowState=\"", "RowState=\"8\"", "WIDTH=\"99999999999\"", "fieldtype=\"r8\"",
            "fieldtype=\"date\"", "99999999999999999999", "-", "e999", "T", ":", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>", "&a;",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<![CDATA[", "\xEF\xBB\xBF"};
        static const QByteArray values[] = {
            "", " ", "-1", "0", "40000", "2147483648", "9223372036854775808", "1e400", "-0", "0x10", "1.5", "1,5",
            "20151301", "20150229", "20160229", "20151231T24:00:00000", "20151231T23:59:59", "TRUE", "false", "yes",
            "a&amp;b", "&#233;", "&#1;", "\xE7", "FixedChar", "string.uni", "fixed", "i8", "r8", "i2", "boolean", "9", "8", "2"};
        auto below = [&random](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(random() % quint32(n)); };
        // Some attribute value: the text between =" and the next ".
        auto valueSpan = [&](qsizetype &start, qsizetype &end) {
            const qsizetype at = bytes.indexOf("=\"", below(bytes.size()));
            if (at < 0)
                return false;
            start = at + 2;
            end = bytes.indexOf('"', start);
            return end >= 0;
        };

        const int changes = 1 + int(random() % 3);
        for (int c = 0; c < changes; ++c) {
            qsizetype start = 0, end = 0;
            switch (random() % 8) {
            case 0:
                bytes.truncate(below(bytes.size() + 1));
                break;
            case 1:
                for (int i = int(random() % 8); i >= 0 && !bytes.isEmpty(); --i)
                    bytes[below(bytes.size())] = char(random() % 256);
                break;
            case 2:
                bytes.insert(below(bytes.size() + 1), fragments[random() % std::size(fragments)]);
                break;
            case 3:
                start = below(bytes.size());
                bytes.remove(start, below(bytes.size() - start + 1));
                break;
            case 4:
                start = below(bytes.size());
                bytes.insert(below(bytes.size() + 1), bytes.mid(start, below(64)));
                break;
            case 5:
                if (valueSpan(start, end))
                    bytes.replace(start, end - start, values[random() % std::size(values)]);
                break;
            case 6:
                if (valueSpan(start, end) && end > start)
                    bytes[start + below(end - start)] = char(0x20 + random() % 0x5F);
                break;
            default:
                start = bytes.indexOf("<ROW ", below(bytes.size()));
                end = start < 0 ? -1 : bytes.indexOf("/>", start);
                if (end >= 0)
                    bytes.insert(start, bytes.mid(start, end + 2 - start));
                break;
            }
        }
        return bytes;
    }

private Q_SLOTS:
    void validPacketPasses()
    {
        QCOMPARE(PacketCheck::check(validPacket()), QString());
    }

    void damagedPacketsAreReadOrRefusedCleanly()
    {
        std::mt19937 random(20240611);
        const QByteArray valid = validPacket();
        int refused = 0;
        for (int i = 0; i < 4000; ++i) {
            const QByteArray input = mutate(valid, random);
            const QString problem = PacketCheck::check(input);
            if (!problem.isEmpty())
                QFAIL(qPrintable(QStringLiteral("input %1: %2\n%3").arg(i).arg(problem, QString::fromLatin1(input.toPercentEncoding("<>=\"/ ")))));
            ClientDataSet probe;
            try {
                XmlPacket::read(probe, input, "x");
            } catch (const SiopeError &) {
                ++refused;
            }
        }
        // Both outcomes must have been exercised, or the mutations are too weak or too strong.
        QVERIFY(refused > 400);
        QVERIFY(refused < 3800);
    }
};

QTEST_GUILESS_MAIN(TstPacketMutation)
#include "tst_packetmutation.moc"
