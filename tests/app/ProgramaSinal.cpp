// The program as the signal test runs it: the data module over the program folder
// given as the first argument, the same signal set-up as main(), the main window and,
// with the argument "modal", a modal box open when the signal comes. It writes
// "pronto" once it waits, then how it ended: whether its connection still answered
// before it closed it ("conexao viva"), and the loop's result.
#include "app/UPrincipalSIOPE.h"
#include "base/Dialogs.h"
#include "frame/Configuracao.h"
#include "frame/EncerramentoPorSinal.h"
#include "frame/Udm.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>

namespace {
void escreve(const char *linha)
{
    std::printf("%s\n", linha);
    std::fflush(stdout);
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    definePastaPrograma(QString::fromLocal8Bit(argv[1]));
    const bool modal = argc > 2 && qstrcmp(argv[2], "modal") == 0;

    Tdm module;
    defineDm(&module);
    if (!module.DataModuleCreate())
        return 3;
    instalaEncerramentoPorSinal();

    int resultado = -1;
    {
        TfrmPrincipalSIOPE2015 frame(module, {QStringLiteral("qv"), QStringLiteral("teste")});
        frame.show();
        QTimer::singleShot(0, [modal] {
            if (!modal) {
                escreve("pronto");
                return;
            }
            QTimer::singleShot(0, [] { escreve("pronto"); });
            dialogs().messageBox(QStringLiteral("Aguardando"), QStringLiteral("Atenção"), Dialogs::Icon::Information);
            escreve("modal fechado");
        });
        resultado = app.exec();
    }

    QSqlQuery q(module.Conexao.database());
    escreve(q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && q.next() ? "conexao viva" : "conexao morta");
    q.finish();
    module.Conexao.disconnect();
    module.ConexaoSeg.disconnect();
    std::printf("fim %d\n", resultado);
    return 0;
}
