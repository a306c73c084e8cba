#pragma once

#include "dataset/ClientDataSet.h"
#include "dataset/SqlProvider.h"

#include <QColor>

class Tdm;

// The infant-education fichas (function 12, sub-function 365) of the reported
// exercise and their classification as day care (EDCRECHE) or pre-school
// (EDPREESCOLA): the list, the toggles and the save, without any widget.
//
// Clicks change Q_FICHA in memory only. A save sends every pending row in one
// transaction and commits only when the database accepted all of them; otherwise
// it rolls back and every change stays pending, so the next save sends it again.
class ClassificacaoFuncao365
{
public:
    explicit ClassificacaoFuncao365(Tdm &dm);

    // The rows the window edits: FICHA, EDCRECHE, EDPREESCOLA, TIPO, PROGRAMA, PROJ/ATIV.
    ClientDataSet Q_FICHA;

    static const QString kCreche;      // "EDCRECHE"
    static const QString kPreEscola;   // "EDPREESCOLA"
    static FieldDefs camposFicha();

    // Closes and reopens Q_FICHA: the list is read afresh. Throws SiopeError.
    void abre();

    // The click on a flag cell of the row at position: the clicked flag goes from
    // "S" to "N", or otherwise to "S" with the other flag "N". Other fields do nothing.
    // Returns whether the row changed.
    bool alterna(int position, const QString &field);

    // Posts the pending edit and writes every pending row. True when everything was
    // committed (the list is then reloaded); false when the database refused rows
    // (after one message saying how many and why) and the whole save was rolled back.
    // Throws SiopeError when the transaction itself cannot begin or commit; nothing is
    // lost then either. A connection found broken is opened again first.
    bool salva();

    // A row changed here that the database does not hold yet.
    bool pendente(int position) const;

    // Painting rules of the grid.
    enum Imagem { CaixaVazia = 0, Cruz = 1, Visto = 2 };
    static QColor corFundo(int recordNumber, bool selecionada);
    static bool ehFlag(const QString &field);
    // The picture of a flag cell of the row at position: the empty box while both
    // flags are empty, else the tick for "S" and the cross for anything else.
    Imagem imagemFlag(int position, const QString &flag) const;
    static const QColor kCorImpar;
    static const QColor kCorPar;
    static const QColor kCorSelecao;

private:
    void DspQ_FICHABeforeUpdateRecord();
    SqlProvider::ReconcileAction Q_FICHAReconcileError(ClientDataSet &dataSet, int record, const QString &erro);

    Tdm &m_dm;
    SqlProvider DspQ_FICHA;
    QString m_primeiroErro;  // of the save under way
};
