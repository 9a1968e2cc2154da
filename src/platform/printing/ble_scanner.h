#pragma once
// Bluetooth LE scanning and the adapter's state, as printer discovery and the label printer
// picker need them.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

struct BleAdvertisement {
    QString deviceId;
    QString name;              // as the device reports it, may be empty
    QStringList serviceUuids;  // as the stack reports them
    int rssi = 0;              // dBm
};

class BleScanner {
public:
    virtual ~BleScanner() = default;
    virtual bool supported() const = 0;
    // Whether the adapter is on; none when it has not reported its state within `wait`.
    virtual QCoro::Task<std::optional<bool>> adapterOn(std::chrono::milliseconds wait) = 0;
    // Scans until `timeout` passes or stop() is called, handing each advertisement to onResult as
    // it arrives; with a filter only devices advertising one of those services are reported.
    // Throws when the stack cannot scan.
    virtual QCoro::Task<void> scan(std::chrono::milliseconds timeout, QStringList serviceFilter,
                                   std::function<void(const BleAdvertisement&)> onResult) = 0;
    virtual bool scanning() const = 0;
    virtual QCoro::Task<void> stop() = 0;
};

// The process's scanner over Qt Bluetooth; tests put their own in place.
BleScanner& systemBleScanner();

// Service UUIDs compared as the label and receipt protocols compare them: case-insensitively,
// without dashes and braces.
bool sameBleUuid(const QString& a, const QString& b);

// Supported and switched on; an adapter that has not reported yet is waited for up to 4 s.
QCoro::Task<bool> isBluetoothOn(BleScanner& scanner);
// This platform asks for no run-time Bluetooth permission.
inline bool ensureBluetoothPermission() { return true; }

}  // namespace qw
