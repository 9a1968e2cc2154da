#pragma once
// A scripted Bluetooth LE scanner: the adapter's state and the advertisements one scan reports.
#include "platform/printing/ble_scanner.h"

#include <QCoroTimer>
#include <stdexcept>

namespace qw::testing {

class FakeBleScanner : public BleScanner {
public:
    bool isSupported = true;
    std::optional<bool> adapter = true;
    QList<BleAdvertisement> adverts;
    bool scanFails = false;  // after reporting the adverts
    bool running = false;    // a scan left running by someone else
    // What the scans were asked for.
    QList<std::chrono::milliseconds> timeouts;
    QList<QStringList> filters;
    int stops = 0;
    // Runs while the scan is going, after the adverts were reported.
    std::function<void()> duringScan;
    // While set, a scan stays running (after reporting its adverts) until release().
    bool holding = false;
    // While set, the adapter's state is not reported yet.
    bool holdingAdapter = false;
    void release() { holding = false; }

    bool supported() const override { return isSupported; }
    QCoro::Task<std::optional<bool>> adapterOn(std::chrono::milliseconds) override {
        while (holdingAdapter) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        std::optional<bool> state = adapter;
        co_return state;
    }
    QCoro::Task<void> scan(std::chrono::milliseconds timeout, QStringList filter,
                           std::function<void(const BleAdvertisement&)> onResult) override {
        timeouts << timeout;
        filters << filter;
        running = true;
        for (const BleAdvertisement& ad : adverts) onResult(ad);
        if (duringScan) duringScan();
        while (holding) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (scanFails) throw std::runtime_error("org.bluez.Error.NotReady");
        running = false;
        co_return;
    }
    bool scanning() const override { return running; }
    QCoro::Task<void> stop() override {
        ++stops;
        running = false;
        co_return;
    }
};

}  // namespace qw::testing
