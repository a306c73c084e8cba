#include "base/WorkerThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <chrono>

namespace {

// Most calls take microseconds: the window thread waits that long quietly, since
// handling its events around every call would cost more than the call. A user sees
// nothing of a pause this short.
constexpr auto kQuiet = std::chrono::milliseconds(20);
// In a loop of calls (fetching rows one by one) each call is handed over in turn: both
// threads keep looking for a short while before they sleep, since waking a sleeping
// thread costs more than most of those calls.
constexpr auto kSpin = std::chrono::microseconds(50);

// Looks at ready until it says true or kSpin has passed; whether it said true.
template <typename Ready>
bool spinFor(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0;; ++i) {
        if (ready())
            return true;
        if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// The window system asks a window to close (its close box) while a call is awaited: a
// frozen window would have taken that request only after the call, and the work on the
// stack must not lose its window; it is refused, as the input is held back.
class FechamentoRecusado final : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !event->spontaneous())
            return false;
        event->ignore();
        return true;
    }
};

// The window thread's waits, nested when code that a wait runs makes a call too.
int g_esperas = 0;
FechamentoRecusado *g_recusa = nullptr;

class EsperaNaJanela
{
public:
    EsperaNaJanela()
    {
        if (g_esperas++ == 0) {
            g_recusa = new FechamentoRecusado;
            QCoreApplication::instance()->installEventFilter(g_recusa);
        }
    }
    ~EsperaNaJanela()
    {
        if (--g_esperas == 0) {
            delete g_recusa;
            g_recusa = nullptr;
        }
    }
    EsperaNaJanela(const EsperaNaJanela &) = delete;
    EsperaNaJanela &operator=(const EsperaNaJanela &) = delete;
};

} // namespace

int windowThreadWaits()
{
    return onWindowThread() ? g_esperas : 0;
}

bool onWindowThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    thread_local const QCoreApplication *visto = nullptr;
    thread_local bool janela = false;
    if (visto != app) {
        visto = app;
        janela = app->thread() == QThread::currentThread() && app->inherits("QGuiApplication");
    }
    return janela;
}

// One piece of work handed over, shared by the thread that runs it and the threads
// that wait for it, so that neither outlives what it touches.
struct WorkerThread::Piece
{
    const std::function<void()> *work = nullptr;
    std::exception_ptr error;

    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool finished = false;
    std::atomic<bool> done{false};                   // finished, for a waiter that has not slept yet
    QAbstractEventDispatcher *dispatcher = nullptr;  // of the window thread, once it handles events

    void finish()
    {
        // Woken under the lock: a waiter that handles events sees the piece finished
        // under the lock, so nothing here touches its dispatcher after it left.
        std::lock_guard lock(mutex);
        finished = true;
        done.store(true);
        if (dispatcher)
            dispatcher->wakeUp();
        finishedSignal.notify_all();
    }

    bool isFinished()
    {
        std::lock_guard lock(mutex);
        return finished;
    }

    void wait(UserInput input)
    {
        if (spinFor([this] { return done.load(); }))
            return;
        {
            std::unique_lock lock(mutex);
            if (finishedSignal.wait_for(lock, kQuiet, [this] { return finished; }))
                return;
            dispatcher = QAbstractEventDispatcher::instance();
            if (!dispatcher) {
                finishedSignal.wait(lock, [this] { return finished; });
                return;
            }
        }
        if (input == UserInput::Handled) {
            while (!isFinished())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return;
        }
        const EsperaNaJanela espera;
        while (!isFinished())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
};

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void WorkerThread::run(const std::function<void()> &work, UserInput input)
{
    waitUntilIdle();
    auto piece = std::make_shared<Piece>();
    piece->work = &work;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        m_next = piece;
        m_running = piece;
        m_handedOver.store(true);
    }
    m_wake.notify_one();
    piece->wait(input);
    if (piece->error)
        std::rethrow_exception(piece->error);
}

bool WorkerThread::busy() const
{
    std::lock_guard lock(m_mutex);
    return m_running != nullptr;
}

void WorkerThread::waitUntilIdle()
{
    for (;;) {
        std::shared_ptr<Piece> running;
        {
            std::lock_guard lock(m_mutex);
            running = m_running;
        }
        if (!running)
            return;
        running->wait(UserInput::Held);
    }
}

void WorkerThread::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_next && !m_stop) {
            lock.unlock();
            spinFor([this] { return m_handedOver.load(); });
            lock.lock();
        }
        m_wake.wait(lock, [this] { return m_next || m_stop; });
        if (!m_next)
            return;
        std::shared_ptr<Piece> piece = std::move(m_next);
        m_handedOver.store(false);
        lock.unlock();
        try {
            (*piece->work)();
        } catch (...) {
            piece->error = std::current_exception();
        }
        lock.lock();
        if (m_running == piece)
            m_running.reset();
        lock.unlock();
        piece->finish();
        piece.reset();
        lock.lock();
    }
}

