// The inbound order screens offscreen over the real tables and the in-process stand-in: the
// status rules and what an expense made from an order starts with, the list's banner, search
// timer, tiles, "create" and tour, and the details screen steering an order through its
// statuses with the receipt into stock, its reversal and the delete.
#include "core/async.h"
#include "core/money.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "features/inbound/inbound_list_pieces.h"
#include "features/inbound/inbound_manual_item_screen.h"
#include "features/inbound/inbound_manual_line.h"
#include "features/inbound/inbound_order_detail_screen.h"
#include "features/inbound/inbound_order_form.h"
#include "features/inbound/inbound_order_form_screen.h"
#include "features/inbound/inbound_orders_screen.h"
#include "features/inbound/inbound_status.h"
#include "features/inventory/stock_form_pieces.h"
#include "features/inventory/stock_item_tile.h"
#include "features/lists/record_list_view.h"
#include "features/records/inventory_category_look.h"
#include "form_column_checks.h"
#include "tour_step_checks.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/history/history_tile.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/lists/search_input.h"
#include "ui/style/inbound_style.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "vehicle_ui_fixture.h"

#include <QCoroSignal>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qw {
namespace {

using namespace synctest;

// Looks the expected wording up through the same translate call the program uses, so the
// expectations below name translation keys and not their text. A changed wording then needs no
// change here.
QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

// Builds a stored order line whose unit cost is read by its basis: on "net" the tax comes on top,
// on "gross" it is already inside. So line(2, 50, 19) is 100 net and 119 gross, while line(1,
// 9.99, 19, "gross") stays 9.99 gross with about 1.595 of tax in it.
InboundOrderItem line(qint64 quantity, double unitCost, std::optional<double> rate, const char* basis = "net") {
    InboundOrderItem l;
    l.name = QStringLiteral("Blank key");
    l.quantity = quantity;
    l.unitCost = unitCost;
    l.purchaseTaxRate = rate;
    l.purchaseBasis = QString::fromLatin1(basis);
    return l;
}

// Checks what the details screen offers for each status. The steps are compared as a list, so
// their order counts as well. The status an order has now is absent from its own steps, and
// "cancelled" is no step at all: it is reached through the separate cancel row, and the one way
// out of it leads to "pending".
TEST(InboundStatusRules, ControlsPerStatus) {
    struct Case {
        const char* status;
        bool edit;
        bool cancelRow;
        QStringList steps;
    };
    const Case cases[] = {
        {"pending", true, true, {"in_transit", "delivered"}},
        {"", true, true, {"in_transit", "delivered"}},  // empty reads as pending
        {"in_transit", true, true, {"pending", "delivered"}},
        {"delivered", true, true, {"pending", "in_transit"}},
        {"cancelled", false, false, {"pending"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const InboundStatusControls controls = inboundStatusControls(QString::fromLatin1(c.status));
        EXPECT_EQ(controls.edit, c.edit);
        EXPECT_EQ(controls.cancelRow, c.cancelRow);
        EXPECT_EQ(controls.changeSteps, c.steps);
    }
}

TEST(InboundStatusRules, LooksOverdueAndTheMenu) {
    // The tile shows transit in the brand blue, the details screen in cyan.
    EXPECT_EQ(inboundTileStatus("in_transit").color->dark, QColor(0x2563EB));
    // The tile and the details take their colours from two different functions, so a change to one
    // leaves the other as it was. Both values are pinned here to keep the difference deliberate.
    EXPECT_EQ(inboundStatusColor("in_transit").dark, QColor(0x06B6D4));
    // A word the program does not know: a pending tile, but the word itself on the details.
    EXPECT_EQ(inboundTileStatus("lost").labelKey, "inbound.status_pending");
    // The details show an unknown status word untranslated, so a status the program does not know
    // yet stays readable there while the list treats the order as pending.
    EXPECT_EQ(inboundStatusLabel("lost"), "lost");
    // Compares addresses, not colours: the fallback has to be this very palette object. Returning
    // a copy, or an equal colour kept elsewhere, would fail.
    EXPECT_EQ(&inboundStatusColor("lost"), &InboundPalette::otherStatus);
    // An empty status is no unknown word. It takes the label of "pending", where "lost" above is
    // shown as it is.
    EXPECT_EQ(inboundStatusLabel(""), enText("inbound.status_pending"));

    // The rule is handed its "now", so the cases sit exactly 60 seconds to either side of a fixed
    // instant and do not depend on when the test runs.
    const Instant now = Instant::utc(2026, 5, 1, 12, 0, 0);
    struct Case {
        const char* status;
        std::optional<Instant> expected;
        bool overdue;
    };
    // An order is overdue when two things hold together: its expected time has passed and it is
    // still on its way, that is pending or in transit. Delivered and cancelled orders are exempt
    // however late they are, and an order without an expected time cannot be late.
    const Case cases[] = {
        {"in_transit", now.addSeconds(-60), true}, {"pending", now.addSeconds(-60), true},
        {"delivered", now.addSeconds(-60), false}, {"cancelled", now.addSeconds(-60), false},
        {"pending", now.addSeconds(60), false},    {"pending", std::nullopt, false},
    };
    for (const Case& c : cases) {
        InboundOrder o;
        o.status = QString::fromLatin1(c.status);
        o.expectedDate = c.expected;
        EXPECT_EQ(isInboundOrderOverdue(o, now), c.overdue) << c.status;
    }

    // The "all" key and a key that is no status both answer nullopt, so a caller cannot tell the
    // two apart by the result; either way there is no status to filter by.
    EXPECT_EQ(inboundStatusOfKey("inbound.all_statuses"), std::nullopt);
    EXPECT_EQ(inboundStatusOfKey("inbound.status_in_transit"), QStringLiteral("in_transit"));
    EXPECT_EQ(inboundStatusOfKey("inbound.status_cancelled"), QStringLiteral("cancelled"));
    EXPECT_EQ(inboundStatusOfKey("inbound.nonsense"), std::nullopt);
}

TEST(InboundStatusRules, ExpensePrefillFromAnOrder) {
    // Each case gives the order's lines and the gross amount, tax and percentage the expense form
    // should start with. In "two rates, uneven" 3 x 10 at 19 % is 5.70 tax and 10 at 7 % is 0.70:
    // 6.40 tax on 40 net, which is 16 % and 46.40 gross.
    struct Case {
        const char* name;
        std::vector<InboundOrderItem> lines;
        double gross;
        double tax;
        double percentage;
    };
    // 100 net at 19 % and 50 net at 7 %: 119 + 53.5 gross, 22.5 tax, 22.5 / 150.
    const Case cases[] = {
        {"one rate", {line(2, 50, 19), line(1, 9.99, 19, "gross")}, 128.99, 20.6, 19},  // 19 + 1.595
        {"two rates", {line(1, 100, 19), line(1, 50, 7)}, 172.5, 22.5, 15},
        {"two rates, uneven", {line(3, 10, 19), line(1, 10, 7)}, 46.4, 6.4, 16},
        {"no lines", {}, 0, 0, 0},
        {"only empty lines", {line(0, 10, 19)}, 0, 0, 0},
    };
    // With a single rate that rate itself has to come out, to within 1e-9: dividing the rounded
    // tax 20.60 by 108.39 net would give about 19.005 instead of 19. The two empty cases guard the
    // division by a net sum of zero, and they show that a line with quantity 0 does not pass on
    // its 19 % either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InboundOrder o;
        o.id = "o1";
        o.orderNumber = "PO-9";
        o.supplierName = "Acme Keys";
        o.items = c.lines;
        // The 2 is the number of decimal places money is rounded to. In "one rate" the tax adds up
        // to 20.595 and comes out as 20.60.
        const InboundExpensePrefill p = inboundExpensePrefillFromOrder(o, 2);
        EXPECT_NEAR(p.amount, c.gross, 1e-9);
        EXPECT_NEAR(p.taxAmount, c.tax, 1e-9);
        EXPECT_NEAR(p.taxPercentage, c.percentage, 1e-9);
        EXPECT_EQ(p.orderId, "o1");
        EXPECT_EQ(p.title, "PO-9");
        EXPECT_EQ(p.vendor, "Acme Keys");
    }
    // Rounded to three places when the rates differ.
    InboundOrder o;
    // 1.90 tax on 10 net and 1.40 on 20 net make 3.30 over 30, exactly 11 %, so rounding the
    // percentage must leave a round result alone.
    o.items = {line(1, 10, 19), line(2, 10, 7)};
    EXPECT_DOUBLE_EQ(inboundExpensePrefillFromOrder(o, 2).taxPercentage, 11.0);
    // This pair shows that the tax is rounded before it is divided: 3.33 at 7 % is 0.2331. With
    // the unrounded 2.1331 the percentage would come out as 16.002.
    o.items = {line(1, 10, 19), line(1, 3.33, 7)};
    // tax 1.90 + 0.23 = 2.13 over 13.33 net: 15.979 %.
    EXPECT_DOUBLE_EQ(inboundExpensePrefillFromOrder(o, 2).taxPercentage, 15.979);

    // Without a number the supplier is the title; the received day wins over the created one.
    o.supplierName = "Acme";
    // Built from local time because the expectation is a calendar day. Midnight UTC could fall on
    // the day before or after, depending on the machine's time zone.
    o.createdAt = Instant::local(2026, 3, 2);
    EXPECT_EQ(inboundExpensePrefillFromOrder(o, 2).title, "Acme");
    EXPECT_EQ(inboundExpensePrefillFromOrder(o, 2).date, QDate(2026, 3, 2));
    o.receivedToInventory = true;
    o.receivedAt = Instant::local(2026, 3, 9, 15, 0, 0);
    EXPECT_EQ(inboundExpensePrefillFromOrder(o, 2).date, QDate(2026, 3, 9));
    // The blank start keeps the link to the order and nothing else of it: the order still has a
    // supplier, two lines and a received day, yet title and amount stay empty and the date is the
    // day passed in.
    const InboundExpensePrefill blank = inboundExpensePrefillBlank(o, QDate(2026, 4, 1));
    EXPECT_EQ(blank.orderId, o.id);
    EXPECT_EQ(blank.amount, 0);
    EXPECT_TRUE(blank.title.isEmpty());
    EXPECT_EQ(blank.date, QDate(2026, 4, 1));
}

// A history note comes in three shapes that are read differently: a bare translation key, a JSON
// object with a key and named arguments, and free text. The test goes through each, since treating
// one shape like another would leave raw keys on screen or replace words twice.
TEST(InboundStatusRules, HistoryNotesReadInTheUsersWords) {
    const QString note = inboundHistoryNote("moved from pending to delivered at 2026-03-04T10:20:30.123Z");
    EXPECT_TRUE(note.contains(enText("inbound.status_pending"))) << note.toStdString();
    EXPECT_TRUE(note.contains(enText("inbound.status_delivered"))) << note.toStdString();
    // The expected day goes through the program's own parsing and formatting, so the check holds
    // in whatever time zone and date format the test runs.
    EXPECT_TRUE(note.contains(formatShortDate(parseUtcDateTime("2026-03-04T10:20:30.123Z").value())))
        << note.toStdString();
    // Finding the formatted day is not enough, since the raw time could still stand beside it.
    // This makes sure it was replaced and not just added to.
    EXPECT_FALSE(note.contains("2026-03-04T")) << note.toStdString();
    // Something shaped like a time that is none stays as it is.
    EXPECT_TRUE(inboundHistoryNote("ref 2026-13-45T99:99:99").contains("2026-13-45T99:99:99"));
    EXPECT_EQ(inboundHistoryNote("inbound.history_received"), enText("inbound.history_received"));
    // Only free text has its field keys and status words replaced; a note read as a key shows its
    // translation as written, and an edit's change lines are converted once.
    const QString locked = enText("inbound.delivered_order_locked");
    // The cases below need a translated sentence that itself contains a status word. If the
    // wording lost it, they would pass even with a second replacement running over translated
    // text, so the test stops here instead.
    ASSERT_TRUE(locked.contains("delivered")) << locked.toStdString();
    const QString status = enText("inbound.field_status"), pending = enText("inbound.status_pending"),
                  delivered = enText("inbound.status_delivered"), cancelled = enText("inbound.status_cancelled");
    const struct {
        const char* note;
        QString shown;
    } notes[] = {
        {"inbound.delivered_order_locked", locked},
        {R"({"key":"inbound.delivered_order_locked"})", locked},
        {R"({"key":"inbound.history_fields_updated","namedArgs":{"fields":"inbound.field_status",)"
         R"("details":"inbound.field_status: pending \u2192 delivered"}})",
         translate("inbound.history_fields_updated", {{"fields", status}}) + "\n" + status + ": " + pending +
             " \u2192 " + delivered},
        {"  on hold, was pending ", "on hold, was " + pending},
        {"set inbound.field_status to cancelled", "set " + status + " to " + cancelled},
    };
    for (const auto& n : notes)
        EXPECT_EQ(inboundHistoryNote(QString::fromUtf8(n.note)).toStdString(), n.shown.toStdString()) << n.note;
    // A known entry type gets a title of its own, while an unknown type is shown by its raw name,
    // so an entry of a kind not known here still appears in the history.
    EXPECT_EQ(inboundHistoryLook("reverse_receive").title, enText("inbound.history_reversed"));
    EXPECT_EQ(inboundHistoryLook("mystery").title, "mystery");

    using Rows = QList<std::pair<QString, QString>>;
    struct Case {
        const char* details;
        Rows rows;
    };
    // The figures come out in a fixed sequence of number, lines and quantity. A figure that is
    // null or absent leaves out its row and does not show an empty one.
    const QString number = enText("inbound.order_number"), items = enText("inbound.items"),
                  qty = enText("inbound.total_qty");
    const Case cases[] = {
        {R"({"orderNumber":"PO-7","itemCount":2,"totalQuantity":5})", {{number, "PO-7"}, {items, "2"}, {qty, "5"}}},
        {R"({"orderNumber":null,"itemCount":1})", {{items, "1"}}},
        {R"({"other":1})", {}},
        {"[1,2]", {}},
    };
    // Details that are not a JSON object, such as the array "[1,2]", have to give no rows and must
    // not throw, because the details come from stored text.
    for (const Case& c : cases) EXPECT_EQ(inboundHistoryDetailRows(Json::parse(c.details)), c.rows) << c.details;
    EXPECT_TRUE(inboundHistoryDetailRows(std::nullopt).isEmpty());
}

// An order's history card cuts its note after six lines and names the author alone, with a
// person icon; the free text's status words read as their labels. Inside the one card the note
// comes first, then the figures box, then the author.
TEST(InboundStatusRules, HistoryCardCapsItsNoteAndNamesTheAuthor) {
    // The entry has an empty user name and just an e-mail address, so the author has to be made
    // from the part before the @: dots and underscores become blanks and each word gets a capital,
    // which gives "First Second Third".
    HistoryEntry e;
    e.type = QStringLiteral("updated");
    // Seven lines are one more than the card shows. "undelivered" has a status word in the middle
    // of a longer word and shows that the replacement works on parts of words too: "un" stays and
    // the label follows it.
    e.details = QStringLiteral("undelivered\n2\n3\n4\n5\n6\n7");
    e.detailsObject = Json{{"orderNumber", "PO-7"}, {"itemCount", 2}};
    e.userName = QString();
    e.userEmail = QStringLiteral("first.second_third@example.test");
    InboundHistoryEntryCard card(e, true);
    // The card must have a size, be shown and have its events processed before positions are read;
    // until the layout has run, the y values compared below mean nothing.
    card.resize(500, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    auto* tile = card.findChild<HistoryEntryTile*>();
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(card.detailsBox(), nullptr);
    EXPECT_TRUE(tile->card()->isAncestorOf(card.detailsBox()));
    ASSERT_NE(tile->detailsText(), nullptr);
    ASSERT_NE(tile->personLine(), nullptr);
    // Text, box and person line have different parents, so their own y values cannot be compared.
    // Mapping each to the card puts them in one coordinate system.
    const auto top = [&card](QWidget* w) { return w->mapTo(&card, QPoint()).y(); };
    EXPECT_LT(top(tile->detailsText()), top(card.detailsBox()));
    EXPECT_LT(top(card.detailsBox()), top(tile->personLine()));
    // In the figures box only the figures are strong and in the entry's colour.
    QStringList strong, plain;
    // Sorts the box's texts by look: weight 600 together with the primary colour counts as a
    // figure, and a text with just one of the two lands among the plain ones. Comparing both lists
    // in full also catches a text that should not be there.
    for (const AppText* text : card.detailsBox()->findChildren<AppText*>()) {
        const bool figure = text->style().weight == 600 && text->style().colorOr(QColor()) == Palette::primary();
        (figure ? strong : plain) << text->text();
    }
    EXPECT_EQ(strong, QStringList({"PO-7", "2"}));
    EXPECT_EQ(plain, QStringList({enText("inbound.order_number") + ": ", enText("inbound.items") + ": "}));
    ASSERT_NE(tile->detailsText(), nullptr);
    EXPECT_EQ(tile->detailsText()->maxLines(), 6);
    EXPECT_TRUE(tile->detailsText()->text().startsWith("un" + enText("inbound.status_delivered")))
        << tile->detailsText()->text().toStdString();
    ASSERT_NE(tile->personLine(), nullptr);
    auto* name = tile->findChild<QWidget*>(QStringLiteral("historyPerson"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->accessibleName(), "First Second Third");
    // The person line is the only mention of the author; a second widget naming who acted would
    // repeat it.
    EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("historyActor")), nullptr);
}

// Builds a line as the form holds it before saving. The name "Key blank" differs on purpose from
// the "Blank Key" that some tests put into stock, so such a line passes the duplicate check unless
// a test gives it another name.
InboundItemDraft draft(double cost, std::optional<double> rate, const char* basis, qint64 quantity = 1) {
    InboundItemDraft d;
    d.name = QStringLiteral("Key blank");
    d.unitCost = cost;
    d.purchaseTaxRate = rate;
    d.purchaseBasis = QString::fromLatin1(basis);
    d.quantity = quantity;
    return d;
}

QList<double> costs(const InboundOrderForm& f) {
    QList<double> out;
    for (const auto& l : f.lines()) out << l->unitCost;
    return out;
}

// Rounding to cents makes a change of basis lossy: 9.99 gross at 19 % is 8.39 net, but 8.39 net is
// 9.98 gross. The form therefore has to remember the cost from before the switch, and to drop that
// memory as soon as the line is changed.
TEST(InboundFormRules, SwitchingTheBasisBackRestoresTheExactCostUntilALineChanges) {
    struct Step {
        const char* action;  // "switch" or "quantity"
        const char* basis;   // the order's basis after it
        QList<double> costs;
    };
    struct Case {
        const char* name;
        std::vector<InboundItemDraft> lines;
        std::vector<Step> steps;
    };
    // The first case switches twice over, to show that the remembered cost survives more than one
    // round trip. In the second the quantity change discards it, so the way back computes 8.39 x
    // 1.19 = 9.9841 and gives 9.98. In the third a line without a rate has no tax to add or remove
    // and stays at 5.00 while its neighbour goes from 10.00 to 12.00.
    const Case cases[] = {
        {"a gross 9.99 at 19 % goes to 8.39 and back to 9.99",
         {draft(9.99, 19, "gross")},
         {{"switch", "net", {8.39}},
          {"switch", "gross", {9.99}},
          {"switch", "net", {8.39}},
          {"switch", "gross", {9.99}}}},
        {"after a quantity change the way back converts anew",
         {draft(9.99, 19, "gross")},
         {{"switch", "net", {8.39}}, {"quantity", "net", {8.39}}, {"switch", "gross", {9.98}}}},
        {"a line without a rate keeps its cost",
         {draft(5.00, std::nullopt, "net"), draft(10.00, 20, "net")},
         {{"switch", "gross", {5.00, 12.00}}, {"switch", "net", {5.00, 10.00}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InboundOrderForm f;
        // The first line sets the order's basis.
        for (const InboundItemDraft& l : c.lines) f.addLine(l, c.lines.front().purchaseBasis, 2);
        // Steps run on the same form one after another, so each expectation depends on the ones
        // before it. A case must be read from its first step.
        for (const Step& step : c.steps) {
            if (QLatin1String(step.action) == QLatin1String("switch"))
                f.switchOrderBasis(QStringLiteral("net"), 2);  // the default counts only without lines
            else
                f.changeQuantity(0, f.lines()[0]->quantity + 1);
            // The argument is the fallback for a form without lines. There are lines here, so the
            // answer has to come from them.
            EXPECT_EQ(f.orderBasis(QStringLiteral("net")), QString::fromLatin1(step.basis)) << step.action;
            const QList<double> got = costs(f);
            // Checked with ASSERT because the loop below indexes both lists; going on with fewer
            // expected costs than lines would read past the end.
            ASSERT_EQ(got.size(), step.costs.size());
            for (qsizetype i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], step.costs[i], 1e-9) << step.action;
        }
    }

    // Added lines follow the order's basis: the first one the user's default.
    InboundOrderForm f;
    // The result tells whether the cost had to be converted. The first line arrives net on a gross
    // order, so 10.00 becomes 12.00 and the answer is true; the next one is gross already, keeps
    // its 3.00 and answers false.
    EXPECT_TRUE(f.addLine(draft(10.00, 20, "net"), QStringLiteral("gross"), 2));
    EXPECT_NEAR(f.lines()[0]->unitCost, 12.00, 1e-9);
    EXPECT_FALSE(f.addLine(draft(3.00, 20, "gross", 2), QStringLiteral("gross"), 2));
    // The count adds up quantities and not lines, 1 + 2 = 3, and the cost is 12.00 + 2 x 3.00 =
    // 18.00.
    EXPECT_EQ(f.totalQuantity(), 3);
    EXPECT_NEAR(f.totalCost(), 18.00, 1e-9);
    f.changeQuantity(1, 0);  // the minus at 1: nothing
    EXPECT_EQ(f.lines()[1]->quantity, 2);
    // Lines are addressed by index, so removing the first moves the others down by one. An index
    // kept from before a removal points at another line.
    f.removeLine(0);
    EXPECT_EQ(f.lines().size(), 1u);
}

// Covers three rules of the form's state without a screen: when an order is locked, which statuses
// can be chosen, and how the carrier chip and the free carrier name depend on each other.
TEST(InboundFormRules, LockStatusChoicesAndCarriers) {
    struct Case {
        bool editing;
        const char* stored;
        bool editable;
    };
    // The lock needs both conditions: an existing order being edited and "delivered" as the status
    // it was loaded with. "cancelled" does not lock.
    const Case cases[] = {
        {false, "pending", true}, {false, "delivered", true},  // a new order is never locked
        {true, "pending", true},  {true, "in_transit", true}, {true, "cancelled", true}, {true, "delivered", false},
    };
    for (const Case& c : cases) {
        InboundOrderForm f;
        f.editing = c.editing;
        f.storedStatus = QString::fromLatin1(c.stored);
        f.selectedStatus = QStringLiteral("in_transit");  // the chip chosen now does not unlock
        EXPECT_EQ(f.editable(), c.editable) << c.editing << c.stored;
    }
    InboundOrderForm f;
    // A new order can start as pending or in transit. Delivered and cancelled join the choices
    // once an existing order is edited, which makes four.
    EXPECT_EQ(f.statusOptions(), QStringList({"pending", "in_transit"}));
    f.editing = true;
    EXPECT_EQ(f.statusOptions().size(), 4);

    // Choosing the "Other" chip opens the free name input. Choosing a real carrier afterwards has
    // to close it and empty the typed name as well, or "Local courier" would stay behind next to
    // "DHL".
    f.selectCarrier(kOtherCarrier);
    EXPECT_TRUE(f.customCarrierMode);
    f.customCarrier = QStringLiteral("Local courier");
    f.selectCarrier(QStringLiteral("DHL"));
    EXPECT_FALSE(f.customCarrierMode);
    EXPECT_TRUE(f.customCarrier.isEmpty());
    EXPECT_EQ(f.carrier, "DHL");

    // A stored name that is no chip opens as "Other" with the name in its own input.
    InboundOrder o;
    o.id = "o1";
    o.carrier = QStringLiteral("Bike messenger");
    o.status = QString();
    // Loading turns the stored order into the form's state. The empty status is read as "pending"
    // for the lock, and the free carrier name has to come out of values() again, so that saving
    // without a change does not lose it.
    InboundOrderForm loaded;
    loaded.load(o);
    EXPECT_EQ(loaded.carrier, kOtherCarrier);
    EXPECT_TRUE(loaded.customCarrierMode);
    EXPECT_EQ(loaded.customCarrier, "Bike messenger");
    EXPECT_EQ(loaded.storedStatus, "pending");
    EXPECT_EQ(loaded.values().customCarrier, "Bike messenger");
}

// ---------------------------------------------------------------- screens

class InboundScreensTest : public test::VehicleUiTest {
protected:
    // The base sets up the database and signed-in user that the rest needs, so it goes first. The
    // search focus flag is not a member of this fixture and is set back by hand, so a test that
    // left it on does not affect the next one.
    void SetUp() override {
        VehicleUiTest::SetUp();
        state = std::make_unique<InboundListState>();
        searchFocused(inboundOrdersListBodyConfig()).set(false);
    }
    // A toast still showing is dismissed while the user interface exists, before the base takes it
    // down. Otherwise the next test's look at the current toast could find this one.
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        VehicleUiTest::TearDown();
    }
    // Each call builds a new repository over the same dependencies. What a test reads back
    // therefore comes from the store and not from anything the screen's own repository object
    // holds.
    InboundRepo inbound() {
        InboundRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    ExpenseRepo expenses() {
        ExpenseRepo r(repoDeps());
        return r;
    }
    // An order row of the signed-in user.
    void addOrder(const QString& id, const QString& number, const QString& status,
                  std::optional<Instant> expected = std::nullopt, const QString& supplier = QStringLiteral("Acme")) {
        // Writes the row with plain SQL, so the repository adds no history entry and tests can
        // count entries from zero. The stored totals say 3 items and 12.50 while the list of lines
        // is empty: tiles show the stored 3, but an expense made from such an order starts at 0
        // because it is computed from the lines.
        exec("INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, status, expected_date, items, "
             "total_cost, total_items, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, '[]', 12.5, 3, ?, ?)",
             {id, userId, number, supplier, status, expected ? SqlValue(toUtcIso(*expected)) : SqlValue(), nowUtcIso(),
              nowUtcIso()});
    }
    InboundOrdersScreen::Deps listDeps() {
        InboundOrdersScreen::Deps d;
        d.body.repo = inbound();
        d.body.state = state.get();
        d.body.provider = &provider;
        d.body.openDetail = [this](const QString& id) { events << "open " + id; };
        d.go = [this](const QString& location) { events << "go " + location; };
        // Plays the part of the form page. It notes the opening, then stays suspended until
        // openPage changes its object name, so the test decides through closePage() when the form
        // counts as closed.
        d.openAddForm = [this]() -> QCoro::Task<void> {
            events << "form opened";
            QObject* page = openPage.get();
            co_await qCoro(page, &QObject::objectNameChanged);
            events << "form closed";
        };
        d.isTourActive = [this](const QString&) { return tourActive; };
        // Keeps the steps for the test to look at and runs no tour. Neither of the two callbacks
        // it is given is called, so nothing that depends on the end of a tour happens here.
        d.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()>, std::function<void()>) {
            events << QStringLiteral("tour with %1 steps").arg(steps.size());
            tourSteps = steps;
        };
        d.finishTour = [](QPointer<QWidget>, bool, std::function<QWidget*()>) -> QCoro::Task<void> { co_return; };
        d.timers = &timers;
        return d;
    }
    InboundOrdersScreen* openList(std::optional<QString> action = {}, std::optional<QString> q = {}) {
        auto* screen = new InboundOrdersScreen(action, q, listDeps());
        layout->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    // The list's controller can still be absent right after a change of query, hence the null
    // check. Settling afterwards lets the view draw the loaded rows before a test looks at them.
    void waitLoaded(InboundOrdersScreen* s) {
        EXPECT_TRUE(waitUntil([&] {
            const auto* c = s->listBody()->member();
            return c && !c->state().loading;
        }));
        settle();
    }
    // Sorted, so the comparisons are about which orders are shown and not about the order of the
    // list.
    QStringList shownIds(InboundOrdersScreen* s) {
        QStringList ids = s->listBody()->view()->shownIds();
        ids.sort();
        return ids;
    }
    // Qt emits objectNameChanged when the name really changes, so every call needs a new one. The
    // counter makes sure that a second closing in the same test wakes the waiting form too.
    void closePage() { openPage->setObjectName(QString::number(++closings)); }

    std::unique_ptr<InboundListState> state;
    // Builds the controller for a query when the list asks for one. The repository comes from
    // inbound(), so a controller reads the same store the tests write to.
    ListProvider<lists::InboundListQuery, InboundOrder> provider{
        [this](const lists::InboundListQuery& q) { return inboundOrdersListController(q, inbound()); }};
    ManualTimerSource timers;
    std::unique_ptr<QObject> openPage = std::make_unique<QObject>();
    int closings = 0;
    QStringList events;
    bool tourActive = true;
    QList<TourStep> tourSteps;
};

// Follows the banner through added orders, an empty filter, a status filter and the overdue
// switch. The numbers arrive after the change that causes them, so they are waited for and not
// read at once.
TEST_F(InboundScreensTest, TheBannerCountsMatchesAndOverdueOrdersAndKeepsItsNumbersWhileAFilterLoads) {
    const Instant past = Clock::now().addSeconds(-3600);
    addOrder("o1", "PO-1", "in_transit", past);
    addOrder("o2", "PO-2", "pending");
    addOrder("o3", "PO-3", "delivered", past);  // delivered: never overdue
    InboundOrdersScreen* s = openList();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"o1", "o2", "o3"}));
    InboundOrdersTotalsBanner* banner = s->listBody()->banner();
    // Three orders match, but only o1 is overdue: o2 has no expected date and o3 is delivered.
    // That also selects the singular wording checked below.
    ASSERT_TRUE(waitUntil([&] { return banner->showing() && banner->total() == 3; }));
    EXPECT_EQ(banner->totalText(), enText("inbound.orders_total") + ": 3");
    EXPECT_EQ(banner->overdueText(), enText("inbound.overdue_one"));
    // The banner's height is animated. Moving the clock on by the full duration brings it to its
    // final height, which is the one worth checking.
    clock->advance(InboundMetrics::bannerMs);
    EXPECT_GT(banner->height(), 0);

    // Both new orders expected their goods an hour ago, and o5 has an empty status that counts as
    // pending. With o1 that makes three overdue, and the wording changes to the plural with the
    // number in it.
    addOrder("o4", "PO-4", "pending", past);
    addOrder("o5", "PO-5", "", past);
    ASSERT_TRUE(waitUntil([&] { return banner->overdue() == 3; }));
    EXPECT_EQ(banner->overdueText(), translateArgs("inbound.overdue_many", {"3"}));

    // A status nobody has: no orders, no banner; back to all, it shows again.
    state->update([](InboundListValues& v) { v.statusKey = QStringLiteral("inbound.status_cancelled"); });
    waitLoaded(s);
    EXPECT_TRUE(shownIds(s).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return banner->total() == 0; }));
    // showing() turns false as soon as the total is 0, while the height still runs down. The two
    // are checked separately, with the clock moved on between them.
    EXPECT_FALSE(banner->showing());
    clock->advance(InboundMetrics::bannerMs);
    EXPECT_EQ(banner->height(), 0);
    state->update([](InboundListValues& v) { v.statusKey = QStringLiteral("inbound.all_statuses"); });
    ASSERT_TRUE(waitUntil([&] { return banner->showing() && banner->total() == 5; }));

    // Delivered orders only: three fewer, none overdue, only the total.
    state->update([](InboundListValues& v) { v.statusKey = QStringLiteral("inbound.status_delivered"); });
    ASSERT_TRUE(waitUntil([&] { return banner->total() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return banner->overdue() == 0; }));
    EXPECT_TRUE(banner->overdueText().isEmpty());

    // Overdue only, through the switch.
    state->update([](InboundListValues& v) { v.statusKey = QStringLiteral("inbound.all_statuses"); });
    // The switch writes into the shared list state, and its own look follows that state. Both are
    // checked, because a switch that changes just its look would filter nothing.
    test::mouseClick(s->overdueSwitch());
    EXPECT_TRUE(state->value().overdueOnly);
    EXPECT_TRUE(s->overdueSwitch()->isOn());
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"o1", "o4", "o5"}));
}

// The delay runs from the last key. The second text comes 200 ms after the first and starts the
// wait again, so after 299 ms more, 499 ms since the first key, there is still no search; one more
// millisecond brings exactly one.
TEST_F(InboundScreensTest, TypingSearchesOnce300msAfterTheLastKeyAndClearingAtOnce) {
    addOrder("o1", "PO-100", "pending");
    addOrder("o2", "ZX-200", "pending", std::nullopt, QStringLiteral("Keyline"));
    InboundOrdersScreen* s = openList();
    waitLoaded(s);
    int changes = 0;
    QObject::connect(state.get(), &ListStateBase::changed, [&] { ++changes; });
    s->searchField()->input()->setText("key");
    timers.advance(std::chrono::milliseconds(200));
    s->searchField()->input()->setText("keyline");
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(changes, 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s->listBody()->query().searchText, "keyline");
    waitLoaded(s);
    // The word stands in the supplier name of o2 and not in its number, so the search has to cover
    // the supplier as well.
    EXPECT_EQ(shownIds(s), QStringList({"o2"}));

    // Clearing while a search is still pending has to do two things: apply the empty text without
    // the delay, and drop the waiting "keylinex". The second advance of 1000 ms would otherwise
    // bring a third change with a text that is no longer in the field.
    s->searchField()->input()->setText("keylinex");
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(state->value().searchText, "");
    EXPECT_EQ(changes, 2);
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(changes, 2);
}

// The order has neither number nor supplier, so the tile has to fall back to its replacement
// texts. The test then follows a tap, the two view buttons and the two kinds of empty list.
TEST_F(InboundScreensTest, TilesTheToggleAndTheEmptyStates) {
    addOrder("o1", "", "in_transit", std::nullopt, QString());
    InboundOrdersScreen* s = openList();
    waitLoaded(s);
    auto* tile = s->listBody()->findChild<InboundOrderTile*>();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->titleText(), "#" + enText("common.not_available"));
    EXPECT_EQ(tile->supplierText(), enText("common.unknown_supplier"));
    const StatusPill* pill = tile->findChild<StatusPill*>();
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->label()->text(), enText("inbound.status_in_transit"));
    // The pill takes the tile's blue for transit and not the cyan of the details screen.
    EXPECT_EQ(pill->label()->style().colorOr(QColor()), QColor(0x2563EB));
    // The figure comes from the stored total, since the row's list of lines is empty.
    EXPECT_EQ(tile->itemsText(), enText("inbound.field_total_items") + ": 3");

    QTest::mouseClick(tile->findChild<SurfaceCard*>()->surface(), Qt::LeftButton);
    EXPECT_TRUE(events.contains("open o1"));

    test::mouseClick(s->viewToggle()->listButton());
    EXPECT_FALSE(state->value().grid);
    test::mouseClick(s->viewToggle()->gridButton());
    EXPECT_TRUE(state->value().grid);

    // A filter that finds nothing says so; an empty module has its own words.
    state->update([](InboundListValues& v) { v.statusKey = QStringLiteral("inbound.status_delivered"); });
    waitLoaded(s);
    // The status view is of another type while loading or after an error, so the cast also proves
    // that the list reached its empty state.
    auto* empty = qobject_cast<ListEmptyView*>(s->listBody()->view()->statusView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->spec().titleKey, "common.no_results");
    // Emptying the table is not enough for the module's own words: the status filter has to go
    // back to "all" as well, because an active filter gives the "no results" text whatever the
    // table holds.
    exec("DELETE FROM inbound_orders", {});
    state->update([](InboundListValues& v) { v.statusKey = QStringLiteral("inbound.all_statuses"); });
    waitLoaded(s);
    ASSERT_TRUE(waitUntil([&] {
        auto* e = qobject_cast<ListEmptyView*>(s->listBody()->view()->statusView());
        return e && e->spec().titleKey == QLatin1String("inbound.empty_title");
    }));
}

// Arriving with the "create" action opens the form first, and the tour has to wait for it, since
// its steps point at widgets of the list that the form would cover.
TEST_F(InboundScreensTest, CreateOpensTheFormFirstAndTheTourOnlyAfterItCloses) {
    InboundOrdersScreen* s = openList(QStringLiteral("create"));
    // Still the single entry at this point: the form is suspended, and the tour must not have
    // started behind it.
    EXPECT_EQ(events, QStringList({"form opened"}));
    closePage();
    settle();
    EXPECT_EQ(events, QStringList({"form opened", "form closed", "tour with 7 steps"}));
    // The steps in the table's order; "tracking" points at nothing on the list, so the runner passes it over.
    QList<TourStep> shown;
    QStringList keys;
    for (const TourStep& step : tourSteps) {
        keys << step.key;
        // Asks for each step whether its target can be shown on this list. The steps that can are
        // collected, because the check of the keys further down needs targets that exist.
        EXPECT_EQ(isTourStepShowable(s, step), step.key != "tracking") << step.key.toStdString();
        if (step.key != "tracking") shown << step;
    }
    EXPECT_EQ(keys, QStringList({kTourIntroKey, "search", "tracking", "status", "overdue", "view_toggle", "add"}));
    EXPECT_EQ(test::checkedTourStepKeys(s, shown),
              QStringList({kTourIntroKey, "search", "status", "overdue", "view_toggle", "add"}));
    // Index 2 is the tracking step. It cannot be shown here, but its text and round shape are
    // still part of the table and are checked as data.
    EXPECT_EQ(tourSteps[2].titleKey, "onboarding.inbound.tracking_title");
    EXPECT_EQ(tourSteps[2].shape, TourShape::Circle);
    // Deleted before the next list is opened, so that one screen at a time is in the layout and
    // writes into events.
    delete s;

    // Opened plainly the tour starts after the first frame, once.
    events.clear();
    InboundOrdersScreen* plain = openList();
    EXPECT_EQ(events, QStringList({"tour with 7 steps"}));
    delete plain;
    // With the tour switched off the "create" action still opens the form, and nothing follows
    // once it has closed.
    tourActive = false;
    events.clear();
    delete openList(QStringLiteral("create"));
    closePage();
    settle();
    EXPECT_EQ(events, QStringList({"form opened", "form closed"}));
}

// ---------------------------------------------------------------- details

class InboundDetailTest : public InboundScreensTest {
protected:
    void stockItem(const QString& id, qint64 quantity) {
        exec("INSERT INTO inventory (id, user_id, name, sku, quantity, cost_price, updated_at, created_at, is_synced) "
             "VALUES (?, ?, 'Blank key', 'BK-1', ?, 2.0, 's0', '2026-01-01T00:00:00Z', 1)",
             {id, userId, quantity});
        serverInsert("inventory", Json{{"id", id.toStdString()},
                                       {"user_id", userId.toStdString()},
                                       {"name", "Blank key"},
                                       {"sku", "BK-1"},
                                       {"quantity", quantity},
                                       {"cost_price", 2.0}});
    }
    // Reads the table itself and not the screen, so it shows what was really written even when the
    // page has not refreshed yet.
    qint64 stockOf(const QString& id) {
        return firstCell("SELECT quantity FROM inventory WHERE id = ?", {id}).toLongLong();
    }
    // An order with one line of `quantity` from the stock item "s1".
    QString orderWithLine(qint64 quantity, const char* status = "pending") {
        // The line points at the stock item "s1", so a test that receives the order has to create
        // that item with stockItem() first. The order goes through the repository here, unlike
        // addOrder(), and the id it was given is returned.
        InboundItemDraft d;
        d.inventoryId = QStringLiteral("s1");
        d.name = QStringLiteral("Blank key");
        d.sku = QStringLiteral("BK-1");
        d.quantity = quantity;
        d.unitCost = 2.0;
        Json fields{{"order_number", "PO-5"},
                    {"supplier_name", "Acme"},
                    {"status", status},
                    {"items", Json::array({d.toMap()})}};
        return await(inbound().insertOrder(fields));
    }
    InboundDetailDeps detailDeps() {
        InboundDetailDeps d;
        d.repo = inbound();
        d.expenses = expenses();
        // Keeps title and message joined by " | ", so one comparison checks both and also how many
        // questions were asked. The fourth argument is not recorded.
        d.confirm = [this](QWidget*, QString title, QString message, QString) -> QCoro::Task<bool> {
            asked << title + " | " + message;
            co_return answer;
        };
        d.explainExpense = [this](QWidget*) -> QCoro::Task<void> {
            events << "explained";
            co_return;
        };
        // Notes the order and the amount the expense form would have started with, which is enough
        // to see that the prefill belongs to the right order.
        d.addExpense = [this](InboundExpensePrefill p) -> QCoro::Task<void> {
            events << QStringLiteral("expense form %1 %2").arg(p.orderId).arg(p.amount);
            co_return;
        };
        d.edit = [](QString) -> QCoro::Task<void> { co_return; };
        d.leave = [this] { events << "left"; };
        return d;
    }
    // Waits for the order to be loaded and not just for the page to exist, as the buttons and
    // steps depend on the status. Stock, history and expenses may still arrive later, which is why
    // tests wait for those themselves.
    InboundOrderDetailScreen* openDetail(const QString& id) {
        auto* screen = new InboundOrderDetailScreen(id, detailDeps());
        layout->addWidget(screen);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->loading() && screen->order(); }));
        settle();
        return screen;
    }
    // Writes each entry as its type, followed by "old>new" when an old status is stored, for
    // example "status_change delivered>pending". Sorting by rowid gives the order of writing even
    // when two entries carry the same time.
    QStringList historyTypes(const QString& id) {
        QStringList out;
        const SqlResult r = query(
            "SELECT type, old_status, new_status FROM inbound_order_history WHERE order_id = ? ORDER BY rowid", {id});
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.at(i, 0).toText() +
                       (r.at(i, 1).isNull() ? QString() : " " + r.at(i, 1).toText() + ">" + r.at(i, 2).toText());
        return out;
    }
    QString toast() {
        ToastCard* t = currentToastEntry();
        return t ? t->message() : QString();
    }
    // Finds the step by its object name and taps it. A step that is not offered is passed over
    // without an error, which the test for cancelled orders relies on; a test that expects an
    // effect has to check for it afterwards.
    void tapStep(InboundOrderDetailScreen* s, const char* word) {
        settle();
        for (QWidget* step : s->stepsView()->steps())
            if (step->objectName() == QStringLiteral("inboundStep_") + QString::fromLatin1(word))
                test::mouseClick(step);
    }

    QStringList asked;
    bool answer = true;
};

// Follows one order there and back. Setting it to delivered books its 3 pieces into stock, 4 + 3 =
// 7, and leaving that status takes them out again, which brings back 4. Each way has its own
// question, toast and history entries.
TEST_F(InboundDetailTest, DeliveredReceivesIntoStockAndLeavingItReversesTheReceipt) {
    stockItem("s1", 4);
    const QString id = orderWithLine(3);
    InboundOrderDetailScreen* s = openDetail(id);
    // The linked stock items are loaded after the order itself, so they are waited for separately.
    ASSERT_TRUE(waitUntil([&] { return s->linkedItems().contains("s1"); }));
    EXPECT_EQ(s->linkedItems()["s1"]["quantity"].toLongLong(), 4);
    EXPECT_FALSE(s->receivedBadge());

    // A tap on the current step does nothing.
    tapStep(s, "pending");
    settle();
    EXPECT_TRUE(asked.isEmpty());

    tapStep(s, "delivered");
    // The receipt flag and the end of the busy state are awaited together. The stock, history and
    // toast read below belong to the whole change and could still be incomplete with just one of
    // them.
    ASSERT_TRUE(waitUntil([&] { return s->order() && s->order()->receivedToInventory && !s->busy(); }));
    EXPECT_EQ(asked, QStringList({enText("inbound.confirm_status_change") + " | " +
                                  enText("inbound.confirm_status_change_message")}));
    EXPECT_EQ(stockOf("s1"), 7);
    EXPECT_EQ(s->order()->status, "delivered");
    // The repository writes the receipt's entry; the screen adds no status change of its own.
    EXPECT_EQ(historyTypes(id), QStringList({"received"}));
    EXPECT_EQ(toast(), enText("inbound.received_to_inventory"));
    ASSERT_TRUE(waitUntil([&] { return s->receivedBadge() != nullptr; }));
    // The newest entry shows its details box: the order, its lines and quantity.
    ASSERT_TRUE(waitUntil([&] {
        auto* card =
            s->history()->latestRow() ? s->history()->latestRow()->findChild<InboundHistoryEntryCard*>() : nullptr;
        // The newest row may contain the card or be the card itself. findChildren looks at
        // descendants and leaves out the object it starts from, hence the second attempt.
        if (!card && s->history()->latestRow())
            card = qobject_cast<InboundHistoryEntryCard*>(s->history()->latestRow());
        return card && card->detailsBox();
    }));
    // The line's current stock follows the stock table.
    ASSERT_TRUE(waitUntil([&] { return s->linkedItems()["s1"]["quantity"].toLongLong() == 7; }));

    asked.clear();
    tapStep(s, "pending");
    // Done once the screen has reloaded after the whole change.
    ASSERT_TRUE(waitUntil([&] { return s->order() && s->order()->status == QLatin1String("pending") && !s->busy(); }));
    // Leaving "delivered" after a receipt asks about the stock and not the plain question for a
    // change of status, and it asks once.
    EXPECT_EQ(asked,
              QStringList({enText("inbound.reverse_stock_title") + " | " + enText("inbound.reverse_stock_confirm")}));
    EXPECT_EQ(stockOf("s1"), 4);
    EXPECT_FALSE(s->order()->receivedToInventory);
    // The reversal is written before the change of status, and both entries stay beside the
    // original receipt. Going to delivered wrote one entry, coming back writes two.
    EXPECT_EQ(historyTypes(id), QStringList({"received", "reverse_receive", "status_change delivered>pending"}));
    EXPECT_EQ(toast(), enText("inbound.stock_reversed"));
}

// Five pieces were received and two are left. Taking five back would leave -3, so the reversal is
// refused, and nothing of the change that needed it may remain: not the stock, the status, the
// receipt or the history.
TEST_F(InboundDetailTest, AReversalBelowStockIsRefusedAndChangesNothing) {
    stockItem("s1", 0);
    const QString id = orderWithLine(5);
    // Received directly through the repository, so the order is already delivered and booked into
    // stock when the page opens.
    await(inbound().receiveOrder(id));
    exec("UPDATE inventory SET quantity = 2 WHERE id = 's1'", {});  // three of five sold since
    InboundOrderDetailScreen* s = openDetail(id);
    ASSERT_TRUE(s->receivedBadge());
    // Taken after the receipt, so the comparison at the end shows that the refused attempt added
    // no entry.
    const QStringList before = historyTypes(id);

    // Cancelling asks to reverse first, then is refused.
    test::mouseClick(s->cancelRow());
    ASSERT_TRUE(waitUntil([&] { return toast() == enText("inbound.cannot_reverse_negative_stock"); }));
    EXPECT_FALSE(s->busy());
    // One question, although two things were wanted, cancelling and reversing. The one about the
    // stock takes the place of the ordinary one.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(enText("inbound.reverse_stock_title")));
    EXPECT_EQ(stockOf("s1"), 2);
    // Read afresh from the store, because the page could still show the old order while the stored
    // one had changed.
    const InboundOrder stored = await(inbound().getOrder(id)).value();
    EXPECT_TRUE(stored.receivedToInventory);
    EXPECT_EQ(stored.status, "delivered");
    EXPECT_EQ(historyTypes(id), before);

    // Deleting names the stock in its question and is refused the same way; the page stays.
    asked.clear();
    test::mouseClick(s->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0], enText("inbound.delete_order_title") + " | " +
                            translateArgs("inbound.delete_order_confirm_with_stock", {"PO-5"}));
    ASSERT_TRUE(waitUntil([&] { return toast() == enText("inbound.cannot_reverse_negative_stock"); }));
    // Deleting a received order has to take its stock back first. As that is refused, the order
    // stays, and the page must not leave for an order that still exists.
    EXPECT_TRUE(await(inbound().getOrder(id)).has_value());
    EXPECT_FALSE(events.contains("left"));
}

// Covers the two special paths: out of "cancelled", where "pending" is the one step, and into
// "delivered" with nothing to receive. The order comes from addOrder() and has no lines.
TEST_F(InboundDetailTest, CancelledOrdersOnlyGoBackToPendingAndOrdersWithoutLinesAreSetDelivered) {
    addOrder("c1", "PO-C", "cancelled");
    InboundOrderDetailScreen* s = openDetail("c1");
    // Edit button and cancel row do not exist for a cancelled order; they are not just disabled,
    // so the accessors give null. Both appear again once the order is pending.
    EXPECT_FALSE(s->editButton());
    EXPECT_FALSE(s->cancelRow());
    // Neither step is offered, so these taps hit nothing, and no question is asked.
    tapStep(s, "delivered");
    tapStep(s, "in_transit");
    settle();
    EXPECT_TRUE(asked.isEmpty());
    tapStep(s, "pending");
    ASSERT_TRUE(waitUntil([&] { return s->order()->status == QLatin1String("pending"); }));
    ASSERT_TRUE(waitUntil([&] { return s->editButton() && s->cancelRow(); }));
    ASSERT_TRUE(waitUntil([&] { return historyTypes("c1") == QStringList({"status_change cancelled>pending"}); }));
    // A busy page ignores taps: the next step waits for the reload after this change.
    ASSERT_TRUE(waitUntil([&] { return !s->busy(); }));

    // Nothing to receive: the screen sets the status itself and says so.
    tapStep(s, "delivered");
    ASSERT_TRUE(waitUntil([&] { return s->order()->status == QLatin1String("delivered"); }));
    // Without lines no stock is booked and the receipt flag stays false. That is what tells this
    // order apart from a received one with the same status, and it is why the change of status
    // gets an entry of its own here.
    EXPECT_FALSE(s->order()->receivedToInventory);
    ASSERT_TRUE(waitUntil([&] {
        return historyTypes("c1") ==
               QStringList({"status_change cancelled>pending", "status_change pending>delivered"});
    }));
    ASSERT_TRUE(waitUntil([&] { return !s->busy(); }));
    EXPECT_EQ(toast(), enText("inbound.status_updated"));

    // Refusing the question leaves the order.
    answer = false;
    tapStep(s, "pending");
    settle();
    // Awaited from the repository, so a change written in spite of the refusal would be seen even
    // if the page did not show it.
    EXPECT_EQ(await(inbound().getOrder("c1"))->status, "delivered");
}

// The date was passed 60 seconds ago and the order is in transit, so the badge is there from the
// start. Orders and expenses are later changed with plain SQL, and the page has to notice both by
// watching its tables.
TEST_F(InboundDetailTest, OverdueBadgeAndTheExpenseSectionFollowTheLinkedExpenses) {
    addOrder("o1", "PO-1", "in_transit", Clock::now().addSeconds(-60));
    InboundOrderDetailScreen* s = openDetail("o1");
    EXPECT_TRUE(s->overdueBadge());
    ASSERT_TRUE(s->expenseButton());
    EXPECT_EQ(s->expenseButton()->label(), enText("inbound.create_expense"));
    test::mouseClick(s->expenseButton());
    // Without an expense so far, the first tap explains what is about to happen and then opens the
    // form. The comparison below fixes that sequence. The amount is 0 because the order has no
    // lines, although its stored total is 12.50.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, QStringList({"explained", "expense form o1 0"}));

    // An expense linked to the order appears and the button offers another one.
    exec("INSERT INTO expenses (id, user_id, title, amount, category, linked_inbound_order_id, date, created_at, "
         "updated_at) VALUES ('e1', ?, 'Keys from Acme', 12.5, 'expenses.cat_inventory', 'o1', ?, ?, ?)",
         {userId, nowUtcIso(), nowUtcIso(), nowUtcIso()});
    ASSERT_TRUE(waitUntil([&] { return s->linkedExpenses() && s->linkedExpenses()->size() == 1; }));
    ASSERT_TRUE(waitUntil(
        [&] { return s->expenseButton() && s->expenseButton()->label() == enText("inbound.add_expense_to_order"); }));
    events.clear();
    test::mouseClick(s->expenseButton());
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    // With an expense already linked the explanation is left out, and the form opens directly.
    EXPECT_EQ(events, QStringList({"expense form o1 0"}));

    exec("UPDATE inbound_orders SET status = 'delivered' WHERE id = 'o1'", {});
    ASSERT_TRUE(waitUntil([&] { return s->order()->status == QLatin1String("delivered"); }));
    // The expected date still lies in the past; it is the new status alone that takes the badge
    // away.
    EXPECT_FALSE(s->overdueBadge());
}

// The summary, the expenses and whatever tracking, lines and notes the order has stand on the
// left, the status and the order's information on the right; Tab finishes the left column first,
// also after the cards are drawn anew for a linked expense.
TEST_F(InboundDetailTest, TheSectionsStandInTwoColumnsAndTabKeepsToThem) {
    stockItem("s1", 4);
    const QString full = orderWithLine(3);
    exec("UPDATE inbound_orders SET carrier = 'UPS', tracking_number = '1Z999', notes = 'Second box follows' "
         "WHERE id = ?",
         {full});
    addOrder("bare", "PO-2", "pending");
    // Looks a part up by its object name each time. A card that is not there gives null, which the
    // checks for the bare order use.
    const auto part = [](QWidget* s, const char* name) { return s->findChild<QWidget*>(QString::fromLatin1(name)); };
    {
        // The first page lives in its own block and is deleted at its end, so the second is laid
        // out and tabbed through with no other page beside it.
        InboundOrderDetailScreen* s = openDetail(full);
        const QList<QWidget*> left{part(s, "inboundSummaryCard"), s->expenseSection(), s->trackingCopy(),
                                   s->itemsCard(), part(s, "inboundNotes")};
        const QList<QWidget*> right{s->stepsView(), part(s, "inboundInfoCard")};
        test::expectFormColumns(s, left, right);
        test::expectTopToBottom(left);
        test::expectTopToBottom(right);
        test::expectTabStaysInColumns(s);
        delete s;
    }
    InboundOrderDetailScreen* s = openDetail("bare");
    // A section whose data is missing is left out completely, so the left column closes up to the
    // summary and the expenses.
    EXPECT_FALSE(s->trackingCopy());
    EXPECT_FALSE(s->itemsCard());
    EXPECT_FALSE(part(s, "inboundNotes"));
    const QList<QWidget*> left{part(s, "inboundSummaryCard"), s->expenseSection()};
    const QList<QWidget*> right{s->stepsView(), part(s, "inboundInfoCard")};
    test::expectFormColumns(s, left, right);
    test::expectTopToBottom(left);
    test::expectTopToBottom(right);

    exec("INSERT INTO expenses (id, user_id, title, amount, category, linked_inbound_order_id, date, created_at, "
         "updated_at) VALUES ('e1', ?, 'Keys from Acme', 12.5, 'expenses.cat_inventory', 'bare', ?, ?, ?)",
         {userId, nowUtcIso(), nowUtcIso(), nowUtcIso()});
    ASSERT_TRUE(waitUntil([&] { return part(s, "inboundLinkedExpense") != nullptr; }));
    settle();
    // The parts are looked up again here. The cards were drawn anew for the expense, and the
    // pointers in left and right may belong to widgets that are gone.
    test::expectFormColumns(s, {part(s, "inboundLinkedExpense"), s->expenseButton()}, {s->stepsView(), s->cancelRow()});
    test::expectTabStaysInColumns(s);
}

// Each section parts its rows with dividers indented 16 at both sides and keeps 4 under the
// last; the items card names its lines in the title and counts them in a badge.
TEST_F(InboundDetailTest, SectionRowsArePartedByInsetDividersAndTheItemsCardCountsItsLines) {
    stockItem("s1", 4);
    InboundItemDraft d;
    d.name = QStringLiteral("Blank key");
    d.quantity = 1;
    Json items = Json::array();
    // Three equal lines on purpose: they must stay three rows and not be merged, which gives a
    // badge of 3 and two dividers between them.
    for (int i = 0; i < 3; ++i) items.push_back(d.toMap());
    const QString id = await(inbound().insertOrder(Json{{"order_number", "PO-9"},
                                                        {"supplier_name", "Acme"},
                                                        {"carrier", "UPS"},
                                                        {"tracking_number", "1Z999"},
                                                        {"notes", "Second box follows"},
                                                        {"items", items}}));
    InboundOrderDetailScreen* s = openDetail(id);
    auto* itemsCard = qobject_cast<InboundSectionCard*>(s->itemsCard());
    ASSERT_NE(itemsCard, nullptr);
    EXPECT_EQ(itemsCard->titleText()->text(), enText("inbound.items"));
    auto* count = qobject_cast<StatusPill*>(itemsCard->badge());
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->label()->text(), "3");

    // Climbs from a known widget to the section card around it. It gives null when there is none,
    // which the ASSERT on each case catches.
    const auto cardOf = [](QWidget* w) {
        while (w && !qobject_cast<InboundSectionCard*>(w)) w = w->parentWidget();
        return qobject_cast<InboundSectionCard*>(w);
    };
    // The expected number of dividers is one less than the rows of a section, so three lines have
    // 2 and a section with a single row has 0.
    const struct {
        const char* name;
        InboundSectionCard* card;
        int dividers;
    } cases[] = {
        {"items", itemsCard, 2},
        {"info", cardOf(s->findChild<QWidget*>(QStringLiteral("inboundInfoCard"))), 2},
        {"tracking", cardOf(s->trackingCopy()), 1},
        {"notes", cardOf(s->findChild<QWidget*>(QStringLiteral("inboundNotes"))), 0},
        {"status", cardOf(s->stepsView()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.card, nullptr);
        const QList<QWidget*> lines = c.card->findChildren<QWidget*>(QStringLiteral("inboundRowDivider"));
        ASSERT_EQ(lines.size(), c.dividers);
        QVBoxLayout* column = nullptr;
        for (QWidget* line : lines) {
            // The divider sits two levels below the body, and the inset is measured against that
            // body. The position is therefore mapped to it, as the divider's own x counts from its
            // direct parent. A row nested one level deeper would break this lookup.
            QWidget* body = line->parentWidget()->parentWidget();
            EXPECT_EQ(line->mapTo(body, QPoint()).x(), InboundMetrics::rowDividerInset);
            EXPECT_EQ(line->width(), body->width() - 2 * InboundMetrics::rowDividerInset);
        }
        // A card holds several vertical layouts. The one with the rows belongs to a widget that is
        // a direct child of the card, and this picks it out.
        for (QVBoxLayout* l : c.card->findChildren<QVBoxLayout*>())
            if (l->parentWidget() && l->parentWidget()->parentWidget() == c.card) column = l;
        ASSERT_NE(column, nullptr);
        // The rows end 4 above the card's body.
        QWidget* foot = column->itemAt(column->count() - 1)->widget();
        ASSERT_NE(foot, nullptr);
        EXPECT_EQ(foot->height(), InboundMetrics::sectionFoot);
        // QRect::bottom() is top + height - 1, hence the + 1: the foot has to end exactly where
        // the body ends.
        EXPECT_EQ(foot->geometry().bottom() + 1, column->parentWidget()->height());
        // The item before the foot is the last row, and a divider in it would part it from
        // nothing.
        EXPECT_FALSE(
            column->itemAt(column->count() - 2)->widget()->findChild<QWidget*>(QStringLiteral("inboundRowDivider")));
    }
}

// ---------------------------------------------------------------- form

class InboundFormTest : public InboundDetailTest {
protected:
    InboundFormDeps formDeps() {
        InboundFormDeps d;
        d.repo = inbound();
        d.close = [this] { events << "form closed"; };
        // Hands back nextManual in place of opening the item page, so a test sets it before it
        // taps the button. It is read at each tap and not cleared, so a second tap would bring the
        // same line again.
        d.manualLine = [this](QWidget*) -> QCoro::Task<std::optional<InboundItemDraft>> { co_return nextManual; };
        // Keeps the title alone, unlike the question in detailDeps(), so the expectations in the
        // form tests have no message part.
        d.confirm = [this](QWidget*, QString title, QString, QString) -> QCoro::Task<bool> {
            asked << title;
            co_return answer;
        };
        // The requested time is ignored. Without a gate the wait is over at once and tests run
        // through; with saveGate set the save stays at this point, already written but not yet
        // closed, until the test renames the gate.
        d.wait = [this](std::chrono::milliseconds) -> QCoro::Task<void> {
            // Held until the gate's name changes, while a test looks at the running save.
            if (QPointer<QObject> gate = saveGate.get()) co_await qCoro(gate.data(), &QObject::objectNameChanged);
        };
        d.defaultBasis = [] { return QStringLiteral("net"); };
        d.decimalPlaces = [] { return 2; };
        // Answers for the id of the order form's own tour, so no other tour can start in these
        // tests, and only when a test has switched it on.
        d.tour.isTourActive = [this](const QString& id) { return formTourActive && id == "inbound_add"; };
        // Every start is added to the list, so a tour that runs twice shows as a second element.
        // The closing callback is kept for the test to call, as the end of the tour would.
        d.tour.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()> close) {
            formTours << steps;
            closeByTour = std::move(close);
        };
        return d;
    }
    InboundOrderFormScreen* openForm(std::optional<QString> id = {}) {
        auto* screen = new InboundOrderFormScreen(id, formDeps());
        layout->addWidget(screen);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->ready(); }));
        settle();
        return screen;
    }
    // The body shows the progress ring, and the form has given way to it.
    static bool showingProgress(InboundOrderFormScreen* f) {
        const SpinnerView* ring = f->findChild<SpinnerView*>();
        return ring && ring->isVisibleTo(f) && !f->scrollArea()->isVisibleTo(f);
    }
    std::optional<InboundItemDraft> nextManual;
    std::unique_ptr<QObject> saveGate;
    bool formTourActive = false;
    QList<QList<TourStep>> formTours;
    std::function<void()> closeByTour;
};

TEST_F(InboundFormTest, ANewOrderRunsItsTourOverTheFormsFieldsAndAnEditedOneDoesNot) {
    formTourActive = true;
    InboundOrderFormScreen* f = openForm();
    ASSERT_TRUE(waitUntil([&] { return formTours.size() == 1; }));
    EXPECT_EQ(test::checkedTourStepKeys(f, formTours[0]),
              QStringList({"_intro", "order", "supplier", "tracking", "carrier", "expectedDate", "status", "items",
                           "notes", "save"}));
    // The indexes follow the key list above: 5 is the expected date, 7 the order lines and 9 the
    // save button. A step added in between moves them.
    EXPECT_EQ(formTours[0][5].titleKey, "onboarding.inbound_add.expected_date_title");
    EXPECT_TRUE(formTours[0][7].pinned);
    EXPECT_EQ(formTours[0][9].side, TourSide::Top);
    settle();
    EXPECT_EQ(formTours.size(), 1) << "once per opening";
    // The tour's end closes the form.
    closeByTour();
    EXPECT_TRUE(events.contains("form closed"));

    addOrder("o1", "PO-1", "pending");
    // The tour stays switched on here, so it is the order id alone that keeps it from starting.
    openForm(QStringLiteral("o1"));
    settle();
    EXPECT_EQ(formTours.size(), 1) << "an edited order has no tour";
}

// The form's five sections are the forms' tinted-icon cards; an empty line list shows the
// inbox icon, and the header's status box glows in the chosen status's colour.
TEST_F(InboundFormTest, SectionsEmptyListAndStatusBoxWearTheFormLook) {
    InboundOrderFormScreen* f = openForm();
    EXPECT_EQ(f->findChildren<DetailSection*>().size(), 5);
    EXPECT_TRUE(f->findChildren<DetailSectionCard*>().isEmpty());
    auto* inbox = f->findChild<IconView*>("inboundNoLinesIcon");
    ASSERT_TRUE(inbox);
    // Checks that the icon set really has this name, since the name alone would also match if
    // nothing could be drawn for it.
    EXPECT_TRUE(AppIcons::has(inbox->icon())) << inbox->icon().toStdString();
    EXPECT_EQ(inbox->icon(), "inbox");
    EXPECT_EQ(inbox->sizeHint(), QSize(IconSize::hero, IconSize::hero));

    // More than one box may carry this name, so the visible one counts. No visible box, or one
    // without a shadow, gives nullopt, and that fails the comparison below.
    const auto glowColour = [f]() -> std::optional<QColor> {
        for (IconView* box : f->findChildren<IconView*>("inboundFormStatusBox"))
            if (box->isVisibleTo(f))
                if (auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(box->graphicsEffect())) return glow->color();
        return std::nullopt;
    };
    for (const char* status : {"pending", "in_transit"}) {
        SCOPED_TRACE(status);
        const QList<QWidget*> chips = f->statusChips();  // a tap draws the chips anew
        for (QWidget* chip : chips)
            if (chip->objectName() == QStringLiteral("inboundStatusChip_") + status) {
                test::mouseClick(chip);
                // Leaving the loop right after the tap matters: the tap draws the chips anew, and
                // the other pointers in the copied list may no longer be valid.
                break;
            }
        settle();
        EXPECT_EQ(f->form().selectedStatus, status);
        // The glow is the colour of the chosen status at 20 % opacity, so it has to change with
        // each chip.
        EXPECT_EQ(glowColour(), withAlpha(inboundFormStatusColor(status)(), 0.20));
    }
}

// Walks through the whole way of a new order: the suggested number, a typed line, its quantity,
// the status, the save and what is stored in the end.
TEST_F(InboundFormTest, ANewOrderWithAHandTypedLineIsStoredAndTheFormCloses) {
    InboundOrderFormScreen* f = openForm();
    EXPECT_TRUE(f->orderNumberField()->text().startsWith("INB-")) << f->orderNumberField()->text().toStdString();
    ASSERT_EQ(f->statusChips().size(), 2);
    EXPECT_FALSE(f->lockBanner()->isVisible());
    EXPECT_TRUE(f->findChild<QWidget*>("inboundNoLines"));

    f->supplierField()->setText("Acme Keys");
    nextManual = draft(4.50, 19, "net", 2);
    test::mouseClick(f->manualButton());
    ASSERT_TRUE(waitUntil([&] { return f->form().lines().size() == 1; }));
    settle();
    ASSERT_TRUE(f->totalText());
    // The bracket counts pieces and not lines: one line with quantity 2 reads as 2.
    EXPECT_TRUE(f->totalText()->text().contains("(2 " + enText("inbound.items") + ")"));
    // The plus goes from 2 to 3 pieces, so the stored total further down is 3 x 4.50 = 13.50.
    test::mouseClick(f->findChild<QWidget*>("inboundLinePlus"));
    EXPECT_EQ(f->form().lines()[0]->quantity, 3);
    // The chips stand in the sequence of the status options, so index 1 is "in_transit". A
    // reordering there would choose another status here.
    test::mouseClick(f->statusChips()[1]);
    EXPECT_EQ(f->form().selectedStatus, "in_transit");

    test::mouseClick(f->saveButton());
    ASSERT_TRUE(waitUntil([&] { return events.contains("form closed"); }));
    const std::vector<InboundOrder> orders = await(inbound().fetchOrders());
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].supplierName, "Acme Keys");
    EXPECT_EQ(orders[0].status, "in_transit");
    ASSERT_EQ(orders[0].items.size(), 1u);
    EXPECT_EQ(orders[0].items[0].quantity, 3);
    EXPECT_NEAR(orders[0].totalCost, 13.50, 1e-9);
}

TEST_F(InboundFormTest, AnEmptyOrderNumberStopsTheSaveAndScrollsToTheField) {
    InboundOrderFormScreen* f = openForm();
    f->setFixedHeight(320);  // the form scrolls; the save button is reached at its end
    // Two blanks and not an empty text: the number is trimmed before it is checked, so blanks
    // alone count as missing.
    f->orderNumberField()->setText("  ");
    nextManual = draft(1, std::nullopt, "net");
    test::mouseClick(f->manualButton());
    ASSERT_TRUE(waitUntil([&] { return f->form().lines().size() == 1; }));
    settle();
    QScrollBar* bar = f->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const auto fieldTop = [&] { return f->orderNumberField()->mapTo(f->scrollArea()->viewport(), QPoint(0, 0)).y(); };
    // Makes sure the test proves something: if the field were already in view, the save would not
    // need to scroll at all.
    ASSERT_LT(fieldTop(), 0) << "the field starts out of view, above";
    test::mouseClick(f->saveButton());
    ASSERT_TRUE(waitUntil([&] { return f->lastScrollTarget() == f->orderNumberField(); }));
    // Brought to 15 % from the top of what is shown (or as near as the scroll range allows).
    const int viewport = f->scrollArea()->viewport()->height();
    // The scrolling runs over several frames, so the position is polled and the events are handled
    // a little each time. The extra 2 px leave room for rounding of the 15 %.
    ASSERT_TRUE(waitUntil([&] {
        settle(1);
        return fieldTop() >= 0 && fieldTop() <= viewport * 0.15 + 2;
    })) << fieldTop()
        << " of " << viewport;
    EXPECT_EQ(f->orderNumberField()->errorMessage(), enText("inbound.order_number_required"));
    EXPECT_FALSE(f->busy());
    EXPECT_TRUE(await(inbound().fetchOrders()).empty());
    EXPECT_FALSE(events.contains("form closed"));
}

// Receiving brings the stock from 0 to 2. The test then changes just the status in the locked
// form, and the save has to take the 2 pieces back out.
TEST_F(InboundFormTest, AnOrderStoredAsDeliveredOpensLockedButItsStatusAndSaveStayUsable) {
    stockItem("s1", 0);
    const QString id = orderWithLine(2);
    await(inbound().receiveOrder(id));
    InboundOrderFormScreen* f = openForm(id);
    EXPECT_TRUE(f->lockBanner()->isVisible());
    EXPECT_FALSE(f->manualButton()->isVisible());
    EXPECT_FALSE(f->orderNumberField()->input()->isEnabled());
    // The plus button is not created at all for a locked order, while the other inputs exist and
    // are hidden or disabled.
    EXPECT_FALSE(f->findChild<QWidget*>("inboundLinePlus"));
    ASSERT_EQ(f->statusChips().size(), 4);
    test::mouseClick(f->statusChips()[1]);
    EXPECT_EQ(f->form().selectedStatus, "in_transit");
    // The chip chosen now does not unlock: the lock follows the stored status.
    EXPECT_TRUE(f->lockBanner()->isVisible());
    // Called directly, past the hidden controls. The form itself has to refuse it, otherwise the
    // basis would now read "gross".
    f->switchOrderBasis();
    EXPECT_EQ(f->form().orderBasis("net"), "net");

    // Saving with another status asks before taking the stock back out.
    test::mouseClick(f->saveButton());
    ASSERT_TRUE(waitUntil([&] { return events.contains("form closed"); }));
    EXPECT_EQ(asked, QStringList({enText("inbound.update_status")}));
    // Back at 0 shows that the form reverses the receipt as the details screen does, and does not
    // just store the new status.
    EXPECT_EQ(stockOf("s1"), 0);
    EXPECT_EQ(await(inbound().getOrder(id))->status, "in_transit");
}

// While an edit is written its form gives way to the progress ring, so nothing typed meanwhile
// is lost; a new order keeps its form, and a failed edit brings the form back as it was.
TEST_F(InboundFormTest, AnEditBeingSavedShowsTheProgressRingInsteadOfTheForm) {
    const QString id = orderWithLine(2);
    // The gate has to exist before the save is tapped, because the wait looks for it when it
    // begins.
    saveGate = std::make_unique<QObject>();
    InboundOrderFormScreen* edit = openForm(id);
    EXPECT_FALSE(showingProgress(edit));
    edit->supplierField()->setText("Keys Ltd");
    test::mouseClick(edit->saveButton());
    // The success toast comes before the pause that the gate holds, so from here until the gate
    // opens the form is in the state under test: written, busy and still open.
    ASSERT_TRUE(waitUntil([&] { return toast() == enText("inbound.update_success"); }));
    EXPECT_TRUE(edit->busy());
    EXPECT_TRUE(showingProgress(edit));
    saveGate->setObjectName("go");
    ASSERT_TRUE(waitUntil([&] { return events.contains("form closed"); }));
    delete edit;
    settle();

    events.clear();
    // A new gate for the second save; the first has been renamed to "go", and naming it so again
    // would send no signal.
    saveGate = std::make_unique<QObject>();
    InboundOrderFormScreen* fresh = openForm();
    nextManual = draft(1, std::nullopt, "net");
    test::mouseClick(fresh->manualButton());
    ASSERT_TRUE(waitUntil([&] { return fresh->form().lines().size() == 1; }));
    test::mouseClick(fresh->saveButton());
    ASSERT_TRUE(waitUntil([&] { return toast() == enText("inbound.add_success"); }));
    EXPECT_TRUE(fresh->busy());
    EXPECT_FALSE(showingProgress(fresh)) << "a new order keeps its form";
    saveGate->setObjectName("go");
    ASSERT_TRUE(waitUntil([&] { return events.contains("form closed"); }));
    delete fresh;
    settle();

    events.clear();
    saveGate.reset();
    // Makes the database refuse every insert and update on orders, whichever of the two the save
    // uses. RAISE(ABORT) undoes the statement and reports an error, which the form has to survive
    // with its inputs intact.
    for (const char* write : {"INSERT", "UPDATE"})
        exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON inbound_orders BEGIN SELECT RAISE(ABORT, "
                            "'refused by the test'); END")
                 .arg(QString::fromLatin1(write)));
    InboundOrderFormScreen* failing = openForm(id);
    failing->supplierField()->setText("Typed");
    test::mouseClick(failing->saveButton());
    ASSERT_TRUE(waitUntil([&] { return toast() == enText("common.error"); }));
    EXPECT_FALSE(failing->busy());
    EXPECT_FALSE(showingProgress(failing));
    // The order still loads, as reading is not refused. What must not happen is that the form
    // loads it again after the failure and replaces the typed supplier with the stored one.
    EXPECT_EQ(failing->supplierField()->text(), "Typed");
    EXPECT_FALSE(events.contains("form closed"));
}

// Stored lines are read by the form's own rules, so opening an order and saving it unchanged
// keeps what older lines carry: a missing quantity is 1, camel-case keys count.
TEST_F(InboundFormTest, AnEditedOrderKeepsItsStoredLinesWhenSavedUnchanged) {
    struct Case {
        const char* items;
        qint64 quantity;
        double unitCost;
        const char* inventoryId;  // "" for none
        const char* imageUrl;     // "" for none
        qint64 savedCritical;
    };
    // The first line has nothing but a name and takes the defaults: quantity 1, cost 0, critical
    // quantity 5. The second uses camel-case keys. The third has both spellings of the cost, and
    // the underscore key wins: 2.25 and not 9.
    const Case cases[] = {
        {R"([{"name":"Blank key"}])", 1, 0, "", "", 5},
        {R"([{"name":"Blank key","quantity":2,"unitCost":4.5,"inventoryId":"s9","imageUrl":"u/p.jpg"}])", 2, 4.5, "s9",
         "u/p.jpg", 5},
        {R"([{"name":"Blank key","quantity":3,"unit_cost":2.25,"unitCost":9,"inventory_id":"s8","image_url":"a.jpg",)"
         R"("critical_quantity":7}])",
         3, 2.25, "s8", "a.jpg", 7},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("o%1").arg(++n);
        // Inserted with plain SQL so that the JSON reaches the table exactly as written. Going
        // through the repository could already fill in or rename what the test is about.
        exec("INSERT INTO inbound_orders (id, user_id, order_number, status, items, created_at, updated_at) "
             "VALUES (?, ?, 'PO-7', 'pending', ?, ?, ?)",
             {id, userId, QString::fromUtf8(c.items), nowUtcIso(), nowUtcIso()});
        events.clear();
        InboundOrderFormScreen* f = openForm(id);
        ASSERT_EQ(f->form().lines().size(), 1u) << c.items;
        const InboundItemDraft& shown = *f->form().lines()[0];
        EXPECT_EQ(shown.quantity, c.quantity) << c.items;
        EXPECT_DOUBLE_EQ(shown.unitCost, c.unitCost) << c.items;
        EXPECT_EQ(shown.inventoryId.value_or(QString()), c.inventoryId) << c.items;

        test::mouseClick(f->saveButton());
        ASSERT_TRUE(waitUntil([&] { return events.contains("form closed"); })) << c.items;
        // Reads the raw column, because the keys matter too: whatever spelling a line came with,
        // it is written back with underscore keys.
        const Json saved = Json::parse(firstCell("SELECT items FROM inbound_orders WHERE id = ?", {id}).toStdString());
        ASSERT_EQ(saved.size(), 1u) << c.items;
        EXPECT_EQ(saved[0]["quantity"], c.quantity) << c.items;
        EXPECT_DOUBLE_EQ(saved[0]["unit_cost"].get<double>(), c.unitCost) << c.items;
        // No link is stored as null and not as an empty text; the table uses "" for it, so null is
        // mapped to that before comparing.
        EXPECT_EQ(saved[0]["inventory_id"].is_null() ? "" : saved[0]["inventory_id"].get<std::string>(), c.inventoryId)
            << c.items;
        EXPECT_EQ(saved[0]["image_url"].is_null() ? "" : saved[0]["image_url"].get<std::string>(), c.imageUrl)
            << c.items;
        EXPECT_EQ(saved[0]["critical_quantity"], c.savedCritical) << c.items;
        delete f;
        settle();
    }
}

// An order deleted on another device while its form is open with typed changes: the notice
// names it, nothing offers to keep it, a save tapped meanwhile writes nothing, and the form
// closes and gives its hold on the order back.
TEST_F(InboundFormTest, AnOrderDeletedElsewhereClosesItsFormBehindTheNotice) {
    // The guard is a single shared instance that counts open editors per record. It starts afresh
    // here, so the counts of 1 and 0 below belong to this form alone.
    DeletedRecordGuard::resetInstance();
    stockItem("s1", 0);
    const QString id = orderWithLine(2);
    const QString key = recordKey(QStringLiteral("inbound_orders"), id);
    withRouter();
    auto opened = test::track(router->pushRoute(appPageRoute([&](AppRouter& r) -> QWidget* {
        InboundFormDeps d = formDeps();
        // Without a close callback the form leaves through the router it was given, as it does in
        // the program. The route's end is then visible in opened->done.
        d.close = {};  // the router's pop
        return new InboundOrderFormScreen(id, d, &r);
    })));
    settle();
    // A QPointer, because the form is deleted in the course of the test and a plain pointer would
    // not show that.
    QPointer<InboundOrderFormScreen> f = qobject_cast<InboundOrderFormScreen*>(router->currentPage());
    ASSERT_TRUE(f);
    ASSERT_TRUE(waitUntil([&] { return f->ready(); }));
    EXPECT_EQ(DeletedRecordGuard::instance().editorCount(key), 1);
    f->supplierField()->setText(QStringLiteral("Typed supplier"));

    // Sets the deletion mark in the table, the way a deleted record is kept, so the row can still
    // be read below to see that the late save did not touch it.
    exec("UPDATE inbound_orders SET deleted_at = ? WHERE id = ?", {nowUtcIso(), id});
    ASSERT_TRUE(waitUntil([&] { return !window->findChildren<OverlayNoticeCard*>().isEmpty(); }));
    settle();
    const QList<OverlayNoticeCard*> cards = window->findChildren<OverlayNoticeCard*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->recordName(), "PO-5 · Acme");
    EXPECT_EQ(topSheet(window.get()), nullptr) << "no offer to keep the order";
    // The record counts as already dealt with, so a second page on the same order does not show
    // another notice.
    EXPECT_TRUE(DeletedRecordGuard::instance().isOwnDeletion(key)) << "the details below close without a card";

    test::mouseClick(f->saveButton());
    settle();
    // Still the old supplier: the form was open when the save was tapped, but its order is gone,
    // and writing would have put the typed name into a deleted row.
    EXPECT_EQ(query("SELECT supplier_name FROM inbound_orders WHERE id = ?", {id}).at(0, 0).toText(), "Acme");
    EXPECT_EQ(toast().toStdString(), "") << "the save is not tried at all";

    // The notice and the page's leaving run on the animation clock. It is moved on in steps of 100
    // ms, at most 4 seconds in all, and stops once the route has ended.
    for (int i = 0; i < 40 && !opened->done; ++i) clock->advance(100);
    settle();
    EXPECT_TRUE(opened->done) << "the form left";
    // The form has to take itself off the count when it goes; a count left at 1 would make the
    // guard believe the order is still being edited.
    EXPECT_EQ(DeletedRecordGuard::instance().editorCount(key), 0);
    router.reset();
    stack = nullptr;
    test::AnimClock::flushDeletes();
    settle();
}

TEST_F(InboundFormTest, TheHandTypedItemPageChecksItsInputsRefusesWhatStockHoldsAndReturnsTheLine) {
    exec("INSERT INTO inventory (id, user_id, name, search_name, sku, quantity, updated_at, created_at) "
         "VALUES ('i1', ?, 'Blank Key', ?, 'BK-1', 3, 's0', 's0')",
         {userId, searchNameOf("Blank Key")});
    // A list of optionals tells "not finished yet" from "finished without a line": the first is an
    // empty list, the second an element holding nullopt.
    std::vector<std::optional<InboundItemDraft>> ended;
    ManualItemDeps d;
    d.stock = inbound().inventory();
    d.finish = [&](std::optional<InboundItemDraft> line) { ended.push_back(std::move(line)); };
    // The user's structure no longer holds the starting category: its first one is taken.
    d.structure = [] {
        return std::vector<InventoryCategory>{{"inventory.cat_locks", {"Deadbolts", "Padlocks"}}, {"Remotes", {}}};
    };
    d.moduleOn = [](const QString&) { return true; };
    auto* page = new ManualInboundItemScreen(d);
    layout->addWidget(page);
    // Low enough that the page has to scroll, which the checks of the scroll target need.
    page->setFixedHeight(360);
    page->show();
    settle();
    EXPECT_EQ(page->category(), "inventory.cat_locks");
    EXPECT_EQ(page->categoryChips().size(), 2);
    EXPECT_EQ(page->subcategoryChips().size(), 2);
    EXPECT_EQ(page->headerName()->text(), enText("inbound.new_item"));
    EXPECT_EQ(page->photoBox()->width(), 80);
    // A category of the user's own takes the muted fallback, not the stock form's blue.
    const auto chipColour = [page](const char* key) {
        for (QWidget* chip : page->categoryChips())
            if (chip->property("key").toString() == QLatin1String(key))
                return qobject_cast<StockCategoryChip*>(chip)->color();
        return QColor();
    };
    EXPECT_EQ(chipColour("inventory.cat_locks"), inventoryCategoryColor("inventory.cat_locks"));
    EXPECT_EQ(chipColour("Remotes"), inventoryCategoryColor("Remotes"));
    // Guards the two checks above: it shows that the fallback colours of the two forms really
    // differ, so a mix-up could not go unnoticed.
    EXPECT_NE(chipColour("Remotes"), stockFormCategoryColor("Remotes"));
    page->chooseCategory("Remotes");
    settle();
    bool headerChipMuted = false;
    for (AppText* t : page->findChildren<AppText*>())
        headerChipMuted |= t->isVisibleTo(page) && t->text() == "Remotes" &&
                           t->style().colorOr(QColor()) == inventoryCategoryColor("Remotes");
    EXPECT_TRUE(headerChipMuted);

    // The checks, each with its message and the field scrolled to.
    struct Check {
        const char* name;
        const char* quantity;
        const char* nameError;      // empty: none
        const char* quantityError;  // empty: none
        const char* scrolledTo;
    };
    // Both fields are checked in one go, so the last case shows two messages. The page then
    // scrolls to the upper one, the name. An empty quantity and a quantity of 0 have different
    // messages.
    const Check checks[] = {
        {"", "1", "inbound.item_name_required", "", "manualItemName"},
        {"Fob", "", "", "inbound.quantity_required", "manualItemQuantity"},
        {"Fob", "0", "", "inbound.invalid_quantity", "manualItemQuantity"},
        {" ", "0", "inbound.item_name_required", "inbound.invalid_quantity", "manualItemName"},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.quantity);
        page->nameField()->setText(c.name);
        page->quantityField()->setText(c.quantity);
        // Starts each check from the bottom of the page, so that the field with the error has to
        // be brought back into view.
        page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
        // submit() is a coroutine that can stay open on a question, so it is started without
        // waiting for it, and its outcome is read from the page and from ended.
        detach(page->submit(), page, QStringLiteral("test"));
        settle();
        const auto error = [](FormTextField* f) { return f->errorMessage().value_or(QString()); };
        EXPECT_EQ(error(page->nameField()), *c.nameError ? enText(c.nameError) : QString());
        EXPECT_EQ(error(page->quantityField()), *c.quantityError ? enText(c.quantityError) : QString());
        ASSERT_NE(page->lastScrollTarget(), nullptr);
        EXPECT_EQ(page->lastScrollTarget()->objectName(), c.scrolledTo);
        EXPECT_TRUE(ended.empty());
    }

    // A name stock already holds (case and blanks aside) is refused and nothing comes back.
    page->nameField()->setText("blank   KEY");
    // The quantity is valid here, so the name is the one reason left for a refusal.
    page->quantityField()->setText("2");
    detach(page->submit(), page, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    settle();
    EXPECT_TRUE(ended.empty());
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_NE(sheet, nullptr);
    bool titled = false;
    for (AppText* l : sheet->findChildren<AppText*>("confirmTitle"))
        titled |= l->text() == enText("inbound.duplicate_item_title");
    EXPECT_TRUE(titled);
    // The sheet is closed without an answer, so it does not lie over the page during the second
    // half of the test.
    sheet->closeWithoutValue();
    settle();

    // A new item with its photo, category and subcategory comes back as typed.
    page->chooseCategory("inventory.cat_locks");
    test::mouseClick(page->subcategoryChips()[1]);
    // The photo box grows from 80 to 160 over 300 ms.
    page->setPhoto(QByteArray("jpeg bytes"));
    // Half-way through the 300 ms the width lies well between the two ends, which shows that it
    // grows and does not jump. Another 170 ms makes 320 in total, past the end, so it stands at
    // 160.
    clock->advance(150);
    EXPECT_GT(page->photoBox()->width(), 90);
    EXPECT_LT(page->photoBox()->width(), 150);
    clock->advance(170);
    EXPECT_EQ(page->photoBox()->width(), 160);
    page->nameField()->setText("  Garage remote ");
    page->skuField()->setText(" ");
    page->quantityField()->setText("3");
    // A decimal comma is read like a point, so "4,50" becomes 4.5.
    page->unitCostField()->setText("4,50");
    page->criticalField()->setText("");
    page->locationField()->setText("Shelf B2");
    EXPECT_EQ(page->headerName()->text(), "Garage remote");
    detach(page->submit(), page, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return !ended.empty(); }));
    ASSERT_TRUE(ended[0].has_value());
    const InboundItemDraft& line = *ended[0];
    EXPECT_EQ(line.name, "Garage remote");
    // Blanks alone in an optional field come back as no value and not as an empty text. The same
    // goes for the price and the notes, which were not touched, while an emptied critical quantity
    // falls back to 5.
    EXPECT_FALSE(line.sku.has_value());
    EXPECT_EQ(line.quantity, 3);
    EXPECT_DOUBLE_EQ(line.unitCost, 4.5);
    EXPECT_FALSE(line.price.has_value());
    EXPECT_EQ(line.criticalQuantity, 5);
    EXPECT_EQ(line.category, "inventory.cat_locks");
    EXPECT_EQ(line.subcategory, "Padlocks");
    EXPECT_EQ(line.location, "Shelf B2");
    EXPECT_FALSE(line.notes.has_value());
    EXPECT_EQ(line.imageBytes, QByteArray("jpeg bytes"));
    // A hand-typed line has no link to stock yet, as the item it describes does not exist there.
    EXPECT_FALSE(line.inventoryId.has_value());
    EXPECT_EQ(line.purchaseBasis, page->purchaseBasis());
}

// Shipping and the order lines stand on the left, the order's information, its status and
// notes on the right. The custom carrier input opens inside the shipping section and the lines
// inside theirs, and Tab still finishes the left column first.
TEST_F(InboundFormTest, TheSectionsStandInTwoColumnsAndTabKeepsToThem) {
    InboundOrderFormScreen* f = openForm();
    const auto part = [f](const QString& name) { return f->findChild<QWidget*>(name); };
    const QList<QWidget*> left{f->trackingField(), part(InboundFormTourKeys::carrier),
                               part(InboundFormTourKeys::expectedDate), part(InboundFormTourKeys::items)};
    const QList<QWidget*> right{f->orderNumberField(), f->supplierField(), part(InboundFormTourKeys::status),
                                f->notesField()};
    // The two buttons are checked for their column alone and are not part of the top-to-bottom
    // list.
    test::expectFormColumns(f, left + QList<QWidget*>{f->stockButton(), f->manualButton()}, right);
    test::expectTopToBottom(left);
    test::expectTopToBottom(right);
    test::expectTabStaysInColumns(f);

    EXPECT_FALSE(f->customCarrierField()->isVisible());
    f->selectCarrier(QStringLiteral("Other"));
    nextManual = draft(4.50, 19, "net", 2);
    test::mouseClick(f->manualButton());
    ASSERT_TRUE(waitUntil([&] { return f->form().lines().size() == 1; }));
    settle();
    EXPECT_TRUE(f->customCarrierField()->isVisible());
    test::expectTopToBottom(
        {part(InboundFormTourKeys::carrier), f->customCarrierField(), part(InboundFormTourKeys::expectedDate)});
    // Looked up after the line has been added, since an empty list has no plus button.
    QWidget* plus = part(QStringLiteral("inboundLinePlus"));
    ASSERT_TRUE(plus);
    test::expectFormColumns(f, {f->customCarrierField(), plus}, f->statusChips());
    // Run a second time because the carrier input and the line's buttons are new stops for Tab,
    // and each has to fit into the left column's sequence.
    test::expectTabStaysInColumns(f);
}

// The hand-typed item page: category, basic information and quantity and cost on the left,
// location and notes on the right; another category's subcategories open in its section.
TEST_F(InboundFormTest, TheHandTypedItemPageStandsInTwoColumnsAndTabKeepsToThem) {
    ManualItemDeps d;
    d.stock = inbound().inventory();
    d.structure = [] {
        return std::vector<InventoryCategory>{{"inventory.cat_keys", {}}, {"inventory.cat_locks", {"Deadbolts"}}};
    };
    d.moduleOn = [](const QString&) { return true; };
    auto* page = new ManualInboundItemScreen(d);
    layout->addWidget(page);
    page->show();
    settle();
    ASSERT_EQ(page->categoryChips().size(), 2);
    const QList<QWidget*> left{page->categoryChips()[0], page->nameField(),  page->skuField(),
                               page->quantityField(),    page->priceField(), page->criticalField()};
    const QList<QWidget*> right{page->locationField(), page->notesField()};
    // The unit cost is checked for its column but kept out of the top-to-bottom list.
    test::expectFormColumns(page, left + QList<QWidget*>{page->unitCostField()}, right);
    test::expectTopToBottom(left);
    test::expectTopToBottom(right);
    test::expectTabStaysInColumns(page);

    // The first category is the one chosen at the start and has no subcategories, so the row of
    // chips is empty until the other is tapped.
    EXPECT_TRUE(page->subcategoryChips().isEmpty());
    test::mouseClick(page->categoryChips()[1]);
    settle();
    ASSERT_EQ(page->subcategoryChips().size(), 1);
    // The subcategory chip has to come between the categories and the name. That shows it opens
    // inside its own section and not at the end of the column.
    test::expectTopToBottom({page->categoryChips()[1], page->subcategoryChips()[0], page->nameField()});
    test::expectFormColumns(page, page->categoryChips() + page->subcategoryChips(), right);
    test::expectTabStaysInColumns(page);
}

TEST_F(InboundFormTest, TypedLinesThatStockAlreadyHoldsAreRefused) {
    exec("INSERT INTO inventory (id, user_id, name, search_name, sku, quantity, updated_at, created_at) "
         "VALUES ('i1', ?, 'Blank Key', ?, 'BK-1', 3, 's0', 's0')",
         {userId, searchNameOf("Blank Key")});
    // A deleted item that still has its row. Its name and SKU would both match the case below, so
    // the deletion mark alone decides.
    exec("INSERT INTO inventory (id, user_id, name, search_name, sku, quantity, updated_at, created_at, deleted_at) "
         "VALUES ('i2', ?, 'Old part', ?, 'OP-9', 0, 's0', 's0', 's1')",
         {userId, searchNameOf("Old part")});
    struct Case {
        const char* name;
        std::optional<QString> sku;
        bool duplicate;
    };
    const Case cases[] = {
        {"blank key", std::nullopt, true},                 // case aside
        {"Blank   Key", std::nullopt, true},               // a run of blanks counts as one
        {"Something else", QStringLiteral("bk-1"), true},  // the SKU, case aside
        {"Something else", QStringLiteral(""), false},     // an empty SKU never matches
        {"Old part", QStringLiteral("OP-9"), false},       // deleted items do not count
        {"Blank Keys", std::nullopt, false},
    };
    const InventoryRepo stock = inbound().inventory();
    for (const Case& c : cases)
        EXPECT_EQ(await(isDuplicateInventoryItem(stock, QString::fromLatin1(c.name), c.sku)), c.duplicate) << c.name;

    // Through the form: the line is not added.
    InboundOrderFormScreen* f = openForm();
    InboundItemDraft line = draft(2, std::nullopt, "net");
    line.name = QStringLiteral("BLANK KEY");
    nextManual = line;
    test::mouseClick(f->manualButton());
    // The wait is for the notice, since the check reads the database and ends later than the tap.
    // Looking at the lines right away would find none in either case.
    ASSERT_TRUE(waitUntil([&] { return f->duplicateShown(); }));
    EXPECT_TRUE(f->form().lines().empty());
    nextManual = draft(2, std::nullopt, "net");  // "Key blank": not in stock
    test::mouseClick(f->manualButton());
    ASSERT_TRUE(waitUntil([&] { return f->form().lines().size() == 1; }));

    // Nobody signed in: nothing counts as a duplicate.
    await(client->signOut());
    // Name and SKU both match the item in stock, so the missing user alone makes the answer false.
    EXPECT_FALSE(await(isDuplicateInventoryItem(stock, QStringLiteral("Blank Key"), QStringLiteral("BK-1"))));
}

TEST_F(InboundScreensTest, StockTilesColourTheStockLevelAndDimEmptyItemsUnlessPicking) {
    struct Case {
        qint64 quantity;
        qint64 critical;
        QColor colour;
    };
    // Zero is red whatever the critical quantity is, even at -1, where comparing alone would call
    // it well stocked. Other amounts are amber up to and including the critical quantity, so 5 of
    // 5 still warns, and green above it. A negative stock of -2 is amber, so the red is for
    // exactly zero.
    const Case cases[] = {
        {3, 5, QColor(0xF59E0B)}, {5, 5, QColor(0xF59E0B)},  {3, 2, QColor(0x10B981)},
        {0, 5, QColor(0xEF4444)}, {0, -1, QColor(0xEF4444)}, {-2, 5, QColor(0xF59E0B)},
    };
    for (const Case& c : cases) {
        InventoryItem item;
        item.name = QStringLiteral("Key blank");
        item.quantity = c.quantity;
        item.criticalQuantity = c.critical;
        StockItemTile tile(item, {});
        EXPECT_EQ(tile.quantityColor(), c.colour) << c.quantity << "/" << c.critical;
    }
    InventoryItem empty;
    empty.name = QStringLiteral("Remote shell");
    empty.quantity = 0;
    int taps = 0;
    // The two tiles differ in the last argument alone: false for the ordinary list, where an empty
    // item is dimmed, and true for picking, where it is shown in full.
    auto* dimmed = new StockItemTile(
        empty, [&] { ++taps; }, false);
    auto* picking = new StockItemTile(
        empty, [&] { ++taps; }, true);
    layout->addWidget(dimmed);
    layout->addWidget(picking);
    settle();
    EXPECT_TRUE(dimmed->dimmed());
    EXPECT_TRUE(dimmed->graphicsEffect());
    EXPECT_FALSE(picking->dimmed());
    EXPECT_FALSE(picking->graphicsEffect());
    // A dimmed item still reacts to a tap.
    QTest::mouseClick(dimmed->card()->surface(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // No category reads as "Other", a category the user named is shown as typed, and a built-in
    // key is translated.
    EXPECT_EQ(stockCategoryText(""), "Other");
    EXPECT_EQ(stockCategoryText("My shelf"), "My shelf");
    EXPECT_EQ(stockCategoryText("inventory.cat_keys"), enText("inventory.cat_keys"));
}

// Stock costs are kept net, so the sheet has to convert them when the line starts gross: 10.00 at
// 20 % shows 12.00. Without an item the default basis and the first of the given rates are used,
// 10.00 x 1.19 = 11.90.
TEST(InboundFormRules, APickedStockItemStartsOnItsOwnBasisAndRate) {
    InventoryItem gross;
    gross.purchaseBasis = QStringLiteral("gross");
    gross.purchaseTaxRate = 20;
    InventoryItem net;
    net.purchaseTaxRate = 7;
    struct Case {
        const char* name;
        std::optional<InventoryItem> item;
        const char* basis;
        double rate;
        double cost;
    };
    const Case cases[] = {
        {"a gross item shows its net cost gross", gross, "gross", 20, 12.00},
        {"a net item keeps its cost", net, "net", 7, 10.00},
        {"a missing item takes the default basis and first rate", std::nullopt, "gross", 19, 11.90},
    };
    for (const Case& c : cases) {
        const InboundStockDefaults d = inboundStockDefaults(c.item, 10.00, QStringLiteral("gross"), {19, 7}, 2);
        EXPECT_EQ(d.basis, c.basis) << c.name;
        EXPECT_DOUBLE_EQ(d.rate, c.rate) << c.name;
        EXPECT_NEAR(d.cost, c.cost, 1e-9) << c.name;
    }
    // Neither an item nor any rate to choose from: the rate is 0, and the empty list must not be
    // read at its first place.
    EXPECT_DOUBLE_EQ(inboundStockDefaults(std::nullopt, 5, "net", {}, 2).rate, 0);
    // An empty or unreadable quantity counts as one piece, but a typed 0 stays 0, so it is not
    // turned into an order for one without the user's knowledge.
    EXPECT_EQ(inboundPickedQuantity(""), 1);
    EXPECT_EQ(inboundPickedQuantity("x"), 1);
    EXPECT_EQ(inboundPickedQuantity("0"), 0);
    EXPECT_EQ(inboundPickedQuantity(" 4 "), 4);
}

TEST_F(InboundFormTest, ALineFromStockIsAddedOnTheOrdersBasisAndReceivedIntoThatItem) {
    stockItem("s1", 5);
    QStringList sheets;
    // The stock page and the quantity sheet answered; the page's map carries the item's prices.
    auto deps = formDeps();
    deps.pickStock = [](QWidget*) -> QCoro::Task<std::optional<QVariantMap>> {
        // The picked item arrives as a map. Values the item does not have are present as empty
        // variants, which must be read as missing and not as 0 or an empty text.
        co_return QVariantMap{{"id", "s1"},       {"name", "Blank key"},    {"sku", "BK-1"},
                              {"costPrice", 2.0}, {"sellingPrice", 7.5},    {"price2", QVariant()},
                              {"currentQty", 5},  {"imageUrl", QVariant()}, {"taxRate", QVariant()}};
    };
    deps.quantityCost = [&sheets](QWidget*, InventoryItem item,
                                  InboundStockEntry start) -> QCoro::Task<std::optional<InboundStockEntry>> {
        // Notes what the sheet would have opened with and returns the entry untouched, like a user
        // who confirms at once.
        sheets << item.name + " " + QString::number(item.quantity) + " " + start.costText;
        co_return start;
    };
    deps.defaultBasis = [] { return QStringLiteral("gross"); };
    auto* f = new InboundOrderFormScreen(std::nullopt, deps);
    layout->addWidget(f);
    f->show();
    ASSERT_TRUE(waitUntil([&] { return f->ready(); }));
    test::mouseClick(f->stockButton());
    ASSERT_TRUE(waitUntil([&] { return f->form().lines().size() == 1; }));
    // The stock item is net at 2.00 with no rate of its own: the first of the user's rates applies.
    ASSERT_EQ(sheets.size(), 1);
    // Just the name and the stock are compared here; the cost text that follows depends on the
    // user's rates.
    EXPECT_TRUE(sheets[0].startsWith("Blank key 5 ")) << sheets[0].toStdString();
    const InboundItemDraft& line = *f->form().lines()[0];
    EXPECT_EQ(line.inventoryId, QStringLiteral("s1"));
    EXPECT_EQ(line.name, QStringLiteral("Blank key"));
    EXPECT_EQ(line.sku.value_or(QString()), QStringLiteral("BK-1"));
    EXPECT_DOUBLE_EQ(line.price.value_or(-1), 7.5);
    EXPECT_EQ(line.quantity, 1);  // left empty: one
    EXPECT_EQ(line.purchaseBasis, f->form().orderBasis("gross"));
    f->supplierField()->setText("Keyline");
    test::mouseClick(f->statusChips()[0]);
    test::mouseClick(f->saveButton());
    ASSERT_TRUE(waitUntil([&] { return events.contains("form closed"); }));
    const std::vector<InboundOrder> orders = await(inbound().fetchOrders());
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(orders[0].items.size(), 1u);
    EXPECT_EQ(orders[0].items[0].inventoryId, QStringLiteral("s1"));
    await(inbound().receiveOrder(orders[0].id));
    // The stock of s1 goes from 5 to 6, so the link to the item survived the save and the receipt,
    // and the quantity went to that item.
    EXPECT_EQ(stockOf("s1"), 6);
}

// The sheet's choices describe the price the user typed and belong to that one line. The order's
// basis still decides how the line is stored, and the stock item must not change at all.
TEST_F(InboundFormTest, TheStockSheetsBasisAndRateAreForItsLineOnly) {
    // A net item at 10.00 with 20 %: the sheet starts net; the user says the typed 12 is gross.
    stockItem("s1", 5);
    exec("UPDATE inventory SET cost_price = 10.0, purchase_basis = 'net', purchase_tax_rate = 20 WHERE id = 's1'");
    auto deps = formDeps();
    // Only the choice of the item is replaced. The quantity sheet is the real one, so its fields
    // and basis choices are operated below.
    deps.pickStock = [](QWidget*) -> QCoro::Task<std::optional<QVariantMap>> {
        co_return QVariantMap{{"id", "s1"},        {"name", "Blank key"},  {"sku", "BK-1"},
                              {"costPrice", 10.0}, {"sellingPrice", 20.0}, {"currentQty", 5}};
    };
    struct Case {
        const char* name;
        const char* orderBasis;  // of the order's first line; the sheet's own choice below
        const char* sheetBasis;
        std::optional<double> sheetRate;  // a rate chip tapped on the sheet
        const char* typed;
        double lineCost;
        const char* lineBasis;
        double lineRate;
    };
    // In the second case 12 is typed as gross at 20 % on a net order and stored as 12 / 1.20 =
    // 10.00 net. In the third sheet and order are both gross, so 11 stays as typed and just the
    // rate of 10 goes with it.
    const Case cases[] = {
        {"left as it starts", "net", nullptr, std::nullopt, "10", 10.00, "net", 20},
        {"gross typed on a net order: aligned to net", "net", "gross", std::nullopt, "12", 10.00, "net", 20},
        {"gross at another rate on a gross order: kept as typed", "gross", "gross", 10.0, "11", 11.00, "gross", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture takes a copy of the text, so the callback holds its own value for as long as
        // the form keeps it.
        deps.defaultBasis = [b = QString::fromLatin1(c.orderBasis)] { return b; };
        auto* f = new InboundOrderFormScreen(std::nullopt, deps);
        layout->addWidget(f);
        f->show();
        ASSERT_TRUE(waitUntil([&] { return f->ready(); }));
        test::mouseClick(f->stockButton());
        PurchaseBasisEditor* basis = nullptr;
        // Waits for the editor inside the sheet and not just for the sheet, and keeps the pointer
        // it finds for the steps below.
        ASSERT_TRUE(waitUntil([&] {
            BottomSheet* s = topSheet(window.get());
            return s && (basis = s->findChild<PurchaseBasisEditor*>("inboundStockBasis")) != nullptr;
        }));
        BottomSheet* sheet = topSheet(window.get());
        settle();
        auto* cost = sheet->findChild<FormTextField*>("inboundStockCost");
        ASSERT_NE(cost, nullptr);
        // Holds in the third case as well, where the order is gross: the sheet starts on the
        // item's own basis, so the stock's cost appears unconverted.
        EXPECT_EQ(parseAmount(cost->text()).value_or(-1), 10.0) << "the stock's net cost on a net item";
        if (c.sheetBasis)
            for (BasisChoice* seg : basis->segments())
                if (seg->property("basis").toString() == c.sheetBasis) test::mouseClick(seg);
        settle();
        // The rate is tapped after the basis and the events are settled between them, so the chips
        // are read in the state the first choice leaves behind.
        if (c.sheetRate)
            for (BasisChoice* chip : basis->chips())
                if (chip->property("rate").toDouble() == *c.sheetRate) test::mouseClick(chip);
        settle();
        cost->setText(QString::fromLatin1(c.typed));
        sheet->findChild<FormTextField*>("inboundStockQuantity")->setText("3");
        // A null sheetBasis means the basis was left alone. It is replaced by "" first, because a
        // string_view must not be made from a null pointer.
        if (std::string_view(c.sheetBasis ? c.sheetBasis : "") == "gross") {
            EXPECT_FALSE(basis->previewText().isEmpty()) << "the net of the typed gross cost is shown";
        }
        test::mouseClick(sheet->findChild<QWidget*>("primaryAction"));
        ASSERT_TRUE(waitUntil([&] { return f->form().lines().size() == 1; }));
        const InboundItemDraft& line = *f->form().lines()[0];
        EXPECT_EQ(line.quantity, 3);
        EXPECT_NEAR(line.unitCost, c.lineCost, 1e-9);
        EXPECT_EQ(line.purchaseBasis, c.lineBasis);
        EXPECT_DOUBLE_EQ(line.purchaseTaxRate.value_or(-1), c.lineRate);
        // The stock item keeps its own basis and rate.
        EXPECT_EQ(firstCell("SELECT purchase_basis || ' ' || purchase_tax_rate FROM inventory WHERE id = 's1'"),
                  "net 20.0");
        delete f;
        settle(30);
    }
}

// Sends the header a drag with made-up times. It closes on either of two conditions, a distance of
// more than 80 px or a speed of more than 700 px/s at release, and each case meets one, or just
// misses.
TEST_F(InboundScreensTest, TheTimeSheetHeaderClosesOnAFarOrFastDownwardDrag) {
    struct Move {
        double dy;
        quint64 ms;  // after the previous event
    };
    struct Case {
        const char* name;
        std::vector<Move> moves;
        quint64 releaseAfter;
        bool closes;
    };
    // 60 px at 100 px/s meets neither limit; 90 px is far enough; 30 px at 1500 px/s is fast
    // enough. Going 60 down and 45 back leaves 15 px, so the distance counts from the start and
    // not along the way. In the last case 300 ms without movement use up the speed of the flick.
    const Case cases[] = {
        {"60 px slowly stays", {{20, 200}, {20, 200}, {20, 200}}, 10, false},
        {"90 px slowly closes", {{30, 300}, {30, 300}, {30, 300}}, 10, true},
        {"a quick short flick closes", {{15, 10}, {15, 10}}, 5, true},
        {"down and back up stays", {{60, 400}, {-45, 400}}, 10, false},
        {"a flick held still before release stays", {{15, 10}, {15, 10}}, 300, false},
    };
    for (const Case& c : cases) {
        int closed = 0;
        auto* header = new TimeSheetHeader({new QLabel(QStringLiteral("now"))}, [&] { ++closed; });
        header->resize(300, 80);
        layout->addWidget(header);
        header->show();
        QPointF at(150, 20);
        quint64 t = 1000;
        // Builds the event as Qt would deliver it: a move has no button of its own but the left
        // one held, and at release none is held any more.
        auto send = [&](QEvent::Type type) {
            QMouseEvent e(type, at, header->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            // The time comes from the case and not from the clock, so the measured speed is the
            // same on a slow machine.
            e.setTimestamp(t);
            QCoreApplication::sendEvent(header, &e);
        };
        send(QEvent::MouseButtonPress);
        for (const Move& m : c.moves) {
            at.ry() += m.dy;
            t += m.ms;
            send(QEvent::MouseMove);
        }
        t += c.releaseAfter;
        send(QEvent::MouseButtonRelease);
        EXPECT_EQ(closed, c.closes ? 1 : 0) << c.name;
        // The header has to be back in place after every release, whether the sheet closed or not.
        EXPECT_EQ(header->dragDistance(), 0) << c.name;
        delete header;
    }
    // Both limits are exclusive: exactly 80 px at exactly 700 px/s stays open. Beyond that one of
    // them is enough, with the other at 0.
    EXPECT_FALSE(SwipeDownToClose::closes(80, 700));
    EXPECT_TRUE(SwipeDownToClose::closes(80.5, 0));
    EXPECT_TRUE(SwipeDownToClose::closes(0, 701));
}

}  // namespace
}  // namespace qw
