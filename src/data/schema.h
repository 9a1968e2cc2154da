#pragma once
// The one description of every local table. Each table is declared once, as a
// column list plus one QW_DECLARE_TABLE line; from it come the CREATE text, the
// column objects, the record class (...TableData), the partial-update class
// (...TableCompanion), the row reader and both column maps.
//
// How a table is declared (the sync tables in data/sync_tables.h are written
// exactly like this; a block comment, as a // line ending in a backslash would swallow the next):
/*
     #define QW_SYNC_META_COLUMNS(X) \
         X(tableName_, "table_name",   Text, NotNull, QW_NONE, QW_NONE) \
         X(lastSyncAt, "last_sync_at", Text, NotNull, QW_NONE, QW_NONE) \
         X(userId,     "user_id",      Text, NotNull, QW_NONE, QW_NONE)
     QW_DECLARE_TABLE(SyncMeta, "sync_meta", QW_SYNC_META_COLUMNS, WithRowid, "table_name", "user_id")
*/
// One X(...) per column, in declaration order:
//   X(field, "sql_name", Kind, Nullability, default, constraint)
//   - field:       record/partial-update field name (lowerCamelCase; table_name -> tableName_)
//   - "sql_name":  the column's SQL name
//   - Kind:        Text | Integer | Real | Boolean  (Boolean is INTEGER + CHECK ("col" IN (0, 1)))
//   - Nullability: NotNull | Nullable
//   - default:     the SQL literal exactly as written after DEFAULT ("'{}'", "5", "0.0", "1"), or QW_NONE
//   - constraint:  extra text appended verbatim ("PRIMARY KEY AUTOINCREMENT", "UNIQUE",
//                  "REFERENCES form_links (id)"), or QW_NONE. AUTOINCREMENT marks the auto-increment key.
// QW_DECLARE_TABLE(Prefix, "sql_name", COLUMNS, WithRowid|NoRowid, primary-key column names...)
//   generates Prefix##Table, Prefix##TableData, Prefix##TableCompanion and Prefix##TableSchema.
//   WithRowid gives the partial-update class its trailing `rowid` field (all tables but the two
//   auto-increment queues, which use NoRowid).
//
// What you get (T = Prefix##Table):
//   T(db, alias)                     table object; sqlName(), queryName(), columns(), primaryKey(),
//                                    one accessor per column (t.userId() -> const TableColumn&),
//                                    createStatement(), validateRow(companion, isInserting),
//                                    map(row, prefix), mapAll(result, prefix),
//                                    query(connection, sql, params, prefix) (worker side, no copies)
//   T::Data   (Prefix##TableData)    plain struct; optional<> exactly for nullable columns;
//                                    toString(), ==, qHash, toColumns(), toJson(), toCompanion(nullToAbsent)
//   T::Companion (Prefix##TableCompanion) aggregate of qw::Value<> fields (absent / present / present
//                                    null): C{.userId = "u1", .payload = std::nullopt};
//                                    toString(), == (by column map), qHash, toColumns(),
//                                    fromColumns(map) (present exactly for the map's keys),
//                                    fromMap / fromRowWithChanges / withRecordNo (declared for all,
//                                    defined only for the tables whose repositories build them),
//                                    validate(isInserting), visitPresent(f(columnIndex, value))
// A new table is then added to the registry in data/tables/table_registry.cpp.
#include "core/json.h"
#include "data/sql_connection.h"
#include "data/sql_result.h"
#include "data/sql_value.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace qw {

class AppDatabase;

enum class ColumnKind { Text, Integer, Real, Boolean };
enum class Nullability { NotNull, Nullable };

template <ColumnKind K> struct KindTypeOf;
template <> struct KindTypeOf<ColumnKind::Text> { using type = QString; };
template <> struct KindTypeOf<ColumnKind::Integer> { using type = qint64; };
template <> struct KindTypeOf<ColumnKind::Real> { using type = double; };
template <> struct KindTypeOf<ColumnKind::Boolean> { using type = bool; };
template <ColumnKind K> using KindType = typename KindTypeOf<K>::type;
template <ColumnKind K, Nullability N>
using FieldType = std::conditional_t<N == Nullability::Nullable, std::optional<KindType<K>>, KindType<K>>;

QString sqlTypeName(ColumnKind kind);

// Static description of one column (filled by the X-macro).
struct ColumnSpec {
    const char* sqlName;
    const char* fieldName;
    ColumnKind kind;
    bool nullable;
    const char* defaultSql;  // nullptr: no default
    const char* constraint;  // nullptr: none
};

// Static description of one table.
struct TableSpec {
    TableSpec(const char* sqlName, const char* classPrefix, std::vector<ColumnSpec> columns,
              std::vector<const char*> primaryKey, bool rowidField);

    QString sqlName;
    QString classPrefix;  // "SyncQueue" -> SyncQueueTable, SyncQueueTableData, ...
    std::vector<ColumnSpec> columns;
    QStringList columnNames;  // SQL names in declaration order
    QStringList fieldNames;
    QStringList primaryKey;
    bool rowidField;
    std::vector<char> requiredOnInsert;  // per column: NOT NULL, no default, not auto-increment

    int columnIndex(QStringView sqlName) const;
};

// A column object: the static description seen through one table object.
class TableColumn {
public:
    TableColumn(const ColumnSpec& spec, QString name, QString tableName)
        : spec_(&spec), name_(std::move(name)), tableName_(std::move(tableName)) {}

    const QString& name() const { return name_; }
    const QString& tableName() const { return tableName_; }  // alias when the table has one
    QString fieldName() const { return QString::fromLatin1(spec_->fieldName); }
    ColumnKind kind() const { return spec_->kind; }
    QString sqlType() const { return sqlTypeName(spec_->kind); }
    bool nullable() const { return spec_->nullable; }
    std::optional<QString> defaultSql() const;
    bool autoIncrement() const;
    bool requiredOnInsert() const { return !nullable() && !spec_->defaultSql && !autoIncrement(); }
    // "name" TYPE NOT NULL DEFAULT x constraint
    QString definitionSql() const;
    // "table"."column", for queries over aliased tables.
    QString qualifiedName() const;

private:
    const ColumnSpec* spec_;
    QString name_;
    QString tableName_;
};

// Field name -> failure message, in column order; empty when the row is acceptable.
class RowValidation {
public:
    void add(QString field, QString message) { entries_.emplace_back(std::move(field), std::move(message)); }
    bool isEmpty() const { return entries_.empty(); }
    int size() const { return int(entries_.size()); }
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
    std::optional<QString> messageFor(QStringView field) const;

    static QString nullMessage();
    static QString requiredMessage();

private:
    std::vector<std::pair<QString, QString>> entries_;
};

// Refusal of a write before any SQL runs.
class InvalidRowException : public AppException {
public:
    InvalidRowException(const QString& rowText, RowValidation validation);
    const QString& message() const { return message_; }
    const RowValidation& validation() const { return validation_; }
    QString toString() const { return QStringLiteral("InvalidRowException: ") + message_; }

private:
    QString message_;
    RowValidation validation_;
};

// A stored value that cannot be read into its field.
class RowReadException : public AppException {
public:
    enum class Kind { NullValue, Format, Type };
    RowReadException(Kind kind, QString column, QString detail);
    Kind kind() const { return kind_; }
    const QString& column() const { return column_; }
    // Null values carry no message of their own; format and type errors say what was found.
    const QString& message() const { return message_; }

private:
    Kind kind_;
    QString column_;
    QString message_;
};

// The integrity check of a partial update's column map against a table.
RowValidation validateColumns(const TableSpec& spec, const ColumnMap& columns, bool isInserting);

// Base of every table class.
class TableBase {
public:
    TableBase(AppDatabase* db, std::optional<QString> alias, const TableSpec& spec);
    virtual ~TableBase();
    TableBase(const TableBase&) = delete;
    TableBase& operator=(const TableBase&) = delete;

    AppDatabase* attachedDatabase() const { return db_; }
    const TableSpec& spec() const { return spec_; }
    const QString& sqlName() const { return spec_.sqlName; }
    const std::optional<QString>& alias() const { return alias_; }
    QString queryName() const { return alias_ ? *alias_ : spec_.sqlName; }
    QString className() const { return spec_.classPrefix + QStringLiteral("Table"); }
    const std::vector<TableColumn>& columns() const;
    const TableColumn& column(int index) const { return columns()[size_t(index)]; }
    const TableColumn* columnByName(QStringView sqlName) const;
    const QStringList& primaryKey() const { return spec_.primaryKey; }
    bool hasAutoIncrementKey() const;

    // CREATE TABLE IF NOT EXISTS "name" (...);
    QString createStatement() const;
    // The integrity check over a partial update's column map.
    RowValidation validateColumns(const ColumnMap& columns, bool isInserting) const;

    virtual std::unique_ptr<TableBase> createAlias(const QString& alias) const = 0;

    // Same table class and same query name.
    bool operator==(const TableBase& o) const { return typeid(*this) == typeid(o) && queryName() == o.queryName(); }

private:
    AppDatabase* db_;
    std::optional<QString> alias_;
    const TableSpec& spec_;
    mutable std::vector<TableColumn> columns_;
};

size_t qHash(const TableBase& t, size_t seed = 0);

namespace detail {

// Record / partial-update text forms.
template <class T> void appendFieldText(QString& s, bool& first, const char* name, const T& v) {
    if (!first) s += QStringLiteral(", ");
    first = false;
    s += QLatin1String(name);
    s += QStringLiteral(": ");
    if constexpr (requires { v.toString(); })
        s += v.toString();
    else
        s += valueText(v);
}

// A record used for a write: NOT NULL columns always, nullable ones only when set.
template <class T> void putRecordField(ColumnMap& m, const QString& name, const T& v) { m.insert(name, SqlValue(v)); }
template <class T> void putRecordField(ColumnMap& m, const QString& name, const std::optional<T>& v) {
    if (v) m.insert(name, SqlValue(*v));
}
template <class T> void putCompanionField(ColumnMap& m, const QString& name, const Value<T>& v) {
    if (v.present()) m.insert(name, v.toSql());
}
template <class T> Value<T> toCompanionValue(const T& v, bool) { return Value<T>(v); }
template <class T> Value<T> toCompanionValue(const std::optional<T>& v, bool nullToAbsent) {
    if (!v && nullToAbsent) return Value<T>::absent();
    return Value<T>(v);
}

inline size_t hashField(size_t seed, const QString& v) { return ::qHash(v, seed) ^ (seed * 31 + 7); }
inline size_t hashField(size_t seed, qint64 v) { return ::qHash(v, seed) ^ (seed * 31 + 7); }
inline size_t hashField(size_t seed, double v) { return ::qHash(v, seed) ^ (seed * 31 + 7); }
inline size_t hashField(size_t seed, bool v) { return ::qHash(int(v), seed) ^ (seed * 31 + 7); }
template <class T> size_t hashField(size_t seed, const std::optional<T>& v) {
    return v ? hashField(seed, *v) : (seed * 31 + 3);
}

// Record JSON maps: booleans as true/false, an unset optional as null.
inline Json jsonValue(const QString& v) { return Json(v.toStdString()); }
inline Json jsonValue(qint64 v) { return Json(v); }
inline Json jsonValue(double v) { return Json(v); }
inline Json jsonValue(bool v) { return Json(v); }
template <class T> Json jsonValue(const std::optional<T>& v) { return v ? jsonValue(*v) : Json(nullptr); }

// Stored value -> field value by column kind; nullopt for NULL.
std::optional<QString> readText(const SqlValue& v);
// A cell read off a statement is a temporary: its text is moved out, not shared.
std::optional<QString> readText(SqlValue&& v);
// prefix/name only name the column in an error.
std::optional<qint64> readInteger(const SqlValue& v, const QString& prefix, const QString& name);
std::optional<double> readReal(const SqlValue& v, const QString& prefix, const QString& name);
std::optional<bool> readBoolean(const SqlValue& v);

template <ColumnKind K, class V>
std::optional<KindType<K>> readCell(V&& v, const QString& prefix, const QString& name) {
    if constexpr (K == ColumnKind::Text)
        return readText(std::forward<V>(v));
    else if constexpr (K == ColumnKind::Integer)
        return readInteger(v, prefix, name);
    else if constexpr (K == ColumnKind::Real)
        return readReal(v, prefix, name);
    else
        return readBoolean(v);
}

QString columnKey(const QString& prefix, const QString& column);

// Src: SqlResult (stored rows) or SqlCursor (the row a statement is on).
template <ColumnKind K, class F, class Src>
void readField(F& out, const Src& r, int row, int index, const QString& prefix, const QString& name) {
    constexpr bool nullable = std::is_same_v<F, std::optional<KindType<K>>>;
    if constexpr (K == ColumnKind::Integer && std::is_same_v<Src, SqlCursor>) {
        // Off a statement, an integer stored as one is taken as it is; other cells convert below.
        if (index >= 0 && r.isInteger(index)) {
            out = r.integerAt(index);
            return;
        }
    }
    if constexpr (K == ColumnKind::Text && std::is_same_v<Src, SqlCursor>) {
        // Off a statement, a text goes straight into its field.
        bool read = false;
        if constexpr (nullable) {
            read = index >= 0 && r.readText(index, out.emplace());
            if (!read) out.reset();
        } else {
            read = index >= 0 && r.readText(index, out);
        }
        if (!nullable && !read)
            throw RowReadException(RowReadException::Kind::NullValue, columnKey(prefix, name), QString());
    } else {
        auto value = index < 0 ? std::optional<KindType<K>>() : readCell<K>(r.at(row, index), prefix, name);
        if constexpr (nullable) {
            out = std::move(value);
        } else {
            if (!value) throw RowReadException(RowReadException::Kind::NullValue, columnKey(prefix, name), QString());
            out = std::move(*value);
        }
    }
}

template <ColumnKind K> Value<KindType<K>> companionValue(const SqlValue& v, const QString& name) {
    if (v.isNull()) return Value<KindType<K>>::null();
    return Value<KindType<K>>(*readCell<K>(v, QString(), name));
}

template <class T>
void validateField(RowValidation& r, const TableSpec& spec, int index, const Value<T>& v, bool isInserting) {
    if (v.present()) {
        if (v.isNull() && !spec.columns[size_t(index)].nullable)
            r.add(spec.fieldNames[index], RowValidation::nullMessage());
    } else if (isInserting && spec.requiredOnInsert[size_t(index)]) {
        r.add(spec.fieldNames[index], RowValidation::requiredMessage());
    }
}

template <class T> void bindValue(SqlConnection& c, PreparedStatement s, int index, const Value<T>& v) {
    if (!v.hasValue())
        c.bindNull(s, index);
    else if constexpr (std::is_same_v<T, QString>)
        c.bindText(s, index, v.value());
    else if constexpr (std::is_same_v<T, double>)
        c.bindReal(s, index, v.value());
    else
        c.bindInteger(s, index, qint64(v.value()));
}

// Result column index of every table column, under "prefix.column" when a prefix is given.
template <class Src> std::vector<int> resolveColumns(const TableSpec& spec, const Src& r, const QString& prefix) {
    std::vector<int> idx(size_t(spec.columnNames.size()), -1);
    for (qsizetype i = 0; i < spec.columnNames.size(); ++i)
        idx[size_t(i)] = r.columnIndex(columnKey(prefix, spec.columnNames[i]));  // null prefix: bare names
    return idx;
}

}  // namespace detail

}  // namespace qw

#define QW_NONE nullptr

// ---- generator internals -------------------------------------------------
#define QW_X_ENUM(field, sql, Kind, Null, def, cons) c_##field,
#define QW_X_SPEC(field, sql, Kind, Null, def, cons)                                                                   \
    ::qw::ColumnSpec{sql, #field, ::qw::ColumnKind::Kind, ::qw::Nullability::Null == ::qw::Nullability::Nullable,      \
                     def, cons},
#define QW_X_DATA_FIELD(field, sql, Kind, Null, def, cons)                                                             \
    ::qw::FieldType<::qw::ColumnKind::Kind, ::qw::Nullability::Null> field{};
#define QW_X_COMP_FIELD(field, sql, Kind, Null, def, cons) ::qw::Value<::qw::KindType<::qw::ColumnKind::Kind>> field{};
#define QW_X_TEXT(field, ...) ::qw::detail::appendFieldText(s_, first_, #field, field);
#define QW_X_RECORD_COLS(field, ...) ::qw::detail::putRecordField(m_, names_[Schema::c_##field], field);
#define QW_X_COMP_COLS(field, ...) ::qw::detail::putCompanionField(m_, names_[Schema::c_##field], field);
#define QW_X_FROM_COLS(field, sql, Kind, Null, def, cons)                                                              \
    if (const ::qw::SqlValue* v_ = m.find(names_[Schema::c_##field]))                                                  \
        c_.field = ::qw::detail::companionValue<::qw::ColumnKind::Kind>(*v_, names_[Schema::c_##field]);
#define QW_X_VISIT(field, ...)                                                                                         \
    if (field.present()) f(int(Schema::c_##field), field);
#define QW_X_VALIDATE(field, ...) ::qw::detail::validateField(r_, spec_, int(Schema::c_##field), field, isInserting);
#define QW_X_TO_COMP(field, ...) c_.field = ::qw::detail::toCompanionValue(field, nullToAbsent);
#define QW_X_JSON(field, ...) j_[#field] = ::qw::detail::jsonValue(field);
#define QW_X_HASH(field, ...) seed_ = ::qw::detail::hashField(seed_, r.field);
#define QW_X_READ(field, sql, Kind, Null, def, cons)                                                                   \
    ::qw::detail::readField<::qw::ColumnKind::Kind>(d_.field, r_, row_, idx_[Schema::c_##field], prefix_,              \
                                                    names_[Schema::c_##field]);
#define QW_X_ACCESSOR(field, ...)                                                                                      \
    const ::qw::TableColumn& field() const { return column(Schema::c_##field); }

#define QW_ROWID_FIELD_WithRowid ::qw::Value<qint64> rowid{};
#define QW_ROWID_FIELD_NoRowid
#define QW_ROWID_TEXT_WithRowid ::qw::detail::appendFieldText(s_, first_, "rowid", rowid);
#define QW_ROWID_TEXT_NoRowid
#define QW_ROWID_COLS_WithRowid                                                                                        \
    if (rowid.present()) m_.insert(QStringLiteral("rowid"), rowid.toSql());
#define QW_ROWID_COLS_NoRowid
#define QW_ROWID_FROM_WithRowid                                                                                        \
    if (const ::qw::SqlValue* v_ = m.find(u"rowid"))                                                                   \
        c_.rowid = ::qw::detail::companionValue<::qw::ColumnKind::Integer>(*v_, QStringLiteral("rowid"));
#define QW_ROWID_FROM_NoRowid
#define QW_ROWID_BOOL_WithRowid true
#define QW_ROWID_BOOL_NoRowid false

// ---- the generator -------------------------------------------------------
#define QW_DECLARE_TABLE(Prefix, sqlNameLit, COLUMNS, ROWID, ...)                                                      \
    namespace qw {                                                                                                     \
    struct Prefix##TableSchema {                                                                                       \
        enum Column : int { COLUMNS(QW_X_ENUM) kColumnCount };                                                         \
        static const ::qw::TableSpec& spec() {                                                                         \
            static const ::qw::TableSpec s(sqlNameLit, #Prefix, {COLUMNS(QW_X_SPEC)}, {__VA_ARGS__},                   \
                                           QW_ROWID_BOOL_##ROWID);                                                     \
            return s;                                                                                                  \
        }                                                                                                              \
    };                                                                                                                 \
    struct Prefix##TableData;                                                                                          \
    struct Prefix##TableCompanion {                                                                                    \
        using Schema = Prefix##TableSchema;                                                                            \
        COLUMNS(QW_X_COMP_FIELD)                                                                                       \
        /* Declared for every table; a table's owner defines the ones it builds. */                                    \
        static Prefix##TableCompanion fromMap(const ::qw::Json& map, bool synced);                                     \
        static Prefix##TableCompanion fromRowWithChanges(const Prefix##TableData& row, const ::qw::Json& changes,      \
                                                         bool synced);                                                 \
        static Prefix##TableCompanion withRecordNo(const Prefix##TableCompanion& companion, qint64 recordNo);          \
        QW_ROWID_FIELD_##ROWID QString toString() const {                                                              \
            QString s_ = QStringLiteral(#Prefix "TableCompanion(");                                                    \
            bool first_ = true;                                                                                        \
            COLUMNS(QW_X_TEXT)                                                                                         \
            QW_ROWID_TEXT_##ROWID(void) first_;                                                                        \
            return s_ + QLatin1Char(')');                                                                              \
        }                                                                                                              \
        ::qw::ColumnMap toColumns() const {                                                                            \
            const QStringList& names_ = Schema::spec().columnNames;                                                    \
            ::qw::ColumnMap m_;                                                                                        \
            m_.reserve(Schema::kColumnCount + 1);                                                                      \
            COLUMNS(QW_X_COMP_COLS)                                                                                    \
            QW_ROWID_COLS_##ROWID return m_;                                                                           \
        }                                                                                                              \
        /* Present exactly for the map's columns (NULL gives present-null); unknown keys are ignored. */               \
        static Prefix##TableCompanion fromColumns(const ::qw::ColumnMap& m) {                                          \
            const QStringList& names_ = Schema::spec().columnNames;                                                    \
            Prefix##TableCompanion c_;                                                                                 \
            COLUMNS(QW_X_FROM_COLS)                                                                                    \
            QW_ROWID_FROM_##ROWID return c_;                                                                           \
        }                                                                                                              \
        /* Calls f(columnIndex, value) for every present column, in column order (rowid excluded). */                  \
        template <class F> void visitPresent(F&& f) const { COLUMNS(QW_X_VISIT) }                                      \
        /* The integrity check without building a column map. */                                                       \
        ::qw::RowValidation validate(bool isInserting) const {                                                         \
            const ::qw::TableSpec& spec_ = Schema::spec();                                                             \
            ::qw::RowValidation r_;                                                                                    \
            COLUMNS(QW_X_VALIDATE)                                                                                     \
            return r_;                                                                                                 \
        }                                                                                                              \
        bool operator==(const Prefix##TableCompanion& o) const { return toColumns() == o.toColumns(); }                \
        friend size_t qHash(const Prefix##TableCompanion& c, size_t seed = 0) {                                        \
            return ::qw::qHash(c.toColumns(), seed);                                                                   \
        }                                                                                                              \
    };                                                                                                                 \
    struct Prefix##TableData {                                                                                         \
        using Schema = Prefix##TableSchema;                                                                            \
        COLUMNS(QW_X_DATA_FIELD)                                                                                       \
        bool operator==(const Prefix##TableData&) const = default;                                                     \
        QString toString() const {                                                                                     \
            QString s_ = QStringLiteral(#Prefix "TableData(");                                                         \
            bool first_ = true;                                                                                        \
            COLUMNS(QW_X_TEXT)                                                                                         \
            return s_ + QLatin1Char(')');                                                                              \
        }                                                                                                              \
        /* For writes: NOT NULL columns always, nullable ones only when set. */                                        \
        ::qw::ColumnMap toColumns() const {                                                                            \
            const QStringList& names_ = Schema::spec().columnNames;                                                    \
            ::qw::ColumnMap m_;                                                                                        \
            m_.reserve(Schema::kColumnCount);                                                                          \
            COLUMNS(QW_X_RECORD_COLS)                                                                                  \
            return m_;                                                                                                 \
        }                                                                                                              \
        /* camelCase field name -> value, every field in order, null where unset. */                                   \
        ::qw::Json toJson() const {                                                                                    \
            ::qw::Json j_ = ::qw::Json::object();                                                                      \
            COLUMNS(QW_X_JSON)                                                                                         \
            return j_;                                                                                                 \
        }                                                                                                              \
        /* By default an unset optional stays absent, so a replace keeps the stored value. */                          \
        Prefix##TableCompanion toCompanion(bool nullToAbsent = true) const {                                           \
            Prefix##TableCompanion c_;                                                                                 \
            COLUMNS(QW_X_TO_COMP)                                                                                      \
            return c_;                                                                                                 \
        }                                                                                                              \
        /* Reads row `row_` of a result; idx_ from ::qw::detail::resolveColumns. */                                    \
        template <class Src_>                                                                                          \
        static Prefix##TableData read(const Src_& r_, int row_, const std::vector<int>& idx_,                          \
                                      const QString& prefix_) {                                                        \
            Prefix##TableData d_;                                                                                      \
            readInto(d_, r_, row_, idx_, prefix_);                                                                     \
            return d_;                                                                                                 \
        }                                                                                                              \
        /* The same into a fresh record, e.g. one made in place in a list. */                                          \
        template <class Src_>                                                                                          \
        static void readInto(Prefix##TableData& d_, const Src_& r_, int row_, const std::vector<int>& idx_,            \
                             const QString& prefix_) {                                                                 \
            const QStringList& names_ = Schema::spec().columnNames;                                                    \
            COLUMNS(QW_X_READ)                                                                                         \
        }                                                                                                              \
        friend size_t qHash(const Prefix##TableData& r, size_t seed = 0) {                                             \
            size_t seed_ = seed;                                                                                       \
            COLUMNS(QW_X_HASH)                                                                                         \
            return seed_;                                                                                              \
        }                                                                                                              \
    };                                                                                                                 \
    class Prefix##Table : public ::qw::TableBase {                                                                     \
    public:                                                                                                            \
        using Schema = Prefix##TableSchema;                                                                            \
        using Data = Prefix##TableData;                                                                                \
        using Companion = Prefix##TableCompanion;                                                                      \
        explicit Prefix##Table(::qw::AppDatabase* db, std::optional<QString> alias = std::nullopt)                     \
            : ::qw::TableBase(db, std::move(alias), Schema::spec()) {}                                                 \
        COLUMNS(QW_X_ACCESSOR)                                                                                         \
        ::qw::RowValidation validateRow(const Companion& row, bool isInserting) const {                                \
            return validateColumns(row.toColumns(), isInserting);                                                      \
        }                                                                                                              \
        Data map(const ::qw::SqlRowRef& row, const QString& tablePrefix = QString()) const {                           \
            return Data::read(*row.result, row.row,                                                                    \
                              ::qw::detail::resolveColumns(Schema::spec(), *row.result, tablePrefix), tablePrefix);    \
        }                                                                                                              \
        static std::vector<Data> mapAll(const ::qw::SqlResult& r, const QString& tablePrefix = QString()) {            \
            const auto idx = ::qw::detail::resolveColumns(Schema::spec(), r, tablePrefix);                             \
            std::vector<Data> out;                                                                                     \
            out.reserve(size_t(r.rowCount()));                                                                         \
            for (int i = 0; i < r.rowCount(); ++i) out.push_back(Data::read(r, i, idx, tablePrefix));                  \
            return out;                                                                                                \
        }                                                                                                              \
        /* Runs a select on the worker's connection and reads every row straight into records. */                      \
        static std::vector<Data> query(::qw::SqlConnection& c, const QString& sql, const ::qw::SqlParams& params = {}, \
                                       const QString& tablePrefix = QString()) {                                       \
            std::vector<Data> out;                                                                                     \
            std::vector<int> idx;                                                                                      \
            c.forEachRow(sql, params, [&](const ::qw::SqlCursor& cur) {                                                \
                if (idx.empty()) {                                                                                     \
                    idx = ::qw::detail::resolveColumns(Schema::spec(), cur, tablePrefix);                              \
                    /* Lists are read again after every change: room for the last run's rows at once. */               \
                    out.reserve(size_t(cur.rowsLastTime()));                                                           \
                }                                                                                                      \
                Data::readInto(out.emplace_back(), cur, 0, idx, tablePrefix);                                          \
            });                                                                                                        \
            /* Far fewer rows than the last time: the room is given back. */                                           \
            if (out.capacity() > 2 * out.size() + 64) out.shrink_to_fit();                                             \
            return out;                                                                                                \
        }                                                                                                              \
        std::unique_ptr<::qw::TableBase> createAlias(const QString& alias) const override {                            \
            return std::make_unique<Prefix##Table>(attachedDatabase(), alias);                                         \
        }                                                                                                              \
    };                                                                                                                 \
    }  // namespace qw
