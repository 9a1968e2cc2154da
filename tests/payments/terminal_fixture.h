#pragma once
// The card terminal's state over private preferences and a keyring in memory, a loopback
// terminal, and the results the provider publishes.
#include "backend/session_store.h"
#include "features/payments/payment_return_channel.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/payments/terminal/terminal_provider.h"
#include "payments/zvt_sim.h"
#include "payments/zvt_test_support.h"

#include <QSettings>
#include <QTemporaryDir>

namespace qw::test {

// A keyring that keeps one secret in memory, or one that never answers.
class MemoryKeyring : public KeyringEntry {
public:
    QCoro::Task<Read> read() override {
        Read r;
        r.answered = answering;
        if (answering) r.data = data;
        co_return r;
    }
    QCoro::Task<bool> write(QByteArray bytes) override {
        if (!answering) co_return false;
        data = std::move(bytes);
        ++writes;
        co_return true;
    }
    QCoro::Task<bool> remove() override {
        if (!answering) co_return false;
        data.reset();
        co_return true;
    }
    bool answering = true;
    std::optional<QByteArray> data;
    int writes = 0;
};

// `Base` is the test's own fixture (a plain test, or the UI fixture with its window).
template <class Base = ::testing::Test> class TerminalFixtureOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        prefs = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        resetState();
        resetCurrencyNumericCodesForTest();
        ASSERT_TRUE(sim.listen());
        results = QObject::connect(&PaymentReturnChannel::instance(), &PaymentReturnChannel::resultReceived,
                                   [this](const PaymentReturnMap& m, PaymentReturnSource s) {
                                       published << m;
                                       sources << s;
                                   });
    }
    void TearDown() override {
        QObject::disconnect(results);
        // A payment still running would outlive the state it reports to.
        EXPECT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
        EXPECT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
        TerminalState::resetInstance();
        resetCurrencyNumericCodesForTest();
        Base::TearDown();
    }
    void resetState() {
        TerminalState::Deps d;
        d.preferences = [this] { return prefs.get(); };
        d.keyring = keyring;
        d.timers = timers;
        d.isRouteEnabled = [this](QString provider) -> QCoro::Task<bool> {
            askedRoutes << provider;
            co_return routeEnabled;
        };
        d.keepReceipt = [this](QString ourRef, QStringList lines) -> QCoro::Task<void> {
            if (keepReceipt) {
                auto keeping = keepReceipt(ourRef, lines);
                co_await std::move(keeping);
            } else {
                keptReceipts.push_back({ourRef, lines});
            }
        };
        TerminalState::resetInstance(d);
    }
    TerminalConfig config(bool receiptOnDevice = true) const {
        TerminalConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = sim.port();
        c.receiptOnDevice = receiptOnDevice;
        return c;
    }
    static CardReaderRequest request(double amount = 12.5, QString ref = QStringLiteral("qw-job00001-1700000000000")) {
        CardReaderRequest r;
        r.amount = amount;
        r.currency = QStringLiteral("EUR");
        r.ourRef = std::move(ref);
        r.decimals = 2;
        r.ownerId = QStringLiteral("job00001");
        r.originName = QStringLiteral("job");
        return r;
    }
    // Starts a payment and waits for what it publishes.
    PaymentReturnMap pay(const TerminalConfig& c, const CardReaderRequest& r) {
        TerminalProvider provider(c);
        const qsizetype before = published.size();
        EXPECT_TRUE(await(provider.start(r)));
        EXPECT_TRUE(waitUntil([&] { return published.size() > before; }));
        EXPECT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
        return published.size() > before ? published.back() : PaymentReturnMap();
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> prefs;
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    TimerSource* timers = nullptr;  // real time unless a test sets a manual clock before resetState()
    bool routeEnabled = true;
    QStringList askedRoutes;
    // Where the sessions' receipt lines go; kept in keptReceipts unless a test sets another.
    std::function<QCoro::Task<void>(QString, QStringList)> keepReceipt;
    std::vector<std::pair<QString, QStringList>> keptReceipts;
    zvtsim::Terminal sim;
    QList<PaymentReturnMap> published;
    QList<PaymentReturnSource> sources;
    QMetaObject::Connection results;
};

using TerminalFixture = TerminalFixtureOn<>;

}  // namespace qw::test
