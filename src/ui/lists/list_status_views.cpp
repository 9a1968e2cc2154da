#include "ui/lists/list_status_views.h"

#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;

ListEmptySpec ListEmptySpec::emptyState(QString icon, Badge badge, QString titleKey, QString subtitleKey) {
    ListEmptySpec s;
    s.icon = std::move(icon);
    s.badge = badge;
    s.titleKey = std::move(titleKey);
    s.subtitleKey = std::move(subtitleKey);
    return s;
}

ListEmptySpec ListEmptySpec::noResults(QString textKey, TitleStyle style) {
    ListEmptySpec s;
    s.icon = QStringLiteral("search_off");
    s.tint = Tint::muted;
    s.titleKey = std::move(textKey);
    s.titleStyle = style;
    return s;
}

namespace {

const ColorRole& emptyTintRole(ListEmptySpec::Tint tint) {
    return tint == ListEmptySpec::Tint::primary ? Palette::primary : Palette::textSecondary;
}

TextStyle emptyTitleStyleOf(const ListEmptySpec& spec) {
    TextStyle style = AppTextStyles::titleLarge();
    switch (spec.titleStyle) {
    case ListEmptySpec::TitleStyle::titleLarge: break;
    case ListEmptySpec::TitleStyle::titleMedium: style = AppTextStyles::titleMedium(); break;
    case ListEmptySpec::TitleStyle::headlineSmall: style = AppTextStyles::headlineSmall(); break;
    }
    if (spec.titleMuted) style = style.withColor(Palette::textSecondary());
    return style;
}

}  // namespace

ListEmptyView::ListEmptyView(ListEmptySpec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec)) {
    setObjectName(QStringLiteral("listEmptyView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch(1);
    icon_ = new IconView(spec_.icon, spec_.iconSize, emptyTintRole(spec_.tint), this);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(LM::emptyGap);
    // The texts wrap inside a centred column of limited width; alignment flags on wrapped
    // text would leave it one line high.
    auto* texts = new QWidget(this);
    texts->setMaximumWidth(LM::emptyTextWidth);
    auto* lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(LM::emptyTextGap);
    title_ = new AppText(uiText(spec_.titleKey), emptyTitleStyleOf(spec_), 0, texts);
    title_->setAlignment(Qt::AlignHCenter);
    lines->addWidget(title_);
    if (!spec_.subtitleKey.isEmpty()) {
        subtitle_ = new AppText(uiText(spec_.subtitleKey), AppTextStyles::bodyMediumSecondary(), 0, texts);
        subtitle_->setAlignment(Qt::AlignHCenter);
        lines->addWidget(subtitle_);
    }
    auto* centre = new QHBoxLayout();
    centre->addStretch(1);
    centre->addWidget(texts, 100);
    centre->addStretch(1);
    column->addLayout(centre);
    column->addStretch(1);
    restyle();
    followTheme(this, [this] { restyle(); });
}

void ListEmptyView::restyle() {
    const ColorRole& tint = emptyTintRole(spec_.tint);
    if (spec_.badge != ListEmptySpec::Badge::none) {
        const ColorRole fill{"listEmptyBadge", withAlpha(tint.dark, spec_.badgeAlpha),
                             withAlpha(tint.light, spec_.badgeAlpha)};
        const double radius =
            spec_.badge == ListEmptySpec::Badge::circle ? LM::emptyBadge / 2.0 : double(LM::emptyBadgeRadius);
        icon_->setBox(LM::emptyBadge, fill, radius);
    }
    title_->setStyle(emptyTitleStyleOf(spec_));
    if (subtitle_) subtitle_->setStyle(AppTextStyles::bodyMediumSecondary());
}

ListLoadErrorView::ListLoadErrorView(std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("listLoadErrorView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new IconView(QStringLiteral("error_outline"), LM::emptyIcon, Palette::danger, this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(LM::emptyGap);
    message_ = new AppText(uiText(QStringLiteral("common.data_load_error")), AppTextStyles::titleMedium(), 0, this);
    message_->setAlignment(Qt::AlignHCenter);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    column->addSpacing(LM::emptyTextGap);
    retry_ = new AppButton(uiText(QStringLiteral("common.retry")), std::move(onRetry), ButtonVariant::ghost,
                           ButtonSize::medium, this);
    retry_->setIcon(QStringLiteral("refresh"));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    followTheme(this, [this] { message_->setStyle(AppTextStyles::titleMedium()); });
}

}  // namespace qw
