/*
 * Prepares and checks what a job form is about to save. Typed titles are mapped back to their
 * stored keys, stock lines are cut down to the saved fields, and the checks for stock, price and
 * unit answer with a refusal or an error key, or with nothing when the value passes. After an
 * edit, jobUpdateNote compares the earlier record with the new map and turns the differences into
 * history text, using the label, value and line helpers here as its rules. The functions keep no
 * state between calls, but money and tax rates are formatted by the current settings.
 */
#include "features/jobs/job_form_save.h"

#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "features/forms/form_helpers.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <cmath>

namespace qw {

namespace {

QString textAt(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Only real JSON numbers count. A number stored as text, such as "5", gives none, and the caller's
// fallback is used.
std::optional<double> numberAt(const Json& map, const char* key) {
    if (!map.is_object()) return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The plain text form of a value: lists and maps spelled out, a whole
// floating-point number with ".0", so two item lists compare by every field.
QString plainText(const Json& v) {
    if (v.is_null()) return QStringLiteral("null");
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    // Whole numbers are tested before floating-point ones, so an integer 2 reads "2" while a
    // floating 2.0 reads "2.0".
    if (v.is_number_integer() || v.is_number_unsigned()) return QString::fromStdString(v.dump());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound keeps the cast to qint64 well within its range; larger values take the general
        // form below.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return QString::number(qint64(d)) + ".0";
        // The shortest text that reads back as the same number: 19.99, not 19.989999999999998.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    QStringList parts;
    if (v.is_array()) {
        for (const Json& e : v) parts << plainText(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Null, scalars and arrays have returned by now, so this walks a map. Its entries are joined
    // as "key: value" in the map's own order.
    for (auto it = v.begin(); it != v.end(); ++it)
        parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + plainText(it.value());
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString fieldLabel(const QString& key) {
    static const QHash<QString, QString> labels = {
        {"title", "jobs.field_title"},
        {"description", "jobs.field_description"},
        {"status", "jobs.field_status"},
        {"price", "jobs.field_price"},
        {"cost", "jobs.field_cost"},
        {"manual_cost", "jobs.field_manual_cost"},
        {"scheduled_date", "jobs.field_scheduled_date"},
        {"notes", "jobs.field_notes"},
        {"client_name", "jobs.field_client"},
        {"vehicle_info", "jobs.field_vehicle"},
        {"property_info", "jobs.field_property"},
        {"payment_method", "jobs.field_payment"},
        {"tax_deductible", "jobs.field_tax"},
        {"tax_rate", "jobs.field_tax_rate"},
        {"manual_cost_tax_rate", "jobs.field_manual_cost_tax_rate"},
        {"used_items", "jobs.field_items"},
        {"unit", "jobs.field_unit"},
    };
    // A field without an entry is shown under its raw key rather than dropped.
    return labels.value(key, key);
}

}  // namespace

// Expects `text` already trimmed. Each candidate is tried by its exact stored form and then by its
// label in any case, before the next one is looked at, so the earlier candidate wins when two
// share a label. Without a match the text itself comes back.
QString matchJobTitleKey(const QString& text, const QStringList& candidates) {
    if (text.isEmpty()) return text;
    for (const QString& c : candidates) {
        if (c.trimmed() == text) return c;
        if (jobTitleLabel(c).trimmed().compare(text, Qt::CaseInsensitive) == 0) return c;
    }
    return text;
}

QString resolveJobTitle(const std::optional<QString>& chosen, const QStringList& quickTitles,
                        const std::optional<QString>& loaded, const QString& input) {
    const QString typed = input.trimmed();
    if (typed.isEmpty()) return typed;
    QStringList candidates;
    // The order sets the priority: the title just chosen, then the one the job was loaded with,
    // then the quick titles. A label shared by two keys therefore keeps the key the job already
    // has, unless another was chosen.
    if (chosen && !chosen->isEmpty()) candidates << *chosen;
    if (loaded && !loaded->isEmpty()) candidates << *loaded;
    candidates << quickTitles;
    const QString key = matchJobTitleKey(typed, candidates);
    // matchJobTitleKey also returns the text when nothing matched, so membership in the list tells
    // the two cases apart. A free title is returned as entered, with its outer blanks.
    return candidates.contains(key) ? key : input;
}

Json usedItemForSave(const Json& item, bool applyTax) {
    Json out = Json::object();
    // These five keys are written in any case, as null when the line lacks them. Everything else
    // on the line, such as "max_qty", stays out unless it is added below.
    for (const char* key : {"id", "name", "quantity", "cost_per_item", "price"})
        out[key] = item.is_object() && item.contains(key) ? item[key] : Json(nullptr);
    if (item.is_object() && item.contains("price_2") && !item["price_2"].is_null()) out["price_2"] = item["price_2"];
    // A rate chosen earlier is left out once the tax is switched off, even though the form's line
    // still holds it.
    if (applyTax && item.is_object() && item.contains("tax_rate") && !item["tax_rate"].is_null())
        out["tax_rate"] = item["tax_rate"];
    return out;
}

// Reports the first line that asks for more than its limit, with that limit cut to a whole number.
std::optional<JobStockRefusal> jobStockRefusal(const Json& usedItems, bool newJob) {
    if (!usedItems.is_array()) return std::nullopt;
    for (const Json& item : usedItems) {
        const double max = numberAt(item, "max_qty").value_or(9999);
        const double opening = numberAt(item, "acilis_adedi").value_or(0);
        const double quantity = numberAt(item, "quantity").value_or(0);
        // In an existing job only growth beyond the opening quantity is checked. With an opening
        // of 5 and a limit of 3, a quantity of 5 passes and 6 is refused with 3; in a new job 5 is
        // refused too.
        if ((newJob || quantity > opening) && max < quantity) return JobStockRefusal{textAt(item, "name"), qint64(max)};
    }
    return std::nullopt;
}

QStringList linesWithoutCost(const Json& usedItems) {
    QStringList out;
    if (!usedItems.is_array()) return out;
    // A line whose cost is missing or not a number counts as 0 and is listed along with zero and
    // negative costs.
    for (const Json& item : usedItems)
        if (numberAt(item, "cost_per_item").value_or(0) <= 0) out << textAt(item, "name");
    return out;
}

std::optional<QString> jobPriceError(double price) {
    if (price > 0) return std::nullopt;
    return price == 0 ? QStringLiteral("jobs.price_cannot_be_zero") : QStringLiteral("jobs.price_cannot_be_negative");
}

std::optional<QString> jobUnitError(const QStringList& units, const QString& unitText) {
    const QString unit = unitText.trimmed();
    // A property without units accepts any text, and an empty unit is allowed. Otherwise the
    // trimmed text must match a name exactly, case included: "a1" fails against "A1", although the
    // suggestions would find it.
    if (units.isEmpty() || unit.isEmpty() || units.contains(unit)) return std::nullopt;
    return QStringLiteral("jobs.invalid_unit");
}

QString jobPdfDisplayName(const QString& url, int index) {
    if (url.contains(QLatin1String("__"))) {
        const QString name = fileNameFromStorageUrl(url);
        // Getting the whole URL back is treated as no name found, so the numbered name is used.
        // `index` counts from 0: the first file becomes job_pdf_1.pdf.
        if (name != url) return name;
    }
    return QStringLiteral("job_pdf_%1.pdf").arg(index + 1);
}

QStringList jobFileObjectNames(const QString& kind, const QString& extension, const QString& displayName, int count,
                               int kept, qint64 timeMs) {
    QStringList names;
    for (int j = 0; j < count; ++j)
        names << storageFileName(displayName, j + kept, extension, QStringLiteral("job"), kind, j, timeMs);
    return names;
}

QString formatChangeValue(const Json& value, bool isDate, const QString& field) {
    if (value.is_null()) return {};
    // A date is shown in local time to the minute. Text that cannot be read as a date falls
    // through and is shown as it is.
    if (isDate && value.is_string()) {
        if (const std::optional<Instant> t = parseLocalDateTime(QString::fromStdString(value.get<std::string>())))
            return t->toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    }
    if (value.is_number()) {
        // The field name decides the form: amounts as money, rates as tax rates, other numbers
        // plainly, so 3.0 reads "3" and 2.5 reads "2.50".
        const double d = value.get<double>();
        if (field == QLatin1String("price") || field == QLatin1String("cost") || field == QLatin1String("manual_cost"))
            return SettingsService::instance().invoiceSettings().formatMoney(d);
        if (field == QLatin1String("tax_rate") || field == QLatin1String("manual_cost_tax_rate"))
            return SettingsService::instance().formatTaxRate(d);
        if (d == std::floor(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'f', 2);
    }
    const QString text = plainText(value);
    return text == QLatin1String("null") ? QString() : text;
}

QString changeLine(const QString& label, const QString& oldText, const QString& newText) {
    // An empty side becomes a dash, so a field filled for the first time still shows that there
    // was nothing before.
    const QString dash = QStringLiteral("-");
    return formatChangeLine(label, oldText.isEmpty() ? dash : oldText, newText.isEmpty() ? dash : newText);
}

std::optional<QString> jobUpdateNote(const Json& before, const Json& map) {
    // Besides bookkeeping fields this skips the ids of linked records; a changed client still
    // shows up through "client_name", which is not skipped.
    static const QSet<QString> skipped = {"updated_at", "expected_updated_at", "created_at", "user_id", "user_email",
                                          "id",         "completed_date",      "images",     "pdfs",    "client_id",
                                          "vehicle_id", "property_id",         "tax_amount", "tax_mode"};
    static const QSet<QString> dateKeys = {"scheduled_date", "completed_date"};
    FieldChangeNoteRules rules;
    rules.skip = [](const QString& key) { return skipped.contains(key); };
    rules.label = &fieldLabel;
    rules.text = [](const QString& key, const Json& value) {
        // A job without tax stores no rate where its model reads 0: no change to list.
        const bool rate = key == QLatin1String("tax_rate") || key == QLatin1String("manual_cost_tax_rate");
        // Must come before formatChangeValue, which would give 0 a formatted rate. As an empty
        // text it equals a missing rate, while a change from 0 to 8 still has two different texts.
        if (rate && value.is_number() && value.get<double>() == 0) return QString();
        return formatChangeValue(value, dateKeys.contains(key), key);
    };
    rules.line = &changeLine;
    return fieldsUpdatedNote(QStringLiteral("jobs.history_fields_updated"), before, map, rules);
}

}  // namespace qw
