// A box that a long operation shows while its wait window is up: above the wait
// window, its buttons take the clicks, the pointer over it is the arrow, and the
// window that asked has the keyboard again afterwards. Run headless and, as
// tst_empilhamento_openbox, under a real X server with a window manager, which is
// where the stacking of windows can hide a box's buttons.
#include "base/Dialogs.h"
#include "frame/UAguardeVista.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

struct Visto
{
    bool sobreOAguarde = false;
    QStringList cobertos;
    bool aguardeAparece = false;
    Qt::CursorShape cursor = Qt::BusyCursor;
    Qt::CursorShape cursorDepois = Qt::ArrowCursor;
    QWidget *ativaDepois = nullptr;
    bool achada = false;
    QString onde;  // where the box and the wait window were, for a failure's message
};

// With the wait window of dono up, shows one of the program's boxes and looks at
// it from inside its event loop.
Visto mostraCaixa(QWidget *dono, const QString &tipo)
{
    Visto visto;
    TfrmAguardeVista aguarde(dono);
    aguarde.PROGRESS()->setMaximum(1);
    // As the callers do: shown, painted, and the work (here its box) at once.
    aguarde.show();
    aguarde.Img()->repaint();

    // The box is looked for until it is up: on a loaded machine the first turn of its
    // event loop may come before it is the modal widget.
    QTimer procura;
    procura.setInterval(20);
    QElapsedTimer procurando;
    procurando.start();
    QObject::connect(&procura, &QTimer::timeout, qApp, [&] {
        auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!caixa) {
            if (procurando.elapsed() > 20000)
                procura.stop();
            return;
        }
        procura.stop();
        visto.achada = true;
        const bool exposta = QTest::qWaitForWindowExposed(caixa);
        visto.cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        const QList<QAbstractButton *> botoes = caixa->buttons();
        auto centro = [](QAbstractButton *b) { return b->mapToGlobal(b->rect().center()); };
        // The window manager places and stacks the new box in its own time: look until
        // all is in place, or long enough to know it never will be.
        auto olha = [&] {
            visto.sobreOAguarde = false;
            visto.cobertos.clear();
            for (QAbstractButton *b : botoes) {
                visto.sobreOAguarde = visto.sobreOAguarde || aguarde.frameGeometry().contains(centro(b));
                if (QApplication::widgetAt(centro(b)) != b)
                    visto.cobertos << b->text();
            }
            // The wait window stays in sight around the box, above the window that works.
            visto.aguardeAparece = false;
            for (const QPoint &canto : {aguarde.geometry().topLeft(), aguarde.geometry().bottomLeft(),
                                        aguarde.geometry().topRight(), aguarde.geometry().bottomRight()}) {
                const QPoint ponto = canto + (aguarde.geometry().center() - canto) / 20;
                if (!caixa->frameGeometry().contains(ponto)) {
                    const QWidget *la = QApplication::widgetAt(ponto);
                    visto.aguardeAparece = la && la->window() == &aguarde;
                }
            }
            return visto.sobreOAguarde && visto.cobertos.isEmpty() && visto.aguardeAparece;
        };
        QElapsedTimer espera;
        espera.start();
        while (!olha() && espera.elapsed() < 10000)
            QTest::qWait(20);
        if (!exposta)
            visto.cobertos << QStringLiteral("(box never shown)");
        auto texto = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        visto.onde = QStringLiteral("box %1, wait window %2").arg(texto(caixa->frameGeometry()), texto(aguarde.frameGeometry()));
        if (!botoes.isEmpty())
            QTest::mouseClick(botoes.first(), Qt::LeftButton);
        if (caixa->isVisible())
            caixa->done(0);
    });
    procura.start();
    const QString texto = QStringLiteral("Alteração Salva Com Sucesso [Anual - Exercicio Anterior]");
    if (tipo == QLatin1String("box"))
        dialogs().messageBox(texto, QStringLiteral("Atenção"), Dialogs::Icon::Information);
    else if (tipo == QLatin1String("ask"))
        dialogs().askYesNo(texto, QStringLiteral(" Aviso"));
    else
        dialogs().messageDlg(texto, Dialogs::DlgType::Warning, Dialogs::Ok);

    visto.cursorDepois = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QElapsedTimer espera;
        espera.start();
        while (QApplication::activeWindow() != dono->window() && espera.elapsed() < 5000)
            QTest::qWait(20);
    }
    visto.ativaDepois = QApplication::activeWindow();
    return visto;
}

}

class TstEmpilhamento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boxesAreAboveTheWaitWindow_data()
    {
        QTest::addColumn<bool>("dialogoModal");
        QTest::addColumn<QString>("tipo");
        for (bool modal : {false, true}) {
            // The generation window works inside the frame; the relation editor is a
            // modal window of its own over it.
            const char *dono = modal ? "modal window" : "frame";
            QTest::addRow("%s, warning", dono) << modal << "box";
            QTest::addRow("%s, question", dono) << modal << "ask";
            QTest::addRow("%s, message dialog", dono) << modal << "dlg";
        }
    }

    void boxesAreAboveTheWaitWindow()
    {
        QFETCH(bool, dialogoModal);
        QFETCH(QString, tipo);
        QMainWindow principal;
        principal.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        principal.showMaximized();
        principal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&principal, 20000));

        Visto visto;
        QWidget *dono = &principal;
        QDialog editor(&principal);
        if (dialogoModal) {
            editor.resize(831, 643);
            dono = &editor;
            QTimer::singleShot(0, &editor, [&] {
                if (QTest::qWaitForWindowActive(&editor, 20000)) {
                    // A save starts long after its window opened: let the window manager
                    // finish placing and raising the new window first.
                    QTest::qWait(1000);
                    visto = mostraCaixa(&editor, tipo);
                }
                editor.reject();
            });
            editor.exec();
        } else {
            visto = mostraCaixa(&principal, tipo);
        }

        QVERIFY2(visto.achada, "no box came up");
        QVERIFY2(visto.sobreOAguarde, qPrintable(QStringLiteral("the box's buttons do not lie over the wait window: "
                                                                "nothing was tested (%1)").arg(visto.onde)));
        QVERIFY2(visto.cobertos.isEmpty(), qPrintable(QStringLiteral("covered: ") + visto.cobertos.join(QLatin1Char(','))));
        QVERIFY(visto.aguardeAparece);
        QCOMPARE(visto.cursor, Qt::ArrowCursor);
        // The operation goes on under the busy cursor, in the window that asked.
        QCOMPARE(visto.cursorDepois, Qt::BusyCursor);
        // Which window has the keyboard is the window manager's to say; the headless
        // platform hands it out on its own terms.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QCOMPARE(visto.ativaDepois, dono);
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TstEmpilhamento)
#include "tst_empilhamento.moc"
