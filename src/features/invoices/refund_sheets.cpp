/*
 * Builds the two bottom sheets a refund asks its questions with, one for the payment method and
 * one for the lines and quantities, and the coroutines that show them and await the answer. A
 * sheet keeps the current choice in its own state and redraws its rows from that state after a
 * change. It does not close itself: confirm and cancel report through a callback, with an empty
 * optional for cancel. The coroutines at the end supply that callback, close the surrounding sheet
 * from it and hand the choice to their caller.
 */
#include "features/invoices/refund_sheets.h"

#include "core/translations.h"
#include "features/jobs/job_choice_pieces.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/records/payment_text.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/form_text_field.h"
#include "ui/layout_helpers.h"
#include "ui/sheet_drag_handle.h"
#include "ui/style/invoice_detail_style.h"
#include "ui/style/metrics.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace IM = InvoiceDetailMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Applies the same opacity to the dark and the light variant, so the tint still follows the theme.
ColorRole tinted(const char* name, const ColorRole& color, double alpha) {
    return ColorRole{name, withAlpha(color.dark, alpha), withAlpha(color.light, alpha)};
}

// Installs the layout on the widget and puts the drag handle first, so both sheets share margins
// and spacing. Callers append below it.
QVBoxLayout* sheetColumn(QWidget* w) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl, Spacing::lg);
    v->setSpacing(Spacing::md);
    v->addWidget(new SheetDragHandle(w), 0, Qt::AlignHCenter);
    return v;
}

// The single list behind the method sheet: it validates the initial method, sets the order of the
// options and guards select(). A method added here appears in the sheet without further changes.
const QStringList& refundMethods() {
    static const QStringList methods = {QStringLiteral("CASH"), QStringLiteral("CARD"), QStringLiteral("TRANSFER")};
    return methods;
}

}  // namespace

// ---- method ----

RefundMethodSheet::RefundMethodSheet(QString initialMethod, QString notice,
                                     std::function<void(std::optional<QString>)> done, QWidget* parent)
    : QWidget(parent), done_(std::move(done)) {
    setObjectName(QStringLiteral("refundMethodSheet"));
    // Matching ignores case, so "card" selects CARD. An empty or unlisted method falls back to
    // CASH, so selected_ holds a listed method from the start and confirm() has something valid to
    // report.
    const QString upper = initialMethod.toUpper();
    selected_ = refundMethods().contains(upper) ? upper : QStringLiteral("CASH");
    auto* v = sheetColumn(this);
    v->addWidget(new AppText(tx("invoices.refund_method_title"), AppTextStyles::titleMedium(), 1, this));
    if (!notice.isEmpty()) {
        auto* box = new CardFrame(tinted("refundNoticeFill", Palette::warning, IM::boxTint),
                                  tinted("refundNoticeBorder", Palette::warning, IM::boxBorder), Radius::card, this);
        box->setObjectName(QStringLiteral("refundMethodNotice"));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::sm);
        h->addWidget(new IconView(QStringLiteral("info"), IconSize::md, Palette::warning, box), 0, Qt::AlignTop);
        h->addWidget(new AppText(notice, AppTextStyles::bodySmall(), 8, box), 1);
        v->addWidget(box);
    }
    v->addWidget(new AppText(tx("invoices.refund_method_hint"),
                             AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0, this));
    // The options get a container of their own because rebuild() empties its whole layout; in the
    // sheet's main column that would take the title and buttons along.
    options_ = new QWidget(this);
    new QVBoxLayout(options_);
    options_->layout()->setContentsMargins(0, 0, 0, 0);
    options_->layout()->setSpacing(Spacing::sm);
    v->addWidget(options_);
    v->addWidget(dialogActionButtons(
        tx("common.confirm"), [this] { confirm(); },
        DialogActionOptions{ButtonVariant::primary, [this] { cancel(); }, tx("common.cancel")}, this));
    // Needs options_ and its layout, so it comes after both have been created.
    rebuild();
}

void RefundMethodSheet::rebuild() {
    QLayout* l = options_->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
        // takeAt hands over the layout item, which must be deleted here, but not its widget. The
        // widget goes through deleteLater because rebuild() can be running inside the click
        // callback of one of these very rows.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const QString& method : refundMethods()) {
        // The method is captured by value, so the callback does not depend on the loop variable.
        auto* row = new RefundMethodOption(
            method, method == selected_, [this, method] { select(method); }, options_);
        l->addWidget(row);
    }
}

void RefundMethodSheet::select(const QString& method) {
    // Choosing the current method again changes nothing and skips the redraw.
    if (!refundMethods().contains(method) || method == selected_) return;
    selected_ = method;
    rebuild();
}

// Reports the choice and leaves closing to the callback; with no callback set, nothing happens.
void RefundMethodSheet::confirm() {
    if (done_) done_(selected_);
}

void RefundMethodSheet::cancel() {
    if (done_) done_(std::nullopt);
}

// ---- lines ----

RefundLinesOptions RefundLinesOptions::restock() {
    // The values are positional and have to follow the order in which the members are declared;
    // swapping two of the flags would still compile.
    return {QStringLiteral("jobs.refund_restock_title"),
            QStringLiteral("jobs.refund_restock_hint"),
            QStringLiteral("jobs.refund_restock_none"),
            false,
            true,
            false};
}

RefundLinesOptions RefundLinesOptions::counterSale() {
    // The three flags are the reverse of those in restock(), and the label for an empty choice
    // reuses the title key.
    return {QStringLiteral("pos.refund_lines_title"),
            QStringLiteral("pos.refund_lines_hint"),
            QStringLiteral("pos.refund_lines_title"),
            true,
            false,
            true};
}

RefundLinesSheet::RefundLinesSheet(QList<JobUsedItem> lines, RefundLinesOptions options,
                                   std::function<void(std::optional<RefundLinesResult>)> done, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), done_(std::move(done)) {
    setObjectName(QStringLiteral("refundLinesSheet"));
    // Lines without an id or with no quantity are not offered. The selection is keyed by id and
    // its quantities run from 1 up to the offered one, so neither kind could be chosen sensibly.
    for (const JobUsedItem& line : lines)
        if (!line.id.isEmpty() && line.quantity > 0) offered_ << line;
    // Preselected lines start at their full quantity. This has to come before the confirm button
    // is made, since its label depends on the selection.
    if (options_.preselectAll)
        for (const JobUsedItem& line : offered_) selection_[line.id] = line.quantity;
    auto* v = sheetColumn(this);
    v->addWidget(new AppText(translate(options_.titleKey), AppTextStyles::titleMedium(), 1, this));
    v->addWidget(new AppText(translate(options_.hintKey),
                             AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows are tinted over the sheet itself, not over the viewport's own base colour.
    scroll->viewport()->setAutoFillBackground(false);
    rows_ = new QWidget(scroll);
    auto* rl = new QVBoxLayout(rows_);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(Spacing::sm);
    scroll->setWidget(rows_);
    rows_->setAutoFillBackground(false);  // setWidget turned it on
    v->addWidget(scroll, 1);
    // The reason field exists only with askReason; confirm() and setReasonForTest() check for it
    // before using it.
    if (options_.askReason) {
        FormTextFieldOptions fo;
        fo.label = tx("pos.refund_reason");
        reason_ = new FormTextField(fo, this);
        reason_->setObjectName(QStringLiteral("refundReason"));
        v->addWidget(reason_);
    }
    auto* actions = new QWidget(this);
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(Spacing::md);
    auto* cancelButton = new AppButton(
        tx("common.cancel"), [this] { cancel(); }, ButtonVariant::outline, ButtonSize::medium, actions);
    cancelButton->setObjectName(QStringLiteral("refundLinesCancel"));
    cancelButton->setFullWidth(true);
    confirm_ = new AppButton(
        confirmLabel(), [this] { confirm(); }, ButtonVariant::primary, ButtonSize::medium, actions);
    confirm_->setObjectName(QStringLiteral("refundLinesConfirm"));
    confirm_->setFullWidth(true);
    ah->addWidget(cancelButton, 1);
    ah->addWidget(confirm_, 2);
    v->addWidget(actions);
    v->addSpacing(bottomInsetAtLeast(this, Spacing::lg));
    // Comes last because rebuild() also sets the confirm button's label and enabled state, which
    // needs confirm_ to exist.
    rebuild();
}

// Draws all rows anew from offered_ and selection_, which hold the whole state of the sheet; the
// row widgets keep none of their own.
void RefundLinesSheet::rebuild() {
    QLayout* l = rows_->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
        // The stretch added at the end of the previous run has no widget, hence the check. Rows
        // are deleted later because the click that led here may come from one of them.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const JobUsedItem& line : offered_) {
        // Copied so that the callbacks below own their id instead of referring to the loop
        // variable.
        const QString id = line.id;
        const bool on = selection_.contains(id);
        auto* row = new HoverTapRow([this, id] { toggle(id); }, rows_);
        row->setObjectName(QStringLiteral("refundLine"));
        row->setProperty("lineId", id);
        row->setProperty("selected", on);
        auto* frame = new CardFrame(on ? tinted("refundLineFill", Palette::primary, 0.08) : Palette::surface,
                                    on ? Palette::primary : Palette::border, Radius::card, row);
        auto* outer = new QVBoxLayout(row);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(frame);
        auto* h = new QHBoxLayout(frame);
        h->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(on ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                  IconSize::lg, on ? Palette::primary : Palette::textMuted, frame));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Spacing::xxs);
        texts->addWidget(
            new AppText(line.name.isEmpty() ? line.id : line.name, AppTextStyles::bodyMediumStrong(), 2, frame));
        // Shows how many are offered, not how many are chosen; the chosen count stands between the
        // minus and plus buttons.
        texts->addWidget(new AppText(QStringLiteral("×") + QString::number(line.quantity),
                                     AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1, frame));
        h->addLayout(texts, 1);
        if (on) {
            const qint64 chosen = selection_.value(id);
            // The callbacks read the quantity when clicked and leave the limits to setQuantity:
            // minus at 1 asks for 0 and unselects the line, plus at the offered quantity stays
            // there.
            auto* minus = new AppButton(
                QStringLiteral("−"), [this, id] { setQuantity(id, selection_.value(id) - 1); }, ButtonVariant::outline,
                ButtonSize::small, frame);
            minus->setObjectName(QStringLiteral("refundLineMinus"));
            auto* count = new AppText(QString::number(chosen), AppTextStyles::bodyMediumStrong(), 1, frame);
            count->setObjectName(QStringLiteral("refundLineQuantity"));
            auto* plus = new AppButton(
                QStringLiteral("+"), [this, id] { setQuantity(id, selection_.value(id) + 1); }, ButtonVariant::outline,
                ButtonSize::small, frame);
            plus->setObjectName(QStringLiteral("refundLinePlus"));
            h->addWidget(minus);
            h->addWidget(count);
            h->addWidget(plus);
        }
        l->addWidget(row);
    }
    // The cast holds because the constructor gives rows_ a QVBoxLayout. The stretch keeps a short
    // list at the top instead of spreading its rows over the height.
    static_cast<QVBoxLayout*>(l)->addStretch(1);
    if (confirm_) {
        confirm_->setLabel(confirmLabel());
        confirm_->setEnabled(confirmEnabled());
    }
}

// Selecting a line takes its full quantity, even if it had been lowered before: 5 reduced to 2,
// switched off and on again, is back at 5. An id that isn't offered is ignored.
void RefundLinesSheet::toggle(const QString& id) {
    const auto it = std::find_if(offered_.begin(), offered_.end(), [&](const JobUsedItem& l) { return l.id == id; });
    if (it == offered_.end()) return;
    if (selection_.contains(id))
        selection_.remove(id);
    else
        selection_[id] = it->quantity;
    rebuild();
}

// Keeps chosen quantities between 1 and the offered amount. With 3 offered, asking for 4 stores 3,
// and asking for 0 removes the line, so an empty selection_ means that nothing is chosen.
void RefundLinesSheet::setQuantity(const QString& id, qint64 value) {
    const auto it = std::find_if(offered_.begin(), offered_.end(), [&](const JobUsedItem& l) { return l.id == id; });
    if (it == offered_.end()) return;
    if (value > 0)
        selection_[id] = std::min(value, it->quantity);
    else
        selection_.remove(id);
    rebuild();
}

bool RefundLinesSheet::confirmEnabled() const { return !selection_.isEmpty() || options_.allowEmpty; }

// An empty choice gets its own label, so the button says what confirming would mean at that
// moment.
QString RefundLinesSheet::confirmLabel() const {
    return selection_.isEmpty() ? translate(options_.emptyConfirmKey) : tx("common.confirm");
}

void RefundLinesSheet::setReasonForTest(const QString& text) {
    if (reason_) reason_->setText(text);
}

void RefundLinesSheet::confirm() {
    // Checks the rule again instead of relying on the button being disabled, so a direct call
    // can't report an empty choice the options don't allow.
    if (!confirmEnabled() || !done_) return;
    RefundLinesResult result;
    result.quantities = selection_;
    // The reason is trimmed, so blanks alone arrive as an empty string. Without askReason the
    // result's reason is left untouched.
    if (options_.askReason) result.reason = reason_ ? reason_->text().trimmed() : QString();
    done_(result);
}

void RefundLinesSheet::cancel() {
    if (done_) done_(std::nullopt);
}

// ---- showing them ----

QCoro::Task<std::optional<QString>> pickRefundMethod(QWidget* context, QString initialMethod, QString notice) {
    SheetBuilder builder = [initialMethod, notice](BottomSheet& sheet) -> QWidget* {
        // QPointer becomes null when the bottom sheet is destroyed, so a callback arriving after
        // that returns without touching it.
        QPointer<BottomSheet> owner(&sheet);
        return new RefundMethodSheet(initialMethod, notice, [owner](std::optional<QString> method) {
            if (!owner) return;
            // A chosen method travels as the sheet's closing value; a cancel closes it without
            // one.
            if (method)
                owner->close(*method);
            else
                owner->closeWithoutValue();
        });
    };
    QCoro::Task<std::optional<QString>> shown = showAppBottomSheetAs<QString>(builder, context);
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<RefundLinesResult>> showRefundLinesSheet(QWidget* context, QList<JobUsedItem> lines,
                                                                   RefundLinesOptions options) {
    // The result travels beside the sheet, which closes with a plain true. It is shared because
    // the builder, the callback and this coroutine all need the same object, and the lambdas are
    // copied. The callback fills it before closing, so it is ready when the await resumes.
    auto answer = std::make_shared<std::optional<RefundLinesResult>>();
    SheetBuilder builder = [lines, options, answer](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> owner(&sheet);
        return new RefundLinesSheet(lines, options, [owner, answer](std::optional<RefundLinesResult> result) {
            if (!owner) return;
            *answer = result;
            if (result)
                owner->close(true);
            else
                owner->closeWithoutValue();
        });
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppBottomSheet(builder, context);
    const std::optional<QVariant> closed = co_await std::move(shown);
    // Closing without a value means the user backed out, so the shared answer isn't consulted.
    if (!closed) co_return std::nullopt;
    co_return *answer;
}

// Keeps just the quantities of the restock variant. Callers must tell nullopt, a cancelled sheet,
// from an empty map, which is a confirmed choice with no lines in it.
QCoro::Task<std::optional<QMap<QString, qint64>>> pickRefundLines(QWidget* context, QList<JobUsedItem> items) {
    QCoro::Task<std::optional<RefundLinesResult>> shown =
        showRefundLinesSheet(context, std::move(items), RefundLinesOptions::restock());
    const std::optional<RefundLinesResult> result = co_await std::move(shown);
    if (!result) co_return std::nullopt;
    co_return result->quantities;
}

}  // namespace qw
