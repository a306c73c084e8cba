// Text between the program and Firebird, on a database of an older installation:
// default character set NONE, its scripts in Windows-1252, with columns of other sets.
// Each text is read and written in its column's set, with its width in characters.

#include "BaseFirebird.h"
#include "firebird/ClientLibrary.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringEncoder>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The bytes of text in a set, as the database keeps them.
QByteArray bytesEm(const QString &set, const QString &text)
{
    if (set == u"NONE" || set == u"WIN1252")
        return QStringEncoder("windows-1252").encode(text);
    if (set == u"ISO8859_1")
        return text.toLatin1();
    if (set == u"KOI8R")
        return QStringEncoder("KOI8-R").encode(text);
    return text.toUtf8();
}

// The columns of each set: VARCHAR(12) V_<set> and CHAR(6) C_<set>, with the texts the
// fixture stores in row 1.
struct Conjunto
{
    const char *nome;
    const char *declaracao;  // after the type; empty for the database's NONE
    const char *varchar;
    const char *fixo;
};
const Conjunto kConjuntos[] = {
    {"NONE", "", "Ação €Œ", "Ação"},
    {"WIN1252", " CHARACTER SET WIN1252", "Ação €Œ", "Ação"},
    {"ISO8859_1", " CHARACTER SET ISO8859_1", "Ação ÿ", "Çÿ"},
    {"UTF8", " CHARACTER SET UTF8", "Ação ā€ 中", "ā€"},
    // Not among the sets the driver knows by heart: the database says what it is.
    {"KOI8R", " CHARACTER SET KOI8R", "Привет", "Да"},
};

// The script of an older installation: Windows-1252 text, run without connection set.
// Texts of other sets go in as the bytes of their set.
QString scriptDaBase()
{
    QString colunas, saidas, valores, lista;
    for (const Conjunto &c : kConjuntos) {
        const QString set = u(c.nome);
        const QString decl = u(c.declaracao);
        colunas += QStringLiteral(", V_%1 VARCHAR(12)%2, C_%1 CHAR(6)%2").arg(set, decl);
        saidas += QStringLiteral("%3V_%1 VARCHAR(12)%2, C_%1 CHAR(6)%2").arg(set, decl, saidas.isEmpty() ? "" : ", ");
        lista += QStringLiteral("%2V_%1, C_%1").arg(set, lista.isEmpty() ? "" : ", ");
        for (const auto &[tipo, texto] : {std::pair{"VARCHAR(12)", c.varchar}, std::pair{"CHAR(6)", c.fixo}}) {
            if (set == u"NONE" || set == u"WIN1252")
                valores += QStringLiteral(", '%1'").arg(u(texto));
            else
                valores += QStringLiteral(", CAST(x'%1' AS %2%3)")
                               .arg(QString::fromLatin1(bytesEm(set, u(texto)).toHex()), QString::fromLatin1(tipo), decl);
        }
    }
    QString into = lista;
    into.replace(QStringLiteral("V_"), QStringLiteral(":V_")).replace(QStringLiteral("C_"), QStringLiteral(":C_"));
    return QStringLiteral(
               "CREATE TABLE TEXTOS (ID INTEGER NOT NULL PRIMARY KEY%1,\n"
               "  V_ISO8859_3 VARCHAR(12) CHARACTER SET ISO8859_3, B_NONE BLOB SUB_TYPE TEXT,\n"
               "  B_UTF8 BLOB SUB_TYPE TEXT CHARACTER SET UTF8);\n"
               "INSERT INTO TEXTOS VALUES (1%2, CAST(x'61A5' AS VARCHAR(12) CHARACTER SET ISO8859_3), "
               "'Razão do bloqueio', NULL);\n"
               "INSERT INTO TEXTOS (ID) VALUES (2);\n"
               "CREATE EXCEPTION E_BLOQUEIO 'Operação não permitida, banco de dados bloqueado!';\n"
               "SET TERM ^;\n"
               "CREATE PROCEDURE SAIDAS RETURNS (%3) AS BEGIN\n"
               "  FOR SELECT %4 FROM TEXTOS WHERE ID = 1 INTO %5 DO SUSPEND;\n"
               "END^\n"
               "CREATE PROCEDURE BLOQUEIA AS BEGIN EXCEPTION E_BLOQUEIO; END^\n"
               "SET TERM ;^\n")
        .arg(colunas, valores, saidas, lista, into);
}

QStringList g_chamadas;
void anotaChamada(const char *chamada)
{
    g_chamadas << QString::fromLatin1(chamada);
}

} // namespace

class TstTextosFirebird : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("textos"), false); }

    QVariant valor(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return QVariant(q.lastError().text());
        return q.value(0);
    }

    QByteArray bytesGuardados(const QString &coluna)
    {
        return valor(QStringLiteral("SELECT CAST(%1 AS VARCHAR(48) CHARACTER SET OCTETS) FROM TEXTOS WHERE ID = 2")
                         .arg(coluna))
            .toByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("TEXTOS.FDB"));
        const QString criada = criaBase(m_path, QStringLiteral("NONE"), scriptDaBase());
        QVERIFY2(criada.isEmpty(), qPrintable(criada));
        QVERIFY2(abreBase(registerFirebirdDriver(), QStringLiteral("textos"), m_path).isOpen(),
                 qPrintable(db().lastError().text()));
    }

    void cleanupTestCase()
    {
        fechaBase(QStringLiteral("textos"));
    }

    void leitura_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("conjunto");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        for (const Conjunto &c : kConjuntos) {
            const QString set = u(c.nome);
            const QString fixo = u(c.fixo).leftJustified(6);
            QTest::addRow("%s VARCHAR", c.nome) << QStringLiteral("SELECT V_%1 FROM TEXTOS WHERE ID = 1").arg(set)
                                                << set << u(c.varchar) << 12;
            QTest::addRow("%s CHAR", c.nome) << QStringLiteral("SELECT C_%1 FROM TEXTOS WHERE ID = 1").arg(set) << set
                                             << fixo << 6;
            QTest::addRow("%s procedure VARCHAR", c.nome) << QStringLiteral("SELECT V_%1 FROM SAIDAS").arg(set) << set
                                                          << u(c.varchar) << 12;
            QTest::addRow("%s procedure CHAR", c.nome) << QStringLiteral("SELECT C_%1 FROM SAIDAS").arg(set) << set
                                                       << fixo << 6;
            QTest::addRow("%s CAST", c.nome)
                << QStringLiteral("SELECT CAST(C_%1 AS VARCHAR(4)%2) FROM TEXTOS WHERE ID = 1").arg(set, u(c.declaracao))
                << set << u(c.fixo).leftJustified(4) << 4;
        }
        // Literals of the statement are text without character set.
        QTest::newRow("literal") << u("SELECT 'Ação é' FROM RDB$DATABASE") << u("NONE") << u("Ação é") << 6;
        QTest::newRow("literal cast to a set")
            << u("SELECT CAST('Ação' AS CHAR(5) CHARACTER SET WIN1252) FROM RDB$DATABASE") << u("WIN1252")
            << u("Ação ") << 5;
    }

    void leitura()
    {
        QFETCH(QString, sql);
        QFETCH(QString, conjunto);
        QFETCH(QString, texto);
        QFETCH(int, largura);
        QSqlQuery q(db());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        QVERIFY2(q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), texto);
        QCOMPARE(q.record().field(0).length(), largura);
        QCOMPARE(firebirdColumnCharacterSet(q, 0).name, conjunto);
    }

    void escrita_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");
        for (const Conjunto &c : kConjuntos) {
            const QString set = u(c.nome);
            QTest::addRow("%s VARCHAR", c.nome) << u("V_") + set << u(c.varchar) << bytesEm(set, u(c.varchar));
            // CHAR keeps its padding: blanks up to its width.
            QTest::addRow("%s CHAR", c.nome) << u("C_") + set << u(c.fixo) << bytesEm(set, u(c.fixo).leftJustified(6));
        }
    }

    void escrita()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        QSqlQuery q(db());
        QVERIFY(q.prepare(QStringLiteral("UPDATE TEXTOS SET %1 = ? WHERE ID = 2").arg(coluna)));
        q.addBindValue(texto);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(bytesGuardados(coluna), bytes);
        QCOMPARE(valor(QStringLiteral("SELECT %1 FROM TEXTOS WHERE ID = 2").arg(coluna)).toString().trimmed(), texto);
    }

    void recusa_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("caractere");
        QTest::newRow("NONE") << u("V_NONE") << u("Maçã ā") << u("\"ā\" (U+0101)");
        QTest::newRow("WIN1252 CHAR") << u("C_WIN1252") << u("€ → x") << u("\"→\" (U+2192)");
        QTest::newRow("ISO8859_1") << u("V_ISO8859_1") << u("10 €") << u("\"€\" (U+20AC)");
        QTest::newRow("KOI8R") << u("V_KOI8R") << u("Дом é") << u("\"é\" (U+00E9)");
        QTest::newRow("beyond the BMP") << u("V_WIN1252") << u("ok 😀") << u("\"😀\" (U+1F600)");
    }

    // A character the column's set lacks is refused before anything reaches the
    // database: the row keeps what it had.
    void recusa()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(QString, caractere);
        const QByteArray guardado = bytesGuardados(coluna);
        QSqlQuery q(db());
        QVERIFY(q.prepare(QStringLiteral("UPDATE TEXTOS SET %1 = ? WHERE ID = 2").arg(coluna)));
        q.addBindValue(texto);
        QVERIFY(!q.exec());
        QVERIFY2(q.lastError().text().contains(caractere), qPrintable(q.lastError().text()));
        QCOMPARE(bytesGuardados(coluna), guardado);
    }

    // The statement itself goes as Windows-1252: one it cannot hold is not sent.
    void instrucaoForaDoWindows1252()
    {
        g_chamadas.clear();
        firebird::setCallWatcher(anotaChamada);
        QSqlQuery q(db());
        const bool executou = q.exec(u("UPDATE TEXTOS SET V_UTF8 = 'ā' WHERE ID = 2"));
        firebird::setCallWatcher(nullptr);
        QVERIFY(!executou);
        QVERIFY2(q.lastError().text().contains(u("\"ā\" (U+0101)")), qPrintable(q.lastError().text()));
        QVERIFY2(!g_chamadas.contains(u("isc_dsql_prepare")), qPrintable(g_chamadas.join(u' ')));
        // Its literals reach the database as Windows-1252 bytes.
        QSqlQuery literal(db());
        QVERIFY2(literal.exec(u("UPDATE TEXTOS SET V_NONE = 'Ação €' WHERE ID = 2")), qPrintable(literal.lastError().text()));
        QCOMPARE(bytesGuardados(u("V_NONE")), QByteArray("A\xe7\xe3o \x80"));
    }

    // Bytes the column's set does not define are an error that names the column, not
    // a replacement character. Firebird refuses invalid UTF-8 itself on every write, so
    // a UTF8 column cannot hold any; ISO8859_3 leaves 0xA5 undefined, and Firebird
    // keeps it.
    void bytesForaDoConjunto()
    {
        QSqlQuery q(db());
        QVERIFY(q.exec(u("SELECT ID, V_ISO8859_3 FROM TEXTOS WHERE ID = 1")));
        QVERIFY(!q.next());
        const QString erro = q.lastError().text();
        QVERIFY2(erro.contains(u("V_ISO8859_3")) && erro.contains(u("ISO8859_3")) && erro.contains(u("61 A5")),
                 qPrintable(erro));

        TextCodec utf8(knownCharacterSet(charset::Utf8));
        QString texto;
        QVERIFY(!utf8.decode("a\xc3(", texto));
        QVERIFY(utf8.decode("a\xc3\xa7", texto));
        QCOMPARE(texto, u("aç"));

        QSqlQuery escrita(db());
        QVERIFY(escrita.prepare(u("UPDATE TEXTOS SET V_UTF8 = ? WHERE ID = 2")));
        escrita.addBindValue(QByteArray("a\xc3("));
        QVERIFY(!escrita.exec());
        QVERIFY2(escrita.lastError().databaseText().contains(u("Malformed string")), qPrintable(escrita.lastError().text()));
    }

    // The suite's maintenance block raises its exception; the text is Windows-1252 bytes.
    void excecaoComAcentos()
    {
        QSqlQuery q(db());
        QVERIFY(!q.exec(u("EXECUTE PROCEDURE BLOQUEIA")));
        QVERIFY2(q.lastError().databaseText().contains(u("Operação não permitida, banco de dados bloqueado!")),
                 qPrintable(q.lastError().databaseText()));
        QVERIFY(!q.lastError().databaseText().contains(QChar::ReplacementCharacter));
    }

    void blobDeTexto_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");
        const QString longo = u("Razão ").repeated(7000);
        QTest::newRow("NONE") << u("B_NONE") << longo << bytesEm(u("NONE"), longo);
        QTest::newRow("UTF8") << u("B_UTF8") << u("ā€ 中 ") + longo << (u("ā€ 中 ") + longo).toUtf8();
    }

    void blobDeTexto()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        QCOMPARE(valor(u("SELECT B_NONE FROM TEXTOS WHERE ID = 1")).toString(), u("Razão do bloqueio"));
        QSqlQuery q(db());
        QVERIFY(q.prepare(QStringLiteral("UPDATE TEXTOS SET %1 = ? WHERE ID = 2").arg(coluna)));
        q.addBindValue(texto);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(valor(QStringLiteral("SELECT %1 FROM TEXTOS WHERE ID = 2").arg(coluna)).toString(), texto);
        QCOMPARE(valor(QStringLiteral("SELECT CAST(%1 AS BLOB SUB_TYPE BINARY) FROM TEXTOS WHERE ID = 2").arg(coluna))
                     .toByteArray(),
                 bytes);
    }
};

QTEST_GUILESS_MAIN(TstTextosFirebird)
#include "tst_textosfirebird.moc"
