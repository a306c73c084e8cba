#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include <functional>

class ClientDataSet;
class QItemSelectionModel;

// A read-only table model over a ClientDataSet's view for the grids: one model
// row per row of the view, the columns chosen by field name with their titles
// and widths, and the colours of each cell from the window's own rule.
//
// The model follows the dataset: it reloads when the dataset's rows, order or
// filter change (once, after display updates are switched back on), repaints a
// row changed in place, and, once bindSelection() ties it to a view's selection,
// keeps the view's current row and the dataset's current row the same both ways.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;            // empty: the field's name
        int width = 0;            // pixels; 0 leaves the view's default
        Qt::Alignment alignment;  // empty: numbers right, everything else left
    };

    // What a cell is painted with; invalid colours leave the view's own.
    struct CellStyle
    {
        QColor background;
        QColor foreground;
        bool bold = false;
    };
    // position is the row of the view (the dataset's position), column the model's column.
    using CellStyler = std::function<void(const ClientDataSet &dataSet, int position, int column, CellStyle &style)>;

    explicit DataSetModel(ClientDataSet *dataSet, QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_dataSet; }

    // Empty shows every field, titled by its name.
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    int columnWidth(int column) const;
    void setCellStyler(CellStyler styler);

    void bindSelection(QItemSelectionModel *selection);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void reload();
    void refreshRow(int position);
    void followDataSet(int position);
    void followView(const QModelIndex &current);
    void resolveColumns();
    CellStyle styleOf(int position, int column) const;

    QPointer<ClientDataSet> m_dataSet;
    QPointer<QItemSelectionModel> m_selection;
    QList<Column> m_columns;
    QList<int> m_fieldOfColumn;
    CellStyler m_styler;
    int m_rows = 0;
    int m_currentRow = -1;
    bool m_syncing = false;
};
