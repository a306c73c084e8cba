#pragma once

#include "generation/GeracaoAnual.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class TfrmAguardeVista;
class Tdm;

namespace Ui {
class TfrmGerarAnual;
}

// The generation window: output path, entity, the two parts and the status list.
// The run itself lives in GeracaoAnual; this class shows it.
class TfrmGerarAnual : public QWidget, public GeracaoUi
{
    Q_OBJECT

public:
    explicit TfrmGerarAnual(Tdm &dm, QWidget *parent = nullptr);
    ~TfrmGerarAnual() override;

    GeracaoAnual &geracao() { return m_geracao; }
    Ui::TfrmGerarAnual *form() const { return ui; }

    void FormShow();
    void btnAbrirClick();
    void btnEntidadeClick();
    void btnGeraArqClick();

    // GeracaoUi
    QString caminho() const override;
    QString empresa() const override;
    QString nomeEmpresa() const override;
    QString referencia() const override;
    bool exportaReceitas() const override;
    bool exportaDespesas() const override;
    void atualizaTela() override;
    void processaMensagens() override;
    void mostraAguarde() override;
    void liberaAguarde() override;
    void focaCaminho() override;
    void abreFuncao365() override;
    void visualizaRelLog(ClientDataSet &cdsLog, const QString &valor1, const QString &valor2,
                         const QString &valor3) override;
    void visualizaRelLogDesp(ClientDataSet &cdsDespLog, const QString &anoN, const QString &anoN1) override;

    static QIcon imagemEstado(int state);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void mostraEstado();
    void linhaAdicionada(int row);
    void linhaAlterada(int row);

    Ui::TfrmGerarAnual *ui;
    Tdm &m_dm;
    GeracaoAnual m_geracao;
    std::unique_ptr<TfrmAguardeVista> m_aguarde;
    QElapsedTimer m_ultimaPintura;
    QElapsedTimer m_ultimaEntrada;  // since the window last took its input
};
