#pragma once
// The number a new inbound order is offered: the day's prefix and the next free sequence.
#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qw {

class AppDatabase;

// The prefix (two-digit year) and one above the highest sequence of the used numbers with that
// prefix, padded to three digits: "INB-250131-001" for the day's first order.
QString nextInboundOrderNumber(const QDate& today, const QString& dateFormat, const QStringList& usedNumbers);
// The same over the user's stored orders (none without a user); on any failure the prefix and a
// random number from 100 to 999.
QCoro::Task<QString> nextInboundOrderNumber(AppDatabase& db, std::optional<QString> userId, QDate today,
                                            QString dateFormat, std::function<int()> random = {});

}  // namespace qw
