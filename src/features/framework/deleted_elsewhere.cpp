/*
 * Plays and paints the notice that a record on screen was deleted elsewhere. One value t from 0 to
 * 1 drives everything: it is turned into eased phases, the phases into positions, angles and
 * scales, and those into a frame, so a frame depends on t and not on the frames before it. The
 * widget moves t with an animation, or holds one still frame under reduced motion, and reports two
 * moments to its owner, first reached and then close. start() has to be called for either to
 * happen.
 */
#include "features/framework/deleted_elsewhere.h"

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"
#include "ui/painters.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

const QEasingCurve& easeOut() {
    static const QEasingCurve c = Motion::cubic(0.0, 0.0, 0.58, 1.0);
    return c;
}
const QEasingCurve& easeIn() {
    static const QEasingCurve c = Motion::cubic(0.42, 0.0, 1.0, 1.0);
    return c;
}
const QEasingCurve& easeInOut() {
    static const QEasingCurve c = Motion::cubic(0.42, 0.0, 0.58, 1.0);
    return c;
}
const QEasingCurve& backOut() {
    static const QEasingCurve c = Motion::cubic(0.175, 0.885, 0.32, 1.275);
    return c;
}
const QEasingCurve& cubicIn() {
    static const QEasingCurve c = Motion::cubic(0.55, 0.055, 0.675, 0.19);
    return c;
}

// Maps t to the eased progress of the stretch from a to b: 0 before it, 1 after it. For a = 0.28,
// b = 0.42 and t = 0.35, x is 0.5. b must be greater than a, as the length of the stretch is a
// divisor.
double phase(double t, double a, double b, const QEasingCurve& curve = easeInOut()) {
    const double x = std::clamp((t - a) / (b - a), 0.0, 1.0);
    // The curves' ends are exact, whatever the spline solver returns there.
    if (x <= 0) return 0;
    // Between the ends a curve may leave the 0 to 1 range: backOut rises above 1 before it
    // settles.
    if (x >= 1) return 1;
    return curve.valueForProgress(x);
}

constexpr double kPi = 3.14159265358979323846;
// The card is cut off below this height, 22 under the top edge of the bin at 150, so it seems to
// slip inside.
constexpr double kClipY = 172;
const QRectF kCard(50, 40, 200, 44);
const QRectF kBin(104, 150, 92, 110);

}  // namespace

// The stretches overlap or follow on so that the lid is up (0.22) before the card turns (0.28),
// the card has dropped (0.62) before the lid shuts (0.66), and the fade-out waits until 0.90,
// after the reached moment at 0.84.
DeletedElsewherePhases deletedElsewherePhases(double t) {
    DeletedElsewherePhases p;
    p.fadeIn = phase(t, 0.00, 0.07, easeOut());
    p.fadeOut = phase(t, 0.90, 1.00);
    p.opacity = p.fadeIn * (1 - p.fadeOut);
    p.lidOpen = phase(t, 0.08, 0.22, backOut());
    p.lidClose = phase(t, 0.66, 0.71, easeIn());
    // Half a sine wave over the stretch: it starts at 0, peaks at 1 halfway and is back at 0, so
    // the lid ends where it began.
    p.lidBounce = std::sin(kPi * phase(t, 0.71, 0.78, easeOut()));
    p.turn = phase(t, 0.28, 0.42);
    p.fall = phase(t, 0.44, 0.62, cubicIn());
    p.pulse = std::sin(kPi * phase(t, 0.44, 0.64));
    p.settle = phase(t, 0.70, 0.90);
    // One full sine wave that dies away: at settle 0.25 it is 1 * 0.75, which makes the bin 1.075
    // wide and 0.895 high. It is 0 at both ends, so the bin starts and finishes undistorted.
    p.wobble = std::sin(2 * kPi * p.settle) * (1 - p.settle);
    return p;
}

DeletedElsewhereGeometry deletedElsewhereGeometry(double t) {
    const DeletedElsewherePhases p = deletedElsewherePhases(t);
    DeletedElsewhereGeometry g;
    g.opacity = p.opacity;
    g.barrierAlpha = 0.45 * p.opacity;
    // Turned upright, the card has its top at 66 and its centre at 88; at scale 0.8 it is 160 tall
    // and spans 8 to 168, just above the clip at 172. After the fall the centre is at 256 and the
    // span 176 to 336, so it is wholly hidden. Changing the card size, the scale or the clip
    // upsets this fit.
    g.cardTop = 40 + 26 * p.turn + 168 * p.fall;
    g.cardAngle = kPi / 2 * p.turn;
    g.cardScale = 1 - 0.2 * p.turn;
    // Closing multiplies the opening away, so the lid returns to exactly 0; the bounce then lifts
    // it by at most 0.12 for a moment.
    g.lidAngle = -1.48 * p.lidOpen * (1 - p.lidClose) - 0.12 * p.lidBounce;
    g.binScaleX = 1 + 0.05 * p.pulse + 0.1 * p.wobble;
    g.binScaleY = 1 - 0.14 * p.wobble;
    return g;
}

void paintDeletedElsewhere(QPainter& painter, const QSizeF& size, const QString& recordName, double t, bool dark) {
    const DeletedElsewhereGeometry g = deletedElsewhereGeometry(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The barrier covers the window before the move into the box's coordinates. Its alpha already
    // contains the fade, so it is also painted before the painter's opacity is lowered; otherwise
    // it would fade twice.
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0, 0, 0, float(g.barrierAlpha)));
    if (g.opacity <= 0) {
        painter.restore();
        return;
    }
    painter.translate((size.width() - OverlayNoticeCard::kBoxWidth) / 2,
                      (size.height() - OverlayNoticeCard::kBoxHeight) / 2);
    painter.setOpacity(painter.opacity() * g.opacity);

    // The card, hidden below the bin's mouth.
    painter.save();
    // The clip is set before the rotation, so its lower edge stays level while the card turns.
    painter.setClipRect(QRectF(0, 0, OverlayNoticeCard::kBoxWidth, kClipY));
    const QRectF card(kCard.left(), g.cardTop, kCard.width(), kCard.height());
    painter.translate(card.center());
    painter.rotate(g.cardAngle * 180.0 / kPi);
    painter.scale(g.cardScale, g.cardScale);
    const QRectF local(-card.width() / 2, -card.height() / 2, card.width(), card.height());
    const QColor surface = Palette::surface.forMode(dark);
    const QColor border = Palette::border.forMode(dark);
    painter.setPen(QPen(border, 1));
    painter.setBrush(surface);
    painter.drawRoundedRect(local, Radius::card, Radius::card);
    // The name in bold, scaled down (never wrapped or cut) to fit.
    QFont font = AppTextStyles::titleMedium().font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Palette::textPrimary.forMode(dark));
    constexpr double kTitleInset = 14;  // left and right
    const QRectF textBox = local.adjusted(kTitleInset, 6, -kTitleInset, -6);
    const QFontMetricsF fm(font);
    const double width = fm.horizontalAdvance(recordName);
    // The scale never exceeds 1, and an empty name skips the division by its zero width. The text
    // box is 172 wide, so a name 344 wide is drawn at 0.5, provided the height allows it.
    const double fit = std::min({1.0, width > 0 ? textBox.width() / width : 1.0, textBox.height() / fm.height()});
    painter.save();
    painter.translate(textBox.center());
    painter.scale(fit, fit);
    // This rectangle is in coordinates before scaling, so the box width is divided by fit to cover
    // the whole text box once scaled.
    const QRectF unscaled(-std::max(width, textBox.width() / fit) / 2, -fm.height() / 2,
                          std::max(width, textBox.width() / fit), fm.height());
    painter.drawText(unscaled, Qt::AlignCenter | Qt::TextSingleLine, recordName);
    painter.restore();
    painter.restore();

    // The bin, scaled about its bottom centre.
    painter.save();
    // The bottom centre is the fixed point of the scaling, so the bin squashes and stretches while
    // its base stays on the ground. The last translate only moves the origin to the bin's corner
    // for its painter.
    const QPointF bottomCentre(kBin.center().x(), kBin.bottom());
    painter.translate(bottomCentre);
    painter.scale(g.binScaleX, g.binScaleY);
    painter.translate(-bottomCentre);
    painter.translate(kBin.topLeft());
    BinIllustrationPainter bin;
    bin.lidAngle = g.lidAngle;
    bin.dark = dark;
    bin.paint(painter, kBin.size());
    painter.restore();

    // The caption, at most two lines.
    QFont caption = AppTextStyles::bodyLarge().font();
    caption.setWeight(QFont::DemiBold);
    painter.setFont(caption);
    painter.setPen(Palette::onAccent());
    const double line = QFontMetricsF(caption).lineSpacing();
    painter.drawText(QRectF(0, 285, OverlayNoticeCard::kBoxWidth, 2 * line),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     translate(QStringLiteral("sync.deleted_elsewhere")));
    painter.restore();
}

// ---------------------------------------------------------------------------

OverlayNoticeCard::OverlayNoticeCard(QString recordName, QWidget* parent, std::function<void()> onReached,
                                     std::function<void()> onClose)
    : QWidget(parent), name_(std::move(recordName)), onReached_(std::move(onReached)), onClose_(std::move(onClose)) {
    setAttribute(Qt::WA_NoSystemBackground);
    // The barrier takes every tap while the animation plays.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    run_ = new QVariantAnimation(this);
    run_->setStartValue(0.0);
    run_->setEndValue(1.0);
    run_->setDuration(kDurationMs);
    connect(run_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        t_ = v.toDouble();
        if (t_ >= kReachedAt) fireReached();
        update();
    });
    // Reached is fired again here so that it comes before close whatever frames were delivered;
    // its flag drops the repeat.
    connect(run_, &QAbstractAnimation::finished, this, [this] {
        fireReached();
        fireClose();
    });
    // Serves as a timer: its values are not used, just its finished signal.
    hold_ = new QVariantAnimation(this);
    hold_->setStartValue(0.0);
    hold_->setEndValue(1.0);
    hold_->setDuration(kStillHoldMs);
    connect(hold_, &QAbstractAnimation::finished, this, [this] {
        fireReached();
        fireClose();
    });
    // The overlay covers its parent and follows its size through the event filter.
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

void OverlayNoticeCard::start() {
    raise();
    show();
    if (Motion::reduced()) {
        // The still frame is past the fade-in and before the card's turn, so the name is upright
        // and fully opaque. run_ is not started, and t stays below kReachedAt when onReached is
        // called.
        setT(kStillFrame);
        hold_->start();
        return;
    }
    t_ = 0;
    run_->start();
}

void OverlayNoticeCard::setT(double t) {
    t_ = std::clamp(t, 0.0, 1.0);
    update();
}

void OverlayNoticeCard::fireReached() {
    if (reached_) return;
    // The flag goes up before the callback, so a callback that leads back here does not run twice.
    reached_ = true;
    if (onReached_) onReached_();
}

void OverlayNoticeCard::fireClose() {
    if (closed_) return;
    closed_ = true;
    if (onClose_) onClose_();
}

bool OverlayNoticeCard::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        // Taken here: an ignored pointer event would go on to the screen below.
        event->accept();
        return true;
    // Key events are not in the list and take the normal widget path.
    default: return QWidget::event(event);
    }
}

bool OverlayNoticeCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The parent's event is watched, not consumed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void OverlayNoticeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintDeletedElsewhere(p, size(), name_, t_, ThemeService::instance().isDark());
}

}  // namespace qw
