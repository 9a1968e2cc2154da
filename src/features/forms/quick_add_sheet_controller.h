#pragma once
// The save shared by the quick new-record forms (job, vehicle, property): the insert, the
// photos and files picked in the form stored under the new record, the update that lists
// them, and the saved record kept so that the same form never creates a second one.
#include "core/json.h"
#include "core/quick_form_memory.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace qw {

// What sets one kind's stored files apart.
struct QuickAttachmentKind {
    QString kindWord;          // the name's fallback when it gives no readable part: "job"
    QString photoPrefix;       // "job_img"
    QString filePrefix;        // "job_pdf"
    bool anyFileType = false;  // files keep their own extension; else every file is a PDF
};
QuickAttachmentKind jobAttachmentKind();
QuickAttachmentKind vehicleAttachmentKind();
QuickAttachmentKind propertyAttachmentKind();

// Stores one file under the user's folder of the kind's bucket: (file name, bytes, content
// type, column, parent record id) gives the public URL, or the local path while it waits.
using QuickUploader = std::function<QCoro::Task<QString>(QString, QByteArray, QString, QString, QString)>;

// The content type a quick form's file is sent with, by the lower-cased
// extension of its name.
QString attachmentMimeType(const QString& fileName);
// Whether the memory carries photos or files to store with the record.
bool hasQuickAttachments(const QuickFormMemory& memory);

// The files of one save: the photos under "new_images_bytes" and the files under
// "new_pdf_bytes" of the memory, all named with one time stamp and each naming the record as
// its parent (so a queued upload fills the record's column when it goes through later).
// Gives {"images": [...]} and/or {"pdfs": [...]} for what was given, an empty object when the
// form carries no attachments. A failed upload throws.
QCoro::Task<Json> uploadQuickAttachments(QString name, QuickAttachmentKind kind, QuickFormMemory memory,
                                         QuickUploader upload, QString recordId);

// A saved record as the quick sheets hand it on: texts, numbers and yes/no as they are, lists of
// texts as text lists, anything else as its JSON text.
QVariantMap quickRecordMap(const Json& record);

// The writes one kind's save goes through.
struct QuickRecordWrites {
    std::function<QCoro::Task<QString>(Json)> insert;  // gives the new id
    std::function<QCoro::Task<void>(QString, Json)> update;
    QuickUploader upload;
};

// One per quick form page: the saving flag its buttons follow, the actions the form registers,
// and the record its save made.
class QuickAddSheetController : public QObject {
    Q_OBJECT
public:
    explicit QuickAddSheetController(QObject* parent = nullptr) : QObject(parent) {}

    bool saving() const { return saving_; }
    // Tells the listeners only when the flag changes.
    void setSaving(bool saving);

    // The form's save and all-fields actions; the buttons call them through here.
    void registerActions(std::function<void()> submit, std::function<void()> allFields);
    void submit();
    void allFields();
    // The key-information action of a form that offers one (the vehicle's); it only reads, so
    // it runs while a save is under way too.
    void registerKeyInfo(std::function<void()> keyInfo);
    void keyInfo();

    // The saved record (its columns with "id", the files' lists included), once a save ended.
    const std::optional<Json>& savedRecord() const { return saved_; }
    // The record an earlier save inserted but could not finish (an upload or the update failed):
    // the next save updates it instead of inserting another.
    const std::optional<QString>& unfinishedId() const { return unfinishedId_; }

    // Saves `values` once: after a save ended, the same record again without a write. `name`
    // gives the files their readable part. None while a save runs; failures reach the caller
    // with the flag cleared.
    QCoro::Task<std::optional<Json>> save(Json values, QString name, QuickAttachmentKind kind, QuickFormMemory memory,
                                          QuickRecordWrites writes);

signals:
    void changed();

private:
    bool saving_ = false;
    std::function<void()> submit_;
    std::function<void()> allFields_;
    std::function<void()> keyInfo_;
    std::optional<Json> saved_;
    std::optional<QString> unfinishedId_;
};

}  // namespace qw
