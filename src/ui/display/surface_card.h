#pragma once
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/app_text_styles.h"
#include "ui/paint_util.h"
#include "ui/painters.h"

namespace qw {

class BadgeGlyph;
class TappableSurface;
class TypewriterText;

// The standard card shadow.
QList<BoxShadow> cardShadows();
// The lifted card shadow of a hovered record card.
QList<BoxShadow> softCardShadows();
// The card shadow at rest.
QList<BoxShadow> subtleCardShadows();
// The deeper shadow of a hovered dashboard card.
QList<BoxShadow> hoveredCardShadows();
// The one small shadow of a pressed button or tile.
QList<BoxShadow> pressedCardShadows();

class SurfaceCard;

namespace CardLiftScope {
// The card whose lift applies to the widget, or none.
SurfaceCard* cardOf(const QWidget* widget);
}  // namespace CardLiftScope

// The rounded card of one record in a list: it lifts under the pointer (slightly larger,
// accent border, deeper shadow), is tappable and long-pressable with a keyboard focus ring,
// and squares its trailing corners while an enclosing swipe tile reveals its actions.
class SurfaceCard : public QWidget {
    Q_OBJECT
public:
    // How the card lifts under the pointer; the defaults are the record card's.
    struct Lift {
        double scale = 1.015;
        int liftMs = 160;
        int boxMs = 180;  // border colour and width
        QList<BoxShadow> (*restShadows)() = subtleCardShadows;
        QList<BoxShadow> (*liftedShadows)() = softCardShadows;
        // The border while lifted: the accent at this opacity, this wide.
        double accentAlpha = 0.5;
        double accentBorder = 1.5;
        // The keyboard focus ring drops the lift while it shows.
        bool focusDropsLift = true;
    };
    struct Options {
        QColor accentColor;
        std::function<void()> onTap;
        std::function<void()> onLongPress;
        int padding = 16;
        double cornerRadius = 16;
        bool selected = false;
        bool expandChild = false;
        Lift lift = {};
    };
    SurfaceCard(QWidget* child, Options options, QWidget* parent = nullptr);

    bool hovered() const { return hovered_; }
    bool focusHighlighted() const { return focusHighlighted_; }
    bool lifted() const { return hovered_ && !(options_.lift.focusDropsLift && focusHighlighted_); }
    // The pointer is over the card and the card is not pressed: what the content's own hover
    // marks (an edge line) follow.
    bool highlighted() const { return hovered_ && !pressed_; }
    double liftScale() const;
    // The reveal progress of an enclosing swipe tile (0 when there is none).
    void setSwipeProgress(double progress);
    double swipeProgress() const { return swipe_; }
    // Outer corners: leading ones full, trailing ones following the swipe.
    CornerRadii outerRadius() const;
    // The border as drawn now: its colour and width.
    QColor borderColor() const;
    double borderWidth() const;
    TappableSurface* surface() const { return surface_; }

signals:
    void liftedChanged(bool lifted);
    void highlightChanged(bool highlighted);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    class Box;
    class LiftEffect;
    class ContentClip;
    void refreshLift();
    void setPressed(bool pressed);
    void refreshHighlight();
    QWidget* child_;
    Options options_;
    TappableSurface* surface_;
    Box* box_;
    ContentClip* clip_;
    LiftEffect* effect_;
    QVariantAnimation* lift_;
    QVariantAnimation* accent_;  // 0 resting border, 1 accent border
    bool hovered_ = false;
    bool focusHighlighted_ = false;
    bool lastLifted_ = false;
    bool pressed_ = false;
    bool lastHighlighted_ = false;
    double swipe_ = 0;
};

// The view of the typewriter loop: finished lines centred one under another and the line
// being typed with its blinking caret (a BadgeGlyph) at the end of the typed part; its
// untyped rest is laid out but transparent, so the line keeps its final size while it is typed.
class TypingText : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString text;
        bool emphasis = false;
    };
    explicit TypingText(QWidget* parent = nullptr);
    // Follows a running loop until it goes away.
    void bind(TypewriterText* loop);
    void setLines(QList<Line> lines);
    void setStyle(std::optional<TextStyle> style);
    // typedChars: characters of the last visible line typed so far, or none (whole line).
    void setProgress(int visibleLines, std::optional<int> typedChars);

    // The style a line is drawn in.
    TextStyle lineStyle(int index) const;
    // What is typed so far of the last visible line (the whole line once it is done); the
    // caret follows it and the rest is laid out transparent.
    QString typedPart() const;
    double caretOpacity() const { return blink_->currentValue().toDouble(); }
    BadgeGlyph* caret() const { return caret_; }
    // Where the typed part of the line being typed ends, at the height of that line's centre;
    // none while no line is being typed.
    std::optional<QPointF> insertionPoint() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Laid {
        double height = 0;
        QList<double> tops;
    };
    Laid layoutLines(double width) const;
    // The shown part of the box, which grows from the bottom.
    double shownTop(const Laid& laid) const;
    void placeCaret();
    QList<Line> lines_;
    std::optional<TextStyle> style_;
    int visible_ = 0;
    std::optional<int> typed_;
    QVariantAnimation* blink_;
    QVariantAnimation* height_;
    BadgeGlyph* caret_;
    QPointer<TypewriterText> loop_;
};

}  // namespace qw
