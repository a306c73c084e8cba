// The program as the signal test runs it: the same signal set-up as main(), the data
// module over the program folder given as the first argument and the main window.
// The second argument says where the signal finds it:
//   (none)    waiting in the window loop;
//   modal     with a modal box open;
//   inicio    at its start, with the box that says the database is missing (the
//             folder has none);
//   gravacao  in the relation editor's save of three revenue codes, waiting for a row
//             that another transaction of the program's (left uncommitted) holds.
// It writes "pronto" once it waits there, then how it ended: for the first two
// whether its connection still answered before it closed it ("conexao viva"), and
// the loop's result ("fim N"); at its start "inicio falhou" when the data module
// gave up.
#include "app/UPrincipalSIOPE.h"
#include "base/Dialogs.h"
#include "base/WorkerThread.h"
#include "firebird/Firebird.h"
#include "frame/Configuracao.h"
#include "frame/DatabaseSettings.h"
#include "frame/EncerramentoPorSinal.h"
#include "frame/Udm.h"
#include "relations/URelacionar.h"

#include <QApplication>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
void escreve(const char *linha)
{
    std::printf("%s\n", linha);
    std::fflush(stdout);
}

// Calls quando every 20 ms until it says true.
void ate(const std::function<bool()> &quando)
{
    auto *vigia = new QTimer(qApp);
    vigia->setInterval(20);
    QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, quando] {
        if (quando())
            vigia->deleteLater();
    });
    vigia->start();
}

// Whether an UPDATE of the attachment runs (waiting for its row), seen from a
// connection of its own, a new transaction at each look.
bool atualizacaoEsperando(const QSqlDatabase &monitor, qint64 anexo)
{
    QSqlQuery q(monitor);
    return anexo != 0
           && q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = %1 "
                                    "AND MON$STATE = 1 AND MON$SQL_TEXT STARTING WITH 'UPDATE'")
                         .arg(anexo))
           && q.next() && q.value(0).toInt() > 0;
}
}

int main(int argc, char *argv[])
{
    bloqueiaSinaisDeEncerramento();
    QApplication app(argc, argv);
    instalaEncerramentoPorSinal();
    if (argc < 2)
        return 2;
    definePastaPrograma(QString::fromLocal8Bit(argv[1]));
    const QByteArray modo = argc > 2 ? QByteArray(argv[2]) : QByteArray();

    Tdm module;
    defineDm(&module);
    if (modo == "inicio") {
        ate([] {
            if (!qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                return false;
            escreve("pronto");
            return true;
        });
    }
    if (!module.DataModuleCreate()) {
        escreve("inicio falhou");
        return 3;
    }

    int resultado = -1;
    {
        TfrmPrincipalSIOPE2015 frame(module, {QStringLiteral("qv"), QStringLiteral("teste")});
        frame.show();
        if (modo == "gravacao") {
            QTimer::singleShot(0, [&module] {
                const QString local = module.Conexao.location();
                QSqlDatabase outra = novaConexaoFirebird(QStringLiteral("outra"), local);
                QSqlDatabase monitor = novaConexaoFirebird(QStringLiteral("monitor"), local);
                QSqlQuery trava(outra);
                if (!outra.open() || !monitor.open() || !outra.transaction()
                    || !trava.exec(QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = 'OUTRO' WHERE FICHA = 2"))) {
                    escreve("sem trava");
                    QCoreApplication::exit(4);
                    return;
                }
                static bool viuEspera = false;
                ate([&module, monitor] {
                    if (!atualizacaoEsperando(monitor, firebirdAttachmentId(module.Conexao.database())))
                        return false;
                    viuEspera = true;
                    escreve("pronto");
                    return true;
                });
                ate([] {
                    // Once the editor has loaded its rows, as a user's clicks would.
                    auto *editor = qobject_cast<TFRelacionar *>(QApplication::activeModalWidget());
                    if (!editor || windowThreadWaits() > 0
                        || editor->relacionamento().gradeAtiva().rowCount() == 0)
                        return false;
                    ClientDataSet &grade = editor->relacionamento().gradeAtiva();
                    for (int ficha : {1, 2, 3}) {
                        if (grade.locate({QStringLiteral("FICHA")}, {ficha}))
                            Relacionamento::gravaCodigo(grade, QStringLiteral("4172101020%1").arg(ficha));
                    }
                    editor->btnOKClick();
                    editor->reject();
                    return true;
                });
                abreRelacionamento(module, TipoRelacao::Receita, nullptr);
                trava.finish();
                outra.rollback();
                if (!viuEspera)
                    escreve("sem espera");
            });
        } else if (modo == "modal") {
            QTimer::singleShot(0, [] {
                QTimer::singleShot(0, [] { escreve("pronto"); });
                dialogs().messageBox(QStringLiteral("Aguardando"), QStringLiteral("Atenção"), Dialogs::Icon::Information);
                escreve("modal fechado");
            });
        } else {
            QTimer::singleShot(0, [] { escreve("pronto"); });
        }
        resultado = app.exec();
    }

    if (modo != "gravacao") {
        QSqlQuery q(module.Conexao.database());
        escreve(q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && q.next() ? "conexao viva" : "conexao morta");
    }
    module.Conexao.disconnect();
    module.ConexaoSeg.disconnect();
    for (const QString &nome : {QStringLiteral("outra"), QStringLiteral("monitor")}) {
        if (QSqlDatabase::contains(nome)) {
            QSqlDatabase::database(nome, false).close();
            QSqlDatabase::removeDatabase(nome);
        }
    }
    std::printf("fim %d\n", resultado);
    return 0;
}
