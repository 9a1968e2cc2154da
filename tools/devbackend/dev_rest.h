#pragma once
// The stand-in's table store: rows kept in memory, written through to SQLite,
// answering the REST dialect of the hosted backend (filters, order, ranges,
// Prefer headers, single-object reads) with owner scoping per table.
#include "dev_crypto.h"
#include "dev_sqlite.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace qw::dev {

// An error answered in the REST error body shape.
struct RestFailure : std::runtime_error {
    RestFailure(int status, QString code, QString message, QString details = {}, QString hint = {});
    int status;
    QString code;
    QString message;
    QString details;
    QString hint;
    QByteArray body() const;
};

struct Caller {
    QString role;  // "anon", "authenticated" or "service_role"
    QString userId;
    bool isService() const { return role == QLatin1String("service_role"); }
    bool isUser() const { return role == QLatin1String("authenticated") && !userId.isEmpty(); }
};

struct UniqueSpec {
    QString name;
    QStringList columns;
    // Of these columns only the UTC calendar day counts (a unique index on `col::date`).
    QStringList dayColumns = {};
};

// A column naming a row of another table by its `id`, as a foreign key does: a row naming
// one that is not there is refused (a null names none).
struct ForeignKeySpec {
    QString name;
    QString column;
    QString parentTable;
};

struct TableSpec {
    QString name;
    QStringList primaryKey{QStringLiteral("id")};
    // Rows belong to the user named in this column; empty = not owned.
    QString ownerColumn = QStringLiteral("user_id");
    bool publicRead = false;   // every caller may read (owner column ignored for reads)
    bool readOnly = false;     // only the service role writes
    bool serviceOnly = false;  // only the service role reads or writes (procedures write with it)
    bool insertOnly = false;   // users add their own rows and read, change or remove none
    bool stampUpdatedAt = true;
    bool stampCreatedAt = true;
    bool recordNo = false;  // per-owner running number in `record_no` on insert
    // What administrators may do beyond the rules above: read every row, or read, change and
    // remove every row. Their inserts keep the rules above.
    enum class AdminAccess { none, read, all };
    AdminAccess adminAccess = AdminAccess::none;
    QList<UniqueSpec> uniques;
    QList<ForeignKeySpec> foreignKeys;
    // Runs once every other check of an insert has passed, with the rows it is about to add
    // (not those it updates); a RestFailure refuses the whole insert, as a trigger would.
    std::function<void(const Caller& caller, const std::vector<const Json*>& newRows)> beforeInsert;
    // Fills columns of a user's new row from the caller, after the owner check.
    std::function<void(const Caller& caller, Json& row)> fillFromCaller;
};

struct RowChange {
    QString table;
    QString type;  // INSERT, UPDATE, DELETE
    Json record;
    Json oldRecord;
    QString commitTimestamp;
};

// One parsed filter condition (a leaf or an and/or group).
struct Condition {
    enum class Kind { leaf, all, any };
    Kind kind = Kind::leaf;
    bool negate = false;
    QString column;
    QString op;
    QString value;
    QStringList list;  // for `in`
    std::vector<Condition> children;
};

struct OrderTerm {
    QString column;
    bool ascending = true;
    std::optional<bool> nullsFirst;
};

struct ParsedQuery {
    std::vector<Condition> conditions;  // all must hold
    QStringList select;                 // empty = all columns
    std::vector<OrderTerm> order;
    std::optional<qint64> limit;
    qint64 offset = 0;
    QStringList onConflict;
};

using QueryItems = QList<QPair<QString, QString>>;

// Splits a raw (percent-encoded) query string into decoded pairs.
QueryItems parseQueryString(const QByteArray& encodedQuery);
// Parses the REST query parameters; throws RestFailure (PGRST100) on bad syntax.
ParsedQuery parseRestQuery(const QueryItems& items);
bool matches(const Condition& c, const Json& row);
bool matchesAll(const std::vector<Condition>& cs, const Json& row);
// Micro-seconds since the epoch of an ISO-8601 date or time text.
std::optional<qint64> parseInstantMicros(const QString& text);
QString formatInstantMicros(qint64 micros);

struct RestRequest {
    QString method;  // GET, HEAD, POST, PATCH, DELETE
    QString table;
    QueryItems query;
    QMap<QString, QString> headers;  // lower-case names
    QByteArray body;
};

struct RestResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class DevRestStore {
public:
    DevRestStore(DevDb& db, std::function<qint64()> nowMicros);

    void registerTable(const TableSpec& spec);
    const TableSpec* spec(const QString& table) const;
    QStringList tableNames() const;

    RestResponse handle(const RestRequest& request, const Caller& caller);

    // Tells whether a user is an administrator (no administrators until set).
    void setAdminCheck(std::function<bool(const QString& userId)> check) { adminCheck_ = std::move(check); }
    // Refuses a row whose text id is no UUID, as the real server's uuid columns do.
    void setUuidIdsOnly(bool on) { uuidIdsOnly_ = on; }
    // Whether the caller may read this row of the table (realtime delivery asks too).
    bool canRead(const QString& table, const Json& row, const Caller& caller) const;

    // Direct access for remote procedures and tests (same rules as REST).
    std::vector<Json> select(const QString& table, const Caller& caller, const std::vector<Condition>& where = {});
    std::vector<Json> insert(const QString& table, const Caller& caller, Json rows, bool upsert = false,
                             bool ignoreDuplicates = false, QStringList onConflict = {});
    std::vector<Json> update(const QString& table, const Caller& caller, const std::vector<Condition>& where,
                             Json patch);
    std::vector<Json> remove(const QString& table, const Caller& caller, const std::vector<Condition>& where);

    // Runs `work` as one transaction: when it throws, every table is as it was before and no
    // subscriber hears of what it had changed, as when a procedure fails on a real server.
    // Inside another such run it joins that one.
    Json allOrNothing(const std::function<Json()>& work);

    std::function<void(const RowChange&)> onChange;

private:
    struct Table {
        TableSpec spec;
        std::map<qint64, Json> rows;  // by insertion sequence
        qint64 nextSeq = 1;
        // index name ("pkey" or unique name) -> key -> seq
        std::unordered_map<std::string, std::unordered_map<std::string, qint64>> indexes;
        std::unordered_map<std::string, qint64> maxRecordNo;  // owner -> highest number
        // Rows by `id` in the order a read sorted by id gives, so that a keyset page seeks
        // instead of sorting the table. Only used while every id is plain text: an id that
        // is missing, not text or reads as a time sorts otherwise.
        struct IdLess {
            bool operator()(const QString& a, const QString& b) const { return a.compare(b) < 0; }
        };
        std::map<QString, qint64, IdLess> byId;
        qint64 unorderedIds = 0;
    };

    Table& table(const QString& name);
    enum class Use { read, write };
    // Whether the caller is an administrator whom the table lets do `use` on every row.
    bool adminCovers(const Table& t, const Caller& caller, Use use) const;
    bool visible(const Table& t, const Json& row, const Caller& caller, bool adminCovered = false) const;
    void checkWritable(const Table& t, const Caller& caller, bool inserting) const;
    std::vector<qint64> matchingSeqs(const Table& t, const Caller& caller, const std::vector<Condition>& where,
                                     Use use) const;
    // The readable rows matching `where` in id order, at most `wanted` of them, read from
    // `byId` within the range the id filters allow.
    std::vector<qint64> seqsById(const Table& t, const Caller& caller, const std::vector<Condition>& where,
                                 std::optional<qint64> wanted) const;
    static std::optional<std::string> indexKey(const Json& row, const QStringList& columns,
                                               const QStringList& dayColumns = {});
    void indexRow(Table& t, qint64 seq, const Json& row);
    void unindexRow(Table& t, qint64 seq, const Json& row);
    void persist(const Table& t, qint64 seq);
    void unpersist(const Table& t, qint64 seq);
    void emitChange(const QString& table, const QString& type, const Json& rec, const Json& old);
    // Keeps the table as it is now, once per allOrNothing run, before its first write.
    void saveForUndo(const Table& t);
    QString nowText() const;
    void checkStale(const Table& t, const Json& stored, const Json& expected) const;
    void checkOwnerValue(const Table& t, Json& row, const Caller& caller, bool fillMissing) const;
    // Refuses a row whose foreign keys name rows that are not there (whoever may read them).
    void checkParents(const Table& t, const Json& row) const;

    DevDb& db_;
    std::function<qint64()> nowMicros_;
    std::function<bool(const QString&)> adminCheck_;
    bool uuidIdsOnly_ = false;
    std::map<QString, Table> tables_;
    std::map<QString, std::vector<std::pair<qint64, Json>>> stored_;  // rows of unregistered tables
    struct Undo {
        std::map<QString, Table> saved;
        std::vector<RowChange> changes;  // told once the run has succeeded
    };
    Undo* undo_ = nullptr;
};

}  // namespace qw::dev
