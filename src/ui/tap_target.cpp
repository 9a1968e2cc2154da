/*
 * Ties focus policy, cursor and activating keys to one flag, and routes each focus or input-mode
 * change to the subclass's refreshFocusHighlight.
 */
#include "ui/tap_target.h"

#include "ui/focus_ring.h"

#include <QKeyEvent>

namespace qw {

TapTarget::TapTarget(QWidget* parent) : QWidget(parent) {
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] { refreshFocusHighlight(); });
}

void TapTarget::setTakesTaps(bool takes) {
    takesTaps_ = takes;
    setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
    if (takes)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Changing the policy does not take away focus the widget already has.
    if (!takes && hasFocus()) clearFocus();
    refreshFocusHighlight();
}

void TapTarget::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    // activateByKey runs last in the chain, so a key that does not match never triggers a tap.
    if (takesTaps_ && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && activateByKey()) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TapTarget::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    refreshFocusHighlight();
}

void TapTarget::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    refreshFocusHighlight();
}

}  // namespace qw
