#pragma once
// The one table of conflict fields per synced record kind, the field kinds,
// and how two stored values of a field are compared. Everything here is pure
// and never throws; column maps are JSON objects (an absent key reads as null).
#include "core/enum_names.h"
#include "core/json.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

// Kind of a conflict field; decides comparison and display. Order matters.
QW_ENUM(CakismaAlanTuru, metin, para, yuzde, sayi, tarih, tarihSaat, evetHayir, anahtar, isBasligi, gorev, odemeYontemi,
        oncelik, yineleme, indirimTuru, alisTabani, gizli, kalemler, metinListesi, telefonListesi, dosya, dosyaListesi,
        isDurumu, faturaDurumu, siparisDurumu)

struct ConflictFieldSpec {
    QString column;
    QString labelKey;
    CakismaAlanTuru kind = CakismaAlanTuru::metin;
    // Columns written together with the field; holding `column` itself makes
    // the field a member of a group, compared and settled as one unit.
    QStringList companions;
    // The id behind a displayed link name: when both sides have it, it alone decides.
    std::optional<QString> linkColumn;

    bool inGroup() const { return companions.contains(column); }
    QString groupKey() const { return companions.join(QLatin1Char('|')); }
    // Whether the field is the same in two column maps.
    bool isSame(const Json& a, const Json& b) const;
    bool operator==(const ConflictFieldSpec&) const = default;
};

struct ConflictEntitySpec {
    QString table;
    QString titleKey;
    std::vector<ConflictFieldSpec> fields;
    QStringList titleColumns;
    QSet<QString> fixedColumns;
    QSet<QString> derivedColumns;

    const ConflictFieldSpec* field(const QString& column) const;
};

// The ten record kinds, in their fixed order.
const std::vector<ConflictEntitySpec>& conflictFieldTable();
const ConflictEntitySpec* conflictEntitySpec(const QString& table);
bool hasConflictSpec(const QString& table);
// The status column of a record kind (jobs, invoices, inbound orders), else none.
std::optional<QString> conflictStatusColumn(const QString& table);

// Column-map helpers: a missing key or a non-object map reads as null.
Json mapValue(const Json& map, const QString& column);
bool mapHas(const Json& map, const QString& column);

// Normal forms of the comparison.
QString conflictText(const Json& value);
std::optional<double> conflictNumber(const Json& value);
bool conflictTruth(const Json& value);
Json canonicalValue(const Json& value);
QString canonicalListText(const Json& value);
QStringList fileListOf(const Json& value);

bool sameValueByKind(const Json& a, const Json& b, CakismaAlanTuru kind);
// Whether an update payload touches anything a base copy protects.
bool touchesTrackedFields(const QString& table, const Json& payload);
// The columns that decide touchesTrackedFields (fields and companions, file
// fields left out); none for a table without an entry.
std::optional<QSet<QString>> trackedConflictColumns(const QString& table);
// Hands touchesTrackedFields to the queue's merge of pending updates.
void installTrackedFieldsCheck();

QStringList mergeFileLists(const Json& local, const Json& remote, const Json& base, bool threeWay);
bool isInvoiceEditable(const QString& status);
bool isInOpenState(const QString& table, const Json& row);

}  // namespace qw
