#pragma once
// A counter sale put aside with its whole cart and taken up again later on
// this device. Parked sales live only in the device preferences: they are not
// synchronised and are not documents.
#include "core/json.h"
#include "core/timestamps.h"
#include "features/pos/pos_cart.h"

#include <QString>
#include <functional>
#include <vector>

class QSettings;

namespace qw {

struct ParkedSale {
    QString id;
    QString at;  // local date-time without a zone
    Json lines = Json::array();
    bool taxOn = true;
    double discountValue = 0;
    QString discountType = QStringLiteral("fixed");
    QString note;      // the row's label
    QString saleNote;  // the cart's own note

    // The eight keys in their stored order.
    Json toJson() const;
    // Missing values take their defaults; only the line entries that are maps
    // stay. A "lines" that is no list, a "tax_on" that is no boolean or a
    // "discount_value" that is no number throws.
    static ParkedSale fromJson(const Json& map);
    // The cart parked now: id and time from `now`, the row label from its lines.
    static ParkedSale ofCart(const PosCart& cart, const Instant& now);
};

// The sum of the line maps' "qty", each cut to a whole number.
qint64 parkedSaleItemCount(const ParkedSale& sale);
// The parking time in the short date-time form; empty when "at" does not parse.
QString parkedSaleTimeText(const ParkedSale& sale);
// The row label of a parked cart: the first line's name, " +N" for the others.
QString parkedSaleLabel(const QList<PosCartLine>& lines);
// "2026-12-19T10:04:05.123", with three more digits when the microseconds are not 0.
QString localIsoWithoutZone(const Instant& value);

// The device's parked sales, newest first, at most 20.
class ParkedSalesStore {
public:
    static constexpr int kKept = 20;
    inline static const QString kKey = QStringLiteral("pos_parked_sales");

    // The settings service's device store when unset.
    explicit ParkedSalesStore(std::function<QSettings*()> preferences = {});

    // An unreadable stored list gives an empty one (logged); the text stays.
    std::vector<ParkedSale> load() const;
    // Puts the sale in front and keeps the 20 newest. False, with nothing
    // changed, for a sale without lines or when the list could not be written:
    // the caller keeps its cart then.
    bool add(const ParkedSale& sale) const;
    void remove(const QString& id) const;

private:
    QSettings* preferences() const;
    bool write(const std::vector<ParkedSale>& sales) const;

    std::function<QSettings*()> preferences_;
};

}  // namespace qw
