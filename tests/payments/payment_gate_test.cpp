// The payment gate over the stand-in's app_config rows: the switches and their
// remembered values when the backend hangs, fails or cannot be reached, the
// affiliate key, the block reasons of a card payment, the choice of card route
// and the wait for a card result.
#include "payments/payments_fixture.h"

#include "features/payments/card_route.h"
#include "features/payments/payment_return_channel.h"

namespace qw::paytest {
namespace {

// Fixture for the gate, which is one shared instance that keeps what it last read. Most tests
// therefore depend on the order of their reads: a value is remembered first, and then the backend
// or the connection is taken away.
class GateTest : public PaymentsTest {
protected:
    // The hanging backend is waited out here.
    GateTest() { gateTimeout = std::chrono::milliseconds(300); }
    // Asks for the instance on every call, since resetInstance() replaces it in the middle of a
    // test.
    PaymentGate& gate() { return PaymentGate::instance(); }
    // The row has a fixed id, so the old one is deleted first and the helper can be called
    // repeatedly. Without a currency argument the account's currency is null.
    void connection(const char* status, SqlValue currency = SqlValue()) {
        exec("DELETE FROM payment_connections");
        exec("INSERT INTO payment_connections (id, user_id, provider, status, account_currency) VALUES "
             "('c1', ?, 'sumup', ?, ?)",
             {userId, status, currency});
    }
    // Stores a terminal and says for which screens it is the default. The two flags are
    // independent, so it can serve the counter and not the job screens.
    void terminal(bool jobScreens, bool counter) {
        TerminalConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = 20007;
        c.defaultForJobs = jobScreens;
        c.defaultForPos = counter;
        await(saveTerminalConfig(c));
    }
    // The fault covers every request whose path contains app_config and stays until clearFaults(),
    // so one call can hold back several reads in a row.
    void hangAppConfig() {
        dev::Fault f;
        f.pathContains = QStringLiteral("app_config");
        f.hang = true;
        f.times = -1;
        server->injectFault(f);
    }
};

// The text is compared as it stands, apart from letter case. " false" is not trimmed and "00" is
// not read as a number, so both leave the switch on, as do "no" and "off".
TEST_F(GateTest, OffOnlyForFalseOrZeroInAnyLetterCase) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"false", false}, {"FALSE", false}, {"False", false}, {"0", false}, {"true", true},
                 {"no", true},     {"off", true},    {"", true},       {"00", true}, {" false", true}};
    for (const Case& c : cases) {
        setConfig("PAYMENTS_ENABLED", c.value);
        // The remembered value passed in is false, so a result of true can only have come from the
        // row itself.
        EXPECT_EQ(await(gate().readSwitch("PAYMENTS_ENABLED", false)), c.on) << '"' << c.value << '"';
    }
    // No row: the remembered value, else on.
    EXPECT_FALSE(await(gate().readSwitch("NO_SUCH_SWITCH", false)));
    EXPECT_TRUE(await(gate().readSwitch("NO_SUCH_SWITCH", std::nullopt)));
}

// With no argument the gate answers for the card reader, whose switch is "0" here. The terminal
// has its own switch, and "cheque" has no row at all and is therefore on.
TEST_F(GateTest, ProviderSwitchesAndWhatTheGateRemembers) {
    setConfig("PAYMENTS_ENABLED", "true");
    setConfig("PAYMENTS_PROVIDER_SUMUP", "0");
    setConfig("PAYMENTS_PROVIDER_TERMINAL", "true");
    EXPECT_FALSE(await(gate().isEnabled()));
    EXPECT_TRUE(await(gate().isEnabled("terminal")));
    EXPECT_TRUE(await(gate().isEnabled("cheque")));
    // The reads above also fill the remembered values, which can be asked for without going to the
    // backend.
    EXPECT_EQ(gate().rememberedEnabled(), true);
    EXPECT_EQ(gate().rememberedCardReader(), false);
    EXPECT_EQ(gate().rememberedTerminal(), true);
    setConfig("PAYMENTS_ENABLED", "FALSE");
    EXPECT_FALSE(await(gate().isEnabled("terminal")));
    EXPECT_FALSE(await(gate().isEnabled("cheque")));  // the master switch first
    // The card terminal provider asks the gate for its route when nothing else answers.
    TerminalConfig c;
    // The provider is built directly from a config that is not saved, so its answer below changes
    // with the master switch alone.
    c.host = QStringLiteral("127.0.0.1");
    c.port = 20007;
    EXPECT_EQ(await(TerminalProvider(c).blockReason("EUR", 5)), PaymentBlockReason::disabledRemotely);
    setConfig("PAYMENTS_ENABLED", "1");
    EXPECT_EQ(await(TerminalProvider(c).blockReason("EUR", 5)), std::nullopt);
}

// The first read stores false. After that a hang and an error 500 must both end in that stored
// false, and each must leave one log line.
TEST_F(GateTest, AHangingOrFailingBackendGivesTheRememberedValue) {
    setConfig("PAYMENTS_ENABLED", "false");
    EXPECT_FALSE(await(gate().isEnabled()));
    hangAppConfig();
    LogCapture log;
    EXPECT_FALSE(await(gate().isEnabled()));  // within the time limit, remembered
    // The count runs over the whole capture, so the next failure is expected to bring it to 2.
    EXPECT_EQ(log.count("[PaymentGate] PAYMENTS_ENABLED okunamadı: "), 1);
    server->clearFaults();
    // Fails one request only, in contrast to the lasting hang above.
    failNext("app_config", 500, "XX000", "boom");
    EXPECT_FALSE(await(gate().isEnabled()));
    EXPECT_EQ(log.count("[PaymentGate] PAYMENTS_ENABLED okunamadı: "), 2);

    // Nothing remembered yet: on.
    PaymentGate::resetInstance(gateDeps());
    // The new gate has nothing stored, so the hang now ends in the default, which is on for the
    // switch and no value for the key.
    hangAppConfig();
    EXPECT_TRUE(await(gate().isEnabled()));
    EXPECT_EQ(await(gate().affiliateKey()), std::nullopt);
    EXPECT_EQ(log.count("[PaymentGate] affiliate key okunamadı: "), 1);
    server->clearFaults();
}

TEST_F(GateTest, OfflineWithNothingRememberedEverythingIsOnWithoutAsking) {
    setConfig("PAYMENTS_ENABLED", "false");
    setConfig("SUMUP_AFFILIATE_KEY", "aff-1");
    state = ConnectivityState::offline;
    // The request count is compared before and after, since the results alone would not show
    // whether the backend had been asked.
    const int before = server->requestCount();
    EXPECT_TRUE(await(gate().isEnabled()));
    EXPECT_TRUE(await(gate().isEnabled("terminal")));
    EXPECT_EQ(await(gate().affiliateKey()), std::nullopt);
    EXPECT_EQ(server->requestCount(), before);
    // Online the switch is read; offline again, it is what was last read.
    state = ConnectivityState::online;
    // This read stores false. The same offline question that was answered with on above is now
    // answered with off.
    EXPECT_FALSE(await(gate().isEnabled()));
    state = ConnectivityState::offline;
    EXPECT_FALSE(await(gate().isEnabled()));
}

// A read that yields no key is not kept, so the next one asks again and gets aff-1. The first key
// found is kept from then on, even though the row later says aff-2.
TEST_F(GateTest, TheAffiliateKeyIsReadOncePerProcess) {
    setConfig("SUMUP_AFFILIATE_KEY", "");
    EXPECT_EQ(await(gate().affiliateKey()), std::nullopt);
    setConfig("SUMUP_AFFILIATE_KEY", "aff-1");
    EXPECT_EQ(await(gate().affiliateKey()), "aff-1");
    setConfig("SUMUP_AFFILIATE_KEY", "aff-2");
    const int before = server->requestCount();
    EXPECT_EQ(await(gate().affiliateKey()), "aff-1");
    EXPECT_EQ(server->requestCount(), before);
    state = ConnectivityState::offline;
    EXPECT_EQ(await(gate().affiliateKey()), "aff-1");
}

// The amount is checked first, then whether an account or terminal is there at all, then the
// switch. The second row shows the order: its switch is off too, but the missing connection is
// what gets reported.
TEST_F(GateTest, BlockReasonsOfACardPaymentInTheirOrder) {
    struct Case {
        const char* name;
        double amount;
        const char* connectionStatus;  // nullptr: no connection
        SqlValue accountCurrency;
        bool withTerminal;
        const char* sumupSwitch;
        std::optional<PaymentBlockReason> reason;
    } cases[] = {
        {"no amount before anything", 0, nullptr, SqlValue(), false, "false", PaymentBlockReason::invalidAmount},
        {"nothing set up", 5, nullptr, SqlValue(), false, "false", PaymentBlockReason::notConnected},
        {"an account not connected", 5, "expired", SqlValue(), false, "true", PaymentBlockReason::notConnected},
        {"the card-reader switch off, only a terminal", 5, nullptr, SqlValue(), true, "false",
         PaymentBlockReason::disabledRemotely},
        {"the account's currency in lower case", 5, "connected", "eur", false, "true", std::nullopt},
        {"another currency", 5, "connected", "USD", false, "true", PaymentBlockReason::currencyMismatch},
        {"a terminal and a switch on", 5, nullptr, SqlValue(), true, "true", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the rows that have no connection, which would otherwise inherit the one from
        // the case before.
        exec("DELETE FROM payment_connections");
        if (c.connectionStatus) connection(c.connectionStatus, c.accountCurrency);
        // The terminal settings also carry over between cases, so they are either written or
        // removed each time.
        if (c.withTerminal)
            terminal(true, true);
        else
            await(removeTerminalConfig());
        setConfig("PAYMENTS_PROVIDER_SUMUP", c.sumupSwitch);
        EXPECT_EQ(await(gate().cardBlockReason("EUR", *payments, c.amount)), c.reason);
        // The null check comes first, because a std::string must not be built from a null pointer.
        // A status such as "expired" does not count as connected.
        const bool connected = c.connectionStatus && std::string(c.connectionStatus) == "connected";
        // Whether a card can be taken at all ignores switch and currency. A lone terminal with the
        // card-reader switch off gives true here, although the payment itself is blocked.
        EXPECT_EQ(await(gate().canTakeCard(*payments)), c.withTerminal || connected);
    }
    EXPECT_EQ(gate().rememberedCardReadiness(), true);
    // The card-reader provider adds that this desktop cannot hand over to its app.
    connection("connected", "EUR");
    SumUpProvider reader("aff", *payments);
    // The missing platform support is reported last. "usd" against an EUR account stops at the
    // currency, EUR gets as far as the platform, and -1 already fails on the amount.
    EXPECT_EQ(await(reader.blockReason("usd", 5)), PaymentBlockReason::currencyMismatch);
    EXPECT_EQ(await(reader.blockReason("EUR", 5)), PaymentBlockReason::unsupportedPlatform);
    EXPECT_EQ(await(reader.blockReason("EUR", -1)), PaymentBlockReason::invalidAmount);
}

TEST_F(GateTest, TheCardRouteOfEachScreen) {
    setConfig("SUMUP_AFFILIATE_KEY", "aff-1");
    // Nothing set up: no route; a connected account: the card-reader app.
    EXPECT_FALSE(await(resolveCardProvider(TerminalYuzey::isEkrani, false, *payments)).has_value());
    connection("connected");
    std::optional<CardProviderChoice> jobs = await(resolveCardProvider(TerminalYuzey::isEkrani, false, *payments));
    ASSERT_TRUE(jobs.has_value());
    EXPECT_FALSE(jobs->isTerminal);
    EXPECT_EQ(jobs->provider->providerKey(), "sumup");
    // The cast is unchecked and relies on the provider key compared just before.
    EXPECT_EQ(static_cast<SumUpProvider*>(jobs->provider.get())->affiliateKey(), "aff-1");
    // With the second argument true, a connected account alone is no longer enough for a route.
    EXPECT_FALSE(await(resolveCardProvider(TerminalYuzey::isEkrani, true, *payments)).has_value());
    // A terminal that is the counter's default only.
    terminal(false, true);
    // The account from above is still connected, so the job screen falls back to the card reader,
    // while the counter gets the terminal.
    jobs = await(resolveCardProvider(TerminalYuzey::isEkrani, false, *payments));
    ASSERT_TRUE(jobs.has_value());
    EXPECT_FALSE(jobs->isTerminal);
    const std::optional<CardProviderChoice> counter = await(resolveCardProvider(TerminalYuzey::pos, true, *payments));
    ASSERT_TRUE(counter.has_value());
    EXPECT_TRUE(counter->isTerminal);
    EXPECT_EQ(counter->provider->providerKey(), "terminal_zvt");
    // A stored key maps back to its provider.
    EXPECT_EQ(await(resolvePaymentProvider(QStringLiteral(" terminal_zvt "), *payments))->providerKey(),
              "terminal_zvt");
    // Spaces around a stored key are ignored, as the check above shows, and a payment without a
    // key is taken to be the card reader's.
    EXPECT_EQ(await(resolvePaymentProvider(std::nullopt, *payments))->providerKey(), "sumup");
    EXPECT_TRUE(await(gate().isProviderAvailable(*payments)));
}

TEST_F(GateTest, OnlyTheAwaitedReferenceReachesTheHandlerAndOnlyOnce) {
    QList<PaymentReturnMap> handled;
    // The handler writes into handled, which is declared first and so outlives the subscription.
    PaymentReturnSubscription sub = listenForPaymentReturn(QStringLiteral("qw-mine-1"), QStringLiteral("sumup"),
                                                           [&](PaymentReturnMap m) { handled << m; });
    // Neither a foreign reference nor a return without any reference may use up the subscription,
    // which is still active afterwards.
    handlePaymentReturn({{"foreign-tx-id", "qw-other-1"}, {"smp-status", "success"}});
    handlePaymentReturn({{"smp-status", "success"}});
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_TRUE(sub.active());
    // The same return is delivered twice. The first delivery ends the subscription, whatever its
    // result, here a failure, so the second finds no listener.
    handlePaymentReturn({{"foreign-tx-id", "qw-mine-1"}, {"smp-status", "failed"}});
    handlePaymentReturn({{"foreign-tx-id", "qw-mine-1"}, {"smp-status", "failed"}});
    ASSERT_EQ(handled.size(), 1);
    EXPECT_EQ(handled[0].value("smp-status"), "failed");
    EXPECT_FALSE(sub.active());
}

}  // namespace
}  // namespace qw::paytest
