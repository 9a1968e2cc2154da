/*
 * Suggests and normalises vehicle makes and models from a local catalogue, and looks vehicles up
 * online by VIN or Dutch plate. loadLocalData or loadFrom has to succeed before the suggestions
 * return anything; until then they are empty and names are merely trimmed. Catalogue names are
 * folded once at load, and typed text is folded the same way before it is compared. The online
 * lookups do not use the catalogue, only the configured hosts and an HTTP getter that falls back
 * to plainHttpGet.
 */
#include "features/vehicles/vehicle_service.h"

#include "core/json.h"

#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/records/vin_rules.h"

#include <QFile>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {

constexpr qsizetype kMaxSuggestions = 50;
// The catalogue files' own column names.
constexpr const char* kMakeIdKey = "12858";
constexpr const char* kMakeNameKey = "#1 ALPINE CUSTOMS";
constexpr const char* kModelMakeKey = "689";
constexpr const char* kModelNameKey = "S\" Series";

std::unique_ptr<VehicleService>& vehicleServiceSlot() {
    static std::unique_ptr<VehicleService> service;
    return service;
}

// Parsing runs with exceptions off, so broken text comes back as a discarded value and raises the
// same error as JSON that is no list.
Json catalogueList(const QByteArray& text, const char* what) {
    Json list = Json::parse(text.toStdString(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) throw std::runtime_error(std::string(what) + " is no JSON list");
    return list;
}

// The text of a row's value; none when the row has no such value.
std::optional<QString> rowText(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || row[key].is_null()) return std::nullopt;
    return textFormOf(row[key]);
}

QByteArray readAsset(const QString& name) {
    QFile file(assetsDir() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((file.fileName() + QStringLiteral(": ") + file.errorString()).toStdString());
    return file.readAll();
}

Json textOrNull(const Json& row, const char* key) {
    const std::optional<QString> t = rowText(row, key);
    return t ? Json(t->toStdString()) : Json();
}

}  // namespace

// An unset or blank variable leaves the default host in place.
VehicleRegistryHosts VehicleRegistryHosts::fromEnv(const QMap<QString, QString>& env) {
    VehicleRegistryHosts h;
    const QString vpic = env.value(QStringLiteral("VPIC_BASE_URL")).trimmed();
    const QString rdw = env.value(QStringLiteral("RDW_BASE_URL")).trimmed();
    if (!vpic.isEmpty()) h.vpic = vpic;
    if (!rdw.isEmpty()) h.rdw = rdw;
    return h;
}

VehicleService& VehicleService::instance() {
    if (!vehicleServiceSlot()) vehicleServiceSlot() = std::make_unique<VehicleService>();
    return *vehicleServiceSlot();
}

// Destroys the shared service, so references obtained from instance() before this call dangle; the
// next instance() call builds an empty one.
void VehicleService::resetInstance() { vehicleServiceSlot().reset(); }

void VehicleService::clear() {
    makes_.clear();
    modelsByMake_.clear();
    loaded_ = false;
}

// Does nothing once a catalogue is loaded. Failures are logged and not passed on; loaded_ then
// stays false, so a later call tries the files again.
void VehicleService::loadLocalData() {
    if (loaded_) return;
    try {
        if (!loadFrom(readAsset(QStringLiteral("makes.json")), readAsset(QStringLiteral("models.json"))))
            throw std::runtime_error("the catalogue files are no JSON lists");
    } catch (...) {
        debugLog(QStringLiteral("VehicleService loadLocalData error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: VehicleService::loadLocalData"));
        clear();
    }
}

// Replaces the whole catalogue or leaves it empty, never half filled: the old data goes first, an
// error clears what was read so far, and loaded_ is set last. Rows without a name are skipped,
// while a missing id is stored as an empty string.
bool VehicleService::loadFrom(const QByteArray& makesText, const QByteArray& modelsText) {
    clear();
    try {
        const Json makes = catalogueList(makesText, "makes");
        const Json models = catalogueList(modelsText, "models");
        makes_.reserve(makes.size());
        for (const Json& row : makes) {
            const std::optional<QString> name = rowText(row, kMakeNameKey);
            if (!name) continue;
            makes_.push_back({rowText(row, kMakeIdKey).value_or(QString()), *name, normalizeSearchText(*name)});
        }
        // Grouped by the make's id once, so a make's models are found before any folding.
        for (const Json& row : models) {
            const std::optional<QString> name = rowText(row, kModelNameKey);
            if (!name) continue;
            modelsByMake_[rowText(row, kModelMakeKey).value_or(QString())].push_back(
                {*name, normalizeSearchText(*name)});
        }
    } catch (const std::exception&) {
        clear();
        return false;
    }
    loaded_ = true;
    return true;
}

// Matches anywhere in the name, in catalogue order, and stops at kMaxSuggestions. Empty input
// gives no makes, whereas suggestModels treats empty input as no filter.
QStringList VehicleService::suggestMakes(const QString& typed) const {
    QStringList out;
    if (!loaded_ || typed.isEmpty()) return out;
    const QString folded = normalizeSearchText(typed);
    for (const MakeRow& m : makes_) {
        if (!m.folded.contains(folded)) continue;
        out << m.name;
        if (out.size() == kMaxSuggestions) break;
    }
    return out;
}

// Needs an exact match of the folded name. The pointer leads into makes_ and is valid only until
// the catalogue is cleared or loaded again.
const VehicleService::MakeRow* VehicleService::findMake(const QString& folded) const {
    for (const MakeRow& m : makes_)
        if (m.folded == folded) return &m;
    return nullptr;
}

// The make must match a catalogue name in full after folding; a partly typed make gives no models.
QStringList VehicleService::suggestModels(const QString& make, const QString& typed) const {
    QStringList out;
    if (!loaded_ || make.isEmpty()) return out;
    const MakeRow* row = findMake(normalizeSearchText(make));
    if (!row) return out;
    const auto models = modelsByMake_.constFind(row->id);
    if (models == modelsByMake_.cend()) return out;
    const QString folded = typed.isEmpty() ? QString() : normalizeSearchText(typed);
    for (const ModelRow& m : *models) {
        if (!typed.isEmpty() && !m.folded.contains(folded)) continue;
        out << m.name;
        if (out.size() == kMaxSuggestions) break;
    }
    return out;
}

QString VehicleService::canonicalMake(const QString& make) const {
    const QString trimmed = make.trimmed();
    if (trimmed.isEmpty() || !loaded_) return trimmed;
    const MakeRow* row = findMake(normalizeSearchText(trimmed));
    return row ? row->name : trimmed;
}

std::pair<QString, QString> VehicleService::canonicalMakeModel(const QString& make, const QString& model) const {
    const QString m = make.trimmed();
    QString rest = model.trimmed();
    if (!m.isEmpty() && !rest.isEmpty()) {
        const QString foldedMake = normalizeSearchText(m);
        // Drops a make repeated in front of the model: "BMW" with "BMW 320i" leaves "320i". If
        // nothing would remain, as with the model "BMW", the text is kept.
        if (!foldedMake.isEmpty() && normalizeSearchText(rest).startsWith(foldedMake)) {
            const QString cut = rest.mid(m.size()).trimmed();
            if (!cut.isEmpty()) rest = cut;
        }
    }
    return {canonicalMake(m), rest};
}

// The VIN is percent-encoded so that a slash, space or question mark in it cannot change the path
// or start the query.
QString VehicleService::vpicUrl(const QString& base, const QString& vin) {
    return base + QStringLiteral("/api/vehicles/DecodeVinValuesExtended/") +
           QString::fromLatin1(QUrl::toPercentEncoding(vin)) + QStringLiteral("?format=json");
}

// Keeps ASCII letters and digits only, so "ab-12-cd" gives "AB12CD". This also keeps quotes and
// spaces out of the quoted value in rdwUrl.
QString VehicleService::rdwPlate(const QString& plate) {
    QString out;
    for (const QChar c : plate) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) out += c.toUpper();
    }
    return out;
}

QString VehicleService::rdwUrl(const QString& base, const QString& plate) {
    return base + QStringLiteral("/resource/m9d7-ebf2.json?$where=kenteken=%27") + rdwPlate(plate) +
           QStringLiteral("%27");
}

// A status other than 200 or an empty result list gives none, but a body that is not JSON makes
// the parse throw to the awaiting caller. The service must outlive the task, since a member
// coroutine keeps only the this pointer.
QCoro::Task<std::optional<Json>> VehicleService::decodeVinOnline(QString vin, std::chrono::milliseconds timeout) const {
    const HttpGetter get = get_ ? get_ : HttpGetter(&plainHttpGet);
    QCoro::Task<HttpGetResult> request = get(vpicUrl(hosts_.vpic, vin), timeout);
    const HttpGetResult reply = co_await std::move(request);
    if (reply.status != 200) co_return std::nullopt;
    const Json body = Json::parse(reply.body.toStdString());
    if (!body.is_object() || !body.contains("Results") || !body["Results"].is_array() || body["Results"].empty())
        co_return std::nullopt;
    const Json& r = body["Results"][0];
    const QString code = rowText(r, "ErrorCode").value_or(QString());
    // A reported error code is only logged; the fields that did arrive are still returned.
    if (!code.isEmpty() && code != QLatin1String("0"))
        debugLog(QStringLiteral("[VehicleService] VIN decode warning: ") + rowText(r, "ErrorText").value_or(QString()));
    Json out = Json::object();
    out["Make"] = textOrNull(r, "Make");
    out["Model"] = textOrNull(r, "Model");
    out["ModelYear"] = textOrNull(r, "ModelYear");
    co_return out;
}

// Unlike decodeVinOnline, this catches its errors: a failed request or malformed answer is logged
// and gives none, the same as an unknown plate. A plate without usable characters returns before
// any request is made.
QCoro::Task<std::optional<Json>> VehicleService::lookupDutchPlate(QString plate,
                                                                  std::chrono::milliseconds timeout) const {
    const QString kenteken = rdwPlate(plate);
    if (kenteken.isEmpty()) co_return std::nullopt;
    try {
        const HttpGetter get = get_ ? get_ : HttpGetter(&plainHttpGet);
        QCoro::Task<HttpGetResult> request = get(rdwUrl(hosts_.rdw, kenteken), timeout);
        const HttpGetResult reply = co_await std::move(request);
        if (reply.status != 200) co_return std::nullopt;
        const Json rows = Json::parse(reply.body.toStdString());
        if (!rows.is_array()) throw std::runtime_error("the register's answer is no JSON list");
        if (rows.empty()) co_return std::nullopt;
        Json out = Json::object();
        // All four keys are set in the result, with null for those the row lacks, so readers need
        // not test for presence.
        for (const char* key : {"datum_eerste_toelating", "merk", "handelsbenaming", "eerste_kleur"})
            out[key] = rows[0].is_object() && rows[0].contains(key) ? rows[0][key] : Json();
        co_return out;
    } catch (...) {
        debugLog(QStringLiteral("[VehicleService] RDW fetch error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

}  // namespace qw
