#pragma once
// Choosing photos and files from the user's disk for a record: the desktop's
// open dialog, or a stand-in that tests put in its place. A pick that fails
// raises PickError with a text code the screens turn into a message.
#include "core/errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qw {

struct PickedFile {
    QString name;  // the file's own name, as the user sees it
    QString path;
    qint64 size = 0;  // on disk, before any scaling
    QByteArray bytes;
};

enum class PickedKind;

// The pickers' own failure: "invalid_image", "photo_access_denied",
// "file_access_denied", "read_failed", "invalid_argument", and the refusals of
// a picked file: "file_too_large", "image_too_many_pixels", "not_pdf".
// `args` are what the user's message names ("name", "width", "size", "limit", ...).
class PickError : public AppException {
public:
    PickError(QString code, QString message, std::optional<QString> details = std::nullopt,
              QMap<QString, QString> args = {});
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const std::optional<QString>& details() const { return details_; }
    const QMap<QString, QString>& args() const { return args_; }

private:
    QString code_;
    QString message_;
    std::optional<QString> details_;
    QMap<QString, QString> args_;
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
    // PDFs only; several when `multiple`. Pickers without a filter of their own give pickFiles().
    virtual QCoro::Task<QList<PickedFile>> pickPdfs(bool multiple);
    // One file, the dialog offering only these extensions ("xlsx", "csv"); none when cancelled.
    // Pickers without a filter of their own give their first pickFiles() answer. One larger
    // than maxBytes: PickError "file_too_large".
    virtual QCoro::Task<std::optional<PickedFile>> pickFileOfTypes(QStringList extensions,
                                                                   std::optional<qint64> maxBytes = std::nullopt);

    // The desktop's dialogs unless another picker is set.
    static FilePicker& instance();
    static void setInstance(FilePicker* picker);

    // One chosen file checked as `kind` (picked_file_check.h) and read, scaled as above when
    // maxWidth is given. A refused file throws its PickError; nothing of it is kept. `maxBytes`
    // replaces the kind's size cap (an import's own), checked before anything is read.
    static PickedFile readPicked(const QString& path, PickedKind kind, std::optional<int> maxWidth = std::nullopt,
                                 std::optional<qint64> maxBytes = std::nullopt);
};

class DesktopFilePicker : public FilePicker {
public:
    // The paths the user chose in a dialog offering `filter` (all files when empty), several
    // when `multiple`; none when cancelled.
    using Chooser = std::function<QStringList(const QString& startFolder, const QString& filter, bool multiple)>;
    // The desktop's open dialog unless another chooser is given.
    explicit DesktopFilePicker(Chooser chooser = {});

    QCoro::Task<QList<PickedFile>> pickImages(bool multiple, std::optional<int> maxWidth) override;
    QCoro::Task<QList<PickedFile>> pickFiles(bool multiple) override;
    QCoro::Task<QList<PickedFile>> pickPdfs(bool multiple) override;
    QCoro::Task<std::optional<PickedFile>> pickFileOfTypes(QStringList extensions,
                                                           std::optional<qint64> maxBytes = std::nullopt) override;

private:
    QStringList choose(const QString& startFolder, const QString& filter, bool multiple) const;
    Chooser chooser_;
};

}  // namespace qw
