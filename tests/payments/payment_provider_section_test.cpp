// The settings' card-reader account section over the stand-in: when it shows, what its tile
// says, the return link's verification (also when the row cannot be read), the refusal of an
// authorization address that is no web address, and the disconnect of every local row.
#include "core/translations.h"
#include "payments/payments_fixture.h"
#include "payments/scripted_screens.h"

#include "features/payment_collection/payment_provider_section.h"
#include "platform/desktop_opener.h"
#include "platform/recording_desktop.h"
#include "sync/initial_sync.h"
#include "ui/display/app_text.h"
#include "ui/overlay_host.h"
#include "ui/sheets/small_pieces.h"

#include <QVBoxLayout>

namespace qw::paytest {
namespace {

class ProviderSectionTest : public ScriptedRoadTest {
protected:
    void SetUp() override {
        ScriptedRoadTest::SetUp();
        DesktopOpener::setInstance(&opener);
        // A result left in the channel by an earlier test would otherwise be taken for this test's
        // own return.
        PaymentReturnChannel::instance().clearConnectionResult();
        window->show();
    }
    void TearDown() override {
        // The opener is a member of this fixture, so the global pointer to it has to go before the
        // fixture is destroyed.
        DesktopOpener::setInstance(nullptr);
        PaymentReturnChannel::instance().clearConnectionResult();
        ScriptedRoadTest::TearDown();
    }

    // Fills in just the pull and recovery hooks that a test left empty, so a test can replace one
    // hook, such as the row read, and keep the rest. It returns once the rows are loaded and a
    // refresh has run; checks made earlier could meet a section that has not yet decided whether
    // to show its tile.
    PaymentProviderSection* mount(PaymentProviderSection::Deps deps = {}) {
        if (!deps.pullConnections)
            deps.pullConnections = [this]() -> QCoro::Task<void> {
                ++pulls;
                // The sync object lives in the coroutine's frame and so outlasts the pull awaited
                // below.
                InitialSync sync(db.get(), client.get());
                QCoro::Task<void> pulling = sync.pullPaymentConnections();
                co_await std::move(pulling);
            };
        if (!deps.recoverSilently) deps.recoverSilently = []() -> QCoro::Task<void> { co_return; };
        auto* section = new PaymentProviderSection(*payments, deps, window.get());
        window->layout()->addWidget(section);
        EXPECT_TRUE(waitUntil([section] { return section->connections().has_value() && section->refreshes() > 0; }));
        synctest::pumpEvents(5);
        return section;
    }
    // A connection row on the device as the sync would have written it.
    void localConnection(const QString& id, const QString& provider, const char* status = "connected",
                         std::optional<QString> name = {}, std::optional<QString> currency = {}, bool deleted = false,
                         const QString& owner = {}) {
        // An absent name or currency is bound as SQL NULL, which differs from an empty text. An
        // empty owner means the current user, and deleted fills deleted_at while the row itself
        // stays in the table.
        exec("INSERT INTO payment_connections (id, user_id, provider, status, account_name, account_currency, "
             "deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {id, owner.isEmpty() ? userId : owner, provider, QString::fromLatin1(status),
              name ? SqlValue(*name) : SqlValue(), currency ? SqlValue(*currency) : SqlValue(),
              deleted ? SqlValue(QStringLiteral("2026-01-01T00:00:00Z")) : SqlValue()});
        // The row was written by plain SQL, so watchers of the table are told here; a section that
        // is already mounted relies on this to notice it.
        db->notifyTablesUpdated({QStringLiteral("payment_connections")});
    }
    void switchesOff() { setConfig(PaymentGate::kEnabledKey, "false"); }
    void connectReturn(const char* status) {
        PaymentReturnChannel::instance().setConnectionResult({{QStringLiteral("status"), QString::fromLatin1(status)}});
    }
    // Counts other users' rows and rows marked as deleted too, so the disconnect test starts from
    // four.
    qint64 localRows() { return query("SELECT COUNT(*) AS n FROM payment_connections").value(0, u"n").toInteger(); }

    testing::RecordingOpener opener;
    int pulls = 0;
};

TEST_F(ProviderSectionTest, TextsOfTheTileTheReturnAndTheAddress) {
    struct Sub {
        std::optional<QString> name;
        std::optional<QString> currency;
        QString expected;
    };
    // Missing and empty parts are left out together with the separator: EUR alone gives "EUR", and
    // two empty texts fall back to the translated connected label.
    for (const Sub& c : std::vector<Sub>{{QStringLiteral("Keys & Co"), QStringLiteral("EUR"), "Keys & Co · EUR"},
                                         {std::nullopt, QStringLiteral("EUR"), "EUR"},
                                         {QString(), QString(), translate("payments.connected")}}) {
        PaymentConnectionsTableData row;
        row.accountName = c.name;
        row.accountCurrency = c.currency;
        EXPECT_EQ(connectedSubtitle(row), c.expected);
    }
    // The status is compared exactly, so Connected with a capital gives no message at all.
    const std::vector<std::pair<const char*, std::optional<QString>>> returns = {
        {"connected", QStringLiteral("payments.connected_success")},
        {"denied", QStringLiteral("payments.connect_denied")},
        {"error", QStringLiteral("payments.connect_failed")},
        {"Connected", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [status, key] : returns)
        EXPECT_EQ(connectReturnMessageKey({{QStringLiteral("status"), QString::fromLatin1(status)}}), key) << status;
    for (const auto& [url, ok] : std::vector<std::pair<const char*, bool>>{{"https://pay.example/auth?x=1", true},
                                                                           {"http://127.0.0.1:5555/pages/v1/x", true},
                                                                           {"file:///etc/passwd", false},
                                                                           {"javascript:alert(1)", false},
                                                                           {"quillworth://settings", false},
                                                                           {"https://", false},
                                                                           {"", false}})
        EXPECT_EQ(isOpenableAuthorizationUrl(QString::fromLatin1(url)), ok) << url;
}

// An existing connection keeps the section visible with payments switched off, but a tap then
// brings a notice without a cancel button and leaves the row alone.
TEST_F(ProviderSectionTest, WithTheSwitchesOffOnlyAConnectedAccountIsShownAndItCannotBeDisconnected) {
    switchesOff();
    PaymentProviderSection* section = mount();
    EXPECT_FALSE(section->available());
    EXPECT_FALSE(section->isVisibleTo(window.get()));
    EXPECT_FALSE(section->tile());

    localConnection("c1", "sumup", "connected", QStringLiteral("Keys & Co"), QStringLiteral("EUR"));
    // The availability reads the row itself and may be ahead of the list the tile is drawn from.
    ASSERT_TRUE(waitUntil([section] { return section->tile() != nullptr && section->connected(); }));
    EXPECT_TRUE(section->isVisibleTo(window.get()));
    EXPECT_EQ(section->subtitle()->text(), "Keys & Co · EUR");
    EXPECT_EQ(section->trailingIcon(), "check_circle");
    await(section->onTileTap());
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0].message, translate("payments.temporarily_unavailable"));
    EXPECT_FALSE(s.questions[0].showCancel);
    EXPECT_EQ(localRows(), 1) << "nothing disconnected";
    drop(section);
}

// Covers three returns: one before a row exists, one whose row read throws, and a denied one. A
// connected status in the link is not enough for the success toast; the row read afterwards has to
// confirm it.
TEST_F(ProviderSectionTest, AConnectedReturnIsAnnouncedOnlyForARowThatWasRead) {
    // Before the backend wrote the row: not confirmed; the row arriving later turns the tile
    // connected without a toast.
    PaymentProviderSection* section = mount();
    ASSERT_TRUE(section->tile());
    EXPECT_EQ(section->trailingIcon(), "chevron_right");
    connectReturn("connected");
    ASSERT_TRUE(waitUntil([&] { return !s.events.isEmpty(); }));
    EXPECT_EQ(s.events, QStringList{"warning: " + translate("payments.connect_not_confirmed")});
    EXPECT_FALSE(PaymentReturnChannel::instance().connectionResult()) << "a return is handled once";
    localConnection("c1", "sumup");
    ASSERT_TRUE(waitUntil([section] { return section->connected() && section->trailingIcon() == "check_circle"; }));
    synctest::pumpEvents(5);
    EXPECT_EQ(s.events.size(), 1) << "no toast for a row arriving by sync";
    drop(section);

    // A read that fails does not count as connected.
    s.events.clear();
    // Removes the row of the first part, otherwise the next section would start out connected and
    // the failing read would prove nothing.
    exec("DELETE FROM payment_connections");
    PaymentProviderSection::Deps deps;
    // The co_return is never reached but makes this lambda a coroutine, so the exception is kept
    // in the task and surfaces where the task is awaited, not at the call.
    deps.readConnection = []() -> QCoro::Task<std::optional<PaymentConnectionsTableData>> {
        throw std::runtime_error("disk I/O error");
        co_return std::nullopt;
    };
    section = mount(deps);
    LogCapture log;
    connectReturn("connected");
    ASSERT_TRUE(waitUntil([&] { return !s.events.isEmpty(); }));
    EXPECT_EQ(s.events, QStringList{"warning: " + translate("payments.connect_not_confirmed")});
    EXPECT_EQ(log.count("[PaymentSettings] bağlantı doğrulaması düştü: "), 1);

    // A denied return: its error toast, and still not connected.
    s.events.clear();
    connectReturn("denied");
    ASSERT_TRUE(waitUntil([&] { return !s.events.isEmpty(); }));
    EXPECT_EQ(s.events, QStringList{"error: " + translate("payments.connect_denied")});
    EXPECT_FALSE(section->connected());
    drop(section);
}

// A browser that fails to start and an address that is refused end in the same toast but in
// different states: the first still waits for a return, the second does not.
TEST_F(ProviderSectionTest, OnlyAWebAddressIsOpenedForTheAuthorization) {
    // A browser that cannot be started: the error toast, the return still awaited.
    opener.accept = false;
    PaymentProviderSection* section = mount();
    await(section->connectAccount());
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0].scheme(), "http");
    EXPECT_EQ(s.events, QStringList{"error: " + translate("payments.connect_failed")});
    EXPECT_TRUE(section->awaitingReturn());
    EXPECT_FALSE(section->busy());
    // Back in the foreground without completing: the rows are pulled again, no toast.
    const int before = pulls;
    await(section->onResumed());
    EXPECT_EQ(pulls, before + 1);
    EXPECT_FALSE(section->awaitingReturn());
    EXPECT_EQ(s.events.size(), 1);
    drop(section);

    opener.urls.clear();
    for (const char* url : {"file:///etc/passwd", "sumupmerchant://pay/1.0?x=1"}) {
        // Makes the authorization succeed with status 200 but hand out an address that is no web
        // address, so the refusal has to come from the section itself.
        server->registerFunction(QStringLiteral("sumup-oauth/authorize"), [url](const dev::Caller&, const Json&) {
            return dev::FunctionReply{200, Json{{"url", url}}};
        });
        s.events.clear();
        section = mount();
        await(section->connectAccount());
        EXPECT_EQ(s.events, QStringList{"error: " + translate("payments.connect_failed")}) << url;
        EXPECT_TRUE(opener.urls.isEmpty()) << url;
        EXPECT_FALSE(section->awaitingReturn());
        drop(section);
    }
}

// Four local rows tell the cases apart: c1 is the account shown, c2 has another provider, c3 is
// already marked as deleted and c4 belongs to another user. Disconnecting removes the first three
// from the table and leaves c4.
TEST_F(ProviderSectionTest, DisconnectingDeletesEveryLocalRowOfTheUser) {
    localConnection("c1", "sumup", "connected", QStringLiteral("Keys & Co"), QStringLiteral("EUR"));
    localConnection("c2", "other");
    localConnection("c3", "sumup", "connected", {}, {}, true);
    localConnection("c4", "sumup", "connected", {}, {}, false, QStringLiteral("someone-else"));
    // The backend gets c1 too, written with the service role, so the empty select at the end shows
    // that the disconnect reached the server and not just the device.
    server->store().insert(
        QStringLiteral("payment_connections"), dev::Caller{QStringLiteral("service_role"), {}},
        Json{{"id", "c1"}, {"user_id", userId.toStdString()}, {"provider", "sumup"}, {"status", "connected"}});
    PaymentProviderSection* section = mount();
    ASSERT_TRUE(waitUntil([section] { return section->connected(); }));
    // Cancelling the question changes nothing.
    s.answer = false;
    await(section->onTileTap());
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0].title, translate("payments.disconnect_title"));
    EXPECT_EQ(localRows(), 4);

    s.answer = true;
    await(section->onTileTap());
    EXPECT_EQ(s.events.filter("ok: "), QStringList{"ok: " + translate("payments.disconnected")});
    const SqlResult left = query("SELECT id FROM payment_connections");
    ASSERT_EQ(left.rowCount(), 1);
    EXPECT_EQ(left.value(0, u"id").toText(), "c4") << "another user's row stays";
    EXPECT_TRUE(server->store()
                    .select(QStringLiteral("payment_connections"), dev::Caller{QStringLiteral("service_role"), {}})
                    .empty())
        << "removed on the backend";
    EXPECT_TRUE(waitUntil([section] { return !section->connected(); }));
    EXPECT_FALSE(section->busy());
    drop(section);
}

}  // namespace
}  // namespace qw::paytest
