/*
 * Takes the order form from the save press to its closing: checks, confirmation sheets, photo
 * uploads, the order write, the stock step and a history entry. save() is the gate: it holds busy
 * while sheets and writes are pending and turns exceptions into toasts, while run() does the work
 * and lets them escape, which skips its remaining steps. One field map serves both the write and
 * the comparison that words the history entry. The form may close during any wait, so open() is
 * asked again before its hooks are used after the writes.
 */
#include "features/inbound/inbound_order_save.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "features/forms/form_helpers.h"

#include <QDateTime>

namespace qw {

namespace {

const QString kDelivered = QStringLiteral("delivered");

// itemCount counts lines and totalQuantity pieces: two lines of 3 and 5 give 2 and 8.
Json lineDetails(const Json& fieldMap, size_t lines, qint64 quantity) {
    return Json{{"orderNumber", fieldMap.value("order_number", std::string())},
                {"itemCount", qint64(lines)},
                {"totalQuantity", quantity}};
}

QString fieldLabel(const QString& key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("order_number"), QStringLiteral("inbound.field_order_number")},
        {QStringLiteral("supplier_name"), QStringLiteral("inbound.field_supplier")},
        {QStringLiteral("tracking_number"), QStringLiteral("inbound.field_tracking")},
        {QStringLiteral("carrier"), QStringLiteral("inbound.field_shipping")},
        {QStringLiteral("status"), QStringLiteral("inbound.field_status")},
        {QStringLiteral("expected_date"), QStringLiteral("inbound.field_expected_date")},
        {QStringLiteral("total_items"), QStringLiteral("inbound.field_total_items")},
        {QStringLiteral("total_cost"), QStringLiteral("inbound.field_total_cost")},
        {QStringLiteral("notes"), QStringLiteral("inbound.field_notes")},
    };
    // A key without an entry serves as its own label.
    return labels.value(key, key);
}

// Keys left out of the edit note. Because items is among them, a change to the lines shows there
// only through total_items and total_cost.
bool neverCompared(const QString& key) {
    static const QStringList keys = {
        "updated_at", "expected_updated_at",   "created_at",  "user_id", "user_email", "id",
        "items",      "received_to_inventory", "received_at",
    };
    return keys.contains(key);
}

// Strings are taken out directly because dump() would wrap them in quotes; null becomes an empty
// text, and a number its JSON form.
QString plainText(const Json& v) {
    if (v.is_null()) return QString();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

}  // namespace

// The totals are worked out from the lines here: 2 pieces at 5.0 and 3 at 1.5 give total_items 5
// and total_cost 14.5.
Json inboundFieldMap(const InboundOrderFormValues& v) {
    qint64 quantity = 0;
    double cost = 0;
    Json lines = Json::array();
    for (const InboundItemDraft& line : v.lines) {
        quantity += line.quantity;
        cost += double(line.quantity) * line.unitCost;
        lines.push_back(line.toMap());
    }
    const std::optional<QString> expected = toUtcIsoOrNull(v.expectedDate);
    Json m = Json::object();
    m["order_number"] = v.orderNumber.trimmed().toStdString();
    m["supplier_name"] = v.supplier.trimmed().toStdString();
    m["tracking_number"] = v.trackingNumber.trimmed().toStdString();
    // In custom mode the typed name wins, even if carrier still holds an earlier choice.
    m["carrier"] = (v.customCarrierMode ? v.customCarrier : v.carrier).trimmed().toStdString();
    m["status"] = v.selectedStatus.toStdString();
    m["expected_date"] = expected ? Json(expected->toStdString()) : Json();
    m["total_items"] = quantity;
    m["total_cost"] = cost;
    m["notes"] = v.notes.trimmed().toStdString();
    m["items"] = lines;
    return m;
}

// Without a stored copy there is nothing to compare, so the plain updated entry is returned. A
// status change replaces the type but keeps the note, so one entry can carry both.
InboundEditEntry inboundEditEntry(const std::optional<Json>& before, const Json& fieldMap,
                                  const std::function<QString(double)>& money, const QString& datePattern) {
    InboundEditEntry e{QStringLiteral("updated"), QStringLiteral("inbound.order_updated"), {}, {}};
    if (!before) return e;
    FieldChangeNoteRules rules;
    rules.skip = &neverCompared;
    rules.label = &fieldLabel;
    // A date counts by its local calendar day; a cost as the money it shows.
    rules.text = [money, datePattern](const QString& key, const Json& value) {
        const QString text = plainText(value);
        if (key == u"expected_date") {
            const std::optional<Instant> at = parseUtcDateTime(text);
            // The year is cut to two digits: with dd.MM.yyyy a date reads 31.01.25. Text that does
            // not parse is passed through as it is.
            return at ? at->toLocal().date().toString(QString(datePattern).replace("yyyy", "yy")) : text;
        }
        if (key == u"total_cost") {
            bool ok = false;
            const double amount = text.toDouble(&ok);
            return money ? money(ok ? amount : 0.0) : QString::number(ok ? amount : 0.0, 'f', 2);
        }
        return text;
    };
    if (const std::optional<QString> note =
            fieldsUpdatedNote(QStringLiteral("inbound.history_fields_updated"), *before, fieldMap, rules))
        e.note = *note;
    const QString oldStatus = plainText(before->value("status", Json()));
    const QString newStatus = plainText(fieldMap.value("status", Json()));
    if (oldStatus != newStatus) {
        e.type = QStringLiteral("status_change");
        e.oldStatus = oldStatus;
        e.newStatus = newStatus;
    }
    return e;
}

// A refusal by the checks returns before busy is set, so the user can correct the form and press
// again. Unset hooks are skipped; without askConfirmation the stock steps go ahead unasked.
QCoro::Task<void> InboundOrderFormState::save() {
    if (busy) co_return;
    orderNumberInvalid = false;
    if (hooks_.validate && !hooks_.validate()) {
        // The validator may refuse for another reason, so the flag is taken from the number
        // itself; blanks alone count as empty.
        orderNumberInvalid = values.orderNumber.trimmed().isEmpty();
        co_return;
    }
    if (values.lines.empty()) {
        if (hooks_.errorToast) hooks_.errorToast(QStringLiteral("inbound.add_at_least_one_item"));
        co_return;
    }
    if (values.customCarrierMode && values.customCarrier.trimmed().isEmpty()) {
        if (hooks_.errorToast) hooks_.errorToast(QStringLiteral("inbound.carrier_name_required"));
        co_return;
    }
    // Editing without an id counts as new, the same split run() makes.
    const bool isNew = !values.editing || !values.orderId;
    const bool receiving = values.selectedStatus == kDelivered && (isNew || values.loadedStatus != kDelivered);
    // Pressed again while a sheet is up: one save only.
    busy = true;
    if (receiving && hooks_.askConfirmation) {
        QCoro::Task<bool> ask = hooks_.askConfirmation(QStringLiteral("inbound.receive_inventory_title"),
                                                       QStringLiteral("inbound.receive_inventory_confirm"),
                                                       QStringLiteral("inbound.receive"));
        if (!co_await std::move(ask)) {
            busy = false;
            co_return;
        }
    }
    // Cannot hold together with receiving, which needs the delivered status, so at most one sheet
    // is shown.
    const bool reversing = !isNew && values.loadedStatus == kDelivered && values.receivedToInventory &&
                           values.selectedStatus != kDelivered;
    if (reversing && hooks_.askConfirmation) {
        QCoro::Task<bool> ask =
            hooks_.askConfirmation(QStringLiteral("inbound.update_status"),
                                   QStringLiteral("inbound.reverse_inventory_confirm"), QStringLiteral("common.ok"));
        if (!co_await std::move(ask)) {
            busy = false;
            co_return;
        }
    }
    try {
        QCoro::Task<void> body = run();
        co_await std::move(body);
    } catch (const ReverseNegativeStockException&) {
        if (open() && hooks_.errorToast) hooks_.errorToast(QStringLiteral("inbound.cannot_reverse_negative_stock"));
    } catch (const DosyaYuklenemediException& e) {
        debugLog(QStringLiteral("Save Error: ") + e.toString());
        if (open() && hooks_.errorToast) hooks_.errorToast(QStringLiteral("sync.stuck_file_title"));
    } catch (...) {
        debugLog(QStringLiteral("Save Error: ") + errorText(std::current_exception()));
        if (open() && hooks_.errorToast) hooks_.errorToast(QStringLiteral("common.error"));
    }
    // After the form has closed busy stays set, so a late call to save() returns at once.
    if (open()) busy = false;
}

// Photos go up first so that the lines are mapped with their imageUrl already set. A line without
// image bytes keeps the imageUrl it has.
QCoro::Task<void> InboundOrderFormState::run() {
    const InventoryRepo stock = repo_.inventory();
    const QString user = repo_.currentUserId().value_or(QStringLiteral("unknown"));
    for (size_t i = 0; i < values.lines.size(); ++i) {
        InboundItemDraft& line = values.lines[i];
        if (!line.imageBytes || line.imageBytes->isEmpty()) continue;
        // The index keeps photos apart when two lines share a name and the same millisecond.
        const QString path = user + QStringLiteral("/inbound_img_") + QString::number(Clock::now().millisSinceEpoch()) +
                             QLatin1Char('_') + QString::number(i) + QStringLiteral("__") +
                             slugifyFileName(line.name, QStringLiteral("inbound")) + QStringLiteral(".jpg");
        QCoro::Task<std::optional<QString>> upload = stock.uploadImage(path, *line.imageBytes);
        const std::optional<QString> stored = co_await std::move(upload);
        if (!stored) continue;  // failed and logged: the line keeps its photo
        // An empty result ends the save before anything of the order is written, unlike a missing
        // one, which only skips this line.
        if (stored->isEmpty()) throw DosyaYuklenemediException();
        line.imageUrl = *stored;
    }
    const Json fields = inboundFieldMap(values);
    qint64 quantity = 0;
    for (const InboundItemDraft& line : values.lines) quantity += line.quantity;
    const Json details = lineDetails(fields, values.lines.size(), quantity);

    if (values.editing && values.orderId) {
        const QString id = *values.orderId;
        QCoro::Task<std::optional<InboundOrder>> read = repo_.getOrder(id);
        // Must be read before the writes below, or the history note would compare the new values
        // with themselves.
        const std::optional<InboundOrder> before = co_await std::move(read);
        // The reversal comes before the update, so if it throws, for instance over negative stock,
        // the edited fields are not written.
        if (values.loadedStatus == kDelivered && values.receivedToInventory && values.selectedStatus != kDelivered) {
            QCoro::Task<void> reverse = repo_.reverseReceipt(id);
            co_await std::move(reverse);
            Json changes = fields;
            changes.erase("items");  // the reversal has just written the lines
            QCoro::Task<void> update = repo_.updateOrder(id, changes, true, true);
            co_await std::move(update);
        } else if (values.selectedStatus == kDelivered && values.loadedStatus != kDelivered &&
                   !values.receivedToInventory) {
            Json changes = fields;
            // Keeps the loaded status in this update, so delivered is not written ahead of the
            // receipt. If receiveOrder throws, the other edits have been sent but this update has
            // not marked the order delivered.
            changes["status"] = values.loadedStatus.toStdString();
            QCoro::Task<void> update = repo_.updateOrder(id, changes);
            co_await std::move(update);
            QCoro::Task<void> receive = repo_.receiveOrder(id);
            co_await std::move(receive);
        } else {
            // Edits that move no stock, including an order loaded and saved again as delivered.
            QCoro::Task<void> update = repo_.updateOrder(id, fields, true, false, values.baseCopy);
            co_await std::move(update);
        }
        std::optional<Json> beforeMap;
        if (before) beforeMap = before->toMap();
        // Compares with fields rather than changes, so a receipt is recorded as a change to
        // delivered although the update above carried the loaded status.
        const InboundEditEntry e = inboundEditEntry(beforeMap, fields, hooks_.money, hooks_.datePattern);
        QCoro::Task<void> entry = repo_.addHistory(id, e.type, e.note, e.oldStatus, e.newStatus, details);
        co_await std::move(entry);
        if (open() && hooks_.successToast) hooks_.successToast(QStringLiteral("inbound.update_success"));
    } else {
        // A new order is dropped if the form closed during the uploads; an edit is still written.
        if (!open()) co_return;
        QCoro::Task<QString> insert = repo_.insertOrder(fields);
        const QString id = co_await std::move(insert);
        if (values.selectedStatus == kDelivered) {
            QCoro::Task<void> receive = repo_.receiveOrder(id);
            co_await std::move(receive);
        }
        QCoro::Task<void> entry =
            repo_.addHistory(id, QStringLiteral("created"), QStringLiteral("inbound.order_created"), std::nullopt,
                             std::nullopt, details);
        co_await std::move(entry);
        if (open() && hooks_.successToast) hooks_.successToast(QStringLiteral("inbound.add_success"));
    }
    if (!open()) co_return;
    if (hooks_.wait) {
        QCoro::Task<void> pause = hooks_.wait(std::chrono::milliseconds(300));
        co_await std::move(pause);
    }
    // Asked again because the form can be closed by other means during the pause.
    if (open() && hooks_.close) hooks_.close();
}

}  // namespace qw
