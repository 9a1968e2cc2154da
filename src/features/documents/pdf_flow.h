#pragma once
// A small layout engine for printed pages, in points: boxes, stacks, rows and
// wrapped text that measure themselves for a width and draw at a position,
// and a flow that spreads content over pages between a header and a footer
// drawn on every page. Measuring and drawing use the same paint device, so
// both passes wrap alike.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw::pdf {

class Element {
public:
    virtual ~Element() = default;
    // The height at this width.
    virtual double height(double width) const = 0;
    // The width it takes when nothing limits it.
    virtual double naturalWidth() const = 0;
    virtual void draw(QPainter& painter, QPointF at, double width) const = 0;
};
using Ptr = std::shared_ptr<const Element>;

// The same solid edge on some sides of a box.
struct Border {
    QColor colour;
    double width = 1;
    bool left = true, top = true, right = true, bottom = true;
};
// The same solid edge of `colour` on all four sides.
Border pdfUniformBorder(const QColor& colour, double width = 1);

// Corner radii: top left, top right, bottom right, bottom left.
struct Corners {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static Corners all(double r) { return {r, r, r, r}; }
    static Corners top(double r) { return {r, r, 0, 0}; }
    static Corners bottom(double r) { return {0, 0, r, r}; }
};

struct Padding {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Padding all(double p) { return {p, p, p, p}; }
    static Padding sides(double horizontal, double vertical) { return {horizontal, vertical, horizontal, vertical}; }
};

enum class Align { Start, Center, End, Stretch };

// Wrapped text; `link` makes it a link annotation to that address.
Ptr text(QPaintDevice* device, const QString& text, const QFont& font, const QColor& colour = Qt::black,
         Qt::Alignment align = Qt::AlignLeft, const QString& link = {});
// One paragraph of runs in their own fonts and colours.
struct Span {
    QString text;
    QFont font;
    QColor colour = Qt::black;
};
Ptr spans(QPaintDevice* device, std::vector<Span> runs, Qt::Alignment align = Qt::AlignLeft);
// The widest line of a laid-out text when nothing wraps it, rounded up.
double naturalTextWidth(QTextLayout& layout);
// Empty space of a height (in a column) or a width (in a row).
Ptr gap(double size);
// A filled rectangle of a fixed size; a width below 0 takes the whole width.
Ptr bar(double width, double height, const QColor& fill, double radius = 0);
// An image scaled into a fixed box, kept in proportion and centred.
Ptr image(const QImage& image, double width, double height);
// A child inside padding, over a fill, within a border, with rounded corners;
// a fixed width and height when above 0.
struct BoxStyle {
    Padding padding;
    std::optional<QColor> fill;
    std::optional<Border> border;
    Corners corners;
    double width = 0, height = 0;
    Align horizontal = Align::Stretch;  // the child inside a box wider than it
    Align vertical = Align::Start;      // and in a box taller than it
};
Ptr box(Ptr child, BoxStyle style);
// Children one below the other, each placed across the width by `align`.
Ptr column(std::vector<Ptr> children, Align align = Align::Start);
// Children side by side: a flex of 0 takes the child's natural width, the
// rest share what is left by their flex; each placed down the row by `align`.
struct Cell {
    Ptr element;
    double flex = 0;
};
Ptr row(std::vector<Cell> cells, Align align = Align::Start);

// Content of a page flow: whole elements that move to the next page when
// they do not fit, a table whose header row repeats on every page it
// continues on, or two columns that each continue on the next page.
struct FlowItem {
    enum class Kind { Element, Table, Columns } kind = Kind::Element;
    Ptr element;
    Ptr header;             // table
    std::vector<Ptr> rows;  // table
    // Columns, each block followed by `blockSpacing`: the left one's blocks in
    // their natural width, the right one's stretched to the column.
    std::vector<Ptr> left, right;
    double gutter = 0, blockSpacing = 0;
};

struct PageFrame {
    QSizeF page;
    Padding margins;
    double headerSpacing = 0;  // below the header
    double footerSpacing = 0;  // above the footer
};

// Lays the items out over as many pages as they need, then draws each page:
// the header, its content and the footer of that page (1-based number and
// the page count). `newPage` starts each page after the first.
struct FlowResult {
    int pages = 0;
};
using FooterFor = std::function<Ptr(int page, int pageCount)>;
FlowResult layOutFlow(QPainter& painter, const std::function<void()>& newPage, const PageFrame& frame,
                      const Ptr& header, const FooterFor& footer, const std::vector<FlowItem>& items);

}  // namespace qw::pdf
