#pragma once
// The column a record's page scrolls through: the open-tasks banner on top, the host the cards
// are rebuilt in, and the recent history under them.
#include "data/queries/list_stream.h"
#include "ui/history/history_tile.h"

#include <functional>

class QVBoxLayout;
class QWidget;

namespace qw {

struct DetailColumn {
    QWidget* column = nullptr;
    QVBoxLayout* layout = nullptr;
    // Null when the page has none.
    QWidget* banner = nullptr;
    QVBoxLayout* cards = nullptr;
};

// The column down to the cards' host, with `cardsGap` under it; `banner`, when set, makes the
// banner inside the column.
DetailColumn startDetailColumn(const std::function<QWidget*(QWidget* column)>& banner, int cardsGap);

// The history section added to the column and fed from the stream `source` gives (kept in
// `stream`, asked for once the section stands); a failure is logged after "[logTag] history: ".
RecentHistorySection* addDetailHistory(const DetailColumn& column, const RecentHistorySection::Options& options,
                                       ListStream<HistoryEntry>& stream,
                                       const std::function<ListStream<HistoryEntry>()>& source, const QString& logTag);

}  // namespace qw
