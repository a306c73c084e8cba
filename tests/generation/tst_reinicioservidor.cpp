// The Firebird server on 127.0.0.1 restarted between two runs of one program
// instance: the second run and a later save connect again and work. The test stops
// and starts the server, so CTest keeps every other test of the server away meanwhile
// (RESOURCE_LOCK firebird_server), and it leaves the server running in any case.
#include "common/ServidorDosTestes.h"
#include "DatabaseBuilder.h"
#include "base/Errors.h"
#include "common/PastaNoServidor.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "relations/VinculosSiope.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

namespace {

const QString kInit = QStringLiteral("/etc/init.d/firebird3.0");

bool servidorOuvindo()
{
    return QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("(exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null")}) == 0;
}

// The init script, its messages kept out of the test's output.
int servico(const QString &comando)
{
    QProcess p;
    p.start(kInit, {comando});
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool iniciaServidor()
{
    servico(QStringLiteral("start"));
    for (int i = 0; i < 100 && !servidorOuvindo(); ++i)
        QThread::msleep(100);
    return servidorOuvindo();
}

// Starts the server again whatever way the test leaves.
struct ServidorVoltaNoFim
{
    ~ServidorVoltaNoFim() { iniciaServidor(); }
};

QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList avisos(const ScriptedDialogs &dialogs)
{
    QStringList out;
    for (const ScriptedDialogs::Shown &caixa : dialogs.shown) {
        if (caixa.kind != QLatin1String("ask"))  // the offers of the not-imported reports
            out << caixa.text;
    }
    return out;
}

} // namespace

class TstReinicioServidor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
    }

    void cleanup() { definePastaPrograma(QString()); }

    void servidorReiniciadoEntreDuasExecucoes()
    {
        SERVIDOR_DOS_TESTES(servidor)
        if (::geteuid() != 0 || !QFile::exists(kInit))
            QSKIP("stopping and starting the server needs root and its init script");
        QVERIFY(servidorOuvindo());

        QTemporaryDir dir;
        BuildOptions opcoes;
        opcoes.folder = dir.path();
        opcoes.year = 2015;
        buildExercise(opcoes);
        QVERIFY(entregaAoServidor(dir.path(), servidor));
        const QString saida = dir.path() + QStringLiteral("/SIOPE.csv");

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        VinculosSiope vinculos(tdm);
        run.btnGeraArqClick();
        QCOMPARE(avisos(dialogs), QStringList{QStringLiteral("Arquivos Gerados Com Sucesso!")});
        const QByteArray primeira = conteudo(saida);
        const QStringList itens = vinculos.grupos();
        QVERIFY(!itens.isEmpty());

        {
            ServidorVoltaNoFim volta;
            QCOMPARE(servico(QStringLiteral("stop")), 0);
            QVERIFY(iniciaServidor());
        }

        dialogs.shown.clear();
        run.btnGeraArqClick();
        QCOMPARE(avisos(dialogs), QStringList{QStringLiteral("Arquivos Gerados Com Sucesso!")});
        QCOMPARE(conteudo(saida), primeira);

        dialogs.shown.clear();
        QList<bool> marcados(itens.size(), false);
        marcados[0] = true;
        QVERIFY(runCommand([&] { vinculos.salva(itens, marcados); }));
        QCOMPARE(dialogs.texts(), QStringList{VinculosSiope::kMsgSalvos});
        QCOMPARE(vinculos.escolhaGravada(), VinculosSiope::codigo(itens.first()));
    }
};

QTEST_MAIN(TstReinicioServidor)
#include "tst_reinicioservidor.moc"
