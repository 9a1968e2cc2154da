// The Bluetooth LE stack behind receipt printers: Qt Bluetooth over BlueZ.
#include "platform/printing/printer_channel.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QUuid>

namespace qw {

namespace {

using std::chrono::milliseconds;

// The stack reports through signals; the link re-checks the state it waits for every 20 ms.
template <class Done> QCoro::Task<bool> waitUntil(Done done, milliseconds timeout) {
    // The condition is tested before the deadline, so a state reached during the last 20 ms sleep
    // still counts and a timeout of zero still gets one test. False means the time ran out with
    // the condition unmet.
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) co_return false;
        co_await QCoro::sleepFor(milliseconds(20));
    }
    co_return true;
}

// Gives UUIDs one spelling for text comparison; a 16-bit UUID such as 0x180A comes out in its full
// form, 0000180a-0000-1000-8000-00805f9b34fb.
QString uuidText(const QBluetoothUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toLower(); }

// Holds one connection at a time. connectAndDiscover fills the two tables that writeValue and
// subscribe later reach through at(), so a handle counts positions in the list it returned and
// goes stale with the next connect or disconnect.
class SystemGattLink : public GattLink {
public:
    ~SystemGattLink() override { drop(); }

    bool bluetoothSupported() const override { return !QBluetoothLocalDevice::allDevices().isEmpty(); }

    // The program runs no Bluetooth LE scan of its own while a receipt prints.
    QCoro::Task<void> stopScan() override { co_return; }

    // Goes through three waits in turn: the connection within connectTimeout, the service list
    // within 15 s, then up to 10 s for each service's details. The first two throw on failure, the
    // third leaves that service out.
    QCoro::Task<std::vector<GattService>> connectAndDiscover(QString deviceId, milliseconds connectTimeout) override {
        drop();
        const QBluetoothDeviceInfo info(QBluetoothAddress(deviceId), QString(), 0);
        controller_.reset(QLowEnergyController::createCentral(info));
        QLowEnergyController* c = controller_.get();
        c->connectToDevice();
        auto connecting = waitUntil(
            [c] {
                return c->state() == QLowEnergyController::ConnectedState ||
                       c->error() != QLowEnergyController::NoError;
            },
            connectTimeout);
        // A reported error also ends the wait, so a true result does not yet mean connected and
        // the state is checked as well. With no error reported, the failure is put down to the
        // timeout.
        if (!co_await std::move(connecting) || c->state() != QLowEnergyController::ConnectedState)
            throw PrinterChannelError(c->error() != QLowEnergyController::NoError
                                          ? c->errorString()
                                          : QStringLiteral("bağlantı zaman aşımı"));
        c->discoverServices();
        auto discovering = waitUntil(
            [c] {
                return c->state() == QLowEnergyController::DiscoveredState ||
                       c->error() != QLowEnergyController::NoError;
            },
            milliseconds(15000));
        if (!co_await std::move(discovering) || c->state() != QLowEnergyController::DiscoveredState)
            throw PrinterChannelError(c->errorString());

        std::vector<GattService> out;
        for (const QBluetoothUuid& uuid : c->services()) {
            std::unique_ptr<QLowEnergyService> service(c->createServiceObject(uuid));
            if (!service) continue;
            QLowEnergyService* s = service.get();
            s->discoverDetails();
            auto details = waitUntil(
                [s] {
                    return s->state() == QLowEnergyService::RemoteServiceDiscovered ||
                           s->error() != QLowEnergyService::NoError;
                },
                milliseconds(10000));
            // A service whose details fail is dropped whole: `service` still owns the object and
            // deletes it here, and no table gets an entry, so positions stay in step.
            if (!co_await std::move(details) || s->state() != QLowEnergyService::RemoteServiceDiscovered) continue;
            GattService entry{uuidText(uuid), {}};
            std::vector<QLowEnergyCharacteristic> chars;
            for (const QLowEnergyCharacteristic& ch : s->characteristics()) {
                const auto p = ch.properties();
                entry.characteristics.push_back({uuidText(ch.uuid()), p.testFlag(QLowEnergyCharacteristic::Write),
                                                 p.testFlag(QLowEnergyCharacteristic::WriteNoResponse),
                                                 p.testFlag(QLowEnergyCharacteristic::Notify),
                                                 p.testFlag(QLowEnergyCharacteristic::Indicate)});
                chars.push_back(ch);
            }
            // The three lists grow together, so position n means the same service in the result,
            // in characteristics_ and in services_; chars follows the order of
            // entry.characteristics for the same reason.
            out.push_back(std::move(entry));
            characteristics_.push_back(std::move(chars));
            services_.push_back(std::move(service));
        }
        co_return out;
    }

    QCoro::Task<void> writeValue(GattHandle handle, QByteArray chunk, bool withResponse) override {
        auto [service, ch] = at(handle);
        // An unacknowledged write brings no characteristicWritten signal, so this branch can see
        // just an error that is already set when the call returns.
        if (!withResponse) {
            service->writeCharacteristic(ch, chunk, QLowEnergyService::WriteWithoutResponse);
            if (service->error() != QLowEnergyService::NoError) throw PrinterChannelError(QStringLiteral("yazılamadı"));
            co_return;
        }
        // The handler does not look at which characteristic was written, so acknowledged writes on
        // one service must follow one another.
        auto written = std::make_shared<bool>(false);
        const auto connection =
            QObject::connect(service, &QLowEnergyService::characteristicWritten, service,
                             [written](const QLowEnergyCharacteristic&, const QByteArray&) { *written = true; });
        service->writeCharacteristic(ch, chunk, QLowEnergyService::WriteWithResponse);
        auto waiting =
            waitUntil([&] { return *written || service->error() != QLowEnergyService::NoError; }, milliseconds(5000));
        const bool done = co_await std::move(waiting);
        // Taken off before the result is judged, so the throwing path leaves no handler behind
        // either.
        QObject::disconnect(connection);
        if (!done || !*written) throw PrinterChannelError(QStringLiteral("yazma onaylanmadı"));
    }

    QCoro::Task<void> subscribe(GattHandle handle, std::function<void(const QByteArray&)> onValue) override {
        auto [service, ch] = at(handle);
        const QLowEnergyDescriptor config =
            ch.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
        if (!config.isValid()) throw PrinterChannelError(QStringLiteral("bildirim tanımı yok"));
        const bool notify = ch.properties().testFlag(QLowEnergyCharacteristic::Notify);
        // Connected before the descriptor is written, so a value sent as soon as notifications are
        // on is not lost. The signal covers the whole service, hence the UUID check.
        QObject::connect(service, &QLowEnergyService::characteristicChanged, service,
                         [onValue = std::move(onValue), uuid = ch.uuid()](const QLowEnergyCharacteristic& changed,
                                                                          const QByteArray& value) {
                             if (changed.uuid() == uuid) onValue(value);
                         });
        // Shared, since the descriptorWritten handler below stays connected after this coroutine
        // has ended and still sets the flag.
        auto written = std::make_shared<bool>(false);
        QObject::connect(service, &QLowEnergyService::descriptorWritten, service,
                         [written](const QLowEnergyDescriptor&, const QByteArray&) { *written = true; });
        // A characteristic that offers both gets notifications; indications are the fallback.
        service->writeDescriptor(config, notify ? QLowEnergyCharacteristic::CCCDEnableNotification
                                                : QLowEnergyCharacteristic::CCCDEnableIndication);
        auto waiting =
            waitUntil([&] { return *written || service->error() != QLowEnergyService::NoError; }, milliseconds(5000));
        if (!co_await std::move(waiting) || !*written) throw PrinterChannelError(QStringLiteral("bildirim açılamadı"));
    }

    QCoro::Task<void> disconnect() override {
        drop();
        co_return;
    }

private:
    std::pair<QLowEnergyService*, QLowEnergyCharacteristic> at(GattHandle h) const {
        // The service number is checked first because it indexes characteristics_ in the last
        // test. After drop() both tables are empty, so old handles throw here.
        if (!h.valid() || size_t(h.service) >= services_.size() ||
            size_t(h.characteristic) >= characteristics_[size_t(h.service)].size())
            throw PrinterChannelError(QStringLiteral("karakteristik yok"));
        return {services_[size_t(h.service)].get(), characteristics_[size_t(h.service)][size_t(h.characteristic)]};
    }

    void drop() {
        // Service objects go before the controller that created them, because they depend on its
        // connection.
        services_.clear();
        characteristics_.clear();
        if (controller_) controller_->disconnectFromDevice();
        controller_.reset();
    }

    std::unique_ptr<QLowEnergyController> controller_;
    std::vector<std::unique_ptr<QLowEnergyService>> services_;
    std::vector<std::vector<QLowEnergyCharacteristic>> characteristics_;
};

}  // namespace

std::unique_ptr<GattLink> makeSystemGattLink() { return std::make_unique<SystemGattLink>(); }

}  // namespace qw
