/*
 * Defines the app's type scale and turns its styles into Qt fonts, palettes and labels. A named
 * style is built by make with the current theme's colour, font() converts it to a QFont with an
 * ordered family list, and applyTextStyle puts font and colour on a widget. A QFont carries
 * neither colour nor line height, so code that lays out text itself has to take those from the
 * style. The bundled font files count only after registerAppFonts has run.
 */
#include "ui/app_text_styles.h"

#include "ui/app_colors.h"
#include "ui/ui_assets.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace qw {

QString appFontFamily() { return QStringLiteral("Outfit"); }

QStringList appFallbackFamilies() {
    return {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK JP")};
}

QStringList appFontFamilies() {
    return QStringList{appFontFamily(), QStringLiteral("Manrope")} + appFallbackFamilies();
}

// Needs a running QGuiApplication, as the font database depends on it. A missing or empty folder
// gives an empty list.
QStringList registerAppFonts() {
    QStringList families;
    QDir dir(uiAssetPath("fonts"));
    // Sorted by name, so the registration order and the returned list do not depend on the file
    // system.
    for (const QString& f : dir.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(f));
        if (id < 0) continue;
        // Several files, such as the weights of one face, can report the same family; it is listed
        // once.
        for (const QString& fam : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(fam)) families << fam;
    }
    return families;
}

// Codes and addresses may hold any script: what the fixed-width face lacks comes from the
// app's fallbacks, and the system's monospace face only after those.
QStringList monospaceFamilies() {
    return QStringList{QStringLiteral("JetBrains Mono")} + appFallbackFamilies() +
           QStringList{QStringLiteral("monospace")};
}

QFont TextStyle::font() const {
    QFont f;
    f.setFamilies(monospace ? monospaceFamilies() : appFontFamilies());
    // Steers Qt's own substitution to a fixed-width face if none of the listed families is
    // installed.
    if (monospace) f.setStyleHint(QFont::Monospace);
    // Logical pixels to points at the screen's logical DPI (96 when no screen is known).
    double dpi = 96.0;
    // Without an application object or a screen the 96 above stays in force.
    if (qGuiApp && QGuiApplication::primaryScreen()) dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // Points allow fractions, while setPixelSize takes whole numbers only. At 96 DPI a size of
    // 16.5 becomes 12.375 points, which is 16.5 pixels again on screen.
    f.setPointSizeF(size * 72.0 / dpi);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void applyTextStyle(QWidget* widget, const TextStyle& style) {
    widget->setFont(style.font());
    if (style.color) {
        // Changes a copy of the widget's palette so its other roles survive. Both text roles are
        // set because labels read WindowText and input fields read Text; setColor without a group
        // covers the disabled state as well.
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, *style.color);
        p.setColor(QPalette::Text, *style.color);
        widget->setPalette(p);
    }
}

// The label has no parent, so the caller has to place it in a layout or under a widget that will
// own it.
QLabel* selectableText(const QString& text, const TextStyle& style) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTextStyle(label, style);
    return label;
}

namespace AppTextStyles {
namespace {
// The base size grows by 1.1, letter spacing does not: base 15 with height 1.5 gives size 16.5 and
// a line of 24.75 pixels.
TextStyle make(double base, int weight, double spacing, double height, std::optional<QColor> color) {
    TextStyle s;
    s.size = base * 1.1;
    s.weight = weight;
    s.letterSpacing = spacing;
    s.lineHeight = height;
    s.color = color;
    return s;
}
}  // namespace
TextStyle displayLarge() { return make(48, 700, -1.5, 1.1, AppColors::textPrimary()); }
TextStyle displayMedium() { return make(36, 700, -1.0, 1.15, AppColors::textPrimary()); }
TextStyle displaySmall() { return make(28, 700, -0.5, 1.25, AppColors::textPrimary()); }
TextStyle headlineMedium() { return make(24, 600, -0.25, 1.3, AppColors::textPrimary()); }
TextStyle headlineSmall() { return make(20, 600, 0, 1.35, AppColors::textPrimary()); }
TextStyle titleLarge() { return make(18, 600, 0, 1.4, AppColors::textPrimary()); }
TextStyle titleMedium() { return make(16, 600, 0, 1.4, AppColors::textPrimary()); }
TextStyle bodyLarge() { return make(16, 400, 0.1, 1.5, AppColors::textPrimary()); }
TextStyle bodyMedium() { return make(15, 400, 0.1, 1.5, AppColors::textPrimary()); }
TextStyle bodyMediumStrong() { return make(15, 500, 0.1, 1.5, AppColors::textPrimary()); }
TextStyle bodyMediumSecondary() { return make(15, 400, 0.1, 1.5, AppColors::textSecondary()); }
TextStyle bodySmall() { return make(14, 400, 0.1, 1.5, AppColors::textPrimary()); }
TextStyle labelLarge() { return make(13, 600, 0.2, 1.3, AppColors::textPrimary()); }
TextStyle labelMedium() { return make(13, 500, 0.2, 1.3, AppColors::textSecondary()); }
TextStyle labelMediumSpaced() { return make(13, 500, 0.3, 1.3, AppColors::textSecondary()); }
TextStyle caption() { return make(12, 400, 0.2, 1.4, AppColors::textSecondary()); }
TextStyle mutedBodyStyle() { return make(14, 500, 0.2, 1.3, AppColors::textSecondary()); }
TextStyle overline() { return make(11, 500, 0.4, 1.3, AppColors::textSecondary()); }
TextStyle hint() { return make(11, 400, 0.2, 1.3, AppColors::textMuted()); }
// The button labels carry no colour, so applyTextStyle leaves the palette alone and a caller can
// supply the button's own through colorOr.
TextStyle buttonLabel() { return make(15, 600, 0.2, 1.2, std::nullopt); }
TextStyle buttonLabelSmall() { return make(13, 600, 0.2, 1.2, std::nullopt); }
TextStyle buttonLabelLarge() { return make(16, 600, 0.3, 1.2, std::nullopt); }
}  // namespace AppTextStyles

TextStyle monospaceTextStyle() {
    TextStyle s;
    // Uses the same factor as make, giving 15.4; the two have to change together or codes and body
    // text drift apart in scale.
    s.size = 14 * 1.1;
    s.weight = 400;
    s.letterSpacing = 0.5;
    s.lineHeight = 1.5;
    s.color = AppColors::textPrimary();
    s.monospace = true;
    return s;
}

}  // namespace qw
