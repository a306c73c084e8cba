#include "common/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs()
{
    defineDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    defineDialogs(nullptr);
}

void ScriptedDialogs::messageBox(const QString &text, const QString &caption, Icon icon)
{
    record({QStringLiteral("box"), text, caption, icon, DlgType::Information, Ok});
}

Dialogs::Button ScriptedDialogs::askYesNo(const QString &text, const QString &caption)
{
    record({QStringLiteral("ask"), text, caption, Icon::Question, DlgType::Confirmation, Yes | No});
    return answers.isEmpty() ? No : answers.takeFirst();
}

Dialogs::Button ScriptedDialogs::messageDlg(const QString &text, DlgType type, Buttons buttons)
{
    record({QStringLiteral("dlg"), text, captionFor(type), Icon::None, type, buttons});
    return answers.isEmpty() ? Ok : answers.takeFirst();
}

QString ScriptedDialogs::saveFileName(const QString &caption, const QString &, const QString &)
{
    record({QStringLiteral("save"), QString(), caption, Icon::None, DlgType::Information, 0});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedDialogs::openFileName(const QString &caption, const QString &, const QString &)
{
    record({QStringLiteral("open"), QString(), caption, Icon::None, DlgType::Information, 0});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

void ScriptedDialogs::record(const Shown &box)
{
    shown.append(box);
    if (onShown)
        onShown(box);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}
