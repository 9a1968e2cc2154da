#pragma once
// The one card terminal of the shop: its settings (device preference "terminal_slot", the
// password in the desktop keyring), loading, saving and removal, and the process-wide state
// of terminal payments that the provider, the progress sheet and the settings views share.
#include "core/enum_names.h"
#include "core/enums.h"
#include "core/errors.h"
#include "core/timer.h"
#include "features/payments/terminal/zvt_client.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSettings;

namespace qw {

// Where the terminal is used: the job screen or the point of sale.
QW_ENUM(TerminalYuzey, isEkrani, pos)

class KeyringEntry;

QW_ENUM(TerminalProtocol, zvt)

struct TerminalConfig {
    static constexpr int kDefaultPort = 20007;
    // Config bytes of the registration: the terminal prints its receipt, or it sends it as
    // print lines. The cash register takes over the receipt of payments (02) and asks for its
    // lines with the print-type bit (80): without that bit a terminal sends no lines and
    // leaves the receipt to be made from the status information, so nothing would print.
    static constexpr int kConfigTerminalPrints = 0x18;
    static constexpr int kConfigPrintLines = 0x9A;

    TerminalProtocol protocol = TerminalProtocol::zvt;
    QString host;  // as stored, untrimmed
    int port = kDefaultPort;
    int password = 0;  // the six-digit ZVT password
    QString name;
    bool receiptOnDevice = true;  // "fis"
    bool defaultForPos = true;    // "vp"
    bool defaultForJobs = true;   // "vi"
    // How the terminal writes its texts ("cs"): ZVT's code page 437 unless it is set otherwise.
    TerminalCharset charset = TerminalCharset::cp437;

    // None for a missing, blank or unreadable text; never throws. A password ("s") of an older
    // stored form is read too, so it can move to the keyring.
    static std::optional<TerminalConfig> parse(const std::optional<QString>& text);
    // The stored form: "p", "h", "port", "n", "fis", "vp", "vi" in this order, then "cs" for a
    // terminal not on its default character set. The password is not part of it; it lives in
    // the keyring.
    QString toJson() const;
    bool isUsable() const;
    bool isDefaultFor(TerminalYuzey surface) const;
    int configByte() const { return receiptOnDevice ? kConfigTerminalPrints : kConfigPrintLines; }
    bool operator==(const TerminalConfig&) const = default;
};

// The name trimmed, or "terminal.default_name" when it is blank.
QString terminalDisplayName(const TerminalConfig& config);

// What a payment attempt ended with, kept for the status look-up afterwards.
struct RememberedTerminalResult {
    ZvtTurSonucu result;
    qint64 requestedMinor = 0;
    int decimals = 2;
};

// The terminal's process-wide state: the current settings and their revision, the busy flag
// that allows one payment at a time, the running and status notifiers the progress sheet
// follows, the session of the payment in progress and the last results by reference.
class TerminalState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPreferenceKey = "terminal_slot";
    static constexpr int kRememberedResults = 8;

    struct Deps {
        // The device preferences; the settings service's store when none.
        std::function<QSettings*()> preferences;
        // Where the terminal password is kept; the desktop keyring when none.
        std::shared_ptr<KeyringEntry> keyring;
        // Time limits of the terminal's sessions; real time when none.
        TimerSource* timers = nullptr;
        // The remote switch of a payment route ("terminal"); PaymentGate's when none.
        std::function<QCoro::Task<bool>(QString provider)> isRouteEnabled;
        // Where a session's receipt lines are kept, under the attempt's reference; the payment
        // repository's card slips when none.
        std::function<QCoro::Task<void>(QString ourRef, QStringList lines)> keepReceipt;
    };

    static TerminalState& instance();
    // Back to the start values with new dependencies (tests).
    static void resetInstance(Deps deps);
    static void resetInstance();

    const std::optional<TerminalConfig>& current() const { return current_; }
    int revision() const { return revision_; }
    bool busy() const { return busy_; }
    bool running() const { return running_; }
    std::optional<ZvtAraDurum> status() const { return status_; }
    // The terminal also asks for the card to be taken out.
    bool removeCard() const { return removeCard_; }
    ZvtClient* activeSession() const { return activeSession_; }
    // False while no keyring answered: a saved password then lasts until the program ends.
    bool passwordKeptInKeyring() const { return keyringAnswered_; }
    TimerSource& timers() const;
    QCoro::Task<bool> isRouteEnabled(QString provider) const;
    // Never throws: a failed write is logged, and the payment goes on.
    QCoro::Task<void> keepReceipt(QString ourRef, QStringList lines) const;

    // Reads "terminal_slot" and the keyring's password and makes the result current (none when
    // missing or unreadable). An older slot's password moves into the keyring on the way.
    QCoro::Task<std::optional<TerminalConfig>> load();
    // A load at start-up that counts a revision, so views shown before it ended refresh.
    QCoro::Task<void> restore();
    // Writes the settings (password to the keyring), makes them current, counts a revision.
    QCoro::Task<void> save(TerminalConfig config);
    QCoro::Task<void> remove();

    void setBusy(bool busy) { busy_ = busy; }
    void setRunning(bool running);
    void setStatus(std::optional<ZvtAraDurum> status, bool removeCard = false);
    void setActiveSession(ZvtClient* session) { activeSession_ = session; }

    // Keeps at most eight results; the oldest goes first, the same reference is replaced in place.
    void remember(const QString& ourRef, RememberedTerminalResult result);
    std::optional<RememberedTerminalResult> remembered(const QString& ourRef) const;

signals:
    void revisionChanged(int revision);
    // The current settings were read again (a load).
    void currentChanged();
    void runningChanged(bool running);
    void statusChanged(std::optional<qw::ZvtAraDurum> status);

private:
    explicit TerminalState(Deps deps);
    QSettings* preferences() const;
    KeyringEntry& keyring() const;
    QCoro::Task<int> storedPassword();
    void setCurrent(std::optional<TerminalConfig> config);

    Deps deps_;
    mutable std::shared_ptr<KeyringEntry> defaultKeyring_;
    std::optional<TerminalConfig> current_;
    int revision_ = 0;
    bool busy_ = false;
    bool running_ = false;
    std::optional<ZvtAraDurum> status_;
    bool removeCard_ = false;
    QPointer<ZvtClient> activeSession_;
    std::vector<std::pair<QString, RememberedTerminalResult>> results_;
    std::optional<int> password_;  // known for this run
    bool keyringAnswered_ = true;
};

// The operations of the terminal's state by their own names.
QCoro::Task<std::optional<TerminalConfig>> loadTerminalConfig();
// Start-up: the settings saved on this device become current; their listeners refresh.
QCoro::Task<void> restoreTerminalConfig();
QCoro::Task<void> saveTerminalConfig(TerminalConfig config);
QCoro::Task<void> removeTerminalConfig();
// Whether usable settings are stored (the current ones, as last loaded or saved).
bool isTerminalConfigured();
// Sends the abort to the session of the payment in progress; nothing without one.
void cancelActiveTerminalPayment();

// The ISO 4217 numeric code of an alphabetic code from assets/currencies.json, or none.
std::optional<int> currencyNumericCode(const QString& code);
// Loads the table from another file on the next look-up (tests).
void resetCurrencyNumericCodesForTest(std::optional<QString> path = std::nullopt);

}  // namespace qw
