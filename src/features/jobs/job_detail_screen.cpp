/*
 * Shows one job on a page that is redrawn from a JobDetailState. A load and several live streams
 * feed that state, its changed hook calls showPage, and showPage picks the spinner, the not-found
 * text or the content and then rebuilds the cards. The surrounding frame (banner, history, delete
 * button, curtain) is built once, while the cards are thrown away and made again on each redraw,
 * except for the stepper and the collect button, which move from one set of cards to the next.
 * User actions run as detached coroutines that change or reload the state instead of touching the
 * cards. Since they can outlive the page, callbacks and coroutines hold a QPointer to it and test
 * that and closed_ before going on.
 */
#include "features/jobs/job_detail_screen.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/attachments/attachment_section.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/clients/client_repo.h"
#include "features/documents/document_format.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/detail_column.h"
#include "features/framework/detail_status_pages.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/detached_prefetch.h"
#include "features/jobs/job_detail_hooks.h"
#include "features/jobs/job_detail_section_card.h"
#include "features/jobs/job_detail_tiles.h"
#include "features/jobs/job_history_style.h"
#include "features/jobs/job_history_text.h"
#include "features/jobs/job_money.h"
#include "features/jobs/job_signature_card.h"
#include "features/jobs/job_status_actions.h"
#include "features/jobs/job_status_progress.h"
#include "features/payments/job_payment_recovery.h"
#include "features/payments/payment_repo.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "features/records/payment_text.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "settings/settings_service.h"
#include "ui/amount_mask.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/date_helpers.h"
#include "ui/display/amount_hiding_curtain.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/display/record_number.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_tile.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/layout_helpers.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/job_detail_style.h"
#include "ui/style/metrics.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace JM = JobDetailMetrics;
namespace JP = JobDetailPalette;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Reads the settings on every call, so a rebuild shows amounts in the currency format set at that
// moment; a label that already exists keeps its text until then.
QString money(double amount) { return SettingsService::instance().invoiceSettings().formatMoney(amount); }

// A colour at an opacity as a role of both themes.
ColorRole tinted(const char* name, const ColorRole& color, double alpha) {
    // The opacity is applied to the dark and the light colour separately, so the result still
    // follows the theme like the role it came from.
    return ColorRole{name, withAlpha(color.dark, alpha), withAlpha(color.light, alpha)};
}

// Matching ignores case, so "card" and "CARD" give the same colour; an empty or unknown method
// falls through to the neutral one. The result refers to the palette's own role, so callers may
// keep the reference while they build a tile.
const ColorRole& methodColor(const QString& method) {
    const QString m = method.toUpper();
    if (m == QLatin1String("CASH")) return JP::cash;
    if (m == QLatin1String("CARD")) return JP::card;
    if (m == QLatin1String("TRANSFER")) return JP::transfer;
    return JP::otherMethod;
}

// Two tiles side by side, 12 apart.
QWidget* tilePair(QWidget* a, QWidget* b) {
    // The equal stretch gives both tiles the same share of the width. Adding them to the row's
    // layout also makes them children of the pair, so callers can pass tiles that have no parent
    // yet.
    auto* pair = new QWidget;
    auto* h = bareRow(pair, JM::tileGap);
    h->addWidget(a, 1);
    h->addWidget(b, 1);
    return pair;
}

// A linked record: icon tile, label, value and a chevron; muted with "jobs.record_deleted"
// when the record's id is gone but its name stayed.
QWidget* linkTile(const QString& icon, const QString& label, const QString& value, std::function<void()> onTap,
                  const char* name) {
    // Read before onTap is moved away on the next line: a moved-from std::function has an
    // unspecified content, so a later test could draw a live link as a deleted record.
    const bool live = bool(onTap);
    auto* row = new HoverTapRow(std::move(onTap));
    row->setObjectName(QString::fromLatin1(name));
    row->setProperty("recordDeleted", !live);
    auto* frame = new CardFrame(Palette::surface, Palette::border, Radius::card, row);
    bareColumn(row)->addWidget(frame);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(JM::linkTilePad, JM::linkTilePad, JM::linkTilePad, JM::linkTilePad);
    h->setSpacing(Spacing::md);
    const ColorRole& accent = live ? JP::price : Palette::textMuted;
    auto* box = new IconView(icon, IconSize::lg, accent, frame);
    box->setBox(JM::linkIconBox, live ? tinted("jobLinkTint", JP::price, JM::tintFill) : Palette::raised, Radius::card);
    h->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(label, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1, frame));
    auto* shown = new AppText(
        value, AppTextStyles::bodyMediumStrong().withColor(live ? Palette::textPrimary() : Palette::textMuted()), 2,
        frame);
    texts->addWidget(shown);
    if (!live)
        texts->addWidget(
            new AppText(tx("jobs.record_deleted"), AppTextStyles::bodySmall().withColor(JP::cost()), 1, frame));
    h->addLayout(texts, 1);
    h->addWidget(new IconView(live ? QStringLiteral("chevron_right") : QStringLiteral("link_off"), IconSize::lg,
                              Palette::textMuted, frame),
                 0, Qt::AlignVCenter);
    return row;
}

// A card tinted in a colour: fill at 10 %, border at 30 %.
CardFrame* tintCard(const ColorRole& color, const char* name, double borderAlpha = JM::tintBorder) {
    auto* card = new CardFrame(tinted("jobTintFill", color, JM::tintFill), tinted("jobTintBorder", color, borderAlpha),
                               Radius::card);
    card->setObjectName(QString::fromLatin1(name));
    return card;
}

}  // namespace

// The order of the steps matters. The status pages come first because showPage switches between
// them, then the hooks, then the state that takes the hooks, then the guard and its watch. The
// watchers start last, when everything their callbacks touch exists. The state made in the
// initialiser list is a placeholder without hooks and is replaced further down.
JobDetailScreen::JobDetailScreen(QString jobId, JobDetailDeps deps, QWidget* parent)
    : AppScaffold(tx("jobs.job_details"), new QWidget, parent),
      jobId_(std::move(jobId)),
      deps_(std::move(deps)),
      state_(this) {
    setObjectName(QStringLiteral("jobDetailScreen"));
    auto* holder = body();
    stack_ = new QStackedLayout(holder);
    const DetailStatusPages pages = addDetailStatusPages(stack_, holder, tx("common.not_found"));
    spinnerPage_ = pages.spinner;
    notFoundPage_ = pages.notFound;
    notFound_ = pages.notFoundText;

    // Works on a copy, and fills in a default only where the caller left a hook unset, so a caller
    // can replace single steps such as closing the page and keep the rest.
    JobDetailState::Hooks hooks = deps_.hooks;
    QPointer<JobDetailScreen> self(this);
    if (!hooks.markDeleteStarted)
        hooks.markDeleteStarted = [self] {
            // The guard is created further down; that works because guard_ is read when a deletion
            // starts, not when this lambda is made.
            if (self) self->guard_->markDeleteStarted();
        };
    if (!hooks.close)
        hooks.close = [self] {
            if (self) self->closePage();
        };
    if (!hooks.openInvoice)
        hooks.openInvoice = [self](const QString& invoiceId) {
            if (self) self->openDocument(invoiceId);
        };
    // Unlike the hooks above, this one wraps the caller's hook instead of giving way to it: the
    // page has to redraw on every change, and the caller is told afterwards, when the new cards
    // are in place.
    hooks.changed = [self, outer = deps_.hooks.changed] {
        if (!self || self->closed_) return;
        self->showPage();
        if (outer) outer();
    };
    JobActionDeps actions = deps_.actions;
    // Points into this screen's own deps_, so the state works on the same repository as the
    // screen's streams and deps_ has to stay in place as long as the state is in use.
    if (!actions.repo) actions.repo = &deps_.repo;
    state_ = JobDetailState(this, actions, hooks);
    // Has to follow the assignment above, because the new state starts without an id and loadJob
    // is given none as an argument.
    state_.setJobId(jobId_);

    // The watch below is handed this guard, so the guard is made first.
    guard_ = new DetailRecordGuard(this, recordKey(QStringLiteral("jobs"), jobId_),
                                   detailPageRoute(this, deps_.router, deps_.leave));
    watch_ = std::make_unique<DetailRecordWatch<Job>>(guard_, [](const Job& j) { return recordTitle(j); });
    // Card texts and several colours are resolved once, when a card is built, so a change of theme
    // or language needs new cards. Before the first job has arrived rebuildCards returns at once
    // and nothing happens.
    followThemeAndLanguage(this, [this] { rebuildCards(); });
    // The curtain finds amounts next to any known currency symbol; an earlier empty collection
    // is tried again here.
    detach(AmountMask::loadKnownSymbols(), this, QStringLiteral("[JobDetail]"));
    // No job is set yet and the state starts as loading, so this first call puts up the spinner
    // before a load or a stream can answer.
    showPage();
    startWatchers();
}

// Starts one full load and, next to it, live streams for the job, its payments and its invoice.
// Both routes end in the state, so the page needs no code of its own to merge them. Each listener
// checks the pointer and closed_ first, since a stream may still deliver while the page goes away.
void JobDetailScreen::startWatchers() {
    QPointer<JobDetailScreen> self(this);
    detach(state_.loadJob(), this, QStringLiteral("[JobDetail]"));
    watch_->start(deps_.repo.watchJob(jobId_), [self](const std::optional<Job>& shown) {
        // A missing row is not passed to the state, so the last known job stays on the page and
        // this stream does not turn it into the not-found page.
        if (!self || self->closed_ || !shown) return;
        // The banner does not exist before the first job has built the content. In that case
        // nothing is lost: buildContent reads the title from the state when it makes the banner.
        if (self->banner_) self->banner_->setRecordName(jobTitleLabel(shown->title));
        self->state_.applyJob(shown);
        // Comes after applyJob because it takes the client id from the state's job; run earlier,
        // it would still see the previous client.
        self->followClient();
    });
    // Held as a member because recovery_ is given its address and goes on using it long after this
    // method has returned. It must be filled before recovery_ is made.
    recoveryPayments_ = deps_.repo.payments();
    JobPaymentRecovery::Deps recovery;
    recovery.repo = &recoveryPayments_;
    recovery.resolveProvider = deps_.resolveProvider;
    recovery.cachedRecovery = [](const QString& id) { return cachedDetachedRecovery(id); };
    recovery_ = std::make_unique<JobPaymentRecovery>(jobId_, recovery);
    connect(recovery_.get(), &JobPaymentRecovery::changed, this, [this] { offerRecoveredPayment(); });
    paymentsStream_ = recoveryPayments_.watchJobPayments(jobId_);
    paymentsStream_.listen([self](const std::vector<JobPaymentsTableData>& rows) {
        if (!self || self->closed_) return;
        // The state gets the rows before the recovery check does, so if that check then signals a
        // detached payment, the state already holds the rows the signal is based on.
        self->state_.applyPayments(rows);
        self->recovery_->onPayments(rows);
    });
    const JobDetailHooks& links = jobDetailHooks();
    // Without the hook a stream with one empty list stands in. The listener below then runs as
    // usual and reports that the job has no invoice, so no second path is needed.
    invoiceStream_ = links.watchJobInvoice ? links.watchJobInvoice(deps_.repo, jobId_) : ListStream<Invoice>::just({});
    invoiceStream_.listen([self](const std::vector<Invoice>& rows) {
        if (!self || self->closed_) return;
        if (rows.empty())
            self->state_.applyInvoice(std::nullopt, std::nullopt);
        else
            self->state_.applyInvoice(rows.front().id, rows.front().invoiceNo);
    });
}

// closed_ is set first because a QPointer to this object is still valid while this destructor
// runs; the flag is what stops a callback that fires during the teardown. recovery_ goes before
// the payments repository it points to, and the streams are cancelled by hand so that the order
// doesn't depend on how the members are declared.
JobDetailScreen::~JobDetailScreen() {
    closed_ = true;
    recovery_.reset();
    historyStream_.cancel();
    paymentsStream_.cancel();
    invoiceStream_.cancel();
    clientStream_.cancel();
    watch_.reset();
}

// Keeps one stream on the client the job has now. The same id returns at once, so frequent job
// updates don't restart it. When the job moves from client A to client B, A's stream is cancelled
// and clientSeen_ is reset, so B's first list is skipped just as A's was. A job that lost its
// client ends with the old stream cancelled and no new one.
void JobDetailScreen::followClient() {
    const QString clientId = state_.job() ? state_.job()->clientId.value_or(QString()) : QString();
    if (clientId == followedClientId_) return;
    followedClientId_ = clientId;
    clientStream_.cancel();
    clientSeen_ = false;
    if (clientId.isEmpty()) return;
    clientStream_ = ClientRepo(deps_.repo.deps()).watchClient(clientId);
    QPointer<JobDetailScreen> self(this);
    clientStream_.listen([self](const std::vector<Client>&) {
        if (!self || self->closed_) return;
        // The first list is the client as the load read it.
        if (!self->clientSeen_) {
            self->clientSeen_ = true;
            return;
        }
        // From the second list on something about the client may have changed, for example the
        // e-mail address that decides whether the menu offers to send the invoice.
        self->state_.clientsChanged();
    });
}

// The list decides both which entries the menu has and their order. Sending the invoice needs an
// invoice and a client address: with an invoice but an empty address the menu keeps its two quote
// entries.
QStringList JobDetailScreen::menuValues() const {
    if (!state_.job()) return {};
    QStringList values{QStringLiteral("preview_quote"), QStringLiteral("quote")};
    if (state_.invoiceId() && !state_.clientEmail().isEmpty()) values << QStringLiteral("send_invoice");
    return values;
}

void JobDetailScreen::openMenu() {
    // A quote or invoice is already being prepared or sent, so the menu stays shut and no second
    // document action can be started from it.
    if (state_.documentBusy()) return;
    struct Entry {
        const char* label;
        const char* icon;
    };
    // The table is static and holds translation keys, not texts. They are translated each time the
    // menu opens, so a language change needs no new table.
    static const QHash<QString, Entry> entries = {
        {QStringLiteral("preview_quote"), {QW_TR_KEY("jobs.preview_quote"), "visibility"}},
        {QStringLiteral("quote"), {QW_TR_KEY("jobs.share_quote"), "share"}},
        {QStringLiteral("send_invoice"), {QW_TR_KEY("jobs.send_invoice_email"), "email"}},
    };
    QList<ActionSheetItem> items;
    QPointer<JobDetailScreen> self(this);
    for (const QString& value : menuValues()) {
        // A value without an entry would come back with null label and icon pointers, so a value
        // added to menuValues needs an entry here and an action in runMenuAction as well.
        const Entry e = entries.value(value);
        ActionSheetItem item;
        item.icon = QString::fromLatin1(e.icon);
        item.label = tx(e.label);
        // Takes a copy of the value because the tap comes after the loop has ended, and a weak
        // pointer because the sheet may still be open when the page is gone.
        item.onTap = [self, value] {
            if (self) self->runMenuAction(value);
        };
        items << item;
    }
    detach(showActionSheet(items, this), this, QStringLiteral("[JobDetail]"));
}

void JobDetailScreen::runMenuAction(const QString& value) {
    const std::optional<JobMenuAction> action = jobMenuActionFor(value);
    // The menu may be answered after the page was closed, and a value that maps to no action is
    // ignored instead of falling into the switch.
    if (!action || closed_) return;
    switch (*action) {
    case JobMenuAction::previewQuote: detach(state_.previewQuote(), this, QStringLiteral("[JobDetail]")); break;
    case JobMenuAction::shareQuote: detach(state_.shareQuote(), this, QStringLiteral("[JobDetail]")); break;
    case JobMenuAction::emailInvoice: detach(state_.emailInvoice(), this, QStringLiteral("[JobDetail]")); break;
    }
}

// Runs on each signal of the recovery check and turns its finding into an offer on the status
// card. Nothing to recover leaves a current offer as it is; withdrawing one is not done here.
void JobDetailScreen::offerRecoveredPayment() {
    if (closed_ || !recovery_->recoveryPayment()) return;
    const JobPaymentsTableData& payment = *recovery_->recoveryPayment();
    const std::optional<HeldDetachedPayment>& held = state_.detachedPayment();
    // The same payment is already on offer, so a repeated signal doesn't replace it or cause
    // another redraw.
    if (held && held->payment.id == payment.id) return;
    HeldDetachedPayment offer;
    // Copied into the offer, so what the page shows doesn't change when the recovery check moves
    // on to other rows.
    offer.payment = payment;
    offer.amount = recovery_->recoveryAmount();
    offer.timeText = recovery_->recoveryDateText();
    offer.unverified = recovery_->recoveryTerminalUnknown();
    // The card-reader app names this very payment; the terminal only a payment of that amount.
    offer.found = !isTerminalProviderKey(payment.provider);
    state_.offerDetachedPayment(offer);
}

void JobDetailScreen::go(const QString& location) const {
    if (deps_.go) deps_.go(location);
}

// Opens an invoice or a credit note, which share one kind of address. With a router the page is
// pushed and the job reloads once it closes. Without one the location goes to the caller's
// navigation, which gives no sign of a return, so no reload follows.
void JobDetailScreen::openDocument(const QString& invoiceId) {
    if (closed_) return;
    const QString location = QStringLiteral("/invoices/") + invoiceId;
    if (!deps_.router) {
        go(location);
        return;
    }
    // What was done to the invoice there (a refund, a payment) shows here once it is closed.
    detach(
        [](QPointer<JobDetailScreen> self, QPointer<AppRouter> router, QString location) -> QCoro::Task<void> {
            // The lambda takes everything as parameters and captures nothing. Parameters are kept
            // in the coroutine's frame, whereas captures would be gone with the closure at the end
            // of this statement, while the coroutine is still waiting.
            if (!router) co_return;
            QCoro::Task<std::optional<QVariant>> shown = router->push(location);
            co_await std::move(shown);
            // The invoice may have stayed open for a long time, and this page may have been closed
            // beneath it, so the check is repeated before the state is touched.
            if (!self || self->closed_) co_return;
            QCoro::Task<void> reload = self->state_.loadJob();
            co_await std::move(reload);
        }(this, deps_.router, location),
        this, QStringLiteral("JobDetail"));
}

// Looks up a card by object name in the current set, or gives null before the first set exists.
// The group is compared first because findChild searches the descendants and leaves out the object
// it is called on.
QWidget* JobDetailScreen::part(const QString& name) const {
    if (!cards_) return nullptr;
    if (cards_->objectName() == name) return cards_;
    return cards_->findChild<QWidget*>(name);
}

// Both places have to be changed. The state's setter stores the flag without reporting a change,
// so the curtain would not lift by itself; and with the curtain alone changed, the next showPage
// would read the old flag and hide the amounts again.
void JobDetailScreen::revealAmounts() {
    if (closed_ || !state_.amountsHidden()) return;
    state_.setAmountsHidden(false);
    if (curtain_) curtain_->setAmountsHidden(false);
}

// The one place that maps the state to what is visible. It can run any number of times: the
// content page is built on the first call that has a job, the header buttons are remade when
// needed, and the cards are rebuilt each time.
void JobDetailScreen::showPage() {
    const std::optional<Job>& job = state_.job();
    if (!job) {
        stack_->setCurrentWidget(state_.loading() ? spinnerPage_ : notFoundPage_);
        setActions({});
        // The scaffold has just dropped the buttons and deletes them, so both pointers are
        // cleared. When a job arrives later, the missing menu_ makes the code below create them
        // again.
        edit_ = nullptr;
        menu_ = nullptr;
        return;
    }
    if (!contentPage_) buildContent();
    // Edit is offered while the job can still be changed (not refunded or cancelled).
    const bool editable = !state_.caps() || state_.caps()->invoiceGate().allowed;
    // The test for menu_ covers the first pass of a job that can't be edited: editable is false
    // and edit_ is null, so the two agree, yet the menu button still has to be made. Later calls
    // with the same answer keep the existing buttons, so a redraw doesn't replace one while it is
    // being pressed.
    if (editable != bool(edit_) || !menu_) {
        // The scaffold deletes the actions it drops, so both are made again.
        edit_ = nullptr;
        if (editable) {
            edit_ = new AppButton(
                tx("common.edit"), [this] { detach(openEdit(), this, QStringLiteral("[JobDetail]")); },
                ButtonVariant::outline, ButtonSize::medium);
            edit_->setIcon(QStringLiteral("edit"));
            edit_->setObjectName(QStringLiteral("jobEditButton"));
        }
        menu_ = new AppButton(
            QString(), [this] { openMenu(); }, ButtonVariant::outline, ButtonSize::medium);
        menu_->setIcon(QStringLiteral("more_vert"));
        menu_->setButtonStyle(ButtonStyles::menuOutline());
        menu_->setObjectName(QStringLiteral("jobMenuButton"));
        menu_->setToolTip(tx("common.actions"));
        setActions(edit_ ? QList<QWidget*>{edit_, menu_} : QList<QWidget*>{menu_});
    }
    menu_->setLoading(state_.documentBusy());
    if (curtain_) curtain_->setAmountsHidden(state_.amountsHidden());
    // The cards are filled in before the page is switched in below, so the content page doesn't
    // come up with an empty middle.
    rebuildCards();
    stack_->setCurrentWidget(contentPage_);
    if (deps_.editOnOpen && !editOpened_) {
        // Set before the timer fires, because another redraw may come in between and would
        // otherwise queue a second editor. The zero timer lets the current call finish first,
        // which may itself be a step inside a load of the state; giving this as context drops the
        // call if the page is deleted before then.
        editOpened_ = true;
        QTimer::singleShot(0, this, [this] { detach(openEdit(), this, QStringLiteral("[JobDetail]")); });
    }
}

// Builds the parts that last as long as the page. cardsLayout_ marks the slot between the banner
// and the history where rebuildCards swaps its group, so the scroll area, the history and the
// banner survive every redraw.
void JobDetailScreen::buildContent() {
    const DetailColumn c = startDetailColumn(
        [this](QWidget* column) {
            banner_ = new LinkedTasksBanner(
                QStringLiteral("jobs"), jobId_, state_.job() ? jobTitleLabel(state_.job()->title) : QString(),
                [this](const QString& location) { go(location); }, deps_.todos, column);
            return banner_;
        },
        JM::sectionGap);
    QWidget* column = c.column;
    QVBoxLayout* v = c.layout;
    cardsLayout_ = c.cards;

    RecentHistorySection::Options ho;
    ho.titleKey = QStringLiteral("jobs.history");
    ho.emptyKey = QStringLiteral("jobs.no_history");
    ho.sheetTitleKey = QStringLiteral("jobs.full_history");
    ho.describe = [](const QString& note) { return jobHistoryNoteText(note); };
    ho.styles = jobHistoryStyles();
    history_ = addDetailHistory(
        c, ho, historyStream_, [this] { return deps_.repo.watchHistory(jobId_); }, QStringLiteral("JobDetail"));
    history_->setObjectName(QStringLiteral("jobHistory"));

    v->addSpacing(JM::deleteGap);
    delete_ = new AppButton(
        tx("common.delete"), [this] { detach(state_.confirmDelete(), this, QStringLiteral("[JobDetail]")); },
        ButtonVariant::outline, ButtonSize::medium, column);
    delete_->setIcon(QStringLiteral("delete"));
    delete_->setFullWidth(true);
    delete_->setObjectName(QStringLiteral("jobDeleteButton"));
    v->addWidget(delete_);
    v->addSpacing(JM::deleteGap);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(JM::pad, JM::pad, JM::pad, JM::pad);
    so.maxWidth = JM::maxWidth;
    auto* scroll = new CenteredScrollBody({column}, so);
    QPointer<JobDetailScreen> self(this);
    // The curtain wraps the scroll body and is itself the page in the stack. It starts from the
    // state's flag, since amounts may have been hidden before the content was first built.
    curtain_ = new AmountHidingCurtain(scroll, state_.amountsHidden(), [self] {
        if (self) self->revealAmounts();
    });
    contentPage_ = curtain_;
    stack_->addWidget(contentPage_);
}

// Replaces the whole group of cards instead of updating single labels, so a card is a plain
// function of the current state and can't keep a stale value. Called too early, without the
// content frame or without a job, it does nothing.
void JobDetailScreen::rebuildCards() {
    if (!cardsLayout_ || !state_.job()) return;
    if (cards_) {
        cardsLayout_->removeWidget(cards_);
        cards_->hide();
        // Deletion is deferred because the rebuild may have been triggered by a click inside one
        // of these cards, and deleting the sender during its own signal would crash. The delay
        // also leaves time to move the stepper into the new header below; it would otherwise be
        // deleted along with its old card. Until then the old group is hidden so that two sets are
        // not seen at once.
        cards_->deleteLater();
    }
    const Job& job = *state_.job();
    auto* group = new QWidget(cardsLayout_->parentWidget());
    group->setObjectName(QStringLiteral("jobDetailCards"));
    auto* v = bareColumn(group, JM::sectionGap);
    // Added to the outer column, above the two halves, so the banner runs across the full width.
    if (job.refundedAt) v->addWidget(buildRefundBanner());

    auto* columns = new QWidget(group);
    auto* row = bareRow(columns, JM::columnGap);
    auto* left = new QWidget(columns);
    auto* lv = bareColumn(left, JM::sectionGap);
    lv->addWidget(buildHeader());
    // A refunded job's area is empty and no room is kept for it; a status without buttons
    // still has its collect part.
    if (!job.refundedAt) lv->addWidget(buildStatusArea());
    lv->addWidget(buildPricing());
    lv->addWidget(buildPayments());
    if (job.taxDeductible) lv->addWidget(buildTax());
    lv->addWidget(buildUsedProducts());
    // Takes up the spare height when this column is the shorter one; without it the layout would
    // spread the cards apart.
    lv->addStretch(1);
    auto* right = new QWidget(columns);
    auto* rv = bareColumn(right, JM::sectionGap);
    rv->addWidget(buildSchedule());
    rv->addWidget(buildLinks());
    if (!job.notes.isEmpty()) rv->addWidget(buildNotes());
    if (!job.images.isEmpty() || !job.pdfs.isEmpty()) {
        auto* files = new AttachmentSection(job.images, job.pdfs, jobFileLabel(job.title, job.id), right);
        files->setObjectName(QStringLiteral("jobAttachments"));
        rv->addWidget(files);
    }
    rv->addWidget(buildInvoice());
    rv->addWidget(buildSignature());
    rv->addStretch(1);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    v->addWidget(columns);
    // From here on part() searches the new group; during the build above it would still have found
    // the old cards.
    cards_ = group;
    cardsLayout_->addWidget(group);
}

// Collects what the status buttons need: a copy of the job, the detached payment on offer and
// callbacks into the state. The parts are factories, so the shared builder decides where the
// notice and the collect button go while this page decides what they are. The callbacks go through
// a weak pointer since a button's action may end after the page has gone.
QWidget* JobDetailScreen::buildStatusArea() {
    const Job& job = *state_.job();
    StatusActionsInput input;
    input.job = job;
    input.repo = &deps_.repo;
    QPointer<JobDetailScreen> self(this);
    input.changeStatus = [self](const QString& target) {
        if (self) detach(self->state_.changeStatus(target), self, QStringLiteral("[JobDetail]"));
    };
    input.reload = [self] {
        if (self) detach(self->state_.loadJob(), self, QStringLiteral("[JobDetail]"));
    };
    input.detached = state_.detachedPayment();
    input.detachedBusy = state_.detachedBusy();
    input.reattach = [self] {
        if (self) detach(self->state_.reattachDetachedPayment(), self, QStringLiteral("[JobDetail]"));
    };
    input.markNotReceived = [self] {
        if (self) detach(self->state_.closeDetachedNotReceived(), self, QStringLiteral("[JobDetail]"));
    };
    StatusActionsParts parts;
    parts.detachedNotice = [](const DetachedNoticeArgs& args, QWidget* parent) -> QWidget* {
        return new DetachedPaymentNotice(args.amountText, args.timeText, args.unverified, args.found, args.notReceived,
                                         parent);
    };
    parts.collectButton = [self](const CollectButtonArgs& args, QWidget* parent) -> QWidget* {
        const JobDetailHooks& links = jobDetailHooks();
        // Null tells the builder to leave the collect button out, which is also what happens when
        // no module has supplied one.
        if (!self || !links.collectButton) return nullptr;
        // One button for the page's life: its watches and a running action survive the cards'
        // rebuilds, which follow every payment change.
        self->collect_ = links.collectButton(self->collect_.data(), args, self->deps_.repo, self.data(), parent);
        return self->collect_.data();
    };
    QWidget* actions = buildStatusActions(input, parts, nullptr);
    actions->setObjectName(QStringLiteral("jobStatusActions"));
    // The whole area is locked while a status change runs, so a second change can't be started
    // from it. The flag is read at build time; the next rebuild after the change makes an enabled
    // area.
    actions->setEnabled(!state_.statusChanging());
    return actions;
}

// Builds the top card with status tile, title, chips, description and stepper. Everything in it is
// new on each call except the stepper, which is taken over from the previous header.
QWidget* JobDetailScreen::buildHeader() {
    const Job& job = *state_.job();
    auto* card = new CardFrame(Palette::surface, Palette::border, JM::headerRadius);
    card->setObjectName(QStringLiteral("jobHeader"));
    card->setShadows(subtleCardShadows);
    auto* column = new QVBoxLayout(card);
    const QMargins room = card->shadowRoom();
    // The frame reserves room at its edges for the shadow, so that room is added to the normal
    // padding on each side; with the padding alone the content would sit too close to the visible
    // edge.
    column->setContentsMargins(room.left() + Spacing::xl, room.top() + Spacing::xl, room.right() + Spacing::xl,
                               room.bottom() + Spacing::xl);
    column->setSpacing(JM::stepperGap);
    auto* outer = new QHBoxLayout;
    outer->setSpacing(Spacing::lg);
    column->addLayout(outer);
    // Both variants are fetched so the status colour can act as a role and be tinted for either
    // theme. The pill further down takes the plain colour of the current theme, which is fine
    // because a theme change rebuilds the cards.
    const QColor dark = jobStatusColor(job.status, true);
    const QColor light = jobStatusColor(job.status, false);
    const ColorRole status{"jobHeaderStatus", dark, light};
    auto* tile = new IconView(jobStatusIcon(job.status), JM::statusIcon, status, card);
    tile->setBox(JM::statusTile, tinted("jobHeaderStatusTint", status, JM::statusTint), JM::statusTileRadius);
    outer->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::sm);
    auto* title = new AppText(labelOrUnknown(job.title), AppTextStyles::titleLarge(), JM::headerTitleLines, card);
    title->setObjectName(QStringLiteral("jobHeaderTitle"));
    texts->addWidget(title);
    auto* chips = new WrapLayout(Spacing::sm, JM::chipRunGap, nullptr);
    auto* pill = new StatusPill(jobStatusLabel(job.status), status(), {}, card);
    pill->setObjectName(QStringLiteral("jobHeaderStatusChip"));
    chips->addWidget(pill);
    if (job.recordNo) chips->addWidget(new JobNumberPill(job.recordNo, card));
    texts->addLayout(chips);
    if (!job.description.isEmpty()) {
        auto* description =
            new AppText(job.description, AppTextStyles::bodyMediumSecondary(), JM::descriptionLines, card);
        description->setObjectName(QStringLiteral("jobHeaderDescription"));
        texts->addWidget(description);
    }
    outer->addLayout(texts, 1);
    // One stepper lives across rebuilds, so its fill animates from the last status.
    if (!progress_) {
        progress_ = new JobStatusProgress(job.status, card);
    } else {
        // Moving the stepper to the new card rescues it from the old one, which is waiting to be
        // deleted, so this must happen for every status, even one that doesn't show it. Qt hides a
        // widget when its parent changes, which is why show is called again below.
        progress_->setParent(card);
        progress_->setStatus(job.status);
    }
    // A negative index means that the status has no place among the steps. The stepper then stays
    // a hidden child outside the layout, takes no space, and is ready if the job returns to a
    // normal status.
    if (jobStatusStepIndex(job.status) >= 0) {
        column->addWidget(progress_);
        progress_->show();
    } else {
        progress_->hide();
    }
    return card;
}

QWidget* JobDetailScreen::buildRefundBanner() {
    const Job& job = *state_.job();
    auto* card = tintCard(JP::refund, "jobRefundBanner", JM::refundBorder);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(QStringLiteral("assignment_return"), IconSize::xl, JP::refund, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    // What is left of the price tells the two cases apart: a job with 70 left after a refund of 30
    // reads as partly refunded, one with 0 left as refunded.
    auto* title = new AppText(job.price > 0 ? tx("jobs.refunded_partially") : tx("jobs.refunded_badge"),
                              AppTextStyles::bodyMediumStrong().withWeight(700), 0, card);
    title->setObjectName(QStringLiteral("jobRefundTitle"));
    texts->addWidget(title);
    texts->addWidget(new AppText(translateArgs(QStringLiteral("jobs.history_refunded"), {money(job.refundedAmount)}),
                                 AppTextStyles::bodyMedium(), 0, card));
    texts->addWidget(new AppText(tx("jobs.refunded_locked"), AppTextStyles::bodySmall(), 0, card));
    if (state_.creditNoteId()) {
        // Copied for the tap, because the state may hold another credit note or none by then.
        // Capturing this is enough here: the link is a child of the page and can't be tapped after
        // it is gone.
        const QString noteId = *state_.creditNoteId();
        auto* link = new HoverTapRow([this, noteId] { openDocument(noteId); }, card);
        link->setObjectName(QStringLiteral("jobCreditNoteLink"));
        auto* lh = bareRow(link, Spacing::xs);
        lh->addWidget(new IconView(QStringLiteral("assignment_return"), IconSize::sm, JP::refund, link));
        lh->addWidget(new AppText(tx("invoices.open_credit_note"),
                                  AppTextStyles::bodyMediumStrong().withWeight(700).withColor(JP::refund()), 1, link));
        lh->addStretch(1);
        texts->addWidget(link);
    }
    h->addLayout(texts, 1);
    return card;
}

QWidget* JobDetailScreen::buildPricing() {
    const Job& job = *state_.job();
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(JM::tileGap);
    v->addWidget(tilePair(
        new JobDetailStatTile(QStringLiteral("sell"), tx("jobs.price"), money(job.price), JP::price, "jobPrice"),
        new JobDetailStatTile(QStringLiteral("shopping_cart"), tx("common.cost"), money(job.cost), JP::cost,
                              "jobCost")));
    // A profit of exactly 0 gets the upward arrow and the profit colour; a negative one gets the
    // downward arrow and the colour of the cost tile.
    const double profit = jobProfit(job);
    // Not a number counts as a loss.
    const bool up = profit >= 0;
    const ColorRole& color = up ? JP::profit : JP::cost;
    auto* box = tintCard(color, "jobProfit");
    box->setProperty("profitUp", up);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    h->setSpacing(Spacing::sm);
    h->addWidget(
        new IconView(up ? QStringLiteral("trending_up") : QStringLiteral("trending_down"), IconSize::lg, color, box));
    h->addWidget(new AppText(tx("jobs.profit"), AppTextStyles::bodyMediumStrong().withColor(color()), 1, box), 1);
    auto* value = new AppText(money(profit), AppTextStyles::titleMedium().withWeight(700).withColor(color()), 1, box);
    value->setObjectName(QStringLiteral("jobProfitValue"));
    h->addWidget(value);
    v->addWidget(box);
    auto* card = new JobDetailSectionCard(tx("jobs.pricing"), QStringLiteral("payments"), {body});
    card->setObjectName(QStringLiteral("jobPricingSection"));
    return card;
}

// Shows one tile per payment method with its confirmed total, then the references of the payment
// providers. A job without confirmed payments still gets one tile, for the method stored on the
// job.
QWidget* JobDetailScreen::buildPayments() {
    const Job& job = *state_.job();
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(Spacing::sm);
    QList<MethodTotal> totals = confirmedTotalsByMethod(state_.payments());
    // Has to be read before the fallback is appended. Afterwards the list is no longer empty, and
    // the tile would show an amount of 0 as if a payment had been made.
    const bool withAmounts = !totals.isEmpty();
    if (totals.isEmpty()) {
        const QString stored = job.paymentMethod.trimmed().toUpper();
        // A stored method of " card " becomes a CARD tile without an amount, and an empty one
        // counts as CASH.
        totals.append(MethodTotal{stored.isEmpty() ? QStringLiteral("CASH") : stored, 0});
    }
    for (const MethodTotal& total : totals) {
        const ColorRole& color = methodColor(total.method);
        auto* tile = tintCard(color, "jobMethodTile");
        tile->setProperty("method", total.method);
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(JM::linkTilePad, JM::linkTilePad, JM::linkTilePad, JM::linkTilePad);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(paymentMethodIcon(total.method), JM::methodIcon, color, tile));
        h->addWidget(new AppText(paymentMethodLabel(total.method), AppTextStyles::bodyMediumStrong(), 1, tile), 1);
        if (withAmounts) {
            auto* amount = new AppText(money(total.amount), AppTextStyles::bodyMediumStrong().withWeight(700), 1, tile);
            amount->setObjectName(QStringLiteral("jobMethodAmount"));
            h->addWidget(amount);
        }
        v->addWidget(tile);
    }
    for (const QString& ref : providerReferences(state_.payments())) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("jobProviderRef"));
        auto* h = bareRow(line, Spacing::xs);
        h->addWidget(new IconView(QStringLiteral("sell"), IconSize::xs, Palette::textMuted, line), 0, Qt::AlignTop);
        h->addWidget(new AppText(translateArgs(QStringLiteral("payments.provider_ref"), {ref}),
                                 AppTextStyles::bodySmall().withColor(Palette::textMuted()), 2, line),
                     1);
        v->addWidget(line);
    }
    auto* card = new JobDetailSectionCard(tx("common.payment_method"), QStringLiteral("payment"), {body});
    card->setObjectName(QStringLiteral("jobPaymentsSection"));
    return card;
}

QWidget* JobDetailScreen::buildTax() {
    const Job& job = *state_.job();
    const SettingsService& settings = SettingsService::instance();
    // The formatter is passed in, so the helper chooses which rate applies and the settings decide
    // how it is written. Capturing settings by reference is fine, as it refers to the
    // application-wide instance.
    const QString rate = jobTaxRateText(job, [&settings](double r) { return settings.formatTaxRate(r); });
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->addWidget(tilePair(new JobDetailInfoRow(QStringLiteral("percent"), tx("jobs.tax_rate"), rate, "jobTaxRate"),
                          new JobDetailInfoRow(QStringLiteral("calculate"), tx("jobs.tax_amount"), money(job.taxAmount),
                                               "jobTaxAmount")));
    auto* card = new JobDetailSectionCard(tx("jobs.tax_section"), QStringLiteral("receipt"), {body});
    card->setObjectName(QStringLiteral("jobTaxSection"));
    return card;
}

// Lists the used stock items and then the manual cost. The two are independent: a job with a
// manual cost and no items shows the empty notice first and the cost row beneath it.
QWidget* JobDetailScreen::buildUsedProducts() {
    const Job& job = *state_.job();
    const SettingsService& settings = SettingsService::instance();
    // A local copy that rateText below captures by reference, so rateText must not be kept beyond
    // this method.
    const InvoiceSettings doc = settings.invoiceSettings();
    const int decimals = settings.decimalPlaces();
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(JM::tileGap);
    if (job.usedItems.isEmpty()) {
        auto* empty = new CardFrame(Palette::raised, Palette::border, Radius::card);
        empty->setObjectName(QStringLiteral("jobNoProducts"));
        auto* h = new QHBoxLayout(empty);
        h->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        h->addWidget(new IconView(QStringLiteral("inventory_2"), IconSize::lg, Palette::textMuted, empty));
        h->addWidget(new AppText(tx("jobs.no_products_used"), AppTextStyles::bodyMediumSecondary(), 0, empty), 1);
        v->addWidget(empty);
    }
    const auto rateText = [&doc](double r) { return doc.formatPercentNumber(r); };
    for (const JobUsedItem& item : job.usedItems) {
        const QString itemId = item.id;
        // An item without an id has no inventory page to open. It gets an empty callback and,
        // further down, no chevron, so the row doesn't look as if it could be tapped.
        auto* row = new HoverTapRow(itemId.isEmpty() ? std::function<void()>()
                                                     : [this, itemId] { go(QStringLiteral("/inventory/") + itemId); });
        row->setObjectName(QStringLiteral("jobUsedItem"));
        auto* h = bareRow(row, Spacing::md);
        auto* box = new IconView(QStringLiteral("inventory_2"), IconSize::lg, JP::price, row);
        box->setBox(JM::itemIconBox, tinted("jobItemTint", JP::price, JM::tintFill), JM::itemIconRadius);
        h->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Spacing::xxs);
        texts->addWidget(new AppText(item.name, AppTextStyles::bodyMediumStrong(), 2, row));
        // Its prices must stay readable: shown whole in two lines, else scrolling on one.
        auto* detail = new FittingText(usedItemDetailLine(item, job.taxRate, money, rateText),
                                       AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2, row);
        detail->setObjectName(QStringLiteral("jobUsedItemDetail"));
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        // The total is worked out with the number of decimals from the settings, the same source
        // the money format comes from.
        auto* total = new AppText(money(usedItemTotal(item, decimals)),
                                  AppTextStyles::bodyMediumStrong().withWeight(700).withColor(JP::price()), 1, row);
        total->setObjectName(QStringLiteral("jobUsedItemTotal"));
        h->addWidget(total, 0, Qt::AlignVCenter);
        if (!itemId.isEmpty())
            h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row), 0,
                         Qt::AlignVCenter);
        v->addWidget(row);
    }
    if (job.manualCost > 0) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("jobManualCost"));
        auto* h = bareRow(row, Spacing::md);
        auto* box = new IconView(QStringLiteral("build"), IconSize::lg, JP::refund, row);
        box->setBox(JM::itemIconBox, tinted("jobManualTint", JP::refund, JM::tintFill), JM::itemIconRadius);
        h->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Spacing::xxs);
        texts->addWidget(new AppText(tx("jobs.manual_cost"), AppTextStyles::bodyMediumStrong(), 2, row));
        // The job's rate stands in only when the manual cost has no rate of its own. With a job
        // rate of 20, an absent rate shows 20, while a stored rate of 0 stays 0.
        texts->addWidget(new AppText(settings.formatTaxRate(job.manualCostTaxRate.value_or(job.taxRate)),
                                     AppTextStyles::hint(), 1, row));
        h->addLayout(texts, 1);
        h->addWidget(new AppText(money(job.manualCost),
                                 AppTextStyles::bodyMediumStrong().withWeight(700).withColor(JP::price()), 1, row),
                     0, Qt::AlignVCenter);
        v->addWidget(row);
    }
    auto* card = new JobDetailSectionCard(tx("jobs.used_products"), QStringLiteral("inventory_2"), {body});
    card->setObjectName(QStringLiteral("jobUsedProducts"));
    return card;
}

QWidget* JobDetailScreen::buildSchedule() {
    const Job& job = *state_.job();
    // A date that isn't set becomes a dash, so both tiles stay in place and the pair keeps its
    // shape for a job that is not finished yet.
    auto dateText = [](const std::optional<Instant>& at) { return at ? shortDateTimeText(*at) : QStringLiteral("-"); };
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(JM::tileGap);
    v->addWidget(tilePair(new JobDetailInfoRow(QStringLiteral("event"), tx("jobs.scheduled_date"),
                                               dateText(job.scheduledDate), "jobScheduled"),
                          new JobDetailInfoRow(QStringLiteral("event_available"), tx("jobs.completed_date"),
                                               dateText(job.completedDate), "jobCompleted")));
    // An absent unit and an empty one are treated alike. Passing the test means the optional holds
    // a value, so it can be dereferenced in the call below.
    if (!job.unit.value_or(QString()).isEmpty())
        v->addWidget(new JobDetailInfoRow(QStringLiteral("door_front"), tx("jobs.unit"), *job.unit, "jobUnit"));
    auto* card = new JobDetailSectionCard(tx("jobs.schedule"), QStringLiteral("calendar_today"), {body});
    card->setObjectName(QStringLiteral("jobScheduleSection"));
    return card;
}

QWidget* JobDetailScreen::buildLinks() {
    const Job& job = *state_.job();
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(JM::tileGap);
    // Covers three cases for client, vehicle and property. With an id the tile opens the record;
    // with a name but no id it is drawn as a deleted record; with neither there is no tile. For
    // example, a client id of "c1" leads to "/clients/c1".
    auto add = [&](const std::optional<QString>& id, const QString& name, const char* icon, const char* label,
                   const char* path, const char* objectName) {
        const QString recordId = id.value_or(QString());
        if (recordId.isEmpty() && name.isEmpty()) return;
        // Left empty when there is no id: linkTile takes an empty callback as the sign that the
        // record is gone.
        std::function<void()> tap;
        if (!recordId.isEmpty()) tap = [this, target = QString::fromLatin1(path) + recordId] { go(target); };
        v->addWidget(linkTile(QString::fromLatin1(icon), tx(label), name, std::move(tap), objectName));
    };
    add(job.clientId, job.clientName, "person", "common.client", "/clients/", "jobClientLink");
    add(job.vehicleId, job.vehicleInfo, "directions_car", "common.vehicle", "/vehicles/", "jobVehicleLink");
    add(job.propertyId, job.propertyInfo, "home", "common.property", "/properties/", "jobPropertyLink");
    auto* card = new JobDetailSectionCard(tx("jobs.linked_records"), QStringLiteral("link"), {body});
    card->setObjectName(QStringLiteral("jobLinksSection"));
    return card;
}

QWidget* JobDetailScreen::buildNotes() {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    auto* box = new CardFrame(Palette::surface, Palette::border, Radius::card);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(JM::linkTilePad, JM::linkTilePad, JM::linkTilePad, JM::linkTilePad);
    // The text can be selected, so a phone number or an access note can be copied without opening
    // the editor.
    QLabel* notes = selectableText(state_.job()->notes, AppTextStyles::bodyMedium());
    notes->setObjectName(QStringLiteral("jobNotesText"));
    bl->addWidget(notes);
    v->addWidget(box);
    auto* card = new JobDetailSectionCard(tx("common.notes"), QStringLiteral("note"), {body});
    card->setObjectName(QStringLiteral("jobNotesSection"));
    return card;
}

// Chooses one of three contents: a link to the existing invoice, a button to create one, or a
// plain sentence where the caller offers no way to create it. The link comes first, so a job that
// has an invoice shows no create button.
QWidget* JobDetailScreen::buildInvoice() {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    if (state_.hasInvoice() && state_.invoiceId()) {
        const QString id = *state_.invoiceId();
        const QString number = state_.invoiceNumber().value_or(QString());
        v->addWidget(linkTile(
            QStringLiteral("receipt_long"), tx("invoices.invoice"), number.isEmpty() ? tx("invoices.invoice") : number,
            [this, id] { go(QStringLiteral("/invoices/") + id); }, "jobInvoiceLink"));
    } else if (deps_.createInvoice) {
        // The gate shapes the look of the button and doesn't disable it: a tap on a refused job
        // leads to the dialog that gives the reason. Unknown capabilities count as allowed, the
        // same rule createInvoice applies. The filled style is kept for a job that is DONE and may
        // be invoiced, where this is the natural next step.
        const JobGate gate = state_.caps() ? state_.caps()->invoiceGate() : JobGate::allow();
        const bool primary = gate.allowed && state_.job()->status.toUpper() == QLatin1String("DONE");
        auto* create = new AppButton(
            tx("jobs.create_invoice"), [this] { detach(createInvoice(), this, QStringLiteral("[JobDetail]")); },
            primary ? ButtonVariant::primary : ButtonVariant::outline, ButtonSize::medium, body);
        create->setIcon(QStringLiteral("receipt"));
        create->setFullWidth(true);
        create->setObjectName(QStringLiteral("jobCreateInvoice"));
        create->setProperty("primary", primary);
        v->addWidget(create);
    } else {
        auto* none = new AppText(tx("jobs.no_invoice"), AppTextStyles::bodyMediumSecondary(), 0, body);
        none->setObjectName(QStringLiteral("jobNoInvoice"));
        v->addWidget(none);
    }
    auto* card = new JobDetailSectionCard(tx("jobs.invoice_section"), QStringLiteral("receipt"), {body});
    card->setObjectName(QStringLiteral("jobInvoiceSection"));
    return card;
}

QWidget* JobDetailScreen::buildSignature() {
    const Job& job = *state_.job();
    JobSignatureCard::Options options;
    options.onSign = [this] { detach(captureSignature(), this, QStringLiteral("[JobDetail]")); };
    options.onRemove = [this] { detach(removeSignature(), this, QStringLiteral("[JobDetail]")); };
    // Holds the address this card was built with; a new signature brings a rebuild and with it a
    // new callback.
    options.onOpen = [this, address = job.signatureUrl] {
        if (!address.isEmpty()) showPhotoViewer(this, address, std::nullopt, QStringLiteral("job_signature"));
    };
    auto* card = new JobSignatureCard(options);
    card->setObjectName(QStringLiteral("jobSignature"));
    card->setSignature(job.signatureUrl, job.signedAt);
    // The busy flag lives on the screen because a redraw in the middle of signing makes a new
    // card, which would otherwise come up ready for input.
    card->setBusy(signatureBusy_);
    return card;
}

// Called when a signature action starts and again when it ends. The end clears the busy mark and
// leaves the amounts hidden, so lifting the curtain stays a deliberate tap.
void JobDetailScreen::setSignatureBusy(bool busy) {
    if (closed_) return;
    signatureBusy_ = busy;
    // A new signature masks the money until someone taps the curtain: the customer is
    // looking at the screen while signing.
    if (busy) {
        // The state is set as well as the curtain, because the next showPage copies the state's
        // flag to the curtain and would uncover the amounts.
        state_.setAmountsHidden(true);
        if (curtain_) curtain_->setAmountsHidden(true);
    }
    // Looked up by name each time, since the card that was there when the action started may have
    // been replaced by a rebuild.
    if (auto* card = qobject_cast<JobSignatureCard*>(part(QStringLiteral("jobSignature")))) card->setBusy(busy);
}

// Bundles what capturing and removing a signature share. setBusy holds a weak pointer because it
// is called from a coroutine that may finish after the page has closed.
JobSignatureDeps JobDetailScreen::signatureDeps() {
    JobSignatureDeps d;
    d.repo = deps_.repo;
    d.showPad = deps_.showSignaturePad;
    d.actions = deps_.actions;
    d.setBusy = [self = QPointer<JobDetailScreen>(this)](bool busy) {
        if (self) self->setSignatureBusy(busy);
    };
    return d;
}

QCoro::Task<void> JobDetailScreen::captureSignature() {
    // A second tap while a signature is being stored or removed is dropped here, so the two
    // actions can't overlap.
    if (closed_ || signatureBusy_ || !state_.job()) co_return;
    QPointer<JobDetailScreen> self(this);
    QCoro::Task<std::optional<QString>> capturing = captureJobSignature(self.data(), *state_.job(), signatureDeps());
    const std::optional<QString> stored = co_await std::move(capturing);
    // No value means that no signature was stored, so there is nothing new to read and the reload
    // is skipped.
    if (!stored || !self || self->closed_) co_return;
    auto reload = self->state_.loadJob();
    co_await std::move(reload);
}

QCoro::Task<void> JobDetailScreen::removeSignature() {
    if (closed_ || signatureBusy_ || !state_.job()) co_return;
    QPointer<JobDetailScreen> self(this);
    QCoro::Task<bool> removing = removeJobSignature(self.data(), *state_.job(), signatureDeps());
    const bool removed = co_await std::move(removing);
    // The job is read again after a removal that went through; otherwise the card keeps showing
    // the signature that is still there.
    if (!removed || !self || self->closed_) co_return;
    auto reload = self->state_.loadJob();
    co_await std::move(reload);
}

// Uses the caller's editor if there is one, else the add-job screen through the router. The job is
// read again after the editor closes whatever its outcome, because neither branch looks at a
// result.
QCoro::Task<void> JobDetailScreen::openEdit() {
    QPointer<JobDetailScreen> self(this);
    if (deps_.edit) {
        auto edit = deps_.edit(jobId_);
        co_await std::move(edit);
    } else if (deps_.router) {
        auto edit = AddJobScreen::open(*deps_.router, jobId_);
        co_await std::move(edit);
    }
    if (!self || self->closed_) co_return;
    auto reload = self->state_.loadJob();
    co_await std::move(reload);
}

// Runs the whole way from the button to the finished invoice: check the gate, let the caller
// create it, reload, show the invoice, reload once more. After each wait the members are reached
// through self, since the page may have been deleted in the meantime.
QCoro::Task<void> JobDetailScreen::createInvoice() {
    if (!state_.job() || !deps_.createInvoice) co_return;
    QPointer<JobDetailScreen> self(this);
    const JobGate gate = state_.caps() ? state_.caps()->invoiceGate() : JobGate::allow();
    if (!gate.allowed) {
        // A refusal ends here with its explanation, before the caller's invoice screen is opened.
        auto shown = state_.showPaymentLock(gate);
        co_await std::move(shown);
        co_return;
    }
    auto open = deps_.createInvoice(jobId_);
    const std::optional<QString> invoiceId = co_await std::move(open);
    if (!self || self->closed_) co_return;
    // Runs even if no invoice came back. When one did, the job page beneath the invoice already
    // shows the link before the invoice page covers it.
    auto reload = self->state_.loadJob();
    co_await std::move(reload);
    // The new invoice's page follows; the job reloads again when it closes.
    if (!invoiceId || invoiceId->isEmpty() || !self || self->closed_) co_return;
    // The caller's own way of opening an invoice goes before the router. With neither, no page was
    // shown, so the coroutine ends without the second reload.
    if (self->deps_.openInvoice) {
        auto shown = self->deps_.openInvoice(*invoiceId);
        co_await std::move(shown);
    } else if (self->deps_.router) {
        auto shown = self->deps_.router->push(QStringLiteral("/invoices/") + *invoiceId);
        co_await std::move(shown);
    } else {
        co_return;
    }
    if (!self || self->closed_) co_return;
    auto again = self->state_.loadJob();
    co_await std::move(again);
}

// The route is worked out afresh at closing time and popped only while this page is on top;
// otherwise the pop would close whatever page lies above it.
void JobDetailScreen::closePage() {
    GuardedRoute route = detailPageRoute(this, deps_.router, deps_.leave);
    if (route.isTop()) route.pop();
}

}  // namespace qw
