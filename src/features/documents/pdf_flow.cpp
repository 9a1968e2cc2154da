/*
 * Turns trees of elements into printed pages in two steps: everything is measured and given a page
 * and position, and only then painted. A parent hands each child a width and asks back the height
 * that results, so a child has to be drawn at the width it was measured with; the containers get
 * that width from private helpers which both their measuring and their drawing call. Text keeps
 * its last measurement, while containers work theirs out again on each call. The factory functions
 * below the classes wrap them as shared, constant elements. layOutFlow stacks such elements page
 * by page and delays all drawing until the page count is known, because each footer is given that
 * count.
 */
#include "features/documents/pdf_flow.h"
#include "features/documents/pdf_text_map.h"

#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qw::pdf {

Border pdfUniformBorder(const QColor& colour, double width) { return Border{colour, width, true, true, true, true}; }

// Each line is offered a width of 1e6, so in practice it ends only where the text itself breaks,
// and the widest line counts. Adding 0.5 before rounding up leaves at least half a unit of slack:
// 40.2 gives 41 and 40.6 gives 42. Without it, text laid out again at its own natural width could
// wrap through rounding. Formats must be set on the layout beforehand, since they change the
// widths.
double naturalTextWidth(QTextLayout& layout) {
    layout.beginLayout();
    double w = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1e6);
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
    return std::ceil(w + 0.5);
}

namespace {

QPainterPath roundedPath(const QRectF& r, const Corners& c) {
    // A radius is limited to half the shorter side so that neighbouring arcs cannot overlap: a
    // radius of 10 on a 100 by 12 bar becomes 6, which gives fully round ends.
    const auto clampR = [&r](double v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
    const double tl = clampR(c.topLeft), tr = clampR(c.topRight), br = clampR(c.bottomRight), bl = clampR(c.bottomLeft);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Qt counts angles anticlockwise from three o'clock, so starting at 90 and sweeping -90 runs
    // clockwise from the top of the corner to its right side. The outline goes round in that
    // direction throughout, each arc starting where the line before it ended. A square corner
    // skips its arc, as the two lines already meet there.
    if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// Text in one or more runs, laid out as a single paragraph. Every measurement and every drawing
// builds a fresh QTextLayout; only the resulting numbers are kept. Empty text takes no room at
// all, not even the height of one line.
class TextElement final : public Element {
public:
    TextElement(QPaintDevice* device, std::vector<Span> runs, Qt::Alignment align, QString link)
        : device_(device), align_(align), link_(std::move(link)) {
        for (Span& run : runs) {
            // A line break of the text starts a new line of the layout.
            run.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            QTextCharFormat format;
            format.setFont(run.font);
            format.setForeground(run.colour);
            if (!link_.isEmpty()) {
                // The PDF writer turns an anchor of the text into a link annotation over it.
                format.setAnchor(true);
                format.setAnchorHref(link_);
            }
            // The range starts at the length of the text gathered so far, so it must be recorded
            // before the run is appended: runs "ab" and "cde" give start 0 length 2, then start 2
            // length 3. Swapping a newline for the separator keeps the run's length, so offsets
            // stay true.
            formats_.push_back(QTextLayout::FormatRange{int(text_.size()), int(run.text.size()), format});
            text_ += run.text;
        }
        // The first run's font and colour are the defaults of the whole layout. They are all that
        // a single run without a link needs, which is why its format list is not applied.
        if (!runs.empty()) {
            font_ = runs.front().font;
            colour_ = runs.front().colour;
        }
    }

    double height(double width) const override {
        if (text_.isEmpty()) return 0;
        // Only the latest width is remembered. Repeated questions about the same width, as
        // containers ask while measuring and drawing, cost one layout; a different width replaces
        // the stored result.
        if (width != measuredWidth_) {
            QTextLayout layout(text_, font_, device_);
            measuredHeight_ = layOut(layout, width);
            measuredWidth_ = width;
        }
        return measuredHeight_;
    }

    double naturalWidth() const override {
        if (text_.isEmpty()) return 0;
        if (natural_ < 0) {
            QTextLayout layout(text_, font_, device_);
            if (formats_.size() > 1) layout.setFormats(formats_);
            natural_ = naturalTextWidth(layout);
        }
        return natural_;
    }

    void draw(QPainter& painter, QPointF at, double width) const override {
        if (text_.isEmpty()) return;
        QTextLayout layout(text_, font_, device_);
        layOut(layout, width);
        // The pen colours text that has no format of its own, which is the case for a single run
        // without a link. Where formats are applied, their foreground takes precedence.
        painter.setPen(colour_);
        layout.draw(&painter, at);
        SupplementaryTextLog::noteDrawn(layout);
    }

private:
    // Shared by height() and draw(), so that both break lines alike. The formats are needed for
    // several runs, and also for a single linked run, because the anchor exists only in its
    // format. Returns the summed height of the lines.
    double layOut(QTextLayout& layout, double width) const {
        if (formats_.size() > 1 || !link_.isEmpty()) layout.setFormats(formats_);
        QTextOption option(align_);
        // Breaks between words where possible, but splits a word that is wider than the line
        // instead of letting it run out of its box.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A parent can offer a width of 0 once its room is used up; the text is then still
            // laid out, at a width of 1.
            line.setLineWidth(std::max(width, 1.0));
            line.setPosition(QPointF(0, h));
            h += line.height();
        }
        layout.endLayout();
        return h;
    }

    // Not owned: the device has to outlive the element, since each layout is built against it.
    QPaintDevice* device_;
    QString text_;
    QFont font_;
    QColor colour_;
    QList<QTextLayout::FormatRange> formats_;
    Qt::Alignment align_;
    QString link_;
    // Caches filled in by the const methods, with -1 standing for "not measured yet". They hold
    // because text, formats and font never change after construction. Nothing locks them, so one
    // element must not be measured from two threads at once.
    mutable double measuredWidth_ = -1, measuredHeight_ = 0, natural_ = -1;
};

class GapElement final : public Element {
public:
    explicit GapElement(double size) : size_(size) {}
    double height(double) const override { return size_; }
    double naturalWidth() const override { return size_; }
    void draw(QPainter&, QPointF, double) const override {}

private:
    double size_;
};

// A bar with a negative width reports a natural width of 0. It therefore fills the line only where
// its parent passes on the full width, as a stretched column, a flex cell or the page flow does; a
// column that places children at their natural width gives it nothing.
class BarElement final : public Element {
public:
    BarElement(double width, double height, QColor fill, double radius)
        : width_(width), height_(height), fill_(std::move(fill)), radius_(radius) {}
    double height(double) const override { return height_; }
    double naturalWidth() const override { return std::max(width_, 0.0); }
    void draw(QPainter& painter, QPointF at, double width) const override {
        const QRectF r(at, QSizeF(width_ < 0 ? width : std::min(width_, width), height_));
        painter.fillPath(roundedPath(r, Corners::all(radius_)), fill_);
    }

private:
    double width_, height_;
    QColor fill_;
    double radius_;
};

// The box of the given size is reserved whatever the image holds, so a null image leaves an empty
// space and the layout around it stays the same. The offered width is ignored.
class ImageElement final : public Element {
public:
    ImageElement(QImage image, double width, double height)
        : image_(std::move(image)), width_(width), height_(height) {}
    double height(double) const override { return height_; }
    double naturalWidth() const override { return width_; }
    void draw(QPainter& painter, QPointF at, double) const override {
        if (image_.isNull()) return;
        // The smaller ratio makes both sides fit. A 200 by 100 image in a 50 by 50 box gets
        // min(0.25, 0.5) = 0.25, is drawn 50 by 25 and sits 12.5 below the top of the box. The
        // null check above must come first, as a null image has zero sides to divide by.
        const double scale = std::min(width_ / image_.width(), height_ / image_.height());
        const QSizeF size(image_.width() * scale, image_.height() * scale);
        painter.drawImage(
            QRectF(QPointF(at.x() + (width_ - size.width()) / 2, at.y() + (height_ - size.height()) / 2), size),
            image_);
    }

private:
    QImage image_;
    double width_, height_;
};

// Offset of something of `size` within `room`: with 100 and 40, Center gives 30 and End gives 60.
// Start and Stretch both give 0, since stretching is a matter of the child's width, settled by the
// caller. When the size exceeds the room, Center and End give a negative offset.
double placed(Align align, double room, double size) {
    switch (align) {
    case Align::Center: return (room - size) / 2;
    case Align::End: return room - size;
    default: return 0;
    }
}

// A fixed width or height includes the padding and replaces the offered or measured one, even when
// it is larger than what the parent offers. The child may be null, which leaves a plain filled or
// bordered rectangle.
class BoxElement final : public Element {
public:
    BoxElement(Ptr child, BoxStyle style) : child_(std::move(child)), style_(std::move(style)) {}

    double height(double width) const override {
        if (style_.height > 0) return style_.height;
        const double inner = innerWidth(width);
        return (child_ ? child_->height(childWidth(inner)) : 0) + style_.padding.top + style_.padding.bottom;
    }
    double naturalWidth() const override {
        if (style_.width > 0) return style_.width;
        return (child_ ? child_->naturalWidth() : 0) + style_.padding.left + style_.padding.right;
    }
    void draw(QPainter& painter, QPointF at, double width) const override {
        const double w = style_.width > 0 ? style_.width : width;
        // height() is given the offered width, not w, because innerWidth() applies the fixed width
        // itself.
        const QRectF r(at, QSizeF(w, height(width)));
        const QPainterPath path = roundedPath(r, style_.corners);
        if (style_.fill) painter.fillPath(path, *style_.fill);
        if (child_) {
            const double inner = innerWidth(width);
            const double cw = childWidth(inner);
            const double innerHeight = r.height() - style_.padding.top - style_.padding.bottom;
            // With an offered width of 200, padding of 10 on each side and a centred child 50
            // wide, inner is 180 and cw is 50, so the child starts 10 + 65 = 75 from the left
            // edge.
            const double x = at.x() + style_.padding.left + placed(style_.horizontal, inner, cw);
            const double y = at.y() + style_.padding.top + placed(style_.vertical, innerHeight, child_->height(cw));
            child_->draw(painter, QPointF(x, y), cw);
        }
        // Painted after the fill and the child, so the edge stays visible over both.
        if (style_.border) {
            const Border& b = *style_.border;
            QPen pen(b.colour, b.width);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The edge lies inside the box, as a border of the box's own size.
            const double half = b.width / 2;
            // A pen paints half its width on either side of its path. Moving the path inwards by
            // that half, 1 for a width of 2, keeps the whole stroke within the box.
            const QRectF e = r.adjusted(half, half, -half, -half);
            // Rounded corners are followed only when all four sides are drawn; a partial border
            // consists of straight lines, whatever the corner radii.
            if (b.left && b.top && b.right && b.bottom) {
                painter.drawPath(roundedPath(e, style_.corners));
            } else {
                if (b.left) painter.drawLine(e.topLeft(), e.bottomLeft());
                if (b.right) painter.drawLine(e.topRight(), e.bottomRight());
                if (b.top) painter.drawLine(e.topLeft(), e.topRight());
                if (b.bottom) painter.drawLine(e.bottomLeft(), e.bottomRight());
            }
        }
    }

private:
    double innerWidth(double width) const {
        const double w = style_.width > 0 ? style_.width : width;
        return std::max(0.0, w - style_.padding.left - style_.padding.right);
    }
    // A child that is not stretched gets its natural width, but never more than the space inside
    // the padding, so long text wraps there.
    double childWidth(double inner) const {
        if (!child_ || style_.horizontal == Align::Stretch) return inner;
        return std::min(child_->naturalWidth(), inner);
    }

    Ptr child_;
    BoxStyle style_;
};

// Children must not be null. Heights are added without spacing between them; space comes from gap
// elements or from padding.
class ColumnElement final : public Element {
public:
    ColumnElement(std::vector<Ptr> children, Align align) : children_(std::move(children)), align_(align) {}

    double height(double width) const override {
        double h = 0;
        for (const Ptr& c : children_) h += c->height(widthOf(*c, width));
        return h;
    }
    double naturalWidth() const override {
        double w = 0;
        for (const Ptr& c : children_) w = std::max(w, c->naturalWidth());
        return w;
    }
    void draw(QPainter& painter, QPointF at, double width) const override {
        double y = at.y();
        for (const Ptr& c : children_) {
            const double w = widthOf(*c, width);
            c->draw(painter, QPointF(at.x() + placed(align_, width, w), y), w);
            y += c->height(w);
        }
    }

private:
    // Used by both height() and draw(). If the two disagreed, text could wrap into more lines than
    // the column had counted, and the following children would overlap it.
    double widthOf(const Element& c, double width) const {
        return align_ == Align::Stretch ? width : std::min(c.naturalWidth(), width);
    }

    std::vector<Ptr> children_;
    Align align_;
};

// Cells stand side by side without spacing, and the row is as high as its highest cell. Cell
// elements must not be null. Align::Stretch acts like Start here: a cell is moved down the row but
// never made taller.
class RowElement final : public Element {
public:
    RowElement(std::vector<Cell> cells, Align align) : cells_(std::move(cells)), align_(align) {}

    double height(double width) const override {
        const std::vector<double> widths = widthsFor(width);
        double h = 0;
        for (size_t i = 0; i < cells_.size(); ++i) h = std::max(h, cells_[i].element->height(widths[i]));
        return h;
    }
    double naturalWidth() const override {
        double w = 0;
        for (const Cell& c : cells_) w += c.element->naturalWidth();
        return w;
    }
    void draw(QPainter& painter, QPointF at, double width) const override {
        const std::vector<double> widths = widthsFor(width);
        const double h = height(width);
        double x = at.x();
        for (size_t i = 0; i < cells_.size(); ++i) {
            const Element& e = *cells_[i].element;
            e.draw(painter, QPointF(x, at.y() + placed(align_, h, e.height(widths[i]))), widths[i]);
            x += widths[i];
        }
    }

private:
    // Fixed cells are served first, from left to right, each taking at most what the earlier ones
    // left, so a late one may end at 0. Flex cells then divide the remainder. For a width of 100,
    // a fixed cell of 30 and flexes of 1 and 3, the remainder is 70 and the shares are 17.5 and
    // 52.5.
    std::vector<double> widthsFor(double width) const {
        std::vector<double> widths(cells_.size(), 0);
        double fixed = 0, flex = 0;
        for (size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i].flex > 0) {
                flex += cells_[i].flex;
            } else {
                widths[i] = std::min(cells_[i].element->naturalWidth(), std::max(0.0, width - fixed));
                fixed += widths[i];
            }
        }
        const double rest = std::max(0.0, width - fixed);
        // The division needs no check for zero: it is reached only for a cell whose own flex is
        // above 0, and that is already part of the sum.
        for (size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i].flex > 0) widths[i] = rest * cells_[i].flex / flex;
        return widths;
    }

    std::vector<Cell> cells_;
    Align align_;
};

// One element with its final place, noted in the first pass and painted in the second. The page
// counts from 0. The pointer does not own its element; the caller's items keep it alive until
// layOutFlow returns.
struct Placed {
    int page;
    QPointF at;
    double width;
    const Element* element;
};

}  // namespace

Ptr text(QPaintDevice* device, const QString& text, const QFont& font, const QColor& colour, Qt::Alignment align,
         const QString& link) {
    return std::make_shared<TextElement>(device, std::vector<Span>{Span{text, font, colour}}, align, link);
}
Ptr spans(QPaintDevice* device, std::vector<Span> runs, Qt::Alignment align) {
    return std::make_shared<TextElement>(device, std::move(runs), align, QString());
}
Ptr gap(double size) { return std::make_shared<GapElement>(size); }
Ptr bar(double width, double height, const QColor& fill, double radius) {
    return std::make_shared<BarElement>(width, height, fill, radius);
}
Ptr image(const QImage& img, double width, double height) { return std::make_shared<ImageElement>(img, width, height); }
Ptr box(Ptr child, BoxStyle style) { return std::make_shared<BoxElement>(std::move(child), std::move(style)); }
Ptr column(std::vector<Ptr> children, Align align) {
    return std::make_shared<ColumnElement>(std::move(children), align);
}
Ptr row(std::vector<Cell> cells, Align align) { return std::make_shared<RowElement>(std::move(cells), align); }

FlowResult layOutFlow(QPainter& painter, const std::function<void()>& newPage, const PageFrame& frame,
                      const Ptr& header, const FooterFor& footer, const std::vector<FlowItem>& items) {
    const double width = frame.page.width() - frame.margins.left - frame.margins.right;
    const double headerHeight = header ? header->height(width) : 0;
    // Every page's footer has the same height; only its page number differs.
    const double footerHeight = footer ? footer(1, 1)->height(width) : 0;
    // Content lives between top and bottom, the same on every page. On a page 842 high with
    // margins of 40, a header of 30, a footer of 20 and spacings of 10, that is from 80 to 772.
    const double top = frame.margins.top + headerHeight + frame.headerSpacing;
    const double bottom = frame.page.height() - frame.margins.bottom - footerHeight - frame.footerSpacing;
    const double left = frame.margins.left;

    std::vector<Placed> placedItems;
    int page = 0;
    double y = top;
    // Moves on to the next page when `h` does not fit below y; an element
    // taller than a whole page starts at the top of one and runs over.
    const auto room = [&](int& p, double& at, double h) {
        if (at + h > bottom && at > top) {
            ++p;
            at = top;
        }
    };
    for (const FlowItem& item : items) {
        switch (item.kind) {
        case FlowItem::Kind::Element: {
            const double h = item.element->height(width);
            room(page, y, h);
            placedItems.push_back({page, QPointF(left, y), width, item.element.get()});
            y += h;
            break;
        }
        case FlowItem::Kind::Table: {
            const double hh = item.header->height(width);
            if (item.rows.empty()) {
                room(page, y, hh);
                placedItems.push_back({page, QPointF(left, y), width, item.header.get()});
                y += hh;
                break;
            }
            for (size_t i = 0; i < item.rows.size(); ++i) {
                const double rh = item.rows[i]->height(width);
                const int before = page;
                // The first row is measured together with the header, so a header never stands
                // alone at the foot of a page. With 40 left, a header of 20 and a row of 30 move
                // on together.
                room(page, y, i == 0 ? hh + rh : rh);
                // The header row heads the table on every page it continues on.
                if (i == 0 || page != before) {
                    placedItems.push_back({page, QPointF(left, y), width, item.header.get()});
                    y += hh;
                }
                placedItems.push_back({page, QPointF(left, y), width, item.rows[i].get()});
                y += rh;
            }
            break;
        }
        case FlowItem::Kind::Columns: {
            const double columnWidth = std::max(0.0, (width - item.gutter) / 2);
            struct End {
                int page;
                double y;
            };
            // Works on copies of the current page and position, so both columns start side by side
            // however far the first one runs on.
            const auto flowColumn = [&](const std::vector<Ptr>& blocks, double x, bool stretch) {
                int p = page;
                double at = y;
                for (const Ptr& b : blocks) {
                    const double w = stretch ? columnWidth : std::min(b->naturalWidth(), columnWidth);
                    const double h = b->height(w);
                    room(p, at, h);
                    placedItems.push_back({p, QPointF(x, at), w, b.get()});
                    at += h + item.blockSpacing;
                }
                return End{p, at};
            };
            const End l = flowColumn(item.left, left, false);
            const End r = flowColumn(item.right, left + columnWidth + item.gutter, true);
            // The flow goes on below whichever column reaches furthest. If the left one ends on
            // page 2 at 300 and the right one on page 1 at 700, the next item starts on page 2 at
            // 300; the 700 belongs to an earlier page and must not count.
            page = std::max(l.page, r.page);
            y = std::max(l.page == page ? l.y : top, r.page == page ? r.y : top);
            break;
        }
        }
    }

    // The page index starts at 0, so even an empty list of items gives one page with its header
    // and footer.
    const int pages = page + 1;
    for (int p = 0; p < pages; ++p) {
        if (p > 0) newPage();
        if (header) header->draw(painter, QPointF(left, frame.margins.top), width);
        if (footer)
            footer(p + 1, pages)
                ->draw(painter, QPointF(left, frame.page.height() - frame.margins.bottom - footerHeight), width);
        // The list is searched for each page instead of being walked once, because it is not
        // sorted by page: a right column may return to pages the left one has already passed.
        for (const Placed& e : placedItems)
            if (e.page == p) e.element->draw(painter, e.at, e.width);
    }
    return FlowResult{pages};
}

}  // namespace qw::pdf
