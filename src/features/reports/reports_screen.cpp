/*
 * Shows the report for a chosen period: one coroutine counts the figures, and one function redraws
 * the page from the stored state. Picking a period, a change in a watched table or a retry all
 * lead to load(), which stores either a figures map or an error text and then calls rebuild().
 * Loads may overlap, so a counter lets only the latest one store its outcome. After each wait the
 * code checks that the screen still exists and is not closed before it touches members. Exports
 * run from the same figures map, one at a time.
 */
#include "features/reports/reports_screen.h"

#include "backend/connectivity_monitor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/onboarding/tour_service.h"
#include "features/reports/report_blocks.h"
#include "features/reports/report_computation.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/date_range_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/metrics.h"
#include "ui/style/report_style.h"
#include "ui/toast.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace {

const QString kTourId = QStringLiteral("reports");
// Used twice: as object names set in rebuild() and as the targets named by the tour steps. Both
// uses have to agree, or a step points at a widget that does not exist.
const QString kSelectorKey = QStringLiteral("reportsPeriodSelector");
const QString kBodyKey = QStringLiteral("reportsBody");

QString tx(const QString& key) { return translate(key); }

// Tables whose changes make an open report count again. A table that the figures come to depend on
// has to be listed here too, or edits to it leave the screen stale until the next load.
const QStringList& watchedTables() {
    static const QStringList tables{"jobs",      "job_payments", "invoices",      "expenses",
                                    "inventory", "clients",      "inbound_orders"};
    return tables;
}

// The date-range sheet from 1 January 2020 to today; the picked days as a range.
QCoro::Task<std::optional<ReportRange>> pickWithSheet(QWidget* context, std::optional<ReportRange> initial,
                                                      Instant now) {
    // With no earlier custom range the sheet is given no preselected days.
    std::optional<DateRange> start;
    if (initial) start = DateRange{initial->start.toLocal().date(), initial->end.toLocal().date()};
    const QDate today = now.toLocal().date();
    auto shown = showDateRangeSheet(context, QDate(2020, 1, 1), start, today);
    const std::optional<DateRange> picked = co_await std::move(shown);
    if (!picked) co_return std::nullopt;
    // Whole local days, with the last one included: picking 3 to 5 March gives 3 March 00:00:00 to
    // 5 March 23:59:59. A dismissed sheet has already returned nullopt above.
    co_return ReportRange{Instant::local(picked->start.year(), picked->start.month(), picked->start.day()),
                          Instant::local(picked->end.year(), picked->end.month(), picked->end.day(), 23, 59, 59)};
}

}  // namespace

QList<TourStep> ReportsScreen::tourSteps() {
    return buildTourSteps(kTourId,
                          {
                              {QStringLiteral("period"), kSelectorKey},
                              {QStringLiteral("body"), kBodyKey, TourShape::RoundedRect, TourSide::Bottom, true},
                          });
}

// Fills in the defaults for whatever the caller left unset, then builds the scroll area, draws
// once and starts the first load. The scroll area has to exist before rebuild(), which returns at
// once without it, and compute has to be set before load() calls it.
ReportsScreen::ReportsScreen(Deps deps, QWidget* parent)
    : AppScaffold(tx(QStringLiteral("menu.reports")), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("reportsScreen"));
    if (!deps_.compute) {
        // The rows stay read while the screen is open, so another period only counts again.
        auto cache = std::make_shared<ReportInputsCache>();
        // The closure holds the cache by shared pointer, so all loads of this screen use the same
        // one. The report context is fetched on each call rather than kept from construction.
        deps_.compute = [cache](Instant start, Instant end) {
            return computeReportData(AppDatabase::instance(), start, end, currentReportContext(), cache);
        };
    }
    if (!deps_.pickRange) deps_.pickRange = pickWithSheet;
    setOnBack([this] {
        if (deps_.go) deps_.go(QStringLiteral("/dashboard"));
    });

    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new AppScrollArea(new QWidget, Qt::Vertical, body());
    scroll_->setWidgetResizable(true);
    outer->addWidget(scroll_);
    rebuild();
    watchReportTables();
    // Redraws from the stored figures; nothing is counted again.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] { rebuild(); });
    // The title, the period chips and the report's labels are drawn in the language in force.
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] {
        setTitle(tx(QStringLiteral("menu.reports")));
        rebuild();
    });
}

ReportsScreen::~ReportsScreen() { closeScreen(); }

// Starts the first load whether or not the database is watched.
void ReportsScreen::watchReportTables() {
    detach(load(), this, QStringLiteral("Reports"));
    if (!deps_.watchDatabase) return;
    AppDatabase& db = deps_.database ? *deps_.database : AppDatabase::instance();
    watch_ = db.watchTables(watchedTables(), std::chrono::milliseconds(ReportMetrics::reloadDebounceMs));
    // Silent, so a failed background count leaves the current report in place instead of swapping
    // it for an error.
    connect(watch_.get(), &TableWatch::changed, this, [this] {
        if (!closed_) reload(true);
    });
    // Listening starts after the connection is made, so no change signal is emitted with nobody
    // attached.
    watch_->listen();
}

// May be called more than once; the destructor calls it as well. Once closed_ is set, rebuild()
// does nothing, finished loads are dropped and exports show no toast.
void ReportsScreen::closeScreen() {
    if (closed_) return;
    closed_ = true;
    if (watch_) watch_->cancel();
}

Instant ReportsScreen::now() const { return deps_.now ? deps_.now() : Clock::now(); }

// The clock is read on every call, so a screen left open past midnight gets its range from the new
// day at the next load.
ReportRange ReportsScreen::periodRange() const { return reportPeriodRange(selected_, custom_, now()); }
QString ReportsScreen::periodRangeLabel() const { return reportRangeText(periodRange()); }
QString ReportsScreen::periodDisplayName() const { return reportPeriodLabel(selected_); }
QString ReportsScreen::currencySymbol() const { return SettingsService::instance().currencySymbol(); }

// Counts the figures for the current period and stores the outcome. The loading state is used only
// when there are no figures yet and the load is not silent; otherwise the old report stays visible
// until the new one is ready.
QCoro::Task<void> ReportsScreen::load(bool silent) {
    const LifeGuard alive(this);
    bool ownsLoading = false;
    if (figures_.empty() && !silent) {
        ownsLoading = true;
        if (!loading_) {
            loading_ = true;
            rebuild();
        }
        loading_ = true;
    }
    // Marks this load as the latest. If load 5 is still running when load 6 starts and 5 finishes
    // last, 5 no longer equals counter_ and its result is discarded.
    const int mine = ++counter_;
    const ReportRange range = periodRange();
    std::optional<ReportData> result;
    std::exception_ptr failure;
    try {
        auto computing = deps_.compute(range.start, range.end);
        result = co_await std::move(computing);
    } catch (...) {
        // Kept for later so that success and failure pass through the same checks below.
        failure = std::current_exception();
    }
    // Logged before the check because it touches no member, so a failure is recorded even when the
    // screen is gone.
    if (failure) debugLog(QStringLiteral("Reports error: ") + qw::errorText(failure));
    if (!alive || closed_) co_return;
    bool changed = false;
    if (mine == counter_) {
        if (result) {
            applyReport(*result);
            changed = true;
        } else if (failure && !silent) {
            applyLoadError(failure);
            changed = true;
        }
    }
    if (ownsLoading) {
        loading_ = false;
        changed = true;
        // Deferred to the event loop so that the rebuild() below has put the new page in place
        // before the tour looks for its targets.
        QTimer::singleShot(0, this, [this] { startTourOnce(); });
    }
    if (changed) rebuild();
}

void ReportsScreen::reload(bool silent) { detach(load(silent), this, QStringLiteral("Reports")); }

// The only place that clears an error, so an error block stays up until a load succeeds.
void ReportsScreen::applyReport(const ReportData& report) {
    figures_ = report.toMap();
    error_.reset();
}

// The figures are kept, but rebuild() looks at error_ first and shows the message in their place.
void ReportsScreen::applyLoadError(const std::exception_ptr& error) {
    error_ = errorMessageFor(error, QStringLiteral("common.data_load_error"));
}

// Redraws at once so the chosen period shows as selected while the figures are still being
// counted.
void ReportsScreen::selectPeriod(const QString& name) {
    selected_ = name;
    custom_.reset();
    rebuild();
    reload();
}

// Changes the state only; the caller has to redraw and reload.
void ReportsScreen::applyCustomRange(const ReportRange& range) {
    selected_ = ReportPeriodName::custom;
    custom_ = range;
}

QCoro::Task<void> ReportsScreen::pickCustomPeriod() {
    const LifeGuard alive(this);
    auto picking = deps_.pickRange(this, custom_, now());
    const std::optional<ReportRange> picked = co_await std::move(picking);
    if (!alive || closed_ || !picked) co_return;
    applyCustomRange(*picked);
    rebuild();
    reload();
}

void ReportsScreen::startTourOnce() {
    if (tourRequested_ || closed_) return;
    // Set before the check for an active tour, so an inactive tour is not asked about again on
    // this screen.
    tourRequested_ = true;
    const bool active = deps_.isTourActive ? deps_.isTourActive(kTourId) : isTourActive(kTourId);
    if (!active) return;
    runReportsTour();
}

void ReportsScreen::runReportsTour() { runListTour(this, kTourId, tourSteps(), deps_.runTour, {}, {}); }

QCoro::Task<void> ReportsScreen::exportPdf() { return runExport(true); }
QCoro::Task<void> ReportsScreen::exportExcel() { return runExport(false); }

// PDF and Excel share the exporting_ flag, so a running export of either kind makes a second
// request return silently. The offline exit comes before the flag is set and so cannot leave it
// on.
QCoro::Task<void> ReportsScreen::runExport(bool pdf) {
    if (exporting_) co_return;
    const bool online = deps_.online ? deps_.online() : ConnectivityMonitor::instance().isOnline();
    if (!online) {
        showErrorToast(this, tx(QStringLiteral("reports.export_offline")));
        co_return;
    }
    exporting_ = true;
    const LifeGuard alive(this);
    ReportExportRequest request{figures_, periodRangeLabel(), periodDisplayName(), currencySymbol()};
    const auto& run = pdf ? deps_.exportPdf : deps_.exportExcel;
    try {
        // Caught below like any other failure, so a missing exporter ends in the log and the error
        // toast.
        if (!run) throw StateError("no exporter");
        auto exporting = run(std::move(request));
        const FileExportResult result = co_await std::move(exporting);
        // A closed dialog wrote nothing, so it ends quietly; only a written file is a success.
        if (alive && !closed_ && result == FileExportResult::saved)
            showSuccessToast(this, tx(pdf ? QStringLiteral("reports.export_pdf_success")
                                          : QStringLiteral("reports.export_excel_success")));
    } catch (...) {
        const auto failure = std::current_exception();
        debugLog((pdf ? QStringLiteral("PDF export error: ") : QStringLiteral("Excel export error: ")) +
                 qw::errorText(failure));
        debugLog(QStringLiteral("Stack trace:\n") + qw::errorText(failure));
        if (alive && !closed_) showErrorToast(this, tx(QStringLiteral("reports.export_error")));
    }
    // Reached after success, cancellation and failure alike, which makes the next export possible.
    if (alive) exporting_ = false;
}

QWidget* ReportsScreen::buildErrorBlock() {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("reportsError"));
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, Spacing::huge, 0, Spacing::huge);
    v->setSpacing(Spacing::md);
    v->addWidget(new IconView(QStringLiteral("error_outline"), ReportMetrics::errorIcon, ReportPalette::red), 0,
                 Qt::AlignHCenter);
    auto* text = new AppText(error_.value_or(QString()), AppTextStyles::bodyMedium(), 0);
    text->setAlignment(Qt::AlignHCenter);
    v->addWidget(text);
    auto* retry = new AppButton(tx(QStringLiteral("common.retry")), [this] { reload(); });
    retry->setIcon(QStringLiteral("refresh"));
    retry->setObjectName(QStringLiteral("reportsRetry"));
    v->addWidget(retry, 0, Qt::AlignHCenter);
    return block;
}

// Builds a whole new page from the current state: the error first, then the report, then the
// loading placeholder. The scroll position is read before the swap and put back after it, so a
// background refresh does not throw the reader to the top.
void ReportsScreen::rebuild() {
    if (closed_ || !scroll_) return;
    const int top = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("reportsPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(Spacing::xxxl, Spacing::xxl, Spacing::xxxl, Spacing::xxxl);
    col->setSpacing(0);
    auto* selector = new ReportPeriodSelector(
        reportPeriodNames(), selected_, custom_, [this](const QString& name) { selectPeriod(name); },
        [this] { detach(pickCustomPeriod(), this, QStringLiteral("Reports")); });
    selector->setObjectName(kSelectorKey);
    col->addWidget(selector);
    selector_ = selector;
    col->addSpacing(Spacing::xxl);
    QWidget* content = nullptr;
    if (error_) {
        content = buildErrorBlock();
    } else if (!loading_) {
        ReportBody::Actions actions;
        actions.exportPdf = [this] { detach(exportPdf(), this, QStringLiteral("Reports")); };
        actions.exportExcel = [this] { detach(exportExcel(), this, QStringLiteral("Reports")); };
        actions.open = [this](const QString& location) {
            if (deps_.push) deps_.push(location);
        };
        auto* body = new ReportBody(figures_, actions);
        // A new map updates the report on screen: its figures run on from where they stand.
        if (const auto* shown = qobject_cast<const ReportBody*>(content_.data())) body->continueFrom(*shown);
        content = body;
        content->setObjectName(kBodyKey);
    } else {
        content = new ReportLoadingPlaceholder;
    }
    col->addWidget(content);
    content_ = content;
    col->addStretch(1);
    scroll_->setWidget(page);
    if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(top);
}

}  // namespace qw
