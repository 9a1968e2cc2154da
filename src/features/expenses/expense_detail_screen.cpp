/*
 * Shows one expense on a detail page, keeps it current and runs its payment, recurring, PDF and
 * delete actions. The constructor opens the page, starts a watch on the record and then a single
 * read; both end in applyShown, which stores the expense and rebuilds the page when it differs.
 * The next payment date is found separately by refreshNextPayment, which triggers its own rebuild
 * of the cards. The payment and stop actions write through a copy of the repository and leave the
 * cards alone. Work that resumes later holds a QPointer to the screen and checks it before
 * touching the screen again.
 */
#include "features/expenses/expense_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/attachments/attachment_section.h"
#include "features/expenses/expense_pdf.h"
#include "features/expenses/recurring_expenses.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_history_styles.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "platform/file_export.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/column_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_tile.h"
#include "ui/layout_helpers.h"
#include "ui/pdf_preview_screen.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/expense_metrics.h"
#include "ui/style/expense_palette.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qw {

namespace EM = ExpenseMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// An empty category falls back to expenses.cat_food before the lookup, so the header's icon,
// colour and label are all derived from one key.
QString categoryKeyOf(const Expense& e) {
    return expenseCategoryKey(e.category.isEmpty() ? QStringLiteral("expenses.cat_food") : e.category);
}

// A tinted square with an icon in its colour.
QWidget* tintedIcon(const QString& icon, const QColor& colour, int side, QWidget* parent) {
    // The caller passes a colour that is already resolved, so both entries of each role hold the
    // same value; the fill differs only by its alpha.
    auto* box = new IconView(icon, EM::detailIcon, ColorRole{"expenseDetailIcon", colour, colour}, parent);
    box->setBox(
        side, ColorRole{"expenseDetailIconFill", withAlpha(colour, EM::detailTint), withAlpha(colour, EM::detailTint)},
        Radius::card);
    return box;
}

// An icon box beside a title over a caption.
QWidget* statusRow(const QString& icon, const QColor& colour, const QString& title, const QString& caption,
                   QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::md);
    h->addWidget(tintedIcon(icon, colour, EM::detailIconBox, row), 0, Qt::AlignTop);
    auto* texts = bareColumn(new QWidget(row), Spacing::xxs);
    texts->addWidget(new AppText(title, AppTextStyles::bodyMediumStrong().withColor(colour), 0));
    texts->addWidget(new AppText(caption, AppTextStyles::caption(), 0));
    // bareColumn hands back the layout, so the widget it sits on is reached again through
    // parentWidget().
    h->addWidget(texts->parentWidget(), 1);
    return row;
}

// Wraps a card's content in the usual inner margins. The box is returned without a parent, so
// whoever receives it has to adopt it.
QWidget* padded(QWidget* child) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::lg);
    l->setSpacing(Spacing::md);
    l->addWidget(child);
    return box;
}

// True only for an explicit yes: a sheet that ends without an answer gives an empty optional, and
// comparing that with true yields false.
QCoro::Task<bool> askDelete(QWidget* context, QString title) {
    ConfirmOptions options;
    options.confirmLabel = tx("common.delete");
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(context, translateArgs(QStringLiteral("expenses.delete_confirm"), {title}),
                         tx("expenses.delete_title"), options);
    co_return (co_await std::move(sheet)) == true;
}

// Follows the same rule as askDelete, so a sheet closed without an answer leaves the series
// running.
QCoro::Task<bool> askStop(QWidget* context) {
    ConfirmOptions options;
    options.confirmLabel = tx("expenses.stop_recurring_button");
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(context, tx("expenses.stop_recurring_confirm"), tx("expenses.stop_recurring_title"), options);
    co_return (co_await std::move(sheet)) == true;
}

// The report where the user chooses; a cancelled dialog writes nothing.
void saveExpensePdfAs(const QByteArray& bytes, const Expense& shown) {
    // An empty report is dropped before the dialog opens, so the user is not asked for a path that
    // would get an empty file.
    if (bytes.isEmpty()) return;
    const std::optional<QString> path =
        FileSaveDialog::instance().chooseSavePath(tx("expenses.expense_details") + QStringLiteral(": ") + shown.title,
                                                  expensePdfFileName(shown), QStringLiteral("pdf"));
    if (!path) return;
    QFile out(*path);
    // Truncate removes the rest of a longer file that is being replaced. A failed open or a short
    // write, say 900 of 1000 bytes, throws; the exception passes through shareExpensePdf to the
    // catch in onPdfAction, which logs it and shows the error toast.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw std::runtime_error("the report could not be written");
}

}  // namespace

// Maps the stored action names of history entries to icon, colour and title. The names
// payment_status_change and recurring_stopped are also written by setPaid and stopRecurring, so
// both places have to change together.
HistoryEntryStyles expenseHistoryStyles() {
    auto fixed = [](const char* key) {
        const QString k = QString::fromLatin1(key);
        // The returned function outlives this call and therefore owns its copy of the key. It
        // translates when called, so the title follows the language in use at that moment.
        return [k](const Json&) { return translate(k); };
    };
    auto counted = [](const char* key) {
        return countedHistoryTitle(QString::fromLatin1(key), HistoryCount::asStored);
    };
    HistoryEntryStyles s;
    s.insert(QStringLiteral("created"),
             {QStringLiteral("add_circle_outline"), Palette::success(), fixed("expenses.history_created")});
    s.insert(QStringLiteral("updated"),
             {QStringLiteral("edit"), Palette::primary(), fixed("expenses.history_updated")});
    s.insert(QStringLiteral("from_recurring"),
             {QStringLiteral("autorenew"), ExpensePalette::fromRecurring(), fixed("expenses.history_from_recurring")});
    s.insert(QStringLiteral("payment_status_change"),
             {QStringLiteral("payment"), Palette::warning(), [](const Json& d) {
                  // The checks run from the outside in, so that the value is read only when it
                  // exists and is a boolean. An entry without is_paid, or with the text "true" in
                  // it, is titled as unpaid.
                  const bool paid =
                      d.is_object() && d.contains("is_paid") && d["is_paid"].is_boolean() && d["is_paid"].get<bool>();
                  return translate(paid ? QStringLiteral("expenses.history_marked_paid")
                                        : QStringLiteral("expenses.history_marked_unpaid"));
              }});
    s.insert(QStringLiteral("recurring_stopped"),
             {QStringLiteral("stop_circle"), Palette::danger(), fixed("expenses.history_recurring_stopped")});
    s.insert(QStringLiteral("photo_added"),
             {QStringLiteral("add_photo_alternate"), Palette::success(), counted("attachments.photo_added")});
    s.insert(QStringLiteral("photo_removed"),
             {QStringLiteral("remove_circle_outline"), Palette::danger(), counted("attachments.photo_removed")});
    s.insert(QStringLiteral("pdf_added"),
             {QStringLiteral("picture_as_pdf"), Palette::success(), counted("attachments.pdf_added")});
    s.insert(QStringLiteral("pdf_removed"),
             {QStringLiteral("picture_as_pdf"), Palette::danger(), counted("attachments.pdf_removed")});
    return s;
}

namespace {
// Holds the one watch shared by the whole program. A function-local static is created on first
// use, so it does not depend on the order in which other globals are set up; until
// setLinkedOrderWatch is called it is empty.
LinkedOrderWatch& linkedOrderWatchSlot() {
    static LinkedOrderWatch watch;
    return watch;
}
}  // namespace

// Affects cards built from now on; a card that already exists keeps the stream it opened in its
// constructor.
void setLinkedOrderWatch(LinkedOrderWatch watch) { linkedOrderWatchSlot() = std::move(watch); }

const LinkedOrderWatch& linkedOrderWatch() { return linkedOrderWatchSlot(); }

// Builds the complete row with an empty order text and then lets the stream fill the text and
// switch the visibility. The watch is called only during construction, while the resulting stream
// stays in stream_.
LinkedInboundOrderCard::LinkedInboundOrderCard(QString orderId, const LinkedOrderWatch& watch,
                                               std::function<void(QString orderId)> onOpen, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("expenseLinkedOrder"));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(QStringLiteral("local_shipping"), IconSize::lg, Palette::primary, row));
    auto* texts = new QWidget(row);
    auto* v = bareColumn(texts, Spacing::xxs);
    v->addWidget(new AppText(tx("expenses.linked_inbound_order"), AppTextStyles::caption(), 1, texts));
    order_ = new AppText(QString(), AppTextStyles::bodyLarge().withWeight(600), 2, texts);
    v->addWidget(order_);
    h->addWidget(texts, 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, row));
    // The tap comes after the constructor has returned, so the handler owns copies of the callback
    // and the order id. With an empty callback a tap does nothing.
    auto* surface = new TappableSurface(
        row,
        [onOpen, orderId] {
            if (onOpen) onOpen(orderId);
        },
        {}, Radius::control);
    surface->setBackground(Palette::background(), Palette::border());
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(surface);
    // Nothing until the order is read; an order deleted or not here (yet) shows nothing either.
    hide();
    // Without a watch there is no way to learn about the order, so the card stays hidden.
    if (!watch) return;
    QPointer<LinkedInboundOrderCard> self(this);
    stream_ = watch(orderId);
    // Visibility is decided anew on each event, so the card disappears when the order does and
    // returns if it comes back. If several orders arrive, the first one is shown.
    stream_.listen([self](const std::vector<InboundOrder>& orders) {
        if (!self) return;
        self->setVisible(!orders.empty());
        if (orders.empty()) return;
        const InboundOrder& o = orders.front();
        QStringList parts{o.orderNumber};
        // The supplier is added only if something is left after trimming: number 12 with supplier
        // " Mill " reads "12 · Mill", and with a blank supplier just "12".
        if (const QString supplier = o.supplierName.trimmed(); !supplier.isEmpty()) parts << supplier;
        self->order_->setText(parts.join(QStringLiteral(" · ")));
    });
}

// A rebuild of the details card creates a new card with its own stream, so each card has to end
// its subscription when it goes.
LinkedInboundOrderCard::~LinkedInboundOrderCard() { stream_.cancel(); }

namespace {

// Fills in what the shared record screen needs to know about expenses. It copies from deps and
// leaves it intact, because the constructor still has to move the same object into deps_.
RecordDetailSetup detailSetup(const QString& expenseId, const ExpenseDetailDeps& deps) {
    RecordDetailSetup s = recordDetailSetup(
        deps, expenseId,
        {QStringLiteral("expenseDetailScreen"), QStringLiteral("ExpenseDetail"), QStringLiteral("expenses")},
        linkedTasksBannerSlot(deps.todos), expenseHistoryStyles,
        [](const QString& note) { return formatExpenseHistoryNote(note); });
    s.texts = {QW_TR_KEY("expenses.details"),
               QW_TR_KEY("expenses.not_found"),
               QW_TR_KEY("expenses.delete_expense"),
               nullptr,
               nullptr,
               QW_TR_KEY("expenses.history"),
               QW_TR_KEY("expenses.no_history"),
               QW_TR_KEY("expenses.full_history")};
    // The cards follow the format settings instead.
    s.followTheme = false;
    // The page can be edited only if the caller supplied an edit handler.
    s.editable = bool(deps.edit);
    s.layout = {EM::sectionGap, 0, EM::cardGap, EM::pagePadding, EM::pageMaxWidth, {}, std::nullopt, true};
    s.edit = deps.edit;
    s.confirmDelete = deps.confirmDelete;
    // A confirmation supplied by the caller takes precedence; askDelete is used only when there is
    // none.
    if (!s.confirmDelete) s.confirmDelete = [](QWidget* screen, QString title) { return askDelete(screen, title); };
    // Captures the repository and the id by value instead of the screen, so starting the deletion
    // needs no pointer to the screen.
    s.remove = [repo = deps.repo, expenseId] { return repo.deleteExpense(expenseId); };
    s.deleteHow.successKey = QStringLiteral("expenses.delete_success");
    s.deleteHow.logText = QStringLiteral("[ExpenseDetail] Delete expense error: ");
    return s;
}

}  // namespace

// The base class is initialised before deps_, which is why detailSetup can still read deps here:
// the move into the member happens afterwards.
ExpenseDetailScreen::ExpenseDetailScreen(QString expenseId, ExpenseDetailDeps deps, QWidget* parent)
    : RecordDetailScreen<Expense>(expenseId, detailSetup(expenseId, deps), parent), deps_(std::move(deps)) {
    // Amounts, rates and dates are turned into text while the cards are built, so a changed format
    // shows up only after a rebuild.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] { rebuildCards(); });
    openPage();
    QPointer<ExpenseDetailScreen> self(this);
    watch().start(deps_.repo.watchExpense(recordId()), [self](const std::optional<Expense>& shown) {
        if (!self || self->closed()) return;
        // Counted ahead of the check for a missing record, so that such an event counts too.
        // loadExpense compares this number to see whether its read was overtaken.
        ++self->watchEvents_;
        // A missing expense leaves the shown one in place until the screen closes.
        if (!self->watch().present()) {
            // Passing the expense already held changes no data, but it still marks the page as
            // loaded and builds it if that has not happened yet.
            self->applyShown(self->expense());
            return;
        }
        // The next date comes from the whole series, so any change of the table may move it.
        self->applyShown(shown);
        // Has to follow applyShown, because refreshNextPayment works on the expense the screen
        // holds and not on the one delivered here.
        if (shown) self->refreshNextPayment();
    });
    // The read starts after the watch, so the two can overlap; the event counter settles which
    // result is shown.
    detach(loadExpense(), this, QStringLiteral("ExpenseDetail"));
}

// Reads the expense once, through deps_.getExpense if given and otherwise from the repository. The
// result is applied only if the watch stayed silent meanwhile: with watchedBefore at 1 and one
// event during the read, the counter is 2, so the value already held is kept.
QCoro::Task<void> ExpenseDetailScreen::loadExpense() {
    QPointer<ExpenseDetailScreen> self(this);
    // Has to be taken before the first co_await; taken later, it would already include the events
    // it is meant to detect.
    const quint64 watchedBefore = watchEvents_;
    try {
        std::optional<Expense> loaded;
        if (deps_.getExpense) {
            QCoro::Task<std::optional<Expense>> read = deps_.getExpense(recordId());
            loaded = co_await std::move(read);
        } else {
            QCoro::Task<std::optional<Expense>> read = deps_.repo.getExpense(recordId());
            loaded = co_await std::move(read);
        }
        if (!self || self->closed()) co_return;
        // A watch event that came in during the read is at least as fresh as the read.
        if (self->watchEvents_ == watchedBefore)
            self->applyShown(self->recordGuard()->chooseShownRecord(loaded, self->expense()));
        else
            self->applyShown(self->expense());
        // Runs even when the watch's value was kept. An additional question does no harm, since
        // only the answer to the latest one is used.
        if (loaded) self->refreshNextPayment();
    } catch (...) {
        debugLog(QStringLiteral("Load expense error: ") + errorText(std::current_exception()));
        if (!self || self->closed()) co_return;
        // A failed read must still end the loading state. Whatever the watch has delivered so far
        // stays on the page, and the toast reports the error.
        self->applyShown(self->expense());
        showErrorToast(self, tx("common.error"));
    }
}

// The common end of the watch and the single read: stores the record, renames the banner and
// rebuilds if needed. Returns whether the record differed from the one held before.
bool ExpenseDetailScreen::applyShown(const std::optional<Expense>& shown) {
    setLoaded();
    // Must be compared before setRecord replaces the old value. An equal record skips the rebuild,
    // except while no content exists: nothing held and nothing found gives false here, yet the
    // page still has to be built.
    const bool changed = expense() != shown;
    setRecord(shown);
    if (shown) renameBanner(shown->title);
    if (changed || !contentBuilt()) showPage();
    if (shown && deps_.editOnOpen && deps_.edit) {
        // Cleared before the editor opens, because applyShown runs again with later events and
        // would otherwise open it each time.
        deps_.editOnOpen = false;
        detach(openEdit(), this, QStringLiteral("ExpenseDetail"));
    }
    return changed;
}

// A QPointer is not yet null while this destructor runs, so the closed flag is what turns away
// callbacks that arrive during teardown.
ExpenseDetailScreen::~ExpenseDetailScreen() { markClosed(); }

QString ExpenseDetailScreen::bannerName() const { return expense() ? expense()->title : QString(); }

// Needs a held expense, since the record is dereferenced without a check.
QString ExpenseDetailScreen::deleteLabel() const {
    return expense()->title.isEmpty() ? tx("common.unknown") : expense()->title;
}

// Works out the next payment date in the background and rebuilds the cards if it changed. It is
// asked after each watch event with an expense, because another row of the series can move the
// date while this one stays the same.
void ExpenseDetailScreen::refreshNextPayment() {
    if (!expense()) return;
    // Numbers the questions so that late answers can be told apart. If question 4 is still running
    // when question 5 is asked, nextAsked_ is 5 and the answer to 4 is dropped, even if it arrives
    // last.
    const quint64 asked = ++nextAsked_;
    QPointer<ExpenseDetailScreen> self(this);
    // The lambda captures nothing on purpose of lifetime: by-value parameters are kept in the
    // coroutine frame, whereas captures would be gone with the lambda object when this function
    // returns, while the coroutine may still be suspended.
    auto run = [](QPointer<ExpenseDetailScreen> self, quint64 asked, Expense e, ExpenseRepo repo,
                  std::function<QCoro::Task<std::optional<Instant>>(Expense)> next) -> QCoro::Task<void> {
        std::optional<Instant> date;
        if (next) {
            QCoro::Task<std::optional<Instant>> t = next(std::move(e));
            date = co_await std::move(t);
        } else {
            // The series is read where the screen reads its expense.
            RecurringExpenseService::Deps deps;
            // Points at the parameter in this coroutine's own frame, which lives until the
            // co_await below has finished.
            deps.repo = &repo;
            const RecurringExpenseService service(deps);
            QCoro::Task<std::optional<Instant>> t = service.nextPaymentDate(std::move(e));
            date = co_await std::move(t);
        }
        // Only the latest question's answer counts, and only when it differs.
        if (!self || self->closed() || asked != self->nextAsked_ || date == self->nextPayment_) co_return;
        self->nextPayment_ = date;
        // The date is not part of the record, so applyShown would see no difference; the cards
        // have to be rebuilt explicitly.
        self->rebuildCards();
    };
    detach(run(self, asked, *expense(), deps_.repo, deps_.nextPaymentDate), this, QStringLiteral("ExpenseDetail"));
}

// The edit button may be null, in which case the PDF menu stands alone.
QList<QWidget*> ExpenseDetailScreen::headerActions(AppButton* edit) {
    QList<QWidget*> actions;
    if (edit) actions << edit;
    pdfMenu_ = new AppButton(
        QString(), [this] { openPdfMenu(); }, ButtonVariant::outline, ButtonSize::medium);
    pdfMenu_->setIcon(QStringLiteral("more_vert"));
    pdfMenu_->setButtonStyle(ButtonStyles::menuOutline());
    pdfMenu_->setObjectName(QStringLiteral("expensePdfMenu"));
    pdfMenu_->setToolTip(tx("common.actions"));
    actions << pdfMenu_;
    return actions;
}

void ExpenseDetailScreen::buildCards(QVBoxLayout* v, QWidget* group) {
    // The card methods set these pointers as they go. They are cleared first so that a card this
    // expense does not have leaves no pointer to a widget from the previous build.
    amount_ = category_ = nullptr;
    paid_ = unpaid_ = stop_ = nullptr;
    taxCard_ = attachments_ = nextRow_ = nullptr;
    const Expense& e = *expense();
    QList<QWidget*> left{headerCard(), detailsCard()};
    // A description of whitespace alone gets no card; otherwise the text is shown untrimmed, as
    // stored.
    if (!e.description.trimmed().isEmpty()) {
        // Selectable, so a reference or an address in it can be copied.
        QLabel* text = selectableText(e.description, AppTextStyles::bodyMediumSecondary());
        text->setObjectName(QStringLiteral("expenseDescription"));
        auto* inner = new CardFrame(Palette::raised, Palette::border, Radius::card);
        auto* il = new QVBoxLayout(inner);
        il->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        il->addWidget(text);
        left << new DetailSectionCard(tx("common_actions.description"), QStringLiteral("note"), {padded(inner)});
    }
    QList<QWidget*> right;
    // Both figures come from the record. The amount is not recalculated from the percentage here,
    // so a change to one does not show in the other.
    if (e.isTaxDeductible) {
        const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
        auto* tiles = new QWidget;
        auto* th = new QHBoxLayout(tiles);
        th->setContentsMargins(0, 0, 0, 0);
        th->setSpacing(Spacing::md);
        th->addWidget(new SummaryStatCard(QStringLiteral("percent"), tx("expenses.deductible_rate"),
                                          SettingsService::instance().formatTaxRate(e.taxDeductiblePercentage),
                                          Palette::success));
        th->addWidget(new SummaryStatCard(QStringLiteral("payments"), tx("expenses.deductible_amount"),
                                          settings.formatMoney(e.taxDeductibleAmount), Palette::success));
        taxCard_ = new DetailSectionCard(tx("expenses.tax_advantage"), QStringLiteral("trending_up"), {padded(tiles)});
        right << taxCard_;
    }
    right << paymentCard();
    if (e.isRecurring) right << recurringCard();
    if (!e.imageUrls.isEmpty() || !e.pdfUrls.isEmpty()) {
        attachments_ = new AttachmentSection(e.imageUrls, e.pdfUrls, e.title);
        right << attachments_;
    }
    // The first cards of both sides share a row; the rest follow side by side or full width.
    v->addWidget(new PairedSectionColumns(true, left, right, group));
}

// Builds the top card with category, title and amount, and sets category_ and amount_ on the way.
// The icon, its tint and the pill share the category's colour.
QWidget* ExpenseDetailScreen::headerCard() {
    const Expense& e = *expense();
    const QString key = categoryKeyOf(e);
    const QColor colour = expenseCategoryColor(key);
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("expenseHeaderCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    v->setSpacing(Spacing::lg);
    auto* top = new QHBoxLayout();
    top->setSpacing(Spacing::md);
    top->addWidget(tintedIcon(expenseCategoryIcon(key), colour, EM::detailHeaderIconBox, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xs);
    // The custom name stands for "other" only; any other key shows its own label.
    const QString label = expenseCategoryLabel(key, e.customCategory);
    auto* pill = new StatusPill(label, colour, {}, card);
    category_ = pill->label();
    texts->addWidget(pill, 0, Qt::AlignLeft);
    texts->addWidget(
        new AppText(e.title.isEmpty() ? tx("common.unknown") : e.title, AppTextStyles::titleLarge(), 4, card));
    top->addLayout(texts, 1);
    v->addLayout(top);
    // Gives the role a dark and a light variant of the tint, unlike tintedIcon, which has a single
    // resolved colour to work with.
    const ColorRole amountFill{"expenseAmountFill", withAlpha(Palette::danger.dark, EM::detailTint),
                               withAlpha(Palette::danger.light, EM::detailTint)};
    auto* box = new CardFrame(amountFill, amountFill, Radius::card, card);
    auto* bh = new QHBoxLayout(box);
    bh->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
    TextStyle big = AppTextStyles::displaySmall().withWeight(700).withColor(Palette::danger());
    // The minus sign is put in front of the formatted text and not applied to the number: a stored
    // 12.5 stays 12.5 in the record and only reads as money going out.
    amount_ = new AppText(QStringLiteral("-") + settings.formatMoney(e.amount), big, 2, box);
    bh->addWidget(amount_, 1);
    if (e.isRecurring)
        bh->addWidget(new StatusPill(expenseFrequencyLabel(e.recurringFrequency), Palette::primary(),
                                     QStringLiteral("autorenew"), box),
                      0, Qt::AlignVCenter);
    v->addWidget(box);
    return card;
}

QWidget* ExpenseDetailScreen::detailsCard() {
    const Expense& e = *expense();
    QList<QWidget*> rows;
    auto* dates = new QWidget;
    auto* dh = new QHBoxLayout(dates);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(
        new DetailInfoRow(QStringLiteral("calendar_today"), tx("common.date"), formatShortDate(e.effectiveDate())), 1);
    // On the first build the date is usually still being worked out, so the row is left out;
    // refreshNextPayment rebuilds the cards once it has a date.
    if (e.isRecurring && nextPayment_) {
        auto* next =
            new DetailInfoRow(QStringLiteral("schedule"), tx("expenses.next_payment"), formatShortDate(*nextPayment_));
        nextRow_ = next;
        dh->addWidget(next, 1);
    }
    rows << dates;
    if (!e.vendor.trimmed().isEmpty())
        rows << new DetailInfoRow(QStringLiteral("storefront"), tx("common_actions.vendor"), e.vendor);
    // Cleared here and not in buildCards with the other pointers, so this has to stay ahead of the
    // check that may create a new card.
    linkedOrder_ = nullptr;
    if (e.linkedInboundOrderId && !e.linkedInboundOrderId->isEmpty()) {
        // A watch given to this screen takes precedence over the shared one. If both are empty,
        // the card is still created but remains hidden.
        const LinkedOrderWatch& watch = deps_.watchLinkedOrder ? deps_.watchLinkedOrder : linkedOrderWatch();
        linkedOrder_ = new LinkedInboundOrderCard(*e.linkedInboundOrderId, watch, [this](QString orderId) {
            // Order id 7 leads to /inbound/7; without a navigation callback the tap has no effect.
            if (deps_.go) deps_.go(QStringLiteral("/inbound/") + orderId);
        });
        rows << linkedOrder_;
    }
    return new DetailSectionCard(tx("common_actions.details"), QStringLiteral("info"), rows);
}

QWidget* ExpenseDetailScreen::paymentCard() {
    const Expense& e = *expense();
    const QColor colour = e.isPaid ? Palette::success() : Palette::warning();
    auto* inner = new QWidget;
    auto* v = bareColumn(inner, Spacing::md);
    v->addWidget(statusRow(e.isPaid ? QStringLiteral("check_circle") : QStringLiteral("pending"), colour,
                           tx(e.isPaid ? "expenses.payment_status_paid" : "expenses.payment_status_unpaid"),
                           tx(e.isPaid ? "expenses.payment_status_paid_desc" : "expenses.payment_status_unpaid_desc"),
                           inner));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(Spacing::md);
    // Makes one half of the paid/unpaid switch. The button marked as current gets an empty
    // callback, so pressing it writes neither an update nor a history entry; the other one starts
    // setPaid with its own value.
    auto button = [this](bool paid, bool current) {
        auto* b = new AppButton(
            tx(paid ? "expenses.payment_status_paid" : "expenses.payment_status_unpaid"),
            current ? std::function<void()>()
                    : [this, paid] { detach(setPaid(paid), this, QStringLiteral("ExpenseDetail")); },
            current ? ButtonVariant::primary : ButtonVariant::outline, ButtonSize::medium);
        b->setIcon(paid ? QStringLiteral("check_circle") : QStringLiteral("pending"));
        b->setFullWidth(true);
        return b;
    };
    unpaid_ = button(false, !e.isPaid);
    paid_ = button(true, e.isPaid);
    buttons->addWidget(unpaid_, 1);
    buttons->addWidget(paid_, 1);
    v->addLayout(buttons);
    return new DetailSectionCard(tx("expenses.payment_status_title"), QStringLiteral("payment"), {padded(inner)});
}

// buildCards adds this card only for a recurring expense. The button merely starts stopRecurring,
// which asks for confirmation before it writes.
QWidget* ExpenseDetailScreen::recurringCard() {
    auto* inner = new QWidget;
    auto* v = bareColumn(inner, Spacing::md);
    v->addWidget(statusRow(QStringLiteral("stop_circle"), Palette::danger(), tx("expenses.stop_recurring_title"),
                           tx("expenses.stop_recurring_desc"), inner));
    stop_ = new AppButton(
        tx("expenses.stop_recurring_button"),
        [this] { detach(stopRecurring(), this, QStringLiteral("ExpenseDetail")); }, ButtonVariant::outline,
        ButtonSize::medium, inner);
    stop_->setIcon(QStringLiteral("stop_circle"));
    stop_->setFullWidth(true);
    v->addWidget(stop_);
    return new DetailSectionCard(tx("expenses.recurring_expense"), QStringLiteral("autorenew"), {padded(inner)});
}

// Stores the paid flag and then records the change in the history. The cards are not touched here;
// they follow when applyShown receives a differing expense.
QCoro::Task<void> ExpenseDetailScreen::setPaid(bool paid) {
    if (!expense()) co_return;
    QPointer<ExpenseDetailScreen> self(this);
    // The repository, id and title are copied before the first co_await, so both writes can be
    // completed even if the screen is destroyed in between. Only the toasts depend on the screen.
    const ExpenseRepo repo = deps_.repo;
    const QString id = recordId();
    const QString title = expense()->title;
    try {
        QCoro::Task<void> update = repo.updateExpense(id, Json{{"is_paid", paid}});
        co_await std::move(update);
        // Written after the update, so a failed update throws first and leaves no entry about a
        // change that did not happen. The is_paid value is what expenseHistoryStyles reads to
        // choose the title.
        QCoro::Task<void> history = repo.addHistory(Json{{"is_paid", paid}, {"title", title.toStdString()}}, id,
                                                    QStringLiteral("payment_status_change"));
        co_await std::move(history);
        if (self && !self->closed()) showSuccessToast(self, tx("expenses.update_success"));
    } catch (...) {
        debugLog(QStringLiteral("[ExpenseDetail] Update expense error: ") + errorText(std::current_exception()));
        if (self && !self->closed()) showErrorToast(self, tx("common.error"));
    }
}

// Asks for confirmation, ends the recurring series and records that in the history. As in setPaid,
// the writes use local copies and only the toasts need the screen.
QCoro::Task<void> ExpenseDetailScreen::stopRecurring() {
    if (!expense()) co_return;
    QPointer<ExpenseDetailScreen> self(this);
    bool confirmed = false;
    if (deps_.confirmStop) {
        QCoro::Task<bool> ask = deps_.confirmStop(this);
        confirmed = co_await std::move(ask);
    } else {
        QCoro::Task<bool> ask = askStop(this);
        confirmed = co_await std::move(ask);
    }
    // The sheet can stay open for a long time, so the screen and its expense have to be checked
    // again before members are used below.
    if (!confirmed || !self || self->closed() || !self->expense()) co_return;
    const ExpenseRepo repo = deps_.repo;
    const QString id = recordId();
    // Read after the confirmation, so the history gets the title held at that point and not the
    // one from when the button was pressed.
    const QString title = expense()->title;
    try {
        QCoro::Task<void> stop = repo.stopRecurringSeries(id);
        co_await std::move(stop);
        // Comes second so that the history mentions a stop only after stopRecurringSeries has
        // finished without throwing.
        QCoro::Task<void> history =
            repo.addHistory(Json{{"title", title.toStdString()}}, id, QStringLiteral("recurring_stopped"));
        co_await std::move(history);
        if (self && !self->closed()) showSuccessToast(self, tx("expenses.stop_recurring_success"));
    } catch (...) {
        debugLog(QStringLiteral("[ExpenseDetail] Stop recurring error: ") + errorText(std::current_exception()));
        if (self && !self->closed()) showErrorToast(self, tx("common.error"));
    }
}

// Uses the builder from deps_ if there is one. The expense is passed by reference, so the caller
// has to keep it alive until the task is done; both callers hold their own copy in the coroutine
// frame.
QCoro::Task<QByteArray> ExpenseDetailScreen::buildPdf(const Expense& shown) const {
    return deps_.buildPdf ? deps_.buildPdf(shown) : ExpensePdf::build(shown);
}

// Builds the report and offers to save it. Errors are not caught here but reach onPdfAction, which
// awaits this task.
QCoro::Task<void> ExpenseDetailScreen::shareExpensePdf(Expense shown) {
    QPointer<ExpenseDetailScreen> self(this);
    QCoro::Task<QByteArray> building = buildPdf(shown);
    const QByteArray bytes = co_await std::move(building);
    // If the screen was closed while the report was being built, no save dialog appears.
    if (!self || closed()) co_return;
    saveExpensePdfAs(bytes, shown);
}

// The first text of each pair serves both as icon name and as the action passed to onPdfAction, so
// renaming "print" here also affects the comparison there.
QList<ActionSheetItem> ExpenseDetailScreen::pdfMenuItems() {
    QList<ActionSheetItem> items;
    QPointer<ExpenseDetailScreen> self(this);
    for (const auto& [action, label] : {std::pair{"share", "common.share_pdf"}, std::pair{"print", "common.print"}}) {
        ActionSheetItem item;
        item.icon = QString::fromLatin1(action);
        item.label = tx(label);
        // The sheet's items may outlive the screen, so the handler checks a QPointer before it
        // uses the screen. The action is stored as its own QString.
        item.onTap = [self, value = QString::fromLatin1(action)] {
            if (self) detach(self->onPdfAction(value), self, QStringLiteral("ExpenseDetail"));
        };
        items << item;
    }
    return items;
}

void ExpenseDetailScreen::openPdfMenu() {
    if (!expense()) return;
    detach(showActionSheet(pdfMenuItems(), this), this, QStringLiteral("ExpenseDetail"));
}

// Runs a choice from the PDF menu: "print" opens the preview, and any other value goes to the save
// dialog. Failures on both paths end in the same catch.
QCoro::Task<void> ExpenseDetailScreen::onPdfAction(QString action) {
    if (!expense()) co_return;
    QPointer<ExpenseDetailScreen> self(this);
    // A copy, because a watch event can replace the held expense while the report is being built;
    // content and file name then still belong to the same state.
    const Expense shown = *expense();
    showInfoToast(this, tx("common.generating_pdf"));
    try {
        if (action != QLatin1String("print")) {
            QCoro::Task<void> share = shareExpensePdf(shown);
            co_await std::move(share);
            co_return;
        }
        QCoro::Task<QByteArray> building = buildPdf(shown);
        const QByteArray bytes = co_await std::move(building);
        // Closing the screen during the build cancels the preview, and an empty report ends
        // quietly without one.
        if (!self || closed() || bytes.isEmpty()) co_return;
        QCoro::Task<void> preview = deps_.previewPdf ? deps_.previewPdf(bytes, expensePdfFileName(shown))
                                                     : openPdfPreview(bytes, expensePdfFileName(shown));
        co_await std::move(preview);
    } catch (...) {
        debugLog(QStringLiteral("[ExpenseDetail] pdf ") + action + QStringLiteral(" error: ") +
                 errorText(std::current_exception()));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

}  // namespace qw
