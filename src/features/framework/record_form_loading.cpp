/*
 * Turns a form's stored attachments back into new ones by reading their bytes from local files,
 * and decides whether a form linked to a client may go on as a new record. recreateAttachments
 * passes each stored list to collectLocalAttachmentCopies, which resolves entries through the
 * lookup, names them with attachmentFileName and counts what it could not read. Those counts add
 * up to the number the caller gets back.
 */
#include "features/framework/record_form_loading.h"

#include "platform/local_attachment_cache.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace qw {

QString attachmentFileName(const QString& url) {
    // The query goes first, so a "/" inside it cannot be taken for the last path separator.
    // "files/my%20plan.pdf?v=a/b" gives "my%20plan.pdf" here and "my plan.pdf" after decoding.
    // Without any "/", lastIndexOf gives -1 and mid(0) keeps the whole text.
    QString part = url.section(QLatin1Char('?'), 0, 0);
    part = part.mid(part.lastIndexOf(QLatin1Char('/')) + 1);
    const QByteArray raw = part.toUtf8();
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    // A "%" not followed by two hex digits, or bytes that are no UTF-8, cannot be decoded.
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    // fromPercentEncoding reports no error, so broken escapes are looked for separately:
    // "100%.pdf" comes back unchanged.
    if (badEscape.match(part).hasMatch()) return part;
    const QString text = QString::fromUtf8(decoded);
    // fromUtf8 puts U+FFFD in place of invalid bytes, so its presence means the decoding failed:
    // "%FF.pdf" keeps its escaped name.
    if (text.contains(QChar::ReplacementCharacter)) return part;
    return text;
}

LocalCopyLookup localAttachmentCopies() {
    return [](const QString& url) { return LocalAttachmentCache::instance().localFileFor(url); };
}

RestoredAttachments collectLocalAttachmentCopies(const QStringList& urls, const LocalCopyLookup& lookup) {
    RestoredAttachments out;
    for (const QString& entry : urls) {
        if (entry.isEmpty()) continue;
        std::optional<QString> path;
        if (entry.startsWith(QLatin1String("http")))
            path = lookup ? lookup(entry) : std::nullopt;
        else
            path = entry;
        // No path, a file that fails to open and a zero-length file all leave this empty, so one
        // test below counts them as lost. For an empty entry, a URL without a copy and a readable
        // path, the result is one file and lostCount 1.
        QByteArray bytes;
        if (path && !path->isEmpty()) {
            QFile file(*path);
            if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        }
        if (bytes.isEmpty()) {
            ++out.lostCount;
            continue;
        }
        out.files.append(RestoredFile{bytes, attachmentFileName(entry)});
    }
    return out;
}

int recreateAttachments(FormAttachments& state, const RecreateRule& rule, const LocalCopyLookup& lookup) {
    int lost = 0;
    if (rule.photosAndFiles) {
        // Both lists are read before either is cleared, since the URLs are the only way to the
        // bytes. With three stored photos, one of them lost, and two new ones, newPhotos ends with
        // four, the two restored first, and the photos add 1 to the result.
        const RestoredAttachments photos = collectLocalAttachmentCopies(state.photoUrls, lookup);
        const RestoredAttachments files = collectLocalAttachmentCopies(state.fileUrls, lookup);
        state.photoUrls.clear();
        state.fileUrls.clear();
        QList<QByteArray> newPhotos;
        for (const RestoredFile& f : photos.files) newPhotos.append(f.bytes);
        state.newPhotos = newPhotos + state.newPhotos;
        QList<RestoredFile> newFiles;
        for (const RestoredFile& f : files.files)
            newFiles.append(RestoredFile{f.bytes, rule.keepFileNames ? f.name : QString()});
        state.newFiles = newFiles + state.newFiles;
        lost += photos.lostCount + files.lostCount;
    }
    if (rule.mainImage && !state.pickedMainImage && !state.mainImageUrl.isEmpty()) {
        const RestoredAttachments main = collectLocalAttachmentCopies({state.mainImageUrl}, lookup);
        // Cleared even when the image could not be read; the loss then shows only in the returned
        // count.
        state.mainImageUrl.clear();
        if (!main.files.isEmpty()) state.pickedMainImage = main.files.first().bytes;
        lost += main.lostCount;
    }
    return lost;
}

QCoro::Task<bool> canRecreateForLinkedClient(std::optional<QString> clientId,
                                             std::function<QCoro::Task<bool>(QString)> clientExists) {
    // An empty id counts as no client, and clientExists is not called then. An exception from
    // clientExists reaches the awaiting caller.
    if (!clientId || clientId->isEmpty()) co_return true;
    QCoro::Task<bool> found = clientExists(*clientId);
    const bool exists = co_await std::move(found);
    co_return exists;
}

}  // namespace qw
