#pragma once
// The one door the rest of the program uses to cut a photo out: every operation bounds
// its wait, logs a failure under "[SubjectCutout]" and answers false or null instead of
// throwing.
#include "platform/cutout/cutout_worker.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QVariant>

#include <chrono>
#include <optional>

namespace qw {

struct CutoutResult {
    int width = 0;
    int height = 0;
    QByteArray rgba;                 // exactly 4 x width x height
    std::optional<QByteArray> mask;  // exactly width x height when present

    // A worker reply map, or nothing when its size or bytes do not add up. A mask of
    // the wrong length is dropped.
    static std::optional<CutoutResult> fromReply(const QVariant& reply);
};

class SubjectCutout {
public:
    struct Timeouts {
        std::chrono::milliseconds available{5000};
        std::chrono::milliseconds cut{120'000};
        std::chrono::milliseconds samEncode{90'000};
        std::chrono::milliseconds samSegment{20'000};
    };

    static SubjectCutout& instance();
    explicit SubjectCutout(CutoutWorker& worker);
    SubjectCutout(CutoutWorker& worker, Timeouts timeouts);

    void warmUp();
    QCoro::Task<bool> isAvailable();
    QCoro::Task<std::optional<CutoutResult>> cut(QByteArray photo);
    QCoro::Task<bool> samAvailable();
    QCoro::Task<bool> samEncode();
    QCoro::Task<std::optional<QByteArray>> samSegment(QList<QPointF> points, QList<int> labels, int width, int height);
    QCoro::Task<void> samRelease();

private:
    CutoutWorker& worker_;
    Timeouts timeouts_;
};

}  // namespace qw
