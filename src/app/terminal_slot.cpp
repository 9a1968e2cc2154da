/*
 * Turns the stored JSON text of the card terminal's settings into a TerminalConfig and publishes
 * it through a TerminalSlot. restoreTerminalConfig reads the preference, parse accepts or rejects
 * the text as a whole, and setCurrent stores the outcome and signals it. Parsing is lenient with
 * the name and the flags but strict with host, protocol, port and password, where one wrong value
 * discards everything.
 */
#include "app/terminal_slot.h"

#include "core/json.h"
#include "core/log.h"

#include <QSettings>
#include <cmath>
#include <limits>

namespace qw {

namespace {

// Numbers and booleans pass as their JSON text, so 12 becomes "12" and true becomes "true"; null,
// arrays and objects give none.
std::optional<QString> textForm(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float() || v.is_boolean())
        return QString::fromStdString(v.dump());
    return std::nullopt;
}

// A number cut toward zero; none for anything else (or a value out of range).
std::optional<int> wholeNumber(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = std::trunc(v.get<double>());
    // Infinities and values beyond int are turned away before the cast, which is undefined for
    // them; 20007.9 was cut to 20007 above and passes.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

}  // namespace

std::optional<TerminalConfig> TerminalConfig::parse(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    try {
        const QByteArray utf8 = text->toUtf8();
        const Json obj = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
        if (!obj.is_object()) return std::nullopt;
        TerminalConfig c;
        const std::optional<QString> host = obj.contains("h") ? textForm(obj["h"]) : std::nullopt;
        if (!host || host->trimmed().isEmpty()) return std::nullopt;
        c.host = *host;
        const std::optional<QString> protocolName = obj.contains("p") ? textForm(obj["p"]) : std::nullopt;
        const std::optional<TerminalProtocol> protocol =
            protocolName ? enumFromName<TerminalProtocol>(*protocolName) : std::nullopt;
        if (!protocol) return std::nullopt;
        c.protocol = *protocol;
        // A missing port keeps the default, but one that is present and not a number, null
        // included, rejects the whole text.
        if (obj.contains("port")) {
            const std::optional<int> port = wholeNumber(obj["port"]);
            if (!port) return std::nullopt;
            c.port = *port;
        }
        if (obj.contains("s")) {
            const std::optional<int> password = wholeNumber(obj["s"]);
            if (!password) return std::nullopt;
            c.password = *password;
        }
        if (obj.contains("n")) c.name = textForm(obj["n"]).value_or(QString());
        // Only an explicit false switches a flag off; a missing key, 0 or the text "false" all
        // read as true.
        auto flag = [&obj](const char* key) {
            return !obj.contains(key) || !obj[key].is_boolean() || obj[key].get<bool>();
        };
        c.receiptOnDevice = flag("fis");
        c.defaultForPos = flag("vp");
        c.defaultForJobs = flag("vi");
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// parse lets any int through as the port, so 70000 stays in the config and is turned away only
// here.
bool TerminalConfig::isUsable() const { return !host.trimmed().isEmpty() && port > 0 && port < 65536; }

TerminalSlot& TerminalSlot::instance() {
    static TerminalSlot slot;
    return slot;
}

void TerminalSlot::setCurrent(std::optional<TerminalConfig> config) {
    current_ = std::move(config);
    // Counted up on every call, even when the new settings equal the old ones, and before the
    // signal that carries it.
    ++revision_;
    emit changed(revision_);
}

void restoreTerminalConfig(QSettings& preferences, TerminalSlot& slot) {
    const QVariant stored = preferences.value(QLatin1String(TerminalSlot::kPreferenceKey));
    std::optional<QString> text;
    if (stored.isValid() && !stored.isNull()) text = stored.toString();
    std::optional<TerminalConfig> config = TerminalConfig::parse(text);
    if (text && !text->trimmed().isEmpty() && !config)
        debugLog(QStringLiteral("[Terminal] saved terminal settings are unreadable; no terminal"));
    slot.setCurrent(std::move(config));
}

}  // namespace qw
