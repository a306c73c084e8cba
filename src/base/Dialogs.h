#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Everything the program asks of the user or tells the user in a modal box goes
// through this interface, so that the logic of a run, a save or a look-up can be
// driven by tests with scripted answers.
class Dialogs
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    // The platform's message dialog: its caption follows the type.
    enum class DlgType { Warning, Error, Information, Confirmation };
    enum Button { Ok = 1, Cancel = 2, Yes = 4, No = 8 };
    using Buttons = int;

    virtual ~Dialogs() = default;

    // Application / operating-system message box: caption and icon given, one OK button.
    virtual void messageBox(const QString &text, const QString &caption, Icon icon) = 0;

    // Application message box with the buttons Yes and No and a question icon.
    virtual Button askYesNo(const QString &text, const QString &caption) = 0;

    // Platform message dialog with the Portuguese captions "Aviso", "Erro",
    // "Informações", "Confirmar" and buttons "&Sim", "&Não", "OK", "Cancelar".
    virtual Button messageDlg(const QString &text, DlgType type, Buttons buttons) = 0;

    // File dialogs; an empty result means the user cancelled.
    virtual QString saveFileName(const QString &caption, const QString &initialPath, const QString &filter) = 0;
    virtual QString openFileName(const QString &caption, const QString &initialPath, const QString &filter) = 0;

    static QString captionFor(DlgType type);
};

// The real boxes, with Qt widgets.
class QtDialogs : public Dialogs
{
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void messageBox(const QString &text, const QString &caption, Icon icon) override;
    Button askYesNo(const QString &text, const QString &caption) override;
    Button messageDlg(const QString &text, DlgType type, Buttons buttons) override;
    QString saveFileName(const QString &caption, const QString &initialPath, const QString &filter) override;
    QString openFileName(const QString &caption, const QString &initialPath, const QString &filter) override;

private:
    QWidget *m_parent;
};

// While a box or a dialog waits for the user, the pointer is the ordinary arrow even
// when a long operation has put up the busy one, which comes back afterwards.
class CursorDeEscolha
{
public:
    CursorDeEscolha();
    ~CursorDeEscolha();
    CursorDeEscolha(const CursorDeEscolha &) = delete;
    CursorDeEscolha &operator=(const CursorDeEscolha &) = delete;

private:
    bool m_trocado = false;
};

// The dialogs the running program uses; tests put scripted ones in its place.
Dialogs &dialogs();
void defineDialogs(Dialogs *d);  // nullptr: back to the Qt dialogs

// Requesting the end of the program: the running handler finishes and the
// program ends when the window loop regains control.
namespace AppControl {
void requestEnd();
bool endRequested();
// The end asked for by a signal, from any thread: from then on the Qt dialogs show
// nothing and answer as a box closed without a choice (the user asked to quit; a
// save that stops rolls back without a word). The end itself is requested through
// the window loop.
void markEndBySignal();
bool endBySignal();
void reset();  // tests only
}
