/*
 * Finds label printers over Bluetooth LE and prints on them through two different protocols.
 * print() stops a running scan, then either uploads a complete bitmap in numbered packets and
 * waits for a result code, or lets a LabelPrintJob exchange framed commands and replies. In both,
 * a notification callback stores what arrives and the coroutine polls that store, so subscribing
 * has to come before writing. Once connected, both paths turn an exception into a failed result
 * and then disconnect; a failed connection instead reaches print(), which answers none.
 */
#include "platform/printing/label_printer_ble.h"

#include "core/state_error.h"

#include <QCoroTimer>
#include <algorithm>

namespace qw {

using std::chrono::milliseconds;
using namespace label_ble;

namespace {

// The handle holds positions in this services list, so it belongs to this discovery. When a
// matching service lacks the characteristic, the search goes on to later services with the same
// UUID.
GattHandle findCharacteristic(const std::vector<GattService>& services, const char* service,
                              const char* characteristic) {
    for (size_t s = 0; s < services.size(); ++s) {
        if (!sameBleUuid(services[s].uuid, QLatin1String(service))) continue;
        const auto& chars = services[s].characteristics;
        for (size_t c = 0; c < chars.size(); ++c)
            if (sameBleUuid(chars[c].uuid, QLatin1String(characteristic))) return {int(s), int(c)};
    }
    return {};
}

// High byte first, unlike le32Bytes: 300 gives 01 2C.
QByteArray be16(int value) {
    QByteArray out;
    out.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
    return out;
}

// The print's result is already decided when this runs, so an error while disconnecting must not
// replace it.
QCoro::Task<void> disconnectQuietly(GattLink& link) {
    try {
        auto disconnecting = link.disconnect();
        co_await std::move(disconnecting);
    } catch (const std::exception&) {}
}

// The code -1 cannot be confused with a printer's answer, which is a single byte from 0 to 255.
constexpr LabelPrintResult kFailed{false, -1, false};

}  // namespace

// Codes 0 and 1 are both reported as 0. Code 3 still counts as success but sets the last flag; any
// other code is a failure that keeps its number.
LabelPrintResult labelReplyStatus(int code) {
    if (code == 0 || code == 1) return {true, 0, false};
    if (code == 3) return {true, 3, true};
    return {false, code, false};
}

QByteArray le32Bytes(quint32 value) {
    QByteArray out;
    for (int i = 0; i < 4; ++i) out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

QByteArray buildLabelJob(const LabelBitmap& bitmap) {
    QByteArray job = QByteArray::fromHex("1B739A020000") + QByteArray::fromHex("1B440102");
    // The line count goes ahead of the bitmap data and has to agree with it.
    job += le32Bytes(quint32(bitmap.lineCount));
    job += le32Bytes(32);
    job += bitmap.lines;
    job += QByteArray::fromHex("1B451B411B51");
    return job;
}

std::optional<QList<QByteArray>> labelUploadPackets(const QByteArray& job) {
    // Rounds up, so a last partial chunk gets a packet of its own.
    const int chunks = int((job.size() + kChunk - 1) / kChunk);
    if (chunks > kMaxChunks) return std::nullopt;
    QList<QByteArray> packets;
    QByteArray header = QByteArray::fromHex("FFF01234") + le32Bytes(quint32(job.size()));
    // The ninth header byte is the sum of the first eight, modulo 256. For a job of 100 bytes: 255
    // + 240 + 18 + 52 + 100 = 665, and its low byte is 0x99.
    int sum = 0;
    for (char b : header) sum += uchar(b);
    header.append(char(sum & 0xFF));
    packets << header;
    for (int i = 0; i < chunks; ++i) {
        // The leading sequence byte skips 27: chunk 26 is numbered 26 and chunk 27 is numbered 28.
        // It is a single byte, which is why the number of chunks is limited.
        QByteArray packet(1, char(i <= 26 ? i : i + 1));
        packet += job.mid(qsizetype(i) * kChunk, kChunk);
        // The closing bytes follow the data of the last packet only and are not part of the size
        // given in the header.
        if (i == chunks - 1) packet += QByteArray::fromHex("1234");
        packets << packet;
    }
    return packets;
}

// The length is one byte, so data may hold at most 255 bytes. The check is the XOR of command,
// length and data: command 0x23 with data 01 gives 55 55 23 01 01 23 AA AA.
QByteArray niimbotFrame(quint8 command, const QByteArray& data) {
    QByteArray frame = QByteArray::fromHex("5555");
    frame.append(char(command)).append(char(data.size() & 0xFF)).append(data);
    quint8 check = command ^ quint8(data.size());
    for (char b : data) check ^= quint8(b);
    frame.append(char(check)).append(QByteArray::fromHex("AAAA"));
    return frame;
}

// ---------------------------------------------------------------- NIIMBOT job

LabelPrintJob::LabelPrintJob(GattLink& link, LabelSleeper sleeper) : link_(link), sleeper_(std::move(sleeper)) {}

// A notification may carry part of a frame or several frames, so bytes collect in buffer_ and an
// incomplete rest waits there for the next call.
void LabelPrintJob::reassembleLabelFrames(const QByteArray& bytes) {
    buffer_ += bytes;
    while (buffer_.size() >= 5) {
        const int n = uchar(buffer_[3]);
        // Around its n data bytes a frame has 7 more: two opening bytes, command, length, check
        // and two closing bytes. The command is at index 2, the length at 3, and the data begins
        // at 4.
        if (buffer_.size() < n + 7) return;
        const QByteArray frame = buffer_.left(n + 7);
        buffer_.remove(0, n + 7);
        if (frame.startsWith(QByteArray::fromHex("5555"))) frames_.push_back({quint8(frame[2]), frame.mid(4, n)});
    }
}

QCoro::Task<std::optional<LabelFrame>> LabelPrintJob::command(quint8 command, QByteArray data, int replyOffset) {
    auto writing = link_.writeValue(handle_, niimbotFrame(command, data), false);
    co_await std::move(writing);
    // A reply carries the command number plus an offset: 0x23 with offset 0x10 is answered by
    // 0x33. Frames with other numbers stay in the queue for later calls.
    const quint8 wanted = quint8(command + replyOffset);
    // Looks before it pauses, so a reply that is already there costs no waiting. When the looks
    // run out the answer is none, not an exception.
    for (int look = 0; look < kLooks; ++look) {
        const auto it =
            std::find_if(frames_.begin(), frames_.end(), [wanted](const LabelFrame& f) { return f.command == wanted; });
        if (it != frames_.end()) {
            // Copied out before erase, which destroys the element the iterator points to.
            LabelFrame found = *it;
            frames_.erase(it);
            co_return found;
        }
        auto pause = sleeper_(kLookInterval);
        co_await std::move(pause);
    }
    co_return std::nullopt;
}

QCoro::Task<void> LabelPrintJob::runSteps(QString barcode, QString label) {
    // Rendered before any command goes out, because the set-up has to announce the number of
    // lines.
    const QList<QByteArray> lines = niimbotLineData(renderNiimbotLabel(barcode, label));
    struct Step {
        quint8 command;
        QByteArray data;
        int offset;
    };
    // Sent in this order, each with the offset its reply is expected at. Command 0x13 carries the
    // line count, high byte first, and must match the lines written below.
    const Step setup[] = {
        {0x23, QByteArray::fromHex("01"), 0x10},   {0x21, QByteArray::fromHex("03"), 0x10},
        {0x01, QByteArray::fromHex("01"), 0x01},   {0x20, QByteArray::fromHex("01"), 0x10},
        {0x03, QByteArray::fromHex("01"), 0x01},   {0x13, be16(int(lines.size())) + QByteArray::fromHex("0060"), 0x01},
        {0x15, QByteArray::fromHex("0001"), 0x01},
    };
    // Replies to the set-up commands are awaited, not examined.
    for (const Step& step : setup) {
        auto sending = command(step.command, step.data, step.offset);
        co_await std::move(sending);
    }
    for (const QByteArray& line : lines) {
        // Line data is not answered, so it bypasses command(); the pause after each line sets the
        // pace instead.
        auto writing = link_.writeValue(handle_, niimbotFrame(0x85, line), false);
        co_await std::move(writing);
        auto pause = sleeper_(kLinePause);
        co_await std::move(pause);
    }
    auto ending = command(0xE3, QByteArray::fromHex("01"), 0x01);
    co_await std::move(ending);
    // Ends as soon as the first two data bytes, read high byte first, make a number above zero: 00
    // 01 is enough. A missing or shorter reply just leads to the next poll, and running out of
    // polls is not an error.
    for (int poll = 0; poll < kStatusPolls; ++poll) {
        auto asking = command(0xA3, QByteArray::fromHex("01"), 0x10);
        const std::optional<LabelFrame> status = co_await std::move(asking);
        if (status && status->data.size() >= 2 && (uchar(status->data[0]) << 8 | uchar(status->data[1])) > 0) break;
        if (poll + 1 < kStatusPolls) {
            auto pause = sleeper_(kLookInterval);
            co_await std::move(pause);
        }
    }
    auto closing = command(0xF3, QByteArray::fromHex("01"), 0x01);
    co_await std::move(closing);
}

QCoro::Task<LabelPrintResult> LabelPrintJob::run(QString barcode, QString deviceId, QString label) {
    // Bytes and frames from an earlier run could otherwise be taken for replies to this one.
    buffer_.clear();
    frames_.clear();
    // Connecting stands outside the try block, so its exception leaves run() instead of becoming a
    // failed result.
    auto connecting = link_.connectAndDiscover(deviceId, LabelPrinterBle::kConnectTimeout);
    const std::vector<GattService> services = co_await std::move(connecting);
    LabelPrintResult result = kFailed;
    try {
        handle_ = findCharacteristic(services, niimbotService, niimbotCharacteristic);
        if (!handle_.valid()) throw StateError(QStringLiteral("NIIMBOT servisi bulunamadı"));
        // The callback captures this, so the job has to exist for as long as notifications can
        // arrive. It is in place before the first command, or an early reply would be lost.
        auto subscribing = link_.subscribe(handle_, [this](const QByteArray& v) { reassembleLabelFrames(v); });
        co_await std::move(subscribing);
        auto running = runSteps(barcode, label);
        co_await std::move(running);
        result = {true, 0, false};
    } catch (const std::exception&) {
        result = kFailed;
    }
    // Placed after the try block because C++ does not allow co_await inside a catch handler;
    // success and failure both pass through here.
    auto closing = disconnectQuietly(link_);
    co_await std::move(closing);
    co_return result;
}

// ---------------------------------------------------------------- LabelPrinterBle

LabelPrinterBle& LabelPrinterBle::instance() {
    static LabelPrinterBle service;
    return service;
}

// Puts the single instance back to its defaults: the supplied link, sleeper and other dependencies
// go, as do the devices remembered from scans.
void LabelPrinterBle::resetInstance() {
    instance().deps_ = {};
    instance().devices_.clear();
}

std::unique_ptr<GattLink> LabelPrinterBle::newLink() const { return deps_.link ? deps_.link() : makeSystemGattLink(); }

// Returned by value, so a job keeps its own copy even if the dependencies are replaced while it
// runs.
LabelSleeper LabelPrinterBle::sleeper() const {
    if (deps_.sleeper) return deps_.sleeper;
    return [](milliseconds ms) -> QCoro::Task<void> { co_await QCoro::sleepFor(ms); };
}

QCoro::Task<std::optional<LabelPrintResult>> LabelPrinterBle::print(QString deviceId, PrinterKind kind, QString barcode,
                                                                    QString label) {
    try {
        BleScanner& sc = scanner();
        // The scan is stopped before connecting. A failure to stop it is ignored and printing is
        // tried anyway.
        if (sc.scanning()) {
            try {
                auto stopping = sc.stop();
                co_await std::move(stopping);
            } catch (const std::exception&) {}
        }
        if (kind == PrinterKind::dymo) {
            const LabelBitmap bitmap = renderDymoLabel(barcode, label);
            auto printing = printLabel(deviceId, bitmap);
            const LabelPrintResult result = co_await std::move(printing);
            co_return result;
        }
        // The job holds a reference to the link. Declared in this order, the job is destroyed
        // first; both live in the coroutine frame while run() is suspended.
        std::unique_ptr<GattLink> link = newLink();
        LabelPrintJob job(*link, sleeper());
        auto running = job.run(barcode, deviceId, label);
        const LabelPrintResult result = co_await std::move(running);
        co_return result;
    } catch (const std::exception&) {
        // None means that an exception got this far, for example while connecting; a print that
        // failed after connecting returns a result instead.
        co_return std::nullopt;
    }
}

QCoro::Task<LabelPrintResult> LabelPrinterBle::printLabel(QString deviceId, LabelBitmap bitmap) {
    // Refused before anything is sent: the sequence byte cannot number such a job.
    const std::optional<QList<QByteArray>> packets = labelUploadPackets(buildLabelJob(bitmap));
    if (!packets) co_return kFailed;

    std::unique_ptr<GattLink> link = newLink();
    auto connecting = link->connectAndDiscover(deviceId, kConnectTimeout);
    const std::vector<GattService> services = co_await std::move(connecting);

    struct Waiter {
        bool firstGood = false;
        std::optional<int> code;
    };
    // Shared with the notification callback, which therefore still has valid memory if it is held
    // longer than this function runs.
    auto waiter = std::make_shared<Waiter>();
    const LabelSleeper sleep = sleeper();
    LabelPrintResult result = kFailed;
    try {
        const GattHandle write = findCharacteristic(services, dymoService, dymoWrite);
        const GattHandle reply = findCharacteristic(services, dymoService, dymoReply);
        if (!write.valid() || !reply.valid()) throw StateError(QStringLiteral("DYMO servisi bulunamadı"));
        auto subscribing = link->subscribe(reply, [waiter](const QByteArray& v) {
            // An answer is 1B 52 followed by the code; anything else, or anything shorter, is
            // ignored.
            if (v.size() < 3 || uchar(v[0]) != 0x1B || uchar(v[1]) != 0x52) return;
            const int c = uchar(v[2]);
            // A first 0 or 1 may be followed by the real answer; anything else is the answer.
            if (waiter->firstGood || (c != 0 && c != 1)) {
                // The first final code stays. A 0 followed by 3 ends as 3, and a 0 followed by
                // another 0 ends as 0.
                if (!waiter->code) waiter->code = c;
            } else {
                waiter->firstGood = true;
            }
        });
        co_await std::move(subscribing);
        // Each write is awaited before the next one starts, which keeps the packets in sequence.
        for (const QByteArray& packet : *packets) {
            auto writing = link->writeValue(write, packet, true);
            co_await std::move(writing);
        }
        // Stops early only for a final code, so a lone 0 or 1 is waited on for the full time. The
        // time is counted in requested pauses, not by a clock, so a substitute sleeper that
        // returns at once makes the wait short.
        for (milliseconds waited{0}; !waiter->code && waited < kReplyWait; waited += kReplyPoll) {
            auto pause = sleep(kReplyPoll);
            co_await std::move(pause);
        }
        // Without a final code, a first 0 or 1 counts as success; complete silence gives -1, which
        // labelReplyStatus turns into a failure.
        result = labelReplyStatus(waiter->code ? *waiter->code : waiter->firstGood ? 0 : -1);
    } catch (const std::exception&) {
        result = kFailed;
    }
    auto closing = disconnectQuietly(*link);
    co_await std::move(closing);
    co_return result;
}

QCoro::Task<QList<FoundLabelPrinter>> LabelPrinterBle::scanLabelPrinters() {
    // Keyed by device id, so a repeated advertisement replaces the earlier one and the last name
    // and signal strength count.
    std::map<QString, FoundLabelPrinter> found;
    BleScanner& sc = scanner();
    // Keeps the exception until the scan has been stopped, since the stop has to be awaited and
    // that cannot happen in a catch handler.
    std::exception_ptr failure;
    try {
        auto scanning =
            sc.scan(kScanTime, {QLatin1String(dymoService), QLatin1String(niimbotService)},
                    [this, &found](const BleAdvertisement& ad) {
                        // devices_ outlasts this scan, while found serves this call alone.
                        devices_[ad.deviceId] = ad;
                        // A device that lists the NIIMBOT service counts as one even if it lists
                        // the DYMO service too; all others are taken as DYMO, the only other
                        // service in the filter.
                        const bool niimbot =
                            std::any_of(ad.serviceUuids.begin(), ad.serviceUuids.end(),
                                        [](const QString& u) { return sameBleUuid(u, QLatin1String(niimbotService)); });
                        found[ad.deviceId] = {ad.deviceId, ad.name.isEmpty() ? QStringLiteral("Yazıcı") : ad.name,
                                              ad.rssi, niimbot ? PrinterKind::niimbot : PrinterKind::dymo};
                    });
        co_await std::move(scanning);
    } catch (...) {
        failure = std::current_exception();
    }
    if (sc.scanning()) {
        try {
            auto stopping = sc.stop();
            co_await std::move(stopping);
        } catch (const std::exception&) {}
    }
    // A failed scan gives no partial list: whatever was found up to then is dropped from the
    // answer.
    if (failure) std::rethrow_exception(failure);
    QList<FoundLabelPrinter> out;
    for (auto& [id, printer] : found) out << printer;
    // Strongest signal first: -50 dBm comes before -80. The map supplies the printers ordered by
    // id and the sort is stable, so equal signals stay in id order.
    std::stable_sort(out.begin(), out.end(),
                     [](const FoundLabelPrinter& a, const FoundLabelPrinter& b) { return a.rssi > b.rssi; });
    co_return out;
}

}  // namespace qw
