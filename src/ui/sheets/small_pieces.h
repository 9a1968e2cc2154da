#pragma once
// Small building blocks of sheets and settings-like pages: the swipe-down closer, the rolling
// number, the "more fields" toggle, the "(optional)" caption and the settings row.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/app_text_styles.h"
#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

class AppText;
class TappableSurface;

// Closes a sheet dragged down: more than 80 px of downward travel (moving back up counts
// against it), or a release faster than 700 px/s downwards.
class SwipeDownToClose : public QWidget {
    Q_OBJECT
public:
    SwipeDownToClose(QWidget* child, std::function<void()> onClose, QWidget* parent = nullptr);
    void dragStart();
    void dragUpdate(double dy);
    // velocity: downward speed at release, px per second.
    void dragEnd(double velocity);
    double dragDistance() const { return distance_; }
    // Whether a drag of this distance, let go at this downward speed, closes.
    static bool closes(double distance, double velocity);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    std::function<void()> onClose_;
    double distance_ = 0;
    bool dragging_ = false;
    double lastY_ = 0;
    // Recent positions (time in ms, y) for the release speed.
    QList<QPair<qint64, double>> track_;
};

// The "more fields" toggle of a quick-add sheet: its label after a down arrow that turns half a
// turn while open (220 ms; at once with reduced motion). A tap runs the callback, which decides
// the new open state.
class QuickFormExtra : public PaintedControl {
    Q_OBJECT
public:
    QuickFormExtra(bool open, std::function<void()> onTap, QWidget* parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // How far the arrow has turned: 0 closed, 1 open.
    double turn() const { return turn_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    bool open_;
    double turn_;
    QString label_;
    QVariantAnimation* anim_;
};

// "(optional)" in the muted label style, with 8 px below it: the line forms put first in their
// optional sections.
class OptionalLabel : public QWidget {
    Q_OBJECT
public:
    explicit OptionalLabel(QWidget* parent = nullptr);
    AppText* label() const { return label_; }

private:
    static TextStyle style();
    AppText* label_;
};

// The text of the optional caption: "(" + the translation of "common.optional" + ")".
QString optionalMark();
// A form label followed by the optional mark.
QString labelWithOptional(const QString& label);

// A whole number whose digits roll up (the number grew) or down when it changes. Each cell is
// keyed by its position from the right and its character, so the units keep their cell when
// the number gains or loses a digit on the left.
class RollingNumber : public QWidget {
    Q_OBJECT
public:
    RollingNumber(long long value, TextStyle style, QWidget* parent = nullptr);
    void setValue(long long value);
    long long value() const { return value_; }
    bool goingUp() const { return goingUp_; }
    // "position:character" of each cell, from the left.
    QStringList cellKeys() const;
    // Cells whose key changed in the running roll.
    QStringList rollingKeys() const;
    bool rolling() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Cell {
        QString key;
        QChar ch;
        std::optional<QChar> previous;  // rolling out
        bool entering = false;          // the cell changed in this roll
    };
    double cellWidth() const;
    long long value_;
    TextStyle style_;
    bool goingUp_ = true;
    QList<Cell> cells_;
    QVariantAnimation* roll_;
};

struct SettingsTileOptions {
    QString icon;
    QString title;
    std::optional<QString> subtitle;
    QWidget* subtitleView = nullptr;  // wins over subtitle
    QWidget* trailing = nullptr;
    std::function<void()> onTap;
    bool destructive = false;
};

// A row of the settings-like lists: an icon box, title and subtitle, and a trailing part (the
// given one, else a chevron when it can be tapped). Hovering fills it softly.
class SettingsTile : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTile(SettingsTileOptions options, QWidget* parent = nullptr);
    bool showsChevron() const;
    QWidget* chevron() const { return chevron_; }
    QWidget* trailing() const { return options_.trailing; }
    AppText* titleText() const { return title_; }
    TappableSurface* surface() const { return surface_; }
    bool hovered() const { return hovered_; }
    // The hover fill's opacity now (fades in over 150 ms, goes at once).
    double hoverFill() const { return fill_; }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    TextStyle titleStyle() const;
    // Colours of the current theme mode.
    void restyle();

    SettingsTileOptions options_;
    TappableSurface* surface_;
    QWidget* chevron_ = nullptr;
    QWidget* iconBox_ = nullptr;
    AppText* title_;
    AppText* subtitle_ = nullptr;
    bool hovered_ = false;
    double fill_ = 0;
    QVariantAnimation* fade_;
    QWidget* row_;
};

}  // namespace qw
