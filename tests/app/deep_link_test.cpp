#include "app/deep_link_handler.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace qw {
namespace {

struct LinkCase {
    const char* link;
    const char* route;  // "" = none
};

class MapLinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(MapLinkTable, MapsToTheRoute) {
    const LinkCase& c = GetParam();
    const std::optional<QString> got = mapLinkToRoute(QUrl(QString::fromUtf8(c.link)));
    EXPECT_EQ(got.value_or(QStringLiteral("<none>")).toStdString(), std::string(*c.route ? c.route : "<none>"))
        << c.link;
}

// Several links may share a route: create-inventory and create-inventory-item both open the
// inventory form.
const LinkCase kFixed[] = {
    {"quillworth://show-dashboard", "/dashboard"},
    {"quillworth://show-jobs", "/jobs"},
    {"quillworth://show-clients", "/clients"},
    {"quillworth://show-invoices", "/invoices"},
    {"quillworth://show-expenses", "/expenses"},
    {"quillworth://show-inventory", "/inventory"},
    {"quillworth://show-todo", "/todo"},
    {"quillworth://show-calendar", "/calendar"},
    {"quillworth://show-reports", "/reports"},
    {"quillworth://show-vehicles", "/vehicles"},
    {"quillworth://show-properties", "/properties"},
    {"quillworth://show-inbound", "/inbound"},
    {"quillworth://show-settings", "/settings"},
    {"quillworth://show-vault", "/vault"},
    {"quillworth://show-tv-management", "/tv-management"},
    {"quillworth://create-job", "/jobs?action=create"},
    {"quillworth://create-client", "/clients?action=create"},
    {"quillworth://create-expense", "/expenses?action=create"},
    {"quillworth://create-todo", "/todo?action=create"},
    {"quillworth://create-invoice", "/invoices?action=create"},
    {"quillworth://create-vehicle", "/vehicles?action=create"},
    {"quillworth://create-inventory", "/inventory?action=create"},
    {"quillworth://create-inbound", "/inbound?action=create"},
    {"quillworth://create-inventory-item", "/inventory?action=create"},
    {"quillworth://create-property", "/properties?action=create"},
    {"quillworth://create-vault-entry", "/vault?action=create"},
    {"quillworth://show-client-jobs", "/jobs"},
    {"quillworth://show-client-invoices", "/invoices"},
    {"quillworth://show-vehicle-jobs", "/jobs"},
};
INSTANTIATE_TEST_SUITE_P(Fixed, MapLinkTable, ::testing::ValuesIn(kFixed));

// Encoding must survive the mapping. The id a/b%3Fc stands for "a/b?c" and returns as the single
// segment a%2Fb%3Fc, so an id can add neither path levels nor a query. In the same way C%261 stays
// encoded, since a bare & would split the value into two pairs. A link that leads nowhere has two
// outcomes: an unknown action, an unknown module under open or a missing id falls back to the
// dashboard, while an unsupported search or an incomplete payment result gives no route.
const LinkCase kOthers[] = {
    // a fixed route takes the link's query
    {"quillworth://show-client-jobs?client=C1", "/jobs?client=C1"},
    {"quillworth://show-jobs?q=a%20b", "/jobs?q=a%20b"},
    // a create route keeps its own action and joins the link's pairs
    {"quillworth://create-job?client=C1", "/jobs?action=create&client=C1"},
    {"quillworth://create-invoice?client=C%261", "/invoices?action=create&client=C%261"},
    // ids
    {"quillworth://show-job?id=J7", "/jobs/J7"},
    {"quillworth://show-client?id=C1", "/clients/C1"},
    {"quillworth://show-invoice?id=I1", "/invoices/I1"},
    {"quillworth://show-vehicle?id=V1", "/vehicles/V1"},
    {"quillworth://show-job?id=a/b%3Fc", "/jobs/a%2Fb%3Fc"},
    {"quillworth://show-job?id=..%2F..%2Fsettings", "/jobs/..%2F..%2Fsettings"},
    {"quillworth://show-job", "/dashboard"},
    // open
    {"quillworth://open", "/dashboard"},
    {"quillworth://open/clients", "/clients"},
    {"quillworth://open/tv-management", "/tv-management"},
    {"quillworth://open/unknown", "/dashboard"},
    // search
    {"quillworth://search/clients?q=M%C3%BCller", "/clients?q=M%C3%BCller"},
    {"quillworth://search/jobs?q=a%26b", "/jobs?q=a%26b"},
    {"quillworth://search/inventory", "/inventory?q="},
    {"quillworth://search/vault?q=x", ""},
    {"quillworth://search", ""},
    // payments
    {"quillworth://sumup-result/job/J7?smp-status=success&foreign-tx-id=R1", "/jobs/J7"},
    {"quillworth://sumup-result/quick?smp-status=success", "/dashboard"},
    {"quillworth://sumup-result/pos", "/pos"},
    {"quillworth://sumup-result/job", ""},
    {"quillworth://sumup-result/other/X", ""},
    {"quillworth://sumup-connected?status=ok", "/settings"},
    // unknown action
    {"quillworth://frobnicate", "/dashboard"},
};
INSTANTIATE_TEST_SUITE_P(Others, MapLinkTable, ::testing::ValuesIn(kOthers));

TEST(MapLink, PaymentResultIsPublishedWithItsQuery) {
    // The result goes out as a signal during the mapping call, so the spy has to be listening
    // before it.
    QSignalSpy spy(&PaymentReturnChannel::instance(), &PaymentReturnChannel::resultReceived);
    mapLinkToRoute(QUrl("quillworth://sumup-result/job/J7?smp-status=success&foreign-tx-id=R1"));
    ASSERT_EQ(spy.count(), 1);
    const auto map = spy.at(0).at(0).value<QMap<QString, QString>>();
    EXPECT_EQ(map.value("smp-status"), "success");
    EXPECT_EQ(map.value("foreign-tx-id"), "R1");
}

// Unlike the payment result, this one is stored and can be read later without a listener. The
// value "connected" differs from the "ok" in the table above, so a result left by that case cannot
// satisfy the check.
TEST(MapLink, ConnectionResultIsKept) {
    mapLinkToRoute(QUrl("quillworth://sumup-connected?status=connected&merchant=M1"));
    ASSERT_TRUE(PaymentReturnChannel::instance().connectionResult().has_value());
    EXPECT_EQ(PaymentReturnChannel::instance().connectionResult()->value("status"), "connected");
}

TEST(MapLink, UnknownModuleIsLogged) {
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    mapLinkToRoute(QUrl("quillworth://open/unknown"));
    // The sink refers to the local list, so it is removed before the list goes out of scope.
    log::setSink({});
    EXPECT_TRUE(lines.contains(QString::fromUtf8("[DeepLink] unknown route: unknown → dashboard")))
        << lines.join('\n').toStdString();
}

// Keeps the two ways of navigating apart by prefix, so a test can tell "go /dashboard" from "open
// /jobs" and also sees their order.
class RecordingNavigator : public LinkNavigator {
public:
    void go(const QString& l) override { calls << "go " + l; }
    void openDeepLink(const QString& l) override { calls << "open " + l; }
    QStringList calls;
};

class DeepLinkHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetDeepLinkState();
        // Any fixed start will do, as the tests use only distances from it.
        t0 = Instant::fromMicrosSinceEpoch(1'700'000'000'000'000, false);
        Clock::setNowForTesting(t0);
    }
    void TearDown() override {
        Clock::setNowForTesting(std::nullopt);
        resetDeepLinkState();
    }
    // Counts from t0, not from the previous step. The cast comes before the multiplication so that
    // it is done in 64 bits.
    void at(int ms) { Clock::setNowForTesting(t0.addMicros(qint64(ms) * 1000)); }
    Instant t0;
    RecordingNavigator nav;
    // Declared after nav, so it is destroyed before the navigator it points to.
    DeepLinkHandler handler{&nav};
};

TEST_F(DeepLinkHandlerTest, DuplicateWindow) {
    deepLinkState().deepLinksReady = true;
    // A refused repeat does not restart the window. The link at 1498 comes only 749 ms after the
    // refused one at 749, yet it passes because the last accepted one was at 0. The limit itself
    // is outside the window: 2300 + 750 = 3050 navigates.
    struct Step {
        int atMs;
        const char* link;
        bool navigates;
    } steps[] = {
        {0, "quillworth://show-jobs", true},       {749, "quillworth://show-jobs", false},  // same link inside 750 ms
        {1498, "quillworth://show-jobs", true},     // well after the one accepted at 0
        {2247, "quillworth://show-jobs", false},    // 749 ms after 1498
        {2248, "quillworth://show-clients", true},  // another link inside the window
        {2300, "quillworth://show-jobs", true},     // the last accepted link is now show-clients
        {3050, "quillworth://show-jobs", true},     // exactly 750 ms later
    };
    QStringList expected;
    for (const Step& s : steps) {
        at(s.atMs);
        handler.handleUri(QUrl(s.link));
        // The expected route comes from the mapping itself, so this test judges timing alone. The
        // dereference needs every link in the steps to have a route.
        if (s.navigates) expected << "open " + *mapLinkToRoute(QUrl(s.link));
    }
    EXPECT_EQ(nav.calls, expected);
}

TEST_F(DeepLinkHandlerTest, ColdLinkWaitsForStartupAndOnlyTheLastIsKept) {
    handler.handleUri(QUrl("quillworth://show-jobs"));
    at(10);
    handler.handleUri(QUrl("quillworth://show-job?id=J7"));
    EXPECT_TRUE(nav.calls.isEmpty());
    // The flag is already set while the link is only waiting, before any navigation has happened.
    EXPECT_TRUE(deepLinkState().deepLinkNavigating);
    EXPECT_EQ(deepLinkState().pendingDeepLinkRoute.value_or(""), "/jobs/J7");

    // Opens the stored route in place of the dashboard, clears it and marks the state ready for
    // later links.
    finishStartupNavigation(nav);
    EXPECT_EQ(nav.calls, QStringList{"open /jobs/J7"});
    EXPECT_TRUE(deepLinkState().deepLinksReady);
    EXPECT_FALSE(deepLinkState().pendingDeepLinkRoute.has_value());
}

TEST_F(DeepLinkHandlerTest, StartupWithoutLinkGoesToDashboard) {
    finishStartupNavigation(nav);
    EXPECT_EQ(nav.calls, QStringList{"go /dashboard"});
    EXPECT_FALSE(deepLinkState().deepLinkNavigating);
}

TEST_F(DeepLinkHandlerTest, WarmLinkClearsTheNavigatingFlagAfterTheNavigation) {
    deepLinkState().deepLinksReady = true;
    handler.handleUri(QUrl("quillworth://show-client?id=C1"));
    EXPECT_EQ(nav.calls, QStringList{"open /clients/C1"});
    EXPECT_TRUE(deepLinkState().deepLinkNavigating);
    // The flag outlives handleUri and falls only when the event loop runs, so without this call it
    // would still be set.
    QCoreApplication::processEvents();
    EXPECT_FALSE(deepLinkState().deepLinkNavigating);
}

TEST_F(DeepLinkHandlerTest, OtherSchemesAndUnmappedLinksDoNothing) {
    deepLinkState().deepLinksReady = true;
    // The host is that of a valid link, so only the scheme can be the reason for ignoring it.
    handler.handleUri(QUrl("https://show-jobs"));
    handler.handleUri(QUrl("quillworth://search/vault?q=x"));
    EXPECT_TRUE(nav.calls.isEmpty());
    EXPECT_FALSE(deepLinkState().deepLinkNavigating);
}

TEST_F(DeepLinkHandlerTest, SignOutResetMakesLinksColdAgain) {
    deepLinkState().deepLinksReady = true;
    // Takes back the readiness set just above, so the next link is stored instead of opened.
    resetDeepLinkState();
    handler.handleUri(QUrl("quillworth://show-jobs"));
    EXPECT_TRUE(nav.calls.isEmpty());
    EXPECT_EQ(deepLinkState().pendingDeepLinkRoute.value_or(""), "/jobs");
}

TEST_F(DeepLinkHandlerTest, InitialLinkIsHandledOnStart) {
    // The state is not ready yet, so the start link takes the same waiting path as any early link.
    handler.start(QStringLiteral("quillworth://create-todo"));
    EXPECT_EQ(deepLinkState().pendingDeepLinkRoute.value_or(""), "/todo?action=create");
}

}  // namespace
}  // namespace qw
