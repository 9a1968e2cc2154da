#pragma once
// The cut-out worker: the models run on a thread of their own with its own event loop,
// one command at a time; the user-interface side talks to it only through messages.
//
//   command  [id, word, arguments]  user interface -> worker
//   reply    [id, result]            worker -> user interface (result null after a failure)
//   hand-shake: the worker's command port, once, first
//
// Photos, RGBA bytes and masks cross as TransferBuffer, shared rather than copied.
#include "platform/cutout/masaustu_kesim.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVariant>

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

// A mailbox: post() from any thread; received() is emitted on the port's own thread.
class CutoutPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void post(QVariant message);

signals:
    void received(const QVariant& message);
};

// The worker side of one command. Throws for arguments of the wrong type.
QVariant runCutoutCommand(MasaustuKesim& engine, const QString& word, const QVariant& arguments);

// A value that several coroutines can wait for; set once.
template <typename T> class Completion {
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    bool done() const { return state_->value.has_value(); }
    void complete(T value) {
        if (done()) return;
        state_->value = std::move(value);
        const auto waiters = std::move(state_->waiters);
        state_->waiters.clear();
        for (auto waiter : waiters) waiter.resume();
    }
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        T await_resume() const { return *state->value; }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class CutoutWorker : public QObject {
    Q_OBJECT
public:
    // What runs a command on the worker's thread.
    using CommandRunner = std::function<QVariant(const QString& word, const QVariant& arguments)>;
    // Starts the worker side: it must post its command port to `replyPort` first. Returns
    // what stops it again.
    using Launcher = std::function<std::function<void()>(CutoutPort* replyPort)>;

    static CutoutWorker& instance();

    // The engine on a thread named "masaustu_kesim".
    explicit CutoutWorker(CutoutPaths paths = CutoutPaths::standard());
    explicit CutoutWorker(Launcher launcher);
    ~CutoutWorker() override;

    // A launcher running `makeRunner()`'s runner on a worker thread (made on that thread).
    static Launcher threadLauncher(std::function<CommandRunner()> makeRunner);

    QCoro::Task<QVariant> request(QString word, QVariant arguments = {});
    QCoro::Task<QMap<QString, bool>> status();
    QCoro::Task<bool> cutAvailable();
    QCoro::Task<bool> samAvailable();
    QCoro::Task<void> warmUp();
    // {"width", "height", "rgba", "mask" (bytes or null)}, or null.
    QCoro::Task<QVariant> cut(QByteArray photo);
    QCoro::Task<bool> samEncode();
    // {"mask": bytes}, or null.
    QCoro::Task<QVariant> samSegment(QList<double> points, QList<int> labels);
    QCoro::Task<void> release();

    bool started() const { return started_; }
    int pendingCount() const { return static_cast<int>(pending_.size()); }

private:
    void start();
    void onMessage(const QVariant& message);
    static QCoro::Task<QMap<QString, bool>> fetchStatus(CutoutWorker* self, Completion<QMap<QString, bool>> slot);

    Launcher launcher_;
    std::function<void()> stop_;
    CutoutPort* replyPort_;
    bool started_ = false;
    std::exception_ptr startFailure_;
    Completion<CutoutPort*> commandPort_;
    std::map<qint64, Completion<QVariant>> pending_;
    qint64 nextId_ = 0;
    std::optional<Completion<QMap<QString, bool>>> status_;
};

}  // namespace qw
