/*
 * Keeps the open cart in memory, tells listeners about each change and stores the cart in the
 * preferences so that it can be read back later. The editing methods copy the current cart, change
 * the copy and pass it to publish, which swaps it in, restarts the delayed save and emits
 * cartChanged. Stored carts come back through readOpenCart as raw JSON lines, while
 * restoreParkedLines turns such line maps into cart lines checked against current stock. A second
 * preference key holds a marker of a sale in progress; once that sale's document is paid, the
 * marker decides whether the cart on screen is still the one sold and may be cleared.
 */
#include "features/pos/pos_cart_store.h"

#include "core/errors.h"
#include "core/log.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/pos/pos_checkout_rules.h"
#include "settings/settings_service.h"

#include <QDateTime>
#include <QSettings>
#include <algorithm>

namespace qw {

namespace {

// Function-local storage shared by instance and resetInstance. Replacing its content destroys the
// previous store, so a reference taken from instance must not be kept across a reset.
std::unique_ptr<PosCartStore>& slot() {
    static std::unique_ptr<PosCartStore> store;
    return store;
}

// A missing member and one of another type both give nullopt, so the string "5" is not read as 5.
// The type test comes first because get would throw on a mismatch.
std::optional<double> numberMember(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Empty means missing, not a string, or really empty; callers can't tell these apart.
QString textMember(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// The JSON is taken by value because the coroutine suspends at each stock look-up and a caller's
// temporary could be gone by then. The inventory is only referenced and has to outlive the task.
// Lines keep their stored order, and dropped counts lines that were left out or cut down to stock.
QCoro::Task<RestoredCartLines> restoreParkedLines(Json lineMaps, const InventoryRepo& inventory) {
    RestoredCartLines restored;
    if (!lineMaps.is_array()) co_return restored;
    for (const Json& map : lineMaps) {
        if (!map.is_object()) continue;
        const QString id = textMember(map, "id");
        // The fraction is cut, so 2.9 becomes 2 and 0.5 becomes 0. An entry without an id or with
        // a quantity below 1 is skipped without being counted as dropped.
        const qint64 quantity = qint64(numberMember(map, "qty").value_or(0));
        if (id.isEmpty() || quantity <= 0) continue;
        const std::optional<double> rate = numberMember(map, "rate");
        // Free-text lines have no stock record to look up, so they are rebuilt from their stored
        // name, price and rate, and their quantity isn't capped. The item is made anew by
        // newFreePosItem instead of reusing the stored id.
        if (isFreePosItemId(id)) {
            const QString name = textMember(map, "name").trimmed();
            const double price = numberMember(map, "price").value_or(0);
            if (name.isEmpty() || !(price > 0)) {
                ++restored.dropped;
                continue;
            }
            const double lineRate = rate.value_or(0);
            restored.lines.append({newFreePosItem(name, price, lineRate), quantity, lineRate, std::nullopt});
            continue;
        }
        std::optional<InventoryItem> item;
        try {
            QCoro::Task<std::optional<InventoryItem>> reading = inventory.getItemById(id);
            item = co_await std::move(reading);
        } catch (...) {
            item.reset();  // a failed look-up counts as gone
        }
        if (!item || item->quantity <= 0) {
            ++restored.dropped;
            continue;
        }
        // The item is the freshly read one; only the quantity, rate and price override come from
        // the stored line. A stored rate wins over the item's own, and with neither the rate is 0.
        PosCartLine line{*item, quantity, rate.value_or(item->taxRate.value_or(0)), std::nullopt};
        // With 7 stored and 3 in stock, the line is kept with 3 and dropped still rises by one, so
        // a nonzero count doesn't mean that a line is missing.
        if (line.quantity > item->quantity) {
            line.quantity = item->quantity;
            ++restored.dropped;
        }
        if (const std::optional<double> override = numberMember(map, "ovr"); override && *override > 0)
            line.priceOverride = override;
        restored.lines.append(line);
    }
    co_return restored;
}

PosCartStore& PosCartStore::instance() {
    if (!slot()) slot() = std::make_unique<PosCartStore>();
    return *slot();
}

void PosCartStore::resetInstance(Deps deps) { slot() = std::make_unique<PosCartStore>(std::move(deps)); }

// The timer source is read from deps_ because the parameter has already been moved from.
PosCartStore::PosCartStore(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    saveTimer_ = (deps_.timers ? *deps_.timers : TimerSource::real()).create();
}

PosCartStore::~PosCartStore() = default;

// The result can be null when the injected function returns null, so callers test it before use.
QSettings* PosCartStore::preferences() const {
    if (deps_.preferences) return deps_.preferences();
    return SettingsService::instance().preferencesStore();
}

qint64 PosCartStore::nowMs() const { return deps_.nowMs ? deps_.nowMs() : QDateTime::currentMSecsSinceEpoch(); }

// Every change to cart_ goes through here. The timer callback owns a copy of the cart, and cart_
// is already the new cart when listeners run.
void PosCartStore::publish(PosCart cart) {
    cart_ = std::move(cart);
    // Only the last cart of a burst is stored: each new cart starts the wait again.
    saveTimer_->stop();
    saveTimer_->start(kSaveDelay, [this, saved = cart_] { saveOpenCart(saved); });
    emit cartChanged(cart_);
}

qsizetype PosCartStore::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < cart_.lines.size(); ++i)
        if (cart_.lines[i].item.id == id) return i;
    return -1;
}

// The index must come from indexOf on the unchanged cart; it isn't checked here.
void PosCartStore::replaceLine(qsizetype index, const PosCartLine& line) {
    PosCart next = cart_;
    next.lines[index] = line;
    publish(std::move(next));
}

// Returns false, publishing nothing, when stock doesn't allow one more: with a stock of 2 the
// third call fails. The limit comes from the item passed in, while an existing line keeps the item
// it was created with.
bool PosCartStore::addItem(const InventoryItem& item) {
    const qsizetype at = indexOf(item.id);
    if (at < 0) {
        if (item.quantity < 1) return false;
        PosCart next = cart_;
        next.lines.append({item, 1, item.taxRate.value_or(0), std::nullopt});
        publish(std::move(next));
        return true;
    }
    PosCartLine line = cart_.lines[at];
    if (line.quantity >= item.quantity) return false;
    line.quantity += 1;
    replaceLine(at, line);
    return true;
}

// Each call appends a separate line of quantity 1, even for a repeated name. The negated test on
// the price also rejects NaN.
void PosCartStore::addFreeLine(const QString& name, double price, double rate) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !(price > 0)) return;
    PosCart next = cart_;
    next.lines.append({newFreePosItem(trimmed, price, rate), 1, rate, std::nullopt});
    publish(std::move(next));
}

void PosCartStore::setNote(const QString& text) {
    PosCart next = cart_;
    next.note = normalizeSaleNote(text).value_or(QString());
    publish(std::move(next));
}

// Any type other than "percent" is stored as "fixed", and a negative value or NaN becomes 0.
PosCart PosCartStore::setDiscount(const QString& type, double value) {
    PosCart next = cart_;
    next.discountValue = value > 0 ? value : 0.0;
    next.discountType = type == QLatin1String("percent") ? QStringLiteral("percent") : QStringLiteral("fixed");
    publish(std::move(next));
    return cart_;
}

void PosCartStore::setTaxOn(bool on) {
    PosCart next = cart_;
    next.taxOn = on;
    publish(std::move(next));
}

void PosCartStore::clear() {
    publish(PosCart{});
    // Publishing started a save of the empty cart; none may follow a clear.
    saveTimer_->stop();
    clearStoredOpenCart();
}

// Replaces the whole cart in one publish, so listeners never see it half restored. Quantities are
// taken as given; stock isn't checked here.
void PosCartStore::restoreCartFromParked(QList<PosCartLine> lines, const QString& discountType, const QString& note,
                                         bool taxOn, double discountValue) {
    PosCart next;
    next.lines = std::move(lines);
    next.discountType = discountType == QLatin1String("percent") ? QStringLiteral("percent") : QStringLiteral("fixed");
    next.note = normalizeSaleNote(note).value_or(QString());
    next.taxOn = taxOn;
    next.discountValue = discountValue > 0 ? discountValue : 0.0;
    publish(std::move(next));
}

void PosCartStore::setQuantity(const QString& id, qint64 quantity) {
    if (quantity <= 0) {
        removeLine(id);
        return;
    }
    const qsizetype at = indexOf(id);
    if (at < 0) return;
    PosCartLine line = cart_.lines[at];
    // Caps at the line's known stock but never below 1: asking for 8 with 5 in stock gives 5, and
    // with 0 in stock gives 1.
    line.quantity = std::min(quantity, std::max<qint64>(line.item.quantity, 1));
    replaceLine(at, line);
}

// An unknown id returns early so that no save or signal follows a change that didn't happen.
void PosCartStore::removeLine(const QString& id) {
    if (indexOf(id) < 0) return;
    PosCart next = cart_;
    next.lines.removeIf([&](const PosCartLine& line) { return line.item.id == id; });
    publish(std::move(next));
}

void PosCartStore::decrementLine(const QString& id) {
    const qsizetype at = indexOf(id);
    if (at < 0) return;
    PosCartLine line = cart_.lines[at];
    if (line.quantity <= 1) {
        removeLine(id);
        return;
    }
    line.quantity -= 1;
    replaceLine(at, line);
}

void PosCartStore::setLineTaxRate(const QString& id, double rate) {
    const qsizetype at = indexOf(id);
    if (at < 0) return;
    PosCartLine line = cart_.lines[at];
    line.taxRate = std::clamp(rate, 0.0, 100.0);
    replaceLine(at, line);
}

// A price of 0 or less takes the override away instead of making the line free.
void PosCartStore::setLinePrice(const QString& id, double price) {
    const qsizetype at = indexOf(id);
    if (at < 0) return;
    PosCartLine line = cart_.lines[at];
    line.priceOverride = price > 0 ? std::optional<double>(price) : std::nullopt;
    replaceLine(at, line);
}

// The name comes before the id, and both are QString, so swapped arguments still compile. The new
// price goes into the item itself, which is why an override is removed: it would otherwise remain
// on the line beside the new price.
void PosCartStore::updateFreeLine(const QString& name, const QString& id, double price) {
    const QString trimmed = name.trimmed();
    if (!isFreePosItemId(id) || trimmed.isEmpty() || !(price > 0)) return;
    const qsizetype at = indexOf(id);
    if (at < 0) return;
    PosCartLine line = cart_.lines[at];
    line.item = freePosItemWith(trimmed, line.item, price);
    line.priceOverride.reset();
    replaceLine(at, line);
}

// Writes a waiting save at once. An inactive timer means nothing is waiting, so after clear this
// doesn't write the cart again.
void PosCartStore::flushSave() {
    if (!saveTimer_->isActive()) return;
    saveTimer_->stop();
    saveOpenCart(cart_);
}

// Failures are logged and not passed on, so a cart change never fails because of storage. An empty
// cart removes the key instead of storing an empty object.
void PosCartStore::saveOpenCart(const PosCart& cart) {
    try {
        QSettings* store = preferences();
        if (!store) throw std::runtime_error("no preference store");
        const QString key = QString::fromLatin1(kPosOpenCartKey);
        if (cart.isEmpty()) {
            store->remove(key);
        } else {
            Json stored = Json::object();
            stored["at"] = nowMs();
            stored["lines"] = posCartLinesJson(cart.lines);
            stored["tax_on"] = cart.taxOn;
            stored["discount_value"] = cart.discountValue;
            stored["discount_type"] = cart.discountType.toStdString();
            stored["note"] = cart.note.toStdString();
            store->setValue(key, QString::fromStdString(stored.dump()));
        }
        store->sync();
        // QSettings reports write errors through its status, not by throwing; the throw here leads
        // them into the same log path.
        if (store->status() != QSettings::NoError) throw std::runtime_error("the preference file was not written");
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosCartStore] yazılamadı: ") + errorText(e));
    }
}

void PosCartStore::clearStoredOpenCart() {
    try {
        QSettings* store = preferences();
        if (!store) throw std::runtime_error("no preference store");
        store->remove(QString::fromLatin1(kPosOpenCartKey));
        store->sync();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosCartStore] silinemedi: ") + errorText(e));
    }
}

// Only reads and checks: the cart in memory is untouched and the lines stay unresolved JSON.
// Settings of a missing or wrong type keep the snapshot's defaults, but a cart without usable
// lines is dropped whole.
std::optional<OpenCartSnapshot> PosCartStore::readOpenCart() {
    const QString key = QString::fromLatin1(kPosOpenCartKey);
    QSettings* store = nullptr;
    // A stored cart that can never be applied goes; one that can stays until the user acts.
    auto drop = [&store, &key] {
        store->remove(key);
        store->sync();
    };
    try {
        store = preferences();
        if (!store) return std::nullopt;
        const QString text = store->value(key).toString();
        if (text.isEmpty()) return std::nullopt;
        const Json stored = Json::parse(text.toStdString());
        if (!stored.is_object()) {
            drop();
            return std::nullopt;
        }
        OpenCartSnapshot snapshot;
        const auto at = stored.find("at");
        if (at != stored.end() && at->is_number()) snapshot.atMs = at->get<qint64>();
        const auto lines = stored.find("lines");
        // A cart exactly kOpenCartMaxAgeMs old is still accepted; one millisecond more drops it.
        if (nowMs() - snapshot.atMs > kOpenCartMaxAgeMs || lines == stored.end() || !lines->is_array()) {
            drop();
            return std::nullopt;
        }
        for (const Json& line : *lines)
            if (line.is_object()) snapshot.lines.push_back(line);
        if (snapshot.lines.empty()) {
            drop();
            return std::nullopt;
        }
        if (const auto it = stored.find("tax_on"); it != stored.end() && it->is_boolean())
            snapshot.taxOn = it->get<bool>();
        if (const auto it = stored.find("discount_value"); it != stored.end() && it->is_number())
            snapshot.discountValue = it->get<double>();
        if (const auto it = stored.find("discount_type"); it != stored.end() && it->is_string())
            snapshot.discountType = QString::fromStdString(it->get<std::string>());
        if (const auto it = stored.find("note"); it != stored.end() && it->is_string())
            snapshot.note = QString::fromStdString(it->get<std::string>());
        return snapshot;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosCartStore] okunamadı: ") + errorText(e));
        // Text that can't be parsed is removed so that it doesn't fail again on the next read. The
        // store is still null if preferences itself threw.
        if (store) drop();
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- pending-sale marker

namespace {

// The decimals passed in replace the current setting for both the fingerprint and the line digest,
// so a marker matches only if it is compared under the same decimals it was saved with.
Json markerOf(const PosCart& cart, int decimals) {
    PosMoneyRules rules = PosMoneyRules::current();
    rules.decimals = decimals;
    Json print = cart.fingerprint(rules);
    print["l"] = posLinesDigest(cart.lines, cart.taxOn, decimals).toStdString();
    return print;
}

}  // namespace

void PosCartStore::savePendingSaleMarker(const QString& documentId, const PosCart& cart, int decimals) {
    try {
        QSettings* store = preferences();
        if (!store) throw std::runtime_error("no preference store");
        Json marker = Json::object();
        marker["id"] = documentId.toStdString();
        marker.update(markerOf(cart, decimals));
        store->setValue(QString::fromLatin1(kPosPendingSaleKey), QString::fromStdString(marker.dump()));
        store->sync();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosAcikSatis] yazılamadı: ") + errorText(e));
    }
}

void PosCartStore::clearPendingSaleMarker() {
    try {
        if (QSettings* store = preferences()) {
            store->remove(QString::fromLatin1(kPosPendingSaleKey));
            store->sync();
        }
    } catch (...) {
        // Only a marker: the reconciler finds the pending sale anyway.
    }
}

// Returns true at most once per saved marker, since a match removes it. A different document,
// count, total or line digest returns false and leaves the marker in place.
bool PosCartStore::consumePendingSaleMarker(const QString& documentId, const PosCart& cart, int decimals) {
    if (cart.isEmpty()) return false;
    try {
        QSettings* store = preferences();
        if (!store) return false;
        const QString text = store->value(QString::fromLatin1(kPosPendingSaleKey)).toString();
        if (text.isEmpty()) return false;
        const Json stored = Json::parse(text.toStdString());
        if (!stored.is_object() || textMember(stored, "id") != documentId) return false;
        const Json now = markerOf(cart, decimals);
        for (const char* key : {"n", "q", "t"}) {
            const std::optional<double> value = numberMember(stored, key);
            // Whole numbers with any fraction dropped: a total stored as 2360.0 still matches.
            if (!value || qint64(*value) != now[key].get<qint64>()) return false;
        }
        if (textMember(stored, "l") != QString::fromStdString(now["l"].get<std::string>())) return false;
        store->remove(QString::fromLatin1(kPosPendingSaleKey));
        store->sync();
        return true;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosAcikSatis] okunamadı: ") + errorText(e));
        return false;
    }
}

// Clears the cart only if the document is paid and the marker matches. Both references are used
// after a suspension and must outlive the task. Failures are logged, never rethrown to the
// awaiting code.
QCoro::Task<void> clearCartIfPendingSaleDone(QString documentId, InvoiceRepo& invoices, PosCartStore& cart) {
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<Invoice>> reading = invoices.getInvoice(documentId);
        const std::optional<Invoice> document = co_await std::move(reading);
        if (!document || document->status.toLower() != QLatin1String("paid")) co_return;
        // The cart is read after the wait, so a line added while the document was loading changes
        // the digest and the cart is kept.
        if (cart.consumePendingSaleMarker(documentId, cart.cart(), PosMoneyRules::current().decimals)) cart.clear();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) debugLog(QStringLiteral("[PosHistory] sepet temizlenemedi: ") + errorText(failure));
}

}  // namespace qw
