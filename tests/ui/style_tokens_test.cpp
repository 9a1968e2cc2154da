#include <QSet>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "palette_sheet.h"
#include "ui/app_colors.h"
#include "ui/style/component_styles.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

namespace qw {
namespace {

TEST(StyleTokens, EveryRoleIsNamedOnceAndHasBothValues) {
    QSet<QString> names;
    for (const ColorRole* role : Palette::all()) {
        SCOPED_TRACE(role->name);
        EXPECT_TRUE(role->dark.isValid());
        EXPECT_TRUE(role->light.isValid());
        EXPECT_FALSE(names.contains(QString::fromLatin1(role->name))) << "role listed twice";
        names.insert(QString::fromLatin1(role->name));
    }
    EXPECT_GE(names.size(), 50);
}

TEST(StyleTokens, TypeScalePaletteReadsTheRoles) {
    ThemeService::resetInstance();
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeService::instance().setMode(mode);
        const bool dark = mode == ThemeMode::dark;
        EXPECT_EQ(AppColors::background(), Palette::background.forMode(dark));
        EXPECT_EQ(AppColors::surface(), Palette::surface.forMode(dark));
        EXPECT_EQ(AppColors::textPrimary(), Palette::textPrimary.forMode(dark));
        EXPECT_EQ(AppColors::textMuted(), Palette::textMuted.forMode(dark));
        EXPECT_EQ(AppColors::border(), Palette::border.forMode(dark));
    }
    ThemeService::resetInstance();
}

TEST(StyleTokens, ContrastRatioMatchesKnownValues) {
    struct Case {
        QColor a, b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor("#767676"), Qt::white, 4.54},  // the lightest grey that passes on white
        {QColor("#2563EB"), Qt::white, 5.17},
    };
    for (const Case& c : cases) EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

// One text or icon colour over one background in one mode, and the ratio it has to reach.
struct ContrastCheck {
    std::string label;
    double ratio;
    double minimum;
};

std::vector<ContrastCheck> allChecks() {
    std::vector<ContrastCheck> out;
    auto add = [&out](std::string label, const QColor& text, const QColor& background, double minimum) {
        const QColor bg = background.alpha() == 255 ? background : blendOver(background, Qt::black);
        out.push_back({std::move(label), contrastRatio(blendOver(text, bg), bg), minimum});
    };
    for (bool dark : {true, false}) {
        const std::string mode = dark ? " dark" : " light";
        for (const Palette::ContrastPair& pair : Palette::contrastPairs())
            add(std::string(pair.text->name) + " on " + pair.background->name + mode, pair.text->forMode(dark),
                pair.background->forMode(dark), pair.minimum);
        // Button labels are large bold text: 3:1 at rest, hovered and busy.
        const std::pair<const char*, const ButtonStyle*> buttons[] = {{"primary", &ButtonStyles::primary()},
                                                                      {"outline", &ButtonStyles::outline()},
                                                                      {"ghost", &ButtonStyles::ghost()},
                                                                      {"danger", &ButtonStyles::danger()},
                                                                      {"success", &ButtonStyles::success()}};
        const QColor card = Palette::surface.forMode(dark);
        for (const auto& [name, s] : buttons) {
            const std::string b = std::string("button ") + name;
            add(b + " rest" + mode, s->content.forMode(dark), blendOver(s->background.forMode(dark), card), 3.0);
            add(b + " hover" + mode, s->content.forMode(dark), blendOver(s->backgroundHover.forMode(dark), card), 3.0);
            add(b + " busy" + mode, s->busyContent.forMode(dark), s->inactiveBackground.forMode(dark), 3.0);
        }
    }
    return out;
}

// Pairs whose colours are the design's own and fall short; they are kept as given. The list
// has to stay true: a listed pair that starts to pass fails the test as well.
const std::set<std::string> kKnownShortfalls = {
    "textMuted on surface dark",      // hints: #64748B on #111827, 3.7:1
    "textMuted on surface light",     // hints: #94A3B8 on white, 2.6:1
    "inputLabel on inputFill dark",   // #6B7280 on #1F2937, 3.0:1
    "inputLabel on inputFill light",  // #94A3B8 on #F1F5F9, 2.3:1
    "onAccent on success dark",       // white on #10B981, 2.5:1
    "onAccent on success light",      //
    "success on surface light",       // #10B981 on white, 2.5:1
    "warning on surface light",       // #F59E0B on white, 2.1:1
    "button success rest dark",       // white on #10B981
    "button success rest light",      //
    "button ghost hover dark",        // #2563EB on #1F2937, 2.8:1
    "button outline busy dark",       // #2563EB on #1F2937, 2.8:1
    "button ghost busy dark",         //
};

TEST(StyleTokens, TextAndBackgroundPairsMeetTheirContrast) {
    std::set<std::string> seen;
    for (const ContrastCheck& c : allChecks()) {
        seen.insert(c.label);
        const bool passes = c.ratio >= c.minimum;
        EXPECT_EQ(passes, !kKnownShortfalls.count(c.label)) << c.label << ": " << c.ratio << " needs " << c.minimum;
    }
    for (const std::string& label : kKnownShortfalls) EXPECT_TRUE(seen.count(label)) << "no such pair: " << label;
}

}  // namespace
}  // namespace qw
