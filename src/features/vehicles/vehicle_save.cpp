/*
 * Saves a filled vehicle form as uploaded attachments, one vehicle row and its history entries.
 * saveVehicle builds the change map, uploads photos, files and the main photo in turn, and puts
 * the resulting paths into the map before the row is written, so a throwing upload leaves the row
 * untouched. An edit reads the old row ahead of its update, because the note and the count entries
 * compare against it. An add learns its id from the insert and only then passes it on to uploads
 * that are still queued.
 */
#include "features/vehicles/vehicle_save.h"

#include "core/errors.h"
#include "core/json_values.h"
#include "core/stored_file_name.h"
#include "core/translations.h"
#include "features/attachments/dropped_files.h"
#include "features/forms/form_helpers.h"

#include <QHash>

namespace qw {

namespace {

// Blank text becomes null, not an empty string; with upper set, " ab 12 " gives "AB 12".
Json trimmedOrNull(const QString& text, bool upper = false) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return Json();
    return (upper ? t.toUpper() : t).toStdString();
}

// Only a missing value gives null; an empty string stays an empty string, unlike in trimmedOrNull.
Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// A map that is no object, an absent key and null all give an empty string. The contains test has
// to come first, since operator[] on a const Json must not be asked for an absent key. Other
// values come back as JSON text, so the number 2015 gives "2015".
QString jsonText(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return QString();
    return map[key].is_string() ? QString::fromStdString(map[key].get<std::string>())
                                : QString::fromStdString(map[key].dump());
}

QString vehicleFieldLabel(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("make"), QStringLiteral("vehicles.field_make")},
        {QStringLiteral("model"), QStringLiteral("vehicles.field_model")},
        {QStringLiteral("year"), QStringLiteral("vehicles.field_year")},
        {QStringLiteral("license_plate"), QStringLiteral("vehicles.field_plate")},
        {QStringLiteral("vin"), QStringLiteral("vehicles.field_vin")},
        {QStringLiteral("color"), QStringLiteral("vehicles.field_color")},
        {QStringLiteral("notes"), QStringLiteral("vehicles.field_notes")},
        {QStringLiteral("client_name"), QStringLiteral("vehicles.field_client")},
        {QStringLiteral("key_type"), QStringLiteral("vehicles.field_key_type")},
        {QStringLiteral("immobilizer_type"), QStringLiteral("vehicles.field_immobilizer")},
    };
    // A column without an entry in the table keeps its raw name as label.
    return labels.value(key, key);
}

// images, pdfs and image_url are left out of the note because vehicleAttachmentEntries reports
// them as counts. client_id is skipped but client_name is not, so a change of owner is noted by
// name.
bool skippedInVehicleNote(const QString& key) {
    static const QStringList skipped = {
        "updated_at", "expected_updated_at", "created_at",  "user_id",  "user_email", "id", "images",
        "pdfs",       "image_url",           "search_name", "client_id"};
    return skipped.contains(key);
}

int pdfCount(const QStringList& files) {
    int n = 0;
    for (const QString& f : files) n += isPdfName(f) ? 1 : 0;
    return n;
}

// An added or removed entry of `count` when the difference is not 0.
void addDifference(QList<VehicleCountEntry>& out, int difference, const char* added, const char* removed) {
    // The count is kept positive and the type carries the direction: a difference of -2 gives the
    // removed type with 2.
    if (difference > 0) out << VehicleCountEntry{QString::fromLatin1(added), difference};
    if (difference < 0) out << VehicleCountEntry{QString::fromLatin1(removed), -difference};
}

// Throwing on an empty path ends saveVehicle before it writes the row, so no empty entry reaches
// the stored lists.
QString requireStored(const QString& path) {
    if (path.isEmpty()) throw DosyaYuklenemediException();
    return path;
}

QStringList nonEmpty(QStringList list, const std::optional<QString>& extra) {
    if (extra && !extra->isEmpty()) list << *extra;
    return list;
}

}  // namespace

Json vehicleChangeMap(const VehicleFormInput& in) {
    Json m = Json::object();
    m["make"] = in.make.trimmed().toStdString();
    m["model"] = in.model.trimmed().toStdString();
    bool whole = false;
    // toLongLong sets whole to false for empty text, stray letters or an overflowing number:
    // "2015" gives 2015, while "" and "20x5" give null.
    const qint64 year = in.year.trimmed().toLongLong(&whole);
    m["year"] = whole ? Json(year) : Json();
    m["license_plate"] = trimmedOrNull(in.plate, true);
    m["vin"] = trimmedOrNull(in.vin, true);
    m["color"] = trimmedOrNull(in.color);
    m["notes"] = trimmedOrNull(in.notes);
    m["client_id"] = optionalText(in.clientId);
    m["client_name"] = optionalText(in.clientName);
    m["key_type"] = trimmedOrNull(in.keyType);
    m["immobilizer_type"] = trimmedOrNull(in.immobilizerType);
    return m;
}

// One save shares a single stampMs, so j keeps the names of its batch apart. With 2 photos stored,
// the first new one (j = 0) passes 2 to withCopySuffix and the next passes 3.
QString vehiclePhotoFileName(const QString& slug, qint64 stampMs, int j, int storedCount) {
    return QStringLiteral("vehicle_img_%1_%2__").arg(stampMs).arg(j) + withCopySuffix(slug, storedCount + j) +
           QStringLiteral(".jpg");
}

QString vehicleFileFileName(const QString& slug, qint64 stampMs, int j, int storedCount, const QString& pickedName) {
    return QStringLiteral("vehicle_file_%1_%2__").arg(stampMs).arg(j) + withCopySuffix(slug, storedCount + j) +
           QLatin1Char('.') + fileExtensionOf(pickedName);
}

QString vehicleMainPhotoFileName(const QString& displayName, qint64 stampMs) {
    return storageFileName(displayName, 0, QStringLiteral("jpg"), QStringLiteral("vehicle"),
                           QStringLiteral("vehicle_primary"), 0, stampMs);
}

std::optional<QString> vehicleUpdateNote(const Json& before, const Json& changes) {
    FieldChangeNoteRules rules;
    rules.skip = &skippedInVehicleNote;
    rules.label = &vehicleFieldLabel;
    return fieldsUpdatedNote(QStringLiteral(QW_TR_KEY("vehicles.history_fields_updated")), before, changes, rules);
}

QList<VehicleCountEntry> vehicleAttachmentEntries(const Vehicle& before, const QStringList& photos,
                                                  const QStringList& files, const std::optional<QString>& mainUrl) {
    QList<VehicleCountEntry> out;
    addDifference(out, int(photos.size()) - int(before.images.size()), "photo_added", "photo_removed");
    // The pdfs list mixes PDFs with other files, so PDFs are counted by name and the rest is the
    // remainder. Going from 2 PDFs and 1 other file to 1 PDF and 3 others gives pdf_removed 1 and,
    // from (4 - 1) - (3 - 2), file_added 2.
    const int pdfsBefore = pdfCount(before.pdfs);
    const int pdfsAfter = pdfCount(files);
    addDifference(out, pdfsAfter - pdfsBefore, "pdf_added", "pdf_removed");
    addDifference(out, (int(files.size()) - pdfsAfter) - (int(before.pdfs.size()) - pdfsBefore), "file_added",
                  "file_removed");
    const QString had = before.imageUrl.value_or(QString());
    const QString has = mainUrl.value_or(QString());
    // Replacing the main photo gives photo_added alone; photo_removed needs the new one to be
    // empty. A missing path and an empty one count as the same.
    if (!has.isEmpty() && had != has) out << VehicleCountEntry{QStringLiteral("photo_added"), 1};
    if (!had.isEmpty() && has.isEmpty()) out << VehicleCountEntry{QStringLiteral("photo_removed"), 1};
    return out;
}

// Both parameters are taken by value because the coroutine frame then owns them across every
// suspension; a reference could dangle once the caller's object is gone.
QCoro::Task<std::optional<QVariantMap>> saveVehicle(VehicleRepo repo, VehicleSaveRequest r) {
    Json changes = vehicleChangeMap(r.input);
    const QString base = vehicleFileLabel(r.input.plate, r.input.make, r.input.model);
    const QString slug = slugifyFileName(base, QStringLiteral("vehicle"));

    // Stored entries stay in front and new ones follow in the order given. The names use the size
    // of r.storedPhotos, which stays fixed; the growing photos list would count j twice.
    QStringList photos = r.storedPhotos;
    for (int j = 0; j < int(r.newPhotos.size()); ++j) {
        QCoro::Task<QString> upload =
            repo.uploadFile(vehiclePhotoFileName(slug, r.stampMs, j, int(r.storedPhotos.size())), r.newPhotos[j],
                            QStringLiteral("image/jpeg"), QStringLiteral("images"), r.vehicleId);
        const QString stored = co_await std::move(upload);
        photos << requireStored(stored);
    }
    QStringList files = r.storedFiles;
    for (int j = 0; j < int(r.newFiles.size()); ++j) {
        const NamedFile& f = r.newFiles[j];
        QCoro::Task<QString> upload =
            repo.uploadFile(vehicleFileFileName(slug, r.stampMs, j, int(r.storedFiles.size()), f.name), f.bytes,
                            contentTypeForFileName(f.name), QStringLiteral("pdfs"), r.vehicleId);
        const QString stored = co_await std::move(upload);
        files << requireStored(stored);
    }
    // Without a new photo the stored one is kept, or none if there was none. A new upload replaces
    // it, and one that returns an empty path still throws.
    std::optional<QString> mainUrl = r.storedMainPhoto;
    if (r.newMainPhoto) {
        QCoro::Task<std::optional<QString>> upload =
            repo.uploadVehicleImage(vehicleMainPhotoFileName(base, r.stampMs), *r.newMainPhoto, r.vehicleId);
        const std::optional<QString> stored = co_await std::move(upload);
        // A failed upload keeps the previous main photo (it was logged).
        if (stored) mainUrl = requireStored(*stored);
    }
    changes["images"] = jsonTextArray(photos);
    changes["pdfs"] = jsonTextArray(files);
    changes["image_url"] = mainUrl ? Json(mainUrl->toStdString()) : Json();
    const Json written = changes;  // updateVehicle adds its own keys to its copy

    if (r.vehicleId) {
        const QString id = *r.vehicleId;
        // Has to run before the update, which overwrites the old values. If no row is found, the
        // update and its "updated" entry still go ahead, without a note or count entries.
        QCoro::Task<std::optional<Vehicle>> readBefore = repo.getVehicle(id);
        const std::optional<Vehicle> before = co_await std::move(readBefore);
        // Only what the user removed since the form loaded goes from storage: a
        // file another device added meanwhile is in the stored row but was never
        // in this form, and stays. The repository removes them once the backend
        // holds the update (a queued one carries them), so a refused update keeps
        // the files its row names.
        QStringList earlier;
        if (r.baseline)
            earlier = nonEmpty(textListAt(*r.baseline, "images") + textListAt(*r.baseline, "pdfs"),
                               jsonText(*r.baseline, "image_url"));
        else if (before)
            earlier = nonEmpty(before->images + before->pdfs, before->imageUrl);
        // The main photo belongs in this list too; without it an unchanged main photo would look
        // removed.
        const QStringList kept = nonEmpty(photos + files, mainUrl);
        QCoro::Task<void> update = repo.updateVehicle(id, changes, r.baseline, droppedUrls(kept, earlier));
        co_await std::move(update);

        std::optional<QString> note;
        if (before) note = vehicleUpdateNote(before->toJson(), written);
        Json details = Json::object();
        details["make"] = jsonText(written, "make").toStdString();
        details["model"] = jsonText(written, "model").toStdString();
        details["plate"] = jsonText(written, "license_plate").toStdString();
        QCoro::Task<void> updated = repo.addHistory(QStringLiteral("updated"), id, note, details);
        co_await std::move(updated);
        if (before) {
            for (const VehicleCountEntry& e : vehicleAttachmentEntries(*before, photos, files, mainUrl)) {
                QCoro::Task<void> entry = repo.addHistory(e.type, id, std::nullopt, Json{{"count", e.count}});
                co_await std::move(entry);
            }
        }
        co_return std::nullopt;
    }

    QCoro::Task<QString> insert = repo.insertVehicle(changes);
    const QString id = co_await std::move(insert);
    // These uploads ran before the vehicle had an id. Entries starting with http are passed over;
    // the others get the new id as their parent in the upload queue.
    for (const QString& entry : nonEmpty(photos + files, mainUrl)) {
        if (entry.startsWith(QLatin1String("http"))) continue;
        QCoro::Task<void> reparent = repo.fixUploadQueueParentId(entry, id);
        co_await std::move(reparent);
    }
    Json details = Json::object();
    details["make"] = jsonText(written, "make").toStdString();
    details["model"] = jsonText(written, "model").toStdString();
    details["plate"] = jsonText(written, "license_plate").toStdString();
    details["client"] = jsonText(written, "client_name").toStdString();
    QCoro::Task<void> created = repo.addHistory(QStringLiteral("created"), id, std::nullopt, details);
    co_await std::move(created);
    QVariantMap result;
    result[QStringLiteral("id")] = id;
    // vehicleChangeMap sets all five keys, which indexing the const map depends on. Null becomes
    // an invalid QVariant, not an empty text.
    for (const char* key : {"make", "model", "license_plate", "client_id", "client_name"}) {
        const QString k = QString::fromLatin1(key);
        result[k] = written[key].is_null() ? QVariant() : QVariant(jsonText(written, key));
    }
    co_return result;
}

}  // namespace qw
