/*
 * Builds two plain pages: one for an unknown location, with a logo, two texts and a button that
 * runs the caller's goHome, and one that stands in for a route and names it. Both are put together
 * wholly in their constructors and centre their content between equal stretches. They share the
 * small text helpers at the top; the first can scroll when the window is low, while the second
 * paints its own background and frame.
 */
#include "app/page_not_found_screen.h"

#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_logo.h"
#include "ui/app_text_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/shell_metrics.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace {
QColor primaryText() { return Palette::textPrimary(); }
QColor secondaryText() { return Palette::textSecondary(); }
QLabel* centredLabel(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    // With wrapping on, a label in a narrow column grows in height instead of forcing the column
    // wider.
    label->setWordWrap(true);
    applyTextStyle(label, style);
    return label;
}
}  // namespace

PageNotFoundScreen::PageNotFoundScreen(std::function<void()> goHome, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The holder is stretched to at least the viewport's size, which gives the stretches around
    // the column room to centre it. When the content needs more height than that, the area
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* holder = new QWidget(scroll);
    holder->setAutoFillBackground(false);
    auto* centre = new QVBoxLayout(holder);
    centre->addStretch(1);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(ShellMetrics::notFoundColumnWidth);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    col->setSpacing(Spacing::md);

    auto* logo = new QLabel(column);
    logo->setObjectName(QStringLiteral("notFoundLogo"));
    logo->setFixedSize(Layout::heroMarkSide, Layout::heroMarkSide);
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap image(uiAssetPath(ThemeService::instance().isDark() ? QStringLiteral("app_logo.png")
                                                                      : QStringLiteral("app_logo_2.png")));
    // A pixmap that could not be loaded is null. The help icon then takes its place at the same
    // size, and showsLogoImage reports false.
    hasLogo_ = !image.isNull();
    logo->setPixmap(
        hasLogo_
            ? image.scaled(Layout::heroMarkSide, Layout::heroMarkSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : AppIcons::pixmap(QStringLiteral("help"), Layout::heroMarkSide, secondaryText(), devicePixelRatioF()));
    col->addWidget(logo, 0, Qt::AlignHCenter);
    col->addWidget(centredLabel(translate(QStringLiteral("errors.page_not_found_title")),
                                AppTextStyles::titleLarge().withColor(primaryText()), column));
    col->addWidget(centredLabel(translate(QStringLiteral("errors.page_not_found_body")),
                                AppTextStyles::bodyMedium().withColor(secondaryText()), column));
    col->addSpacing(Spacing::sm);
    button_ = new AppButton(translate(QStringLiteral("errors.back_home")), std::move(goHome), ButtonVariant::primary,
                            ButtonSize::medium, column);
    button_->setIcon(QStringLiteral("home"));
    button_->setFullWidth(true);
    col->addWidget(button_);

    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The column gets ten parts of twelve until it meets its maximum width: about 500 of a 600
    // pixel row if the cap allows it. Beyond the cap the two side stretches share the rest
    // equally.
    row->addWidget(column, 10);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);
    // Set last, once the holder has its layout, as QScrollArea expects. The scroll area owns the
    // holder from here on.
    scroll->setWidget(holder);
}

PendingScreenPage::PendingScreenPage(const QString& route, QWidget* parent) : QWidget(parent), route_(route) {
    auto* col = new QVBoxLayout(this);
    col->addStretch(1);
    auto* tag = centredLabel(translate(QStringLiteral("shell.placeholder_tag")),
                             AppTextStyles::labelMedium().withColor(AppColors::warning()), this);
    col->addWidget(tag);
    col->addWidget(centredLabel(translate(QStringLiteral("app_name")),
                                AppTextStyles::displayMedium().withColor(primaryText()), this));
    auto* body = centredLabel(translate(QStringLiteral("shell.placeholder_body"), {{"route", route}}),
                              AppTextStyles::bodyLarge().withColor(secondaryText()), this);
    // The name lets findChild pick this label out from the other two.
    body->setObjectName(QStringLiteral("placeholderBody"));
    col->addWidget(body);
    col->addStretch(1);
}

void PendingScreenPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::background());
    // A dashed frame so it is never mistaken for a finished screen.
    p.setPen(QPen(AppColors::warning(), 2, Qt::DashLine));
    // A page of 200 by 100 gives a rectangle at 12, 12 that is 175 by 75. The right and bottom
    // insets are one larger because drawRect places those lines at left plus width and top plus
    // height, here 187 and 87.
    p.drawRect(rect().adjusted(12, 12, -13, -13));
}

}  // namespace qw
