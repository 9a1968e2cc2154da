#pragma once
// The invoices list on "/invoices": the search field, the sort menu, the date chip and the
// settings button over the six status chips; the count summary (all documents of the filter
// and the open ones) over the document cards, page by page; the add button (a tap starts an
// invoice from a job); the "invoices" tour. Invoices and credit notes are listed; quotes and
// receipts have lists of their own.
#include "core/enums.h"
#include "features/invoices/invoice_bulk_export.h"
#include "features/invoices/invoice_list_query.h"
#include "features/invoices/invoice_repo.h"
#include "features/lists/filtered_list_screen.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/list_state.h"
#include "features/lists/module_list_body.h"
#include "features/onboarding/tour_runner.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class CollapsibleSection;
class IconButtonBox;
class ListCountCard;
class LiveCount;
class OptionChip;
class SpeedDialFab;
class StuckRecordsProvider;

// What the list screen's controls hold; the client comes from the route and is not changed.
struct InvoicesListValues {
    QString searchText;
    std::optional<QString> status;  // none: all
    std::optional<QString> clientId;
    std::optional<Instant> fromDay;
    std::optional<Instant> toDay;  // the chosen end day; the query counts it whole
    InvoiceSort sort = InvoiceSort::recent;
    bool operator==(const InvoicesListValues&) const = default;
};
using InvoicesListState = ListState<InvoicesListValues>;

// The list query of the values: the to day ends at 23:59:59 local time.
lists::InvoiceListQuery invoiceListQueryOf(const InvoicesListValues& values);

// The live number of documents the query lists, and of the open ones among them.
ListStream<qint64> invoiceCountByFilter(const lists::InvoiceListQuery& q, const InvoiceRepo& repo);
ListStream<qint64> openInvoiceCountByFilter(const lists::InvoiceListQuery& q, const InvoiceRepo& repo);

// The sort menu's orders in their order, with their label keys.
using InvoiceSortChoice = ListSortChoice<InvoiceSort>;
const QList<InvoiceSortChoice>& invoiceSortChoices();

// The status chips in their order: the status a tap sets (null: all) and the label key.
using InvoiceStatusChip = ListFilterChip;
const QList<InvoiceStatusChip>& invoiceStatusChips();

// The count card's amber note: "<open> <overdue> / <sent>", empty while nothing is open.
QString invoicesOpenCountNote(qint64 open);

// The document cards of the list state's query under the count summary (folded away while
// the search has focus); a tap opens the document, a swipe marks it sent or paid.
class InvoicesListBody : public ModuleListBody<Invoice> {
public:
    struct Deps {
        InvoiceRepo repo = InvoiceRepo::instance();
        InvoicesListState* state = nullptr;                                  // required
        ListProvider<lists::InvoiceListQuery, Invoice>* provider = nullptr;  // the process-wide one when unset
        // Opens a document; `markPaid` asks for its mark-paid flow. Nothing when unset.
        std::function<void(const QString& id, bool markPaid)> openDetail;
        // The row's mark-sent action; the repository's when unset.
        InvoicesList::MarkSent markSent;
        std::function<InvoiceSettings()> settings;  // the settings service's when unset
        StuckRecordsProvider* stuck = nullptr;
    };
    explicit InvoicesListBody(Deps deps, QWidget* parent = nullptr);
    ~InvoicesListBody() override;

    lists::InvoiceListQuery query() const { return query_; }
    ListCountCard* countCard() const { return countCard_; }
    LiveCount* totalCount() const { return total_; }
    LiveCount* openCount() const { return open_; }

private:
    void followQuery();
    void showOpenNote();
    InvoiceSettings settings() const;

    Deps deps_;
    lists::InvoiceListQuery query_;
    bool followed_ = false;
    std::optional<lists::InvoiceListQuery> countedQuery_;
    LiveCount* total_ = nullptr;
    LiveCount* open_ = nullptr;
    ListCountCard* countCard_ = nullptr;
};

// Layout keys of the tour's targets.
namespace InvoicesTourKeys {
inline const QString search = QStringLiteral("invoicesSearch");
inline const QString sort = QStringLiteral("invoicesSort");
inline const QString dateFilter = QStringLiteral("invoicesDateFilter");
inline const QString statusFilter = QStringLiteral("invoicesStatusFilter");
inline const QString add = QStringLiteral("invoicesAdd");
}  // namespace InvoicesTourKeys

QList<TourStep> invoicesTourSteps();

class InvoicesScreen : public FilteredListScreen {
    Q_OBJECT
public:
    struct Deps {
        InvoicesListBody::Deps body;  // its state is the screen's own
        // Replaces the page stack (the back button goes to "/dashboard").
        std::function<void(const QString& location)> go;
        // The document settings on their first tab.
        std::function<void()> openSettings;
        // The job selection as a page; completes when it closes.
        std::function<QCoro::Task<void>()> openJobSelection;
        // The overdue marking run after the first frame; the repository's when unset.
        std::function<void()> markOverdue;
        ListRangePicker pickRange;     // the app's date-range sheet when unset
        std::function<Instant()> now;  // the app clock when unset
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        std::function<QCoro::Task<void>(QPointer<QWidget> screen, bool completed, std::function<QWidget*()>)>
            finishTour;
        TimerSource* timers = nullptr;
        // The ZIP of the listed documents (the add button's long press); bulkExportInvoices
        // when unset.
        std::function<QCoro::Task<bool>(QString baseName, std::vector<Invoice> documents,
                                        InvoiceExportProgress progress)>
            bulkExport;
        // The question before an export of `count` documents; the confirm sheet when unset.
        std::function<QCoro::Task<bool>(QWidget* context, int count)> confirmExport;
    };

    struct Route {
        std::optional<QString> action;  // "create" opens the job selection first
        std::optional<QString> search;  // "q"
        std::optional<QString> client;  // "client"
    };

    InvoicesScreen(Route route, Deps deps, QWidget* parent = nullptr);
    ~InvoicesScreen() override;

    InvoicesListState& state() { return state_; }
    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sort_; }
    OptionChip* dateChipForTest() const;
    IconButtonBox* dateClearButtonForTest() const;
    IconButtonBox* settingsButton() const { return settings_; }
    const QList<OptionChip*>& statusChips() const { return chips_; }
    CollapsibleSection* statusSection() const { return chipsSection_; }
    InvoicesListBody* listBody() const { return list_; }
    SpeedDialFab* addButton() const { return fab_; }
    bool tourStarted() const { return tourStarted_; }

    QCoro::Task<void> pickDateRange();
    void clearDateRange();
    // Every document the list shows now, into one ZIP.
    QCoro::Task<void> bulkExport();

private:
    void refreshControls() override;
    void followFocus(bool focused) override;
    void afterFirstFrame() override;
    void startTour();
    QCoro::Task<void> onCreateAction();

    Route route_;
    Deps deps_;
    InvoicesListState state_;
    bool tourStarted_ = false;
    SearchInput* search_;
    ListSortMenu* sort_;
    ListDateChip* date_;
    IconButtonBox* settings_;
    QList<OptionChip*> chips_;
    CollapsibleSection* chipsSection_;
    InvoicesListBody* list_;
    SpeedDialFab* fab_;
};

}  // namespace qw
