#pragma once

#include "relations/VinculosSiope.h"

#include <QDialog>

class Tdm;

namespace Ui {
class TFrmVinculo;
}

// "GRUPO DE VINCULOS": the user ticks the funding-link groups the generation takes
// as linked resources. "&Salvar" stores them and closes; "Apagar Itens Selecionados"
// clears the stored choice at once.
class TFrmVinculo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmVinculo(Tdm &dm, QWidget *parent = nullptr);
    ~TFrmVinculo() override;

    static const QString kNota;

    // The list's items and ticks, in list order.
    QStringList itens() const;
    QList<bool> marcados() const;
    void marca(int item, bool marcado);

    void FormShow();
    void btnOkClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TFrmVinculo *ui;
    VinculosSiope m_vinculos;
};
