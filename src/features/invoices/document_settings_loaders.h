#pragma once
// What the document settings screen keeps up to date while it is open: the next-number
// inputs of the four number series, moved to the next free number unless the user typed
// their own; and where a search anchor ("section" or "section#field") lands on the screen.
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace qw {

// The number series in the order they are refreshed, as (document type, series key).
struct NumberSeries {
    QString key;           // "invoice", "credit_note", "receipt", "receipt_cash"
    QString documentType;  // the cash-receipt series numbers "receipt" documents
};
const QList<NumberSeries>& numberSeries();

// Whether a refresh may move an input: only one that still shows the configured number or
// the number last filled in, so a number the user typed is never overwritten.
bool isUntouchedNumber(const QString& shown, const QString& configured, const std::optional<QString>& lastFilled);

// The screen's part of a refresh.
struct NextNumberInputs {
    // The configured next number of a series, as text.
    std::function<QString(const QString& series)> configured;
    // The next free number of a series.
    std::function<QCoro::Task<QString>(NumberSeries series)> nextFree;
    std::function<QString(const QString& series)> shown;
    std::function<void(const QString& series, const QString& text)> show;
};

// One screen's refresher: remembers per series the number it last filled in.
class NextNumberRefresher {
public:
    explicit NextNumberRefresher(NextNumberInputs inputs) : inputs_(std::move(inputs)) {}
    // Treats the series in order; stops when `screen` is gone after a wait; a failing series
    // is skipped.
    QCoro::Task<void> refresh(QPointer<QObject> screen);
    std::optional<QString> lastFilled(const QString& series) const;

private:
    NextNumberInputs inputs_;
    QHash<QString, QString> lastFilled_;
};

// An anchor's parts: the section, and the field when the anchor has a "#".
struct AnchorParts {
    QString section;
    std::optional<QString> field;
    bool operator==(const AnchorParts&) const = default;
};
AnchorParts splitAnchor(const QString& anchor);

// The on-screen target an anchor names: with a field part the field table under
// section#translated field, section#field, the translated field, the field; else (or when
// none of these is there) the section table under the translated section, then the section.
template <class Target>
std::optional<Target> findAnchorTarget(const QString& anchor, const QHash<QString, Target>& fields,
                                       const QHash<QString, Target>& sections,
                                       const std::function<QString(const QString&)>& translate) {
    const AnchorParts parts = splitAnchor(anchor);
    auto tr = [&](const QString& key) { return translate ? translate(key) : key; };
    if (parts.field) {
        const QString hash = QStringLiteral("#");
        for (const QString& key : {parts.section + hash + tr(*parts.field), parts.section + hash + *parts.field,
                                   tr(*parts.field), *parts.field}) {
            const auto it = fields.constFind(key);
            if (it != fields.constEnd()) return *it;
        }
    }
    for (const QString& key : {tr(parts.section), parts.section}) {
        const auto it = sections.constFind(key);
        if (it != sections.constEnd()) return *it;
    }
    return std::nullopt;
}

}  // namespace qw
