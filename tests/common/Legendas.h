#pragma once

#include <QString>
#include <QStringList>

class QTableView;
class QWidget;

// What the user reads of a window: captions whole inside their controls, and the
// widest value of a grid column inside its cell.

QString descreve(const QString &texto, int largura, int limite);

// The widest text of a grid column, drawn bold as the current row of most grids is.
struct MaisLargo
{
    QString texto;
    int largura = 0;
};
MaisLargo maisLargo(const QTableView *grade, int coluna);

// Every caption of a window inside its control: buttons and tick boxes, labels with a
// text of their own, tabs, group titles and column titles. Labels that show data
// (names, descriptions, counts) are left to their windows.
QStringList legendasCortadas(QWidget *janela, const QStringList &rotulosDeDados = {});
