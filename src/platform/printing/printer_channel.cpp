/*
 * Carries raw printer bytes over TCP, through the lp command or over Bluetooth LE, behind one set
 * of open, write, flush, query and close calls. PrinterConfig::openChannel only builds the
 * channel, so open has to run before anything is sent. TCP and Bluetooth send during write and
 * their flush does nothing, while the lp channel collects bytes and prints them as one job at
 * flush. For a status query, TCP and Bluetooth empty a receive buffer, send the request and poll
 * that buffer, which incoming data fills in the meantime. The lp channel has no way to answer.
 */
#include "platform/printing/printer_channel.h"

#include "core/app_paths.h"
#include "core/async.h"
#include "core/log.h"
#include "core/state_error.h"
#include "platform/printing/esc_pos.h"

#include <QCoroAbstractSocket>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryFile>

namespace qw {

using std::chrono::milliseconds;

namespace {

QCoro::Task<void> realSleep(milliseconds ms) { co_await QCoro::sleepFor(ms); }

milliseconds remaining(const QDeadlineTimer& deadline) {
    return milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

}  // namespace

// Splits at the last colon and accepts a port from 1 to 65535: "printer:9101" gives host "printer"
// and port 9101. When the part after the colon is no valid port, as in "printer:" or "printer:0",
// the whole trimmed text stays the host with port 9100.
HostPort parseHostPort(const QString& address) {
    const QString text = address.trimmed();
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && colon < text.size() - 1) {
        bool ok = false;
        const int port = text.mid(colon + 1).toInt(&ok);
        if (ok && port >= 1 && port <= 65535) return {text.left(colon), quint16(port)};
    }
    return {text, 9100};
}

// ---------------------------------------------------------------- TCP

TcpPrinterChannel::TcpPrinterChannel(QString address, milliseconds connectTimeout)
    : address_(std::move(address)), connectTimeout_(connectTimeout) {}

TcpPrinterChannel::~TcpPrinterChannel() = default;

// Works on a local socket and stores it in socket_ only once connected, so a failed attempt leaves
// no half-open socket in the channel.
QCoro::Task<void> TcpPrinterChannel::open() {
    const HostPort target = parseHostPort(address_);
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(target.host, target.port);
    const QDeadlineTimer deadline(connectTimeout_);
    // Ends connected, failed (back to unconnected) or out of time.
    while (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState &&
           !deadline.hasExpired()) {
        // A connection passes through several states, such as host lookup and connecting. Each
        // wait gets only what is left of the single deadline, so the changes together cannot
        // stretch the timeout.
        auto changed = signalWithin(socket.get(), &QAbstractSocket::stateChanged, remaining(deadline));
        co_await std::move(changed);
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        const QString error = socket->state() == QAbstractSocket::UnconnectedState
                                  ? socket->errorString()
                                  : QStringLiteral("connection to %1:%2 timed out").arg(target.host).arg(target.port);
        throw PrinterChannelError(error);
    }
    // Turns off the delay that gathers small packets, so a status request of a few bytes leaves at
    // once.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    received_.clear();
    // Stream errors are left alone: the next write reports a dead connection.
    QObject::connect(socket.get(), &QIODevice::readyRead, socket.get(),
                     [this, s = socket.get()] { received_ += s->readAll(); });
    // The readyRead handler keeps this pointer but is bound to the socket as its context, so it
    // ends when the socket is destroyed.
    socket_ = std::move(socket);
}

// Returns only after the socket has handed its whole buffer to the system, which is why flush has
// nothing to do here.
QCoro::Task<void> TcpPrinterChannel::write(QByteArray bytes) {
    if (!socket_) throw StateError(QStringLiteral("kanal açık değil"));
    QTcpSocket* socket = socket_.get();
    if (socket->state() != QAbstractSocket::ConnectedState || socket->write(bytes) != bytes.size())
        throw PrinterChannelError(socket->errorString());
    while (socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState) throw PrinterChannelError(socket->errorString());
        // The 30 seconds apply to each wait and not to the whole job, so a slow printer may take
        // longer in total as long as it keeps accepting data.
        auto written = qCoro(socket).waitForBytesWritten(std::chrono::seconds(30));
        const auto n = co_await std::move(written);
        if (!n) throw PrinterChannelError(socket->errorString());
    }
}

QCoro::Task<void> TcpPrinterChannel::flush() { co_return; }

// Reports every failure to get a status as no value: a closed channel, a failed write or silence
// until the timeout.
QCoro::Task<std::optional<quint8>> TcpPrinterChannel::query(QByteArray bytes, milliseconds timeout) {
    if (!socket_) co_return std::nullopt;
    // Drops bytes left from earlier, which could otherwise be taken for the reply to this request.
    received_.clear();
    try {
        auto sent = write(std::move(bytes));
        co_await std::move(sent);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    const QDeadlineTimer deadline(timeout);
    while (true) {
        // Looks before testing the deadline, so a reply that came during the last sleep still
        // counts, and even a zero timeout gets one look.
        if (const auto b = firstStatusByte(received_)) co_return b;
        // socket_ is tested on each round because close() can empty it while this coroutine
        // sleeps.
        if (deadline.hasExpired() || !socket_) co_return std::nullopt;
        co_await QCoro::sleepFor(std::min(kPollInterval, remaining(deadline)));
    }
}

QCoro::Task<void> TcpPrinterChannel::close() {
    if (!socket_) co_return;
    // Emptying the member first makes a second close return at once and lets a polling query see
    // that the channel is gone.
    std::unique_ptr<QTcpSocket> socket = std::move(socket_);
    QObject::disconnect(socket.get(), &QIODevice::readyRead, nullptr, nullptr);
    socket->flush();
    socket->disconnectFromHost();
    // Ends the connection immediately instead of waiting for the peer, dropping whatever could not
    // be sent.
    socket->abort();
}

// ---------------------------------------------------------------- lp

SystemRawChannel::SystemRawChannel(QString printer) : printer_(std::move(printer)) {}

// Checks the name but does not contact the printer; an unknown queue shows up only when flush runs
// lp.
QCoro::Task<void> SystemRawChannel::open() {
    if (printer_.trimmed().isEmpty()) throw StateError(QStringLiteral("yazıcı adı boş"));
    buffer_.clear();
    co_return;
}

QCoro::Task<void> SystemRawChannel::write(QByteArray bytes) {
    buffer_ += bytes;
    co_return;
}

QCoro::Task<void> SystemRawChannel::flush() {
    // The buffer is emptied before printing, so after a failed job the next flush does not send
    // the same bytes again.
    QByteArray bytes = std::exchange(buffer_, QByteArray());
    if (bytes.isEmpty()) co_return;
    auto printing = print(std::move(bytes));
    co_await std::move(printing);
}

QCoro::Task<std::optional<quint8>> SystemRawChannel::query(QByteArray, milliseconds) { co_return std::nullopt; }

// Bytes written but not flushed are discarded, not printed.
QCoro::Task<void> SystemRawChannel::close() {
    buffer_.clear();
    co_return;
}

QCoro::Task<void> SystemRawChannel::print(QByteArray bytes) {
    // `lp` takes the printer as its own argument; a name that looks like an option is not one.
    if (printer_.isEmpty() || printer_.startsWith(QLatin1Char('-')))
        throw StateError(QStringLiteral("geçersiz yazıcı adı: ") + printer_);

    // Created exclusively and readable by the user only, in the program's own folder.
    QTemporaryFile file(appTempDir() + QStringLiteral("/qw_fis_XXXXXX.bin"));
    // Removal is done by hand below, where a failure can be logged.
    file.setAutoRemove(false);
    if (!file.open()) throw PrinterChannelError(file.errorString());
    const QString path = file.fileName();
    // Holds an error from the block below until the file has been removed, so the cleanup runs on
    // success and on failure alike.
    std::exception_ptr failure;
    try {
        if (file.write(bytes) != bytes.size() || !file.flush()) throw PrinterChannelError(file.errorString());
        // The content is flushed and the file closed before lp starts, so lp reads the complete
        // job.
        file.close();

        QProcess process;
        process.start(QStringLiteral("lp"),
                      {QStringLiteral("-d"), printer_, QStringLiteral("-o"), QStringLiteral("raw"), path});
        // Starting ends in running, or back in not running when lp cannot be started.
        while (process.state() == QProcess::Starting) {
            auto changed = qCoro(&process, &QProcess::stateChanged);
            co_await std::move(changed);
        }
        if (process.error() == QProcess::FailedToStart)
            throw StateError(QStringLiteral("lp bulunamadı (cups-client kurulu mu?): ") + process.errorString());
        // lp may already have ended by now. Its finished signal would not come again, and waiting
        // for it would never return.
        if (process.state() != QProcess::NotRunning) {
            auto finished = qCoro(&process, &QProcess::finished);
            co_await std::move(finished);
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            // An exit code means something only after a normal exit, so a crash is reported as -1.
            const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
            throw StateError(QStringLiteral("lp başarısız (") + QString::number(code) + QStringLiteral("): ") +
                             QString::fromLocal8Bit(process.readAllStandardError()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed for the paths that threw before the close above; closing twice does no harm.
    file.close();
    // A file that cannot be removed is only logged, so it does not turn a printed receipt into a
    // failed one.
    if (!QFile::remove(path)) debugLog(QStringLiteral("[SystemRawChannel] geçici dosya silinemedi"));
    if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- Bluetooth LE

const std::vector<ReceiptPrinterService>& receiptPrinterServices() {
    static const std::vector<ReceiptPrinterService> rows{
        {"000018f0-0000-1000-8000-00805f9b34fb", "00002af1-0000-1000-8000-00805f9b34fb"},
        {"0000ff00-0000-1000-8000-00805f9b34fb", "0000ff02-0000-1000-8000-00805f9b34fb"},
        {"49535343-fe7d-4ae5-8fa9-9fafd205e455", "49535343-8841-43f4-a8d4-ecbe34729bb3"},
        {"0000ffe0-0000-1000-8000-00805f9b34fb", "0000ffe1-0000-1000-8000-00805f9b34fb"},
        {"0000fff0-0000-1000-8000-00805f9b34fb", "0000fff2-0000-1000-8000-00805f9b34fb"},
    };
    return rows;
}

namespace {

// The 16-bit short form of a UUID on the Bluetooth base ("0000xxxx-0000-1000-8000-00805f9b34fb").
QString shortForm(const QString& full) {
    static const QString base = QStringLiteral("-0000-1000-8000-00805f9b34fb");
    if (full.size() == 36 && full.startsWith(QLatin1String("0000")) && full.endsWith(base)) return full.mid(4, 4);
    return full;
}

// A discovered UUID (full or short text) against a listed full UUID.
bool uuidMatches(const QString& discovered, const char* listed) {
    QString d = discovered.toLower();
    if (d.startsWith(QLatin1Char('{')) && d.endsWith(QLatin1Char('}'))) d = d.mid(1, d.size() - 2);
    const QString l = QString::fromLatin1(listed);
    return d == l || d == shortForm(l);
}

// Takes the first match in discovery order and returns its service and characteristic indexes, or
// an invalid handle when nothing matches.
template <class Pred> GattHandle firstWhere(const std::vector<GattService>& services, Pred pred) {
    for (size_t s = 0; s < services.size(); ++s)
        for (size_t c = 0; c < services[s].characteristics.size(); ++c)
            if (pred(services[s].characteristics[c])) return {int(s), int(c)};
    return {};
}

}  // namespace

// Known printer services are tried in table order, not discovery order: a device offering the
// first and the fourth row gets the first. A table match is taken by UUID alone, without looking
// at its write flags.
GattHandle chooseWriteCharacteristic(const std::vector<GattService>& services) {
    for (const auto& row : receiptPrinterServices())
        for (size_t s = 0; s < services.size(); ++s) {
            if (!uuidMatches(services[s].uuid, row.service)) continue;
            const auto& chars = services[s].characteristics;
            for (size_t c = 0; c < chars.size(); ++c)
                if (uuidMatches(chars[c].uuid, row.characteristic)) return {int(s), int(c)};
        }
    // For unknown devices a characteristic with acknowledged writes is preferred to one without,
    // wherever it stands in the list.
    if (auto h = firstWhere(services, [](const GattCharacteristic& c) { return c.write; }); h.valid()) return h;
    return firstWhere(services, [](const GattCharacteristic& c) { return c.writeNoResponse; });
}

GattHandle chooseNotifyCharacteristic(const std::vector<GattService>& services) {
    return firstWhere(services, [](const GattCharacteristic& c) { return c.notify || c.indicate; });
}

// The receive buffer is shared so that the subscription callback owns a reference too; a
// notification arriving after the channel is destroyed still has somewhere to write.
BlePrinterChannel::BlePrinterChannel(QString deviceId, std::unique_ptr<GattLink> link, Sleeper sleeper)
    : deviceId_(std::move(deviceId)),
      link_(std::move(link)),
      sleeper_(sleeper ? std::move(sleeper) : realSleep),
      received_(std::make_shared<QByteArray>()) {}

BlePrinterChannel::~BlePrinterChannel() = default;

QCoro::Task<void> BlePrinterChannel::open() {
    if (!link_ || !link_->bluetoothSupported()) throw PrinterChannelError(QStringLiteral("bu cihazda Bluetooth yok"));
    // Stopping a scan is only preparation for the connection, so its failure is ignored and
    // connecting goes ahead.
    try {
        auto stopping = link_->stopScan();
        co_await std::move(stopping);
    } catch (const std::exception&) {}
    auto discovering = link_->connectAndDiscover(deviceId_, kConnectTimeout);
    services_ = co_await std::move(discovering);
    // Handles are indexes into services_, so they are valid only for this list; close() resets
    // them along with it.
    write_ = chooseWriteCharacteristic(services_);
    if (!write_.valid()) throw StateError(QStringLiteral("yazılabilir karakteristik yok: bu cihaz yazıcı değil"));
    notify_ = chooseNotifyCharacteristic(services_);
    if (notify_.valid()) {
        received_->clear();
        try {
            auto subscribing = link_->subscribe(notify_, [buffer = received_](const QByteArray& v) { *buffer += v; });
            co_await std::move(subscribing);
        } catch (const std::exception&) {
            // Printing works without notifications. Clearing the handle makes query return no
            // value at once instead of waiting for replies that cannot come.
            notify_ = {};
        }
    }
}

QCoro::Task<void> BlePrinterChannel::write(QByteArray bytes) {
    if (!write_.valid()) throw StateError(QStringLiteral("kanal açık değil"));
    const GattCharacteristic& target = services_[size_t(write_.service)].characteristics[size_t(write_.characteristic)];
    // A characteristic that supports both kinds of write is used with acknowledgement.
    const bool acknowledged = target.write;
    // The last piece may be shorter: with pieces of 20, 45 bytes would go out as 20, 20 and 5.
    // Empty input sends nothing.
    for (qsizetype at = 0; at < bytes.size(); at += kChunkSize) {
        auto writing = link_->writeValue(write_, bytes.mid(at, kChunkSize), acknowledged);
        co_await std::move(writing);
        // Without acknowledgements nothing tells when the printer has taken a piece, so a pause
        // spaces them out, after the last one too.
        if (!acknowledged) {
            auto pause = sleeper_(kNoResponsePause);
            co_await std::move(pause);
        }
    }
}

QCoro::Task<void> BlePrinterChannel::flush() { co_return; }

QCoro::Task<std::optional<quint8>> BlePrinterChannel::query(QByteArray bytes, milliseconds) {
    if (!write_.valid() || !notify_.valid()) co_return std::nullopt;
    received_->clear();
    try {
        auto sent = write(std::move(bytes));
        co_await std::move(sent);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // Printers answer within the fixed window whatever the caller allows.
    for (milliseconds waited{0};; waited += kPollInterval) {
        if (const auto b = firstStatusByte(*received_)) co_return b;
        // waited adds up the requested pauses, not clock time. The buffer is checked once before
        // the first pause and again after each one.
        if (waited >= kQueryWindow) co_return std::nullopt;
        auto pause = sleeper_(kPollInterval);
        co_await std::move(pause);
    }
}

QCoro::Task<void> BlePrinterChannel::close() {
    // Handles are cleared before the disconnect is awaited, so a write or query begun meanwhile is
    // refused.
    write_ = {};
    notify_ = {};
    services_.clear();
    if (!link_) co_return;
    try {
        auto disconnecting = link_->disconnect();
        co_await std::move(disconnecting);
    } catch (const std::exception&) {}
}

// ---------------------------------------------------------------- config

std::unique_ptr<PrinterChannel> PrinterConfig::openChannel() const {
    // address is read differently by each transport: host with optional port, Bluetooth device
    // identifier, or lp printer name.
    switch (transport) {
    case PrinterTransport::ag: return std::make_unique<TcpPrinterChannel>(address);
    case PrinterTransport::ble: return std::make_unique<BlePrinterChannel>(address, makeSystemGattLink());
    case PrinterTransport::usb: return std::make_unique<SystemRawChannel>(address);
    // There is no raw channel for this transport, so callers must handle a null result.
    case PrinterTransport::sistem: return nullptr;
    }
    return nullptr;
}

}  // namespace qw
