#include "frame/Udm.h"

#include "dataset/MensagemBanco.h"
#include "frame/Configuracao.h"
#include "frame/DatabaseSettings.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "dataset/SqlProvider.h"
#include "dataset/TextoSql.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char *const kBaseNaoEncontrada = "Base de Dados do Sistema não encontrada !!! O Sistema será finalizado.";
const char *const kCaptionErroBanco = "Erro na Base de Dados";

QString uniqueName(const QString &base)
{
    static QAtomicInt counter;
    return QStringLiteral("%1_%2").arg(base).arg(counter.fetchAndAddRelaxed(1));
}

Tdm *g_dm = nullptr;
}

Tdm *dm()
{
    return g_dm;
}

void defineDm(Tdm *module)
{
    g_dm = module;
}

bool VerificaBaseDados(const QString &fileName, const QString &kind)
{
    try {
        QString code = kind;
        const int d = code.indexOf(QLatin1Char('D'));
        if (d >= 0)
            code[d] = QLatin1Char('B');
        return abreETestaBase(RetornaCaminho(code) + fileName);
    } catch (...) {
        return false;
    }
}

ExerciseConnection::ExerciseConnection(Kind kind, QString connectionName)
    : m_kind(kind), m_name(uniqueName(connectionName))
{
}

ExerciseConnection::~ExerciseConnection()
{
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool ExerciseConnection::connected() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QString ExerciseConnection::location() const
{
    return QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false).databaseName() : QString();
}

bool ExerciseConnection::answers() const
{
    if (!connected())
        return false;
    QSqlQuery probe(QSqlDatabase::database(m_name, false));
    return probe.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && probe.next();
}

void ExerciseConnection::disconnect()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

QSqlDatabase ExerciseConnection::database()
{
    if (connected())
        return QSqlDatabase::database(m_name, false);
    beforeConnect();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.open())
        throw SiopeError(mensagemDoBanco(db.lastError()));
    return db;
}

void ExerciseConnection::beforeConnect()
{
    // The client library (key DLL) is linked into the program's driver; the key is read
    // as the suite does but cannot choose another library here.
    const QString ano = leChaveZedo(QStringLiteral("ano"));
    QString fileName;
    QString location;
    if (m_kind == Kind::Reported) {
        fileName = QStringLiteral("ZEDO") + ano + QStringLiteral(".FDB");
        if (!VerificaBaseDados(fileName, QStringLiteral("D"))) {
            dialogs().messageBox(QString::fromUtf8(kBaseNaoEncontrada), QString::fromUtf8(kCaptionErroBanco),
                                 Dialogs::Icon::Error);
            AppControl::requestEnd();
            throw OperationCancelled();
        }
        location = RetornaCaminho(QStringLiteral("B")) + fileName;
    } else {
        const int seguinte = converteInteiro(ano) + 1;
        fileName = QStringLiteral("ZEDO%1.FDB").arg(seguinte);
        if (!VerificaBaseDados(fileName, QStringLiteral("DS"))) {
            dialogs().messageDlg(
                QStringLiteral("Não foi encontrado a Base de dados do Exercicio Seguinte (%1)\r\n\r\n"
                               "Para gerar os Arquivos do SIOPE Anual será necessário o acesso ao Exercicio Seguinte \r\n"
                               "Afim de encontrar os valores do Orçamento!\r\n\r\nOperação Cancelada!")
                    .arg(seguinte),
                Dialogs::DlgType::Warning, Dialogs::Ok);
            throw OperationCancelled();
        }
        disconnect();
        location = RetornaCaminho(QStringLiteral("BS")) + fileName;
    }
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.setDatabaseName(location);
    } else {
        novaConexaoFirebird(m_name, location);
    }
}

Tdm::Tdm()
    : Conexao(ExerciseConnection::Kind::Reported, QStringLiteral("Conexao")),
      ConexaoSeg(ExerciseConnection::Kind::Following, QStringLiteral("ConexaoSeg"))
{
}

Tdm::~Tdm()
{
    Conexao.disconnect();
    ConexaoSeg.disconnect();
    if (g_dm == this)
        g_dm = nullptr;
}

bool Tdm::DataModuleCreate()
{
    return runCommand([this] { abreCliente(); });
}

QSqlDatabase Tdm::conexaoViva(ExerciseConnection &conexao)
{
    if (conexao.connected() && !conexao.answers()) {
        if (Transacao == &conexao)
            Transacao = nullptr;
        conexao.disconnect();
    }
    return conexao.database();
}

void Tdm::abreCliente()
{
    if (m_clienteAberto)
        return;
    SqlProvider provider(Conexao.database());
    provider.setReadOnly(true);
    provider.open(qrCliente, QStringLiteral("SELECT * FROM CADCLI"));
    qrCliente.first();
    m_clienteAberto = true;
}

void Tdm::fechaCliente()
{
    qrCliente.clear();
    m_clienteAberto = false;
}

QString Tdm::clienteCampo(const QString &field) const
{
    if (qrCliente.isEmpty() || qrCliente.fieldIndex(field) < 0)
        return {};
    // The entity's settings are a year and captions: a CHAR column's padding is no part
    // of them, as the database compares them.
    return semBrancosFinais(qrCliente.text(field));
}
