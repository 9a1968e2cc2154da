// The counter-sale screen offscreen: keys typed anywhere reach the search, a
// scanner's code goes to adding by code, the focus comes back to the search,
// the grid's columns and taps, the cart panel's rows and totals, and the two
// mends (the stored cart kept when it is not applied, today's count at midnight).
#include "features/pos/pos_cart_panel.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_sale_actions.h"
#include "features/pos/pos_screen.h"
#include "features/pos/pos_screen_state.h"
#include "inventory_ui_fixture.h"
#include "invoice_repo_fixture.h"
#include "search/secici_arama.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/lists/search_input.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/pos_style.h"
#include "ui/tappable_surface.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// The fixed values carry the stock tests: critical quantity 2 makes an item with one unit left
// count as low, and tax rate 20 is what the tax chip is checked against. An empty category puts
// the item under the "other" chip.
InventoryItem counterItem(const QString& id, const QString& name, qint64 quantity, const QString& sku = {},
                          const QString& category = {}) {
    InventoryItem i;
    i.id = id;
    i.name = name;
    i.sku = sku;
    i.category = category;
    i.quantity = quantity;
    i.criticalQuantity = 2;
    i.price = 12.5;
    i.taxRate = 20;
    i.posEnabled = true;
    return i;
}

// The cart header's actions as shown, in order.
QStringList headerActions(const PosCartPanel* panel) {
    QStringList shown;
    // A missing row is reported with ADD_FAILURE because ASSERT macros need a void function; the
    // helper then returns an empty list. isHidden() is used, not isVisible(), so an action counts
    // as shown unless it was hidden itself, whatever the state of its parents.
    const auto* row = panel->findChild<QWidget*>(QStringLiteral("posHeaderActions"));
    if (!row) ADD_FAILURE() << "the panel has no header actions";
    if (row)
        for (const PosHistoryAction* a : row->findChildren<PosHistoryAction*>(QString(), Qt::FindDirectChildrenOnly))
            if (!a->isHidden()) shown << a->objectName();
    return shown;
}

// The totals block's rows as shown, label and value, top to bottom.
QList<QPair<QString, QString>> totalsRows(const PosCartPanel* panel) {
    QList<QPair<QString, QString>> shown;
    // Rows are found by object name at any depth. A row that is hidden, or lacks its label or
    // value text, is left out, so a test that counts rows also notices a broken one.
    for (const QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("posTotalsRow"))) {
        const auto* label = row->findChild<AppText*>(QStringLiteral("posTotalsLabel"));
        const auto* value = row->findChild<AppText*>(QStringLiteral("posTotalsValue"));
        if (!row->isHidden() && label && value) shown << qMakePair(label->text(), value->text());
    }
    return shown;
}

// Puts a real PosScreen in the fixture's window, with a real cart store and inventory repo behind
// it and recording fakes for search, codes, history and navigation. A test changes items before
// open(), which copies them, and moves time forward by hand through timers.
class PosScreenTest : public InventoryUiTest {
protected:
    // Touch mode and the sheet-open flag live in a singleton that outlasts a test, so they are
    // reset here as well as in TearDown; a flag left raised would make the next screen ignore its
    // keys. The items cover plenty of stock (a), none (b), and the low limit with no code or
    // category (c).
    void SetUp() override {
        InventoryUiTest::SetUp();
        PosScreenState::instance().setTouchMode(false);
        PosScreenState::instance().resetSheetOpenForTest();
        PosCartStore::Deps cd;
        cd.timers = &timers;
        cd.preferences = [this] { return prefs.get(); };
        cart = std::make_unique<PosCartStore>(cd);
        inventory = std::make_unique<InventoryRepo>(repo());
        items = {counterItem("a", "Almond blank", 5, "AB-12", "inventory.cat_keys"),
                 counterItem("b", "Brass padlock", 0, "BP-1", "inventory.cat_locks"),
                 counterItem("c", "Cylinder", 2, "", "")};
    }
    void TearDown() override {
        // The pointer is dropped without a delete, because open() handed the widget to the
        // window's layout.
        screen = nullptr;
        PosScreenState::instance().setTouchMode(false);
        PosScreenState::instance().resetSheetOpenForTest();
        InventoryUiTest::TearDown();
        PosPendingToday::resetInstance();
    }

    // Can be called again in one test after the earlier screen was deleted: the cart, the timers
    // and the recorded lists carry over, so counts such as checkouts go on from their old values.
    PosScreen* open() {
        PosScreen::Deps d;
        d.cart = cart.get();
        d.inventory = inventory.get();
        d.timers = &timers;
        // The list is copied at this point and the stream gives just that copy, so a change to
        // items after open() does not reach the grid.
        const std::vector<InventoryItem> shown = items;
        d.watchItems = [shown] { return ListStream<InventoryItem>::just(shown); };
        // Whatever the text, the answer is item a. A search that ran therefore leaves one product
        // in the grid, while three products mean that no search filter applies.
        d.search = [this](const QString& text) -> QCoro::Task<QSet<QString>> {
            searches << text;
            co_return QSet<QString>{QStringLiteral("a")};
        };
        // Records the code and leaves the cart alone, so a test sees that the code was handed
        // over, not what adding it would do.
        d.actions.addByCode = [this](QWidget*, QString code, std::vector<InventoryItem>) -> QCoro::Task<void> {
            codes << code;
            co_return;
        };
        d.actions.restoreOpenCart = [](QWidget*, std::function<bool()>) -> QCoro::Task<void> { co_return; };
        // Stays suspended until historyClosed gets a new object name, which emits
        // objectNameChanged. That lets a test hold the history open for as long as it needs and
        // close it with setObjectName().
        d.actions.openHistory = [this](QWidget*) -> QCoro::Task<void> {
            historyOpen = true;
            co_await qCoro(&historyClosed, &QObject::objectNameChanged);
            historyOpen = false;
        };
        // Counts the call first, then takes one of three ways: the test's own coroutine in
        // checkoutShows, an immediate return when no services are set, or the real checkout sheet
        // with those services. With neither member set, F1 is counted and the checkout is over at
        // once.
        d.showCheckout = [this](QWidget* context) -> QCoro::Task<void> {
            ++checkouts;
            if (checkoutShows) {
                QCoro::Task<void> showing = checkoutShows(context);
                co_await std::move(showing);
                co_return;
            }
            if (!checkoutServices) co_return;
            PosCheckout::Deps c;
            c.cart = cart.get();
            c.initialRoute = [] { return std::optional<CardProviderChoice>(); };
            c.watchRoute = [] { return std::unique_ptr<PosRouteWatch>(); };
            c.services = *checkoutServices;
            QCoro::Task<void> showing = showPosCheckout(context, c);
            co_await std::move(showing);
        };
        d.go = [this](const QString& location) { went << location; };
        d.preferences = [this] { return prefs.get(); };
        screen = new PosScreen(d);
        layout->addWidget(screen);
        // A widget reports hasFocus() only in the active window, so the window is activated before
        // the events are settled. The settling also lets the screen's autofocus on the search
        // happen before a test moves the focus.
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        settle(6);
        return screen;
    }
    QLineEdit* searchInput() { return screen->searchField()->input(); }
    void typeKey(Qt::Key key, const QString& text) {
        // The target is read once, so the release goes to the widget that got the press even when
        // the press moved the focus to the search. sendEvent() is synchronous, which lets tests
        // check the result on the next line.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
    // F1 from no field opens the checkout (the flag up while it is), then three F1s walk
    // its steps: receipt, cash, confirm.
    void checkoutByKeys() {
        unfocus();
        typeKey(Qt::Key_F1, QString());
        ASSERT_TRUE(waitUntil([this] { return window->findChild<PosCheckout*>() != nullptr; }));
        EXPECT_TRUE(PosScreenState::instance().sheetOpen());
        // The events are settled after each key so that the step it opened is in place before the
        // next F1; sent back to back, the keys could reach a step that is not ready.
        for (int i = 0; i < 3; ++i) {
            typeKey(Qt::Key_F1, QString());
            settle(2);
        }
    }
    // No text field focused: a plain control reached with Tab holds the focus (a click
    // elsewhere would give it back to the search).
    void unfocus() {
        // The control is made on first use and kept for later calls. It is a child of the window,
        // not of the screen, so it survives a test that deletes the screen.
        if (!control) {
            control = new QWidget(window.get());
            control->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(control);
            control->show();
        }
        // The Tab reason matters: with a mouse reason the screen would take the focus back to the
        // search, and the ASSERT below would fail.
        control->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(control->hasFocus());
    }

    // Declared before the cart because the cart store keeps its address; members are destroyed in
    // reverse order, so the timers outlive the store.
    ManualTimerSource timers;
    std::unique_ptr<PosCartStore> cart;
    std::unique_ptr<InventoryRepo> inventory;
    std::vector<InventoryItem> items;
    PosScreen* screen = nullptr;
    QWidget* control = nullptr;
    QStringList searches, codes, went;
    int checkouts = 0;
    std::optional<PosCheckoutServices> checkoutServices;       // the real sheet with these roads
    std::function<QCoro::Task<void>(QWidget*)> checkoutShows;  // a stand-in checkout
    bool historyOpen = false;
    // Carries no data: giving it a new name is the signal that ends the fake history.
    QObject historyClosed;
};

TEST_F(PosScreenTest, KeysTypedWithNoFieldFocusedGoIntoTheSearch) {
    open();
    unfocus();
    typeKey(Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(screen->searchField()->text(), "7");
    EXPECT_TRUE(searchInput()->hasFocus());
    // The cursor has to stand after the redirected character; at position 0 a following "8" would
    // give "87" instead of "78".
    EXPECT_EQ(searchInput()->cursorPosition(), 1);
    EXPECT_TRUE(searches.isEmpty()) << "the search waits 300 ms";
    // The manual clock reaches exactly 300 ms, where the delayed search runs once with the whole
    // text. Its fixed answer, item a, cuts the three products to one.
    timers.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(searches, QStringList({"7"}));
    EXPECT_EQ(screen->grid()->products().size(), 1u);

    struct Case {
        const char* name;
        Qt::Key key;
        QString text;
    };
    const Case ignored[] = {
        {"a letter with a diacritic", Qt::Key_Eacute, QStringLiteral("é")},
        {"a hyphen", Qt::Key_Minus, QStringLiteral("-")},
        {"a space", Qt::Key_Space, QStringLiteral(" ")},
    };
    // The accepted 7 moved the focus to the search, so the focus is taken away again before each
    // case. An ignored key must leave both the text and the focus as they were, since a moved
    // focus would send the next key into the search.
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.name);
        unfocus();
        typeKey(c.key, c.text);
        EXPECT_EQ(screen->searchField()->text(), "7");
        EXPECT_TRUE(control->hasFocus());
    }

    // Another text field keeps what is typed into it.
    auto* other = new QLineEdit(window.get());
    layout->addWidget(other);
    other->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    typeKey(Qt::Key_K, QStringLiteral("k"));
    EXPECT_EQ(other->text(), "k");
    EXPECT_EQ(screen->searchField()->text(), "7");
}

TEST_F(PosScreenTest, InTouchModeNothingIsRedirectedAndTheFocusIsNotTakenBack) {
    open();
    PosScreenState::instance().setTouchMode(true);
    unfocus();
    typeKey(Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(screen->searchField()->text(), "");
    // The search is given the focus and then loses it with no other widget taking over. Outside
    // touch mode the screen would claim it back; here it must stay away.
    searchInput()->setFocus();
    QApplication::processEvents();
    searchInput()->clearFocus();
    settle();
    EXPECT_FALSE(searchInput()->hasFocus());
    // The expected number comes from the same column function, fed with the live viewport width,
    // so the check does not depend on the size the window happens to get.
    EXPECT_EQ(screen->grid()->columns(), posGridColumns(screen->grid()->viewport()->width() - 32, true));

    // Leaving switches touch mode off and goes to the dashboard.
    screen->leave();
    EXPECT_FALSE(PosScreenState::instance().touchMode());
    EXPECT_EQ(went, QStringList({"/dashboard"}));
}

TEST_F(PosScreenTest, F1OpensTheCheckoutOnlyWithLinesAndOnlyOnce) {
    open();
    // The search field holds the focus here, so this also shows that F1 works from inside the
    // search and not just from a control without text.
    typeKey(Qt::Key_F1, QString());
    EXPECT_EQ(checkouts, 0) << "empty cart";
    cart->addItem(items[0]);
    typeKey(Qt::Key_F1, QString());
    EXPECT_EQ(checkouts, 1);
    EXPECT_FALSE(PosScreenState::instance().sheetOpen()) << "cleared when the sheet closed";
    // Raises the sheet-open flag until the end of the test without showing a sheet. The cart still
    // has its line, so the flag alone is what stops the third F1.
    const PosSheetOpenScope sheet;
    typeKey(Qt::Key_F1, QString());
    EXPECT_EQ(checkouts, 1) << "a sheet is open: the key is left to it";
}

TEST_F(PosScreenTest, TheCheckoutTakesTheFKeysAndACompletedSaleGivesTheSearchTheFocusBack) {
    int confirmed = 0;
    PosCheckoutServices services;
    // Ends the sale at once as completed, with no payment or database work. The counter proves
    // that the third F1 inside the sheet reached the confirm step exactly once.
    services.confirm = [&confirmed](QPointer<PosCheckout>) -> QCoro::Task<PosRoadEnd> {
        ++confirmed;
        co_return PosRoadEnd::completed;
    };
    checkoutServices = services;
    open();
    cart->addItem(items[0]);
    checkoutByKeys();
    EXPECT_EQ(checkouts, 1) << "the keys went to the sheet, not to the screen";
    EXPECT_EQ(confirmed, 1);
    ASSERT_TRUE(waitUntil([this] { return !PosScreenState::instance().sheetOpen(); }));
    EXPECT_TRUE(waitUntil([this] { return searchInput()->hasFocus(); }));
}

TEST_F(PosScreenTest, ADialogClosedDuringTheCheckoutLeavesTheScreensKeysStill) {
    QObject checkoutClosed;
    bool noteClosed = false;
    // Stands in for a checkout that opens a second sheet and goes on after it closes. noteClosed
    // marks the moment between the two, when the inner sheet is gone and the outer run still waits
    // for checkoutClosed.
    checkoutShows = [&](QWidget* context) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> asking = showSaleNoteSheet(context, QString());
        co_await std::move(asking);
        noteClosed = true;
        co_await qCoro(&checkoutClosed, &QObject::objectNameChanged);
    };
    open();
    cart->addItem(items[0]);
    unfocus();
    typeKey(Qt::Key_F1, QString());
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    sheet()->dismissByUser();
    ASSERT_TRUE(waitUntil([&] { return noteClosed; }));
    // Closing the inner sheet must not lower the flag that the outer checkout relies on. If it
    // did, the keys typed below would reach the search and add to the sale being paid.
    EXPECT_TRUE(PosScreenState::instance().sheetOpen()) << "the checkout is still open";

    // A scanner's code typed now belongs to the checkout, not to the sale behind it.
    unfocus();
    typeKey(Qt::Key_A, QStringLiteral("a"));
    typeKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(screen->searchField()->text(), "");
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(cart->cart().lines.size(), 1);

    checkoutClosed.setObjectName(QStringLiteral("closed"));
    EXPECT_TRUE(waitUntil([] { return !PosScreenState::instance().sheetOpen(); }));
}

// The checkout lies over the window, so a sign-out or a link can put another page in place of
// the screen while it is open. When it closes then, the next counter screen takes its keys again.
TEST_F(PosScreenTest, ACheckoutThatOutlivesItsScreenLeavesTheNextScreensKeysWorking) {
    QObject checkoutClosed;
    checkoutShows = [&](QWidget*) -> QCoro::Task<void> {
        co_await qCoro(&checkoutClosed, &QObject::objectNameChanged);
    };
    open();
    cart->addItem(items[0]);
    typeKey(Qt::Key_F1, QString());
    ASSERT_EQ(checkouts, 1);
    ASSERT_TRUE(PosScreenState::instance().sheetOpen());
    // The checkout's coroutine is still suspended when its screen goes, so what runs after the
    // wait must not touch the screen. The flag has to come down all the same, because it belongs
    // to the singleton and would block the next screen.
    delete screen;
    settle();
    checkoutClosed.setObjectName(QStringLiteral("closed"));
    settle();
    EXPECT_FALSE(PosScreenState::instance().sheetOpen());

    checkoutShows = nullptr;
    open();
    unfocus();
    typeKey(Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(screen->searchField()->text(), "7") << "type-to-search";
    typeKey(Qt::Key_F1, QString());
    EXPECT_EQ(checkouts, 2) << "F1 opens the checkout";
}

// The sale-done sheet opens while the checkout is still closing, as the roads open it. Keys and
// a scanner's code while it is up stay out of the search and the next cart; once it is gone the
// screen takes them again.
TEST_F(PosScreenTest, TheSaleDoneSheetKeepsKeysAndScansFromTheSearchBehindIt) {
    PosCheckoutServices services;
    services.confirm = [](QPointer<PosCheckout> sheet) -> QCoro::Task<PosRoadEnd> {
        // The window is fetched before closeSheet(), since the sheet may not be relied on
        // afterwards. The next sheet is detached on the window for the same reason: it has to live
        // on after the checkout.
        QWidget* window = sheet->window();
        sheet->closeSheet();
        detach(showSaleDoneSheet(window, QStringLiteral("d1"), QStringLiteral("RCP-0001"), 25, 5.0), window,
               QStringLiteral("test"));
        co_return PosRoadEnd::completed;
    };
    checkoutServices = services;
    open();
    cart->addItem(items[0]);
    checkoutByKeys();
    ASSERT_TRUE(
        waitUntil([this] { return window->findChild<QWidget*>(QStringLiteral("posSaleDoneSheet")) != nullptr; }));
    // The focus returning to the search shows that the checkout's own run has ended. The flag
    // checked next is therefore held by the sale-done sheet and not left over from the checkout.
    ASSERT_TRUE(waitUntil([this] { return searchInput()->hasFocus(); })) << "the checkout's run is over";
    settle(4);
    EXPECT_TRUE(PosScreenState::instance().sheetOpen());

    unfocus();
    typeKey(Qt::Key_A, QStringLiteral("a"));
    typeKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(screen->searchField()->text(), "");
    EXPECT_TRUE(codes.isEmpty());

    sheet()->dismissByUser();
    ASSERT_TRUE(waitUntil([] { return !PosScreenState::instance().sheetOpen(); }));
    unfocus();
    typeKey(Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(screen->searchField()->text(), "7");
}

TEST_F(PosScreenTest, AScannersCodeAndEnterGoToAddByCodeWithoutASearch) {
    open();
    // Starting without a focused field makes the first character take the redirect, while the rest
    // land in the search that now has the focus. All four must arrive in order, giving AB12.
    unfocus();
    // The scanner types fast: every key lands within the 300 ms.
    for (const QChar ch : QStringLiteral("AB12")) {
        const QString t(ch);
        // The key code is derived from the character itself, for example "A" gives Key_A and "1"
        // gives Key_1, so the event carries a matching key and text.
        typeKey(Qt::Key(QKeySequence(t)[0].key()), t);
    }
    EXPECT_EQ(screen->searchField()->text(), "AB12");
    typeKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(codes, QStringList({"AB12"}));
    EXPECT_EQ(screen->searchField()->text(), "");
    EXPECT_TRUE(searchInput()->hasFocus());
    // The clock has not moved since the first key, so the delayed search was still pending at
    // Enter. Going well past 300 ms shows that it was dropped: no search is recorded and the grid
    // still has its three products.
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(searches.isEmpty()) << "the submit cancelled the pending search";
    EXPECT_FALSE(screen->searchController().isActive());
    EXPECT_EQ(screen->grid()->products().size(), 3u);
}

TEST_F(PosScreenTest, TheSearchHasTheFocusAgainAfterTheHistoryCloses) {
    open();
    detach(screen->openHistory(), screen, QStringLiteral("test"));
    ASSERT_TRUE(historyOpen);
    // A text field is chosen on purpose, because it keeps its focus in normal use. When the search
    // has the focus at the end, it is the closing of the history that put it there.
    auto* other = new QLineEdit(window.get());
    layout->addWidget(other);
    other->setFocus();
    QApplication::processEvents();
    historyClosed.setObjectName(QStringLiteral("closed"));
    settle();
    EXPECT_FALSE(historyOpen);
    EXPECT_TRUE(searchInput()->hasFocus());
}

TEST_F(PosScreenTest, AClickElsewhereGivesTheFocusBackToTheSearch) {
    open();
    ASSERT_TRUE(searchInput()->hasFocus()) << "autofocus after the first frame";
    // The focus reason separates the two halves of this test: the same kind of move is undone
    // after a mouse click and respected after Tab, so the screen stays usable from the keyboard.
    screen->cartPanel()->checkoutButton()->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_TRUE(searchInput()->hasFocus());
    // A control reached with Tab keeps it.
    screen->touchToggle()->setFocusPolicy(Qt::StrongFocus);
    screen->touchToggle()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(screen->touchToggle()->hasFocus());
}

TEST_F(PosScreenTest, GridColumnsFollowTheWidthAndTouchMode) {
    PosProductGrid grid({}, {});
    std::vector<InventoryItem> few(items.begin(), items.end());
    grid.setProducts(few);
    struct Case {
        int width;
        bool touch;
        int columns;
    };
    for (const Case& c : {Case{1000, false, 4}, Case{1000, true, 3}, Case{400, false, 2}, Case{400, true, 2}}) {
        SCOPED_TRACE(c.width);
        grid.setTouchMode(c.touch);
        grid.resize(c.width, 800);
        // The grid is never shown here, and Qt holds back a hidden widget's resize event until it
        // is shown, so the viewport is given its width by hand.
        grid.viewport()->resize(c.width, 800);
        EXPECT_EQ(grid.columns(), c.columns);
    }
}

TEST_F(PosScreenTest, OneTapAddsOneUnitAndAnUnavailableTileAddsNothing) {
    open();
    PosProductGrid* grid = screen->grid();
    ASSERT_EQ(grid->products().size(), 3u);
    // Tiles are looked up by id so that the test does not depend on the order in which the grid
    // shows them. An unknown id gives -1.
    auto indexOf = [&](const QString& id) {
        for (size_t i = 0; i < grid->products().size(); ++i)
            if (grid->products()[i].id == id) return int(i);
        return -1;
    };
    auto tap = [&](const QString& id) { mouseClick(grid->viewport(), QRectF(grid->tileRect(indexOf(id))).center()); };
    // Drops the repaints made while the screen opened, so the count after the tap holds that tap's
    // work alone.
    grid->resetTileRepaints();
    tap(QStringLiteral("a"));
    EXPECT_EQ(cart->cart().quantityOf(QStringLiteral("a")), 1);
    EXPECT_EQ(grid->tileRepaints(), 1) << "only the tile whose quantity changed";
    tap(QStringLiteral("b"));
    EXPECT_EQ(cart->cart().quantityOf(QStringLiteral("b")), 0) << "out of stock";
    tap(QStringLiteral("c"));
    tap(QStringLiteral("c"));
    // Item c has 2 in stock: the first two taps fill the cart and the third must change nothing.
    tap(QStringLiteral("c"));
    EXPECT_EQ(cart->cart().quantityOf(QStringLiteral("c")), 2) << "the whole stock is in the cart";
    EXPECT_TRUE(PosTileState::of(items[2], 2).unavailable);
    // With 1 of 2 units in the cart, 1 is left. That is within the critical quantity of 2, so the
    // tile warns but can still be tapped; with both in the cart nothing is left and it becomes
    // unavailable.
    const PosTileState low = PosTileState::of(items[2], 1);
    EXPECT_TRUE(low.lowStock);
    EXPECT_FALSE(low.unavailable);
}

// A tile whose item has a photo shows it in the picture area; an address that
// cannot be shown leaves the category block.
TEST_F(PosScreenTest, ATileShowsItsItemsPhotoAndTheCategoryBlockWhenItCannot) {
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const QString photo = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(photo));
    // The addresses are set before open(), which copies the items. One points to a real picture
    // and the other to a file that was never written.
    items[0].imageUrl = photo;
    items[2].imageUrl = dir.filePath(QStringLiteral("missing.png"));
    open();
    PosProductGrid* grid = screen->grid();
    settle();
    auto indexOf = [&](const QString& id) {
        for (size_t i = 0; i < grid->products().size(); ++i)
            if (grid->products()[i].id == id) return int(i);
        return -1;
    };
    const QImage shot = grid->viewport()->grab().toImage();
    const auto pictureCentre = [&](const QString& id) {
        const QRect r = grid->tileRect(indexOf(id));
        // Samples the middle of the picture area, which is the tile without its text strip at the
        // bottom: half of the tile's height less the text height, counted from the top. The plain
        // red picture makes an exact colour comparison possible.
        return shot.pixelColor(r.center().x(), r.top() + (r.height() - PosMetrics::tileTextHeight) / 2);
    };
    ASSERT_TRUE(grid->photoOf(grid->products()[size_t(indexOf("a"))]));
    EXPECT_EQ(pictureCentre(QStringLiteral("a")), QColor(255, 0, 0));
    EXPECT_FALSE(grid->photoOf(grid->products()[size_t(indexOf("c"))]));
    EXPECT_NE(pictureCentre(QStringLiteral("c")), QColor(255, 0, 0));
}

TEST_F(PosScreenTest, CategoriesShowWithOtherLastAndFilterTheGrid) {
    open();
    QStringList labels;
    for (PosCategoryChip* c : screen->categoryChips()) labels << c->label();
    EXPECT_EQ(labels, QStringList({en("pos.all"), en("inventory.cat_keys"), en("inventory.cat_locks"),
                                   en("inventory.cat_other")}));
    // The last chip stands for items without a category of their own, so the filter leaves just c,
    // whose category is empty.
    mouseClick(screen->categoryChips().last());
    EXPECT_EQ(screen->selectedCategory(), QStringLiteral("inventory.cat_other"));
    ASSERT_EQ(screen->grid()->products().size(), 1u);
    EXPECT_EQ(screen->grid()->products()[0].id, "c");
}

TEST_F(PosScreenTest, TheCartPanelShowsItsLinesTotalsAndActions) {
    open();
    PosCartPanel* panel = screen->cartPanel();
    EXPECT_TRUE(panel->emptyView()->isVisible());
    EXPECT_FALSE(panel->checkoutButton()->isActive());
    EXPECT_EQ(headerActions(panel), QStringList({"pos.parked_sales"}));
    ASSERT_EQ(totalsRows(panel).size(), 2) << "no discount and no tax rows";

    // Adding the same item twice makes one line with quantity 2, which is its whole stock. With
    // the free line the panel has two rows, the first at its limit.
    cart->addItem(items[2]);
    cart->addItem(items[2]);
    cart->addFreeLine(QStringLiteral("Key cutting"), 4, 0);
    settle();
    ASSERT_EQ(panel->rows().size(), 2);
    PosCartLineRow* stock = panel->rows()[0];
    EXPECT_TRUE(stock->atStockLimit());
    EXPECT_FALSE(stock->plusButton()->enabledStep());
    mouseClick(stock->plusButton());
    EXPECT_EQ(cart->cart().quantityOf(QStringLiteral("c")), 2);
    EXPECT_EQ(stock->taxChip()->text(), SettingsService::instance().formatTaxRate(20));
    EXPECT_EQ(panel->rows()[1]->taxChip()->text(), en("pos.no_tax"));
    EXPECT_FALSE(qobject_cast<TappableSurface*>(stock->nameTarget())) << "a stock line's name is not tappable";
    EXPECT_TRUE(qobject_cast<TappableSurface*>(panel->rows()[1]->nameTarget()));
    EXPECT_EQ(headerActions(panel), QStringList({"pos.park", "pos.parked_sales", "pos.clear"}));
    EXPECT_TRUE(panel->checkoutButton()->isActive());

    cart->setDiscount(QStringLiteral("fixed"), 10);
    settle();
    // Stays false when the discount row is missing, so an absent row and a wrong amount both fail.
    // The amount starts with the minus sign U+2212 and a space, not with a hyphen.
    bool discountShown = false;
    for (const auto& [label, value] : totalsRows(panel))
        if (label == en("pos.discount")) discountShown = value == QStringLiteral("\u2212 ") + posFormatMoney(10);
    EXPECT_TRUE(discountShown);

    mouseClick(panel->rows()[0]->minusButton());
    EXPECT_EQ(cart->cart().quantityOf(QStringLiteral("c")), 1);
    // A single round of events, so that the numbers are caught while still rolling; a longer
    // settle could let the animation end before it is checked.
    settle(1);
    // The changed quantity rolls from 2 to 1; the untouched line stands still.
    EXPECT_EQ(panel->rows()[0]->quantityText()->value(), 1);
    EXPECT_EQ(panel->rows()[0]->quantityText()->rollingKeys(), QStringList{"0:1"});
    EXPECT_FALSE(panel->rows()[0]->quantityText()->goingUp());
    EXPECT_FALSE(panel->rows()[1]->quantityText()->rolling());
    mouseClick(panel->rows()[0]->minusButton());
    EXPECT_EQ(cart->cart().lines.size(), 1u) << "minus at 1 removes the line";
}

TEST_F(PosScreenTest, AParkedSaleComesBackFromTheSheetAndLeavesTheList) {
    const QString id = addItem({{"name", "Euro cylinder"}, {"quantity", 4}, {"pos_enabled", true}});
    open();
    QWidget* parkedButton = screen->findChild<QWidget*>(QStringLiteral("posParkedButton"));
    ASSERT_TRUE(parkedButton);
    EXPECT_FALSE(parkedButton->isVisibleTo(screen)) << "no parked sales yet";
    cart->addItem(*stored(id));
    cart->addItem(*stored(id));
    cart->addFreeLine(QStringLiteral("Key cutting"), 6, 0);
    settle();
    PosHistoryAction* park = nullptr;
    // Looks for the action that is not hidden, since one of this name may exist without being
    // offered. The cart was filled first because an empty one shows no park action.
    for (PosHistoryAction* a : screen->cartPanel()->findChildren<PosHistoryAction*>(QStringLiteral("pos.park")))
        if (!a->isHidden()) park = a;
    ASSERT_TRUE(park);
    mouseClick(park);
    settle();
    EXPECT_TRUE(cart->cart().isEmpty());
    const ParkedSalesStore store([this] { return prefs.get(); });
    ASSERT_EQ(store.load().size(), 1u);
    // The note is the first line's name and the number of further lines, not units: two cylinders
    // and one key cutting are two lines, hence "+1".
    EXPECT_EQ(store.load()[0].note, "Euro cylinder +1");
    EXPECT_TRUE(parkedButton->isVisibleTo(screen));

    mouseClick(parkedButton);
    clock->advance(400);
    settle();
    ASSERT_TRUE(sheet());
    auto* row = sheet()->findChild<QWidget*>(QStringLiteral("posParkedRow"));
    ASSERT_TRUE(row);
    mouseClick(row);
    // The lines come back after an asynchronous stock look-up, so the test waits for the cart. The
    // sheet itself is checked further down, after the clock has moved on.
    ASSERT_TRUE(waitUntil([&] { return cart->cart().lines.size() == 2; }));
    EXPECT_EQ(cart->cart().quantityOf(id), 2);
    EXPECT_EQ(cart->cart().lines[1].item.name, "Key cutting");
    EXPECT_TRUE(store.load().empty());
    clock->advance(400);
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_FALSE(parkedButton->isVisibleTo(screen));
}

TEST_F(PosScreenTest, AParkedSaleAboveTheStockComesBackCutToItWithTheWarning) {
    const QString id = addItem({{"name", "Euro cylinder"}, {"quantity", 5}, {"pos_enabled", true}});
    // These are the real actions, not the fakes that open() installs, and they run on the window
    // without a counter screen.
    PosSaleActionsDeps d;
    d.cart = cart.get();
    d.inventory = inventory.get();
    d.preferences = [this] { return prefs.get(); };
    const PosSaleActions actions = PosSaleActions::standard(d);
    for (int i = 0; i < 5; ++i) cart->addItem(*stored(id));
    actions.parkCurrentSale(window.get());
    ASSERT_TRUE(cart->cart().isEmpty());
    const ParkedSalesStore store([this] { return prefs.get(); });
    ASSERT_EQ(store.load().size(), 1u);

    // Lowers the stock from 5 to 3 behind the parked sale's back. The restore has to read the
    // current stock: it brings back 3 units and names 1 affected line, not the 2 missing units.
    exec("UPDATE inventory SET quantity = 3 WHERE id = ?", {id});
    // Parking may have left its own message, so it is cleared; the text read below then comes from
    // the restore.
    dismissToast();
    EXPECT_TRUE(await(actions.restoreParkedSale(window.get(), store.load()[0])));
    ASSERT_EQ(cart->cart().lines.size(), 1);
    EXPECT_EQ(cart->cart().quantityOf(id), 3);
    EXPECT_EQ(shownToast(), translateArgs(QStringLiteral("pos.parked_dropped_items"), {QStringLiteral("1")}));
    EXPECT_TRUE(store.load().empty());
}

// Parking keeps every line as it was: a price override, a changed tax rate and a
// free line come back; a park that cannot be stored leaves the cart as it is.
TEST_F(PosScreenTest, AParkedCartComesBackWithItsLinesAndAFailedParkKeepsTheCart) {
    const QString id = addItem({{"name", "Euro cylinder"}, {"quantity", 5}, {"pos_enabled", true}});
    PosSaleActionsDeps d;
    d.cart = cart.get();
    d.inventory = inventory.get();
    QSettings* store = prefs.get();
    // Captures the pointer variable by reference, so that assigning store later switches the
    // preferences under the actions already built.
    d.preferences = [&store] { return store; };
    const PosSaleActions actions = PosSaleActions::standard(d);
    auto fillCart = [&] {
        cart->addItem(*stored(id));
        cart->addItem(*stored(id));
        cart->setLinePrice(id, 9.5);
        cart->setLineTaxRate(id, 10);
        cart->addFreeLine(QStringLiteral("Key cutting"), 6, 0);
        cart->setNote(QStringLiteral("for the van"));
    };
    fillCart();
    // A copy taken before the cart is emptied, needed at the end to show that the free line came
    // back with a new id.
    const QList<PosCartLine> before = cart->cart().lines;

    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path treats a plain file as a folder, so the settings file cannot be created there
    // whatever rights the user running the test has.
    QSettings unwritable(dir.filePath(QStringLiteral("blocker/prefs.ini")), QSettings::IniFormat);
    store = &unwritable;
    dismissToast();
    actions.parkCurrentSale(window.get());
    EXPECT_EQ(cart->cart().lines.size(), 2);
    EXPECT_EQ(shownToast(), translate(QStringLiteral("pos.park_failed")));

    store = prefs.get();
    // The failed attempt left the cart filled, so the same cart is parked again without filling it
    // anew. One parked sale in the list also shows that the failure stored nothing in the real
    // preferences.
    actions.parkCurrentSale(window.get());
    ASSERT_TRUE(cart->cart().isEmpty());
    const ParkedSalesStore parked([this] { return prefs.get(); });
    ASSERT_EQ(parked.load().size(), 1u);
    EXPECT_TRUE(await(actions.restoreParkedSale(window.get(), parked.load()[0])));
    const QList<PosCartLine>& after = cart->cart().lines;
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].item.id, id);
    EXPECT_EQ(after[0].quantity, 2);
    EXPECT_EQ(after[0].priceOverride, std::optional<double>(9.5));
    EXPECT_EQ(after[0].taxRate, 10);
    EXPECT_TRUE(after[1].isFree());
    EXPECT_EQ(after[1].item.name, "Key cutting");
    EXPECT_EQ(after[1].item.price, 6);
    EXPECT_NE(after[1].item.id, before[1].item.id);
    EXPECT_EQ(cart->cart().note, "for the van");
}

// ---------------------------------------------------------------- mends

TEST_F(PosScreenTest, AStoredCartIsKeptWhenTheUserStartsACartWhileItIsRestored) {
    const QString id = addItem({{"name", "Euro cylinder"}, {"quantity", 4}, {"pos_enabled", true}});
    PosCart kept;
    kept.lines = {PosCartLine{*stored(id), 2, 20, std::nullopt}};
    cart->saveOpenCart(kept);
    const QString before = prefs->value(QString::fromLatin1(kPosOpenCartKey)).toString();
    ASSERT_FALSE(before.isEmpty());

    // The user adds an item while the stock look-up of the restore is still running.
    QCoro::Task<std::optional<int>> restoring = posRestoreOpenCart(*cart, *inventory, [] { return true; });
    cart->addItem(items[0]);
    const std::optional<int> applied = await(std::move(restoring));
    // An empty result means the stored cart was not applied and stays stored. A number means it
    // was dealt with and gives the lines reported as dropped, so 0 is a full restore and must not
    // be mistaken for the empty result.
    EXPECT_FALSE(applied.has_value());
    ASSERT_EQ(cart->cart().lines.size(), 1u);
    EXPECT_EQ(cart->cart().lines[0].item.id, "a") << "the user's cart stays";
    EXPECT_EQ(prefs->value(QString::fromLatin1(kPosOpenCartKey)).toString(), before) << "the stored cart stays";

    // A screen closed meanwhile leaves it too; an open one with an empty cart applies it.
    cart->clear();
    cart->saveOpenCart(kept);
    // The callback answers whether the screen is still there. False keeps the stored cart even
    // though the cart in use is empty, and the next call with true can then apply it.
    EXPECT_FALSE(await(posRestoreOpenCart(*cart, *inventory, [] { return false; })).has_value());
    EXPECT_TRUE(prefs->contains(QString::fromLatin1(kPosOpenCartKey)));
    EXPECT_EQ(await(posRestoreOpenCart(*cart, *inventory, [] { return true; })), 0);
    EXPECT_EQ(cart->cart().quantityOf(id), 2);

    // A stored cart with nothing left to sell restores nothing and is gone, not kept for later.
    cart->clear();
    cart->saveOpenCart(kept);
    exec("UPDATE inventory SET quantity = 0 WHERE id = ?", {id});
    // Stock 0 leaves nothing of the only line, so the result is 1. The entry is removed because
    // keeping it would report the same dropped line at every later start.
    EXPECT_EQ(await(posRestoreOpenCart(*cart, *inventory, [] { return true; })), 1) << "its line is named as dropped";
    EXPECT_TRUE(cart->cart().isEmpty());
    EXPECT_FALSE(prefs->contains(QString::fromLatin1(kPosOpenCartKey)));
}

class PosPendingTodayTest : public InvoiceRepoFixture {};

TEST_F(PosPendingTodayTest, TheDayMovesAtMidnightSoYesterdaysSalesStopCounting) {
    Instant now = Instant::local(2026, 3, 14, 23, 30);
    // Stores a receipt with its local time turned into UTC text, the form in which the day's start
    // is compared too.
    auto document = [&](const char* number, const Instant& at, const char* status) {
        Json v = values(QString::fromLatin1(number), QString::fromLatin1(status), QStringLiteral("receipt"));
        v["invoice_date"] = toUtcIso(at.toUtc()).toStdString();
        return create(v);
    };
    document("RCP-1", Instant::local(2026, 3, 14, 10, 0), "pending");
    document("RCP-2", Instant::local(2026, 3, 14, 11, 0), "paid");
    document("RCP-0", Instant::local(2026, 3, 13, 18, 0), "pending");
    ManualTimerSource timers;
    PosPendingTodayDeps deps;
    deps.repo = repo.get();
    deps.timers = &timers;
    // Reads the variable at each call, so assigning now moves the clock of the object under test.
    deps.now = [&now] { return now; };
    PosPendingToday pending(deps);
    // The first call starts the count, which arrives later, so its result is ignored. Of the three
    // receipts just RCP-1 is both pending and from the 14th: RCP-2 is paid and RCP-0 is a day
    // older.
    pending.value();
    ASSERT_TRUE(waitUntil([&] { return pending.value() == 1; }));

    // The program stays open over midnight.
    now = Instant::local(2026, 3, 15, 0, 0, 2);
    timers.advance(std::chrono::minutes(31));
    ASSERT_TRUE(waitUntil([&] { return pending.value() == 0; }));
    EXPECT_EQ(pending.dayStart(), toUtcIso(Instant::local(2026, 3, 15).toUtc()));
    // Shows that the count goes on following new receipts under the new day's start, and not just
    // that it fell to zero.
    document("RCP-3", Instant::local(2026, 3, 15, 0, 1), "pending");
    EXPECT_TRUE(waitUntil([&] { return pending.value() == 1; }));

    // Back in the foreground the next evening: the day is read again at once.
    now = Instant::local(2026, 3, 16, 9, 0);
    // No timer is advanced here, so the new day can come from this call alone. RCP-3 belongs to
    // the 15th and drops out, taking the count from 1 to 0.
    pending.refreshDay();
    EXPECT_TRUE(waitUntil([&] { return pending.value() == 0; }));
}

}  // namespace
}  // namespace qw::test
