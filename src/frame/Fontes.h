#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The faces the suite's forms name, on this platform, in one place.
//
// Windows draws a form's font at 96 dots per inch: 8 points is a character height
// of 11 pixels. Here every size is set in pixels, so that a column the forms size
// for a code holds that code on any screen, and fully hinted, as Windows draws
// them, so that a character is a whole number of pixels wide (a Tahoma digit 6,
// a dot 3, as there); on a scaled desktop hinted in height only. The faces:
// - Tahoma: wine's Tahoma (package fonts-wine), made to Tahoma's metrics; it is not
//   registered with fontconfig, so it is loaded from its file. Bold is drawn from
//   it by Qt: wine's bold file has regular strokes.
// - MS Sans Serif: Tahoma, its successor as Windows' dialog face and of the same
//   widths at 8 points (digits, capitals and lower case within a few per cent of
//   wine's bitmap MS Sans Serif, which has no bold and only three sizes).
// - Verdana: DejaVu Sans, Bitstream Vera's descendant, drawn to Verdana's wide
//   proportions (a digit is 0.636 of the height in both).
// - Arial: Liberation Sans (package fonts-liberation), metric-compatible with Arial.
namespace Fontes {

// Loads the faces that fontconfig does not know; safe to call more than once.
void carrega();

// The installed family that stands for a face a form names; other names unchanged.
QString familia(const QString &faceDoFormulario);

// A form's size in points as the pixel height Windows draws it with (8 → 11).
int pixels(qreal pontos);

// A face the forms name, at a character height in pixels.
QFont fonte(const QString &faceDoFormulario, int pixels, bool negrito = false);

// The frame's font, which every window that names none uses: Tahoma, 11 pixels.
QFont fonteDaMoldura();

// Turns the fonts a window's form names (face and points) into the installed faces
// at pixel sizes, for the window and every control with a font of its own.
void ajusta(QWidget *janela);

}
