#pragma once
// The printer model: the paper and device profile of a printer, the stored text of a
// role's printer and the registry of loaded printers (the roles, transports, cutters and
// label families are in platform/printers.h).
#include "core/json.h"
#include "platform/printers.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace qw {

class PrinterChannel;

struct PrinterProfile {
    int paperWidth = 80;  // mm
    int dots = 576;       // printable dots per line
    int dpi = 203;        // stored and shown only
    PrinterCutter cutter = PrinterCutter::tam;
    int band = 128;  // raster rows per image command
    int delay = 0;   // ms after each band
    int pin = 0;     // drawer connector
    int t1 = 60;     // drawer pulse on, 2 ms units
    int t2 = 120;    // drawer pulse off

    static const PrinterProfile& defaults();
    // Numbers are truncated toward zero; anything else keeps the field's default. No range check:
    // the encoder clamps what it sends.
    static PrinterProfile fromJson(const std::optional<Json>& object);
    Json toJson() const;
    bool operator==(const PrinterProfile&) const = default;
};

struct PrinterConfig {
    PrinterTransport transport = PrinterTransport::ag;
    QString address;
    QString name;
    PrinterProfile profile;
    std::optional<QString> kind;

    // None for empty, unreadable or incomplete text; never throws, never logs.
    static std::optional<PrinterConfig> parse(const std::optional<QString>& text);
    static QString encode(const PrinterConfig& config);
    Json toJson() const;
    bool isConfigured() const { return !address.trimmed().isEmpty(); }
    bool canSendRaw() const { return transport != PrinterTransport::sistem; }
    // A new unopened channel for the transport; none for `sistem` (it takes PDF documents only).
    std::unique_ptr<PrinterChannel> openChannel() const;
    bool operator==(const PrinterConfig&) const = default;
};

PrinterKind labelPrinterKindOf(const QString& text);

namespace printer_keys {
// "printer_slot_" + the role's member name (not used for the label role).
QString slotKey(PrinterRole role);
inline constexpr const char* labelId = "label_printer_id";
inline constexpr const char* labelName = "label_printer_name";
inline constexpr const char* labelKind = "label_printer_kind";
inline constexpr const char* labelDisclaimerShown = "label_printer_disclaimer_shown";
}  // namespace printer_keys

// The last loaded printer of each role, for the whole process. changeCount rises by one after
// every save or removal; displays of role printers reload on changed().
class PrinterRegistry : public QObject {
    Q_OBJECT
public:
    static PrinterRegistry& instance();
    // A role that was never loaded has no entry; a loaded role without printer holds none.
    bool hasEntry(PrinterRole role) const { return entries_.count(role) > 0; }
    std::optional<PrinterConfig> entry(PrinterRole role) const;
    void setEntry(PrinterRole role, std::optional<PrinterConfig> config) { entries_[role] = std::move(config); }
    int changeCount() const { return changeCount_; }
    void bumpChangeCount();
    // Tests: back to the empty registry.
    void reset();

signals:
    void changed(int changeCount);

private:
    PrinterRegistry() = default;
    std::map<PrinterRole, std::optional<PrinterConfig>> entries_;
    int changeCount_ = 0;
};

}  // namespace qw
