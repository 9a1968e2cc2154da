// The checkout sheet offscreen with its roads faked: the F-key steps with and
// without the counter's terminal, the receipt locked by the document settings,
// the route appearing while the sheet is open, the split dropped by a method,
// the customer an invoice needs, and busy making every choice inert.
#include "backend/session_store.h"
#include "core/async.h"
#include "core/keyed_lock.h"
#include "features/clients/client_repo.h"
#include "features/clients/client_selection_screen.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_outcome.h"
#include "features/payments/payment_repo.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_sale.h"
#include "features/pos/pos_screen_state.h"
#include "features/pos/pos_split.h"
#include "inventory_ui_fixture.h"
#include "support/toast_probe.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/motion.h"
#include "ui/style/pos_style.h"

#include <QApplication>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// A terminal that is never blocked, so the route can be offered, but whose start answers false. A
// sale sent to it can therefore write its payment row without any card being taken, and an awaited
// confirm still comes to an end.
class CounterTerminal : public PaymentProvider {
public:
    QString providerKey() const override { return QStringLiteral("terminal_zvt"); }
    QString displayName() const override { return QStringLiteral("Front desk terminal"); }
    bool capabilityFlag() const override { return true; }
    QCoro::Task<std::optional<PaymentBlockReason>> blockReason(QString, double) override { co_return std::nullopt; }
    QCoro::Task<bool> start(CardReaderRequest) override { co_return false; }
    CardReaderReturn parseReturn(const PaymentReturnMap&) const override { return {}; }
    QCoro::Task<CardTransactionStatus> checkStatus(QString, std::optional<QString>) override { co_return {}; }
};

// Keeps the entry in memory. A read always reports that the keyring answered; with nothing stored
// the data is empty, which tells "no entry" apart from "no answer".
class PlainKeyring : public KeyringEntry {
public:
    QCoro::Task<Read> read() override {
        Read r;
        r.answered = true;
        r.data = data;
        co_return r;
    }
    QCoro::Task<bool> write(QByteArray bytes) override {
        data = std::move(bytes);
        co_return true;
    }
    QCoro::Task<bool> remove() override {
        data.reset();
        co_return true;
    }
    std::optional<QByteArray> data;
};

// Whether the tile's look is still changing: its fade's animation runs.
bool fading(const PosPayOptionTile* tile) {
    const auto* anim = tile->fade()->findChild<QVariantAnimation*>();
    // A missing animation is reported as a failure, since a plain false would let the checks that
    // expect a finished fade pass for the wrong reason.
    if (!anim) ADD_FAILURE() << "the tile's fade has no animation";
    return anim && anim->state() == QAbstractAnimation::Running;
}

CardProviderChoice terminalRoute() { return CardProviderChoice{std::make_shared<CounterTerminal>(), true}; }

// The quantity of 50 is the stock on hand, not the number sold; it is high enough that stock is no
// obstacle in tests that put one piece in the cart.
InventoryItem sold(const QString& id, double price) {
    InventoryItem i;
    i.id = id;
    i.name = QStringLiteral("Item ") + id;
    i.quantity = 50;
    i.price = price;
    i.posEnabled = true;
    return i;
}

// Holds the sheet over a real cart store, with the roads replaced by counters. The sheet gets a
// raw pointer to the cart, so the cart has to outlive it.
class PosCheckoutTest : public InventoryUiTest {
protected:
    void SetUp() override {
        InventoryUiTest::SetUp();
        // PosScreenState is one instance for the whole process, so a sheet that an earlier test
        // left marked as open would carry over into this one.
        PosScreenState::instance().resetSheetOpenForTest();
        PosCartStore::Deps cd;
        cd.timers = &timers;
        cd.preferences = [this] { return prefs.get(); };
        cart = std::make_unique<PosCartStore>(cd);
        // Without tax the total equals the price of the items, so fill(20) means a sale of exactly
        // 20.
        cart->setTaxOn(false);
    }
    void TearDown() override {
        // The sheet goes before the window and the cart it uses. A test that deletes the sheet
        // itself must set the pointer to null, or it would be deleted twice here.
        delete sheet;
        InventoryUiTest::TearDown();
    }
    void fill(double total) {
        cart->clear();
        cart->addItem(sold(QStringLiteral("a"), total));
        // Set again after the clear, so the total is the given number whatever the cleared cart
        // starts with.
        cart->setTaxOn(false);
    }
    // Starts from the current settings, so only these two rules change, and waits for the save, so
    // a sheet opened next already sees them.
    void documentRules(bool invoiceOnly, double threshold) {
        InvoiceSettings s = SettingsService::instance().invoiceSettings();
        s.posInvoiceOnly = invoiceOnly;
        s.receiptInvoiceThreshold = threshold;
        await(SettingsService::instance().saveInvoiceSettings(s));
    }
    // Opens a sheet whose route is fixed by the caller and whose confirm and customer roads only
    // count their calls. A test can then tell "the sheet refused" (confirms stays 0) from "the
    // road ran".
    PosCheckout* open(std::optional<CardProviderChoice> route = std::nullopt) {
        PosCheckout::Deps d;
        d.cart = cart.get();
        d.initialRoute = [route] { return route; };
        d.watchRoute = [this] {
            auto w = std::make_unique<PosRouteWatch>();
            watch = w.get();
            return w;
        };
        d.close = [this] { ++closes; };
        d.services.confirm = [this](QPointer<PosCheckout>) -> QCoro::Task<PosRoadEnd> {
            ++confirms;
            // The road stays pending until the object gets a new name. Qt emits objectNameChanged
            // only when the name really changes, so setting the same name twice would release
            // nothing.
            if (holdRoad) co_await qCoro(&release, &QObject::objectNameChanged);
            // Read after the wait, so the value at the moment of release decides how the road
            // ends.
            co_return roadEnd;
        };
        d.services.pickCustomer = [this](QPointer<PosCheckout>) -> QCoro::Task<void> {
            ++picks;
            co_return;
        };
        sheet = new PosCheckout(d);
        layout->addWidget(sheet);
        settle();
        return sheet;
    }
    // A payment method's tile, as the sheet shows it.
    PosPayOptionTile* methodTile(const QString& code) const {
        // Found by object name; null when the sheet has no tile for the code.
        return sheet->findChild<PosPayOptionTile*>(QStringLiteral("posMethod_") + code);
    }
    void press(Qt::Key key) {
        // The key goes to the window and not to a focused widget, so whatever lies on top has to
        // pick it up from there. That makes the helper fit for dialogs above the checkout too.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &down);
        settle(2);
    }

    ManualTimerSource timers;
    std::unique_ptr<PosCartStore> cart;
    PosCheckout* sheet = nullptr;
    PosRouteWatch* watch = nullptr;
    int confirms = 0, closes = 0, picks = 0;
    bool holdRoad = false;
    PosRoadEnd roadEnd = PosRoadEnd::completed;
    QObject release;
};

// The fields after the keys are what the sheet must show once the last key is handled; confirms
// counts how often the confirm road was entered.
struct KeyCase {
    const char* name;
    bool terminal;
    std::vector<Qt::Key> keys;
    int step;
    const char* kind;
    const char* method;
    bool routeKey;
    bool methodsShown;
    int confirms;
};

TEST_F(PosCheckoutTest, TheFKeysWalkThroughTheStepsWithAndWithoutTheCounterTerminal) {
    // The keys mean something else at each step. At step 0 F1 is receipt and F2 invoice; at step 1
    // F1, F2 and F3 are cash, card and transfer; at step 2 F1 confirms. With a terminal, step 1
    // first offers F1 for the terminal and F2 for the other ways: that F2 only shows the methods
    // and stays at step 1, so a second F2 is needed for card.
    const KeyCase cases[] = {
        {"receipt, cash, confirm", false, {Qt::Key_F1, Qt::Key_F1, Qt::Key_F1}, 2, "receipt", "CASH", false, true, 1},
        {"invoice, transfer", false, {Qt::Key_F2, Qt::Key_F3}, 2, "invoice", "TRANSFER", false, true, 0},
        {"receipt, card", false, {Qt::Key_F1, Qt::Key_F2}, 2, "receipt", "CARD", false, true, 0},
        {"F3 at step 0 does nothing", false, {Qt::Key_F3}, 0, "receipt", "CASH", false, true, 0},
        {"terminal: F2 shows the methods and stays",
         true,
         {Qt::Key_F1, Qt::Key_F2},
         1,
         "receipt",
         "CASH",
         false,
         true,
         0},
        {"terminal: then F2 is card", true, {Qt::Key_F1, Qt::Key_F2, Qt::Key_F2}, 2, "receipt", "CARD", false, true, 0},
        {"terminal: F1 takes the terminal", true, {Qt::Key_F2, Qt::Key_F1}, 2, "invoice", "CARD", true, false, 0},
        {"terminal: F1 F1 F1 confirms",
         true,
         {Qt::Key_F1, Qt::Key_F1, Qt::Key_F1},
         2,
         "receipt",
         "CARD",
         true,
         false,
         1},
    };
    fill(20);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would otherwise add up over the cases.
        confirms = 0;
        open(c.terminal ? std::optional(terminalRoute()) : std::nullopt);
        // Before any key, either the route row or the methods row is visible, never both.
        EXPECT_EQ(sheet->routeRow()->isVisible(), c.terminal);
        EXPECT_EQ(sheet->methodsRow()->isVisible(), !c.terminal);
        for (Qt::Key k : c.keys) press(k);
        EXPECT_EQ(sheet->keyStep(), c.step);
        EXPECT_EQ(sheet->documentKind(), c.kind);
        EXPECT_EQ(sheet->paymentMethod(), c.method);
        EXPECT_EQ(sheet->routeKey().has_value(), c.routeKey);
        EXPECT_EQ(sheet->methodsShown(), c.methodsShown);
        EXPECT_EQ(sheet->methodsRow()->isVisible(), c.methodsShown);
        EXPECT_EQ(confirms, c.confirms);
        // The confirm button names its key only at step 2, because at the earlier steps F1 does
        // something else.
        EXPECT_EQ(sheet->confirmButton()->label().endsWith("  (F1)"), c.step == 2);
        // Only the case in which F1 takes the terminal gets here. Where the sale was confirmed,
        // the completed road has already closed the sheet and there is nothing left to turn back.
        if (c.terminal && c.routeKey && c.confirms == 0) {
            // Turning from the terminal to another way does not leave a card recorded by hand chosen.
            sheet->chooseExternal();
            EXPECT_EQ(sheet->paymentMethod(), "CASH");
            EXPECT_FALSE(sheet->routeKey().has_value());
        }
        delete sheet;
        // Cleared so that neither the next case nor TearDown touches the deleted sheet.
        sheet = nullptr;
    }
}

struct LockCase {
    bool invoiceOnly;
    double threshold;
    double total;
    bool locked;
};

TEST_F(PosCheckoutTest, TheDocumentSettingsLockTheReceiptUntilADiscountBringsTheTotalDown) {
    // 100 at a threshold of 100 is still a receipt and 150 is not. A threshold of 0 locks nothing,
    // and invoice-only locks without looking at the total.
    const LockCase cases[] = {
        {false, 100, 100, false},
        {false, 100, 150, true},
        {true, 0, 100, true},
        {false, 0, 150, false},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invoiceOnly << " " << c.threshold << " " << c.total);
        documentRules(c.invoiceOnly, c.threshold);
        fill(c.total);
        open();
        EXPECT_EQ(sheet->receiptLocked(), c.locked);
        EXPECT_EQ(sheet->documentKind(), c.locked ? "invoice" : "receipt");
        // With the receipt locked the kind is already decided, so the keys begin at the payment
        // step.
        EXPECT_EQ(sheet->keyStep(), c.locked ? 1 : 0);
        EXPECT_EQ(sheet->kindChoice()->receipt()->disabled(), c.locked);
        EXPECT_EQ(sheet->kindChoice()->receipt()->selected(), !c.locked);  // never shown chosen while locked
        // This call goes past the disabled tile, so chooseKind itself has to refuse a locked
        // receipt.
        sheet->chooseKind(QStringLiteral("receipt"));
        EXPECT_EQ(sheet->documentKind(), c.locked ? "invoice" : "receipt");
        if (c.locked && !c.invoiceOnly) {
            EXPECT_EQ(sheet->kindChoice()->receipt()->subtitle(), en("pos.receipt_locked_desc"));
            // 150 less 50 is exactly 100, the threshold itself, which no longer forces an invoice.
            // The open sheet must notice the change in the cart without being reopened.
            cart->setDiscount(QStringLiteral("fixed"), c.total - c.threshold);
            settle();
            EXPECT_FALSE(sheet->receiptLocked());
            EXPECT_FALSE(sheet->kindChoice()->receipt()->disabled());
            EXPECT_EQ(sheet->documentKind(), "invoice");  // until the user chooses
            sheet->chooseKind(QStringLiteral("receipt"));
            EXPECT_EQ(sheet->documentKind(), "receipt");
        }
        // No discount can lift this lock, so the tile gives another reason than the one for the
        // threshold.
        if (c.invoiceOnly) {
            EXPECT_EQ(sheet->kindChoice()->receipt()->subtitle(), en("pos.receipt_locked_invoice_only"));
        }
        delete sheet;
        sheet = nullptr;
    }
}

TEST_F(PosCheckoutTest, ATerminalSavedAsTheCounterDefaultShowsTheRouteRowAtOnce) {
    TerminalState::Deps t;
    t.preferences = [this] { return prefs.get(); };
    t.keyring = std::make_shared<PlainKeyring>();
    t.isRouteEnabled = [](QString) -> QCoro::Task<bool> { co_return true; };
    // Must happen before the sheet is built: with no route functions given, the sheet follows this
    // shared instance, and here it keeps its settings in memory instead of the system's keyring.
    TerminalState::resetInstance(t);
    fill(20);
    PosCheckout::Deps d;
    d.cart = cart.get();
    sheet = new PosCheckout(d);  // the real route and its watch
    layout->addWidget(sheet);
    settle();
    EXPECT_FALSE(sheet->cardRoute());
    EXPECT_FALSE(sheet->routeRow()->isVisible());
    TerminalConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.name = QStringLiteral("Desk");
    config.password = 10;
    config.defaultForPos = true;
    await(TerminalState::instance().save(config));
    // The sheet hears of the save through its watch and resolves the route in its own time, so the
    // test waits for the result instead of checking right after the save.
    EXPECT_TRUE(waitUntil([this] { return sheet->cardRoute().has_value(); }));
    settle();
    EXPECT_TRUE(sheet->routeRow()->isVisible());
    EXPECT_FALSE(sheet->methodsShown());
    // The tile carries the name from the saved settings, not a fixed label.
    EXPECT_EQ(sheet->providerTile()->labelText(), "Desk");
    // Taken off the counter: the methods come back and the route key goes.
    sheet->chooseRoute();
    // The route was chosen just before, so there is a chosen key that must go together with the
    // route; otherwise a sale could still be sent to a terminal no longer on offer.
    config.defaultForPos = false;
    await(TerminalState::instance().save(config));
    EXPECT_TRUE(waitUntil([this] { return !sheet->cardRoute().has_value(); }));
    EXPECT_TRUE(sheet->methodsShown());
    EXPECT_FALSE(sheet->routeKey());
    // Back on the counter, then the settings removed: manual payment again.
    config.defaultForPos = true;
    await(TerminalState::instance().save(config));
    EXPECT_TRUE(waitUntil([this] { return sheet->cardRoute().has_value(); }));
    await(TerminalState::instance().remove());
    EXPECT_TRUE(waitUntil([this] { return !sheet->cardRoute().has_value(); }));
    EXPECT_TRUE(sheet->methodsShown());
    // The sheet goes first, because its watch follows the instance that is replaced next.
    delete sheet;
    sheet = nullptr;
    // The installed functions hold a pointer to this test, so they must not stay behind in the
    // shared instance.
    TerminalState::resetInstance();
}

// The gate alone: nothing before it is started; then it resolves at once, after
// a terminal save and when the user's payment connections change; a failed
// resolution gives the fallback; an older resolution that answers late is
// dropped; after stop it follows nothing.
TEST_F(PosCheckoutTest, TheProviderGateResolvesOnStartOnATerminalSaveAndOnAConnectionChange) {
    int resolves = 0;
    bool failing = false;
    QObject hold;
    bool holding = false;
    std::optional<CardProviderChoice> answer;
    std::function<void()> save;
    CheckoutProviderGate::Deps d;
    d.resolveProvider = [&]() -> QCoro::Task<std::optional<CardProviderChoice>> {
        ++resolves;
        // The answer is copied when the resolution starts. A resolution held back therefore still
        // brings the old value when released, which is what the late-answer check further down
        // needs.
        const std::optional<CardProviderChoice> mine = answer;
        // The flag is read once, at the start: clearing it later lets new resolutions through but
        // does not release one that already waits.
        if (holding) co_await qCoro(&hold, &QObject::objectNameChanged);
        if (failing) throw std::runtime_error("settings unreadable");
        co_return mine;
    };
    // The fallback offers a route, while the answer just before the failure offers none, so a true
    // in told can only come from the fallback.
    d.fallback = [] { return std::optional<CardProviderChoice>(terminalRoute()); };
    // The gate's listener is kept in save, and the returned function empties it. A filled save
    // thus means the gate is listening, and calling it plays a terminal save.
    d.listenTerminalConfig = [&save](std::function<void()> onChange) {
        save = std::move(onChange);
        return std::function<void()>([&save] { save = nullptr; });
    };
    const FeatureRepo payments(repoDeps());
    d.paymentConnections = [payments] { return loadPaymentConnections(payments); };
    CheckoutProviderGate gate(d);
    std::vector<bool> told;  // whether each answer offered a route
    QObject::connect(&gate, &PosRouteWatch::routeChanged,
                     [&told](std::optional<CardProviderChoice> v) { told.push_back(v.has_value()); });
    settle();
    // Building the gate must not resolve anything; the first resolution belongs to start.
    EXPECT_EQ(resolves, 0);

    gate.start();
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }));
    EXPECT_FALSE(told.back());
    EXPECT_TRUE(gate.listening());
    EXPECT_TRUE(gate.hasConnectionsSubscription());
    // An assertion, because calling an empty std::function below would throw.
    ASSERT_TRUE(save);

    // Waits for the list to grow, not for an exact size, since a late database notice may add an
    // answer. The caller must take the size before the trigger, or an answer that comes at once
    // would be missed.
    const auto toldAgain = [&](size_t before) {
        return waitUntil([&] {
            settle(1);
            return told.size() > before;
        });
    };
    answer = terminalRoute();
    size_t before = told.size();
    save();
    ASSERT_TRUE(toldAgain(before));
    EXPECT_TRUE(told.back()) << "a terminal save resolves again";

    answer.reset();
    before = told.size();
    // Written straight into the database: the gate is not called, so only its subscription to the
    // payment connections can make it resolve again.
    exec("INSERT INTO payment_connections (id, user_id, provider, status) VALUES ('pc1', ?, 'sumup', 'connected')",
         {userId});
    ASSERT_TRUE(toldAgain(before));
    EXPECT_FALSE(told.back()) << "a connection change resolves again; the card-reader app is never offered";

    failing = true;
    before = told.size();
    // The resolver throws now. The gate has to catch that and still answer, or the checkout would
    // be left waiting without a route.
    save();
    ASSERT_TRUE(toldAgain(before));
    EXPECT_TRUE(told.back()) << "a failed resolution gives the fallback";
    failing = false;

    // An older resolution still running when a newer one answers is dropped.
    holding = true;
    answer = terminalRoute();
    // Starts the older resolution, which has copied the terminal route and now waits on hold.
    save();
    holding = false;
    answer.reset();
    before = told.size();
    // The newer resolution is not held and answers at once with no route. Only after that is the
    // older one released, so it finishes last and must be recognised as outdated.
    save();
    ASSERT_TRUE(toldAgain(before));
    hold.setObjectName(QStringLiteral("go"));
    settle();
    // The held terminal answer never reaches the checkout (a late connection notice may add
    // another fresh answer, which is also "no terminal").
    for (size_t i = before; i < told.size(); ++i) EXPECT_FALSE(told[i]) << "answer " << i;

    gate.stop();
    EXPECT_TRUE(gate.closed());
    EXPECT_FALSE(gate.listening());
    // Empty because stop called the function that listenTerminalConfig returned.
    EXPECT_FALSE(save);
    EXPECT_FALSE(gate.hasConnectionsSubscription());
    const int resolvesBefore = resolves;
    // After stop neither a direct call nor a change in the table may start a resolution; the two
    // settles give a late notice time to show up before the count is compared.
    gate.resolve();
    exec("UPDATE payment_connections SET status = 'disconnected' WHERE id = 'pc1'");
    settle();
    settle();
    EXPECT_EQ(resolves, resolvesBefore);
}

// The customer chosen over the checkout: the tile opens the client picker in a
// sheet, the client taken there becomes the sale's customer (an invoice then no
// longer misses one); a picker closed without a client changes nothing.
TEST_F(PosCheckoutTest, TheCustomerTileOpensTheClientPickerAndTheTakenClientIsTheCustomer) {
    insertLocalClient(QStringLiteral("c1"), QStringLiteral("Ada Lovelace"));
    ClientRepo clients(repoDeps());
    fill(20);
    PosRoadDeps roads;
    // The roads get only what picking a customer needs, as no sale is confirmed in this test.
    roads.repo = repoDeps();
    roads.clients = &clients;
    PosCheckout::Deps d;
    d.cart = cart.get();
    d.initialRoute = [] { return std::optional<CardProviderChoice>(); };
    // With no watch at all the route simply stays as it was on opening.
    d.watchRoute = [] { return std::unique_ptr<PosRouteWatch>(); };
    d.services = PosCheckoutServices::standard(roads);
    sheet = new PosCheckout(d);
    layout->addWidget(sheet);
    settle();
    sheet->chooseKind(QStringLiteral("invoice"));
    ASSERT_TRUE(sheet->customerMissing());
    EXPECT_EQ(sheet->customerTile()->state(), PosCustomerTile::State::missing);

    const auto openPicker = [this]() -> ClientSelectionScreen* {
        // Looks for the picker anew on each turn, because its sheet is only built after the click,
        // and waits until the list holds c1, since the clients load later than the sheet appears.
        mouseClick(sheet->customerTile());
        ClientSelectionScreen* picker = nullptr;
        waitUntil([&] {
            settle(1);
            picker = topSheet(window.get()) ? topSheet(window.get())->findChild<ClientSelectionScreen*>() : nullptr;
            return picker && picker->shownIdsForTest().contains(QStringLiteral("c1"));
        });
        return picker;
    };
    ClientSelectionScreen* picker = openPicker();
    ASSERT_TRUE(picker);
    // Remembered so that the wait below can see this very sheet leave the top; the second picker
    // opens in a new one.
    BottomSheet* host = topSheet(window.get());
    host->closeWithoutValue();
    EXPECT_TRUE(waitUntil([&] {
        settle(1);
        return topSheet(window.get()) != host;
    }));
    EXPECT_TRUE(sheet->customerMissing());

    picker = openPicker();
    ASSERT_TRUE(picker);
    // The client is inserted at the start of the test, so the result can be dereferenced. Passing
    // a stored client takes the same way as a tap on its row would need: the picker hands it on,
    // the sheet takes it as customer.
    picker->pick(*await(clients.getClient(QStringLiteral("c1"))));
    EXPECT_TRUE(waitUntil([&] {
        settle(1);
        return sheet->customer().id.has_value();
    }));
    EXPECT_EQ(sheet->customer().id, std::optional<QString>(QStringLiteral("c1")));
    EXPECT_EQ(sheet->customer().name, "Ada Lovelace");
    EXPECT_FALSE(sheet->customerMissing());
    EXPECT_EQ(sheet->customerTile()->state(), PosCustomerTile::State::chosen);
    EXPECT_TRUE(waitUntil([&] {
        settle(1);
        return !topSheet(window.get());
    })) << "the picker's sheet closes";
    delete sheet;
    sheet = nullptr;
}

// A choice tile changes its look over 200 ms: the new method fades in while the
// old one fades out; without motion both change at once.
TEST_F(PosCheckoutTest, TheChosenTilesLookFadesOverItsTime) {
    fill(20);
    open();
    window->show();
    settle();
    PosPayOptionTile* cash = methodTile(QStringLiteral("CASH"));
    PosPayOptionTile* card = methodTile(QStringLiteral("CARD"));
    ASSERT_TRUE(cash && card);
    ASSERT_DOUBLE_EQ(cash->fade()->amount(), 1);
    sheet->chooseMethod(QStringLiteral("CARD"));
    // Halfway through, both tiles must be between their two looks, which proves that the old one
    // fades out instead of jumping.
    clock->advance(PosSelectionFade::kFadeMs / 2);
    EXPECT_TRUE(fading(card));
    EXPECT_GT(card->fade()->amount(), 0);
    EXPECT_LT(card->fade()->amount(), 1);
    EXPECT_LT(cash->fade()->amount(), 1);
    // Another full duration is well past the end, so the amounts must rest at exactly 1 and 0 and
    // the animation must have stopped.
    clock->advance(PosSelectionFade::kFadeMs);
    EXPECT_FALSE(fading(card));
    EXPECT_DOUBLE_EQ(card->fade()->amount(), 1);
    EXPECT_DOUBLE_EQ(cash->fade()->amount(), 0);
    // The tiles for the document kind follow the same fade as those for the methods.
    sheet->chooseKind(QStringLiteral("invoice"));
    clock->advance(PosSelectionFade::kFadeMs + 16);
    EXPECT_DOUBLE_EQ(sheet->kindChoice()->invoice()->fade()->amount(), 1);
    EXPECT_DOUBLE_EQ(sheet->kindChoice()->receipt()->fade()->amount(), 0);

    // The source applies to the whole process. With motion reduced the amounts have to be final
    // without the clock moving.
    Motion::setReducedSource([] { return true; });
    sheet->chooseMethod(QStringLiteral("TRANSFER"));
    EXPECT_FALSE(fading(methodTile(QStringLiteral("TRANSFER"))));
    EXPECT_DOUBLE_EQ(methodTile(QStringLiteral("TRANSFER"))->fade()->amount(), 1);
    EXPECT_DOUBLE_EQ(card->fade()->amount(), 0);
    // Takes the source away again, so that later tests see motion as usual.
    Motion::setReducedSource({});
}

// Four parts do not fit on one line at the sheet's width: the tile grows to show them.
TEST_F(PosCheckoutTest, TheSplitTileGrowsToShowItsParts) {
    fill(100);
    open();
    // Without this limit the test window might be wide enough to hold all four parts on one line,
    // and nothing would have to grow.
    sheet->setMaximumWidth(PosMetrics::checkoutWidth);
    settle();
    PosSplitTile* tile = sheet->splitTile();
    // The height without parts is the measure for both checks: four parts must exceed it, and two
    // must bring the tile back to it.
    const int empty = tile->height();
    sheet->applySplit({{"CASH", 25, std::nullopt, false},
                       {"CARD", 25, std::nullopt, false},
                       {"TRANSFER", 25, std::nullopt, false},
                       {"CASH", 25, std::nullopt, false}});
    settle();
    EXPECT_GT(tile->height(), empty);
    // The layout has to ask again once the parts change; a tile that kept its old height would cut
    // the second line off.
    EXPECT_EQ(tile->height(), tile->heightForWidth(tile->width()));
    sheet->applySplit({{"CASH", 50, std::nullopt, false}, {"CARD", 50, std::nullopt, false}});
    settle();
    EXPECT_EQ(tile->height(), empty) << "two short parts keep to one line";
}

TEST_F(PosCheckoutTest, AMethodDropsTheSplitAndASplitWithTheTerminalPartTakesTheRoute) {
    fill(100);
    open(terminalRoute());
    // The two results come from different rules. The route is taken because one part goes through
    // the provider, while the method is that of the largest part, here TRANSFER with 60.
    sheet->applySplit({{"TRANSFER", 60, std::nullopt, false}, {"CARD", 40, std::nullopt, true}});
    EXPECT_TRUE(sheet->routeKey());
    EXPECT_EQ(sheet->paymentMethod(), "TRANSFER");
    EXPECT_TRUE(sheet->splitTile()->hasParts());
    // Leaves the route but says nothing yet about a method; it is the choice of a method that
    // drops the split.
    sheet->chooseExternal();
    sheet->chooseMethod(QStringLiteral("TRANSFER"));
    EXPECT_FALSE(sheet->splitParts());
    EXPECT_FALSE(sheet->splitTile()->hasParts());
    // CARD is the largest part, but it is recorded by hand, so no route is taken although the
    // method is CARD.
    sheet->applySplit({{"CASH", 30, std::nullopt, false}, {"CARD", 70, std::nullopt, false}});
    EXPECT_FALSE(sheet->routeKey());
    EXPECT_EQ(sheet->paymentMethod(), "CARD");
    // Parts that no longer add up are dropped on confirming, with the reason.
    cart->setDiscount(QStringLiteral("fixed"), 10);
    settle();
    await(sheet->confirmSale());
    EXPECT_EQ(confirms, 0);
    EXPECT_FALSE(sheet->splitParts());
    EXPECT_EQ(shownToast(), en("pos.split_over"));
}

TEST_F(PosCheckoutTest, AnInvoiceWithoutACustomerTurnsTheTileRedAndRecordsNothing) {
    fill(20);
    open();
    // A receipt needs no customer, so the empty tile stands for a walk-in sale until the kind
    // changes.
    EXPECT_EQ(sheet->customerTile()->state(), PosCustomerTile::State::walkIn);
    EXPECT_FALSE(sheet->requiredLabel()->isVisible());
    sheet->chooseKind(QStringLiteral("invoice"));
    settle();
    EXPECT_TRUE(sheet->customerMissing());
    EXPECT_EQ(sheet->customerTile()->state(), PosCustomerTile::State::missing);
    EXPECT_EQ(sheet->customerTile()->text(), en("pos.select_customer"));
    EXPECT_TRUE(sheet->requiredLabel()->isVisible());
    sheet->chooseMethod(QStringLiteral("CASH"));
    // The refusal happens in the sheet itself: the counter stays at 0, so no road had the chance
    // to write anything.
    await(sheet->confirmSale());
    EXPECT_EQ(confirms, 0);
    EXPECT_EQ(shownToast(), en("pos.invoice_needs_customer"));
    sheet->setCustomer(PosCustomer::fromMap(Json{{"id", "c1"}, {"name", "Ada Lane"}}));
    settle();
    EXPECT_EQ(sheet->customerTile()->state(), PosCustomerTile::State::chosen);
    EXPECT_EQ(sheet->customerTile()->text(), "Ada Lane");
    // The close icon clears without opening the picker.
    const QPointF x = sheet->customerTile()->clearBox().center();
    QTest::mouseClick(sheet->customerTile(), Qt::LeftButton, {}, x.toPoint());
    settle();
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(sheet->customerTile()->state(), PosCustomerTile::State::missing);
    QTest::mouseClick(sheet->customerTile(), Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(picks, 1);
}

TEST_F(PosCheckoutTest, WhileBusyTapsAndKeysDoNothingAndACompletedRoadClosesTheSheet) {
    fill(20);
    open();
    holdRoad = true;
    // The three presses choose receipt, choose cash and confirm. The road is held, so the sheet is
    // busy from the third press on.
    press(Qt::Key_F1);
    press(Qt::Key_F1);
    press(Qt::Key_F1);
    EXPECT_EQ(confirms, 1);
    EXPECT_TRUE(sheet->busy());
    // At this step F1 would confirm once more, so without the busy check the same sale would be
    // recorded twice.
    press(Qt::Key_F1);
    QTest::mouseClick(methodTile(QStringLiteral("TRANSFER")), Qt::LeftButton);
    // Called directly and not by a tap, so the check has to sit in the method and not only in the
    // tiles.
    sheet->chooseKind(QStringLiteral("invoice"));
    QTest::mouseClick(sheet->customerTile(), Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(sheet->paymentMethod(), "CASH");
    EXPECT_EQ(sheet->documentKind(), "receipt");
    EXPECT_EQ(picks, 0);
    // Lets the held road end as completed, and only then may the sheet close, exactly once.
    release.setObjectName(QStringLiteral("go"));
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(sheet->isOpen());
}

TEST_F(PosCheckoutTest, ARoadThatEndsWithoutASaleLeavesTheSheetOpenAndReady) {
    fill(20);
    open();
    roadEnd = PosRoadEnd::ended;
    sheet->chooseMethod(QStringLiteral("CASH"));
    await(sheet->confirmSale());
    EXPECT_EQ(confirms, 1);
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_EQ(closes, 0);
    // The replaced road does not touch the cart, so the line still there shows that the sheet does
    // not empty it on its own either.
    EXPECT_EQ(cart->cart().lines.size(), 1);
}

TEST(PosCheckoutChoices, ShortNoteText) {
    // Runs of spaces and line breaks become one space and the ends are trimmed before the length
    // is measured. Up to 60 characters stay as they are. In the fourth row the cut after 60 leaves
    // 59 letters and a space; that space goes before the dots are added.
    const std::pair<QString, QString> cases[] = {
        {"  \n\t ", ""},
        {"two   words\n\nhere", "two words here"},
        {QString(61, QLatin1Char('x')), QString(60, QLatin1Char('x')) + "..."},
        {QString(59, QLatin1Char('x')) + "  yy", QString(59, QLatin1Char('x')) + "..."},
        {QString(60, QLatin1Char('z')), QString(60, QLatin1Char('z'))},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(shortNoteText(in), out) << in.toStdString();
}

}  // namespace
}  // namespace qw::test

// ---------------------------------------------------------------- the standard roads

namespace qw::test {
namespace {

// The same sheet with the standard roads over the test database, so the checks read documents,
// payments and stock from the tables.
class PosCheckoutRoadTest : public PosCheckoutTest {
protected:
    void SetUp() override {
        PosCheckoutTest::SetUp();
        invoices = std::make_unique<InvoiceRepo>(repoDeps());
        invoices->setSyncEngine(&engine());
        stock = std::make_unique<InventoryRepo>(repo());
        itemId = addItem({{"name", "Euro cylinder"}, {"quantity", 10}, {"price", 20.0}, {"pos_enabled", true}});
        // Adding the same item twice makes two pieces. At 20.00 each and without tax the sale is
        // 40.00, and a stock of 10 must end at 8.
        cart->addItem(*stored(itemId));
        cart->addItem(*stored(itemId));
    }
    void TearDown() override {
        // The roads hold plain pointers to both repositories, so the sheet has to go before they
        // do. Setting it to null keeps the base TearDown from deleting it again.
        delete sheet;
        sheet = nullptr;
        invoices.reset();
        stock.reset();
        PosCheckoutTest::TearDown();
    }
    void openStandard(std::optional<CardProviderChoice> route = std::nullopt) {
        PosCheckout::Deps d;
        d.cart = cart.get();
        d.initialRoute = [route] { return route; };
        // No watch, so a terminal set up or removed elsewhere cannot change the route in the
        // middle of a sale.
        d.watchRoute = [] { return std::unique_ptr<PosRouteWatch>(); };
        d.close = [this] { ++closes; };
        PosRoadDeps roads;
        roads.repo = repoDeps();
        roads.invoices = invoices.get();
        roads.inventory = stock.get();
        d.services = PosCheckoutServices::standard(roads);
        sheet = new PosCheckout(d);
        layout->addWidget(sheet);
        settle();
    }
    // Null when no sheet is open and also when the sheet on top holds something else, so it can be
    // polled both for the dialog to come and for it to go.
    PosCashDialog* cashDialog() {
        BottomSheet* top = topSheet(window.get());
        return top ? top->findChild<PosCashDialog*>() : nullptr;
    }
    qint64 documents() { return query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger(); }

    std::unique_ptr<InvoiceRepo> invoices;
    std::unique_ptr<InventoryRepo> stock;
    QString itemId;
};

TEST_F(PosCheckoutRoadTest, CashHandedOverRecordsThePaidSaleMovesTheStockAndShowsTheChange) {
    openStandard();
    sheet->chooseMethod(QStringLiteral("CASH"));
    // Started without waiting: confirming pauses until the cash dialog is answered, and awaiting
    // it here would keep the test from ever pressing the keys.
    detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([this] { return cashDialog() != nullptr; }));
    EXPECT_TRUE(sheet->busy());
    // Typed as 5 and 0, so 50 is handed over for a sale of 40.
    cashDialog()->keypad()->press(QStringLiteral("5"));
    cashDialog()->keypad()->press(QStringLiteral("0"));
    QTest::mouseClick(cashDialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return closes == 1; }));
    const SqlResult doc = query("SELECT id, status, payment_method, total, invoice_no FROM invoices");
    ASSERT_EQ(doc.rowCount(), 1);
    EXPECT_EQ(doc.at(0, 1).toText(), "paid");
    EXPECT_EQ(doc.at(0, 2).toText(), "CASH");
    const SqlResult ledger = query("SELECT amount, note FROM job_payments WHERE invoice_id = ?", {doc.at(0, 0)});
    ASSERT_EQ(ledger.rowCount(), 1);
    const Json note = Json::parse(ledger.at(0, 1).toText().toStdString());
    // What the customer handed over is kept in the note of the payment row.
    EXPECT_EQ(note["tendered"].get<double>(), 50.0);
    EXPECT_EQ(stored(itemId)->quantity, 8);
    EXPECT_TRUE(cart->cart().isEmpty());
    // The sheet showing the finished sale opens on its own after the checkout has closed, so it is
    // waited for separately.
    EXPECT_TRUE(waitUntil([this] {
        BottomSheet* top = topSheet(window.get());
        return top && top->findChild<QWidget*>(QStringLiteral("posSaleDoneSheet"));
    }));
}

// The cash dialog over the sheet takes typed amounts even while a field behind the sheet (the
// sale screen's search) still holds the focus.
TEST_F(PosCheckoutRoadTest, TheCashDialogTakesTheKeyboardOverAFieldBehindIt) {
    auto* behind = new QLineEdit(window.get());
    layout->addWidget(behind);
    openStandard();
    window->show();
    behind->setFocus();
    sheet->chooseMethod(QStringLiteral("CASH"));
    detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([this] { return cashDialog() != nullptr; }));
    // Keys go to the widget that holds the focus, as a real keyboard's would. Offscreen there may
    // be none, and then the window gets them.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    for (Qt::Key k : {Qt::Key_5, Qt::Key_0, Qt::Key_Return}) QTest::keyClick(focus, k);
    ASSERT_TRUE(waitUntil([this] { return closes == 1; }));
    // Had the dialog not taken the keys, the 50 would have ended up in this field.
    EXPECT_TRUE(behind->text().isEmpty());
    const SqlResult ledger = query("SELECT note FROM job_payments");
    ASSERT_EQ(ledger.rowCount(), 1);
    EXPECT_EQ(Json::parse(ledger.at(0, 0).toText().toStdString())["tendered"].get<double>(), 50.0);
}

TEST_F(PosCheckoutRoadTest, ADismissedCashDialogOrAStockShortageRecordsNothingAndKeepsTheCart) {
    openStandard();
    sheet->chooseMethod(QStringLiteral("CASH"));
    detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([this] { return cashDialog() != nullptr; }));
    // Closing the dialog is an answer too: the confirm must end and clear busy, or the sheet could
    // not be used again.
    topSheet(window.get())->dismissByUser();
    ASSERT_TRUE(waitUntil([this] { return !sheet->busy(); }));
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(cart->cart().itemCount(), 2);

    // Another till sold the stock meanwhile: the card sale at the counter is refused as a whole.
    exec("UPDATE inventory SET quantity = 1 WHERE id = ?", {itemId});
    sheet->chooseMethod(QStringLiteral("CARD"));
    // Card without a terminal asks nothing, so this confirm can be awaited.
    await(sheet->confirmSale());
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_EQ(closes, 0);
    // The cart wants 2 and the stock says 1. The document must not remain when the stock cannot be
    // taken, or there would be a sale on record with no goods behind it.
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(cart->cart().itemCount(), 2);
    // The message names the item with the wanted and the available number.
    EXPECT_EQ(shownToast(), translateArgs(QStringLiteral("pos.insufficient_stock_detail"),
                                          {QStringLiteral("Euro cylinder (2 > 1)")}));
}

TEST_F(PosCheckoutRoadTest, ASplitAsksForTheCashOfItsCashPartAndWritesARowPerPart) {
    openStandard();
    const double total = cart->cart().grandTotal();
    // 15 in cash and the other 25 by card, so CARD is the larger part and becomes the method of
    // the document.
    sheet->applySplit({{"CASH", 15, std::nullopt, false}, {"CARD", total - 15, std::nullopt, false}});
    detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([this] { return cashDialog() != nullptr; }));
    // Only the cash part of 15 is asked for, and 20 is handed over for it.
    cashDialog()->keypad()->press(QStringLiteral("2"));
    cashDialog()->keypad()->press(QStringLiteral("0"));
    QTest::mouseClick(cashDialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return closes == 1; }));
    const SqlResult rows = query("SELECT method, amount, note FROM job_payments ORDER BY method");
    ASSERT_EQ(rows.rowCount(), 2);
    // Sorted by method, CARD comes before CASH; row 1 is therefore the one with the cash note.
    EXPECT_EQ(rows.at(0, 0).toText(), "CARD");
    EXPECT_EQ(rows.at(1, 0).toText(), "CASH");
    EXPECT_EQ(Json::parse(rows.at(1, 2).toText().toStdString())["tendered"].get<double>(), 20.0);
    EXPECT_EQ(query("SELECT payment_method, status FROM invoices").at(0, 0).toText(), "CARD");
}

// F1, F2 and F3 in the split sheet choose cash, card and transfer recorded by hand, also when the
// terminal's card is listed first, and do not reach the checkout below it.
TEST_F(PosCheckoutRoadTest, TheSplitSheetsFKeysChooseTheWaysRecordedByHand) {
    struct Case {
        const char* name;
        bool terminal;
        Qt::Key key;
        const char* method;
    };
    const Case cases[] = {
        {"card, no terminal", false, Qt::Key_F2, "CARD"},
        {"card beside the terminal's card", true, Qt::Key_F2, "CARD"},
        {"cash beside the terminal's card", true, Qt::Key_F1, "CASH"},
        {"transfer beside the terminal's card", true, Qt::Key_F3, "TRANSFER"},
    };
    window->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openStandard(c.terminal ? std::optional(terminalRoute()) : std::nullopt);
        // Remembered because the checkout below listens to the same keys: at step 0, F1 would
        // choose the receipt and F2 the invoice.
        const int step = sheet->keyStep();
        const QString kind = sheet->documentKind();
        QTest::mouseClick(sheet->splitTile(), Qt::LeftButton);
        PosSplitDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            BottomSheet* top = topSheet(window.get());
            dialog = top ? top->findChild<PosSplitDialog*>() : nullptr;
            return dialog != nullptr;
        }));
        const QList<PosSplitMethod> methods = dialog->state().methods();
        ASSERT_EQ(methods.size(), c.terminal ? 4 : 3);
        // With a terminal its card comes first and pushes the others down by one, so a key tied to
        // a position in the list would choose the wrong way.
        EXPECT_EQ(methods[0].provider, c.terminal);
        press(c.key);
        const int selected = dialog->state().selected();
        // Asserted before it is used as an index, since an index below zero would read outside the
        // list.
        ASSERT_GE(selected, 0);
        EXPECT_EQ(methods[selected].code, c.method);
        // Both card entries have the code CARD, so only this flag shows that the one recorded by
        // hand was taken.
        EXPECT_FALSE(methods[selected].provider);
        EXPECT_TRUE(dialog->options()[selected]->selected());
        EXPECT_EQ(sheet->keyStep(), step);
        EXPECT_EQ(sheet->documentKind(), kind);
        topSheet(window.get())->dismissByUser();
        // The split sheet must be gone before the checkout is deleted, because it was opened by
        // the checkout and reports back to it.
        ASSERT_TRUE(waitUntil([this] { return topSheet(window.get()) == nullptr; }));
        delete sheet;
        sheet = nullptr;
    }
}

// The provider's payment row carries only the parts the provider does not take: checking the
// sale later records those by hand and confirms the provider's own row, so its part must not
// come twice.
TEST_F(PosCheckoutRoadTest, AProviderPaymentsSplitNoteLeavesOutTheProvidersPart) {
    openStandard(terminalRoute());
    const double total = cart->cart().grandTotal();
    // The cash part already says that 20 was handed over, so no cash dialog opens and the confirm
    // can be awaited.
    sheet->applySplit({{"CASH", 15, 20.0, false}, {"CARD", total - 15, std::nullopt, true}});
    await(sheet->confirmSale());
    const SqlResult rows = query("SELECT method, amount, note FROM job_payments");
    ASSERT_EQ(rows.rowCount(), 1) << "only the provider's row; the cash part waits for the card";
    EXPECT_EQ(rows.at(0, 0).toText(), "CARD");
    // The row holds the provider's own 25, not the whole 40; the 15 in cash is named only in the
    // note.
    EXPECT_DOUBLE_EQ(rows.at(0, 1).toReal(), total - 15);
    const Json note = Json::parse(rows.at(0, 2).toText().toStdString());
    ASSERT_EQ(note["split"].size(), 1u);
    EXPECT_EQ(note["split"][0]["m"].get<std::string>(), "CASH");
    EXPECT_DOUBLE_EQ(note["split"][0]["a"].get<double>(), 15.0);
    EXPECT_DOUBLE_EQ(note["split"][0]["t"].get<double>(), 20.0);
}

// A card sale left open and then paid another way at the counter ends as a new sale by that way
// would: the money taken is in the ledger, and the status follows the method.
TEST_F(PosCheckoutRoadTest, AnOpenCardSalePaidAnotherWayIsRecordedAsANewSaleWouldBe) {
    struct Case {
        const char* method;
        const char* status;
        int rows;
    };
    for (const Case& c : {Case{"CASH", "paid", 1}, Case{"CARD", "paid", 1}, Case{"TRANSFER", "sent", 0}}) {
        SCOPED_TRACE(c.method);
        // All cases share one database, so the documents, payments and stock of the case before
        // have to be put back first.
        exec("DELETE FROM invoices");
        exec("DELETE FROM job_payments");
        exec("UPDATE inventory SET quantity = 10 WHERE id = ?", {itemId});
        // A completed sale empties the cart, so it is filled again for the next case.
        if (cart->cart().isEmpty()) {
            cart->addItem(*stored(itemId));
            cart->addItem(*stored(itemId));
        }
        delete sheet;
        openStandard();
        const double total = cart->cart().grandTotal();
        const QString id = await(invoices->createInvoice(
            Json{{"invoice_no", "POS-0007"}, {"status", "pending"}, {"document_type", "receipt"}, {"total", total}}));
        // Puts the sheet into the state a card attempt leaves behind. The fingerprint is taken
        // from the same kind, customer and cart, so confirming recognises the open sale and
        // finishes it instead of writing a second document.
        sheet->pendingSale = PosSaleResult{id, QStringLiteral("POS-0007")};
        sheet->pendingFingerprint = PosCheckoutFingerprint::of(sheet->documentKind(), sheet->customer(), cart->cart());
        sheet->chooseMethod(QString::fromLatin1(c.method));
        // The counter runs on over the cases, so each one is measured against its own start.
        const int closed = closes;
        detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
        // Only cash opens a dialog; the other two ways run through by themselves.
        if (QLatin1String(c.method) == QLatin1String("CASH")) {
            ASSERT_TRUE(waitUntil([this] { return cashDialog() != nullptr; }));
            cashDialog()->keypad()->press(QStringLiteral("5"));
            cashDialog()->keypad()->press(QStringLiteral("0"));
            QTest::mouseClick(cashDialog()->confirmButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return closes == closed + 1; }));
        const SqlResult doc = query("SELECT id, status FROM invoices");
        ASSERT_EQ(doc.rowCount(), 1) << "the open sale is finished, no second document";
        EXPECT_EQ(doc.at(0, 1).toText(), c.status);
        const SqlResult ledger = query("SELECT method, amount, status FROM job_payments WHERE invoice_id = ?", {id});
        // A transfer has brought no money yet, so the ledger stays empty for it.
        ASSERT_EQ(ledger.rowCount(), c.rows);
        if (c.rows) {
            EXPECT_EQ(ledger.at(0, 0).toText(), c.method);
            EXPECT_DOUBLE_EQ(ledger.at(0, 1).toReal(), total);
            EXPECT_EQ(ledger.at(0, 2).toText(), "confirmed");
        }
        // The open sale had not taken any stock, so the two pieces leave only now, for a transfer
        // as well.
        EXPECT_EQ(stored(itemId)->quantity, 8);
        settle();
        // Closes whatever sheets the finished sale has opened, since cashDialog looks only at the
        // top one in the next case.
        while (BottomSheet* top = topSheet(window.get())) {
            top->dismissByUser();
            settle();
        }
    }
}

// A card sale left open whose payment comes in after all: the reconciler closes it (it runs
// whenever the program comes back to the front) while the checkout stays open. Confirming with
// cash then takes no second payment, also when that happens while the cash is counted or just as
// it is handed over; a sale that was given up or is gone is recorded anew. The stock goes out
// once either way.
TEST_F(PosCheckoutRoadTest, AnOpenCardSaleClosedMeanwhileTakesNoSecondPayment) {
    enum class Then { stays, paid, partlyPaid, cancelled, deleted };
    // Before the confirm, while the cash dialog is open, or in the turn right after the counter
    // read the sale as still pending.
    enum class When { before, counting, handOver };
    struct Case {
        const char* name;
        Then then;
        When when;
        bool cashAsked;
        int documents;
        const char* status;  // the open sale's status at the end, "" when it is gone
        int cashRows;
        bool otherCart = false;  // a line was added after the card attempt: that cart stays
    };
    // A sale that is paid or partly paid stays the only document and takes no cash, even if the
    // cash was already counted. A cancelled one remains beside the new cash sale, which makes two
    // documents. A deleted one leaves just the new sale, so one document again.
    const Case cases[] = {
        {"still pending", Then::stays, When::before, true, 1, "paid", 1},
        {"paid before the confirm", Then::paid, When::before, false, 1, "paid", 0},
        {"paid while the cash is counted", Then::paid, When::counting, true, 1, "paid", 0},
        {"paid as the cash is handed over", Then::paid, When::handOver, true, 1, "paid", 0},
        {"partly paid before the confirm", Then::partlyPaid, When::before, false, 1, "sent", 0},
        {"partly paid while the cash is counted", Then::partlyPaid, When::counting, true, 1, "sent", 0},
        {"given up before the confirm", Then::cancelled, When::before, true, 2, "cancelled", 1},
        {"given up while the cash is counted", Then::cancelled, When::counting, true, 2, "cancelled", 1},
        {"deleted before the confirm", Then::deleted, When::before, true, 1, "", 1},
        {"paid, the cart changed since", Then::paid, When::before, false, 1, "paid", 0, true},
    };
    const PosSale service(repoDeps(), invoices.get(), stock.get());
    const PaymentRepo payments(repoDeps());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM invoices");
        exec("DELETE FROM job_payments");
        exec("UPDATE inventory SET quantity = 10 WHERE id = ?", {itemId});
        // Needed even after a finished sale, because the case with a changed cart would leave its
        // three pieces behind.
        cart->clear();
        cart->addItem(*stored(itemId));
        cart->addItem(*stored(itemId));
        delete sheet;
        openStandard();
        const double total = cart->cart().grandTotal();
        PosSaleRequest request;
        request.taxOn = false;
        request.lines = cart->cart().lines;
        request.method = QStringLiteral("CARD");
        request.status = QStringLiteral("pending");
        // The pending sale leaves the stock alone. The pieces go out when it is closed or when a
        // new sale replaces it, so the final 8 shows that exactly one of the two took them.
        request.takeStock = false;
        const PosSaleResult open = await(service.completeSale(request));
        sheet->pendingSale = open;
        sheet->pendingFingerprint = PosCheckoutFingerprint::of(sheet->documentKind(), sheet->customer(), cart->cart());
        cart->savePendingSaleMarker(open.id, cart->cart(), 2);
        // Added after the fingerprint was taken, so the cart now holds three pieces that do not
        // match the open sale, and closing that sale must not empty it.
        if (c.otherCart) cart->addItem(*stored(itemId));
        // Only records the confirmed card payment; the sale itself stays pending until
        // closePendingSale runs. The hand-over case depends on this gap. A partial payment is 15
        // of the 40.
        const auto paymentComesIn = [&] {
            RecordPaymentOptions o;
            o.invoiceId = open.id;
            o.provider = QStringLiteral("terminal_zvt");
            await(payments.recordPayment(SettingsService::instance().currencyCode(), PaymentMethod::card,
                                         PaymentStatus::confirmed, c.then == Then::paid ? total : 15, o));
        };
        // Does what the reconciler or another user would do behind the open sheet, without telling
        // the sheet about it.
        const auto happen = [&] {
            if (c.then == Then::paid || c.then == Then::partlyPaid) {
                paymentComesIn();
                ASSERT_TRUE(await(service.closePendingSale(open.id)));
            } else if (c.then == Then::cancelled) {
                ASSERT_TRUE(await(service.cancelPendingSale(open.id)));
            } else if (c.then == Then::deleted) {
                exec("DELETE FROM invoices WHERE id = ?", {open.id});
            }
        };
        if (c.when == When::before) happen();
        sheet->chooseMethod(QStringLiteral("CASH"));
        const int closed = closes;
        detach(sheet->confirmSale(), sheet, QStringLiteral("test"));
        // Either end is possible here, a sheet closed without asking or a dialog for the cash; the
        // next line then checks that it was the expected one.
        ASSERT_TRUE(waitUntil([&] { return closes > closed || cashDialog() != nullptr; }));
        ASSERT_EQ(cashDialog() != nullptr, c.cashAsked);
        if (c.cashAsked) {
            // The dialog is already open, so the look at the sale before asking for cash is past.
            // Only a second look after the cash is counted can notice the change.
            if (c.when == When::counting) happen();
            // The sale's lock is held while the cash goes in, so the counter's read of the sale
            // queues first and the reconciler's close right behind it.
            QObject gate;
            if (c.when == When::handOver) {
                // The payment is in the ledger but the sale still reads as pending, so the
                // counter's own read finds nothing unusual.
                paymentComesIn();
                std::function<QCoro::Task<void>()> holding = [&gate]() -> QCoro::Task<void> {
                    co_await qCoro(&gate, &QObject::objectNameChanged);
                };
                detach(KeyedLock::instance().run<void>(posSaleLockKey(open.id), holding), &gate,
                       QStringLiteral("test"));
            }
            cashDialog()->keypad()->press(QStringLiteral("5"));
            cashDialog()->keypad()->press(QStringLiteral("0"));
            QTest::mouseClick(cashDialog()->confirmButton(), Qt::LeftButton);
            if (c.when == When::handOver) {
                // The dialog being gone means the cash was handed over; the short wait then lets
                // the counter's task arrive at the lock before the reconciler's close is started
                // behind it.
                ASSERT_TRUE(waitUntil([this] { return cashDialog() == nullptr; }));
                QTest::qWait(100);
                detach(service.closePendingSale(open.id), &gate, QStringLiteral("test"));
                // Frees the lock, and the two waiters run in the order they came: first the read
                // that sees a pending sale, then the close. What the counter writes afterwards has
                // to notice that the sale is no longer open.
                gate.setObjectName(QStringLiteral("go"));
            }
            ASSERT_TRUE(waitUntil([&] { return closes == closed + 1; }));
        }
        // Covers the cases without a dialog; for the others the condition already holds.
        ASSERT_TRUE(waitUntil([&] { return closes == closed + 1; }));
        EXPECT_EQ(query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger(), c.documents);
        const SqlResult status = query("SELECT status FROM invoices WHERE id = ?", {open.id});
        EXPECT_EQ(status.rowCount() ? status.at(0, 0).toText() : QString(), QLatin1String(c.status));
        // Counts cash rows only, because the card payment that came in has a row of its own.
        EXPECT_EQ(query("SELECT COUNT(*) FROM job_payments WHERE method = 'CASH'").at(0, 0).toInteger(), c.cashRows);
        EXPECT_EQ(stored(itemId)->quantity, 8) << "the stock goes out once";
        EXPECT_EQ(cart->cart().itemCount(), c.otherCart ? 3 : 0);
        // The marker of the pending sale must go however the sale ended, or it would point to a
        // sale that is already settled.
        EXPECT_FALSE(prefs->contains(QString::fromLatin1(kPosPendingSaleKey)));
        // With 15 of 40 paid, the message names the 25 still open; a fully paid sale is reported
        // under the number of the open sale, not a new one.
        if (c.then == Then::partlyPaid) {
            EXPECT_EQ(shownToast(), translateArgs(QStringLiteral("pos.partially_paid"), {posFormatMoney(total - 15)}));
        } else if (c.then == Then::paid) {
            EXPECT_EQ(shownToast(), translateArgs(QStringLiteral("pos.sale_completed"), {open.number}));
        }
        settle();
        while (BottomSheet* top = topSheet(window.get())) {
            top->dismissByUser();
            settle();
        }
    }
}

TEST_F(PosCheckoutRoadTest, ATransferSaleIsSentWithoutALedgerRow) {
    openStandard();
    sheet->chooseMethod(QStringLiteral("TRANSFER"));
    // Nothing is asked for a transfer, so the confirm can be awaited to its end.
    await(sheet->confirmSale());
    EXPECT_EQ(closes, 1);
    const SqlResult doc = query("SELECT id, status FROM invoices");
    ASSERT_EQ(doc.rowCount(), 1);
    EXPECT_EQ(doc.at(0, 1).toText(), "sent");
    EXPECT_EQ(query("SELECT COUNT(*) FROM job_payments").at(0, 0).toInteger(), 0);
    // The goods leave with the customer although no payment is recorded yet.
    EXPECT_EQ(stored(itemId)->quantity, 8);
}

}  // namespace
}  // namespace qw::test

// ---------------------------------------------------------------- the split

namespace qw::test {
namespace {

// With a provider the code CARD occurs twice, first for the terminal and then for the card
// recorded by hand, so a code alone does not name an entry.
QList<PosSplitMethod> splitMethods(bool provider) {
    QList<PosSplitMethod> m;
    if (provider) m << PosSplitMethod{"CARD", "Front desk terminal", true};
    m << PosSplitMethod{"CASH", "Cash", false} << PosSplitMethod{"CARD", "Card", false}
      << PosSplitMethod{"TRANSFER", "Bank transfer", false};
    return m;
}

// Finds the entry by code and provider flag together; -1 means there is none.
int indexOf(const QList<PosSplitMethod>& methods, const QString& code, bool provider = false) {
    for (int i = 0; i < methods.size(); ++i)
        if (methods[i].code == code && methods[i].provider == provider) return i;
    return -1;
}

struct SplitStep {
    const char* method;  // "" = the provider
    const char* typed;   // digits typed over the entry ("" keeps the remaining amount)
    bool added;
    double remaining;
    bool complete;
};

TEST(PosSplitState, PartsAgainstTheTotal) {
    struct Case {
        const char* name;
        std::vector<SplitStep> steps;
    };
    // 60 of 100 leaves 40, so 41 is refused and the state stays as it was. Four parts of 10 leave
    // 60, yet a fifth 10 is refused although it would fit: the limit is on the number of parts. A
    // completed split has nothing remaining.
    const Case cases[] = {
        {"60 transfer then 40 card completes", {{"TRANSFER", "60", true, 40, false}, {"CARD", "", true, 0, true}}},
        {"an amount above the remainder is refused",
         {{"TRANSFER", "60", true, 40, false}, {"CARD", "41", false, 40, false}}},
        {"a fifth part is refused",
         {{"CASH", "10", true, 90, false},
          {"CASH", "10", true, 80, false},
          {"CARD", "10", true, 70, false},
          {"TRANSFER", "10", true, 60, false},
          {"CASH", "10", false, 60, false}}},
        {"the provider takes one part only", {{"", "30", true, 70, false}, {"CASH", "", true, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PosSplitMethod> methods = splitMethods(true);
        PosSplitState s(100, 2, methods);
        // The entry starts with the whole amount, so a single part can be added without typing.
        EXPECT_EQ(s.entry().text(), "100");
        for (const SplitStep& step : c.steps) {
            const QString code = QString::fromLatin1(step.method);
            s.select(code.isEmpty() ? indexOf(methods, "CARD", true) : indexOf(methods, code));
            // With no digits given, the entry the state filled in itself is used: after 60 of 100
            // that is the remaining 40.
            if (*step.typed) {
                PosAmountEntry e(2);
                // Built from an empty entry, so the digits replace the amount offered; "60" is
                // typed as 6 and then 0.
                for (const char* d = step.typed; *d; ++d) e = e.typeDigit(QString(QLatin1Char(*d)));
                s.setEntry(e);
            }
            const int before = s.parts().size();
            EXPECT_EQ(s.add(), step.added);
            // A refused part must leave the list untouched.
            EXPECT_EQ(s.parts().size(), before + (step.added ? 1 : 0));
            EXPECT_DOUBLE_EQ(s.remaining(), step.remaining);
            EXPECT_EQ(s.complete(), step.complete);
        }
    }
}

TEST(PosSplitState, AfterTheProviderPartTheSelectionMovesOnAndRemovingResetsTheEntry) {
    const QList<PosSplitMethod> methods = splitMethods(true);
    PosSplitState s(100, 2, methods);
    EXPECT_EQ(s.selected(), 0);
    // The numbers run on from here: 25 leaves 75, the 5 added next leaves 70, and removing the 25
    // again leaves 95.
    s.setEntry(PosAmountEntry(2, "25"));
    ASSERT_TRUE(s.add());
    EXPECT_TRUE(s.parts()[0].viaProvider);
    EXPECT_FALSE(s.allowed(methods[0]));
    EXPECT_EQ(s.selected(), 1) << "the first allowed method";
    s.select(0);
    EXPECT_EQ(s.selected(), 1) << "a method that may take no more parts is not chosen";
    s.setEntry(PosAmountEntry(2, "5"));
    ASSERT_TRUE(s.add());
    EXPECT_EQ(s.entry().text(), "70");
    s.remove(0);
    EXPECT_EQ(s.entry().text(), "95");
    // The limit of one provider part counts the parts present now, so removing it opens the
    // provider again.
    EXPECT_TRUE(s.allowed(methods[0]));
}

class PosSplitDialogTest : public InventoryUiTest {};

TEST_F(PosSplitDialogTest, ACashPartKeepsWhatWasHandedOverAndADismissedCashDialogAddsNothing) {
    std::optional<double> answer = 50.0;
    QList<double> asked;
    std::optional<QList<SplitPart>> result;
    auto* dialog = new PosSplitDialog(
        100, splitMethods(true),
        [&](double amount) -> QCoro::Task<std::optional<double>> {
            asked << amount;
            co_return answer;
        },
        [&](QList<SplitPart> parts) { result = parts; });
    layout->addWidget(dialog);
    settle();
    dialog->choose(indexOf(dialog->state().methods(), "CASH"));
    EXPECT_EQ(dialog->state().entry().text(), "100");
    // Three steps back clear the offered "100"; then 3 and 5 make 35.
    for (int i = 0; i < 3; ++i) dialog->keypad()->press("back");
    dialog->keypad()->press("3");
    dialog->keypad()->press("5");
    EXPECT_TRUE(dialog->addButton()->isActive());
    answer = std::nullopt;
    // Without an answer no part is added and the entry stays at 35, which is why the second try
    // asks for 35 again.
    await(dialog->addPart());
    EXPECT_TRUE(dialog->state().parts().isEmpty());
    answer = 50.0;
    await(dialog->addPart());
    ASSERT_EQ(dialog->state().parts().size(), 1);
    EXPECT_EQ(asked, (QList<double>{35, 35}));
    EXPECT_EQ(dialog->state().parts()[0].tendered, 50.0);
    EXPECT_EQ(dialog->statusText(), translateArgs(QStringLiteral("pos.split_remaining"), {posFormatMoney(65)}));
    // 65 of 100 is still open, and the split can only be taken over once the parts reach the
    // total.
    EXPECT_FALSE(dialog->okButton()->isActive());
    // The provider part: its option fades once used.
    dialog->choose(0);
    // The entry now offers the remaining 65, which the provider part takes whole and so completes
    // the split.
    await(dialog->addPart());
    settle();
    ASSERT_EQ(dialog->state().parts().size(), 2);
    EXPECT_TRUE(dialog->state().complete());
    EXPECT_EQ(dialog->statusText(), en("pos.split_complete"));
    EXPECT_TRUE(dialog->okButton()->isActive());
    EXPECT_FALSE(dialog->options()[0]->enabled());
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // Asserted first, because the result stays empty if the button did not hand the parts over.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 2);
    EXPECT_TRUE((*result)[1].viaProvider);
    EXPECT_DOUBLE_EQ((*result)[1].amount, 65);
}

}  // namespace
}  // namespace qw::test
