// The SIOPE code list files, the code list window and the relation editor's window.
#include "BaseRelacionar.h"
#include "common/ScriptedDialogs.h"
#include "dataset/XmlPacket.h"
#include "relations/ListaSiope.h"
#include "relations/TextosRelacao.h"
#include "relations/ULista.h"
#include "relations/URelacionar.h"

#include "ui_ULista.h"
#include "ui_URelacionar.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace TextosRelacao;

// Registers TipoRelacao with Qt's meta-type system so that QTest::addColumn<TipoRelacao> and
// QFETCH can carry it as a data column in the editor's data-driven test.
Q_DECLARE_METATYPE(TipoRelacao)

class TstULista : public QObject
{
    Q_OBJECT

private:
    // Shared fixture built once in initTestCase: prepara returns an empty string on success,
    // built() gives its folders and database paths, and restaura puts the databases back as built
    // for tests that save.
    BaseRelacionar m_base;
    // Scratch folder for files the tests write themselves; QTemporaryDir deletes it with its
    // contents when the test object is destroyed.
    QTemporaryDir m_arquivos;
    // Full path of the receita code list inside the built code-list folder, set once in
    // initTestCase and loaded by the rule tests and every list window.
    QString m_receita;

    // Codes of the list's view.
    static QStringList codigosVistos(const ClientDataSet &lista)
    {
        // Walks rowCount, the rows the current filter lets through, not recordCount, so the result
        // is the outcome of the active search in view order.
        QStringList codigos;
        for (int linha = 0; linha < lista.rowCount(); ++linha)
            codigos << lista.valueAt(linha, lista.field(QStringLiteral("CODIGO"))).toString();
        return codigos;
    }

    // Counts the rows whose CODIGO begins with prefixo without relying on the window's own
    // filtering code, and without touching the original's filter or current position.
    static int comecandoCom(const ClientDataSet &lista, const QString &prefixo)
    {
        ClientDataSet copia;
        // The packet written from lista is read back into copia, so the filter set on the next
        // line applies to the copy only; write takes a non-const data set, hence the const_cast.
        XmlPacket::read(copia, XmlPacket::write(const_cast<ClientDataSet &>(lista)), QStringLiteral("lista"));
        copia.setFilter(Filter::beginsWith(QStringLiteral("CODIGO"), prefixo));
        return copia.rowCount();
    }

    // Loads the list before showing and waits until the window is exposed, so focus checks and key
    // events sent by the tests reach real, visible widgets.
    void carregaJanela(TFLista &janela)
    {
        janela.carrega(m_receita);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // prepara reports failure as a message; comparing it to an empty QString stops the whole
        // run with that message if the fixture cannot be built.
        QCOMPARE(m_base.prepara(), QString());
        m_receita = m_base.built().codeListFolder + ListaSiope::kReceita;
    }

    void init()
    {
        // Resets application-wide state before each test function, so settings or state left by
        // one test do not reach the next.
        AppControl::reset();
    }

    // ------------------------------------------------------------ the file rule

    void loadDeclaresTheFiveFieldsOrderedByCode()
    {
        ClientDataSet arquivo;
        // The source declares six plain text fields, including an extra OUTRO; the load must keep
        // five and give CODIGO and DESCRICAO fixed-width text definitions.
        arquivo.setFields({FieldDef::text("TIPO", 30), FieldDef::text("CODIGO", 30), FieldDef::text("DESCRICAO", 255),
                           FieldDef::text("CHAVE", 30), FieldDef::text("TAG", 30), FieldDef::text("OUTRO", 5)});
        // Codes are written out of order and "41 " carries a trailing space, so the check below
        // shows both ordering and the trimmed value: 42, "41 ", 40 come back as 40, 41, 42.
        for (const char *codigo : {"42", "41 ", "40"}) {
            arquivo.append();
            arquivo.setValue(QStringLiteral("CODIGO"), QString::fromLatin1(codigo));
            // A CHAVE starting with # marks a valid code rather than a heading, which is what lets
            // codigoValido accept "41" afterwards.
            arquivo.setValue(QStringLiteral("CHAVE"), QStringLiteral("#R"));
            arquivo.post();
        }
        const QString caminho = m_arquivos.filePath(QStringLiteral("lista.xml"));
        XmlPacket::save(arquivo, caminho);

        ClientDataSet lista;
        ListaSiope::carrega(lista, caminho);
        // OUTRO is gone, leaving TIPO, CODIGO, DESCRICAO, CHAVE and TAG; CODIGO sits at index 1
        // and DESCRICAO at 2.
        QCOMPARE(lista.fieldCount(), 5);
        QCOMPARE(lista.fieldDef(1), FieldDef::fixedText(QStringLiteral("CODIGO"), 30));
        QCOMPARE(lista.fieldDef(2), FieldDef::fixedText(QStringLiteral("DESCRICAO"), 255));
        QCOMPARE(codigosVistos(lista), (QStringList{"40", "41", "42"}));
        QVERIFY(ListaSiope::codigoValido(lista, QStringLiteral("41")));
        // The loaded list is read-only: append returns false instead of adding a row.
        QVERIFY(!lista.append());
    }

    void loadRefusesWhatIsNoCodeList_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        // Two files that are not code lists: semicolon text that is no XML packet at all, and a
        // well-formed packet whose fields lack CHAVE.
        QTest::newRow("não é um pacote") << QByteArray("TIPO;CODIGO\n");
        QTest::newRow("sem CHAVE") << QByteArray(
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"TIPO\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"CODIGO\" fieldtype=\"string\" "
            "WIDTH=\"30\"/><FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"255\"/><FIELD attrname=\"TAG\" "
            "fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW CODIGO=\"41\"/></ROWDATA>"
            "</DATAPACKET>");
    }

    void loadRefusesWhatIsNoCodeList()
    {
        QFETCH(QByteArray, conteudo);
        const QString caminho = m_arquivos.filePath(QStringLiteral("ruim.xml"));
        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(conteudo);
        arquivo.close();

        ClientDataSet lista;
        // Loads the real list first, so the refused load is checked against a data set that
        // already holds rows.
        ListaSiope::carrega(lista, m_receita);
        const int linhas = lista.rowCount();
        try {
            ListaSiope::carrega(lista, caminho);
            QFAIL("carregou um arquivo que não é uma lista");
        } catch (const SiopeError &e) {
            // The error message must name the refused path, so the user can tell which file was
            // wrong.
            QVERIFY2(e.message().contains(caminho), qPrintable(e.message()));
        }
        // A refused file leaves the earlier contents in place: the row count before and after must
        // match.
        QCOMPARE(lista.rowCount(), linhas);
    }

    void headings_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<bool>("titulo");
        // Only an empty CHAVE or exactly "N" marks a heading; lowercase n, S, #R and NN do not, so
        // the test is case-sensitive and on the whole string.
        QTest::newRow("vazia") << "" << true;
        QTest::newRow("N") << "N" << true;
        QTest::newRow("n minúsculo") << "n" << false;
        QTest::newRow("S") << "S" << false;
        QTest::newRow("#R") << "#R" << false;
        QTest::newRow("NN") << "NN" << false;
    }

    void headings()
    {
        QFETCH(QString, chave);
        QFETCH(bool, titulo);
        QCOMPARE(ListaSiope::titulo(chave), titulo);
    }

    void validCodes_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("valido");
        // Against the real receita list, only a row whose CHAVE starts with # is valid; headings
        // (N or empty CHAVE) and CHAVE S rows are refused, and matching is on the whole code, so a
        // prefix or a longer string fails.
        QTest::newRow("CHAVE começando com #") << "41112020000" << true;
        QTest::newRow("título N") << "41113000000" << false;
        QTest::newRow("título de CHAVE vazia") << "42000000000" << false;
        QTest::newRow("CHAVE S") << "41325010515" << false;
        QTest::newRow("começo de um código válido") << "4111202" << false;
        QTest::newRow("código válido com algo a mais") << "411120200001" << false;
        QTest::newRow("fora da lista") << "41990990000" << false;
        QTest::newRow("vazio") << "" << false;
    }

    void validCodes()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, valido);
        ClientDataSet lista;
        ListaSiope::carrega(lista, m_receita);
        QCOMPARE(ListaSiope::codigoValido(lista, codigo), valido);
        // An empty data set has no rows, so even a code valid in the real list is refused there.
        QVERIFY(!ListaSiope::codigoValido(ClientDataSet(), QStringLiteral("41112020000")));
    }

    void search_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QStringList>("achados");
        // The code filter is a prefix match: "41721" leaves exactly these five codes, in code
        // order.
        QTest::newRow("prefixo do código") << "41721" << ""
                                            << QStringList{"41721010200", "41721013200", "41721350100", "41721350200",
                                                           "41721350400"};
        // The description matches anywhere in the text with case folded for a-z only, so the
        // accented "DEDUçõES" is kept as typed and finds nothing.
        QTest::newRow("descrição em qualquer lugar, a-z sem caixa") << "" << "fundeb"
                                                                     << QStringList{"41724010000", "49721010200"};
        QTest::newRow("acentos ficam como digitados") << "" << "DEDUçõES" << QStringList{};
        // With both given, only the code counts: "4172401" yields 41724010000 even though "icms"
        // alone finds 41722010100.
        QTest::newRow("o código vence a descrição") << "4172401" << "icms" << QStringList{"41724010000"};
        // An apostrophe and a percent sign are taken as plain characters: neither breaks the
        // filter nor acts as a wildcard, and both find nothing.
        QTest::newRow("apóstrofo não quebra a pesquisa") << "" << "d'agua" << QStringList{};
        QTest::newRow("% é só um caractere") << "%" << "" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, descricao);
        QFETCH(QStringList, achados);
        ClientDataSet lista;
        ListaSiope::carrega(lista, m_receita);
        ListaSiope::pesquisa(lista, codigo, descricao);
        QCOMPARE(codigosVistos(lista), achados);
        // Two empty arguments clear the search, so every record shows again and rowCount equals
        // recordCount.
        ListaSiope::pesquisa(lista, QString(), QString());
        QCOMPARE(lista.rowCount(), lista.recordCount());
    }

    // ------------------------------------------------------------ the code list window

    void opensNarrowedAndFollowsTheCodeBox()
    {
        TFLista janela;
        carregaJanela(janela);
        // setCodigo fills the code box and narrows the list to codes starting with it, while the
        // box keeps focus for further typing.
        janela.setCodigo(QStringLiteral("41"));
        QCOMPARE(janela.form()->edCodigo->text(), QStringLiteral("41"));
        QCOMPARE(janela.cdsDados.rowCount(), comecandoCom(janela.cdsDados, QStringLiteral("41")));
        QVERIFY(janela.form()->edCodigo->hasFocus());
        // Each key typed into the code box refilters at once; after 7, 2 and 1 the box reads
        // "41721" and the same five rows as the prefix search remain.
        for (const QString &tecla : {QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("1")}) {
            QTest::keyClicks(janela.form()->edCodigo, tecla);
            QCOMPARE(janela.cdsDados.rowCount(), comecandoCom(janela.cdsDados, janela.form()->edCodigo->text()));
        }
        QCOMPARE(janela.cdsDados.rowCount(), 5);

        // While the code box holds text, a typed description changes nothing, because the code
        // filter wins.
        QTest::keyClicks(janela.form()->edPesquisa, QStringLiteral("fundeb"));
        QCOMPARE(janela.cdsDados.rowCount(), 5);  // the code box still counts
        // Clearing the code box refilters immediately, and the pending "fundeb" now applies,
        // giving its two matches.
        janela.form()->edCodigo->clear();
        QCOMPARE(codigosVistos(janela.cdsDados), (QStringList{"41724010000", "49721010200"}));
        // Clearing the description box does not refilter by itself; only Enter does, and then
        // every record shows, while the window stays open without a result.
        janela.form()->edPesquisa->clear();
        QCOMPARE(janela.cdsDados.rowCount(), 2);  // a description search waits for Enter
        QTest::keyClick(janela.form()->edPesquisa, Qt::Key_Return);
        QCOMPARE(janela.cdsDados.rowCount(), janela.cdsDados.recordCount());
        QVERIFY(janela.isVisible());
        QCOMPARE(janela.result(), 0);
    }

    void descriptionSearchOnEnterOrPesquisa_data()
    {
        QTest::addColumn<bool>("botao");
        QTest::newRow("Enter") << false;
        QTest::newRow("Pesquisa") << true;
    }

    void descriptionSearchOnEnterOrPesquisa()
    {
        QFETCH(bool, botao);
        TFLista janela;
        carregaJanela(janela);
        // Typing "icms" alone leaves the full list; the search runs only on Enter in the box or a
        // click on BitPesquisar, and neither closes the window.
        QTest::keyClicks(janela.form()->edPesquisa, QStringLiteral("icms"));
        QCOMPARE(janela.cdsDados.rowCount(), janela.cdsDados.recordCount());
        if (botao)
            janela.form()->BitPesquisar->click();
        else
            QTest::keyClick(janela.form()->edPesquisa, Qt::Key_Enter);
        QCOMPARE(codigosVistos(janela.cdsDados), QStringList{"41722010100"});
        QVERIFY(janela.isVisible());
    }

    void enterInTheListAcceptsAnyRow()
    {
        TFLista janela;
        carregaJanela(janela);
        // "417" makes its first row current, 41700000000 with CHAVE "N"; Enter in the grid accepts
        // even this heading, unlike a double-click.
        janela.setCodigo(QStringLiteral("417"));
        QCOMPARE(janela.chave(), QStringLiteral("N"));  // 41700000000 is a heading
        QTest::keyClick(janela.form()->DBGrid1, Qt::Key_Return);
        QCOMPARE(janela.result(), int(QDialog::Accepted));
        QCOMPARE(janela.codigo(), QStringLiteral("41700000000"));
    }

    void doubleClick_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("aceita");
        // Double-click accepts only rows that are not headings: an N or empty-CHAVE row shows
        // kContaTitulo with caption kAtencao and keeps the window open on the same code, while a
        // CHAVE S row is accepted here although codigoValido refuses it.
        QTest::newRow("título") << "41700000000" << false;
        QTest::newRow("título de CHAVE vazia") << "40000000000" << false;
        QTest::newRow("código") << "41721010200" << true;
        QTest::newRow("código de CHAVE S") << "41325010515" << true;
    }

    void doubleClick()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, aceita);
        ScriptedDialogs dialogs;
        TFLista janela;
        carregaJanela(janela);
        janela.setCodigo(codigo);
        // Calls the handler directly; it acts on the current row, which setCodigo left on the
        // first match.
        janela.DBGrid1DblClick();
        QCOMPARE(janela.isVisible(), !aceita);
        QCOMPARE(janela.result(), aceita ? int(QDialog::Accepted) : 0);
        QCOMPARE(dialogs.texts(), aceita ? QStringList() : QStringList{kContaTitulo});
        if (!aceita) {
            QCOMPARE(dialogs.shown[0].caption, kAtencao);
            QCOMPARE(janela.codigo(), codigo);
        }
    }

    void arrowDownMovesToTheListKeepingTheRow()
    {
        TFLista janela;
        carregaJanela(janela);
        // Row 3 is made current first; Down moves focus from the search box to the grid without
        // also moving the row.
        janela.cdsDados.setPosition(3);
        QTest::keyClick(janela.form()->edPesquisa, Qt::Key_Down);
        QVERIFY(janela.form()->DBGrid1->hasFocus());
        QCOMPARE(janela.cdsDados.position(), 3);
    }

    void anEmptyListAcceptedReadsEmpty()
    {
        TFLista janela;
        carregaJanela(janela);
        // "999" matches nothing, yet OK still accepts, and chave and codigo then read as empty
        // strings.
        janela.setCodigo(QStringLiteral("999"));
        QCOMPARE(janela.cdsDados.rowCount(), 0);
        janela.form()->btnOK->click();
        QCOMPARE(janela.result(), int(QDialog::Accepted));
        QCOMPARE(janela.chave(), QString());
        QCOMPARE(janela.codigo(), QString());
    }

    void escCancels()
    {
        TFLista janela;
        carregaJanela(janela);
        // Escape in the code box rejects the dialog and hides it.
        QTest::keyClick(janela.form()->edCodigo, Qt::Key_Escape);
        QVERIFY(!janela.isVisible());
        QCOMPARE(janela.result(), int(QDialog::Rejected));
    }

    void helpBox()
    {
        ScriptedDialogs dialogs;
        TFLista janela;
        carregaJanela(janela);
        // The help button shows kAjudaLista in one information box captioned "ATENÇÃO" and leaves
        // the window open.
        janela.form()->spHelp->click();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].text, kAjudaLista);
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("ATENÇÃO"));
        QCOMPARE(dialogs.shown[0].icon, Dialogs::Icon::Information);
        QVERIFY(janela.isVisible());
    }

    void listColours()
    {
        TFLista janela;
        carregaJanela(janela);
        // After narrowing to "4111", the current row is drawn in kCorSelecao, another heading in
        // kCorTitulo, and codes alternate kCorImpar and kCorPar; the selection colour follows the
        // current row, but bold does not: row 2, a code, is current and not bold.
        janela.setCodigo(QStringLiteral("4111"));
        // 41110000000 (heading, current), 41112000000 (heading), 41112020000, 41112043100 ...
        QAbstractItemModel *model = janela.form()->DBGrid1->model();
        // Column 1 of the grid's model; BackgroundRole and FontRole give the colour and font the
        // grid draws for that row.
        auto fundo = [&](int linha) { return model->index(linha, 1).data(Qt::BackgroundRole).value<QColor>(); };
        auto negrito = [&](int linha) { return model->index(linha, 1).data(Qt::FontRole).value<QFont>().bold(); };
        QCOMPARE(fundo(0), TFLista::kCorSelecao);
        QVERIFY(negrito(0));
        QCOMPARE(fundo(1), TFLista::kCorTitulo);
        QCOMPARE(fundo(2), TFLista::kCorImpar);
        QCOMPARE(fundo(3), TFLista::kCorPar);
        janela.cdsDados.setPosition(2);
        QCOMPARE(fundo(2), TFLista::kCorSelecao);
        QVERIFY(!negrito(2));
    }

    // ------------------------------------------------------------ the editor's window

    void menuItemsPrepareTheEditor_data()
    {
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("botoes");
        // Each type sets its own title; dedução hides BitRelacionar, BntExportar and BntImportar,
        // while receita and despesa show them.
        QTest::newRow("receita") << TipoRelacao::Receita << "Relacionamento dos Códigos SIOPE [RECEITA]" << true;
        QTest::newRow("dedução") << TipoRelacao::Deducao << "Relacionamento dos Códigos SIOPE [RECEITA DEDUÇÃO]"
                                 << false;
        QTest::newRow("despesa") << TipoRelacao::Despesa << "Relacionamento dos Códigos SIOPE [DESPESA]" << true;
    }

    void menuItemsPrepareTheEditor()
    {
        QFETCH(TipoRelacao, tipo);
        QFETCH(QString, titulo);
        QFETCH(bool, botoes);
        ScriptedDialogs dialogs;
        Tdm tdm;
        TFRelacionar janela(tdm);
        janela.preparaAbertura(tipo);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        Ui::TFRelacionar *ui = janela.form();
        QCOMPARE(ui->lblTitulo->text(), titulo);
        // The type tab bar is hidden, so only preparaAbertura chooses the page, and tipoDaPagina
        // reports the choice.
        QVERIFY(!ui->RzPageControlTipo->tabBar()->isVisible());
        QCOMPARE(janela.tipoDaPagina(), tipo);
        QCOMPARE(ui->BitRelacionar->isVisible(), botoes);
        QCOMPARE(ui->BntExportar->isVisible(), botoes);
        QCOMPARE(ui->BntImportar->isVisible(), botoes);
        QCOMPARE(janela.relacionamento().tipo(), tipo);
        QCOMPARE(ui->RzPageControlR->tabText(0), QStringLiteral("Bimestral/Anual - Exercicio Atual - 2015"));
        QCOMPARE(ui->RzPageControlA->tabText(1),
                 QStringLiteral("Anual - Exercicio Seguinte (Valores Orçados) - 2016"));
        // The following exercise's sub-page is offered here; the test below shows it hidden once
        // that database is missing.
        QVERIFY(ui->RzPageControlD->isTabVisible(1));
        const int linhas = janela.relacionamento().gradeAtiva().rowCount();
        // The status bar's label reads the active grid's row count followed by
        // kRegistrosEncontrados.
        QCOMPARE(janela.findChild<QStatusBar *>()->findChild<QLabel *>()->text(),
                 QString::number(linhas) + kRegistrosEncontrados);
        QVERIFY(dialogs.shown.isEmpty());
    }

    void f2ThroughTheListWindow()
    {
        ScriptedDialogs dialogs;
        Tdm tdm;
        TFRelacionar janela(tdm);
        janela.preparaAbertura(TipoRelacao::Receita);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        ClientDataSet &grade = janela.relacionamento().cdsRECEITA;
        // Puts the receita grid on FICHA 3 before Shift+F2 opens the list window for it.
        QVERIFY(grade.locate({QStringLiteral("FICHA")}, {3}));

        QString prefixo, status;
        // The list window runs modally, so the key press below does not return until it closes; a
        // zero timer queues this lambda to run inside that modal loop, where it records how the
        // list opened, picks 41721350100 and accepts with Enter.
        QTimer::singleShot(0, this, [&] {
            auto *lista = qobject_cast<TFLista *>(QApplication::activeModalWidget());
            QVERIFY(lista);
            prefixo = lista->form()->edCodigo->text();
            status = lista->form()->lblStatus->text();
            QVERIFY(lista->cdsDados.locate({QStringLiteral("CODIGO")}, {QStringLiteral("41721350100")}));
            QTest::keyClick(lista->form()->DBGrid1, Qt::Key_Return);
        });
        QTest::keyClick(janela.form()->DBGridR_BIM, Qt::Key_F2, Qt::ShiftModifier);
        // The list opened narrowed to "41721" with a status starting "1721.01.02.00 - "; after
        // accepting, FICHA 3 and 4 both hold the chosen code, two changes are pending, and no
        // dialog appeared.
        QCOMPARE(prefixo, QStringLiteral("41721"));
        QVERIFY(status.startsWith(QStringLiteral("1721.01.02.00 - ")));
        QCOMPARE(codigoDaFicha(grade, 3), QStringLiteral("41721350100"));
        QCOMPARE(codigoDaFicha(grade, 4), QStringLiteral("41721350100"));
        QCOMPARE(grade.changeCount(), 2);
        QVERIFY(dialogs.shown.isEmpty());
    }

    void aSubPageThatCannotOpenStaysUnselected()
    {
        const QString seguinte = m_base.built().followingDb;
        // Renaming the following exercise's database away makes that sub-page unable to open; it
        // is renamed back after the window's scope closes so later tests find it.
        QVERIFY(QFile::rename(seguinte, seguinte + QStringLiteral(".fora")));
        ScriptedDialogs dialogs;
        {
            Tdm tdm;
            TFRelacionar janela(tdm);
            janela.preparaAbertura(TipoRelacao::Deducao);
            janela.show();
            QVERIFY(QTest::qWaitForWindowExposed(&janela));
            Ui::TFRelacionar *ui = janela.form();
            // For dedução the R and D following tabs are hidden, but A's still shows; selecting it
            // fails, the index returns to 0, the exercise stays Atual, and one "Aviso" dialog
            // appears.
            QVERIFY(!ui->RzPageControlR->isTabVisible(1));
            QVERIFY(!ui->RzPageControlD->isTabVisible(1));
            QVERIFY(ui->RzPageControlA->isTabVisible(1));
            ui->RzPageControlA->setCurrentIndex(1);
            QCOMPARE(ui->RzPageControlA->currentIndex(), 0);
            QCOMPARE(janela.relacionamento().exercicio(), Exercicio::Atual);
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Aviso"));
        }
        QVERIFY(QFile::rename(seguinte + QStringLiteral(".fora"), seguinte));
    }

    // The unsaved-changes question comes while the page being left is still the one
    // shown; the other sub-page shows, freshly loaded, only once the answer allows it.
    void theQuestionComesBeforeTheSubPageChanges_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<int>("salvos");
        QTest::newRow("No") << int(Dialogs::No) << 0;
        QTest::newRow("Yes") << int(Dialogs::Yes) << 1;
    }

    void theQuestionComesBeforeTheSubPageChanges()
    {
        QFETCH(int, resposta);
        QFETCH(int, salvos);
        // Starts from the built databases, since the Yes row saves.
        QVERIFY(m_base.restaura());
        {
            ScriptedDialogs dialogs;
            // Scripted answer to the unsaved-changes question.
            dialogs.answers = {Dialogs::Button(resposta)};
            Tdm tdm;
            TFRelacionar janela(tdm);
            janela.preparaAbertura(TipoRelacao::Receita);
            janela.show();
            QVERIFY(QTest::qWaitForWindowExposed(&janela));
            QTabWidget *paginas = janela.form()->RzPageControlR;
            Relacionamento &rel = janela.relacionamento();
            // Clearing a field on row 1 leaves one pending change; emptying cdsRECEITA_S lets the
            // test see the following data reloaded afterwards.
            rel.cdsRECEITA.setPosition(1);
            janela.LimparaCampo1Click();
            rel.cdsRECEITA_S.clear();

            struct Visto
            {
                // Defaults are the opposite of the expected values, so if onShown never runs every
                // check below fails.
                int indice = -1;
                bool paginaAtualVisivel = false;
                bool seguinteVisivel = true;
                int linhasSeguinte = -1;
            } visto;
            dialogs.onShown = [&](const ScriptedDialogs::Shown &) {
                visto = {paginas->currentIndex(), janela.form()->DBGridR_BIM->isVisible(),
                         janela.form()->DBGridR_ANU->isVisible(), rel.cdsRECEITA_S.rowCount()};
            };
            QTabBar *abas = paginas->tabBar();
            // Clicks the tab bar as a user would, rather than calling setCurrentIndex.
            QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(1).center());

            QCOMPARE(dialogs.texts(), QStringList{kDadosSemGravar});
            QCOMPARE(visto.indice, 0);
            QVERIFY(visto.paginaAtualVisivel);
            QVERIFY(!visto.seguinteVisivel);
            QCOMPARE(visto.linhasSeguinte, 0);
            // Whatever the answer, the switch completes with the following data reloaded; Yes
            // saves the pending change (count 0), while No keeps it pending (count 1).
            QCOMPARE(paginas->currentIndex(), 1);
            QVERIFY(janela.form()->DBGridR_ANU->isVisible());
            QCOMPARE(rel.exercicio(), Exercicio::Seguinte);
            QVERIFY(rel.cdsRECEITA_S.rowCount() > 0);
            QCOMPARE(rel.cdsRECEITA.changeCount(), 1 - salvos);
        }
        // Back as built: a save went to the database.
        QVERIFY(m_base.restaura());
    }

    void escAsksButTheCloseBoxDoesNot_data()
    {
        QTest::addColumn<bool>("esc");
        QTest::newRow("Esc") << true;
        QTest::newRow("caixa de fechar") << false;
    }

    void escAsksButTheCloseBoxDoesNot()
    {
        QFETCH(bool, esc);
        ScriptedDialogs dialogs;
        // Answers No, so Escape closes the window without saving.
        dialogs.answers = {Dialogs::No};
        Tdm tdm;
        TFRelacionar janela(tdm);
        janela.preparaAbertura(TipoRelacao::Receita);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.relacionamento().cdsRECEITA.setPosition(1);
        janela.LimparaCampo1Click();
        QCOMPARE(janela.relacionamento().cdsRECEITA.changeCount(), 1);
        // Escape asks kDadosSemGravar before closing; close() shuts the window without asking,
        // even with a change pending.
        if (esc)
            QTest::keyClick(&janela, Qt::Key_Escape);
        else
            janela.close();
        QVERIFY(!janela.isVisible());
        QCOMPARE(dialogs.texts(), esc ? QStringList{kDadosSemGravar} : QStringList());
    }
};

// Creates the application object the widgets need and runs the private slots in declaration order,
// calling init before each test function.
QTEST_MAIN(TstULista)
#include "tst_ulista.moc"
