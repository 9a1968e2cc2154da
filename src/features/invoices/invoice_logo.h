#pragma once
// The drain's side of the business logo (the upload itself is InvoiceRepo::uploadCompanyLogo).
#include <QCoroTask>
#include <QString>

namespace qw {

// The drain's write-back of a queued logo: the uploaded address replaces the local path in the
// saved document settings, unless another logo was chosen meanwhile.
QCoro::Task<void> writeBackCompanyLogo(QString parentTable, QString parentColumn, QString localPath, QString url);

}  // namespace qw
