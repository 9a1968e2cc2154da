/*
 * Checks that the layout direction follows the language held by Translations, for a widget already
 * open and for new ones. Language and direction are both process-wide, so the fixture works on a
 * settings file in a temporary directory and puts both back afterwards.
 */
#include "ui/text_direction.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/translations.h"

using namespace qw;

namespace {

class TextDirectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The path is set before the reset, so that the reset already works with the temporary
        // file.
        Translations::instance().setSettingsFile(dir_.filePath("settings.ini"));
        Translations::instance().reset();
    }
    void TearDown() override {
        Translations::instance().reset();
        Translations::instance().setSettingsFile(QString());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    QTemporaryDir dir_;
};

TEST_F(TextDirectionTest, ScreensMirrorWhileTheLanguageIsArabic) {
    followLanguageDirection();
    followLanguageDirection();  // a second call must not connect twice or flip anything
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    const QWidget open;  // a widget already on screen follows too
    const struct {
        const char* language;
        Qt::LayoutDirection direction;
    } steps[] = {{"ar", Qt::RightToLeft}, {"de", Qt::LeftToRight}, {"ar", Qt::RightToLeft}, {"ja", Qt::LeftToRight}};
    // Neighbouring steps differ in direction, so a switch that did nothing would fail in the next
    // pass.
    for (const auto& step : steps) {
        Translations::instance().setLanguage(QString::fromLatin1(step.language));
        EXPECT_EQ(QGuiApplication::layoutDirection(), step.direction) << step.language;
        EXPECT_EQ(open.layoutDirection(), step.direction) << step.language;
        // A parentless widget made after the switch takes its direction from the application.
        EXPECT_EQ(QWidget().layoutDirection(), step.direction) << step.language;
    }
    // Back to the fallback (sign-out returns to the device language).
    Translations::instance().setLanguage("ar");
    Translations::instance().reset();
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

}  // namespace
