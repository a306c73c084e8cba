#pragma once

#include "base/Dialogs.h"

#include <QStringList>

// The boxes of a benchmark answered at once (No to every question), so that
// nothing waits for a user; the texts are kept for the report.
class SilentDialogs : public Dialogs
{
public:
    QStringList messages;
    void messageBox(const QString &text, const QString &, Icon) override { messages << text; }
    Button askYesNo(const QString &text, const QString &) override
    {
        messages << text;
        return No;
    }
    Button messageDlg(const QString &text, DlgType, Buttons) override
    {
        messages << text;
        return Ok;
    }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
};
