/*
 * Keeps the next-number inputs in step with the next free numbers without touching what the user
 * typed, and splits search anchors into section and field. The refresher's memory of its own last
 * fill is what lets it tell its text from the user's.
 */
#include "features/invoices/document_settings_loaders.h"

#include <QObject>

namespace qw {

const QList<NumberSeries>& numberSeries() {
    static const QList<NumberSeries> series = {
        {QStringLiteral("invoice"), QStringLiteral("invoice")},
        {QStringLiteral("credit_note"), QStringLiteral("credit_note")},
        {QStringLiteral("receipt"), QStringLiteral("receipt")},
        {QStringLiteral("receipt_cash"), QStringLiteral("receipt")},
    };
    return series;
}

// With "12" configured and "15" last filled in, an input showing either may move, while a typed
// "20" stays.
bool isUntouchedNumber(const QString& shown, const QString& configured, const std::optional<QString>& lastFilled) {
    return shown == configured || (lastFilled && shown == *lastFilled);
}

QCoro::Task<void> NextNumberRefresher::refresh(QPointer<QObject> screen) {
    for (const NumberSeries& series : numberSeries()) {
        const QString configured = inputs_.configured(series.key);
        QString nextFree;
        try {
            QCoro::Task<QString> read = inputs_.nextFree(series);
            nextFree = co_await std::move(read);
        } catch (...) {
            if (!screen) co_return;
            continue;  // this series stays as it is; the others go on
        }
        if (!screen) co_return;
        // Read after the wait, so a number typed while the free one was being looked up counts as
        // the user's.
        const QString shown = inputs_.shown(series.key);
        if (!isUntouchedNumber(shown, configured, lastFilled(series.key))) continue;
        if (shown != nextFree) inputs_.show(series.key, nextFree);
        lastFilled_.insert(series.key, nextFree);
    }
}

std::optional<QString> NextNumberRefresher::lastFilled(const QString& series) const {
    const auto it = lastFilled_.constFind(series);
    if (it == lastFilled_.constEnd()) return std::nullopt;
    return *it;
}

// Text after a second "#" is dropped: "a#b#c" gives "a" and "b". "a#" gives an empty field, not a
// missing one.
AnchorParts splitAnchor(const QString& anchor) {
    const qsizetype hash = anchor.indexOf(QLatin1Char('#'));
    if (hash < 0) return {anchor, std::nullopt};
    const QString rest = anchor.mid(hash + 1);
    return {anchor.left(hash), rest.section(QLatin1Char('#'), 0, 0)};
}

}  // namespace qw
