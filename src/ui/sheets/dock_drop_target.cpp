/*
 * Turns a drag over the dock into an insertion position and reports the drop to the owner.
 * willAccept lets a drag in or refuses it, moves update the slot, and the drop passes key and slot
 * to onInsert; the entries held here change when setOptions brings a new list. The slot is the
 * shared state: whether it is set decides the border's target look, and setSlot is the one place
 * that changes it. Mouse and wheel events take a separate path through passBehind, which may hand
 * them to the widget underneath.
 */
#include "ui/sheets/dock_drop_target.h"

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/brand_gradient.h"
#include "ui/paint_util.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace qw {

using namespace SheetMetrics;

QString dockEntryKey(const QString& menuKey) { return menuKey.section(QLatin1Char('.'), -1); }

// With n other entries there are n + 1 places to land, so the width is cut into n + 1 equal cells.
// For width 400 and n = 3 a cell is 100 and x = 250 gives slot 2, or 3 - 2 = 1 in right-to-left
// text. A box without width yields n before mirroring.
int dockInsertionSlot(double x, double width, int n, Qt::LayoutDirection direction) {
    int slot = n;
    if (width > 0) {
        const double cell = width / (n + 1);
        // The clamp covers positions outside the box: x = -5 gives 0, and x = 400 in the example
        // gives cell 4, which becomes 3.
        slot = int(std::clamp(std::floor(x / cell), 0.0, double(n)));
    }
    return direction == Qt::RightToLeft ? n - slot : slot;
}

// The factor 1 - v lets the swings die down to zero at v = 1, so the bar comes to rest exactly in
// its place.
double dockShakeOffset(double v) {
    return std::sin(std::numbers::pi * 2 * dockShakeSwings * v) * dockShakeAmplitude * (1 - v);
}

DashboardDockEditor::DashboardDockEditor(DockEditorOptions options, QWidget* content, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), content_(content) {
    setAcceptDrops(true);
    if (!content) content = new QWidget;
    content_ = content;
    surface_ = new TappableSurface(content, {}, {}, dockRadius, this);
    surface_->setShowFocusRing(true);
    // The surface is the bar's square box: its corners outside the rounded bar pass presses on.
    surface_->installEventFilter(this);
    // The animation carries progress from 0 to 1, not a colour or width, so one timer drives
    // opacity and width together from wherever they stood.
    border_ = new QVariantAnimation(this);
    border_->setStartValue(0.0);
    border_->setEndValue(1.0);
    border_->setDuration(dockBorderMs);
    connect(border_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        shownOpacity_ = fromOpacity_ + (borderOpacity() - fromOpacity_) * t;
        shownWidth_ = fromWidth_ + (borderWidth() - fromWidth_) * t;
        update();
    });
    // The shown values start at their targets, so the setOptions call below finds nothing to
    // animate and a new dock appears with its border settled.
    shownOpacity_ = borderOpacity();
    shownWidth_ = borderWidth();
    setOptions(options_);
}

// Leaves the slot alone, so new options arriving during a drag keep the hover border and the
// marker position.
void DashboardDockEditor::setOptions(DockEditorOptions options) {
    options_ = std::move(options);
    // A long press starts editing; while editing it does nothing.
    surface_->setOnLongPress(options_.editing ? std::function<void()>() : options_.onEnterEditing);
    animateBorder();
}

// Hovering outranks editing: while a slot is set, the hover opacity applies in both modes.
double DashboardDockEditor::borderOpacity() const {
    if (hovering()) return dockBorderOpacityHover;
    return options_.editing ? dockBorderOpacityEditing : 0.0;
}

double DashboardDockEditor::borderWidth() const { return hovering() ? dockBorderHover : dockBorder; }

// Starts from the values on screen, not from the old target, so a change in the middle of a fade
// goes on without a jump. Call it after the state behind borderOpacity and borderWidth has
// changed.
void DashboardDockEditor::animateBorder() {
    if (std::abs(shownOpacity_ - borderOpacity()) < 1e-9 && std::abs(shownWidth_ - borderWidth()) < 1e-9) return;
    fromOpacity_ = shownOpacity_;
    fromWidth_ = shownWidth_;
    // Stopped before the reduced motion branch too, or a fade still running would overwrite the
    // values set there.
    border_->stop();
    if (options_.reducedMotion) {
        shownOpacity_ = borderOpacity();
        shownWidth_ = borderWidth();
        update();
        return;
    }
    border_->start();
}

// Zero before the first refusal, when no animation exists yet, and zero again after a finished
// shake, whose last value is 1.
double DashboardDockEditor::shakeOffset() const {
    return shake_ ? dockShakeOffset(shake_->currentValue().toDouble()) : 0;
}

bool DashboardDockEditor::shaking() const { return shake_ && shake_->state() == QAbstractAnimation::Running; }

// Counts the entries apart from the dragged one. The key must be the short form from dockEntryKey;
// a full menu key with dots would match nothing. A result below the list's size means the entry is
// already in the dock.
int DashboardDockEditor::otherEntries(const QString& key) const {
    return int(std::count_if(options_.entries.begin(), options_.entries.end(),
                             [&](const QString& e) { return dockEntryKey(e) != key; }));
}

// Falls back to n, the place after the last entry, when the content is gone, hidden or has no
// width to measure against.
int DashboardDockEditor::slotAt(const QString& key, const QPoint& global) const {
    const int n = otherEntries(key);
    if (!content_ || !content_->isVisible() || content_->width() <= 0) return n;
    const QPoint local = content_->mapFromGlobal(global);
    return dockInsertionSlot(local.x(), content_->width(), n, layoutDirection());
}

void DashboardDockEditor::haptic(Haptics::Kind kind) { Haptics::play(kind); }

bool DashboardDockEditor::willAccept(const QString& key) {
    const bool inDock = otherEntries(key) < options_.entries.size();
    // An entry already in the dock may move within a full one, since that does not raise the
    // count.
    if (inDock || options_.entries.size() < dockMaxEntries) return true;
    haptic(Haptics::Kind::medium);
    if (!options_.reducedMotion) {
        if (!shake_) {
            shake_ = new QVariantAnimation(this);
            shake_->setStartValue(0.0);
            shake_->setEndValue(1.0);
            shake_->setDuration(dockShakeMs);
            // Each step moves the surface as well as the painted bar, so the entries shake along
            // with it.
            connect(shake_, &QVariantAnimation::valueChanged, this, [this] { placeContent(); });
        }
        // A second refusal during a shake restarts it from the beginning.
        shake_->stop();
        shake_->start();
    }
    const QStringList args{QString::number(dockMaxEntries)};
    showToast(this, translateArgs(QStringLiteral("dashboard.dock_full"), args), ToastType::info);
    return false;
}

// Takes the top-left corner of the carried tile and adds dockFeedbackHold to get back to the
// pointer, which is what picks the slot.
void DashboardDockEditor::dragMovedTo(const QString& key, const QPoint& feedbackTopLeftGlobal) {
    const bool inDock = otherEntries(key) < options_.entries.size();
    if (!inDock && options_.entries.size() >= dockMaxEntries) return;
    const int slot = slotAt(key, feedbackTopLeftGlobal + QPoint(dockFeedbackHold, dockFeedbackHold));
    // Moves within one cell end here, so the repaint, the signal and the click happen on a change
    // of slot and not on every pointer move.
    if (slot_ == slot) return;
    // Arriving over the dock gives no click, because no slot was set before; moving from one slot
    // to another does.
    if (slot_) haptic(Haptics::Kind::click);
    setSlot(slot);
}

void DashboardDockEditor::dragLeft() {
    if (slot_) setSlot(std::nullopt);
}

void DashboardDockEditor::accept(const QString& key) {
    // The slot is read before it is cleared. A drop without an earlier move has none and goes
    // after the last of the other entries.
    const int position = slot_.value_or(otherEntries(key));
    setSlot(std::nullopt);
    if (options_.onInsert) options_.onInsert(key, position);
}

void DashboardDockEditor::setSlot(std::optional<int> slot) {
    // Stored before animateBorder runs, since the border's targets are worked out from whether a
    // slot is set.
    slot_ = slot;
    ++slotRepaints_;
    animateBorder();
    update();
    emit insertionSlotChanged();
}

QRectF DashboardDockEditor::barBox() const {
    // The bar inside the room its shadow needs, shifted by the shake.
    return QRectF(rect())
        .marginsRemoved(QMarginsF(dockShadowSide, dockShadowAbove, dockShadowSide, dockShadowBelow))
        .translated(shakeOffset(), 0);
}

// The inverse of barBox: with the shadow margins taken off again, a bar of exactly dockBarHeight
// remains.
QSize DashboardDockEditor::sizeHint() const {
    return QSize(dockShadowSide * 2 + 4 * dockBarHeight, dockShadowAbove + dockBarHeight + dockShadowBelow);
}

void DashboardDockEditor::placeContent() {
    // Rounded outwards to whole pixels, so the surface covers the whole bar even while the shake
    // gives it a fractional position.
    surface_->setGeometry(barBox().toAlignedRect());
    update();
}

void DashboardDockEditor::resizeEvent(QResizeEvent*) { placeContent(); }

// Returns the deepest widget under the point, or the window itself if no child is there. There is
// nothing behind when the dock is its own window, hence the null result.
QWidget* DashboardDockEditor::widgetBehind(const QPointF& global) {
    QWidget* top = window();
    if (top == this) return nullptr;
    // Hidden from the hit test for a moment, the bar and its children are looked through.
    const bool was = testAttribute(Qt::WA_TransparentForMouseEvents);
    // The earlier value is put back right after the lookup; left on, the attribute would keep the
    // mouse from reaching the dock at all.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* hit = top->childAt(top->mapFromGlobal(global).toPoint());
    setAttribute(Qt::WA_TransparentForMouseEvents, was);
    return hit ? hit : top;
}

// The press decides for the whole gesture: inside the rounded bar it stays here, outside it a
// target is remembered, and later moves and releases follow that target wherever the pointer goes.
bool DashboardDockEditor::passBehind(QWidget* receiver, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
        if (press) {
            QPainterPath bar;
            bar.addRoundedRect(barBox(), dockRadius, dockRadius);
            passTarget_.clear();
            // The receiver may be the surface, so its position is first mapped into the dock's
            // coordinates, in which barBox is given.
            if (bar.contains(receiver->mapTo(this, m->position()))) return false;
            passTarget_ = widgetBehind(m->globalPosition());
        }
        if (!passTarget_) return false;
        QPointer<QWidget> target = passTarget_;
        // Forgotten once the last button is up; while another is still held, the target goes on
        // receiving events. The local copy still delivers this release.
        if (e->type() == QEvent::MouseButtonRelease && m->buttons() == Qt::NoButton) passTarget_.clear();
        if (target) {
            QMouseEvent copy(e->type(), target->mapFromGlobal(m->globalPosition()),
                             target->window()->mapFromGlobal(m->globalPosition()), m->globalPosition(), m->button(),
                             m->buttons(), m->modifiers(), m->pointingDevice());
            QCoreApplication::sendEvent(target, &copy);
        }
        e->accept();
        return true;
    }
    case QEvent::Wheel: {
        // The page scrolls under the bar.
        auto* w = static_cast<QWheelEvent*>(e);
        QWidget* target = widgetBehind(w->globalPosition());
        if (!target) return false;
        // A wheel event that was sent, not taken from the window, is not passed up by Qt:
        // it goes up from the widget behind as the window's own would.
        bool taken = false;
        // A handler may delete the widget it runs in, so the pointer is guarded and checked again
        // before the step to the parent.
        for (QPointer<QWidget> at = target; at && !taken; at = at->parentWidget()) {
            QWheelEvent copy(at->mapFromGlobal(w->globalPosition()), w->globalPosition(), w->pixelDelta(),
                             w->angleDelta(), w->buttons(), w->modifiers(), w->phase(), w->inverted(), w->source(),
                             w->pointingDevice());
            QCoreApplication::sendEvent(at, &copy);
            taken = copy.isAccepted();
            // The climb ends at the window, or at a widget that asks for mouse events not to go to
            // its parents.
            if (!at || at->isWindow() || at->testAttribute(Qt::WA_NoMousePropagation)) break;
        }
        e->setAccepted(taken);
        return true;
    }
    default: return false;
    }
}

bool DashboardDockEditor::event(QEvent* e) { return passBehind(this, e) || QWidget::event(e); }

bool DashboardDockEditor::eventFilter(QObject* watched, QEvent* e) {
    // Only presses that start on the surface's own square corners; the wheel bubbles up to event().
    if (watched == surface_ && e->type() != QEvent::Wheel && passBehind(surface_, e)) return true;
    return QWidget::eventFilter(watched, e);
}

void DashboardDockEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = barBox();
    for (const BoxShadow& s : raisedCardShadows()) paintBoxShadow(p, box, dockRadius, s);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary());
    p.drawRoundedRect(box, dockRadius, dockRadius);
    if (shownOpacity_ > 0) {
        const double w = shownWidth_;
        p.setPen(QPen(withAlpha(Palette::onAccent(), shownOpacity_), w));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width so the stroke's outer edge meets the bar's edge: a 1.5
        // wide pen moves the path in by 0.75 and takes 0.75 off the radius.
        p.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), dockRadius - w / 2, dockRadius - w / 2);
    }
}

std::optional<QString> draggedDockKey(const QMimeData* mime) {
    if (!mime || !mime->hasText()) return std::nullopt;
    return mime->text();
}

// The refusal is made here, so its shake and toast come once per entry into the dock and not with
// every move.
void DashboardDockEditor::dragEnterEvent(QDragEnterEvent* e) {
    const auto key = draggedDockKey(e->mimeData());
    if (key && willAccept(*key)) {
        e->acceptProposedAction();
        return;
    }
    e->ignore();
}

void DashboardDockEditor::dragMoveEvent(QDragMoveEvent* e) {
    const auto key = draggedDockKey(e->mimeData());
    if (!key) return e->ignore();
    // Subtracts the hold that dragMovedTo adds again, so both callers can speak in terms of the
    // tile's corner.
    dragMovedTo(*key, mapToGlobal(e->position().toPoint()) - QPoint(dockFeedbackHold, dockFeedbackHold));
    e->acceptProposedAction();
}

void DashboardDockEditor::dragLeaveEvent(QDragLeaveEvent*) { dragLeft(); }

void DashboardDockEditor::dropEvent(QDropEvent* e) {
    const auto key = draggedDockKey(e->mimeData());
    if (!key) return e->ignore();
    // Qt sends no leave event after a drop, so it is accept that clears the slot here.
    accept(*key);
    e->acceptProposedAction();
}

DockDragFeedback::DockDragFeedback(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon) {
    // Lets what lies below show through outside the tile's rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
}

QSize DockDragFeedback::sizeHint() const { return QSize(2 * dockFeedbackHold, 2 * dockFeedbackHold); }

void DockDragFeedback::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outer half of the border, which would otherwise be cut off at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(withAlpha(Palette::onAccent(), dockBorderOpacityHover), dockBorder));
    p.setBrush(Palette::primary());
    p.drawRoundedRect(box, dockRadius, dockRadius);
    const QRectF icon(box.center() - QPointF(dockFeedbackIcon, dockFeedbackIcon) / 2,
                      QSizeF(dockFeedbackIcon, dockFeedbackIcon));
    AppIcons::paint(p, icon, icon_, Palette::onAccent());
}

QPixmap DockDragFeedback::pixmap(const QString& icon, qreal devicePixelRatio) {
    DockDragFeedback tile(icon);
    // Sized in device pixels and then marked with the ratio: at ratio 2 a tile 80 wide gets 160
    // pixels but still counts as 80.
    QPixmap out(tile.size() * devicePixelRatio);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    // Leaving out the window background flag keeps the corners as transparent as the fill made
    // them.
    tile.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

}  // namespace qw
