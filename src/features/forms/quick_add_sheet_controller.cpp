/*
 * Stores a new record together with the photos and files picked for it, in the order insert,
 * uploads, update with what the uploads gave back. The insert comes first because each upload is
 * given the new record's id. The save keeps its progress in three members: a flag while it runs,
 * the id of a record whose save was cut short, and the finished record. These decide whether the
 * next call is turned away, resumes or just returns what exists. The free functions name the
 * files, pick their content types and convert the finished record for Qt code.
 */
#include "features/forms/quick_add_sheet_controller.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>

namespace qw {

QuickAttachmentKind jobAttachmentKind() {
    return {QStringLiteral("job"), QStringLiteral("job_img"), QStringLiteral("job_pdf"), false};
}

// Unlike the other two kinds, a file that has a name is sent here under its own extension and
// content type.
QuickAttachmentKind vehicleAttachmentKind() {
    return {QStringLiteral("vehicle"), QStringLiteral("vehicle_img"), QStringLiteral("vehicle_file"), true};
}

QuickAttachmentKind propertyAttachmentKind() {
    return {QStringLiteral("property"), QStringLiteral("property_img"), QStringLiteral("property_pdf"), false};
}

// Extensions outside this list get the general binary type, so the result is never empty.
QString attachmentMimeType(const QString& fileName) {
    const QString extension = fileExtensionOf(fileName);
    if (extension == u"pdf") return QStringLiteral("application/pdf");
    if (extension == u"png") return QStringLiteral("image/png");
    if (extension == u"jpg" || extension == u"jpeg") return QStringLiteral("image/jpeg");
    if (extension == u"txt") return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

// A missing list and an empty one both count as nothing to store.
bool hasQuickAttachments(const QuickFormMemory& memory) {
    const auto photos = memory.readBytesList(QStringLiteral("new_images_bytes"));
    if (photos && !photos->isEmpty()) return true;
    const auto files = memory.readFileEntries(QStringLiteral("new_pdf_bytes"));
    return files && !files->isEmpty();
}

// Integers are tested before numbers in general, because is_number() is true for them too and they
// would come out as doubles. An empty array passes the all-strings test and becomes an empty text
// list, while [1,"a"] becomes its JSON text.
QVariantMap quickRecordMap(const Json& record) {
    QVariantMap out;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const Json& v = it.value();
        QVariant value;
        if (v.is_string())
            value = QString::fromStdString(v.get<std::string>());
        else if (v.is_boolean())
            value = v.get<bool>();
        else if (v.is_number_integer())
            value = qint64(v.get<std::int64_t>());
        else if (v.is_number())
            value = v.get<double>();
        else if (v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_string(); })) {
            QStringList list;
            for (const Json& e : v) list << QString::fromStdString(e.get<std::string>());
            value = list;
        } else if (!v.is_null())
            value = QString::fromStdString(v.dump());
        // A null leaves the value invalid, but its key still goes into the map.
        out[QString::fromStdString(it.key())] = value;
    }
    return out;
}

namespace {

// Prefix "job_img", stamp 1700000000000 and index 2 give a name starting with
// "job_img_1700000000000_2__". The index keeps names apart within one save, where prefix, stamp
// and slug are the same for every photo. The slug is added outside arg(), so a percent sequence in
// it is not taken for a placeholder.
QString quickFileName(const QString& prefix, qint64 stamp, int index, const QString& slug, const QString& extension) {
    return QStringLiteral("%1_%2_%3__").arg(prefix).arg(stamp).arg(index) + withCopySuffix(slug, index) +
           QLatin1Char('.') + extension;
}

// An empty answer from the uploader counts as a failed upload. Throwing keeps an empty entry out
// of the lists and ends the remaining uploads.
QString requireStored(const QString& stored) {
    if (stored.isEmpty()) throw DosyaYuklenemediException();
    return stored;
}

}  // namespace

// The parameters are taken by value because the coroutine suspends at each upload, and references
// to the caller's objects could be dead when it resumes. One upload is awaited before the next
// starts, so the lists keep the form's order.
QCoro::Task<Json> uploadQuickAttachments(QString name, QuickAttachmentKind kind, QuickFormMemory memory,
                                         QuickUploader upload, QString recordId) {
    Json out = Json::object();
    if (!hasQuickAttachments(memory)) co_return out;
    const QList<QByteArray> photos =
        memory.readBytesList(QStringLiteral("new_images_bytes")).value_or(QList<QByteArray>());
    const QList<NamedFile> files = memory.readFileEntries(QStringLiteral("new_pdf_bytes")).value_or(QList<NamedFile>());
    // One stamp for every file of the save keeps them together when listed by name.
    const qint64 stamp = Clock::nowUtc().millisSinceEpoch();
    const QString slug = slugifyFileName(name, kind.kindWord);
    if (!photos.isEmpty()) {
        Json images = Json::array();
        for (int i = 0; i < int(photos.size()); ++i) {
            QCoro::Task<QString> up =
                upload(quickFileName(kind.photoPrefix, stamp, i, slug, QStringLiteral("jpg")), photos[i],
                       QStringLiteral("image/jpeg"), QStringLiteral("images"), recordId);
            const QString stored = co_await std::move(up);
            images.push_back(requireStored(stored).toStdString());
        }
        out["images"] = images;
    }
    if (!files.isEmpty()) {
        Json pdfs = Json::array();
        for (int i = 0; i < int(files.size()); ++i) {
            const NamedFile& f = files[i];
            // For a vehicle "notes.txt" goes out as .txt with text/plain; for a job the same entry
            // goes out as .pdf with application/pdf. A file without a name has no extension to
            // keep and is treated as a PDF for every kind.
            const bool ownType = kind.anyFileType && !f.name.isEmpty();
            const QString extension = ownType ? fileExtensionOf(f.name) : QStringLiteral("pdf");
            const QString type = ownType ? attachmentMimeType(f.name) : QStringLiteral("application/pdf");
            QCoro::Task<QString> up = upload(quickFileName(kind.filePrefix, stamp, i, slug, extension), f.bytes, type,
                                             QStringLiteral("pdfs"), recordId);
            const QString stored = co_await std::move(up);
            pdfs.push_back(requireStored(stored).toStdString());
        }
        out["pdfs"] = pdfs;
    }
    debugLog(QStringLiteral("[QuickAttachment] %1 foto + %2 belge yüklendi").arg(photos.size()).arg(files.size()));
    co_return out;
}

void QuickAddSheetController::setSaving(bool saving) {
    if (saving_ == saving) return;
    saving_ = saving;
    emit changed();
}

void QuickAddSheetController::registerActions(std::function<void()> submit, std::function<void()> allFields) {
    submit_ = std::move(submit);
    allFields_ = std::move(allFields);
}

// Taps during a save are dropped, and so are taps before the form has registered its action, since
// calling an empty std::function throws.
void QuickAddSheetController::submit() {
    if (!saving_ && submit_) submit_();
}

void QuickAddSheetController::allFields() {
    if (!saving_ && allFields_) allFields_();
}

void QuickAddSheetController::registerKeyInfo(std::function<void()> keyInfo) { keyInfo_ = std::move(keyInfo); }

void QuickAddSheetController::keyInfo() {
    if (keyInfo_) keyInfo_();
}

// If the insert gives "r1" and an upload then throws, "r1" stays in unfinishedId_. The next call
// updates "r1" with the current values, uploads the files again and only then fills saved_. Once
// saved_ is set, the values passed in are ignored.
QCoro::Task<std::optional<Json>> QuickAddSheetController::save(Json values, QString name, QuickAttachmentKind kind,
                                                               QuickFormMemory memory, QuickRecordWrites writes) {
    if (saving_) co_return std::nullopt;
    if (saved_) {
        auto saved = saved_;  // a local: never co_return a member
        co_return saved;
    }
    // The controller can be destroyed while a write is awaited. The pointer turns null then, so
    // members are reached through it after each suspension.
    QPointer<QuickAddSheetController> self(this);
    // Nothing suspends between the check of the flag and this line, so two calls on the same
    // thread cannot both get past the check.
    setSaving(true);
    std::exception_ptr failure;
    std::optional<Json> made;
    std::optional<QString> id = unfinishedId_;
    try {
        if (id) {
            // An earlier tap stored the record and then failed: bring it up to the form and
            // try its files again rather than storing a second record.
            QCoro::Task<void> update = writes.update(*id, values);
            co_await std::move(update);
        } else {
            QCoro::Task<QString> insert = writes.insert(values);
            id = co_await std::move(insert);
            // Noted before the uploads start, so that a failure in them still leaves the id for
            // the next call.
            if (self) self->unfinishedId_ = id;
        }
        QCoro::Task<Json> uploads = uploadQuickAttachments(name, kind, memory, writes.upload, *id);
        const Json files = co_await std::move(uploads);
        // Without attachments there is nothing to add, and the second update is skipped. Otherwise
        // it sends only the file lists.
        if (!files.empty()) {
            QCoro::Task<void> update = writes.update(*id, files);
            co_await std::move(update);
            for (auto it = files.begin(); it != files.end(); ++it) values[it.key()] = it.value();
        }
        // Set after the writes, so the id is not among the columns they are given.
        values["id"] = id->toStdString();
        made = values;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return made;
    // The result is stored before the flag is cleared, because setSaving(false) emits changed()
    // and a listener may read savedRecord() right away.
    if (made) {
        self->saved_ = made;
        self->unfinishedId_.reset();
    }
    self->setSaving(false);
    // Rethrown last, so the form is usable again by the time the caller sees the failure.
    if (failure) std::rethrow_exception(failure);
    co_return made;
}

}  // namespace qw
