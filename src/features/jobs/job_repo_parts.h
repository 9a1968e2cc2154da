#pragma once
// Pieces the job repository's files share: what one stock cascade moved, the
// item locks taken before its transaction, and small readers of maps.
#include "core/job.h"
#include "core/json.h"
#include "features/inventory/inventory_repo.h"
#include "features/jobs/job_repo.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qw {

class AppDatabase;
class Transaction;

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
    // The operation id of the job procedure this cascade stands in for: its stock moves are
    // queued under ids made from it, so that a backend which applied the procedure after all
    // knows them as done (see stockMoveOpId). None: ids of their own.
    std::optional<QString> callOpId;
    QMap<QString, int> movesOf;  // "item/kind" -> moves made so far

    // The operation id of the next move of `itemId` in this cascade.
    std::optional<QString> nextOpId(const QString& itemId, bool removal) {
        if (!callOpId) return std::nullopt;
        const QString key = itemId + (removal ? QStringLiteral("/remove") : QStringLiteral("/add"));
        return stockMoveOpId(*callOpId, itemId, removal, movesOf[key]++);
    }
};

namespace jobparts {

inline const QString kTag = QStringLiteral("[JobRepo] ");

QString newUuid();

// The stock items a job touches (its used items and what it recorded as
// taken), for `withStockLocks`.
QStringList stockItemIds(const QList<JobUsedItem>& items, const QMap<QString, qint64>& deducted = {});
// Runs `body` in one transaction holding the locks of `itemIds`.
QCoro::Task<void> stockTransaction(AppDatabase& db, QStringList itemIds,
                                   std::function<QCoro::Task<void>(Transaction&)> body);

// The text of a key of an object; none when it is missing or null.
std::optional<QString> textAt(const Json& map, const char* key);
// deducted_amounts as sent and stored: [{"id", "qty"}] in the map's order.
Json deductedList(const QList<QPair<QString, qint64>>& entries);
Json deductedList(const QMap<QString, qint64>& amounts);

}  // namespace jobparts
}  // namespace qw
