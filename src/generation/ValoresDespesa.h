#pragma once

#include "dataset/ClientDataSet.h"
#include "generation/FonteValoresDespesa.h"

#include <QString>

#include <functional>
#include <optional>

class ExerciseConnection;
class QSqlDatabase;
class QSqlQuery;
class Tdm;

// Text pasted between single quotes of a statement, with its quotes doubled so
// that nothing read from a database or a file can end the literal early.
QString dobraAspas(const QString &texto);

// " AND (<alias>.EMPRESA = <code>) " for an entity code, empty for a blank text.
// The code goes in as the whole number it must be; anything else throws
// SiopeError before a statement is built.
QString condicaoEmpresa(const QString &alias, const QString &EMPRESA);

// Statements sent by the expense part since the program started (benchmarks).
quint64 instrucoesDespesa();
void contaInstrucaoDespesa();

// Runs a statement on a connection and counts it; throws SiopeError with the
// database's message when it is refused. With vai, the statement goes only when vai()
// says so just before; otherwise nothing is sent and OperationCancelled is thrown.
QSqlQuery executaDespesa(const QSqlDatabase &db, const QString &statement, const std::function<bool()> &vai = {});

// The values of one expense ficha in the reported exercise, the execution mode
// of its budget and the funding-link lists of the sheet statements.
//
// The PARAMEDU setting and the execution mode are read at their first use and
// kept until novaChamada(): a sheet call asks for them once per ficha, and
// neither changes during a run once the default row of PARAMORC exists.
class ValoresDespesa : public FonteValoresDespesa
{
public:
    explicit ValoresDespesa(Tdm &dm);

    // Forgets the PARAMEDU setting and the execution mode read so far.
    void novaChamada() override;

    double CALCULA_DOTACAO_ATUALIZADA(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                                      const QString &CFPRO, const QString &condicaoExtra);
    double CALCULA_LIQUIDADO(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                             const QString &CFPRO, const QString &condicaoExtra);
    double CALCULA_PAGO(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO, const QString &CFPRO,
                        const QString &condicaoExtra);

    // True when the budget of the reported exercise runs by modality. Writes the
    // default row of PARAMORC when the table is empty.
    bool EXECUCAO_POR_MODALIDADE();

    // The first column of the statement's rows as "'a','b'", or "''" without rows.
    QString LISTA_VINCULOS_ATU(const QString &statement) override;
    QString LISTA_VINCULOS_SEG(const QString &statement) override;

    // The three values by their statements, with the SQL texts of the conditions.
    ValoresFicha valores(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO, const QString &CFPRO,
                         const CondicoesValores &condicoes) override;

    // Whether the RD commitments are left out (PARAMEDU) and whether the budget runs
    // by modality, as the liquidated and paid values read them.
    bool exclusaoRD();
    bool porModalidade();

    ClientDataSet cdsPARAMORC_ATU;

private:
    QString listaVinculos(ExerciseConnection &conexao, const QString &statement);
    double valor(const QString &statement, const QString &field);

    Tdm &m_dm;
    std::optional<bool> m_exclusaoRD;
    std::optional<bool> m_porModalidade;
};
