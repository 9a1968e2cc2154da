#include "platform/printing/printer_discovery.h"

#include "core/log.h"
#include "platform/printing/esc_pos.h"
#include "platform/printing/label_printer_ble.h"
#include "platform/printing/printer_channel.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <algorithm>
#include <map>

namespace qw {

using std::chrono::milliseconds;

namespace {

const char* const kNameKeywords[] = {"pos", "printer", "print",   "tm-",    "rpp",      "mtp",     "mpt",  "pt-",
                                     "bt-", "thermal", "receipt", "escpos", "xprinter", "goojprt", "sunmi"};

bool isPrivateLan(const QHostAddress& a) {
    if (a.protocol() != QAbstractSocket::IPv4Protocol) return false;
    const quint32 v = a.toIPv4Address();
    return (v >> 24) == 10 || (v >> 20) == ((172u << 4) | 1u) || (v >> 16) == ((192u << 8) | 168u);
}

bool sortByScoreThenName(const FoundPrinter& a, const FoundPrinter& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.name.toLower() < b.name.toLower();
}

}  // namespace

PrinterDiscovery& PrinterDiscovery::instance() {
    static PrinterDiscovery discovery;
    return discovery;
}

void PrinterDiscovery::resetInstance() { instance().deps_ = {}; }

QCoro::Task<std::optional<QString>> PrinterDiscovery::checkBleReady() {
    try {
        BleScanner& sc = scanner();
        // Without Bluetooth LE the scan that follows simply finds nothing.
        if (!sc.supported()) co_return std::nullopt;
        auto asking = isBluetoothOn(sc);
        if (!co_await std::move(asking)) co_return QStringLiteral("inventory.label_bluetooth_off");
        if (!ensureBluetoothPermission()) co_return QStringLiteral("inventory.label_permission_needed");
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[BleHazirlik] kontrol: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<FoundPrinter>> PrinterDiscovery::scanBle() {
    BleScanner& sc = scanner();
    if (!sc.supported()) co_return QList<FoundPrinter>();
    std::map<QString, FoundPrinter> found;
    try {
        auto scanning = sc.scan(kBleScanTime, {}, [&found](const BleAdvertisement& ad) {
            const QString name = ad.name.trimmed();
            if (name.isEmpty()) return;
            auto advertises = [&ad](const char* uuid) {
                return std::any_of(ad.serviceUuids.begin(), ad.serviceUuids.end(),
                                   [uuid](const QString& u) { return sameBleUuid(u, QLatin1String(uuid)); });
            };
            if (advertises(label_ble::dymoService) || advertises(label_ble::niimbotService)) return;
            FoundPrinter printer{PrinterTransport::ble, ad.deviceId, name, found_description::bluetoothDevice, 0};
            const bool receipt = std::any_of(receiptPrinterServices().begin(), receiptPrinterServices().end(),
                                             [&](const ReceiptPrinterService& s) { return advertises(s.service); });
            const QString lower = name.toLower();
            if (receipt) {
                printer.description = found_description::escPosProfile;
                printer.score = 2;
            } else if (std::any_of(std::begin(kNameKeywords), std::end(kNameKeywords),
                                   [&](const char* k) { return lower.contains(QLatin1String(k)); })) {
                printer.description = found_description::maybePrinter;
                printer.score = 1;
            }
            found[ad.deviceId] = printer;
        });
        co_await std::move(scanning);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterDiscovery] BLE taraması: ") + QString::fromUtf8(e.what()));
    }
    if (sc.scanning()) {
        try {
            auto stopping = sc.stop();
            co_await std::move(stopping);
        } catch (const std::exception&) {}
    }
    QList<FoundPrinter> out;
    for (auto& [id, printer] : found) out << printer;
    std::sort(out.begin(), out.end(), sortByScoreThenName);
    co_return out;
}

QStringList PrinterDiscovery::interfaces() const {
    if (deps_.addresses) return deps_.addresses();
    QStringList out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) out << a.toString();
    return out;
}

QStringList PrinterDiscovery::subnetCandidates(const QStringList& addresses) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& address : addresses) {
        const QHostAddress parsed(address);
        if (parsed.isNull() || !isPrivateLan(parsed)) continue;
        const qsizetype dot = address.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0) continue;
        const QString prefix = address.left(dot);
        for (int i = 1; i <= 254; ++i) {
            const QString host = prefix + QLatin1Char('.') + QString::number(i);
            if (!seen.contains(host)) {
                seen.insert(host);
                out << host;
            }
        }
    }
    for (const QString& own : addresses) out.removeAll(own);
    return out;
}

QCoro::Task<PortProbe> PrinterDiscovery::probePort9100(QString host) {
    const QString target = host + QStringLiteral(":9100");
    std::unique_ptr<PrinterChannel> channel =
        deps_.connector ? deps_.connector(target) : std::make_unique<TcpPrinterChannel>(target, kProbeTimeout);
    try {
        auto opening = channel->open();
        co_await std::move(opening);
    } catch (const std::exception&) {
        co_return PortProbe{};
    }
    PortProbe probe{true, false};
    try {
        auto asking = channel->query(escPosPrinterStatusQuery(), kProbeTimeout);
        probe.responded = (co_await std::move(asking)).has_value();
    } catch (const std::exception&) {}
    try {
        auto closing = channel->close();
        co_await std::move(closing);
    } catch (const std::exception&) {}
    co_return probe;
}

QCoro::Task<QList<FoundPrinter>> PrinterDiscovery::scanSubnet() {
    QStringList addresses;
    try {
        addresses = interfaces();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterDiscovery] arayüz listesi okunamadı: ") + QString::fromUtf8(e.what()));
    }
    const QStringList hosts = subnetCandidates(addresses);
    QList<FoundPrinter> out;
    for (qsizetype start = 0; start < hosts.size(); start += kBatch) {
        const QStringList batch = hosts.mid(start, kBatch);
        // Tasks start at once: the whole batch probes together, the next one waits for it.
        std::vector<QCoro::Task<PortProbe>> probes;
        probes.reserve(size_t(batch.size()));
        for (const QString& host : batch) probes.push_back(probePort9100(host));
        for (size_t i = 0; i < probes.size(); ++i) {
            const PortProbe probe = co_await std::move(probes[i]);
            if (!probe.open) continue;
            const QString& host = batch[qsizetype(i)];
            out << FoundPrinter{PrinterTransport::ag, host + QStringLiteral(":9100"), host,
                                probe.responded ? found_description::escPosAnswered : found_description::portOpen,
                                probe.responded ? 2 : 1};
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FoundPrinter& a, const FoundPrinter& b) { return a.score > b.score; });
    co_return out;
}

QCoro::Task<QList<FoundPrinter>> PrinterDiscovery::systemPrinters(PrinterTransport transport) {
    QList<FoundPrinter> out;
    try {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("lpstat"), {QStringLiteral("-d"), QStringLiteral("-p")});
        auto finishing = qCoro(process).waitForFinished(std::chrono::seconds(10));
        const bool finished = co_await std::move(finishing);
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error((process.error() == QProcess::FailedToStart
                                          ? process.errorString()
                                          : QString::fromLocal8Bit(process.readAllStandardError()).trimmed())
                                         .toStdString());
        QString defaultName;
        QStringList names;
        const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            static const QString defaultPrefix = QStringLiteral("system default destination: ");
            if (line.startsWith(defaultPrefix))
                defaultName = line.mid(defaultPrefix.size()).trimmed();
            else if (line.startsWith(QLatin1String("printer ")))
                names << line.section(QLatin1Char(' '), 1, 1);
        }
        for (const QString& name : names) {
            const bool isDefault = name == defaultName;
            out << FoundPrinter{transport, name, name, isDefault ? found_description::systemDefault : QString(),
                                isDefault ? 2 : 1};
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterDiscovery] sistem yazıcıları okunamadı: ") + QString::fromUtf8(e.what()));
        out.clear();
    }
    co_return out;
}

}  // namespace qw
