/*
 * Paints the tiles of the counter's checkout and runs the sheet that holds them, from the amount
 * due down to the confirm button. The tiles decide nothing themselves: a tap calls back into
 * PosCheckout, which changes its own fields and then calls refresh() to push the state into the
 * widgets again. A changed cart, a new card route and the F1 to F3 keys lead to the same
 * refresh(). confirmSale() checks the choices, holds the sheet with busy_ and awaits the confirm
 * service, whose result closes the sheet or frees it. Once closed_ is set, late calls to refresh()
 * and onRouteValue() do nothing.
 */
#include "features/pos/pos_checkout.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payments/payment_repo.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_dialogs.h"
#include "features/records/payment_text.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_switch.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/pos_style.h"
#include "ui/style/style_sheets.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace PM = PosMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

AppText* text(const QString& t, const TextStyle& style, const QColor& color, int maxLines = 1) {
    // Made without a parent: the layout it is added to hands it to the widget that owns that
    // layout, so a label that never reaches a layout would have no owner.
    return new AppText(t, style.withColor(color), maxLines);
}

// `chosen`: 0 not chosen, 1 chosen, in between while the look fades.
void paintSelectable(QPainter& p, const QRectF& box, double radius, double chosen, const QColor& colour) {
    // Fill, border colour and border width all follow the same amount, so they fade together. The
    // width runs from 1 at chosen 0 to selectBorderWidth at chosen 1, and at 0.5 it is halfway
    // between the two.
    const QColor fill = lerpColor(Palette::surface(), withAlpha(colour, PM::selectFill), chosen);
    const QColor border = lerpColor(Palette::border(), withAlpha(colour, PM::selectBorder), chosen);
    posFillRounded(p, box, radius, fill, border, 1 + (PM::selectBorderWidth - 1) * chosen);
}

QRectF trailingIconBox(const QRectF& box) {
    // Painting and hit testing both take the clear icon's place from here, so the cross drawn and
    // the spot that reacts can't drift apart.
    const double s = IconSize::md;
    return QRectF(box.right() - Spacing::md - s, box.center().y() - s / 2, s, s);
}

}  // namespace

// ---------------------------------------------------------------- choices

PosPayOption PosPayOption::of(const QString& code) {
    // F1 and F2 are each given out twice, because the route row (PROVIDER, EXTERNAL) and the
    // method row take turns at the keys; routeRowActive() tells whose turn it is. A code outside
    // these five gives an option with empty fields.
    if (code == QLatin1String("PROVIDER")) return {code, QStringLiteral("pos.pay_with_provider"), QStringLiteral("F1")};
    if (code == QLatin1String("EXTERNAL")) return {code, QStringLiteral("pos.pay_external"), QStringLiteral("F2")};
    if (code == QLatin1String("CASH")) return {code, QStringLiteral("jobs.payment_cash"), QStringLiteral("F1")};
    if (code == QLatin1String("CARD")) return {code, QStringLiteral("jobs.payment_card"), QStringLiteral("F2")};
    if (code == QLatin1String("TRANSFER")) return {code, QStringLiteral("jobs.payment_transfer"), QStringLiteral("F3")};
    return {};
}

QString shortNoteText(const QString& note) {
    // Runs of white space, line breaks included, become one space before the length is measured,
    // so a note of several lines fits a one-piece text. The expression is static and so compiled
    // once.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString t = QString(note).replace(space, QStringLiteral(" ")).trimmed();
    constexpr int kLimit = 60;
    if (t.size() <= kLimit) return t;
    // A cut that falls right after a word leaves a space at the end, which is dropped so the dots
    // touch the word. A text of 70 characters whose 60th is a space gives 59 characters and three
    // dots, 62 in all; one of exactly 60 is returned whole above.
    QString head = t.left(kLimit);
    while (head.endsWith(QLatin1Char(' '))) head.chop(1);
    return head + QStringLiteral("...");
}

QSizeF PosKeyHint::hintSize(const QString& label) {
    // Measured with the same font that paintHint() draws with; changing the font in one place
    // alone would make the label too wide or too loose for its pill.
    const QFontMetricsF fm(AppTextStyles::caption().withWeight(QFont::Bold).font());
    return {fm.horizontalAdvance(label) + 2 * PM::keyHintPadH, double(PM::keyHintHeight)};
}

void PosKeyHint::paintHint(QPainter& p, const QRectF& box, const QString& label) {
    // A radius of half the height turns the short ends into half circles, whatever the height.
    posFillRounded(p, box, box.height() / 2, Palette::raised(), Palette::border());
    p.setFont(AppTextStyles::caption().withWeight(QFont::Bold).font());
    p.setPen(Palette::textMuted());
    p.drawText(box, Qt::AlignCenter, label);
}

PosSelectionFade::PosSelectionFade(QWidget* owner, int durationMs)
    : QObject(owner), owner_(owner), anim_(new QVariantAnimation(this)) {
    // The fade is a child of the widget it repaints and the animation a child of the fade, so both
    // go with the owner and owner_ needs no check in the callback below.
    anim_->setDuration(durationMs);
    anim_->setEasingCurve(Motion::easeInOut());
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        amount_ = v.toDouble();
        owner_->update();
    });
}

void PosSelectionFade::setSelected(bool on) {
    // refresh() hands over the same state again and again, so an unchanged value returns here;
    // without it, a refresh during a fade would restart the fade.
    if (on == on_) return;
    on_ = on;
    // Stopped before either branch: an animation still running would overwrite the amount_ set at
    // once below.
    anim_->stop();
    const double target = on ? 1.0 : 0.0;
    // A tile not on screen yet, or a desktop without motion, takes its look at once.
    if (Motion::reduced() || !owner_->isVisible()) {
        amount_ = target;
        owner_->update();
        return;
    }
    // Starts from the amount now shown, not from 0 or 1, so a choice taken back mid-fade doesn't
    // jump. Deselected at 0.4, the look runs from 0.4 down to 0, over the full duration.
    anim_->setStartValue(amount_);
    anim_->setEndValue(target);
    anim_->start();
}

PosDocKindOption::PosDocKindOption(QString kind, QWidget* parent)
    : PaintedControl(parent), kind_(std::move(kind)), fade_(new PosSelectionFade(this)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PosDocKindOption::set(bool selected, bool disabled, bool showHint, QString subtitle) {
    // A disabled kind is never drawn as chosen, even while the sheet still holds it as its kind.
    // That happens when the total grows until receipts are locked after "receipt" was picked.
    selected_ = selected && !disabled;
    fade_->setSelected(selected_);
    disabled_ = disabled;
    showHint_ = showHint;
    subtitle_ = std::move(subtitle);
    setInactive(disabled);
    update();
}

// Half the sheet's width, since the two kinds share one row; the expanding policy lets the row
// settle the real width.
QSize PosDocKindOption::sizeHint() const { return {PM::checkoutWidth / 2, PM::kindTileHeight}; }

CornerRadii PosDocKindOption::boxRadius() const { return CornerRadii::all(Radius::card); }

void PosDocKindOption::paintBox(QPainter& p, const QRectF& box) {
    // The opacity stays on the painter for the rest of this method, so it dims the icon, the key
    // hint and both texts along with the box.
    if (disabled_) p.setOpacity(PM::disabledKindOpacity);
    const double chosen = fade_->amount();
    paintSelectable(p, box, Radius::card, chosen, Palette::primary());
    const bool receipt = kind_ == QLatin1String("receipt");
    const QRectF icon(box.left() + Spacing::md, box.center().y() - IconSize::xl / 2.0, IconSize::xl, IconSize::xl);
    AppIcons::paint(p, icon, receipt ? QStringLiteral("receipt_long") : QStringLiteral("insert_drive_file"),
                    lerpColor(Palette::textMuted(), Palette::primary(), chosen));
    // The right edge moves in as the key hint takes its room, and both text boxes end at what is
    // left, so long texts are elided before they reach the hint.
    double right = box.right() - Spacing::md;
    if (showHint_) {
        const QString key = receipt ? QStringLiteral("F1") : QStringLiteral("F2");
        const QSizeF hs = PosKeyHint::hintSize(key);
        PosKeyHint::paintHint(
            p, QRectF(right - hs.width(), box.center().y() - hs.height() / 2, hs.width(), hs.height()), key);
        right -= hs.width() + Spacing::sm;
    }
    const double left = icon.right() + Spacing::md;
    const QRectF titleBox(left, box.top() + Spacing::md, right - left, box.height() / 2 - Spacing::md);
    const QRectF subBox(left, box.center().y(), right - left, box.height() / 2 - Spacing::sm);
    // The weight switches at once with selected_, while the colours follow the fade. Elision below
    // has to measure with this same font, as bold text is wider.
    const QFont title = AppTextStyles::bodyMediumStrong().withWeight(selected_ ? QFont::Bold : QFont::DemiBold).font();
    p.setFont(title);
    p.setPen(lerpColor(Palette::textPrimary(), Palette::primary(), chosen));
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(title).elidedText(tx(receipt ? "pos.receipt" : "pos.invoice"), Qt::ElideRight,
                                              int(titleBox.width())));
    const QFont sub = AppTextStyles::bodySmall().font();
    p.setFont(sub);
    p.setPen(Palette::textMuted());
    p.drawText(subBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(sub).elidedText(subtitle_, Qt::ElideRight, int(subBox.width())));
}

PosDocKindChoice::PosDocKindChoice(std::function<void(QString)> onSelect, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(PM::choiceGap);
    receipt_ = new PosDocKindOption(QStringLiteral("receipt"), this);
    invoice_ = new PosDocKindOption(QStringLiteral("invoice"), this);
    // A tap only reports the kind. The tiles change their look when the sheet answers through
    // set(), so a choice the sheet turns down leaves no false mark.
    receipt_->setOnTap([onSelect] { onSelect(QStringLiteral("receipt")); });
    invoice_->setOnTap([onSelect] { onSelect(QStringLiteral("invoice")); });
    row->addWidget(receipt_, 1);
    row->addWidget(invoice_, 1);
}

void PosDocKindChoice::set(const QString& kind, bool showKeyHints, bool receiptLocked, const QString& lockReason) {
    // When the receipt is locked, the reason takes the place of its description. The invoice is
    // never disabled, so one kind can always be picked.
    receipt_->set(kind == QLatin1String("receipt"), receiptLocked, showKeyHints,
                  receiptLocked ? lockReason : tx("pos.receipt_desc"));
    invoice_->set(kind == QLatin1String("invoice"), false, showKeyHints, tx("pos.invoice_desc"));
}

PosPayOptionTile::PosPayOptionTile(PosPayOption option, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), option_(std::move(option)), fade_(new PosSelectionFade(this)) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PosPayOptionTile::set(bool selected, bool showHint, std::optional<QString> label) {
    // selected_ sets the font weight at once and the fade carries the colours. An empty optional
    // as label brings back the option's own translated text, while an empty string would be shown
    // as it is.
    selected_ = selected;
    fade_->setSelected(selected);
    showHint_ = showHint;
    label_ = std::move(label);
    update();
}

QString PosPayOptionTile::labelText() const { return label_.value_or(translate(option_.labelKey)); }

QSize PosPayOptionTile::sizeHint() const { return {PM::checkoutWidth / 3, PM::payTileHeight}; }

CornerRadii PosPayOptionTile::boxRadius() const { return CornerRadii::all(PM::payTileRadius); }

void PosPayOptionTile::paintBox(QPainter& p, const QRectF& box) {
    const QColor colour = paymentMethodColor(option_.code);
    const double chosen = fade_->amount();
    paintSelectable(p, box, PM::payTileRadius, chosen, colour);
    const QColor ink = lerpColor(Palette::textMuted(), colour, chosen);
    const QFont font = AppTextStyles::bodySmall().withWeight(selected_ ? QFont::Bold : QFont::Medium).font();
    const QFontMetricsF fm(font);
    const QSizeF hs = PosKeyHint::hintSize(option_.keyLabel);
    // The icon, label and hint are centred as one stack, and the hint counts only while it is
    // shown. When it appears, the icon and the label therefore move up by half of the hint's
    // height and gap.
    const double height = IconSize::xl + Spacing::xs + fm.height() + (showHint_ ? Spacing::xs + hs.height() : 0);
    double y = box.center().y() - height / 2;
    AppIcons::paint(p, QRectF(box.center().x() - IconSize::xl / 2.0, y, IconSize::xl, IconSize::xl),
                    paymentMethodIcon(option_.code), ink);
    y += IconSize::xl + Spacing::xs;
    p.setFont(font);
    p.setPen(ink);
    const QRectF labelBox(box.left() + Spacing::sm, y, box.width() - 2 * Spacing::sm, fm.height());
    p.drawText(labelBox, Qt::AlignCenter, fm.elidedText(labelText(), Qt::ElideRight, labelBox.width()));
    y += fm.height() + Spacing::xs;
    if (showHint_)
        PosKeyHint::paintHint(p, QRectF(box.center().x() - hs.width() / 2, y, hs.width(), hs.height()),
                              option_.keyLabel);
}

PosCustomerTile::PosCustomerTile(std::function<void()> onPick, std::function<void()> onClear, QWidget* parent)
    : PaintedControl(parent), onPick_(std::move(onPick)), onClear_(std::move(onClear)) {
    // pickable_ is read when the tap comes, so set() can block or allow picking without replacing
    // the callback.
    setOnTap([this] {
        if (pickable_ && onPick_) onPick_();
    });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PosCustomerTile::set(const PosCustomer& customer, bool missing, bool pickable) {
    // Only a non-empty id makes a customer chosen; a name alone doesn't. A chosen customer also
    // wins over `missing`, so the warning look can't cover a real choice.
    const bool chosen = customer.id && !customer.id->isEmpty();
    state_ = chosen ? State::chosen : missing ? State::missing : State::walkIn;
    name_ = customer.name;
    pickable_ = pickable;
    update();
}

QString PosCustomerTile::text() const {
    switch (state_) {
    case State::chosen: return name_;
    case State::missing: return tx("pos.select_customer");
    case State::walkIn: break;
    }
    return tx("pos.walk_in");
}

// Empty unless a customer is chosen. Callers that enlarge this box must check the state first.
QRectF PosCustomerTile::clearBox() const { return state_ == State::chosen ? trailingIconBox(box()) : QRectF(); }

QSize PosCustomerTile::sizeHint() const { return {PM::checkoutWidth, PM::customerTileHeight}; }

CornerRadii PosCustomerTile::boxRadius() const { return CornerRadii::all(Radius::card); }

void PosCustomerTile::paintBox(QPainter& p, const QRectF& box) {
    const bool missing = state_ == State::missing;
    if (missing)
        posFillRounded(p, box, Radius::card, withAlpha(Palette::danger(), PM::missingFill),
                       withAlpha(Palette::danger(), PM::missingBorder), PM::selectBorderWidth);
    else
        posFillRounded(p, box, Radius::card, Palette::surface(), Palette::border());
    const QColor iconInk = state_ == State::chosen ? Palette::primary()
                           : missing               ? Palette::danger()
                                                   : Palette::textMuted();
    const QRectF icon(box.left() + Spacing::md, box.center().y() - IconSize::lg / 2.0, IconSize::lg, IconSize::lg);
    AppIcons::paint(p, icon, state_ == State::chosen ? QStringLiteral("person") : QStringLiteral("person_outline"),
                    iconInk);
    // What stands at the right end is drawn first and moves this edge in by its own width, so the
    // name on the left is elided before the cross or the "add customer" text.
    double right = box.right() - Spacing::md;
    if (state_ == State::chosen) {
        AppIcons::paint(p, trailingIconBox(box), QStringLiteral("close"), Palette::textMuted());
        right -= IconSize::md + Spacing::sm;
    } else {
        const QFont end = AppTextStyles::bodySmall().withWeight(QFont::DemiBold).font();
        const QString add = tx("pos.add_customer");
        const double w = QFontMetricsF(end).horizontalAdvance(add);
        p.setFont(end);
        p.setPen(missing ? Palette::danger() : Palette::primary());
        p.drawText(QRectF(right - w, box.top(), w, box.height()), Qt::AlignRight | Qt::AlignVCenter, add);
        right -= w + Spacing::sm;
    }
    const QFont font = AppTextStyles::bodyMediumStrong().withWeight(QFont::DemiBold).font();
    p.setFont(font);
    p.setPen(state_ == State::chosen ? Palette::textPrimary() : missing ? Palette::danger() : Palette::textMuted());
    const QRectF t(icon.right() + Spacing::md, box.top(), right - icon.right() - Spacing::md, box.height());
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(t.width())));
}

void PosCustomerTile::mouseReleaseEvent(QMouseEvent* event) {
    // The state is tested before the box: with no customer the box is empty, and growing an empty
    // box by Spacing::sm still gives a small area around the top left corner that would catch
    // taps. The margin makes the cross easier to hit, and returning here keeps the same release
    // from opening the picker as well.
    if (state_ == State::chosen &&
        clearBox().adjusted(-Spacing::sm, -Spacing::sm, Spacing::sm, Spacing::sm).contains(event->position())) {
        if (onClear_) onClear_();
        return;
    }
    PaintedControl::mouseReleaseEvent(event);
}

PosEditTile::PosEditTile(QString icon, std::function<void()> onEdit, QWidget* parent)
    : PaintedControl(parent), icon_(std::move(icon)), onEdit_(std::move(onEdit)) {
    // Like the customer tile, this looks at the flag at tap time, so a tile made not editable
    // ignores taps without losing its callback.
    setOnTap([this] {
        if (editable_ && onEdit_) onEdit_();
    });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PosEditTile::setState(bool editable, std::function<void()> onClear) {
    // An empty onClear means there is nothing to clear: the cross isn't drawn, its box is empty
    // and the text gets the room. Callers switch the cross on and off by what they pass here.
    editable_ = editable;
    onClear_ = std::move(onClear);
    // The text may now take more or fewer lines.
    updateGeometry();
    update();
}

QRectF PosEditTile::clearBox() const { return onClear_ ? trailingIconBox(box()) : QRectF(); }

QRectF PosEditTile::textBox(const QRectF& box) const {
    // The one source of the text's width, for measuring in heightForWidth() as well as for
    // drawing. The width is held at 0 or more, as a very narrow tile would otherwise give a
    // negative one.
    const double left = box.left() + Spacing::md + IconSize::lg + Spacing::md;
    double right = box.right() - Spacing::md;
    if (onClear_) right -= IconSize::md + Spacing::sm;
    return QRectF(left, box.top() + Spacing::xs, std::max(0.0, right - left), box.height() - 2 * Spacing::xs);
}

QFont PosEditTile::textFont() const {
    // The weight depends on filled(), and a heavier font can wrap into more lines, so measuring
    // and painting both ask here.
    return AppTextStyles::bodyMedium().withWeight(filled() ? QFont::DemiBold : QFont::Medium).font();
}

int PosEditTile::heightForWidth(int width) const {
    // Only the width of this trial box matters; its height is a placeholder. Text, font and line
    // limit are the same as in paintBox(), which keeps the lines drawn in step with the height
    // asked for.
    const double textWidth = textBox(QRectF(0, 0, width, PM::noteTileMinHeight)).width();
    const WrappedText wrapped = wrapText(text(), textFont(), textWidth, maxLines());
    // The height is rounded up so the last line isn't clipped by a fraction of a pixel, and a
    // short text still gets the minimum height.
    return std::max(PM::noteTileMinHeight, int(std::ceil(wrapped.height())) + 2 * Spacing::sm);
}

QSize PosEditTile::sizeHint() const {
    if (!hasHeightForWidth()) return {PM::checkoutWidth, PM::noteTileMinHeight};
    // Uses the width the tile has now, since the number of lines depends on it; the sheet's width
    // stands in while the tile has none.
    return {PM::checkoutWidth, heightForWidth(width() > 0 ? width() : PM::checkoutWidth)};
}

CornerRadii PosEditTile::boxRadius() const { return CornerRadii::all(Radius::card); }

void PosEditTile::paintBox(QPainter& p, const QRectF& box) {
    const bool full = filled();
    if (full)
        posFillRounded(p, box, Radius::card, withAlpha(Palette::primary(), PM::noteFill),
                       withAlpha(Palette::primary(), PM::noteBorder));
    else
        posFillRounded(p, box, Radius::card, Palette::raised(), Palette::border());
    const QRectF icon(box.left() + Spacing::md, box.center().y() - IconSize::lg / 2.0, IconSize::lg, IconSize::lg);
    AppIcons::paint(p, icon, icon_, full ? Palette::primary() : Palette::textMuted());
    if (onClear_) AppIcons::paint(p, trailingIconBox(box), QStringLiteral("close"), Palette::textMuted());
    const QFont font = textFont();
    p.setFont(font);
    p.setPen(full ? Palette::primary() : Palette::textMuted());
    const QRectF t = textBox(box);
    const WrappedText wrapped = wrapText(text(), font, t.width(), maxLines());
    // The wrapped block is centred as a whole: it starts half its height above the middle, so one
    // line sits on the middle and two lines sit on either side of it.
    double y = t.center().y() - wrapped.height() / 2;
    for (const QString& line : wrapped.lines) {
        p.drawText(QRectF(t.left(), y, t.width(), wrapped.lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += wrapped.lineHeight;
    }
}

void PosEditTile::mouseReleaseEvent(QMouseEvent* event) {
    // Checked before the box for the same reason as in the customer tile: an empty box grown by
    // the margin would still catch taps near the corner. A hit on the cross doesn't go on to the
    // base class, so it doesn't also start editing.
    if (onClear_ &&
        clearBox().adjusted(-Spacing::sm, -Spacing::sm, Spacing::sm, Spacing::sm).contains(event->position())) {
        onClear_();
        return;
    }
    PaintedControl::mouseReleaseEvent(event);
}

PosSaleNoteTile::PosSaleNoteTile(std::function<void()> onEdit, QWidget* parent)
    : PosEditTile(QStringLiteral("sticky_note_2"), std::move(onEdit), parent) {}

void PosSaleNoteTile::set(const QString& note, bool editable, std::function<void()> onClear) {
    // Stored before setState(), which asks for a new layout and a repaint, both of which read
    // text().
    note_ = note;
    setState(editable, std::move(onClear));
}

// The tile shows the shortened note; the full one stays in note_ and in the cart.
QString PosSaleNoteTile::text() const { return empty() ? tx("pos.sale_note") : shortNoteText(note_); }

PosSplitTile::PosSplitTile(std::function<void()> onEdit, QWidget* parent)
    : PosEditTile(QStringLiteral("swap_horiz"), std::move(onEdit), parent) {}

void PosSplitTile::set(const std::optional<QList<SplitPart>>& parts, bool editable, std::function<void()> onClear) {
    parts_ = parts;
    setState(editable, std::move(onClear));
}

QString PosSplitTile::text() const {
    // parts_ is read only past this check, so a sale without a split shows the plain label
    // instead. Two parts read as method and amount, a dot, then method and amount.
    if (!hasParts()) return tx("pos.split_payment");
    QStringList pieces;
    for (const SplitPart& part : *parts_)
        pieces << paymentMethodLabel(part.method) + QLatin1Char(' ') + posFormatMoney(part.amount);
    return pieces.join(QStringLiteral("  ·  "));
}

// ---------------------------------------------------------------- the sheet

PosCheckout::PosCheckout(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("posCheckout"));
    auto* outer = new QVBoxLayout(this);
    const QMargins pad = posSheetPadding(this);
    outer->setContentsMargins(PM::sheetPad, pad.top(), PM::sheetPad, pad.bottom());
    outer->setSpacing(Spacing::md);
    // The handle, the scrolling column and, at the end, the confirm button are the three items of
    // the outer layout. Only the column scrolls, so the button stays in view however long the
    // choices get.
    outer->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The sheet's own surface behind the column (the toolkit's grey base in the dark theme otherwise).
    StyleSheets::applySheetScrollList(scroll);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::md);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // Kept for sizeHint(), which needs the full height of the column.
    body_ = body;

    // 1. amount card
    auto* card = new QWidget(body);
    // The style sheet below selects by this name, so the fill and the rounding don't spread to the
    // labels inside the card. Renaming one without the other loses the card's background.
    card->setObjectName(QStringLiteral("posAmountCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // A plain QWidget gets its rounded fill only from a style sheet; the colour and radius are the
    // theme's tokens, read when the sheet is built.
    card->setStyleSheet(QStringLiteral("#posAmountCard { background: %1; border-radius: %2px; }")
                            .arg(Palette::primary().name())
                            .arg(Radius::panel));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(PM::amountCardPad, PM::amountCardPad, PM::amountCardPad, PM::amountCardPad);
    cardColumn->setSpacing(Spacing::xs);
    cardColumn->addWidget(text(tx("pos.amount_due"), AppTextStyles::bodyMedium(), Palette::onAccent()));
    amount_ = text({}, AppTextStyles::displaySmall().withWeight(QFont::ExtraBold), Palette::onAccent(), 2);
    summary_ = text({}, AppTextStyles::bodySmall(), withAlpha(Palette::onAccent(), PM::amountSummaryAlpha), 2);
    cardColumn->addWidget(amount_);
    cardColumn->addWidget(summary_);
    column->addWidget(card);

    // 2. tax row
    auto* taxRow = new QWidget(body);
    auto* taxLayout = new QHBoxLayout(taxRow);
    taxLayout->setContentsMargins(0, 0, 0, 0);
    taxLayout->setSpacing(Spacing::md);
    auto* taxIcon = new QLabel(taxRow);
    taxIcon->setPixmap(
        AppIcons::pixmap(QStringLiteral("percent"), IconSize::lg, Palette::textSecondary(), devicePixelRatioF()));
    taxLayout->addWidget(taxIcon);
    taxLayout->addWidget(text(tx("pos.apply_tax"), AppTextStyles::bodyMediumStrong(), Palette::textPrimary()), 1);
    // The starting value is a placeholder until the refresh() at the end of the constructor. While
    // a sale is running the cart isn't touched, and the refresh puts the switch back to what the
    // cart says.
    tax_ = new AppSwitch(true, [this](bool on) {
        if (!busy_) cartStore().setTaxOn(on);
        refresh();
    });
    taxLayout->addWidget(tax_);
    column->addWidget(taxRow);

    // 3. discount row
    auto* discountInner = new QWidget;
    auto* dl = new QHBoxLayout(discountInner);
    dl->setContentsMargins(0, Spacing::xs, 0, Spacing::xs);
    dl->setSpacing(Spacing::md);
    auto* offer = new QLabel(discountInner);
    offer->setPixmap(
        AppIcons::pixmap(QStringLiteral("local_offer"), IconSize::lg, Palette::textSecondary(), devicePixelRatioF()));
    dl->addWidget(offer);
    dl->addWidget(text(tx("pos.discount"), AppTextStyles::bodyMediumStrong(), Palette::textPrimary()), 1);
    discountValue_ = text({}, AppTextStyles::bodyMediumStrong(), Palette::textMuted());
    dl->addWidget(discountValue_);
    auto* chevron = new QLabel(discountInner);
    chevron->setPixmap(
        AppIcons::pixmap(QStringLiteral("chevron_right"), IconSize::md, Palette::textMuted(), devicePixelRatioF()));
    dl->addWidget(chevron);
    discountRow_ = new TappableSurface(discountInner, [this] {
        if (!busy_) run(deps_.services.editDiscount);
    });
    discountRow_->setObjectName(QStringLiteral("posDiscountRow"));
    column->addWidget(discountRow_);

    // 4-5. document kind, payment label
    column->addWidget(text(tx("pos.doc_type"), AppTextStyles::labelMedium(), Palette::textSecondary()));
    kindChoice_ = new PosDocKindChoice([this](const QString& kind) { chooseKind(kind); }, body);
    column->addWidget(kindChoice_);
    column->addWidget(text(tx("pos.payment_method"), AppTextStyles::labelMedium(), Palette::textSecondary()));

    // 6. route row
    routeRow_ = new QWidget(body);
    auto* rl = new QHBoxLayout(routeRow_);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(PM::choiceGap);
    // The label given here is the general one; refresh() replaces it with the provider's own name
    // when one is known.
    provider_ = new PosPayOptionTile(
        PosPayOption::of(QStringLiteral("PROVIDER")), [this] { chooseRoute(); }, routeRow_);
    external_ = new PosPayOptionTile(
        PosPayOption::of(QStringLiteral("EXTERNAL")), [this] { chooseExternal(); }, routeRow_);
    rl->addWidget(provider_, 1);
    rl->addWidget(external_, 1);
    column->addWidget(routeRow_);

    // 7. methods
    methodsRow_ = new QWidget(body);
    auto* ml = new QHBoxLayout(methodsRow_);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(PM::choiceGap);
    // The order matches F1, F2 and F3 in handleKey(), so the hints on the tiles name the keys that
    // pick them. The code is captured by value because c ends with each pass of the loop.
    for (const char* code : {"CASH", "CARD", "TRANSFER"}) {
        const QString c = QString::fromLatin1(code);
        auto* tile = new PosPayOptionTile(
            PosPayOption::of(c), [this, c] { chooseMethod(c); }, methodsRow_);
        tile->setObjectName(QStringLiteral("posMethod_") + c);
        methods_ << tile;
        ml->addWidget(tile, 1);
    }
    column->addWidget(methodsRow_);

    // 8. split
    splitTile_ = new PosSplitTile([this] { run(deps_.services.editSplit); }, body);
    column->addWidget(splitTile_);

    // 9-10. customer
    auto* customerLabel = new QWidget(body);
    auto* cl = new QHBoxLayout(customerLabel);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(Spacing::sm);
    cl->addWidget(text(tx("pos.customer"), AppTextStyles::labelMedium(), Palette::textSecondary()));
    required_ = text(tx("pos.required"), AppTextStyles::labelMedium(), Palette::danger());
    cl->addWidget(required_);
    cl->addStretch(1);
    column->addWidget(customerLabel);
    // Clearing sets an empty customer. For a receipt that means a walk-in sale; for an invoice the
    // tile turns to its missing look and confirmSale() refuses.
    customerTile_ =
        new PosCustomerTile([this] { run(deps_.services.pickCustomer); }, [this] { setCustomer(PosCustomer{}); }, body);
    column->addWidget(customerTile_);

    // 11. note
    noteTile_ = new PosSaleNoteTile([this] { run(deps_.services.editNote); }, body);
    column->addWidget(noteTile_);
    column->addStretch(1);

    // 12. confirm
    confirm_ = new AppButton(tx("pos.confirm_sale"), {}, ButtonVariant::success, ButtonSize::large, this);
    confirm_->setIcon(QStringLiteral("check"));
    confirm_->setFullWidth(true);
    outer->addWidget(confirm_);

    // Set-up: keys, the route, its watch, a forced invoice.
    qApp->installEventFilter(this);
    route_ = deps_.initialRoute ? deps_.initialRoute() : defaultPosTerminalChoice();
    // Without a card route there is nothing to choose between, so the plain methods are open from
    // the start; with one they stay hidden until "external" is picked.
    methodsShown_ = !route_;
    try {
        // A watch that can't be made is logged and the sheet goes on with the route it opened
        // with, so taking cash never depends on the watch. The signal is connected before start(),
        // so a value sent while starting isn't lost.
        watch_ = deps_.watchRoute ? deps_.watchRoute() : watchPosCardProvider();
        if (watch_) {
            connect(watch_.get(), &PosRouteWatch::routeChanged, this,
                    [this](std::optional<CardProviderChoice> value) { onRouteValue(std::move(value)); });
            watch_->start();
        }
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PosCheckout] sağlayıcı kapısı kurulamadı: ") + errorText(e));
    }
    // A total that demands an invoice has already answered the first question, so the keys begin
    // at the payment step, where F1 picks a way to pay rather than a kind.
    if (isInvoiceForced(cart().grandTotal())) {
        kind_ = QStringLiteral("invoice");
        keyStep_ = 1;
    }
    // The store can outlive the sheet; naming this as the context ends the connection when the
    // sheet is destroyed.
    connect(&cartStore(), &PosCartStore::cartChanged, this, [this] { refresh(); });
    refresh();
}

QSize PosCheckout::sizeHint() const {
    // The whole column when the window has room; the sheet caps it and the column scrolls.
    const QMargins m = layout()->contentsMargins();
    // The column's height is asked of body_ and not of the scroll area, which limits its own hint
    // and would leave the sheet shorter than its content.
    const int height = m.top() + m.bottom() + 3 * layout()->spacing() + Spacing::lg + body_->sizeHint().height() +
                       confirm_->sizeHint().height();
    return {PM::checkoutWidth, height};
}

PosCheckout::~PosCheckout() {
    // Covers a sheet destroyed without closeSheet(). After an ordinary close both lines have
    // already been done, and removing the filter a second time has no effect.
    closed_ = true;
    qApp->removeEventFilter(this);
}

// A store given in deps_ takes the place of the shared one. All reads and writes of the cart in
// this class go through here, so they can't end up on two different carts.
PosCartStore& PosCheckout::cartStore() const { return deps_.cart ? *deps_.cart : PosCartStore::instance(); }

const PosCart& PosCheckout::cart() const { return cartStore().cart(); }

// True while the route row owns the keys: there is a route, the plain methods are still hidden and
// the payment step is open. Once "external" shows the methods, the same keys pick among those.
bool PosCheckout::routeRowActive() const { return route_ && !methodsShown_ && keyStep_ == 1; }

// Worked out from the total at every call, not stored, so a discount or the tax switch can lock or
// free the receipt while the sheet is open.
bool PosCheckout::receiptLocked() const { return isInvoiceForced(cart().grandTotal()); }

bool PosCheckout::customerMissing() const {
    // Only an invoice needs a customer, and an empty id counts as none.
    return kind_ == QLatin1String("invoice") && (!customer_.id || customer_.id->isEmpty());
}

QString PosCheckout::providerLabel() const {
    if (route_ && route_->provider) return route_->provider->displayName();
    return tx("pos.pay_with_provider");
}

void PosCheckout::chooseKind(const QString& kind) {
    if (busy_) return;
    // A locked receipt is turned down without a step forward, so the keys stay on the choice of
    // kind.
    if (kind == QLatin1String("receipt") && receiptLocked()) return;
    kind_ = kind;
    // The step never goes back here: at 0 it becomes 1, while changing the kind at step 2 stays at
    // 2 and keeps the payment already chosen.
    keyStep_ = std::max(keyStep_, 1);
    refresh();
}

void PosCheckout::chooseMethod(const QString& code) {
    if (busy_) return;
    method_ = code;
    // A sale is paid in one way, so a plain method drops both the card route and the split. The
    // step moves on to 2, where F1 confirms.
    routeKey_.reset();
    split_.reset();
    keyStep_ = std::max(keyStep_, 2);
    refresh();
}

void PosCheckout::chooseRoute() {
    if (busy_ || !route_ || !route_->provider) return;
    // The key marks the sale as going through the provider, with CARD as its method. The method
    // tiles therefore check routeKey_ before lighting up, or "card" would look chosen too.
    routeKey_ = route_->provider->providerKey();
    method_ = QStringLiteral("CARD");
    methodsShown_ = false;
    split_.reset();
    keyStep_ = 2;
    refresh();
}

void PosCheckout::chooseExternal() {
    if (busy_) return;
    // "Card" stood for the terminal: another way starts from cash, not from a card recorded by hand.
    if (routeKey_) method_ = QStringLiteral("CASH");
    routeKey_.reset();
    methodsShown_ = true;
    // Goes back to step 1, even from 2, so that F1 to F3 now pick a method. routeRowActive() turns
    // false at the same time, as methodsShown_ is set.
    keyStep_ = 1;
    refresh();
}

void PosCheckout::applySplit(QList<SplitPart> parts) {
    // The route follows the parts: it is set only when the split has a provider part and a
    // provider is there, and otherwise an earlier choice of the route is dropped.
    if (route_ && route_->provider && providerSplitPart(parts))
        routeKey_ = route_->provider->providerKey();
    else
        routeKey_.reset();
    // Has to come before the move in the next statement, which empties parts. The current method
    // is passed along for the choice.
    method_ = dominantSplitMethod(parts, method_);
    split_ = std::move(parts);
    refresh();
}

void PosCheckout::clearSplit() {
    // The split can't be taken away under a running sale.
    if (busy_) return;
    split_.reset();
    refresh();
}

void PosCheckout::setCustomer(PosCustomer customer) {
    customer_ = std::move(customer);
    refresh();
}

void PosCheckout::endBusy() {
    // Does nothing after closing, as the road may end once the sheet has already been closed.
    if (closed_) return;
    busy_ = false;
    refresh();
}

void PosCheckout::warn(const QString& key) { showWarningToast(this, translate(key)); }

QCoro::Task<void> PosCheckout::confirmSale() {
    // A copy, so the checks below all look at one and the same cart, even when the store changes
    // in between.
    const PosCart current = cart();
    if (current.isEmpty() || busy_) co_return;
    const bool hasSplit = split_ && !split_->isEmpty();
    // With a route on offer and neither it, the plain methods nor a split chosen, there is no way
    // to pay yet, so the press is ignored. refresh() tests the same conditions before it gives the
    // button an action.
    if (!hasSplit && !routeKey_ && !methodsShown_) co_return;
    if (kind_ == QLatin1String("receipt") && receiptLocked()) {
        // The total may have passed the limit after "receipt" was chosen. The kind is switched and
        // the sale stops here, so the cashier sees the change, can add the customer an invoice
        // needs, and confirms again.
        kind_ = QStringLiteral("invoice");
        refresh();
        warn(posInvoiceOnly() ? QStringLiteral("pos.invoice_only_forced")
                              : QStringLiteral("pos.threshold_forced_invoice"));
        co_return;
    }
    if (customerMissing()) {
        warn(QStringLiteral("pos.invoice_needs_customer"));
        co_return;
    }
    if (hasSplit) {
        // Checked again at this moment because the total may have changed since the split was
        // made. A refused split is dropped and its reason shown, and the cashier picks how to pay
        // anew.
        if (const std::optional<QString> refusal =
                validateSplitPayment(posMoneyDecimals(), *split_, current.grandTotal())) {
            split_.reset();
            refresh();
            warn(*refusal);
            co_return;
        }
    }
    // Set before the first suspension, so a second press or another F1 while the sale is running
    // ends at the check at the top.
    busy_ = true;
    refresh();
    if (!deps_.services.confirm) {
        endBusy();
        co_return;
    }
    // The sheet can be destroyed while the road runs, and this coroutine goes on without it. The
    // pointer turns null then, so it is tested before any member is touched after the wait.
    const QPointer<PosCheckout> self(this);
    // Starts as ended, so a road that throws frees the sheet for another try instead of closing
    // it.
    PosRoadEnd end = PosRoadEnd::ended;
    try {
        // Both the call and the wait are inside the try, so a failure to start and a failure on
        // the way end in the same message.
        QCoro::Task<PosRoadEnd> road = deps_.services.confirm(self);
        end = co_await std::move(road);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosCheckout] satış yolu düştü: ") + errorText(e));
        if (self) showErrorToast(self, tx("pos.sale_failed"));
    }
    // From here on the members are used again, which needs the sheet to be alive.
    if (!self) co_return;
    if (end == PosRoadEnd::completed)
        self->closeSheet();
    else
        self->endBusy();
}

void PosCheckout::announceSaleCompleted(const QString& number) {
    const QString message = translateArgs(QStringLiteral("pos.sale_completed"), {number});
    // The toast comes before the close, while the sheet is still open. If the cashier has closed
    // it in the meantime, the message goes to the active window, and with no active window nothing
    // is shown.
    if (!closed_) {
        showSuccessToast(this, message);
        closeSheet();
        return;
    }
    if (QWidget* root = QApplication::activeWindow()) showSuccessToast(root, message);
}

void PosCheckout::closeSheet() {
    // Both announceSaleCompleted() and a road that ends as completed come here for the same sale.
    // The flag is set before deps_.close runs, so the second call, or one made from inside the
    // close, returns at once.
    if (closed_) return;
    closed_ = true;
    qApp->removeEventFilter(this);
    if (deps_.close) deps_.close();
}

void PosCheckout::onRouteValue(std::optional<CardProviderChoice> value) {
    if (closed_) return;
    // The watch may repeat a value. The same provider key, or no route both times, counts as no
    // change; otherwise a repeat would fold away the methods the cashier had just opened with
    // "external".
    const bool same =
        bool(value) == bool(route_) && (!value || (value->provider && route_->provider &&
                                                   value->provider->providerKey() == route_->provider->providerKey()));
    if (same) return;
    route_ = std::move(value);
    // A lost route opens the plain methods and drops the route's key, so the sale can't be
    // confirmed through a provider that is gone. A new route hides them again and shows the route
    // row.
    methodsShown_ = !route_;
    if (!route_) routeKey_.reset();
    refresh();
}

bool PosCheckout::handleKey(int key) {
    if (closed_) return false;
    if (key != Qt::Key_F1 && key != Qt::Key_F2 && key != Qt::Key_F3) return false;
    // Returns whether the key was used. The steps are 0 for the kind, 1 for the payment and 2 for
    // confirming. With a route, F1 three times means receipt, provider, confirm; without one it
    // means receipt, cash, confirm. F1, F2, F3 with a route means receipt, external, transfer.
    if (keyStep_ == 0) {
        if (key == Qt::Key_F1)
            chooseKind(QStringLiteral("receipt"));
        else if (key == Qt::Key_F2)
            chooseKind(QStringLiteral("invoice"));
        else
            return false;
        // Used up even when chooseKind() turned it down, as with F1 on a locked receipt, so the
        // key doesn't trigger something else behind the sheet.
        return true;
    }
    // Has to be tested before the plain step 1 below: both hold at that moment, and F1 would
    // otherwise pick cash while the hint stands on the provider.
    if (routeRowActive()) {
        if (key == Qt::Key_F1)
            chooseRoute();
        else if (key == Qt::Key_F2)
            chooseExternal();
        else
            return false;
        return true;
    }
    if (keyStep_ == 1) {
        chooseMethod(key == Qt::Key_F1   ? QStringLiteral("CASH")
                     : key == Qt::Key_F2 ? QStringLiteral("CARD")
                                         : QStringLiteral("TRANSFER"));
        return true;
    }
    // At the last step only F1 has a meaning; F2 and F3 go on to the widget that has the focus.
    if (key != Qt::Key_F1) return false;
    detach(confirmSale(), this, QStringLiteral("[PosCheckout]"));
    return true;
}

bool PosCheckout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !closed_) {
        // Keys typed into a sheet opened above this one (the cash dialog) stay there.
        if (BottomSheet* top = topSheet(this); top && !isAncestorOf(top) && top != enclosingSheet(this))
            return QWidget::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key is ignored, as its repeats would run through the kind and the payment and
        // confirm the sale in one go. Returning true keeps a used key from reaching the focused
        // widget.
        if (!key->isAutoRepeat() && handleKey(key->key())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PosCheckout::run(const std::function<QCoro::Task<void>(QPointer<PosCheckout>)>& flow) {
    // The one door to the discount, split, customer and note flows: none starts during a sale, and
    // a service that wasn't given does nothing. The flow gets a guarded pointer because the sheet
    // may be gone before it ends.
    if (busy_ || !flow) return;
    detach(flow(QPointer<PosCheckout>(this)), this, QStringLiteral("[PosCheckout]"));
}

void PosCheckout::refresh() {
    // The handlers call this after changing a field, and it sets the widgets from the fields and
    // the cart. It doesn't alter the choices themselves, so calling it once too often costs only a
    // repaint.
    if (closed_) return;
    const PosCart& c = cart();
    const double total = c.grandTotal();
    amount_->setText(posFormatMoney(total));
    const double taxAmount = c.tax();
    const QString items = translateArgs(QStringLiteral("pos.items"), {QString::number(c.itemCount())});
    summary_->setText(taxAmount > 0 ? items + QStringLiteral("  ·  ") + tx("pos.tax") + QLatin1Char(' ') +
                                          posFormatMoney(taxAmount)
                                    : items);
    // Taken from the cart and not from the last tap, which is what puts the switch back after a
    // tap during a sale.
    tax_->setOn(c.taxOn);
    tax_->setInactive(busy_);
    const double discount = c.discountAmount();
    if (discount > 0)
        discountValue_->setStyle(AppTextStyles::bodyMediumStrong().withColor(Palette::warning()));
    else
        discountValue_->setStyle(AppTextStyles::bodyMediumStrong().withColor(Palette::textMuted()));
    discountValue_->setText(discount > 0 ? QStringLiteral("\u2212 ") + posFormatMoney(discount)
                                         : tx("pos.discount_none"));

    const bool locked = receiptLocked();
    // The key hints show on the row that the next key goes to: here at step 0, on the route row or
    // the methods at step 1, and on the confirm button at step 2.
    kindChoice_->set(kind_, keyStep_ == 0, locked,
                     posInvoiceOnly() ? tx("pos.receipt_locked_invoice_only") : tx("pos.receipt_locked_desc"));
    // Stays visible after "external" was picked, so the cashier can still go back to the provider.
    routeRow_->setVisible(route_.has_value());
    const bool rowActive = routeRowActive();
    provider_->set(routeKey_.has_value(), rowActive, providerLabel());
    // "External" has no field of its own: it counts as chosen when the methods are open and no
    // route is set.
    external_->set(!routeKey_ && methodsShown_, rowActive);
    methodsRow_->setVisible(methodsShown_);
    // The hints wait until the route row has given up the keys, so F1 is never shown on two rows
    // at once.
    for (PosPayOptionTile* t : methods_) t->set(!routeKey_ && method_ == t->option().code, keyStep_ == 1 && !rowActive);
    const bool hasSplit = split_ && !split_->isEmpty();
    // The empty function is what hides the cross, so a split can be cleared only when there is one
    // and no sale is running. The note below works the same way.
    splitTile_->set(split_, !busy_,
                    hasSplit && !busy_ ? std::function<void()>([this] { clearSplit(); }) : std::function<void()>());
    required_->setVisible(kind_ == QLatin1String("invoice"));
    customerTile_->set(customer_, customerMissing(), !busy_);
    noteTile_->set(c.note, !busy_,
                   !c.note.isEmpty() && !busy_ ? std::function<void()>([this] { cartStore().setNote(QString()); })
                                               : std::function<void()>());
    confirm_->setLabel(tx("pos.confirm_sale") + (keyStep_ == 2 ? QStringLiteral("  (F1)") : QString()));
    confirm_->setLoading(busy_);
    // A button without an action is drawn and treated as disabled.
    const bool confirmable = !c.isEmpty() && (hasSplit || routeKey_ || methodsShown_);
    // confirmSale() makes the same checks itself, because F1 reaches it through handleKey()
    // without going by the button.
    confirm_->setOnPressed(
        confirmable ? std::function<void()>([this] { detach(confirmSale(), this, QStringLiteral("[PosCheckout]")); })
                    : std::function<void()>());
}

std::unique_ptr<PosRouteWatch> watchPosCardProvider() { return std::make_unique<CheckoutProviderGate>(); }

QCoro::Task<void> showPosCheckout(QWidget* context, PosCheckout::Deps deps) {
    // The confirm flow decides for the whole set: without it all services are replaced by the
    // standard ones, including any others the caller had filled in.
    if (!deps.services.confirm) {
        PosCheckoutServices standard = PosCheckoutServices::standard();
        deps.services = standard;
    }
    auto builder = [deps](BottomSheet& sheet) mutable -> QWidget* {
        // Guarded, as the close callback lives in the checkout's deps and may be called once the
        // bottom sheet is gone.
        QPointer<BottomSheet> s(&sheet);
        // Set here because the sheet exists only when the builder runs. The builder is mutable so
        // it can write to its own copy of deps, which the new PosCheckout then copies.
        deps.close = [s] {
            if (s) s->close(QVariant(true));
        };
        return new PosCheckout(deps);
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    // The caller's wait ends when the bottom sheet has closed, by a finished sale or by the
    // cashier; the value it closes with isn't passed on.
    co_await std::move(showing);
}

}  // namespace qw
