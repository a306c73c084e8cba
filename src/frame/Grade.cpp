#include "frame/Grade.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>

IndicadorDeLinha::IndicadorDeLinha(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(kLargura);
    setHighlightSections(false);
}

void IndicadorDeLinha::setSelectionModel(QItemSelectionModel *selection)
{
    if (selectionModel())
        disconnect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, nullptr);
    QHeaderView::setSelectionModel(selection);
    if (selection)
        connect(selection, &QItemSelectionModel::currentRowChanged, viewport(), qOverload<>(&QWidget::update));
}

void IndicadorDeLinha::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (selectionModel() && selectionModel()->currentIndex().row() == logicalIndex) {
        const QPoint meio = rect.center();
        const QPoint seta[] = {{meio.x() - 2, meio.y() - 4}, {meio.x() + 2, meio.y()}, {meio.x() - 2, meio.y() + 4}};
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::black);
        painter->setBrush(Qt::black);
        painter->drawPolygon(seta, 3);
    }
    painter->restore();
}

QRect CelulaDaGrade::areaDoTexto(const QRect &celula, const QString &texto, const QFont &fonte, Qt::Alignment alinhamento)
{
    QRect area = celula.adjusted(kMargem, 0, -kMargem, 0);
    const qreal largura = QFontMetricsF(fonte).horizontalAdvance(texto);
    if (largura <= area.width() || largura > celula.width() - kMargem)
        return area;
    if (alinhamento & Qt::AlignRight)
        area.setLeft(celula.left());
    else if (alinhamento & Qt::AlignHCenter)
        area = celula;
    else
        area.setRight(celula.right());
    return area;
}

void CelulaDaGrade::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem celula = option;
    initStyleOption(&celula, index);
    painter->save();
    if (celula.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(celula.rect, celula.backgroundBrush);
    painter->setFont(celula.font);
    painter->setPen(celula.palette.color(QPalette::Text));
    const QRect area = areaDoTexto(celula.rect, celula.text, celula.font, celula.displayAlignment);
    const QString texto = QFontMetrics(celula.font).elidedText(celula.text, Qt::ElideRight, area.width());
    painter->drawText(area, int(celula.displayAlignment) | Qt::TextSingleLine, texto);
    painter->restore();
}

int larguraDaSecao(const QTableView *grade, int larguraDaCelula)
{
    return larguraDaCelula + (grade->showGrid() ? 1 : 0);
}

void preparaGrade(QTableView *grade, DataSetModel *modelo)
{
    auto *indicador = new IndicadorDeLinha(grade);
    indicador->setDefaultSectionSize(grade->verticalHeader()->defaultSectionSize());
    indicador->setMinimumSectionSize(grade->verticalHeader()->minimumSectionSize());
    grade->setVerticalHeader(indicador);
    grade->setItemDelegate(new CelulaDaGrade(grade));
    grade->setWordWrap(false);
    grade->horizontalHeader()->setHighlightSections(false);
    grade->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grade->setModel(modelo);
    const QFontMetrics titulos(grade->horizontalHeader()->font());
    int acrescimo = 0;
    const int ultima = modelo->columnCount() - 1;
    for (int coluna = 0; coluna <= ultima; ++coluna) {
        if (modelo->columnWidth(coluna) <= 0)
            continue;
        const QString titulo = modelo->headerData(coluna, Qt::Horizontal).toString();
        int largura = larguraDaSecao(grade, modelo->columnWidth(coluna));
        if (coluna < ultima) {
            const int doTitulo = titulos.horizontalAdvance(titulo) + 2 * CelulaDaGrade::kMargemTitulo;
            acrescimo += std::max(0, doTitulo - largura);
            largura = std::max(largura, doTitulo);
        } else {
            largura -= acrescimo;
        }
        grade->setColumnWidth(coluna, largura);
    }
}
