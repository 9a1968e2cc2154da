/*
 * Gives each kind of record its display name through overloads of recordTitle, chosen by the
 * argument's type. Names built from several fields go through joinFilled, so a missing field
 * leaves no stray separator.
 */
#include "features/records/record_titles.h"

#include "core/translations.h"
#include "features/records/job_row.h"

namespace qw {

namespace {
// Trims each part and skips blank ones: {"A-1", " "} gives "A-1" with no dot, and all parts blank
// gives "".
QString joinFilled(const QStringList& parts, const QString& separator) {
    QStringList filled;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) filled << p.trimmed();
    return filled.join(separator);
}
const QString kDot = QStringLiteral(" · ");
}  // namespace

QString recordTitle(const InventoryItem& item) { return item.name; }

QString recordTitle(const Job& job) {
    const QString label = jobTitleLabel(job.title);
    return label.isEmpty() ? translate(QStringLiteral("common.unknown")) : label;
}

QString recordTitle(const Client& client) { return client.name; }

QString recordTitle(const Invoice& invoice) { return joinFilled({invoice.invoiceNo, invoice.clientName}, kDot); }

QString recordTitle(const Vehicle& vehicle) {
    // A missing year becomes an empty text, which joinFilled then drops.
    return joinFilled({vehicle.make, vehicle.model, vehicle.year ? QString::number(*vehicle.year) : QString()},
                      QStringLiteral(" "));
}

QString recordTitle(const Todo& todo) { return translateIfTodoKey(todo.task); }

QString recordTitle(const InboundOrder& order) { return joinFilled({order.orderNumber, order.supplierName}, kDot); }

QString recordTitle(const Property& property) { return property.name; }

QString recordTitle(const Expense& expense) {
    // Trimming serves the test only; a filled title is returned with its spaces.
    return expense.title.trimmed().isEmpty() ? expense.description : expense.title;
}

}  // namespace qw
