#include "app/EstiloMenu.h"

#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOption>

const QColor EstiloMenu::kTeal(0, 128, 128);

EstiloMenu::EstiloMenu() = default;

void EstiloMenu::aplica(QWidget *janela)
{
    QList<QWidget *> menus;
    for (QMenuBar *barra : janela->findChildren<QMenuBar *>())
        menus << barra;
    for (QMenu *menu : janela->findChildren<QMenu *>())
        menus << menu;
    for (QWidget *menu : std::as_const(menus)) {
        QPalette paleta = menu->palette();
        paleta.setColor(QPalette::Base, Qt::white);
        paleta.setColor(QPalette::Highlight, kTeal);
        paleta.setColor(QPalette::HighlightedText, Qt::white);
        menu->setPalette(paleta);
        if (qobject_cast<QMenu *>(menu))
            menu->setStyle(this);
    }
}

void EstiloMenu::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (element != PE_PanelMenu) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->fillRect(option->rect, Qt::white);
    QRect barra = option->rect;
    barra.setWidth(kLarguraBarra);
    QLinearGradient sombra(barra.topLeft(), barra.topRight());
    sombra.setColorAt(0, kTeal);
    sombra.setColorAt(1, Qt::white);
    painter->fillRect(barra, sombra);
    painter->setPen(option->palette.color(QPalette::Window).darker(160));
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}
