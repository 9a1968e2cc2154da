#pragma once
// Small readers of loosely typed JSON values used by the push side.
#include "core/json_fwd.h"

#include <QString>
#include <optional>

namespace qw {

// The queued payload text as an object; none when it is not JSON or not an object.
std::optional<Json> decodeQueuedPayload(const QString& text);
// Integer of a loosely typed value: none 0, a real truncated, text parsed (0 when it fails).
qint64 toIntOrZero(const Json& value);
// A number's integer part (truncated); none when the value is no number.
std::optional<qint64> intOf(const Json& obj, const char* key);
std::optional<double> realOf(const Json& obj, const char* key);
// A non-empty text member.
std::optional<QString> textOf(const Json& obj, const char* key);
// A scalar as text (strings as they are, numbers printed); empty for others.
QString scalarText(const Json& value);
// The `updated_at` of the first row of an answer, normalised to UTC text.
std::optional<QString> firstRowUpdatedAt(const Json& rows);
// The `record_no` of the first row of an answer of a numbered table (clients, vehicles,
// properties, jobs): the number the backend gave the record.
std::optional<qint64> firstRowRecordNo(const QString& table, const Json& rows);
// The job's deducted-amount list with `shortfall` taken off the item's
// entries; none when nothing changes.
std::optional<Json> reduceDeductedAmount(const std::optional<QString>& deductedAmounts, const QString& itemId,
                                         qint64 shortfall);
// The backend's refusal of a document number another document already holds.
bool isDuplicateInvoiceNumberError(const std::optional<QString>& errorText);
// Keys a payload never sends to the backend.
bool isNeverSentKey(const std::string& key);

}  // namespace qw
