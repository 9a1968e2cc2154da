/*
 * Draws a selectable chip whose resting and chosen looks are blended by one number, the mix.
 * setSelected() switches the logical state at once and lets an animation move the mix towards 0 or
 * 1, each step causing a repaint. Measuring and painting share the same paddings, icon size and
 * text block, so a change to one of these measures has to hold for both. A tap just runs the
 * callback given to the constructor; the owner decides whether to call setSelected().
 */
#include "ui/inputs/selection_chip.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/brand_gradient.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/component_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {
constexpr double padH = Spacing::md, padV = Spacing::sm;
constexpr int iconSize = IconSize::sm;
constexpr double iconGap = Spacing::xs;

double ceilPx(double v) { return std::ceil(v - 1e-6); }

}  // namespace

// The mix starts at its final value, so a chip created as selected shows that look without a fade.
// A line limit below 1 counts as 1.
SelectionChip::SelectionChip(QString label, bool selected, std::function<void()> onTap, QString icon, int maxLines,
                             QWidget* parent)
    : PaintedControl(parent),
      label_{std::move(label), AppTextStyles::labelMedium(), std::max(1, maxLines), LineBreaks::betweenWords},
      icon_(std::move(icon)),
      selected_(selected),
      mix_(selected ? 1 : 0),
      change_(new QVariantAnimation(this)) {
    setOnTap(std::move(onTap));
    setAccessibleName(label_.text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    change_->setDuration(changeMs);
    change_->setEasingCurve(Motion::easeInOut());
    connect(change_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        mix_ = v.toDouble();
        update();
    });
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

void SelectionChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The old run must stop before the mix is set or reused, or its next step would overwrite the
    // value. Starting from the current mix lets a change reversed at 0.3 go back from 0.3 without
    // a jump.
    change_->stop();
    const double goal = selected ? 1 : 0;
    if (Motion::reduced()) {
        mix_ = goal;
        update();
        return;
    }
    change_->setStartValue(mix_);
    change_->setEndValue(goal);
    change_->start();
}

double SelectionChip::contentWidth() const {
    return label_.naturalWidth() + (icon_.isEmpty() ? 0 : iconSize + iconGap);
}

QSize SelectionChip::sizeHint() const {
    const double w = contentWidth() + 2 * padH;
    // The height is computed for the rounded width, the one the chip is offered, so that both
    // halves of the hint belong together.
    return QSize(int(ceilPx(w)), heightForWidth(int(ceilPx(w))));
}

int SelectionChip::heightForWidth(int width) const {
    // The floor of 1 keeps the text measurable when the chip is narrower than its paddings and
    // icon.
    const double textWidth = std::max(1.0, width - 2 * padH - (icon_.isEmpty() ? 0 : iconSize + iconGap));
    // The icon size is the minimum content height, with or without an icon, so a row of mixed
    // chips does not drop below it.
    return int(ceilPx(std::max<double>(label_.height(textWidth), iconSize) + 2 * padV));
}

CornerRadii SelectionChip::boxRadius() const { return CornerRadii::all(Radius::sm); }

void SelectionChip::paintBox(QPainter& p, const QRectF& box) {
    // A 1 px pen is centred on its path; the half-pixel inset keeps the whole outline inside the
    // box.
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = Radius::sm;
    // At rest: the frosted fill and outline; chosen: the brand gradient under a half-strength
    // accent outline, faded in by the mix.
    p.setPen(QPen(Palette::frostBorder(), 1));
    p.setBrush(Palette::frostFill());
    p.drawRoundedRect(inner, r, r);
    if (mix_ > 0) {
        // The opacity must end with this block, otherwise the icon and label drawn next would fade
        // too.
        p.save();
        p.setOpacity(mix_);
        p.setPen(QPen(tinted(Palette::primary, 0.5)(), 1));
        p.setBrush(brandGradient(inner));
        p.drawRoundedRect(inner, r, r);
        p.restore();
    }
    const QColor text = lerpColor(Palette::textPrimary(), Palette::onAccent(), mix_);
    const QColor iconColor = lerpColor(Palette::textMuted(), Palette::onAccent(), mix_);
    // Content wider than the padded box is cut to it, so the start position never moves left of
    // the padding.
    const double contentW = std::min(contentWidth(), box.width() - 2 * padH);
    double x = box.center().x() - contentW / 2;
    if (!icon_.isEmpty()) {
        const QRectF iconBox(x, box.center().y() - iconSize / 2.0, iconSize, iconSize);
        AppIcons::paint(p, iconBox, icon_, iconColor);
        x += iconSize + iconGap;
    }
    const double textW = box.right() - padH - x;
    const double textH = label_.height(std::max(1.0, textW));
    const QRectF textBox(x, box.center().y() - textH / 2, std::max(1.0, textW), textH);
    label_.paint(p, textBox, text, icon_.isEmpty() ? Qt::AlignHCenter : Qt::AlignLeft, layoutDirection());
}

QColor SelectionChip::rippleColor() const {
    // Follows the logical state, not the mix, so the ripple changes colour at once while the fill
    // is still fading.
    return selected_ ? Palette::onAccentOverlay() : tinted(Palette::primary, 0.12)();
}

}  // namespace qw
