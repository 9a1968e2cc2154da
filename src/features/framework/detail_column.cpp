#include "features/framework/detail_column.h"

#include "ui/box_layouts.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qw {

DetailColumn startDetailColumn(const std::function<QWidget*(QWidget* column)>& banner, int cardsGap) {
    DetailColumn c;
    c.column = new QWidget;
    c.layout = bareColumn(c.column);
    if (banner) {
        c.banner = banner(c.column);
        c.layout->addWidget(c.banner);
    }
    auto* cardsHost = new QWidget(c.column);
    c.cards = bareColumn(cardsHost);
    c.layout->addWidget(cardsHost);
    c.layout->addSpacing(cardsGap);
    return c;
}

RecentHistorySection* addDetailHistory(const DetailColumn& column, const RecentHistorySection::Options& options,
                                       ListStream<HistoryEntry>& stream,
                                       const std::function<ListStream<HistoryEntry>()>& source, const QString& logTag) {
    auto* history = new RecentHistorySection(options, column.column);
    column.layout->addWidget(history);
    stream = source();
    followHistoryStream(history, stream, QLatin1Char('[') + logTag + QStringLiteral("] history: "));
    return history;
}

}  // namespace qw
