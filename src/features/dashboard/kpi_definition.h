#pragma once
#include <QString>

namespace qw {

// One statistic of the dashboard's table, as the quick-statistics grid reads it.
struct KpiDefinition {
    QString id;          // "ciro", "gider"
    QString titleKey;    // translation key of its title
    QString icon;        // icon name
    QString sectionKey;  // translation key of its section, "reports.financial"
};

}  // namespace qw
