#pragma once
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/app_text_styles.h"
#include "ui/painted_control.h"
#include "ui/painters.h"
#include "ui/style/display_metrics.h"

class QVBoxLayout;

namespace qw {

class AppText;
class MarqueeText;

// A square with a soft diagonal tint of a colour and the icon in that colour.
class GradientIconTile : public QWidget {
    Q_OBJECT
public:
    struct Size {
        int icon, tile, radius;
    };
    // The sizes in use: most tiles, then smaller rows.
    static constexpr Size regular{20, 40, 11};
    static constexpr Size compact{18, 36, 10};
    static constexpr Size small{16, 32, 9};

    GradientIconTile(QString icon, QColor color, Size size = regular, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(size_.tile, size_.tile); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    QColor color_;
    Size size_;
};

// The pill text: the app font, small, bold and widely spaced.
TextStyle statusPillTextStyle();

// A label in a tinted, outlined pill of its colour, with an optional icon in front.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    StatusPill(const QString& label, QColor color, QString icon = {}, QWidget* parent = nullptr);
    // Where the label starts, from the pill's leading edge.
    double labelOffset() const;
    AppText* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppText* label_;
    QColor color_;
    QString icon_;
};

// A muted icon and one line of text that scrolls when it does not fit.
class IconTextLine : public QWidget {
    Q_OBJECT
public:
    IconTextLine(QString icon, const QString& text, QWidget* parent = nullptr);
    MarqueeText* text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    MarqueeText* text_;
};

// A softly filled, outlined inner box for notes and details (list tiles use 10 / 8 px).
class InfoPanel : public QWidget {
    Q_OBJECT
public:
    explicit InfoPanel(QList<QWidget*> children,
                       QMargins padding = QMargins(DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV,
                                                   DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV),
                       QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A sort chip above a history list: selected ones are accented and show the direction.
class SortHeaderColumn : public PaintedControl {
    Q_OBJECT
public:
    SortHeaderColumn(QString label, bool selected, bool ascending, std::function<void()> onTap,
                     QWidget* parent = nullptr);
    // The arrow shown after the label, or none.
    QString arrowIcon() const;
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    TextStyle labelStyle() const;
    QString label_;
    const bool selected_, ascending_;
};

// An icon turned about its centre by turns x 180 degrees; pointer hits follow the turned shape.
class RotatingChevron : public QWidget {
    Q_OBJECT
public:
    RotatingChevron(QString icon = QStringLiteral("expand_more"), int size = 20, QColor color = {},
                    QWidget* parent = nullptr);
    void setTurns(double turns);
    double turns() const { return turns_; }
    // Whether a point of the widget lies on the turned icon box.
    bool hits(const QPointF& pos) const;
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QString icon_;
    int size_;
    QColor color_;
    double turns_ = 0;
};

// A photo with rounded corners; with a tag it flies between pages that show the same tag
// (see HeroFlights). It wraps a child that draws the photo itself (a tile that loads it): the
// flight takes the child's picture as it shows at the moment.
class HeroThumbnail : public QWidget {
    Q_OBJECT
public:
    HeroThumbnail(std::optional<QString> tag, CornerRadii radius, QWidget* child, QWidget* parent = nullptr);
    const std::optional<QString>& tag() const { return tag_; }
    CornerRadii radius() const { return radius_; }
    QPixmap image() const;
    // What a flight shows in place of the thumbnail's own picture, fitted inside its box
    // (a logo that the page draws otherwise, say animated or faded).
    void setFlightImage(QPixmap image) { flightImage_ = std::move(image); }
    bool hasFlightImage() const { return !flightImage_.isNull(); }
    // Hidden while a flight stands in for it.
    void setInFlight(bool on);
    bool inFlight() const { return inFlight_; }
    QSize sizeHint() const override;

    // Paints an image covering a rectangle, clipped to radii.
    static void paintClipped(QPainter& p, const QRectF& rect, const QPixmap& image, const CornerRadii& radius,
                             double opacity = 1.0);

private:
    std::optional<QString> tag_;
    CornerRadii radius_;
    QPixmap flightImage_;
    QPointer<QWidget> child_;
    bool inFlight_ = false;
};

}  // namespace qw
