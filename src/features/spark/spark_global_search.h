#pragma once
// What one query of the search overlay lists: the calculation row, then at most 8 commands
// and settings, then the records; see-all rows close the list, 40 rows in all.
#include "features/records/spark_target.h"
#include "features/spark/spark_module_search.h"

#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

inline constexpr int kSparkMaxRows = 40;
inline constexpr int kSparkMaxShortcuts = 8;

// Whether a text is searched at all: two characters or more, or a leading digit (trimmed).
bool sparkQueryQualifies(const QString& text);
// Two rows are the same row when their kind and id agree.
QString sparkRowKey(const SparkTarget& t);

// The calculation row first, then the shortcuts (cut to 8), then the records, skipping rows
// whose key was taken, until 40 less the see-all rows are listed (at least 1); then every
// see-all row whose key is new.
std::vector<SparkTarget> mergeSparkRows(const std::optional<SparkTarget>& calculation,
                                        std::vector<SparkTarget> shortcuts, const std::vector<SparkTarget>& records,
                                        const std::vector<SparkTarget>& seeAll);

// The calculation row of a text, when it is arithmetic: its title the value in the user's
// number format, its subtitle the text.
std::optional<SparkTarget> sparkCalculationRow(const QString& text, const InvoiceSettings& settings);

// The commands and settings rows of a text, ranked (the shortcut source).
using SparkShortcutSource = std::function<std::vector<SparkTarget>(const QString& text)>;

class SparkCommands;
// Commands ranked for the text, then the settings, point-of-sale and field-index anchors
// ranked the same way, without the legal pages' anchors.
std::vector<SparkTarget> sparkShortcuts(const SparkCommands& commands, const SparkModuleSearch& ranking,
                                        const QString& text,
                                        const std::function<std::vector<SparkTarget>(const QString&)>& fieldIndex = {});
// The shortcut source of the program: the built-in commands and anchors and the field index.
SparkShortcutSource defaultSparkShortcuts();

// The whole list of one query outside picker use.
QCoro::Task<std::vector<SparkTarget>> sparkGlobalSearch(SparkModuleSearch search, QString text,
                                                        SparkShortcutSource shortcuts = {});

}  // namespace qw
