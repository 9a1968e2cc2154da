/*
 * Turns a proposal for the key knowledge base into one row and inserts it. A table of dotted field
 * paths gives each field its kind and, for token fields, the option group whose tokens tokensOf()
 * lists. For a field of an existing record, currentValueFor() and fillOrCorrect() yield the old
 * value and the action; for a whole vehicle or variant, a summary text goes through
 * newEntrySuggestion(). Either way submit() builds the row with suggestionRow() and sends it. The
 * tables are built once on first use and stay unchanged, so the only mutable state is the
 * service's optional client.
 */
#include "features/vehicle_keys/vehicle_key_suggestion.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/languages.h"
#include "core/translations.h"

#include <QHash>
#include <QRegularExpression>

namespace qw {

namespace {
using K = KeyFieldKind;

QList<KeyFieldSpec> buildCatalogue() {
    // A field without a group gets an empty optional, not an empty text, so a caller can tell "no
    // group" without looking at the text.
    auto e = [](const char* path, K kind, const char* group = nullptr) {
        return KeyFieldSpec{QString::fromLatin1(path), kind,
                            group ? std::optional<QString>(QString::fromLatin1(group)) : std::nullopt};
    };
    // Paths have the dotted form VehicleKeyRecord::valueAt() takes, so a misspelt one would find
    // nothing in a record. Here each enumToken and tokenList entry names a group and no other kind
    // does. A new token field needs a group that tokensOf() knows, otherwise its token list comes
    // back empty. The tri fields carry no group here, although tokensOf() has one named "tri".
    return {
        e("key_type", K::enumToken, "key_type"),
        e("regions", K::tokenList, "region"),
        e("key.chip", K::text),
        e("key.chip_family", K::text),
        e("key.chip_integrated", K::boolean),
        e("key.frequencies", K::freqList),
        e("key.batteries", K::textList),
        e("key.cloneable", K::tri),
        e("key.skill_level", K::enumToken, "skill"),
        e("key.aftermarket_keys", K::keyList),
        e("key.oem_keys", K::keyList),
        e("key.notes", K::catalogTextList),
        e("programming.add_key_methods", K::tokenList, "method"),
        e("programming.akl_methods", K::tokenList, "method"),
        e("programming.system", K::text),
        e("programming.key_slots", K::intNum),
        e("programming.remote_pairing", K::enumToken, "remote_pairing"),
        e("programming.dealer_key_prep", K::tri),
        e("programming.akl_erases_keys", K::enumToken, "akl_erase"),
        e("programming.stable_power", K::enumToken, "power"),
        e("programming.extra_cables", K::tri),
        e("programming.backup_key_slot", K::catalogText),
        e("programming.remote_manual_notes", K::catalogTextList),
        e("programming.obd.location", K::catalogText),
        e("programming.obd.instructions", K::catalogTextList),
        e("programming.obd.notes", K::catalogTextList),
        e("programming.bench.original_chips", K::textList),
        e("programming.bench.allowed_chips", K::textList),
        e("programming.bench.memory_chip", K::text),
        e("programming.bench.chip_package", K::text),
        e("programming.bench.dump_size", K::text),
        e("programming.bench.read_methods", K::tokenList, "read_method"),
        e("programming.bench.reading_options", K::catalogTextList),
        e("programming.bench.read_notes", K::catalogTextList),
        e("programming.bench.write_notes", K::catalogTextList),
        e("programming.bench.adapters", K::textList),
        e("programming.bench.rework_temp_c", K::text),
        e("programming.bench.desolder_difficulty", K::enumToken, "difficulty"),
        e("programming.bench.dump_keys", K::text),
        e("programming.bench.module_location", K::catalogText),
        e("programming.bench.immo_location", K::catalogText),
        e("programming.bench.donor_vehicles", K::textList),
        e("programming.bench.recommended_tools", K::textList),
        e("programming.bench.instructions", K::catalogTextList),
        e("programming.bench.notes", K::catalogTextList),
        e("cutting.blade_profile", K::text),
        e("cutting.pick_tools", K::textList),
        e("cutting.code_series", K::textList),
        e("cutting.blade_source", K::enumToken, "blade_source"),
        e("cutting.notes", K::catalogTextList),
        e("decoding.double_locked", K::tri),
        e("decoding.turn_direction_lhd", K::enumToken, "turn"),
        e("decoding.decode_scope", K::tokenList, "decode_scope"),
        e("decoding.tips", K::catalogTextList),
        e("decoding.notes", K::catalogTextList),
        e("repair.shell_glued", K::tri),
        e("repair.resync_required", K::tri),
        e("repair.board_numbers", K::textList),
        e("repair.instructions", K::catalogTextList),
        e("repair.notes", K::catalogTextList),
    };
}

// The index by path behind specFor(). It is filled from entries(), which keeps the written order
// that a hash would lose. A path entered twice would keep only its later entry here, while
// entries() would still list both.
const QHash<QString, KeyFieldSpec>& catalogueMap() {
    static const QHash<QString, KeyFieldSpec> map = [] {
        QHash<QString, KeyFieldSpec> m;
        for (const KeyFieldSpec& s : KeyFieldCatalogue::entries()) m.insert(s.path, s);
        return m;
    }();
    return map;
}

// Only the key is translated; the value goes in as given, so a token has to pass through
// keyValueLabel() before it gets here.
QString labelled(const char* key, const QString& value) {
    return translate(QString::fromLatin1(key)) + QStringLiteral(": ") + value;
}
}  // namespace

const QList<KeyFieldSpec>& KeyFieldCatalogue::entries() {
    static const QList<KeyFieldSpec> list = buildCatalogue();
    return list;
}

// The match is exact and case-sensitive: "key.chip_integrated" gives the boolean kind, while
// "Key.chip_integrated" falls through to plain text. A mistyped path therefore raises no error, it
// just loses its kind and group.
KeyFieldSpec KeyFieldCatalogue::specFor(const QString& path) {
    const auto it = catalogueMap().find(path);
    if (it != catalogueMap().end()) return *it;
    return KeyFieldSpec{path, KeyFieldKind::text, std::nullopt};
}

QStringList KeyOptionGroups::tokensOf(const QString& group) {
    static const QHash<QString, QStringList> groups = {
        {"key_type",
         {"remote_key", "smart_key", "remote", "transponder_key", "slot_key", "mechanical_key", "resistor_key",
          "key_ir", "transponder_ir", "key_card"}},
        {"skill", {"beginner", "basic", "skilled", "expert", "specialist"}},
        {"tri", {"yes", "no", "unspecified"}},
        {"turn", {"clockwise", "counter_clockwise"}},
        {"method", {"obd", "eeprom"}},
        {"remote_pairing", {"automatic", "manual", "obd", "manual_or_obd"}},
        {"power", {"recommended_low_voltage", "required", "unspecified"}},
        {"akl_erase", {"specified", "not_erased", "unspecified"}},
        {"scope", {"one_key_working_available", "two_keys_none_available", "unspecified"}},
        {"decode_scope", {"door_lock", "ignition", "trunk"}},
        {"test_status",
         {"passed", "failed", "untested", "mixed", "direct_program", "can_be_unlocked", "not_available",
          "not_recommended"}},
        {"read_method", {"in_circuit", "out_circuit", "solder_free_adapter"}},
        {"blade_source", {"emergency_key", "emergency_key_one_sided", "emergency_key_two_sided"}},
        {"feature",
         {"immobilizer", "remote", "eeprom", "key_cutting", "lock_decoding", "key_repair", "key_via_dump", "cloning",
          "not_supported"}},
        {"difficulty", {"high", "medium", "low"}},
        {"region",
         {"eu", "usa", "canada", "north_america", "uk", "asia", "china", "japan", "india", "oceania", "new_zealand",
          "mea", "africa", "south_america", "latam", "mexico", "spain", "worldwide"}},
    };
    // value() gives an empty list for an unknown group and does not add the group to the table.
    return groups.value(group);
}

VehicleKeySuggestion newEntrySuggestion(QString action, QString marker, QString summary, std::optional<QString> note) {
    VehicleKeySuggestion s;
    // The marker is copied here and moved only on the next line; in the other order the record id
    // would be taken from a text already moved away. The old value stays unset, so the row carries
    // null for it.
    s.recordId = marker;
    s.fieldPath = std::move(marker);
    s.action = std::move(action);
    s.suggestedValue = std::move(summary);
    s.note = std::move(note);
    return s;
}

Json suggestionRow(const VehicleKeySuggestion& s, const QString& userId, const QString& appLocale) {
    Json row = Json::object();
    row["record_id"] = s.recordId.toStdString();
    row["field_path"] = s.fieldPath.toStdString();
    row["action"] = s.action.toStdString();
    // A missing old value is sent as an explicit null, as is a missing note further down, so the
    // row has the same keys for every suggestion.
    row["old_value"] = s.oldValue ? *s.oldValue : Json();
    if (const auto* list = std::get_if<QStringList>(&s.suggestedValue)) {
        // Starting from an array keeps an empty pick an empty list; a default Json would stay null
        // when no token is pushed.
        Json tokens = Json::array();
        for (const QString& t : *list) tokens.push_back(t.toStdString());
        row["suggested_value"] = tokens;
    } else {
        row["suggested_value"] = std::get<QString>(s.suggestedValue).toStdString();
    }
    row["note"] = s.note ? Json(s.note->toStdString()) : Json();
    row["user_id"] = userId.toStdString();
    row["app_locale"] = appLocale.toStdString();
    return row;
}

// The tag is cut at its first "-" or "_", so " ZH_Hant_TW " is trimmed, cut to "ZH" and handed on
// as "zh". Lowering comes before the replacement of deprecated codes, so that step sees one
// spelling. A tag without a separator is used whole.
QString suggestionLocaleOf(const QString& localeTag) {
    QString language = localeTag.trimmed();
    const qsizetype cut = language.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut >= 0) language = language.left(cut);
    return canonicalLanguageSubtag(language.toLower());
}

QString currentSuggestionLocale() { return suggestionLocaleOf(currentLanguage()); }

// Only null, an empty list and blank text count as empty besides an absent value. The values false
// and 0 are real answers and give "correct", and so does an empty object.
QString fillOrCorrect(const std::optional<Json>& v) {
    const bool empty = !v || v->is_null() || (v->is_array() && v->empty()) ||
                       (v->is_string() && QString::fromStdString(v->get<std::string>()).trimmed().isEmpty());
    return empty ? QStringLiteral("fill") : QStringLiteral("correct");
}

std::optional<Json> currentValueFor(const VehicleKeyRecord& record, const QString& path,
                                    const std::optional<QString>& currentText) {
    // A given text wins even when it is empty: it becomes an empty JSON string, which
    // fillOrCorrect() then reads as "fill". The record is not consulted in that case.
    if (currentText) return Json(currentText->toStdString());
    const Json* raw = record.valueAt(path);
    if (!raw) return std::nullopt;
    return *raw;
}

// Make and model get their part even when blank; only the year is left out. With a year there are
// three parts on one line, without it two.
QString newVehicleSummary(const QString& make, const QString& model, const QString& year) {
    QStringList parts{labelled("vehicles.make", make.trimmed()), labelled("vehicles.model", model.trimmed())};
    if (!year.trimmed().isEmpty()) parts.append(labelled("vehicles.year", year.trimmed()));
    return parts.join(QStringLiteral("  \u00B7  "));
}

// One line per item in a fixed order: make, model, year, variant name, key type, chip,
// frequencies, batteries, regions. Make, model and year go in exactly as passed, whereas the texts
// handled by typed() are trimmed and skipped when blank. With make, model and a chip alone the
// result has three lines.
QString newVariantSummary(const VariantSummaryInput& in) {
    QStringList lines{labelled("vehicles.make", in.make), labelled("vehicles.model", in.model)};
    if (!in.year.isEmpty()) lines.append(labelled("vehicles.year", in.year));
    auto typed = [&lines](const char* key, const QString& text) {
        if (!text.trimmed().isEmpty()) lines.append(labelled(key, text.trimmed()));
    };
    typed("vehicle_key.variant_name", in.variantName);
    if (in.keyType)
        lines.append(labelled("vehicle_key.field.key_type", keyValueLabel(QStringLiteral("key_type"), in.keyType)));
    typed("vehicle_key.field.key_chip", in.chip);
    typed("vehicle_key.field.key_frequencies", in.frequencies);
    typed("vehicle_key.field.key_batteries", in.batteries);
    if (!in.regions.isEmpty()) {
        QStringList labels;
        // Tokens become translated labels one by one and keep the order of the input list, joined
        // on a single line.
        for (const QString& r : in.regions) labels.append(keyValueLabel(QStringLiteral("region"), r));
        lines.append(labelled("vehicle_key.field.regions", labels.join(QStringLiteral(", "))));
    }
    return lines.join(QLatin1Char('\n'));
}

VehicleKeySuggestionService& VehicleKeySuggestionService::instance() {
    static VehicleKeySuggestionService service;
    return service;
}

// A client given through setClient() goes before the application-wide one. The pointer is only
// borrowed, so that client has to outlive the calls made with it.
BackendClient* VehicleKeySuggestionService::client() const { return client_ ? client_ : BackendClient::instance(); }

// The suggestion and locale are taken by value because the coroutine still needs them after the
// caller's own variables may be gone.
QCoro::Task<void> VehicleKeySuggestionService::submit(VehicleKeySuggestion suggestion, QString appLocale) {
    BackendClient* backend = client();
    const std::optional<QString> userId = currentUserIdOf(backend);
    if (!backend || !userId) throw NotAuthenticatedError();
    const Json row = suggestionRow(suggestion, *userId, appLocale);
    // The lambda holds its own copy of the row and makes a new insert task whenever it is called,
    // so it does not depend on the suggestion any more.
    std::function<QCoro::Task<Json>()> call = [backend, row] {
        return backend->from(QStringLiteral("vehicle_key_suggestions")).insert(row).execute();
    };
    QCoro::Task<Json> inserting = supabaseCall<Json>(std::move(call));
    co_await std::move(inserting);
}

}  // namespace qw
