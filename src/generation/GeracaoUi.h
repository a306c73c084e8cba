#pragma once

#include <QString>

class ClientDataSet;

// What a generation run needs of its window: the texts and boxes the user set,
// and the window's reactions. The window implements it; tests script it.
class GeracaoUi
{
public:
    virtual ~GeracaoUi() = default;

    virtual QString caminho() const = 0;     // edCaminho
    virtual QString empresa() const = 0;     // edEmpresa, as typed
    virtual QString nomeEmpresa() const = 0; // lblNome
    virtual QString referencia() const = 0;  // cbMesRef
    virtual bool exportaReceitas() const = 0;
    virtual bool exportaDespesas() const = 0;

    virtual void atualizaTela() = 0;       // repaint at once
    virtual void processaMensagens() = 0;  // let the window handle pending input
    virtual void mostraAguarde() = 0;      // the wait window, gauge hidden
    virtual void liberaAguarde() = 0;
    virtual void focaCaminho() = 0;
    virtual void abreFuncao365() = 0;      // the function 365 classification, modal

    // The not-imported reports, shown in a modal preview.
    virtual void visualizaRelLog(ClientDataSet &cdsLog, const QString &valor1, const QString &valor2,
                                 const QString &valor3) = 0;
    virtual void visualizaRelLogDesp(ClientDataSet &cdsDespLog, const QString &anoN, const QString &anoN1) = 0;
};
