#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>

class DataSetModel;
class QTableView;

// The indicator column of the suite's grids: a black arrow at the current row, on
// a plain background whatever the grid's title colours.
class IndicadorDeLinha : public QHeaderView
{
    Q_OBJECT

public:
    explicit IndicadorDeLinha(QWidget *parent = nullptr);

    void setSelectionModel(QItemSelectionModel *selection) override;

    static constexpr int kLargura = 12;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// A cell of the suite's grids: the colours and font the window's colouring rule
// gives (the rule marks the current row itself, so the view's highlight and focus
// frame are left out), the text on one line, 2 pixels from either side of the
// cell, cut with "..." when longer.
class CelulaDaGrade : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kMargem = 2;
    // A title's text from the edges of its section: the titles' padding and line.
    static constexpr int kMargemTitulo = 3;

    // Where a cell's text goes: kMargem from either side. On a scaled desktop the faces
    // are not hinted to whole pixels as Windows' are and come out a little wider than
    // at 100 %: a text the cell still holds then takes the margin on its far side
    // rather than lose its end to "...".
    static QRect areaDoTexto(const QRect &celula, const QString &texto, const QFont &fonte, Qt::Alignment alinhamento);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A data-aware grid over modelo, as the suite's grids look: the model's columns at
// their widths (the width of a cell, as the forms give it, plus the grid line),
// cells drawn by CelulaDaGrade, the indicator column, and a title row that stays
// the same whichever row is current. A column whose title is wider than the form's
// width (the faces here are not Windows' to the pixel) takes the title's width, and
// the last column gives that back. Grids whose current row is the dataset's then
// bind the model to the view's selection.
void preparaGrade(QTableView *grade, DataSetModel *modelo);

// The width of a grid's section for a cell of the given width.
int larguraDaSecao(const QTableView *grade, int larguraDaCelula);
