#include "features/jobs/job_status_progress.h"

#include "features/jobs/job_status.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace qw {

namespace {

constexpr int kMoveMs = 520;
constexpr int kCircleMs = 220;
constexpr double kCircle = 28;
constexpr double kCircleBorder = 1.5;
constexpr double kBar = 3;
constexpr double kBarInset = 18;  // the circle's radius and 4
constexpr double kLabelGap = 6;
constexpr double kStepIcon = 16;
constexpr double kReachedTint = 0.15;
constexpr int kLabelLines = 2;

const std::array<const char*, 3> kSteps = {"PENDING", "ACTIVE", "DONE"};

TextStyle labelStyle(bool current) { return AppTextStyles::bodySmall().withWeight(current ? 700 : 500); }

}  // namespace

JobStatusProgress::JobStatusProgress(const QString& status, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jobStatusProgress"));
    move_ = new QVariantAnimation(this);
    move_->setDuration(kMoveMs);
    move_->setEasingCurve(Motion::cubic(0.645, 0.045, 0.355, 1.0));
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        followReached();
        update();
    });
    for (int j = 0; j < 3; ++j) {
        auto* a = new QVariantAnimation(this);
        a->setDuration(kCircleMs);
        connect(a, &QVariantAnimation::valueChanged, this, [this, j](const QVariant& v) {
            reachedMix_[j] = v.toDouble();
            update();
        });
        circle_[j] = a;
    }
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    status_ = status;
    position_ = jobStatusStepIndex(status);
    value_ = std::max(position_, 0);
    for (int j = 0; j < 3; ++j) reachedMix_[j] = step(j).reached ? 1 : 0;
    setAccessibleName(jobStatusLabel(status));
    setVisible(position_ >= 0);
}

int jobStatusStepIndex(const QString& status) {
    const QString s = status.toUpper();
    for (int j = 0; j < 3; ++j)
        if (s == QLatin1String(kSteps[j])) return j;
    return -1;
}

void JobStatusProgress::setStatus(const QString& status) {
    const int target = jobStatusStepIndex(status);
    status_ = status;
    setAccessibleName(jobStatusLabel(status));
    if (target == position_) {
        update();
        return;
    }
    const bool wasShown = position_ >= 0;
    position_ = target;
    setVisible(target >= 0);
    if (target < 0) return;
    move_->stop();
    if (!wasShown || Motion::reduced()) {
        value_ = target;
        for (int j = 0; j < 3; ++j) {
            circle_[j]->stop();
            reachedMix_[j] = step(j).reached ? 1 : 0;
        }
        update();
        return;
    }
    move_->setStartValue(value_);
    move_->setEndValue(double(target));
    move_->start();
    followReached();
    update();
}

void JobStatusProgress::followReached() {
    for (int j = 0; j < 3; ++j) {
        const double goal = step(j).reached ? 1 : 0;
        QVariantAnimation* a = circle_[j];
        const bool heading = a->state() == QAbstractAnimation::Running && a->endValue().toDouble() == goal;
        if (heading || (a->state() != QAbstractAnimation::Running && reachedMix_[j] == goal)) continue;
        a->stop();
        if (Motion::reduced()) {
            reachedMix_[j] = goal;
            continue;
        }
        a->setStartValue(reachedMix_[j]);
        a->setEndValue(goal);
        a->start();
    }
}

JobStatusProgress::StepLook JobStatusProgress::step(int index) const {
    StepLook look;
    const QString status = QString::fromLatin1(kSteps[std::clamp(index, 0, 2)]);
    look.reached = value_ >= index - 0.02;
    look.current = index == position_;
    if (look.current)
        look.icon = jobStatusIcon(status);
    else if (look.reached)
        look.icon = QStringLiteral("check");
    else
        look.icon = index == 2 ? QStringLiteral("flag") : jobStatusIcon(status);
    return look;
}

double JobStatusProgress::connectorFill(int index) const { return std::clamp(value_ - index, 0.0, 1.0); }

QSize JobStatusProgress::sizeHint() const {
    const QFontMetricsF m(labelStyle(true).font());
    return QSize(3 * 96, int(kCircle + kLabelGap + kLabelLines * m.lineSpacing() + 2));
}

QSize JobStatusProgress::minimumSizeHint() const { return QSize(3 * 64, sizeHint().height()); }

void JobStatusProgress::paintEvent(QPaintEvent*) {
    if (position_ < 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeService::instance().isDark();
    const QColor colour = jobStatusColor(status_, dark);
    const double column = width() / 3.0;
    const double cy = kCircle / 2 + kCircleBorder;

    for (int j = 0; j < 2; ++j) {
        const QRectF track(column * (j + 0.5) + kBarInset, cy - kBar / 2, std::max(0.0, column - 2 * kBarInset), kBar);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised());
        p.drawRoundedRect(track, kBar / 2, kBar / 2);
        const double fill = connectorFill(j);
        if (fill > 0) {
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fill, kBar), kBar / 2, kBar / 2);
        }
    }

    for (int j = 0; j < 3; ++j) {
        const StepLook look = step(j);
        const double mix = reachedMix_[j];
        const QPointF centre(column * (j + 0.5), cy);
        const QRectF circle(centre.x() - kCircle / 2, centre.y() - kCircle / 2, kCircle, kCircle);
        const QColor reachedFill = look.current ? colour : withAlpha(colour, kReachedTint);
        p.setBrush(lerpColor(Palette::surface(), reachedFill, mix));
        p.setPen(QPen(lerpColor(Palette::border(), colour, mix), kCircleBorder));
        p.drawEllipse(circle);
        QColor icon = Palette::textMuted();
        if (look.reached) icon = look.current ? Palette::onAccent() : colour;
        const QRectF iconBox(centre.x() - kStepIcon / 2, centre.y() - kStepIcon / 2, kStepIcon, kStepIcon);
        AppIcons::paint(p, iconBox, look.icon, icon);

        const TextStyle style = labelStyle(look.current);
        p.setFont(style.font());
        p.setPen(look.current ? colour : Palette::textMuted());
        const QFontMetricsF m(p.font());
        const QRectF label(column * j + 2, circle.bottom() + kLabelGap, column - 4, kLabelLines * m.lineSpacing());
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   jobStatusLabel(QString::fromLatin1(kSteps[j])));
    }
}

}  // namespace qw
