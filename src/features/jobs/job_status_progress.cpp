/*
 * Draws a job's three steps with the bars between them and animates the change from one step to
 * another. JobStatusProgress keeps a single number, value_, on a scale from 0 to 2; setStatus
 * moves it, eased or at once, and present turns it into a look for each step and a fill for each
 * bar. The steps run their own shorter animations for circle and icon when the look handed to them
 * changes, so they follow the move without sharing its clock. Colours are read while painting,
 * which is why a theme change needs no more than a repaint.
 */
#include "features/jobs/job_status_progress.h"

#include "features/records/job_status.h"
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
#include <cmath>

namespace qw {

namespace {

constexpr int kMoveMs = 520;
constexpr int kCircleMs = 220;
constexpr int kIconMs = 200;
constexpr double kCircle = 28;
constexpr double kCircleBorder = 1.5;
constexpr double kBar = 3;
constexpr double kBarInset = 18;  // the circle's radius and 4
constexpr double kLabelGap = 6;
constexpr double kStepIcon = 16;
constexpr double kReachedTint = 0.15;
constexpr int kLabelLines = 2;
// The circles' centres sit this far below the top.
constexpr double kCentreY = kCircle / 2 + kCircleBorder;

// The order is the scale itself: an index here is the step number in which position_, value_ and
// the bars count.
const std::array<const char*, 3> kSteps = {"PENDING", "ACTIVE", "DONE"};

TextStyle labelStyle(bool current) { return AppTextStyles::bodySmall().withWeight(current ? 700 : 500); }

QColor statusColour(const QString& jobStatus) { return jobStatusColor(jobStatus, ThemeService::instance().isDark()); }

}  // namespace

int jobStatusStepIndex(const QString& status) {
    const QString s = status.toUpper();
    for (int j = 0; j < 3; ++j)
        if (s == QLatin1String(kSteps[j])) return j;
    return -1;
}

// --- JobStatusOption ---

JobStatusOption::JobStatusOption(QString step, QWidget* parent) : QWidget(parent), step_(std::move(step)) {
    setObjectName(QStringLiteral("jobStatusOption_") + step_);
    // Mouse events pass through to what lies beneath, so a step takes no clicks of its own.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    circle_ = new QVariantAnimation(this);
    circle_->setDuration(kCircleMs);
    connect(circle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        mix_ = v.toDouble();
        update();
    });
    iconSwap_ = new QVariantAnimation(this);
    iconSwap_->setDuration(kIconMs);
    iconSwap_->setStartValue(0.0);
    iconSwap_->setEndValue(1.0);
    connect(iconSwap_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        iconFade_ = v.toDouble();
        update();
    });
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

// The parent calls this on each frame of its move, so an unchanged look must not restart anything:
// the fade starts only when the look differs, the circle only when its goal does.
void JobStatusOption::setLook(const Look& look, const QString& jobStatus, bool animate) {
    // A new icon or flag fades in over the icon shown.
    if (look != look_) {
        // During a running fade, the icon that was coming in becomes the one to fade from.
        before_ = look_;
        iconSwap_->stop();
        // 1 is the resting state, with only the new icon drawn; it holds unless the fade below
        // starts.
        iconFade_ = 1;
        if (animate && !Motion::reduced()) {
            iconFade_ = 0;
            iconSwap_->start();
        }
    }
    look_ = look;
    jobStatus_ = jobStatus;
    const double goal = look.reached ? 1 : 0;
    // While a turn runs, its end value is compared with the goal, because mix_ is still on its
    // way; at rest mix_ itself is compared.
    const bool running = circle_->state() == QAbstractAnimation::Running;
    if (!animate || Motion::reduced()) {
        circle_->stop();
        mix_ = goal;
    } else if (running ? circle_->endValue().toDouble() != goal : mix_ != goal) {
        circle_->stop();
        // Starts from the mix shown: a circle turned back at 0.4 runs from 0.4 to 0 without a
        // jump.
        circle_->setStartValue(mix_);
        circle_->setEndValue(goal);
        circle_->start();
    }
    update();
}

QSize JobStatusOption::sizeHint() const {
    // Measured in the heavier weight of the current step, so the height stays the same whichever
    // step is current.
    const QFontMetricsF m(labelStyle(true).font());
    return QSize(96, int(kCircle + kLabelGap + kLabelLines * m.lineSpacing() + 2));
}

void JobStatusOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = statusColour(jobStatus_);
    const QPointF centre(width() / 2.0, kCentreY);
    const QRectF circle(centre.x() - kCircle / 2, centre.y() - kCircle / 2, kCircle, kCircle);
    // Only the mix eases. When a reached step stops being current, mix_ stays at 1 and the fill
    // goes from the full colour to the tint at once.
    const QColor reachedFill = look_.current ? colour : withAlpha(colour, kReachedTint);
    p.setBrush(lerpColor(Palette::surface(), reachedFill, mix_));
    p.setPen(QPen(lerpColor(Palette::border(), colour, mix_), kCircleBorder));
    p.drawEllipse(circle);
    const auto iconColour = [&colour](const Look& look) {
        if (!look.reached) return Palette::textMuted();
        return look.current ? Palette::onAccent() : colour;
    };
    const QRectF iconBox(centre.x() - kStepIcon / 2, centre.y() - kStepIcon / 2, kStepIcon, kStepIcon);
    // Before the first look there is no earlier icon, so nothing fades out.
    if (iconFade_ < 1 && !before_.icon.isEmpty()) {
        p.setOpacity(1 - iconFade_);
        AppIcons::paint(p, iconBox, before_.icon, iconColour(before_));
    }
    p.setOpacity(iconFade_);
    AppIcons::paint(p, iconBox, look_.icon, iconColour(look_));
    // The label must not fade with the icon.
    p.setOpacity(1);

    p.setFont(labelStyle(look_.current).font());
    p.setPen(look_.current ? colour : Palette::textMuted());
    const QFontMetricsF m(p.font());
    const QRectF label(2, circle.bottom() + kLabelGap, width() - 4, kLabelLines * m.lineSpacing());
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, jobStatusLabel(step_));
}

// --- JobStatusConnector ---

JobStatusConnector::JobStatusConnector(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jobStatusConnector"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(int(kBar));
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

// The parent passes its value less the bar's index, which can be anything from -1 to 2, and relies
// on the clamp here.
void JobStatusConnector::setFill(double fill, const QString& jobStatus) {
    fill_ = std::clamp(fill, 0.0, 1.0);
    jobStatus_ = jobStatus;
    update();
}

void JobStatusConnector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    p.setBrush(Palette::raised());
    p.drawRoundedRect(track, kBar / 2, kBar / 2);
    if (fill_ <= 0) return;
    p.setBrush(statusColour(jobStatus_));
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fill_, kBar), kBar / 2, kBar / 2);
}

// --- JobStatusProgress ---

JobStatusProgress::JobStatusProgress(const QString& status, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jobStatusProgress"));
    move_ = new QVariantAnimation(this);
    move_->setDuration(kMoveMs);
    move_->setEasingCurve(Motion::cubic(0.645, 0.045, 0.355, 1.0));
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        // Each frame is presented, so a step turns reached at the moment the value gets to it.
        present(true);
    });
    for (int j = 0; j < 3; ++j) options_[j] = new JobStatusOption(QString::fromLatin1(kSteps[j]), this);
    // The bars lie above the columns they cross.
    for (int j = 0; j < 2; ++j) connectors_[j] = new JobStatusConnector(this);
    status_ = status;
    position_ = jobStatusStepIndex(status);
    // A status outside the three steps gives -1; the row is then hidden, but value_ still starts
    // on the scale.
    value_ = std::max(position_, 0);
    present(false);
    setAccessibleName(jobStatusLabel(status));
    setVisible(position_ >= 0);
}

void JobStatusProgress::setStatus(const QString& status) {
    const int target = jobStatusStepIndex(status);
    status_ = status;
    setAccessibleName(jobStatusLabel(status));
    // The same step again leaves a running move alone and only hands on the looks.
    if (target == position_) {
        present(true);
        return;
    }
    const bool wasShown = position_ >= 0;
    position_ = target;
    setVisible(target >= 0);
    // Nothing is animated for a hidden row; the next step shown sets value_ outright, since
    // wasShown is false then.
    if (target < 0) return;
    move_->stop();
    if (!wasShown || Motion::reduced()) {
        value_ = target;
        present(false);
        return;
    }
    move_->setStartValue(value_);
    // A double like the start value, because QVariantAnimation interpolates between two values of
    // one type.
    move_->setEndValue(double(target));
    move_->start();
    present(true);
}

void JobStatusProgress::present(bool animate) {
    for (int j = 0; j < 3; ++j) options_[j]->setLook(lookOf(j), status_, animate);
    // With value_ at 1.4 the first bar gets 1.4, clamped to full, and the second gets 0.4.
    for (int j = 0; j < 2; ++j) connectors_[j]->setFill(value_ - j, status_);
}

JobStatusProgress::StepLook JobStatusProgress::lookOf(int index) const {
    StepLook look;
    const QString status = QString::fromLatin1(kSteps[std::clamp(index, 0, 2)]);
    // The small tolerance lets a step count as reached just before the value arrives: step 1 from
    // 0.98 on.
    look.reached = value_ >= index - 0.02;
    // This follows the target and not the value, so on the way from step 0 to step 1 the latter is
    // current before it is reached, its icon still muted.
    look.current = index == position_;
    if (look.current)
        look.icon = jobStatusIcon(status);
    else if (look.reached)
        look.icon = QStringLiteral("check");
    else
        look.icon = index == 2 ? QStringLiteral("flag") : jobStatusIcon(status);
    return look;
}

JobStatusProgress::StepLook JobStatusProgress::stepForTest(int index) const { return options_.at(index)->look(); }

double JobStatusProgress::connectorFillForTest(int index) const { return connectors_.at(index)->fill(); }

QSize JobStatusProgress::sizeHint() const {
    const QSize step = options_[0]->sizeHint();
    return QSize(3 * step.width(), step.height());
}

QSize JobStatusProgress::minimumSizeHint() const { return QSize(3 * 64, sizeHint().height()); }

void JobStatusProgress::resizeEvent(QResizeEvent*) {
    const double column = width() / 3.0;
    for (int j = 0; j < 3; ++j) {
        // Widths are differences of rounded edges, so the columns leave no gap: a width of 100
        // gives edges 0, 33, 67 and 100.
        const int left = int(std::lround(column * j));
        options_[j]->setGeometry(left, 0, int(std::lround(column * (j + 1))) - left, height());
    }
    for (int j = 0; j < 2; ++j) {
        // Runs from one circle to the next, clear of both. With columns of 96 the first bar starts
        // at 48 + 18 = 66 and is 96 - 36 = 60 long, ending 18 before the next centre at 144.
        const int left = int(std::lround(column * (j + 0.5) + kBarInset));
        const int length = std::max(0, int(std::lround(column - 2 * kBarInset)));
        connectors_[j]->setGeometry(left, int(std::lround(kCentreY - kBar / 2)), length, int(kBar));
    }
}

}  // namespace qw
