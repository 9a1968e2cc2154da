/*
 * Asks which of two documents with the same number keeps it, and carries out the answer.
 * askRenumber gets a plan from the repo and then either shows the job's duplicate invoices or
 * wraps the plan into an apply action for showRenumberDialog. The view draws cards and button from
 * its RenumberSheetState, so a change to that state has to be followed by refresh. A press runs
 * through runApply, which holds the view busy while the action is awaited and closes the sheet on
 * true. The action and askRenumber share one flag, askAgain, which is read after the sheet has
 * closed.
 */
#include "features/invoices/renumber_sheet.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/invoices/invoice_repo.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/layout_helpers.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace qw {

namespace SHM = BottomSheetMetrics;

namespace {

QColor amberIcon() { return Palette::warning(); }
QColor amberText() { return Palette::warningText(); }

QString textOf(const TextKey& key) { return translateArgs(key.key, key.args); }

// Empties a layout so that it can be filled again. Spacers match neither branch and are simply
// deleted; a nested layout is emptied first, because deleting it would leave its widgets behind on
// the card.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A tap on the card may still be travelling up from this child.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout())
            clearLayout(inner);
        // A widget's layout item does not own the widget, so this frees the item alone. For a
        // nested layout the item is the layout itself.
        delete item;
    }
}

// Reads a field as text: a non-object, a missing key and null all give an empty string, a string
// comes back as it is, and other values as their JSON text, so 42 gives "42". The contains test
// must come before the lookup, since a const Json may not be indexed by a missing key.
QString jsonText(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return {};
    const Json& v = map[key];
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

}  // namespace

// Builds the fixed frame once: header, body text, two empty cards, the offline line and the
// button. Only what fillCard and refresh touch changes later.
RenumberSheetView::RenumberSheetView(RenumberSheetState state, QString clashingNumber, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("renumberSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, 0);
    col->setSpacing(0);
    col->addWidget(syncsheet::makeHeader(
        QStringLiteral("sell"), translate(QStringLiteral("sync.renumber_choose_title")), clashingNumber, this));
    auto* body = syncsheet::makeLabel(textOf(state_.bodyText()), AppColors::textSecondary(),
                                      AppTextStyles::bodyMedium().size, 400, this, 6);
    body->setObjectName(QStringLiteral("renumberBody"));
    col->addWidget(body);
    col->addSpacing(SHM::bodyToContent);

    row_ = new syncsheet::CardRow(true, this);
    thisCard_ = new syncsheet::DocumentCard();
    thisCard_->setObjectName(QStringLiteral("renumberCardThis"));
    otherCard_ = new syncsheet::DocumentCard();
    otherCard_->setObjectName(QStringLiteral("renumberCardOther"));
    for (syncsheet::DocumentCard* c : {thisCard_, otherCard_}) {
        // fillCard casts this layout back to QVBoxLayout, so each card must get exactly this type
        // here, before the first refresh.
        auto* l = new QVBoxLayout(c);
        l->setContentsMargins(SHM::cardPadH, SHM::cardPadV, SHM::cardPadH, SHM::cardPadV);
        l->setSpacing(SHM::cardRowGap);
        row_->addCard(c);
    }
    col->addWidget(row_);

    // Asked once, at construction. A later change of the state neither adds nor removes this line.
    if (state_.showOfflineLine()) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("renumberOffline"));
        auto* hl = new QHBoxLayout(line);
        hl->setContentsMargins(0, Spacing::md, 0, 0);
        hl->setSpacing(Spacing::sm);
        hl->addWidget(syncsheet::makeIcon(QStringLiteral("cloud_off"), amberIcon(), IconSize::md, line), 0,
                      Qt::AlignTop);
        hl->addWidget(syncsheet::makeLabel(translate(QStringLiteral("sync.renumber_offline")), AppColors::textMuted(),
                                           AppTextStyles::caption().size, 400, line, 4),
                      1);
        col->addWidget(line);
    }

    col->addSpacing(SHM::contentToAction);
    // The button starts without a press handler; refresh adds one when a choice can be applied.
    apply_ = new AppButton(translate(QStringLiteral("sync.renumber_apply")), {}, ButtonVariant::primary,
                           ButtonSize::medium, this);
    apply_->setObjectName(QStringLiteral("renumberApply"));
    apply_->setIcon(QStringLiteral("sell"));
    apply_->setFullWidth(true);
    col->addWidget(apply_);
    col->addSpacing(bottomInsetAtLeast(this, SHM::bottomAtLeast));
    // Has to come last, as it uses both cards and the button.
    refresh();
}

// The refresh is needed because the button is wired only while a handler exists. The one run by
// the constructor found none, so without this call the button could stay dead.
void RenumberSheetView::setOnApply(std::function<void(bool)> onApply) {
    onApply_ = std::move(onApply);
    refresh();
}

void RenumberSheetView::choose(bool thisDeviceKeeps) {
    // The state decides whether the pick counts; when it reports no change, the cards are not
    // rebuilt.
    if (state_.choose(thisDeviceKeeps)) refresh();
}

void RenumberSheetView::setBusy(bool busy) {
    state_.setBusy(busy);
    refresh();
}

bool RenumberSheetView::sideBySideForTest() const { return row_->sideBySide(); }

// Throws away the card's content and builds it anew from the state. The card widget itself stays,
// so its highlight, accessible name and tap handler must be set again on each call, also when they
// are to be switched off.
void RenumberSheetView::fillCard(syncsheet::DocumentCard* card, bool thisDevice) {
    const RenumberChoiceCard c = state_.card(thisDevice);
    const ConflictValueLabels& labels = ConflictValueLabels::current();
    QLayout* l = card->layout();
    clearLayout(l);
    auto* col = static_cast<QVBoxLayout*>(l);

    auto* header = new QWidget(card);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, Spacing::xxs);
    hl->setSpacing(Spacing::sm);
    const QColor sideColor = thisDevice ? AppColors::primary() : AppColors::textMuted();
    hl->addWidget(
        syncsheet::makeLabel(translate(c.sideLabelKey), sideColor, AppTextStyles::caption().size, 600, header), 1);
    hl->addWidget(
        syncsheet::makeIcon(c.selected ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                            c.selected ? AppColors::primary() : AppColors::textMuted(), IconSize::lg, header),
        0, Qt::AlignTop);
    col->addWidget(header);

    QString kind = documentKindLabel(c.document);
    if (!c.document.clientName.isEmpty()) kind += QStringLiteral(" · ") + c.document.clientName;
    col->addWidget(
        syncsheet::makeLabel(kind, AppColors::textPrimary(), AppTextStyles::bodyMedium().size, 600, card, 2));
    // Without an installed formatter the total is shown with two decimals and no currency, so 12.5
    // becomes "12.50".
    const QString money =
        labels.formatMoney ? labels.formatMoney(c.document.total) : QString::number(c.document.total, 'f', 2);
    col->addWidget(syncsheet::makeLabel(money, AppColors::textPrimary(), AppTextStyles::bodyMedium().size, 500, card));
    // The time line needs both a creation time and a formatter; with either one absent the card
    // does without it.
    if (c.document.createdTime && labels.shortDateTimeText)
        col->addWidget(syncsheet::makeLabel(labels.shortDateTimeText(*c.document.createdTime), AppColors::textMuted(),
                                            AppTextStyles::caption().size, 400, card));
    if (const std::optional<QString> status = renumberStatusLabel(c.document)) {
        col->addSpacing(Spacing::xxs);
        auto* pill = syncsheet::makePill(*status, card);
        pill->setObjectName(QStringLiteral("renumberStatusPill"));
        col->addWidget(pill, 0, Qt::AlignLeft);
    }
    // Takes up spare height, so the outcome line sits at the bottom of the card even when the
    // other card has more content.
    col->addStretch(1);
    if (c.outcome) {
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("renumberOutcome"));
        auto* ol = new QHBoxLayout(line);
        ol->setContentsMargins(0, SHM::cardFooterTop, 0, 0);
        ol->setSpacing(Spacing::xsPlus);
        // Colour and icon follow keepsNumber, not the selection: the document that keeps the
        // number gets the primary colour, the one that will be renumbered gets amber.
        const QColor iconColor = c.keepsNumber ? AppColors::primary() : amberIcon();
        const QColor textColor = c.keepsNumber ? AppColors::primary() : amberText();
        ol->addWidget(syncsheet::makeIcon(c.keepsNumber ? QStringLiteral("sell") : QStringLiteral("swap_horiz"),
                                          iconColor, IconSize::sm, line),
                      0, Qt::AlignVCenter);
        auto* text =
            syncsheet::makeLabel(textOf(*c.outcome), textColor, AppTextStyles::bodyMedium().size, 600, line, 2);
        text->setObjectName(QStringLiteral("renumberOutcomeText"));
        ol->addWidget(text, 1);
        col->addWidget(line);
    }
    card->setHighlighted(c.selected);
    card->setAccessibleName(translate(c.sideLabelKey));
    if (c.tappable) {
        QPointer<RenumberSheetView> self(this);
        card->setOnTap([self, thisDevice] {
            if (self) self->choose(thisDevice);
        });
    } else {
        // Clears the handler left by an earlier fill, so a card that is no longer tappable does
        // not go on reacting.
        card->setOnTap({});
    }
}

// Brings both cards and the button in line with state_. It does not change the state, so it can be
// called at any time after construction.
void RenumberSheetView::refresh() {
    fillCard(thisCard_, true);
    fillCard(otherCard_, false);
    apply_->setLoading(state_.busy());
    if (state_.applyEnabled() && onApply_) {
        QPointer<RenumberSheetView> self(this);
        apply_->setOnPressed([self] {
            // Checked again at press time, since the state may have moved on since the wiring. The
            // last test asks whether a selection exists, not whether it is true: false is a valid
            // answer and means that the other document keeps the number.
            if (self && self->state_.applyEnabled() && self->onApply_ && self->state_.selection())
                self->onApply_(*self->state_.selection());
        });
    } else {
        apply_->setOnPressed({});
    }
}

// ---------------------------------------------------------------------------

namespace {

// One press of the apply button: busy while it runs; a true answer closes the sheet.
QCoro::Task<void> runApply(QPointer<BottomSheet> sheet, QPointer<RenumberSheetView> view, RenumberApplyAction apply,
                           bool selection) {
    // The view may disappear at each await, so the guarded pointer is tested before every use.
    if (view) view->setBusy(true);
    bool done = false;
    std::exception_ptr failure;
    try {
        // Calling the action sits inside the try as well, so an exception thrown before it first
        // suspends is handled like a later one.
        QCoro::Task<bool> task = apply(selection);
        done = co_await std::move(task);
    } catch (...) {
        // Kept for after the catch, so that the busy state is lifted on one common path for
        // success and failure alike.
        failure = std::current_exception();
    }
    if (view) view->setBusy(false);
    if (failure) {
        // Nobody awaits this press: say it on screen and in the log, keep the sheet open.
        debugLog(QStringLiteral("[Cakisma] numara değiştirme düştü: ") + errorText(failure));
        if (view) showWarningToast(view, translate(QStringLiteral("sync.renumber_failed")));
        co_return;
    }
    // The user may have dismissed the sheet while the action ran, hence the isClosing test before
    // closing it. A false answer leaves it open with the choice still there.
    if (done && sheet && !sheet->isClosing()) sheet->close(true);
}

SheetBuilder renumberSheetBuilder(RenumberSheetState state, QString clashingNumber, RenumberApplyAction apply) {
    // The captured state is const inside the lambda and is copied into the view, so picks made in
    // one sheet do not flow back into the builder.
    return [state, clashingNumber, apply](BottomSheet& sheet) -> QWidget* {
        auto* view = new RenumberSheetView(state, clashingNumber);
        QPointer<BottomSheet> self(&sheet);
        QPointer<RenumberSheetView> v(view);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // an awaiter. All its arguments are passed by value, because this lambda may be gone
        // before it ends.
        view->setOnApply([self, v, apply](bool selection) { runApply(self, v, apply, selection); });
        return view;
    };
}

// The answer of the apply action, shown as a toast while the screen is there.
QCoro::Task<bool> applyAndReport(InvoiceRepo* repo, RenumberPlan plan, QPointer<QWidget> screen,
                                 std::shared_ptr<bool> askAgain, bool selection) {
    // The repo is a plain pointer used across the await, so it must outlive the action; the screen
    // is guarded and may go away.
    QCoro::Task<RenumberResult> task = repo->applyRenumber(plan, selection);
    const RenumberResult result = co_await std::move(task);
    switch (result.outcome) {
    // The one listed outcome that answers false, so the sheet stays open for another try.
    case RenumberOutcome::olmadi:
        if (screen) showWarningToast(screen, translate(QStringLiteral("sync.renumber_failed")));
        co_return false;
    // Answers true although nothing was settled: this sheet shows outdated facts and has to close,
    // while the flag tells askRenumber's caller to ask anew.
    case RenumberOutcome::yenidenSor:
        *askAgain = true;
        if (screen) showToast(screen, translate(QStringLiteral("sync.conflict_changed_again")), ToastType::info);
        co_return true;
    case RenumberOutcome::gonderildi:
        if (screen) showSuccessToast(screen, translateArgs(QStringLiteral("sync.renumber_done"), {result.number}));
        co_return true;
    // Closes the sheet like gonderildi does, but with an info toast instead of a success one.
    case RenumberOutcome::bekliyor:
        if (screen)
            showToast(screen, translateArgs(QStringLiteral("sync.renumber_pending"), {result.number}), ToastType::info);
        co_return true;
    }
    // Reached only by a value outside the listed outcomes; it counts as not done.
    co_return false;
}

RenumberApplyAction makeApplyAction(InvoiceRepo* repo, RenumberPlan plan, QPointer<QWidget> screen,
                                    std::shared_ptr<bool> askAgain) {
    // A plain lambda, not a coroutine: its captures are copied into the parameters of
    // applyAndReport, so the running task does not depend on the lambda staying alive.
    return [repo, plan, screen, askAgain](bool selection) {
        return applyAndReport(repo, plan, screen, askAgain, selection);
    };
}

}  // namespace

QCoro::Task<void> showRenumberDialog(RenumberDocumentSummary thisDocument, RenumberDocumentSummary otherDocument,
                                     bool serverConfirmed, QWidget* screen, QString clashingNumber,
                                     QString proposedNumber, RenumberApplyAction apply) {
    // The number is copied here and not moved, because the header built below needs it too.
    RenumberSheetState state(clashingNumber, proposedNumber, std::move(thisDocument), std::move(otherDocument),
                             serverConfirmed);
    SheetBuilder builder = renumberSheetBuilder(std::move(state), clashingNumber, std::move(apply));
    QCoro::Task<std::optional<QVariant>> sheet = showAppBottomSheet(std::move(builder), screen);
    // The sheet's result is ignored, so a dismissal and a completed apply look the same to the
    // caller. Whatever else it needs must travel through the action.
    co_await std::move(sheet);
}

QCoro::Task<bool> askRenumber(QWidget* screen, InvoiceRepo& repo, QString invoiceId) {
    // The page can be closed during any await below, so it is held through a guarded pointer and
    // tested after each one before it serves as a parent.
    QPointer<QWidget> page(screen);
    InvoiceRepo* repository = &repo;
    QCoro::Task<std::optional<RenumberPlan>> planTask = repository->buildRenumberPlan(invoiceId);
    const std::optional<RenumberPlan> plan = co_await std::move(planTask);
    if (!plan || !page) co_return false;

    // A job that already has another invoice is a different question from a clashing number. When
    // one is found, the duplicate sheet replaces the renumber sheet, and the answer is false.
    if (plan->serverConfirmed && !plan->jobId.isEmpty()) {
        QCoro::Task<std::optional<Json>> otherTask = repository->findOtherJobInvoice(plan->jobId, invoiceId);
        const std::optional<Json> other = co_await std::move(otherTask);
        if (!page) co_return false;
        if (other) {
            QCoro::Task<std::optional<Invoice>> localTask = repository->getInvoice(jsonText(*other, "id"));
            const std::optional<Invoice> local = co_await std::move(localTask);
            if (!page) co_return false;
            std::vector<DuplicateInvoiceSummary> entries;
            entries.push_back(DuplicateInvoiceSummary::fromMap(plan->thisSummary, true));
            // The flag is fixed to true for the invoice at hand; for the other one it tells
            // whether getInvoice found it.
            entries.push_back(DuplicateInvoiceSummary::fromMap(*other, local.has_value()));
            QCoro::Task<void> sheet =
                showDuplicateJobDialog(page, std::move(entries), jsonText(plan->thisSummary, "job_title"),
                                       jsonText(plan->thisSummary, "client_name"));
            co_await std::move(sheet);
            co_return false;
        }
    }

    // Shared ownership, because the action can still be running after the sheet was dismissed and
    // this coroutine has ended; a late write then still has a place to go.
    auto askAgain = std::make_shared<bool>(false);
    RenumberApplyAction apply = makeApplyAction(repository, *plan, page, askAgain);
    QCoro::Task<void> sheet = showRenumberDialog(
        RenumberDocumentSummary::fromMap(plan->thisSummary), RenumberDocumentSummary::fromMap(plan->otherSummary),
        plan->serverConfirmed, page, plan->clashingNumber, plan->proposedNumber, std::move(apply));
    co_await std::move(sheet);
    // Stays false when the sheet was dismissed without a press.
    co_return *askAgain;
}

}  // namespace qw
