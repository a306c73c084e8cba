#pragma once

#include "frame/TrataErroBanco.h"

#include <QString>

// The texts the relation windows show, written once.
namespace TextosRelacao {

extern const QString kAtencao;
extern const QString kArquivoXmlAusente;
extern const QString kContaTitulo;
extern const QString kContaNaoDeducao;
extern const QString kDadosSemGravar;
extern const QString kSalvoAtual;
extern const QString kSalvoSeguinte;
extern const QString kRegistrosEncontrados;
extern const QString kLegendaAtual;
extern const QString kLegendaSeguinte;
extern const QString kAutomaticoConcluido;
extern const QString kExportado;
extern const QString kImportado;
extern const QString kNenhumaContaNoArquivo;
extern const QString kTituloExportar;
extern const QString kTituloImportar;
extern const QString kFiltroArquivos;
extern const QString kAjudaLista;
extern const QString kAjudaListaTitulo;

// The plain message box of the platform: the application's title and one OK button.
void mostraMensagem(const QString &texto);

// The one message of a save whose rows the database refused (all of them stay
// pending): how many and why, the first refusal going through TrataErroBanco, and
// the error of a rollback that failed too (empty when it did not).
void avisaGravacaoRecusada(int recusadas, const QString &primeiroErro, const QString &erroDesfazer,
                           NoDeadlock noDeadlock);

} // namespace TextosRelacao
