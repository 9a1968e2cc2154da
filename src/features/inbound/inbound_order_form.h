#pragma once
// The inbound order form's values and line rules, apart from its widgets: the lock of an order
// stored as delivered, the status choices, the carrier chips with "Other", the lines on one
// purchase basis (a line added in another basis is converted; switching the order's basis
// converts every line and remembers the costs before, so switching back restores them exactly),
// the totals, and the values the save reads.
#include "features/inbound/inbound_order_save.h"
#include "features/records/inbound_order.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

// The carrier chips in their order; "Other" asks for a name of its own.
const QStringList& inboundCarriers();
inline const QString kOtherCarrier = QStringLiteral("Other");

// The line at `target`: unchanged when it already is, else its unit cost converted with its
// tax rate to the places (a missing or non-positive rate or cost stays as it is).
InboundItemDraft alignLineToBasis(const InboundItemDraft& line, const QString& target, int decimalPlaces);

class InboundOrderForm {
public:
    using Line = std::shared_ptr<const InboundItemDraft>;

    bool editing = false;
    std::optional<QString> orderId;
    QString orderNumber, supplier, trackingNumber, carrier, customCarrier, notes;
    bool customCarrierMode = false;
    QString selectedStatus = QStringLiteral("pending");
    QString storedStatus = QStringLiteral("pending");
    bool receivedToInventory = false;
    std::optional<Instant> expectedDate;
    std::optional<Json> baseCopy;

    // Fills the form from a stored order (carrier names not among the chips go to "Other").
    void load(const InboundOrder& order);

    // Locked: an edited order stored as delivered. Status and save stay usable.
    bool editable() const { return !editing || storedStatus != QLatin1String("delivered"); }
    bool locked() const { return !editable(); }
    // "pending" and "in_transit" for a new order, all four when editing.
    QStringList statusOptions() const;

    // ---- lines ----
    const std::vector<Line>& lines() const { return lines_; }
    // The first line's basis, else the user's default.
    QString orderBasis(const QString& defaultBasis) const;
    qint64 totalQuantity() const;
    double totalCost() const;
    // Appends the line on the order's basis; true when its cost had to be converted.
    bool addLine(InboundItemDraft line, const QString& defaultBasis, int decimalPlaces);
    // Above 0 only: the minus at 1 does nothing.
    void changeQuantity(size_t index, qint64 quantity);
    void removeLine(size_t index);
    // Net to gross or back, for every line.
    void switchOrderBasis(const QString& defaultBasis, int decimalPlaces);

    // The carrier chip: "Other" opens the own-name input; any chip clears it.
    void selectCarrier(const QString& name);

    // What the save reads.
    InboundOrderFormValues values() const;

private:
    struct Memory {
        double convertedCost;
        double costBefore;
        std::optional<double> rate;
        QString basisBefore;
    };
    std::vector<Line> lines_;
    std::map<const InboundItemDraft*, Memory> basisMemory_;
};

}  // namespace qw
