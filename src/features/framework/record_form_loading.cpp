#include "features/framework/record_form_loading.h"

#include "data/app_database.h"
#include "data/queries/inbound_orders_dao.h"
#include "features/forms/form_helpers.h"
#include "features/records/document_numbering.h"
#include "platform/local_attachment_cache.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace qw {

QString attachmentFileName(const QString& url) {
    QString part = url.section(QLatin1Char('?'), 0, 0);
    part = part.mid(part.lastIndexOf(QLatin1Char('/')) + 1);
    const QByteArray raw = part.toUtf8();
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    // A "%" not followed by two hex digits, or bytes that are no UTF-8, cannot be decoded.
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (badEscape.match(part).hasMatch()) return part;
    const QString text = QString::fromUtf8(decoded);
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
        state.mainImageUrl.clear();
        if (!main.files.isEmpty()) state.pickedMainImage = main.files.first().bytes;
        lost += main.lostCount;
    }
    return lost;
}

QCoro::Task<bool> canRecreateForLinkedClient(std::optional<QString> clientId,
                                             std::function<QCoro::Task<bool>(QString)> clientExists) {
    if (!clientId || clientId->isEmpty()) co_return true;
    QCoro::Task<bool> found = clientExists(*clientId);
    const bool exists = co_await std::move(found);
    co_return exists;
}

QString nextInboundOrderNumber(const QDate& today, const QString& dateFormat, const QStringList& usedNumbers) {
    const QString prefix = inboundNumberPrefix(today, dateFormat);
    const qint64 next = numbering::nextNumberAfter(usedNumbers, prefix, 1);
    return prefix + QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
}

QCoro::Task<QString> nextInboundOrderNumber(AppDatabase& db, std::optional<QString> userId, QDate today,
                                            QString dateFormat, std::function<int()> random) {
    QStringList used;
    try {
        if (userId) {
            InboundOrdersDao dao(db);
            QCoro::Task<std::vector<InboundOrdersTableData>> reading = dao.fetchForUser(*userId);
            const std::vector<InboundOrdersTableData> orders = co_await std::move(reading);
            for (const InboundOrdersTableData& o : orders) used.append(o.orderNumber);
        }
        co_return nextInboundOrderNumber(today, dateFormat, used);
    } catch (...) {
        debugLog(QStringLiteral("[InboundOrder] next number: ") + errorText(std::current_exception()));
    }
    const int n = random ? random() : int(QRandomGenerator::global()->bounded(100, 1000));
    co_return inboundNumberPrefix(today, dateFormat) + QString::number(n);
}

}  // namespace qw
