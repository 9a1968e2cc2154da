/*
 * Drives a suggestion text field, a purchase basis editor and option chips as real widgets, and
 * checks their state, their reports and their painted pixels. The suggestion and basis fixtures
 * build a widget through make() and hand it callbacks that append to lists in the fixture, so a
 * test acts on the widget and then compares those lists with what the widget shows. The chip tests
 * render into an image and judge by colour. Several tables run against one reused widget, so a row
 * also checks that the state of the row before it is gone. Time moves through the fixture's clock,
 * which must be settled or advanced before layout or fades are read.
 */
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "settings/settings_service.h"
#include "ui/amount_mask.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui_test_support.h"

using namespace qw;

namespace {

// Records what the field reports next to what it shows. Fields made in the same test share one
// list, so clear it before counting reports.
class SuggestionFieldTest : public test::UiFixture {
public:
    // The field is placed at the window's origin and is 400 by 200. The press test relies on this:
    // points right of x = 400 or below y = 200 are outside the field.
    SuggestionTextField* make(QStringList known, bool clearOnOutsidePress = false) {
        SuggestionTextFieldOptions o;
        o.label = QStringLiteral("Make");
        o.clearOnOutsidePress = clearOnOutsidePress;
        // The known list is captured by copy, because the field asks for suggestions on later
        // changes, long after this call has returned.
        o.suggest = [known](const QString& t) {
            QStringList out;
            // Returns the full list of prefix matches in list order. An empty text is a prefix of
            // everything, so holding back on blank input, cutting to five and dropping a lone
            // case-only match have to be the field's own work.
            for (const QString& k : known)
                if (k.startsWith(t, Qt::CaseInsensitive)) out << k;
            return out;
        };
        o.onChanged = [this](const QString& t) { reported << t; };
        auto* f = new SuggestionTextField(o, window.get());
        f->setGeometry(0, 0, 400, 200);
        f->show();
        return f;
    }
    // Texts in the order reported, exactly as they were passed on.
    QStringList reported;
};

}  // namespace

TEST_F(SuggestionFieldTest, ChipsFollowTheTypedText) {
    const QStringList makes{"Audi",       "BMW", "Bentley", "Buick",  "Bugatti", "Borgward",
                            "Brilliance", "BYD", "Baojun",  "Belgee", "Ford"};
    // The rows run in order on one field, so chips of an earlier row must be replaced: "Ford" from
    // the trimmed row has to be gone when "Zz" matches nothing. For "B", nine of the makes match
    // and the first five are expected, in list order.
    const struct {
        const char* name;
        const char* typed;
        QStringList chips;
    } cases[] = {
        {"spaces only", "   ", {}},
        {"a case-only match of the only suggestion", "audi", {}},
        {"a case-only match beside a second suggestion", "b", {"BMW", "Bentley", "Buick", "Bugatti", "Borgward"}},
        {"ten suggestions show five", "B", {"BMW", "Bentley", "Buick", "Bugatti", "Borgward"}},
        {"trimmed before asking", "  fo ", {"Ford"}},
        {"no match", "Zz", {}},
    };
    SuggestionTextField* f = make(makes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f->field()->setText(QString::fromUtf8(c.typed));
        // last() needs a non-empty list, so this also relies on setText() having reported already
        // in the first row.
        EXPECT_EQ(reported.last(), QString::fromUtf8(c.typed));  // untrimmed
        EXPECT_EQ(f->suggestions(), c.chips);
        QStringList labels;
        // The chip widgets are compared separately from suggestions(), so a list that is right but
        // not rebuilt on screen still fails.
        for (OptionChip* chip : f->chips()) labels << chip->label();
        EXPECT_EQ(labels, c.chips);
    }
    // Two suggestions where one equals the text but for case: both stay.
    SuggestionTextField* g = make({"Mini", "MINI Cooper"});
    // "Mini" differs from the text only by case and would be dropped if it stood alone, as "Audi"
    // is for "audi" above. "MINI Cooper" beside it keeps both.
    g->field()->setText(QStringLiteral("mini"));
    EXPECT_EQ(g->suggestions(), (QStringList{"Mini", "MINI Cooper"}));
}

TEST_F(SuggestionFieldTest, PickingFillsReportsAndCloses) {
    SuggestionTextField* f = make({"Bentley", "BMW"});
    // Keyboard focus needs an active window. Without it hasFocus() would be false at the end
    // whatever the pick did.
    window->activateWindow();
    f->field()->input()->setFocus();
    // Real key events, not setText(). "B" still matches both makes, and "Be" leaves just Bentley.
    QTest::keyClicks(f->field()->input(), QStringLiteral("Be"));
    ASSERT_EQ(f->chips().size(), 1);
    // Typing has added its own reports; they are dropped so that the list holds only what the pick
    // causes.
    reported.clear();
    test::mouseClick(f->chips().first());
    EXPECT_EQ(f->text(), QStringLiteral("Bentley"));
    // Filling in the text is itself a change, so a pick that reported on its own as well would
    // show up here as a second entry.
    EXPECT_EQ(reported, QStringList{"Bentley"});  // once
    EXPECT_TRUE(f->suggestions().isEmpty());
    EXPECT_FALSE(f->field()->input()->hasFocus());
}

// With the option, a press outside the field and its chips empties them, one on the field, its
// chips or over them stays; without it the chips wait for a pick or the next keystroke.
TEST_F(SuggestionFieldTest, APressOutsideEmptiesTheChipsWhenAsked) {
    // Starts at y = 500, well below the field, so a press on it cannot also be a press over the
    // field.
    auto* other = new QWidget(window.get());
    other->setGeometry(0, 500, 400, 40);
    other->show();
    enum Where { onInput, onChip, besideField, overField, onSibling };
    const struct {
        const char* name;
        bool option;
        Where where;
        bool emptied;
    } cases[] = {
        {"on the input", true, onInput, false},
        {"on a chip", true, onChip, false},
        {"passed on to the window over the field", true, overField, false},
        {"on the window beside the field", true, besideField, true},
        {"on another widget", true, onSibling, true},
        {"on another widget without the option", false, onSibling, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The option is fixed when the field is built, so each row needs its own field.
        SuggestionTextField* f = make({"Bentley", "BMW"}, c.option);
        f->field()->setText(QStringLiteral("B"));
        ASSERT_EQ(f->suggestions().size(), 2);
        switch (c.where) {
        case onInput: test::mousePress(f->field()->input(), QPointF(5, 5)); break;
        // Only a press, with no release: a full click would pick the suggestion and empty the
        // chips for another reason.
        case onChip: test::mousePress(f->chips().first(), QPointF(2, 2)); break;
        // The window receives this press itself, as it does when a child lets the event through to
        // its parent. The position has to decide here, not the receiving widget.
        case overField: test::mousePress(window.get(), QPointF(f->field()->geometry().center())); break;
        // Same height as the field but 200 pixels past its right edge.
        case besideField: test::mousePress(window.get(), QPointF(600, 100)); break;
        case onSibling: test::mousePress(other, QPointF(5, 5)); break;
        }
        EXPECT_EQ(f->suggestions().isEmpty(), c.emptied);
        EXPECT_EQ(f->chips().isEmpty(), c.emptied);
        // Removes the field before the next row, so that row's press concerns one field only.
        delete f;
    }
}

namespace {

// Keeps basis and rate reports in two lists. The order between a basis tap and a rate tap is
// therefore not recorded, only the order within each kind.
class PurchaseBasisTest : public test::UiFixture {
public:
    // The settings service is one shared instance, and the rates, currency symbol and labels
    // expected below depend on it. It is reset before and after a test so that nothing carries
    // over between tests.
    void SetUp() override {
        test::UiFixture::SetUp();
        SettingsService::resetInstance();
    }
    void TearDown() override {
        test::UiFixture::TearDown();
        SettingsService::resetInstance();
    }
    PurchaseBasisEditor* make(PurchaseBasisInputs in) {
        auto* e = new PurchaseBasisEditor(
            in, [this](const QString& b) { bases << b; }, [this](double r) { rates << r; }, window.get());
        e->setGeometry(0, 0, 500, 300);
        e->show();
        return e;
    }
    QStringList bases;
    QList<double> rates;
};

}  // namespace

TEST_F(PurchaseBasisTest, PreviewAndChips) {
    // Without a settings row the list is the built-in 0, 5, 10, 20; money has two places.
    const struct {
        const char* name;
        const char* basis;
        std::optional<double> rate;
        // The preview expects the amount without tax: 120 / 1.20 = 100 and 107 / 1.07 = 100. For
        // 0.01 the net is 0.0083, which rounds to 0.01 again, so there is nothing to show.
        double amount;
        std::vector<double> chips;
        std::optional<double> selectedChip;
        const char* netShown;  // whole part of the net; empty: no preview
    } cases[] = {
        {"gross 20 % of 120", "gross", 20, 120, {0, 5, 10, 20}, 20, "100"},
        {"a cent rounds back to itself", "gross", 20, 0.01, {0, 5, 10, 20}, 20, ""},
        {"empty cost", "gross", 20, 0, {0, 5, 10, 20}, 20, ""},
        {"negative cost", "gross", 20, -50, {0, 5, 10, 20}, 20, ""},
        {"net basis", "net", 20, 120, {0, 5, 10, 20}, 20, ""},
        {"rate 0", "gross", 0, 120, {0, 5, 10, 20}, 0, ""},
        {"a rate missing from the list is appended", "gross", 7, 107, {0, 5, 10, 20, 7}, 7, "100"},
        {"no rate", "gross", std::nullopt, 120, {0, 5, 10, 20}, std::nullopt, ""},
    };
    // One editor takes all the rows through setInputs(). The row after rate 7 expects the plain
    // list, so an appended rate must not outlive its inputs.
    PurchaseBasisEditor* e = make({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e->setInputs({QString::fromLatin1(c.basis), c.rate, c.amount});
        EXPECT_EQ(e->shownRates(), c.chips);
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(e->chips().size(), int(c.chips.size()));
        // With no selected chip given, the expected value is false for all of them. That keeps "no
        // rate" apart from rate 0, which does select the chip 0.
        for (int i = 0; i < e->chips().size(); ++i)
            EXPECT_EQ(e->chips()[i]->selected(), c.selectedChip && c.chips[i] == *c.selectedChip) << i;
        // Segment 0 is net and segment 1 is gross; the tap test below uses the same positions.
        EXPECT_EQ(e->segments()[0]->selected(), QLatin1String(c.basis) == "net");
        EXPECT_EQ(e->segments()[1]->selected(), QLatin1String(c.basis) == "gross");
        if (*c.netShown) {
            // The typed amount first, then the net, both as money.
            const QString text = e->previewText();
            // Only whole parts are searched for, so the check does not depend on how decimals are
            // written. The second search starts past the typed amount, so the net has to be found
            // after it.
            const qsizetype typedAt = text.indexOf(QString::number(int(c.amount)));
            const qsizetype netAt = text.indexOf(QString::fromLatin1(c.netShown), typedAt + 1);
            EXPECT_GE(typedAt, 0) << text.toStdString();
            EXPECT_GT(netAt, typedAt) << text.toStdString();
            EXPECT_EQ(text.count(SettingsService::instance().currencySymbol()), 2) << text.toStdString();
        } else {
            EXPECT_TRUE(e->previewText().isEmpty()) << e->previewText().toStdString();
        }
    }
    // Every chip is shown whole, also when they wrap onto a second line.
    e->resize(200, 600);
    // The narrower width must have gone through layout before positions and visible regions are
    // read.
    clock->settle();
    for (BasisChoice* chip : e->chips()) {
        // The visible region is clipped by the parent widgets, so a chip cut off at an edge gives
        // a smaller rectangle than its size.
        EXPECT_EQ(chip->visibleRegion().boundingRect().size(), chip->size()) << chip->label().toStdString();
    }
    // Proves that the chips did wrap at this width; otherwise the loop above would say nothing
    // about a second line. Both positions are mapped to the editor so they can be compared.
    EXPECT_GT(e->chips().last()->mapTo(e, QPoint(0, 0)).y(), e->chips().first()->mapTo(e, QPoint(0, 0)).y());
    // After another rate is picked, the appended 7 goes on the next rebuild.
    e->setInputs({QStringLiteral("gross"), 10, 107});
    EXPECT_EQ(e->shownRates(), (std::vector<double>{0, 5, 10, 20}));
}

// While the user hides amounts, both money amounts of the net preview are masked.
TEST_F(PurchaseBasisTest, HiddenAmountsAreMaskedInThePreview) {
    PurchaseBasisEditor* e = make({QStringLiteral("gross"), 20, 120});
    // Guards the checks below: with no preview there would be no amounts to mask.
    ASSERT_FALSE(e->previewText().isEmpty());
    // Installed after the editor was built, so an existing preview has to follow the scope too.
    AmountMaskScope* scope = AmountMaskScope::install(window.get());
    scope->setHidden(true);
    // shownText() is what the label displays under the mask, while previewText() is compared as
    // the unmasked text after hiding ends.
    const QString shown = e->preview()->shownText();
    EXPECT_EQ(shown.count(QStringLiteral("***")), 2) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("120"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("100"))) << shown.toStdString();
    scope->setHidden(false);
    EXPECT_EQ(e->preview()->shownText(), e->previewText());
}

TEST_F(PurchaseBasisTest, TapsReportEvenTheSelectedValue) {
    // Starts at gross and 20, so the first tap on a segment and the first on a chip hit values
    // already selected. Chips 3 and 1 are the rates 20 and 5, tapped after the switch to net, and
    // still report.
    PurchaseBasisEditor* e = make({QStringLiteral("gross"), 20, 120});
    test::mouseClick(e->segments()[1]);
    test::mouseClick(e->segments()[0]);
    test::mouseClick(e->chips()[3]);
    test::mouseClick(e->chips()[1]);
    EXPECT_EQ(bases, (QStringList{"gross", "net"}));
    EXPECT_EQ(rates, (QList<double>{20, 5}));
    EXPECT_EQ(e->chips()[3]->label(), SettingsService::instance().formatTaxRate(20));
    EXPECT_TRUE(e->chips()[3]->label().contains(QStringLiteral("20")));
}

namespace {

class OptionChipIconTest : public test::UiFixture {};

// The columns inside a chip's border where a colour close to `colour` is painted.
QList<int> columnsIn(const QImage& shot, const QColor& colour) {
    QList<int> out;
    // Skips three pixels on all sides to leave out the border. A column is added at most once, and
    // the result is ascending, which the gap search below depends on.
    for (int x = 3; x < shot.width() - 3; ++x)
        for (int y = 3; y < shot.height() - 3; ++y) {
            const QColor c = shot.pixelColor(x, y);
            // The summed channel difference lets in slightly softened pixels but leaves out faint
            // edge pixels, which would make gaps look narrower.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                40) {
                out << x;
                break;
            }
        }
    return out;
}

}  // namespace

// An icon leads the label in the label's colour, on the reading side, and the chip makes room for it.
TEST_F(OptionChipIconTest, AnIconLeadsTheLabelOnTheReadingSide) {
    struct Case {
        const char* name;
        bool icon;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"no icon", false, Qt::LeftToRight},
        {"icon, left to right", true, Qt::LeftToRight},
        {"icon, right to left", true, Qt::RightToLeft},
    };
    auto* plain = new OptionChip(QStringLiteral("Card"), true, {}, window.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* chip = new OptionChip(QStringLiteral("Card"), true, {}, window.get());
        if (c.icon) chip->setIcon(QStringLiteral("credit_card"));
        chip->setLayoutDirection(c.direction);
        const QSize hint = chip->sizeHint();
        // Works both ways: the icon must widen the chip, and a chip without one must not be wider
        // than the plain chip.
        EXPECT_EQ(hint.width() > plain->sizeHint().width(), c.icon);
        EXPECT_GE(hint.height(), plain->sizeHint().height());
        chip->resize(hint);
        chip->show();
        const QImage shot = chip->grab().toImage();
        const QList<int> painted = columnsIn(shot, choiceBoxLook(true).content);
        // An empty result would leave the gap at 0, and the row without an icon would then pass
        // without any label seen.
        ASSERT_FALSE(painted.isEmpty());
        // The widest blank run between painted columns: the gap between icon and label.
        int gapWidth = 0, gapCentre = 0;
        for (int k = 1; k < painted.size(); ++k)
            if (painted[k] - painted[k - 1] - 1 > gapWidth) {
                // For painted columns 10, 11 and 20 the blank run is 20 - 11 - 1 = 8 wide, with
                // its centre at 15.
                gapWidth = painted[k] - painted[k - 1] - 1;
                gapCentre = (painted[k] + painted[k - 1]) / 2;
            }
        if (!c.icon) {
            EXPECT_LT(gapWidth, 7) << "the label's letters stand closer than icon and label";
            continue;
        }
        EXPECT_GE(gapWidth, 7);
        // The icon is narrower than the label, so the gap lies in the half where the icon stands:
        // left of the middle if it comes first, right of it if it is mirrored.
        if (c.direction == Qt::LeftToRight)
            EXPECT_LT(gapCentre, shot.width() / 2) << "the icon comes first";
        else
            EXPECT_GT(gapCentre, shot.width() / 2) << "the icon comes last";
    }
}

// Each chip look tints the chosen chip in the primary colour by its own share and fills the
// others with its rest colour; a heavier chosen label makes the chip wider only while chosen.
TEST(OptionChipLook, EachStyleTintsAndWeighsTheChosenChip) {
    const auto fillOf = [](OptionChip& chip) {
        chip.resize(chip.sizeHint());
        QImage image(chip.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        chip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window fill under the chip
        // Near the top at mid-width: inside the border and above the label, so only the fill is
        // read.
        return image.pixelColor(chip.width() / 2, 3);
    };
    const auto overWhite = [](double alpha) {
        const QColor p = Palette::primary();
        // Blends one channel over white. With a share of 0.12 a channel of 0 becomes 255 * 0.88 =
        // 224.4, so 224; with a share of 1 the colour itself comes out.
        const auto mix = [alpha](int c) { return int(std::lround(255 * (1 - alpha) + c * alpha)); };
        return QColor(mix(p.red()), mix(p.green()), mix(p.blue()));
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    // Along the middle row, inside the side padding: only the label is painted there.
    const auto labelPainted = [](OptionChip& chip, const QColor& colour) {
        // Uses the chip's current size, so fillOf() has to run first to resize it.
        QImage image(chip.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        chip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int x = 14; x < image.width() - 14; ++x) {
            const QColor c = image.pixelColor(x, image.height() / 2);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                40)
                return true;
        }
        return false;
    };
    // Read from a chip without a style, so the rows that leave the weight alone follow the default
    // instead of fixing a number.
    const int plainWeight = OptionChip(QStringLiteral("x"), true, {}).labelWeight();
    const struct {
        const char* name;
        const ChoiceChipStyle* style;  // none: the chip as built
        double chosenTint;
        QColor restFill;
        int chosenWeight;
        int restWeight;
        QColor chosenLabel;
    } cases[] = {
        {"as built", nullptr, 0.12, Palette::background(), plainWeight, plainWeight, Palette::primary()},
        {"strong name", &ChoiceChipStyles::strongName(), 0.15, Palette::background(), 700, 500, Palette::primary()},
        {"quick title", &ChoiceChipStyles::quickTitle(), 0.15, Palette::background(), 600, 500, Palette::primary()},
        {"status filter", &ChoiceChipStyles::statusFilter(), 0.15, Palette::surface(), plainWeight, plainWeight,
         Palette::primary()},
        {"date filter", &ChoiceChipStyles::dateFilter(), 0.10, Palette::background(), plainWeight, plainWeight,
         Palette::primary()},
        {"filled", &ChoiceChipStyles::filled(), 1, Palette::background(), 600, 400, Palette::onAccent()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OptionChip chip(QStringLiteral("Montserrat"), true, {});
        if (c.style) chip.setChoiceStyle(*c.style);
        const QColor chosen = fillOf(chip);
        EXPECT_TRUE(near(chosen, overWhite(c.chosenTint))) << chosen.name().toStdString();
        EXPECT_TRUE(labelPainted(chip, c.chosenLabel)) << "the chosen label's colour";
        EXPECT_EQ(chip.labelWeight(), c.chosenWeight);
        const int chosenWidth = chip.sizeHint().width();
        // The chip is never shown here, and its resting look is expected straight away, also for
        // the styles that fade in the next test.
        chip.setSelected(false);
        EXPECT_EQ(fillOf(chip), c.restFill);
        EXPECT_EQ(chip.labelWeight(), c.restWeight);
        if (c.chosenWeight > c.restWeight)
            EXPECT_LT(chip.sizeHint().width(), chosenWidth);
        else
            EXPECT_EQ(chip.sizeHint().width(), chosenWidth);
    }
}

class OptionChipFadeTest : public test::UiFixture {};

// A changed choice fades over the look's own time and lands on the new look; the plain chip
// and reduced motion change at once.
TEST_F(OptionChipFadeTest, AChangedChoiceFadesOverItsStylesTime) {
    const struct {
        const char* name;
        const ChoiceChipStyle* style;
        int fadeMs;
    } cases[] = {
        {"plain", &ChoiceChipStyles::plain(), 0},
        {"quick title", &ChoiceChipStyles::quickTitle(), 150},
        {"status filter", &ChoiceChipStyles::statusFilter(), 200},
    };
    for (const bool reduced : {false, true}) {
        Motion::setReducedSource([reduced] { return reduced; });
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced motion" : ""));
            auto* chip = new OptionChip(QStringLiteral("Lockout"), false, {}, window.get());
            chip->setChoiceStyle(*c.style);
            chip->show();
            // Lets the chip come to rest unselected, so the fade measured next starts with
            // setSelected().
            clock->settle();
            chip->setSelected(true);
            clock->advance(c.fadeMs / 2);
            if (c.fadeMs == 0 || reduced) {
                EXPECT_EQ(chip->selection(), 1.0);
            } else {
                // A wide band around the middle, so the check accepts an eased curve and not just
                // a linear one.
                EXPECT_GT(chip->selection(), 0.2);
                EXPECT_LT(chip->selection(), 0.8);
                // Stops 20 ms short of the end, then the step below goes past it: a fade of 150 is
                // read at 75, 130 and 190 ms, one of 200 at 100, 180 and 240 ms.
                clock->advance(c.fadeMs / 2 - 20);
                EXPECT_LT(chip->selection(), 1.0);
            }
            clock->advance(60);
            EXPECT_EQ(chip->selection(), 1.0);
            delete chip;
        }
    }
}
