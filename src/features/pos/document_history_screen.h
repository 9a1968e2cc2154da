#pragma once
// The counter's sales history on "/pos/history": receipts, documents sold at the counter and
// their credit notes, newest first and grouped by day, with search, sort and quick filters,
// under today's takings split by payment method. A row's tap runs the screen's sale action.
#include "core/enums.h"
#include "core/timer.h"
#include "data/queries/invoices_dao.h"
#include "features/invoices/invoice_repo.h"
#include "features/lists/module_lists.h"
#include "features/pos/pos_history.h"
#include "ui/display/app_scaffold.h"
#include "ui/lists/paged_list_controller.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class ListSearchDebounce;
class ListSortMenu;
class PosHistoryFilterBar;
class ScreenLifecycle;
class SearchInput;
template <class T> class RecordListView;

// The key of one history list: equal queries share one list.
struct PosHistoryQuery {
    QString searchText;  // trimmed
    PosSaleSort sort = PosSaleSort::recent;
    PosSaleFilter filter = PosSaleFilter::none;
    bool operator==(const PosHistoryQuery&) const = default;
};

// The database query of a history query for `userId`, with the walk-in label's words while
// searching.
PosSalesQuery posSalesQueryOf(const PosHistoryQuery& q, const QString& userId, qint64 limit, const QString& walkInLabel,
                              SearchSettings settings = {});
// The documents of a history query, live, `limit` at most; one empty list when nobody is
// signed in.
ListStream<Invoice> watchPosSales(const PosHistoryQuery& q, const InvoiceRepo& repo, qint64 limit);
std::unique_ptr<PagedListController<Invoice>> posHistoryController(const PosHistoryQuery& q, const InvoiceRepo& repo);
ListProvider<PosHistoryQuery, Invoice>& posHistoryProvider();

// Today's figures from the day's rows: each document once, its total credited to cash, card
// or other by its payments and the rest by its own method; refunds lower the total and do not
// count as sales.
PosDayTotals sumPosDayTotals(const std::vector<PosDayRow>& rows);

// The local midnight that starts the day of `now`, as UTC text.
QString posDayStartUtc(const Instant& now);

// Today's takings, live; at local midnight the day's query starts again, so a screen left
// open overnight does not add yesterday's sales to today.
class PosDayTotalsWatch : public QObject {
    Q_OBJECT
public:
    struct Deps {
        InvoiceRepo repo = InvoiceRepo::instance();
        TimerSource* timers = nullptr;  // real timers when unset
        std::function<Instant()> now;   // the clock when unset
    };
    explicit PosDayTotalsWatch(Deps deps, QObject* parent = nullptr);
    ~PosDayTotalsWatch() override;

    void start();
    std::optional<PosDayTotals> totals() const { return totals_; }
    QString dayStart() const { return dayStart_; }

signals:
    void changed(PosDayTotals totals);

private:
    void follow();
    Instant now() const;

    Deps deps_;
    QString dayStart_;
    std::optional<PosDayTotals> totals_;
    ListStream<PosDayRow> stream_;
    std::unique_ptr<Timer> midnight_;
};

// The day header before row `index`: none while sorting by amount, and none when the row
// before it is of the same local day; "common.today", "common.yesterday" or the short date.
std::optional<QString> posHistoryDayHeader(const std::vector<Invoice>& rows, int index, PosSaleSort sort,
                                           const Instant& now);

class DocumentHistoryScreen : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        InvoiceRepo repo = InvoiceRepo::instance();
        ListProvider<PosHistoryQuery, Invoice>* provider = nullptr;  // the process-wide one when unset
        // A row's tap: the sale's actions. Nothing when unset.
        std::function<void(QWidget* context, const Invoice& document)> openSaleActions;
        std::function<void()> back;
        // The title bar's tune button: the point of sale's settings sheet when unset.
        std::function<void(QWidget* context)> openSettings;
        TimerSource* timers = nullptr;
        std::function<Instant()> now;
    };
    DocumentHistoryScreen(std::optional<QString> initialSearch, Deps deps, QWidget* parent = nullptr);
    ~DocumentHistoryScreen() override;

    const PosHistoryQuery& query() const { return query_; }
    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sort_; }
    QWidget* settingsButton() const { return settings_; }
    PosHistoryFilterBar* filterBar() const { return filters_; }
    PosDaySummary* daySummary() const { return summary_; }
    PosDayTotalsWatch* dayTotals() const { return totals_; }
    RecordListView<Invoice>* view() const { return view_; }
    PagedListController<Invoice>* member() const { return member_.get(); }

    void setSort(PosSaleSort sort);
    void setFilter(PosSaleFilter filter);
    void close();

private:
    void setQuery(PosHistoryQuery next);
    QWidget* buildRow(const Invoice& document, int index);
    bool closed() const;
    Instant now() const;

    Deps deps_;
    PosHistoryQuery query_;
    bool followed_ = false;
    ScreenLifecycle* lifecycle_;
    SearchInput* search_;
    ListSortMenu* sort_;
    QWidget* settings_;
    PosHistoryFilterBar* filters_;
    PosDaySummary* summary_;
    PosDayTotalsWatch* totals_;
    RecordListView<Invoice>* view_;
    std::shared_ptr<PagedListController<Invoice>> member_;
    std::unique_ptr<ListSearchDebounce> searchText_;
};

}  // namespace qw
