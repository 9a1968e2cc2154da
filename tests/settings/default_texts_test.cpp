// The built-in list entries are shown through the translation lookup: each
// needs its English text, or a new account sees raw keys.
#include "core/json.h"
#include "core/translations.h"
#include "settings/currencies.h"
#include "settings/default_settings.h"

#include "support/source_dir.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace qw;

namespace {

void collectKeys(const Json& value, QStringList& out) {
    if (value.is_string()) out << QString::fromStdString(value.get<std::string>());
    if (value.is_array())
        for (const auto& v : value) collectKeys(v, out);
    if (value.is_object())
        for (const auto& [k, v] : value.items()) {
            out << QString::fromStdString(k);
            collectKeys(v, out);
        }
}

}  // namespace

TEST(DefaultSettingTexts, EveryBuiltInEntryHasEnglishText) {
    QFile file(qw::test::sourcePath(QStringLiteral("assets/translations/en.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TranslationTable english = parseTranslationJson(file.readAll());

    QStringList keys;
    for (const auto& [key, value] : defaultUserSettings().items()) {
        if (key == "tax_rates" || key == "purchase_basis") continue;  // numbers and a plain word
        collectKeys(value, keys);
    }
    for (const auto& c : fallbackCurrencies()) keys << c.name;
    keys.removeDuplicates();
    ASSERT_GT(keys.size(), 60);
    QStringList missing;
    for (const auto& k : keys)
        if (!english.texts.contains(k)) missing << k;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}
