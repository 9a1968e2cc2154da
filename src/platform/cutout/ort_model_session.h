#pragma once
// One ONNX Runtime inference session over float tensors.
#include "core/log.h"
#include "platform/cutout/ort_binding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace qw {

struct OrtTensor {
    QString name;
    std::vector<int64_t> shape;
    std::vector<float> data;  // row-major for the shape
};

struct OrtOutput {
    std::vector<int64_t> shape;
    std::vector<float> data;  // product of the dimensions (1 for an empty shape)
};

// The outputs of a run, in the order they were asked for.
struct OrtOutputs {
    std::vector<std::pair<QString, OrtOutput>> entries;
    // Throws OrtHatasi when the run did not give `name`.
    const OrtOutput& at(const QString& name) const;
};

class OrtModelSession {
public:
    // With `gpu` and a GPU provider in the library, a GPU session is tried first and a CPU one
    // after an OrtHatasi; otherwise a CPU session. Errors of the CPU attempt reach the caller.
    static std::unique_ptr<OrtModelSession> create(const OrtBinding& binding, const QString& modelPath,
                                                   bool gpu = false);
    // One creation attempt.
    static std::unique_ptr<OrtModelSession> open(const OrtBinding& binding, const QString& modelPath, bool gpu);
    ~OrtModelSession();
    OrtModelSession(const OrtModelSession&) = delete;
    OrtModelSession& operator=(const OrtModelSession&) = delete;

    bool usesGpu() const { return usesGpu_; }
    bool released() const { return session_ == nullptr; }
    void release();

    const QStringList& inputNames();
    const QStringList& outputNames();

    // Copies the inputs into native memory, runs, and copies the asked outputs back. Every
    // native value and buffer of the run is released on every path.
    OrtOutputs run(const std::vector<OrtTensor>& inputs, const QStringList& outputNames);

    // The logical processors, clamped to 1..8.
    static int intraOpThreads();

private:
    OrtModelSession(const OrtBinding& binding, OrtSessionHandle* session, bool gpu);
    QStringList readNames(bool inputs);
    std::vector<int64_t> outputShape(OrtValueHandle* value);

    const OrtBinding& binding_;
    OrtSessionHandle* session_;
    bool usesGpu_;
    std::optional<QStringList> inputNames_;
    std::optional<QStringList> outputNames_;
};

// Runs `body` on the session `getSession` gives. When a GPU session fails with OrtHatasi
// the model is moved to the processor (`disableGpu`, `release`) and the body runs once more.
template <typename Result, typename GetSession, typename Release, typename DisableGpu, typename Body>
Result runWithGpuFallback(GetSession getSession, Release release, DisableGpu disableGpu, Body body) {
    OrtModelSession& session = getSession();
    try {
        return body(session);
    } catch (const OrtHatasi& error) {
        if (!session.usesGpu()) throw;
        debugLog(QStringLiteral("[MasaustuKesim] ekran karti hata verdi, islemciye geciliyor: ") + error.toString());
    }
    disableGpu();
    release();
    return body(getSession());
}

}  // namespace qw
