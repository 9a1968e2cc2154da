/*
 * Checks when receipts are enabled, which document rows count as receipts, and the sample lines
 * with their signs. The first test goes through a signed-in user's stored settings, saving both
 * switches before it asks; the second calls plain functions with no setup.
 */
#include "platform/printing/receipt_hooks.h"
#include "settings/app_modules.h"
#include "settings/settings_fixture.h"
#include "support/literals.h"

namespace qw {
namespace {

using settings_testing::SettingsFixture;

class ReceiptsEnabledTest : public SettingsFixture {};

TEST_F(ReceiptsEnabledTest, PointOfSaleOnAndNotInvoicesOnly) {
    const QString uid = signUp(*client, "receipts@example.test");
    Json row = j(R"({"tax_rates":[0],"onboarding":{"setup":{"done":true,"modules":{}}}})");
    // The settings row must belong to the signed-up user and be stored before init, which is given
    // the same client.
    row["user_id"] = uid.toStdString();
    run(client->from("user_settings").insert(row).execute());
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));

    struct Case {
        bool pos;
        bool invoiceOnly;
        bool enabled;
    };
    // All four combinations; receipts need the pos module on and posInvoiceOnly off.
    const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const Case& c : cases) {
        run(AppModules::instance().saveSetupSection(Json{{"modules", Json{{"pos", c.pos}}}}));
        // Starts from the current settings and changes one flag, so the other invoice settings are
        // saved back as they were.
        InvoiceSettings s = service().invoiceSettings();
        s.posInvoiceOnly = c.invoiceOnly;
        run(service().saveInvoiceSettings(s));
        EXPECT_EQ(receiptsEnabled(), c.enabled) << "pos " << c.pos << ", invoices only " << c.invoiceOnly;
    }
}

TEST(ReceiptHooks, ReceiptRowsAndSampleLines) {
    struct Case {
        const char* row;
        bool receipt;
    };
    // The match is exact and case-sensitive: a refund, a null type or a row without the field is
    // not a receipt.
    const Case rows[] = {
        {R"({"document_type":"receipt"})", true},  {R"({"document_type":"receipt_refund"})", false},
        {R"({"document_type":"invoice"})", false}, {R"({"number":"R-1"})", false},
        {R"({"document_type":null})", false},      {R"({"document_type":"Receipt"})", false},
    };
    for (const Case& c : rows) EXPECT_EQ(isReceiptDocument(j(c.row)), c.receipt) << c.row;

    struct Sample {
        const char* type;
        int sign;
    };
    const Sample samples[] = {{"invoice", 1}, {"receipt", 1}, {"credit_note", -1}, {"receipt_refund", -1}};
    for (const Sample& s : samples) EXPECT_EQ(sampleSign(s.type), s.sign) << s.type;

    // The sign reaches amount and line_total only; quantity and unit_price stay positive. The
    // second line is 2 x 40.0 with sign -1, giving -80.0.
    const Json credit = sampleLineItems("Key cut", "Remote shell", sampleSign("credit_note"));
    EXPECT_EQ(credit, j(R"([
        {"description":"Key cut","quantity":1,"unit":"pcs","unit_price":120.0,"amount":-120.0,"line_total":-120.0,"tax_rate":21.0},
        {"description":"Remote shell","quantity":2,"unit":"pcs","unit_price":40.0,"amount":-80.0,"line_total":-80.0,"tax_rate":21.0}
    ])"));
    // JSON equality treats -120 and -120.0 as the same number, so the dumped text is what shows
    // that amounts are floating point and quantities integers.
    EXPECT_EQ(credit[0]["amount"].dump(), "-120.0");
    EXPECT_EQ(credit[1]["quantity"].dump(), "2");
    double total = 0;
    for (const Json& line : sampleLineItems("a", "b", 1)) total += line["line_total"].get<double>();
    // 120.0 + 80.0, without the 21 % tax.
    EXPECT_EQ(total, 200.0);
}

}  // namespace
}  // namespace qw
