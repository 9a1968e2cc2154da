// Shots of the pieces other screens host: the quick-statistics grid in view mode, in edit
// mode with the picker open, right to left and in the middle of a drag; the client tile of
// the selection sheet.
#include "gallery_shots.h"

#include "core/translations.h"
#include "features/clients/client_selection_tile.h"
#include "features/dashboard/quick_stats_grid.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

using namespace qw;

using gallery::caption;
using gallery::page;

// A statistic's tile as the dashboard might build it: icon box, title and a figure.
class SampleStatTile : public QWidget {
public:
    SampleStatTile(QString title, QString figure, QString icon, QColor color)
        : title_(std::move(title)), figure_(std::move(figure)), icon_(std::move(icon)), color_(color) {
        // The offsets in paintEvent are chosen for this height, while the width is left to the
        // layout.
        setFixedHeight(72);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the border, one pixel wide and centred on the edge,
        // covers whole pixels and is not cut off. A tile 200 wide gets a box from 0.5 to 199.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Palette::border(), 1));
        p.setBrush(Palette::surface());
        p.drawRoundedRect(box, Radius::card, Radius::card);
        // The painter's coordinates are not mirrored for right to left, so both rectangles below
        // are worked out for each direction.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // At a width of 200 the icon box runs from 12.5 to 48.5, or from 151.5 to 187.5 when
        // mirrored: 12 in from the edge and 36 wide in both cases.
        const QRectF iconBox(rtl ? box.right() - 12 - 36 : box.left() + 12, box.center().y() - 18, 36, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(color_, 0.12));
        p.drawRoundedRect(iconBox, 10, 10);
        AppIcons::paint(p, iconBox.adjusted(8, 8, -8, -8), icon_, color_);
        // The space between the icon box and the far edge, with a gap of 10 and a margin of 12. At
        // a width of 200 it runs from 58.5 to 187.5, or from 12.5 to 141.5 when mirrored, so it is
        // 129 wide either way.
        const QRectF text =
            rtl ? QRectF(box.left() + 12, box.top(), iconBox.left() - 10 - box.left() - 12, box.height())
                : QRectF(iconBox.right() + 10, box.top(), box.right() - 12 - iconBox.right() - 10, box.height());
        const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
        p.setFont(AppTextStyles::caption().font());
        p.setPen(Palette::textSecondary());
        // Title and figure share one rectangle: the title hangs 14 below its top and the figure
        // stands 12 above its bottom. Neither is wrapped or shortened here.
        p.drawText(text.adjusted(0, 14, 0, 0), side | Qt::AlignTop, title_);
        p.setFont(AppTextStyles::titleMedium().withWeight(700).font());
        p.setPen(Palette::textPrimary());
        p.drawText(text.adjusted(0, 0, 0, -12), side | Qt::AlignBottom, figure_);
    }

private:
    QString title_, figure_, icon_;
    QColor color_;
};

// Id and icon are read as Latin-1, so they should stay plain ASCII; title and section are UTF-8
// and may hold other letters.
KpiDefinition kpi(const char* id, const char* title, const char* icon, const char* section) {
    return {QString::fromLatin1(id), QString::fromUtf8(title), QString::fromLatin1(icon), QString::fromUtf8(section)};
}

// Titles are plain text here: the lookup gives them back as they are.
QList<KpiDefinition> sampleStats() {
    // The order matters. addGrid shows the first entries and offers the rest, sampleTiles finds
    // figure and colour by position, and the drag shot relies on "ciro" being first.
    return {kpi("ciro", "Revenue", "point_of_sale", "Financial"),
            kpi("gider", "Expenses", "receipt_long", "Financial"),
            kpi("jobs_open", "Open jobs", "work", "Jobs"),
            kpi("clients_new", "New clients", "people", "Clients"),
            kpi("low_stock", "Low stock", "inventory_2", "Stock"),
            kpi("profit", "Net profit", "analytics", "Financial"),
            kpi("jobs_done", "Jobs done", "task_alt", "Jobs"),
            kpi("overdue", "Overdue invoices", "pending_actions", "Financial"),
            kpi("vehicles", "Vehicles serviced this month", "directions_car", "Jobs")};
}

QuickStatTileBuilder sampleTiles() {
    return [](const KpiDefinition& k, std::function<void()> onTap) -> QWidget* {
        // One figure for each entry of sampleStats, in the same order. A statistic added there
        // without a figure here would get an empty text from value().
        static const QStringList figures{"€ 18.420", "€ 6.115", "12", "7", "3", "€ 12.305", "41", "2", "26"};
        const QList<QColor> colors{Palette::primary(), Palette::danger(), Palette::warning(), Palette::success()};
        int index = 0;
        const QList<KpiDefinition> all = sampleStats();
        // Turns the id into a position, and an unknown id falls back to 0. "profit" is at 5, so it
        // gets "€ 12.305" and, as 5 % 4 is 1, the second colour.
        for (int j = 0; j < all.size(); ++j)
            if (all[j].id == k.id) index = j;
        auto* tile = new SampleStatTile(k.titleKey, figures.value(index), k.icon, colors[index % colors.size()]);
        return new TappableSurface(tile, std::move(onTap), {}, Radius::card);
    };
}

// A grid in a column with a caption above it.
QuickStatsGrid* addGrid(QVBoxLayout* column, QWidget* page, const QString& title, int shown, bool editing,
                        QVariantAnimation* jiggle) {
    column->addWidget(caption(title, page));
    QuickStatsGridOptions o;
    const QList<KpiDefinition> all = sampleStats();
    // Splits the list with no overlap: with `shown` at 4, the first four are in the grid and the
    // other five are left for the picker.
    o.shown = all.mid(0, shown);
    o.available = all.mid(shown);
    // False even when edit mode is asked for; the switch is made further down, after the grid has
    // been given a size.
    o.editing = false;
    o.jiggle = jiggle;
    o.tileBuilder = sampleTiles();
    auto* grid = new QuickStatsGrid(o, page);
    column->addWidget(grid);
    if (editing) {
        grid->resize(380, grid->heightForWidth(380));  // measure the tiles in view mode first
        o.editing = true;
        // The same options are passed again with only the mode changed, so the statistics,
        // animation and tile builder stay as they were.
        grid->setOptions(o);
    }
    return grid;
}

// Runs from 0 to 1 in 900 ms and, with a loop count of -1, repeats until it is stopped or deleted.
// The owner is its parent and deletes it along with the page.
QVariantAnimation* jiggleOf(QWidget* owner) {
    auto* jiggle = new QVariantAnimation(owner);
    jiggle->setStartValue(0.0);
    jiggle->setEndValue(1.0);
    jiggle->setDuration(900);
    jiggle->setLoopCount(-1);
    jiggle->start();
    return jiggle;
}

QVBoxLayout* column(QHBoxLayout* row) {
    auto* v = new QVBoxLayout;
    v->setSpacing(12);
    // Gives the new layout to the row, which owns it from here on. The equal stretch of 1 lets the
    // columns share the width evenly.
    row->addLayout(v, 1);
    return v;
}

gallery::GalleryShotRegistration grid(QStringLiteral("quick-stats-grid"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1260, 640));
    auto* row = new QHBoxLayout(w);
    // With these margins and gaps each of the three columns gets about (1260 - 48 - 64) / 3 = 382,
    // close to the 380 at which addGrid measures its tiles.
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(32);
    // One animation serves all three grids, which keeps their movement in step.
    QVariantAnimation* jiggle = jiggleOf(w);
    QVBoxLayout* view = column(row);
    addGrid(view, w, QStringLiteral("View mode: five statistics, rows of 2, 2 and 1"), 5, false, jiggle);
    view->addStretch(1);
    QVBoxLayout* edit = column(row);
    QuickStatsGrid* open =
        addGrid(edit, w, QStringLiteral("Edit mode: remove badges, add button, picker open"), 4, true, jiggle);
    edit->addStretch(1);
    // This column is a widget and not just a layout, because the direction is set on a widget and
    // passed on to its children. The other two columns keep theirs.
    auto* arabic = new QWidget(w);
    arabic->setLayoutDirection(Qt::RightToLeft);
    auto* rtl = new QVBoxLayout(arabic);
    rtl->setContentsMargins(0, 0, 0, 0);
    // The same spacing that column() sets, repeated because this layout is made by hand; with no
    // margins either, its caption lines up with the others.
    rtl->setSpacing(12);
    addGrid(rtl, arabic, QStringLiteral("Right to left: the first tile at the right"), 3, true, jiggle);
    rtl->addStretch(1);
    row->addWidget(arabic, 1);
    w->show();
    // Opened by a tap, as a person would.
    QTimer::singleShot(0, open, [open] {
        // Runs from the event loop, after the page has been shown and returned. The grid is the
        // timer's context, so nothing happens if it has been deleted by then.
        QWidget* add = open->addButton();
        const QPointF at = QRectF(add->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, add->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(add, &press);
        // For a release the button that changed is still the left one, but the set of buttons held
        // is empty. The press above names it in both places.
        QMouseEvent release(QEvent::MouseButtonRelease, at, add->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(add, &release);
    });
    return w;
});

// The first tile held over the second column: the others have moved up, its place is empty.
gallery::GalleryShotRegistration gridDrag(QStringLiteral("quick-stats-grid-drag"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(480, 400));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    QuickStatsGrid* g = addGrid(v, w, QStringLiteral("Dragging the first tile to the end"), 5, true, jiggleOf(w));
    v->addStretch(1);
    w->show();
    QTimer::singleShot(50, g, [g] {
        // Found by id, so "ciro" has to be among the statistics shown. The delay before this
        // leaves time for the tiles to get their places.
        QWidget* tile = g->editTile(QStringLiteral("ciro"))->tile();
        const QPointF at = QRectF(tile->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, tile->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &press);
        // The move is sent 250 ms after the press and not straight behind it, so the grid can
        // react to the press first.
        QTimer::singleShot(250, g, [g, tile] {
            const QRect area = g->dragArea();
            // 70 percent of the width lies in the right half, which is the second of two columns,
            // and 20 above the bottom is in the last row. In an area 380 wide starting at 0 that
            // is x = 266.
            const QPointF target(area.left() + area.width() * 0.7, area.bottom() - 20);
            const QPointF global = g->mapToGlobal(target);
            // A move has no button that changed, but the left one is still held. No release
            // follows, so the picture shows the drag under way.
            QMouseEvent move(QEvent::MouseMove, tile->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(tile, &move);
        });
    });
    return w;
});

// The first number becomes the main phone and is taken off the list, so the loop adds only the
// rest: three numbers give one main and two extra. `phones` is the function's own copy, and an
// empty list leaves the phone unset.
Client sampleClient(const char* name, const char* company, QStringList phones) {
    Client c;
    c.name = QString::fromUtf8(name);
    c.company = QString::fromUtf8(company);
    if (!phones.isEmpty()) c.phone = phones.takeFirst();
    for (const QString& p : phones) c.extraPhones << ExtraPhone{p, {}};
    return c;
}

// Three numbers, one, none and no company; one hovered; one right to left.
gallery::GalleryShotRegistration clientTiles(QStringLiteral("client-selection-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(520, 560));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(8);
    const QList<QPair<QString, Client>> samples{
        {QStringLiteral("Three numbers: the first and +2"),
         sampleClient("Anna Keller", "Keller Schlüsseldienst GmbH",
                      {"+49 30 1234567", "+49 170 7654321", "+49 40 555 0101"})},
        {QStringLiteral("One number, hovered"), sampleClient("Jonas Brandt", "Autohaus Brandt", {"+49 89 9988776"})},
        {QStringLiteral("No numbers, no company"), sampleClient("Mehmet Yılmaz", "", {})},
        {QStringLiteral("A long name and a long number"),
         sampleClient("Maximilian Alexander von Hohenberg-Lichtenstein", "Hausverwaltung Hohenberg & Partner",
                      {"+49 (0) 30 1234 5678 90", "+49 30 1"})},
    };
    for (const auto& [title, client] : samples) {
        v->addWidget(caption(title, w));
        auto* tile = new ClientSelectionTile(
            client, [] {}, w);
        v->addWidget(tile);
        // The hovered tile is picked by the client's name, so renaming this sample also means
        // changing the text here.
        if (client.name == QStringLiteral("Jonas Brandt"))
            QTimer::singleShot(0, tile, [tile] {
                // Sent from the event loop, once the tile is on screen, in place of a real
                // pointer.
                QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QCoreApplication::sendEvent(tile, &e);
            });
    }
    v->addWidget(caption(QStringLiteral("Right to left"), w));
    auto* rtl = new ClientSelectionTile(
        sampleClient("سارة أحمد", "أقفال الشرق", {"+971 4 123 4567", "+971 50 1"}), [] {}, w);
    // Only this tile is turned round; the caption above it keeps the page's direction.
    rtl->setLayoutDirection(Qt::RightToLeft);
    v->addWidget(rtl);
    v->addStretch(1);
    w->show();
    return w;
});

}  // namespace
