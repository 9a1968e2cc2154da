#pragma once
// The business logo's part of the attachment uploads.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace qw {

// Stores the logo under "<user id>/logo_<ms>.<ext>" in "company-logos" through the attachment
// uploads: its public address online, else the local path of the queued upload; none on
// failure (logged). An empty extension becomes "jpg".
QCoro::Task<std::optional<QString>> uploadCompanyLogo(QString userId, QByteArray bytes, QString extension);

// The drain's write-back of a queued logo: the uploaded address replaces the local path in the
// saved document settings, unless another logo was chosen meanwhile.
QCoro::Task<void> writeBackCompanyLogo(QString parentTable, QString parentColumn, QString localPath, QString url);

}  // namespace qw
