#include "frame/LocalizaEmpresa.h"

#include "ui_LocalizaEmpresa.h"

#include "dataset/DataSetModel.h"
#include "dataset/SqlProvider.h"
#include "base/Errors.h"
#include "frame/Fontes.h"
#include "frame/Grade.h"
#include "frame/Udm.h"

#include <QHeaderView>

const QColor TFrmPesquisaEmpresa::kCorImpar(239, 239, 230);
const QColor TFrmPesquisaEmpresa::kCorPar(247, 247, 239);
const QColor TFrmPesquisaEmpresa::kCorSelecao(247, 222, 156);

namespace {
// A data grid's default column width.
constexpr int kLarguraPadrao = 64;

const char *const kLocEmpresa = "select EMPRESA, NOME, CODAUDESP \r\nfrom TABEMPRESA \r\norder by NOME";
}

TFrmPesquisaEmpresa::TFrmPesquisaEmpresa(Tdm &dm, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmPesquisaEmpresa), m_dm(dm)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    m_model = new DataSetModel(&cdsLocEmpresa, this);
    m_model->setColumns({{QStringLiteral("EMPRESA"), {}, kLarguraPadrao, {}}, {QStringLiteral("NOME"), {}, 413, {}}});
    m_model->setCellStyler([](const ClientDataSet &ds, int position, int, DataSetModel::CellStyle &style) {
        style.foreground = Qt::black;
        if (position == ds.position())
            style.background = kCorSelecao;
        else
            style.background = (position + 1) % 2 == 1 ? kCorImpar : kCorPar;
    });
    preparaGrade(ui->gridpesquisa, m_model);
    m_model->bindSelection(ui->gridpesquisa->selectionModel());
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->gridpesquisa, &QTableView::doubleClicked, ui->btnOk, &QPushButton::click);
    connect(&cdsLocEmpresa, &ClientDataSet::currentChanged, ui->gridpesquisa->viewport(), qOverload<>(&QWidget::update));
}

TFrmPesquisaEmpresa::~TFrmPesquisaEmpresa()
{
    cdsLocEmpresa.clear();
    delete ui;
}

void TFrmPesquisaEmpresa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        FormShow();
    }
}

void TFrmPesquisaEmpresa::FormShow()
{
    runCommand([this] {
        // A connection broken since its last use (a server restart) is opened again first.
        SqlProvider provider(m_dm.conexaoViva(m_dm.Conexao));
        provider.setReadOnly(true);
        provider.open(cdsLocEmpresa, QString::fromUtf8(kLocEmpresa));
        cdsLocEmpresa.first();
    });
    ui->gridpesquisa->setFocus();
}

QString TFrmPesquisaEmpresa::empresa() const
{
    return cdsLocEmpresa.isEmpty() ? QString() : cdsLocEmpresa.text(QStringLiteral("EMPRESA"));
}

QString TFrmPesquisaEmpresa::nome() const
{
    return cdsLocEmpresa.isEmpty() ? QString() : cdsLocEmpresa.text(QStringLiteral("NOME")).trimmed();
}
