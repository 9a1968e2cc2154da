/*
 * Paints a strip that mirrors the self-update service and offers the one action that fits its
 * state. Each changed signal runs rebuild(), which maps the service's fields to a state through
 * stateFor() and then sets text, spinner and visibility from it. A click or key on the text action
 * ends in runAction(), which picks its work by that same stored state. The banner does not advance
 * the state itself: after a press it waits for the service's next signal.
 */
#include "features/updates/update_banner.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/auto_update_service.h"
#include "platform/desktop_opener.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/component_styles.h"
#include "ui/style/shell_metrics.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace qw {

namespace {

class BannerGlyph : public QWidget {
public:
    explicit BannerGlyph(QWidget* parent) : QWidget(parent) {
        setFixedSize(ShellMetrics::updateIcon, ShellMetrics::updateIcon);
        // Clicks pass through to the banner underneath, as the glyph is only decoration.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        AppIcons::paint(p, QRectF(rect()), QStringLiteral("system_update"), BannerStyles::update().content());
    }
};

QFont bannerFont(int weight) {
    TextStyle s = AppTextStyles::bodyMedium();
    s.size = 13;
    s.weight = weight;
    return s.font();
}

}  // namespace

// Strong focus lets both Tab and a click reach the action, which keyPressEvent() needs. The
// animation is built here but starts only in setBusy(true).
BannerTextAction::BannerTextAction(QWidget* parent) : QWidget(parent), spin_(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(bannerFont(600));
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(Durations::quickSpinnerTurn);
    // A loop count of -1 repeats until stop(), so the spinner lasts as long as the busy state.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BannerTextAction::setText(const QString& text) {
    text_ = text;
    // The width hint depends on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

void BannerTextAction::setBusy(bool busy) {
    // Without this check a repeated setBusy(true), as from two rebuilds while applying, would call
    // start() again.
    if (busy_ == busy) return;
    busy_ = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (busy)
        spin_->start();
    else
        spin_->stop();
    updateGeometry();
    update();
}

void BannerTextAction::trigger() {
    // Mouse and keyboard both end here, so this one test blocks presses during the busy state and
    // before a handler is set.
    if (busy_ || !onPressed_) return;
    onPressed_();
}

QSize BannerTextAction::sizeHint() const {
    // Padding 12 at the sides; denser than a normal text button.
    const int w = busy_ ? 14 : fontMetrics().horizontalAdvance(text_);
    // The 24 is 12 on each side, so the busy action is 14 + 24 = 38 wide. A font height of 17
    // gives 25 and is raised to 28; a height of 22 gives 30.
    return QSize(w + 24, std::max(28, fontMetrics().height() + 8));
}

void BannerTextAction::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus() && !busy_) {
        p.setPen(Qt::NoPen);
        p.setBrush(BannerStyles::update().hover());
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), ShellMetrics::updateActionRadius,
                          ShellMetrics::updateActionRadius);
    }
    if (busy_) {
        const QColor c = BannerStyles::update().content();
        const QRectF box((width() - ShellMetrics::updateSpinnerSide) / 2.0,
                         (height() - ShellMetrics::updateSpinnerSide) / 2.0, ShellMetrics::updateSpinnerSide,
                         ShellMetrics::updateSpinnerSide);
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // QPainter counts arcs in sixteenths of a degree, counter-clockwise from three o'clock;
        // the minus sign below makes the spinner turn clockwise. At 90 degrees start is 1440, so
        // the three-quarter arc begins at six o'clock.
        const int start = int(spin_->currentValue().toDouble() * 16);
        p.drawArc(box.adjusted(1, 1, -1, -1), -start, 270 * 16);
        return;
    }
    p.setPen(BannerStyles::update().content());
    p.setFont(font());
    p.drawText(rect().adjusted(ShellMetrics::updateActionPadH, 0, -ShellMetrics::updateActionPadH, 0), Qt::AlignCenter,
               text_);
}

void BannerTextAction::mouseReleaseEvent(QMouseEvent* e) {
    // A release outside the widget does nothing, so a press can be cancelled by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) trigger();
}

void BannerTextAction::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        trigger();
        return;
    }
    // Other keys go to the base class, which ignores them so that they can reach the parent.
    QWidget::keyPressEvent(e);
}

UpdateReadyBanner::UpdateReadyBanner(AutoUpdateService* service, QWidget* parent)
    : QWidget(parent), service_(service ? service : &AutoUpdateService::instance()) {
    setObjectName(QStringLiteral("updateReadyBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(ShellMetrics::bannerPadH, ShellMetrics::updatePadV, ShellMetrics::bannerPadH,
                            ShellMetrics::updatePadV);
    row->setSpacing(ShellMetrics::updateGap);
    icon_ = new BannerGlyph(this);
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(bannerFont(400));
    QPalette pal = message_->palette();
    pal.setColor(QPalette::WindowText, BannerStyles::update().content());
    message_->setPalette(pal);
    action_ = new BannerTextAction(this);
    action_->setOnPressed([this] { runAction(); });
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(message_, 1, Qt::AlignVCenter);
    row->addWidget(action_, 0, Qt::AlignVCenter);

    // The signal reports only later changes, so the direct call after it shows the state the
    // service already has.
    connect(service_, &AutoUpdateService::changed, this, &UpdateReadyBanner::rebuild);
    rebuild();
}

UpdateBannerState UpdateReadyBanner::stateFor(const AutoUpdateService& s) {
    if (s.status() == AutoUpdateStatus::applying) return UpdateBannerState::applying;
    // A ready status without a staged path matches none of the later tests and ends as hidden.
    if (s.status() == AutoUpdateStatus::ready && s.stagedPath()) return UpdateBannerState::ready;
    // A file that could not be verified is never run; the user may fetch it by hand.
    if (s.status() == AutoUpdateStatus::failed && s.manualDownloadUrl() &&
        QUrl(*s.manualDownloadUrl()).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return UpdateBannerState::manualDownload;
    return UpdateBannerState::hidden;
}

QString UpdateReadyBanner::message() const { return message_->text(); }

void UpdateReadyBanner::rebuild() {
    state_ = service_ ? stateFor(*service_) : UpdateBannerState::hidden;
    switch (state_) {
    case UpdateBannerState::hidden: break;
    case UpdateBannerState::ready:
    case UpdateBannerState::applying:
        message_->setText(translate(QStringLiteral("update.ready_banner"),
                                    {{QStringLiteral("version"), service_->stagedVersion().value_or(QString())}}));
        action_->setText(translate(QStringLiteral("update.ready_action")));
        // Passing false for ready also stops a spinner left over from applying.
        action_->setBusy(state_ == UpdateBannerState::applying);
        break;
    case UpdateBannerState::manualDownload:
        message_->setText(translate(QStringLiteral("update.manual_banner")));
        action_->setText(translate(QStringLiteral("update.manual_action")));
        action_->setBusy(false);
        break;
    }
    // Hidden: an empty box of size zero.
    setVisible(state_ != UpdateBannerState::hidden);
    // Both size hints depend on state_, so the layout must be told of every change.
    updateGeometry();
    update();
}

void UpdateReadyBanner::runAction() {
    // service_ is a QPointer and turns null if the service is destroyed first.
    if (!service_) return;
    if (state_ == UpdateBannerState::ready) {
        // The banner follows the service's status.
        detach(service_->applyIfReady(), service_, QStringLiteral("AutoUpdate"));
    } else if (state_ == UpdateBannerState::manualDownload) {
        // Read again at the press, so the address is the service's current one.
        const QUrl url(service_->manualDownloadUrl().value_or(QString()));
        if (!DesktopOpener::instance().openUrl(url))
            debugLog(QStringLiteral("[AutoUpdate] could not open the manual download address"));
    }
}

QSize UpdateReadyBanner::sizeHint() const {
    // Zero here and in minimumSizeHint() keeps the hidden banner from claiming room through its
    // layout's own size.
    if (state_ == UpdateBannerState::hidden) return QSize(0, 0);
    return QWidget::sizeHint();
}

QSize UpdateReadyBanner::minimumSizeHint() const {
    if (state_ == UpdateBannerState::hidden) return QSize(0, 0);
    return QWidget::minimumSizeHint();
}

void UpdateReadyBanner::paintEvent(QPaintEvent*) {
    if (state_ == UpdateBannerState::hidden) return;
    QPainter p(this);
    p.fillRect(rect(), BannerStyles::update().fill());
}

}  // namespace qw
