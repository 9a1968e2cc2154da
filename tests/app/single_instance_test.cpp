/*
 * Checks that one process can own a named local socket and receive the text a later process hands
 * over. The main test starts this same test program again as a child, which runs the disabled test
 * at the end and gets the socket name and the text through environment variables. The other tests
 * cover a name already in use and input that is too long.
 */
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

namespace qw {
namespace {

// A fresh name on each call keeps parallel runs from meeting on one socket. Twelve hex digits keep
// it short, as Unix socket paths are limited in length.
QString tempName() { return QStringLiteral("qw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

TEST(SingleInstance, FirstListensAndASecondHandsItsLinkOver) {
    const QString name = tempName();
    SingleInstance first(name);
    // With no listener yet, forwarding must report failure, which tells a caller that it is the
    // first.
    ASSERT_FALSE(first.forwardToRunning("nobody is there", 200));
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // Another process starts with a link: it reaches the running one and exits.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QW_FORWARD_SOCKET", name);
    env.insert("QW_FORWARD_TEXT", "quillworth://show-job?id=X");
    // The child runs the one test it names, whatever share of the tests this process was given.
    env.remove("GTEST_TOTAL_SHARDS");
    // With sharding still set, the child could count its single test as another shard's and exit
    // with 0 without sending anything.
    env.remove("GTEST_SHARD_INDEX");
    second.setProcessEnvironment(env);
    second.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstanceChild.DISABLED_Forward"});
    ASSERT_TRUE(second.waitForStarted(5000));
    // Waiting on the spy runs the event loop in which first takes the message. Waiting for the
    // child to finish has to come after it.
    ASSERT_TRUE(received.wait(10000)) << second.readAllStandardError().toStdString();
    EXPECT_EQ(received.at(0).at(0).toString(), "quillworth://show-job?id=X");
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
}

TEST(SingleInstance, ASecondListenerOnTheSameNameIsRefused) {
    const QString name = tempName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    SingleInstance second(name);
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(first.isListening());
}

TEST(SingleInstance, OversizedGarbageIsDropped) {
    const QString name = tempName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(QByteArray(20000, 'x'));
    socket.waitForBytesWritten(1000);
    // Gives the receiver several rounds to read the data; without them a count of zero would prove
    // nothing.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(received.count(), 0);
}

// Run only as the second process of the test above.
TEST(SingleInstanceChild, DISABLED_Forward) {
    // Set by the parent test; run by hand without it, this test fails at once.
    const QString name = qEnvironmentVariable("QW_FORWARD_SOCKET");
    ASSERT_FALSE(name.isEmpty());
    SingleInstance instance(name);
    EXPECT_TRUE(instance.forwardToRunning(qEnvironmentVariable("QW_FORWARD_TEXT"), 5000));
}

}  // namespace
}  // namespace qw
