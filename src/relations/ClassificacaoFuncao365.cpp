#include "relations/ClassificacaoFuncao365.h"

#include "dataset/MensagemBanco.h"
#include "dataset/TextoSql.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "relations/TextosRelacao.h"

#include <QSqlError>

const QString ClassificacaoFuncao365::kCreche = QStringLiteral("EDCRECHE");
const QString ClassificacaoFuncao365::kPreEscola = QStringLiteral("EDPREESCOLA");

const QColor ClassificacaoFuncao365::kCorImpar(239, 239, 230);
const QColor ClassificacaoFuncao365::kCorPar(247, 247, 239);
const QColor ClassificacaoFuncao365::kCorSelecao(247, 222, 156);

namespace {

const QString kFicha = QStringLiteral("FICHA");
const QString kSim = QStringLiteral("S");
const QString kNao = QStringLiteral("N");

// FM and FO fichas always count; EI and ED ones only with no commitment or with a
// commitment on own resources (or on a link the table does not describe).
const char *const kSqlQ_FICHA = R"(SELECT
  DISTINCT
  DESDIS.EDCRECHE,
  DESDIS.EDPREESCOLA,
  DESDIS.FICHA,
  DESDIS.TIPO,
  TABPROGRAMA.NOME AS "PROGRAMA",
  TABPROJATIV.NOME AS "PROJ/ATIV."
FROM DESDIS
INNER JOIN TABPROGRAMA ON TABPROGRAMA.PROGRAMA = DESDIS.PROGRAMA
INNER JOIN TABPROJATIV ON TABPROJATIV.PROJATIV = DESDIS.PROJATIV
LEFT JOIN DESPES ON DESDIS.FICHA=DESPES.FICHA
LEFT JOIN VINCODIGO ON VINCODIGO.VINGRUPO=DESPES.VINGRUPO AND VINCODIGO.VINCODIGO=DESPES.VINCODIGO
WHERE
    (DESDIS.CFPRO LIKE '12.365%')
AND (
      (DESDIS.TIPO LIKE 'FM' OR DESDIS.TIPO LIKE 'FO') OR
     ((DESDIS.TIPO LIKE 'EI' OR DESDIS.TIPO LIKE 'ED') AND (VINCODIGO.TIPO = 'R' OR VINCODIGO.TIPO IS NULL))
   )
ORDER BY DESDIS.FICHA)";

// The suite keeps its statements with CR LF line ends.
QString comFimDeLinhaCrLf(const char *sql)
{
    return QString::fromUtf8(sql).replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace

ClassificacaoFuncao365::ClassificacaoFuncao365(Tdm &dm) : m_dm(dm)
{
    DspQ_FICHA.setFieldDefs(camposFicha());
    DspQ_FICHA.setReconcileHandler([this](ClientDataSet &dataSet, int record, const QString &erro) {
        return Q_FICHAReconcileError(dataSet, record, erro);
    });
    Q_FICHA.setInsertAllowed(false);
}

FieldDefs ClassificacaoFuncao365::camposFicha()
{
    return {
        FieldDef::integer(kFicha, true),
        FieldDef::fixedText(kCreche, 1),
        FieldDef::fixedText(kPreEscola, 1),
        FieldDef::fixedText(QStringLiteral("TIPO"), 2),
        FieldDef::text(QStringLiteral("PROGRAMA"), 120),
        FieldDef::text(QStringLiteral("PROJ/ATIV."), 120),
    };
}

void ClassificacaoFuncao365::abre()
{
    Q_FICHA.clear();
    DspQ_FICHA.setDatabase(m_dm.conexaoViva(m_dm.Conexao));
    DspQ_FICHA.open(Q_FICHA, comFimDeLinhaCrLf(kSqlQ_FICHA));
    Q_FICHA.first();
}

bool ClassificacaoFuncao365::alterna(int position, const QString &field)
{
    QString clicado;
    QString outro;
    if (field.compare(kCreche, Qt::CaseInsensitive) == 0) {
        clicado = kCreche;
        outro = kPreEscola;
    } else if (field.compare(kPreEscola, Qt::CaseInsensitive) == 0) {
        clicado = kPreEscola;
        outro = kCreche;
    } else {
        return false;
    }
    if (!Q_FICHA.setPosition(position) || !Q_FICHA.edit())
        return false;
    // A flag in a wider CHAR column comes padded: "S" as the database compares it.
    if (igualNoBanco(Q_FICHA.text(clicado), kSim)) {
        Q_FICHA.setValue(clicado, kNao);
    } else {
        Q_FICHA.setValue(clicado, kSim);
        Q_FICHA.setValue(outro, kNao);
    }
    Q_FICHA.post();
    return true;
}

bool ClassificacaoFuncao365::salva()
{
    Q_FICHA.postIfEditing();
    QSqlDatabase db = m_dm.conexaoViva(m_dm.Conexao);
    if (m_dm.Transacao != &m_dm.Conexao) {
        if (!db.transaction())
            throw SiopeError(mensagemDoBanco(db.lastError()));
        m_dm.Transacao = &m_dm.Conexao;
    }
    DspQ_FICHA.setDatabase(db);
    // The transaction never outlives the save, whatever way it ends. Returns the
    // rollback's error, empty when it worked.
    auto desfaz = [&] {
        const QString erro = db.rollback() ? QString() : mensagemDoBanco(db.lastError());
        m_dm.Transacao = nullptr;
        return erro;
    };

    int recusadas = 0;
    m_primeiroErro.clear();
    try {
        if (Q_FICHA.changeCount() > 0) {
            DspQ_FICHABeforeUpdateRecord();
            recusadas = DspQ_FICHA.applyUpdates(Q_FICHA);
        }
    } catch (...) {
        desfaz();
        throw;
    }
    if (recusadas > 0) {
        // Rows the database accepted are undone with the rest, so they stay pending too.
        const QString erroDesfazer = desfaz();
        TextosRelacao::avisaGravacaoRecusada(recusadas, m_primeiroErro, erroDesfazer, NoDeadlock::Encerra);
        return false;
    }
    if (!db.commit()) {
        const QString erro = mensagemDoBanco(db.lastError());
        desfaz();
        throw SiopeError(erro);
    }
    m_dm.Transacao = nullptr;
    Q_FICHA.mergeChangeLog();
    abre();
    return true;
}

void ClassificacaoFuncao365::DspQ_FICHABeforeUpdateRecord()
{
    // Only DESDIS is written, only the two flags, and the row is found by FICHA alone.
    DspQ_FICHA.setUpdateTable(QStringLiteral("DESDIS"));
    DspQ_FICHA.setKeyFields({kFicha});
    DspQ_FICHA.setUpdatableFields({kCreche, kPreEscola});
}

SqlProvider::ReconcileAction ClassificacaoFuncao365::Q_FICHAReconcileError(ClientDataSet &, int, const QString &erro)
{
    // One message for the whole save, after every row was tried: a lock or a lost
    // connection refuses every row alike, and one box per row would drown the user.
    if (m_primeiroErro.isEmpty())
        m_primeiroErro = erro;
    // This window only modifies rows; a modified row keeps the user's values.
    return SqlProvider::ReconcileAction::KeepPending;
}

bool ClassificacaoFuncao365::pendente(int position) const
{
    if (position < 0 || position >= Q_FICHA.rowCount())
        return false;
    const int record = Q_FICHA.recordAt(position);
    if (Q_FICHA.recordStatus(record) == ClientDataSet::RowStatus::Unchanged)
        return false;
    for (const QString &flag : {kCreche, kPreEscola}) {
        const int field = Q_FICHA.field(flag);
        if (Q_FICHA.recordValue(record, field) != Q_FICHA.originalValue(record, field))
            return true;
    }
    return false;
}

QColor ClassificacaoFuncao365::corFundo(int recordNumber, bool selecionada)
{
    if (selecionada)
        return kCorSelecao;
    return recordNumber % 2 == 1 ? kCorImpar : kCorPar;
}

bool ClassificacaoFuncao365::ehFlag(const QString &field)
{
    return field.compare(kCreche, Qt::CaseInsensitive) == 0 || field.compare(kPreEscola, Qt::CaseInsensitive) == 0;
}

ClassificacaoFuncao365::Imagem ClassificacaoFuncao365::imagemFlag(int position, const QString &flag) const
{
    if (Q_FICHA.valueAt(position, Q_FICHA.field(kCreche)).toString().isEmpty()
        && Q_FICHA.valueAt(position, Q_FICHA.field(kPreEscola)).toString().isEmpty())
        return CaixaVazia;
    return igualNoBanco(Q_FICHA.valueAt(position, Q_FICHA.field(flag)).toString(), kSim) ? Visto : Cruz;
}
