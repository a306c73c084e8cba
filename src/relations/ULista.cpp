#include "relations/ULista.h"

#include "ui_ULista.h"

#include "dataset/DataSetModel.h"
#include "base/Dialogs.h"
#include "frame/Fontes.h"
#include "frame/Grade.h"
#include "relations/ListaSiope.h"
#include "relations/TextosRelacao.h"

#include <QHeaderView>
#include <QKeyEvent>

using namespace TextosRelacao;

const QColor TFLista::kCorImpar(218, 218, 197);
const QColor TFLista::kCorPar(249, 249, 247);
const QColor TFLista::kCorTitulo(106, 181, 181);
const QColor TFLista::kCorSelecao(255, 182, 108);

namespace {
const QString kCodigo = QStringLiteral("CODIGO");
const QString kChave = QStringLiteral("CHAVE");

bool teclaEnter(const QKeyEvent *tecla)
{
    return tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
}
}

TFLista::TFLista(QWidget *parent) : QDialog(parent), ui(new Ui::TFLista)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    cdsDados.setInsertAllowed(false);
    m_model = new DataSetModel(&cdsDados, this);
    m_model->setColumns({{kCodigo, QStringLiteral("Código"), 96, {}},
                         {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 615, {}}});
    m_model->setCellStyler([](const ClientDataSet &dados, int position, int, DataSetModel::CellStyle &estilo) {
        const bool titulo = ListaSiope::titulo(dados.valueAt(position, dados.fieldIndex(kChave)).toString());
        estilo.foreground = Qt::black;
        estilo.background = (position + 1) % 2 == 1 ? kCorImpar : kCorPar;
        if (titulo)
            estilo.background = kCorTitulo;
        if (position == dados.position()) {
            estilo.background = kCorSelecao;
            estilo.bold = titulo;
        }
    });
    preparaGrade(ui->DBGrid1, m_model);
    m_model->bindSelection(ui->DBGrid1->selectionModel());
    connect(&cdsDados, &ClientDataSet::currentChanged, ui->DBGrid1->viewport(), qOverload<>(&QWidget::update));

    connect(ui->edCodigo, &QLineEdit::textChanged, this, &TFLista::BitPesquisarClick);
    connect(ui->BitPesquisar, &QPushButton::clicked, this, &TFLista::BitPesquisarClick);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFLista::DBGrid1DblClick);
    connect(ui->spHelp, &QToolButton::clicked, this, &TFLista::spHelpClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btncancelar, &QPushButton::clicked, this, &QDialog::reject);
    ui->edCodigo->installEventFilter(this);
    ui->edPesquisa->installEventFilter(this);
    ui->DBGrid1->installEventFilter(this);
}

TFLista::~TFLista()
{
    delete ui;
}

void TFLista::carrega(const QString &arquivo)
{
    ListaSiope::carrega(cdsDados, arquivo);
    cdsDados.setInsertAllowed(false);
}

void TFLista::setTitulo(const QString &texto)
{
    ui->pNome->setText(texto);
}

void TFLista::setStatus(const QString &texto)
{
    ui->lblStatus->setText(texto);
}

void TFLista::setCodigo(const QString &texto)
{
    // The search runs even when the text is what the box already holds.
    if (ui->edCodigo->text() == texto)
        BitPesquisarClick();
    else
        ui->edCodigo->setText(texto);
}

QString TFLista::campoAtual(const QString &campo) const
{
    if (cdsDados.isEmpty() || cdsDados.fieldIndex(campo) < 0)
        return {};
    return cdsDados.text(campo);
}

QString TFLista::chave() const
{
    return campoAtual(kChave);
}

QString TFLista::codigo() const
{
    return campoAtual(kCodigo);
}

void TFLista::BitPesquisarClick()
{
    if (cdsDados.fieldCount() == 0)
        return;
    ListaSiope::pesquisa(cdsDados, ui->edCodigo->text(), ui->edPesquisa->text());
}

void TFLista::DBGrid1DblClick()
{
    if (ListaSiope::titulo(chave())) {
        dialogs().messageBox(kContaTitulo, kAtencao, Dialogs::Icon::Information);
        return;
    }
    ui->btnOK->click();
}

void TFLista::spHelpClick()
{
    dialogs().messageBox(kAjudaLista, kAjudaListaTitulo, Dialogs::Icon::Information);
}

void TFLista::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->edCodigo->setFocus();
}

bool TFLista::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *tecla = static_cast<QKeyEvent *>(event);
    if (watched == ui->DBGrid1) {
        if (teclaEnter(tecla)) {
            ui->btnOK->click();
            return true;
        }
    } else if (teclaEnter(tecla)) {
        BitPesquisarClick();
        return true;
    } else if (tecla->key() == Qt::Key_Down) {
        ui->DBGrid1->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
