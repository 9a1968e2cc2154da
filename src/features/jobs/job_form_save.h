#pragma once
// What the job form's save decides before it writes: the title it stores
// (a quick title's key when the typed text is that title), the used-item
// maps a job keeps, the stock and price refusals, and the note of what an
// edit changed.
#include "core/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// The first candidate whose trimmed text equals the trimmed title, or whose
// display label does in any case; else the title itself.
QString matchJobTitleKey(const QString& text, const QStringList& candidates);

// The typed title trimmed; a candidate (the chosen quick title, the loaded
// title, then the quick titles list) matched by `matchJobTitleKey` is stored
// instead, as its key; an unmatched title is stored as typed.
QString resolveJobTitle(const std::optional<QString>& chosen, const QStringList& quickTitles,
                        const std::optional<QString>& loaded, const QString& input);

// A used item as the job stores it: id, name, quantity, cost and price as
// they are, the second price when set, the line rate only with tax on.
Json usedItemForSave(const Json& item, bool applyTax);

// The first line whose quantity passes its "max_qty" (9999 without): every
// line of a new job, only lines raised above their loaded quantity
// ("acilis_adedi") on an edit. Gives the line's name and its limit.
struct JobStockRefusal {
    QString name;
    qint64 limit = 0;
};
std::optional<JobStockRefusal> jobStockRefusal(const Json& usedItems, bool newJob);

// The names of the lines without a cost above 0, in order.
QStringList linesWithoutCost(const Json& usedItems);

// The refusal key of a price: zero or below is never saved.
std::optional<QString> jobPriceError(double price);

// The refusal key of a unit: only one of the property's units, or none.
std::optional<QString> jobUnitError(const QStringList& units, const QString& unitText);

// The name a stored PDF opens and shows under: the readable part of its
// address when it carries one ("__"), else "job_pdf_<index + 1>.pdf".
QString jobPdfDisplayName(const QString& url, int index);

// The object names of one save's new files of a kind ("job_img" / "jpg",
// "job_pdf" / "pdf"): one time stamp, positions from 0, the copy number
// counting the files of that kind the job keeps.
QStringList jobFileObjectNames(const QString& kind, const QString& extension, const QString& displayName, int count,
                               int kept, qint64 timeMs);

// A stored or new field value as the edit note shows it; isDate for the date
// fields, which read as local minutes ("2025-03-07T09:05").
QString formatChangeValue(const Json& value, bool isDate, const QString& field);

// One line of the edit note: "label: old → new", an empty side as "-".
QString changeLine(const QString& label, const QString& oldText, const QString& newText);

// The edit note over the stored job map and the saved field map, or none when
// nothing it shows changed.
std::optional<QString> jobUpdateNote(const Json& before, const Json& map);

}  // namespace qw
