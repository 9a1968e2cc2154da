#pragma once
// Shared pieces of the photo cut-out tests: the runtime and tiny models the build put
// beside the test program, photos made in memory, the log, and a scripted worker peer.
#include "core/log.h"
#include "platform/cutout/cutout_worker.h"
#include "support/photo_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qw::test {

inline QString tinyModelsDir() { return QStringLiteral(QW_TINY_CUTOUT_ASSETS); }

inline CutoutPaths tinyPaths() { return {onnxRuntimeLibraryPath(), tinyModelsDir()}; }

inline CutoutPaths missingLibraryPaths() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/lib/no-such-libonnxruntime.so.1"),
            tinyModelsDir()};
}

inline bool runtimeReady() {
    return QFile::exists(onnxRuntimeLibraryPath()) &&
           QFile::exists(modelAssetPath(tinyModelsDir(), QStringLiteral("assets/ml/birefnet/birefnet_lite.onnx")));
}

// Tests that run the real runtime skip when the set-up left it out; the set-up test
// fails for that under CI.
#define QW_REQUIRE_RUNTIME()                                                                                           \
    do {                                                                                                               \
        if (!::qw::test::runtimeReady()) GTEST_SKIP() << "ONNX Runtime or tiny models missing";                        \
    } while (0)

// Vertical bands of red (the tiny subject model looks only at red): `reds` from left to
// right, equal widths; green and blue fixed.
inline QImage redBands(int w, int h, const QList<int>& reds) {
    QImage image(w, h, QImage::Format_RGB32);
    auto* first = reinterpret_cast<QRgb*>(image.scanLine(0));
    for (int x = 0; x < w; ++x) first[x] = qRgb(reds[static_cast<qsizetype>(x) * reds.size() / w], 90, 40);
    for (int y = 1; y < h; ++y) std::copy(first, first + w, reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

inline uint8_t maskAt(const QByteArray& mask, int width, int x, int y) {
    return static_cast<uint8_t>(mask.at(static_cast<qsizetype>(y) * width + x));
}

// Log lines written since the capture began that start with `prefix`.
class LogCapture {
public:
    LogCapture() { log::clearRing(); }
    QStringList lines(const QString& prefix) const {
        QStringList out;
        for (const QString& line : log::recentLines())
            if (line.startsWith(prefix)) out << line;
        return out;
    }
};

// A model folder holding copies of the chosen tiny models only.
class ModelFolder {
public:
    explicit ModelFolder(const QStringList& assets) {
        for (const QString& asset : assets) {
            const QString target = modelAssetPath(dir_.path(), asset);
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(modelAssetPath(tinyModelsDir(), asset), target);
        }
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Stands in for the worker on the test thread: records commands, answers when told.
class ScriptedPeer {
public:
    ~ScriptedPeer() { delete commands_; }
    CutoutWorker::Launcher launcher() {
        return [this](CutoutPort* replies) -> std::function<void()> {
            ++launches;
            replies_ = replies;
            commands_ = new CutoutPort();
            QObject::connect(commands_, &CutoutPort::received, [this](const QVariant& m) { received << m.toList(); });
            replies->post(QVariant::fromValue(commands_));
            return [] {};
        };
    }
    void reply(const QVariant& id, const QVariant& result) { replies_->post(QVariantList{id, result}); }
    void post(const QVariant& message) { replies_->post(message); }

    int launches = 0;
    QList<QVariantList> received;

private:
    CutoutPort* replies_ = nullptr;
    CutoutPort* commands_ = nullptr;
};

}  // namespace qw::test
