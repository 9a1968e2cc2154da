#pragma once
#include <QMargins>
#include <QScrollArea>
#include <functional>
#include <map>

#include "ui/style/list_metrics.h"

namespace qw {

// A grid of equally high tiles whose column count follows the width. Tiles are built by the
// item builder only while they are in view (a row more on either side, so the arrow keys
// always find the next tile), and the grid is marked for the keyboard layer: up and down
// move to the tile above or below, left and right to the previous or next tile.
class RowListView : public QScrollArea {
    Q_OBJECT
public:
    struct Options {
        int itemCount = 0;
        std::function<QWidget*(int index)> itemBuilder;
        int tileHeight = 0;
        double minTileWidth = 0;
        int maxColumns = 1;  // below 1 counts as 1
        QMargins padding;
        int spacing = ListMetrics::gridSpacing;  // between tiles, across and down
    };
    explicit RowListView(Options options, QWidget* parent = nullptr);

    // floor((width - left - right) / (minTileWidth + spacing)), at least 1, at most max(maxColumns, 1).
    static int columnsFor(double width, int left, int right, double minTileWidth, int maxColumns,
                          int spacing = ListMetrics::gridSpacing);

    void setItemCount(int count);
    int itemCount() const { return options_.itemCount; }
    int columns() const;
    // A tile's box in the grid's content.
    QRect tileRect(int index) const;
    // The tile of an index when it is built, else null.
    QWidget* tileAt(int index) const;
    int builtCount() const { return int(tiles_.size()); }

protected:
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void refreshTiles();
    int rowCount() const;

    Options options_;
    QWidget* content_;
    std::map<int, QWidget*> tiles_;
};

}  // namespace qw
