#pragma once
// What every record form does around its stored record: the edit-mode load (loading flag,
// the conflict baseline taken once, the fill, the failure report), keeping typed input as a
// new record after the record was deleted elsewhere (attachments taken back from their local
// copies only), and the next inbound order number.
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/quick_form_memory.h"
#include "core/translations.h"
#include "ui/toast.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include <QCoroTask>

namespace qw {

// Loads a form's record by id: sets isLoading, reads, keeps the first record read as the
// baseline (a later load never replaces it), fills the form while it is open, and on a failure
// logs "<logText><error>" and a "Stack trace: " line (when the form gives a log text) and shows
// "common.error". A missing record is no failure: nothing is filled and no baseline is set.
class RecordFormLoader : public QObject {
    Q_OBJECT
public:
    explicit RecordFormLoader(QWidget* form) : QObject(form), form_(form) {}

    bool isLoading() const { return loading_; }
    const std::optional<Json>& baseline() const { return baseline_; }

    template <class T>
    QCoro::Task<void> load(std::function<QCoro::Task<std::optional<T>>()> read, std::function<Json(const T&)> toMap,
                           std::function<void(const T&)> fill, QString logText, QString where) {
        QPointer<RecordFormLoader> self(this);
        setLoading(true);
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<T>> reading = read();
            const std::optional<T> record = co_await std::move(reading);
            if (!self) co_return;
            if (record && !baseline_) baseline_ = toMap(*record);
            if (record && form_) fill(*record);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) {
            if (!logText.isEmpty()) {
                debugLog(logText + errorText(failure));
                debugLog(QStringLiteral("Stack trace: ") + where);
            }
            if (form_) showErrorToast(form_, translate(QStringLiteral("common.error")));
        }
        if (form_) setLoading(false);
    }

signals:
    void loadingChanged(bool loading);

private:
    void setLoading(bool on) {
        loading_ = on;
        emit loadingChanged(on);
    }
    QPointer<QWidget> form_;
    bool loading_ = false;
    std::optional<Json> baseline_;
};

// ---- attachments taken back after a deletion ----

// A file taken back with its name: the form memory's named file.
using RestoredFile = NamedFile;

struct RestoredAttachments {
    QList<RestoredFile> files;  // in the order of the URLs
    int lostCount = 0;
};

// The name a restored attachment gets: before the first "?", after the last "/",
// percent-decoded (the undecoded part when decoding fails).
QString attachmentFileName(const QString& url);

// The local file of an attachment URL, or none.
using LocalCopyLookup = std::function<std::optional<QString>(const QString& url)>;
// The process-wide attachment cache's copy of the URL (never a download).
LocalCopyLookup localAttachmentCopies();

// Bytes of each entry: a URL starting "http" from its local copy (never downloaded), anything
// else as a local file path. Empty entries are skipped; a missing, unreadable or empty file is
// counted lost.
RestoredAttachments collectLocalAttachmentCopies(const QStringList& urls,
                                                 const LocalCopyLookup& lookup = localAttachmentCopies());

// The attachment state of a form with photos or files.
struct FormAttachments {
    QStringList photoUrls;
    QStringList fileUrls;
    QString mainImageUrl;
    QList<QByteArray> newPhotos;
    QList<RestoredFile> newFiles;  // forms that keep no names hold empty names
    std::optional<QByteArray> pickedMainImage;
};

// Which attachments a form takes back when it becomes a new record.
struct RecreateRule {
    bool photosAndFiles = false;
    bool keepFileNames = false;
    bool mainImage = false;
    static RecreateRule inventoryItem() { return {false, false, true}; }
    static RecreateRule vehicle() { return {true, true, true}; }
    static RecreateRule propertyOrExpense() { return {true, false, false}; }
    static RecreateRule vaultEntry() { return {true, true, false}; }
};

// Moves the stored attachments into the new-attachment lists (restored ones at the front),
// empties the stored lists, and returns how many could not be taken back. The main image is
// taken only when none was picked and its URL is set.
int recreateAttachments(FormAttachments& state, const RecreateRule& rule,
                        const LocalCopyLookup& lookup = localAttachmentCopies());

// Whether a form linked to a client may keep its input as a new record: yes without a linked
// client, else only while that client is still found.
QCoro::Task<bool> canRecreateForLinkedClient(std::optional<QString> clientId,
                                             std::function<QCoro::Task<bool>(QString)> clientExists);

}  // namespace qw
