#pragma once

#include <QMainWindow>
#include <QStringList>

class EstiloMenu;
class QLabel;
class QMdiSubWindow;
class Tdm;

namespace Ui {
class TfrmPrincipalSIOPE2015;
}

// The frame of the program: header, group bar, menu, status bar and the
// generation windows as maximised child windows.
class TfrmPrincipalSIOPE2015 : public QMainWindow
{
    Q_OBJECT

public:
    // arguments: the command line without the program name.
    TfrmPrincipalSIOPE2015(Tdm &dm, const QStringList &arguments, QWidget *parent = nullptr);
    ~TfrmPrincipalSIOPE2015() override;

    void FormShow();

    QString panelText(int panel) const;
    QMdiSubWindow *activeChild() const;

    static const QString kLaunchWord;
    static const QString kDesignCaption;

public Q_SLOTS:
    void SpeedButton1Click();  // "Sair"
    void spGeraClick();        // "GERAR SIOPE"
    void RelacionamentodaReceitaAdmDireta1Click();
    void RelacionamentodaReceitadeDeduoAdmDireta1Click();
    void RelacionamentodaDespesaAdmDireta1Click();
    void SelecioneosVinculosqueDesejaUtilizar1Click();
    void ConfiguraodaFuno365CrechePrEscola1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool closeActiveChild();
    bool runInProgress() const;
    void updateCommands();

    Ui::TfrmPrincipalSIOPE2015 *ui;
    Tdm &m_dm;
    QStringList m_arguments;
    QLabel *m_panels[4] = {};
    EstiloMenu *m_estiloMenu = nullptr;
    bool m_shown = false;
};

// The running program's version, from the version the build was given.
QString VersaoExe();
