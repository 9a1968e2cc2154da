/*
 * Flows items into lines and reports the height that a given width needs. Measuring and placing
 * share arrange(), so the announced height and the real positions follow the same line breaks.
 * Items belong to the layout until takeAt() hands them to the caller.
 */
#include "ui/inputs/wrap_layout.h"

#include <QWidget>
#include <algorithm>

namespace qw {

WrapLayout::WrapLayout(int spacing, QWidget* parent) : WrapLayout(spacing, spacing, parent) {}

WrapLayout::WrapLayout(int spacing, int runSpacing, QWidget* parent)
    : QLayout(parent), gap_(spacing), runGap_(runSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items; the widgets behind them belong to their parent widget.
WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_ << item; }

QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize WrapLayout::sizeHint() const {
    int total = 0;
    for (QLayoutItem* item : items_) total += item->sizeHint().width() + gap_;
    // Before the first placement the width is that of a single line: items of 30 and 40 with a gap
    // of 8 give 78, the trailing gap removed. Afterwards the height follows the actual width.
    const int width = geometry().width() > 0 ? geometry().width() : std::max(0, total - gap_);
    return {std::max(0, total - gap_), heightForWidth(std::max(1, width))};
}

QSize WrapLayout::minimumSize() const {
    int widest = 0;
    for (QLayoutItem* item : items_) widest = std::max(widest, item->sizeHint().width());
    const int width = geometry().width() > 0 ? geometry().width() : widest;
    return {widest, heightForWidth(std::max(1, width))};
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        // isVisibleTo() ignores whether the parent itself is hidden, so the height can be measured
        // before the parent is shown.
        if (item->widget() && !item->widget()->isVisibleTo(parentWidget())) continue;
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(1, rect.width())));
        // The first item of a line never wraps, which avoids an empty line. QRect::right() is x +
        // width - 1, hence the + 1: at width 100 and gap 8, two items of 46 end exactly at 100 and
        // share a line, while 46 and 47 do not.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + runGap_;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

}  // namespace qw
