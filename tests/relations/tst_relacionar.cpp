// The relation editor's loading, sub-page change, unsaved-changes question, save and
// colours, over the demo databases.
#include "BaseRelacionar.h"
#include "common/BytesGravados.h"
#include "common/ScriptedDialogs.h"
#include "relations/ListaSiope.h"
#include "relations/TextosRelacao.h"

#include <QtTest>

using namespace TextosRelacao;

// Lets the data tables below use TipoRelacao and Exercicio as column types: QTest::addColumn and
// QFETCH need both declared as metatypes, or the data functions do not compile.
Q_DECLARE_METATYPE(TipoRelacao)
Q_DECLARE_METATYPE(Exercicio)

class TstRelacionar : public QObject
{
    Q_OBJECT

private:
    // The demo that every test starts from: init restores it and makes it current before each
    // test, so a constraint or an UPDATE one test adds does not reach the next.
    BaseRelacionar m_base;
    BaseRelacionar m_minima;  // the same demo in the minimal form of the databases
    BaseRelacionar m_none;    // and in character set NONE, as older installations have it

    // Reads the first value of sql on a connection that lives only for this call. A SQL NULL comes
    // back as "<null>", so the data tables can name a cleared code as a plain string. Other values
    // are trimmed, so trailing blanks take no part in a comparison.
    static QString valorNoBanco(const QString &banco, const QString &sql)
    {
        DatabaseConnection conexao(banco);
        const QVariant valor = conexao.scalar(sql);
        return valor.isNull() ? QStringLiteral("<null>") : valor.toString().trimmed();
    }

    // Runs sql on a connection of its own that lasts only for this call. The tests use it to
    // change a database before an editor opens it.
    static void executaNoBanco(const QString &banco, const QString &sql)
    {
        DatabaseConnection conexao(banco);
        conexao.exec(sql);
    }

    // Moves the grid to the row with that FICHA and writes the code there as the editor would.
    // QVERIFY inside a helper returns only from the helper, so a FICHA that is not found records a
    // failure while the caller goes on.
    static void alteraCodigo(ClientDataSet &dados, int ficha, const QVariant &codigo)
    {
        QVERIFY(dados.locate({QStringLiteral("FICHA")}, {ficha}));
        Relacionamento::gravaCodigo(dados, codigo);
    }

private Q_SLOTS:
    // Builds the three forms once for the whole run. prepara returns an empty string when it
    // succeeds, so comparing against QString() puts any text it returns into the failure message.
    void initTestCase()
    {
        QCOMPARE(m_minima.prepara(2015, true), QString());
        QCOMPARE(m_none.prepara(2015, true, true), QString());
        QCOMPARE(m_base.prepara(), QString());
    }

    // Runs before each test. It clears the application's end request and the expense list name
    // that an earlier editor set (see XML_DESPESA below). It then gives m_base back its built
    // state and makes it the current demo.
    void init()
    {
        AppControl::reset();
        XML_DESPESA.clear();
        QVERIFY(m_base.restaura());
        m_base.usa();
    }

    // A Tdm that is connected after DataModuleCreate is disconnected as soon as a Relacionamento
    // is built over it. FormShow is what connects it again, and it does so without any message
    // box.
    void creatingTheEditorDisconnectsConexaoAndShowingConnectsItAgain()
    {
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        QVERIFY(tdm.Conexao.connected());
        UiRoteirizada ui;
        Relacionamento rel(tdm, ui);
        QVERIFY(!tdm.Conexao.connected());
        QVERIFY(rel.FormShow());
        QVERIFY(tdm.Conexao.connected());
        QVERIFY(dialogs.shown.isEmpty());
    }

    // One row per kind, with the number of rows of its current grid and the account of its first
    // row. The row names give the filter each kind applies.
    void showLoadsTheCurrentSubPageOfTheKind_data()
    {
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<int>("linhas");
        QTest::addColumn<QString>("primeiraConta");
        QTest::newRow("receita, sem as deduções 9510 e as extra-orçamentárias")
            << TipoRelacao::Receita << 20 << QStringLiteral("1112.02.00.00");
        QTest::newRow("despesa, só função 12 com dotação") << TipoRelacao::Despesa << 33 << QStringLiteral("3.1.90.11.00");
        QTest::newRow("dedução, só as 9510") << TipoRelacao::Deducao << 3 << QStringLiteral("9510.17.21.01.02");
    }

    // After FormShow the editor is on the current exercise. The status line reads "<rows>"
    // followed by kRegistrosEncontrados, e.g. "20" for receipts. Both captions carry the demo's
    // year, 2015, and the year after it. The following grid has no fields yet, and the expense
    // list name is set for the year.
    void showLoadsTheCurrentSubPageOfTheKind()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(int, linhas);
        QFETCH(QString, primeiraConta);
        Editor editor;
        editor.rel.setTipo(tipo);
        QVERIFY(editor.rel.FormShow());
        QCOMPARE(editor.rel.exercicio(), Exercicio::Atual);
        ClientDataSet &grade = editor.rel.grade(tipo, Exercicio::Atual);
        QCOMPARE(grade.rowCount(), linhas);
        QCOMPARE(grade.text(Relacionamento::campoConta(tipo)), primeiraConta);
        QCOMPARE(editor.ui.status, QStringList{QString::number(linhas) + kRegistrosEncontrados});
        QCOMPARE(editor.rel.legendaAtual(), QStringLiteral("Bimestral/Anual - Exercicio Atual - 2015"));
        QCOMPARE(editor.rel.legendaSeguinte(), QStringLiteral("Anual - Exercicio Seguinte (Valores Orçados) - 2016"));
        QVERIFY(editor.rel.seguinteDisponivel());
        QCOMPARE(XML_DESPESA, QStringLiteral("SIOPE_DESPESA_2015.XML"));
        QVERIFY(editor.rel.cdsXML.rowCount() > 0);
        QVERIFY(editor.rel.grade(tipo, Exercicio::Seguinte).fieldCount() == 0);  // loaded only when chosen
        QVERIFY(editor.dialogs.shown.isEmpty());
    }

    // With CADCLI.MEXER set to 2014, the expense list becomes the 2014 file and the following
    // caption reads 2015.
    void theExpenseListFollowsTheYearOfCadcli()
    {
        executaNoBanco(m_base.built().currentDb, QStringLiteral("UPDATE CADCLI SET MEXER = '2014'"));
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Despesa));
        QCOMPARE(XML_DESPESA, QStringLiteral("SIOPE_DESPESA_2014.XML"));
        QCOMPARE(editor.rel.legendaSeguinte(), QStringLiteral("Anual - Exercicio Seguinte (Valores Orçados) - 2015"));
        // Only the 2014 list holds 33390320000 as a valid code.
        QVERIFY(ListaSiope::codigoValido(editor.rel.cdsXML, QStringLiteral("33390320000")));
        QVERIFY(!editor.rel.seguinteDisponivel());  // there is no ZEDO2015.FDB where the following exercise lies
    }

    // The inner block destroys the editor before the following database gets its name back. Page 1
    // is refused without opening a wait window, and the editor stays on the current exercise with
    // one message that names 2016.
    void aMissingFollowingExerciseKeepsTheCurrentSubPage()
    {
        const QString seguinte = m_base.built().followingDb;
        QVERIFY(QFile::rename(seguinte, seguinte + QStringLiteral(".fora")));
        {
            Editor editor;
            QVERIFY(editor.abre(TipoRelacao::Deducao));
            QVERIFY(!editor.rel.seguinteDisponivel());
            QVERIFY(!editor.rel.RzPageControlChanging(1));
            QCOMPARE(editor.rel.exercicio(), Exercicio::Atual);
            QCOMPARE(editor.ui.aguardesAbertos, 0);
            QCOMPARE(editor.dialogs.shown.size(), 1);
            QVERIFY(editor.dialogs.shown[0].text.startsWith(
                QStringLiteral("Não foi encontrado a Base de dados do Exercicio Seguinte (2016)")));
        }
        QVERIFY(QFile::rename(seguinte + QStringLiteral(".fora"), seguinte));
    }

    // The list file gets its name back right after FormShow and before any check, so a failing
    // QVERIFY cannot leave it renamed for the next tests. Show still succeeds: it gives one
    // message, leaves cdsXML without fields, and loads the 20 receipt rows.
    void aMissingCodeListIsReportedAtShow()
    {
        const QString lista = m_base.built().codeListFolder + ListaSiope::kReceita;
        QVERIFY(QFile::rename(lista, lista + QStringLiteral(".fora")));
        Editor editor;
        const bool mostrou = editor.rel.FormShow();
        QVERIFY(QFile::rename(lista + QStringLiteral(".fora"), lista));
        QVERIFY(mostrou);
        QCOMPARE(editor.dialogs.texts(), QStringList{kArquivoXmlAusente});
        QCOMPARE(editor.rel.cdsXML.fieldCount(), 0);
        QCOMPARE(editor.rel.cdsRECEITA.rowCount(), 20);
    }

    // The save, as a table: what changes in memory, whether the database refuses a row,
    // and what is stored, left pending and told afterwards.
    void save_data()
    {
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<Exercicio>("exercicio");
        QTest::addColumn<QVariantMap>("alteracoes");  // FICHA -> new code (Null clears)
        QTest::addColumn<bool>("recusa");             // the database refuses the code "RECUSADO"
        QTest::addColumn<QVariantMap>("noBanco");     // FICHA -> code in the database afterwards
        // changeCount of the grid after the save: 0 when everything was stored, or every changed
        // row when the database refused one.
        QTest::addColumn<int>("pendentes");
        QTest::addColumn<QStringList>("mensagens");  // the beginning of each box
        QTest::addColumn<bool>("minima");  // on the minimal form of the databases

        // The one box a successful save of the current exercise shows.
        const QStringList salvoAtual{kSalvoAtual};
        // Ficha 1 gets a new code and ficha 2 is cleared, so the database holds "<null>" for ficha
        // 2. Ficha 3 is not changed: its demo code 41721010200 shows that other rows are left as
        // they were.
        QTest::newRow("todas as linhas gravadas")
            << TipoRelacao::Receita << Exercicio::Atual
            << QVariantMap{{"1", "41721010200"}, {"2", QVariant()}} << false
            << QVariantMap{{"1", "41721010200"}, {"2", "<null>"}, {"3", "41721010200"}} << 0 << salvoAtual << false;
        // Ficha 2's "RECUSADO" breaks the CHECK that save() adds. The database then keeps all
        // three demo codes (41112020000, 41113050100, 41721010200), and all 3 changes stay
        // pending. The box is only checked up to "Primeiro erro:", because the database's own text
        // follows it.
        QTest::newRow("uma linha recusada: nada gravado, todas pendentes")
            << TipoRelacao::Receita << Exercicio::Atual
            << QVariantMap{{"1", "41721010200"}, {"2", "RECUSADO"}, {"3", QVariant()}} << true
            << QVariantMap{{"1", "41112020000"}, {"2", "41113050100"}, {"3", "41721010200"}} << 3
            << QStringList{QStringLiteral("Ocorreram Problemas...\rA base de dados recusou 1 registro(s) e nenhuma "
                                          "alteração foi gravada; todas continuam pendentes.\r\rPrimeiro erro:\r")}
            << false;
        // Opened on the following exercise, ficha 23 is stored in the following database. save()
        // also checks that the current one has no RECDIS row for ficha 23.
        QTest::newRow("exercício seguinte gravado no banco seguinte")
            << TipoRelacao::Receita << Exercicio::Seguinte << QVariantMap{{"23", "41721350100"}} << false
            << QVariantMap{{"23", "41721350100"}} << 0 << QStringList{kSalvoSeguinte} << false;
        // With no change, the save still ends with the success box, and ficha 1 keeps its demo
        // code.
        QTest::newRow("nada alterado: transação vazia confirmada")
            << TipoRelacao::Receita << Exercicio::Atual << QVariantMap() << false
            << QVariantMap{{"1", "41112020000"}} << 0 << salvoAtual << false;
        // Only ficha 101 changes. Ficha 104 keeps 33190110000, which shows the save touches no
        // other expense row.
        QTest::newRow("despesa") << TipoRelacao::Despesa << Exercicio::Atual << QVariantMap{{"101", "33190130000"}}
                                 << false << QVariantMap{{"101", "33190130000"}, {"104", "33190110000"}} << 0
                                 << salvoAtual << false;
        // Deduction rows are found by FICHA and CODRE_REF together (see the condition in save()).
        // Ficha 4 takes the new code and ficha 3 keeps its own.
        QTest::newRow("dedução, chave de dois campos")
            << TipoRelacao::Deducao << Exercicio::Atual << QVariantMap{{"4", "49722010100"}} << false
            << QVariantMap{{"3", "49721010200"}, {"4", "49722010100"}} << 0 << salvoAtual << false;
        // The minimal form has no column, key or trigger beyond the statements' own, and
        // its login may write nothing but the SIOPE code.
        QTest::newRow("forma mínima: receita") << TipoRelacao::Receita << Exercicio::Atual
                                               << QVariantMap{{"1", "41721010200"}, {"2", QVariant()}} << false
                                               << QVariantMap{{"1", "41721010200"}, {"2", "<null>"}} << 0
                                               << salvoAtual << true;
        // The same cases on m_minima, whose following expense grid holds ficha 180.
        QTest::newRow("forma mínima: despesa do exercício seguinte")
            << TipoRelacao::Despesa << Exercicio::Seguinte << QVariantMap{{"180", "33390390000"}} << false
            << QVariantMap{{"180", "33390390000"}} << 0 << QStringList{kSalvoSeguinte} << true;
        QTest::newRow("forma mínima: dedução, chave de dois campos")
            << TipoRelacao::Deducao << Exercicio::Atual << QVariantMap{{"4", "49722010100"}} << false
            << QVariantMap{{"3", "49721010200"}, {"4", "49722010100"}} << 0 << salvoAtual << true;
    }

    // Each row sets up a base and an editor, makes its changes, saves, and then compares three
    // things: the grid's pending count, the boxes shown, and what the database holds.
    void save()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(Exercicio, exercicio);
        QFETCH(QVariantMap, alteracoes);
        QFETCH(bool, recusa);
        QFETCH(QVariantMap, noBanco);
        QFETCH(int, pendentes);
        QFETCH(QStringList, mensagens);
        QFETCH(bool, minima);

        // init only restores m_base, so a minimal-form row restores m_minima and makes it current
        // here.
        BaseRelacionar &base = minima ? m_minima : m_base;
        if (minima) {
            QVERIFY(m_minima.restaura());
            m_minima.usa();
        }
        // A row on the following exercise reads the following database, and every other row reads
        // the current one.
        const QString banco = exercicio == Exercicio::Atual ? base.built().currentDb : base.built().followingDb;
        const QString tabela = tipo == TipoRelacao::Receita   ? QStringLiteral("RECDIS")
                               : tipo == TipoRelacao::Despesa ? QStringLiteral("DESDIS")
                                                              : QStringLiteral("RECORC_DEDUCOES");
        // The refusal comes from the database itself, through a CHECK constraint. The box must
        // then contain the constraint's name, which the refusal branch below checks.
        if (recusa)
            executaNoBanco(banco, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT CK_TESTE_RECUSA "
                                                 "CHECK (CONTA_SIOPE IS DISTINCT FROM 'RECUSADO')")
                                      .arg(tabela));
        {
            Editor editor;
            QVERIFY(editor.abre(tipo, exercicio));
            ClientDataSet &grade = editor.rel.gradeAtiva();
            // QVariantMap keys are strings, hence toInt. A null QVariant value clears the code.
            for (auto it = alteracoes.cbegin(); it != alteracoes.cend(); ++it)
                alteraCodigo(grade, it.key().toInt(), it.value());

            // btnOKClick returns true even when the database refused a row. The refusal shows only
            // in the pending count, ERROS_GRAVACAO and the box.
            QCOMPARE(editor.rel.btnOKClick(), true);
            QCOMPARE(grade.changeCount(), pendentes);
            QCOMPARE(ERROS_GRAVACAO, recusa ? 1 : 0);
            // Only the beginning of each box is compared, since a refusal's box ends with the
            // database's error text.
            QCOMPARE(editor.dialogs.texts().size(), mensagens.size());
            for (int i = 0; i < mensagens.size(); ++i)
                QVERIFY2(editor.dialogs.texts().at(i).startsWith(mensagens.at(i)), qPrintable(editor.dialogs.texts().at(i)));
            if (recusa)
                QVERIFY(editor.dialogs.texts().first().contains(QStringLiteral("CK_TESTE_RECUSA")));
            // Whatever the outcome, the save releases its transaction and closes every wait window
            // it opened. It also clears PENDENTES and puts the grid back on its first row.
            QVERIFY(editor.tdm.Transacao == nullptr);
            QCOMPARE(editor.ui.aguardesAbertos, 0);
            QVERIFY(!editor.rel.PENDENTES);
            QCOMPARE(grade.position(), 0);
            // The grid keeps the new codes even after a refusal. A cleared code compares as the
            // empty text of a null QVariant.
            for (auto it = alteracoes.cbegin(); it != alteracoes.cend(); ++it)
                QCOMPARE(codigoDaFicha(grade, it.key().toInt()), it.value().toString());
            // Deductions need CODRE_REF as well, because FICHA alone does not name one row.
            const QString condicao = tipo == TipoRelacao::Deducao
                                         ? QStringLiteral(" AND CODRE_REF = '9510.17.21.01.02'")
                                         : QString();
            for (auto it = noBanco.cbegin(); it != noBanco.cend(); ++it)
                QCOMPARE(valorNoBanco(banco, QStringLiteral("SELECT CONTA_SIOPE FROM %1 WHERE FICHA = %2%3")
                                                 .arg(tabela, it.key(), condicao)),
                         it.value().toString());
            // A save of the following exercise must leave nothing in the current database.
            if (exercicio == Exercicio::Seguinte)
                QCOMPARE(valorNoBanco(base.built().currentDb,
                                      QStringLiteral("SELECT COUNT(*) FROM RECDIS WHERE FICHA = 23")),
                         QStringLiteral("0"));

            // This is the refused row's second save. Ficha 2 gets back its demo code, so the CHECK
            // passes, and all three rows the rollback left pending go again: ficha 1 becomes
            // 41721010200 and ficha 3 becomes NULL. Only RECDIS is read, since the only refused
            // row is a receipt.
            if (recusa) {
                // The rows the rollback undid go again with the next save.
                alteraCodigo(grade, 2, QStringLiteral("41113050100"));
                editor.dialogs.shown.clear();
                QVERIFY(editor.rel.btnOKClick());
                QCOMPARE(grade.changeCount(), 0);
                QCOMPARE(editor.dialogs.texts(), QStringList{kSalvoAtual});
                QCOMPARE(valorNoBanco(banco, QStringLiteral("SELECT CONTA_SIOPE FROM RECDIS WHERE FICHA = 1")),
                         QStringLiteral("41721010200"));
                QCOMPARE(valorNoBanco(banco, QStringLiteral("SELECT CONTA_SIOPE FROM RECDIS WHERE FICHA = 3")),
                         QStringLiteral("<null>"));
            }
        }
    }

    // Every grid of the minimal form in character set NONE, whose texts are Windows-1252
    // bytes: it reads as the same demo in WIN1252 does, and a save stores a code as the
    // bytes the suite's Windows programs read back as the same text.
    void saveOnCharacterSetNone_data()
    {
        // One row per grid and exercise of the minimal form, with a FICHA present in that grid.
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<Exercicio>("exercicio");
        QTest::addColumn<int>("ficha");
        QTest::newRow("receita") << TipoRelacao::Receita << Exercicio::Atual << 1;
        QTest::newRow("receita do exercício seguinte") << TipoRelacao::Receita << Exercicio::Seguinte << 23;
        QTest::newRow("despesa") << TipoRelacao::Despesa << Exercicio::Atual << 101;
        QTest::newRow("despesa do exercício seguinte") << TipoRelacao::Despesa << Exercicio::Seguinte << 180;
        QTest::newRow("dedução") << TipoRelacao::Deducao << Exercicio::Atual << 4;
        QTest::newRow("dedução do exercício seguinte") << TipoRelacao::Deducao << Exercicio::Seguinte << 4;
    }

    // The expected cells are read from m_minima, the WIN1252 form. Then the NONE form is opened,
    // compared cell by cell, saved and read back both as raw bytes and through a new editor.
    void saveOnCharacterSetNone()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(Exercicio, exercicio);
        QFETCH(int, ficha);
        // A code as a relation file may bring it: letters outside ASCII, the euro sign
        // where Latin-1 has a control.
        const QString codigo = QStringLiteral("4172101Ç€É");
        const QString tabela = tipo == TipoRelacao::Receita   ? QStringLiteral("RECDIS")
                               : tipo == TipoRelacao::Despesa ? QStringLiteral("DESDIS")
                                                              : QStringLiteral("RECORC_DEDUCOES");
        // The WHERE text that picks the one stored row; for deductions it also needs CODE_REF, as
        // in save().
        const QString linha = QStringLiteral("FICHA = %1").arg(ficha)
                              + (tipo == TipoRelacao::Deducao ? QStringLiteral(" AND CODRE_REF = '9510.17.21.01.02'")
                                                              : QString());
        // Each row of the grid becomes a list of its cells as text, so two whole grids compare
        // with one QCOMPARE.
        QList<QStringList> esperadas;
        {
            // As built: the saves before this one leave their codes behind.
            QVERIFY(m_minima.restaura());
            m_minima.usa();
            Editor editor;
            QVERIFY(editor.abre(tipo, exercicio));
            const ClientDataSet &grade = editor.rel.gradeAtiva();
            for (int i = 0; i < grade.rowCount(); ++i) {
                QStringList campos;
                for (int c = 0; c < grade.fieldCount(); ++c)
                    campos << grade.valueAt(i, c).toString();
                esperadas << campos;
            }
        }
        // From here on the NONE form is the current demo, and banco is the database of the chosen
        // exercise.
        QVERIFY(m_none.restaura());
        m_none.usa();
        const QString banco = exercicio == Exercicio::Atual ? m_none.built().currentDb : m_none.built().followingDb;
        {
            Editor editor;
            QVERIFY(editor.abre(tipo, exercicio));
            ClientDataSet &grade = editor.rel.gradeAtiva();
            QList<QStringList> lidas;
            for (int i = 0; i < grade.rowCount(); ++i) {
                QStringList campos;
                for (int c = 0; c < grade.fieldCount(); ++c)
                    campos << grade.valueAt(i, c).toString();
                lidas << campos;
            }
            // The NONE form must show the same caption, offer the following exercise and read
            // every cell as the WIN1252 form does.
            QCOMPARE(editor.rel.legendaAtual(), QStringLiteral("Bimestral/Anual - Exercicio Atual - 2015"));
            QVERIFY(editor.rel.seguinteDisponivel());
            QCOMPARE(lidas, esperadas);

            alteraCodigo(grade, ficha, codigo);
            QVERIFY(editor.rel.btnOKClick());
            QCOMPARE(editor.dialogs.texts(), QStringList{exercicio == Exercicio::Atual ? kSalvoAtual : kSalvoSeguinte});
            QCOMPARE(grade.changeCount(), 0);
        }
        {
            // The bytes stored in the column must equal the Windows-1252 encoding of the code,
            // with no other conversion on the way.
            DatabaseConnection c(banco);
            QStringEncoder windows1252("windows-1252");
            QCOMPARE(bytesGravados(c.db(), tabela, QStringLiteral("CONTA_SIOPE"), linha),
                     QByteArray(windows1252.encode(codigo)));
        }
        // A fresh editor reads those bytes back as the same text, which closes the round trip.
        Editor depois;
        QVERIFY(depois.abre(tipo, exercicio));
        QCOMPARE(codigoDaFicha(depois.rel.gradeAtiva(), ficha), codigo);
    }

    // A code with a character that the column's set cannot hold never reaches the
    // database: the save is refused with its message, nothing is changed and every
    // change stays pending.
    void aCharacterTheColumnCannotHoldIsRefused_data()
    {
        QTest::addColumn<bool>("none");
        QTest::newRow("WIN1252") << false;
        QTest::newRow("NONE") << true;
    }

    // Runs on both forms. The raw bytes of fichas 1 and 2 are read before and after a save that
    // mixes a valid code with one the column cannot hold.
    void aCharacterTheColumnCannotHoldIsRefused()
    {
        QFETCH(bool, none);
        BaseRelacionar &base = none ? m_none : m_minima;
        QVERIFY(base.restaura());
        base.usa();
        // Reads the raw stored bytes of fichas 1 and 2 on a connection of its own, so the check
        // does not depend on the editor's reading.
        const auto gravados = [&] {
            DatabaseConnection c(base.built().currentDb);
            return QList<QByteArray>{
                bytesGravados(c.db(), QStringLiteral("RECDIS"), QStringLiteral("CONTA_SIOPE"), QStringLiteral("FICHA = 1")),
                bytesGravados(c.db(), QStringLiteral("RECDIS"), QStringLiteral("CONTA_SIOPE"), QStringLiteral("FICHA = 2"))};
        };
        const QList<QByteArray> antes = gravados();
        // Both rows start from the demo's codes, and the final comparison goes back to these
        // bytes.
        QCOMPARE(antes, (QList<QByteArray>{"41112020000", "41113050100"}));
        {
            Editor editor;
            QVERIFY(editor.abre(TipoRelacao::Receita));
            // Ficha 1 takes a code that alone would be stored. Ficha 2 ends in U+4E2D, which
            // neither form's set contains.
            alteraCodigo(editor.rel.cdsRECEITA, 1, QStringLiteral("41721010200"));
            alteraCodigo(editor.rel.cdsRECEITA, 2, QStringLiteral("4111305010") + QChar(0x4E2D));
            // As in save(), btnOKClick returns true and the refusal is told through the box.
            QVERIFY(editor.rel.btnOKClick());
            // One box, through the suite's error translation, naming the character, the
            // field, the row and the column's set.
            QCOMPARE(editor.dialogs.texts(),
                     QStringList{QStringLiteral("Ocorreram Problemas...\rA base de dados recusou 1 registro(s) e nenhuma "
                                                "alteração foi gravada; todas continuam pendentes.\r\rPrimeiro erro:\r"
                                                "Não é possível gravar o caractere \"中\" (U+4E2D) no campo CONTA_SIOPE "
                                                "(FICHA 2): o conjunto de caracteres %1 do banco de dados não o contém.")
                                     .arg(none ? QStringLiteral("NONE") : QStringLiteral("WIN1252"))});
            // Both changes stay pending, even ficha 1's valid one, while ERROS_GRAVACAO counts 1:
            // only the row that was refused.
            QCOMPARE(editor.rel.cdsRECEITA.changeCount(), 2);
            QCOMPARE(ERROS_GRAVACAO, 1);
        }
        // Not even ficha 1 reached the database.
        QCOMPARE(gravados(), antes);
    }

    // The question before a sub-page change or "&Fechar". A save there that the database
    // refuses keeps the user where the changes are: they stay pending, as its message says.
    void unsavedChangesQuestion_data()
    {
        QTest::addColumn<bool>("fechar");     // "&Fechar" rather than the other sub-page
        QTest::addColumn<bool>("alterado");
        // A Dialogs::Button kept as int, and cast back when answers is set.
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("recusa");     // the database refuses the new code
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<QString>("noBanco");  // ficha 1 afterwards

        // Ficha 1's demo code and the code the question's save would store.
        // unsavedChangesQuestion's CHECK refuses exactly the new one.
        const QString original = QStringLiteral("41112020000");
        const QString novo = QStringLiteral("41113050100");
        // Worked case: ficha 1 is changed and the answer is Yes. The page change saves without a
        // success box, ficha 1 then holds 41113050100, and the editor is on the following
        // exercise.
        QTest::newRow("página, sim: grava sem mensagem") << false << true << int(Dialogs::Yes) << false << true << novo;
        // The answer No stores nothing, and the change is kept pending: PENDENTES ends true.
        QTest::newRow("página, não: nada gravado") << false << true << int(Dialogs::No) << false << true << original;
        QTest::newRow("página sem alterações: sem pergunta")
            << false << false << int(Dialogs::Yes) << false << false << original;
        // The save the question starts is refused. The page change returns false, the editor stays
        // on the current exercise and ficha 1 keeps 41112020000.
        QTest::newRow("página, sim, gravação recusada: fica na página")
            << false << true << int(Dialogs::Yes) << true << true << original;
        QTest::newRow("fechar, sim") << true << true << int(Dialogs::Yes) << false << true << novo;
        QTest::newRow("fechar, não") << true << true << int(Dialogs::No) << false << true << original;
        QTest::newRow("fechar sem alterações") << true << false << int(Dialogs::Yes) << false << false << original;
        QTest::newRow("fechar, sim, gravação recusada: a janela fica aberta")
            << true << true << int(Dialogs::Yes) << true << true << original;
    }

    // Drives one row through either "&Fechar" or a change to page 1. It then checks the boxes, the
    // pending state and ficha 1 in the database.
    void unsavedChangesQuestion()
    {
        QFETCH(bool, fechar);
        QFETCH(bool, alterado);
        QFETCH(int, resposta);
        QFETCH(bool, recusa);
        QFETCH(bool, pergunta);
        QFETCH(QString, noBanco);

        // Only ficha 1's new code breaks this CHECK, so only a Yes with changes reaches a refusal.
        if (recusa)
            executaNoBanco(m_base.built().currentDb, QStringLiteral("ALTER TABLE RECDIS ADD CONSTRAINT CK_TESTE_RECUSA "
                                                                    "CHECK (CONTA_SIOPE IS DISTINCT FROM '41113050100')"));
        {
            Editor editor;
            QVERIFY(editor.abre(TipoRelacao::Receita));
            if (alterado)
                alteraCodigo(editor.rel.cdsRECEITA, 1, QStringLiteral("41113050100"));
            // The scripted dialogs give this answer to the question.
            editor.dialogs.answers = {Dialogs::Button(resposta)};
            // Each call returns whether the action went on: false only when the save from the
            // question was refused, which keeps the window open or the page where it was.
            if (fechar) {
                QCOMPARE(editor.rel.btncancelarClick(), !recusa);
            } else {
                QCOMPARE(editor.rel.RzPageControlChanging(1), !recusa);
                QCOMPARE(editor.rel.exercicio(), recusa ? Exercicio::Atual : Exercicio::Seguinte);
                if (!recusa)
                    QCOMPARE(editor.rel.cdsRECEITA_S.rowCount(), 20);
            }
            // When a question is expected it must be the first box. A save started from the
            // question adds no box of success after it.
            QStringList esperadas;
            if (pergunta)
                esperadas << kDadosSemGravar;
            // a save from the question shows no message of success
            QCOMPARE(editor.dialogs.texts().mid(0, esperadas.size()), esperadas);
            // A refused save adds a second box that tells that all changes stay pending. The grid
            // still holds the new code for ficha 1 as one pending change.
            if (recusa) {
                QCOMPARE(editor.dialogs.texts().size(), 2);
                QVERIFY2(editor.dialogs.texts().at(1).contains(QStringLiteral("todas continuam pendentes")),
                         qPrintable(editor.dialogs.texts().at(1)));
                QCOMPARE(editor.rel.cdsRECEITA.changeCount(), 1);
                QCOMPARE(codigoDaFicha(editor.rel.cdsRECEITA, 1), QStringLiteral("41113050100"));
            } else {
                QCOMPARE(editor.dialogs.texts(), esperadas);
            }
            // The question is an "ask" box with the kAtencao caption.
            if (pergunta) {
                QCOMPARE(editor.dialogs.shown[0].kind, QStringLiteral("ask"));
                QCOMPARE(editor.dialogs.shown[0].caption, kAtencao);
            }
            // PENDENTES is true only when the question was asked and answered No: the No rows give
            // true, while the Yes rows and the rows with no question give false.
            QCOMPARE(editor.rel.PENDENTES, pergunta && resposta == Dialogs::No);
            QCOMPARE(editor.ui.aguardesAbertos, 0);
        }
        // Read after the editor's block ends, so the value is what the database kept, whatever the
        // editor did.
        QCOMPARE(valorNoBanco(m_base.built().currentDb, QStringLiteral("SELECT CONTA_SIOPE FROM RECDIS WHERE FICHA = 1")),
                 noBanco);
    }

    // After No, the editor moves to page 1 with ficha 1's change still in the current grid. Of the
    // two saves that follow, only one shows a box, kSalvoSeguinte. Going back to page 0 then
    // reloads the current grid without the change, and the status line shows 20 rows again.
    void afterNoTheNextSaveIsSilentAndReturningDropsTheChanges()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        alteraCodigo(editor.rel.cdsRECEITA, 1, QStringLiteral("41113050100"));
        editor.dialogs.answers = {Dialogs::No};
        QVERIFY(editor.rel.RzPageControlChanging(1));
        editor.dialogs.shown.clear();
        QVERIFY(editor.rel.btnOKClick());
        QVERIFY(editor.rel.btnOKClick());
        QCOMPARE(editor.dialogs.texts(), QStringList{kSalvoSeguinte});

        QVERIFY(editor.rel.RzPageControlChanging(0));
        QCOMPARE(editor.rel.cdsRECEITA.changeCount(), 0);
        QCOMPARE(codigoDaFicha(editor.rel.cdsRECEITA, 1), QStringLiteral("41112020000"));
        QCOMPARE(editor.ui.aguardesAbertos, 0);
        QCOMPARE(editor.ui.status.last(), QStringLiteral("20") + kRegistrosEncontrados);
    }

    // LimparaCampo1Click nulls the selected row's code in the grid only, leaving the database as
    // it was. The value reaches the database as NULL only after btnOKClick, and it is read once
    // the editor is gone.
    void clearingACodeStoresNullOnlyWithTheSave()
    {
        {
            Editor editor;
            QVERIFY(editor.abre(TipoRelacao::Despesa));
            QVERIFY(editor.rel.cdsDESPESA.locate({QStringLiteral("FICHA")}, {102}));
            editor.rel.LimparaCampo1Click();
            QCOMPARE(editor.rel.cdsDESPESA.changeCount(), 1);
            QVERIFY(editor.rel.cdsDESPESA.isNull(QStringLiteral("CONTA_SIOPE")));
            QCOMPARE(valorNoBanco(m_base.built().currentDb, QStringLiteral("SELECT CONTA_SIOPE FROM DESDIS WHERE FICHA = 102")),
                     QStringLiteral("33390300000"));
            QVERIFY(editor.rel.btnOKClick());
        }
        QCOMPARE(valorNoBanco(m_base.built().currentDb, QStringLiteral("SELECT CONTA_SIOPE FROM DESDIS WHERE FICHA = 102")),
                 QStringLiteral("<null>"));
    }

    // With every DESDIS row set to função 10, the expense grid loads empty, as the "só função 12"
    // row of showLoadsTheCurrentSubPageOfTheKind suggests. Clearing there appends no row, records
    // no change and shows no box.
    void clearingOnAnEmptyGridAddsNoRow()
    {
        executaNoBanco(m_base.built().currentDb, QStringLiteral("UPDATE DESDIS SET FUNCAO = '10'"));
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Despesa));
        QCOMPARE(editor.rel.cdsDESPESA.rowCount(), 0);
        editor.rel.LimparaCampo1Click();
        QCOMPARE(editor.rel.cdsDESPESA.recordCount(), 0);
        QCOMPARE(editor.rel.cdsDESPESA.changeCount(), 0);
        QVERIFY(editor.dialogs.shown.isEmpty());
    }

    // A code cell is light red while the code is empty or, with the list file present,
    // is no valid code of the list; the selected row is orange and bold.
    void colours_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("listaPresente");
        QTest::addColumn<bool>("vermelho");

        // Worked cases: "4111202" starts a valid code yet is red, so a prefix is not accepted.
        // Without the list file, "41990990000" is not red, while an empty code stays red.
        QTest::newRow("válido") << QStringLiteral("41112020000") << true << false;
        QTest::newRow("só como título") << QStringLiteral("41113000000") << true << true;
        QTest::newRow("CHAVE sem #") << QStringLiteral("41325010515") << true << true;
        QTest::newRow("fora da lista") << QStringLiteral("41990990000") << true << true;
        QTest::newRow("começo de um código válido") << QStringLiteral("4111202") << true << true;
        QTest::newRow("vazio") << QString() << true << true;
        QTest::newRow("sem arquivo, código inválido") << QStringLiteral("41990990000") << false << false;
        QTest::newRow("sem arquivo, vazio") << QString() << false << true;
    }

    // Row 3 gets the code, and the grid is then moved to row 0 so that row 3 is styled as not
    // selected.
    void colours()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, listaPresente);
        QFETCH(bool, vermelho);

        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        ClientDataSet &grade = editor.rel.cdsRECEITA;
        grade.setPosition(3);
        Relacionamento::gravaCodigo(grade, codigo.isEmpty() ? QVariant() : QVariant(codigo));
        grade.setPosition(0);

        // The list file is missing only around the estiloCelula calls. It gets its name back
        // before any check, so a failure cannot leave it renamed.
        const QString lista = m_base.built().codeListFolder + ListaSiope::kReceita;
        if (!listaPresente)
            QVERIFY(QFile::rename(lista, lista + QStringLiteral(".fora")));
        const DataSetModel::CellStyle codigoCelula = editor.rel.estiloCelula(TipoRelacao::Receita, grade, 3, 0);
        const DataSetModel::CellStyle nomeCelula = editor.rel.estiloCelula(TipoRelacao::Receita, grade, 3, 3);
        if (!listaPresente)
            QVERIFY(QFile::rename(lista + QStringLiteral(".fora"), lista));

        // par is the expected background of row 3's cells when they are neither red nor selected.
        // The name cell always has it.
        const QColor par(249, 249, 247);
        QCOMPARE(codigoCelula.background, vermelho ? QColor(255, 128, 128) : par);
        QCOMPARE(nomeCelula.background, par);
        QVERIFY(!codigoCelula.bold);

        // Selected: the code cell keeps its colour, the others turn orange; all bold.
        grade.setPosition(3);
        const DataSetModel::CellStyle codigoSelecionado = editor.rel.estiloCelula(TipoRelacao::Receita, grade, 3, 0);
        const DataSetModel::CellStyle nomeSelecionado = editor.rel.estiloCelula(TipoRelacao::Receita, grade, 3, 3);
        QCOMPARE(nomeSelecionado.background, QColor(255, 177, 100));
        QVERIFY(codigoSelecionado.bold && nomeSelecionado.bold);
        if (listaPresente)
            QCOMPARE(codigoSelecionado.background, codigoCelula.background);
        // Row 0 is no longer selected here. Its column 2 keeps a background of its own, and its
        // text is black.
        QCOMPARE(editor.rel.estiloCelula(TipoRelacao::Receita, grade, 0, 2).background, QColor(223, 223, 206));
        QCOMPARE(editor.rel.estiloCelula(TipoRelacao::Receita, grade, 0, 0).foreground, QColor(Qt::black));
    }

    // Ficha 162's row is read while the grid sits on its first row, so the red comes from the 2015
    // expense list and not from selection.
    void expenseColoursFollowTheExpenseListOfTheYear()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Despesa));
        ClientDataSet &grade = editor.rel.cdsDESPESA;
        QVERIFY(grade.locate({QStringLiteral("FICHA")}, {162}));
        const int linha = grade.position();
        grade.first();
        // 33390320000 has CHAVE "S" in the 2015 list.
        QCOMPARE(editor.rel.estiloCelula(TipoRelacao::Despesa, grade, linha, 0).background, QColor(255, 128, 128));
    }
};

// QTEST_MAIN gives the test a Qt application and runs the private slots in order. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstRelacionar)
#include "tst_relacionar.moc"
