/*
 * Shows the counter's sales as a searchable, sortable list under the totals of the current day.
 * Search, sort and filter changes each copy query_, change one part and pass through setQuery,
 * which fetches the shared list for that query and points the view at it. That list loads through
 * watchPosSales, which turns the query into a database stream. The day totals run apart from it:
 * PosDayTotalsWatch follows the day's rows, sums them and signals the summary, so searches and
 * filters leave the totals alone.
 */
#include "features/pos/document_history_screen.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/invoices/invoice_list_card.h"
#include "features/lists/list_search.h"
#include "features/lists/record_list_view.h"
#include "features/payments/payment_buckets.h"
#include "features/pos/pos_screen_state.h"
#include "features/pos/pos_settings_sheet.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;

PosSalesQuery posSalesQueryOf(const PosHistoryQuery& q, const QString& userId, qint64 limit, const QString& walkInLabel,
                              SearchSettings settings) {
    PosSalesQuery s;
    s.userId = userId;
    // Both recent and amountHigh run downward; only oldest turns the order round.
    s.descending = q.sort != PosSaleSort::oldest;
    s.filter = q.filter;
    s.limit = limit;
    const QString text = q.searchText.trimmed();
    // A blank search leaves searchText and walkInWords at their defaults, so the walk-in label
    // takes part only in a real search.
    if (!text.isEmpty()) {
        s.searchText = text;
        s.walkInWords = {walkInLabel};
    }
    s.sortColumn = q.sort == PosSaleSort::amountHigh ? InvoiceSortColumn::total : InvoiceSortColumn::invoiceDate;
    s.settings = std::move(settings);
    return s;
}

ListStream<Invoice> watchPosSales(const PosHistoryQuery& q, const InvoiceRepo& repo, qint64 limit) {
    const std::optional<QString> user = repo.currentUserId();
    if (!user) return ListStream<Invoice>::just({});
    const PosSalesQuery query =
        posSalesQueryOf(q, *user, limit, repo.tr(QStringLiteral("pos.walk_in")), repo.searchSettings());
    return repo.database().dao<InvoicesDao>().watchPosSales(query).map(&InvoiceRepo::fromRow);
}

std::unique_ptr<PagedListController<Invoice>> posHistoryController(const PosHistoryQuery& q, const InvoiceRepo& repo) {
    // The fetch copies its repository: a controller may outlive the caller's reference.
    return std::make_unique<PagedListController<Invoice>>(
        [q, repo](qint64 limit) { return watchPosSales(q, repo, limit); });
}

ListProvider<PosHistoryQuery, Invoice>& posHistoryProvider() {
    static ListProvider<PosHistoryQuery, Invoice> provider(
        [](const PosHistoryQuery& q) { return posHistoryController(q, InvoiceRepo::instance()); });
    return provider;
}

// A document with several payments has a row for each, repeating its own fields. A first pass
// folds the rows into one Doc per id and a second adds the documents up by currency. A sale of 100
// paid as 60 and 40 arrives as two rows of docTotal 100; it adds 100, not 200, to the total and 1
// to the count.
PosDayTotals sumPosDayTotals(const std::vector<PosDayRow>& rows) {
    struct Doc {
        double total = 0;
        QString method;
        QString currencyCode;
        QString currencySymbol;
        QMap<QString, double> paid;
    };
    // QHash has no fixed order, so the ids are kept in order of first appearance; this decides the
    // order of the currencies in the result.
    QStringList order;
    QHash<QString, Doc> docs;
    for (const PosDayRow& r : rows) {
        auto it = docs.find(r.docId);
        if (it == docs.end()) {
            order << r.docId;
            it = docs.insert(r.docId, Doc{r.docTotal, r.docMethod, r.currencyCode.trimmed(), r.currencySymbol, {}});
        }
        // A row with no payment method or a zero amount still registers its document above, but
        // leaves paid as it was. Payments by the same method add up under one key.
        if (!r.payMethod.isEmpty() && r.payAmount != 0) it->paid[r.payMethod] += r.payAmount;
    }
    PosDayTotals t;
    for (const QString& id : order) {
        const Doc& d = docs[id];
        // A credit note of -30 after a sale of 100 leaves the total at 70 and the count at 1; a
        // document of exactly 0 counts.
        if (d.total >= 0) ++t.count;
        // Codes match without regard to case, so "eur" and "EUR" share one entry, which keeps the
        // code and symbol of its first document.
        auto in = std::find_if(t.currencies.begin(), t.currencies.end(), [&d](const PosCurrencyTotals& c) {
            return c.currencyCode.compare(d.currencyCode, Qt::CaseInsensitive) == 0;
        });
        if (in == t.currencies.end()) {
            t.currencies.append(PosCurrencyTotals{d.currencyCode, d.currencySymbol});
            in = std::prev(t.currencies.end());
        }
        PosCurrencyTotals& c = *in;
        c.total += d.total;
        // Without recorded payments a null pointer is passed in place of an empty map, leaving the
        // document's own method to decide where its total goes. The three callbacks add to this
        // currency's entry.
        allocatePaymentByMethod(
            d.method, d.paid.isEmpty() ? nullptr : &d.paid, [&c](double v) { c.other += v; },
            [&c](double v) { c.card += v; }, [&c](double v) { c.cash += v; }, d.total);
    }
    return t;
}

QString posDayStartUtc(const Instant& now) { return posDayStartIso(now); }

// ---------------------------------------------------------------- day totals

PosDayTotalsWatch::PosDayTotalsWatch(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    midnight_ = (deps_.timers ? *deps_.timers : TimerSource::real()).create();
}

// Both the timer and the stream hold callbacks on a bare this, so they must be silenced before the
// fields go.
PosDayTotalsWatch::~PosDayTotalsWatch() {
    midnight_->stop();
    stream_.cancel();
}

Instant PosDayTotalsWatch::now() const { return deps_.now ? deps_.now() : Clock::now(); }

void PosDayTotalsWatch::start() { follow(); }

// Runs at start and again from its own timer after each midnight, replacing the stream as a whole.
// The user is read anew each time, and the timer is set even when nobody is signed in.
void PosDayTotalsWatch::follow() {
    // One reading of the clock serves both the day's start and the timer. Two readings on either
    // side of midnight could pair yesterday's query with a timer set for the end of today.
    const Instant at = now();
    dayStart_ = posDayStartUtc(at);
    stream_.cancel();
    const std::optional<QString> user = deps_.repo.currentUserId();
    if (!user) {
        // With nobody signed in, an empty result is stored and signalled at once, unlike the unset
        // totals_ before the first answer.
        stream_ = ListStream<PosDayRow>();
        totals_ = PosDayTotals{};
        emit changed(*totals_);
    } else {
        stream_ = deps_.repo.database().dao<InvoicesDao>().watchPosDayRows(*user, dayStart_);
        stream_.listen([this](const std::vector<PosDayRow>& rows) {
            totals_ = sumPosDayTotals(rows);
            emit changed(*totals_);
        });
    }
    // The day's query starts again just after the next local midnight.
    midnight_->start(untilAfterLocalMidnight(at), [this] { follow(); });
}

// ---------------------------------------------------------------- day headers

std::optional<QString> posHistoryDayHeader(const std::vector<Invoice>& rows, int index, PosSaleSort sort,
                                           const Instant& now) {
    // Sorting by amount mixes the days, so headers would not group anything. The negative test
    // comes before the cast, which would turn -1 into a huge size_t.
    if (sort == PosSaleSort::amountHigh || index < 0 || size_t(index) >= rows.size()) return std::nullopt;
    // A row without an invoice date is placed by its creation time. Days are compared in local
    // time, so a sale at 23:30 UTC may fall under the next day's header.
    auto dayOf = [&](int i) { return rows[size_t(i)].invoiceDate.value_or(rows[size_t(i)].createdAt).toLocal(); };
    const QDate day = dayOf(index).toQDateTime().date();
    // Only the neighbour above is looked at, which relies on rows sorted by date. For rows of 3, 3
    // and 2 May the headers stand at index 0 and 2.
    if (index > 0 && dayOf(index - 1).toQDateTime().date() == day) return std::nullopt;
    const QDateTime localNow = now.toQDateTime().toLocalTime();
    if (day == localNow.date()) return translate(QStringLiteral("common.today"));
    if (day == localNow.addSecs(-24 * 3600).date()) return translate(QStringLiteral("common.yesterday"));
    return formatShortDate(dayOf(index));
}

// ---------------------------------------------------------------- screen

namespace {
QString historyQueryKey(const PosHistoryQuery& q) {
    return q.searchText + QLatin1Char('\n') + memberName(q.sort) + QLatin1Char('\n') + memberName(q.filter);
}
}  // namespace

DocumentHistoryScreen::DocumentHistoryScreen(std::optional<QString> initialSearch, Deps deps, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("pos.history_title")), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("documentHistoryScreen"));
    // Attached early because setQuery, called below, asks closed(), which reads it.
    lifecycle_ = ScreenLifecycle::attach(this, {}, deps_.timers);
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    // The callback copies query_ when it fires, not when the typing began, so a sort or filter
    // chosen in between is kept.
    searchText_ = std::make_unique<ListSearchDebounce>(timers, [this](const QString& text) {
        PosHistoryQuery next = query_;
        next.searchText = text.trimmed();
        setQuery(next);
    });
    if (deps_.back) setOnBack(deps_.back);

    QList<ListSortEntry> sorts = {
        {QVariant::fromValue(int(PosSaleSort::recent)), QStringLiteral("common.sort_recent")},
        {QVariant::fromValue(int(PosSaleSort::oldest)), QStringLiteral("common.sort_date_oldest")},
        {QVariant::fromValue(int(PosSaleSort::amountHigh)), QStringLiteral("invoices.sort_amount_high_low")},
    };
    sort_ = new ListSortMenu(sorts, QVariant::fromValue(int(PosSaleSort::recent)),
                             [this](const QVariant& v) { setSort(PosSaleSort(v.toInt())); });
    sort_->setObjectName(QStringLiteral("posHistorySort"));
    sort_->setFixedWidth(LM::listSortMenuWidth);
    settings_ = new IconButtonBox(QStringLiteral("tune"), IconSize::lg, Palette::textSecondary, Palette::raised,
                                  Radius::card, Spacing::sm, [this] {
                                      if (deps_.openSettings) {
                                          deps_.openSettings(this);
                                          return;
                                      }
                                      detach(showPosSettingsSheet(this), this, QStringLiteral("[PosHistory]"));
                                  });
    settings_->setObjectName(QStringLiteral("posHistorySettings"));
    settings_->setToolTip(translate(QStringLiteral("pos.settings_title")));
    setActions({settings_, sort_});

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* card = new QWidget(body());
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(LM::listHeaderPadH, LM::listHeaderPadTop, LM::listHeaderPadH, Spacing::md);
    cardColumn->setSpacing(Spacing::sm);
    SearchInput::Options searchOptions;
    searchOptions.hint = translate(QStringLiteral("pos.history_search_hint"));
    searchOptions.onChanged = [this](const QString& text) { searchText_->typed(text); };
    searchOptions.onClear = [this] { searchText_->cleared(); };
    search_ = new SearchInput(std::move(searchOptions), card);
    search_->setObjectName(QStringLiteral("posHistorySearch"));
    searchText_->bind(search_);
    cardColumn->addWidget(search_);
    filters_ = new PosHistoryFilterBar(
        PosSaleFilter::none, [this](PosSaleFilter f) { setFilter(f); }, card);
    cardColumn->addWidget(filters_);
    summary_ = new PosDaySummary(card);
    summary_->setObjectName(QStringLiteral("posHistoryDaySummary"));
    cardColumn->addWidget(summary_);
    column->addWidget(card);

    view_ = new RecordListView<Invoice>(
        QStringLiteral("invoices"), [](const Invoice& i) { return i.id; },
        [this](const Invoice& i, int index) { return buildRow(i, index); }, body());
    view_->setGrid(false);
    view_->setListPadding(QMargins(LM::listHeaderPadH, Spacing::sm, LM::listHeaderPadH, LM::listGridPadBottom));
    view_->setRowGap(Spacing::sm);
    view_->setLoadMoreExtent(RecordListMetrics::defaultLoadMoreExtent);
    view_->setCreatedAtOf([](const Invoice& i) { return std::optional<Instant>(i.createdAt); });
    view_->setSameContent(&invoiceRowUnchanged);
    // Reads the query at the moment the view asks for the message. A filter that matches nothing,
    // with no search text, still shows the plain empty message.
    view_->setEmptyBuilder([this](QWidget*) -> QWidget* {
        return query_.searchText.isEmpty() ? new DocumentHistoryMessage(QStringLiteral("receipt_long"),
                                                                        translate(QStringLiteral("pos.history_empty")))
                                           : new DocumentHistoryMessage(QStringLiteral("search_off"),
                                                                        translate(QStringLiteral("common.no_results")));
    });
    view_->setErrorBuilder([](std::exception_ptr, std::function<void()>, QWidget*) -> QWidget* {
        return new DocumentHistoryMessage(QStringLiteral("error_outline"), translate(QStringLiteral("common.error")));
    });
    view_->setOnRetry([this] {
        if (member_) member_->retry();
    });
    column->addWidget(view_, 1);

    totals_ = new PosDayTotalsWatch({deps_.repo, deps_.timers, deps_.now}, this);
    // Releasing the screen deletes the watch later, not at once, so a signal can still arrive
    // after closing and must not touch the summary.
    connect(totals_, &PosDayTotalsWatch::changed, this, [this](PosDayTotals t) {
        if (!closed()) summary_->setTotals(t);
    });
    summary_->setTotals(std::nullopt);

    PosHistoryQuery first;
    if (initialSearch && !initialSearch->trimmed().isEmpty()) {
        first.searchText = initialSearch->trimmed();
        searchText_->show(first.searchText);
    }
    setQuery(first);
    lifecycle_->onRelease([this] {
        if (searchText_) searchText_->stop();
        totals_->deleteLater();
    });
    lifecycle_->open();
    // Started last: with nobody signed in it signals at once, and by then the summary and the
    // connection are in place.
    totals_->start();
}

// The release handler uses searchText_ and totals_, so the release is set off here, before the
// members are destroyed.
DocumentHistoryScreen::~DocumentHistoryScreen() { close(); }

void DocumentHistoryScreen::close() { lifecycle_->release(); }

bool DocumentHistoryScreen::closed() const { return lifecycle_->isClosed(); }

Instant DocumentHistoryScreen::now() const { return deps_.now ? deps_.now() : Clock::now(); }

void DocumentHistoryScreen::setSort(PosSaleSort sort) {
    PosHistoryQuery next = query_;
    next.sort = sort;
    sort_->setCurrent(QVariant::fromValue(int(sort)));
    setQuery(next);
}

void DocumentHistoryScreen::setFilter(PosSaleFilter filter) {
    PosHistoryQuery next = query_;
    next.filter = filter;
    filters_->setCurrent(filter);
    setQuery(next);
}

void DocumentHistoryScreen::setQuery(PosHistoryQuery next) {
    // An unchanged query would only follow the same list again. The first call must pass all the
    // same, though its query may equal the default query_; followed_ tells the two cases apart.
    if (closed() || (followed_ && next == query_)) return;
    followed_ = true;
    query_ = std::move(next);
    auto& provider = deps_.provider ? *deps_.provider : posHistoryProvider();
    member_ = provider.watch(query_);
    view_->follow(member_.get(), QVariant::fromValue(historyQueryKey(query_)));
}

QWidget* DocumentHistoryScreen::buildRow(const Invoice& document, int index) {
    // A tap may come when the screen is already gone, so the row's callback holds a guarded
    // pointer and its own copy of the document.
    QPointer<DocumentHistoryScreen> self(this);
    auto* row = new PosHistoryRow(document, [self, document] {
        if (self && self->deps_.openSaleActions) self->deps_.openSaleActions(self, document);
    });
    std::optional<QString> header;
    // A header only where the row is the list's item at that position.
    if (member_) {
        const std::vector<Invoice>& rows = member_->state().rows();
        // If the list has moved on since this row was handed over, the position may hold another
        // sale, whose day would be the wrong header here.
        if (size_t(index) < rows.size() && rows[size_t(index)].id == document.id)
            header = posHistoryDayHeader(rows, index, query_.sort, now());
    }
    if (!header) return row;
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, index == 0 ? 0 : Spacing::smPlus, 0, 0);
    col->setSpacing(Spacing::sm);
    auto* label = new AppText(
        *header, AppTextStyles::bodySmall().withWeight(QFont::Bold).withColor(Palette::textSecondary()), 1, box);
    label->setObjectName(QStringLiteral("posHistoryDayHeader"));
    col->addWidget(label);
    col->addWidget(row);
    return box;
}

}  // namespace qw
