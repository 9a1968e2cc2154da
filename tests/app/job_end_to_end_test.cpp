// A job's way through its page in the real window against the in-process stand-in: the
// "quillworth://show-job" link opens the page, the status bar moves the job PENDING -> ACTIVE ->
// DONE with each change appearing in its history, and the edit form of the finished job opens
// with its lock notice. The backend ends up with the finished job.
#include "app/deep_link_handler.h"
#include "app_end_to_end_fixture.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_repo.h"
#include "features/jobs/job_status_progress.h"
#include "ui/display/app_text.h"
#include "ui/history/history_tile.h"

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

class JobEndToEndTest : public test::AppEndToEndTest {
protected:
    void resetServices() override { JobRepo::resetInstance(); }
    // The job as another device would leave it after a pull: the backend's row and its local copy.
    void storeJob(const QString& id, const QString& title) {
        const QString changed = nowUtcIso();
        server->store().insert("jobs", dev::Caller{"service_role", QString()},
                               Json::array({Json{{"id", id.toStdString()},
                                                 {"user_id", userId.toStdString()},
                                                 {"title", title.toStdString()},
                                                 {"status", "PENDING"},
                                                 {"price", 120},
                                                 {"scheduled_date", "2026-03-02T09:00:00.000Z"},
                                                 {"created_at", "2026-03-01T00:00:00.000Z"},
                                                 {"updated_at", changed.toStdString()}}}));
        QCoro::Task<int> writing = AppDatabase::instance().execute(
            "INSERT INTO jobs (id, user_id, title, status, price, scheduled_date, created_at, updated_at, is_synced) "
            "VALUES (?, ?, ?, 'PENDING', 120, '2026-03-02T09:00:00.000Z', '2026-03-01T00:00:00.000Z', ?, 1)",
            {id, userId, title, changed});
        await(std::move(writing));
        AppDatabase::instance().notifyTablesUpdated({QStringLiteral("jobs")});
    }
    JobDetailScreen* page() const { return shown<JobDetailScreen>(); }
    // Taps the page's status button for `target` until the stored job has that status: the page
    // may be rebuilding its cards under a busy machine when a tap lands.
    bool moveTo(const QString& id, const QString& target) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            AppButton* button = nullptr;
            waitUntil(
                [&] {
                    JobDetailScreen* p = page();
                    return p && !p->state().statusChanging() &&
                           (button = p->findChild<AppButton*>(QStringLiteral("status-") + target)) &&
                           button->isVisible();
                },
                kWaitMs);
            if (button) click(button);
            // The page's own watcher reports the stored status.
            if (waitUntil(
                    [&] {
                        JobDetailScreen* p = page();
                        return p && p->state().job() && p->state().job()->id == id &&
                               p->state().job()->status == target;
                    },
                    3000))
                return true;
        }
        return false;
    }
    // The status changes the page's history shows.
    int shownChanges() const {
        JobDetailScreen* p = page();
        if (!p || !p->history() || p->history()->waiting()) return 0;
        int n = 0;
        for (const HistoryEntry& e : p->history()->entries()) n += e.type == u"status_change" ? 1 : 0;
        return n;
    }
    // The stored status changes, oldest first, as "old>new", read through the database's queue
    // while the events run.
    QStringList storedChanges(const QString& id) {
        QCoro::Task<SqlResult> reading = AppDatabase::instance().select(
            "SELECT old_status, new_status FROM job_history WHERE job_id = ? AND type = 'status_change' "
            "ORDER BY created_at, rowid",
            {id});
        const SqlResult r = await(std::move(reading));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) out << r.at(i, 0).toText() + ">" + r.at(i, 1).toText();
        return out;
    }
};

TEST_F(JobEndToEndTest, AJobOpenedByItsLinkIsStartedFinishedAndLockedForEditing) {
    finishSetupAndDeclineTours();
    storeJob("job-e2e", "Front door lock");

    root->deepLinks()->handleUri(QUrl("quillworth://show-job?id=job-e2e"));
    ASSERT_TRUE(waitUntil([&] { return QUrl(location()).path() == "/jobs/job-e2e"; }, kWaitMs))
        << location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return page() && page()->state().job().has_value(); }, kWaitMs));
    EXPECT_EQ(page()->state().job()->title, "Front door lock");
    ASSERT_TRUE(page()->findChild<JobStatusProgress*>());
    EXPECT_EQ(page()->findChild<JobStatusProgress*>()->position(), 0);

    ASSERT_TRUE(moveTo("job-e2e", "ACTIVE"));
    ASSERT_TRUE(waitUntil([&] { return shownChanges() == 1; }, kWaitMs)) << shownChanges();
    ASSERT_TRUE(moveTo("job-e2e", "DONE"));
    ASSERT_TRUE(waitUntil([&] { return shownChanges() == 2; }, kWaitMs)) << shownChanges();
    EXPECT_EQ(storedChanges("job-e2e"), (QStringList{"PENDING>ACTIVE", "ACTIVE>DONE"}));
    EXPECT_TRUE(waitUntil(
        [&] {
            return page()->findChild<JobStatusProgress*>() && page()->findChild<JobStatusProgress*>()->position() == 2;
        },
        kWaitMs));
    EXPECT_TRUE(page()->state().job()->completedDate.has_value());

    // The finished job's form opens locked, with the notice saying why.
    ASSERT_TRUE(waitUntil([&] { return page()->editButton() && page()->editButton()->isVisible(); }, kWaitMs));
    click(page()->editButton());
    AddJobScreenState* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = shown<AddJobScreenState>()) && form->lockBanner(); }, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return form->lockBanner()->isVisible(); }, kWaitMs));
    EXPECT_TRUE(form->isLocked());
    EXPECT_EQ(form->lockTitle()->text(), translate("jobs.cannot_edit_completed"));

    // The changes reached the backend.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const Json& r : server->store().select("jobs", dev::Caller{"authenticated", userId}))
                if (r.value("id", std::string()) == "job-e2e") return r.value("status", std::string()) == "DONE";
            return false;
        },
        kWaitMs));
}

}  // namespace
}  // namespace qw
