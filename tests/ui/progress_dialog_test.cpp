/*
 * Checks the progress dialog at two levels: the pure mapping from a raw progress number to what
 * the bar shows, and the live widget that follows observables. The dialog tests pass pointers to
 * local observables, change them through set() and read the result back from the dialog's own
 * texts and view. Time is moved by the fixture's clock, and the dialog stays open until
 * closeProgressDialog is called.
 */
#include <QPointer>
#include <cmath>

#include "ui/display/app_text.h"
#include "ui/sheets/progress_dialog.h"
#include "ui_test_support.h"

namespace qw {
namespace {

TEST(ProgressView, BarAndPercentage) {
    struct Case {
        double raw;
        bool indeterminate;
        double value;
        QString percent;
    };
    // Zero, negative and NaN input all give the indeterminate bar with value 0, and anything above
    // 1 is clamped. The percent text is rounded separately from the value: 0.004 is 0.4 % and
    // reads "0%", while 0.005 is 0.5 % and reads "1%", though both bars keep their exact value.
    const std::vector<Case> cases = {
        {0, true, 0, "0%"},          {-0.3, true, 0, "0%"},       {std::nan(""), true, 0, "0%"},
        {0.004, false, 0.004, "0%"}, {0.005, false, 0.005, "1%"},  // half away from zero
        {0.5, false, 0.5, "50%"},    {1.7, false, 1, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const ProgressView v = progressView(c.raw);
        EXPECT_EQ(v.indeterminate, c.indeterminate);
        EXPECT_DOUBLE_EQ(v.value, c.value);
        EXPECT_EQ(v.percent, c.percent);
    }
}

class ProgressDialogTest : public test::UiFixture {};

TEST_F(ProgressDialogTest, FollowsTheTaskAndOnlyTheCallerClosesIt) {
    ObservableNumber progress;
    ObservableText message;
    ProgressDialog* dialog = showProgressDialog(window.get(), QStringLiteral("Exporting"), &progress, &message);
    ASSERT_TRUE(dialog);
    QPointer<ProgressDialog> alive(dialog);
    EXPECT_TRUE(dialog->view().indeterminate);
    // The bar moves while nothing is reported.
    const double before = dialog->sweep();
    clock->advance(300);
    EXPECT_NE(dialog->sweep(), before);

    progress.set(0.42);
    message.set(QStringLiteral("Invoice 12 of 30"));
    EXPECT_FALSE(dialog->view().indeterminate);
    EXPECT_EQ(dialog->percentText()->text(), QStringLiteral("42%"));
    ASSERT_TRUE(dialog->messageText());
    EXPECT_EQ(dialog->messageText()->text(), QStringLiteral("Invoice 12 of 30"));
    // The status line comes first, the percentage at the end of the same row.
    EXPECT_LT(dialog->messageText()->geometry().left(), dialog->percentText()->geometry().left());
    EXPECT_EQ(dialog->messageText()->geometry().top(), dialog->percentText()->geometry().top());

    // Escape counts as handled yet must not close the dialog, and neither may a click near its
    // corner. The 100 ms that follow give a wrongly started close time to show.
    EXPECT_TRUE(test::keyPress(dialog, Qt::Key_Escape));
    test::mouseClick(dialog, QPointF(5, 5));
    clock->advance(100);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(dialog->isVisible());

    closeProgressDialog(dialog);
    test::AnimClock::flushDeletes();
    EXPECT_FALSE(alive);
}

TEST_F(ProgressDialogTest, WithoutMessageThePercentageStandsAlone) {
    ObservableNumber progress(0.25);
    ProgressDialog* dialog = showProgressDialog(window.get(), QStringLiteral("Loading"), &progress);
    ASSERT_TRUE(dialog);
    // Without a message observable no message text exists, so callers must check messageText() for
    // null.
    EXPECT_FALSE(dialog->messageText());
    EXPECT_EQ(dialog->percentText()->text(), QStringLiteral("25%"));
    // Aligned to the end of the line.
    const QRect card = dialog->card()->rect();
    EXPECT_GT(dialog->percentText()->geometry().left(), card.width() / 2);
    closeProgressDialog(dialog);
}

}  // namespace
}  // namespace qw
