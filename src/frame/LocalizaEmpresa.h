#pragma once

#include "dataset/ClientDataSet.h"

#include <QDialog>

class DataSetModel;
class Tdm;

namespace Ui {
class TFrmPesquisaEmpresa;
}

// The bodies of the entity (TABEMPRESA), ordered by name, for the user to pick one.
class TFrmPesquisaEmpresa : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPesquisaEmpresa(Tdm &dm, QWidget *parent = nullptr);
    ~TFrmPesquisaEmpresa() override;

    // The current row's EMPRESA and NOME as text; empty without a row.
    QString empresa() const;
    QString nome() const;

    ClientDataSet cdsLocEmpresa;

    static const QColor kCorImpar;
    static const QColor kCorPar;
    static const QColor kCorSelecao;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TFrmPesquisaEmpresa *ui;
    Tdm &m_dm;
    DataSetModel *m_model = nullptr;
    bool m_opened = false;
};
