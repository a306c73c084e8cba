// The function 365 classification: which fichas are listed, the toggles, the
// flag pictures, and the save into DESDIS, including saves the database refuses.
#include "TesteRelacoes.h"
#include "common/BytesGravados.h"
#include "common/EscritorConcorrente.h"
#include "common/QuandoModal.h"
#include "dataset/DataSetModel.h"
#include "relations/UEDInfantil.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Listed: 501, 503, 504, 505, 507, 508, 511.
const char *const kLinhas = R"(
INSERT INTO TABPROGRAMA (PROGRAMA, NOME) VALUES ('0005', 'EDUCAÇÃO INFANTIL');
INSERT INTO TABPROJATIV (PROJATIV, NOME) VALUES ('2011', 'MANUTENÇÃO DAS CRECHES');
INSERT INTO TABPROJATIV (PROJATIV, NOME) VALUES ('2012', 'MANUTENÇÃO DA PRÉ-ESCOLA');
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('101', 'PRÓPRIOS');
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('201', 'VINCULADOS');
INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, TIPO) VALUES ('101', '0001', 'R');
INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, TIPO) VALUES ('101', '0002', NULL);
INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, TIPO) VALUES ('201', '0001', 'V');
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (501, 1, '12', '365', '0005', '2011', '12.365.0005.2011', 'EI', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (502, 1, '12', '365', '0005', '2011', '12.365.0005.2011', 'EI', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (503, 1, '12', '365', '0005', '2011', '12.365.0005.2011', 'EI', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (504, 1, '12', '365', '0005', '2011', '12.365.0005.2011', 'EI', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (505, 1, '12', '365', '0005', '2011', '12.365.0005.2011', 'EI', 'S', 'N');
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (506, 1, '12', '365', '0005', '2012', '12.365.0005.2012', 'ED', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (507, 1, '12', '365', '0005', '2012', '12.365.0005.2012', 'FM', 'N', 'S');
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (508, 1, '12', '365', '0005', '2012', '12.365.0005.2012', 'FO', 'N', 'N');
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (509, 1, '12', '365', '0005', '2012', '12.365.0005.2012', 'EF', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (510, 1, '12', '361', '0005', '2012', '12.361.0005.2012', 'FM', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (511, 1, '12', '365', '0005', '2012', '12.365.0005.2012', 'ED', NULL, NULL);
INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, TIPO, EDCRECHE, EDPREESCOLA) VALUES (512, 1, '12', '365', '9999', '2012', '12.365.9999.2012', 'FM', NULL, NULL);
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (1, 502, 'OR', 10, '201', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (2, 502, 'OR', 10, '201', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (3, 503, 'OR', 10, '101', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (4, 503, 'OR', 10, '201', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (5, 504, 'OR', 10, '999', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (6, 505, 'OR', 10, '101', '0002');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (7, 506, 'OR', 10, '201', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (8, 507, 'OR', 10, '201', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (9, 511, 'OR', 10, '101', '0001');
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, VINGRUPO, VINCODIGO) VALUES (10, 511, 'GL', 20, '101', '0001');
)";

// The fichas the window is expected to list, in this order: 502, 506, 509, 510 and 512 are left
// out for the reasons named in listedFichas_data's rows.
const QList<int> kListadas = {501, 503, 504, 505, 507, 508, 511};

// Names of the two flag fields. The tests pass them to alterna and imagemFlag as the clicked
// column, and also use them to read the values back.
const QString kCreche = QStringLiteral("EDCRECHE");
const QString kPre = QStringLiteral("EDPREESCOLA");

// A flag as the database holds it: "-" for Null.
QString flagsNoBanco(DatabaseConnection &banco, int ficha)
{
    // Reads both flags straight from DESDIS, so it shows only what was committed. A failed query
    // or a missing ficha gives "<sem linha>", which then fails the comparison instead of stopping
    // the test. For example, seed 505 gives "SN" and seed 501 gives "--".
    QSqlQuery q(banco.db());
    if (!q.exec(QStringLiteral("SELECT EDCRECHE, EDPREESCOLA FROM DESDIS WHERE FICHA = %1").arg(ficha)) || !q.next())
        return QStringLiteral("<sem linha>");
    // trimmed() drops the padding of CHAR columns wider than one letter. A CHAR(2) value 'S ' is
    // therefore read as "S".
    auto flag = [&](int c) { return q.isNull(c) ? QStringLiteral("-") : q.value(c).toString().trimmed(); };
    return flag(0) + flag(1);
}

// Opens a connection only for this one read, and closes it when the function returns.
QString flagsNoBanco(const QString &path, int ficha)
{
    DatabaseConnection banco(path);
    return flagsNoBanco(banco, ficha);
}

// Reads the flags from the window's dataset rather than from the database, so it includes unsaved
// clicks. No trimming is done here, so padding kept in a field would show in the result.
QString flagsEmMemoria(const ClientDataSet &fichas, int position)
{
    auto flag = [&](const QString &f) {
        const QVariant v = fichas.valueAt(position, fichas.field(f));
        return v.isNull() ? QStringLiteral("-") : v.toString();
    };
    return flag(kCreche) + flag(kPre);
}

// Row index of a ficha in the dataset, looked up by its FICHA value. Callers use this index for
// valueAt, alterna and the model's cells.
int posicao(const ClientDataSet &fichas, int ficha)
{
    return fichas.find({QStringLiteral("FICHA")}, {ficha});
}

// Reduces each shown dialog to "caption|icon number|first line". The text is cut at its first
// '\r', so a long error box can be compared by its heading alone, e.g. "Erro|<icon>|Ocorreram
// Problemas...".
QStringList caixas(const ScriptedDialogs &d)
{
    QStringList lista;
    for (const auto &s : d.shown)
        lista << QStringLiteral("%1|%2|%3").arg(s.caption).arg(int(s.icon)).arg(s.text.section(u'\r', 0, 0));
    return lista;
}

} // namespace

// Through the base's init, each slot gets a fresh copy of the database seeded with kLinhas, a new
// data module and scripted dialogs. No test sees another test's saves.
class TstEDInfantil : public TesteRelacoes
{
    Q_OBJECT

public:
    // The base keeps these rows and runs them, under the entity rows, into each database form in
    // initTestCase.
    TstEDInfantil() : TesteRelacoes(kLinhas) {}

private:

    // Clicks on the flag column of each ficha, in order.
    static void clica(ClassificacaoFuncao365 &c, const QList<QPair<int, QString>> &cliques)
    {
        for (const auto &[ficha, coluna] : cliques)
            QVERIFY(c.alterna(posicao(c.Q_FICHA, ficha), coluna));
    }

private Q_SLOTS:
    // The rows expect the following rules. EI and ED fichas are dropped only when every commitment
    // is on a link whose VINCODIGO row has TIPO 'V'. A link missing from VINCODIGO (504) or of
    // TIPO Null (505) does not count as linked. FM and FO fichas are listed whatever their
    // commitments. EF fichas, other sub-functions and programmes missing from TABPROGRAMA are not
    // listed.
    void listedFichas_data()
    {
        QTest::addColumn<int>("ficha");
        QTest::addColumn<bool>("listada");
        QTest::newRow("EI without commitments") << 501 << true;
        QTest::newRow("EI whose commitments are all on linked resources") << 502 << false;
        QTest::newRow("EI with an own-resource and a linked commitment") << 503 << true;
        QTest::newRow("EI commitment on a link missing from VINCODIGO") << 504 << true;
        QTest::newRow("EI commitment on a link of type Null") << 505 << true;
        QTest::newRow("ED commitment on linked resources") << 506 << false;
        QTest::newRow("FM whatever its commitments") << 507 << true;
        QTest::newRow("FO without commitments") << 508 << true;
        QTest::newRow("EF of sub-function 365") << 509 << false;
        QTest::newRow("FM of another sub-function") << 510 << false;
        QTest::newRow("ED with two own-resource commitments") << 511 << true;
        QTest::newRow("programme missing from TABPROGRAMA") << 512 << false;
    }

    void listedFichas()
    {
        QFETCH(int, ficha);
        QFETCH(bool, listada);
        ClassificacaoFuncao365 c(*dm);
        c.abre();
        // Counts occurrences instead of only searching, so a ficha listed twice fails too. 511 has
        // two DESPES rows and must still appear exactly once. Column 0 is FICHA, as
        // listOrderAndFields checks.
        int vezes = 0;
        for (int i = 0; i < c.Q_FICHA.rowCount(); ++i)
            vezes += c.Q_FICHA.valueAt(i, 0).toInt() == ficha ? 1 : 0;
        QCOMPARE(vezes, listada ? 1 : 0);
    }

    // Checks the list order, the field order of Q_FICHA and that PROGRAMA and PROJ/ATIV. hold
    // names from TABPROGRAMA and TABPROJATIV rather than codes.
    void listOrderAndFields()
    {
        ClassificacaoFuncao365 c(*dm);
        c.abre();
        QList<int> fichas;
        for (int i = 0; i < c.Q_FICHA.rowCount(); ++i)
            fichas << c.Q_FICHA.valueAt(i, c.Q_FICHA.field(QStringLiteral("FICHA"))).toInt();
        QCOMPARE(fichas, kListadas);
        QStringList nomes;
        for (const FieldDef &f : c.Q_FICHA.fields())
            nomes << f.name;
        QCOMPARE(nomes, QStringList({"FICHA", "EDCRECHE", "EDPREESCOLA", "TIPO", "PROGRAMA", "PROJ/ATIV."}));
        QVERIFY(c.Q_FICHA.locate({QStringLiteral("FICHA")}, {505}));
        // 505 was seeded with 'S' and 'N', so its flags come through as stored.
        QCOMPARE(c.Q_FICHA.value(kCreche).toString(), QStringLiteral("S"));
        QCOMPARE(c.Q_FICHA.value(kPre).toString(), QStringLiteral("N"));
        QCOMPARE(c.Q_FICHA.value(QStringLiteral("TIPO")).toString(), QStringLiteral("EI"));
        QCOMPARE(c.Q_FICHA.value(QStringLiteral("PROGRAMA")).toString(), QStringLiteral("EDUCAÇÃO INFANTIL"));
        QCOMPARE(c.Q_FICHA.value(QStringLiteral("PROJ/ATIV.")).toString(), QStringLiteral("MANUTENÇÃO DAS CRECHES"));
        // 501 was seeded with Null flags. Opening the list leaves them Null instead of turning
        // them into 'N'.
        QVERIFY(c.Q_FICHA.locate({QStringLiteral("FICHA")}, {501}));
        QVERIFY(c.Q_FICHA.isNull(kCreche));
        QVERIFY(c.Q_FICHA.isNull(kPre));
    }

    // Each row is (flags before, clicked column, flags after). The clicked flag becomes N if it
    // was S, otherwise S, and the other flag always becomes N. So "SN" clicked on Creche gives
    // "NN", and "XN" clicked on Creche gives "SN", because any value other than S counts as unset.
    // Clicking a column that is not a flag changes nothing.
    void toggle_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("depois");
        const QString creche = kCreche;
        const QString pre = kPre;
        QTest::newRow("empty, Creche") << "--" << creche << "SN";
        QTest::newRow("empty, Pré-Escola") << "--" << pre << "NS";
        QTest::newRow("day care, Creche") << "SN" << creche << "NN";
        QTest::newRow("day care, Pré-Escola") << "SN" << pre << "NS";
        QTest::newRow("pre-school, Creche") << "NS" << creche << "SN";
        QTest::newRow("pre-school, Pré-Escola") << "NS" << pre << "NN";
        QTest::newRow("neither, Creche") << "NN" << creche << "SN";
        QTest::newRow("neither, Pré-Escola") << "NN" << pre << "NS";
        QTest::newRow("another value, Creche") << "XN" << creche << "SN";
        QTest::newRow("TIPO column does nothing") << "SN" << QStringLiteral("TIPO") << "SN";
        QTest::newRow("FICHA column does nothing") << "--" << QStringLiteral("FICHA") << "--";
    }

    // Works on a one-row dataset filled in memory, with no database read. Only alterna's own rule
    // decides the result.
    void toggle()
    {
        QFETCH(QString, antes);
        QFETCH(QString, coluna);
        QFETCH(QString, depois);
        // '-' in the table stands for a Null field, and any other letter for that one-letter
        // string.
        auto valor = [](QChar c) { return c == u'-' ? QVariant() : QVariant(QString(c)); };
        ClassificacaoFuncao365 c(*dm);
        std::vector<std::vector<QVariant>> linhas;
        linhas.push_back({1, valor(antes[0]), valor(antes[1]), QStringLiteral("EI"), QStringLiteral("P"),
                          QStringLiteral("A")});
        c.Q_FICHA.replaceContents(ClassificacaoFuncao365::camposFicha(), std::move(linhas));
        const bool mudou = c.alterna(0, coluna);
        QCOMPARE(flagsEmMemoria(c.Q_FICHA, 0), depois);
        QCOMPARE(mudou, ClassificacaoFuncao365::ehFlag(coluna));
        // A flag click leaves exactly one change, and the edit has been posted: the dataset is
        // back in Browse, not left in Edit.
        QCOMPARE(c.Q_FICHA.changeCount(), mudou ? 1 : 0);
        QCOMPARE(c.Q_FICHA.state(), ClientDataSet::State::Browse);
    }

    // On our own schema, on the minimal form, whose login may write nothing of DESDIS
    // but the SIOPE code and the two flags, and on that form in character set NONE,
    // whose names are Windows-1252 bytes.
    void savesChangedRowsAndReloads_data()
    {
        // "completo" keeps the full-schema copy made by init. The other two rows replace it before
        // the window opens.
        QTest::addColumn<QString>("forma");
        QTest::newRow("esquema completo") << "completo";
        QTest::newRow("forma mínima") << "minima";
        QTest::newRow("forma mínima em NONE") << "none";
    }

    void savesChangedRowsAndReloads()
    {
        QFETCH(QString, forma);
        if (forma == QLatin1String("minima"))
            usaFormaMinima();
        else if (forma == QLatin1String("none"))
            usaFormaNone();
        ClassificacaoFuncao365 c(*dm);
        c.abre();
        // 501 goes from "--" to "SN" on Creche, and 505 goes from "SN" to "NS" on Pré-Escola.
        clica(c, {{501, kCreche}, {505, kPre}});
        QCOMPARE(c.Q_FICHA.changeCount(), 2);
        QVERIFY(c.salva());
        QCOMPARE(c.Q_FICHA.changeCount(), 0);
        QVERIFY(dialogs->shown.isEmpty());
        // After a successful save, no change is pending, no box was shown and the data module
        // holds no transaction.
        QCOMPARE(dm->Transacao, nullptr);
        DatabaseConnection banco(arquivoBanco());
        QCOMPARE(flagsNoBanco(banco, 501), QStringLiteral("SN"));
        QCOMPARE(flagsNoBanco(banco, 505), QStringLiteral("NS"));
        // 503 was not clicked, so the save leaves its Null flags untouched.
        QCOMPARE(flagsNoBanco(banco, 503), QStringLiteral("--"));
        // Compares raw stored bytes, so even in character set NONE the flags must be the plain
        // letters S and N.
        QCOMPARE(bytesGravados(banco.db(), QStringLiteral("DESDIS"), QStringLiteral("EDCRECHE || EDPREESCOLA"),
                               QStringLiteral("FICHA = 501")),
                 QByteArray("SN"));
        // The generation's check no longer counts 501 as unclassified.
        QCOMPARE(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM DESDIS WHERE FICHA = 501 AND EDCRECHE IS NULL "
                                             "AND EDPREESCOLA IS NULL")).toInt(), 0);
        // The position is looked up again because the save reloads the list.
        const int linha = posicao(c.Q_FICHA, 501);
        QCOMPARE(flagsEmMemoria(c.Q_FICHA, linha), QStringLiteral("SN"));
        // The list read again shows the names as they are.
        QCOMPARE(c.Q_FICHA.valueAt(linha, c.Q_FICHA.field(QStringLiteral("PROGRAMA"))).toString(),
                 QStringLiteral("EDUCAÇÃO INFANTIL"));
        QCOMPARE(c.Q_FICHA.valueAt(linha, c.Q_FICHA.field(QStringLiteral("PROJ/ATIV."))).toString(),
                 QStringLiteral("MANUTENÇÃO DAS CRECHES"));
    }

    // Flags in a CHAR column wider than one letter: the window's one-letter fields take
    // the letter, the picture and the toggle work as on CHAR(1), and the save writes
    // plain "S" and "N".
    void flagsInAWiderCharColumn()
    {
        // The columns are widened and 501 is set on the minimal form. CHAR(2) stores 'S' as "S "
        // with a trailing blank.
        usaFormaMinima();
        executaComoASuite(QStringLiteral("ALTER TABLE DESDIS ALTER EDCRECHE TYPE CHAR(2), ALTER EDPREESCOLA TYPE "
                                         "CHAR(2);\nUPDATE DESDIS SET EDCRECHE = 'S', EDPREESCOLA = 'N' WHERE FICHA = 501;"),
                          false);
        ClassificacaoFuncao365 c(*dm);
        c.abre();
        const int linha = posicao(c.Q_FICHA, 501);
        QCOMPARE(flagsEmMemoria(c.Q_FICHA, linha), QStringLiteral("SN"));
        // S shows the Visto picture and N shows the Cruz picture, even though the stored values
        // are padded.
        QCOMPARE(c.imagemFlag(linha, kCreche), ClassificacaoFuncao365::Visto);
        QCOMPARE(c.imagemFlag(linha, kPre), ClassificacaoFuncao365::Cruz);
        // Creche on "SN" gives "NN", then Pré-Escola gives "NS", following the same rule as
        // toggle_data.
        clica(c, {{501, kCreche}});
        QCOMPARE(flagsEmMemoria(c.Q_FICHA, linha), QStringLiteral("NN"));
        clica(c, {{501, kPre}});
        QCOMPARE(flagsEmMemoria(c.Q_FICHA, linha), QStringLiteral("NS"));
        QVERIFY(c.salva());
        // flagsNoBanco trims, so "NS" holds whether or not the save wrote padded values.
        QCOMPARE(flagsNoBanco(arquivoBanco(), 501), QStringLiteral("NS"));
    }

    // A save refused by the suite's maintenance block, which the database raises: the
    // box names who blocked the database and why, as the suite's programs stored them,
    // and quotes the database's message; nothing is saved.
    // Also with the three columns CHAR and wider than their values: the flag counts as
    // the database compares it, and the name and message are shown as read, padded.
    void maintenanceBlockRaisedByTheDatabase_data()
    {
        // "none" picks the NONE form. "colunasChar" widens the three block columns to CHAR, so
        // their values come back padded.
        QTest::addColumn<bool>("none");
        QTest::addColumn<bool>("colunasChar");
        QTest::newRow("forma mínima") << false << false;
        QTest::newRow("forma mínima em NONE") << true << false;
        QTest::newRow("forma mínima em NONE, colunas CHAR") << true << true;
    }

    void maintenanceBlockRaisedByTheDatabase()
    {
        QFETCH(bool, none);
        QFETCH(bool, colunasChar);
        none ? usaFormaNone() : usaFormaMinima();
        // BLOQNOME becomes CHAR(50) and BLOQMSG CHAR(210), so reading them gives the text padded
        // with blanks to those widths. BLOQBANCO becomes CHAR(3), so 'S' is stored with two
        // trailing blanks.
        if (colunasChar)
            executaComoASuite(QStringLiteral("ALTER TABLE CADCLI ALTER BLOQBANCO TYPE CHAR(3), ALTER BLOQNOME TYPE "
                                             "CHAR(50), ALTER BLOQMSG TYPE CHAR(210);"),
                              none);
        // Sets the block fields and adds a trigger that raises E_BLOQUEIO before any DESDIS
        // update. The save's first row is therefore refused.
        executaComoASuite(QStringLiteral(R"(
UPDATE CADCLI SET BLOQBANCO = 'S', BLOQNOME = 'JOSÉ DA SILVA', BLOQMSG = 'Virada do exercício – volte às 14h';
CREATE EXCEPTION E_BLOQUEIO 'Operação não permitida, banco de dados bloqueado!';
SET TERM ^ ;
CREATE TRIGGER TG_BLOQUEIO FOR DESDIS BEFORE UPDATE AS BEGIN EXCEPTION E_BLOQUEIO; END^
SET TERM ; ^
GRANT USAGE ON EXCEPTION E_BLOQUEIO TO PUBLIC;
)"),
                          none);
        ClassificacaoFuncao365 c(*dm);
        c.abre();
        clica(c, {{501, kCreche}});
        QVERIFY(!c.salva());
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].caption, QStringLiteral("Erro"));
        const QString texto = dialogs->shown[0].text;
        const QString nome = QStringLiteral("JOSÉ DA SILVA");
        const QString mensagem = QStringLiteral("Virada do exercício – volte às 14h");
        // With CHAR columns, the expected name and message are padded to the column widths. "JOSÉ
        // DA SILVA" has 13 characters, so leftJustified(50) adds 37 blanks. The database's own
        // message must follow after this prefix.
        const QString caixa = QStringLiteral(
            "Atenção!!! \r\rOperação não permitida, banco de dados bloqueado para manutenção!\r\rA Operação será "
            "cancelada.\r\rUsuário responsável pelo bloqueio: %1\rMensagem do usuário: %2\r\rErro:")
                                  .arg(colunasChar ? nome.leftJustified(50) : nome, colunasChar ? mensagem.leftJustified(210) : mensagem);
        QVERIFY2(texto.startsWith(caixa), qPrintable(texto));
        QVERIFY2(texto.mid(caixa.size()).contains(QStringLiteral("Operação não permitida, banco de dados bloqueado!")),
                 qPrintable(texto));
        // The refused save commits nothing, and the clicked change to 501 stays pending in the
        // window.
        QCOMPARE(flagsNoBanco(arquivoBanco(), 501), QStringLiteral("--"));
        QCOMPARE(c.Q_FICHA.changeCount(), 1);
    }

    // Another connection changes 508 from "NN" to "SN" after the list was opened. A save with no
    // changes shows nothing, returns true and reloads, so the window then shows the other
    // connection's value.
    void confirmWithoutChangesReloadsSilently()
    {
        ClassificacaoFuncao365 c(*dm);
        c.abre();
        {
            DatabaseConnection outro(arquivoBanco());
            outro.exec(QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'S' WHERE FICHA = 508"));
        }
        QVERIFY(c.salva());
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(dm->Transacao, nullptr);
        QCOMPARE(flagsEmMemoria(c.Q_FICHA, posicao(c.Q_FICHA, 508)), QStringLiteral("SN"));
    }

    // Rows the database accepted before another was refused are undone by the
    // rollback: they must stay pending, shown as unsaved, and go again next time.
    void refusedRowKeepsEveryChangePending()
    {
        // altera drops the data module while the constraint is added. The window is made
        // afterwards, on the new data module. The constraint refuses 505 with EDPREESCOLA 'S'.
        altera(QStringLiteral("ALTER TABLE DESDIS ADD CONSTRAINT CHK_TESTE_505 "
                                     "CHECK (FICHA <> 505 OR EDPREESCOLA IS DISTINCT FROM 'S')"));
        TfrmEDInfantil janela(*dm);
        janela.FormShow();
        ClassificacaoFuncao365 &c = janela.classificacao();
        // 501 goes from "--" to "SN", 505 from "SN" to "NS" (refused by the constraint), and 511
        // from "--" to "NS".
        clica(c, {{501, kCreche}, {505, kPre}, {511, kPre}});

        QVERIFY(!c.salva());

        // The three clicks produce exactly one box, with caption Erro, the error icon and the
        // heading "Ocorreram Problemas...". The constraint's name appears in the text.
        QCOMPARE(caixas(*dialogs), QStringList({QStringLiteral("Erro|%1|Ocorreram Problemas...").arg(int(Dialogs::Icon::Error))}));
        QVERIFY(dialogs->shown[0].text.contains(QStringLiteral("CHK_TESTE_505")));
        QCOMPARE(dm->Transacao, nullptr);
        // A refused row neither ends the program nor leaves a transaction behind, unlike the
        // deadlock.
        QVERIFY(!AppControl::endRequested());
        QCOMPARE(c.Q_FICHA.changeCount(), 3);
        const QMap<int, QString> novos = {{501, "SN"}, {505, "NS"}, {511, "NS"}};
        for (auto it = novos.cbegin(); it != novos.cend(); ++it) {
            const int p = posicao(c.Q_FICHA, it.key());
            QCOMPARE(flagsEmMemoria(c.Q_FICHA, p), it.value());
            QVERIFY(c.pendente(p));
            // Column 3 of the model is FICHA. Its bold font marks each row whose change is still
            // pending.
            QVERIFY(janela.modelo()->data(janela.modelo()->index(p, 3), Qt::FontRole).value<QFont>().bold());
        }
        // 503 was not clicked, so it is neither pending nor bold.
        QVERIFY(!c.pendente(posicao(c.Q_FICHA, 503)));
        QVERIFY(!janela.modelo()->data(janela.modelo()->index(posicao(c.Q_FICHA, 503), 3), Qt::FontRole).value<QFont>().bold());
        {
            // The rollback left the database as seeded. 505 still holds its original "SN".
            DatabaseConnection banco(arquivoBanco());
            QCOMPARE(flagsNoBanco(banco, 501), QStringLiteral("--"));
            QCOMPARE(flagsNoBanco(banco, 505), QStringLiteral("SN"));
            QCOMPARE(flagsNoBanco(banco, 511), QStringLiteral("--"));
        }

        // The user settles the refused row; the next save sends all three again.
        dialogs->shown.clear();
        // Pré-Escola on 505's "NS" gives "NN", which the constraint accepts.
        clica(c, {{505, kPre}});
        QVERIFY(c.salva());
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(c.Q_FICHA.changeCount(), 0);
        DatabaseConnection banco(arquivoBanco());
        // The second save wrote all three rows, including 501 and 511, which the first save's
        // rollback had undone.
        QCOMPARE(flagsNoBanco(banco, 501), QStringLiteral("SN"));
        QCOMPARE(flagsNoBanco(banco, 505), QStringLiteral("NN"));
        QCOMPARE(flagsNoBanco(banco, 511), QStringLiteral("NS"));
    }

    // Another connection holds a row the save changes and commits while the save waits
    // for it: the database answers with a deadlock, the program is to end, and
    // nothing of the save is kept nor lost from the window.
    void deadlockBetweenTwoConnections()
    {
        ClassificacaoFuncao365 c(*dm);
        c.abre();
        clica(c, {{501, kCreche}, {505, kPre}});

        // A transaction is opened on the data module's connection and recorded in Transacao before
        // the other writer starts. The checks below then show the save cleared Transacao even
        // though it failed.
        QSqlDatabase db = dm->Conexao.database();
        QVERIFY(db.transaction());
        dm->Transacao = &dm->Conexao;
        // The other writer gets this connection's attachment id. segura must succeed before the
        // save begins, or the test stops with the writer's error.
        EscritorConcorrente outro(arquivoBanco(), QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'N' WHERE FICHA = 505"),
                                  firebirdAttachmentId(db));
        QVERIFY2(outro.segura(), qPrintable(outro.erro()));

        // The save fails. wait lets the other writer finish its commit, and viuEspera confirms its
        // update actually waited on this connection.
        QVERIFY(!c.salva());
        outro.wait();
        QVERIFY(outro.viuEspera());

        QVERIFY(!dialogs->shown.isEmpty());
        QCOMPARE(dialogs->shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Warning);
        QVERIFY(dialogs->shown[0].text.startsWith(QStringLiteral("Ocorreram Problemas e o sistema será finalizado!")));
        QVERIFY(dialogs->shown[0].text.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive));
        // Unlike a refused row, a deadlock asks the program to end. The box is a warning, and its
        // text names the deadlock.
        QVERIFY(AppControl::endRequested());
        QCOMPARE(dm->Transacao, nullptr);
        // Both clicked rows remain pending in the window even though the program is to end.
        QCOMPARE(c.Q_FICHA.changeCount(), 2);
        QVERIFY(c.pendente(posicao(c.Q_FICHA, 501)));
        QVERIFY(c.pendente(posicao(c.Q_FICHA, 505)));
        // The save ended the transaction it used.
        QVERIFY(db.transaction());
        // The probe transaction is rolled back so the reads below find nothing held open on the
        // data module's connection.
        QVERIFY(db.rollback());
        DatabaseConnection banco(arquivoBanco());
        QCOMPARE(flagsNoBanco(banco, 501), QStringLiteral("--"));
        // 505 holds the other writer's committed 'N' and 'N', and 501 is untouched, so nothing of
        // the failed save reached the database.
        QCOMPARE(flagsNoBanco(banco, 505), QStringLiteral("NN"));
    }

    // Null flags show CaixaVazia, S shows Visto and N shows Cruz, read from each ficha's seeded
    // values.
    void flagPicturesAndColours_data()
    {
        QTest::addColumn<int>("ficha");
        QTest::addColumn<int>("imagemCreche");
        QTest::addColumn<int>("imagemPre");
        QTest::newRow("unclassified") << 501 << int(ClassificacaoFuncao365::CaixaVazia)
                                      << int(ClassificacaoFuncao365::CaixaVazia);
        QTest::newRow("day care") << 505 << int(ClassificacaoFuncao365::Visto) << int(ClassificacaoFuncao365::Cruz);
        QTest::newRow("pre-school") << 507 << int(ClassificacaoFuncao365::Cruz) << int(ClassificacaoFuncao365::Visto);
        QTest::newRow("neither") << 508 << int(ClassificacaoFuncao365::Cruz) << int(ClassificacaoFuncao365::Cruz);
    }

    // What the grid paints: the row's colour by its record number, the current cell
    // in the selection colour, the flag picture at (5, 1) from the cell's corner.
    void flagPicturesAndColours()
    {
        QFETCH(int, ficha);
        QFETCH(int, imagemCreche);
        QFETCH(int, imagemPre);
        TfrmEDInfantil janela(*dm);
        janela.show();
        auto *grade = janela.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QVERIFY(grade);
        const ClientDataSet &fichas = janela.classificacao().Q_FICHA;
        const int linha = posicao(fichas, ficha);
        QVERIFY(linha >= 0);
        QCOMPARE(int(janela.classificacao().imagemFlag(linha, kCreche)), imagemCreche);
        QCOMPARE(int(janela.classificacao().imagemFlag(linha, kPre)), imagemPre);

        // The current cell is the last column of the row, away from the flags.
        grade->setCurrentIndex(janela.modelo()->index(linha, 5));
        // Focus is moved to the button before grabbing the screen. The current cell must still be
        // painted in the selection colour.
        janela.findChild<QPushButton *>(QStringLiteral("BtnOk"))->setFocus();
        const QImage tela = grade->viewport()->grab().toImage();
        // Colours alternate by record number. Position 0 is record 1, which is odd, so even
        // positions get kCorImpar.
        const QColor fundo = linha % 2 == 0 ? ClassificacaoFuncao365::kCorImpar : ClassificacaoFuncao365::kCorPar;
        const QList<int> imagens = {imagemCreche, imagemPre};
        for (int coluna = 0; coluna < 2; ++coluna) {
            const QRect celula = grade->visualRect(janela.modelo()->index(linha, coluna));
            // The expected cell is the 16×16 picture drawn over the row colour, so any transparent
            // pixels of the picture show that colour.
            QImage esperada(16, 16, QImage::Format_ARGB32_Premultiplied);
            esperada.fill(fundo);
            QPainter(&esperada).drawPixmap(0, 0, janela.ImageList1().at(imagens[coluna]));
            // The painted picture is cut out at offset (5, 1) from the cell's top-left corner and
            // put into the same format as the expected image before comparing.
            const QImage pintada = tela.copy(QRect(celula.topLeft() + QPoint(5, 1), QSize(16, 16)))
                                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(pintada, esperada);
            // Away from the picture, each flag cell shows the row colour, not the selection
            // colour.
            QCOMPARE(tela.pixelColor(celula.right() - 1, celula.bottom() - 1), fundo);
        }
        const QRect atual = grade->visualRect(janela.modelo()->index(linha, 5));
        QCOMPARE(tela.pixelColor(atual.right() - 1, atual.bottom() - 1), ClassificacaoFuncao365::kCorSelecao);
    }

    void windowClickThenEscSavesAndCloses()
    {
        TfrmEDInfantil janela(*dm);
        janela.show();
        // The window has no close button, so it can only be left through its buttons or Escape.
        QCOMPARE(janela.windowTitle(), QStringLiteral("frmEDInfantil"));
        QVERIFY(!(janela.windowFlags() & Qt::WindowCloseButtonHint));
        auto *grade = janela.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QStringList titulos;
        QList<int> larguras;
        // The form's cell widths; how the grid lays them out is tst_telas's.
        for (int i = 0; i < janela.modelo()->columnCount(); ++i) {
            titulos << janela.modelo()->headerData(i, Qt::Horizontal).toString();
            larguras << janela.modelo()->columnWidth(i);
        }
        QCOMPARE(titulos, QStringList({"Creche", "Pré-Escola", "TIPO", "FICHA", "PROGRAMA", "PROJ/ATIV."}));
        QCOMPARE(larguras, QList<int>({52, 52, 31, 53, 210, 267}));
        QCOMPARE(janela.modelo()->rowCount(), kListadas.size());

        const int linha = posicao(janela.classificacao().Q_FICHA, 501);
        // Clicks the centre of the Pré-Escola cell of 501, turning "--" into "NS".
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(janela.modelo()->index(linha, 1)).center());
        QCOMPARE(flagsEmMemoria(janela.classificacao().Q_FICHA, linha), QStringLiteral("NS"));
        // Escape saves the pending change and closes the window with Rejected, without showing a
        // box.
        QTest::keyClick(&janela, Qt::Key_Escape);

        QVERIFY(!janela.isVisible());
        QCOMPARE(janela.result(), int(QDialog::Rejected));
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(flagsNoBanco(arquivoBanco(), 501), QStringLiteral("NS"));
    }

    // OK saves the pending change (503 goes from "--" to "SN") but leaves the window open.
    void confirmKeepsWindowOpen()
    {
        TfrmEDInfantil janela(*dm);
        janela.show();
        QVERIFY(janela.classificacao().alterna(posicao(janela.classificacao().Q_FICHA, 503), kCreche));
        QTest::mouseClick(janela.findChild<QPushButton *>(QStringLiteral("BtnOk")), Qt::LeftButton);
        QVERIFY(janela.isVisible());
        QCOMPARE(janela.classificacao().Q_FICHA.changeCount(), 0);
        QCOMPARE(flagsNoBanco(arquivoBanco(), 503), QStringLiteral("SN"));
    }

    void noFichasStillWorks()
    {
        // DESPES is emptied before DESDIS because its rows name DESDIS fichas. Each altera also
        // replaces the data module.
        altera(QStringLiteral("DELETE FROM DESPES"));
        altera(QStringLiteral("DELETE FROM DESDIS"));
        TfrmEDInfantil janela(*dm);
        janela.show();
        // With no fichas the grid is empty. OK still keeps the window open and Sair still closes
        // it, with no box shown.
        QCOMPARE(janela.modelo()->rowCount(), 0);
        QTest::mouseClick(janela.findChild<QPushButton *>(QStringLiteral("BtnOk")), Qt::LeftButton);
        QVERIFY(janela.isVisible());
        QTest::mouseClick(janela.findChild<QPushButton *>(QStringLiteral("BtnSair")), Qt::LeftButton);
        QVERIFY(!janela.isVisible());
        QVERIFY(dialogs->shown.isEmpty());
    }

    // The openers' way: one window, modal, gone when it closes.
    void openedModallyAndFreed()
    {
        // The callback runs once the modal window is up. It records the window's name and presses
        // Escape, which lets mostraModal return.
        QString aberta;
        quandoModal<QWidget>(this, [&](QWidget *modal) {
            aberta = modal->objectName();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        TfrmEDInfantil::mostraModal(*dm);
        QCOMPARE(aberta, QStringLiteral("frmEDInfantil"));
        // After mostraModal returns, no top-level widget by that name remains, so the window was
        // freed and not just hidden.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QStringLiteral("frmEDInfantil"));
    }
};

// Creates the application and runs each private slot in order. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstEDInfantil)
#include "tst_edinfantil.moc"
