#pragma once
// The progress of every guided tour, kept in the account's onboarding object, and the tour
// flow that chains the module tours in menu order.
#include "core/enum_names.h"
#include "core/json_fwd.h"
#include "features/onboarding/tour_progress.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

QW_ENUM(TurSecim, bitir, altEkran, sonraki)

class TourService : public QObject {
    Q_OBJECT
public:
    // How the flow moves between screens. The defaults use the main window's router.
    struct Deps {
        // Replaces the page stack by the location's pages.
        std::function<void(const QString& location)> go;
        // Opens a page above the current one and completes when it is closed again.
        std::function<QCoro::Task<void>(std::function<QWidget*()> build)> openPage;
        // Runs an action once after the next frame.
        std::function<void(std::function<void()>)> afterFrame;
    };

    static TourService& instance();
    static void resetInstance();
    void configure(Deps deps);

    // ---- progress: each write is one merge of {tourId: progress} ----
    TourProgress progressOf(const QString& tourId) const;
    QCoro::Task<void> optIn(QString tourId);
    QCoro::Task<void> markSkipped(QString tourId);
    QCoro::Task<void> markCompleted(QString tourId);
    QCoro::Task<void> saveLastStep(QString tourId, QString stepId);
    QCoro::Task<void> markFlowOffered();
    // Skips every listed tour that is not finished yet, and marks the flow offered, in one merge.
    QCoro::Task<void> skipModules(QStringList tourIds);
    // Keeps only the setup section and the info-sheet decision.
    QCoro::Task<void> resetProgress();

    // ---- flow ----
    QList<TourModule> enabledModules() const;
    std::optional<TourModule> nextModuleAfter(const QString& moduleId) const;
    void requestModuleTour(const QString& moduleId);
    std::optional<QString> pendingModule() const { return pendingModule_; }
    bool isPendingFlowDashboard() const;
    // Whether the user wants guided tours at all (the settings' "show_tutorials").
    bool tutorialsEnabled() const;
    bool takePendingDashboardFlow();
    // The dashboard screen's tour start, registered by `owner`.
    void registerDashboardStarter(std::function<void()> starter, const QObject* owner = nullptr);
    // Removes the dashboard's starter only when `owner` registered it: a newer dashboard's stays.
    void withdrawDashboardStarter(const QObject* owner);
    QCoro::Task<void> startModuleTour(QPointer<QWidget> screen, TourModule module);
    QCoro::Task<void> continueToNextModule(QPointer<QWidget> screen, QString moduleId);
    QCoro::Task<void> endTourThenContinue(QPointer<QWidget> screen, QString tourId, bool completed);

    // ---- ready: the app root finished its sign-in start ----
    void markReady();
    bool isReady() const { return ready_; }
    // True when ready came before the time-out.
    QCoro::Task<bool> waitReady(std::chrono::milliseconds timeout);

    void goToLocation(const QString& location);
    QCoro::Task<void> openPage(std::function<QWidget*()> build);

signals:
    void readyReached();

private:
    TourService() = default;
    QCoro::Task<void> writeProgress(QString tourId, TourProgress progress);

    Deps deps_;
    std::optional<QString> pendingModule_;
    QMap<QString, std::function<void()>> starters_;
    const QObject* dashboardStarterOwner_ = nullptr;
    bool ready_ = false;
};

// The "_flow" entry with "offered" set (other entries kept).
Json flowOfferedState(const Json& onboarding);
bool isTourFinished(const QString& tourId);
// Tutorials on, the tour opted in and not finished.
bool isTourActive(const QString& tourId);
bool isTourFlowOfferedLocally();
// The local object first, then the account's.
QCoro::Task<bool> wasTourFlowOffered();
// Every module tour (switched off or not) and every add-screen tour.
QCoro::Task<void> skipAllTours();

struct ModuleTourEnd {
    QString addTourId;
    std::function<QWidget*()> addScreen;
    bool offerWhenSkipped = false;
    bool askTransition = false;
    QString transitionTitleKey;
    QString transitionBodyKey;
};
// The end of a module tour that may lead to its add screen's tour, then to the next module.
QCoro::Task<void> finishModuleTour(QPointer<QWidget> screen, QString moduleId, bool completed, ModuleTourEnd end = {});
// Opens the add screen for its tour unless that tour is finished; true when it was opened.
QCoro::Task<bool> offerAddScreenTour(QPointer<QWidget> screen, QString addTourId, std::function<QWidget*()> addScreen);

// ---- sheets (tap outside and drag off; Escape closes without an answer) ----
QCoro::Task<bool> askTourQuestion(QPointer<QWidget> screen, QString title, QString body, QString confirmLabel,
                                  QString declineLabel);
QCoro::Task<bool> askNextModule(QPointer<QWidget> screen, QString moduleLabel);
QCoro::Task<TurSecim> askTourTransition(QPointer<QWidget> screen, QString continueLabel, QString title,
                                        QString endLabel, QString body, QString skipToNextLabel);

// The dashboard's one-time offer of the flow, and the flow's start.
QCoro::Task<void> offerTourFlow(QPointer<QWidget> dashboard,
                                std::chrono::milliseconds readyTimeout = std::chrono::seconds(30));
QCoro::Task<void> startTourFlow(QPointer<QWidget> screen);

}  // namespace qw
