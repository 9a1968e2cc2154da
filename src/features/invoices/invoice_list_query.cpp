/*
 * Builds the invoices list from a query and supplies what surrounds its rows.
 * invoicesListController turns the query into repository filters once and wraps them in a loader,
 * which hands rankedListStream both a ranked search and the plain watched list. Around it sit the
 * body layout, the empty view and the swipe actions. Those actions start from
 * invoiceQuickStatuses: "sent" runs through InvoicesList::markSent and ends in a toast, while
 * "paid" only opens the detail page. The loader and the actions hold copies of what they use,
 * because they run after the calls that made them have returned.
 */
#include "features/invoices/invoice_list_query.h"

#include "core/translations.h"
#include "features/invoices/invoice_repo.h"
#include "features/lists/list_actions.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"

namespace qw {

namespace LM = ListMetrics;

InvoiceListFilters invoiceListFiltersOf(const lists::InvoiceListQuery& q) {
    InvoiceListFilters f;
    f.searchText = searchTextOf(q.searchText);
    f.sort = q.sort;
    f.status = q.status;
    // "invoice" lists the invoices and their credit notes.
    f.documentType = QStringLiteral("invoice");
    f.clientId = q.clientId;
    f.dateFrom = q.from;
    f.dateTo = q.to;
    return f;
}

// The number and the client name both pass through humanizeKey, and both stamps go into
// lastChangeOf. The controller's describe step calls this for each ranked match.
RelevanceDescriptor invoiceSearchFields(const Invoice& i) {
    return {humanizeKey(i.invoiceNo), humanizeKey(i.clientName), lastChangeOf(i.createdAt, i.updatedAt)};
}

// The fetch copies its repository: a controller may outlive the caller's reference.
std::unique_ptr<PagedListController<Invoice>> invoicesListController(const lists::InvoiceListQuery& q,
                                                                     const InvoiceRepo& repo) {
    const InvoiceListFilters f = invoiceListFiltersOf(q);
    // The limit is the loader's only argument, so query and filters stay fixed for the life of the
    // controller. A changed query needs a new controller.
    auto loader = [q, f, repo](qint64 limit) {
        RankedSearch<Invoice> search;
        search.matches = [f, repo] { return repo.watchListMatches(f); };
        search.describe = [](const RankedMatch& m) { return invoiceSearchFields(InvoiceRepo::documentOfMatch(m)); };
        search.records = [repo](std::vector<qint64> rowids) { return repo.documentsByRowid(std::move(rowids)); };
        return rankedListStream<Invoice>(q.searchText, limit, std::move(search),
                                         [f, repo](qint64 l) { return repo.watchList(l, f); });
    };
    return std::make_unique<PagedListController<Invoice>>(std::move(loader));
}

ListProvider<lists::InvoiceListQuery, Invoice>& invoicesListProvider() {
    return processListProvider(&invoicesListController);
}

const ListBodyConfig& invoicesListBodyConfig() {
    static const ListBodyConfig config{
        "invoices", 360, 6, {LM::listHeaderPadH, LM::listGridPadTop, LM::listHeaderPadH, LM::listGridPadBottom}};
    return config;
}

ListEmptySpec invoicesEmptyView(const lists::InvoiceListQuery& q) {
    // The sort is left out on purpose of this test, since it cannot empty a list: a query that
    // differs from the default only in its sort still gets the "invoices.empty_title" view, while
    // status "paid" with no rows gets noResults. An optional holding an empty string counts as
    // set.
    if (listSearching(q.searchText) || q.status || q.clientId || q.from || q.to) return ListEmptySpec::noResults();
    return listEmptyCircle("receipt", "invoices.empty_title", "invoices.empty_desc");
}

// All parameters are taken by value because the coroutine is suspended while the repository works.
// The QPointer turns null if the list widget is destroyed in that time.
QCoro::Task<void> InvoicesList::markSent(QPointer<QWidget> list, MarkSent markSent, QString invoiceId) {
    bool changed = false;
    try {
        QCoro::Task<bool> run = markSent(invoiceId);
        changed = co_await std::move(run);
    } catch (...) {
        showListToast(list, listGeneralError(), true);
        co_return;
    }
    // False is not a failure of the call: the repository ran but left the status alone, so the
    // user sees the invalid transition message as an error.
    if (changed)
        showListToast(list, ListToast{QStringLiteral("invoices.sent"), {}}, false);
    else
        showListToast(list, ListToast{QStringLiteral("invoices.invalid_transition"), {}}, true);
}

QStringList invoiceQuickStatuses(const QString& status) {
    const QString s = status.toLower();
    QStringList out;
    // The draft test narrows the transition rules: "sent" is not offered from another status even
    // where canChangeInvoiceStatus would allow it. "Draft" works as well as "draft", as the text
    // is lowered first.
    if (s == u"draft" && canChangeInvoiceStatus(s, QStringLiteral("sent"))) out << QStringLiteral("sent");
    if (canChangeInvoiceStatus(s, QStringLiteral("paid"))) out << QStringLiteral("paid");
    return out;
}

QList<SwipeAction> invoiceQuickActions(const Invoice& invoice, QPointer<QWidget> list, InvoicesList::MarkSent markSent,
                                       OpenInvoiceDetail openDetail) {
    QList<SwipeAction> actions;
    const QString id = invoice.id;
    const QString number = invoice.invoiceNo;
    for (const QString& status : invoiceQuickStatuses(invoice.status)) {
        if (status == u"sent") {
            // A plain lambda rather than a coroutine: markSent copies its arguments into its own
            // frame, so the running task does not depend on the captures of this lambda.
            actions << SwipeAction{QStringLiteral("mark_email_read"), translate(QStringLiteral("invoices.status_sent")),
                                   Palette::documentSent(), [list, markSent, id]() -> QCoro::Task<void> {
                                       return InvoicesList::markSent(list, markSent, id);
                                   }};
        } else {
            // This branch takes whatever is not "sent", which today can only be "paid". A further
            // status in invoiceQuickStatuses needs a branch of its own here.
            actions << SwipeAction{QStringLiteral("check_circle_outline"),
                                   translate(QStringLiteral("invoices.status_paid")), Palette::documentPaid(),
                                   [openDetail, id, number]() -> QCoro::Task<void> {
                                       // The status is not changed here; true asks the detail page
                                       // to start its payment flow. Without a callback the action
                                       // ends quietly.
                                       if (openDetail) openDetail(id, number, true);
                                       co_return;
                                   }};
        }
    }
    return actions;
}

QWidget* wrapInvoiceRow(QWidget* card, const Invoice& invoice, QPointer<QWidget> list, InvoicesList::MarkSent markSent,
                        OpenInvoiceDetail openDetail) {
    SwipeRevealTile::Options o;
    o.child = card;
    // The list of actions may be empty, for instance when no transition is allowed; the card is
    // wrapped all the same.
    o.actions = invoiceQuickActions(invoice, list, std::move(markSent), std::move(openDetail));
    return new SwipeRevealTile(std::move(o));
}

}  // namespace qw
