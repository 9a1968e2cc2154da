#pragma once
// The invoices list: its query, its ranking, its paged controllers, its body's layout, its
// empty views and its rows' swipe actions.
#include "core/enums.h"
#include "core/timestamps.h"
#include "features/lists/module_lists.h"
#include "features/records/invoice.h"
#include "ui/lists/swipe_reveal_tile.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class InvoiceRepo;
struct InvoiceListFilters;

namespace lists {
struct InvoiceListQuery {
    QString searchText;
    std::optional<QString> status;
    std::optional<QString> clientId;
    std::optional<Instant> from;
    std::optional<Instant> to;
    InvoiceSort sort = InvoiceSort::recent;
    bool operator==(const InvoiceListQuery&) const = default;
};
}  // namespace lists

// The repository filters of a list query: invoices with their credit notes, a blank search
// as none.
InvoiceListFilters invoiceListFiltersOf(const lists::InvoiceListQuery& q);

RelevanceDescriptor invoiceSearchFields(const Invoice& invoice);

std::unique_ptr<PagedListController<Invoice>> invoicesListController(const lists::InvoiceListQuery& q,
                                                                     const InvoiceRepo& repo);
// Over the process-wide repository.
ListProvider<lists::InvoiceListQuery, Invoice>& invoicesListProvider();

const ListBodyConfig& invoicesListBodyConfig();

ListEmptySpec invoicesEmptyView(const lists::InvoiceListQuery& q);

namespace InvoicesList {
// The repository answers whether it changed the status.
using MarkSent = std::function<QCoro::Task<bool>(QString id)>;
QCoro::Task<void> markSent(QPointer<QWidget> list, MarkSent markSent, QString invoiceId);
}  // namespace InvoicesList

// The statuses an invoice row offers to move to: "sent" from a draft, then "paid" where the
// transitions allow it; compared in lower case.
QStringList invoiceQuickStatuses(const QString& status);

// Opens an invoice's detail: its id, its number and whether to start marking it paid.
using OpenInvoiceDetail = std::function<void(const QString& id, const QString& number, bool markPaid)>;
// The row's swipe actions: mark sent (through the list's action) and mark paid (the detail
// with its mark-paid flow).
QList<SwipeAction> invoiceQuickActions(const Invoice& invoice, QPointer<QWidget> list, InvoicesList::MarkSent markSent,
                                       OpenInvoiceDetail openDetail);
// An invoice row card in a swipe tile with the invoice's quick actions.
QWidget* wrapInvoiceRow(QWidget* card, const Invoice& invoice, QPointer<QWidget> list, InvoicesList::MarkSent markSent,
                        OpenInvoiceDetail openDetail);

}  // namespace qw
