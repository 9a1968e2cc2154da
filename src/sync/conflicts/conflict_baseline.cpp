/*
 * Works out what an update has to carry so that edits made elsewhere since a row was loaded are
 * noticed and not overwritten. prepareConflictUpdate is the main path: it compares the form's row,
 * the latest row and the update, removes columns the user did not touch, and returns a baseline of
 * the old values beside the expected timestamp. The update is changed in place, and the baseline
 * is built from what is left of it. The comparisons bring values to a common form first, because
 * the same list may be held as an array or as JSON text.
 */
#include "sync/conflicts/conflict_baseline.h"

#include "backend/connectivity_monitor.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// Text is returned without JSON quotes, so the text "5" and the number 5 look the same to the
// comparisons built on this.
QString textForm(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// Parses without exceptions; bad input gives a discarded value, which callers have to check for
// before using it.
Json decodeText(const QString& text) { return Json::parse(text.toStdString(), nullptr, false); }

}  // namespace

// Brings stored values to one shape: the text " [1,2] " becomes the list [1,2], blank text and an
// empty array become null, and " abc " becomes "abc". Bracketed text that doesn't parse stays as
// trimmed text.
Json normalizeJsonArrayValue(const Json& value) {
    if (!value.is_string()) {
        if (value.is_array() && value.empty()) return Json();
        return value;
    }
    const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
    if (t.isEmpty()) return Json();
    if ((t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) ||
        (t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}')))) {
        Json decoded = decodeText(t);
        if (!decoded.is_discarded()) return decoded;
    }
    return Json(t.toStdString());
}

// Always answers with an object, so callers can look up keys without a type check; whatever can't
// be read as one gives an empty object.
Json asStringKeyedMap(const Json& value) {
    if (value.is_object()) return value;
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
        if (t.startsWith(QLatin1Char('{'))) {
            Json decoded = decodeText(t);
            if (!decoded.is_discarded() && decoded.is_object()) return decoded;
        }
    }
    return Json::object();
}

Json asJsonList(const Json& value) {
    Json v = value;
    if (value.is_string()) {
        v = decodeText(QString::fromStdString(value.get<std::string>()));
        // Text that isn't JSON is taken as a single entry: "plan.pdf" becomes ["plan.pdf"].
        if (v.is_discarded()) return Json::array({value});
    }
    return v.is_array() ? v : Json::array();
}

// Collects the old value of each known field that the update really changes. With current {"a": 1,
// "b": 2} and update {"a": 1, "b": 3} the baseline is {"b": 2}, provided both are known fields. A
// table without a spec gives none, while an update that changes nothing gives an empty object.
std::optional<Json> buildConflictBaseline(const QString& table, const Json& current, const Json& update) {
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    if (!e) return std::nullopt;
    try {
        Json base = Json::object();
        for (const auto& f : e->fields) {
            if (!mapHas(update, f.column)) continue;
            if (f.isSame(update, current)) continue;
            base[f.column.toStdString()] = mapValue(current, f.column);
            // The linked column goes along with its field, so the baseline holds both parts from
            // the same row.
            if (f.linkColumn && mapHas(current, *f.linkColumn))
                base[f.linkColumn->toStdString()] = mapValue(current, *f.linkColumn);
        }
        return base;
    } catch (...) {
        // An error while comparing costs only the baseline; it does not stop the write itself.
        return std::nullopt;
    }
}

// Gives equal text for values that differ only in key order or in nested JSON held as text: {"b":
// 1, "a": "[2]"} becomes {a:[2],b:1}. It is meant for comparing, not for parsing back.
QString baselineCanonicalText(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_object()) {
        QStringList keys;
        for (auto it = value.begin(); it != value.end(); ++it) keys << QString::fromStdString(it.key());
        std::sort(keys.begin(), keys.end());
        QStringList parts;
        for (const QString& k : keys)
            parts << k + QLatin1Char(':') + baselineCanonicalText(normalizeJsonArrayValue(value.at(k.toStdString())));
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList parts;
        for (const Json& e : value) parts << baselineCanonicalText(normalizeJsonArrayValue(e));
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return textForm(value);
}

bool baselineValuesEqual(const Json& a, const Json& b) {
    const Json x = normalizeJsonArrayValue(a);
    const Json y = normalizeJsonArrayValue(b);
    // Needed because 1 and 1.0 have different text forms. It covers only the outermost value;
    // numbers inside lists and objects are compared as text.
    if (x.is_number() && y.is_number()) return std::fabs(x.get<double>() - y.get<double>()) < 1e-9;
    return baselineCanonicalText(x) == baselineCanonicalText(y);
}

// Fields are compared by their own isSame rule, and the remaining columns of the group by value.
// With onlyPresent, columns missing from a are skipped, which suits a partial update; without it,
// a missing column is compared too.
bool groupUnchanged(const std::vector<const ConflictFieldSpec*>& members, const QSet<QString>& columns, const Json& a,
                    const Json& b, bool onlyPresent) {
    QSet<QString> links;
    QSet<QString> memberColumns;
    for (const auto* m : members) {
        memberColumns.insert(m->column);
        if (m->linkColumn) links.insert(*m->linkColumn);
    }
    for (const auto* m : members) {
        if (onlyPresent && !mapHas(a, m->column)) continue;
        if (!m->isSame(a, b)) return false;
    }
    for (const QString& c : columns) {
        // Link columns are passed over in this loop, so a differing link is not counted here by
        // itself.
        if (links.contains(c) || memberColumns.contains(c) || (onlyPresent && !mapHas(a, c))) continue;
        if (!baselineValuesEqual(mapValue(a, c), mapValue(b, c))) return false;
    }
    return true;
}

bool isSystemColumn(const QString& column) {
    static const QSet<QString> system{"id",
                                      "user_id",
                                      "user_email",
                                      "created_at",
                                      "updated_at",
                                      "expected_updated_at",
                                      "local_updated_at",
                                      "is_synced",
                                      "deleted_at",
                                      "record_no",
                                      QString::fromLatin1(kConflictBaseKey)};
    return system.contains(column);
}

// A three-way comparison per group of columns, with the form's row as the common origin. Form A,
// update A, latest B: the column is dropped and B survives. Form A, update C, latest B: C stays in
// the update and the result carries the form's value and timestamp. An empty result tells the
// caller to use the current row as the base.
ConflictBaseline buildFormConflictBaseline(const QString& table, const std::optional<Json>& formRow, const Json& latest,
                                           Json& update) {
    if (!formRow) return {};
    const QString updatedAt = QStringLiteral("updated_at");
    const Json formStamp = mapValue(*formRow, updatedAt);
    // Without the time the form was loaded at, there is no way to tell whether the row has changed
    // since.
    if (formStamp.is_null()) return {};
    const Json latestStamp = mapValue(latest, updatedAt);
    if (!latestStamp.is_null() && textForm(formStamp) == textForm(latestStamp))
        return {};  // nothing changed since the form loaded the row
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    if (!e) return {};

    // For these tables a differing timestamp alone is enough to use the form's baseline, even if
    // no single column clashes. An inbound order joins them once its latest row is no longer open.
    bool needsFormBase = table == u"jobs" || table == u"invoices";
    if (table == u"inbound_orders" && !isInOpenState(table, latest)) needsFormBase = true;

    QSet<QString> processed;
    for (const auto& f : e->fields) {
        QSet<QString> unit{f.column};
        for (const QString& c : f.companions) unit.insert(c);
        // Fields that name each other as companions yield the same group, which is then handled
        // once.
        if (processed.contains(unit)) continue;
        processed.unite(unit);
        bool touched = false;
        for (const QString& c : unit) touched = touched || mapHas(update, c);
        if (!touched) continue;
        std::vector<const ConflictFieldSpec*> members;
        for (const auto& m : e->fields)
            if (unit.contains(m.column)) members.push_back(&m);
        // The update may hold just some columns, so only those present are compared; the line
        // below compares two whole rows and looks at all of them.
        const bool userChanged = !groupUnchanged(members, unit, update, *formRow, true);
        const bool storedChanged = !groupUnchanged(members, unit, latest, *formRow, false);
        if (!userChanged && storedChanged) {
            // The whole group goes, so related columns are never sent half old and half new.
            for (const QString& c : unit) update.erase(c.toStdString());
        } else if (userChanged && storedChanged) {
            // A file list that forms its own group can be merged, so both sides' changes are
            // combined and this group asks for no form baseline.
            if (members.size() == 1 && members.front()->kind == CakismaAlanTuru::dosyaListesi) {
                const QString& col = members.front()->column;
                const QStringList merged =
                    mergeFileLists(mapValue(update, col), mapValue(latest, col), mapValue(*formRow, col), true);
                Json list = Json::array();
                for (const QString& s : merged) list.push_back(s.toStdString());
                update[col.toStdString()] = list;
            } else if (!groupUnchanged(members, unit, update, latest, true)) {
                // Both sides changed the group and ended at different values. Had they ended at
                // the same value, there would be nothing to settle.
                needsFormBase = true;
            }
        }
    }

    QStringList keys;
    // The keys are copied first, because erasing from the update while walking it would invalidate
    // the iterator.
    for (auto it = update.begin(); it != update.end(); ++it) keys << QString::fromStdString(it.key());
    for (const QString& c : keys) {
        // The same rule for columns the spec doesn't know: untouched by the user but changed in
        // the latest row means dropped. System columns stay whatever their values.
        if (processed.contains(c) || isSystemColumn(c)) continue;
        if (baselineValuesEqual(mapValue(update, c), mapValue(*formRow, c)) &&
            !baselineValuesEqual(mapValue(latest, c), mapValue(*formRow, c)))
            update.erase(c.toStdString());
    }

    if (!needsFormBase) return {};
    ConflictBaseline result;
    // Has to follow the removals and merges above, so that the baseline covers only columns still
    // being sent.
    result.baseline = buildConflictBaseline(table, *formRow, update);
    result.expectedUpdatedAt = textForm(formStamp);
    return result;
}

// The order matters: the first step may remove columns from the update, and the fallback baseline
// is then built from the reduced one.
std::optional<Json> prepareConflictUpdate(const QString& table, const std::optional<Json>& formRow, const Json& current,
                                          const std::optional<QString>& currentUpdatedAt, Json& update, bool stamp) {
    const ConflictBaseline conflict = buildFormConflictBaseline(table, formRow, current, update);
    std::optional<Json> base = conflict.baseline ? conflict.baseline : buildConflictBaseline(table, current, update);
    // The timestamp has to belong to the same row as the baseline: the form's if its baseline is
    // used, otherwise the current row's. An unknown time is sent as null. With stamp false the
    // update gets no such key.
    if (stamp) {
        if (conflict.expectedUpdatedAt)
            update["expected_updated_at"] = conflict.expectedUpdatedAt->toStdString();
        else if (currentUpdatedAt)
            update["expected_updated_at"] = currentUpdatedAt->toStdString();
        else
            update["expected_updated_at"] = nullptr;
    }
    return base;
}

// Works on a copy, so the caller's payload stays free of the extra key. An empty baseline object
// is still attached; only a missing one leaves the payload unchanged.
Json attachConflictBaseline(const Json& payload, const std::optional<Json>& baseline) {
    if (!baseline) return payload;
    Json out = payload;
    out[kConflictBaseKey] = *baseline;
    return out;
}

bool isOnline() { return ConnectivityMonitor::instance().isOnline(); }

}  // namespace qw
