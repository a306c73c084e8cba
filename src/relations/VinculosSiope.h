#pragma once

#include "dataset/FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>

class Tdm;

// The funding-link groups whose expenses the generation reports as paid with linked
// resources, stored in CADCLI.SIOPE_VINCULO of the reported exercise as three-character
// group codes one after another. Every statement runs on its own and is committed at
// once, on a connection found alive or opened again; database errors throw SiopeError.
class VinculosSiope
{
public:
    explicit VinculosSiope(Tdm &dm);

    static const QString kMsgSalvos;  // "Parâmetros Salvos Com Sucesso!"

    // One item per group that a revenue ficha uses and the group table names,
    // "VINGRUPO - VINGRUPONOME", in group order.
    QStringList grupos();
    // The stored choice, without the padding of a CHAR column; empty when Null.
    QString escolhaGravada();

    // An item's code: its first three characters.
    static QString codigo(const QString &item);
    // Which items the stored text ticks, read three characters at a time; a shorter
    // rest and codes without an item are ignored.
    static QList<bool> marcados(const QStringList &itens, const QString &escolha);
    // The codes of the ticked items in list order.
    static QString codigos(const QStringList &itens, const QList<bool> &marcados);

    // Replaces the stored choice when anything is ticked (nothing ticked keeps it),
    // then tells the user the parameters were saved. A code with a character that the
    // column's set cannot hold is refused (SiopeError) before anything is written.
    void salva(const QStringList &itens, const QList<bool> &marcados);
    // Clears the stored choice (Null) at once.
    void apaga();

private:
    Tdm &m_dm;
    FieldDef m_campoEscolha;  // SIOPE_VINCULO as the last reading found it
};
