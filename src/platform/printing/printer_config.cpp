#include "platform/printing/printer_config.h"

#include <cmath>
#include <limits>

namespace qw {

namespace {

// A stored value in text form; null and absent are no text.
std::optional<QString> textAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

int intAt(const Json& object, const char* key, int fallback) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned())
            return int(std::min<quint64>(it->get<quint64>(), quint64(std::numeric_limits<int>::max())));
        return int(
            std::clamp<qint64>(it->get<qint64>(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    const double d = std::trunc(it->get<double>());
    if (std::isnan(d)) return fallback;
    return int(std::clamp<double>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

const PrinterProfile& PrinterProfile::defaults() {
    static const PrinterProfile profile;
    return profile;
}

PrinterProfile PrinterProfile::fromJson(const std::optional<Json>& object) {
    if (!object || !object->is_object()) return defaults();
    const Json& o = *object;
    const PrinterProfile& d = defaults();
    PrinterProfile p;
    p.paperWidth = intAt(o, "w", d.paperWidth);
    p.dots = intAt(o, "dots", d.dots);
    p.dpi = intAt(o, "dpi", d.dpi);
    p.cutter = enumFromName<PrinterCutter>(textAt(o, "cut").value_or(QString())).value_or(PrinterCutter::tam);
    p.band = intAt(o, "band", d.band);
    p.delay = intAt(o, "delay", d.delay);
    p.pin = intAt(o, "pin", d.pin);
    p.t1 = intAt(o, "t1", d.t1);
    p.t2 = intAt(o, "t2", d.t2);
    return p;
}

Json PrinterProfile::toJson() const {
    return Json{{"w", paperWidth}, {"dots", dots},   {"dpi", dpi}, {"cut", memberName(cutter).toStdString()},
                {"band", band},    {"delay", delay}, {"pin", pin}, {"t1", t1},
                {"t2", t2}};
}

std::optional<PrinterConfig> PrinterConfig::parse(const std::optional<QString>& text) {
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    try {
        const Json o = Json::parse(trimmed.toStdString());
        if (!o.is_object()) return std::nullopt;
        const auto transport = enumFromName<PrinterTransport>(textAt(o, "t").value_or(QString()));
        const QString address = textAt(o, "a").value_or(QString());
        if (!transport || address.trimmed().isEmpty()) return std::nullopt;
        PrinterConfig c;
        c.transport = *transport;
        c.address = address;
        c.name = textAt(o, "n").value_or(address);
        const auto p = o.find("p");
        c.profile = p != o.end() && p->is_object() ? PrinterProfile::fromJson(*p) : PrinterProfile::defaults();
        c.kind = textAt(o, "k");
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json PrinterConfig::toJson() const {
    Json o{{"t", memberName(transport).toStdString()},
           {"a", address.toStdString()},
           {"n", name.toStdString()},
           {"p", profile.toJson()}};
    if (kind) o["k"] = kind->toStdString();
    return o;
}

QString PrinterConfig::encode(const PrinterConfig& config) { return QString::fromStdString(config.toJson().dump()); }

PrinterKind labelPrinterKindOf(const QString& text) {
    return text == QLatin1String("niimbot") ? PrinterKind::niimbot : PrinterKind::dymo;
}

QString printer_keys::slotKey(PrinterRole role) { return QStringLiteral("printer_slot_") + memberName(role); }

PrinterRegistry& PrinterRegistry::instance() {
    static PrinterRegistry registry;
    return registry;
}

std::optional<PrinterConfig> PrinterRegistry::entry(PrinterRole role) const {
    const auto it = entries_.find(role);
    return it == entries_.end() ? std::nullopt : it->second;
}

void PrinterRegistry::bumpChangeCount() {
    ++changeCount_;
    emit changed(changeCount_);
}

void PrinterRegistry::reset() {
    entries_.clear();
    changeCount_ = 0;
}

}  // namespace qw
