#pragma once

#include "relations/ArquivoRelacionamento.h"
#include "relations/RelacaoAutomatica.h"
#include "relations/RelacaoManual.h"
#include "relations/Relacionamento.h"
#include "relations/RelacionamentoUi.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QLabel;
class QTabWidget;
class QTableView;
class Tdm;
class TfrmAguardeVista;
class TrocaDePagina;

namespace Ui {
class TFRelacionar;
}

// The relation editor: one kind (revenue, deduction or expense), its two sub-pages
// (reported and following exercise), F2 to pick a code, the automatic relation,
// relation files and the save. The work lives in Relacionamento and its helpers;
// this class wires the widgets to them.
class TFRelacionar : public QDialog, public RelacionamentoUi
{
    Q_OBJECT

public:
    // FormCreate: disconnects Conexao.
    explicit TFRelacionar(Tdm &dm, QWidget *parent = nullptr);
    ~TFRelacionar() override;

    Ui::TFRelacionar *form() const { return ui; }
    Relacionamento &relacionamento() { return m_rel; }

    // What the main window's menu does before showing the editor: title, outer tabs
    // hidden, the kind's page selected, the automatic-relation and file buttons shown
    // for revenues and expenses only.
    void preparaAbertura(TipoRelacao tipo);

    // The kind of the active outer page.
    TipoRelacao tipoDaPagina() const;

    void FormShow();
    void btnOKClick();
    void btncancelarClick();
    void LimparaCampo1Click();
    void BitRelacionarClick();
    void BntExportarClick();
    void BntImportarClick();

    // RelacionamentoUi
    void mostraAguarde() override;
    void liberaAguarde() override;
    void mostraStatus(const QString &texto) override;
    Escolha escolheNaLista(const QString &arquivo, const QString &titulo, const QString &prefixo,
                           const QString &status) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Grade
    {
        QTableView *view;
        TipoRelacao tipo;
        Exercicio exercicio;
    };

    void montaGrade(const Grade &grade);
    QTabWidget *paginasDoTipo(TipoRelacao tipo) const;
    // The sub-page of the kind is about to change to indice: true when it may.
    bool subPaginaMudando(TipoRelacao tipo, int indice);

    Ui::TFRelacionar *ui;
    Relacionamento m_rel;
    RelacaoManual m_manual;
    RelacaoAutomatica m_automatica;
    ArquivoRelacionamento m_arquivo;
    QList<Grade> m_grades;
    QLabel *m_status = nullptr;
    std::unique_ptr<TfrmAguardeVista> m_aguarde;
    QHash<TipoRelacao, TrocaDePagina *> m_trocas;
    bool m_mostrada = false;
};

// One of the main window's items "Relacionamento da Receita Adm Direta", "... da
// Receita de Dedução Adm Direta" and "... da Despesa Adm Direta": creates the editor,
// prepares it for the kind, shows it modally and frees it when it closes.
void abreRelacionamento(Tdm &dm, TipoRelacao tipo, QWidget *parent);
