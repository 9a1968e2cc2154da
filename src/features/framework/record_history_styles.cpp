/*
 * Turns a table of rows into the styles of history entries, where each title is a function that
 * makes its sentence from an entry's details. Translation runs at each title call, while the
 * colour is read once, when the styles are built.
 */
#include "features/framework/record_history_styles.h"

#include "core/translations.h"

namespace qw {

std::function<QString(const Json& details)> countedHistoryTitle(const QString& key, HistoryCount count) {
    if (count == HistoryCount::asStored)
        return [key](const Json& d) {
            QString n = QStringLiteral("1");
            // Text is taken as it is, since dump() would put quotes round it; a stored 2.0 stays
            // "2.0".
            if (d.is_object() && d.contains("count") && !d["count"].is_null())
                n = d["count"].is_string() ? QString::fromStdString(d["count"].get<std::string>())
                                           : QString::fromStdString(d["count"].dump());
            return translate(key, {{QStringLiteral("count"), n}});
        };
    return [key](const Json& d) {
        qint64 n = 1;
        // A count stored as the text "3" is no number and gives 1; 2.7 is cut to 2.
        if (d.is_object() && d.contains("count") && d["count"].is_number())
            n = d["count"].is_number_integer() ? d["count"].get<qint64>() : qint64(d["count"].get<double>());
        return translate(key, {{QStringLiteral("count"), QString::number(n)}});
    };
}

HistoryEntryStyles historyStylesFrom(std::initializer_list<HistoryStyleRow> rows, HistoryCount count) {
    HistoryEntryStyles styles;
    for (const HistoryStyleRow& r : rows) {
        const QString key = QString::fromLatin1(r.label);
        std::function<QString(const Json&)> title =
            r.counted ? countedHistoryTitle(key, count) : [key](const Json&) { return translate(key); };
        // color is dereferenced for each row, so none may be null.
        styles.insert(QString::fromLatin1(r.type),
                      HistoryEntryStyle{QString::fromLatin1(r.icon), r.color->current(), std::move(title)});
    }
    return styles;
}

}  // namespace qw
