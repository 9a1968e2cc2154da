// The quick-add picker of jobs with money still to collect, over the stand-in: which jobs it
// lists and what their rows say, and one collection at a time while it runs.
#include "core/async.h"
#include "core/translations.h"
#include "payments/payments_fixture.h"

#include "features/quick_add/active_job_picker.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"

#include <QCoroTimer>

namespace qw::paytest {
namespace {

// Jobs, payments and invoices are written to the tables first, then a picker is opened over them
// and its jobs, remaining amounts and rows are read back. The picker loads by itself, so open()
// waits for the first load. Collecting runs through the collect dependency, which the tests
// replace with a coroutine that either holds the picker busy or keeps the job it was given. Each
// picker is created without a parent, so the test that opened it also deletes it.
QString money(double amount) { return SettingsService::instance().invoiceSettings().formatMoney(amount); }

class ActiveJobPickerTest : public PaymentsTest {
protected:
    // One invoice per job, since its id and number are built from the job's id: "doneSent" gives
    // "inv-doneSent". The total of 100 equals the price the jobs here use.
    void invoice(const QString& jobId, const char* status) {
        exec("INSERT INTO invoices (id, user_id, invoice_no, job_id, invoice_date, due_date, status, total) "
             "VALUES (?, ?, ?, ?, '2026-03-01', '2026-03-15', ?, 100)",
             {QStringLiteral("inv-") + jobId, userId, QStringLiteral("INV-") + jobId, jobId,
              QString::fromLatin1(status)});
    }
    ActiveJobPicker* open(ActiveJobPicker::Deps deps = {}) {
        auto* picker = new ActiveJobPicker(*repo, *payments, std::move(deps));
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([picker] { return picker->loads() >= 1; }));
        return picker;
    }
    static QStringList labels(const ActiveJobPicker* picker) {
        QStringList out;
        for (const Job& j : *picker->jobs())
            out << activeJobPickerLabel(j, picker->remaining().contains(j.id)
                                               ? std::optional<double>(picker->remaining().value(j.id))
                                               : std::nullopt);
        return out;
    }
};

// One job for each reason to be listed or left out. Cancelled, free, fully paid, done with a paid
// invoice, and done with neither invoice nor payment must all be missing.
TEST_F(ActiveJobPickerTest, ListsTheJobsWithMoneyStillToCollect) {
    auto* picker = open();
    EXPECT_TRUE(picker->jobs()->empty()) << "no jobs at all";
    EXPECT_TRUE(picker->rows().isEmpty());
    delete picker;

    job("cancelled", Json{{"status", "CANCEL"}, {"price", 100.0}, {"title", "custom_Cancelled"}});
    job("free", Json{{"status", "ACTIVE"}, {"price", 0.0}, {"title", "custom_Free"}});
    job("open", Json{{"status", "ACTIVE"}, {"price", 100.0}, {"title", "custom_Open"}});
    job("part", Json{{"status", "PENDING"}, {"price", 100.0}, {"title", "custom_Part"}});
    // 100 - 40 = 60 is left, so the job stays and its row names the remaining amount.
    paymentRow("p1", Json{{"job_id", "part"}, {"amount", 40.0}});
    job("paid", Json{{"status", "ACTIVE"}, {"price", 100.0}, {"title", "custom_Paid"}});
    // 100 - 100 = 0, so this active job drops out without any invoice.
    paymentRow("p2", Json{{"job_id", "paid"}, {"amount", 100.0}});
    job("doneSent", Json{{"status", "DONE"}, {"price", 100.0}, {"title", "custom_Done sent"}});
    // A done job with an unpaid invoice still has money to collect; the paid invoice below takes
    // its job off the list.
    invoice("doneSent", "sent");
    job("donePaid", Json{{"status", "DONE"}, {"price", 100.0}, {"title", "custom_Done paid"}});
    invoice("donePaid", "paid");
    job("doneBare", Json{{"status", "DONE"}, {"price", 100.0}, {"title", "custom_Done bare"}});
    job("donePending", Json{{"status", "DONE"}, {"price", 100.0}, {"title", "custom_Done pending"}});
    // The pending payment keeps this done job listed, unlike doneBare, but its 30 is not
    // subtracted: the row shows 100, not 70.
    paymentRow("p3", Json{{"job_id", "donePending"}, {"amount", 30.0}, {"status", "pending"}});

    picker = open();
    QStringList ids;
    for (const Job& j : *picker->jobs()) ids << j.id;
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"donePending", "doneSent", "open", "part"}));
    const QStringList shown = labels(picker);
    EXPECT_TRUE(shown.contains(jobTitleLabel("custom_Open") + " · " + money(100)));
    EXPECT_TRUE(shown.contains(jobTitleLabel("custom_Part") + " · " +
                               translateArgs(QStringLiteral("payments.remaining_is"), {money(60)})));
    EXPECT_TRUE(shown.contains(jobTitleLabel("custom_Done pending") + " · " + money(100)))
        << "a pending amount is not a remaining amount";
    EXPECT_EQ(picker->rows().size(), 4);
    delete picker;
}

TEST_F(ActiveJobPickerTest, OneCollectionAtATimeAndTheListIsReadAgainAfterIt) {
    job("open", Json{{"status", "ACTIVE"}, {"price", 100.0}, {"title", "custom_Open"}});
    int started = 0;
    bool release = false;
    ActiveJobPicker::Deps deps;
    // Holds the collection open until release is set, which gives the test time to try a second
    // one.
    deps.collect = [&](QPointer<QWidget>, Json job, std::function<void()> done) -> QCoro::Task<void> {
        ++started;
        EXPECT_EQ(job.value("id", std::string()), "open");
        while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        // Stored before done() is called, so the next load finds nothing left to collect.
        paymentRow("p1", Json{{"job_id", "open"}, {"amount", 100.0}});
        done();
    };
    auto* picker = open(deps);
    // A copy, because the reload replaces the list this job came from.
    const Job j = picker->jobs()->front();
    // Detached, since awaiting it here would never return: release is set only further down.
    detach(picker->collect(j), picker, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return picker->busy(); }));
    // Can be awaited because a busy picker returns at once without calling collect.
    await(picker->collect(j));
    EXPECT_EQ(started, 1) << "a second tap while busy does nothing";
    release = true;
    // Both conditions matter: the list is only worth checking once the second load is in.
    ASSERT_TRUE(waitUntil([&] { return !picker->busy() && picker->loads() >= 2; }));
    EXPECT_TRUE(picker->jobs()->empty()) << "the job paid in full leaves the list";
    delete picker;
}

// The list holds its jobs without their used stock, deductions and files; the collection of the
// tapped one gets the job as opening it reads it.
TEST_F(ActiveJobPickerTest, TheCollectionGetsTheWholeJob) {
    job("open", Json{{"status", "ACTIVE"},
                     {"price", 100.0},
                     {"title", "custom_Open"},
                     {"created_at", "2026-01-15T08:00:00.000000Z"},
                     {"used_items", usedItems({{"a", 2}})},
                     {"deducted_amounts", deducted({{"a", 2}})},
                     {"images", Json::array({"https://h/job-files/u/door.jpg"})},
                     {"pdfs", Json::array({"https://h/job-files/u/quote.pdf"})}});
    std::optional<Json> got;
    ActiveJobPicker::Deps deps;
    deps.collect = [&](QPointer<QWidget>, Json job, std::function<void()>) -> QCoro::Task<void> {
        got = std::move(job);
        co_return;
    };
    auto* picker = open(deps);
    // Stops the test here if the list is empty, as front() would then be undefined.
    ASSERT_EQ(picker->jobs()->size(), 1u);
    await(picker->collect(picker->jobs()->front()));
    ASSERT_TRUE(got.has_value());
    const std::optional<Job> opened = await(repo->getJob(QStringLiteral("open")));
    ASSERT_TRUE(opened.has_value());
    // The expected value is read through the repository, so the whole map is compared and not just
    // chosen fields.
    EXPECT_EQ(*got, opened->toMap());
    // These sizes rule out a false match, in which both maps lack the same parts and still compare
    // equal.
    EXPECT_EQ((*got)["used_items"].size(), 1u);
    EXPECT_EQ((*got)["deducted_amounts"], deducted({{"a", 2}}));
    EXPECT_EQ((*got)["images"].size(), 1u);
    EXPECT_EQ((*got)["pdfs"].size(), 1u);
    delete picker;
}

}  // namespace
}  // namespace qw::paytest
