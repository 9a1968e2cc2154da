// Settling card payments and what follows, over the stand-in's card-reader
// verify function and the job repository: pending rows checked again, card
// results verified, payments by hand, the job closed once paid, its payment
// method aligned, and the history entries of payments.
#include "payments/payments_fixture.h"

#include "features/payments/payment_inflight.h"

namespace qw::paytest {
namespace {

// A created_at value that many days before now, at 86400 seconds a day, as UTC text. Widening to
// 64 bits before multiplying keeps large day counts from overflowing an int.
std::string daysAgo(int days) { return toUtcIso(Clock::now().addSeconds(-qint64(days) * 86400)).toStdString(); }

class SettlementTest : public PaymentsTest {
protected:
    // A pending card-reader attempt on job `job`.
    void pending(const QString& id, const char* job, Json fields) {
        // The defaults come first and the caller's fields are laid over them, so a case can also
        // blank or replace one, as the row "link" does with its provider.
        Json row{{"job_id", job}, {"status", "pending"}, {"method", "CARD"}, {"provider", "sumup"}};
        for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
        paymentRow(id, row);
    }
    // The document's "payment" history entries, as their details.
    std::vector<Json> documentHistoryOf(const QString& invoiceId) {
        std::vector<Json> out;
        // Ordered by rowid, so the entries come back in the order they were written and can be
        // compared as a list.
        const SqlResult h =
            query("SELECT details FROM invoice_history WHERE invoice_id = ? AND type = 'payment' ORDER BY rowid",
                  {invoiceId});
        for (int i = 0; i < h.rowCount(); ++i)
            out.push_back(Json::parse(h.value(i, u"details").toText().toStdString()));
        return out;
    }
};

// One run meets a row for each way a pending payment can go: confirmed, refunded, to be asked
// again, in the wrong currency, unknown, without a reference, of another provider, too old, or of
// another user. Only the first two change.
TEST_F(SettlementTest, PendingRowsResolvedThroughTheProvidersVerify) {
    job("j1", Json{{"status", "ACTIVE"}, {"price", 50.0}, {"payment_method", "CASH"}});
    job("j2", Json{{"status", "ACTIVE"}, {"price", 80.0}});
    // The row expects 50, but the provider will report 55 with a tip of 5; its figures replace
    // those of the row.
    pending("ok", "j1", Json{{"our_ref", "r-ok"}, {"amount", 50.0}});
    pending("refund", "j2", Json{{"our_ref", "r-refund"}, {"amount", 20.0}});
    pending("wait", "j2", Json{{"our_ref", "r-wait"}, {"amount", 20.0}});
    pending("usd", "j2", Json{{"our_ref", "r-usd"}, {"amount", 20.0}});
    // Has no reference of ours and an empty provider, only a provider reference with blanks around
    // it. No transaction is seeded for it, so it stays as it is.
    pending("link", "j2", Json{{"our_ref", ""}, {"provider_ref", " LINK-1 "}, {"provider", ""}, {"amount", 5.0}});
    // Both references are blank, so there is nothing to ask the provider about.
    pending("bare", "j2", Json{{"our_ref", ""}, {"provider_ref", "  "}});
    // Belongs to the terminal, so the card reader's verify cannot settle it.
    pending("terminal", "j2", Json{{"our_ref", "r-term"}, {"provider", "terminal_zvt"}});
    pending("old", "j2", Json{{"our_ref", "r-old"}, {"created_at", daysAgo(91)}});
    // Another user's row, with a successful transaction seeded under that user below; only its
    // owner keeps it from being settled.
    paymentRow(
        "theirs",
        Json{{"user_id", "someone-else"}, {"status", "pending"}, {"our_ref", "r-theirs"}, {"provider", "sumup"}});
    seedTransaction(Json{{"our_ref", "r-ok"},
                         {"transaction_code", "T-OK"},
                         {"status", "SUCCESSFUL"},
                         {"amount", 55.0},
                         {"tip_amount", 5.0},
                         {"currency", "EUR"},
                         {"card_last4", "4242"},
                         {"card_brand", "VISA"}});
    seedTransaction(Json{{"our_ref", "r-refund"}, {"transaction_code", "T-RF"}, {"status", "REFUNDED"}});
    // Gives no status, only the hint to ask again later, so its row must neither fail nor be
    // confirmed.
    seedTransaction(Json{{"our_ref", "r-wait"}, {"retryable", true}});
    seedTransaction(Json{{"our_ref", "r-usd"}, {"status", "SUCCESSFUL"}, {"amount", 20.0}, {"currency", "USD"}});
    // The provider knows this payment as successful, so age alone keeps its row out of the first
    // run.
    seedTransaction(Json{{"our_ref", "r-old"}, {"status", "SUCCESSFUL"}, {"amount", 7.0}, {"currency", "EUR"}});
    dev::seedCardReaderTransaction(*server, "someone-else", Json{{"our_ref", "r-theirs"}, {"status", "SUCCESSFUL"}});

    LogCapture log;
    PaymentCollection c = collection();
    const PendingResolution r = await(c.resolvePendingPayments());
    // Counts only money that came in. The refunded row is settled in the same run but appears
    // neither here nor among those still pending.
    EXPECT_EQ(r.resolved, 1);
    // The arrived amount is the full 55, tip included; the tip is taken off only when the job's
    // price is compared.
    EXPECT_EQ(r.arrived, (QList<ArrivedPayment>{{"j1", "ok", 55.0}}));
    EXPECT_EQ(r.stillPending, 2);  // the retryable one and the one in another currency

    const SqlResult ok = paymentRowOf("ok");
    EXPECT_EQ(ok.value(0, u"status").toText(), "confirmed");
    EXPECT_DOUBLE_EQ(ok.value(0, u"amount").toReal(), 55.0);
    EXPECT_DOUBLE_EQ(ok.value(0, u"tip_amount").toReal(), 5.0);
    EXPECT_EQ(ok.value(0, u"card_last4").toText(), "4242");
    EXPECT_EQ(ok.value(0, u"card_brand").toText(), "VISA");
    // The provider's transaction code is kept as its reference, so the payment can be found there
    // later.
    EXPECT_EQ(ok.value(0, u"provider_ref").toText(), "T-OK");
    // 55 less the tip of 5 covers the price of 50: the job is done and now a card job.
    EXPECT_EQ(jobStatus("j1"), "DONE");
    EXPECT_EQ(jobRow("j1").value(0, u"payment_method").toText(), "CARD");
    const std::vector<Json> paid = historyOf("j1", "payment");
    ASSERT_EQ(paid.size(), 1u);
    // The tip has a field of its own beside the full amount.
    EXPECT_EQ(paid[0], (Json{{"amount", 55.0}, {"method", "CARD"}, {"tip", 5.0}}));
    // The whole price was paid by card, so the job's method moves from CASH to CARD, and the
    // change gets its own entry.
    EXPECT_EQ(historyOf("j1", "payment_method_aligned"), (std::vector<Json>{Json{{"from", "CASH"}, {"to", "CARD"}}}));

    EXPECT_EQ(statusOf("refund"), "refunded");
    EXPECT_EQ(paymentRowOf("refund").value(0, u"provider_ref").toText(), "T-RF");
    // The provider sent no amount with the refund, so the entry uses the 20 from the row.
    EXPECT_EQ(historyOf("j2", "payment"),
              (std::vector<Json>{Json{{"amount", 20.0}, {"method", "CARD"}, {"refunded", true}}}));
    // A refund adds nothing towards the price of 80, so the job stays open.
    EXPECT_EQ(jobStatus("j2"), "ACTIVE");
    for (const char* id : {"wait", "usd", "link", "bare", "terminal", "old"}) EXPECT_EQ(statusOf(id), "pending") << id;
    // A success in another currency is not written, as its amount cannot be set against the price;
    // the row waits and one line is logged.
    EXPECT_EQ(log.count("[PaymentCollection] tutar bilinemedi — satır bekleyen kaldı: usd"), 1);
    EXPECT_EQ(statusOf("theirs"), "pending");

    // Old rows too, when asked: the 91-day-old payment arrives.
    const PendingResolution withOld = await(c.resolvePendingPayments(true));
    // Only the old row is new here. "ok" is no longer pending, so it is not reported a second
    // time, and "wait" and "usd" get the same answers as before.
    EXPECT_EQ(withOld.resolved, 1);
    EXPECT_EQ(withOld.arrived, (QList<ArrivedPayment>{{"j2", "old", 7.0}}));
    EXPECT_EQ(statusOf("old"), "confirmed");
}

// The app's word alone never confirms a payment: success without a transaction at the provider
// stays pending. It is enough to end one, though, as a cancelled attempt the provider does not
// know is stored as failed. The result for the caller and the stored status are not the same
// thing: a refund is reported as failed but stored as refunded, and a cancelled attempt is stored
// as failed.
TEST_F(SettlementTest, ACardResultIsVerifiedBeforeTheRowIsSettled) {
    // The price is well above the single confirmed 30, so the job stays open through all the
    // cases.
    job("j1", Json{{"status", "ACTIVE"}, {"price", 100.0}});
    struct Case {
        const char* name;
        PaymentReturnMap map;
        Json seeded;  // null: the provider does not know the transaction
        PaymentResult result;
        const char* status;
    } cases[] = {
        {"paid",
         {{"smp-status", "success"}, {"smp-tx-code", "APP-1"}},
         Json{{"status", "SUCCESSFUL"}, {"amount", 30.0}},
         PaymentResult::success,
         "confirmed"},
        {"success not known yet", {{"smp-status", "success"}}, nullptr, PaymentResult::unknown, "pending"},
        {"cancelled in the app",
         {{"smp-status", "failed"}, {"smp-failure-cause", "transaction-cancelled"}},
         Json{{"status", "CANCELED"}},
         PaymentResult::cancelled,
         "failed"},
        {"failed", {{"smp-status", "failed"}}, Json{{"status", "FAILED"}}, PaymentResult::failed, "failed"},
        {"cancelled, unknown to the provider",
         {{"smp-status", "cancelled"}},
         nullptr,
         PaymentResult::cancelled,
         "failed"},
        {"refunded",
         {{"smp-status", "success"}},
         Json{{"status", "REFUNDED"}, {"transaction_code", "RF-1"}},
         PaymentResult::failed,
         "refunded"},
        {"another currency",
         {{"smp-status", "success"}},
         Json{{"status", "SUCCESSFUL"}, {"currency", "GBP"}},
         PaymentResult::unknown,
         "pending"},
    };
    // Gives each case its own row and reference. The checks after the loop rely on this numbering:
    // p1 is the paid case and p6 the refunded one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("p%1").arg(++n);
        const QString ref = QStringLiteral("r-%1").arg(n);
        pending(id, "j1", Json{{"our_ref", ref.toStdString()}, {"amount", 30.0}});
        // For a null case nothing is seeded, which is how the provider comes not to know the
        // transaction.
        if (!c.seeded.is_null()) {
            Json tx = c.seeded;
            tx["our_ref"] = ref.toStdString();
            seedTransaction(tx);
        }
        // Sets the in-flight marker before each case, so the check below shows that it is cleared
        // for every outcome, even when the row stays pending.
        prefs->setValue(kPaymentInflightKey, "{}");
        PaymentReturnMap map = c.map;
        // The reference is made in the loop, so it is added to a copy of the case's map, as the
        // app would send it back.
        map.insert("foreign-tx-id", ref);
        EXPECT_EQ(await(collection().verifyReturn(ref, map, id)), c.result);
        EXPECT_EQ(statusOf(id), c.status);
        EXPECT_FALSE(prefs->contains(kPaymentInflightKey));
    }
    // The confirmed one carries the app's code, the provider having sent none.
    EXPECT_EQ(paymentRowOf("p1").value(0, u"provider_ref").toText(), "APP-1");
    // Here the provider did send a code, and that one is stored.
    EXPECT_EQ(paymentRowOf("p6").value(0, u"provider_ref").toText(), "RF-1");
    // History entries for the confirmed and the refunded rows only.
    const std::vector<Json> entries = historyOf("j1", "payment");
    ASSERT_EQ(entries.size(), 2u);
    // The entries stand in the order of the cases: the confirmed payment first, without a
    // "refunded" field, then the refund.
    EXPECT_FALSE(entries[0].contains("refunded"));
    EXPECT_EQ(entries[1]["refunded"], true);
    EXPECT_EQ(jobStatus("j1"), "ACTIVE");  // 30 of 100
}

// The job's method follows the one with the larger sum, and the job closes when the price is
// reached. After 40 in cash and 30 by card, cash leads and 20 of the 90 are missing; the last 20
// bring card to 50 against 40 and the total to 90.
TEST_F(SettlementTest, PaymentsByHandCloseTheJobAndAlignItsMethod) {
    job("j1", Json{{"status", "PENDING"}, {"price", 90.0}, {"payment_method", "cash"}});
    PaymentCollection c = collection();
    await(c.recordManualPayment("EUR", "j1", PaymentMethod::cash, 40));
    await(c.recordManualPayment("EUR", "j1", PaymentMethod::card, 30));
    EXPECT_EQ(jobStatus("j1"), "PENDING");
    EXPECT_EQ(jobRow("j1").value(0, u"payment_method").toText(), "cash");  // CASH already, by letter case
    // Since the stored "cash" already means CASH, nothing is rewritten and no entry is made.
    EXPECT_TRUE(historyOf("j1", "payment_method_aligned").empty());
    await(c.recordManualPayment("EUR", "j1", PaymentMethod::card, 20, QStringLiteral("rest")));
    EXPECT_EQ(jobRow("j1").value(0, u"payment_method").toText(), "CARD");
    // The old method is written in its stored form, in capitals, although the job held it in small
    // letters.
    EXPECT_EQ(historyOf("j1", "payment_method_aligned"), (std::vector<Json>{Json{{"from", "CASH"}, {"to", "CARD"}}}));
    EXPECT_EQ(jobStatus("j1"), "DONE");  // through ACTIVE
    const std::vector<Json> paid = historyOf("j1", "payment");
    ASSERT_EQ(paid.size(), 3u);
    // The note "rest" is not part of the entry, and without a tip there is no tip field.
    EXPECT_EQ(paid[2], (Json{{"amount", 20.0}, {"method", "CARD"}}));
    // Sends the queued changes to the server; the two checks that follow look at its rows, so they
    // have to come after this.
    drain();
    EXPECT_EQ((*serverRow("jobs", "j1"))["status"], "DONE");
    EXPECT_EQ(serverRows("job_payments").size(), 3u);

    // Equal sums: the method met first wins; a job of price 0 is paid by anything.
    job("j2", Json{{"status", "ACTIVE"}, {"price", 0.0}, {"payment_method", "CARD"}});
    paymentRow("cash50", Json{{"job_id", "j2"}, {"amount", 50.0}});
    paymentRow("card50", Json{{"job_id", "j2"}, {"amount", 50.0}, {"method", "card"}});
    // Called with the card row, yet the job ends up as CASH: all the job's payments are weighed,
    // not just the one named. The price of 0 leaves nothing open, so the job is closed as well.
    await(c.closeJobOfPayment("card50"));
    EXPECT_EQ(jobRow("j2").value(0, u"payment_method").toText(), "CASH");
    EXPECT_EQ(jobStatus("j2"), "DONE");
}

TEST_F(SettlementTest, HistoryGoesToTheOwnerOfSettledRowsOnly) {
    job("j1", Json{{"status", "ACTIVE"}, {"price", 10.0}});
    paymentRow("pending", Json{{"status", "pending"}});
    paymentRow("failed", Json{{"status", "failed"}, {"method", "CARD"}});
    // A tip of 0 is treated like none, so the entry expected below has no tip field. The amount of
    // 10 and the method CASH come from the fixture's defaults.
    paymentRow("doc", Json{{"job_id", ""}, {"invoice_id", "inv-1"}, {"tip_amount", 0.0}});
    // Has neither a job nor a document, so there is no history it could be written to.
    paymentRow("nowhere", Json{{"job_id", ""}});
    paymentRow("theirs", Json{{"user_id", "someone-else"}});
    PaymentCollection c = collection();
    // Six calls, two entries: the pending row is not settled, "nowhere" has no owner, "theirs" is
    // another user's and "missing" does not exist. These four are passed over without an error.
    for (const char* id : {"pending", "failed", "doc", "nowhere", "theirs", "missing"})
        await(c.writePaymentHistory(id));
    EXPECT_EQ(historyOf("j1", "payment"),
              (std::vector<Json>{Json{{"amount", 10.0}, {"method", "CARD"}, {"failed", true}}}));
    EXPECT_EQ(documentHistoryOf("inv-1"), (std::vector<Json>{Json{{"amount", 10.0}, {"method", "CASH"}}}));
    // Counts the entries of all documents, so one written under an empty document id would show up
    // here.
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history").at(0, 0).toInteger(), 1);

    // Another user's payment never closes the signed-in user's job of the same id.
    exec("UPDATE jobs SET price = 0");
    await(c.closeJobOfPayment("theirs"));
    EXPECT_EQ(jobStatus("j1"), "ACTIVE");
}

// The provider's amount wins when there is one: the row says 23, but the confirmed entry shows 25
// with a tip of 2. The refund comes without an amount, so its entry keeps the 23. While the
// attempt is pending, nothing is written.
TEST_F(SettlementTest, ADocumentsCardPaymentIsWrittenOnTheDocumentsHistory) {
    // A counter sale's card attempt: the row belongs to the document, not to a job.
    struct Case {
        const char* name;
        Json seeded;  // the provider's answer for the attempt; null: it does not know it
        const char* status;
        Json entry;  // the document's "payment" entry; null: none
    } cases[] = {
        {"confirmed", Json{{"status", "SUCCESSFUL"}, {"amount", 25.0}, {"tip_amount", 2.0}, {"currency", "EUR"}},
         "confirmed", Json{{"amount", 25.0}, {"method", "CARD"}, {"tip", 2.0}}},
        {"refunded", Json{{"status", "REFUNDED"}, {"transaction_code", "RF-9"}}, "refunded",
         Json{{"amount", 23.0}, {"method", "CARD"}, {"refunded", true}}},
        {"pending", nullptr, "pending", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("d%1").arg(++n);
        const QString invoice = QStringLiteral("inv-%1").arg(n);
        const QString ref = QStringLiteral("r-d%1").arg(n);
        // The empty job id together with an invoice id is what makes the row the document's.
        paymentRow(id, Json{{"job_id", ""},
                            {"invoice_id", invoice.toStdString()},
                            {"status", "pending"},
                            {"method", "CARD"},
                            {"provider", "sumup"},
                            {"our_ref", ref.toStdString()},
                            {"amount", 23.0}});
        if (!c.seeded.is_null()) {
            Json tx = c.seeded;
            tx["our_ref"] = ref.toStdString();
            seedTransaction(tx);
        }
        // Made anew for each case, so the count below covers this case only.
        LogCapture log;
        // The returned result is not looked at here; the stored status and the document's history
        // are what this test is about.
        await(collection().verifyReturn(ref, PaymentReturnMap{{"smp-status", "success"}, {"foreign-tx-id", ref}}, id));
        EXPECT_EQ(statusOf(id), c.status);
        // A null entry stands for an empty history, not for an entry that holds null.
        EXPECT_EQ(documentHistoryOf(invoice), c.entry.is_null() ? std::vector<Json>{} : std::vector<Json>{c.entry});
        EXPECT_EQ(log.count("[PaymentCollection] tarihçe yazılamadı"), 0);
    }
    // A failed document row gets its entry too.
    paymentRow("dfail", Json{{"job_id", ""}, {"invoice_id", "inv-f"}, {"status", "failed"}, {"method", "CARD"}});
    // The row is already failed, so the history is written directly, without a verification.
    await(collection().writePaymentHistory("dfail"));
    EXPECT_EQ(documentHistoryOf("inv-f"),
              (std::vector<Json>{Json{{"amount", 10.0}, {"method", "CARD"}, {"failed", true}}}));
}

TEST_F(SettlementTest, ALinkCodeKeepsTheRowPendingWithItsReference) {
    // Offline, the change stays in the queue, where the test can look at it.
    state = ConnectivityState::offline;
    paymentRow("p", Json{{"status", "pending"}});
    PaymentCollection c = collection();
    await(c.markPendingWithReference("p", "   "));
    // A blank reference is ignored altogether: nothing is written, so nothing is queued.
    EXPECT_TRUE(queue().empty());
    await(c.markPendingWithReference("p", "  L-42 "));
    EXPECT_EQ(statusOf("p"), "pending");
    EXPECT_EQ(paymentRowOf("p").value(0, u"provider_ref").toText(), "L-42");
    // The queued change carries the trimmed reference too, so the server will get the same value
    // as the local row.
    EXPECT_EQ(queuedPayload("UPDATE", "p")["provider_ref"], "L-42");
}

TEST_F(SettlementTest, ACollectionForAStoredProviderKey) {
    // Up to here the test has set neither a terminal nor an affiliate key, so there is no
    // collection for either provider, and the result is empty instead of an error.
    EXPECT_FALSE(await(PaymentCollection::collectionForProvider(*repo, *payments, QStringLiteral("terminal_zvt"))));
    EXPECT_FALSE(await(PaymentCollection::collectionForProvider(*repo, *payments, std::nullopt)));
    PaymentGate::resetInstance(gateDeps());
    setConfig("SUMUP_AFFILIATE_KEY", "aff-1");
    // A blank provider key stands for the card reader.
    const std::optional<PaymentCollection> reader =
        await(PaymentCollection::collectionForProvider(*repo, *payments, QStringLiteral("  ")));
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->provider()->providerKey(), "sumup");
    // The affiliate key reaches the provider from the configuration set above.
    EXPECT_EQ(static_cast<SumUpProvider*>(reader->provider().get())->affiliateKey(), "aff-1");

    TerminalConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = 20007;
    // Saved before the signal is connected, so the counter below sees only what asking for the
    // collection sets off.
    await(saveTerminalConfig(config));
    int changes = 0;
    QObject::connect(&TerminalState::instance(), &TerminalState::currentChanged, [&] { ++changes; });
    const std::optional<PaymentCollection> terminal =
        await(PaymentCollection::collectionForProvider(*repo, *payments, QStringLiteral("terminal_zvt")));
    ASSERT_TRUE(terminal.has_value());
    EXPECT_EQ(terminal->provider()->providerKey(), "terminal_zvt");
    EXPECT_EQ(changes, 1);  // the settings were read again
}

}  // namespace
}  // namespace qw::paytest
