#pragma once
// The job record as built from a column map (snake_case keys, decoded JSON
// values), e.g. a row received from the backend.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/json_fwd.h"
#include "core/money.h"
#include "core/timestamps.h"

namespace qw {

// A value of the wrong kind under a key of a column map.
class TypeError : public AppException {
public:
    explicit TypeError(const std::string& utf8) : AppException(utf8) {}
    QString message() const { return toString(); }
};

// One element of a job's used_items list.
struct JobUsedItem {
    QString id;
    QString name;
    qint64 quantity = 0;
    double costPerItem = 0;
    double price = 0;
    std::optional<double> price2;
    std::optional<double> taxRate;

    // "price" defaults to "cost_per_item". Throws TypeError on a wrong kind.
    static JobUsedItem fromMap(const Json& map);
    // "price_2" and "tax_rate" only when set.
    Json toMap() const;

    bool operator==(const JobUsedItem&) const = default;
};

struct Job {
    QString id;
    std::optional<qint64> recordNo;
    QString userId;
    QString title;
    QString description;
    QString status = QStringLiteral("PENDING");
    std::optional<QString> unit;
    std::optional<QString> clientId;
    QString clientName;
    std::optional<QString> vehicleId;
    QString vehicleInfo;
    std::optional<QString> propertyId;
    QString propertyInfo;
    double price = 0;
    double cost = 0;
    double manualCost = 0;
    std::optional<double> manualCostTaxRate;
    QList<JobUsedItem> usedItems;
    QMap<QString, qint64> deductedAmounts;
    bool taxDeductible = false;
    double taxRate = 0;
    double taxAmount = 0;
    QString taxMode = QStringLiteral("exclusive");
    QString paymentMethod;
    std::optional<Instant> scheduledDate;
    std::optional<Instant> completedDate;
    QString notes;
    QStringList images;
    QStringList pdfs;
    QString signatureUrl;
    std::optional<Instant> signedAt;
    std::optional<Instant> refundedAt;
    double refundedAmount = 0;
    double refundedTax = 0;
    Instant createdAt;
    std::optional<Instant> updatedAt;

    // Every missing or null key takes its fixed default; a value of the wrong
    // kind throws TypeError. JSON texts are not decoded here.
    static Job fromMap(const Json& map);
    // The 35-key map screens and documents pass around, in its fixed key order;
    // no record_no (it is the device's own numbering). Times as UTC texts.
    Json toMap() const;

    bool operator==(const Job&) const = default;
};

// A job is started once it is ACTIVE or DONE (any case).
bool isStartedStatus(const QString& status);

// The stored title is a key ("jobs.", "quick_title_", "custom_") rather than plain text.
bool isJobTitleKey(const QString& title);

// Cost of a list of used-item maps: each line quantity x cost_per_item rounded,
// then the sum rounded. A fractional quantity counts its whole part; a value
// that is not a number counts as 0.
double usedItemsCost(const Json& items, int decimals = currentDecimalPlaces());

// Line amounts of one used-item map: the first unit at "price" (else
// "cost_per_item") and the others at "price_2"; one amount when there is no
// second price or at most one unit.
QList<double> usedItemLineAmounts(const Json& item, int decimals);

// A list gives the text forms of its elements; anything else an empty list.
QStringList parseStringList(const Json& value);
// A list of {"id", "qty"} objects or an object id -> quantity; a value of the
// wrong kind throws TypeError.
QMap<QString, qint64> parseDeductedAmounts(const Json& value);
// The same as a stored row reads it, never throwing: a list keeps the entries
// of the elements before one whose "qty" is not a number, an object with any
// value that is not a number gives nothing.
QMap<QString, qint64> deductedAmountsFromValue(const Json& value);
// A list of used-item objects; anything else an empty list.
QList<JobUsedItem> parseUsedItems(const Json& value);

// The stored JSON text of the used_items and deducted_amounts columns, read
// straight into the model without building a JSON tree and with the results of
// decoding the text and reading it with parseUsedItems / deductedAmountsFromValue.
// They never throw: text that is not JSON, or a value that those would refuse,
// gives the empty value (deducted amounts: what was read before), so a
// malformed column never costs the whole row.
QList<JobUsedItem> usedItemsFromText(const std::optional<QString>& text);
QMap<QString, qint64> deductedAmountsFromText(const std::optional<QString>& text);

// Text form of a decoded value: a text as itself, anything else as JSON.
QString textFormOf(const Json& value);

}  // namespace qw
