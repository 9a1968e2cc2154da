#pragma once
#include <QGraphicsEffect>
#include <QLayout>
#include <QList>
#include <QRectF>
#include <optional>

#include "ui/focus_ring.h"

namespace qw {

// Where the blocks of a two-column flow go for a width W.
struct TwoColumnFlowResult {
    double columnWidth = 0;
    QList<QRectF> rects;  // one per block, in the order given
    double height = 0;
    bool thirdInRightColumn = false;
};

// a, b: natural heights of the first two blocks at the column width; thirdAtColumn: the third
// block's natural height at the column width, thirdAtFull: at the full width (when there is one).
TwoColumnFlowResult twoColumnFlow(double width, double a, double b, std::optional<double> thirdAtColumn,
                                  std::optional<double> thirdAtFull, Qt::LayoutDirection direction,
                                  double columnGap = 20, double rowGap = 16);

// Two blocks side by side; a third flows into the right column when the left one is tall
// enough for it, else spans the full width below.
class TwoColumnFlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit TwoColumnFlowLayout(QWidget* parent = nullptr);
    ~TwoColumnFlowLayout() override;

    void setColumnGap(double gap);
    void setRowGap(double gap);
    double columnGap() const { return columnGap_; }
    double rowGap() const { return rowGap_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    TwoColumnFlowResult compute(double width) const;
    Qt::LayoutDirection direction() const;
    QList<QLayoutItem*> items_;
    double columnGap_ = 20;
    double rowGap_ = 16;
};

}  // namespace qw
