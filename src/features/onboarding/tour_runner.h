#pragma once
// The guided-tour runner over a real window: finds the highlighted controls by their layout
// key (the widget's object name), shades the window around them, shows the step card and
// records the progress through the tour service.
#include "features/framework/screen_tour.h"
#include "features/onboarding/tour_service.h"
#include "ui/overlay_host.h"
#include "ui/tour_step_card.h"

#include <QCoroTask>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace qw {

class AppButton;
class TimerSource;

// The timers behind a step's waits (its tab switch, its scroll, the frames until its control
// is laid out); null puts back the real ones.
void setTourTimersForTest(TimerSource* timers);

// The visible widget of the screen's window with this layout key, or none.
QWidget* findTourTarget(QWidget* screen, const QString& key);
// Introductions and tab steps always; otherwise the target must be found and, once laid
// out, have a shorter side of at least 1 px.
bool isTourStepShowable(QWidget* screen, const TourStep& step);

// Where the card goes: beside the highlight on the preferred or the other side, else a
// fixed distance from the top or the bottom edge.
struct TourCardSpot {
    TourSide side = TourSide::Bottom;
    std::optional<double> fromTop;
    std::optional<double> fromBottom;
    bool operator==(const TourCardSpot&) const = default;
};
struct TourCardRoom {
    double need = 0;
    double margin = 0;
};
// overlayHeight: H; top and size of the target relative to the overlay.
TourCardRoom tourCardRoom(double overlayHeight, QSizeF targetSize, TourShape shape);
std::optional<TourCardSpot> placeTourCard(double overlayHeight, QRectF target, TourShape shape, TourSide preferred);

struct ScreenTourHooks {
    std::function<void()> onFinish;
    std::function<void()> onSkipModule;
    std::function<void()> onExitAll;
    // Shows the screen's tab of a step; done() is called when the switch has settled.
    std::function<void(int tab, std::function<void()> done)> onShowTab;
};

// Starts an end action of a tour unawaited; a failure is logged as that end's error.
void detachTourEnd(QCoro::Task<void> task, const QString& tourId, TourEndKind end);

// Waits for the end of the current frame, then runs the tour on the screen. Returns at once.
void runScreenTour(QWidget* screen, const QString& tourId, QList<TourStep> steps, bool resume,
                   ScreenTourHooks hooks = {});

// A list screen's tour, resumable: through `runner` when given (tests), else the window's
// runner with the finish and the skip as the module's ends.
using ListTourRunner = std::function<void(QWidget* screen, QList<TourStep> steps, std::function<void()> onFinish,
                                          std::function<void()> onSkip)>;
void runListTour(QWidget* screen, const QString& tourId, QList<TourStep> steps, const ListTourRunner& runner,
                 std::function<void()> onFinish, std::function<void()> onSkip);

// A list screen's module tour. When `tourId` is active (isTourActive when unset), its steps run
// through runListTour; its finish or skip ends the module's tour through `finish` when given
// (tests), else finishModuleTour with the add screen's tour `addTourId` after it when there is
// an add screen.
struct ListScreenTour {
    QString tourId;
    std::function<QList<TourStep>()> steps;
    std::function<bool(const QString& tourId)> isTourActive;
    ListTourRunner runner;
    std::function<QCoro::Task<void>(QPointer<QWidget> screen, bool completed, std::function<QWidget*()> addScreen)>
        finish;
    std::function<QWidget*()> addScreen;
    QString addTourId;
};
void startListScreenTour(QWidget* screen, ListScreenTour tour);
// Its run, without the active check.
void runListScreenTour(QWidget* screen, const ListScreenTour& tour);
// A list screen's tour from its deps, which carry the tour hooks under the same names
// (isTourActive, runTour, finishTour).
template <class Deps>
ListScreenTour listScreenTour(const Deps& deps, QString tourId, std::function<QList<TourStep>()> steps,
                              std::function<QWidget*()> addScreen = {}, QString addTourId = {}) {
    return {std::move(tourId), std::move(steps),     deps.isTourActive,   deps.runTour,
            deps.finishTour,   std::move(addScreen), std::move(addTourId)};
}

// The tour of an add screen, resumable: its finish, skip or exit-all is recorded first, then
// `closeScreen` runs when the screen is still shown.
void runAddScreenTour(QWidget* screen, const QString& tourId, const QList<TourStepRow>& rows,
                      std::function<void()> closeScreen);
// How a screen runs its tour: the start check and the run over the window (the tour service's
// and the window's runner when unset; tests pass recording ones). The runner gets what closes
// the screen, for the tour's ends.
struct ScreenTourDeps {
    std::function<bool(const QString& tourId)> isTourActive;
    std::function<void(QWidget* screen, QList<TourStep> steps, std::function<void()> closeScreen)> runTour;
};

// A screen's guided tour: its step table, the start check after the screen's first frame (once
// per opening, only while the screen is shown) and the resumable run. An add screen's ends
// record the tour and close the screen; a list screen's module tour ends through the module
// chaining. Edit mode leaves the started flag unset, so a form whose record was deleted and is
// kept as a new one may still start it.
class ScreenTour {
public:
    ScreenTour(QString tourId, QList<TourStepRow> rows, ScreenTourDeps deps);
    explicit ScreenTour(ListScreenTour moduleTour);
    // The invoice form sets its started flag before it looks at its mode.
    void checkEditModeAfterStart() { editCheckAfterStart_ = true; }
    // True when the tour was run.
    bool maybeStartTour(QWidget* screen, bool editMode = false, std::function<void()> closeScreen = {});
    void runTour(QWidget* screen, std::function<void()> closeScreen = {});
    bool started() const { return started_; }
    const QString& tourId() const { return tourId_; }

private:
    bool isActive() const;

    QString tourId_;
    QList<TourStepRow> rows_;
    ScreenTourDeps deps_;
    std::optional<ListScreenTour> module_;
    bool editCheckAfterStart_ = false;
    bool started_ = false;
};

// The ends of that tour as hooks (for a screen that runs its tour through its own runner).
ScreenTourHooks addScreenTourHooks(QWidget* screen, const QString& tourId, std::function<void()> closeScreen);

// The shade over the window with its padded hole, the pulsing highlight, the exit control
// and one step card at a time.
class TourOverlay : public OverlayEntry {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& nextStepKey)> movedOn;
        std::function<void()> finished;
        std::function<void()> skipped;
        std::function<void()> exitAll;
        std::function<void(int tab, std::function<void()> done)> onShowTab;
    };
    TourOverlay(QWidget* screen, QList<TourStep> steps, Callbacks callbacks, QWidget* parent = nullptr);

    void placeInOverlay(const QRect& windowRect) override;
    const TourStep& currentStep() const { return steps_.at(index_); }
    QStringList stepKeys() const {
        QStringList keys;
        for (const TourStep& s : steps_) keys << s.key;
        return keys;
    }
    int currentIndex() const { return index_; }
    QRectF highlight() const { return hole_; }
    // Where the highlight is drawn now: it moves to a new step's control over 500 ms.
    QRectF shownHighlight() const;
    TourStepCard* card() const { return card_; }
    QRectF exitArea() const;
    bool preparing() const { return preparing_; }
    // The overlay closed: by the last step, a skip, exit, or because its target vanished.
    bool isClosed() const { return closed_; }

    // The card's buttons and the exit control.
    void next();
    void skipModule();
    void exitAll();

signals:
    void closedQuietly();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QCoro::Task<void> showStep(int index);
    QCoro::Task<void> prepareTourStep(const TourStep& step);
    void close(std::function<void()> then);
    void placeCard();

    QPointer<QWidget> screen_;
    QList<TourStep> steps_;
    Callbacks callbacks_;
    int index_ = -1;
    QRectF hole_;
    QVariantAnimation* holeMove_;
    int holeStep_ = -1;  // the step whose control the highlight last went to
    std::optional<TourCardSpot> spot_;
    QPointer<TourStepCard> card_;
    QVariantAnimation* pulse_;
    QVariantAnimation* contentFade_;
    bool preparing_ = false;
    bool closed_ = false;
};

// The open overlay of a window, or none.
TourOverlay* activeTourOverlayForTest(QWidget* context);

}  // namespace qw
