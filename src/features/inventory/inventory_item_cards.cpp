/*
 * Draws a stock item as a grid card or a list row, and paints the stock bar and a few small
 * controls. InventoryListRow::build works out the stock colour once, hands it to the chosen
 * content and wraps that in a tappable card. The content is built before the card exists, so its
 * edge line looks for the card again on later events and then fades with its highlight. Photos
 * pass through one helper that picks the picture or a category icon and keeps the decode size in
 * step with the box.
 */
#include "features/inventory/inventory_item_cards.h"

#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/inventory/inventory_item_view.h"
#include "features/records/inventory_category_look.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/motion.h"
#include "ui/style/component_styles.h"
#include "ui/style/inventory_metrics.h"
#include "ui/theme_service.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace IM = InventoryMetrics;

namespace {

ColorRole fixedRole(const QColor& c) { return ColorRole{"inventoryCard", c, c}; }

QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }

// Decodes a photo no larger than its box shows it, again when the box is resized.
class PhotoDecodeSize : public QObject {
public:
    // The tile is also the QObject parent, so this helper is deleted with it and nobody has to
    // keep a pointer. The first size comes from the caller because the tile has not been laid out
    // yet; later ones come from its resize events.
    PhotoDecodeSize(AttachmentTile* tile, QSize box) : QObject(tile), tile_(tile) {
        apply(box);
        tile->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // The widget already has its new size when the event arrives. Returning false lets the
        // tile handle the event itself as well.
        if (event->type() == QEvent::Resize) apply(tile_->size());
        return false;
    }

private:
    void apply(QSize box) {
        // A box without a usable size, such as one of zero height, gives no result and leaves the
        // previous cache size in place.
        if (const std::optional<QSize> size =
                inventoryPhotoCacheSize(box.width(), box.height(), tile_->devicePixelRatioF()))
            tile_->setCacheSize(size);
    }
    AttachmentTile* tile_;
};

// The photo's box: its fill within its corners, and, once it holds a photo, the photo cut to them.
class PhotoArea : public QWidget {
public:
    PhotoArea(QColor fill, CornerRadii radii, QWidget* parent) : QWidget(parent), fill_(fill), radii_(radii) {}
    // Used when the area holds a photo. Without the call clip_ stays null and the area just paints
    // its rounded fill. The widget owns the effect after setGraphicsEffect.
    void clipContent() {
        clip_ = new RoundedClipEffect(0, {}, this);
        clip_->setShape(shape());
        setGraphicsEffect(clip_);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // The path is built from the current rectangle, so without this the clip would keep the
        // old outline after a resize.
        if (clip_) clip_->setShape(shape());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape(), fill_);
    }

private:
    QPainterPath shape() const { return roundedRectPath(QRectF(rect()), radii_); }
    QColor fill_;
    CornerRadii radii_;
    RoundedClipEffect* clip_ = nullptr;
};

// The photo or, without one, the category icon on a faint tint of its colour. `box` is the
// size the photo is first laid out at.
QWidget* photoOrPlaceholder(const InventoryItem& it, QSize box, int iconSize, double iconAlpha, CornerRadii radii,
                            QWidget* parent) {
    const QColor color = inventoryCategoryColor(it.category);
    auto* area = new PhotoArea(withAlpha(color, IM::placeholderFill), radii, parent);
    // Made without a parent; one of the two branches below takes it, either as the centred content
    // or as the tile's fallback.
    auto* placeholder =
        new IconView(inventoryCategoryIcon(it.category), iconSize, fixedRole(withAlpha(color, iconAlpha)));
    const QString url = it.imageUrl.value_or(QString());
    if (url.isEmpty()) {
        bareColumn(area)->addWidget(placeholder, 0, Qt::AlignCenter);
        return area;
    }
    area->clipContent();
    auto* tile = new AttachmentTile;
    // The decode size is set before the source, so the tile knows it when the photo is requested.
    new PhotoDecodeSize(tile, box);
    tile->setSource(url);
    tile->setFit(AttachmentFit::contain);
    tile->setFallback(placeholder);
    // The same photo on the details page and the form: it flies between them.
    bareColumn(area)->addWidget(new HeroThumbnail(stockPhotoHeroTag(it.id), radii, tile, area));
    return area;
}

}  // namespace

// ---- stock level ----

StockLevelBar::StockLevelBar(double fraction, QColor color, bool marker, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(std::move(color)), marker_(marker) {
    setObjectName(QStringLiteral("stockLevelBar"));
    setFixedHeight(IM::barMarkerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StockLevelBar::sizeHint() const { return QSize(IM::stockColumn, IM::barMarkerHeight); }

void StockLevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the bar in the widget: with a widget height of 12 and a bar of 6 it starts at 3.
    const double y = (height() - IM::barHeight) / 2.0;
    const QRectF track(0, y, width(), IM::barHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Palette::textMuted(), IM::barTrackAlpha));
    p.drawRoundedRect(track, IM::barHeight / 2.0, IM::barHeight / 2.0);
    // At 0 or below no fill is drawn. The fraction is used as it comes, so 0.5 on a 120 wide bar
    // fills 60.
    if (fraction_ > 0) {
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(0, y, width() * fraction_, IM::barHeight), IM::barHeight / 2.0, IM::barHeight / 2.0);
    }
    // The marker sits at a third of the width whatever the fraction is, so at 40 on a 120 wide
    // bar, and is drawn last to stay visible over the fill.
    if (marker_) {
        p.setBrush(Palette::textSecondary());
        p.drawRect(QRectF(width() / 3.0, 0, 1, height()));
    }
}

StockLevelBlock::StockLevelBlock(qint64 quantity, qint64 critical, QColor color, Qt::Alignment alignment,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("stockLevelBlock"));
    auto* v = bareColumn(this, IM::barGap);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    quantity_ = new AppText(QString::number(quantity), monospaceTextStyle().withWeight(700).withColor(color), 1, this);
    // A minimum of 0 or less counts as none: no text is made, and the tests on minimum_ below skip
    // it.
    if (critical > 0)
        minimum_ = new AppText(translateArgs(QStringLiteral("inventory.min_short"), {QString::number(critical)}),
                               monospaceTextStyle().withColor(Palette::textSecondary()), 1, this);
    // The quantity takes the side asked for and the minimum the opposite one, with the stretch
    // between them. In the left case the stretch is already in the row, so the quantity is
    // inserted at index 0 to come before it, giving quantity, stretch, minimum; the right case
    // gives minimum, stretch, quantity.
    const bool right = alignment & Qt::AlignRight;
    if (right && minimum_) row->addWidget(minimum_);
    row->addStretch(1);
    if (!right) row->insertWidget(0, quantity_);
    if (right) row->addWidget(quantity_);
    if (!right && minimum_) row->addWidget(minimum_);
    v->addLayout(row);
    const StockLevel level = stockLevelOf(quantity, critical);
    bar_ = new StockLevelBar(level.fraction, color, level.marker, this);
    v->addWidget(bar_);
}

DotLabel::DotLabel(const QString& text, QColor color, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dotLabel"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(IM::dotGap);
    auto* dot = new IconView(QStringLiteral("circle"), IM::dot, fixedRole(color), this);
    h->addWidget(dot);
    text_ = new AppText(text, AppTextStyles::caption(), 1, this);
    h->addWidget(text_, 1);
}

QWidget* inventoryMetaChip(const QString& text, const QString& icon, int maxWidth, QWidget* parent) {
    auto* chip = new CardFrame(Palette::surface, Palette::border, IM::metaChipRadius, parent);
    chip->setObjectName(QStringLiteral("inventoryMetaChip"));
    chip->setMaximumWidth(maxWidth);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(Spacing::xsPlus, Spacing::xxs, Spacing::xsPlus, Spacing::xxs);
    h->setSpacing(Spacing::xs);
    h->addWidget(new IconView(icon, IM::metaIcon, Palette::textSecondary, chip));
    h->addWidget(new AppText(text, monospaceTextStyle().withWeight(500), 1, chip), 1);
    return chip;
}

// Turns a box in logical pixels into device pixels and rounds both sides up to a multiple of 64.
// At a ratio of 1.5 a box of 100 by 70 becomes 150 by 105 and then 192 by 128. The steps mean that
// small resizes often give the same size again. A side that is zero, negative or not finite gives
// no size, and a ratio of 0 or less counts as 1.
std::optional<QSize> inventoryPhotoCacheSize(double width, double height, double devicePixelRatio) {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return std::nullopt;
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const auto up = [](double v) { return int(std::ceil(v / 64.0)) * 64; };
    return QSize(up(width * ratio), up(height * ratio));
}

// Resolves the role to a plain colour at the time of the call, so widgets that store the result do
// not follow a later change of the role's colour.
QColor inventoryStockColor(const InventoryItem& item) {
    return (*stockStatusLook(stockStatusOf(item.quantity, item.criticalQuantity)).color)();
}

// ---- grid card and list row ----

InventoryGridCard::InventoryGridCard(const InventoryItem& it, QColor stockColor, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inventoryGridCard"));
    auto* v = bareColumn(this);
    const QSizeF top(IM::gridPhotoRadius, IM::gridPhotoRadius);
    auto* photo = photoOrPlaceholder(it, QSize(IM::gridTileWidth, IM::gridPhotoHeight), IM::cardPlaceholderIcon,
                                     IM::cardPlaceholderAlpha, CornerRadii{top, top, {}, {}}, this);
    photo->setFixedHeight(IM::gridPhotoHeight);
    // The category over the photo, on a backdrop that keeps it readable on any picture.
    auto* badge =
        new CardFrame(tinted(Palette::surface, IM::gridLabelBackdrop), transparentRole(), IM::gridLabelRadius, photo);
    badge->setObjectName(QStringLiteral("inventoryGridCategory"));
    auto* bl = new QHBoxLayout(badge);
    bl->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
    bl->addWidget(
        new DotLabel(inventoryCategoryLabel(it.category, it.subcategory), inventoryCategoryColor(it.category), badge));
    // The badge lies over the photo outside the photo's layout, so it has to be placed and sized
    // by hand. adjustSize comes after the label is in, since the size is taken from the badge's
    // own layout.
    badge->move(Spacing::md, Spacing::md);
    badge->adjustSize();
    v->addWidget(photo);
    auto* info = new QWidget(this);
    auto* iv = bareColumn(info, Spacing::sm, QMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md));
    iv->addWidget(new AppText(it.name, AppTextStyles::bodyMedium().withWeight(700), 2, info));
    auto* priceRow = new QHBoxLayout;
    TextStyle priceStyle = AppTextStyles::titleLarge().withWeight(600);
    priceStyle.size = IM::gridPriceSize;
    priceRow->addWidget(new AppText(money(it.price), priceStyle, 1, info), 1);
    if (!it.location.isEmpty())
        priceRow->addWidget(inventoryMetaChip(it.location, QStringLiteral("location_on"), IM::metaChipMax, info));
    iv->addLayout(priceRow);
    const QString sale = it.saleLocation.value_or(QString());
    if (!it.sku.isEmpty() || !sale.isEmpty()) {
        auto* skuRow = new QHBoxLayout;
        // The SKU text is added even when empty, because its stretch keeps the sale location at
        // the right.
        skuRow->addWidget(new AppText(it.sku, monospaceTextStyle().withColor(Palette::textSecondary()), 1, info), 1);
        if (!sale.isEmpty())
            skuRow->addWidget(inventoryMetaChip(sale, QStringLiteral("shopping_cart"), IM::metaChipMax, info));
        iv->addLayout(skuRow);
    }
    iv->addWidget(new StockLevelBlock(it.quantity, it.criticalQuantity, stockColor, Qt::AlignLeft, info));
    v->addWidget(info);
    new CardEdgeLine(this);
}

InventoryListTile::InventoryListTile(const InventoryItem& it, QColor stockColor, QWidget* parent) : QWidget(parent) {
    // Photo, places, stock and price have fixed widths and just the texts stretch, so the columns
    // line up from row to row.
    setObjectName(QStringLiteral("inventoryListTile"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    h->setSpacing(Spacing::md);
    auto* photo = photoOrPlaceholder(it, QSize(IM::rowPhoto, IM::rowPhoto), IM::rowPlaceholderIcon,
                                     IM::rowPlaceholderAlpha, CornerRadii::all(Radius::card), this);
    photo->setFixedSize(IM::rowPhoto, IM::rowPhoto);
    h->addWidget(photo);
    auto* texts = new QWidget(this);
    auto* tv = bareColumn(texts, Spacing::xs);
    tv->addWidget(new AppText(it.name, AppTextStyles::bodyMedium().withWeight(700), 1, texts));
    auto* meta = new QHBoxLayout;
    meta->setSpacing(Spacing::md);
    meta->addWidget(
        new DotLabel(inventoryCategoryLabel(it.category, it.subcategory), inventoryCategoryColor(it.category), texts));
    if (!it.sku.isEmpty())
        meta->addWidget(new AppText(it.sku, monospaceTextStyle().withColor(Palette::textSecondary()), 1, texts));
    meta->addStretch(1);
    tv->addLayout(meta);
    h->addWidget(texts, 1);
    auto* places = new QWidget(this);
    places->setFixedWidth(IM::locationColumn);
    auto* pv = bareColumn(places, Spacing::xs);
    const QString sale = it.saleLocation.value_or(QString());
    if (!it.location.isEmpty())
        pv->addWidget(inventoryMetaChip(it.location, QStringLiteral("location_on"), IM::locationColumn, places), 0,
                      Qt::AlignLeft);
    if (!sale.isEmpty())
        pv->addWidget(inventoryMetaChip(sale, QStringLiteral("shopping_cart"), IM::locationColumn, places), 0,
                      Qt::AlignLeft);
    if (it.location.isEmpty() && sale.isEmpty()) {
        noLocation_ = new AppText(QStringLiteral("-"), AppTextStyles::bodyMediumSecondary(), 1, places);
        pv->addWidget(noLocation_);
    }
    h->addWidget(places);
    auto* stock = new StockLevelBlock(it.quantity, it.criticalQuantity, stockColor, Qt::AlignLeft, this);
    stock->setFixedWidth(IM::stockColumn);
    h->addWidget(stock);
    auto* price = new AppText(money(it.price), AppTextStyles::bodyMedium().withWeight(600), 1, this);
    price->setFixedWidth(IM::priceColumn);
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(price);
    new CardEdgeLine(this);
}

// The colour serves both the stock display and the card's accent, so the two agree. The card is
// returned without a parent, and the caller has to place it.
SurfaceCard* InventoryListRow::build(const InventoryItem& item, bool grid, std::function<void()> onTap,
                                     std::function<void()> onAction) {
    const QColor color = inventoryStockColor(item);
    // The two branches create different pointer types, so the casts give the conditional a common
    // one.
    QWidget* content = grid ? static_cast<QWidget*>(new InventoryGridCard(item, color))
                            : static_cast<QWidget*>(new InventoryListTile(item, color));
    SurfaceCard::Options o;
    o.accentColor = color;
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onAction);
    o.padding = 0;
    o.cornerRadius = Radius::panel;
    o.lift.restShadows = cardShadows;
    o.lift.liftedShadows = subtleCardShadows;
    return new SurfaceCard(content, o);
}

// ---- edge line ----

CardEdgeLine::CardEdgeLine(QWidget* host) : QWidget(host), host_(host) {
    setObjectName(QStringLiteral("cardEdgeLine"));
    // The line lies on top of the content and must let clicks through to what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(IM::edgeFadeMs);
    fade_->setEasingCurve(Motion::cubic(0, 0, 0.58, 1));
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
    // Resizes, parent changes and shows of the host arrive through this filter. A line made by way
    // of InventoryListRow::build finds no card yet in the bindCard call below, so binding is left
    // to those events.
    host->installEventFilter(this);
    place();
    bindCard();
}

void CardEdgeLine::place() {
    setGeometry(0, 0, IM::edgeWidth, host_->height());
    raise();
}

void CardEdgeLine::bindCard() {
    SurfaceCard* card = CardLiftScope::cardOf(this);
    // Binding runs on each show of the host, so an unchanged card must be skipped or its signal
    // would be connected again and again.
    if (card == card_) return;
    if (card_) disconnect(card_, nullptr, this, nullptr);
    card_ = card;
    if (card) connect(card, &SurfaceCard::highlightChanged, this, [this] { follow(); });
    follow();
}

void CardEdgeLine::follow() {
    // The line shows at rest and fades out while the card is highlighted; without a card it counts
    // as at rest.
    const double target = card_ && card_->highlighted() ? 0 : 1;
    if (target == target_) return;
    target_ = target;
    fade_->stop();
    // Starting from the current opacity avoids a jump when the highlight flips midway: stopped at
    // 0.4, the line goes from there back to 1.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(target);
    fade_->start();
}

bool CardEdgeLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_) {
        switch (event->type()) {
        case QEvent::Resize: place(); break;
        // ParentChange reports a move of the host itself; Show also catches a card that came in
        // further up the parent chain.
        case QEvent::ParentChange:
        case QEvent::Show: bindCard(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CardEdgeLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(opacity_);
    // A faint white or black film over the card's own colour, whatever that is.
    p.fillRect(rect(), ThemeService::instance().isDark() ? withAlpha(Qt::white, IM::edgeDarkAlpha)
                                                         : withAlpha(Qt::black, IM::edgeLightAlpha));
}

// ---- counter switch ----

InventoryPosToggleOption::InventoryPosToggleOption(QString label, QString icon, const ColorRole& color, bool selected,
                                                   std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), label_(std::move(label)), icon_(std::move(icon)), color_(color), selected_(selected) {
    setObjectName(QStringLiteral("inventoryPosOption"));
    setProperty("selected", selected);
    setOnTap(std::move(onTap));
    setMinimumHeight(ControlHeight::large + Spacing::md);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    turn_ = new QVariantAnimation(this);
    turn_->setDuration(IM::posOptionMs);
    // Start and end are equal, so nothing moves at first, and selection() can read the end value
    // before any change.
    turn_->setStartValue(selected ? 1.0 : 0.0);
    turn_->setEndValue(selected ? 1.0 : 0.0);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void InventoryPosToggleOption::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setProperty("selected", selected);
    // The position is read before stopping, because once stopped selection() returns the end
    // value. When a turn from 0 to 1 is reversed at 0.3, the new one starts at 0.3; read after the
    // stop it would start at 1.
    const double from = selection();
    turn_->stop();
    turn_->setStartValue(from);
    turn_->setEndValue(selected ? 1.0 : 0.0);
    // With reduced motion or while hidden the turn jumps to its end without running, so
    // selection() gives the new end value at once.
    if (Motion::reduced() || !isVisible())
        turn_->setCurrentTime(turn_->duration());
    else
        turn_->start();
    update();
}

double InventoryPosToggleOption::selection() const {
    return turn_->state() == QAbstractAnimation::Running ? turn_->currentValue().toDouble()
                                                         : turn_->endValue().toDouble();
}

CornerRadii InventoryPosToggleOption::boxRadius() const { return CornerRadii::all(Radius::control); }

void InventoryPosToggleOption::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    // One value from 0 to 1 drives border, fill and ink together. With a selected border of 2,
    // halfway gives a width of 1 + (2 - 1) * 0.5 = 1.5.
    const double t = selection();
    const QColor color = color_();
    const double border = 1 + (IM::posSelectedBorder - 1) * t;
    p.setPen(QPen(lerpColor(Palette::border(), color, t), border));
    p.setBrush(lerpColor(Palette::surface(), withAlpha(color, IM::posSelectedFill), t));
    // A stroke is centred on its path, so the box is drawn in by half the border to keep the
    // outline inside.
    p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), Radius::control, Radius::control);
    const QColor ink = lerpColor(Palette::textSecondary(), color, t);
    const QRectF icon(box.center().x() - IconSize::lg / 2.0, box.top() + Spacing::sm, IconSize::lg, IconSize::lg);
    AppIcons::paint(p, icon, icon_, ink);
    QFont f = font();
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(box.adjusted(0, Spacing::sm + IconSize::lg, 0, -Spacing::xs), Qt::AlignCenter, label_);
}

InventoryPosToggle::InventoryPosToggle(bool value, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inventoryPosToggle"));
    auto* frame = new CardFrame(Palette::raised, Palette::border, Radius::card, this);
    bareColumn(this)->addWidget(frame);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    h->setSpacing(Spacing::xs);
    // A tap just reports the wanted value; the options stay as they are until setValue is called.
    // onChange is called without a test, so it must hold a function.
    auto* on = new InventoryPosToggleOption(
        translate(QStringLiteral("inventory.pos_on")), QStringLiteral("check_circle"), Palette::success, value,
        [onChange] { onChange(true); }, frame);
    auto* off = new InventoryPosToggleOption(
        translate(QStringLiteral("inventory.pos_off")), QStringLiteral("cancel"), Palette::danger, !value,
        [onChange] { onChange(false); }, frame);
    h->addWidget(on, 1);
    h->addWidget(off, 1);
    options_ = {on, off};
}

// Relies on options_ holding the on option first and the off option second. They get opposite
// values, so exactly one is selected, and a repeated value changes nothing.
void InventoryPosToggle::setValue(bool value) {
    options_[0]->setSelected(value);
    options_[1]->setSelected(!value);
}

// ---- view mode ----

ViewModeButton::ViewModeButton(const QString& icon, bool selected, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), icon_(icon), selected_(selected) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

QSize ViewModeButton::sizeHint() const {
    return QSize(IconSize::lg + 2 * Spacing::mdPlus, IconSize::lg + 2 * Spacing::mdPlus);
}

CornerRadii ViewModeButton::boxRadius() const { return CornerRadii::all(Radius::card); }

void ViewModeButton::paintBox(QPainter& p, const QRectF& box) {
    // The selection shows in the icon's colour alone; no fill or border is painted here.
    const QColor ink = selected_ ? Palette::primary() : Palette::textMuted();
    const QRectF icon(box.center().x() - IconSize::lg / 2.0, box.center().y() - IconSize::lg / 2.0, IconSize::lg,
                      IconSize::lg);
    AppIcons::paint(p, icon, icon_, ink);
}

}  // namespace qw
