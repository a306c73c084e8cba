#include "frame/JanelasNaTela.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// How long after its show a window may wait for its frame: a window manager on a
// loaded machine takes its time, and without one no frame ever comes.
constexpr int kEsperaPelaMoldura = 3000;

QWidget *widgetDe(const QWindow *janela)
{
    const QWidgetList janelas = QApplication::topLevelWidgets();
    for (QWidget *widget : janelas) {
        if (widget->windowHandle() == janela)
            return widget;
    }
    return nullptr;
}

// The windows whose place is the program's: not menus, tool tips or embedded ones, nor
// a tool bar or a dock the user has dragged out of its window.
bool posicionavel(const QWidget *janela)
{
    if (!janela || !janela->isWindow() || (janela->windowHandle() && janela->windowHandle()->parent())
        || janela->inherits("QToolBar") || janela->inherits("QDockWidget"))
        return false;
    switch (janela->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

bool emEstadoProprio(const QWidget *janela)
{
    return janela->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

bool semMoldura(const QWidget *janela)
{
    return janela->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// A frame has its title bar on top. While the window manager is still framing a window
// (or without one) Qt's margins say nothing yet, or nonsense read half-way.
bool margensValidas(const QWidget *janela, const QMargins &margens)
{
    return margens.top() > 0 && margens.left() >= 0 && margens.right() >= 0 && margens.bottom() >= 0
           && margens.top() < janela->height();
}

// The frame's top-left corner that puts a frame of this size in the middle of the
// area, or, when it is larger, at the area's top or left.
int meio(int inicio, int espaco, int tamanho)
{
    return inicio + std::max(0, (espaco - tamanho) / 2);
}

// A frame that lies partly outside the area moves in, as far as it fits.
int dentro(int posicao, int inicio, int espaco, int tamanho)
{
    return std::max(inicio, std::min(posicao, inicio + espaco - tamanho));
}

}

void JanelasNaTela::instala()
{
    static JanelasNaTela *instalada = nullptr;
    if (instalada)
        return;
    instalada = new JanelasNaTela(qApp);
    qApp->installEventFilter(instalada);
}

JanelasNaTela::JanelasNaTela(QObject *parent) : QObject(parent) {}

QRect JanelasNaTela::area(const QWidget *janela)
{
    const QScreen *tela = nullptr;
    if (janela->parentWidget())
        tela = janela->parentWidget()->window()->screen();
    if (!tela)
        tela = janela->screen();
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    return tela ? tela->availableGeometry() : QRect();
}

bool JanelasNaTela::centrada(const QWidget *janela)
{
    const Qt::WindowType tipo = janela->windowType();
    return (tipo == Qt::Dialog || tipo == Qt::Sheet || tipo == Qt::Tool) && !emEstadoProprio(janela);
}

QMargins JanelasNaTela::moldura(const QWidget *janela) const
{
    if (semMoldura(janela))
        return {};
    if (const QWindow *propria = janela->windowHandle()) {
        const QMargins margens = propria->frameMargins();
        if (margensValidas(janela, margens))
            return margens;
    }
    if (!m_moldura.isNull())
        return m_moldura;
    // The first dialog: the frame of a window already shown, as the main window.
    const QWidgetList janelas = QApplication::topLevelWidgets();
    for (const QWidget *outra : janelas) {
        if (outra != janela && outra->isVisible() && !semMoldura(outra) && outra->windowHandle()) {
            const QMargins margens = outra->windowHandle()->frameMargins();
            if (margensValidas(outra, margens))
                return margens;
        }
    }
    return {};
}

void JanelasNaTela::posiciona(QWidget *janela, const QMargins &moldura)
{
    if (emEstadoProprio(janela))
        return;
    const QRect area = JanelasNaTela::area(janela);
    if (area.isEmpty())
        return;
    const QSize maximo = area.size().shrunkBy(moldura);
    const QSize tamanho = janela->size().boundedTo(maximo).expandedTo(janela->minimumSize());
    const QSize externo = tamanho.grownBy(moldura);
    QPoint canto;
    if (centrada(janela)) {
        canto = {meio(area.x(), area.width(), externo.width()), meio(area.y(), area.height(), externo.height())};
    } else {
        const QPoint atual = janela->geometry().topLeft() - QPoint(moldura.left(), moldura.top());
        canto = {dentro(atual.x(), area.x(), area.width(), externo.width()),
                 dentro(atual.y(), area.y(), area.height(), externo.height())};
    }
    const QRect geometria(canto + QPoint(moldura.left(), moldura.top()), tamanho);
    if (geometria != janela->geometry())
        janela->setGeometry(geometria);
}

void JanelasNaTela::confere(QWindow *janela)
{
    auto pendente = m_aConferir.find(janela);
    if (pendente == m_aConferir.end())
        return;
    QWidget *widget = widgetDe(janela);
    if (!widget || !widget->isVisible()) {
        m_aConferir.erase(pendente);
        return;
    }
    const QMargins margens = semMoldura(widget) ? QMargins() : janela->frameMargins();
    if (!semMoldura(widget) && !margensValidas(widget, margens)) {
        if (pendente->hasExpired()) {
            m_aConferir.erase(pendente);
            return;
        }
        // Qt keeps margins it read half-way until the window is configured again:
        // asking for the frame where it is has them read anew.
        if (!margens.isNull() && janela->isExposed()) {
            const QMargins estimadas = moldura(widget);
            janela->setFramePosition(widget->geometry().topLeft() - QPoint(estimadas.left(), estimadas.top()));
        }
        QTimer::singleShot(100, this, [this, janela] { confere(janela); });
        return;
    }
    if (!semMoldura(widget) && !emEstadoProprio(widget))
        m_moldura = margens;
    const QRect antes = widget->geometry();
    posiciona(widget, margens);
    // In place: from now on the window is the user's to move. Placed again: the
    // window manager's answer comes as a move and is looked at once more, as the
    // window manager may place a window its own way (a window that did not fit is put
    // under the pointer).
    if (widget->geometry() == antes || pendente->hasExpired())
        m_aConferir.erase(pendente);
    else
        QTimer::singleShot(200, this, [this, janela] { confere(janela); });
}

bool JanelasNaTela::eventFilter(QObject *objeto, QEvent *evento)
{
    const QEvent::Type tipo = evento->type();
    if (!objeto->isWindowType()
        || (tipo != QEvent::Show && tipo != QEvent::Expose && tipo != QEvent::Move && tipo != QEvent::Resize))
        return false;
    auto *janela = static_cast<QWindow *>(objeto);
    if (tipo != QEvent::Show) {
        // Each of these may come after the window manager has framed the window.
        if (m_aConferir.contains(janela))
            QTimer::singleShot(0, this, [this, janela] { confere(janela); });
        return false;
    }
    // Sent to the window just before it goes on the screen, after the widget's own
    // show handler has given it its size (a message box sizes itself there).
    QWidget *widget = widgetDe(janela);
    if (!posicionavel(widget))
        return false;
    posiciona(widget, moldura(widget));
    if (!m_conhecidas.contains(janela)) {
        m_conhecidas.insert(janela);
        connect(janela, &QObject::destroyed, this, [this, janela] {
            m_aConferir.remove(janela);
            m_conhecidas.remove(janela);
        });
    }
    m_aConferir.insert(janela, QDeadlineTimer(kEsperaPelaMoldura));
    QTimer::singleShot(100, this, [this, janela] { confere(janela); });
    return false;
}
