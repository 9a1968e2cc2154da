/*
 * Picks the Json form from the type stored in the variant. Scalar types are settled by one switch,
 * and what it leaves goes through the Instant, map and sequence tests in that order, with
 * toJsonValue calling itself for each element. A value that passes none of them ends as its text
 * form.
 */
#include "settings/to_json_value.h"

#include "core/json.h"

#include "core/timestamps.h"

#include <QAssociativeIterable>
#include <QDateTime>
#include <QSequentialIterable>

namespace qw {

Json toJsonValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return nullptr;
    const int type = value.metaType().id();
    switch (type) {
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: return value.toLongLong();
    // Kept apart from the signed types: 18446744073709551615 fits an unsigned 64-bit number but
    // not a signed one.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QDateTime:
        // A date-time that yields no Instant becomes null.
        if (const auto i = Instant::fromQDateTime(value.toDateTime())) return toUtcIso(*i).toStdString();
        return nullptr;
    default: break;
    }
    if (value.metaType() == QMetaType::fromType<Instant>()) return toUtcIso(value.value<Instant>()).toStdString();
    // Tested before the sequence case, so a value that could pass both becomes an object and keeps
    // its keys.
    if (value.canConvert<QVariantMap>() && type != QMetaType::QString && value.canConvert<QAssociativeIterable>()) {
        Json out = Json::object();
        const auto iterable = value.value<QAssociativeIterable>();
        for (auto it = iterable.begin(); it != iterable.end(); ++it)
            out[it.key().toString().toStdString()] = toJsonValue(it.value());
        return out;
    }
    // Without the QByteArray exclusion, bytes could come out as a list of numbers instead of one
    // text.
    if (value.canConvert<QSequentialIterable>() && type != QMetaType::QString && type != QMetaType::QByteArray) {
        Json out = Json::array();
        for (const QVariant& v : value.value<QSequentialIterable>()) out.push_back(toJsonValue(v));
        return out;
    }
    return value.toString().toStdString();
}

}  // namespace qw
