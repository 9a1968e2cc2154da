// Shots of the dashboard's interactive pieces: the header's hover and press buttons, figure
// cards (one with a subtitle, one hovered), quick-action cards (a long label, one hovered) and
// home grid tiles (attention dots, one pressed), and a right-to-left row.
#include "gallery_shots.h"

#include "features/dashboard/dashboard_cards.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;
using gallery::settled;

// Builds one page, registered as dashboard-cards, by stacking labelled rows of dashboard pieces in
// a column. row() puts a caption into the column and hands back the horizontal layout that the
// builder then fills. The hovered and pressed looks come from synthetic mouse events, which
// hoverLater and pressLater queue so that they arrive from the event loop and not during building.
// The tap callbacks are empty lambdas, so a press changes how a piece looks and starts nothing.
// Figure cards take a plain number together with whole or money as the function that turns it into
// text.
QString whole(double v) { return QString::number(qRound(v)); }
// Rounds to whole euros without a thousands separator, as QString::number ignores the locale:
// 18420 gives "€ 18420" and 12.5 gives "€ 13".
QString money(double v) { return QStringLiteral("€ ") + QString::number(qRound(v)); }

// The pointer over a piece, or a press held on it, once it is shown.
void hoverLater(QWidget* w) {
    // The zero timer fires on a later pass of the event loop, not inside the builder, where the
    // piece has no final place yet. With w as the context object, the call is dropped if w is
    // destroyed first, so the captured pointer is not used after its widget is gone.
    QTimer::singleShot(0, w, [w] {
        // The three points are the local, scene and global position. They are all 5, 5, so just
        // the local one says where the pointer is on the piece.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &e);
    });
}

void pressLater(QWidget* w) {
    QTimer::singleShot(0, w, [w] {
        // Taken from a QRectF to keep half pixels: a piece 45 wide gives 22.5, where QRect would
        // give a whole number.
        const QPointF at = QRectF(w->rect()).center();
        // The first LeftButton is the button that caused the event, the second the set of buttons
        // held during it. No release is sent afterwards, which is what leaves the piece in its
        // pressed state.
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    });
}

// The new layout joins the column before it has items, so column must already be installed on a
// widget: pieces added later are then adopted by that widget at once.
QHBoxLayout* row(QVBoxLayout* column, const QString& title, QWidget* parent) {
    column->addWidget(caption(title, parent));
    auto* h = new QHBoxLayout;
    h->setSpacing(Spacing::md);
    column->addLayout(h);
    return h;
}

// The order matters to the caller, which presses the first tile and captions it as Clients. The
// flag before parent turns on the attention dot, here for Jobs and Stock. The labels run from one
// word to a whole phrase, so one row shows short and long text at the same width.
QList<QWidget*> homeTiles(QWidget* parent) {
    auto* clients = new HomeGridTile(
        {QStringLiteral("people"), QStringLiteral("Clients")}, [] {}, false, parent);
    auto* jobs = new HomeGridTile(
        {QStringLiteral("work"), QStringLiteral("Jobs")}, [] {}, true, parent);
    auto* stock = new HomeGridTile(
        {QStringLiteral("inventory_2"), QStringLiteral("Stock and transponder keys")}, [] {}, true, parent);
    auto* invoices = new HomeGridTile(
        {QStringLiteral("receipt_long"), QStringLiteral("Invoices, quotes and delivery notes for every client")}, [] {},
        false, parent);
    return {clients, jobs, stock, invoices};
}

gallery::GalleryShotRegistration cards(QStringLiteral("dashboard-cards"), [](QWidget*) -> QWidget* {
    return settled([] {
        QWidget* w = page(QSize(900, 980));
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
        v->setSpacing(Spacing::sm);

        QHBoxLayout* buttons =
            row(v, QStringLiteral("Header buttons: eye toggle on, refresh hovered; settings, search pressed"), w);
        auto* eye = new HoverIconButton(
            QStringLiteral("visibility_off"), [] {}, w);
        auto* refresh = new HoverIconButton(
            QStringLiteral("refresh"), [] {}, w);
        auto* settings = new PressIconButton(
            QStringLiteral("settings"), [] {}, w);
        auto* search = new PressIconButton(
            QStringLiteral("search"), [] {}, w);
        // The list type is spelled out because the buttons are of two classes, and a bare braced
        // list needs one common type.
        for (QWidget* b : QList<QWidget*>{eye, refresh, settings, search}) buttons->addWidget(b);
        // Takes the spare width, so the buttons stay together at the leading edge.
        buttons->addStretch(1);
        hoverLater(refresh);
        pressLater(search);

        QHBoxLayout* figures = row(v, QStringLiteral("Figure cards: a subtitle; the middle one hovered"), w);
        // Palette::success is passed without a call, so the card receives the function and not a
        // colour fixed at this moment.
        auto* revenue =
            new DashboardKpiCard({QStringLiteral("Revenue this month"), QStringLiteral("+12 % on last month"),
                                  QStringLiteral("point_of_sale"), Palette::success, 18420, money, [] {}},
                                 w);
        // The empty braces stand for the subtitle, which keeps the later fields in their places.
        auto* open = new DashboardKpiCard(
            {QStringLiteral("Open jobs"), {}, QStringLiteral("work"), Palette::primary, 12, whole, [] {}}, w);
        auto* overdue = new DashboardKpiCard({QStringLiteral("Overdue invoices waiting for payment"),
                                              {},
                                              QStringLiteral("pending_actions"),
                                              Palette::danger,
                                              3,
                                              whole,
                                              [] {}},
                                             w);
        // Equal stretch lets the cards share the width evenly, as far as their minimum widths
        // allow.
        for (QWidget* c : QList<QWidget*>{revenue, open, overdue}) figures->addWidget(c, 1);
        hoverLater(open);

        QHBoxLayout* actions = row(v, QStringLiteral("Quick actions: a long label in two lines; the first hovered"), w);
        auto* client = new QuickActionCard(
            {QStringLiteral("person_add"), QStringLiteral("New client"), Palette::primary, [] {}}, w);
        auto* job =
            new QuickActionCard({QStringLiteral("build"), QStringLiteral("New job"), Palette::warning, [] {}}, w);
        auto* invoice = new QuickActionCard({QStringLiteral("receipt_long"),
                                             QStringLiteral("New invoice with the parts of the last job and labour"),
                                             Palette::brandViolet, [] {}},
                                            w);
        for (QWidget* c : QList<QWidget*>{client, job, invoice}) actions->addWidget(c, 1);
        hoverLater(client);

        QHBoxLayout* grid = row(v, QStringLiteral("Home grid: attention dots on Jobs and Stock; Clients pressed"), w);
        // Kept in a variable because the first tile is needed again for the press after the loop.
        const QList<QWidget*> tiles = homeTiles(w);
        for (QWidget* t : tiles) grid->addWidget(t, 1);
        pressLater(tiles.first());

        // Layout direction belongs to a widget and passes to its children, so the mirrored row
        // gets a widget of its own. Set on the page instead, it would turn the rows above as well.
        auto* arabic = new QWidget(w);
        arabic->setLayoutDirection(Qt::RightToLeft);
        auto* rtl = new QVBoxLayout(arabic);
        // The page's column already has the outer margins; more here would set this row in from
        // the others.
        rtl->setContentsMargins(0, 0, 0, 0);
        rtl->setSpacing(Spacing::sm);
        QHBoxLayout* mirrored = row(rtl, QStringLiteral("Right to left"), arabic);
        mirrored->addWidget(new DashboardKpiCard({QStringLiteral("الأعمال المفتوحة"), QStringLiteral("٢ اليوم"),
                                                  QStringLiteral("work"), Palette::primary, 12, whole, [] {}},
                                                 arabic),
                            1);
        mirrored->addWidget(
            new QuickActionCard({QStringLiteral("person_add"), QStringLiteral("عميل جديد"), Palette::primary, [] {}},
                                arabic),
            1);
        mirrored->addWidget(new HomeGridTile(
                                {QStringLiteral("work"), QStringLiteral("الأعمال")}, [] {}, true, arabic),
                            1);
        v->addWidget(arabic);
        v->addStretch(1);
        return w;
    });
});

}  // namespace
