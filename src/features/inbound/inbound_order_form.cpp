/*
 * Keeps one order's editable values between a stored record and the save: load() fills them, the
 * other methods change them and values() copies them out. Lines are immutable objects behind
 * shared pointers, so an edit puts a new object in the slot instead of changing the old one.
 * basisMemory_ is keyed by those objects' addresses, which ties a remembered cost to one exact
 * version of a line. The order stores no basis of its own; the first line's basis stands for it.
 */
#include "features/inbound/inbound_order_form.h"

#include "settings/tax_rates.h"

namespace qw {

const QStringList& inboundCarriers() {
    static const QStringList carriers = {QStringLiteral("UPS"), QStringLiteral("FedEx"), QStringLiteral("DHL"),
                                         kOtherCarrier};
    return carriers;
}

InboundItemDraft alignLineToBasis(const InboundItemDraft& line, const QString& target, int decimalPlaces) {
    if (line.purchaseBasis == target) return line;
    InboundItemDraft out = line;
    // Any target other than "net" is handled as gross.
    out.unitCost = target == QLatin1String("net")
                       ? netFromGross(QStringLiteral("gross"), decimalPlaces, line.purchaseTaxRate, line.unitCost)
                       : grossFromNet(decimalPlaces, line.purchaseTaxRate, line.unitCost);
    out.purchaseBasis = target;
    return out;
}

void InboundOrderForm::load(const InboundOrder& order) {
    editing = true;
    orderId = order.id;
    orderNumber = order.orderNumber;
    supplier = order.supplierName;
    trackingNumber = order.trackingNumber;
    notes = order.notes;
    customCarrier.clear();
    customCarrierMode = false;
    carrier.clear();
    // The match is exact and case-sensitive. A stored "Local Van" selects the "Other" chip with
    // "Local Van" as its typed name, while a stored "Other" opens the input empty.
    if (inboundCarriers().contains(order.carrier)) {
        carrier = order.carrier;
        customCarrierMode = order.carrier == kOtherCarrier;
    } else if (!order.carrier.isEmpty()) {
        carrier = kOtherCarrier;
        customCarrierMode = true;
        customCarrier = order.carrier;
    }
    // The lock reads storedStatus, so choosing "delivered" in selectedStatus does not lock the
    // form while it is being edited.
    storedStatus = order.status.isEmpty() ? QStringLiteral("pending") : order.status;
    selectedStatus = storedStatus;
    receivedToInventory = order.receivedToInventory;
    expectedDate = order.expectedDate;
    lines_.clear();
    // The keys are addresses of the lines just released; a new line could reuse one and match a
    // stale entry.
    basisMemory_.clear();
    for (InboundItemDraft& line : order.formLines())
        lines_.push_back(std::make_shared<const InboundItemDraft>(std::move(line)));
    baseCopy = order.toMap();
}

QStringList InboundOrderForm::statusOptions() const {
    if (!editing) return {QStringLiteral("pending"), QStringLiteral("in_transit")};
    return {QStringLiteral("pending"), QStringLiteral("in_transit"), QStringLiteral("delivered"),
            QStringLiteral("cancelled")};
}

QString InboundOrderForm::orderBasis(const QString& defaultBasis) const {
    // Removing the last remaining line hands the choice back to the default.
    return lines_.empty() ? defaultBasis : lines_.front()->purchaseBasis;
}

qint64 InboundOrderForm::totalQuantity() const {
    qint64 n = 0;
    for (const Line& l : lines_) n += l->quantity;
    return n;
}

double InboundOrderForm::totalCost() const {
    double sum = 0;
    for (const Line& l : lines_) sum += double(l->quantity) * l->unitCost;
    return sum;
}

bool InboundOrderForm::addLine(InboundItemDraft line, const QString& defaultBasis, int decimalPlaces) {
    const QString target = orderBasis(defaultBasis);
    // True means the basis differed, even when a missing rate left the cost unchanged.
    const bool converted = line.purchaseBasis != target;
    lines_.push_back(std::make_shared<const InboundItemDraft>(alignLineToBasis(line, target, decimalPlaces)));
    return converted;
}

void InboundOrderForm::changeQuantity(size_t index, qint64 quantity) {
    if (index >= lines_.size() || quantity <= 0) return;
    InboundItemDraft copy = *lines_[index];
    copy.quantity = quantity;
    // A new line: whatever was remembered for the old one no longer applies.
    lines_[index] = std::make_shared<const InboundItemDraft>(std::move(copy));
}

void InboundOrderForm::removeLine(size_t index) {
    if (index < lines_.size()) lines_.erase(lines_.begin() + qsizetype(index));
}

void InboundOrderForm::switchOrderBasis(const QString& defaultBasis, int decimalPlaces) {
    const QString target =
        orderBasis(defaultBasis) == QLatin1String("net") ? QStringLiteral("gross") : QStringLiteral("net");
    // Both results are built aside because the loop still looks up the previous switch's memory.
    std::vector<Line> next;
    std::map<const InboundItemDraft*, Memory> memory;
    for (const Line& line : lines_) {
        Line result = line;
        const auto it = basisMemory_.find(line.get());
        // The remembered cost counts only while the line's cost and rate are still those the
        // conversion left. Converting again could drift: at 19% and 2 places, 0.03 gross gives
        // 0.03 net, which gives 0.04 gross.
        if (it != basisMemory_.end() && it->second.basisBefore == target && line->purchaseBasis != target &&
            line->unitCost == it->second.convertedCost && line->purchaseTaxRate == it->second.rate) {
            // Back to where it came from: the exact cost before, no rounding drift.
            InboundItemDraft restored = *line;
            restored.unitCost = it->second.costBefore;
            restored.purchaseBasis = target;
            result = std::make_shared<const InboundItemDraft>(std::move(restored));
        } else if (line->purchaseBasis != target) {
            result = std::make_shared<const InboundItemDraft>(alignLineToBasis(*line, target, decimalPlaces));
        }
        // A restored line is remembered too, with the two costs swapped, so repeated switching
        // alternates between the same pair. Lines already on the target get no entry.
        if (result != line)
            memory[result.get()] =
                Memory{result->unitCost, line->unitCost, result->purchaseTaxRate, line->purchaseBasis};
        next.push_back(std::move(result));
    }
    lines_ = std::move(next);
    basisMemory_ = std::move(memory);
}

// Choosing "Other" again also empties a name already typed.
void InboundOrderForm::selectCarrier(const QString& name) {
    customCarrierMode = name == kOtherCarrier;
    carrier = name;
    customCarrier.clear();
}

InboundOrderFormValues InboundOrderForm::values() const {
    InboundOrderFormValues v;
    v.orderNumber = orderNumber;
    v.supplier = supplier;
    v.trackingNumber = trackingNumber;
    v.notes = notes;
    v.carrier = carrier;
    v.customCarrierMode = customCarrierMode;
    v.customCarrier = customCarrier;
    v.selectedStatus = selectedStatus;
    v.loadedStatus = storedStatus;
    v.receivedToInventory = receivedToInventory;
    v.expectedDate = expectedDate;
    // Lines are copied by value, so later form edits do not reach the returned values.
    for (const Line& l : lines_) v.lines.push_back(*l);
    v.editing = editing;
    v.orderId = orderId;
    v.baseCopy = baseCopy;
    return v;
}

}  // namespace qw
