#pragma once
// Small pieces other screens place: the payment method option of the refund method sheet and
// the blinking caret of a typing text.
#include <QString>
#include <functional>

#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

class AppText;
class IconView;

// One tappable box per payment method: its icon and label, and a check when chosen (then on
// a faint accent fill under a firmer accent border).
class RefundMethodOption : public PaintedControl {
    Q_OBJECT
public:
    RefundMethodOption(const QString& method, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    const QString& method() const { return method_; }
    bool selected() const { return selected_; }
    IconView* methodIcon() const { return icon_; }
    AppText* label() const { return label_; }
    IconView* check() const { return check_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    QString method_;
    bool selected_;
    IconView* icon_;
    AppText* label_;
    IconView* check_;
};

// The caret between the typed part of a text and the rest: a 2 px accent bar of 1.15 times the
// text's size whose opacity follows the owner's blink.
class BadgeGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr double heightFactor = 1.15;
    static constexpr double barWidth = 2;
    // `fontSize` is that of the text it follows (0: none given, 16 is assumed).
    BadgeGlyph(QVariantAnimation* opacity, double fontSize = 0, QWidget* parent = nullptr);
    double glyphHeight() const { return height_; }
    double barOpacity() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The area the bar paints.
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation* opacity_;
    double height_;
};

// The blink a typing text runs behind its caret: 1.0 to 0.15 and back, 600 ms each way, ease
// in and out, until it is stopped. The owner starts it.
QVariantAnimation* caretBlink(QObject* owner);

}  // namespace qw
