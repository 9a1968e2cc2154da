/*
 * Draws and wires the widgets the payment sheets are built from: amount entry and display, method
 * and choice tiles, the outcome button and animation, the link-check chip and the notice about a
 * detached payment. Input goes to the sheet's model first; in the method selector and the outcome
 * amount the model's changed signal then runs refresh(), which copies the new state back into the
 * child widgets. Their setters return early when nothing changes, which ends that round trip.
 * Shapes are painted by hand in paintEvent or paintBox, with palette colours read at that moment.
 */
#include "features/payments/payment_sheet_parts.h"

#include "core/translations.h"
#include "features/payments/payment_outcome.h"
#include "features/records/payment_text.h"
#include "platform/sound_effects.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/outcome_sheet_model.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/payment_sheet_metrics.h"
#include "ui/style/style_sheets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace M = PaymentSheetMetrics;

// Keeps ASCII digits, dots and commas in their order and drops the rest, so "-1 250,50 x" becomes
// "1250,50". It does not check that the outcome is a number: "1.,2" passes unchanged, and text
// with no such character gives an empty string.
QString filterAmountText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',') out.append(c);
    return out;
}

QString paymentMethodIcon(const QString& code) {
    const QString c = code.toUpper();
    if (c == QLatin1String("CASH")) return QStringLiteral("payments");
    if (c == QLatin1String("CARD")) return QStringLiteral("credit_card");
    if (c == QLatin1String("TRANSFER")) return QStringLiteral("account_balance");
    return QStringLiteral("payment");
}

namespace {

void paintFieldBox(QPainter& p, const QRectF& r) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::border(), Layout::hairline));
    p.setBrush(Palette::raised());
    // A stroke is centred on its path, so the half-pixel inset keeps a one-pixel border inside the
    // widget instead of letting the edge cut it.
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, Radius::card, Radius::card);
}

}  // namespace

// ---------------------------------------------------------------- amount entry

AmountInputField::AmountInputField(QString text, bool autofocus, std::function<void(QString)> onChange, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), autofocus_(autofocus), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("amountInputField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, 0, Spacing::lg, 0);
    row->addWidget(edit_);
    StyleSheets::applyBareTextInput(edit_);
    edit_->setAlignment(Qt::AlignCenter);
    edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Run once now and handed to followTheme as well, because the font and palette are copied into
    // the line edit and would otherwise keep the values they were built with.
    auto restyle = [this] {
        edit_->setFont(AppTextStyles::titleLarge().font());
        QPalette pal = edit_->palette();
        pal.setColor(QPalette::Text, Palette::textPrimary());
        edit_->setPalette(pal);
        update();
    };
    restyle();
    followTheme(this, restyle);
    // Filled before the signal is connected, so the starting text does not reach onChange.
    edit_->setText(filterAmountText(text));
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString kept = filterAmountText(t);
        // The field held only allowed characters before, so whatever is dropped came in just left
        // of the caret. Typing x into "12" gives "1x2" with the caret at 2; one character goes,
        // and the caret returns to 1, between the two digits.
        if (kept != t) {
            // Drops what is not part of an amount and keeps the caret where it was.
            const int caret = edit_->cursorPosition() - int(t.size() - kept.size());
            // Without the blocker this setText would enter the slot again and report the same text
            // twice.
            const QSignalBlocker block(edit_);
            edit_->setText(kept);
            edit_->setCursorPosition(std::max(0, caret));
        }
        if (onChange_) onChange_(kept);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString AmountInputField::textForTest() const { return edit_->text(); }

void AmountInputField::setText(const QString& text) {
    // QLineEdit's setText moves the caret to the end and emits textChanged. Skipping equal text
    // lets a model echo the user's own typing back without disturbing the caret or starting
    // another round.
    if (edit_->text() != text) edit_->setText(text);
}

QSize AmountInputField::sizeHint() const { return QSize(Layout::confirmMaxWidth / 2, M::amountFieldHeight); }

void AmountInputField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFieldBox(p, QRectF(rect()));
}

void AmountInputField::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (autofocus_) edit_->setFocus(Qt::OtherFocusReason);
}

// The callback holds a guarded pointer because the field may outlive the model; the model itself
// has to be non-null here. Data flows one way: the starting text is read once, and nothing here
// connects later model changes back to the field.
AmountInputField* makeCollectAmountField(CollectSheetModel* model, QWidget* parent) {
    QPointer<CollectSheetModel> m(model);
    auto* field = new AmountInputField(
        model->amountText(), true,
        [m](QString t) {
            if (m) m->setAmountText(t);
        },
        parent);
    field->setObjectName(QStringLiteral("collectAmountField"));
    return field;
}

AmountDisplayBox::AmountDisplayBox(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("amountDisplayBox"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

void AmountDisplayBox::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

QSize AmountDisplayBox::sizeHint() const { return QSize(Layout::confirmMaxWidth / 2, M::amountFieldHeight); }

void AmountDisplayBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFieldBox(p, QRectF(rect()));
    p.setFont(AppTextStyles::titleLarge().font());
    p.setPen(Palette::textPrimary());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

// ---------------------------------------------------------------- choice tile

PaymentChoiceTile::PaymentChoiceTile(PaymentChoiceOption option, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), option_(std::move(option)) {
    setObjectName(QStringLiteral("paymentChoiceTile"));
    // Makes Qt repaint the tile when the pointer enters or leaves, which paintBox needs to switch
    // its fill by underMouse().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
    followTheme(this);
}

// An explicit icon wins over the method's own; an option with neither shows "schedule", and only
// that case is muted.
QString PaymentChoiceTile::iconName() const {
    if (option_.icon) return *option_.icon;
    if (option_.method) return paymentMethodIcon(storedValue(*option_.method));
    return QStringLiteral("schedule");
}

bool PaymentChoiceTile::iconMuted() const { return !option_.icon && !option_.method; }

QSize PaymentChoiceTile::sizeHint() const { return QSize(Layout::confirmMaxWidth, M::tileHeight); }

CornerRadii PaymentChoiceTile::boxRadius() const { return CornerRadii::all(Radius::card); }

QColor PaymentChoiceTile::rippleColor() const { return withAlpha(Palette::primary(), 0.12); }

// Lays the row out by hand, since Qt does not mirror painted content: left to right it is icon,
// text, chevron, and right to left the same parts in reverse. The text gets what lies between the
// two icons.
void PaymentChoiceTile::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(QPen(Palette::border(), Layout::hairline));
    p.setBrush(underMouse() ? Palette::raised() : Palette::surface());
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double pad = M::tilePadding;
    const double icon = M::tileIcon;
    const QRectF iconBox(rtl ? box.right() - pad - icon : box.left() + pad, box.center().y() - icon / 2, icon, icon);
    AppIcons::paint(p, iconBox, iconName(), iconMuted() ? Palette::textMuted() : Palette::primary());
    const double chevron = IconSize::sm;
    const QRectF chevronBox(rtl ? box.left() + pad : box.right() - pad - chevron, box.center().y() - chevron / 2,
                            chevron, chevron);
    AppIcons::paint(p, chevronBox, QStringLiteral("chevron_right"), Palette::textMuted(), layoutDirection());
    const double textLeft = rtl ? chevronBox.right() + Spacing::md : iconBox.right() + Spacing::md;
    const double textRight = rtl ? iconBox.left() - Spacing::md : chevronBox.left() - Spacing::md;
    // In a very narrow tile the two edges cross; the clamp then gives the text a width of zero
    // instead of a negative one.
    const double width = std::max(0.0, textRight - textLeft);
    const TextBlock label{option_.label, AppTextStyles::bodyMediumStrong(), 1};
    const double labelH = label.height(width);
    const std::optional<TextBlock> hint =
        option_.hint ? std::optional<TextBlock>(TextBlock{*option_.hint, AppTextStyles::caption(), 1}) : std::nullopt;
    const double hintH = hint ? hint->height(width) : 0;
    // Centres label and hint as one block. With heights of 20 and 16 and a box centre at 36, the
    // label starts at 36 - 18 = 18 and the hint at 38; without a hint the label alone starts at
    // 26.
    double y = box.center().y() - (labelH + hintH) / 2;
    const Qt::Alignment align = rtl ? Qt::AlignRight : Qt::AlignLeft;
    label.paint(p, QRectF(textLeft, y, width, labelH), Palette::textPrimary(), align);
    if (hint) hint->paint(p, QRectF(textLeft, y + labelH, width, hintH), Palette::textMuted(), align);
}

// ---------------------------------------------------------------- method selector

PaymentMethodOption::PaymentMethodOption(PaymentMethod method, bool selected, std::function<void()> onTap,
                                         QWidget* parent)
    : PaintedControl(parent), method_(method), selected_(selected) {
    setObjectName(QStringLiteral("paymentMethodOption"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
    followTheme(this);
}

void PaymentMethodOption::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize PaymentMethodOption::sizeHint() const { return QSize(Layout::confirmMaxWidth / 3, M::methodOptionHeight); }

CornerRadii PaymentMethodOption::boxRadius() const { return CornerRadii::all(Radius::card); }

QColor PaymentMethodOption::rippleColor() const {
    // The selected tile is filled with the brand gradient, so its ripple takes the colour used for
    // content on the accent.
    return selected_ ? withAlpha(Palette::onAccent(), 0.28) : withAlpha(Palette::primary(), 0.12);
}

void PaymentMethodOption::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(Qt::NoPen);
    if (selected_)
        p.setBrush(brandGradient(box));
    else
        p.setBrush(Palette::raised());
    p.drawRoundedRect(box, Radius::card, Radius::card);
    const QString code = storedValue(method_);
    const double icon = M::methodIcon;
    const QRectF iconBox(box.center().x() - icon / 2, box.top() + Spacing::md, icon, icon);
    AppIcons::paint(p, iconBox, paymentMethodIcon(code), selected_ ? Palette::onAccent() : Palette::textMuted());
    const TextBlock label{paymentMethodLabel(code), AppTextStyles::labelMedium(), 1};
    const QRectF textBox(box.left() + Spacing::xs, iconBox.bottom() + Spacing::xs, box.width() - 2 * Spacing::xs,
                         label.height(box.width() - 2 * Spacing::xs));
    label.paint(p, textBox, selected_ ? Palette::onAccent() : Palette::textPrimary(), Qt::AlignHCenter);
}

// The order in the loop is the order in the row. The model must be non-null, as it is read and
// connected here, whereas later calls check it first.
PaymentMethodSelector::PaymentMethodSelector(OutcomeSheetModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("paymentMethodSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(M::methodGap);
    for (PaymentMethod m : {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::transfer}) {
        auto* option = new PaymentMethodOption(
            m, model->selectedMethod() == m,
            [this, m] {
                // A tap only asks the model. The highlight moves when changed arrives and
                // refresh() compares each option with the selected method, so a selection made
                // elsewhere shows up the same way.
                if (model_) model_->selectMethod(m);
            },
            this);
        row->addWidget(option, 1);
        options_ << option;
    }
    connect(model, &OutcomeSheetModel::changed, this, &PaymentMethodSelector::refresh);
}

void PaymentMethodSelector::refresh() {
    if (!model_) return;
    for (PaymentMethodOption* o : options_) o->setSelected(model_->selectedMethod() == o->method());
}

// ---------------------------------------------------------------- outcome amount

OutcomeAmountField::OutcomeAmountField(OutcomeSheetModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    // Both views are built up front and refresh() shows one of them: the editable entry normally,
    // the read-only figure while the model has a count-up target.
    setObjectName(QStringLiteral("outcomeAmountField"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<OutcomeSheetModel> m(model);
    entry_ = new AmountInputField(
        model->amountText(), false,
        [m](QString t) {
            if (m) m->setAmountText(t);
        },
        this);
    figure_ = new AmountDisplayBox(QString(), this);
    countUp_ = new AmountCountUp(model, this);
    col->addWidget(entry_);
    col->addWidget(figure_);
    connect(countUp_, &AmountCountUp::valueChanged, figure_, &AmountDisplayBox::setText);
    connect(model, &OutcomeSheetModel::changed, this, &OutcomeAmountField::refresh);
    // Has to come last, since it uses the entry, the figure and the counter.
    refresh();
}

void OutcomeAmountField::refresh() {
    if (!model_) return;
    const bool counting = model_->countUpTarget().has_value();
    entry_->setVisible(!counting);
    figure_->setVisible(counting);
    // The figure otherwise changes only when the counter emits, so the counter's current text is
    // copied here to avoid showing a stale or empty box.
    if (counting)
        figure_->setText(countUp_->text());
    else
        entry_->setText(model_->amountText());
}

// ---------------------------------------------------------------- outcome button

OutcomeActionButton::OutcomeActionButton(QString icon, QString label, std::function<void()> onTap, bool primary,
                                         bool busy, bool indented, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), onTap_(std::move(onTap)), primary_(primary), busy_(busy) {
    setObjectName(QStringLiteral("outcomeActionButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(indented ? M::actionIndent : 0, 0, 0, 0);
    // Goes through tap() rather than straight to onTap, so the busy state is read at the time of
    // the press and not when the button was built.
    auto press = [this] { tap(); };
    if (primary_) {
        auto* b = new GradientPillButton(label_, icon, press, busy_, this);
        button_ = b;
    } else {
        auto* b = new AppButton(label_, press, ButtonVariant::secondary, ButtonSize::medium, this);
        b->setIcon(icon);
        b->setFullWidth(true);
        b->setLoading(busy_);
        button_ = b;
    }
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(button_);
}

void OutcomeActionButton::tap() {
    if (busy_ || !onTap_) return;
    onTap_();
}

// The inner button is one of two types, so the busy state is passed on through whichever cast
// succeeds, under the name that type uses.
void OutcomeActionButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (auto* pill = qobject_cast<GradientPillButton*>(button_))
        pill->setBusy(busy);
    else if (auto* b = qobject_cast<AppButton*>(button_))
        b->setLoading(busy);
}

// ---------------------------------------------------------------- drawn outcome

std::optional<OutcomeAnimation::Kind> OutcomeAnimation::kindOf(const QString& asset) {
    // An unknown asset gives no kind, which the rest of the class reads as: paint nothing, leave
    // the clock stopped and ask for a different gap as height.
    if (asset == kOutcomeSuccessAnimation) return Kind::success;
    if (asset == kOutcomeProcessingAnimation) return Kind::processing;
    if (asset == kOutcomeFailedAnimation) return Kind::failed;
    return std::nullopt;
}

OutcomeAnimation::OutcomeAnimation(QString asset, bool loop, std::optional<QString> sound, OutcomeSheetModel* model,
                                   QWidget* parent)
    : QWidget(parent), kind_(kindOf(asset)), loop_(loop), clock_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("outcomeAnimation"));
    // Plays only if the model hands the sound over; with no model there is no sound, whereas an
    // unknown asset does not silence it.
    if (sound && model && model->takeSound(*sound)) SfxService::instance().playOnce(*sound);
    clock_->setStartValue(0.0);
    clock_->setEndValue(1.0);
    clock_->setDuration(kind_ == Kind::processing ? M::processingTurnMs : M::markDrawMs);
    // -1 repeats without end, and the processing ring does so whatever loop says. A missing kind
    // compares unequal to processing, so it gets a single run unless loop is set.
    clock_->setLoopCount(loop_ || kind_ == Kind::processing ? -1 : 1);
    connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (kind_) {
        // The processing ring is started even when motion is reduced.
        if (Motion::reduced() && kind_ != Kind::processing)
            clock_->setCurrentTime(clock_->duration());
        else
            clock_->start();
    }
    followTheme(this);
}

double OutcomeAnimation::progress() const { return clock_->currentValue().toDouble(); }

QSize OutcomeAnimation::sizeHint() const {
    // The extra gap lies below the drawing, since paintEvent centres it within animationHeight
    // alone.
    return QSize(M::animationHeight, kind_ ? M::animationHeight + M::animationGap : M::missingAnimationGap);
}

void OutcomeAnimation::paintEvent(QPaintEvent*) {
    if (!kind_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min<double>(M::animationHeight, width()) * 0.62;
    const QRectF square(width() / 2.0 - side / 2, M::animationHeight / 2.0 - side / 2, side, side);
    const double t = progress();
    const QColor color = *kind_ == Kind::success  ? Palette::success()
                         : *kind_ == Kind::failed ? Palette::danger()
                                                  : Palette::primary();
    if (*kind_ == Kind::processing) {
        QColor faint = color;
        faint.setAlphaF(0.18);
        p.setPen(QPen(faint, M::markStroke));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(square);
        // One pass of the clock is one full turn, so t = 0.25 passes 90 degrees and the jump from
        // 1 back to 0 does not show.
        paintSpinner(p, square, t * 360.0, color, M::markStroke);
        return;
    }
    // The ring grows in over the first half, the tick or cross draws in over the second.
    const double ring = std::clamp(t * 2, 0.0, 1.0);
    // At t = 0.25 the ring is 0.5 and the mark 0; at t = 0.75 the ring is complete and the mark
    // half drawn. The clamp keeps the mark from going negative during the first half.
    const double stroke = std::clamp(t * 2 - 1, 0.0, 1.0);
    QColor fill = color;
    fill.setAlphaF(0.12 * ring);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(square);
    QPen pen(color, M::markStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, from three o'clock and counterclockwise. 90 * 16
    // therefore starts at the top, and the negative span runs clockwise: a ring of 0.5 gives
    // -2880, half a circle.
    p.drawArc(square, 90 * 16, int(-360 * 16 * ring));
    QPainterPath mark;
    const QPointF c = square.center();
    // Mark points are fractions of half the square's side, measured from the centre with y growing
    // downwards, so the tick's corner at 0.32 sits below the middle.
    const double s = side / 2;
    if (*kind_ == Kind::success) {
        mark.moveTo(c + QPointF(-0.42 * s, 0.02 * s));
        mark.lineTo(c + QPointF(-0.12 * s, 0.32 * s));
        mark.lineTo(c + QPointF(0.45 * s, -0.28 * s));
    } else {
        mark.moveTo(c + QPointF(-0.32 * s, -0.32 * s));
        mark.lineTo(c + QPointF(0.32 * s, 0.32 * s));
        mark.moveTo(c + QPointF(0.32 * s, -0.32 * s));
        mark.lineTo(c + QPointF(-0.32 * s, 0.32 * s));
    }
    if (stroke <= 0) return;
    // Only the drawn share of the mark's length.
    const double length = mark.length() * stroke;
    QPainterPath drawn;
    double done = 0;
    // Copies whole segments until the length is used up. For the tick at stroke 0.5 the segments
    // are about 0.42s and 0.83s, 1.25s together, so 0.63s is available: the first is drawn whole
    // and the second to (0.63 - 0.42) / 0.83, about a quarter.
    for (int i = 0; i < mark.elementCount(); ++i) {
        const QPainterPath::Element e = mark.elementAt(i);
        if (e.isMoveTo()) {
            // A jump costs no length, so the second arm of the cross starts only after the first
            // is complete.
            drawn.moveTo(e);
            continue;
        }
        const QPointF from = drawn.currentPosition();
        const double seg = std::hypot(e.x - from.x(), e.y - from.y());
        if (done + seg <= length) {
            drawn.lineTo(e);
            done += seg;
        } else {
            const double f = seg > 0 ? (length - done) / seg : 0;
            drawn.lineTo(from + (QPointF(e) - from) * f);
            break;
        }
    }
    p.drawPath(drawn);
}

// ---------------------------------------------------------------- link-check chip

LinkCheckChip::LinkCheckChip(QColor color, bool busy, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), color_(std::move(color)), text_(translate(QStringLiteral("payments.link_check"))) {
    setObjectName(QStringLiteral("linkCheckChip"));
    setOnTap(std::move(onTap));
    setInactive(busy);
}

QSize LinkCheckChip::sizeHint() const {
    const TextBlock t{text_, AppTextStyles::labelMedium(), 1};
    // Must add up the same parts paintBox places: margin, icon, small gap, text, margin. The text
    // width is rounded up so that the one-line label does not lose a fraction of a pixel.
    return QSize(int(std::ceil(t.naturalWidth())) + M::chipIcon + Spacing::xs + 2 * Spacing::md, M::chipHeight);
}

CornerRadii LinkCheckChip::boxRadius() const { return CornerRadii::all(M::chipHeight / 2.0); }

void LinkCheckChip::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(color_, M::chipFill));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QRectF icon(box.left() + Spacing::md, box.center().y() - M::chipIcon / 2.0, M::chipIcon, M::chipIcon);
    AppIcons::paint(p, icon, QStringLiteral("sync"), color_);
    const TextBlock t{text_, AppTextStyles::labelMedium(), 1};
    const double x = icon.right() + Spacing::xs;
    const double h = t.height(box.right() - x);
    t.paint(p, QRectF(x, box.center().y() - h / 2, box.right() - x - Spacing::md, h), color_);
}

// ---------------------------------------------------------------- detached payment

QString DetachedPaymentNotice::bodyKey(bool unverified, bool specific, bool withTime) {
    // Unverified outranks specific, which is then ignored: (true, true, false) gives
    // detached_unverified_body, while (false, true, true) gives detached_found_body_at.
    if (unverified)
        return withTime ? QStringLiteral("payments.detached_unverified_body_at")
                        : QStringLiteral("payments.detached_unverified_body");
    if (specific)
        return withTime ? QStringLiteral("payments.detached_found_body_at")
                        : QStringLiteral("payments.detached_found_body");
    return withTime ? QStringLiteral("payments.detached_found_body_at_generic")
                    : QStringLiteral("payments.detached_found_body_generic");
}

DetachedPaymentNotice::DetachedPaymentNotice(QString amountText, QString timeText, bool unverified, bool specific,
                                             std::function<void()> onNotReceived, QWidget* parent)
    : QWidget(parent), unverified_(unverified) {
    setObjectName(QStringLiteral("detachedPaymentNotice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    // Room for the status icon, which paintEvent draws in the status colour.
    auto* iconSlot = new QWidget(this);
    iconSlot->setFixedSize(IconSize::lg, IconSize::lg);
    row->addWidget(iconSlot, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout();
    col->setSpacing(Spacing::xs);
    row->addLayout(col, 1);
    // A time of only spaces counts as none. This flag picks the key and also decides whether a
    // second argument is added, so the "_at" texts and their arguments stay in step.
    const bool withTime = !timeText.trimmed().isEmpty();
    title_ = new AppText(translate(unverified ? QStringLiteral("payments.detached_unverified_title")
                                              : QStringLiteral("payments.detached_found_title")),
                         AppTextStyles::bodyMediumStrong(), M::noticeTitleLines, this);
    QStringList args{amountText};
    if (withTime) args << timeText.trimmed();
    body_ = new AppText(translateArgs(bodyKey(unverified, specific, withTime), args), AppTextStyles::bodySmall(),
                        M::noticeBodyLines, this);
    col->addWidget(title_);
    col->addWidget(body_);
    QPushButton* notReceived = nullptr;
    // The button needs both an unverified payment and a callback; otherwise the pointer stays
    // null, which restyle checks.
    if (unverified && onNotReceived) {
        notReceived = new QPushButton(translate(QStringLiteral("payments.detached_not_received")), this);
        notReceived->setObjectName(QStringLiteral("detachedNotReceived"));
        notReceived->setFlat(true);
        notReceived->setCursor(Qt::PointingHandCursor);
        connect(notReceived, &QPushButton::clicked, this, [onNotReceived] { onNotReceived(); });
        col->addWidget(notReceived, 0, Qt::AlignLeft);
        notReceived_ = notReceived;
    }
    // Colours are stored in the child widgets, so a repaint alone would not change them. The
    // button pointer is captured by value; the button is a child of this notice and is destroyed
    // with it.
    auto restyle = [this, notReceived] {
        title_->setStyle(AppTextStyles::bodyMediumStrong().withColor(statusColor()));
        body_->setStyle(AppTextStyles::bodySmall().withColor(Palette::textMuted()));
        if (notReceived) {
            // A small bold text button in the status colour.
            notReceived->setFont(AppTextStyles::labelMedium().withWeight(700).font());
            StyleSheets::TextButton look;
            look.content = statusColor();
            look.hoverFill = withAlpha(statusColor(), M::noticeFill);
            look.paddingV = 0;
            look.paddingH = 0;
            StyleSheets::applyTextButton(notReceived, look);
        }
        update();
    };
    restyle();
    followTheme(this, restyle);
}

QColor DetachedPaymentNotice::statusColor() const { return unverified_ ? Palette::warning() : Palette::success(); }

void DetachedPaymentNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = statusColor();
    p.setPen(QPen(withAlpha(c, M::noticeBorder), Layout::hairline));
    p.setBrush(withAlpha(c, M::noticeFill));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
    const QString icon = unverified_ ? QStringLiteral("help") : QStringLiteral("check_circle");
    const QRectF box(Spacing::md, Spacing::md, IconSize::lg, IconSize::lg);
    AppIcons::paint(p, box, icon, c);
}

}  // namespace qw
