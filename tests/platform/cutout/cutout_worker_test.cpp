/*
 * Checks the cut-out worker from both ends of its two ports. A request goes out as id, word and
 * arguments, the answer comes back as id and result, and the id picks the coroutine to resume. The
 * first group of tests plays the worker on the test thread, so it can reorder, spoil or withhold
 * answers. The second group uses the worker's own launcher and follows bytes and errors back to
 * the caller. Commands can flow only once the worker has posted its command port.
 */
#include "core/state_error.h"
#include "platform/cutout/cutout_fixture.h"
#include "platform/cutout/cutout_worker.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <atomic>

namespace qw {
namespace {

using test::await;
using test::waitUntil;

TEST(CutoutWorkerProtocol, RepliesAnsweredOutOfOrderReachTheirOwnCallers) {
    test::ScriptedPeer peer;
    CutoutWorker worker(peer.launcher());
    std::optional<QVariant> first;
    std::optional<QVariant> second;
    // Named closures: a coroutine reads its captures through the closure, which must outlive it.
    const auto aBody = [&]() -> QCoro::Task<void> {
        auto asked = worker.request(QStringLiteral("samOku"));
        first = co_await std::move(asked);
    };
    auto a = aBody();
    const auto bBody = [&]() -> QCoro::Task<void> {
        auto asked = worker.request(QStringLiteral("durum"));
        second = co_await std::move(asked);
    };
    auto b = bBody();
    ASSERT_TRUE(waitUntil([&] { return peer.received.size() == 2; }));
    const qint64 idA = peer.received[0][0].toLongLong();
    const qint64 idB = peer.received[1][0].toLongLong();
    // Ids run upwards by one, so idB + 7 below is idA + 8 and belongs to neither waiting request.
    EXPECT_EQ(idB, idA + 1);
    EXPECT_EQ(peer.received[0][1], QStringLiteral("samOku"));

    // Wrong shapes, ids that are not integers and unknown ids are ignored.
    peer.post(QVariantList{idA});
    // The id is a waiting one and only the length is wrong. If the extra item were overlooked, the
    // first caller would resume with true.
    peer.post(QVariantList{idA, true, 3});
    // Converted loosely, the text and the fraction would both turn into idA and hand "wrong" to
    // the first caller, so the type of the id matters as well as its value.
    for (const QVariant& id : {QVariant(QString::number(idA)), QVariant(), QVariant(double(idA) + 0.4)})
        peer.post(QVariantList{id, QStringLiteral("wrong")});
    peer.reply(idB + 7, QStringLiteral("stray"));
    peer.reply(idB, QStringLiteral("second"));
    peer.reply(idA, QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_EQ(*first, QStringLiteral("first"));
    EXPECT_EQ(*second, QStringLiteral("second"));
    EXPECT_EQ(worker.pendingCount(), 0);
}

TEST(CutoutWorkerProtocol, RequestsStillWaitingWhenTheWorkerGoesEndWithNoAnswer) {
    // A launcher that never hands over its command port, and one that takes requests it never answers.
    const CutoutWorker::Launcher silent = [](CutoutPort*) -> std::function<void()> { return [] {}; };
    struct Case {
        const char* name;
        bool portArrives;
    };
    for (const Case c : {Case{"sent, never answered", true}, Case{"port never came", false}}) {
        SCOPED_TRACE(c.name);
        test::ScriptedPeer peer;
        // An optional tells a caller that has not resumed from one that resumed with a null
        // answer.
        std::optional<QVariant> answer;
        auto worker = std::make_unique<CutoutWorker>(c.portArrives ? peer.launcher() : silent);
        // The closure outlives the worker: the coroutine resumes from the worker's destructor.
        const auto body = [&]() -> QCoro::Task<void> {
            auto asked = worker->request(QStringLiteral("kes"));
            answer = co_await std::move(asked);
        };
        auto asking = body();
        if (c.portArrives) {
            // Without this wait the worker could be gone before the command was sent, and the case
            // would test the same state as the other one.
            ASSERT_TRUE(waitUntil([&] { return peer.received.size() == 1; }));
            EXPECT_EQ(worker->pendingCount(), 1);
        }
        EXPECT_FALSE(answer);
        worker.reset();
        // There is no wait here: the destructor itself resumes the coroutine, so the answer is set
        // by the time reset returns.
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->isValid());
    }
}

// The first request launches the worker, not the constructor, so an earlier release has nothing to
// stop and completes without a launch.
TEST(CutoutWorkerProtocol, ReleaseBeforeAnyRequestStartsNoWorker) {
    test::ScriptedPeer peer;
    CutoutWorker worker(peer.launcher());
    await(worker.release());
    EXPECT_EQ(peer.launches, 0);
    EXPECT_FALSE(worker.started());
}

TEST(CutoutWorkerProtocol, AWorkerThatCannotStartFailsEveryRequestAndIsNotTriedAgain) {
    int launches = 0;
    // The launcher throws on its first call and the worker keeps that error: three requests fail
    // with the same text from one launch, and none stays pending.
    CutoutWorker worker([&launches](CutoutPort*) -> std::function<void()> {
        ++launches;
        throw StateError(QStringLiteral("no thread for the worker"));
    });
    for (const char* word : {"durum", "kes", "samOku"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(test::failureOf(worker.request(QString::fromLatin1(word))),
                  QStringLiteral("no thread for the worker"));
    }
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(worker.pendingCount(), 0);
    // The conveniences turn the failure into "nothing available".
    EXPECT_FALSE(await(worker.cutAvailable()));
    EXPECT_EQ(await(worker.status()),
              (QMap<QString, bool>{{QStringLiteral("kesim"), false}, {QStringLiteral("sam"), false}}));
}

TEST(CutoutWorkerProtocol, StatusIsAskedOnceAndANullReplyMeansNothingAvailable) {
    test::ScriptedPeer peer;
    CutoutWorker worker(peer.launcher());
    // Both start as true, the opposite of the expected outcome, so a false can only have come from
    // an answer.
    bool cut = true;
    bool sam = true;
    const auto askingBody = [&]() -> QCoro::Task<void> {
        auto c = worker.cutAvailable();
        cut = co_await std::move(c);
        auto s = worker.samAvailable();
        sam = co_await std::move(s);
    };
    auto asking = askingBody();
    ASSERT_TRUE(waitUntil([&] { return peer.received.size() == 1; }));
    peer.reply(peer.received[0][0], QVariant());
    // sam is written last, so once it is false, cut has been written too.
    ASSERT_TRUE(waitUntil([&] { return !sam; }));
    EXPECT_FALSE(cut);
    const QMap<QString, bool> status = await(worker.status());
    EXPECT_EQ(status, (QMap<QString, bool>{{QStringLiteral("kesim"), false}, {QStringLiteral("sam"), false}}));
    // Three questions, cut, sam and status, and still one command: a null answer is remembered
    // like a real one and not asked for again.
    EXPECT_EQ(peer.received.size(), 1);
    EXPECT_EQ(peer.launches, 1);
}

TEST(CutoutWorkerThread, TheRgbaBytesComeBackWithoutACopy) {
    std::atomic<const char*> made{nullptr};
    CutoutWorker worker(CutoutWorker::threadLauncher([&made]() -> CutoutWorker::CommandRunner {
        return [&made](const QString&, const QVariant&) -> QVariant {
            // 24 bytes for 2 x 3 pixels of four channels. Copies of a QByteArray share one block
            // until one of them is written to, so this address survives the trip only if nothing
            // detaches or copies the bytes.
            QByteArray rgba(2 * 3 * 4, '\x7f');
            made = rgba.constData();
            return QVariantList{2, 3, QVariant::fromValue(TransferBuffer{rgba}), QVariant()};
        };
    }));
    const QVariantMap cut = await(worker.cut(QByteArray("photo"))).toMap();
    // Checked first because two null pointers would also compare equal.
    ASSERT_NE(made.load(), nullptr);
    EXPECT_EQ(cut.value(QStringLiteral("rgba")).toByteArray().constData(), made.load());
    EXPECT_EQ(cut.value(QStringLiteral("width")), 2);
    EXPECT_FALSE(cut.value(QStringLiteral("mask")).isValid());
}

TEST(CutoutWorkerThread, TheEnginesRgbaBytesComeBackWithoutACopy) {
    // The real command path: the engine keeps the photo for segmentation and the reply
    // shares that block. Without the runtime the cut still gives the photo.
    std::shared_ptr<MasaustuKesim> engine;
    CutoutWorker worker(CutoutWorker::threadLauncher([&engine]() -> CutoutWorker::CommandRunner {
        engine = std::make_shared<MasaustuKesim>(test::missingLibraryPaths());
        return [engine](const QString& word, const QVariant& arguments) {
            return runCutoutCommand(*engine, word, arguments);
        };
    }));
    const QVariantMap cut = await(worker.cut(test::encodeImage(test::redBands(20, 10, {255})))).toMap();
    const QByteArray rgba = cut.value(QStringLiteral("rgba")).toByteArray();
    // Two empty arrays can share one address, so comparing the pointers below means something only
    // once the size is known.
    ASSERT_EQ(rgba.size(), 20 * 10 * 4);
    // The worker is idle between commands, so reading its engine here races with nothing.
    EXPECT_EQ(rgba.constData(), engine->storedRgba().constData());
}

TEST(CutoutWorkerThread, ACommandListOfAnotherLengthGetsNoReply) {
    CutoutPort replies;
    QList<QVariant> received;
    QObject::connect(&replies, &CutoutPort::received, [&](const QVariant& m) { received << m; });
    QStringList ran;
    const std::function<void()> stop = CutoutWorker::threadLauncher([&ran]() -> CutoutWorker::CommandRunner {
        return [&ran](const QString& word, const QVariant&) {
            ran << word;  // the worker runs one command at a time, read only after its reply
            return QVariant(word);
        };
    })(&replies);
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    // The first message is the worker's command port, taken out of the list so that only replies
    // are left to compare.
    auto* commands = received.takeFirst().value<CutoutPort*>();
    ASSERT_NE(commands, nullptr);
    commands->post(QVariantList{0, QStringLiteral("two")});
    commands->post(QVariantList{1, QStringLiteral("four"), QVariant(), 3});
    // A command has exactly three items, even when its argument is null. The valid one goes last:
    // its reply shows that the two before it were already passed over, so no timed wait for
    // silence is needed.
    commands->post(QVariantList{2, QStringLiteral("three"), QVariant()});
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    stop();
    // Commands are taken in order, so the one reply is the last command's.
    EXPECT_EQ(received, (QList<QVariant>{QVariantList{2, QStringLiteral("three")}}));
    EXPECT_EQ(ran, QStringList{"three"});
}

TEST(CutoutWorkerThread, AFailingCommandAnswersNullLogsAndLeavesTheWorkerServing) {
    CutoutWorker worker(test::missingLibraryPaths());
    const test::LogCapture log;
    // The warm-up needs the library, which is missing.
    EXPECT_FALSE(await(worker.request(QStringLiteral("isit"))).isValid());
    EXPECT_EQ(log.lines(QStringLiteral("[MasaustuKesim] isit: ")).size(), 1);

    // Argument types are checked without conversion: the text "1600" is not taken as a number, a
    // plain QByteArray not as a TransferBuffer, a list of ints not as a list of doubles. An
    // unknown word is different: it answers null without a log line.
    const struct {
        const char* name;
        QString word;
        QVariant arguments;
        QString logPrefix;  // empty: nothing logged
    } cases[] = {
        {"kes with a text side", "kes", QVariantList{QVariant::fromValue(TransferBuffer{"x"}), QStringLiteral("1600")},
         "[MasaustuKesim] kes: type 'QString' is not a subtype of type 'int'"},
        {"kes with plain bytes", "kes", QVariantList{QByteArray("x"), 1600},
         "[MasaustuKesim] kes: type 'QByteArray' is not a subtype of type 'TransferBuffer'"},
        {"kes without a list", "kes", QVariant(5),
         "[MasaustuKesim] kes: type 'int' is not a subtype of type 'QVariantList'"},
        {"samBol with ints for points", "samBol",
         QVariantList{QVariant::fromValue(QList<int>{1, 2}), QVariant::fromValue(QList<int>{1})},
         "[MasaustuKesim] samBol: type 'QList<int>' is not a subtype of type 'QList<double>'"},
        {"unknown word", "zipla", QVariant(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the ring that log reads, so each count covers its own case alone.
        log::clearRing();
        EXPECT_FALSE(await(worker.request(c.word, c.arguments)).isValid());
        if (c.logPrefix.isEmpty())
            EXPECT_TRUE(log.lines(QStringLiteral("[MasaustuKesim]")).isEmpty());
        else
            EXPECT_EQ(log.lines(c.logPrefix).size(), 1) << log::recentLines().join('\n').toStdString();
    }
    // Still serving, and the status falls back to nothing available.
    EXPECT_FALSE(await(worker.cutAvailable()));
    EXPECT_FALSE(await(worker.samEncode()));
    EXPECT_FALSE(await(worker.samSegment({1, 2}, {1})).isValid());
}

TEST(CutoutWorkerThread, CutsAndSegmentsWithTheTinyModels) {
    QW_REQUIRE_RUNTIME();
    CutoutWorker worker(test::tinyPaths());
    EXPECT_TRUE(await(worker.cutAvailable()));
    EXPECT_TRUE(await(worker.samAvailable()));
    EXPECT_FALSE(await(worker.samEncode())) << "no photo yet";
    // The photo is halved to 1600 x 1200, so the red band ends at x = 800 and the probes at 400
    // and 1200 sit in the middle of their halves.
    const QVariantMap cut = await(worker.cut(test::encodeImage(test::redBands(3200, 2400, {255, 0})))).toMap();
    ASSERT_EQ(cut.value(QStringLiteral("width")), 1600);
    ASSERT_EQ(cut.value(QStringLiteral("height")), 1200);
    EXPECT_EQ(cut.value(QStringLiteral("rgba")).toByteArray().size(), 1600 * 1200 * 4);
    const QByteArray mask = cut.value(QStringLiteral("mask")).toByteArray();
    ASSERT_EQ(mask.size(), 1600 * 1200);
    EXPECT_EQ(test::maskAt(mask, 1600, 400, 600), 255);
    EXPECT_EQ(test::maskAt(mask, 1600, 1200, 600), 0);

    EXPECT_TRUE(await(worker.samEncode()));
    const QVariantMap segmented = await(worker.samSegment({800, 600}, {1})).toMap();
    const QByteArray disc = segmented.value(QStringLiteral("mask")).toByteArray();
    ASSERT_EQ(disc.size(), 1600 * 1200);
    EXPECT_EQ(test::maskAt(disc, 1600, 800, 600), 255);
    // 50 pixels from the click, outside even the largest of the tiny decoder's discs, which has a
    // radius of 40.
    EXPECT_EQ(test::maskAt(disc, 1600, 850, 600), 0);

    await(worker.release());
    EXPECT_FALSE(await(worker.samSegment({800, 600}, {1})).isValid()) << "released";
}

}  // namespace
}  // namespace qw
