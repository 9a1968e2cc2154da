/*
 * Converts invoice settings between JSON and InvoiceSettings, and derives document numbers,
 * currency changes and percent texts from them. The field list QW_INVOICE_SETTINGS_FIELDS drives
 * both directions: decode() runs a read function for each field and toJson() the matching write
 * function. decode() also keeps the source object in raw and the keys it could not read in
 * decodeErrors, and toJson() needs both to hand such values back unchanged. The with... and
 * copyWith methods return a changed copy. Currency decimals and the settings provider are
 * process-wide, each behind its own mutex.
 */
#include "core/invoice_settings.h"

#include "core/log.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace qw {

namespace {

// Upper limit for decimal places, applied both when settings are read and when withCurrency()
// takes a value from the currency table.
constexpr int kMaxDecimalPlaces = 20;

// Collects the fields that cannot be decoded.
struct DecodeContext {
    QStringList errors;

    // A failure does not stop the decoding: the field gets its default and the key is noted for
    // toJson() and copyWith().
    template <typename T> void fail(const char* key, T& out, const T& def, const char*) {
        out = def;
        errors.append(QLatin1String(key));
    }
};

// The pointer leads into the object itself, so it holds only while that object lives unchanged. A
// key stored as null gives a pointer to a null value, not nullptr, which is why callers test for
// both.
const Json* find(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString qs(const Json& v) { return QString::fromStdString(v.get_ref<const std::string&>()); }

// An empty string counts as missing here and gives the default. A value of another kind does the
// same and is not noted in ctx.
void readText(const Json& o, const char* key, QString& out, const QString& def, DecodeContext&) {
    const Json* v = find(o, key);
    out = (v && v->is_string() && !v->get_ref<const std::string&>().empty()) ? qs(*v) : def;
}

// Unlike readText, this keeps an empty string as a real value.
void readSeries(const Json& o, const char* key, QString& out, const QString& def, DecodeContext&) {
    const Json* v = find(o, key);
    out = (v && v->is_string()) ? qs(*v) : def;
}

void readInt(const Json& o, const char* key, int64_t& out, const int64_t& def, DecodeContext& ctx) {
    const Json* v = find(o, key);
    if (!v || v->is_null()) {
        out = def;
    } else if (v->is_number_unsigned()) {
        if (v->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            ctx.fail(key, out, def, "integer out of range");
        else
            out = int64_t(v->get<uint64_t>());
    } else if (v->is_number_integer()) {
        out = v->get<int64_t>();
    } else {
        ctx.fail(key, out, def, "not an integer");
    }
}

void readPlaces(const Json& o, const char* key, int& out, const int& def, DecodeContext& ctx) {
    const Json* v = find(o, key);
    if (!v || v->is_null()) {
        out = def;
    } else if (v->is_number_unsigned()) {
        // The limit is applied in 64 bits before narrowing, so a huge number becomes 20 instead of
        // wrapping in int. In the signed branch -3 becomes 0. Neither counts as a failure.
        out = int(std::min<uint64_t>(v->get<uint64_t>(), kMaxDecimalPlaces));
    } else if (v->is_number_integer()) {
        out = int(std::clamp<int64_t>(v->get<int64_t>(), 0, kMaxDecimalPlaces));
    } else {
        ctx.fail(key, out, def, "not an integer");
    }
}

void readFlag(const Json& o, const char* key, bool& out, const bool& def, DecodeContext& ctx) {
    const Json* v = find(o, key);
    if (!v || v->is_null())
        out = def;
    else if (v->is_boolean())
        out = v->get<bool>();
    else
        ctx.fail(key, out, def, "not a flag");
}

void readOpt(const Json& o, const char* key, std::optional<QString>& out, const std::optional<QString>& def,
             DecodeContext& ctx) {
    const Json* v = find(o, key);
    if (!v || v->is_null())
        out = def;
    else if (v->is_string())
        out = qs(*v);
    else
        ctx.fail(key, out, def, "not a text");
}

void readLogo(const Json& o, const char* key, std::optional<QString>& out, const std::optional<QString>& def,
              DecodeContext& ctx) {
    readOpt(o, key, out, def, ctx);
    // An empty text means no logo, so toJson() writes null for it.
    if (out && out->isEmpty()) out.reset();
}

void readReal(const Json& o, const char* key, double& out, const double& def, DecodeContext& ctx) {
    const Json* v = find(o, key);
    if (!v || v->is_null())
        out = def;
    else if (v->is_number())
        out = v->get<double>();
    else
        ctx.fail(key, out, def, "not a number");
}

void readColor(const Json& o, const char* key, QString& out, const QString& def, DecodeContext&) {
    const Json* v = find(o, key);
    // A missing key is passed on as a null value, which yields the default. A malformed colour
    // yields it too, without an entry in ctx.
    out = normalizeHexColor(v ? *v : Json(), def);
}

void readUnits(const Json& o, const char* key, std::optional<std::vector<UnitConfig>>& out,
               const std::optional<std::vector<UnitConfig>>& def, DecodeContext& ctx) {
    const Json* v = find(o, key);
    if (!v || v->is_null()) {
        out = def;
        return;
    }
    if (!v->is_array()) return ctx.fail(key, out, def, "not a list");
    // Units gather in a local list, so a bad entry halfway through leaves nothing half-filled: the
    // whole field falls back to its default.
    std::vector<UnitConfig> units;
    try {
        for (const auto& e : *v) {
            if (!e.is_object()) throw InvoiceSettingsDecodeError("unit is not an object");
            units.push_back(UnitConfig::fromJson(e));
        }
    } catch (const InvoiceSettingsDecodeError& e) {
        return ctx.fail(key, out, def, e.what());
    }
    // An empty list is read as no list at all and is later written as null; readMethods, in
    // contrast, keeps an empty list.
    if (units.empty())
        out.reset();
    else
        out = std::move(units);
}

void readMethods(const Json& o, const char* key, std::vector<PaymentMethodConfig>& out,
                 const std::vector<PaymentMethodConfig>& def, DecodeContext& ctx) {
    const Json* v = find(o, key);
    if (!v || v->is_null()) {
        out = def;
        return;
    }
    if (!v->is_array()) return ctx.fail(key, out, def, "not a list");
    std::vector<PaymentMethodConfig> methods;
    try {
        for (const auto& e : *v) {
            if (!e.is_object()) throw InvoiceSettingsDecodeError("payment method is not an object");
            methods.push_back(PaymentMethodConfig::fromJson(e));
        }
    } catch (const InvoiceSettingsDecodeError& e) {
        return ctx.fail(key, out, def, e.what());
    }
    out = std::move(methods);
}

Json str(const QString& s) { return s.toStdString(); }

// The part of the name after "write" is the rule from the field list. Each rule needs a read and a
// write function with that ending, both fitting the member's type, or the macros do not compile.
Json writeText(const QString& v) { return str(v); }
Json writeSeries(const QString& v) { return str(v); }
Json writeColor(const QString& v) { return str(v); }
Json writeInt(int64_t v) { return v; }
Json writePlaces(int v) { return v; }
Json writeFlag(bool v) { return v; }
Json writeReal(double v) { return v; }
Json writeOpt(const std::optional<QString>& v) { return v ? str(*v) : Json(nullptr); }
Json writeLogo(const std::optional<QString>& v) { return v && !v->isEmpty() ? str(*v) : Json(nullptr); }
Json writeUnits(const std::optional<std::vector<UnitConfig>>& v) {
    if (!v) return nullptr;
    Json list = Json::array();
    for (const auto& u : *v) list.push_back(u.toJson());
    return list;
}
Json writeMethods(const std::vector<PaymentMethodConfig>& v) {
    Json list = Json::array();
    for (const auto& m : v) list.push_back(m.toJson());
    return list;
}

// A sub-record's text key: absent or null gives the default, a string is taken.
QString subText(const Json& o, const char* key, const QString& def) {
    const Json* v = find(o, key);
    if (!v || v->is_null()) return def;
    // When reached through a list of units or payment methods, this is caught in readUnits or
    // readMethods and makes the whole list unreadable.
    if (!v->is_string()) throw InvoiceSettingsDecodeError(std::string(key) + ": not a text");
    return qs(*v);
}

InvoiceSettings decode(const Json& json, DecodeContext& ctx) {
    InvoiceSettings s;
    // Anything but an object gives plain default settings without noting an error.
    if (!json.is_object()) return s;
    // The whole source object is kept, including keys the field list does not know, as the base
    // for toJson().
    s.raw = json;
#define QW_READ_FIELD(rule, type, member, key, def) read##rule(json, key, s.member, type(def), ctx);
    QW_INVOICE_SETTINGS_FIELDS(QW_READ_FIELD)
#undef QW_READ_FIELD
    s.decodeErrors = ctx.errors;
    return s;
}

}  // namespace

UnitConfig UnitConfig::fromJson(const Json& json) {
    UnitConfig u;
    u.id = subText(json, "id", {});
    u.name = subText(json, "name", {});
    u.label = subText(json, "label", {});
    return u;
}

Json UnitConfig::toJson() const { return Json{{"id", str(id)}, {"name", str(name)}, {"label", str(label)}}; }

PaymentMethodConfig PaymentMethodConfig::fromJson(const Json& json) {
    PaymentMethodConfig m;
    // Passing the member as its own default keeps the value the new object started with when the
    // key is absent or null.
    m.id = subText(json, "id", m.id);
    m.name = subText(json, "name", m.name);
    m.icon = subText(json, "icon", m.icon);
    const Json* enabled = find(json, "is_enabled");
    // The second spelling is used only when the first is absent or null: {"is_enabled": null,
    // "isEnabled": false} gives false. toJson() writes just "is_enabled".
    if (!enabled || enabled->is_null()) enabled = find(json, "isEnabled");
    if (enabled && !enabled->is_null()) {
        if (!enabled->is_boolean()) throw InvoiceSettingsDecodeError("is_enabled: not a flag");
        m.isEnabled = enabled->get<bool>();
    }
    m.instructions = subText(json, "instructions", m.instructions);
    return m;
}

Json PaymentMethodConfig::toJson() const {
    return Json{{"id", str(id)},
                {"name", str(name)},
                {"icon", str(icon)},
                {"is_enabled", isEnabled},
                {"instructions", str(instructions)}};
}

QString normalizeHexColor(const Json& value, const QString& fallback) {
    if (value.is_null()) return fallback;
    // A value that is not a string is taken by its JSON text, so the bare number 112233 becomes
    // "#112233".
    QString text = value.is_string() ? qs(value) : QString::fromStdString(value.dump());
    text = text.trimmed();
    if (text.isEmpty()) return fallback;
    if (!text.startsWith(QLatin1Char('#'))) text.prepend(QLatin1Char('#'));
    const QString digits = text.mid(1);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    // Six or eight hex digits are accepted and their case is kept; the short form "#FFF" has three
    // and gives the fallback.
    if ((digits.size() == 6 || digits.size() == 8) && hex.match(digits).hasMatch()) return text;
    return fallback;
}

InvoiceSettings InvoiceSettings::fromJson(const Json& json) {
    DecodeContext ctx;
    InvoiceSettings s = decode(json, ctx);
    // at() finds each of these keys, because a reader notes a failure only for a value that is
    // present and not null.
    for (const auto& key : s.decodeErrors)
        debugLog(QStringLiteral("[InvoiceSettings] unreadable value under %1 (%2), its default is used")
                     .arg(key, QString::fromStdString(json.at(key.toStdString()).dump())));
    return s;
}

QString InvoiceSettings::companyAddressLines() const {
    QStringList parts;
    // The outer trim removes the joining blank when postal code or city is missing. With "10115",
    // "Berlin", no street, no state and "Germany" the result is "10115 Berlin, Germany".
    const QString place = QStringList{postalCode.trimmed(), city.trimmed()}.join(QLatin1Char(' ')).trimmed();
    for (const QString& part : {address.trimmed(), place, state.trimmed(), country.trimmed()})
        if (!part.isEmpty()) parts << part;
    return parts.join(QStringLiteral(", "));
}

Json InvoiceSettings::toJson() const {
    // Starting from the source object carries unknown keys through a read and a save.
    Json j = raw.is_object() ? raw : Json::object();
    // A field that could not be read and still holds its default keeps the
    // stored value, so a save never replaces data this program could not read.
#define QW_WRITE_FIELD(rule, type, member, key, def)                                                                   \
    if (!(decodeErrors.contains(QLatin1String(key)) && member == type(def) && j.contains(key)))                        \
        j[key] = write##rule(member);
    QW_INVOICE_SETTINGS_FIELDS(QW_WRITE_FIELD)
#undef QW_WRITE_FIELD
    return j;
}

// Changes are keyed by JSON name and pass through decode(), so they meet the same limits and
// checks as stored settings. A wrong kind of value throws, and this object stays as it was.
InvoiceSettings InvoiceSettings::copyWith(const Json& changes) const {
    if (!changes.is_object()) return *this;
    Json next = toJson();
    for (const auto& [key, value] : changes.items()) {
        // Null means "leave unchanged", except for the logo, where it is passed on so that the
        // field returns to its default.
        if (value.is_null() && key != "logo_url") continue;
        next[key] = value;
    }
    DecodeContext ctx;
    InvoiceSettings out = decode(next, ctx);
    for (const auto& [key, value] : changes.items()) {
        // toJson() hands old unreadable values back, so they fail again in this decode. Only a key
        // that is among the changes and was readable before raises the error.
        if (out.decodeErrors.contains(QString::fromStdString(key)) &&
            !decodeErrors.contains(QString::fromStdString(key)))
            throw InvoiceSettingsDecodeError(key + ": value of the wrong kind");
    }
    return out;
}

QString InvoiceSettings::formatPercent(const QString& number) const {
    // For "18" the three forms are "%18", "18 %" and "18%"; an unknown position gives the last.
    if (percentPosition == QLatin1String("before")) return QLatin1Char('%') + number;
    if (percentPosition == QLatin1String("after_space")) return number + QStringLiteral(" %");
    return number + QLatin1Char('%');
}

namespace {

// Function-local statics are built on first use, so the mutex and table are ready even for calls
// made during static initialisation.
std::mutex& decimalsMutex() {
    static std::mutex m;
    return m;
}

std::map<QString, int>& decimalsTable() {
    static std::map<QString, int> table;
    return table;
}

}  // namespace

std::optional<int> InvoiceSettings::decimalsForCurrency(const QString& code) {
    // Trimming and upper-casing here and in setCurrencyDecimals() make " usd " and "USD" one
    // entry. A blank code has no entry.
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty()) return std::nullopt;
    std::lock_guard lock(decimalsMutex());
    const auto it = decimalsTable().find(key);
    if (it == decimalsTable().end()) return std::nullopt;
    return it->second;
}

void InvoiceSettings::setCurrencyDecimals(const QString& code, int decimals) {
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty()) return;
    std::lock_guard lock(decimalsMutex());
    // The number is stored as given; withCurrency() limits it to 0..20 when it uses it.
    decimalsTable()[key] = decimals;
}

void InvoiceSettings::clearCurrencyDecimalsForTesting() {
    std::lock_guard lock(decimalsMutex());
    decimalsTable().clear();
}

InvoiceSettings InvoiceSettings::withCurrency(const std::optional<QString>& code,
                                              const std::optional<QString>& symbol) const {
    const QString c = code.value_or(QString()).trimmed();
    const QString s = symbol.value_or(QString()).trimmed();
    // Code and symbol change together or not at all, so one currency's symbol cannot end up beside
    // another's code.
    if (c.isEmpty() || s.isEmpty()) return *this;
    // The same code in another case is no change, even if the symbol differs, and the user's
    // decimal places stay.
    if (c.toUpper() == currencyCode.toUpper()) return *this;
    InvoiceSettings out = *this;
    out.currencyCode = c;
    out.currencySymbol = s;
    // Without a table entry for the new code, decimalPlaces keeps its present value.
    if (const auto places = decimalsForCurrency(c)) out.decimalPlaces = std::clamp(*places, 0, kMaxDecimalPlaces);
    return out;
}

// The document type must match exactly, while the payment method is compared without regard to
// case.
bool InvoiceSettings::usesCashReceiptSeries(const QString& documentType, const QString& paymentMethod) const {
    return receiptCashSeparateSeries && documentType == QLatin1String("receipt") &&
           paymentMethod.toUpper() == QLatin1String("CASH");
}

namespace {

// Both numberSeries() and withNextNumber() map the kind through here, so a number is read from and
// written to the same counter. An unknown kind counts as an invoice in both.
QString seriesKindOf(const QString& kind) {
    if (kind == u"receipt_cash" || kind == u"receipt" || kind == u"credit_note") return kind;
    return QStringLiteral("invoice");
}

}  // namespace

// With prefix "INV-" in March 2031, "yearly" gives "INV-2031-" and "monthly" gives "INV-203103-".
// The month is padded to two digits to keep the length even; any other format gives the prefix
// alone.
QString DocumentNumberSeries::periodPrefix(const QDate& today) const {
    if (format == u"yearly") return prefix + QString::number(today.year()) + QLatin1Char('-');
    if (format == u"monthly")
        return prefix + QString::number(today.year()) +
               QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('-');
    return prefix;
}

DocumentNumberSeries InvoiceSettings::numberSeries(const QString& kind) const {
    const QString k = seriesKindOf(kind);
    // The values are matched by position: prefix, suffix, next number, padding, format. Swapping
    // two of the same type would still compile.
    if (k == u"credit_note")
        return {creditNotePrefix, creditNoteSuffix, nextCreditNoteNumber, creditNoteNumberPadding,
                creditNoteNumberFormat};
    if (k == u"receipt")
        return {receiptPrefix, receiptSuffix, nextReceiptNumber, receiptNumberPadding, receiptNumberFormat};
    if (k == u"receipt_cash") {
        // A blank prefix is replaced, but one with text keeps its outer spaces. Cash receipts have
        // their own counter, share the padding of other receipts and carry no year or month.
        const QString prefix = cashReceiptPrefix.trimmed().isEmpty() ? QStringLiteral("POS-") : cashReceiptPrefix;
        return {prefix, cashReceiptSuffix, nextCashReceiptNumber, receiptNumberPadding, QStringLiteral("sequential")};
    }
    return {invoicePrefix, invoiceSuffix, nextInvoiceNumber, invoiceNumberPadding, invoiceNumberFormat};
}

// Only formats the number; the counter moves when the caller stores the result of
// withNextNumber(). Prefix "INV-", yearly format, year 2031, next 7 and padding 4 give
// "INV-2031-0007" plus the suffix.
QString InvoiceSettings::formatNextNumber(const QString& kind, const QDate& today) const {
    const DocumentNumberSeries n = numberSeries(kind);
    // Padding is a minimum width, so 12345 with padding 4 is not cut. The clamp comes before the
    // cast to int, and it keeps out negative widths, which arg() would take as left alignment.
    const QString counter =
        QStringLiteral("%1").arg(n.next, int(std::clamp<qint64>(n.padding, 0, 64)), 10, QLatin1Char('0'));
    return n.periodPrefix(today) + counter + n.suffix;
}

// The given number becomes the next one as it is, with no step added and no check against the
// present counter.
InvoiceSettings InvoiceSettings::withNextNumber(const QString& kind, qint64 n) const {
    InvoiceSettings copy = *this;
    const QString k = seriesKindOf(kind);
    if (k == u"receipt_cash")
        copy.nextCashReceiptNumber = n;
    else if (k == u"receipt")
        copy.nextReceiptNumber = n;
    else if (k == u"credit_note")
        copy.nextCreditNoteNumber = n;
    else
        copy.nextInvoiceNumber = n;
    return copy;
}

namespace {

std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}

// A shared pointer lets a caller go on running a provider that another thread has just replaced.
std::shared_ptr<const InvoiceSettingsProvider>& providerSlot() {
    static std::shared_ptr<const InvoiceSettingsProvider> slot;
    return slot;
}

// One immutable object serves every caller that falls back to defaults.
const std::shared_ptr<const InvoiceSettings>& defaultSettings() {
    static const auto defaults = std::make_shared<const InvoiceSettings>();
    return defaults;
}

}  // namespace

void setInvoiceSettingsProvider(InvoiceSettingsProvider provider) {
    std::shared_ptr<const InvoiceSettingsProvider> next;
    // An empty function leaves the pointer null, which removes the provider and brings the
    // defaults back.
    if (provider) next = std::make_shared<const InvoiceSettingsProvider>(std::move(provider));
    std::lock_guard lock(providerMutex());
    providerSlot() = std::move(next);
}

std::shared_ptr<const InvoiceSettings> currentInvoiceSettings() {
    std::shared_ptr<const InvoiceSettingsProvider> provider;
    {
        std::lock_guard lock(providerMutex());
        // Only the pointer is copied under the lock; the copy keeps the provider alive during the
        // call below.
        provider = providerSlot();
    }
    // Called outside the lock so a provider may itself look at the settings.
    if (provider) {
        // A provider may return null to say it has no settings yet; the defaults then step in, so
        // callers never get a null pointer.
        if (auto settings = (*provider)()) return settings;
    }
    return defaultSettings();
}

}  // namespace qw
