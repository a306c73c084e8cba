#include "relations/ArquivoRelacionamento.h"

#include "dataset/XmlPacket.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "relations/TextosRelacao.h"

#include <QFileInfo>
#include <QMap>

using namespace TextosRelacao;

namespace {
const QString kContaSiope = QStringLiteral("CONTA_SIOPE");
const QString kCodigo = QStringLiteral("CODIGO");
}

FieldDefs ArquivoRelacionamento::campos()
{
    return {FieldDef::text(kContaSiope, 30), FieldDef::text(kCodigo, 30)};
}

bool ArquivoRelacionamento::BntExportarClick()
{
    return runCommand([this] { exporta(); });
}

bool ArquivoRelacionamento::BntImportarClick()
{
    return runCommand([this] { importa(); });
}

void ArquivoRelacionamento::exporta()
{
    const TipoRelacao tipo = m_rel.tipo();
    if (tipo == TipoRelacao::Deducao)
        return;
    QString arquivo = dialogs().saveFileName(kTituloExportar, QString(), kFiltroArquivos);
    if (arquivo.isEmpty())
        return;
    if (!arquivo.toUpper().contains(QLatin1String(".XML")))
        arquivo += QStringLiteral(".xml");

    // The file is written once, whole: a first save of the empty packet would replace
    // a file already there before it is known that the whole one fits on the disk.
    ClientDataSet &dados = m_rel.cdsDADOS;
    dados.clearFilter();
    dados.setFields(campos());

    ClientDataSet &origem = m_rel.gradeAtiva();
    const int colunaCodigo = origem.field(kContaSiope);
    const int colunaConta = origem.field(Relacionamento::campoConta(tipo));
    for (int linha = 0; linha < origem.rowCount(); ++linha) {
        const QString codigo = origem.fieldDef(colunaCodigo).displayText(origem.valueAt(linha, colunaCodigo));
        if (codigo.isEmpty())
            continue;
        dados.append();
        dados.setValue(kContaSiope, codigo);
        dados.setValue(kCodigo, origem.valueAt(linha, colunaConta));
        dados.post();
    }
    origem.first();
    XmlPacket::save(dados, arquivo);
    mostraMensagem(kExportado);
}

// A relation file comes from outside: it is checked whole before anything changes.
void ArquivoRelacionamento::validaCampos(const QString &caminho) const
{
    const ClientDataSet &dados = m_rel.cdsDADOS;
    for (const QString &nome : {kContaSiope, kCodigo}) {
        const int campo = dados.fieldIndex(nome);
        if (campo < 0)
            throw SiopeError(QStringLiteral("Arquivo inválido: %1\nCampo não encontrado: %2").arg(caminho, nome));
        if (!dados.fieldDef(campo).isText())
            throw SiopeError(QStringLiteral("Arquivo inválido: %1\nO campo %2 não é de texto.").arg(caminho, nome));
    }
}

QList<ArquivoRelacionamento::Mudanca> ArquivoRelacionamento::planeja() const
{
    const ClientDataSet &dados = m_rel.cdsDADOS;
    ClientDataSet &alvo = m_rel.gradeAtiva();
    const QString campoConta = Relacionamento::campoConta(m_rel.tipo());
    const int colunaCodigo = dados.field(kContaSiope);
    const int colunaConta = dados.field(kCodigo);
    const int colunaAlvo = alvo.field(campoConta);
    // The grid row each change goes to, in the order the rules decide.
    QMap<int, Mudanca> porLinha;
    for (int linha = 0; linha < dados.rowCount(); ++linha) {
        const QString codigo = dados.valueAt(linha, colunaCodigo).toString();
        if (codigo.isEmpty())
            continue;
        const QString conta = dados.valueAt(linha, colunaConta).toString();
        if (m_rel.tipo() == TipoRelacao::Receita) {
            // The look-up cuts the account to the column's width: only a whole match counts.
            // A later row of the same account replaces the code again.
            const int posicao = alvo.find({campoConta}, {conta});
            if (posicao >= 0 && alvo.valueAt(posicao, colunaAlvo).toString() == conta)
                porLinha.insert(posicao, {posicao, codigo, linha});
            continue;
        }
        // Expenses: only fichas still without a code, so the first file row to reach one wins.
        Relacionamento::paraCadaContaIniciadaPor(alvo, campoConta, conta, [&] {
            if (alvo.text(kContaSiope).isEmpty() && !porLinha.contains(alvo.position()))
                porLinha.insert(alvo.position(), {alvo.position(), codigo, linha});
        });
    }
    return porLinha.values();
}

void ArquivoRelacionamento::validaCodigos(const QString &caminho, const QList<Mudanca> &mudancas) const
{
    const ClientDataSet &dados = m_rel.cdsDADOS;
    const int colunaCodigo = dados.field(kContaSiope);
    const int colunaConta = dados.field(kCodigo);
    auto recusa = [&](int linha, const QString &motivo) {
        return SiopeError(QStringLiteral("Arquivo inválido: %1\nLinha %2 (conta %3): %4")
                              .arg(caminho)
                              .arg(linha + 1)
                              .arg(dados.valueAt(linha, colunaConta).toString(), motivo));
    };
    // A code the column's character set cannot hold would be refused by the save, and
    // with it every later save: no row may carry one.
    const ClientDataSet &alvo = m_rel.gradeAtiva();
    const FieldDef &coluna = alvo.fieldDef(alvo.field(kContaSiope));
    for (int linha = 0; linha < dados.rowCount(); ++linha) {
        const QString codigo = dados.valueAt(linha, colunaCodigo).toString();
        if (!coluna.characterNotHeld(codigo).isEmpty())
            throw recusa(linha, QStringLiteral("o código SIOPE \"%1\" tem caracteres que a base de dados não aceita.")
                                    .arg(codigo));
    }
    // A code wider than the column matters only where it would be written.
    for (const Mudanca &m : mudancas) {
        if (m.codigo.size() > Relacionamento::kTamanhoCodigo)
            throw recusa(m.linhaArquivo, QStringLiteral("código SIOPE com mais de %1 caracteres: %2")
                                             .arg(Relacionamento::kTamanhoCodigo)
                                             .arg(m.codigo));
    }
}

void ArquivoRelacionamento::importa()
{
    const TipoRelacao tipo = m_rel.tipo();
    if (tipo == TipoRelacao::Deducao)
        return;
    const QString arquivo = dialogs().openFileName(kTituloImportar, QString(), kFiltroArquivos);
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo))
        return;

    ClientDataSet &dados = m_rel.cdsDADOS;
    dados.clearFilter();
    XmlPacket::load(dados, arquivo);
    if (dados.isEmpty()) {
        mostraMensagem(kNenhumaContaNoArquivo);
        return;
    }
    validaCampos(arquivo);

    ClientDataSet &alvo = m_rel.gradeAtiva();
    {
        Relacionamento::Aguarde aguarde(m_rel);
        Relacionamento::ControlesDesligados desligados(alvo);
        const QList<Mudanca> mudancas = planeja();
        try {
            validaCodigos(arquivo, mudancas);
        } catch (const SiopeError &) {
            alvo.first();
            throw;
        }
        for (const Mudanca &m : mudancas) {
            alvo.setPosition(m.posicao);
            Relacionamento::gravaCodigo(alvo, m.codigo);
        }
        alvo.first();
    }
    mostraMensagem(kImportado);
}
