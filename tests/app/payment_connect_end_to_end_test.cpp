// Connecting the card-reader account in the real window against the in-process stand-in: the
// settings tile opens the backend's authorization address in the browser (recorded here), the
// test opens that page as a browser would, the page's return link reaches the running link
// handler, the settings come up, the connection row is pulled and the tile shows the account.
#include "app/deep_link_handler.h"
#include "app_end_to_end_fixture.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payment_collection/payment_provider_section.h"
#include "platform/desktop_opener.h"
#include "platform/recording_desktop.h"
#include "ui/display/app_text.h"
#include "ui/sheets/small_pieces.h"
#include "ui/tappable_surface.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace qw {
namespace {

using synctest::waitUntil;

class PaymentConnectEndToEndTest : public test::AppEndToEndTest {
protected:
    void SetUp() override {
        test::AppEndToEndTest::SetUp();
        DesktopOpener::setInstance(&opener);
        PaymentFlowUi ui;
        ui.successToast = [this](QWidget*, QString t) { toasts << "ok: " + t; };
        ui.errorToast = [this](QWidget*, QString t) { toasts << "error: " + t; };
        ui.warningToast = [this](QWidget*, QString t) { toasts << "warning: " + t; };
        ui.ask = [](QWidget*, PaymentQuestion) -> QCoro::Task<bool> { co_return true; };
        PaymentFlowUi::setInstance(ui);
    }
    void TearDown() override {
        PaymentFlowUi::reset();
        DesktopOpener::setInstance(nullptr);
        PaymentReturnChannel::instance().clearConnectionResult();
        test::AppEndToEndTest::TearDown();
    }
    PaymentProviderSection* section() {
        PaymentProviderSection* found = nullptr;
        waitUntil([&] { return (found = shown<PaymentProviderSection>()) && found->tile(); }, kWaitMs);
        return found;
    }
    // Taps the shown section's tile until `done` holds: the settings page may be rebuilding
    // under a busy machine when the first tap lands.
    bool tapUntil(const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            PaymentProviderSection* s = section();
            if (!s) return false;
            waitUntil([&] { return !s->refreshing(); }, kWaitMs);
            if (s->tile() && !s->busy()) click(s->tile()->surface());
            if (waitUntil(done, 3000)) return true;
        }
        return done();
    }
    // Opens the page as a browser would and gives where it sends the browser next.
    QString openInBrowser(const QUrl& url) {
        QNetworkAccessManager net;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = net.get(request);
        waitUntil([reply] { return reply->isFinished(); }, kWaitMs);
        const QString location = QString::fromUtf8(reply->rawHeader("Location"));
        reply->deleteLater();
        return location;
    }

    testing::RecordingOpener opener;
    QStringList toasts;
};

TEST_F(PaymentConnectEndToEndTest, TheAccountIsConnectedFromTheSettingsAndDisconnectedAgain) {
    finishSetupAndDeclineTours();
    root->navigator()->go("/settings");
    PaymentProviderSection* s = section();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->subtitle()->text(), translate("payments.account_not_connected"));
    ASSERT_TRUE(tapUntil([&] { return !opener.urls.isEmpty(); }));
    const QUrl page = opener.urls.first();
    EXPECT_TRUE(page.toString().startsWith(server->url())) << page.toString().toStdString();

    // Away in the browser meanwhile: the user opens another screen.
    root->navigator()->go("/dashboard");
    const QString back = openInBrowser(page);
    EXPECT_EQ(back, "quillworth://sumup-connected?status=connected");
    EXPECT_EQ(openInBrowser(page), "quillworth://sumup-connected?status=error") << "the address is good once";
    synctest::LogCapture log;
    root->deepLinks()->handleUri(QUrl(back));
    ASSERT_TRUE(waitUntil([&] { return QUrl(location()).path() == "/settings"; }, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("ok: " + translate("payments.connected_success")); }, kWaitMs))
        << toasts.join(", ").toStdString() << log.lines.join("\n").toStdString();
    s = section();
    ASSERT_TRUE(waitUntil([&] { return (s = section()) && s->connected(); }, kWaitMs));
    EXPECT_EQ(s->subtitle()->text(), "Quillworth Test Shop · EUR");
    EXPECT_EQ(s->trailingIcon(), "check_circle");
    EXPECT_EQ(cell("SELECT status FROM payment_connections WHERE user_id = ?", {userId}), "connected");

    // A denied return only tells so.
    toasts.clear();
    root->deepLinks()->handleUri(QUrl("quillworth://sumup-connected?status=denied"));
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, kWaitMs));
    EXPECT_EQ(toasts, QStringList{"error: " + translate("payments.connect_denied")});
    EXPECT_TRUE(s->connected());

    // Disconnecting (the question answered yes) removes every local row of the user.
    toasts.clear();
    AppDatabase::instance().executeBlocking(
        "INSERT INTO payment_connections (id, user_id, provider, status) VALUES ('other', ?, 'other', 'connected')",
        {userId});
    ASSERT_TRUE(tapUntil([&] { return toasts.contains("ok: " + translate("payments.disconnected")); }))
        << toasts.join(", ").toStdString();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM payment_connections WHERE user_id = ?", {userId}), "0");
    ASSERT_TRUE(waitUntil([&] { return (s = section()) && !s->connected(); }, kWaitMs));
}

}  // namespace
}  // namespace qw
