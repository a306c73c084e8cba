#include "firebird/Watchdog.h"

#include "firebird/ClientLibrary.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

// How a dead connection is told from a long statement. While a call on a connection
// to a server has been in flight for a while, the watchdog attaches to the same
// database on a connection of its own (same login, with a connect timeout) and asks
// MON$ATTACHMENTS about the program's attachment:
// - listed and active (MON$STATE 1): the server works on the statement or the
//   statement waits on another user's lock, which may last as long as that user
//   wishes: the call goes on, without limit;
// - not listed (or listed for another process): the attachment was deleted or the
//   server restarted under it; Firebird 3 was seen to keep such a connection's socket
//   open without reading it, and the next call waited for ever;
// - listed but idle at two questions in a row while the same call still waits: the
//   server answered and the answer was lost (a connection a network dropped);
// - no answer at all in time (the watchdog's own attachment fails on the network or
//   times out): the server or the network to it no longer answers.
// In the last three cases the connection is dropped (fb_cancel_abort), which makes
// the waiting call return with Firebird's error. An answer the watchdog cannot read
// (a login refused, say) drops nothing.

namespace firebird {

namespace {

std::mutex g_timingMutex;
WatchdogTiming g_timing;


enum class Answer { Active, Idle, Gone, NoAnswer, Unreadable };

bool networkFailure(const Status &status)
{
    switch (status.code()) {
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_net_server_shutdown:
    case isc_connect_reject:
    case isc_conn_lost:
    case isc_lost_db_connection:
    case isc_shutdown:
    case isc_att_shutdown:
        return true;
    default:
        return false;
    }
}

// Asks the server, on probe, about attachment id of this process.
Answer ask(Attachment &probe, const QByteArray &location, const QByteArray &dpb, qint64 id)
{
    Status status;
    if (!probe.attach(location, ParameterBlock::fromBytes(dpb), status))
        return networkFailure(status) ? Answer::NoAnswer : Answer::Unreadable;

    isc_tr_handle transaction = 0;
    isc_stmt_handle statement = 0;
    int state = -1;
    int pid = 0;
    short stateNull = 0;
    short pidNull = 0;
    ISC_STATUS fetched = -1;
    const QByteArray sql = "SELECT CAST(MON$STATE AS INTEGER), CAST(MON$REMOTE_PID AS INTEGER) FROM MON$ATTACHMENTS "
                           "WHERE MON$ATTACHMENT_ID = " + QByteArray::number(id);
    alignas(XSQLDA) char memory[XSQLDA_LENGTH(2)] = {};
    auto *output = reinterpret_cast<XSQLDA *>(memory);
    output->version = SQLDA_VERSION1;
    output->sqln = 2;
    if (probe.startTransaction(transaction, status) && probe.allocateStatement(statement, status)
        && probe.prepare(transaction, statement, sql, output, status) && output->sqld == 2) {
        int *targets[] = {&state, &pid};
        short *nulls[] = {&stateNull, &pidNull};
        for (int i = 0; i < 2; ++i) {
            output->sqlvar[i].sqltype = SQL_LONG | 1;
            output->sqlvar[i].sqlscale = 0;
            output->sqlvar[i].sqllen = sizeof(int);
            output->sqlvar[i].sqldata = reinterpret_cast<char *>(targets[i]);
            output->sqlvar[i].sqlind = nulls[i];
        }
        if (probe.execute(transaction, statement, nullptr, nullptr, status))
            fetched = probe.fetch(statement, output, status);
    }
    const bool failed = status.failed();
    const bool network = failed && networkFailure(status);
    Status ending;
    if (statement)
        probe.freeStatement(statement, DSQL_drop, ending);
    if (transaction)
        probe.rollback(transaction, ending);
    probe.detach(ending);

    if (failed)
        return network ? Answer::NoAnswer : Answer::Unreadable;
    if (fetched == 100)
        return Answer::Gone;
    if (fetched != 0)
        return Answer::Unreadable;
    // The client library tells the server its process; another one's means the number
    // now names another attachment.
    if (!pidNull && pid != 0 && pid != int(::getpid()))
        return Answer::Gone;
    return !stateNull && state == 1 ? Answer::Active : Answer::Idle;
}

// One question, on a thread of its own so that a server that does not answer cannot
// hold the watchdog.
struct Question
{
    std::shared_ptr<Attachment> target;
    quint64 call = 0;
    std::shared_ptr<Attachment> probe = std::make_shared<Attachment>();
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    Answer answer = Answer::Unreadable;
    std::thread thread;
};

// What the watchdog remembers of a call it asked about.
struct Seen
{
    quint64 call = 0;
    qint64 askedAt = 0;
    int idle = 0;
};

void loop()
{
    std::map<const Attachment *, Seen> seen;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const WatchdogTiming timing = watchdogTiming();
        const qint64 now = steadyMs();

        std::vector<std::shared_ptr<Question>> questions;
        std::map<const Attachment *, Seen> still;
        for (const std::shared_ptr<Attachment> &attachment : liveAttachments()) {
            const qint64 started = attachment->callStartedMs();
            if (started == 0 || !attachment->isRemote())
                continue;
            const quint64 call = attachment->callCount();
            Seen state = seen[attachment.get()];
            if (state.call != call)
                state = Seen{call, 0, 0};
            still[attachment.get()] = state;
            if (now - started < timing.suspicion.count())
                continue;
            if (state.askedAt != 0 && now - state.askedAt < timing.interval.count())
                continue;
            QByteArray location, dpb;
            qint64 id = 0;
            attachment->attachedAs(location, dpb, id);
            if (id == 0)
                continue;  // still attaching: its connect timeout limits it
            // The watchdog's own attachment waits no longer than the program's for the server.
            ParameterBlock options = ParameterBlock::fromBytes(dpb);
            if (!options.contains(isc_dpb_connect_timeout))
                options.add(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
            still[attachment.get()].askedAt = now;
            auto question = std::make_shared<Question>();
            question->target = attachment;
            question->call = call;
            question->probe->setWatched(false);
            question->thread = std::thread([question, location, bytes = options.bytes(), id] {
                const Answer answer = ask(*question->probe, location, bytes, id);
                std::lock_guard lock(question->mutex);
                question->answer = answer;
                question->done = true;
                question->answered.notify_all();
            });
            questions.push_back(std::move(question));
        }
        seen = std::move(still);

        const auto deadline = std::chrono::steady_clock::now() + timing.answerDeadline;
        for (const std::shared_ptr<Question> &question : questions) {
            Answer answer = Answer::NoAnswer;
            {
                std::unique_lock lock(question->mutex);
                if (question->answered.wait_until(lock, deadline, [&] { return question->done; }))
                    answer = question->answer;
            }
            Attachment &target = *question->target;
            // The call may have returned meanwhile: nothing to judge then.
            if (target.callStartedMs() == 0 || target.callCount() != question->call)
                continue;
            Seen &state = seen[&target];
            bool dead = false;
            switch (answer) {
            case Answer::Active:
                state.idle = 0;
                break;
            case Answer::Idle:
                dead = ++state.idle >= 2;
                break;
            case Answer::Gone:
            case Answer::NoAnswer:
                dead = true;
                break;
            case Answer::Unreadable:
                break;
            }
            if (dead) {
                Status status;
                target.cancel(fb_cancel_abort, status);
            }
        }
        for (const std::shared_ptr<Question> &question : questions) {
            bool done = false;
            {
                std::lock_guard lock(question->mutex);
                done = question->done;
            }
            if (!done) {
                // A probe still attaching has no handle to drop: its thread ends with
                // the connect timeout, on its own, holding what it needs.
                Status status;
                question->probe->cancel(fb_cancel_abort, status);
                question->thread.detach();
            } else {
                question->thread.join();
            }
        }
    }
}

} // namespace

WatchdogTiming watchdogTiming()
{
    std::lock_guard lock(g_timingMutex);
    return g_timing;
}

void setWatchdogTiming(const WatchdogTiming &timing)
{
    std::lock_guard lock(g_timingMutex);
    g_timing = timing;
}

void startWatchdog()
{
    static std::once_flag started;
    std::call_once(started, [] { std::thread(loop).detach(); });
}

} // namespace firebird
