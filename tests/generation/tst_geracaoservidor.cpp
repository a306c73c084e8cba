// The "host:path" form on an older installation's databases, in character set NONE
// with Windows-1252 bytes: the demo generation through the Firebird server of
// 127.0.0.1 gives the demo's file, and the relation editor's next-exercise page reads
// and saves through it. tst_reinicioservidor restarts that server, so both hold the
// same lock (RESOURCE_LOCK firebird_server).
#include "common/ServidorDosTestes.h"
#include "DatabaseBuilder.h"
#include "common/BytesGravados.h"
#include "common/PastaNoServidor.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "relations/BaseRelacionar.h"
#include "relations/TextosRelacao.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TstGeracaoServidor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
    }

    void cleanup() { definePastaPrograma(QString()); }

    void baseNonePeloServidor()
    {
        SERVIDOR_DOS_TESTES(servidor)
        QTemporaryDir dir;
        BuildOptions opcoes;
        opcoes.folder = dir.path();
        opcoes.minimal = true;
        opcoes.charsetNone = true;
        const BuiltExercise built = buildExercise(opcoes);
        QVERIFY(entregaAoServidor(dir.path(), servidor));

        {
            ScriptedDialogs dialogs;
            dialogs.answers << Dialogs::No << Dialogs::No;
            ScriptedGeracaoUi ui;
            ui.edCaminho = dir.path() + QStringLiteral("/SIOPE.csv");
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
            QCOMPARE(tdm.Conexao.database().databaseName(), servidor + QLatin1Char(':') + built.currentDb);
            QCOMPARE(dialogs.texts().last(), QStringLiteral("Arquivos Gerados Com Sucesso!"));
            const QByteArray demo = conteudo(QFINDTESTDATA("data/receitas_demo_2015.csv"))
                                    + conteudo(QFINDTESTDATA("data/despesas_demo_2015.csv"));
            QVERIFY(conteudo(ui.edCaminho) == demo);
            QCOMPARE(run.lstStatus().rows().first().caption, QStringLiteral("Balancete da Receita - Exercicio 2015"));
        }

        // The revenue page of the next exercise: its accented names, and a code saved as
        // the bytes the suite's Windows programs read back.
        const QString codigo = QStringLiteral("4172101Ç€");
        {
            Editor editor;
            QVERIFY(editor.abre(TipoRelacao::Receita, Exercicio::Seguinte));
            QCOMPARE(editor.rel.legendaSeguinte(), QStringLiteral("Anual - Exercicio Seguinte (Valores Orçados) - 2016"));
            QCOMPARE(editor.tdm.ConexaoSeg.database().databaseName(), servidor + QLatin1Char(':') + built.followingDb);
            ClientDataSet &grade = editor.rel.gradeAtiva();
            QCOMPARE(codigoDaFicha(grade, 2, QStringLiteral("NOMRE")),
                     QStringLiteral("IMPOSTO SOBRE SERVIÇOS DE QUALQUER NATUREZA - ISS"));
            QVERIFY(grade.locate({QStringLiteral("FICHA")}, {23}));
            Relacionamento::gravaCodigo(grade, codigo);
            QVERIFY(editor.rel.btnOKClick());
            QCOMPARE(editor.dialogs.texts(), QStringList{TextosRelacao::kSalvoSeguinte});
            QStringEncoder windows1252("windows-1252");
            QCOMPARE(bytesGravados(editor.tdm.ConexaoSeg.database(), QStringLiteral("RECDIS"),
                                   QStringLiteral("CONTA_SIOPE"), QStringLiteral("FICHA = 23")),
                     QByteArray(windows1252.encode(codigo)));
        }
        Editor depois;
        QVERIFY(depois.abre(TipoRelacao::Receita, Exercicio::Seguinte));
        QCOMPARE(codigoDaFicha(depois.rel.gradeAtiva(), 23), codigo);
    }
};

QTEST_MAIN(TstGeracaoServidor)
#include "tst_geracaoservidor.moc"
