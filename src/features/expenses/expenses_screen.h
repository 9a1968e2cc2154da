#pragma once
// The expenses module's list screen on "/expenses": the search with its sort
// and date range over the category chips and the unpaid-only toggle, the
// banner of the next recurring payment that falls due, the totals of the
// listed rows and the list itself, page by page. Chips, banner and totals fold
// away while the search field has focus.
#include "features/expenses/expense_list_pieces.h"
#include "features/expenses/expense_repo.h"
#include "features/expenses/expense_zip_export.h"
#include "features/expenses/receipt_scan_flow.h"
#include "features/expenses/recurring_expenses.h"
#include "features/lists/filtered_list_screen.h"
#include "features/lists/list_state.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/expense.h"
#include "ui/date_range_sheet.h"
#include "ui/display/app_scaffold.h"
#include "ui/lists/paged_list_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class CollapsibleSection;
class IconButtonBox;
class ReceiptScanPill;
class SpeedDialFab;
class StuckRecordsProvider;
class Timer;
template <class T> class RecordListView;

using ExpensesListState = ListState<ExpenseListFilter>;

// Layout keys of the "expenses" tour's targets.
namespace ExpenseTourKeys {
inline const QString search = QStringLiteral("expensesSearch");
inline const QString sort = QStringLiteral("expensesSort");
inline const QString aiScan = QStringLiteral("expensesAiScan");
inline const QString dateFilter = QStringLiteral("expensesDateFilter");
inline const QString categoryFilter = QStringLiteral("expenseCategoryChips");
inline const QString totals = QStringLiteral("expensesTotals");
inline const QString add = QStringLiteral("expensesAdd");
}  // namespace ExpenseTourKeys
inline const QString kExpensesAddTour = QStringLiteral("expenses_add");
QList<TourStep> expensesTourSteps();

// The sort menu's orders in their order, with their label keys.
using ExpenseSortChoice = ListSortChoice<ExpenseSort>;
const QList<ExpenseSortChoice>& expenseSortChoices();

// The screen's opening filter: a "q" that is not blank searches every date;
// otherwise the month of `now`.
ExpenseListFilter initialExpenseFilter(const std::optional<QString>& q, const Instant& now);
// What the rows and the totals are narrowed by: the screen's filter with its end at
// 23:59:59 of the end's local day, the last second's fractions left out (the export
// reads the screen's filter as it stands).
ExpenseListFilter expenseListFilterOf(const ExpenseListFilter& state);

namespace lists {
struct ExpenseListQuery;
}
template <class Q, class T> class ListProvider;
// The module list family's query record of a filter.
lists::ExpenseListQuery expenseListQueryOf(const ExpenseListFilter& filter);

// The rows of the filter with the totals bar above them; a tap opens the
// expense, a long press asks to delete it.
class ExpensesListBody : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        ExpenseRepo repo = ExpenseRepo::instance();
        std::function<InvoiceSettings()> settings;  // the settings service's when unset
        std::function<void(const QString& expenseId)> openDetail;
        // The "expenses.delete_confirm" question when unset.
        std::function<QCoro::Task<bool>(QWidget* context, QString title)> confirmDelete;
        StuckRecordsProvider* stuck = nullptr;
        // The rows' lists, one per query; the process-wide one when unset.
        ListProvider<lists::ExpenseListQuery, Expense>* provider = nullptr;
    };
    ExpensesListBody(ExpensesListState* state, Deps deps, QWidget* parent = nullptr);

    ExpenseListFilter filter() const { return filter_; }
    PagedListController<Expense>* controller() const { return controller_.get(); }
    RecordListView<Expense>* view() const { return view_; }
    ExpenseTotalsBar* totals() const { return totals_; }
    CollapsibleSection* totalsSection() const { return totalsSection_; }
    QCoro::Task<void> requestDelete(Expense expense);

private:
    void followFilter();
    ExpensesListState* state_;
    Deps deps_;
    ExpenseListFilter filter_;
    bool followed_ = false;
    std::shared_ptr<PagedListController<Expense>> controller_;
    RecordListView<Expense>* view_;
    ExpenseTotalsBar* totals_;
    CollapsibleSection* totalsSection_;
};

class ExpensesScreen : public FilteredListScreen {
    Q_OBJECT
public:
    struct Deps {
        ExpensesListBody::Deps body;
        // Replaces the page stack (the leading button goes to "/dashboard").
        std::function<void(const QString& location)> go;
        // The add-expense form as a page; without it there is no add button.
        std::function<QCoro::Task<void>()> openAddForm;
        // The recurring reminders; the service's when unset.
        std::function<ListStream<RecurringReminder>()> reminders;
        // Makes the next payment of a series; the service's when unset.
        std::function<QCoro::Task<QString>(QString expenseId, bool paid, Instant dueDate)> createPayment;
        // Asks whether a payment is already paid: true, false, or none when dismissed.
        std::function<QCoro::Task<std::optional<bool>>(QWidget* context, QString title, QString dueText)> askPaid;
        // The date-range sheet when unset.
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* context, std::optional<DateRange> initial,
                                                            std::function<void()> onClear)>
            pickRange;
        std::function<Instant()> now;  // the clock when unset
        TimerSource* timers = nullptr;
        // The ZIP of the listed expenses; bulkExportExpenses when unset.
        std::function<QCoro::Task<bool>(QString baseName, std::vector<Expense> expenses, ExportProgress progress)>
            bulkExport;
        // The question before an export of `count` expenses; the confirm sheet when unset.
        std::function<QCoro::Task<bool>(QWidget* context, int count)> confirmExport;
        // The form filled from a finished scan; without it there is no scan button.
        std::function<QCoro::Task<void>(ExpenseFormArgs args)> openScanned;
        ReceiptScanFlowDeps scan;
        // A new-expense form for the add tour that follows the list tour; none leaves it out.
        std::function<QWidget*()> addExpenseScreen;
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        std::function<QCoro::Task<void>(QPointer<QWidget> screen, bool completed, std::function<QWidget*()> addScreen)>
            finishTour;
    };

    ExpensesScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                   QWidget* parent = nullptr);
    ~ExpensesScreen() override;

    ExpensesListState& state() { return state_; }
    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sort_; }
    IconButtonBox* dateButton() const { return date_; }
    ReceiptScanPill* scanButton() const { return scan_; }
    bool tourStarted() const { return tourStarted_; }
    ExpenseCategoryChips* chips() const { return chips_; }
    RecurringPaymentBanner* banner() const { return banner_; }
    ExpensesListBody* listBody() const { return list_; }
    SpeedDialFab* addButton() const { return fab_; }
    CollapsibleSection* chipsSection() const { return chipsSection_; }
    CollapsibleSection* bannerSection() const { return bannerSection_; }
    // Expense ids whose next payment is being made.
    const QSet<QString>& nextPaymentBusy() const { return nextPaymentBusy_; }

    // The banner's create action for one reminder.
    QCoro::Task<void> confirmNextPayment(RecurringReminder reminder);
    QCoro::Task<void> pickDateRange();
    // Every expense the list shows now, into one ZIP (the add button's long press).
    QCoro::Task<void> exportZip();
    // The scan button: the receipt scan, then the form filled from it.
    QCoro::Task<void> startReceiptScan();
    // "action=create": the form as a page, awaited; the tour is tried once it closes.
    QCoro::Task<void> onCreateAction();

private:
    void onTextChanged(const QString& text);
    void clearSearch();
    void setFieldText(const QString& text);
    void followFocus(bool focused) override;
    void afterFirstFrame() override;
    void refreshControls() override;
    // The add button: the new-expense form as a page, awaited.
    QCoro::Task<void> openCreate();
    void startTourOnce();
    void runExpensesTour();
    Instant now() const;

    std::optional<QString> action_;
    Deps deps_;
    ExpensesListState state_;
    bool settingField_ = false;
    SearchInput* search_;
    ListSortMenu* sort_;
    IconButtonBox* date_;
    ReceiptScanPill* scan_ = nullptr;
    bool tourStarted_ = false;
    ExpenseCategoryChips* chips_;
    CollapsibleSection* chipsSection_;
    RecurringPaymentBanner* banner_;
    CollapsibleSection* bannerSection_;
    ExpensesListBody* list_;
    SpeedDialFab* fab_ = nullptr;
    std::unique_ptr<Timer> searchTimer_;
    ListStream<RecurringReminder> reminderStream_;
    QList<RecurringReminder> reminders_;
    QSet<QString> nextPaymentBusy_;
};

}  // namespace qw
