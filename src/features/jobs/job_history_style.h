#pragma once
// How the job detail screen's history shows each entry type: icon, colour
// and the sentence built from the entry's details.
#include "core/json.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <functional>

namespace qw {

struct HistoryEntryStyle {
    QString icon;
    QColor color;
    // The entry's title from its details (an object, or null when it has none).
    std::function<QString(const Json& details)> title;
};

// Entry type -> style, for the 16 types jobs write.
const QHash<QString, HistoryEntryStyle>& jobHistoryStyles();

}  // namespace qw
