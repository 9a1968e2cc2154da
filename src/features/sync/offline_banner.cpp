/*
 * Shows a strip with an icon, a fixed text and an optional cause whenever the connectivity state
 * is anything but online. Every trigger (a monitor signal, a language change, a new source, a new
 * parent) ends in refresh(), which reads state and cause afresh, so the widget keeps no copy that
 * could go stale except shown_.
 */
#include "features/sync/offline_banner.h"
#include "ui/app_icons.h"
#include "ui/style/component_styles.h"

#include "backend/connectivity_monitor.h"
#include "core/translations.h"
#include "features/sync/sync_status_indicator.h"
#include "ui/app_text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

OfflineBanner::OfflineBanner(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(ShellMetrics::bannerPadH, ShellMetrics::offlinePadV, ShellMetrics::bannerPadH,
                            ShellMetrics::offlinePadV);
    row->setSpacing(ShellMetrics::bannerIconGap);
    // A layout item, so the icon follows the reading direction to the leading side.
    icon_ = new QLabel(this);
    icon_->setPixmap(AppIcons::pixmap(QStringLiteral("cloud_off"), kIconSize, BannerStyles::offline().content(),
                                      devicePixelRatioF()));
    icon_->setFixedSize(kIconSize, kIconSize);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    label_ = new QLabel(translate(QStringLiteral("common.offline_mode")), this);
    label_->setWordWrap(true);
    applyTextStyle(label_, AppTextStyles::bodyMediumStrong().withColor(BannerStyles::offline().content()));
    texts->addWidget(label_);
    // A wrong address or a refusing server is not an outage to wait out: it says which.
    detail_ = new QLabel(this);
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTextStyle(detail_, AppTextStyles::caption().withColor(BannerStyles::offline().content()));
    detail_->hide();
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    // The cause can change while the state stays the same, so both signals are needed to keep the
    // detail line current.
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this, [this] { refresh(); });
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::problemChanged, this, [this] { refresh(); });
    // The main text is set only here and in the constructor, so a language change has to replace
    // it; refresh() then fetches the cause's text again.
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] {
        label_->setText(translate(QStringLiteral("common.offline_mode")));
        refresh();
    });
    refresh();
}

void OfflineBanner::setStateSource(std::function<ConnectivityState()> state) {
    // An empty function switches back to the process-wide monitor.
    state_ = std::move(state);
    refresh();
}

void OfflineBanner::setProblemSource(std::function<std::optional<BackendFault>()> problem) {
    problem_ = std::move(problem);
    refresh();
}

void OfflineBanner::refresh() {
    const ConnectivityState s = state_ ? state_() : ConnectivityMonitor::instance().state();
    shown_ = s != ConnectivityState::online;
    std::optional<BackendFault> problem;
    // The cause is read only while the strip is shown. Once online, the optional stays empty and
    // the lines below clear and hide the old cause.
    if (shown_) problem = problem_ ? problem_() : ConnectivityMonitor::instance().problem();
    detail_->setText(problem ? problem->text() : QString());
    detail_->setVisible(problem.has_value());
    // Hidden widgets take no room in their layout: no gap is left behind.
    // Without a parent, showing would open a window: wait for the parent.
    if (parentWidget() || !shown_) setVisible(shown_);
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BannerStyles::offline().fill());
}

void OfflineBanner::changeEvent(QEvent* e) {
    // Makes up for the show that refresh() skips while there is no parent; without it, a banner
    // created offline and placed in a layout later could stay hidden.
    if (e->type() == QEvent::ParentChange) refresh();
    QWidget::changeEvent(e);
}

}  // namespace qw
