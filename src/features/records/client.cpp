/*
 * Turns a stored client row into a plain value and back into a map, and derives what a client
 * shows: phone list, initials and avatar colour. fromRow flattens missing texts to "", so toMap
 * can no longer tell a null column from an empty one. normalizeClientPhones works on a raw map
 * instead of a Client, but reads and writes extra phones through the same two helpers.
 */
#include "features/records/client.h"

#include "core/json.h"

#include "core/job.h"
#include "features/records/feature_repo.h"
#include "ui/style/avatar_palette.h"

namespace qw {

Client Client::fromRow(const ClientsTableData& r) {
    Client c;
    c.id = r.id;
    c.userId = r.userId;
    c.name = r.name;
    c.email = r.email.value_or(QString());
    c.phone = r.phone.value_or(QString());
    c.countryCode = r.countryCode.value_or(QString());
    c.extraPhones = parseExtraPhones(r.extraPhones);
    c.company = r.company.value_or(QString());
    c.address = r.address.value_or(QString());
    c.city = r.city.value_or(QString());
    c.state = r.state.value_or(QString());
    c.zipCode = r.zipCode.value_or(QString());
    c.notes = r.notes.value_or(QString());
    c.taxNumber = r.taxNumber.value_or(QString());
    c.totalJobs = r.totalJobs;
    c.totalRevenue = r.totalRevenue;
    c.userEmail = r.userEmail.value_or(QString());
    c.searchName = r.searchName.value_or(QString());
    c.createdAt = storedTimeOrNow(r.createdAt);
    c.lastContactAt = storedTime(r.lastContactAt);
    c.updatedAt = storedTime(r.updatedAt);
    c.recordNo = r.recordNo;
    return c;
}

Client Client::withStats(qint64 jobs, double revenue) const {
    Client c = *this;
    c.totalJobs = jobs;
    c.totalRevenue = revenue;
    return c;
}

Json Client::toMap() const {
    auto text = [](const QString& t) { return Json(t.toStdString()); };
    auto instant = [](const std::optional<Instant>& t) {
        const std::optional<QString> iso = toUtcIsoOrNull(t);
        return iso ? Json(iso->toStdString()) : Json();
    };
    Json m = Json::object();
    m["id"] = text(id);
    m["user_id"] = text(userId);
    m["name"] = text(name);
    m["email"] = text(email);
    m["phone"] = text(phone);
    m["country_code"] = text(countryCode);
    m["extra_phones"] = extraPhonesToJson(extraPhones);
    m["company"] = text(company);
    m["address"] = text(address);
    m["city"] = text(city);
    m["state"] = text(state);
    m["zip_code"] = text(zipCode);
    m["notes"] = text(notes);
    m["tax_number"] = text(taxNumber);
    m["total_jobs"] = totalJobs;
    m["total_revenue"] = double(totalRevenue);
    m["user_email"] = text(userEmail);
    m["search_name"] = text(searchName);
    m["created_at"] = text(toUtcIso(createdAt));
    m["last_contact_at"] = instant(lastContactAt);
    m["updated_at"] = instant(updatedAt);
    return m;
}

QStringList Client::allPhones() const {
    QStringList out;
    auto add = [&out](const QString& number) {
        const QString t = number.trimmed();
        // Only the number text is compared, so the same digits under two country codes are listed
        // once.
        if (!t.isEmpty() && !out.contains(t)) out << t;
    };
    add(phone);
    for (const ExtraPhone& p : extraPhones) add(p.phone);
    return out;
}

namespace {

// The first character, a surrogate pair kept whole.
QString firstCharacter(const QString& s) {
    // A high surrogate without its partner counts as one unit, and the size test keeps at(1) in
    // range.
    if (s.isEmpty()) return {};
    const qsizetype n = s.size() > 1 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate() ? 2 : 1;
    return s.left(n);
}

}  // namespace

QString initialsOf(const QString& name) {
    QStringList words;
    // Runs of spaces give empty pieces, which must go before counting: "Anna  Maria Berg" yields
    // three words and "AM".
    for (const QString& w : name.trimmed().split(QLatin1Char(' ')))
        if (!w.isEmpty()) words << w;
    if (words.size() >= 2) return (firstCharacter(words[0]) + firstCharacter(words[1])).toUpper();
    if (name.isEmpty()) return QStringLiteral("?");
    return firstCharacter(name).toUpper();
}

QColor avatarColorFor(const QString& name) {
    if (name.isEmpty()) return avatarFallbackColor();
    const QList<QColor>& palette = avatarPalette();
    // 31-multiplier hash of the UTF-16 units, wrapping at 32 bits: the same
    // for a name on every run, unlike Qt's seeded qHash.
    quint32 h = 0;
    // For "ab" the hash is 97, then 97 * 31 + 98 = 3105; with six colours the index is 3105 % 6 =
    // 3.
    for (QChar c : name) h = h * 31u + c.unicode();
    // The upper half of the range reads as negative. Widening to 64 bits first keeps the negation
    // below defined even for the lowest 32-bit value.
    const qint64 signedHash = qint32(h);
    return palette[(signedHash < 0 ? -signedHash : signedHash) % palette.size()];
}

void normalizeClientPhones(Json& map, bool forInsert) {
    // A partial map that does not mention extra phones stays untouched, main number included.
    if (!map.is_object() || !map.contains("extra_phones")) return;
    QList<ExtraPhone> extra = parseExtraPhones(map["extra_phones"]);
    std::optional<QString> main;
    if (map.contains("phone") && !map["phone"].is_null()) main = textFormOf(map["phone"]).trimmed();
    // An insert with an empty phone and extras A and B ends with phone A and extras B. An update
    // without the "phone" key promotes nothing, because the map does not say whether a main number
    // is already stored.
    if ((!main || main->isEmpty()) && !extra.isEmpty() && (forInsert || map.contains("phone"))) {
        const ExtraPhone first = extra.takeFirst();
        map["phone"] = first.phone.toStdString();
        // The country always moves with its number; null replaces any code the map held for the
        // former main number.
        map["country_code"] = first.countryCode.isEmpty() ? Json() : Json(first.countryCode.toStdString());
    }
    const Json list = extraPhonesToJson(extra);
    // An update keeps the explicit null, so that the map says the list is now empty; an insert has
    // nothing to clear.
    if (list.is_null() && forInsert)
        map.erase("extra_phones");
    else
        map["extra_phones"] = list;
}

}  // namespace qw
