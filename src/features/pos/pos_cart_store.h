#pragma once
// The one cart of the counter: every operation builds a new cart and
// publishes it; the store never changes a cart in place. A copy of the cart
// goes into the device preferences ("pos_open_cart") 400 ms after the last
// change, so a burst of changes writes once and a restart can offer the cart
// again. A screen that goes away calls flushSave() so nothing is lost.
#include "core/timer.h"
#include "features/pos/pos_cart.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace qw {

class InventoryRepo;
class InvoiceRepo;

inline constexpr const char* kPosOpenCartKey = "pos_open_cart";
// The pending card sale that belongs to the cart on the screen.
inline constexpr const char* kPosPendingSaleKey = "pos_open_pending_sale";

// A stored open cart read back: its line maps (the entries that are objects)
// and the cart's switches, with the defaults of an empty cart.
struct OpenCartSnapshot {
    qint64 atMs = 0;
    Json lines = Json::array();
    bool taxOn = true;
    double discountValue = 0;
    QString discountType = QStringLiteral("fixed");
    QString note;
};

struct PosCartStoreDeps {
    TimerSource* timers = nullptr;            // real timers when unset
    std::function<QSettings*()> preferences;  // the settings service's device store when unset
    std::function<qint64()> nowMs;            // the clock when unset
};

// Stored line maps made into cart lines again against the stock as it is now.
struct RestoredCartLines {
    QList<PosCartLine> lines;
    // Lines left out (an item gone or out of stock, a free line without a name
    // or price) or shortened to the stock.
    int dropped = 0;
};
// A map without an id or with a quantity not above 0 is skipped uncounted; a
// free line becomes a new free line; a stock line needs its item with stock
// above 0, takes at most that stock, its stored rate (else the item's) and its
// override when above 0.
QCoro::Task<RestoredCartLines> restoreParkedLines(Json lineMaps, const InventoryRepo& inventory);

class PosCartStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{400};
    // A stored cart older than this is not offered again.
    static constexpr qint64 kOpenCartMaxAgeMs = 12LL * 60 * 60 * 1000;

    using Deps = PosCartStoreDeps;

    static PosCartStore& instance();
    // Tests: an empty cart, no save pending, the program's own dependencies (or `deps`).
    static void resetInstance(Deps deps = {});

    explicit PosCartStore(Deps deps = {}, QObject* parent = nullptr);
    ~PosCartStore() override;

    const PosCart& cart() const { return cart_; }

    // One unit more of the item: a new line (refused below 1 in stock) or the
    // item's line raised (refused at the given item's stock). True when the cart changed.
    bool addItem(const InventoryItem& item);
    // A free line; nothing for a blank name or a price not above 0.
    void addFreeLine(const QString& name, double price, double rate);
    void setNote(const QString& text);
    // A value not above 0 becomes 0; any type but "percent" is "fixed".
    PosCart setDiscount(const QString& type, double value);
    void setTaxOn(bool on);
    // The empty cart, no save pending, and the stored open cart removed at once.
    void clear();
    // Replaces the whole cart (a parked or stored cart brought back).
    void restoreCartFromParked(QList<PosCartLine> lines, const QString& discountType, const QString& note, bool taxOn,
                               double discountValue);

    // ---- the cart panel's line operations; an id not in the cart does nothing ----
    // 0 or less removes the line; otherwise capped at the line item's stock (at least 1).
    void setQuantity(const QString& id, qint64 quantity);
    void removeLine(const QString& id);
    void decrementLine(const QString& id);
    // Clamped to 0..100.
    void setLineTaxRate(const QString& id, double rate);
    // Above 0 sets the override, else removes it.
    void setLinePrice(const QString& id, double price);
    // Free lines only, with a name and a price above 0: renamed and repriced,
    // quantity and rate kept, override dropped.
    void updateFreeLine(const QString& name, const QString& id, double price);

    // ---- the stored open cart ----
    // Stores the waiting save now (a screen going away). Nothing when none waits.
    void flushSave();
    // Writes the cart under "pos_open_cart", or removes it for a cart without
    // lines. Failures are logged, never thrown.
    void saveOpenCart(const PosCart& cart);
    void clearStoredOpenCart();
    // The stored open cart; none when absent, unreadable, not an object, older
    // than 12 hours or without line maps. Only such a cart is removed: one that
    // could still be applied stays until the user acts.
    std::optional<OpenCartSnapshot> readOpenCart();

    // ---- the pending-sale marker ----
    // {"id", "n", "q", "t", "l"}: the document, the cart's counts and total in
    // minor units, and a digest of its lines (a cart of other items with the
    // same counts and total is not the sale's). Failures are logged.
    void savePendingSaleMarker(const QString& documentId, const PosCart& cart, int decimals);
    void clearPendingSaleMarker();
    // True when the marker names the document and the cart's fingerprint
    // (counts and total as whole numbers, and the lines) matches; the marker
    // is then removed. Anything else, also a broken marker, leaves it.
    bool consumePendingSaleMarker(const QString& documentId, const PosCart& cart, int decimals);

signals:
    void cartChanged(const qw::PosCart& cart);

private:
    void publish(PosCart cart);
    // The first line of the item, -1 when none.
    qsizetype indexOf(const QString& id) const;
    void replaceLine(qsizetype index, const PosCartLine& line);
    QSettings* preferences() const;
    qint64 nowMs() const;

    Deps deps_;
    PosCart cart_;
    std::unique_ptr<Timer> saveTimer_;
};

// After the history settled a pending sale: when the document is now "paid"
// and the marker says it was made from the cart on the screen, the cart is
// emptied (a sale left "sent" keeps both). Failures are logged.
QCoro::Task<void> clearCartIfPendingSaleDone(QString documentId, InvoiceRepo& invoices, PosCartStore& cart);

}  // namespace qw
