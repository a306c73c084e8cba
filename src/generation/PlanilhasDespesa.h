#pragma once

#include "dataset/ClientDataSet.h"
#include "generation/ValoresDespesa.h"

#include <QString>

#include <functional>

class ExecucaoGeracao;

// The expense sheet queries. Each call sums the education expenses of one SIOPE
// sheet into the expense work file: per ficha of the reported exercise its
// updated appropriation, committed, liquidated and paid values, and per code the
// appropriation budgeted for the following exercise.
//
// Parameters are texts; an empty text is a parameter not given. EMPRESA is an
// entity code (a whole number) or blank for all entities. The funding-link lists
// of a call are read once per call, or once per run when the values come from memory.
//
// The values of the fichas come from the source the run chose: read once per run
// and answered in memory, or by statements per ficha.
class PlanilhasDespesa
{
public:
    PlanilhasDespesa(ExecucaoGeracao &run, FonteValoresDespesa &valores);

    // The budget-line types, function and sub-function named, without the
    // commitments funded by linked revenues.
    void PREENCHE_DESPESA(const QString &PREFIXO, const QString &PLANILHA, const QString &EMPRESA, const QString &TIPO,
                          const QString &FUNCAO, const QString &SUBFUNCAO, const QString &FILTRO_365);
    // Education expenses of every sub-function whose link is one of the links VINCULOS yields.
    // FILTRO_365 is accepted and not used.
    void PREENCHE_DESPESA_QSE_OP(const QString &PREFIXO, const QString &PLANILHA, const QString &EMPRESA,
                                 const QString &VINCULOS, const QString &FILTRO_365);
    // Education expenses of one sub-function whose link is one of the links of
    // SQL_VINCULOS and, when SQL_OUTROS is given, none of its links.
    void PREENCHE_DESPESA_VICULADA(const QString &PREFIXO, const QString &PLANILHA, const QString &EMPRESA,
                                   const QString &SQL_VINCULOS, const QString &SUBFUNCAO, const QString &SQL_OUTROS,
                                   const QString &FILTRO_365);

    // The funding links of the revenue fichas whose accounts are linked to a purpose
    // (transport, agreements, school meals, deposits of linked resources).
    static QString vinculosReceitaVinculada();

    static const QString kArquivoTrabalho;  // IMPORTAR_DESPESA_SIOPE.XML in the data folder

    ClientDataSet cdsDESPESA_ATU;  // the year-N statement of the last call
    ClientDataSet cdsDESPESA_SEG;  // the year-N+1 statement of the last call

private:
    struct Chamada
    {
        QString PREFIXO;
        QString PLANILHA;
        QString EMPRESA;
        QString subfuncaoFixa;  // SUBFUNCAO of new work rows; empty: the source row's
        QString sqlAtu;
        ConsultaExercicio exercicio;  // the same statement spelled out
        CondicoesValores valores;
        std::function<QString()> sqlSeg;  // built after the year-N rows are summed
    };

    void preenche(const Chamada &c);
    void somaExercicio(const Chamada &c);
    void somaSeguinte(const Chamada &c);
    void novaLinha(const Chamada &c, const ClientDataSet &fonte);

    ExecucaoGeracao &m_run;
    FonteValoresDespesa *m_valores;
};
