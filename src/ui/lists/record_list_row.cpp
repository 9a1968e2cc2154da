#include "ui/lists/record_list_row.h"

#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/style/record_list_metrics.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace qw {

namespace M = RecordListMetrics;

// The tint of a new row. It lies over the row's content (tiles paint their own
// opaque card) and takes no input.
class RowHighlightVeil : public QWidget {
public:
    explicit RowHighlightVeil(QWidget* row) : QWidget(row) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setOpacity(double o) {
        opacity_ = o;
        setVisible(o > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = Palette::primary();
        tint.setAlphaF(float(M::highlightAlpha * opacity_));
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), M::highlightRadius, M::highlightRadius);
    }

private:
    double opacity_ = 0;
};

RecordListRow::RecordListRow(QWidget* child, bool isNew, bool removing, bool inGrid, std::function<void()> onRemoved,
                             QWidget* parent)
    : AnimatedRowReveal(child, Options{isNew, removing, inGrid, std::move(onRemoved)}, parent) {
    if (!isNew || removing) return;
    veil_ = new RowHighlightVeil(this);
    veil_->setGeometry(rect());
    veil_->raise();
    veil_->setOpacity(1);
    highlightHold_ = Motion::clockTimer(this, M::highlightHoldMs);
    highlightFade_ = new QVariantAnimation(this);
    highlightFade_->setStartValue(1.0);
    highlightFade_->setEndValue(0.0);
    highlightFade_->setDuration(M::highlightFadeMs);
    connect(highlightHold_, &QVariantAnimation::finished, highlightFade_, [this] { highlightFade_->start(); });
    connect(highlightFade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { veil_->setOpacity(v.toDouble()); });
    // Held while the row grows in, then faded.
    highlightHold_->start();
}

bool RecordListRow::highlighted() const { return veil_ && veil_->isVisibleTo(this); }

void RecordListRow::setRemoving(bool removing, std::function<void()> onRemoved) {
    setOptions(Options{false, removing, false, std::move(onRemoved)});
}

void RecordListRow::hiddenChanged() {
    if (highlightHold_) highlightHold_->stop();
    if (highlightFade_) highlightFade_->stop();
    if (veil_) veil_->setOpacity(0);
}

void RecordListRow::resizeEvent(QResizeEvent* e) {
    AnimatedRowReveal::resizeEvent(e);
    if (veil_) veil_->setGeometry(rect());
}

}  // namespace qw
