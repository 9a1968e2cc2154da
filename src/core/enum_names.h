#pragma once
// Named enumerations: QW_ENUM declares an enum class together with its member
// names, so every enumeration prints as "TypeName.member" and reads back from
// its member name. Each set lives next to the layer that owns it.
#include <QDebug>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

// Filled in for each enumeration by QW_ENUM.
template <typename E> struct EnumInfo;

template <typename E>
concept QwEnum = requires {
    { EnumInfo<E>::typeName } -> std::convertible_to<const char*>;
    { EnumInfo<E>::memberList } -> std::convertible_to<const char*>;
};

namespace enum_detail {
// "a, b, c" -> {"a", "b", "c"}
QStringList splitMembers(const char* list);
}  // namespace enum_detail

// Member names in declaration order.
template <QwEnum E> const QStringList& memberNames() {
    static const QStringList names = enum_detail::splitMembers(EnumInfo<E>::memberList);
    return names;
}

template <QwEnum E> QString enumTypeName() { return QString::fromUtf8(EnumInfo<E>::typeName); }

// Position of the member in declaration order.
template <QwEnum E> int enumIndex(E value) { return static_cast<int>(value); }

template <QwEnum E> QString memberName(E value) {
    const auto& names = memberNames<E>();
    const int i = enumIndex(value);
    return i >= 0 && i < names.size() ? names.at(i) : QString::number(i);
}

// Printable form used in logs and diagnostics: "TypeName.member".
template <QwEnum E> QString toString(E value) { return enumTypeName<E>() + QLatin1Char('.') + memberName(value); }

template <QwEnum E> std::vector<E> enumValues() {
    std::vector<E> out;
    const auto n = memberNames<E>().size();
    out.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) out.push_back(static_cast<E>(i));
    return out;
}

// Exact member name -> value; nothing for any other text.
template <QwEnum E> std::optional<E> enumFromName(const QString& name) {
    const int i = static_cast<int>(memberNames<E>().indexOf(name));
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
}

template <QwEnum E> QDebug operator<<(QDebug dbg, E value) {
    QDebugStateSaver saver(dbg);
    dbg.noquote() << toString(value);
    return dbg;
}

// PrintName is the type name as printed (some types print with a leading
// underscore, which C++ reserves, so their C++ name drops it).
#define QW_ENUM_NAMED(Type, PrintName, ...)                                                                            \
    enum class Type { __VA_ARGS__ };                                                                                   \
    template <> struct EnumInfo<Type> {                                                                                \
        static constexpr const char* typeName = PrintName;                                                             \
        static constexpr const char* memberList = #__VA_ARGS__;                                                        \
    };
#define QW_ENUM(Type, ...) QW_ENUM_NAMED(Type, #Type, __VA_ARGS__)

}  // namespace qw
