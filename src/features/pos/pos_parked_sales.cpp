/*
 * Turns a counter cart into a stored entry and back, and keeps the entries as one JSON text under
 * a single preference key. ofCart builds the entry, toJson writes it out, and fromJson reads it
 * back, lenient about absent values and strict about wrong types in the lines, tax and discount
 * fields. The store keeps no list in memory: add and remove each load the whole list, change it
 * and write it back, so the preference text is the one shared state.
 */
#include "features/pos/pos_parked_sales.h"

#include "core/errors.h"
#include "core/log.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"

#include <QDateTime>
#include <QSettings>
#include <cmath>
#include <stdexcept>

namespace qw {

namespace {

// The value's text form: strings as they are, numbers without a needless ".0".
QString textForm(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A whole number such as 5.0 becomes "5", while 2.5 goes on to the next line. The bound
        // keeps the cast within qint64 and below the size where a double stops holding every whole
        // number exactly.
        if (std::floor(d) == d && std::abs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d);
    }
    // Integers, booleans and nested values take their JSON spelling, so 42 gives "42" and true
    // gives "true".
    return QString::fromStdString(value.dump());
}

// An absent key and a stored null both give the fallback; a stored empty string is kept. An id
// stored as a number is accepted and read as text.
QString textOr(const Json& map, const char* key, const QString& fallback) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return fallback;
    return textForm(*it);
}

}  // namespace

Json ParkedSale::toJson() const {
    Json map = Json::object();
    map["id"] = id.toStdString();
    map["at"] = at.toStdString();
    map["lines"] = lines;
    map["tax_on"] = taxOn;
    map["discount_value"] = discountValue;
    map["discount_type"] = discountType.toStdString();
    map["note"] = note.toStdString();
    map["sale_note"] = saleNote.toStdString();
    return map;
}

ParkedSale ParkedSale::fromJson(const Json& map) {
    if (!map.is_object()) throw std::invalid_argument("parked sale is not a map");
    ParkedSale sale;
    sale.id = textOr(map, "id", {});
    sale.at = textOr(map, "at", {});
    if (const auto it = map.find("lines"); it != map.end() && !it->is_null()) {
        if (!it->is_array()) throw std::invalid_argument("parked sale lines are not a list");
        for (const Json& line : *it)
            if (line.is_object()) sale.lines.push_back(line);
    }
    if (const auto it = map.find("tax_on"); it != map.end() && !it->is_null()) {
        if (!it->is_boolean()) throw std::invalid_argument("parked sale tax_on is not a boolean");
        sale.taxOn = it->get<bool>();
    }
    if (const auto it = map.find("discount_value"); it != map.end() && !it->is_null()) {
        if (!it->is_number()) throw std::invalid_argument("parked sale discount_value is not a number");
        sale.discountValue = it->get<double>();
    }
    sale.discountType = textOr(map, "discount_type", QStringLiteral("fixed"));
    sale.note = textOr(map, "note", {});
    sale.saleNote = textOr(map, "sale_note", {});
    return sale;
}

// Counts cart lines, not units: three lines starting with "Tea" give "Tea +2", whatever their
// quantities.
QString parkedSaleLabel(const QList<PosCartLine>& lines) {
    if (lines.isEmpty()) return {};
    QString label = lines.first().item.name.trimmed();
    if (lines.size() > 1) label += QStringLiteral(" +") + QString::number(lines.size() - 1);
    return label;
}

QString localIsoWithoutZone(const Instant& value) {
    const Instant local = value.toLocal();
    const QDateTime dt = local.toQDateTime().toLocalTime();
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The text so far stops at milliseconds, so this is the part below them, 0 to 999. Adding 1000
    // before the second remainder keeps it positive for instants before the epoch, where -1 % 1000
    // is -1 and must become 999. A remainder of 45 is padded to "045", which turns ".123" into
    // ".123045".
    const qint64 micros = ((local.microsSinceEpoch() % 1000) + 1000) % 1000;
    if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

ParkedSale ParkedSale::ofCart(const PosCart& cart, const Instant& now) {
    ParkedSale sale;
    // The id is the parking instant in microseconds, written as digits; remove later matches on
    // this text.
    sale.id = QString::number(now.microsSinceEpoch());
    sale.at = localIsoWithoutZone(now);
    sale.lines = posCartLinesJson(cart.lines);
    sale.taxOn = cart.taxOn;
    sale.discountValue = cart.discountValue;
    sale.discountType = cart.discountType;
    sale.note = parkedSaleLabel(cart.lines);
    sale.saleNote = cart.note;
    return sale;
}

qint64 parkedSaleItemCount(const ParkedSale& sale) {
    qint64 count = 0;
    for (const Json& line : sale.lines) {
        const auto it = line.find("qty");
        if (it == line.end() || !it->is_number()) continue;
        // Each line is cut before it is added, so two lines of 1.5 count as 2, not 3. Lines
        // without a numeric "qty" add nothing.
        count += qint64(std::trunc(it->get<double>()));
    }
    return count;
}

QString parkedSaleTimeText(const ParkedSale& sale) {
    const std::optional<Instant> at = parseLocalDateTime(sale.at);
    if (!at) return {};
    return shortDateTimeText(at->toLocal());
}

ParkedSalesStore::ParkedSalesStore(std::function<QSettings*()> preferences) : preferences_(std::move(preferences)) {}

QSettings* ParkedSalesStore::preferences() const {
    if (preferences_) return preferences_();
    return SettingsService::instance().preferencesStore();
}

std::vector<ParkedSale> ParkedSalesStore::load() const {
    QSettings* store = preferences();
    if (!store) return {};
    const QString text = store->value(kKey).toString();
    if (text.isEmpty()) return {};
    try {
        // Malformed text throws here and ends in the outer catch together with a value that is not
        // a list; the inner catch deals with a single bad entry.
        const Json list = Json::parse(text.toStdString());
        if (!list.is_array()) throw std::invalid_argument("parked sales are not a list");
        // One entry that cannot be read is left out on its own: dropping the whole list
        // would let the next park overwrite every other parked sale.
        std::vector<ParkedSale> sales;
        for (const Json& entry : list) {
            try {
                sales.push_back(ParkedSale::fromJson(entry));
            } catch (const std::exception& e) {
                debugLog(QStringLiteral("[PosParked] okunamadı: ") + errorText(e));
            }
        }
        return sales;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosParked] okunamadı: ") + errorText(e));
        return {};
    }
}

bool ParkedSalesStore::write(const std::vector<ParkedSale>& sales) const {
    QSettings* store = preferences();
    if (!store) {
        debugLog(QString::fromUtf8("[PosParked] yazılamadı: no preference store"));
        return false;
    }
    Json list = Json::array();
    for (const ParkedSale& s : sales) list.push_back(s.toJson());
    // The old value is kept because QSettings holds a new one in memory even when the file cannot
    // be written. Without putting it back, load would show a sale that add had reported as not
    // stored.
    const QVariant before = store->value(kKey);
    store->setValue(kKey, QString::fromStdString(list.dump()));
    // setValue alone does not touch the file; status tells about the write only after this call.
    store->sync();
    if (store->status() == QSettings::NoError) return true;
    // A list that did not reach the file must not pass for stored.
    debugLog(QString::fromUtf8("[PosParked] yazılamadı: status ") + QString::number(int(store->status())));
    // An invalid variant means the key did not exist before, so it is removed rather than set to
    // an empty value.
    if (before.isValid())
        store->setValue(kKey, before);
    else
        store->remove(kKey);
    return false;
}

bool ParkedSalesStore::add(const ParkedSale& sale) const {
    if (sale.lines.empty()) return false;
    std::vector<ParkedSale> sales = load();
    sales.insert(sales.begin(), sale);
    // The newest entry is in front, so cutting the tail drops the oldest: with 20 stored, adding
    // one pushes out the last.
    if (sales.size() > size_t(kKept)) sales.resize(kKept);
    return write(sales);
}

void ParkedSalesStore::remove(const QString& id) const {
    std::vector<ParkedSale> sales = load();
    // Erases each entry that carries the id. An unknown id changes nothing, though the list is
    // still written back.
    std::erase_if(sales, [&id](const ParkedSale& s) { return s.id == id; });
    write(sales);
}

}  // namespace qw
