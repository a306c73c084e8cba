#include "frame/EncerramentoPorSinal.h"

#include "base/Dialogs.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void aoSinal(int sinal)
{
    // Only what a signal handler may do: one write, errno left as it was.
    const int salvo = errno;
    const char byte = char(sinal);
    (void)::write(g_pipe[1], &byte, 1);
    errno = salvo;
}

} // namespace

void instalaEncerramentoPorSinal()
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        AppControl::requestEnd();
    });

    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    // The handler runs once; after it the signal's default action ends the program.
    acao.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sinal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sinal, &acao, nullptr);
}
