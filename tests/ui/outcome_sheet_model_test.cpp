/*
 * Checks how the sheet's amount field is filled with what is still to be paid. takeItAll() sets a
 * target in OutcomeSheetModel, AmountCountUp sees it and runs the figure up to it, and
 * finishAmountCountUp() writes the final text and drops the target. The model tests call that last
 * step themselves; the later ones let a driven clock reach it. Decimal places and separator come
 * from a settings source, which each test sets before it enters an amount.
 */
#include <QRegularExpression>

#include "ui/outcome_sheet_model.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::AnimClock;

std::shared_ptr<const InvoiceSettings> settingsWith(int places, const QString& mark) {
    auto s = std::make_shared<InvoiceSettings>();
    s->decimalPlaces = places;
    s->decimalSeparator = mark;
    return s;
}

TEST(OutcomeSheetModel, FinishWritesWhatRemainsAsPlainNumber) {
    struct Case {
        int places;
        QString mark;
        double total, paid;
        QString typed;
        QString expected;
    };
    // The target is total less paid, and the typed amount is replaced, not subtracted: 100 - 54.5
    // gives 45,50 with 12 in the field. In the fourth row 10 - 2.0004 = 7.9996 becomes 8.000. The
    // overpaid row gets a target as well, of 0.
    const std::vector<Case> cases = {
        {2, ",", 100, 54.5, "12", "45,50"},
        {2, ".", 1234.5, 0, "", "1234.50"},  // no grouping, no symbol
        {0, ",", 100.4, 0, "3", "100"},
        {3, ".", 10, 2.0004, "", "8.000"},  // the remainder is rounded to the places first
        {2, ",", 50, 80, "", "0,00"},       // overpaid: never below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        OutcomeSheetModel m(c.total, c.paid);
        const auto s = settingsWith(c.places, c.mark);
        m.setSettingsSource([s] { return s; });
        m.setAmountText(c.typed);
        m.takeItAll();
        ASSERT_TRUE(m.countUpTarget().has_value());
        int notified = 0;
        // Connected only now, so that the count leaves out the changes from typing and from
        // takeItAll().
        QObject::connect(&m, &OutcomeSheetModel::changed, [&] { ++notified; });
        m.finishAmountCountUp();
        EXPECT_EQ(m.amountText(), c.expected);
        EXPECT_FALSE(m.countUpTarget().has_value());
        EXPECT_EQ(notified, 1);
    }
}

// A count-up that ends after the sheet closed writes nothing and tells nobody.
TEST(OutcomeSheetModel, AClosedModelIgnoresLateUpdates) {
    OutcomeSheetModel m(100, 54.5);
    const auto s = settingsWith(2, ",");
    m.setSettingsSource([s] { return s; });
    m.setAmountText("12");
    m.takeItAll();
    int notified = 0;
    QObject::connect(&m, &OutcomeSheetModel::changed, [&] { ++notified; });
    m.close();
    m.finishAmountCountUp();
    m.setAmountText("1");
    EXPECT_EQ(m.amountText(), "12");
    // The typed 12 is not taken off here: remaining() is 100 - 54.5.
    EXPECT_EQ(m.remaining(), 45.5);
    EXPECT_EQ(notified, 0);
}

TEST(OutcomeSheetModel, TookItAllOfferedOnlyWhileSomethingIsLeft) {
    struct Case {
        double total, paid;
        QString typed;
        bool offered;
    };
    // Here the typed amount does count: 100 - 40 - 59.98 leaves 0.02, so the offer stands. Comma
    // and dot both work as the decimal mark, although the settings name the comma.
    const std::vector<Case> cases = {
        {100, 0, "", true},         {100, 0, "99,99", true}, {100, 0, "100", false},
        {100, 0, "100.004", false},  // below half a cent left: rounds to 0
        {100, 0, "150", false},     {100, 100, "", false},   {100, 40, "59.98", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        OutcomeSheetModel m(c.total, c.paid);
        const auto s = settingsWith(2, ",");
        m.setSettingsSource([s] { return s; });
        m.setAmountText(c.typed);
        EXPECT_EQ(m.canTakeItAll(), c.offered);
    }
}

TEST(AmountCountUp, CurveAndDuration) {
    struct Case {
        int ms;
        double expected;
    };
    // Ease-out cubic (0.215, 0.61, 0.355, 1) from 10 to 110.
    const std::vector<Case> cases = {
        {0, 10}, {120, 37.5687}, {300, 70.0300}, {600, 97.5094}, {900, 107.6024}, {1200, 110}, {5000, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_NEAR(AmountCountUp::valueAt(10, 110, c.ms), c.expected, 0.01);
    }
}

class AmountCountUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_unique<AnimClock>();
        model = std::make_unique<OutcomeSheetModel>(100, 54.5);
        model->setSettingsSource([this] { return settings; });
    }
    void TearDown() override {
        // The model goes while the clock still exists. An AmountCountUp made in a test body is
        // gone before either of them.
        model.reset();
        clock.reset();
    }
    std::shared_ptr<const InvoiceSettings> settings = settingsWith(2, ",");
    std::unique_ptr<AnimClock> clock;
    std::unique_ptr<OutcomeSheetModel> model;
};

TEST_F(AmountCountUpTest, CountsFromTypedToTargetThenHandsBackTheField) {
    // Must exist before takeItAll(): it starts by itself when the model gets a target, and typing
    // alone does not start it.
    AmountCountUp up(model.get());
    model->setAmountText("5,5");
    EXPECT_FALSE(up.running());
    model->takeItAll();
    ASSERT_TRUE(up.running());
    QStringList shown;
    QObject::connect(&up, &AmountCountUp::valueChanged, [&](const QString& t) { shown << t; });
    clock->advance(600);
    // Half of 1200 ms gives 0.8751 of the way from 5.5 to 45.5, about 40.5.
    EXPECT_NEAR(up.value(), 5.5 + 40 * 0.8751, 0.2);
    EXPECT_TRUE(model->countUpTarget().has_value());
    // At 1190 ms the run is just short of its end, and the model has to keep its target until the
    // run is over.
    clock->advance(590);
    EXPECT_TRUE(up.running());
    EXPECT_TRUE(model->countUpTarget().has_value());
    clock->advance(32);
    EXPECT_FALSE(up.running());
    EXPECT_FALSE(model->countUpTarget().has_value());
    EXPECT_EQ(model->amountText(), "45,50");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), "45,50");
    // Every figure on the way is plain number text in the settings' form.
    for (const QString& t : shown)
        EXPECT_TRUE(QRegularExpression("^\\d+,\\d\\d$").match(t).hasMatch()) << t.toStdString();
}

TEST_F(AmountCountUpTest, ModelGoneBeforeTheEndIsLeftAlone) {
    AmountCountUp up(model.get());
    model->takeItAll();
    clock->advance(300);
    // The count-up was given a bare pointer, so it has to notice the model's end and stop at once,
    // without waiting for another frame.
    model.reset();
    EXPECT_FALSE(up.running());
    clock->advance(1200);  // nothing left to hand the field back to
    EXPECT_FALSE(up.running());
}

}  // namespace
}  // namespace qw
