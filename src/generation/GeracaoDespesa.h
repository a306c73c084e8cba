#pragma once

#include "generation/PlanilhasDespesa.h"

#include <QString>

#include <functional>

class ExecucaoGeracao;
class FonteValoresDespesa;

// The expense part of a run: the expense code list, CRIA_XML_DESPESA, the
// blocks D1 to D5 and the writing step D6 with the not-imported expense list.
class GeracaoDespesa
{
public:
    // valores: where the sheet queries take the values of the fichas from.
    GeracaoDespesa(ExecucaoGeracao &run, FonteValoresDespesa &valores);

    // False when the expense code list is missing: the user has been told, and nothing
    // of the expense part has been done.
    bool executa();

    // Recreates the expense work file and the not-imported expense list, empty.
    void CRIA_XML_DESPESA();

    // The condition on the revenue ficha's group for the funding-link groups stored
    // in CADCLI.SIOPE_VINCULO (three characters each); the groups beginning with 2
    // when nothing is stored.
    static QString condicaoGrupos(const QString &SIOPE_VINCULO);

    // The link statements the blocks pass to the sheet queries.
    static QString vinculosRecursoVinculado(const QString &condicaoGrupos);
    static QString vinculosOutrasReceitas();
    static QString exclusaoOutrasReceitas();
    static QString vinculosSalarioEducacao();
    static QString vinculosOperacaoCredito();

    static const QString kListaNaoImportada;  // DEP_NAO_CSV_SIOPE.XML in the data folder

    PlanilhasDespesa &planilhas() { return m_planilhas; }

private:
    void iniciaBloco(const QString &titulo, int chamadas);
    void chama(const std::function<void(const QString &EMPRESA)> &chamada);
    void terminaBloco(const QString &titulo);

    void D1();
    void D2();
    void D3();
    // D4 (education salary) and D5 (credit operations): one call over every sub-function.
    void blocoQseOp(const char *titulo, const char *PLANILHA, const QString &VINCULOS);
    void D6();
    QString leGruposVinculo();

    ExecucaoGeracao &m_run;
    PlanilhasDespesa m_planilhas;
};
