/*
 * Opens the ONNX Runtime shared library by path, fetches its function table and turns each needed
 * entry into a typed call. Control starts in load, which opens the library, gets the table, then
 * creates the environment and the memory info that later session and tensor calls pass along. The
 * wrappers hand back the library's raw status, and the caller passes it to check, which turns a
 * failure into an exception, or releases it. The helpers at the top supply zero-filled native
 * memory and text conversion, on which the out cells and string terminators depend.
 */
#include "platform/cutout/ort_binding.h"

#include "core/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace qw {

namespace {
// The slot numbers below belong to this version, so the two change together. A library that does
// not offer it returns a null table, and load then throws.
constexpr uint32_t kApiVersion = 17;
// Counted in bytes, not characters; it also bounds the read when a text has no terminator.
constexpr std::size_t kMaxNativeText = 8192;

// Positions of the members we call in the version-17 table.
enum Slot : int {
    // Each value is a zero-based pointer index for member(). A wrong one still compiles but calls
    // a different function with the wrong arguments.
    kGetErrorMessage = 2,
    kCreateEnv = 3,
    kDisableTelemetryEvents = 6,
    kCreateSession = 7,
    kRun = 9,
    kCreateSessionOptions = 10,
    kSetSessionExecutionMode = 13,
    kDisableMemPattern = 17,
    kSetSessionGraphOptimizationLevel = 23,
    kSetIntraOpNumThreads = 24,
    kSessionGetInputCount = 30,
    kSessionGetOutputCount = 31,
    kSessionGetInputName = 36,
    kSessionGetOutputName = 37,
    kCreateTensorWithDataAsOrtValue = 49,
    kGetTensorMutableData = 51,
    kGetDimensionsCount = 61,
    kGetDimensions = 62,
    kGetTensorTypeAndShape = 65,
    kCreateCpuMemoryInfo = 69,
    kAllocatorFree = 76,
    kGetAllocatorWithDefaultOptions = 78,
    kReleaseStatus = 93,
    kReleaseSession = 95,
    kReleaseValue = 96,
    kReleaseTensorTypeAndShapeInfo = 99,
    kReleaseSessionOptions = 100,
};

constexpr int32_t kLogLevelWarning = 2;
// The element type given for each tensor made here, which is why the session code passes float
// data only.
constexpr int32_t kFloatElement = 1;
constexpr int32_t kDeviceAllocator = 0;
constexpr int32_t kDefaultMemory = 0;

// Mirrors the start of the library's own struct, so the order of the two pointers matters: getApi
// is read from the first position.
struct ApiBase {
    const void* (*getApi)(uint32_t version);
    const char* (*getVersionString)();
};

// A text as NUL-terminated UTF-8 in native memory, freed when the holder goes.
struct NativeText {
    explicit NativeText(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // The extra byte is the terminator. It is already zero because nativeAlloc clears the
        // block: "quillworth" copies 10 bytes into a block of 11.
        data = static_cast<char*>(nativeAlloc(static_cast<std::size_t>(utf8.size()) + 1));
        std::memcpy(data, utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    ~NativeText() { nativeFree(data); }
    // A copy would share the pointer and free it twice.
    NativeText(const NativeText&) = delete;
    NativeText& operator=(const NativeText&) = delete;
    char* data;
};

// dlerror clears the error as it returns it, so call this once, straight after the failing call.
// With no pending error the fallback text is used.
QString dlText() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}
}  // namespace

CutoutPaths CutoutPaths::standard() { return {onnxRuntimeLibraryPath(), assetsDir()}; }

QString onnxRuntimeLibraryPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/libonnxruntime.so.1");
}

// The root already is the assets folder, so the 7 characters of "assets/" are dropped first: root
// "/opt/app/assets" with "assets/ml/a.onnx" gives "/opt/app/assets/ml/a.onnx". A path without the
// prefix is joined unchanged. Whether the file exists is not checked.
QString modelAssetPath(const QString& assetsRoot, const QString& assetPath) {
    QString relative = assetPath;
    if (relative.startsWith(QStringLiteral("assets/"))) relative.remove(0, 7);
    return QDir(assetsRoot).filePath(relative);
}

NativeAllocationError::NativeAllocationError(std::size_t bytes)
    : AppException(QStringLiteral("Could not allocate %1 bytes.").arg(bytes)) {}

// Throws instead of returning null, so callers use the block without a test. Callers also depend
// on the zero fill, for terminators and for out cells that start as null.
void* nativeAlloc(std::size_t bytes) {
    // calloc(0) may give null; a zero-length block is still a block.
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!block) throw NativeAllocationError(bytes);
    return block;
}

// For blocks from nativeAlloc only; null is accepted. Names allocated by the library go back
// through allocatorFree instead.
void nativeFree(void* block) { std::free(block); }

// The result is a copy, so the native text may be released right afterwards, as check does.
QString readNativeText(const char* address) {
    if (!address) return {};
    const std::size_t length = strnlen(address, kMaxNativeText);
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder(QByteArrayView(address, static_cast<qsizetype>(length)));
}

std::unique_ptr<OrtBinding> OrtBinding::load(const QString& libraryPath) {
    // Clears any older error so that dlText reports one from this load.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookup for libraries opened afterwards.
    void* library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw NativeLibraryError(dlText());
    // Nothing is kept from a failed load; the library stays mapped, as ONNX Runtime
    // does not support being unloaded.
    using GetApiBase = const ApiBase* (*)();
    auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
    if (!getApiBase) throw NativeLibraryError(dlText());
    const ApiBase* base = getApiBase();
    const void* api = base ? base->getApi(kApiVersion) : nullptr;
    if (!api) throw OrtHatasi(QStringLiteral("OrtApi 17 yok"));

    // The constructor is private, so make_unique cannot be used. The object exists before its
    // environment does because the steps below already need its member, check and callForOut.
    std::unique_ptr<OrtBinding> binding(new OrtBinding(api, library));
    {
        // Must stay alive during the CreateEnv call; the enclosing block frees it right after.
        const NativeText logId(QStringLiteral("quillworth"));
        using CreateEnv = OrtStatusHandle* (*)(int32_t, const char*, void**);
        const auto createEnv = binding->member<CreateEnv>(kCreateEnv);
        binding->env_ = static_cast<OrtEnvHandle*>(
            binding->callForOut([&](void** cell) { return createEnv(kLogLevelWarning, logId.data, cell); }));
    }
    try {
        using DisableTelemetry = OrtStatusHandle* (*)(OrtEnvHandle*);
        // check has already released the failed status when it throws, so the empty handler leaves
        // nothing behind.
        binding->check(binding->member<DisableTelemetry>(kDisableTelemetryEvents)(binding->env_));
    } catch (const OrtHatasi&) {
        // Telemetry that cannot be turned off does not stop the cut-out.
    }
    using CreateCpuMemoryInfo = OrtStatusHandle* (*)(int32_t, int32_t, void**);
    const auto createInfo = binding->member<CreateCpuMemoryInfo>(kCreateCpuMemoryInfo);
    // Describes ordinary processor memory; createTensorWithDataAsOrtValue passes it to say where
    // the caller's data lies.
    binding->memoryInfo_ = static_cast<OrtMemoryInfoHandle*>(
        binding->callForOut([&](void** cell) { return createInfo(kDeviceAllocator, kDefaultMemory, cell); }));
    return binding;
}

OrtBinding::OrtBinding(const void* api, void* library) : api_(api), library_(library) {}

// The environment and memory info live as long as the process: the library is never unloaded.
OrtBinding::~OrtBinding() = default;

// The table is a struct made up of function pointers, so it can be indexed as an array: slot 9 is
// the tenth pointer. The cast is unchecked, so Fn must match the C signature exactly.
template <typename Fn> Fn OrtBinding::member(int slot) const {
    return reinterpret_cast<Fn>(static_cast<void* const*>(api_)[slot]);
}

void OrtBinding::check(OrtStatusHandle* status) const {
    if (!status) return;
    using GetErrorMessage = const char* (*)(const OrtStatusHandle*);
    // The message belongs to the status, so it is copied before the status is released.
    const QString message = readNativeText(member<GetErrorMessage>(kGetErrorMessage)(status));
    releaseStatus(status);
    throw OrtHatasi(message);
}

void* OrtBinding::callForOut(const std::function<OrtStatusHandle*(void** cell)>& call) const {
    auto* cell = static_cast<void**>(nativeAlloc(sizeof(void*)));
    // Frees only the cell, both on a throw and on return; the value is read out before the guard
    // runs. What the cell pointed to becomes the caller's to release.
    const auto freeCell = qScopeGuard([cell] { nativeFree(cell); });
    check(call(cell));
    return *cell;
}

OrtStatusHandle* OrtBinding::createSession(const char* path, OrtSessionOptionsHandle* options,
                                           OrtSessionHandle** out) const {
    using Fn = OrtStatusHandle* (*)(OrtEnvHandle*, const char*, OrtSessionOptionsHandle*, OrtSessionHandle**);
    return member<Fn>(kCreateSession)(env_, path, options, out);
}

OrtStatusHandle* OrtBinding::run(OrtSessionHandle* session, const char* const* inputNames,
                                 OrtValueHandle* const* inputs, std::size_t inputCount, const char* const* outputNames,
                                 std::size_t outputCount, OrtValueHandle** outputs) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionHandle*, const void*, const char* const*, OrtValueHandle* const*,
                                    std::size_t, const char* const*, std::size_t, OrtValueHandle**);
    // The null argument stands for the run options and selects the defaults. Null entries in
    // outputs ask the library to allocate those values, which the caller must then release.
    return member<Fn>(kRun)(session, nullptr, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
}

OrtStatusHandle* OrtBinding::createSessionOptions(OrtSessionOptionsHandle** out) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionOptionsHandle**);
    return member<Fn>(kCreateSessionOptions)(out);
}

OrtStatusHandle* OrtBinding::setSessionExecutionMode(OrtSessionOptionsHandle* options, int32_t mode) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionOptionsHandle*, int32_t);
    return member<Fn>(kSetSessionExecutionMode)(options, mode);
}

OrtStatusHandle* OrtBinding::disableMemPattern(OrtSessionOptionsHandle* options) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionOptionsHandle*);
    return member<Fn>(kDisableMemPattern)(options);
}

OrtStatusHandle* OrtBinding::setSessionGraphOptimizationLevel(OrtSessionOptionsHandle* options, int32_t level) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionOptionsHandle*, int32_t);
    return member<Fn>(kSetSessionGraphOptimizationLevel)(options, level);
}

OrtStatusHandle* OrtBinding::setIntraOpNumThreads(OrtSessionOptionsHandle* options, int32_t threads) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionOptionsHandle*, int32_t);
    return member<Fn>(kSetIntraOpNumThreads)(options, threads);
}

OrtStatusHandle* OrtBinding::sessionGetInputCount(OrtSessionHandle* session, std::size_t* out) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionHandle*, std::size_t*);
    return member<Fn>(kSessionGetInputCount)(session, out);
}

OrtStatusHandle* OrtBinding::sessionGetOutputCount(OrtSessionHandle* session, std::size_t* out) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionHandle*, std::size_t*);
    return member<Fn>(kSessionGetOutputCount)(session, out);
}

// The name is allocated with the given allocator and must be returned to that same one through
// allocatorFree.
OrtStatusHandle* OrtBinding::sessionGetInputName(OrtSessionHandle* session, std::size_t index,
                                                 OrtAllocatorHandle* allocator, char** out) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionHandle*, std::size_t, OrtAllocatorHandle*, char**);
    return member<Fn>(kSessionGetInputName)(session, index, allocator, out);
}

OrtStatusHandle* OrtBinding::sessionGetOutputName(OrtSessionHandle* session, std::size_t index,
                                                  OrtAllocatorHandle* allocator, char** out) const {
    using Fn = OrtStatusHandle* (*)(OrtSessionHandle*, std::size_t, OrtAllocatorHandle*, char**);
    return member<Fn>(kSessionGetOutputName)(session, index, allocator, out);
}

// The value borrows data instead of copying it, so the buffer must outlive the value. The size is
// in bytes: a 1 x 3 x 2 x 2 tensor has 12 floats, so 48.
OrtStatusHandle* OrtBinding::createTensorWithDataAsOrtValue(void* data, std::size_t bytes, const int64_t* shape,
                                                            std::size_t dimensions, OrtValueHandle** out) const {
    using Fn = OrtStatusHandle* (*)(OrtMemoryInfoHandle*, void*, std::size_t, const int64_t*, std::size_t, int32_t,
                                    OrtValueHandle**);
    return member<Fn>(kCreateTensorWithDataAsOrtValue)(memoryInfo_, data, bytes, shape, dimensions, kFloatElement, out);
}

// The pointer leads into the value's own memory and is valid only until releaseValue.
OrtStatusHandle* OrtBinding::getTensorMutableData(OrtValueHandle* value, void** out) const {
    using Fn = OrtStatusHandle* (*)(OrtValueHandle*, void**);
    return member<Fn>(kGetTensorMutableData)(value, out);
}

OrtStatusHandle* OrtBinding::getDimensionsCount(OrtTypeAndShapeHandle* info, std::size_t* out) const {
    using Fn = OrtStatusHandle* (*)(OrtTypeAndShapeHandle*, std::size_t*);
    return member<Fn>(kGetDimensionsCount)(info, out);
}

// dims must have room for count entries; take count from getDimensionsCount first.
OrtStatusHandle* OrtBinding::getDimensions(OrtTypeAndShapeHandle* info, int64_t* dims, std::size_t count) const {
    using Fn = OrtStatusHandle* (*)(OrtTypeAndShapeHandle*, int64_t*, std::size_t);
    return member<Fn>(kGetDimensions)(info, dims, count);
}

// The info is a separate object that the caller gives back with releaseTensorTypeAndShapeInfo.
OrtStatusHandle* OrtBinding::getTensorTypeAndShape(OrtValueHandle* value, OrtTypeAndShapeHandle** out) const {
    using Fn = OrtStatusHandle* (*)(OrtValueHandle*, OrtTypeAndShapeHandle**);
    return member<Fn>(kGetTensorTypeAndShape)(value, out);
}

OrtStatusHandle* OrtBinding::allocatorFree(OrtAllocatorHandle* allocator, void* block) const {
    using Fn = OrtStatusHandle* (*)(OrtAllocatorHandle*, void*);
    return member<Fn>(kAllocatorFree)(allocator, block);
}

// This allocator belongs to the library and is not released by the caller.
OrtStatusHandle* OrtBinding::getAllocatorWithDefaultOptions(OrtAllocatorHandle** out) const {
    using Fn = OrtStatusHandle* (*)(OrtAllocatorHandle**);
    return member<Fn>(kGetAllocatorWithDefaultOptions)(out);
}

// The release functions return no status, so they can run in clean-up code without a check.
void OrtBinding::releaseStatus(OrtStatusHandle* status) const {
    member<void (*)(OrtStatusHandle*)>(kReleaseStatus)(status);
}

void OrtBinding::releaseSession(OrtSessionHandle* session) const {
    member<void (*)(OrtSessionHandle*)>(kReleaseSession)(session);
}

void OrtBinding::releaseValue(OrtValueHandle* value) const { member<void (*)(OrtValueHandle*)>(kReleaseValue)(value); }

void OrtBinding::releaseTensorTypeAndShapeInfo(OrtTypeAndShapeHandle* info) const {
    member<void (*)(OrtTypeAndShapeHandle*)>(kReleaseTensorTypeAndShapeInfo)(info);
}

void OrtBinding::releaseSessionOptions(OrtSessionOptionsHandle* options) const {
    member<void (*)(OrtSessionOptionsHandle*)>(kReleaseSessionOptions)(options);
}

OrtBinding::AppendDmlProvider OrtBinding::appendDmlProvider() const {
    // A separate flag remembers that the lookup was done, since a null result is a valid answer
    // and would otherwise repeat the search on each call.
    if (!dmlLooked_) {
        dmlLooked_ = true;
        dml_ = reinterpret_cast<AppendDmlProvider>(dlsym(library_, "OrtSessionOptionsAppendExecutionProvider_DML"));
    }
    return dml_;
}

}  // namespace qw
