// The sales history's pieces: which actions a sale's state allows, in their
// order; the money block's rows; the common tax rate; the filter bar's second
// tap; the chips at the end of a row; the day summary.
#include "features/payments/terminal/terminal_config.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_history.h"
#include "inventory_ui_fixture.h"
#include "ui/display/app_text.h"

#include <QTest>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// Checks the display and decision rules of the sales history with invoices and payment rows built
// in memory, none of them saved. The first tests pass tables of cases to free functions and
// compare the ids, rates or chips that come back. The later ones run on a UI fixture, place
// widgets in its layout, click them and compare their text with the English translations. The
// money state comes from posSaleMoneyOf and feeds both the menu rules and the totals block, so a
// change there shows up in both groups.
Invoice document(const char* type, const char* status, double total, const char* internalNotes = "") {
    Invoice d;
    d.id = QStringLiteral("d1");
    d.invoiceNo = QStringLiteral("RCP-0007");
    d.documentType = QString::fromLatin1(type);
    d.status = QString::fromLatin1(status);
    d.total = total;
    d.internalNotes = QString::fromLatin1(internalNotes);
    d.paymentMethod = QStringLiteral("CASH");
    d.createdAt = Instant::utc(2026, 5, 4, 10, 30);
    return d;
}

// Leaves the provider absent by default, which stands for a payment taken without any route to
// name: the row's label is then the method alone.
JobPaymentsTableData paymentRow(const char* method, double amount, const char* status,
                                std::optional<QString> provider = std::nullopt) {
    JobPaymentsTableData r;
    r.method = QString::fromLatin1(method);
    r.amount = amount;
    r.status = QString::fromLatin1(status);
    r.provider = std::move(provider);
    return r;
}

// One sale state and the exact menu it must give. The ids are compared as a list, so a right set
// in the wrong order fails too.
struct MenuCase {
    const char* name;
    Invoice doc;
    std::optional<double> paid;  // none: the money state could not be read
    bool providerPayments;
    bool linkedInvoice;
    QStringList ids;
};

TEST(PosSaleActionsRules, EachStateOffersItsActionsInTheMenuOrder) {
    // The cases vary one input at a time. A provider's card row adds "clear_payment" at the end.
    // Unread money takes away "collect" and nothing else from the pending receipt. The converted
    // receipt keeps its invoice id "inv-9" in the internal notes, and whether that invoice is here
    // decides on "view_invoice" and "print". The sent invoice has 10 of 30 paid, so there is still
    // something to collect.
    const MenuCase cases[] = {
        {"paid receipt", document("receipt", "paid", 30), 30.0, false, false, {"details", "print", "refund", "void"}},
        {"paid receipt, card row with a provider",
         document("receipt", "paid", 30),
         30.0,
         true,
         false,
         {"details", "print", "refund", "void", "clear_payment"}},
        {"pending receipt",
         document("receipt", "pending", 30),
         0.0,
         false,
         false,
         {"collect", "details", "print", "check_pending", "drop_pending"}},
        {"pending receipt, money unread",
         document("receipt", "pending", 30),
         std::nullopt,
         false,
         false,
         {"details", "print", "check_pending", "drop_pending"}},
        {"sent counter invoice",
         document("invoice", "SENT", 30, "__pos__"),
         10.0,
         false,
         true,
         {"collect", "details", "view_invoice", "print", "mark_paid", "void", "delete_invoice"}},
        {"cancelled receipt",
         document("receipt", "cancelled", 30),
         0.0,
         false,
         false,
         {"details", "restore", "delete"}},
        {"paid refund receipt", document("receipt", "paid", -12), 0.0, false, false, {"details", "print", "delete"}},
        {"converted receipt, invoice gone",
         document("receipt", "converted", 30, "inv-9"),
         30.0,
         false,
         false,
         {"details", "invoice_refund"}},
        {"converted receipt, invoice here",
         document("receipt", "converted", 30, "inv-9"),
         30.0,
         false,
         true,
         {"details", "view_invoice", "print", "invoice_refund"}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PosSaleMoney> money;
        // Stays empty when the case has no paid amount. That is different from 0.0 paid: with 0.0
        // the pending receipt offers "collect", with no reading it does not.
        if (c.paid) money = posSaleMoneyOf(c.doc, *c.paid, {}, 2);
        EXPECT_EQ(posSaleActionIds(c.doc, money, c.providerPayments, c.linkedInvoice), c.ids);
    }
    // The action id is the same for both kinds of document; the label alone follows the document
    // type.
    EXPECT_EQ(posSaleActionLook("print", document("receipt", "paid", 1)).labelKey, "pos.reprint");
    EXPECT_EQ(posSaleActionLook("print", document("invoice", "paid", 1)).labelKey, "pos.reprint_invoice");
}

TEST(PosSaleActionsRules, MoneyPartialAndRemaining) {
    // 30 less the 10 paid leaves 20, and since something was paid but not everything, the sale
    // counts as partial.
    const PosSaleMoney partial = posSaleMoneyOf(document("receipt", "sent", 30), 10, {}, 2);
    EXPECT_TRUE(partial.partial);
    EXPECT_DOUBLE_EQ(partial.remaining, 20);
    EXPECT_TRUE(partial.hasPayments());
    // The sums are those of the partial sale above, 10 of 30, so the status alone makes the
    // difference here.
    const PosSaleMoney paid = posSaleMoneyOf(document("receipt", "paid", 30), 10, {}, 2);
    EXPECT_FALSE(paid.partial) << "a paid document never shows a balance";
    // 30 - 29.996 leaves 0.004, which is under 0.005 and must not open a balance.
    const PosSaleMoney within = posSaleMoneyOf(document("receipt", "sent", 30), 29.996, {}, 2);
    EXPECT_FALSE(within.partial) << "within half a cent counts as paid";
    // A refund's negative total is not a debt: with -5 and nothing paid the remainder is held at 0
    // instead of going to -5.
    EXPECT_DOUBLE_EQ(posSaleMoneyOf(document("receipt", "sent", -5), 0, {}, 2).remaining, 0);
}

TEST(PosSaleActionsRules, CommonTaxRate) {
    struct Case {
        std::vector<double> lineRates;
        double documentRate;
        std::optional<double> rate;
    };
    // Lines at rate 0 have no say, so 20, 0, 20 gives 20, while 20 beside 10 has no common rate.
    // The document's own rate of 8 steps in when there are no lines or all of them are at 0, but a
    // line at 20 goes before it. A document rate of 0 counts as no rate.
    const Case cases[] = {
        {{20, 0, 20}, 0, 20.0}, {{20, 10}, 0, std::nullopt}, {{0, 0}, 8, 8.0},
        {{}, 8, 8.0},           {{}, 0, std::nullopt},       {{20}, 8, 20.0},
    };
    for (const Case& c : cases) {
        Invoice d = document("receipt", "paid", 10);
        d.taxRate = c.documentRate;
        for (double r : c.lineRates) {
            InvoiceLineItem line;
            line.taxRate = r;
            d.lineItems << line;
        }
        EXPECT_EQ(posCommonTaxRate(d), c.rate) << c.lineRates.size() << " lines, document " << c.documentRate;
    }
}

TEST(PosSaleActionsRules, FilterBarSecondTapClearsAndRowChips) {
    // Tapping the chip that is already chosen goes back to none, and for none itself that is no
    // change. Tapping another chip switches straight to it without passing through none.
    EXPECT_EQ(posFilterAfterTap(PosSaleFilter::none, PosSaleFilter::none), PosSaleFilter::none);
    EXPECT_EQ(posFilterAfterTap(PosSaleFilter::none, PosSaleFilter::refund), PosSaleFilter::refund);
    EXPECT_EQ(posFilterAfterTap(PosSaleFilter::refund, PosSaleFilter::refund), PosSaleFilter::none);
    EXPECT_EQ(posFilterAfterTap(PosSaleFilter::refund, PosSaleFilter::cash), PosSaleFilter::cash);

    struct Case {
        const char* name;
        Invoice doc;
        std::vector<PosRowChip::Kind> kinds;
    };
    // A paid status gives no chip, in either letter case. An invoice is marked by its type, a
    // negative total by the refund chip, and where type and status both apply the type stands
    // first.
    const Case cases[] = {
        {"paid receipt", document("receipt", "paid", 30), {}},
        {"paid invoice", document("invoice", "PAID", 30), {PosRowChip::Kind::docType}},
        {"pending receipt", document("receipt", "pending", 30), {PosRowChip::Kind::status}},
        {"paid refund", document("receipt", "paid", -5), {PosRowChip::Kind::refund}},
        {"sent invoice", document("invoice", "sent", 5), {PosRowChip::Kind::docType, PosRowChip::Kind::status}},
    };
    for (const Case& c : cases) {
        std::vector<PosRowChip::Kind> kinds;
        for (const PosRowChip& chip : posHistoryRowChips(c.doc)) kinds.push_back(chip.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
    // The status chip reads as the invoice list does; a status it does not know reads as a draft.
    const struct {
        const char* status;
        const char* key;
    } labels[] = {
        {"Pending", "invoices.pending"},
        {"sent", "invoices.status_sent"},
        {"weird", "invoices.status_draft"},
    };
    // A receipt with a positive total has neither a type chip nor a refund chip, so the status
    // chip must be alone. The size is asserted because the first element is read right after.
    for (const auto& c : labels) {
        const QList<PosRowChip> chips = posHistoryRowChips(document("receipt", c.status, 30));
        ASSERT_EQ(chips.size(), 1) << c.status;
        EXPECT_EQ(chips[0].label, translate(QString::fromLatin1(c.key))) << c.status;
    }
    Invoice named = document("receipt", "paid", 30);
    named.clientName = QStringLiteral("Ada Lane");
    EXPECT_EQ(posHistoryRowTitle(named), "RCP-0007") << "a name without a client id";
    named.clientId = QStringLiteral("c1");
    EXPECT_EQ(posHistoryRowTitle(named), "RCP-0007  /  Ada Lane");
}

// Adds nothing to the UI fixture; the subclass gives these tests a suite name of their own.
class PosHistoryPiecesTest : public InventoryUiTest {};

TEST_F(PosHistoryPiecesTest, PaymentRowsNameTheirRouteAndStatus) {
    // The provider comes with spaces around it and still reads as SumUp, so the label is built
    // from the trimmed name.
    EXPECT_EQ(paymentRowLabel(paymentRow("CARD", 5, "confirmed", QStringLiteral(" sumup "))),
              en("jobs.payment_card") + " · SumUp");
    EXPECT_EQ(paymentRowLabel(paymentRow("CASH", 5, "confirmed")), en("jobs.payment_cash"));
    // A terminal without a name, or one the row's key does not name, is "the terminal".
    EXPECT_EQ(paymentRowLabel(paymentRow("CARD", 5, "confirmed", QStringLiteral("terminal_zvt"))),
              en("jobs.payment_card") + " · " + en("terminal.default_name"));
    // A confirmed row needs no remark, so its suffix is empty. A status without a translation is
    // passed through as it was written instead of being hidden.
    EXPECT_EQ(paymentStatusSuffix("PENDING"), en("payments.status_pending"));
    EXPECT_EQ(paymentStatusSuffix("confirmed"), "");
    EXPECT_EQ(paymentStatusSuffix("disputed"), "disputed");

    Invoice d = document("receipt", "sent", 30);
    // The paid amount of 10 is handed over apart from the rows, and the pending 20 by card is not
    // part of it. The block therefore shows total, paid and balance first and then both rows in
    // the order given, the card row with its status at the end.
    const PosSaleMoney money = posSaleMoneyOf(
        d, 10, {paymentRow("CASH", 10, "confirmed"), paymentRow("CARD", 20, "pending", QStringLiteral("sumup"))}, 2);
    PosSaleTotalsBlock block(d, money);
    EXPECT_EQ(
        block.rowLabels(),
        (QStringList{en("invoices.total"), en("invoices.paid"), en("invoices.lbl_balance_due"), en("jobs.payment_cash"),
                     en("jobs.payment_card") + " · SumUp · " + en("payments.status_pending")}));
}

TEST_F(PosHistoryPiecesTest, TheFilterBarReportsEachTapAndASecondTapClears) {
    // Collects each filter the bar reports, so the comparison at the end covers the number of
    // reports as well as their order.
    QList<PosSaleFilter> told;
    auto* bar = new PosHistoryFilterBar(PosSaleFilter::none, [&](PosSaleFilter f) { told << f; });
    layout->addWidget(bar);
    settle();
    // Asserted, since the chips at 0 and 3 are used by index below.
    ASSERT_EQ(bar->chips().size(), 6);
    EXPECT_TRUE(bar->chips()[0]->selected());
    QTest::mouseClick(bar->chips()[0], Qt::LeftButton);
    QTest::mouseClick(bar->chips()[3], Qt::LeftButton);
    EXPECT_TRUE(bar->chips()[3]->selected());
    QTest::mouseClick(bar->chips()[3], Qt::LeftButton);
    // Three clicks, three reports. The first is on the chip that was already chosen and still
    // reports none; the second chooses refund; the third clears it, and the chip at 0 is lit
    // again.
    EXPECT_EQ(told, (QList<PosSaleFilter>{PosSaleFilter::none, PosSaleFilter::refund, PosSaleFilter::none}));
    EXPECT_TRUE(bar->chips()[0]->selected());
}

TEST_F(PosHistoryPiecesTest, TheDaySummaryAndTheDetailsShowWhatTheyAreGiven) {
    PosDaySummary summary;
    layout->addWidget(&summary);
    // No sales and a zero total hide the whole summary. The next call shows that a total of 5 is
    // enough to bring it back, even with a count of 0.
    summary.setTotals(PosDayTotals{0, {PosCurrencyTotals{}}});
    EXPECT_FALSE(summary.isVisible());
    summary.setTotals(PosDayTotals{0, {PosCurrencyTotals{{}, {}, 5}}});
    EXPECT_TRUE(summary.isVisible()) << "a total without a count still shows";
    // All 42 were taken in cash, so the parts line has the cash part alone; parts of 0 are left
    // out of it.
    summary.setTotals(PosDayTotals{3, {PosCurrencyTotals{{}, {}, 42, 42, 0, 0}}});
    EXPECT_EQ(summary.totalText(), posFormatMoney(42));
    EXPECT_EQ(summary.partsLine(), en("jobs.payment_cash") + " " + posFormatMoney(42));
    // Two currencies: each its own total, and each part in every currency it has.
    const QString settingsCode = SettingsService::instance().invoiceSettings().currencyCode;
    // Carries the currency code of the settings, so its amounts must read exactly as
    // posFormatMoney writes them. The other one differs in code and symbol and splits its 10 into
    // 4 in cash and 6 by card.
    const PosCurrencyTotals home{settingsCode, {}, 42, 42, 0, 0};
    const PosCurrencyTotals other{"XTS", "¤", 10, 4, 6, 0};
    const auto inOther = [](double v) {
        return SettingsService::instance().invoiceSettings().withCurrency("XTS", "¤").formatMoney(v);
    };
    // Cash exists in both currencies and is joined by a plus, 42 and 4. The home currency has no
    // card money, so the card part shows the other currency's 6 alone. Amounts of different
    // currencies are never added up.
    summary.setTotals(PosDayTotals{4, {home, other}});
    EXPECT_EQ(summary.totalText(), posFormatMoney(42) + "  ·  " + inOther(10));
    EXPECT_TRUE(summary.totalText().contains("¤")) << summary.totalText().toStdString();
    EXPECT_EQ(summary.partsLine(), en("jobs.payment_cash") + " " + posFormatMoney(42) + " + " + inOther(4) + "   ·   " +
                                       en("jobs.payment_card") + " " + inOther(6));
    // The summary is a local that dies with this test while the fixture's layout lives on, so the
    // layout lets go of it first.
    layout->removeWidget(&summary);

    // The subtotal of 20 and the tax of 4 make up the 24, so there is no discount to show and
    // three totals remain. One line is at rate 20 and the other at 0, and the tax label must still
    // carry its bracket.
    Invoice d = document("receipt", "paid", 24);
    d.subtotal = 20;
    d.taxAmount = 4;
    for (double r : {20.0, 0.0}) {
        InvoiceLineItem line;
        line.description = QStringLiteral("Key");
        line.quantity = 1.5;
        line.unitPrice = 8;
        line.lineTotal = 12;
        line.taxRate = r;
        d.lineItems << line;
    }
    PosSaleDetails details(d);
    EXPECT_EQ(details.lineRows(), 2);
    ASSERT_EQ(details.totalLabels().size(), 3) << "no discount row";
    EXPECT_TRUE(details.totalLabels()[1].startsWith(en("invoices.tax") + " ("));
    const QList<PosSaleLineRow*> rows = details.findChildren<PosSaleLineRow*>();
    ASSERT_EQ(rows.size(), 2);
    // Quantity 1.5 is written with the separator from the settings, so the expected text is put
    // together from it and does not depend on a point or a comma.
    const QString sep = SettingsService::instance().invoiceSettings().decimalSeparator;
    EXPECT_TRUE(rows[0]->detailText().startsWith("1" + sep + "5 " + en("common.qty") + " \u00D7 "));
}

}  // namespace
}  // namespace qw::test
