/*
 * Cuts a comma-separated list into trimmed names and drops blank parts, so a trailing comma adds
 * no member.
 */
#include "core/enum_names.h"

namespace qw::enum_detail {

QStringList splitMembers(const char* list) {
    QStringList out;
    for (const QString& part : QString::fromUtf8(list).split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) out << name;
    }
    return out;
}

}  // namespace qw::enum_detail
