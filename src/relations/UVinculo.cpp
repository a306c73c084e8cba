#include "relations/UVinculo.h"

#include "ui_UVinculo.h"

#include "base/Errors.h"
#include "frame/Fontes.h"

#include <QShowEvent>

const QString TFrmVinculo::kNota = QStringLiteral(
    "Por padrão o sistema vai usar todos os VINCULOS que começarem  com 2 (dois)\rmesmo se não escolher nenhum "
    "vinculo acima.\r\rSe escolher algum o sistema ignora o critério citado acima e adota os vinculos selecionados.");

TFrmVinculo::TFrmVinculo(Tdm &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      ui(new Ui::TFrmVinculo),
      m_vinculos(dm)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    ui->Label3->setText(QString(kNota).replace(u'\r', u'\n'));
    connect(ui->btnOk, &QPushButton::clicked, this, &TFrmVinculo::btnOkClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmVinculo::Button1Click);
}

TFrmVinculo::~TFrmVinculo()
{
    delete ui;
}

void TFrmVinculo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

QStringList TFrmVinculo::itens() const
{
    QStringList lista;
    for (int i = 0; i < ui->CheckVINCULO->count(); ++i)
        lista << ui->CheckVINCULO->item(i)->text();
    return lista;
}

QList<bool> TFrmVinculo::marcados() const
{
    QList<bool> marcas;
    for (int i = 0; i < ui->CheckVINCULO->count(); ++i)
        marcas << (ui->CheckVINCULO->item(i)->checkState() == Qt::Checked);
    return marcas;
}

void TFrmVinculo::marca(int item, bool marcado)
{
    ui->CheckVINCULO->item(item)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

void TFrmVinculo::FormShow()
{
    runCommand([this] {
        ui->CheckVINCULO->clear();
        const QStringList grupos = m_vinculos.grupos();
        for (const QString &grupo : grupos) {
            auto *item = new QListWidgetItem(grupo, ui->CheckVINCULO);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        const QList<bool> marcas = VinculosSiope::marcados(grupos, m_vinculos.escolhaGravada());
        for (int i = 0; i < marcas.size(); ++i)
            marca(i, marcas.at(i));
    });
}

void TFrmVinculo::btnOkClick()
{
    // A failed save keeps the window open with the ticks, so the user can try again or cancel.
    if (runCommand([this] { m_vinculos.salva(itens(), marcados()); }))
        accept();
}

void TFrmVinculo::Button1Click()
{
    runCommand([this] {
        m_vinculos.apaga();
        for (int i = 0; i < ui->CheckVINCULO->count(); ++i)
            marca(i, false);
    });
}
