#pragma once
// An expense as the screens read it from a local expenses row.
#include "core/timestamps.h"
#include "data/tables/expenses_table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct Expense {
    QString id;
    QString userId;
    QString title;
    QString category;
    std::optional<QString> customCategory;
    double amount = 0;
    QString description;
    QString vendor;
    QStringList imageUrls;
    QStringList pdfUrls;
    bool isRecurring = false;
    std::optional<QString> recurringFrequency;
    std::optional<QString> parentRecurringId;
    std::optional<Instant> date;
    bool isTaxDeductible = false;
    double taxDeductiblePercentage = 0;
    double taxDeductibleAmount = 0;
    std::optional<bool> isPaid;
    bool excludeFromReports = false;
    std::optional<QString> linkedInboundOrderId;
    QString userEmail;
    Instant createdAt;
    std::optional<Instant> updatedAt;

    // The JSON lists read as lists (unreadable: empty); missing texts empty.
    static Expense fromRow(const ExpensesTableData& row);
};

// Not recurring, not part of a recurring series and not booked from an inbound
// order: only such an expense can be re-created on its own after a deletion.
bool isStandaloneExpense(const Expense& expense);

}  // namespace qw
