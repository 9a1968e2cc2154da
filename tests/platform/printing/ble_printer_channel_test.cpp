#include "core/state_error.h"
#include "platform/printing/printer_job.h"
#include "support/await_task.h"

#include "fake_gatt.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using std::chrono::milliseconds;

using testing::FakeDevice;
using testing::FakeGattLink;

using testing::gattCharacteristic;

class BlePrinterChannelTest : public ::testing::Test {
public:
    std::unique_ptr<BlePrinterChannel> channel() {
        return std::make_unique<BlePrinterChannel>("AA:BB:CC:DD:EE:FF", std::make_unique<FakeGattLink>(device),
                                                   [this](milliseconds ms) -> QCoro::Task<void> {
                                                       pauses.push_back(ms);
                                                       co_return;
                                                   });
    }
    QString errorOpening() {
        auto c = channel();
        try {
            test::await(c->open());
        } catch (const AppException& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    std::vector<int> chunkSizes() const {
        std::vector<int> out;
        for (const auto& w : device.writes) out.push_back(int(w.chunk.size()));
        return out;
    }

    FakeDevice device;
    std::vector<milliseconds> pauses;
};

TEST(BleCharacteristicChoice, ListedServicesFirstThenWritableOnes) {
    const GattService unlistedAck{"12345678-0000-1000-8000-00805f9b34fb",
                                  {gattCharacteristic("aaaa0001-0000-1000-8000-00805f9b34fb", true, false)}};
    const GattService unlistedNoResponse{
        "12345679-0000-1000-8000-00805f9b34fb",
        {gattCharacteristic("bbbb", false, false, true), gattCharacteristic("bbbc", false, true)}};
    const GattService ffe0Short{"ffe0",
                                {gattCharacteristic("ffe2", true, false), gattCharacteristic("FFE1", false, true)}};
    const GattService isscFull{"49535343-FE7D-4AE5-8FA9-9FAFD205E455",
                               {gattCharacteristic("49535343-8841-43f4-a8d4-ecbe34729bb3", true, true)}};
    struct Case {
        const char* what;
        std::vector<GattService> services;
        GattHandle write;
        GattHandle notify;
    };
    const Case cases[] = {
        {"listed service in short form beats an earlier writable one", {unlistedAck, ffe0Short}, {1, 1}, {}},
        {"table order, not discovery order", {ffe0Short, isscFull}, {1, 0}, {}},
        {"acknowledged writes before writes without response", {unlistedNoResponse, unlistedAck}, {1, 0}, {0, 0}},
        {"writes without response as the last resort", {unlistedNoResponse}, {0, 1}, {0, 0}},
        {"nothing writable", {GattService{"ffe0", {gattCharacteristic("ffe9", false, false, true)}}}, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseWriteCharacteristic(c.services), c.write) << c.what;
        EXPECT_EQ(chooseNotifyCharacteristic(c.services), c.notify) << c.what;
    }
}

TEST_F(BlePrinterChannelTest, ChunksOfTwentyBytes) {
    struct Case {
        const char* what;
        GattCharacteristic writable;
        bool acknowledged;
    };
    const Case cases[] = {
        {"acknowledged writes", gattCharacteristic("0000ff02-0000-1000-8000-00805f9b34fb", true, true), true},
        {"writes without response, a pause after each chunk",
         gattCharacteristic("0000ff02-0000-1000-8000-00805f9b34fb", false, true), false},
    };
    for (const Case& c : cases) {
        device = {};
        pauses.clear();
        device.services = {{"0000ff00-0000-1000-8000-00805f9b34fb", {c.writable}}};
        auto printer = channel();
        test::await(printer->open());
        QByteArray bytes(45, '\0');
        for (int i = 0; i < 45; ++i) bytes[i] = char(i);
        test::await(printer->write(bytes));
        EXPECT_EQ(chunkSizes(), (std::vector<int>{20, 20, 5})) << c.what;
        QByteArray joined;
        for (const auto& w : device.writes) {
            joined += w.chunk;
            EXPECT_EQ(w.withResponse, c.acknowledged) << c.what;
        }
        EXPECT_EQ(joined, bytes);
        EXPECT_EQ(pauses.size(), c.acknowledged ? 0u : 3u) << c.what;
        test::await(printer->close());
        EXPECT_FALSE(device.connected);
        EXPECT_THROW(test::await(printer->write("x")), StateError);
    }
}

TEST_F(BlePrinterChannelTest, OpeningFailures) {
    device.supported = false;
    EXPECT_EQ(errorOpening(), "bu cihazda Bluetooth yok");
    device = {};
    device.services = {{"180a", {gattCharacteristic("2a29", false, false, true)}}};
    EXPECT_EQ(errorOpening(), "yazılabilir karakteristik yok: bu cihaz yazıcı değil");
}

TEST_F(BlePrinterChannelTest, StatusComesBackOnlyThroughNotifications) {
    const GattCharacteristic writable = gattCharacteristic("00002af1-0000-1000-8000-00805f9b34fb", true, false);
    const GattCharacteristic notifying = gattCharacteristic("00002af0-0000-1000-8000-00805f9b34fb", false, false, true);
    struct Case {
        const char* what;
        std::vector<GattCharacteristic> chars;
        bool subscribeFails;
        std::optional<quint8> reply;
        std::optional<quint8> expected;
        size_t pollPauses;
        PrintOutcome outcome;
    };
    const Case cases[] = {
        {"printer with notifications", {writable, notifying}, false, 0x1E, 0x1E, 0, PrintOutcome::kagitAzaldi},
        // Polled every 20 ms for 600 ms.
        {"silent printer", {writable, notifying}, false, std::nullopt, std::nullopt, 30, PrintOutcome::gonderildi},
        {"no notify characteristic", {writable}, false, 0x1E, std::nullopt, 0, PrintOutcome::gonderildi},
        {"notifications cannot be switched on",
         {writable, notifying},
         true,
         0x1E,
         std::nullopt,
         0,
         PrintOutcome::gonderildi},
    };
    for (const Case& c : cases) {
        device = {};
        pauses.clear();
        device.services = {{"000018f0-0000-1000-8000-00805f9b34fb", c.chars}};
        device.subscribeFails = c.subscribeFails;
        device.statusReply = c.reply;
        {
            auto printer = channel();
            test::await(printer->open());
            EXPECT_EQ(test::await(printer->query(escPosStatusQuery(), milliseconds(100))), c.expected) << c.what;
            EXPECT_EQ(pauses, std::vector<milliseconds>(c.pollPauses, milliseconds(20))) << c.what;
            test::await(printer->close());
        }
        auto printer = channel();
        PrinterJob job([](milliseconds) -> QCoro::Task<void> { co_return; });
        QImage image(16, 3, QImage::Format_RGBA8888);
        image.fill(Qt::black);
        EXPECT_EQ(test::await(job.send(false, RasterBitmap::fromImage(image), *printer, {})), c.outcome) << c.what;
        EXPECT_FALSE(device.connected) << "the job closes its channel";
    }
}

}  // namespace
}  // namespace qw
