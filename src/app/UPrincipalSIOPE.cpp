#include "app/UPrincipalSIOPE.h"

#include "ui_UPrincipalSIOPE.h"

#include "app/EstiloMenu.h"
#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "frame/CorDeFoco.h"
#include "frame/Figuras.h"
#include "frame/Fontes.h"
#include "frame/Formatos.h"
#include "frame/Udm.h"
#include "generation/UGeraAnual.h"
#include "relations/UEDInfantil.h"
#include "relations/URelacionar.h"
#include "relations/UVinculo.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

const QString TfrmPrincipalSIOPE2015::kLaunchWord = QStringLiteral("qv");
const QString TfrmPrincipalSIOPE2015::kDesignCaption =
    QStringLiteral("Gerador de Arquivos - SIOPE - Sistema de Informações sobre Orçamentos Públicos em Educação");

namespace {
// The suite installs this program file in the program folder; its date tells
// the user which update is running.
const char *const kProgramFile = "DUDEV_AZUV8";

const char *const kSomenteModuloPrincipal = "Este programa só pode ser executado pelo Módulo Principal !";

// The platform's general date-time format: short date, and the long time
// unless the time is exactly midnight.
QString dataHoraGeral(const QDateTime &dt)
{
    QString text = QLocale().toString(dt.date(), formatoDataCurta());
    if (dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}
}

QString VersaoExe()
{
    return QStringLiteral(SIOPE_VERSION);
}

TfrmPrincipalSIOPE2015::TfrmPrincipalSIOPE2015(Tdm &dm, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::TfrmPrincipalSIOPE2015), m_dm(dm), m_arguments(arguments)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    Figuras::mostra(ui->imgBanner, Figuras::Figura::Banner);
    ui->SpeedButton1->setIcon(Figuras::icone(Figuras::Figura::Sair));
    ui->spGera->setIcon(Figuras::icone(Figuras::Figura::Gerar));
    // The look-and-feel components of the frame: focus colouring for every window,
    // menu colouring for its own menus.
    new CorDeFoco(this);
    m_estiloMenu = new EstiloMenu;
    m_estiloMenu->setParent(this);
    m_estiloMenu->aplica(this);
    const int widths[4] = {139, 260, 110, 20};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setAlignment(Qt::AlignCenter);
        // The panels keep their widths at least; a longer entity name widens its panel
        // rather than being cut.
        m_panels[i]->setMinimumWidth(widths[i]);
        ui->StatusBar1->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmPrincipalSIOPE2015::SpeedButton1Click);
    connect(ui->spGera, &QToolButton::clicked, this, &TfrmPrincipalSIOPE2015::spGeraClick);
    connect(ui->RelacionamentodaReceitaAdmDireta1, &QAction::triggered, this,
            &TfrmPrincipalSIOPE2015::RelacionamentodaReceitaAdmDireta1Click);
    connect(ui->RelacionamentodaReceitadeDeduoAdmDireta1, &QAction::triggered, this,
            &TfrmPrincipalSIOPE2015::RelacionamentodaReceitadeDeduoAdmDireta1Click);
    connect(ui->RelacionamentodaDespesaAdmDireta1, &QAction::triggered, this,
            &TfrmPrincipalSIOPE2015::RelacionamentodaDespesaAdmDireta1Click);
    connect(ui->SelecioneosVinculosqueDesejaUtilizar1, &QAction::triggered, this,
            &TfrmPrincipalSIOPE2015::SelecioneosVinculosqueDesejaUtilizar1Click);
    connect(ui->ConfiguraodaFuno365CrechePrEscola1, &QAction::triggered, this,
            &TfrmPrincipalSIOPE2015::ConfiguraodaFuno365CrechePrEscola1Click);
}

TfrmPrincipalSIOPE2015::~TfrmPrincipalSIOPE2015()
{
    delete ui;
}

void TfrmPrincipalSIOPE2015::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmPrincipalSIOPE2015::FormShow()
{
    ui->RzGroupBar1->setFixedWidth(129);

    const QFileInfo programFile(pastaPrograma() + QLatin1String(kProgramFile));
    if (programFile.exists()) {
        setWindowTitle(kDesignCaption + QStringLiteral(" - Atualizado dia ") + dataHoraGeral(programFile.lastModified())
                       + QStringLiteral("   ") + QStringLiteral("Versão : ") + VersaoExe());
    }

    const QString launchWord = m_arguments.value(0);
    if (launchWord != kLaunchWord) {
        dialogs().messageBox(QString::fromUtf8(kSomenteModuloPrincipal), QStringLiteral("Atenção"), Dialogs::Icon::Error);
        AppControl::requestEnd();
    }

    m_panels[2]->setText(QStringLiteral("Versão : ") + VersaoExe());
    m_panels[3]->setText(QStringLiteral("Usuário: ") + m_arguments.value(1));

    defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));

    runCommand([this] {
        m_dm.abreCliente();
        m_panels[1]->setText(m_dm.clienteCampo(QStringLiteral("CLNT1")));
        m_panels[0]->setText(m_dm.clienteCampo(QStringLiteral("MEXER")));
    });
    m_dm.fechaCliente();
}

QString TfrmPrincipalSIOPE2015::panelText(int panel) const
{
    return (panel >= 0 && panel < 4) ? m_panels[panel]->text() : QString();
}

QMdiSubWindow *TfrmPrincipalSIOPE2015::activeChild() const
{
    return ui->mdiArea->activeSubWindow();
}

bool TfrmPrincipalSIOPE2015::runInProgress() const
{
    for (QMdiSubWindow *child : ui->mdiArea->subWindowList()) {
        auto *geracao = qobject_cast<TfrmGerarAnual *>(child->widget());
        if (geracao && geracao->geracao().emExecucao())
            return true;
    }
    return false;
}

void TfrmPrincipalSIOPE2015::updateCommands()
{
    // A run needs its window until it ends: the commands that would close it wait.
    const bool free = !runInProgress();
    ui->SpeedButton1->setEnabled(free);
    ui->spGera->setEnabled(free);
    ui->MainMenu1->setEnabled(free);
}

void TfrmPrincipalSIOPE2015::closeEvent(QCloseEvent *event)
{
    if (runInProgress())
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

bool TfrmPrincipalSIOPE2015::closeActiveChild()
{
    QMdiSubWindow *child = ui->mdiArea->activeSubWindow();
    if (!child || !child->isVisible())
        return false;
    child->close();
    delete child;
    return true;
}

void TfrmPrincipalSIOPE2015::SpeedButton1Click()
{
    if (runInProgress())
        return;
    if (!closeActiveChild())
        AppControl::requestEnd();
}

void TfrmPrincipalSIOPE2015::RelacionamentodaReceitaAdmDireta1Click()
{
    abreRelacionamento(m_dm, TipoRelacao::Receita, this);
}

void TfrmPrincipalSIOPE2015::RelacionamentodaReceitadeDeduoAdmDireta1Click()
{
    abreRelacionamento(m_dm, TipoRelacao::Deducao, this);
}

void TfrmPrincipalSIOPE2015::RelacionamentodaDespesaAdmDireta1Click()
{
    abreRelacionamento(m_dm, TipoRelacao::Despesa, this);
}

void TfrmPrincipalSIOPE2015::SelecioneosVinculosqueDesejaUtilizar1Click()
{
    TFrmVinculo FrmVinculo(m_dm, this);
    FrmVinculo.exec();
}

void TfrmPrincipalSIOPE2015::ConfiguraodaFuno365CrechePrEscola1Click()
{
    TfrmEDInfantil::mostraModal(m_dm, this);
}

void TfrmPrincipalSIOPE2015::spGeraClick()
{
    if (runInProgress())
        return;
    closeActiveChild();
    auto *frmGerarAnual = new TfrmGerarAnual(m_dm);
    connect(&frmGerarAnual->geracao(), &GeracaoAnual::mudou, this, &TfrmPrincipalSIOPE2015::updateCommands);
    setUpdatesEnabled(false);
    QMdiSubWindow *child = ui->mdiArea->addSubWindow(frmGerarAnual, Qt::SubWindow | Qt::FramelessWindowHint);
    child->showMaximized();
    setUpdatesEnabled(true);
}
