#pragma once
// Raw byte channels to receipt printers: TCP (port 9100), Bluetooth LE and the
// system print service fed through `lp -o raw`. A channel serves one job: open,
// write, flush, optionally query the status byte, close.
#include "core/errors.h"
#include "platform/printing/printer_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

namespace qw {

// A connection or transfer failure of a channel.
class PrinterChannelError : public AppException {
public:
    explicit PrinterChannelError(QString message) : AppException(std::move(message)) {}
};

class PrinterChannel {
public:
    virtual ~PrinterChannel() = default;
    virtual QCoro::Task<void> open() = 0;
    virtual QCoro::Task<void> write(QByteArray bytes) = 0;
    virtual QCoro::Task<void> flush() = 0;
    // Sends the bytes and waits for the first status byte; none when the channel is not open,
    // the write fails or nothing usable arrives in time.
    virtual QCoro::Task<std::optional<quint8>> query(QByteArray bytes, std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<void> close() = 0;
};

struct HostPort {
    QString host;
    quint16 port = 9100;
    bool operator==(const HostPort&) const = default;
};
// "host" or "host:port" (1..65535); anything else keeps the whole trimmed text as host, port 9100.
HostPort parseHostPort(const QString& address);

class TcpPrinterChannel : public PrinterChannel {
public:
    explicit TcpPrinterChannel(QString address, std::chrono::milliseconds connectTimeout = std::chrono::seconds(4));
    ~TcpPrinterChannel() override;
    QCoro::Task<void> open() override;
    QCoro::Task<void> write(QByteArray bytes) override;
    QCoro::Task<void> flush() override;
    QCoro::Task<std::optional<quint8>> query(QByteArray bytes, std::chrono::milliseconds timeout) override;
    QCoro::Task<void> close() override;

    static constexpr std::chrono::milliseconds kPollInterval{20};

private:
    QString address_;
    std::chrono::milliseconds connectTimeout_;
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray received_;
};

// Raw bytes through the system print service: everything written is collected and handed to
// `lp -d <printer> -o raw <file>` on flush.
class SystemRawChannel : public PrinterChannel {
public:
    explicit SystemRawChannel(QString printer);
    QCoro::Task<void> open() override;
    QCoro::Task<void> write(QByteArray bytes) override;
    QCoro::Task<void> flush() override;
    QCoro::Task<std::optional<quint8>> query(QByteArray bytes, std::chrono::milliseconds timeout) override;
    QCoro::Task<void> close() override;

    // Writes the bytes to a private file of the program's temporary folder, runs `lp` on it and
    // deletes the file whatever happened.
    QCoro::Task<void> print(QByteArray bytes);

private:
    QString printer_;
    QByteArray buffer_;
};

// ---- Bluetooth LE ----

// What a discovered GATT characteristic offers.
struct GattCharacteristic {
    QString uuid;  // as the stack reports it (full or short form)
    bool write = false;
    bool writeNoResponse = false;
    bool notify = false;
    bool indicate = false;
};

struct GattService {
    QString uuid;
    std::vector<GattCharacteristic> characteristics;
};

// Index of a characteristic in the discovery result.
struct GattHandle {
    int service = -1;
    int characteristic = -1;
    bool valid() const { return service >= 0 && characteristic >= 0; }
    bool operator==(const GattHandle&) const = default;
};

// The Bluetooth LE stack as the receipt channel needs it; one link serves one device.
class GattLink {
public:
    virtual ~GattLink() = default;
    virtual bool bluetoothSupported() const = 0;
    // Errors are the caller's to ignore.
    virtual QCoro::Task<void> stopScan() = 0;
    // Connects when not yet connected, then discovers the services and their characteristics.
    virtual QCoro::Task<std::vector<GattService>> connectAndDiscover(QString deviceId,
                                                                     std::chrono::milliseconds connectTimeout) = 0;
    virtual QCoro::Task<void> writeValue(GattHandle handle, QByteArray chunk, bool withResponse) = 0;
    // Turns notifications (or indications) on; every value arrives through onValue until disconnect.
    virtual QCoro::Task<void> subscribe(GattHandle handle, std::function<void(const QByteArray&)> onValue) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
};

// The service and write characteristic pairs of known receipt printers, in order of preference.
struct ReceiptPrinterService {
    const char* service;
    const char* characteristic;
};
const std::vector<ReceiptPrinterService>& receiptPrinterServices();

// The write characteristic a receipt goes through: a listed service pair first, then the first
// characteristic with acknowledged writes, then the first with writes without response.
GattHandle chooseWriteCharacteristic(const std::vector<GattService>& services);
// The first characteristic that notifies or indicates.
GattHandle chooseNotifyCharacteristic(const std::vector<GattService>& services);

class BlePrinterChannel : public PrinterChannel {
public:
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    BlePrinterChannel(QString deviceId, std::unique_ptr<GattLink> link, Sleeper sleeper = {});
    ~BlePrinterChannel() override;
    QCoro::Task<void> open() override;
    QCoro::Task<void> write(QByteArray bytes) override;
    QCoro::Task<void> flush() override;
    QCoro::Task<std::optional<quint8>> query(QByteArray bytes, std::chrono::milliseconds timeout) override;
    QCoro::Task<void> close() override;

    static constexpr int kChunkSize = 20;
    static constexpr std::chrono::milliseconds kNoResponsePause{20};
    static constexpr std::chrono::milliseconds kPollInterval{20};
    static constexpr std::chrono::milliseconds kQueryWindow{600};
    static constexpr std::chrono::seconds kConnectTimeout{15};

private:
    QString deviceId_;
    std::unique_ptr<GattLink> link_;
    Sleeper sleeper_;
    std::vector<GattService> services_;
    GattHandle write_;
    GattHandle notify_;
    std::shared_ptr<QByteArray> received_;
};

// The real Bluetooth LE stack (Qt Bluetooth over BlueZ).
std::unique_ptr<GattLink> makeSystemGattLink();

}  // namespace qw
