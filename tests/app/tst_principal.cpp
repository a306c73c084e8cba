// The main window on a builder database: status panels, caption, launch word, "Sair".
#include "DatabaseBuilder.h"
#include "common/ScriptedDialogs.h"
#include "frame/Configuracao.h"
#include "frame/CorDeFoco.h"
#include "frame/Formatos.h"
#include "app/EstiloMenu.h"
#include "app/UPrincipalSIOPE.h"
#include "frame/Udm.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TstPrincipal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    BuiltExercise m_built;

    void shows(TfrmPrincipalSIOPE2015 &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        BuildOptions o;
        o.folder = m_dir.path();
        o.year = 2015;
        m_built = buildExercise(o);
        definePastaPrograma(m_dir.path() + QLatin1Char('/'));
    }

    void init()
    {
        AppControl::reset();
        defineFormatoDataCurta(QString());
        QFile::remove(m_dir.path() + QStringLiteral("/DUDEV_AZUV8"));
    }

    void panelsShowExerciseEntityVersionAndUser_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("userPanel");
        QTest::newRow("user given") << QStringList{"qv", "maria.silva"} << "Usuário: maria.silva";
        QTest::newRow("no user") << QStringList{"qv"} << "Usuário: ";
        QTest::newRow("further arguments ignored") << QStringList{"qv", "joao", "extra"} << "Usuário: joao";
    }

    void panelsShowExerciseEntityVersionAndUser()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, userPanel);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        TfrmPrincipalSIOPE2015 w(tdm, arguments);
        shows(w);
        QCOMPARE(w.panelText(0), QStringLiteral("2015"));
        QSqlQuery q(tdm.Conexao.database());
        QVERIFY(q.exec(QStringLiteral("SELECT CLNT1 FROM CADCLI")) && q.next());
        QVERIFY(!w.panelText(1).isEmpty());
        QCOMPARE(w.panelText(1), q.value(0).toString().trimmed());
        QCOMPARE(w.panelText(2), QStringLiteral("Versão : ") + VersaoExe());
        QCOMPARE(w.panelText(3), userPanel);
        QCOMPARE(w.windowTitle(), TfrmPrincipalSIOPE2015::kDesignCaption);
        QCOMPARE(formatoDataCurta(), QStringLiteral("dd/MM/yyyy"));
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(!AppControl::endRequested());
        QVERIFY(!tdm.clienteAberto());
    }

    void launchWordRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList{};
        QTest::newRow("upper case") << QStringList{"QV", "ana"};
        QTest::newRow("mixed case") << QStringList{"Qv", "ana"};
        QTest::newRow("trailing blank") << QStringList{"qv ", "ana"};
        QTest::newRow("other word") << QStringList{"ana"};
    }

    void launchWordRefused()
    {
        QFETCH(QStringList, arguments);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        TfrmPrincipalSIOPE2015 w(tdm, arguments);
        shows(w);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].text, QStringLiteral("Este programa só pode ser executado pelo Módulo Principal !"));
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(dialogs.shown[0].icon, Dialogs::Icon::Error);
        QVERIFY(AppControl::endRequested());
    }

    void captionCarriesTheProgramFileDate_data()
    {
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with time") << QDateTime(QDate(2015, 3, 4), QTime(10, 20, 30)) << "04/03/2015 10:20:30";
        QTest::newRow("midnight") << QDateTime(QDate(2016, 12, 31), QTime(0, 0)) << "31/12/2016";
        QTest::newRow("one second past midnight") << QDateTime(QDate(2016, 1, 2), QTime(0, 0, 1)) << "02/01/2016 00:00:01";
    }

    void captionCarriesTheProgramFileDate()
    {
        QFETCH(QDateTime, modified);
        QFETCH(QString, shown);
        QFile program(m_dir.path() + QStringLiteral("/DUDEV_AZUV8"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        QVERIFY(program.setFileTime(modified, QFileDevice::FileModificationTime));
        program.close();

        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        TfrmPrincipalSIOPE2015 w(tdm, {QStringLiteral("qv")});
        shows(w);
        QCOMPARE(w.windowTitle(), TfrmPrincipalSIOPE2015::kDesignCaption + QStringLiteral(" - Atualizado dia ") + shown
                                      + QStringLiteral("   Versão : ") + VersaoExe());
    }

    void sairClosesTheChildFirst()
    {
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        TfrmPrincipalSIOPE2015 w(tdm, {QStringLiteral("qv")});
        shows(w);
        auto *area = w.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
        QVERIFY(area);
        QPointer<QMdiSubWindow> child = area->addSubWindow(new QWidget);
        child->showMaximized();
        area->setActiveSubWindow(child);
        QCOMPARE(w.activeChild(), child.data());

        w.SpeedButton1Click();
        QVERIFY(child.isNull());
        QVERIFY(!AppControl::endRequested());
        w.SpeedButton1Click();
        QVERIFY(AppControl::endRequested());
    }

    // Each menu item opens its window modally; the relation items open the editor
    // on their kind only.
    void menuItemsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("botoes");
        QTest::newRow("revenue") << "Relacionamento da Receita Adm Direta" << "TFRelacionar"
                                 << "Relacionamento dos Códigos SIOPE [RECEITA]" << true;
        QTest::newRow("deduction") << "Relacionamento da Receita de Dedução Adm Direta" << "TFRelacionar"
                                   << "Relacionamento dos Códigos SIOPE [RECEITA DEDUÇÃO]" << false;
        QTest::newRow("expense") << "Relacionamento da Despesa Adm Direta" << "TFRelacionar"
                                 << "Relacionamento dos Códigos SIOPE [DESPESA]" << true;
        QTest::newRow("funding links") << "Selecione os Vinculos que Deseja Utilizar" << "TFrmVinculo" << QString() << false;
        QTest::newRow("function 365") << "Configuração da Função 365 (Creche/Pré-Escola)" << "TfrmEDInfantil" << QString()
                                      << false;
    }

    void menuItemsOpenTheirWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, janela);
        QFETCH(QString, titulo);
        QFETCH(bool, botoes);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        TfrmPrincipalSIOPE2015 w(tdm, {QStringLiteral("qv")});
        shows(w);
        QAction *action = nullptr;
        for (QAction *a : w.findChildren<QAction *>()) {
            if (a->text() == item)
                action = a;
        }
        QVERIFY(action);
        QString aberta;
        QString rotulo;
        bool abaVisivel = true;
        QList<bool> visiveis;
        // The windows may handle events while they load, before they are shown: wait for them.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &w, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            aberta = QString::fromLatin1(modal->metaObject()->className());
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("lblTitulo")))
                rotulo = label->text();
            if (auto *tabs = modal->findChild<QTabWidget *>(QStringLiteral("RzPageControlTipo")))
                abaVisivel = tabs->tabBar()->isVisible();
            for (const char *b : {"BitRelacionar", "BntExportar", "BntImportar"}) {
                if (auto *button = modal->findChild<QWidget *>(QLatin1String(b)))
                    visiveis << !button->isHidden();
            }
            modal->close();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        poll.start();
        action->trigger();
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        QCOMPARE(aberta, janela);
        if (janela == QLatin1String("TFRelacionar")) {
            QCOMPARE(rotulo, titulo);
            QVERIFY(!abaVisivel);
            QCOMPARE(visiveis, (QList<bool>{botoes, botoes, botoes}));
        }
    }

    // The frame's look-and-feel components: the menus drawn white with a teal-to-white
    // icon bar and a teal selection, and the focused edit of any window clMoneyGreen.
    void menusAndFocusAreColoured()
    {
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        TfrmPrincipalSIOPE2015 w(tdm, {QStringLiteral("qv")});
        shows(w);
        auto *menu = w.findChild<QMenu *>(QStringLiteral("RelacionamentodasTabelas1"));
        QVERIFY(menu);
        menu->popup(w.mapToGlobal(QPoint(80, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction *escolhido = menu->actions().at(0);
        menu->setActiveAction(escolhido);
        const QImage imagem = menu->grab().toImage();
        const QRect selecionado = menu->actionGeometry(escolhido);
        const QRect outro = menu->actionGeometry(menu->actions().at(1));
        const int y = outro.center().y();
        auto teal = [](const QColor &c) { return c.red() < 60 && c.green() > 100 && c.blue() > 100; };
        auto branco = [](const QColor &c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; };
        QVERIFY(teal(imagem.pixelColor(2, y)));
        QVERIFY(branco(imagem.pixelColor(EstiloMenu::kLarguraBarra - 1, y)));
        QVERIFY(branco(imagem.pixelColor(outro.right() - 3, y)));
        QVERIFY(teal(imagem.pixelColor(selecionado.right() - 3, selecionado.center().y())));
        menu->close();

        w.spGeraClick();
        auto *caminho = w.findChild<QLineEdit *>(QStringLiteral("edCaminho"));
        QVERIFY(caminho);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        caminho->setFocus();
        QTRY_COMPARE(caminho->palette().color(QPalette::Base), CorDeFoco::kCor);
    }

    // An older installation's database in character set NONE: the exercise and the
    // entity's name as the suite's programs show them.
    void panelsOnCharacterSetNone()
    {
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.minimal = true;
        o.charsetNone = true;
        buildExercise(o);
        definePastaPrograma(dir.path() + QLatin1Char('/'));
        {
            ScriptedDialogs dialogs;
            Tdm tdm;
            QVERIFY(tdm.DataModuleCreate());
            TfrmPrincipalSIOPE2015 w(tdm, {QStringLiteral("qv"), QStringLiteral("ana")});
            shows(w);
            QCOMPARE(w.panelText(0), QStringLiteral("2015"));
            QCOMPARE(w.panelText(1), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS"));
            QVERIFY(dialogs.shown.isEmpty());
        }
        definePastaPrograma(m_dir.path() + QLatin1Char('/'));
    }

    void entityTableWithoutRowsLeavesPanelsEmpty()
    {
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.year = 2015;
        buildExercise(o);
        definePastaPrograma(dir.path() + QLatin1Char('/'));
        {
            ScriptedDialogs dialogs;
            Tdm tdm;
            QVERIFY(tdm.DataModuleCreate());
            QSqlDatabase db = tdm.Conexao.database();
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("DELETE FROM CADCLI")));
            QVERIFY(db.commit());
            tdm.fechaCliente();
            TfrmPrincipalSIOPE2015 w(tdm, {QStringLiteral("qv"), QStringLiteral("ana")});
            shows(w);
            QCOMPARE(w.panelText(0), QString());
            QCOMPARE(w.panelText(1), QString());
            QCOMPARE(w.panelText(3), QStringLiteral("Usuário: ana"));
        }
        definePastaPrograma(m_dir.path() + QLatin1Char('/'));
    }
};

QTEST_MAIN(TstPrincipal)
#include "tst_principal.moc"
