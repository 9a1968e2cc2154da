#pragma once
// The counter's catalogue side: the product grid (tiles painted in one view
// so a catalogue of thousands scrolls and filters quickly, and a change of
// the cart repaints only the tiles whose quantity changed), the category
// chip, the history button with its pending dot and the touch-mode toggle.
#include "features/pos/pos_cart.h"
#include "features/records/inventory_item.h"
#include "ui/on_off_control.h"
#include "ui/painted_control.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace qw {

class AttachmentTile;

// A rounded box filled, with an outline inside its edge when given.
void posFillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill, std::optional<QColor> border = {},
                    double borderWidth = 1);

// How one tile looks for its product and the quantity in the cart.
struct PosTileState {
    bool outOfStock = false;
    bool lowStock = false;
    bool inCart = false;
    bool unavailable = false;
    static PosTileState of(const InventoryItem& item, qint64 inCart);
};
// The stock pill in a product tile's bottom left corner: a dot and the stock in its colour, red
// out of stock, amber low, green otherwise.
struct PosStockBadge {
    qint64 quantity = 0;
    bool outOfStock = false;
    bool lowStock = false;

    QColor color() const;
    QString text() const;
    // Drawn inside the tile's picture area.
    void paint(QPainter& p, const QRectF& picture) const;
};

class PosProductGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    PosProductGrid(std::function<void(const InventoryItem&)> onAdd, std::function<void(const InventoryItem&)> onOpen,
                   QWidget* parent = nullptr);

    void setProducts(std::vector<InventoryItem> products);
    // Repaints only the tiles whose quantity in the cart changed.
    void setCart(const PosCart& cart);
    void setTouchMode(bool on);

    const std::vector<InventoryItem>& products() const { return products_; }
    int columns() const;
    // In the viewport's coordinates (scrolled).
    QRect tileRect(int index) const;
    int tileAt(const QPoint& viewportPos) const;
    // Tiles asked to repaint for a change of the cart, since the last reset.
    int tileRepaints() const { return tileRepaints_; }
    void resetTileRepaints() { tileRepaints_ = 0; }
    int hoveredIndex() const { return hovered_; }
    // A tap on a tile, as the pointer does it.
    void tapTile(int index);
    // The photo a tile shows for its item's image address: null while it loads, or when
    // there is none or it cannot be shown (the category block stands in then).
    const QImage* photoOf(const InventoryItem& item) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize tileSize() const;
    int rowHeight() const;
    void relayout();
    void paintTile(QPainter& p, const QRectF& r, const InventoryItem& item, qint64 inCart, bool hovered) const;
    void repaintItem(const QString& id);

    std::function<void(const InventoryItem&)> onAdd_;
    std::function<void(const InventoryItem&)> onOpen_;
    std::vector<InventoryItem> products_;
    QHash<QString, int> indexOf_;
    // The cart as last given; a tile shows its product's quantity in it.
    PosCart cart_;
    bool touch_ = false;
    int hovered_ = -1;
    int pressed_ = -1;
    bool longPressed_ = false;
    QTimer* longPress_;
    int tileRepaints_ = 0;
    // One hidden loader per image address, made when a tile with it is first painted.
    mutable QHash<QString, QPointer<AttachmentTile>> photos_;
};

class PosCategoryChip : public PaintedControl {
    Q_OBJECT
public:
    PosCategoryChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    QString label() const { return label_; }
    bool selected() const { return selected_; }
    void setSelected(bool on);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString label_;
    bool selected_;
};

class PosHistoryButton : public PaintedControl {
    Q_OBJECT
public:
    explicit PosHistoryButton(std::function<void()> onTap, QWidget* parent = nullptr);
    void setPending(std::optional<int> count);
    bool showsDot() const { return pending_.value_or(0) > 0; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    QRectF box() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<int> pending_;
};

class PosFocusToggle : public OnOffControl {
    Q_OBJECT
public:
    PosFocusToggle(bool on, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintBox(QPainter& p, const QRectF& box) override;
};

// A square icon button of the search row (the free line).
class PosSquareIconButton : public PaintedControl {
    Q_OBJECT
public:
    PosSquareIconButton(QString icon, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
};

}  // namespace qw
