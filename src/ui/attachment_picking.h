#pragma once
// Picking photos for a record and telling the user why a pick failed, the
// same way on every form.
#include "platform/file_picker.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

// Several gallery photos at once, each at most 1920 px wide; empty when the
// user cancels. The picker's failures reach the caller.
QCoro::Task<QList<PickedFile>> pickGalleryImages();

// The translated message of a failed pick: a refused file naming its problem
// (too large, too many pixels, not decodable, not a PDF), an unsupported raw photo, a
// refused camera or photo access, no camera; "common.error" for anything else.
QString pickErrorMessage(const std::exception_ptr& error, const std::function<QString(const QString&)>& translate = {});
// The message of a picked file that the picker refused (too large, too many pixels, not
// decodable, not a PDF), naming the file and its problem; none for any other error.
std::optional<QString> refusedFileMessage(const std::exception_ptr& error,
                                          const std::function<QString(const QString&)>& translate = {});
// A refused camera or photo access.
bool isPermissionDeniedError(const std::exception_ptr& error);
// The message as an error toast: a refused access for 5 s with the action
// that opens the system's settings for this program (when the desktop has
// one); anything else for 4 s, the fallback text in place of a generic error.
void showPickError(QWidget* context, const std::exception_ptr& error,
                   const std::optional<QString>& fallback = std::nullopt);
// How the settings of this program are opened; none on a desktop without them.
void setSystemSettingsOpener(std::function<void()> opener);

}  // namespace qw
