/*
 * Stores guided-tour progress in the settings' onboarding object and chains the module tours into
 * one flow. Progress writes go out as patches to `mergeOnboarding`, with a tour's state under its
 * id and the flow's own state under `_flow`; only a reset replaces the object. To start a module,
 * the service opts its tour in, records it as pending, schedules a registered starter and
 * navigates, in that order. When a tour ends, its result is written first, and only then may a
 * sheet ask whether to go on. Screens are held as `QPointer` and tested again after waits, because
 * the user can leave while a write or a question is open.
 */
#include "features/onboarding/tour_service.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"

#include <QCoroTimer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace qw {

namespace {

// Holds the single instance behind a `unique_ptr` so that `resetInstance` can destroy it and a
// later `instance()` call builds a new one. The new one starts without starters, pending module,
// ready flag or configured hooks.
std::unique_ptr<TourService>& slot() {
    static std::unique_ptr<TourService> s;
    return s;
}

Json onboarding() { return SettingsService::instance().onboardingState(); }

}  // namespace

TourService& TourService::instance() {
    auto& s = slot();
    // `reset(new ...)` is used because the constructor is private, out of reach of
    // `std::make_unique`.
    if (!s) s.reset(new TourService());
    return *s;
}

void TourService::resetInstance() { slot().reset(); }

// Replaces all three hooks together. A hook left empty falls back to the built-in way at the
// moment it is needed, so a partial `Deps` is valid.
void TourService::configure(Deps deps) { deps_ = std::move(deps); }

// ---------------------------------------------------------------- progress

TourProgress TourService::progressOf(const QString& tourId) const {
    const Json state = onboarding();
    const auto it = state.find(tourId.toStdString());
    // A tour without an entry reads as a default `TourProgress`, so callers need no separate case
    // for a tour that was never touched.
    return it == state.end() ? TourProgress{} : TourProgress::fromJson(*it);
}

// The shared write behind the single-tour changes. The patch names just this tour, and both
// parameters are taken by value, so the coroutine still owns them after the caller's locals are
// gone.
QCoro::Task<void> TourService::writeProgress(QString tourId, TourProgress progress) {
    Json patch = Json::object();
    patch[tourId.toStdString()] = progress.toJson();
    auto merge = SettingsService::instance().mergeOnboarding(std::move(patch));
    co_await std::move(merge);
}

// Reads the stored progress first and changes two fields, so the last step and the completed flag
// are written back as they were. Clearing `skipped` lets a tour that was once declined run again.
QCoro::Task<void> TourService::optIn(QString tourId) {
    TourProgress p = progressOf(tourId);
    p.optedIn = true;
    p.skipped = false;
    return writeProgress(tourId, p);
}

QCoro::Task<void> TourService::markSkipped(QString tourId) {
    TourProgress p = progressOf(tourId);
    p.skipped = true;
    // A skipped tour has no place to resume from, so the saved step is dropped along with setting
    // the flag.
    p.lastStep.reset();
    return writeProgress(tourId, p);
}

QCoro::Task<void> TourService::markCompleted(QString tourId) {
    TourProgress p = progressOf(tourId);
    p.completed = true;
    p.lastStep.reset();
    return writeProgress(tourId, p);
}

QCoro::Task<void> TourService::saveLastStep(QString tourId, QString stepId) {
    TourProgress p = progressOf(tourId);
    p.lastStep = stepId;
    // Reaching a step implies consent, so the tour is opted in even if `optIn` was not called
    // before.
    p.optedIn = true;
    return writeProgress(tourId, p);
}

Json flowOfferedState(const Json& state) {
    Json flow = Json::object();
    // Copies the whole existing `_flow` object into the patch, so its other entries survive even
    // where a merge replaces top-level keys. A `_flow` that is not an object is discarded and
    // started afresh.
    if (const auto it = state.find("_flow"); it != state.end() && it->is_object()) flow = *it;
    flow["offered"] = true;
    return flow;
}

QCoro::Task<void> TourService::markFlowOffered() {
    Json patch = Json::object();
    patch["_flow"] = flowOfferedState(onboarding());
    auto merge = SettingsService::instance().mergeOnboarding(std::move(patch));
    co_await std::move(merge);
}

QCoro::Task<void> TourService::skipModules(QStringList tourIds) {
    Json patch = Json::object();
    for (const QString& id : tourIds) {
        TourProgress p = progressOf(id);
        // Finished tours stay out of the patch, so a completed tour is not turned into a skipped
        // one. With ids a, b and c where b is finished, the patch holds a, c and `_flow`.
        if (p.finished()) continue;
        p.lastStep.reset();
        p.skipped = true;
        patch[id.toStdString()] = p.toJson();
    }
    patch["_flow"] = flowOfferedState(onboarding());
    auto merge = SettingsService::instance().mergeOnboarding(std::move(patch));
    co_await std::move(merge);
}

QCoro::Task<void> TourService::resetProgress() {
    const Json state = onboarding();
    Json kept = Json::object();
    // The kept keys are copied only when present, so a reset does not create empty sections.
    // Everything else goes, `_flow` included, which is why a caller that wants the flow to count
    // as offered must mark it after this call.
    for (const char* key : {"setup", "_info_sheets"})
        if (const auto it = state.find(key); it != state.end()) kept[key] = *it;
    auto write = SettingsService::instance().replaceOnboarding(std::move(kept));
    co_await std::move(write);
}

QCoro::Task<void> skipAllTours() {
    QStringList ids;
    for (const TourModule& m : tourModules()) ids << m.id;
    // Add-screen tours are not in `tourModules()`, so their ids are appended; otherwise declining
    // the flow would leave them open.
    ids << addScreenTourIds();
    auto skip = TourService::instance().skipModules(ids);
    co_await std::move(skip);
}

bool isTourFinished(const QString& tourId) { return TourService::instance().progressOf(tourId).finished(); }

bool isTourActive(const QString& tourId) {
    const TourService& tours = TourService::instance();
    if (!tours.tutorialsEnabled()) return false;
    const TourProgress p = tours.progressOf(tourId);
    return p.optedIn && !p.finished();
}

namespace {

bool offeredIn(const Json& state) {
    const auto it = state.find("_flow");
    if (it == state.end() || !it->is_object()) return false;
    const auto offered = it->find("offered");
    // Only a real boolean true counts. A missing key, a number or the text "true" reads as not
    // offered, and the type test also keeps `get<bool>` from throwing.
    return offered != it->end() && offered->is_boolean() && offered->get<bool>();
}

}  // namespace

bool isTourFlowOfferedLocally() { return offeredIn(onboarding()); }

QCoro::Task<bool> wasTourFlowOffered() {
    // A local yes settles the question without a remote fetch. The remote object matters when the
    // local one has no mark yet; a fetch that yields nothing counts as not offered.
    if (isTourFlowOfferedLocally()) co_return true;
    auto fetch = SettingsService::instance().fetchRemoteOnboarding();
    const std::optional<Json> remote = co_await std::move(fetch);
    co_return remote&& offeredIn(*remote);
}

// ---------------------------------------------------------------- flow

QList<TourModule> TourService::enabledModules() const {
    QList<TourModule> out;
    for (const TourModule& m : tourModules())
        if (AppModules::instance().isEnabled(m.id)) out << m;
    return out;
}

std::optional<TourModule> TourService::nextModuleAfter(const QString& moduleId) const {
    const QList<TourModule> enabled = enabledModules();
    // Stops one short of the end, since the last module has no successor. With enabled modules a,
    // b, c, asking after b gives c, while asking after c, after a module that is switched off, or
    // on an empty list gives `nullopt`.
    for (qsizetype i = 0; i + 1 < enabled.size(); ++i)
        if (enabled.at(i).id == moduleId) return enabled.at(i + 1);
    return std::nullopt;
}

void TourService::requestModuleTour(const QString& moduleId) {
    // Recorded before the starter check, so that a dashboard not yet registered can still pick the
    // request up through `takePendingDashboardFlow`. There is one slot: a newer request overwrites
    // an older one.
    pendingModule_ = moduleId;
    if (!starters_.contains(moduleId)) return;
    auto run = [this, moduleId] {
        // The starter is looked up again when the action runs, because it may have been withdrawn
        // or replaced since it was scheduled. A missing entry gives an empty function, which is
        // not called.
        if (const auto starter = starters_.value(moduleId)) starter();
    };
    if (deps_.afterFrame)
        deps_.afterFrame(run);
    else
        QTimer::singleShot(0, this, run);
}

bool TourService::tutorialsEnabled() const { return SettingsService::instance().showTutorials(); }

bool TourService::isPendingFlowDashboard() const { return pendingModule_ == QLatin1String("dashboard"); }

// Consumes the request: the first call returns true and clears it, a second returns false. A
// pending request for another module is left alone.
bool TourService::takePendingDashboardFlow() {
    if (!isPendingFlowDashboard()) return false;
    pendingModule_.reset();
    return true;
}

void TourService::registerDashboardStarter(std::function<void()> starter, const QObject* owner) {
    starters_.insert(QStringLiteral("dashboard"), std::move(starter));
    dashboardStarterOwner_ = owner;
}

void TourService::withdrawDashboardStarter(const QObject* owner) {
    // When one dashboard replaces another, the old one may withdraw after the new one has
    // registered; the owner comparison then makes the late call do nothing. The pointer is only
    // compared, never dereferenced.
    if (owner != dashboardStarterOwner_ || !starters_.contains(QStringLiteral("dashboard"))) return;
    starters_.remove(QStringLiteral("dashboard"));
    dashboardStarterOwner_ = nullptr;
}

void TourService::goToLocation(const QString& location) {
    if (deps_.go) {
        deps_.go(location);
        return;
    }
    if (AppRouter* router = rootNavigatorKey().router) router->go(location);
}

QCoro::Task<void> TourService::openPage(std::function<QWidget*()> build) {
    if (deps_.openPage) {
        auto open = deps_.openPage(std::move(build));
        co_await std::move(open);
        co_return;
    }
    AppRouter* router = rootNavigatorKey().router;
    if (!router) co_return;
    // A screen that does not exist yet opens nothing.
    QWidget* page = build ? build() : nullptr;
    if (!page) co_return;
    // The page is built before the route is pushed, so a null result can be caught above; the
    // route's factory just hands out that finished widget.
    auto push = router->pushRoute(appPageRoute([page](AppRouter&) { return page; }));
    co_await std::move(push);
}

QCoro::Task<void> TourService::startModuleTour(QPointer<QWidget> screen, TourModule module) {
    co_await optIn(module.id);
    // The request comes before navigation so that it is already recorded when the target screen
    // appears. Opt-in and request happen even if `screen` has gone; only the navigation is
    // dropped.
    requestModuleTour(module.id);
    if (screen) goToLocation(module.route);
}

QCoro::Task<void> TourService::continueToNextModule(QPointer<QWidget> screen, QString moduleId) {
    const std::optional<TourModule> next = nextModuleAfter(moduleId);
    // No successor means the flow has reached its end, or this module is not among the enabled
    // ones. Marking the flow offered keeps the dashboard from asking again.
    if (!next) {
        co_await markFlowOffered();
        co_return;
    }
    if (isTourFinished(next->id) || !screen) co_return;
    auto ask = askNextModule(screen, translate(next->labelKey));
    const bool yes = co_await std::move(ask);
    // A question torn down with its screen is no answer.
    if (!screen) co_return;
    // Declining ends the entire flow, not just the next module. Closing the sheet with Escape also
    // arrives here as false.
    if (!yes) {
        co_await skipAllTours();
        co_return;
    }
    co_await startModuleTour(screen, *next);
}

QCoro::Task<void> TourService::endTourThenContinue(QPointer<QWidget> screen, QString tourId, bool completed) {
    if (completed)
        co_await markCompleted(tourId);
    else
        co_await markSkipped(tourId);
    if (screen) co_await continueToNextModule(screen, tourId);
}

void TourService::markReady() {
    if (ready_) return;
    // Set before the signal, so a waiter resumed by it already sees true. Later calls return early
    // and the signal fires once per instance.
    ready_ = true;
    emit readyReached();
}

QCoro::Task<bool> TourService::waitReady(std::chrono::milliseconds timeout) {
    if (ready_) co_return true;
    QPointer<TourService> self(this);
    auto reached = signalWithin(this, &TourService::readyReached, timeout);
    co_await std::move(reached);
    // Reads the flag instead of the wait's result, so a time-out gives false. The `QPointer`
    // covers `resetInstance` deleting the service during the wait.
    co_return self && self->ready_;
}

QCoro::Task<void> finishModuleTour(QPointer<QWidget> screen, QString moduleId, bool completed, ModuleTourEnd end) {
    TourService& tours = TourService::instance();
    if (completed)
        co_await tours.markCompleted(moduleId);
    else
        co_await tours.markSkipped(moduleId);
    // The add screen comes up after a completed tour, or after a skipped one if `offerWhenSkipped`
    // is set, and needs both an id and a builder. A default `ModuleTourEnd` has neither, so it
    // goes straight to `continueToNextModule`.
    if ((completed || end.offerWhenSkipped) && !end.addTourId.isEmpty() && end.addScreen) {
        const std::optional<TourModule> next = tours.nextModuleAfter(moduleId);
        if (end.askTransition && screen && next) {
            const QMap<QString, QString> args{{"module", translate(next->labelKey)}};
            auto ask = askTourTransition(
                screen, translate(QStringLiteral("onboarding.transition_continue")),
                translate(end.transitionTitleKey, args), translate(QStringLiteral("onboarding.transition_end")),
                translate(end.transitionBodyKey, args), translate(QStringLiteral("onboarding.skip_to_next"), args));
            const TurSecim answer = co_await std::move(ask);
            if (answer == TurSecim::bitir) {
                co_await tours.markSkipped(end.addTourId);
                co_await skipAllTours();
                co_return;
            }
            if (answer == TurSecim::altEkran && screen) {
                auto offer = offerAddScreenTour(screen, end.addTourId, end.addScreen);
                co_await std::move(offer);
            } else {
                co_await tours.markSkipped(end.addTourId);
            }
            // Starts the next module without a second question, as the transition sheet has
            // already asked. After the add-screen choice this waits until that page has been
            // closed again.
            if (screen) co_await tours.startModuleTour(screen, *next);
            co_return;
        }
        if (screen) {
            auto offer = offerAddScreenTour(screen, end.addTourId, end.addScreen);
            co_await std::move(offer);
        }
    }
    if (screen) co_await tours.continueToNextModule(screen, moduleId);
}

QCoro::Task<bool> offerAddScreenTour(QPointer<QWidget> screen, QString addTourId, std::function<QWidget*()> addScreen) {
    if (isTourFinished(addTourId) || !screen) co_return false;
    TourService& tours = TourService::instance();
    // Opted in before the page opens, so `isTourActive` can already be true for the tour while the
    // screen is being built.
    co_await tours.optIn(addTourId);
    if (!screen) co_return false;
    co_await tours.openPage(std::move(addScreen));
    co_return true;
}

// ---------------------------------------------------------------- sheets

namespace {

SheetOptions tourSheetOptions() {
    SheetOptions o;
    o.isDismissible = false;
    o.enableDrag = false;
    o.closeOnEscape = true;
    return o;
}

}  // namespace

QCoro::Task<bool> askTourQuestion(QPointer<QWidget> screen, QString title, QString body, QString confirmLabel,
                                  QString declineLabel) {
    if (!screen) co_return false;
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        DialogActionOptions actions;
        actions.secondaryLabel = declineLabel;
        actions.onSecondary = [s] {
            if (s) s->close(false);
        };
        QWidget* row = dialogActionButtons(
            confirmLabel,
            [s] {
                if (s) s->close(true);
            },
            actions);
        return makeConfirmSheetBody(title, body, nullptr, row);
    };
    auto show = showAppBottomSheet(builder, screen, tourSheetOptions());
    const std::optional<QVariant> answer = co_await std::move(show);
    // No answer, as after Escape, is treated like the decline button: both give false.
    co_return answer && answer->toBool();
}

QCoro::Task<bool> askNextModule(QPointer<QWidget> screen, QString moduleLabel) {
    const QMap<QString, QString> args{{"module", moduleLabel}};
    return askTourQuestion(screen, translate(QStringLiteral("onboarding.next_title"), args),
                           translate(QStringLiteral("onboarding.next_body"), args),
                           translate(QStringLiteral("onboarding.transition_continue")),
                           translate(QStringLiteral("onboarding.transition_end")));
}

QCoro::Task<TurSecim> askTourTransition(QPointer<QWidget> screen, QString continueLabel, QString title,
                                        QString endLabel, QString body, QString skipToNextLabel) {
    if (!screen) co_return TurSecim::sonraki;
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        // Makes one click handler per choice. The choice travels through the sheet's result as an
        // int and is turned back into `TurSecim` at the end of this function.
        auto closeWith = [s](TurSecim choice) {
            return [s, choice] {
                if (s) s->close(int(choice));
            };
        };
        auto* column = new QWidget();
        auto* lay = new QVBoxLayout(column);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        auto* cont = new AppButton(continueLabel, closeWith(TurSecim::altEkran), ButtonVariant::primary,
                                   ButtonSize::medium, column);
        cont->setFullWidth(true);
        lay->addWidget(cont);
        lay->addSpacing(Spacing::md);
        auto* next = new AppButton(skipToNextLabel, closeWith(TurSecim::sonraki), ButtonVariant::secondary,
                                   ButtonSize::medium, column);
        next->setFullWidth(true);
        lay->addWidget(next);
        lay->addSpacing(Spacing::sm);
        // The way out is the quiet one: plain small text, no button box.
        auto* end = new QPushButton(endLabel, column);
        end->setObjectName(QStringLiteral("tourTransitionEnd"));
        end->setFlat(true);
        end->setCursor(Qt::PointingHandCursor);
        QObject::connect(end, &QPushButton::clicked, column, closeWith(TurSecim::bitir));
        followTheme(end, [end] {
            end->setFont(AppTextStyles::bodySmall().font());
            StyleSheets::TextButton look;
            look.content = Palette::textSecondary();
            look.weight = AppTextStyles::bodySmall().weight;
            look.minHeight = ControlHeight::textButton;
            StyleSheets::applyTextButton(end, look);
        });
        lay->addWidget(end);
        return makeConfirmSheetBody(title, body, nullptr, column);
    };
    auto show = showAppBottomSheet(builder, screen, tourSheetOptions());
    const std::optional<QVariant> answer = co_await std::move(show);
    // Escape is read as going on to the next module without the add screen, not as ending the
    // tours.
    if (!answer) co_return TurSecim::sonraki;
    co_return TurSecim(answer->toInt());
}

// ---------------------------------------------------------------- the flow's start

QCoro::Task<void> startTourFlow(QPointer<QWidget> screen) {
    TourService& tours = TourService::instance();
    co_await tours.resetProgress();
    // Must follow the reset, which would otherwise erase the mark again. It also comes before the
    // empty check, so the flow counts as offered even when no module is enabled.
    co_await tours.markFlowOffered();
    const QList<TourModule> enabled = tours.enabledModules();
    if (enabled.isEmpty()) co_return;
    const TourModule first = enabled.first();
    co_await tours.optIn(first.id);
    tours.requestModuleTour(first.id);
    if (screen) tours.goToLocation(first.route);
}

QCoro::Task<void> offerTourFlow(QPointer<QWidget> dashboard, std::chrono::milliseconds readyTimeout) {
    // The result is ignored: after a time-out the offer still goes ahead with the settings as they
    // are then.
    auto ready = TourService::instance().waitReady(readyTimeout);
    co_await std::move(ready);
    if (!dashboard || !TourService::instance().tutorialsEnabled()) co_return;
    auto offered = wasTourFlowOffered();
    if (co_await std::move(offered)) co_return;
    if (!dashboard) co_return;
    auto ask = askTourQuestion(dashboard, translate(QStringLiteral("onboarding.flow_ask_title")),
                               translate(QStringLiteral("onboarding.flow_ask_body")),
                               translate(QStringLiteral("onboarding.ask_yes")),
                               translate(QStringLiteral("onboarding.flow_ask_no")));
    const bool yes = co_await std::move(ask);
    // If the dashboard went away, nothing is written, so the offer can be made another time. A
    // real no goes through `skipAllTours`, which also sets the offered mark.
    if (!dashboard) co_return;
    if (yes)
        co_await startTourFlow(dashboard);
    else
        co_await skipAllTours();
}

}  // namespace qw
