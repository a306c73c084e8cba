#include "frame/UAguardeVista.h"

#include "ui_UAguardeVista.h"

#include "frame/Figuras.h"
#include "frame/Fontes.h"

#include <QApplication>
#include <QScreen>

// Not kept on top: the boxes a long operation shows while it waits (questions,
// warnings, the report preview) open above it and take the clicks. Owned by the
// window that works, it stays above that window; it never takes the keyboard.
TfrmAguardeVista::TfrmAguardeVista(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), ui(new Ui::TfrmAguardeVista)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    Figuras::mostra(ui->Image1, Figuras::Figura::Aguarde);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmAguardeVista::~TfrmAguardeVista()
{
    // Destroying a shown window hides it first, which gives the cursor back.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
    delete ui;
}

QProgressBar *TfrmAguardeVista::PROGRESS() const
{
    return ui->PROGRESS;
}

QLabel *TfrmAguardeVista::Img() const
{
    return ui->Img;
}

QLabel *TfrmAguardeVista::lblCaption() const
{
    return ui->lblCaption;
}

void TfrmAguardeVista::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursorSet = true;
    }
    if (tag == 99) {
        ui->PROGRESS->hide();
        return;
    }
    ui->PROGRESS->setVisible(ui->PROGRESS->maximum() != 1);
    ui->lblCaption->setText(QStringLiteral("Aguarde..."));
}

void TfrmAguardeVista::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}
