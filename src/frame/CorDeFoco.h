#pragma once

#include <QColor>
#include <QObject>

class QWidget;

// The input control that has the focus is painted clMoneyGreen, in every window of
// the program, as the suite's focus-colouring component does; a control whose
// property "tag" is 99 is left alone. The main window owns one.
class CorDeFoco : public QObject
{
    Q_OBJECT

public:
    explicit CorDeFoco(QObject *parent = nullptr);

    static const QColor kCor;  // clMoneyGreen, RGB (192, 220, 192)

    static bool colore(const QWidget *controle);

private:
    void focoMudou(QWidget *antes, QWidget *agora);
};
