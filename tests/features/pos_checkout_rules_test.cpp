// The checkout's shared rules: forced invoices, split payments and their note,
// method and status, document lines, change, and the fingerprint of a pending
// card sale.
#include "features/pos/pos_checkout_rules.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// An omitted tendered means no cash handed over was noted for the part. viaProvider marks a part
// that the card route takes itself, as opposed to a card payment recorded by hand, so two CARD
// parts can differ in this flag alone.
SplitPart part(const char* method, double amount, std::optional<double> tendered = {}, bool viaProvider = false) {
    return {QString::fromLatin1(method), amount, tendered, viaProvider};
}

// The tax rate sits on the line, not on the item, and the empty last member is the price override:
// the item's own price counts until a test sets one. The cost of 1.25 is what the document line
// must carry as costPerItem.
PosCartLine stockLine(const QString& id, double price, qint64 quantity, double rate) {
    InventoryItem item;
    item.id = id;
    item.name = QStringLiteral("Item ") + id;
    item.price = price;
    item.quantity = 50;
    item.costPrice = 1.25;
    return {item, quantity, rate, std::nullopt};
}

TEST(PosCheckoutRules, InvoiceIsForcedOnlyAboveTheThresholdOrWhenSwitchedOn) {
    struct Case {
        bool invoiceOnly;
        double threshold;
        double total;
        bool forced;
    };
    // The comparison is strict: a total of 100 at a threshold of 100 may stay a receipt, 100.01
    // may not. A threshold of zero or below turns the rule off, so even 1e9 passes at 0 and 10
    // passes at -5. The invoice-only switch wins on its own, even for a total of 0.
    const Case cases[] = {
        {false, 0, 1e9, false}, {false, 100, 100, false}, {false, 100, 100.01, true},
        {true, 0, 0, true},     {false, -5, 10, false},
    };
    for (const Case& c : cases) {
        InvoiceSettings settings;
        settings.posInvoiceOnly = c.invoiceOnly;
        settings.receiptInvoiceThreshold = c.threshold;
        EXPECT_EQ(isInvoiceForced(c.total, settings), c.forced) << c.threshold << " " << c.total;
    }
}

TEST(PosCheckoutRules, SplitPaymentsAreCheckedInOrder) {
    struct Case {
        const char* name;
        QList<SplitPart> parts;
        double total;
        std::optional<QString> want;
    };
    // Five times 20 is exactly 100, so the sum gives no reason to refuse and only the count of
    // parts can.
    const QList<SplitPart> five = {part("CASH", 20), part("CASH", 20), part("CASH", 20), part("CASH", 20),
                                   part("CASH", 20)};
    // Rows that break several rules pin which one is reported: 0 and 10 of 100 also fall short,
    // yet the zero part is named. Sums are exact to the cent: 33.33 + 33.33 + 33.34 is accepted,
    // one cent less is under, and 60 + 40.01 is over. 10.004 becomes 10.00 at two decimals before
    // it is compared.
    const Case cases[] = {
        {"none", {}, 100, QStringLiteral("pos.split_needs_parts")},
        {"five even when they add up", five, 100, QStringLiteral("pos.split_too_many")},
        {"four are fine", {part("CASH", 25), part("CASH", 25), part("CARD", 25), part("TRANSFER", 25)}, 100, {}},
        {"a zero part before the sum", {part("CASH", 0), part("CARD", 10)}, 100, QStringLiteral("pos.split_zero_part")},
        {"two through the card route",
         {part("CARD", 50, {}, true), part("CARD", 50, {}, true)},
         100,
         QStringLiteral("pos.split_one_provider")},
        {"thirds", {part("CASH", 33.33), part("CARD", 33.33), part("TRANSFER", 33.34)}, 100, {}},
        {"under",
         {part("CASH", 33.33), part("CARD", 33.33), part("TRANSFER", 33.33)},
         100,
         QStringLiteral("pos.split_under")},
        {"over", {part("CASH", 60), part("CARD", 40.01)}, 100, QStringLiteral("pos.split_over")},
        {"a total with more decimals is rounded first", {part("CASH", 10)}, 10.004, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result means the split is accepted; otherwise it holds the translation key of
        // the reason.
        EXPECT_EQ(validateSplitPayment(2, c.parts, c.total), c.want);
    }
}

TEST(PosCheckoutRules, TheSplitNoteWritesEveryAmountWithAFraction) {
    // The note is compared as text, so the key order and the form of the numbers count: 20 is
    // written 20.0, "t" appears only when cash handed over is known, and the provider flag leaves
    // no trace.
    EXPECT_EQ(splitPaymentNote({part("CASH", 20, 50.0), part("CARD", 30, {}, true)}),
              QStringLiteral(R"({"split":[{"m":"CASH","a":20.0,"t":50.0},{"m":"CARD","a":30.0}]})"));
    EXPECT_EQ(splitPaymentNote({part("TRANSFER", 12.5)}), QStringLiteral(R"({"split":[{"m":"TRANSFER","a":12.5}]})"));
    // The note must read back as JSON with the same parts.
    const Json back = Json::parse(splitPaymentNote({part("CASH", 0.1), part("CARD", 1e7)}).toStdString());
    // 0.1 has no exact binary form and 1e7 is large enough to tempt a writer into another number
    // format; both must come back as the same double.
    EXPECT_DOUBLE_EQ(back["split"][0]["a"].get<double>(), 0.1);
    EXPECT_DOUBLE_EQ(back["split"][1]["a"].get<double>(), 1e7);
}

TEST(PosCheckoutRules, MethodStatusAndChange) {
    // On a tie the earlier part wins, so 50 and 50 give CASH. Otherwise the largest amount decides
    // wherever it stands, and only an empty list falls back to the second argument.
    EXPECT_EQ(dominantSplitMethod({part("CASH", 50), part("CARD", 50)}, QStringLiteral("X")), QStringLiteral("CASH"));
    EXPECT_EQ(dominantSplitMethod({part("CASH", 10), part("TRANSFER", 50)}, QStringLiteral("X")),
              QStringLiteral("TRANSFER"));
    EXPECT_EQ(dominantSplitMethod({}, QStringLiteral("CARD")), QStringLiteral("CARD"));
    // The code is matched without regard to case. A transfer leaves the document merely sent,
    // while cash and card make it paid.
    EXPECT_EQ(posStatusForMethod(QStringLiteral("transfer")), QStringLiteral("sent"));
    EXPECT_EQ(posStatusForMethod(QStringLiteral("TRANSFER")), QStringLiteral("sent"));
    EXPECT_EQ(posStatusForMethod(QStringLiteral("CASH")), QStringLiteral("paid"));
    EXPECT_EQ(posStatusForMethod(QStringLiteral("CARD")), QStringLiteral("paid"));
    EXPECT_DOUBLE_EQ(cashChange(2, 17.40, 20), 2.6);
    EXPECT_DOUBLE_EQ(cashChange(2, 17.40, 17.40), 0);
    // Too little cash gives a change of 0, not -7.40.
    EXPECT_DOUBLE_EQ(cashChange(2, 17.40, 10), 0);
}

TEST(PosCheckoutRules, ACartLineBecomesADocumentLine) {
    PosCartLine line = stockLine(QStringLiteral("k1"), 3.333, 3, 20);
    InvoiceLineItem doc = posDocumentLineOf(line, true, 2);
    EXPECT_EQ(doc.id, QStringLiteral("k1"));
    EXPECT_EQ(doc.description, QStringLiteral("Item k1"));
    EXPECT_DOUBLE_EQ(doc.quantity, 3);
    EXPECT_EQ(doc.unit, QStringLiteral("pcs"));
    EXPECT_DOUBLE_EQ(doc.unitPrice, 3.33);
    EXPECT_DOUBLE_EQ(doc.amount, 10.0);  // 9.999 rounded, not 3 x 3.33
    EXPECT_DOUBLE_EQ(doc.lineTotal, 10.0);
    EXPECT_DOUBLE_EQ(doc.taxRate, 20);
    EXPECT_DOUBLE_EQ(doc.costPerItem, 1.25);
    // The override replaces the item's price, so 3 x 2.00 gives 6. With the tax switch off the
    // document line gets rate 0, although the cart line still holds 20.
    line.priceOverride = 2.0;
    doc = posDocumentLineOf(line, false, 2);
    EXPECT_DOUBLE_EQ(doc.amount, 6);
    EXPECT_DOUBLE_EQ(doc.taxRate, 0);
    // A free item is created without a cost price, which must come out as 0. Its id is made inside
    // newFreePosItem, so the test reads it back from the item.
    const PosCartLine free{newFreePosItem(QStringLiteral("Cut"), 4, 10), 1, 10, std::nullopt};
    EXPECT_DOUBLE_EQ(posDocumentLineOf(free, true, 2).costPerItem, 0);
    EXPECT_EQ(posDocumentLineOf(free, true, 2).id, free.item.id);
}

TEST(PosCheckoutRules, CustomerKeys) {
    // The id goes before the name, both are trimmed, and a blank id counts as absent. The prefixes
    // keep a customer whose id is "Ann" apart from one merely named Ann; without either the key is
    // empty.
    EXPECT_EQ(PosCustomer::fromMap(Json{{"id", " c1 "}, {"name", "Ann"}}).key(), QStringLiteral("id:c1"));
    EXPECT_EQ(PosCustomer::fromMap(Json{{"id", "  "}, {"name", " Ann "}}).key(), QStringLiteral("ad:Ann"));
    EXPECT_EQ(PosCustomer{}.key(), QString());
    EXPECT_EQ(PosCustomer::fromMap(Json{{"tax_number", "DE1"}}).taxNumber, QStringLiteral("DE1"));
}

TEST(PosCheckoutRules, TheFingerprintBreaksOnEveryChangeOfTheSale) {
    const PosMoneyRules rules{2, QStringLiteral("exclusive")};
    PosCart cart;
    cart.lines = {stockLine(QStringLiteral("a"), 10, 2, 20), stockLine(QStringLiteral("b"), 5, 1, 10)};
    const PosCustomer walkIn;
    const PosCheckoutFingerprint base = PosCheckoutFingerprint::of(QStringLiteral("receipt"), walkIn, cart, rules);
    EXPECT_TRUE(PosCheckoutFingerprint::matches(base, base));
    // A checkout with no stored fingerprint has nothing to resume, so an empty one must not match.
    EXPECT_FALSE(PosCheckoutFingerprint::matches(std::nullopt, base));
    // With exclusive rules the tax comes on top: 2 x 10 plus 20% is 24.00, 1 x 5 plus 10% is 5.50,
    // together 29.50 or 2950 minor units. This also relies on a new cart having its tax switched
    // on.
    EXPECT_EQ(base.totalMinor, 2950);

    PosCart otherItems = cart;
    // Same counts, same total, other stock items: it is another sale.
    otherItems.lines[1].item.id = QStringLiteral("c");
    PosCart quantity = cart;
    quantity.lines[1].quantity = 2;
    PosCart taxOff = cart;
    taxOff.taxOn = false;
    PosCart discount = cart;
    discount.discountValue = 1;
    struct Case {
        const char* name;
        PosCheckoutFingerprint print;
    };
    // Each row changes a single thing against the base. In "another item" price, quantity and rate
    // are the same, so the total is still 2950 and only the digest of the lines can tell the two
    // sales apart.
    const Case cases[] = {
        {"another customer", PosCheckoutFingerprint::of(QStringLiteral("receipt"),
                                                        PosCustomer::fromMap(Json{{"name", "Bo"}}), cart, rules)},
        {"another kind", PosCheckoutFingerprint::of(QStringLiteral("invoice"), walkIn, cart, rules)},
        {"another item", PosCheckoutFingerprint::of(QStringLiteral("receipt"), walkIn, otherItems, rules)},
        {"a quantity", PosCheckoutFingerprint::of(QStringLiteral("receipt"), walkIn, quantity, rules)},
        {"the tax switch", PosCheckoutFingerprint::of(QStringLiteral("receipt"), walkIn, taxOff, rules)},
        {"the discount", PosCheckoutFingerprint::of(QStringLiteral("receipt"), walkIn, discount, rules)},
    };
    for (const Case& c : cases) EXPECT_FALSE(PosCheckoutFingerprint::matches(base, c.print)) << c.name;
    EXPECT_NE(posLinesDigest(cart.lines, true, 2), posLinesDigest(otherItems.lines, true, 2));
    // The digest has to be repeatable for the same lines, or an unchanged sale could never be
    // recognised on a second try.
    EXPECT_EQ(posLinesDigest(cart.lines, true, 2), posLinesDigest(cart.lines, true, 2));
}

TEST(PosCheckoutRules, MinorUnitsRoundHalvesAwayFromZero) {
    // 12.5 at zero decimals lies exactly on the half and goes to 13, and -12.5 goes to -13, so an
    // amount and its negative keep the same size.
    EXPECT_EQ(minorUnits(12.3, 2), 1230);
    EXPECT_EQ(minorUnits(12.5, 0), 13);
    EXPECT_EQ(minorUnits(-12.5, 0), -13);
}

}  // namespace
}  // namespace qw
