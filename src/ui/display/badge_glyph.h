#pragma once
// The blinking caret of a typing text, placed between the part already typed and the rest.
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QVariantAnimation;

namespace qw {

// The caret takes no width in its line: its box is zero wide and 1.15 times the text's size
// high, and from it a 2 px accent bar extends to the right. Its owner lays the text out without
// it and places it at the insertion point; the bar's opacity follows the owner's blink.
class BadgeGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr double heightFactor = 1.15;
    static constexpr double barWidth = 2;
    static constexpr double defaultFontSize = 16;
    // `fontSize` is that of the text it follows (0: none given, 16 is assumed).
    explicit BadgeGlyph(QVariantAnimation* opacity, double fontSize = 0, QWidget* parent = nullptr);
    void setFontSize(double fontSize);
    double glyphHeight() const { return height_; }
    double barOpacity() const;
    // The box the caret takes in a line: no width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Puts the caret's box at `at` of the parent: the end of the typed part, at the height of
    // its line's centre. The widget itself covers only the bar, so nothing else in the line moves.
    void placeAt(QPointF at);
    QPointF insertionPoint() const { return at_; }
    // The area the bar paints, in the widget's own coordinates.
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPoint origin() const;
    QVariantAnimation* opacity_;
    double height_;
    QPointF at_;
};

// The blink a typing text runs behind its caret: 1.0 to 0.15 and back, 600 ms each way, ease
// in and out, until it is stopped. The owner starts it.
QVariantAnimation* caretBlink(QObject* owner);

}  // namespace qw
