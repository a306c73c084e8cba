#pragma once

#include "base/Dialogs.h"

#include <QList>
#include <functional>
#include <QString>

// Dialogs for tests: records every box and answers from a script.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind;  // "box", "ask", "dlg", "save", "open"
        QString text;
        QString caption;
        Icon icon = Icon::None;
        DlgType type = DlgType::Information;
        Buttons buttons = 0;
    };

    ScriptedDialogs();   // installs itself as the program's dialogs
    ~ScriptedDialogs() override;  // puts the Qt dialogs back

    QList<Shown> shown;
    QList<Button> answers;       // consumed by messageDlg and askYesNo; Ok (No for askYesNo) when empty
    QList<QString> fileAnswers;  // consumed by the file dialogs; empty (cancel) when none left
    // Called as each box or dialog is shown, before it answers: what the user sees behind it.
    std::function<void(const Shown &)> onShown;

    void messageBox(const QString &text, const QString &caption, Icon icon) override;
    Button askYesNo(const QString &text, const QString &caption) override;
    Button messageDlg(const QString &text, DlgType type, Buttons buttons) override;
    QString saveFileName(const QString &caption, const QString &initialPath, const QString &filter) override;
    QString openFileName(const QString &caption, const QString &initialPath, const QString &filter) override;

    QStringList texts() const;

private:
    void record(const Shown &box);
};
