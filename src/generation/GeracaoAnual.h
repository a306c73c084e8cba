#pragma once

#include "dataset/ClientDataSet.h"
#include "generation/FonteValoresDespesa.h"
#include "generation/StatusList.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ArquivoSiope;
struct ArquivoProprio;
class MovimentoDespesa;
class Tdm;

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

// A bar gauge of the window: maximum and progress.
struct Gauge
{
    int max = 100;
    int pos = 0;
};

// The whole run of "Gerar Arquivos": checks, revenue part, expense part and the
// SIOPE output file, with its status rows and gauges.
class GeracaoAnual : public QObject
{
    Q_OBJECT

public:
    GeracaoAnual(Tdm &dm, GeracaoUi &ui, QObject *parent = nullptr);
    ~GeracaoAnual() override;

    // btnGeraArqClick. A second call while a run is going on does nothing.
    void btnGeraArqClick();

    bool emExecucao() const { return m_emExecucao; }
    bool gerou() const { return m_gerou; }

    // How the expense part finds the values of its fichas: read once and answered in
    // memory (the default), or by the statements per ficha, kept for comparison.
    void setModoValores(ModoValores modo) { m_modoValores = modo; }
    ModoValores modoValores() const { return m_modoValores; }

    StatusList &lstStatus() { return m_status; }
    const Gauge &GParte() const { return m_parte; }
    const Gauge &GTodos() const { return m_todos; }
    const QString &lblStatus() const { return m_lblStatus; }
    const QStringList &lstContador() const { return m_contador; }

    // The work file of the running part (revenues, then expenses).
    ClientDataSet cdsGERAR_CSV;
    ClientDataSet cdsLog;
    ClientDataSet cdsDespLog;

    // Exercise year and following year of the last run, as text.
    const QString &anoN() const { return m_anoN; }
    const QString &anoN1() const { return m_anoN1; }

    static const QString kArquivoSettings;
    static const QString kSecaoSettings;

    // What the parts of the run use.
    struct RunStopped  // the run stops here; the user has been told why
    {
    };
    Tdm &dm() { return m_dm; }
    GeracaoUi &ui() { return m_ui; }
    Gauge &parte() { return m_parte; }
    Gauge &todos() { return m_todos; }
    void ESCREVE_ESTATUS(const QString &ARQ, const QString &CONDICAO, int QuantasLin, int Erros);
    // Lets the window handle its pending messages; stops the run when the program is ending.
    void processaMensagens();
    void setLblStatus(const QString &text);
    void stepParte() { ++m_parte.pos; }
    void stepTodos();
    void marcaGerou() { m_gerou = true; }
    // The code list file of the location "TD" into QrAux1. False, once the user has been
    // told, when the file is missing.
    bool carregaListaCodigos(const QString &fileName);
    const QString &listaDespesa() const { return m_listaDespesa; }
    // The expense sources of the reported exercise, read once per run: started before the
    // revenue part when "Exportar Despesas" is ticked, else when first needed.
    MovimentoDespesa &movimento();
    // The entity of the run: nullopt for all entities.
    std::optional<qint64> empresaDaExecucao() const;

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
    // Returns the number of lines written. Stops the run when a line cannot be written.
    int passoEscrita(const PassoEscrita &passo);

Q_SIGNALS:
    void mudou();  // gauges, status label or state changed

private:
    void executa();
    void fimDaExecucao();
    void salvaSettings();
    void leExercicio();

    // The files an output path must not replace: databases, configuration, code lists,
    // work files and lists, the program itself.
    QList<ArquivoProprio> arquivosProprios() const;

    void CRIA_XML_RECEITA();
    void blocoReceita(bool exercicioSeguinte);
    void passoEscritaReceita();
    void escreveLinha(const QStringList &fields);
    // The lines written become the output file.
    void concluiSaida();

    Tdm &m_dm;
    GeracaoUi &m_ui;
    StatusList m_status;
    Gauge m_parte;
    Gauge m_todos;
    QString m_lblStatus;
    QStringList m_contador;
    bool m_emExecucao = false;
    bool m_gerou = false;
    bool m_aguardeAberto = false;
    bool m_saidaAvisada = false;  // the output file's own failure was told already
    ModoValores m_modoValores = ModoValores::Memoria;
    QString m_anoN;
    QString m_anoN1;
    QString m_listaDespesa;
    std::unique_ptr<ArquivoSiope> m_saida;
    std::unique_ptr<MovimentoDespesa> m_movimento;
};

// The entity box as an entity code: nullopt when it holds only blanks (all
// entities). Anything but a whole number throws SiopeError with a message for the user.
std::optional<qint64> codigoEmpresa(const QString &texto);
