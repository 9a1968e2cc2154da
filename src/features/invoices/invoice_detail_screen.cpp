/*
 * Shows one document as a page of cards and keeps it in step with the database. InvoiceDetailState
 * holds the loaded document and carries out the actions, while the screen passes it hooks and
 * redraws when its `changed` hook fires. Table watchers trigger reloads; a redraw goes through
 * showPage, which picks the spinner, the not-found page or the content, and then through
 * rebuildCards, which replaces the whole group of cards. The height of the action buttons is
 * settled afterwards, from the laid-out positions. Asynchronous work runs detached, so callbacks
 * check a QPointer to the page, its `closed_` flag or both before they touch it.
 */
#include "features/invoices/invoice_detail_screen.h"

#include "core/async.h"
#include "core/log.h"
#include "core/money.h"
#include "core/tr_key.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/table_watch.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/detail_column.h"
#include "features/framework/detail_status_pages.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/records/invoice_status_color.h"
#include "features/records/job_row.h"
#include "features/records/payment_text.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/column_layouts.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/detail_tiles.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_tile.h"
#include "ui/layout_helpers.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/invoice_detail_style.h"
#include "ui/style/metrics.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace IM = InvoiceDetailMetrics;

namespace {

const QString kTag = QStringLiteral("[InvoiceDetail]");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Alpha is applied to the dark and the light variant separately, so the result is again a role
// with a colour for each theme.
ColorRole tinted(const char* name, const ColorRole& color, double alpha) {
    return ColorRole{name, withAlpha(color.dark, alpha), withAlpha(color.light, alpha)};
}

// A card tinted in a colour: fill at 10 %, border at 30 %.
CardFrame* tintCard(const ColorRole& color, const char* name) {
    auto* card = new CardFrame(tinted("invoiceTintFill", color, IM::boxTint),
                               tinted("invoiceTintBorder", color, IM::boxBorder), Radius::card);
    card->setObjectName(QString::fromLatin1(name));
    return card;
}

// `inner` may be null, which gives an empty box with just the margins.
QWidget* padded(QWidget* inner, int spacing = IM::rowGap) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(spacing);
    if (inner) v->addWidget(inner);
    return body;
}

// A labelled value, tappable when `onTap` is given.
QWidget* valueRow(const QString& icon, const QString& label, const QString& value, std::function<void()> onTap,
                  const char* name) {
    // Read before onTap is moved into the row; after the move the function's state is unspecified
    // and could not be tested.
    const bool live = bool(onTap);
    auto* row = new HoverTapRow(std::move(onTap));
    row->setObjectName(QString::fromLatin1(name));
    row->setProperty("tappable", live);
    auto* h = bareRow(row, Spacing::md);
    h->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    h->addWidget(new IconView(icon, IconSize::lg, live ? Palette::primary : Palette::textMuted, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(label, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1, row));
    auto* shown = new AppText(value, AppTextStyles::bodyMediumStrong(), 2, row);
    // The value gets a name of its own derived from the row's, for example "invoiceDueRowValue"
    // inside "invoiceDueRow".
    shown->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    texts->addWidget(shown);
    h->addLayout(texts, 1);
    if (live)
        h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row), 0,
                     Qt::AlignVCenter);
    return row;
}

QString dateText(const std::optional<Instant>& at) { return at ? formatShortDate(at->toLocal()) : QString(); }

// The counter sale's failure codes read as sentences; none when the note is something else.
std::optional<QString> saleFailureNote(const QString& trimmed) {
    // The trimmed note has to equal the code exactly; a sentence that merely contains a code is
    // left alone.
    if (trimmed == QLatin1String("stock_deduct_failed")) return tx("pos.history_stock_deduct_failed");
    if (trimmed == QLatin1String("stock_restore_failed")) return tx("pos.history_stock_restore_failed");
    if (trimmed == QLatin1String("payment_row_failed")) return tx("pos.history_payment_row_failed");
    return std::nullopt;
}

// The failure codes hold neither JSON nor a dot, so invoiceHistoryNoteText would return them raw;
// that is why they are looked up first. Its result is computed in either case, because value_or
// evaluates its argument before the choice.
QString historyNote(const QString& note) {
    return saleFailureNote(note.trimmed()).value_or(invoiceHistoryNoteText(note));
}

// Uses the note itself as the entry's title, with the general "notes" word for a blank one. Unlike
// historyNote, it does not interpret translation keys or JSON.
QString noteEntryTitle(const QString& note) {
    const QString trimmed = note.trimmed();
    if (trimmed.isEmpty()) return tx("common.notes");
    return saleFailureNote(trimmed).value_or(trimmed);
}

// Missing, null and non-object details all give an empty string. A value that is not text is
// written as JSON, so the number 17 gives "17".
QString detailText(const Json& details, const char* key) {
    if (!details.is_object() || !details.contains(key) || details[key].is_null()) return {};
    return details[key].is_string() ? QString::fromStdString(details[key].get<std::string>())
                                    : QString::fromStdString(details[key].dump());
}

}  // namespace

// The map is built once, on first use, and shared from then on. It stores functions instead of
// finished texts, so translate runs when an entry is worded and not when the map is made.
const HistoryEntryStyles& invoiceHistoryStyles() {
    static const HistoryEntryStyles styles = [] {
        // Fixed accents: the same in both themes.
        const QColor green = Palette::success.light;
        const QColor blue = Palette::primary.light;
        const QColor amber = Palette::warning.light;
        const QColor red = Palette::danger.light;
        // The returned function keeps the pointer and not a copy of the text, so `key` has to be a
        // string literal or something else that lives as long as the program.
        auto fixed = [](const char* key) { return [key](const Json&) { return translate(QString::fromLatin1(key)); }; };
        HistoryEntryStyles s;
        s.insert(QStringLiteral("created"),
                 {QStringLiteral("add_circle_outline"), green, fixed(QW_TR_KEY("invoices.history_created"))});
        s.insert(QStringLiteral("updated"),
                 {QStringLiteral("edit"), blue, fixed(QW_TR_KEY("invoices.history_updated"))});
        s.insert(QStringLiteral("status_change"),
                 {QStringLiteral("swap_horiz"), amber, fixed(QW_TR_KEY("invoices.status_changed"))});
        s.insert(QStringLiteral("payment"), {QStringLiteral("point_of_sale"), green, paymentHistoryText});
        // This kind also sets noteEntryTitle, so the title comes from the text of the note; the
        // fixed word is the plain description.
        s.insert(QStringLiteral("note"),
                 {QStringLiteral("sticky_note_2"), amber, fixed(QW_TR_KEY("common.notes")), noteEntryTitle});
        s.insert(QStringLiteral("number_reassigned"), {QStringLiteral("tag"), amber, [](const Json& details) {
                                                           const QString oldNo = detailText(details, "old_no");
                                                           const QString newNo = detailText(details, "new_no");
                                                           QString text = tx("invoices.history_number_reassigned");
                                                           // The change is appended only when both numbers are
                                                           // known: "7" and "9" add ": 7 → 9". With one of them
                                                           // missing the plain sentence stands alone.
                                                           if (!oldNo.isEmpty() && !newNo.isEmpty())
                                                               text += QStringLiteral(": ") + oldNo +
                                                                       QStringLiteral(" → ") + newNo;
                                                           return text;
                                                       }});
        s.insert(QStringLiteral("invoice_deleted"), {QStringLiteral("delete"), red, [](const Json& details) {
                                                         const QString oldNo = detailText(details, "old_no");
                                                         QString text = tx("invoices.history_invoice_deleted");
                                                         // A deleted document has no new number, so the old
                                                         // one is enough here.
                                                         if (!oldNo.isEmpty()) text += QStringLiteral(": ") + oldNo;
                                                         return text;
                                                     }});
        return s;
    }();
    return styles;
}

// state_ is initialised from args_ and deps_, so both have to be declared before it in the class:
// members are initialised in declaration order, whatever the order of this list.
InvoiceDetailScreen::InvoiceDetailScreen(InvoiceDetailArgs args, InvoiceDetailScreenDeps deps, QWidget* parent)
    : AppScaffold(tx("invoices.details"), new QWidget, parent),
      args_(std::move(args)),
      deps_(std::move(deps)),
      state_(this, args_.id, args_.markPaid, deps_.state, {}) {
    setObjectName(QStringLiteral("invoiceDetailScreen"));
    auto* holder = body();
    stack_ = new QStackedLayout(holder);
    const DetailStatusPages pages = addDetailStatusPages(stack_, holder, tx("invoices.not_found"));
    spinnerPage_ = pages.spinner;
    notFoundPage_ = pages.notFound;
    notFound_ = pages.notFoundText;
    notFound_->setObjectName(QStringLiteral("invoiceNotFound"));

    // The guard has to exist before the hooks can be called, because two of them go straight to
    // it, and before the record watch below, which receives it.
    guard_ = new DetailRecordGuard(this, recordKey(QStringLiteral("invoices"), args_.id),
                                   detailPageRoute(this, deps_.router, deps_.leave));
    // The hooks are stored and can be called from work that outlives the page. The pointer turns
    // null when the page is destroyed, so a late call does nothing.
    QPointer<InvoiceDetailScreen> self(this);
    InvoiceDetailState::Hooks hooks;
    // closePage sets `closed_` while the widget still exists, so the pointer alone would let a
    // closing page be redrawn.
    hooks.changed = [self] {
        if (self && !self->closed_) self->showPage();
    };
    hooks.markDeleteStarted = [self] {
        if (self) self->guard_->markDeleteStarted();
    };
    hooks.close = [self] {
        if (self) self->closePage();
    };
    // The guard decides which version of the record the page goes on showing. Once the page is
    // gone, the newly read one is passed through unchanged.
    hooks.choose = [self](const std::optional<Invoice>& next, const std::optional<Invoice>& shown) {
        if (!self) return next;
        return self->guard_->chooseShownRecord(next, shown);
    };
    // A zero timer runs the function after control has returned to the event loop. With the page
    // as its context object, the call is dropped if the page is destroyed first.
    hooks.afterFrame = [self](std::function<void()> fn) {
        if (self) QTimer::singleShot(0, self, std::move(fn));
    };
    // Replaces the state made in the initialiser list, which had no hooks because the guard they
    // need did not exist yet. This has to happen before showPage and startWatchers, as anything
    // loaded into the earlier object would be lost here.
    state_ = InvoiceDetailState(this, args_.id, args_.markPaid, deps_.state, hooks);

    watch_ = std::make_unique<DetailRecordWatch<Invoice>>(guard_, [](const Invoice& d) { return recordTitle(d); });
    // Amounts and dates are turned into text while the cards are built, so a change of format
    // needs new cards; the document itself is not read again.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] { rebuildCards(); });
    // Puts up a first page from the state as it stands; the reads start after that and redraw
    // through the `changed` hook.
    showPage();
    startWatchers();
}

// Starts the first load and the three sources of later changes: the record itself, the tables it
// is computed from, and the clients. The hooks must be in place by now, since a load reports
// through them.
void InvoiceDetailScreen::startWatchers() {
    QPointer<InvoiceDetailScreen> self(this);
    run(state_.loadInvoice());
    watch_->start(deps_.state.invoices.watchInvoice(args_.id), [self](const std::optional<Invoice>& shown) {
        if (self && !self->closed_ && shown) self->state_.clientChanged();
    });
    AppDatabase& db = deps_.state.invoices.database();
    // Payments are watched along with the documents because the amount paid and the methods on the
    // page depend on them. Watching the whole invoices table also covers credit notes, which are
    // rows of their own and can change while the shown document's row does not.
    tablesWatch_ = db.watchTables({QStringLiteral("job_payments"), QStringLiteral("invoices")});
    connect(tablesWatch_.get(), &TableWatch::changed, this, [this] {
        if (!closed_) run(state_.loadInvoice(true));
    });
    // Listening starts after the slot is connected, so a change reported right away already has a
    // receiver.
    tablesWatch_->listen();
    clientsWatch_ = db.watchTables({QStringLiteral("clients")});
    connect(clientsWatch_.get(), &TableWatch::changed, this, [this] {
        if (!closed_) state_.clientChanged();
    });
    clientsWatch_->listen();
}

// `closed_` is set first. During this body QPointers to the page are not null yet, so the flag is
// what stops a callback set off by the cancelling below.
InvoiceDetailScreen::~InvoiceDetailScreen() {
    closed_ = true;
    historyStream_.cancel();
    if (tablesWatch_) tablesWatch_->cancel();
    if (clientsWatch_) clientsWatch_->cancel();
    // The record watch was given guard_, so it is released here, before the page's members and
    // child objects are destroyed.
    watch_.reset();
}

// The common way to start a task from a click or a signal, neither of which can await it; detach
// receives the page and the log tag with it.
void InvoiceDetailScreen::run(QCoro::Task<void> task) { detach(std::move(task), this, kTag); }

// The navigation function is optional. Without it a tapped link does nothing.
void InvoiceDetailScreen::go(const QString& location) const {
    if (deps_.state.go) deps_.state.go(location);
}

// The flag is set before the route is popped, so a reload that finishes meanwhile no longer
// redraws. The pop happens only while this page is on top; otherwise it would take away another
// page that lies above it.
void InvoiceDetailScreen::closePage() {
    closed_ = true;
    GuardedRoute route = detailPageRoute(this, deps_.router, deps_.leave);
    if (route.isTop()) route.pop();
}

QStringList InvoiceDetailScreen::menuKeys() const {
    if (!state_.document()) return {};
    return invoiceDetailMenu(state_.facts());
}

// Builds the sheet afresh at each opening, so the entries follow the facts of the moment. Tapping
// an entry hands its key to the state, which carries out the action.
void InvoiceDetailScreen::openMenu() {
    struct Entry {
        const char* label;
        const ColorRole* color;
        const char* icon;
    };
    // Each key that invoiceDetailMenu can return needs an entry: value() gives an Entry of null
    // pointers for an unknown key, and the colour is dereferenced below. Colours are kept as
    // pointers to roles and resolved when the menu opens, so they match the theme at that time.
    static const QHash<QString, Entry> entries = {
        {QStringLiteral("preview"), {QW_TR_KEY("invoices.preview"), &Palette::primary, "picture_as_pdf"}},
        {QStringLiteral("send"), {QW_TR_KEY("clients.email_sheet_title"), &Palette::primary, "email"}},
        {QStringLiteral("edit"), {QW_TR_KEY("common.edit"), &Palette::primary, "edit"}},
        {QStringLiteral("cancel"), {QW_TR_KEY("invoices.cancel_invoice"), &Palette::warning, "block"}},
        {QStringLiteral("revert"), {QW_TR_KEY("invoices.revert_to_sent"), &Palette::warning, "undo"}},
        {QStringLiteral("refund"), {QW_TR_KEY("invoices.refund_action"), &Palette::warning, "assignment_return"}},
        {QStringLiteral("undo_refund"), {QW_TR_KEY("invoices.refund_undo"), &Palette::warning, "replay"}},
        {QStringLiteral("delete"), {QW_TR_KEY("common.delete"), &Palette::danger, "delete"}},
    };
    QList<ActionSheetItem> items;
    QPointer<InvoiceDetailScreen> self(this);
    for (const QString& key : menuKeys()) {
        const Entry e = entries.value(key);
        ActionSheetItem item;
        item.icon = QString::fromLatin1(e.icon);
        item.label = tx(e.label);
        item.color = (*e.color)();
        item.destructive = key == QLatin1String("delete");
        // Captures the key by value and the page weakly, because the tap comes after this loop has
        // ended.
        item.onTap = [self, key] {
            if (self) self->run(self->state_.onAction(key));
        };
        items << item;
    }
    // No document means no keys, and then no sheet is opened.
    if (items.isEmpty()) return;
    detach(showActionSheet(items, this), this, kTag);
}

// Safe to call as often as the state changes: the content and the menu button are created when
// absent and reused afterwards. The title takes the document's number, else the number the page
// was opened with, so "7" shows as "#7" while the document is still loading.
void InvoiceDetailScreen::showPage() {
    const std::optional<Invoice>& document = state_.document();
    QString number = document ? document->invoiceNo.trimmed() : QString();
    if (number.isEmpty()) number = args_.number.value_or(QString()).trimmed();
    // A document that was not found must not be announced under a number, so the title falls back
    // to the general one.
    if (!document && !state_.loading()) number.clear();
    setTitle(number.isEmpty() ? tx("invoices.details") : QStringLiteral("#") + number);
    if (!document) {
        stack_->setCurrentWidget(state_.loading() ? spinnerPage_ : notFoundPage_);
        // The scaffold deletes the actions it drops.
        if (menuButton_) setActions({});
        // The button is gone once the actions are replaced, so the pointer is cleared; a later
        // call with a document then makes a new one instead of using a deleted widget.
        menuButton_ = nullptr;
        return;
    }
    // Waits for the first document. Later calls keep the banner and the history section and
    // replace the cards alone, so those two do not start over at a reload.
    if (!contentPage_) buildContent();
    if (!menuButton_) {
        menuButton_ = new AppButton(
            tx("common.actions"), [this] { openMenu(); }, ButtonVariant::outline, ButtonSize::medium);
        menuButton_->setIcon(QStringLiteral("arrow_drop_down"));
        menuButton_->setObjectName(QStringLiteral("invoiceActionsButton"));
        setActions({menuButton_});
    }
    // The number may have changed since the banner was built, so its record name is set again each
    // time.
    if (banner_) banner_->setRecordName(document->invoiceNo);
    // The cards are ready before the content page comes to the front, so the page does not appear
    // without them.
    rebuildCards();
    stack_->setCurrentWidget(contentPage_);
}

// Runs once, from showPage, and creates the parts that stay: the task banner, the layout that
// receives the cards, and the history. The cards themselves come from rebuildCards, which needs
// cardsLayout_ to be set here first.
void InvoiceDetailScreen::buildContent() {
    const DetailColumn c = startDetailColumn(
        [this](QWidget* column) {
            banner_ = new LinkedTasksBanner(
                QStringLiteral("invoices"), args_.id, state_.document() ? state_.document()->invoiceNo : QString(),
                [this](const QString& location) { go(location); }, deps_.todos, column);
            return banner_;
        },
        IM::sectionGap);
    cardsLayout_ = c.cards;

    RecentHistorySection::Options ho;
    ho.titleKey = QStringLiteral("invoices.history");
    ho.emptyKey = QStringLiteral("invoices.no_history");
    ho.sheetTitleKey = QStringLiteral("invoices.full_history");
    // Notes go through historyNote, so the failure codes of a counter sale read as sentences here
    // too.
    ho.describe = [](const QString& note) { return historyNote(note); };
    ho.styles = invoiceHistoryStyles();
    // The section is handed a function that opens the history stream, together with
    // historyStream_, which the destructor cancels.
    history_ = addDetailHistory(
        c, ho, historyStream_, [this] { return deps_.state.invoices.watchHistory(args_.id); },
        QStringLiteral("InvoiceDetail"));
    history_->setObjectName(QStringLiteral("invoiceHistory"));
    c.layout->addSpacing(IM::sectionGap);

    CenteredScrollBodyOptions so;
    so.padding = QMargins(IM::pad, IM::pad, IM::pad, IM::pad);
    so.maxWidth = IM::maxWidth;
    contentPage_ = new CenteredScrollBody({c.column}, so);
    stack_->addWidget(contentPage_);
}

// Builds all cards anew from the current state instead of updating single fields, so no widget can
// keep an outdated value. The build functions read state_.document() without testing it; the check
// here is what they rely on.
void InvoiceDetailScreen::rebuildCards() {
    // A format change can arrive before the first document has loaded, when there is neither a
    // layout nor anything to show.
    if (!cardsLayout_ || !state_.document()) return;
    if (cards_) {
        cardsLayout_->removeWidget(cards_);
        cards_->hide();
        // The deletion waits for the event loop, because the rebuild may have been started by a
        // button inside these very cards, whose handler still has to return. Hiding them takes
        // them off the page at once.
        cards_->deleteLater();
    }
    const Invoice& d = *state_.document();
    const InvoiceDetailFacts facts = state_.facts();
    const bool paid = d.status.toLower() == QLatin1String("paid");
    auto* group = new QWidget(cardsLayout_->parentWidget());
    group->setObjectName(QStringLiteral("invoiceDetailCards"));
    auto* v = bareColumn(group, IM::sectionGap);

    infoCard_ = buildInfoCard();
    QWidget* summary = buildSummary();
    // What precedes the ColumnBreak goes left, the rest right: the information card stands beside
    // the summary, with the action area under the summary. measureActionArea depends on this
    // arrangement when it lines up the lower edges.
    QList<QWidget*> top{infoCard_, new ColumnBreak, summary};
    // A null area means that neither a button nor a link applies; the gap is then left out with
    // it.
    if (QWidget* area = buildActionArea()) top << new FixedSpacer(IM::sectionGap) << area;
    auto* columns = new TwoColumnFormLayout(true, top, IM::columnGap, false, group);
    columns->setObjectName(QStringLiteral("invoiceSummaryColumns"));
    v->addWidget(columns);

    // For a paid document the same links are chosen by invoiceActionArea and shown beside the
    // information card. The `!paid` test keeps them from appearing twice.
    if (!paid && facts.hasJob) v->addWidget(buildJobLink());
    if (!paid && facts.hasCounterSaleLink) v->addWidget(buildPosLink());
    // buildCreditNoteLink dereferences the id, so the link waits until the id is known. A credit
    // note does not get this card itself.
    if (!facts.creditNote && state_.hasCreditNote() && state_.creditNoteId()) v->addWidget(buildCreditNoteLink());
    if (QWidget* parties = buildParties()) v->addWidget(parties);
    v->addWidget(buildLines());
    if (!d.terms.isEmpty())
        v->addWidget(buildTextCard(QStringLiteral("invoices.terms"), QStringLiteral("gavel"), d.terms, "invoiceTerms"));
    if (!d.notes.isEmpty())
        v->addWidget(buildTextCard(QStringLiteral("common.notes"), QStringLiteral("note"), d.notes, "invoiceNotes"));
    cards_ = group;
    cardsLayout_->addWidget(group);
    // The last stretch holds until the new cards are measured, so a reload does not jump.
    applyActionStretch();
    // The positions of these three decide the height of the action buttons, so a change to any of
    // them asks for a new measure. actionButtons_ is null when the area holds a link or nothing.
    for (QWidget* watched : {infoCard_.data(), summary, actionButtons_.data()})
        if (watched) watched->installEventFilter(this);
    // The new cards have no final geometry until the layout has run, so the measure is queued and
    // not taken here.
    queueActionMeasure();
}

// Only observes: the event goes on to the base class, whose answer is returned, so the watched
// widgets behave as usual.
bool InvoiceDetailScreen::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) queueActionMeasure();
    return AppScaffold::eventFilter(watched, event);
}

// Bundles requests. One layout pass can send several resize and move events, and all that arrive
// before the timer fires share one measure.
void InvoiceDetailScreen::queueActionMeasure() {
    if (actionMeasureQueued_ || !actionButtons_) return;
    actionMeasureQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before measuring, so that a resize caused by the new height can queue another
        // measure.
        actionMeasureQueued_ = false;
        measureActionArea();
    });
}

// Stretches the buttons down to the lower edge of the information card. With that edge at 420 and
// the top of the buttons at 300, the gap is 120; if the buttons need 48 of their own, they are
// held at 120.
void InvoiceDetailScreen::measureActionArea() {
    // Hidden widgets have no dependable position, so nothing is measured for them; the Show event
    // caught by the filter asks again later.
    if (closed_ || !infoCard_ || !actionButtons_ || !actionButtons_->isVisible()) return;
    // The two widgets have different parents, so both points are mapped to the window before they
    // are subtracted.
    QWidget* top = window();
    const int infoBottom = infoCard_->mapTo(top, QPoint(0, infoCard_->height())).y();
    const int areaTop = actionButtons_->mapTo(top, QPoint(0, 0)).y();
    // The layout's own height, whatever height the area is held at now.
    const double natural = actionButtons_->sizeHint().height();
    const std::optional<double> next = stretchedActionHeight(infoBottom - areaTop, natural, actionAreaHeight_);
    // Ends the circle in which a new height causes a resize, the resize a measure, and the measure
    // a height. stretchedActionHeight returns the current value for changes within 1 px, so the
    // comparison then holds.
    if (next == actionAreaHeight_) return;
    actionAreaHeight_ = next;
    applyActionStretch();
}

// Brings the buttons to the stored height, or back to their natural one when none is stored. It
// also runs straight after a rebuild, when the buttons are new widgets that know nothing of the
// earlier height.
void InvoiceDetailScreen::applyActionStretch() {
    if (!actionButtons_) return;
    if (actionAreaHeight_) {
        actionButtons_->setFixedHeight(int(std::lround(*actionAreaHeight_)));
    } else {
        // setFixedHeight sets the minimum and the maximum alike, so both have to be released for
        // the layout to choose again.
        actionButtons_->setMinimumHeight(0);
        actionButtons_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // The height of the row alone would leave the buttons at their usual size inside it, so they
    // are told to fill it, or to stop doing so.
    for (AppButton* b : actionButtons_->findChildren<AppButton*>()) b->setFillHeight(bool(actionAreaHeight_));
}

// The number row is present even when the number is empty; date and method rows appear only when
// there is something to show.
QWidget* InvoiceDetailScreen::buildInfoCard() {
    const Invoice& d = *state_.document();
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(IM::rowGap);
    v->addWidget(valueRow(QStringLiteral("tag"), tx("invoices.invoice_no"), d.invoiceNo, {}, "invoiceNumberRow"));
    if (d.invoiceDate)
        v->addWidget(valueRow(QStringLiteral("event"), tx("invoices.invoice_date"), dateText(d.invoiceDate), {},
                              "invoiceDateRow"));
    if (d.dueDate || d.paidDate) {
        // Due and paid date share one row with equal stretch; when one is missing, the other takes
        // the full width.
        auto* pair = new QWidget;
        auto* h = bareRow(pair, IM::rowGap);
        if (d.dueDate)
            h->addWidget(
                valueRow(QStringLiteral("event"), tx("invoices.due_date"), dateText(d.dueDate), {}, "invoiceDueRow"),
                1);
        if (d.paidDate)
            h->addWidget(valueRow(QStringLiteral("event_available"), tx("invoices.paid_date"), dateText(d.paidDate), {},
                                  "invoicePaidRow"),
                         1);
        v->addWidget(pair);
    }
    QStringList labels;
    // The methods of the recorded payments come before the one stored on the document, which is
    // used when the payments yield no text. Two methods give both labels joined by a comma, beside
    // the icon of the first.
    for (const QString& method : state_.paymentMethods()) labels << paymentMethodLabel(method);
    QString methodText = labels.join(QStringLiteral(", "));
    QString icon = state_.paymentMethods().isEmpty() ? d.paymentMethod : state_.paymentMethods().front();
    if (methodText.isEmpty() && !d.paymentMethod.isEmpty()) methodText = paymentMethodLabel(d.paymentMethod);
    if (!methodText.isEmpty()) {
        // Left empty when the method cannot be changed; valueRow then shows a muted icon and no
        // chevron.
        std::function<void()> tap;
        if (state_.canChangeMethod()) {
            QPointer<InvoiceDetailScreen> self(this);
            tap = [self] {
                if (self) self->run(self->state_.changePaymentMethod());
            };
        }
        v->addWidget(valueRow(paymentMethodIcon(icon), tx("common.payment_method"), methodText, std::move(tap),
                              "invoiceMethodRow"));
    }
    auto* card = new DetailSectionCard(tx("invoices.invoice_info"), QStringLiteral("receipt_long"), {body});
    card->setObjectName(QStringLiteral("invoiceInfoCard"));
    return card;
}

// Overdue is judged at the moment the card is built. A due time that passes while the page stays
// open shows at the next rebuild.
QWidget* InvoiceDetailScreen::buildSummary() {
    const Invoice& d = *state_.document();
    const bool overdue = showsOverdue(d, Clock::now());
    const QString status = state_.status();
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("invoiceSummary"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    v->setSpacing(Spacing::md);
    // Overdue is worked out from the due date and replaces the stored status in both colour and
    // label, so a document stored as "sent" can read as overdue. The property set below lets this
    // be told apart from the status.
    const ColorRole& chipColor = overdue ? Palette::documentOverdue : invoiceStatusColor(status);
    auto* chips = new QHBoxLayout;
    auto* chip = new StatusPill(
        overdue ? tx("invoices.status_overdue") : translate(invoiceStatusLabel(status)), chipColor(),
        status.toLower() == QLatin1String("paid") ? QStringLiteral("check_circle") : QStringLiteral("schedule"), card);
    chip->setObjectName(QStringLiteral("invoiceStatusChip"));
    chip->setProperty("overdue", overdue);
    chips->addWidget(chip);
    chips->addStretch(1);
    v->addLayout(chips);
    auto* total =
        new AppText(state_.formatAmount(d.total),
                    AppTextStyles::headlineMedium().withWeight(700).withColor(Palette::documentPaid()), 1, card);
    total->setObjectName(QStringLiteral("invoiceTotal"));
    v->addWidget(total);
    v->addWidget(new AppText(tx("invoices.total_amount"),
                             AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1, card));
    const int decimals = currentDecimalPlaces();
    // Appears for part payments: with 40 paid of 100 it shows 40 as paid and 60 as due. A
    // difference within half a unit counts as settled and shows no box.
    if (hasOpenBalance(status, state_.paidAmount(), d.total, decimals)) {
        auto* box = tintCard(Palette::documentSent, "invoicePartialBox");
        auto* bv = new QVBoxLayout(box);
        bv->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        bv->setSpacing(Spacing::xs);
        auto* paidText =
            new AppText(tx("invoice_doc.paid_amount") + QStringLiteral(": ") + state_.formatAmount(state_.paidAmount()),
                        AppTextStyles::bodyMedium(), 1, box);
        paidText->setObjectName(QStringLiteral("invoicePaidAmount"));
        bv->addWidget(paidText);
        auto* due = new AppText(tx("invoice_doc.balance_due") + QStringLiteral(": ") +
                                    state_.formatAmount(d.total - state_.paidAmount()),
                                AppTextStyles::bodyMediumStrong().withWeight(700), 1, box);
        due->setObjectName(QStringLiteral("invoiceBalanceDue"));
        bv->addWidget(due);
        v->addWidget(box);
    }
    if (overdue) {
        auto* banner = tintCard(Palette::documentOverdue, "invoiceOverdueBanner");
        auto* h = new QHBoxLayout(banner);
        h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        h->setSpacing(Spacing::sm);
        h->addWidget(new IconView(QStringLiteral("warning"), IconSize::lg, Palette::documentOverdue, banner));
        h->addWidget(new AppText(tx("invoices.overdue"),
                                 AppTextStyles::bodyMediumStrong().withColor(Palette::documentOverdue()), 2, banner),
                     1);
        v->addWidget(banner);
    }
    return card;
}

// Returns buttons, a link card or null, and sets actionButtons_ on the way. rebuildCards therefore
// has to call it before it applies the stretch and installs the event filter.
QWidget* InvoiceDetailScreen::buildActionArea() {
    const InvoiceActionArea area = invoiceActionArea(state_.facts());
    QPointer<InvoiceDetailScreen> self(this);
    // The action receives the state at the time of the click, through the page, and not a
    // reference kept from when the button was built. The task it returns is run detached.
    auto button = [&](const char* label, const char* icon, ButtonVariant variant, const char* name,
                      std::function<QCoro::Task<void>(InvoiceDetailState&)> action) {
        auto* b = new AppButton(
            tx(label),
            [self, action] {
                if (self) self->run(action(self->state_));
            },
            variant, ButtonSize::medium);
        b->setIcon(QString::fromLatin1(icon));
        b->setFullWidth(true);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("invoiceActionArea"));
    auto* h = bareRow(row, IM::rowGap);
    switch (area) {
    case InvoiceActionArea::markSentAndPaid:
        h->addWidget(button(QW_TR_KEY("invoices.mark_as_sent"), "send", ButtonVariant::outline, "invoiceMarkSent",
                            [](InvoiceDetailState& s) { return s.markAsSent(); }),
                     1);
        // A draft gets both buttons, mark as sent and then mark paid; other payable documents
        // enter at the next case and get the second alone.
        [[fallthrough]];
    case InvoiceActionArea::markPaid:
        h->addWidget(button(QW_TR_KEY("invoices.mark_paid"), "payments", ButtonVariant::primary, "invoiceMarkPaid",
                            [](InvoiceDetailState& s) { return s.markPaid(); }),
                     1);
        break;
    case InvoiceActionArea::revertToDraft:
        h->addWidget(button(QW_TR_KEY("invoices.revert_to_draft"), "undo", ButtonVariant::outline,
                            "invoiceRevertToDraft", [](InvoiceDetailState& s) { return s.confirmRevertToDraft(); }),
                     1);
        break;
    case InvoiceActionArea::jobLink:
    case InvoiceActionArea::counterSaleLink:
    case InvoiceActionArea::none: break;
    }
    // Items in the layout mean that this is an area of buttons, which may be stretched. Links are
    // left at their natural height.
    if (h->count() > 0) {
        actionButtons_ = row;
        return row;
    }
    // The empty row has no parent yet, so it has to be deleted by hand. Clearing the pointer
    // switches measuring off, and dropping the height keeps an old stretch from being applied to
    // buttons that come back later.
    delete row;
    actionButtons_ = nullptr;
    actionAreaHeight_.reset();
    if (area == InvoiceActionArea::jobLink) return buildJobLink();
    if (area == InvoiceActionArea::counterSaleLink) return buildPosLink();
    return nullptr;
}

// Shows the job's title, or its id when the title is empty, and opens the job's page. The id is
// copied into the handler, so the link still leads to the job that was shown when the card was
// built.
QWidget* InvoiceDetailScreen::buildJobLink() {
    const QString jobId = state_.shownJobId();
    const QString title = state_.shownJobTitle();
    const QString value = title.isEmpty() ? jobId : labelOrUnknown(title);
    auto* row = new ReferenceTile(QStringLiteral("work"), tx("invoices.job"), value,
                                  [this, jobId] { go(QStringLiteral("/jobs/") + jobId); });
    row->setObjectName(QStringLiteral("invoiceJobLinkRow"));
    auto* card = new DetailSectionCard(tx("invoices.job_reference"), QStringLiteral("work"), {padded(row)});
    card->setObjectName(QStringLiteral("invoiceJobLink"));
    return card;
}

QWidget* InvoiceDetailScreen::buildPosLink() {
    const QString number = state_.posSearchNumber().value_or(QString()).trimmed();
    auto* row = new ReferenceTile(QStringLiteral("point_of_sale"), tx("invoices.pos_sale"), number, [this, number] {
        // The number is percent-encoded because it becomes part of a query: "A&B 7" turns into
        // "A%26B%207", whereas a bare "&" would end the value of `q` early.
        go(QStringLiteral("/pos/history?q=") + QString::fromUtf8(QUrl::toPercentEncoding(number)));
    });
    row->setObjectName(QStringLiteral("invoicePosLinkRow"));
    auto* card = new DetailSectionCard(tx("invoices.pos_reference"), QStringLiteral("point_of_sale"), {padded(row)});
    card->setObjectName(QStringLiteral("invoicePosLink"));
    return card;
}

// Must be called with the credit note's id known, as rebuildCards ensures. Without a number the
// tile shows the general word for a credit note.
QWidget* InvoiceDetailScreen::buildCreditNoteLink() {
    const QString id = *state_.creditNoteId();
    const QString number = state_.creditNoteNumber().value_or(QString());
    QPointer<InvoiceDetailScreen> self(this);
    auto* row = new ReferenceTile(QStringLiteral("assignment_return"), tx("invoices.open_credit_note"),
                                  number.isEmpty() ? tx("invoices.credit_note") : number, [self, id, number] {
                                      if (!self || !self->deps_.state.openDocument) return;
                                      // The coroutine takes its values as parameters and captures
                                      // nothing. Parameters are copied into the coroutine's frame,
                                      // while captures live in the lambda object, which is gone by
                                      // the time the coroutine resumes.
                                      auto open = [](QPointer<InvoiceDetailScreen> s, QString i,
                                                     QString n) -> QCoro::Task<void> {
                                          QCoro::Task<void> opening = s->deps_.state.openDocument(i, n);
                                          co_await std::move(opening);
                                          // The page may have been closed or destroyed while the
                                          // credit note was open, so both are tested again before
                                          // the state is used. The reload then picks up what was
                                          // changed there, such as an undone refund.
                                          if (!s || s->closed_) co_return;
                                          QCoro::Task<void> reload = s->state_.loadInvoice();
                                          co_await std::move(reload);
                                      };
                                      self->run(open(self, id, number));
                                  });
    row->setObjectName(QStringLiteral("invoiceCreditNoteRow"));
    auto* card = new DetailSectionCard(tx("invoices.credit_note"), QStringLiteral("assignment_return"), {padded(row)});
    card->setObjectName(QStringLiteral("invoiceCreditNoteLink"));
    return card;
}

// Gives null when the document names no client, vehicle or property, and the caller then adds no
// card. The texts come from the document itself, so a party without an id is still shown, just
// without a link.
QWidget* InvoiceDetailScreen::buildParties() {
    const Invoice& d = *state_.document();
    const bool client = !d.clientName.isEmpty();
    const bool vehicle = !d.vehicleInfo.isEmpty();
    const bool property = !d.propertyInfo.isEmpty();
    if (!client && !vehicle && !property) return nullptr;
    // Gives an empty function when there is no id, which makes valueRow draw a plain row. With the
    // id "42" and the path "/vehicles/" the target is "/vehicles/42".
    auto link = [this](const std::optional<QString>& id, const char* path) -> std::function<void()> {
        const QString recordId = id.value_or(QString());
        if (recordId.isEmpty()) return {};
        return [this, target = QString::fromLatin1(path) + recordId] { go(target); };
    };
    std::function<void()> clientLink;
    // The client is opened through the state and not by a route as the other two are; run is
    // needed because this is a task.
    if (!d.clientId.value_or(QString()).isEmpty()) clientLink = [this] { run(state_.openClientPage()); };
    // The client on the left, what the work was on at the right.
    QList<QWidget*> parts;
    if (client) {
        auto* card = new DetailSectionCard(tx("common.client"), QStringLiteral("person"),
                                           {padded(valueRow(QStringLiteral("person"), tx("common.name"), d.clientName,
                                                            clientLink, "invoiceClientRow"))});
        card->setObjectName(QStringLiteral("invoiceClientCard"));
        parts << card;
    }
    // Added even without a client, so vehicle and property keep to the right-hand column.
    parts << new ColumnBreak;
    if (vehicle) {
        auto* card = new DetailSectionCard(
            tx("common.vehicle"), QStringLiteral("directions_car"),
            {padded(valueRow(QStringLiteral("directions_car"), tx("common.vehicle"), d.vehicleInfo,
                             link(d.vehicleId, "/vehicles/"), "invoiceVehicleRow"))});
        card->setObjectName(QStringLiteral("invoiceVehicleCard"));
        parts << card;
    }
    if (property) {
        // The gap belongs between two cards, so it is added only when a vehicle card stands above.
        if (vehicle) parts << new FixedSpacer(IM::sectionGap);
        auto* card =
            new DetailSectionCard(tx("common.property"), QStringLiteral("home"),
                                  {padded(valueRow(QStringLiteral("home"), tx("common.property"), d.propertyInfo,
                                                   link(d.propertyId, "/properties/"), "invoicePropertyRow"))});
        card->setObjectName(QStringLiteral("invoicePropertyCard"));
        parts << card;
    }
    auto* columns = new TwoColumnFormLayout(true, parts, IM::columnGap);
    columns->setObjectName(QStringLiteral("invoicePartyColumns"));
    return columns;
}

// Makes one row per line item, in stored order, with description, detail and amount. The settings
// are read once, before the loop, for all unit names.
QWidget* InvoiceDetailScreen::buildLines() {
    const Invoice& d = *state_.document();
    const SettingsService& settings = SettingsService::instance();
    const InvoiceSettings doc = settings.invoiceSettings();
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    v->setSpacing(IM::rowGap);
    for (const InvoiceLineItem& line : d.lineItems) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("invoiceLine"));
        auto* h = bareRow(row, Spacing::md);
        auto* box = new IconView(QStringLiteral("inventory_2"), IconSize::lg, Palette::primary, row);
        box->setBox(IM::lineIconBox, tinted("invoiceLineTint", Palette::primary, IM::boxTint), IM::lineIconRadius);
        h->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Spacing::xxs);
        texts->addWidget(new AppText(line.description, AppTextStyles::bodyMediumStrong(), IM::descriptionLines, row));
        QStringList parts;
        // A part quantity always shows its four places, so 1.5 hours reads as measured.
        const bool whole = line.quantity == std::floor(line.quantity);
        // A quantity of 3 reads "3" and 1.5 reads "1.5000". The unit is joined with a space and
        // takes the plural form that fits this quantity.
        QString quantity = whole ? QString::number(qint64(line.quantity)) : QString::number(line.quantity, 'f', 4);
        const QString unit = unitLabel(line.unit, doc, line.quantity);
        if (!unit.isEmpty()) quantity += QLatin1Char(' ') + unit;
        parts << quantity << state_.formatAmount(line.unitPrice);
        // A rate of zero is left out instead of being shown as 0 %.
        if (line.taxRate > 0) parts << settings.formatTaxRate(line.taxRate);
        auto* detail = new AppText(parts.join(QStringLiteral("  •  ")),
                                   AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2, row);
        detail->setObjectName(QStringLiteral("invoiceLineDetail"));
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        // Quantity times unit price, with the tax rate left out: 1.5 at 20 shows 30 whatever the
        // rate. The sum of these amounts can therefore differ from the document's total.
        auto* total =
            new AppText(state_.formatAmount(line.quantity * line.unitPrice),
                        AppTextStyles::bodyMediumStrong().withWeight(700).withColor(Palette::primary()), 1, row);
        total->setObjectName(QStringLiteral("invoiceLineTotal"));
        h->addWidget(total, 0, Qt::AlignVCenter);
        v->addWidget(row);
    }
    auto* card = new DetailSectionCard(tx("invoices.line_items"), QStringLiteral("list"), {body});
    card->setObjectName(QStringLiteral("invoiceLines"));
    return card;
}

// Serves the terms and the notes, which differ in title, icon and name. The text widget is made
// without a parent and gets one when `padded` adds it to its layout.
QWidget* InvoiceDetailScreen::buildTextCard(const QString& titleKey, const QString& icon, const QString& text,
                                            const char* name) {
    auto* shown = new AppText(text, AppTextStyles::bodyMedium(), 0);
    auto* card = new DetailSectionCard(translate(titleKey), icon, {padded(shown)});
    card->setObjectName(QString::fromLatin1(name));
    return card;
}

// ---- the method sheet ----

QCoro::Task<std::optional<QString>> showInvoiceMethodSheet(QWidget* context, InvoiceMethodChoice choice) {
    // The builder holds its own copy of the choice, so building the rows does not depend on the
    // lifetime of the caller's object.
    SheetBuilder builder = [choice](BottomSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
        v->setSpacing(Spacing::sm);
        v->addWidget(new AppText(translate(choice.titleKey), AppTextStyles::titleMedium(), 1, content));
        QPointer<BottomSheet> owner(&sheet);
        for (const QString& method : choice.methods) {
            // Tapping a row closes the sheet with that method as its result, the current one
            // included. The weak pointer makes a tap harmless once the sheet is gone.
            auto* row = new HoverTapRow([owner, method] {
                if (owner) owner->close(method);
            });
            row->setObjectName(QStringLiteral("invoiceMethodOption"));
            row->setProperty("method", method);
            // The current method is marked twice: as a property on the row and, further down, by a
            // visible check.
            row->setProperty("current", method == choice.current);
            auto* h = bareRow(row, Spacing::md);
            h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
            h->addWidget(new IconView(paymentMethodIcon(method), IconSize::lg, Palette::primary, row));
            h->addWidget(new AppText(paymentMethodLabel(method), AppTextStyles::bodyLarge(), 1, row), 1);
            if (method == choice.current)
                h->addWidget(new IconView(QStringLiteral("check"), IconSize::lg, Palette::primary, row));
            v->addWidget(row);
        }
        return content;
    };
    // Awaits the sheet and passes on the method given to `close`. The result is optional, so a
    // caller has to allow for none having been chosen.
    QCoro::Task<std::optional<QString>> shown = showAppBottomSheetAs<QString>(builder, context);
    co_return co_await std::move(shown);
}

}  // namespace qw
