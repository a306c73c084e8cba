#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

class QLabel;

// The program's pictures: the banner of the main window, the pictures of its two
// buttons and the clock of the wait window. They are drawn, not stored, so that on a
// scaled desktop (125 %, 150 %) each comes in the screen's own pixels, as sharp as at
// 100 %, rather than a 100 % picture blown up.
namespace Figuras {

enum class Figura {
    Banner,   // 695 x 71: "SIOPE Anual" and the system's name on teal to black
    Sair,     // 32 x 32: a white cross on a red disc
    Gerar,    // 32 x 32: a sheet with three lines and a yellow arrow
    Aguarde,  // 96 x 96: a teal clock
};

// The size of the picture, in the forms' pixels.
QSize tamanho(Figura figura);

// The picture for a screen of pixelRatio device pixels per pixel.
QPixmap desenha(Figura figura, qreal pixelRatio);

// The picture as an icon for buttons: drawn at every size and pixel ratio asked.
QIcon icone(Figura figura);

// The label shows the picture in its screen's pixels, also after it moves to a screen
// of another scale.
void mostra(QLabel *rotulo, Figura figura);

}
