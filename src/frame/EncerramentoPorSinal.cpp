#include "frame/EncerramentoPorSinal.h"

#include "base/Dialogs.h"
#include "firebird/Firebird.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

using Relogio = std::chrono::steady_clock;

// After the first signal: statements that have not returned are cancelled again, and
// connections to a server dropped; then the program ends whatever it is doing.
constexpr auto kSegundaVez = std::chrono::seconds(2);
constexpr auto kFimForcado = std::chrono::seconds(10);

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_bloqueados{false};
// The window loop has ended: the windows are closed and what runs now is the program's
// own closing, which is not cancelled.
std::atomic<bool> g_lacoTerminou{false};

sigset_t sinaisDeEncerramento()
{
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (int sinal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&conjunto, sinal);
    return conjunto;
}

// Programs this one starts get the signals as every program does.
void desbloqueiaNoFilho()
{
    const sigset_t conjunto = sinaisDeEncerramento();
    pthread_sigmask(SIG_UNBLOCK, &conjunto, nullptr);
}

// The signal's own action, now: the process ends as killed by it.
[[noreturn]] void terminaJa(int sinal)
{
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    ::sigaction(sinal, &padrao, nullptr);
    sigset_t so;
    sigemptyset(&so);
    sigaddset(&so, sinal);
    pthread_sigmask(SIG_UNBLOCK, &so, nullptr);
    ::raise(sinal);
    ::_exit(128 + sinal);
}

void *recebeSinais(void *)
{
    const sigset_t conjunto = sinaisDeEncerramento();
    int sinal = 0;
    while (sigwait(&conjunto, &sinal) != 0) {
    }
    AppControl::markEndBySignal();
    // The window loop reads it when it runs, also when it is not running yet.
    const char byte = char(sinal);
    (void)::write(g_pipe[1], &byte, 1);
    firebirdCancelAllWork();

    const Relogio::time_point inicio = Relogio::now();
    bool segundaVez = false;
    for (;;) {
        const timespec espera{0, 100 * 1000 * 1000};
        const int outro = sigtimedwait(&conjunto, nullptr, &espera);
        if (outro > 0)
            terminaJa(outro);
        const auto passou = Relogio::now() - inicio;
        if (passou >= kFimForcado)
            terminaJa(sinal);
        // A statement that began just as its connection was stopped is cancelled too.
        const bool agora = !segundaVez && passou >= kSegundaVez;
        if (!g_lacoTerminou.load())
            firebirdCancelRemainingWork(agora);
        segundaVez = segundaVez || agora;
    }
    return nullptr;
}

} // namespace

void bloqueiaSinaisDeEncerramento()
{
    if (g_bloqueados.exchange(true))
        return;
    const sigset_t conjunto = sinaisDeEncerramento();
    pthread_sigmask(SIG_BLOCK, &conjunto, nullptr);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    pthread_atfork(nullptr, nullptr, desbloqueiaNoFilho);

    pthread_attr_t atributos;
    pthread_attr_init(&atributos);
    pthread_attr_setdetachstate(&atributos, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    pthread_create(&thread, &atributos, recebeSinais, nullptr);
    pthread_attr_destroy(&atributos);
}

void instalaEncerramentoPorSinal()
{
    bloqueiaSinaisDeEncerramento();
    static bool instalado = false;
    if (instalado || g_pipe[0] < 0 || !QCoreApplication::instance())
        return;
    instalado = true;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        AppControl::requestEnd();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { g_lacoTerminou.store(true); });
}
