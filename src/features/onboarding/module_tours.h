#pragma once
// The tours of the settings screen and the dashboard, and the settings rows that start the
// tours over and show the dismissed explanations again.
#include "features/onboarding/tour_runner.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

// One layout key per section of the settings screen; the screen names its rows with them.
struct SettingsSectionKeys {
    // The section ids, in the screen's order.
    static const QStringList& sectionIds();
    // The key of a section id; none for a text that is not one.
    static std::optional<QString> keyFor(const QString& sectionId);
};

// The settings tour's steps in order.
QList<TourStep> settingsTourSteps(const SettingsSectionKeys& keys = {});
// Starts the tour; does not wait for it.
void runSettingsTour(QWidget* screen, const SettingsSectionKeys& keys = {}, bool resume = false);
QCoro::Task<void> finishSettingsTour(QPointer<QWidget> screen, bool completed);
// The screen the settings tour leads to (the wiring sets the document settings); unset, the
// tour ends without offering it.
void setInvoiceSettingsScreenFactory(std::function<QWidget*()> make);

// The settings screen's rows.
QCoro::Task<void> showInfoSheetsAgain(QPointer<QWidget> screen, std::function<void()> redraw);
// tourStarted is the screen's flag that keeps its own start after the first frame from
// starting the tour a second time.
QCoro::Task<void> restartOnboarding(QPointer<QWidget> screen, SettingsSectionKeys keys,
                                    std::function<void()> setTourStarted);

// The dashboard's highlighted areas (layout keys).
struct DashboardTourKeys {
    QString headerDesktop = QStringLiteral("dashboardHeaderDesktop");
    QString kpis = QStringLiteral("dashboardKpis");
    QString performance = QStringLiteral("dashboardPerformance");
    QString alerts = QStringLiteral("dashboardAlerts");
    QString activity = QStringLiteral("dashboardActivity");
    QString actions = QStringLiteral("dashboardActions");
    QString headerMobile = QStringLiteral("dashboardHeaderMobile");
    QString sparkMobile = QStringLiteral("dashboardSparkMobile");
    QString stats = QStringLiteral("dashboardStats");
    QString modules = QStringLiteral("dashboardModules");
    QString quick = QStringLiteral("dashboardQuick");
};
// The desktop Spark side button.
inline const QString sparkEntryKey = QStringLiteral("spark-kenar");

QList<TourStep> dashboardTourSteps(const DashboardTourKeys& keys = {});
void runDashboardTour(QWidget* screen, const DashboardTourKeys& keys = {});

// What the dashboard screen keeps for its tour.
struct DashboardTourState {
    QPointer<QWidget> dashboard;
    DashboardTourKeys keys;
    bool dashboardTourStarted = false;
    // Its data has loaded, or its load failed.
    std::function<bool()> loadEnded;
};
// After each load of the dashboard and when the flow asks for the dashboard's tour.
void startDashboardTourIfDue(DashboardTourState& state);

}  // namespace qw
