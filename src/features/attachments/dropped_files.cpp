/*
 * Works out which earlier entries an edit no longer keeps and awaits an action on them one at a
 * time.
 */
#include "features/attachments/dropped_files.h"

#include <QSet>

namespace qw {

QStringList droppedUrls(const QStringList& kept, const QStringList& earlier) {
    QSet<QString> keep;
    for (const QString& k : kept)
        if (!k.isEmpty()) keep.insert(k);
    QStringList out;
    for (const QString& entry : earlier)
        if (!entry.isEmpty() && !keep.contains(entry)) out << entry;
    return out;
}

// Parameters are taken by value because the coroutine frame must own them across each co_await.
QCoro::Task<void> forEachDroppedUrl(DroppedFileAction action, QStringList kept, QStringList earlier) {
    for (const QString& entry : droppedUrls(kept, earlier)) {
        try {
            QCoro::Task<void> run = action(entry);
            co_await std::move(run);
        } catch (...) {}
    }
}

}  // namespace qw
