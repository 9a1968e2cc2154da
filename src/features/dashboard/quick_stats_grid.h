#pragma once
// The dashboard's quick statistics as a two-column grid of tiles. In view mode it only shows
// them; in edit mode the user drags tiles into a new order, removes them, taps one to change
// its colour and adds statistics from a picker grouped by section. The grid keeps nothing:
// every change goes to the dashboard's operations, which give it the new lists.
#include "features/dashboard/kpi_definition.h"
#include "ui/focus_ring.h"
#include "ui/painted_control.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace qw {

// What the dashboard does with a change; it saves and hands the grid its new lists.
class QuickStatsOperations {
public:
    virtual ~QuickStatsOperations() = default;
    virtual void setQuickStats(const QStringList& ids) = 0;
    virtual void removeQuickStat(const QString& id) = 0;
    virtual void addQuickStat(const QString& id) = 0;
    virtual void cycleQuickStatColor(const QString& id) = 0;
};

// Builds one statistic's tile; onTap is empty in view mode.
using QuickStatTileBuilder = std::function<QWidget*(const KpiDefinition& stat, std::function<void()> onTap)>;

struct QuickStatsGridOptions {
    QList<KpiDefinition> shown;  // in the user's order
    QList<KpiDefinition> available;
    bool editing = false;
    QVariantAnimation* jiggle = nullptr;  // repeating 0 to 1, owned by the dashboard
    bool reducedMotion = false;
    QuickStatTileBuilder tileBuilder;
    QuickStatsOperations* operations = nullptr;
};

// Where the tile at `index` of `count` sits in a drag grid `width` wide of tiles `tileHeight`
// high: two columns, a last odd tile across the whole width.
QRectF quickStatSlot(int index, int count, double width, double tileHeight, bool rightToLeft);
// The place a dragged tile goes to, from its centre in grid coordinates.
int quickStatDropIndex(QPointF centre, int count, double width, double tileHeight, bool rightToLeft);
// A tile's turn in radians at the jiggle animation's value.
double quickStatJiggle(double value, int index);

class QuickStatsGrid;

// The small round badge that removes a statistic.
class QuickStatRemoveButton : public PaintedControl {
    Q_OBJECT
public:
    explicit QuickStatRemoveButton(QWidget* parent = nullptr);

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
};

// A tile in edit mode: the built tile with its remove badge, turned by the jiggle, popping in
// when first built, and a long press away from being dragged. While dragged it shows the
// empty place the tile will drop into.
class QuickStatEditTile : public QWidget {
    Q_OBJECT
public:
    QuickStatEditTile(const KpiDefinition& stat, QuickStatsGrid* grid);
    ~QuickStatEditTile() override;

    QString id() const { return id_; }
    QWidget* tile() const { return tile_; }
    QuickStatRemoveButton* removeButton() const { return remove_; }
    double rotation() const { return rotation_; }
    double popScale() const;
    bool isPlaceholder() const { return placeholder_; }
    // Where the tile sits inside this widget (the rest is room for the badge and the turn).
    QRect tileRect() const;

    void setTile(QWidget* tile);
    void setRotation(double radians);
    void setPlaceholder(bool on);
    // Moves to a place in the grid, gliding there when asked.
    void place(const QRect& geometry, bool animate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    class Effect;
    void watch(QWidget* w);
    void cancelPress();

    QuickStatsGrid* grid_;
    QString id_;
    QPointer<QWidget> tile_;
    QuickStatRemoveButton* remove_;
    Effect* effect_;
    QVariantAnimation* pop_;
    QVariantAnimation* move_;
    QVariantAnimation* hold_ = nullptr;
    QPoint target_;
    QPointF pressGlobal_;
    QPointer<QWidget> pressedOn_;
    double rotation_ = 0;
    bool placeholder_ = false;
    bool dragging_ = false;
    bool cancelling_ = false;
};

// The full-width button that opens and closes the picker; its plus turns while it is open.
class QuickStatAddButton : public PaintedControl {
    Q_OBJECT
public:
    explicit QuickStatAddButton(QWidget* parent = nullptr);
    void setOpen(bool open);
    double turn() const;
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QVariantAnimation* turn_;
};

// One statistic to add in the picker: icon, title and an add mark.
class QuickStatChip : public PaintedControl {
    Q_OBJECT
public:
    QuickStatChip(const KpiDefinition& stat, QWidget* parent = nullptr);
    QString id() const { return id_; }
    QString title() const { return title_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    TextBlock titleBlock() const;
    QString id_, icon_, title_;
};

class QuickStatsGrid : public QWidget {
    Q_OBJECT
public:
    explicit QuickStatsGrid(QuickStatsGridOptions options, QWidget* parent = nullptr);
    ~QuickStatsGrid() override;

    // The dashboard's next lists and flags; tiles of statistics still shown are kept.
    void setOptions(QuickStatsGridOptions options);
    const QuickStatsGridOptions& options() const { return options_; }

    double tileHeight() const { return tileHeight_; }
    // The ids in their order while a drag is under way, empty otherwise.
    QStringList dragOrder() const { return dragOrder_; }
    bool pickerOpen() const { return pickerOpen_; }
    // Progress of the picker's opening, 0 (closed) to 1.
    double pickerReveal() const;

    QList<QWidget*> viewTiles() const { return viewTiles_; }
    QList<QuickStatEditTile*> editTiles() const { return editTiles_; }
    QuickStatEditTile* editTile(const QString& id) const;
    QuickStatAddButton* addButton() const { return add_; }
    QWidget* picker() const { return picker_; }
    QWidget* dragCopy() const { return dragCopy_; }
    // The drag grid's area: the room for the remove badges is left round it.
    QRect dragArea() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    friend class QuickStatEditTile;
    class DragCopy;
    void rebuild();
    void rebuildPicker();
    void relayout(bool animate);
    void applyJiggle();
    QList<int> viewRowHeights(int width) const;
    int viewHeight(int width) const;
    int dragGridHeight(int count) const;
    int editHeight(int width) const;
    double tileWidth(int width) const;
    QStringList shownIds() const;
    QStringList order() const;
    void beginDrag(QuickStatEditTile* tile, QPointF globalPos);
    void moveDrag(QPointF globalPos);
    void endDrag();
    void closePicker();
    void togglePicker();

    QuickStatsGridOptions options_;
    QPointer<QVariantAnimation> jiggle_;
    QMetaObject::Connection jiggleConnection_;
    double tileHeight_;
    QStringList dragOrder_;
    QString draggedId_;
    QPointF grabOffset_;
    bool pickerOpen_ = false;
    QList<QWidget*> viewTiles_;
    QList<QuickStatEditTile*> editTiles_;
    QuickStatAddButton* add_;
    QWidget* pickerClip_;
    QWidget* picker_;
    QVariantAnimation* pickerAnim_;
    QPointer<QWidget> dragCopy_;  // a DragCopy
};

}  // namespace qw
