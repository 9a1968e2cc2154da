#include "core/invoice_settings.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qw {

namespace {

constexpr int kMaxDecimalPlaces = 20;

QString textOr(const Json& object, const char* key, const QString& fallback) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return fallback;
    const auto& s = it->get_ref<const std::string&>();
    if (s.empty()) return fallback;
    return QString::fromStdString(s);
}

int decimalPlacesOr(const Json& object, int fallback) {
    const auto it = object.find("decimal_places");
    if (it == object.end()) return fallback;
    double v;
    if (it->is_number_integer() || it->is_number_unsigned()) {
        // Read through double so a huge stored integer cannot overflow int.
        v = it->get<double>();
    } else if (it->is_number_float()) {
        v = it->get<double>();
        if (!std::isfinite(v) || v != std::trunc(v)) return fallback;
    } else {
        return fallback;
    }
    return static_cast<int>(std::clamp(v, 0.0, double(kMaxDecimalPlaces)));
}

}  // namespace

InvoiceSettings InvoiceSettings::fromJson(const Json& json) {
    InvoiceSettings s;
    if (!json.is_object()) return s;
    s.raw = json;
    s.currencySymbol = textOr(json, "currency_symbol", s.currencySymbol);
    s.currencyPosition = textOr(json, "currency_position", s.currencyPosition);
    s.decimalSeparator = textOr(json, "decimal_separator", s.decimalSeparator);
    s.thousandsSeparator = textOr(json, "thousands_separator", s.thousandsSeparator);
    s.decimalPlaces = decimalPlacesOr(json, s.decimalPlaces);
    return s;
}

Json InvoiceSettings::toJson() const {
    Json j = raw.is_object() ? raw : Json::object();
    j["currency_symbol"] = currencySymbol.toStdString();
    j["currency_position"] = currencyPosition.toStdString();
    j["decimal_separator"] = decimalSeparator.toStdString();
    j["thousands_separator"] = thousandsSeparator.toStdString();
    j["decimal_places"] = decimalPlaces;
    return j;
}

bool InvoiceSettings::operator==(const InvoiceSettings& other) const {
    return currencySymbol == other.currencySymbol && currencyPosition == other.currencyPosition &&
           decimalSeparator == other.decimalSeparator &&
           thousandsSeparator == other.thousandsSeparator && decimalPlaces == other.decimalPlaces &&
           toJson() == other.toJson();
}

namespace {

std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const InvoiceSettingsProvider>& providerSlot() {
    static std::shared_ptr<const InvoiceSettingsProvider> slot;
    return slot;
}

const std::shared_ptr<const InvoiceSettings>& defaultSettings() {
    static const auto defaults = std::make_shared<const InvoiceSettings>();
    return defaults;
}

}  // namespace

void setInvoiceSettingsProvider(InvoiceSettingsProvider provider) {
    std::shared_ptr<const InvoiceSettingsProvider> next;
    if (provider) next = std::make_shared<const InvoiceSettingsProvider>(std::move(provider));
    std::lock_guard lock(providerMutex());
    providerSlot() = std::move(next);
}

std::shared_ptr<const InvoiceSettings> currentInvoiceSettings() {
    std::shared_ptr<const InvoiceSettingsProvider> provider;
    {
        std::lock_guard lock(providerMutex());
        provider = providerSlot();
    }
    // Called outside the lock so a provider may itself look at the settings.
    if (provider) {
        if (auto settings = (*provider)()) return settings;
    }
    return defaultSettings();
}

}  // namespace qw
