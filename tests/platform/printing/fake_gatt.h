#pragma once
// A scripted Bluetooth LE device behind the GattLink interface: the services it offers, every
// chunk written to it, and what it notifies back. Receipt printers answer a paper status query
// with statusReply; other devices react to each write through onWrite.
#include "platform/printing/esc_pos.h"
#include "platform/printing/printer_channel.h"

#include <functional>
#include <optional>
#include <vector>

namespace qw::testing {

// A characteristic as the stack reports it (never indicating).
inline GattCharacteristic gattCharacteristic(const char* uuid, bool write, bool noResponse, bool notify = false) {
    return {uuid, write, noResponse, notify, false};
}

struct FakeDevice {
    bool supported = true;
    bool connectFails = false;
    std::vector<GattService> services;
    bool subscribeFails = false;
    std::optional<quint8> statusReply;
    // Called after each write with the written chunk; may notify().
    std::function<void(FakeDevice&, const QByteArray&)> onWrite;
    struct Write {
        GattHandle at;
        QByteArray chunk;
        bool withResponse;
    };
    std::vector<Write> writes;
    std::function<void(const QByteArray&)> notify;
    bool connected = false;
    QStringList connectedIds;
    int disconnects = 0;

    // Sends a value to the subscriber, if there is one.
    void send(const QByteArray& value) {
        if (notify) notify(value);
    }
};

class FakeGattLink : public GattLink {
public:
    explicit FakeGattLink(FakeDevice& d) : d_(d) {}
    bool bluetoothSupported() const override { return d_.supported; }
    QCoro::Task<void> stopScan() override { co_return; }
    QCoro::Task<std::vector<GattService>> connectAndDiscover(QString id, std::chrono::milliseconds) override {
        if (d_.connectFails) throw PrinterChannelError("connection timed out");
        d_.connected = true;
        d_.connectedIds << id;
        std::vector<GattService> offered = d_.services;
        co_return offered;
    }
    QCoro::Task<void> writeValue(GattHandle h, QByteArray chunk, bool withResponse) override {
        d_.writes.push_back({h, chunk, withResponse});
        if (chunk == escPosStatusQuery() && d_.statusReply) d_.send(QByteArray(1, char(*d_.statusReply)));
        if (d_.onWrite) d_.onWrite(d_, chunk);
        co_return;
    }
    QCoro::Task<void> subscribe(GattHandle, std::function<void(const QByteArray&)> onValue) override {
        if (d_.subscribeFails) throw PrinterChannelError("CCCD write failed");
        d_.notify = std::move(onValue);
        co_return;
    }
    QCoro::Task<void> disconnect() override {
        d_.connected = false;
        d_.notify = {};
        ++d_.disconnects;
        co_return;
    }

private:
    FakeDevice& d_;
};

}  // namespace qw::testing
