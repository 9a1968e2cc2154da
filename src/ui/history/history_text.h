#pragma once
// How a record's stored history notes read in the current language. A note is written once,
// language-neutral: plain text, a translation key, or the JSON text of an object with "key" and
// its arguments ("namedArgs", "fields" or "args"). The change lines of an edit sit in the
// "details" argument, separated by real line breaks or by a stored backslash-n.
#include <QString>
#include <optional>

#include "core/timestamps.h"
#include "ui/date_helpers.h"

namespace qw {

// ---- dates inside history ----

// The date and time pattern of a history entry's timestamp: two-digit year, and seconds added
// after the minutes ("HH:mm" -> "HH:mm:ss", "h:mm a" -> "h:mm:ss a", anything else gets ":ss").
QString compactHistoryPattern(const QString& datePattern, const QString& timePattern);
// A history entry's timestamp in the user's patterns, with seconds.
QString compactHistoryTimestamp(const Instant& value);

// ---- the general renderer ----

// A changed-field label: translated when it is a field key (holds ".field_").
QString translateFieldLabel(const QString& label);
// An ISO timestamp found in a details text, as a short date; unchanged when it cannot be read.
QString shortDateOfMatch(const QString& match);
// The text of a general history note when its screen gives no formatter of its own.
QString describeHistoryText(const QString& note);

// ---- inbound orders ----

// Change lines of an inbound order: field keys translated, timestamps as short dates and every
// occurrence of a status word as its label.
QString formatInboundHistoryText(const QString& details);
QString inboundHistoryNoteText(const std::optional<QString>& note);

// ---- properties ----

// A property note: a field-change note names its translated fields, then its change lines
// with the field and type keys translated; another structured note is translated with its
// arguments; a key is translated; free text stays.
QString formatPropertyHistoryNote(const std::optional<QString>& note);

// ---- stock ----

// Every "inventory.field_..." key in a text replaced by its translation.
QString translateInventoryFieldKeys(const QString& text);
// Every "inventory.cat_..." / "inventory.subcat_..." key in a text replaced by its translation.
QString translateInventoryCategoryKeys(const QString& text);
// The label of a field named in a stock change line.
QString inventoryFieldLabel(const QString& field);
// One side of a stock change line (old or new value) for its field.
QString inventoryValueText(const QString& field, const QString& value);
QString inventoryHistoryNoteText(const std::optional<QString>& note);

// ---- who made the change ----

// "ada.lovelace_king@x" -> "Ada Lovelace King".
QString displayNameFromEmail(const QString& email);
// First character upper case, the rest lower case.
QString capitalizeWord(const QString& word);

}  // namespace qw
