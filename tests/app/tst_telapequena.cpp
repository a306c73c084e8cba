// Every window on a small screen of a scaled desktop, as CTest runs it: a 1366x768
// screen at 150 %, headless (tst_telapequena) and under a real X server with a window
// manager (tst_telapequena_openbox), where the frame is the window manager's. Each
// window lies whole inside the screen's available area, frame included, with every
// button and status bar in sight; the windows the suite centres are centred, frame
// included; message boxes keep whole the lines a Windows box keeps; texts and pictures
// come in the screen's own pixels. It holds on any screen and scale it is run on.
#include "app/UPrincipalSIOPE.h"
#include "common/DemoFixture.h"
#include "common/Legendas.h"
#include "common/ScriptedDialogs.h"
#include "base/WorkerThread.h"
#include "frame/Aparencia.h"
#include "frame/Grade.h"
#include "frame/JanelasNaTela.h"
#include "frame/LocalizaEmpresa.h"
#include "frame/UAguardeVista.h"
#include "frame/Udm.h"
#include "generation/UGeraAnual.h"
#include "relations/UEDInfantil.h"
#include "relations/ULista.h"
#include "relations/URelacionar.h"
#include "relations/UVinculo.h"

#include "ui_URelacionar.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

enum class Janela {
    Principal,
    Geracao,
    Pesquisa,
    Aguarde,
    RelacaoReceita,
    RelacaoDeducao,
    RelacaoDespesa,
    Lista,
    Vinculos,
    Funcao365,
};

QString texto(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool xcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

qreal razao(const QWidget *janela)
{
    return janela->screen()->devicePixelRatio();
}

bool emoldurada(const QWidget *janela)
{
    return janela->windowFlags().testFlag(Qt::FramelessWindowHint) || janela->frameGeometry() != janela->geometry();
}

// The frame in the middle of the area, to the pixel.
bool noCentro(const QWidget *janela)
{
    const QRect area = JanelasNaTela::area(janela);
    const QRect moldura = janela->frameGeometry();
    return std::abs(2 * moldura.x() + moldura.width() - 2 * area.x() - area.width()) <= 2
           && std::abs(2 * moldura.y() + moldura.height() - 2 * area.y() - area.height()) <= 2;
}

// What the user may not miss of a shown window: the frame inside the area, every
// button and status bar whole and inside it; a centred window in the middle.
QStringList foraDoLugar(QWidget *janela, bool centrada)
{
    QStringList falhas;
    const QRect area = JanelasNaTela::area(janela);
    const QRect moldura = janela->frameGeometry();
    const QString nome = QString::fromLatin1(janela->metaObject()->className());
    // At 125 % the platform rounds each edge to the program's pixels on its own.
    const qreal r = razao(janela);
    const QRect folga = r == std::floor(r) ? area : area.adjusted(-1, -1, 1, 1);
    if (!folga.contains(moldura))
        falhas << QStringLiteral("%1: frame %2 outside the area %3").arg(nome, texto(moldura), texto(area));
    if (centrada && !noCentro(janela))
        falhas << QStringLiteral("%1: frame %2 not in the middle of %3").arg(nome, texto(moldura), texto(area));
    QList<QWidget *> controles;
    for (QAbstractButton *botao : janela->findChildren<QAbstractButton *>())
        controles << botao;
    for (QStatusBar *barra : janela->findChildren<QStatusBar *>())
        controles << barra;
    for (QWidget *controle : std::as_const(controles)) {
        if (controle->window() != janela || !controle->isVisibleTo(janela))
            continue;
        const QRect global(controle->mapToGlobal(QPoint(0, 0)), controle->size());
        const auto *botao = qobject_cast<QAbstractButton *>(controle);
        const QString qual = QStringLiteral("%1 %2 \"%3\"")
                                 .arg(nome, controle->objectName(), botao ? botao->text() : QString());
        if (controle->visibleRegion() != QRegion(controle->rect()))
            falhas << QStringLiteral("%1: only %2 of %3 in sight")
                          .arg(qual, texto(controle->visibleRegion().boundingRect()), texto(controle->rect()));
        else if (!janela->geometry().contains(global) || !area.contains(global))
            falhas << QStringLiteral("%1 at %2 outside the window %3").arg(qual, texto(global), texto(janela->geometry()));
    }
    return falhas;
}

// On a scaled desktop no text is hinted to whole pixels: a glyph hinted to the screen's
// pixels is not a whole number of the program's, and words get gaps inside them.
QStringList textosComFalhas(QWidget *janela)
{
    if (razao(janela) == 1.0)
        return {};
    QStringList hinted;
    QList<QWidget *> controles{janela};
    controles += janela->findChildren<QWidget *>();
    for (QWidget *controle : std::as_const(controles)) {
        if (controle->font().hintingPreference() == QFont::PreferFullHinting)
            hinted << QString::fromLatin1(controle->metaObject()->className()) + QLatin1Char(' ') + controle->objectName();
    }
    if (hinted.isEmpty())
        return {};
    return {QStringLiteral("%1 controls fully hinted, as %2").arg(hinted.size()).arg(hinted.mid(0, 3).join(QStringLiteral(", ")))};
}

// Waits until the window is on the screen, framed and, where the window manager placed
// it its own way, placed again: until that has held for a moment, as the window manager
// answers in its own time. Waited for, not required: the caller checks what it sees.
void espera(QWidget *janela, bool centrada)
{
    QVERIFY(QTest::qWaitForWindowExposed(janela, 20000));
    if (!xcb())
        return;
    QElapsedTimer desde;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 10000) {
        if (!emoldurada(janela) || (centrada && !noCentro(janela)))
            desde.invalidate();
        else if (!desde.isValid())
            desde.start();
        else if (desde.elapsed() >= 300)
            return;
        QTest::qWait(20);
    }
}

// Runs abre, which shows a modal window of the program's and waits for it; olha looks
// at that window from inside its event loop, then it is closed.
QStringList olhaModal(const std::function<void()> &abre, const std::function<QStringList(QWidget *)> &olha)
{
    QStringList vistos;
    bool achada = false;
    QTimer procura;
    procura.setInterval(20);
    QObject::connect(&procura, &QTimer::timeout, qApp, [&] {
        // Once the window is up and no longer waits for its rows, as a user sees it.
        auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialogo || achada || windowThreadWaits() > 0)
            return;
        achada = true;
        procura.stop();
        vistos = olha(dialogo);
        dialogo->done(QDialog::Rejected);
    });
    procura.start();
    abre();
    if (!achada)
        vistos << QStringLiteral("no window came up");
    return vistos;
}

void verifica(const QStringList &falhas)
{
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("; "))));
}

// The widest value of each of the columns drawn whole in its cell, as the cell's drawing
// lays it out.
QStringList valoresCortados(const QTableView *grade, const QList<int> &colunas)
{
    QStringList falhas;
    const QAbstractItemModel *modelo = grade->model();
    for (int coluna : colunas) {
        const MaisLargo m = maisLargo(grade, coluna);
        if (m.texto.isEmpty())
            continue;
        int linha = 0;
        while (modelo->index(linha, coluna).data().toString() != m.texto)
            ++linha;
        const QModelIndex indice = modelo->index(linha, coluna);
        QFont negrito = grade->font();
        negrito.setBold(true);
        const auto alinhamento = Qt::Alignment(indice.data(Qt::TextAlignmentRole).toInt());
        const QRect celula(0, 0, grade->columnWidth(coluna) - (grade->showGrid() ? 1 : 0), 20);
        const QRect area = CelulaDaGrade::areaDoTexto(celula, m.texto, negrito, alinhamento);
        if (QFontMetrics(negrito).elidedText(m.texto, Qt::ElideRight, area.width()) != m.texto)
            falhas << grade->objectName() + QStringLiteral(": ") + descreve(m.texto, m.largura, area.width());
    }
    return falhas;
}

}

Q_DECLARE_METATYPE(Janela)

class TstTelaPequena : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<TfrmPrincipalSIOPE2015> m_principal;

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        preparaAparencia();
        const QScreen *tela = QGuiApplication::primaryScreen();
        qInfo("screen %s at %.0f %%, available %s", qPrintable(texto(tela->geometry())), tela->devicePixelRatio() * 100,
              qPrintable(texto(tela->availableGeometry())));
        m_demo = std::make_unique<DemoFixture>();
        m_demo->use();
        m_dm = std::make_unique<Tdm>();
        QVERIFY(m_dm->DataModuleCreate());
        // Every window opens over the main window, as in the program.
        m_principal = std::make_unique<TfrmPrincipalSIOPE2015>(*m_dm, QStringList{QStringLiteral("qv"),
                                                                                  QStringLiteral("contador")});
        m_principal->setGeometry(tela->availableGeometry());
        m_principal->showMaximized();
        espera(m_principal.get(), false);
    }

    void cleanupTestCase()
    {
        m_principal.reset();
        m_dm.reset();
    }

    void windowFitsTheScreen_data()
    {
        QTest::addColumn<Janela>("janela");
        QTest::addColumn<bool>("centrada");
        // The grid columns of codes and fichas, which the forms size to hold them.
        QTest::addColumn<QList<int>>("colunasDeCodigos");
        QTest::newRow("main window") << Janela::Principal << false << QList<int>{};
        QTest::newRow("generation window") << Janela::Geracao << false << QList<int>{};
        QTest::newRow("entity search") << Janela::Pesquisa << true << QList<int>{0};
        QTest::newRow("wait window") << Janela::Aguarde << true << QList<int>{};
        QTest::newRow("revenue relations") << Janela::RelacaoReceita << true << QList<int>{0, 1, 2};
        QTest::newRow("deduction relations") << Janela::RelacaoDeducao << true << QList<int>{0, 1, 2};
        QTest::newRow("expense relations") << Janela::RelacaoDespesa << true << QList<int>{0, 1, 2};
        QTest::newRow("code list") << Janela::Lista << true << QList<int>{0};
        QTest::newRow("funding links") << Janela::Vinculos << true << QList<int>{};
        QTest::newRow("function 365") << Janela::Funcao365 << true << QList<int>{2, 3};
    }

    void windowFitsTheScreen()
    {
        QFETCH(Janela, janela);
        QFETCH(bool, centrada);
        QFETCH(QList<int>, colunasDeCodigos);
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> propria;
        QWidget *vista = m_principal.get();
        QStringList rotulosDeDados;
        auto relacao = [&](TipoRelacao tipo) {
            auto editor = std::make_unique<TFRelacionar>(*m_dm, m_principal.get());
            editor->preparaAbertura(tipo);
            rotulosDeDados << QStringLiteral("lblTitulo");
            propria = std::move(editor);
        };
        switch (janela) {
        case Janela::Principal: break;
        case Janela::Geracao:
            m_principal->spGeraClick();
            rotulosDeDados << QStringLiteral("lblNome") << QStringLiteral("lblStatus");
            break;
        case Janela::Pesquisa: propria = std::make_unique<TFrmPesquisaEmpresa>(*m_dm, m_principal.get()); break;
        case Janela::Aguarde: propria = std::make_unique<TfrmAguardeVista>(m_principal.get()); break;
        case Janela::RelacaoReceita: relacao(TipoRelacao::Receita); break;
        case Janela::RelacaoDeducao: relacao(TipoRelacao::Deducao); break;
        case Janela::RelacaoDespesa: relacao(TipoRelacao::Despesa); break;
        case Janela::Lista: {
            auto lista = std::make_unique<TFLista>(m_principal.get());
            lista->carrega(m_demo->built.codeListFolder + QStringLiteral("SIOPE_RECEITA.XML"));
            lista->setTitulo(QStringLiteral("Lista de Códigos da Receita do SIOPE"));
            lista->setStatus(QStringLiteral("1721.01.02.00.01 - COTA-PARTE DO FPM - 1% DE DEZEMBRO"));
            lista->setCodigo(QStringLiteral("41"));
            rotulosDeDados << QStringLiteral("pNome") << QStringLiteral("lblStatus");
            propria = std::move(lista);
            break;
        }
        case Janela::Vinculos: propria = std::make_unique<TFrmVinculo>(*m_dm, m_principal.get()); break;
        case Janela::Funcao365: propria = std::make_unique<TfrmEDInfantil>(*m_dm, m_principal.get()); break;
        }
        rotulosDeDados << QStringLiteral("StatusPanel0") << QStringLiteral("StatusPanel1") << QStringLiteral("StatusPanel2")
                       << QStringLiteral("StatusPanel3");
        if (propria) {
            vista = propria.get();
            vista->show();
        }
        espera(vista, centrada);
        verifica(foraDoLugar(vista, centrada));
        verifica(legendasCortadas(vista, rotulosDeDados));
        verifica(textosComFalhas(vista));
        for (const QTableView *grade : vista->findChildren<QTableView *>()) {
            if (grade->isVisibleTo(vista) && grade->model() && grade->model()->rowCount() > 0)
                verifica(valoresCortados(grade, colunasDeCodigos));
        }
        QVERIFY(dialogs.shown.isEmpty());
        if (janela == Janela::Geracao)
            m_principal->SpeedButton1Click();  // "Sair" closes the generation window
    }

    // The pictures in the screen's own pixels: the banner, the pictures of the frame's
    // buttons, the wait window's clock.
    void picturesInTheScreensPixels()
    {
        const qreal r = razao(m_principal.get());
        const QList<QLabel *> rotulos = {m_principal->findChild<QLabel *>(QStringLiteral("imgBanner"))};
        TfrmAguardeVista aguarde(m_principal.get());
        aguarde.show();
        QVERIFY(QTest::qWaitForWindowExposed(&aguarde));
        for (QLabel *rotulo : rotulos + QList<QLabel *>{aguarde.findChild<QLabel *>(QStringLiteral("Image1"))}) {
            QVERIFY(rotulo);
            rotulo->repaint();
            const QPixmap figura = rotulo->pixmap();
            QVERIFY2(figura.devicePixelRatio() == r, qPrintable(rotulo->objectName()));
            QCOMPARE(figura.size(), (QSizeF(rotulo->size()) * r).toSize());
        }
        for (const char *nome : {"SpeedButton1", "spGera"}) {
            auto *botao = m_principal->findChild<QToolButton *>(QLatin1String(nome));
            QVERIFY(botao);
            const QPixmap figura = botao->icon().pixmap(botao->iconSize(), r);
            QVERIFY2(figura.devicePixelRatio() == r, nome);
            QCOMPARE(figura.size(), (QSizeF(botao->iconSize()) * r).toSize());
        }
    }

    // The flags of the function 365 window as the grid paints them: drawn in the
    // screen's pixels, not a 16-pixel picture blown up.
    void flagsInTheScreensPixels()
    {
        TfrmEDInfantil janela(*m_dm, m_principal.get());
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        auto *grade = janela.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QVERIFY(grade && grade->model()->rowCount() > 0);
        const qreal r = razao(&janela);
        grade->setCurrentIndex(grade->model()->index(0, 5));
        const QImage tela = grade->viewport()->grab().toImage();
        QCOMPARE(tela.devicePixelRatio(), r);
        const QList<QPixmap> &imagens = janela.imagens(r);
        for (int coluna = 0; coluna < 2; ++coluna) {
            const QModelIndex indice = grade->model()->index(0, coluna);
            const QPixmap &figura = imagens.at(janela.classificacao().imagemFlag(0, janela.modelo()->columns().at(coluna).field));
            QCOMPARE(figura.devicePixelRatio(), r);
            const QRect celula = grade->visualRect(indice);
            const QColor fundo = tela.pixelColor(QPoint(celula.right() - 1, celula.bottom() - 1) * r);
            QImage esperada(figura.size(), QImage::Format_ARGB32_Premultiplied);
            esperada.setDevicePixelRatio(r);
            esperada.fill(fundo);
            QPainter(&esperada).drawImage(0, 0, figura.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
            const QPoint canto = ((celula.topLeft() + QPoint(5, 1)) * r);
            const QImage pintada = tela.copy(QRect(canto, figura.size())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(pintada == esperada, qPrintable(QStringLiteral("column %1").arg(coluna)));
        }
    }

    // A dock the user drags out of its window is his to place, not centred.
    void floatingDockStaysWhereItIsPut()
    {
        QMainWindow janela;
        auto *doca = new QDockWidget(QStringLiteral("Doca"), &janela);
        doca->setWidget(new QLabel(QStringLiteral("conteúdo")));
        janela.addDockWidget(Qt::LeftDockWidgetArea, doca);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        doca->setFloating(true);
        doca->resize(200, 100);
        doca->move(JanelasNaTela::area(doca).topLeft() + QPoint(20, 20));
        doca->show();
        espera(doca, false);
        const QPoint canto = doca->frameGeometry().topLeft() - JanelasNaTela::area(doca).topLeft();
        QVERIFY2(QRect(0, 0, 40, 40).contains(canto), qPrintable(texto(doca->frameGeometry())));
    }

    void fileDialogFitsTheScreen_data()
    {
        QTest::addColumn<bool>("salvar");
        QTest::newRow("save") << true;
        QTest::newRow("open") << false;
    }

    void fileDialogFitsTheScreen()
    {
        QFETCH(bool, salvar);
        const QString pasta = m_demo->dir.path();
        const QStringList falhas = olhaModal(
            [&] {
                if (salvar)
                    dialogs().saveFileName(QStringLiteral("Salvando Arquivo Texto"), pasta, QStringLiteral("Arquivo CSV (*.csv)"));
                else
                    dialogs().openFileName(QStringLiteral("Importar Arquivos de Relacionamento"), pasta,
                                           QStringLiteral("Arquivos de Exportação (*.xml)"));
            },
            [](QWidget *dialogo) {
                espera(dialogo, true);
                return qobject_cast<QFileDialog *>(dialogo) ? foraDoLugar(dialogo, true)
                                                          : QStringList{QStringLiteral("not a file dialog")};
            });
        verifica(falhas);
    }

    void messageBoxKeepsItsLinesWhole_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("unrelated deductions") << "dlg"
            << "Exsistem Registros sem Relacionamento na Receita de Dedução Adm Direta do Exercicio Anterior.";
        QTest::newRow("no following exercise") << "dlg"
            << "Não foi encontrado a Base de dados do Exercicio Seguinte (2016)\r\n\r\n"
               "Para gerar os Arquivos do SIOPE Anual será necessário o acesso ao Exercicio Seguinte \r\n"
               "Afim de encontrar os valores do Orçamento!\r\n\r\nOperação Cancelada!";
        QTest::newRow("revenues not imported") << "ask"
            << "Existem Receitas Que Não Serão Importadas Automáticamente!\rEssas Receitas Terão Que Ser Cadastradas "
               "Manualmente!\r\rDeseja Visualizar o Relatório Com Essas Receitas e Seus Respectivos Valores?";
        QTest::newRow("unsaved changes") << "ask" << "Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?";
        QTest::newRow("saved") << "box" << "Alteração Salva Com Sucesso [Anual - Exercicio Anterior]";
        QTest::newRow("generated") << "box" << "Arquivos Gerados Com Sucesso!";
        QTest::newRow("launch word") << "box" << "Este programa só pode ser executado pelo Módulo Principal !";
        QTest::newRow("database missing") << "box"
            << "Base de Dados do Sistema não encontrada !!! O Sistema será finalizado.";
        QTest::newRow("a line longer than a Windows box") << "box"
            << QStringLiteral("Erro: ").repeated(40) + QStringLiteral("\rfim");
    }

    // As on a Windows screen of the same size: a line that fits four fifths of the
    // screen's width beside the icon stays whole; the box lies inside the area, centred.
    void messageBoxKeepsItsLinesWhole()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, mensagem);
        const QStringList falhas = olhaModal(
            [&] {
                if (tipo == QLatin1String("box"))
                    dialogs().messageBox(mensagem, QStringLiteral("Atenção"), Dialogs::Icon::Information);
                else if (tipo == QLatin1String("ask"))
                    dialogs().askYesNo(mensagem, QStringLiteral("Atenção"));
                else
                    dialogs().messageDlg(mensagem, Dialogs::DlgType::Warning, Dialogs::Ok);
            },
            [](QWidget *dialogo) {
                espera(dialogo, true);
                QStringList vistos = foraDoLugar(dialogo, true);
                const auto *rotulo = dialogo->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                if (!rotulo)
                    return vistos << QStringLiteral("no text");
                const QFontMetrics medida(rotulo->font());
                const int largura = rotulo->contentsRect().width() - 2 * rotulo->margin();
                const int windows = dialogo->screen()->geometry().width() * 4 / 5 - (32 + 16);
                for (const QString &linha : rotulo->text().split(QLatin1Char('\n'))) {
                    if (linha.isEmpty() || medida.horizontalAdvance(linha) > windows)
                        continue;
                    const int altura = medida.boundingRect(QRect(0, 0, largura, 10000), Qt::TextWordWrap, linha).height();
                    if (altura > medida.height())
                        vistos << QStringLiteral("\"%1\" broken in a text %2 px wide").arg(linha).arg(largura);
                }
                return vistos;
            });
        verifica(falhas);
    }
};

QTEST_MAIN(TstTelaPequena)
#include "tst_telapequena.moc"
