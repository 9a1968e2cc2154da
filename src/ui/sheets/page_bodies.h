#pragma once
// Page bodies: the always-scrollable centred column of detail and settings pages, the body of
// question sheets, and the active / completed switch of the task list.
#include <QCoroTask>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace qw {

class FocusRingAnimator;
class PullToRefresh;
class TabController;

class AppText;
class StepSwitcher;

struct CenteredScrollBodyOptions {
    QMargins padding;
    std::optional<int> maxWidth;
    std::function<QCoro::Task<void>()> onRefresh;
    bool hasFloatingButton = false;         // 80 px more room at the bottom
    Qt::Alignment crossAxisAlignment = {};  // none: stretched to the width
};

// Scrolls a form so the target's top sits at `alignment` of the visible height (the top of the
// form without a target), in 350 ms, at once with reduced motion.
inline constexpr double kFormErrorAlignment = 0.15;
void scrollToFormError(QScrollArea* scroll, QWidget* target, double alignment = kFormErrorAlignment);

// A column of children that can always be scrolled, also when it is shorter than the page, so
// that pulling it down from the top by 40 px refreshes it. The scroll bar always shows.

class CenteredScrollBody : public QScrollArea {
    Q_OBJECT
public:
    CenteredScrollBody(QList<QWidget*> children, CenteredScrollBodyOptions options, QWidget* parent = nullptr);
    QWidget* column() const { return column_; }
    bool refreshing() const;

private:
    CenteredScrollBodyOptions options_;
    QWidget* column_;
    PullToRefresh* pull_ = nullptr;
};

// The body of confirmation and question sheets: title, then a message and/or content that
// scrolls when the sheet is short, then the actions. With a step, the extra part and the
// actions cross-fade when the step changes while the title stays.
class SheetBodyLayout : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;
        QWidget* content = nullptr;
        QWidget* actions = nullptr;
        int maxWidth = 480;
        std::optional<int> step;
    };
    explicit SheetBodyLayout(Options options, QWidget* parent = nullptr);
    // Moves to another step with a new extra part and actions (only with a step).
    void setStep(int step, const QString& message, QWidget* content, QWidget* actions);
    AppText* titleText() const { return title_; }
    // The message paragraph of the current step; null without a message.
    AppText* messageText() const { return message_; }
    QScrollArea* extraScroll() const { return scroll_; }
    StepSwitcher* extraSwitcher() const { return extraSwitch_; }
    StepSwitcher* actionsSwitcher() const { return actionsSwitch_; }

private:
    QWidget* extraPart(const QString& message, QWidget* content);
    Options options_;
    AppText* title_;
    AppText* message_ = nullptr;
    QScrollArea* scroll_;
    StepSwitcher* extraSwitch_ = nullptr;
    StepSwitcher* actionsSwitch_ = nullptr;
};

// The active / completed tabs of the task list, growing into place after the first frame
// when asked to. They follow and set the given controller (two tabs), which the list's pages
// share; without one they keep their own.
class TodoStatusTabs : public QWidget {
    Q_OBJECT
public:
    explicit TodoStatusTabs(bool animateIn, QWidget* parent = nullptr);
    TodoStatusTabs(TabController* controller, bool animateIn, QWidget* parent = nullptr);
    TabController* controller() const { return controller_; }
    int current() const;
    void setCurrent(int index);
    bool isShown() const { return visible_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The full height of the tabs with their margins.
    static int fullHeight();
    QRectF tabRect(int index) const;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    // Left and right move between the tabs (mirrored right to left).
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void refreshFocusRing();

    TabController* controller_;
    FocusRingAnimator* ring_;
    bool visible_ = false;
    QVariantAnimation* grow_;
};

}  // namespace qw
