/*
 * Turns the static column lists of the tables into SQL text, checks on writes and typed field
 * values. TableSpec unpacks a declaration into lists that share one index per column, and
 * TableBase makes its column objects from them on first use. createStatement joins the definitions
 * of those objects. validateColumns holds a column map against the spec and gathers the failures,
 * which InvalidRowException can put into one message. In the other direction, the detail readers
 * convert a stored value by its actual type, give nullopt for NULL and throw RowReadException for
 * text they cannot take as a number.
 */
#include "data/schema.h"

#include <cmath>

namespace qw {

QString sqlTypeName(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Text: return QStringLiteral("TEXT");
    case ColumnKind::Integer: return QStringLiteral("INTEGER");
    case ColumnKind::Real: return QStringLiteral("REAL");
    // SQLite has no boolean type; the limit to 0 and 1 comes from the CHECK that definitionSql
    // adds.
    case ColumnKind::Boolean: return QStringLiteral("INTEGER");
    }
    return QString();
}

TableSpec::TableSpec(const char* sqlName_, const char* classPrefix_, std::vector<ColumnSpec> columns_,
                     std::vector<const char*> primaryKey_, bool rowidField_)
    : sqlName(QString::fromLatin1(sqlName_)),
      classPrefix(QString::fromLatin1(classPrefix_)),
      columns(std::move(columns_)),
      rowidField(rowidField_) {
    // Reads the member, since the parameter has been moved from. Names are appended in column
    // order, so index i means the same column in columns, columnNames, fieldNames and
    // requiredOnInsert.
    for (const auto& c : columns) {
        columnNames << QString::fromLatin1(c.sqlName);
        fieldNames << QString::fromLatin1(c.fieldName);
    }
    for (const char* k : primaryKey_) primaryKey << QString::fromLatin1(k);
    for (const auto& c : columns) {
        const bool autoIncrement = c.constraint && QByteArray(c.constraint).contains("AUTOINCREMENT");
        // A NOT NULL column with default "5" may be left out of an insert, and so may an
        // AUTOINCREMENT key, as SQLite fills both. A NOT NULL column with neither must be given.
        requiredOnInsert.push_back(!c.nullable && !c.defaultSql && !autoIncrement);
    }
}

int TableSpec::columnIndex(QStringView name) const {
    for (int i = 0; i < columnNames.size(); ++i)
        if (columnNames[i] == name) return i;
    return -1;
}

std::optional<QString> TableColumn::defaultSql() const {
    if (!spec_->defaultSql) return std::nullopt;
    return QString::fromUtf8(spec_->defaultSql);
}

bool TableColumn::autoIncrement() const {
    return spec_->constraint && QByteArray(spec_->constraint).contains("AUTOINCREMENT");
}

QString TableColumn::definitionSql() const {
    // A NOT NULL Boolean named is_synced with default "0" gives: "is_synced" INTEGER NOT NULL
    // DEFAULT 0 CHECK ("is_synced" IN (0, 1)).
    QString s = QLatin1Char('"') + name_ + QStringLiteral("\" ") + sqlType();
    s += nullable() ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (spec_->defaultSql) s += QStringLiteral(" DEFAULT ") + QString::fromUtf8(spec_->defaultSql);
    if (spec_->constraint) s += QLatin1Char(' ') + QString::fromUtf8(spec_->constraint);
    if (spec_->kind == ColumnKind::Boolean) s += QStringLiteral(" CHECK (\"") + name_ + QStringLiteral("\" IN (0, 1))");
    return s;
}

QString TableColumn::qualifiedName() const {
    return QLatin1Char('"') + tableName_ + QStringLiteral("\".\"") + name_ + QLatin1Char('"');
}

std::optional<QString> RowValidation::messageFor(QStringView field) const {
    for (const auto& e : entries_)
        if (e.first == field) return e.second;
    return std::nullopt;
}

QString RowValidation::nullMessage() {
    return QStringLiteral(
        "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
}

QString RowValidation::requiredMessage() { return QStringLiteral("This value was required, but isn't present"); }

InvalidRowException::InvalidRowException(const QString& rowText, RowValidation validation)
    : AppException(QString()), validation_(std::move(validation)) {
    // The base starts with an empty text because the message can only be built once validation_ is
    // in place. Each failure gets its own line, and setText then stores the whole with the class
    // name in front.
    message_ = QStringLiteral("Sorry, ") + rowText + QStringLiteral(" cannot be used for that because: \n");
    for (const auto& [field, msg] : validation_.entries())
        message_ += QStringLiteral("• ") + field + QStringLiteral(": ") + msg + QLatin1Char('\n');
    setText(toString());
}

RowReadException::RowReadException(Kind kind, QString column, QString detail)
    : AppException(QString()), kind_(kind), column_(std::move(column)), message_(std::move(detail)) {
    QString w;
    switch (kind_) {
    // Names the column only; a detail passed with this kind stays in message() and does not reach
    // the text.
    case Kind::NullValue: w = QStringLiteral("Null value in required column ") + column_; break;
    case Kind::Format: w = QStringLiteral("FormatException: ") + message_; break;
    case Kind::Type: w = QStringLiteral("TypeError: ") + message_; break;
    }
    setText(w);
}

// Only a reference to the spec is kept, so it must outlive the table object. The generated classes
// pass a function-local static, which does.
TableBase::TableBase(AppDatabase* db, std::optional<QString> alias, const TableSpec& spec)
    : db_(db), alias_(std::move(alias)), spec_(spec) {}

TableBase::~TableBase() = default;

const std::vector<TableColumn>& TableBase::columns() const {
    // Filled once and not changed afterwards, so the pointers columnByName hands out last as long
    // as this table object. Each column also points into spec_.columns, which must therefore not
    // be resized.
    if (columns_.empty()) {
        columns_.reserve(spec_.columns.size());
        const QString owner = queryName();
        for (size_t i = 0; i < spec_.columns.size(); ++i)
            columns_.emplace_back(spec_.columns[i], spec_.columnNames[qsizetype(i)], owner);
    }
    return columns_;
}

const TableColumn* TableBase::columnByName(QStringView name) const {
    const int i = spec_.columnIndex(name);
    return i < 0 ? nullptr : &column(i);
}

bool TableBase::hasAutoIncrementKey() const {
    for (const auto& c : columns())
        if (c.autoIncrement()) return true;
    return false;
}

QString TableBase::createStatement() const {
    QString s = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + queryName() + QStringLiteral("\" (");
    bool first = true;
    for (const auto& c : columns()) {
        if (!first) s += QStringLiteral(", ");
        first = false;
        s += c.definitionSql();
    }
    // An auto-increment column already declares the key in its own constraint, and SQLite refuses
    // a second primary key. Otherwise the key goes at the end, for instance PRIMARY KEY
    // ("table_name", "user_id").
    if (!primaryKey().isEmpty() && !hasAutoIncrementKey()) {
        s += QStringLiteral(", PRIMARY KEY (");
        for (int i = 0; i < primaryKey().size(); ++i) {
            if (i) s += QStringLiteral(", ");
            s += QLatin1Char('"') + primaryKey()[i] + QLatin1Char('"');
        }
        s += QLatin1Char(')');
    }
    s += QStringLiteral(");");
    return s;
}

RowValidation TableBase::validateColumns(const ColumnMap& map, bool isInserting) const {
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    return ::qw::validateColumns(spec_, map, isInserting);
}

RowValidation validateColumns(const TableSpec& spec, const ColumnMap& map, bool isInserting) {
    RowValidation result;
    for (size_t i = 0; i < spec.columns.size(); ++i) {
        // A column present as NULL fails when it is not nullable, on updates too and even if it
        // has a default. An absent column fails only on an insert that requires it. Map keys
        // unknown to the spec, such as rowid, are not looked at.
        if (const SqlValue* v = map.find(spec.columnNames[qsizetype(i)])) {
            if (!spec.columns[i].nullable && v->isNull())
                result.add(spec.fieldNames[qsizetype(i)], RowValidation::nullMessage());
        } else if (isInserting && spec.requiredOnInsert[i]) {
            result.add(spec.fieldNames[qsizetype(i)], RowValidation::requiredMessage());
        }
    }
    return result;
}

// Equal tables share class and query name, and a generated class has a single spec, so they also
// share sqlName and hash alike.
size_t qHash(const TableBase& t, size_t seed) { return ::qHash(t.queryName(), seed) * 31 + ::qHash(t.sqlName(), seed); }

namespace detail {

QString columnKey(const QString& prefix, const QString& column) {
    // A null prefix means none; an empty one still gives ".column".
    return prefix.isNull() ? column : prefix + QLatin1Char('.') + column;
}

std::optional<QString> readText(const SqlValue& v) {
    if (v.isNull()) return std::nullopt;
    if (v.isText()) return v.text();
    return v.toText();
}

std::optional<QString> readText(SqlValue&& v) {
    if (v.isNull()) return std::nullopt;
    // The value is a temporary, so its string can be taken over without a copy.
    if (v.isText()) return std::move(v).takeText();
    return v.toText();
}

std::optional<qint64> readInteger(const SqlValue& v, const QString& prefix, const QString& name) {
    switch (v.type()) {
    case SqlValue::Type::Null: return std::nullopt;
    case SqlValue::Type::Integer: return v.integer();
    // Drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
    case SqlValue::Type::Real: return qint64(std::trunc(v.real()));
    case SqlValue::Type::Text: {
        bool ok = false;
        // Blanks around the digits are accepted, so " 42 " gives 42, while "4.5" or an empty text
        // throws. The error quotes the text untrimmed.
        const qint64 n = v.text().trimmed().toLongLong(&ok);
        if (!ok)
            throw RowReadException(RowReadException::Kind::Format, columnKey(prefix, name),
                                   QStringLiteral("Invalid integer in ") + columnKey(prefix, name) +
                                       QStringLiteral(": ") + v.text());
        return n;
    }
    }
    return std::nullopt;
}

std::optional<double> readReal(const SqlValue& v, const QString& prefix, const QString& name) {
    switch (v.type()) {
    case SqlValue::Type::Null: return std::nullopt;
    case SqlValue::Type::Integer: return double(v.integer());
    case SqlValue::Type::Real: return v.real();
    // Unlike readInteger, this does not try to parse: even "1.5" stored as text throws.
    case SqlValue::Type::Text:
        throw RowReadException(RowReadException::Kind::Type, columnKey(prefix, name),
                               QStringLiteral("text found where a number was expected in ") + columnKey(prefix, name));
    }
    return std::nullopt;
}

std::optional<bool> readBoolean(const SqlValue& v) {
    switch (v.type()) {
    case SqlValue::Type::Null: return std::nullopt;
    case SqlValue::Type::Integer: return v.integer() != 0;
    case SqlValue::Type::Real: return v.real() != 0.0;
    // The content is not examined, so any text reads as true, "0" included.
    case SqlValue::Type::Text: return true;
    }
    return std::nullopt;
}

}  // namespace detail

}  // namespace qw
