#pragma once

#include <QLocale>

// What the windows need of the platform before the first one opens.

// Qt's own texts (file dialogs, standard buttons, the print preview) in the language
// of idioma, from Qt's translations ("qtbase_pt_BR"). False when none is installed
// for it; the texts then stay Qt's English.
bool instalaTraducoes(const QLocale &idioma);

// The faces the forms name, the frame's font for every window that names none, Qt's
// texts in the user's language, and every window inside its screen (JanelasNaTela).
void preparaAparencia();
