/*
 * Converts, hashes and prints single SQL values, and implements the small column map built on
 * them. The map is a plain vector searched linearly, so it keeps insertion order, and insert()
 * keeps its column names unique, which equality relies on.
 */
#include "data/sql_value.h"

#include <QLocale>
#include <cmath>

namespace qw {

// A real loses its fraction (2.9 gives 2), and text that is not a whole integer, such as "12abc",
// gives 0.
qint64 SqlValue::toInteger() const {
    switch (type()) {
    case Type::Null: return 0;
    case Type::Integer: return integer();
    case Type::Real: return qint64(real());
    case Type::Text: return text().toLongLong();
    }
    return 0;
}

double SqlValue::toReal() const {
    switch (type()) {
    case Type::Null: return 0;
    case Type::Integer: return double(integer());
    case Type::Real: return real();
    case Type::Text: return text().toDouble();
    }
    return 0;
}

QString SqlValue::toText() const {
    switch (type()) {
    case Type::Null: return QString();
    case Type::Integer: return QString::number(integer());
    case Type::Real: return detail::realText(real());
    case Type::Text: return text();
    }
    return QString();
}

QString SqlValue::debugText() const { return isNull() ? QStringLiteral("null") : toText(); }

size_t qHash(const SqlValue& v, size_t seed) {
    switch (v.type()) {
    case SqlValue::Type::Null: return seed ^ 0x9e3779b9u;
    case SqlValue::Type::Integer: return ::qHash(v.integer(), seed);
    case SqlValue::Type::Real: return ::qHash(v.real(), seed);
    case SqlValue::Type::Text: return ::qHash(v.text(), seed);
    }
    return seed;
}

// An existing column gets the new value but keeps its place in the order.
void ColumnMap::insert(const QString& column, SqlValue value) {
    for (auto& e : entries_) {
        if (e.first == column) {
            e.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(column, std::move(value));
}

// The pointer goes stale when a later insert() makes the vector grow.
const SqlValue* ColumnMap::find(QStringView column) const {
    for (const auto& e : entries_)
        if (e.first == column) return &e.second;
    return nullptr;
}

SqlValue ColumnMap::value(QStringView column) const {
    const SqlValue* v = find(column);
    return v ? *v : SqlValue();
}

QStringList ColumnMap::keys() const {
    QStringList out;
    out.reserve(qsizetype(entries_.size()));
    for (const auto& e : entries_) out << e.first;
    return out;
}

bool ColumnMap::operator==(const ColumnMap& o) const {
    if (entries_.size() != o.entries_.size()) return false;
    // With equal sizes and unique names, checking one direction is enough.
    for (const auto& e : entries_) {
        const SqlValue* other = o.find(e.first);
        if (!other || !(*other == e.second)) return false;
    }
    return true;
}

size_t qHash(const ColumnMap& m, size_t seed) {
    // Order-independent, like equality.
    size_t h = 0;
    // Addition commutes, so a=1, b=2 hashes the same as b=2, a=1.
    for (const auto& e : m) h += ::qHash(e.first, seed) * 31 + qHash(e.second, seed);
    return h ^ seed;
}

namespace detail {

QString realText(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // Keeps a whole real distinct from an integer: 2 becomes "2.0", while "1e+20" already shows it
    // is a real.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

}  // namespace detail

}  // namespace qw
