#pragma once
#include <QGraphicsEffect>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/app_text_styles.h"
#include "ui/paint_util.h"
#include "ui/painted_control.h"
#include "ui/style/palette.h"

class QVariantAnimation;

namespace qw {

// Runs restyle (and repaints) whenever the theme mode changes, for as long as the widget lives.
void followTheme(QWidget* widget, std::function<void()> restyle = {});

// The style's font set in a fixed-width family (number plates, hidden secrets).
QFont monospaceFont(const TextStyle& style);

// An indeterminate progress arc in a square, turned by `turnDegrees`.
void paintSpinner(QPainter& p, const QRectF& square, double turnDegrees, const QColor& color, double stroke);

// A turning progress arc of a fixed size, centred in its widget.
class SpinnerView : public QWidget {
    Q_OBJECT
public:
    SpinnerView(int side, double stroke, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(side_, side_); }
    // The ring's colour; the primary colour until set.
    void setColor(const ColorRole& color);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int side_;
    double stroke_;
    std::optional<ColorRole> color_;
    QVariantAnimation* turn_;
};

// One icon of the app's set in a colour role, optionally centred in a filled rounded box.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(const QString& icon, int iconSize, const ColorRole& color, QWidget* parent = nullptr);
    void setIcon(const QString& icon);
    void setColor(const ColorRole& color);
    // A box behind the icon, with a 1 px outline when `border` is given.
    void setBox(int side, const ColorRole& fill, double radius, std::optional<ColorRole> border = std::nullopt);
    QString icon() const { return icon_; }
    const ColorRole& color() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    int iconSize_;
    ColorRole color_;
    int boxSide_ = 0;
    std::optional<ColorRole> boxFill_;
    std::optional<ColorRole> boxBorder_;
    double boxRadius_ = 0;
};

// The shadows a widget casts on its neighbours, drawn outside its own rectangle: a layer in the
// widget's parent, kept above the other children there and following the widget's geometry
// and visibility. Clicks pass through it; it goes with the widget. A radius rounds the shadow
// to a widget that draws a rounded face.
class CastShadow : public QWidget {
    Q_OBJECT
public:
    CastShadow(QWidget* target, std::function<QList<BoxShadow>()> shadows, double radius = 0);
    QWidget* target() const { return target_; }
    // How far beyond the widget's rectangle the shadow can show.
    int reach() const { return reach_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> target_;
    std::function<QList<BoxShadow>()> shadows_;
    double radius_;
    int reach_ = 0;
};

// A rounded card behind its children: fill, 1 px border and optionally the card shadow (drawn
// inside the widget's margins). Clips nothing; children keep inside through the layout.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    CardFrame(const ColorRole& fill, const ColorRole& border, double radius, QWidget* parent = nullptr);
    const ColorRole& fill() const { return fill_; }
    const ColorRole& border() const { return border_; }
    // On: the light card shadow.
    void setShadow(bool on);
    // The shadows the card is drawn with, as the given list gives them at paint time.
    void setShadows(QList<BoxShadow> (*shadows)());
    QList<BoxShadow> shadows() const;
    QColor borderColor() const { return border_.current(); }
    // A body just inside the border whose content (children and all) is cut to the card's
    // rounded shape less the border, with soft edges; the owner gives it a layout.
    QWidget* addClippedBody();
    // Room kept free around the card for its shadow (none without one); owners add it to their
    // layout margins.
    QMargins shadowRoom() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintCard(QPainter& p) const;
    ColorRole fill_;
    ColorRole border_;
    double radius_;
    QList<BoxShadow> (*shadows_)() = nullptr;
};

// Draws its widget, children and all, only inside a rounded rectangle of its bounds, with
// anti-aliased edges (a widget mask would leave the corners jagged), over a backdrop painted
// first in the widget's coordinates.
class RoundedClipEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    RoundedClipEffect(double radius, std::function<void(QPainter&)> backdrop, QObject* parent = nullptr);
    // Clips to this shape, in the widget's coordinates, instead of the rounded bounds.
    void setShape(const QPainterPath& shape);

protected:
    void draw(QPainter* painter) override;

private:
    double radius_;
    std::function<void(QPainter&)> backdrop_;
    std::optional<QPainterPath> shape_;
};

// A small tappable box holding one icon: the copy and reveal buttons of rows. Extra drawing
// (a countdown ring) can be laid over the icon.
class IconButtonBox : public PaintedControl {
    Q_OBJECT
public:
    IconButtonBox(const QString& icon, int iconSize, const ColorRole& iconColor, const ColorRole& fill, double radius,
                  int padding, std::function<void()> onTap, QWidget* parent = nullptr);
    void setIcon(const QString& icon, const ColorRole& color);
    void setFill(const ColorRole& fill);
    QString icon() const { return icon_; }
    // Scale of the icon (1 = as drawn), for swap transitions.
    void setIconScale(double scale);
    void setOverlay(std::function<void(QPainter&, const QRectF& box)> paint);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
    int iconSize_;
    ColorRole iconColor_;
    ColorRole fill_;
    double radius_;
    int padding_;
    double iconScale_ = 1;
    std::function<void(QPainter&, const QRectF&)> overlay_;
};

}  // namespace qw
