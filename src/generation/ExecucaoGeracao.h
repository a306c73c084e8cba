#pragma once

#include "generation/GeracaoUi.h"

#include <QString>
#include <QStringList>

#include <functional>

class ClientDataSet;
class Tdm;

// A bar gauge of the window: maximum and progress.
struct Gauge
{
    int max = 100;
    int pos = 0;
};

// The writing step that ends a part: every work row, in index order, becomes a
// line of the output file; rows whose codes the code list does not accept are
// copied to the part's not-imported list.
struct PassoEscrita
{
    QString titulo;
    QString arquivoTrabalho;  // file names in the data folder
    QString arquivoLista;
    QString indice;
    ClientDataSet *lista = nullptr;
    bool salvaListaAntesDoEstatus = false;
    std::function<bool(const QString &codigo)> aceita;
    std::function<void(const ClientDataSet &trabalho, ClientDataSet &lista)> copia;
    std::function<QStringList(const ClientDataSet &trabalho)> linha;
};

// What the parts of a run (the expense part and its sheet queries) use of the run
// that runs them. The run implements it and hands itself over, so that the parts
// depend on this alone and never reach back into the run's class.
class ExecucaoGeracao
{
public:
    virtual ~ExecucaoGeracao() = default;

    virtual Tdm &dm() = 0;
    virtual GeracaoUi &ui() = 0;
    // The work file of the running part (cdsGERAR_CSV) and the expense report's dataset.
    virtual ClientDataSet &trabalho() = 0;
    virtual ClientDataSet &logDespesa() = 0;

    // Exercise year and following year, as text, and the expense code list's file name.
    virtual const QString &anoN() const = 0;
    virtual const QString &anoN1() const = 0;
    virtual const QString &listaDespesa() const = 0;

    virtual Gauge &parte() = 0;
    virtual void stepParte() = 0;
    virtual void stepTodos() = 0;
    virtual void setLblStatus(const QString &text) = 0;
    virtual void ESCREVE_ESTATUS(const QString &ARQ, const QString &CONDICAO, int QuantasLin, int Erros) = 0;
    // Lets the window handle its pending messages; stops the run when the program is ending.
    virtual void processaMensagens() = 0;
    // A source statement returned rows: the run ends with its success message.
    virtual void marcaGerou() = 0;

    // The code list file of the location "TD" into QrAux1. False, once the user has been
    // told, when the file is missing.
    virtual bool carregaListaCodigos(const QString &fileName) = 0;
    // Returns the number of lines written. Stops the run when a line cannot be written.
    virtual int passoEscrita(const PassoEscrita &passo) = 0;
};
