/*
 * Steers the keyboard focus for the whole application through one event filter. eventFilter sees a
 * key press at the focused control and passes it to moveFocus, switchZone, escape or
 * sparkShortcut; a true result consumes the key, a false one lets the control handle it. Zones are
 * registered in a list shared by this file and looked up afresh for each move. Focus changes are
 * recorded as they happen, so that escape can return to the previous control. After a move,
 * afterMove places the caret and scrolls the target into view.
 */
#include "app/keyboard_layer.h"

#include "ui/app_router.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QEasingCurve>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>
#include <limits>

namespace qw {

namespace {

// The region is not owned; the guarded pointer turns null when the widget is destroyed. An empty
// firstFocus is allowed.
struct ZoneEntry {
    KeyboardZoneKind kind;
    QPointer<QWidget> region;
    std::function<QWidget*()> firstFocus;
};

QList<ZoneEntry>& zoneList() {
    static QList<ZoneEntry> zones;
    return zones;
}

void pruneZones() {
    zoneList().removeIf([](const ZoneEntry& z) { return z.region.isNull(); });
}

// The region counts as part of itself and null arguments give false. isAncestorOf stops at window
// borders, so a dialog opened from a zone does not belong to it.
bool contains(QWidget* region, QWidget* w) { return region && w && (region == w || region->isAncestorOf(w)); }

// Where regions are nested, the one registered first wins.
std::optional<KeyboardZone> zoneOf(QWidget* w) {
    for (const KeyboardZone& z : keyboardZones())
        if (contains(z.region, w)) return z;
    return std::nullopt;
}

// Hidden regions are passed over, so several of one kind may be registered while just one is
// showing.
std::optional<KeyboardZone> zoneOfKind(KeyboardZoneKind kind) {
    for (const KeyboardZone& z : keyboardZones())
        if (z.kind == kind && z.region->isVisible()) return z;
    return std::nullopt;
}

// Begins with the control itself and returns the nearest grid area above it.
QWidget* gridAreaOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (isGridArea(p)) return p;
    return nullptr;
}

bool isTextField(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// A control with a focus proxy is left out because setFocus on it would land on the proxy instead.
bool canTakeFocus(QWidget* w) {
    return w && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// Focusable controls of the window in traversal order.
QList<QWidget*> traversalOrder(QWidget* window) {
    QList<QWidget*> out;
    if (!window) return out;
    // The focus chain is a ring, so the walk ends when it is back at the window, which is itself
    // not listed.
    QWidget* w = window->nextInFocusChain();
    while (w && w != window) {
        if (window->isAncestorOf(w) && canTakeFocus(w) && !out.contains(w)) out << w;
        w = w->nextInFocusChain();
    }
    return out;
}

// Window coordinates make controls with different parents comparable.
QRect rectIn(QWidget* w, QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// Considers just the controls lying wholly beyond the current edge in the direction, give or take
// a shared pixel line. A null scope searches the whole window; without a candidate the result is
// null.
QWidget* spatialNeighbour(QWidget* from, MoveDirection dir, QWidget* scope) {
    QWidget* window = from->window();
    const QRect cur = rectIn(from, window);
    QWidget* best = nullptr;
    double bestScore = std::numeric_limits<double>::max();
    for (QWidget* c : traversalOrder(window)) {
        if (c == from || (scope && !contains(scope, c))) continue;
        const QRect r = rectIn(c, window);
        double primary = 0, cross = 0;
        bool overlap = false;
        switch (dir) {
        case MoveDirection::left:
            if (r.right() > cur.left()) continue;
            // QRect::right() is left + width - 1, so a control at x 0 with width 100 and its
            // neighbour at x 100 are 1 apart.
            primary = cur.left() - r.right();
            overlap = r.top() < cur.bottom() && r.bottom() > cur.top();
            cross = std::abs(r.center().y() - cur.center().y());
            break;
        case MoveDirection::right:
            if (r.left() < cur.right()) continue;
            primary = r.left() - cur.right();
            overlap = r.top() < cur.bottom() && r.bottom() > cur.top();
            cross = std::abs(r.center().y() - cur.center().y());
            break;
        case MoveDirection::up:
            if (r.bottom() > cur.top()) continue;
            primary = cur.top() - r.bottom();
            overlap = r.left() < cur.right() && r.right() > cur.left();
            cross = std::abs(r.center().x() - cur.center().x());
            break;
        case MoveDirection::down:
            if (r.top() < cur.bottom()) continue;
            primary = r.top() - cur.bottom();
            overlap = r.left() < cur.right() && r.right() > cur.left();
            cross = std::abs(r.center().x() - cur.center().x());
            break;
        }
        // Controls in line with the current one win over those off to the side.
        const double score = (overlap ? 0 : 1e6) + primary * 4 + cross;
        // The comparison is strict, so on a tie the control earlier in the traversal order stays.
        // In line and 100 away scores 400; off to the side, 10 away with centres 50 apart, scores
        // 1,000,090 and loses.
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

bool rightToLeft(QWidget* w) { return w->layoutDirection() == Qt::RightToLeft; }

}  // namespace

// The region must not be null, since its destroyed signal is connected here. Registering a region
// again adds a second entry.
void registerKeyboardZone(QWidget* region, KeyboardZoneKind kind, std::function<QWidget*()> firstFocus) {
    pruneZones();
    zoneList().append({kind, region, std::move(firstFocus)});
    // Pruning waits for the event loop, so the list does not change in the middle of a widget's
    // destruction.
    QObject::connect(region, &QObject::destroyed, [] { QTimer::singleShot(0, [] { pruneZones(); }); });
}

// Returns copies and skips dead regions, which can linger until the delayed pruning has run.
QList<KeyboardZone> keyboardZones() {
    QList<KeyboardZone> out;
    for (const ZoneEntry& z : zoneList())
        if (z.region) out.append({z.kind, z.region, z.firstFocus});
    return out;
}

// May leave the focus where it was when nothing in the region can take it; callers that need to
// know compare the focus widget afterwards.
void focusZone(const KeyboardZone& zone) {
    if (!zone.region) return;
    QWidget* first = zone.firstFocus ? zone.firstFocus() : nullptr;
    if (canTakeFocus(first)) {
        first->setFocus(Qt::TabFocusReason);
        return;
    }
    // The region itself, or its first focusable control when the region cannot hold the focus.
    if (canTakeFocus(zone.region)) {
        zone.region->setFocus(Qt::TabFocusReason);
        return;
    }
    for (QWidget* w : traversalOrder(zone.region->window()))
        if (zone.region->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Needs an existing QApplication. A filter installed on it sees the events of the widgets in every
// window.
KeyboardLayer::KeyboardLayer(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &KeyboardLayer::onFocusChanged);
}

KeyboardLayer::~KeyboardLayer() { qApp->removeEventFilter(this); }

void KeyboardLayer::onFocusChanged(QWidget* old, QWidget* now) {
    // A null old widget, as when the application becomes active again, must not erase the control
    // remembered for escape.
    if (old) previousFocus_ = old;
    currentFocus_ = now;
}

// Tells whether an arrow key may leave the focused control or is still needed by its caret.
// Controls without text always let it go.
bool KeyboardLayer::moveFocusEnabled(MoveDirection dir) const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->property("qwComposing").toBool()) return false;
    const bool rtl = rightToLeft(focus);
    // Left leads to the start of the text, or Right in a right-to-left layout. In a five-character
    // left-to-right field, Left leaves at position 0 and Right at position 5; at 3 both move the
    // caret.
    const bool towardsStart = dir == MoveDirection::left ? !rtl : dir == MoveDirection::right ? rtl : false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        // With a selection the arrow belongs to the field, which uses it to drop the selection.
        if (line->hasSelectedText()) return false;
        if (dir == MoveDirection::up || dir == MoveDirection::down) return true;
        return towardsStart ? line->cursorPosition() == 0 : line->cursorPosition() == line->text().size();
    }
    auto textEdge = [&](QTextCursor cursor, auto* edit) {
        if (cursor.hasSelection()) return false;
        if (dir == MoveDirection::left || dir == MoveDirection::right)
            return towardsStart ? cursor.atStart() : cursor.atEnd();
        // A new cursor stands at the start of the document, which is the edge for Up; Down moves
        // it to the end.
        QTextCursor edge(edit->document());
        if (dir == MoveDirection::down) edge.movePosition(QTextCursor::End);
        // Comparing the carets' heights instead of block numbers also handles wrapped lines: Up
        // leaves from the first visual line only.
        const int y = edit->cursorRect(cursor).top();
        const int edgeY = edit->cursorRect(edge).top();
        return std::abs(y - edgeY) < 1;
    };
    if (auto* edit = qobject_cast<QTextEdit*>(focus)) return textEdge(edit->textCursor(), edit);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus)) return textEdge(edit->textCursor(), edit);
    return true;
}

// True means the key is used up, which can be so even when the focus stayed.
bool KeyboardLayer::moveFocus(MoveDirection dir) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (!moveFocusEnabled(dir)) return false;
    const bool rtl = rightToLeft(focus);
    // Direction in reading order, used for the fallback along the focus chain and for the focus
    // reason.
    const bool forward =
        dir == MoveDirection::down || (dir == MoveDirection::right && !rtl) || (dir == MoveDirection::left && rtl);
    const bool horizontal = dir == MoveDirection::left || dir == MoveDirection::right;
    QWidget* grid = gridAreaOf(focus);
    QWidget* target = nullptr;
    // Geometry decides Up and Down inside a grid, and Left and Right outside one. The other
    // combinations leave the target empty and follow the traversal order below.
    if (grid && !horizontal) {
        target = spatialNeighbour(focus, dir, grid);
    } else if (!grid && horizontal) {
        const auto zone = zoneOf(focus);
        target = spatialNeighbour(focus, dir, zone ? zone->region.data() : nullptr);
        if (!target && zone) {
            // The menu sits on the left (on the right in right-to-left text).
            const bool towardsMenu = (dir == MoveDirection::left) != rtl;
            std::optional<KeyboardZone> other;
            if (zone->kind == KeyboardZoneKind::ekran && towardsMenu) other = zoneOfKind(KeyboardZoneKind::menu);
            if (zone->kind == KeyboardZoneKind::menu && !towardsMenu) other = zoneOfKind(KeyboardZoneKind::ekran);
            if (other) {
                focusZone(*other);
                // focusZone reports nothing back, so a change of focus is the proof that it
                // worked. Otherwise the traversal order gets its turn.
                QWidget* now = QApplication::focusWidget();
                if (now && now != focus) {
                    afterMove(focus, now);
                    return true;
                }
            }
        }
    }
    if (!target) {
        const QList<QWidget*> order = traversalOrder(focus->window());
        const int i = int(order.indexOf(focus));
        // No wrapping: with five controls, forward from index 4 gives 5 and backward from 0 gives
        // -1, and both are refused. A control missing from the list also gives -1.
        const int next = i < 0 ? -1 : forward ? i + 1 : i - 1;
        if (next >= 0 && next < order.size()) target = order[next];
    }
    if (target && target != focus) {
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        afterMove(focus, target);
        return true;
    }
    // Nothing moved: a text field keeps the key so its caret does not move either, and a
    // button keeps it so the toolkit's own arrow handling does not wrap around. Lists and
    // other scrolling controls get it.
    return isTextField(focus) || qobject_cast<QAbstractButton*>(focus);
}

// Runs from the event loop, after the focus handlers. The target may be deleted by then, hence the
// guarded pointer; the old widget is merely compared, not dereferenced.
void KeyboardLayer::afterMove(QWidget* old, QWidget* now) {
    QPointer<QWidget> target(now);
    const int ms = scrollMs_;
    QTimer::singleShot(0, [target, old, ms] {
        if (!target) return;
        if (target != old) {
            // Focus by Tab selects the whole text of a line edit. Setting the caret clears that
            // selection, which would otherwise make moveFocusEnabled refuse the next arrow.
            if (auto* line = qobject_cast<QLineEdit*>(target.data())) line->setCursorPosition(line->text().size());
            if (auto* edit = qobject_cast<QTextEdit*>(target.data())) edit->moveCursor(QTextCursor::End);
            if (auto* edit = qobject_cast<QPlainTextEdit*>(target.data())) edit->moveCursor(QTextCursor::End);
        }
        scrollIntoViewIfNeeded(target, ms);
    });
}

// Without a zone around the focus, or without a visible counterpart, it returns false and Tab
// keeps its normal effect.
bool KeyboardLayer::switchZone() {
    QWidget* focus = QApplication::focusWidget();
    const auto zone = zoneOf(focus);
    if (!zone) return false;
    const auto other =
        zoneOfKind(zone->kind == KeyboardZoneKind::menu ? KeyboardZoneKind::ekran : KeyboardZoneKind::menu);
    if (!other) return false;
    focusZone(*other);
    if (QWidget* now = QApplication::focusWidget()) afterMove(focus, now);
    return true;
}

// Decides without changing anything; escape() carries the decision out. The order matters:
// composition first, then dialogs and popups, then the page.
EscapeMode KeyboardLayer::escapeMode() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return EscapeMode::yok;
    // A composition under way keeps the key for the input method.
    if (focus->property("qwComposing").toBool()) return EscapeMode::yok;
    QWidget* window = focus->window();
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        // A dialog counts as dismissible unless the property is set to false.
        const QVariant d = dialog->property("qwDismissible");
        return (d.isValid() && !d.toBool()) ? EscapeMode::yok : EscapeMode::kapat;
    }
    if (window->windowFlags().testFlag(Qt::Popup)) return EscapeMode::kapat;
    if (router_) {
        QWidget* page = router_->currentPage();
        // With a router, Escape acts only for a focus inside the current page, so one in the menu
        // gives yok.
        if (!page || !contains(page, focus)) return EscapeMode::yok;
    }
    // Checked before the router, so Escape in a text field leaves the field first and does not pop
    // the page.
    if (isTextField(focus)) return EscapeMode::kutudanCik;
    if (router_ && router_->canPop()) return EscapeMode::geri;
    return EscapeMode::yok;
}

bool KeyboardLayer::escape() {
    QWidget* focus = QApplication::focusWidget();
    switch (escapeMode()) {
    case EscapeMode::yok: {
        // A dialog that cannot be dismissed keeps its own Escape handling from closing it.
        auto* dialog = focus ? qobject_cast<QDialog*>(focus->window()) : nullptr;
        return dialog && dialog->property("qwDismissible").isValid() && !dialog->property("qwDismissible").toBool();
    }
    case EscapeMode::kapat:
        // The focus is not null here, because escapeMode() answers yok without one.
        if (auto* dialog = qobject_cast<QDialog*>(focus->window()))
            dialog->reject();
        else
            focus->window()->close();
        return true;
    case EscapeMode::geri: router_->popWithoutValue(); return true;
    case EscapeMode::kutudanCik: {
        // The previous control is used only if it can still take the focus and lies in the same
        // window; otherwise the field just loses the focus.
        QWidget* back = previousFocus_;
        if (back && back != focus && canTakeFocus(back) && back->window() == focus->window())
            back->setFocus(Qt::OtherFocusReason);
        else
            focus->clearFocus();
        return true;
    }
    }
    return false;
}

// Takes the key only when an opener is set and a menu zone is visible. If the panel is already
// open, the key is still consumed but the opener is not called again.
bool KeyboardLayer::sparkShortcut() {
    if (!sparkOpen_ || !zoneOfKind(KeyboardZoneKind::menu)) return false;
    if (!(sparkIsOpen_ && sparkIsOpen_())) sparkOpen_();
    return true;
}

bool KeyboardLayer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod && watched->isWidgetType()) {
        // Non-empty preedit text means a composition is under way. The mark is kept on the widget,
        // where moveFocusEnabled and escapeMode read it, and the event itself goes on to the
        // widget.
        watched->setProperty("qwComposing", !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty());
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    // An ignored key press travels on to the parent widgets and passes this filter again each
    // time.
    QWidget* focus = QApplication::focusWidget();
    // Each key once: at the control that has the focus (or the window without one).
    if (focus ? watched != focus : !(watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys can carry the keypad flag, which would otherwise fail the comparison with
    // NoModifier.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F && (mods & (Qt::ControlModifier | Qt::MetaModifier))) return sparkShortcut();
    if (mods == Qt::NoModifier) {
        switch (key->key()) {
        case Qt::Key_Up: return moveFocus(MoveDirection::up);
        case Qt::Key_Down: return moveFocus(MoveDirection::down);
        case Qt::Key_Left: return moveFocus(MoveDirection::left);
        case Qt::Key_Right: return moveFocus(MoveDirection::right);
        case Qt::Key_Tab: return switchZone();
        case Qt::Key_Escape: return escape();
        default: return false;
        }
    }
    // Shift+Tab usually arrives as Key_Backtab. With two kinds of zone, both directions lead to
    // the same place.
    if (mods == Qt::ShiftModifier && (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab)) return switchZone();
    return false;
}

// Works on the nearest enclosing scroll area and moves it vertically only; without one it does
// nothing.
void scrollIntoViewIfNeeded(QWidget* control, int durationMs) {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if ((area = qobject_cast<QAbstractScrollArea*>(p))) break;
    if (!area || !area->viewport()->isAncestorOf(control)) return;
    QScrollBar* bar = area->verticalScrollBar();
    const int h = area->viewport()->height();
    const QRect r(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    // No scrolling while the control lies in the middle band: with a viewport height of 500, from
    // 100 to 400.
    if (r.top() >= 0.2 * h && r.bottom() <= 0.8 * h) return;
    // Brings the control's centre to the middle: bar at 200, centre at 450 and height 500 give
    // 400, then limited to the bar's range.
    const int target = std::clamp(bar->value() + r.center().y() - h / 2, bar->minimum(), bar->maximum());
    if (durationMs <= 0) {
        bar->setValue(target);
        return;
    }
    // Owned by the bar and deleted when it stops, so it cannot outlive what it scrolls.
    auto* anim = new QVariantAnimation(bar);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->setDuration(durationMs);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    anim->setEasingCurve(curve);
    QPointer<QScrollBar> guard(bar);
    QObject::connect(anim, &QVariantAnimation::valueChanged, bar, [guard](const QVariant& v) {
        if (guard) guard->setValue(v.toInt());
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace qw
