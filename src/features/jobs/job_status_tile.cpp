/*
 * Shows one status as a selectable tile whose whole look hangs on one number, progress_, from 0
 * for neutral to 1 for chosen. setSelected runs that number to its new end or sets it at once, and
 * show passes each value on to the icon and the label, while the box, border and ripple read their
 * colours at paint time. A theme change calls show again with the same progress, because the child
 * widgets hold colours already worked out.
 */
#include "features/jobs/job_status_tile.h"

#include "features/records/job_status.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/style/job_form_style.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace M = JobFormMetrics;

JobStatusTile::JobStatusTile(const QString& status, QWidget* parent)
    : PaintedControl(parent), status_(status.toUpper()), change_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("jobStatus_") + status_);
    setProperty("status", status_);
    setAccessibleName(jobStatusLabel(status_));
    auto* v =
        bareColumn(this, Spacing::xs, QMargins(M::statusTilePad, M::statusTilePad, M::statusTilePad, M::statusTilePad));
    icon_ = new IconView(jobStatusIcon(status_), M::statusIcon, Palette::textSecondary, this);
    v->addWidget(icon_, 0, Qt::AlignHCenter);
    label_ = new AppText(jobStatusLabel(status_), AppTextStyles::labelMedium(), 1, this);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(label_);
    change_->setDuration(changeMs);
    change_->setEasingCurve(Motion::easeInOut());
    connect(change_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { show(value.toDouble()); });
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { show(progress_); });
    // Comes last, since show needs both the icon and the label to exist.
    show(0);
}

void JobStatusTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    const double target = selected ? 1.0 : 0.0;
    change_->stop();
    // A tile not on screen takes its end state at once, so a form that opens with a status chosen
    // does not animate it.
    if (Motion::reduced() || !isVisible()) {
        show(target);
        return;
    }
    // A change reversed half-way goes back from the look shown.
    change_->setStartValue(progress_);
    change_->setEndValue(target);
    change_->start();
}

QColor JobStatusTile::statusColor() const { return jobStatusColor(status_, ThemeService::instance().isDark()); }

// Grows from 1 to the chosen width: with a chosen width of 2, half-way gives 1.5.
double JobStatusTile::borderWidth() const { return 1 + (M::statusBorderWidth - 1) * progress_; }

QColor JobStatusTile::borderColor() const { return lerpColor(Palette::border(), statusColor(), progress_); }

QColor JobStatusTile::iconColor() const { return lerpColor(Palette::textSecondary(), statusColor(), progress_); }

void JobStatusTile::show(double progress) {
    progress_ = progress;
    const QColor icon = iconColor();
    // Both colours of the role are the same, as the blend is already made for the theme in force.
    icon_->setColor(ColorRole{"jobStatusTileIcon", icon, icon});
    // The weight cannot ease; it turns half-way through the change.
    const bool heavy = progress_ >= 0.5;
    const QColor text =
        lerpColor(AppTextStyles::labelMedium().colorOr(Palette::textSecondary()), statusColor(), progress_);
    label_->setStyle(AppTextStyles::labelMedium().withWeight(heavy ? chosenWeight : plainWeight).withColor(text));
    // Follows the choice and not the progress, so it has its new value from the first frame on.
    setProperty("selected", selected_);
    update();
}

CornerRadii JobStatusTile::boxRadius() const { return CornerRadii::all(Radius::card); }

void JobStatusTile::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const double w = borderWidth();
    // A pen is centred on its path; moving the path in by half the width keeps the border inside
    // the box.
    const QRectF inner = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    // The neutral ground gives way to the status colour's faint fill over the card.
    p.setPen(Qt::NoPen);
    // The two fills cross over: at progress 0 only the ground shows, at 1 only the tint.
    p.setBrush(withAlpha(Palette::background(), 1 - progress_));
    p.drawRoundedRect(inner, Radius::card, Radius::card);
    p.setBrush(withAlpha(statusColor(), M::statusTint * progress_));
    p.drawRoundedRect(inner, Radius::card, Radius::card);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(borderColor(), w));
    p.drawRoundedRect(inner, Radius::card, Radius::card);
}

QColor JobStatusTile::rippleColor() const { return withAlpha(statusColor(), 0.12); }

}  // namespace qw
