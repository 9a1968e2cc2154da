#pragma once
// Finding receipt and document printers for the printer settings sheet: Bluetooth LE devices,
// port 9100 on the private LAN subnets of this machine, and the system print service's queues.
// Each find is ranked by how likely it is a receipt printer.
#include "platform/printers.h"
#include "platform/printing/ble_scanner.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class PrinterChannel;

struct FoundPrinter {
    PrinterTransport transport = PrinterTransport::ag;
    QString address;
    QString name;
    QString description;
    int score = 0;  // 0..2, higher is more likely a receipt printer
    bool operator==(const FoundPrinter&) const = default;
};

// The descriptions discovery gives a find, in its own fixed words (the log and the tests read
// them); the settings sheet shows them in the user's language.
namespace found_description {
inline const QString escPosProfile = QStringLiteral("ESC/POS profili");
inline const QString maybePrinter = QStringLiteral("yazıcı olabilir");
inline const QString bluetoothDevice = QStringLiteral("Bluetooth cihazı");
inline const QString escPosAnswered = QStringLiteral("ESC/POS yanıt verdi");
inline const QString portOpen = QStringLiteral("9100 açık");
inline const QString systemDefault = QStringLiteral("varsayılan");
}  // namespace found_description

struct PortProbe {
    bool open = false;
    bool responded = false;
    bool operator==(const PortProbe&) const = default;
};

class PrinterDiscovery {
public:
    struct Deps {
        BleScanner* scanner = nullptr;           // default: systemBleScanner()
        std::function<QStringList()> addresses;  // default: every interface address
        // A fresh channel to "host:9100"; default: TCP with the probe's connect time-out.
        std::function<std::unique_ptr<PrinterChannel>(const QString& hostPort)> connector;
    };

    static PrinterDiscovery& instance();
    // Tests: default dependencies again.
    static void resetInstance();
    void configure(Deps deps) { deps_ = std::move(deps); }

    // None when a scan may start, else the translation key to show.
    QCoro::Task<std::optional<QString>> checkBleReady();
    QCoro::Task<QList<FoundPrinter>> scanBle();
    QCoro::Task<QList<FoundPrinter>> scanSubnet();
    QStringList interfaces() const;
    QCoro::Task<PortProbe> probePort9100(QString host);
    // The queues `lpstat` lists, in its order; the default one scores 2.
    QCoro::Task<QList<FoundPrinter>> systemPrinters(PrinterTransport transport);

    // The hosts a subnet scan probes, in order: .1 to .254 of each private IPv4 LAN address
    // (10/8, 172.16/12, 192.168/16) without the machine's own addresses. Public, loopback,
    // link-local and IPv6 addresses give none: the scan must not knock on strangers' machines.
    static QStringList subnetCandidates(const QStringList& addresses);

    static constexpr std::chrono::seconds kBleScanTime{6};
    static constexpr std::chrono::milliseconds kProbeTimeout{400};
    static constexpr int kBatch = 64;

private:
    PrinterDiscovery() = default;
    BleScanner& scanner() const { return deps_.scanner ? *deps_.scanner : systemBleScanner(); }
    Deps deps_;
};

}  // namespace qw
