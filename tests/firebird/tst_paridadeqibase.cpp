// The same statements through Qt's QIBASE driver and through ours, on a WIN1252
// database: every value, its type, the field descriptions and the errors must agree,
// but for what the driver changes on purpose (text widths in characters, CHAR padded to
// its width only).

#include "BaseFirebird.h"
#include "EsperaTrava.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <cstring>

namespace {

const QString kQibase = QStringLiteral("QIBASE");

constexpr int kSqlText = 452;
constexpr int kSqlVarying = 448;

const char *const kColunas = R"(
    PEQUENO SMALLINT, INTEIRO INTEGER, GRANDE BIGINT,
    N4_2 NUMERIC(4,2), N9_2 NUMERIC(9,2), N9_4 NUMERIC(9,4), N15_2 NUMERIC(15,2), N18_4 NUMERIC(18,4),
    N18_0 NUMERIC(18,0), D3_1 DECIMAL(3,1), D10_3 DECIMAL(10,3),
    REAL_ FLOAT, DUPLO DOUBLE PRECISION, DATA_ DATE, HORA TIME, MOMENTO TIMESTAMP, LOGICO BOOLEAN,
    TEXTO VARCHAR(20), FIXO CHAR(5), BINARIO BLOB SUB_TYPE BINARY)";

// Written through QIBASE: what our driver reads was not written by it.
const char *const kLinhas[] = {
    "INSERT INTO TIPOS VALUES (1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '2015-01-01', '00:00:00', "
    "'2015-01-01 00:00:00', FALSE, '', '', x'', 0)",
    "INSERT INTO TIPOS VALUES (2, -32768, -2147483648, -9223372036854775808, -99.99, -9999999.99, -99999.9999, "
    "-9999999999999.99, -99999999999999.9999, -999999999999999999, -99.9, -9999999.999, -3.4e38, "
    "-1.7976931348623157e308, '0001-01-01', '23:59:59.9999', '0001-01-01 00:00:00.0001', FALSE, "
    "'Ação é ÿ€ Œ', 'Ç', x'00FF', -9999999999999.99)",
    "INSERT INTO TIPOS VALUES (3, 32767, 2147483647, 9223372036854775807, 99.99, 9999999.99, 99999.9999, "
    "9999999999999.99, 99999999999999.9999, 999999999999999999, 99.9, 9999999.999, 3.4e38, "
    "1.7976931348623157e308, '9999-12-31', '12:34:56.7891', '9999-12-31 23:59:59.9999', TRUE, "
    "'fim com brancos   ', 'abcde', x'0102030405', 9999999999999.99)",
    "INSERT INTO TIPOS VALUES (4, 7, 1, 1, 0.01, 0.07, 0.0001, 0.29, 1234567.8901, 1, 0.3, 1.005, 0.1, 0.1, "
    "'1858-11-17', '00:00:00.0001', '1858-11-16 12:00:00', TRUE, 'a', 'a', x'7A', 12345.67)",
    "INSERT INTO TIPOS VALUES (5, -1, -1, -1, -0.05, 0.29, 1.0005, 1234567.89, 0.0001, -1, -0.1, 2.675, 1e-10, "
    "2.675, '2016-02-29', '08:00:00.5', '2016-02-29 08:00:00.5', FALSE, '''aspas''', 'x y', x'FF', 0.07)",
    "INSERT INTO TIPOS (ID, OBRIGATORIO) VALUES (6, 0.01)",
};

const char *const kProcedimentos[] = {
    R"(CREATE PROCEDURE VALORES RETURNS (ID INTEGER, VALOR NUMERIC(15,2), TAXA NUMERIC(9,4), NOME VARCHAR(20),
        SIGLA CHAR(5), QUANDO DATE, REAL_ DOUBLE PRECISION)
    AS BEGIN
        FOR SELECT ID, N15_2, N9_4, TEXTO, FIXO, DATA_, DUPLO FROM TIPOS ORDER BY ID
            INTO :ID, :VALOR, :TAXA, :NOME, :SIGLA, :QUANDO, :REAL_ DO SUSPEND;
    END)",
    R"(CREATE PROCEDURE UM_VALOR RETURNS (TOTAL NUMERIC(18,2), QUANTOS INTEGER, NOME VARCHAR(10), SIGLA CHAR(2))
    AS BEGIN
        SELECT SUM(N15_2), COUNT(*) FROM TIPOS INTO :TOTAL, :QUANTOS;
        NOME = 'Soma'; SIGLA = 'é';
    END)",
};

struct Leitura
{
    bool ok = false;
    QSqlError erro;
    QSqlRecord campos;
    std::vector<QVariantList> linhas;
};

Leitura le(const QSqlDatabase &db, const QString &sql, bool forwardOnly,
           QSql::NumericalPrecisionPolicy politica = QSql::LowPrecisionDouble)
{
    Leitura l;
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    q.setNumericalPrecisionPolicy(politica);
    l.ok = q.exec(sql);
    l.erro = q.lastError();
    if (!l.ok)
        return l;
    l.campos = q.record();
    while (q.next()) {
        QVariantList linha;
        for (int i = 0; i < l.campos.count(); ++i)
            linha << q.value(i);
        l.linhas.push_back(linha);
    }
    if (q.lastError().isValid()) {
        l.ok = false;
        l.erro = q.lastError();
    }
    return l;
}

bool ehTexto(const QSqlField &f)
{
    const int tipo = f.typeID() & ~1;
    return tipo == kSqlText || tipo == kSqlVarying;
}

// Where QIBASE's value and ours differ; empty when they agree. CHAR comes from QIBASE
// padded to four times its width (its connection is UTF8), from ours to its width.
QString diferenca(const QVariant &qibase, const QVariant &nosso, const QSqlField &campo, int largura)
{
    if (qibase.typeId() != nosso.typeId())
        return QStringLiteral("type %1 / %2").arg(qibase.typeName(), nosso.typeName());
    if (qibase.isNull() != nosso.isNull())
        return QStringLiteral("null %1 / %2").arg(qibase.isNull()).arg(nosso.isNull());
    if (qibase.isNull())
        return {};
    if (qibase.typeId() == QMetaType::Double) {
        const double a = qibase.toDouble();
        const double b = nosso.toDouble();
        return std::memcmp(&a, &b, sizeof a) == 0 ? QString()
                                                  : QStringLiteral("bits %1 / %2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
    }
    if (qibase.typeId() == QMetaType::QString && (campo.typeID() & ~1) == kSqlText) {
        const QString q = qibase.toString();
        const bool igual = nosso.toString() == q.left(largura) && q.mid(largura).trimmed().isEmpty()
                           && nosso.toString().size() == largura;
        return igual ? QString() : QStringLiteral("CHAR \"%1\" / \"%2\"").arg(q, nosso.toString());
    }
    return qibase == nosso ? QString() : QStringLiteral("value %1 / %2").arg(qibase.toString(), nosso.toString());
}

QString diferencaDeCampo(const QSqlField &q, const QSqlField &n)
{
    QStringList d;
    if (q.name() != n.name())
        d << QStringLiteral("name %1/%2").arg(q.name(), n.name());
    if (q.metaType() != n.metaType())
        d << QStringLiteral("metaType %1/%2").arg(q.metaType().name(), n.metaType().name());
    if (q.precision() != n.precision())
        d << QStringLiteral("precision %1/%2").arg(q.precision()).arg(n.precision());
    if (q.requiredStatus() != n.requiredStatus())
        d << QStringLiteral("required %1/%2").arg(q.requiredStatus()).arg(n.requiredStatus());
    if (q.typeID() != n.typeID())
        d << QStringLiteral("typeID %1/%2").arg(q.typeID()).arg(n.typeID());
    if (q.tableName() != n.tableName())
        d << QStringLiteral("table %1/%2").arg(q.tableName(), n.tableName());
    // Text widths: QIBASE counts the bytes of its UTF8 connection, ours characters.
    const int esperado = ehTexto(q) ? q.length() / 4 : q.length();
    if (n.length() != esperado)
        d << QStringLiteral("length %1/%2").arg(q.length()).arg(n.length());
    return d.join(u", ");
}

// Both drivers fail alike. Text too long for its column is the one exception: QIBASE
// sends a text parameter as long as its UTF8 connection could need (four bytes a
// character), so that the column refuses a VARCHAR's text (-802) and the statement a
// CHAR's (-303); ours sends it as long as it is, which the statement refuses (-303).
// And a literal of the statement is UTF8 text for QIBASE, text without character set
// for ours. The database words the same refusal differently then.
QString diferencaDeErro(const QSqlError &qibase, const QSqlError &nosso)
{
    if (qibase.driverText() != nosso.driverText() || qibase.type() != nosso.type())
        return QStringLiteral("driver %1 / %2").arg(qibase.driverText(), nosso.driverText());
    const QString truncamento = QStringLiteral("string right truncation");
    if (qibase.databaseText().contains(truncamento) && nosso.databaseText().contains(truncamento)
        && QStringList({"-303", "-802"}).contains(qibase.nativeErrorCode())
        && QStringList({"-303", "-802"}).contains(nosso.nativeErrorCode()))
        return {};
    if (qibase.nativeErrorCode() != nosso.nativeErrorCode())
        return QStringLiteral("code %1 / %2").arg(qibase.nativeErrorCode(), nosso.nativeErrorCode());
    return qibase.databaseText() == nosso.databaseText()
               ? QString()
               : QStringLiteral("text \"%1\" / \"%2\"").arg(qibase.databaseText(), nosso.databaseText());
}

// A conflict's message names the other transaction, whose number differs between runs.
QString semNumeroDeTransacao(QString texto)
{
    static const QRegularExpression numero(QStringLiteral("transaction number is \\d+"));
    return texto.replace(numero, QStringLiteral("transaction number is N"));
}

} // namespace

class TstParidadeQibase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    QString m_nosso;
    int m_id = 100;

    QSqlDatabase qibase() const { return QSqlDatabase::database(QStringLiteral("qibase"), false); }
    QSqlDatabase nossa() const { return QSqlDatabase::database(QStringLiteral("nossa"), false); }
    QSqlDatabase pelo(const QString &driver) const { return driver == kQibase ? qibase() : nossa(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_nosso = registerFirebirdDriver();
        QVERIFY2(QSqlDatabase::isDriverAvailable(kQibase), "libqt6sql6-ibase is needed for this comparison");
        m_path = m_dir.filePath(QStringLiteral("PARIDADE.FDB"));
        const QString criada = criaBase(m_path, QStringLiteral("WIN1252"));
        QVERIFY2(criada.isEmpty(), qPrintable(criada));
        QSqlDatabase q = abreBase(kQibase, QStringLiteral("qibase"), m_path);
        QVERIFY2(q.isOpen(), qPrintable(q.lastError().text()));
        QSqlQuery ddl(q);
        for (const QString &tabela : {QStringLiteral("TIPOS"), QStringLiteral("ENTRADA")}) {
            const QString obrigatorio = tabela == u"TIPOS" ? QStringLiteral(", OBRIGATORIO NUMERIC(15,2) NOT NULL")
                                                           : QString();
            QVERIFY2(ddl.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, %2%3)")
                                  .arg(tabela, QString::fromUtf8(kColunas), obrigatorio)),
                     qPrintable(ddl.lastError().text()));
        }
        for (const char *sql : kLinhas)
            QVERIFY2(ddl.exec(QString::fromUtf8(sql)), qPrintable(ddl.lastError().text() + u' ' + QString::fromUtf8(sql)));
        for (const char *sql : kProcedimentos)
            QVERIFY2(ddl.exec(QString::fromUtf8(sql)), qPrintable(ddl.lastError().text()));
        QSqlDatabase n = abreBase(m_nosso, QStringLiteral("nossa"), m_path);
        QVERIFY2(n.isOpen(), qPrintable(n.lastError().text()));
    }

    void cleanupTestCase()
    {
        fechaBase(QStringLiteral("qibase"));
        fechaBase(QStringLiteral("nossa"));
    }

    void leituras_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("forwardOnly");
        QTest::addColumn<QSql::NumericalPrecisionPolicy>("politica");
        const QList<std::pair<const char *, QString>> instrucoes = {
            {"every column type", QStringLiteral("SELECT * FROM TIPOS ORDER BY ID")},
            {"expressions",
             QStringLiteral("SELECT ID, N15_2 * 100, N9_2 / 3, N15_2 + N9_4, CAST(N15_2 AS DOUBLE PRECISION), "
                            "CAST(N18_4 AS VARCHAR(30)), CAST(N15_2 * 100 AS BIGINT), -N4_2, N4_2 * N9_4, "
                            "CAST(N4_2 AS NUMERIC(4,1)), TEXTO || '!', CHAR_LENGTH(TEXTO), "
                            "EXTRACT(YEAR FROM DATA_), COALESCE(N9_2, 0), IIF(LOGICO, 1, 0), DUPLO / 3, "
                            "CAST(REAL_ AS DOUBLE PRECISION), UPPER(FIXO), OBRIGATORIO / 7 FROM TIPOS ORDER BY ID")},
            {"aggregates", QStringLiteral("SELECT COUNT(*), SUM(N15_2), AVG(N9_2), SUM(N4_2 * 3), MIN(DATA_), "
                                          "MAX(TEXTO), MAX(MOMENTO), SUM(OBRIGATORIO), AVG(OBRIGATORIO) FROM TIPOS")},
            {"literals and typed Nulls",
             QStringLiteral("SELECT 'Ação', 'x', 1, 1.25, 0.1 + 0.2, 1.005 * 3, CAST(NULL AS INTEGER), "
                            "CAST(NULL AS NUMERIC(15,2)), CAST(NULL AS VARCHAR(3)), CAST(NULL AS CHAR(2)), "
                            "CAST(NULL AS DATE), CAST(NULL AS BOOLEAN), DATE '2015-01-01', TRUE FROM RDB$DATABASE")},
            {"selectable procedure", QStringLiteral("SELECT * FROM VALORES")},
            {"grouped sums", QStringLiteral("SELECT LOGICO, SUM(N15_2), COUNT(*) FROM TIPOS GROUP BY LOGICO")},
        };
        const auto padrao = QSql::LowPrecisionDouble;
        for (const auto &[nome, sql] : instrucoes) {
            QTest::newRow(QByteArray(nome).append(", forward only").constData()) << sql << true << padrao;
            QTest::newRow(QByteArray(nome).append(", scrollable").constData()) << sql << false << padrao;
        }
        // QIBASE reads a procedure's one row again and again when forward-only.
        QTest::newRow("executed procedure, scrollable") << QStringLiteral("EXECUTE PROCEDURE UM_VALOR") << false
                                                        << padrao;
        // Scaled numbers and their Nulls under the other precision policies.
        const QString tabela = QStringLiteral("SELECT * FROM TIPOS ORDER BY ID");
        QTest::newRow("high precision") << tabela << true << QSql::HighPrecision;
        QTest::newRow("low precision, 32 bits") << tabela << true << QSql::LowPrecisionInt32;
        QTest::newRow("low precision, 64 bits") << tabela << true << QSql::LowPrecisionInt64;
    }

    void leituras()
    {
        QFETCH(QString, sql);
        QFETCH(bool, forwardOnly);
        QFETCH(QSql::NumericalPrecisionPolicy, politica);
        const Leitura q = le(qibase(), sql, forwardOnly, politica);
        const Leitura n = le(nossa(), sql, forwardOnly, politica);
        QVERIFY2(q.ok, qPrintable(q.erro.text()));
        QVERIFY2(n.ok, qPrintable(n.erro.text()));
        QCOMPARE(n.campos.count(), q.campos.count());
        for (int c = 0; c < q.campos.count(); ++c) {
            const QString d = diferencaDeCampo(q.campos.field(c), n.campos.field(c));
            QVERIFY2(d.isEmpty(), qPrintable(q.campos.fieldName(c) + QStringLiteral(": ") + d));
        }
        QCOMPARE(n.linhas.size(), q.linhas.size());
        QVERIFY(!q.linhas.empty());
        for (size_t r = 0; r < q.linhas.size(); ++r) {
            for (int c = 0; c < q.campos.count(); ++c) {
                const QString d = diferenca(q.linhas[r][c], n.linhas[r][c], q.campos.field(c), n.campos.field(c).length());
                QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("row %1 %2: %3").arg(r).arg(q.campos.fieldName(c), d)));
            }
        }
    }

    // A value bound to each kind of column is written alike: both rows are read back
    // through QIBASE.
    void parametros_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariant>("valor");
        const QStringList colunas = {"PEQUENO", "INTEIRO", "GRANDE", "N4_2", "N9_2", "N9_4", "N15_2", "N18_4",
                                     "D3_1", "REAL_", "DUPLO", "DATA_", "HORA", "MOMENTO", "LOGICO", "TEXTO",
                                     "FIXO", "BINARIO"};
        const QList<std::pair<const char *, QVariant>> valores = {
            {"invalid", QVariant()},
            {"null QString", QVariant(QString())},
            {"empty QString", QVariant(QStringLiteral(""))},
            {"int", QVariant(-7)},
            {"qlonglong", QVariant(qlonglong(123456789012LL))},
            {"double 1.005", QVariant(1.005)},
            {"double 2.675", QVariant(2.675)},
            {"double 0.125", QVariant(0.125)},
            {"double -0.005", QVariant(-0.005)},
            {"double 1234567.891", QVariant(1234567.891)},
            {"text 12.5", QVariant(QStringLiteral("12.5"))},
            {"text 12,5", QVariant(QStringLiteral("12,5"))},
            {"text abc", QVariant(QStringLiteral("abc"))},
            {"accented text", QVariant(QString::fromUtf8("Ação é"))},
            {"bool", QVariant(true)},
            {"date", QVariant(QDate(2015, 12, 31))},
            {"time", QVariant(QTime(23, 59, 58, 999))},
            {"date and time", QVariant(QDateTime(QDate(2016, 2, 29), QTime(8, 0, 0, 5)))},
            {"bytes", QVariant(QByteArray("xyz"))},
            {"too long text", QVariant(QStringLiteral("abcdefghijklmnopqrstuvwxyz"))},
        };
        for (const QString &coluna : colunas) {
            for (const auto &[nome, valor] : valores)
                QTest::newRow(qPrintable(coluna + u' ' + QString::fromUtf8(nome))) << coluna << valor;
        }
    }

    void parametros()
    {
        QFETCH(QString, coluna);
        QFETCH(QVariant, valor);
        QSqlError erros[2];
        bool gravou[2] = {};
        int ids[2] = {};
        const QString drivers[2] = {kQibase, m_nosso};
        for (int i = 0; i < 2; ++i) {
            ids[i] = ++m_id;
            QSqlQuery q(pelo(drivers[i]));
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO ENTRADA (ID, %1) VALUES (?, ?)").arg(coluna)));
            q.addBindValue(ids[i]);
            q.addBindValue(valor);
            gravou[i] = q.exec();
            erros[i] = q.lastError();
        }
        QCOMPARE(gravou[1], gravou[0]);
        if (!gravou[0]) {
            const QString d = diferencaDeErro(erros[0], erros[1]);
            QVERIFY2(d.isEmpty(), qPrintable(d));
            return;
        }
        QSqlQuery leitura(qibase());
        QVERIFY(leitura.exec(QStringLiteral("SELECT ID, %1 FROM ENTRADA WHERE ID IN (%2, %3) ORDER BY ID")
                                 .arg(coluna).arg(ids[0]).arg(ids[1])));
        QVERIFY(leitura.next());
        const QVariant doQibase = leitura.value(1);
        QVERIFY(leitura.next());
        const QVariant doNosso = leitura.value(1);
        const QString d = diferenca(doQibase, doNosso, leitura.record().field(1), leitura.record().field(1).length());
        QVERIFY2(d.isEmpty(), qPrintable(d));
    }

    void erros_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("primary key") << QStringLiteral("INSERT INTO TIPOS (ID, OBRIGATORIO) VALUES (1, 0)");
        QTest::newRow("unknown column") << QStringLiteral("SELECT NADA FROM TIPOS");
        QTest::newRow("unknown table") << QStringLiteral("SELECT * FROM NENHUMA");
        QTest::newRow("required value") << QStringLiteral("INSERT INTO TIPOS (ID) VALUES (99)");
        QTest::newRow("string right truncation") << QStringLiteral("UPDATE TIPOS SET FIXO = 'abcdefgh' WHERE ID = 1");
        QTest::newRow("arithmetic overflow") << QStringLiteral("SELECT CAST(N15_2 * N15_2 * N15_2 AS INTEGER) FROM TIPOS");
        QTest::newRow("syntax") << QStringLiteral("SELEC 1 FROM RDB$DATABASE");
    }

    void erros()
    {
        QFETCH(QString, sql);
        const Leitura q = le(qibase(), sql, true);
        const Leitura n = le(nossa(), sql, true);
        QVERIFY(!q.ok);
        QVERIFY(!n.ok);
        const QString d = diferencaDeErro(q.erro, n.erro);
        QVERIFY2(d.isEmpty(), qPrintable(d));
    }

    // Another transaction holds the row: the update waits, and fails with the same
    // error once that transaction commits.
    void conflitoDeTrava()
    {
        QSqlError erros[2];
        const QString drivers[2] = {kQibase, m_nosso};
        for (int i = 0; i < 2; ++i) {
            QSqlDatabase db = pelo(drivers[i]);
            QVERIFY(db.transaction());
            QSqlQuery trava(db);
            QVERIFY2(trava.exec(QStringLiteral("UPDATE TIPOS SET INTEIRO = INTEIRO + 1 WHERE ID = 4")),
                     qPrintable(trava.lastError().text()));
            EsperaTrava espera(drivers[i], m_path, QStringLiteral("UPDATE TIPOS SET INTEIRO = 0 WHERE ID = 4"));
            espera.start();
            QTRY_VERIFY_WITH_TIMEOUT(espera.conexao() != 0 || espera.isFinished(), 60000);
            // Watched from the other connection: a transaction sees the monitoring tables as
            // they were when it first read them.
            QTRY_VERIFY_WITH_TIMEOUT(EsperaTrava::emExecucao(pelo(drivers[1 - i]), espera.conexao()) || espera.isFinished(),
                                     60000);
            QVERIFY(!espera.isFinished());
            QVERIFY(db.commit());
            QVERIFY(espera.wait(60000));
            QVERIFY(!espera.executou());
            erros[i] = espera.erro();
        }
        QVERIFY2(erros[0].databaseText().contains(QLatin1String("update conflicts with concurrent update")),
                 qPrintable(erros[0].databaseText()));
        QCOMPARE(semNumeroDeTransacao(erros[1].databaseText()), semNumeroDeTransacao(erros[0].databaseText()));
        QCOMPARE(erros[1].nativeErrorCode(), erros[0].nativeErrorCode());
        QCOMPARE(erros[1].driverText(), erros[0].driverText());
        QCOMPARE(erros[1].type(), erros[0].type());
    }

    void linhasAfetadas_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update") << QStringLiteral("UPDATE TIPOS SET PEQUENO = PEQUENO WHERE ID > 2");
        QTest::newRow("update of none") << QStringLiteral("UPDATE TIPOS SET PEQUENO = 1 WHERE ID < 0");
        QTest::newRow("delete of none") << QStringLiteral("DELETE FROM TIPOS WHERE ID < 0");
        QTest::newRow("select") << QStringLiteral("SELECT ID FROM TIPOS");
    }

    void linhasAfetadas()
    {
        QFETCH(QString, sql);
        int afetadas[2] = {};
        const QString drivers[2] = {kQibase, m_nosso};
        for (int i = 0; i < 2; ++i) {
            QSqlQuery q(pelo(drivers[i]));
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            while (q.next()) {
            }
            afetadas[i] = q.numRowsAffected();
        }
        QCOMPARE(afetadas[1], afetadas[0]);
    }
};

QTEST_GUILESS_MAIN(TstParidadeQibase)
#include "tst_paridadeqibase.moc"
