// A record's history on screen: the entry tile (look, actor line, hover, details sheet), the
// recent-history section and the full-history sheet with its drag.
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/focus_ring.h"
#include "ui/history/history_text.h"
#include "ui/history/history_tile.h"
#include "ui/sheet_drag_handle.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// Builds history entries by hand, puts the widgets that show them into the fixture's window and
// checks what they display and how they react to pointer, wheel and drag. Sheets and animations
// run on the fixture's clock, so a test has to advance or settle it before it looks at a result.
// The three fixtures build on each other: the tile helpers serve the section tests, and both serve
// the sheet tests. Entries made here share one fixed local time, which is why the order of a list
// alone decides which entry counts as the latest.
HistoryEntry entry(const QString& type, std::optional<QString> details = std::nullopt,
                   std::optional<QString> name = std::nullopt, std::optional<QString> email = std::nullopt) {
    return HistoryEntry{
        type, std::move(details), std::move(name), std::move(email), Instant::local(2024, 3, 5, 14, 7, 9), {}};
}

// An entry as a history table gives it: a note and the decoded details column.
HistoryEntry entryWithDetails(const QString& type, std::optional<QString> note, std::optional<Json> details) {
    // The note becomes the entry's details text while the decoded column goes to detailsObject, so
    // a test can give the two different amounts and see which one is read.
    HistoryEntry e = entry(type, std::move(note));
    e.detailsObject = std::move(details);
    return e;
}

// Only "payment" has a style, so any other type takes the tile's fallback look. The title callback
// must cope with a value that is no object or has no amount, and then gives "Paid ?"; an amount of
// 40 gives "Paid 40".
HistoryEntryStyles styles() {
    HistoryEntryStyles s;
    s.insert(QStringLiteral("payment"), {QStringLiteral("payment"), QColor(0x10B981), [](const Json& d) {
                                             return QStringLiteral("Paid ") +
                                                    (d.is_object() && d.contains("amount")
                                                         ? QString::number(d["amount"].get<int>())
                                                         : QStringLiteral("?"));
                                         }});
    return s;
}

class HistoryTileTest : public test::UiFixture {
protected:
    // Each call adds another tile at the same place in the window, which owns it as its parent, so
    // a test may compare several tiles without deleting them. An empty describe leaves the tile
    // with its general renderer.
    HistoryEntryTile* tile(const HistoryEntry& e, bool showDetails, HistoryDescribe describe = {},
                           HistoryTileLook look = {}) {
        auto* t = new HistoryEntryTile(e, styles(), std::move(describe), showDetails, look, window.get());
        t->setGeometry(20, 20, 500, t->sizeHint().height());
        t->show();
        clock->settle();
        return t;
    }
    // Lets the clock run before asking for the top sheet, so a sheet opened just before has its
    // final height. The result is null when nothing opened, which some tests expect.
    BottomSheet* openedSheet() {
        clock->advance(400);
        return topSheet(window.get());
    }
    static QString textOf(QWidget* root, const char* name) {
        auto* t = root->findChild<AppText*>(QString::fromLatin1(name));
        return t ? t->text() : QStringLiteral("<none>");
    }
    // Reads the accessible names, as the actor widgets are looked up by object name without
    // relying on their class. No match gives an empty list.
    static QStringList actorsIn(QWidget* root) {
        QStringList out;
        for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("historyActor"))) out << w->accessibleName();
        return out;
    }
    static QStringList textsIn(QWidget* root) {
        QStringList out;
        for (AppText* t : root->findChildren<AppText*>()) out << t->text();
        return out;
    }
};

TEST_F(HistoryTileTest, LookOfAnEntryFollowsItsStyleOrFallsBack) {
    HistoryEntryTile* styled = tile(entryWithDetails("payment", std::nullopt, Json{{"amount", 40}}), false);
    EXPECT_EQ(styled->icon(), "payment");
    EXPECT_EQ(styled->color(), QColor(0x10B981));
    EXPECT_EQ(styled->title(), "Paid 40");
    // The title reads the details column, never the note, even when the note looks like JSON.
    EXPECT_EQ(
        tile(entryWithDetails("payment", QStringLiteral(R"({"amount":7})"), Json{{"amount", 40}}), false)->title(),
        "Paid 40");
    // With no decoded details the callback finds no amount, although the note itself holds a 7.
    EXPECT_EQ(tile(entry("payment", QStringLiteral(R"({"amount":7})")), false)->title(), "Paid ?");

    // This type has no entry in styles(), so the icon and colour are the defaults and the raw type
    // serves as the title.
    HistoryEntryTile* plain = tile(entry("photo_added"), false);
    EXPECT_EQ(plain->icon(), "edit_note");
    EXPECT_EQ(plain->color(), QColor(0x2563EB));
    EXPECT_EQ(plain->title(), "photo_added");
    EXPECT_TRUE(textsIn(plain).contains("05/03/24 14:07:09"));
}

TEST_F(HistoryTileTest, ActorLineJoinsNameAndEmail) {
    const struct {
        std::optional<QString> name, email;
        std::optional<QString> line;
    } cases[] = {
        {std::nullopt, QStringLiteral("ada.love_lace@example.test"),
         QStringLiteral("Ada Love Lace - ada.love_lace@example.test")},
        {QStringLiteral(""), QStringLiteral("bo@example.test"), QStringLiteral("Bo - bo@example.test")},
        {QStringLiteral("Tomás"), QStringLiteral(""), QStringLiteral("Tomás")},
        {QStringLiteral("Tomás"), QStringLiteral("t@example.test"), QStringLiteral("Tomás - t@example.test")},
        {QStringLiteral(""), std::nullopt, QStringLiteral("")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const HistoryEntry e = entry("x", std::nullopt, c.name, c.email);
        EXPECT_EQ(HistoryEntryTile::actorLineOf(e), c.line) << c.name.value_or("-").toStdString();
        HistoryEntryTile* t = tile(e, false);
        // An empty line and no line are different results: an empty name without an e-mail still
        // yields one actor widget with an empty text, and only nullopt yields none.
        EXPECT_EQ(actorsIn(t), c.line ? QStringList{*c.line} : QStringList{});
    }
}

// A screen may cap the note and name the author alone, with a person icon, below it; by default
// the note is whole and "name - e-mail" stands under the time.
TEST_F(HistoryTileTest, ALookCapsTheNoteAndNamesTheAuthorBelowIt) {
    // Eight lines are two more than the cap of six, so the capped text has to come out lower than
    // the whole one at the same width.
    const HistoryEntry e = entry("x", QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"), std::nullopt,
                                 QStringLiteral("ada.love_lace@example.test"));
    HistoryEntryTile* plain = tile(e, true);
    // Zero stands for no limit on the lines.
    EXPECT_EQ(plain->detailsText()->maxLines(), 0);
    EXPECT_EQ(actorsIn(plain), QStringList{"Ada Love Lace - ada.love_lace@example.test"});
    EXPECT_EQ(plain->personLine(), nullptr);

    HistoryEntryTile* capped = tile(e, true, {}, HistoryTileLook::cappedNoteWithPerson());
    EXPECT_EQ(capped->detailsText()->maxLines(), 6);
    EXPECT_LT(capped->detailsText()->heightForWidth(400), plain->detailsText()->heightForWidth(400));
    EXPECT_TRUE(actorsIn(capped).isEmpty());
    QWidget* person = capped->personLine();
    ASSERT_NE(person, nullptr);
    ASSERT_NE(person->findChild<IconView*>(), nullptr);
    EXPECT_EQ(person->findChild<IconView*>()->icon(), "person");
    // Both positions are mapped to the tile, since the two widgets need not share a parent and
    // their own coordinates could not be compared.
    EXPECT_GT(person->mapTo(capped, QPoint()).y(), capped->detailsText()->mapTo(capped, QPoint()).y());

    const struct {
        std::optional<QString> name, email;
        QString shown;  // empty: no person line
    } cases[] = {
        {QStringLiteral("Tomás"), QStringLiteral("t@example.test"), QStringLiteral("Tomás")},
        {QStringLiteral(""), QStringLiteral("first.second_third@example.test"), QStringLiteral("First Second Third")},
        {QStringLiteral(""), std::nullopt, QString()},
        {std::nullopt, std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        const HistoryEntry who = entry("x", std::nullopt, c.name, c.email);
        EXPECT_EQ(historyUserDisplayName(who), c.shown) << c.name.value_or("-").toStdString();
        HistoryEntryTile* t = tile(who, false, {}, HistoryTileLook::cappedNoteWithPerson());
        auto* line = t->findChild<QWidget*>(QStringLiteral("historyPerson"));
        EXPECT_EQ(line ? line->accessibleName() : QString(), c.shown);
        // A missing line and a line with an empty name look the same in the comparison above, so
        // the presence of the widget is checked on its own: nobody to name means no person line.
        EXPECT_EQ(t->personLine() != nullptr, !c.shown.isEmpty());
    }
}

TEST_F(HistoryTileTest, TapOpensTheDetailsSheetOnlyWhereDetailsAreHidden) {
    // In the raw string the two backslashes are a JSON escape for one, so the stored details hold
    // a backslash followed by n, which the renderer turns into a line break.
    const QString note = QStringLiteral(R"({"key":"k.x","namedArgs":{"details":"one\\ntwo"}})");
    HistoryEntryTile* shortTile =
        tile(entry("x", note, std::nullopt, QStringLiteral("ada.love_lace@example.test")), false);
    // With details hidden the tile builds no text for the note at all, so callers must expect null
    // here.
    EXPECT_EQ(shortTile->detailsText(), nullptr);
    test::mouseClick(shortTile->card()->surface());
    BottomSheet* sheet = openedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(textOf(sheet, "historyDetailsText"), describeHistoryText(note));
    // The sheet names the person without the e-mail.
    EXPECT_EQ(actorsIn(sheet), QStringList{"Ada Love Lace"});
    auto* body = qobject_cast<DraggableSheetBody*>(sheet->content());
    ASSERT_NE(body, nullptr);
    EXPECT_DOUBLE_EQ(body->fraction(), 0.5);
    auto* handle = sheet->findChild<SheetDragHandle*>();
    ASSERT_NE(handle, nullptr);
    // The bar is 40 wide and centred, 12 below the top of the handle: a handle 600 wide would put
    // it at x = 280.
    EXPECT_EQ(handle->bar(), QRectF((handle->width() - 40) / 2.0, 12, 40, 4));
    EXPECT_EQ(handle->height(), 28);
    // The panel has a whole number of pixels, so half of the window may be off by one.
    EXPECT_NEAR(sheet->panel()->height(), 0.5 * window->height(), 1);
    // The first sheet has to be gone before the second half of the test, which expects that a tap
    // leaves no sheet in the window.
    sheet->closeWithoutValue();
    clock->advance(400);

    HistoryEntryTile* fullTile = tile(entry("x", note), true);
    ASSERT_NE(fullTile->detailsText(), nullptr);
    EXPECT_EQ(fullTile->detailsText()->text(), "k.x\none\ntwo");
    test::mouseClick(fullTile->card()->surface());
    EXPECT_EQ(openedSheet(), nullptr);
}

// The note here is present but empty, which differs from nullopt; the sheet then shows the title
// instead of a blank text. Without a name or an e-mail it has no actor either.
TEST_F(HistoryTileTest, DetailsSheetWithoutDetailsShowsTheTitle) {
    HistoryEntryTile* t = tile(entry("payment", QString()), false);
    t->openDetailsSheet();
    BottomSheet* sheet = openedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(textOf(sheet, "historyDetailsText"), "Paid ?");
    EXPECT_TRUE(actorsIn(sheet).isEmpty());
}

TEST_F(HistoryTileTest, ScreenFormatterReplacesTheGeneralRenderer) {
    const QString note = QStringLiteral(R"({"key":"inventory.history_fields_updated","namedArgs":{"fields":)"
                                        R"("purchase_basis","details":"purchase_basis: net → gross"}})");
    HistoryEntryTile* own = tile(entry("x", note), true, [](const QString& n) { return inventoryHistoryNoteText(n); });
    EXPECT_EQ(own->noteText(note), inventoryHistoryNoteText(note));
    EXPECT_EQ(own->detailsText()->text(), inventoryHistoryNoteText(note));
    HistoryEntryTile* general = tile(entry("x", note), true);
    EXPECT_EQ(general->detailsText()->text(), describeHistoryText(note));
    // Guards the checks above: if both renderers gave the same text for this note, they could not
    // tell which one the tile had used.
    EXPECT_NE(describeHistoryText(note), inventoryHistoryNoteText(note));
}

// The first look at the scale falls in the middle of the animation, where it must lie strictly
// between 1.0 and 1.02; the second comes after 220 in all, when it has to be at its end value. The
// border takes the entry's own style colour at half opacity and returns to the palette's colour
// once the pointer leaves.
TEST_F(HistoryTileTest, HoverScalesTheTileAndColoursItsBorder) {
    HistoryEntryTile* t = tile(entry("payment"), false);
    SurfaceCard* card = t->card();
    EXPECT_DOUBLE_EQ(card->liftScale(), 1.0);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.0);
    test::hover(card, true);
    EXPECT_TRUE(card->hovered());
    clock->advance(100);
    EXPECT_GT(card->liftScale(), 1.0);
    EXPECT_LT(card->liftScale(), 1.02);
    clock->advance(120);
    EXPECT_DOUBLE_EQ(card->liftScale(), 1.02);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.5);
    EXPECT_EQ(card->borderColor(), withAlpha(QColor(0x10B981), 0.5));
    // The keyboard ring does not take the hover away.
    window->activateWindow();
    card->surface()->setFocus(Qt::TabFocusReason);
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    clock->advance(200);
    // Whether the surface gets the focus depends on the platform activating the window, so the
    // ring is checked only where it did.
    if (card->surface()->hasFocus()) {
        EXPECT_TRUE(card->focusHighlighted());
        EXPECT_DOUBLE_EQ(card->liftScale(), 1.02);
    }
    test::hover(card, false);
    clock->advance(220);
    EXPECT_DOUBLE_EQ(card->liftScale(), 1.0);
    EXPECT_EQ(card->borderColor(), Palette::border());
}

TEST_F(HistoryTileTest, TextWithLineBreaksTakesOneLinePerBreak) {
    AppText one(QStringLiteral("alpha beta"), AppTextStyles::bodySmall(), 0);
    AppText three(QStringLiteral("alpha\nbeta\ngamma"), AppTextStyles::bodySmall(), 0);
    // A block's height is rounded up once, so with a fractional line height (the app's own font) three
    // lines can come out up to 2 px short of three one-line blocks.
    EXPECT_NEAR(three.heightForWidth(400), 3 * one.heightForWidth(400), 2);
}

class HistorySectionTest : public HistoryTileTest {
protected:
    // An empty builder makes the section use its own tiles. The keys are plain sentences, which
    // come out on screen as they stand.
    RecentHistorySection* section(HistoryItemBuilder builder = {}) {
        RecentHistorySection::Options o;
        o.titleKey = QStringLiteral("Vehicle history");
        o.emptyKey = QStringLiteral("No history yet");
        o.sheetTitleKey = QStringLiteral("Full history");
        o.styles = styles();
        o.itemBuilder = std::move(builder);
        auto* s = new RecentHistorySection(o, window.get());
        s->setGeometry(0, 0, 600, 400);
        s->show();
        return s;
    }
    // Entry 0 comes first and is the one the section treats as the latest; the number in the note
    // lets a test tell the entries apart.
    static QList<HistoryEntry> entries(int n) {
        QList<HistoryEntry> list;
        for (int i = 0; i < n; ++i)
            list << entry(QStringLiteral("payment"), QStringLiteral("Entry %1").arg(i), QStringLiteral("Ada"));
        return list;
    }
};

TEST_F(HistorySectionTest, ShowsTheLatestEntryAndTheButtonForMore) {
    RecentHistorySection* s = section();
    // Until setEntries is called for the first time the section does not know whether there is any
    // history, so it shows a spinner and not the empty text.
    EXPECT_TRUE(s->waiting());
    EXPECT_NE(s->findChild<SpinnerView*>(), nullptr);

    const struct {
        std::optional<int> count;
        bool row, button, empty;
    } cases[] = {
        {3, true, true, false},  {1, true, false, false},
        {0, false, false, true}, {std::nullopt, false, false, true},  // an absent list counts as empty
        {2, true, true, false},
    };
    // The same section takes every count in turn, so each step also proves that the row, button or
    // empty text of the step before has been removed. Going from nullopt to 2 checks the way back
    // from empty.
    for (const auto& c : cases) {
        s->setEntries(c.count ? std::optional(entries(*c.count)) : std::nullopt);
        clock->settle();
        EXPECT_FALSE(s->waiting());
        EXPECT_EQ(s->findChild<SpinnerView*>(), nullptr);
        EXPECT_EQ(s->latestRow() != nullptr, c.row) << c.count.value_or(-1);
        EXPECT_EQ(s->fullHistoryButton() != nullptr, c.button) << c.count.value_or(-1);
        EXPECT_EQ(s->emptyText() != nullptr, c.empty) << c.count.value_or(-1);
        if (c.empty) {
            EXPECT_EQ(s->emptyText()->text(), "No history yet");
        }
        // Only one tile, the newest, ever shows in the section.
        EXPECT_EQ(s->findChildren<HistoryEntryTile*>().size(), c.row ? 1 : 0);
        if (c.row) {
            EXPECT_EQ(qobject_cast<HistoryEntryTile*>(s->latestRow())->entry().details, "Entry 0");
        }
    }
}

TEST_F(HistorySectionTest, ButtonOpensEveryEntryWithItsDetails) {
    RecentHistorySection* s = section();
    s->setEntries(entries(3));
    clock->settle();
    test::mouseClick(s->fullHistoryButton());
    BottomSheet* sheet = openedSheet();
    ASSERT_NE(sheet, nullptr);
    auto* list = qobject_cast<HistoryEntryList*>(sheet->content());
    ASSERT_NE(list, nullptr);
    // Stops the test on a wrong count, as the loop below indexes the rows up to 2.
    ASSERT_EQ(list->rows().size(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* t = qobject_cast<HistoryEntryTile*>(list->rows()[i]);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->showsDetails());
        EXPECT_EQ(t->detailsText()->text(), QStringLiteral("Entry %1").arg(i));
    }
    EXPECT_TRUE(textsIn(sheet).contains("Full history"));
    EXPECT_EQ(list->emptyText(), nullptr);
}

TEST_F(HistorySectionTest, ItemBuilderReplacesTheTileWithTheDetailsFlag) {
    // Records the details flag of each builder call, so both the number of calls and their order
    // can be checked.
    QList<bool> flags;
    RecentHistorySection* s = section([&](const HistoryEntry& e, bool details) -> QWidget* {
        flags << details;
        return new AppText(*e.details);
    });
    s->setEntries(entries(2));
    // Two entries but one call: only the latest is built for the section, without details, and
    // this happens within setEntries, before the clock moves.
    EXPECT_EQ(flags, QList<bool>{false});
    EXPECT_EQ(qobject_cast<AppText*>(s->latestRow())->text(), "Entry 0");
    s->openFullHistory();
    BottomSheet* sheet = openedSheet();
    ASSERT_NE(sheet, nullptr);
    // Opening the full history adds one call per entry, now with details; the row in the section
    // is not built again.
    EXPECT_EQ(flags, (QList<bool>{false, true, true}));
    EXPECT_EQ(sheet->findChildren<HistoryEntryTile*>().size(), 0);
}

class HistoryListSheetTest : public HistorySectionTest {
protected:
    // Also stores the sheet for panelShare() and the closing checks. The result is null when no
    // sheet opened or it holds something else, so a test has to assert it before going on.
    HistoryEntryList* open(int count) {
        HistoryEntryList::Options o;
        o.entries = entries(count);
        o.titleKey = QStringLiteral("Full history");
        o.emptyKey = QStringLiteral("No history yet");
        o.styles = styles();
        HistoryEntryList::show(o, window.get());
        sheet = openedSheet();
        return sheet ? qobject_cast<HistoryEntryList*>(sheet->content()) : nullptr;
    }
    // Qt counts 120 units for one wheel notch. Positive notches turn the wheel up, towards the
    // start of the list, and negative ones down.
    void wheel(QWidget* viewport, int notches) {
        QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &e);
        clock->settle();
    }
    // Needs a sheet from open(). The cast keeps the division from being done in whole numbers,
    // which would give 0 for any panel lower than the window.
    double panelShare() const { return double(sheet->panel()->height()) / window->height(); }
    BottomSheet* sheet = nullptr;
};

TEST_F(HistoryListSheetTest, EmptyListShowsTheEmptyText) {
    HistoryEntryList* list = open(0);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->emptyText(), nullptr);
    EXPECT_EQ(list->emptyText()->text(), "No history yet");
    EXPECT_TRUE(list->rows().isEmpty());
}

TEST_F(HistoryListSheetTest, DragMovesBetweenHalfAndNinetyFivePercentAndClosesAtTheBottom) {
    HistoryEntryList* list = open(1);
    ASSERT_NE(list, nullptr);
    EXPECT_DOUBLE_EQ(list->fraction(), 0.7);
    EXPECT_NEAR(panelShare(), 0.7, 0.002);
    // No snapping: the sheet stays where the drag leaves it.
    list->dragBy(-100);
    list->endDrag();
    clock->settle();
    // Dragging up by 100 adds a tenth, so a pixel here is worth 0.001 of the height: 0.7 + 0.1 =
    // 0.8.
    EXPECT_NEAR(list->fraction(), 0.8, 1e-9);
    EXPECT_NEAR(panelShare(), 0.8, 0.002);
    list->dragBy(-1000);
    list->endDrag();
    // The request goes far past the limit, and the share stops at 0.95. The next drag counts from
    // there and not from the overshoot: 0.95 - 0.3 = 0.65.
    EXPECT_DOUBLE_EQ(list->fraction(), 0.95);
    list->dragBy(300);
    list->endDrag();
    EXPECT_NEAR(list->fraction(), 0.65, 1e-9);
    EXPECT_FALSE(sheet->isClosing());
    // Below half of the window: closed.
    list->dragBy(200);
    // 0.65 - 0.2 would be 0.45, but the visible share stops at 0.5. The drag still has to remember
    // that it went lower, since the sheet closes when it ends.
    EXPECT_DOUBLE_EQ(list->fraction(), 0.5);
    list->endDrag();
    EXPECT_TRUE(sheet->isClosing());
}

TEST_F(HistoryListSheetTest, PointerDragOnTheHandleMovesTheSheet) {
    HistoryEntryList* list = open(1);
    ASSERT_NE(list, nullptr);
    const QPointF at(list->width() / 2.0, 8);
    test::mousePress(list, at);
    // A move carries no button of its own; the held left button is given in the set of pressed
    // buttons, which is what marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, at + QPointF(0, 400), list->mapToGlobal(at + QPointF(0, 400)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &move);
    test::mouseRelease(list, at + QPointF(0, 400));
    EXPECT_TRUE(sheet->isClosing());
}

TEST_F(HistoryListSheetTest, ListScrollsOnlyOnceTheSheetIsAtItsTallest) {
    HistoryEntryList* list = open(30);
    ASSERT_NE(list, nullptr);
    QScrollArea* scroll = list->scrollArea();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Without overflow the scroll bar would stay at 0 anyway and the checks below would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    int notches = 0;
    // The limit of 20 notches ends the loop if the sheet never reaches its full height; the check
    // after it then fails.
    while (list->fraction() < 0.95 && notches < 20) {
        wheel(scroll->viewport(), -1);
        ++notches;
        // The notch that reaches the limit is left out, as this test does not settle whether its
        // remainder may already scroll the list.
        if (list->fraction() < 0.95) {
            EXPECT_EQ(bar->value(), 0) << notches;
        }
    }
    EXPECT_DOUBLE_EQ(list->fraction(), 0.95);
    EXPECT_NEAR(panelShare(), 0.95, 0.002);
    wheel(scroll->viewport(), -2);
    EXPECT_GT(bar->value(), 0);
    EXPECT_DOUBLE_EQ(list->fraction(), 0.95);
    // Back up: the list returns to its top before the sheet shrinks, and a wheel never closes.
    const int scrolled = bar->value();
    wheel(scroll->viewport(), 1);
    EXPECT_DOUBLE_EQ(list->fraction(), 0.95);
    EXPECT_LT(bar->value(), scrolled);
    // Far more notches than needed: they first bring the list to its top, then shrink the sheet to
    // its lower limit of 0.5, where a drag this long would have closed it.
    wheel(scroll->viewport(), 40);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_DOUBLE_EQ(list->fraction(), 0.5);
    EXPECT_FALSE(sheet->isClosing());
}

}  // namespace
}  // namespace qw
