#pragma once
#include <QColor>
#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/enum_names.h"
#include "ui/app_text_styles.h"

namespace qw {

QW_ENUM_NAMED(ButtonVariant, "QWButtonVariant", primary, secondary, danger, success, ghost, outline)
QW_ENUM_NAMED(ButtonSize, "QWButtonSize", small, medium, large)

class MarqueeEngine;
class FocusRingAnimator;

struct ButtonSizeSpec {
    int height;
    int paddingH;
    int iconSize;
    TextStyle label;
};
ButtonSizeSpec appButtonSizeSpec(ButtonSize size);

struct ButtonColors {
    QColor background;
    std::optional<QColor> border;  // 1.5 px when set
    QColor content;
    bool shadow = false;
};
struct ButtonStyle;
// The app's style of a variant.
const ButtonStyle& buttonStyleFor(ButtonVariant variant);

// Colours for a state. Active = has an action and is not loading.
ButtonColors appButtonColors(const ButtonStyle& style, bool hasAction, bool loading, bool hoveredOrPressed,
                             bool pressed, bool dark);

// Style sheet for the toolkit's plain text buttons: the given corner radius in every state,
// and the background and padding when given; everything else keeps the defaults.
QString appButtonStyle(double radius, std::optional<QColor> background = std::nullopt,
                       std::optional<QMargins> padding = std::nullopt);

// The push button of every screen: rounded box, optional icon, a scrolling one-line label.
class AppButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double pressScale READ pressScale)
public:
    AppButton(QString label, std::function<void()> onPressed = {}, ButtonVariant variant = ButtonVariant::primary,
              ButtonSize size = ButtonSize::medium, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setOnPressed(std::function<void()> onPressed);
    // Runs the action as a tap would, when the button is active; true when it ran.
    bool activate();
    void setLoading(bool loading);
    void setIcon(const QString& icon);
    // The icon at `size` instead of the button size's own (0: the size's own).
    void setIconSize(int size);
    void setVariant(ButtonVariant variant);
    // A style beside the variants' own (it must outlive the button).
    void setButtonStyle(const ButtonStyle& style);
    void setFullWidth(bool on);
    // Lets the box take the whole height it is given: from stackedMinHeight up the icon stands
    // above the label, lower down the label stands alone.
    void setFillHeight(bool on);
    static constexpr int stackedMinHeight = 64;
    // Where the icon (empty when none is drawn) and the label are drawn, before any press scale.
    struct ContentRects {
        QRectF icon;
        QRectF label;
    };
    ContentRects contentRects() const;

    QString label() const { return label_; }
    bool isActive() const { return onPressed_ && !loading_; }
    bool loading() const { return loading_; }
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    double pressScale() const;
    // Colours the button is drawn with right now (after any running fade).
    ButtonColors targetColors() const;
    // How much of the light card shadow is drawn now (0..1); it fades with the colours.
    double shadowStrength() const;
    MarqueeEngine* labelEngine() const { return label_engine_; }
    FocusRingAnimator* focusRing() const { return ring_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pressedChanged(bool pressed);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool hitsDrawnButton(const QPointF& pos) const;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void stateChanged();
    void setPressed(bool on);
    ButtonSizeSpec sizeSpec() const;
    QRectF contentBox() const;
    enum class LeadPlace { beside, above, none };
    LeadPlace leadPlace() const;
    double labelRoom() const;

    QString label_;
    std::function<void()> onPressed_;
    ButtonVariant variant_;
    const ButtonStyle* style_;
    ButtonSize size_;
    QString icon_;
    int iconSize_ = 0;
    bool loading_ = false;
    bool fullWidth_ = false;
    bool fillHeight_ = false;
    bool hovered_ = false;
    bool pressed_ = false;

    MarqueeEngine* label_engine_;
    FocusRingAnimator* ring_;
    QVariantAnimation* press_;    // 100 ms, 1.0 -> 0.98
    QVariantAnimation* fade_;     // 150 ms colour fade
    QVariantAnimation* spinner_;  // loading spinner turn
    ButtonColors from_, to_;
    double fromShadow_ = 0;
};

}  // namespace qw
