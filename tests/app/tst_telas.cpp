// Every window at the size its form gives, on the demo and on the large municipality:
// the faces the forms name, the widest code and ficha of each grid column inside its
// cell, and every caption inside its control.
#include "DatabaseBuilder.h"
#include "app/UPrincipalSIOPE.h"
#include "common/DemoFixture.h"
#include "common/Legendas.h"
#include "common/ScriptedDialogs.h"
#include "frame/Configuracao.h"
#include "frame/Grade.h"
#include "frame/LocalizaEmpresa.h"
#include "frame/UAguardeVista.h"
#include "frame/Udm.h"
#include "generation/UGeraAnual.h"
#include "relations/ListaSiope.h"
#include "relations/UEDInfantil.h"
#include "relations/ULista.h"
#include "relations/URelacionar.h"
#include "relations/UVinculo.h"

#include "ui_UGeraAnual.h"
#include "ui_URelacionar.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(TipoRelacao)

namespace {

// The column keeps the form's cell width and holds its widest value.
bool colunaCabe(const QTableView *grade, int coluna, int larguraDaCelula, QString &falha)
{
    if (grade->model()->rowCount() == 0) {
        falha = QStringLiteral("%1: no rows").arg(grade->objectName());
        return false;
    }
    if (grade->columnWidth(coluna) != larguraDaSecao(grade, larguraDaCelula)) {
        falha = QStringLiteral("%1 column %2 is %3 px wide, the form says %4")
                    .arg(grade->objectName()).arg(coluna).arg(grade->columnWidth(coluna)).arg(larguraDaCelula);
        return false;
    }
    const MaisLargo m = maisLargo(grade, coluna);
    if (m.largura + 2 * CelulaDaGrade::kMargem > larguraDaCelula) {
        falha = grade->objectName() + QStringLiteral(": ")
                + descreve(m.texto, m.largura + 2 * CelulaDaGrade::kMargem, larguraDaCelula);
        return false;
    }
    return true;
}

void verificaLegendas(QWidget *janela, const QStringList &rotulosDeDados = {})
{
    const QStringList falhas = legendasCortadas(janela, rotulosDeDados);
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("; "))));
}

void mostra(QWidget &janela, int largura, int altura)
{
    janela.resize(largura, altura);
    janela.show();
}

} // namespace

class TstTelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;
    QTemporaryDir m_pastaGrande;
    BuiltExercise m_grande;

    void municipios()
    {
        QTest::addColumn<bool>("grande");
        QTest::newRow("demo") << false;
        QTest::newRow("large municipality") << true;
    }

    void usa(bool grande)
    {
        if (grande)
            definePastaPrograma(m_pastaGrande.path() + QLatin1Char('/'));
        else
            m_demo->use();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_demo = std::make_unique<DemoFixture>();
        BuildOptions grande;
        grande.folder = m_pastaGrande.path();
        grande.large = true;
        m_grande = buildExercise(grande);
    }

    // The faces and sizes the forms name, as installed here.
    void formsUseTheirFaces()
    {
        ScriptedDialogs dialogs;
        m_demo->use();
        Tdm tdm;
        struct Esperado
        {
            QWidget *controle;
            const char *familia;
            int pixels;
            bool negrito;
        };
        TfrmGerarAnual geracao(tdm);
        TFrmPesquisaEmpresa pesquisa(tdm);
        TFRelacionar editor(tdm);
        TFLista lista;
        TFrmVinculo vinculos(tdm);
        TfrmEDInfantil infantil(tdm);
        TfrmAguardeVista aguarde;
        const QList<Esperado> esperados = {
            {geracao.form()->edCaminho, "Tahoma", 11, false},
            {geracao.form()->lstStatus, "DejaVu Sans", 11, false},
            {geracao.form()->lblLegenda3, "Liberation Sans", 11, false},
            {pesquisa.findChild<QTableView *>(QStringLiteral("gridpesquisa")), "Tahoma", 11, false},
            {editor.form()->DBGridD_BIM, "Tahoma", 11, false},
            // The titles are drawn in the font of the header's viewport.
            {editor.form()->DBGridD_BIM->horizontalHeader()->viewport(), "Tahoma", 11, true},
            {lista.findChild<QTableView *>(QStringLiteral("DBGrid1")), "Tahoma", 11, false},
            {lista.findChild<QLineEdit *>(QStringLiteral("edCodigo")), "Tahoma", 13, true},
            {vinculos.findChild<QWidget *>(QStringLiteral("CheckVINCULO")), "Tahoma", 11, false},
            {infantil.findChild<QTableView *>(QStringLiteral("DBGrid1")), "Tahoma", 11, false},
            {infantil.findChild<QLabel *>(QStringLiteral("RzLabel1")), "Tahoma", 13, true},
            {aguarde.lblCaption(), "Tahoma", 16, true},
        };
        for (const Esperado &e : esperados) {
            QVERIFY(e.controle);
            e.controle->ensurePolished();
            const QFontInfo fonte(e.controle->font());
            const QString onde = e.controle->window()->metaObject()->className() + QLatin1Char('.') + e.controle->objectName();
            QVERIFY2(fonte.family() == QLatin1String(e.familia), qPrintable(onde + QLatin1Char(' ') + fonte.family()));
            QVERIFY2(fonte.pixelSize() == e.pixels, qPrintable(onde + QLatin1Char(' ') + QString::number(fonte.pixelSize())));
            QVERIFY2(fonte.bold() == e.negrito, qPrintable(onde));
        }
    }

    void entitySearch_data() { municipios(); }
    void entitySearch()
    {
        QFETCH(bool, grande);
        usa(grande);
        ScriptedDialogs dialogs;
        Tdm tdm;
        TFrmPesquisaEmpresa janela(tdm);
        mostra(janela, 512, 297);
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        auto *grade = janela.findChild<QTableView *>(QStringLiteral("gridpesquisa"));
        QString falha;
        QVERIFY2(colunaCabe(grade, 0, 64, falha), qPrintable(falha));
        QCOMPARE(grade->columnWidth(1), larguraDaSecao(grade, 413));
        QVERIFY(!grade->horizontalScrollBar()->isVisible());
        verificaLegendas(&janela);
        QVERIFY(dialogs.shown.isEmpty());
    }

    void relationEditor_data()
    {
        QTest::addColumn<bool>("grande");
        QTest::addColumn<TipoRelacao>("tipo");
        QTest::addColumn<int>("larguraConta");
        for (bool grande : {false, true}) {
            const char *municipio = grande ? "large municipality" : "demo";
            QTest::addRow("%s, revenue", municipio) << grande << TipoRelacao::Receita << 88;
            QTest::addRow("%s, deduction", municipio) << grande << TipoRelacao::Deducao << 88;
            QTest::addRow("%s, expense", municipio) << grande << TipoRelacao::Despesa << 81;
        }
    }

    // Both sub-pages of each kind: the SIOPE code, the ficha and the account code.
    void relationEditor()
    {
        QFETCH(bool, grande);
        QFETCH(TipoRelacao, tipo);
        QFETCH(int, larguraConta);
        usa(grande);
        ScriptedDialogs dialogs;
        Tdm tdm;
        TFRelacionar janela(tdm);
        janela.preparaAbertura(tipo);
        mostra(janela, 831, 643);
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QTabWidget *paginas = janela.form()->RzPageControlTipo->currentWidget()->findChild<QTabWidget *>();
        for (int subPagina : {0, 1}) {
            paginas->setCurrentIndex(subPagina);
            QCOMPARE(paginas->currentIndex(), subPagina);
            auto *grade = paginas->currentWidget()->findChild<QTableView *>();
            QString falha;
            QVERIFY2(colunaCabe(grade, 0, 114, falha), qPrintable(falha));
            QVERIFY2(colunaCabe(grade, 1, 41, falha), qPrintable(falha));
            QVERIFY2(colunaCabe(grade, 2, larguraConta, falha), qPrintable(falha));
            verificaLegendas(&janela, {QStringLiteral("lblTitulo")});
        }
        QVERIFY(dialogs.shown.isEmpty());
    }

    void codeList_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("revenue") << "SIOPE_RECEITA.XML";
        QTest::newRow("expense 2014") << "SIOPE_DESPESA_2014.XML";
        QTest::newRow("expense 2015") << "SIOPE_DESPESA_2015.XML";
    }

    void codeList()
    {
        QFETCH(QString, arquivo);
        TFLista janela;
        janela.carrega(m_demo->built.codeListFolder + arquivo);
        janela.setTitulo(QStringLiteral("Lista de Códigos da Receita do SIOPE"));
        janela.setStatus(QStringLiteral("1721.01.02.00.01 - COTA-PARTE DO FPM - 1% DE DEZEMBRO"));
        janela.setCodigo(QString());
        mostra(janela, 743, 457);
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        auto *grade = janela.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QVERIFY(grade->model()->rowCount() > 10);
        QString falha;
        QVERIFY2(colunaCabe(grade, 0, 96, falha), qPrintable(falha));
        verificaLegendas(&janela, {QStringLiteral("pNome"), QStringLiteral("lblStatus")});
    }

    void fundingLinks()
    {
        m_demo->use();
        ScriptedDialogs dialogs;
        Tdm tdm;
        TFrmVinculo janela(tdm);
        mostra(janela, 487, 425);
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QVERIFY(!janela.itens().isEmpty());
        verificaLegendas(&janela);
        QVERIFY(dialogs.shown.isEmpty());
    }

    void function365_data() { municipios(); }
    void function365()
    {
        QFETCH(bool, grande);
        usa(grande);
        ScriptedDialogs dialogs;
        Tdm tdm;
        TfrmEDInfantil janela(tdm);
        mostra(janela, 710, 406);
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        auto *grade = janela.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QString falha;
        QVERIFY2(colunaCabe(grade, 2, 31, falha), qPrintable(falha));
        QVERIFY2(colunaCabe(grade, 3, 53, falha), qPrintable(falha));
        // "Pré-Escola" is wider here than its 52 pixels: the flag columns grow by what
        // their titles need and the last column gives it back.
        int total = 0;
        for (int coluna = 0; coluna < 6; ++coluna)
            total += grade->columnWidth(coluna);
        QVERIFY(grade->columnWidth(0) >= larguraDaSecao(grade, 52));
        QCOMPARE(total, 6 + 52 + 52 + 31 + 53 + 210 + 267);
        QVERIFY(!grade->horizontalScrollBar()->isVisible());
        verificaLegendas(&janela);
        QVERIFY(dialogs.shown.isEmpty());
    }

    // The frame on a small screen and the generation window inside it, after a whole
    // run: the status list's counts and dates, the legend's texts before the next
    // picture.
    void generation_data() { municipios(); }
    void generation()
    {
        QFETCH(bool, grande);
        usa(grande);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        TfrmPrincipalSIOPE2015 principal(tdm, {QStringLiteral("qv"), QStringLiteral("maria.aparecida")});
        mostra(principal, 1024, 768);
        QVERIFY(QTest::qWaitForWindowExposed(&principal));
        principal.spGeraClick();
        auto *geracao = principal.findChild<TfrmGerarAnual *>();
        QVERIFY(geracao);
        QTemporaryDir saida;
        geracao->form()->edCaminho->setText(saida.path() + QStringLiteral("/SIOPE.csv"));
        geracao->btnGeraArqClick();
        QVERIFY2(dialogs.texts().contains(QStringLiteral("Arquivos Gerados Com Sucesso!")),
                 qPrintable(dialogs.texts().join(QLatin1Char('|'))));

        QTreeWidget *lista = geracao->form()->lstStatus;
        QCOMPARE(lista->topLevelItemCount(), 9);
        const int larguras[] = {440, 80, 80, 45};
        const int margem = lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1;
        for (int coluna = 0; coluna < 4; ++coluna) {
            QCOMPARE(lista->columnWidth(coluna), larguras[coluna]);
            // The block title comes after its state picture.
            const int antes = coluna == 0 ? 16 + 2 * margem : 0;
            for (int linha = 0; linha < lista->topLevelItemCount(); ++linha) {
                const QString texto = lista->topLevelItem(linha)->text(coluna);
                const int precisa = antes + lista->fontMetrics().horizontalAdvance(texto) + 2 * margem;
                QVERIFY2(precisa <= larguras[coluna], qPrintable(descreve(texto, precisa, larguras[coluna])));
            }
        }
        const QLabel *textos[] = {geracao->form()->lblLegenda1, geracao->form()->lblLegenda0,
                                  geracao->form()->lblLegenda2, geracao->form()->lblLegenda3};
        const QLabel *figuras[] = {geracao->form()->imgLegenda0, geracao->form()->imgLegenda2,
                                   geracao->form()->imgLegenda3};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(textos[i]->x() + textos[i]->sizeHint().width() <= figuras[i]->x(), qPrintable(textos[i]->text()));
        verificaLegendas(&principal, {QStringLiteral("lblNome"), QStringLiteral("lblStatus"),
                                      QStringLiteral("StatusPanel0"), QStringLiteral("StatusPanel1"),
                                      QStringLiteral("StatusPanel2"), QStringLiteral("StatusPanel3")});
    }
};

QTEST_MAIN(TstTelas)
#include "tst_telas.moc"
