#pragma once
// The last rendered PDF of each document on the local disk, one folder per
// signed-in user, and whether that copy still shows what the document and its
// payments say now. Everything it knows is on disk.
#include "core/timestamps.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

// One safe path component: every character but A-Z, a-z, 0-9, ".", "_" and
// "-" becomes "_"; an empty name gives "untitled", one of dots only (".",
// "..") its dots as "_", so no name can step out of its folder.
QString sanitizeCacheName(const QString& name);

class LocalPdfCache {
public:
    using UserIdSource = std::function<std::optional<QString>()>;

    static LocalPdfCache& instance();

    // `root`: the cache folder, <data folder>/pdfs when empty; `userId`: who
    // is signed in, the process-wide session's user when unset.
    explicit LocalPdfCache(QString root = {}, UserIdSource userId = {});

    // The cache folder every user folder lies in.
    QString root() const;
    // The user's folder, created with its parents: the user's id when it is a
    // well-formed UUID, else the id sanitised; "anonymous" when nobody is signed in.
    QString directory() const;
    // user folder / sanitised kind folder / sanitised name ".pdf"; creates the
    // user folder, not the kind folder.
    QString pathFor(const QString& kindFolder, const QString& name) const;

    // Writes the copy (replacing one), flushed to disk, and beside it the
    // payment figures it printed when it printed any; the path. Throws when it
    // cannot write.
    QCoro::Task<QString> write(QByteArray bytes, QString name, QString kindFolder = QStringLiteral("invoices"),
                               std::optional<QString> paymentsStamp = std::nullopt) const;
    // The cached copy of a document ("invoices"); none when missing or unreadable (logged).
    QCoro::Task<std::optional<QByteArray>> read(QString documentId) const;
    // Whether the copy can stand for the document: it exists, it was written
    // after `updatedAt` (none: never current), and, when the page prints
    // payment figures (`paymentsStamp`), it printed these same figures.
    bool isCurrent(const QString& documentId, const std::optional<Instant>& updatedAt,
                   const std::optional<QString>& paymentsStamp = std::nullopt) const;
    // Deletes the user's folder with everything in it; never anything outside
    // the cache folder. Failures are logged, not raised.
    QCoro::Task<void> clear() const;

private:
    QString userFolderName() const;

    QString root_;
    UserIdSource userId_;
};

// Leaves a rendered document's copy in the cache without waiting for it; a
// failure is logged after `failureLog` ("[InvoicePdf] cache write failed: " for an A4
// page, "[InvoicePdf] receipt cache write failed: " for a receipt) and changes nothing.
void writeDocumentCopy(const LocalPdfCache& cache, QByteArray bytes, QString documentId,
                       std::optional<QString> paymentsStamp, QString failureLog);

}  // namespace qw
