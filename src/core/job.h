#pragma once
// The job record as built from a column map (snake_case keys, decoded JSON
// values), e.g. a row received from the backend.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "core/json.h"
#include "core/timestamps.h"

namespace qw {

// A value of the wrong kind under a key of a column map.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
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
};

// A list gives the text forms of its elements; anything else an empty list.
QStringList parseStringList(const Json& value);
// A list of {"id", "qty"} objects or an object id -> quantity.
QMap<QString, qint64> parseDeductedAmounts(const Json& value);
// A list of used-item objects; anything else an empty list.
QList<JobUsedItem> parseUsedItems(const Json& value);

// Text form of a decoded value: a text as itself, anything else as JSON.
QString textFormOf(const Json& value);

}  // namespace qw
