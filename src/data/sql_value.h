#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace qw {

// One value as SQLite sees it: NULL, a 64-bit integer, a double or a text.
// Booleans are bound as 1 or 0.
class SqlValue {
public:
    enum class Type { Null, Integer, Real, Text };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::nullopt_t) {}
    SqlValue(bool v) : v_(qint64(v ? 1 : 0)) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) SqlValue(I v) : v_(qint64(v)) {}
    SqlValue(double v) : v_(v) {}
    SqlValue(const QString& v) : v_(v) {}
    SqlValue(QString&& v) : v_(std::move(v)) {}
    SqlValue(const char* v) : v_(QString::fromUtf8(v)) {}
    template <class T> SqlValue(const std::optional<T>& v) {
        if (v) *this = SqlValue(*v);
    }

    Type type() const { return Type(v_.index()); }
    bool isNull() const { return v_.index() == 0; }
    bool isInteger() const { return v_.index() == 1; }
    bool isReal() const { return v_.index() == 2; }
    bool isText() const { return v_.index() == 3; }

    qint64 integer() const { return std::get<qint64>(v_); }
    double real() const { return std::get<double>(v_); }
    const QString& text() const { return std::get<QString>(v_); }
    QString takeText() && { return std::get<QString>(std::move(v_)); }

    // Lenient readers for code that knows what it stored.
    qint64 toInteger() const;
    double toReal() const;
    QString toText() const;  // NULL gives an empty text
    bool toBool() const { return toInteger() != 0; }

    // "null", a number, or the text itself (for messages and test output).
    QString debugText() const;

    bool operator==(const SqlValue& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, qint64, double, QString> v_;
};

size_t qHash(const SqlValue& v, size_t seed = 0);

using SqlParams = std::vector<SqlValue>;

// Column SQL name -> value, in insertion (= table column) order.
class ColumnMap {
public:
    using Entry = std::pair<QString, SqlValue>;

    void insert(const QString& column, SqlValue value);
    bool contains(QStringView column) const { return find(column) != nullptr; }
    const SqlValue* find(QStringView column) const;
    SqlValue value(QStringView column) const;  // NULL when absent
    QStringList keys() const;
    int size() const { return int(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    void reserve(int n) { entries_.reserve(n); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const std::vector<Entry>& entries() const { return entries_; }

    // Same present columns with equal values (order does not matter).
    bool operator==(const ColumnMap& o) const;

private:
    std::vector<Entry> entries_;
};

size_t qHash(const ColumnMap& m, size_t seed = 0);

// Text form of field values inside record/partial-update text forms.
namespace detail {
QString realText(double v);
inline QString valueText(const QString& v) { return v; }
inline QString valueText(qint64 v) { return QString::number(v); }
inline QString valueText(double v) { return realText(v); }
inline QString valueText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
template <class T> QString valueText(const std::optional<T>& v) { return v ? valueText(*v) : QStringLiteral("null"); }
}  // namespace detail

// One field of a partial update: absent (leave the column alone / let the
// default apply), present with a value, or present with NULL.
template <class T> class Value {
public:
    enum class State { Absent, Null, Present };

    Value() = default;
    Value(const T& v) : state_(State::Present), value_(v) {}
    Value(T&& v) : state_(State::Present), value_(std::move(v)) {}
    template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Value> &&
             !std::is_same_v<std::decay_t<U>, T> && !std::is_same_v<std::decay_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::decay_t<U>, std::nullptr_t> && !std::is_same_v<std::decay_t<U>, std::optional<T>>)
        Value(U&& v)
        : state_(State::Present), value_(T(std::forward<U>(v))) {}
    Value(std::nullopt_t) : state_(State::Null) {}
    Value(const std::optional<T>& v) : state_(v ? State::Present : State::Null), value_(v.value_or(T{})) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    State state() const { return state_; }
    bool present() const { return state_ != State::Absent; }
    bool isNull() const { return state_ == State::Null; }
    bool hasValue() const { return state_ == State::Present; }
    // The value; only meaningful when hasValue().
    const T& value() const { return value_; }
    std::optional<T> optional() const { return hasValue() ? std::optional<T>(value_) : std::nullopt; }

    SqlValue toSql() const { return hasValue() ? SqlValue(value_) : SqlValue(); }

    QString toString() const {
        switch (state_) {
        case State::Absent: return QStringLiteral("Value.absent()");
        case State::Null: return QStringLiteral("Value(null)");
        case State::Present: break;
        }
        return QStringLiteral("Value(") + detail::valueText(value_) + QLatin1Char(')');
    }

    bool operator==(const Value& o) const {
        return state_ == o.state_ && (state_ != State::Present || value_ == o.value_);
    }

private:
    State state_ = State::Absent;
    T value_{};
};

}  // namespace qw
