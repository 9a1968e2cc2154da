/*
 * Checks the theme service, the colours and text styles that depend on its mode, the reading of
 * the desktop portal's colour scheme, the app's fonts and the mirroring of icons. ThemeService is
 * one process-wide instance; the ThemeTest fixture resets it around each test, so a platform
 * source or store hook that refers to a test's locals does not stay installed for the next.
 * Colours and styles are functions that look up the mode when called, which is why the tables hold
 * functions and call them after the mode is set. The icon test compares rendered pixels.
 */
#include <QDBusVariant>

#include <QImage>
#include <QPainter>

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/theme_service.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// Counts emissions of the theme's change signal.
struct ChangeCounter {
    explicit ChangeCounter(ThemeService* t) {
        conn = QObject::connect(t, &ThemeService::changed, [this] { ++n; });
    }
    // The connected lambda holds this and has no context object that would end the connection, so
    // a signal sent after the counter is gone would write to dead memory unless it is cut here.
    ~ChangeCounter() { QObject::disconnect(conn); }
    int count() const { return n; }
    int n = 0;
    QMetaObject::Connection conn;
};

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeService::resetInstance(); }
    void TearDown() override { ThemeService::resetInstance(); }
    // Fetched anew at each use, because resetInstance puts a new service in place and a reference
    // kept across it would refer to the old one.
    ThemeService& theme() { return ThemeService::instance(); }
};

TEST_F(ThemeTest, StartsDark) {
    EXPECT_EQ(theme().mode(), ThemeMode::dark);
    EXPECT_TRUE(theme().isDark());
    EXPECT_EQ(AppColors::background(), QColor("#0A0F1A"));
}

TEST_F(ThemeTest, SystemModeReadsPlatformAtEachCallWithoutNotifying) {
    bool desktopDark = false;
    theme().setPlatformDarkSource([&] { return desktopDark; });
    theme().setMode(ThemeMode::system);
    // Made after setMode, so the change to system mode is not counted. The flip of desktopDark
    // then alters the answer of isDark without a signal, since the source is only read when asked.
    ChangeCounter spy(&theme());
    EXPECT_FALSE(theme().isDark());
    desktopDark = true;
    EXPECT_TRUE(theme().isDark());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ThemeTest, CurrentThemeIsDarkAsksAfreshEachTime) {
    bool desktopDark = true;
    theme().setPlatformDarkSource([&] { return desktopDark; });
    theme().setMode(ThemeMode::light);
    EXPECT_FALSE(currentThemeIsDark());
    theme().setMode(ThemeMode::system);
    EXPECT_TRUE(currentThemeIsDark());
    desktopDark = false;
    EXPECT_FALSE(currentThemeIsDark()) << "system mode follows the desktop's brightness";
    ThemeService::resetInstance();
    EXPECT_TRUE(currentThemeIsDark()) << "a new service starts dark";
}

TEST_F(ThemeTest, NotifiesOncePerChange) {
    ChangeCounter spy(&theme());
    // The return value says whether the mode changed. The service starts dark, so setting dark
    // gives false and no signal, light brings the count to 1, and system brings it to 2.
    EXPECT_FALSE(theme().setMode(ThemeMode::dark));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(theme().setMode(ThemeMode::light));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(theme().setMode(ThemeMode::light));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(theme().setMode(ThemeMode::system));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ThemeTest, StoredTextAppliesOnlyKnownValues) {
    struct Case {
        QString text;
        ThemeMode from, expected;
        bool notified;
    };
    // Matching is exact: "Dark", the empty text and "sepia" leave the mode as it was. The "Dark"
    // case starts from light so that a match ignoring case would show. "dark" set on dark is known
    // text but no change, hence no signal.
    const std::vector<Case> cases = {
        {"light", ThemeMode::dark, ThemeMode::light, true},  {"system", ThemeMode::dark, ThemeMode::system, true},
        {"dark", ThemeMode::dark, ThemeMode::dark, false},   {"", ThemeMode::light, ThemeMode::light, false},
        {"Dark", ThemeMode::light, ThemeMode::light, false}, {"sepia", ThemeMode::system, ThemeMode::system, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        theme().setMode(c.from);
        // Created after the starting mode is set, so only a signal from applyModeText is counted.
        ChangeCounter spy(&theme());
        theme().applyModeText(c.text);
        EXPECT_EQ(theme().mode(), c.expected);
        EXPECT_EQ(spy.count(), c.notified ? 1 : 0);
    }
}

TEST_F(ThemeTest, SettingsSwitchAndWizardStoreTheirChoice) {
    QStringList stored;
    theme().setStoreHook([&](const QString& t) { stored << t; });
    struct Case {
        ThemeMode from, expected;
    };
    for (const Case& c : {Case{ThemeMode::dark, ThemeMode::light}, Case{ThemeMode::light, ThemeMode::dark},
                          Case{ThemeMode::system, ThemeMode::dark}}) {
        theme().setMode(c.from);
        theme().toggle();
        EXPECT_EQ(theme().mode(), c.expected);
    }
    // Three toggles give three entries, although setMode also ran in each pass: setMode by itself
    // does not reach the store hook.
    EXPECT_EQ(stored, (QStringList{"light", "dark", "dark"}));
    stored.clear();
    theme().setThemeMode("light");
    EXPECT_EQ(theme().mode(), ThemeMode::light);
    // Unknown text selects system here, whereas applyModeText keeps the current mode. The hook
    // receives "system", not the text that was passed in.
    theme().setThemeMode("whatever");
    EXPECT_EQ(theme().mode(), ThemeMode::system);
    theme().setThemeMode("dark");
    EXPECT_EQ(theme().mode(), ThemeMode::dark);
    EXPECT_EQ(stored, (QStringList{"light", "system", "dark"}));
}

TEST_F(ThemeTest, PaletteRolesPerMode) {
    struct Case {
        const char* role;
        std::function<QColor()> get;
        const char* dark;
        const char* light;
    };
    // QColor::name() gives lower-case #rrggbb without alpha, so the expected values are written
    // that way. textSecondary and textMuted trade their two values between the modes, while
    // primary is the same in both.
    const std::vector<Case> cases = {
        {"background", AppColors::background, "#0a0f1a", "#f8fafc"},
        {"surface", AppColors::surface, "#111827", "#ffffff"},
        {"textPrimary", AppColors::textPrimary, "#e2e8f0", "#334155"},
        {"textSecondary", AppColors::textSecondary, "#94a3b8", "#64748b"},
        {"textMuted", AppColors::textMuted, "#64748b", "#94a3b8"},
        {"primary", AppColors::primary, "#2563eb", "#2563eb"},
        {"border", AppColors::border, "#1f2937", "#e2e8f0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        theme().setMode(ThemeMode::dark);
        EXPECT_EQ(c.get().name(), c.dark);
        theme().setMode(ThemeMode::light);
        EXPECT_EQ(c.get().name(), c.light);
    }
}

TEST_F(ThemeTest, TextStyleScale) {
    struct Case {
        const char* name;
        std::function<TextStyle()> get;
        double size;
        int weight;
        double spacing;
        double height;
    };
    // Each size is a whole number times 1.1, such as 48 × 1.1 = 52.8 and 11 × 1.1 = 12.1. A size
    // worked out that way can carry a rounding error, which the 1e-9 tolerance below takes in.
    const std::vector<Case> cases = {
        {"displayLarge", AppTextStyles::displayLarge, 52.8, 700, -1.5, 1.1},
        {"displayMedium", AppTextStyles::displayMedium, 39.6, 700, -1.0, 1.15},
        {"displaySmall", AppTextStyles::displaySmall, 30.8, 700, -0.5, 1.25},
        {"headlineMedium", AppTextStyles::headlineMedium, 26.4, 600, -0.25, 1.3},
        {"headlineSmall", AppTextStyles::headlineSmall, 22.0, 600, 0, 1.35},
        {"titleLarge", AppTextStyles::titleLarge, 19.8, 600, 0, 1.4},
        {"titleMedium", AppTextStyles::titleMedium, 17.6, 600, 0, 1.4},
        {"bodyLarge", AppTextStyles::bodyLarge, 17.6, 400, 0.1, 1.5},
        {"bodyMedium", AppTextStyles::bodyMedium, 16.5, 400, 0.1, 1.5},
        {"bodyMediumStrong", AppTextStyles::bodyMediumStrong, 16.5, 500, 0.1, 1.5},
        {"bodyMediumSecondary", AppTextStyles::bodyMediumSecondary, 16.5, 400, 0.1, 1.5},
        {"bodySmall", AppTextStyles::bodySmall, 15.4, 400, 0.1, 1.5},
        {"labelLarge", AppTextStyles::labelLarge, 14.3, 600, 0.2, 1.3},
        {"labelMedium", AppTextStyles::labelMedium, 14.3, 500, 0.2, 1.3},
        {"labelMediumSpaced", AppTextStyles::labelMediumSpaced, 14.3, 500, 0.3, 1.3},
        {"caption", AppTextStyles::caption, 13.2, 400, 0.2, 1.4},
        {"overline", AppTextStyles::overline, 12.1, 500, 0.4, 1.3},
        {"hint", AppTextStyles::hint, 12.1, 400, 0.2, 1.3},
        {"buttonLabel", AppTextStyles::buttonLabel, 16.5, 600, 0.2, 1.2},
        {"buttonLabelSmall", AppTextStyles::buttonLabelSmall, 14.3, 600, 0.2, 1.2},
        {"buttonLabelLarge", AppTextStyles::buttonLabelLarge, 17.6, 600, 0.3, 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextStyle s = c.get();
        EXPECT_NEAR(s.size, c.size, 1e-9);
        EXPECT_EQ(s.weight, c.weight);
        EXPECT_DOUBLE_EQ(s.letterSpacing, c.spacing);
        EXPECT_DOUBLE_EQ(s.lineHeight, c.height);
        const QFont f = s.font();
        EXPECT_EQ(f.weight(), c.weight);
        // value(0) gives an empty string for an empty list, so a font without families fails the
        // check instead of reading past the end.
        EXPECT_EQ(f.families().value(0), "Outfit");
        EXPECT_TRUE(f.families().contains("Noto Sans Arabic"));
        EXPECT_TRUE(f.families().contains("Noto Sans CJK JP"));
    }
}

TEST_F(ThemeTest, StyleColoursAreResolvedAtEachCall) {
    EXPECT_EQ(AppTextStyles::hint().color->name(), "#64748b");
    EXPECT_EQ(AppTextStyles::caption().color->name(), "#94a3b8");
    theme().setMode(ThemeMode::light);
    EXPECT_EQ(AppTextStyles::hint().color->name(), "#94a3b8");
    EXPECT_EQ(AppTextStyles::caption().color->name(), "#64748b");
    // Button styles carry no colour of their own; colorOr then returns the colour the caller
    // passes, white in the check below.
    EXPECT_FALSE(AppTextStyles::buttonLabel().color.has_value());
    EXPECT_FALSE(AppTextStyles::buttonLabelSmall().color.has_value());
    EXPECT_EQ(AppTextStyles::buttonLabel().colorOr(Qt::white), QColor(Qt::white));
}

// Unsigned 1 means dark and 2 means light. 0, an invalid variant and a string all give nullopt
// rather than false, so a caller can tell "no preference" from "light".
TEST(PortalColourScheme, NestedValuesAndNoPreference) {
    EXPECT_EQ(portalSchemeIsDark(QVariant(1u)), std::optional<bool>(true));
    EXPECT_EQ(portalSchemeIsDark(QVariant(2u)), std::optional<bool>(false));
    EXPECT_EQ(portalSchemeIsDark(QVariant(0u)), std::nullopt);
    EXPECT_EQ(portalSchemeIsDark(QVariant()), std::nullopt);
    EXPECT_EQ(portalSchemeIsDark(QVariant("dark")), std::nullopt);
    // The number may arrive wrapped in D-Bus variants; one layer and two layers must give the same
    // answer as the bare value.
    const QVariant once = QVariant::fromValue(QDBusVariant(QVariant(1u)));
    const QVariant twice = QVariant::fromValue(QDBusVariant(once));
    EXPECT_EQ(portalSchemeIsDark(once), std::optional<bool>(true));
    EXPECT_EQ(portalSchemeIsDark(twice), std::optional<bool>(true));
}

TEST(ThemeModeText, RoundTrip) {
    for (ThemeMode m : {ThemeMode::light, ThemeMode::dark, ThemeMode::system})
        EXPECT_EQ(themeModeFromText(themeModeText(m)), m);
    EXPECT_FALSE(themeModeFromText("auto").has_value());
}

TEST(AppFonts, BundledFamiliesRegister) {
    const QStringList families = registerAppFonts();
    for (const char* family : {"Manrope", "JetBrains Mono"})
        EXPECT_TRUE(families.contains(family)) << family << " in " << families.join(", ").toStdString();
}

// Codes in the fixed-width face; a character it lacks (Arabic, Japanese) comes from the app's
// own fallbacks before any system monospace face.
TEST(AppFonts, MonospaceTakesTheAppsFallbacks) {
    const QStringList families = monospaceTextStyle().font().families();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(families.first(), "JetBrains Mono");
    // indexOf gives -1 when no generic face is listed, and then the order check below passes by
    // its first half.
    const qsizetype generic = families.indexOf("monospace");
    for (const char* fallback : {"Noto Sans Arabic", "Noto Sans", "Noto Sans CJK JP"}) {
        const qsizetype at = families.indexOf(fallback);
        // Above 0 covers two things: the fallback is in the list, and it comes after the
        // fixed-width face at index 0.
        EXPECT_GT(at, 0) << fallback;
        EXPECT_TRUE(generic < 0 || at < generic) << fallback;
    }
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// The 40 px box has a margin of 4 px on either side (4 + 40 + 4 = 48), so flipping the whole image
// puts the icon back on the same box and the two directions can be compared pixel by pixel.
QImage iconImage(const QString& name, Qt::LayoutDirection direction) {
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(p, QRectF(4, 4, 40, 40), name, Qt::black, direction);
    return img;
}

// Largest alpha difference between two images of one size (antialiasing of a flipped path
// may differ by a little along the edges).
int maxAlphaDiff(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    return worst;
}

TEST(AppIconsDirection, DirectionalIconsMirrorInRightToLeftOnly) {
    struct Case {
        const char* name;
        bool mirrors;
    };
    for (const Case& c : {Case{"send", true}, Case{"arrow_back_rounded", true}, Case{"chevron_right", true},
                          Case{"logout", true}, Case{"search", false}, Case{"person", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppIcons::mirrorsInRightToLeft(c.name), c.mirrors);
        const QImage ltr = iconImage(c.name, Qt::LeftToRight);
        const QImage rtl = iconImage(c.name, Qt::RightToLeft);
        QImage blank(48, 48, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        ASSERT_NE(ltr, blank);  // the icon exists and drew something
        if (c.mirrors) {
            // The flip is horizontal only. A difference of up to 64 is put down to antialiasing,
            // while the next check wants more than 128 somewhere against the unflipped icon, which
            // a symmetrical or unmirrored drawing would not reach.
            EXPECT_LE(maxAlphaDiff(rtl, ltr.mirrored(true, false)), 64);  // same box, flipped
            EXPECT_GT(maxAlphaDiff(rtl, ltr), 128);
        } else {
            EXPECT_EQ(rtl, ltr);
        }
    }
}

}  // namespace
}  // namespace qw
