/*
 * Provides the small views that stand in for or accompany content: a load failure with a retry
 * button, a spinner for the next page, and a print bar. Each constructor builds its whole layout
 * and passes the caller's callback on to a button. Texts are translated once, during construction,
 * so a later change of language does not reach an existing view.
 */
#include "ui/display/status_views.h"

#include "core/errors.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QVBoxLayout>

namespace qw {

namespace DM = DisplayMetrics;

// Only the distinction between network errors and all others survives here; the result is a
// translation key, which the caller still has to pass through uiText.
QString dataLoadErrorMessageKey(const std::exception_ptr& error) {
    return isNetworkError(error) ? QStringLiteral(QW_TR_KEY("errors.no_connection"))
                                 : QStringLiteral(QW_TR_KEY("common.data_load_error"));
}

DataLoadErrorView::DataLoadErrorView(const std::exception_ptr& error, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which centres the group
    // vertically.
    column->addStretch(1);
    column->addWidget(new IconView(QStringLiteral("error_outline"), IconSize::hero, Palette::danger, this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(Spacing::md);
    message_ = new AppText(uiText(dataLoadErrorMessageKey(error)),
                           AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0, this);
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(message_);
    column->addSpacing(Spacing::md);
    retry_ = new AppButton(uiText(QStringLiteral("common.retry")), std::move(onRetry), ButtonVariant::ghost,
                           ButtonSize::medium, this);
    retry_->setIcon(QStringLiteral("refresh"));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The message's colour was resolved when its style was built, so the style is built anew for
    // each theme.
    followTheme(this, [this] { message_->setStyle(AppTextStyles::bodySmall().withColor(Palette::textSecondary())); });
}

LoadingMoreIndicator::LoadingMoreIndicator(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SpinnerView(DM::loadingMoreSide, DM::spinnerStroke, this), 0, Qt::AlignCenter);
}

QString printNowLabel(const QString& printerName) {
    return uiText(QStringLiteral("printing.print_now")) + QStringLiteral(" \u00B7 ") + printerName;
}

PrintNowBar::PrintNowBar(const QString& printerName, std::function<void()> onPrint, QWidget* parent) : QWidget(parent) {
    // The side margins and the full-width button together make the button span the bar between its
    // margins.
    auto* column = new QVBoxLayout(this);
    // A desktop window has no safe-area insets to keep clear of.
    column->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::lg, DM::printBarBottom);
    button_ =
        new AppButton(printNowLabel(printerName), std::move(onPrint), ButtonVariant::primary, ButtonSize::medium, this);
    button_->setIcon(QStringLiteral("print"));
    button_->setFullWidth(true);
    column->addWidget(button_);
}

}  // namespace qw
