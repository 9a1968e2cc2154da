#include "platform/printing/esc_pos.h"
#include "platform/printing/printer_discovery.h"
#include "support/await_task.h"

#include "escpos_sink.h"
#include "fake_ble_scanner.h"
#include "printing_fixture.h"

#include <QCoroTimer>
#include <QDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

using std::chrono::milliseconds;

// A host with nothing listening: no socket is made, the connection fails after one turn of the
// event loop, so a whole batch is in flight before any of it ends.
class UnreachableChannel : public PrinterChannel {
public:
    QCoro::Task<void> open() override {
        co_await QCoro::sleepFor(milliseconds(1));
        throw PrinterChannelError("no route to host");
    }
    QCoro::Task<void> write(QByteArray) override { co_return; }
    QCoro::Task<void> flush() override { co_return; }
    QCoro::Task<std::optional<quint8>> query(QByteArray, milliseconds) override { co_return std::nullopt; }
    QCoro::Task<void> close() override { co_return; }
};

// Counts a probe as ended when its connection fails or it closes the channel.
class CountingChannel : public PrinterChannel {
public:
    CountingChannel(std::unique_ptr<PrinterChannel> inner, int& ended) : inner_(std::move(inner)), ended_(ended) {}
    QCoro::Task<void> open() override {
        try {
            co_await inner_->open();
        } catch (...) {
            ++ended_;
            throw;
        }
    }
    QCoro::Task<void> write(QByteArray b) override { return inner_->write(std::move(b)); }
    QCoro::Task<void> flush() override { return inner_->flush(); }
    QCoro::Task<std::optional<quint8>> query(QByteArray b, milliseconds t) override {
        return inner_->query(std::move(b), t);
    }
    // Counted after the inner close has finished. A channel that failed to open must not be closed
    // as well, or it would count twice.
    QCoro::Task<void> close() override {
        co_await inner_->close();
        ++ended_;
    }

private:
    std::unique_ptr<PrinterChannel> inner_;
    // Refers to the fixture's counter, so no channel may outlive the fixture.
    int& ended_;
};

class PrinterDiscoveryTest : public testing::PrintingFixture {
public:
    void SetUp() override {
        PrintingFixture::SetUp();
        PrinterDiscovery::Deps deps;
        deps.scanner = &scanner;
        // Reads the member on each call, so a test can set addresses after configure.
        deps.addresses = [this] { return addresses; };
        // Every probe stays on loopback: two hosts reach local sinks, the rest go nowhere.
        deps.connector = [this](const QString& hostPort) -> std::unique_ptr<PrinterChannel> {
            probes << Probe{hostPort, ended};
            std::unique_ptr<PrinterChannel> inner;
            if (hostPort == "192.168.1.50:9100")
                inner = std::make_unique<TcpPrinterChannel>(answering.address(), milliseconds(400));
            else if (hostPort == "10.0.0.77:9100")
                inner = std::make_unique<TcpPrinterChannel>(silent.address(), milliseconds(400));
            else
                inner = std::make_unique<UnreachableChannel>();
            return std::make_unique<CountingChannel>(std::move(inner), ended);
        };
        PrinterDiscovery::instance().configure(deps);
        // One scripted reply makes answering look like an ESC/POS printer; silent gets none, so
        // its port opens but the status query goes unanswered.
        answering.script({{QByteArray(1, '\x12')}});
    }
    void TearDown() override {
        // Runs before the base teardown: the instance holds a pointer to scanner and lambdas that
        // capture this.
        PrinterDiscovery::resetInstance();
        PrintingFixture::TearDown();
    }

    struct Probe {
        QString hostPort;
        int endedBefore;  // probes that had ended when this one started
    };
    testing::FakeBleScanner scanner;
    testing::EscPosSink answering, silent;
    QStringList addresses;
    QList<Probe> probes;
    int ended = 0;
};

// Of the six addresses two are private LAN ones, each giving 254 hosts less the machine's own, so
// 506 probes in all. Batches hold 64: probe 70 must see 64 ended before it, and the last one, 505,
// must see 448.
TEST_F(PrinterDiscoveryTest, SubnetScanProbesOnlyPrivateLanNeighboursInBatches) {
    ASSERT_TRUE(answering.listening() && silent.listening());
    addresses = {"192.168.1.37", "127.0.0.1", "fe80::1c2:3ff:fe4:5", "10.0.0.2", "8.8.4.4", "169.254.10.20"};
    const QList<FoundPrinter> found = test::await(PrinterDiscovery::instance().scanSubnet());

    QStringList expectedHosts;
    for (const char* prefix : {"192.168.1.", "10.0.0."})
        for (int i = 1; i <= 254; ++i) {
            const QString host = QString::fromLatin1(prefix) + QString::number(i);
            if (host != "192.168.1.37" && host != "10.0.0.2") expectedHosts << host + ":9100";
        }
    QStringList probed;
    for (const Probe& p : probes) probed << p.hostPort;
    EXPECT_EQ(probed, expectedHosts);
    // Probe k starts after every probe of the earlier batches ended and before any of its own did.
    for (qsizetype k = 0; k < probes.size(); ++k) EXPECT_EQ(probes[k].endedBefore, k / 64 * 64) << k;
    // Each probe ended exactly once, by a failed connection or by a close, so no opened channel is
    // left behind.
    EXPECT_EQ(ended, probes.size());
    const QList<FoundPrinter> expected{
        {PrinterTransport::ag, "192.168.1.50:9100", "192.168.1.50", "ESC/POS yanıt verdi", 2},
        {PrinterTransport::ag, "10.0.0.77:9100", "10.0.0.77", "9100 açık", 1},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(answering.commands("status"), QList<QByteArray>{escPosPrinterStatusQuery()});
    EXPECT_EQ(silent.commands("status"), QList<QByteArray>{escPosPrinterStatusQuery()});
}

TEST_F(PrinterDiscoveryTest, CandidatesComeOnlyFromPrivateLanAddresses) {
    struct Case {
        QStringList addresses;
        QStringList firstAndLast;  // empty: no candidates
        // A subnet offers 254 hosts less the machine's own: 253 for one address, even when it is
        // given twice, and 252 for two addresses in the same subnet, whose hosts are listed once.
        qsizetype count;
    } cases[] = {
        {{"8.8.4.4"}, {}, 0},
        {{"127.0.0.1", "169.254.3.4", "::1", "fe80::1", "172.32.0.1", "100.64.0.1", "192.169.0.1", "11.0.0.1"}, {}, 0},
        {{"172.16.5.5"}, {"172.16.5.1", "172.16.5.254"}, 253},
        {{"172.31.200.9", "172.31.200.10"}, {"172.31.200.1", "172.31.200.254"}, 252},
        {{"10.1.2.3", "10.1.2.3"}, {"10.1.2.1", "10.1.2.254"}, 253},
        {{"not an address", "192.168.0.254"}, {"192.168.0.1", "192.168.0.253"}, 253},
    };
    for (const Case& c : cases) {
        const QStringList hosts = PrinterDiscovery::subnetCandidates(c.addresses);
        EXPECT_EQ(hosts.size(), c.count) << c.addresses.join(',').toStdString();
        // The checks below call first() and last(), which need a non-empty list.
        if (c.count == 0) continue;
        EXPECT_EQ((QStringList{hosts.first(), hosts.last()}), c.firstAndLast);
        for (const QString& own : c.addresses) EXPECT_FALSE(hosts.contains(own));
    }
    // A machine with only a public address probes nothing at all.
    addresses = {"203.0.113.7"};
    EXPECT_TRUE(test::await(PrinterDiscovery::instance().scanSubnet()).isEmpty());
    EXPECT_TRUE(probes.isEmpty());
}

TEST_F(PrinterDiscoveryTest, ProbeOfAPort) {
    struct Case {
        const char* host;
        // Port open, then status query answered: the three hosts cover a printer that replies, one
        // that stays silent and one that cannot be reached.
        PortProbe probe;
    } cases[] = {{"192.168.1.50", {true, true}}, {"10.0.0.77", {true, false}}, {"192.168.1.51", {false, false}}};
    for (const Case& c : cases)
        EXPECT_EQ(test::await(PrinterDiscovery::instance().probePort9100(c.host)), c.probe) << c.host;
}

// Rank 2 goes to a device with a known service, whatever the letter case of its UUID. MTP-II
// advertises no service and gets rank 1, and the remaining listed device gets 0.
TEST_F(PrinterDiscoveryTest, BleScanRanksAndSorts) {
    scanner.adverts = {
        {"01", "  MTP-II  ", {}, -40},
        {"02", "b-printer", {"49535343-fe7d-4ae5-8fa9-9fafd205e455"}, -40},
        {"03", "Kitchen", {"49535343-FE7D-4AE5-8FA9-9FAFD205E455"}, -40},
        {"04", "", {"49535343-fe7d-4ae5-8fa9-9fafd205e455"}, -40},  // no name: not listed
        {"05", "LetraTag", {"be3dd650-2b3d-42f1-99c1-f0f749dd0678"}, -40},
        {"06", "Headphones", {"0000110b-0000-1000-8000-00805f9b34fb"}, -40},
        {"07", "A-Printer", {"000018f0-0000-1000-8000-00805f9b34fb"}, -40},
        {"08", "B1 thermal", {"e7810a71-73ae-499d-8c15-faa9aef0c3f2"}, -40},
        {"06", "Headphones 2", {}, -40},  // the later advertisement of a device counts
    };
    // Sorted by rank, highest first, then by name ignoring case: b-printer comes before Kitchen,
    // which plain byte order would reverse. Devices 05 and 08 have names yet are absent, and the
    // spaces around MTP-II are trimmed.
    const QList<FoundPrinter> expected{
        {PrinterTransport::ble, "07", "A-Printer", "ESC/POS profili", 2},
        {PrinterTransport::ble, "02", "b-printer", "ESC/POS profili", 2},
        {PrinterTransport::ble, "03", "Kitchen", "ESC/POS profili", 2},
        {PrinterTransport::ble, "01", "MTP-II", "yazıcı olabilir", 1},
        {PrinterTransport::ble, "06", "Headphones 2", "Bluetooth cihazı", 0},
    };
    EXPECT_EQ(test::await(PrinterDiscovery::instance().scanBle()), expected);
    EXPECT_EQ(scanner.timeouts, QList<milliseconds>{std::chrono::seconds(6)});
    // A single scan with no service filter, so devices that advertise no service, like 01, can be
    // listed.
    EXPECT_EQ(scanner.filters, QList<QStringList>{QStringList()});

    // A failing scan keeps what it found and logs why.
    scanner.scanFails = true;
    scanner.adverts = {scanner.adverts[0]};
    EXPECT_EQ(test::await(PrinterDiscovery::instance().scanBle()), QList<FoundPrinter>{expected[3]});
    EXPECT_EQ(logged("[PrinterDiscovery] BLE taraması: "),
              QStringList{"[PrinterDiscovery] BLE taraması: org.bluez.Error.NotReady"});
    // The scan must be stopped even when it fails.
    EXPECT_FALSE(scanner.running);

    scanner.isSupported = false;
    EXPECT_TRUE(test::await(PrinterDiscovery::instance().scanBle()).isEmpty());
}

// A key comes back when Bluetooth is supported but off, or its state is unknown. std::nullopt
// covers both ready and unsupported, so it does not by itself mean that a scan can run.
TEST_F(PrinterDiscoveryTest, BleReadiness) {
    struct Case {
        bool supported;
        std::optional<bool> adapter;
        std::optional<QString> key;
    } cases[] = {
        {true, true, std::nullopt},
        {true, false, QStringLiteral("inventory.label_bluetooth_off")},
        {true, std::nullopt, QStringLiteral("inventory.label_bluetooth_off")},  // never reported
        {false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        scanner.isSupported = c.supported;
        scanner.adapter = c.adapter;
        EXPECT_EQ(test::await(PrinterDiscovery::instance().checkBleReady()), c.key);
    }
}

// A stand-in `lpstat` first on PATH that prints the given text and exits with the given code.
class FakeLpstat {
public:
    FakeLpstat(const QByteArray& output, int exitCode) {
        QFile script(dir_.filePath("lpstat"));
        script.open(QIODevice::WriteOnly);
        // The script exits with 9 unless called as lpstat -d -p, so wrong arguments show up as a
        // failure. The quoted END stops the shell from expanding the text, which must end in a
        // newline for END to stand on its own line.
        script.write("#!/bin/sh\n[ \"$1 $2\" = \"-d -p\" ] || exit 9\ncat <<'END'\n" + output + "END\nexit " +
                     QByteArray::number(exitCode) + "\n");
        // Closed before use: buffered text has to reach the file, and Linux refuses to run a file
        // still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        saved_ = qgetenv("PATH");
        // Prepended rather than replaced, so the script can still find cat.
        qputenv("PATH", dir_.path().toUtf8() + ":" + saved_);
    }
    // The body runs before dir_ is destroyed, so PATH does not point at a removed folder.
    ~FakeLpstat() { qputenv("PATH", saved_); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST_F(PrinterDiscoveryTest, SystemPrintersFromLpstat) {
    {
        FakeLpstat lpstat("system default destination: Office_Laser\n"
                          "printer Kitchen_TM20 is idle.  enabled since Fri 18 Dec 2026 09:00:00\n"
                          "printer Office_Laser now printing Office_Laser-12.  enabled since Fri 18 Dec 2026\n",
                          0);
        // The default destination gets rank 2 and a note, yet stays second here: a higher rank
        // does not move a system printer to the front.
        const QList<FoundPrinter> expected{{PrinterTransport::usb, "Kitchen_TM20", "Kitchen_TM20", "", 1},
                                           {PrinterTransport::usb, "Office_Laser", "Office_Laser", "varsayılan", 2}};
        EXPECT_EQ(test::await(PrinterDiscovery::instance().systemPrinters(PrinterTransport::usb)), expected);
        // The same queues come back under the transport that was asked for.
        const auto sistem = test::await(PrinterDiscovery::instance().systemPrinters(PrinterTransport::sistem));
        ASSERT_EQ(sistem.size(), 2);
        EXPECT_EQ(sistem[1].transport, PrinterTransport::sistem);
    }
    {
        // A nonzero exit gives an empty list and one log line instead of an error to the caller.
        FakeLpstat lpstat("lpstat: scheduler is not running\n", 1);
        EXPECT_TRUE(test::await(PrinterDiscovery::instance().systemPrinters(PrinterTransport::sistem)).isEmpty());
        EXPECT_EQ(logged("[PrinterDiscovery] sistem yazıcıları okunamadı: ").size(), 1);
    }
}

}  // namespace
}  // namespace qw
