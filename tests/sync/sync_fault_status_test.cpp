// Faults between the program and its backend that must not look like "synced" or only like
// "offline": the status says what failed and, when a setting is wrong, names the setting.
#include "sync_fixture.h"

#include "core/translations.h"

#include "support/unused_port.h"

namespace qw::synctest {
namespace {

// Puts the sync engine through broken settings and broken backend answers, then checks the status,
// the fault kind and the text shown for each. A real ConnectivityMonitor replaces the fixture's
// connectivity stubs, so an unusable address is noticed by the monitor, while bad answers to reads
// surface in the pull. A test changes the settings with configure(), runs the monitor through
// evaluateAndSettle() and then awaits a sync before it reads the engine's status and fault.
class FaultStatusTest : public SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        wirePull();

        // The engine follows a real monitor that asks the client's address for its health.
        ConnectivityMonitor::Deps d;
        // With manual timers no scheduled check fires on its own; the explicit evaluate() calls
        // decide when the monitor looks.
        d.timers = &monitorTimers;
        d.interfaces = [] { return QList<InterfaceKind>{InterfaceKind::ethernet}; };
        // Name lookup succeeds for any host, so a fault never stems from DNS here.
        d.resolve = [](QString) -> QCoro::Task<bool> { co_return true; };
        d.restBaseUrl = [this] { return client->restUrl(); };
        d.reloadConfig = [] { return false; };
        d.hosts = {"a.invalid"};
        mon = std::make_unique<ConnectivityMonitor>(d);
        ConnectivityMonitor::setInstance(mon.get());
        // Clears the two stubs wireEngine() installed. With them in place the engine would keep
        // reading the fixture's `state`, which stays online whatever the monitor finds.
        engine().setConnectivityForTest({});
        engine().setConnectivityAttachForTest({});

        goodUrl = client->config().url;
        goodKey = client->config().anonKey;
        // The source reads the members at call time, so configure() only has to assign them and
        // reload.
        client->setConfigSource([this] { return BackendConfig{url, key}; });
        url = goodUrl;
        key = goodKey;
    }
    void TearDown() override {
        // The base TearDown() resets the engine while the monitor it follows is still alive;
        // destroying the monitor first would reverse that order.
        SyncFixture::TearDown();
        mon.reset();
    }

    void configure(const QString& u, const QString& k) {
        url = u;
        key = k;
        client->reloadConfig();
    }
    // A changed finding can start engine work on its own, so this waits for it to end and delivers
    // pending events before a test reads the status.
    void evaluateAndSettle() {
        await(mon->evaluate({InterfaceKind::ethernet}));
        waitUntil([] { return !engine().busy(); }, 20000);
        pumpEvents();
    }

    // Declared before `mon`, which holds a pointer to it, so it is destroyed after it.
    ManualTimerSource monitorTimers;
    std::unique_ptr<ConnectivityMonitor> mon;
    QString goodUrl, goodKey, url, key;
};

TEST_F(FaultStatusTest, EachFaultIsNamedAndAWrongSettingIsNamedToo) {
    initEngine();
    // Inserted after the engine's first run, so only a later pull can bring it into the local
    // database.
    serverInsert("clients", Json{{"id", "c-1"}, {"user_id", userId.toStdString()}, {"name", "Acme"}});
    const QString hostPort = goodUrl.mid(goodUrl.indexOf("://") + 3);
    const test::RefusingLoopbackPort refusing;
    const quint16 closed = refusing.port();

    struct Case {
        const char* name;
        std::function<void()> apply;
        SyncStatus status;
        BackendFaultKind kind;
        QStringList says;  // parts of the text the user reads
    };
    // As a proxy or a network's sign-in page answers: a web page.
    const auto answerEveryRead = [this](int status, QByteArray body) {
        // Status and body are captured by value because the returned function runs in the loop,
        // long after this call has ended.
        return [this, status, body] {
            dev::Fault f;
            f.method = "GET";
            f.pathContains = "/rest/v1/";
            f.status = status;
            f.body = body;
            f.contentType = "text/html; charset=utf-8";
            // -1 keeps the fault until clearFaults(), so it hits every table the pull reads and
            // not just the first.
            f.times = -1;
            server->injectFault(f);
        };
    };
    // The first three cases keep an address that answers and end in `error`; the last three set
    // one that cannot be used or reached and end in `limited`.
    const std::vector<Case> cases = {
        {"wrong public key",
         [&] { configure(goodUrl, "not-the-key"); },
         SyncStatus::error,
         BackendFaultKind::keyRejected,
         {"public key", "SUPABASE_ANON_KEY"}},
        {"bad gateway to the pull",
         answerEveryRead(502, "<html><body><h1>502 Bad Gateway</h1></body></html>"),
         SyncStatus::error,
         BackendFaultKind::serverError,
         {"HTTP 502", "clients"}},
        {"a web page with 200 to the pull",
         answerEveryRead(200, "<!doctype html><html><body>Welcome to our site</body></html>"),
         SyncStatus::error,
         BackendFaultKind::notData,
         {"SUPABASE_URL", "text/html", "website"}},
        {"ftp address",
         [&] { configure("ftp://" + hostPort, goodKey); },
         SyncStatus::limited,
         BackendFaultKind::addressUnusable,
         {"SUPABASE_URL", "http://", "ftp://" + hostPort}},
        {"address without a scheme",
         [&] { configure(hostPort, goodKey); },
         SyncStatus::limited,
         BackendFaultKind::addressUnusable,
         {"SUPABASE_URL", "http://", hostPort}},
        {"closed port",
         [&] { configure(QStringLiteral("http://127.0.0.1:%1").arg(closed), goodKey); },
         SyncStatus::limited,
         BackendFaultKind::refused,
         {"SUPABASE_URL", "refuses", QStringLiteral("127.0.0.1:%1").arg(closed)}},
    };
    const QString offlineText = translate(QStringLiteral("common.offline_mode"));
    for (const Case& c : cases) {
        // Green before each fault, and again once it is gone.
        configure(goodUrl, goodKey);
        server->clearFaults();
        evaluateAndSettle();
        await(engine().syncAll(false));
        // Stops the test at once, since a fault left from the previous case would make the next
        // result meaningless.
        ASSERT_EQ(engine().status(), SyncStatus::idle) << c.name;
        ASSERT_FALSE(engine().fault().has_value()) << c.name;

        c.apply();
        // The fault is in place before the monitor looks. If the monitor then reports offline, no
        // sync is run and its finding alone must set the status and fault.
        evaluateAndSettle();
        // A plain run (no reconciliation): the pull skips what fails and goes on.
        if (mon->isOnline()) await(engine().syncAll(false));
        EXPECT_EQ(engine().status(), c.status) << c.name;
        const std::optional<BackendFault> fault = engine().fault();
        ASSERT_TRUE(fault.has_value()) << c.name;
        EXPECT_EQ(fault->kind, c.kind) << c.name;
        const QString text = fault->text();
        for (const QString& part : c.says)
            EXPECT_TRUE(text.contains(part)) << c.name << ": " << text.toStdString() << " lacks " << part.toStdString();
        EXPECT_NE(text, offlineText) << c.name;
    }
    // The loop proves recovery only at the start of the following case, so the last one is checked
    // here.
    configure(goodUrl, goodKey);
    server->clearFaults();
    evaluateAndSettle();
    await(engine().syncAll(false));
    EXPECT_EQ(engine().status(), SyncStatus::idle);
    EXPECT_FALSE(engine().fault().has_value());
    // The row pulled in the good runs is still there after all the failed ones.
    EXPECT_EQ(firstCell("SELECT name FROM clients WHERE id = 'c-1'"), "Acme");
}

}  // namespace
}  // namespace qw::synctest
