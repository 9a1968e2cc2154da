#include "ui/display/amount_hiding_curtain.h"

#include "ui/amount_mask.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>

namespace qw {

namespace {

// Transparent; swallows pointer and key input for its curtain.
class CurtainLayer : public QWidget {
public:
    explicit CurtainLayer(AmountHidingCurtain* curtain) : QWidget(curtain), curtain_(curtain) {
        setObjectName(QStringLiteral("QWParaGizlemePerdesi"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::ShortcutOverride: {
            // Claimed so that no shortcut of the content fires; the key then arrives here.
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (curtain_->amountsHidden() || curtain_->heldKey() == key) {
                e->accept();
                return true;
            }
            return QWidget::event(e);
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (curtain_->handleKey(static_cast<QKeyEvent*>(e))) {
                e->accept();
                return true;
            }
            return QWidget::event(e);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            e->accept();
            curtain_->handlePointerPress();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletMove:
        case QEvent::TabletRelease: e->accept(); return true;
        default: return QWidget::event(e);
        }
    }
    // Tab would otherwise move the focus into the content.
    bool focusNextPrevChild(bool) override { return false; }

private:
    AmountHidingCurtain* curtain_;
};

}  // namespace

AmountHidingCurtain::AmountHidingCurtain(QWidget* content, bool amountsHidden, std::function<void()> onReveal,
                                         QWidget* parent)
    : QWidget(parent), content_(content), onReveal_(std::move(onReveal)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(content_, 0, 0);
    // After the content moved in: texts already in it look for their scope when one appears.
    scope_ = AmountMaskScope::install(this);
    layer_ = new CurtainLayer(this);
    grid->addWidget(layer_, 0, 0);
    layer_->hide();
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { keepFocusOutOfContent(now); });
    if (amountsHidden) {
        hidden_ = true;
        startHiding();
    }
}

// Deleting the content moves the focus; the watch must not see that on a half-destroyed curtain.
AmountHidingCurtain::~AmountHidingCurtain() { disconnect(focusWatch_); }

void AmountHidingCurtain::setAmountsHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) {
        startHiding();
        return;
    }
    scope_->setHidden(false);
    // With the revealing key still down the layer stays until its key-up, which restores then.
    if (!heldKey_) restoreFocus();
    refreshLayer();
}

void AmountHidingCurtain::startHiding() {
    scope_->setHidden(true);
    QWidget* focused = QApplication::focusWidget();
    if (focused != layer_) previousFocus_ = focused;
    refreshLayer();
    QPointer<AmountHidingCurtain> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->hidden_) self->layer_->setFocus(Qt::OtherFocusReason);
    });
}

void AmountHidingCurtain::refreshLayer() {
    if (blocking()) {
        layer_->show();
        layer_->raise();
        return;
    }
    // Dropped without handing the focus to the next control in the chain: restoreFocus decides.
    if (layer_->hasFocus()) layer_->clearFocus();
    layer_->hide();
}

void AmountHidingCurtain::restoreFocus() {
    QPointer<QWidget> target = previousFocus_;
    previousFocus_.clear();
    QPointer<AmountHidingCurtain> self(this);
    QTimer::singleShot(0, this, [self, target] {
        if (!self || self->hidden_) return;
        if (target && target->isVisible() && target->isEnabled() && target->focusPolicy() != Qt::NoFocus)
            target->setFocus(Qt::OtherFocusReason);
        else if (self->layer_->hasFocus())
            self->layer_->clearFocus();
    });
}

bool AmountHidingCurtain::handleKey(QKeyEvent* event) {
    if (heldKey_ && event->key() == *heldKey_) {
        if (event->type() == QEvent::KeyRelease && !event->isAutoRepeat()) {
            heldKey_.reset();
            refreshLayer();
            if (!hidden_) restoreFocus();
        }
        return true;
    }
    if (!hidden_) return false;
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat()) {
        heldKey_ = event->key();
        QPointer<AmountHidingCurtain> self(this);
        if (onReveal_) onReveal_();
        if (self) refreshLayer();
    }
    return true;
}

void AmountHidingCurtain::handlePointerPress() {
    if (hidden_ && onReveal_) onReveal_();
}

void AmountHidingCurtain::keepFocusOutOfContent(QWidget* now) {
    if (!blocking() || !now || !content_->isAncestorOf(now)) return;
    // Not the control the user will get back: the one from before hiding stays remembered.
    layer_->setFocus(Qt::OtherFocusReason);
}

}  // namespace qw
