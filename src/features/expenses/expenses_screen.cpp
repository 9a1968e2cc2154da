/*
 * Shows the expenses as a filtered, sorted list and lets the user search, scan, add, delete,
 * export and confirm recurring payments. The screen owns one filter state: the search field, sort
 * menu, chips and date sheet only write to it, and its changed signal makes the screen refresh its
 * controls and the list body switch rows and totals to the new query. Longer actions are
 * coroutines that check after their waits whether the widget is still alive. Several collaborators
 * can be replaced through the Deps structs, with a service, sheet or clock used when one is unset.
 */
#include "features/expenses/expenses_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/startup_pieces.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/expenses/expense_list_query.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_export.h"
#include "features/lists/list_search.h"
#include "features/lists/record_list_view.h"
#include "settings/settings_service.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/date_range_sheet.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/progress_dialog.h"
#include "ui/style/expense_metrics.h"
#include "ui/style/list_metrics.h"
#include "ui/style/list_palette.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {

namespace EM = ExpenseMetrics;
namespace LM = ListMetrics;

namespace {

// Tells the screen whenever its search input gains or loses the focus.
class FocusWatch : public QObject {
public:
    FocusWatch(QObject* parent, std::function<void(bool)> onChange) : QObject(parent), onChange_(std::move(onChange)) {}

protected:
    // Only observes: the event goes on to the base class, which does not consume it, so the input
    // still gets its focus events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) onChange_(true);
        if (event->type() == QEvent::FocusOut) onChange_(false);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> onChange_;
};

// The confirm button means paid and the cancel button means not paid, so cancelling is an answer
// here and not a way out. Callers must keep false apart from an empty result.
QCoro::Task<std::optional<bool>> askPaidQuestion(QWidget* context, QString title, QString dueText) {
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("expenses.paid_yes"));
    options.showCancel = true;
    options.cancelLabel = translate(QStringLiteral("expenses.not_paid"));
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(context, translateArgs(QStringLiteral("expenses.payment_question_message"), {title, dueText}),
                         translate(QStringLiteral("expenses.payment_question_title")), options);
    co_return co_await std::move(sheet);
}

bool sameExpenseRow(const Expense& a, const Expense& b) { return a == b; }

}  // namespace

const QList<ExpenseSortChoice>& expenseSortChoices() {
    // Static, so the reference handed out stays valid for the whole run.
    static const QList<ExpenseSortChoice> choices = {
        {ExpenseSort::nameAz, "common.sort_name_az"},
        {ExpenseSort::nameZa, "common.sort_name_za"},
        {ExpenseSort::recent, "common.sort_recent"},
        {ExpenseSort::amountHigh, "expenses.sort_amount_high_low"},
    };
    return choices;
}

// A search from the caller leaves both dates unset, so it reaches expenses of any month. The blank
// test works on a trimmed copy, while the text is stored as given, outer spaces included.
ExpenseListFilter initialExpenseFilter(const std::optional<QString>& q, const Instant& now) {
    ExpenseListFilter f;
    if (q && !q->trimmed().isEmpty()) {
        f.searchText = *q;
        return f;
    }
    const auto [start, end] = monthRangeOf(now);
    f.start = start;
    f.end = end;
    return f;
}

// Besides setting the bound, this makes ends within the same local day equal. An end of 31 March
// at 23:59:59.999 and one at 10:15 that day both become 23:59:59, so followFilter sees no change
// between them. A filter without an end stays open.
ExpenseListFilter expenseListFilterOf(const ExpenseListFilter& state) {
    ExpenseListFilter f = state;
    if (f.end) {
        const QDate day = f.end->toLocal().date();
        f.end = Instant::local(day.year(), day.month(), day.day(), 23, 59, 59);
    }
    return f;
}

// The values are matched by position, so their order here has to follow the query record.
lists::ExpenseListQuery expenseListQueryOf(const ExpenseListFilter& f) {
    return {f.searchText, f.category, f.unpaidOnly, f.start, f.end, f.sort};
}

// ---------------------------------------------------------------- body

ExpensesListBody::ExpensesListBody(ExpensesListState* state, Deps deps, QWidget* parent)
    : QWidget(parent), state_(state), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("expensesListBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    totals_ = new ExpenseTotalsBar(deps_.repo, deps_.settings);
    auto* totalsBox = new QWidget;
    auto* tl = new QVBoxLayout(totalsBox);
    tl->setContentsMargins(LM::listHeaderPadH, Spacing::sm, LM::listHeaderPadH, 0);
    tl->addWidget(totals_);
    totalsSection_ = new CollapsibleSection(totalsBox, false, this);
    // This name has to stay equal to ExpenseTourKeys::totals, by which the tour finds its target.
    totalsSection_->setObjectName(QStringLiteral("expensesTotals"));
    column->addWidget(totalsSection_);

    view_ = new RecordListView<Expense>(
        QStringLiteral("expenses"), [](const Expense& e) { return e.id; },
        [this](const Expense& e, int) -> QWidget* {
            // Read anew for each tile that is built, so that redrawRows after a settings change
            // gives tiles with the new formats.
            const InvoiceSettings settings =
                deps_.settings ? deps_.settings() : SettingsService::instance().invoiceSettings();
            // The tile's callbacks may run when the body is already gone, so they go through a
            // guarded pointer. They also hold their own copy of the id or the expense, as the
            // reference passed in need not outlive this call.
            QPointer<ExpensesListBody> self(this);
            const QString id = e.id;
            return new ExpenseTile(
                e, settings,
                [self, id] {
                    if (self && self->deps_.openDetail) self->deps_.openDetail(id);
                },
                [self, e] {
                    if (self) detach(self->requestDelete(e), self, QStringLiteral("ExpensesList"));
                });
        },
        this);
    if (deps_.stuck) view_->setStuckRecordsProvider(deps_.stuck);
    view_->setCreatedAtOf([](const Expense& e) { return std::optional<Instant>(e.createdAt); });
    view_->setSameContent(&sameExpenseRow);
    const ListBodyConfig& config = expensesListBodyConfig();
    view_->setGrid(true, RecordGridSettings{config.tileHeight, config.maxTileWidth, config.columnLimit});
    view_->setGridPadding(config.padding);
    // Reads filter_ when the view is built, not now, so the empty message fits the query shown at
    // that moment.
    view_->setEmptyBuilder(
        [this](QWidget*) -> QWidget* { return new ListEmptyView(expensesEmptyView(expenseListQueryOf(filter_))); });
    view_->setErrorBuilder([](std::exception_ptr, std::function<void()> retry, QWidget*) -> QWidget* {
        return new ListLoadErrorView(std::move(retry));
    });
    // Looks up controller_ at the time of the retry, so after a filter change it is the current
    // list that is loaded again, not the one from when the callback was set.
    view_->setOnRetry([this] {
        if (controller_) controller_->retry();
    });
    column->addWidget(view_, 1);
    connect(state_, &ListStateBase::changed, this, [this] { followFilter(); });
    // Amounts and dates follow the money and date settings.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] {
        // The filter itself has not changed, so followFilter would return early. Clearing the flag
        // makes it hand the filter to the totals again, and the rows are then redrawn separately.
        followed_ = false;
        followFilter();
        view_->redrawRows();
    });
    // Comes last because it uses the totals bar and the view and gives the view its first list, by
    // which time the builders above must be set.
    followFilter();
}

// Brings totals, controller and view to the state's filter in one go. It runs at construction, on
// each change of the state and after a change of the format settings.
void ExpensesListBody::followFilter() {
    const ExpenseListFilter next = expenseListFilterOf(state_->value());
    // State changes that leave the effective filter as it was cause no reload. The flag is needed
    // for the first run, when filter_ is still default-built and could happen to equal the wanted
    // filter.
    if (followed_ && next == filter_) return;
    followed_ = true;
    filter_ = next;
    totals_->setFilter(filter_);
    auto& provider = deps_.provider ? *deps_.provider : expensesListProvider();
    // The body holds the member of the query it shows; the last one's late answers go with it.
    controller_ = provider.watch(expenseListQueryOf(filter_));
    // The key spells out the same six fields as the query, one per line, so a new filter field has
    // to be added in both places. Search "fuel", category "travel" and unpaid only give "fuel",
    // "travel", "1", then start, end and sort. Unset fields leave an empty line, which keeps the
    // others in position.
    const QString key = filter_.searchText + QLatin1Char('\n') + filter_.category.value_or(QString()) +
                        QLatin1Char('\n') + QString::number(int(filter_.unpaidOnly)) + QLatin1Char('\n') +
                        (filter_.start ? filter_.start->toString() : QString()) + QLatin1Char('\n') +
                        (filter_.end ? filter_.end->toString() : QString()) + QLatin1Char('\n') +
                        memberName(filter_.sort);
    view_->follow(controller_.get(), QVariant::fromValue(key));
}

// Asks first, then deletes. The expense is taken by value because the row it came from can be
// redrawn or removed while the question is open.
QCoro::Task<void> ExpensesListBody::requestDelete(Expense expense) {
    const LifeGuard alive(this);
    // A blank title would leave the question without a subject, so the "unknown" text stands in.
    // Only the replaceable question uses this title; the default one builds its wording from the
    // whole expense.
    const QString title =
        expense.title.trimmed().isEmpty() ? translate(QStringLiteral("common.unknown")) : expense.title;
    bool confirmed = false;
    if (deps_.confirmDelete) {
        QCoro::Task<bool> ask = deps_.confirmDelete(this, title);
        confirmed = co_await std::move(ask);
    } else {
        QCoro::Task<bool> ask = askDeleteConfirmation(this, expenseDeleteConfirmation(expense));
        confirmed = co_await std::move(ask);
    }
    // The guard is tested before any member is touched, since the body may have been destroyed
    // while the question was open.
    if (!alive || !confirmed) co_return;
    // A copy for the callback, so that the deletion does not reach the repo through the body,
    // which may go away while it runs.
    const ExpenseRepo repo = deps_.repo;
    QCoro::Task<void> remove = ExpensesList::deleteConfirmed(
        QPointer<QWidget>(this), [repo](QString id) { return repo.deleteExpense(std::move(id)); }, expense.id);
    co_await std::move(remove);
}

// ---------------------------------------------------------------- screen

QList<TourStep> expensesTourSteps() {
    namespace K = ExpenseTourKeys;
    // Each step ties a name to the object name of a widget. The scan pill and the add button are
    // created only when their page openers are set, so those two names do not exist on each
    // screen.
    return buildTourSteps(QStringLiteral("expenses"),
                          {
                              {QStringLiteral("search"), K::search, TourShape::RoundedRect},
                              {QStringLiteral("sort"), K::sort, TourShape::RoundedRect},
                              {QStringLiteral("ai_scan"), K::aiScan, TourShape::Circle},
                              {QStringLiteral("date_filter"), K::dateFilter, TourShape::RoundedRect},
                              {QStringLiteral("category_filter"), K::categoryFilter, TourShape::RoundedRect},
                              {QStringLiteral("totals"), K::totals, TourShape::RoundedRect},
                              {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                          });
}

// The initialisation order matters: the base reads deps before it is moved into deps_, and state_
// then asks deps_.now for the opening month. So deps_ must stay declared before state_ in the
// class.
ExpensesScreen::ExpensesScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                               QWidget* parent)
    : FilteredListScreen(
          {translate(QStringLiteral("menu.expenses")), QStringLiteral("expensesScreen"), deps.timers, nullptr, deps.go},
          parent),
      action_(std::move(action)),
      deps_(std::move(deps)),
      state_(initialExpenseFilter(initialSearch, deps_.now ? deps_.now() : Clock::now())) {
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    searchTimer_ = timers.create();
    const auto [column, header, headerColumn, top] = band();
    SearchInput::Options searchOptions;
    searchOptions.onChanged = [this](const QString& text) { onTextChanged(text); };
    searchOptions.onClear = [this] { clearSearch(); };
    search_ = new SearchInput(std::move(searchOptions), header);
    search_->setObjectName(ExpenseTourKeys::search);
    // The watch is a child of the screen and is destroyed with it.
    search_->input()->installEventFilter(new FocusWatch(this, [this](bool on) { followFocus(on); }));
    top->addWidget(search_, 1);
    // The sort order travels through the menu as an int inside a QVariant, so the entries, the
    // current value and the cast back to ExpenseSort must all use the same numbers.
    sort_ = addSortMenu(
        sortEntriesOf(expenseSortChoices()), QVariant::fromValue(int(state_.value().sort)),
        [this](const QVariant& v) { state_.update([&](ExpenseListFilter& f) { f.sort = ExpenseSort(v.toInt()); }); },
        ExpenseTourKeys::sort);
    if (deps_.openScanned) {
        scan_ = new ReceiptScanPill([this] { detach(startReceiptScan(), this, QStringLiteral("ExpensesScreen")); },
                                    EM::dateButtonSide, header);
        scan_->setObjectName(ExpenseTourKeys::aiScan);
        top->addWidget(scan_, 0, Qt::AlignVCenter);
    }
    // The padding is half of what the icon leaves of the button's side, so the box comes out at
    // dateButtonSide. A side of 44 with an icon of 20, for instance, would give 12 all round.
    date_ = new IconButtonBox(
        QStringLiteral("date_range"), EM::dateButtonIcon, Palette::textSecondary, ListPalette::smallIconButtonFill,
        Radius::control, (EM::dateButtonSide - EM::dateButtonIcon) / 2,
        [this] { detach(pickDateRange(), this, QStringLiteral("ExpensesScreen")); }, header);
    // Has to stay equal to ExpenseTourKeys::dateFilter, the tour's name for this button.
    date_->setObjectName(QStringLiteral("expensesDateFilter"));
    date_->setAccessibleName(translate(QStringLiteral("expenses.date_filter")));
    top->addWidget(date_, 0, Qt::AlignVCenter);
    headerColumn->addLayout(top);

    auto* chipsBox = new QWidget;
    auto* cl = new QVBoxLayout(chipsBox);
    cl->setContentsMargins(0, Spacing::md, 0, 0);
    // Both callbacks only write the state; the chips are told what to show by refreshControls. A
    // category of none removes that restriction.
    chips_ = new ExpenseCategoryChips(
        [this](std::optional<QString> category) {
            state_.update([&](ExpenseListFilter& f) { f.category = category; });
        },
        [this] { state_.update([](ExpenseListFilter& f) { f.unpaidOnly = !f.unpaidOnly; }); });
    cl->addWidget(chips_);
    chipsSection_ = new CollapsibleSection(chipsBox, false, header);
    headerColumn->addWidget(chipsSection_);
    column->addWidget(header);

    banner_ = new RecurringPaymentBanner(
        [this](const RecurringReminder& r) { detach(confirmNextPayment(r), this, QStringLiteral("ExpensesScreen")); });
    auto* bannerBox = new QWidget;
    auto* bl = new QVBoxLayout(bannerBox);
    bl->setContentsMargins(LM::listHeaderPadH, Spacing::sm, LM::listHeaderPadH, 0);
    bl->addWidget(banner_);
    bannerSection_ = new CollapsibleSection(bannerBox, false, body());
    column->addWidget(bannerSection_);

    // The body keeps a pointer to this screen's state_ and listens to it, so the controls need no
    // direct call into the list to change its rows.
    list_ = new ExpensesListBody(&state_, deps_.body, body());
    column->addWidget(list_, 1);

    // The export sits on the same button as a long press, so a screen without the add form has
    // neither.
    if (deps_.openAddForm) {
        SpeedDialFab::Options fab;
        fab.mainAction = [this] { detach(openCreate(), this, QStringLiteral("ExpensesScreen")); };
        fab.mainLongPress = [this] { detach(exportZip(), this, QStringLiteral("ExpensesScreen")); };
        fab.mainButtonKey = ExpenseTourKeys::add;
        fab.tagPrefix = QStringLiteral("fab_expenses");
        fab_ = new SpeedDialFab(std::move(fab));
        setFloatingAction(fab_);
    }

    // Shows the search the screen was opened with. It goes through the guarded setter, as the
    // state already holds this text and no delayed search should start from it.
    setFieldText(state_.value().searchText);
    connect(&state_, &ListStateBase::changed, this, [this] { refreshControls(); });
    refreshControls();
    // Ends what could still call into the screen after closing. The focus flag is not a member of
    // the screen, so it is reset here; otherwise it would stay set if the screen closed while the
    // field had focus.
    lifecycle_->onRelease([this] {
        if (searchTimer_) searchTimer_->stop();
        reminderStream_.cancel();
        searchFocused(expensesListBodyConfig()).set(false);
    });
    openAfterFirstFrame();
}

// Closed here and not left to the base destructor, because by then the timer and the reminder
// stream, which the release step uses, would already be destroyed.
ExpensesScreen::~ExpensesScreen() { close(); }

Instant ExpensesScreen::now() const { return deps_.now ? deps_.now() : Clock::now(); }

// The one place where the state flows back into the controls, so a change from any source shows up
// in all of them. One set bound is enough to tint the date button.
void ExpensesScreen::refreshControls() {
    const ExpenseListFilter& f = state_.value();
    sort_->setCurrent(QVariant::fromValue(int(f.sort)));
    chips_->setState(f.category, f.unpaidOnly);
    const bool ranged = f.start || f.end;
    date_->setIcon(QStringLiteral("date_range"), ranged ? Palette::primary : Palette::textSecondary);
}

// Puts text into the field without it counting as typing: while the flag is up, onTextChanged
// ignores the change signal that setText may raise.
void ExpensesScreen::setFieldText(const QString& text) {
    settingField_ = true;
    search_->setText(text);
    settingField_ = false;
}

void ExpensesScreen::onTextChanged(const QString& text) {
    if (settingField_) return;
    // Typing reaches the state only after the debounce time, so that a query is not started for
    // each letter. The text is captured now, and the closed test covers a timer that fires late.
    searchTimer_->start(std::chrono::milliseconds(EM::searchDebounceMs), [this, text] {
        if (closed()) return;
        state_.update([&](ExpenseListFilter& f) { f.searchText = text; });
    });
}

void ExpensesScreen::clearSearch() {
    // Stopped first, or a search still waiting would put the old text back into the state after it
    // was cleared. Clearing itself skips the delay.
    searchTimer_->stop();
    setFieldText(QString());
    state_.update([](ExpenseListFilter& f) { f.searchText.clear(); });
}

// Folds the chips, banner and totals while searching and unfolds them when the focus leaves. The
// totals section belongs to the list body, so it is reached through that.
void ExpensesScreen::followFocus(bool focused) {
    if (closed()) return;
    searchFocused(expensesListBodyConfig()).set(focused);
    chipsSection_->setCollapsed(focused);
    bannerSection_->setCollapsed(focused);
    list_->totalsSection()->setCollapsed(focused);
}

// Starts listening to the reminders, then either opens the form or tries the tour, never both at
// once.
void ExpensesScreen::afterFirstFrame() {
    if (closed()) return;
    reminderStream_ =
        deps_.reminders ? deps_.reminders() : RecurringExpenseService::instance().watchRecurringReminders();
    reminderStream_.listen([this](const std::vector<RecurringReminder>& items) {
        if (closed()) return;
        reminders_ = QList<RecurringReminder>(items.begin(), items.end());
        // The busy ids go along with each new set, so a payment still being made stays marked when
        // the reminders change meanwhile.
        banner_->setReminders(reminders_, nextPaymentBusy_);
    });
    // An unset action compares unequal, and without an add form the request is passed over and the
    // tour is tried as usual. The return keeps the tour from starting beneath the form;
    // onCreateAction tries it later.
    if (action_ == QLatin1String("create") && deps_.openAddForm) {
        detach(onCreateAction(), this, QStringLiteral("ExpensesScreen"));
        return;
    }
    startTourOnce();
}

QCoro::Task<void> ExpensesScreen::onCreateAction() {
    const LifeGuard alive(this);
    QCoro::Task<void> page = openCreate();
    co_await std::move(page);
    // The screen can be closed and destroyed while the form is open.
    if (!alive) co_return;
    startTourOnce();
}

QCoro::Task<void> ExpensesScreen::openCreate() { return runPageOpener(deps_.openAddForm); }

void ExpensesScreen::startTourOnce() {
    // Considered once per opening.
    if (closed() || tourStarted_) return;
    // Set before asking whether the tour is active, so an inactive tour also uses up the one
    // attempt, and tourStarted() is then true although nothing ran.
    tourStarted_ = true;
    const QString tourId = QStringLiteral("expenses");
    if (deps_.isTourActive ? deps_.isTourActive(tourId) : isTourActive(tourId)) runExpensesTour();
}

void ExpensesScreen::runExpensesTour() {
    runListScreenTour(this, listScreenTour(
                                deps_, QStringLiteral("expenses"), [] { return expensesTourSteps(); },
                                deps_.addExpenseScreen, kExpensesAddTour));
}

QCoro::Task<void> ExpensesScreen::startReceiptScan() {
    auto open = deps_.openScanned;
    QPointer<ExpensesScreen> self(this);
    // The result is handed over through a callback that may come after the screen has closed, so
    // it checks both the pointer and closed(). The opener is copied beforehand, so it is not read
    // through the screen. The form page is detached, as the callback itself cannot wait for it.
    ReceiptScanCallback handOver = [self, open](ReceiptScanHandOver scanned) {
        if (!self || self->closed() || !open) return;
        ExpenseFormArgs args;
        args.scan = scanned.result;
        args.scanImage = scanned.image;
        args.scanPdf = scanned.pdf;
        detach(open(std::move(args)), self, QStringLiteral("ExpensesScreen"));
    };
    // The qualifier is needed: the member function of the same name would otherwise hide the free
    // function.
    QCoro::Task<void> scanning = qw::startReceiptScan(this, std::move(handOver), deps_.scan);
    co_await std::move(scanning);
}

QCoro::Task<void> ExpensesScreen::pickDateRange() {
    const LifeGuard alive(this);
    const ExpenseListFilter f = state_.value();
    std::optional<DateRange> initial;
    // A range is preselected only when both bounds are set, while clearing is offered as soon as
    // either one is. A filter with just a start therefore opens without a selection but can still
    // be cleared.
    if (f.start && f.end) initial = DateRange{f.start->toLocal().date(), f.end->toLocal().date()};
    QPointer<ExpensesScreen> self(this);
    std::function<void()> onClear;
    if (f.start || f.end)
        onClear = [self] {
            if (self) self->state_.update([](ExpenseListFilter& v) { v.start.reset(), v.end.reset(); });
        };
    std::optional<DateRange> picked;
    if (deps_.pickRange) {
        QCoro::Task<std::optional<DateRange>> pick = deps_.pickRange(this, initial, onClear);
        picked = co_await std::move(pick);
    } else {
        const QDate today = now().toLocal().date();
        // The choice runs from 1 January 2000 to 365 days after today, so on 10 March 2025 the
        // last day offered is 10 March 2026.
        QCoro::Task<std::optional<DateRange>> pick =
            showDateRangeSheet(this, QDate(2000, 1, 1), initial, today.addDays(365), onClear);
        picked = co_await std::move(pick);
    }
    // Without a picked range the dates are not written here. Clearing does its own write through
    // onClear.
    if (!alive || closed() || !picked) co_return;
    // Both bounds are set in one update, so listeners never see a new start with an old end. The
    // range runs from local midnight to the last moment of the end day, so picking the same day
    // twice covers that whole day.
    state_.update([&](ExpenseListFilter& v) {
        v.start = Instant::local(picked->start.year(), picked->start.month(), picked->start.day());
        v.end = lastMomentOfDay(picked->end);
    });
}

// Either answer creates the payment: "not paid" makes it with paid set to false, and only
// dismissing the question makes nothing. The busy set keeps a series from having two payments made
// at the same time.
QCoro::Task<void> ExpensesScreen::confirmNextPayment(RecurringReminder reminder) {
    const LifeGuard alive(this);
    const QString id = reminder.expense.id;
    if (nextPaymentBusy_.contains(id)) co_return;
    std::optional<bool> paid;
    const QString dueText = formatShortDate(reminder.nextPaymentDate);
    if (deps_.askPaid) {
        QCoro::Task<std::optional<bool>> ask = deps_.askPaid(this, reminder.expense.title, dueText);
        paid = co_await std::move(ask);
    } else {
        QCoro::Task<std::optional<bool>> ask = askPaidQuestion(this, reminder.expense.title, dueText);
        paid = co_await std::move(ask);
    }
    if (!alive || closed() || !paid) co_return;
    // Checked again because the question was open in between: a second question for the same
    // expense could have been answered first, and its payment may still be running.
    if (nextPaymentBusy_.contains(id)) co_return;
    // Marked before the first wait of the creation, and the banner is told at once so that it can
    // show the reminder as busy.
    nextPaymentBusy_.insert(id);
    banner_->setReminders(reminders_, nextPaymentBusy_);
    QString failure;
    try {
        if (deps_.createPayment) {
            QCoro::Task<QString> make = deps_.createPayment(id, *paid, reminder.nextPaymentDate);
            co_await std::move(make);
        } else {
            QCoro::Task<QString> make =
                RecurringExpenseService::instance().createNextPayment(id, *paid, reminder.nextPaymentDate);
            co_await std::move(make);
        }
    } catch (...) {
        // Only the text is kept, and the toast is chosen further down for success and failure
        // alike. An empty text means success there, so an exception without a message is given a
        // "?" to still count as a failure.
        failure = exceptionText(std::current_exception());
        if (failure.isEmpty()) failure = QStringLiteral("?");
    }
    if (!alive) co_return;
    // Taken out on success and failure alike, so that a failed payment can be tried again. The
    // banner and toasts are touched only if the screen is still open.
    nextPaymentBusy_.remove(id);
    if (closed()) co_return;
    banner_->setReminders(reminders_, nextPaymentBusy_);
    if (failure.isEmpty()) {
        showSuccessToast(this, translate(QStringLiteral("expenses.next_payment_created")));
    } else if (failure.contains(QLatin1String("not recurring"))) {
        showWarningToast(this, translate(QStringLiteral("expenses.recurring_stopped_already")));
    } else if (failure.contains(QLatin1String("23505")) || failure.contains(QLatin1String("already exists"))) {
        showErrorToast(this, translate(QStringLiteral("expenses.expense_already_exists")));
    } else {
        showErrorToast(this, translate(QStringLiteral("common.error")));
    }
}

// The filter is copied when the export is asked for, so later changes on the screen do not alter
// what is exported. The rows come from the first list the repo's watch delivers, not from the
// pages loaded in the view, so rows not yet scrolled to are included.
QCoro::Task<void> ExpensesScreen::exportZip() {
    return exportListedRows<Expense>(
        [repo = deps_.body.repo, filter = state_.value()] { return firstList(repo.watchExpenses(100000, filter)); },
        QStringLiteral("expenses"), deps_.confirmExport, &expenseExportBaseName, deps_.bulkExport, &bulkExportExpenses);
}

}  // namespace qw
