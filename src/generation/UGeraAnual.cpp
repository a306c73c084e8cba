#include "generation/UGeraAnual.h"

#include "ui_UGeraAnual.h"

#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "frame/Fontes.h"
#include "frame/IniFile.h"
#include "frame/LocalizaEmpresa.h"
#include "frame/UAguardeVista.h"
#include "frame/Udm.h"
#include "relations/UEDInfantil.h"
#include "report/DataSetReportSource.h"
#include "report/RelLog.h"
#include "report/RelLogDesp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace {
QIcon desenhaEstado(const QColor &color, QChar mark)
{
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker(140));
    p.drawEllipse(1, 1, 14, 14);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(mark));
    return QIcon(pix);
}
}

QIcon TfrmGerarAnual::imagemEstado(int state)
{
    switch (state) {
    case StatusList::DadosIncorretos: return desenhaEstado(QColor(200, 40, 40), QLatin1Char('!'));
    case StatusList::Gerado: return desenhaEstado(QColor(40, 150, 60), QChar(0x2713));
    case StatusList::SendoPreenchido: return desenhaEstado(QColor(230, 160, 20), QChar(0x2026));
    case StatusList::NenhumaInformacao: return desenhaEstado(QColor(120, 120, 120), QLatin1Char('-'));
    }
    return {};
}

TfrmGerarAnual::TfrmGerarAnual(Tdm &dm, QWidget *parent)
    : QWidget(parent), ui(new Ui::TfrmGerarAnual), m_dm(dm), m_geracao(dm, *this)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    ui->cbMesRef->hide();
    ui->btnVisualizar->hide();
    const int widths[] = {440, 80, 80, 45};
    ui->lstStatus->header()->setStretchLastSection(false);
    for (int i = 0; i < 4; ++i)
        ui->lstStatus->setColumnWidth(i, widths[i]);
    // The legend's pictures and texts where the form puts them, from the left.
    const struct { QLabel *img; QLabel *texto; int state; int xImg; int xTexto; } legenda[] = {
        {ui->imgLegenda1, ui->lblLegenda1, StatusList::Gerado, 5, 26},
        {ui->imgLegenda0, ui->lblLegenda0, StatusList::DadosIncorretos, 140, 161},
        {ui->imgLegenda2, ui->lblLegenda2, StatusList::SendoPreenchido, 308, 324},
        {ui->imgLegenda3, ui->lblLegenda3, StatusList::NenhumaInformacao, 422, 443},
    };
    for (const auto &l : legenda) {
        l.img->setPixmap(imagemEstado(l.state).pixmap(16, 16));
        l.img->setGeometry(l.xImg, 3, 16, 16);
        l.texto->adjustSize();
        l.texto->move(l.xTexto, (ui->Panel9->minimumHeight() - l.texto->height()) / 2);
    }

    connect(ui->btnAbrir, &QToolButton::clicked, this, &TfrmGerarAnual::btnAbrirClick);
    connect(ui->btnEntidade, &QToolButton::clicked, this, &TfrmGerarAnual::btnEntidadeClick);
    connect(ui->btnGeraArq, &QPushButton::clicked, this, &TfrmGerarAnual::btnGeraArqClick);
    connect(&m_geracao, &GeracaoAnual::mudou, this, &TfrmGerarAnual::mostraEstado);
    connect(&m_geracao.lstStatus(), &StatusList::cleared, ui->lstStatus, &QTreeWidget::clear);
    connect(&m_geracao.lstStatus(), &StatusList::rowAdded, this, &TfrmGerarAnual::linhaAdicionada);
    connect(&m_geracao.lstStatus(), &StatusList::rowChanged, this, &TfrmGerarAnual::linhaAlterada);
    mostraEstado();
}

TfrmGerarAnual::~TfrmGerarAnual()
{
    delete ui;
}

void TfrmGerarAnual::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmGerarAnual::FormShow()
{
    ui->cbMesRef->setCurrentIndex(11);
    runCommand([this] {
        const IniFile ini(RetornaCaminho(QStringLiteral("D")) + GeracaoAnual::kArquivoSettings);
        const QString secao = GeracaoAnual::kSecaoSettings;
        ui->edEmpresa->setText(ini.readString(secao, QStringLiteral("EMPRESA")));
        ui->lblNome->setText(ini.readString(secao, QStringLiteral("NOME")));
        ui->edCaminho->setText(ini.readString(secao, QStringLiteral("CAMINHO")));
    });
}

void TfrmGerarAnual::btnAbrirClick()
{
    QString path = dialogs().saveFileName(QStringLiteral("Salvando Arquivo Texto"), ui->edCaminho->text(),
                                          QStringLiteral("Arquivo CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    ui->edCaminho->setText(path);
}

void TfrmGerarAnual::btnEntidadeClick()
{
    {
        TFrmPesquisaEmpresa pesquisa(m_dm, this);
        if (pesquisa.exec() == QDialog::Accepted) {
            ui->edEmpresa->setText(pesquisa.empresa());
            ui->lblNome->setText(pesquisa.nome());
        }
    }
    ui->edEmpresa->setFocus();
}

void TfrmGerarAnual::btnGeraArqClick()
{
    m_geracao.btnGeraArqClick();
}

void TfrmGerarAnual::mostraEstado()
{
    ui->btnGeraArq->setEnabled(!m_geracao.emExecucao());
    ui->lblStatus->setText(m_geracao.lblStatus());
    ui->GParte->setMaximum(std::max(1, m_geracao.GParte().max));
    ui->GParte->setValue(std::min(m_geracao.GParte().pos, ui->GParte->maximum()));
    ui->GTodos->setMaximum(std::max(1, m_geracao.GTodos().max));
    ui->GTodos->setValue(std::min(m_geracao.GTodos().pos, ui->GTodos->maximum()));
}

void TfrmGerarAnual::linhaAdicionada(int row)
{
    auto *item = new QTreeWidgetItem(ui->lstStatus);
    item->setText(0, m_geracao.lstStatus().rows().at(row).caption);
    item->setIcon(0, imagemEstado(StatusList::SendoPreenchido));
    ui->lstStatus->scrollToItem(item);
    QCoreApplication::processEvents();
    ui->lstStatus->setFocus();
}

void TfrmGerarAnual::linhaAlterada(int row)
{
    QTreeWidgetItem *item = ui->lstStatus->topLevelItem(row);
    if (!item)
        return;
    const StatusList::Row &r = m_geracao.lstStatus().rows().at(row);
    item->setIcon(0, imagemEstado(r.state));
    item->setText(1, r.ocorrencia);
    item->setText(2, r.data);
    item->setText(3, r.erros);
}

QString TfrmGerarAnual::caminho() const
{
    return ui->edCaminho->text();
}

QString TfrmGerarAnual::empresa() const
{
    return ui->edEmpresa->text();
}

QString TfrmGerarAnual::nomeEmpresa() const
{
    return ui->lblNome->text();
}

QString TfrmGerarAnual::referencia() const
{
    return ui->cbMesRef->currentText();
}

bool TfrmGerarAnual::exportaReceitas() const
{
    return ui->chReceitas->isChecked();
}

bool TfrmGerarAnual::exportaDespesas() const
{
    return ui->chDespesas->isChecked();
}

void TfrmGerarAnual::atualizaTela()
{
    mostraEstado();
    // Throttled: repainting after every row of a large part would cost more than the part.
    if (!m_ultimaPintura.isValid() || m_ultimaPintura.elapsed() > 50) {
        repaint();
        m_ultimaPintura.restart();
    }
    // A part's rows are many: the window takes its input every tenth of a second
    // meanwhile, so that it never seems to hang.
    if (m_ultimaEntrada.isValid() && m_ultimaEntrada.elapsed() > 100)
        processaMensagens();
}

void TfrmGerarAnual::processaMensagens()
{
    QCoreApplication::processEvents();
    m_ultimaEntrada.restart();
}

void TfrmGerarAnual::mostraAguarde()
{
    m_aguarde = std::make_unique<TfrmAguardeVista>(this);
    m_aguarde->PROGRESS()->setMaximum(1);
    m_aguarde->show();
    m_aguarde->Img()->repaint();
}

void TfrmGerarAnual::liberaAguarde()
{
    m_aguarde.reset();
}

void TfrmGerarAnual::focaCaminho()
{
    ui->edCaminho->setFocus();
}

void TfrmGerarAnual::abreFuncao365()
{
    TfrmEDInfantil::mostraModal(m_dm, this);
}

void TfrmGerarAnual::visualizaRelLog(ClientDataSet &cdsLog, const QString &valor1, const QString &valor2,
                                     const QString &valor3)
{
    const DataSetReportSource source(cdsLog);
    RelLog relatorio(source);
    relatorio.setEntityName(ui->lblNome->text());
    relatorio.setValueLabels(valor1, valor2, valor3);
    relatorio.preview(this);
}

void TfrmGerarAnual::visualizaRelLogDesp(ClientDataSet &cdsDespLog, const QString &anoN, const QString &anoN1)
{
    const DataSetReportSource source(cdsDespLog);
    RelLogDesp relatorio(source);
    relatorio.setEntityName(ui->lblNome->text());
    relatorio.setYearLabels(anoN, anoN, anoN, anoN, anoN1);
    relatorio.preview(this);
}
