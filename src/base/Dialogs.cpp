#include "base/Dialogs.h"
#include "base/Errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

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
// The suite's boxes break lines with a bare carriage return.
QString displayText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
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
    QMessageBox box(qtIcon(icon), caption, displayText(text), QMessageBox::NoButton, m_parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

Dialogs::Button QtDialogs::askYesNo(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, displayText(text), QMessageBox::NoButton, m_parent);
    QAbstractButton *yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    box.exec();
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
    QMessageBox box(qtIcon(icon), captionFor(type), displayText(text), QMessageBox::NoButton, m_parent);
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
    box.exec();
    for (const auto &m : made) {
        if (box.clickedButton() == m.first)
            return m.second;
    }
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
}

QString QtDialogs::saveFileName(const QString &caption, const QString &initialPath, const QString &filter)
{
    // The suite's save dialogs replace a file without asking.
    return QFileDialog::getSaveFileName(m_parent, caption, initialPath, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::openFileName(const QString &caption, const QString &initialPath, const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, initialPath, filter);
}

namespace {
Dialogs *g_dialogs = nullptr;
bool g_endRequested = false;
}

Dialogs &dialogs()
{
    static QtDialogs qtDialogs;
    if (g_dialogs)
        return *g_dialogs;
    qtDialogs.setParent(QApplication::activeWindow());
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

void reset()
{
    g_endRequested = false;
}
}

void showDefaultError(const QString &message)
{
    dialogs().messageBox(message, QStringLiteral("Gerador de Arquivos - SIOPE"), Dialogs::Icon::Error);
}
