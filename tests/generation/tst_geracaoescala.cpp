// The expense values answered from memory against the statements per ficha. Both
// ways, over copies of the same databases, must leave the same output file, work
// files and not-imported lists, byte for byte, and the same status rows, messages
// and PARAMORC: on the demo municipality and on random ones (see
// MunicipioAleatorio.h), for all entities and for one.
#include "DatabaseBuilder.h"
#include "MunicipioAleatorio.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "generation/ValoresDespesa.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const int kAno = 2015;
const char *const kArquivosTrabalho[] = {"IMPORTAR_RECEITA_SIOPE.XML", "REC_NAO_CSV_SIOPE.XML",
                                         "IMPORTAR_DESPESA_SIOPE.XML", "DEP_NAO_CSV_SIOPE.XML"};
const QString kSucesso = QStringLiteral("Arquivos Gerados Com Sucesso!");

// Statements of the expense part from memory: the funding-link lists of six
// statements in both exercises (12), the funding-link groups (1), the 34 statements
// of the following exercise, the six reads of the reported one, PARAMEDU and PARAMORC.
const quint64 kInstrucoesDaMemoria = 12 + 1 + 34 + 6 + 1 + 1;
// At most every year-N statement runs besides, and PARAMORC gets its default row.
const quint64 kInstrucoesDaMemoriaNoMaximo = kInstrucoesDaMemoria + 34 + 2;

// Bytes of a file as lines that keep their line ends, so that a difference shows where it is.
QStringList linhas(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<ausente>")};
    QStringList out;
    for (const QByteArray &linha : f.readAll().split('\n'))
        out << QString::fromLatin1(linha);
    return out;
}

QString primeiraDiferenca(const QString &arquivo, const QStringList &obtido, const QStringList &esperado)
{
    qsizetype i = 0;
    while (i < obtido.size() && i < esperado.size() && obtido[i] == esperado[i])
        ++i;
    return QStringLiteral("%1, line %2:\n   got: %3\n  want: %4")
        .arg(arquivo)
        .arg(i + 1)
        .arg(obtido.value(i, QStringLiteral("<end>")), esperado.value(i, QStringLiteral("<end>")));
}

// A program folder with the demo exercise and a case's changes.
struct Pasta
{
    QTemporaryDir dir;
    BuiltExercise built;

    Pasta()
    {
        BuildOptions o;
        o.folder = dir.path();
        o.year = kAno;
        built = buildExercise(o);
    }

    static void executa(const QString &db, const QStringList &statements)
    {
        DatabaseConnection c(db);
        QVERIFY(c.db().transaction());
        for (const QString &s : statements)
            c.exec(s);
        QVERIFY(c.db().commit());
    }

    // Takes the other folder's databases as they are now.
    void copiaBases(const Pasta &outra)
    {
        for (const auto &[de, para] : {std::pair{outra.built.currentDb, built.currentDb},
                                       std::pair{outra.built.followingDb, built.followingDb}}) {
            QVERIFY(QFile::remove(para));
            QVERIFY(QFile::copy(de, para));
        }
    }
};

struct Resultado
{
    QMap<QString, QStringList> arquivos;
    QStringList estados;
    QStringList mensagens;
    QStringList paramorc;
    bool gerou = false;
    quint64 instrucoes = 0;
};

Resultado executa(const Pasta &pasta, ModoValores modo, const QString &empresa)
{
    definePastaPrograma(pasta.dir.path() + QLatin1Char('/'));
    ScriptedDialogs dialogs;  // No to both reports
    ScriptedGeracaoUi ui;
    ui.edCaminho = pasta.dir.path() + QStringLiteral("/SIOPE.csv");
    ui.edEmpresa = empresa;
    Resultado r;
    {
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.setModoValores(modo);
        const quint64 antes = instrucoesDespesa();
        run.btnGeraArqClick();
        r.instrucoes = instrucoesDespesa() - antes;
        r.gerou = run.gerou();
        for (const StatusList::Row &row : run.lstStatus().rows())
            r.estados << QStringLiteral("%1|%2|%3|%4").arg(row.caption).arg(row.state).arg(row.ocorrencia, row.erros);
    }
    r.mensagens = dialogs.texts();
    r.arquivos.insert(QStringLiteral("SIOPE.csv"), linhas(ui.edCaminho));
    for (const char *nome : kArquivosTrabalho)
        r.arquivos.insert(QLatin1String(nome), linhas(pasta.built.dataFolder + QLatin1String(nome)));
    DatabaseConnection c(pasta.built.currentDb);
    QSqlQuery q(c.db());
    if (q.exec(QStringLiteral("SELECT ID, EXECUCAO, DIA FROM PARAMORC ORDER BY ID"))) {
        while (q.next())
            r.paramorc << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString().trimmed(),
                                                         q.value(2).toString());
    }
    return r;
}
}

class TstGeracaoEscala : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
    }

    void cleanupTestCase() { definePastaPrograma(QString()); }

    void mesmosArquivos_data()
    {
        QTest::addColumn<int>("semente");  // 0: the demo as built
        QTest::addColumn<QString>("execucao");
        QTest::addColumn<QString>("rd");
        QTest::addColumn<QString>("grupos");
        QTest::addColumn<bool>("semRD");
        QTest::addColumn<QString>("empresa");

        const auto caso = [](const char *nome, int semente, const char *execucao, const char *rd, const char *grupos,
                             bool semRD, const char *empresa) {
            QTest::newRow(nome) << semente << QString::fromLatin1(execucao) << QString::fromLatin1(rd)
                                << QString::fromLatin1(grupos) << semRD << QString::fromLatin1(empresa);
        };
        caso("demo", 0, "", "", "", false, "");
        caso("demo, entidade 3", 0, "", "", "", false, "3");
        caso("demo, entidade 1 entre brancos", 0, "", "", "", false, " 1 ");
        caso("por modalidade, RD fora", 1, "M", "N", "NULL", false, "");
        caso("por modalidade, nenhum empenho RD", 2, "M", "N", "201301", true, "");
        caso("por elemento, grupos vazios", 3, "E", "N", "", false, "");
        caso("PARAMORC vazio, grupo com resto curto", 4, "", "N", "30120", false, "");
        caso("RD mantido", 5, "M", "T", "202", false, "");
        caso("EXECUCAO Null, PARAMEDU vazio", 6, "NULL", "", "203204", false, "");
        caso("RD Null, nenhum empenho RD, entidade 1", 7, "M", "NULL", "NULL", true, "1");
        caso("grupos com resto, entidade 3", 8, "M", "N", "2029", false, "3");
    }

    void mesmosArquivos()
    {
        QFETCH(int, semente);
        QFETCH(QString, execucao);
        QFETCH(QString, rd);
        QFETCH(QString, grupos);
        QFETCH(bool, semRD);
        QFETCH(QString, empresa);

        Pasta porFicha;
        if (semente != 0) {
            const MunicipioAleatorio m = municipioAleatorio(quint32(semente), kAno, {execucao, rd, grupos, semRD});
            Pasta::executa(porFicha.built.currentDb, m.atual);
            Pasta::executa(porFicha.built.followingDb, m.seguinte);
            if (QTest::currentTestFailed())
                return;
        }
        Pasta memoria;
        memoria.copiaBases(porFicha);

        const Resultado esperado = executa(porFicha, ModoValores::PorFicha, empresa);
        const Resultado obtido = executa(memoria, ModoValores::Memoria, empresa);

        // The case is worth comparing only when the run went through both parts.
        QCOMPARE(esperado.mensagens.value(esperado.mensagens.size() - 1), kSucesso);
        QVERIFY(esperado.arquivos.value(QStringLiteral("IMPORTAR_DESPESA_SIOPE.XML")).size() > 1);

        for (auto it = esperado.arquivos.cbegin(); it != esperado.arquivos.cend(); ++it)
            QVERIFY2(obtido.arquivos.value(it.key()) == it.value(),
                     qPrintable(primeiraDiferenca(it.key(), obtido.arquivos.value(it.key()), it.value())));
        QCOMPARE(obtido.estados, esperado.estados);
        QCOMPARE(obtido.mensagens, esperado.mensagens);
        QCOMPARE(obtido.paramorc, esperado.paramorc);
        QCOMPARE(obtido.gerou, esperado.gerou);
        QVERIFY2(obtido.instrucoes <= kInstrucoesDaMemoriaNoMaximo, qPrintable(QString::number(obtido.instrucoes)));
    }

    // No two rows of a call in the demo are ordered by the database on anything but
    // their code and sum, so no statement of the reported exercise runs per call.
    void demoSemInstrucoesPorChamada()
    {
        Pasta pasta;
        QCOMPARE(executa(pasta, ModoValores::Memoria, QString()).instrucoes, kInstrucoesDaMemoria);
        QVERIFY(executa(pasta, ModoValores::PorFicha, QString()).instrucoes > 2 * kInstrucoesDaMemoriaNoMaximo);
    }
};

QTEST_MAIN(TstGeracaoEscala)
#include "tst_geracaoescala.moc"
