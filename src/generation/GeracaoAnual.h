#pragma once

#include "dataset/ClientDataSet.h"
#include "generation/ExecucaoGeracao.h"
#include "generation/FonteValoresDespesa.h"
#include "generation/GeracaoUi.h"
#include "generation/StatusList.h"

#include <QString>

#include <memory>
#include <optional>

class ArquivoSiope;
struct ArquivoProprio;
class MovimentoDespesa;
class Tdm;

// The whole run of "Gerar Arquivos": checks, revenue part, expense part and the
// SIOPE output file, with its status rows and gauges.
class GeracaoAnual : public QObject, private ExecucaoGeracao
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

    // Exercise year and following year of the last run, as text, and its expense code list.
    const QString &anoN() const override { return m_anoN; }
    const QString &anoN1() const override { return m_anoN1; }
    const QString &listaDespesa() const override { return m_listaDespesa; }

    static const QString kArquivoSettings;
    static const QString kSecaoSettings;

Q_SIGNALS:
    void mudou();  // gauges, status label or state changed

private:
    struct RunStopped  // the run stops here; the user has been told why
    {
    };

    // What the parts of the run use (ExecucaoGeracao).
    Tdm &dm() override { return m_dm; }
    GeracaoUi &ui() override { return m_ui; }
    ClientDataSet &trabalho() override { return cdsGERAR_CSV; }
    ClientDataSet &logDespesa() override { return cdsDespLog; }
    Gauge &parte() override { return m_parte; }
    void stepParte() override { ++m_parte.pos; }
    void stepTodos() override;
    void setLblStatus(const QString &text) override;
    void ESCREVE_ESTATUS(const QString &ARQ, const QString &CONDICAO, int QuantasLin, int Erros) override;
    void processaMensagens() override;
    void marcaGerou() override { m_gerou = true; }
    bool carregaListaCodigos(const QString &fileName) override;
    int passoEscrita(const PassoEscrita &passo) override;

    // The expense sources of the reported exercise, read once per run: started before the
    // revenue part when "Exportar Despesas" is ticked, else when first needed.
    MovimentoDespesa &movimento();
    // Where the expense part takes the values of its fichas from, as setModoValores() chose.
    std::unique_ptr<FonteValoresDespesa> fonteValores();
    // The entity of the run: nullopt for all entities.
    std::optional<qint64> empresaDaExecucao() const;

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

