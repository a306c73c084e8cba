#pragma once

#include "relations/Relacionamento.h"

// "Executar o Relacionamento Automático": the database proposes a SIOPE code for each
// account (revenues from the level-7 account or the deduction, expenses from the
// economic category); a proposal the code list holds as a valid code fills the
// empty codes of every ficha whose account begins with the proposal's account.
// Codes already present are never replaced. Changes stay in memory until saved.
class RelacaoAutomatica
{
public:
    explicit RelacaoAutomatica(Relacionamento &relacionamento) : m_rel(relacionamento) {}

    // False when the run did not complete (nothing related, or a failure after its message).
    bool BitRelacionarClick();

    // The statements of a run; ano is the exercise year of the sub-page.
    static QString sqlReceita(int ano, Exercicio exercicio);
    static QString sqlDespesa(int ano);

private:
    void executa();
    void relaciona(ClientDataSet &consulta, Exercicio exercicio, const QString &sql, ClientDataSet &alvo,
                   const QString &campo);

    Relacionamento &m_rel;
};
