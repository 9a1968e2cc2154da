#pragma once
// Choosing photos and files from the user's disk for a record: the desktop's
// open dialog, or a stand-in that tests put in its place. A pick that fails
// raises PickError with a text code the screens turn into a message.
#include "core/errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct PickedFile {
    QString name;  // the file's own name, as the user sees it
    QString path;
    qint64 size = 0;  // on disk, before any scaling
    QByteArray bytes;
};

// The pickers' own failure: "invalid_image", "photo_access_denied",
// "file_access_denied", "read_failed", "invalid_argument", "file_too_large".
class PickError : public AppException {
public:
    PickError(QString code, QString message, std::optional<QString> details = std::nullopt);
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const std::optional<QString>& details() const { return details_; }

private:
    QString code_;
    QString message_;
    std::optional<QString> details_;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Images; several when `multiple`. One wider than `maxWidth` comes back
    // scaled down to it (JPEG, or PNG when it has transparency). Cancelled:
    // an empty list. A negative width: PickError "invalid_argument".
    virtual QCoro::Task<QList<PickedFile>> pickImages(bool multiple, std::optional<int> maxWidth) = 0;
    // Any files; several when `multiple`. Cancelled: an empty list.
    virtual QCoro::Task<QList<PickedFile>> pickFiles(bool multiple) = 0;
    // One file, the dialog offering only these extensions ("xlsx", "csv"); none when cancelled.
    // Pickers without a filter of their own give their first pickFiles() answer. One larger
    // than maxBytes: PickError "file_too_large".
    virtual QCoro::Task<std::optional<PickedFile>> pickFileOfTypes(QStringList extensions,
                                                                   std::optional<qint64> maxBytes = std::nullopt);

    // The desktop's dialogs unless another picker is set.
    static FilePicker& instance();
    static void setInstance(FilePicker* picker);

    // One chosen file read (and scaled as above when maxWidth is given). One larger than
    // maxBytes is refused before it is read: PickError "file_too_large".
    static PickedFile readPicked(const QString& path, std::optional<int> maxWidth,
                                 std::optional<qint64> maxBytes = std::nullopt);
};

class DesktopFilePicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool multiple, std::optional<int> maxWidth) override;
    QCoro::Task<QList<PickedFile>> pickFiles(bool multiple) override;
    QCoro::Task<std::optional<PickedFile>> pickFileOfTypes(QStringList extensions,
                                                           std::optional<qint64> maxBytes = std::nullopt) override;
};

}  // namespace qw
