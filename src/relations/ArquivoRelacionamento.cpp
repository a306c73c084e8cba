#include "relations/ArquivoRelacionamento.h"

#include "dataset/XmlPacket.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "relations/TextosRelacao.h"

#include <QFileInfo>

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

    ClientDataSet &dados = m_rel.cdsDADOS;
    dados.clearFilter();
    dados.setFields(campos());
    XmlPacket::save(dados, arquivo);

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
void ArquivoRelacionamento::validaArquivo(const QString &caminho) const
{
    const ClientDataSet &dados = m_rel.cdsDADOS;
    for (const QString &nome : {kContaSiope, kCodigo}) {
        const int campo = dados.fieldIndex(nome);
        if (campo < 0)
            throw SiopeError(QStringLiteral("Arquivo inválido: %1\nCampo não encontrado: %2").arg(caminho, nome));
        if (!dados.fieldDef(campo).isText())
            throw SiopeError(QStringLiteral("Arquivo inválido: %1\nO campo %2 não é de texto.").arg(caminho, nome));
    }
    const int campoCodigo = dados.field(kContaSiope);
    for (int registro = 0; registro < dados.recordCount(); ++registro) {
        const QString codigo = dados.recordValue(registro, campoCodigo).toString();
        if (codigo.size() > Relacionamento::kTamanhoCodigo)
            throw SiopeError(QStringLiteral("Arquivo inválido: %1\nCódigo SIOPE com mais de %2 caracteres: %3")
                                 .arg(caminho)
                                 .arg(Relacionamento::kTamanhoCodigo)
                                 .arg(codigo));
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
    validaArquivo(arquivo);

    ClientDataSet &alvo = m_rel.gradeAtiva();
    const QString campoConta = Relacionamento::campoConta(tipo);
    const int colunaCodigo = dados.field(kContaSiope);
    const int colunaConta = dados.field(kCodigo);
    const int colunaAlvo = alvo.field(campoConta);
    {
        Relacionamento::Aguarde aguarde(m_rel.ui());
        Relacionamento::ControlesDesligados desligados(alvo);
        for (int linha = 0; linha < dados.rowCount(); ++linha) {
            const QString codigo = dados.valueAt(linha, colunaCodigo).toString();
            if (codigo.isEmpty())
                continue;
            const QString conta = dados.valueAt(linha, colunaConta).toString();
            if (tipo == TipoRelacao::Receita) {
                // The look-up cuts the account to the column's width: only a whole match counts.
                const int posicao = alvo.find({campoConta}, {conta});
                if (posicao >= 0 && alvo.valueAt(posicao, colunaAlvo).toString() == conta) {
                    alvo.setPosition(posicao);
                    Relacionamento::gravaCodigo(alvo, codigo);
                }
                continue;
            }
            Relacionamento::paraCadaContaIniciadaPor(alvo, campoConta, conta, [&] {
                if (alvo.text(kContaSiope).isEmpty())
                    Relacionamento::gravaCodigo(alvo, codigo);
            });
        }
        alvo.first();
    }
    mostraMensagem(kImportado);
}
