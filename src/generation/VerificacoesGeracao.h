#pragma once

#include <functional>

class Tdm;

// The seven counts that a run makes before it creates any file: every revenue,
// expense and deduction ficha of both exercises related to a SIOPE code, and
// every infant-education ficha of the reported exercise classified.
class VerificacoesGeracao
{
public:
    // abreFuncao365 shows the function 365 classification window modally.
    // aposDespesaAtual, when set, is called once the reported exercise's expense count
    // has found nothing to warn of: the longest count is over, the others are short.
    VerificacoesGeracao(Tdm &dm, std::function<void()> abreFuncao365, std::function<void()> aposDespesaAtual = {})
        : m_dm(dm), m_abreFuncao365(std::move(abreFuncao365)), m_aposDespesaAtual(std::move(aposDespesaAtual))
    {
    }

    // True when every count is zero. Otherwise the first count above zero has
    // shown its warning (and, for the last, the classification window) and the
    // run must end. Database errors throw SiopeError; a missing following
    // exercise throws OperationCancelled after its warning, and so does a count
    // that ends once the program has been asked to end.
    bool executa();

private:
    Tdm &m_dm;
    std::function<void()> m_abreFuncao365;
    std::function<void()> m_aposDespesaAtual;
};
