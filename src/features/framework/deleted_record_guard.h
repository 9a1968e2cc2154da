#pragma once
// What happens when a record open on screen disappears: another device deleted
// it (the sync engine applied the deletion) or a screen here did. Detail
// screens close behind an animated notice; an edit form first offers to keep
// its input as a new record. DeletedRecordGuard is the process-wide registry
// they share: which deletions this device caused from a form, and how many
// edit forms hold each record open.
#include "core/timer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "data/queries/list_stream.h"

namespace qw {

class AppRouter;
class OverlayNoticeCard;

// "table:id", the key the registry knows a record by.
QString recordKey(const QString& table, const QString& id);

class DeletedRecordGuard : public QObject {
    Q_OBJECT
public:
    static DeletedRecordGuard& instance();
    // Tests start from an empty registry.
    static void resetInstance();

    bool isOwnDeletion(const QString& key) const { return ownDeletions_.contains(key); }
    // Keys stay for the life of the process.
    void markOwnDeletion(const QString& key) { ownDeletions_.insert(key); }

    bool hasOpenEditor(const QString& key) const { return openEditors_.value(key, 0) > 0; }
    int editorCount(const QString& key) const { return openEditors_.value(key, 0); }
    // One more form holds the key; returns the new count. No signal.
    int acquireEditorLease(const QString& key);
    // One form less; the key leaves at zero. Always raises editorsChanged.
    void releaseEditorLease(const QString& key);
    int editorsChangedCount() const { return editorsChangedCount_; }

signals:
    void editorsChanged(int count);

private:
    QSet<QString> ownDeletions_;
    QHash<QString, int> openEditors_;
    int editorsChangedCount_ = 0;
};

// Where a guarded screen sits and how it leaves: a page of a router, or a sheet.
struct GuardedRoute {
    // The screen still exists and sits in its navigator.
    std::function<bool()> present;
    // Closes the popups (sheets, dialogs, menus) above the screen; false while
    // a page lies above it (pages are never closed here) or it has no route.
    std::function<bool()> clearAbove;
    std::function<bool()> isTop;
    std::function<void()> pop;
    // Calls fn (while receiver lives) on every change of the navigator: the
    // screen's route may have come to the top.
    std::function<void(QObject* receiver, std::function<void()> fn)> onChange;
};

// A page of `router`.
GuardedRoute pageRoute(QWidget* page, AppRouter* router);
// The route of a details screen shown as a shell page or pushed above one; popping leaves
// through `leave` when nothing lies under it.
GuardedRoute detailPageRoute(QWidget* screen, AppRouter* router, std::function<void()> leave);

// Closes the popups above `screen` when it is the router's top page; answers
// whether it is the top page (a page above it is left alone).
bool clearRoutesAbove(QWidget* screen, AppRouter& router);

// Plays the deleted notice over the context's window: `afterAction` at 84 % of
// the card (or after the 900 ms still frame with reduced motion), then the card
// goes. The overlay's destroyed() tells that it has closed.
OverlayNoticeCard* showDeletedNotice(QWidget* context, const QString& title, std::function<void()> afterAction);

// A question about values whose record is gone: keep them as a new record (true), let
// them go (false), none when the sheet closed otherwise.
struct KeepAsNewQuestion {
    QString title;
    QString subtitle;
    QString body;
    int bodyLines = 0;
    QString keepLabel;
    QString leaveLabel;
};
QCoro::Task<std::optional<bool>> showKeepAsNewSheet(QWidget* context, KeepAsNewQuestion question);

// Asks whether input typed into a form of a deleted record becomes a new record:
// true (keep), false (leave), none when the sheet closed otherwise.
QCoro::Task<std::optional<bool>> showDeletedWhileEditingSheet(QWidget* context, QString title);

// Tells that the form now holds a new record, naming the files that could not
// be copied; closes itself after 5 s. Completes when it closes.
QCoro::Task<void> showDeletedMovedSheet(QWidget* context, int filesLost, TimerSource* timers = nullptr);
// The moved sheet's body text.
QString deletedMovedBody(int filesLost);

// The guard of a detail screen: fed with each event of the record watch, it
// notices the record going missing and closes the screen once nothing holds it
// open (an edit form of the record, a page above it).
class DetailRecordGuard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDeleteGrace{15000};

    // useDeleteGrace false: the screen never deletes its record itself.
    DetailRecordGuard(QWidget* screen, QString recordKey, GuardedRoute route, bool useDeleteGrace = true);

    // The clock of the delete grace (milliseconds); the wall clock by default.
    void setClock(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }

    // One event of the record watch: the record's title, or none when it is gone.
    void onWatchedRecord(const std::optional<QString>& title);
    // Called just before the screen deletes its own record.
    qint64 markDeleteStarted();
    bool isWithinOpenGrace() const;
    // What the screen shows: the new record when present; else the previous one
    // while the guard has seen a record and is outside the delete grace.
    template <class T> std::optional<T> chooseShownRecord(const std::optional<T>& next, const std::optional<T>& shown) {
        if (next) return next;
        if (recordSeen_ && !isWithinOpenGrace()) return shown;
        return std::nullopt;
    }

    void checkDeletedRecord();
    void closeIfCurrent();

    const QString& recordKey() const { return key_; }
    bool recordSeen() const { return recordSeen_; }
    // Whether the last watch event carried the record.
    bool recordPresent() const { return recordPresent_; }
    bool deletionPending() const { return deletionPending_; }
    bool closing() const { return closing_; }
    std::optional<QString> lastTitle() const { return lastTitle_; }

private:
    void scheduleCheck();

    QPointer<QWidget> screen_;
    QString key_;
    GuardedRoute route_;
    bool useDeleteGrace_;
    std::function<qint64()> nowMs_;

    bool recordSeen_ = false;
    bool recordPresent_ = false;
    std::optional<qint64> deleteStartedAt_;
    bool deletionPending_ = false;
    bool closing_ = false;
    bool listeningToEditors_ = false;
    std::optional<QString> lastTitle_;
};

// Feeds a detail screen's guard from a record stream and keeps the record the
// screen shows: the title of each present record goes to the guard, and a
// missing record leaves the last one on view until the screen closes.
template <class T> class DetailRecordWatch {
public:
    using Title = std::function<QString(const T&)>;
    using OnShown = std::function<void(const std::optional<T>&)>;
    using OnError = typename ListStream<T>::OnError;

    DetailRecordWatch(DetailRecordGuard* guard, Title title) : guard_(guard), title_(std::move(title)) {}
    ~DetailRecordWatch() { stream_.cancel(); }

    // A failing stream ends with onError when given; no event follows it.
    void start(ListStream<T> stream, OnShown onShown, OnError onError = {}) {
        stream_ = std::move(stream);
        QPointer<DetailRecordGuard> guard(guard_);
        stream_.listen(
            [this, guard, onShown = std::move(onShown)](const std::vector<T>& rows) {
                if (!guard) return;
                std::optional<T> next;
                if (!rows.empty()) next = rows.front();
                present_ = next.has_value();
                guard->onWatchedRecord(next ? std::optional<QString>(title_(*next)) : std::nullopt);
                shown_ = guard->chooseShownRecord(next, shown_);
                if (onShown) onShown(shown_);
            },
            std::move(onError));
    }
    const std::optional<T>& shown() const { return shown_; }
    // Whether the last event carried the record.
    bool present() const { return present_; }

private:
    QPointer<DetailRecordGuard> guard_;
    bool present_ = false;
    Title title_;
    ListStream<T> stream_;
    std::optional<T> shown_;
};

// What an edit form hands to its guard.
struct EditFormHooks {
    // Loading its record or saving: the deletion is handled 300 ms later.
    std::function<bool()> busy;
    // Empty: the form never offers to keep its input (job, invoice and inbound
    // order forms). Else whether it may now (asked before the question and again
    // after the answer "keep").
    std::function<QCoro::Task<bool>()> canRecreateDeletedRecord;
    // Turns the form into one for a new record; returns how many files could not be copied.
    std::function<QCoro::Task<int>()> recreateFromDeleted;
};

// The guard of an edit form in edit mode: holds a lease on the record's key
// while the form is open, watches the record, and once it is gone runs the
// form's choice: keep the input as a new record, or the notice and close.
class EditFormRecordGuard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetry{300};
    static constexpr std::chrono::milliseconds kOwnDeleteGrace{15000};

    EditFormRecordGuard(QWidget* form, GuardedRoute route, EditFormHooks hooks, TimerSource* timers = nullptr);
    ~EditFormRecordGuard() override;

    void setClock(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }

    // Takes the lease (once per form) and follows the stream: each present
    // record's title goes to onEditedRecord, `loaded` decides recordLoaded
    // (every record when not given). Stream errors are ignored.
    template <class T>
    void watchEditedRecord(QString key, ListStream<T> stream, std::function<QString(const T&)> title,
                           std::function<bool(const T&)> loaded = {}) {
        subscription_.reset();
        if (!leaseKey_) {
            leaseKey_ = key;
            DeletedRecordGuard::instance().acquireEditorLease(key);
        }
        auto holder = std::make_shared<ListStream<T>>(std::move(stream));
        QPointer<EditFormRecordGuard> self(this);
        holder->listen(
            [self, title = std::move(title), loaded = std::move(loaded)](const std::vector<T>& rows) {
                if (!self) return;
                if (rows.empty()) {
                    self->onEditedRecord(std::nullopt, false);
                    return;
                }
                self->onEditedRecord(title(rows.front()), loaded ? loaded(rows.front()) : true);
            },
            [](std::exception_ptr) {});
        subscription_ = holder;
    }

    void onEditedRecord(const std::optional<QString>& title, bool loaded);
    // The form's own delete action: its watch reporting the record gone within
    // 15 s is no remote deletion. Also records the key as an own deletion.
    void markOwnDelete();
    // Runs the deletion's handling once the form is free.
    QCoro::Task<void> handleRemoteDeletion();
    void showNoticeAndClose();
    // Gives the lease back (at most once).
    void releaseEditorLeaseOf();
    // The form is closing: the record watch and the busy retry stop, the lease goes back.
    void release();

    std::optional<QString> leaseKey() const { return leaseKey_; }
    bool recordSeen() const { return recordSeen_; }
    bool recordLoaded() const { return recordLoaded_; }
    bool deletionPending() const { return deletionPending_; }
    bool deletionHandled() const { return deletionHandled_; }
    std::optional<QString> lastTitle() const { return lastTitle_; }

private:
    void scheduleHandler();

    QPointer<QWidget> form_;
    GuardedRoute route_;
    EditFormHooks hooks_;
    TimerSource* timers_;
    std::function<qint64()> nowMs_;
    std::shared_ptr<void> subscription_;
    std::optional<QString> leaseKey_;
    bool recordSeen_ = false;
    bool recordLoaded_ = false;
    bool deletionPending_ = false;
    bool deletionHandled_ = false;
    std::optional<QString> lastTitle_;
    std::unique_ptr<Timer> retryTimer_;
    std::optional<qint64> ownDeleteAt_;
};

}  // namespace qw
