// The expense half of a run over the demo municipality and variations of it.
// The expected files were worked out by hand from db/sql/demo_*.sql; how each
// expense line follows from the data is written down in data/README.md.
#include "DatabaseBuilder.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "dataset/XmlPacket.h"
#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/Formatos.h"
#include "frame/IniFile.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "generation/GeracaoDespesa.h"
#include "generation/MovimentoDespesa.h"
#include "generation/ValoresDespesa.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray esperado(const char *name)
{
    return conteudo(QFINDTESTDATA(QString::fromLatin1("data/") + QLatin1String(name)));
}

QStringList estados(GeracaoAnual &run)
{
    QStringList out;
    for (const StatusList::Row &r : run.lstStatus().rows())
        out << QStringLiteral("%1|%2|%3").arg(r.caption).arg(r.state).arg(r.ocorrencia);
    return out;
}

QString valorOuTraco(const ClientDataSet &ds, const QString &field)
{
    return ds.isNull(field) ? QStringLiteral("-") : formataValor(ds.toDouble(field), 2, false);
}

// Every row of a work file or list in record order, values with "-" for Null.
QStringList linhasDoArquivo(const QString &path, const QStringList &textos)
{
    ClientDataSet ds;
    XmlPacket::load(ds, path);
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList campos;
        for (const QString &f : textos)
            campos << ds.text(f);
        for (const char *f : {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5"})
            campos << valorOuTraco(ds, QLatin1String(f));
        out << campos.join(QLatin1Char('|'));
    }
    return out;
}

// The file's lines (Windows-1252, read as Latin-1: the same letters here) with the changes applied. A change is a whole line, which
// replaces the line of its sheet and code, or "-" + sheet + ";" + code, which drops
// it; a line of a new sheet and code goes before the first line that orders after it.
QByteArray comAlteracoes(const QByteArray &base, const QStringList &alteracoes)
{
    QStringList linhas = QString::fromLatin1(base).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    auto chave = [](const QString &linha) { return linha.section(QLatin1Char(';'), 2, 3); };
    for (const QString &a : alteracoes) {
        const bool remove = a.startsWith(QLatin1Char('-'));
        const QString k = remove ? a.mid(1) : chave(a);
        int i = 0;
        while (i < linhas.size() && chave(linhas[i]) != k)
            ++i;
        if (i < linhas.size()) {
            if (remove)
                linhas.removeAt(i);
            else
                linhas[i] = a;
            continue;
        }
        if (remove) {
            linhas << QStringLiteral("<não encontrada: ") + a + QLatin1Char('>');
            continue;
        }
        const QString planilha = k.section(QLatin1Char(';'), 0, 0);
        int j = 0;
        while (j < linhas.size()
               && (chave(linhas[j]).section(QLatin1Char(';'), 0, 0) < planilha
                   || (chave(linhas[j]).section(QLatin1Char(';'), 0, 0) == planilha && chave(linhas[j]) < k)))
            ++j;
        linhas.insert(j, a);
    }
    QByteArray out;
    for (const QString &l : linhas)
        out += l.toLatin1() + "\r\n";
    return out;
}

void copiaPasta(const QString &de, const QString &para)
{
    QDirIterator it(de, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString origem = it.next();
        const QString destino = para + origem.mid(de.size());
        QDir().mkpath(QFileInfo(destino).absolutePath());
        QVERIFY(QFile::copy(origem, destino));
    }
    // The configuration names the databases' folder: point it at the copy.
    IniFile ini(para + QStringLiteral("/ZEDO.INI"));
    ini.writeString(QStringLiteral("ZEDO"), QStringLiteral("Caminho_Base_Dados"), para + QStringLiteral("/ZEDO_8/"));
    ini.writeString(QStringLiteral("ZEDO"), QStringLiteral("Diretorio_Servidor"), para + QStringLiteral("/ZEDO_8/"));
    ini.save();
}

const QString kPerguntaDespesas = QStringLiteral(
    "Existem Despesas Que Não Serão Importadas Automáticamente!\rEssas Despesas Terão Que Ser Cadastradas Manualmente!"
    "\r\rDeseja Visualizar o Relatório Com Essas Despesas e Seus Respectivos Valores?");
const QString kPerguntaReceitas = QStringLiteral(
    "Existem Receitas Que Não Serão Importadas Automáticamente!\rEssas Receitas Terão Que Ser Cadastradas Manualmente!"
    "\r\rDeseja Visualizar o Relatório Com Essas Receitas e Seus Respectivos Valores?");
const QString kSucesso = QStringLiteral("Arquivos Gerados Com Sucesso!");

// The expense work file of the demo in the order the calls inserted its rows; a row
// keeps the sub-function of the row that created it, and a code first met in the
// following exercise (33390400000) has no values of the reported one.
QStringList linhasDeTrabalhoDoDemo()
{
    return QStringList{
        QStringLiteral("V|1|7|361|33190110000|1350000,00|1260000,00|1260000,00|1205000,00|1425000,00"),
        QStringLiteral("V|1|7|361|33350430000|60000,00|50000,00|50000,00|50000,00|62000,00"),
        QStringLiteral("V|1|7|361|33390300000|200000,00|80000,00|60000,00|58000,00|220000,00"),
        QStringLiteral("V|1|7|361|33390320000|40000,00|35000,00|35000,00|35000,00|42000,00"),
        QStringLiteral("V|1|7|361|33390360000|30000,00|12000,00|12000,00|12000,00|33000,00"),
        QStringLiteral("V|1|7|361|33390390000|170000,00|90000,00|90000,00|80000,00|185000,00"),
        QStringLiteral("V|1|7|361|34490520000|80000,00|25000,00|25000,00|25000,00|85000,00"),
        QStringLiteral("V|1|7|361|33390400000|-|-|-|-|35000,00"),
        QStringLiteral("V|1|712|365|33190110000|300000,00|280000,00|280000,00|280000,00|320000,00"),
        QStringLiteral("V|1|712|365|33390390000|15000,00|12000,00|12000,00|12000,00|16000,00"),
        QStringLiteral("V|1|11|365|33390300000|50000,00|45000,00|45000,00|45000,00|97000,00"),
        QStringLiteral("V|1|32|361|33190110000|1900000,00|1850000,00|1850000,00|1700000,00|1950000,00"),
        QStringLiteral("V|1|32|361|33190130000|400000,00|380000,00|380000,00|380000,00|420000,00"),
        QStringLiteral("V|1|32|361|33390300000|300000,00|250000,00|240000,00|240000,00|320000,00"),
        QStringLiteral("V|1|32|361|33390390000|200000,00|150000,00|150000,00|150000,00|210000,00"),
        QStringLiteral("V|1|730|365|33190110000|500000,00|480000,00|480000,00|480000,00|520000,00"),
        QStringLiteral("V|1|359|365|33390300000|90000,00|70000,00|70000,00|65000,00|95000,00"),
        QStringLiteral("V|1|372|361|33390300000|130000,00|118000,00|118000,00|118000,00|135000,00"),
        QStringLiteral("V|1|372|361|33390390000|90000,00|75000,00|75000,00|70000,00|95000,00"),
        QStringLiteral("V|1|372|361|34490510000|600000,00|450000,00|300000,00|300000,00|-"),
        QStringLiteral("V|1|747|365|33390300000|20000,00|15000,00|15000,00|15000,00|22000,00"),
        QStringLiteral("V|1|416|365|34490520000|30000,00|25000,00|25000,00|25000,00|32000,00"),
        QStringLiteral("V|1|217|122|33390390000|10000,00|6000,00|6000,00|6000,00|11000,00"),
        QStringLiteral("V|1|217|361|33190110000|120000,00|90000,00|110000,00|105000,00|125000,00"),
        QStringLiteral("V|1|217|361|33390300000|190000,00|150000,00|150000,00|140000,00|202000,00"),
        QStringLiteral("V|1|218|361|34490510000|1000000,00|800000,00|500000,00|500000,00|600000,00"),
    };
}

// Where two files part: the first line that differs, both ways.
QString primeiraDiferenca(const QByteArray &obtido, const QByteArray &esperado)
{
    const QList<QByteArray> a = obtido.split('\n');
    const QList<QByteArray> b = esperado.split('\n');
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return QStringLiteral("line %1 (of %2 / %3):\n   got: %4\n  want: %5")
        .arg(i + 1)
        .arg(a.size())
        .arg(b.size())
        .arg(QString::fromLatin1(a.value(i, "<end>")), QString::fromLatin1(b.value(i, "<end>")));
}

// A file's lines with the SIOPE code (fourth field) as a code declared CHAR(20) comes:
// padded to its width, so written without the dots that only a code of 11 characters gets.
QByteArray comCodigosChar20(const QByteArray &arquivo)
{
    QByteArray out;
    for (const QByteArray &linha : arquivo.split('\n')) {
        if (linha.isEmpty())
            continue;
        QList<QByteArray> campos = linha.split(';');
        campos[3] = QByteArray(campos[3]).replace('.', "").leftJustified(20, ' ');
        out += campos.join(';') + '\n';
    }
    return out;
}

const QString kLinha372PJCom145 = QStringLiteral(
    "V;1;372;3.33.90.39.00.00;OUTROS SERVIÇOS DE TERCEIROS - PESSOA JURÍDICA;92000,00;76500,00;76500,00;71500,00;97500,00");
const QString kLinha7MaterialComRD =
    QStringLiteral("V;1;7;3.33.90.30.00.00;MATERIAL DE CONSUMO;200000,00;80000,00;80000,00;78000,00;220000,00");
const QString kLinhaApostrofo =
    QStringLiteral("V;1;372;3.33.9'.03.00.00;MATERIAL DE CONSUMO;10000,00;8000,00;8000,00;7000,00;12000,00");

// A funding link, a SIOPE code and a CFPRO with an apostrophe: revenue ficha 30 of
// the fourth linked group (group 2'9) and expense ficha 190 of sheet 372 on it.
const QStringList kApostrofoAmbos = {
    QStringLiteral("INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, VLPREV) "
                   "VALUES (30, '1325.01.05.05', 3, 'N', '2''9', '0001', '41325010505', 1000.00)"),
    QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, CATEC, ELEMENTO, "
                   "TIPO, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, EDCRECHE, EDPREESCOLA) VALUES (190, 1, '12', '361', "
                   "'0004', '2010', '12.361.0004.2''10', '3.3.90.30.00', NULL, 'ED', 'N', '2''9', '0001', "
                   "'3339''030000', NULL, NULL)"),
};
const QStringList kApostrofoAtual = {
    QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (190, 10000.00)"),
    QStringLiteral("INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, DATAE) VALUES (1901, 190, 'OR', 8000.00, '2015-03-01')"),
    QStringLiteral("INSERT INTO DESLIQ (PKEMP, VALOR, DATAL) VALUES (1901, 8000.00, '2015-03-10')"),
    QStringLiteral("INSERT INTO DESPAG (PKEMP, VALOR, DTPAG) VALUES (1901, 7000.00, '2015-03-20')"),
};
const QStringList kApostrofoSeguinte = {QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (190, 12000.00)")};

// One ficha of 2016 per sheet that the demo leaves empty, each with its own
// appropriation: D1's own resources (EF, link 101/0001) and D3's linked resources
// (ED, link 202/0001), sub-function by sub-function.
struct PlanilhaVazia
{
    const char *subfuncao;
    const char *tipo;
    const char *vinculo;
    const char *planilha;
};
const PlanilhaVazia kPlanilhasVazias[] = {
    {"242", "EF", "'101', '0001'", "664"}, {"243", "EF", "'101', '0001'", "665"}, {"271", "EF", "'101', '0001'", "238"},
    {"272", "EF", "'101', '0001'", "239"}, {"273", "EF", "'101', '0001'", "240"}, {"274", "EF", "'101', '0001'", "173"},
    {"362", "EF", "'101', '0001'", "189"}, {"363", "EF", "'101', '0001'", "298"}, {"364", "EF", "'101', '0001'", "307"},
    {"392", "EF", "'101', '0001'", "337"}, {"695", "EF", "'101', '0001'", "608"}, {"722", "EF", "'101', '0001'", "338"},
    {"812", "EF", "'101', '0001'", "602"}, {"813", "EF", "'101', '0001'", "609"}, {"362", "ED", "'202', '0001'", "383"},
    {"363", "ED", "'202', '0001'", "394"}, {"364", "ED", "'202', '0001'", "685"},
};

QStringList fichasDasPlanilhasVazias()
{
    QStringList sql;
    int ficha = 200;
    for (const PlanilhaVazia &p : kPlanilhasVazias) {
        ++ficha;
        sql << QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, CATEC, "
                              "ELEMENTO, TIPO, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, EDCRECHE, EDPREESCOLA) VALUES "
                              "(%1, 1, '12', '%2', '0004', '2010', '12.%2.0004.2010', '3.3.90.30.00', NULL, '%3', 'N', "
                              "%4, '33390300000', NULL, NULL)")
                   .arg(ficha)
                   .arg(QLatin1String(p.subfuncao), QLatin1String(p.tipo), QLatin1String(p.vinculo));
        sql << QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (%1, %2)").arg(ficha).arg(ficha * 10);
    }
    return sql;
}

QStringList linhasDasPlanilhasVazias()
{
    QStringList linhas;
    int ficha = 200;
    for (const PlanilhaVazia &p : kPlanilhasVazias) {
        ++ficha;
        linhas << QStringLiteral("V;1;%1;3.33.90.30.00.00;MATERIAL DE CONSUMO;0,00;0,00;0,00;0,00;%2,00")
                      .arg(QLatin1String(p.planilha))
                      .arg(ficha * 10);
    }
    return linhas;
}

// A window whose entity box changes while the run goes on.
class EntidadeMudaUi : public ScriptedGeracaoUi
{
public:
    GeracaoAnual *run = nullptr;
    QString depoisDoD1;
    QString empresa() const override
    {
        if (run && run->lstStatus().rows().size() > 4)  // the revenue rows and D1 are there
            return depoisDoD1;
        return edEmpresa;
    }
};

// Records the gauges each time a block has completed its status row.
class MedidoresUi : public ScriptedGeracaoUi
{
public:
    GeracaoAnual *run = nullptr;
    QStringList medidas;
    void processaMensagens() override
    {
        const auto &rows = run->lstStatus().rows();
        if (!rows.isEmpty() && rows.last().state == StatusList::Gerado)
            medidas << QStringLiteral("%1/%2 %3").arg(run->GParte().pos).arg(run->GParte().max).arg(run->GTodos().pos);
    }
};
// What a whole run over a program folder leaves: the output file, the work files and
// lists, the status rows, the boxes and the not-imported reports offered.
struct Execucao
{
    QByteArray saida;
    QMap<QString, QByteArray> arquivos;
    QStringList estados;
    QStringList mensagens;
    int linhasRelLog = -1;
    int linhasRelLogDesp = -1;
};

Execucao executaTudo(const QString &pasta, const BuiltExercise &built, ModoValores modo)
{
    definePastaPrograma(pasta + QLatin1Char('/'));
    ScriptedDialogs dialogs;
    dialogs.answers << Dialogs::Yes << Dialogs::Yes;
    ScriptedGeracaoUi ui;
    ui.edCaminho = pasta + QStringLiteral("/SIOPE.csv");
    Execucao e;
    {
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.setModoValores(modo);
        run.btnGeraArqClick();
        e.estados = estados(run);
    }
    e.saida = conteudo(ui.edCaminho);
    for (const char *nome : {"IMPORTAR_RECEITA_SIOPE.XML", "REC_NAO_CSV_SIOPE.XML", "IMPORTAR_DESPESA_SIOPE.XML",
                             "DEP_NAO_CSV_SIOPE.XML"})
        e.arquivos.insert(QLatin1String(nome), conteudo(built.dataFolder + QLatin1String(nome)));
    e.mensagens = dialogs.texts();
    e.linhasRelLog = ui.relLogRows;
    e.linhasRelLogDesp = ui.relLogDespRows;
    return e;
}
}

class TstGeracaoDespesa : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    BuiltExercise m_built;
    // The same demo in the minimal form of the suite's databases.
    QTemporaryDir m_dirMinima;
    BuiltExercise m_builtMinima;

    QString saida(const QString &pasta) const { return pasta + QStringLiteral("/SIOPE.csv"); }

    // A whole run over the minimal form as built, made once per expense path.
    QMap<ModoValores, Execucao> m_referencias;
    const Execucao &referencia(ModoValores modo)
    {
        if (!m_referencias.contains(modo))
            m_referencias.insert(modo, executaTudo(m_dirMinima.path(), m_builtMinima, modo));
        return m_referencias[modo];
    }

    // A copy of the demo folder to change; the program then reads the copy.
    void copiaDemo(QTemporaryDir &dir, bool minima = false)
    {
        copiaPasta(minima ? m_dirMinima.path() : m_dir.path(), dir.path());
        definePastaPrograma(dir.path() + QLatin1Char('/'));
    }

    static void executaSql(const QString &db, const QStringList &statements)
    {
        DatabaseConnection c(db);
        for (const QString &s : statements)
            c.exec(s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
        BuildOptions o;
        o.folder = m_dir.path();
        o.year = 2015;
        m_built = buildExercise(o);
        o.folder = m_dirMinima.path();
        o.minimal = true;
        m_builtMinima = buildExercise(o);
    }

    void init() { definePastaPrograma(m_dir.path() + QLatin1Char('/')); }
    void cleanupTestCase() { definePastaPrograma(QString()); }

    // On our own schema and on a database with nothing but what the statements name,
    // whose login may read only that and write only the columns the program writes.
    void arquivoCompletoDoMunicipioDemo_data()
    {
        QTest::addColumn<bool>("minima");
        QTest::addColumn<ModoValores>("modo");
        QTest::newRow("esquema completo") << false << ModoValores::Memoria;
        QTest::newRow("forma mínima") << true << ModoValores::Memoria;
        QTest::newRow("forma mínima, valores por ficha") << true << ModoValores::PorFicha;
    }

    void arquivoCompletoDoMunicipioDemo()
    {
        QFETCH(bool, minima);
        QFETCH(ModoValores, modo);
        const QString pasta = minima ? m_dirMinima.path() : m_dir.path();
        const BuiltExercise &built = minima ? m_builtMinima : m_built;
        definePastaPrograma(pasta + QLatin1Char('/'));
        ScriptedDialogs dialogs;
        dialogs.answers << Dialogs::No << Dialogs::Yes;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida(pasta);
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.setModoValores(modo);
        run.btnGeraArqClick();

        // All revenue lines, then every expense line in sheet, sub-function and code order.
        QCOMPARE(conteudo(saida(pasta)), esperado("receitas_demo_2015.csv") + esperado("despesas_demo_2015.csv"));

        // Counts are cumulative: each block reports every row of the work file so far.
        QCOMPARE(estados(run).mid(3),
                 (QStringList{
                     QStringLiteral("Desp. Próprias Custeadas C/ Impostos e Transf. - Exercício 2015|1|11"),
                     QStringLiteral("FUNDEB - Exercício 2015 / 2016|1|17"),
                     QStringLiteral("Despesas Custeadas C/ Recurso Vinculado - Exercício 2015 / 2016|1|22"),
                     QStringLiteral("Salário Educação - Exercício 2015 / 2016|1|25"),
                     QStringLiteral("Recursos de Operação de Crédito - Exercício 2015 / 2016|1|26"),
                     QStringLiteral("Gerando o Arquivo CVS da Despesa|1|26"),
                 }));
        QCOMPARE(run.lstContador().last(), QStringLiteral("V26"));
        QCOMPARE(dialogs.texts(), (QStringList{kPerguntaReceitas, kPerguntaDespesas, kSucesso}));
        QCOMPARE(dialogs.shown[1].caption, QStringLiteral(" Aviso"));
        QCOMPARE(ui.events, (QStringList{QStringLiteral("aguarde"), QStringLiteral("libera"), QStringLiteral("aguarde"),
                                         QStringLiteral("rellogdesp"), QStringLiteral("libera")}));
        QCOMPARE(ui.relLogDespAnos, (QStringList{QStringLiteral("2015"), QStringLiteral("2016")}));
        QCOMPARE(ui.relLogDespRows, 3);
        QCOMPARE(run.cdsDespLog.indexFieldNames(), QStringLiteral("PLANILHA;SUBFUNCAO;CODIGO"));

        QCOMPARE(linhasDoArquivo(built.dataFolder + QStringLiteral("IMPORTAR_DESPESA_SIOPE.XML"),
                                 {QStringLiteral("PREFIXO"), QStringLiteral("EMPRESA"), QStringLiteral("PLANILHA"),
                                  QStringLiteral("SUBFUNCAO"), QStringLiteral("CODIGO")}),
                 linhasDeTrabalhoDoDemo());

        // Not imported: a code the list lacks, one only with CHAVE "S" and one only as a heading.
        const QString nome = QStringLiteral("DESPESAS PRÓPRIAS CUSTEADAS COM IMPOSTOS E TRANSFERÊNCIA");
        QCOMPARE(linhasDoArquivo(built.dataFolder + QStringLiteral("DEP_NAO_CSV_SIOPE.XML"),
                                 {QStringLiteral("PLANILHA"), QStringLiteral("SUBFUNCAO"), QStringLiteral("CODIGO"),
                                  QStringLiteral("GRUPO"), QStringLiteral("NOME_GRUPO")}),
                 (QStringList{
                     QStringLiteral("7|361|33350430000|361|") + nome + QStringLiteral("|60000,00|50000,00|50000,00|50000,00|62000,00"),
                     QStringLiteral("7|361|33390320000|361|") + nome + QStringLiteral("|40000,00|35000,00|35000,00|35000,00|42000,00"),
                     QStringLiteral("7|361|33390360000|361|") + nome + QStringLiteral("|30000,00|12000,00|12000,00|12000,00|33000,00"),
                 }));
    }

    // Older installations' databases, in the minimal form: character set NONE holding
    // the Windows-1252 bytes the suite's programs write, and SIOPE codes declared
    // CHAR(20). On NONE every file is the one the WIN1252 databases give, the demo's
    // hand-derived output included. A CHAR code comes padded to its width in both
    // exercises and both expense paths: one line per sheet and code, the code written
    // undotted (only 11 characters get the dots), and no code list holds it, so every
    // row is also listed as not imported.
    void formasDeInstalacoesAntigas_data()
    {
        QTest::addColumn<bool>("charsetNone");
        QTest::addColumn<ModoValores>("modo");
        QTest::newRow("NONE, valores da memória") << true << ModoValores::Memoria;
        QTest::newRow("NONE, valores por ficha") << true << ModoValores::PorFicha;
        QTest::newRow("códigos CHAR, valores da memória") << false << ModoValores::Memoria;
        QTest::newRow("códigos CHAR, valores por ficha") << false << ModoValores::PorFicha;
    }

    void formasDeInstalacoesAntigas()
    {
        QFETCH(bool, charsetNone);
        QFETCH(ModoValores, modo);
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.minimal = true;
        o.charsetNone = charsetNone;
        o.charCodes = !charsetNone;
        const BuiltExercise built = buildExercise(o);
        const Execucao &referencia = this->referencia(modo);
        const Execucao obtida = executaTudo(dir.path(), built, modo);

        const QByteArray demo = esperado("receitas_demo_2015.csv") + esperado("despesas_demo_2015.csv");
        const QByteArray arquivo = charsetNone ? demo : comCodigosChar20(demo);
        QVERIFY2(obtida.saida == arquivo, qPrintable(primeiraDiferenca(obtida.saida, arquivo)));
        QCOMPARE(obtida.estados, referencia.estados);
        QCOMPARE(obtida.mensagens, (QStringList{kPerguntaReceitas, kPerguntaDespesas, kSucesso}));
        if (charsetNone) {
            for (auto it = referencia.arquivos.cbegin(); it != referencia.arquivos.cend(); ++it)
                QVERIFY2(obtida.arquivos.value(it.key()) == it.value(), qPrintable(it.key()));
            QCOMPARE(obtida.linhasRelLogDesp, referencia.linhasRelLogDesp);
            return;
        }
        QStringList trabalho = linhasDeTrabalhoDoDemo();
        for (QString &linha : trabalho) {
            QStringList campos = linha.split(QLatin1Char('|'));
            campos[4] = campos[4].leftJustified(20);
            linha = campos.join(QLatin1Char('|'));
        }
        const QString pasta = built.dataFolder;
        QCOMPARE(linhasDoArquivo(pasta + QStringLiteral("IMPORTAR_DESPESA_SIOPE.XML"),
                                 {QStringLiteral("PREFIXO"), QStringLiteral("EMPRESA"), QStringLiteral("PLANILHA"),
                                  QStringLiteral("SUBFUNCAO"), QStringLiteral("CODIGO")}),
                 trabalho);
        // Every revenue and expense line goes to its not-imported list too.
        QCOMPARE(obtida.linhasRelLog, 21);
        QCOMPARE(obtida.linhasRelLogDesp, int(trabalho.size()));
    }

    // CHAR codes in one exercise and VARCHAR ones in the other, as after a change of
    // the suite's schema between two years: a sheet and code still get one line, with
    // the code as the exercise that created its work row read it.
    void codigosCharEmUmSoExercicio_data()
    {
        QTest::addColumn<bool>("charNoInformado");  // else in the following exercise
        QTest::addColumn<ModoValores>("modo");
        QTest::newRow("CHAR no exercício informado, valores da memória") << true << ModoValores::Memoria;
        QTest::newRow("CHAR no exercício informado, valores por ficha") << true << ModoValores::PorFicha;
        QTest::newRow("CHAR no exercício seguinte, valores da memória") << false << ModoValores::Memoria;
        QTest::newRow("CHAR no exercício seguinte, valores por ficha") << false << ModoValores::PorFicha;
    }

    void codigosCharEmUmSoExercicio()
    {
        QFETCH(bool, charNoInformado);
        QFETCH(ModoValores, modo);
        QTemporaryDir dir;
        QTemporaryDir outra;
        BuildOptions o;
        o.folder = dir.path();
        o.minimal = true;
        o.charCodes = true;
        const BuiltExercise built = buildExercise(o);
        o.folder = outra.path();
        o.charCodes = false;
        const BuiltExercise varchar = buildExercise(o);
        const QString deVarchar = charNoInformado ? varchar.followingDb : varchar.currentDb;
        const QString destino = charNoInformado ? built.followingDb : built.currentDb;
        QVERIFY(QFile::remove(destino));
        QVERIFY(QFile::copy(deVarchar, destino));

        // The work rows that the following exercise creates: codes it alone has, and
        // 41112043100, whose realized value in the reported exercise is 0.
        const QSet<QByteArray> doSeguinte{"1;4.11.12.04.31.00", "1;4.17.21.01.32.00", "7;3.33.90.40.00.00"};
        QByteArray arquivo;
        for (const QByteArray &linha : (esperado("receitas_demo_2015.csv") + esperado("despesas_demo_2015.csv")).split('\n')) {
            if (linha.isEmpty())
                continue;
            const QList<QByteArray> campos = linha.split(';');
            const bool doChar = doSeguinte.contains(campos[2] + ';' + campos[3]) != charNoInformado;
            arquivo += doChar ? comCodigosChar20(linha + '\n') : linha + '\n';
        }
        const Execucao obtida = executaTudo(dir.path(), built, modo);
        QVERIFY2(obtida.saida == arquivo, qPrintable(primeiraDiferenca(obtida.saida, arquivo)));
        QCOMPARE(obtida.estados, referencia(modo).estados);
    }

    // Shapes of other suites' databases that already gave the demo's file: they must
    // keep giving it, in both expense paths, with the same status rows and boxes.
    void formasQueDaoOMesmoArquivo_data()
    {
        QTest::addColumn<QString>("forma");
        for (const QString &forma : databaseShapes())
            QTest::newRow(qPrintable(forma)) << forma;
    }

    void formasQueDaoOMesmoArquivo()
    {
        QFETCH(QString, forma);
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.minimal = true;
        o.shapes = QStringList{forma};
        const BuiltExercise built = buildExercise(o);
        const QByteArray demo = esperado("receitas_demo_2015.csv") + esperado("despesas_demo_2015.csv");
        for (const ModoValores modo : {ModoValores::Memoria, ModoValores::PorFicha}) {
            const Execucao &referencia = this->referencia(modo);
            const Execucao obtida = executaTudo(dir.path(), built, modo);
            QVERIFY2(obtida.saida == demo, qPrintable(primeiraDiferenca(obtida.saida, demo)));
            QCOMPARE(obtida.estados, referencia.estados);
            QCOMPARE(obtida.mensagens, referencia.mensagens);
            QCOMPARE(obtida.linhasRelLogDesp, referencia.linhasRelLogDesp);
        }
    }

    // Expense runs on a copy of the demo changed by a few statements; the file must be
    // the demo's expense lines with the changes of the row.
    void variacoes_data()
    {
        QTest::addColumn<QStringList>("atual");      // statements on the reported exercise
        QTest::addColumn<QStringList>("seguinte");   // on the following exercise
        QTest::addColumn<QStringList>("alteracoes"); // of the demo's expense lines
        QTest::addColumn<QString>("paramorc");       // PARAMORC after the run
        QTest::addColumn<bool>("minima");            // on the minimal form of the databases

        // Groups 201 and 301 chosen: the fourth linked group (deposits) counts for
        // revenue ficha 13 (301) and no longer for ficha 12 (203), so expense ficha 145
        // (link 301) joins sheet 372 and ficha 144 (link 203) leaves sheet 416.
        QTest::newRow("grupos escolhidos") << QStringList{}
                                           << QStringList{QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = '201301'")}
                                           << QStringList{kLinha372PJCom145, QStringLiteral("-416;3.44.90.52.00.00")}
                                           << QStringLiteral("M;30") << false;
        QTest::newRow("grupos com resto curto")
            << QStringList{} << QStringList{QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = '30120'")}
            << QStringList{kLinha372PJCom145, QStringLiteral("-416;3.44.90.52.00.00")} << QStringLiteral("M;30") << false;
        // Empty, or stored only in the reported exercise: the groups beginning with 2.
        QTest::newRow("grupos vazios") << QStringList{} << QStringList{QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = ''")}
                                       << QStringList{} << QStringLiteral("M;30") << false;
        QTest::newRow("grupos só no exercício informado")
            << QStringList{QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = '201301'")} << QStringList{}
            << QStringList{} << QStringLiteral("M;30") << false;

        // Ficha 102 has an RD commitment (15000) and its reinforcement (5000).
        QTest::newRow("RD mantido pelo PARAMEDU")
            << QStringList{QStringLiteral("UPDATE PARAMEDU SET RD = 'T'")} << QStringList{}
            << QStringList{kLinha7MaterialComRD} << QStringLiteral("M;30") << false;
        QTest::newRow("RD sem PARAMEDU") << QStringList{QStringLiteral("DELETE FROM PARAMEDU")} << QStringList{}
                                         << QStringList{} << QStringLiteral("M;30") << false;
        QTest::newRow("execução por elemento")
            << QStringList{QStringLiteral("UPDATE PARAMORC SET EXECUCAO = 'E'")} << QStringList{}
            << QStringList{kLinha7MaterialComRD} << QStringLiteral("E;30") << false;
        // An empty PARAMORC gets its default row: "M" while no budgetary ficha has an
        // ELEMENTO (only the extra-budgetary 112 has one), "E" otherwise. The minimal
        // form's PARAMORC has no key: the row goes in with its two columns.
        for (bool minima : {false, true}) {
            const char *forma = minima ? "forma mínima, " : "";
            QTest::addRow("%sPARAMORC vazio por modalidade", forma)
                << QStringList{QStringLiteral("DELETE FROM PARAMORC")} << QStringList{} << QStringList{}
                << QStringLiteral("M;30") << minima;
            QTest::addRow("%sPARAMORC vazio por elemento", forma)
                << QStringList{QStringLiteral("DELETE FROM PARAMORC"),
                               QStringLiteral("UPDATE DESDIS SET ELEMENTO = '3.1.90.11' WHERE FICHA = 101")}
                << QStringList{} << QStringList{kLinha7MaterialComRD} << QStringLiteral("E;30") << minima;
        }

        // Quotes in what the statements paste: the link list, the code, the CFPRO, and
        // the stored group.
        // Every sheet call of D1 and D3 that the demo leaves empty, by its appropriation of 2016.
        QTest::newRow("todas as planilhas") << QStringList{} << fichasDasPlanilhasVazias() << linhasDasPlanilhasVazias()
                                            << QStringLiteral("M;30") << false;

        QTest::newRow("apóstrofo, grupos padrão")
            << (kApostrofoAmbos + kApostrofoAtual) << (kApostrofoAmbos + kApostrofoSeguinte)
            << QStringList{kLinhaApostrofo}
            << QStringLiteral("M;30") << false;
        QTest::newRow("apóstrofo, grupo escolhido")
            << (kApostrofoAmbos + kApostrofoAtual)
            << (kApostrofoAmbos + kApostrofoSeguinte
                + QStringList{QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = '2''9203'")})
            << QStringList{kLinhaApostrofo} << QStringLiteral("M;30") << false;
    }

    void variacoes()
    {
        QFETCH(QStringList, atual);
        QFETCH(QStringList, seguinte);
        QFETCH(QStringList, alteracoes);
        QFETCH(QString, paramorc);
        QFETCH(bool, minima);

        QTemporaryDir dir;
        copiaDemo(dir, minima);
        const QString base = dir.path() + QStringLiteral("/ZEDO_8/");
        executaSql(base + QStringLiteral("ARQ2015/ZEDO2015.FDB"), atual);
        executaSql(base + QStringLiteral("ARQ2016/ZEDO2016.FDB"), seguinte);

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida(dir.path());
        ui.chReceitas = false;
        {
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
            QCOMPARE(dialogs.texts().last(), kSucesso);
        }
        QCOMPARE(conteudo(saida(dir.path())), comAlteracoes(esperado("despesas_demo_2015.csv"), alteracoes));

        DatabaseConnection c(base + QStringLiteral("ARQ2015/ZEDO2015.FDB"));
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("SELECT EXECUCAO, DIA FROM PARAMORC")));
        QStringList linhas;
        while (q.next())
            linhas << q.value(0).toString().trimmed() + QLatin1Char(';') + q.value(1).toString();
        QCOMPARE(linhas, QStringList{paramorc});
    }

    void medidores()
    {
        ScriptedDialogs dialogs;
        MedidoresUi ui;
        ui.edCaminho = saida(m_dir.path());
        ui.chReceitas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        ui.run = &run;
        run.btnGeraArqClick();
        // D1 keeps the 18 set at the start of the part for its 17 calls; D6 ends on
        // its 26 lines, the ninth step of the whole run's gauge (less the revenue part's 3).
        QCOMPARE(ui.medidas, (QStringList{QStringLiteral("17/18 1"), QStringLiteral("3/3 2"), QStringLiteral("12/12 3"),
                                          QStringLiteral("1/1 4"), QStringLiteral("1/1 5"), QStringLiteral("26/26 6")}));
        QCOMPARE(run.GTodos().max, 9);
    }

    void filtroPorEntidade()
    {
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida(m_dir.path());
        ui.edEmpresa = QStringLiteral("3");
        ui.chReceitas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        // Every line still carries "1" as its entity; every code of entity 3 is valid: no question.
        QCOMPARE(conteudo(saida(m_dir.path())), esperado("despesas_demo_2015_entidade3.csv"));
        QCOMPARE(dialogs.texts(), QStringList{kSucesso});
    }

    void entidadeSemDespesas()
    {
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida(m_dir.path());
        ui.edEmpresa = QStringLiteral("99");
        ui.chReceitas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        // The blocks always complete their rows with "1"; only the writing step says "nothing found".
        QCOMPARE(estados(run), (QStringList{
                                   QStringLiteral("Desp. Próprias Custeadas C/ Impostos e Transf. - Exercício 2015|1|0"),
                                   QStringLiteral("FUNDEB - Exercício 2015 / 2016|1|0"),
                                   QStringLiteral("Despesas Custeadas C/ Recurso Vinculado - Exercício 2015 / 2016|1|0"),
                                   QStringLiteral("Salário Educação - Exercício 2015 / 2016|1|0"),
                                   QStringLiteral("Recursos de Operação de Crédito - Exercício 2015 / 2016|1|0"),
                                   QStringLiteral("Gerando o Arquivo CVS da Despesa|3|"),
                               }));
        QCOMPARE(conteudo(saida(m_dir.path())), QByteArray());
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Nenhum Arquivo para Ser Exportado....!")});
    }

    void entidadeTrocadaNoMeioDaExecucao()
    {
        {
            QFile antigo(saida(m_dir.path()));
            QVERIFY(antigo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            antigo.write("linha antiga\r\n");
        }
        ScriptedDialogs dialogs;
        EntidadeMudaUi ui;
        ui.edCaminho = saida(m_dir.path());
        ui.depoisDoD1 = QStringLiteral("1) OR (1=1");
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        ui.run = &run;
        run.btnGeraArqClick();
        // The entity is read before every call and refused before any statement is built.
        QCOMPARE(dialogs.texts().size(), 3);
        QVERIFY2(dialogs.texts().at(1).contains(QStringLiteral("1) OR (1=1")), qPrintable(dialogs.texts().at(1)));
        QCOMPARE(estados(run).value(4), QStringLiteral("FUNDEB - Exercício 2015 / 2016|2|"));
        // The revenue lines written before the stop never replace the old file.
        QCOMPARE(dialogs.texts().last(),
                 QStringLiteral("A geração não foi concluída e o arquivo \"%1\" ficou como estava.").arg(saida(m_dir.path())));
        QCOMPARE(conteudo(saida(m_dir.path())), QByteArray("linha antiga\r\n"));
        QCOMPARE(ui.aguardeAbertos, 0);
    }

    void grupoArmazenadoCurtoDemais()
    {
        QTemporaryDir dir;
        copiaDemo(dir);
        executaSql(dir.path() + QStringLiteral("/ZEDO_8/ARQ2016/ZEDO2016.FDB"),
                   {QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = '20'")});
        const QByteArray antes = conteudo(saida(dir.path()));
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida(dir.path());
        ui.chReceitas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        // " AND () " is refused by the database: the run ends in D3 with its error.
        QCOMPARE(dialogs.texts().size(), 2);
        QVERIFY(dialogs.texts().first() != kSucesso);
        QVERIFY(dialogs.texts().last().startsWith(QStringLiteral("A geração não foi concluída")));
        QCOMPARE(estados(run).value(2), QStringLiteral("Despesas Custeadas C/ Recurso Vinculado - Exercício 2015 / 2016|2|"));
        QCOMPARE(conteudo(saida(dir.path())), antes);
    }

    void condicaoDosGrupos_data()
    {
        QTest::addColumn<QString>("armazenado");
        QTest::addColumn<QString>("condicao");
        QTest::newRow("vazio") << QString() << QStringLiteral(" AND SUBSTRING(RECDIS.VINGRUPO FROM 1 FOR 1)= '2' ");
        QTest::newRow("dois grupos") << QStringLiteral("201204")
                                     << QStringLiteral(" AND ( (RECDIS.VINGRUPO = '201') OR  (RECDIS.VINGRUPO = '204') ) ");
        QTest::newRow("resto curto") << QStringLiteral("20120") << QStringLiteral(" AND ( (RECDIS.VINGRUPO = '201') ) ");
        QTest::newRow("apóstrofo") << QStringLiteral("2'9") << QStringLiteral(" AND ( (RECDIS.VINGRUPO = '2''9') ) ");
        QTest::newRow("curto demais") << QStringLiteral("20") << QStringLiteral(" AND () ");
    }

    void condicaoDosGrupos()
    {
        QFETCH(QString, armazenado);
        QFETCH(QString, condicao);
        QCOMPARE(GeracaoDespesa::condicaoGrupos(armazenado), condicao);
    }

    void listaDeVinculos_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("lista");
        QTest::newRow("duas linhas") << QStringLiteral(
            "SELECT VINGRUPO FROM VINGRUPO WHERE VINGRUPO IN ('101','205') ORDER BY VINGRUPO")
                                     << QStringLiteral("'101','205'");
        QTest::newRow("nenhuma linha") << QStringLiteral("SELECT VINGRUPO FROM VINGRUPO WHERE VINGRUPO = 'X'")
                                       << QStringLiteral("''");
        QTest::newRow("nulo") << QStringLiteral(
            "SELECT VINGRUPO||VINCODIGO FROM RECDIS WHERE FICHA IN (15, 16) ORDER BY FICHA")
                              << QStringLiteral("'0010001',''");
        QTest::newRow("apóstrofo") << QStringLiteral("SELECT '2''9' || '0001' FROM RDB$DATABASE")
                                   << QStringLiteral("'2''90001'");
    }

    void listaDeVinculos()
    {
        QFETCH(QString, statement);
        QFETCH(QString, lista);
        Tdm tdm;
        ValoresDespesa valores(tdm);
        QCOMPARE(valores.LISTA_VINCULOS_ATU(statement), lista);
        QCOMPARE(valores.LISTA_VINCULOS_SEG(statement), lista);
    }

    void valoresDaFicha_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("ficha");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QStringList>("valores");  // appropriation, liquidated, paid

        const QString nenhum;
        // 1200000 less the dated changes (+50000, -80000); the undated one does not count.
        QTest::newRow("alterações da dotação") << nenhum << QStringLiteral("101") << QStringLiteral("33190110000")
                                               << nenhum
                                               << QStringList{QStringLiteral("1230000,00"), QStringLiteral("1150000,00"),
                                                              QStringLiteral("1100000,00")};
        QTest::newRow("entidade em branco") << QStringLiteral("  ") << QStringLiteral("101")
                                            << QStringLiteral("33190110000") << nenhum
                                            << QStringList{QStringLiteral("1230000,00"), QStringLiteral("1150000,00"),
                                                           QStringLiteral("1100000,00")};
        QTest::newRow("outra entidade") << QStringLiteral("3") << QStringLiteral("101") << QStringLiteral("33190110000")
                                        << nenhum
                                        << QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")};
        QTest::newRow("prefixo do código") << nenhum << QStringLiteral("101") << QStringLiteral("3319")
                                           << nenhum
                                           << QStringList{QStringLiteral("1230000,00"), QStringLiteral("1150000,00"),
                                                          QStringLiteral("1100000,00")};
        // RD 1022 and its reinforcement 1023 left out by modality.
        QTest::newRow("RD excluído") << nenhum << QStringLiteral("102") << QStringLiteral("33390300000") << nenhum
                                     << QStringList{QStringLiteral("200000,00"), QStringLiteral("40000,00"),
                                                    QStringLiteral("40000,00")};
        QTest::newRow("estorno e pagamento sem data")
            << nenhum << QStringLiteral("103") << QStringLiteral("33390390000") << nenhum
            << QStringList{QStringLiteral("100000,00"), QStringLiteral("30000,00"), QStringLiteral("20000,00")};
        QTest::newRow("liquidação estornada") << nenhum << QStringLiteral("122") << QStringLiteral("33390300000")
                                              << nenhum
                                              << QStringList{QStringLiteral("300000,00"), QStringLiteral("240000,00"),
                                                             QStringLiteral("240000,00")};
        // The extra condition names the ficha (A): ficha 109's link is 101/0001.
        QTest::newRow("condição extra") << nenhum << QStringLiteral("109") << QStringLiteral("34490520000")
                                        << QStringLiteral(" AND (A.VINGRUPO = '999')")
                                        << QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")};
        QTest::newRow("ficha vazia") << nenhum << QString() << QStringLiteral("33190110000") << nenhum
                                     << QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")};
        // A code with a quote is looked up as it stands: pasted unquoted, it would
        // turn the prefix test into "or any ficha 101".
        QTest::newRow("código com apóstrofo") << nenhum << QStringLiteral("101")
                                              << QStringLiteral("9' OR A.FICHA = 101 OR 'a' = 'b")
                                              << nenhum
                                              << QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")};
    }

    void valoresDaFicha()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, ficha);
        QFETCH(QString, codigo);
        QFETCH(QString, extra);
        QFETCH(QStringList, valores);
        Tdm tdm;
        ValoresDespesa v(tdm);
        const QString cfpro = QStringLiteral("12.");
        const quint64 antes = instrucoesDespesa();
        const QStringList obtidos{
            formataValor(v.CALCULA_DOTACAO_ATUALIZADA(empresa, ficha, codigo, cfpro, extra), 2, false),
            formataValor(v.CALCULA_LIQUIDADO(empresa, ficha, codigo, cfpro, extra), 2, false),
            formataValor(v.CALCULA_PAGO(empresa, ficha, codigo, cfpro, extra), 2, false)};
        QCOMPARE(obtidos, valores);
        if (ficha.isEmpty())
            QCOMPARE(instrucoesDespesa(), antes);
    }

    // A row the database cannot give is its error: the read must not end there as if
    // the rows had ended, or a list, a sum or a count silently comes out short.
    void leituraQueFalhaNoMeioEErro_data()
    {
        QTest::addColumn<int>("leitura");
        // Ficha 15 gives its row, ficha 16 divides by zero.
        QTest::newRow("lista de vínculos") << 0;
        // The sum's rows are computed as it is fetched.
        QTest::newRow("valor da ficha") << 1;
    }

    void leituraQueFalhaNoMeioEErro()
    {
        QFETCH(int, leitura);
        Tdm tdm;
        ValoresDespesa v(tdm);
        QString mensagem;
        try {
            if (leitura == 0)
                v.LISTA_VINCULOS_ATU(QStringLiteral("SELECT 1 / (FICHA - 16) FROM RECDIS WHERE FICHA IN (15, 16) "
                                                    "ORDER BY FICHA"));
            else
                v.CALCULA_DOTACAO_ATUALIZADA(QString(), QStringLiteral("101"), QStringLiteral("33190110000"),
                                             QStringLiteral("12."), QStringLiteral(" AND (1 / (A.FICHA - 101) = 0)"));
            QFAIL("the read ended as if its rows had ended");
        } catch (const SiopeError &e) {
            mensagem = e.message();
        }
        QVERIFY2(mensagem.contains(QLatin1String("divide by zero"), Qt::CaseInsensitive), qPrintable(mensagem));
    }

    // A source the login may not read is the reads' error, whichever read meets it:
    // the other read ends (the payments' does not wait for commitments that will never
    // come), the error stays for every answer asked for, and the next reads, once the
    // source is readable again, end well.
    void fonteQueFalhaEErroDasLeituras_data()
    {
        QTest::addColumn<QString>("objeto");
        QTest::addColumn<QString>("revoga");
        QTest::addColumn<QString>("devolve");
        QTest::newRow("commitments") << "DESPES" << "REVOKE ALL ON DESPES FROM PUBLIC" << "GRANT ALL ON DESPES TO PUBLIC";
        QTest::newRow("liquidations")
            << "LIQUIDADA" << "REVOKE EXECUTE ON PROCEDURE LIQUIDADA FROM PUBLIC"
            << "GRANT EXECUTE ON PROCEDURE LIQUIDADA TO PUBLIC";
        QTest::newRow("payments") << "VIEWVAPAG" << "REVOKE SELECT ON VIEWVAPAG FROM PUBLIC"
                                  << "GRANT SELECT ON VIEWVAPAG TO PUBLIC";
        QTest::newRow("fichas") << "TABCATEC" << "REVOKE ALL ON TABCATEC FROM PUBLIC" << "GRANT ALL ON TABCATEC TO PUBLIC";
    }

    void fonteQueFalhaEErroDasLeituras()
    {
        QFETCH(QString, objeto);
        QFETCH(QString, revoga);
        QFETCH(QString, devolve);
        const QString base = m_built.currentDb;
        executaSql(base, {revoga});
        const auto devolvePermissao = qScopeGuard([&] { executaSql(base, {devolve}); });
        Tdm tdm;
        MovimentoDespesa movimento(tdm);
        movimento.antecipa();
        for (int pedido = 0; pedido < 2; ++pedido) {
            QString mensagem;
            try {
                pedido == 0 ? void(movimento.pagamentos()) : void(movimento.fichas());
                QFAIL("the reads ended well without a source");
            } catch (const SiopeError &e) {
                mensagem = e.message();
            }
            QVERIFY2(mensagem.contains(objeto), qPrintable(mensagem));
        }
        movimento.descarta();
        executaSql(base, {devolve});
        movimento.antecipa();
        QVERIFY(!movimento.fichas().fichas.isEmpty());
        QVERIFY(!movimento.pagamentos().isEmpty());
        QVERIFY(!movimento.liquidacoes(MovimentoDespesa::anoDasLiquidacoes()).isEmpty());
    }

    void entidadeQueNaoENumeroNaoChegaAoBanco()
    {
        Tdm tdm;
        ValoresDespesa v(tdm);
        const quint64 antes = instrucoesDespesa();
        QVERIFY_THROWS_EXCEPTION(SiopeError, v.CALCULA_DOTACAO_ATUALIZADA(QStringLiteral("1) OR (1=1"),
                                                                        QStringLiteral("101"), QStringLiteral("3"),
                                                                        QStringLiteral("12"), QString()));
        QVERIFY_THROWS_EXCEPTION(SiopeError, v.CALCULA_PAGO(QString(), QStringLiteral("101 OR 1=1"), QStringLiteral("3"),
                                                          QStringLiteral("12"), QString()));
        QCOMPARE(instrucoesDespesa(), antes);
    }
};

QTEST_MAIN(TstGeracaoDespesa)
#include "tst_geracaodespesa.moc"
