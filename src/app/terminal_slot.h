#pragma once
// The card terminal's saved settings (device preference "terminal_slot") and the
// holder of the current ones. Start-up reads them once so that the screens that
// offer card payments know at once whether a terminal is set up.
#include "core/enum_names.h"

#include <QObject>
#include <QString>
#include <optional>

class QSettings;

namespace qw {

QW_ENUM(TerminalProtocol, zvt)

struct TerminalConfig {
    static constexpr int kDefaultPort = 20007;

    TerminalProtocol protocol = TerminalProtocol::zvt;
    QString host;  // as stored, untrimmed
    int port = kDefaultPort;
    int password = 0;  // the six-digit ZVT password
    QString name;
    bool receiptOnDevice = true;  // "fis"
    bool defaultForPos = true;    // "vp"
    bool defaultForJobs = true;   // "vi"

    // None for a missing, blank or unreadable text; never throws.
    static std::optional<TerminalConfig> parse(const std::optional<QString>& text);
    bool isUsable() const;
    bool operator==(const TerminalConfig&) const = default;
};

// The current terminal settings and a revision that grows on every change, so
// views showing the terminal can refresh.
class TerminalSlot : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPreferenceKey = "terminal_slot";
    static TerminalSlot& instance();

    const std::optional<TerminalConfig>& current() const { return current_; }
    int revision() const { return revision_; }
    void setCurrent(std::optional<TerminalConfig> config);

signals:
    void changed(int revision);

private:
    std::optional<TerminalConfig> current_;
    int revision_ = 0;
};

// Reads "terminal_slot" from the device preferences into the slot and tells its
// listeners; a missing or unreadable value means no terminal.
void restoreTerminalConfig(QSettings& preferences, TerminalSlot& slot = TerminalSlot::instance());

}  // namespace qw
