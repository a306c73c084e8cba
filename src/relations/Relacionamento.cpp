#include "relations/Relacionamento.h"

#include "dataset/MensagemBanco.h"
#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "relations/ListaSiope.h"
#include "relations/TextosRelacao.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlError>

QString XML_DESPESA;
int ERROS_GRAVACAO = 0;

using namespace TextosRelacao;

namespace {

const QString kContaSiope = QStringLiteral("CONTA_SIOPE");

const QColor kCorImpar(223, 223, 206);
const QColor kCorPar(249, 249, 247);
const QColor kCorSemCodigo(255, 128, 128);
const QColor kCorSelecao(255, 177, 100);

const char *const kSqlReceita = R"SQL(SELECT
  RECDIS.CONTA_SIOPE,
  RECDIS.FICHA,
  RECDIS.CODRE,
  RECTAB.NOMRE
FROM RECDIS
INNER JOIN RECTAB ON RECTAB.CODRE=RECDIS.CODRE
WHERE
        (RECDIS.EXTRA='N')
AND (SUBSTRING(RECDIS.CODRE FROM 1 FOR 4) <> '9510')
order by RECDIS.CODRE)SQL";

const char *const kSqlDespesa = R"SQL(SELECT  DISTINCT
  D.CONTA_SIOPE,
  D.FICHA,
  A.CATEC,
  T.NOME
FROM DESDIS AS D
INNER JOIN DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A ON D.FICHA = A.FICHA
INNER JOIN TABCATEC T ON T.CATEC = A.CATEC
WHERE
    (NOT D.EXTRA = 'S')
AND (D.FUNCAO LIKE '12%')
ORDER BY A.CATEC)SQL";

const char *const kSqlDeducao = R"SQL(SELECT
   D.CONTA_SIOPE,
   D.FICHA,
   D.CODRE_REF,
   T.NOMRE
FROM RECORC_DEDUCOES D
INNER JOIN RECDIS R ON R.FICHA  = D.FICHA
INNER JOIN RECTAB T ON T.CODRE  = D.CODRE
WHERE
    (R.EXTRA = 'N')
AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510'))SQL";

// The statements are written with LF; the window's SQL text has CR LF line ends.
QString textoSql(const char *statement)
{
    return QString::fromUtf8(statement).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

} // namespace

Relacionamento::Relacionamento(Tdm &dm, RelacionamentoUi &ui) : m_dm(dm), m_ui(ui)
{
    // A transaction left on Conexao ends with the disconnection.
    if (m_dm.Transacao == &m_dm.Conexao)
        m_dm.Transacao = nullptr;
    m_dm.Conexao.disconnect();
}

ClientDataSet &Relacionamento::grade(TipoRelacao tipo, Exercicio exercicio)
{
    const bool atual = exercicio == Exercicio::Atual;
    switch (tipo) {
    case TipoRelacao::Receita: return atual ? cdsRECEITA : cdsRECEITA_S;
    case TipoRelacao::Despesa: return atual ? cdsDESPESA : cdsDESPESA_S;
    case TipoRelacao::Deducao: break;
    }
    return atual ? cdsDEDUZ : cdsDEDUZ_S;
}

ExerciseConnection &Relacionamento::conexao(Exercicio exercicio)
{
    return exercicio == Exercicio::Atual ? m_dm.Conexao : m_dm.ConexaoSeg;
}

QString Relacionamento::campoConta(TipoRelacao tipo)
{
    switch (tipo) {
    case TipoRelacao::Receita: return QStringLiteral("CODRE");
    case TipoRelacao::Despesa: return QStringLiteral("CATEC");
    case TipoRelacao::Deducao: break;
    }
    return QStringLiteral("CODRE_REF");
}

QString Relacionamento::campoNome(TipoRelacao tipo)
{
    return tipo == TipoRelacao::Despesa ? QStringLiteral("NOME") : QStringLiteral("NOMRE");
}

QString Relacionamento::arquivoLista(TipoRelacao tipo)
{
    return tipo == TipoRelacao::Despesa ? XML_DESPESA : ListaSiope::kReceita;
}

QString Relacionamento::caminhoLista(TipoRelacao tipo) const
{
    return m_pastaListas.isEmpty() ? QString() : m_pastaListas + arquivoLista(tipo);
}

QString Relacionamento::legendaAtual() const
{
    return kLegendaAtual + m_ano;
}

QString Relacionamento::legendaSeguinte() const
{
    bool numero = false;
    const int ano = m_ano.toInt(&numero);
    return numero ? kLegendaSeguinte + QString::number(ano + 1) : QString();
}

int Relacionamento::reabreCliente()
{
    m_dm.fechaCliente();
    m_dm.abreCliente();
    m_ano = m_dm.clienteCampo(QStringLiteral("MEXER"));
    return converteInteiro(m_ano);
}

SqlProvider Relacionamento::provedor(TipoRelacao tipo, Exercicio exercicio)
{
    SqlProvider provider(conexao(exercicio).database());
    const FieldDef codigo = FieldDef::text(kContaSiope, kTamanhoCodigo);
    const FieldDef ficha = FieldDef::integer(QStringLiteral("FICHA"), true);
    switch (tipo) {
    case TipoRelacao::Receita:
        provider.setFieldDefs({codigo, ficha, FieldDef::text(QStringLiteral("CODRE"), 25, true),
                               FieldDef::text(QStringLiteral("NOMRE"), 60, true)});
        provider.setUpdateTable(QStringLiteral("RECDIS"));
        provider.setKeyFields({QStringLiteral("FICHA")});
        break;
    case TipoRelacao::Despesa:
        provider.setFieldDefs({codigo, ficha,
                               exercicio == Exercicio::Atual ? FieldDef::text(QStringLiteral("CATEC"), 12)
                                                             : FieldDef::fixedText(QStringLiteral("CATEC"), 13),
                               FieldDef::text(QStringLiteral("NOME"), 60, true)});
        provider.setUpdateTable(QStringLiteral("DESDIS"));
        provider.setKeyFields({QStringLiteral("FICHA")});
        break;
    case TipoRelacao::Deducao:
        provider.setFieldDefs({codigo, ficha, FieldDef::text(QStringLiteral("CODRE_REF"), 25, true),
                               FieldDef::text(QStringLiteral("NOMRE"), 60, true)});
        provider.setUpdateTable(QStringLiteral("RECORC_DEDUCOES"));
        provider.setKeyFields({QStringLiteral("FICHA"), QStringLiteral("CODRE_REF")});
        break;
    }
    provider.setUpdatableFields({kContaSiope});
    provider.setApplyInKeyOrder(true);
    return provider;
}

void Relacionamento::abreGrade(TipoRelacao tipo, Exercicio exercicio, int ano)
{
    ClientDataSet &dados = grade(tipo, exercicio);
    QVariantMap parametros;
    const char *sql = kSqlDeducao;
    if (tipo == TipoRelacao::Receita) {
        sql = kSqlReceita;
    } else if (tipo == TipoRelacao::Despesa) {
        sql = kSqlDespesa;
        parametros.insert(QStringLiteral("DATAINI"), QDate(ano, 1, 1));
        parametros.insert(QStringLiteral("DATAFIM"), QDate(ano, 12, 31));
    }
    // A connection broken since its last use (a server restart) is opened again first.
    m_dm.conexaoViva(conexao(exercicio));
    provedor(tipo, exercicio).open(dados, textoSql(sql), parametros);
    // Ordered by the account: the query's own order for expenses, and what lets the
    // relations find the rows of an account by one search.
    dados.setIndexFieldNames(campoConta(tipo));
    dados.setInsertAllowed(tipo == TipoRelacao::Despesa);
    dados.first();
    m_ui.mostraStatus(QString::number(dados.rowCount()) + kRegistrosEncontrados);
}

bool Relacionamento::carregaListaXml(const QString &caminho)
{
    if (!QFileInfo::exists(caminho)) {
        mostraMensagem(kArquivoXmlAusente);
        return false;
    }
    ListaSiope::carrega(cdsXML, caminho);
    return true;
}

bool Relacionamento::FormShow()
{
    return runCommand([this] {
        const int ano = reabreCliente();
        XML_DESPESA = ListaSiope::arquivoDespesa(ano);
        m_pastaListas = RetornaCaminho(QStringLiteral("TD"));
        m_seguinteDisponivel = VerificaBaseDados(QStringLiteral("ZEDO%1.FDB").arg(ano + 1), QStringLiteral("DS"));
        m_exercicio = Exercicio::Atual;
        abreGrade(m_tipo, Exercicio::Atual, ano);
        carregaListaXml(caminhoLista(m_tipo));
    });
}

bool Relacionamento::RzPageControlChanging(int NewIndex)
{
    if (!verificaPendentes())
        return false;
    Aguarde aguarde(*this);
    return runCommand([this, NewIndex] {
        const Exercicio nova = NewIndex == 0 ? Exercicio::Atual : Exercicio::Seguinte;
        const int ano = m_tipo == TipoRelacao::Despesa ? reabreCliente() + int(nova) : 0;
        abreGrade(m_tipo, nova, ano);
        m_exercicio = nova;
    });
}

bool Relacionamento::verificaPendentes()
{
    PENDENTES = gradeAtiva().changeCount() > 0;
    if (!PENDENTES || dialogs().askYesNo(kDadosSemGravar, kAtencao) != Dialogs::Yes)
        return true;
    btnOKClick();
    return gradeAtiva().changeCount() == 0;
}

bool Relacionamento::btncancelarClick()
{
    return verificaPendentes();
}

void Relacionamento::LimparaCampo1Click()
{
    runCommand([this] {
        ClientDataSet &dados = gradeAtiva();
        if (!dados.isEmpty())
            gravaCodigo(dados, QVariant());
    });
}

bool Relacionamento::btnOKClick()
{
    bool salvou = false;
    {
        Aguarde aguarde(*this);
        salvou = runCommand([this] { salva(); });
    }
    PENDENTES = false;
    return salvou;
}

void Relacionamento::salva()
{
    ClientDataSet &dados = gradeAtiva();
    ExerciseConnection &conexaoGrade = conexao(m_exercicio);
    dados.postIfEditing();
    QSqlDatabase db = m_dm.conexaoViva(conexaoGrade);
    if (m_dm.Transacao != &conexaoGrade) {
        if (!db.transaction())
            throw SiopeError(mensagemDoBanco(db.lastError()));
        m_dm.Transacao = &conexaoGrade;
    }
    // Rows already sent must not wait in an open transaction for a later save: it ends
    // here, whichever way. Returns the rollback's error, empty when it worked.
    auto desfaz = [&] {
        const QString erro = db.rollback() ? QString() : mensagemDoBanco(db.lastError());
        m_dm.Transacao = nullptr;
        return erro;
    };

    QString primeiroErro;
    try {
        ERROS_GRAVACAO = 0;
        if (dados.changeCount() > 0) {
            SqlProvider provider = provedor(m_tipo, m_exercicio);
            provider.setReconcileHandler([&primeiroErro](ClientDataSet &, int, const QString &erro) {
                if (primeiroErro.isEmpty())
                    primeiroErro = erro;
                return SqlProvider::ReconcileAction::KeepPending;
            });
            ERROS_GRAVACAO = provider.applyUpdates(dados);
        }
    } catch (...) {
        desfaz();
        throw;
    }
    // Only a committed save empties the change log: rows undone by the rollback stay
    // pending and go again with the next save.
    if (ERROS_GRAVACAO > 0) {
        const QString erroDesfazer = desfaz();
        dados.first();
        // A lock conflict does not end the program here: the refused rows stay pending.
        avisaGravacaoRecusada(ERROS_GRAVACAO, primeiroErro, erroDesfazer, NoDeadlock::Continua);
        return;
    }
    if (!db.commit()) {
        const QString erro = mensagemDoBanco(db.lastError());
        desfaz();
        dados.first();
        throw SiopeError(erro);
    }
    m_dm.Transacao = nullptr;
    dados.mergeChangeLog();
    dados.first();
    if (!PENDENTES)
        dialogs().messageBox(m_exercicio == Exercicio::Atual ? kSalvoAtual : kSalvoSeguinte, kAtencao,
                             Dialogs::Icon::Information);
}

DataSetModel::CellStyle Relacionamento::estiloCelula(TipoRelacao tipo, const ClientDataSet &dados, int position,
                                                     int column) const
{
    DataSetModel::CellStyle estilo;
    estilo.foreground = Qt::black;
    estilo.background = (position + 1) % 2 == 1 ? kCorImpar : kCorPar;
    if (column == 0) {
        const int campo = dados.fieldIndex(kContaSiope);
        const QString codigo = campo < 0 ? QString() : dados.valueAt(position, campo).toString();
        if (codigo.isEmpty()) {
            estilo.background = kCorSemCodigo;
        } else {
            const QString lista = caminhoLista(tipo);
            if (!lista.isEmpty() && QFileInfo::exists(lista) && !ListaSiope::codigoValido(cdsXML, codigo))
                estilo.background = kCorSemCodigo;
        }
    }
    if (position == dados.position()) {
        if (column != 0)
            estilo.background = kCorSelecao;
        estilo.bold = true;
    }
    return estilo;
}

void Relacionamento::paraCadaContaIniciadaPor(ClientDataSet &dados, const QString &campo, const QString &prefixo,
                                              const std::function<void()> &acao)
{
    const int indice = dados.field(campo);
    // In the account order the rows of one prefix lie together: one search finds the
    // first of them, where a filter would pass over the whole table for every code.
    const bool ordenada =
        dados.indexFieldNames().section(QLatin1Char(';'), 0, 0).compare(campo, Qt::CaseInsensitive) == 0;
    int posicao = prefixo.isEmpty() ? 0 : dados.find({campo}, {prefixo}, true);
    if (posicao < 0)
        return;
    for (; posicao < dados.rowCount(); ++posicao) {
        const QVariant valor = dados.valueAt(posicao, indice);
        if (valor.isNull() || !valor.toString().startsWith(prefixo)) {
            if (ordenada && !prefixo.isEmpty())
                break;
            continue;
        }
        dados.setPosition(posicao);
        acao();
    }
}

void Relacionamento::gravaCodigo(ClientDataSet &dados, const QVariant &codigo)
{
    if (codigo.toString().size() > kTamanhoCodigo)
        throw SiopeError(QStringLiteral("Código SIOPE com mais de %1 caracteres: %2")
                             .arg(kTamanhoCodigo)
                             .arg(codigo.toString()));
    if (!dados.edit())
        return;
    dados.setValue(kContaSiope, codigo);
    dados.post();
}

RelacionamentoUi::Escolha Relacionamento::escolheCodigo(const QString &arquivo, const QString &titulo,
                                                        const QString &prefixo, const QString &status)
{
    return m_ui.escolheNaLista(arquivo, titulo, prefixo, status);
}

Relacionamento::Aguarde::Aguarde(Relacionamento &editor) : m_ui(editor.m_ui)
{
    m_ui.mostraAguarde();
}

Relacionamento::Aguarde::~Aguarde()
{
    m_ui.liberaAguarde();
}
