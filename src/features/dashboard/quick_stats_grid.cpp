/*
 * Shows the statistic tiles two to a row and, in edit mode, lets the user remove, recolour, add
 * and drag them. setOptions takes in the wanted state, rebuild makes the tiles with the supplied
 * builder, and relayout places them. Taps and drops go out through the operations, whose owner is
 * expected to answer with new options. In edit mode each tile sits in a wrapper whose event filter
 * turns a held press into beginDrag, moveDrag and endDrag. During a drag dragOrder_ stands in for
 * the shown order, and a floating picture follows the pointer.
 */
#include "features/dashboard/quick_stats_grid.h"

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/brand_gradient.h"
#include "ui/haptics.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/motion.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/palette.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace qw {

namespace DM = DashboardMetrics;

// Gives the place of one tile, relative to the tile area. If the gap were 12, a width of 312 would
// make tiles 150 wide, with index 1 starting at 162; right to left it would start at 312 - 150 -
// 162 = 0.
QRectF quickStatSlot(int index, int count, double width, double tileHeight, bool rightToLeft) {
    const double tileWidth = (width - DM::statGap) / 2;
    const double top = (index / 2) * (tileHeight + DM::statGap);
    // The last tile of an odd count has no neighbour and takes the full width: index 4 of 5, for
    // example.
    if (index % 2 == 0 && index == count - 1 && count % 2 == 1) return QRectF(0, top, width, tileHeight);
    double left = (index % 2) * (tileWidth + DM::statGap);
    if (rightToLeft) left = width - tileWidth - left;
    return QRectF(left, top, tileWidth, tileHeight);
}

// The inverse of quickStatSlot: finds the index whose slot a dragged tile's centre is over.
int quickStatDropIndex(QPointF centre, int count, double width, double tileHeight, bool rightToLeft) {
    // Without tiles the clamps below would get an upper bound under their lower one, which
    // std::clamp does not allow.
    if (count <= 0) return 0;
    const double tileWidth = (width - DM::statGap) / 2;
    const int rows = (count + 1) / 2;
    // Points above or below the grid count as the first or last row, so a drag beyond the edge
    // still has a target.
    const int row = std::clamp(int(std::floor(centre.y() / (tileHeight + DM::statGap))), 0, rows - 1);
    // At rest the two centres lie half a tile width, and one and a half tile widths plus the gap,
    // from the left. One tile width plus the slack separates them.
    const bool pastMiddle = centre.x() >= tileWidth + DM::dropCentreSlack;
    const int column = (rightToLeft ? !pastMiddle : pastMiddle) ? 1 : 0;
    // The empty half beside a lone last tile belongs to that tile: with five tiles, row 2 and
    // column 1 give 5, which becomes 4.
    return std::clamp(row * 2 + column, 0, count - 1);
}

double quickStatJiggle(double value, int index) {
    // One unit of value is a full swing. The index shifts the phase, so neighbours need not tilt
    // together, and the shifts repeat after jigglePhases tiles. Adding 2 keeps the remainder from
    // going negative for the -1 of a tile missing from the order.
    return DM::jiggleAmplitude * std::sin(2 * M_PI * (value + DM::jigglePhaseStep * ((index + 2) % DM::jigglePhases)));
}

namespace {

// The control value above 1 carries the scale past full size before it settles.
QEasingCurve popInCurve() { return Motion::cubic(0.175, 0.885, 0.32, 1.275); }

QVariantAnimation* animation(QObject* owner, int ms, const QEasingCurve& curve) {
    auto* a = new QVariantAnimation(owner);
    a->setDuration(ms);
    a->setEasingCurve(curve);
    return a;
}

}  // namespace

// ---- QuickStatRemoveButton ----

QuickStatRemoveButton::QuickStatRemoveButton(QWidget* parent) : PaintedControl(parent) {
    setFixedSize(DM::removeSide, DM::removeSide);
    setToolTip(translate(QStringLiteral("common.remove")));
}

CornerRadii QuickStatRemoveButton::boxRadius() const { return CornerRadii::all(DM::removeSide / 2.0); }

void QuickStatRemoveButton::paintBox(QPainter& p, const QRectF& box) {
    // A pen is centred on its outline, so the ellipse is drawn in by half the border to keep the
    // whole ring inside the box.
    const double half = DM::removeBorder / 2;
    p.setPen(QPen(Palette::surface(), DM::removeBorder));
    p.setBrush(Palette::textSecondary());
    p.drawEllipse(box.adjusted(half, half, -half, -half));
    const QRectF icon(box.center() - QPointF(DM::removeIcon, DM::removeIcon) / 2,
                      QSizeF(DM::removeIcon, DM::removeIcon));
    AppIcons::paint(p, icon, QStringLiteral("remove"), Palette::onAccent());
}

// ---- QuickStatEditTile ----

// Turns and scales the tile about its centre; while the tile is dragged away, draws the
// empty place instead of it (the tile stays shown: it holds the pointer's grab).
class QuickStatEditTile::Effect : public ScalingEffect {
public:
    explicit Effect(QuickStatEditTile* owner) : ScalingEffect(owner), owner_(owner) {}

protected:
    void draw(QPainter* painter) override {
        if (owner_->placeholder_) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const double half = DM::outlineWidth / 2;
            const QRectF box = QRectF(owner_->tileRect()).adjusted(half, half, -half, -half);
            painter->setPen(QPen(withAlpha(Palette::primary(), DM::placeholderBorder), DM::outlineWidth));
            painter->setBrush(withAlpha(Palette::primary(), DM::placeholderFill));
            painter->drawRoundedRect(box, DM::statRadius, DM::statRadius);
            painter->restore();
            return;
        }
        // Scale and tilt apply to the drawing alone; the widget's geometry stays as relayout set
        // it.
        drawTransformed(painter, owner_->popScale(), owner_->rotation_);
    }

private:
    QuickStatEditTile* owner_;
};

QuickStatEditTile::QuickStatEditTile(const KpiDefinition& stat, QuickStatsGrid* grid)
    : QWidget(grid),
      grid_(grid),
      id_(stat.id),
      remove_(new QuickStatRemoveButton(this)),
      effect_(new Effect(this)),
      pop_(animation(this, DM::statPopInMs, popInCurve())),
      move_(animation(this, DM::statMoveMs, Motion::easeOutCubic())) {
    // The widget takes ownership of the effect. Tilt, scale and placeholder are all drawn by it,
    // which is why their setters update the effect.
    setGraphicsEffect(effect_);
    remove_->setOnTap([this] {
        Haptics::play(Haptics::Kind::light);
        // The removal can lead back through setOptions and retire this very tile, so nothing here
        // touches the tile after the call.
        if (QuickStatsOperations* ops = grid_->options_.operations) ops->removeQuickStat(id_);
    });
    pop_->setStartValue(DM::statPopInFrom);
    pop_->setEndValue(1.0);
    connect(pop_, &QVariantAnimation::valueChanged, this, [this] { effect_->update(); });
    // The pop-in belongs to construction. rebuild keeps the wrappers of statistics that stay, so
    // those do not pop again when a colour changes.
    pop_->start();
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { move(v.toPoint()); });
}

QuickStatEditTile::~QuickStatEditTile() = default;

double QuickStatEditTile::popScale() const {
    return pop_->state() == QAbstractAnimation::Running ? pop_->currentValue().toDouble() : 1.0;
}

// The wrapper is larger than the visible tile by removeOutset on each side, which leaves room for
// the remove button to stick out over the corner.
QRect QuickStatEditTile::tileRect() const {
    return rect().adjusted(DM::removeOutset, DM::removeOutset, -DM::removeOutset, -DM::removeOutset);
}

// Takes over the tile and retires the one before it; null just empties the wrapper.
void QuickStatEditTile::setTile(QWidget* tile) {
    if (tile_ == tile) return;
    if (tile_) {
        // The old tile may be running its own tap right now.
        tile_->hide();
        tile_->deleteLater();
    }
    tile_ = tile;
    if (!tile) return;
    tile->setParent(this);
    tile->setGeometry(tileRect());
    tile->show();
    watch(tile);
    // A newly parented child is stacked on top, so the button has to be lifted above it again.
    remove_->raise();
}

// Mouse events go first to the innermost widget under the pointer, so the descendants are filtered
// as well. Children a tile creates later are not watched.
void QuickStatEditTile::watch(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
}

void QuickStatEditTile::setRotation(double radians) {
    // Called for each tile on every jiggle step, so an unchanged angle, as with reduced motion,
    // costs no repaint.
    if (rotation_ == radians) return;
    rotation_ = radians;
    effect_->update();
}

void QuickStatEditTile::setPlaceholder(bool on) {
    if (placeholder_ == on) return;
    placeholder_ = on;
    effect_->update();
}

// The size changes at once, while the position can slide.
void QuickStatEditTile::place(const QRect& geometry, bool animate) {
    resize(geometry.size());
    // Already there or on the way: the running slide is left alone. Restarting it at every
    // relayout would start its easing over again.
    if (geometry.topLeft() == target_ && (move_->state() == QAbstractAnimation::Running || pos() == target_)) return;
    target_ = geometry.topLeft();
    move_->stop();
    if (!animate || pos() == target_) {
        move(target_);
        return;
    }
    move_->setStartValue(pos());
    move_->setEndValue(target_);
    move_->start();
}

void QuickStatEditTile::resizeEvent(QResizeEvent*) {
    if (tile_) tile_->setGeometry(tileRect());
    remove_->move(width() - DM::removeSide, 0);
}

// A press that is held still turns into a drag; a press that moves first, or lets go, stays
// the tile's own.
bool QuickStatEditTile::eventFilter(QObject* watched, QEvent* event) {
    // The release sent by cancelPress passes through this filter as well. It must reach the tile
    // and must not be taken for the end of the drag.
    if (cancelling_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || dragging_) break;
        // Serves twice: to measure how far the pointer strays during the hold, and to tell the
        // grid where the tile was grabbed.
        pressGlobal_ = e->globalPosition();
        pressedOn_ = qobject_cast<QWidget*>(watched);
        delete hold_;
        hold_ = Motion::clockTimer(this, DM::statDragDelayMs);
        connect(hold_, &QVariantAnimation::finished, this, [this] {
            // This runs inside the timer's own signal, so the timer is deleted later; the other
            // branches can delete it directly.
            hold_->deleteLater();
            hold_ = nullptr;
            // The press is ended before beginDrag, so the tile's tap is settled before the grid
            // takes its picture.
            dragging_ = true;
            cancelPress();
            grid_->beginDrag(this, pressGlobal_);
        });
        hold_->start();
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (dragging_) {
            grid_->moveDrag(e->globalPosition());
            // Consumed, so the tile sees no movement for a press it was told has ended.
            return true;
        }
        // Straying further than the platform's drag distance before the hold is over stops the
        // timer. No drag can start until the next press.
        if (hold_ && (e->globalPosition() - pressGlobal_).manhattanLength() > QApplication::startDragDistance()) {
            delete hold_;
            hold_ = nullptr;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            // Cleared first because endDrag can call out to the operations, which may lead back
            // into this tile. The real release is consumed, as the tile already got its own.
            dragging_ = false;
            grid_->endDrag();
            return true;
        }
        delete hold_;
        hold_ = nullptr;
        break;
    default: break;
    }
    return false;
}

// The tile's own press ends as a press let go outside it, so it runs no tap.
void QuickStatEditTile::cancelPress() {
    if (!pressedOn_) return;
    // sendEvent delivers before it returns, so the flag covers exactly this one release.
    cancelling_ = true;
    const QPointF away(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pressedOn_, &release);
    cancelling_ = false;
}

// ---- QuickStatAddButton ----

QuickStatAddButton::QuickStatAddButton(QWidget* parent)
    : PaintedControl(parent), turn_(animation(this, DM::addTurnMs, Motion::easeOutCubic())) {
    turn_->setStartValue(0.0);
    turn_->setEndValue(0.0);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setFixedHeight(DM::addHeight);
}

void QuickStatAddButton::setOpen(bool open) {
    const double to = open ? DM::addTurnOpen : 0.0;
    // Compares with the angle being headed for, so repeating the same state does not restart the
    // turn.
    if (turn_->endValue().toDouble() == to) return;
    turn_->stop();
    turn_->setStartValue(turn());
    turn_->setEndValue(to);
    turn_->start();
}

double QuickStatAddButton::turn() const {
    return turn_->state() == QAbstractAnimation::Running ? turn_->currentValue().toDouble()
                                                         : turn_->endValue().toDouble();
}

QSize QuickStatAddButton::sizeHint() const { return QSize(DM::addHeight, DM::addHeight); }

CornerRadii QuickStatAddButton::boxRadius() const { return CornerRadii::all(DM::statRadius); }

void QuickStatAddButton::paintBox(QPainter& p, const QRectF& box) {
    const double half = DM::outlineWidth / 2;
    p.setPen(QPen(withAlpha(Palette::primary(), DM::placeholderBorder), DM::outlineWidth));
    p.setBrush(withAlpha(Palette::primary(), DM::addFill));
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), DM::statRadius, DM::statRadius);
    p.save();
    p.translate(box.center());
    // The turn is counted in full circles, so 0.125 means 45 degrees. The origin was moved to the
    // centre first, which makes the mark spin in place.
    p.rotate(360.0 * turn());
    AppIcons::paint(p, QRectF(-DM::addIcon / 2.0, -DM::addIcon / 2.0, DM::addIcon, DM::addIcon), QStringLiteral("add"),
                    Palette::primary());
    p.restore();
}

// ---- QuickStatChip ----

QuickStatChip::QuickStatChip(const KpiDefinition& stat, QWidget* parent)
    : PaintedControl(parent), id_(stat.id), icon_(stat.icon), title_(translate(stat.titleKey)) {}

// Measuring and painting both use this block, so the title breaks into lines the same way in each.
TextBlock QuickStatChip::titleBlock() const {
    return TextBlock{title_, AppTextStyles::caption(), 2, LineBreaks::betweenWords};
}

QSize QuickStatChip::sizeHint() const {
    const TextBlock title = titleBlock();
    // A short title takes its natural width; a longer one is held to the maximum and wraps, which
    // the height below takes into account.
    const double textWidth = std::min<double>(std::ceil(title.naturalWidth()), DM::chipTitleMaxWidth);
    const double textHeight = title.height(textWidth);
    const double w = 2 * DM::chipPadH + DM::chipIcon + 2 * DM::chipIconGap + textWidth + DM::chipAddIcon;
    const double h = 2 * DM::chipPadV + std::max<double>(textHeight, DM::chipAddIcon);
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

CornerRadii QuickStatChip::boxRadius() const { return CornerRadii::all(DM::chipRadius); }

void QuickStatChip::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(QPen(Palette::border(), Layout::hairline));
    p.setBrush(Palette::surface());
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), DM::chipRadius, DM::chipRadius);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double cy = box.center().y();
    // Laid out from the reading start: icon, title, add mark.
    auto at = [&](double fromStart, double w) { return rtl ? box.right() - fromStart - w : box.left() + fromStart; };
    double x = DM::chipPadH;
    AppIcons::paint(p, QRectF(at(x, DM::chipIcon), cy - DM::chipIcon / 2.0, DM::chipIcon, DM::chipIcon), icon_,
                    Palette::textSecondary());
    x += DM::chipIcon + DM::chipIconGap;
    // The title gets what the icon, gaps and paddings leave. At the hinted size this is the text
    // width sizeHint counted on.
    const double textWidth = box.width() - x - DM::chipIconGap - DM::chipAddIcon - DM::chipPadH;
    const TextBlock title = titleBlock();
    const double textHeight = title.height(textWidth);
    title.paint(p, QRectF(at(x, textWidth), cy - textHeight / 2, textWidth, textHeight), Palette::textPrimary(),
                rtl ? Qt::AlignRight : Qt::AlignLeft, layoutDirection());
    x += textWidth + DM::chipIconGap;
    AppIcons::paint(p, QRectF(at(x, DM::chipAddIcon), cy - DM::chipAddIcon / 2.0, DM::chipAddIcon, DM::chipAddIcon),
                    QStringLiteral("add_circle_outline"), Palette::primary());
}

// ---- QuickStatsGrid ----

// The tile under the pointer while it is dragged: a little larger, lifted, corners rounded.
class QuickStatsGrid::DragCopy : public QWidget {
public:
    static constexpr int room = 24;  // around the tile for the raised shadow
    DragCopy(QPixmap picture, QSize tileSize, QWidget* parent)
        : QWidget(parent), picture_(std::move(picture)), tileSize_(tileSize) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(tileSize + QSize(2 * room, 2 * room));
    }
    // Puts the tile's top left corner (unscaled) at a point of the parent.
    void placeTile(QPoint topLeft) { move(topLeft - QPoint(room, room)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF tile(room, room, tileSize_.width(), tileSize_.height());
        // Moving the centre to the origin, scaling and moving back makes the tile grow evenly
        // around its centre rather than away from its top left corner.
        p.translate(tile.center());
        p.scale(DM::statDragScale, DM::statDragScale);
        p.translate(-tile.center());
        // Painted before the clip is set, which would otherwise cut off the parts of the shadows
        // outside the tile.
        for (const BoxShadow& s : raisedCardShadows()) paintBoxShadow(p, tile, DM::statRadius, s);
        QPainterPath clip;
        clip.addRoundedRect(tile, DM::statRadius, DM::statRadius);
        p.setClipPath(clip);
        p.drawPixmap(tile.toRect(), picture_);
    }

private:
    QPixmap picture_;
    QSize tileSize_;
};

QuickStatsGrid::QuickStatsGrid(QuickStatsGridOptions options, QWidget* parent)
    : QWidget(parent),
      tileHeight_(DM::statTileStartHeight),
      add_(new QuickStatAddButton(this)),
      pickerClip_(new QWidget(this)),
      picker_(new QWidget(pickerClip_)),
      pickerAnim_(animation(this, DM::pickerRevealMs, Motion::easeOutCubic())) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    add_->setOnTap([this] {
        Haptics::play(Haptics::Kind::light);
        togglePicker();
    });
    pickerAnim_->setStartValue(0.0);
    pickerAnim_->setEndValue(0.0);
    // The height of the grid depends on how far the panel is revealed, so each step tells the
    // parent layout and also moves the grid's own children.
    connect(pickerAnim_, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        relayout(false);
    });
    connect(pickerAnim_, &QVariantAnimation::finished, this, [this] {
        updateGeometry();
        relayout(false);
    });
    auto* col = new QVBoxLayout(picker_);
    col->setContentsMargins(0, DM::sectionGap, 0, 0);
    col->setSpacing(DM::sectionGap);
    // Comes last because it builds tiles and chips at once and needs the panel's layout and
    // animation in place.
    setOptions(std::move(options));
}

QuickStatsGrid::~QuickStatsGrid() {
    // The picture is a child of the window, not of the grid, so it would outlive the grid if it
    // were not deleted here.
    if (dragCopy_) delete dragCopy_.data();
}

void QuickStatsGrid::setOptions(QuickStatsGridOptions options) {
    // Compared before options_ is overwritten. When just a colour changes, the choice of chips is
    // the same and the existing ones can stay. Equal sizes are established first, so one index
    // fits both lists.
    const bool pickerChanged = [&] {
        if (options.available.size() != options_.available.size()) return true;
        for (int i = 0; i < options.available.size(); ++i)
            if (options.available[i].id != options_.available[i].id) return true;
        return false;
    }();
    const bool wasEditing = options_.editing;
    options_ = std::move(options);
    // Leaving edit mode, or a full grid, puts the add panel away; it does not reopen by itself.
    if ((wasEditing && !options_.editing) || options_.shown.size() >= DM::maxShownStats) closePicker();
    if (jiggle_ != options_.jiggle) {
        // Without this the previous animation would go on tilting the tiles alongside the new one.
        disconnect(jiggleConnection_);
        jiggle_ = options_.jiggle;
        if (jiggle_)
            jiggleConnection_ = connect(jiggle_, &QVariantAnimation::valueChanged, this, [this] { applyJiggle(); });
    }
    if (pickerChanged || picker_->findChildren<QuickStatChip*>().isEmpty()) rebuildPicker();
    rebuild();
}

QStringList QuickStatsGrid::shownIds() const {
    QStringList ids;
    for (const KpiDefinition& k : options_.shown) ids << k.id;
    return ids;
}

// A non-empty dragOrder_ means a drag is running; the tiles then follow it instead of the options.
QStringList QuickStatsGrid::order() const { return dragOrder_.isEmpty() ? shownIds() : dragOrder_; }

QuickStatEditTile* QuickStatsGrid::editTile(const QString& id) const {
    for (QuickStatEditTile* t : editTiles_)
        if (t->id() == id) return t;
    return nullptr;
}

double QuickStatsGrid::pickerReveal() const { return pickerAnim_->currentValue().toDouble(); }

// Plain tiles are thrown away and made anew. Edit tiles are matched by id and reused, so their
// slides and a pointer grab survive a change of options.
void QuickStatsGrid::rebuild() {
    const auto build = [this](const KpiDefinition& k, std::function<void()> onTap) -> QWidget* {
        return options_.tileBuilder ? options_.tileBuilder(k, std::move(onTap)) : new QWidget;
    };
    for (QWidget* t : std::as_const(viewTiles_)) {
        // Hidden now but deleted later, since a tap on the tile may be what led here.
        t->hide();
        t->deleteLater();
    }
    viewTiles_.clear();
    if (!options_.editing) {
        // A drag still under way is closed while its edit tile exists, so the placeholder and the
        // floating picture are cleared.
        if (dragCopy_) endDrag();
        for (QuickStatEditTile* t : std::as_const(editTiles_)) {
            t->hide();
            t->deleteLater();
        }
        editTiles_.clear();
        for (const KpiDefinition& k : options_.shown) {
            QWidget* tile = build(k, {});
            tile->setParent(this);
            tile->show();
            viewTiles_ << tile;
        }
    } else {
        QList<QuickStatEditTile*> kept;
        for (const KpiDefinition& k : options_.shown) {
            QuickStatEditTile* t = editTile(k.id);
            const bool fresh = !t;
            if (fresh) t = new QuickStatEditTile(k, this);
            // The tile under a drag holds the pointer: it stays until the drop.
            if (fresh || k.id != draggedId_) {
                const QString id = k.id;
                // In edit mode a tap moves to the next colour. The id is captured by value because
                // the definition belongs to options that the tap will replace.
                t->setTile(build(k, [this, id] {
                    Haptics::play(Haptics::Kind::light);
                    if (options_.operations) options_.operations->cycleQuickStatColor(id);
                }));
            }
            t->show();
            kept << t;
        }
        // What is left over belongs to statistics no longer shown. One of them may be running its
        // remove tap, so it too is deleted later.
        for (QuickStatEditTile* t : std::as_const(editTiles_)) {
            if (kept.contains(t)) continue;
            t->hide();
            t->deleteLater();
        }
        editTiles_ = kept;
        // Checked after the list is replaced: if the dragged statistic is gone, there is nothing
        // left to drop.
        if (!draggedId_.isEmpty() && !editTile(draggedId_)) endDrag();
    }
    const bool adding = options_.editing && options_.shown.size() < DM::maxShownStats;
    add_->setVisible(adding);
    pickerClip_->setVisible(adding);
    applyJiggle();
    updateGeometry();
    relayout(true);
}

void QuickStatsGrid::rebuildPicker() {
    auto* col = static_cast<QVBoxLayout*>(picker_->layout());
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget goes later because a chip's own tap can lead here.
    while (QLayoutItem* item = col->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Headings follow the first appearance of each section, and its chips are gathered under it
    // even if they are not next to each other in the list.
    QStringList sections;
    for (const KpiDefinition& k : options_.available)
        if (!sections.contains(k.sectionKey)) sections << k.sectionKey;
    TextStyle heading = AppTextStyles::caption().withColor(Palette::textMuted());
    heading.size = DM::sectionHeadingSize;
    heading.weight = 500;
    heading.letterSpacing = DM::sectionHeadingSpacing;
    for (const QString& section : sections) {
        auto* block = new QWidget(picker_);
        auto* v = new QVBoxLayout(block);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(DM::sectionHeadingGap);
        auto* label = new QLabel(translate(section), block);
        applyTextStyle(label, heading);
        v->addWidget(label);
        auto* chips = new QWidget(block);
        auto* wrap = new WrapLayout(DM::chipGap, chips);
        for (const KpiDefinition& k : options_.available) {
            if (k.sectionKey != section) continue;
            auto* chip = new QuickStatChip(k, chips);
            const QString id = k.id;
            chip->setOnTap([this, id] {
                Haptics::play(Haptics::Kind::light);
                if (options_.operations) options_.operations->addQuickStat(id);
            });
            wrap->addWidget(chip);
        }
        v->addWidget(chips);
        col->addWidget(block);
    }
}

double QuickStatsGrid::tileWidth(int width) const { return (width - DM::statGap) / 2.0; }

// The slots are laid out in this area, inset so that the remove buttons of the outer tiles stay
// inside the grid. Its height covers the tile rows alone, not the add button or the panel.
QRect QuickStatsGrid::dragArea() const {
    return QRect(DM::removeOutset, DM::removeOutset, std::max(0, width() - 2 * DM::removeOutset),
                 dragGridHeight(int(order().size())));
}

// Each row is as tall as the taller of its two tiles. A lone last tile is measured at the full
// width, where its text may need less height.
QList<int> QuickStatsGrid::viewRowHeights(int width) const {
    const int tw = int(tileWidth(width));
    auto hint = [](QWidget* t, int w) {
        return t->hasHeightForWidth() ? t->heightForWidth(w) : t->sizeHint().height();
    };
    QList<int> rows;
    for (int i = 0; i < viewTiles_.size(); i += 2) {
        const bool alone = i + 1 >= viewTiles_.size();
        int row = hint(viewTiles_[i], alone ? width : tw);
        if (!alone) row = std::max(row, hint(viewTiles_[i + 1], tw));
        rows << row;
    }
    return rows;
}

int QuickStatsGrid::viewHeight(int width) const {
    const QList<int> rows = viewRowHeights(width);
    // Starting one gap below zero cancels the gap added after the last row. If the gap were 12,
    // rows of 80 and 90 would give -12 + 92 + 102 = 182.
    int h = rows.isEmpty() ? 0 : -DM::statGap;
    for (int row : rows) h += row + DM::statGap;
    return h;
}

// Three tiles make (3 + 1) / 2 = 2 rows, so the result is two tile heights and one gap.
int QuickStatsGrid::dragGridHeight(int count) const {
    const int rows = (count + 1) / 2;
    return count > 0 ? int(std::ceil(rows * (tileHeight_ + DM::statGap) - DM::statGap)) : 0;
}

// Has to add up to the same height as the edit branch of relayout, or the button and the panel
// would be cut off or leave a hole.
int QuickStatsGrid::editHeight(int width) const {
    const int n = int(options_.shown.size());
    int h = DM::removeOutset + dragGridHeight(n);
    if (n < DM::maxShownStats) {
        h += (n > 0 ? DM::statGap : 0) + DM::addHeight;
        const int inner = std::max(0, width - 2 * DM::removeOutset);
        h += int(std::ceil(pickerReveal() * picker_->layout()->totalHeightForWidth(inner)));
    }
    return h;
}

int QuickStatsGrid::heightForWidth(int width) const { return options_.editing ? editHeight(width) : viewHeight(width); }

QSize QuickStatsGrid::sizeHint() const {
    // Before the first layout the width can be tiny, and measuring at it would give a misleading
    // height; a minimum width is assumed instead.
    const int w = std::max(width(), 2 * DM::chipTitleMaxWidth);
    return QSize(w, heightForWidth(w));
}

void QuickStatsGrid::resizeEvent(QResizeEvent*) { relayout(false); }

void QuickStatsGrid::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LayoutDirectionChange) relayout(false);
    QWidget::changeEvent(e);
}

void QuickStatsGrid::relayout(bool animate) {
    const int w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (!options_.editing) {
        const int tw = int(tileWidth(w));
        const QList<int> rows = viewRowHeights(w);
        int y = 0;
        for (int i = 0; i < viewTiles_.size(); i += 2) {
            const bool alone = i + 1 >= viewTiles_.size();
            const int rowH = rows[i / 2];
            if (alone) {
                viewTiles_[i]->setGeometry(0, y, w, rowH);
            } else {
                // The second column is measured from the far edge, so a pixel lost in rounding the
                // tile width widens the gap and both outer edges stay flush.
                const int second = w - tw;
                viewTiles_[i]->setGeometry(rtl ? second : 0, y, tw, rowH);
                viewTiles_[i + 1]->setGeometry(rtl ? 0 : second, y, tw, rowH);
            }
            y += rowH + DM::statGap;
        }
        // The first tile's height sizes the tiles of edit mode.
        if (!viewTiles_.isEmpty() && viewTiles_.first()->height() > 0) tileHeight_ = viewTiles_.first()->height();
        return;
    }
    const QRect area = dragArea();
    const QStringList ids = order();
    for (int i = 0; i < ids.size(); ++i) {
        QuickStatEditTile* t = editTile(ids[i]);
        // An id in the drag order can have lost its tile; its slot then stays empty until the drag
        // ends.
        if (!t) continue;
        const QRectF slot = quickStatSlot(i, int(ids.size()), area.width(), tileHeight_, rtl);
        // The slot is grown by the outset that tileRect takes off again, so the visible tile fills
        // the slot while the wrappers overlap.
        const QRect box = slot.translated(area.topLeft())
                              .toRect()
                              .adjusted(-DM::removeOutset, -DM::removeOutset, DM::removeOutset, DM::removeOutset);
        t->place(box, animate);
    }
    // QRect::bottom() is the last pixel row inside the rectangle, hence the added 1.
    int y = area.bottom() + 1;
    if (!ids.isEmpty()) y += DM::statGap;
    if (ids.isEmpty()) y = area.top();
    add_->setGeometry(area.left(), y, area.width(), DM::addHeight);
    y += DM::addHeight;
    const int pickerHeight = picker_->layout()->totalHeightForWidth(area.width());
    // The panel keeps its full height and the clip around it grows, so the chips are uncovered
    // rather than squeezed during the animation.
    picker_->setGeometry(0, 0, area.width(), pickerHeight);
    pickerClip_->setGeometry(area.left(), y, area.width(), int(std::ceil(pickerReveal() * pickerHeight)));
    add_->raise();
}

// The phase depends on the place in the order, so a tile that moves during a drag takes on the
// phase of its new slot.
void QuickStatsGrid::applyJiggle() {
    const double v = jiggle_ ? jiggle_->currentValue().toDouble() : 0.0;
    const QStringList ids = order();
    for (QuickStatEditTile* t : std::as_const(editTiles_))
        t->setRotation(options_.reducedMotion ? 0.0 : quickStatJiggle(v, int(ids.indexOf(t->id()))));
}

// Shuts the panel at once instead of sliding it. With both end values at 0 the reveal reads 0, and
// a later opening starts from there.
void QuickStatsGrid::closePicker() {
    if (!pickerOpen_ && pickerReveal() == 0.0) return;
    pickerOpen_ = false;
    add_->setOpen(false);
    pickerAnim_->stop();
    pickerAnim_->setStartValue(0.0);
    pickerAnim_->setEndValue(0.0);
    pickerAnim_->setCurrentTime(0);
}

void QuickStatsGrid::togglePicker() {
    pickerOpen_ = !pickerOpen_;
    add_->setOpen(pickerOpen_);
    pickerAnim_->stop();
    // Begins at the reveal reached so far: a panel tapped shut while at 0.6 closes from 0.6
    // instead of jumping to fully open.
    pickerAnim_->setStartValue(pickerAnim_->currentValue().toDouble());
    pickerAnim_->setEndValue(pickerOpen_ ? 1.0 : 0.0);
    pickerAnim_->start();
}

void QuickStatsGrid::beginDrag(QuickStatEditTile* tile, QPointF globalPos) {
    // One drag at a time; a second tile cannot take over the shared drag state.
    if (!draggedId_.isEmpty()) return;
    Haptics::play(Haptics::Kind::medium);
    draggedId_ = tile->id();
    dragOrder_ = shownIds();
    const QRect tileRect = tile->tileRect();
    const QPoint tileGlobal = tile->mapToGlobal(tileRect.topLeft());
    // Keeping the distance from the tile's corner to the grab point lets the picture follow the
    // pointer without jumping to it.
    grabOffset_ = globalPos - QPointF(tileGlobal);
    // Taken from the inner tile, so the picture shows neither the remove button nor the tilt, both
    // of which belong to the wrapper.
    QPixmap picture = tile->tile() ? tile->tile()->grab() : QPixmap();
    if (dragCopy_) delete dragCopy_.data();
    // A widget is clipped to its parent, so the picture hangs on the window and can be dragged
    // beyond the grid's edges.
    QWidget* host = window();
    auto* copy = new DragCopy(std::move(picture), tileRect.size(), host);
    copy->placeTile(host->mapFromGlobal(tileGlobal));
    copy->show();
    copy->raise();
    dragCopy_ = copy;
    tile->setPlaceholder(true);
}

void QuickStatsGrid::moveDrag(QPointF globalPos) {
    if (draggedId_.isEmpty()) return;
    const QPointF topLeftGlobal = globalPos - grabOffset_;
    if (dragCopy_)
        static_cast<DragCopy*>(dragCopy_.data())->placeTile(window()->mapFromGlobal(topLeftGlobal.toPoint()));
    const QRect area = dragArea();
    const double tw = tileWidth(area.width());
    // The dragged tile's centre, relative to the tile area as quickStatDropIndex expects. It
    // assumes half-width tiles, so for a full-width last tile it is the middle of the left half.
    const QPointF centre = mapFromGlobal(topLeftGlobal) - QPointF(area.topLeft()) + QPointF(tw / 2, tileHeight_ / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int to = quickStatDropIndex(centre, int(dragOrder_.size()), area.width(), tileHeight_, rtl);
    const int from = int(dragOrder_.indexOf(draggedId_));
    // Most moves stay within one slot; stopping here spares them the haptic click and a new
    // layout.
    if (from < 0 || to == from) return;
    Haptics::play(Haptics::Kind::click);
    // The target is an index in the finished order, so the id is taken out first. Moving A to 2 in
    // A, B, C, D gives B, C, A, D.
    dragOrder_.removeAt(from);
    dragOrder_.insert(to, draggedId_);
    applyJiggle();
    relayout(true);
}

void QuickStatsGrid::endDrag() {
    // Copied because the members are cleared before the result is reported.
    const QStringList dropped = dragOrder_;
    // The tile is looked up by draggedId_, so this has to come before the id is cleared.
    if (QuickStatEditTile* t = editTile(draggedId_)) t->setPlaceholder(false);
    dragOrder_.clear();
    draggedId_.clear();
    if (dragCopy_) dragCopy_->deleteLater();
    dragCopy_ = nullptr;
    applyJiggle();
    // With dragOrder_ empty the tiles head back to the shown order. If the drop is accepted, new
    // options redirect them; if not, they slide home.
    relayout(true);
    // An unchanged order is not reported. The call comes after all drag state is cleared because
    // it can lead straight back into setOptions, where a leftover draggedId_ would pass for a
    // running drag.
    if (!dropped.isEmpty() && dropped.join(',') != shownIds().join(',') && options_.operations)
        options_.operations->setQuickStats(dropped);
}

}  // namespace qw
