// Payments on the loopback terminal, one scenario each: what the provider publishes, what it
// remembers, what the terminal saw on the wire, and the connection test's words.
#include "core/log.h"
#include "features/payments/terminal/terminal_texts.h"
#include "payments/terminal_fixture.h"

namespace qw::test {
namespace {

using zvtsim::Outcome;
using zvtsim::Phase;
using zvtsim::Writes;

// The scenarios share one pattern: a Script set on `sim` before connecting decides how the
// simulated terminal behaves, the payment runs, and the test then compares two sides, the
// published map and the frames that `sim` recorded.
class TerminalPayment : public TerminalFixture {
protected:
    // `endsAt` is the reading of the manual clock at which the result has to be published, counted
    // from zero at the start of the scenario.
    void silenceAbortsBeforeLoggingOff(Outcome outcome, std::chrono::milliseconds endsAt);
    // Every message the terminal sent was acknowledged, and it saw nothing it would refuse.
    void expectCleanDialogue() {
        // Polling for outstanding acknowledgements comes first, so that `problems()` is read only
        // once the exchange has settled.
        EXPECT_TRUE(waitUntil([this] { return sim.awaitingAck() == 0; })) << sim.awaitingAck();
        EXPECT_EQ(sim.problems(), QStringList());
    }
};

TEST_F(TerminalPayment, ApprovedPaymentPublishesItsFiguresAndLooksUpWithTheTip) {
    zvtsim::Script s;
    // The terminal charges 1250 cents although 12.00 is requested below. The two figures differ on
    // purpose, so a result that echoed the request instead of the terminal's amount would show up.
    s.charged = 1250;
    sim.setScript(s);
    const PaymentReturnMap m = pay(config(), request(12.00));
    EXPECT_EQ(m.value("foreign-tx-id"), "qw-job00001-1700000000000");
    EXPECT_EQ(m.value("zvt-kind"), "basarili");
    EXPECT_EQ(m.value("zvt-code"), "0");
    EXPECT_EQ(m.value("zvt-detail"), "ok");
    EXPECT_EQ(m.value("zvt-decimals"), "2");
    EXPECT_EQ(m.value("zvt-amount"), "1250");
    EXPECT_EQ(m.value("zvt-trace"), "4711");
    EXPECT_EQ(m.value("zvt-tid"), "52500123");
    EXPECT_EQ(m.value("zvt-receipt"), "42");
    EXPECT_EQ(m.value("zvt-card"), "Debit Mastercard");
    EXPECT_FALSE(m.contains("zvt-text"));
    EXPECT_EQ(sources.back(), PaymentReturnSource::terminal);
    EXPECT_EQ(sim.requestedAmount(), 1200);
    EXPECT_EQ(sim.requestedCurrency(), 978);

    // This provider is built after the payment ended, so the lookup below can only succeed if the
    // outcome is kept outside the provider object.
    TerminalProvider provider(config());
    EXPECT_EQ(provider.parseReturn(m).result, PaymentResult::success);
    const CardTransactionStatus st = await(provider.checkStatus("qw-job00001-1700000000000", std::nullopt));
    EXPECT_TRUE(st.found && st.successful);
    // 1250 with two decimals is 12.50, and the tip is the charged amount less the requested one:
    // 12.50 - 12.00 = 0.50. Both values are exact in binary, so plain equality works on them.
    EXPECT_EQ(st.amount, 12.5);
    EXPECT_EQ(st.tipAmount, 0.5);
    EXPECT_EQ(st.transactionCode, "4711");
    expectCleanDialogue();
    // State back at idle.
    TerminalState& state = TerminalState::instance();
    EXPECT_FALSE(state.busy());
    EXPECT_FALSE(state.activeSession());
    EXPECT_FALSE(state.status());
}

TEST_F(TerminalPayment, TheExactBytesOfOneApprovedPayment) {
    TerminalConfig c = config();
    // Six different digits make their order visible on the wire: they go out packed two to a byte,
    // as 12 34 56.
    c.password = 123456;
    pay(c, request(12.5));
    // The log-off is the last thing sent and may follow the published result, so the bytes are
    // compared only after the connection has closed.
    ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    // The third byte of a command counts what follows it. Registration has 06: three password
    // bytes, one config byte, two currency bytes. Authorization has 0A, ten: a tag, six amount
    // bytes (1250 as twelve packed digits), a tag and two currency bytes. Any added or reordered
    // field breaks this comparison.
    const QString want =
        // registration with password, "terminal prints" and EUR; the completion's acknowledgement
        "06 00 06 12 34 56 18 09 78 80 00 00 "
        // authorization of 12.50 EUR
        "06 01 0A 04 00 00 00 00 12 50 49 09 78 "
        // three intermediate states, the status information and the completion
        "80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 "
        // log-off
        "06 02 00";
    EXPECT_EQ(zvtHexText(sim.receivedBytes()), want);
    expectCleanDialogue();
}

TEST_F(TerminalPayment, PrintLinesAreAskedForWhenTheTerminalDoesNotPrint) {
    zvtsim::Script s;
    // 300 does not fit in a single length byte, which is what forces the long form.
    s.printBlockBytes = 300;  // a print block in the long length form as well
    sim.setScript(s);
    const PaymentReturnMap m = pay(config(false), request());
    EXPECT_EQ(m.value("zvt-kind"), "basarili");
    // Compared with the 18 sent when the terminal prints, 0x9A has the bits 0x80 and 0x02 added:
    // 0x18 + 0x82 = 0x9A.
    EXPECT_EQ(sim.configByte(), 0x9A);
    // The last acknowledgement may still be on its way when the payment returns.
    expectCleanDialogue();
    // Three print lines and the block, each acknowledged, on top of the approval's five.
    EXPECT_EQ(sim.acknowledged(), 1 + 5 + 3 + 1);
}

TEST_F(TerminalPayment, TheTerminalsWritesCutAnyWayGiveTheSameResult) {
    // Message borders need not match read borders: one round delivers a message in single bytes,
    // the other delivers several messages in one piece. The reader has to buffer the first and
    // split the second.
    for (Writes w : {Writes::byteByByte, Writes::coalesced}) {
        zvtsim::Script s;
        s.writes = w;
        sim.setScript(s);
        // Each round pays under its own reference, so a result remembered from the first round
        // cannot stand in for the second.
        const PaymentReturnMap m = pay(
            config(false), request(3.2, w == Writes::coalesced ? QStringLiteral("ref-c") : QStringLiteral("ref-b")));
        EXPECT_EQ(m.value("zvt-kind"), "basarili") << int(w);
        // The script sets no charged amount here, and the terminal then reports the requested one:
        // 3.20 becomes 320.
        EXPECT_EQ(m.value("zvt-amount"), "320") << int(w);
        expectCleanDialogue();
        ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    }
}

TEST_F(TerminalPayment, DeclinesEndFailedWithTheirKey) {
    // Declines arrive in two ways, as a result code in the status information or as an abort. Code
    // 0x05 appears with both and has to lead to the same key.
    struct Row {
        Outcome outcome;
        int code;
        const char* key;
    } rows[] = {{Outcome::declineStatus, 0x71, "terminal.fail_insufficient"},
                {Outcome::declineStatus, 0x05, "terminal.fail_declined"},
                {Outcome::declineAbort, 0x05, "terminal.fail_declined"},
                {Outcome::declineAbort, 0x78, "terminal.fail_expired"},
                // A blocked card is a decline, not a technical failure.
                {Outcome::declineStatus, 0x6E, "terminal.fail_card_blocked"}};
    int n = 0;
    for (const Row& r : rows) {
        zvtsim::Script s;
        s.outcome = r.outcome;
        s.declineCode = r.code;
        sim.setScript(s);
        const PaymentReturnMap m = pay(config(), request(5, QStringLiteral("decline-%1").arg(++n)));
        EXPECT_EQ(m.value("zvt-kind"), "reddedildi") << r.key;
        // The code is published in decimal, so 0x71 reads "113" in the map.
        EXPECT_EQ(m.value("zvt-code"), QString::number(r.code));
        EXPECT_EQ(TerminalProvider(config()).parseReturn(m).result, PaymentResult::failed);
        // The key for the user's text is derived from the published map alone, so the map has to
        // carry the kind and code it needs.
        EXPECT_EQ(terminalFailureKey(m), QString::fromLatin1(r.key));
        expectCleanDialogue();
        // The next round replaces the script, so the previous session has to be gone first;
        // otherwise its log-off could run under the new script.
        ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    }
}

// A terminal silent for a whole message wait may still be taking the card: it is told to stop
// before the register logs off, and its answer (or the grace after the abort) ends the attempt.
void TerminalPayment::silenceAbortsBeforeLoggingOff(Outcome outcome, std::chrono::milliseconds endsAt) {
    // With this source time moves only through `advance`, so long waits cost no real time and the
    // moment of each event can be checked to the millisecond.
    ManualTimerSource manual;
    timers = &manual;
    resetState();
    zvtsim::Script s;
    s.outcome = outcome;
    sim.setScript(s);
    TerminalProvider provider(config());
    // `start` answers as soon as the attempt is accepted. The outcome arrives later through
    // `published`, which leaves the test free to move the clock in between.
    ASSERT_TRUE(await(provider.start(request())));
    // The authorization has gone out and was acknowledged; now nothing comes.
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0x01).isEmpty(); }));
    // Seeing the frame at the terminal does not mean the client has read the acknowledgement. This
    // gives it a turn to do so before the clock jumps.
    QCoreApplication::processEvents();
    // The wait is approached in two steps, one millisecond short and then the last one, which
    // catches an abort that fires early as well as one that fires late.
    manual.advance(ZvtClient::kTransactionWait - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(sim.framesOf(0x06, 0xB0).isEmpty()) << "no abort before the wait is over";
    manual.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0xB0).isEmpty(); }));
    // If the terminal answers the abort, `endsAt` equals the wait and the clock must not move
    // again. Otherwise the remainder, `endsAt` minus the wait, is the grace to let pass.
    if (endsAt > ZvtClient::kTransactionWait) {
        EXPECT_TRUE(sim.framesOf(0x06, 0x02).isEmpty()) << "the abort comes before the log-off";
        QCoreApplication::processEvents();
        EXPECT_TRUE(published.isEmpty()) << "the grace after the abort is waited for";
        manual.advance(endsAt - ZvtClient::kTransactionWait);
    }
    ASSERT_TRUE(waitUntil([this] { return !published.isEmpty(); }));
    // Real time spent in `waitUntil` does not count here, so the equality shows that no further
    // wait was needed for the result.
    EXPECT_EQ(manual.now(), endsAt);
    // The outcome is unknown and not failed: the authorization was delivered and nothing came back
    // to tell whether the card was charged.
    EXPECT_EQ(published.back().value("zvt-kind"), "unknown");
    EXPECT_EQ(published.back().value("zvt-detail"), "zamanAsimi");
    EXPECT_EQ(terminalFailureKey(published.back()), "terminal.fail_unknown");
    // Neither the passing grace nor the log-off may trigger a second abort.
    EXPECT_EQ(sim.framesOf(0x06, 0xB0).size(), 1);
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0x02).isEmpty(); }));
    // Log-off waits one second for an answer a silent terminal may never give.
    manual.advance(ZvtClient::kLogOffWait);
    ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
}

TEST_F(TerminalPayment, SilenceInTheTransactionAbortsAndTheAnsweredAbortEndsIt) {
    // An answered abort ends the attempt at once, so nothing is added to the transaction wait.
    silenceAbortsBeforeLoggingOff(Outcome::waitForAbort, ZvtClient::kTransactionWait);
}

TEST_F(TerminalPayment, SilenceInTheTransactionAbortsAndAStillSilentTerminalEndsAfterTheGrace) {
    // This terminal ignores the abort too, so the end moves back by the full grace.
    silenceAbortsBeforeLoggingOff(Outcome::silence, ZvtClient::kTransactionWait + ZvtClient::kAbortGrace);
}

TEST_F(TerminalPayment, ATerminalThatKeepsReportingIsAbortedAtTheOverallLimit) {
    ManualTimerSource manual;
    timers = &manual;
    resetState();
    zvtsim::Script s;
    s.outcome = Outcome::waitForAbort;
    sim.setScript(s);
    TerminalProvider provider(config());
    ASSERT_TRUE(await(provider.start(request())));
    // The registration's completion and the first "insert card" are acknowledged.
    ASSERT_TRUE(waitUntil([this] { return sim.acknowledged() == 2; }));
    const auto step = std::chrono::milliseconds(200);
    // The attempt should end at the limit. Twice the limit is the bound that stops the loop if it
    // does not end at all.
    while (published.isEmpty() && manual.now() < 2 * ZvtClient::kTransactionLimit) {
        const int acked = sim.acknowledged();
        // Each report restarts the wait for the next message, so that wait does not run out and
        // only the overall limit can end the attempt.
        sim.push(zvtsim::simFrame(0x04, 0xFF, QByteArray(1, char(0x0A))));
        // The clock moves only after the report was acknowledged; otherwise reports could pile up
        // unread while time runs. The second condition covers an attempt that ended in the
        // meantime and acknowledges nothing more.
        ASSERT_TRUE(waitUntil([&] { return sim.acknowledged() > acked || !published.isEmpty(); }));
        // The limit has to be a whole multiple of this step. The test for equality below and the
        // check after the loop both rely on the clock landing exactly on it.
        manual.advance(step);
        // At the limit the abort goes out, the terminal answers it and the attempt ends.
        if (manual.now() == ZvtClient::kTransactionLimit) {
            ASSERT_TRUE(waitUntil([this] { return !published.isEmpty(); }));
        }
    }
    EXPECT_EQ(manual.now(), ZvtClient::kTransactionLimit);
    EXPECT_EQ(published.back().value("zvt-kind"), "unknown");
    EXPECT_EQ(published.back().value("zvt-detail"), "zamanAsimi");
    EXPECT_EQ(terminalFailureKey(published.back()), "terminal.fail_unknown");
    EXPECT_EQ(sim.framesOf(0x06, 0xB0).size(), 1);
    // The terminal's answer to the abort was acknowledged, then the register logged off.
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0x02).isEmpty(); }));
    expectCleanDialogue();
}

TEST_F(TerminalPayment, ADroppedConnectionIsUnreachableBeforeRegistrationUnknownAfter) {
    // What separates the rows is whether an authorization can have gone out. During registration
    // no card can have been charged, so the terminal counts as unreachable; during the transaction
    // that is no longer certain.
    struct Row {
        Phase at;
        const char* kind;
        bool unreachable;
    } rows[] = {{Phase::registration, "baglanti", true}, {Phase::transaction, "unknown", false}};
    int n = 0;
    for (const Row& r : rows) {
        zvtsim::Script s;
        s.outcome = Outcome::drop;
        s.dropAt = r.at;
        sim.setScript(s);
        const PaymentReturnMap m = pay(config(), request(5, QStringLiteral("drop-%1").arg(++n)));
        EXPECT_EQ(m.value("zvt-kind"), r.kind);
        // The detail is the same in both rows, so code that has to tell them apart must look at
        // the kind.
        EXPECT_EQ(m.value("zvt-detail"), "baglantiKesildi");
        EXPECT_EQ(isTerminalUnreachable(m), r.unreachable);
        ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    }
}

TEST_F(TerminalPayment, RefusalsAreUnreachableAtRegistrationTechnicalAtAuthorization) {
    struct Row {
        Outcome outcome;
        const char* kind;
    } rows[] = {{Outcome::refuseRegistration, "baglanti"}, {Outcome::refuseAuthorization, "teknik"}};
    int n = 0;
    for (const Row& r : rows) {
        zvtsim::Script s;
        s.outcome = r.outcome;
        sim.setScript(s);
        const PaymentReturnMap m = pay(config(), request(5, QStringLiteral("refuse-%1").arg(++n)));
        EXPECT_EQ(m.value("zvt-kind"), r.kind);
        // Here "reddedildi" is the detail and means that the terminal refused the command. In a
        // declined payment the same word is the kind, so the two fields must not be mixed up.
        EXPECT_EQ(m.value("zvt-detail"), "reddedildi");
        ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    }
}

TEST_F(TerminalPayment, NobodyListeningIsUnreachableAfterTwoAttempts) {
    ManualTimerSource manual;
    timers = &manual;
    resetState();
    TerminalConfig c = config();
    c.port = unusedLoopbackPort();
    QStringList lines;
    // The sink writes to the local `lines` by reference and therefore has to be taken out again
    // before the test returns.
    log::setSink([&](const QString& l) { lines << l; });
    TerminalProvider provider(c);
    ASSERT_TRUE(await(provider.start(request())));
    // The log line marks the end of the first attempt. The clock stands still until then, so the
    // retry cannot have started yet.
    ASSERT_TRUE(waitUntil([&] { return lines.filter("deneme 1").size() == 1; }));
    EXPECT_TRUE(published.isEmpty()) << "the second attempt waits 500 ms";
    manual.advance(TerminalProvider::kRetryPause);
    ASSERT_TRUE(waitUntil([this] { return !published.isEmpty(); }));
    log::setSink({});
    EXPECT_EQ(lines.filter("[Terminal] bağlanamadı (deneme 2): ").size(), 1);
    EXPECT_EQ(published.back().value("zvt-kind"), "baglanti");
    EXPECT_EQ(published.back().value("zvt-detail"), "baglanamadi");
}

TEST_F(TerminalPayment, AStartWhileBusyAnswersFalseAndTheTerminalSeesOneConnection) {
    zvtsim::Script s;
    s.outcome = Outcome::waitForAbort;
    sim.setScript(s);
    TerminalProvider provider(config());
    ASSERT_TRUE(await(provider.start(request(5, QStringLiteral("first")))));
    // Waiting for this status makes sure the first payment is well into its transaction when the
    // second start is tried.
    ASSERT_TRUE(waitUntil([] { return TerminalState::instance().status() == ZvtAraDurum::kartBekleniyor; }));
    EXPECT_FALSE(await(provider.start(request(6, QStringLiteral("second")))));
    // The reachability check stays away from a terminal that is taking a payment.
    EXPECT_FALSE(await(provider.probe()));
    // `reachabilityCheck()` returns a function that starts the check, hence the two pairs of
    // parentheses.
    EXPECT_FALSE(await(provider.reachabilityCheck()()));
    // A connection opened by mistake would need a turn of the event loop to reach the terminal.
    // Without this the count below could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(sim.connections(), 1);
    cancelActiveTerminalPayment();
    ASSERT_TRUE(waitUntil([this] { return !published.isEmpty(); }));
    EXPECT_EQ(published.size(), 1);
    // The refused start publishes nothing of its own; the one result belongs to the payment that
    // was running.
    EXPECT_EQ(published.back().value("foreign-tx-id"), "first");
    EXPECT_EQ(published.back().value("zvt-kind"), "iptal");
    EXPECT_EQ(sim.problems(), QStringList());
}

TEST_F(TerminalPayment, ProbeOpensAndClosesWithoutAMessage) {
    TerminalProvider provider(config());
    EXPECT_TRUE(await(provider.probe()));
    ASSERT_TRUE(waitUntil([this] { return sim.connections() == 1 && sim.openConnections() == 0; }));
    // A probe consists of the TCP connection alone: no registration is sent, hence no log-off
    // either.
    EXPECT_EQ(sim.receivedBytes(), QByteArray());
    cancelActiveTerminalPayment();  // nothing runs: nothing happens
    EXPECT_EQ(sim.connections(), 1);

    ManualTimerSource manual;
    timers = &manual;
    resetState();
    TerminalConfig nowhere = config();
    nowhere.port = unusedLoopbackPort();
    std::optional<bool> reached;
    // `await` would block the test until the probe ends, yet the probe needs the test to move the
    // clock. A coroutine keeps it running alongside. Its captures live in the lambda, so `probing`
    // has to outlive `running`.
    auto probing = [&]() -> QCoro::Task<void> {
        // The provider is a temporary that is gone before the `co_await`, so the task has to
        // finish without it.
        auto p = TerminalProvider(nowhere).probe();
        reached = co_await std::move(p);
    };
    QCoro::Task<void> running = probing();
    // The clock may move only once the pause timer exists; an earlier advance would pass before
    // the timer was set, and the retry would still be waiting.
    ASSERT_TRUE(waitUntil([&] { return manual.activeCount(TerminalProvider::kRetryPause) == 1; }));
    manual.advance(TerminalProvider::kRetryPause);
    ASSERT_TRUE(waitUntil([&] { return reached.has_value(); }));
    EXPECT_FALSE(*reached);
}

TEST_F(TerminalPayment, TheConnectionTestsWords) {
    struct Row {
        const char* name;
        Outcome outcome;
        // An empty optional means the test succeeded; a word names what went wrong and is turned
        // into a text key separately.
        std::optional<QString> word;
        const char* key;
    } rows[] = {
        {"answered", Outcome::approve, std::nullopt, ""},
        {"refused", Outcome::refuseRegistration, "reddedildi", "terminal.err_rejected"},
        {"an unexpected reply", Outcome::unexpectedReply, "protokol", "terminal.err_protocol"},
        {"gone during the registration", Outcome::drop, "baglantiKesildi", "terminal.err_disconnected"},
    };
    for (const Row& r : rows) {
        zvtsim::Script s;
        s.outcome = r.outcome;
        // Set for every row, but it matters only to the one that drops the connection.
        s.dropAt = Phase::registration;
        sim.setScript(s);
        EXPECT_EQ(await(testTerminalConnection(config())), r.word) << r.name;
        if (r.word) {
            EXPECT_EQ(terminalTestErrorKey(*r.word), QString::fromLatin1(r.key)) << r.name;
        }
        ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; })) << r.name;
    }
    // The test registers without a currency, in the form the config asks for.
    const QList<zvtsim::Frame> registrations = sim.framesOf(0x06, 0x00);
    ASSERT_FALSE(registrations.isEmpty());
    // The length is 04: three password bytes and one config byte. A payment's registration has 06
    // because two currency bytes follow.
    EXPECT_EQ(zvtHexText(registrations.front().raw), "06 00 04 00 00 00 18");
    // Every session still open at the end logs off: not the one whose terminal went away.
    EXPECT_EQ(sim.framesOf(0x06, 0x02).size(), 3);

    TerminalConfig nowhere = config();
    nowhere.port = unusedLoopbackPort();
    EXPECT_EQ(await(testTerminalConnection(nowhere)), "baglanamadi");
    EXPECT_EQ(terminalTestErrorKey("baglanamadi"), "terminal.err_unreachable");
    // A word that the mapping does not know falls back to the unreachable text.
    EXPECT_EQ(terminalTestErrorKey("anything"), "terminal.err_unreachable");
}

TEST_F(TerminalPayment, TheConnectionTestTimesOutAfterSixSeconds) {
    ManualTimerSource manual;
    timers = &manual;
    resetState();
    zvtsim::Script s;
    s.outcome = Outcome::silence;
    s.silentAt = Phase::registration;
    sim.setScript(s);
    // An empty optional would already mean success, so a marker text stands for a test that has
    // not answered yet.
    std::optional<QString> word = QStringLiteral("<running>");
    auto testing = [&]() -> QCoro::Task<void> {
        auto t = testTerminalConnection(config());
        word = co_await std::move(t);
    };
    QCoro::Task<void> running = testing();
    // The six seconds are counted only once the registration has reached the terminal.
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0x00).isEmpty(); }));
    manual.advance(std::chrono::milliseconds(5999));
    QCoreApplication::processEvents();
    EXPECT_EQ(word, "<running>");
    manual.advance(std::chrono::milliseconds(1));
    // The log-off after the failure waits its second too.
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0x02).isEmpty(); }));
    manual.advance(ZvtClient::kLogOffWait);
    ASSERT_TRUE(waitUntil([&] { return word != "<running>"; }));
    EXPECT_EQ(word, "zamanAsimi");
}

TEST_F(TerminalPayment, AForeignCurrencyInTheResultIsATechnicalFailure) {
    zvtsim::Script s;
    s.reportedCurrency = 840;
    sim.setScript(s);
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    const PaymentReturnMap m = pay(config(), request());
    log::setSink({});
    EXPECT_EQ(m.value("zvt-kind"), "teknik");
    EXPECT_EQ(m.value("zvt-detail"), "currency mismatch");
    EXPECT_EQ(m.value("zvt-trace"), "4711");
    // An amount in the wrong currency would be misleading, so it is left out, while the trace
    // number stays available for finding the transaction.
    EXPECT_FALSE(m.contains("zvt-amount"));
    EXPECT_EQ(lines.filter(QString::fromUtf8("[Terminal] para birimi uyuşmuyor: 840 ≠ 978")).size(), 1);
    // The lookup uses the same default reference as the payment above, so this shows that the
    // result was not remembered as paid.
    EXPECT_EQ(await(TerminalProvider(config()).checkStatus(request().ourRef, std::nullopt)),
              CardTransactionStatus::notFoundRetryable());
}

TEST_F(TerminalPayment, CardNamesReadInTheTerminalsCharacterSet) {
    struct Row {
        TerminalCharset charset;
        // Both byte strings spell the same text in different character sets. The literals are
        // split before the final "e" because a hex escape takes in every hex digit that follows:
        // "\xE1e" would be read as one overlong character.
        QByteArray name;
    } rows[] = {{TerminalCharset::cp437, "K\x84se f\x81r Gro\xE1"
                                         "e"},
                {TerminalCharset::latin1, "K\xE4se f\xFCr Gro\xDF"
                                          "e"}};
    int n = 0;
    for (const Row& r : rows) {
        zvtsim::Script s;
        s.cardName = r.name;
        // The additional text gets the same bytes, so two separate fields have to pass through the
        // chosen character set.
        s.additionalText = r.name;
        sim.setScript(s);
        TerminalConfig c = config();
        c.charset = r.charset;
        const PaymentReturnMap m = pay(c, request(5, QStringLiteral("charset-%1").arg(++n)));
        EXPECT_EQ(m.value("zvt-card"), QString::fromUtf8("Käse für Große")) << memberName(r.charset).toStdString();
        EXPECT_EQ(m.value("zvt-text"), QString::fromUtf8("Käse für Große"));
        ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    }
}

TEST_F(TerminalPayment, PleaseWaitBeforeEachAcknowledgementStillPays) {
    zvtsim::Script s;
    s.pleaseWaits = 2;
    sim.setScript(s);
    const PaymentReturnMap m = pay(config(), request());
    EXPECT_EQ(m.value("zvt-kind"), "basarili");
    // Being asked to wait must not make the register send the authorization again, which could
    // charge the card twice.
    EXPECT_EQ(sim.framesOf(0x06, 0x01).size(), 1);
    expectCleanDialogue();
}

TEST_F(TerminalPayment, AFieldBeforeTheCurrencyKeepsReceiptAndCard) {
    zvtsim::Script s;
    s.fieldsBeforeCurrency = QByteArray::fromHex("AA260304");  // the date, 04.03.2026
    sim.setScript(s);
    const PaymentReturnMap m = pay(config(), request());
    EXPECT_EQ(m.value("zvt-kind"), "basarili");
    // Stepping over the date by the wrong length would make the reader take its remaining bytes
    // for the next field and lose what follows.
    EXPECT_EQ(m.value("zvt-receipt"), "42");
    EXPECT_EQ(m.value("zvt-card"), "Debit Mastercard");
}

TEST_F(TerminalPayment, AnApprovalWhoseLastFieldIsCutShortIsStillRecorded) {
    zvtsim::Script s;
    s.charged = 1250;
    // After the tag 3C the digits F0 F0 F9 give the length 009, but only the byte 41 follows, so
    // the field runs past the end of the message.
    s.statusTail = QByteArray::fromHex("3CF0F0F941");  // an additional text of 9 bytes, 1 sent
    sim.setScript(s);
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    const PaymentReturnMap m = pay(config(), request(12.50));
    log::setSink({});
    EXPECT_EQ(m.value("zvt-kind"), "basarili");
    EXPECT_EQ(m.value("zvt-amount"), "1250");
    EXPECT_EQ(m.value("zvt-trace"), "4711");
    EXPECT_EQ(m.value("zvt-card"), "Debit Mastercard");
    // The incomplete field is dropped whole: its single byte is not published as a text.
    EXPECT_FALSE(m.contains("zvt-text"));
    EXPECT_EQ(
        lines.filter(QString::fromUtf8("[Terminal] bozuk durum bilgisi, okunan alanlar kullanılıyor: BMP 3C ")).size(),
        1);
    // Remembered: the payment's check finds it paid, so it is recorded and never charged again.
    const CardTransactionStatus st = await(TerminalProvider(config()).checkStatus(request().ourRef, std::nullopt));
    EXPECT_TRUE(st.found && st.successful);
    EXPECT_EQ(st.amount, 12.5);
    expectCleanDialogue();
}

TEST_F(TerminalPayment, TheReceiptComesAsLinesWithoutTheirTlvAndFromTextBlocks) {
    zvtsim::Script s;
    s.printLineTlv = true;
    s.receiptLines = {"  ** H\x8ENDLERBELEG **", "Summe EUR 12,50"};
    s.textBlockLines = {"  KUNDENBELEG", "  f\x81r Sie"};
    sim.setScript(s);
    // This scenario uses the session directly, because the receipt lines are read from the client
    // and not from the published map.
    std::unique_ptr<ZvtClient> session = zvtSessionTo(sim.port());
    await(session->registerTerminal(TerminalConfig::kConfigPrintLines, 0, 978));
    const ZvtTurSonucu r = await(session->authorize({}, 978, 1250));
    EXPECT_EQ(r.result.kind, ZvtSonucTuru::basarili);
    // The order of arrival is kept, with print lines before text blocks, and so are the leading
    // blanks that position the text.
    EXPECT_EQ(session->receiptLines(), (QStringList{QString::fromUtf8("  ** HÄNDLERBELEG **"), "Summe EUR 12,50",
                                                    "  KUNDENBELEG", QString::fromUtf8("  für Sie")}));
    await(session->close());
    ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    // A terminal that is not asked with the print-type bit sends no lines at all.
    std::unique_ptr<ZvtClient> plain = zvtSessionTo(sim.port());
    // 0x1A is 0x9A without the bit 0x80. The single print lines stay away, while the text blocks
    // are still sent and collected.
    await(plain->registerTerminal(0x1A, 0, 978));
    await(plain->authorize({}, 978, 1250));
    EXPECT_EQ(plain->receiptLines(), (QStringList{"  KUNDENBELEG", QString::fromUtf8("  für Sie")}));
    await(plain->close());
    expectCleanDialogue();
}

TEST_F(TerminalPayment, StartRefusesWhatCannotBeCharged) {
    TerminalProvider provider(config());
    // 0.004 EUR is 0.4 cents, which comes to zero in whole cents, so there is nothing to charge.
    CardReaderRequest tiny = request(0.004);
    EXPECT_FALSE(await(provider.start(tiny)));
    CardReaderRequest unknown = request();
    unknown.currency = QStringLiteral("XYZ");
    EXPECT_FALSE(await(provider.start(unknown)));
    // The refusal comes before the state is claimed or a connection opened, so the next payment
    // can start right away.
    EXPECT_FALSE(TerminalState::instance().busy());
    EXPECT_EQ(sim.connections(), 0);
}

}  // namespace
}  // namespace qw::test
