/*
 * Builds the bottom sheets used at the counter while selling, together with the number keypad and
 * chips they share. A show function opens a sheet around a dialog and waits. On-screen keys and
 * the physical keyboard both reach the keypad's callbacks, which change an amount entry, and one
 * redraw method then updates the texts and the confirm button. Confirming runs a callback that
 * closes the sheet with a value, so the waiting coroutine resumes and returns that value or writes
 * it to the cart. A PosSheetOpenScope lives in the waiting coroutine, so it lasts until the sheet
 * has closed. Since widgets can disappear during a wait, they are held by QPointer and tested
 * again afterwards.
 */
#include "features/pos/pos_dialogs.h"

#include "core/async.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/invoices/invoice_repo.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_history_actions.h"
#include "features/pos/pos_sale_actions.h"
#include "features/pos/pos_screen_state.h"
#include "platform/printing/printer_service.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/pos_style.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qw {

namespace PM = PosMetrics;

QString posFormatMoney(double amount) { return formatMoney(amount); }

// Supplies the caption of the keypad's point key. An empty setting or a failed read gives a comma,
// so a settings problem cannot stop a payment sheet from opening. The caption has no part in how
// the point is typed: that goes through the entry's typePoint.
QString posDecimalSeparator() {
    try {
        const QString sep = SettingsService::instance().invoiceSettings().decimalSeparator;
        return sep.isEmpty() ? QStringLiteral(",") : sep;
    } catch (...) {
        return QStringLiteral(",");
    }
}

int posMoneyDecimals() { return PosMoneyRules::current().decimals; }

std::vector<double> posTaxRatesOf() { return SettingsService::instance().taxRates(); }

// Zero and anything below it read as the translated "no tax" text instead of a formatted
// percentage.
QString posTaxRateText(double rate) {
    if (rate > 0) return SettingsService::instance().formatTaxRate(rate);
    return translate(QStringLiteral("pos.no_tax"));
}

// Gives the list price alone when the prices agree, otherwise the list price, a dot and the signed
// difference. A difference of -1.5 becomes a minus sign followed by the formatted 1.5: the sign is
// written by hand, so the amount goes in as an absolute value.
QString posPriceDifferenceText(double typed, double listPrice) {
    const QString list = translateArgs(QStringLiteral("pos.list_price"), {posFormatMoney(listPrice)});
    const double d = posPriceDifference(typed, listPrice);
    // An exact comparison, so it relies on posPriceDifference returning a true 0 for equal prices
    // and no tiny floating point remainder.
    if (d == 0) return list;
    return list + QStringLiteral("  ·  ") + (d > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
           QLatin1Char(' ') + posFormatMoney(std::abs(d));
}

namespace {

// The text is created without a parent. The layout it is added to gives it one, so a label that is
// never put in a layout would have no owner.
AppText* label(const QString& t, const TextStyle& style, const QColor& color, int maxLines = 1,
               Qt::Alignment align = Qt::AlignCenter) {
    auto* text = new AppText(t, style.withColor(color), maxLines);
    text->setAlignment(align);
    return text;
}

// The colour is part of the style, so changing a text's colour means setting the whole style
// again. The redraw methods therefore pass text, style and colour together every time.
void restyle(AppText* text, const QString& t, const TextStyle& style, const QColor& color) {
    text->setText(t);
    text->setStyle(style.withColor(color));
}

TextStyle bigFigures() { return AppTextStyles::displaySmall().withWeight(QFont::ExtraBold); }

// Starts the common column of a sheet: margins, drag handle and, if given, a centred title. An
// empty title adds no label, which suits sheets that open with an amount or build their own
// heading.
QVBoxLayout* sheetColumn(QWidget* w, const QString& title) {
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(PM::sheetPad, Spacing::sm, PM::sheetPad, PM::sheetPad);
    column->setSpacing(Spacing::md);
    column->addWidget(sheetDragHandle(w), 0, Qt::AlignHCenter);
    if (!title.isEmpty())
        column->addWidget(label(title, AppTextStyles::titleMedium().withWeight(QFont::Bold), Palette::textPrimary()));
    return column;
}

// One key of the keypad.
class PosKey : public PaintedControl {
public:
    // A key holds either a caption or, with backspace set, an icon, in which case the caption is
    // not painted. It refuses focus so that tapping it does not move focus by itself; a dialog
    // that wants focus to leave a text field has to clear it explicitly.
    PosKey(QString text, bool backspace, std::function<void()> onTap, QWidget* parent)
        : PaintedControl(parent), text_(std::move(text)), backspace_(backspace) {
        setOnTap(std::move(onTap));
        setFixedHeight(PM::keyHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // The hint is square, but the expanding width policy lets the grid stretch the key sideways
    // while the height stays fixed.
    QSize sizeHint() const override { return {PM::keyHeight, PM::keyHeight}; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    void paintBox(QPainter& p, const QRectF& box) override {
        posFillRounded(p, box, Radius::card, Palette::raised());
        if (backspace_) {
            AppIcons::paint(p,
                            QRectF(box.center().x() - IconSize::xl / 2.0, box.center().y() - IconSize::xl / 2.0,
                                   IconSize::xl, IconSize::xl),
                            QStringLiteral("backspace"), Palette::textPrimary());
            return;
        }
        p.setFont(AppTextStyles::titleLarge().withWeight(QFont::Bold).font());
        p.setPen(Palette::textPrimary());
        p.drawText(box, Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool backspace_;
};

}  // namespace

// ---------------------------------------------------------------- keypad family

PosKeypad::PosKeypad(std::function<void(const QString&)> onDigit, std::function<void()> onBackspace,
                     std::function<void()> onExtra, QString extraLabel, QWidget* parent)
    : QWidget(parent),
      onDigit_(std::move(onDigit)),
      onBackspace_(std::move(onBackspace)),
      onExtra_(std::move(onExtra)) {
    // Lays out the digits in three rows, then the extra key, 0 and backspace in a fourth. The
    // extra key exists only when its callback is set, which is how a currency without decimals
    // gets a keypad without a point.
    setObjectName(QStringLiteral("posKeypad"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2 * PM::keyGap);
    const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 9; ++i) {
        const QString d = QString::fromLatin1(digits[i]);
        // Row and column follow from the index: i = 4 is the digit 5 and lands in row 1, column 1,
        // the middle of the block. The digit is captured by value because the loop variable is
        // gone by the time the key is tapped.
        grid->addWidget(new PosKey(
                            d, false, [this, d] { press(d); }, this),
                        i / 3, i % 3);
    }
    if (onExtra_)
        grid->addWidget(new PosKey(
                            extraLabel, false, [this] { onExtra_(); }, this),
                        3, 0);
    grid->addWidget(new PosKey(
                        QStringLiteral("0"), false, [this] { press(QStringLiteral("0")); }, this),
                    3, 1);
    grid->addWidget(new PosKey(
                        QString(), true, [this] { press(QStringLiteral("back")); }, this),
                    3, 2);
    // Equal stretch keeps the columns the same width, so 0 stays in the middle even when the cell
    // for the extra key is empty.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    // Filtering on the application lets the keypad see key presses whichever widget has the focus,
    // since its own keys never take it. The price is that events of the whole program pass through
    // eventFilter, which must turn away the foreign ones early.
    qApp->installEventFilter(this);
}

// Names the button that Return and Enter activate. Without one those keys pass through the keypad
// untouched. An owner that replaces its keypad has to set the button again on the new one.
void PosKeypad::setEnterButton(AppButton* button) { enter_ = button; }

// Turns physical key presses into the same calls as the on-screen keys. Returning true consumes
// the key; returning false lets it travel on to its normal receiver, so each test that fails must
// return false or typing elsewhere would stop working.
bool PosKeypad::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isVisible()) return false;
    // Qt delivers a key press to the native window object before it goes to a widget. That first
    // object is not a QWidget, so the cast skips it and the press is counted once. Widgets of
    // other windows are skipped as well.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window()) return false;
    // Only the top sheet types, and a text field of that sheet keeps its own keys (one behind the
    // sheet, such as the sale screen's search, does not take them).
    BottomSheet* top = topSheet(window());
    // With no sheet open the test passes, so a keypad placed directly in the window still takes
    // keys. With sheets stacked, a keypad outside the top one stays silent.
    if (top && !top->isAncestorOf(this)) return false;
    QWidget* focus = QApplication::focusWidget();
    const bool editing =
        qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
    // While the name field of the free line sheet has the focus, typing 2 writes into the name and
    // not into the price. A focused field behind the sheet does not count, so its digits come to
    // this keypad.
    if (editing && (!top || top->isAncestorOf(focus))) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl, Alt and similar combinations are left alone so that shortcuts keep working. Shift is
    // allowed because some keyboard layouts need it for the digits, and the keypad modifier merely
    // marks keys of the number block.
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
    const int k = key->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        // Qt numbers its digit keys consecutively, so the distance from Key_0 is the digit itself:
        // Key_7 gives '0' + 7, the text "7".
        press(QString(QChar(u'0' + (k - Qt::Key_0))));
    } else if (k == Qt::Key_Period || k == Qt::Key_Comma) {
        // Period and comma both act as the point key, whatever separator its caption shows,
        // because keyboards differ in which one their number block sends. Without a point key the
        // press is not consumed.
        if (!onExtra_) return false;
        onExtra_();
    } else if (k == Qt::Key_Backspace) {
        press(QStringLiteral("back"));
    } else if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // A held Enter sends repeated presses; only the first may activate the button, otherwise
        // one long press could confirm more than once.
        if (!enter_ || key->isAutoRepeat()) return false;
        enter_->activate();
    } else {
        return false;
    }
    return true;
}

// The common entry for digits and backspace from both the screen and the keyboard. The word "back"
// is reserved for backspace, a single digit goes to the digit callback, and a callback that was
// not set is skipped.
void PosKeypad::press(const QString& key) {
    if (key == QLatin1String("back")) {
        if (onBackspace_) onBackspace_();
    } else if (key.size() == 1 && key[0].isDigit()) {
        if (onDigit_) onDigit_(key);
    } else if (onExtra_) {
        onExtra_();
    }
}

PosQuickAmountChip::PosQuickAmountChip(QString label, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), label_(std::move(label)) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize PosQuickAmountChip::sizeHint() const {
    // Measured with the same font and weight that paintBox uses, so the caption fits. Changing one
    // without the other would cut the text or leave uneven space.
    const QFontMetrics fm(AppTextStyles::bodyMediumStrong().withWeight(QFont::DemiBold).font());
    return {fm.horizontalAdvance(label_) + 2 * Spacing::lg, ControlHeight::medium};
}

CornerRadii PosQuickAmountChip::boxRadius() const { return CornerRadii::all(Radius::card); }

void PosQuickAmountChip::paintBox(QPainter& p, const QRectF& box) {
    posFillRounded(p, box, Radius::card, Palette::raised(), Palette::border());
    p.setFont(AppTextStyles::bodyMediumStrong().withWeight(QFont::DemiBold).font());
    p.setPen(Palette::textPrimary());
    p.drawText(box, Qt::AlignCenter, label_);
}

PosChoiceChip::PosChoiceChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), label_(std::move(label)), selected_(selected), fade_(new PosSelectionFade(this, 180)) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fade_->setSelected(selected);
}

// The flag changes at once while the fade moves over time: the font weight follows the flag and
// the colours follow the fade. Both must be set together, or the weight and the colours would
// disagree after the fade ends.
void PosChoiceChip::setSelected(bool on) {
    selected_ = on;
    fade_->setSelected(on);
    update();
}

QSize PosChoiceChip::sizeHint() const {
    // Measured in bold although an unselected chip is painted in medium weight, so the hinted
    // width does not change when the selection does.
    const QFontMetrics fm(AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold).font());
    return {fm.horizontalAdvance(label_) + 2 * Spacing::lg, ControlHeight::medium};
}

CornerRadii PosChoiceChip::boxRadius() const { return CornerRadii::all(Radius::card); }

void PosChoiceChip::paintBox(QPainter& p, const QRectF& box) {
    // The chosen look fades in and out over the chip's own time.
    const double chosen = fade_->amount();
    // The fade amount blends fill and border from the plain look at 0 to the chosen look at 1. The
    // border width runs the same way: 1 at amount 0, selectBorderWidth at amount 1, and halfway
    // between them at 0.5.
    posFillRounded(p, box, Radius::card,
                   lerpColor(Palette::raised(), withAlpha(Palette::primary(), PM::selectFill), chosen),
                   lerpColor(Palette::border(), withAlpha(Palette::primary(), PM::selectBorder), chosen),
                   1 + (PM::selectBorderWidth - 1) * chosen);
    p.setFont(AppTextStyles::bodyMediumStrong().withWeight(selected_ ? QFont::Bold : QFont::Medium).font());
    p.setPen(lerpColor(Palette::textPrimary(), Palette::primary(), chosen));
    p.drawText(box, Qt::AlignCenter, label_);
}

// Unlike the choice chip this option has no setter for its selection used here: the owner builds
// new options when the chosen rate changes, so nothing has to fade.
PosTaxRateOption::PosTaxRateOption(double rate, bool selected, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), rate_(rate), selected_(selected) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QString PosTaxRateOption::text() const { return posTaxRateText(rate_); }

QSize PosTaxRateOption::sizeHint() const {
    // The bold width is reserved for selected and plain options alike, so marking another rate
    // does not make the options wrap differently.
    const QFontMetrics fm(AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold).font());
    return {fm.horizontalAdvance(text()) + 2 * Spacing::lg, ControlHeight::small};
}

CornerRadii PosTaxRateOption::boxRadius() const { return CornerRadii::all(Radius::control); }

void PosTaxRateOption::paintBox(QPainter& p, const QRectF& box) {
    if (selected_)
        posFillRounded(p, box, Radius::control, withAlpha(Palette::primary(), PM::selectFill),
                       withAlpha(Palette::primary(), PM::selectBorder), PM::selectBorderWidth);
    else
        posFillRounded(p, box, Radius::control, Palette::raised(), Palette::border());
    p.setFont(AppTextStyles::bodyMediumStrong().withWeight(selected_ ? QFont::Bold : QFont::Normal).font());
    p.setPen(selected_ ? Palette::primary() : Palette::textPrimary());
    p.drawText(box, Qt::AlignCenter, text());
}

// ---------------------------------------------------------------- cash

PosCashDialog::PosCashDialog(double due, std::function<void(double)> done, QWidget* parent)
    : QWidget(parent), due_(due), decimals_(posMoneyDecimals()), entry_(decimals_), done_(std::move(done)) {
    // The entry is initialised from decimals_, so decimals_ has to be declared before entry_ in
    // the class: members are initialised in declaration order, whatever the order of the
    // initialiser list.
    setObjectName(QStringLiteral("posCashDialog"));
    auto* column = sheetColumn(this, {});
    column->addWidget(label(translate(QStringLiteral("pos.amount_due")) + QStringLiteral("  ") + posFormatMoney(due_),
                            AppTextStyles::bodyLarge(), Palette::textSecondary()));
    value_ = label({}, bigFigures(), Palette::textMuted());
    column->addWidget(value_);
    status_ = label({}, AppTextStyles::bodyLarge().withWeight(QFont::Bold), Palette::textMuted());
    status_->setObjectName(QStringLiteral("posCashStatus"));
    column->addWidget(status_);
    // The first amount in the list is captioned as the exact amount, and the others show their own
    // figure. The list must therefore keep the exact amount in front. An empty list adds no chip
    // row at all.
    const std::vector<double> amounts = quickCashAmounts(decimals_, due_);
    if (!amounts.empty()) {
        auto* chipsBox = new QWidget(this);
        auto* chips = new WrapLayout(Spacing::sm, chipsBox);
        for (size_t i = 0; i < amounts.size(); ++i) {
            const double amount = amounts[i];
            // A tap replaces whatever was typed with the chip's amount instead of adding to it. It
            // does not confirm the sale; that still takes the confirm button or Enter.
            auto* chip = new PosQuickAmountChip(
                i == 0 ? translate(QStringLiteral("pos.exact_amount")) : posFormatMoney(amount),
                [this, amount] { setEntry(PosAmountEntry::fromAmount(decimals_, amount)); }, chipsBox);
            chips->addWidget(chip);
            chips_ << chip;
        }
        column->addWidget(chipsBox);
    }
    drawer_ = new AppButton(translate(QStringLiteral("printing.open_drawer")), {}, ButtonVariant::outline,
                            ButtonSize::medium, this);
    drawer_->setObjectName(QStringLiteral("posCashDrawer"));
    drawer_->setIcon(QStringLiteral("eject"));
    // Hidden until setDrawerAvailable reports a printer that can open a drawer. That answer
    // arrives after the sheet has been built, so the button may appear while the sheet is already
    // in use.
    drawer_->setVisible(false);
    QPointer<AppButton> drawerButton(drawer_);
    drawer_->setOnPressed([this, drawerButton] {
        drawer_->setLoading(true);
        // The coroutine lambda captures nothing and takes its pointers as parameters, because
        // parameters are copied into the coroutine's frame. Captures would live in the lambda
        // object, which is gone when the handler returns while the drawer is still being opened.
        auto run = [](QPointer<AppButton> button, QPointer<QWidget> context) -> QCoro::Task<void> {
            QCoro::Task<void> opening = openCashDrawerAndTell(context);
            co_await std::move(opening);
            // The sheet may have been closed while the drawer command was running, so the button
            // is tested before its busy state is cleared.
            if (button) button->setLoading(false);
        };
        detach(run(drawerButton, QPointer<QWidget>(this)), this, QStringLiteral("PosCashDialog"));
    });
    column->addWidget(drawer_);
    const QString sep = posDecimalSeparator();
    // Entry operations return a new entry and leave the old one as it was, so each key passes the
    // result to setEntry. Calling typeDigit alone would change nothing on screen or in the dialog.
    keypad_ = new PosKeypad(
        [this](const QString& d) { setEntry(entry_.typeDigit(d)); }, [this] { setEntry(entry_.backspace()); },
        decimals_ > 0 ? std::function<void()>([this] { setEntry(entry_.typePoint()); }) : std::function<void()>(), sep,
        this);
    column->addWidget(keypad_);
    confirm_ = new AppButton(translate(QStringLiteral("pos.confirm_sale")), {}, ButtonVariant::success,
                             ButtonSize::large, this);
    confirm_->setIcon(QStringLiteral("check"));
    confirm_->setFullWidth(true);
    column->addWidget(confirm_);
    // Enter then goes through the confirm button and not past it, so the keyboard is bound to the
    // same callback as a tap.
    keypad_->setEnterButton(confirm_);
    // Puts the first texts and the confirm state in place. It has to come last because setEntry
    // touches the value, the status and the confirm button.
    setEntry(entry_);
}

void PosCashDialog::setDrawerAvailable(bool on) { drawer_->setVisible(on); }

// The single way to change the typed amount: it stores the entry and then derives amount, change
// and confirm state from it, so these cannot drift apart. The parameter is a copy, which is why
// passing entry_ itself is fine.
void PosCashDialog::setEntry(PosAmountEntry entry) {
    entry_ = std::move(entry);
    const double value = entry_.value();
    restyle(value_, posFormatMoney(value), bigFigures(),
            entry_.isEmpty() ? Palette::textMuted() : Palette::textPrimary());
    // With 37.50 due and 50 typed, the change is 12.50 and the status shows it. Without positive
    // change the status is the plain caption, so an exact payment and one that is too small are
    // told apart by the confirm button.
    const double change = posChangeDue(decimals_, due_, value);
    if (change > 0)
        restyle(status_, translate(QStringLiteral("pos.change_due")) + QStringLiteral("  ") + posFormatMoney(change),
                AppTextStyles::bodyLarge().withWeight(QFont::Bold), Palette::success());
    else
        restyle(status_, translate(QStringLiteral("pos.cash_received")),
                AppTextStyles::bodyLarge().withWeight(QFont::Bold), Palette::textMuted());
    // Rounding the difference removes floating point noise: a due amount summed as 0.1 + 0.2 is
    // slightly above a typed 0.3, yet at two decimals the difference rounds to 0 and counts as
    // paid. The second test refuses a zero payment even when nothing is due.
    const bool enough = roundTo(value - due_, decimals_) >= 0 && value > 0;
    // An insufficient amount takes the callback away from the button, so done_ cannot run with it.
    // When it does run, it hands over the amount received, not the change.
    confirm_->setOnPressed(enough ? std::function<void()>([this] { done_(entry_.value()); }) : std::function<void()>());
}

// ---------------------------------------------------------------- discount

PosDiscountDialog::PosDiscountDialog(double base, double value, QString type,
                                     std::function<void(PosDiscountChoice)> done, QWidget* parent)
    : QWidget(parent), state_(base, posMoneyDecimals(), type, value), done_(std::move(done)) {
    // The chips start unselected and the keypad host starts empty. The refresh at the end of the
    // constructor selects the right chip from the state and creates the keypad, so opening the
    // sheet and changing the type follow the same path.
    setObjectName(QStringLiteral("posDiscountDialog"));
    auto* column = sheetColumn(this, translate(QStringLiteral("pos.discount")));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(Spacing::sm);
    fixed_ = new PosChoiceChip(
        translate(QStringLiteral("pos.discount_amount")), false, [this] { chooseType(QStringLiteral("fixed")); }, this);
    percent_ = new PosChoiceChip(
        translate(QStringLiteral("pos.discount_percent")), false, [this] { chooseType(QStringLiteral("percent")); },
        this);
    chips->addWidget(fixed_);
    chips->addWidget(percent_);
    column->addLayout(chips);
    value_ = label({}, bigFigures(), Palette::textMuted());
    column->addWidget(value_);
    discount_ = label({}, AppTextStyles::bodyLarge().withWeight(QFont::Bold), Palette::textMuted());
    discount_->setObjectName(QStringLiteral("posDiscountAmount"));
    column->addWidget(discount_);
    warning_ = label({}, AppTextStyles::bodyMedium(), Palette::warning(), 4);
    warning_->setObjectName(QStringLiteral("posDiscountWarning"));
    column->addWidget(warning_);
    keypadHost_ = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(keypadHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(keypadHost_);
    ok_ = new AppButton(
        translate(QStringLiteral("common.ok")), [this] { submit(); }, ButtonVariant::primary, ButtonSize::large, this);
    ok_->setIcon(QStringLiteral("check"));
    ok_->setFullWidth(true);
    column->addWidget(ok_);
    refresh();
}

void PosDiscountDialog::chooseType(const QString& type) {
    // Tapping the chip that is already chosen does nothing, so the number typed so far is not
    // touched.
    if (type == state_.type()) return;
    state_.chooseType(type);
    refresh();
}

// Hands over the typed number with its type, not the money it amounts to: 10 percent on a base of
// 80 leaves as 10 and "percent". Zero is passed on too, so a discount can be taken back with the
// same button.
void PosDiscountDialog::submit() { done_(PosDiscountChoice{state_.entry().value(), state_.type()}); }

// Redraws everything from state_, and replaces the keypad when the type needs a different one.
// Each key callback first changes the state and then calls this; the state does not announce its
// changes by itself.
void PosDiscountDialog::refresh() {
    // Any type other than "percent" is shown and formatted as a fixed amount.
    const bool percent = state_.type() == QLatin1String("percent");
    fixed_->setSelected(!percent);
    percent_->setSelected(percent);
    const double v = state_.entry().value();
    restyle(value_, percent ? SettingsService::instance().formatTaxRate(v) : posFormatMoney(v), bigFigures(),
            state_.entry().isEmpty() ? Palette::textMuted() : Palette::textPrimary());
    const double d = state_.discount();
    if (d > 0)
        restyle(discount_, QStringLiteral("\u2212 ") + posFormatMoney(d),
                AppTextStyles::bodyLarge().withWeight(QFont::Bold), Palette::warning());
    else
        restyle(discount_, translate(QStringLiteral("pos.discount_none")),
                AppTextStyles::bodyLarge().withWeight(QFont::Bold), Palette::textMuted());
    // A percentage is limited to 100, while the limit of a fixed amount comes from the state. The
    // text is set on each redraw, but it is visible only while the entry is over the limit.
    const QString maximum = percent ? SettingsService::instance().formatTaxRate(100) : posFormatMoney(state_.maximum());
    warning_->setText(translateArgs(QStringLiteral("pos.discount_max"), {maximum}));
    warning_->setVisible(state_.overMaximum());
    // The point key follows the type's places (always for a percentage).
    const int places = percent ? 2 : posMoneyDecimals();
    // With a two-decimal currency both types have a point key, so one keypad serves throughout.
    // With a currency without decimals, changing to percent needs a point key and changing back
    // removes it, so the keypad is built anew.
    if (keypad_ && keypad_->hasExtraKey() == (places > 0)) return;
    // The functions behind the keys belong to this keypad, so it must not be deleted while one of
    // them is running. A key press leaves the type alone and returns above; a change of type comes
    // from a chip, which is outside the keypad. On the first run the pointer is null and delete
    // does nothing.
    delete keypad_;
    keypad_ = new PosKeypad(
        [this](const QString& d) {
            state_.typeDigit(d);
            refresh();
        },
        [this] {
            state_.backspace();
            refresh();
        },
        places > 0 ? std::function<void()>([this] {
            state_.typePoint();
            refresh();
        })
                   : std::function<void()>(),
        posDecimalSeparator(), keypadHost_);
    // A new keypad knows no enter button, so without this line Enter would stop working after a
    // change of type.
    keypad_->setEnterButton(ok_);
    keypadHost_->layout()->addWidget(keypad_);
}

// ---------------------------------------------------------------- free line

PosFreeLineDialog::PosFreeLineDialog(std::vector<double> rates, double rate, QString name, double price,
                                     std::function<void(PosFreeLineInput)> done, QWidget* parent)
    : QWidget(parent),
      rates_(std::move(rates)),
      rate_(rate),
      price_(PosAmountEntry::fromAmount(posMoneyDecimals(), price)),
      editing_(price > 0),
      done_(std::move(done)) {
    // A starting price above zero means an existing line is being edited; title, button text and
    // icon follow from that. A name alone does not switch the sheet to editing.
    setObjectName(QStringLiteral("posFreeLineDialog"));
    auto* column =
        sheetColumn(this, translate(editing_ ? QStringLiteral("pos.free_line_edit") : QStringLiteral("pos.free_line")));
    column->addWidget(
        label(translate(QStringLiteral("pos.free_line_hint")), AppTextStyles::bodyMedium(), Palette::textMuted(), 4));
    FormTextFieldOptions o;
    o.label = translate(QStringLiteral("pos.free_line_name"));
    o.maxLength = 80;
    o.capitalisation = FieldCapitalisation::sentences;
    // Before the first failed attempt, typing in the name does not cause a redraw. The guard also
    // covers the setText below, which runs before the price text exists and would otherwise reach
    // refresh too early if it reports a change.
    o.onChanged = [this](const QString&) {
        if (submitted_) refresh();
    };
    o.onSubmitted = [this](const QString&) { submit(); };
    name_ = new FormTextField(o, this);
    name_->setText(name);
    column->addWidget(name_);
    priceText_ = label({}, bigFigures(), Palette::textMuted());
    column->addWidget(priceText_);
    const int places = posMoneyDecimals();
    // Tapping a digit or the point moves the user from the name to the price. Clearing the focus
    // matters for the physical keyboard as well: as long as the name is focused, the keypad leaves
    // typed digits to it.
    auto leaveName = [this] {
        if (name_->input()->hasFocus()) name_->input()->clearFocus();
    };
    keypad_ = new PosKeypad(
        [this, leaveName](const QString& d) {
            leaveName();
            price_ = price_.typeDigit(d);
            refresh();
        },
        [this] {
            price_ = price_.backspace();
            refresh();
        },
        places > 0 ? std::function<void()>([this, leaveName] {
            leaveName();
            price_ = price_.typePoint();
            refresh();
        })
                   : std::function<void()>(),
        posDecimalSeparator(), this);
    column->addWidget(keypad_);
    column->addWidget(makeSheetDivider(this));
    column->addWidget(label(translate(QStringLiteral("jobs.select_tax_rate")), AppTextStyles::bodyMedium(),
                            Palette::textMuted(), 1, Qt::AlignLeft));
    ratesHost_ = new QWidget(this);
    // The layout attaches itself to its parent widget, and rebuildRates later reaches it through
    // ratesHost_->layout(). It must exist before the first rebuild.
    new WrapLayout(Spacing::sm, ratesHost_);
    column->addWidget(ratesHost_);
    auto* save = new AppButton(
        translate(editing_ ? QStringLiteral("common.save") : QStringLiteral("pos.add_to_cart")), [this] { submit(); },
        ButtonVariant::primary, ButtonSize::large, this);
    save->setIcon(editing_ ? QStringLiteral("check") : QStringLiteral("add_shopping_cart"));
    save->setFullWidth(true);
    column->addWidget(save);
    keypad_->setEnterButton(save);
    rebuildRates();
    refresh();
}

// Errors stay hidden until a submit has failed, so a freshly opened sheet is not red. After that
// they follow the input live. A name of spaces alone counts as empty.
bool PosFreeLineDialog::nameErrorShown() const { return submitted_ && name_->text().trimmed().isEmpty(); }

bool PosFreeLineDialog::priceErrorShown() const { return submitted_ && !(price_.value() > 0); }

// The selection is stored first, since the rebuild reads rate_ to decide which option is marked.
// The name and the price are left as they are.
void PosFreeLineDialog::chooseRate(double rate) {
    rate_ = rate;
    rebuildRates();
}

void PosFreeLineDialog::rebuildRates() {
    // This runs from the tap handler of one of these very options, so they are removed later
    // through the event loop. Deleting them at once would destroy the function that is still
    // running.
    for (PosTaxRateOption* o : options_) o->deleteLater();
    options_.clear();
    for (double r : posTaxRateOptions(rates_, rate_)) {
        // The mark is an exact comparison of doubles, so it depends on the option carrying the
        // very same value as rate_. The rate is captured by value for the tap.
        auto* option = new PosTaxRateOption(
            r, r == rate_, [this, r] { chooseRate(r); }, ratesHost_);
        ratesHost_->layout()->addWidget(option);
        options_ << option;
    }
}

// A line needs a name that is not blank and a price above zero. The trimmed name is what leaves
// the dialog, so " Repair " arrives as "Repair". Otherwise the sheet stays open and begins to show
// what is missing.
void PosFreeLineDialog::submit() {
    const QString name = name_->text().trimmed();
    if (!name.isEmpty() && price_.value() > 0) {
        done_(PosFreeLineInput{name, price_.value(), rate_});
        return;
    }
    submitted_ = true;
    refresh();
}

// The error colour takes precedence over the muted colour: after a failed submit an empty price is
// red, while before it the same empty price is merely greyed.
void PosFreeLineDialog::refresh() {
    name_->setErrorText(nameErrorShown() ? translate(QStringLiteral("pos.free_line_name_required")) : QString());
    const QColor color = priceErrorShown()  ? Palette::danger()
                         : price_.isEmpty() ? Palette::textMuted()
                                            : Palette::textPrimary();
    restyle(priceText_, posFormatMoney(price_.value()), bigFigures(), color);
}

// ---------------------------------------------------------------- line price

PosLinePriceDialog::PosLinePriceDialog(QString name, double listPrice, double currentPrice,
                                       std::function<void(double)> done, QWidget* parent)
    : QWidget(parent),
      listPrice_(listPrice),
      decimals_(posMoneyDecimals()),
      entry_(PosAmountEntry::fromAmount(decimals_, currentPrice)),
      done_(std::move(done)) {
    // The entry starts from the current price, which may already differ from the list price, and
    // decimals_ must be declared before entry_ because the entry is built from it.
    setObjectName(QStringLiteral("posLinePriceDialog"));
    auto* column = sheetColumn(this, translate(QStringLiteral("pos.line_price")));
    column->addWidget(label(name, AppTextStyles::bodyMedium(), Palette::textMuted(), 2));
    value_ = label({}, bigFigures(), Palette::textMuted());
    column->addWidget(value_);
    difference_ = label({}, AppTextStyles::bodyMedium(), Palette::textMuted(), 4);
    difference_->setObjectName(QStringLiteral("posPriceDifference"));
    column->addWidget(difference_);
    keypad_ = new PosKeypad(
        [this](const QString& d) {
            entry_ = entry_.typeDigit(d);
            refresh();
        },
        [this] {
            entry_ = entry_.backspace();
            refresh();
        },
        decimals_ > 0 ? std::function<void()>([this] {
            entry_ = entry_.typePoint();
            refresh();
        })
                      : std::function<void()>(),
        posDecimalSeparator(), this);
    column->addWidget(keypad_);
    // The reset button is offered only when the price has been changed. It closes with 0, which
    // cannot be mistaken for a typed price because saving requires a value above zero.
    if (currentPrice != listPrice) {
        reset_ = new AppButton(
            translate(QStringLiteral("pos.reset_price")), [this] { done_(0); }, ButtonVariant::outline,
            ButtonSize::medium, this);
        reset_->setIcon(QStringLiteral("settings_backup_restore"));
        reset_->setFullWidth(true);
        column->addWidget(reset_);
    }
    save_ =
        new AppButton(translate(QStringLiteral("common.save")), {}, ButtonVariant::primary, ButtonSize::large, this);
    save_->setIcon(QStringLiteral("check"));
    save_->setFullWidth(true);
    column->addWidget(save_);
    keypad_->setEnterButton(save_);
    refresh();
}

// Recomputes the price, its distance from the list price and the save callback after each key.
// Against a list price of 10, a typed 12 gets the colour for above the price, 8 gets the warning
// colour, and 10 stays muted in normal weight.
void PosLinePriceDialog::refresh() {
    const double v = entry_.value();
    restyle(value_, posFormatMoney(v), bigFigures(), entry_.isEmpty() ? Palette::textMuted() : Palette::textPrimary());
    const double d = posPriceDifference(v, listPrice_);
    const QColor color = d > 0 ? PosPalette::abovePrice() : d < 0 ? Palette::warning() : Palette::textMuted();
    restyle(difference_, posPriceDifferenceText(v, listPrice_),
            AppTextStyles::bodyMedium().withWeight(d == 0 ? QFont::Normal : QFont::Bold), color);
    // At zero the save button has no callback, so an emptied entry cannot be saved and then read
    // by the caller as a reset.
    save_->setOnPressed(v > 0 ? std::function<void()>([this] { done_(entry_.value()); }) : std::function<void()>());
}

// ---------------------------------------------------------------- sheets

SheetOptions posSheetOptions() {
    SheetOptions o;
    // The function itself is passed, not a colour, so the choice of colour is not fixed at this
    // point.
    o.backgroundRole = Palette::surface;
    o.topRadius = Radius::sheet;
    o.closeOnEscape = true;
    return o;
}

namespace {

// A sheet of the counter, the screen's keys held still while it is up: the value it closes with.
template <class T> QCoro::Task<std::optional<T>> showPosSheetAs(QWidget* context, SheetBuilder builder) {
    // Being a local of the coroutine, the flag lives in its frame across the co_await and ends
    // when the sheet has closed. In a plain function that merely returned the task, it would end
    // as soon as the sheet was opened.
    const PosSheetOpenScope flag;
    QCoro::Task<std::optional<T>> showing = showAppBottomSheetAs<T>(std::move(builder), context, posSheetOptions());
    co_return co_await std::move(showing);
}

// A sheet whose dialog hands its choice to a callback, which closes the sheet; none when dismissed.
template <class T, class MakeDialog>
QCoro::Task<std::optional<T>> showChoiceSheet(QWidget* context, MakeDialog makeDialog) {
    // The choice travels beside the sheet in shared storage, and the sheet itself closes with a
    // plain true. This way T never has to fit into a QVariant. Both the dialog's callback and this
    // coroutine hold the storage, so it outlasts the dialog.
    auto result = std::make_shared<std::optional<T>>();
    auto builder = [makeDialog, result](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        // The choice is stored before the sheet is closed, because closing is what lets the
        // waiting coroutine continue and read it. In the reverse order it could find the storage
        // still empty.
        return makeDialog([s, result](T choice) {
            *result = choice;
            if (s) s->close(QVariant(true));
        });
    };
    QCoro::Task<std::optional<bool>> showing = showPosSheetAs<bool>(context, builder);
    // This tests whether the sheet closed with a value at all, not whether that value is true. A
    // dismissed sheet gives no value and ends here.
    if (!co_await std::move(showing)) co_return std::nullopt;
    co_return *result;
}

}  // namespace

// The context is a QPointer because opening the drawer takes time and the widget may be gone
// afterwards; then the result is dropped without a message. No outcome, an unreachable printer and
// the remaining outcomes each lead to a toast of their own.
QCoro::Task<void> openCashDrawerAndTell(QPointer<QWidget> context) {
    QCoro::Task<std::optional<PrintOutcome>> opening = PrinterService::instance().openCashDrawer();
    const std::optional<PrintOutcome> outcome = co_await std::move(opening);
    if (!context) co_return;
    if (!outcome)
        showWarningToast(context, translate(QStringLiteral("printing.drawer_needs_raw")));
    else if (*outcome == PrintOutcome::ulasilamadi)
        showErrorToast(context, translate(QStringLiteral("printing.unreachable")));
    else
        showSuccessToast(context, translate(QStringLiteral("printing.sent")));
}

QCoro::Task<std::optional<double>> showCashDialog(QWidget* context, double due) {
    // The task is returned directly and its coroutine holds the open flag, so none is needed here.
    // The sheet closes with the amount received, and the change is left to the caller.
    return showPosSheetAs<double>(context, [due](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        auto* dialog = new PosCashDialog(due, [s](double received) {
            if (s) s->close(QVariant(received));
        });
        // Runs beside the open sheet, so a slow settings read does not delay the payment. It has
        // no captures and receives the dialog as a guarded parameter, because both the lambda and
        // the dialog may be gone when the reads finish.
        auto read = [](QPointer<PosCashDialog> d) -> QCoro::Task<void> {
            PrinterService& printers = PrinterService::instance();
            QCoro::Task<std::optional<PrinterConfig>> drawerRead = printers.loadPrinter(PrinterRole::cekmece);
            const std::optional<PrinterConfig> drawer = co_await std::move(drawerRead);
            QCoro::Task<std::optional<PrinterConfig>> receiptRead = printers.loadPrinter(PrinterRole::fis);
            const std::optional<PrinterConfig> receipt = co_await std::move(receiptRead);
            // Either of the two configured printers is enough, as long as it can send raw data. If
            // neither is set up that way, the drawer button stays hidden.
            const bool available = (drawer && drawer->canSendRaw()) || (receipt && receipt->canSendRaw());
            if (d) d->setDrawerAvailable(available);
        };
        detach(read(QPointer<PosCashDialog>(dialog)), dialog, QStringLiteral("PosCashDialog"));
        return dialog;
    });
}

QCoro::Task<std::optional<PosDiscountChoice>> showDiscountSheet(QWidget* context, double base, double value,
                                                                QString type) {
    // The values are captured by copy, since the builder may run after the arguments of this
    // function are gone. The callback is moved into the dialog, which calls it with the choice.
    return showChoiceSheet<PosDiscountChoice>(context, [=](std::function<void(PosDiscountChoice)> done) {
        return new PosDiscountDialog(base, value, type, std::move(done));
    });
}

QCoro::Task<std::optional<PosFreeLineInput>> showFreeLineSheet(QWidget* context, std::vector<double> rates, double rate,
                                                               QString name, double price) {
    return showChoiceSheet<PosFreeLineInput>(context, [=](std::function<void(PosFreeLineInput)> done) {
        return new PosFreeLineDialog(rates, rate, name, price, std::move(done));
    });
}

QCoro::Task<std::optional<QString>> showSaleNoteSheet(QWidget* context, QString note) {
    return showPosSheetAs<QString>(context, [note](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("posSaleNoteDialog"));
        auto* column = sheetColumn(w, {});
        auto* title = new QHBoxLayout();
        auto* icon = new QLabel(w);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("sticky_note_2"), IconSize::lg, Palette::primary(),
                                         w->devicePixelRatioF()));
        title->addWidget(icon);
        title->addWidget(label(translate(QStringLiteral("pos.sale_note")),
                               AppTextStyles::titleMedium().withWeight(QFont::Bold), Palette::textPrimary(), 1,
                               Qt::AlignLeft | Qt::AlignVCenter),
                         1);
        // The icon and the title were added to a layout that had no widget yet. Attaching it to
        // the column is what gives the title label its parent.
        column->addLayout(title);
        column->addWidget(label(translate(QStringLiteral("pos.sale_note_hint")), AppTextStyles::caption(),
                                Palette::textMuted(), 4, Qt::AlignLeft));
        FormTextFieldOptions o;
        o.placeholder = translate(QStringLiteral("pos.sale_note_placeholder"));
        o.keyboard = FieldKeyboard::multiline;
        o.maxLines = 4;
        o.maxLength = 300;
        o.autofocus = true;
        o.capitalisation = FieldCapitalisation::sentences;
        auto* field = new FormTextField(o, w);
        field->setText(note);
        column->addWidget(field);
        auto* save = new AppButton(
            translate(QStringLiteral("common.save")),
            [s, field] {
                // A note that normalises to nothing closes the sheet with an empty string, not
                // without a value. Clearing a note is thus sent as a value of its own, separate
                // from dismissing the sheet.
                if (s) s->close(QVariant(normalizeSaleNote(field->text()).value_or(QString())));
            },
            ButtonVariant::primary, ButtonSize::large, w);
        save->setIcon(QStringLiteral("check"));
        save->setFullWidth(true);
        column->addWidget(save);
        return w;
    });
}

QCoro::Task<std::optional<double>> showLinePriceSheet(QWidget* context, QString name, double listPrice,
                                                      double currentPrice) {
    // The number returned follows the dialog's convention: a positive value is the new price and 0
    // asks for the list price again. No value means the sheet was dismissed.
    return showPosSheetAs<double>(context, [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        return new PosLinePriceDialog(name, listPrice, currentPrice, [s](double price) {
            if (s) s->close(QVariant(price));
        });
    });
}

QCoro::Task<void> showSetQuantitySheet(QWidget* context, PosCartLine line) {
    const PosSheetOpenScope flag;
    // The context is guarded because it is used again after the wait, for the stock warning. The
    // cart line is a copy from the moment of opening, so later changes to the cart do not show in
    // it.
    const QPointer<QWidget> ctx(context);
    auto builder = [line](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("posSetQuantitySheet"));
        auto* column =
            sheetColumn(w, line.item.name.isEmpty() ? translate(QStringLiteral("pos.set_quantity")) : line.item.name);
        // Two quantities meet in this sheet: line.item.quantity is the stock shown here, while
        // line.quantity is the number in the cart that fills the field below.
        column->addWidget(label(translateArgs(QStringLiteral("pos.in_stock"), {QString::number(line.item.quantity)}),
                                AppTextStyles::bodyMedium(), Palette::textMuted()));
        FormTextFieldOptions o;
        o.label = translate(QStringLiteral("pos.set_quantity"));
        o.keyboard = FieldKeyboard::number;
        o.autofocus = true;
        // Enter in the field and the save button share this function, so both close the sheet with
        // the raw text. Parsing waits until after the sheet, which keeps the two ways identical.
        auto save = [s](const QString& text) {
            if (s) s->close(QVariant(text));
        };
        o.onSubmitted = save;
        auto* field = new FormTextField(o, w);
        field->setText(QString::number(line.quantity));
        column->addWidget(field);
        auto* button = new AppButton(
            translate(QStringLiteral("common.save")), [save, field] { save(field->text()); }, ButtonVariant::primary,
            ButtonSize::large, w);
        button->setIcon(QStringLiteral("check"));
        button->setFullWidth(true);
        column->addWidget(button);
        return w;
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    const std::optional<QVariant> v = co_await std::move(showing);
    if (!v) co_return;
    const std::optional<qint64> quantity = parsePosQuantity(v->toString());
    // Text that does not parse as a quantity leaves the cart as it was.
    if (!quantity) co_return;
    // The stock is a warning, not a limit here: with 3 in stock and 5 typed, the toast names 3 and
    // the store is still called with 5. If the context widget has gone, only the toast is skipped.
    if (line.item.quantity < *quantity && ctx)
        showWarningToast(ctx, translateArgs(QStringLiteral("pos.stock_only"), {QString::number(line.item.quantity)}));
    PosCartStore::instance().setQuantity(line.item.id, *quantity);
}

QCoro::Task<void> showLineTaxSheet(QWidget* context, PosCartLine line, std::vector<double> rates) {
    const PosSheetOpenScope flag;
    auto builder = [line, rates](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("posLineTaxSheet"));
        auto* column = sheetColumn(w, translate(QStringLiteral("jobs.select_tax_rate")));
        auto* host = new QWidget(w);
        auto* wrap = new WrapLayout(Spacing::sm, host);
        // There is no save button: tapping a rate closes the sheet with it at once. The current
        // rate is marked by exact comparison, and tapping it again simply sets the same rate.
        for (double r : posTaxRateOptions(rates, line.taxRate)) {
            wrap->addWidget(new PosTaxRateOption(
                r, r == line.taxRate,
                [s, r] {
                    if (s) s->close(QVariant(r));
                },
                host));
        }
        column->addWidget(host);
        return w;
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    const std::optional<QVariant> v = co_await std::move(showing);
    if (!v) co_return;
    // The line is addressed by its item id, because the copy held here is not the line in the
    // store.
    PosCartStore::instance().setLineTaxRate(line.item.id, v->toDouble());
}

QCoro::Task<void> showSaleDoneSheet(QWidget* context, QString documentId, QString documentNumber, double total,
                                    std::optional<double> change, PosSaleDonePrint printing) {
    // Keys and scans while it is up are not the next sale's.
    const PosSheetOpenScope flag;
    // Callers may supply their own ways to read and print the document, and the usual ones fill
    // the gaps. This has to happen before the builder is made, since the builder copies printing;
    // filled in later, its copy would still hold empty functions.
    if (!printing.read) printing.read = [](QString id) { return InvoiceRepo::instance().getInvoice(std::move(id)); };
    if (!printing.print) printing.print = [](QWidget* on, Invoice doc) { return printPosDocument(on, std::move(doc)); };
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("posSaleDoneSheet"));
        auto* column = sheetColumn(w, {});
        auto* icon = new QLabel(w);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(
            AppIcons::pixmap(QStringLiteral("check_circle"), PM::doneIcon, Palette::success(), w->devicePixelRatioF()));
        column->addWidget(icon);
        column->addWidget(label(posFormatMoney(total), AppTextStyles::headlineMedium().withWeight(QFont::ExtraBold),
                                Palette::textPrimary()));
        column->addWidget(label(documentNumber, AppTextStyles::bodyMedium(), Palette::textMuted()));
        // Change is shown only when there is some to hand back; no value, as well as a change of
        // 0, adds no line.
        if (change && *change > 0)
            column->addWidget(
                label(translate(QStringLiteral("pos.change_due")) + QStringLiteral("  ") + posFormatMoney(*change),
                      AppTextStyles::bodyLarge().withWeight(QFont::Bold), Palette::success()));
        auto* print = new AppButton(translate(QStringLiteral("pos.print_receipt")), {}, ButtonVariant::primary,
                                    ButtonSize::large, w);
        print->setObjectName(QStringLiteral("posPrintReceipt"));
        print->setIcon(QStringLiteral("print"));
        print->setFullWidth(true);
        QPointer<AppButton> button(print);
        // The id is used to read the document, while the number above is only displayed. Printing
        // does not close the sheet, so the receipt can be printed again once the button is free.
        print->setOnPressed([button, s, documentId, printing] {
            // A second press while the first print is running is ignored; otherwise two receipts
            // could be sent.
            if (!button || button->loading()) return;
            button->setLoading(true);
            auto run = [](QPointer<AppButton> button, QPointer<BottomSheet> s, QString id,
                          PosSaleDonePrint printing) -> QCoro::Task<void> {
                std::exception_ptr failure;
                try {
                    QCoro::Task<std::optional<Invoice>> reading = printing.read(id);
                    const std::optional<Invoice> document = co_await std::move(reading);
                    // Nothing is printed if no document was found, or if the sheet was closed
                    // while it was being read, since the print needs the sheet as its widget.
                    if (document && s) {
                        QCoro::Task<void> printed = printing.print(s, *document);
                        co_await std::move(printed);
                    }
                } catch (...) {
                    // The exception is kept aside so that success and failure both pass through
                    // the line that frees the button. It is thrown again after that, so the
                    // failure still reaches whoever runs the detached task.
                    failure = std::current_exception();
                }
                // Never left busy, also when the print failed.
                if (button) button->setLoading(false);
                if (failure) std::rethrow_exception(failure);
            };
            detach(run(button, s, documentId, printing), button, QStringLiteral("[PosSaleDone]"));
        });
        column->addWidget(print);
        auto* none = new AppButton(
            translate(QStringLiteral("pos.no_receipt")),
            [s] {
                if (s) s->closeWithoutValue();
            },
            ButtonVariant::secondary, ButtonSize::large, w);
        none->setFullWidth(true);
        column->addWidget(none);
        return w;
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    // The closing value does not matter here, but the wait does: it keeps the flag at the top
    // alive until the sheet is gone.
    co_await std::move(showing);
}

QCoro::Task<void> showParkedSalesSheet(QWidget* context, const PosSaleActions& actions, ParkedSalesStore store) {
    const PosSheetOpenScope flag;
    // The actions come in by reference and may not outlive the first wait of this coroutine, so
    // the one function needed is copied beforehand.
    auto restore = actions.restoreParkedSale;
    const QPointer<QWidget> ctx(context);
    auto builder = [store, restore, ctx](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("posParkedSalesSheet"));
        auto* column = sheetColumn(w, translate(QStringLiteral("pos.parked_sales")));
        auto* list = new QWidget(w);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(Spacing::sm);
        column->addWidget(list);
        auto reload = std::make_shared<std::function<void()>>();
        // The rows' delete buttons keep the reload alive; the reload itself must not, or it never goes.
        const std::weak_ptr<std::function<void()>> weakReload = reload;
        *reload = [=]() {
            // Turned back into a strong pointer for the time of the call, and copied from here
            // into each new delete button. With no rows left, no button holds the function and it
            // can go.
            const std::shared_ptr<std::function<void()>> again = weakReload.lock();
            // Items taken out of a layout belong to the caller, hence the delete. Their widgets
            // are removed later through the event loop, because the reload is often started by a
            // delete button inside one of those rows, whose handler is still running.
            while (QLayoutItem* item = rows->takeAt(0)) {
                if (QWidget* old = item->widget()) old->deleteLater();
                delete item;
            }
            // The list is read afresh from the store on each reload, so it shows what is really
            // saved. The closures work with copies of the store, so those copies must refer to the
            // same saved sales for a deletion to appear here.
            const std::vector<ParkedSale> sales = store.load();
            if (sales.empty()) {
                auto* empty = label(translate(QStringLiteral("pos.parked_empty")), AppTextStyles::bodyMedium(),
                                    Palette::textMuted());
                empty->setObjectName(QStringLiteral("posParkedEmpty"));
                rows->addWidget(empty);
                return;
            }
            for (const ParkedSale& sale : sales) {
                auto* row = new QWidget;
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(Spacing::md, Spacing::sm, Spacing::xs, Spacing::sm);
                line->setSpacing(Spacing::md);
                auto* icon = new QLabel(row);
                icon->setPixmap(AppIcons::pixmap(QStringLiteral("pause"), IconSize::lg, Palette::primary(),
                                                 row->devicePixelRatioF()));
                line->addWidget(icon);
                auto* texts = new QVBoxLayout();
                texts->setSpacing(Spacing::xxs);
                // A parked sale without a note gets the general caption, so its row is not left
                // without a heading.
                texts->addWidget(label(sale.note.isEmpty() ? translate(QStringLiteral("pos.parked_sales")) : sale.note,
                                       AppTextStyles::bodyMediumStrong(), Palette::textPrimary(), 1,
                                       Qt::AlignLeft | Qt::AlignVCenter));
                texts->addWidget(
                    label(parkedSaleTimeText(sale) + QStringLiteral("  ·  ") +
                              translateArgs(QStringLiteral("pos.items"), {QString::number(parkedSaleItemCount(sale))}),
                          AppTextStyles::caption(), Palette::textMuted(), 1, Qt::AlignLeft | Qt::AlignVCenter));
                line->addLayout(texts, 1);
                const QString id = sale.id;
                auto* remove = new AppButton(
                    QString(),
                    [store, id, again] {
                        // The sale is removed before the list is rebuilt; the other way round, the
                        // deleted row would come back on screen.
                        store.remove(id);
                        if (again) (*again)();
                    },
                    ButtonVariant::ghost, ButtonSize::small, row);
                remove->setIcon(QStringLiteral("delete"));
                remove->setObjectName(QStringLiteral("posParkedDelete"));
                line->addWidget(remove);
                auto* surface = new TappableSurface(
                    row,
                    [s, restore, ctx, sale] {
                        if (!restore) return;
                        // The copies of the sale and of the restore function are passed as
                        // parameters so that they live in the coroutine's frame. A reload could
                        // otherwise remove the row, and its handler with it, while the restore is
                        // still waiting.
                        auto run = [](QPointer<BottomSheet> sheet,
                                      std::function<QCoro::Task<bool>(QWidget*, ParkedSale)> r, QPointer<QWidget> c,
                                      ParkedSale one) -> QCoro::Task<void> {
                            // The restore works on the widget that opened the sheet, and on the
                            // sheet itself if that widget has gone.
                            QCoro::Task<bool> restoring = r(c ? c.data() : sheet.data(), one);
                            const bool done = co_await std::move(restoring);
                            // The sheet closes only when the restore reports success. Otherwise it
                            // stays open with its rows, and another sale can be chosen.
                            if (done && sheet) sheet->closeWithoutValue();
                        };
                        detach(run(s, restore, ctx, sale), s, QStringLiteral("PosParked"));
                    },
                    {}, Radius::card);
                surface->setBackground(Palette::raised(), Palette::border());
                surface->setObjectName(QStringLiteral("posParkedRow"));
                rows->addWidget(surface);
            }
        };
        (*reload)();
        return w;
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    co_await std::move(showing);
}

}  // namespace qw
