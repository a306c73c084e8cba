#pragma once

// Work that may wait long (a connection's calls to the client library, a file's way
// to the disk) runs, when the window thread asks for it, on a worker thread while the
// window thread waits without freezing: it goes on painting and handling its timers
// and posted events, while the user's input stays queued until the work has returned
// and the closing of a window that the window system asks for is refused.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// True on the thread that paints the application's windows (that of a
// QGuiApplication); false anywhere else and before the application exists.
bool onWindowThread();

// How many waits for a worker thread the window thread is in (nested when code that a
// wait ran hands over work too); 0 when it waits for none. The user's input
// reaches the windows only then; tests that script it look here.
int windowThreadWaits();

// What the window thread does with the user's input while it waits for a worker
// thread: hold it back until the work has returned, or handle it meanwhile (the caller
// then keeps refused whatever must not run during the call).
enum class UserInput { Held, Handled };

class WorkerThread
{
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Runs work on this thread while the calling (window) thread waits,
    // then throws here what work threw. Work handed over while earlier work is still
    // running (code that the waiting ran) waits for it first, holding the input back.
    void run(const std::function<void()> &work, UserInput input = UserInput::Held);

    // Whether work handed over is still running.
    bool busy() const;
    // Waits, as run() does, until no work handed over is running.
    void waitUntilIdle();

private:
    struct Piece;
    void loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Piece> m_next;     // handed over, not yet taken by the thread
    std::shared_ptr<Piece> m_running;  // handed over and not yet finished
    bool m_stop = false;
    std::atomic<bool> m_handedOver{false};  // m_next is set: the thread's spin looks here
    std::thread m_thread;
};

