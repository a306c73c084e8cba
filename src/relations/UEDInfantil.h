#pragma once

#include "relations/ClassificacaoFuncao365.h"

#include <QDialog>
#include <QList>
#include <QPixmap>

class DataSetModel;
class QModelIndex;
class QPainter;
class QRect;
class Tdm;

namespace Ui {
class TfrmEDInfantil;
}

// "EDUCAÇÃO INFANTIL": the user marks each function 365 ficha as day care or
// pre-school. "&Confirmar" saves and stays; "Sair (Esc)" saves and closes.
class TfrmEDInfantil : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEDInfantil(Tdm &dm, QWidget *parent = nullptr);
    ~TfrmEDInfantil() override;

    // How the main window's menu and the generation's check open it: modally, at most
    // one at a time, freed when it closes.
    static void mostraModal(Tdm &dm, QWidget *parent = nullptr);

    static const QString kNomeJanela;  // "frmEDInfantil"
    static const QString kTitulo;

    ClassificacaoFuncao365 &classificacao() { return m_classificacao; }
    DataSetModel *modelo() const { return m_model; }
    // Empty box, red cross, blue tick, by ClassificacaoFuncao365::Imagem.
    const QList<QPixmap> &ImageList1() const { return m_imagens; }
    // The same for a screen of pixelRatio device pixels per pixel.
    const QList<QPixmap> &imagens(qreal pixelRatio) const;

    void FormShow();
    void DBGrid1CellClick(const QModelIndex &index);
    void DBGrid1DrawColumnCell(QPainter *painter, const QRect &rect, const QModelIndex &index, bool selecionada) const;
    void BtnOkClick();
    void BtnSairClick();

public Q_SLOTS:
    void reject() override;  // Esc is "Sair (Esc)"

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TfrmEDInfantil *ui;
    ClassificacaoFuncao365 m_classificacao;
    DataSetModel *m_model = nullptr;
    QList<QPixmap> m_imagens;
    mutable QList<QPixmap> m_imagensNaTela;
};
