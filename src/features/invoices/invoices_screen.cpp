/*
 * Shows the invoices as a list that can be searched, sorted, filtered by status and date, counted
 * and exported. The screen owns one set of list values, and its controls write into that set
 * instead of talking to the list. The list body holds a pointer to the same state and turns each
 * change into a query for the rows and, where needed, for the two counts. The pointer must be set
 * before the body is built, because its constructor already runs the first query. Overdue marking
 * and the tour wait until the first frame has been shown.
 */
#include "features/invoices/invoices_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/invoices/invoice_list_card.h"
#include "features/lists/list_count.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/list_export.h"
#include "features/lists/list_search.h"
#include "features/onboarding/tour_service.h"
#include "settings/settings_service.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/style/list_metrics.h"
#include "ui/style/list_palette.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"
#include "ui/tappable_surface.h"

#include <QDateTime>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;
namespace PM = PropertyMetrics;

lists::InvoiceListQuery invoiceListQueryOf(const InvoicesListValues& v) {
    lists::InvoiceListQuery q;
    q.searchText = v.searchText;
    q.status = v.status;
    q.clientId = v.clientId;
    q.from = v.fromDay;
    // The last day is stretched to its end; taken as it stands, it would cut off invoices made
    // later on that day.
    if (v.toDay) q.to = endOfLocalDay(*v.toDay);
    q.sort = v.sort;
    return q;
}

ListStream<qint64> invoiceCountByFilter(const lists::InvoiceListQuery& q, const InvoiceRepo& repo) {
    return repo.countList(invoiceListFiltersOf(q), false);
}

// Uses the same filters as invoiceCountByFilter and differs in the flag alone, so the total and
// the open count on the card describe the same selection.
ListStream<qint64> openInvoiceCountByFilter(const lists::InvoiceListQuery& q, const InvoiceRepo& repo) {
    return repo.countList(invoiceListFiltersOf(q), true);
}

const QList<InvoiceSortChoice>& invoiceSortChoices() {
    static const QList<InvoiceSortChoice> choices = {
        {InvoiceSort::nameAz, "common.sort_name_az"},
        {InvoiceSort::nameZa, "common.sort_name_za"},
        {InvoiceSort::recent, "common.sort_recent"},
        {InvoiceSort::amountHigh, "invoices.sort_amount_high_low"},
    };
    return choices;
}

// A null value stands for no status filter. The order is that of the chips on screen, and
// refreshControls pairs chips with entries by position, so both have to be built from this one
// list.
const QList<InvoiceStatusChip>& invoiceStatusChips() {
    static const QList<InvoiceStatusChip> chips = {
        {nullptr, "common.all"},
        {"draft", "invoices.status_draft"},
        {"sent", "invoices.status_sent"},
        {"paid", "invoices.status_paid"},
        {"overdue", "invoices.status_overdue"},
        {"cancelled", "invoices.status_cancelled"},
    };
    return chips;
}

// With 3 open invoices this gives the number followed by the overdue and sent labels; with none it
// gives an empty text, which leaves the card without a note.
QString invoicesOpenCountNote(qint64 open) {
    if (open <= 0) return {};
    return QString::number(open) + QLatin1Char(' ') + translate(QStringLiteral("invoices.status_overdue")) +
           QStringLiteral(" / ") + translate(QStringLiteral("invoices.status_sent"));
}

namespace {

// The null entry becomes nullopt, the same value the state holds when no status is chosen, so the
// "all" chip can be compared like the others.
std::optional<QString> chipValue(const InvoiceStatusChip& chip) {
    if (!chip.value) return std::nullopt;
    return QString::fromLatin1(chip.value);
}

QString invoicesDateChipText(const InvoicesListValues& v) {
    // One end of the range is enough to show it; the general label appears only when both are
    // missing.
    if (!v.fromDay && !v.toDay) return translate(QStringLiteral("invoices.date_filter"));
    return dateRangeChipText(v.fromDay, v.toDay, QStringLiteral(" \u2013 "));
}

// Turns the query into one text for the list to tell queries apart. A field added to the query
// belongs here too, or two different queries would share a key. The line breaks keep neighbouring
// parts from running together.
QString invoiceQueryKey(const lists::InvoiceListQuery& q) {
    auto day = [](const std::optional<Instant>& d) { return d ? QString::number(d->microsSinceEpoch()) : QString(); };
    return QStringList{
        q.searchText,      q.status.value_or(QString()), q.clientId.value_or(QString()), day(q.from), day(q.to),
        memberName(q.sort)}
        .join(QLatin1Char('\n'));
}

// The repository is held in the coroutine's own frame.
QCoro::Task<void> markOverdueOf(InvoiceRepo repo) {
    QCoro::Task<int> run = repo.markOverdueInvoices();
    co_await std::move(run);
}

// The row the count card goes in.
QWidget* invoicesCountHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(LM::listHeaderPadH, Spacing::md, LM::listHeaderPadH, 0);
    row->addStretch(1);
    return header;
}

}  // namespace

// ---------------------------------------------------------------- body

InvoicesListBody::InvoicesListBody(Deps deps, QWidget* parent)
    : ModuleListBody<Invoice>(
          invoicesListBodyConfig(), invoicesCountHeader(), [](const Invoice& i) { return i.id; },
          [this](const Invoice& invoice, int) -> QWidget* {
              // The callbacks of a row may fire after the list is gone, so they go through a
              // guarded pointer. This builder reads deps_, which is initialized after the base
              // class, so no row may be built before the constructor body runs.
              QPointer<InvoicesListBody> self(this);
              const QString id = invoice.id;
              auto* card = new InvoiceListCard(invoice, settings(), [self, id] {
                  if (self && self->deps_.openDetail) self->deps_.openDetail(id, false);
              });
              // A supplied hook wins; otherwise the action uses a copy of the repository and calls
              // its markSent.
              InvoicesList::MarkSent markSent = deps_.markSent;
              if (!markSent) markSent = [repo = deps_.repo](QString invoiceId) { return repo.markSent(invoiceId); };
              return wrapInvoiceRow(card, invoice, QPointer<QWidget>(this), std::move(markSent),
                                    [self](const QString& rowId, const QString&, bool markPaid) {
                                        // markPaid is passed on to the detail page, while a plain
                                        // tap on the card above opens it with false.
                                        if (self && self->deps_.openDetail) self->deps_.openDetail(rowId, markPaid);
                                    });
          },
          parent),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("invoicesListBody"));
    total_ = new LiveCount(this);
    open_ = new LiveCount(this);
    countCard_ =
        new ListCountCard(total_, QStringLiteral("receipt"), Palette::primary, QStringLiteral("menu.invoices"));
    countCard_->setObjectName(QStringLiteral("invoicesCountSummary"));
    placeListCountCard(header(), countCard_);
    connect(open_, &LiveCount::countChanged, this, [this] { showOpenNote(); });
    if (deps_.stuck) view()->setStuckRecordsProvider(deps_.stuck);
    view()->setCreatedAtOf([](const Invoice& i) { return std::optional<Instant>(i.createdAt); });
    view()->setSameContent(&invoiceRowUnchanged);
    connect(deps_.state, &ListStateBase::changed, this, [this] { followQuery(); });
    // Dates and amounts follow the format settings.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] {
        // A format change leaves the query as it was, so followQuery would return at once.
        // Clearing both memories makes it show the rows and follow the counts again.
        followed_ = false;
        countedQuery_.reset();
        followQuery();
    });
    followQuery();
}

InvoicesListBody::~InvoicesListBody() = default;

InvoiceSettings InvoicesListBody::settings() const {
    // Asked for each card as it is built, so cards made after a format change get the new
    // settings.
    return deps_.settings ? deps_.settings() : SettingsService::instance().invoiceSettings();
}

void InvoicesListBody::showOpenNote() { countCard_->setNote(invoicesOpenCountNote(open_->count()), Palette::warning); }

void InvoicesListBody::followQuery() {
    const lists::InvoiceListQuery next = invoiceListQueryOf(deps_.state->value());
    // Changes of state that lead to the same query stop here. The flag is needed for the first
    // run, when the fresh query may equal the default one although nothing has been shown yet.
    if (followed_ && next == query_) return;
    followed_ = true;
    query_ = next;
    auto& provider = deps_.provider ? *deps_.provider : invoicesListProvider();
    show(provider.watch(query_), QVariant::fromValue(invoiceQueryKey(query_)), invoicesEmptyView(query_));
    // The counts remember a query of their own, compared under one fixed sort, since the order of
    // the rows cannot change their number. Switching from recent to highest amount therefore
    // reloads the rows but not the counts. The dereferences below rely on countedQuery_ being
    // filled once this returns true.
    if (!countedQueryChanged(countedQuery_, query_, InvoiceSort::recent)) return;
    total_->follow(invoiceCountByFilter(*countedQuery_, deps_.repo));
    open_->follow(openInvoiceCountByFilter(*countedQuery_, deps_.repo));
}

// ---------------------------------------------------------------- tour

QList<TourStep> invoicesTourSteps() {
    namespace K = InvoicesTourKeys;
    // The keys tie each step to a control and must be the ones the screen's constructor hands out;
    // statusFilter, for one, is the object name of the chip row.
    return buildTourSteps(QStringLiteral("invoices"),
                          {
                              {QStringLiteral("search"), K::search},
                              {QStringLiteral("sort"), K::sort},
                              {QStringLiteral("date_filter"), K::dateFilter},
                              {QStringLiteral("status_filter"), K::statusFilter},
                              {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                          });
}

// ---------------------------------------------------------------- screen

InvoicesScreen::InvoicesScreen(Route route, Deps deps, QWidget* parent)
    : FilteredListScreen(
          {translate(QStringLiteral("invoices.title")), QStringLiteral("invoicesScreen"), deps.timers,
           [this](const QString& text) { state_.update([&](InvoicesListValues& s) { s.searchText = text; }); },
           deps.go},
          parent),
      route_(std::move(route)),
      deps_(std::move(deps)) {
    // The client of the route is fixed for this opening; the rest starts empty.
    if (route_.client && !route_.client->isEmpty())
        state_.update([&](InvoicesListValues& s) { s.clientId = route_.client; });
    // The body connects to this state in its constructor, so the pointer has to be in place before
    // the body is created further down.
    deps_.body.state = &state_;
    const auto [column, header, headerColumn, top] = band();
    search_ = addSearchField(InvoicesTourKeys::search);
    // The sort travels through the menu as an int and is cast back on selection; refreshControls
    // has to use the same form to mark the current entry.
    sort_ = addSortMenu(
        sortEntriesOf(invoiceSortChoices()), QVariant::fromValue(int(state_.value().sort)),
        [this](const QVariant& v) { state_.update([&](InvoicesListValues& s) { s.sort = InvoiceSort(v.toInt()); }); },
        InvoicesTourKeys::sort);
    date_ = addDateChip(
        QStringLiteral("invoices"), InvoicesTourKeys::dateFilter,
        [this] { detach(pickDateRange(), this, QStringLiteral("InvoicesScreen")); }, [this] { clearDateRange(); });
    settings_ = new IconButtonBox(
        QStringLiteral("settings"), IconSize::lg, Palette::textSecondary, ListPalette::smallIconButtonFill,
        Radius::control, Spacing::sm,
        [this] {
            if (deps_.openSettings) deps_.openSettings();
        },
        header);
    settings_->setObjectName(QStringLiteral("invoicesSettings"));
    settings_->setAccessibleName(translate(QStringLiteral("invoices.settings")));
    top->addWidget(settings_, 0, Qt::AlignVCenter);
    headerColumn->addLayout(top);

    // The status chips scroll sideways in one line and fold away while searching.
    auto* chipsHost = new QWidget;
    auto* chipsLine = new QHBoxLayout(chipsHost);
    chipsLine->setContentsMargins(0, 0, 0, 0);
    chipsLine->setSpacing(PM::chipGap);
    for (const InvoiceStatusChip& c : invoiceStatusChips()) {
        // Copied into the click handler, so a chip sets its own status, and the "all" chip clears
        // the filter by writing nullopt.
        const std::optional<QString> value = chipValue(c);
        auto* chip = new OptionChip(
            translate(QString::fromLatin1(c.labelKey)), state_.value().status == value,
            [this, value] { state_.update([&](InvoicesListValues& s) { s.status = value; }); }, chipsHost);
        chip->setObjectName(QStringLiteral("invoiceStatusChip_") + value.value_or(QStringLiteral("all")));
        chipsLine->addWidget(chip);
        chips_ << chip;
    }
    chipsLine->addStretch(1);
    auto* chipsScroll = new AppScrollArea(chipsHost, Qt::Horizontal);
    chipsScroll->setFixedHeight(PM::typeChipsHeight);
    auto* chipsRow = new QWidget;
    chipsRow->setObjectName(InvoicesTourKeys::statusFilter);
    auto* chipsColumn = new QVBoxLayout(chipsRow);
    chipsColumn->setContentsMargins(0, Spacing::md, 0, 0);
    chipsColumn->setSpacing(0);
    chipsColumn->addWidget(chipsScroll);
    chipsSection_ = new CollapsibleSection(chipsRow, false, header);
    headerColumn->addWidget(chipsSection_);
    column->addWidget(header);

    list_ = new InvoicesListBody(deps_.body, body());
    column->addWidget(list_, 1);

    SpeedDialFab::Options fab;
    // A tap opens the job selection from which an invoice is made, and a long press on the same
    // button starts the export.
    fab.mainAction = [this] { detach(runPageOpener(deps_.openJobSelection), this, QStringLiteral("InvoicesScreen")); };
    fab.mainButtonKey = InvoicesTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_invoices");
    fab_ = new SpeedDialFab(std::move(fab));
    fab_->mainButton()->setOnLongPress([this] { detach(bulkExport(), this, QStringLiteral("InvoicesScreen")); });
    setFloatingAction(fab_);

    followControls(state_);
    // The route's search shows at once, before the first frame.
    if (route_.search && !route_.search->trimmed().isEmpty()) {
        // The field and the state are both given the text: the field only displays it, while the
        // query is built from the state. A search of blanks is ignored.
        searchText_->show(*route_.search);
        state_.update([&](InvoicesListValues& s) { s.searchText = *route_.search; });
    }
    openControls(invoicesListBodyConfig());
}

// Runs close() while the screen's own members still exist, ahead of the base class destructor.
InvoicesScreen::~InvoicesScreen() { close(); }

OptionChip* InvoicesScreen::dateChipForTest() const { return date_->chip(); }

IconButtonBox* InvoicesScreen::dateClearButtonForTest() const { return date_->clearButton(); }

// Copies the state into the controls and never the other way round, so a value set by the route or
// by code shows up just like one picked by hand.
void InvoicesScreen::refreshControls() {
    if (closed()) return;
    const InvoicesListValues& v = state_.value();
    sort_->setCurrent(QVariant::fromValue(int(v.sort)));
    const QList<InvoiceStatusChip>& values = invoiceStatusChips();
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(v.status == chipValue(values[i]));
    date_->showRange(invoicesDateChipText(v), v.fromDay || v.toDay);
}

void InvoicesScreen::clearDateRange() { clearHeldRange(state_); }

QCoro::Task<void> InvoicesScreen::pickDateRange() {
    // The clock and the picker can be supplied from outside; without a clock of its own the screen
    // uses the current time.
    return pickHeldRange(state_, deps_.now ? deps_.now() : Clock::now(), deps_.pickRange);
}

// Exports what the current filters select, not just the rows loaded on screen, up to 100000 of
// them. The filters are copied into the loader, so changing a control during the export does not
// alter it.
QCoro::Task<void> InvoicesScreen::bulkExport() {
    InvoiceListFilters filters = invoiceListFiltersOf(invoiceListQueryOf(state_.value()));
    // The list's search text may still carry blanks at its ends; they are removed before the
    // export looks for matches.
    if (filters.searchText) filters.searchText = filters.searchText->trimmed();
    return exportListedRows<Invoice>(
        [repo = deps_.body.repo, filters] { return firstList(repo.watchList(100000, filters)); },
        QStringLiteral("invoices"), deps_.confirmExport, &invoiceExportBaseName, deps_.bulkExport, &bulkExportInvoices);
}

// While the search field has focus, the chips and the list's header fold away to leave room for
// results. The header section is optional and is checked before use.
void InvoicesScreen::followFocus(bool focused) {
    if (closed()) return;
    chipsSection_->setCollapsed(focused);
    searchFocused(invoicesListBodyConfig()).set(focused);
    if (list_->headerSection()) list_->headerSection()->setCollapsed(focused);
}

void InvoicesScreen::afterFirstFrame() {
    if (closed()) return;
    // Not awaited: its failures never reach the screen.
    if (deps_.markOverdue)
        deps_.markOverdue();
    else
        detach(markOverdueOf(deps_.body.repo), nullptr, QStringLiteral("[Invoices] overdue marking"));
    // When the route asks for a new invoice, the tour is left to onCreateAction, so it does not
    // start underneath the page being opened.
    if (route_.action == QLatin1String("create")) {
        detach(onCreateAction(), this, QStringLiteral("InvoicesScreen"));
        return;
    }
    startTour();
}

QCoro::Task<void> InvoicesScreen::onCreateAction() {
    // The screen can be destroyed while the opened page is still up. The guard is checked after
    // the wait, before any member is touched.
    const LifeGuard alive(this);
    QCoro::Task<void> page = runPageOpener(deps_.openJobSelection);
    co_await std::move(page);
    if (!alive) co_return;
    startTour();
}

void InvoicesScreen::startTour() {
    // Considered once per opening.
    if (closed() || tourStarted_) return;
    // Set before the tour begins, so a second call finds it already taken. Both afterFirstFrame
    // and onCreateAction lead here.
    tourStarted_ = true;
    startListScreenTour(this, listScreenTour(deps_, QStringLiteral("invoices"), [] { return invoicesTourSteps(); }));
}

}  // namespace qw
