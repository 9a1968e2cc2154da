#pragma once
// The local cache of the user's settings row (table user_settings_cache), as
// the settings service needs it: read the user's row, store a whole row, and
// follow the row as it changes.
#include "core/json_fwd.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class AppDatabase;

// A cache row: the columns of user_settings_cache by name. JSON columns hold
// their JSON text, flags hold true/false, absent nullable columns hold null.
using SettingsCacheRow = Json;

class SettingsCacheStore {
public:
    virtual ~SettingsCacheStore() = default;
    // The user's row with the latest updated_at, or none.
    virtual QCoro::Task<std::optional<SettingsCacheRow>> rowForUser(QString userId) = 0;
    // Stores a whole row as the user's row (insert or replace), keeping the id
    // of the user's existing row.
    virtual QCoro::Task<void> upsert(SettingsCacheRow row) = 0;

    // A running watch; destroying it stops the deliveries.
    class Watch {
    public:
        virtual ~Watch() = default;
    };
    using RowHandler = std::function<void(std::optional<SettingsCacheRow>)>;
    using ErrorHandler = std::function<void(const QString&)>;
    // The user's row (none when there is none) when the watch starts and again
    // after each change of the table. A failed read goes to onError (when the
    // store can report one) and the watch continues.
    virtual std::unique_ptr<Watch> watchRowForUser(QString userId, RowHandler onRow, ErrorHandler onError) = 0;
};

// The store over the local database's access object for the table.
class SqlSettingsCacheStore : public SettingsCacheStore {
public:
    explicit SqlSettingsCacheStore(AppDatabase& db) : db_(db) {}
    QCoro::Task<std::optional<SettingsCacheRow>> rowForUser(QString userId) override;
    QCoro::Task<void> upsert(SettingsCacheRow row) override;
    std::unique_ptr<Watch> watchRowForUser(QString userId, RowHandler onRow, ErrorHandler onError) override;

    // The columns in table order, with the kind each holds.
    enum class Kind { text, nullableText, flag };
    struct Column {
        const char* name;
        Kind kind;
    };
    static const std::vector<Column>& columns();

private:
    AppDatabase& db_;
};

}  // namespace qw
