#include "dev_sync_procedures.h"

#include "dev_backend.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <memory>

namespace qw::dev {

namespace {

Condition idIs(const QString& id) {
    Condition c;
    c.column = QStringLiteral("id");
    c.op = QStringLiteral("eq");
    c.value = id;
    return c;
}

QString text(const Json& p, const char* key) {
    if (!p.is_object() || !p.contains(key)) return {};
    const Json& v = p[key];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number()) return QString::fromStdString(v.dump());
    return {};
}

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

// A list column may arrive as a JSON list or as its text.
Json listOf(const Json& v) {
    if (v.is_array()) return v;
    if (v.is_string()) {
        try {
            Json j = Json::parse(v.get<std::string>());
            if (j.is_array()) return j;
            if (j.is_object()) {  // {item id: quantity}
                Json out = Json::array();
                for (auto it = j.begin(); it != j.end(); ++it)
                    out.push_back(Json{{"id", it.key()}, {"qty", integer(it.value())}});
                return out;
            }
        } catch (...) {}
    }
    return Json::array();
}

// Units per item id of a used-items list ("quantity") or a deducted list ("qty").
QMap<QString, qint64> unitsById(const Json& list, const char* qtyKey) {
    QMap<QString, qint64> out;
    for (const Json& e : list) {
        const QString id = text(e, "id");
        if (!id.isEmpty()) out[id] += integerAt(e, qtyKey);
    }
    return out;
}

struct Ctx {
    DevBackend& backend;
    const Caller& caller;

    Json row(const QString& table, const QString& id, const char* missing) const {
        const auto rows = backend.store().select(table, caller, {idIs(id)});
        if (rows.empty())
            throw RestFailure(400, QStringLiteral("P0002"),
                              QString::fromLatin1(missing) + QStringLiteral(" not found: ") + id);
        return rows.front();
    }
    Json update(const QString& table, const QString& id, Json patch) const {
        const auto rows = backend.store().update(table, caller, {idIs(id)}, std::move(patch));
        return rows.empty() ? Json() : rows.front();
    }
};

// Moves `delta` units (negative: take) of one item; taking never goes below
// zero. Answers the entry of the procedures' inventory list.
Json moveStock(const Ctx& ctx, const QString& itemId, qint64 delta, const char* kind, qint64* moved) {
    const auto rows = ctx.backend.store().select(QStringLiteral("inventory"), ctx.caller, {idIs(itemId)});
    if (rows.empty()) {
        *moved = 0;
        return Json();
    }
    const Json item = rows.front();
    const qint64 previous = integerAt(item, "quantity");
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

class Procedures {
public:
    explicit Procedures(DevBackend& b) : backend_(b) {}

    // The answer of an operation id seen before, or the fresh one.
    Json once(const Caller& caller, const QString& name, const Json& params, const std::function<Json()>& run) {
        const QString opId = text(params, "p_op_id");
        const QString key = caller.userId + QLatin1Char('|') + name + QLatin1Char('|') + opId;
        if (!opId.isEmpty()) {
            const auto it = done_.constFind(key);
            if (it != done_.constEnd()) return *it;
        }
        Json answer = run();
        if (!opId.isEmpty()) done_.insert(key, answer);
        return answer;
    }

    Json addStock(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_item_id");
        const Json item = ctx.row(QStringLiteral("inventory"), id, "inventory item");
        const qint64 delta = std::max<qint64>(0, integerAt(p, "p_delta_qty"));
        const qint64 before = integerAt(item, "quantity");
        Json patch{{"quantity", before + delta}};
        if (p.contains("p_unit_cost") && p["p_unit_cost"].is_number() && delta > 0) {
            const double unit = p["p_unit_cost"].get<double>();
            const double oldCost =
                item.value("cost_price", Json(0.0)).is_number() ? item["cost_price"].get<double>() : 0.0;
            const qint64 held = std::max<qint64>(before, 0);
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
        const qint64 asked = std::max<qint64>(0, integerAt(p, "p_delta_qty"));
        const qint64 before = integerAt(item, "quantity");
        const qint64 removed = std::min(asked, std::max<qint64>(before, 0));
        Json patch{{"quantity", before - removed}};
        if (p.contains("p_new_cost") && p["p_new_cost"].is_number()) patch["cost_price"] = p["p_new_cost"];
        const Json stored = ctx.update(QStringLiteral("inventory"), id, patch);
        return Json{{"quantity", stored.value("quantity", Json())},
                    {"cost_price", stored.value("cost_price", Json())},
                    {"updated_at", stored.value("updated_at", Json())},
                    {"actual_removed", removed}};
    }

    static bool started(const QString& status) {
        return status == QLatin1String("ACTIVE") || status == QLatin1String("DONE");
    }

    // Takes the used items out of stock; answers the deducted list.
    static Json deduct(const Ctx& ctx, const QMap<QString, qint64>& wanted, Json& inventory) {
        Json deducted = Json::array();
        for (auto it = wanted.begin(); it != wanted.end(); ++it) {
            qint64 moved = 0;
            const Json entry = moveStock(ctx, it.key(), -it.value(), "deduct", &moved);
            if (entry.is_null()) continue;
            inventory.push_back(entry);
            deducted.push_back(Json{{"id", it.key().toStdString()}, {"qty", moved}});
        }
        return deducted;
    }

    static void restore(const Ctx& ctx, const QMap<QString, qint64>& held, Json& inventory) {
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it.value() <= 0) continue;
            qint64 moved = 0;
            const Json entry = moveStock(ctx, it.key(), it.value(), "restore", &moved);
            if (!entry.is_null()) inventory.push_back(entry);
        }
    }

    Json changeStatus(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_job_id");
        const Json job = ctx.row(QStringLiteral("jobs"), id, "job");
        const QString from = text(job, "status").toUpper();
        const QString to = text(p, "p_new_status").trimmed().toUpper();
        if (to.isEmpty()) throw RestFailure(400, QStringLiteral("22023"), QStringLiteral("p_new_status is required"));
        Json inventory = Json::array();
        Json patch{{"status", to.toStdString()}};
        if (!started(from) && to == QLatin1String("ACTIVE")) {
            patch["deducted_amounts"] =
                deduct(ctx, unitsById(listOf(job.value("used_items", Json())), "quantity"), inventory);
        } else if (started(from) && (to == QLatin1String("PENDING") || to == QLatin1String("CANCEL"))) {
            restore(ctx, unitsById(listOf(job.value("deducted_amounts", Json())), "qty"), inventory);
            patch["deducted_amounts"] = nullptr;
        }
        if (to == QLatin1String("DONE"))
            patch["completed_date"] =
                backend_.nowMicros() ? formatInstantMicros(backend_.nowMicros()).toStdString() : "";
        else if (from == QLatin1String("DONE") || from == QLatin1String("CANCEL"))
            patch["completed_date"] = nullptr;
        const Json stored = ctx.update(QStringLiteral("jobs"), id, patch);
        return answer(stored, inventory);
    }

    Json adjust(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_job_id");
        const Json job = ctx.row(QStringLiteral("jobs"), id, "job");
        const Json used = p.contains("p_new_used_items") ? p["p_new_used_items"] : Json();
        Json patch{{"used_items", used.is_null() ? Json::array() : used}};
        Json inventory = Json::array();
        if (started(text(job, "status").toUpper())) {
            const QMap<QString, qint64> wanted = unitsById(listOf(used), "quantity");
            QMap<QString, qint64> held = unitsById(listOf(job.value("deducted_amounts", Json())), "qty");
            QMap<QString, qint64> more, back;
            QSet<QString> ids(wanted.keyBegin(), wanted.keyEnd());
            for (auto it = held.keyBegin(); it != held.keyEnd(); ++it) ids.insert(*it);
            for (const QString& item : ids) {
                const qint64 diff = wanted.value(item) - held.value(item);
                if (diff > 0)
                    more[item] = diff;
                else if (diff < 0)
                    back[item] = -diff;
            }
            restore(ctx, back, inventory);
            for (auto it = back.begin(); it != back.end(); ++it) held[it.key()] -= it.value();
            const Json taken = deduct(ctx, more, inventory);
            for (const Json& t : taken) held[text(t, "id")] += integerAt(t, "qty");
            Json list = Json::array();
            for (auto it = held.begin(); it != held.end(); ++it)
                if (it.value() > 0) list.push_back(Json{{"id", it.key().toStdString()}, {"qty", it.value()}});
            patch["deducted_amounts"] = list;
        }
        const Json stored = ctx.update(QStringLiteral("jobs"), id, patch);
        return answer(stored, inventory);
    }

    Json restoreForJob(const Ctx& ctx, const Json& p) {
        const QString id = text(p, "p_job_id");
        ctx.row(QStringLiteral("jobs"), id, "job");
        const Json items = p.contains("p_items") ? listOf(p["p_items"]) : Json::array();
        QMap<QString, qint64> held;
        for (const Json& e : items) {
            const QString item = text(e, "id");
            if (!item.isEmpty()) held[item] += e.contains("qty") ? integerAt(e, "qty") : integerAt(e, "quantity");
        }
        Json inventory = Json::array();
        restore(ctx, held, inventory);
        return Json{{"inventory", inventory}};
    }

private:
    Json answer(const Json& job, const Json& inventory) const {
        return Json{{"job", job},
                    {"inventory", inventory},
                    {"inventory_updated_at", formatInstantMicros(backend_.nowMicros()).toStdString()}};
    }

    DevBackend& backend_;
    QHash<QString, Json> done_;
};

}  // namespace

void registerSyncProcedures(DevBackend& backend) {
    auto procs = std::make_shared<Procedures>(backend);
    auto wrap = [&backend, procs](const char* name, Json (Procedures::*fn)(const Ctx&, const Json&), bool once) {
        const QString n = QString::fromLatin1(name);
        backend.registerRpc(n, [procs, fn, n, once](RpcContext& rpc, const Json& params) -> Json {
            if (!rpc.caller.isUser())
                throw RestFailure(401, QStringLiteral("42501"), QStringLiteral("permission denied for function ") + n);
            const Ctx ctx{rpc.backend, rpc.caller};
            if (!once) return ((*procs).*fn)(ctx, params);
            return procs->once(rpc.caller, n, params, [&] { return ((*procs).*fn)(ctx, params); });
        });
    };
    wrap("add_stock_to_inventory", &Procedures::addStock, true);
    wrap("remove_stock_from_inventory", &Procedures::removeStock, true);
    wrap("change_job_status", &Procedures::changeStatus, true);
    wrap("adjust_job_inventory", &Procedures::adjust, true);
    wrap("restore_inventory_for_job", &Procedures::restoreForJob, false);
}

}  // namespace qw::dev
