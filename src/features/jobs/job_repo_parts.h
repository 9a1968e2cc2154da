#pragma once
// Pieces the job repository's files share: what one stock cascade moved, the
// item locks taken before its transaction, and small readers of maps.
#include "core/job.h"
#include "core/json.h"
#include "features/jobs/job_repo.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qw {

// What one transaction of a cascade did to stock; read after the commit.
struct JobRepo::StockMoves {
    struct LowStock {
        QString name;
        qint64 quantity = 0;
    };
    QList<LowStock> lowStock;
    // The deducted_amounts to write: a list, or null when cleared; none while untouched.
    std::optional<Json> deducted;
    // Restore log: entries given back of those recorded.
    int restored = 0;
    int recorded = 0;
    bool restoreRan = false;
};

namespace jobparts {

inline const QString kTag = QStringLiteral("[JobRepo] ");

QString newUuid();

// The lock keys of the stock items a job touches, sorted and without
// repeats: taken in one order, two cascades never wait on each other in a ring.
QStringList itemLockKeys(const QList<JobUsedItem>& items, const QMap<QString, qint64>& deducted = {});
// Runs `body` holding every key, taken one after the other in list order.
QCoro::Task<void> underLocks(QStringList keys, std::function<QCoro::Task<void>()> body);

// The text of a key of an object; none when it is missing or null.
std::optional<QString> textAt(const Json& map, const char* key);
// deducted_amounts as sent and stored: [{"id", "qty"}] in the map's order.
Json deductedList(const QList<QPair<QString, qint64>>& entries);
Json deductedList(const QMap<QString, qint64>& amounts);

}  // namespace jobparts
}  // namespace qw
