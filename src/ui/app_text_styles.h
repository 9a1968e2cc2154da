#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QWidget;

namespace qw {

// The primary family the design asks for; it is tried first. When it is not installed
// the geometric sans we ship (Manrope) stands in, then the Noto families cover Arabic,
// Latin/Greek/Cyrillic and Japanese.
QString appFontFamily();
QStringList appFontFamilies();
// The Noto families for Arabic, Latin/Greek/Cyrillic and Japanese, in that order.
QStringList appFallbackFamilies();

// Loads every font file under assets/fonts; returns the families registered.
QStringList registerAppFonts();

// One style of the type scale. Sizes and spacing are logical pixels; line height is a
// multiple of the size. No colour means the text takes its surroundings' colour.
struct TextStyle {
    double size = 16.5;
    int weight = 400;
    double letterSpacing = 0;
    double lineHeight = 1.5;
    std::optional<QColor> color;
    // A fixed-width face for codes (VINs, plates, record numbers).
    bool monospace = false;
    bool italic = false;

    QFont font() const;
    double lineHeightPx() const { return size * lineHeight; }
    QColor colorOr(const QColor& fallback) const { return color.value_or(fallback); }
    TextStyle withColor(const QColor& c) const {
        TextStyle s = *this;
        s.color = c;
        return s;
    }
    TextStyle withWeight(int w) const {
        TextStyle s = *this;
        s.weight = w;
        return s;
    }
    TextStyle withItalic() const {
        TextStyle s = *this;
        s.italic = true;
        return s;
    }
};

// The fixed-width families, first choice first: JetBrains Mono (shipped), then the app's fallbacks.
QStringList monospaceFamilies();
// Codes such as VINs: the fixed-width face at 14 (scaled), regular, spaced 0.5,
// in the primary text colour of the current theme. Bolder or larger forms
// (the plate badge, the record number) are derived from it.
TextStyle monospaceTextStyle();

// Font and text colour of a widget from a style (colour left alone when the style has none).
void applyTextStyle(QWidget* widget, const TextStyle& style);
// A wrapped text the user can select and copy, shown as typed (never read as markup).
QLabel* selectableText(const QString& text, const TextStyle& style);

// Each call builds the style for the current mode; nothing is cached.
namespace AppTextStyles {
TextStyle displayLarge();
TextStyle displayMedium();
TextStyle displaySmall();
TextStyle headlineMedium();
TextStyle headlineSmall();
TextStyle titleLarge();
TextStyle titleMedium();
TextStyle bodyLarge();
TextStyle bodyMedium();
TextStyle bodyMediumStrong();
TextStyle bodyMediumSecondary();
TextStyle bodySmall();
TextStyle labelLarge();
TextStyle labelMedium();
TextStyle labelMediumSpaced();
TextStyle caption();
// Secondary body text: slate, medium weight.
TextStyle mutedBodyStyle();
TextStyle overline();
TextStyle hint();
TextStyle buttonLabel();
TextStyle buttonLabelSmall();
// The large button size's label.
TextStyle buttonLabelLarge();
}  // namespace AppTextStyles

}  // namespace qw
