/*
 * Turns a stored property row into the value the screens read and back into the backend's JSON,
 * and works out unit names, unit renames and the look of a property type. fromRow replaces most
 * nulls with "" or 0, so toJson sends those replacements; client_id, client_name and updated_at
 * are the ones that can go out as null. The remaining functions are pure lookups and comparisons
 * that need no Property at hand.
 */
#include "features/records/property.h"

#include "core/job.h"
#include "core/label_text.h"
#include "features/records/feature_repo.h"
#include "ui/style/property_style.h"

namespace qw {

Property Property::fromRow(const PropertiesTableData& r) {
    Property p;
    p.id = r.id;
    p.userId = r.userId;
    p.name = r.name;
    p.address = r.address;
    p.city = r.city.value_or(QString());
    p.state = r.state.value_or(QString());
    p.zipCode = r.zipCode.value_or(QString());
    p.propertyType = r.propertyType;
    p.clientId = r.clientId;
    p.clientName = r.clientName;
    p.notes = r.notes.value_or(QString());
    p.unitCount = r.unitCount.value_or(0);
    p.units = textListFromJson(r.units);
    p.images = textListFromJson(r.images);
    p.pdfs = textListFromJson(r.pdfs);
    p.userEmail = r.userEmail.value_or(QString());
    p.searchName = r.searchName.value_or(QString());
    // An unreadable creation time becomes the moment of reading, so reading such a row twice can
    // give two different values. updatedAt stays empty instead.
    p.createdAt = storedTimeOrNow(r.createdAt);
    p.updatedAt = storedTime(r.updatedAt);
    p.recordNo = r.recordNo;
    return p;
}

// recordNo is left out on purpose of the map's shape: it is read from the row but has no key here.
// unit_count is sent as held, not counted from units.
Json Property::toJson() const {
    const auto textOrNull = [](const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(); };
    const auto list = [](const QStringList& items) {
        Json out = Json::array();
        for (const QString& s : items) out.push_back(s.toStdString());
        return out;
    };
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["user_id"] = userId.toStdString();
    m["name"] = name.toStdString();
    m["address"] = address.toStdString();
    m["city"] = city.toStdString();
    m["state"] = state.toStdString();
    m["zip_code"] = zipCode.toStdString();
    m["property_type"] = propertyType.toStdString();
    m["client_id"] = textOrNull(clientId);
    m["client_name"] = textOrNull(clientName);
    m["notes"] = notes.toStdString();
    m["unit_count"] = unitCount;
    m["units"] = list(units);
    m["images"] = list(images);
    m["pdfs"] = list(pdfs);
    m["user_email"] = userEmail.toStdString();
    m["search_name"] = searchName.toStdString();
    m["created_at"] = toUtcIso(createdAt).toStdString();
    m["updated_at"] = textOrNull(toUtcIsoOrNull(updatedAt));
    return m;
}

QString propertyInfoText(const QString& name, const QString& address) { return joinWithDash(address, name); }

QStringList parseUnitNames(const Json& value) {
    Json list = value;
    if (value.is_string()) {
        // The last argument turns parse exceptions off, so malformed text comes back as a
        // discarded value. The text ["A","B"] gives two names, while A, B is not JSON and gives
        // none.
        list = Json::parse(value.get<std::string>(), nullptr, false);
        if (list.is_discarded()) return {};
    }
    // Also catches a text that decodes to a single value, such as "5".
    if (!list.is_array()) return {};
    QStringList out;
    for (const Json& e : list) out << textFormOf(e);
    return out;
}

// Compares the lists position by position up to the shorter length. {A, B} to {A, C} gives B -> C;
// {A, B} to {X, A, B} gives nothing, because A and B are both still present.
std::vector<std::pair<QString, QString>> unitRenames(const QStringList& oldUnits, const QStringList& newUnits) {
    QStringList o;
    QStringList n;
    for (const QString& u : oldUnits) o << u.trimmed();
    for (const QString& u : newUnits) n << u.trimmed();
    std::vector<std::pair<QString, QString>> renames;
    for (qsizetype i = 0; i < std::min(o.size(), n.size()); ++i) {
        if (o[i].isEmpty() || n[i].isEmpty() || o[i] == n[i]) continue;
        if (n.contains(o[i]) || o.contains(n[i])) continue;
        // Keeps one entry per old name: {A, A} to {B, C} first records A -> B, then overwrites it
        // with A -> C.
        const auto same = std::find_if(renames.begin(), renames.end(), [&](const auto& r) { return r.first == o[i]; });
        if (same != renames.end())
            same->second = n[i];
        else
            renames.emplace_back(o[i], n[i]);
    }
    return renames;
}

namespace {
struct TypeLook {
    const char* key;
    const char* icon;
    const ColorRole* colour;
};
// The first row doubles as the fallback of typeLook, so residential has to stay on top.
const TypeLook kTypeLooks[] = {
    {"properties.type_residential", "home", &PropertyPalette::residential},
    {"properties.type_commercial", "business", &PropertyPalette::commercial},
    {"properties.type_apartment", "apartment", &PropertyPalette::apartment},
    {"properties.type_office", "domain", &PropertyPalette::office},
    {"properties.type_industrial", "factory", &PropertyPalette::industrial},
    {"properties.type_retail", "storefront", &PropertyPalette::retail},
};
const TypeLook& typeLook(const QString& type) {
    for (const TypeLook& t : kTypeLooks)
        if (type == QLatin1String(t.key)) return t;
    return kTypeLooks[0];
}
}  // namespace

QString propertyTypeIcon(const QString& type) { return QString::fromLatin1(typeLook(type).icon); }

// The table holds a pointer to the role, and current() is read at each call, so no fixed colour is
// kept here.
QColor propertyTypeColor(const QString& type) { return typeLook(type).colour->current(); }

}  // namespace qw
