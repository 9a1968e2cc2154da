#pragma once
// Records whose queued change or attachment upload failed ten times and is no
// longer retried on its own: the reason shown to the user, the record-specific
// repair, and where the record lives in the app. The listing is SyncDao's.
#include "core/errors.h"

#include <QString>
#include <optional>

namespace qw {

// Why a record is stuck: a translation key and, for an operation's error, the
// error text as technical detail.
struct StuckReason {
    QString key;
    std::optional<QString> detail;
    bool operator==(const StuckReason&) const = default;
};

// The reason for an operation's last error text.
StuckReason stuckReasonFor(const std::optional<QString>& error, const QString& operation);
// The reason for a listed record (files: "sync.reason_file_failed").
StuckReason stuckReasonOf(const TakiliKayit& stuck);

// Title key of the record's details sheet.
QString stuckTitleKey(const TakiliKayit& stuck);

// The record's error is an invoice number taken on another device.
bool isInvoiceNumberConflict(const TakiliKayit& stuck);

// The list route for a stuck record; none for tables without a list.
std::optional<QString> stuckRecordRoute(const TakiliKayit& stuck);

enum class StuckRepair {
    discardFiles,    // drop the failed attachments
    revertToServer,  // take the server's version
    cancelDelete,    // bring the deleted record back
    discardLocal,    // delete the local record (asks first)
};

// The record-specific action of the details sheet (always destructive).
struct StuckRecordAction {
    StuckRepair repair;
    QString icon;
    QString labelKey;
    bool needsConfirmation = false;
};
StuckRecordAction stuckRecordAction(const TakiliKayit& stuck);

// The column value with the local path taken out: a JSON list loses the
// entries equal to the path (or to the path with doubled backslashes) and
// becomes none when empty; a single value equal to the path becomes none.
std::optional<QString> removeFileReference(const std::optional<QString>& value, const QString& localPath);

}  // namespace qw
