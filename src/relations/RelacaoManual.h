#pragma once

#include "relations/Relacionamento.h"

// F2 in a grid of the relation editor: the user picks a SIOPE code in the code list
// window, and the code goes into the grid dataset in memory. On the revenue and
// expense pages every row whose account begins with the current row's account gets
// it; on the deduction pages the current row alone, and only a deduction code.
class RelacaoManual
{
public:
    explicit RelacaoManual(Relacionamento &relacionamento) : m_rel(relacionamento) {}

    // DBGridR_BIMKeyDown and its five twins: the grid of kind tipo and exercise.
    // Only F2 acts, whatever the modifiers.
    void DBGridKeyDown(TipoRelacao tipo, Exercicio exercicio, int Key);

    // The code the list opens at for an account of the kind.
    static QString prefixoInicial(TipoRelacao tipo, const QString &conta);

private:
    void relaciona(TipoRelacao tipo, ClientDataSet &dados);

    Relacionamento &m_rel;
};
