/*
 * Drives PrinterJob and TcpPrinterChannel over loopback TCP against EscPosSink, which plays the
 * printer: it answers status queries from a script and records the commands it receives. The job
 * tests put a channel on the sink's address, await the outcome, then wait for the sink to catch up
 * before reading its record, because bytes may still be in transit when the task ends. The fixture
 * replaces the job's pauses with a list, so band delays are checked without spending the time.
 */
#include "core/state_error.h"
#include "escpos_sink.h"
#include "platform/printing/printer_job.h"
#include "printing_fixture.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

namespace qw {
namespace {

using std::chrono::milliseconds;
using testing::EscPosSink;

// Every fourth row, from row 0, alternates 8 white and 8 black dots, so a byte that is lost or
// shifted shows up in the comparison. At width 576 such a row is 72 bytes, 36 of them black.
RasterBitmap stripes(int width, int rows) {
    QImage image(width, rows, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    for (int y = 0; y < rows; y += 4)
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, (x / 8) % 2 ? Qt::black : Qt::white);
    return RasterBitmap::fromImage(image);
}

// The bitmap as the sink's decoded image shows it.
QImage printedForm(const RasterBitmap& b) {
    // The width is rounded up to whole bytes, as the raster is sent in bytes; the padding dots
    // stay white (255).
    QImage image(b.bytesPerRow * 8, b.rows, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.dot(x, y)) image.scanLine(y)[x] = 0;
    return image;
}

class PrinterJobTest : public testing::PrintingFixture {
public:
    // The lambda records into pauses, which is declared after job. That is fine as long as it runs
    // only once the fixture is fully built.
    PrinterJob job{[this](milliseconds ms) -> QCoro::Task<void> {
        pauses.push_back(ms);
        co_return;
    }};
    std::vector<milliseconds> pauses;
};

TEST_F(PrinterJobTest, ReceiptOutcomeFollowsThePaperStatus) {
    // The low reply is 0x12 with the bits 0x0c added, the out reply is 0x12 with 0x60 added.
    const QByteArray r12 = QByteArray::fromHex("12"), r1e = QByteArray::fromHex("1e"), r72 = QByteArray::fromHex("72");
    const QStringList fullJob{"status", "init", "align", "band", "band", "band", "feed", "feed", "cut", "status"};
    struct Case {
        const char* what;
        // One entry per status query: the first answers the query before the job, the second the
        // one after it. An entry is a list of pieces, and an empty entry means no answer.
        std::deque<EscPosSink::Reply> replies;
        PrintOutcome outcome;
        QStringList wire;
    };
    // Paper out beforehand stops the job after the status query, while silence does not: the job
    // is sent whole, and without a valid status afterwards the outcome is gonderildi rather than
    // basildi. In the noise case 00, ff and 01 are skipped and 1e decides.
    const Case cases[] = {
        {"paper fine", {{r12}, {r12}}, PrintOutcome::basildi, fullJob},
        {"paper out before the job", {{r72}}, PrintOutcome::kagitYok, {"status"}},
        {"paper low after the job", {{r12}, {r1e}}, PrintOutcome::kagitAzaldi, fullJob},
        {"paper ran out during the job", {{r12}, {r72}}, PrintOutcome::kagitYok, fullJob},
        {"answer after noise, in pieces",
         {{r12}, {QByteArray::fromHex("00ff"), QByteArray::fromHex("01"), r1e}},
         PrintOutcome::kagitAzaldi,
         fullJob},
        {"no answer before, not a status byte after",
         {{}, {QByteArray::fromHex("00")}},
         PrintOutcome::gonderildi,
         fullJob},
    };
    // 300 rows go out as the three bands listed in fullJob.
    const RasterBitmap bitmap = stripes(576, 300);
    for (const Case& c : cases) {
        // A new sink for each case starts the command record and the connection count from zero.
        EscPosSink sink;
        ASSERT_TRUE(sink.listening());
        sink.script(c.replies);
        TcpPrinterChannel channel(sink.address());
        EXPECT_EQ(test::await(job.send(false, bitmap, channel, {})), c.outcome) << c.what;
        ASSERT_TRUE(test::waitUntil([&] { return sink.kinds().size() >= c.wire.size(); }, 2000)) << c.what;
        EXPECT_EQ(sink.kinds(), c.wire) << c.what;
        EXPECT_EQ(sink.connections(), 1) << c.what;
        // A job stopped by the first status has sent neither image nor cut, so there is nothing to
        // compare.
        if (c.wire.size() > 1) {
            EXPECT_EQ(sink.printedImage(), printedForm(bitmap)) << c.what;
            EXPECT_EQ(sink.commands("cut"), QList<QByteArray>{QByteArray::fromHex("1d564100")});
        }
    }
    // The job is shared by all the cases, so one pause in any of them would show here.
    EXPECT_TRUE(pauses.empty()) << "no band delay in the default profile";
}

TEST_F(PrinterJobTest, DrawerPulseAndBandPauses) {
    EscPosSink sink;
    sink.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("12")}});
    PrinterProfile profile;
    profile.delay = 30;
    profile.cutter = PrinterCutter::yok;
    profile.pin = 1;
    TcpPrinterChannel channel(sink.address());
    EXPECT_EQ(test::await(job.send(true, stripes(576, 1000), channel, profile)), PrintOutcome::basildi);
    // 1000 rows make 8 bands with one pause for each, the last included. The wire then holds
    // status, init and align, 8 bands, feed, kick and status: 14 commands, with the tail starting
    // at index 11.
    EXPECT_EQ(pauses, std::vector<milliseconds>(8, milliseconds(30)));
    ASSERT_TRUE(test::waitUntil([&] { return sink.kinds().size() >= 14; }, 2000));
    EXPECT_EQ(sink.kinds().mid(11), (QStringList{"feed", "kick", "status"}));
    // Without a cutter there is a single feed and no cut, where the default profile sends two
    // feeds and a cut.
    EXPECT_EQ(sink.commands("feed"), QList<QByteArray>{QByteArray::fromHex("1b6406")});
    EXPECT_EQ(sink.commands("kick"), QList<QByteArray>{QByteArray::fromHex("1b70013c78")});
}

TEST_F(PrinterJobTest, UnreachablePrinters) {
    const test::RefusingLoopbackPort gone;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(gone.port());
    {
        TcpPrinterChannel channel(address);
        EXPECT_EQ(test::await(job.send(false, stripes(8, 8), channel, {})), PrintOutcome::ulasilamadi);
        // The two messages differ right after the tag, so the prefix counts stay separate although
        // both blocks log into the same list.
        EXPECT_EQ(logged("[PrinterJob] bağlanılamadı: ").size(), 1) << logLines.join('\n').toStdString();
    }
    {
        TcpPrinterChannel channel(address);
        EXPECT_EQ(test::await(job.kickDrawer(channel, {})), PrintOutcome::ulasilamadi);
        EXPECT_EQ(logged("[PrinterJob] çekmece: bağlanılamadı: ").size(), 1);
    }
}

TEST_F(PrinterJobTest, DrawerKickAlone) {
    EscPosSink sink;
    PrinterProfile profile;
    // Both values go past what the command carries: pin 2 is sent as 01, as pin 1 is in the test
    // above, and t1 300 is held at ff (255) instead of wrapping to 2c (44).
    profile.pin = 2;
    profile.t1 = 300;
    TcpPrinterChannel channel(sink.address());
    // Without a status query nothing confirms the pulse, so the best outcome is gonderildi.
    EXPECT_EQ(test::await(job.kickDrawer(channel, profile)), PrintOutcome::gonderildi);
    ASSERT_TRUE(test::waitUntil([&] { return sink.received().size() >= 5; }, 2000));
    EXPECT_EQ(sink.received().toHex(' '), "1b 70 01 ff 78");
}

TEST(TcpPrinterChannelTest, HostAndPort) {
    struct Case {
        const char* address;
        const char* host;
        quint16 port;
    };
    // The text is split at the last colon, and only if a host stands before it and a whole number
    // from 1 to 65535 after it. Otherwise the trimmed text is all host, with port 9100:
    // "printer:70000" stays in one piece, while "a:b:9102" gives "a:b" and 9102.
    const Case cases[] = {
        {"192.168.1.20", "192.168.1.20", 9100},
        {"192.168.1.20:9101", "192.168.1.20", 9101},
        {" printer:65535 ", "printer", 65535},
        {"printer:0", "printer:0", 9100},
        {"printer:70000", "printer:70000", 9100},
        {"printer:", "printer:", 9100},
        {":9100", ":9100", 9100},
        {"printer:91x", "printer:91x", 9100},
        {"  till  ", "till", 9100},
        {"a:b:9102", "a:b", 9102},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHostPort(c.address), (HostPort{c.host, c.port})) << c.address;
}

TEST(TcpPrinterChannelTest, QueriesAndWritesOnOneConnection) {
    EscPosSink sink;
    TcpPrinterChannel channel(sink.address());
    // On a channel that is not open a write throws, but a query just reports no answer.
    EXPECT_THROW(test::await(channel.write("x")), StateError);
    EXPECT_EQ(test::await(channel.query(escPosStatusQuery(), milliseconds(50))), std::nullopt) << "not open";

    test::await(channel.open());
    // A printer that never answers: none once the time is up.
    EXPECT_EQ(test::await(channel.query(escPosStatusQuery(), milliseconds(100))), std::nullopt);
    // Bytes from before the query do not count as its answer.
    sink.script({{QByteArray::fromHex("12")}, {QByteArray::fromHex("1e")}});
    test::await(channel.write(escPosStatusQuery()));
    // Two status commands: the unanswered query and the plain write. The write uses up the
    // scripted 12.
    ASSERT_TRUE(test::waitUntil([&] { return sink.kinds().size() == 2; }, 2000));
    // Gives the 12 time to reach the channel's socket. If it arrived after the query had started,
    // it would be taken for the answer and the test would prove nothing.
    test::await(QCoro::sleepFor(milliseconds(40)));
    EXPECT_EQ(test::await(channel.query(escPosStatusQuery(), milliseconds(600))), quint8(0x1e));
    test::await(channel.close());
    EXPECT_THROW(test::await(channel.write("x")), StateError);
}

}  // namespace
}  // namespace qw
