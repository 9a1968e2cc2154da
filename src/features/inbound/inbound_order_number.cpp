/*
 * Continues the day's sequence from the order numbers the user already has. The asynchronous
 * overload only collects those numbers and hands them to the pure one; if that throws, the failure
 * is logged and a random suffix takes the place of the sequence.
 */
#include "features/inbound/inbound_order_number.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/app_database.h"
#include "data/queries/inbound_orders_dao.h"
#include "features/forms/form_helpers.h"
#include "features/records/document_numbering.h"

#include <QRandomGenerator>

namespace qw {

QString nextInboundOrderNumber(const QDate& today, const QString& dateFormat, const QStringList& usedNumbers) {
    const QString prefix = inboundNumberPrefix(today, dateFormat);
    const qint64 next = numbering::nextNumberAfter(usedNumbers, prefix, 1);
    // Three digits are a minimum width: 7 becomes 007, while 1000 keeps all four.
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
    // The upper bound of bounded() is excluded, so the suffix has three digits like a padded
    // sequence number.
    const int n = random ? random() : int(QRandomGenerator::global()->bounded(100, 1000));
    co_return inboundNumberPrefix(today, dateFormat) + QString::number(n);
}

}  // namespace qw
