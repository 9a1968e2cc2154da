/*
 * Draws the small cloud button that shows how syncing stands and passes taps on to a handler set
 * from outside. Engine and connectivity signals lead to refresh(), which reads the engine's status
 * and counts and gives them to apply(). That turns them into a visual through syncStatusVisual(),
 * runs or stops the spinner and repaints when the look differs. paintEvent() draws only from the
 * stored visual, the angle and the focus state, so it never asks the engine.
 */
#include "features/sync/sync_status_indicator.h"

#include "backend/connectivity_monitor.h"
#include "core/translations.h"
#include "sync/sync_engine.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qw {

namespace {

// One slot shared by all buttons, empty until setSyncStatusTapAction() fills it.
SyncStatusTapAction& tapActionSlot() {
    static SyncStatusTapAction action;
    return action;
}

}  // namespace

SyncStatusVisual syncStatusVisual(SyncStatus status, int pending, int failed) {
    SyncStatusVisual v;
    // Failures outrank every status but a running sync. With failed 2 and pending 5 while offline,
    // the badge is a red 2 and the 5 is not shown; while syncing, the same counts give the plain
    // spinner.
    if (failed >= 1 && status != SyncStatus::syncing) {
        v.icon = QStringLiteral("cloud_off");
        v.color = Palette::syncFailed();
        v.badge = failed;
        v.failedBadge = true;
        return v;
    }
    // Zero pending becomes no badge at all, not a badge reading 0.
    const std::optional<int> pendingBadge = pending >= 1 ? std::optional<int>(pending) : std::nullopt;
    switch (status) {
    case SyncStatus::syncing:
        v.spinner = true;
        v.color = Palette::syncActive();
        break;
    case SyncStatus::error:
        v.icon = QStringLiteral("sync_problem");
        v.color = Palette::syncFailed();
        v.badge = pendingBadge;
        break;
    case SyncStatus::offline:
        v.icon = QStringLiteral("cloud_off");
        v.color = Palette::warning();
        v.badge = pendingBadge;
        break;
    case SyncStatus::limited:
        v.icon = QStringLiteral("cloud_queue");
        v.color = Palette::warning();
        v.badge = pendingBadge;
        break;
    case SyncStatus::idle:
        if (pending >= 1) {
            v.icon = QStringLiteral("sync");
            v.color = Palette::warning();
            v.badge = pending;
        } else {
            v.icon = QStringLiteral("cloud_done");
            v.color = Palette::success();
        }
        break;
    }
    return v;
}

void setSyncStatusTapAction(SyncStatusTapAction action) { tapActionSlot() = std::move(action); }

SyncStatusTapAction syncStatusTapAction() { return tapActionSlot(); }

// ---------------------------------------------------------------------------

SyncStatusButton::SyncStatusButton(QWidget* parent, SyncEngine* engine)
    : QWidget(parent), engine_(engine ? engine : &SyncEngine::instance()) {
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(translate(QStringLiteral("sync.status_indicator")));
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(Durations::spinnerTurn);
    // Loops until stopped; apply() decides when it runs.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
    connect(engine_.data(), &SyncEngine::changed, this, [this] { refresh(); });
    // Offline and limited show the monitor's cause, which can change while the status stays.
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::problemChanged, this, [this] { refresh(); });
    // Must follow the creation of spin_, which apply() uses.
    refresh();
}

void SyncStatusButton::refresh() {
    // Once fixed values are set, later engine signals must not overwrite them.
    if (fixed_ || !engine_) return;
    // Records and files waiting to go out count as one number, so 3 records and 2 files show 5.
    apply(engine_->status(), engine_->pendingCount() + engine_->pendingFileCount(), engine_->failedCount());
    const std::optional<BackendFault> fault = engine_->fault();
    const QString detail = fault ? fault->text() : QString();
    // With no fault the text is empty, which clears the tooltip of an earlier one.
    setToolTip(detail);
    setAccessibleDescription(detail);
}

void SyncStatusButton::showValuesForTest(SyncStatus status, int pending, int failed) {
    fixed_ = true;
    apply(status, pending, failed);
}

void SyncStatusButton::apply(SyncStatus status, int pending, int failed) {
    // Stored before the early return below, because tap() hands them on. With one failure, pending
    // going from 3 to 4 leaves the look unchanged, yet the handler must get 4.
    status_ = status;
    pending_ = pending;
    const SyncStatusVisual next = syncStatusVisual(status, pending, failed);
    // Each animation step asks for a repaint, so the animation runs only while the spinner shows.
    if (next.spinner && spin_->state() != QAbstractAnimation::Running)
        spin_->start();
    else if (!next.spinner && spin_->state() == QAbstractAnimation::Running)
        spin_->stop();
    if (next == visual_) return;
    visual_ = next;
    update();
}

void SyncStatusButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF icon((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (keyboardFocus_ && hasFocus()) {
        p.setPen(QPen(AppColors::primary(), Layout::focusRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::control, Radius::control);
    }
    if (visual_.spinner) {
        const QRectF ring = icon.adjusted(3, 3, -3, -3);
        p.setPen(QPen(withAlpha(visual_.color, 0.2), 2.5));
        p.drawEllipse(ring);
        p.setPen(QPen(visual_.color, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Angle
        // 0 starts at the top and 90 at three o'clock, so the arc turns clockwise; the negative
        // span draws it 100 degrees clockwise from there.
        p.drawArc(ring, int((90 - angle_) * 16), -100 * 16);
        return;
    }
    AppIcons::paint(p, icon, visual_.icon, visual_.color);
    if (!visual_.badge) return;
    // Red for failures; the usual badge colour (the brand's error red with white text) otherwise.
    const QString text = *visual_.badge > 99 ? QStringLiteral("99+") : QString::number(*visual_.badge);
    QFont f = AppTextStyles::caption().font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    // At least as wide as it is high, so a single digit sits in a circle and longer text stretches
    // it to a pill.
    const double w = std::max(16.0, QFontMetricsF(f).horizontalAdvance(text) + 8);
    // The centre stays 1 px left of the icon's right edge, so a wider badge grows equally to both
    // sides.
    const QRectF badge(icon.right() - w / 2 - 1, icon.top() - 6, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(visual_.failedBadge ? Palette::syncFailed() : Palette::syncBadge());
    p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    p.setPen(Palette::onAccent());
    p.drawText(badge, Qt::AlignCenter, text);
}

void SyncStatusButton::tap() {
    // Works on a copy, so a handler that replaces the action while running does not destroy
    // itself.
    const SyncStatusTapAction action = syncStatusTapAction();
    if (action) action(this, status_, pending_);
}

void SyncStatusButton::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing outside the button cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void SyncStatusButton::focusInEvent(QFocusEvent* e) {
    // The ring shows for keyboard focus only, not after a click.
    keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                     e->reason() == Qt::ShortcutFocusReason;
    update();
    QWidget::focusInEvent(e);
}

void SyncStatusButton::focusOutEvent(QFocusEvent* e) {
    keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(e);
}

void SyncStatusButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        tap();
        return;
    }
    // Other keys go on to the default handling, so shortcuts and navigation in parent widgets can
    // still see them.
    QWidget::keyPressEvent(e);
}

}  // namespace qw
