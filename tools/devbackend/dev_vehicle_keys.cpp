/*
 * Answers questions about vehicle keys from a JSON base held in memory and takes in users'
 * suggestions through a table. Loading fills the records and texts, and each call then goes
 * through answer, which logs the body, picks a branch by its "op" and scans the base linearly. One
 * mutex guards the base, the request log and the failure countdown, so tests can inspect or arm
 * them while calls arrive.
 */
#include "dev_vehicle_keys.h"

#include "dev_backend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <algorithm>

namespace qw::dev {

namespace {
QString textAt(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}
}  // namespace

// Compatibility decomposition splits an accented letter into base letter and mark, and the mark is
// skipped without opening a gap, so the word stays whole. A gap is written only before the next
// kept character, which collapses runs and drops leading and trailing ones: "Ünit-7 (B)" gives
// "unit 7 b". Letters outside a-z that don't decompose to it act as gaps, so a name made only of
// them folds to an empty string.
QString foldKeyBaseName(const QString& text) {
    QString out;
    bool gap = false;
    for (const QChar c : text.normalized(QString::NormalizationForm_KD).toLower()) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (gap && !out.isEmpty()) out += ' ';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

void VehicleKeyStandIn::load(const Json& base) {
    std::lock_guard<std::mutex> g(lock_);
    // A missing list becomes an empty one, so loading replaces the old base completely and never
    // merges with it.
    records_ = base.is_object() && base.contains("records") ? base["records"] : Json::array();
    texts_ = base.is_object() && base.contains("texts") ? base["texts"] : Json::array();
}

void VehicleKeyStandIn::loadFolder(DevBackend& backend, const QString& dir) {
    QFile file(dir + "/key_base.json");
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.fileName().toStdString());
    // With exceptions switched off, bad JSON comes back as a discarded value, which the next check
    // turns into the documented error.
    const Json base = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (base.is_discarded() || !base.is_object()) throw std::runtime_error("the key base is not a JSON object");
    // load takes the mutex itself and the mutex is not recursive, so this function must not hold
    // it here.
    load(base);
    const QDir photos(dir + "/photos");
    QMimeDatabase mimes;
    QDirIterator it(photos.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile photo(path);
        if (!photo.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
        // The object name is relative to the photos folder: photos/a/b.jpg is stored as a/b.jpg.
        backend.putObject("vehicle-key-images", photos.relativeFilePath(path), photo.readAll(),
                          mimes.mimeTypeForFile(path).name());
    }
}

std::vector<Json> VehicleKeyStandIn::requests() const {
    // The copy is made under the lock, so the caller can walk it while new calls are logged.
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

void VehicleKeyStandIn::clearRequests() {
    std::lock_guard<std::mutex> g(lock_);
    requests_.clear();
}

void VehicleKeyStandIn::failTextsCall(int n) {
    std::lock_guard<std::mutex> g(lock_);
    failTextsIn_ = n;
}

FunctionReply VehicleKeyStandIn::answer(const Json& body) {
    std::lock_guard<std::mutex> g(lock_);
    // Logged before any check, so refused and deliberately failed calls show up in requests() too.
    requests_.push_back(body);
    // A body that is not an object leaves op empty and ends at the unknown op reply. Inside the
    // branches the body is therefore an object, which body.value() needs in order not to throw.
    const QString op = body.is_object() ? textAt(body, "op") : QString();
    if (op == "lookup") {
        const QString make = textAt(body, "norm_make");
        const QString model = textAt(body, "norm_model");
        Json found = Json::array();
        // Only the record side is folded here; the caller must send names already folded by the
        // same rules. No match is still a 200, with an empty list.
        for (const Json& r : records_)
            if (r.is_object() && foldKeyBaseName(textAt(r, "make")) == make &&
                foldKeyBaseName(textAt(r, "model")) == model)
                found.push_back(r);
        return FunctionReply{200, Json{{"records", found}}};
    }
    if (op == "texts") {
        // Counts down once per "texts" call, before the arguments are checked. Armed with 2, the
        // first call leaves 1 and is answered, the second reaches 0 and fails, and later calls
        // skip the countdown.
        if (failTextsIn_ > 0 && --failTextsIn_ == 0) return FunctionReply{500, Json{{"error", "texts unavailable"}}};
        const Json tokens = body.value("tokens", Json());
        const Json locales = body.value("locales", Json());
        if (!tokens.is_array() || !locales.is_array())
            return FunctionReply{400, Json{{"error", "tokens and locales must be lists"}}};
        // Exactly 200 tokens pass and 201 are refused. The message spells the number out, so it
        // has to change together with the constant.
        if (tokens.size() > kKeyTextsPerCall) return FunctionReply{400, Json{{"error", "at most 200 tokens per call"}}};
        Json rows = Json::array();
        for (const Json& row : texts_) {
            if (!row.is_object()) continue;
            // Walking the base rather than the request means rows come back in base order, and a
            // token asked for twice doesn't double its rows.
            const bool asked = std::find(tokens.begin(), tokens.end(), row.value("token", Json())) != tokens.end();
            const bool inLocale =
                std::find(locales.begin(), locales.end(), row.value("locale", Json())) != locales.end();
            if (asked && inLocale) rows.push_back(row);
        }
        return FunctionReply{200, Json{{"rows", rows}}};
    }
    if (op == "labels") {
        const Json ids = body.value("ids", Json());
        if (!ids.is_array()) return FunctionReply{400, Json{{"error", "ids must be a list"}}};
        QStringList wanted;
        // Ids are compared as text, so the number 7 and the string "7" name the same record.
        for (const Json& id : ids)
            wanted << (id.is_string() ? QString::fromStdString(id.get<std::string>())
                                      : QString::fromStdString(id.dump()));
        Json rows = Json::array();
        for (const Json& r : records_) {
            if (!r.is_object() || !r.contains("id")) continue;
            const Json& id = r["id"];
            const QString key =
                id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::fromStdString(id.dump());
            if (!wanted.contains(key)) continue;
            Json row = Json::object();
            // Only these fields are returned, and one the record lacks is left out rather than
            // sent as null.
            for (const char* k : {"id", "make", "model", "year_from", "year_to", "key_name"})
                if (r.contains(k)) row[k] = r[k];
            rows.push_back(row);
        }
        return FunctionReply{200, Json{{"rows", rows}}};
    }
    return FunctionReply{400, Json{{"error", "unknown op"}}};
}

void registerVehicleKeyFunctions(DevBackend& backend, VehicleKeyStandIn& state) {
    // The handler keeps a reference to state, so state must outlive every call the backend can
    // make to it.
    backend.registerFunction("vehicle-keys", [&state](const Caller&, const Json& body) { return state.answer(body); });
    TableSpec suggestions;
    suggestions.name = "vehicle_key_suggestions";
    suggestions.insertOnly = true;
    // Users only add suggestions, always waiting for review; administrators list and decide them.
    suggestions.adminAccess = TableSpec::AdminAccess::all;
    // Assigns rather than fills a default, so a status sent by the client is overwritten.
    suggestions.fillFromCaller = [](const Caller&, Json& row) { row["status"] = "pending"; };
    suggestions.stampUpdatedAt = false;
    backend.registerTable(suggestions);
}

}  // namespace qw::dev
