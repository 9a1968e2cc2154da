#include "ui/display/copyable_secret_field.h"

#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/haptics.h"
#include "ui/motion.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPauseAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace DM = DisplayMetrics;

namespace {
TextStyle valueStyle(bool masked) {
    TextStyle s = AppTextStyles::bodyMedium();
    if (masked) s.letterSpacing = DM::secretLetterSpacing;
    return s;
}
QFont valueFont(bool masked) {
    const TextStyle s = valueStyle(masked);
    return masked ? monospaceFont(s) : s.font();
}
}  // namespace

// The value line: the text (bullets in a fixed-width face while masked), the swap between
// masked and clear, and the blue shine over the masked glyphs.
class CopyableSecretField::ValueView : public QWidget {
public:
    explicit ValueView(QWidget* parent) : QWidget(parent), swap_(new QVariantAnimation(this)) {
        swap_->setStartValue(0.0);
        swap_->setEndValue(1.0);
        swap_->setDuration(DM::revealSwapMs);
        connect(swap_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(AppTextStyles::bodyMedium().lineHeightPx())));
    }
    void show(const QString& text, bool masked) {
        if (text == text_ && masked == masked_) return;
        const bool first = text_.isNull();
        oldText_ = text_;
        oldMasked_ = masked_;
        text_ = text;
        masked_ = masked;
        swap_->stop();
        if (!first && masked != oldMasked_ && !Motion::reduced())
            swap_->start();
        else
            swap_->setCurrentTime(swap_->duration());
        update();
    }
    QString text() const { return text_; }
    double swapProgress() const { return swap_->currentValue().toDouble(); }
    double shine = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double t = swap_->state() == QAbstractAnimation::Running ? swap_->currentValue().toDouble() : 1.0;
        const double quarter = height() / 4.0;
        if (t < 1.0) {
            // The old text fades and slides down (linear), the new one comes up from below.
            p.setOpacity(1.0 - t);
            paintText(p, oldText_, oldMasked_, t * quarter);
        }
        const double eased = Motion::easeOutCubic().valueForProgress(t);
        p.setOpacity(eased);
        paintText(p, text_, masked_, (1.0 - eased) * quarter);
    }

private:
    void paintText(QPainter& p, const QString& text, bool masked, double dy) {
        const QRectF box = QRectF(rect()).translated(0, dy);
        const QFont font = valueFont(masked);
        p.setFont(font);
        p.setPen(Palette::textPrimary());
        const Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter;
        p.drawText(box, int(align), text);
        if (!masked) return;
        // Band centre s runs from the left edge (-1) past the right one; -1/+1 are the box edges.
        const double s = 3 * shine - 1;
        auto xAt = [&](double a) { return box.left() + (a + 1) / 2 * box.width(); };
        QLinearGradient band(QPointF(xAt(s - 0.6), 0), QPointF(xAt(s + 0.6), 0));
        const QColor base = Palette::textPrimary();
        band.setColorAt(0, withAlpha(base, 0));
        band.setColorAt(0.5, withAlpha(Palette::primary(), 0.85));
        band.setColorAt(1, withAlpha(base, 0));
        p.setPen(QPen(QBrush(band), 0));
        p.drawText(box, int(align), text);
    }

    QString text_, oldText_;
    bool masked_ = false, oldMasked_ = false;
    QVariantAnimation* swap_;
};

CopyableSecretField::CopyableSecretField(CopyableSecretFieldOptions options, QWidget* parent)
    : QWidget(parent),
      copiedReset_(new QPauseAnimation(DisplayMetrics::copiedMs, this)),
      shine_(new QVariantAnimation(this)),
      countdown_(new QVariantAnimation(this)),
      copyFill_(new QVariantAnimation(this)),
      copyIcon_(new QVariantAnimation(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, DM::secretPadV, Spacing::lg, DM::secretPadV);
    row->setSpacing(0);
    auto* icon = new IconView(options.icon, IconSize::lg, Palette::textSecondary, this);
    row->addWidget(icon);
    row->addSpacing(DM::secretIconGap);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xxs);
    label_ = new AppText(options.label, AppTextStyles::hint(), 0, this);
    value_ = new ValueView(this);
    column->addWidget(label_);
    column->addWidget(value_);
    row->addLayout(column, 1);

    reveal_ = new IconButtonBox(
        QStringLiteral("visibility"), IconSize::md, Palette::textSecondary, Palette::background, Radius::sm,
        Spacing::sm,
        [this] {
            if (options_.onToggleReveal) options_.onToggleReveal();
        },
        this);
    row->addWidget(reveal_);
    row->addSpacing(Spacing::sm);
    copy_ = new IconButtonBox(
        QStringLiteral("content_copy"), IconSize::md, Palette::primary, tinted(Palette::primary, 0.10), Radius::sm,
        Spacing::sm, [this] { copy(); }, this);
    copy_->setAccessibleName(uiText(QStringLiteral("common.copy")));
    row->addWidget(copy_);

    connect(copiedReset_, &QPauseAnimation::finished, this, [this] {
        copied_ = false;
        refreshCopyLook();
    });

    shine_->setStartValue(0.0);
    shine_->setEndValue(1.0);
    shine_->setDuration(DM::shineMs);
    shine_->setLoopCount(-1);
    connect(shine_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_->shine = v.toDouble();
        value_->update();
    });

    countdown_->setStartValue(1.0);
    countdown_->setEndValue(0.0);
    connect(countdown_, &QVariantAnimation::valueChanged, reveal_, [this] { reveal_->update(); });
    reveal_->setOverlay([this](QPainter& p, const QRectF& box) {
        const std::optional<double> left = countdown();
        if (!left) return;
        const double side = DM::countdownRingSide - DM::spinnerStroke;
        const QRectF ring(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(tinted(Palette::primary, 0.12)(), DM::spinnerStroke));
        p.drawEllipse(ring);
        p.setPen(QPen(Palette::primary(), DM::spinnerStroke));
        p.drawArc(ring, 90 * 16, -int(std::lround(*left * 360 * 16)));
    });

    copyFill_->setDuration(DM::copyFillMs);
    copyFill_->setStartValue(0.0);
    copyFill_->setEndValue(1.0);
    connect(copyFill_, &QVariantAnimation::valueChanged, this, [this] { refreshCopyLook(); });
    copyIcon_->setDuration(DM::copyIconSwapMs);
    copyIcon_->setStartValue(0.0);
    copyIcon_->setEndValue(1.0);
    connect(copyIcon_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { copy_->setIconScale(v.toDouble()); });

    followTheme(this, [this] { label_->setStyle(AppTextStyles::hint()); });
    const CopyableSecretFieldOptions none;
    options_ = std::move(options);
    applyOptions(none);
}

CopyableSecretField::~CopyableSecretField() {
    copiedReset_->stop();
    shine_->stop();
}

void CopyableSecretField::setOptions(CopyableSecretFieldOptions options) {
    const CopyableSecretFieldOptions old = options_;
    options_ = std::move(options);
    applyOptions(old);
}

void CopyableSecretField::applyOptions(const CopyableSecretFieldOptions& old) {
    label_->setText(options_.label);
    value_->show(options_.value, masked());
    reveal_->setVisible(options_.secret);
    reveal_->setIcon(options_.revealed ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                     Palette::textSecondary);
    const bool ring = options_.secret && options_.revealed && options_.autoHideMs;
    const bool hadRing = old.secret && old.revealed && old.autoHideMs;
    if (!ring) {
        countdown_->stop();
    } else if (!hadRing || old.autoHideMs != options_.autoHideMs) {
        countdown_->stop();
        countdown_->setDuration(*options_.autoHideMs);
        countdown_->start();
    }
    reveal_->update();
    syncReveal();
}

void CopyableSecretField::syncReveal() {
    const bool run = masked() && !Motion::reduced();
    if (run && shine_->state() != QAbstractAnimation::Running)
        shine_->start();
    else if (!run && shine_->state() == QAbstractAnimation::Running)
        shine_->pause();  // the band rests where it stands
}

void CopyableSecretField::copy() {
    Haptics::play(Haptics::Kind::light);
    if (options_.onCopy) options_.onCopy();
    copiedReset_->stop();
    const bool was = copied_;
    copied_ = true;
    if (!was) refreshCopyLook();
    copiedReset_->start();
}

void CopyableSecretField::refreshCopyLook() {
    // Called on a change of copied (starts the fill and icon moves) and on their frames.
    const QString icon = copied_ ? QStringLiteral("check") : QStringLiteral("content_copy");
    if (copy_->icon() != icon) {
        copy_->setIcon(icon, copied_ ? Palette::success : Palette::primary);
        copyFill_->stop();
        copyFill_->setDirection(copied_ ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        copyIcon_->stop();
        if (Motion::reduced()) {
            copyFill_->setCurrentTime(copied_ ? copyFill_->duration() : 0);
            copy_->setIconScale(1);
        } else {
            copyFill_->start();
            copyIcon_->start();
        }
    }
    const double t = copyFill_->currentValue().toDouble();
    const ColorRole from = tinted(Palette::primary, 0.10);
    const ColorRole to = tinted(Palette::success, 0.10);
    copy_->setFill(ColorRole{"copyFill", lerpColor(from.dark, to.dark, t), lerpColor(from.light, to.light, t)});
}

bool CopyableSecretField::shineRunning() const { return shine_->state() == QAbstractAnimation::Running; }
double CopyableSecretField::shineValue() const { return value_->shine; }
std::optional<double> CopyableSecretField::countdown() const {
    if (countdown_->state() == QAbstractAnimation::Stopped &&
        !(options_.secret && options_.revealed && options_.autoHideMs))
        return std::nullopt;
    return countdown_->currentValue().toDouble();
}
QWidget* CopyableSecretField::revealButton() const { return reveal_->isVisibleTo(this) ? reveal_ : nullptr; }
QWidget* CopyableSecretField::copyButton() const { return copy_; }
QString CopyableSecretField::shownValue() const { return value_->text(); }
double CopyableSecretField::swapProgress() const { return value_->swapProgress(); }

}  // namespace qw
