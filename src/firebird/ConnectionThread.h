#pragma once

// The calls a connection makes on the window thread run on a thread of the
// connection's own, while the window thread waits without freezing: it goes on
// painting and handling its timers and posted events, while the user's input stays
// queued until the call has returned and the closing of a window that the window
// system asks for is refused. Only the driver includes this header.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace firebird {

// True on the thread that paints the application's windows (that of a
// QGuiApplication); false anywhere else and before the application exists.
bool onWindowThread();

// How many waits for a connection's thread the window thread is in (nested when code
// that a wait ran makes a call too); 0 when it waits for none. The user's input
// reaches the windows only then; tests that script it look here.
int windowThreadWaits();

// What the window thread does with the user's input while it waits for a connection's
// thread: hold it back until the call has returned, or handle it meanwhile (the caller
// then keeps refused whatever must not run during the call).
enum class UserInput { Held, Handled };

class ConnectionThread
{
public:
    ConnectionThread() = default;
    ~ConnectionThread();
    ConnectionThread(const ConnectionThread &) = delete;
    ConnectionThread &operator=(const ConnectionThread &) = delete;

    // Runs work on this connection's thread while the calling (window) thread waits,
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

} // namespace firebird
