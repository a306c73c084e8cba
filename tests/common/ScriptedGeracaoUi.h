#pragma once

#include "generation/GeracaoAnual.h"

#include <QStringList>

// The generation window as a test sees it: the fields the user filled and a
// record of what the run asked of the window.
class ScriptedGeracaoUi : public GeracaoUi
{
public:
    QString edCaminho;
    QString edEmpresa;
    QString lblNome;
    QString cbMesRef = QStringLiteral("12 - Dezembro");
    bool chReceitas = true;
    bool chDespesas = true;

    QStringList events;  // "aguarde", "libera", "foco", "funcao365", "rellog", "rellogdesp"
    int aguardeAbertos = 0;
    QStringList relLogLabels;   // the three value labels of the last revenue report
    QStringList relLogDespAnos; // N and N+1 of the last expense report
    int relLogRows = -1;
    int relLogDespRows = -1;
    std::function<void()> onFuncao365;
    std::function<void()> onAguarde;  // runs when a part shows its wait window

    QString caminho() const override { return edCaminho; }
    QString empresa() const override { return edEmpresa; }
    QString nomeEmpresa() const override { return lblNome; }
    QString referencia() const override { return cbMesRef; }
    bool exportaReceitas() const override { return chReceitas; }
    bool exportaDespesas() const override { return chDespesas; }
    void atualizaTela() override {}
    void processaMensagens() override {}
    void mostraAguarde() override
    {
        events << QStringLiteral("aguarde");
        ++aguardeAbertos;
        if (onAguarde)
            onAguarde();
    }
    void liberaAguarde() override
    {
        events << QStringLiteral("libera");
        --aguardeAbertos;
    }
    void focaCaminho() override { events << QStringLiteral("foco"); }
    void abreFuncao365() override
    {
        events << QStringLiteral("funcao365");
        if (onFuncao365)
            onFuncao365();
    }
    void visualizaRelLog(ClientDataSet &cdsLog, const QString &v1, const QString &v2, const QString &v3) override
    {
        events << QStringLiteral("rellog");
        relLogLabels = {v1, v2, v3};
        relLogRows = cdsLog.rowCount();
    }
    void visualizaRelLogDesp(ClientDataSet &cdsDespLog, const QString &anoN, const QString &anoN1) override
    {
        events << QStringLiteral("rellogdesp");
        relLogDespAnos = {anoN, anoN1};
        relLogDespRows = cdsDespLog.rowCount();
    }
};
