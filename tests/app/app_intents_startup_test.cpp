/*
 * Serves the app's intents on a throwaway D-Bus daemon and calls them as a client would. One
 * connection hands the service to startAppIntents, and a second one checks the registered name and
 * asks for the suggested screens. Both connections live in this process, so the event loop has to
 * run while a call is under way. The last test passes a connection that was never opened and
 * checks that only the serving fails.
 */
#include "app/app_wiring.h"
#include "platform/app_intents.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace qw {
namespace {

// A bus daemon of the test's own, so nothing of the desktop's bus is touched.
class PrivateBus {
public:
    // With --nofork the daemon stays the child that the destructor can kill, and --print-address=1
    // writes the bus address to standard output. The loop ends at the first non-empty line, or
    // when five seconds pass without output, which leaves the address empty and returns false.
    bool start() {
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000)) return false;
        while (address_.isEmpty() && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    // Connections close before the daemon dies, so none of them outlives its bus.
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    // The name is Qt's key for the connection within this process, not a service name on the bus.
    // It is kept so that the destructor can close the connection.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

TEST(AppIntentsStartup, ServesTheIntentsOnTheBusAndAnswersACall) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QDBusConnection server = bus.connect(QStringLiteral("qw-intents-server"));
    ASSERT_TRUE(server.isConnected());
    ASSERT_TRUE(startAppIntents(server));
    EXPECT_TRUE(AppIntentsBridge::instance().hasIntent(QStringLiteral("com.quillworth.ShowJobs")));

    QDBusConnection client = bus.connect(QStringLiteral("qw-intents-client"));
    ASSERT_TRUE(client.isConnected());
    EXPECT_TRUE(client.interface()->isServiceRegistered(QLatin1String(AppIntentsBridge::kServiceName)).value());

    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(AppIntentsBridge::kServiceName), QLatin1String(AppIntentsBridge::kObjectPath),
        QLatin1String(AppIntentsBridge::kInterface), QStringLiteral("getSuggestedEntities"));
    call << QVariantMap{{"entityIdentifier", "ScreenEntity"}};
    // The call is asynchronous because the answering side runs in this process too: qWaitFor keeps
    // events flowing, where a blocking wait could hold up the reply.
    QDBusPendingCallWatcher watcher(client.asyncCall(call));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 5000));
    ASSERT_FALSE(watcher.isError()) << watcher.error().message().toStdString();
    const QDBusMessage reply = watcher.reply();
    ASSERT_EQ(reply.arguments().size(), 1);
    // A list inside a reply arrives still marshalled as a QDBusArgument and has to be streamed out
    // before it can be counted.
    QVariantList screens;
    reply.arguments().first().value<QDBusArgument>() >> screens;
    EXPECT_EQ(screens.size(), AppIntentsService::screenEntities().size());
}

TEST(AppIntentsStartup, WithoutABusNothingIsServedAndStartUpGoesOn) {
    EXPECT_FALSE(startAppIntents(QDBusConnection(QStringLiteral("qw-no-such-bus"))));
    // The handlers are there all the same, for a bus that comes later.
    EXPECT_TRUE(AppIntentsBridge::instance().hasIntent(QStringLiteral("com.quillworth.ShowJobs")));
}

}  // namespace
}  // namespace qw
