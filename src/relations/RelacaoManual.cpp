#include "relations/RelacaoManual.h"

#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "relations/ListaSiope.h"
#include "relations/TextosRelacao.h"

#include <QFileInfo>

using namespace TextosRelacao;

namespace {
const QString kPrefixoDeducao = QStringLiteral("49");
}

QString RelacaoManual::prefixoInicial(TipoRelacao tipo, const QString &conta)
{
    switch (tipo) {
    case TipoRelacao::Receita:
        return conta.startsWith(QLatin1Char('9')) ? kPrefixoDeducao : QStringLiteral("4") + conta.left(4);
    case TipoRelacao::Despesa:
        return QStringLiteral("3") + QString(conta).remove(QLatin1Char('.')).left(6);
    case TipoRelacao::Deducao:
        break;
    }
    return kPrefixoDeducao;
}

void RelacaoManual::DBGridKeyDown(TipoRelacao tipo, Exercicio exercicio, int Key)
{
    if (Key != Qt::Key_F2)
        return;
    ClientDataSet &dados = m_rel.grade(tipo, exercicio);
    runCommand([&] { relaciona(tipo, dados); });
}

void RelacaoManual::relaciona(TipoRelacao tipo, ClientDataSet &dados)
{
    const QString arquivo = RetornaCaminho(QStringLiteral("TD")) + Relacionamento::arquivoLista(tipo);
    if (!QFileInfo::exists(arquivo)) {
        mostraMensagem(kArquivoXmlAusente);
        return;
    }

    const QString campoConta = Relacionamento::campoConta(tipo);
    const QString conta = dados.isEmpty() ? QString() : dados.text(campoConta);
    const QString nome = dados.isEmpty() ? QString() : dados.text(Relacionamento::campoNome(tipo));
    const QString titulo = tipo == TipoRelacao::Despesa ? QStringLiteral("Lista de Códigos da Despesa do SIOPE")
                                                        : QStringLiteral("Lista de Códigos da Receita do SIOPE");
    const RelacionamentoUi::Escolha escolha =
        m_rel.escolheCodigo(arquivo, titulo, prefixoInicial(tipo, conta), conta + QStringLiteral(" - ") + nome);
    if (!escolha.aceita || dados.isEmpty())
        return;
    if (ListaSiope::titulo(escolha.chave)) {
        dialogs().messageBox(kContaTitulo, kAtencao, Dialogs::Icon::Information);
        return;
    }

    if (tipo == TipoRelacao::Deducao) {
        if (escolha.codigo.left(2) != kPrefixoDeducao) {
            dialogs().messageBox(kContaNaoDeducao, kAtencao, Dialogs::Icon::Information);
            return;
        }
        Relacionamento::gravaCodigo(dados, escolha.codigo);
        return;
    }

    Relacionamento::ControlesDesligados desligados(dados);
    Relacionamento::paraCadaContaIniciadaPor(dados, campoConta, conta,
                                             [&] { Relacionamento::gravaCodigo(dados, escolha.codigo); });
    dados.locate({campoConta}, {conta});
}
