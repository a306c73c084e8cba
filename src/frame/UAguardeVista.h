#pragma once

#include <QWidget>

namespace Ui {
class TfrmAguardeVista;
}

class QProgressBar;
class QLabel;

// "Aguarde..." in the middle of the screen while a long operation works, with the
// busy cursor for as long as it is shown. parent: the window whose work it waits for.
class TfrmAguardeVista : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmAguardeVista(QWidget *parent = nullptr);
    ~TfrmAguardeVista() override;

    QProgressBar *PROGRESS() const;
    QLabel *Img() const;
    QLabel *lblCaption() const;
    int tag = 0;

protected:
    void showEvent(QShowEvent *event) override;  // FormShow
    void hideEvent(QHideEvent *event) override;  // FormHide

private:
    Ui::TfrmAguardeVista *ui;
    bool m_cursorSet = false;
};
