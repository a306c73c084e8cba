/*
 * Presents the view of a ClientDataSet as a flat Qt table model for grids: each column shows one
 * field's display text, with an alignment and with colours and bold taken from an optional styler
 * callback. Columns map to field indexes, and that map is rebuilt on every reset; with no columns
 * configured, every field is shown in field order. The dataset's signals drive the model:
 * dataSetChanged resets it, rowChanged repaints one row and currentChanged moves the bound
 * selection. A bound selection moves the dataset's current row in turn, and m_syncing stops each
 * side from echoing the other's move back.
 */
#include "dataset/DataSetModel.h"

#include "dataset/ClientDataSet.h"

#include <QFont>
#include <QItemSelectionModel>

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    resolveColumns();
    // The row count is cached so that resets stay consistent with the view; data() still checks
    // the dataset's live count.
    m_rows = m_dataSet ? m_dataSet->rowCount() : 0;
    m_currentRow = m_dataSet ? m_dataSet->position() : -1;
    if (m_dataSet) {
        connect(m_dataSet, &ClientDataSet::dataSetChanged, this, &DataSetModel::reload);
        connect(m_dataSet, &ClientDataSet::rowChanged, this, &DataSetModel::refreshRow);
        connect(m_dataSet, &ClientDataSet::currentChanged, this, &DataSetModel::followDataSet);
    }
}

void DataSetModel::setColumns(const QList<Column> &columns)
{
    // A full reset is needed because both the column count and the column-to-field map may change.
    beginResetModel();
    m_columns = columns;
    resolveColumns();
    endResetModel();
}

// Fields are looked up again after every reload: a packet load may bring new fields.
void DataSetModel::resolveColumns()
{
    m_fieldOfColumn.clear();
    if (!m_dataSet)
        return;
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            m_fieldOfColumn.append(i);
        return;
    }
    // A column whose field does not exist maps to -1: its cells show nothing, and its header shows
    // the title or the field name as written.
    for (const Column &column : std::as_const(m_columns))
        m_fieldOfColumn.append(m_dataSet->fieldIndex(column.field));
}

int DataSetModel::columnWidth(int column) const
{
    // Only configured columns carry a width; with the default all-fields columns every width reads
    // 0.
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).width : 0;
}

void DataSetModel::setCellStyler(CellStyler styler)
{
    m_styler = std::move(styler);
    // A new styler may restyle any cell, so the whole grid is reported as changed.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

void DataSetModel::bindSelection(QItemSelectionModel *selection)
{
    // Drops every connection from the old selection to this model, so the old selection no longer
    // moves the dataset.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (!m_selection)
        return;
    connect(m_selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { followView(current); });
    // Puts the new selection on the dataset's current row straight away.
    followDataSet(m_dataSet ? m_dataSet->position() : -1);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldOfColumn.size());
}

DataSetModel::CellStyle DataSetModel::styleOf(int position, int column) const
{
    CellStyle style;
    // Without a styler the style stays default: invalid colours and not bold, so no role is
    // returned.
    if (m_styler)
        m_styler(*m_dataSet, position, column, style);
    return style;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    // Rows beyond what the view knows may exist while display updates are off; the view catches up later.
    if (!m_dataSet || !index.isValid() || index.row() >= m_dataSet->rowCount() || index.column() >= m_fieldOfColumn.size())
        return {};
    const int field = m_fieldOfColumn.at(index.column());
    if (field < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_dataSet->fieldDef(field).displayText(m_dataSet->valueAt(index.row(), field));
    case Qt::TextAlignmentRole: {
        // For example, a numeric field with no configured alignment gets AlignRight |
        // AlignVCenter, and a column set to AlignHCenter only gains AlignVCenter.
        Qt::Alignment alignment = index.column() < m_columns.size() ? m_columns.at(index.column()).alignment : Qt::Alignment();
        if (!(alignment & Qt::AlignHorizontal_Mask))
            alignment |= m_dataSet->fieldDef(field).isNumber() ? Qt::AlignRight : Qt::AlignLeft;
        if (!(alignment & Qt::AlignVertical_Mask))
            alignment |= Qt::AlignVCenter;
        return QVariant::fromValue(alignment);
    }
    case Qt::BackgroundRole: {
        const QColor colour = styleOf(index.row(), index.column()).background;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor colour = styleOf(index.row(), index.column()).foreground;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
        // Each of the three style roles calls the styler separately, so one cell can run the
        // styler up to three times.
        if (!m_styler || !styleOf(index.row(), index.column()).bold)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows carry no numbers: the grids' indicator column marks only the current one.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fieldOfColumn.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        if (section < m_columns.size())
            return m_columns.at(section).title.isEmpty() ? m_columns.at(section).field : m_columns.at(section).title;
        // This branch is reached only for the default columns, which are headed by the field's
        // name.
        return m_dataSet ? m_dataSet->fieldDef(m_fieldOfColumn.at(section)).name : QString();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void DataSetModel::reload()
{
    beginResetModel();
    resolveColumns();
    m_rows = m_dataSet ? m_dataSet->rowCount() : 0;
    // Forgetting the current row makes followDataSet treat the dataset's row as a change, so that
    // row is repainted and reselected after the reset.
    m_currentRow = -1;
    endResetModel();
    followDataSet(m_dataSet ? m_dataSet->position() : -1);
}

void DataSetModel::refreshRow(int position)
{
    // Positions outside the model, such as -1 when there was no current row, are ignored.
    if (position >= 0 && position < m_rows && !m_fieldOfColumn.isEmpty())
        Q_EMIT dataChanged(index(position, 0), index(position, int(m_fieldOfColumn.size()) - 1));
}

void DataSetModel::followDataSet(int position)
{
    // The colouring rules often depend on which row is current: repaint the old and the new one.
    const int previous = m_currentRow;
    m_currentRow = position;
    if (previous != position) {
        refreshRow(previous);
        refreshRow(position);
    }
    if (!m_selection || m_syncing)
        return;
    // Without this flag, the currentRowChanged emitted by setCurrentIndex would reach followView
    // and call setPosition again.
    m_syncing = true;
    if (position >= 0 && position < m_rows) {
        // The selection keeps its column and changes only its row.
        const int column = m_selection->currentIndex().isValid() ? m_selection->currentIndex().column() : 0;
        m_selection->setCurrentIndex(index(position, column),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        m_selection->clear();
    }
    m_syncing = false;
}

void DataSetModel::followView(const QModelIndex &current)
{
    // A click on the row that is already current does not call setPosition, so it triggers nothing
    // that moving would, such as posting an edit.
    if (m_syncing || !m_dataSet || !current.isValid() || current.row() == m_dataSet->position())
        return;
    m_syncing = true;
    m_dataSet->setPosition(current.row());
    m_syncing = false;
}
