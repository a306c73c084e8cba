// What changes the relation editor's grids in memory: F2 with the code list, the
// automatic relation and the relation files.
#include "BaseRelacionar.h"
#include "base/DurableFile.h"
#include "common/ScriptedDialogs.h"
#include "dataset/XmlPacket.h"
#include "relations/ArquivoRelacionamento.h"
#include "relations/ListaSiope.h"
#include "relations/RelacaoAutomatica.h"
#include "relations/RelacaoManual.h"
#include "relations/TextosRelacao.h"

#include <QtTest>

#include <cerrno>
#include <memory>

using namespace TextosRelacao;

// Registering both enums as metatypes lets the _data functions below use them as QTest columns and
// lets QFETCH read them back.
Q_DECLARE_METATYPE(TipoRelacao)
Q_DECLARE_METATYPE(Exercicio)

using CodigosPorFicha = QMap<int, QString>;

namespace {

// FICHA -> code of every row.
QMap<int, QString> codigos(const ClientDataSet &dados)
{
    // Reads each row by index with valueAt. If a FICHA appears twice, QMap::insert keeps the code
    // of the later row. Expected maps in the tests use "" for a ficha without a code.
    QMap<int, QString> mapa;
    for (int linha = 0; linha < dados.rowCount(); ++linha)
        mapa.insert(dados.valueAt(linha, dados.field(QStringLiteral("FICHA"))).toInt(),
                    dados.valueAt(linha, dados.field(QStringLiteral("CONTA_SIOPE"))).toString());
    return mapa;
}

// FICHA -> code stored in the database for the fichas of a grid, empty for Null.
QMap<int, QString> codigosNoBanco(const QString &banco, TipoRelacao tipo, const QList<int> &fichas)
{
    // Only Despesa reads DESDIS. Receita and Deducao both read RECDIS.
    const QString tabela = tipo == TipoRelacao::Despesa ? QStringLiteral("DESDIS") : QStringLiteral("RECDIS");
    // Uses its own connection, separate from the editor's grids, so importedCodesAreSaved can
    // check what btnOKClick actually stored.
    DatabaseConnection conexao(banco);
    QMap<int, QString> mapa;
    // Runs one scalar query per ficha, with the integer FICHA and the table name formatted
    // straight into the statement.
    for (int ficha : fichas)
        mapa.insert(ficha, conexao.scalar(QStringLiteral("SELECT CONTA_SIOPE FROM %1 WHERE FICHA = %2").arg(tabela).arg(ficha))
                               .toString());
    return mapa;
}

// The texts of the message boxes shown, file dialogs left out.
QStringList mensagens(const ScriptedDialogs &dialogs)
{
    QStringList textos;
    for (const ScriptedDialogs::Shown &caixa : dialogs.shown) {
        // ScriptedDialogs records file choosers with kind "save" or "open". Every other entry
        // counts as a message box and is kept in the order it was shown.
        if (caixa.kind != QLatin1String("save") && caixa.kind != QLatin1String("open"))
            textos << caixa.text;
    }
    return textos;
}

// Moves the cursor to the ficha, then writes through Relacionamento::gravaCodigo, the same path
// the editor uses. An empty code becomes a null QVariant, so the field is left Null rather than
// holding an empty string.
void poeCodigo(ClientDataSet &dados, int ficha, const QString &codigo)
{
    dados.locate({QStringLiteral("FICHA")}, {ficha});
    Relacionamento::gravaCodigo(dados, codigo.isEmpty() ? QVariant() : QVariant(codigo));
}

// A relation file with the given rows (code, account).
void escreveArquivo(const QString &caminho, const QList<QPair<QString, QString>> &linhas,
                    const FieldDefs &campos = ArquivoRelacionamento::campos())
{
    // Builds the packet in memory. The field definitions default to the ones ArquivoRelacionamento
    // expects, so tests can also build files with wrong or renamed fields.
    ClientDataSet arquivo;
    arquivo.setFields(campos);
    for (const auto &linha : linhas) {
        arquivo.append();
        // Fields are set by position: index 0 is the first field of campos and index 1 the second,
        // whatever their names. An empty code leaves the first field unset, which is how rows
        // without a code are produced.
        if (!linha.first.isEmpty())
            arquivo.setValue(0, linha.first);
        arquivo.setValue(1, linha.second);
        arquivo.post();
    }
    // The whole packet is written to the given path in one call after every row has been posted.
    XmlPacket::save(arquivo, caminho);
}

} // namespace

// QtTest calls initTestCase once, then init before every test function and every data row. Each
// case therefore starts from a freshly restored full demo, with application state reset.
class TstRelacoes : public QObject
{
    Q_OBJECT

private:
    // The full demo, restored and selected by init before each test.
    BaseRelacionar m_base;
    // It is prepared once for 2015. Tests that want it must call restaura and usa themselves,
    // because init only restores m_base.
    BaseRelacionar m_minima;  // the same demo in the minimal form of the databases
    // Holds the relation files written and read by the tests. It is shared by all slots, so files
    // with the same name are reused between tests.
    QTemporaryDir m_arquivos;

    // Changes the demo data before an Editor is opened, so the editor loads the altered rows.
    // init's restaura undoes the change for the next test.
    void executaNoBanco(const QString &banco, const QString &sql)
    {
        DatabaseConnection conexao(banco);
        conexao.exec(sql);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // prepara returns an empty string on success and a reason otherwise, so comparing with
        // QString() prints the reason when preparation fails.
        QCOMPARE(m_minima.prepara(2015, true), QString());
        QCOMPARE(m_base.prepara(), QString());
    }

    void init()
    {
        // Global state is cleared first. Then the full demo is restored and selected, so the
        // Editor created in each test opens it.
        AppControl::reset();
        QVERIFY(m_base.restaura());
        m_base.usa();
    }

    // ------------------------------------------------------------ F2

    void startingPrefix_data()
    {
        // Each row gives a relation type, the account of the grid row, and the prefix the code
        // list must open with.
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<QString>("conta");
        QTest::addColumn<QString>("prefixo");
        // Traced expectations: revenue "1721.01.02.00" gives "41721", and an account starting with
        // 9 gives only "49". The expense "3.3.90.30.00" gives "3339030". An empty account gives
        // just "4" or "3", and deductions follow the revenue cases.
        QTest::newRow("receita") << TipoRelacao::Receita << "1721.01.02.00" << "41721";
        QTest::newRow("receita começando com 9") << TipoRelacao::Receita << "9510.17.21.01.02" << "49";
        QTest::newRow("receita, grade vazia") << TipoRelacao::Receita << "" << "4";
        QTest::newRow("despesa sem os pontos") << TipoRelacao::Despesa << "3.3.90.30.00" << "3339030";
        QTest::newRow("despesa, grade vazia") << TipoRelacao::Despesa << "" << "3";
        QTest::newRow("dedução") << TipoRelacao::Deducao << "9510.17.21.01.02" << "49";
    }

    void startingPrefix()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(QString, conta);
        QFETCH(QString, prefixo);
        // prefixoInicial is static, so these cases need neither an editor nor a database.
        QCOMPARE(RelacaoManual::prefixoInicial(tipo, conta), prefixo);
    }

    // F2 on the row of a ficha and a choice in the list: the rows that get the code.
    void f2RowsThatGetTheCode_data()
    {
        // ficha is where the cursor is put before F2. aceita, chave and codigo script the list's
        // answer. mudam lists the fichas expected to get the code, and mensagem is the single
        // message expected, empty for none.
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<int>("ficha");
        QTest::addColumn<bool>("aceita");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QList<int>>("mudam");
        QTest::addColumn<QString>("mensagem");

        // Ficha 4's account begins with ficha 3's, so F2 on ficha 3 reaches both. F2 on ficha 4
        // reaches only ficha 4.
        QTest::newRow("receita: a conta e as que começam com ela, mas não as de prefixo mais curto")
            << TipoRelacao::Receita << 3 << true << "#R" << "41721350100" << QList<int>{3, 4} << QString();
        QTest::newRow("receita: conta mais longa muda sozinha")
            << TipoRelacao::Receita << 4 << true << "#R" << "41721350100" << QList<int>{4} << QString();
        // Fichas 15 and 16 share one account. F2 on ficha 16 writes to both and replaces the codes
        // they already held.
        QTest::newRow("receita: fichas da mesma conta, códigos substituídos")
            << TipoRelacao::Receita << 16 << true << "S" << "41721350100" << QList<int>{15, 16} << QString();
        // On the expense page the choice spreads to every ficha of the same category, eleven
        // fichas in the demo.
        QTest::newRow("despesa: todas as fichas da categoria")
            << TipoRelacao::Despesa << 110 << true << "#D" << "33390390000"
            << QList<int>{102, 105, 110, 111, 122, 124, 141, 143, 146, 150, 152} << QString();
        // Deductions change only the current row. A revenue code chosen there is refused with
        // kContaNaoDeducao and nothing is written.
        QTest::newRow("dedução: só a linha atual")
            << TipoRelacao::Deducao << 4 << true << "#D" << "49722010100" << QList<int>{4} << QString();
        QTest::newRow("dedução: código que não é de dedução")
            << TipoRelacao::Deducao << 4 << true << "#R" << "41722010100" << QList<int>{} << kContaNaoDeducao;
        // A heading (CHAVE "N") is refused with kContaTitulo, and so is an entry with an empty
        // CHAVE, as an empty list yields. Going back (aceita false) writes nothing and shows
        // nothing.
        QTest::newRow("título") << TipoRelacao::Receita << 3 << true << "N" << "41700000000" << QList<int>{}
                                << kContaTitulo;
        QTest::newRow("título de CHAVE vazia") << TipoRelacao::Despesa << 102 << true << "" << "30000000000"
                                               << QList<int>{} << kContaTitulo;
        QTest::newRow("lista vazia") << TipoRelacao::Deducao << 3 << true << "" << "" << QList<int>{} << kContaTitulo;
        QTest::newRow("voltar") << TipoRelacao::Receita << 3 << false << "#R" << "41721350100" << QList<int>{}
                                << QString();
    }

    void f2RowsThatGetTheCode()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(int, ficha);
        QFETCH(bool, aceita);
        QFETCH(QString, chave);
        QFETCH(QString, codigo);
        QFETCH(QList<int>, mudam);
        QFETCH(QString, mensagem);

        Editor editor;
        QVERIFY(editor.abre(tipo, Exercicio::Atual));
        ClientDataSet &grade = editor.rel.gradeAtiva();
        // Codes before F2. The expected changes are applied to this copy, so a change to any row
        // outside mudam fails the comparison.
        const QMap<int, QString> antes = codigos(grade);
        QVERIFY(grade.locate({QStringLiteral("FICHA")}, {ficha}));
        // Account and name are read from the located row, because the list request must carry them
        // in its prefix and status line.
        const QString conta = grade.text(Relacionamento::campoConta(tipo));
        const QString nome = grade.text(Relacionamento::campoNome(tipo));

        // Scripts the single answer the code list gives: whether it is accepted, plus the picked
        // entry's CHAVE and code.
        editor.ui.escolhas = {{aceita, chave, codigo}};
        RelacaoManual(editor.rel).DBGridKeyDown(tipo, Exercicio::Atual, Qt::Key_F2);

        // Exactly one list request is expected in every row, including refused ones, since the
        // refusal comes after the choice is made.
        QCOMPARE(editor.ui.pedidos.size(), 1);
        const UiRoteirizada::Pedido &pedido = editor.ui.pedidos.first();
        // The list path is the demo's code-list folder plus the type's list file. Deductions use
        // the revenue title, like revenue.
        QCOMPARE(pedido.arquivo, m_base.built().codeListFolder + Relacionamento::arquivoLista(tipo));
        QCOMPARE(pedido.prefixo, RelacaoManual::prefixoInicial(tipo, conta));
        QCOMPARE(pedido.status, conta + QStringLiteral(" - ") + nome);
        QCOMPARE(pedido.titulo, tipo == TipoRelacao::Despesa ? QStringLiteral("Lista de Códigos da Despesa do SIOPE")
                                                             : QStringLiteral("Lista de Códigos da Receita do SIOPE"));
        // No dialog at all when no message is expected. Otherwise exactly that one text, with
        // kAtencao as caption and an information icon.
        QCOMPARE(editor.dialogs.texts(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        if (!mensagem.isEmpty()) {
            QCOMPARE(editor.dialogs.shown[0].caption, kAtencao);
            QCOMPARE(editor.dialogs.shown[0].icon, Dialogs::Icon::Information);
        }

        // Every ficha in mudam gets the chosen code, and every other ficha keeps what it had.
        QMap<int, QString> esperado = antes;
        for (int mudada : mudam)
            esperado[mudada] = codigo;
        QCOMPARE(codigos(grade), esperado);
        // After a spread the cursor ends on the first ficha listed in mudam (for F2 on ficha 16,
        // on ficha 15). On deductions, or when nothing changed, it stays where F2 was pressed.
        QCOMPARE(grade.text(QStringLiteral("FICHA")), QString::number(tipo == TipoRelacao::Deducao || mudam.isEmpty()
                                                                          ? ficha
                                                                          : mudam.first()));
        // The grid's controls must be enabled again after F2, whether the choice was written or
        // refused.
        QVERIFY(!grade.controlsDisabled());
        // The same type's grid for the other exercise must record no change.
        QCOMPARE(editor.rel.grade(tipo, Exercicio::Seguinte).changeCount(), 0);
    }

    void f2OnlyActsOnF2AndNeedsTheListFile()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        RelacaoManual manual(editor.rel);
        // Any key but F2 is ignored: no list request is made.
        manual.DBGridKeyDown(TipoRelacao::Receita, Exercicio::Atual, Qt::Key_F3);
        QVERIFY(editor.ui.pedidos.isEmpty());

        const QString lista = m_base.built().codeListFolder + ListaSiope::kReceita;
        // The list is renamed away only around the F2 call and renamed back before any assertion,
        // so a failing check cannot leave later tests without the file.
        QVERIFY(QFile::rename(lista, lista + QStringLiteral(".fora")));
        manual.DBGridKeyDown(TipoRelacao::Receita, Exercicio::Atual, Qt::Key_F2);
        QVERIFY(QFile::rename(lista + QStringLiteral(".fora"), lista));
        QVERIFY(editor.ui.pedidos.isEmpty());
        // Without the list file, F2 shows only kArquivoXmlAusente and makes no list request.
        QCOMPARE(editor.dialogs.texts(), QStringList{kArquivoXmlAusente});
    }

    void f2OnAnEmptyGridChangesNothing()
    {
        // Marking every revenue ficha EXTRA = 'S' leaves the revenue grid empty, as the
        // recordCount check below confirms.
        executaNoBanco(m_base.built().currentDb, QStringLiteral("UPDATE RECDIS SET EXTRA = 'S'"));
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        editor.ui.escolhas = {{true, QStringLiteral("#R"), QStringLiteral("41112020000")}};
        RelacaoManual(editor.rel).DBGridKeyDown(TipoRelacao::Receita, Exercicio::Atual, Qt::Key_F2);
        QCOMPARE(editor.ui.pedidos.size(), 1);
        // With no row, account and name are empty. The prefix is then just "4" and the status only
        // the " - " separator. The accepted choice has no row to go to, and no message is shown.
        QCOMPARE(editor.ui.pedidos[0].prefixo, QStringLiteral("4"));
        QCOMPARE(editor.ui.pedidos[0].status, QStringLiteral(" - "));
        QCOMPARE(editor.rel.cdsRECEITA.recordCount(), 0);
        QVERIFY(editor.dialogs.shown.isEmpty());
    }

    void f2OnTheNextExerciseLeavesTheCurrentOneAlone()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita, Exercicio::Seguinte));
        editor.ui.escolhas = {{true, QStringLiteral("#R"), QStringLiteral("41721350100")}};
        // The cursor goes to ficha 23 in the following exercise's revenue grid before F2 is sent
        // for that exercise.
        QVERIFY(editor.rel.cdsRECEITA_S.locate({QStringLiteral("FICHA")}, {23}));
        RelacaoManual(editor.rel).DBGridKeyDown(TipoRelacao::Receita, Exercicio::Seguinte, Qt::Key_F2);
        QCOMPARE(codigoDaFicha(editor.rel.cdsRECEITA_S, 23), QStringLiteral("41721350100"));
        // Exactly one change lands in the following exercise's grid, and the current exercise's
        // grid records none.
        QCOMPARE(editor.rel.cdsRECEITA_S.changeCount(), 1);
        QCOMPARE(editor.rel.cdsRECEITA.changeCount(), 0);
    }

    // ------------------------------------------------------------ automatic relation

    // Also on the minimal form: its RECEITA_NIVEL gives N7 and little more.
    void automaticRevenueFillsOnlyEmptyCodesWithValidProposals_data()
    {
        QTest::addColumn<bool>("minima");
        QTest::newRow("esquema completo") << false;
        QTest::newRow("forma mínima") << true;
    }

    void automaticRevenueFillsOnlyEmptyCodesWithValidProposals()
    {
        QFETCH(bool, minima);
        // The minimal demo must be restored and selected here, because init only restores m_base.
        if (minima) {
            QVERIFY(m_minima.restaura());
            m_minima.usa();
        }
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        ClientDataSet &grade = editor.rel.cdsRECEITA;
        // All codes are emptied and ficha 19 is given a heading code. mergeChangeLog then folds
        // these edits into the baseline, so changeCount later counts only what the automatic
        // relation writes.
        esvaziaCodigos(grade);
        poeCodigo(grade, 19, QStringLiteral("41113000000"));  // a heading, kept all the same
        grade.mergeChangeLog();

        // The relation returns true when it runs. It shows one wait indicator and closes it,
        // reports kAutomaticoConcluido, and leaves the cursor on the first row.
        QVERIFY(RelacaoAutomatica(editor.rel).BitRelacionarClick());
        QCOMPARE(editor.dialogs.texts(), QStringList{kAutomaticoConcluido});
        QCOMPARE(editor.ui.aguardesMostrados, 1);
        QCOMPARE(editor.ui.aguardesAbertos, 0);
        QCOMPARE(grade.position(), 0);

        // 1721.01.02.00 has two valid proposals (revenue and deduction): the first row wins,
        // also for the longer account 1721.01.02.00.01.
        const ClientDataSet &propostas = editor.rel.cdsTEMP;
        // cdsTEMP holds the proposals as (account, code) rows. Either of two valid proposals may
        // come first, so the loop reads whichever comes first instead of fixing a value.
        QString primeira;
        for (int linha = 0; linha < propostas.rowCount() && primeira.isEmpty(); ++linha) {
            if (propostas.valueAt(linha, 0).toString() == QLatin1String("1721.01.02.00"))
                primeira = propostas.valueAt(linha, 1).toString();
        }
        QVERIFY(primeira == QLatin1String("41721010200") || primeira == QLatin1String("49721010200"));

        // Fourteen fichas get a code: 1 to 12, 15 and 16. Ficha 19 keeps its merged heading code,
        // so it does not count as a change, and the rest stay empty for the reasons noted.
        const QMap<int, QString> esperado{
            {1, "41112020000"},  {2, "41113050100"},  {3, primeira},       {4, primeira},
            {5, "41722010100"},  {6, "41724010000"},  {7, "41721350100"},  {8, "41325010507"},
            {9, "41721350400"},  {10, "41721350200"}, {11, "42471020000"}, {12, "41325010505"},
            {13, ""} /* CHAVE "S" */, {14, ""} /* not in the list */, {15, "41922100000"}, {16, "41922100000"},
            {17, ""},            {18, ""},            {19, "41113000000"}, {20, ""} /* no postings */};
        QCOMPARE(codigos(grade), esperado);
        QCOMPARE(grade.changeCount(), 14);

        // A second run finds no empty code with a proposal, so both the codes and the count of 14
        // stay the same.
        QVERIFY(RelacaoAutomatica(editor.rel).BitRelacionarClick());
        QCOMPARE(codigos(grade), esperado);
        QCOMPARE(grade.changeCount(), 14);
    }

    void automaticNeverReplacesACode()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        const QMap<int, QString> antes = codigos(editor.rel.cdsRECEITA);
        // On the demo as restored, every code is left as it was and no change is recorded, yet
        // completion is still reported.
        QVERIFY(RelacaoAutomatica(editor.rel).BitRelacionarClick());
        QCOMPARE(codigos(editor.rel.cdsRECEITA), antes);
        QCOMPARE(editor.rel.cdsRECEITA.changeCount(), 0);
        QCOMPARE(editor.dialogs.texts(), QStringList{kAutomaticoConcluido});
    }

    void aProposalFillsTheLongerAccountsBeginningWithIt()
    {
        // Without ficha 4's RECEIT rows, its account 1721.01.02.00.01 yields no proposal, as the
        // loop below checks. Ficha 4 still gets ficha 3's code, because a proposal for a shorter
        // account fills longer accounts that begin with it.
        executaNoBanco(m_base.built().currentDb, QStringLiteral("DELETE FROM RECEIT WHERE FICHA = 4"));
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        esvaziaCodigos(editor.rel.cdsRECEITA);
        QVERIFY(RelacaoAutomatica(editor.rel).BitRelacionarClick());
        for (int linha = 0; linha < editor.rel.cdsTEMP.rowCount(); ++linha)
            QVERIFY(editor.rel.cdsTEMP.valueAt(linha, 0).toString() != QLatin1String("1721.01.02.00.01"));
        QVERIFY(!codigoDaFicha(editor.rel.cdsRECEITA, 4).isEmpty());
        QCOMPARE(codigoDaFicha(editor.rel.cdsRECEITA, 4), codigoDaFicha(editor.rel.cdsRECEITA, 3));
    }

    // Only the reported exercise asks RECTAB.VALIDO of the deducted account.
    void deductionProposalsAndValido_data()
    {
        // exercicio selects the database and page. proposta says whether the deduction code
        // 49721010200 must be among the proposals.
        QTest::addColumn<Exercicio>("exercicio");
        QTest::addColumn<bool>("proposta");
        QTest::newRow("exercício atual") << Exercicio::Atual << false;
        QTest::newRow("exercício seguinte") << Exercicio::Seguinte << true;
    }

    void deductionProposalsAndValido()
    {
        QFETCH(Exercicio, exercicio);
        QFETCH(bool, proposta);
        const QString banco = exercicio == Exercicio::Atual ? m_base.built().currentDb : m_base.built().followingDb;
        // Marks account 1721.01.02.00 as not valid in the chosen exercise's database. Only the
        // current exercise's statement tests VALIDO, so only there does the deduction proposal
        // disappear.
        executaNoBanco(banco, QStringLiteral("UPDATE RECTAB SET VALIDO = 'N' WHERE CODRE = '1721.01.02.00'"));
        if (exercicio == Exercicio::Seguinte) {
            // In the following exercise, two 2016 postings are added for ficha 3: one deducted
            // from ficha 3 through FICHADEDUZ and one not. This gives that year's query rows to
            // propose from.
            executaNoBanco(banco, QStringLiteral("INSERT INTO RECEIT (FICHA, FICHADEDUZ, VAREC, DTLAN) "
                                                 "VALUES (3, 3, 100.00, '2016-03-01')"));
            executaNoBanco(banco, QStringLiteral("INSERT INTO RECEIT (FICHA, FICHADEDUZ, VAREC, DTLAN) "
                                                 "VALUES (3, NULL, 900.00, '2016-03-01')"));
        }
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita, exercicio));
        QVERIFY(RelacaoAutomatica(editor.rel).BitRelacionarClick());
        // consulta gives the proposals of one exercise. The other exercise's set must stay empty,
        // so only the open exercise's query is run.
        const ClientDataSet &propostas = editor.rel.consulta(exercicio);
        QVERIFY(propostas.rowCount() > 0);
        QCOMPARE(editor.rel.consulta(exercicio == Exercicio::Atual ? Exercicio::Seguinte : Exercicio::Atual).rowCount(),
                 0);
        bool achou = false;
        for (int linha = 0; linha < propostas.rowCount(); ++linha)
            achou = achou || propostas.valueAt(linha, 1).toString() == QLatin1String("49721010200");
        QCOMPARE(achou, proposta);
    }

    void statementsCarryTheYearOfTheSubPage()
    {
        const QString atual = RelacaoAutomatica::sqlReceita(2015, Exercicio::Atual);
        const QString seguinte = RelacaoAutomatica::sqlReceita(2016, Exercicio::Seguinte);
        // The year sets both the dates passed to RECEITA_NIVEL and the DTLAN range, and the
        // current exercise adds T.VALIDO = 'S'.
        QVERIFY(atual.contains(QStringLiteral("RECEITA_NIVEL('01.01.2015','31.12.2015') A ")));
        QVERIFY(atual.contains(QStringLiteral("AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510') AND (T.VALIDO = 'S') "
                                              "AND (A.DTLAN >= '01.01.2015' AND A.DTLAN <= '31.12.2015') ")));
        QVERIFY(seguinte.contains(QStringLiteral("AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510') "
                                                 "AND (A.DTLAN >= '01.01.2016' AND A.DTLAN <= '31.12.2016') ")));
        QVERIFY(!seguinte.contains(QStringLiteral("VALIDO")));
        // Both years have the same number of digits, so the whole difference in length must be the
        // VALIDO condition. Nothing else may differ in size.
        QCOMPARE(atual.size() - seguinte.size(), QStringLiteral("AND (T.VALIDO = 'S') ").size());
        QCOMPARE(RelacaoAutomatica::sqlDespesa(2016),
                 QStringLiteral("SELECT   DISTINCT   TRIM(A.CATEC) AS CODIGO,   REPLACE(('3.'||TRIM(A.CATEC)||'00'), "
                                "'.', '') AS SIOPE from DESPESA_NIVEL('01.01.2016','31.12.2016') AS A INNER JOIN DESDIS "
                                "AS D ON D.FICHA=A.FICHA WHERE     (NOT D.EXTRA = 'S') AND (D.FUNCAO LIKE '12%')"));
    }

    void automaticExpenseUsesTheCategory()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Despesa));
        ClientDataSet &grade = editor.rel.cdsDESPESA;
        esvaziaCodigos(grade);
        // Expense fichas get the code their category yields, as long as the list has it as a
        // non-heading entry with a CHAVE other than "S".
        QVERIFY(RelacaoAutomatica(editor.rel).BitRelacionarClick());
        QCOMPARE(codigoDaFicha(grade, 101), QStringLiteral("33190110000"));
        QCOMPARE(codigoDaFicha(grade, 121), QStringLiteral("33190130000"));
        QCOMPARE(codigoDaFicha(grade, 102), QStringLiteral("33390300000"));
        QCOMPARE(codigoDaFicha(grade, 142), QStringLiteral("34490510000"));
        QCOMPARE(codigoDaFicha(grade, 161), QString());  // not in the list
        QCOMPARE(codigoDaFicha(grade, 162), QString());  // CHAVE "S" in the 2015 list
        QCOMPARE(codigoDaFicha(grade, 108), QString());  // a heading
    }

    void automaticWithoutTheListFile_data()
    {
        QTest::addColumn<bool>("listaCarregada");
        QTest::newRow("segue com a lista já carregada") << true;
        QTest::newRow("sem lista nenhuma") << false;
    }

    void automaticWithoutTheListFile()
    {
        QFETCH(bool, listaCarregada);
        // The 2015 expense list file in the demo's code-list folder.
        const QString lista = m_base.built().codeListFolder + ListaSiope::arquivoDespesa(2015);
        Editor editor;
        // When no list should be loaded, the file is removed before FormShow. Otherwise it goes
        // only after FormShow, once the list is already in memory.
        if (!listaCarregada)
            QVERIFY(QFile::rename(lista, lista + QStringLiteral(".fora")));
        editor.rel.setTipo(TipoRelacao::Despesa);
        QVERIFY(editor.rel.FormShow());
        if (listaCarregada)
            QVERIFY(QFile::rename(lista, lista + QStringLiteral(".fora")));
        // Messages from FormShow are cleared, so the checks below see only what the automatic
        // relation shows.
        editor.dialogs.shown.clear();
        esvaziaCodigos(editor.rel.cdsDESPESA);
        const bool executou = RelacaoAutomatica(editor.rel).BitRelacionarClick();
        // The list is put back before any assertion, so a failing check cannot affect later tests.
        QVERIFY(QFile::rename(lista + QStringLiteral(".fora"), lista));

        // kArquivoXmlAusente is reported in both rows. With a list already loaded the relation
        // still runs, fills ficha 101 and reports completion. With none it returns false and
        // writes nothing. No wait indicator is left open either way.
        QCOMPARE(executou, listaCarregada);
        QStringList esperadas{kArquivoXmlAusente};
        if (listaCarregada)
            esperadas << kAutomaticoConcluido;
        QCOMPARE(editor.dialogs.texts(), esperadas);
        QCOMPARE(codigoDaFicha(editor.rel.cdsDESPESA, 101).isEmpty(), !listaCarregada);
        QCOMPARE(editor.ui.aguardesAbertos, 0);
    }

    void automaticOnDeductionsDoesNothing()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Deducao));
        esvaziaCodigos(editor.rel.cdsDEDUZ);
        // On the deduction page the automatic relation returns true but does nothing: no dialog,
        // no change and no wait indicator.
        QVERIFY(RelacaoAutomatica(editor.rel).BitRelacionarClick());
        QVERIFY(editor.dialogs.shown.isEmpty());
        QCOMPARE(editor.rel.cdsDEDUZ.changeCount(), 0);
        QCOMPARE(editor.ui.aguardesMostrados, 0);
    }

    // ------------------------------------------------------------ relation files

    // A full disk while the export writes: the error names the file and the reason, no
    // success is claimed, and a file already there keeps what it held, also when the
    // disk has room for a relation file without rows but not for the whole one.
    void exportOnAFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("cabeVazio");
        QTest::newRow("no room at all") << false;
        QTest::newRow("room for a file without rows only") << true;
    }

    void exportOnAFullDiskKeepsTheOldFile()
    {
        QFETCH(bool, cabeVazio);
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        const QString caminho = m_arquivos.filePath(QStringLiteral("RELACAO.xml"));
        {
            // The file that must survive the failed export holds exactly the bytes "anterior".
            QFile antigo(caminho);
            QVERIFY(antigo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            antigo.write("anterior");
        }
        ClientDataSet vazio;
        vazio.setFields(ArquivoRelacionamento::campos());
        // With cabeVazio, the failure lets through as many bytes as an empty relation packet
        // (fields, no rows) takes. The no-room row passes -1.
        const qint64 espaco = cabeVazio ? XmlPacket::write(vazio).size() : -1;
        editor.dialogs.fileAnswers = {caminho};
        // Writes to a file named RELACAO.xml fail with ENOSPC at the Write step. The injection is
        // cleared right after the export so it cannot reach later tests.
        DurableFile::injectFailure(QStringLiteral("RELACAO.xml"), DurableFile::Step::Write, ENOSPC, espaco);
        const bool exportou = ArquivoRelacionamento(editor.rel).BntExportarClick();
        DurableFile::clearInjectedFailures();
        QVERIFY(!exportou);
        // One message only, naming the path and the reason and saying the old file was kept. No
        // success message may follow it.
        QCOMPARE(mensagens(editor.dialogs),
                 QStringList{QStringLiteral("Não foi possível gravar o arquivo \"%1\": não há espaço livre no disco.\r\n"
                                            "O arquivo anterior foi mantido como estava.").arg(caminho)});
        QFile depois(caminho);
        QVERIFY(depois.open(QIODevice::ReadOnly));
        // The old content is still there byte for byte.
        QCOMPARE(depois.readAll(), QByteArray("anterior"));
    }

    void exportWritesTheCodesAsTheGridShowsThem()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        ClientDataSet &grade = editor.rel.cdsRECEITA;
        // Ficha 20 is emptied, ficha 1 gets a new code, and the cursor is moved to row 5. The
        // export must read from the top and leave the cursor on row 0.
        poeCodigo(grade, 20, QString());
        poeCodigo(grade, 1, QStringLiteral("41113050100"));
        grade.setPosition(5);

        // The chosen name has no extension, so the file is written as receita.xml, which is the
        // path loaded below.
        const QString base = m_arquivos.filePath(QStringLiteral("receita"));
        editor.dialogs.fileAnswers = {base};
        QVERIFY(ArquivoRelacionamento(editor.rel).BntExportarClick());
        QCOMPARE(editor.dialogs.shown[0].caption, kTituloExportar);
        QCOMPARE(editor.dialogs.texts().last(), kExportado);
        QCOMPARE(grade.position(), 0);

        ClientDataSet arquivo;
        XmlPacket::load(arquivo, base + QStringLiteral(".xml"));
        QCOMPARE(arquivo.fields(), ArquivoRelacionamento::campos());
        // Rows without a code are left out of the file. The first row pairs ficha 1's new code
        // with account 1112.02.00.00.
        QCOMPARE(arquivo.rowCount(), 19);
        QCOMPARE(arquivo.text(QStringLiteral("CONTA_SIOPE")), QStringLiteral("41113050100"));
        QCOMPARE(arquivo.text(QStringLiteral("CODIGO")), QStringLiteral("1112.02.00.00"));
        arquivo.next();
        QCOMPARE(arquivo.text(QStringLiteral("CODIGO")), QStringLiteral("1112.08.00.00"));  // 1112.04.31.00 has no code
    }

    void exportFileName_data()
    {
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("gravado");
        // Expected names: "rel" becomes "rel.xml", and "REL.XML" and "rel.Xml.bak" are kept as
        // chosen, while "rel.txt" becomes "rel.txt.xml".
        QTest::newRow("sem extensão") << "rel" << "rel.xml";
        QTest::newRow("XML em maiúsculas") << "REL.XML" << "REL.XML";
        QTest::newRow(".xml no meio do nome") << "rel.Xml.bak" << "rel.Xml.bak";
        QTest::newRow("outra extensão") << "rel.txt" << "rel.txt.xml";
    }

    void exportFileName()
    {
        QFETCH(QString, escolhido);
        QFETCH(QString, gravado);
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Despesa));
        // A fresh folder per row, so entryList sees only the one file this export wrote.
        QTemporaryDir pasta;
        editor.dialogs.fileAnswers = {pasta.filePath(escolhido)};
        QVERIFY(ArquivoRelacionamento(editor.rel).BntExportarClick());
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList{gravado});
    }

    void cancelledDialogsDoNothing()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        ArquivoRelacionamento arquivo(editor.rel);
        // No file answer is scripted for the save dialog. The export still returns true, and the
        // open dialog is then given a path that does not exist.
        QVERIFY(arquivo.BntExportarClick());
        editor.dialogs.fileAnswers = {m_arquivos.filePath(QStringLiteral("nao_existe.xml"))};
        QVERIFY(arquivo.BntImportarClick());
        // Only the two file dialogs appear: no message, no change to the grid and no wait
        // indicator.
        QCOMPARE(editor.dialogs.shown.size(), 2);
        QCOMPARE(editor.dialogs.shown[0].kind, QStringLiteral("save"));
        QCOMPARE(editor.dialogs.shown[1].kind, QStringLiteral("open"));
        QCOMPARE(editor.dialogs.shown[1].caption, kTituloImportar);
        QCOMPARE(editor.rel.cdsRECEITA.changeCount(), 0);
        QCOMPARE(editor.ui.aguardesMostrados, 0);
    }

    void roundTrip_data()
    {
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<Exercicio>("exercicio");
        QTest::addColumn<QList<int>>("semCodigo");  // fichas that get nothing back
        // Ficha 16 shares its account with ficha 15. On import only the first ficha of an account
        // gets the code back, so ficha 16 is expected empty.
        QTest::newRow("receita: só a primeira ficha de uma conta") << TipoRelacao::Receita << Exercicio::Atual
                                                                   << QList<int>{16};
        QTest::newRow("receita do exercício seguinte") << TipoRelacao::Receita << Exercicio::Seguinte
                                                       << QList<int>{16};
        QTest::newRow("despesa: todas as fichas da categoria") << TipoRelacao::Despesa << Exercicio::Atual
                                                               << QList<int>{};
    }

    void roundTrip()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(Exercicio, exercicio);
        QFETCH(QList<int>, semCodigo);
        Editor editor;
        QVERIFY(editor.abre(tipo, exercicio));
        ClientDataSet &grade = editor.rel.gradeAtiva();
        QMap<int, QString> esperado = codigos(grade);
        for (int ficha : semCodigo)
            esperado[ficha] = QString();

        const QString caminho = m_arquivos.filePath(QStringLiteral("ida_e_volta.xml"));
        // Two scripted answers with the same path, the first for the save dialog and the second
        // for the open dialog.
        editor.dialogs.fileAnswers = {caminho, caminho};
        ArquivoRelacionamento arquivo(editor.rel);
        QVERIFY(arquivo.BntExportarClick());
        // Codes are emptied between export and import, so everything found afterwards came back
        // from the file.
        esvaziaCodigos(grade);
        QVERIFY(arquivo.BntImportarClick());
        QCOMPARE(codigos(grade), esperado);
        QCOMPARE(editor.dialogs.texts().last(), kImportado);
        QCOMPARE(editor.ui.aguardesMostrados, 1);
        QCOMPARE(editor.ui.aguardesAbertos, 0);
        QCOMPARE(grade.position(), 0);
        // The import leaves its writes as pending changes in the grid, shows one wait indicator
        // and closes it, and returns the cursor to row 0.
        QVERIFY(grade.changeCount() > 0);
    }

    // An imported file reaches the database with "&Salvar", on our own schema and on
    // the minimal form, whose login may write nothing but the SIOPE code.
    void importedCodesAreSaved_data()
    {
        QTest::addColumn<bool>("minima");
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<Exercicio>("exercicio");
        QTest::addColumn<QString>("linha");            // code|account
        QTest::addColumn<CodigosPorFicha>("noBanco");  // after the save; the codes emptied first
        const CodigosPorFicha receita{{3, "41721350100"}, {4, ""}};
        const CodigosPorFicha despesa{{102, "33390390000"}, {105, "33390390000"}, {101, ""}};
        // Each case runs on both the full schema and the minimal form.
        for (bool minima : {false, true}) {
            const char *forma = minima ? "forma mínima" : "esquema completo";
            QTest::addRow("%s: receita", forma) << minima << TipoRelacao::Receita << Exercicio::Atual
                                                << "41721350100|1721.01.02.00" << receita;
            QTest::addRow("%s: despesa do exercício seguinte", forma)
                << minima << TipoRelacao::Despesa << Exercicio::Seguinte << "33390390000|3.3.90.30" << despesa;
        }
    }

    void importedCodesAreSaved()
    {
        QFETCH(bool, minima);
        QFETCH(TipoRelacao, tipo);
        QFETCH(Exercicio, exercicio);
        QFETCH(QString, linha);
        QFETCH(CodigosPorFicha, noBanco);
        BaseRelacionar &base = minima ? m_minima : m_base;
        QVERIFY(base.restaura());
        base.usa();
        const QString banco = exercicio == Exercicio::Atual ? base.built().currentDb : base.built().followingDb;
        QStringList fichas;
        for (int ficha : noBanco.keys())
            fichas << QString::number(ficha);
        // The checked fichas' codes are set to Null in the database first, so the editor opens
        // with them empty and the saved values can only come from the import.
        executaNoBanco(banco, QStringLiteral("UPDATE %1 SET CONTA_SIOPE = NULL WHERE FICHA IN (%2)")
                                  .arg(tipo == TipoRelacao::Despesa ? QStringLiteral("DESDIS") : QStringLiteral("RECDIS"),
                                       fichas.join(QLatin1Char(','))));

        const QString caminho = m_arquivos.filePath(QStringLiteral("salvo.xml"));
        // The row is split at '|': the part before it is the code, and the rest is the account.
        escreveArquivo(caminho, {{linha.section(QLatin1Char('|'), 0, 0), linha.section(QLatin1Char('|'), 1)}});
        Editor editor;
        QVERIFY(editor.abre(tipo, exercicio));
        editor.dialogs.fileAnswers = {caminho};
        QVERIFY(ArquivoRelacionamento(editor.rel).BntImportarClick());
        // btnOKClick saves. No pending change may remain afterwards, and the database must hold
        // the expected codes, with "" for Null.
        QVERIFY(editor.rel.btnOKClick());
        QCOMPARE(editor.rel.gradeAtiva().changeCount(), 0);
        QCOMPARE(codigosNoBanco(banco, tipo, noBanco.keys()), noBanco);
    }

    // What an import does with the file's rows on each page.
    void importRules_data()
    {
        QTest::addColumn<TipoRelacao>("tipo");
        // vazias are the fichas emptied before the import, and mudam the expected code of each
        // ficha the import touches.
        QTest::addColumn<QList<int>>("vazias");  // fichas emptied first
        QTest::addColumn<QStringList>("linhas"); // code|account
        QTest::addColumn<CodigosPorFicha>("mudam");

        QTest::newRow("receita: conta exata, código substituído")
            << TipoRelacao::Receita << QList<int>{} << QStringList{"41721350100|1721.01.02.00"}
            << CodigosPorFicha{{3, "41721350100"}};
        // With two rows for the same account, the later row's code wins, and only the first ficha
        // of that account gets it.
        QTest::newRow("receita: a última linha da mesma conta vence, só na primeira ficha")
            << TipoRelacao::Receita << QList<int>{15, 16}
            << QStringList{"41112020000|1922.10.00.00", "41721350100|1922.10.00.00"}
            << CodigosPorFicha{{15, "41721350100"}, {16, ""}};
        // On revenue an account must match exactly, so a shorter account leaves ficha 4 empty.
        QTest::newRow("receita: prefixo não basta")
            << TipoRelacao::Receita << QList<int>{4} << QStringList{"41721350100|1721.01.02"}
            << CodigosPorFicha{{4, ""}};
        // A row with a Null code changes nothing.
        QTest::newRow("linha sem código não muda nada")
            << TipoRelacao::Receita << QList<int>{} << QStringList{"|1721.01.02.00"} << CodigosPorFicha{};
        // On expense the file's account is matched as the start of the category, and only empty
        // codes are filled. Ficha 101, emptied too, is not reached by "3.3".
        QTest::newRow("despesa: começo da categoria, só códigos vazios")
            << TipoRelacao::Despesa << QList<int>{101, 102} << QStringList{"33390390000|3.3"}
            << CodigosPorFicha{{101, ""}, {102, "33390390000"}};
        // When several rows reach the same ficha, the first one in the file decides its code.
        QTest::newRow("despesa: a primeira linha que alcança a ficha vence")
            << TipoRelacao::Despesa << QList<int>{102}
            << QStringList{"33390300000|3.3.90.30.00", "33390390000|3.3.90"}
            << CodigosPorFicha{{102, "33390300000"}};
        // The apostrophe and % are compared as plain characters, so "3.3'%" reaches no ficha.
        QTest::newRow("despesa: apóstrofo e % são só caracteres")
            << TipoRelacao::Despesa << QList<int>{102} << QStringList{"33390300000|3.3'%"}
            << CodigosPorFicha{{102, ""}};
    }

    void importRules()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(QList<int>, vazias);
        QFETCH(QStringList, linhas);
        QFETCH(CodigosPorFicha, mudam);
        Editor editor;
        QVERIFY(editor.abre(tipo, Exercicio::Atual));
        ClientDataSet &grade = editor.rel.gradeAtiva();
        // Fichas are emptied through the grid, so the expected map below starts from the emptied
        // state.
        for (int ficha : vazias)
            poeCodigo(grade, ficha, QString());
        QMap<int, QString> esperado = codigos(grade);
        for (auto it = mudam.cbegin(); it != mudam.cend(); ++it)
            esperado[it.key()] = it.value();

        QList<QPair<QString, QString>> pares;
        for (const QString &linha : linhas)
            pares.append({linha.section(QLatin1Char('|'), 0, 0), linha.section(QLatin1Char('|'), 1)});
        const QString caminho = m_arquivos.filePath(QStringLiteral("regras.xml"));
        escreveArquivo(caminho, pares);
        editor.dialogs.fileAnswers = {caminho};
        QVERIFY(ArquivoRelacionamento(editor.rel).BntImportarClick());
        QCOMPARE(codigos(grade), esperado);
        // Exactly one message, kImportado, appears, whatever the rows changed.
        QCOMPARE(mensagens(editor.dialogs), QStringList{kImportado});
    }

    void aLongerAccountMatchesNoRevenueFicha()
    {
        const QString conta = QStringLiteral("1112.02.00.00.0000.000001");  // as wide as CODRE
        // Adds a revenue account as wide as CODRE, with a ficha 500 marked EXTRA 'N'.
        executaNoBanco(m_base.built().currentDb,
                       QStringLiteral("INSERT INTO RECTAB (CODRE, NOMRE) VALUES ('%1', 'CONTA LARGA')").arg(conta));
        executaNoBanco(m_base.built().currentDb,
                       QStringLiteral("INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, EXTRA) VALUES (500, '%1', 1, 'N')")
                           .arg(conta));
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        const QString caminho = m_arquivos.filePath(QStringLiteral("larga.xml"));
        // The file's account is that account with one more digit. It must not match ficha 500, so
        // the import changes nothing.
        escreveArquivo(caminho, {{QStringLiteral("41112020000"), conta + QStringLiteral("9")}});
        editor.dialogs.fileAnswers = {caminho};
        QVERIFY(ArquivoRelacionamento(editor.rel).BntImportarClick());
        QCOMPARE(codigoDaFicha(editor.rel.cdsRECEITA, 500), QString());
        QCOMPARE(editor.rel.cdsRECEITA.changeCount(), 0);
    }

    void anEmptyFileRelatesNothing()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Despesa));
        ClientDataSet &grade = editor.rel.cdsDESPESA;
        // With every code empty, the export writes a file with the expected fields and no rows.
        esvaziaCodigos(grade);
        const QString caminho = m_arquivos.filePath(QStringLiteral("vazio.xml"));
        editor.dialogs.fileAnswers = {caminho, caminho};
        ArquivoRelacionamento arquivo(editor.rel);
        QVERIFY(arquivo.BntExportarClick());
        ClientDataSet lido;
        XmlPacket::load(lido, caminho);
        QCOMPARE(lido.fields(), ArquivoRelacionamento::campos());
        QCOMPARE(lido.rowCount(), 0);
        // Export messages are cleared, so only the import's message is compared.
        editor.dialogs.shown.clear();
        QVERIFY(arquivo.BntImportarClick());
        // Importing a file with no rows reports kNenhumaContaNoArquivo without showing a wait
        // indicator.
        QCOMPARE(mensagens(editor.dialogs), QStringList{kNenhumaContaNoArquivo});
        QCOMPARE(editor.ui.aguardesMostrados, 0);
    }

    // A relation file comes from outside: one that is not right is refused whole.
    void badFilesLeaveTheGridUnchanged_data()
    {
        QTest::addColumn<QByteArray>("conteudo");  // empty: a packet built by the test
        QTest::addColumn<FieldDefs>("campos");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("motivo");

        const FieldDefs certos = ArquivoRelacionamento::campos();
        // Cases: plain CSV text instead of a packet, no CODIGO field, a numeric CONTA_SIOPE, a
        // 27-character code against a limit of 25, and codes with characters the database rejects.
        QTest::newRow("não é um pacote") << QByteArray("CONTA_SIOPE;CODIGO\n41112020000;1112.02.00.00\n") << certos
                                         << QString() << QString();
        QTest::newRow("sem o campo CODIGO")
            << QByteArray() << FieldDefs{FieldDef::text("CONTA_SIOPE", 30), FieldDef::text("CONTA", 30)}
            << QStringLiteral("41112020000") << QStringLiteral("Campo não encontrado: CODIGO");
        QTest::newRow("CONTA_SIOPE numérico")
            << QByteArray() << FieldDefs{FieldDef::integer("CONTA_SIOPE"), FieldDef::text("CODIGO", 30)}
            << QStringLiteral("41") << QStringLiteral("O campo CONTA_SIOPE não é de texto.");
        QTest::newRow("código mais largo que a coluna")
            << QByteArray() << certos << QStringLiteral("411120200004111202000041112")
            << QStringLiteral("Linha 2 (conta 1112.08.00.00): código SIOPE com mais de 25");
        QTest::newRow("código com caracteres CJK")
            << QByteArray() << certos << QStringLiteral("4111202中文")
            << QStringLiteral("Linha 2 (conta 1112.08.00.00): o código SIOPE \"4111202中文\" tem caracteres que a base "
                              "de dados não aceita.");
        QTest::newRow("código com emoji")
            << QByteArray() << certos << QStringLiteral("41112020😀")
            << QStringLiteral("Linha 2 (conta 1112.08.00.00): o código SIOPE \"41112020😀\" tem caracteres");
    }

    void badFilesLeaveTheGridUnchanged()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(FieldDefs, campos);
        QFETCH(QString, codigo);
        QFETCH(QString, motivo);
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Receita));
        ClientDataSet &grade = editor.rel.cdsRECEITA;
        const QMap<int, QString> antes = codigos(grade);

        const QString caminho = m_arquivos.filePath(QStringLiteral("ruim.xml"));
        if (conteudo.isEmpty()) {
            escreveArquivo(caminho, {{QString(), QStringLiteral("1112.02.00.00")}, {codigo, QStringLiteral("1112.08.00.00")}},
                           campos);
        } else {
            QFile arquivo(caminho);
            QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            arquivo.write(conteudo);
        }
        editor.dialogs.fileAnswers = {caminho};
        // The import returns false. Exactly two dialogs appear, the open dialog and the error,
        // which begins with "Arquivo inválido: " and the path and contains the reason.
        QVERIFY(!ArquivoRelacionamento(editor.rel).BntImportarClick());
        QCOMPARE(editor.dialogs.shown.size(), 2);
        QVERIFY2(editor.dialogs.shown[1].text.startsWith(QStringLiteral("Arquivo inválido: ") + caminho),
                 qPrintable(editor.dialogs.shown[1].text));
        QVERIFY(editor.dialogs.shown[1].text.contains(motivo));
        // The grid is untouched, with no pending change and no wait indicator left open.
        QCOMPARE(codigos(grade), antes);
        QCOMPARE(grade.changeCount(), 0);
        QCOMPARE(editor.ui.aguardesAbertos, 0);
    }

    // A code the column cannot hold refuses the file only where it would be written;
    // a row that changes no ficha (no such account, or fichas already coded on the
    // expense page) leaves the rest of the file to do its work.
    void wideCodesThatChangeNoFichaAreLeftAlone_data()
    {
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<QString>("contaLarga");
        QTest::newRow("revenue account without a ficha") << TipoRelacao::Receita << QStringLiteral("9999.99.99.99");
        QTest::newRow("expense category whose fichas have codes") << TipoRelacao::Despesa << QStringLiteral("3.1.90.11.00");
    }

    void wideCodesThatChangeNoFichaAreLeftAlone()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(QString, contaLarga);
        Editor editor;
        QVERIFY(editor.abre(tipo));
        ClientDataSet &grade = editor.rel.gradeAtiva();
        const QString campoConta = Relacionamento::campoConta(tipo);
        // One ficha without a code, which the file's other row relates.
        int ficha = -1;
        QString conta;
        for (int linha = 0; linha < grade.rowCount() && ficha < 0; ++linha) {
            const QString c = grade.valueAt(linha, grade.field(campoConta)).toString();
            if (!c.startsWith(contaLarga)) {
                ficha = grade.valueAt(linha, grade.field(QStringLiteral("FICHA"))).toInt();
                conta = c;
            }
        }
        QVERIFY(ficha >= 0);
        QVERIFY(grade.locate({QStringLiteral("FICHA")}, {ficha}));
        // Its code is emptied and merged into the baseline, so the single change counted later is
        // the import's.
        Relacionamento::gravaCodigo(grade, QVariant());
        grade.mergeChangeLog();
        // Every ficha under contaLarga must already have a code. Only the expense case has such
        // fichas, since the revenue account has none.
        int daContaLarga = 0;
        for (int linha = 0; linha < grade.rowCount(); ++linha) {
            if (!grade.valueAt(linha, grade.field(campoConta)).toString().startsWith(contaLarga))
                continue;
            ++daContaLarga;
            QVERIFY(!grade.valueAt(linha, grade.field(QStringLiteral("CONTA_SIOPE"))).toString().isEmpty());
        }
        QCOMPARE(daContaLarga > 0, tipo == TipoRelacao::Despesa);
        QMap<int, QString> esperado = codigos(grade);
        esperado[ficha] = QStringLiteral("33390990000");

        const QString caminho = m_arquivos.filePath(QStringLiteral("largo.xml"));
        // The first row pairs a 27-character code with contaLarga, where it changes no ficha. The
        // second row gives the chosen ficha 33390990000, which is the import's only change.
        escreveArquivo(caminho, {{QStringLiteral("411120200004111202000041112"), contaLarga},
                                 {QStringLiteral("33390990000"), conta}});
        editor.dialogs.fileAnswers = {caminho};
        QVERIFY(ArquivoRelacionamento(editor.rel).BntImportarClick());
        QCOMPARE(mensagens(editor.dialogs), QStringList{kImportado});
        QCOMPARE(codigos(grade), esperado);
        QCOMPARE(grade.changeCount(), 1);
    }

    void filesOnTheDeductionPageDoNothing()
    {
        Editor editor;
        QVERIFY(editor.abre(TipoRelacao::Deducao));
        ArquivoRelacionamento arquivo(editor.rel);
        // On the deduction page both export and import return true and show no dialog, not even a
        // file chooser.
        QVERIFY(arquivo.BntExportarClick());
        QVERIFY(arquivo.BntImportarClick());
        QVERIFY(editor.dialogs.shown.isEmpty());
    }
};

// Creates the application and runs every private slot of TstRelacoes in order.
QTEST_MAIN(TstRelacoes)
#include "tst_relacoes.moc"
