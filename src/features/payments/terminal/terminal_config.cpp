/*
 * Converts the terminal settings between their stored JSON and a config value, holds the single
 * state object of terminal payments, and looks up currency numbers. A config is split over two
 * stores: the password goes to the keyring and the rest to the preferences, and load() joins them
 * again. Keyring access is asynchronous, so load(), save() and remove() are coroutines that change
 * the current settings only after the keyring has replied. load() announces itself through
 * currentChanged, save() and remove() through a new revision, and restore() through both. The free
 * functions forward to the one instance, while the currency table is separate and read on first
 * use.
 */
#include "features/payments/terminal/terminal_config.h"

#include "backend/session_store.h"
#include "core/app_paths.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_repo.h"
#include "features/payments/terminal/zvt_client.h"
#include "settings/settings_service.h"

#include <QFile>
#include <QSettings>
#include <cmath>
#include <limits>
#include <map>

namespace qw {

namespace {

// Accepts hand-edited scalars as text: the number 5 becomes "5" and true becomes "true". Null,
// arrays and objects give none.
std::optional<QString> terminalTextForm(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float() || v.is_boolean())
        return QString::fromStdString(v.dump());
    return std::nullopt;
}

// A number cut toward zero; none for anything else (or a value out of range).
std::optional<int> terminalWholeNumber(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = std::trunc(v.get<double>());
    // Converting a double beyond int's range is undefined behaviour, so this test has to stay
    // ahead of the cast. 20007.9 passes as 20007, while 3000000000 gives none.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

// Whether the stored text still carries a password ("s").
bool slotHasPassword(const QString& text) {
    // The parsed config cannot answer this, since a missing "s" and a stored 0 both leave the
    // password at 0. The raw text is therefore parsed once more to look for the key itself.
    try {
        const QByteArray utf8 = text.toUtf8();
        const Json obj = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
        return obj.is_object() && obj.contains("s");
    } catch (const std::exception&) {
        return false;
    }
}

// Built on first use and shared by instance() and resetInstance(), which swap the object inside
// the pointer rather than the pointer itself.
std::unique_ptr<TerminalState>& terminalStateSlot() {
    static std::unique_ptr<TerminalState> slot;
    return slot;
}

}  // namespace

// ---------------------------------------------------------------- settings

std::optional<TerminalConfig> TerminalConfig::parse(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    try {
        const QByteArray utf8 = text->toUtf8();
        const Json obj = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
        if (!obj.is_object()) return std::nullopt;
        TerminalConfig c;
        // A host stored as a bare number is still taken as text; a missing, null or blank one
        // voids the whole slot.
        const std::optional<QString> host = obj.contains("h") ? terminalTextForm(obj["h"]) : std::nullopt;
        if (!host || host->trimmed().isEmpty()) return std::nullopt;
        c.host = *host;
        const std::optional<QString> protocolName = obj.contains("p") ? terminalTextForm(obj["p"]) : std::nullopt;
        const std::optional<TerminalProtocol> protocol =
            protocolName ? enumFromName<TerminalProtocol>(*protocolName) : std::nullopt;
        // An unknown protocol rejects the slot, unlike an unknown character set further down,
        // which falls back to a default.
        if (!protocol) return std::nullopt;
        c.protocol = *protocol;
        // A missing port keeps the default 20007, but one that is present and not a number voids
        // the slot. The range is not judged here: 70000 parses, and isUsable() then refuses it.
        if (obj.contains("port")) {
            const std::optional<int> port = terminalWholeNumber(obj["port"]);
            if (!port) return std::nullopt;
            c.port = *port;
        }
        if (obj.contains("s")) {
            const std::optional<int> password = terminalWholeNumber(obj["s"]);
            if (!password) return std::nullopt;
            c.password = *password;
        }
        if (obj.contains("n")) c.name = terminalTextForm(obj["n"]).value_or(QString());
        // Only an explicit false switches a flag off. A missing key, null or the number 0 all read
        // as true, so slots without these keys keep the defaults.
        auto flag = [&obj](const char* key) {
            return !obj.contains(key) || !obj[key].is_boolean() || obj[key].get<bool>();
        };
        c.receiptOnDevice = flag("fis");
        c.defaultForPos = flag("vp");
        c.defaultForJobs = flag("vi");
        // A missing or unknown set is the terminals' default.
        if (obj.contains("cs") && obj["cs"].is_string())
            c.charset = enumFromName<TerminalCharset>(QString::fromStdString(obj["cs"].get<std::string>()))
                            .value_or(TerminalCharset::cp437);
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The password does not survive a round trip: parsing this text gives password 0, which load()
// then fills from the keyring.
QString TerminalConfig::toJson() const {
    Json obj = Json::object();
    obj["p"] = memberName(protocol).toStdString();
    obj["h"] = host.toStdString();
    obj["port"] = port;
    obj["n"] = name.toStdString();
    obj["fis"] = receiptOnDevice;
    obj["vp"] = defaultForPos;
    obj["vi"] = defaultForJobs;
    // Only a terminal set otherwise than its default adds the key, so older slots stay as they are.
    if (charset != TerminalCharset::cp437) obj["cs"] = memberName(charset).toStdString();
    return QString::fromStdString(obj.dump());
}

// Ports 1 to 65535 count as usable. The host is trimmed for this test only and stays as stored.
bool TerminalConfig::isUsable() const { return !host.trimmed().isEmpty() && port > 0 && port < 65536; }

bool TerminalConfig::isDefaultFor(TerminalYuzey surface) const {
    if (!isUsable()) return false;
    // Any surface other than pos takes the job flag.
    return surface == TerminalYuzey::pos ? defaultForPos : defaultForJobs;
}

QString terminalDisplayName(const TerminalConfig& config) {
    const QString trimmed = config.name.trimmed();
    return trimmed.isEmpty() ? translate(QStringLiteral("terminal.default_name")) : trimmed;
}

// ---------------------------------------------------------------- state

TerminalState::TerminalState(Deps deps) : deps_(std::move(deps)) {}

TerminalState& TerminalState::instance() {
    // The constructor is private, so std::make_unique could not reach it; hence the plain new
    // inside a member.
    if (!terminalStateSlot()) terminalStateSlot().reset(new TerminalState(Deps{}));
    return *terminalStateSlot();
}

// The previous object is destroyed here: references taken from an earlier instance() dangle and
// connections to its signals end.
void TerminalState::resetInstance(Deps deps) { terminalStateSlot().reset(new TerminalState(std::move(deps))); }

void TerminalState::resetInstance() { resetInstance(Deps{}); }

// May be null, so callers test the pointer before they read or write.
QSettings* TerminalState::preferences() const {
    return deps_.preferences ? deps_.preferences() : SettingsService::instance().preferencesStore();
}

KeyringEntry& TerminalState::keyring() const {
    if (deps_.keyring) return *deps_.keyring;
    // Created on the first call that needs it and reused afterwards; with an injected keyring it
    // is never built. The member is mutable because this accessor is const.
    if (!defaultKeyring_)
        defaultKeyring_ =
            std::make_shared<QtKeychainEntry>(QStringLiteral("Quillworth"), QStringLiteral("terminal_password"));
    return *defaultKeyring_;
}

TimerSource& TerminalState::timers() const { return deps_.timers ? *deps_.timers : TimerSource::real(); }

// The provider comes by value: the coroutine frame owns a copy that stays valid across the
// suspension, whatever happens to the caller's string.
QCoro::Task<bool> TerminalState::isRouteEnabled(QString provider) const {
    if (!deps_.isRouteEnabled) {
        auto gate = PaymentGate::instance().isEnabled(provider);
        co_return co_await std::move(gate);
    }
    auto asking = deps_.isRouteEnabled(provider);
    co_return co_await std::move(asking);
}

QCoro::Task<void> TerminalState::keepReceipt(QString ourRef, QStringList lines) const {
    // Both starting the write and awaiting it lie inside the try, so an exception from either step
    // ends in the log and not in the payment.
    try {
        if (!deps_.keepReceipt) {
            auto keeping = PaymentRepo::instance().keepCardSlip(ourRef, lines);
            co_await std::move(keeping);
        } else {
            auto keeping = deps_.keepReceipt(ourRef, lines);
            co_await std::move(keeping);
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[Terminal] receipt not kept: ") + errorText(e));
    }
}

void TerminalState::setCurrent(std::optional<TerminalConfig> config) {
    current_ = std::move(config);
    // Emitted even when the new value equals the old one, and without counting a revision.
    emit currentChanged();
}

QCoro::Task<int> TerminalState::storedPassword() {
    // Once known, the password is served from memory and the keyring is not asked again until
    // remove() clears it.
    if (password_) {
        const int known = *password_;
        co_return known;
    }
    auto reading = keyring().read();
    const KeyringEntry::Read read = co_await std::move(reading);
    keyringAnswered_ = read.answered;
    // An unanswered read is not cached, so the next load asks the keyring again. A missing or
    // non-numeric entry, by contrast, is cached as 0 below.
    if (!read.answered) co_return 0;
    bool ok = false;
    const int value = read.data ? QString::fromLatin1(*read.data).toInt(&ok) : 0;
    const int stored = ok ? value : 0;
    password_ = stored;
    co_return stored;
}

QCoro::Task<std::optional<TerminalConfig>> TerminalState::load() {
    QSettings* prefs = preferences();
    const QVariant stored = prefs ? prefs->value(QLatin1String(kPreferenceKey)) : QVariant();
    std::optional<QString> text;
    if (stored.isValid() && !stored.isNull()) text = stored.toString();
    std::optional<TerminalConfig> config = TerminalConfig::parse(text);
    // A missing or blank slot is the normal "no terminal" case and stays quiet; only text that
    // fails to parse is logged.
    if (text && !text->trimmed().isEmpty() && !config)
        debugLog(QStringLiteral("[Terminal] saved terminal settings are unreadable; no terminal"));
    // A config exists only if text had a value, so reading *text is valid here.
    if (config && slotHasPassword(*text)) {
        // An older slot kept the password in the plain preferences: it moves to the keyring,
        // and the slot is written again without it.
        auto writing = keyring().write(QByteArray::number(config->password));
        keyringAnswered_ = co_await std::move(writing);
        // Set even when no keyring answered, so later loads in this run still find the password
        // through storedPassword().
        password_ = config->password;
        // The store is asked for again because the coroutine was suspended in between; the pointer
        // from before the wait is not relied on.
        if (QSettings* p = preferences()) {
            p->setValue(QLatin1String(kPreferenceKey), config->toJson());
            p->sync();
        }
        debugLog(
            keyringAnswered_
                ? QStringLiteral("[Terminal] the terminal password moved to the keyring")
                : QStringLiteral("[Terminal] no keyring answers: the terminal password is kept for this run only"));
    } else if (config) {
        auto reading = storedPassword();
        config->password = co_await std::move(reading);
    }
    // Also runs with none, so an unreadable or missing slot clears a terminal that was current
    // before.
    setCurrent(config);
    co_return config;
}

QCoro::Task<void> TerminalState::save(TerminalConfig config) {
    // The keyring is written first. Until it replies, current() and the stored slot still hold the
    // previous settings.
    auto writing = keyring().write(QByteArray::number(config.password));
    keyringAnswered_ = co_await std::move(writing);
    if (!keyringAnswered_)
        debugLog(QStringLiteral("[Terminal] no keyring answers: the terminal password is kept for this run only"));
    password_ = config.password;
    if (QSettings* prefs = preferences()) {
        prefs->setValue(QLatin1String(kPreferenceKey), config.toJson());
        prefs->sync();
    }
    // Assigned directly rather than through setCurrent(): a save reports itself by
    // revisionChanged, not currentChanged.
    current_ = config;
    ++revision_;
    emit revisionChanged(revision_);
}

QCoro::Task<void> TerminalState::remove() {
    // The slot goes before the wait, so a load that starts meanwhile already finds no terminal.
    if (QSettings* prefs = preferences()) {
        prefs->remove(QLatin1String(kPreferenceKey));
        prefs->sync();
    }
    auto removing = keyring().remove();
    co_await std::move(removing);
    // Without this reset, settings saved under the same run's cache would bring the removed
    // password back on the next load.
    password_.reset();
    current_.reset();
    ++revision_;
    emit revisionChanged(revision_);
}

void TerminalState::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit runningChanged(running);
}

void TerminalState::setStatus(std::optional<ZvtAraDurum> status, bool removeCard) {
    // Both values are compared, so a change of removeCard alone still emits. The signal carries
    // only the status; listeners read removeCard() themselves, which is why both fields are stored
    // before the emit.
    if (status_ == status && removeCard_ == removeCard) return;
    status_ = status;
    removeCard_ = removeCard;
    emit statusChanged(status);
}

// A replaced result keeps its old place in the queue. With references 1 to 8 held, remembering 1
// again leaves it at the front, and a ninth reference then drops it.
void TerminalState::remember(const QString& ourRef, RememberedTerminalResult result) {
    for (auto& entry : results_) {
        if (entry.first == ourRef) {
            entry.second = std::move(result);
            return;
        }
    }
    if (int(results_.size()) >= kRememberedResults) results_.erase(results_.begin());
    results_.emplace_back(ourRef, std::move(result));
}

std::optional<RememberedTerminalResult> TerminalState::remembered(const QString& ourRef) const {
    for (const auto& entry : results_)
        if (entry.first == ourRef) return entry.second;
    return std::nullopt;
}

QCoro::Task<std::optional<TerminalConfig>> loadTerminalConfig() {
    auto loading = TerminalState::instance().load();
    co_return co_await std::move(loading);
}

QCoro::Task<void> TerminalState::restore() {
    auto loading = load();
    // load() has already emitted currentChanged by the time the revision goes up, and the revision
    // counts even if nothing was stored.
    co_await std::move(loading);
    ++revision_;
    emit revisionChanged(revision_);
}

QCoro::Task<void> restoreTerminalConfig() {
    auto restoring = TerminalState::instance().restore();
    co_await std::move(restoring);
}

QCoro::Task<void> saveTerminalConfig(TerminalConfig config) {
    auto saving = TerminalState::instance().save(std::move(config));
    co_await std::move(saving);
}

QCoro::Task<void> removeTerminalConfig() {
    auto removing = TerminalState::instance().remove();
    co_await std::move(removing);
}

// Looks only at memory, so it answers false at start-up until the first load has finished.
bool isTerminalConfigured() {
    const std::optional<TerminalConfig>& c = TerminalState::instance().current();
    return c && c->isUsable();
}

void cancelActiveTerminalPayment() {
    // The session is held by a QPointer, so one already destroyed reads as null and the call does
    // nothing.
    if (ZvtClient* session = TerminalState::instance().activeSession()) session->abort();
}

// ---------------------------------------------------------------- currency numbers

namespace {

// Codes without a value mean "not loaded yet"; an empty map means the file was read and gave
// nothing.
struct CurrencyNumericTable {
    std::optional<QString> path;
    std::optional<std::map<QString, int>> codes;
};

CurrencyNumericTable& currencyNumericTable() {
    static CurrencyNumericTable table;
    return table;
}

// A failure part-way is logged and the entries read before it are kept: if the third entry breaks
// the loop, the first two still resolve.
std::map<QString, int> loadCurrencyNumericCodes(const QString& file) {
    std::map<QString, int> codes;
    try {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error((file + QStringLiteral(": ") + f.errorString()).toStdString());
        const Json list = Json::parse(f.readAll().toStdString());
        if (!list.is_array()) throw std::runtime_error("not a list");
        for (const Json& e : list) {
            if (!e.is_object()) continue;
            const std::optional<QString> code = e.contains("code") ? terminalTextForm(e["code"]) : std::nullopt;
            const auto numeric = e.find("numeric");
            // Entries without a number are skipped, whereas a number of the wrong type ends the
            // reading of the list.
            if (numeric == e.end() || numeric->is_null()) continue;
            if (!numeric->is_number())
                throw std::runtime_error("\"numeric\" of " + code.value_or(QString()).toStdString() +
                                         " is not a number");
            const QString upper = code.value_or(QString()).toUpper();
            if (upper.isEmpty()) continue;
            // If a code occurs twice, the later entry wins.
            codes[upper] = int(std::trunc(numeric->get<double>()));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[CurrencyNumeric] currencies.json okunamadı: ") + QString::fromUtf8(e.what()));
    }
    return codes;
}

}  // namespace

std::optional<int> currencyNumericCode(const QString& code) {
    // Keys are stored in upper case, so " eur " finds "EUR".
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty()) return std::nullopt;
    CurrencyNumericTable& table = currencyNumericTable();
    // The file is read once. A failed read also leaves a map behind, so it is neither retried nor
    // logged again until the table is reset.
    if (!table.codes)
        table.codes = loadCurrencyNumericCodes(table.path.value_or(assetsDir() + QStringLiteral("/currencies.json")));
    const auto it = table.codes->find(key);
    if (it == table.codes->end()) return std::nullopt;
    return it->second;
}

void resetCurrencyNumericCodesForTest(std::optional<QString> path) {
    // Dropping the codes forces a new read; without a path the next look-up returns to the file in
    // the assets directory.
    currencyNumericTable() = CurrencyNumericTable{std::move(path), std::nullopt};
}

}  // namespace qw
