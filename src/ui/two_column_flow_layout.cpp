/*
 * Lays out two equal columns and an optional third block. twoColumnFlow() does the geometry on
 * plain numbers, and compute() feeds it the items' natural heights. heightForWidth() and
 * setGeometry() both go through compute(), so the height asked for and the rectangles handed out
 * follow the same rules. Items count by position: first, second, third.
 */
#include "ui/two_column_flow_layout.h"

#include "ui/focus_ring.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qw {

TwoColumnFlowResult twoColumnFlow(double W, double A, double B, std::optional<double> Fc, std::optional<double> Fw,
                                  Qt::LayoutDirection dir, double gap, double rowGap) {
    TwoColumnFlowResult r;
    const double C = std::max(0.0, (W - gap) / 2);
    r.columnWidth = C;
    const bool rtl = dir == Qt::RightToLeft;
    const double firstX = rtl ? C + gap : 0;
    const double secondX = rtl ? 0 : C + gap;
    // The third block goes under the second only if both fit beside the first. With A = 400, B =
    // 150, Fc = 200 and a row gap of 16 the need is 366, so it fits.
    if (Fc && A >= rowGap + B + *Fc) {
        const double F = *Fc;
        // The second block stretches to take up the slack, so both columns end level: 400 - 16 -
        // 200 = 184 high, with the third from 200 to 400.
        const double secondH = std::max(0.0, A - rowGap - F);
        r.thirdInRightColumn = true;
        r.height = A;
        r.rects = {QRectF(firstX, 0, C, A), QRectF(secondX, 0, C, secondH), QRectF(secondX, secondH + rowGap, C, F)};
        return r;
    }
    // Without that fit, the two blocks share the taller one's height and the third spans the full
    // width below them.
    const double H = std::max(A, B);
    r.rects = {QRectF(firstX, 0, C, H), QRectF(secondX, 0, C, H)};
    r.height = H;
    if (Fc) {
        const double F = Fw.value_or(*Fc);
        r.rects << QRectF(0, H + rowGap, W, F);
        r.height = H + rowGap + F;
    }
    return r;
}

TwoColumnFlowLayout::TwoColumnFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// A layout owns its items, so they are deleted with it.
TwoColumnFlowLayout::~TwoColumnFlowLayout() {
    while (!items_.isEmpty()) delete items_.takeFirst();
}

void TwoColumnFlowLayout::setColumnGap(double gap) {
    if (gap == columnGap_) return;
    columnGap_ = gap;
    invalidate();
}

void TwoColumnFlowLayout::setRowGap(double gap) {
    if (gap == rowGap_) return;
    rowGap_ = gap;
    invalidate();
}

Qt::LayoutDirection TwoColumnFlowLayout::direction() const {
    if (parentWidget()) return parentWidget()->layoutDirection();
    return Qt::LeftToRight;
}

void TwoColumnFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
// Qt walks a layout until it gets null, so an index out of range must return null.
QLayoutItem* TwoColumnFlowLayout::itemAt(int i) const { return i >= 0 && i < items_.size() ? items_.at(i) : nullptr; }
QLayoutItem* TwoColumnFlowLayout::takeAt(int i) { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }

namespace {
double naturalHeight(QLayoutItem* item, double width) {
    // Rounded down, so the height is never measured at a width greater than the column has.
    if (item->hasHeightForWidth()) return item->heightForWidth(int(std::floor(width)));
    return item->sizeHint().height();
}
}  // namespace

TwoColumnFlowResult TwoColumnFlowLayout::compute(double W) const {
    // With fewer than two items the result holds no rectangles, and setGeometry() then gives a
    // lone item an empty one.
    if (items_.size() < 2) return {};
    const double C = std::max(0.0, (W - columnGap_) / 2);
    const double A = naturalHeight(items_[0], C);
    const double B = naturalHeight(items_[1], C);
    std::optional<double> Fc, Fw;
    if (items_.size() >= 3) {
        // The third block is measured at both widths, as its place is not known until
        // twoColumnFlow() compares the heights.
        Fc = naturalHeight(items_[2], C);
        Fw = naturalHeight(items_[2], W);
    }
    return twoColumnFlow(W, A, B, Fc, Fw, direction(), columnGap_, rowGap_);
}

int TwoColumnFlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return int(std::ceil(compute(width - m.left() - m.right()).height)) + m.top() + m.bottom();
}

QSize TwoColumnFlowLayout::sizeHint() const {
    if (items_.size() < 2) return QSize(0, 0);
    // Both columns are equally wide, so the wider block counts twice: widths of 200 and 150 with a
    // gap of 20 give 420.
    const int w = 2 * std::max(items_[0]->sizeHint().width(), items_[1]->sizeHint().width()) + int(columnGap_);
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), heightForWidth(w + m.left() + m.right()));
}

QSize TwoColumnFlowLayout::minimumSize() const {
    if (items_.size() < 2) return QSize(0, 0);
    const int w = 2 * std::max(items_[0]->minimumSize().width(), items_[1]->minimumSize().width()) + int(columnGap_);
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), 0);
}

void TwoColumnFlowLayout::setGeometry(const QRect& rect) {
    // Must come first: it stores the rectangle that contentsRect() reads on the next line.
    QLayout::setGeometry(rect);
    const QRect r = contentsRect();
    const TwoColumnFlowResult res = compute(r.width());
    for (int i = 0; i < items_.size(); ++i) {
        // Items past the third have no place in the flow and get an empty rectangle.
        if (i >= res.rects.size()) {
            items_[i]->setGeometry(QRect());
            continue;
        }
        const QRectF g = res.rects[i].translated(r.topLeft());
        items_[i]->setGeometry(QRect(int(std::lround(g.x())), int(std::lround(g.y())), int(std::lround(g.width())),
                                     int(std::lround(g.height()))));
    }
}

}  // namespace qw
