#pragma once
// A minimal SQLite wrapper for the stand-in's own files (users, rows, objects).
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qw::dev {

class DevDb {
public:
    DevDb() = default;
    ~DevDb();
    DevDb(const DevDb&) = delete;
    DevDb& operator=(const DevDb&) = delete;

    void open(const QString& path);  // throws std::runtime_error
    void exec(const QString& sql);
    // Runs one statement with bound parameters; calls `row` per result row.
    using Row = std::vector<QVariant>;
    void run(const QString& sql, const std::vector<QVariant>& params, const std::function<void(const Row&)>& row = {});
    std::vector<Row> query(const QString& sql, const std::vector<QVariant>& params = {});
    int changes() const;

    // RAII transaction: commits unless rolled back or destroyed by an exception.
    class Tx {
    public:
        explicit Tx(DevDb& db);
        ~Tx();
        void commit();

    private:
        DevDb& db_;
        bool done_ = false;
        int exceptions_;
    };

private:
    sqlite3* db_ = nullptr;
};

}  // namespace qw::dev
