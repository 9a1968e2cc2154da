#pragma once
// The job repository over a real temporary database and the in-process
// stand-in backend with its stock procedures, the sync engine wired to both
// with connectivity under the test's control; stock items and jobs written on
// the device and on the backend alike.
#include "core/errors.h"
#include "core/keyed_lock.h"
#include "data/queries/jobs_dao.h"
#include "features/jobs/job_repo.h"
#include "sync/sync_fixture.h"

#include <QStringList>
#include <functional>
#include <stdexcept>

namespace qw::jobtest {

using synctest::await;

class JobRepoTest : public synctest::SyncFixture {
public:
    void SetUp() override {
        SyncFixture::SetUp();
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        repo = std::make_unique<JobRepo>(d);
        repo->setSyncEngine(&engine());
        engine().hooks().notifyLowStock = [this](QString name, qint64 quantity) -> QCoro::Task<void> {
            notices << name + QLatin1Char('=') + QString::number(quantity);
            co_return;
        };
    }
    void TearDown() override {
        repo.reset();
        SyncFixture::TearDown();
    }

    // A stock item on the device (synced) and, unless told, the same on the backend.
    void item(const QString& id, qint64 quantity, qint64 critical = 0, bool onServer = true) {
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, critical_quantity, updated_at, "
             "is_synced) VALUES (?, ?, ?, ?, 1.0, ?, '2026-01-01T00:00:00.000000Z', 1)",
             {id, userId, QStringLiteral("Item ") + id, quantity, critical});
        if (!onServer) return;
        serverInsert("inventory", Json{{"id", id.toStdString()},
                                       {"user_id", userId.toStdString()},
                                       {"name", ("Item " + id).toStdString()},
                                       {"quantity", quantity},
                                       {"cost_price", 1.0},
                                       {"critical_quantity", critical}});
    }

    // A job on the device (synced, with the backend's stamp) and on the backend.
    // `fields` lays its keys over a plain PENDING job.
    void job(const QString& id, Json fields = Json::object(), bool onServer = true) {
        Json row = Json::object();
        row["id"] = id.toStdString();
        row["user_id"] = userId.toStdString();
        row["title"] = "Door";
        row["status"] = "PENDING";
        row["scheduled_date"] = "2026-02-01T09:00:00.000000Z";
        for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
        if (onServer) {
            serverInsert("jobs", row);
            row["updated_at"] = (*serverRow("jobs", id))["updated_at"];
        }
        await(db->dao<JobsDao>().upsert(JobRepo::rowFromMap(row, onServer)));
    }

    static Json usedItems(std::initializer_list<std::pair<const char*, qint64>> items) {
        Json list = Json::array();
        for (const auto& [id, quantity] : items)
            list.push_back(Json{{"id", id},
                                {"name", std::string("Item ") + id},
                                {"quantity", quantity},
                                {"cost_per_item", 1.0},
                                {"price", 2.0}});
        return list;
    }
    static Json deducted(std::initializer_list<std::pair<const char*, qint64>> items) {
        Json list = Json::array();
        for (const auto& [id, qty] : items) list.push_back(Json{{"id", id}, {"qty", qty}});
        return list;
    }

    qint64 stock(const QString& id) {
        return query("SELECT quantity FROM inventory WHERE id = ?", {id}).value(0, u"quantity").toInteger();
    }
    qint64 serverStock(const QString& id) { return (*serverRow("inventory", id))["quantity"].get<qint64>(); }
    SqlResult jobRow(const QString& id) { return query("SELECT * FROM jobs WHERE id = ?", {id}); }
    // The local job's recorded deduction as stored ("<null>" for none).
    QString deductedText(const QString& id) {
        const SqlValue v = jobRow(id).value(0, u"deducted_amounts");
        return v.isNull() ? QStringLiteral("<null>") : v.toText();
    }
    SqlResult history(const QString& jobId) {
        return query("SELECT * FROM job_history WHERE job_id = ? ORDER BY rowid", {jobId});
    }
    SqlResult stockHistory(const QString& itemId) {
        return query("SELECT * FROM inventory_history WHERE item_id = ? ORDER BY rowid", {itemId});
    }
    // "operation table/record" of every queued operation, in queue order.
    QStringList queuedOps() {
        QStringList out;
        for (const SyncQueueTableData& r : queue())
            out << r.operation + QLatin1Char(' ') + r.tableName_ + QLatin1Char('/') + r.recordId;
        return out;
    }
    std::optional<SyncQueueTableData> queued(const QString& operation, const QString& recordId) {
        for (const SyncQueueTableData& r : queue())
            if (r.operation == operation && r.recordId == recordId) return r;
        return std::nullopt;
    }
    // The payload of a queued operation; null (and a failure) when none is queued.
    Json queuedPayload(const QString& operation, const QString& recordId) {
        const std::optional<SyncQueueTableData> row = queued(operation, recordId);
        if (!row) {
            ADD_FAILURE() << "nothing queued: " << operation.toStdString() << " " << recordId.toStdString();
            return Json();
        }
        return payloadOf(*row);
    }
    // The error text of a task, "" when it succeeded.
    template <class Task> QString failureOf(Task task) {
        try {
            await(std::move(task));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    std::unique_ptr<JobRepo> repo;
    QStringList notices;
};

}  // namespace qw::jobtest
