/*
 * Checks how a currency list file is read and what it leaves in the decimals table of
 * InvoiceSettings. Loading has two results: the returned list of entries, and the shared table
 * that decimalsForCurrency() looks codes up in. A file that cannot be used yields the four
 * built-in currencies and two log lines. Since the table and the log sink outlive a single test,
 * the fixture resets both around each one.
 */
#include "settings/currencies.h"
#include "settings/settings_service.h"

#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/translations.h"

#include <QCoroTask>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qw;

namespace {

// Gives each test an empty decimals table, a captured log and a temporary directory for its
// currency files.
class CurrencyLoad : public ::testing::Test {
protected:
    void SetUp() override {
        InvoiceSettings::clearCurrencyDecimalsForTesting();
        // The sink holds a pointer to this fixture, so TearDown must replace it before the object
        // is destroyed.
        log::setSink([this](const QString& line) { logs << line; });
    }
    void TearDown() override {
        log::setSink({});
        InvoiceSettings::clearCurrencyDecimalsForTesting();
    }
    QString write(const QByteArray& text) {
        // The counter gives each file a fresh name, currencies_1.json and then currencies_2.json,
        // so a later write cannot overwrite an earlier file.
        const QString path = dir.filePath(QStringLiteral("currencies_%1.json").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The data reaches the disk when f is closed by its destructor on return, which is before
        // a caller can load the path.
        f.write(text);
        return path;
    }
    std::vector<CurrencyEntry> load(const QString& path) {
        return QCoro::waitFor(SettingsService::loadCurrencies(path));
    }
    QTemporaryDir dir;
    int files = 0;
    QStringList logs;
};

}  // namespace

TEST_F(CurrencyLoad, DeliveredAssetIsAnIso4217ListWithMinorUnits) {
    const auto list = load(assetsDir() + QStringLiteral("/currencies.json"));
    ASSERT_GT(list.size(), 150u);
    // Falling back to the built-in list writes log lines, so an empty log shows that the asset
    // itself was read.
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
    QSet<QString> codes;
    static const QRegularExpression isoCode(QStringLiteral("^[A-Z]{3}$"));
    for (const auto& c : list) {
        EXPECT_TRUE(isoCode.match(c.code).hasMatch()) << c.code.toStdString();
        EXPECT_FALSE(c.name.isEmpty()) << c.code.toStdString();
        EXPECT_FALSE(c.symbol.isEmpty()) << c.code.toStdString();
        // This must be an ASSERT: the next line dereferences the optional, which is undefined when
        // it is empty.
        ASSERT_TRUE(c.decimals.has_value()) << c.code.toStdString();
        EXPECT_TRUE(*c.decimals == 0 || *c.decimals == 2 || *c.decimals == 3) << c.code.toStdString();
        EXPECT_FALSE(codes.contains(c.code)) << "twice: " << c.code.toStdString();
        codes.insert(c.code);
    }
    struct Known {
        const char* code;
        int decimals;
        // Null means the symbol is not checked for this currency.
        const char* symbol;
    };
    const Known known[] = {{"USD", 2, "$"},     {"EUR", 2, "€"},     {"GBP", 2, "£"},     {"TRY", 2, "₺"},
                           {"JPY", 0, "¥"},     {"KRW", 0, nullptr}, {"ISK", 0, nullptr}, {"KWD", 3, nullptr},
                           {"BHD", 3, nullptr}, {"TND", 3, nullptr}, {"IQD", 3, nullptr}, {"CHF", 2, nullptr}};
    for (const auto& k : known) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const CurrencyEntry& e) { return e.code == k.code; });
        ASSERT_NE(it, list.end()) << k.code;
        EXPECT_EQ(it->decimals, k.decimals) << k.code;
        if (k.symbol) {
            EXPECT_EQ(it->symbol, QString::fromUtf8(k.symbol)) << k.code;
        }
        // The same load must also have filled the shared table, so the number is looked up there
        // as well as in the list.
        EXPECT_EQ(InvoiceSettings::decimalsForCurrency(k.code), k.decimals) << k.code;
    }
    // Precious metals and fund codes are no money to invoice in.
    for (const char* code : {"XAU", "XXX", "XTS", "CHE", "USN"}) EXPECT_FALSE(codes.contains(code));
}

// Entries 0 and 4 share the table key ABC: the first stores 3, the last replaces it with 1. DEF
// names no decimals and so has none in the table, and 2.0 is accepted as the whole number 2.
TEST_F(CurrencyLoad, EntriesFillTheDecimalsTableUnderUpperCaseCodes) {
    const auto list = load(write(R"([
        {"code":"abc","name":"Lower","symbol":"a","decimals":3},
        {"code":"DEF","name":"No places","symbol":"d"},
        {"name":"No code","symbol":"?","decimals":1},
        {"code":"GHI","symbol":"g","decimals":2.0},
        {"code":"ABC","symbol":"A","decimals":1}])"));
    ASSERT_EQ(list.size(), 5u);  // every entry is given, also those left out of the table
    // The list keeps the code as written; upper-casing applies to the table key, and the lookup
    // ignores case and outer blanks.
    EXPECT_EQ(list[0].code, QStringLiteral("abc"));
    EXPECT_EQ(list[1].decimals, std::nullopt);
    EXPECT_EQ(list[3].decimals, 2);
    EXPECT_EQ(InvoiceSettings::decimalsForCurrency(" abc "), 1);  // later entry wins
    EXPECT_EQ(InvoiceSettings::decimalsForCurrency("DEF"), std::nullopt);
    EXPECT_EQ(InvoiceSettings::decimalsForCurrency("ghi"), 2);
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(CurrencyLoad, UnreadableAssetGivesTheBuiltInFour) {
    struct Case {
        const char* name;
        QByteArray text;  // empty: no file at all
        // Entries go into the table as they are read, so a fault in the second element leaves AAA
        // behind. Broken JSON fails before any entry is read, even though AAA stands in its text.
        bool firstEntryInTable;
    };
    const Case cases[] = {
        {"missing file", {}, false},
        {"malformed", R"([{"code":"AAA","decimals":2},)", false},
        {"not a list", R"({"code":"AAA"})", false},
        {"element not an object", R"([{"code":"AAA","decimals":2}, "BBB"])", true},
        {"decimals not a number", R"([{"code":"AAA","decimals":2},{"code":"BBB","decimals":"2"}])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, AAA left by one case would still be found in the next.
        InvoiceSettings::clearCurrencyDecimalsForTesting();
        logs.clear();
        const QString path = c.text.isEmpty() ? dir.filePath("absent.json") : write(c.text);
        const auto list = load(path);
        EXPECT_EQ(list, fallbackCurrencies());
        // An ASSERT, because the lines below index into the log.
        ASSERT_EQ(logs.size(), 2);
        EXPECT_TRUE(logs[0].startsWith("[Currencies] Error loading currencies: "));
        EXPECT_TRUE(logs[1].startsWith("[Currencies] Stack trace: "));
        // Only entries read before the fault reach the table; the fallback fills nothing.
        EXPECT_EQ(InvoiceSettings::decimalsForCurrency("AAA").has_value(), c.firstEntryInTable);
        EXPECT_EQ(InvoiceSettings::decimalsForCurrency("TRY"), std::nullopt);
    }
    const auto& four = fallbackCurrencies();
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].code, QStringLiteral("TRY"));
    EXPECT_EQ(four[0].symbol, QStringLiteral("₺"));
    // The built-in names are translation keys, not texts to show.
    EXPECT_EQ(four[3].name, QStringLiteral("settings.currency_gbp"));
}
