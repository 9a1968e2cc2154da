/*
 * Turns the typed property form into a JSON column map and carries the save through as one
 * coroutine. New photos and PDFs are uploaded first, their returned paths join the stored ones in
 * the map, and then the row is updated or inserted and its history written. An edit reads the old
 * row before it writes, because the history note and the attachment counts compare the old state
 * with the new. The helpers above the coroutine work on their arguments alone and share only
 * constant tables and one limit on unit fields.
 */
#include "features/properties/property_save.h"

#include "core/errors.h"
#include "core/stored_file_name.h"
#include "core/translations.h"
#include "features/attachments/dropped_files.h"
#include "features/forms/form_helpers.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace qw {

namespace {

// The limit of both unit field counts. The unit_count that propertyChangeMap stores does not go
// through it.
constexpr int kMaxUnitFields = 999;

// A text of spaces alone also becomes null, not an empty string.
Json trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json() : Json(t.toStdString());
}

// Unlike trimmedOrNull, this keeps a present but empty text as an empty string; only a missing one
// becomes null.
Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// A map that is no object, a missing key and a null all read as an empty text, so callers need no
// checks of their own. The contains test has to come before map[key], because a constant map
// cannot add the key it lacks.
QString jsonText(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return QString();
    return textFormOf(map[key]);
}

// Gives the translation key of a column's label. A column without an entry comes back as its own
// name, so a new column still gets some label in the note.
QString propertyFieldLabel(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("name"), QStringLiteral("properties.field_name")},
        {QStringLiteral("address"), QStringLiteral("properties.field_address")},
        {QStringLiteral("city"), QStringLiteral("properties.field_city")},
        {QStringLiteral("state"), QStringLiteral("properties.field_state")},
        {QStringLiteral("zip_code"), QStringLiteral("properties.field_zip")},
        {QStringLiteral("property_type"), QStringLiteral("properties.field_type")},
        {QStringLiteral("unit_count"), QStringLiteral("properties.field_units")},
        {QStringLiteral("units"), QStringLiteral("properties.field_unit_names")},
        {QStringLiteral("notes"), QStringLiteral("properties.field_notes")},
        {QStringLiteral("client_name"), QStringLiteral("properties.field_client")},
    };
    return labels.value(key, key);
}

// Columns that get no line in the edit note. images and pdfs are here because attachmentEntries
// counts them in history entries of their own; client_id is here while client_name has a label, so
// a new owner shows by name and not by id.
bool skippedInPropertyNote(const QString& key) {
    static const QStringList skipped = {
        "updated_at", "expected_updated_at", "created_at", "user_id", "user_email", "id", "images",
        "pdfs",       "search_name",         "client_id"};
    return skipped.contains(key);
}

// A list as its non-empty trimmed elements joined by ", "; null as ""; a stored unit count of
// 0 as "" (the form leaves the field empty for it).
QString propertyNoteText(const QString& key, const Json& value) {
    if (value.is_null()) return QString();
    if (value.is_array()) {
        QStringList parts;
        // Blank elements drop out, so ["A1", " ", "B2 "] reads "A1, B2" and a change in blank unit
        // names alone leaves the text the same.
        for (const Json& e : value)
            if (const QString t = textFormOf(e).trimmed(); !t.isEmpty()) parts << t;
        return parts.join(QStringLiteral(", "));
    }
    if (key == QLatin1String("unit_count") && value.is_number() && value.get<double>() == 0) return QString();
    return textFormOf(value);
}

// Throwing on an empty path ends saveProperty before it reaches the update or the insert, so the
// row never gets an empty file entry.
QString requireStored(const QString& path) {
    if (path.isEmpty()) throw DosyaYuklenemediException();
    return path;
}

// Elements that are not strings are passed over, and a missing key or a value that is no list
// gives an empty list.
QStringList jsonTextList(const Json& map, const char* key) {
    QStringList out;
    if (!map.is_object() || !map.contains(key) || !map[key].is_array()) return out;
    for (const Json& v : map[key])
        if (v.is_string()) out << QString::fromStdString(v.get<std::string>());
    return out;
}

// The photo and PDF entries of an edit: net differences only.
QList<std::pair<QString, int>> attachmentEntries(const Property& before, const QStringList& photos,
                                                 const QStringList& pdfs) {
    QList<std::pair<QString, int>> out;
    // The count is positive in both directions, since the entry's type tells which way it went: 3
    // files before and 5 now give "photo_added" with 2, 3 before and 1 now give "photo_removed"
    // with 2, and equal numbers give no entry.
    const auto add = [&out](int difference, const char* added, const char* removed) {
        if (difference > 0) out << std::pair{QString::fromLatin1(added), difference};
        if (difference < 0) out << std::pair{QString::fromLatin1(removed), -difference};
    };
    add(int(photos.size()) - int(before.images.size()), "photo_added", "photo_removed");
    add(int(pdfs.size()) - int(before.pdfs.size()), "pdf_added", "pdf_removed");
    return out;
}

}  // namespace

Json propertyChangeMap(const PropertyFormInput& in) {
    Json m = Json::object();
    m["name"] = in.name.trimmed().toStdString();
    m["address"] = in.address.trimmed().toStdString();
    m["city"] = trimmedOrNull(in.city);
    m["state"] = trimmedOrNull(in.state);
    m["zip_code"] = trimmedOrNull(in.zipCode);
    // The type is written as chosen, the one form text here that is neither trimmed nor turned
    // into null when empty, apart from the client fields.
    m["property_type"] = in.propertyType.toStdString();
    bool whole = false;
    // toLongLong reports failure through whole for "", "abc" and "3.5", which then store null; "
    // 12 " is trimmed first and stores 12.
    const qint64 count = in.unitCount.trimmed().toLongLong(&whole);
    m["unit_count"] = whole ? Json(count) : Json();
    Json units = Json::array();
    // Blank names stay in the list so that each name keeps the position of its field.
    for (const QString& u : in.units) units.push_back(u.trimmed().toStdString());
    m["units"] = units;
    m["notes"] = trimmedOrNull(in.notes);
    m["client_id"] = optionalText(in.clientId);
    m["client_name"] = optionalText(in.clientName);
    return m;
}

// The name comes back trimmed but in the spelling of its second appearance: {"A1", "", "a1 "}
// gives "a1". Blank fields are skipped, so several empty ones are no duplicates.
std::optional<QString> duplicateUnitName(const QStringList& units) {
    QSet<QString> seen;
    for (const QString& u : units) {
        const QString t = u.trimmed();
        if (t.isEmpty()) continue;
        if (seen.contains(t.toLower())) return t;
        seen.insert(t.toLower());
    }
    return std::nullopt;
}

int unitFieldCount(const QString& unitCountText) {
    bool whole = false;
    const qint64 n = unitCountText.trimmed().toLongLong(&whole);
    if (!whole) return 0;
    // The limit is applied to the 64-bit number before it is narrowed to int, so a huge count
    // cannot wrap: "5000" gives 999 and "-4" gives 0.
    return int(std::clamp<qint64>(n, 0, kMaxUnitFields));
}

int prefillUnitCount(const QString& unitCountText, const QStringList& names) {
    const int typed = unitFieldCount(unitCountText);
    return typed > 0 ? typed : int(std::clamp<qsizetype>(names.size(), 0, kMaxUnitFields));
}

// {"A", "", "C"} gives 2, so "C" stays hidden although it is filled. The test does not trim, so a
// field holding one space counts as filled.
int visibleUnitFields(const QStringList& units) {
    for (int i = 0; i < int(units.size()); ++i)
        if (units[i].isEmpty()) return i + 1;
    return int(units.size());
}

// The stamp and j keep the names of one save apart even when the slug is the same. The slug is
// appended after the arg calls, so a percent sign in it could not be taken for a place marker.
QString propertyPhotoFileName(const QString& slug, qint64 stampMs, int j, int storedCount) {
    return QStringLiteral("property_img_%1_%2__").arg(stampMs).arg(j) + withCopySuffix(slug, storedCount + j) +
           QStringLiteral(".jpg");
}

QString propertyPdfFileName(const QString& slug, qint64 stampMs, int j, int storedCount) {
    return QStringLiteral("property_pdf_%1_%2__").arg(stampMs).arg(j) + withCopySuffix(slug, storedCount + j) +
           QStringLiteral(".pdf");
}

std::optional<QString> propertyUpdateNote(const Json& before, const Json& changes) {
    FieldChangeNoteRules rules;
    rules.skip = &skippedInPropertyNote;
    rules.label = &propertyFieldLabel;
    rules.text = &propertyNoteText;
    return fieldsUpdatedNote(QStringLiteral(QW_TR_KEY("properties.history_fields_updated")), before, changes, rules);
}

// The repository and the request are taken by value, so they live in the coroutine's frame and
// stay valid across each co_await.
QCoro::Task<std::optional<QVariantMap>> saveProperty(PropertyRepo repo, PropertySaveRequest r) {
    Json changes = propertyChangeMap(r.input);
    const QString slug = slugifyFileName(r.input.name.trimmed(), QStringLiteral("property"));

    QStringList photos = r.storedPhotos;
    // Each upload is awaited before the next begins, so new photos follow the stored ones in the
    // order given. With 2 stored photos, the first new one gets copy number 2 and the next 3.
    for (int j = 0; j < int(r.newPhotos.size()); ++j) {
        QCoro::Task<QString> upload =
            repo.uploadFile(propertyPhotoFileName(slug, r.stampMs, j, int(r.storedPhotos.size())), r.newPhotos[j],
                            QStringLiteral("image/jpeg"), r.propertyId, QStringLiteral("images"));
        photos << requireStored(co_await std::move(upload));
    }
    QStringList pdfs = r.storedPdfs;
    for (int j = 0; j < int(r.newPdfs.size()); ++j) {
        QCoro::Task<QString> upload =
            repo.uploadFile(propertyPdfFileName(slug, r.stampMs, j, int(r.storedPdfs.size())), r.newPdfs[j],
                            QStringLiteral("application/pdf"), r.propertyId, QStringLiteral("pdfs"));
        pdfs << requireStored(co_await std::move(upload));
    }
    changes["images"] = textList(photos);
    changes["pdfs"] = textList(pdfs);
    const Json written = changes;  // the repository adds its own keys to the map

    if (r.propertyId) {
        const QString id = *r.propertyId;
        QCoro::Task<std::optional<Property>> readBefore = repo.getProperty(id);
        // This read must come before updateProperty, which replaces the values the note needs.
        // When no row is found the update still runs, but the "updated" entry has no note and no
        // attachment entries follow.
        const std::optional<Property> before = co_await std::move(readBefore);
        // Only what the user removed since the form loaded goes; a file another device added
        // meanwhile was never in this form. The repository removes them once the backend holds
        // the update (a queued one carries them), so a refused update keeps the files its row names.
        QStringList earlier;
        if (r.baseline)
            earlier = jsonTextList(*r.baseline, "images") + jsonTextList(*r.baseline, "pdfs");
        else if (before)
            earlier = before->images + before->pdfs;
        QCoro::Task<bool> update = repo.updateProperty(id, changes, r.baseline, droppedUrls(photos + pdfs, earlier));
        co_await std::move(update);

        std::optional<QString> note;
        // Compares with written, not changes, so that keys added by the repository cannot show up
        // as edits.
        if (before) note = propertyUpdateNote(before->toJson(), written);
        Json details = Json::object();
        details["name"] = jsonText(written, "name").toStdString();
        details["type"] = jsonText(written, "property_type").toStdString();
        QCoro::Task<void> updated = repo.addHistory(id, QStringLiteral("updated"), note, details);
        co_await std::move(updated);
        if (before) {
            for (const auto& [type, count] : attachmentEntries(*before, photos, pdfs)) {
                QCoro::Task<void> entry = repo.addHistory(id, type, std::nullopt, Json{{"count", count}});
                co_await std::move(entry);
            }
        }
        co_return std::nullopt;
    }

    QCoro::Task<QString> insert = repo.insertProperty(changes);
    const QString id = co_await std::move(insert);
    // At upload time a new property had no id, so entries that are not yet http addresses went out
    // without a parent. They get the id here, which only exists once the insert has completed.
    for (const QString& entry : photos + pdfs) {
        if (entry.startsWith(QLatin1String("http"))) continue;
        QCoro::Task<void> reparent = repo.fixUploadQueueParentId(entry, id);
        co_await std::move(reparent);
    }
    Json details = Json::object();
    details["name"] = jsonText(written, "name").toStdString();
    details["type"] = jsonText(written, "property_type").toStdString();
    details["client"] = jsonText(written, "client_name").toStdString();
    QCoro::Task<void> created = repo.addHistory(id, QStringLiteral("created"), std::nullopt, details);
    co_await std::move(created);
    QVariantMap result;
    result[QStringLiteral("id")] = id;
    for (const char* key : {"name", "property_type", "client_id", "client_name"}) {
        const QString k = QString::fromLatin1(key);
        // A null column still has its key in the result, with an invalid QVariant as its value, so
        // a reader can tell null from an empty text.
        result[k] = written[key].is_null() ? QVariant() : QVariant(jsonText(written, key));
    }
    co_return result;
}

}  // namespace qw
