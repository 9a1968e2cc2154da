/*
 * Small widgets that the sheets put together: a toggle with a turning arrow, a swipe-to-close
 * wrapper, an optional mark, a number with rolling digits and a settings row. The three animated
 * ones share a pattern: a QVariantAnimation moves a value, each tick asks for a repaint, and
 * painting reads that value; with reduced motion they go straight to the end state. The swipe
 * wrapper collects mouse positions instead and decides on release by distance or speed. Colours
 * are looked up while painting or refreshed through followTheme, so these widgets need no
 * rebuilding on a theme change.
 */
#include "ui/sheets/small_pieces.h"

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/ui_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

using namespace SheetMetrics;

// --- QuickFormExtra ---

namespace {
constexpr int extraTurnMs = 220;
// sizeHint and paintBox both build on these three distances; a change made in only one of them
// would cut the label or leave it off balance.
constexpr double extraPadH = Spacing::sm;
constexpr double extraPadV = Spacing::xsPlus;
constexpr double extraIconGap = Spacing::xs;
}  // namespace

// turn_ starts at the value that fits the open state, so a toggle created open shows its arrow
// turned without an animation.
QuickFormExtra::QuickFormExtra(bool open, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent),
      open_(open),
      turn_(open ? 1.0 : 0.0),
      label_(translate(QStringLiteral("quick_add.more_fields"))),
      anim_(new QVariantAnimation(this)) {
    // Makes Qt repaint the widget when the pointer enters or leaves; paintBox needs that, as it
    // asks underMouse for the hover fill.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
    // A tap only runs the callback. The arrow turns when the owner answers with setOpen.
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    anim_->setDuration(extraTurnMs);
    anim_->setEasingCurve(Motion::easeOutCubic());
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        turn_ = v.toDouble();
        update();
    });
}

// Asking for the state it already has does nothing, so a running turn is not restarted.
void QuickFormExtra::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    anim_->stop();
    const double target = open ? 1.0 : 0.0;
    if (Motion::reduced()) {
        turn_ = target;
        update();
        return;
    }
    // Starts from where the arrow is now, not from the other end: closing at a turn of 0.4 runs
    // from 0.4 to 0, without a jump.
    anim_->setStartValue(turn_);
    anim_->setEndValue(target);
    anim_->start();
}

QSize QuickFormExtra::sizeHint() const {
    const TextStyle style = AppTextStyles::labelLarge();
    const double text = QFontMetricsF(style.font()).horizontalAdvance(label_);
    const double w = extraPadH * 2 + IconSize::sm + extraIconGap + text;
    const double h = std::max<double>(IconSize::sm, style.lineHeightPx()) + extraPadV * 2;
    // Rounded up, since a fraction of a pixel lost here could cut off the end of the label.
    return {int(std::ceil(w)), int(std::ceil(h))};
}

CornerRadii QuickFormExtra::boxRadius() const { return CornerRadii::all(Radius::control); }

QColor QuickFormExtra::rippleColor() const {
    QColor c = Palette::primary();
    c.setAlphaF(0.16);
    return c;
}

void QuickFormExtra::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        QColor hover = Palette::primary();
        hover.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(box, Radius::control, Radius::control);
    }
    const QColor colour = Palette::primary();
    const QRectF icon(box.left() + extraPadH, box.center().y() - IconSize::sm / 2.0, IconSize::sm, IconSize::sm);
    p.save();
    // Rotation works around the origin, so the icon's centre is moved there first and back
    // afterwards. A turn of 0.5 gives 90 degrees, a turn of 1 points the arrow up.
    p.translate(icon.center());
    p.rotate(180 * turn_);
    p.translate(-icon.center());
    AppIcons::paint(p, icon, QStringLiteral("expand_more"), colour);
    // Ends the rotation before the label is drawn; without it the text would turn along with the
    // arrow.
    p.restore();
    const TextStyle style = AppTextStyles::labelLarge();
    p.setFont(style.font());
    p.setPen(colour);
    // The label gets what is left of the box after the left padding, the icon and the gap.
    const QRectF text(icon.right() + extraIconGap, box.top(), box.right() - icon.right() - extraIconGap, box.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// --- SwipeDownToClose ---

namespace {
constexpr qint64 speedWindowMs = 100;  // the release speed looks this far back
}

SwipeDownToClose::SwipeDownToClose(QWidget* child, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (child) lay->addWidget(child);
}

void SwipeDownToClose::dragStart() { distance_ = 0; }
// Signed, so moving back up takes distance away: 50 down and then 20 up counts as 30.
void SwipeDownToClose::dragUpdate(double dy) { distance_ += dy; }

// Either limit is enough by itself: a long slow drag closes by distance, a short flick by speed.
// Both must be exceeded, not just reached. Downward is positive, so an upward fling never counts
// as fast enough.
bool SwipeDownToClose::closes(double distance, double velocity) {
    return distance > swipeCloseDistance || velocity > swipeCloseSpeed;
}

void SwipeDownToClose::dragEnd(double velocity) {
    const bool close = closes(distance_, velocity);
    // Cleared before the callback runs, so whatever the callback does, the wrapper is already
    // ready for the next drag.
    distance_ = 0;
    if (close && onClose_) onClose_();
}

// Global positions are used because local ones would shift if the widget moved under the pointer.
// The base handler is not called: it would ignore the press, and the moves that follow would then
// go to the parent.
void SwipeDownToClose::mousePressEvent(QMouseEvent* e) {
    dragging_ = true;
    lastY_ = e->globalPosition().y();
    track_ = {{qint64(e->timestamp()), lastY_}};
    dragStart();
}

void SwipeDownToClose::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const double y = e->globalPosition().y();
    dragUpdate(y - lastY_);
    lastY_ = y;
    // The loop below trims samples older than the window but leaves at least two, so a pointer
    // that moves rarely still has a stretch to measure.
    track_.append({qint64(e->timestamp()), y});
    while (track_.size() > 2 && track_.last().first - track_.first().first > speedWindowMs) track_.removeFirst();
}

void SwipeDownToClose::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_) return;
    dragging_ = false;
    const double y = e->globalPosition().y();
    // The release may lie further on than the last move, so its last step counts towards the
    // distance as well.
    dragUpdate(y - lastY_);
    const qint64 at = qint64(e->timestamp());
    track_.append({at, y});
    // Held still before letting go: the speed is that of the last window only, so no fling.
    while (track_.size() > 2 && at - track_[1].first >= speedWindowMs) track_.removeFirst();
    // Say samples at 0, 50 and 60 ms are followed by a release at 300 ms in the same place: the
    // samples at 0 and 50 are dropped, and the speed is measured from 60 to 300 ms, which gives 0.
    // Had the pointer moved 60 px within 80 ms up to the release, it would be 750 px per second.
    const auto& first = track_.first();
    const double dt = double(track_.last().first - first.first) / 1000.0;
    // Equal timestamps give a speed of 0 rather than a division by zero; the distance alone then
    // decides.
    const double velocity = dt > 0 ? (y - first.second) / dt : 0;
    dragEnd(velocity);
}

// --- OptionalLabel ---

QString optionalMark() { return QStringLiteral("(") + uiText(QStringLiteral("common.optional")) + QStringLiteral(")"); }

QString labelWithOptional(const QString& label) { return label + QLatin1Char(' ') + optionalMark(); }

OptionalLabel::OptionalLabel(QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, optionalLabelBelow);
    col->setSpacing(0);
    label_ = new AppText(optionalMark(), style(), 0, this);
    col->addWidget(label_);
    // The label holds the colour it was given, so a theme change has to hand it a newly built
    // style.
    followTheme(this, [this] { label_->setStyle(style()); });
}

// Built anew on each call so that the colour comes from the palette in force at that moment.
TextStyle OptionalLabel::style() {
    return AppTextStyles::labelMedium().withWeight(500).withColor(Palette::textSecondary());
}

// --- RollingNumber ---

RollingNumber::RollingNumber(long long value, TextStyle style, QWidget* parent)
    : QWidget(parent), value_(value), style_(std::move(style)), roll_(new QVariantAnimation(this)) {
    roll_->setStartValue(0.0);
    roll_->setEndValue(1.0);
    roll_->setDuration(rollMs);
    connect(roll_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // At the end the old digits are forgotten, so the cells are drawn plainly until the next
    // change.
    connect(roll_, &QVariantAnimation::finished, this, [this] {
        for (Cell& c : cells_) c.previous.reset(), c.entering = false;
        update();
    });
    const QString text = QString::number(value);
    // A key is the position counted from the right, then the character: 120 gives 2:1, 1:2 and
    // 0:0. Counting from the right keeps units over units when the number gains or loses a digit.
    // A minus sign takes a cell like any digit.
    for (int i = 0; i < text.size(); ++i)
        cells_.append({QString::number(text.size() - 1 - i) + QLatin1Char(':') + text[i], text[i], {}, false});
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RollingNumber::setValue(long long value) {
    if (value == value_) return;
    // Must be compared before value_ is overwritten; it decides whether digits roll up or down.
    goingUp_ = value_ < value;
    value_ = value;
    const QString text = QString::number(value);
    QList<Cell> next;
    // From 129 to 130 the 1 keeps its key and stands still, while 3 replaces 2 and 0 replaces 9.
    // From 99 to 100 the new leading 1 has no old cell and rolls in alone. From 100 to 99 the
    // leading 1 has no new cell and disappears at once.
    for (int i = 0; i < text.size(); ++i) {
        const int fromRight = int(text.size()) - 1 - i;
        Cell c{QString::number(fromRight) + QLatin1Char(':') + text[i], text[i], {}, false};
        // The cell at the same position from the right, if the old number had one.
        const int oldIndex = int(cells_.size()) - 1 - fromRight;
        const Cell* old = oldIndex >= 0 && oldIndex < cells_.size() ? &cells_[oldIndex] : nullptr;
        if (!old || old->key != c.key) {
            // Only changed positions roll. If a roll is still running, the digit that was coming
            // in becomes the one that leaves; the one before it is dropped.
            c.entering = true;
            if (old) c.previous = old->ch;
        }
        next.append(c);
    }
    // Replaced only after the loop, because old points into cells_ and the positions are worked
    // out from its old length.
    cells_ = next;
    // The width follows the number of cells, so a gained or lost digit needs a new layout.
    updateGeometry();
    if (Motion::reduced()) {
        for (Cell& c : cells_) c.previous.reset(), c.entering = false;
        update();
        return;
    }
    // start does nothing on a running animation, so it is stopped first to begin again at 0.
    // Stopping by hand does not emit finished, and the entering marks just set are therefore not
    // cleared.
    roll_->stop();
    roll_->start();
}

QStringList RollingNumber::cellKeys() const {
    QStringList keys;
    for (const Cell& c : cells_) keys << c.key;
    return keys;
}

// Empty at rest; during a roll it lists the positions whose digit changed.
QStringList RollingNumber::rollingKeys() const {
    QStringList keys;
    if (!rolling()) return keys;
    for (const Cell& c : cells_)
        if (c.entering) keys << c.key;
    return keys;
}

bool RollingNumber::rolling() const { return roll_->state() == QAbstractAnimation::Running; }

double RollingNumber::cellWidth() const {
    // Every digit as wide as the widest, so the number does not jitter as it rolls.
    const QFontMetricsF fm(style_.font());
    // The minus sign is measured too, since it sits in a cell of the same width.
    double w = fm.horizontalAdvance(QLatin1Char('-'));
    for (char d = '0'; d <= '9'; ++d) w = std::max(w, fm.horizontalAdvance(QLatin1Char(d)));
    return w;
}

QSize RollingNumber::sizeHint() const {
    // Three cells of 7.4 px make 22.2 and are rounded up to 23, so the last digit is not cut.
    return QSize(int(std::ceil(cellWidth() * cells_.size())), int(std::ceil(style_.lineHeightPx())));
}

void RollingNumber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(style_.font());
    const QColor color = style_.colorOr(Palette::textPrimary());
    const double w = cellWidth(), h = height();
    const double t = rolling() ? roll_->currentValue().toDouble() : 1.0;
    // The two curves differ on purpose: the new digit arrives fast and settles, while the old one
    // starts slowly and speeds up as it leaves.
    const double in = Motion::easeOutCubic().valueForProgress(t);
    const double out = Motion::cubic(0.55, 0.055, 0.675, 0.19).valueForProgress(t);
    const double dir = goingUp_ ? 1 : -1;  // new text comes from below when going up
    for (int i = 0; i < cells_.size(); ++i) {
        const Cell& c = cells_[i];
        const QRectF cell(i * w, 0, w, h);
        p.save();
        // Each cell clips its own digits, so a digit on its way in or out shows only within its
        // cell; the restore at the end of the pass lifts the clip for the next one.
        p.setClipRect(cell);
        if (c.entering && rolling()) {
            if (c.previous) {
                p.setPen(withAlpha(color, 1 - out));
                // Going up in a cell 20 px high, the old digit is 10 px above its place when out
                // is 0.5, and the new one 10 px below its place when in is 0.5. Going down mirrors
                // both.
                p.drawText(cell.translated(0, -dir * h * out), Qt::AlignCenter, QString(*c.previous));
            }
            p.setPen(withAlpha(color, in));
            p.drawText(cell.translated(0, dir * h * (1 - in)), Qt::AlignCenter, QString(c.ch));
        } else {
            p.setPen(color);
            p.drawText(cell, Qt::AlignCenter, QString(c.ch));
        }
        p.restore();
    }
}

// --- SettingsTile ---

namespace {
QColor tileIconColor(bool destructive) { return destructive ? Palette::danger() : Palette::primary(); }
QColor tileTitleColor(bool destructive) { return destructive ? Palette::danger() : Palette::textPrimary(); }

// The icon in its tinted box, in the colour of the current theme.
class TileIconBox : public QWidget {
public:
    TileIconBox(QString icon, bool destructive, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), destructive_(destructive) {
        setFixedSize(tileIconBox, tileIconBox);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor color = tileIconColor(destructive_);
        p.setBrush(withAlpha(color, 0.10));
        p.drawRoundedRect(QRectF(rect()), tileIconBoxRadius, tileIconBoxRadius);
        const QRectF icon((width() - tileIcon) / 2.0, (height() - tileIcon) / 2.0, tileIcon, tileIcon);
        AppIcons::paint(p, icon, icon_, color);
    }

private:
    QString icon_;
    bool destructive_;
};

class Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent) { setFixedSize(tileChevron, tileChevron); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        AppIcons::paint(p, QRectF(rect()), QStringLiteral("chevron_right_rounded"), Palette::textSecondary(),
                        layoutDirection());
    }
};

// The row's content with the hover fill behind it.
class TileRow : public QWidget {
public:
    // Created without a parent; the tile pointer is only used to read the hover strength when
    // painting, and the row does not own the tile.
    TileRow(SettingsTile* tile) : QWidget(nullptr), tile_(tile) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // The strength serves directly as the fill's opacity, so at 0 there is nothing to draw.
        if (tile_->hoverFill() <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Palette::raised(), tile_->hoverFill()));
        p.drawRoundedRect(QRectF(rect()), tileRadius, tileRadius);
    }

private:
    SettingsTile* tile_;
};
}  // namespace

// The options decide which parts exist: a subtitle view takes precedence over a subtitle text, and
// a trailing widget over the chevron, which appears only on a row that can be tapped. Parts left
// out stay null, and restyle checks for that.
SettingsTile::SettingsTile(SettingsTileOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), fade_(new QVariantAnimation(this)) {
    auto* row = new TileRow(this);
    row_ = row;
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(tileSideInset, tileVertical, tileSideInset, tileVertical);
    lay->setSpacing(0);
    iconBox_ = new TileIconBox(options_.icon, options_.destructive, row);
    lay->addWidget(iconBox_, 0, Qt::AlignVCenter);
    lay->addSpacing(tileIconGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch(1);  // centred beside the icon box
    title_ = new AppText(options_.title, titleStyle(), 0, row);
    texts->addWidget(title_);
    if (options_.subtitleView) {
        texts->addSpacing(tileSubtitleGap);
        // The row becomes the parent of the view passed in, and so its owner; the trailing widget
        // is treated the same way below.
        options_.subtitleView->setParent(row);
        texts->addWidget(options_.subtitleView);
    } else if (options_.subtitle) {
        texts->addSpacing(tileSubtitleGap);
        subtitle_ = new AppText(*options_.subtitle, AppTextStyles::hint(), 2, row);
        texts->addWidget(subtitle_);
    }
    texts->addStretch(1);
    lay->addLayout(texts, 1);
    if (options_.trailing) {
        options_.trailing->setParent(row);
        lay->addWidget(options_.trailing, 0, Qt::AlignVCenter);
    } else if (options_.onTap) {
        chevron_ = new Chevron(row);
        lay->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
    surface_ = new TappableSurface(row, options_.onTap, {}, tileRadius, this);
    // Rows with a chevron show focus through their own look; only the others draw the ring.
    surface_->setShowFocusRing(!showsChevron());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);

    // The hosts of these rows are not all rebuilt on a theme change, so the row follows it.
    followTheme(this, [this] { restyle(); });

    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(tileHoverFadeMs);
    // The fill is painted by the row, not by the tile, so it is the row that must be repainted.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fill_ = v.toDouble();
        row_->update();
    });
}

TextStyle SettingsTile::titleStyle() const {
    return AppTextStyles::bodySmall().withColor(tileTitleColor(options_.destructive));
}

// The texts hold their colours and need new styles, while the icon box, chevron and row read
// theirs when painting and only need a repaint. A subtitle view or trailing widget that was passed
// in is not touched here and has to follow the theme by itself.
void SettingsTile::restyle() {
    title_->setStyle(titleStyle());
    if (subtitle_) subtitle_->setStyle(AppTextStyles::hint());
    iconBox_->update();
    if (chevron_) chevron_->update();
    row_->update();
}

bool SettingsTile::showsChevron() const { return chevron_ != nullptr; }

void SettingsTile::enterEvent(QEnterEvent*) {
    hovered_ = true;
    if (Motion::reduced()) {
        fill_ = 1;
        row_->update();
        return;
    }
    // The fade runs from 0 each time, which matches the fill that leaveEvent leaves behind.
    fade_->start();
}

void SettingsTile::leaveEvent(QEvent*) {
    // The fill goes at once.
    hovered_ = false;
    // Stopped before the fill is cleared; a fade left running would raise it again on its next
    // tick, with the pointer already gone.
    fade_->stop();
    fill_ = 0;
    row_->update();
}

}  // namespace qw
