#pragma once
// The key knowledge base side of the stand-in: the "vehicle-keys" function
// ("lookup" by folded make and model, "texts" of catalogue tokens per
// locale, "labels" of records by id), the table vehicle_key_suggestions
// (users add, administrators review) and the public bucket of key photos.
// The base itself is a fixture loaded from a folder.
#include "dev_rest.h"

#include <QString>
#include <mutex>
#include <vector>

namespace qw::dev {

class DevBackend;
struct FunctionReply;

inline constexpr int kKeyTextsPerCall = 200;

class VehicleKeyStandIn {
public:
    // {"records": [record objects], "texts": [{"token", "locale", "text"}]}.
    void load(const Json& base);
    // Loads <dir>/key_base.json and stores every file under <dir>/photos in the bucket
    // "vehicle-key-images" under its path below photos/. Throws std::runtime_error.
    void loadFolder(DevBackend& backend, const QString& dir);
    // Every body the function was called with, in order.
    std::vector<Json> requests() const;
    void clearRequests();
    // Test hook: the n-th "texts" call from now (1 = the next) answers 500.
    void failTextsCall(int n);
    FunctionReply answer(const Json& body);

private:
    mutable std::mutex lock_;
    Json records_ = Json::array();
    Json texts_ = Json::array();
    std::vector<Json> requests_;
    int failTextsIn_ = 0;
};

// How the stand-in folds a make or model before it compares: lower case,
// accents dropped, every other character a single space.
QString foldKeyBaseName(const QString& text);

void registerVehicleKeyFunctions(DevBackend& backend, VehicleKeyStandIn& state);

}  // namespace qw::dev
