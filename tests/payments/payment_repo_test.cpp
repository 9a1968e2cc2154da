// The payment repository against a real database, the offline queue and the
// in-process stand-in: every write local first and queued, online or not; reads
// and look-ups only ever of the signed-in user's rows; the card-reader status
// look-up through the stand-in's verify function.
#include "payments/payments_fixture.h"

#include "data/queries/job_payments_dao.h"

namespace qw::paytest {
namespace {

// Keys come out in the object's own iteration order, so a comparison with a literal list checks
// column order as well as which columns are there.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
    return keys;
}

TEST_F(PaymentsTest, APaymentRecordedOfflineReachesTheBackendOnceOnline) {
    // Offline from before the write until after the local checks, so that the row and its queue
    // entry can be looked at before the backend has seen either.
    state = ConnectivityState::offline;
    RecordPaymentOptions o;
    o.jobId = QString();  // empty: absent
    o.invoiceId = QStringLiteral("inv-1");
    o.note = QStringLiteral("counter");
    const QString id = await(payments->recordPayment("EUR", PaymentMethod::cash, PaymentStatus::confirmed, 25.5, o));

    const SqlResult local = paymentRowOf(id);
    ASSERT_EQ(local.rowCount(), 1);
    EXPECT_EQ(local.value(0, u"job_id").toText(), "");
    EXPECT_EQ(local.value(0, u"invoice_id").toText(), "inv-1");
    EXPECT_EQ(local.value(0, u"method").toText(), "CASH");
    EXPECT_EQ(local.value(0, u"is_synced").toInteger(), 0);
    EXPECT_TRUE(local.value(0, u"tip_amount").isNull());
    // A new row gets one moment for both stamps; a difference here would mean that the time was
    // taken twice.
    EXPECT_EQ(local.value(0, u"created_at").toText(), local.value(0, u"updated_at").toText());
    // A queue entry reads as operation, table and row id. Comparing the full list also proves that
    // one call queues exactly one entry.
    ASSERT_EQ(queuedOps(), QStringList{"INSERT job_payments/" + id});
    const Json payload = queuedPayload("INSERT", id);
    // The insert names its columns even where they hold null. The local-only is_synced flag is not
    // among them, nor is the tip, which is null on a fresh row.
    EXPECT_EQ(keysOf(payload),
              (QStringList{"id", "user_id", "job_id", "invoice_id", "amount", "currency", "method", "provider",
                           "provider_ref", "our_ref", "status", "note", "created_at", "updated_at"}));
    // The empty job id given above leaves as null rather than as an empty string, and the provider
    // that was not given is sent as null too.
    EXPECT_TRUE(payload["job_id"].is_null());
    EXPECT_TRUE(payload["provider"].is_null());
    EXPECT_EQ(payload["status"], "confirmed");
    EXPECT_FALSE(serverRow("job_payments", id).has_value());

    state = ConnectivityState::online;
    drain();
    const std::optional<Json> remote = serverRow("job_payments", id);
    ASSERT_TRUE(remote.has_value());
    EXPECT_TRUE((*remote)["job_id"].is_null());
    EXPECT_EQ((*remote)["invoice_id"], "inv-1");
    EXPECT_EQ((*remote)["amount"], 25.5);
    // The flag was 0 after the write and turns 1 once the drain has delivered the row; the queue
    // entry is gone by then as well.
    EXPECT_EQ(paymentRowOf(id).value(0, u"is_synced").toInteger(), 1);
    EXPECT_TRUE(queue().empty());
}

// Records a pending card payment while connected and checks both sides of the drain, so that a
// direct write to the backend would show up as a row that is there too early.
TEST_F(PaymentsTest, OnlineTheWriteStillGoesThroughTheQueue) {
    RecordPaymentOptions o;
    o.jobId = QStringLiteral("j1");
    o.provider = QStringLiteral("sumup");
    o.ourRef = QStringLiteral("qw-j1-1");
    const QString id = await(payments->recordPayment("EUR", PaymentMethod::card, PaymentStatus::pending, 40, o));
    // Online too, the write is only queued; the backend sees it when the engine drains.
    ASSERT_EQ(queuedOps(), QStringList{"INSERT job_payments/" + id});
    EXPECT_FALSE(serverRow("job_payments", id).has_value());
    drain();
    ASSERT_TRUE(serverRow("job_payments", id).has_value());
    EXPECT_EQ((*serverRow("job_payments", id))["job_id"], "j1");
    EXPECT_EQ((*serverRow("job_payments", id))["our_ref"], "qw-j1-1");
    // The local row is read once the engine reports that it is idle, so the checks below see it as
    // the sync left it: the job id kept and the invoice id still null.
    ASSERT_TRUE(waitUntil([&] { return !engine().busy(); }));
    EXPECT_EQ(paymentRowOf(id).value(0, u"job_id").toText(), "j1");
    EXPECT_TRUE(paymentRowOf(id).value(0, u"invoice_id").isNull());
}

TEST_F(PaymentsTest, RecordingNeedsOneOwnerAndASignedInUser) {
    state = ConnectivityState::offline;
    // The owner is either a job or an invoice. Two owners are refused, and so is none; an empty
    // string counts as none, which the third case shows with two options that are set but empty.
    struct Case {
        const char* name;
        std::optional<QString> job;
        std::optional<QString> invoice;
    } cases[] = {
        {"both", QStringLiteral("j1"), QStringLiteral("inv-1")},
        {"neither", std::nullopt, std::nullopt},
        {"both empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        RecordPaymentOptions o;
        o.jobId = c.job;
        o.invoiceId = c.invoice;
        // The call fails with this text instead of returning an id. The whole message is compared,
        // so a change of wording in the repository has to be made here as well.
        EXPECT_EQ(failureOf(payments->recordPayment("EUR", PaymentMethod::cash, PaymentStatus::confirmed, 5, o)),
                  "job_payments satırı TAM OLARAK bir sahip ister: jobId ya da invoiceId")
            << c.name;
    }
    // This repository shares the test's database but has a client without a session, so rows do
    // exist and just the user is missing. It works through the pointer to signedOut, which
    // therefore has to outlive it.
    FeatureRepo::Deps nobody;
    auto signedOut = makeClient();
    nobody.client = signedOut.get();
    nobody.database = db.get();
    const PaymentRepo outside(nobody);
    RecordPaymentOptions o;
    o.jobId = QStringLiteral("j1");
    EXPECT_EQ(failureOf(outside.recordPayment("EUR", PaymentMethod::cash, PaymentStatus::confirmed, 5, o)),
              "Not authenticated");
    // Signed out, reads are empty and settling does nothing.
    paymentRow("p1");
    EXPECT_TRUE(await(outside.jobPayments("j1")).empty());
    EXPECT_EQ(await(outside.confirmedPaidForJob("j1")), 0.0);
    // With the user id passed in, the same signed-out repository finds the 10.0 of p1. So the 0.0
    // above comes from the missing user and not from a missing row.
    EXPECT_EQ(await(outside.confirmedPaidForJob("j1", userId)), 10.0);
    await(outside.settlePayment("p1", PaymentStatus::failed));
    EXPECT_EQ(statusOf("p1"), "confirmed");
    // The one row is p1, put there by the test itself: the refused recordings left nothing in the
    // table, and the queue below is empty for the same reason.
    EXPECT_EQ(query("SELECT COUNT(*) FROM job_payments").at(0, 0).toInteger(), 1);
    EXPECT_TRUE(queue().empty());
}

// An update carries the id, the user, the status and the new stamp, plus one column for each
// option that is set. Columns left unset must keep their value in the row and stay out of the
// payload.
TEST_F(PaymentsTest, SettlingWritesAndQueuesOnlyTheGivenColumns) {
    state = ConnectivityState::offline;
    struct Case {
        const char* name;
        // The cases fill this by position: provider reference, amount, tip, last four digits,
        // brand, note. An empty pair of braces leaves that option unset.
        SettlePaymentOptions options;
        QStringList keys;
    } cases[] = {
        {"status only", {}, {"id", "user_id", "status", "updated_at"}},
        {"a link code",
         {QStringLiteral("L-1"), {}, {}, {}, {}, {}},
         {"id", "user_id", "status", "provider_ref", "updated_at"}},
        {"the provider's figures",
         {QStringLiteral("T-9"), 55.0, 5.0, QStringLiteral("4242"), QStringLiteral("VISA"), QStringLiteral("n")},
         {"id", "user_id", "status", "provider_ref", "amount", "tip_amount", "card_last4", "card_brand", "note",
          "updated_at"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the id p1, so both tables are emptied first; otherwise the payload
        // looked up below could belong to the case before.
        exec("DELETE FROM sync_queue");
        exec("DELETE FROM job_payments");
        // The note and the old stamp are there to be compared later: the note must survive when no
        // new one is given, while the stamp must be replaced.
        paymentRow("p1", Json{{"status", "pending"}, {"note", "kept"}, {"updated_at", "2020-01-01T00:00:00.000000Z"}});
        await(payments->settlePayment("p1", PaymentStatus::confirmed, c.options));
        const Json payload = queuedPayload("UPDATE", "p1");
        EXPECT_EQ(keysOf(payload), c.keys);
        EXPECT_EQ(payload["status"], "confirmed");
        const SqlResult r = paymentRowOf("p1");
        EXPECT_EQ(r.value(0, u"status").toText(), "confirmed");
        EXPECT_EQ(r.value(0, u"is_synced").toInteger(), 0);
        // Row and payload must carry the same new stamp, so that device and backend agree on when
        // the row last changed.
        EXPECT_EQ(r.value(0, u"updated_at").toText(), QString::fromStdString(payload["updated_at"].get<std::string>()));
        // The first two cases leave the note at "kept" and the amount at 10.0; the third writes
        // "n" and 55.0. The fallback values are those of the row before settling.
        EXPECT_EQ(r.value(0, u"note").toText(), c.options.note.value_or("kept"));
        EXPECT_DOUBLE_EQ(r.value(0, u"amount").toReal(), c.options.amount.value_or(10.0));
        EXPECT_EQ(r.value(0, u"tip_amount").isNull(), !c.options.tipAmount.has_value());
        EXPECT_EQ(r.value(0, u"currency").toText(), "EUR");
    }
}

// Settling a row of another user ends like settling a row that does not exist: no failure, no
// write, nothing queued, just a log line.
TEST_F(PaymentsTest, AnotherUsersRowIsNeverSettledFoundOrCounted) {
    state = ConnectivityState::offline;
    // This row is on the same invoice as "mine" and is pending, so the reads below can leave it
    // out by its user alone.
    paymentRow(
        "theirs",
        Json{{"user_id", "someone-else"}, {"status", "pending"}, {"invoice_id", "inv-1"}, {"our_ref", "r-theirs"}});
    paymentRow("mine", Json{{"invoice_id", "inv-1"}, {"job_id", ""}});
    LogCapture log;
    await(payments->settlePayment("theirs", PaymentStatus::confirmed));
    await(payments->settlePayment("missing", PaymentStatus::confirmed));
    EXPECT_EQ(statusOf("theirs"), "pending");
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(log.count("[PaymentRepo] settle atlandı: theirs bu kullanıcının satırı değil"), 1);
    EXPECT_EQ(log.count("[PaymentRepo] settle atlandı: missing bu kullanıcının satırı değil"), 1);

    // The look-up takes the user id as an argument. Finding "theirs" under its owner's id shows
    // that the row exists and that the first empty answer comes from the user filter.
    JobPaymentsDao& dao = db->dao<JobPaymentsDao>();
    EXPECT_FALSE(await(dao.findById(userId, "theirs")).has_value());
    EXPECT_TRUE(await(dao.findById("someone-else", "theirs")).has_value());
    EXPECT_TRUE(await(dao.findById(userId, "mine")).has_value());
    EXPECT_TRUE(await(payments->pendingPayments()).empty());
    ASSERT_EQ(await(payments->paymentsForInvoice("inv-1")).size(), 1u);
    // An empty invoice id matches nothing.
    EXPECT_EQ(await(payments->paymentsForInvoice("")).size(), 0u);
    EXPECT_EQ(await(payments->confirmedPaidForInvoice("inv-1")), 10.0);
}

// Mixes confirmed, pending and deleted rows on one invoice and one job, so that each read has
// something it must leave out.
TEST_F(PaymentsTest, ReadsOfTheUsersLiveRows) {
    paymentRow("c", Json{{"invoice_id", "inv-1"}, {"job_id", ""}, {"amount", 20.0}, {"tip_amount", 2.0}});
    paymentRow("p", Json{{"invoice_id", "inv-1"}, {"job_id", ""}, {"amount", 30.0}, {"status", "pending"}});
    paymentRow("gone", Json{{"invoice_id", "inv-1"}, {"job_id", ""}, {"deleted_at", "2026-01-01T00:00:00Z"}});
    paymentRow("job", Json{{"status", "pending"}});
    paymentRow("jobDeleted", Json{{"status", "pending"}, {"deleted_at", "2026-01-01T00:00:00Z"}});
    // A tip does not count towards the invoice: 20.0 less the tip of 2.0 gives 18.0. The pending
    // 30.0 and the deleted row add nothing.
    EXPECT_EQ(await(payments->confirmedPaidForInvoice("inv-1")), 18.0);
    // The list, unlike the sum above, includes the pending row; the deleted one is missing from
    // both.
    EXPECT_EQ(await(payments->paymentsForInvoice("inv-1")).size(), 2u);
    EXPECT_EQ(await(payments->jobPayments("j1")).size(), 1u);
    QStringList pending;
    for (const JobPaymentsTableData& r : await(payments->pendingPayments())) pending << r.id;
    // Pending rows of invoices and jobs come in one list, and the order is part of the check. The
    // deleted pending row is not in it.
    EXPECT_EQ(pending, (QStringList{"p", "job"}));
    // The 2 and the 50 passed in come back in the result. Nothing on j1 is confirmed, which gives
    // the 0, and its one live pending row gives the 10.
    const JobPaymentSummary s = await(payments->summaryForJob(2, "j1", 50));
    EXPECT_EQ(s, (JobPaymentSummary{50, 0, 10, 2}));
}

TEST_F(PaymentsTest, CardDetailsOfTheFirstConfirmedCardPaymentGoIntoTheDocument) {
    paymentRow("cash", Json{{"invoice_id", "inv-1"}, {"job_id", ""}});
    paymentRow("pendingCard",
               Json{{"invoice_id", "inv-1"}, {"job_id", ""}, {"status", "pending"}, {"card_last4", "1111"}});
    // The status is spelled with a capital here and still counts as confirmed, so the comparison
    // must ignore case.
    paymentRow("card", Json{{"invoice_id", "inv-1"},
                            {"job_id", ""},
                            {"status", "Confirmed"},
                            {"card_last4", "4242"},
                            {"card_brand", "VISA"},
                            {"provider_ref", "T-1"}});
    // This row would qualify too. It comes after "card", and its 9999 must not replace the 4242
    // already found.
    paymentRow("later", Json{{"invoice_id", "inv-1"}, {"job_id", ""}, {"card_last4", "9999"}});
    Json doc{{"id", "inv-1"}};
    // The document is changed in place: the fields found are added and the id already there stays.
    await(payments->addCardDetails(doc, "inv-1"));
    EXPECT_EQ(doc, (Json{{"id", "inv-1"}, {"card_last4", "4242"}, {"card_brand", "VISA"}, {"provider_ref", "T-1"}}));
    // An invoice without payments and an empty invoice id both leave the document as it was,
    // without null fields.
    Json untouched{{"id", "inv-2"}};
    await(payments->addCardDetails(untouched, "inv-2"));
    await(payments->addCardDetails(untouched, ""));
    EXPECT_EQ(untouched, (Json{{"id", "inv-2"}}));
}

// The slip that goes on the document is the one of its first confirmed payment that has one,
// found by the payment's reference among this user's slips.
TEST_F(PaymentsTest, TheCardSlipOfTheConfirmedPaymentGoesIntoTheDocument) {
    // Gives the fields of a card payment on inv-1 under the given reference. What is passed in
    // more is written last and so wins over these.
    const auto owned = [](const char* ref, Json more = Json::object()) {
        Json f{{"invoice_id", "inv-1"}, {"job_id", ""}, {"method", "CARD"}, {"our_ref", ref}};
        for (auto it = more.begin(); it != more.end(); ++it) f[it.key()] = it.value();
        return f;
    };
    // Three of the four rows must be passed over: the first has a slip but failed, the second has
    // no slip of this user, and the fourth comes after the third, which is the one expected.
    paymentRow("declined", owned("qw-a", {{"status", "failed"}}));
    paymentRow("noSlip", owned("qw-b"));
    paymentRow("terminal", owned("qw-c"));
    paymentRow("later", owned("qw-d"));
    await(payments->keepCardSlip("qw-a", {"DECLINED"}));
    await(payments->keepCardSlip("qw-c", {"first try"}));
    // A second slip under the same reference replaces the first, so "first try" must not turn up.
    // Leading spaces and blank lines are part of the slip's layout and are kept as they are.
    await(payments->keepCardSlip("qw-c", {"  KUNDENBELEG", "", "Summe EUR 10,00"}));
    await(payments->keepCardSlip("qw-d", {"LATER"}));
    await(payments->keepCardSlip("qw-e", {}));
    // Another user's slip under the reference of this user's payment without one.
    exec("INSERT INTO card_slips (user_id, our_ref, lines) VALUES ('someone-else', 'qw-b', '[\"NOT MINE\"]')");

    Json doc{{"id", "inv-1"}};
    await(payments->addCardDetails(doc, "inv-1"));
    EXPECT_EQ(doc, (Json{{"id", "inv-1"}, {"card_slip", {"  KUNDENBELEG", "", "Summe EUR 10,00"}}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM card_slips WHERE our_ref = 'qw-e'").at(0, 0).toInteger(), 0)
        << "no lines, no slip";

    // Nobody signed in: nothing is read or kept.
    FeatureRepo::Deps nobody;
    auto signedOut = makeClient();
    nobody.client = signedOut.get();
    nobody.database = db.get();
    const PaymentRepo outside(nobody);
    // A slip for qw-c is in the database, so the empty list is due to the missing user.
    EXPECT_EQ(await(outside.cardSlip("qw-c")), QStringList());
    await(outside.keepCardSlip("qw-f", {"LINE"}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM card_slips WHERE our_ref = 'qw-f'").at(0, 0).toInteger(), 0);
}

TEST_F(PaymentsTest, TheCardReaderConnectionIsTheUsersLiveSumUpRow) {
    auto connection = [&](const char* id, const char* user, const char* provider, SqlValue deletedAt) {
        exec("INSERT INTO payment_connections (id, user_id, provider, status, account_currency, deleted_at) VALUES "
             "(?, ?, ?, 'connected', 'EUR', ?)",
             {id, user, provider, deletedAt});
    };
    EXPECT_FALSE(await(payments->getConnection()).has_value());
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid for the whole call.
    connection("gone", userId.toUtf8().constData(), "sumup", "2026-01-01T00:00:00Z");
    connection("theirs", "someone-else", "sumup", SqlValue());
    connection("other", userId.toUtf8().constData(), "stripe", SqlValue());
    // Each of the three rows fails one condition: the first is deleted, the second belongs to
    // another user, the third is for another provider.
    EXPECT_FALSE(await(payments->getConnection()).has_value());
    connection("mine", userId.toUtf8().constData(), "sumup", SqlValue());
    const std::optional<PaymentConnectionsTableData> c = await(payments->getConnection());
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->id, "mine");
}

TEST_F(PaymentsTest, TheCardReaderStatusLookUpThroughTheStandIn) {
    seedTransaction(Json{{"our_ref", "r-paid"},
                         {"transaction_code", "T-1"},
                         {"status", "successful"},
                         {"amount", 12.5},
                         {"tip_amount", 1.5},
                         {"currency", "EUR"},
                         {"card_last4", "4242"},
                         {"card_brand", "VISA"}});
    // No status but marked retryable: the answer is "not found yet", which a caller may ask about
    // again.
    seedTransaction(Json{{"our_ref", "r-wait"}, {"retryable", true}});
    seedTransaction(Json{{"transaction_code", "LINK-7"}, {"status", "FAILED"}});
    // The amount is a string instead of a number. Such an answer is not trusted even though its
    // status says successful.
    seedTransaction(Json{{"our_ref", "r-bad"}, {"status", "SUCCESSFUL"}, {"amount", "12"}});
    dev::seedCardReaderTransaction(*server, "someone-else", Json{{"our_ref", "r-theirs"}, {"status", "SUCCESSFUL"}});

    // The status was seeded in lower case and comes back in upper case, and it still counts as
    // successful.
    const CardTransactionStatus paid = await(payments->verifyCardTransaction("r-paid"));
    EXPECT_TRUE(paid.found);
    EXPECT_TRUE(paid.successful);
    EXPECT_FALSE(paid.retryable);
    EXPECT_EQ(paid.statusText, "SUCCESSFUL");
    EXPECT_EQ(paid.amount, 12.5);
    EXPECT_EQ(paid.tipAmount, 1.5);
    EXPECT_EQ(paid.transactionCode, "T-1");
    EXPECT_EQ(paid.currency, "EUR");
    EXPECT_EQ(paid.cardLast4, "4242");
    EXPECT_EQ(paid.cardBrand, "VISA");

    // With an empty reference the transaction code alone finds the payment. A failed payment is
    // still found, and an amount that was not sent stays unset rather than becoming 0.
    const CardTransactionStatus byCode = await(payments->verifyCardTransaction("", QStringLiteral("LINK-7")));
    EXPECT_TRUE(byCode.found);
    EXPECT_FALSE(byCode.successful);
    EXPECT_EQ(byCode.statusText, "FAILED");
    EXPECT_EQ(byCode.amount, std::nullopt);

    EXPECT_EQ(await(payments->verifyCardTransaction("r-wait")), CardTransactionStatus::notFoundRetryable());
    EXPECT_EQ(await(payments->verifyCardTransaction("r-none")), CardTransactionStatus::notFoundFinal());
    // Another user's payment gives the same final answer as an unknown reference, so the result
    // does not tell that it exists.
    EXPECT_EQ(await(payments->verifyCardTransaction("r-theirs")), CardTransactionStatus::notFoundFinal());

    LogCapture log;
    // An unreadable answer and a server error do not reach the caller as failures. They become
    // "ask again", because neither says anything about whether the money was taken.
    EXPECT_EQ(await(payments->verifyCardTransaction("r-bad")), CardTransactionStatus::notFoundRetryable());
    failNext("functions/v1/sumup-oauth/verify", 500, "x", "boom");
    EXPECT_EQ(await(payments->verifyCardTransaction("r-paid")), CardTransactionStatus::notFoundRetryable());
    // One line for the unreadable answer and one for the server error; the look-ups before the
    // capture began are not counted.
    EXPECT_EQ(log.count("[PaymentRepo] verify error: "), 2);
}

}  // namespace
}  // namespace qw::paytest
