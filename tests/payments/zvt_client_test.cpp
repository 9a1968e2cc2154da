// One ZVT session over a real loopback connection: the dialogues of the vector file against a
// terminal that answers with canned frames, time limits on a manual clock, a peer that goes
// away or floods.
#include "core/log.h"
#include "features/payments/terminal/zvt_client.h"
#include "features/payments/terminal/zvt_messages.h"
#include "payments/zvt_sim.h"
#include "payments/zvt_test_support.h"

namespace qw::test {
namespace {

// Drives ZvtClient over a loopback socket against scripted peers and checks results, receipt
// lines, time limits and the end of a session. A CannedTerminal is given its frames up front,
// while a PacedTerminal is driven by the number of acknowledgements it has received. Tests about
// time pass a ManualTimerSource, so time moves only by advance() and a limit can be hit to the
// millisecond. Failures are mostly compared as text: a helper writes the exception's text into a
// string that starts as "<still waiting>", and that marker shows whether a wait is still open.
QList<QByteArray> zvtFramesOf(const Json& list) {
    QList<QByteArray> out;
    for (const Json& f : list) out << zvtHex(f);
    return out;
}

TEST(ZvtSessionVectors, DialoguesEndAsTheFileSays) {
    for (const Json& c : zvtVectors()["sessions"]) {
        const std::string name = c["name"].get<std::string>() + " [" + c["source"].get<std::string>() + "]";
        CannedTerminal terminal(zvtFramesOf(c["terminal"]));
        std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
        const Json& e = c["expect"];
        // A step is either a registration, which has no result and is judged by its failure text,
        // or a transaction. For a registration an empty text means success, so the vector's
        // missing "error" is compared with an empty string.
        if (c["step"] == "register") {
            const QString failure = zvtFailureOf(session->registerTerminal(0x18, 0, 978));
            if (e.contains("error"))
                EXPECT_EQ(failure.toStdString(), e["error"].get<std::string>()) << name;
            else
                EXPECT_EQ(failure, QString()) << name;
        } else {
            const ZvtTurSonucu r = await(session->runTransaction({}));
            EXPECT_EQ(r.result.code, e["code"].get<int>()) << name;
            // Kind, text, amount and trace are compared only where the vector names them; the
            // result code is required in every transaction vector.
            if (e.contains("kind")) {
                EXPECT_EQ(memberName(r.result.kind).toStdString(), e["kind"].get<std::string>()) << name;
            }
            if (e.contains("text")) {
                EXPECT_EQ(r.result.text.toStdString(), e["text"].get<std::string>()) << name;
            }
            if (e.contains("amount")) {
                EXPECT_EQ(r.amount, e["amount"].get<qint64>()) << name;
            }
            if (e.contains("trace")) {
                EXPECT_EQ(r.traceNumber, e["trace"].get<qint64>()) << name;
            }
        }
        if (c.contains("register_sends")) {
            QByteArray want;
            for (const Json& f : c["register_sends"]) want += zvtHex(f);
            // The client's last bytes may still be on their way when the step returns, so the test
            // waits for the expected length. Waiting for at least that length lets surplus bytes
            // show up as a difference in the comparison below.
            ASSERT_TRUE(waitUntil([&] { return terminal.received().size() >= want.size(); })) << name;
            EXPECT_EQ(zvtHexText(terminal.received()), zvtHexText(want)) << name;
        }
    }
}

TEST(ZvtSession, PrintLinesBecomeTheReceiptAndProgressIsReported) {
    // Each print frame carries an attribute byte and then the text: 06 D1 06 00 54 4F 54 41 4C has
    // length 6, attribute 00 and "TOTAL", while 06 D1 02 40 41 has attribute 40 and "A". Of the
    // two status frames, 04 FF 01 0A asks for the card and 04 FF 00 has no status byte, which is
    // reported as plain waiting.
    CannedTerminal terminal({zvtHex(QStringLiteral("04 FF 01 0A")), zvtHex(QStringLiteral("04 FF 00")),
                             zvtHex(QStringLiteral("06 D1 06 00 54 4F 54 41 4C")),
                             zvtHex(QStringLiteral("06 D1 01 00")), zvtHex(QStringLiteral("06 D1 02 40 41")),
                             zvtHex(QStringLiteral("06 0F 00"))});
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
    QList<ZvtAraDurum> seen;
    await(session->runTransaction([&](ZvtIntermediate s) { seen << s.state; }));
    EXPECT_EQ(seen, (QList<ZvtAraDurum>{ZvtAraDurum::kartBekleniyor, ZvtAraDurum::bekleniyor}));
    // A line that holds only its attribute adds nothing.
    EXPECT_EQ(session->receiptLines(), (QStringList{"TOTAL", "A"}));
}

// A print text block (06 D3) holding `lines` text lines.
QByteArray zvtTextBlock(const QList<QByteArray>& lines) {
    // Built from the inside out, because each length must cover finished content. One line "A"
    // becomes 07 01 41, then 25 03 07 01 41, then 06 05 25 03 07 01 41, and simFrame puts the
    // message header in front.
    QByteArray texts;
    for (const QByteArray& line : lines) texts += '\x07' + zvtBerLength(line.size()) + line;
    const QByteArray block = '\x25' + zvtBerLength(texts.size()) + texts;
    return zvtsim::simFrame(0x06, 0xD3, '\x06' + zvtBerLength(block.size()) + block);
}

// An approval: length 0D covers 13 bytes, namely result code 27 00, amount 04 with 00 00 00 00 12
// 50, that is 1250 cents, and trace 0B with 00 47 11.
const QByteArray kApproved = zvtHex(QStringLiteral("04 0F 0D 27 00 04 00 00 00 00 12 50 0B 00 47 11"));

TEST(ZvtSession, AnEndlessPrintStreamKeepsTheReceiptBoundedAndThePaymentGoesOn) {
    // What the kept receipt may take, however long the terminal prints.
    constexpr qsizetype kKeptBytesFigure = 160 * 1024;
    // Two caps are exercised: the number of lines and the number of characters. 5000 single lines
    // and 600 blocks of 10, that is 6000 lines, run into the line cap. The 400 lines of 2000
    // characters run into the character cap, where the integer division says that a line which no
    // longer fits is dropped whole and not cut.
    const struct {
        const char* name;
        int messages;
        int lineLength;
        bool asBlocks;  // 06 D3 blocks of 10 lines instead of 06 D1 lines
        int keptLines;
    } cases[] = {
        {"many short lines", 5000, 80, false, ZvtClient::kMaxReceiptLines},
        {"long lines", 400, 2000, false, int(ZvtClient::kMaxReceiptChars / 2000)},
        {"text blocks", 600, 60, true, ZvtClient::kMaxReceiptLines},
    };
    for (const auto& c : cases) {
        const QByteArray text(c.lineLength, 'x');
        // The next frame depends on how many acknowledgements have come in, so the terminal never
        // runs ahead of the client and cannot fill its queue. With 5000 messages, counts 0 to 4999
        // give print lines, 5000 the approval, 5001 the completion, and after that nothing is
        // sent.
        PacedTerminal terminal([&](int acks) -> std::optional<QByteArray> {
            if (acks < c.messages)
                return c.asBlocks ? zvtTextBlock(QList<QByteArray>(10, text))
                                  : zvtsim::simFrame(0x06, 0xD1, '\0' + text);
            if (acks == c.messages) return kApproved;
            if (acks == c.messages + 1) return zvtHex(QStringLiteral("06 0F 00"));
            return std::nullopt;
        });
        std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
        const ZvtTurSonucu r = await(session->runTransaction({}));
        EXPECT_EQ(r.result.kind, ZvtSonucTuru::basarili) << c.name;
        EXPECT_EQ(r.amount, 1250) << c.name;
        // Every message was acknowledged, the dropped lines too.
        EXPECT_TRUE(waitUntil([&] { return terminal.acks() == c.messages + 2; })) << c.name << ": " << terminal.acks();
        qsizetype kept = 0;
        for (const QString& line : session->receiptLines()) kept += line.size();
        EXPECT_EQ(session->receiptLines().size(), c.keptLines) << c.name;
        EXPECT_LE(kept, ZvtClient::kMaxReceiptChars) << c.name;
        EXPECT_LE(kept * qsizetype(sizeof(QChar)), kKeptBytesFigure) << c.name;
        // The receipt is the start of what was printed.
        EXPECT_EQ(session->receiptLines().value(0), QString::fromLatin1(text)) << c.name;
    }
}

TEST(ZvtSession, AStatusEvery200MsDoesNotHoldTheWaitOpen) {
    using std::chrono::milliseconds;
    // A status that arrives in time must not extend the wait as a whole. At the limit a
    // transaction sends an abort and then gives the terminal a grace period, so an ignored abort
    // ends later than an answered one, though both name the transaction limit in their text. A
    // registration's wait sends no abort.
    const struct {
        const char* name;
        bool transaction;   // else the registration's completion
        bool answersAbort;  // the terminal answers the abort with 06 1E
        milliseconds endsAt;
        milliseconds limit;  // in the failure's text
        bool aborts;
    } cases[] = {
        {"transaction, abort answered", true, true, ZvtClient::kTransactionLimit, ZvtClient::kTransactionLimit, true},
        {"transaction, abort ignored", true, false, ZvtClient::kTransactionLimit + ZvtClient::kAbortGrace,
         ZvtClient::kTransactionLimit, true},
        {"registration", false, false, ZvtClient::kCompletionLimit, ZvtClient::kCompletionLimit, false},
    };
    const QByteArray abort = zvtHex(QStringLiteral("06 B0 00"));
    for (const auto& c : cases) {
        ManualTimerSource clock;
        PacedTerminal terminal;
        std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port(), &clock);
        QString failure = QStringLiteral("<still waiting>");
        // The wait runs in the background while the loop below plays the terminal and moves the
        // clock.
        QCoro::Task<void> running = c.transaction ? zvtFailureInto(session->runTransaction({}), &failure)
                                                  : zvtFailureInto(session->awaitCompletion(), &failure);
        // The step has to divide the limits and the grace period evenly, since the clock is
        // compared with them for equality.
        const auto step = milliseconds(200);
        // Twice the limit: before the bound the wait never ended.
        while (failure == "<still waiting>" && clock.now() < 2 * c.endsAt) {
            // The abort travels over a real socket, so the test waits until it has arrived.
            // Otherwise the next line could miss it and send one more status instead of the
            // answer.
            if (c.aborts && clock.now() == ZvtClient::kTransactionLimit) {
                ASSERT_TRUE(waitUntil([&] { return terminal.messages().contains(abort); })) << c.name;
            }
            const bool answer = c.answersAbort && terminal.messages().contains(abort);
            // Taken before sending, so that the wait below sees this frame's own acknowledgement.
            // One frame per step, handled before time moves on, keeps the message count
            // predictable. The frame that ends the wait may bring a failure instead, so either one
            // will do.
            const int acks = terminal.acks();
            terminal.send(zvtHex(answer ? QStringLiteral("06 1E 01 6C") : QStringLiteral("04 FF 01 0A")));
            ASSERT_TRUE(waitUntil([&] { return terminal.acks() > acks || failure != "<still waiting>"; })) << c.name;
            if (answer) {
                // The answer alone has to end the wait; the clock stands still here.
                ASSERT_TRUE(waitUntil([&] { return failure != "<still waiting>"; })) << c.name;
            }
            // Leaves before the clock is advanced, so that clock.now() is still the moment the
            // wait ended.
            if (failure != "<still waiting>") break;
            clock.advance(step);
            QCoreApplication::processEvents();
        }
        // A time-out, also when the terminal answered the abort with its own result.
        EXPECT_EQ(failure, QStringLiteral("ZvtHata(zamanAsimi: %1 sn)").arg(c.limit.count() / 1000)) << c.name;
        EXPECT_EQ(clock.now(), c.endsAt) << c.name;
        if (c.aborts) {
            // Right at the limit: after the acknowledgements of the statuses sent before it.
            EXPECT_EQ(terminal.messages().indexOf(abort), int(ZvtClient::kTransactionLimit / step)) << c.name;
            EXPECT_EQ(terminal.messages().count(abort), 1) << c.name;
        } else {
            // Gives a wrongly sent abort the chance to arrive before its absence is checked.
            QCoreApplication::processEvents();
            EXPECT_FALSE(terminal.messages().contains(abort)) << c.name;
        }
    }
}

TEST(ZvtSession, AStatusInformationCutShortKeepsWhatWasReadUnlessItHasNoResultCode) {
    const QByteArray completion = zvtHex(QStringLiteral("06 0F 00"));
    // The result code decides. Once it has been read, a damaged remainder is logged and the
    // payment still ends with its result; without it the transaction fails and the text is in the
    // exception, not in the log. So no case expects both a failure and a logged fault.
    const struct {
        const char* name;
        // Lengths are what most cases bend. In the swallowing case the length 08 covers 27 00, the
        // whole completion 06 0F 00 and 80 00 00; the completion is then read as container 06 with
        // 0F = 15 bytes, of which 4 are there. The completion that follows ends the transaction.
        // In the TLV case entry 41 claims 5 bytes and has 2.
        QList<QByteArray> frames;
        const char* failure;  // "" when the payment ends with a result
        // Set when the amount was complete before the damage, as with the cut card name. Where the
        // amount itself is cut, with 2 of its 6 bytes present, it is empty and not a partial
        // number.
        std::optional<qint64> amount;
        const char* logged;  // the fault logged, "" for none
    } cases[] = {
        {"sound", {kApproved, completion}, "", 1250, ""},
        {"sound, a field the table does not know at the end",
         {zvtHex(QStringLiteral("04 0F 0C 27 00 04 00 00 00 00 12 50 99 01 02")), completion},
         "",
         1250,
         ""},
        {"card name cut off",
         {zvtHex(QStringLiteral("04 0F 0E 27 00 04 00 00 00 00 12 50 8B F0 35 56 49")), completion},
         "",
         1250,
         "BMP 8B mesajın sonunu aşıyor"},
        {"length too short for its fields",
         {zvtHex(QStringLiteral("04 0F 05 27 00 04 00 00")), completion},
         "",
         std::nullopt,
         "BMP 04 mesajın sonunu aşıyor"},
        {"length beyond the message swallows the completion",
         {zvtHex(QStringLiteral("04 0F 08 27 00")), completion, zvtHex(QStringLiteral("80 00 00")), completion},
         "",
         std::nullopt,
         "BMP 06 mesajın sonunu aşıyor"},
        {"TLV entry beyond its container",
         {zvtHex(QStringLiteral("04 0F 08 27 00 06 04 41 05 AA BB")), completion},
         "",
         std::nullopt,
         "TLV kaydı mesajın sonunu aşıyor"},
        {"no result code",
         {zvtHex(QStringLiteral("04 0F 07 04 00 00 00 00 12 50")), completion},
         "ZvtHata(protokol: bozuk durum bilgisi: sonuç kodu (BMP 27) yok)",
         std::nullopt,
         ""},
        {"result code behind an unknown field",
         {zvtHex(QStringLiteral("04 0F 03 99 27 00")), completion},
         "ZvtHata(protokol: bozuk durum bilgisi: sonuç kodu (BMP 27) yok)",
         std::nullopt,
         ""},
        {"result code cut off",
         {zvtHex(QStringLiteral("04 0F 01 27")), completion},
         "ZvtHata(protokol: bozuk durum bilgisi: BMP 27 mesajın sonunu aşıyor)",
         std::nullopt,
         ""},
    };
    for (const auto& c : cases) {
        QStringList lines;
        log::setSink([&](const QString& l) { lines << l; });
        CannedTerminal terminal(c.frames);
        std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
        std::optional<ZvtTurSonucu> result;
        QString failure;
        try {
            result = await(session->runTransaction({}));
        } catch (const AppException& e) {
            // The failure text is kept instead of failing the test, because some cases expect it.
            // If nothing is thrown it stays empty, which is what the other cases compare with.
            failure = e.toString();
        }
        // Removed before the checks, as the sink refers to this round's `lines`.
        log::setSink({});
        EXPECT_EQ(failure, QString::fromUtf8(c.failure)) << c.name;
        if (*c.failure) {
            EXPECT_FALSE(result) << c.name << ": " << (result ? result->toString().toStdString() : "");
        } else {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(result->result.kind, ZvtSonucTuru::basarili) << c.name;
            EXPECT_EQ(result->amount, c.amount) << c.name;
        }
        const QStringList faults = lines.filter(QStringLiteral("[Terminal] bozuk durum bilgisi"));
        if (*c.logged) {
            ASSERT_EQ(faults.size(), 1) << c.name;
            EXPECT_TRUE(faults.first().endsWith(QString::fromUtf8(c.logged))) << faults.first().toStdString();
        } else {
            EXPECT_EQ(faults, QStringList()) << c.name;
        }
    }
}

TEST(ZvtSession, SilenceEndsEachWaitWithItsSeconds) {
    // The text gives whole seconds, rounded down: 1500 ms reads as 1 sn.
    const struct {
        std::chrono::milliseconds limit;
        const char* text;
    } cases[] = {{std::chrono::milliseconds(8000), "ZvtHata(zamanAsimi: 8 sn)"},
                 {std::chrono::milliseconds(6000), "ZvtHata(zamanAsimi: 6 sn)"},
                 {ZvtClient::kCompletionWait, "ZvtHata(zamanAsimi: 20 sn)"},
                 {ZvtClient::kTransactionWait, "ZvtHata(zamanAsimi: 180 sn)"},
                 {std::chrono::milliseconds(1500), "ZvtHata(zamanAsimi: 1 sn)"}};
    for (const auto& c : cases) {
        ManualTimerSource clock;
        CannedTerminal terminal({});
        std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port(), &clock);
        QString failure = QStringLiteral("<still waiting>");
        QCoro::Task<void> running = zvtFailureInto(session->receive(c.limit), &failure);
        // Stops one millisecond short of the limit and lets events run, so a wait that ends too
        // early is caught. The last millisecond then has to end it.
        clock.advance(c.limit - std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        EXPECT_EQ(failure, "<still waiting>") << c.text;
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(waitUntil([&] { return failure != "<still waiting>"; }));
        EXPECT_EQ(failure, c.text);
    }
}

TEST(ZvtSession, APeerThatLeavesEndsTheWaitAndEveryLaterOne) {
    CannedTerminal terminal({zvtHex(QStringLiteral("04 FF 01 0A"))});
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
    // The terminal's end of the connection must exist before the test can close it further down.
    ASSERT_TRUE(waitUntil([&] { return terminal.socket() != nullptr; }));
    // The message that came before the end is still handed out.
    EXPECT_TRUE(await(session->receive(std::chrono::seconds(5))).is(0x04, 0xFF));
    QString failure = QStringLiteral("<still waiting>");
    QCoro::Task<void> running = zvtFailureInto(session->receive(std::chrono::seconds(5)), &failure);
    terminal.socket()->close();
    ASSERT_TRUE(waitUntil([&] { return failure != "<still waiting>"; }));
    // The wait that was open when the peer left gets the reason; a wait started afterwards fails
    // with the bare kind.
    EXPECT_EQ(failure, "ZvtHata(baglantiKesildi: karşı taraf kapattı)");
    EXPECT_EQ(zvtFailureOf(session->receive(std::chrono::seconds(5))), "ZvtHata(baglantiKesildi)");
    // Closing sends no log-off to a peer that is gone, and still finishes.
    await(session->close());
    EXPECT_TRUE(session->isClosed());
    // Nothing at all was sent: no log-off, and no acknowledgement either, because receive() hands
    // a message out without confirming it.
    EXPECT_EQ(terminal.received(), QByteArray());
}

TEST(ZvtSession, CloseLogsOffAndWaitsOneSecondAtMost) {
    ManualTimerSource clock;
    CannedTerminal terminal({});
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port(), &clock);
    ASSERT_TRUE(waitUntil([&] { return terminal.socket() != nullptr; }));
    bool closed = false;
    // The coroutine reaches `session` and `closed` through the lambda's captures, which live in
    // the lambda and not in the coroutine's frame. The lambda is therefore a named local that
    // outlasts the wait and not a temporary.
    auto closing = [&]() -> QCoro::Task<void> {
        auto c = session->close();
        co_await std::move(c);
        closed = true;
    };
    QCoro::Task<void> running = closing();
    ASSERT_TRUE(waitUntil([&] { return terminal.received().size() == 3; }));
    EXPECT_EQ(zvtHexText(terminal.received()), "06 02 00");
    // The log-off has arrived but the terminal does not answer, and the clock has not moved, so
    // close() must still be waiting.
    EXPECT_FALSE(closed);
    clock.advance(ZvtClient::kLogOffWait);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // Running out of time still ends in a closed connection, seen here from the terminal's side.
    ASSERT_TRUE(waitUntil([&] { return terminal.socket()->state() != QAbstractSocket::ConnectedState; }));
}

TEST(ZvtSession, AFloodNobodyReadsEndsTheSession) {
    QList<QByteArray> flood;
    // 50 messages more than the queue takes, with no receive() running to drain it.
    for (int i = 0; i < ZvtClient::kMaxQueued + 50; ++i) flood << zvtHex(QStringLiteral("04 01 00"));
    CannedTerminal terminal(flood);
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
    ASSERT_TRUE(waitUntil([&] { return session->isClosed(); }));
    // Once the cap is passed the session is over, and the messages already queued are not handed
    // out: the first receive() fails.
    EXPECT_EQ(zvtFailureOf(session->receive(std::chrono::seconds(5))), "ZvtHata(baglantiKesildi)");
    ASSERT_TRUE(waitUntil([&] { return terminal.socket()->state() != QAbstractSocket::ConnectedState; }));
}

TEST(ZvtSession, AsManyQueuedMessagesAsTheCapAreKept) {
    // The other side of the limit: a burst of exactly kMaxQueued is delivered in full and the
    // session stays open, so the cap itself still counts as allowed.
    QList<QByteArray> burst;
    for (int i = 0; i < ZvtClient::kMaxQueued; ++i) burst << zvtHex(QStringLiteral("04 01 00"));
    CannedTerminal terminal(burst);
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
    ASSERT_TRUE(waitUntil([&] { return terminal.socket() != nullptr; }));
    for (int i = 0; i < ZvtClient::kMaxQueued; ++i)
        ASSERT_TRUE(await(session->receive(std::chrono::seconds(5))).is(0x04, 0x01)) << i;
    EXPECT_FALSE(session->isClosed());
}

TEST(ZvtSession, AConnectThatFindsNobodyFails) {
    // The connect starts outside the expectation; its error is raised when the task is awaited, so
    // the await is what has to throw.
    auto opening = openTerminalSocket(QStringLiteral("127.0.0.1"), unusedLoopbackPort(), TimerSource::real());
    EXPECT_THROW(await(std::move(opening)), TerminalSocketError);
}

}  // namespace
}  // namespace qw::test
