#pragma once
// Label printers over Bluetooth LE: the DYMO upload protocol and the NIIMBOT framed command
// protocol, the device map the label printer scan fills, and the scan itself.
#include "platform/printers.h"
#include "platform/printing/ble_scanner.h"
#include "platform/printing/label_render.h"
#include "platform/printing/printer_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qw {

struct LabelPrintResult {
    bool ok = false;
    int code = -1;  // the printer's status, -1 when the job failed before or without a reply
    bool lowBattery = false;
    bool operator==(const LabelPrintResult&) const = default;
};

// 0 and 1 print fine, 3 prints with a low battery, anything else failed.
LabelPrintResult labelReplyStatus(int code);

struct LabelFrame {
    quint8 command = 0;
    QByteArray data;
    bool operator==(const LabelFrame&) const = default;
};

struct FoundLabelPrinter {
    QString deviceId;
    QString name;
    int rssi = 0;
    PrinterKind kind = PrinterKind::dymo;
    bool operator==(const FoundLabelPrinter&) const = default;
};

namespace label_ble {
inline constexpr const char* dymoService = "be3dd650-2b3d-42f1-99c1-f0f749dd0678";
inline constexpr const char* dymoWrite = "be3dd651-2b3d-42f1-99c1-f0f749dd0678";
inline constexpr const char* dymoReply = "be3dd652-2b3d-42f1-99c1-f0f749dd0678";
inline constexpr const char* niimbotService = "e7810a71-73ae-499d-8c15-faa9aef0c3f2";
inline constexpr const char* niimbotCharacteristic = "bef8d6c9-9c21-4c9e-b632-bd58c1009f9f";
inline constexpr int kChunk = 500;
// The sequence byte skips 0x1B, so 255 chunks are the most one byte can number.
inline constexpr int kMaxChunks = 255;
}  // namespace label_ble

QByteArray le32Bytes(quint32 value);
QByteArray buildLabelJob(const LabelBitmap& bitmap);
// None when the job needs more chunks than the sequence byte can number.
std::optional<QList<QByteArray>> labelUploadPackets(const QByteArray& job);
QByteArray niimbotFrame(quint8 command, const QByteArray& data);

using LabelSleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

// One NIIMBOT print job on a connected link.
class LabelPrintJob {
public:
    LabelPrintJob(GattLink& link, LabelSleeper sleeper);

    QCoro::Task<LabelPrintResult> run(QString barcode, QString deviceId, QString label);
    // Writes the frame and looks for the reply six times, 100 ms apart.
    QCoro::Task<std::optional<LabelFrame>> command(quint8 command, QByteArray data, int replyOffset);
    void reassembleLabelFrames(const QByteArray& bytes);
    const std::deque<LabelFrame>& frames() const { return frames_; }

    static constexpr int kLooks = 6;
    static constexpr std::chrono::milliseconds kLookInterval{100};
    static constexpr int kStatusPolls = 20;
    static constexpr std::chrono::milliseconds kLinePause{2};

private:
    QCoro::Task<void> runSteps(QString barcode, QString label);

    GattLink& link_;
    LabelSleeper sleeper_;
    GattHandle handle_;
    QByteArray buffer_;
    std::deque<LabelFrame> frames_;
};

class LabelPrinterBle {
public:
    struct Deps {
        std::function<std::unique_ptr<GattLink>()> link;  // default: Qt Bluetooth
        LabelSleeper sleeper;                             // default: a timer
        BleScanner* scanner = nullptr;                    // default: systemBleScanner()
    };

    static LabelPrinterBle& instance();
    // Tests: default dependencies and an empty device map.
    static void resetInstance();
    void configure(Deps deps) { deps_ = std::move(deps); }
    BleScanner& scanner() const { return deps_.scanner ? *deps_.scanner : systemBleScanner(); }

    // None when the printer could not be reached or (DYMO) nothing could be rendered.
    QCoro::Task<std::optional<LabelPrintResult>> print(QString deviceId, PrinterKind kind, QString barcode,
                                                       QString label);
    // DYMO: throws only when the connection fails.
    QCoro::Task<LabelPrintResult> printLabel(QString deviceId, LabelBitmap bitmap);
    // The label printers in range for 8 s, strongest signal first; fills the device map.
    QCoro::Task<QList<FoundLabelPrinter>> scanLabelPrinters();

    // The devices the last scans saw, by identifier.
    const std::map<QString, BleAdvertisement>& devices() const { return devices_; }

    static constexpr std::chrono::seconds kConnectTimeout{15};
    static constexpr std::chrono::seconds kReplyWait{12};
    static constexpr std::chrono::milliseconds kReplyPoll{50};
    static constexpr std::chrono::seconds kScanTime{8};

private:
    LabelPrinterBle() = default;
    std::unique_ptr<GattLink> newLink() const;
    LabelSleeper sleeper() const;
    QCoro::Task<std::vector<GattService>> commonStart(GattLink& link, const QString& deviceId);

    Deps deps_;
    std::map<QString, BleAdvertisement> devices_;
};

}  // namespace qw
