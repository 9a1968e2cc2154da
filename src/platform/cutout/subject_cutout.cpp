/*
 * Puts requests to the shared CutoutWorker and turns its loosely typed replies into checked
 * values. A typical request starts a worker task, wraps it in withTimeout, awaits it, and turns an
 * exception or a passed limit into false or nullopt, so callers need no try block. Photo replies
 * also go through CutoutResult::fromReply, which compares byte counts with the stated size before
 * pixels are handed on. warmUp and samRelease await the worker without a limit.
 */
#include "platform/cutout/subject_cutout.h"

#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/log.h"

#include <exception>

namespace qw {

namespace {

// Callers pass std::current_exception() from inside a catch block; outside one that pointer would
// be null.
void logFailure(const char* operation, const std::exception_ptr& error) {
    debugLog(QStringLiteral("[SubjectCutout] %1 (masaüstü): ").arg(QLatin1String(operation)) + errorText(error));
}

// The worker's answer, or false after a failure or time-out, which is logged.
QCoro::Task<bool> answerOrFalse(QCoro::Task<bool> task, std::chrono::milliseconds limit, const char* operation) {
    try {
        auto timed = withTimeout(std::move(task), limit, QString::fromLatin1(operation));
        const bool answer = co_await std::move(timed);
        co_return answer;
    } catch (...) {
        logFailure(operation, std::current_exception());
    }
    co_return false;
}

}  // namespace

// A reply that is not a map becomes an empty map, so its width is an invalid QVariant and the type
// check below answers nullopt.
std::optional<CutoutResult> CutoutResult::fromReply(const QVariant& reply) {
    const QVariantMap map = reply.toMap();
    const QVariant width = map.value(QStringLiteral("width"));
    const QVariant height = map.value(QStringLiteral("height"));
    const QVariant rgba = map.value(QStringLiteral("rgba"));
    // Compares stored types instead of converting: the string "640" would pass toInt() but is
    // refused here.
    const auto isInt = [](const QVariant& v) {
        return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    };
    if (!isInt(width) || !isInt(height) || rgba.typeId() != QMetaType::QByteArray) return std::nullopt;
    CutoutResult result{width.toInt(), height.toInt(), rgba.toByteArray(), std::nullopt};
    if (result.width <= 0 || result.height <= 0) return std::nullopt;
    // The product is taken in 64 bits because 50000 x 50000 no longer fits an int. For 640 x 480
    // it is 307200 pixels, so rgba must hold 1228800 bytes and a mask 307200.
    const qint64 pixels = static_cast<qint64>(result.width) * result.height;
    if (result.rgba.size() != pixels * 4) return std::nullopt;
    const QVariant mask = map.value(QStringLiteral("mask"));
    if (mask.typeId() == QMetaType::QByteArray && mask.toByteArray().size() == pixels) result.mask = mask.toByteArray();
    return result;
}

SubjectCutout& SubjectCutout::instance() {
    static SubjectCutout cutout(CutoutWorker::instance());
    return cutout;
}

SubjectCutout::SubjectCutout(CutoutWorker& worker) : SubjectCutout(worker, Timeouts{}) {}

SubjectCutout::SubjectCutout(CutoutWorker& worker, Timeouts timeouts) : worker_(worker), timeouts_(timeouts) {}

void SubjectCutout::warmUp() {
    // The lambda captures nothing and takes the worker as a parameter. The lambda object dies at
    // the end of this statement while the coroutine may still be suspended; parameters live in the
    // coroutine frame, captures would not.
    auto warming = [](CutoutWorker& worker) -> QCoro::Task<void> {
        try {
            auto asked = worker.warmUp();
            co_await std::move(asked);
        } catch (...) {
            logFailure("warmUp", std::current_exception());
        }
    }(worker_);
    detach(std::move(warming), &worker_, QStringLiteral("SubjectCutout"));
}

// The second question is put only when the first is answered with false. Each has its own limit,
// so with the default 5000 ms the wait can reach about 10 seconds. An exception or time-out in the
// first gives false without asking the second.
QCoro::Task<bool> SubjectCutout::isAvailable() {
    try {
        auto cut = withTimeout(worker_.cutAvailable(), timeouts_.available, QStringLiteral("cutAvailable"));
        if (co_await std::move(cut)) co_return true;
        auto sam = withTimeout(worker_.samAvailable(), timeouts_.available, QStringLiteral("samAvailable"));
        const bool available = co_await std::move(sam);
        co_return available;
    } catch (...) {
        logFailure("isAvailable", std::current_exception());
    }
    co_return false;
}

QCoro::Task<std::optional<CutoutResult>> SubjectCutout::cut(QByteArray photo) {
    try {
        auto asked = withTimeout(worker_.cut(std::move(photo)), timeouts_.cut, QStringLiteral("cut"));
        const QVariant reply = co_await std::move(asked);
        co_return CutoutResult::fromReply(reply);
    } catch (...) {
        logFailure("cut", std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SubjectCutout::samAvailable() {
    auto answer = answerOrFalse(worker_.samAvailable(), timeouts_.available, "samAvailable");
    const bool available = co_await std::move(answer);
    co_return available;
}

// False covers both a worker that answered false and one that failed or ran out of time; the log
// is what tells them apart.
QCoro::Task<bool> SubjectCutout::samEncode() {
    auto answer = answerOrFalse(worker_.samEncode(), timeouts_.samEncode, "samEncode");
    const bool encoded = co_await std::move(answer);
    co_return encoded;
}

QCoro::Task<std::optional<QByteArray>> SubjectCutout::samSegment(QList<QPointF> points, QList<int> labels, int width,
                                                                 int height) {
    // Without points the worker is not asked at all.
    if (points.isEmpty()) co_return std::nullopt;
    QList<double> flat;
    flat.reserve(points.size() * 2);
    // Coordinates go out as alternating x and y: (10, 20) and (30, 40) become 10, 20, 30, 40.
    for (const QPointF& p : points) flat << p.x() << p.y();
    try {
        auto asked = withTimeout(worker_.samSegment(flat, labels), timeouts_.samSegment, QStringLiteral("samSegment"));
        const QVariant reply = co_await std::move(asked);
        const QVariant mask = reply.toMap().value(QStringLiteral("mask"));
        // The mask must hold one byte per pixel of the caller's width x height. Another type or
        // length falls through to nullopt without a log entry.
        if (mask.typeId() == QMetaType::QByteArray && mask.toByteArray().size() == static_cast<qint64>(width) * height)
            co_return mask.toByteArray();
    } catch (...) {
        logFailure("samSegment", std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<void> SubjectCutout::samRelease() {
    try {
        auto releasing = worker_.release();
        co_await std::move(releasing);
    } catch (...) {
        // Freeing models is best effort: nothing to tell anyone.
    }
}

}  // namespace qw
