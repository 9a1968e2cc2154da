/*
 * Follows a cut-out from the worker's reply to the caller's answer: first the parsing of a reply
 * map, then SubjectCutout on top of a CutoutWorker. The worker runs in turn without a library,
 * against a scripted peer and with the tiny models. The scripted peer lets a test withhold or
 * shape a reply, which is how the wrong mask size and the time-out are reached without the
 * runtime. In these tests failures arrive as false or as an empty optional, not as exceptions.
 */
#include "platform/cutout/cutout_fixture.h"
#include "platform/cutout/subject_cutout.h"
#include "support/await_task.h"
#include "support/wait_until.h"

namespace qw {
namespace {

using namespace std::chrono_literals;
using test::await;

TEST(CutoutResultFromReply, KeepsOnlyRepliesWhoseBytesAddUp) {
    // For 2 x 3 pixels rgba needs 24 bytes and the mask 6. So 23 bytes of rgba refuse the whole
    // reply, while 5 bytes of mask cost only the mask.
    const QByteArray rgba(2 * 3 * 4, '\1');
    const QByteArray mask(2 * 3, '\2');
    // Parameters are QVariant so that a row can pass a wrong type, such as the width as text, or
    // no mask at all.
    const auto reply = [&](QVariant width, QVariant bytes, QVariant maskBytes) {
        return QVariant(QVariantMap{{QStringLiteral("width"), width},
                                    {QStringLiteral("height"), 3},
                                    {QStringLiteral("rgba"), bytes},
                                    {QStringLiteral("mask"), maskBytes}});
    };
    const struct {
        const char* name;
        QVariant reply;
        bool result;
        bool hasMask;
    } cases[] = {
        {"whole", reply(2, rgba, mask), true, true},
        {"no mask", reply(2, rgba, QVariant()), true, false},
        {"short mask dropped", reply(2, rgba, mask.left(5)), true, false},
        {"zero width", reply(0, QByteArray(), mask), false, false},
        {"rgba one byte short", reply(2, rgba.left(23), mask), false, false},
        {"width as text", reply(QStringLiteral("2"), rgba, mask), false, false},
        {"null", QVariant(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = CutoutResult::fromReply(c.reply);
        ASSERT_EQ(result.has_value(), c.result);
        if (!result) continue;
        EXPECT_EQ(result->rgba, rgba);
        EXPECT_EQ(result->mask.has_value(), c.hasMask);
    }
}

TEST(SubjectCutoutService, WithoutTheLibraryNothingIsAvailableAndNothingBreaks) {
    CutoutWorker worker(test::missingLibraryPaths());
    SubjectCutout cutout(worker);
    EXPECT_FALSE(await(cutout.isAvailable()));
    EXPECT_FALSE(await(cutout.samAvailable()));
    // A cut still returns the photo, without a mask: the runtime is missing, not the photo.
    const auto cut = await(cutout.cut(test::encodeImage(test::redBands(20, 10, {255}))));
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->mask);
    EXPECT_FALSE(await(cutout.samEncode()));
    await(cutout.samRelease());
}

TEST(SubjectCutoutService, SegmentingWithoutPointsSendsNothingAndAWrongSizedMaskIsNull) {
    test::ScriptedPeer peer;
    CutoutWorker worker(peer.launcher());
    SubjectCutout cutout(worker);
    EXPECT_FALSE(await(cutout.samSegment({}, {}, 4, 3)));
    // An empty point list is answered before the worker is even launched.
    EXPECT_EQ(peer.launches, 0);

    // The outer optional tells whether an answer came, the inner one whether it holds a mask.
    std::optional<std::optional<QByteArray>> answer;
    // A coroutine, as a blocking await would never let the test send the reply. The lambda has a
    // name because its captures live in the lambda object, which must outlast the suspended
    // coroutine.
    const auto askingBody = [&]() -> QCoro::Task<void> {
        auto task = cutout.samSegment({QPointF(1.5, 2)}, {1}, 4, 3);
        answer = co_await std::move(task);
    };
    auto asking = askingBody();
    ASSERT_TRUE(test::waitUntil([&] { return peer.received.size() == 1; }));
    const QVariantList args = peer.received[0][2].toList();
    // Points travel as one flat list of x, y pairs.
    EXPECT_EQ(args.value(0).value<QList<double>>(), (QList<double>{1.5, 2}));
    // A 4 x 3 mask takes 12 bytes; this one has 11 and is turned down.
    peer.reply(peer.received[0][0], QVariant::fromValue(TransferBuffer{QByteArray(11, '\xff')}));
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST(SubjectCutoutService, ACutThatTakesTooLongAnswersNullAndLogsTheTimeOut) {
    test::ScriptedPeer peer;  // never answers
    CutoutWorker worker(peer.launcher());
    SubjectCutout::Timeouts timeouts;
    timeouts.cut = 30ms;
    SubjectCutout cutout(worker, timeouts);
    const test::LogCapture log;
    EXPECT_FALSE(await(cutout.cut(QByteArray("photo"))));
    const QStringList lines = log.lines(QStringLiteral("[SubjectCutout] cut (masaüstü): "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("TimeoutException"))) << lines[0].toStdString();
}

TEST(SubjectCutoutService, CutsWithTheTinyModels) {
    QW_REQUIRE_RUNTIME();
    CutoutWorker worker(test::tinyPaths());
    SubjectCutout cutout(worker);
    EXPECT_TRUE(await(cutout.isAvailable()));
    const auto cut = await(cutout.cut(test::encodeImage(test::redBands(64, 32, {255, 0}))));
    ASSERT_TRUE(cut && cut->mask);
    EXPECT_EQ(QSize(cut->width, cut->height), QSize(64, 32));
    // One probe in each band: x = 5 lies in the opaque left half, x = 60 in the transparent right
    // half.
    EXPECT_EQ(test::maskAt(*cut->mask, 64, 5, 16), 255);
    EXPECT_EQ(test::maskAt(*cut->mask, 64, 60, 16), 0);
    // Neither samEncode nor samSegment is handed the photo, so the order cut, encode, segment has
    // to be kept.
    EXPECT_TRUE(await(cutout.samEncode()));
    const auto mask = await(cutout.samSegment({QPointF(10, 10)}, {1}, 64, 32));
    ASSERT_TRUE(mask);
    EXPECT_EQ(test::maskAt(*mask, 64, 10, 10), 255);
}

}  // namespace
}  // namespace qw
