#pragma once
// A screen's guided tour steps and their run with resume and end actions. The overlay, the
// saved progress and the chaining of module tours belong to the tour engine behind TourEngine.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>

namespace qw {

enum class TourShape { RoundedRect, Circle };
enum class TourSide { Bottom, Top, Custom };

struct TourStep {
    QString key;
    QString target;  // layout key of the highlighted control; empty for the intro step
    QString titleKey;
    QString bodyKey;
    TourShape shape = TourShape::RoundedRect;
    TourSide side = TourSide::Bottom;
    bool intro = false;
    std::optional<int> tabIndex;  // the engine switches the screen's tab first
    bool pinned = false;          // explanation 64 px below the top instead of beside the target
    std::optional<double> cornerRadius;
    QVariantMap bodyArguments;
};

// One row of a screen's step table.
struct TourStepRow {
    QString key;
    QString target;
    TourShape shape = TourShape::RoundedRect;
    TourSide side = TourSide::Bottom;
    bool pinned = false;
};

inline const QString kTourIntroKey = QStringLiteral("_intro");

// "taxRate" -> "tax_rate": camel-case step keys take snake-case text names.
QString tourTextName(const QString& stepKey);
TourStep tourIntroStep(const QString& tourId);
// The intro step followed by the rows, with the "onboarding.<tour>.<name>_title/_body" keys.
QList<TourStep> buildTourSteps(const QString& tourId, const QList<TourStepRow>& rows);
// For a step whose texts are not named after its key: "onboarding.<tour>.<name>_title/_body".
void nameTourStepTexts(QList<TourStep>& steps, const QString& tourId, const QString& stepKey, const QString& name);

// The three ways a running tour ends; a failing end action is logged under its name.
enum class TourEndKind { finish, skip, exitAll };
// Logs "[TOUR] <id> onFinish error: <error>" (onSkip, exit-all for the other two).
void logTourEndError(const QString& tourId, TourEndKind end, const QString& error);

struct TourEndActions {
    std::function<void()> onFinish;
    std::function<void()> onSkip;
    std::function<void()> onExitAll;
};

// What the tour engine offers a screen. Asynchronous steps answer through callbacks.
class TourEngine {
public:
    virtual ~TourEngine() = default;
    // Tutorials on, the tour opted in, neither completed nor skipped.
    virtual bool isTourActive(const QString& tourId) = 0;
    virtual std::optional<QString> lastStep(const QString& tourId) = 0;
    virtual void saveLastStep(const QString& tourId, const QString& stepKey) = 0;
    // Whether the control with this layout key is laid out with a non-zero size.
    virtual bool isTargetLaidOut(const QString& target) = 0;
    // The intro question with "onboarding.next" / "onboarding.skip_module".
    virtual void askIntro(const TourStep& intro, std::function<void(bool accepted)> answer) = 0;
    struct OverlayCallbacks {
        std::function<void(const QString& nextStepKey)> movedOn;
        std::function<void()> finished;
        std::function<void()> skipped;
        std::function<void()> exitAll;
    };
    virtual void showOverlay(const QString& tourId, const QList<TourStep>& steps, OverlayCallbacks callbacks) = 0;
    virtual void markCompleted(const QString& tourId) = 0;
    virtual void markSkipped(const QString& tourId) = 0;
    // Marks the tour skipped and calls `then` once the mark is written, with the failure when
    // the write failed (null otherwise). An engine whose writes are synchronous may keep this.
    virtual void markSkippedThen(const QString& tourId, std::function<void(std::exception_ptr error)> then) {
        markSkipped(tourId);
        then({});
    }
    virtual void skipAllTours() = 0;
    // Marks the module tour completed or skipped; when completed, opens the named add screen
    // for its own tour unless that tour is done; then offers the next module.
    virtual void finishModuleTour(const QString& moduleId, bool completed, const QString& addTourId,
                                  std::function<void()> openAddScreen) = 0;
    // The end of a tour without hooks of its own: records the outcome; an engine that knows
    // the tour flow then goes on to the next module.
    virtual void endTourThenContinue(const QString& tourId, bool completed) {
        if (completed)
            markCompleted(tourId);
        else
            markSkipped(tourId);
    }
};

// Runs a screen tour on the engine: waits are the engine's; this decides which steps run,
// asks the intro, and routes the ends. A saved step that is no longer shown resumes at the
// next shown step after it; a list with nothing to show does nothing. An error thrown by an end action is logged with
// "[TOUR] " and the tour id.
void runScreenTour(TourEngine& engine, const QString& tourId, QList<TourStep> steps, bool resume,
                   const TourEndActions& actions);

}  // namespace qw
