#pragma once
// Live lists: a select that is run when listened to and again, as a whole new
// list, after every settled burst of writes to the tables it reads.
//
//   ListStream<JobsTableData> s = db.dao<JobsDao>().watchForList(...);
//   s.listen([](const std::vector<JobsTableData>& rows) { ... });
//   // s.cancel() or destroying s ends it; no list arrives afterwards.
//
// Lists are delivered on the database object's thread (the UI thread).
#include "data/app_database.h"
#include "data/queries/select_statement.h"
#include "data/sql_connection.h"

#include <QPointer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <QCoroTask>

namespace qw {

template <class T> class ListStream {
public:
    using Rows = std::vector<T>;
    using OnList = std::function<void(const Rows&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    // What a stream draws its lists from.
    struct Source {
        virtual ~Source() = default;
        virtual void start(OnList onList, OnError onError, OnDone onDone) = 0;
        virtual void stop() = 0;
    };

    ListStream() = default;
    explicit ListStream(std::shared_ptr<Source> source) : source_(std::move(source)) {}
    ListStream(ListStream&&) noexcept = default;
    ListStream& operator=(ListStream&& o) noexcept {
        if (this != &o) {
            cancel();
            source_ = std::move(o.source_);
            listened_ = o.listened_;
        }
        return *this;
    }
    ListStream(const ListStream&) = delete;
    ListStream& operator=(const ListStream&) = delete;
    ~ListStream() { cancel(); }

    // A stream that delivers one list and ends (e.g. nobody signed in).
    static ListStream just(Rows rows);
    // A stream that ends without delivering anything.
    static ListStream ended();

    bool isValid() const { return bool(source_); }

    // Takes one listener; a second call throws std::logic_error.
    void listen(OnList onList, OnError onError = {}, OnDone onDone = {}) {
        if (!source_) throw std::logic_error("ListStream has no source");
        if (listened_) throw std::logic_error("Stream has already been listened to.");
        listened_ = true;
        source_->start(std::move(onList), std::move(onError), std::move(onDone));
    }

    // Ends the stream: no list, error or end event follows.
    void cancel() {
        if (source_) source_->stop();
    }

    // Each list turned element by element, in order. Consumes this stream.
    template <class F, class U = std::decay_t<std::invoke_result_t<F&, const T&>>> ListStream<U> map(F f) &&;

private:
    std::shared_ptr<Source> source_;
    bool listened_ = false;
};

namespace detail {

template <class T> struct JustSource : ListStream<T>::Source {
    explicit JustSource(std::vector<T> rows, bool deliver = true) : rows(std::move(rows)), deliver(deliver) {}
    void start(typename ListStream<T>::OnList onList, typename ListStream<T>::OnError,
               typename ListStream<T>::OnDone onDone) override {
        // Delivered after the caller's code has returned, like every other list.
        // The call touches no member: the listener may drop the stream meanwhile.
        QMetaObject::invokeMethod(
            &context,
            [stopped = stopped, rows = rows, deliver = deliver, onList = std::move(onList),
             onDone = std::move(onDone)] {
                if (*stopped) return;
                if (deliver && onList) onList(rows);
                if (onDone && !*stopped) onDone();
            },
            Qt::QueuedConnection);
    }
    void stop() override { *stopped = true; }
    std::vector<T> rows;
    bool deliver = true;
    std::shared_ptr<bool> stopped = std::make_shared<bool>(false);
    QObject context;
};

// Lists of every inner stream as they come; ends once all have ended.
template <class T> struct MergedSource : ListStream<T>::Source {
    explicit MergedSource(std::vector<ListStream<T>> inner) : inner(std::move(inner)) {}
    void start(typename ListStream<T>::OnList onList, typename ListStream<T>::OnError onError,
               typename ListStream<T>::OnDone onDone) override {
        auto open = std::make_shared<size_t>(inner.size());
        for (ListStream<T>& s : inner)
            s.listen(onList, onError, [open, onDone] {
                if (--*open == 0 && onDone) onDone();
            });
    }
    void stop() override {
        for (ListStream<T>& s : inner) s.cancel();
    }
    std::vector<ListStream<T>> inner;
};

// One empty list per list of the inner stream.
template <class T, class U> struct ChangesSource : ListStream<U>::Source {
    explicit ChangesSource(ListStream<T> inner) : inner(std::move(inner)) {}
    void start(typename ListStream<U>::OnList onList, typename ListStream<U>::OnError onError,
               typename ListStream<U>::OnDone onDone) override {
        inner.listen(
            [onList = std::move(onList)](const std::vector<T>&) {
                if (onList) onList({});
            },
            std::move(onError), std::move(onDone));
    }
    void stop() override { inner.cancel(); }
    ListStream<T> inner;
};

template <class T, class U, class F> struct MappedSource : ListStream<U>::Source {
    MappedSource(ListStream<T> inner, F f) : inner(std::move(inner)), f(std::move(f)) {}
    void start(typename ListStream<U>::OnList onList, typename ListStream<U>::OnError onError,
               typename ListStream<U>::OnDone onDone) override {
        inner.listen(
            [this, onList = std::move(onList)](const std::vector<T>& rows) {
                std::vector<U> out;
                out.reserve(rows.size());
                for (const T& r : rows) out.push_back(f(r));
                if (onList) onList(out);
            },
            std::move(onError), std::move(onDone));
    }
    void stop() override { inner.cancel(); }
    ListStream<T> inner;
    F f;
};

}  // namespace detail

// What a live select does after a read that failed: end (the default), or
// report it and keep watching, so the next change reads again.
enum class OnReadError { end, keepWatching };

namespace detail {

// The state of one live select, shared with the runs in flight so that a
// cancelled stream is never touched by a result arriving late.
template <class T> struct LiveState : std::enable_shared_from_this<LiveState<T>> {
    using Reader = std::function<std::vector<T>(SqlConnection&)>;

    QPointer<AppDatabase> db;
    QStringList tables;
    Reader reader;
    std::chrono::milliseconds debounce{400};
    OnReadError onReadError = OnReadError::end;
    std::unique_ptr<TableWatch> watch;
    typename ListStream<T>::OnList onList;
    typename ListStream<T>::OnError onError;
    bool stopped = false;
    bool running = false;
    bool rerun = false;

    void start() {
        if (!db) {
            fail(std::make_exception_ptr(std::logic_error("database is gone")));
            return;
        }
        watch = db->watchTables(tables, debounce);
        QObject::connect(watch.get(), &TableWatch::changed, watch.get(), [w = this->weak_from_this()] {
            if (auto self = w.lock()) self->requestRun();
        });
        watch->listen();
        requestRun();
    }

    void stop() {
        stopped = true;
        if (watch) watch->cancel();
        watch.reset();
        onList = {};
        onError = {};
    }

    // One run at a time; changes seen during a run give exactly one more run.
    void requestRun() {
        if (stopped) return;
        if (running) {
            rerun = true;
            return;
        }
        running = true;
        runOnce(this->shared_from_this());
    }

    void fail(std::exception_ptr e) {
        auto cb = onError;
        stop();
        if (cb) cb(e);
    }

    static QCoro::Task<void> runOnce(std::shared_ptr<LiveState> self) {
        std::optional<std::vector<T>> rows;
        std::exception_ptr error;
        try {
            if (!self->db) throw std::logic_error("database is gone");
            QCoro::Task<std::vector<T>> task = self->db->run(self->reader);
            rows.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        self->running = false;
        if (self->stopped) co_return;
        if (error && self->onReadError == OnReadError::end) {
            self->fail(error);
            co_return;
        }
        // Copies: the listener may cancel the stream while they run.
        if (error) {
            if (auto onError = self->onError) onError(error);
        } else if (auto onList = self->onList) {
            onList(*rows);
        }
        if (self->rerun && !self->stopped) {
            self->rerun = false;
            self->requestRun();
        }
    }
};

template <class T> struct LiveSource : ListStream<T>::Source {
    explicit LiveSource(std::shared_ptr<LiveState<T>> state) : state(std::move(state)) {}
    ~LiveSource() override { stop(); }
    void start(typename ListStream<T>::OnList onList, typename ListStream<T>::OnError onError,
               typename ListStream<T>::OnDone) override {
        state->onList = std::move(onList);
        state->onError = std::move(onError);
        state->start();
    }
    void stop() override { state->stop(); }
    std::shared_ptr<LiveState<T>> state;
};

}  // namespace detail

template <class T> ListStream<T> ListStream<T>::just(Rows rows) {
    return ListStream<T>(std::make_shared<detail::JustSource<T>>(std::move(rows)));
}

template <class T> ListStream<T> ListStream<T>::ended() {
    return ListStream<T>(std::make_shared<detail::JustSource<T>>(Rows{}, false));
}

// A change trigger: each event is an empty list; only its arrival counts.
struct Change {};
using ChangeStream = ListStream<Change>;

// One event per list of `stream`.
template <class T> ChangeStream changesOf(ListStream<T> stream) {
    return ChangeStream(std::make_shared<detail::ChangesSource<T, Change>>(std::move(stream)));
}

// The events of all streams in one; cancelling it cancels each of them.
inline ChangeStream mergeChanges(std::vector<ChangeStream> streams) {
    return ChangeStream(std::make_shared<detail::MergedSource<Change>>(std::move(streams)));
}

template <class T> template <class F, class U> ListStream<U> ListStream<T>::map(F f) && {
    return ListStream<U>(std::make_shared<detail::MappedSource<T, U, F>>(std::move(*this), std::move(f)));
}

// A live select over `tables`; reader runs on the database worker and turns
// the connection's result into the list. Lists after a burst of writes come
// once the burst has been quiet for `debounce`.
template <class T>
ListStream<T> liveList(AppDatabase& db, QStringList tables, std::function<std::vector<T>(SqlConnection&)> reader,
                       std::chrono::milliseconds debounce = std::chrono::milliseconds(400),
                       OnReadError onReadError = OnReadError::end) {
    auto state = std::make_shared<detail::LiveState<T>>();
    state->db = &db;
    state->tables = std::move(tables);
    state->reader = std::move(reader);
    state->debounce = debounce;
    state->onReadError = onReadError;
    return ListStream<T>(std::make_shared<detail::LiveSource<T>>(std::move(state)));
}

// The first list of a stream (one-shot searches); the stream ends afterwards.
template <class T> QCoro::Task<std::vector<T>> firstList(ListStream<T> stream) {
    struct Wait {
        std::optional<std::vector<T>> rows;
        std::exception_ptr error;
        bool ended = false;
        QObject context;
    };
    auto w = std::make_shared<Wait>();
    // Resumed by whichever of list, error or end comes first.
    struct Awaiter {
        std::shared_ptr<Wait> w;
        ListStream<T>* stream;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            auto resume = [w = w, h]() mutable {
                if (w->ended) return;
                w->ended = true;
                QMetaObject::invokeMethod(
                    &w->context, [h] { h.resume(); }, Qt::QueuedConnection);
            };
            stream->listen(
                [w = w, resume](const std::vector<T>& rows) mutable {
                    if (!w->rows) w->rows = rows;
                    resume();
                },
                [w = w, resume](std::exception_ptr e) mutable {
                    w->error = e;
                    resume();
                },
                [resume]() mutable { resume(); });
        }
        void await_resume() {}
    };
    Awaiter awaiter{w, &stream};
    co_await awaiter;
    stream.cancel();
    if (w->error) std::rethrow_exception(w->error);
    co_return w->rows.value_or(std::vector<T>{});
}

}  // namespace qw
