#include "relations/URelacionar.h"

#include "ui_URelacionar.h"

#include "dataset/DataSetModel.h"
#include "frame/Fontes.h"
#include "frame/Grade.h"
#include "frame/TrocaDePagina.h"
#include "frame/UAguardeVista.h"
#include "relations/ULista.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>

namespace {

QString tituloDoTipo(TipoRelacao tipo)
{
    switch (tipo) {
    case TipoRelacao::Receita: return QStringLiteral("Relacionamento dos Códigos SIOPE [RECEITA]");
    case TipoRelacao::Despesa: return QStringLiteral("Relacionamento dos Códigos SIOPE [DESPESA]");
    case TipoRelacao::Deducao: break;
    }
    return QStringLiteral("Relacionamento dos Códigos SIOPE [RECEITA DEDUÇÃO]");
}

QList<DataSetModel::Column> colunasDoTipo(TipoRelacao tipo)
{
    const bool despesa = tipo == TipoRelacao::Despesa;
    return {{QStringLiteral("CONTA_SIOPE"), QStringLiteral("Código SIOPE [F2]"), 114, {}},
            {QStringLiteral("FICHA"), {}, 41, Qt::AlignLeft | Qt::AlignVCenter},
            {Relacionamento::campoConta(tipo), QStringLiteral("CÓDIGO"), despesa ? 81 : 88, {}},
            {Relacionamento::campoNome(tipo), QStringLiteral("DESCRIÇÃO"), despesa ? 550 : 544, {}}};
}

} // namespace

TFRelacionar::TFRelacionar(Tdm &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(new Ui::TFRelacionar),
      m_rel(dm, *this),
      m_manual(m_rel),
      m_automatica(m_rel),
      m_arquivo(m_rel)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    m_status = new QLabel(this);
    ui->StatusBar1->addWidget(m_status, 1);

    m_grades = {{ui->DBGridR_BIM, TipoRelacao::Receita, Exercicio::Atual},
                {ui->DBGridR_ANU, TipoRelacao::Receita, Exercicio::Seguinte},
                {ui->DBGridD_BIM, TipoRelacao::Despesa, Exercicio::Atual},
                {ui->DBGridD_ANU, TipoRelacao::Despesa, Exercicio::Seguinte},
                {ui->DBGridDEDUZ, TipoRelacao::Deducao, Exercicio::Atual},
                {ui->DBGridDEDUZ_ANU, TipoRelacao::Deducao, Exercicio::Seguinte}};
    for (const Grade &grade : std::as_const(m_grades))
        montaGrade(grade);

    for (TipoRelacao tipo : {TipoRelacao::Receita, TipoRelacao::Despesa, TipoRelacao::Deducao})
        m_trocas.insert(tipo, new TrocaDePagina(paginasDoTipo(tipo),
                                                [this, tipo](int indice) { return subPaginaMudando(tipo, indice); }));

    connect(ui->btnOK, &QPushButton::clicked, this, &TFRelacionar::btnOKClick);
    connect(ui->btncancelar, &QPushButton::clicked, this, &TFRelacionar::btncancelarClick);
    connect(ui->LimparaCampo1, &QAction::triggered, this, &TFRelacionar::LimparaCampo1Click);
    connect(ui->BitRelacionar, &QPushButton::clicked, this, &TFRelacionar::BitRelacionarClick);
    connect(ui->BntExportar, &QPushButton::clicked, this, &TFRelacionar::BntExportarClick);
    connect(ui->BntImportar, &QPushButton::clicked, this, &TFRelacionar::BntImportarClick);
}

TFRelacionar::~TFRelacionar()
{
    delete ui;
}

void TFRelacionar::montaGrade(const Grade &grade)
{
    ClientDataSet &dados = m_rel.grade(grade.tipo, grade.exercicio);
    auto *model = new DataSetModel(&dados, this);
    model->setColumns(colunasDoTipo(grade.tipo));
    const TipoRelacao tipo = grade.tipo;
    model->setCellStyler([this, tipo](const ClientDataSet &ds, int position, int column,
                                      DataSetModel::CellStyle &estilo) {
        estilo = m_rel.estiloCelula(tipo, ds, position, column);
    });
    // Titles are white and bold on the teal gradient.
    QFont titulos = grade.view->font();
    titulos.setBold(true);
    grade.view->horizontalHeader()->setFont(titulos);
    // The titles are painted on the header's viewport, whose font the window's fonts
    // already set outright: a font set on the header alone does not reach it.
    grade.view->horizontalHeader()->viewport()->setFont(titulos);
    preparaGrade(grade.view, model);
    model->bindSelection(grade.view->selectionModel());
    // The current row is drawn by the colouring rule: repaint when it moves.
    connect(&dados, &ClientDataSet::currentChanged, grade.view->viewport(), qOverload<>(&QWidget::update));
    grade.view->installEventFilter(this);
}

QTabWidget *TFRelacionar::paginasDoTipo(TipoRelacao tipo) const
{
    switch (tipo) {
    case TipoRelacao::Receita: return ui->RzPageControlR;
    case TipoRelacao::Despesa: return ui->RzPageControlD;
    case TipoRelacao::Deducao: break;
    }
    return ui->RzPageControlA;
}

void TFRelacionar::preparaAbertura(TipoRelacao tipo)
{
    ui->lblTitulo->setText(tituloDoTipo(tipo));
    ui->RzPageControlTipo->tabBar()->hide();
    QWidget *pagina = tipo == TipoRelacao::Receita   ? ui->TabSheetReceita
                      : tipo == TipoRelacao::Despesa ? ui->TabSheetDespesa
                                                     : ui->TabSheetDeduz;
    ui->RzPageControlTipo->setCurrentWidget(pagina);
    const bool botoes = tipo != TipoRelacao::Deducao;
    ui->BitRelacionar->setVisible(botoes);
    ui->BntExportar->setVisible(botoes);
    ui->BntImportar->setVisible(botoes);
}

TipoRelacao TFRelacionar::tipoDaPagina() const
{
    QWidget *pagina = ui->RzPageControlTipo->currentWidget();
    if (pagina == ui->TabSheetDespesa)
        return TipoRelacao::Despesa;
    if (pagina == ui->TabSheetDeduz)
        return TipoRelacao::Deducao;
    return TipoRelacao::Receita;
}

void TFRelacionar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrada) {
        m_mostrada = true;
        FormShow();
    }
}

void TFRelacionar::FormShow()
{
    const TipoRelacao tipo = tipoDaPagina();
    m_rel.setTipo(tipo);
    m_trocas.value(tipo)->mostra(0);
    m_rel.FormShow();
    const bool seguinte = m_rel.seguinteDisponivel();
    for (TipoRelacao cada : {TipoRelacao::Receita, TipoRelacao::Despesa, TipoRelacao::Deducao}) {
        QTabWidget *paginas = paginasDoTipo(cada);
        const QSignalBlocker bloqueio(paginas);
        paginas->setTabText(0, m_rel.legendaAtual());
        paginas->setTabText(1, m_rel.legendaSeguinte());
        // Deductions keep the tab: choosing it tells the user why it cannot open.
        paginas->setTabVisible(1, seguinte || cada == TipoRelacao::Deducao);
    }
    for (const Grade &grade : std::as_const(m_grades)) {
        if (grade.tipo == tipo && grade.exercicio == Exercicio::Atual)
            grade.view->setFocus();
    }
}

bool TFRelacionar::subPaginaMudando(TipoRelacao tipo, int indice)
{
    // Only the kind's own page works; the others are never shown.
    if (tipo != m_rel.tipo())
        return true;
    return indice != int(m_rel.exercicio()) && m_rel.RzPageControlChanging(indice);
}

void TFRelacionar::btnOKClick()
{
    m_rel.btnOKClick();
}

void TFRelacionar::btncancelarClick()
{
    if (m_rel.btncancelarClick())
        QDialog::reject();
}

void TFRelacionar::LimparaCampo1Click()
{
    m_rel.LimparaCampo1Click();
}

void TFRelacionar::BitRelacionarClick()
{
    m_automatica.BitRelacionarClick();
}

void TFRelacionar::BntExportarClick()
{
    m_arquivo.BntExportarClick();
}

void TFRelacionar::BntImportarClick()
{
    m_arquivo.BntImportarClick();
}

void TFRelacionar::keyPressEvent(QKeyEvent *event)
{
    // Esc presses "&Fechar", which asks about unsaved changes; the close box does not.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui->btncancelar->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFRelacionar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        for (const Grade &grade : std::as_const(m_grades)) {
            if (grade.view == watched)
                m_manual.DBGridKeyDown(grade.tipo, grade.exercicio, static_cast<QKeyEvent *>(event)->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFRelacionar::mostraAguarde()
{
    m_aguarde = std::make_unique<TfrmAguardeVista>(this);
    m_aguarde->PROGRESS()->setMaximum(1);
    m_aguarde->show();
    m_aguarde->Img()->repaint();
}

void TFRelacionar::liberaAguarde()
{
    m_aguarde.reset();
}

void TFRelacionar::mostraStatus(const QString &texto)
{
    m_status->setText(texto);
}

RelacionamentoUi::Escolha TFRelacionar::escolheNaLista(const QString &arquivo, const QString &titulo,
                                                       const QString &prefixo, const QString &status)
{
    TFLista lista(this);
    lista.carrega(arquivo);
    lista.setTitulo(titulo);
    lista.setCodigo(prefixo);
    lista.setStatus(status);
    Escolha escolha;
    escolha.aceita = lista.exec() == QDialog::Accepted;
    escolha.chave = lista.chave();
    escolha.codigo = lista.codigo();
    return escolha;
}

void abreRelacionamento(Tdm &dm, TipoRelacao tipo, QWidget *parent)
{
    TFRelacionar janela(dm, parent);
    janela.preparaAbertura(tipo);
    janela.exec();
}
