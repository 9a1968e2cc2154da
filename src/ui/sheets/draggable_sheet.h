#pragma once
// The body of a bottom sheet that the user resizes by dragging: it opens at a share of the
// window's height, follows the pointer between its least and greatest share without snapping,
// and closes when dragged down to the least. A list inside scrolls together with the drag:
// the sheet grows before the list scrolls, and the list returns to its top before the sheet
// shrinks.
#include <QPointF>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class QVBoxLayout;

namespace qw {

struct SheetExtent {
    double initial = 0.5;
    double min = 0.25;
    double max = 1.0;
};

class DraggableSheetBody : public QWidget {
    Q_OBJECT
public:
    explicit DraggableSheetBody(SheetExtent extent, QWidget* parent = nullptr);

    // The fixed part on top (handle, title); takes ownership.
    void addHeader(QWidget* header);
    // The part under it that takes the rest of the height; a scroll area scrolls with the drag.
    void setBody(QWidget* body);

    double fraction() const { return fraction_; }
    const SheetExtent& extent() const { return extent_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // What a pointer drag of dy pixels does (positive: downwards); ending a drag that reached
    // the least share closes the sheet.
    void dragBy(double dy);
    void endDrag();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

signals:
    void fractionChanged(double fraction);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves sheet and list by dy; a wheel never closes the sheet.
    void move(double dy);
    void setFraction(double f);
    double windowHeight() const;

    SheetExtent extent_;
    double fraction_;
    QVBoxLayout* layout_;
    QPointer<QScrollArea> scroll_;
    bool dragging_ = false;
    bool reachedMin_ = false;
    QPointF last_;
};

}  // namespace qw
