/*
 * Translates between the local settings table and JSON rows keyed by column name. One column list
 * drives both directions: its kind decides whether a value travels as a flag or as text. Reads and
 * watch deliveries go through the same conversion, so a watcher gets rows of the same form as a
 * direct read. Writes convert the keys present in the row and hand them to the table's access
 * object.
 */
#include "settings/settings_cache_store.h"

#include "core/json.h"

#include "data/app_database.h"
#include "data/tables/cache_daos.h"

namespace qw {

namespace {

std::optional<SettingsCacheRow> rowOf(const ColumnMap& columns) {
    Json row = Json::object();
    for (const auto& c : SqlSettingsCacheStore::columns()) {
        const SqlValue v = columns.value(QString::fromLatin1(c.name));
        if (v.isNull())
            row[c.name] = nullptr;
        else if (c.kind == SqlSettingsCacheStore::Kind::flag)
            row[c.name] = v.toBool();
        else
            row[c.name] = v.toText().toStdString();
    }
    return row;
}

std::optional<SettingsCacheRow> rowOf(const std::optional<UserSettingsCacheTableData>& data) {
    if (!data) return std::nullopt;
    return rowOf(data->toColumns());
}

// Fits a JSON value to its column. A flag accepts a boolean or a number, where 0 is false and any
// other number true; other kinds become false. In a text column a string is stored as it is, and
// anything else as its JSON text, so the list [5,20] becomes "[5,20]".
SqlValue sqlOf(const Json& v, SqlSettingsCacheStore::Kind kind) {
    if (v.is_null()) return SqlValue();
    if (kind == SqlSettingsCacheStore::Kind::flag) {
        if (v.is_boolean()) return SqlValue(v.get<bool>());
        if (v.is_number()) return SqlValue(v.get<double>() != 0);
        return SqlValue(false);
    }
    if (v.is_string()) return SqlValue(QString::fromStdString(v.get<std::string>()));
    return SqlValue(QString::fromStdString(v.dump()));
}

// Owns the database watch, so destroying the handle given to the caller destroys the sender and
// ends the deliveries.
class DaoWatch : public SettingsCacheStore::Watch {
public:
    std::unique_ptr<UserSettingsWatch> watch;
};

}  // namespace

// A column has to be listed here to be read or written at all: rowOf and upsert both walk this
// list and ignore other keys.
const std::vector<SqlSettingsCacheStore::Column>& SqlSettingsCacheStore::columns() {
    using K = Kind;
    static const std::vector<Column> list = {
        {"id", K::text},
        {"user_id", K::text},
        {"full_name", K::nullableText},
        {"currency", K::text},
        {"currency_symbol", K::text},
        {"tax_mode", K::text},
        {"purchase_basis", K::text},
        {"language", K::text},
        {"theme_mode", K::text},
        {"date_format", K::text},
        {"time_format", K::text},
        {"notifications_enabled", K::flag},
        {"show_tutorials", K::flag},
        {"ai_assistant_enabled", K::flag},
        {"wake_word_enabled", K::flag},
        {"vault_categories", K::text},
        {"tax_rates", K::text},
        {"quick_job_titles", K::text},
        {"vehicle_makes", K::text},
        {"property_types", K::text},
        {"inventory_structure", K::text},
        {"inventory_structure_order", K::text},
        {"key_types", K::text},
        {"immobilizer_types", K::text},
        {"invoice_settings", K::text},
        {"onboarding", K::text},
        {"default_phone_country_code", K::text},
        {"created_at", K::nullableText},
        {"updated_at", K::nullableText},
        {"local_updated_at", K::nullableText},
        {"is_synced", K::flag},
    };
    return list;
}

QCoro::Task<std::optional<SettingsCacheRow>> SqlSettingsCacheStore::rowForUser(QString userId) {
    const auto data = co_await db_.dao<UserSettingsCacheDao>().getForUser(userId);
    co_return rowOf(data);
}

QCoro::Task<void> SqlSettingsCacheStore::upsert(SettingsCacheRow row) {
    ColumnMap columns;
    for (const auto& c : SqlSettingsCacheStore::columns()) {
        // A key that is absent and a key that holds null differ: the first is left out of the
        // write, the second is passed on as an SQL null.
        const auto it = row.find(c.name);
        if (it == row.end()) continue;  // the column's default applies
        columns.insert(QString::fromLatin1(c.name), sqlOf(*it, c.kind));
    }
    const auto companion = UserSettingsCacheTableCompanion::fromColumns(columns);
    co_await db_.dao<UserSettingsCacheDao>().upsert(companion);
}

std::unique_ptr<SettingsCacheStore::Watch> SqlSettingsCacheStore::watchRowForUser(QString userId, RowHandler onRow,
                                                                                  ErrorHandler) {
    auto w = std::make_unique<DaoWatch>();
    w->watch = db_.dao<UserSettingsCacheDao>().watchForUser(userId);
    UserSettingsWatch* watch = w->watch.get();
    // The watch is both sender and context object, so the connection ends with it and the captured
    // raw pointer is not used afterwards. The error handler is not used by this store.
    QObject::connect(watch, &UserSettingsWatch::rowChanged, watch, [watch, onRow] { onRow(rowOf(watch->current())); });
    return w;
}

}  // namespace qw
