/*
 * Answers the procedures that move stock in and out of inventory and keep a job's deducted amounts
 * in step with it. Each call is checked for a signed-in user, then looked up by its operation id,
 * so that a repeated id gets the kept answer instead of a second move. Job procedures also share
 * that table of kept answers with the single stock moves: each side looks for the ids the other
 * would have used and records its own work under them. Stock is moved first and the job row is
 * written last, with the units really moved rather than those asked for.
 */
#include "dev_sync_procedures.h"

#include "dev_backend.h"
#include "dev_sqlite.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <memory>

namespace qw::dev {

namespace {

// Builds the single-row filter that the reads and updates here pass to the store.
Condition idIs(const QString& id) {
    Condition c;
    c.column = QStringLiteral("id");
    c.op = QStringLiteral("eq");
    c.value = id;
    return c;
}

// Gives a number as its JSON text, so an id sent as 17 reads as "17". A missing key, a null or any
// other type reads as empty, which callers treat as absent.
QString text(const Json& p, const char* key) {
    if (!p.is_object() || !p.contains(key)) return {};
    const Json& v = p[key];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number()) return QString::fromStdString(v.dump());
    return {};
}

// Lenient reading for stored values: 2.9 gives 2, the text "12" gives 12, and a text such as "2.5"
// or a null gives 0 instead of an error. Call arguments that must be refused when malformed go
// through amountArg instead.
qint64 integer(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) return qint64(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

qint64 integerAt(const Json& p, const char* key) { return p.is_object() && p.contains(key) ? integer(p[key]) : 0; }

// An amount argument: a number (its whole part) or a text holding a whole number. A stock move
// without one is refused: it is no move at all. Anything else is refused, as a typed argument of
// the real server would be.
qint64 amountArg(const Json& p, const char* key) {
    // A missing key and an explicit null end up the same here, and both are refused.
    const Json v = p.is_object() ? p.value(key, Json()) : Json();
    if (v.is_null()) throw RestFailure(400, QStringLiteral("22023"), QString::fromLatin1(key) + " is required");
    if (v.is_number()) return integer(v);
    // A value that is neither number nor text is dumped only so the error can quote it. For texts,
    // " 12 " passes and "12.5" is refused, although the number 12.5 is accepted as 12.
    const QString t = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    bool ok = false;
    const qint64 n = t.trimmed().toLongLong(&ok);
    if (!v.is_string() || !ok)
        throw RestFailure(400, QStringLiteral("22P02"),
                          QStringLiteral("invalid input syntax for type bigint: \"%1\"").arg(t));
    return n;
}

// A cost argument: a number or a text holding one; none leaves the cost as it is. Anything else
// is refused, as a typed argument of the real server would be.
std::optional<double> costArg(const Json& p, const char* key) {
    const Json v = p.is_object() ? p.value(key, Json()) : Json();
    if (v.is_null()) return std::nullopt;
    if (v.is_number()) return v.get<double>();
    const QString t = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)$"));
    if (!v.is_string() || !number.match(t.trimmed()).hasMatch())
        throw RestFailure(400, QStringLiteral("22P02"),
                          QStringLiteral("invalid input syntax for type numeric: \"%1\"").arg(t));
    return t.trimmed().toDouble();
}

// A list column may arrive as a JSON list or as its text.
Json listOf(const Json& v) {
    if (v.is_array()) return v;
    if (v.is_string()) {
        try {
            Json j = Json::parse(v.get<std::string>());
            if (j.is_array()) return j;
            // The text {"a":3} becomes [{"id":"a","qty":3}], the shape of a deducted list.
            if (j.is_object()) {  // {item id: quantity}
                Json out = Json::array();
                for (auto it = j.begin(); it != j.end(); ++it)
                    out.push_back(Json{{"id", it.key()}, {"qty", integer(it.value())}});
                return out;
            }
        } catch (...) {}
    }
    // Text that does not parse, a null and any other value count as an empty list, not as an
    // error.
    return Json::array();
}

// Units per item id of a used-items list ("quantity") or a deducted list ("qty").
QMap<QString, qint64> unitsById(const Json& list, const char* qtyKey) {
    // An item listed twice is summed: entries of 2 and 3 give 5. Entries without an id are left
    // out.
    QMap<QString, qint64> out;
    for (const Json& e : list) {
        const QString id = text(e, "id");
        if (!id.isEmpty()) out[id] += integerAt(e, qtyKey);
    }
    return out;
}

// The quantities of a used-items list's entries, per item in list order.
QMap<QString, QList<qint64>> entriesOf(const Json& list) {
    // The position in each list is the ordinal given to stockMoveOpId. Entries below 1 are dropped
    // before counting, so quantities 2, 0, 3 become 2, 3 with ordinals 0 and 1.
    QMap<QString, QList<qint64>> out;
    for (const Json& e : list) {
        const QString id = text(e, "id");
        if (!id.isEmpty() && integerAt(e, "quantity") >= 1) out[id].append(integerAt(e, "quantity"));
    }
    return out;
}

// The operation id under which the program queues the `ordinal`-th addition or removal of an
// item when it stands in locally for the job procedure called under `jobOpId`: a name-based
// UUID in that namespace (the program's rule).
QString stockMoveOpId(const QString& jobOpId, const QString& itemId, bool removal, int ordinal) {
    // The name must stay exact to the character, since the same id has to come out on both sides.
    // The first removal of item X is named "X/remove", the second "X/remove/1".
    QString name = itemId + (removal ? QStringLiteral("/remove") : QStringLiteral("/add"));
    if (ordinal > 0) name += QLatin1Char('/') + QString::number(ordinal);
    return QUuid::createUuidV5(QUuid(jobOpId), name).toString(QUuid::WithoutBraces);
}

// These names are part of the key under which answers are kept, so they must equal the names the
// two stock procedures are registered under.
const QString kAddStock = QStringLiteral("add_stock_to_inventory");
const QString kRemoveStock = QStringLiteral("remove_stock_from_inventory");

// What one call needs to reach the store as its caller. It borrows the backend and the caller, so
// it must not outlive the call. An empty opId switches off the matching with the program's own
// moves.
struct Ctx {
    DevBackend& backend;
    const Caller& caller;
    QString opId;  // of the call, when it has one

    // Reads a row that has to exist; when the select gives none for this caller, the call fails
    // with P0002 and the label in `missing`.
    Json row(const QString& table, const QString& id, const char* missing) const {
        const auto rows = backend.store().select(table, caller, {idIs(id)});
        if (rows.empty())
            throw RestFailure(400, QStringLiteral("P0002"),
                              QString::fromLatin1(missing) + QStringLiteral(" not found: ") + id);
        return rows.front();
    }
    // Gives the row as stored after the patch, or a null when no row matched.
    Json update(const QString& table, const QString& id, Json patch) const {
        const auto rows = backend.store().update(table, caller, {idIs(id)}, std::move(patch));
        return rows.empty() ? Json() : rows.front();
    }
};

// Moves `delta` units (negative: take) of one item; taking never goes below
// zero. Answers the entry of the procedures' inventory list.
Json moveStock(const Ctx& ctx, const QString& itemId, qint64 delta, const char* kind, qint64* moved) {
    // An item that is not there is no error: the null answer tells callers to leave it out of
    // their lists.
    const auto rows = ctx.backend.store().select(QStringLiteral("inventory"), ctx.caller, {idIs(itemId)});
    if (rows.empty()) {
        *moved = 0;
        return Json();
    }
    const Json item = rows.front();
    const qint64 previous = integerAt(item, "quantity");
    // With 3 in stock and a delta of -5, the delta becomes -3 and the new quantity 0. A stock of
    // -2 counts as 0 to take from, so it stays at -2.
    if (delta < 0) delta = -std::min(-delta, std::max<qint64>(previous, 0));
    *moved = delta < 0 ? -delta : delta;
    const Json stored = ctx.update(QStringLiteral("inventory"), itemId, Json{{"quantity", previous + delta}});
    return Json{{"id", itemId.toStdString()},
                {"quantity", previous + delta},
                {"previous", previous},
                {"kind", kind},
                {"critical_quantity", item.value("critical_quantity", Json(0))},
                {"name", item.value("name", Json(""))},
                {"updated_at", stored.value("updated_at", Json())}};
}

// Holds no state but the backend reference, so a single instance serves all registered procedures.
// What has to outlast a call is in the dev_rpc_ops table.
class Procedures {
public:
    explicit Procedures(DevBackend& b) : backend_(b) {}

    // The answer of an operation id seen before, or the fresh one. The ids live in the
    // stand-in's database, written in the transaction of the change they answer: a
    // restarted stand-in still knows them, and a stop never keeps one without the other.
    Json once(const Caller& caller, const QString& name, const Json& params, const std::function<Json()>& run) {
        const QString opId = text(params, "p_op_id");
        // Without an id there is nothing to recognise a repeat by, so the work runs directly.
        if (opId.isEmpty()) return run();
        if (const auto seen = kept(caller, name, opId)) return *seen;
        // When the work throws, no answer is kept, and a later call with the same id runs afresh.
        return backend_.store().allOrNothing([&] {
            Json answer = run();
            keep(caller, name, opId, answer);
            return answer;
        });
    }

    // The answer kept for an operation id of a stock procedure, if any.
    std::optional<Json> kept(const Caller& caller, const QString& name, const QString& opId) const {
        // The user and the procedure name are part of the key, so the same id under another user
        // or another procedure is a different operation.
        const auto rows = backend_.db().query(
            "SELECT answer FROM dev_rpc_ops WHERE user_id = ? AND name = ? AND op_id = ?", {caller.userId, name, opId});
        if (rows.empty()) return std::nullopt;
        return Json::parse(rows[0][0].toString().toStdString());
    }
    void keep(const Caller& caller, const QString& name, const QString& opId, const Json& answer) const {
        // The first answer for a key stands; keeping a second one changes nothing.
        backend_.db().run("INSERT OR IGNORE INTO dev_rpc_ops (user_id, name, op_id, answer) VALUES (?, ?, ?, ?)",
                          {caller.userId, name, opId, QString::fromStdString(answer.dump())});
    }

    // The program, when it did not hear from a job procedure, moves the stock itself and
    // queues each move under an id made from the procedure's (stockMoveOpId). Whichever
    // arrives first moves an item; the other finds it done. Units those moves took of the
    // item, or none when none of them came first.
    std::optional<qint64> movedByProgram(const Ctx& ctx, const QString& item, int removals, bool additions) const {
        if (ctx.opId.isEmpty()) return std::nullopt;
        bool any = false;
        qint64 taken = 0;
        // Looks at ordinal 0 even when no removals are expected, so a lone removal by the program
        // is noticed in any case.
        for (int i = 0; i < std::max(removals, 1); ++i) {
            if (const auto a = kept(ctx.caller, kRemoveStock, stockMoveOpId(ctx.opId, item, true, i))) {
                any = true;
                taken += integerAt(*a, "actual_removed");
            }
        }
        // An addition marks the item as handled but adds no units to the taken count.
        if (additions && kept(ctx.caller, kAddStock, stockMoveOpId(ctx.opId, item, false, 0))) any = true;
        // No value and 0 differ: no value means the program has not moved the item, 0 means it did
        // and took nothing. Two removals answered with 2 and 1 give 3.
        if (!any) return std::nullopt;
        return taken;
    }

    // Marks the program's moves of the item as done by this procedure: their answer is the
    // item after it, a removal's "actual_removed" its share of the `held` units.
    void coverProgramMoves(const Ctx& ctx, const QString& item, const QList<qint64>& asked, bool additions,
                           qint64 held) const {
        if (ctx.opId.isEmpty()) return;
        // Reads the item again, so this has to be called after the stock has moved; the kept
        // answers then show the quantity that resulted.
        const auto rows = backend_.store().select(QStringLiteral("inventory"), ctx.caller, {idIs(item)});
        if (rows.empty()) return;
        const Json answer{{"quantity", rows.front().value("quantity", Json())},
                          {"cost_price", rows.front().value("cost_price", Json())},
                          {"updated_at", rows.front().value("updated_at", Json())}};
        if (additions) keep(ctx.caller, kAddStock, stockMoveOpId(ctx.opId, item, false, 0), answer);
        // Units are shared out in list order until they run out: 5 held against entries of 3 and 4
        // gives 3 and 2.
        qint64 left = held;
        for (int i = 0; i < asked.size(); ++i) {
            Json removal = answer;
            const qint64 share = std::min(asked[i], std::max<qint64>(left, 0));
            left -= share;
            removal["actual_removed"] = share;
            keep(ctx.caller, kRemoveStock, stockMoveOpId(ctx.opId, item, true, i), removal);
        }
    }

    Json addStock(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_item_id");
        const Json item = ctx.row(QStringLiteral("inventory"), id, "inventory item");
        // A negative amount counts as 0, so this procedure cannot take stock out.
        const qint64 delta = std::max<qint64>(0, amountArg(p, "p_delta_qty"));
        const qint64 before = integerAt(item, "quantity");
        Json patch{{"quantity", before + delta}};
        const std::optional<double> unitCost = costArg(p, "p_unit_cost");
        // A cost given with no units to add leaves the stored cost alone.
        if (unitCost && delta > 0) {
            const double unit = *unitCost;
            const double oldCost =
                item.value("cost_price", Json(0.0)).is_number() ? item["cost_price"].get<double>() : 0.0;
            // Stock below zero carries no weight in the average, though the new quantity is still
            // counted from the real one.
            const qint64 held = std::max<qint64>(before, 0);
            // Weighted average: 10 units at 2.0 plus 5 at 5.0 give (20 + 25) / 15 = 3.0. With
            // nothing in stock the new unit cost stands alone.
            patch["cost_price"] = held > 0 ? (held * oldCost + delta * unit) / double(held + delta) : unit;
        }
        const Json stored = ctx.update(QStringLiteral("inventory"), id, patch);
        return Json{{"quantity", stored.value("quantity", Json())},
                    {"cost_price", stored.value("cost_price", Json())},
                    {"updated_at", stored.value("updated_at", Json())}};
    }

    Json removeStock(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_item_id");
        const Json item = ctx.row(QStringLiteral("inventory"), id, "inventory item");
        const qint64 asked = std::max<qint64>(0, amountArg(p, "p_delta_qty"));
        const qint64 before = integerAt(item, "quantity");
        // Asking for 5 with 3 in stock removes 3. The answer reports that as actual_removed, which
        // movedByProgram later adds up when a job procedure finds this move.
        const qint64 removed = std::min(asked, std::max<qint64>(before, 0));
        Json patch{{"quantity", before - removed}};
        // costArg has already refused malformed input. A JSON number is then stored as it came, a
        // text as the number it holds.
        if (const std::optional<double> cost = costArg(p, "p_new_cost"))
            patch["cost_price"] = p["p_new_cost"].is_number() ? p["p_new_cost"] : Json(*cost);
        const Json stored = ctx.update(QStringLiteral("inventory"), id, patch);
        return Json{{"quantity", stored.value("quantity", Json())},
                    {"cost_price", stored.value("cost_price", Json())},
                    {"updated_at", stored.value("updated_at", Json())},
                    {"actual_removed", removed}};
    }

    // In both of these statuses a job has its items out of stock, so going between them moves
    // nothing. The comparison is exact, and callers pass the status in upper case.
    static bool started(const QString& status) {
        return status == QLatin1String("ACTIVE") || status == QLatin1String("DONE");
    }

    // Takes the used items out of stock; answers the deducted list. `entries`: the list
    // entries per item (the program moves each entry on its own).
    Json deduct(const Ctx& ctx, const QMap<QString, qint64>& wanted, const QMap<QString, QList<qint64>>& entries,
                Json& inventory) const {
        Json deducted = Json::array();
        for (auto it = wanted.begin(); it != wanted.end(); ++it) {
            // Without entries for the item, its whole amount counts as one entry.
            const QList<qint64> asked = entries.value(it.key(), {it.value()});
            // The program took these units already. They are recorded as deducted, but stock stays
            // untouched and the item does not appear in the inventory list.
            if (const auto taken = movedByProgram(ctx, it.key(), int(asked.size()), false)) {
                deducted.push_back(Json{{"id", it.key().toStdString()}, {"qty", *taken}});
                continue;
            }
            qint64 moved = 0;
            const Json entry = moveStock(ctx, it.key(), -it.value(), "deduct", &moved);
            // An item that no longer exists is left out of the deducted list too.
            if (entry.is_null()) continue;
            inventory.push_back(entry);
            // Records what was taken, not what was wanted: wanting 5 with 3 in stock gives 3, so a
            // later restore returns no more than that.
            deducted.push_back(Json{{"id", it.key().toStdString()}, {"qty", moved}});
            coverProgramMoves(ctx, it.key(), asked, false, moved);
        }
        return deducted;
    }

    void restore(const Ctx& ctx, const QMap<QString, qint64>& held, Json& inventory) const {
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it.value() <= 0) continue;
            // The program has already given this item back; adding it again would count the units
            // twice.
            if (movedByProgram(ctx, it.key(), 0, true)) continue;
            qint64 moved = 0;
            const Json entry = moveStock(ctx, it.key(), it.value(), "restore", &moved);
            if (!entry.is_null()) inventory.push_back(entry);
            // Only the addition is marked as done, since no removal entries are passed.
            coverProgramMoves(ctx, it.key(), {}, true, 0);
        }
    }

    Json changeStatus(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_job_id");
        const Json job = ctx.row(QStringLiteral("jobs"), id, "job");
        // Compared in upper case, so a job stored as "active" counts as started.
        const QString from = text(job, "status").toUpper();
        const QString to = text(p, "p_new_status").trimmed().toUpper();
        if (to.isEmpty()) throw RestFailure(400, QStringLiteral("22023"), QStringLiteral("p_new_status is required"));
        Json inventory = Json::array();
        Json patch{{"status", to.toStdString()}};
        // Only a job whose items are not out yet takes them, so setting ACTIVE again deducts
        // nothing more.
        if (!started(from) && to == QLatin1String("ACTIVE")) {
            const Json used = listOf(job.value("used_items", Json()));
            patch["deducted_amounts"] = deduct(ctx, unitsById(used, "quantity"), entriesOf(used), inventory);
        } else if (started(from) && (to == QLatin1String("PENDING") || to == QLatin1String("CANCEL"))) {
            // Gives back the recorded deductions, not the used items, because stock may have
            // covered only part of those.
            restore(ctx, unitsById(listOf(job.value("deducted_amounts", Json())), "qty"), inventory);
            // The units are back in stock, so the job no longer holds any.
            patch["deducted_amounts"] = nullptr;
        }
        // Reaching DONE stamps the time, and leaving DONE or CANCEL for another status clears it.
        // DONE to ACTIVE thus moves no stock and only empties the date.
        if (to == QLatin1String("DONE"))
            patch["completed_date"] =
                backend_.nowMicros() ? formatInstantMicros(backend_.nowMicros()).toStdString() : "";
        else if (from == QLatin1String("DONE") || from == QLatin1String("CANCEL"))
            patch["completed_date"] = nullptr;
        // Written after the stock moves, because the patch carries the amounts they really came
        // to.
        const Json stored = ctx.update(QStringLiteral("jobs"), id, patch);
        return answer(stored, inventory);
    }

    Json adjust(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_job_id");
        const Json job = ctx.row(QStringLiteral("jobs"), id, "job");
        // A missing list and a null both empty the job's used items.
        const Json used = p.contains("p_new_used_items") ? p["p_new_used_items"] : Json();
        Json patch{{"used_items", used.is_null() ? Json::array() : used}};
        Json inventory = Json::array();
        // A job that has not started holds no stock, so only its list changes.
        if (started(text(job, "status").toUpper())) {
            const QMap<QString, qint64> wanted = unitsById(listOf(used), "quantity");
            QMap<QString, qint64> held = unitsById(listOf(job.value("deducted_amounts", Json())), "qty");
            const QMap<QString, QList<qint64>> entries = entriesOf(listOf(used));
            QMap<QString, qint64> more, back;
            // Takes in items of both the old and the new list; one dropped from the new list has a
            // wanted amount of 0 and is given back in full.
            QSet<QString> ids(wanted.keyBegin(), wanted.keyEnd());
            for (auto it = held.keyBegin(); it != held.keyEnd(); ++it) ids.insert(*it);
            QSet<QString> settled;
            for (const QString& item : ids) {
                // The program gave the old amount back and took the new one itself.
                if (const auto taken = movedByProgram(ctx, item, int(entries.value(item).size()), true)) {
                    // The program's count replaces the old held amount instead of adding to it,
                    // and the item is kept out of the steps below.
                    held[item] = *taken;
                    settled.insert(item);
                    continue;
                }
                // Only the difference moves: 2 held and 5 wanted takes 3 more, while 4 held and
                // none wanted gives 4 back.
                const qint64 diff = wanted.value(item) - held.value(item);
                if (diff > 0)
                    more[item] = diff;
                else if (diff < 0)
                    back[item] = -diff;
            }
            // Without an operation id, restore and deduct neither look up nor record the program's
            // moves. What they move here is just a difference, while the program's ids stand for
            // whole amounts; those are recorded once below.
            const Ctx plain{ctx.backend, ctx.caller, QString()};
            restore(plain, back, inventory);
            for (auto it = back.begin(); it != back.end(); ++it) held[it.key()] -= it.value();
            const Json taken = deduct(plain, more, {}, inventory);
            // Adds what stock really gave: 2 held, 3 more wanted and 1 in stock leaves 3 held.
            for (const Json& t : taken) held[text(t, "id")] += integerAt(t, "qty");
            // Runs once held is final, so that the kept removals share out the full amount the job
            // now holds.
            for (const QString& item : ids)
                if (!settled.contains(item)) coverProgramMoves(ctx, item, entries.value(item), true, held.value(item));
            Json list = Json::array();
            // Items whose units all went back drop out of the stored list.
            for (auto it = held.begin(); it != held.end(); ++it)
                if (it.value() > 0) list.push_back(Json{{"id", it.key().toStdString()}, {"qty", it.value()}});
            patch["deducted_amounts"] = list;
        }
        const Json stored = ctx.update(QStringLiteral("jobs"), id, patch);
        return answer(stored, inventory);
    }

    Json restoreForJob(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_job_id");
        // Read only to fail when the job is not there; the row itself is not used.
        ctx.row(QStringLiteral("jobs"), id, "job");
        const Json items = p.contains("p_items") ? listOf(p["p_items"]) : Json::array();
        QMap<QString, qint64> held;
        for (const Json& e : items) {
            const QString item = text(e, "id");
            // Accepts entries of a deducted list as well as of a used-items list; "qty" wins when
            // both are present.
            if (!item.isEmpty()) held[item] += e.contains("qty") ? integerAt(e, "qty") : integerAt(e, "quantity");
        }
        Json inventory = Json::array();
        restore(ctx, held, inventory);
        return Json{{"inventory", inventory}};
    }

private:
    // The inventory list holds just the items this call moved itself, not those the program had
    // already moved.
    Json answer(const Json& job, const Json& inventory) const {
        return Json{{"job", job},
                    {"inventory", inventory},
                    {"inventory_updated_at", formatInstantMicros(backend_.nowMicros()).toStdString()}};
    }

    DevBackend& backend_;
};

}  // namespace

void registerSyncProcedures(DevBackend& backend) {
    // Has to exist before a procedure runs, as each lookup by operation id reads it. An existing
    // table keeps its answers.
    backend.db().exec(
        "CREATE TABLE IF NOT EXISTS dev_rpc_ops (user_id TEXT NOT NULL, name TEXT NOT NULL, op_id TEXT NOT NULL, "
        "answer TEXT NOT NULL, PRIMARY KEY (user_id, name, op_id))");
    // Each registered handler holds a share, which keeps the object alive after this function
    // returns.
    auto procs = std::make_shared<Procedures>(backend);
    auto wrap = [&backend, procs](const char* name, Json (Procedures::*fn)(const Ctx&, const Json&), bool once) {
        const QString n = QString::fromLatin1(name);
        backend.registerRpc(n, [procs, fn, n, once](RpcContext& rpc, const Json& params) -> Json {
            // Anonymous callers and the service role are refused alike: kept answers are filed
            // under a user id, and isUser asks for one.
            if (!rpc.caller.isUser())
                throw RestFailure(401, QStringLiteral("42501"), QStringLiteral("permission denied for function ") + n);
            const Ctx ctx{rpc.backend, rpc.caller, text(params, "p_op_id")};
            if (!once) return ((*procs).*fn)(ctx, params);
            return procs->once(rpc.caller, n, params, [&] { return ((*procs).*fn)(ctx, params); });
        });
    };
    wrap("add_stock_to_inventory", &Procedures::addStock, true);
    wrap("remove_stock_from_inventory", &Procedures::removeStock, true);
    wrap("change_job_status", &Procedures::changeStatus, true);
    wrap("adjust_job_inventory", &Procedures::adjust, true);
    // Not wrapped in once, but restore still uses the operation id: a second call with the same id
    // finds its additions recorded, skips those items and answers with an empty inventory list.
    wrap("restore_inventory_for_job", &Procedures::restoreForJob, false);
}

}  // namespace qw::dev
