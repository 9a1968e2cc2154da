// Form set-up helpers: an inbound order line made editable, the document settings form's texts.
#include "core/invoice_settings.h"
#include "features/forms/form_helpers.h"
#include "features/records/inbound_order.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// fromItem takes stored keys in camelCase or snake_case: the unit cost arrives here as unitCost,
// the critical quantity as critical_quantity. Quantities are cut to their whole part, not rounded,
// so 3.9 gives 3 and 4.7 gives 4.
TEST(FormSetupTest, AStoredOrderLineBecomesAnEditableLine) {
    const InboundItemDraft camel = InboundItemDraft::fromItem(Json{{"inventoryId", "inv-1"},
                                                                   {"name", "Key blank"},
                                                                   {"unitCost", 2.5},
                                                                   {"imageUrl", "https://img/1"},
                                                                   {"quantity", 3.9},
                                                                   {"critical_quantity", 4.7},
                                                                   {"purchase_tax_rate", 20}});
    EXPECT_EQ(camel.inventoryId, "inv-1");
    EXPECT_EQ(camel.unitCost, 2.5);
    EXPECT_EQ(camel.imageUrl, "https://img/1");
    EXPECT_EQ(camel.quantity, 3) << "whole part";
    EXPECT_EQ(camel.criticalQuantity, 4);
    EXPECT_EQ(camel.purchaseTaxRate, 20.0);

    // Where both spellings of a key are present the snake_case one wins: unit_cost 1.0 beats
    // unitCost 9.0. The paired values must differ, since equal ones could not show which key was
    // read.
    const InboundItemDraft both = InboundItemDraft::fromItem(Json{{"inventory_id", "snake"},
                                                                  {"inventoryId", "camel"},
                                                                  {"unit_cost", 1.0},
                                                                  {"unitCost", 9.0},
                                                                  {"image_url", "https://img/snake"},
                                                                  {"imageUrl", "https://img/camel"}});
    EXPECT_EQ(both.inventoryId, "snake");
    EXPECT_EQ(both.unitCost, 1.0);
    EXPECT_EQ(both.imageUrl, "https://img/snake");

    // An empty object gives a line of quantity 1 at net cost 0. The optional fields stay empty
    // instead of turning into zero, so a price that was not given can be told from a price of 0.
    const InboundItemDraft bare = InboundItemDraft::fromItem(Json::object());
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.quantity, 1);
    EXPECT_EQ(bare.unitCost, 0.0);
    EXPECT_EQ(bare.purchaseBasis, "net");
    EXPECT_FALSE(bare.inventoryId || bare.sku || bare.price || bare.category || bare.criticalQuantity ||
                 bare.purchaseTaxRate);
    // A missing name reads as empty text, but a name of the wrong type is refused with an
    // exception.
    EXPECT_THROW(InboundItemDraft::fromItem(Json{{"name", 5}}), std::invalid_argument);
}

TEST(FormSetupTest, DocumentSettingsFillTheirTextsAndKeepTheLoadedNextNumbers) {
    InvoiceSettings settings = InvoiceSettings::fromJson(Json{{"company_name", "Harper Keys"},
                                                              {"invoice_prefix", "RE-"},
                                                              {"next_invoice_number", 42},
                                                              {"next_credit_note_number", 7},
                                                              {"invoice_number_padding", 5},
                                                              {"receipt_invoice_threshold", 250.5},
                                                              {"decimal_separator", ","},
                                                              {"decimal_places", 2},
                                                              {"font_family", "Roboto"}});
    // The threshold is written with the settings' own separator and places: 250.5 with a comma and
    // two places becomes 250,50.
    DocumentSettingsFormTexts texts = documentSettingsFormTexts(settings);
    const struct {
        const char* key;
        // Holds nullopt where byKey must lack the key altogether, which is a different outcome
        // from an empty text.
        std::optional<QString> text;
    } cases[] = {
        {"company_name", "Harper Keys"},
        {"invoice_prefix", "RE-"},
        {"next_invoice_number", "42"},
        {"invoice_number_padding", "5"},
        {"receipt_invoice_threshold", "250,50"},
        {"font_family", std::nullopt},                // a choice, not an input
        {"default_payment_term_days", std::nullopt},  // a plain value
        {"show_logo", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(texts.byKey.contains(key) ? std::optional(texts.byKey.value(key)) : std::nullopt, c.text) << c.key;
    }
    // Four numbers are kept although the JSON names two, so those it leaves out have an entry as
    // well.
    EXPECT_EQ(texts.loadedNextNumbers.size(), 4);
    EXPECT_EQ(texts.loadedNextNumbers.value("next_credit_note_number"), "7");

    // A threshold of 0 shows as an empty input. The fallback "unset" proves that the key is
    // present with empty text, since an absent key would return the fallback.
    settings.receiptInvoiceThreshold = 0;
    EXPECT_EQ(documentSettingsFormTexts(settings).byKey.value("receipt_invoice_threshold", "unset"), "");
}

}  // namespace
}  // namespace qw
