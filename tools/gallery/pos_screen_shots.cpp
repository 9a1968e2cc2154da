// The counter-sale screen with a sample catalogue and a cart of three lines
// (one free, one with its price changed, a low-stock item), in both densities,
// and its dialogs over the window.
#include "core/async.h"
#include "core/translations.h"
#include "features/payments/terminal/terminal_provider.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_history.h"
#include "features/pos/pos_screen.h"
#include "features/pos/pos_screen_state.h"
#include "features/pos/pos_settings_sheet.h"
#include "features/pos/pos_split.h"
#include "gallery_shots.h"
#include "ui/style/metrics.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

// The default critical quantity of 3 decides which samples count as short: the chip with 2 in
// stock is below it and the mortice lock with 4 is just above. The name is read as UTF-8, so it
// may hold accented letters; the other texts are read as Latin-1 and should stay plain.
InventoryItem sample(const char* id, const char* name, const char* sku, const char* category, qint64 quantity,
                     double price, qint64 critical = 3) {
    InventoryItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromUtf8(name);
    i.sku = QString::fromLatin1(sku);
    i.category = QString::fromLatin1(category);
    i.quantity = quantity;
    i.criticalQuantity = critical;
    i.price = price;
    i.taxRate = 20;
    i.posEnabled = true;
    return i;
}

// The order matters, because the carts below pick their items by position: posShot takes 0 and 1,
// checkoutShot takes 0 and 2. Add new samples at the end, or those carts and their totals change.
std::vector<InventoryItem> sampleCatalogue() {
    return {
        sample("k1", "Yale KE1 blank", "YL-KE1", "inventory.cat_keys", 48, 2.40),
        sample("k2", "Transponder ID46 chip", "TP-46", "inventory.cat_automotive", 2, 14.90),
        sample("k3", "Euro cylinder 35/35", "EC-3535", "inventory.cat_locks", 12, 24.50),
        sample("k4", "Padlock 40 mm brass", "PL-40", "inventory.cat_locks", 0, 9.80),
        sample("k5", "Remote shell 3 buttons", "RS-3B", "inventory.cat_automotive", 7, 11.00),
        sample("k6", "CR2032 battery", "CR2032", "", 60, 1.50),
        sample("k7", "Graphite lubricant", "GL-1", "inventory.cat_supplies", 9, 4.20),
        sample("k8", "Mortice lock 5 lever", "ML-5L", "inventory.cat_locks", 4, 39.00),
    };
}

QWidget* posShot(bool touch) {
    // The touch setting and the cart belong to shared instances that outlast a shot. Both are set
    // before the screen is built, so the picture does not depend on which shots ran earlier.
    PosScreenState::instance().setTouchMode(touch);
    PosCartStore& cart = PosCartStore::instance();
    const std::vector<InventoryItem> items = sampleCatalogue();
    // The lines come to 3 x 2.40 = 7.20, 2 x 12.50 = 25.00 and 1 x 6.00. An empty last field keeps
    // the item's own price; the second line replaces 14.90 with 12.50, so it is 25.00 and not
    // 29.80. It also takes the whole stock of 2.
    QList<PosCartLine> lines = {
        PosCartLine{items[0], 3, 20, std::nullopt},
        PosCartLine{items[1], 2, 20, 12.50},
        PosCartLine{newFreePosItem(QStringLiteral("Key cutting service"), 6.00, 0), 1, 0, std::nullopt},
    };
    cart.restoreCartFromParked(lines, QStringLiteral("fixed"), {}, true, 0);
    QWidget* w = gallery::page(QSize(1400, 900));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    PosScreen::Deps d;
    // The items are captured by copy because the screen may call this after posShot has returned
    // and its local list is gone.
    d.watchItems = [items] { return ListStream<InventoryItem>::just(items); };
    // Finishes at once with an empty set, so a search through this road adds no matches and reads
    // no stored data.
    d.search = [](const QString&) -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{}; };
    d.actions.restoreOpenCart = [](QWidget*, std::function<bool()>) -> QCoro::Task<void> { co_return; };
    column->addWidget(new PosScreen(d, w));
    w->show();
    return w;
}

gallery::GalleryShotRegistration screen("pos-screen", [](QWidget*) { return posShot(false); });
gallery::GalleryShotRegistration touch("pos-screen-touch", [](QWidget*) { return posShot(true); });

gallery::GalleryShotRegistration cash("pos-cash-dialog", [](QWidget* host) -> QWidget* {
    // Touch mode is shared, and the touch shot leaves it on. It is turned off here so that this
    // dialog is drawn in the same density whether it is taken alone or after that shot.
    PosScreenState::instance().setTouchMode(false);
    detach(showCashDialog(host, 37.40), host, QStringLiteral("[Gallery] cash"));
    return host;
});
gallery::GalleryShotRegistration saleDone("pos-sale-done", [](QWidget* host) -> QWidget* {
    // The amounts fit together, 37.40 + 12.60 = 50.00, and 37.40 is also the amount in the cash
    // dialog shot. Change them as a set.
    detach(showSaleDoneSheet(host, QStringLiteral("gallery-sale"), QStringLiteral("RCP-0108"), 37.40, 12.60), host,
           QStringLiteral("[Gallery] sale done"));
    return host;
});
gallery::GalleryShotRegistration discount("pos-discount-dialog", [](QWidget* host) -> QWidget* {
    detach(showDiscountSheet(host, 80, 12, QStringLiteral("percent")), host, QStringLiteral("[Gallery] discount"));
    return host;
});
gallery::GalleryShotRegistration freeLine("pos-free-line-dialog", [](QWidget* host) -> QWidget* {
    detach(showFreeLineSheet(host, {0, 5, 20}, 20), host, QStringLiteral("[Gallery] free line"));
    return host;
});
gallery::GalleryShotRegistration linePrice("pos-line-price-dialog", [](QWidget* host) -> QWidget* {
    // The item and both prices repeat the second line of the posShot cart, where 14.90 was changed
    // to 12.50.
    detach(showLinePriceSheet(host, QStringLiteral("Transponder ID46 chip"), 14.90, 12.50), host,
           QStringLiteral("[Gallery] line price"));
    return host;
});

}  // namespace

namespace {

using namespace qw;

// The checkout over the sample cart: roads that do nothing, the route and the document rules as given.
QWidget* checkoutShot(QWidget* host, std::optional<CardProviderChoice> route, std::function<void(PosCheckout&)> then) {
    // Shared state comes first, as in posShot: the touch setting, then the cart, both before the
    // sheet is opened. `then` is called with the finished sheet and brings it to the step the
    // picture should show.
    PosScreenState::instance().setTouchMode(false);
    const std::vector<InventoryItem> items = sampleCatalogue();
    // No price is overridden here, so the lines come to 3 x 2.40 + 24.50 = 31.70. The sales in the
    // history shots further down use the same two items and the same sum.
    PosCartStore::instance().restoreCartFromParked(
        {PosCartLine{items[0], 3, 20, std::nullopt}, PosCartLine{items[2], 1, 20, std::nullopt}},
        QStringLiteral("fixed"), QStringLiteral("Customer collects the spare key on Friday"), true, 0);
    PosCheckout::Deps d;
    // The route is captured by value, since the sheet can ask for it after this function has
    // returned. An empty optional stands for a counter without a chosen card route.
    d.initialRoute = [route] { return route; };
    // Returns a null pointer instead of a watch, so nothing here reports a later change and the
    // picture keeps the initial route.
    d.watchRoute = [] { return std::unique_ptr<PosRouteWatch>(); };
    // Ends the road immediately, so confirming in this sheet takes no payment and stores no sale.
    d.services.confirm = [](QPointer<PosCheckout>) -> QCoro::Task<PosRoadEnd> { co_return PosRoadEnd::ended; };
    auto show = [](QWidget* on, PosCheckout::Deps deps, std::function<void(PosCheckout&)> after) -> QCoro::Task<void> {
        // The order is essential. A QCoro task starts running when it is called, so the sheet can
        // already be found in the window here, while the task itself is still open. Awaiting it
        // first would hold `after` back until the sheet had been closed.
        auto opening = showPosCheckout(on, deps);
        // The sheet is built at once; the chosen state is set on it before the picture.
        if (auto* sheet = on->window()->findChild<PosCheckout*>(); sheet && after) after(*sheet);
        co_await std::move(opening);
    };
    detach(show(host, d, std::move(then)), host, QStringLiteral("[Gallery] checkout"));
    return host;
}

// The route is copied several times on its way into the sheet. The shared pointer makes those
// copies refer to one provider, which lives until the last copy is gone.
std::optional<CardProviderChoice> counterTerminal() {
    TerminalConfig config;
    config.host = QStringLiteral("192.168.1.40");
    config.name = QStringLiteral("Front desk");
    return CardProviderChoice{std::make_shared<TerminalProvider>(config), true};
}

// The empty callback leaves the sheet at its opening step. checkoutShot tests it before the call,
// because calling an empty std::function throws.
gallery::GalleryShotRegistration checkout0("pos-checkout-step0",
                                           [](QWidget* host) { return checkoutShot(host, std::nullopt, {}); });
gallery::GalleryShotRegistration checkout2("pos-checkout-step2-transfer", [](QWidget* host) {
    return checkoutShot(host, std::nullopt, [](PosCheckout& s) {
        s.chooseKind(QStringLiteral("invoice"));
        s.chooseMethod(QStringLiteral("TRANSFER"));
    });
});
gallery::GalleryShotRegistration checkoutRoute("pos-checkout-terminal-row", [](QWidget* host) {
    return checkoutShot(host, counterTerminal(), [](PosCheckout& s) { s.chooseKind(QStringLiteral("receipt")); });
});
gallery::GalleryShotRegistration checkoutSplit("pos-checkout-split", [](QWidget* host) {
    return checkoutShot(host, counterTerminal(), [](PosCheckout& s) {
        s.chooseKind(QStringLiteral("receipt"));
        // The card part is worked out from the cart so that both parts cover the sale exactly:
        // with a grand total of 31.70 it is 21.70 beside the 10 in cash. A fixed number would stop
        // matching when the sample cart changes.
        s.applySplit({{"CASH", 10, 20.0, false}, {"CARD", s.cart().grandTotal() - 10, std::nullopt, true}});
    });
});
// The settings sheet with a network receipt printer and the counter's terminal: every row shown.
gallery::GalleryShotRegistration posSettings("pos-settings-sheet", [](QWidget* host) -> QWidget* {
    PosSettingsSheet::Deps deps;
    // Both questions are answered with yes straight away, so the rows that depend on them appear
    // without a device being asked.
    deps.providerAvailable = []() -> QCoro::Task<bool> { co_return true; };
    deps.drawerAvailable = []() -> QCoro::Task<bool> { co_return true; };
    auto run = [deps](QWidget* on) -> QCoro::Task<void> {
        QCoro::Task<void> showing = showPosSettingsSheet(on, deps);
        co_await std::move(showing);
    };
    detach(run(host), host, QStringLiteral("[Gallery] pos settings"));
    return host;
});
gallery::GalleryShotRegistration split("pos-split-dialog", [](QWidget* host) -> QWidget* {
    auto run = [](QWidget* on) -> QCoro::Task<void> {
        // The position in this list is what choose() takes below: 0 is the front desk terminal and
        // 3 the transfer. Two entries share the method CARD, so the method name alone would not
        // tell them apart.
        auto opening =
            showSplitSheet(on,
                           {{QStringLiteral("CARD"), QStringLiteral("Front desk"), true},
                            {QStringLiteral("CASH"), translate(QStringLiteral("jobs.payment_cash")), false},
                            {QStringLiteral("CARD"), translate(QStringLiteral("jobs.payment_card")), false},
                            {QStringLiteral("TRANSFER"), translate(QStringLiteral("jobs.payment_transfer")), false}},
                           100);
        // The dialog exists as soon as the call above has started, so it can be operated before
        // its task is awaited. If it is not found, the steps are skipped and the task is still
        // awaited.
        if (auto* dialog = on->window()->findChild<PosSplitDialog*>()) {
            dialog->choose(3);
            // Three presses of back remove the three digits of the 100 the dialog starts from; 6
            // and 0 then make it 60. A different starting amount needs a matching number of
            // presses.
            for (int i = 0; i < 3; ++i) dialog->keypad()->press(QStringLiteral("back"));
            dialog->keypad()->press(QStringLiteral("6"));
            dialog->keypad()->press(QStringLiteral("0"));
            // The transfer part of 60 must be in before the next choice, so adding it is awaited.
            // The terminal chosen afterwards is then the method for the remaining 40.
            QCoro::Task<void> adding = dialog->addPart();
            co_await std::move(adding);
            dialog->choose(0);
        }
        co_await std::move(opening);
    };
    detach(run(host), host, QStringLiteral("[Gallery] split"));
    return host;
});

}  // namespace

namespace {

using namespace qw;

// Unlike sale() in the action shots, this uses the bare number as id and takes the payment method
// as an argument. The two line items are the same for any total and add up to 31.70.
Invoice sampleSale(const char* number, const char* type, const char* status, double total, const char* method) {
    Invoice d;
    d.id = QString::fromLatin1(number);
    d.invoiceNo = QString::fromLatin1(number);
    d.documentType = QString::fromLatin1(type);
    d.status = QString::fromLatin1(status);
    d.total = total;
    // The total includes 20 percent tax, so the net amount is total / 1.2, and the tax is the
    // difference, which keeps the two parts adding up to the total. A refund works the same way:
    // -7.20 gives -6.00 and -1.20.
    d.subtotal = total / 1.2;
    d.taxAmount = total - d.subtotal;
    d.paymentMethod = QString::fromLatin1(method);
    d.invoiceDate = Instant::utc(2026, 5, 4, 10, 30);
    d.createdAt = *d.invoiceDate;
    InvoiceLineItem key{"k1", "Yale KE1 blank", 3, "pcs", 2.40, 7.20, 20, 7.20, 0.8};
    InvoiceLineItem cylinder{"k3", "Euro cylinder 35/35", 1, "pcs", 24.50, 24.50, 20, 24.50, 10};
    d.lineItems = {key, cylinder};
    return d;
}

gallery::GalleryShotRegistration historyPieces("pos-history-pieces", [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(720, 620));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    column->setSpacing(Spacing::md);
    auto* summary = new PosDaySummary(w);
    // The last three amounts are the parts of the first: 92.10 + 71.80 + 22.50 = 186.40. Keep that
    // sum when changing one of them.
    summary->setTotals(PosDayTotals{7, {PosCurrencyTotals{{}, {}, 186.40, 92.10, 71.80, 22.50}}});
    column->addWidget(summary);
    // The callback is empty and the bar is not connected to the rows below. It shows pending as
    // selected while the rows include paid, sent and cancelled sales too, so that several states
    // fit in one picture.
    column->addWidget(new PosHistoryFilterBar(
        PosSaleFilter::pending, [](PosSaleFilter) {}, w));
    // Made outside the list because it is the one sale here with a client, which sampleSale()
    // cannot set.
    Invoice invoice = sampleSale("INV-0042", "invoice", "sent", 31.70, "TRANSFER");
    invoice.clientId = QStringLiteral("c1");
    invoice.clientName = QStringLiteral("Ada Lane");
    for (const Invoice& d : {sampleSale("RCP-0107", "receipt", "paid", 31.70, "CASH"),
                             sampleSale("RCP-0108", "receipt", "pending", 24.50, "CARD"), invoice,
                             sampleSale("RCP-0109", "receipt", "paid", -7.20, "CASH"),
                             sampleSale("RCP-0110", "receipt", "cancelled", 12.00, "CARD")})
        column->addWidget(new PosHistoryRow(d, [] {}));
    column->addStretch(1);
    w->show();
    return w;
});
gallery::GalleryShotRegistration historyEmpty("pos-history-empty", [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(480, 320));
    auto* column = new QVBoxLayout(w);
    column->addWidget(
        new DocumentHistoryMessage(QStringLiteral("receipt"), translate(QStringLiteral("pos.history_empty")), w));
    w->show();
    return w;
});
gallery::GalleryShotRegistration actionsMenu("pos-sale-actions-menu", [](QWidget* host) -> QWidget* {
    Invoice d = sampleSale("INV-0042", "invoice", "sent", 31.70, "CARD");
    d.internalNotes = QStringLiteral("__pos__");
    d.notes = QStringLiteral("Customer collects the spare key on Friday");
    JobPaymentsTableData cash;
    cash.method = QStringLiteral("CASH");
    cash.amount = 10;
    cash.status = QStringLiteral("confirmed");
    JobPaymentsTableData card;
    card.method = QStringLiteral("CARD");
    card.amount = 21.70;
    card.status = QStringLiteral("pending");
    card.provider = QStringLiteral("terminal_zvt");
    // The sale is partly paid: 10 in confirmed cash and 21.70 on a card still pending make up the
    // 31.70. The 10 passed here equals the confirmed payment alone, so change it together with
    // cash.amount.
    const PosSaleMoney money = posSaleMoneyOf(d, 10, {cash, card}, 2);
    // The document and the money figures are passed as parameters, not captured, because the
    // coroutine can outlive both this function and the lambda.
    detach(
        [](QWidget* on, Invoice doc, PosSaleMoney m) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> showing = showPosSaleActionsMenu(on, doc, m, true, true);
            co_await std::move(showing);
        }(host, d, money),
        host, QStringLiteral("[Gallery] menu"));
    return host;
});
gallery::GalleryShotRegistration details("pos-sale-details", [](QWidget* host) -> QWidget* {
    detach(showPosSaleDetails(host, sampleSale("RCP-0107", "receipt", "paid", 31.70, "CASH")), host,
           QStringLiteral("[Gallery] details"));
    return host;
});

}  // namespace
