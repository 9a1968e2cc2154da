#include "features/sync/sync_status_indicator.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "sync/force_resync.h"
#include "sync/sync_engine.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVariantAnimation>

namespace qw {

namespace {

// Outlines on the 24-unit grid of the shared icon set, for names it lacks.
const QString kCloud = QStringLiteral("M7 18.5h10.5a4 4 0 0 0 .6-7.96A6 6 0 0 0 6.4 9.1 4.7 4.7 0 0 0 7 18.5z");

QByteArray svgOf(const QString& paths)
{
    return (QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                           "stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" "
                           "stroke-linejoin=\"round\">") +
            paths + QStringLiteral("</svg>"))
        .toUtf8();
}

QString pathEl(const QString& d)
{
    return QStringLiteral("<path d=\"") + d + QStringLiteral("\"/>");
}

const QHash<QString, QByteArray>& ownIcons()
{
    static const QHash<QString, QByteArray> icons = {
        {QStringLiteral("cloud_off"),
         svgOf(pathEl(QStringLiteral("M8.5 6.6A6 6 0 0 1 18.1 10.54a4 4 0 0 1 2.6 6.3")) +
               pathEl(QStringLiteral("M17 18.5H7a4.7 4.7 0 0 1-.6-9.4")) + pathEl(QStringLiteral("M3 3l18 18")))},
        {QStringLiteral("cloud_done"), svgOf(pathEl(kCloud) + pathEl(QStringLiteral("M9.2 13.6l2 2 3.8-3.8")))},
        {QStringLiteral("cloud_queue"), svgOf(pathEl(kCloud) + pathEl(QStringLiteral("M9.5 14.5h5")))},
        {QStringLiteral("sync_problem"),
         svgOf(pathEl(QStringLiteral("M19.5 9A8 8 0 0 0 5 7.5M4.5 15a8 8 0 0 0 14.5 1.5")) +
               pathEl(QStringLiteral("M19.5 4v5h-5M4.5 20v-5h5")) + pathEl(QStringLiteral("M12 9.6v2.6")) +
               pathEl(QStringLiteral("M12 15v.1")))},
        {QStringLiteral("undo"), svgOf(pathEl(QStringLiteral("M9 14L4 9l5-5")) +
                                       pathEl(QStringLiteral("M4 9h10.5a5.5 5.5 0 0 1 0 11H11")))},
        {QStringLiteral("content_copy"),
         svgOf(QStringLiteral("<rect x=\"9\" y=\"9\" width=\"12\" height=\"12\" rx=\"2\"/>") +
               pathEl(QStringLiteral("M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1")))},
        {QStringLiteral("refresh"), svgOf(pathEl(QStringLiteral("M19.5 9A8 8 0 0 0 5 7.5M4.5 15a8 8 0 0 0 14.5 1.5")) +
                                          pathEl(QStringLiteral("M19.5 4v5h-5M4.5 20v-5h5")))},
    };
    return icons;
}

SyncStatusTapAction& tapActionSlot()
{
    static SyncStatusTapAction action = &runSyncStatusAction;
    return action;
}

QCoro::Task<void> resyncAfterQuestion(QPointer<QWidget> context)
{
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.yes"));
    options.showCancel = true;
    options.cancelLabel = translate(QStringLiteral("common.no"));
    const QString message = translate(QStringLiteral("settings.resync_message"));
    const QString title = translate(QStringLiteral("settings.resync_title"));
    const std::optional<bool> yes = co_await showConfirmSheet(context.data(), message, title, options);
    if (!yes || !*yes)
        co_return;
    const ConnectivityState state = SyncEngine::instance().connectivity();
    if (state != ConnectivityState::online)
        co_return;
    try {
        if (ResyncTrigger::instance().hasAction())
            co_await ResyncTrigger::instance().run();
        else
            co_await SyncEngine::instance().forceFullResync();
    } catch (...) {
        debugLog(QStringLiteral("[Resync] error: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> retryQueueNow(QPointer<QWidget> context)
{
    SyncEngine& engine = SyncEngine::instance();
    if (engine.connectivity() != ConnectivityState::online) {
        if (context)
            showWarningToast(context, translate(QStringLiteral("settings.retry_queue_offline")));
        co_return;
    }
    try {
        co_await engine.pushPending();
        co_await engine.refreshCounts();
    } catch (...) {
        debugLog(QStringLiteral("[SyncEngine] queue retry failed: ") + errorText(std::current_exception()));
    }
    if (!context)
        co_return;
    if (engine.isRunStuck()) {
        showWarningToast(context, translate(QStringLiteral("settings.retry_queue_stuck")));
        co_return;
    }
    const int remaining = engine.pendingCount() + engine.pendingFileCount();
    if (engine.connectivity() != ConnectivityState::online)
        showWarningToast(context, translate(QStringLiteral("settings.retry_queue_offline")));
    else if (remaining > 0)
        showWarningToast(context, translate(QStringLiteral("settings.retry_queue_partial"),
                                            {{QStringLiteral("count"), QString::number(remaining)}}));
    else
        showSuccessToast(context, translate(QStringLiteral("settings.retry_queue_all_sent")));
}

}  // namespace

bool hasSyncIcon(const QString& name)
{
    return AppIcons::has(name) || ownIcons().contains(name);
}

void paintSyncIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    if (AppIcons::has(name)) {
        AppIcons::paint(painter, rect, name, color);
        return;
    }
    const auto it = ownIcons().constFind(name);
    if (it == ownIcons().constEnd())
        return;
    QByteArray svg = *it;
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, rect);
    painter.restore();
}

QPixmap syncIconPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paintSyncIcon(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

SyncStatusVisual syncStatusVisual(SyncStatus status, int pending, int failed)
{
    SyncStatusVisual v;
    if (failed >= 1 && status != SyncStatus::syncing) {
        v.icon = QStringLiteral("cloud_off");
        v.color = kSyncErrorColor;
        v.badge = failed;
        v.failedBadge = true;
        return v;
    }
    const std::optional<int> pendingBadge = pending >= 1 ? std::optional<int>(pending) : std::nullopt;
    switch (status) {
    case SyncStatus::syncing:
        v.spinner = true;
        v.color = kSyncSpinnerColor;
        break;
    case SyncStatus::error:
        v.icon = QStringLiteral("sync_problem");
        v.color = kSyncErrorColor;
        v.badge = pendingBadge;
        break;
    case SyncStatus::offline:
        v.icon = QStringLiteral("cloud_off");
        v.color = kSyncWarnColor;
        v.badge = pendingBadge;
        break;
    case SyncStatus::limited:
        v.icon = QStringLiteral("cloud_queue");
        v.color = kSyncWarnColor;
        v.badge = pendingBadge;
        break;
    case SyncStatus::idle:
        if (pending >= 1) {
            v.icon = QStringLiteral("sync");
            v.color = kSyncWarnColor;
            v.badge = pending;
        } else {
            v.icon = QStringLiteral("cloud_done");
            v.color = kSyncDoneColor;
        }
        break;
    }
    return v;
}

void setSyncStatusTapAction(SyncStatusTapAction action)
{
    tapActionSlot() = action ? std::move(action) : SyncStatusTapAction(&runSyncStatusAction);
}

SyncStatusTapAction syncStatusTapAction()
{
    return tapActionSlot();
}

void runSyncStatusAction(QWidget* context, SyncStatus status, int pending)
{
    if (status == SyncStatus::error || pending == 0)
        resyncAfterQuestion(QPointer<QWidget>(context));
    else
        retryQueueNow(QPointer<QWidget>(context));
}

// ---------------------------------------------------------------------------

SyncStatusButton::SyncStatusButton(QWidget* parent, SyncEngine* engine)
    : QWidget(parent), engine_(engine ? engine : &SyncEngine::instance())
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(translate(QStringLiteral("sync.status_indicator")));
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
    connect(engine_.data(), &SyncEngine::changed, this, [this] { refresh(); });
    refresh();
}

void SyncStatusButton::refresh()
{
    if (fixed_ || !engine_)
        return;
    apply(engine_->status(), engine_->pendingCount() + engine_->pendingFileCount(), engine_->failedCount());
}

void SyncStatusButton::showValues(SyncStatus status, int pending, int failed)
{
    fixed_ = true;
    apply(status, pending, failed);
}

void SyncStatusButton::apply(SyncStatus status, int pending, int failed)
{
    status_ = status;
    pending_ = pending;
    const SyncStatusVisual next = syncStatusVisual(status, pending, failed);
    if (next.spinner && spin_->state() != QAbstractAnimation::Running)
        spin_->start();
    else if (!next.spinner && spin_->state() == QAbstractAnimation::Running)
        spin_->stop();
    if (next == visual_)
        return;
    visual_ = next;
    update();
}

void SyncStatusButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF icon((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (keyboardFocus_ && hasFocus()) {
        p.setPen(QPen(AppColors::primary(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    if (visual_.spinner) {
        const QRectF ring = icon.adjusted(3, 3, -3, -3);
        p.setPen(QPen(withAlpha(visual_.color, 0.2), 2.5));
        p.drawEllipse(ring);
        p.setPen(QPen(visual_.color, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, int((90 - angle_) * 16), -100 * 16);
        return;
    }
    paintSyncIcon(p, icon, visual_.icon, visual_.color);
    if (!visual_.badge)
        return;
    // Red for failures; the usual badge colour (the brand's error red with white text) otherwise.
    const QString text = *visual_.badge > 99 ? QStringLiteral("99+") : QString::number(*visual_.badge);
    QFont f = AppTextStyles::caption().font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    const double w = std::max(16.0, QFontMetricsF(f).horizontalAdvance(text) + 8);
    const QRectF badge(icon.right() - w / 2 - 1, icon.top() - 6, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(visual_.failedBadge ? kSyncErrorColor : QColor(0xB3, 0x26, 0x1E));
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);
}

void SyncStatusButton::tap()
{
    const SyncStatusTapAction action = syncStatusTapAction();
    if (action)
        action(this, status_, pending_);
}

void SyncStatusButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap();
}

void SyncStatusButton::focusInEvent(QFocusEvent* e)
{
    // The ring shows for keyboard focus only, not after a click.
    keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                     e->reason() == Qt::ShortcutFocusReason;
    update();
    QWidget::focusInEvent(e);
}

void SyncStatusButton::focusOutEvent(QFocusEvent* e)
{
    keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(e);
}

void SyncStatusButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace qw
