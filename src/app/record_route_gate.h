#pragma once
// Keeps a record page hidden until its owner is checked; another account's
// record sends the user to the module's list instead.
#include "app/auth/record_owner_guard.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace qw {

// The list a record location belongs to ("/jobs/7" -> "/jobs").
QString moduleListOf(const QString& location);

// `screen` is hidden while the check runs and shown again when the record may
// be opened (or is not on this device). A foreign record, or a failed check,
// calls goInstead with the module list and leaves the screen hidden.
QCoro::Task<RecordAccess> gateRecordPage(QPointer<QWidget> screen, QString location, std::optional<QString> userId,
                                         RecordOwnerLookup ownerOf, std::function<void(QString)> goInstead);

}  // namespace qw
