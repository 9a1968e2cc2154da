#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace qw {

class TappableSurface;

struct SpeedDialAction {
    QString icon;
    std::function<void()> onPressed;
    QString label;  // for assistive technology
};

// The round face of a floating button: fill, shadow by elevation and a centred icon that can
// be turned; it fades with the speed-dial's animation.
class FloatingButtonFace : public QWidget {
    Q_OBJECT
public:
    FloatingButtonFace(QString icon, int iconSize, int elevation, bool main, QWidget* parent = nullptr);
    void setTurn(double turns);
    double turn() const { return turn_; }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    int iconSize_;
    int elevation_;
    bool main_;
    double turn_ = 0;
    double opacity_ = 1;
};

// The floating add button of a list: a tap runs the list's main action, a long press
// unfolds the small buttons above it (import, export) and turns the plus into a cross.
// While open a press anywhere outside the column, a tap on the main button or on a small
// button closes it; while closed the room of the small buttons lets clicks through.
class SpeedDialFab : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> mainAction;
        // Runs on a long press of the main button instead of unfolding the small buttons.
        std::function<void()> mainLongPress;
        QList<SpeedDialAction> actions;  // top to bottom
        QString mainButtonKey;
        // The list's transition tags: "<tagPrefix>_main" and "<tagPrefix>_mini_<i>".
        QString tagPrefix;
        QWidget* extra = nullptr;  // shown between the small buttons and the main one
        // Space between the extra element and the main button; none: the list default of 16.
        std::optional<int> extraGap;
    };
    explicit SpeedDialFab(Options options, QWidget* parent = nullptr);
    ~SpeedDialFab() override;

    bool isOpen() const { return open_; }
    void toggle();
    // Every pointer event of the application while open.
    void onGlobalPointer(QEvent* event);

    // The curved animation value of the small buttons: 0 closed, 1 open.
    double unfold() const;
    TappableSurface* mainButton() const { return main_; }
    FloatingButtonFace* mainFace() const { return mainFace_; }
    TappableSurface* miniButton(int i) const { return minis_.value(i); }
    FloatingButtonFace* miniFace(int i) const { return miniFaces_.value(i); }
    // Where a small button rests when open.
    QRect miniHome(int i) const;
    // Room under the extra element above the main button's own gap.
    int underExtra() const;
    QString mainTag() const;
    QString miniTag(int i) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void tapMain();

    Options options_;
    bool open_ = false;
    TappableSurface* main_;
    FloatingButtonFace* mainFace_;
    QList<TappableSurface*> minis_;
    QList<FloatingButtonFace*> miniFaces_;
    QVariantAnimation* unfold_;
    QVariantAnimation* turn_;
    bool listening_ = false;
};

}  // namespace qw
