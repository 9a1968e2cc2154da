#include "app/tap_catcher.h"

#include "ui/form_text_field.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qw {

TapCatcher::TapCatcher(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

bool TapCatcher::isTextField(const QWidget* widget) {
    if (!widget) return false;
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool TapCatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !window_ || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != window_) return false;  // popups and other windows keep their own rules
    // A press nobody takes is handed up to each parent in turn, and we see it each time:
    // judge it once, at the widget it landed on.
    const QPoint at = window_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    QWidget* target = window_->childAt(at);
    if (!target) target = window_;
    if (receiver != target) return false;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window_) return false;
    QWidget* field = focused;
    if (!isTextField(field)) return false;
    // The field itself and its parts (a text edit's viewport, a spin box's line) keep it.
    if (target == field || field->isAncestorOf(target)) return false;
    // So does the rest of a form field around its input: the box's padding, the prefix
    // and the suffix (a password's eye button takes no focus, yet belongs to the field).
    for (QWidget* w = field->parentWidget(); w && w != window_; w = w->parentWidget())
        if (qobject_cast<FormTextField*>(w)) {
            if (w->isAncestorOf(target)) return false;
            break;
        }
    // A press on a control that takes focus (or inside one) moves it there anyway; only
    // blank areas need help.
    for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) return false;
    field->clearFocus();
    return false;  // the press goes on to the widget under it
}

}  // namespace qw
