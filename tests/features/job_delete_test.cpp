// Deleting a job against the in-process stand-in: the refusals, the delete
// check with the payment unlock it offers (what the message lists, which rows
// are detached and which deleted, the history entry), the stock a started job
// gives back, the backend left without the job, its history and its files,
// the payment method put back, and the detail screen's delete action.
#include "core/enum_names.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "features/jobs/job_delete.h"
#include "features/payments/payment_repo.h"
#include "job_repo_fixture.h"

#include <QWidget>

namespace qw::jobtest {
namespace {

// Fixture for deleting jobs and unlocking their payments. The confirmation returns answer and
// notes its texts in asked, toasts are collected likewise, and rows are written straight into the
// tables, so the sync queue holds what the tested code put there. A test usually sets the
// connectivity first, adds rows, runs the action and then compares rows, queue and messages.
class JobDeleteTest : public JobRepoTest {
public:
    void SetUp() override {
        JobRepoTest::SetUp();
        screen = std::make_unique<QWidget>();
        deps.repo = repo.get();
        // Joins the three texts with " | " so that a test can split them again. The strings are
        // taken by value, so the coroutine owns them.
        deps.confirm = [this](QWidget*, QString title, QString message, QString confirmLabel) -> QCoro::Task<bool> {
            asked << title + " | " + message + " | " + confirmLabel;
            co_return answer;
        };
        deps.toast = [this](QWidget*, bool error, QString text) { toasts << (error ? "error: " : "ok: ") + text; };
    }
    void TearDown() override {
        // The widget goes first, while the repository and database of the base fixture still
        // exist.
        screen.reset();
        JobRepoTest::TearDown();
    }

    // Inserts a card payment in EUR. Extra fields lengthen the column list, the marks and the
    // parameters in step: {"note", "x"} adds ", note", ", ?" and the value. The three must keep
    // the same order, or values land in the wrong columns. Column names become part of the SQL,
    // values are bound.
    void payment(const QString& id, const QString& jobId, const char* status, double amount,
                 std::initializer_list<std::pair<const char*, const char*>> fields = {}) {
        QString columns = "id, user_id, job_id, amount, currency, method, status";
        QString marks = "?, ?, ?, ?, 'EUR', 'CARD', ?";
        SqlParams params{id, userId, jobId, amount, QString::fromLatin1(status)};
        for (const auto& [column, value] : fields) {
            columns += QStringLiteral(", ") + column;
            marks += QStringLiteral(", ?");
            params.push_back(QString::fromLatin1(value));
        }
        exec(QStringLiteral("INSERT INTO job_payments (%1) VALUES (%2)").arg(columns, marks), params);
    }
    // Links an invoice to the job by job_id. The number matters, because refusals and messages
    // quote it.
    void invoice(const QString& id, const QString& jobId, const char* number, const char* status = "sent") {
        exec("INSERT INTO invoices (id, user_id, invoice_no, job_id, status, document_type, invoice_date, due_date) "
             "VALUES (?, ?, ?, ?, ?, 'invoice', '2026-02-01T00:00:00Z', '2026-02-15T00:00:00Z')",
             {id, userId, QString::fromLatin1(number), jobId, QString::fromLatin1(status)});
    }
    // Reads without any filter, so zero rows means that the row itself is gone, not just marked as
    // deleted.
    SqlResult paymentRow(const QString& id) { return query("SELECT * FROM job_payments WHERE id = ?", {id}); }
    // Dereferences the result, so the job has to exist and must not be deleted.
    Job stored(const QString& id) { return *await(repo->getJob(id)); }

    std::unique_ptr<QWidget> screen;
    JobActionDeps deps;
    bool answer = true;
    QStringList asked;
    QStringList toasts;
};

// The cases fix the order of the reasons: refunded wins over a payment, and a payment over an
// invoice. Of the three only the payment can be unlocked; a refunded job stays refused even though
// it has a payment as well.
TEST_F(JobDeleteTest, TheGateRefusesRefundedPaidAndInvoicedJobs) {
    struct Case {
        const char* name;
        bool refunded;
        bool payment;
        bool invoice;
        std::optional<JobBlockReason> reason;
        bool unlockable;
    };
    const Case cases[] = {
        {"refunded before all else", true, true, true, JobBlockReason::refunded, false},
        {"a payment", false, true, true, JobBlockReason::hasPayment, true},
        {"an invoice", false, false, true, JobBlockReason::hasInvoice, false},
        {"nothing", false, false, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobCaps caps;
        caps.refunded = c.refunded;
        caps.hasPayment = c.payment;
        caps.hasInvoice = c.invoice;
        const JobGate gate = jobDeleteGate(caps);
        // A gate is allowed exactly when it carries no reason.
        EXPECT_EQ(gate.allowed, !c.reason);
        EXPECT_EQ(gate.reason, c.reason);
        EXPECT_EQ(gate.unlockable, c.unlockable);
    }
}

// Calls the repository without the check in front of it, so its own refusal is tested. A cancelled
// invoice and a pending payment are enough to refuse.
TEST_F(JobDeleteTest, TheRepositoryRefusesInvoicedAndPaidJobsAndChangesNothing) {
    state = ConnectivityState::offline;
    item("a", 2);
    // The job has 3 pieces recorded as taken. Had the deletion begun, the stock of 2 would have
    // become 5, so the 2 checked below shows that nothing was given back.
    job("invoiced", Json{{"status", "ACTIVE"}, {"deducted_amounts", deducted({{"a", 3}})}});
    invoice("inv", "invoiced", "2026-0007", "cancelled");
    job("paid");
    payment("p", "paid", "pending", 10);
    EXPECT_EQ(failureOf(repo->deleteJob("invoiced")), "JobHasInvoiceException: job has invoice 2026-0007");
    EXPECT_EQ(failureOf(repo->deleteJob("paid")), "JobHasPaymentException: job has a recorded payment");
    EXPECT_TRUE(await(repo->getJob("invoiced")).has_value());
    EXPECT_TRUE(await(repo->getJob("paid")).has_value());
    EXPECT_EQ(paymentRow("p").rowCount(), 1);
    EXPECT_EQ(stock("a"), 2);
    // Offline, a change would wait in the queue; an empty queue shows that none was begun.
    EXPECT_TRUE(queue().empty());

    // A client without a session on the same database. The job still has its payment, so "Not
    // authenticated" also shows that the sign-in is checked before the payment.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps d;
    d.client = signedOut.get();
    d.database = db.get();
    EXPECT_EQ(failureOf(JobRepo(d).deleteJob("paid")), "Not authenticated");
}

// Each case runs offline and online, and both must end with the same rows here and on the server.
// Every item starts at 2, and what comes back is the quantity in deducted_amounts: 2 + 3 = 5, 2 +
// 2 = 4, and without a record it stays 2.
TEST_F(JobDeleteTest, DeletingGivesBackRecordedStockAndTheBackendEndsWithoutTheJob) {
    struct Case {
        const char* status;
        Json deducted;
        qint64 stockAfter;
    };
    // The used_items below always say 3, while the second case has only 2 recorded. It ends at 4
    // and not 5, so the record decides and not the list of used items. The "%1" is replaced by the
    // item's id inside the loop.
    const Case cases[] = {
        {"ACTIVE", Json::array({Json{{"id", "%1"}, {"qty", 3}}}), 5},
        {"DONE", Json::array({Json{{"id", "%1"}, {"qty", 2}}}), 4},
        {"DONE", nullptr, 2},  // created DONE: it took nothing
        {"PENDING", nullptr, 2},
    };
    // Counts on through both rounds, so ids run from j1 to j8 and no case meets the rows of
    // another.
    int n = 0;
    for (const bool online : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.status) + (c.deducted.is_null() ? " without record" : "") +
                         (online ? " online" : " offline"));
            const QString jobId = QStringLiteral("j%1").arg(++n);
            const QString itemId = QStringLiteral("i%1").arg(n);
            // The preparation runs online in both rounds, so that the server knows the item, the
            // files and the history before the deletion.
            state = ConnectivityState::online;
            item(itemId, 2);
            const QString image = client->publicUrl("job-files", userId + "/" + jobId + "/photo.jpg");
            const QString pdf = client->publicUrl("job-files", userId + "/" + jobId + "/sheet.pdf");
            await(client->upload("job-files", userId + "/" + jobId + "/photo.jpg", "P", UploadOptions{}));
            await(client->upload("job-files", userId + "/" + jobId + "/sheet.pdf", "S", UploadOptions{}));
            Json fields = Json{{"status", c.status},
                               {"used_items", Json::array({Json{{"id", itemId.toStdString()}, {"quantity", 3}}})},
                               {"images", Json::array({image.toStdString()})},
                               {"pdfs", Json::array({pdf.toStdString()})}};
            if (!c.deducted.is_null()) {
                Json d = c.deducted;
                d[0]["id"] = itemId.toStdString();
                fields["deducted_amounts"] = d;
            }
            job(jobId, fields);
            await(repo->addHistory(jobId, "created"));
            // Without a history row on the server, the later check that the job's history is gone
            // would prove nothing.
            ASSERT_EQ(serverRows("job_history").empty(), false);
            // A failed payment does not block the deletion, unlike the pending one in the test
            // before.
            payment("failed-" + jobId, jobId, "failed", 10);
            // Drops what the preparation queued, so the entries found later come from the
            // deletion.
            exec("DELETE FROM sync_queue");
            // Only now does the case take its real connectivity, just before the deletion.
            state = online ? ConnectivityState::online : ConnectivityState::offline;

            await(repo->deleteJob(jobId));

            EXPECT_FALSE(await(repo->getJob(jobId)).has_value());
            const SqlResult row = jobRow(jobId);
            // The job's row stays, marked as deleted and not synced, in the online round too;
            // getJob already treats it as gone.
            EXPECT_FALSE(row.value(0, u"deleted_at").isNull());
            EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
            EXPECT_EQ(stock(itemId), c.stockAfter);
            const SqlResult moved = stockHistory(itemId);
            // A stock movement is written only if something came back, so an unchanged stock of 2
            // has no entry.
            EXPECT_EQ(moved.rowCount(), c.stockAfter == 2 ? 0 : 1);
            if (moved.rowCount() == 1) {
                EXPECT_EQ(moved.value(0, u"note").toText(), "jobs.restored_from_job_deletion");
            }
            EXPECT_EQ(paymentRow("failed-" + jobId).rowCount(), 0) << "closed payment rows go with the job";
            // The queued removal carries what is needed to clean up later: the file addresses,
            // images before pdfs, and the table and column by which the job's history is found.
            const std::optional<SyncQueueTableData> removal = queued("DELETE", jobId);
            ASSERT_TRUE(removal.has_value());
            EXPECT_EQ(payloadOf(*removal),
                      Json({{"storage_urls", {image.toStdString(), pdf.toStdString()}},
                            {"history_cleanup", {{"table", "job_history"}, {"column", "job_id"}}}}));

            // For the offline round this is the return of the connection. Draining must leave
            // nothing queued, and the checks below then look at the server alone.
            state = ConnectivityState::online;
            drain();
            EXPECT_TRUE(queue().empty()) << queuedOps().join(", ").toStdString();
            EXPECT_FALSE(serverRow("jobs", jobId).has_value());
            for (const Json& h : serverRows("job_history")) EXPECT_NE(h["job_id"], jobId.toStdString());
            EXPECT_FALSE(objectExists("job-files", userId + "/" + jobId + "/photo.jpg"));
            EXPECT_FALSE(objectExists("job-files", userId + "/" + jobId + "/sheet.pdf"));
            // The stock given back has to reach the server as well, not just the local table.
            EXPECT_EQ(serverStock(itemId), c.stockAfter);
        }
    }
    // After all eight deletions no keyed lock may be left, or a later action on the same key would
    // have to wait for it.
    EXPECT_EQ(KeyedLock::instance().activeKeys(), 0);
}

// Covers the kinds of row an unlock can meet. The open ones are 30 with a provider, 20 from a
// link, 15 and 5 with neither; the fifth has failed already. The amount asked about is 30 + 20 +
// 15 + 5 = 70, without the failed 9.
TEST_F(JobDeleteTest, TheUnlockDetachesProviderRowsDeletesTheRestAndSaysWhatItClears) {
    state = ConnectivityState::offline;
    job("j", Json{{"status", "DONE"}, {"price", 100.0}, {"payment_method", "CARD"}});
    invoice("inv", "j", "2026-0042");
    payment("card", "j", "confirmed", 30,
            {{"provider", "terminal_1"}, {"provider_ref", "T-1"}, {"note", "front desk"}});
    payment("link", "j", "confirmed", 20, {{"our_ref", "L-1"}, {"note", "sumup_link"}});
    payment("cash", "j", "confirmed", 15);
    payment("late", "j", "pending", 5);
    payment("old", "j", "failed", 9, {{"provider", "terminal_1"}});

    EXPECT_TRUE(await(unlockJobPayments(screen.get(), "j", UnlockSonrasi::isKalir, deps)));

    // Asserted, because the next line takes the first entry. One question covers all five rows.
    ASSERT_EQ(asked.size(), 1);
    const QStringList parts = asked[0].split(" | ");
    EXPECT_EQ(parts[0], translate("payments.unlock_title"));
    EXPECT_EQ(parts[2], translate("payments.unlock_confirm"));
    const QString gap = "\n\n";
    // The parts come in a fixed order with a blank line between them: the sum, the invoice's
    // number, the provider's share of 30, the link's share of 20, and last that the job stays
    // done.
    EXPECT_EQ(parts[1], translateArgs("payments.unlock_clear_confirm", {formatMoney(70)}) + gap +
                            translateArgs("payments.unlock_invoice_note", {"2026-0042"}) + gap +
                            translateArgs("payments.unlock_provider_note", {formatMoney(30)}) + gap +
                            translateArgs("payments.unlock_link_note", {formatMoney(20)}) + gap +
                            translate("payments.unlock_job_stays_done"));

    // Open rows that a provider may hold are kept, failed and marked; the others go.
    for (const char* id : {"card", "link"}) {
        SCOPED_TRACE(id);
        const SqlResult row = paymentRow(id);
        ASSERT_EQ(row.rowCount(), 1);
        EXPECT_EQ(row.value(0, u"status").toText(), "failed");
        EXPECT_EQ(row.value(0, u"is_synced").toInteger(), 0);
        // The note was plain text and is now JSON: the old words are kept under "_metin" beside
        // the detached mark, so the unlock loses none of them.
        const Json note = Json::parse(row.value(0, u"note").toText().toStdString());
        EXPECT_EQ(note["detached"], true);
        EXPECT_EQ(note["_metin"], std::string(id) == "card" ? "front desk" : "sumup_link");
        // The status change must also be queued, or the server would go on counting the payment as
        // open.
        EXPECT_EQ(queuedPayload("UPDATE", id)["status"], "failed");
    }
    // A pending row goes like a confirmed one if no provider is involved. The failed row has a
    // provider but is already closed, so it is deleted and not kept.
    for (const char* id : {"cash", "late", "old"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(paymentRow(id).rowCount(), 0);
        EXPECT_EQ(queuedPayload("DELETE", id), Json({{"id", id}, {"user_id", userId.toStdString()}}));
    }
    // One entry sums up the whole unlock. Its rows value of 5 counts the failed payment too, while
    // the amount of 70 leaves it out.
    const SqlResult entries = history("j");
    ASSERT_EQ(entries.rowCount(), 1);
    EXPECT_EQ(entries.value(0, u"type").toText(), "payment_cleared");
    EXPECT_EQ(Json::parse(entries.value(0, u"details").toText().toStdString()),
              Json({{"amount", 70.0}, {"provider_amount", 30.0}, {"sumup_link_amount", 20.0}, {"rows", 5}}));
    // The two kept rows are failed, and failed rows no longer count as open, so the job is free of
    // payments.
    EXPECT_FALSE(await(PaymentRepo(repo->deps()).hasOpenPayment("j")));
}

// Three ways through the unlock: nothing to clear returns true without a question, a refusal
// returns false, and a missing screen returns false too.
TEST_F(JobDeleteTest, TheUnlockAsksNothingWithoutPaymentsAndChangesNothingWhenDeclined) {
    state = ConnectivityState::offline;
    job("free");
    EXPECT_TRUE(await(unlockJobPayments(screen.get(), "free", UnlockSonrasi::isSilinir, deps)));
    EXPECT_TRUE(asked.isEmpty());

    job("paid", Json{{"price", 40.0}});
    payment("p", "paid", "confirmed", 40);
    answer = false;
    EXPECT_FALSE(await(unlockJobPayments(screen.get(), "paid", UnlockSonrasi::isSilinir, deps)));
    EXPECT_EQ(asked.size(), 1);
    // Without an invoice, provider or link the message is the sum alone, with no trailing blank
    // parts.
    EXPECT_EQ(asked[0].split(" | ")[1], translateArgs("payments.unlock_clear_confirm", {formatMoney(40)}));
    EXPECT_EQ(paymentRow("p").value(0, u"status").toText(), "confirmed");
    EXPECT_EQ(history("paid").rowCount(), 0);

    // The screen went away before the question.
    answer = true;
    // The answer is yes again, so the false result comes from the missing screen and not from the
    // user.
    screen.reset();
    EXPECT_FALSE(await(unlockJobPayments(nullptr, "paid", UnlockSonrasi::isSilinir, deps)));
    EXPECT_EQ(paymentRow("p").rowCount(), 1);
    // Covers the whole test: neither the refusal nor the missing screen queued anything.
    EXPECT_TRUE(queue().empty());
}

// The payment is dealt with first, and after the unlock the job is looked at again, which brings
// up the invoice. A draft invoice blocks as well.
TEST_F(JobDeleteTest, TheCheckUnlocksAndThenFindsTheInvoice) {
    state = ConnectivityState::offline;
    job("j");
    payment("p", "j", "pending", 25);
    invoice("inv", "j", "2026-0003", "draft");
    const JobDeleteCheck check = await(checkJobDelete(screen.get(), stored("j"), std::nullopt, deps));
    EXPECT_EQ(asked.size(), 1);
    // The unlock stands although the deletion ends blocked: the payment is not put back.
    EXPECT_EQ(paymentRow("p").rowCount(), 0);
    EXPECT_EQ(check.outcome, JobDeleteGate::blocked);
    ASSERT_TRUE(check.gate.has_value());
    EXPECT_EQ(check.gate->reason, JobBlockReason::hasInvoice);
    ASSERT_TRUE(check.caps.has_value());
    // The capabilities returned are those after the unlock, with the invoice's number for the
    // message and no payment any more.
    EXPECT_EQ(check.caps->invoice, std::optional<QString>("2026-0003"));
    EXPECT_FALSE(check.caps->hasPayment);

    job("k");
    payment("q", "k", "confirmed", 25);
    answer = false;
    const JobDeleteCheck kept = await(checkJobDelete(screen.get(), stored("k"), std::nullopt, deps));
    // Declining the unlock is cancelled, not blocked. No capabilities come back, so a caller must
    // test for them before use.
    EXPECT_EQ(kept.outcome, JobDeleteGate::cancelled);
    EXPECT_FALSE(kept.caps.has_value());

    job("free");
    const JobDeleteCheck free = await(checkJobDelete(screen.get(), stored("free"), std::nullopt, deps));
    EXPECT_EQ(free.outcome, JobDeleteGate::proceed);
    // Still two questions, one each for j and k: the free job goes through without one.
    EXPECT_EQ(asked.size(), 2);
}

// The history says CASH to TRANSFER on 1 February, then TRANSFER to CARD on 3 February. While the
// job still has CARD, in any letter case, it returns to the first "from", CASH. If it now has
// TRANSFER, the last alignment no longer stands and the method is left alone.
TEST_F(JobDeleteTest, ThePaymentMethodGoesBackOnlyWhileTheLastAlignmentStands) {
    struct Case {
        const char* current;
        const char* after;
    };
    const Case cases[] = {{"CARD", "CASH"}, {"card", "CASH"}, {"TRANSFER", "TRANSFER"}};
    int n = 0;
    state = ConnectivityState::offline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        const QString id = QStringLiteral("j%1").arg(++n);
        job(id, Json{{"payment_method", c.current}});
        // Two alignments, written out of order: the earliest "from" and the latest "to" count.
        exec("INSERT INTO job_history (id, job_id, user_id, type, details, created_at) VALUES "
             "(?, ?, ?, 'payment_method_aligned', '{\"from\":\"TRANSFER\",\"to\":\"CARD\"}', '2026-02-03'), "
             "(?, ?, ?, 'payment_method_aligned', '{\"from\":\"CASH\",\"to\":\"TRANSFER\"}', '2026-02-01'), "
             "(?, ?, ?, 'payment_method_aligned', 'broken', '2026-01-01')",
             {id + "a", id, userId, id + "b", id, userId, id + "c", id, userId});
        await(revertAlignedPaymentMethod(id, c.current, repo.get()));
        EXPECT_EQ(stored(id).paymentMethod, c.after);
    }
}

// Runs the page's delete action from check to toast. The cases share their jobs and their order
// matters: "pending" is first declined, and must still be there for the last case to delete.
TEST_F(JobDeleteTest, TheDetailScreensDeleteAction) {
    state = ConnectivityState::offline;
    item("a", 1);
    job("started",
        Json{{"status", "ACTIVE"}, {"used_items", usedItems({{"a", 2}})}, {"deducted_amounts", deducted({{"a", 2}})}});
    job("invoiced");
    invoice("inv", "invoiced", "2026-0009");
    job("pending");

    int marked = 0;
    int closed = 0;
    QStringList sheets;
    JobDetailState::Hooks hooks;
    hooks.markDeleteStarted = [&marked] { ++marked; };
    hooks.close = [&closed] { ++closed; };
    // Notes the reason and the invoice number. The reason is dereferenced, so the sheet must be
    // shown only for a gate that has one.
    hooks.showBlockSheet = [&sheets](QWidget*, JobGate gate, JobCaps caps) -> QCoro::Task<void> {
        sheets << memberName(*gate.reason) + " " + caps.invoice.value_or(QString());
        co_return;
    };

    struct Case {
        const char* job;
        bool confirm;
        QStringList asked;  // the confirmation's message key
        QStringList sheets;
        QStringList toasts;
        bool deleted;
    };
    // An invoiced job gets the sheet and no question. For the others the wording depends on the
    // stock: the started job has 2 pieces to give back, the pending one has none, and both the
    // question and the toast say so.
    const Case cases[] = {
        {"invoiced", true, {}, {"hasInvoice 2026-0009"}, {}, false},
        {"pending", false, {"jobs.delete_confirm_no_stock"}, {}, {}, false},
        {"started", true, {"jobs.delete_confirm"}, {}, {"ok: jobs.delete_success"}, true},
        {"pending", true, {"jobs.delete_confirm_no_stock"}, {}, {"ok: jobs.delete_success_no_stock"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        asked.clear();
        sheets.clear();
        toasts.clear();
        marked = closed = 0;
        answer = c.confirm;
        // A new state for each case, on the shared widget and deps, so nothing is carried over
        // from the last deletion.
        JobDetailState detail(screen.get(), deps, hooks);
        detail.setJob(stored(c.job));
        await(detail.confirmDelete());
        // Turns the translated messages back into their keys, so the table does not depend on the
        // language.
        QStringList messages;
        for (const QString& a : asked) {
            const QStringList parts = a.split(" | ");
            EXPECT_EQ(parts[0], translate("jobs.delete_title"));
            EXPECT_EQ(parts[2], translate("common.delete"));
            messages << (parts[1] == translate("jobs.delete_confirm") ? "jobs.delete_confirm"
                                                                      : "jobs.delete_confirm_no_stock");
        }
        EXPECT_EQ(messages, c.asked);
        EXPECT_EQ(sheets, c.sheets);
        QStringList shown;
        // A toast that matches neither key is kept as it is, so a failed comparison shows its real
        // text.
        for (const QString& t : toasts)
            shown << (t == "ok: " + translate("jobs.delete_success")            ? "ok: jobs.delete_success"
                      : t == "ok: " + translate("jobs.delete_success_no_stock") ? "ok: jobs.delete_success_no_stock"
                                                                                : t);
        EXPECT_EQ(shown, c.toasts);
        // Both hooks run once for a deletion that went through, and not at all when it was blocked
        // or declined.
        EXPECT_EQ(marked, c.deleted ? 1 : 0);
        EXPECT_EQ(closed, c.deleted ? 1 : 0);
        EXPECT_EQ(!await(repo->getJob(c.job)).has_value(), c.deleted);
    }
    // The started job gave back its 2 pieces: 1 + 2 = 3. The pending job added nothing.
    EXPECT_EQ(stock("a"), 3);
}

// Calls deleteConfirmed directly, past the check and the question, so the repository's refusal is
// what the page has to handle.
TEST_F(JobDeleteTest, ARefusedDeletionShowsWhy) {
    state = ConnectivityState::offline;
    job("j");
    JobDetailState::Hooks hooks;
    int closed = 0;
    hooks.close = [&closed] { ++closed; };
    JobDetailState detail(screen.get(), deps, hooks);
    detail.setJob(stored("j"));
    // The invoice arrives after the check found none.
    invoice("inv", "j", "2026-0011");
    // Starts capturing here, so the lines matched below come from the deletion and not from the
    // preparation.
    synctest::LogCapture log;
    await(detail.deleteConfirmed());
    // The refusal becomes an error toast that names the invoice, and the page stays open because
    // the job still exists.
    EXPECT_EQ(toasts, QStringList{"error: " + translateArgs("jobs.cannot_delete_has_invoice", {"2026-0011"})});
    EXPECT_EQ(closed, 0);
    // The line starts with its own words, as the other failures of the page do.
    const QStringList failures = log.matching("Delete job error: ");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith("Delete job error: ")) << failures.first().toStdString();
    // The invoice has to go first, so that the payment is the one reason left. The same state
    // object is used again, which shows that a failed try does not block the next one.
    exec("DELETE FROM invoices");
    payment("p", "j", "confirmed", 5);
    toasts.clear();
    await(detail.deleteConfirmed());
    EXPECT_EQ(toasts, QStringList{"error: " + translate("payments.cannot_delete")});
    // After two refusals the job is still there.
    EXPECT_TRUE(await(repo->getJob("j")).has_value());
}

}  // namespace
}  // namespace qw::jobtest
