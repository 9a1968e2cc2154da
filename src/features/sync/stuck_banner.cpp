/*
 * Tracks the records that could not be synced and the invoices that share a job, and offers the
 * user ways to deal with them. StuckRecordsProvider rereads both lists after database or engine
 * changes and emits changed() when the result differs. The banner and the markers listen to that
 * signal and look up their own state in the provider. A tap on a marker leads to the duplicate
 * chooser, the renumber question or an action sheet, whose entries retry the record or run the
 * repair that fits it. The actions are coroutines mostly started without being awaited, so they
 * guard their widget and handle their own errors.
 */
#include "features/sync/stuck_banner.h"
#include "core/async.h"
#include "ui/app_icons.h"
#include "ui/style/component_styles.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"

#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/queries/invoices_dao.h"
#include "data/sync_dao.h"
#include "features/sync/duplicate_job_sheet.h"
#include "features/sync/sync_status_indicator.h"
#include "sync/conflicts/renumber_pieces.h"
#include "sync/sql_call.h"
#include "sync/stuck_records.h"
#include "sync/sync_engine.h"
#include "ui/app_text_styles.h"
#include "ui/confirm_sheet.h"
#include "ui/layout_helpers.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace qw {

namespace {

// The inner query finds jobs with more than one active invoice, the outer one lists those
// invoices; each takes the user id once. Both carry the same filters and must change together, or
// an invoice could be marked because of one that does not count. A job with two sent and one
// cancelled invoice yields two ids, one with a sent and a cancelled invoice yields none. COALESCE
// is needed because comparing NULL notes with != gives NULL and would drop the row.
const QString kDuplicateInvoiceSql =
    QStringLiteral("SELECT id FROM invoices WHERE user_id = ? AND deleted_at IS NULL AND document_type = 'invoice' "
                   "AND job_id IS NOT NULL AND job_id != '' AND COALESCE(internal_notes, '') != '__pos__' "
                   "AND LOWER(status) != 'cancelled' AND job_id IN (SELECT job_id FROM invoices WHERE user_id = ? "
                   "AND deleted_at IS NULL AND document_type = 'invoice' AND job_id IS NOT NULL AND job_id != '' "
                   "AND COALESCE(internal_notes, '') != '__pos__' AND LOWER(status) != 'cancelled' GROUP BY job_id "
                   "HAVING COUNT(*) > 1) ORDER BY job_id, created_at");

constexpr int kRefreshDebounceMs = 150;

// Order counts as a difference, because the banner takes its route from the first record. A field
// missing from this comparison could change without changed() being emitted.
bool sameRecords(const std::vector<TakiliKayit>& a, const std::vector<TakiliKayit>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TakiliKayit& x = a[i];
        const TakiliKayit& y = b[i];
        if (x.tablo != y.tablo || x.kayit != y.kayit || x.islem != y.islem || x.hata != y.hata ||
            x.dosyaSayisi != y.dosyaSayisi || x.pos != y.pos)
            return false;
    }
    return true;
}

StuckRecordTapHandlers& handlersSlot() {
    static StuckRecordTapHandlers handlers;
    return handlers;
}

// The failed-file reason has plural forms and needs the number of files; the other reasons are
// plain texts.
QString reasonText(const TakiliKayit& stuck, const StuckReason& reason) {
    if (reason.key == QLatin1String("sync.reason_file_failed")) return translatePlural(reason.key, stuck.dosyaSayisi);
    return translate(reason.key);
}

QWidget* sheetIcon(const QString& name, const QColor& color) {
    auto* l = new QLabel;
    l->setPixmap(AppIcons::pixmap(name, BottomSheetMetrics::rowIcon, color, qApp ? qApp->devicePixelRatio() : 1.0));
    l->setFixedSize(BottomSheetMetrics::rowIcon, BottomSheetMetrics::rowIcon);
    return l;
}

}  // namespace

// ---------------------------------------------------------------------------
// Provider

StuckRecordsProvider& StuckRecordsProvider::instance() {
    // Allocated once and not deleted here, so it is not torn down with the other statics while
    // widgets may still point to it.
    static StuckRecordsProvider* provider = new StuckRecordsProvider();
    return *provider;
}

StuckRecordsProvider::StuckRecordsProvider(QObject* parent) : QObject(parent) {}

AppDatabase& StuckRecordsProvider::database() const { return db_ ? *db_ : SyncEngine::instance().database(); }

// A provider that is already running must first drop the old connection, or writes to the previous
// database would go on triggering reads of the new one. Before start() it is enough to store the
// pointer, since start() connects to whatever database() returns then.
void StuckRecordsProvider::setDatabaseForTest(AppDatabase* db) {
    db_ = db;
    if (started_) {
        QObject::disconnect(dbConnection_);
        dbConnection_ = connect(&database(), &AppDatabase::tablesUpdated, this, [this](const QSet<QString>& tables) {
            if (tables.contains(QStringLiteral("sync_queue")) || tables.contains(QStringLiteral("file_upload_queue")) ||
                tables.contains(QStringLiteral("invoices")))
                scheduleRefresh();
        });
        scheduleRefresh();
    }
}

void StuckRecordsProvider::setUserSourceForTest(std::function<std::optional<QString>()> user) {
    user_ = std::move(user);
    if (started_) scheduleRefresh();
}

void StuckRecordsProvider::start() {
    // Every banner and marker calls start() when it is built, so repeated calls must do nothing. A
    // fixed snapshot also blocks it, as a real read would overwrite the given records.
    if (started_ || fixed_) return;
    started_ = true;
    dbConnection_ = connect(&database(), &AppDatabase::tablesUpdated, this, [this](const QSet<QString>& tables) {
        // Writes to other tables are ignored. The invoices table is among the three because the
        // duplicate query reads it.
        if (tables.contains(QStringLiteral("sync_queue")) || tables.contains(QStringLiteral("file_upload_queue")) ||
            tables.contains(QStringLiteral("invoices")))
            scheduleRefresh();
    });
    // Sign-in, sign-out and every count change of the engine.
    connect(&SyncEngine::instance(), &SyncEngine::changed, this, [this] { scheduleRefresh(); });
    // The first read skips the delay. The task is not awaited; a QCoro task starts at once and
    // carries on after its handle is dropped.
    refresh();
}

void StuckRecordsProvider::setSnapshotForTest(std::vector<TakiliKayit> records, QSet<QString> duplicateInvoiceIds) {
    // From here on start(), scheduleRefresh() and refresh() return early, so the given records
    // stay in place.
    fixed_ = true;
    records_ = std::move(records);
    duplicateIds_ = std::move(duplicateInvoiceIds);
    emit changed();
}

void StuckRecordsProvider::scheduleRefresh() {
    // The first request starts the timer and later ones join it without restarting it, so a steady
    // stream of writes cannot postpone the read forever. Writes at 0, 40 and 120 ms lead to one
    // read at about 150 ms.
    if (scheduled_ || fixed_) return;
    scheduled_ = true;
    // A drain deletes queue rows one by one: one read for a burst of them.
    QTimer::singleShot(kRefreshDebounceMs, this, [this] {
        // Cleared before the read begins, so a write that arrives during the read can schedule the
        // next one.
        scheduled_ = false;
        refresh();
    });
}

std::optional<TakiliKayit> StuckRecordsProvider::find(const QString& table, const QString& recordId) const {
    for (const TakiliKayit& k : records_)
        if (k.tablo == table && k.kayit == recordId) return k;
    return std::nullopt;
}

// Only one pass runs at a time. A call that comes in meanwhile sets again_ and waits for settled,
// so its caller also resumes after data that was read later than its request.
QCoro::Task<void> StuckRecordsProvider::refresh() {
    if (fixed_) co_return;
    // The provider can be destroyed while a read is suspended. The guard is checked after the
    // reads, before any member is touched again.
    const LifeGuard alive(this);
    if (running_) {
        // The running pass reads once more; this call ends with it.
        again_ = true;
        auto settled = signalEmitted(this, &StuckRecordsProvider::settled);
        co_await std::move(settled);
        co_return;
    }
    running_ = true;
    do {
        // Must be reset before reading: a request that arrives during the read sets it again, and
        // the loop condition then sees it.
        again_ = false;
        // Asked anew in each pass, so a sign-out during a read is picked up by the repeat. Without
        // a user both lists stay empty and the old marks disappear.
        const std::optional<QString> user = user_ ? user_() : SyncEngine::instance().currentUserId();
        std::vector<TakiliKayit> records;
        QSet<QString> duplicates;
        if (user && !user->isEmpty()) {
            // Both reads share one try block. If the second fails, the records from the first are
            // dropped too, so the two lists always come from the same successful pass.
            try {
                AppDatabase& db = database();
                QCoro::Task<std::vector<TakiliKayit>> reading = db.dao<SyncDao>().stuckRecords(*user);
                records = co_await std::move(reading);
                const SqlResult r = co_await sqlcall::select(db, kDuplicateInvoiceSql, *user, *user);
                for (int i = 0; i < r.rowCount(); ++i) duplicates.insert(r.at(i, 0).toText());
            } catch (...) {
                // A failed read shows nothing rather than stale marks.
                records.clear();
                duplicates.clear();
                debugLog(QStringLiteral("[StuckRecords] read failed: ") + errorText(std::current_exception()));
            }
        }
        if (!alive) co_return;
        // An unchanged result stays silent, which spares the banner and every marker a needless
        // update.
        if (!sameRecords(records, records_) || duplicates != duplicateIds_) {
            records_ = std::move(records);
            duplicateIds_ = std::move(duplicates);
            emit changed();
        }
    } while (again_);
    // Reset before the signal, so a listener that calls refresh() in response starts a new pass
    // instead of waiting for a signal that has already gone out.
    running_ = false;
    emit settled();
}

// ---------------------------------------------------------------------------
// Banner

StuckRecordBanner::StuckRecordBanner(QWidget* parent, StuckRecordsProvider* provider)
    : QWidget(parent), provider_(provider ? provider : &StuckRecordsProvider::instance()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(ShellMetrics::bannerPadH, ShellMetrics::stuckPadV, ShellMetrics::stuckPadEnd,
                            ShellMetrics::stuckPadV);
    row->setSpacing(ShellMetrics::bannerIconGap);
    icon_ = new QLabel(this);
    icon_->setPixmap(
        AppIcons::pixmap(QStringLiteral("cloud_off"), kIconSize, BannerStyles::stuck().content(), devicePixelRatioF()));
    icon_->setFixedSize(kIconSize, kIconSize);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    label_->setMinimumHeight(ShellMetrics::stuckLabelMinHeight);
    applyTextStyle(label_, AppTextStyles::bodyMediumStrong().withColor(BannerStyles::stuck().content()));
    row->addWidget(label_, 1);
    button_ = new QPushButton(this);
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(AppTextStyles::buttonLabelSmall().font());
    StyleSheets::TextButton look;
    look.content = BannerStyles::stuck().content();
    look.hoverFill = BannerStyles::stuck().hover();
    look.pressedFill = BannerStyles::stuck().pressed();
    look.paddingV = ShellMetrics::stuckButtonPadV;
    look.focusColor = BannerStyles::stuck().content();
    StyleSheets::applyTextButton(button_, look);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // The button needs both a route for the first record and a navigation callback; with either
    // missing, the click does nothing.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (route_ && go_) go_(*route_);
    });
    if (provider_) {
        connect(provider_.data(), &StuckRecordsProvider::changed, this, [this] { refresh(); });
        // Building the banner is what sets the provider going. The refresh() at the end of the
        // constructor then shows whatever is already known, as changed() may come later or not at
        // all.
        provider_->start();
    }
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] { refresh(); });
    refresh();
}

void StuckRecordBanner::refresh() {
    // Stands in for the list when the provider is gone. It is declared first so that it outlives
    // the reference bound to it.
    const std::vector<TakiliKayit> none;
    const std::vector<TakiliKayit>& stuck = provider_ ? provider_->records() : none;
    shown_ = !stuck.empty();
    // The count covers all records, but the button leads to the first one only. If that record has
    // no page of its own, the text stays and the button is hidden.
    route_ = shown_ ? stuckRecordRoute(stuck.front()) : std::nullopt;
    if (shown_) {
        label_->setText(translatePlural(QStringLiteral("sync.stuck_banner"), double(stuck.size())));
        button_->setText(translate(QStringLiteral("sync.stuck_banner_action")));
    }
    button_->setVisible(route_.has_value());
    // Showing a widget without a parent would open a window, so that waits until changeEvent
    // reports the parent. Hiding is fine at any time.
    if (parentWidget() || !shown_) setVisible(shown_);
}

void StuckRecordBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BannerStyles::stuck().fill());
}

void StuckRecordBanner::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ParentChange) refresh();
    QWidget::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Marker

StuckMarkerTap stuckMarkerTapFor(const std::optional<TakiliKayit>& stuck, bool duplicate) {
    // The order of the checks decides the case. A duplicate goes to the chooser if it is not stuck
    // or is stuck only over its number, since the other invoice has to be seen first. A duplicate
    // stuck for another reason falls through to the stuck sheet, and a number conflict without a
    // duplicate goes to renumbering.
    if (duplicate && (!stuck || isInvoiceNumberConflict(*stuck))) return StuckMarkerTap::duplicateChooser;
    if (stuck && isInvoiceNumberConflict(*stuck)) return StuckMarkerTap::renumber;
    if (stuck) return StuckMarkerTap::stuckSheet;
    return StuckMarkerTap::none;
}

// Handlers left empty keep the built-in action; tap() checks each one separately.
void setStuckRecordTapHandlersForTest(StuckRecordTapHandlers handlers) { handlersSlot() = std::move(handlers); }

const StuckRecordTapHandlers& stuckRecordTapHandlers() { return handlersSlot(); }

StuckRecordMarker::StuckRecordMarker(QString table, QString recordId, QWidget* child, QWidget* parent,
                                     StuckRecordsProvider* provider)
    : QWidget(parent),
      table_(std::move(table)),
      recordId_(std::move(recordId)),
      child_(child),
      provider_(provider ? provider : &StuckRecordsProvider::instance()) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The layout makes the marker the child's parent, so the wrapped tile lives and dies with the
    // marker.
    if (child_) box->addWidget(child_);
    if (provider_) {
        connect(provider_.data(), &StuckRecordsProvider::changed, this, [this] { refresh(); });
        provider_->start();
    }
    refresh();
}

StuckMarkerTap StuckRecordMarker::tapAction() const {
    if (!provider_) return StuckMarkerTap::none;
    // The duplicate set holds invoice ids only, so the table is checked first; otherwise a record
    // of another table with the same id would be marked.
    const bool duplicate = table_ == QLatin1String("invoices") && provider_->duplicateInvoiceIds().contains(recordId_);
    return stuckMarkerTapFor(provider_->find(table_, recordId_), duplicate);
}

void StuckRecordMarker::refresh() {
    const bool marked = tapAction() != StuckMarkerTap::none;
    // marked_ only says whether there is something to tap. When the kind of action changes,
    // nothing visible does, and tap() works out the current action itself.
    if (marked == marked_) return;
    marked_ = marked;
    if (child_) {
        if (marked_) {
            // The child owns the effect, and setting a null effect below deletes it, so nothing
            // has to be kept for the way back.
            auto* dim = new QGraphicsOpacityEffect(child_);
            dim->setOpacity(kDimmedOpacity);
            child_->setGraphicsEffect(dim);
        } else {
            child_->setGraphicsEffect(nullptr);
        }
        // The tile's own controls stay out of reach; taps land on the marker.
        child_->setAttribute(Qt::WA_TransparentForMouseEvents, marked_);
        // Mouse transparency does not stop the keyboard. Disabling the child also takes its
        // controls out of the tab order, while the marker accepts focus in their place.
        child_->setEnabled(!marked_);
    }
    setFocusPolicy(marked_ ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(marked_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void StuckRecordMarker::tap() {
    if (!provider_) return;
    const StuckRecordTapHandlers& h = stuckRecordTapHandlers();
    // A copy, so the record handed to a handler stays valid if the provider refreshes its list
    // while the action runs.
    const std::optional<TakiliKayit> stuck = provider_->find(table_, recordId_);
    switch (tapAction()) {
    case StuckMarkerTap::none: break;
    case StuckMarkerTap::duplicateChooser:
        if (h.openDuplicateChooser)
            h.openDuplicateChooser(this, recordId_);
        else
            showDuplicatesForStuckInvoice(this, recordId_);
        break;
    case StuckMarkerTap::renumber:
        // The renumber and stuck-sheet actions are chosen only when a record was found, so this
        // check merely protects the dereference that follows.
        if (!stuck) break;
        if (h.startRenumber)
            h.startRenumber(this, *stuck);
        else
            askRenumberDetached(this, stuck->kayit);
        break;
    case StuckMarkerTap::stuckSheet:
        if (!stuck) break;
        if (h.openStuckSheet)
            h.openStuckSheet(this, *stuck);
        else
            showStuckRecordSheet(this, *stuck);
        break;
    }
}

void StuckRecordMarker::mouseReleaseEvent(QMouseEvent* e) {
    // An unmarked marker lets the click through to QWidget, so the tile behaves as if it were not
    // wrapped.
    if (marked_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void StuckRecordMarker::keyPressEvent(QKeyEvent* e) {
    if (marked_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// Details sheet and actions

QCoro::Task<void> askRenumberDetached(QWidget* context, QString invoiceId) {
    QPointer<QWidget> screen(context);
    // The marker starts this without awaiting it, so an exception would reach nobody; it is logged
    // here. The answer itself is not used.
    try {
        QCoro::Task<bool> ask = askRenumberQuestion(screen.data(), invoiceId);
        co_await std::move(ask);
    } catch (...) {
        debugLog(QStringLiteral("[StuckRecords] renumbering failed: ") + errorText(std::current_exception()));
    }
}

namespace {
RenumberQuestion& renumberQuestionSlot() {
    static RenumberQuestion ask;
    return ask;
}
}  // namespace

void setRenumberQuestion(RenumberQuestion ask) { renumberQuestionSlot() = std::move(ask); }

QCoro::Task<bool> askRenumberQuestion(QWidget* screen, QString invoiceId) {
    // A copy: the question may be replaced while it runs.
    const RenumberQuestion ask = renumberQuestionSlot();
    // With no question installed the answer is false, the same as a question that reports nothing
    // more to do.
    if (!ask) co_return false;
    QCoro::Task<bool> asked = ask(screen, std::move(invoiceId));
    const bool again = co_await std::move(asked);
    co_return again;
}

// Goes from the invoice to its job and from there to all invoices in that job's group, then opens
// the chooser. It ends silently when there is no user, no such invoice or no job on it.
QCoro::Task<void> showDuplicatesForStuckInvoice(QWidget* context, QString invoiceId) {
    QPointer<QWidget> screen(context);
    const std::optional<QString> user = SyncEngine::instance().currentUserId();
    if (!user) co_return;
    try {
        InvoicesDao& dao = SyncEngine::instance().database().dao<InvoicesDao>();
        const std::optional<InvoicesTableData> invoice = co_await dao.findById(*user, invoiceId);
        const QString job = invoice ? invoice->jobId.value_or(QString()) : QString();
        if (job.isEmpty()) co_return;
        const std::map<QString, std::vector<InvoicesTableData>> groups = co_await dao.duplicateJobInvoices(*user);
        const auto it = groups.find(job);
        // The mark may be older than the data: if the other invoice was cancelled since the last
        // refresh, the group is gone or has one entry and there is nothing to choose. The screen
        // is checked here as well, because it may have closed during the two reads.
        if (it == groups.end() || it->second.size() < 2 || !screen) co_return;
        std::vector<DuplicateInvoiceSummary> entries;
        for (const InvoicesTableData& row : it->second)
            entries.push_back(DuplicateInvoiceSummary::fromMap(invoiceRowToDocumentMap(row)));
        // Title and client come from the tapped invoice, which may word them differently from the
        // others in the group.
        const QString title = invoice->jobTitle.value_or(QString());
        const QString client = invoice->clientName.value_or(QString());
        co_await showDuplicateJobDialog(screen.data(), entries, title, client);
    } catch (...) {
        debugLog(QStringLiteral("[StuckRecords] duplicate invoices failed: ") + errorText(std::current_exception()));
    }
}

void copyTechnicalDetails(QWidget* context, const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    // Without a widget the text is still copied; only the confirmation is left out.
    if (context)
        showSuccessToast(context, translateArgs(QStringLiteral("common.copied"),
                                                {translate(QStringLiteral("sync.copy_technical"))}));
}

QCoro::Task<void> retryStuckRecord(QWidget* context, TakiliKayit stuck) {
    QPointer<QWidget> screen(context);
    SyncEngine& engine = SyncEngine::instance();
    const bool file = stuck.islem == QLatin1String("FILE");
    // Empty means success and a text means failure. A thrown error is turned into such a text, so
    // both kinds of failure share the path below.
    std::optional<QString> result;
    try {
        result = co_await engine.retryStuckRecord(stuck);
    } catch (...) {
        result = errorText(std::current_exception());
    }
    // The retry has run by now either way; a closed screen only means that nobody is told the
    // result.
    if (!screen) co_return;
    if (!result) {
        showSuccessToast(screen, translate(QStringLiteral("sync.retry_ok")));
        co_return;
    }
    // A file record always gets the file reason with its count. For the rest the reason is worked
    // out from the error of this attempt, not from the one stored in the record, as the cause may
    // have changed.
    const StuckReason reason = file ? StuckReason{QStringLiteral("sync.reason_file_failed"), std::nullopt}
                                    : stuckReasonFor(result, stuck.islem);
    showWarningToast(screen, reasonText(stuck, reason));
}

QCoro::Task<void> runStuckRepair(QWidget* context, TakiliKayit stuck) {
    QPointer<QWidget> screen(context);
    SyncEngine& engine = SyncEngine::instance();
    // Derived from the record in the same way as the label in the sheet, so the repair that runs
    // is the one the user picked.
    const StuckRecordAction action = stuckRecordAction(stuck);
    try {
        switch (action.repair) {
        case StuckRepair::discardFiles: co_await engine.discardStuckFiles(stuck.tablo, stuck.kayit); break;
        case StuckRepair::revertToServer: {
            // A failed revert comes back as a text rather than an exception. The user sees a
            // general message and the returned text is not shown.
            const std::optional<QString> failure = co_await engine.revertToServer(stuck.tablo, stuck.kayit);
            if (failure && screen) showWarningToast(screen, translate(QStringLiteral("sync.revert_failed")));
            break;
        }
        case StuckRepair::cancelDelete: co_await engine.cancelLocalDelete(stuck.tablo, stuck.kayit); break;
        // The only repair here that asks again before it runs. Closing the sheet without an answer
        // gives an empty optional and counts as no.
        case StuckRepair::discardLocal: {
            ConfirmOptions options;
            options.confirmLabel = translate(QStringLiteral("common.delete"));
            options.showCancel = true;
            options.cancelLabel = translate(QStringLiteral("common.cancel"));
            const QString message = translate(QStringLiteral("sync.delete_local_message"));
            const QString title = translate(QStringLiteral("sync.delete_local_title"));
            const std::optional<bool> yes = co_await showConfirmSheet(screen.data(), message, title, options);
            if (yes && *yes) co_await engine.discardLocalRecord(stuck.tablo, stuck.kayit);
            break;
        }
        }
    } catch (...) {
        const QString text = errorText(std::current_exception());
        debugLog(QStringLiteral("[StuckRecords] repair failed: ") + text);
        // The log entry is written in any case; the toast needs the screen, which may have closed
        // while the repair ran.
        if (screen) showErrorToast(screen, text);
    }
}

// Offers retry first, then copying the technical text where that helps, and the destructive repair
// last. The tap callbacks hold a guarded pointer, because the screen may be gone by the time one
// of them runs.
QCoro::Task<void> showStuckRecordSheet(QWidget* context, TakiliKayit stuck) {
    const StuckReason reason = stuckReasonOf(stuck);
    QPointer<QWidget> screen(context);
    QList<ActionSheetItem> items;
    ActionSheetItem retry;
    retry.icon = QStringLiteral("refresh");
    retry.leading = sheetIcon(QStringLiteral("refresh"), Palette::primaryLight());
    retry.label = translate(QStringLiteral("common.retry"));
    // The task is dropped on purpose: the retry goes on by itself after the sheet has closed and
    // reports through a toast.
    retry.onTap = [screen, stuck] { retryStuckRecord(screen.data(), stuck); };
    items << retry;
    // A recognised reason is already explained in the subtitle. The raw error is offered only when
    // the reason is unknown and there is a text to copy.
    if (reason.key == QLatin1String("sync.reason_unknown") && reason.detail) {
        ActionSheetItem copy;
        copy.icon = QStringLiteral("content_copy");
        copy.leading = sheetIcon(QStringLiteral("content_copy"), Palette::primaryLight());
        copy.label = translate(QStringLiteral("sync.copy_technical"));
        const QString detail = *reason.detail;
        copy.onTap = [screen, detail] { copyTechnicalDetails(screen.data(), detail); };
        items << copy;
    }
    const StuckRecordAction repair = stuckRecordAction(stuck);
    ActionSheetItem fix;
    fix.icon = repair.icon;
    fix.leading = sheetIcon(repair.icon, Palette::danger());
    fix.label = translate(repair.labelKey);
    fix.destructive = true;
    fix.onTap = [screen, stuck] { runStuckRepair(screen.data(), stuck); };
    items << fix;
    ActionSheetHeader header;
    header.icon = QStringLiteral("cloud_off");
    header.title = translate(stuckTitleKey(stuck));
    header.subtitle = reasonText(stuck, reason);
    // Finishes with the sheet, not with the action: a retry or repair started from it may still be
    // running when the caller resumes.
    co_await showActionSheet(items, context, header);
}

}  // namespace qw
