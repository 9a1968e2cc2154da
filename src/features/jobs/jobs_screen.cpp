/*
 * Shows the jobs list, its filters and counts, and a separate page for refunded jobs. Controls
 * write into a JobsListState; its change signal makes the list body build a new query, show the
 * matching cards and restart the counts, while the screen sets its controls from the same values.
 * Screen and body must therefore use the same state object. Long-running work is started detached,
 * with callbacks holding guarded pointers because the widgets may be gone by the time they run.
 */
#include "features/jobs/jobs_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/job_row_card.h"
#include "features/lists/list_count.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/list_search.h"
#include "features/lists/list_start_action.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "ui/app_text_styles.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/lists/list_header_band.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/style/list_metrics.h"
#include "ui/style/list_palette.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;
namespace PM = PropertyMetrics;

const QList<JobSortChoice>& jobSortChoices() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<JobSortChoice> choices = {
        {JobSort::nameAz, "common.sort_name_az"},
        {JobSort::nameZa, "common.sort_name_za"},
        {JobSort::recent, "common.sort_recent"},
        {JobSort::priceHigh, "jobs.sort_amount_high_low"},
    };
    return choices;
}

// The order matters beyond the display: refreshControls pairs each chip with the entry at the same
// index. "all" is stored in the state as a status value like the others.
const QList<JobStatusChip>& jobStatusChips() {
    static const QList<JobStatusChip> chips = {
        {"all", "jobs.all"},          {"PENDING", "jobs.status_pending"}, {"ACTIVE", "jobs.status_active"},
        {"DONE", "jobs.status_done"}, {"CANCEL", "jobs.status_cancel"},
    };
    return chips;
}

QString jobsDateChipText(const JobsListValues& values) {
    return dateRangeChipText(values.fromDay, values.toDay, QStringLiteral(" \u2013 "));
}

QString jobsOpenCountNote(qint64 open) {
    // Zero and negative counts give an empty string; 3 gives "3 ", then the pending and active
    // labels with a slash between them.
    if (open <= 0) return {};
    return QString::number(open) + QLatin1Char(' ') + translate(QStringLiteral("jobs.status_pending")) +
           QLatin1Char('/') + translate(QStringLiteral("jobs.status_active"));
}

// ---------------------------------------------------------------- body

namespace {
// The row the count card goes in.
QWidget* jobsCountHeader(bool refunded) {
    // Null means no header row; the body creates no count card in that case either.
    if (refunded) return nullptr;
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(LM::listHeaderPadH, Spacing::md, LM::listHeaderPadH, 0);
    // The stretch comes first, so whatever is appended to the row later is pushed to its far end.
    row->addStretch(1);
    return header;
}

// Flattens a query into one string that identifies it to the list view. Unset fields stay as empty
// lines, so each value keeps its position: client "a" alone and vehicle "a" alone give different
// keys. A field added to the query that changes the result needs a line here too.
QString jobQueryKey(const lists::JobListQuery& q) {
    auto day = [](const std::optional<Instant>& d) { return d ? QString::number(d->microsSinceEpoch()) : QString(); };
    return QStringList{q.searchText,
                       q.status.value_or(QString()),
                       q.clientId.value_or(QString()),
                       q.vehicleId.value_or(QString()),
                       day(q.from),
                       day(q.to),
                       memberName(q.sort),
                       QString::number(int(q.refunded))}
        .join(QLatin1Char('\n'));
}
}  // namespace

JobsListBody::JobsListBody(Deps deps, bool refunded, QWidget* parent)
    : ModuleListBody<Job>(
          refunded ? refundedJobsListBodyConfig() : jobsListBodyConfig(), jobsCountHeader(refunded),
          [](const Job& j) { return j.id; },
          [this](const Job& j, int) -> QWidget* {
              // This builder reads deps_ and refunded_, which are initialised after the base
              // class, so it must not run during the base constructor. The first show comes from
              // followQuery at the end of the body's constructor.
              QPointer<JobsListBody> self(this);
              // Opening needs only the id, while the delete below captures the whole job because
              // requestDelete takes one.
              const QString id = j.id;
              std::function<void()> longPress;
              // On the refunded list longPress stays an empty function, so those cards get no
              // delete action.
              if (!refunded_)
                  longPress = [self, j] {
                      if (self) detach(self->requestDelete(j), self, QStringLiteral("JobsList"));
                  };
              // The day is asked for when the card is built; a card that stays up past midnight
              // keeps the day it was given.
              return new JobRowCard(
                  j,
                  [self, id] {
                      if (self && self->deps_.openDetail) self->deps_.openDetail(id);
                  },
                  std::move(longPress), deps_.today ? std::optional<QDate>(deps_.today()) : std::nullopt);
          },
          parent),
      deps_(std::move(deps)),
      refunded_(refunded) {
    setObjectName(refunded ? QStringLiteral("refundedJobsListBody") : QStringLiteral("jobsListBody"));
    if (!refunded_) {
        // Both counts must exist before the card, whose constructor connects to the open one. The
        // refunded list leaves all three pointers null, and followQuery tests total_ for that.
        total_ = new LiveCount(this);
        open_ = new LiveCount(this);
        countCard_ = new JobsCountSummary(total_, open_);
        placeListCountCard(header(), countCard_);
    }
    // The view is configured before the first followQuery, so the first show already works with
    // these settings.
    if (deps_.stuck) view()->setStuckRecordsProvider(deps_.stuck);
    view()->setCreatedAtOf([](const Job& j) { return std::optional<Instant>(j.createdAt); });
    view()->setSameContent([](const Job& a, const Job& b) { return a == b; });
    connect(&state(), &ListStateBase::changed, this, [this] { followQuery(); });
    // Dates and amounts follow the format settings and the theme.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] {
        // The query itself is unchanged here, so followQuery would return early; clearing both
        // memories forces a fresh show and fresh counts.
        followed_ = false;
        countedQuery_.reset();
        followQuery();
    });
    // The signal reports only later changes, so the state's present values are picked up by hand.
    followQuery();
}

JobsListBody::~JobsListBody() = default;

JobsListState& JobsListBody::state() const { return deps_.state ? *deps_.state : JobsListState::instance(); }

JobsCountSummary::JobsCountSummary(LiveCount* total, LiveCount* open, QWidget* parent)
    : ListCountCard(total, QStringLiteral("work"), Palette::primary, QStringLiteral("common.jobs"), parent) {
    setObjectName(QStringLiteral("jobsCountSummary"));
    // The total goes to the base card; the open count drives only the note. A count that drops to
    // zero passes an empty text, which replaces the earlier note.
    connect(open, &LiveCount::countChanged, this,
            [this](qint64 count) { setNote(jobsOpenCountNote(count), Palette::warning); });
}

void JobsListBody::followQuery() {
    // The refunded query takes nothing from the held filters, so filter changes made on the main
    // screen leave that list as it is.
    const lists::JobListQuery next = refunded_ ? refundedJobsQuery() : jobListQueryOf(state().value());
    // followed_ tells "nothing shown yet" from "same query": without it, a first query equal to a
    // default-constructed one would never be shown.
    if (followed_ && next == query_) return;
    followed_ = true;
    query_ = next;
    auto& provider = deps_.provider ? *deps_.provider : jobsListProvider();
    show(provider.watch(query_), QVariant::fromValue(jobQueryKey(query_)),
         refunded_ ? refundedJobsEmptyView() : jobsEmptyView(query_));
    // A refunded body stops at the null total_, before countedQuery_ is looked at.
    if (!total_ || !countedQueryChanged(countedQuery_, query_, JobSort::recent)) return;
    const JobListFilters filters = jobListFiltersOf(query_);
    // Both counts use the same search and filters and differ only in the last argument, which
    // limits the second to open jobs.
    total_->follow(deps_.repo.countJobs(searchTextOf(query_.searchText), filters, false));
    open_->follow(deps_.repo.countJobs(searchTextOf(query_.searchText), filters, true));
}

// Members are read only before the await. Code added after it would first have to check that the
// body still exists, since the confirmation can outlast it.
QCoro::Task<void> JobsListBody::requestDelete(Job job) {
    QCoro::Task<void> run = JobsList::requestDelete(QPointer<QWidget>(this), std::move(job), deps_.repo,
                                                    deps_.confirmDelete, deps_.checkDeps);
    co_await std::move(run);
}

// ---------------------------------------------------------------- tour

QList<TourStep> jobsTourSteps() {
    namespace K = JobsTourKeys;
    // "add" and "refunded" point at the same target because one button serves both: a tap adds a
    // job, a long press opens the refunded ones.
    return buildTourSteps(QStringLiteral("jobs"),
                          {
                              {QStringLiteral("search"), K::search},
                              {QStringLiteral("sort"), K::sort},
                              {QStringLiteral("date_filter"), K::dateFilter},
                              {QStringLiteral("status_filter"), K::statusFilter},
                              {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                              {QStringLiteral("refunded"), K::add, TourShape::Circle, TourSide::Top},
                          });
}

// ---------------------------------------------------------------- screen

JobsScreen::JobsScreen(Route route, Deps deps, QWidget* parent)
    : FilteredListScreen(
          {translate(QStringLiteral("common.jobs")), QStringLiteral("jobsScreen"), deps.timers,
           [this](const QString& text) { state().update([&](JobsListValues& s) { s.searchText = text; }); }, deps.go},
          parent),
      route_(std::move(route)),
      deps_(std::move(deps)) {
    const auto [column, header, headerColumn, top] = band();
    search_ = addSearchField(JobsTourKeys::search);
    // The sort travels through the menu as an int in a QVariant and is cast back on selection;
    // refreshControls must use the same form for the current entry to match.
    sort_ = addSortMenu(
        sortEntriesOf(jobSortChoices()), QVariant::fromValue(int(state().value().sort)),
        [this](const QVariant& v) { state().update([&](JobsListValues& s) { s.sort = JobSort(v.toInt()); }); },
        JobsTourKeys::sort);
    date_ = addDateChip(
        QStringLiteral("jobs"), JobsTourKeys::dateFilter,
        [this] { detach(pickJobsDateRange(), this, QStringLiteral("JobsScreen")); }, [this] { clearDateRange(); });
    headerColumn->addLayout(top);

    // The status chips scroll sideways in one line and fold away while searching.
    const ListChipsRow chipsRow(JobsTourKeys::statusFilter, PM::typeChipsHeight, Spacing::md, PM::chipGap, header);
    for (const JobStatusChip& c : jobStatusChips()) {
        const QString value = QString::fromLatin1(c.value);
        auto* chip = new OptionChip(
            translate(QString::fromLatin1(c.labelKey)), state().value().status == value,
            [this, value] {
                // Tapping the selected chip changes nothing, so a status is left by choosing
                // another chip or "all", not by tapping it again.
                if (state().value().status == value) return;
                state().update([&](JobsListValues& s) { s.status = value; });
            },
            chipsRow.host);
        chip->setChoiceStyle(ChoiceChipStyles::statusFilter());
        chip->setObjectName(QStringLiteral("jobStatusChip_") + value);
        chipsRow.add(chip);
        chips_ << chip;
    }
    chipsRow_ = chipsRow.row;
    chipsSection_ = chipsRow.section;
    headerColumn->addWidget(chipsSection_);
    column->addWidget(header);

    // The body gets the same deps, and with them the same state pointer, that state() of this
    // screen resolves.
    list_ = new JobsListBody(deps_.body, false, body());
    column->addWidget(list_, 1);

    SpeedDialFab::Options fab;
    fab.mainAction = [this] { detach(runPageOpener(deps_.openAddJob), this, QStringLiteral("JobsScreen")); };
    fab.mainButtonKey = JobsTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_jobs");
    fab_ = new SpeedDialFab(std::move(fab));
    fab_->mainButton()->setOnLongPress(
        [this] { detach(runPageOpener(deps_.openRefunded), this, QStringLiteral("JobsScreen")); });
    setFloatingAction(fab_);

    // A search typed earlier in this run shows again.
    searchText_->show(state().value().searchText);
    // Kept after the building of the controls: refreshControls and followFocus use the control and
    // list pointers, which have no initial value until the lines above set them.
    followControls(state());
    openControls(jobsListBodyConfig());
}

// Closing happens here, while the screen's own members still exist; the handlers below check
// closed() before touching them.
JobsScreen::~JobsScreen() { close(); }

JobsListState& JobsScreen::state() const { return deps_.body.state ? *deps_.body.state : JobsListState::instance(); }

void JobsScreen::refreshControls() {
    if (closed()) return;
    const JobsListValues& v = state().value();
    sort_->setCurrent(QVariant::fromValue(int(v.sort)));
    const QList<JobStatusChip>& values = jobStatusChips();
    // With status "DONE" only index 3 is selected; a value without a chip leaves them all
    // unselected.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(v.status == QLatin1String(values[i].value));
    // One end is enough for the chip to count as set.
    date_->showRange(jobsDateChipText(v), v.fromDay || v.toDay);
}

void JobsScreen::clearDateRange() { clearHeldRange(state()); }

QCoro::Task<void> JobsScreen::pickJobsDateRange() {
    return pickHeldRange(state(), deps_.now ? deps_.now() : Clock::now(), deps_.pickRange);
}

// Gives the results more room during a search: status chips and count header fold when the field
// gains focus and unfold when it loses it.
void JobsScreen::followFocus(bool focused) {
    if (closed()) return;
    chipsSection_->setCollapsed(focused);
    searchFocused(jobsListBodyConfig()).set(focused);
    if (list_->headerSection()) list_->headerSection()->setCollapsed(focused);
}

void JobsScreen::afterFirstFrame() {
    if (closed()) return;
    // An empty search counts as none, so the search already held stays in force.
    if (route_.search && !route_.search->isEmpty()) {
        searchText_->show(*route_.search);
        state().update([&](JobsListValues& s) { s.searchText = *route_.search; });
        if (deps_.prefetchDetached) deps_.prefetchDetached();
    }
    // Only the ids present in the route are written, both in one update; a missing one leaves the
    // held value alone.
    if (route_.client || route_.vehicle)
        state().update([&](JobsListValues& s) {
            if (route_.client) s.clientId = route_.client;
            if (route_.vehicle) s.vehicleId = route_.vehicle;
        });
    // Runs after the route's filters are written, so the add form or the tour opens over the list
    // already narrowed.
    runListStartAction(
        this, route_.action.value_or(QString()), [this] { return runPageOpener(deps_.openAddJob); },
        [this] { startJobsTour(); }, QStringLiteral("JobsScreen"));
}

void JobsScreen::startJobsTour() {
    // Considered once per opening.
    if (closed() || tourStarted_) return;
    // Set before the active check, so a tour found inactive is not looked up again by this screen.
    tourStarted_ = true;
    const QString id = QStringLiteral("jobs");
    const bool active = deps_.isTourActive ? deps_.isTourActive(id) : isTourActive(id);
    if (!active) return;
    QPointer<JobsScreen> self(this);
    runListTour(
        this, id, jobsTourSteps(), deps_.runTour,
        [self] {
            if (self) self->endTour(true);
        },
        [self] {
            if (self) self->endTour(false);
        });
}

void JobsScreen::endTour(bool completed) {
    QPointer<QWidget> self(this);
    ModuleTourEnd end;
    // The add-form tour follows only a completed list tour, and only when a form can be built;
    // otherwise the end stays empty.
    if (completed && deps_.addJobScreen) {
        end.addTourId = QStringLiteral("jobs_add");
        end.addScreen = deps_.addJobScreen;
    }
    detachTourEnd(finishModuleTour(self, QStringLiteral("jobs"), completed, std::move(end)), QStringLiteral("jobs"),
                  completed ? TourEndKind::finish : TourEndKind::skip);
}

// ---------------------------------------------------------------- refunded jobs

RefundedJobsScreen::RefundedJobsScreen(JobsListBody::Deps deps, std::function<void()> back, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("jobs.refunded_list")), new QWidget, parent) {
    setObjectName(QStringLiteral("refundedJobsScreen"));
    if (back) setOnBack(std::move(back));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    // The true flag selects the fixed refunded query and drops the count card and the long-press
    // delete.
    list_ = new JobsListBody(std::move(deps), true, body());
    column->addWidget(list_, 1);
}

}  // namespace qw
