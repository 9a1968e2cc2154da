#pragma once
// How a job's history entries read: the stored note (a translation key, a
// JSON note naming a key with its arguments, or plain text) and each side of
// a changed-field line. The job history timeline describes its entries with
// jobHistoryNoteText.
#include <QString>
#include <optional>

namespace qw {

// The display text of a stored note; the empty text for none.
QString jobHistoryNoteText(const std::optional<QString>& note);
// One old or new value of a change line of `field`: "-" for nothing, yes and
// no, a title key's label, a status label, a short date and time, a payment
// method's name, the names and counts of a printed item list ("..." when it
// names none); anything else as it is.
QString jobHistoryValueText(const QString& field, const QString& value);

}  // namespace qw
