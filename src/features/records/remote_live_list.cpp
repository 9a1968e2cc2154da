/*
 * Turns a repeatable read of a whole list into a stream that a realtime channel keeps current.
 * Starting the source opens the channel and begins the first read; row changes and the subscribed
 * status then ask for further reads through runRead, which lets one readOnce run at a time. The
 * source, the running read and the channel callbacks meet in one shared state, whose stopped flag
 * silences late results after a stop or a failure.
 */
#include "features/records/remote_live_list.h"

#include "backend/realtime_client.h"
#include "backend/supabase_call.h"
#include "core/async.h"

#include <QPointer>
#include <QUuid>
#include <memory>

namespace qw {

namespace {

// Shared ownership lets a read still in flight outlive the source. Client and channel are
// QPointers, so either may be destroyed first.
struct RemoteLiveState {
    RemoteLiveQuery query;
    QPointer<BackendClient> client;
    QPointer<RealtimeChannel> channel;
    ListStream<Json>::OnList onList;
    ListStream<Json>::OnError onError;
    bool stopped = false;
    bool reading = false;
    bool rerun = false;

    void dropChannel() {
        // The member is emptied before the removal, so a second or re-entrant call finds nothing
        // to remove.
        QPointer<RealtimeChannel> ch = std::exchange(channel, nullptr);
        if (ch && client) client->realtime().removeChannel(ch);
    }
};

void runRead(const std::shared_ptr<RemoteLiveState>& s);

// Only the first failure reaches the listener: stopped is set before the channel is dropped, so a
// status reported during the removal changes nothing.
void fail(const std::shared_ptr<RemoteLiveState>& s, std::exception_ptr error) {
    if (s->stopped) return;
    s->stopped = true;
    s->dropChannel();
    if (auto onError = s->onError) onError(error);
}

// Takes the pointer by value, so the coroutine keeps the state alive across the await.
QCoro::Task<void> readOnce(std::shared_ptr<RemoteLiveState> s) {
    Json rows;
    std::exception_ptr error;
    try {
        QCoro::Task<Json> reading = supabaseCall<Json>(s->query.read);
        rows = co_await std::move(reading);
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the delivery; otherwise a runRead from the listener, or the one below, would
    // only set rerun and start nothing.
    s->reading = false;
    if (s->stopped) co_return;
    if (error) {
        fail(s, error);
        co_return;
    }
    // A result that is not an array is delivered as an empty list.
    std::vector<Json> list;
    if (rows.is_array())
        for (const Json& row : rows) list.push_back(row);
    if (s->query.arrange) s->query.arrange(list);
    // A copy: the listener may cancel the stream while it runs.
    if (auto onList = s->onList) onList(list);
    if (s->rerun && !s->stopped) {
        s->rerun = false;
        runRead(s);
    }
}

void runRead(const std::shared_ptr<RemoteLiveState>& s) {
    if (s->stopped) return;
    if (s->reading) {
        s->rerun = true;
        return;
    }
    s->reading = true;
    detach(readOnce(s), nullptr, QStringLiteral("RemoteLiveList"));
}

struct RemoteLiveSource : ListStream<Json>::Source {
    explicit RemoteLiveSource(RemoteLiveQuery query) : state(std::make_shared<RemoteLiveState>()) {
        state->client = query.client;
        state->query = std::move(query);
    }
    ~RemoteLiveSource() override { stop(); }

    void start(ListStream<Json>::OnList onList, ListStream<Json>::OnError onError, ListStream<Json>::OnDone) override {
        state->onList = std::move(onList);
        state->onError = std::move(onError);
        if (!state->client) {
            fail(state, std::make_exception_ptr(std::runtime_error("No backend client")));
            return;
        }
        // The callbacks hold the state weakly, so a channel that lives longer does not keep it.
        std::weak_ptr<RemoteLiveState> weak = state;
        RealtimeChannel* ch =
            state->client->realtime().channel(QStringLiteral("live_") + state->query.table + QLatin1Char('_') +
                                              QUuid::createUuid().toString(QUuid::WithoutBraces));
        state->channel = ch;
        ch->onPostgresChanges(QStringLiteral("*"), state->query.table, state->query.filter,
                              [weak](const RealtimeRowChange&) {
                                  if (auto s = weak.lock()) runRead(s);
                              });
        ch->subscribe([weak](RealtimeStatus status, const QString& error) {
            const auto s = weak.lock();
            if (!s) return;
            if (status == RealtimeStatus::subscribed) {
                runRead(s);
            } else if (status == RealtimeStatus::channelError || status == RealtimeStatus::timedOut) {
                fail(s, std::make_exception_ptr(std::runtime_error(
                            (realtimeStatusName(status) + QStringLiteral(": ") + error).toStdString())));
            }
        });
        // Does not wait for the channel to join. If the subscribed status arrives while this read
        // runs, it becomes the rerun.
        runRead(state);
    }

    // A read in flight is not cancelled; it finishes and finds stopped set.
    void stop() override {
        state->stopped = true;
        state->onList = {};
        state->onError = {};
        state->dropChannel();
    }

    std::shared_ptr<RemoteLiveState> state;
};

}  // namespace

ListStream<Json> remoteLiveList(RemoteLiveQuery query) {
    return ListStream<Json>(std::make_shared<RemoteLiveSource>(std::move(query)));
}

}  // namespace qw
