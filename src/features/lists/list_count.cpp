/*
 * Carries a record count from a query stream to a card that folds away at zero. LiveCount stores
 * each answer and signals it; the card's show() turns the number into label text and an animation
 * target between 0 and 1. Every animation step changes progress_, which sizeHint() turns into a
 * height for the parent layout, while paintEvent() draws the card at its full height and lets the
 * widget's edge cut it.
 */
#include "features/lists/list_count.h"

#include "core/translations.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/motion.h"
#include "ui/style/list_metrics.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qw {

namespace LM = ListMetrics;

void LiveCount::follow(ListStream<qint64> stream) {
    stream_ = std::move(stream);
    // A failure keeps the last count on screen.
    stream_.listen([this](const std::vector<qint64>& counts) {
        // An answer without rows counts as 0.
        const qint64 n = counts.empty() ? 0 : counts.front();
        hasValue_ = true;
        const bool changed = n != count_;
        // Stored before either signal, so a slot that calls count() or hasValue() sees the new
        // state. A first answer of 0 equals the starting count: countChanged stays silent and only
        // countArrived tells that loading is over.
        count_ = n;
        if (changed) emit countChanged(n);
        emit countArrived(n);
    });
}

namespace ListCountCardStyles {
const ListCountCardStyle& compact() {
    // Static because a card keeps the address of its style, not a copy.
    static const ListCountCardStyle s{LM::countCardPadH, LM::countCardPadV};
    return s;
}
const ListCountCardStyle& roomy() {
    static const ListCountCardStyle s{LM::countCardRoomyPad, LM::countCardRoomyPad, LM::countCardRoomyWeight};
    return s;
}
}  // namespace ListCountCardStyles

ListCountCard::ListCountCard(LiveCount* count, QString icon, const ColorRole& iconColor, QString labelKey,
                             QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      iconColor_(iconColor),
      labelKey_(std::move(labelKey)),
      style_(&ListCountCardStyles::compact()),
      label_(new AppText({}, AppTextStyles::bodyMediumStrong(), 2, this)),
      animation_(new QVariantAnimation(this)) {
    // Fixed vertically, so a layout gives the card exactly the height of sizeHint(); the folding
    // depends on it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animation_->setDuration(LM::countCardMs);
    animation_->setEasingCurve(Motion::easeOutCubic());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        // Makes the layout ask for sizeHint() again; a repaint alone would leave the height as it
        // was.
        updateGeometry();
        update();
    });
    connect(count, &LiveCount::countChanged, this, [this](qint64 n) { show(n); });
    // Same number again, to rebuild the label in the new language.
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] { show(shown_); });
    show(count->count());
    progress_ = shown_ > 0 ? 1.0 : 0.0;
}

QString ListCountCard::text() const { return translate(labelKey_) + QStringLiteral(": ") + QString::number(shown_); }

void ListCountCard::setNote(const QString& text, const ColorRole& color) {
    // Created on first use, so cards without a note carry no second label; note() and
    // naturalSize() allow for the null.
    if (!note_) note_ = new AppText({}, AppTextStyles::caption(), 1, this);
    // The colour is read once here, unlike the icon's, which is read again at each paint.
    note_->setStyle(AppTextStyles::caption().withColor(color()));
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
    updateGeometry();
    update();
}

QString ListCountCard::note() const { return note_ ? note_->text() : QString(); }

// `style` must outlive the card, since its address is kept; a temporary would leave style_
// dangling.
void ListCountCard::setStyle(const ListCountCardStyle& style) {
    style_ = &style;
    const TextStyle text = AppTextStyles::bodyMediumStrong();
    label_->setStyle(style.textWeight > 0 ? text.withWeight(style.textWeight) : text);
    updateGeometry();
    update();
}

// Private, and by its name it hides QWidget::show() for calls made through a ListCountCard.
void ListCountCard::show(qint64 count) {
    shown_ = count;
    label_->setText(text());
    const double target = count > 0 ? 1.0 : 0.0;
    // From 3 to 4 at rest the target stays 1, so only the width can change and no animation
    // starts. A running animation is always redirected, even if progress_ happens to equal the
    // target at that moment.
    if (target == progress_ && animation_->state() != QAbstractAnimation::Running) {
        updateGeometry();
        return;
    }
    animation_->stop();
    // Starts from the current progress: a count that drops to 0 while the card is at 0.4 shrinks
    // from 0.4 instead of jumping to full height first.
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

QSize ListCountCard::naturalSize() const {
    const int textLeft = style_->padH + LM::countCardIcon + LM::countCardGap;
    const QSize t = label_->sizeHint();
    // The note brings its own gap, so an empty one adds no width.
    const int noteWidth = note().isEmpty() ? 0 : LM::countCardGap + note_->sizeHint().width();
    return {textLeft + t.width() + noteWidth + style_->padH,
            std::max(t.height(), LM::countCardIcon) + 2 * style_->padV};
}

QSize ListCountCard::sizeHint() const {
    const QSize full = naturalSize();
    // The width is full as soon as progress leaves 0, so only the height animates. Adding 0.5
    // rounds to the nearest pixel: a full height of 45 at progress 0.5 gives 22.5 + 0.5 = 23.
    return {progress_ > 0 ? full.width() : 0, int(full.height() * progress_ + 0.5)};
}

void ListCountCard::paintEvent(QPaintEvent*) {
    const QSize full = naturalSize();
    const int textLeft = style_->padH + LM::countCardIcon + LM::countCardGap;
    const QSize t = label_->sizeHint();
    const bool withNote = !note().isEmpty();
    // With a note the label gets just its own width so that the note follows it directly; alone it
    // takes all the room left between the paddings.
    const int labelWidth = withNote ? t.width() : width() - style_->padH * 2 - LM::countCardIcon - LM::countCardGap;
    label_->setGeometry(textLeft, (full.height() - t.height()) / 2, labelWidth, t.height());
    // The texts are child widgets placed for the full height, so they stay hidden until the card
    // has reached it.
    label_->setVisible(height() >= full.height());
    if (withNote) {
        const QSize n = note_->sizeHint();
        note_->setGeometry(textLeft + t.width() + LM::countCardGap, (full.height() - n.height()) / 2, n.width(),
                           n.height());
        note_->setVisible(height() >= full.height());
    }
    if (height() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Anchored at the top: the card is cut from below while it grows or shrinks.
    p.setClipRect(rect());
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(Palette::surface());
    // The half-pixel inset centres the 1 px border on whole pixels. The height is the full one,
    // not the widget's, so the bottom edge appears only once the card is fully open.
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, full.height() - 1.0), LM::countCardRadius, LM::countCardRadius);
    p.drawPixmap(style_->padH, (full.height() - LM::countCardIcon) / 2,
                 AppIcons::pixmap(icon_, LM::countCardIcon, iconColor_(), devicePixelRatioF()));
}

}  // namespace qw
