// The key detail blocks and the vehicle cards on their own: field rows, text lists, methods,
// tools, option statuses, the detail page's tab bar, the vehicle type icon.
#include "core/translations.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/vehicle_keys/key_detail_blocks.h"
#include "features/vehicle_keys/key_detail_tabs.h"
#include "features/vehicle_keys/key_pieces.h"
#include "features/vehicle_keys/vehicle_cards.h"
#include "features/vehicle_keys/vehicle_key_detail_screen.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "support/photo_bytes.h"
#include "support/qt_print.h"
#include "support/refusing_attachment_cache.h"
#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace qw::test {
namespace {

// How far a thumbnail's photo has faded in, as drawn (1 without a fade).
double photoOpacity(const KeyImageThumbnail& thumb) {
    // The cast gives null for an image without an effect and for an effect of another class, and
    // both count as fully opaque. The last thumbnail step, a failed load, needs exactly 1 from
    // here.
    auto* fade = thumb.image() ? qobject_cast<QGraphicsOpacityEffect*>(thumb.image()->graphicsEffect()) : nullptr;
    return fade ? fade->opacity() : 1.0;
}

Json parse(const char* text) { return Json::parse(text); }

// Collects the texts of the AppText widgets at any depth below w, hidden ones included, so a match
// proves that a text exists, not that it can be seen. A null widget gives an empty list.
QStringList textsIn(QWidget* w) {
    QStringList out;
    if (!w) return out;
    for (auto* t : w->findChildren<AppText*>()) out << t->text();
    return out;
}

// The window and the clock these tests use come from UiFixture. Cases declared with plain TEST run
// without either.
class KeyBlocksTest : public UiFixture {};

TEST_F(KeyBlocksTest, FieldRowsStripeBreakAtThreeSixtyAndShowWhatIsThere) {
    struct Case {
        std::optional<QString> value;
        bool block;
        bool missing;
    };
    // A value of spaces alone counts as missing, while " 12 " counts as given and keeps its
    // spaces. With no value at all the block decides: a widget in its place means nothing is
    // missing.
    const Case cases[] = {{QStringLiteral("   "), false, true},
                          {QStringLiteral(" 12 "), false, false},
                          {std::nullopt, true, false},
                          {std::nullopt, false, true}};
    for (const Case& c : cases) {
        KeyFieldRow row(KeyFieldEntry{QStringLiteral("Label"), c.value, c.block ? new QWidget : nullptr, "a.b"}, false);
        EXPECT_EQ(row.valueMissing(), c.missing);
        if (!c.missing && !c.block) {
            ASSERT_TRUE(row.valueText());
            EXPECT_EQ(row.valueText()->text(), QStringLiteral(" 12 "));  // shown unchanged
        }
        if (c.missing) {
            EXPECT_TRUE(textsIn(&row).contains(notSpecifiedText()));
        }
    }
    QList<KeyFieldEntry> entries;
    // Rows 0 to 4 make the pattern below start unstriped and alternate, so rows 1 and 3 are the
    // striped ones.
    for (int i = 0; i < 5; ++i) entries << KeyFieldEntry{QString::number(i), QStringLiteral("v"), nullptr, "x"};
    std::unique_ptr<QWidget> table(keyFieldTable(entries));
    QList<bool> striped;
    for (auto* r : table->findChildren<KeyFieldRow*>()) striped << r->striped();
    EXPECT_EQ(striped, (QList<bool>{false, true, false, true, false}));
    KeyFieldRow row(KeyFieldEntry{QStringLiteral("Label"), QStringLiteral("v"), nullptr, "x"}, false, window.get());
    // Shown before resizing because Qt holds back the resize event of a hidden widget until it is
    // shown, and the row could then still report its earlier layout.
    row.show();
    // 359 and 360 are the two sides of the limit: the last width with label and value stacked and
    // the first with them side by side.
    row.resize(359, 100);
    EXPECT_FALSE(row.sideBySide());
    row.resize(360, 100);
    EXPECT_TRUE(row.sideBySide());
}

// A number the base sent as text or as a yes/no is shown as not given; the rest of the record
// still shows.
TEST_F(KeyBlocksTest, ANumberOfAnotherKindShowsAsNotGiven) {
    // In the first record the year is text, so the vehicle line ends after the model, while the
    // numeric 4 slots still show. In the second the start year is a number and stays, the yes/no
    // end year is dropped, and "4" as text makes the slot row read as missing.
    const struct {
        const char* json;
        const char* vehicleLine;
        bool slotsMissing;
    } cases[] = {
        {R"({"make": "Seat", "model": "Leon", "year_from": "2015", "programming": {"key_slots": 4}})", "Seat · Leon",
         false},
        {R"({"make": "Seat", "model": "Leon", "year_from": 2015, "year_to": true, "programming": {"key_slots": "4"}})",
         "Seat · Leon · 2015", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const VehicleKeyRecord record(parse(c.json));
        std::unique_ptr<QWidget> summary;
        std::unique_ptr<QWidget> programming;
        // A value of the wrong kind must be passed over while the panel is built; an exception
        // here would lose the whole record for one bad field.
        ASSERT_NO_THROW(summary.reset(makeKeySummaryPanel(record, 240)));
        ASSERT_NO_THROW(programming.reset(makeKeyProgrammingTab(record)));
        // The list is searched for a whole string, so a leftover separator or a stray year after
        // the expected line makes this fail.
        EXPECT_TRUE(textsIn(summary.get()).contains(QString::fromUtf8(c.vehicleLine)));
        KeyFieldRow* slotRow = nullptr;
        for (auto* row : programming->findChildren<KeyFieldRow*>())
            if (row->path() == "programming.key_slots") slotRow = row;
        // Stops the test here when no row has the path, since the checks below dereference the
        // pointer.
        ASSERT_TRUE(slotRow);
        EXPECT_EQ(slotRow->valueMissing(), c.slotsMissing);
        if (!c.slotsMissing) {
            ASSERT_TRUE(slotRow->valueText());
            EXPECT_EQ(slotRow->valueText()->text(), "4");
        }
    }
}

TEST_F(KeyBlocksTest, TextListsNumberWhatRemainsAndPlaceholdersAreAskedFor) {
    // The text store is shared by the whole process, so texts loaded by an earlier test could
    // otherwise give the token below a meaning.
    VehicleKeyText::resetInstance();
    // Nothing was fetched: no token has a text, so lists drop every item.
    std::unique_ptr<QWidget> none(keyTextList({"ab_0000000001"}, true, true, "repair.instructions"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->property("fieldPath").toString(), QStringLiteral("repair.instructions"));
    EXPECT_TRUE(textsIn(none.get()).contains(notSpecifiedText()));
    // With both flags off, a list that loses all its items gives no widget rather than an empty
    // one, so callers must allow for a null pointer.
    EXPECT_EQ(keyTextList({"ab_0000000001"}, false, false, "repair.notes"), nullptr);
}

TEST(KeyBlocks, MethodsToolsAndOptionStatuses) {
    // Words are matched with their exact case and duplicates are kept: "OBD" and the number 4 drop
    // out, the two "obd" both stay, and five entries become three methods in their original order.
    const Json words = parse(R"(["eeprom", "OBD", "obd", "obd", 4])");
    const std::vector<ProgrammingMethod> m = programmingMethodsOf(&words);
    EXPECT_EQ(
        m, (std::vector<ProgrammingMethod>{ProgrammingMethod::eeprom, ProgrammingMethod::obd, ProgrammingMethod::obd}));
    // An object where a list belongs gives no tools, even though it looks like a single tool.
    const Json notList = parse(R"({"name": "X"})");
    EXPECT_TRUE(keyToolsOf(&notList).empty());
    // Entries that are not objects are skipped, so "bare" goes and two tools remain. The text
    // "true" is not a yes/no and leaves recommended off; the last object has no name but is kept
    // with an empty one.
    const Json tools = parse(R"([{"name": "X", "recommended": "true"}, "bare", {"features": ["cloning"]}])");
    const auto t = keyToolsOf(&tools);
    // Must hold before the entries are indexed. t[1] is the third entry of the JSON, because the
    // bare string between them was dropped.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, QStringLiteral("X"));
    EXPECT_FALSE(t[0].recommended);
    EXPECT_EQ(t[1].name, QString());
    EXPECT_EQ(keyToolCorrectionText(t[0]), QStringLiteral("X"));
    struct Case {
        std::optional<QString> status;
        const char* icon;
        bool line;
    };
    // Status words are case-sensitive: "PASSED" falls through to the same "remove" icon as no
    // status at all. The line flag is off for passed, failed and the fallback, and on for the
    // statuses in between.
    for (const Case& c :
         {Case{QStringLiteral("passed"), "check", false}, Case{QStringLiteral("failed"), "close", false},
          Case{QStringLiteral("mixed"), "change_history", true},
          Case{QStringLiteral("direct_program"), "swap_horiz", true},
          Case{QStringLiteral("can_be_unlocked"), "lock_open", true},
          Case{QStringLiteral("not_available"), "block", true},
          Case{QStringLiteral("not_recommended"), "thumb_down", true}, Case{QStringLiteral("PASSED"), "remove", false},
          Case{std::nullopt, "remove", false}}) {
        const auto s = keyOptionStatusStyle(c.status);
        EXPECT_EQ(s.icon, QString::fromLatin1(c.icon)) << c.status.value_or("none").toStdString();
        EXPECT_EQ(s.line, c.line) << c.status.value_or("none").toStdString();
    }
    // The status is left unset and the note holds only spaces. The blank note adds nothing, and
    // the text becomes the name, a separator and the label for untested. The expected label goes
    // through keyValueLabel, so the check does not depend on the wording of the current language.
    KeyOption o;
    o.name = QStringLiteral("89070");
    o.statusNote = QStringLiteral("  ");
    EXPECT_EQ(keyOptionCorrectionText(o),
              QStringLiteral("89070 · ") + keyValueLabel("test_status", QStringLiteral("untested")));
}

// Every tab keeps its label whole from the start of the bar; a bar narrower than its tabs
// scrolls sideways to the last one.
TEST_F(KeyBlocksTest, TheTabBarScrollsSidewaysWhenNarrow) {
    const struct {
        int width;
        bool scrolls;
    } cases[] = {{1000, false}, {200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The bar belongs to the window, so it is deleted at the end of the round; otherwise the
        // bar of the first width would still be there under the second.
        auto* bar = new KeyDetailTabBar(0, {}, window.get());
        bar->resize(c.width, bar->sizeHint().height());
        bar->show();
        clock->settle();
        const QList<QWidget*> tabs = bar->tabs();
        ASSERT_EQ(tabs.size(), 4);
        // x runs along the strip: after the first tab, a tab must begin exactly where the one
        // before it ended, so any gap or overlap fails. The first may start at most Spacing::sm
        // from the edge.
        int x = tabs[0]->x();
        EXPECT_LE(x, Spacing::sm);
        for (QWidget* t : tabs) {
            // A tab narrower than its size hint would have to cut its label, so the tabs may not
            // shrink to fit the bar.
            EXPECT_EQ(t->width(), t->sizeHint().width());
            EXPECT_EQ(t->x(), x);
            x += t->width();
        }
        // A maximum above zero means the tabs are wider than the visible part: expected at 200
        // pixels, not at 1000.
        EXPECT_EQ(bar->strip()->horizontalScrollBar()->maximum() > 0, c.scrolls);
        bar->strip()->ensureWidgetVisible(tabs.last(), 0, 0);
        // The tab moves with the scrolled content, so its own x() says nothing about what is
        // visible. Its rectangle is mapped into the bar before checking that it lies fully inside.
        const QRect last(tabs.last()->mapTo(bar, QPoint(0, 0)), tabs.last()->size());
        EXPECT_TRUE(bar->rect().contains(last));
        delete bar;
    }
}

TEST(VehicleCards, TheTypeIconFollowsTheFirstRuleThatMatches) {
    struct Case {
        const char* text;
        const char* icon;
    };
    // The order of the rules shows where several words match: "Mack truck bus" gets the truck
    // icon, not the bus one. "Toyota Corolla" gets the plain car.
    for (const Case& c : {Case{"Harley-Davidson Street", "two_wheeler"}, Case{"Mack truck bus", "local_shipping"},
                          Case{"Ford F-150", "local_shipping"}, Case{"Mercedes Sprinter", "airport_shuttle"},
                          Case{"Caravan", "airport_shuttle"}, Case{"Setra coach", "directions_bus"},
                          Case{"Toyota Corolla", "directions_car"}, Case{"Winnebago Motorhome", "rv_hookup"},
                          Case{"Hymer RV", "rv_hookup"}}) {
        EXPECT_EQ(vehicleTypeIcon(QString::fromLatin1(c.text)), QString::fromLatin1(c.icon)) << c.text;
    }
}

TEST_F(KeyBlocksTest, VehicleTilesShowWhatTheVehicleHas) {
    Vehicle v;
    v.make = QStringLiteral("Ford");
    v.model = QStringLiteral("Transit");
    v.licensePlate = QStringLiteral("ab-123");
    VehicleListCard card(v, {}, {});
    EXPECT_EQ(card.icon(), QStringLiteral("airport_shuttle"));  // the model holds the rule's word
    EXPECT_EQ(card.clientText(), QStringLiteral("-"));
    EXPECT_TRUE(card.hasPlate());
    EXPECT_FALSE(card.hasYear());
    Vehicle unknown;
    VehicleListCard blank(unknown, {}, {});
    EXPECT_EQ(blank.titleText(), translate("common.unknown"));
    VehiclePickTile pick(v, {});
    EXPECT_EQ(pick.title()->text(), QStringLiteral("Ford Transit"));
    ASSERT_TRUE(pick.plateBadge());
    // The plate was entered as "ab-123"; the badge shows it in capitals.
    EXPECT_TRUE(textsIn(pick.plateBadge()).contains(QStringLiteral("AB-123")));
    EXPECT_EQ(pick.colourText(), nullptr);
    // The same make and model now with a year and a colour but no plate: the title gains "(2019)"
    // and the badge is absent, not just empty.
    v.year = 2019;
    v.licensePlate.clear();
    v.color = QStringLiteral("Blue");
    VehiclePickTile second(v, {});
    EXPECT_EQ(second.title()->text(), QStringLiteral("Ford Transit (2019)"));
    EXPECT_EQ(second.plateBadge(), nullptr);
    EXPECT_EQ(second.accent(), pick.accent());  // same make, same colour
}

// The plate badge sits close to the texts, and a hovered tile changes its border and shadow
// but keeps its size.
TEST_F(KeyBlocksTest, APickTileKeepsItsPlateCloseAndItsSizeUnderThePointer) {
    Vehicle v;
    v.make = QStringLiteral("Ford");
    v.model = QStringLiteral("Transit");
    v.licensePlate = QStringLiteral("ab-123");
    auto* pick = new VehiclePickTile(v, {}, window.get());
    pick->setGeometry(0, 0, 420, 90);
    pick->show();
    clock->settle();
    ASSERT_TRUE(pick->plateBadge());
    const QWidget* texts = pick->title()->parentWidget();
    // The gap runs from the right edge of the text column to the left edge of the badge. Both x()
    // values must be relative to the same parent for this subtraction to mean anything, so
    // wrapping either widget in another container changes the result.
    EXPECT_EQ(pick->plateBadge()->x() - (texts->x() + texts->width()), 8);

    SurfaceCard* card = pick->card();
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.0);
    test::hover(card, true);
    // The hover change is animated, so the border and colour are read after the clock has moved
    // far enough for it to finish.
    clock->advance(300);
    EXPECT_TRUE(card->lifted());
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.5);
    EXPECT_EQ(card->borderColor(), withAlpha(pick->accent(), 0.5));
    // The hover feedback may not scale the card: the scale stays 1 while the border grows from 1
    // to 1.5.
    EXPECT_DOUBLE_EQ(card->liftScale(), 1.0);
    test::hover(card, false);
    clock->advance(300);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.0);
}

// The list card's client line: light grey in the dark theme, slate in the light one.
TEST_F(KeyBlocksTest, TheListCardsClientLineTakesTheSecondaryGreyOfEachTheme) {
    struct Case {
        ThemeMode mode;
        QRgb colour;
    };
    Vehicle v;
    v.make = QStringLiteral("Ford");
    v.clientName = QStringLiteral("Ann Lee");
    for (const Case& c : {Case{ThemeMode::dark, 0x94A3B8}, Case{ThemeMode::light, 0x64748B}}) {
        SCOPED_TRACE(themeModeText(c.mode).toStdString());
        // The theme is set before the card is built, so this checks the colours a new card picks,
        // not the recolouring of one already on screen.
        ThemeService::instance().setMode(c.mode);
        VehicleListCard card(v, {}, {});
        ASSERT_TRUE(card.clientLine());
        EXPECT_EQ(card.clientLine()->text(), QStringLiteral("Ann Lee"));
        // The table's colours carry no alpha byte. QColor built from a QRgb ignores alpha and is
        // opaque, so the comparison also demands an opaque text colour.
        EXPECT_EQ(card.clientLine()->style().color, QColor(c.colour));
        EXPECT_EQ(card.clientIcon()->color().current(), QColor(c.colour));
    }
}

// While the photo loads a small faint blue ring turns in the middle and the tile's placeholder
// stays unseen; the photo then fades in over 150 ms, and a photo that fails shows the badge at
// once.
TEST_F(KeyBlocksTest, AThumbnailShowsARingWhileLoadingThenFadesThePhotoIn) {
    // Declared before the thumbnails, so it is destroyed after them.
    RefusingAttachmentCache attachments;
    KeyImageThumbnail thumb(QStringLiteral("keys/a.jpg"), KeyType::smartKey, 116, 116, 12, window.get());
    thumb.show();
    ASSERT_TRUE(thumb.loadingRing());
    EXPECT_EQ(thumb.loadingRing()->size(), QSize(20, 20));
    EXPECT_EQ(thumb.loadingRing()->color(), withAlpha(QColor(0x2563EB), 0.4));
    struct Step {
        const char* name;
        std::function<void()> act;
        int ms;  // clock moved after the act
        bool ring;
        double low, high;  // bounds of the photo's opacity
        bool badge;
    };
    // The steps run in order on one thumbnail, so each starts from the state the last one left. At
    // 75 of 150 ms the photo must be partly in, with wide bounds that leave room for the easing
    // curve; 100 ms more makes 175, past the end, so the opacity must be exactly 1. A new source
    // drops it back to 0.
    const Step steps[] = {
        {"loading", [&] { thumb.image()->setSource(QStringLiteral("http://127.0.0.1:9/a.jpg")); }, 0, true, 0, 0,
         false},
        {"arrived",
         [&] {
             QImage photo(8, 8, QImage::Format_ARGB32);
             photo.fill(Qt::red);
             thumb.image()->setImageBytes(encodeImage(photo));
         },
         75, false, 0.2, 0.8, false},
        {"faded in", [] {}, 100, false, 1, 1, false},
        {"loading again", [&] { thumb.image()->setSource(QStringLiteral("http://127.0.0.1:9/b.jpg")); }, 0, true, 0, 0,
         false},
        {"failed", [&] { thumb.image()->setImageBytes("not an image"); }, 0, false, 1, 1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Steps with 0 ms leave the clock alone, so the ring, the opacity and the badge must be
        // right as soon as the act returns.
        if (step.ms) clock->advance(step.ms);
        // Asks whether the ring would show if the thumbnail did, so the answer does not depend on
        // the window being visible.
        EXPECT_EQ(thumb.loadingRing()->isVisibleTo(&thumb), step.ring);
        EXPECT_GE(photoOpacity(thumb), step.low);
        EXPECT_LE(photoOpacity(thumb), step.high);
        EXPECT_EQ(thumb.badge()->isVisibleTo(&thumb), step.badge);
    }
    // Without a photo path there is nothing to load, and the ring is not created at all.
    KeyImageThumbnail none(std::nullopt, KeyType::smartKey, 116, 116, 12);
    EXPECT_EQ(none.loadingRing(), nullptr);
}

// Three images give pages 0, 1 and 2, enough for a first page, a last page and one with neighbours
// on both sides.
VehicleKeyRecord threePhotos() {
    return VehicleKeyRecord(Json{{"key_type", "smart_key"}, {"images", Json::array({"a.jpg", "b.jpg", "c.jpg"})}});
}

// The pointer moving to `at` in the window as Qt tells the widgets: a Leave to each widget it
// leaves, innermost first, then an Enter to each it enters, outermost first.
void pointerTo(QWidget* window, QPoint at) {
    QList<QWidget*> under;
    // childAt gives the deepest visible child, or null where there is none, which leaves the list
    // empty. Walking up and prepending puts the outermost widget first; the window itself is left
    // out.
    for (QWidget* w = window->childAt(at); w && w != window; w = w->parentWidget()) under.prepend(w);
    const auto depth = [window](const QWidget* w) {
        int d = 0;
        for (; w && w != window; w = w->parentWidget()) ++d;
        return d;
    };
    // WA_UnderMouse is the memory between calls: it marks the widgets entered earlier. A widget on
    // both the old and the new path gets no event, so moving from a dot to the photos does not
    // make the gallery see a Leave and an Enter.
    QList<QWidget*> left;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->testAttribute(Qt::WA_UnderMouse) && !under.contains(w)) left << w;
    // Deeper widgets come first, so a child hears of the Leave before its parent. The stable sort
    // keeps widgets of equal depth in the order they were found.
    std::stable_sort(left.begin(), left.end(), [&](QWidget* a, QWidget* b) { return depth(a) > depth(b); });
    for (QWidget* w : left) {
        // The flag changes before the event is sent, so a handler that asks underMouse() already
        // gets the new answer.
        w->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
    for (QWidget* w : under) {
        if (w->testAttribute(Qt::WA_UnderMouse)) continue;
        w->setAttribute(Qt::WA_UnderMouse, true);
        const QPointF local = w->mapFrom(window, at);
        QEnterEvent enter(local, QPointF(at), w->mapToGlobal(local));
        QCoreApplication::sendEvent(w, &enter);
    }
}

// The arrows show while the pointer is over the photos, not over the page dots below them.
TEST_F(KeyBlocksTest, TheGalleryArrowsFollowThePointerOverThePhotosOnly) {
    auto* gallery = new KeyImageGallery(threePhotos(), 240, window.get());
    gallery->setGeometry(0, 0, 500, 300);
    gallery->show();
    clock->settle();
    const QWidget* box = gallery->findChild<QWidget*>(QStringLiteral("keyGalleryBox"));
    ASSERT_TRUE(box);
    ASSERT_EQ(gallery->dots().size(), 3);
    const QWidget* dot = gallery->dots()[1];
    struct Step {
        const char* name;
        QPoint at;  // in the window
        bool hovered;
        bool left, right;
    };
    // Starts from a known state, with no widget in the gallery marked as under the pointer. The
    // point lies beyond the gallery's 500 by 300 area.
    pointerTo(window.get(), QPoint(700, 900));
    // The points are taken after settling, when the layout has placed the dots and the photo box.
    // The gallery is on its first page, so even over the photos the left arrow stays hidden.
    const Step steps[] = {
        {"over the dots", dot->mapTo(window.get(), dot->rect().center()), false, false, false},
        {"over the photos", box->mapTo(window.get(), box->rect().center()), true, false, true},
        {"back over the dots", dot->mapTo(window.get(), dot->rect().center()), false, false, false},
        {"outside", QPoint(700, 900), false, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        pointerTo(window.get(), step.at);
        clock->advance(150);
        EXPECT_EQ(gallery->hovered(), step.hovered);
        EXPECT_EQ(gallery->leftArrow()->isVisible(), step.left);
        EXPECT_EQ(gallery->rightArrow()->isVisible(), step.right);
    }
}

// A drag of the pages turns them: the current page follows while the pointer moves, a fifth of
// a page is enough, a long drag lands on the nearest page, and the photo under the pointer is
// not opened. A plain click still opens it.
TEST_F(KeyBlocksTest, DraggingThePagesTurnsThem) {
    auto* gallery = new KeyImageGallery(threePhotos(), 240, window.get());
    gallery->setGeometry(0, 0, 500, 300);
    gallery->show();
    clock->settle();
    // A page takes 94 percent of the gallery's width: 470 of 500 pixels. The drag distances below
    // are multiples of this, so they must change together with the gallery's page fraction.
    const double pageW = 500 * 0.94;
    auto tapOf = [&](int page) -> QWidget* {
        for (QWidget* w : gallery->findChildren<QWidget*>(QStringLiteral("keyGalleryPageTap")))
            if (w->property("page").toInt() == page) return w;
        return nullptr;
    };
    auto viewers = [&] { return window->findChildren<PhotoViewerDialog*>().size(); };
    struct Case {
        int from;
        double pages;  // dragged forward (the pointer moving left), in pages
        int during;    // the current page before the release
        int to;
    };
    // From page 0, 0.1 of a page is 47 pixels, under the fifth (94), and springs back. 0.3 turns
    // to page 1 on release, though the nearest page during the drag is still 0. 1.6 rounds to 2.
    // From page 2, 0.25 back stands at 1.75, still page 2, and then lands on 1. The last case
    // pulls back from page 0, where there is no earlier page, and stays.
    const Case cases[] = {
        {0, 0.1, 0, 0}, {0, 0.3, 0, 1}, {0, 1.6, 2, 2}, {2, -0.25, 2, 1}, {1, -0.6, 0, 0}, {0, -0.5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.pages));
        gallery->goTo(c.from);
        clock->advance(200);
        ASSERT_EQ(gallery->currentPage(), c.from);
        // The press, the moves and the release all go to the tap area of the starting page, as Qt
        // does while a button is held, even when the pages have moved on beneath the pointer.
        QWidget* tap = tapOf(c.from);
        ASSERT_TRUE(tap);
        const QPointF start = QRectF(tap->rect()).center();
        const QPointF global = tap->mapToGlobal(start);
        QMouseEvent press(QEvent::MouseButtonPress, start, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tap, &press);
        // Four equal steps, the last at the full distance, so the current page read afterwards
        // belongs to the whole drag. The minus sign turns a forward drag into a move to the left.
        for (int i = 1; i <= 4; ++i) {
            const QPointF by(-c.pages * pageW * i / 4, 0);
            QMouseEvent move(QEvent::MouseMove, start + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tap, &move);
        }
        EXPECT_EQ(gallery->currentPage(), c.during);
        const QPointF end(-c.pages * pageW, 0);
        QMouseEvent release(QEvent::MouseButtonRelease, start + end, global + end, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(tap, &release);
        clock->advance(200);
        EXPECT_EQ(gallery->currentPage(), c.to);
        // The offset must come to rest exactly on the page; a matching current page alone would
        // also pass with the pages stopped halfway.
        EXPECT_DOUBLE_EQ(gallery->offset(), c.to);
        EXPECT_EQ(viewers(), 0);
    }
    // The last drag ended on page 0, so this clicks that photo. It shows that the drags above
    // opened no viewer because they were drags, not because the tap area ignores the mouse.
    test::mouseClick(tapOf(gallery->currentPage()));
    clock->settle();
    EXPECT_EQ(viewers(), 1);
}

// A sideways scroll (a trackpad swipe) turns the pages like a drag; the pages settle when the
// scroll ends or pauses. An up or down scroll leaves them alone.
TEST_F(KeyBlocksTest, ASidewaysScrollTurnsThePages) {
    auto* gallery = new KeyImageGallery(threePhotos(), 240, window.get());
    gallery->setGeometry(0, 0, 500, 300);
    gallery->show();
    clock->settle();
    QWidget* box = gallery->findChild<QWidget*>(QStringLiteral("keyGalleryBox"));
    ASSERT_TRUE(box);
    const double pageW = 500 * 0.94;
    auto scroll = [&](QPoint pixels, Qt::ScrollPhase phase) {
        const QPointF at = QRectF(box->rect()).center();
        // The same amount is given as pixel delta and as angle delta, so the event carries a
        // sideways distance whichever of the two is read.
        QWheelEvent e(at, box->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(box, &e);
    };
    struct Case {
        const char* name;
        QPoint pixels;
        bool ends;  // an end phase follows; otherwise the scroll pauses
        int to;
    };
    // The cases build on each other. From page 0, 141 pixels forward reach page 1; 47 more are too
    // few and leave it there; 188 back return to 0. The last scroll is mostly vertical, so its 20
    // sideways pixels must not count.
    const Case cases[] = {
        {"a short swipe forward", QPoint(int(-0.3 * pageW), 0), false, 1},
        {"a tiny swipe", QPoint(int(-0.1 * pageW), 0), true, 1},
        {"a swipe back", QPoint(int(0.4 * pageW), 0), true, 0},
        {"up and down", QPoint(-20, int(-pageW)), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll(c.pixels, Qt::ScrollUpdate);
        if (c.ends) scroll(QPoint(), Qt::ScrollEnd);
        // Long enough both for a scroll without an end phase to count as paused and for the pages
        // to come to rest afterwards.
        clock->advance(400);
        EXPECT_EQ(gallery->currentPage(), c.to);
        EXPECT_DOUBLE_EQ(gallery->offset(), c.to);
    }
}

}  // namespace
}  // namespace qw::test
