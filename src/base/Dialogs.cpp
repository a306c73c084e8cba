#include "base/Dialogs.h"
#include "base/Errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QThread>
#include <QTreeView>

#include <atomic>
#include <cmath>

QString Dialogs::captionFor(DlgType type)
{
    switch (type) {
    case DlgType::Warning: return QStringLiteral("Aviso");
    case DlgType::Error: return QStringLiteral("Erro");
    case DlgType::Information: return QStringLiteral("Informações");
    case DlgType::Confirmation: return QStringLiteral("Confirmar");
    }
    return {};
}

namespace {
// The suite's boxes break lines with a bare carriage return, and a long line only
// between words: never after the hyphen of a word such as "Pré-Escola".
QString displayText(const QString &text)
{
    static const QRegularExpression hyphenInWord(QStringLiteral("(?<=\\w)-(?=\\w)"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(hyphenInWord, QStringLiteral("-\u2060"));  // word joiner
    return t;
}

// The width of a caption in a title bar: the window manager draws it in its own
// font, the platform's title font, most often wider than the boxes' face.
int captionWidth(const QString &caption, const QFont &boxFont)
{
    int width = 0;
    for (QFont font : {boxFont, QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
        font.setBold(true);
        width = std::max(width, QFontMetrics(font).horizontalAdvance(caption));
    }
    return width;
}

// A short message makes a narrow box, and the window manager then cuts its caption
// ("Gerador de...os - SIOPE"): the box is made wide enough for the whole caption.
void fitCaption(QMessageBox &box)
{
    // Room for the title bar's buttons and margins beside the caption.
    const int width = captionWidth(box.windowTitle(), box.font()) + 120;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// Windows' message box is as wide as its longest line needs, up to four fifths of the
// screen's width beside its icon, and breaks only a line longer than that; Qt's box
// breaks every line wider than 500 pixels ("...do Exercicio / Anterior."). The text
// gets the width Windows gives it, within the width beyond which Qt would break words.
void fitText(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!label || !screen)
        return;
    constexpr int kIconAndSpacing = 32 + 16;  // Windows' icon and the space after it
    const bool icon = box.icon() != QMessageBox::NoIcon;
    const int windowsLimit = screen->geometry().width() * 4 / 5 - (icon ? kIconAndSpacing : 0);
    const int available = screen->availableGeometry().width();
    const int qtLimit = available <= 1024 ? available : std::min(available - 480, 1000);
    const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
    int beside = margins.left() + margins.right() + kIconAndSpacing;
    if (const auto *iconLabel = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")); icon && iconLabel)
        beside = std::max(beside, margins.left() + margins.right() + iconLabel->sizeHint().width() + 16);
    const int limit = std::min(windowsLimit, qtLimit - beside);
    const QFontMetricsF metrics(label->font());
    int width = 0;
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        width = std::max(width, std::min(int(std::ceil(metrics.horizontalAdvance(line))) + 1, limit));
    label->setMinimumWidth(width);
}

// The window the user works in: the active one, or, when that is a window that never
// takes the keyboard (a wait window), the one it belongs to.
QWidget *askingWindow()
{
    QWidget *window = QApplication::activeWindow();
    while (window && window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// A box belongs to the window that asks; when that window has a tool window shown
// over it (a wait window), to that one, so that the window manager stacks the box
// above both rather than raising the asking window over its own wait window.
QWidget *boxOwner(QWidget *asking)
{
    if (!asking)
        return nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::Tool && top->isVisible() && top->parentWidget()
            && top->parentWidget()->window() == asking->window())
            return top;
    }
    return asking;
}

// Every box of the program is shown here; the window that was active gets the
// keyboard back when it closes.
void runBox(QMessageBox &box)
{
    fitText(box);
    fitCaption(box);
    const QPointer<QWidget> active = askingWindow();
    {
        const CursorDeEscolha cursor;
        box.exec();
    }
    if (active && active->isVisible())
        active->activateWindow();
}

QMessageBox::Icon qtIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Warning: return QMessageBox::Warning;
    case Dialogs::Icon::Error: return QMessageBox::Critical;
    case Dialogs::Icon::Question: return QMessageBox::Question;
    case Dialogs::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}
}

void QtDialogs::messageBox(const QString &text, const QString &caption, Icon icon)
{
    if (AppControl::endBySignal())
        return;
    QMessageBox box(qtIcon(icon), caption, displayText(text), QMessageBox::NoButton, boxOwner(m_parent));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    runBox(box);
}

Dialogs::Button QtDialogs::askYesNo(const QString &text, const QString &caption)
{
    if (AppControl::endBySignal())
        return No;
    QMessageBox box(QMessageBox::Question, caption, displayText(text), QMessageBox::NoButton, boxOwner(m_parent));
    QAbstractButton *yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    runBox(box);
    return box.clickedButton() == yes ? Yes : No;
}

Dialogs::Button QtDialogs::messageDlg(const QString &text, DlgType type, Buttons buttons)
{
    Icon icon = Icon::None;
    switch (type) {
    case DlgType::Warning: icon = Icon::Warning; break;
    case DlgType::Error: icon = Icon::Error; break;
    case DlgType::Information: icon = Icon::Information; break;
    case DlgType::Confirmation: icon = Icon::Question; break;
    }
    if (AppControl::endBySignal())
        return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
    QMessageBox box(qtIcon(icon), captionFor(type), displayText(text), QMessageBox::NoButton, boxOwner(m_parent));
    struct Choice { Button button; const char *caption; QMessageBox::ButtonRole role; };
    const Choice choices[] = {
        {Yes, "&Sim", QMessageBox::YesRole},
        {No, "&Não", QMessageBox::NoRole},
        {Ok, "OK", QMessageBox::AcceptRole},
        {Cancel, "Cancelar", QMessageBox::RejectRole},
    };
    QList<QPair<QAbstractButton *, Button>> made;
    for (const Choice &c : choices) {
        if (buttons & c.button)
            made.append({box.addButton(QString::fromUtf8(c.caption), c.role), c.button});
    }
    runBox(box);
    for (const auto &m : made) {
        if (box.clickedButton() == m.first)
            return m.second;
    }
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
}

namespace {
// Qt's own file dialog opens too small for its Portuguese column titles, names and
// dates: it is given room enough to show them whole.
QString escolheArquivo(QWidget *parent, const QString &caption, const QString &initialPath, const QString &filter,
                       QFileDialog::AcceptMode modo, QFileDialog::Options opcoes)
{
    QFileDialog dialogo(parent, caption, initialPath, filter);
    dialogo.setAcceptMode(modo);
    dialogo.setFileMode(modo == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialogo.setOptions(opcoes);
    dialogo.resize(dialogo.sizeHint().expandedTo(QSize(820, 500)));
    if (auto *lista = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        for (int coluna = 1; coluna < lista->header()->count(); ++coluna)
            lista->header()->setSectionResizeMode(coluna, QHeaderView::ResizeToContents);
    }
    if (auto *divisao = dialogo.findChild<QSplitter *>(QStringLiteral("splitter")))
        divisao->setSizes({140, 680});
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    return dialogo.selectedFiles().constFirst();
}
}

QString QtDialogs::saveFileName(const QString &caption, const QString &initialPath, const QString &filter)
{
    if (AppControl::endBySignal())
        return {};
    const CursorDeEscolha cursor;
    // The suite's save dialogs replace a file without asking.
    return escolheArquivo(m_parent, caption, initialPath, filter, QFileDialog::AcceptSave,
                          QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::openFileName(const QString &caption, const QString &initialPath, const QString &filter)
{
    if (AppControl::endBySignal())
        return {};
    const CursorDeEscolha cursor;
    return escolheArquivo(m_parent, caption, initialPath, filter, QFileDialog::AcceptOpen, {});
}

CursorDeEscolha::CursorDeEscolha()
{
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() != Qt::ArrowCursor) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_trocado = true;
    }
}

CursorDeEscolha::~CursorDeEscolha()
{
    if (m_trocado)
        QApplication::restoreOverrideCursor();
}

namespace {
Dialogs *g_dialogs = nullptr;
// Asked from the window thread, read by the reads of other threads too.
std::atomic<bool> g_endRequested = false;
std::atomic<bool> g_endBySignal{false};
}

Dialogs &dialogs()
{
    static QtDialogs qtDialogs;
    if (g_dialogs)
        return *g_dialogs;
    qtDialogs.setParent(askingWindow());
    return qtDialogs;
}

void defineDialogs(Dialogs *d)
{
    g_dialogs = d;
}

namespace AppControl {
void requestEnd()
{
    g_endRequested = true;
    // Queued: the handler that asked goes on; the loop ends when it regains control.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            // Outside a running loop exit() would only leave a flag that ends the
            // next modal loop at once; main() checks the request before exec().
            if (g_endRequested && QThread::currentThread()->loopLevel() > 0)
                QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

bool endRequested()
{
    return g_endRequested;
}

void markEndBySignal()
{
    g_endBySignal.store(true);
}

bool endBySignal()
{
    return g_endBySignal.load();
}

void reset()
{
    g_endRequested = false;
    g_endBySignal.store(false);
}
}

void showDefaultError(const QString &message)
{
    dialogs().messageBox(message, QStringLiteral("Gerador de Arquivos - SIOPE"), Dialogs::Icon::Error);
}
