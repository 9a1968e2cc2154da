#pragma once
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/paint_util.h"
#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

class RunningBorder;

// The soft brand colours behind icons (blue and violet, fainter on light pages).
QList<QColor> accentGlowColors();
// The colours of the running accent border.
QList<QColor> accentGradientColors();
// The lifted card shadow: a wide soft layer and a tight one.
QList<BoxShadow> raisedCardShadows();
// The brand gradient across a rectangle, blue on the left to violet on the right.
QLinearGradient brandGradient(const QRectF& rect);
// A tile filled with a diagonal gradient of the glow colours and a faint outline.
void paintGlowTile(QPainter& p, const QRectF& rect, double radius);

// An icon painted with the brand gradient (left to right), kept only where the icon draws.
void paintGradientIcon(QPainter& p, const QRectF& rect, const QString& icon);

class GradientIcon : public QWidget {
    Q_OBJECT
public:
    GradientIcon(QString icon, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    int size_;
};

// The gradient action button of sheets and flows; busy or without an action it greys out
// and ignores taps.
class GradientPillButton : public PaintedControl {
    Q_OBJECT
public:
    GradientPillButton(QString label, QString icon, std::function<void()> onTap, bool busy = false,
                       QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // White while active; the disabled content colour otherwise.
    QColor contentColor() const;
    QSize sizeHint() const override;

protected:
    QRectF box() const override;
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    double contentWidth() const;
    TextBlock label_;
    QString icon_;
    bool busy_ = false;
    QVariantAnimation* spinner_;
};

// The square floating action of list screens: brand gradient, a light running round its
// whole outline, a white icon. The widget is the square itself; its lifted shadow falls on
// whatever parent holds it.
class GradientActionButton : public PaintedControl {
    Q_OBJECT
public:
    GradientActionButton(QString icon, std::function<void()> onTap, QWidget* parent = nullptr);
    RunningBorder* border() const { return border_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void applyTheme();
    void castShadow();
    QString icon_;
    RunningBorder* border_;
    QPointer<QWidget> shadow_;
};

struct FeatureListItem {
    QString icon;
    QString text;
};

// One point of a feature card: a glowing icon tile and up to eight lines of text.
class FeatureListRow : public QWidget {
    Q_OBJECT
public:
    explicit FeatureListRow(FeatureListItem item, QWidget* parent = nullptr);
    const FeatureListItem& item() const { return item_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FeatureListItem item_;
    TextBlock text_;
};

// A card of feature points; with no items it shows nothing and takes no space.
class FeatureListCard : public QWidget {
    Q_OBJECT
public:
    explicit FeatureListCard(QList<FeatureListItem> items, QWidget* parent = nullptr);
    QList<FeatureListRow*> rowsForTest() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace qw
