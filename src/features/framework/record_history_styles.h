#pragma once
// The history looks a record page builds from one table: each kind's icon, colour and sentence,
// where the photo and file kinds name how many there were.
#include "ui/history/history_entry.h"
#include "ui/style/palette.h"

#include <initializer_list>

namespace qw {

struct HistoryStyleRow {
    const char* type;
    const char* icon;
    const ColorRole* color;
    // A translation key; a counted one takes {count}.
    const char* label;
    bool counted;
};

// How an entry's "count" is read: as a number (1 when it is none), or as stored, a text or a
// number ("1" when it is missing).
enum class HistoryCount { number, asStored };

// The sentence of a counted kind.
std::function<QString(const Json& details)> countedHistoryTitle(const QString& key, HistoryCount count);

// The colours are those of the theme shown when this is called.
HistoryEntryStyles historyStylesFrom(std::initializer_list<HistoryStyleRow> rows, HistoryCount count);

}  // namespace qw
