#include "app/UPrincipalSIOPE.h"
#include "frame/EncerramentoPorSinal.h"
#include "frame/Udm.h"
#include "base/Dialogs.h"
#include "frame/Aparencia.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    // Before any thread starts, so that every thread inherits the blocked signals.
    bloqueiaSinaisDeEncerramento();
    QApplication app(argc, argv);
    instalaEncerramentoPorSinal();
    QApplication::setApplicationName(QStringLiteral("Gerador de Arquivos - SIOPE"));
    preparaAparencia();

    Tdm module;
    defineDm(&module);
    // Creating the data module connects to the reported exercise's database;
    // without it the program ends after its message.
    if (!module.DataModuleCreate() && AppControl::endRequested())
        return 0;

    TfrmPrincipalSIOPE2015 frame(module, app.arguments().mid(1));
    // Without a window manager "maximised" means nothing: take the screen outright.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.setGeometry(screen->availableGeometry());
    frame.showMaximized();
    if (AppControl::endRequested())
        return 0;
    return app.exec();
}
