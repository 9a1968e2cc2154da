/*
 * Builds the step lists of the settings and dashboard tours and decides when and how those tours
 * start and end. settingsTourSteps() reads a table, dashboardTourSteps() lists its steps directly,
 * and both make them through stepOf() and go to runScreenTour(). The settings tour's two end hooks
 * lead to finishSettingsTour(), which passes on the invoice screen's factory as the next stop.
 * restartOnboarding() clears progress and then runs the settings tour from its start, while
 * startDashboardTourIfDue() may be called repeatedly and uses the flag in its state to avoid a
 * second start.
 */
#include "features/onboarding/module_tours.h"

#include "core/async.h"
#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/toast.h"

namespace qw {

namespace {

// One row of the settings tour. `id` is both the step's key and the stem of its texts, while
// `section` names the row to highlight: "tax_mode" leads to "onboarding.settings.tax_mode_title",
// and "taxMode" to the target "settingsSection_taxMode".
struct SectionStep {
    const char* id;
    const char* section;
    TourShape shape;
    TourSide side;
    bool pinned;
};

// clang-format off
const SectionStep kSettingsSteps[] = {
    {"profile", "profile", TourShape::RoundedRect, TourSide::Bottom, false},
    {"sign_out", "signOut", TourShape::Circle, TourSide::Bottom, false},
    {"feedback", "feedback", TourShape::RoundedRect, TourSide::Bottom, false},
    {"payments", "payments", TourShape::RoundedRect, TourSide::Bottom, false},
    {"dark_mode", "darkMode", TourShape::RoundedRect, TourSide::Bottom, false},
    {"language", "language", TourShape::RoundedRect, TourSide::Bottom, false},
    {"currency", "currency", TourShape::RoundedRect, TourSide::Bottom, false},
    {"tax_mode", "taxMode", TourShape::RoundedRect, TourSide::Bottom, false},
    {"purchase_basis", "purchaseBasis", TourShape::RoundedRect, TourSide::Bottom, false},
    {"date_time", "dateTime", TourShape::RoundedRect, TourSide::Bottom, false},
    {"phone", "phone", TourShape::RoundedRect, TourSide::Bottom, false},
    {"categories", "categories", TourShape::RoundedRect, TourSide::Bottom, false},
    {"tax_rates", "taxRates", TourShape::RoundedRect, TourSide::Bottom, false},
    {"quick_titles", "quickTitles", TourShape::RoundedRect, TourSide::Bottom, false},
    {"vehicle_makes", "vehicleMakes", TourShape::RoundedRect, TourSide::Bottom, false},
    {"property_types", "propertyTypes", TourShape::RoundedRect, TourSide::Bottom, false},
    {"vault_categories", "vaultCategories", TourShape::RoundedRect, TourSide::Bottom, false},
    {"invoice", "invoice", TourShape::RoundedRect, TourSide::Bottom, false},
    {"notifications", "notifications", TourShape::RoundedRect, TourSide::Bottom, false},
    {"modules", "modules", TourShape::RoundedRect, TourSide::Bottom, true},
    {"notification_types", "notificationTypes", TourShape::RoundedRect, TourSide::Bottom, true},
    {"caller_id", "callerId", TourShape::RoundedRect, TourSide::Bottom, true},
    {"contact_sync", "contactSync", TourShape::RoundedRect, TourSide::Bottom, true},
    {"change_password", "changePassword", TourShape::RoundedRect, TourSide::Bottom, false},
    {"delete_account", "deleteAccount", TourShape::RoundedRect, TourSide::Bottom, false},
    {"restart", "restart", TourShape::RoundedRect, TourSide::Top, false},
    {"info_sheets", "infoSheets", TourShape::RoundedRect, TourSide::Top, false},
    {"version", "version", TourShape::RoundedRect, TourSide::Top, false},
    {"terms", "terms", TourShape::RoundedRect, TourSide::Top, false},
    {"privacy", "privacy", TourShape::RoundedRect, TourSide::Top, false},
};
// clang-format on

// The number of languages the program speaks.
const char* const kLanguageCount = "28";

// Empty until setInvoiceSettingsScreenFactory() fills it.
std::function<QWidget*()>& invoiceScreenFactory() {
    static std::function<QWidget*()> make;
    return make;
}

// The key and the text stem are separate because they can differ: the dashboard's "headerDesktop"
// step uses the stem "header", giving "onboarding.dashboard.header_title" and
// "onboarding.dashboard.header_body".
TourStep stepOf(const QString& tourId, const QString& id, const QString& textStem, const QString& target,
                TourShape shape, TourSide side, bool pinned) {
    TourStep s;
    s.key = id;
    s.target = target;
    const QString prefix = QStringLiteral("onboarding.") + tourId + QLatin1Char('.') + textStem;
    s.titleKey = prefix + QStringLiteral("_title");
    s.bodyKey = prefix + QStringLiteral("_body");
    s.shape = shape;
    s.side = side;
    s.pinned = pinned;
    return s;
}

}  // namespace

// The section names in kSettingsSteps have to appear here too, spelled the same, or keyFor() finds
// no key for them. A new settings section that joins the tour needs an entry in both places.
const QStringList& SettingsSectionKeys::sectionIds() {
    static const QStringList ids{
        "profile",       "signOut",     "feedback",          "payments",      "darkMode",        "language",
        "currency",      "taxMode",     "purchaseBasis",     "dateTime",      "phone",           "categories",
        "taxRates",      "quickTitles", "vehicleMakes",      "propertyTypes", "vaultCategories", "invoice",
        "notifications", "modules",     "notificationTypes", "callerId",      "contactSync",     "changePassword",
        "deleteAccount", "restart",     "infoSheets",        "version",       "terms",           "privacy"};
    return ids;
}

std::optional<QString> SettingsSectionKeys::keyFor(const QString& sectionId) {
    // Focus links come from outside (notifications, the search): only the screen's own ids name a row.
    if (!sectionIds().contains(sectionId)) return std::nullopt;
    // For example, "darkMode" gives "settingsSection_darkMode".
    return QStringLiteral("settingsSection_") + sectionId;
}

// The intro step comes first, then the table's rows in table order.
QList<TourStep> settingsTourSteps(const SettingsSectionKeys& keys) {
    QList<TourStep> steps{tourIntroStep(QStringLiteral("settings"))};
    for (const SectionStep& row : kSettingsSteps) {
        // A section that keyFor() does not know yields an empty target instead of an exception
        // from an empty optional.
        TourStep s =
            stepOf(QStringLiteral("settings"), row.id, row.id,
                   keys.keyFor(QString::fromLatin1(row.section)).value_or(QString()), row.shape, row.side, row.pinned);
        // Passes the number of languages as the "count" argument of this step's body text, so the
        // figure is kept in one place.
        if (s.key == QLatin1String("language")) s.bodyArguments.insert(QStringLiteral("count"), kLanguageCount);
        steps << s;
    }
    return steps;
}

void setInvoiceSettingsScreenFactory(std::function<QWidget*()> make) { invoiceScreenFactory() = std::move(make); }

// Both ends of the tour come here, with `completed` telling a finished tour from a skipped one.
// The QPointer is taken by value, so the coroutine holds its own guard and sees null if the screen
// is destroyed meanwhile.
QCoro::Task<void> finishSettingsTour(QPointer<QWidget> screen, bool completed) {
    ModuleTourEnd end;
    end.addTourId = QStringLiteral("settings_invoice");
    // Copied, not moved, so the factory is still there when the tour is run again.
    end.addScreen = invoiceScreenFactory();
    end.offerWhenSkipped = true;
    end.askTransition = true;
    end.transitionTitleKey = QStringLiteral("onboarding.settings.invoice_title");
    end.transitionBodyKey = QStringLiteral("onboarding.invoice.intro_body");
    auto finish = finishModuleTour(screen, QStringLiteral("settings"), completed, std::move(end));
    co_await std::move(finish);
}

void runSettingsTour(QWidget* screen, const SettingsSectionKeys& keys, bool resume) {
    // The hooks run later, when the screen may already be gone, so they capture this guard and not
    // the raw pointer.
    QPointer<QWidget> guard(screen);
    ScreenTourHooks hooks;
    const QString id = QStringLiteral("settings");
    hooks.onFinish = [guard, id] { detachTourEnd(finishSettingsTour(guard, true), id, TourEndKind::finish); };
    hooks.onSkipModule = [guard, id] { detachTourEnd(finishSettingsTour(guard, false), id, TourEndKind::skip); };
    runScreenTour(screen, QStringLiteral("settings"), settingsTourSteps(keys), resume, hooks);
}

QCoro::Task<void> showInfoSheetsAgain(QPointer<QWidget> screen, std::function<void()> redraw) {
    auto reset = SettingsService::instance().resetInfoSheets();
    co_await std::move(reset);
    // The screen can be closed during the wait. The reset has been carried out by then; what is
    // dropped is the redraw and the toast, which need a living screen.
    if (!screen) co_return;
    if (redraw) redraw();
    showSuccessToast(screen, translate(QStringLiteral("info_sheets.show_again_done")));
}

// The awaits run strictly one after another, reset first, so the marks set afterwards are made on
// cleared progress. If the screen closes meanwhile, the stored changes remain but no toast or tour
// appears. An exception from one of the awaits skips the steps after it.
QCoro::Task<void> restartOnboarding(QPointer<QWidget> screen, SettingsSectionKeys keys,
                                    std::function<void()> setTourStarted) {
    TourService& tours = TourService::instance();
    co_await tours.resetProgress();
    co_await tours.markFlowOffered();
    co_await tours.optIn(QStringLiteral("settings"));
    if (!screen) co_return;
    showSuccessToast(screen, translate(QStringLiteral("onboarding.restart_done")));
    // Called before the tour starts, so the screen's own check already finds the flag set.
    if (setTourStarted) setTourStarted();
    // `false` asks for a fresh start, not for resuming at a saved step.
    runSettingsTour(screen, keys, false);
}

// ---------------------------------------------------------------- dashboard

QList<TourStep> dashboardTourSteps(const DashboardTourKeys& k) {
    // One list covers the desktop and the mobile layout, with separate header and Spark steps for
    // the two. The desktop Spark button is found through the shared constant sparkEntryKey, not
    // through `k`.
    const QString id = QStringLiteral("dashboard");
    const TourShape rect = TourShape::RoundedRect;
    QList<TourStep> steps{tourIntroStep(id)};
    steps << stepOf(id, "headerDesktop", "header", k.headerDesktop, rect, TourSide::Bottom, false)
          << stepOf(id, "kpis", "kpis", k.kpis, rect, TourSide::Bottom, true)
          << stepOf(id, "performance", "performance", k.performance, rect, TourSide::Bottom, true)
          << stepOf(id, "alerts", "alerts", k.alerts, rect, TourSide::Bottom, true)
          << stepOf(id, "activity", "activity", k.activity, rect, TourSide::Bottom, true)
          << stepOf(id, "actions", "actions", k.actions, rect, TourSide::Bottom, true)
          << stepOf(id, "sparkDesktop", "spark_desktop", sparkEntryKey, rect, TourSide::Top, false)
          << stepOf(id, "headerMobile", "header_mobile", k.headerMobile, rect, TourSide::Bottom, false)
          << stepOf(id, "sparkMobile", "spark_mobile", k.sparkMobile, TourShape::Circle, TourSide::Bottom, false)
          << stepOf(id, "stats", "stats", k.stats, rect, TourSide::Bottom, true)
          << stepOf(id, "modules", "modules", k.modules, rect, TourSide::Bottom, true);
    TourStep quick = stepOf(id, "quick", "quick", k.quick, rect, TourSide::Top, false);
    // Set on a named step because stepOf() takes no corner radius.
    quick.cornerRadius = 22;
    steps << quick;
    return steps;
}

// Asks to resume, unlike a restarted settings tour, and passes no hooks of its own.
void runDashboardTour(QWidget* screen, const DashboardTourKeys& keys) {
    runScreenTour(screen, QStringLiteral("dashboard"), dashboardTourSteps(keys), true);
}

// Two things can start the tour: a request from the flow, or a tour that is already active. For
// example, with no request and the tour neither active nor finished, nothing happens and the flag
// stays false, so a later call checks afresh.
void startDashboardTourIfDue(DashboardTourState& state) {
    if (!state.dashboard) return;
    TourService& tours = TourService::instance();
    const bool pending = tours.isPendingFlowDashboard();
    // A request from the flow outranks an earlier start, so the tour can run again on the same
    // dashboard.
    if (pending) state.dashboardTourStarted = false;
    if (state.dashboardTourStarted) return;
    const QString id = QStringLiteral("dashboard");
    if (!pending && !isTourActive(id)) {
        // Remembers a finished tour, so later calls return at the flag check above.
        if (isTourFinished(id)) state.dashboardTourStarted = true;
        return;
    }
    // Returns before the request is taken, so it stays pending and the call after the load picks
    // it up. With no loadEnded set, the data counts as loaded.
    if (state.loadEnded && !state.loadEnded()) return;
    // The request is used up and the flag set before the tour runs, so a call arriving while it
    // starts finds nothing left to do.
    tours.takePendingDashboardFlow();
    state.dashboardTourStarted = true;
    runDashboardTour(state.dashboard, state.keys);
}

}  // namespace qw
