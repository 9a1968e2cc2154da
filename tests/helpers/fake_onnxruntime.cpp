// A library in ONNX Runtime's place. Built twice: without QW_FAKE_ORT_API it offers no C API
// of the version asked for (a runtime too old for the program); with it, a version-17 table
// whose telemetry switch fails, and a record of what the binding asked of it.
#include <cstdint>
#include <string>

struct FakeOrtApiBase {
    const void* (*getApi)(uint32_t version);
    const char* (*getVersionString)();
};

namespace {

const char* version() { return "1.0.0"; }

#ifdef QW_FAKE_ORT_API
struct Status {
    const char* message;
};
Status telemetryRefused{"telemetry stays on"};
int releasedStatuses = 0;
std::string environment;
int envHandle = 0;
int memoryInfoHandle = 0;

const char* errorMessage(const Status* status) { return status->message; }
Status* createEnv(int32_t level, const char* logId, void** out) {
    environment = std::to_string(level) + " " + logId;
    *out = &envHandle;
    return nullptr;
}
Status* disableTelemetry(void*) { return &telemetryRefused; }
Status* createCpuMemoryInfo(int32_t, int32_t, void** out) {
    *out = &memoryInfoHandle;
    return nullptr;
}
void releaseStatus(Status*) { ++releasedStatuses; }

void* table[101] = {};
const void* api(uint32_t wanted) {
    if (wanted != 17) return nullptr;
    table[2] = reinterpret_cast<void*>(&errorMessage);
    table[3] = reinterpret_cast<void*>(&createEnv);
    table[6] = reinterpret_cast<void*>(&disableTelemetry);
    table[69] = reinterpret_cast<void*>(&createCpuMemoryInfo);
    table[93] = reinterpret_cast<void*>(&releaseStatus);
    return table;
}
#else
const void* api(uint32_t) { return nullptr; }
#endif

const FakeOrtApiBase base{api, version};

}  // namespace

extern "C" __attribute__((visibility("default"))) const FakeOrtApiBase* OrtGetApiBase();
extern "C" const FakeOrtApiBase* OrtGetApiBase() { return &base; }

#ifdef QW_FAKE_ORT_API
extern "C" __attribute__((visibility("default"))) int fakeOrtReleasedStatuses();
extern "C" int fakeOrtReleasedStatuses() { return releasedStatuses; }
extern "C" __attribute__((visibility("default"))) const char* fakeOrtEnvironment();
extern "C" const char* fakeOrtEnvironment() { return environment.c_str(); }
#endif
