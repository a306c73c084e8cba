#include "frame/TrataErroBanco.h"

#include "dataset/TextoSql.h"
#include "frame/Configuracao.h"
#include "frame/DatabaseSettings.h"
#include "base/Dialogs.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kCaptionAtencao = QStringLiteral("Atenção");
const QString kCaptionErro = QStringLiteral("Erro");

const QString kDeadlock = QStringLiteral("DEADLOCK");
const QString kValorMenorAnulado = QStringLiteral("VALOR_MENOR_ANULADO");
const QString kChaveEstrangeira = QStringLiteral("FK_");
const QString kIndiceUnico = QStringLiteral("UNIQUE INDEX");
const QString kChavePrimaria = QStringLiteral("PK_");
const QString kValorObrigatorio = QStringLiteral("MUST HAVE A VALUE");
const QString kColunaDesconhecida = QStringLiteral("COLUMN UNKNOWN");
// The accented letters stay lower case: the upper-case conversion leaves them alone.
const QString kBancoBloqueado = QStringLiteral("OPERAçãO NãO PERMITIDA, BANCO DE DADOS BLOQUEADO!");
const QString kFalhaCatastrofica = QStringLiteral("FALHA CATASTRóFICA");

const QString kMsgDeadlock = QStringLiteral(
    "Ocorreram Problemas e o sistema será finalizado!\r\rTente novamente! Se persistir o problema entre em "
    "contato com seu representante ou suporte técnico, informando o problema abaixo.\r\rDescrição do "
    "problema: \r");
const QString kMsgValorMenorAnulado = QStringLiteral(
    "Atenção!!! \r\rErro de checagem! Com essa alteração o valor poderá ficar negativo devido já existir uma "
    "anulação! \rA Operação será cancelada.\r\r Checagem:");
const QString kMsgChaveEstrangeira = QStringLiteral(
    "Atenção!!! \r\rExistem Registros que dependem do Registro que você está tentando alterar ou excluir...\r"
    "A Operação será cancelada.\r\r Erro de chave estrangeira:");
const QString kMsgChavePrimaria = QStringLiteral(
    "Atenção!!! \r\rViolação de Chave Primária! Registro já Existe...\r\rA Operação será cancelada.\r");
const QString kMsgValorObrigatorio = QStringLiteral(
    "Atenção!!! \r\rCampo de Preencimento Obrigatório!!!\r\rFavor Informar um Valor");
const QString kMsgColunaDesconhecida = QStringLiteral(
    "Atenção!!! \r\rCampo não encontrado na Tabela do Banco de Dados...\rEfetuar Atualização do VUDIVE...\r\r"
    "Pode ser Necessário Atualizar o Banco do Exercicio Anterior\r\rErro Campo Não Encontrado:");
const QString kMsgBloqueado = QStringLiteral(
    "Atenção!!! \r\rOperação não permitida, banco de dados bloqueado para manutenção!\r\rA Operação será "
    "cancelada.\r\rUsuário responsável pelo bloqueio: ");
const QString kMsgUsuarioBloqueio = QStringLiteral("Mensagem do usuário: ");
const QString kMsgErroBloqueio = QStringLiteral("Erro:");
const QString kMsgGeral = QStringLiteral("Ocorreram Problemas...\r");

const QString kSqlBloqueio = QStringLiteral(R"(SELECT BLOQBANCO, BLOQNOME, BLOQMSG FROM CADCLI)");

// The boxes may come while a save is half done; the window system catches up first.
void mostra(const QString &texto, const QString &caption, Dialogs::Icon icon)
{
    QCoreApplication::processEvents();
    dialogs().messageBox(texto, caption, icon);
}

void mostraErro(const QString &texto)
{
    mostra(texto, kCaptionErro, Dialogs::Icon::Error);
}

struct Bloqueio
{
    QString bloqBanco, bloqNome, bloqMsg;
};

// Who blocked the exercise's database for maintenance, read through a connection of
// its own. False when the configuration, the connection or the query fails.
bool leBloqueio(Bloqueio &bloqueio)
{
    static QAtomicInt contador;
    const QString nome = QStringLiteral("FBConnection_TrataErroBanco_%1").arg(contador.fetchAndAddRelaxed(1));
    bool ok = false;
    try {
        // The client library (key DLL) is linked into the program's driver, so only the year matters here.
        const QString ano = leChaveZedo(QStringLiteral("Ano"));
        const QString local = RetornaCaminho(QStringLiteral("B")) + QStringLiteral("ZEDO") + ano + QStringLiteral(".FDB");
        QSqlDatabase db = novaConexaoFirebird(nome, local);
        if (db.open()) {
            {
                QSqlQuery query(db);
                if (query.exec(kSqlBloqueio)) {
                    if (query.next()) {
                        const QSqlRecord registro = query.record();
                        // As read, a CHAR column with its padding, as the suite shows it.
                        bloqueio.bloqBanco = registro.value(0).toString();
                        bloqueio.bloqNome = registro.value(1).toString();
                        bloqueio.bloqMsg = registro.value(2).toString();
                    }
                    ok = true;
                }
            }
            db.close();
        }
    } catch (...) {
        ok = false;
    }
    if (QSqlDatabase::contains(nome))
        QSqlDatabase::removeDatabase(nome);
    return ok;
}

// True when a box was shown; a failed look-up leaves the general box to the caller.
bool mostraBloqueio(const QString &mensagem)
{
    Bloqueio bloqueio;
    if (!leBloqueio(bloqueio))
        return false;
    // "S" as the database compares it: a wider CHAR column pads the flag.
    if (igualNoBanco(bloqueio.bloqBanco, QStringLiteral("S")))
        mostraErro(kMsgBloqueado + bloqueio.bloqNome + u'\r' + kMsgUsuarioBloqueio + bloqueio.bloqMsg + u'\r'
                   + u'\r' + kMsgErroBloqueio + mensagem);
    else
        mostraErro(mensagem);
    return true;
}

} // namespace

QString maiusculasErro(const QString &mensagem)
{
    return maiusculasAscii(mensagem);
}

QString ExtraiTrechoErro(const QString &mensagem, qsizetype posicao)
{
    const qsizetype inicio = posicao - 1;
    const qsizetype aspas = mensagem.indexOf(u'"', inicio);
    const qsizetype fim = aspas < 0 ? mensagem.size() : aspas + 1;
    return QStringLiteral("\n") + mensagem.mid(inicio, fim - inicio);
}

bool TrataErroBanco(const QString &mensagem, NoDeadlock noDeadlock)
{
    const QString u = maiusculasErro(mensagem);
    bool mostrou = false;

    if (noDeadlock == NoDeadlock::Encerra && u.contains(kDeadlock)) {
        mostra(kMsgDeadlock + mensagem, kCaptionAtencao, Dialogs::Icon::Warning);
        mostrou = true;
        AppControl::requestEnd();
    }
    if (const qsizetype p = u.indexOf(kValorMenorAnulado); p >= 0) {
        mostraErro(kMsgValorMenorAnulado + ExtraiTrechoErro(mensagem, p + 1));
        mostrou = true;
    }
    if (const qsizetype p = u.indexOf(kChaveEstrangeira); p >= 0) {
        mostraErro(kMsgChaveEstrangeira + ExtraiTrechoErro(mensagem, p + 1));
        mostrou = true;
    }
    if (u.contains(kIndiceUnico) || u.contains(kChavePrimaria)) {
        mostraErro(kMsgChavePrimaria + u);
        mostrou = true;
    }
    if (u.contains(kValorObrigatorio)) {
        mostraErro(kMsgValorObrigatorio);
        mostrou = true;
    }
    if (u.contains(kColunaDesconhecida)) {
        mostraErro(kMsgColunaDesconhecida + u);
        mostrou = true;
    }
    // A failed look-up counts no box, not even those of the rows above.
    if (u.contains(kBancoBloqueado) || u.contains(kFalhaCatastrofica))
        mostrou = mostraBloqueio(mensagem);
    if (!mostrou)
        mostraErro(kMsgGeral + mensagem);
    return true;
}
