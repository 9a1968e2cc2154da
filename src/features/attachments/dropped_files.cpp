#include "features/attachments/dropped_files.h"

#include <QSet>

namespace qw {

QCoro::Task<void> forEachDroppedUrl(DroppedFileAction action, QStringList kept, QStringList earlier) {
    QSet<QString> keep;
    for (const QString& k : kept)
        if (!k.isEmpty()) keep.insert(k);
    for (const QString& entry : earlier) {
        if (entry.isEmpty() || keep.contains(entry)) continue;
        try {
            QCoro::Task<void> run = action(entry);
            co_await std::move(run);
        } catch (...) {}
    }
}

}  // namespace qw
