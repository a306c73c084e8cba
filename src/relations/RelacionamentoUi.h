#pragma once

#include <QString>

// What the relation editor's work needs of its window: the wait window, the status
// bar and the code list window of one F2. The window implements it; tests script it.
class RelacionamentoUi
{
public:
    // The row the user accepted in the code list; both texts are empty when the
    // narrowed list had no row.
    struct Escolha
    {
        bool aceita = false;
        QString chave;
        QString codigo;
    };

    virtual ~RelacionamentoUi() = default;

    virtual void mostraAguarde() = 0;  // the wait window, gauge hidden
    virtual void liberaAguarde() = 0;
    virtual void mostraStatus(const QString &texto) = 0;

    // Creates the code list window, loads the file into it (throws SiopeError when it
    // cannot), sets its title, starting code and status line, shows it modally and
    // frees it, whichever way it closes.
    virtual Escolha escolheNaLista(const QString &arquivo, const QString &titulo, const QString &prefixo,
                                   const QString &status) = 0;
};
