#pragma once

#include <QStyledItemDelegate>

// Grid cells painted by the window's colouring rule alone: the view's own highlight
// of the selected row and focus frame are left out, since the rule colours the
// current row itself.
class CelulaSemSelecao : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
