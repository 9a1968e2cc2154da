/*
 * Builds and paints one selectable payment method box. The selection is fixed in the constructor,
 * where it sets the icon colour, the label weight and the check, and paintBox reads it again for
 * the fill and border.
 */
#include "features/jobs/job_choice_pieces.h"

#include "features/payments/payment_sheet_parts.h"
#include "features/records/payment_text.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/component_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qw {

namespace {
constexpr double selectedTint = 0.10;
constexpr double selectedBorder = 1.5;
}  // namespace

// The stored method and the "method" property are upper case, while the label and icon are looked
// up with the text as it was passed in.
RefundMethodOption::RefundMethodOption(const QString& method, bool selected, std::function<void()> onTap,
                                       QWidget* parent)
    : PaintedControl(parent), method_(method.toUpper()), selected_(selected) {
    setObjectName(QStringLiteral("refundMethodOption"));
    setProperty("method", method_);
    setProperty("selected", selected);
    setOnTap(std::move(onTap));
    setAccessibleName(paymentMethodLabel(method));
    auto* h = bareRow(this, Spacing::md, QMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md));
    icon_ =
        new IconView(paymentMethodIcon(method), IconSize::lg, selected ? Palette::primary : Palette::textMuted, this);
    h->addWidget(icon_);
    label_ = new AppText(paymentMethodLabel(method),
                         selected ? AppTextStyles::bodyLarge().withWeight(600) : AppTextStyles::bodyLarge(), 2, this);
    h->addWidget(label_, 1);
    check_ = new IconView(QStringLiteral("check_circle"), IconSize::lg, Palette::primary, this);
    // The check is created for unselected options too and only hidden, so check() has a widget to
    // return in both cases.
    check_->setVisible(selected);
    h->addWidget(check_);
    // paintBox reads the palette when it runs, so a theme change needs a repaint to show the new
    // colours.
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

CornerRadii RefundMethodOption::boxRadius() const { return CornerRadii::all(Radius::card); }

void RefundMethodOption::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const double w = selected_ ? selectedBorder : 1;
    p.setPen(QPen(selected_ ? Palette::primary() : Palette::border(), w));
    p.setBrush(selected_ ? tinted(Palette::primary, selectedTint)() : Palette::surface());
    // A pen is drawn centred on its path, so the box shrinks by half the pen width on each side.
    // With the 1.5 border that is 0.75, and the stroke's outer edge meets the box edge.
    const QRectF inner = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.drawRoundedRect(inner, Radius::card, Radius::card);
}

QColor RefundMethodOption::rippleColor() const { return tinted(Palette::primary, 0.12)(); }

}  // namespace qw
