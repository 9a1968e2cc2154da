/*
 * Opens a model file as an ONNX Runtime session and runs it on float tensors through the binding.
 * create picks the GPU or processor route, open configures and builds the session, and run copies
 * inputs into native memory, executes the model and copies the results out. Native handles and
 * buffers are held by scope guards, so a status that throws halfway still releases what was made.
 * The binding is used by reference and must outlive each session.
 */
#include "platform/cutout/ort_model_session.h"

#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace qw {

namespace {
constexpr int32_t kAllOptimisations = 99;
constexpr int32_t kSequential = 0;
}  // namespace

// Searches in order, so the first entry with the name wins. The reference points into entries and
// lasts only as long as they do.
const OrtOutput& OrtOutputs::at(const QString& name) const {
    for (const auto& [key, output] : entries)
        if (key == name) return output;
    throw OrtHatasi(QStringLiteral("output missing: ") + name);
}

// Keeps the count within 1 to 8: a 16-thread machine gets 8, a 6-thread one gets 6.
int OrtModelSession::intraOpThreads() { return std::clamp(QThread::idealThreadCount(), 1, 8); }

std::unique_ptr<OrtModelSession> OrtModelSession::create(const OrtBinding& binding, const QString& modelPath,
                                                         bool gpu) {
    // gpu is a wish, not a demand: without the provider function, or when the GPU session fails to
    // open, the processor is used. Only OrtHatasi leads to the second attempt; other exceptions,
    // such as a failed allocation, reach the caller.
    if (gpu && binding.appendDmlProvider()) {
        try {
            return open(binding, modelPath, true);
        } catch (const OrtHatasi&) {
            // The processor session below is the answer; nothing to report.
        }
    }
    return open(binding, modelPath, false);
}

std::unique_ptr<OrtModelSession> OrtModelSession::open(const OrtBinding& binding, const QString& modelPath, bool gpu) {
    auto* options = static_cast<OrtSessionOptionsHandle*>(binding.callForOut(
        [&](void** cell) { return binding.createSessionOptions(reinterpret_cast<OrtSessionOptionsHandle**>(cell)); }));
    // Set once the options exist, so it runs on failure and success alike; a created session no
    // longer needs them.
    const auto releaseOptions = qScopeGuard([&] { binding.releaseSessionOptions(options); });
    binding.check(binding.setSessionGraphOptimizationLevel(options, kAllOptimisations));
    binding.check(binding.setIntraOpNumThreads(options, intraOpThreads()));
    if (gpu) {
        // The DirectML provider requires memory patterns off and sequential execution, and both
        // must be set before the session is created.
        binding.check(binding.disableMemPattern(options));
        binding.check(binding.setSessionExecutionMode(options, kSequential));
        if (const auto append = binding.appendDmlProvider()) binding.check(append(options, 0));
    }
    const QByteArray path = modelPath.toUtf8();
    // One zero byte more than the path, which serves as its terminator.
    std::vector<char> nativePath(static_cast<std::size_t>(path.size()) + 1, '\0');
    std::memcpy(nativePath.data(), path.constData(), static_cast<std::size_t>(path.size()));
    auto* session = static_cast<OrtSessionHandle*>(binding.callForOut([&](void** cell) {
        return binding.createSession(nativePath.data(), options, reinterpret_cast<OrtSessionHandle**>(cell));
    }));
    return std::unique_ptr<OrtModelSession>(new OrtModelSession(binding, session, gpu));
}

// Takes over the session handle. gpu records the route that really opened, so it is false after a
// fallback.
OrtModelSession::OrtModelSession(const OrtBinding& binding, OrtSessionHandle* session, bool gpu)
    : binding_(binding), session_(session), usesGpu_(gpu) {}

OrtModelSession::~OrtModelSession() { release(); }

// Clearing the handle makes a second call harmless, including the one from the destructor, and
// lets run refuse a released session.
void OrtModelSession::release() {
    if (!session_) return;
    binding_.releaseSession(session_);
    session_ = nullptr;
}

const QStringList& OrtModelSession::inputNames() {
    // Read from the library on first use and then kept. If reading throws, nothing is stored and
    // the next call tries again.
    if (!inputNames_) inputNames_ = readNames(true);
    return *inputNames_;
}

const QStringList& OrtModelSession::outputNames() {
    if (!outputNames_) outputNames_ = readNames(false);
    return *outputNames_;
}

QStringList OrtModelSession::readNames(bool inputs) {
    std::size_t count = 0;
    binding_.check(inputs ? binding_.sessionGetInputCount(session_, &count)
                          : binding_.sessionGetOutputCount(session_, &count));
    OrtAllocatorHandle* allocator = nullptr;
    binding_.check(binding_.getAllocatorWithDefaultOptions(&allocator));
    QStringList names;
    for (std::size_t i = 0; i < count; ++i) {
        char* name = nullptr;
        binding_.check(inputs ? binding_.sessionGetInputName(session_, i, allocator, &name)
                              : binding_.sessionGetOutputName(session_, i, allocator, &name));
        // A failure to hand the name back is not worth losing the names for.
        const auto freeName = qScopeGuard([&] {
            // The status is released rather than passed to check, because an exception leaving a
            // guard's destructor would end the program.
            if (OrtStatusHandle* status = binding_.allocatorFree(allocator, name)) binding_.releaseStatus(status);
        });
        // Makes its own copy before the guard hands the native name back at the end of this pass.
        names.append(QString::fromUtf8(name));
    }
    return names;
}

std::vector<int64_t> OrtModelSession::outputShape(OrtValueHandle* value) {
    auto* info = static_cast<OrtTypeAndShapeHandle*>(binding_.callForOut([&](void** cell) {
        return binding_.getTensorTypeAndShape(value, reinterpret_cast<OrtTypeAndShapeHandle**>(cell));
    }));
    const auto releaseInfo = qScopeGuard([&] { binding_.releaseTensorTypeAndShapeInfo(info); });
    std::size_t count = 0;
    binding_.check(binding_.getDimensionsCount(info, &count));
    std::vector<int64_t> dims(count);
    // A scalar has no dimensions, so its shape stays empty and the second query is skipped.
    if (count > 0) binding_.check(binding_.getDimensions(info, dims.data(), count));
    return dims;
}

OrtOutputs OrtModelSession::run(const std::vector<OrtTensor>& inputs, const QStringList& outputNames) {
    if (!session_) throw OrtHatasi(QStringLiteral("session released"));
    const std::size_t n = inputs.size();
    const auto m = static_cast<std::size_t>(outputNames.size());
    std::vector<void*> buffers;
    // The slots start as null so that the guard can tell which values were created if a later step
    // throws.
    std::vector<OrtValueHandle*> inputValues(n, nullptr);
    std::vector<OrtValueHandle*> outputValues(m, nullptr);
    std::vector<const char*> inputNamePtrs(n, nullptr);
    std::vector<const char*> outputNamePtrs(m, nullptr);
    const auto cleanUp = qScopeGuard([&] {
        // Values go before buffers because the input tensors still point into those buffers.
        for (OrtValueHandle* value : inputValues)
            if (value) binding_.releaseValue(value);
        for (OrtValueHandle* value : outputValues)
            if (value) binding_.releaseValue(value);
        for (void* buffer : buffers) nativeFree(buffer);
    });
    const auto nativeName = [&](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        auto* name = static_cast<char*>(nativeAlloc(static_cast<std::size_t>(utf8.size()) + 1));
        // Registered at once, so the guard frees the name after the run or after a failure.
        buffers.push_back(name);
        std::memcpy(name, utf8.constData(), static_cast<std::size_t>(utf8.size()));
        return name;
    };

    for (std::size_t j = 0; j < n; ++j) {
        const OrtTensor& input = inputs[j];
        const std::size_t dataBytes = input.data.size() * sizeof(float);
        // This copy backs the tensor made below and stays alive until cleanUp, after the run has
        // finished.
        void* data = nativeAlloc(dataBytes);
        buffers.push_back(data);
        if (dataBytes > 0) std::memcpy(data, input.data.data(), dataBytes);
        auto* shape = static_cast<int64_t*>(nativeAlloc(input.shape.size() * sizeof(int64_t)));
        buffers.push_back(shape);
        std::copy(input.shape.begin(), input.shape.end(), shape);
        inputValues[j] = static_cast<OrtValueHandle*>(binding_.callForOut([&](void** cell) {
            return binding_.createTensorWithDataAsOrtValue(data, dataBytes, shape, input.shape.size(),
                                                           reinterpret_cast<OrtValueHandle**>(cell));
        }));
        inputNamePtrs[j] = nativeName(input.name);
    }
    for (std::size_t k = 0; k < m; ++k) outputNamePtrs[k] = nativeName(outputNames[static_cast<qsizetype>(k)]);

    // The output slots are still null here, so the library allocates the results and cleanUp
    // releases them.
    binding_.check(binding_.run(session_, inputNamePtrs.data(), inputValues.data(), n, outputNamePtrs.data(), m,
                                outputValues.data()));

    OrtOutputs result;
    for (std::size_t k = 0; k < m; ++k) {
        OrtOutput output;
        output.shape = outputShape(outputValues[k]);
        // Starting at 1 gives a scalar with an empty shape one element. A shape of 1, 3, 2, 2
        // gives 12, and a zero dimension gives 0, which leaves data empty.
        int64_t count = 1;
        for (int64_t d : output.shape) count *= d;
        const auto* data = static_cast<const float*>(
            binding_.callForOut([&](void** cell) { return binding_.getTensorMutableData(outputValues[k], cell); }));
        // Copied because the library's memory goes away with the value when run returns. Elements
        // are read as float, so the requested outputs must be float tensors.
        if (count > 0) output.data.assign(data, data + count);
        // Entries keep the order of outputNames, so results can be matched by position as well as
        // by name.
        result.entries.emplace_back(outputNames[static_cast<qsizetype>(k)], std::move(output));
    }
    return result;
}

}  // namespace qw
