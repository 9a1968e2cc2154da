/*
 * Runs the dashboard page: it loads one DashboardData, builds the whole page from it and loads
 * again when a watched table changes. loadData() leaves its result in data_ or loadError_ and
 * calls rebuild(), which makes a new body from the members and the settings. The sections with
 * figures read data_ without a check, so rebuild() calls them only when it is set. The eye button
 * and changes of theme, language, modules or settings go straight to rebuild() without a load.
 * close() ends the page once, and the callbacks that can arrive later test closed_ first.
 */
#include "features/dashboard/dashboard_screen.h"

#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/dashboard/dashboard_cards.h"
#include "features/dashboard/dashboard_dock.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/dashboard/dashboard_rows.h"
#include "features/dashboard/dashboard_view.h"
#include "features/dashboard/quick_stats.h"
#include "features/onboarding/tour_service.h"
#include "features/records/todo.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/display/display_kit.h"
#include "ui/haptics.h"
#include "ui/layout_helpers.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/painted_control.h"
#include "ui/pull_to_refresh.h"
#include "ui/sheets/dock_drop_target.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/dashboard_palette.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "core/timestamps.h"
#include <cmath>

namespace qw {

namespace {

const QString kTag = QStringLiteral("Dashboard load error: ");
// The eye button's choice outlives the screen (off when the program starts).
bool g_amountsHidden = false;

// The tables whose changes reload the dashboard (the sync engine writes them too).
const QSet<QString>& watchedTables() {
    // Built on the first call and reused, since each database change asks for it. A table that
    // feeds a figure but is not listed here would show its changes only at the next load started
    // for another reason.
    static const QSet<QString> tables{"jobs",      "job_payments", "expenses", "todos",
                                      "inventory", "invoices",     "clients",  "inbound_orders"};
    return tables;
}

QString tx(const QString& key) { return translate(key); }
QString trArgs(const QString& key, const QStringList& args) { return translateArgs(key, args); }

// Today's date the way the language writes it in full ("Wednesday, March 19, 2025").
QString longDate(const QDate& date) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(currentLanguage().toStdString().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status) && generator) {
        // The skeleton only names the wanted fields (year, full month, full weekday, day); the
        // generator chooses their order and punctuation for the locale.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMMEEEEd"), status);
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString out;
            // Noon exists also on days when the clock jumps at midnight, and it leaves hours on
            // both sides before the formatter could land on a neighbouring date.
            format.format(UDate(QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch()), out);
            // Both libraries store UTF-16, so the units are copied as they are. The length is
            // passed because the ICU buffer need not end in a zero, and the copy outlives out.
            return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
        }
    }
    // Reached when ICU offers no generator or refuses the pattern; the text then follows Qt's
    // default locale.
    return QLocale().toString(date, QLocale::LongFormat);
}

TextStyle coloured(TextStyle style, const ColorRole& role) { return style.withColor(role()); }

// A tinted row (alerts) or a flat row (recent jobs, tasks) that reacts to a tap.
class TintedRow : public PaintedControl {
public:
    TintedRow(std::optional<ColorRole> tint, std::function<void()> onTap, QWidget* parent = nullptr)
        : PaintedControl(parent), tint_(std::move(tint)) {
        // Gives the repaint on enter and leave that the underMouse() tests in paintBox need.
        setAttribute(Qt::WA_Hover);
        setOnTap(std::move(onTap));
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::control); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on its path, so half of the outline would fall outside the box
        // without this inset.
        const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
        // With a tint the row has an outline and a fill that goes from 8 % to 14 % under the
        // pointer; without one it is invisible until hovered.
        if (tint_) {
            p.setPen(QPen(withAlpha((*tint_)(), 0.15), 1));
            p.setBrush(withAlpha((*tint_)(), underMouse() ? 0.14 : 0.08));
        } else {
            p.setPen(Qt::NoPen);
            if (underMouse())
                p.setBrush(Palette::raised());
            else
                p.setBrush(Qt::NoBrush);
        }
        p.drawRoundedRect(r, Radius::control, Radius::control);
    }

private:
    std::optional<ColorRole> tint_;
};

// The layout belongs to w, and its parentWidget() gives w back, which buildHeader uses to add a
// column it made inline.
QVBoxLayout* column(QWidget* w, int margin = 0, int spacing = 0) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

}  // namespace

// The order of the steps counts: the defaults and the timer come before anything that uses them,
// the user before the saved choices, and the dock and those choices before the first rebuild(),
// which reads them.
DashboardScreen::DashboardScreen(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), amountsHidden_(g_amountsHidden) {
    setObjectName(QStringLiteral("dashboardScreen"));
    // A missing load or timer source is filled in here, so the rest of the class calls them
    // unchecked. Optional hooks such as go, openJob and today are tested where they are used
    // instead.
    if (!deps_.load) deps_.load = [] { return DashboardRepo::instance().load(); };
    if (!deps_.timers) deps_.timers = &TimerSource::real();
    reloadTimer_ = deps_.timers->create();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The empty widget is a placeholder until rebuild() puts in the first body.
    scroll_ = new AppScrollArea(new QWidget, Qt::Vertical, this);
    scroll_->setWidgetResizable(true);
    outer->addWidget(scroll_);
    new PullToRefresh(scroll_, [this] { return loadData(); });

    // Read once: what this page shows and later writes is the user's it opened for, also when
    // it closes after the session has ended (signing out while editing).
    user_ = deps_.userId ? deps_.userId() : currentUserId();
    // Has to come before the first rebuild(), which asks for dockRoom() and ends with
    // refreshDock().
    buildDock();
    const std::optional<QString> user = userId();
    // The saved choices are read under keys made for this user and before the first rebuild(), so
    // the first page already shows that user's arrangement.
    quickStats_ = readQuickStats(preferences(), userPreferenceKey(QStringLiteral("quick_stats_v1"), user));
    quickStatColors_ =
        readQuickStatColors(preferences(), userPreferenceKey(QStringLiteral("quick_stats_colors_v1"), user));
    homeGrid_ = readKeyList(preferences(), userPreferenceKey(QStringLiteral("home_grid_v1"), user));
    jiggle_ = new QVariantAnimation(this);
    jiggle_->setStartValue(0.0);
    jiggle_->setEndValue(1.0);
    jiggle_->setDuration(DashboardMetrics::dockWiggleMs);
    // Loops without end once started, so it has to be stopped explicitly, as close() does.
    jiggle_->setLoopCount(-1);

    tour_.dashboard = this;
    // Turns true when the first load to be applied ends, whether it succeeded or failed, so a tour
    // can tell a page still loading from one with something to show.
    tour_.loadEnded = [this] { return data_.has_value() || loadError_.has_value(); };

    connect(&AppModules::instance(), &AppModules::revisionChanged, this, [this] { rebuild(); });
    // Gives the page a body before the load has an answer.
    rebuild();
    detach(loadData(), this, QStringLiteral("Dashboard"));
    if (deps_.watchDatabase) watchTables();
    // Another theme or language shows at once.
    followThemeAndLanguage(this, [this] { rebuild(); });
    // The starting point for refreshDisplayName(). Without it the first settings notification of
    // any kind would look like a change and rebuild the page.
    shownSettings_ = shownSettings();
    connect(&SettingsService::instance(), &SettingsService::changed, this, [this] { refreshDisplayName(); });
    // Waits for the event loop, so the offer comes after the constructor has returned. With this
    // page as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { offerTourFlowOnce(); });
    // The tour flow starts the dashboard's tour through this when it reaches the dashboard.
    TourService::instance().registerDashboardStarter(
        [self = QPointer<DashboardScreen>(this)] {
            // The service may call this late: the guarded pointer covers a destroyed page, closed_
            // one that has been closed but still exists.
            if (self && !self->closed_) startDashboardTourIfDue(self->tour_);
        },
        this);
}

DashboardScreen::~DashboardScreen() { close(); }

// May be called explicitly and again by the destructor; the flag makes the second call do nothing.
void DashboardScreen::close() {
    if (closed_) return;
    // Home grid edits still pending when the page goes are kept.
    saveGrid();
    // Set once the grid is saved. From here on rebuild(), table changes and a load that is still
    // running all return without touching the page.
    closed_ = true;
    if (jiggle_) jiggle_->stop();
    TourService::instance().withdrawDashboardStarter(this);
    if (reloadTimer_) reloadTimer_->stop();
    // The filter sits on the whole application. If the page closes in the middle of dock editing
    // and stays in memory, it would go on receiving the events of every widget.
    if (dockEditing_) qApp->removeEventFilter(this);
}

void DashboardScreen::offerTourFlowOnce() {
    if (flowOfferChecked_ || closed_) return;
    // Set before the offer is made, so a call that comes back here while it runs cannot make a
    // second one.
    flowOfferChecked_ = true;
    if (deps_.offerTourFlow)
        deps_.offerTourFlow(this);
    else
        detach(offerTourFlow(QPointer<QWidget>(this)), this, QStringLiteral("Dashboard"));
}

// Joins requests: several rebuilds in one turn of the event loop lead to one check. Waiting for
// the next turn also lets the new body be in place before the tour looks for its sections.
void DashboardScreen::scheduleTourCheck() {
    if (tourCheckPending_ || closed_) return;
    tourCheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the tour is started, so a rebuild that happens during the start can ask
        // for another check.
        tourCheckPending_ = false;
        if (!closed_) startDashboardTourIfDue(tour_);
    });
}

// A failing load is caught here and not passed on to the caller. What the user sees depends on
// data_: without earlier figures the page turns into the error view with a retry button, with them
// the old figures stay and a toast reports the failure.
QCoro::Task<void> DashboardScreen::loadData() {
    // Only the newest started load applies: an older one finishing last would put old
    // figures back.
    const int mine = ++loadsStarted_;
    // The page can be destroyed while the load is awaited. The locals live on in the coroutine,
    // the members do not, so the guard is asked before any member is used again.
    const LifeGuard alive(this);
    std::optional<DashboardData> loaded;
    std::exception_ptr failure;
    try {
        // Inside the try because the hook can throw before there is anything to await.
        auto load = deps_.load();
        loaded = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged before the checks below and without touching a member, so the failure of an outdated
    // load, or of one whose page is gone, is recorded too.
    if (failure) debugLog(kTag + errorText(failure));
    // alive has to be tested first, since the other two conditions read members. Example: a
    // refresh during the first load raises loadsStarted_ to 2; when the first load ends, its mine
    // is 1 and its result is dropped, whichever of the two finishes first.
    if (!alive || closed_ || mine != loadsStarted_) co_return;
    // Taken before data_ is replaced, because it decides below between the error view and the
    // toast.
    const bool hadData = data_.has_value();
    // loadData() does not set this to true again, so a reload or a retry leaves the current page
    // up instead of going back to the spinner.
    loading_ = false;
    if (loaded) {
        data_ = std::move(loaded);
        loadError_.reset();
    } else if (!hadData) {
        loadError_ = QStringLiteral("dashboard.load_error");
    }
    rebuild();
    // A tour the flow asked for while the first load ran can start now.
    scheduleTourCheck();
    if (!loaded && hadData) showErrorToast(this, tx(QStringLiteral("dashboard.load_error")));
}

void DashboardScreen::watchTables() {
    connect(&AppDatabase::instance(), &AppDatabase::tablesUpdated, this, &DashboardScreen::onTablesChanged);
}

void DashboardScreen::refreshDisplayName() {
    // Settings notify on every write (the tours' progress among them): only a change of what
    // the screen shows from them (the name, the formats) rebuilds it, so a running tour keeps
    // its highlighted sections.
    const QString now = shownSettings();
    if (closed_ || now == shownSettings_) return;
    shownSettings_ = now;
    rebuild();
}

void DashboardScreen::onTablesChanged(const QSet<QString>& tables) {
    if (closed_ || !tables.intersects(watchedTables())) return;
    // The timer's callback can come after the page is gone, so it holds a guarded pointer and not
    // this.
    QPointer<DashboardScreen> self(this);
    // The half second gives a group of related writes time to land before the figures are read.
    reloadTimer_->start(std::chrono::milliseconds(500), [self] {
        if (self && !self->closed_) detach(self->loadData(), self, QStringLiteral("Dashboard"));
    });
}

// Needs no load: the figures stay in data_ and the rebuild shows them masked or plain. The copy in
// g_amountsHidden makes the next dashboard open the same way.
void DashboardScreen::toggleAmountsHidden() {
    amountsHidden_ = !amountsHidden_;
    g_amountsHidden = amountsHidden_;
    rebuild();
}

QString DashboardScreen::displayName() const {
    const QString name = deps_.displayName ? deps_.displayName() : SettingsService::instance().displayName();
    // A name of blanks only counts as missing and gives way to the general word for a user. Any
    // other name is returned untrimmed.
    return name.trimmed().isEmpty() ? tx(QStringLiteral("general.user")) : name;
}

// One text that changes whenever a setting visible on the page does. The sample values 1234.5 and
// 12.5 are formatted so that a new currency, separator or percent style shows up without naming
// each setting. The separator character keeps neighbours apart: "ab", "c" and "a", "bc" would
// otherwise join to the same text. A setting newly shown on the page has to be added here.
QString DashboardScreen::shownSettings() const {
    SettingsService& settings = SettingsService::instance();
    return QStringList{displayName(), formatMoney(1234.5), settings.formatPercent(QStringLiteral("12.5")),
                       settings.dateFormat(), currentLanguage()}
        .join(QChar(0x1F));
}

bool DashboardScreen::moduleEnabled(const QString& module) const {
    return deps_.moduleEnabled ? deps_.moduleEnabled(module) : AppModules::instance().isEnabled(module);
}

void DashboardScreen::go(const QString& location) const {
    // Without the hook a tap that leads here does nothing.
    if (deps_.go) deps_.go(location);
}

void DashboardScreen::openJob(const QString& id) const {
    if (deps_.openJob)
        deps_.openJob(id);
    else
        go(QStringLiteral("/jobs/") + id);
}

void DashboardScreen::openTodo(const QString& id) const {
    if (deps_.openTodo)
        deps_.openTodo(id);
    else
        go(QStringLiteral("/todo/") + id);
}

// Builds the complete body anew from the current members and swaps it in. Widgets inside the body
// do not survive this, so state that has to last belongs in members, and the scroll position and
// the running figures are carried over by hand.
void DashboardScreen::rebuild() {
    if (closed_) return;
    // Read before the swap, since the new body would otherwise start at the top.
    const int scrollTop = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    // A rebuilt figure counts on from what was shown, not from 0 again.
    QHash<QString, double> shownFigures;
    if (body_)
        for (const CountUpText* t : body_->findChildren<CountUpText*>())
            if (!t->objectName().isEmpty()) shownFigures.insert(t->objectName(), t->shownValue());
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("dashboardBody"));
    auto* col = new QVBoxLayout(body);
    // The bottom margin grows by the dock's room, so the last card can be scrolled clear of it.
    col->setContentsMargins(32, 28, 32, 32 + dockRoom());
    col->setSpacing(0);
    col->addWidget(buildHeader());
    // Data is tested before loading_, so figures once loaded stay visible during later loads and
    // after failed ones.
    if (data_) {
        col->addSpacing(24);
        col->addWidget(buildMonthFigures());
        col->addSpacing(20);
        auto* performance = new QWidget;
        performance->setObjectName(tour_.keys.performance);
        auto* ph = new QHBoxLayout(performance);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->setSpacing(20);
        // The two cards share the width 3 to 2, each at its own height.
        ph->addWidget(buildJobPerformance(), 3, Qt::AlignTop);
        ph->addWidget(buildRevenueBreakdown(), 2, Qt::AlignTop);
        col->addWidget(performance);
        if (hasAlerts(*data_)) {
            col->addSpacing(20);
            col->addWidget(buildAlerts());
        }
        col->addSpacing(20);
        col->addWidget(buildRecentAndTodos());
        col->addSpacing(20);
        col->addWidget(buildQuickStats());
        // buildHomeGrid() may return null; the gap above is then left out as well.
        if (QWidget* grid = buildHomeGrid()) {
            col->addSpacing(20);
            col->addWidget(grid);
        }
        col->addSpacing(28);
        auto* actions = new QWidget;
        actions->setObjectName(tour_.keys.actions);
        auto* av = column(actions, 0, 0);
        av->addWidget(new AppText(tx(QStringLiteral("dashboard.quick_actions")), AppTextStyles::titleLarge(), 1));
        av->addSpacing(12);
        av->addWidget(buildQuickActions());
        col->addWidget(actions);
        col->addStretch(1);
    } else if (loading_) {
        col->addStretch(1);
        auto* spinner = new SpinnerView(36, 3);
        spinner->setObjectName(QStringLiteral("dashboardSpinner"));
        col->addWidget(spinner, 0, Qt::AlignHCenter);
        col->addStretch(1);
    } else {
        col->addStretch(1);
        col->addWidget(buildLoadError(), 0, Qt::AlignHCenter);
        col->addStretch(1);
    }
    // Matched by object name: a figure renamed or new in this build finds no entry and counts from
    // its own start. Two figures with the same name would share one starting value.
    for (CountUpText* t : body->findChildren<CountUpText*>()) {
        const auto it = shownFigures.constFind(t->objectName());
        if (it != shownFigures.cend()) t->startFrom(*it);
    }
    scroll_->setWidget(body);
    // Has to follow the swap, because the next rebuild() collects the shown figures from body_.
    body_ = body;
    // Qt limits the value to the bar's range, so a page that became shorter ends up at its bottom.
    if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(scrollTop);
    if (!tour_.dashboardTourStarted) scheduleTourCheck();
    refreshDock();
}

void DashboardScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The dock is not in the page's layout, so it has to be placed again after each change of
    // size.
    placeDock();
}

void DashboardScreen::keyPressEvent(QKeyEvent* e) {
    // Dock editing is tested first, so Escape leaves that mode before it can end the page's own
    // editing. Without either mode the key goes on to the base class.
    if (e->key() == Qt::Key_Escape && dockEditing_) {
        endDockEditing();
        return;
    }
    if (e->key() == Qt::Key_Escape && editing_) {
        setEditing(false);
        return;
    }
    QWidget::keyPressEvent(e);
}

// Does two jobs: it follows drags over the dock's editor, and it ends dock editing when a press
// lands elsewhere on the page.
bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dockEditor_) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            // Text that names no menu entry of a module that is on is not the dock's.
            const auto key = draggedDockKey(static_cast<QDragEnterEvent*>(event)->mimeData());
            if (!key || !dockMenuItem(*key)) {
                // Ignoring the event refuses the drag, and returning true keeps it from the
                // editor, which might accept it. An accepted drag falls through to return false,
                // so the editor still handles it.
                event->ignore();
                return true;
            }
            dragOverBar_ = true;
            dragOverChanged();
            break;
        }
        case QEvent::DragLeave:
        // Treated like a leave because Qt sends no leave event after a drop; the bar would
        // otherwise stay marked as hovered.
        case QEvent::Drop:
            dragOverBar_ = false;
            dragOverChanged();
            break;
        default: break;
        }
        return false;
    }
    if (dockEditing_ && event->type() == QEvent::MouseButtonPress) {
        // An application-wide filter also sees objects that are not widgets, such as native
        // windows; the cast gives null for those.
        auto* w = qobject_cast<QWidget*>(watched);
        // A press counts when it is in this window, on the page and outside the editor and its
        // children, so one in a separate dialog changes nothing. It is not swallowed: the control
        // that was pressed still reacts.
        if (w && w->window() == window() && isAncestorOf(w) && w != dockEditor_ && !dockEditor_->isAncestorOf(w))
            endDockEditing();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* DashboardScreen::buildHeader() {
    auto* row = new QWidget;
    row->setObjectName(tour_.keys.headerDesktop);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* texts = column(new QWidget, 0, 4);
    // The greeting and the name in the language's own order and comma (Arabic "،", Japanese "、").
    texts->addWidget(
        new AppText(translate(QStringLiteral("menu.welcome_name"), {{QStringLiteral("name"), displayName()}}),
                    AppTextStyles::headlineMedium().withWeight(700), 1));
    // The hook replaces the clock when it is set, so the date in the header and the overdue marks
    // in the task list follow the same day.
    const QDate today = deps_.today ? deps_.today() : Clock::now().date();
    texts->addWidget(new AppText(longDate(today), AppTextStyles::bodyMediumSecondary(), 1));
    h->addWidget(texts->parentWidget(), 1);
    auto* eye = new HoverIconButton(amountsHidden_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                    [this] { toggleAmountsHidden(); });
    eye->setObjectName(QStringLiteral("dashboardEye"));
    // The button shows only an icon, so this name is what a screen reader has to announce.
    eye->setAccessibleName(tx(QStringLiteral("dashboard.hide_amounts")));
    auto* refresh = new HoverIconButton(QStringLiteral("refresh"),
                                        [this] { detach(loadData(), this, QStringLiteral("Dashboard")); });
    refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    refresh->setAccessibleName(tx(QStringLiteral("common.refresh")));
    auto* edit = new HoverIconButton(editing_ ? QStringLiteral("check") : QStringLiteral("edit"),
                                     [this] { setEditing(!editing_); });
    edit->setObjectName(QStringLiteral("dashboardEdit"));
    edit->setAccessibleName(tx(editing_ ? QStringLiteral("common.done") : QStringLiteral("common.edit")));
    h->addWidget(eye, 0, Qt::AlignTop);
    h->addWidget(edit, 0, Qt::AlignTop);
    h->addWidget(refresh, 0, Qt::AlignTop);
    // Settings and search also sit here, so the home page reaches them without the sidebar.
    auto* settings = new PressIconButton(QStringLiteral("settings"), [this] { go(QStringLiteral("/settings")); });
    settings->setObjectName(QStringLiteral("dashboardSettings"));
    settings->setAccessibleName(tx(QStringLiteral("menu.settings")));
    auto* search = new PressIconButton(QStringLiteral("search"), [this] {
        // Without the hook the button is shown but does nothing.
        if (deps_.openSearch) deps_.openSearch();
    });
    search->setObjectName(QStringLiteral("dashboardSearch"));
    search->setAccessibleName(tx(QStringLiteral("common.search")));
    h->addWidget(search, 0, Qt::AlignTop);
    h->addWidget(settings, 0, Qt::AlignTop);
    return row;
}

QWidget* DashboardScreen::buildMonthFigures() {
    const DashboardData& d = *data_;
    const bool hidden = amountsHidden_;
    auto* row = new QWidget;
    row->setObjectName(tour_.keys.kpis);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    struct Figure {
        const char* titleKey;
        double value;
        bool money;
        QString subtitle;
        QString icon;
        ColorRole color;
        QString route;
    };
    QString margin;
    // The number is cut to one decimal before the settings' percent format is applied, so 12.34
    // goes in as "12.3". A margin of exactly 0 gives no subtitle.
    if (!hidden && d.marginPercent != 0)
        margin = SettingsService::instance().formatPercent(QString::number(d.marginPercent, 'f', 1)) +
                 QStringLiteral(" ") + tx(QStringLiteral("dashboard.margin"));
    // The jobs figure adds active and pending ones: 3 active and 2 pending show as 5, while the
    // subtitle counts the done ones. A net profit of 0 still gets the normal colour, a loss the
    // red one.
    const Figure figures[] = {
        {"dashboard.month_revenue", d.monthRevenue, true,
         hidden ? QString()
                : tx(QStringLiteral("dashboard.today")) + QStringLiteral(": ") + formatMoney(d.todayRevenue),
         "trending_up", Palette::success, "/reports"},
        {"dashboard.month_expenses", d.monthExpenses, true, QString(), "receipt_long", Palette::warning, "/expenses"},
        {"dashboard.net_profit", d.netProfit, true, margin, "payments",
         d.netProfit >= 0 ? Palette::primary : Palette::danger, "/reports"},
        {"dashboard.active_jobs", double(d.activeJobCount + d.pendingJobCount), false,
         hidden ? QString()
                : QString::number(d.doneJobCount) + QStringLiteral(" ") +
                      tx(QStringLiteral("dashboard.completed_this_month")),
         "work", DashboardPalette::cyan, "/jobs"},
    };
    for (const Figure& f : figures) {
        KpiCardContent content;
        content.title = tx(QString::fromLatin1(f.titleKey));
        content.subtitle = f.subtitle;
        content.icon = f.icon;
        content.color = f.color;
        // While amounts are hidden the card is given 0, not the real value behind a mask. When
        // they are shown again, rebuild() hands on that 0 and the figure counts up from it.
        content.value = hidden ? 0 : f.value;
        const bool money = f.money;
        // Captures copies, because the card keeps the formatter after this function and its local
        // array are gone.
        content.formatter = [money, hidden](double x) {
            return money ? formatMaskedMoney(x, hidden) : formatMaskedCount(x, hidden);
        };
        const QString route = f.route;
        content.onTap = [this, route] { go(route); };
        auto* card = new DashboardKpiCard(content);
        // "dashboard.month_revenue" becomes "monthFigure_month_revenue", and its value text
        // "figure.monthFigure_month_revenue". rebuild() finds the figure by that second name, so
        // it has to stay the same from one build to the next.
        card->setObjectName(QStringLiteral("monthFigure_") + QString::fromLatin1(f.titleKey).section('.', 1));
        card->valueText()->setObjectName(QStringLiteral("figure.") + card->objectName());
        h->addWidget(card, 1);
    }
    return row;
}

QWidget* DashboardScreen::buildJobPerformance() {
    const DashboardData& d = *data_;
    const bool hidden = amountsHidden_;
    auto* body = new QWidget;
    auto* v = column(body, 0, 0);
    // The rate is replaced by 0 when amounts are hidden, so the length of the bar does not give it
    // away.
    auto* gauge = new CompletionRateBar(tx(QStringLiteral("dashboard.completion_rate")) + QStringLiteral(" (") +
                                            tx(QStringLiteral("reports.this_month")) + QStringLiteral(")"),
                                        hidden ? 0 : d.completionRate);
    gauge->setObjectName(QStringLiteral("completionGauge"));
    gauge->valueText()->setObjectName(QStringLiteral("figure.completion"));
    v->addWidget(gauge);
    v->addSpacing(26);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(12);
    const struct {
        const char* key;
        int value;
        ColorRole color;
    } counts[] = {{"dashboard.completed_short", d.doneJobCount, Palette::success},
                  {"dashboard.active_short", d.activeJobCount, DashboardPalette::cyan},
                  {"dashboard.pending_short", d.pendingJobCount, Palette::warning},
                  {"dashboard.overdue_short", d.overdueJobCount, Palette::danger}};
    for (const auto& c : counts) {
        auto* chip = new JobCountTile(tx(QString::fromLatin1(c.key)), c.color, hidden ? 0 : c.value,
                                      [hidden](double x) { return formatMaskedCount(x, hidden); });
        // The translation key makes the name unique among the tiles, for example
        // "figure.dashboard.active_short", and lets rebuild() carry the count over.
        chip->valueText()->setObjectName(QStringLiteral("figure.") + QString::fromLatin1(c.key));
        chips->addWidget(chip, 1);
    }
    v->addLayout(chips);
    v->addSpacing(26);
    auto* week = new CardFrame(Palette::background, Palette::background, Radius::control);
    week->setObjectName(QStringLiteral("weekStrip"));
    auto* wh = new QHBoxLayout(week);
    wh->setContentsMargins(14, 12, 14, 12);
    wh->setSpacing(8);
    wh->addWidget(new IconView(QStringLiteral("calendar_today"), 18, Palette::textSecondary));
    wh->addWidget(new AppText(tx(QStringLiteral("dashboard.this_week")),
                              coloured(AppTextStyles::bodySmall(), Palette::textSecondary), 1));
    wh->addStretch(1);
    // The week's numbers are plain texts, so unlike the tiles above they change at once and do not
    // count up.
    wh->addWidget(new AppText(formatMaskedCount(d.weekJobCount, hidden) + QStringLiteral(" ") +
                                  tx(QStringLiteral("dashboard.jobs_label")),
                              AppTextStyles::bodySmall().withWeight(600), 1));
    wh->addSpacing(12);
    wh->addWidget(new AppText(formatMaskedCount(d.weekDoneCount, hidden) + QStringLiteral(" ") +
                                  tx(QStringLiteral("dashboard.done_label")),
                              coloured(AppTextStyles::bodySmall().withWeight(600), Palette::success), 1));
    v->addWidget(week);
    auto* card =
        new DashboardSectionCard(tx(QStringLiteral("dashboard.job_performance")), QStringLiteral("analytics"), body);
    card->setObjectName(QStringLiteral("dashboardJobPerformance"));
    return card;
}

QWidget* DashboardScreen::buildRevenueBreakdown() {
    const DashboardData& d = *data_;
    const bool hidden = amountsHidden_;
    auto* body = new QWidget;
    auto* v = column(body, 0, 12);
    // A month with no or negative revenue gives empty bars instead of a division by zero. Cash of
    // 300 in a revenue of 1200 gives 0.25. When amounts are hidden the share is 0 as well, since
    // the bar's length would reveal it.
    const auto share = [&](double amount) { return hidden || d.monthRevenue <= 0 ? 0.0 : amount / d.monthRevenue; };
    // Captures hidden by value because the rows and tiles keep this formatter; share is used only
    // during this call and can refer to the locals.
    const auto money = [hidden](double x) { return formatMaskedMoney(x, hidden); };
    auto* cash = new ShareBarRow(tx(QStringLiteral("dashboard.cash_revenue")), share(d.cashRevenue), Palette::success,
                                 hidden ? 0 : d.cashRevenue, money);
    cash->valueText()->setObjectName(QStringLiteral("figure.cash"));
    v->addWidget(cash);
    auto* digital = new ShareBarRow(tx(QStringLiteral("dashboard.digital_revenue")), share(d.digitalRevenue),
                                    DashboardPalette::cyan, hidden ? 0 : d.digitalRevenue, money);
    digital->valueText()->setObjectName(QStringLiteral("figure.digital"));
    v->addWidget(digital);
    // Further under the bars than over the tiles.
    v->addSpacing(DashboardMetrics::revenueDividerAbove - v->spacing());
    auto* divider = new CardFrame(DashboardPalette::rowDivider, DashboardPalette::rowDivider, 0);
    divider->setObjectName(QStringLiteral("revenueDivider"));
    divider->setFixedHeight(1);
    v->addWidget(divider);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    auto* receivables = new StatChip(QStringLiteral("hourglass_empty"), tx(QStringLiteral("dashboard.receivables")),
                                     Palette::warning, true, hidden ? 0 : d.receivables, money);
    receivables->valueText()->setObjectName(QStringLiteral("figure.receivables"));
    tiles->addWidget(receivables, 1);
    auto* clients =
        new StatChip(QStringLiteral("people"), tx(QStringLiteral("dashboard.total_clients")), Palette::primary, true,
                     hidden ? 0 : d.clientCount, [hidden](double x) { return formatMaskedCount(x, hidden); });
    clients->valueText()->setObjectName(QStringLiteral("figure.clients"));
    tiles->addWidget(clients, 1);
    v->addLayout(tiles);
    // Decided by the real amount even when amounts are hidden, so the eye button does not make the
    // tile come and go.
    if (d.potentialRevenue > 0) {
        auto* potential = new StatChip(QStringLiteral("trending_up"), tx(QStringLiteral("dashboard.potential_revenue")),
                                       Palette::brandViolet, true, hidden ? 0 : d.potentialRevenue, money);
        potential->setObjectName(QStringLiteral("potentialRevenue"));
        potential->valueText()->setObjectName(QStringLiteral("figure.potential"));
        v->addWidget(potential);
    }
    auto* card =
        new DashboardSectionCard(tx(QStringLiteral("dashboard.revenue_breakdown")), QStringLiteral("insights"), body);
    card->setObjectName(QStringLiteral("dashboardRevenueBreakdown"));
    return card;
}

// rebuild() calls this only when hasAlerts() is true, so there is no view for an empty list. The
// hidden flag goes to dashboardAlerts(), which makes the texts.
QWidget* DashboardScreen::buildAlerts() {
    auto* body = new QWidget;
    auto* v = column(body, 0, 8);
    for (const DashboardAlert& a : dashboardAlerts(*data_, amountsHidden_, trArgs)) {
        // The tap outlives the loop, so it needs its own copy of the route.
        const QString route = a.route;
        auto* row = new TintedRow(a.color, [this, route] { go(route); });
        row->setObjectName(QStringLiteral("dashboardAlertRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 12, 12, 12);
        h->setSpacing(12);
        h->addWidget(new IconView(a.icon, 20, a.color));
        h->addWidget(new AppText(a.text, AppTextStyles::bodySmall().withWeight(500).withColor(a.color()), 2), 1);
        // Half the strength of the alert's colour, worked out for the dark and the light theme
        // separately so that the role fits both.
        h->addWidget(
            new IconView(QStringLiteral("chevron_right"), 18,
                         ColorRole{"alertChevron", withAlpha(a.color.dark, 0.5), withAlpha(a.color.light, 0.5)}));
        v->addWidget(row);
    }
    auto* card = new DashboardSectionCard(tx(QStringLiteral("dashboard.alerts")), QStringLiteral("notifications"), body,
                                          nullptr, Palette::danger);
    card->setObjectName(tour_.keys.alerts);
    return card;
}

QWidget* DashboardScreen::buildRecentAndTodos() {
    const DashboardData& d = *data_;
    const bool hidden = amountsHidden_;
    auto* row = new QWidget;
    row->setObjectName(tour_.keys.activity);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);
    const auto viewAll = [this](const QString& route) {
        auto* b = new AppButton(
            tx(QStringLiteral("dashboard.view_all")), [this, route] { go(route); }, ButtonVariant::ghost,
            ButtonSize::small);
        return b;
    };

    auto* jobs = new QWidget;
    auto* jv = column(jobs, 0, 0);
    if (d.recentJobs.isEmpty())
        jv->addWidget(
            new DashboardEmptyState(tx(QStringLiteral("dashboard.no_recent_jobs")), QStringLiteral("work_off")));
    for (qsizetype i = 0; i < d.recentJobs.size(); ++i) {
        const RecentJobItem& j = d.recentJobs.at(i);
        RecentJobRowData row;
        // The mask comes first, so a hidden row looks the same with or without a title. A title of
        // blanks only is shown as unknown.
        row.title = hidden                        ? kMaskedFigure
                    : j.title.trimmed().isEmpty() ? tx(QStringLiteral("common.unknown"))
                                                  : j.title;
        // Hidden rows get bullets even when the job has no client, so they do not show which jobs
        // have one.
        row.subtitle = hidden ? kMaskedFigure : j.clientName;
        row.status = j.status;
        // The real price is passed on together with the flag; RecentJobRow does the masking.
        row.amount = j.price;
        // Dividers stand between rows only: three jobs give two lines, a single job none.
        row.showDivider = i + 1 < d.recentJobs.size();
        row.amountsHidden = hidden;
        const QString id = j.id;
        jv->addWidget(new RecentJobRow(row, [this, id] { openJob(id); }));
    }
    auto* jobsCard = new DashboardSectionCard(tx(QStringLiteral("dashboard.recent_jobs")), QStringLiteral("work"), jobs,
                                              viewAll(QStringLiteral("/jobs")));
    jobsCard->setObjectName(QStringLiteral("dashboardRecentJobs"));

    auto* todos = new QWidget;
    auto* tv = column(todos, 0, 0);
    if (d.upcomingTodos.isEmpty())
        tv->addWidget(
            new DashboardEmptyState(tx(QStringLiteral("dashboard.no_pending_todos")), QStringLiteral("task_alt")));
    // Taken once for the whole list, so rows built around midnight agree on what is overdue.
    const QDate today = deps_.today ? deps_.today() : Clock::now().date();
    for (qsizetype i = 0; i < d.upcomingTodos.size(); ++i) {
        const UpcomingTodoItem& t = d.upcomingTodos.at(i);
        UpcomingTodoRowData row;
        row.task = hidden ? kMaskedFigure : translateIfTodoKey(t.task);
        // A hidden row gets no date, so neither the chip nor its red overdue look appears. An
        // empty stored date counts as none.
        if (!hidden && !t.dueDate.isEmpty()) row.dueDate = t.dueDate;
        row.priority = todoPriorityOf(t.priority);
        row.showDivider = i + 1 < d.upcomingTodos.size();
        const QString id = t.id;
        tv->addWidget(new UpcomingTodoRow(
            row, [this, id] { openTodo(id); }, today));
    }
    auto* todosCard = new DashboardSectionCard(tx(QStringLiteral("dashboard.upcoming_todos")),
                                               QStringLiteral("check_circle"), todos, viewAll(QStringLiteral("/todo")));
    todosCard->setObjectName(QStringLiteral("dashboardUpcomingTodos"));
    // Aligned to the top, so the shorter card keeps its own height instead of stretching to its
    // neighbour's.
    h->addWidget(jobsCard, 1, Qt::AlignTop);
    h->addWidget(todosCard, 1, Qt::AlignTop);
    return row;
}

QWidget* DashboardScreen::buildQuickActions() {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("dashboardQuickActions"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(16);
    g->setVerticalSpacing(16);
    const QList<QuickActionEntry> actions =
        visibleQuickActions([this](const QString& module) { return moduleEnabled(module); });
    // All five columns get a share of the width even when fewer actions are visible, so three
    // tiles are as wide as they would be among five.
    for (int c = 0; c < 5; ++c) g->setColumnStretch(c, 1);
    for (int i = 0; i < actions.size(); ++i) {
        const QuickActionEntry entry = actions.at(i);
        QuickAction action;
        action.icon = entry.icon;
        action.labelKey = entry.labelKey;
        action.color = entry.color;
        // Holds its own copy of the entry, since the list ends with this function while the tile
        // can be tapped later.
        action.action = [this, entry] {
            if (deps_.openNew)
                deps_.openNew(entry);
            else
                go(entry.route);
        };
        auto* tile = new QuickActionCard(action);
        tile->setObjectName(QStringLiteral("quickAction_") + entry.labelKey);
        // Fills row by row: the eighth action, i = 7, lands in row 1, column 2, both counted from
        // 0.
        g->addWidget(tile, i / 5, i % 5);
    }
    return grid;
}

// Shown when a load has failed and there are no earlier figures. The retry starts a normal load,
// and this view stays up until that load ends and rebuild() replaces it.
QWidget* DashboardScreen::buildLoadError() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("dashboardLoadError"));
    auto* v = column(w, 0, 0);
    v->addWidget(new IconView(QStringLiteral("cloud_off"), 48, Palette::textMuted), 0, Qt::AlignHCenter);
    v->addSpacing(12);
    auto* text = new AppText(tx(QStringLiteral("dashboard.load_error")), AppTextStyles::bodyMediumSecondary(), 2);
    text->setAlignment(Qt::AlignHCenter);
    v->addWidget(text);
    v->addSpacing(16);
    auto* retry = new AppButton(tx(QStringLiteral("common.retry")),
                                [this] { detach(loadData(), this, QStringLiteral("Dashboard")); });
    retry->setObjectName(QStringLiteral("dashboardRetry"));
    v->addWidget(retry, 0, Qt::AlignHCenter);
    return w;
}

}  // namespace qw
