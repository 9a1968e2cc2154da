/*
 * Shows the cart beside the catalogue as a header with actions, a scrolling list of lines and a
 * totals block with the checkout button. The panel keeps no copy of the sale: taps go to the cart
 * store or to the callbacks in deps_, the store signals cartChanged, and rebuild() then makes the
 * rows, header actions and totals anew from the store's cart. Rows are replaced rather than
 * updated, so the quantities they showed are collected first and handed to their successors. Old
 * widgets are hidden at once and deleted later, since one of them may be handling the tap that
 * caused the rebuild.
 */
#include "features/pos/pos_cart_panel.h"

#include "core/money.h"
#include "core/translations.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_dialogs.h"
#include "features/records/inventory_category_look.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/pos_style.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace PM = PosMetrics;

namespace {

constexpr int kLongPressMs = 500;

// Without a parent the label belongs to nobody until a layout adopts it, so such a result has to
// be added to the layout of a widget.
AppText* text(const QString& t, const TextStyle& style, const QColor& color, QWidget* parent = nullptr,
              int maxLines = 1) {
    return new AppText(t, style.withColor(color), maxLines, parent);
}

// A painted square tile with an icon (the thumbnail and the delete button).
class IconTile : public QWidget {
public:
    IconTile(QString icon, int side, int iconSize, const QColor& color, double fromAlpha, double toAlpha,
             QWidget* parent = nullptr)
        : QWidget(parent), icon_(std::move(icon)), iconSize_(iconSize), color_(color), from_(fromAlpha), to_(toAlpha) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One colour serves the whole tile: the background fades from from_ at the top left to to_
        // at the bottom right, and the icon on top uses the colour as given.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, withAlpha(color_, from_));
        g.setColorAt(1, withAlpha(color_, to_));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        const QRectF r(width() / 2.0 - iconSize_ / 2.0, height() / 2.0 - iconSize_ / 2.0, iconSize_, iconSize_);
        AppIcons::paint(p, r, icon_, color_);
    }

private:
    QString icon_;
    int iconSize_;
    QColor color_;
    double from_, to_;
};

// The SKU chip: a QR icon and the code, at most 120 wide.
class PosSkuChip : public QWidget {
public:
    PosSkuChip(QString sku, QWidget* parent = nullptr) : QWidget(parent), sku_(std::move(sku)) {
        const QFontMetrics fm(AppTextStyles::caption().font());
        // The width is settled once from the full code and capped at skuMaxWidth. A code that
        // needs more is not wrapped; paintEvent shortens it with an ellipsis to the space left
        // beside the icon.
        setFixedSize(
            std::min(PM::skuMaxWidth, fm.horizontalAdvance(sku_) + IconSize::xs + 3 * Spacing::xs + Spacing::sm),
            PM::badgeHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        posFillRounded(p, QRectF(rect()), height() / 2.0, Palette::raised());
        AppIcons::paint(p, QRectF(Spacing::xsPlus, (height() - IconSize::xs) / 2.0, IconSize::xs, IconSize::xs),
                        QStringLiteral("qr_code"), Palette::textMuted());
        p.setFont(AppTextStyles::caption().font());
        p.setPen(Palette::textMuted());
        const QRectF r(Spacing::xsPlus + IconSize::xs + Spacing::xs, 0,
                       width() - Spacing::xsPlus - IconSize::xs - Spacing::xs - Spacing::xsPlus, height());
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(sku_, Qt::ElideRight, int(r.width())));
    }

private:
    QString sku_;
};

}  // namespace

// ---------------------------------------------------------------- small parts

PosHistoryAction::PosHistoryAction(QString icon, QString label, const ColorRole& color, std::function<void()> onTap,
                                   QWidget* parent)
    : PaintedControl(parent), icon_(std::move(icon)), label_(std::move(label)), color_(color) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

// The width is the sum of what paintBox lays out from left to right: padding, icon, gap, label,
// padding. The font and these spacings must be changed in both places together, or the label is
// cut off or leaves a gap.
QSize PosHistoryAction::sizeHint() const {
    const QFontMetrics fm(AppTextStyles::labelMedium().withWeight(QFont::DemiBold).font());
    return {fm.horizontalAdvance(label_) + IconSize::sm + Spacing::xsPlus + 2 * Spacing::smPlus, ControlHeight::small};
}

CornerRadii PosHistoryAction::boxRadius() const { return CornerRadii::all(ControlHeight::small / 2.0); }

void PosHistoryAction::paintBox(QPainter& p, const QRectF& box) {
    // The role is asked for its colour at each paint instead of once in the constructor, so a
    // changed palette shows with the next repaint.
    const QColor c = color_();
    posFillRounded(p, box, box.height() / 2, withAlpha(c, PM::tintFill));
    AppIcons::paint(
        p, QRectF(box.left() + Spacing::smPlus, box.center().y() - IconSize::sm / 2.0, IconSize::sm, IconSize::sm),
        icon_, c);
    p.setFont(AppTextStyles::labelMedium().withWeight(QFont::DemiBold).font());
    p.setPen(c);
    p.drawText(box.adjusted(Spacing::smPlus + IconSize::sm + Spacing::xsPlus, 0, -Spacing::smPlus, 0),
               Qt::AlignVCenter | Qt::AlignLeft, label_);
}

// An empty onTap means the step is not available: enabledStep_ records that before the handler is
// moved away in the body, and paintBox greys the icon by it. An empty onLongPress just means that
// the timer is not started.
PosStepButton::PosStepButton(QString icon, bool large, std::function<void()> onTap, std::function<void()> onLongPress,
                             QWidget* parent)
    : PaintedControl(parent),
      icon_(std::move(icon)),
      large_(large),
      enabledStep_(bool(onTap)),
      onLongPress_(std::move(onLongPress)) {
    // The long press works on a greyed button too; the tap only when enabled.
    if (onTap) setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
    const int side = large_ ? PM::stepLarge : PM::stepCompact;
    setFixedSize(side, side);
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, [this] {
        // Set before the callback runs, so a release that arrives while the callback is still busy
        // already finds the flag. The scale goes back to 1 here as well, without waiting for the
        // finger to lift.
        longFired_ = true;
        animateTo(1);
        if (onLongPress_) onLongPress_();
    });
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(PM::stepPressMs);
    QEasingCurve ease(QEasingCurve::BezierSpline);
    // Control points (0, 0) and (0.58, 1) make an ease-out: the button moves quickly at first and
    // settles slowly.
    ease.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    anim_->setEasingCurve(ease);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toDouble();
        update();
    });
}

QSize PosStepButton::sizeHint() const {
    const int side = large_ ? PM::stepLarge : PM::stepCompact;
    return {side, side};
}

void PosStepButton::animateTo(double scale) {
    // Starts from the scale on screen, not from 1 or the pressed scale. A quick release in the
    // middle of the press animation therefore turns back from where it is, without a jump.
    anim_->stop();
    anim_->setStartValue(scale_);
    anim_->setEndValue(scale);
    anim_->start();
}

CornerRadii PosStepButton::boxRadius() const { return CornerRadii::all(Radius::sm); }

void PosStepButton::paintBox(QPainter& p, const QRectF& box) {
    p.save();
    // Moving the centre to the origin, scaling, and moving back makes the button shrink towards
    // its middle. Scaling alone would pull it towards the top left corner.
    p.translate(box.center());
    p.scale(scale_, scale_);
    p.translate(-box.center());
    posFillRounded(p, box, Radius::sm, Palette::raised());
    const int icon = large_ ? PM::stepIconLarge : PM::stepIconCompact;
    AppIcons::paint(p, QRectF(box.center().x() - icon / 2.0, box.center().y() - icon / 2.0, icon, icon), icon_,
                    enabledStep_ ? Palette::textPrimary() : Palette::disabledText());
    p.restore();
}

void PosStepButton::mousePressEvent(QMouseEvent* e) {
    // Cleared on each press, otherwise the tap after a long press would be swallowed by the flag
    // left over from it.
    longFired_ = false;
    if (e->button() == Qt::LeftButton) {
        animateTo(PM::stepPressScale);
        if (onLongPress_) longPress_->start();
    }
    PaintedControl::mousePressEvent(e);
}

void PosStepButton::mouseReleaseEvent(QMouseEvent* e) {
    // Stopping the timer first keeps a short press short: let go after 300 ms, the 500 ms are not
    // reached and the base class handles the release as usual.
    longPress_->stop();
    animateTo(1);
    // A long press is not also a tap.
    if (longFired_) return;
    PaintedControl::mouseReleaseEvent(e);
}

PosLineTaxChip::PosLineTaxChip(double rate, bool large, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), rate_(rate), large_(large) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

QString PosLineTaxChip::text() const { return posTaxRateText(rate_); }

QSize PosLineTaxChip::sizeHint() const {
    // This choice of style is repeated in paintBox. Both must stay equal, because the width
    // measured here is the room the centred text gets there.
    const TextStyle s = (large_ ? AppTextStyles::caption() : AppTextStyles::labelMedium()).withWeight(QFont::DemiBold);
    return {QFontMetrics(s.font()).horizontalAdvance(text()) + 2 * Spacing::sm, PM::badgeHeight};
}

CornerRadii PosLineTaxChip::boxRadius() const { return CornerRadii::all(PM::badgeHeight / 2.0); }

void PosLineTaxChip::paintBox(QPainter& p, const QRectF& box) {
    // A rate of 0 is shown in the muted colour, so untaxed lines stand apart from taxed ones while
    // the chip stays tappable.
    const QColor c = rate_ > 0 ? Palette::primary() : Palette::textMuted();
    posFillRounded(p, box, box.height() / 2, withAlpha(c, PM::tintFill), withAlpha(c, PM::tintBorder));
    const TextStyle s = (large_ ? AppTextStyles::caption() : AppTextStyles::labelMedium()).withWeight(QFont::DemiBold);
    p.setFont(s.font());
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, text());
}

PosLineDeleteButton::PosLineDeleteButton(bool large, std::function<void()> onRemove, QWidget* parent)
    : PaintedControl(parent), large_(large) {
    setOnTap(std::move(onRemove));
    setCursor(Qt::PointingHandCursor);
    const int side = large_ ? PM::deleteLarge : PM::deleteCompact;
    setFixedSize(side, side);
}

QSize PosLineDeleteButton::sizeHint() const {
    const int side = large_ ? PM::deleteLarge : PM::deleteCompact;
    return {side, side};
}

CornerRadii PosLineDeleteButton::boxRadius() const { return CornerRadii::all(Radius::sm); }

void PosLineDeleteButton::paintBox(QPainter& p, const QRectF& box) {
    posFillRounded(p, box, Radius::sm, withAlpha(Palette::danger(), PM::tintFill));
    const int icon = large_ ? PM::deleteIconLarge : PM::deleteIconCompact;
    AppIcons::paint(p, QRectF(box.center().x() - icon / 2.0, box.center().y() - icon / 2.0, icon, icon),
                    QStringLiteral("delete"), Palette::danger());
}

// ---------------------------------------------------------------- line row

PosCartLineRow::PosCartLineRow(const PosCartLine& line, PosCartLineActions actions, bool large,
                               std::optional<qint64> shownQuantity, QWidget* parent)
    : QWidget(parent), line_(line), actions_(std::move(actions)) {
    // The row is built for one state of one line. The panel makes a new row after a cart change,
    // so the sizes, handlers and texts chosen here need no later update.
    setObjectName(QStringLiteral("posCartLineRow"));
    // "Other" is a lookup key for the icon and the colour, not a text on screen, so it is not
    // translated. Both lookups use the same fallback and the tile stays consistent.
    const QString category = line_.item.category.isEmpty() ? QStringLiteral("Other") : line_.item.category;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PM::linePad, PM::linePad, PM::linePad, PM::linePad);
    column->setSpacing(Spacing::sm);

    auto* first = new QHBoxLayout();
    first->setSpacing(Spacing::md);
    const int thumb = large ? PM::thumbLarge : PM::thumbCompact;
    first->addWidget(new IconTile(inventoryCategoryIcon(category), thumb,
                                  large ? PM::thumbIconLarge : PM::thumbIconCompact, inventoryCategoryColor(category),
                                  0.20, 0.08, this),
                     0, Qt::AlignTop);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(Spacing::xs);
    const TextStyle nameStyle =
        (large ? AppTextStyles::bodyLarge() : AppTextStyles::bodyMediumStrong()).withWeight(QFont::DemiBold);
    const QString name = line_.item.name.isEmpty() ? translate(QStringLiteral("common.unknown")) : line_.item.name;
    // The presence of the handler decides the form: with it the name is a tappable surface with a
    // pencil, without it plain text. The panel sets it for free lines only. nameTarget_ points to
    // whichever of the two was made.
    if (actions_.onEditName) {
        auto* box = new QWidget;
        auto* nameRow = new QHBoxLayout(box);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(Spacing::xs);
        nameRow->addWidget(text(name, nameStyle, Palette::textPrimary()), 0);
        auto* edit = new QWidget;
        edit->setFixedSize(IconSize::xs, IconSize::xs);
        edit->setObjectName(QStringLiteral("posEditIcon"));
        // Drawn for the screen's pixel ratio, so the small icon stays sharp on high-density
        // displays.
        QPixmap pm = AppIcons::pixmap(QStringLiteral("edit"), IconSize::xs, Palette::primary(), devicePixelRatioF());
        auto* icon = new QLabel(edit);
        icon->setPixmap(pm);
        nameRow->addWidget(edit, 0, Qt::AlignVCenter);
        // The stretch takes the spare width, which keeps the pencil right behind the name instead
        // of at the far edge.
        nameRow->addStretch(1);
        auto* surface = new TappableSurface(box, actions_.onEditName, {}, Radius::sm, this);
        nameTarget_ = surface;
        middle->addWidget(surface);
    } else {
        nameTarget_ = text(name, nameStyle, Palette::textPrimary(), this);
        middle->addWidget(nameTarget_);
    }
    auto* chips = new QHBoxLayout();
    chips->setSpacing(Spacing::xsPlus);
    if (!line_.item.sku.isEmpty()) chips->addWidget(new PosSkuChip(line_.item.sku, this));
    tax_ = new PosLineTaxChip(line_.taxRate, large, actions_.onTax, this);
    chips->addWidget(tax_);
    chips->addStretch(1);
    middle->addLayout(chips);
    first->addLayout(middle, 1);
    auto* del = new PosLineDeleteButton(large, actions_.onRemove, this);
    delete_ = del;
    first->addWidget(del, 0, Qt::AlignTop);
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    second->setSpacing(Spacing::sm);
    auto* priceBox = new QWidget;
    auto* priceRow = new QHBoxLayout(priceBox);
    priceRow->setContentsMargins(Spacing::xs, Spacing::xxs, Spacing::xs, Spacing::xxs);
    priceRow->setSpacing(Spacing::xsPlus);
    const TextStyle small = AppTextStyles::labelMedium();
    // With an item price of 50 and an override of 45, the row shows 50 struck through and then 45
    // in the warning colour. Without a differing override there is one price in the primary
    // colour.
    if (hasOverride()) {
        TextStyle struck = small.withColor(Palette::textMuted());
        auto* old = new AppText(posFormatMoney(line_.item.price), struck, 1);
        // A widget's font can't be changed in place; the strike-out is set on a copy, which is
        // then given back to the label.
        QFont f = old->font();
        f.setStrikeOut(true);
        old->setFont(f);
        old->setObjectName(QStringLiteral("posListPrice"));
        priceRow->addWidget(old);
    }
    priceRow->addWidget(text(posFormatMoney(line_.unitPrice()), small.withWeight(QFont::DemiBold),
                             hasOverride() ? Palette::warning() : Palette::primary()));
    priceTarget_ = new TappableSurface(priceBox, actions_.onPrice, {}, Radius::sm, this);
    second->addWidget(priceTarget_);
    second->addStretch(1);
    // A tap takes one step, while holding the button asks for a quantity. The plus button and the
    // number itself lead to the same onSetQuantity handler.
    minus_ = new PosStepButton(QStringLiteral("remove"), large, actions_.onDecrement, actions_.onSetQuantity, this);
    second->addWidget(minus_);
    // Centred in its box; the digits that change roll.
    auto* qtyBox = new QWidget;
    qtyBox->setMinimumWidth(large ? PM::qtyMinLarge : PM::qtyMinCompact);
    auto* qtyRow = new QHBoxLayout(qtyBox);
    qtyRow->setContentsMargins(0, 0, 0, 0);
    // Starts at the quantity of the replaced row, if there was one, and is set to the line's own
    // below. After a tap on plus it is made with 2 and then set to 3, which gives the number
    // something to roll from. A line new to the cart starts at its own quantity and stands still.
    qty_ = new RollingNumber(
        shownQuantity.value_or(line_.quantity),
        AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold).withColor(Palette::textPrimary()), qtyBox);
    qty_->setObjectName(QStringLiteral("posLineQuantity"));
    qtyRow->addWidget(qty_, 0, Qt::AlignCenter);
    qtyTarget_ = new TappableSurface(qtyBox, actions_.onSetQuantity, {}, Radius::sm, this);
    // A row made again after a change rolls on from the quantity the old row showed.
    qty_->setValue(line_.quantity);
    second->addWidget(qtyTarget_);
    // At the stock limit the button gets an empty tap handler, which greys it and makes taps do
    // nothing. Holding it still reaches onSetQuantity.
    plus_ =
        new PosStepButton(QStringLiteral("add"), large, atStockLimit() ? std::function<void()>() : actions_.onIncrement,
                          actions_.onSetQuantity, this);
    second->addWidget(plus_);
    total_ = text(totalText(), nameStyle.withWeight(QFont::ExtraBold), Palette::primary());
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A minimum and not a fixed width: short totals take the same space from row to row, so the
    // buttons before them line up, while a long total can still grow.
    total_->setMinimumWidth(large ? PM::totalMinLarge : PM::totalMinCompact);
    second->addWidget(total_);
    column->addLayout(second);
}

// An override equal to the item's price counts as none, the same test posCartLinesJson uses before
// it stores one. The row then looks like an ordinary one, and unitPrice() gives the same amount
// either way.
bool PosCartLineRow::hasOverride() const {
    return line_.priceOverride.has_value() && *line_.priceOverride != line_.item.price;
}

QString PosCartLineRow::totalText() const {
    // The product is rounded, not the unit price, in the same order as PosCart::lineAmounts. Three
    // pieces at 1.333 with two decimals give 3.999 and so 4.00; rounding the price first would
    // give 3.99.
    return posFormatMoney(roundTo(line_.unitPrice() * double(line_.quantity), posMoneyDecimals()));
}

void PosCartLineRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    posFillRounded(p, QRectF(rect()), Radius::card, Palette::surface(), Palette::border());
}

// ---------------------------------------------------------------- panel

PosCartPanel::PosCartPanel(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    // The frame made here lives as long as the panel: header, divider, empty view, scroll area and
    // totals block. The rebuild methods exchange only what is inside these, so the pointers to
    // them stay valid.
    setObjectName(QStringLiteral("posCartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(PM::pagePadding, PM::pagePadding, PM::pagePadding, Spacing::md);
    headerRow->setSpacing(Spacing::sm);
    auto* cartIcon = new QLabel(header);
    cartIcon->setObjectName(QStringLiteral("posCartIcon"));
    cartIcon->setFixedSize(IconSize::xl, IconSize::xl);
    headerRow->addWidget(cartIcon);
    headerRow->addWidget(text(translate(QStringLiteral("pos.cart")),
                              AppTextStyles::titleMedium().withWeight(QFont::Bold), Palette::textPrimary(), header),
                         1);
    headerActions_ = new QWidget(header);
    headerActions_->setObjectName(QStringLiteral("posHeaderActions"));
    auto* actionsRow = new QHBoxLayout(headerActions_);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(Spacing::xsPlus);
    headerRow->addWidget(headerActions_);
    column->addWidget(header);
    // Holds the space for the line and paints nothing itself. The panel's paintEvent finds it by
    // its object name and draws the line at its position.
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("posDivider"));
    divider->setFixedHeight(Layout::hairline);
    column->addWidget(divider);

    // The empty view and the scroll area take the same stretch in the column. rebuild() shows one
    // and hides the other, so the shown one gets all the height between header and totals.
    empty_ = new QWidget(this);
    column->addWidget(empty_, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listHost_ = new QWidget;
    listHost_->setAutoFillBackground(false);
    list_ = new QVBoxLayout(listHost_);
    list_->setContentsMargins(PM::pagePadding, Spacing::md, PM::pagePadding, Spacing::md);
    list_->setSpacing(PM::lineGap);
    scroll_->setWidget(listHost_);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    totals_ = new QWidget(this);
    totals_->setObjectName(QStringLiteral("posTotals"));
    auto* totalsColumn = new QVBoxLayout(totals_);
    totalsColumn->setContentsMargins(PM::pagePadding, Spacing::md, PM::pagePadding, PM::pagePadding);
    totalsColumn->setSpacing(Spacing::sm);
    auto* rowsBox = new QWidget(totals_);
    totalsRows_ = new QVBoxLayout(rowsBox);
    totalsRows_->setContentsMargins(0, 0, 0, 0);
    totalsRows_->setSpacing(Spacing::xs);
    totalsColumn->addWidget(rowsBox);
    checkout_ = new AppButton(translate(QStringLiteral("pos.complete_sale")) + QStringLiteral("  (F1)"), {},
                              ButtonVariant::success, ButtonSize::large, totals_);
    checkout_->setIcon(QStringLiteral("point_of_sale"));
    checkout_->setFullWidth(true);
    // A click on the button leaves the keyboard focus where it was, so typing can go on there, and
    // the button can't be reached with Tab.
    checkout_->setFocusPolicy(Qt::NoFocus);
    totalsColumn->addWidget(checkout_);
    column->addWidget(totals_);

    // The panel is the context object of the connection, so the connection ends with the panel
    // even when the store lives on. The direct call afterwards shows the cart as it already is,
    // since no signal comes for that.
    connect(&cart(), &PosCartStore::cartChanged, this, [this] { rebuild(); });
    rebuild();
}

// A store given in deps_ wins over the shared one. All access goes through here, so the panel
// listens to and changes the same store.
PosCartStore& PosCartPanel::cart() const { return deps_.cart ? *deps_.cart : PosCartStore::instance(); }

void PosCartPanel::setTouchMode(bool on) {
    // Rows take their sizes when they are built, so a real change of mode needs new ones. A
    // repeated call with the same value is dropped to spare that work.
    if (touch_ == on) return;
    touch_ = on;
    rebuild();
}

void PosCartPanel::rebuildHeader() {
    // Later: the tapped action may be the one running now.
    for (PosHistoryAction* a : actions_) {
        // Hidden widgets take no room in the layout, so the new actions stand in the right place
        // even before the event loop deletes the old ones.
        a->hide();
        a->deleteLater();
    }
    actions_.clear();
    // The cast relies on the constructor having given headerActions_ a QHBoxLayout; another kind
    // of layout there must be matched here.
    auto* row = static_cast<QHBoxLayout*>(headerActions_->layout());
    const bool hasLines = !cart().cart().isEmpty();
    auto add = [&](const char* icon, const char* label, const ColorRole& color, std::function<void()> onTap) {
        auto* action = new PosHistoryAction(QString::fromLatin1(icon), translate(QString::fromLatin1(label)), color,
                                            std::move(onTap), headerActions_);
        // The translation key doubles as the object name, so the action can be found whatever the
        // language.
        action->setObjectName(QString::fromLatin1(label));
        row->addWidget(action);
        actions_ << action;
    };
    // Parking and clearing need something in the cart and are left out when it is empty. The
    // parked sales stay reachable in both cases, as they are the way back to a sale put aside.
    if (hasLines) add("pause", "pos.park", Palette::primary, deps_.onPark);
    add("playlist_play", "pos.parked_sales", Palette::textMuted, deps_.onParkedSales);
    if (hasLines) add("cleaning_services", "pos.clear", Palette::danger, [this] { cart().clear(); });
    if (auto* icon = findChild<QLabel*>(QStringLiteral("posCartIcon")))
        icon->setPixmap(
            AppIcons::pixmap(QStringLiteral("shopping_cart"), IconSize::xl, Palette::primary(), devicePixelRatioF()));
}

void PosCartPanel::rebuild() {
    rebuildHeader();
    const PosCart& c = cart().cart();
    // The quantities shown until now: a new row rolls its number on from there.
    QHash<QString, qint64> shown;
    for (PosCartLineRow* r : rows_) {
        // Keyed by the item's id and not by position, so removing one line does not hand its
        // quantity to the line that moves up. The rows are read here before the list forgets them.
        shown.insert(r->line().item.id, r->line().quantity);
        r->hide();
        r->deleteLater();
    }
    // The layout items are taken out next, the stretch at the end included. Deleting an item does
    // not delete its widget, which stays with deleteLater.
    rows_.clear();
    while (QLayoutItem* item = list_->takeAt(0)) delete item;
    // A widget takes a new layout only when it has none, so the old one must go before the empty
    // view is built again. On the first run there is none, and deleting null does nothing.
    delete empty_->layout();
    // Direct children are enough: whatever lies deeper is deleted along with its parent.
    for (QWidget* w : empty_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->deleteLater();
    }
    empty_->setVisible(c.isEmpty());
    scroll_->setVisible(!c.isEmpty());
    if (c.isEmpty()) {
        auto* column = new QVBoxLayout(empty_);
        column->setContentsMargins(PM::pagePadding, PM::pagePadding, PM::pagePadding, PM::pagePadding);
        column->setSpacing(Spacing::sm);
        // One part of the spare height goes above the content and two parts below it, so it sits
        // higher than the middle: 300 spare pixels are split into about 100 and 200.
        column->addStretch(1);
        auto* icon = new QLabel(empty_);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("shopping_cart"), IconSize::hero,
                                         withAlpha(Palette::textMuted(), 0.5), devicePixelRatioF()));
        column->addWidget(icon);
        auto* title = text(translate(QStringLiteral("pos.empty_cart")), AppTextStyles::titleMedium(),
                           Palette::textMuted(), empty_);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* hint = text(translate(QStringLiteral("pos.empty_cart_hint")), AppTextStyles::bodyMedium(),
                          Palette::textMuted(), empty_, 3);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        auto* actions = new QHBoxLayout();
        actions->setSpacing(Spacing::sm);
        actions->addStretch(1);
        auto* history = new PosHistoryAction(QStringLiteral("history"), translate(QStringLiteral("pos.history_title")),
                                             Palette::textMuted, deps_.onHistory, empty_);
        history->setObjectName(QStringLiteral("posEmptyHistory"));
        actions->addWidget(history);
        auto* parked =
            new PosHistoryAction(QStringLiteral("playlist_play"), translate(QStringLiteral("pos.parked_sales")),
                                 Palette::textMuted, deps_.onParkedSales, empty_);
        parked->setObjectName(QStringLiteral("posEmptyParked"));
        actions->addWidget(parked);
        actions->addStretch(1);
        column->addLayout(actions);
        column->addStretch(2);
    } else {
        for (const PosCartLine& line : c.lines) {
            // The handlers below keep copies of the item, id or line and not references into
            // c.lines, because they run long after this loop, when the cart may hold other lines.
            PosCartStore* store = &cart();
            const QString id = line.item.id;
            PosCartLineActions a;
            a.onIncrement = [store, item = line.item] { store->addItem(item); };
            a.onDecrement = [store, id] { store->decrementLine(id); };
            a.onRemove = [store, id] { store->removeLine(id); };
            // The callback in deps_ is tested at the tap, so an unset one makes the tap do
            // nothing. The handler itself is always set, unlike onEditName below.
            a.onTax = [this, line] {
                if (deps_.onTax) deps_.onTax(line);
            };
            a.onSetQuantity = [this, line] {
                if (deps_.onSetQuantity) deps_.onSetQuantity(line);
            };
            a.onPrice = [this, line] {
                // A free line has no stock item behind it, so its price is edited together with
                // its name through onFreeLine. For a stock line onPrice is called instead.
                if (line.isFree()) {
                    if (deps_.onFreeLine) deps_.onFreeLine(line);
                } else if (deps_.onPrice) {
                    deps_.onPrice(line);
                }
            };
            // Left empty for stock lines, which makes the row show their name as plain text.
            if (line.isFree())
                a.onEditName = [this, line] {
                    if (deps_.onFreeLine) deps_.onFreeLine(line);
                };
            // An item that had no row before yields no value, and the new row then falls back on
            // its own quantity.
            const auto before = shown.constFind(id);
            auto* row = new PosCartLineRow(line, std::move(a), touch_,
                                           before != shown.constEnd() ? std::optional<qint64>(*before) : std::nullopt,
                                           listHost_);
            list_->addWidget(row);
            rows_ << row;
        }
        // Takes the height left under a short list, so that the rows stay together at the top
        // instead of spreading out.
        list_->addStretch(1);
    }
    rebuildTotals();
    // An empty cart gets an empty handler in place of onCheckout, so the button can't start a
    // checkout without lines. It is set on each rebuild because the button itself is kept.
    checkout_->setOnPressed(c.isEmpty() ? std::function<void()>() : deps_.onCheckout);
    // The panel paints the line above the totals itself, and that block changes its height when a
    // discount or tax row comes or goes.
    update();
}

void PosCartPanel::rebuildTotals() {
    while (QLayoutItem* item = totalsRows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of sight at once: the old rows stay children until they are deleted.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const PosCart& c = cart().cart();
    auto addRow = [this](const QString& label, const QString& value, bool emphasised, bool muted) {
        // Made without a parent; adding it to totalsRows_ at the end gives it to the box that
        // holds the rows.
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("posTotalsRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QColor color = muted ? Palette::textMuted() : Palette::textPrimary();
        const TextStyle labelStyle =
            emphasised ? AppTextStyles::titleMedium().withWeight(QFont::Bold) : AppTextStyles::bodyMediumStrong();
        const TextStyle valueStyle =
            emphasised ? AppTextStyles::titleLarge().withWeight(QFont::ExtraBold) : AppTextStyles::bodyMediumStrong();
        auto* l = text(label, labelStyle, color);
        l->setObjectName(QStringLiteral("posTotalsLabel"));
        line->addWidget(l, 1);
        auto* v = text(value, valueStyle, color);
        v->setObjectName(QStringLiteral("posTotalsValue"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(v);
        totalsRows_->addWidget(row);
    };
    // The rows read as a sum from top to bottom: a subtotal of 100, a discount of 10 and a tax of
    // 18 give a total of 108. No rules are passed, so each figure takes the current settings.
    addRow(translate(QStringLiteral("pos.subtotal")), posFormatMoney(c.subtotal()), false, true);
    const double discount = c.discountAmount();
    // A discount or tax of zero gets no row. The total is unaffected by that, since leaving out a
    // zero changes nothing in the sum.
    if (discount > 0)
        addRow(translate(QStringLiteral("pos.discount")), QStringLiteral("\u2212 ") + posFormatMoney(discount), false,
               false);
    const double tax = c.tax();
    if (tax > 0) addRow(translate(QStringLiteral("pos.tax")), posFormatMoney(tax), false, true);
    addRow(translate(QStringLiteral("pos.total")), posFormatMoney(c.grandTotal()), true, false);
}

void PosCartPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::surface());
    p.fillRect(QRect(0, 0, Layout::hairline, height()), Palette::border());
    // The y positions come from the laid-out widgets, so the lines follow when the header or the
    // totals change their height. The panel draws them beneath its children, and they stay visible
    // where those paint no background.
    if (auto* divider = findChild<QWidget*>(QStringLiteral("posDivider")))
        p.fillRect(QRect(0, divider->y(), width(), Layout::hairline), Palette::border());
    p.fillRect(QRect(0, totals_->y(), width(), Layout::hairline), Palette::border());
}

}  // namespace qw
