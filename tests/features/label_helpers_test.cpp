// The small label and name helpers lists, links and search rows share: stored keys made
// readable, " · " labels joined and split, the readable name of a stored file and the
// unknown fallback of a job title.
#include "core/label_text.h"
#include "core/stored_file_name.h"
#include "features/records/job_row.h"
#include "search/relevance.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

QString noTranslation(const QString& key) { return key; }
QString someTranslations(const QString& key) {
    return key == QLatin1String("common.unknown") ? QStringLiteral("Unknown") : key;
}

TEST(LabelHelpers, StoredKeysAndTypedText) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"common.unknown", "Unknown"},
        {" common.unknown ", "Unknown"},               // trimmed before it is judged a key
        {"expenses.cat_other", "Cat other"},           // no text: the last segment, readable
        {"expenses.___", "expenses.___"},              // nothing readable is left: the key stays
        {"Expenses.cat_other", "Expenses.cat_other"},  // typed text stays as typed
        {"two words", "two words"},
        {"  padded  ", "padded"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(humanizeKey(c.text, &someTranslations), c.shown) << c.text;
    EXPECT_EQ(joinLabels({QString(), QStringLiteral("Acme Ltd")}, &noTranslation), "Acme Ltd");
    EXPECT_EQ(joinLabels({QStringLiteral("+44 7700"), QStringLiteral("Acme Ltd")}, &noTranslation),
              "+44 7700 \u00B7 Acme Ltd");
    EXPECT_EQ(joinLabels({}, &noTranslation), "");

    EXPECT_EQ(textBeforeSeparator(QStringLiteral(" Lock change \u00B7 Ann Smith ")), "Lock change");
    EXPECT_EQ(textBeforeSeparator(QStringLiteral("  Plain  ")), "Plain");
    EXPECT_EQ(joinWithDot(QStringLiteral("Ann "), QString()), "Ann");
    EXPECT_EQ(joinWithDot(QStringLiteral("Ann"), QStringLiteral("Acme")), "Ann \u00B7 Acme");
    EXPECT_EQ(joinWithDot(QStringLiteral(" "), QString()), "");
    for (const char* blank : {"", " ", "\t\n "}) EXPECT_FALSE(isNotBlank(QString::fromUtf8(blank))) << blank;
    EXPECT_TRUE(isNotBlank(QStringLiteral(" x ")));

    EXPECT_EQ(labelOrUnknown(std::nullopt, &someTranslations), "Unknown");
    EXPECT_EQ(labelOrUnknown(QString(), &someTranslations), "Unknown");
    EXPECT_EQ(labelOrUnknown(QStringLiteral("custom_Safe opening"), &someTranslations), "Safe opening");
}

// One pattern decides for every caller whether stored text is a key to translate.
TEST(LabelHelpers, WhatCountsAsATranslationKey) {
    struct Case {
        const char* text;
        bool key;
    };
    const Case cases[] = {
        {"common.unknown", true},    {"todo.quick_task_templates.return_call", true},
        {"a1_.x_9", true},           {"expenses.___", true},
        {"common", false},                                        // no dot
        {"Common.unknown", false},                                // an upper-case letter
        {"common.Unknown", false},   {"1common.unknown", false},  // must begin with a letter
        {"_common.unknown", false},  {"common.", false},          // an empty last group
        {"common..unknown", false},  {".common", false},
        {"common.un known", false},  {" common.unknown", false},  // the whole text, untrimmed
        {"common.unknown\n", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isTranslationKeyShaped(QString::fromUtf8(c.text)), c.key) << c.text;
}

TEST(LabelHelpers, DisplayFileNames) {
    struct Case {
        const char* stored;
        const char* name;
    };
    const Case cases[] = {
        {"https://x.test/storage/v1/object/public/expense-files/u/expense_img_1_0__fuel%20receipt.jpg?t=1",
         "fuel receipt.jpg"},
        {"expense_pdf_1_0__", "expense_pdf_1_0__"},  // nothing after "__"
        {"plain.pdf", "plain.pdf"},
        {"/home/u/Quillworth/files/a__b.jpg", "b.jpg"},
        {"https://x.test/folder/", "https://x.test/folder/"},  // an empty last segment: the text itself
    };
    for (const Case& c : cases) EXPECT_EQ(displayFileName(c.stored), c.name) << c.stored;
}

}  // namespace
}  // namespace qw
