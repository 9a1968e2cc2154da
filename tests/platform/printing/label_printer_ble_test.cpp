/*
 * Runs the label printing service against a scripted Bluetooth device and scanner, and checks the
 * packet and frame helpers on their own. The fixture hands the service singleton hooks that lead
 * back to its own device, scanner and clock. A test therefore sets these up, prints, and then
 * reads what was written, how long the protocol paused and whether the link was closed. Long print
 * sequences are compared with packets built by the same helpers the service code offers, so the
 * protocol tests that pin those helpers to literal bytes are what anchor the rest. Cases in a loop
 * share one fixture and must reset the device and clock before they print.
 */
#include "platform/printing/label_printer_ble.h"
#include "support/await_task.h"

#include "fake_ble_scanner.h"
#include "fake_gatt.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using std::chrono::milliseconds;
using namespace label_ble;

using testing::gattCharacteristic;

// The stack may report UUIDs in upper case or without dashes.
const GattService kDymo{"BE3DD650-2B3D-42F1-99C1-F0F749DD0678",
                        {gattCharacteristic("be3dd6512b3d42f199c1f0f749dd0678", true, false, false),
                         gattCharacteristic("be3dd652-2b3d-42f1-99c1-f0f749dd0678", false, false, true)}};
// Unlike the device above, one characteristic takes the writes, without response, and also sends
// the notifications.
const GattService kNiimbot{"e7810a71-73ae-499d-8c15-faa9aef0c3f2",
                           {gattCharacteristic("BEF8D6C9-9C21-4C9E-B632-BD58C1009F9F", false, true, true)}};

// The label printer service over the scripted device, with a clock that moves only when the
// protocol pauses.
class LabelPrinterBleTest : public ::testing::Test {
public:
    // Also called by hand in the scan test, because a reset singleton has to be given its hooks
    // again.
    void SetUp() override {
        LabelPrinterBle::Deps deps;
        // Each call makes a new link onto the same device, so the recorded writes and disconnects
        // can still be read after the service has dropped its link.
        deps.link = [this] { return std::make_unique<testing::FakeGattLink>(device); };
        // Adds the requested pause to the clock and returns at once. A twelve second timeout costs
        // no real time and can be compared exactly.
        deps.sleeper = [this](milliseconds ms) -> QCoro::Task<void> {
            clock += ms;
            co_return;
        };
        deps.scanner = &scanner;
        LabelPrinterBle::instance().configure(deps);
    }
    // The hooks hold pointers into this fixture. gtest calls TearDown before it destroys the
    // fixture, so the singleton is reset while the device, scanner and clock still exist.
    void TearDown() override { LabelPrinterBle::resetInstance(); }

    // An empty result and a failed one are different outcomes. In the failure table the empty one
    // goes with jobs that ended before a connection was made, the failed one with jobs that gave
    // up after connecting.
    std::optional<LabelPrintResult> print(PrinterKind kind, const QString& barcode, const QString& label) {
        return test::await(LabelPrinterBle::instance().print("AA:BB:CC:00:11:22", kind, barcode, label));
    }
    // Keeps only the bytes, in write order. Tests that care about the write mode read
    // device.writes instead.
    QList<QByteArray> written() const {
        QList<QByteArray> out;
        for (const auto& w : device.writes) out << w.chunk;
        return out;
    }

    // Links keep a reference to this object, so cases reset it by assignment, which leaves its
    // address unchanged.
    testing::FakeDevice device;
    testing::FakeBleScanner scanner;
    milliseconds clock{0};
};

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')); }

TEST(LabelProtocolTest, DymoJobAndUploadPackets) {
    // The size asserted below adds up from 18 bytes of header, 400 lines of 4 bytes and 6 bytes of
    // trailer: 18 + 1600 + 6 = 1624. The header carries the line count low byte first, 90 01 00 00
    // for 400.
    LabelBitmap bitmap;
    bitmap.lineCount = 400;
    bitmap.lines = QByteArray(1600, '\x5A');
    const QByteArray job = buildLabelJob(bitmap);
    ASSERT_EQ(job.size(), 1624);
    EXPECT_EQ(hex(job.left(22)), "1b 73 9a 02 00 00 1b 44 01 02 90 01 00 00 20 00 00 00 5a 5a 5a 5a");
    EXPECT_EQ(hex(job.right(6)), "1b 45 1b 41 1b 51");

    // A start packet followed by the data packets. 1624 bytes split into 500 + 500 + 500 + 124,
    // which makes four of them and five packets in total.
    const auto packets = labelUploadPackets(job);
    ASSERT_TRUE(packets);
    ASSERT_EQ(packets->size(), 5);
    // Bytes 58 06 00 00 are the job size, 0x0658 = 1624. The last byte is the low byte of the sum
    // of the eight before it: they add up to 0x293, giving 93.
    EXPECT_EQ(hex(packets->at(0)), "ff f0 12 34 58 06 00 00 93");
    QByteArray rejoined;
    // The first byte of a data packet is its sequence number and is not part of the job, so it is
    // cut off before joining.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(uchar(packets->at(i)[0]), i - 1);
        rejoined += packets->at(i).mid(1);
    }
    // The closing bytes 12 34 ride on the last data packet and do not count towards its 500 byte
    // share.
    EXPECT_EQ(packets->at(4).size(), 1 + 124 + 2);
    EXPECT_EQ(rejoined, job + QByteArray::fromHex("1234"));

    // The sequence is one byte and skips 0x1B, which leaves 255 usable numbers. The 28th chunk has
    // index 27 = 0x1B and is therefore sent as 0x1C, and 255 chunks end at 255. One byte more than
    // 255 * 500 needs a 256th chunk and is refused.
    struct Case {
        int jobBytes;
        std::optional<int> chunks;
        int lastSequence;
    } cases[] = {{14000, 28, 0x1C},        {500, 1, 0},           {501, 2, 1},
                 {27 * 500 + 1, 28, 0x1C}, {255 * 500, 255, 255}, {255 * 500 + 1, std::nullopt, 0}};
    for (const Case& c : cases) {
        const auto p = labelUploadPackets(QByteArray(c.jobBytes, '\0'));
        ASSERT_EQ(p.has_value(), c.chunks.has_value()) << c.jobBytes;
        // A refused size has no packets to look at, and the assertion above has already checked
        // that the refusal was expected.
        if (!p) continue;
        ASSERT_EQ(p->size(), *c.chunks + 1) << c.jobBytes;
        EXPECT_EQ(uchar(p->last()[0]), c.lastSequence) << c.jobBytes;
        // The start packet is left out because its first byte is a fixed ff, not a sequence
        // number.
        for (const QByteArray& packet : p->mid(1)) EXPECT_NE(uchar(packet[0]), 0x1B) << c.jobBytes;
    }
    // Checks the whole run of numbers, since the table above only sees the last one: 27 numbers
    // from 0 to 0x1A, then 0x1C.
    const auto p14000 = labelUploadPackets(QByteArray(14000, '\0'));
    QList<int> sequences;
    for (const QByteArray& packet : p14000->mid(1)) sequences << uchar(packet[0]);
    QList<int> expected;
    for (int i = 0; i <= 0x1A; ++i) expected << i;
    expected << 0x1C;
    EXPECT_EQ(sequences, expected);
}

TEST(LabelProtocolTest, ReplyStatusAndFrames) {
    // Code 3 still counts as printed but raises the low battery flag. The code -1 is the one
    // reported when no reply arrived.
    struct Case {
        int code;
        LabelPrintResult result;
    } cases[] = {{0, {true, 0, false}},  {1, {true, 0, false}},    {3, {true, 3, true}},
                 {5, {false, 5, false}}, {-1, {false, -1, false}}, {2, {false, 2, false}}};
    for (const Case& c : cases) EXPECT_EQ(labelReplyStatus(c.code), c.result) << c.code;
    // The byte before the closing aa aa is the XOR of command, length and data. For the second
    // frame that is b3 ^ 02 ^ 00 ^ 01 = b0; with no data it is just the command, as 13 ^ 00 = 13.
    EXPECT_EQ(hex(niimbotFrame(0xA3, QByteArray::fromHex("01"))), "55 55 a3 01 01 a3 aa aa");
    EXPECT_EQ(hex(niimbotFrame(0xB3, QByteArray::fromHex("0001"))), "55 55 b3 02 00 01 b0 aa aa");
    EXPECT_EQ(hex(niimbotFrame(0x13, {})), "55 55 13 00 13 aa aa");
}

TEST(LabelProtocolTest, NiimbotFramesAreReassembledFromNotifications) {
    // Nine bytes: 55 55, command, length 2, two data bytes, check, AA AA. The cuts in the table
    // fall before the length byte, right after it, inside the data and before the final AA.
    const QByteArray b3 = QByteArray::fromHex("5555B3020001B0AAAA");
    const QByteArray f4 = niimbotFrame(0xF4, QByteArray::fromHex("01"));
    struct Case {
        const char* what;
        QList<QByteArray> values;
        QList<LabelFrame> frames;
    } cases[] = {
        {"split across two values", {b3.left(3), b3.mid(3)}, {{0xB3, QByteArray::fromHex("0001")}}},
        {"split inside the header", {b3.left(4), b3.mid(4, 2), b3.mid(6)}, {{0xB3, QByteArray::fromHex("0001")}}},
        {"two frames in one value",
         {b3 + f4},
         {{0xB3, QByteArray::fromHex("0001")}, {0xF4, QByteArray::fromHex("01")}}},
        {"a value not starting 55 55 is dropped whole",
         {QByteArray::fromHex("0000B3020001B0AAAA") + f4},
         {{0xF4, QByteArray::fromHex("01")}}},
        {"an unfinished frame waits", {b3.left(8)}, {}},
    };
    testing::FakeDevice device;
    testing::FakeGattLink link(device);
    for (const Case& c : cases) {
        // A new job for each case, so bytes left waiting by one case cannot complete a frame in
        // the next.
        LabelPrintJob job(link, {});
        for (const QByteArray& v : c.values) job.reassembleLabelFrames(v);
        EXPECT_EQ(QList<LabelFrame>(job.frames().begin(), job.frames().end()), c.frames) << c.what;
    }
}

TEST_F(LabelPrinterBleTest, DymoUploadAndReplies) {
    const QString barcode = QStringLiteral("4006381333931");
    // The expected packets come from "Vida" while the job is given "vida". Labels are printed in
    // capitals, so the two must give the same bytes.
    const auto packets = labelUploadPackets(buildLabelJob(renderDymoLabel(barcode, QStringLiteral("Vida"))));
    ASSERT_TRUE(packets);
    // A reply is 1B 52 and a code. Code 01 followed by silence succeeds, but only after the full
    // 12 seconds spent waiting for a further reply, and an error arriving in that time overrides
    // it. Codes 03 and 05 settle the job at once. Values that are too short or start with other
    // bytes are ignored, so the wait runs out as if nothing had come.
    struct Case {
        const char* what;
        QList<QByteArray> replies;  // notified after the last packet
        LabelPrintResult result;
        milliseconds waited;
    } cases[] = {
        {"00 then 00", {QByteArray::fromHex("1B5200"), QByteArray::fromHex("1B5200")}, {true, 0, false}, {}},
        {"01 then silence", {QByteArray::fromHex("1B5201")}, {true, 0, false}, std::chrono::seconds(12)},
        {"no reply", {}, {false, -1, false}, std::chrono::seconds(12)},
        {"low battery", {QByteArray::fromHex("1B5203")}, {true, 3, true}, {}},
        {"error code", {QByteArray::fromHex("1B5205")}, {false, 5, false}, {}},
        {"a first good reply, then the error",
         {QByteArray::fromHex("1B5201"), QByteArray::fromHex("1B5207")},
         {false, 7, false},
         {}},
        {"other notifications are not replies",
         {QByteArray::fromHex("1B52"), QByteArray::fromHex("1B5305"), QByteArray::fromHex("005205")},
         {false, -1, false},
         std::chrono::seconds(12)},
    };
    for (const Case& c : cases) {
        device = {};
        device.services = {kDymo};
        clock = {};
        const qsizetype lastPacket = packets->size();
        // Borrows this iteration's case and packet count, so it is only valid for the print below.
        // The reset at the top of the loop drops it before the next case.
        device.onWrite = [&](testing::FakeDevice& d, const QByteArray&) {
            // The fake records a write before calling this, so the count includes the current
            // packet. The replies arrive while the last write is still in progress, which means
            // the service must have subscribed before uploading.
            if (qsizetype(d.writes.size()) == lastPacket)
                for (const QByteArray& r : c.replies) d.send(r);
        };
        EXPECT_EQ(print(PrinterKind::dymo, barcode, QStringLiteral("vida")), c.result) << c.what;
        EXPECT_EQ(clock, c.waited) << c.what;
        EXPECT_EQ(written(), *packets) << c.what;
        for (const auto& w : device.writes) EXPECT_TRUE(w.withResponse) << c.what;
        // The link has to be closed exactly once on good and bad results alike.
        EXPECT_FALSE(device.connected) << c.what;
        EXPECT_EQ(device.disconnects, 1) << c.what;
    }
}

TEST_F(LabelPrinterBleTest, FailuresOfBothFamilies) {
    const std::optional<LabelPrintResult> none;
    const LabelPrintResult failed{false, -1, false};
    // The connections column counts successful connects, because the fake notes the id only after
    // the point where it can fail. Disconnects must match it: a link that never came up is not
    // closed.
    struct Case {
        const char* what;
        PrinterKind kind;
        std::vector<GattService> services;
        bool connectFails;
        QString label;
        std::optional<LabelPrintResult> result;
        int connections;
    } cases[] = {
        {"DYMO connection fails", PrinterKind::dymo, {kDymo}, true, QStringLiteral("x"), none, 0},
        {"DYMO nothing to print", PrinterKind::dymo, {kDymo}, false, QStringLiteral("  "), none, 0},
        {"DYMO without reply characteristic",
         PrinterKind::dymo,
         {GattService{kDymo.uuid, {kDymo.characteristics[0]}}},
         false,
         QStringLiteral("x"),
         failed,
         1},
        {"DYMO job on a NIIMBOT printer", PrinterKind::dymo, {kNiimbot}, false, QStringLiteral("x"), failed, 1},
        {"NIIMBOT connection fails", PrinterKind::niimbot, {kNiimbot}, true, QStringLiteral("x"), none, 0},
        {"NIIMBOT job on a DYMO printer", PrinterKind::niimbot, {kDymo}, false, QStringLiteral("x"), failed, 1},
        // Rendered inside the job, after connecting.
        {"NIIMBOT nothing to print", PrinterKind::niimbot, {kNiimbot}, false, QStringLiteral(" "), failed, 1},
    };
    for (const Case& c : cases) {
        device = {};
        device.services = c.services;
        device.connectFails = c.connectFails;
        EXPECT_EQ(print(c.kind, QString(), c.label), c.result) << c.what;
        EXPECT_EQ(device.connectedIds.size(), c.connections) << c.what;
        EXPECT_EQ(device.disconnects, c.connections) << c.what;
        // Each of these failures has to be noticed before the first byte goes out.
        EXPECT_TRUE(device.writes.empty()) << c.what;
        EXPECT_FALSE(device.connected) << c.what;
    }

    // A label too long for the sequence byte is refused before connecting.
    device = {};
    device.services = {kDymo};
    LabelBitmap huge;
    // 32000 lines give 128000 bytes plus 24 of framing, which is above the 255 * 500 = 127500 that
    // the sequence byte can number. The outcome is a failed result, not an empty one, although no
    // connection was made.
    huge.lineCount = 32000;
    huge.lines = QByteArray(4 * 32000, '\0');
    EXPECT_EQ(test::await(LabelPrinterBle::instance().printLabel("AA", huge)), (LabelPrintResult{false, -1, false}));
    EXPECT_TRUE(device.connectedIds.isEmpty());
    EXPECT_TRUE(device.writes.empty());
}

// A NIIMBOT printer that answers each command, each reply split over two notifications; the
// status answers come from `statuses` in turn (none: no answer).
void answerNiimbot(testing::FakeDevice& device, QList<std::optional<QByteArray>> statuses) {
    // The list is copied into the handler and used up there from call to call, hence mutable.
    device.onWrite = [statuses](testing::FakeDevice& d, const QByteArray& chunk) mutable {
        const quint8 command = uchar(chunk[2]);
        // Line data gets no acknowledgement.
        if (command == 0x85) return;
        QByteArray reply;
        if (command == 0xA3) {
            // A used up list and an empty entry both mean silence, but an entry must still be
            // removed so that the next query gets the next answer.
            if (statuses.isEmpty() || !statuses.first()) {
                if (!statuses.isEmpty()) statuses.removeFirst();
                return;
            }
            reply = niimbotFrame(0xB3, *statuses.takeFirst());
        } else {
            // The reply code depends on the command: 0x23 is answered with 0x33, while 0x01 is
            // answered with 0x02 and 0xE3 with 0xE4.
            const bool plusSixteen = command == 0x23 || command == 0x21 || command == 0x20;
            reply = niimbotFrame(quint8(command + (plusSixteen ? 0x10 : 1)), QByteArray::fromHex("01"));
        }
        // The first five bytes end inside the data or just before the check byte, so neither half
        // can pass for a whole frame.
        d.send(reply.left(5));
        d.send(reply.mid(5));
    };
}

TEST_F(LabelPrinterBleTest, NiimbotCommandSequence) {
    const QList<QByteArray> lines = niimbotLineData(renderNiimbotLabel(QStringLiteral("K-42"), QStringLiteral("Kasa")));
    const milliseconds linePauses = milliseconds(2) * lines.size();
    const QByteArray one = QByteArray::fromHex("01");
    // Nine commands besides the line data and the polls wait up to 600 ms for an answer. A silent
    // printer costs 9 * 600 + 20 * 600 + 19 * 100 = 19300 ms on top of the 2 ms per line, as there
    // is no pause after the twentieth poll. The job still counts as printed then. A one byte
    // status does not end the polling.
    struct Case {
        const char* what;
        bool answers;
        QList<std::optional<QByteArray>> statuses;
        int polls;
        milliseconds waited;
    } cases[] = {
        {"status 1 ends the polling", true, {QByteArray::fromHex("0001")}, 1, linePauses},
        {"status 0 and a short reply poll again",
         true,
         {QByteArray::fromHex("0000"), QByteArray::fromHex("05"), QByteArray::fromHex("0100")},
         3,
         linePauses + milliseconds(200)},
        {"a silent printer",
         false,
         {},
         20,
         linePauses + milliseconds(600) * 9 + milliseconds(600) * 20 + milliseconds(100) * 19},
    };
    for (const Case& c : cases) {
        device = {};
        device.services = {kNiimbot};
        clock = {};
        if (c.answers) answerNiimbot(device, c.statuses);
        EXPECT_EQ(print(PrinterKind::niimbot, QStringLiteral("K-42"), QStringLiteral("kasa")),
                  (LabelPrintResult{true, 0, false}))
            << c.what;
        EXPECT_EQ(clock, c.waited) << c.what;

        QList<QByteArray> expected;
        auto frame = [&](int command, const QByteArray& data) { expected << niimbotFrame(quint8(command), data); };
        frame(0x23, one);
        frame(0x21, QByteArray::fromHex("03"));
        frame(0x01, one);
        frame(0x20, one);
        frame(0x03, one);
        // Line count and height, two bytes each, high byte first. A label of 179 lines would send
        // 00b3 0060, where 0060 is 96 rows.
        frame(0x13, QByteArray::fromHex(QByteArray::number(int(lines.size()), 16).rightJustified(4, '0') + "0060"));
        frame(0x15, QByteArray::fromHex("0001"));
        for (const QByteArray& line : lines) frame(0x85, line);
        frame(0xE3, one);
        for (int i = 0; i < c.polls; ++i) frame(0xA3, one);
        frame(0xF3, one);
        EXPECT_EQ(written(), expected) << c.what;
        // The characteristic only offers writes without response.
        for (const auto& w : device.writes) EXPECT_FALSE(w.withResponse) << c.what;
        EXPECT_EQ(device.disconnects, 1) << c.what;
    }
}

TEST_F(LabelPrinterBleTest, PrintingStopsARunningScanFirst) {
    // Set directly, as if another part of the program had started the scan.
    scanner.running = true;
    device.services = {kNiimbot};
    answerNiimbot(device, {QByteArray::fromHex("0001")});
    EXPECT_TRUE(print(PrinterKind::niimbot, QStringLiteral("1"), QString()));
    EXPECT_EQ(scanner.stops, 1);
    EXPECT_FALSE(scanner.running);
}

TEST_F(LabelPrinterBleTest, ScanFindsLabelPrintersStrongestFirst) {
    // D1 is reported twice and must be listed once. N1 has no name and gets the fallback name in
    // the result. N2 carries the wanted service second, after an unrelated one, and must still be
    // recognised.
    scanner.adverts = {
        {"D1", "LetraTag 200B", {"be3dd650-2b3d-42f1-99c1-f0f749dd0678"}, -70},
        {"N1", "", {"E7810A71-73AE-499D-8C15-FAA9AEF0C3F2"}, -80},
        {"D1", "LetraTag 200B", {"be3dd650-2b3d-42f1-99c1-f0f749dd0678"}, -50},  // the later signal counts
        {"N2", "B1-H", {"0000fff0-0000-1000-8000-00805f9b34fb", "e7810a71-73ae-499d-8c15-faa9aef0c3f2"}, -60},
    };
    const QList<FoundLabelPrinter> found = test::await(LabelPrinterBle::instance().scanLabelPrinters());
    const QList<FoundLabelPrinter> expected{{"D1", "LetraTag 200B", -50, PrinterKind::dymo},
                                            {"N2", "B1-H", -60, PrinterKind::niimbot},
                                            {"N1", "Yazıcı", -80, PrinterKind::niimbot}};
    EXPECT_EQ(found, expected);
    // The duration is handed to the scanner as its own timeout, so the fixture's clock plays no
    // part here.
    EXPECT_EQ(scanner.timeouts, QList<milliseconds>{std::chrono::seconds(8)});
    const QStringList services{"be3dd650-2b3d-42f1-99c1-f0f749dd0678", "e7810a71-73ae-499d-8c15-faa9aef0c3f2"};
    EXPECT_EQ(scanner.filters, QList<QStringList>{services});
    EXPECT_EQ(LabelPrinterBle::instance().devices().size(), 3u);
    EXPECT_EQ(LabelPrinterBle::instance().devices().at("D1").rssi, -50);

    // A failing scan is stopped and its error passed on; what it saw stays in the device map.
    LabelPrinterBle::resetInstance();
    SetUp();
    // Only the service was reset. The scanner keeps its adverts and its stop count, which is still
    // zero because the first scan ended by itself. The fake reports the adverts, then throws with
    // running left set, so only a call to stop can clear it.
    scanner.scanFails = true;
    EXPECT_THROW(test::await(LabelPrinterBle::instance().scanLabelPrinters()), std::runtime_error);
    EXPECT_EQ(scanner.stops, 1);
    EXPECT_FALSE(scanner.running);
    EXPECT_EQ(LabelPrinterBle::instance().devices().size(), 3u);
}

}  // namespace
}  // namespace qw
