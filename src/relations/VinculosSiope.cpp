#include "relations/VinculosSiope.h"

#include "dataset/ClientDataSet.h"
#include "dataset/MensagemBanco.h"
#include "dataset/SqlProvider.h"
#include "dataset/TextoSql.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "frame/Udm.h"

#include <QSqlError>
#include <QSqlQuery>

const QString VinculosSiope::kMsgSalvos = QStringLiteral("Parâmetros Salvos Com Sucesso!");

namespace {

const QString kTituloAplicacao = QStringLiteral("Gerador de Arquivos - SIOPE");
constexpr int kTamanhoCodigo = 3;
const QString kNadaGravado = QStringLiteral("\rA escolha gravada não foi alterada.");

const char *const kSqlVINCULO =
    R"(SELECT DISTINCT RECDIS.VINGRUPO, VINGRUPO.VINGRUPONOME FROM RECDIS INNER JOIN VINGRUPO ON VINGRUPO.VINGRUPO = RECDIS.VINGRUPO ORDER BY RECDIS.VINGRUPO)";
const char *const kSqlAux = R"(SELECT COALESCE(CADCLI.SIOPE_VINCULO,'') AS SIOPE_VINCULO FROM CADCLI)";
const char *const kSqlGrava = R"(UPDATE CADCLI SET SIOPE_VINCULO = :CODIGOS)";
const char *const kSqlApaga = R"(UPDATE CADCLI SET SIOPE_VINCULO = NULL)";

QSqlQuery executa(QSqlDatabase db, const char *sql, const QVariantMap &parametros = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromUtf8(sql)))
        throw SiopeError(mensagemDoBanco(query.lastError()));
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    if (!query.exec())
        throw SiopeError(mensagemDoBanco(query.lastError()));
    return query;
}

} // namespace

VinculosSiope::VinculosSiope(Tdm &dm) : m_dm(dm) {}

QStringList VinculosSiope::grupos()
{
    QSqlQuery qrVINCULO = executa(m_dm.conexaoViva(m_dm.Conexao), kSqlVINCULO);
    QStringList itens;
    while (qrVINCULO.next())
        itens << qrVINCULO.value(0).toString() + QStringLiteral(" - ") + qrVINCULO.value(1).toString();
    if (qrVINCULO.lastError().isValid())
        throw SiopeError(mensagemDoBanco(qrVINCULO.lastError()));
    return itens;
}

QString VinculosSiope::escolhaGravada()
{
    ClientDataSet qrAux;
    SqlProvider(m_dm.conexaoViva(m_dm.Conexao)).open(qrAux, QString::fromUtf8(kSqlAux));
    m_campoEscolha = qrAux.fieldDef(0);
    // A CHAR column pads the codes, and its Null too (COALESCE keeps the column's type).
    return qrAux.isEmpty() ? QString() : semBrancosFinais(qrAux.valueAt(0, 0).toString());
}

QString VinculosSiope::codigo(const QString &item)
{
    return item.left(kTamanhoCodigo);
}

QList<bool> VinculosSiope::marcados(const QStringList &itens, const QString &escolha)
{
    QList<bool> marcas(itens.size(), false);
    for (qsizetype inicio = 0; inicio + kTamanhoCodigo <= escolha.size(); inicio += kTamanhoCodigo) {
        const QString gravado = escolha.mid(inicio, kTamanhoCodigo);
        for (qsizetype i = 0; i < itens.size(); ++i) {
            if (codigo(itens.at(i)) == gravado)
                marcas[i] = true;
        }
    }
    return marcas;
}

QString VinculosSiope::codigos(const QStringList &itens, const QList<bool> &marcados)
{
    QString texto;
    for (qsizetype i = 0; i < itens.size() && i < marcados.size(); ++i) {
        if (marcados.at(i))
            texto += codigo(itens.at(i));
    }
    return texto;
}

void VinculosSiope::salva(const QStringList &itens, const QList<bool> &marcados)
{
    const QString escolha = codigos(itens, marcados);
    if (!escolha.isEmpty()) {
        // The column's character set, learned by reading it, is asked before the update.
        if (!m_campoEscolha.characterSet.isValid())
            escolhaGravada();
        const QString recusa = m_campoEscolha.refusal(escolha, QStringLiteral("CADCLI"));
        if (!recusa.isEmpty())
            throw SiopeError(recusa + kNadaGravado);
        executa(m_dm.conexaoViva(m_dm.Conexao), kSqlGrava, {{QStringLiteral("CODIGOS"), escolha}});
    }
    dialogs().messageBox(kMsgSalvos, kTituloAplicacao, Dialogs::Icon::None);
}

void VinculosSiope::apaga()
{
    executa(m_dm.conexaoViva(m_dm.Conexao), kSqlApaga);
}
