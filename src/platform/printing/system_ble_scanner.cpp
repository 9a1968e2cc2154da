// The Bluetooth LE scanner over Qt Bluetooth (BlueZ).
#include "platform/printing/ble_scanner.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QCoroTimer>
#include <QUuid>

namespace qw {

namespace {

using std::chrono::milliseconds;

// Makes "{18F0-AB}" and "18f0ab" equal. A short UUID is not expanded to its 128-bit form, so the
// two forms of one service do not match.
QString normalized(QString uuid) {
    uuid = uuid.toLower();
    uuid.remove(QLatin1Char('-')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return uuid;
}

// Allows one scan at a time. The agent belongs to the running scan() coroutine, and agent_ is only
// a borrowed pointer through which scanning() and stop() reach it; null means that no scan is
// running.
class SystemBleScanner : public BleScanner {
public:
    bool supported() const override { return !QBluetoothLocalDevice::allDevices().isEmpty(); }

    // BlueZ answers the adapter state at once; there is nothing to wait for.
    QCoro::Task<std::optional<bool>> adapterOn(milliseconds) override {
        QBluetoothLocalDevice local;
        if (!local.isValid()) co_return std::nullopt;
        co_return local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    }

    QCoro::Task<void> scan(milliseconds timeout, QStringList serviceFilter,
                           std::function<void(const BleAdvertisement&)> onResult) override {
        if (agent_) throw std::runtime_error("a Bluetooth LE scan is already running");
        auto agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
        agent->setLowEnergyDiscoveryTimeout(int(timeout.count()));
        QStringList wanted;
        for (const QString& s : serviceFilter) wanted << normalized(s);
        // Serves both signals below, so one device can be reported several times with a newer name
        // or signal strength.
        auto report = [onResult, wanted](const QBluetoothDeviceInfo& info) {
            if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
            BleAdvertisement ad;
            ad.deviceId =
                info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces) : info.address().toString();
            ad.name = info.name();
            ad.rssi = info.rssi();
            // An empty filter lets everything through; otherwise one wanted service is enough. The
            // loop does not stop at a match, because the advertisement must list all the services.
            bool match = wanted.isEmpty();
            for (const QBluetoothUuid& u : info.serviceUuids()) {
                ad.serviceUuids << u.toString(QUuid::WithoutBraces).toLower();
                match = match || wanted.contains(normalized(ad.serviceUuids.last()));
            }
            if (match) onResult(ad);
        };
        QObject::connect(agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, agent.get(), report);
        // The whole record is checked again on an update, so a device whose services become known
        // late can still pass the filter.
        QObject::connect(agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceUpdated, agent.get(),
                         [report](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { report(info); });
        agent_ = agent.get();
        agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        QString failure;
        // start() can fail at once; reading the error here skips the loop and goes straight to the
        // throw.
        if (agent->error() != QBluetoothDeviceDiscoveryAgent::NoError) failure = agent->errorString();
        // The agent ends by finishing, being stopped or failing; each leaves it inactive.
        while (failure.isEmpty() && agent->isActive()) {
            // Suspending lets the event loop deliver the agent's signals. The end of a scan is
            // noticed up to about 50 ms late.
            co_await QCoro::sleepFor(milliseconds(50));
            if (agent->error() != QBluetoothDeviceDiscoveryAgent::NoError) failure = agent->errorString();
        }
        // Cleared before the throw, or the next scan would be refused as already running.
        agent_ = nullptr;
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    }

    bool scanning() const override { return agent_ && agent_->isActive(); }

    QCoro::Task<void> stop() override {
        // Only ends the discovery; scan() sees the inactive agent at its next poll and returns
        // normally.
        if (agent_) agent_->stop();
        co_return;
    }

private:
    QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
};

}  // namespace

BleScanner& systemBleScanner() {
    static SystemBleScanner scanner;
    return scanner;
}

bool sameBleUuid(const QString& a, const QString& b) { return normalized(a) == normalized(b); }

// An unknown adapter state counts as off. The four seconds are an upper limit for scanners that
// have to wait; the system scanner above ignores it.
QCoro::Task<bool> isBluetoothOn(BleScanner& scanner) {
    if (!scanner.supported()) co_return false;
    auto asking = scanner.adapterOn(std::chrono::seconds(4));
    const std::optional<bool> on = co_await std::move(asking);
    co_return on.value_or(false);
}

}  // namespace qw
