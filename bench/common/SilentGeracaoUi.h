#pragma once

#include "generation/GeracaoAnual.h"

// A generation window that asks nothing and shows nothing: the output path is given,
// both parts are exported for all entities, reports are not previewed.
class SilentGeracaoUi : public GeracaoUi
{
public:
    QString path;
    QString nome = QStringLiteral("MUNICÍPIO");
    QString caminho() const override { return path; }
    QString empresa() const override { return {}; }
    QString nomeEmpresa() const override { return nome; }
    QString referencia() const override { return QStringLiteral("12 - Dezembro"); }
    bool exportaReceitas() const override { return true; }
    bool exportaDespesas() const override { return true; }
    void atualizaTela() override {}
    void processaMensagens() override {}
    void mostraAguarde() override {}
    void liberaAguarde() override {}
    void focaCaminho() override {}
    void abreFuncao365() override {}
    void visualizaRelLog(ClientDataSet &, const QString &, const QString &, const QString &) override {}
    void visualizaRelLogDesp(ClientDataSet &, const QString &, const QString &) override {}
};
