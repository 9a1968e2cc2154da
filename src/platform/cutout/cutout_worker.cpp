/*
 * Moves cut-out work off the user-interface thread and hands the results back as awaitable tasks.
 * A request starts the worker thread on first use, waits for the worker's command port, files a
 * waiting slot under a fresh id and posts the command. The worker side runs it against the engine
 * and posts the id back with the result, and onMessage() uses that id to wake the matching caller.
 * The slots and start-up state belong to the CutoutWorker object's own thread; the two ports are
 * the crossing points. The port must be the first message, because requests stay suspended until
 * it arrives.
 */
#include "platform/cutout/cutout_worker.h"

#include "core/async.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace qw {

namespace {
// Longest side handed to the engine with each cut: a 4000x3000 photo is processed at 1600x1200.
constexpr int kMaxSide = 1600;
// How long a warmed-up model may wait for a cut before its session is dropped; a cut that comes
// earlier releases it itself.
constexpr std::chrono::seconds kIdleRelease{90};

// The answer fetchStatus() falls back on when the worker throws or replies with anything but a
// map.
const QMap<QString, bool> kNothingAvailable{{QStringLiteral("kesim"), false}, {QStringLiteral("sam"), false}};

class CutoutArgumentError : public AppException {
public:
    explicit CutoutArgumentError(QString text) : AppException(std::move(text)) {}
};

// Bool and double are refused on purpose, although QVariant would convert them quietly. Request
// ids travel as qint64, which is the LongLong case.
bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// Demands the exact type, since QVariant::value() would otherwise convert or return a default
// value without a word. An invalid variant has no type name, hence the "null" in the message.
template <typename T> T argumentOf(const QVariant& v, const char* expected) {
    if (v.metaType() != QMetaType::fromType<T>())
        throw CutoutArgumentError(QStringLiteral("type '%1' is not a subtype of type '%2'")
                                      .arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "null"),
                                           QString::fromLatin1(expected)));
    return v.value<T>();
}

QVariantList argumentList(const QVariant& arguments) { return argumentOf<QVariantList>(arguments, "QVariantList"); }

// The worker's own side: its command port, the runner, and the reply port it answers to.
class WorkerSide : public QObject {
public:
    // Must be constructed on the worker thread, so that the command port lives there and its
    // signal is emitted there. The port is posted at once, before a runner exists, which lets
    // callers queue commands while the engine is still being made.
    WorkerSide(CutoutPort* replyPort, QObject* owner)
        : QObject(owner), replyPort_(replyPort), commands_(new CutoutPort(this)) {
        connect(commands_, &CutoutPort::received, this, &WorkerSide::onCommand);
        replyPort_->post(QVariant::fromValue(commands_));
    }
    // Commands are queued, so none is read before the runner is in place.
    void listen(CutoutWorker::CommandRunner runner) { runner_ = std::move(runner); }

private:
    void onCommand(const QVariant& message) {
        if (message.metaType() != QMetaType::fromType<QVariantList>()) return;
        const QVariantList command = message.toList();
        // A message without the three expected parts gets no reply; request() builds exactly
        // three.
        if (command.size() != 3) return;
        QVariant result;
        // An exception must not escape into the event loop. Turning it into a null result also
        // means that the caller's slot is still answered.
        try {
            if (command[1].metaType() != QMetaType::fromType<QString>())
                throw CutoutArgumentError(QStringLiteral("command word is not text"));
            result = runner_(command[1].toString(), command[2]);
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[MasaustuKesim] ") + command[1].toString() + QStringLiteral(": ") +
                     errorText(error));
            result = QVariant();
        }
        // The id is returned untouched, as it is the asker's only key to the waiting slot.
        replyPort_->post(QVariantList{command[0], result});
    }

    CutoutPort* replyPort_;
    CutoutWorker::CommandRunner runner_;
    CutoutPort* commands_;
};

// The worker's entry point, run on its thread: the hand-shake, then the engine, then commands.
void cutoutWorkerMain(CutoutPort* replyPort, const std::function<CutoutWorker::CommandRunner()>& makeRunner,
                      QObject* owner) {
    // Owned by the given object, so deleting that owner also deletes the command port and the
    // runner with the engine it holds.
    auto* side = new WorkerSide(replyPort, owner);
    side->listen(makeRunner());
}

// Yields empty bytes for any other type, so callers test with isBuffer() first.
QByteArray materializeBytes(const QVariant& v) { return v.value<TransferBuffer>().bytes; }
bool isBuffer(const QVariant& v) { return v.metaType() == QMetaType::fromType<TransferBuffer>(); }
}  // namespace

// The queued call runs on the thread the port lives in, and never inside post() itself, even when
// both threads are the same. Messages still queued when the port is deleted are dropped with it.
void CutoutPort::post(QVariant message) {
    QMetaObject::invokeMethod(
        this, [this, message = std::move(message)] { emit received(message); }, Qt::QueuedConnection);
}

// A null result covers several cases: an unknown word, a command with nothing to return, and an
// engine call that gave no value.
QVariant runCutoutCommand(MasaustuKesim& engine, const QString& word, const QVariant& arguments) {
    if (word == QLatin1String("durum")) {
        QVariantMap map;
        const QMap<QString, bool> status = engine.status();
        // Rebuilt as a QVariantMap because fetchStatus() accepts exactly that type.
        for (auto it = status.begin(); it != status.end(); ++it) map.insert(it.key(), it.value());
        return map;
    }
    if (word == QLatin1String("isit")) {
        QElapsedTimer watch;
        watch.start();
        engine.birefnetSession();
        debugLog(QStringLiteral("[MasaustuKesim] olcum: ilk kesim modeli onceden yuklendi %1 ms").arg(watch.elapsed()));
        // Armed after the load, so the 90 seconds do not include the loading time.
        engine.armIdleRelease(kIdleRelease);
        return true;
    }
    if (word == QLatin1String("kes")) {
        const QVariantList args = argumentList(arguments);
        // QList::value() gives an invalid variant past the end, so a list that is too short ends
        // as a type error instead of an out-of-range read.
        const TransferBuffer photo = argumentOf<TransferBuffer>(args.value(0), "TransferBuffer");
        if (!isInteger(args.value(1)))
            throw CutoutArgumentError(
                QStringLiteral("type '%1' is not a subtype of type 'int'")
                    .arg(QString::fromLatin1(args.value(1).metaType().name() ? args.value(1).metaType().name()
                                                                             : "null")));
        const std::optional<CutOutcome> cut = engine.cut(photo.bytes, args.value(1).toInt());
        if (!cut) return {};
        // The order is width, height, RGBA, mask, and cut() reads it by position. The mask slot is
        // null when the model failed, while the pixels are still delivered.
        return QVariantList{cut->width, cut->height, QVariant::fromValue(TransferBuffer{cut->rgba}),
                            cut->mask ? QVariant::fromValue(TransferBuffer{*cut->mask}) : QVariant()};
    }
    if (word == QLatin1String("samOku")) return engine.loadSam();
    if (word == QLatin1String("samBol")) {
        const QVariantList args = argumentList(arguments);
        const auto points = argumentOf<QList<double>>(args.value(0), "QList<double>");
        const auto labels = argumentOf<QList<int>>(args.value(1), "QList<int>");
        const std::optional<QByteArray> mask = engine.samSegment(points, labels);
        if (!mask) return {};
        return QVariant::fromValue(TransferBuffer{*mask});
    }
    if (word == QLatin1String("birak")) {
        engine.releaseAll();
        return {};
    }
    return {};
}

CutoutWorker& CutoutWorker::instance() {
    // Held by pointer so that the post routine decides when it is deleted, not static destruction.
    // The first caller's thread becomes the one that receives replies.
    static CutoutWorker* worker = [] {
        auto* w = new CutoutWorker();
        // The worker thread must stop before the application object goes.
        qAddPostRoutine([] { delete &CutoutWorker::instance(); });
        return w;
    }();
    return *worker;
}

// Nothing runs until the returned launcher is called; that call creates the thread and returns the
// function that ends it.
CutoutWorker::Launcher CutoutWorker::threadLauncher(std::function<CommandRunner()> makeRunner) {
    return [makeRunner = std::move(makeRunner)](CutoutPort* replyPort) -> std::function<void()> {
        auto* thread = new QThread();
        thread->setObjectName(QStringLiteral("masaustu_kesim"));
        // Has no parent, because Qt refuses to move an object with a parent to another thread. All
        // worker-side objects hang below it.
        auto* anchor = new QObject();
        anchor->moveToThread(thread);
        thread->start();
        QMetaObject::invokeMethod(anchor,
                                  [anchor, replyPort, makeRunner] { cutoutWorkerMain(replyPort, makeRunner, anchor); });
        // The order matters: the anchor is deleted while the event loop still runs, then the loop
        // ends, and the thread object goes only after the thread has finished. The blocking call
        // waits for a running command and would deadlock if made from the worker thread itself.
        return [thread, anchor] {
            // The engine and its sessions go on the thread that made them.
            QMetaObject::invokeMethod(
                anchor, [anchor] { delete anchor; }, Qt::BlockingQueuedConnection);
            thread->quit();
            thread->wait();
            delete thread;
        };
    };
}

CutoutWorker::CutoutWorker(CutoutPaths paths)
    : CutoutWorker(threadLauncher([paths = std::move(paths)]() -> CommandRunner {
          // Runs on the worker thread when makeRunner is called. The runner holds the engine
          // through a shared pointer because std::function needs a copyable callable.
          auto engine = std::make_shared<MasaustuKesim>(paths);
          return [engine](const QString& word, const QVariant& arguments) {
              return runCutoutCommand(*engine, word, arguments);
          };
      })) {}

// Only wires up the reply port; the thread is not launched until the first request.
CutoutWorker::CutoutWorker(Launcher launcher) : launcher_(std::move(launcher)), replyPort_(new CutoutPort(this)) {
    connect(replyPort_, &CutoutPort::received, this, &CutoutWorker::onMessage);
}

CutoutWorker::~CutoutWorker() {
    // Stopping comes first, so the worker can no longer post to the reply port while the rest is
    // torn down. stop_ is empty if nothing was started or the launch failed.
    if (stop_) stop_();
    // Requests still waiting (one a time-out gave up on, one for a port that never came) end
    // with no answer, so their coroutines finish instead of staying suspended for good. What
    // resumes here touches only its own frame, never this worker.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, slot] : pending) slot.complete(QVariant());
    // Wakes requests still waiting for the hand-shake, which then return null. It has no effect if
    // the port had already arrived.
    commandPort_.complete(nullptr);
}

void CutoutWorker::start() {
    started_ = true;
    // A worker that could not start is not tried again: every request fails the same way.
    try {
        stop_ = launcher_(replyPort_);
    } catch (...) {
        startFailure_ = std::current_exception();
    }
}

void CutoutWorker::onMessage(const QVariant& message) {
    if (message.metaType() == QMetaType::fromType<CutoutPort*>()) {
        // Requests made before the hand-shake resume inside this call, in the order they began to
        // wait.
        commandPort_.complete(message.value<CutoutPort*>());
        return;
    }
    if (message.metaType() != QMetaType::fromType<QVariantList>()) return;
    const QVariantList reply = message.toList();
    // Only an integer id names a request; anything else would read as request 0.
    if (reply.size() != 2 || !isInteger(reply[0])) return;
    const auto it = pending_.find(reply[0].toLongLong());
    if (it == pending_.end()) return;
    Completion<QVariant> slot = it->second;
    // Erased before completing, because complete() resumes the caller at once and that caller may
    // issue a request that changes pending_. The copied slot keeps the shared state alive.
    pending_.erase(it);
    slot.complete(reply[1]);
}

// Must be called on this object's thread, as it changes pending_ and nextId_ without a lock. The
// first request gets id 0 and is woken by the reply [0, result].
QCoro::Task<QVariant> CutoutWorker::request(QString word, QVariant arguments) {
    if (!started_) start();
    if (startFailure_) std::rethrow_exception(startFailure_);
    CutoutPort* port = co_await commandPort_;
    if (!port) co_return QVariant();  // the worker went away before its thread answered
    const qint64 id = nextId_++;
    Completion<QVariant> slot;
    // The slot is filed before the command is posted, so a reply can always find it.
    pending_.emplace(id, slot);
    port->post(QVariantList{id, word, arguments});
    QVariant result = co_await slot;
    co_return result;
}

// Static, with the slot taken by value, so nothing after the await reads the worker, which may be
// gone by then. The slot is completed after failures too, otherwise callers of status() would wait
// forever.
QCoro::Task<QMap<QString, bool>> CutoutWorker::fetchStatus(CutoutWorker* self, Completion<QMap<QString, bool>> slot) {
    QMap<QString, bool> status = kNothingAvailable;
    try {
        auto asked = self->request(QStringLiteral("durum"));
        const QVariant result = co_await std::move(asked);
        if (result.metaType() == QMetaType::fromType<QVariantMap>()) {
            status.clear();
            const QVariantMap map = result.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) status.insert(it.key(), it.value().toBool());
        }
    } catch (...) {
        // The fallback stands for the rest of the run.
    }
    slot.complete(status);
    co_return status;
}

// Asks the worker once and keeps the answer for this object's lifetime, so model files added later
// go unnoticed. status_ is filled before the query starts, which makes callers that arrive
// meanwhile share the same slot.
QCoro::Task<QMap<QString, bool>> CutoutWorker::status() {
    if (!status_) {
        status_.emplace();
        detach(fetchStatus(this, *status_), this, QStringLiteral("MasaustuKesim"));
    }
    Completion<QMap<QString, bool>> slot = *status_;
    QMap<QString, bool> status = co_await slot;
    co_return status;
}

QCoro::Task<bool> CutoutWorker::cutAvailable() {
    auto asked = status();
    const QMap<QString, bool> map = co_await std::move(asked);
    co_return map.value(QStringLiteral("kesim"), false);
}

QCoro::Task<bool> CutoutWorker::samAvailable() {
    auto asked = status();
    const QMap<QString, bool> map = co_await std::move(asked);
    co_return map.value(QStringLiteral("sam"), false);
}

// Finishes once the load has been requested, not when the model is ready.
QCoro::Task<void> CutoutWorker::warmUp() {
    auto asked = cutAvailable();
    const bool available = co_await std::move(asked);
    if (!available) co_return;
    detach(request(QStringLiteral("isit")), this, QStringLiteral("MasaustuKesim"));
}

QCoro::Task<QVariant> CutoutWorker::cut(QByteArray photo) {
    const QVariantList arguments{QVariant::fromValue(TransferBuffer{std::move(photo)}), kMaxSide};
    auto asked = request(QStringLiteral("kes"), arguments);
    const QVariant result = co_await std::move(asked);
    // Null here means that the photo could not be decoded or the command failed.
    if (result.metaType() != QMetaType::fromType<QVariantList>()) co_return QVariant();
    const QVariantList list = result.toList();
    // Pixels are required, whereas a missing mask is an accepted outcome and becomes null below.
    if (!isBuffer(list.value(2))) throw CutoutArgumentError(QStringLiteral("the RGBA bytes are not a buffer"));
    QVariantMap map;
    map.insert(QStringLiteral("width"), list.value(0));
    map.insert(QStringLiteral("height"), list.value(1));
    map.insert(QStringLiteral("rgba"), materializeBytes(list.value(2)));
    map.insert(QStringLiteral("mask"),
               isBuffer(list.value(3)) ? QVariant(materializeBytes(list.value(3))) : QVariant());
    co_return QVariant(map);
}

QCoro::Task<bool> CutoutWorker::samEncode() {
    auto asked = request(QStringLiteral("samOku"));
    const QVariant result = co_await std::move(asked);
    // A failed command arrives as null, which the type test turns into false.
    co_return result.metaType() == QMetaType::fromType<bool>() && result.toBool();
}

QCoro::Task<QVariant> CutoutWorker::samSegment(QList<double> points, QList<int> labels) {
    // These exact list types are what the worker side checks for; a QVariantList of numbers would
    // be rejected there.
    const QVariantList arguments{QVariant::fromValue(points), QVariant::fromValue(labels)};
    auto asked = request(QStringLiteral("samBol"), arguments);
    const QVariant result = co_await std::move(asked);
    if (!isBuffer(result)) co_return QVariant();
    co_return QVariant(QVariantMap{{QStringLiteral("mask"), materializeBytes(result)}});
}

QCoro::Task<void> CutoutWorker::release() {
    // Avoids starting a thread and an engine merely to free nothing.
    if (!started_) co_return;
    auto asked = request(QStringLiteral("birak"));
    co_await std::move(asked);
}

}  // namespace qw
