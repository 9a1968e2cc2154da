// Shots of a record's history: the recent-history section in its four states, tiles with their
// details shown, the full-history sheet and one entry's details sheet.
#include "gallery_shots.h"

#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/history/history_text.h"
#include "ui/history/history_tile.h"
#include "ui/style/palette.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Feeds one fixed set of sample entries to the history widgets, so that the shots can be compared
// with each other. styles() maps an entry's kind to an icon, a colour and a title, and entries()
// supplies the data, newest first. sectionOptions() joins the styles with the texts and the
// function that turns a note into readable text. The tiles shot lays out a page of its own, while
// the two sheet shots open their sheet on the host they are given and return that host.
HistoryEntryStyles styles() {
    HistoryEntryStyles s;
    s.insert(QStringLiteral("created"), {QStringLiteral("add_circle_outline"), Palette::success.light,
                                         [](const Json&) { return QStringLiteral("Item created"); }});
    s.insert(QStringLiteral("updated"), {QStringLiteral("edit"), Palette::primary.light,
                                         [](const Json&) { return QStringLiteral("Item updated"); }});
    s.insert(QStringLiteral("stock_added"), {QStringLiteral("inventory_2"), Palette::warning.light,
                                             [](const Json&) { return QStringLiteral("Stock added"); }});
    return s;
}

// Ten entries, each older than the one before. The shots pick some by position, so a new entry
// belongs at the end: 0 has a structured note, 1 a plain one, and 2 is of a kind that styles()
// does not know. The first four also differ in who acted: an address alone, a name with an
// address, a name alone, and neither.
QList<HistoryEntry> entries() {
    // A fixed moment instead of the clock, so that the entries carry the same local times on every
    // run.
    const Instant base = Instant::local(2026, 3, 14, 9, 41, 7);
    QList<HistoryEntry> list;
    // The note is JSON with a text key and named arguments. In a raw string the backslashes stay
    // as typed, so after JSON decoding the changes in "details" are separated by a backslash and
    // an n, not by a line break.
    list << HistoryEntry{QStringLiteral("updated"),
                         QStringLiteral(R"({"key":"inventory.history_fields_updated","namedArgs":{"fields":)"
                                        R"("inventory.field_price, purchase_basis, inventory.field_pos_enabled",)"
                                        R"("details":"inventory.field_price: 10.00 → 12.50\\npurchase_basis: net → )"
                                        R"(gross\\ninventory.field_pos_enabled: false → true"}})"),
                         std::nullopt,
                         QStringLiteral("margaret.okafor_reid@example.test"),
                         base,
                         {}};
    list << HistoryEntry{QStringLiteral("stock_added"),  QStringLiteral("Received 24 blanks from the supplier."),
                         QStringLiteral("Tomás Ibarra"), QStringLiteral("tomas@example.test"),
                         base.addSeconds(-3600),         {}};
    // This entry has no note at all, while the next one has a note without text. The two cases are
    // different values of the optional.
    list << HistoryEntry{QStringLiteral("photo_added"),  std::nullopt,
                         QStringLiteral("Tomás Ibarra"), std::nullopt,
                         base.addSeconds(-86400),        {}};
    list << HistoryEntry{QStringLiteral("created"), QString(), std::nullopt, std::nullopt, base.addSeconds(-90000), {}};
    // Fills the list up to ten. The first pass gives "30 left" at 100000 seconds before the base,
    // the last one "25 left" at 136000 seconds before it.
    for (int i = 0; i < 6; ++i)
        list << HistoryEntry{QStringLiteral("updated"),
                             QStringLiteral("Counted on the shelf: %1 left.").arg(30 - i),
                             QStringLiteral("Ada"),
                             std::nullopt,
                             base.addSeconds(-100000 - i * 7200),
                             {}};
    return list;
}

// The single tiles below take their describe function from here too, so a note reads the same in a
// tile as in the section.
RecentHistorySection::Options sectionOptions() {
    RecentHistorySection::Options o;
    // Texts without a translation show as they are.
    o.titleKey = QStringLiteral("Stock history");
    o.emptyKey = QStringLiteral("Nothing has happened to this item yet.");
    o.sheetTitleKey = QStringLiteral("Full stock history");
    o.styles = styles();
    o.describe = [](const QString& note) { return inventoryHistoryNoteText(note); };
    return o;
}

gallery::GalleryShotRegistration historyTiles(QStringLiteral("history-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1200, 820));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(12);
    const QList<HistoryEntry> all = entries();
    // Adds one labelled section to the grid. A list, even an empty one, is handed over with
    // setEntries(). With std::nullopt that call is left out, and the section stays as it was
    // constructed, still waiting.
    auto section = [&](std::optional<QList<HistoryEntry>> list, const QString& label, int row, int col) {
        auto* cell = new QVBoxLayout;
        auto* s = new RecentHistorySection(sectionOptions(), w);
        if (list) s->setEntries(*list);
        cell->addWidget(s);
        cell->addWidget(caption(label, w));
        grid->addLayout(cell, row, col);
    };
    section(all, QStringLiteral("three or more entries: the latest and the button"), 0, 0);
    section(QList<HistoryEntry>{all[2]}, QStringLiteral("one entry of a kind without a style"), 1, 0);
    section(QList<HistoryEntry>{}, QStringLiteral("no entries"), 2, 0);
    section(std::nullopt, QStringLiteral("waiting for the first list"), 3, 0);
    auto* inline_ = new QVBoxLayout;
    inline_->setSpacing(8);
    for (int i = 0; i < 2; ++i)
        inline_->addWidget(new HistoryEntryTile(all[i], styles(), sectionOptions().describe, true, w));
    inline_->addWidget(caption(QStringLiteral("tiles of the full list: details inline"), w));
    inline_->addSpacing(16);
    auto* hovered = new HistoryEntryTile(all[1], styles(), sectionOptions().describe, false, w);
    // No real pointer is over the tile, so the enter event is sent by hand. It goes to the card
    // inside the tile, as that is the widget that reacts to it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(hovered->card(), &enter);
    inline_->addWidget(hovered);
    inline_->addWidget(caption(QStringLiteral("under the pointer: larger, accent border"), w));
    inline_->addStretch(1);
    // The right column spans the four section rows, so its height does not stretch any single one
    // of them.
    grid->addLayout(inline_, 0, 1, 4, 1);
    // Equal stretch shares the width evenly: 1200 less 48 for margins and 32 for the gap leaves
    // 560 for each column, if the contents allow it.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Row 4 holds nothing and takes the spare height, which keeps the sections together at the
    // top.
    grid->setRowStretch(4, 1);
    return w;
});

gallery::GalleryShotRegistration historySheet(QStringLiteral("history-sheet"), [](QWidget* host) -> QWidget* {
    HistoryEntryList::Options o;
    o.entries = entries();
    o.titleKey = QStringLiteral("Full stock history");
    o.emptyKey = QStringLiteral("Nothing has happened to this item yet.");
    o.styles = styles();
    o.describe = [](const QString& note) { return inventoryHistoryNoteText(note); };
    HistoryEntryList::show(o, host);
    return host;
});

gallery::GalleryShotRegistration details(QStringLiteral("history-details-sheet"), [](QWidget* host) -> QWidget* {
    auto* tile = new HistoryEntryTile(entries().first(), styles(), sectionOptions().describe, false, host);
    // The tile is only needed to open its sheet. Without hide() it would appear together with the
    // host, in the host's top left corner.
    tile->hide();
    tile->openDetailsSheet();
    return host;
});

}  // namespace
