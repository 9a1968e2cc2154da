// The blocks of the job screens: the form's two columns, the quick sheet's stock lines with
// their steppers and rates, its tax, total and payment block, the payment method picker, the
// refund method option, the page dots and the typing caret.
#include "core/translations.h"
#include "features/forms/quick_form_controls.h"
#include "features/jobs/job_choice_pieces.h"
#include "features/jobs/job_form_blocks.h"
#include "features/onboarding/setup_widgets.h"
#include "features/records/payment_text.h"
#include "settings/settings_service.h"
#include "ui/app_switch.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/tappable_surface.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Builds the job screens' widgets on their own, without a screen or a backend, and checks them
// through simulated clicks and their accessors. Changes leave a widget by callback, which the
// tests count or collect, and new state comes in through setters such as setValues() and
// setSelected(). The stock list differs: it edits the caller's JSON lines directly and then
// reports. Animated parts run on a test clock with a chosen reduced-motion source, which is global
// and is cleared again at the end of the tests that set it.
QList<QWidget*> namedWidgets(std::initializer_list<const char*> names) {
    QList<QWidget*> out;
    for (const char* name : names) {
        // A "|" becomes a real JobFormColumnBreak and keeps "|" as its object name, so a break
        // that ends up inside a column is visible in the result of names().
        QWidget* w = QString::fromLatin1(name) == QLatin1String("|") ? new JobFormColumnBreak : new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        out << w;
    }
    return out;
}

QStringList names(const QList<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* w : widgets) out << w->objectName();
    return out;
}

// The first break splits the sections; without one everything goes left.
TEST(JobFormColumnsTest, TheFirstBreakSplitsTheSections) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> parts;
        QStringList left, right;
    };
    const Case cases[] = {
        {"no break", {"a", "b", "c"}, {"a", "b", "c"}, {}},
        {"break in the middle", {"a", "b", "|", "c"}, {"a", "b"}, {"c"}},
        {"break first", {"|", "a", "b"}, {}, {"a", "b"}},
        {"break last", {"a", "|"}, {"a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobFormColumns columns(namedWidgets(c.parts));
        // The splitting break itself belongs to neither side: a, b, |, c gives a, b on the left
        // and c on the right.
        EXPECT_EQ(names(columns.leftColumn()->widgets()), c.left);
        EXPECT_EQ(names(columns.rightColumn()->widgets()), c.right);
    }
    // A second break is no longer a split: it stays on the right as it came.
    JobFormColumns twice(namedWidgets({"a", "|", "b", "|", "c"}));
    EXPECT_EQ(names(twice.leftColumn()->widgets()), QStringList{"a"});
    // The right column is everything after the first break, unfiltered, so the later break is
    // still listed between b and c.
    EXPECT_EQ(names(twice.rightColumn()->widgets()), (QStringList{"b", "|", "c"}));
}

TEST(QuickJobStockListTest, AStepStaysAboveZeroAndWithinWhatMayBeTaken) {
    struct Case {
        qint64 quantity;
        int step;
        qint64 most;
        // Empty means the step is refused and the quantity stays. For example 4 + 1 = 5 of 5 is
        // allowed, 5 + 1 = 6 of 5 is not, and 1 - 1 = 0 is refused because a line leaves the list
        // by its remove button, not by counting down.
        std::optional<qint64> result;
    };
    const Case cases[] = {
        {1, -1, 5, std::nullopt}, {1, 1, 5, 2},  {1, 1, 1, std::nullopt}, {4, 1, 5, 5},
        {5, 1, 5, std::nullopt},  {3, -1, 5, 2}, {1, 1, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steppedQuantity(c.quantity, c.step, c.most), c.result)
            << c.quantity << " " << c.step << " of " << c.most;
}

Json line(const char* id, qint64 quantity, qint64 most, std::optional<double> rate = std::nullopt) {
    Json l = {{"id", id}, {"name", std::string("Item ") + id}, {"quantity", quantity}, {"max_qty", most}};
    // The key is left out altogether without a rate, which is how the list tells a line that
    // follows the default from one with its own rate.
    if (rate) l["tax_rate"] = *rate;
    return l;
}

// The list changes the sheet's own lines in place and reports every change; the minus at 1
// and the plus at what may be taken do nothing.
TEST(QuickJobStockListTest, StepsRatesAndRemovalChangeTheLinesInPlace) {
    // The list works on this array through a pointer, so it has to be declared before the list and
    // outlive it. Line a may grow from 1 to 2; line b is already at its limit and brings its own
    // rate of 7.
    Json lines = Json::array({line("a", 1, 2), line("b", 1, 1, 7.0)});
    int changes = 0, adds = 0;
    QuickJobStockList::Options o;
    o.onAdd = [&] { ++adds; };
    o.onChanged = [&] { ++changes; };
    o.taxDeductible = true;
    o.taxRates = {7, 19};
    o.defaultRate = 19;
    QuickJobStockList list(&lines, o);
    list.show();
    ASSERT_EQ(list.rows().size(), 2);
    // The rows are fetched from the list again for each click and not kept in a variable, so the
    // test does not depend on row widgets surviving a change.
    test::mouseClick(list.rows()[0]->minusButton());
    EXPECT_EQ(lines[0]["quantity"], Json(1));
    EXPECT_EQ(changes, 0);
    test::mouseClick(list.rows()[0]->plusButton());
    EXPECT_EQ(lines[0]["quantity"], Json(2));
    test::mouseClick(list.rows()[0]->plusButton());
    EXPECT_EQ(lines[0]["quantity"], Json(2)) << "two may be taken";
    test::mouseClick(list.rows()[1]->plusButton());
    EXPECT_EQ(lines[1]["quantity"], Json(1)) << "one may be taken";
    // Four clicks, one change: the minus at 1, the second plus on a and the plus on b were refused
    // and must not report, or the sheet would react to nothing.
    EXPECT_EQ(changes, 1);

    // A line without its own rate shows the default chosen; a chosen rate is written to it.
    const auto chosen = [](JobUsedItemRow* row) {
        // Collects every selected chip instead of stopping at the first, so two chips lit at once
        // would fail the comparison.
        QList<double> out;
        for (SelectionChip* chip : row->rateChoice()->chips())
            if (chip->selected()) out << chip->property("rate").toDouble();
        return out;
    };
    // Line a has no tax_rate and shows the default of 19 without it being written into the line;
    // line b shows its own 7.
    EXPECT_EQ(chosen(list.rows()[0]), QList<double>{19});
    EXPECT_EQ(chosen(list.rows()[1]), QList<double>{7});
    // The chips follow the order of taxRates, so the first one is 7.
    test::mouseClick(list.rows()[0]->rateChoice()->chips()[0]);
    EXPECT_EQ(lines[0]["tax_rate"], Json(7.0));
    EXPECT_EQ(changes, 2);

    test::mouseClick(list.rows()[0]->removeButton());
    ASSERT_EQ(lines.size(), 1u);
    // Removal erases the entry from the caller's array, and the former second line moves up to
    // index 0.
    EXPECT_EQ(lines[0]["id"], Json("b"));
    EXPECT_EQ(changes, 3);
    test::mouseClick(list.addButton());
    EXPECT_EQ(adds, 1);
}

// A line that carries no stock limit (one read back without it) holds its quantity as the most
// that may be taken: the plus does nothing, the minus still lowers it.
TEST(QuickJobStockListTest, ALineWithoutALimitDoesNotGrow) {
    // There is no max_qty here, so the limit falls back to the quantity of 3: 3 + 1 is over it,
    // while 3 - 1 = 2 is fine.
    Json lines = Json::array({Json{{"id", "a"}, {"name", "Item a"}, {"quantity", 3}}});
    int changes = 0;
    QuickJobStockList::Options o;
    o.onChanged = [&] { ++changes; };
    QuickJobStockList list(&lines, o);
    list.show();
    ASSERT_EQ(list.rows().size(), 1);
    test::mouseClick(list.rows()[0]->plusButton());
    EXPECT_EQ(lines[0]["quantity"], Json(3));
    EXPECT_EQ(changes, 0);
    test::mouseClick(list.rows()[0]->minusButton());
    EXPECT_EQ(lines[0]["quantity"], Json(2));
    EXPECT_EQ(changes, 1);
}

TEST(QuickJobStockListTest, RatesShowOnlyWithTaxAndAListOfRates) {
    struct Case {
        const char* name;
        bool tax;
        std::vector<double> rates;
        bool shown;
    };
    const Case cases[] = {
        {"tax on with rates", true, {7, 19}, true},
        {"tax off", false, {7, 19}, false},
        {"no rates", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json lines = Json::array({line("a", 1, 3)});
        QuickJobStockList::Options o;
        o.taxDeductible = c.tax;
        o.taxRates = c.rates;
        QuickJobStockList list(&lines, o);
        ASSERT_EQ(list.rows().size(), 1);
        // When rates do not apply, rateChoice() is null and not merely hidden, so code using it
        // has to check first. Both the tax flag and a non-empty list are needed.
        EXPECT_EQ(list.rows()[0]->rateChoice() != nullptr, c.shown);
    }
}

// A chip is chosen within 0.001 of the current rate; a tap reports its rate, chosen or not.
TEST(QuickJobStockLineTest, NearRatesCountAsChosenAndEveryTapReports) {
    QList<double> taps;
    // 19.0004 lies 0.0004 from the current rate and counts as chosen beside 19, so several chips
    // can be lit together; 7 is far outside the tolerance.
    QuickJobStockLine rates({19, 19.0004, 7}, 19.0, [&](double r) { taps << r; });
    rates.show();
    ASSERT_EQ(rates.chips().size(), 3);
    EXPECT_TRUE(rates.chips()[0]->selected());
    EXPECT_TRUE(rates.chips()[1]->selected());
    EXPECT_FALSE(rates.chips()[2]->selected());
    EXPECT_EQ(rates.chips()[2]->label(), SettingsService::instance().formatTaxRate(7));
    test::mouseClick(rates.chips()[0]);
    test::mouseClick(rates.chips()[2]);
    // The first tap was on a chip already chosen and is reported all the same; ignoring a repeat
    // is left to the receiver.
    EXPECT_EQ(taps, (QList<double>{19, 7}));
    // Without a current rate there is nothing to compare with, so no chip is chosen. The callback
    // may be empty as long as nothing is tapped.
    QuickJobStockLine none({19}, std::nullopt, {});
    EXPECT_FALSE(none.chips()[0]->selected());
}

TEST(JobPaymentMethodPickerTest, ThreeMethodsInOrderAndEveryTapReports) {
    QStringList chosen;
    JobPaymentMethodPicker picker(QString(), [&](const QString& m) { chosen << m; });
    picker.show();
    ASSERT_EQ(picker.chips().size(), 3);
    QStringList order;
    for (JobPaymentMethodChip* chip : picker.chips()) {
        order << chip->method();
        EXPECT_FALSE(chip->selected()) << "an empty method chooses none";
        EXPECT_EQ(chip->label(), paymentMethodLabel(chip->method()));
    }
    // These codes are the values handed to the callback, and other tests here pick chips by index,
    // so the order matters as well as the names.
    EXPECT_EQ(order, (QStringList{"CASH", "CARD", "TRANSFER"}));
    test::mouseClick(picker.chips()[1]);
    test::mouseClick(picker.chips()[1]);
    // Two taps on the same chip give two reports; the picker does not filter out repeats.
    EXPECT_EQ(chosen, (QStringList{"CARD", "CARD"}));
    picker.setSelected(QStringLiteral("TRANSFER"));
    EXPECT_FALSE(picker.chips()[1]->selected());
    EXPECT_TRUE(picker.chips()[2]->selected());
}

// The tax shows only while it applies; the row and the switch flip the same flag.
TEST(QuickJobPaymentMethodTest, TheTaxRowAndTheSwitchToggleTheSameFlag) {
    test::AnimClock clock;
    QWidget host;
    int toggles = 0;
    QStringList methods;
    QuickJobPaymentMethod::Values v;
    v.taxDeductible = false;
    v.taxText = QStringLiteral("3.80");
    v.totalText = QStringLiteral("23.80");
    v.paymentMethod = QStringLiteral("CASH");
    auto* block = new QuickJobPaymentMethod(
        v, [&] { ++toggles; }, [&](const QString& m) { methods << m; }, &host);
    host.show();
    // Asks about visibility relative to the host, so the answer depends on the block's own hiding
    // and not on whether a window is really on screen.
    EXPECT_FALSE(block->taxText()->isVisibleTo(&host));
    EXPECT_EQ(block->totalText()->text(), "23.80");
    test::mouseClick(block->taxRow());
    test::mouseClick(block->taxSwitch());
    // One report for the row and one for the switch. A click on the switch must not also count as
    // a click on the row around it, which would make 3.
    EXPECT_EQ(toggles, 2);
    v.taxDeductible = true;
    v.showPicker = false;
    // The new state is handed in by the owner, as the sheet would do after a toggle; text, switch
    // and picker visibility all follow from this one call.
    block->setValues(v);
    EXPECT_TRUE(block->taxText()->isVisibleTo(&host));
    EXPECT_EQ(block->taxText()->text(), "3.80");
    EXPECT_TRUE(block->taxSwitch()->isOn());
    EXPECT_FALSE(block->picker()->isVisibleTo(&host));
    v.showPicker = true;
    block->setValues(v);
    test::mouseClick(block->picker()->chips()[2]);
    EXPECT_EQ(methods, QStringList{"TRANSFER"});
}

// The chosen look fades in over the chip's change time; with reduced motion it jumps.
TEST(SelectionChipTest, TheChosenLookFadesInUnlessMotionIsReduced) {
    Motion::setReducedSource([] { return false; });
    test::AnimClock clock;
    SelectionChip chip(
        QStringLiteral("Card"), false, [] {}, QStringLiteral("credit_card"));
    EXPECT_DOUBLE_EQ(chip.selectedMix(), 0);
    chip.setSelected(true);
    // Half the duration must land strictly between the two looks, which rules out both a jump and
    // a fade that never started. The curve's exact value is left open.
    clock.advance(SelectionChip::changeMs / 2);
    EXPECT_GT(chip.selectedMix(), 0);
    EXPECT_LT(chip.selectedMix(), 1);
    // Brings the total to one and a half durations, so the mix must also stop at 1 and not run
    // past it.
    clock.advance(SelectionChip::changeMs);
    EXPECT_DOUBLE_EQ(chip.selectedMix(), 1);
    Motion::setReducedSource([] { return true; });
    chip.setSelected(false);
    // The clock is not advanced after setSelected(), so the value must already be at its end when
    // the call returns.
    EXPECT_DOUBLE_EQ(chip.selectedMix(), 0);
    // An empty source removes the override; otherwise reduced motion would stay on for the tests
    // that follow in this process.
    Motion::setReducedSource({});
}

TEST(RefundMethodOptionTest, EachMethodWithItsIconLabelAndCheck) {
    struct Case {
        const char* method;
        bool selected;
        QString icon;
        QString label;
    };
    // The lower-case "card" must still find its icon and label, so the match ignores case there.
    // An unknown method such as VOUCHER gets the general payment icon and its own code as the
    // label instead of an empty row.
    const Case cases[] = {
        {"CASH", true, QStringLiteral("payments"), translate("jobs.payment_cash")},
        {"card", false, QStringLiteral("credit_card"), translate("jobs.payment_card")},
        {"TRANSFER", false, QStringLiteral("account_balance"), translate("jobs.payment_transfer")},
        {"VOUCHER", true, QStringLiteral("payment"), QStringLiteral("VOUCHER")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        int taps = 0;
        QWidget host;
        auto* option = new RefundMethodOption(
            QString::fromLatin1(c.method), c.selected, [&] { ++taps; }, &host);
        host.show();
        EXPECT_EQ(option->methodIcon()->icon(), c.icon);
        EXPECT_EQ(option->label()->text(), c.label);
        EXPECT_EQ(option->check()->isVisibleTo(&host), c.selected);
        test::mouseClick(option);
        // Holds for the selected options too: a tap on the current choice is still reported.
        EXPECT_EQ(taps, 1);
    }
}

TEST(PageDotsTest, TheCurrentDotWidensOverAQuarterSecond) {
    Motion::setReducedSource([] { return false; });
    test::AnimClock clock;
    PageDots one(1, 0);
    // A single dot is the current one and is wide from the start, with no opening animation; 24 is
    // the current width and 8 the resting one.
    EXPECT_DOUBLE_EQ(one.dotWidth(0), 24);

    PageDots dots(3, 0);
    EXPECT_DOUBLE_EQ(dots.dotWidth(0), 24);
    EXPECT_DOUBLE_EQ(dots.dotWidth(2), 8);
    // Jumps from the first dot to the last, so one shrinks while the other grows in the same move
    // and the middle dot is passed over.
    dots.setCurrent(2);
    clock.advance(PageDots::moveMs / 2);
    EXPECT_GT(dots.dotWidth(0), 8);
    EXPECT_LT(dots.dotWidth(0), 24);
    EXPECT_GT(dots.dotWidth(2), 8);
    EXPECT_LT(dots.dotWidth(2), 24);
    EXPECT_DOUBLE_EQ(dots.dotWidth(1), 8) << "a dot the move does not touch stays";
    clock.advance(PageDots::moveMs);
    EXPECT_DOUBLE_EQ(dots.dotWidth(0), 8);
    EXPECT_DOUBLE_EQ(dots.dotWidth(2), 24);
    // The accent moves along with the width and has fully arrived on the new dot.
    EXPECT_DOUBLE_EQ(dots.dotAccent(2), 1);

    Motion::setReducedSource([] { return true; });
    dots.setCurrent(1);
    // Again no clock step: with reduced motion both the old and the new dot have their final
    // widths at once.
    EXPECT_DOUBLE_EQ(dots.dotWidth(1), 24);
    EXPECT_DOUBLE_EQ(dots.dotWidth(2), 8);
    Motion::setReducedSource({});
}

}  // namespace
}  // namespace qw
