#pragma once
// The statistics the dashboard's quick-statistics card can show, each read from the loaded
// figures, and the preferences that keep the user's choice, the tiles' colours and the home grid.
#include "features/dashboard/dashboard_data.h"
#include "features/dashboard/kpi_definition.h"
#include "ui/style/palette.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

class QSettings;

namespace qw {

struct QuickStat {
    KpiDefinition definition;
    bool money = false;  // a count otherwise
    std::function<double(const DashboardData&)> value;
    QString location;   // what a tap on the tile opens
    QString colorName;  // the tile's colour until the user picks another
};

// Every statistic, in the picker's order (grouped by section).
const QList<QuickStat>& quickStatTable();
const QuickStat* quickStatById(const QString& id);
// Shown when the user has chosen nothing yet.
QStringList defaultQuickStats();
// The card holds at most this many.
constexpr int kMaxQuickStats = 20;

// The colours a tile cycles through, by name; a name it does not know reads as the first.
const QStringList& quickStatColorNames();
QString nextQuickStatColor(const QString& name);
ColorRole quickStatColor(const QString& name);

// "<base>", followed by "_" and the user id when someone is signed in.
QString userPreferenceKey(const QString& base, const std::optional<QString>& userId);

// The saved statistics in order, unknown and repeated ids dropped; the defaults while nothing
// was saved.
QStringList readQuickStats(QSettings* preferences, const QString& key);
QMap<QString, QString> readQuickStatColors(QSettings* preferences, const QString& key);
// A saved list of keys (the home grid's, the dock's) in order, blanks and repeats dropped.
QStringList readKeyList(QSettings* preferences, const QString& key);
// Writes and flushes; false when the store could not be written.
bool writePreference(QSettings* preferences, const QString& key, const QVariant& value);

}  // namespace qw
