// The stock list's cards and rows and their small pieces: what each item shows (minimum, bar,
// category label, locations or "-"), the photo decode size, the counter switch and the cut-out
// backdrop order.
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/inventory/inventory_item_cards.h"
#include "support/qt_print.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QTemporaryDir>
#include <QTest>

namespace qw {
namespace {

// Expected labels are looked up by key, so the tests name keys and never spell out the translated
// words.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

// Quantity comes first and the minimum second; both are qint64, so swapped arguments still
// compile. Category, location and photo keep their defaults until a test sets them.
InventoryItem item(qint64 quantity, qint64 critical) {
    InventoryItem it;
    it.id = QStringLiteral("i1");
    it.name = QStringLiteral("Cylinder");
    it.quantity = quantity;
    it.criticalQuantity = critical;
    return it;
}

TEST(InventoryCards, StockBlockCategoryAndLocations) {
    // With a minimum, the bar is the quantity over three times that minimum: 15 of 15 gives 1, 5
    // of 15 gives a third. Without one there is no scale, so the bar is either empty or full and
    // has neither marker nor minimum text.
    const struct {
        const char* name;
        InventoryItem item;
        std::optional<QString> minimum;
        double fraction;
        bool marker;
    } cases[] = {
        {"full at three times the minimum", item(15, 5), translateArgs("inventory.min_short", {"5"}), 1, true},
        {"one third at the minimum", item(5, 5), translateArgs("inventory.min_short", {"5"}), 1.0 / 3, true},
        {"no minimum, empty", item(0, 0), std::nullopt, 0, false},
        {"no minimum, some", item(3, 0), std::nullopt, 1, false},
    };
    for (const auto& c : cases) {
        StockLevelBlock block(c.item.quantity, c.item.criticalQuantity, Qt::red);
        EXPECT_EQ(block.quantityText()->text(), QString::number(c.item.quantity)) << c.name;
        // A null minimumText() means the block has no such label. Mapping it to nullopt compares
        // presence and wording in one check, and the text is read only when the label exists.
        EXPECT_EQ(block.minimumText() ? std::optional<QString>(block.minimumText()->text()) : std::nullopt, c.minimum)
            << c.name;
        EXPECT_DOUBLE_EQ(block.bar()->fraction(), c.fraction) << c.name;
        EXPECT_EQ(block.bar()->marker(), c.marker) << c.name;
    }

    // The row shows "-" without any location; the label is the subcategory, else the category.
    InventoryItem bare = item(1, 5);
    // This category is no translation key, so it has to appear exactly as typed; the keys used
    // further down must appear translated.
    bare.category = QStringLiteral("My own shelf");
    InventoryListTile row(bare, Qt::red);
    ASSERT_TRUE(row.noLocationText());
    EXPECT_EQ(row.findChild<DotLabel*>()->text()->text(), "My own shelf");
    InventoryItem placed = bare;
    placed.location = QStringLiteral("B2");
    placed.category = QStringLiteral("inventory.cat_locks");
    placed.subcategory = QStringLiteral("inventory.subcat_padlocks");
    InventoryListTile placedRow(placed, Qt::red);
    EXPECT_FALSE(placedRow.noLocationText());
    EXPECT_EQ(placedRow.findChild<DotLabel*>()->text()->text(), en("inventory.subcat_padlocks"));
    // The category was set all along, so clearing the subcategory alone must bring the label back
    // to it.
    placed.subcategory = QString();
    InventoryGridCard card(placed, Qt::red);
    EXPECT_EQ(card.findChild<DotLabel*>()->text()->text(), en("inventory.cat_locks"));
    EXPECT_TRUE(card.findChild<CardEdgeLine*>());

    // The entry's accent is the stock colour.
    EXPECT_EQ(inventoryStockColor(item(0, 5)), Palette::danger());
    // A quantity equal to the minimum still counts as low: with a minimum of 5, 5 is a warning and
    // 6 is the first success.
    EXPECT_EQ(inventoryStockColor(item(5, 5)), Palette::warning());
    EXPECT_EQ(inventoryStockColor(item(6, 5)), Palette::success());
    int taps = 0;
    // The entry is built without a parent, so the unique_ptr owns it here. Passing true asks for
    // the grid form.
    std::unique_ptr<SurfaceCard> entry(InventoryListRow::build(item(6, 5), true, [&] { ++taps; }));
    EXPECT_TRUE(entry->findChild<InventoryGridCard*>());
}

TEST(InventoryCards, PhotoDecodeSize) {
    // Each side is multiplied by the pixel ratio and rounded up to a step of 64: 100 becomes 128
    // and 50 becomes 64, while 64 at ratio 2 is exactly 128 and stays there. A ratio of 0 counts
    // as 1, so 150 gives 192. A zero, negative or infinite side gives no size.
    const struct {
        double w, h, ratio;
        std::optional<QSize> size;
    } cases[] = {
        {100, 50, 1, QSize(128, 64)}, {64, 64, 2, QSize(128, 128)}, {150, 150, 0, QSize(192, 192)},
        {0, 50, 1, std::nullopt},     {100, -1, 1, std::nullopt},   {INFINITY, 10, 1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(inventoryPhotoCacheSize(c.w, c.h, c.ratio), c.size) << c.w << "x" << c.h;
}

// A large photo is decoded no larger than the row or the card shows it.
TEST(InventoryCards, PhotosAreDecodedAtTheirBoxSize) {
    // Declared before the widgets, so the folder and its photo are removed only after they are
    // destroyed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.png"));
    QImage big(1200, 1200, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(path, "PNG"));
    InventoryItem it = item(6, 5);
    it.imageUrl = path;
    // The checks inside are EXPECT because ASSERT cannot return from a lambda that yields a value;
    // a missing tile gives an invalid QSize, which fails the caller's comparison.
    const auto decoded = [](QWidget& entry) {
        auto* tile = entry.findChild<AttachmentTile*>();
        EXPECT_TRUE(tile);
        if (!tile) return QSize();
        // The wait runs the event loop and ends as soon as the picture is in view; 5000 ms is only
        // the upper limit.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tile->view() == AttachmentTile::View::image; }, 5000));
        return tile->image().size();
    };

    InventoryListTile row(it, Qt::red);
    row.resize(400, 72);
    row.show();
    EXPECT_EQ(decoded(row), QSize(64, 64));

    // The card's photo box is 150 high: 192 at most, whatever its width.
    InventoryGridCard card(it, Qt::red);
    // The photo is square, so the shorter side of its box limits both sides: 150 rounds up to 192.
    card.resize(230, 330);
    card.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(decoded(card), QSize(192, 192));
}

// The edge line follows the enclosing card's highlight: gone while the pointer is over the
// card, back while the card is pressed and when the pointer leaves; with no card around it the
// pointer alone changes nothing.
class InventoryCardMotionTest : public test::UiFixture {};

TEST_F(InventoryCardMotionTest, TheEdgeLineFollowsTheCardsHighlight) {
    int taps = 0;
    SurfaceCard* entry = InventoryListRow::build(item(6, 5), false, [&] { ++taps; });
    // The window takes ownership of the raw pointer here and deletes the entry with itself.
    entry->setParent(window.get());
    entry->setGeometry(20, 20, 700, 100);
    entry->show();
    clock->settle();
    auto* line = entry->findChild<CardEdgeLine*>();
    ASSERT_TRUE(line);
    // Advances the clock first and reads afterwards, so successive calls add up on one timeline.
    const auto after = [&](int ms) {
        clock->advance(ms);
        return line->opacityForTest();
    };
    EXPECT_DOUBLE_EQ(line->opacityForTest(), 1);
    test::hover(entry, true);
    EXPECT_DOUBLE_EQ(after(200), 0) << "pointer over the card";
    const QPointF middle = QRectF(entry->surface()->rect()).center();
    test::mousePress(entry->surface(), middle);
    EXPECT_DOUBLE_EQ(after(200), 1) << "pressed";
    test::mouseRelease(entry->surface(), middle);
    EXPECT_EQ(taps, 1);
    EXPECT_DOUBLE_EQ(after(200), 0) << "released, still over the card";
    // The ease-out curve (0, 0, 0.58, 1) stands at 0.68 at half time.
    test::hover(entry, false);
    // The line fades from 0 to 1, so its opacity equals the curve's value. With 80 ms as half time
    // the fade lasts 160 ms, and the further 120 ms carry it past the end.
    EXPECT_NEAR(after(80), 0.68, 0.05);
    EXPECT_DOUBLE_EQ(after(120), 1) << "pointer gone";

    InventoryListTile bare(item(6, 5), Qt::red);
    // The tile lives on the stack although it has a parent. It is destroyed at the end of the
    // test, before the window, and a QWidget's destructor detaches it from its parent, so it is
    // not deleted twice.
    bare.setParent(window.get());
    bare.setGeometry(20, 200, 700, 80);
    bare.show();
    clock->settle();
    auto* lone = bare.findChild<CardEdgeLine*>();
    ASSERT_TRUE(lone);
    test::hover(&bare, true);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(lone->opacityForTest(), 1) << "no card: no highlight";
}

// The owner's new value turns the same two options over 200 ms.
TEST_F(InventoryCardMotionTest, TheCounterSwitchTurnsToANewValue) {
    auto* toggle = new InventoryPosToggle(
        false, [](bool) {}, window.get());
    toggle->setGeometry(20, 20, 400, 80);
    toggle->show();
    clock->settle();
    // Keeping the pointers lets the test show that setValue() reuses the options instead of
    // rebuilding them. The first option stands for true, the second for false.
    const QList<InventoryPosToggleOption*> before = toggle->options();
    toggle->setValue(true);
    EXPECT_EQ(toggle->options(), before);
    // selected() flips at once, while selection() travels between 0 and 1 as the clock advances.
    EXPECT_TRUE(before[0]->selected());
    EXPECT_FALSE(before[1]->selected());
    clock->advance(100);
    // Halfway through, the bounds only require the value to be under way, so they do not depend on
    // the exact curve.
    EXPECT_GT(before[0]->selection(), 0.2);
    EXPECT_LT(before[0]->selection(), 0.8);
    // 100 + 120 = 220 ms, just past the 200 ms turn.
    clock->advance(120);
    EXPECT_DOUBLE_EQ(before[0]->selection(), 1);
    EXPECT_DOUBLE_EQ(before[1]->selection(), 0);
}

TEST(InventoryCards, CounterSwitch) {
    QList<bool> changes;
    InventoryPosToggle toggle(false, [&](bool v) { changes << v; });
    toggle.resize(400, 80);
    toggle.show();
    ASSERT_EQ(toggle.options().size(), 2);
    EXPECT_FALSE(toggle.options()[0]->property("selected").toBool());
    // An unknown property name reads as false, so this true is what shows that "selected" really
    // exists.
    EXPECT_TRUE(toggle.options()[1]->property("selected").toBool());
    test::mouseClick(toggle.options()[0]);
    // Nothing calls setValue() after the first click, so the second option is still the chosen one
    // when it is clicked.
    test::mouseClick(toggle.options()[1]);
    EXPECT_EQ(changes, (QList<bool>{true, false})) << "the chosen option reports its value again";
}

// The unselected counter option is lighter in the dark theme; the unselected view button is
// the other way round.
TEST(InventoryCards, UnselectedGreysFollowTheTheme) {
    const QColor slate400(0x94A3B8), slate500(0x64748B);
    // Only exact matches count, so blended edge pixels are ignored and a grey needs at least one
    // fully covered pixel to be found.
    const auto count = [](QWidget& w, const QColor& c) {
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y).rgb() == c.rgb();
        return n;
    };
    const struct {
        ThemeMode mode;
        QColor option, view;
    } cases[] = {
        {ThemeMode::dark, slate400, slate500},
        {ThemeMode::light, slate500, slate400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(themeModeText(c.mode).toStdString());
        // The mode is set before the widgets are built, so they start out in the theme under test.
        ThemeService::instance().setMode(c.mode);
        InventoryPosToggle toggle(false, [](bool) {});
        toggle.resize(400, 80);
        ASSERT_FALSE(toggle.options()[0]->property("selected").toBool());
        QWidget& option = *toggle.options()[0];
        // The toggle is never shown, so the option gets its size by hand before it is grabbed.
        option.resize(190, 70);
        ViewModeButton view(QStringLiteral("grid_view"), false, [] {});
        view.resize(view.sizeHint());
        const QColor otherOption = c.option == slate400 ? slate500 : slate400;
        EXPECT_GT(count(option, c.option), 0);
        EXPECT_EQ(count(option, otherOption), 0);
        EXPECT_GT(count(view, c.view), 0);
        // The two greys are swapped between the columns, so the option's grey is the one the view
        // button must not contain.
        EXPECT_EQ(count(view, c.option), 0);
    }
    // The theme service is shared by the whole process; without the reset, the light mode set last
    // would carry over into later tests.
    ThemeService::resetInstance();
}

}  // namespace
}  // namespace qw
