#pragma once
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "ui/motion.h"
#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

struct SwipeAction {
    QString icon;
    QString label;
    QColor color;
    std::function<QCoro::Task<void>()> onTap;
};

class SwipeRevealTile;

// One button of the panel behind a swiped row: the action's colour, its icon (or a spinner
// while the tile is busy) and its label.
class SwipeActionButton : public PaintedControl {
    Q_OBJECT
public:
    SwipeActionButton(SwipeRevealTile* tile, int index);
    // The fill as drawn now (it fades between resting and armed).
    QColor background() const;
    double iconScale() const { return iconScale_; }
    double contentOpacity() const;
    void refreshArmed(bool armed);

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(0); }
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    SwipeRevealTile* tile_;
    int index_;
    double strength_ = 0;  // 0 resting, 1 armed
    double iconScale_ = 1;
    QVariantAnimation* fade_;
};

// Wraps one list row so that dragging it towards the reading start (the end in right-to-left
// text) uncovers a panel of action buttons at the trailing end. Released past 45 % of the
// panel or flung faster than 400 px/s it opens, else it closes, settling with a spring; with
// full swipe on, dragging 60 px past the panel arms the first action, which then runs on
// release. The reveal progress goes to the record cards inside the row, which square their
// trailing corners while it opens. A tile without actions is just its child.
class SwipeRevealTile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QWidget* child = nullptr;
        QList<SwipeAction> actions;  // the first one nearest the row
        bool fullSwipe = false;
        double cornerRadius = 16;
        // Receives the failure of an action started by a tap or a full swipe (nobody awaits
        // those); without it the failure is logged.
        std::function<void(std::exception_ptr)> onActionError;
    };
    explicit SwipeRevealTile(Options options, QWidget* parent = nullptr);
    ~SwipeRevealTile() override;

    double panelWidth() const;
    double offset() const { return offset_; }
    double progress() const { return progress_; }
    bool armed() const { return armed_; }
    bool busy() const { return busy_; }
    bool settling() const;
    const QList<SwipeAction>& actions() const { return options_.actions; }
    QWidget* child() const { return options_.child; }
    SwipeActionButton* button(int index) const { return buttons_.value(index); }

    // A horizontal drag: movement positive in the opening direction, and on release the
    // fling speed in px/s in the same direction.
    void onDragUpdate(double delta);
    void onDragEnd(double velocity);
    void settleTo(double target, double velocity = 0);
    // Runs one action: closes the tile, awaits the action and clears busy; a failure is
    // passed on unchanged. Nothing happens while another action runs.
    QCoro::Task<void> runSwipeTileAction(int index);
    // Runs an action nobody awaits (a tap, a full swipe): its failure goes to onActionError.
    void startAction(int index);
    // The busy spinner's turn in degrees.
    double spinTurn() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void progressChanged(double progress);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent*) override;

private:
    void setOffset(double offset);
    void place();
    void watch(QObject* object);
    bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
    // Movement along the opening direction from a horizontal pointer movement.
    double alongOpening(double dx) const { return rightToLeft() ? dx : -dx; }

    Options options_;
    QList<SwipeActionButton*> buttons_;
    double offset_ = 0;
    double progress_ = 0;
    bool armed_ = false;
    bool busy_ = false;
    QVariantAnimation* settle_ = nullptr;
    Motion::Spring spring_;
    QVariantAnimation* spinner_ = nullptr;

    // The pointer drag over the row.
    struct Drag {
        QPointF pressAt;
        QPointF lastAt;
        QPointer<QWidget> pressed;
        bool active = false;
        QList<QPair<quint64, double>> samples;  // timestamp ms, position along the opening
    };
    std::optional<Drag> drag_;
};

}  // namespace qw
