// How the history sentences of a record page read an entry's count.
#include "core/translations.h"
#include "features/framework/record_history_styles.h"
#include "support/env_scope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qw {
namespace {

// Two sentences of the test's own, so the expected texts do not follow the app's wording.
class RecordHistoryStylesTest : public ::testing::Test {
protected:
    // Static, because it runs in the initializer of dir_ before the fixture is complete. The
    // caller owns the returned folder, and QTemporaryDir removes it from disk when destroyed.
    static QTemporaryDir* written() {
        auto* dir = new QTemporaryDir;
        QDir(dir->path()).mkpath("translations");
        QFile f(dir->filePath("translations/en.json"));
        if (f.open(QIODevice::WriteOnly)) f.write(R"({"t": {"added": "Added {count}", "made": "Made"}})");
        return dir;
    }
    // The members are initialized before SetUp runs, so the assets variable already points at the
    // temporary folder when the translations are reset.
    void SetUp() override { Translations::instance().reset(); }
    void TearDown() override {
        assets_.reset();
        Translations::instance().reset();
    }

    // Declared before assets_, whose initializer reads this folder's path.
    std::unique_ptr<QTemporaryDir> dir_{written()};
    std::unique_ptr<test::EnvScope> assets_ =
        std::make_unique<test::EnvScope>("QW_ASSETS_DIR", QFile::encodeName(dir_->path()));
};

// A missing or null count reads as 1 in both modes. The modes differ on 2.0, which is "2" as a
// number and "2.0" as stored, and on the string "4", which is no number and so falls back to 1.
// The last value is 2^53 + 1: passing it through a double would give 9007199254740992.
TEST_F(RecordHistoryStylesTest, TheCountReadsAsANumberOrAsStored) {
    const struct {
        const char* details;
        const char* asNumber;
        const char* asStored;
    } cases[] = {
        {"null", "Added 1", "Added 1"},
        {"{}", "Added 1", "Added 1"},
        {R"({"count": null})", "Added 1", "Added 1"},
        {R"({"count": 3})", "Added 3", "Added 3"},
        {R"({"count": 2.0})", "Added 2", "Added 2.0"},
        {R"({"count": "4"})", "Added 1", "Added 4"},
        {R"({"count": 9007199254740993})", "Added 9007199254740993", "Added 9007199254740993"},
    };
    const auto number = countedHistoryTitle(QStringLiteral("t.added"), HistoryCount::number);
    const auto stored = countedHistoryTitle(QStringLiteral("t.added"), HistoryCount::asStored);
    for (const auto& c : cases) {
        const Json details = Json::parse(c.details);
        EXPECT_EQ(number(details), QString::fromLatin1(c.asNumber)) << c.details;
        EXPECT_EQ(stored(details), QString::fromLatin1(c.asStored)) << c.details;
    }
}

TEST_F(RecordHistoryStylesTest, EachRowGivesItsKindWithIconColourAndSentence) {
    // A row names its colour by a function, and the style holds the colour that function returns.
    // The last flag tells whether the sentence takes a count, and the mode at the end applies to
    // those that do.
    const HistoryEntryStyles styles = historyStylesFrom({{"created", "add", &Palette::success, "t.made", false},
                                                         {"photo_added", "photo", &Palette::danger, "t.added", true}},
                                                        HistoryCount::number);
    ASSERT_EQ(styles.size(), 2);
    const Json counted = Json::parse(R"({"count": 5})");
    EXPECT_EQ(styles[QStringLiteral("created")].icon, QStringLiteral("add"));
    EXPECT_EQ(styles[QStringLiteral("created")].color, Palette::success());
    // A sentence without a count ignores the details.
    EXPECT_EQ(styles[QStringLiteral("created")].title(counted), QStringLiteral("Made"));
    EXPECT_EQ(styles[QStringLiteral("photo_added")].icon, QStringLiteral("photo"));
    EXPECT_EQ(styles[QStringLiteral("photo_added")].color, Palette::danger());
    EXPECT_EQ(styles[QStringLiteral("photo_added")].title(counted), QStringLiteral("Added 5"));
}

}  // namespace
}  // namespace qw
