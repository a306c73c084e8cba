#pragma once

#include <QString>
#include <exception>

// An error whose text is shown to the user as it stands (the platform's
// default error box in the original program).
class SiopeError : public std::exception
{
public:
    explicit SiopeError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A silent stop: the operation that wanted something ends without a further
// message (the user was already told why).
struct OperationCancelled
{
};

// Runs one user command; a SiopeError reaches the default error box and a silent
// stop ends the command quietly. Returns false when the command did not complete.
template<typename F>
bool runCommand(F &&command);

void showDefaultError(const QString &message);

template<typename F>
bool runCommand(F &&command)
{
    try {
        command();
        return true;
    } catch (const OperationCancelled &) {
        return false;
    } catch (const SiopeError &e) {
        showDefaultError(e.message());
        return false;
    }
}
