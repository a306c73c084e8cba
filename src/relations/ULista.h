#pragma once

#include "dataset/ClientDataSet.h"

#include <QDialog>

class DataSetModel;

namespace Ui {
class TFLista;
}

// The SIOPE code list, for the user to pick a code: search by code prefix as the
// user types or by description on Enter or "Pesquisa", headings highlighted and
// refused on double-click. The caller loads it, sets its texts, shows it modally
// and reads the current row; the list is never changed.
class TFLista : public QDialog
{
    Q_OBJECT

public:
    explicit TFLista(QWidget *parent = nullptr);
    ~TFLista() override;

    Ui::TFLista *form() const { return ui; }

    ClientDataSet cdsDados;

    // Replaces the list with the file's (throws SiopeError when it cannot be read).
    void carrega(const QString &arquivo);
    void setTitulo(const QString &texto);  // pNome
    void setStatus(const QString &texto);  // lblStatus
    void setCodigo(const QString &texto);  // edCodigo; the search runs at once

    // The current row's CHAVE and CODIGO; empty when the list shows no row.
    QString chave() const;
    QString codigo() const;

    void BitPesquisarClick();
    void DBGrid1DblClick();
    void spHelpClick();

    static const QColor kCorImpar;
    static const QColor kCorPar;
    static const QColor kCorTitulo;
    static const QColor kCorSelecao;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString campoAtual(const QString &campo) const;

    Ui::TFLista *ui;
    DataSetModel *m_model = nullptr;
};
