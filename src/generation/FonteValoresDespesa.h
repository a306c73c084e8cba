#pragma once

#include <QString>

#include <optional>

class ClientDataSet;

// The test one value of a sheet call applies to the rows it sums, in two forms:
// the SQL text that the statements per ficha paste after their fixed conditions,
// and the same test spelled out for the answers from memory. Lists are
// funding-link lists as they stand in the SQL ("'2020001','2020002'", "''").
struct CondicaoValor
{
    QString sql;
    bool vinculoDoEmpenho = false;  // the link tested is the commitment's (C), else the ficha's (A)
    QString dentro;                 // link IN (dentro); empty: no such test
    QString fora;                   // link NOT IN (fora); empty: no such test
    QString filtro365;              // A.<filtro365> = 'S'; empty: no flag
    bool educacao = false;          // A.TIPO IN ('EF','EI','ED') AND NOT A.EXTRA = 'S' AND A.FUNCAO = '12'
};

// The updated appropriation tests one condition, the liquidated and the paid value another.
struct CondicoesValores
{
    CondicaoValor dotacao;
    CondicaoValor liquidadoPago;
};

// The tests of a call's year-N statement spelled out: a ficha (A) of DESDIS that
// is not extra-budgetary, with a category in TABCATEC, and its dated commitments
// (the statement's P or D) summed.
struct ConsultaExercicio
{
    QString tipos;                      // A.TIPO IN (<tipos>), SQL literals
    QString funcao;                     // A.FUNCAO = '<funcao>'
    std::optional<QString> subfuncao;   // A.SUBFUNCAO = '<subfuncao>'; none: any
    QString EMPRESA;                    // the entity box; blank: all entities
    QString filtro365;                  // A.<filtro365> = 'S'; empty: no flag
    QString dentro;                     // commitment's link IN (dentro); empty: no such test
    QString fora;                       // commitment's link NOT IN (fora); empty: no such test
    bool somaEmDouble = false;          // CAST(SUM(...) AS DOUBLE PRECISION); else the NUMERIC sum
};

// VALOR1, VALOR3 and VALOR4 of one ficha.
struct ValoresFicha
{
    double dotacao = 0.0;
    double liquidado = 0.0;
    double pago = 0.0;
};

// How a run finds the values of the expense fichas: read once and answered in
// memory, or by the statements per ficha.
enum class ModoValores { Memoria, PorFicha };

// Where the expense sheet queries take their funding-link lists and the values of
// each ficha of a year-N statement from.
class FonteValoresDespesa
{
public:
    virtual ~FonteValoresDespesa() = default;

    // A sheet call begins.
    virtual void novaChamada() = 0;

    // The first column of the statement's rows as "'a','b'", or "''" without rows.
    virtual QString LISTA_VINCULOS_ATU(const QString &statement) = 0;
    virtual QString LISTA_VINCULOS_SEG(const QString &statement) = 0;

    // Fills linhas with the rows of a call's year-N statement, in the order the
    // statement gives them, without running it. False when that cannot be told
    // from memory: the statement then runs.
    virtual bool linhasDoExercicio(const ConsultaExercicio &, ClientDataSet &) { return false; }

    // The updated appropriation, the liquidated and the paid value of one ficha,
    // computed in this order. FICHA, CODIGO and CFPRO are the year-N row's.
    virtual ValoresFicha valores(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                                 const QString &CFPRO, const CondicoesValores &condicoes) = 0;
};
