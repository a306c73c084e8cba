#include "relations/TextosRelacao.h"

#include "base/Dialogs.h"
#include "frame/TrataErroBanco.h"

namespace TextosRelacao {

const QString kAtencao = QStringLiteral("Atenção");
const QString kArquivoXmlAusente = QStringLiteral(
    "Vudive está desatualizado! Atualize o Modulo \"Definição das Tabelas\"!\r"
    "O seguinte erro ocorreu: Arquivo XML não Encontrado");
const QString kContaTitulo = QStringLiteral("A Conta Relacionada Não Pode Ser Título!");
const QString kContaNaoDeducao = QStringLiteral("A Conta Relacionada Não é um Conta de Dedução!");
const QString kDadosSemGravar = QStringLiteral("Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?");
const QString kSalvoAtual = QStringLiteral("Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]");
const QString kSalvoSeguinte = QStringLiteral("Alteração Salva Com Sucesso [Anual - Exercicio Anterior]");
const QString kRegistrosEncontrados = QStringLiteral(" Registro Encontrados...");
const QString kLegendaAtual = QStringLiteral("Bimestral/Anual - Exercicio Atual - ");
const QString kLegendaSeguinte = QStringLiteral("Anual - Exercicio Seguinte (Valores Orçados) - ");
const QString kAutomaticoConcluido = QStringLiteral("Relacionamento Automático Executado com Sucesso!");
const QString kExportado = QStringLiteral("Exportado Com Sucesso!");
const QString kImportado = QStringLiteral("Arquivo Importado Com Sucesso!");
const QString kNenhumaContaNoArquivo = QStringLiteral("Nenhuma Conta Encontrada para Relacionamento no Arquivo!");
const QString kTituloExportar = QStringLiteral("Exportar Arquivos de Relacionamento");
const QString kTituloImportar = QStringLiteral("Importar Arquivos de Relacionamento");
const QString kFiltroArquivos = QStringLiteral("Arquivos de Exportação (*.xml)");
const QString kAjudaLista = QStringLiteral(
    "Atulize o Arquivo XML, faça o Download do Módulo:\r\rArquivos Auxiliares (Vudive)\r\rInstale o Aplicativo ");
const QString kAjudaListaTitulo = QStringLiteral("ATENÇÃO");

void mostraMensagem(const QString &texto)
{
    dialogs().messageBox(texto, QStringLiteral("Gerador de Arquivos - SIOPE"), Dialogs::Icon::None);
}

namespace {
const QString kGravacaoRecusada = QStringLiteral(
    "A base de dados recusou %1 registro(s) e nenhuma alteração foi gravada; todas continuam pendentes.\r\r"
    "Primeiro erro:\r%2");
const QString kDesfazerFalhou = QStringLiteral("\r\rA transação também não pôde ser desfeita:\r%1");
}

void avisaGravacaoRecusada(int recusadas, const QString &primeiroErro, const QString &erroDesfazer,
                           NoDeadlock noDeadlock)
{
    QString texto = kGravacaoRecusada.arg(recusadas).arg(primeiroErro);
    if (!erroDesfazer.isEmpty())
        texto += kDesfazerFalhou.arg(erroDesfazer);
    TrataErroBanco(texto, noDeadlock);
}

} // namespace TextosRelacao
