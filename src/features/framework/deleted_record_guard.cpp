/*
 * Reacts when the record behind an open detail screen or edit form disappears. Both guards are fed
 * a title, or nothing, remember the last title, and turn a disappearance into a pending flag that
 * a deferred check works off; a check that cannot act yet leaves the flag for the next route
 * change. The shared registry joins the two: a form's lease on the record key holds the detail
 * screen back, and an own-deletion mark lets that screen close without a notice of its own. Pages
 * are reached through the callbacks of a GuardedRoute.
 */
#include "features/framework/deleted_record_guard.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/framework/deleted_elsewhere.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/haptics.h"
#include "ui/overlay_host.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/style/palette.h"
#include "ui/style/record_guard_metrics.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroSignal>

namespace qw {

// Leases and own-deletion marks meet under this key, so a form and a detail screen must build it
// alike: table jobs and id 7 give jobs:7.
QString recordKey(const QString& table, const QString& id) { return table + QLatin1Char(':') + id; }

namespace {

std::unique_ptr<DeletedRecordGuard>& registrySlot() {
    static std::unique_ptr<DeletedRecordGuard> slot;
    return slot;
}

qint64 wallClockMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Runs fn after the current frame, unless ctx is gone by then.
void afterFrame(QObject* ctx, std::function<void()> fn) { QTimer::singleShot(0, ctx, std::move(fn)); }

}  // namespace

DeletedRecordGuard& DeletedRecordGuard::instance() {
    if (!registrySlot()) registrySlot() = std::make_unique<DeletedRecordGuard>();
    return *registrySlot();
}

// Leases and marks go with the old registry; the next instance() call starts an empty one.
void DeletedRecordGuard::resetInstance() { registrySlot().reset(); }

// Leases are counted, as several forms may hold one record: two acquires need two releases before
// the key leaves the map. The new count is returned.
int DeletedRecordGuard::acquireEditorLease(const QString& key) {
    const int count = openEditors_.value(key, 0) + 1;
    openEditors_.insert(key, count);
    return count;
}

void DeletedRecordGuard::releaseEditorLease(const QString& key) {
    // An unknown key counts as 1, so an unmatched release ends in a harmless remove and no zero or
    // negative count is stored.
    const int count = openEditors_.value(key, 1);
    if (count <= 1)
        openEditors_.remove(key);
    else
        openEditors_.insert(key, count - 1);
    // Sent after the map is updated, so a listener that asks about the key sees the new state. It
    // is sent even if other leases on the key remain, so listeners have to ask again.
    emit editorsChanged(++editorsChangedCount_);
}

// ---------------------------------------------------------------------------

bool clearRoutesAbove(QWidget* screen, AppRouter& router) {
    // False means that another page is in front and nothing was closed; the guards then keep the
    // deletion pending.
    if (!screen || router.currentPage() != screen) return false;
    if (OverlayHost* host = OverlayHost::of(screen)) {
        // Closing one popup may destroy others or change the host's list, so the loop runs over a
        // copy of guarded pointers.
        QList<QPointer<OverlayEntry>> entries;
        for (OverlayEntry* e : host->entries()) entries << e;
        // Every popup goes; toasts and the like stay.
        for (const QPointer<OverlayEntry>& e : entries)
            if (e) e->closeAsPopup();
    }
    // Toolkit popups (context menus) of the window.
    for (int guard = 0; guard < 8; ++guard) {
        // Closing one popup can bring up the one beneath it, hence the loop; its limit of 8 ends
        // it when a popup refuses to close.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    return true;
}

// For a page that sits in the router's stack itself. The callbacks hold guarded pointers, so the
// route may outlive page and router: it then reports not present and not on top, and pop does
// nothing.
GuardedRoute pageRoute(QWidget* page, AppRouter* router) {
    QPointer<QWidget> p(page);
    QPointer<AppRouter> r(router);
    GuardedRoute route;
    route.present = [p, r] {
        if (!p || !r) return false;
        return r->stack()->indexOf(p) >= 0;
    };
    route.clearAbove = [p, r] { return p && r && clearRoutesAbove(p, *r); };
    route.isTop = [p, r] { return p && r && r->currentPage() == p; };
    route.pop = [r] {
        if (r) r->popWithoutValue();
    };
    route.onChange = [r](QObject* receiver, std::function<void()> fn) {
        if (r) QObject::connect(r, &AppRouter::stackChanged, receiver, std::move(fn));
    };
    return route;
}

namespace {
// The page that holds the screen in the router: a shell page or a pushed one.
QWidget* routerPageOf(QWidget* screen, AppRouter* router) {
    if (!router) return nullptr;
    // The screen may be nested deep inside a page, so the walk goes up the parents until it meets
    // a widget the stack holds.
    for (QWidget* w = screen; w; w = w->parentWidget())
        if (router->stack()->indexOf(w) >= 0) return w;
    return nullptr;
}
}  // namespace

// For a screen that may be nested in a page or shown with no router at all. Without a router the
// screen counts as present and on top for as long as it exists, and leaving it falls to the leave
// callback.
GuardedRoute detailPageRoute(QWidget* screen, AppRouter* router, std::function<void()> leave) {
    QPointer<QWidget> s(screen);
    QPointer<AppRouter> r(router);
    GuardedRoute route;
    route.present = [s, r] { return s && (!r || routerPageOf(s, r)); };
    route.clearAbove = [s, r] {
        if (!s) return false;
        if (!r) return true;
        QWidget* page = routerPageOf(s, r);
        return page && clearRoutesAbove(page, *r);
    };
    route.isTop = [s, r] { return s && (!r || (routerPageOf(s, r) && r->currentPage() == routerPageOf(s, r))); };
    route.pop = [r, leave] {
        // On a page the router cannot pop, leave takes over.
        if (r && r->canPop())
            r->popWithoutValue();
        else if (leave)
            leave();
    };
    route.onChange = [r](QObject* receiver, std::function<void()> fn) {
        if (r) QObject::connect(r, &AppRouter::stackChanged, receiver, std::move(fn));
    };
    return route;
}

OverlayNoticeCard* showDeletedNotice(QWidget* context, const QString& title, std::function<void()> afterAction) {
    QWidget* window = context ? context->window() : nullptr;
    // With no context there is no window to cover: null is returned and afterAction does not run.
    if (!window) return nullptr;
    // The callback needs the overlay that is still being constructed, so it captures a shared
    // holder that is filled just below. Nothing fires before start(), so the holder is set by
    // then.
    auto card = std::make_shared<QPointer<OverlayNoticeCard>>();
    auto* overlay = new OverlayNoticeCard(title, window,
                                          [card, afterAction = std::move(afterAction)] {
                                              // The still frame of reduced motion never gets to the drop.
                                              if (*card && (*card)->t() >= OverlayNoticeCard::kReachedAt)
                                                  Haptics::play(Haptics::Kind::light);
                                              if (afterAction) afterAction();
                                          },
                                          {});
    *card = overlay;
    // Either the full animation or the still hold runs, so the removal is tied to both. These
    // connections are made after the overlay's own, and Qt calls slots in that order, so the
    // callbacks have run by the time deletion is requested.
    QPointer<OverlayNoticeCard> guarded(overlay);
    // The overlay calls its close action from inside its own animation: remove it afterwards.
    QObject::connect(overlay->animation(), &QAbstractAnimation::finished, overlay, [guarded] {
        if (guarded) guarded->deleteLater();
    });
    QObject::connect(overlay->stillHold(), &QAbstractAnimation::finished, overlay, [guarded] {
        if (guarded) guarded->deleteLater();
    });
    overlay->start();
    return overlay;
}

namespace {

QWidget* stackedButtons(AppButton* first, AppButton* second) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(RecordGuardMetrics::actionGap);
    v->addWidget(first);
    v->addWidget(second);
    return box;
}

AppText* secondaryBody(const QString& text, int maxLines) {
    return new AppText(text, AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), maxLines);
}

}  // namespace

// The answer has three states: true to keep, false to leave, and none when the context is gone or
// the sheet ends without a choice. Callers have to decide what none means.
QCoro::Task<std::optional<bool>> showKeepAsNewSheet(QWidget* context, KeepAsNewQuestion question) {
    QPointer<QWidget> ctx(context);
    if (!ctx) co_return std::nullopt;
    auto* flow = new QuickAddFlow;
    QPointer<QuickAddFlow> f(flow);
    QuickAddPage page;
    page.icon = QStringLiteral("delete_outline");
    page.title = question.title;
    if (!question.subtitle.isEmpty()) page.subtitle = question.subtitle;
    page.hideClose = true;
    page.body = [body = question.body, lines = question.bodyLines] { return secondaryBody(body, lines); };
    page.primary = [f, keepLabel = question.keepLabel, leaveLabel = question.leaveLabel]() -> QWidget* {
        auto* keep = new AppButton(
            keepLabel,
            [f] {
                if (f) f->close(QVariant(true));
            },
            ButtonVariant::primary, ButtonSize::medium);
        auto* leave = new AppButton(
            leaveLabel,
            [f] {
                if (f) f->close(QVariant(false));
            },
            ButtonVariant::outline, ButtonSize::medium);
        keep->setFullWidth(true);
        leave->setFullWidth(true);
        return stackedButtons(keep, leave);
    };
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(ctx, page, false, flow);
    const std::optional<QVariant> answer = co_await std::move(shown);
    // The flow was made without a parent, so it is removed here once the sheet has ended; the
    // guarded pointer covers a flow that is already gone.
    if (f) f->deleteLater();
    if (!answer || !answer->canConvert<bool>()) co_return std::nullopt;
    const bool keep = answer->toBool();
    co_return keep;
}

// Fills in the texts and passes the answer through unchanged, none included. An empty title leaves
// the sheet without a subtitle.
QCoro::Task<std::optional<bool>> showDeletedWhileEditingSheet(QWidget* context, QString title) {
    KeepAsNewQuestion question;
    question.title = translate(QStringLiteral("sync.deleted_editing_title"));
    question.subtitle = title;
    question.body = translate(QStringLiteral("sync.deleted_editing_body"));
    question.bodyLines = RecordGuardMetrics::editingBodyLines;
    question.keepLabel = translate(QStringLiteral("sync.deleted_editing_recreate"));
    question.leaveLabel = translate(QStringLiteral("sync.deleted_editing_leave"));
    QCoro::Task<std::optional<bool>> shown = showKeepAsNewSheet(context, std::move(question));
    co_return co_await std::move(shown);
}

// With 0 files lost the body stands alone; with 2, a blank line and a sentence carrying the number
// 2 follow.
QString deletedMovedBody(int filesLost) {
    QString body = translate(QStringLiteral("sync.deleted_moved_body"));
    if (filesLost >= 1)
        body += QStringLiteral("\n\n") +
                translateArgs(QStringLiteral("sync.deleted_editing_files_lost"), {QString::number(filesLost)});
    return body;
}

QCoro::Task<void> showDeletedMovedSheet(QWidget* context, int filesLost, TimerSource* timers) {
    QPointer<QWidget> ctx(context);
    if (!ctx) co_return;
    auto* flow = new QuickAddFlow;
    QPointer<QuickAddFlow> f(flow);
    QuickAddPage page;
    page.icon = QStringLiteral("edit_note");
    page.title = translate(QStringLiteral("sync.deleted_moved_title"));
    page.body = [filesLost] { return secondaryBody(deletedMovedBody(filesLost), RecordGuardMetrics::movedBodyLines); };
    QPointer<QWidget> window(ctx->window());
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(ctx, page, true, flow);
    // The sheet is up once the task has started; the timer closes it only while it is on top.
    QPointer<BottomSheet> sheet(window ? topSheet(window) : nullptr);
    std::shared_ptr<Timer> timer = (timers ? *timers : TimerSource::real()).create();
    timer->start(std::chrono::milliseconds(RecordGuardMetrics::movedSelfCloseMs), [f, sheet, window] {
        // If another sheet has come up over this one, the timer leaves both alone and the user
        // closes this one by hand.
        if (f && sheet && window && topSheet(window) == sheet && !sheet->isClosing()) f->close();
    });
    co_await std::move(shown);
    // The wait also ends when the user closes the sheet early, so the timer must not fire
    // afterwards.
    timer->stop();
    if (f) f->deleteLater();
}

// ---------------------------------------------------------------------------

DetailRecordGuard::DetailRecordGuard(QWidget* screen, QString recordKey, GuardedRoute route, bool useDeleteGrace)
    : QObject(screen),
      screen_(screen),
      key_(std::move(recordKey)),
      route_(std::move(route)),
      useDeleteGrace_(useDeleteGrace),
      nowMs_(&wallClockMs) {
    // A popped page above the screen, or any other change of its navigator, may let a
    // pending close go ahead.
    if (route_.onChange)
        route_.onChange(this, [this] {
            if (deletionPending_) scheduleCheck();
        });
}

qint64 DetailRecordGuard::markDeleteStarted() {
    deleteStartedAt_ = nowMs_();
    return *deleteStartedAt_;
}

// True while a missing record is put down to a delete started from this screen. It needs both the
// option and an earlier markDeleteStarted(), and it ends exactly when kDeleteGrace has passed.
bool DetailRecordGuard::isWithinOpenGrace() const {
    if (!useDeleteGrace_ || !deleteStartedAt_) return false;
    return nowMs_() - *deleteStartedAt_ < kDeleteGrace.count();
}

void DetailRecordGuard::onWatchedRecord(const std::optional<QString>& title) {
    recordPresent_ = title.has_value();
    if (title) {
        recordSeen_ = true;
        lastTitle_ = title;
        return;
    }
    // Nothing before the first title means the record has not arrived yet, not that it was
    // deleted. A disappearance within the grace or during closing is dropped and leaves no pending
    // flag.
    if (!recordSeen_ || isWithinOpenGrace() || closing_) return;
    deletionPending_ = true;
    // Nothing may be reported many times, and a second connection would double the checks, so the
    // registry is joined once, when the record first goes missing.
    if (!listeningToEditors_) {
        listeningToEditors_ = true;
        connect(&DeletedRecordGuard::instance(), &DeletedRecordGuard::editorsChanged, this,
                [this] { scheduleCheck(); });
    }
    scheduleCheck();
}

// Reports and signals arrive in the middle of other work, such as a page change, so the check
// waits for the event loop. Several checks may queue up; the first that gets through clears the
// flag and the rest return.
void DetailRecordGuard::scheduleCheck() {
    afterFrame(this, [this] { checkDeletedRecord(); });
}

void DetailRecordGuard::checkDeletedRecord() {
    if (!screen_ || !deletionPending_ || closing_) return;
    // An edit form of this record handles the deletion; its release checks again.
    if (DeletedRecordGuard::instance().hasOpenEditor(key_)) return;
    // From here a return keeps deletionPending_ set, so the next stack change tries again.
    if (!route_.present || !route_.present()) return;
    if (!route_.clearAbove()) return;
    deletionPending_ = false;
    // Set before the notice goes up, so a further report during the animation cannot start a
    // second one.
    closing_ = true;
    // The user already knows about a deletion marked as own, so the screen closes without the
    // notice.
    if (DeletedRecordGuard::instance().isOwnDeletion(key_)) {
        closeIfCurrent();
        return;
    }
    QPointer<DetailRecordGuard> self(this);
    showDeletedNotice(screen_, lastTitle_.value_or(QString()), [self] {
        if (self) self->closeIfCurrent();
    });
}

void DetailRecordGuard::closeIfCurrent() {
    // The stack may have changed during the notice. The route's pop removes whatever is on top, so
    // without this test it could take away another page.
    if (!screen_ || !route_.isTop || !route_.isTop()) return;
    route_.pop();
}

// ---------------------------------------------------------------------------

EditFormRecordGuard::EditFormRecordGuard(QWidget* form, GuardedRoute route, EditFormHooks hooks, TimerSource* timers)
    : QObject(form),
      form_(form),
      route_(std::move(route)),
      hooks_(std::move(hooks)),
      timers_(timers ? timers : &TimerSource::real()),
      nowMs_(&wallClockMs) {
    // A handler that found the form covered by another page left the deletion pending; a stack
    // change is the cue to try again.
    if (route_.onChange)
        route_.onChange(this, [this] {
            if (deletionPending_) scheduleHandler();
        });
}

// A lease left behind would keep the record's detail screen waiting for a form that no longer
// exists.
EditFormRecordGuard::~EditFormRecordGuard() { release(); }

// May run more than once: what is already given up is skipped.
void EditFormRecordGuard::release() {
    subscription_.reset();
    if (retryTimer_) retryTimer_->stop();
    releaseEditorLeaseOf();
}

void EditFormRecordGuard::releaseEditorLeaseOf() {
    if (!leaseKey_) return;
    const QString key = *leaseKey_;
    // The key is cleared before the registry is told, because the release emits a signal; a call
    // that comes back here finds nothing to release, and one lease is never returned twice.
    leaseKey_.reset();
    DeletedRecordGuard::instance().releaseEditorLease(key);
}

// The time covers this form's own grace; the mark in the registry tells the record's detail screen
// to close quietly.
void EditFormRecordGuard::markOwnDelete() {
    ownDeleteAt_ = nowMs_();
    if (leaseKey_) DeletedRecordGuard::instance().markOwnDeletion(*leaseKey_);
}

void EditFormRecordGuard::onEditedRecord(const std::optional<QString>& title, bool loaded) {
    if (title) {
        recordSeen_ = true;
        lastTitle_ = title;
        recordLoaded_ = loaded;
        return;
    }
    if (!recordSeen_ || deletionHandled_) return;
    // Shortly after a delete made in this form the missing record is expected, so the report is
    // dropped and not kept for later.
    if (ownDeleteAt_ && nowMs_() - *ownDeleteAt_ < kOwnDeleteGrace.count()) return;
    deletionPending_ = true;
    scheduleHandler();
}

void EditFormRecordGuard::scheduleHandler() {
    QPointer<EditFormRecordGuard> self(this);
    afterFrame(this, [self] {
        if (!self) return;
        QCoro::Task<void> run = self->handleRemoteDeletion();
        detach(std::move(run), self, QStringLiteral("EditFormRecordGuard"));
    });
}

// Waits out a busy form, clears what lies above it, then offers to keep the input as a new record
// where the hooks allow it, and otherwise shows the notice and closes. The form or this guard can
// be destroyed during any wait, so both are tested after each one before a member is touched.
QCoro::Task<void> EditFormRecordGuard::handleRemoteDeletion() {
    QPointer<EditFormRecordGuard> self(this);
    if (!form_ || !deletionPending_ || deletionHandled_) co_return;
    // A form that is busy, say saving, must not be closed under its own work. The flag stays
    // pending and the handler is scheduled again after kRetry.
    if (hooks_.busy && hooks_.busy()) {
        if (!retryTimer_) retryTimer_ = timers_->create();
        retryTimer_->start(kRetry, [self] {
            if (self) self->scheduleHandler();
        });
        co_return;
    }
    if (!route_.present || !route_.present() || !route_.clearAbove()) co_return;
    deletionPending_ = false;
    // Both flags change before the first wait, so another queued handler returns at the top and
    // the user is not asked twice.
    deletionHandled_ = true;
    // The user is told here, so the detail screen below must not repeat the notice once the lease
    // is gone.
    if (leaseKey_) DeletedRecordGuard::instance().markOwnDeletion(*leaseKey_);
    bool kept = false;
    if (hooks_.canRecreateDeletedRecord && hooks_.recreateFromDeleted) {
        QCoro::Task<bool> before = hooks_.canRecreateDeletedRecord();
        const bool may = co_await std::move(before);
        if (!self || !form_) co_return;
        if (may) {
            QCoro::Task<std::optional<bool>> asked =
                showDeletedWhileEditingSheet(form_, lastTitle_.value_or(QString()));
            const std::optional<bool> answer = co_await std::move(asked);
            if (!self || !form_) co_return;
            // A sheet closed without an answer counts as leaving.
            if (answer.value_or(false)) {
                // The sheet may have been open for a long time, so the permission is asked for
                // again before anything is created.
                QCoro::Task<bool> again = hooks_.canRecreateDeletedRecord();
                const bool stillMay = co_await std::move(again);
                if (!self || !form_) co_return;
                if (stillMay) {
                    QCoro::Task<int> recreated = hooks_.recreateFromDeleted();
                    const int filesLost = co_await std::move(recreated);
                    if (!self || !form_) co_return;
                    kept = true;
                    QCoro::Task<void> moved = showDeletedMovedSheet(form_, filesLost, timers_);
                    // The confirmation runs on its own and the handler does not wait for it. This
                    // path neither pops the form nor gives up its lease.
                    detach(std::move(moved), self, QStringLiteral("EditFormRecordGuard"));
                }
            }
        }
    }
    // Reached with missing hooks, a refused permission or the choice to leave.
    if (!kept) showNoticeAndClose();
}

void EditFormRecordGuard::showNoticeAndClose() {
    QPointer<EditFormRecordGuard> self(this);
    showDeletedNotice(form_, lastTitle_.value_or(QString()), [self] {
        if (!self) return;
        // The release makes a waiting detail screen schedule its check, which runs from the event
        // loop after the pop below has been called, so the form no longer stands in its way.
        self->releaseEditorLeaseOf();
        if (self->form_ && self->route_.isTop && self->route_.isTop()) self->route_.pop();
    });
}

}  // namespace qw
