// The generation run at municipal scale, and every figure of the README's performance
// section in one run of this program. For each form of the large municipality of the
// database builder (the fixture's, and the realistic one: movement in date order and
// DESPESA_NIVEL summed ficha by ficha), and for the realistic one through a Firebird
// server when asked:
//   - the full run (both parts, all entities) in the generation window, with its
//     steps, the statements of the expense part, its peak memory and the longest
//     stretch in which the window handled no input;
//   - its own floor: every statement the run sends (the checks', the expense sources,
//     the revenue statements, the following exercise's, the lists and parameters),
//     recorded while it runs, then each sent again alone and fully fetched, one
//     after the other, in the same process;
//   - the engine floor, for reference: the same expense aggregates and the expense
//     check's budgeted fichas read straight from the tables.
// Runs and floors alternate in one process, five rounds (--rodadas): the medians of the
// runs count, and the own floor is the best (lowest) of its rounds, so that no ratio
// flatters the program; the spreads (min-max) of runs, floors and ratios are told.
// Then the statements of the expense part by municipality size, the statements per
// ficha on shares of the large bulk (unless --sem-referencia), the relation editor
// (bench_relacionar at 50,000, 100,000 and 200,000 fichas) and the data packets
// (bench_dataset), and the README table, ready to paste.
// Figures only; nothing passes or fails.
//
// Usage: bench_geracao_escala [--folder DIR] [--servidor HOST] [--sem-referencia]
//                             [--size PERCENT[,PERCENT...]] [--rodadas N]
// DIR holds the municipalities (DIR/grande, DIR/realista at 100 %, DIR/grande-400 ...),
// each built when it has no ZEDO.INI and reused otherwise. HOST is a Firebird server
// on this machine (its user firebird must be able to own a copy of the realistic
// municipality). PERCENT: sizes of the large municipality, 25 to 400 (default 100);
// with more than one, the growth of the run between the smallest and the largest.
#include "DatabaseBuilder.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "base/LinhaDeComando.h"
#include "dataset/ObservadorInstrucoes.h"
#include "firebird/Firebird.h"
#include "frame/Configuracao.h"
#include "frame/DatabaseSettings.h"
#include "frame/IniFile.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "generation/UGeraAnual.h"
#include "generation/ValoresDespesa.h"

#include "ui_UGeraAnual.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "../common/SilentDialogs.h"
#include "../common/SilentGeracaoUi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

const int kAno = 2015;
// bench_relacionar's runs for each of the editor's figures.
const int kRodadasEditor = 3;

// The engine floor: the expense sources grouped as the run's reads group them, and the
// budgeted education fichas without code, straight from the tables (no procedure, no view).
const char *const kMotor[] = {
    "SELECT P.FICHA, P.VINGRUPO, P.VINCODIGO, SUM(P.VADEM) FROM DESPES P "
    "WHERE EXTRACT(MONTH FROM P.DATAE) <= 12 GROUP BY P.FICHA, P.VINGRUPO, P.VINCODIGO",
    "SELECT O.FICHA, SUM(O.DOTAC) FROM DESORC O GROUP BY O.FICHA",
    "SELECT S.FICHA, SUM(S.VALOR) FROM DESALD S WHERE EXTRACT(MONTH FROM S.DTLAN) <= 12 GROUP BY S.FICHA",
    "SELECT E.FICHA, L.PKEMP, E.TPEM, SUM(L.VALOR) FROM DESLIQ L INNER JOIN DESPES E ON E.PKEMP = L.PKEMP "
    "WHERE L.DATAL BETWEEN '{ANO}-01-01' AND '{ANO}-12-31' GROUP BY E.FICHA, L.PKEMP, E.TPEM",
    "SELECT E.FICHA, P.PKEMP, SUM(P.VALOR) FROM DESPAG P INNER JOIN DESPES E ON E.PKEMP = P.PKEMP "
    "WHERE EXTRACT(MONTH FROM P.DTPAG) <= 12 GROUP BY E.FICHA, P.PKEMP",
    "SELECT COUNT(*) FROM DESDIS D WHERE (NOT D.EXTRA = 'S') AND (D.FUNCAO LIKE '12%') AND (D.CONTA_SIOPE IS NULL) "
    "AND EXISTS (SELECT 1 FROM DESORC O WHERE O.FICHA = D.FICHA)",
};

// The process's peak resident memory. Not ru_maxrss: Linux keeps that across exec, so
// a child started by this program would report the parent's peak.
long picoKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : status.readAll().split('\n')) {
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double mediana(QList<double> valores)
{
    if (valores.isEmpty())
        return 0;
    std::sort(valores.begin(), valores.end());
    return valores.at(valores.size() / 2);
}

// ---------------------------------------------------------------- child: one form

// The longest interval between two ticks of a 10 ms timer of the window thread: the
// longest stretch in which the window handled no event.
class MedidorDeEspera
{
public:
    MedidorDeEspera()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tique(); });
    }
    std::function<QString()> onde;  // where the run is, told with the longest stretch
    QString ondeMaior;
    void inicia()
    {
        m_maior = 0;
        m_relogio.start();
        m_ultimo = 0;
        m_timer.start(10);
    }
    double para()
    {
        tique();
        m_timer.stop();
        return m_maior / 1e9;
    }

private:
    void tique()
    {
        const qint64 agora = m_relogio.nsecsElapsed();
        if (agora - m_ultimo > m_maior) {
            m_maior = agora - m_ultimo;
            if (onde)
                ondeMaior = QStringLiteral("%1 ms after %2 ms, %3").arg(m_maior / 1000000).arg(m_ultimo / 1000000).arg(onde());
        }
        m_ultimo = agora;
    }
    QTimer m_timer;
    QElapsedTimer m_relogio;
    qint64 m_ultimo = 0;
    qint64 m_maior = 0;
};

struct Execucao
{
    double total = 0;
    double verificacoes = 0;  // until the first status row: settings, exercise, checks, code list
    double receitas = 0;      // the two revenue blocks
    double despesas = 0;      // from the first expense block to the end
    double espera = 0;        // longest stretch without handling input
    QString ondeEspera;
};

// One run of "Gerar Arquivos" in the generation window, as a user starts it.
Execucao executaJanela(TfrmGerarAnual &janela, const QString &folder, SilentDialogs &dialogos)
{
    janela.form()->edCaminho->setText(folder + QStringLiteral("/SIOPE.csv"));
    janela.form()->edEmpresa->clear();
    janela.form()->lblNome->setText(QStringLiteral("MUNICÍPIO"));
    janela.form()->chReceitas->setChecked(true);
    janela.form()->chDespesas->setChecked(true);
    dialogos.messages.clear();

    GeracaoAnual &run = janela.geracao();
    QElapsedTimer clock;
    double primeiraLinha = -1;
    double inicioDespesas = -1;
    double inicioBloco = 0;
    Execucao e;
    const QMetaObject::Connection adicionada =
        QObject::connect(&run.lstStatus(), &StatusList::rowAdded, [&](int row) {
            const double agora = clock.nsecsElapsed() / 1e9;
            if (primeiraLinha < 0)
                primeiraLinha = agora;
            if (inicioDespesas < 0 && run.lstStatus().rows().at(row).caption.startsWith(QStringLiteral("Desp.")))
                inicioDespesas = agora;
            inicioBloco = agora;
        });
    const QMetaObject::Connection alterada =
        QObject::connect(&run.lstStatus(), &StatusList::rowChanged, [&](int row) {
            if (run.lstStatus().rows().at(row).caption.startsWith(QStringLiteral("Balancete da Receita")))
                e.receitas += clock.nsecsElapsed() / 1e9 - inicioBloco;
        });
    MedidorDeEspera medidor;
    medidor.onde = [&] {
        return QStringLiteral("%1 status rows, \"%2\", call %3").arg(run.lstStatus().rows().size())
            .arg(janela.form()->lblStatus->text())
            .arg(run.GParte().pos);
    };
    medidor.inicia();
    clock.start();
    janela.btnGeraArqClick();
    e.total = clock.nsecsElapsed() / 1e9;
    e.espera = medidor.para();
    e.ondeEspera = medidor.ondeMaior;
    QObject::disconnect(adicionada);
    QObject::disconnect(alterada);
    e.verificacoes = primeiraLinha;
    e.despesas = inicioDespesas < 0 ? 0 : e.total - inicioDespesas;
    if (dialogos.messages.value(dialogos.messages.size() - 1) != QLatin1String("Arquivos Gerados Com Sucesso!"))
        throw SiopeError(QStringLiteral("A execução não terminou com sucesso: ") + dialogos.messages.join(u'|'));
    return e;
}

// Connections of the bench's own, one per database the run read, opened before timing.
class Conexoes
{
public:
    ~Conexoes()
    {
        for (const QString &nome : std::as_const(m_nomes)) {
            QSqlDatabase::database(nome, false).close();
            QSqlDatabase::removeDatabase(nome);
        }
    }
    QSqlDatabase de(const QString &banco)
    {
        if (!m_nomes.contains(banco)) {
            const QString nome = QStringLiteral("piso_%1").arg(m_nomes.size());
            QSqlDatabase db = novaConexaoFirebird(nome, banco);
            if (!db.open())
                throw SiopeError(db.lastError().text());
            m_nomes.insert(banco, nome);
        }
        return QSqlDatabase::database(m_nomes.value(banco), false);
    }

private:
    QMap<QString, QString> m_nomes;
};

// Runs a statement and fetches every value of every row, as one piece of the
// connection's work (the run reads so too: on a thread of its own, or as one piece).
double leTudo(QSqlDatabase db, const QString &texto, const QVariantMap &parametros = {})
{
    QElapsedTimer t;
    t.start();
    firebirdRunAside(db, [&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(texto))
            throw SiopeError(q.lastError().text());
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            q.bindValue(u':' + it.key(), it.value());
        if (!q.exec())
            throw SiopeError(q.lastError().text());
        const int colunas = q.record().count();
        while (q.next()) {
            for (int c = 0; c < colunas; ++c)
                q.value(c);
        }
    });
    return t.nsecsElapsed() / 1e9;
}

// A statement's text on one line, cut, to name it in the listing.
QString rotulo(const QString &texto)
{
    QString t = texto.simplified();
    static const QRegularExpression lista(QStringLiteral("'[0-9A-Z ]*'(,'[0-9A-Z ]*')+"));
    t.replace(lista, QStringLiteral("<lista>"));
    return t.left(90);
}

int mede(const QString &folder, int rodadas)
{
    definePastaPrograma(folder + QLatin1Char('/'));
    SilentDialogs dialogos;
    defineDialogs(&dialogos);
    Tdm tdm;
    // As the program does at its start: the engine and the reported exercise's
    // connection are up before the first run, whose stretches count.
    if (!tdm.DataModuleCreate())
        throw SiopeError(QStringLiteral("O módulo de dados não abriu"));
    TfrmGerarAnual janela(tdm);
    janela.resize(1024, 700);
    janela.show();

    QCoreApplication::processEvents();
    std::printf("BASE %ld\n", picoKb());
    // The first run records what it sends and gives the peak memory.
    QList<InstrucaoEnviada> instrucoes;
    QMutex trava;
    defineObservadorInstrucoes([&](const InstrucaoEnviada &i) {
        const QMutexLocker l(&trava);
        instrucoes << i;
    });
    const quint64 antes = instrucoesDespesa();
    const Execucao primeira = executaJanela(janela, folder, dialogos);
    defineObservadorInstrucoes(nullptr);
    std::printf("PICO %ld\n", picoKb());
    std::printf("DESPESA %llu\n", static_cast<unsigned long long>(instrucoesDespesa() - antes));
    std::printf("INSTRUCOES %lld\n", static_cast<long long>(instrucoes.size()));
    std::printf("ESPERA %.3f %s\n", primeira.espera, qPrintable(primeira.ondeEspera));

    Conexoes conexoes;
    for (const InstrucaoEnviada &i : std::as_const(instrucoes))
        conexoes.de(i.banco);
    QString atual;
    for (const InstrucaoEnviada &i : std::as_const(instrucoes)) {
        if (i.banco.endsWith(QStringLiteral("ZEDO%1.FDB").arg(kAno)))
            atual = i.banco;
    }

    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        // Own floor, each statement alone; the slowest are listed once.
        std::map<double, QString, std::greater<>> lentas;
        double piso = 0;
        for (const InstrucaoEnviada &i : std::as_const(instrucoes)) {
            const double s = leTudo(conexoes.de(i.banco), i.texto, i.parametros);
            piso += s;
            if (rodada == 1)
                lentas.emplace(s, rotulo(i.texto));
        }
        std::printf("PISO %.3f\n", piso);
        if (rodada == 1) {
            int n = 0;
            for (const auto &[s, texto] : lentas) {
                if (++n > 6)
                    break;
                std::printf("LENTA %.3f %s\n", s, qPrintable(texto));
            }
        }

        const Execucao e = executaJanela(janela, folder, dialogos);
        std::printf("RODADA %.3f %.3f %.3f %.3f %.3f %s\n", e.total, e.verificacoes, e.receitas, e.despesas, e.espera,
                    qPrintable(e.ondeEspera));

        double motor = 0;
        for (const char *texto : kMotor)
            motor += leTudo(conexoes.de(atual), QString::fromUtf8(texto).replace(QLatin1String("{ANO}"), QString::number(kAno)));
        std::printf("MOTOR %.3f\n", motor);
    }
    defineDialogs(nullptr);
    return 0;
}

// ---------------------------------------------------------------- child: per-ficha reference

// One run with SilentGeracaoUi, the values from memory or by the statements per ficha.
int executa(const QString &folder, ModoValores modo)
{
    definePastaPrograma(folder + QLatin1Char('/'));
    SilentDialogs dialogs;
    defineDialogs(&dialogs);
    SilentGeracaoUi ui;
    ui.path = folder + QStringLiteral("/SIOPE.csv");
    double total = 0;
    double despesas = 0;
    quint64 instrucoes = 0;
    {
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.setModoValores(modo);
        QElapsedTimer clock;
        double inicioDespesas = -1;
        QObject::connect(&run.lstStatus(), &StatusList::rowAdded, [&](int row) {
            if (inicioDespesas < 0 && run.lstStatus().rows().at(row).caption.startsWith(QStringLiteral("Desp.")))
                inicioDespesas = clock.nsecsElapsed() / 1e9;
        });
        const quint64 antes = instrucoesDespesa();
        clock.start();
        run.btnGeraArqClick();
        total = clock.nsecsElapsed() / 1e9;
        instrucoes = instrucoesDespesa() - antes;
        despesas = inicioDespesas < 0 ? 0 : total - inicioDespesas;
    }
    defineDialogs(nullptr);
    std::printf("EXECUCAO %.3f %.3f %llu %ld\n", total, despesas, static_cast<unsigned long long>(instrucoes), picoKb());
    return 0;
}

// ---------------------------------------------------------------- parent

// The lines of a child's output, by their first word.
using Saida = QMultiMap<QString, QStringList>;

Saida filho(const QStringList &argumentos, const QString &programa = QCoreApplication::applicationFilePath())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programa, argumentos);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw SiopeError(QStringLiteral("Falhou: %1 %2").arg(programa, argumentos.join(u' ')));
    Saida saida;
    for (const QString &linha : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList partes = linha.split(u' ', Qt::SkipEmptyParts);
        if (!partes.isEmpty())
            saida.insert(partes.first(), partes.mid(1));
    }
    return saida;
}

QList<double> coluna(const Saida &saida, const QString &chave, int indice)
{
    QList<double> valores;
    const QList<QStringList> linhas = saida.values(chave);
    for (auto it = linhas.crbegin(); it != linhas.crend(); ++it)  // QMultiMap keeps the last first
        valores << it->value(indice).toDouble();
    return valores;
}

// The spread of a figure over the rounds.
struct Faixa
{
    double mediana = 0, minimo = 0, maximo = 0;
};

Faixa faixa(const QList<double> &valores)
{
    if (valores.isEmpty())
        return {};
    return {mediana(valores), *std::min_element(valores.begin(), valores.end()),
            *std::max_element(valores.begin(), valores.end())};
}

QString textoFaixa(const Faixa &f, int casas = 2)
{
    return QStringLiteral("%1–%2").arg(f.minimo, 0, 'f', casas).arg(f.maximo, 0, 'f', casas);
}

struct Forma
{
    QString nome;
    int tamanho = 100;
    Faixa total, piso, razao;  // razao: run / own floor of the same round
    double pisoMelhor = 0;     // the lowest own floor of the rounds
    double motor = 0, espera = 0, picoMb = 0, baseMb = 0;
    QString ondeEspera;
    double verificacoes = 0, receitas = 0, despesas = 0;
    long long instrucoes = 0, despesaInstrucoes = 0;
    QStringList lentas;
    // The run against its own floor at its lowest honest value.
    double razaoMelhorPiso() const { return pisoMelhor > 0 ? total.mediana / pisoMelhor : 0; }
};

Forma medeForma(const QString &nome, const QString &folder, int tamanho, int rodadas)
{
    std::printf("\n%s, %d %%: %s\n", qPrintable(nome), tamanho, qPrintable(folder));
    // What this benchmark itself wrote (a form built, the server's copy of one) goes to
    // the disk now: written back some 30 s later, in the middle of a run, it held a sync
    // of the run's own files for a quarter of a second.
    ::sync();
    const Saida s = filho({QStringLiteral("--mede"), folder, QStringLiteral("--rodadas"), QString::number(rodadas)});
    Forma f;
    f.nome = nome;
    f.tamanho = tamanho;
    const QList<double> totais = coluna(s, QStringLiteral("RODADA"), 0);
    const QList<double> pisos = coluna(s, QStringLiteral("PISO"), 0);
    QList<double> razoes;
    for (qsizetype i = 0; i < std::min(totais.size(), pisos.size()); ++i)
        razoes << totais.at(i) / pisos.at(i);
    f.total = faixa(totais);
    f.piso = faixa(pisos);
    f.razao = faixa(razoes);
    f.pisoMelhor = f.piso.minimo;
    f.motor = mediana(coluna(s, QStringLiteral("MOTOR"), 0));
    // The median run's steps.
    const int meio = int(totais.indexOf(f.total.mediana));
    f.verificacoes = coluna(s, QStringLiteral("RODADA"), 1).value(meio);
    f.receitas = coluna(s, QStringLiteral("RODADA"), 2).value(meio);
    f.despesas = coluna(s, QStringLiteral("RODADA"), 3).value(meio);
    // The longest stretch of all runs, and where the run was then.
    QList<QStringList> linhas = s.values(QStringLiteral("RODADA"));
    for (const QStringList &l : s.values(QStringLiteral("ESPERA")))
        linhas << (QStringList{QString(), QString(), QString(), QString()} + l);
    for (const QStringList &l : std::as_const(linhas)) {
        if (l.value(4).toDouble() >= f.espera) {
            f.espera = l.value(4).toDouble();
            f.ondeEspera = l.mid(5).join(u' ');
        }
    }
    f.picoMb = coluna(s, QStringLiteral("PICO"), 0).value(0) / 1024.0;
    f.baseMb = coluna(s, QStringLiteral("BASE"), 0).value(0) / 1024.0;
    f.instrucoes = qRound64(coluna(s, QStringLiteral("INSTRUCOES"), 0).value(0));
    f.despesaInstrucoes = qRound64(coluna(s, QStringLiteral("DESPESA"), 0).value(0));
    const QList<QStringList> lentas = s.values(QStringLiteral("LENTA"));
    for (auto it = lentas.crbegin(); it != lentas.crend(); ++it)
        f.lentas << QStringLiteral("%1 s  %2").arg(it->value(0), it->mid(1).join(u' '));

    std::printf("  full run (median of %d)             %7.2f s  (%s)\n", int(totais.size()), f.total.mediana,
                qPrintable(textoFaixa(f.total)));
    std::printf("    until the first block (checks)    %7.2f s\n", f.verificacoes);
    std::printf("    revenue blocks                    %7.2f s\n", f.receitas);
    std::printf("    expense part                      %7.2f s\n", f.despesas);
    std::printf("  own floor: %lld statements, alone: best %7.2f s, median %.2f s  (%s)\n", f.instrucoes,
                f.pisoMelhor, f.piso.mediana, qPrintable(textoFaixa(f.piso)));
    for (const QString &l : std::as_const(f.lentas))
        std::printf("      %s\n", qPrintable(l));
    std::printf("  run / own floor                     %7.2f  (median run / best floor; per round %s)\n",
                f.razaoMelhorPiso(), qPrintable(textoFaixa(f.razao)));
    std::printf("  engine floor (tables, median)       %7.2f s\n", f.motor);
    std::printf("  longest stretch without input       %7.3f s  (%s)\n", f.espera, qPrintable(f.ondeEspera));
    std::printf("  peak memory (VmHWM)                 %7.1f MB  (%.1f MB with the window open, before the run)\n",
                f.picoMb, f.baseMb);
    std::printf("  statements of the expense part      %7lld\n", f.despesaInstrucoes);
    return f;
}

// The size of a folder's files, in MB.
double tamanhoMb(const QString &folder)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-sk"), folder});
    du.waitForFinished(-1);
    return QString::fromUtf8(du.readAllStandardOutput()).split(u'\t').value(0).toDouble() / 1024.0;
}

void constroi(const QString &folder, bool realista, int tamanho)
{
    if (QFileInfo::exists(folder + QStringLiteral("/ZEDO.INI")))
        return;
    BuildOptions o;
    o.folder = folder;
    o.year = kAno;
    o.large = !realista;
    o.realistic = realista;
    o.size = tamanho;
    QElapsedTimer t;
    t.start();
    buildExercise(o);
    std::printf("%s built in %.1f s, %.0f MB\n", qPrintable(folder), t.nsecsElapsed() / 1e9, tamanhoMb(folder));
}

// A copy of a program folder that a server's user firebird owns, with Servidor set.
QString copiaParaServidor(const QString &origem, const QString &destino, const QString &servidor)
{
    for (const QStringList &comando : {QStringList{QStringLiteral("cp"), QStringLiteral("-a"), origem, destino},
                                       QStringList{QStringLiteral("chown"), QStringLiteral("-R"),
                                                   QStringLiteral("firebird:firebird"), destino},
                                       QStringList{QStringLiteral("chmod"), QStringLiteral("755"), destino,
                                                   QFileInfo(destino).absolutePath()}}) {
        if (QProcess::execute(comando.first(), comando.mid(1)) != 0)
            throw SiopeError(QStringLiteral("Falhou: ") + comando.join(u' '));
    }
    IniFile ini(destino + QStringLiteral("/ZEDO.INI"));
    ini.writeString(QStringLiteral("ZEDO"), QStringLiteral("Servidor"), servidor);
    for (const char *chave : {"Caminho_Base_Dados", "Diretorio_Servidor"})
        ini.writeString(QStringLiteral("ZEDO"), QLatin1String(chave), destino + QStringLiteral("/ZEDO_8/"));
    ini.save();
    return destino;
}

// The large municipality at a share of its size (the fixture's form).
void municipioReduzido(const QString &folder, int porcento)
{
    BuildOptions o;
    o.folder = folder;
    o.year = kAno;
    o.large = true;
    o.size = porcento;
    buildExercise(o);
}

struct Referencia
{
    double total = 0;
    double despesas = 0;
    long long instrucoes = 0;
    double picoMb = 0;
};

Referencia referencia(const QString &folder, const char *modo)
{
    const QStringList e = filho({QStringLiteral("--executa"), folder, QLatin1String(modo)}).value(QStringLiteral("EXECUCAO"));
    return {e.value(0).toDouble(), e.value(1).toDouble(), e.value(2).toLongLong(), e.value(3).toDouble() / 1024.0};
}

// A figure of another benchmark's output: the number that ends the line of the label.
double figura(const QString &saida, const QString &rotulo)
{
    static const QRegularExpression numero(QStringLiteral("([0-9]+(?:\\.[0-9]+)?)\\s*(?:ms|KiB|rows)?\\s*$"));
    for (const QString &linha : saida.split(u'\n')) {
        if (linha.startsWith(rotulo))
            return numero.match(linha).captured(1).toDouble();
    }
    return -1;
}

QString outroBench(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + programa, argumentos);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw SiopeError(QStringLiteral("Falhou: ") + programa);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    LinhaDeComando linha(
        QStringLiteral("The generation run at municipal scale: every figure of the README's performance section."));
    QCommandLineParser &parser = linha.parser();
    const QCommandLineOption opPasta(QStringLiteral("folder"),
                                     QStringLiteral("Folder of the municipalities, each built when it has no ZEDO.INI "
                                                    "and reused otherwise (default: a temporary folder)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption opServidor(
        QStringLiteral("servidor"),
        QStringLiteral("Also the realistic form through the Firebird server HOST on this machine."),
        QStringLiteral("HOST"));
    const QCommandLineOption opSemReferencia(QStringLiteral("sem-referencia"),
                                             QStringLiteral("Leave out the statements per ficha (minutes)."));
    const QCommandLineOption opTamanho(
        QStringLiteral("size"),
        QStringLiteral("Sizes of the large municipality in percent, 25 to 400, separated by commas (default 100)."),
        QStringLiteral("PERCENT"), QStringLiteral("100"));
    const QCommandLineOption opRodadas(QStringLiteral("rodadas"),
                                       QStringLiteral("Rounds of run and own floor for each form (default 5)."),
                                       QStringLiteral("N"), QStringLiteral("5"));
    // The program's own children: one form measured, one reference run.
    QCommandLineOption opMede(QStringLiteral("mede"), QString(), QStringLiteral("DIR"));
    opMede.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption opExecuta(QStringLiteral("executa"), QString(), QStringLiteral("DIR"));
    opExecuta.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({opPasta, opServidor, opSemReferencia, opTamanho, opRodadas, opMede, opExecuta});
    linha.analisa(app.arguments(), 0, 1);
    if (!parser.positionalArguments().isEmpty() && !parser.isSet(opExecuta))
        linha.recusa(QStringLiteral("unexpected argument: ") + parser.positionalArguments().constFirst());
    const int rodadas = linha.inteiro(parser.value(opRodadas), QStringLiteral("--rodadas"), 1, 50);
    QList<int> tamanhos;
    for (const QString &t : parser.value(opTamanho).split(u',', Qt::SkipEmptyParts))
        tamanhos << linha.inteiro(t.trimmed(), QStringLiteral("--size"), 25, 400);
    std::sort(tamanhos.begin(), tamanhos.end());
    tamanhos.erase(std::unique(tamanhos.begin(), tamanhos.end()), tamanhos.end());
    if (tamanhos.isEmpty())
        linha.recusa(QStringLiteral("--size names no size"));

    try {
        if (parser.isSet(opMede))
            return mede(parser.value(opMede), rodadas);
        if (parser.isSet(opExecuta)) {
            const QString modo = parser.positionalArguments().value(0);
            if (modo != QLatin1String("memoria") && modo != QLatin1String("porficha"))
                linha.recusa(QStringLiteral("--executa DIR takes memoria or porficha"));
            return executa(parser.value(opExecuta),
                           modo == QLatin1String("memoria") ? ModoValores::Memoria : ModoValores::PorFicha);
        }

        QString folder;
        std::unique_ptr<QTemporaryDir> temporaria;
        if (parser.isSet(opPasta)) {
            folder = QDir(parser.value(opPasta)).absolutePath();
            QDir().mkpath(folder);
        } else {
            temporaria = std::make_unique<QTemporaryDir>();
            folder = temporaria->path();
        }
        const QString servidor = parser.value(opServidor);
        const bool comReferencia = !parser.isSet(opSemReferencia);

        std::printf("machine: %d cores, load average at start: %s\n", QThread::idealThreadCount(),
                    qPrintable(QString::fromLatin1([] {
                        QFile f(QStringLiteral("/proc/loadavg"));
                        return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("?");
                    }())));

        QList<Forma> formas;
        for (const int tamanho : std::as_const(tamanhos)) {
            // 100 % keeps the folders of earlier runs of this benchmark.
            const QString sufixo = tamanho == 100 ? QString() : QStringLiteral("-%1").arg(tamanho);
            const QString grande = folder + QStringLiteral("/grande") + sufixo;
            const QString realista = folder + QStringLiteral("/realista") + sufixo;
            constroi(grande, false, tamanho);
            constroi(realista, true, tamanho);
            formas << medeForma(QStringLiteral("large municipality, the fixture's form"), grande, tamanho, rodadas);
            formas << medeForma(
                QStringLiteral("realistic large municipality (movement in date order, plain DESPESA_NIVEL)"), realista,
                tamanho, rodadas);
            if (!servidor.isEmpty()) {
                QTemporaryDir noServidor;
                const QString copia =
                    copiaParaServidor(realista, noServidor.path() + QStringLiteral("/servidor"), servidor);
                formas << medeForma(QStringLiteral("realistic, through the server ") + servidor, copia, tamanho,
                                    rodadas);
            }
        }

        std::printf("\nstatements of the expense part by municipality size:\n");
        QTemporaryDir demo;
        {
            BuildOptions o;
            o.folder = demo.path();
            o.year = kAno;
            buildExercise(o);
        }
        const Referencia demoMemoria = referencia(demo.path(), "memoria");
        const Referencia demoPorFicha = referencia(demo.path(), "porficha");
        std::printf("  demo, from memory             %6.1f s %6lld statements %7.1f MB\n", demoMemoria.total,
                    demoMemoria.instrucoes, demoMemoria.picoMb);
        std::printf("  demo, statements per ficha    %6.1f s %6lld statements %7.1f MB\n", demoPorFicha.total,
                    demoPorFicha.instrucoes, demoPorFicha.picoMb);

        QString linhaReferencia;
        if (comReferencia) {
            std::printf("\nstatements per ficha against from memory, on shares of the large bulk:\n");
            double anterior = 0;
            double expoente = 0;
            QStringList partes;
            for (const int porcento : {5, 10}) {
                QTemporaryDir dir;
                municipioReduzido(dir.path(), porcento);
                const Referencia memoria = referencia(dir.path(), "memoria");
                const Referencia porFicha = referencia(dir.path(), "porficha");
                std::printf("  %2d%%, from memory           %6.1f s %6lld statements\n", porcento, memoria.total,
                            memoria.instrucoes);
                std::printf("  %2d%%, statements per ficha  %6.1f s %6lld statements\n", porcento, porFicha.total,
                            porFicha.instrucoes);
                partes << QStringLiteral("%1 s at %2% of the bulk").arg(porFicha.despesas, 0, 'f', 0).arg(porcento);
                if (anterior > 0)
                    expoente = std::log(porFicha.despesas / anterior) / std::log(2.0);
                anterior = porFicha.despesas;
            }
            const double minutos = anterior * std::pow(10.0, expoente) / 60.0;
            std::printf("  expense part by ficha grows as size^%.2f; at 100%%: about %.0f min (extrapolated)\n", expoente,
                        minutos);
            linhaReferencia = QStringLiteral("%1: grows as size^%2, about %3 min at 100% (extrapolated)")
                                  .arg(partes.join(QStringLiteral(", ")))
                                  .arg(expoente, 0, 'f', 2)
                                  .arg(minutos, 0, 'f', 0);
        }

        // The editor's figures move a lot from one run to the next (its save waits on the
        // disk): each is the median of three runs of bench_relacionar.
        std::printf("\nrelation editor (bench_relacionar, medians of %d runs):\n", kRodadasEditor);
        QMap<int, QStringList> editor;
        auto figuraEditor = [&](int fichas, const QString &rotulo) {
            QList<double> valores;
            for (const QString &saida : std::as_const(editor[fichas]))
                valores << figura(saida, rotulo);
            return mediana(valores);
        };
        for (const int fichas : {50000, 100000, 200000}) {
            for (int rodada = 0; rodada < kRodadasEditor; ++rodada)
                editor[fichas] << outroBench(QStringLiteral("/../relations/bench_relacionar"), {QString::number(fichas)});
            std::printf("  %6d fichas: open %.0f ms, automatic relation %.0f ms, save %.0f ms\n", fichas,
                        figuraEditor(fichas, QStringLiteral("open the editor")),
                        figuraEditor(fichas, QStringLiteral("automatic relation")),
                        figuraEditor(fichas, QStringLiteral("save the relation")));
        }
        const double expoenteSave = std::log(figuraEditor(200000, QStringLiteral("save the relation"))
                                             / figuraEditor(100000, QStringLiteral("save the relation")))
                                    / std::log(2.0);
        std::printf("  save grows as size^%.2f between 100,000 and 200,000 fichas\n", expoenteSave);
        const QString pacotes = outroBench(QStringLiteral("/../dataset/bench_dataset"), {});

        // ---------------------------------------------------------------- README
        auto e50 = [&](const char *rotulo) { return figuraEditor(50000, QLatin1String(rotulo)); };
        std::printf("\nREADME, benchmark table:\n\n");
        std::printf("| `build/src/dataset/bench_dataset` | loads a 50,000-row data packet, filters it by prefix, saves it | "
                    "load %.2f s, prefix filter %.0f ms, save %.0f ms, peak %.0f MB |\n",
                    figura(pacotes, QStringLiteral("load")) / 1000, figura(pacotes, QStringLiteral("filter CODIGO")),
                    figura(pacotes, QStringLiteral("save    ")), figura(pacotes, QStringLiteral("peak memory")) / 1024);
        std::printf("| `build/src/relations/bench_relacionar` | relation editor on a sub-page of 50,020 fichas | open "
                    "%.2f s, repaint %.0f ms, page scroll %.1f ms, automatic relation %.2f s, save of 45,000 rows "
                    "%.2f s; save of 90,000 and 180,000 rows %.2f and %.2f s (size^%.2f) |\n",
                    e50("open the editor") / 1000, e50("repaint the visible rows"), e50("scroll one page"),
                    e50("automatic relation") / 1000, e50("save the relation") / 1000,
                    figuraEditor(100000, QStringLiteral("save the relation")) / 1000,
                    figuraEditor(200000, QStringLiteral("save the relation")) / 1000, expoenteSave);

        std::printf("\nREADME, performance table (%d rounds, run and own floor alternating in one process; runs: "
                    "median; own floor: the best round):\n\n",
                    rodadas);
        std::printf("| what |");
        for (const Forma &f : std::as_const(formas))
            std::printf(" %s, %d %% |", qPrintable(f.nome), f.tamanho);
        std::printf("\n|---|");
        for (int i = 0; i < formas.size(); ++i)
            std::printf("---|");
        const auto linha = [&](const char *oQue, const std::function<QString(const Forma &)> &valor) {
            std::printf("\n| %s |", oQue);
            for (const Forma &f : std::as_const(formas))
                std::printf(" %s |", qPrintable(valor(f)));
        };
        const auto s2 = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral(" s"); };
        linha("full run (both parts, all entities): median (spread)",
              [&](const Forma &f) { return s2(f.total.mediana) + QStringLiteral(" (") + textoFaixa(f.total) + u')'; });
        linha("until the first block (checks) / revenue blocks / expense part", [&](const Forma &f) {
            return s2(f.verificacoes) + QStringLiteral(" / ") + s2(f.receitas) + QStringLiteral(" / ") + s2(f.despesas);
        });
        linha("own floor: the run's statements alone, one after the other, fully fetched: best (spread)",
              [&](const Forma &f) {
                  return s2(f.pisoMelhor) + QStringLiteral(" (") + textoFaixa(f.piso)
                         + QStringLiteral("; %1 statements)").arg(f.instrucoes);
              });
        linha("run / own floor: median run / best floor (per round)", [&](const Forma &f) {
            return QString::number(f.razaoMelhorPiso(), 'f', 2) + QStringLiteral(" (") + textoFaixa(f.razao) + u')';
        });
        linha("engine floor: expense sources and budgeted fichas straight from the tables",
              [&](const Forma &f) { return s2(f.motor); });
        linha("longest stretch without handling input",
              [&](const Forma &f) { return QString::number(f.espera, 'f', 3) + QStringLiteral(" s"); });
        linha("peak memory of the run's process (VmHWM)", [&](const Forma &f) { return QString::number(f.picoMb, 'f', 0) + QStringLiteral(" MB"); });
        linha("statements of the expense part", [&](const Forma &f) { return QString::number(f.despesaInstrucoes); });
        std::printf("\n| statements of the expense part on the demo: from memory / per ficha | %lld / %lld |",
                    demoMemoria.instrucoes, demoPorFicha.instrucoes);
        if (!linhaReferencia.isEmpty())
            std::printf("\n| before, statements per ficha | %s |", qPrintable(linhaReferencia));
        std::printf("\n\nslowest statements of the realistic run's own floor:\n");
        for (const QString &l : std::as_const(formas.at(1).lentas))
            std::printf("  %s\n", qPrintable(l));
        if (tamanhos.size() > 1) {
            // Growth of the median run from the smallest size to the largest, form by form,
            // beside its own floor's: a statement of the suite's may grow faster than size.
            std::printf("\ngrowth of the full run and of its own floor (best), %d %% to %d %%:\n", tamanhos.first(),
                        tamanhos.last());
            const auto expoenteDe = [&](double menor, double maior) {
                return std::log(maior / menor) / std::log(double(tamanhos.last()) / tamanhos.first());
            };
            for (const Forma &menor : std::as_const(formas)) {
                if (menor.tamanho != tamanhos.first())
                    continue;
                for (const Forma &maior : std::as_const(formas)) {
                    if (maior.tamanho == tamanhos.last() && maior.nome == menor.nome) {
                        std::printf("  %s: run %.2f s to %.2f s, size^%.2f; own floor %.2f s to %.2f s, size^%.2f\n",
                                    qPrintable(menor.nome), menor.total.mediana, maior.total.mediana,
                                    expoenteDe(menor.total.mediana, maior.total.mediana), menor.pisoMelhor,
                                    maior.pisoMelhor, expoenteDe(menor.pisoMelhor, maior.pisoMelhor));
                    }
                }
            }
        }
    } catch (const SiopeError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
