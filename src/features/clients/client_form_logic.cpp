/*
 * Checks the typed fields, builds the JSON change map of a save, and words an edit as a history
 * note. The map from buildClientChangeMap is what clientUpdateNote compares with the earlier
 * client, using three local rules for skipping, labelling and printing a field. The functions hold
 * no state beyond constant tables and one pattern, and validation is separate: building the map
 * does not run the checks.
 */
#include "features/clients/client_form_logic.h"

#include "core/json.h"

#include "core/translations.h"
#include "features/forms/form_helpers.h"

#include <QRegularExpression>
#include <QStringList>

namespace qw {

namespace {

Json textOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

// Keys an edit never lists as changed.
bool skippedInHistory(const QString& key) {
    static const QStringList skipped = {
        "updated_at", "expected_updated_at", "created_at",    "user_id",     "user_email",
        "id",         "total_jobs",          "total_revenue", "search_name", "country_code"};
    return skipped.contains(key);
}

}  // namespace

std::optional<QString> clientNameError(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral(QW_TR_KEY("clients.name_required"));
    return std::nullopt;
}

std::optional<QString> clientEmailError(const QString& email) {
    if (email.isEmpty()) return std::nullopt;
    // \w is ASCII here: letters, digits and "_" only.
    static const QRegularExpression pattern(QStringLiteral(R"(^[\w\-\.]+@([\w-]+\.)+[\w-]{2,}$)"));
    if (pattern.match(email).hasMatch()) return std::nullopt;
    return QStringLiteral(QW_TR_KEY("clients.invalid_email"));
}

Json buildClientChangeMap(const ClientFormInput& in, const QString& defaultCountryCode, bool isEdit,
                          bool hadExtraPhones) {
    Json map = Json::object();
    // Blank fields are written as null instead of being left out, so the map also carries a field
    // the user has emptied.
    map["name"] = textOrNull(in.name);
    map["email"] = textOrNull(in.email);
    map["phone"] = textOrNull(in.phone);
    const bool hasPhone = !in.phone.trimmed().isEmpty();
    if (!hasPhone)
        map["country_code"] = nullptr;
    else
        map["country_code"] = (in.countryCode.isEmpty() ? defaultCountryCode : in.countryCode).toStdString();
    map["company"] = textOrNull(in.company);
    map["address"] = textOrNull(in.address);
    map["city"] = textOrNull(in.city);
    map["state"] = textOrNull(in.state);
    map["zip_code"] = textOrNull(in.zipCode);
    map["tax_number"] = textOrNull(in.taxNumber);
    map["notes"] = textOrNull(in.notes);
    // Extra numbers count only beside a main phone. With a blank phone and two extras, a new
    // client gets no "extra_phones" key, while an edited one that had extras still gets it.
    const QList<ExtraPhone> extras = hasPhone ? in.extraPhones : QList<ExtraPhone>();
    if (!extras.isEmpty() || (isEdit && hadExtraPhones)) map["extra_phones"] = extraPhonesToJson(extras);
    return map;
}

QString historyValueText(const QString& key, const Json& value) {
    // Tested before null, so a cleared list also goes through parseExtraPhones.
    if (key == QLatin1String("extra_phones")) {
        QStringList numbers;
        for (const ExtraPhone& p : parseExtraPhones(value)) numbers << p.phone;
        return numbers.join(QStringLiteral(", "));
    }
    if (value.is_null()) return QString();
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString clientHistoryLabelKey(const QString& key) {
    static const QStringList labelled = {"name", "email", "phone",    "extra_phones", "company", "address",
                                         "city", "state", "zip_code", "tax_number",   "notes"};
    // The prefix must stay in step with clientHistoryFieldLabel and the pattern in
    // formatKeyedNote, which find these keys again when the note is shown. That pattern takes only
    // lower-case letters and underscores after the prefix.
    return labelled.contains(key) ? QStringLiteral("clients.field_") + key : key;
}

std::optional<QString> clientUpdateNote(const Json& before, const Json& changes) {
    FieldChangeNoteRules rules;
    rules.skip = &skippedInHistory;
    rules.label = &clientHistoryLabelKey;
    rules.text = &historyValueText;
    return fieldsUpdatedNote(QStringLiteral("clients.history_fields_updated"), before, changes, rules);
}

}  // namespace qw
