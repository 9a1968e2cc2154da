/*
 * Compares a refused edit with the backend row through the field table's entry for that table,
 * then turns the differences into a patch. buildConflictDiffs takes the closed columns from
 * lockedConflictFields, walks the entry's fields in table order and marks each difference as kept
 * without asking, open to choice or shown only. Its result goes to buildResolutionPatch, which
 * reads those marks and must be given the same local row, and to sameConflictDiffs, which compares
 * an earlier result with a newer one. Nothing is stored between calls, and a table without an
 * entry yields no locks and no differences.
 */
#include "sync/conflicts/conflict_detection.h"

namespace qw {

namespace {

QSet<QString> allFieldColumns(const ConflictEntitySpec& e) {
    QSet<QString> all;
    for (const auto& f : e.fields) all.insert(f.column);
    return all;
}

// Exact match without trimming or case folding; null and other non-string values never match.
bool isExactly(const Json& v, const char* text) { return v.is_string() && v.get<std::string>() == text; }

Json listJson(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace

// Judged from the remote row alone, since that is the state the patch would land on. The result
// starts from the entry's fixed columns and grows with the record's state.
QSet<QString> lockedConflictFields(const QString& table, const Json& remote, const JobConflictRights& rights) {
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    if (!e) return {};
    const QSet<QString> all = allFieldColumns(*e);
    QSet<QString> fixed = e->fixedColumns;
    if (table == u"invoices") {
        const QString status = conflictText(mapValue(remote, QStringLiteral("status")));
        // Comes before the counter sale case, so a paid counter sale is closed completely, its
        // notes included.
        if (!isInvoiceEditable(status)) return all;
        const Json docType = mapValue(remote, QStringLiteral("document_type"));
        if (isExactly(docType, "credit_note")) return all;
        const bool counterSale = isExactly(mapValue(remote, QStringLiteral("internal_notes")), "__pos__");
        // An ordinary invoice is open only as a draft: "Draft" leaves just the fixed columns
        // locked, "sent" locks the whole entry. Counter sales and receipts skip this test and keep
        // their notes open whatever other status they have.
        if (!counterSale && !isExactly(docType, "receipt")) return status.toLower() == u"draft" ? fixed : all;
        QSet<QString> out = fixed;
        for (const QString& c : all)
            if (c != u"notes") out.insert(c);
        return out;
    }
    if (table == u"jobs") {
        // notesEditable matters only once the fields are closed. With both rights off,
        // signature_url is the one column left open.
        if (!rights.fieldsEditable) {
            static const QSet<QString> keep{"notes", "images", "pdfs", "signature_url"};
            for (const QString& c : all)
                if (!keep.contains(c)) fixed.insert(c);
            if (!rights.notesEditable) fixed.unite(QSet<QString>{"notes", "images", "pdfs"});
        }
        return fixed;
    }
    if (table == u"inbound_orders") {
        const Json received = mapValue(remote, QStringLiteral("received_to_inventory"));
        const Json status = mapValue(remote, QStringLiteral("status"));
        if ((received.is_boolean() && received.get<bool>()) || isExactly(status, "delivered") ||
            isExactly(status, "cancelled"))
            return all;
        return fixed;
    }
    if (table == u"expenses") {
        const Json rec = mapValue(remote, QStringLiteral("is_recurring"));
        // The flag counts whether it arrives as a boolean or as the number 1. On a recurring
        // expense the date then stays with the remote side.
        if ((rec.is_boolean() && rec.get<bool>()) || (rec.is_number() && rec.get<double>() == 1.0))
            fixed.insert(QStringLiteral("date"));
        return fixed;
    }
    return fixed;
}

std::vector<ConflictFieldDiff> buildConflictDiffs(const QString& table, const Json& local, const Json& remote,
                                                  const std::optional<Json>& base, const JobConflictRights& rights) {
    std::vector<ConflictFieldDiff> diffs;
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    if (!e) return diffs;
    const QSet<QString> locked = lockedConflictFields(table, remote, rights);

    // A group counts as edited when any member is in the base, and as changed
    // remotely when any member moved away from the base or is missing locally.
    QSet<QString> editedGroups, remoteChangedGroups;
    // Example: the base holds only price 100, remote price is still 100 and local is 120. If cost
    // is 50 on both sides, the group is unchanged remotely and price is kept without asking. If
    // remote cost is 60, the whole group is asked about.
    if (base) {
        for (const auto& f : e->fields) {
            if (!f.inGroup()) continue;
            const QString key = f.groupKey();
            if (!mapHas(local, f.column)) {
                remoteChangedGroups.insert(key);
                continue;
            }
            if (mapHas(*base, f.column)) {
                editedGroups.insert(key);
                if (!f.isSame(remote, *base)) remoteChangedGroups.insert(key);
            } else if (!f.isSame(remote, local)) {
                // The edit did not touch this column, so the local value stands in for the missing
                // base value.
                remoteChangedGroups.insert(key);
            }
        }
    }

    const ConflictFieldSpec* statusField = nullptr;
    bool statusChanged = false;
    Json statusLocal;
    // The base value is preferred over the local one, so a status the edit itself changed is not
    // mistaken for a remote change.
    if (const auto statusColumn = conflictStatusColumn(table); statusColumn && mapHas(remote, *statusColumn)) {
        statusField = e->field(*statusColumn);
        const bool baseHas = base && mapHas(*base, *statusColumn);
        if (statusField && (baseHas || mapHas(local, *statusColumn))) {
            statusLocal = baseHas ? mapValue(*base, *statusColumn) : mapValue(local, *statusColumn);
            statusChanged = !sameValueByKind(mapValue(remote, *statusColumn), statusLocal, statusField->kind);
        }
    }

    for (const auto& f : e->fields) {
        if (!mapHas(local, f.column)) continue;
        const Json lv = mapValue(local, f.column);
        const Json rv = mapValue(remote, f.column);
        // With the placeholder on either side the real values cannot be compared, and keeping the
        // local side could write the placeholder over a real secret.
        if (f.kind == CakismaAlanTuru::gizli && (lv == kUndecryptableSecret || rv == kUndecryptableSecret)) continue;
        if (f.isSame(local, remote)) continue;
        // Fixed columns vanish from the result, while columns locked by the record's state stay in
        // it as differences that cannot be applied.
        if (e->fixedColumns.contains(f.column)) continue;
        const bool applicable = !locked.contains(f.column);
        if (f.kind == CakismaAlanTuru::dosyaListesi) {
            // File lists are never asked about: they are merged, or skipped when locked or when
            // the base shows that the edit left them alone.
            if (!applicable || (base && !mapHas(*base, f.column))) continue;
            const Json merged =
                listJson(mergeFileLists(lv, rv, base ? mapValue(*base, f.column) : Json(), base.has_value()));
            // The merge gives what the remote row already holds, so there is nothing to write.
            if (sameValueByKind(merged, rv, CakismaAlanTuru::dosyaListesi)) continue;
            diffs.push_back({f, merged, rv, true, true});
            continue;
        }
        bool remoteUnchanged = false;
        if (base) {
            if (f.inGroup()) {
                // Once one member was edited, other members that differ are listed too, even those
                // the base lacks, because the group is written as a unit.
                if (!editedGroups.contains(f.groupKey())) continue;
                remoteUnchanged = !remoteChangedGroups.contains(f.groupKey());
            } else {
                if (!mapHas(*base, f.column)) continue;
                remoteUnchanged = f.isSame(remote, *base);
            }
        }
        // Without a base remoteUnchanged stays false, so nothing but file lists is kept without
        // asking.
        diffs.push_back({f, lv, rv, applicable, remoteUnchanged && applicable});
    }

    // Past its open state a record's real conflicts go to the remote side.
    if (!isInOpenState(table, remote)) {
        // Auto-kept differences survive: on a completed job a note the remote side left alone is
        // still written, while a price changed on both sides becomes view only.
        for (auto& d : diffs)
            if (d.applicable && !d.autoKept) d.applicable = false;
    }

    if (statusChanged && statusField) {
        // Status is a fixed column in the tables that have one, so the loop above skipped it. It
        // is put first as context when some difference is not auto-kept, and being inapplicable it
        // never enters the patch.
        bool anyAsked = false, hasStatus = false;
        for (const auto& d : diffs) {
            anyAsked = anyAsked || !d.autoKept;
            hasStatus = hasStatus || d.field.column == statusField->column;
        }
        if (anyAsked && !hasStatus) {
            const Json lv = mapHas(local, statusField->column) ? mapValue(local, statusField->column) : statusLocal;
            diffs.insert(diffs.begin(),
                         ConflictFieldDiff{*statusField, lv, mapValue(remote, statusField->column), false, false});
        }
    }
    return diffs;
}

Json buildResolutionPatch(const QString& table, const Json& local, const std::vector<ConflictFieldDiff>& diffs,
                          bool includeChosen) {
    Json patch = Json::object();
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    // A link name without a difference of its own keeps the remote value, and
    // so does its column when another group member carries it along.
    QSet<QString> excluded;
    // Example: a job's vehicle changed while client_id is equal and only the spelling of
    // client_name differs. The vehicle carries its group along, but client_name is left out.
    if (e) {
        for (const auto& f : e->fields) {
            if (!f.linkColumn) continue;
            bool hasDiff = false;
            for (const auto& d : diffs) hasDiff = hasDiff || d.field.column == f.column;
            if (!hasDiff) excluded.insert(f.column);
        }
    }
    for (const auto& d : diffs) {
        if (!d.applicable || (!d.autoKept && !includeChosen)) continue;
        const std::string col = d.field.column.toStdString();
        // A merged file list exists only in the diff; the local row would lose the files the
        // remote side added.
        patch[col] = d.field.kind == CakismaAlanTuru::dosyaListesi ? d.localValue : mapValue(local, d.field.column);
        // Companions the local row lacks are skipped, so the patch never sets a column to null
        // merely because it was absent.
        for (const QString& c : d.field.companions)
            if (!excluded.contains(c) && mapHas(local, c)) patch[c.toStdString()] = mapValue(local, c);
    }
    return patch;
}

// Compares position by position, which works because both lists follow the field table's order.
// Local values are not compared.
bool sameConflictDiffs(const std::vector<ConflictFieldDiff>& shown, const std::vector<ConflictFieldDiff>& fresh,
                       const Json& shownRemote, const Json& freshRemote) {
    if (shown.size() != fresh.size()) return false;
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto& a = shown[i];
        const auto& b = fresh[i];
        if (a.field.column != b.field.column || a.applicable != b.applicable || a.autoKept != b.autoKept) return false;
        if (!sameValueByKind(a.remoteValue, b.remoteValue, a.field.kind)) return false;
        // Two different clients can share a name, so equal display text is not enough and the link
        // ids of both rows are compared as well.
        if (a.field.linkColumn && !a.field.isSame(shownRemote, freshRemote)) return false;
    }
    return true;
}

}  // namespace qw
