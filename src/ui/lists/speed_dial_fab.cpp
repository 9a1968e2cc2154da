/*
 * Shows a floating main button with a column of small buttons that unfolds above it. open_ holds
 * the target state and toggle() changes it: it turns the animations round, installs or removes the
 * application-wide event filter and switches the small buttons' input on or off. Animation ticks
 * and resizes run place(), which derives positions, face opacities and the widget's mask from
 * unfold(). The dial paints the shadows itself from the geometry and opacity that place() left.
 */
#include "ui/lists/speed_dial_fab.h"

#include "ui/app_icons.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace qw {

using namespace ListMetrics;

FloatingButtonFace::FloatingButtonFace(QString icon, int iconSize, int elevation, bool main, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), iconSize_(iconSize), elevation_(elevation), main_(main) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

void FloatingButtonFace::setTurn(double turns) {
    turn_ = turns;
    update();
}

void FloatingButtonFace::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

QSize FloatingButtonFace::sizeHint() const { return {dialButton, dialButton}; }

void FloatingButtonFace::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(opacity_, 0.0, 1.0));
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), dialRadius, dialRadius);
    p.fillPath(box, main_ ? Palette::primary() : Palette::surface());
    p.translate(QRectF(rect()).center());
    p.rotate(360.0 * turn_);
    const QRectF icon(-iconSize_ / 2.0, -iconSize_ / 2.0, iconSize_, iconSize_);
    AppIcons::paint(p, icon, icon_, main_ ? Palette::onAccent() : Palette::primary());
}

SpeedDialFab::SpeedDialFab(Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      unfold_(new QVariantAnimation(this)),
      turn_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    mainFace_ = new FloatingButtonFace(QStringLiteral("add"), dialMainIcon, dialMainElevation, true);
    main_ = new TappableSurface(
        mainFace_, [this] { tapMain(); },
        [this] {
            // The long-press handler counts while the dial is closed; on an open dial a long press
            // folds it.
            if (options_.mainLongPress && !open_) {
                options_.mainLongPress();
                return;
            }
            toggle();
        },
        dialRadius, this);
    main_->setObjectName(options_.mainButtonKey);
    main_->setProperty("transitionTag", mainTag());
    for (int i = 0; i < options_.actions.size(); ++i) {
        auto* face = new FloatingButtonFace(options_.actions[i].icon, dialMiniIcon, dialMiniElevation, false);
        face->setOpacity(0);
        auto* mini = new TappableSurface(
            face,
            [this, i] {
                // Close first, then run the action.
                const auto action = options_.actions[i].onPressed;
                if (open_) toggle();
                if (action) action();
            },
            {}, dialRadius, this);
        mini->setProperty("transitionTag", miniTag(i));
        mini->setAccessibleName(options_.actions[i].label);
        // The dial starts closed, so the small buttons take neither clicks nor focus until
        // toggle() lets them.
        mini->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        mini->setFocusPolicy(Qt::NoFocus);
        minis_.append(mini);
        miniFaces_.append(face);
    }
    if (options_.extra) options_.extra->setParent(this);

    unfold_->setDuration(dialMs);
    unfold_->setStartValue(0.0);
    unfold_->setEndValue(1.0);
    unfold_->setEasingCurve(Motion::cubic(0, 0, 0.58, 1));
    connect(unfold_, &QVariantAnimation::valueChanged, this, [this] { place(); });
    // The last value arrives while the animation still counts as running. Once it has finished,
    // unfold() gives exactly 0 or 1, and the layout is made again from that.
    connect(unfold_, &QVariantAnimation::finished, this, [this] { place(); });
    turn_->setDuration(dialMs);
    connect(turn_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { mainFace_->setTurn(v.toDouble()); });
    // Comes after the buttons are created, because sizeHint() counts them. A hidden widget gets
    // its resize event when it is shown, so place() is called directly.
    resize(sizeHint());
    place();
}

SpeedDialFab::~SpeedDialFab() {
    if (listening_) qApp->removeEventFilter(this);
}

QString SpeedDialFab::mainTag() const { return options_.tagPrefix + QStringLiteral("_main"); }

QString SpeedDialFab::miniTag(int i) const {
    return options_.tagPrefix + QStringLiteral("_mini_") + QString::number(i);
}

double SpeedDialFab::unfold() const {
    // The curved value; at rest the animation's own end.
    if (unfold_->state() != QAbstractAnimation::Running) return open_ ? 1.0 : 0.0;
    return unfold_->currentValue().toDouble();
}

void SpeedDialFab::toggle() {
    open_ = !open_;
    unfold_->setDirection(open_ ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // A running animation turns round at its present value: reversed 60 ms after it began, it is
    // closed again 60 ms later. A stopped one starts from the end that fits its direction.
    if (unfold_->state() != QAbstractAnimation::Running) unfold_->start();
    turn_->stop();
    // The turn is a new run from the face's current angle, so a quick second toggle does not make
    // the icon jump.
    turn_->setStartValue(mainFace_->turn());
    turn_->setEndValue(open_ ? dialOpenTurn : 0.0);
    turn_->start();
    // The filter sits on the application, since presses outside the dial are not delivered to it.
    // listening_ keeps install and remove in pairs.
    if (open_ && !listening_) {
        qApp->installEventFilter(this);
        listening_ = true;
    } else if (!open_ && listening_) {
        qApp->removeEventFilter(this);
        listening_ = false;
    }
    for (auto* mini : minis_) {
        mini->setAttribute(Qt::WA_TransparentForMouseEvents, !open_);
        mini->setFocusPolicy(open_ ? Qt::StrongFocus : Qt::NoFocus);
    }
    place();
}

void SpeedDialFab::tapMain() {
    if (open_) {
        toggle();
        return;
    }
    if (options_.mainAction) options_.mainAction();
}

// Tests the widget's full rectangle and not its mask, so a press in the gap between two buttons
// leaves the dial open. The press is not consumed and still reaches what lies under it.
void SpeedDialFab::onGlobalPointer(QEvent* event) {
    if (!open_ || event->type() != QEvent::MouseButtonPress) return;
    const auto* e = static_cast<QMouseEvent*>(event);
    const QRect column(mapToGlobal(QPoint(0, 0)), size());
    if (!column.contains(e->globalPosition().toPoint())) toggle();
}

bool SpeedDialFab::eventFilter(QObject* watched, QEvent* event) {
    // A press may pass several receivers on its way up; each sees the same position, so
    // looking at it more than once changes nothing.
    if (listening_ && event->type() == QEvent::MouseButtonPress) onGlobalPointer(event);
    return QWidget::eventFilter(watched, event);
}

// The parts add up so that at this height the topmost small button rests at y = 0.
QSize SpeedDialFab::sizeHint() const {
    int h = dialEdge + dialButton + dialMainGap;
    int w = dialButton;
    if (options_.extra) {
        h += options_.extra->sizeHint().height() + underExtra();
        w = std::max(w, options_.extra->sizeHint().width());
    }
    h += int(minis_.size()) * (dialButton + dialMiniGap);
    return {w + dialEdge, h};
}

// extraGap is measured down to the main button and includes the main gap: if the main gap were 8,
// an extraGap of 20 would leave 12 here.
int SpeedDialFab::underExtra() const { return options_.extraGap ? *options_.extraGap - dialMainGap : dialExtraGap; }

// Counts upward from the anchor, which lies above the main button or the extra. With two buttons,
// index 1 rests nearest to it and index 0 one button and one gap higher.
QRect SpeedDialFab::miniHome(int i) const {
    const int mainTop = height() - dialEdge - dialButton;
    int anchor = mainTop - dialMainGap;
    if (options_.extra) anchor -= underExtra() + options_.extra->sizeHint().height();
    const int n = int(minis_.size());
    const int bottom = anchor - dialMiniGap - (n - 1 - i) * (dialButton + dialMiniGap);
    const int x = layoutDirection() == Qt::RightToLeft ? dialEdge : width() - dialEdge - dialButton;
    return {x, bottom - dialButton, dialButton, dialButton};
}

void SpeedDialFab::resizeEvent(QResizeEvent*) { place(); }

void SpeedDialFab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A child cannot paint outside its own rectangle, so the dial draws the shadows around its
    // buttons.
    auto shadowUnder = [&](const QRect& r, int elevation, double opacity) {
        if (opacity <= 0) return;
        p.setOpacity(std::clamp(opacity, 0.0, 1.0));
        paintBoxShadow(p, QRectF(r), dialRadius,
                       BoxShadow{Palette::shadow(), QPointF(0, elevation / 2.0), double(elevation), 0});
    };
    for (int i = 0; i < minis_.size(); ++i)
        shadowUnder(minis_[i]->geometry(), dialMiniElevation, miniFaces_[i]->opacity());
    shadowUnder(main_->geometry(), dialMainElevation, 1);
}

void SpeedDialFab::place() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? dialEdge : width() - dialEdge - dialButton;
    const int mainTop = height() - dialEdge - dialButton;
    main_->setGeometry(x, mainTop, dialButton, dialButton);
    if (options_.extra) {
        const QSize s = options_.extra->sizeHint();
        const int ex = rtl ? dialEdge : width() - dialEdge - s.width();
        options_.extra->setGeometry(ex, mainTop - dialMainGap - underExtra() - s.height(), s.width(), s.height());
    }
    const double v = unfold();
    const int n = int(minis_.size());
    for (int i = 0; i < n; ++i) {
        const QRect home = miniHome(i);
        // The top button travels farthest.
        const int drop = int(std::round((n - i) * dialMiniTravel * dialButton * (1 - v)));
        // With two buttons, v = 0 pushes them down by 2 and 1 times the travel, v = 0.5 by half of
        // that and v = 1 not at all.
        minis_[i]->setGeometry(home.translated(0, drop));
        miniFaces_[i]->setOpacity(v);
    }
    // Clicks reach the list below wherever no button (or its shadow) shows.
    const QMargins shadow(dialMainElevation, dialMainElevation, dialMainElevation, dialMainElevation);
    // A mask cuts painting as well as clicks, so the region must include room for the shadows, not
    // just the buttons.
    QRegion region(main_->geometry() + shadow);
    if (options_.extra) {
        region += options_.extra->geometry();
        // The extra may cast its shadow beside it, here in this widget.
        for (const CastShadow* cast : findChildren<CastShadow*>(Qt::FindDirectChildrenOnly))
            if (cast->target() == options_.extra) {
                const int r = cast->reach();
                region += options_.extra->geometry() + QMargins(r, r, r, r);
            }
    }
    // At v = 0 the folded buttons are left out, which opens their room to the widgets below.
    if (v > 0)
        for (auto* mini : minis_) region += mini->geometry() + shadow;
    setMask(region);
    update();
}

}  // namespace qw
