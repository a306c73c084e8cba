#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSet>

class QWidget;
class QWindow;

// Where the program's windows open. Every window opens inside the available area of
// its screen (the screen without the desktop's panels), its frame included: a form
// larger than that, on a small screen or a scaled desktop, opens smaller and its
// layout gives. The windows the suite centres on the screen (its dialogs, the message
// boxes, the wait window) open with the whole frame, title bar and borders, in the
// middle of that area.
//
// Qt places a window by its client area and guesses the frame that the window manager
// will draw, so that its dialogs open some pixels left of and above the centre. Here a
// window is placed with the frame the window manager gave the windows before it, and
// once it has framed this one, placed again by its own frame where that differs.
class JanelasNaTela : public QObject
{
    Q_OBJECT

public:
    // Once, before the first window opens; the application owns it.
    static void instala();

    // The area a window may take: the available geometry of its screen.
    static QRect area(const QWidget *janela);

    // Whether the window opens in the middle of its area: dialogs and tool windows
    // that are not maximised.
    static bool centrada(const QWidget *janela);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    explicit JanelasNaTela(QObject *parent);

    // The frame the window has, or, before the window manager has framed it, the one
    // the windows before it got.
    QMargins moldura(const QWidget *janela) const;
    // Fits the window into its area and centres it when it opens centred.
    void posiciona(QWidget *janela, const QMargins &moldura);
    // Once the window manager has framed the window: placed again by that frame.
    void confere(QWindow *janela);

    QMargins m_moldura;
    QHash<QWindow *, QDeadlineTimer> m_aConferir;
    QSet<const QWindow *> m_conhecidas;
};
