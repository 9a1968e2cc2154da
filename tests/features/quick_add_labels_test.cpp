// The labels of the quick-add buttons and menu tiles keep their words whole at any width: a
// word that does not fit its line is elided on it, never carried on in the next line.
#include "features/forms/quick_form_controls.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"

#include <QFontMetricsF>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qw {
namespace {

TEST(QuickAddLabels, NeverSplitAWord) {
    using Make = std::function<std::unique_ptr<QWidget>(const QString&)>;
    struct Control {
        const char* name;
        Make make;
        std::function<AppText*(QWidget*)> label;
    };
    const Control controls[] = {
        {"choice", [](const QString& l) { return std::make_unique<QuickAddChoiceButton>("home", l, [] {}); },
         [](QWidget* w) { return static_cast<QuickAddChoiceButton*>(w)->label(); }},
        {"later", [](const QString& l) { return std::make_unique<QuickAddLaterButton>("schedule", l, [] {}); },
         [](QWidget* w) { return static_cast<QuickAddLaterButton*>(w)->label(); }},
        {"later highlighted",
         [](const QString& l) {
             return std::make_unique<QuickAddLaterButton>(
                 "schedule", l, [] {}, true);
         },
         [](QWidget* w) { return static_cast<QuickAddLaterButton*>(w)->label(); }},
        {"menu tile", [](const QString& l) { return std::make_unique<QuickMenuTile>("home_work", l, [] {}); },
         [](QWidget* w) { return static_cast<QuickMenuTile*>(w)->label(); }},
    };
    const char* labels[] = {"Property", "Collect now", "Vehicle key programming"};
    for (const Control& control : controls) {
        for (const char* text : labels) {
            const QString label = QString::fromUtf8(text);
            SCOPED_TRACE(std::string(control.name) + ": " + text);
            std::unique_ptr<QWidget> w = control.make(label);
            AppText* t = control.label(w.get());
            ASSERT_NE(t, nullptr);
            const QStringList words = label.split(QLatin1Char(' '));
            double longest = 0;
            const QFontMetricsF fm(t->style().font());
            for (const QString& word : words) longest = std::max(longest, fm.horizontalAdvance(word));
            // Narrower than the longest word, then just wide enough for it.
            for (const double factor : {0.6, 1.05}) {
                const QStringList lines = t->linesAt(int(longest * factor));
                ASSERT_FALSE(lines.isEmpty());
                ASSERT_LE(lines.size(), 2);
                for (const QString& line : lines) {
                    const QStringList shown = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    for (int i = 0; i < shown.size(); ++i) {
                        // The font's ellipsis: the sign, or three dots where it lacks it.
                        const bool cutLast = i == shown.size() - 1 && (shown[i].endsWith(QStringLiteral("\u2026")) ||
                                                                       shown[i].endsWith(QStringLiteral("...")));
                        EXPECT_TRUE(words.contains(shown[i]) || cutLast)
                            << "line \"" << line.toStdString() << "\" at factor " << factor;
                    }
                }
                // With room for the longest word nothing is cut before the last line.
                if (factor > 1) {
                    for (const QString& word : lines.first().split(QLatin1Char(' ')))
                        EXPECT_TRUE(words.contains(word)) << lines.join(QLatin1Char('|')).toStdString();
                }
            }
        }
    }
}

}  // namespace
}  // namespace qw
