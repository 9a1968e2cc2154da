/*
 * Builds a tour's steps from a table and runs them on a TourEngine. A run drops the steps whose
 * control is not laid out, moves to the saved step when resuming, asks the intro question if the
 * intro is still in front, and hands the rest to the overlay. Finish, skip and exit-all each use
 * the caller's action when one is set and a default of the engine otherwise; what they throw ends
 * in the log.
 */
#include "features/framework/screen_tour.h"
#include "core/errors.h"
#include "core/log.h"

#include <exception>
#include <utility>

namespace qw {

QString tourTextName(const QString& stepKey) {
    QString out;
    out.reserve(stepKey.size() + 4);
    for (int i = 0; i < stepKey.size(); ++i) {
        const QChar c = stepKey.at(i);
        if (c.isUpper()) {
            // Each capital starts a new word, except at the start of the key or after an
            // underscore: "VATRate" gives "v_a_t_rate" and "tax_Rate" gives "tax_rate".
            if (i > 0 && out.back() != QLatin1Char('_')) out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

TourStep tourIntroStep(const QString& tourId) {
    TourStep s;
    s.key = kTourIntroKey;
    s.titleKey = QStringLiteral("onboarding.") + tourId + QStringLiteral(".intro_title");
    s.bodyKey = QStringLiteral("onboarding.") + tourId + QStringLiteral(".intro_body");
    s.intro = true;
    return s;
}

QList<TourStep> buildTourSteps(const QString& tourId, const QList<TourStepRow>& rows) {
    QList<TourStep> steps;
    steps.reserve(rows.size() + 1);
    steps.append(tourIntroStep(tourId));
    for (const TourStepRow& row : rows) {
        // tabIndex, cornerRadius and bodyArguments have no column in the row and keep their
        // defaults; a caller that needs them sets them on the returned list before the run.
        TourStep s;
        s.key = row.key;
        s.target = row.target;
        const QString prefix = QStringLiteral("onboarding.") + tourId + QLatin1Char('.') + tourTextName(row.key);
        s.titleKey = prefix + QStringLiteral("_title");
        s.bodyKey = prefix + QStringLiteral("_body");
        s.shape = row.shape;
        s.side = row.side;
        s.pinned = row.pinned;
        steps.append(s);
    }
    return steps;
}

void nameTourStepTexts(QList<TourStep>& steps, const QString& tourId, const QString& stepKey, const QString& name) {
    const QString prefix = QStringLiteral("onboarding.") + tourId + QLatin1Char('.') + name;
    for (TourStep& s : steps)
        if (s.key == stepKey) {
            s.titleKey = prefix + QStringLiteral("_title");
            s.bodyKey = prefix + QStringLiteral("_body");
        }
}

void logTourEndError(const QString& tourId, TourEndKind end, const QString& error) {
    const char* name = end == TourEndKind::finish ? "onFinish" : end == TourEndKind::skip ? "onSkip" : "exit-all";
    debugLog(QStringLiteral("[TOUR] ") + tourId + QLatin1Char(' ') + QLatin1String(name) + QStringLiteral(" error: ") +
             error);
}

namespace {

// An end action that fails is only logged: the tour is over either way, and what it wrote
// before the failure stays.
void guarded(const QString& tourId, TourEndKind end, const std::function<void()>& action) {
    if (!action) return;
    try {
        action();
    } catch (...) {
        logTourEndError(tourId, end, errorText(std::current_exception()));
    }
}

}  // namespace

void runScreenTour(TourEngine& engine, const QString& tourId, QList<TourStep> steps, bool resume,
                   const TourEndActions& actions) {
    QList<TourStep> kept;
    QList<qsizetype> keptAt;  // position of each kept step in the full list
    kept.reserve(steps.size());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const TourStep& s = steps.at(i);
        // The intro has no target, and a step with a tab may have its control on a tab not yet
        // shown, so neither is tested for layout.
        if (s.intro || s.tabIndex || engine.isTargetLaidOut(s.target)) {
            kept.append(s);
            keptAt.append(i);
        }
    }
    if (resume) {
        if (const auto last = engine.lastStep(tourId); last && !last->isEmpty()) {
            qsizetype from = -1;
            for (qsizetype i = 0; i < kept.size() && from < 0; ++i)
                if (kept.at(i).key == *last) from = i;
            // The saved step is not shown now. For steps intro, a, b, c with b hidden, keptAt is
            // 0, 1, 3; a saved b has position 2, so the run goes on at c, index 2 in kept.
            if (from < 0) {
                qsizetype savedAt = -1;
                for (qsizetype i = 0; i < steps.size() && savedAt < 0; ++i)
                    if (steps.at(i).key == *last) savedAt = i;
                for (qsizetype i = 0; savedAt >= 0 && i < kept.size() && from < 0; ++i)
                    if (keptAt.at(i) >= savedAt) from = i;
            }
            // This removes the intro as well, so a resumed run does not ask it again. When the
            // saved key is the first kept step, or nothing was found, the tour starts from the
            // beginning.
            if (from > 0) kept.remove(0, from);
        }
    }
    if (kept.isEmpty()) return;
    // The callbacks can run after this function has returned, so they hold copies of the id and
    // the actions; the engine is held by pointer and must outlive them.
    TourEngine* eng = &engine;
    auto finish = [eng, tourId, actions] {
        guarded(tourId, TourEndKind::finish, actions.onFinish ? actions.onFinish : std::function<void()>([eng, tourId] {
                    eng->endTourThenContinue(tourId, true);
                }));
    };
    auto skip = [eng, tourId, actions] {
        guarded(tourId, TourEndKind::skip, actions.onSkip ? actions.onSkip : std::function<void()>([eng, tourId] {
                    eng->endTourThenContinue(tourId, false);
                }));
    };
    // The other tours are skipped only once this one's skip is written.
    auto exitAll = [eng, tourId, actions] {
        guarded(tourId, TourEndKind::exitAll, [eng, tourId, actions] {
            eng->markSkippedThen(tourId, [eng, tourId, actions](std::exception_ptr error) {
                if (error) {
                    logTourEndError(tourId, TourEndKind::exitAll, errorText(error));
                    return;
                }
                // The write may be answered after the outer guarded has returned, so this action
                // needs a guard of its own.
                guarded(tourId, TourEndKind::exitAll,
                        actions.onExitAll ? actions.onExitAll : std::function<void()>([eng] { eng->skipAllTours(); }));
            });
        });
    };
    auto overlay = [eng, tourId, finish, skip, exitAll](QList<TourStep> rest) {
        // Happens when only the intro was left and the user accepted it: the tour then ends as
        // finished.
        if (rest.isEmpty()) {
            finish();
            return;
        }
        TourEngine::OverlayCallbacks cb;
        cb.movedOn = [eng, tourId](const QString& next) { eng->saveLastStep(tourId, next); };
        cb.finished = finish;
        cb.skipped = skip;
        cb.exitAll = exitAll;
        eng->showOverlay(tourId, rest, std::move(cb));
    };
    if (!kept.isEmpty() && kept.first().intro) {
        // Taken out before the lambda copies kept, so the overlay does not get the intro as a
        // step.
        const TourStep intro = kept.takeFirst();
        engine.askIntro(intro, [overlay, skip, kept](bool accepted) {
            if (accepted)
                overlay(kept);
            else
                skip();
        });
        return;
    }
    overlay(std::move(kept));
}

}  // namespace qw
