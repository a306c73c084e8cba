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
#include "dataset/ObservadorInstrucoes.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "generation/MovimentoDespesa.h"
#include "relations/BaseRelacionar.h"
#include "relations/TextosRelacao.h"

#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The minimal exercise built in pasta, in character set NONE when asked, and handed to the
// server; none when the files could not be handed over.
std::optional<BuiltExercise> exercicioNoServidor(const QString &pasta, const QString &servidor, bool charsetNone)
{
    BuildOptions opcoes;
    opcoes.folder = pasta;
    opcoes.minimal = true;
    opcoes.charsetNone = charsetNone;
    BuiltExercise built = buildExercise(opcoes);
    if (!entregaAoServidor(pasta, servidor))
        return std::nullopt;
    return built;
}

// Every cent of the groups, and of those the RD condition keeps.
std::pair<qint64, qint64> centavos(const MovimentoDespesa::Grupos &grupos)
{
    std::pair<qint64, qint64> soma;
    for (const auto &daFicha : grupos) {
        for (const MovimentoDespesa::Grupo &g : daFicha) {
            soma.first += g.centavos;
            soma.second += g.centavosSemRD;
        }
    }
    return soma;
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
        const std::optional<BuiltExercise> noServidor = exercicioNoServidor(dir.path(), servidor, true);
        QVERIFY(noServidor);
        const BuiltExercise &built = *noServidor;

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

    // Through a server one read takes every source. A run may start it before its checks
    // with the fichas and the commitments alone: the liquidations and payments wait
    // until the run lets them go on or asks for them, and a run stopped meanwhile drops
    // the read before they are sent. What the read brings is what a whole read brings.
    void cadastroAntesDoMovimento()
    {
        SERVIDOR_DOS_TESTES(servidor)
        QTemporaryDir dir;
        QVERIFY(exercicioNoServidor(dir.path(), servidor, false));

        QMutex trava;
        QStringList enviadas;
        defineObservadorInstrucoes([&](const InstrucaoEnviada &i) {
            const QMutexLocker lock(&trava);
            enviadas << i.texto;
        });
        const auto semObservador = qScopeGuard([] { defineObservadorInstrucoes(nullptr); });
        const auto enviou = [&](QLatin1StringView fonte) {
            const QMutexLocker lock(&trava);
            return std::any_of(enviadas.cbegin(), enviadas.cend(), [&](const QString &t) { return t.contains(fonte); });
        };
        const QLatin1StringView empenhos("FROM DESPES C");
        const QLatin1StringView liquidacoes("FROM LIQUIDADA(");
        const QLatin1StringView pagamentos("FROM VIEWVAPAG B");

        Tdm tdm;
        {
            MovimentoDespesa parado(tdm);
            parado.antecipaCadastro();
            QTRY_VERIFY(enviou(empenhos));
            QTest::qWait(300);
            QVERIFY(!enviou(liquidacoes) && !enviou(pagamentos));
            parado.descarta();
        }
        QVERIFY(!enviou(liquidacoes) && !enviou(pagamentos));

        MovimentoDespesa inteiro(tdm);
        inteiro.antecipa();
        const MovimentoDespesa::Grupos &pagosInteiro = inteiro.pagamentos();
        QVERIFY(!pagosInteiro.isEmpty());

        for (const bool perguntaAntes : {false, true}) {
            MovimentoDespesa movimento(tdm);
            movimento.antecipaCadastro();
            QTRY_VERIFY(enviou(empenhos));
            if (!perguntaAntes)
                movimento.antecipa();
            const QString ano = MovimentoDespesa::anoDasLiquidacoes();
            QCOMPARE(centavos(movimento.pagamentos()), centavos(pagosInteiro));
            QCOMPARE(centavos(movimento.liquidacoes(ano)), centavos(inteiro.liquidacoes(ano)));
            QList<qint64> fichas = movimento.fichas().fichas.keys();
            QList<qint64> fichasInteiro = inteiro.fichas().fichas.keys();
            std::sort(fichas.begin(), fichas.end());
            std::sort(fichasInteiro.begin(), fichasInteiro.end());
            QVERIFY(!fichas.isEmpty());
            QCOMPARE(fichas, fichasInteiro);
            QCOMPARE(movimento.empenhados().size(), inteiro.empenhados().size());
        }
    }
};

QTEST_MAIN(TstGeracaoServidor)
#include "tst_geracaoservidor.moc"
