#pragma once
// The ONNX Runtime C library, opened by path at run time and called only through
// its version-17 function table. The declarations below are our own: each member
// we call is read from the table at its position.
#include "core/errors.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace qw {

// Opaque handles of the library.
struct OrtEnvHandle;
struct OrtStatusHandle;
struct OrtSessionHandle;
struct OrtSessionOptionsHandle;
struct OrtValueHandle;
struct OrtMemoryInfoHandle;
struct OrtAllocatorHandle;
struct OrtTypeAndShapeHandle;

// Where the library and the model files are looked for. The program uses
// standard(); tests point the worker at other files.
struct CutoutPaths {
    QString library;     // full path of libonnxruntime.so.1
    QString assetsRoot;  // the assets folder; model asset paths start with "assets/"
    static CutoutPaths standard();
};

// <program folder>/lib/libonnxruntime.so.1
QString onnxRuntimeLibraryPath();
// The file of an asset such as "assets/ml/birefnet/birefnet_lite.onnx" below `assetsRoot`.
QString modelAssetPath(const QString& assetsRoot, const QString& assetPath);

// The library could not be opened or lacks an exported function.
class NativeLibraryError : public AppException {
public:
    explicit NativeLibraryError(QString text) : AppException(std::move(text)) {}
};

// A native allocation that failed: "Could not allocate N bytes.".
class NativeAllocationError : public AppException {
public:
    explicit NativeAllocationError(std::size_t bytes);
};

// Zero-filled native memory; freed with nativeFree.
void* nativeAlloc(std::size_t bytes);
void nativeFree(void* block);

// The text at a native address: empty for null, at most 8192 bytes, malformed
// UTF-8 replaced rather than rejected.
QString readNativeText(const char* address);

class OrtBinding {
public:
    // Opens the library at `libraryPath`, asks for API 17 and makes the one environment
    // (telemetry off) and the CPU memory info. Throws NativeLibraryError or OrtHatasi;
    // a failed load keeps nothing.
    static std::unique_ptr<OrtBinding> load(const QString& libraryPath);
    ~OrtBinding();
    OrtBinding(const OrtBinding&) = delete;
    OrtBinding& operator=(const OrtBinding&) = delete;

    // Returns for null; otherwise reads the message, releases the status and throws OrtHatasi.
    void check(OrtStatusHandle* status) const;
    // Runs `call` with a zero-filled out cell, checks its status and returns what it left there.
    void* callForOut(const std::function<OrtStatusHandle*(void** cell)>& call) const;

    OrtEnvHandle* env() const { return env_; }
    OrtMemoryInfoHandle* cpuMemoryInfo() const { return memoryInfo_; }

    // Members of the table, by their C signatures.
    OrtStatusHandle* createSession(const char* path, OrtSessionOptionsHandle* options, OrtSessionHandle** out) const;
    OrtStatusHandle* run(OrtSessionHandle* session, const char* const* inputNames, OrtValueHandle* const* inputs,
                         std::size_t inputCount, const char* const* outputNames, std::size_t outputCount,
                         OrtValueHandle** outputs) const;
    OrtStatusHandle* createSessionOptions(OrtSessionOptionsHandle** out) const;
    OrtStatusHandle* setSessionExecutionMode(OrtSessionOptionsHandle* options, int32_t mode) const;
    OrtStatusHandle* disableMemPattern(OrtSessionOptionsHandle* options) const;
    OrtStatusHandle* setSessionGraphOptimizationLevel(OrtSessionOptionsHandle* options, int32_t level) const;
    OrtStatusHandle* setIntraOpNumThreads(OrtSessionOptionsHandle* options, int32_t threads) const;
    OrtStatusHandle* sessionGetInputCount(OrtSessionHandle* session, std::size_t* out) const;
    OrtStatusHandle* sessionGetOutputCount(OrtSessionHandle* session, std::size_t* out) const;
    OrtStatusHandle* sessionGetInputName(OrtSessionHandle* session, std::size_t index, OrtAllocatorHandle* allocator,
                                         char** out) const;
    OrtStatusHandle* sessionGetOutputName(OrtSessionHandle* session, std::size_t index, OrtAllocatorHandle* allocator,
                                          char** out) const;
    OrtStatusHandle* createTensorWithDataAsOrtValue(void* data, std::size_t bytes, const int64_t* shape,
                                                    std::size_t dimensions, OrtValueHandle** out) const;
    OrtStatusHandle* getTensorMutableData(OrtValueHandle* value, void** out) const;
    OrtStatusHandle* getDimensionsCount(OrtTypeAndShapeHandle* info, std::size_t* out) const;
    OrtStatusHandle* getDimensions(OrtTypeAndShapeHandle* info, int64_t* dims, std::size_t count) const;
    OrtStatusHandle* getTensorTypeAndShape(OrtValueHandle* value, OrtTypeAndShapeHandle** out) const;
    OrtStatusHandle* allocatorFree(OrtAllocatorHandle* allocator, void* block) const;
    OrtStatusHandle* getAllocatorWithDefaultOptions(OrtAllocatorHandle** out) const;
    void releaseStatus(OrtStatusHandle* status) const;
    void releaseSession(OrtSessionHandle* session) const;
    void releaseValue(OrtValueHandle* value) const;
    void releaseTensorTypeAndShapeInfo(OrtTypeAndShapeHandle* info) const;
    void releaseSessionOptions(OrtSessionOptionsHandle* options) const;

    // The exported GPU provider function; empty when the library has none (always on Linux).
    using AppendDmlProvider = OrtStatusHandle* (*)(OrtSessionOptionsHandle*, int32_t);
    AppendDmlProvider appendDmlProvider() const;

private:
    OrtBinding(const void* api, void* library);
    template <typename Fn> Fn member(int slot) const;

    const void* api_;
    void* library_;
    OrtEnvHandle* env_ = nullptr;
    OrtMemoryInfoHandle* memoryInfo_ = nullptr;
    mutable bool dmlLooked_ = false;
    mutable AppendDmlProvider dml_ = nullptr;
};

}  // namespace qw
