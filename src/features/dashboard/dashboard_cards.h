#pragma once
// The home dashboard's small interactive pieces: the header's icon buttons, the figure cards,
// the quick-action cards and the home grid tiles. Each keeps one flag (pointer over it, or a
// press on it) and eases its border, shadow or scale after it; the caller gives the content
// and the action.
#include "ui/display/dashboard_pieces.h"
#include "ui/display/surface_card.h"
#include "ui/flag_control.h"
#include "ui/painted_control.h"
#include "ui/style/palette.h"

#include <functional>

class QVBoxLayout;

namespace qw {

class IconView;

// A 40 px square with an icon that takes the raised fill under the pointer.
class HoverIconButton : public FlagControl {
    Q_OBJECT
public:
    HoverIconButton(const QString& icon, std::function<void()> onTap, QWidget* parent = nullptr);
    bool hovered() const { return flag(); }
    QString icon() const { return icon_; }
    // The fill as drawn now.
    QColor fillColor() const;
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
};

// A 44 px square with an icon that sinks a little (smaller, flatter shadow) while pressed.
class PressIconButton : public FlagControl {
    Q_OBJECT
public:
    PressIconButton(const QString& icon, std::function<void()> onTap, QWidget* parent = nullptr);
    bool pressed() const { return flag(); }
    QSize sizeHint() const override;

protected:
    QRectF box() const override;
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
};

// The hover card of the dashboard: a tinted icon box and a trailing icon in a row at the top,
// the rest under it. Under the pointer the border and the trailing icon take the card's colour
// and the shadow deepens.
class DashboardHoverCard : public SurfaceCard {
    Q_OBJECT
protected:
    DashboardHoverCard(const QString& icon, const ColorRole& color, const QString& trailingIcon, int trailingSize,
                       std::function<void()> onTap, QWidget* parent);
    // Where the card's own content goes, under the top row.
    QVBoxLayout* column() const { return column_; }
    const ColorRole& color() const { return color_; }
    // Runs when the pointer comes or goes and when the theme changes.
    virtual void restyle();

private:
    DashboardHoverCard(QWidget* body, const QString& icon, const ColorRole& color, const QString& trailingIcon,
                       int trailingSize, std::function<void()> onTap, QWidget* parent);
    ColorRole color_;
    ColorRole trailingColor_ = Palette::textSecondary;
    QVBoxLayout* column_;
    IconView* trailing_;
};

// What a figure card shows; the value counts up from 0 through the formatter.
struct KpiCardContent {
    QString title;
    QString subtitle;  // none when empty
    QString icon;
    ColorRole color;
    double value = 0;
    NumberFormatter formatter;
    std::function<void()> onTap;
};

// A key figure: an outward arrow at the top, then the counting value, the title and an
// optional subtitle.
class DashboardKpiCard : public DashboardHoverCard {
    Q_OBJECT
public:
    explicit DashboardKpiCard(KpiCardContent content, QWidget* parent = nullptr);
    CountUpText* valueText() const { return value_; }
    AppText* subtitleText() const { return subtitle_; }

protected:
    void restyle() override;

private:
    CountUpText* value_;
    AppText* title_;
    AppText* subtitle_ = nullptr;
};

struct QuickAction {
    QString icon;
    QString labelKey;
    ColorRole color;
    std::function<void()> action;
};

// A shortcut: an add icon at the top, then the translated label (two lines at most), which
// also takes the action's colour under the pointer.
class QuickActionCard : public DashboardHoverCard {
    Q_OBJECT
public:
    explicit QuickActionCard(QuickAction action, QWidget* parent = nullptr);
    AppText* labelText() const { return label_; }

protected:
    void restyle() override;

private:
    AppText* label_;
};

// A menu entry as the home grid shows it.
struct LabeledIcon {
    QString icon;
    QString labelKey;
    QString label() const;
};

// A home grid entry: its icon at the top, its label at the bottom, and a red dot on the icon
// when something there needs attention. It sinks a little while pressed.
class HomeGridTile : public FlagControl {
    Q_OBJECT
public:
    HomeGridTile(LabeledIcon entry, std::function<void()> onTap, bool attention = false, QWidget* parent = nullptr);
    bool pressed() const { return flag(); }
    bool attention() const { return attention_; }
    // Room for two label lines, so that tiles in a row keep one height.
    QSize sizeHint() const override;

protected:
    QRectF box() const override;
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    TextBlock labelBlock() const;
    QRectF iconRectIn(const QRectF& box) const;
    LabeledIcon entry_;
    bool attention_;
};

// A quick statistic: its icon beside the title over the counting value, on its colour's tint.
// A tap opens what it counts, or changes its colour while the dashboard is edited.
class QuickStatTile : public PaintedControl {
    Q_OBJECT
public:
    QuickStatTile(const QString& icon, const QString& title, const ColorRole& color, double value,
                  NumberFormatter formatter, std::function<void()> onTap, QWidget* parent = nullptr);
    CountUpText* valueText() const { return value_; }
    QColor color() const { return color_(); }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    ColorRole color_;
    CountUpText* value_;
};

}  // namespace qw
