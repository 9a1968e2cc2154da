// The first-run setup's rules that need no screen: draft reading, module switches, the tax
// rate text, the sample date and the separator cards.
#include "features/onboarding/setup_wizard_state.h"
#include "support/literals.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

// Reading a draft changes only what the draft validly holds. Page 14 is clamped to 10, -3 to 0,
// and 4.7 loses its fraction and becomes 4. A draft that is not an object leaves the state as it
// was.
TEST(SetupWizardStateTest, DraftRestoresWhatItHoldsAndClampsThePage) {
    const struct {
        const char* name;
        const char* draft;
        int page;
        const char* company;
        bool inbound;
    } cases[] = {
        {"page above the last", R"({"page":14,"company":"Acme Keys"})", 10, "Acme Keys", true},
        {"negative page", R"({"page":-3})", 0, "Stored Ltd", true},
        {"no page", R"({"inbound":false})", 0, "Stored Ltd", false},
        {"fractional page", R"({"page":4.7})", 4, "Stored Ltd", true},
        {"empty company keeps the stored one", R"({"page":6,"company":""})", 6, "Stored Ltd", true},
        {"not an object", R"("page 5")", 0, "Stored Ltd", true},
    };
    for (const auto& c : cases) {
        SetupWizardState s;
        // Set before the draft is read, to tell "kept" from "overwritten": an empty company in the
        // draft must not wipe the stored name.
        s.companyName = "Stored Ltd";
        s.restoreDraft(j(c.draft));
        EXPECT_EQ(s.page, c.page) << c.name;
        EXPECT_EQ(s.companyName, c.company) << c.name;
        EXPECT_EQ(s.inbound, c.inbound) << c.name;
    }
}

TEST(SetupWizardStateTest, DraftRoundTripsEveryAnswer) {
    SetupWizardState s;
    s.page = 7;
    s.appLanguage = "de";
    s.documentLanguage = "fr";
    s.currency = "EUR";
    // The outer spaces are deliberate: the draft trims them but keeps the comma and the percent
    // sign as typed.
    s.taxRate = " 19,5 % ";
    s.taxMode = "exclusive";
    s.purchaseBasis = "gross";
    s.dateFormat = "yyyy-MM-dd";
    s.timeFormat = "h:mm a";
    s.phoneCountry = "DE";
    s.decimalSeparator = ",";
    // Written by its code point, since a no-break space looks like an ordinary one in the source.
    s.thousandsSeparator = QString(QChar(0x00A0));
    s.symbolPosition = "after";
    s.companyName = " Schlüssel GmbH ";
    s.taxNumber = "DE123";
    s.trade = "property";
    s.shop = "van";
    // A fresh state has inbound on, so only false shows that the draft carries the answer.
    s.inbound = false;
    s.vault = false;
    const Json draft = s.draft();
    // One entry for each of the 19 fields set above. A new field that is saved in the draft needs
    // a value here and a higher count.
    EXPECT_EQ(draft.size(), 19u);
    EXPECT_EQ(draft.at("tax_rate"), "19,5 %");
    EXPECT_EQ(draft.at("company"), "Schlüssel GmbH");
    SetupWizardState back;
    back.restoreDraft(draft);
    // Drafts are compared, not states, because the first state still holds the untrimmed texts.
    // Any answer that is written but not read back differs here.
    EXPECT_EQ(back.draft(), draft);
}

TEST(SetupWizardStateTest, ModuleSwitchesFollowTradeAndShop) {
    const struct {
        const char* trade;
        const char* shop;
        const char* modules;
    } cases[] = {
        {"property", "van",
         R"({"vehicles":false,"properties":true,"pos":false,"tv":false,"inbound":true,"vault":false})"},
        {"vehicle", "shop",
         R"({"vehicles":true,"properties":false,"pos":true,"tv":true,"inbound":true,"vault":false})"},
        {"both", "both", R"({"vehicles":true,"properties":true,"pos":true,"tv":true,"inbound":true,"vault":false})"},
    };
    // Trade decides vehicles and properties, shop decides pos and tv, and "both" turns on either
    // pair. A van alone leaves pos and tv off. The last two arguments pass through as inbound and
    // vault; they differ, so swapping them would fail.
    for (const auto& c : cases) EXPECT_EQ(setupModulesFor(c.trade, c.shop, true, false), j(c.modules)) << c.trade;
}

TEST(SetupWizardStateTest, TaxRateTextAndTheStoredList) {
    const struct {
        const char* text;
        std::optional<double> rate;
    } parsed[] = {{"19,5 %", 19.5},      {"20", 20.0},       {" 7.25% ", 7.25},
                  {"abc", std::nullopt}, {"", std::nullopt}, {"-5", -5.0}};
    // Comma and dot both work as the decimal mark, and spaces and the percent sign are ignored.
    // Text without a number gives no rate instead of 0, and -5 comes back as it is, so parsing
    // does no range check.
    for (const auto& c : parsed) EXPECT_EQ(parseTaxRateText(c.text), c.rate) << c.text;
    const std::vector<double> saved{0, 5, 10, 20};
    // The entered rate goes to the front and the others keep their order. Entering 20, which is
    // already saved, moves it there instead of listing it twice.
    EXPECT_EQ(taxRatesWithEntered(19.5, saved), (std::vector<double>{19.5, 0, 5, 10, 20}));
    EXPECT_EQ(taxRatesWithEntered(20, saved), (std::vector<double>{20, 0, 5, 10}));
    EXPECT_EQ(taxRateFieldText(20), "20");
    EXPECT_EQ(taxRateFieldText(20.5), "20.5");
}

// With day and month equal, day-first and month-first formats would show the same text. 3 March
// therefore becomes 2 March, and 1 January moves forward to the 2nd because a step back would
// leave the month. 16 December already differs and stays.
TEST(SetupWizardStateTest, SampleDayNeverEqualsItsMonth) {
    // An afternoon time makes the clock formats differ: 14:05 against 2:05 PM.
    const QTime t(14, 5);
    const struct {
        QDate today;
        QDate sample;
    } cases[] = {
        {{2026, 3, 3}, {2026, 3, 2}},
        {{2026, 1, 1}, {2026, 1, 2}},
        {{2026, 12, 16}, {2026, 12, 16}},
        {{2026, 12, 12}, {2026, 12, 11}},
    };
    for (const auto& c : cases) {
        const QDateTime sample = sampleDateTime(QDateTime(c.today, t));
        EXPECT_EQ(sample.date(), c.sample) << c.today.toString().toStdString();
        EXPECT_EQ(sample.time(), t);
    }
    EXPECT_EQ(formatSample(QDateTime(QDate(2026, 12, 16), t), "dd/MM/yyyy", "h:mm a"), "16/12/2026, 2:05 PM");
    EXPECT_EQ(formatSample(QDateTime(QDate(2026, 12, 16), t), "yyyy-MM-dd", "HH:mm"), "2026-12-16, 14:05");
}

// A card is selected only if both separators match. All kinds of space count as one for the
// thousands, so a stored plain or narrow space still selects the no-break space card, but a dot as
// the decimal mark rules out the card with a comma.
TEST(SetupWizardStateTest, SeparatorCardsMatchAnyKindOfSpace) {
    const QString nbsp(QChar(0x00A0));
    const struct {
        const char* name;
        QString storedThousands;
        QString storedDecimal;
        QString cardThousands;
        QString cardDecimal;
        bool selected;
    } cases[] = {
        {"plain space selects the space card", " ", ",", nbsp, ",", true},
        {"narrow no-break space", QString(QChar(0x202F)), ",", nbsp, ",", true},
        {"dot and comma", ".", ",", ".", ",", true},
        {"swapped pair", ".", ",", ",", ".", false},
        {"space with a dot decimal", " ", ".", nbsp, ",", false},
    };
    for (const auto& c : cases) {
        SetupWizardState s;
        s.thousandsSeparator = c.storedThousands;
        s.decimalSeparator = c.storedDecimal;
        EXPECT_EQ(s.separatorsSelected(c.cardThousands, c.cardDecimal), c.selected) << c.name;
    }
}

TEST(SetupWizardStateTest, CurrencyLabelFallsBackToTheCode) {
    SetupWizardState s;
    // The last value is the number of decimals. JPY has 0, which shows that it is read from this
    // list and is not the fallback of 2.
    s.currencies = {{"EUR", "settings.currency_eur", "€", 2}, {"JPY", "settings.currency_jpy", "¥", 0}};
    s.currency = "EUR";
    EXPECT_EQ(s.currencyLabel(), "€  EUR");
    s.currency = "JPY";
    EXPECT_EQ(s.selectedCurrencyDecimals(), 0);
    // A code missing from the list still gives usable values: the code itself as label, no symbol
    // and two decimals.
    s.currency = "XYZ";
    EXPECT_EQ(s.currencyLabel(), "XYZ");
    EXPECT_EQ(s.selectedCurrencySymbol(), "");
    EXPECT_EQ(s.selectedCurrencyDecimals(), 2);
}

}  // namespace
