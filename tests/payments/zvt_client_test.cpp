// One ZVT session over a real loopback connection: the dialogues of the vector file against a
// terminal that answers with canned frames, time limits on a manual clock, a peer that goes
// away or floods.
#include "features/payments/terminal/zvt_client.h"
#include "features/payments/terminal/zvt_messages.h"
#include "payments/zvt_test_support.h"

namespace qw::test {
namespace {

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
        if (c["step"] == "register") {
            const QString failure = zvtFailureOf(session->registerTerminal(0x18, 0, 978));
            if (e.contains("error"))
                EXPECT_EQ(failure.toStdString(), e["error"].get<std::string>()) << name;
            else
                EXPECT_EQ(failure, QString()) << name;
        } else {
            const ZvtTurSonucu r = await(session->runTransaction({}));
            EXPECT_EQ(r.result.code, e["code"].get<int>()) << name;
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
            ASSERT_TRUE(waitUntil([&] { return terminal.received().size() >= want.size(); })) << name;
            EXPECT_EQ(zvtHexText(terminal.received()), zvtHexText(want)) << name;
        }
    }
}

TEST(ZvtSession, PrintLinesBecomeTheReceiptAndProgressIsReported) {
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

TEST(ZvtSession, SilenceEndsEachWaitWithItsSeconds) {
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
    ASSERT_TRUE(waitUntil([&] { return terminal.socket() != nullptr; }));
    // The message that came before the end is still handed out.
    EXPECT_TRUE(await(session->receive(std::chrono::seconds(5))).is(0x04, 0xFF));
    QString failure = QStringLiteral("<still waiting>");
    QCoro::Task<void> running = zvtFailureInto(session->receive(std::chrono::seconds(5)), &failure);
    terminal.socket()->close();
    ASSERT_TRUE(waitUntil([&] { return failure != "<still waiting>"; }));
    EXPECT_EQ(failure, "ZvtHata(baglantiKesildi: karşı taraf kapattı)");
    EXPECT_EQ(zvtFailureOf(session->receive(std::chrono::seconds(5))), "ZvtHata(baglantiKesildi)");
    // Closing sends no log-off to a peer that is gone, and still finishes.
    await(session->close());
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(terminal.received(), QByteArray());
}

TEST(ZvtSession, CloseLogsOffAndWaitsOneSecondAtMost) {
    ManualTimerSource clock;
    CannedTerminal terminal({});
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port(), &clock);
    ASSERT_TRUE(waitUntil([&] { return terminal.socket() != nullptr; }));
    bool closed = false;
    auto closing = [&]() -> QCoro::Task<void> {
        auto c = session->close();
        co_await std::move(c);
        closed = true;
    };
    QCoro::Task<void> running = closing();
    ASSERT_TRUE(waitUntil([&] { return terminal.received().size() == 3; }));
    EXPECT_EQ(zvtHexText(terminal.received()), "06 02 00");
    EXPECT_FALSE(closed);
    clock.advance(ZvtClient::kLogOffWait);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    ASSERT_TRUE(waitUntil([&] { return terminal.socket()->state() != QAbstractSocket::ConnectedState; }));
}

TEST(ZvtSession, AFloodNobodyReadsEndsTheSession) {
    QList<QByteArray> flood;
    for (int i = 0; i < ZvtClient::kMaxQueued + 50; ++i) flood << zvtHex(QStringLiteral("04 01 00"));
    CannedTerminal terminal(flood);
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
    ASSERT_TRUE(waitUntil([&] { return session->isClosed(); }));
    EXPECT_EQ(zvtFailureOf(session->receive(std::chrono::seconds(5))), "ZvtHata(baglantiKesildi)");
    ASSERT_TRUE(waitUntil([&] { return terminal.socket()->state() != QAbstractSocket::ConnectedState; }));
}

TEST(ZvtSession, AsManyQueuedMessagesAsTheCapAreKept) {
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
    auto opening = openTerminalSocket(QStringLiteral("127.0.0.1"), zvtUnusedPort(), TimerSource::real());
    EXPECT_THROW(await(std::move(opening)), TerminalSocketError);
}

}  // namespace
}  // namespace qw::test
