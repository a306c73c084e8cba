#pragma once

#include <QColor>
#include <QProxyStyle>

class QWidget;

// The frame's menus as the suite's menu-colouring component draws them: white, an
// icon bar at the left shading from teal to white, and a teal selection with white
// text.
class EstiloMenu : public QProxyStyle
{
    Q_OBJECT

public:
    EstiloMenu();

    static const QColor kTeal;
    static constexpr int kLarguraBarra = 24;

    // Gives the menu bar and every menu of janela this look.
    void aplica(QWidget *janela);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
