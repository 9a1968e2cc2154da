/*
 * Draws the counter's product grid and the small controls around it. The grid is one scroll area
 * that paints its tiles itself: tileRect turns an index into a place, tileAt turns a place back
 * into an index, and both read the column count and the scroll position afresh. Products and cart
 * are pushed in from outside; taps go out through the two callbacks, and the grid never changes
 * the cart itself. A press either adds on release or, when held, opens the product, and
 * longPressed_ keeps it from doing both. The controls only supply size, shape and painting to
 * their base classes.
 */
#include "features/pos/pos_catalogue_widgets.h"

#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_dialogs.h"
#include "features/records/inventory_category_look.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/pos_style.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <cmath>

namespace qw {

namespace PM = PosMetrics;

namespace {

// How long a tile must be held before it opens instead of being added.
constexpr int kLongPressMs = 500;

// Leaves its font and pen set on the painter, so a caller that measures or draws afterwards has to
// set its own. Text wider than the rectangle ends in an ellipsis.
void paintText(QPainter& p, const QRectF& r, const QString& text, const TextStyle& style, const QColor& color,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(style.font());
    p.setPen(color);
    p.drawText(r, int(align), p.fontMetrics().elidedText(text, Qt::ElideRight, int(r.width())));
}

}  // namespace

// A pen is drawn centred on its path, so the path moves in by half the border width to keep the
// whole border inside the rectangle: a border of 2 moves it in by 1. Without a border the fill
// reaches the edge.
void posFillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill, std::optional<QColor> border,
                    double borderWidth) {
    p.setPen(border ? QPen(*border, borderWidth) : QPen(Qt::NoPen));
    p.setBrush(fill);
    const double inset = border ? borderWidth / 2 : 0;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
}

// Unavailable means that no further unit can be added, which is wider than out of stock. With 3 in
// stock, a critical quantity of 5 and 3 in the cart, the tile is low on stock, in the cart and
// unavailable, but not out of stock. Low and out of stock exclude each other.
PosTileState PosTileState::of(const InventoryItem& item, qint64 inCart) {
    PosTileState s;
    s.outOfStock = item.quantity < 1;
    s.lowStock = !s.outOfStock && item.quantity <= item.criticalQuantity;
    s.inCart = inCart > 0;
    s.unavailable = s.outOfStock || inCart >= item.quantity;
    return s;
}

QColor PosStockBadge::color() const {
    if (outOfStock) return Palette::danger();
    if (lowStock) return Palette::warning();
    return Palette::success();
}

QString PosStockBadge::text() const {
    if (outOfStock) return translate(QStringLiteral("pos.out_of_stock"));
    return translateArgs(QStringLiteral("pos.in_stock"), {QString::number(quantity)});
}

void PosStockBadge::paint(QPainter& p, const QRectF& picture) const {
    const TextStyle small = AppTextStyles::labelMedium().withWeight(QFont::DemiBold);
    const QColor c = color();
    const QString label = text();
    p.setFont(small.font());
    // The sum is the label, the dot and two and a half pads. The label's rectangle below gives up
    // the dot and two pads, so about half a pad is left over and the label is not cut by rounding.
    // Only when the picture is too narrow does the cap apply and the label get an ellipsis.
    const int w = p.fontMetrics().horizontalAdvance(label) + PM::badgeDot + 3 * PM::badgePadH / 2 + PM::badgePadH;
    const QRectF badge(picture.left() + PM::tileInset, picture.bottom() - PM::tileInset - PM::badgeHeight,
                       std::min<double>(w, picture.width() - 2 * PM::tileInset), PM::badgeHeight);
    posFillRounded(p, badge, PM::badgeRadius, withAlpha(Palette::surface(), PM::badgeFill),
                   withAlpha(c, PM::badgeBorder));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(
        QRectF(badge.left() + PM::badgePadH, badge.center().y() - PM::badgeDot / 2.0, PM::badgeDot, PM::badgeDot));
    paintText(p, badge.adjusted(PM::badgePadH + PM::badgeDot + PM::badgePadH / 2.0, 0, -PM::badgePadH / 2.0, 0), label,
              small, c);
}

// ---------------------------------------------------------------- grid

PosProductGrid::PosProductGrid(std::function<void(const InventoryItem&)> onAdd,
                               std::function<void(const InventoryItem&)> onOpen, QWidget* parent)
    : QAbstractScrollArea(parent), onAdd_(std::move(onAdd)), onOpen_(std::move(onOpen)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events arrive only while a button is held, and the hover look would
    // not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, [this] {
        // setProducts resets pressed_ but leaves the timer running, so a timeout after a change of
        // products ends here instead of opening whatever item now has that index.
        if (pressed_ < 0 || pressed_ >= int(products_.size())) return;
        // Set before the callback, so a release that arrives while the callback is still running
        // no longer counts as a tap.
        longPressed_ = true;
        if (onOpen_) onOpen_(products_[size_t(pressed_)]);
    });
}

// Hover and press are indices into the old list, so they are dropped with it. The scroll range is
// worked out again before the repaint, because a shorter list can move the scroll position. If an
// id occurs twice, indexOf_ leads to its last tile.
void PosProductGrid::setProducts(std::vector<InventoryItem> products) {
    products_ = std::move(products);
    indexOf_.clear();
    indexOf_.reserve(qsizetype(products_.size()));
    for (size_t i = 0; i < products_.size(); ++i) indexOf_.insert(products_[i].id, int(i));
    hovered_ = -1;
    pressed_ = -1;
    relayout();
    viewport()->update();
}

// Gives the loaded picture, or null while there is none, in which case the tile shows its category
// icon. The first request for an address creates a hidden AttachmentTile that does the loading;
// later requests, also from other products with the same address, share it. The pointer refers to
// the loader's own image, so use it at once and do not keep it.
const QImage* PosProductGrid::photoOf(const InventoryItem& item) const {
    const QString url = item.imageUrl.value_or(QString()).trimmed();
    if (url.isEmpty()) return nullptr;
    auto it = photos_.find(url);
    if (it == photos_.end()) {
        auto* loader = new AttachmentTile(QString(), viewport());
        loader->hide();
        loader->setCacheSize(QSize(kPosTileBasisTouch * 2, kPosTileBasisTouch * 2));
        // Painting is const, but the finished load has to trigger a repaint. The grid is also the
        // context of the connection, so the connection ends when the grid is destroyed.
        auto* self = const_cast<PosProductGrid*>(this);
        connect(loader, &AttachmentTile::viewChanged, self, [self, url](AttachmentTile::View) {
            // Looks through the products present when the signal arrives, not those of the time of
            // the request, so a list replaced during loading is handled. Every product with this
            // picture is repainted.
            for (const InventoryItem& p : self->products_)
                if (p.imageUrl.value_or(QString()).trimmed() == url) self->repaintItem(p.id);
        });
        // Stored before the source is set, so a request made while setSource runs finds this
        // loader and does not create a second one.
        it = photos_.insert(url, loader);
        loader->setSource(url);
    }
    const AttachmentTile* loader = it.value();
    if (!loader || loader->view() != AttachmentTile::View::image || loader->image().isNull()) return nullptr;
    return &loader->image();
}

void PosProductGrid::repaintItem(const QString& id) {
    const auto at = indexOf_.constFind(id);
    if (at != indexOf_.constEnd()) viewport()->update(tileRect(*at));
}

void PosProductGrid::setCart(const PosCart& cart) {
    // A product in either cart whose quantity differs: added, removed or changed.
    QSet<QString> changed;
    const auto compare = [&](const PosCart& side) {
        for (const PosCartLine& l : side.lines)
            if (cart_.quantityOf(l.item.id) != cart.quantityOf(l.item.id)) changed.insert(l.item.id);
    };
    // Both carts are walked because a removed item is only in the old one and a new item only in
    // the new one. From A×2, B×1 to A×3, C×1 the set holds A, B and C. This has to come before the
    // assignment to cart_, after which no difference would be left.
    compare(cart_);
    compare(cart);
    cart_ = cart;
    const QRect visible = viewport()->rect();
    for (const QString& id : changed) {
        const auto at = indexOf_.constFind(id);
        if (at == indexOf_.cend()) continue;
        const QRect r = tileRect(*at);
        // A tile scrolled out of view needs no repaint: it is painted from cart_ when it comes
        // back. tileRepaints_ therefore counts only the requests for visible tiles.
        if (!r.intersects(visible)) continue;
        ++tileRepaints_;
        viewport()->update(r);
    }
}

void PosProductGrid::setTouchMode(bool on) {
    if (touch_ == on) return;
    touch_ = on;
    relayout();
    viewport()->update();
}

int PosProductGrid::columns() const { return posGridColumns(viewport()->width() - 2 * PM::pagePadding, touch_); }

// The columns are counted before the gaps are taken off, so tiles can be narrower than the basis:
// a usable width of 940 gives 4 columns, and the three gaps come out of the 940. A tile 246 wide
// is 246 / 0.82 = 300 high. The lower limit of 1 keeps sizes positive in a viewport narrower than
// its padding.
QSize PosProductGrid::tileSize() const {
    const int cols = columns();
    const int inner = viewport()->width() - 2 * PM::pagePadding - (cols - 1) * PM::tileGap;
    const int w = std::max(1, inner / cols);
    return {w, int(std::round(w / kPosTileRatio))};
}

int PosProductGrid::rowHeight() const { return tileSize().height() + PM::tileGap; }

// Needed after each change to the product count, the viewport size or the touch mode, since all
// three decide the content height. Rows are rounded up: 9 products in 4 columns give (9 + 3) / 4 =
// 3. The gap below the last row is taken off again, and content that fits leaves a range of 0.
void PosProductGrid::relayout() {
    const int cols = columns();
    const int rows = int((products_.size() + size_t(cols) - 1) / size_t(cols));
    const int content = rows == 0 ? 0 : PM::pagePadding * 2 + rows * rowHeight() - PM::tileGap;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight() / 3);
}

// The result is in viewport coordinates with the scroll position taken off, so it can lie above or
// below the visible part. The index is not checked here.
QRect PosProductGrid::tileRect(int index) const {
    const int cols = columns();
    const QSize size = tileSize();
    const int row = index / cols, col = index % cols;
    return QRect(PM::pagePadding + col * (size.width() + PM::tileGap),
                 PM::pagePadding + row * rowHeight() - verticalScrollBar()->value(), size.width(), size.height());
}

// The reverse of tileRect, and the two must change together. It gives -1 for the padding, the gaps
// between tiles and the empty places after the last product.
int PosProductGrid::tileAt(const QPoint& pos) const {
    const int cols = columns();
    const QSize size = tileSize();
    const int y = pos.y() + verticalScrollBar()->value() - PM::pagePadding;
    const int x = pos.x() - PM::pagePadding;
    // Integer division rounds towards zero, so without this test a point just left of or above the
    // first tile would count as column or row 0.
    if (x < 0 || y < 0) return -1;
    const int col = x / (size.width() + PM::tileGap), row = y / rowHeight();
    if (col >= cols || x % (size.width() + PM::tileGap) >= size.width() || y % rowHeight() >= size.height()) return -1;
    const int index = row * cols + col;
    return index < int(products_.size()) ? index : -1;
}

void PosProductGrid::tapTile(int index) {
    if (index < 0 || index >= int(products_.size())) return;
    const InventoryItem& item = products_[size_t(index)];
    // Decided by the cart last passed to setCart, so the grid has to be told of each cart change.
    // With 3 in stock and 3 in the cart, the tap does nothing.
    if (PosTileState::of(item, cart_.quantityOf(item.id)).unavailable) return;
    if (onAdd_) onAdd_(item);
}

void PosProductGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

// Tile positions are worked out from the scroll bar's value while painting, so a repaint is all
// that scrolling needs.
void PosProductGrid::scrollContentsBy(int, int) { viewport()->update(); }

void PosProductGrid::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    if (products_.empty()) return;
    const int cols = columns();
    const int scroll = verticalScrollBar()->value();
    const QRect dirty = e->rect();
    // Only the rows touched by the dirty area are visited, so the cost depends on what is visible
    // and not on the length of the list. The limit of 0 covers a dirty area that starts inside the
    // top padding.
    const int firstRow = std::max(0, (dirty.top() + scroll - PM::pagePadding) / rowHeight());
    const int lastRow = (dirty.bottom() + scroll - PM::pagePadding) / rowHeight();
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < cols; ++col) {
            const int i = row * cols + col;
            // Indices only grow from here on, so the first one past the end finishes the whole
            // paint and not just the row.
            if (i >= int(products_.size())) return;
            const QRect r = tileRect(i);
            if (!r.intersects(dirty)) continue;
            const InventoryItem& item = products_[size_t(i)];
            paintTile(p, r, item, cart_.quantityOf(item.id), i == hovered_);
        }
    }
}

// Paints from the back to the front: shadow, card, picture, cart count, stock badge, text. The
// outer save and restore keep the reduced opacity of an unavailable tile from reaching the next
// one.
void PosProductGrid::paintTile(QPainter& p, const QRectF& r, const InventoryItem& item, qint64 inCart,
                               bool hovered) const {
    const PosTileState s = PosTileState::of(item, inCart);
    const QString category = item.category.isEmpty() ? QStringLiteral("Other") : item.category;
    const QColor catColor = s.outOfStock ? Palette::textMuted() : inventoryCategoryColor(category);
    p.save();
    if (s.unavailable) p.setOpacity(PM::tileUnavailableOpacity);
    // A tile that cannot be added does not react to the pointer, in line with tapTile ignoring it.
    const bool hover = hovered && !s.unavailable;
    paintBoxShadow(p, r, PM::tileRadius,
                   BoxShadow{withAlpha(AppColors::shadowColor(), hover ? 1.0 : 0.5), QPointF(0, hover ? 4 : 1),
                             double(hover ? Spacing::md : Spacing::xs), 0});
    QColor border = Palette::border();
    double borderWidth = Layout::hairline;
    // The cart border wins over the hover border, so a product in the cart stays recognisable
    // under the pointer; its shadow still grows.
    if (s.inCart) {
        border = withAlpha(Palette::primary(), PM::selectedBorderAlpha);
        borderWidth = PM::tileBorderSelected;
    } else if (hover) {
        border = withAlpha(catColor, PM::hoverBorderAlpha);
        borderWidth = PM::tileBorderSelected;
    }
    posFillRounded(p, r, PM::tileRadius, Palette::surface(), border, borderWidth);

    // The picture area: the category block over the card colour.
    const QRectF picture(r.left() + borderWidth, r.top() + borderWidth, r.width() - 2 * borderWidth,
                         r.height() - PM::tileTextHeight - borderWidth);
    // The picture lies inside the border, so its corner radius is smaller by the border width and
    // follows the border's inner curve.
    QPainterPath clip;
    clip.addRoundedRect(picture, PM::tileRadius - borderWidth, PM::tileRadius - borderWidth);
    if (const QImage* photo = photoOf(item)) {
        // The photo fitted inside the area, on the card colour.
        const QSizeF fitted = QSizeF(photo->size()).scaled(picture.size(), Qt::KeepAspectRatio);
        const QRectF target(picture.center().x() - fitted.width() / 2, picture.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        p.save();
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *photo);
        p.restore();
    } else {
        p.save();
        p.setClipPath(clip);
        p.fillRect(picture.adjusted(0, 0, 0, PM::tileRadius), withAlpha(catColor, PM::categoryBlockFill));
        p.restore();
        const QRectF icon(picture.center().x() - PM::tileCategoryIcon / 2.0,
                          picture.center().y() - PM::tileCategoryIcon / 2.0, PM::tileCategoryIcon,
                          PM::tileCategoryIcon);
        AppIcons::paint(p, icon, inventoryCategoryIcon(category), withAlpha(catColor, PM::categoryIconAlpha));
    }

    const TextStyle small = AppTextStyles::labelMedium().withWeight(QFont::DemiBold);
    if (s.inCart) {
        const QString text = QStringLiteral("×") + QString::number(inCart);
        p.setFont(small.withWeight(QFont::Bold).font());
        const int w = p.fontMetrics().horizontalAdvance(text) + 2 * PM::badgePadH;
        // Fixed at its right edge, so a longer count such as "×12" grows to the left and stays on
        // the picture.
        const QRectF pill(picture.right() - PM::tileInset - w, picture.top() + PM::tileInset, w, PM::badgeHeight);
        paintBoxShadow(p, pill, PM::badgeHeight / 2.0, BoxShadow{AppColors::shadowColor(), QPointF(0, 1), 4, 0});
        posFillRounded(p, pill, PM::badgeHeight / 2.0, Palette::primary());
        paintText(p, pill, text, small.withWeight(QFont::Bold), PosPalette::onPill(), Qt::AlignCenter);
    }
    PosStockBadge{item.quantity, s.outOfStock, s.lowStock}.paint(p, picture);

    // The text area: name, then the price and the add icon.
    const QRectF text(r.left() + PM::tileTextPad, r.bottom() - PM::tileTextHeight + Spacing::sm,
                      r.width() - 2 * PM::tileTextPad, PM::tileTextHeight - 2 * Spacing::sm);
    const TextStyle nameStyle = AppTextStyles::bodyMediumStrong().withWeight(QFont::DemiBold);
    const double nameH = nameStyle.lineHeightPx();
    paintText(p, QRectF(text.left(), text.top(), text.width(), nameH),
              item.name.isEmpty() ? translate(QStringLiteral("common.unknown")) : item.name, nameStyle,
              Palette::textPrimary());
    const QRectF priceRow(text.left(), text.top() + nameH + Spacing::xs, text.width(),
                          text.height() - nameH - Spacing::xs);
    // The add icon appears only where a tap would add something. Without it the price gets the
    // full width; with it the price ends before the icon and is shortened if needed.
    double priceWidth = priceRow.width();
    if (!s.unavailable) {
        priceWidth -= PM::tileAddIcon + Spacing::xs;
        AppIcons::paint(p,
                        QRectF(priceRow.right() - PM::tileAddIcon, priceRow.center().y() - PM::tileAddIcon / 2.0,
                               PM::tileAddIcon, PM::tileAddIcon),
                        QStringLiteral("add_circle"), Palette::primary());
    }
    paintText(p, QRectF(priceRow.left(), priceRow.top(), priceWidth, priceRow.height()), posFormatMoney(item.price),
              AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold), Palette::textPrimary());
    p.restore();
}

// Only remembers the tile and starts the hold timer; adding waits for the release. Other buttons
// are ignored, so they never start a hold.
void PosProductGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = tileAt(e->position().toPoint());
    longPressed_ = false;
    if (pressed_ >= 0) longPress_->start();
}

void PosProductGrid::mouseReleaseEvent(QMouseEvent* e) {
    longPress_->stop();
    const int at = tileAt(e->position().toPoint());
    // Cleared before tapTile runs, so the callback finds no press in progress. The release must be
    // on the pressed tile: pressing tile 4 and letting go on tile 5 adds nothing, and neither does
    // a release after a long press.
    const int pressed = std::exchange(pressed_, -1);
    if (e->button() != Qt::LeftButton || longPressed_ || at < 0 || at != pressed) return;
    tapTile(at);
}

void PosProductGrid::mouseMoveEvent(QMouseEvent* e) {
    const int at = tileAt(e->position().toPoint());
    if (at == hovered_) return;
    // Both the tile being left and the one being entered are repainted, with a margin because the
    // hover shadow reaches beyond the tile. The early return above avoids repaints while the
    // pointer stays on one tile.
    if (hovered_ >= 0)
        viewport()->update(tileRect(hovered_).adjusted(-Spacing::md, -Spacing::md, Spacing::md, Spacing::md));
    hovered_ = at;
    if (hovered_ >= 0)
        viewport()->update(tileRect(hovered_).adjusted(-Spacing::md, -Spacing::md, Spacing::md, Spacing::md));
    viewport()->setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PosProductGrid::leaveEvent(QEvent*) {
    // The old tile's area has to be requested while hovered_ still holds its index.
    if (hovered_ >= 0)
        viewport()->update(tileRect(hovered_).adjusted(-Spacing::md, -Spacing::md, Spacing::md, Spacing::md));
    hovered_ = -1;
}

// The second way to open a product besides the long press. Stock is not checked, so products that
// cannot be added can still be opened.
void PosProductGrid::contextMenuEvent(QContextMenuEvent* e) {
    const int at = tileAt(viewport()->mapFrom(this, e->pos()));
    if (at >= 0 && onOpen_) onOpen_(products_[size_t(at)]);
}

// ---------------------------------------------------------------- small controls

PosCategoryChip::PosCategoryChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), label_(std::move(label)), selected_(selected) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

void PosCategoryChip::setSelected(bool on) {
    selected_ = on;
    update();
}

QSize PosCategoryChip::sizeHint() const {
    // Measured in the bold font even when not selected, so the chip keeps its width and its
    // neighbours do not move when the selection changes. That is also why setSelected only has to
    // repaint.
    const QFontMetrics fm(AppTextStyles::labelLarge().withWeight(QFont::Bold).font());
    return {fm.horizontalAdvance(label_) + 2 * PM::chipPadH + Spacing::xs, PM::chipHeight};
}

CornerRadii PosCategoryChip::boxRadius() const { return CornerRadii::all(PM::chipHeight / 2.0); }

void PosCategoryChip::paintBox(QPainter& p, const QRectF& box) {
    if (selected_)
        posFillRounded(p, box, box.height() / 2, withAlpha(Palette::primary(), PM::chipSelectedFill),
                       withAlpha(Palette::primary(), PM::selectedBorderAlpha), PM::selectBorderWidth);
    else
        posFillRounded(p, box, box.height() / 2, Palette::surface(), Palette::border());
    const TextStyle style = AppTextStyles::labelLarge().withWeight(selected_ ? QFont::Bold : QFont::Medium);
    paintText(p, box, label_, style, selected_ ? Palette::primary() : Palette::textSecondary(), Qt::AlignCenter);
}

PosHistoryButton::PosHistoryButton(std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

void PosHistoryButton::setPending(std::optional<int> count) {
    pending_ = count;
    update();
}

QSize PosHistoryButton::sizeHint() const {
    // The room for the dot is part of the size whether or not it shows, so a change of the pending
    // count needs no new layout.
    const int outside = PM::historyDotOutside + PM::historyDot / 2;
    return {PM::squareControl + outside, PM::squareControl + outside};
}

// The visible square sits at the bottom right of the widget; the strip above and to the left of it
// belongs to the dot. The offset has to equal the extra size in sizeHint, or the square would be
// cut off.
QRectF PosHistoryButton::box() const {
    const int outside = PM::historyDotOutside + PM::historyDot / 2;
    return QRectF(outside, outside, PM::squareControl, PM::squareControl);
}

CornerRadii PosHistoryButton::boxRadius() const { return CornerRadii::all(Radius::card); }

void PosHistoryButton::paintBox(QPainter& p, const QRectF& box) {
    posFillRounded(p, box, Radius::card, Palette::surface(), Palette::border());
    const QRectF icon(box.center().x() - IconSize::lg / 2.0, box.center().y() - IconSize::lg / 2.0, IconSize::lg,
                      IconSize::lg);
    AppIcons::paint(p, icon, QStringLiteral("history"), Palette::textSecondary());
}

// The dot is painted after the base class so that it covers the square's corner and border, and
// with a painter for the whole widget because it reaches outside the box.
void PosHistoryButton::paintEvent(QPaintEvent* e) {
    PaintedControl::paintEvent(e);
    if (!showsDot()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = box();
    const double d = PM::historyDot;
    // Measured from the widget's edge, this leaves half a dot free to the left and above, which
    // gives the ring around the dot its space.
    const QRectF dot(b.left() - PM::historyDotOutside, b.top() - PM::historyDotOutside, d, d);
    p.setPen(QPen(Palette::surface(), PM::historyDotRing));
    p.setBrush(Palette::warning());
    p.drawEllipse(dot);
}

PosFocusToggle::PosFocusToggle(bool on, std::function<void()> onTap, QWidget* parent)
    : OnOffControl(on, Radius::card, std::move(onTap), parent) {
    setCursor(Qt::PointingHandCursor);
}

QSize PosFocusToggle::sizeHint() const { return {PM::squareControl, PM::squareControl}; }

// The on state is a full fill with the exit icon, the off state a light tint of the same colour,
// so the two differ in more than the icon.
void PosFocusToggle::paintBox(QPainter& p, const QRectF& box) {
    const bool on = isOn();
    posFillRounded(p, box, Radius::card, on ? Palette::primary() : withAlpha(Palette::primary(), PM::tintFill));
    const QRectF icon(box.center().x() - IconSize::lg / 2.0, box.center().y() - IconSize::lg / 2.0, IconSize::lg,
                      IconSize::lg);
    AppIcons::paint(p, icon, on ? QStringLiteral("fullscreen_exit") : QStringLiteral("touch_app"),
                    on ? PosPalette::onPill() : Palette::primary());
}

PosSquareIconButton::PosSquareIconButton(QString icon, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), icon_(std::move(icon)) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

QSize PosSquareIconButton::sizeHint() const { return {PM::squareControl, PM::squareControl}; }

CornerRadii PosSquareIconButton::boxRadius() const { return CornerRadii::all(Radius::card); }

// Uses the same fill, border, radius and icon size as the history button's square, so the two
// match side by side; change them together.
void PosSquareIconButton::paintBox(QPainter& p, const QRectF& box) {
    posFillRounded(p, box, Radius::card, Palette::surface(), Palette::border());
    const QRectF icon(box.center().x() - IconSize::lg / 2.0, box.center().y() - IconSize::lg / 2.0, IconSize::lg,
                      IconSize::lg);
    AppIcons::paint(p, icon, icon_, Palette::primary());
}

}  // namespace qw
