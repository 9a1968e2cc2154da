#pragma once
// A stock item in the list as a grid card or a list row, and the small pieces they share: the
// stock level with its bar, the category's dot label, location chips, the SKU in the code font,
// the photo placeholder and decode size; the counter switch, the grid / list button, the
// cut-out backdrop swatch and the card's left edge line.
#include "features/records/inventory_item.h"
#include "ui/painted_control.h"
#include "ui/style/palette.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppText;
class SurfaceCard;

// A rounded track with its first `fraction` filled in the colour; with the marker a short mark
// at one third (the critical level).
class StockLevelBar : public QWidget {
    Q_OBJECT
public:
    StockLevelBar(double fraction, QColor color, bool marker, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    bool marker() const { return marker_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_;
    QColor color_;
    bool marker_;
};

// The quantity in the code font, the minimum at the other end when there is one, the bar below.
class StockLevelBlock : public QWidget {
    Q_OBJECT
public:
    StockLevelBlock(qint64 quantity, qint64 critical, QColor color, Qt::Alignment alignment = Qt::AlignLeft,
                    QWidget* parent = nullptr);
    AppText* quantityText() const { return quantity_; }
    AppText* minimumText() const { return minimum_; }
    StockLevelBar* bar() const { return bar_; }

private:
    AppText* quantity_;
    AppText* minimum_ = nullptr;
    StockLevelBar* bar_;
};

// A small dot in the colour before one line of secondary text.
class DotLabel : public QWidget {
    Q_OBJECT
public:
    DotLabel(const QString& text, QColor color, QWidget* parent = nullptr);
    AppText* text() const { return text_; }

private:
    AppText* text_;
};

// A location chip: icon and one line of code-font text, at most `maxWidth` wide.
QWidget* inventoryMetaChip(const QString& text, const QString& icon, int maxWidth, QWidget* parent = nullptr);

// The decode size of a photo box: each side times the pixel ratio, rounded up to 64; none for
// a box without a finite positive size.
std::optional<QSize> inventoryPhotoCacheSize(double width, double height, double devicePixelRatio);

// The stock colour of an item: out, in or low (the details' status colours).
QColor inventoryStockColor(const InventoryItem& item);

class InventoryGridCard : public QWidget {
    Q_OBJECT
public:
    InventoryGridCard(const InventoryItem& item, QColor stockColor, QWidget* parent = nullptr);
};

class InventoryListTile : public QWidget {
    Q_OBJECT
public:
    InventoryListTile(const InventoryItem& item, QColor stockColor, QWidget* parent = nullptr);
    // "-" when the item has neither location.
    AppText* noLocationText() const { return noLocation_; }

private:
    AppText* noLocation_ = nullptr;
};

// The list's entry: the card or the row on a card tinted by the stock colour, tappable.
namespace InventoryListRow {
SurfaceCard* build(const InventoryItem& item, bool grid, std::function<void()> onTap,
                   std::function<void()> onAction = {});
}

// A strip along the left edge of `host` that fades out while the enclosing card is highlighted
// (the pointer over it, not pressed); without an enclosing card it stays.
class CardEdgeLine : public QWidget {
    Q_OBJECT
public:
    explicit CardEdgeLine(QWidget* host);
    double opacityForTest() const { return opacity_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    // The card is found once the host sits in one, which is usually after the line is made.
    void bindCard();
    void follow();
    QWidget* host_;
    QPointer<SurfaceCard> card_;
    double opacity_ = 1;
    double target_ = 1;
    class QVariantAnimation* fade_;
};

// One option of the counter switch: the icon above the label, in its colour on a 12 % tint
// with a 1.5 px border while selected, grey on a neutral box otherwise; a change of selection
// cross-fades the box.
class InventoryPosToggleOption : public PaintedControl {
    Q_OBJECT
public:
    InventoryPosToggleOption(QString label, QString icon, const ColorRole& color, bool selected,
                             std::function<void()> onTap, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // How far the box has turned to its selected look (0 unselected, 1 selected).
    double selection() const;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString label_;
    QString icon_;
    ColorRole color_;
    bool selected_;
    class QVariantAnimation* turn_;
};

// Two options side by side: shown at the counter (green) or not (red). The owner keeps the
// value and hands a change back through setValue.
class InventoryPosToggle : public QWidget {
    Q_OBJECT
public:
    InventoryPosToggle(bool value, std::function<void(bool)> onChange, QWidget* parent = nullptr);
    void setValue(bool value);
    QList<InventoryPosToggleOption*> options() const { return options_; }

private:
    QList<InventoryPosToggleOption*> options_;
};

// A grid or list icon, blue when chosen.
class ViewModeButton : public PaintedControl {
    Q_OBJECT
public:
    ViewModeButton(const QString& icon, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
    bool selected_;
};

}  // namespace qw
