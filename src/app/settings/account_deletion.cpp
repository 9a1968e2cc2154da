/*
 * Takes an account deletion from the tap in the settings to the final sign-out. The tap first
 * counts unsynced changes and opens the sheet when none are found. The sheet's two steps share one
 * state object, and the second step starts runRoad, which awaits deleteAccount and then either
 * makes the sheet usable again or closes it and signs out. Remote work comes before local work, so
 * a refused deletion leaves this device's data in place.
 */
#include "app/settings/account_deletion.h"

#include "app/auth/auth_controller.h"
#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "backend/realtime_client.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/documents/local_pdf_cache.h"
#include "platform/notification_center.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/style/metrics.h"
#include "ui/style/settings_metrics.h"
#include "ui/toast.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace SM = SettingsMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

void logDeletion(const QString& line) { debugLog(QStringLiteral("[Settings] ") + line); }

// Waits until done() holds or the time is up, checking at each event turn.
QCoro::Task<void> waitAtMost(std::function<bool()> done, int ms) {
    // The condition is tested before the first sleep, so one that already holds costs no delay.
    // The caller is not told whether the condition or the time ended the wait.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

// Tells the user's other devices to sign out over a channel named after the user. Running out of
// time is not an error here: the function then simply ends, and the deletion goes on.
QCoro::Task<void> broadcastForceLogout(BackendClient* client, QString userId, int waitMs) {
    RealtimeClient& realtime = client->realtime();
    RealtimeChannel* channel = realtime.channel(QStringLiteral("force-logout:") + userId);
    // The device's own watch may hold the channel already: then it is only used, not left.
    const bool ours = !channel->isJoined();
    // Shared with the subscription callback, which may still run after the wait below has timed
    // out, when a plain local would be gone.
    auto sent = std::make_shared<bool>(false);
    const Json payload = Json{{"reason", "account_deleted"}};
    if (channel->isJoined()) {
        channel->sendBroadcast(QStringLiteral("force_logout"), payload);
        *sent = true;
    } else {
        // The callback does not keep the channel alive, so it has to notice when the channel has
        // been destroyed.
        QPointer<RealtimeChannel> guard(channel);
        channel->subscribe([guard, sent, payload](RealtimeStatus status, const QString&) {
            // Other states are ignored, and the flag keeps a repeated subscribed report from
            // sending the message twice.
            if (status != RealtimeStatus::subscribed || !guard || *sent) return;
            guard->sendBroadcast(QStringLiteral("force_logout"), payload);
            *sent = true;
        });
    }
    auto waiting = waitAtMost([sent] { return *sent; }, waitMs);
    co_await std::move(waiting);
    // The message leaves with the next socket write; give it that turn before leaving.
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    // The flag was read before subscribing. By now the channel can be joined in both cases, so its
    // present state would not tell who joined it.
    if (ours) realtime.removeChannel(channel);
}

// Every file in the user's folder of a bucket, page by page until the folder is empty (one
// page of 100 would leave the rest of a larger folder behind).
QCoro::Task<void> emptyUserFolder(BackendClient* client, QString bucket, QString userId) {
    ListOptions o;
    o.limit = 100;
    // Stays 0 for all pages: removing a page moves the next files to the front, and a growing
    // offset would skip them. With 250 files the rounds take 100, 100 and 50, and a fourth, empty
    // listing ends the loop.
    o.offset = 0;
    o.sortColumn = QStringLiteral("name");
    o.ascending = true;
    for (;;) {
        auto listing = client->listObjects(bucket, userId, o);
        const Json entries = co_await std::move(listing);
        // A reply that is not a list, or has no entry with a text name, leaves this empty and ends
        // the work. Names get the user's folder in front, so "a.png" of user "u1" is removed as
        // "u1/a.png".
        QStringList paths;
        if (entries.is_array())
            for (const Json& e : entries)
                if (e.is_object() && e.value("name", Json()).is_string())
                    paths << userId + QLatin1Char('/') + QString::fromStdString(e["name"].get<std::string>());
        if (paths.isEmpty()) co_return;
        auto removing = client->removeObjects(bucket, paths);
        const Json removed = co_await std::move(removing);
        // Nothing of the page went: listing again would see the same page for ever.
        if (!removed.is_array() || removed.empty()) co_return;
    }
}

}  // namespace

// deleteAccount walks this list and no other, so a new bucket with files per user has to be added
// here to be emptied.
const QStringList& accountStorageBuckets() {
    static const QStringList buckets = {
        QStringLiteral("inventory-images"), QStringLiteral("expense-files"),  QStringLiteral("vault-files"),
        QStringLiteral("company-logos"),    QStringLiteral("tv-images"),      QStringLiteral("job-files"),
        QStringLiteral("vehicle-files"),    QStringLiteral("property-files"),
    };
    return buckets;
}

// Runs the deletion in five stages. A missing user or a failed sign-in ends it before anything is
// removed. Failures in the broadcast and in the storage stage are logged and passed over, while a
// failure of the backend call gives failed. Once that call has succeeded, an error in clearing the
// local database no longer changes the outcome.
QCoro::Task<AccountDeletionOutcome> deleteAccount(QString password, AccountDeletionDeps deps) {
    BackendClient* client = deps.client ? deps.client : BackendClient::instance();
    if (!client) co_return AccountDeletionOutcome::noUser;
    const std::optional<AuthUser> user = client->currentUser();
    // The address is required as well as the id, because the password is proven by signing in with
    // it.
    if (!user || user->id.isEmpty() || !user->email || user->email->isEmpty()) co_return AccountDeletionOutcome::noUser;
    const QString userId = user->id;
    const QString email = *user->email;

    // 1. The password, proven by a fresh sign-in.
    auto signedIn = std::make_shared<bool>(false);
    // Connected before the sign-in starts, so an event emitted while it is still running is not
    // missed.
    QMetaObject::Connection seen =
        QObject::connect(client, &BackendClient::authStateChanged, client, [signedIn](AuthEvent e) {
            if (e == AuthEvent::signedIn) *signedIn = true;
        });
    try {
        auto signing = client->signInWithPassword(email, password);
        co_await std::move(signing);
    } catch (...) {
        // Both ways out of the sign-in disconnect; otherwise the handler would stay on the client
        // and one more would be added with each attempt.
        QObject::disconnect(seen);
        const QString message = errorText(std::current_exception());
        logDeletion(QStringLiteral("Delete Account sign-in failed: ") + message);
        // The two refusals are told apart by the message text alone. If that wording changed, a
        // wrong password would be reported as signInRefused and the user would see the general
        // error.
        co_return message.contains(QLatin1String("Invalid login credentials")) ? AccountDeletionOutcome::wrongPassword
                                                                               : AccountDeletionOutcome::signInRefused;
    }
    // The sign-in has already succeeded here; this gives its event time to arrive. When the time
    // runs out the deletion continues all the same.
    auto settling = waitAtMost([signedIn] { return *signedIn; }, deps.signInEventWaitMs);
    co_await std::move(settling);
    QObject::disconnect(seen);

    // The inner handlers keep broadcast and storage errors away from the outer one, which is there
    // for the backend call. After a failed result the files may already be gone; a second attempt
    // then finds empty folders and moves on to the call.
    try {
        // 2. The other devices sign out.
        try {
            auto broadcast = broadcastForceLogout(client, userId, deps.broadcastWaitMs);
            co_await std::move(broadcast);
        } catch (...) {
            logDeletion(QStringLiteral("Force logout broadcast error (non-critical): ") +
                        errorText(std::current_exception()));
        }
        // 3. The stored files, bucket by bucket.
        for (const QString& bucket : accountStorageBuckets()) {
            // Caught per bucket, so trouble with one does not keep the later ones from being
            // emptied.
            try {
                auto emptying = emptyUserFolder(client, bucket, userId);
                co_await std::move(emptying);
            } catch (...) {
                logDeletion(QStringLiteral("Storage cleanup failed for ") + bucket +
                            QStringLiteral(" (non-critical): ") + errorText(std::current_exception()));
            }
        }
        // 4. The account itself.
        auto deleting = client->rpc(QStringLiteral("delete_user_account"));
        // The turning point: if this throws, the function returns before the local rows and
        // notifications are touched.
        co_await std::move(deleting);
    } catch (...) {
        logDeletion(QStringLiteral("Delete Account Error: ") + errorText(std::current_exception()));
        logDeletion(QStringLiteral("Stack trace: (not available)"));
        co_return AccountDeletionOutcome::failed;
    }

    // 5. What this device keeps of the user.
    try {
        // Uses the id copied at the start, so it does not depend on a current user still being
        // there after the account has gone.
        AppDatabase& db = deps.db ? *deps.db : AppDatabase::instance();
        auto clearing = db.clearUserData(userId);
        co_await std::move(clearing);
    } catch (...) {
        logDeletion(QStringLiteral("Local database clearing failed (non-critical): ") +
                    errorText(std::current_exception()));
    }
    auto cleanup = deps.cleanup ? deps.cleanup() : runAccountCleanup();
    co_await std::move(cleanup);
    co_return AccountDeletionOutcome::deleted;
}

QCoro::Task<void> runCleanupStep(QString label, std::function<QCoro::Task<void>()> step) {
    try {
        // The step is called inside the try, so an error thrown before it returns a task is caught
        // like one thrown while it runs. That includes calling an empty function.
        auto running = step();
        co_await std::move(running);
    } catch (...) {
        // Whatever a step throws, the steps after it still run.
        debugLog(QStringLiteral("[HesapTemizlik] ") + label + QStringLiteral(": ") +
                 errorText(std::current_exception()));
    }
}

QCoro::Task<void> runAccountCleanup() {
    using Step = std::function<QCoro::Task<void>()>;
    // Finishes at once. It lets a step without work here keep its place and label in the list.
    const Step nothing = []() -> QCoro::Task<void> { co_return; };
    // Run strictly one after another in this order. The labels serve just for the log line of a
    // failed step.
    const std::vector<std::pair<QString, Step>> steps = {
        {QString::fromUtf8("zamanlanmış bildirimler"),
         []() -> QCoro::Task<void> {
             // This call returns no task, so the lambda around it is made a coroutine to fit the
             // step type.
             NotificationCenter::instance().cancelAllReminders();
             co_return;
         }},
        {QString::fromUtf8("açık bildirimler"),
         []() -> QCoro::Task<void> { co_await LocalHandler::instance().closeAll(); }},
        {QString::fromUtf8("pdf arşivi"), []() -> QCoro::Task<void> { co_await LocalPdfCache::instance().clear(); }},
        // Caller identification, shortcuts and shared list caches do not exist on this platform.
        {QString::fromUtf8("arayan kimliği"), nothing},
        {QString::fromUtf8("kısayollar"), nothing},
        {QString::fromUtf8("paylaşılan listeler"), nothing},
    };
    for (const auto& [label, step] : steps) {
        auto running = runCleanupStep(label, step);
        co_await std::move(running);
    }
}

// ---------------------------------------------------------------- the stepped sheet

SteppedSheetModel::SteppedSheetModel(SheetStep first, QObject* parent) : QObject(parent), step_(std::move(first)) {}

// The signal comes last because the sheet reads the step and draws it while the signal is being
// delivered.
void SteppedSheetModel::go(SheetStep step, int index) {
    step_ = std::move(step);
    index_ = index;
    emit changed();
}

QCoro::Task<void> showSteppedSheet(QWidget* context, QString title, SteppedSheetModel* model,
                                   std::function<void()> onClose) {
    SheetOptions o;
    o.isDismissible = false;
    o.enableDrag = false;
    // The builder and the redraw can run after the model has been destroyed, so both go through a
    // pointer that turns null.
    QPointer<SteppedSheetModel> m(model);
    SheetBuilder build = [title, m, onClose](BottomSheet&) -> QWidget* {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("steppedSheet"));
        body->setMaximumWidth(Layout::confirmMaxWidth);
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(SM::sheetPadding, SM::sheetPadding, SM::sheetPadding, SM::sheetPadding);
        v->setSpacing(Spacing::lg);
        v->addWidget(new AppText(title, AppTextStyles::titleMedium().withWeight(700), 2, body));
        auto* stepHost = new QWidget(body);
        auto* sv = new QVBoxLayout(stepHost);
        sv->setContentsMargins(0, 0, 0, 0);
        sv->setSpacing(Spacing::lg);
        v->addWidget(stepHost);
        // Throws away the whole step and builds it anew on each change. Whatever must survive,
        // such as typed text, has to be kept outside the widgets.
        auto draw = [m, stepHost, sv] {
            if (!m) return;
            while (QLayoutItem* item = sv->takeAt(0)) {
                // Deleted later, not at once: a redraw is often started by a button inside the row
                // being removed, and that button is still handling its click. The layout item has
                // no such tie and belongs to this code after takeAt.
                if (QWidget* w = item->widget()) w->deleteLater();
                delete item;
            }
            const SheetStep& step = m->step();
            auto* text = new AppText(step.title, AppTextStyles::bodyMedium(), 0, stepHost);
            text->setObjectName(QStringLiteral("stepText"));
            sv->addWidget(text);
            // Both builders are optional, and one that returns null adds nothing.
            if (step.content)
                if (QWidget* content = step.content()) sv->addWidget(content);
            if (step.actions)
                if (QWidget* actions = step.actions()) sv->addWidget(actions);
        };
        draw();
        // With the step area as context, the connection ends when that widget goes, so no redraw
        // reaches a destroyed layout.
        if (m) QObject::connect(m, &SteppedSheetModel::changed, stepHost, draw);
        // Hangs on the destruction of the body and not on a button, so cancelling and closing from
        // code both lead to it.
        if (onClose) QObject::connect(body, &QObject::destroyed, body, [onClose] { onClose(); });
        return body;
    };
    auto sheet = showAppBottomSheet(std::move(build), context, o);
    co_await std::move(sheet);
}

// ---------------------------------------------------------------- the flow

namespace {

QCoro::Task<int> countPendingOps() {
    auto counting = OfflineQueue::instance().pendingSyncCount();
    co_return co_await std::move(counting);
}

QCoro::Task<void> defaultSignOut() {
    auto signing = AuthController::instance().signOut(true);
    co_await std::move(signing);
}

// What one open deletion sheet holds; released when the sheet goes.
struct DeletionSheetState {
    // These turn null when their widgets go. The deletion can outlast both sheet and screen, so
    // they are tested before use.
    QPointer<QWidget> screen;
    QPointer<BottomSheet> sheet;
    QPointer<FormTextField> password;
    // Kept here because the field is replaced at each redraw; the new field is filled from it.
    QString typed;
    // Set when the deletion starts and cleared on failure alone. After a success it stays set, so
    // a late tap cannot start a second run.
    bool busy = false;
    DeleteAccountFlowDeps deps;
    // Not owned: the model's step functions hold this state, and owning the model in return would
    // keep both alive for ever. It is set to null when the sheet closes.
    SteppedSheetModel* model = nullptr;
};

// Declared ahead because the warning step's button builds this step.
SheetStep passwordStep(std::shared_ptr<DeletionSheetState> state);

// Awaits the deletion and turns its outcome into what the user sees. A wrong password has its own
// message, noUser shows none, and the other failures share the general one.
QCoro::Task<void> runRoad(std::shared_ptr<DeletionSheetState> state, QString password) {
    auto road = deleteAccount(password, state->deps.road);
    const AccountDeletionOutcome outcome = co_await std::move(road);
    if (outcome != AccountDeletionOutcome::deleted) {
        if (state->screen) {
            if (outcome == AccountDeletionOutcome::wrongPassword)
                showErrorToast(state->screen, tx("auth.wrong_password"));
            else if (outcome != AccountDeletionOutcome::noUser)
                showErrorToast(state->screen, tx("common.error"));
        }
        if (state->sheet && state->model) {
            // Cleared before the redraw, which reads it to decide between spinner and buttons. The
            // typed password is still there to be corrected.
            state->busy = false;
            state->model->refresh();
        }
        co_return;
    }
    // Someone may have closed the sheet in the meantime, so one that is gone or already closing is
    // left alone.
    if (state->sheet && !state->sheet->isClosing()) state->sheet->close(true);
    // Gives the sheet a moment to close before the message appears on the screen behind it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (state->screen) showSuccessToast(state->screen, tx("settings.account_deleted_success"));
    try {
        // Comes last, after the message has been shown. An error is just logged, since the account
        // is already deleted and there is nothing to take back.
        auto signing = state->deps.signOut ? state->deps.signOut() : defaultSignOut();
        co_await std::move(signing);
    } catch (...) {
        logDeletion(QStringLiteral("sign-out after deletion failed: ") + errorText(std::current_exception()));
    }
}

// The first step, a warning with no content of its own. Cancel closes the sheet, and the danger
// button swaps in the password step without opening a second sheet.
SheetStep warningStep(std::shared_ptr<DeletionSheetState> state) {
    SheetStep s;
    s.title = tx("settings.delete_account_warning");
    s.actions = [state]() -> QWidget* {
        DialogActionOptions o;
        o.variant = ButtonVariant::danger;
        o.secondaryLabel = tx("common.cancel");
        o.onSecondary = [state] {
            if (state->sheet) state->sheet->closeWithoutValue();
        };
        return dialogActionButtons(
            tx("settings.delete_permanently"),
            [state] {
                // The button running this belongs to the step being replaced. It survives until
                // its handler returns because the redraw deletes it later.
                if (state->model) state->model->go(passwordStep(state), 1);
            },
            o);
    };
    return s;
}

SheetStep passwordStep(std::shared_ptr<DeletionSheetState> state) {
    SheetStep s;
    s.title = tx("settings.enter_password_to_delete");
    // Called again on each redraw, so it reads the busy flag and the typed text afresh instead of
    // fixing them when the step is made.
    s.content = [state]() -> QWidget* {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Spacing::lg);
        FormTextFieldOptions fo;
        fo.label = tx("common.password");
        fo.obscure = true;
        fo.enabled = !state->busy;
        fo.showErrorLine = false;
        fo.onChanged = [state](const QString& text) { state->typed = text; };
        auto* field = new FormTextField(fo, box);
        field->setObjectName(QStringLiteral("deletePassword"));
        field->setText(state->typed);
        state->password = field;
        v->addWidget(field);
        if (state->busy) {
            v->addWidget(new SpinnerView(SM::listSpinnerSide, SM::listSpinnerStroke, box), 0, Qt::AlignHCenter);
        } else {
            // Focus waits for the next event turn, when the field has been placed in the sheet.
            // With the field as context, nothing happens if it is destroyed first.
            QTimer::singleShot(0, field, [field] { field->input()->setFocus(Qt::OtherFocusReason); });
        }
        return box;
    };
    s.actions = [state]() -> QWidget* {
        // While the deletion runs, an empty strip takes the place of the buttons, so it can be
        // neither cancelled nor started again from here.
        if (state->busy) {
            auto* space = new QWidget;
            space->setFixedHeight(ControlHeight::large);
            return space;
        }
        DialogActionOptions o;
        o.variant = ButtonVariant::danger;
        o.secondaryLabel = tx("common.cancel");
        o.onSecondary = [state] {
            if (state->sheet) state->sheet->closeWithoutValue();
        };
        return dialogActionButtons(
            tx("settings.delete"),
            [state] {
                const QString password = state->typed.trimmed();
                // An entry of spaces alone is empty after trimming and is ignored. The busy test
                // covers a second tap before the buttons have been removed.
                if (password.isEmpty() || state->busy) return;
                // Set before the redraw so that the new step comes up with spinner and locked
                // field, and before the deletion starts.
                state->busy = true;
                if (state->model) state->model->refresh();
                // Not awaited: the click handler returns at once and runRoad reports its result
                // through the shared state.
                detach(runRoad(state, password), state->screen, QStringLiteral("Settings"));
            },
            o);
    };
    return s;
}

}  // namespace

// Sets up the shared state and the model, then waits until the sheet has closed. The deletion is
// started separately, so the sign-out may still be under way when this returns.
QCoro::Task<void> showDeleteAccountSheet(QWidget* screen, DeleteAccountFlowDeps deps) {
    auto state = std::make_shared<DeletionSheetState>();
    state->screen = screen;
    state->deps = std::move(deps);
    auto* model = new SteppedSheetModel(SheetStep{}, screen);
    state->model = model;
    // Nothing listens to the model yet; the sheet picks this step up with its first draw.
    model->go(warningStep(state), 0);
    QPointer<SteppedSheetModel> owned(model);
    auto onClose = [state, owned] {
        // Cleared first, so a deletion that ends later finds no model and skips the redraw. The
        // model is a child of the screen and may have gone with it, which the guarded pointer
        // below covers.
        state->model = nullptr;
        if (owned) owned->deleteLater();
    };
    // The sheet is found once it is up, so the road can close it.
    QTimer::singleShot(0, screen, [state, screen] { state->sheet = topSheet(screen); });
    auto sheet = showSteppedSheet(screen, tx("settings.delete_account"), model, onClose);
    co_await std::move(sheet);
}

// Decides between syncing and deleting. While changes wait it offers a sync and stops there,
// whatever the answer; the user has to tap again to reach the deletion sheet.
QCoro::Task<void> onDeleteAccountTapped(QWidget* screen, DeleteAccountFlowDeps deps) {
    // The screen can be destroyed while the count is awaited, so this is checked before the screen
    // is used as a parent.
    const LifeGuard alive(screen);
    // Stays 0 when counting fails, so an unreadable queue does not block the deletion.
    int pending = 0;
    try {
        auto counting = deps.pendingOps ? deps.pendingOps() : countPendingOps();
        pending = co_await std::move(counting);
    } catch (...) {
        logDeletion(QStringLiteral("pending operations not counted: ") + errorText(std::current_exception()));
    }
    if (!alive) co_return;
    if (pending > 0) {
        ConfirmOptions o;
        o.confirmLabel = tx("settings.sync_now");
        o.showCancel = true;
        const QString message = translateArgs(QStringLiteral("settings.unsynced_data_warning"), {},
                                              {{QStringLiteral("count"), QString::number(pending)}});
        auto asking = showConfirmSheet(screen, message, tx("settings.unsynced_data"), o);
        const std::optional<bool> answer = co_await std::move(asking);
        // No answer at all counts as a refusal, just like false.
        if (answer && *answer) {
            if (deps.syncNow)
                deps.syncNow();
            else
                detach(SyncEngine::instance().syncAll(), nullptr, QStringLiteral("Settings"));
        }
        co_return;
    }
    auto sheet = showDeleteAccountSheet(screen, std::move(deps));
    co_await std::move(sheet);
}

}  // namespace qw
