/*
 * Builds a split payment from parts held in one state object and shows it as a dialog in a bottom
 * sheet. Taps, keypad input and function keys change that state, and a full rebuild then draws
 * rows, options, amount and buttons from it, so the widgets keep no truth of their own. The
 * state's checks bound each part by what is still due; the dialog adds the wait for cash before
 * such a part is stored. A finished list travels back to the awaiting caller through a list shared
 * with the sheet's callback.
 */
#include "features/pos/pos_split.h"

#include "core/async.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_dialogs.h"
#include "features/records/payment_text.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/pos_style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qw {

namespace PM = PosMetrics;

// ---------------------------------------------------------------- rules

PosSplitState::PosSplitState(double total, int decimals, QList<PosSplitMethod> methods)
    : total_(total), decimals_(decimals), methods_(std::move(methods)) {
    // Set in the body because remaining() reads the other members. With no parts yet the entry is
    // the whole total, so adding at once with a total of 50.00 makes one part of 50.00 and
    // completes the split.
    entry_ = PosAmountEntry::fromAmount(decimals_, remaining());
}

// The rounding removes binary residue that builds up in the loop: 0.1 + 0.2 adds up to slightly
// more than 0.3, and complete() compares this result for equality.
double PosSplitState::sum() const {
    double s = 0;
    for (const SplitPart& p : parts_) s += p.amount;
    return roundTo(s, decimals_);
}

// Rounded again after the subtraction, which can bring back a tiny residue. A negative difference
// is reported as zero, so a total of zero or less leaves nothing that can be added.
double PosSplitState::remaining() const {
    const double r = roundTo(total_ - sum(), decimals_);
    return r > 0 ? r : 0.0;
}

// Both sides are rounded to the same decimals, which is what makes the exact comparison usable. An
// empty list does not count as complete, even for a total of zero.
bool PosSplitState::complete() const { return !parts_.isEmpty() && sum() == roundTo(total_, decimals_); }

// Methods recorded by hand may repeat freely. A provider method is refused as soon as one stored
// part went through the provider, and is allowed again once that part is removed.
bool PosSplitState::allowed(const PosSplitMethod& method) const {
    if (!method.provider) return true;
    for (const SplitPart& p : parts_)
        if (p.viaProvider) return false;
    return true;
}

double PosSplitState::nextAmount() const { return roundTo(entry_.value(), decimals_); }

// Needs the code and the absence of the provider flag, so a provider method does not ask for cash
// whatever its code is. An empty method list gives false through the range check.
bool PosSplitState::nextIsCash() const {
    if (selected_ < 0 || selected_ >= methods_.size()) return false;
    const PosSplitMethod& m = methods_[selected_];
    return m.code == QLatin1String("CASH") && !m.provider;
}

// The range check comes first because methods_ is indexed further down. The upper bound rules out
// overpaying: with a total of 50.00 and a part of 20.00, an entry of 30.00 is accepted and one of
// 30.01 is refused. When kMaxParts parts leave a remainder, one has to be removed before the split
// can go on.
bool PosSplitState::canAdd() const {
    if (selected_ < 0 || selected_ >= methods_.size()) return false;
    const double amount = nextAmount();
    return amount > 0 && amount <= remaining() && parts_.size() < kMaxParts && allowed(methods_[selected_]);
}

// An index out of range or a method that may take no further part leaves the earlier selection as
// it was.
void PosSplitState::select(int index) {
    if (index >= 0 && index < methods_.size() && allowed(methods_[index])) selected_ = index;
}

// Checks canAdd() itself, so callers need not rely on an earlier answer, which matters after the
// wait for cash in the dialog.
bool PosSplitState::add(std::optional<double> tendered) {
    if (!canAdd()) return false;
    const PosSplitMethod& m = methods_[selected_];
    // The amount must be read from the entry before the entry is replaced below.
    parts_.append(SplitPart{m.code, nextAmount(), tendered, m.provider});
    // Follows the append, since remaining() has to count the new part. From a total of 50.00,
    // adding 20.00 leaves 30.00 ready as the next entry.
    entry_ = PosAmountEntry::fromAmount(decimals_, remaining());
    // True after a provider part was added, because its method is now used up. The first method
    // still allowed takes over; if there is none, index 0 stays selected and canAdd() refuses it.
    if (!allowed(methods_[selected_])) {
        selected_ = 0;
        for (int i = 0; i < methods_.size(); ++i)
            if (allowed(methods_[i])) {
                selected_ = i;
                break;
            }
    }
    return true;
}

// Frees the part's amount and offers the whole remainder again, replacing whatever had been typed.
// The selected method does not change.
void PosSplitState::remove(int index) {
    if (index < 0 || index >= parts_.size()) return;
    parts_.removeAt(index);
    entry_ = PosAmountEntry::fromAmount(decimals_, remaining());
}

// ---------------------------------------------------------------- pieces

namespace {

// A square at the right edge, centred vertically. Painting and hit testing both get their
// rectangle from here, so the icon and the area that reacts move together.
QRectF removeBoxIn(const QRectF& box) {
    const double s = IconSize::md;
    return QRectF(box.right() - Spacing::md - s, box.center().y() - s / 2, s, s);
}

}  // namespace

PosSplitPartRow::PosSplitPartRow(SplitPart part, std::function<void()> onRemove, QWidget* parent)
    : PaintedControl(parent), part_(std::move(part)), onRemove_(std::move(onRemove)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString PosSplitPartRow::labelText() const { return paymentMethodLabel(part_.method); }

QRectF PosSplitPartRow::removeBox() const { return removeBoxIn(box()); }

QSize PosSplitPartRow::sizeHint() const { return {PM::checkoutWidth, PM::noteTileMinHeight}; }

CornerRadii PosSplitPartRow::boxRadius() const { return CornerRadii::all(PM::payTileRadius); }

void PosSplitPartRow::paintBox(QPainter& p, const QRectF& box) {
    posFillRounded(p, box, PM::payTileRadius, Palette::raised(), Palette::border());
    const QColor colour = paymentMethodColor(part_.method);
    const QRectF icon(box.left() + Spacing::md, box.center().y() - IconSize::lg / 2.0, IconSize::lg, IconSize::lg);
    AppIcons::paint(p, icon, paymentMethodIcon(part_.method), colour);
    AppIcons::paint(p, removeBox(), QStringLiteral("close"), Palette::danger());
    const QFont amountFont = AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold).font();
    const QString amount = posFormatMoney(part_.amount);
    // The row is laid out from the right: remove icon, then the amount at its measured width, then
    // the label in what is left. A long label is therefore shortened with an ellipsis while the
    // amount keeps its full width.
    const double amountWidth = QFontMetricsF(amountFont).horizontalAdvance(amount);
    const double right = removeBox().left() - Spacing::md;
    p.setFont(amountFont);
    p.setPen(Palette::textPrimary());
    p.drawText(QRectF(right - amountWidth, box.top(), amountWidth, box.height()), Qt::AlignRight | Qt::AlignVCenter,
               amount);
    const QFont font = AppTextStyles::bodyMediumStrong().font();
    p.setFont(font);
    const QRectF t(icon.right() + Spacing::md, box.top(),
                   right - amountWidth - Spacing::md - icon.right() - Spacing::md, box.height());
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(labelText(), Qt::ElideRight, int(t.width())));
}

// The area that reacts is larger than the drawn icon by Spacing::sm on each side. A release
// outside it, or a row without a callback, goes to the base class.
void PosSplitPartRow::mouseReleaseEvent(QMouseEvent* event) {
    if (onRemove_ &&
        removeBox().adjusted(-Spacing::sm, -Spacing::sm, Spacing::sm, Spacing::sm).contains(event->position())) {
        // In the dialog this callback rebuilds the rows and schedules this very row for deletion,
        // so nothing of the row is used after it.
        onRemove_();
        return;
    }
    PaintedControl::mouseReleaseEvent(event);
}

PosSplitMethodOption::PosSplitMethodOption(PosSplitMethod method, bool selected, bool enabled,
                                           std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), method_(std::move(method)), selected_(selected), enabled_(enabled) {
    setOnTap(std::move(onTap));
    setInactive(!enabled_);
    setCursor(Qt::PointingHandCursor);
}

QSize PosSplitMethodOption::sizeHint() const {
    // Measured in bold even though an unselected label is drawn in a lighter weight, so the option
    // keeps its width when the selection changes.
    const QFontMetrics fm(AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold).font());
    return {fm.horizontalAdvance(method_.label) + IconSize::lg + 2 * Spacing::lg + Spacing::sm, ControlHeight::medium};
}

CornerRadii PosSplitMethodOption::boxRadius() const { return CornerRadii::all(Radius::card); }

void PosSplitMethodOption::paintBox(QPainter& p, const QRectF& box) {
    // Set before anything is drawn, so the fill, the border, the icon and the label all fade.
    if (!enabled_) p.setOpacity(PM::disabledMethodOpacity);
    const QColor colour = paymentMethodColor(method_.code);
    if (selected_)
        posFillRounded(p, box, Radius::card, withAlpha(colour, PM::selectFill), withAlpha(colour, PM::selectBorder),
                       PM::selectBorderWidth);
    else
        posFillRounded(p, box, Radius::card, Palette::raised(), Palette::border());
    const QRectF icon(box.left() + Spacing::lg, box.center().y() - IconSize::lg / 2.0, IconSize::lg, IconSize::lg);
    AppIcons::paint(p, icon, method_.provider ? QStringLiteral("point_of_sale") : paymentMethodIcon(method_.code),
                    colour);
    p.setFont(AppTextStyles::bodyMediumStrong().withWeight(selected_ ? QFont::Bold : QFont::Medium).font());
    p.setPen(selected_ ? colour : Palette::textPrimary());
    p.drawText(QRectF(icon.right() + Spacing::sm, box.top(), box.right() - icon.right() - Spacing::sm, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, method_.label);
}

// ---------------------------------------------------------------- the dialog

PosSplitDialog::PosSplitDialog(double total, QList<PosSplitMethod> methods, AskCash askCash,
                               std::function<void(QList<SplitPart>)> done, QWidget* parent)
    : QWidget(parent),
      state_(total, posMoneyDecimals(), std::move(methods)),
      askCash_(std::move(askCash)),
      done_(std::move(done)) {
    setObjectName(QStringLiteral("posSplitDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PM::sheetPad, Spacing::sm, PM::sheetPad, PM::sheetPad);
    column->setSpacing(Spacing::md);
    column->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    auto* title =
        new AppText(translate(QStringLiteral("pos.split_payment")),
                    AppTextStyles::titleMedium().withWeight(QFont::Bold).withColor(Palette::textPrimary()), 1);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    rowsHost_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rowsHost_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(Spacing::sm);
    column->addWidget(rowsHost_);
    status_ = new AppText({}, AppTextStyles::bodyLarge().withWeight(QFont::Bold), 1);
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);

    editor_ = new QWidget(this);
    auto* editor = new QVBoxLayout(editor_);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(Spacing::md);
    optionsHost_ = new QWidget(editor_);
    new WrapLayout(Spacing::sm, optionsHost_);
    editor->addWidget(optionsHost_);
    value_ = new AppText({}, AppTextStyles::displaySmall().withWeight(QFont::ExtraBold), 1);
    value_->setAlignment(Qt::AlignCenter);
    editor->addWidget(value_);
    const int decimals = posMoneyDecimals();
    // Each key replaces the state's entry with the one returned by the typing call, then redraws.
    // A currency without decimals gets an empty callback for the decimal point.
    keypad_ = new PosKeypad(
        [this](const QString& d) {
            state_.setEntry(state_.entry().typeDigit(d));
            rebuild();
        },
        [this] {
            state_.setEntry(state_.entry().backspace());
            rebuild();
        },
        decimals > 0 ? std::function<void()>([this] {
            state_.setEntry(state_.entry().typePoint());
            rebuild();
        })
                     : std::function<void()>(),
        posDecimalSeparator(), editor_);
    editor->addWidget(keypad_);
    add_ = new AppButton(translate(QStringLiteral("pos.split_add_part")), {}, ButtonVariant::outline,
                         ButtonSize::medium, editor_);
    add_->setIcon(QStringLiteral("add"));
    add_->setFullWidth(true);
    keypad_->setEnterButton(add_);
    editor->addWidget(add_);
    column->addWidget(editor_);

    ok_ = new AppButton(translate(QStringLiteral("common.ok")), {}, ButtonVariant::primary, ButtonSize::large, this);
    ok_->setIcon(QStringLiteral("check"));
    ok_->setFullWidth(true);
    column->addWidget(ok_);
    // Needs every widget created above, as it writes to all of them without null checks.
    rebuild();
    // Installed on the application, so the keys work whichever widget of the window has the focus.
    // It comes last because the filter reads editor_, which has no value before the constructor
    // sets it. Qt drops the filter when the dialog is destroyed.
    qApp->installEventFilter(this);
}

bool PosSplitDialog::eventFilter(QObject* watched, QEvent* event) {
    // The editor is hidden once the split is complete, and the shortcuts stop with it.
    if (event->type() != QEvent::KeyPress || !editor_->isVisible()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if ((k != Qt::Key_F1 && k != Qt::Key_F2 && k != Qt::Key_F3) || key->isAutoRepeat() ||
        key->modifiers() != Qt::NoModifier)
        return false;
    // An application-wide filter also sees events sent to objects that are not widgets and to
    // other top-level windows; these pass through untouched.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window()) return false;
    // The cash dialog above this sheet, or a sheet behind it, keeps its own keys.
    if (BottomSheet* top = topSheet(window()); top && !top->isAncestorOf(this)) return false;
    const QString code = k == Qt::Key_F1   ? QStringLiteral("CASH")
                         : k == Qt::Key_F2 ? QStringLiteral("CARD")
                                           : QStringLiteral("TRANSFER");
    // The first method with the code that is not the provider's is chosen and the key is consumed.
    // If the split offers none, the key travels on as usual.
    const QList<PosSplitMethod>& methods = state_.methods();
    for (int i = 0; i < methods.size(); ++i)
        if (!methods[i].provider && methods[i].code == code) {
            choose(i);
            return true;
        }
    return false;
}

QString PosSplitDialog::statusText() const {
    if (state_.complete()) return translate(QStringLiteral("pos.split_complete"));
    return translateArgs(QStringLiteral("pos.split_remaining"), {posFormatMoney(state_.remaining())});
}

QCoro::Task<void> PosSplitDialog::addPart() {
    // asking_ keeps a second press from opening another cash dialog while the first is still
    // waiting for an answer.
    if (asking_ || !state_.canAdd()) co_return;
    std::optional<double> tendered;
    if (state_.nextIsCash() && askCash_) {
        // The dialog can be destroyed while the coroutine is suspended. The pointer is tested
        // before any member is touched again, including the reset of asking_.
        const QPointer<PosSplitDialog> self(this);
        asking_ = true;
        QCoro::Task<std::optional<double>> asking = askCash_(state_.nextAmount());
        tendered = co_await std::move(asking);
        if (!self) co_return;
        asking_ = false;
        // Dismissing the cash question abandons the part; the entry and the selection stay for
        // another try. Other methods skip this block and are stored without a tendered amount.
        if (!tendered) co_return;
    }
    state_.add(tendered);
    rebuild();
}

void PosSplitDialog::removePart(int index) {
    state_.remove(index);
    rebuild();
}

void PosSplitDialog::choose(int index) {
    state_.select(index);
    rebuild();
}

void PosSplitDialog::rebuild() {
    // Deletion is deferred because a rebuild is often started from inside a row's or an option's
    // own callback; deleting directly would destroy the widget while its handler is still running.
    for (PosSplitPartRow* r : rows_) r->deleteLater();
    rows_.clear();
    for (int i = 0; i < state_.parts().size(); ++i) {
        // The index is captured by value. It stays right because removing or adding a part
        // rebuilds the rows, which renumbers them.
        auto* row = new PosSplitPartRow(
            state_.parts()[i], [this, i] { removePart(i); }, rowsHost_);
        rowsHost_->layout()->addWidget(row);
        rows_ << row;
    }
    const bool complete = state_.complete();
    status_->setText(statusText());
    status_->setStyle(AppTextStyles::bodyLarge()
                          .withWeight(QFont::Bold)
                          .withColor(complete ? Palette::success() : Palette::warning()));
    // Completing the split hides the options, the keypad and the add button together; removing a
    // part brings them back.
    editor_->setVisible(!complete);
    for (PosSplitMethodOption* o : options_) o->deleteLater();
    options_.clear();
    const QList<PosSplitMethod>& methods = state_.methods();
    for (int i = 0; i < methods.size(); ++i) {
        auto* option = new PosSplitMethodOption(
            methods[i], i == state_.selected(), state_.allowed(methods[i]), [this, i] { choose(i); }, optionsHost_);
        optionsHost_->layout()->addWidget(option);
        options_ << option;
    }
    const PosAmountEntry& entry = state_.entry();
    value_->setText(entry.isEmpty() ? posFormatMoney(0) : posFormatMoney(entry.value()));
    value_->setStyle(AppTextStyles::displaySmall()
                         .withWeight(QFont::ExtraBold)
                         .withColor(entry.isEmpty() ? Palette::textMuted() : Palette::textPrimary()));
    // A button without an action is drawn and treated as disabled.
    add_->setOnPressed(state_.canAdd()
                           ? std::function<void()>([this] { detach(addPart(), this, QStringLiteral("PosSplit")); })
                           : std::function<void()>());
    // Completeness is tested again at the press, so only a split that matches the total at that
    // moment is handed over.
    ok_->setOnPressed(complete ? std::function<void()>([this] {
        if (state_.complete() && done_) done_(state_.parts());
    })
                               : std::function<void()>());
}

QCoro::Task<std::optional<QList<SplitPart>>> showSplitSheet(QWidget* context, QList<PosSplitMethod> methods,
                                                            double total) {
    // Shared by this coroutine and the dialog's callback, so the list outlives the sheet's
    // widgets. The sheet's own result carries only a flag.
    auto parts = std::make_shared<QList<SplitPart>>();
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        // The cash question and the final callback can both run late, so they hold a guarded
        // pointer and test it before using the sheet.
        QPointer<BottomSheet> s(&sheet);
        auto askCash = [s](double amount) -> QCoro::Task<std::optional<double>> {
            if (!s) co_return std::nullopt;
            QCoro::Task<std::optional<double>> asking = showCashDialog(s, amount);
            const std::optional<double> received = co_await std::move(asking);
            // The split sheet closed meanwhile: nothing is added.
            if (!s || s->isClosing()) co_return std::nullopt;
            co_return received;
        };
        return new PosSplitDialog(total, methods, askCash, [s, parts](QList<SplitPart> chosen) {
            *parts = std::move(chosen);
            // The list is stored before closing, because closing is what lets the waiting
            // coroutine go on and read it.
            if (s) s->close(QVariant(true));
        });
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    const std::optional<QVariant> v = co_await std::move(showing);
    // A sheet closed without a result, or with no parts stored, counts as dismissed, so callers do
    // not receive an empty list.
    if (!v || parts->isEmpty()) co_return std::nullopt;
    co_return *parts;
}

}  // namespace qw
