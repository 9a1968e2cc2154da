#include "ui/lists/row_list_view.h"

#include "ui/keyboard_marks.h"
#include "ui/style/list_metrics.h"
#include "ui/style/style_sheets.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace qw {

RowListView::RowListView(Options options, QWidget* parent)
    : QScrollArea(parent), options_(std::move(options)), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content_);
    StyleSheets::applyAppScrollArea(this);
    markGridArea(content_);
    relayout();
}

int RowListView::columnsFor(double width, int left, int right, double minTileWidth, int maxColumns, int spacing) {
    const double usable = width - left - right;
    const int fit = int(std::floor(usable / (minTileWidth + spacing)));
    return std::clamp(fit, 1, std::max(maxColumns, 1));
}

void RowListView::setItemCount(int count) {
    options_.itemCount = std::max(count, 0);
    for (auto& [index, tile] : tiles_) delete tile;
    tiles_.clear();
    relayout();
}

int RowListView::columns() const {
    return columnsFor(viewport()->width(), options_.padding.left(), options_.padding.right(), options_.minTileWidth,
                      options_.maxColumns, options_.spacing);
}

int RowListView::rowCount() const {
    const int cols = columns();
    return (options_.itemCount + cols - 1) / cols;
}

QRect RowListView::tileRect(int index) const {
    const int cols = columns();
    const int usable = viewport()->width() - options_.padding.left() - options_.padding.right();
    const double width = std::max(0.0, double(usable - (cols - 1) * options_.spacing) / cols);
    const int row = index / cols;
    const int col = index % cols;
    int x = options_.padding.left() + int(std::round(col * (width + options_.spacing)));
    const int w = int(std::round((col + 1) * (width + options_.spacing) - options_.spacing)) -
                  int(std::round(col * (width + options_.spacing)));
    if (layoutDirection() == Qt::RightToLeft) x = viewport()->width() - x - w;
    const int y = options_.padding.top() + row * (options_.tileHeight + options_.spacing);
    return {x, y, w, options_.tileHeight};
}

QWidget* RowListView::tileAt(int index) const {
    const auto it = tiles_.find(index);
    return it == tiles_.end() ? nullptr : it->second;
}

void RowListView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    relayout();
}

void RowListView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    refreshTiles();
}

void RowListView::relayout() {
    const int rows = rowCount();
    const int height = options_.padding.top() + options_.padding.bottom() +
                       std::max(0, rows * (options_.tileHeight + options_.spacing) - options_.spacing);
    content_->resize(viewport()->width(), height);
    for (auto& [index, tile] : tiles_) tile->setGeometry(tileRect(index));
    refreshTiles();
}

void RowListView::refreshTiles() {
    if (!options_.itemBuilder || options_.itemCount == 0) return;
    const int cols = columns();
    const int pitch = options_.tileHeight + options_.spacing;
    const int top = verticalScrollBar()->value() - options_.padding.top();
    const int firstRow = std::max(0, top / std::max(pitch, 1) - 1);
    const int lastRow = std::min(rowCount() - 1, (top + viewport()->height()) / std::max(pitch, 1) + 1);
    const int first = firstRow * cols;
    const int last = std::min(options_.itemCount - 1, (lastRow + 1) * cols - 1);

    // Tiles that left the view go, except the one holding the focus.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        QWidget* tile = it->second;
        const bool focused = tile->isAncestorOf(QApplication::focusWidget()) || tile->hasFocus();
        if ((it->first < first || it->first > last) && !focused) {
            tile->deleteLater();
            tile->hide();
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        if (tiles_.count(i)) continue;
        QWidget* tile = options_.itemBuilder(i);
        if (!tile) continue;
        tile->setParent(content_);
        tile->setGeometry(tileRect(i));
        tile->show();
        tiles_.emplace(i, tile);
    }
}

}  // namespace qw
