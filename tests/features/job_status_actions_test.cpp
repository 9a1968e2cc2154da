// The status action area of the job detail screen: which buttons each job
// gets, when the collect part shows, and what the payments' pieces are given.
#include "features/jobs/job_status_actions.h"

#include "core/translations.h"
#include "ui/app_button.h"

#include <QLayout>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace qw;

namespace {

// The id and price are fixed so that the tests can compare what is handed on, "j1" and 80. A
// refund is told only by refundedAt and leaves the status as given, so CANCEL can be tried with
// and without one.
Job jobIn(const char* status, bool refunded = false) {
    Job job;
    job.id = "j1";
    job.status = status;
    job.price = 80;
    if (refunded) job.refundedAt = Instant::utc(2025, 1, 1);
    return job;
}

TEST(StatusActionButtons, PerStatus) {
    using V = ButtonVariant;
    struct Case {
        const char* status;
        bool refunded;
        QList<StatusActionButton> buttons;
    };
    // The lists are compared in order, so a button in the wrong place fails too. The lowercase
    // "active" row needs the status matched without regard to case. A refund, or a status outside
    // the four known ones such as ON_HOLD, leaves no buttons at all.
    const Case cases[] = {
        {"PENDING",
         false,
         {{"jobs.start_job", V::primary, "play_arrow_rounded", "ACTIVE"},
          {"jobs.cancel_job", V::outline, "cancel_rounded", "CANCEL"}}},
        {"active",
         false,
         {{"jobs.complete_job", V::primary, "check_circle_rounded", "DONE"},
          {"jobs.cancel_job", V::outline, "cancel_rounded", "CANCEL"}}},
        {"DONE",
         false,
         {{"jobs.reopen_job", V::outline, "undo_rounded", "ACTIVE"},
          {"jobs.revert_to_pending", V::outline, "replay_rounded", "PENDING"}}},
        {"CANCEL", false, {{"jobs.revert_to_pending", V::outline, "replay_rounded", "PENDING"}}},
        {"CANCEL", true, {}},
        {"DONE", true, {}},
        {"ON_HOLD", false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(statusActionButtons(jobIn(c.status, c.refunded)), c.buttons) << c.status;
}

// The recording parts save the arguments they are called with in the fixture, so an optional that
// is still empty means the piece was never built. The lambdas hold this, so they must not be
// called once the fixture is gone.
class StatusActionsArea : public ::testing::Test {
protected:
    StatusActionsParts recordingParts() {
        StatusActionsParts parts;
        // Each build overwrites the arguments saved by the one before. The object name lets a test
        // find the widget again, and the fixed height gives it a known extent in the layout.
        parts.collectButton = [this](const CollectButtonArgs& a, QWidget* parent) {
            collect = a;
            auto* w = new QWidget(parent);
            w->setObjectName("collect");
            w->setFixedHeight(40);
            return w;
        };
        parts.detachedNotice = [this](const DetachedNoticeArgs& a, QWidget* parent) {
            notice = a;
            auto* w = new QWidget(parent);
            w->setObjectName("notice");
            w->setFixedHeight(30);
            return w;
        };
        return parts;
    }
    QList<AppButton*> buttonsOf(QWidget* area) { return area->findChildren<AppButton*>(); }

    std::optional<CollectButtonArgs> collect;
    std::optional<DetachedNoticeArgs> notice;
    QStringList asked;
};

TEST_F(StatusActionsArea, RefundedAndCancelledJobs) {
    QWidget host;
    StatusActionsInput input;
    input.job = jobIn("CANCEL", true);
    QWidget* refunded = buildStatusActions(input, recordingParts(), &host);
    EXPECT_TRUE(buttonsOf(refunded).isEmpty());
    // Nothing resets collect between the two builds, so the same check after the second build
    // covers both.
    EXPECT_FALSE(collect.has_value());

    input.job = jobIn("CANCEL");
    input.changeStatus = [this](const QString& t) { asked << t; };
    QWidget* cancelled = buildStatusActions(input, recordingParts(), &host);
    ASSERT_EQ(buttonsOf(cancelled).size(), 1);
    EXPECT_EQ(buttonsOf(cancelled)[0]->label(), translate("jobs.revert_to_pending"));
    EXPECT_FALSE(collect.has_value());  // no collect button for a cancelled job
    // A simulated click lands on the button's centre by default, so the area gets its size before
    // the click is sent.
    cancelled->resize(400, 100);
    cancelled->show();
    QTest::mouseClick(buttonsOf(cancelled)[0], Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{"PENDING"});
}

TEST_F(StatusActionsArea, CollectAboveEqualButtons) {
    QWidget host;
    StatusActionsInput input;
    input.job = jobIn("PENDING");
    input.changeStatus = [this](const QString& t) { asked << t; };
    bool reloaded = false;
    input.reload = [&] { reloaded = true; };
    QWidget* area = buildStatusActions(input, recordingParts(), &host);
    area->resize(500, 200);
    area->show();
    QCoreApplication::processEvents();

    ASSERT_TRUE(collect.has_value());
    EXPECT_EQ(collect->jobId, "j1");
    EXPECT_EQ(collect->price, 80);
    EXPECT_EQ(collect->jobMap, input.job->toMap());
    EXPECT_FALSE(collect->reattach);  // only while a detached payment is held
    collect->reload();
    EXPECT_TRUE(reloaded);
    EXPECT_FALSE(notice.has_value());

    const QList<AppButton*> buttons = buttonsOf(area);
    ASSERT_EQ(buttons.size(), 2);
    QWidget* collectWidget = area->findChild<QWidget*>("collect");
    EXPECT_LT(collectWidget->geometry().bottom(), buttons[0]->geometry().top());
    EXPECT_EQ(buttons[0]->width(), buttons[1]->width());
    // QRect::right() is the last pixel column inside the rectangle, hence the - 1. A button over
    // columns 0 to 243 with the next one starting at 256 leaves 256 - 243 - 1 = 12 columns free.
    EXPECT_EQ(buttons[1]->geometry().left() - buttons[0]->geometry().right() - 1, 12);
    // The buttons are clicked in reverse order, so the recorded list shows that each one sends its
    // own target.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{"CANCEL", "ACTIVE"}));
}

TEST_F(StatusActionsArea, DetachedPaymentNoticeOverCollect) {
    QWidget host;
    StatusActionsInput input;
    input.job = jobIn("ACTIVE");
    HeldDetachedPayment held;
    held.payment.amount = 50;
    held.timeText = "05.03.25 14:20";
    held.unverified = true;
    input.detached = held;
    input.reattach = [] {};
    input.markNotReceived = [] {};
    QWidget* area = buildStatusActions(input, recordingParts(), &host);
    area->resize(500, 300);
    area->show();
    QCoreApplication::processEvents();

    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->amountText, formatMoney(50));  // the row's own amount without a looked-up one
    EXPECT_TRUE(notice->unverified);
    EXPECT_TRUE(notice->notReceived);
    ASSERT_TRUE(collect.has_value());
    EXPECT_TRUE(collect->reattach);
    QWidget* n = area->findChild<QWidget*>("notice");
    QWidget* c = area->findChild<QWidget*>("collect");
    // With the notice at rows 0 to 29, the collect widget has to start at row 42, since 42 - 29 -
    // 1 = 12.
    EXPECT_EQ(c->geometry().top() - n->geometry().bottom() - 1, 12);

    // While a detached action runs the notice offers no "not received", and a looked-up amount wins.
    input.detachedBusy = true;
    // This is a field apart from payment.amount, which still holds 50, so both amounts are present
    // in the second build.
    input.detached->amount = 49.5;
    buildStatusActions(input, recordingParts(), &host);
    EXPECT_FALSE(notice->notReceived);
    EXPECT_TRUE(collect->busy);
    EXPECT_EQ(notice->amountText, formatMoney(49.5));
}

// Without a job the collect part is still built. Its job map must be an empty object, which does
// not compare equal to a JSON null, and its price falls back to 0.
TEST_F(StatusActionsArea, NoJobYet) {
    QWidget host;
    buildStatusActions(StatusActionsInput{}, recordingParts(), &host);
    ASSERT_TRUE(collect.has_value());
    EXPECT_EQ(collect->jobMap, Json::object());
    EXPECT_EQ(collect->price, 0);
}

}  // namespace
