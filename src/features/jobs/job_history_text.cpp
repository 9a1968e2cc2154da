/*
 * Turns what a job's history stores into text for the screen. A note is read as JSON with a key
 * and arguments, as a translation key or as plain text. The note about changed fields is split
 * further, into lines and then into a label with an old and a new value, each value formatted by
 * what its field's name contains. Text that does not fit the expected shape falls back to a
 * plainer form instead of failing.
 */
#include "features/jobs/job_history_text.h"

#include "core/job.h"
#include "core/json.h"
#include "core/text_replace.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "ui/history/history_text.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

namespace qw {

namespace {

const QString kHistoryArrow = QStringLiteral("\u2192");
const QString kFieldsUpdated = QStringLiteral("jobs.history_fields_updated");

// "unit" names the unit field; a field key is translated; anything else stays.
QString jobFieldKey(const QString& field) {
    return field == QLatin1String("unit") ? QStringLiteral("jobs.field_unit") : field;
}

QString jobFieldLabel(const QString& field) {
    const QString key = jobFieldKey(field);
    return key.startsWith(QLatin1String("jobs.field_")) ? translate(key) : key;
}

QString translateJobFieldKeys(const QString& text) {
    static const QRegularExpression key(QStringLiteral(R"(jobs\.field_[a-z_]+)"));
    return replaceEachMatch(text, key, [](const QRegularExpressionMatch& m) { return translate(m.captured()); });
}

QString jobFieldList(const QString& fields) {
    QStringList labels;
    for (const QString& part : fields.split(QLatin1Char(','))) {
        const QString field = part.trimmed();
        if (!field.isEmpty()) labels << jobFieldLabel(field);
    }
    return labels.join(QStringLiteral(", "));
}

// "field: old → new" with the colon after the first character and before the arrow.
QString jobChangeLine(const QString& line) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const qsizetype arrow = line.indexOf(kHistoryArrow);
    if (colon <= 0 || arrow < 0 || colon > arrow) return translateJobFieldKeys(line);
    const QString field = jobFieldKey(line.left(colon).trimmed());
    // For "unit: a → b" the colon is at 4 and the arrow at 8, so the old value is the 3 characters
    // from 5, trimmed to "a". The first colon splits the line, so the one in a time such as 09:05
    // stays in the value.
    const QString oldValue = line.mid(colon + 1, arrow - colon - 1).trimmed();
    const QString newValue = line.mid(arrow + kHistoryArrow.size()).trimmed();
    const QString label = field.startsWith(QLatin1String("jobs.field_")) ? translate(field) : field;
    // The values are formatted by the untranslated key, not the label: the choice looks for words
    // like "title" or "date" in it, which a translated label need not contain.
    return label + QStringLiteral(": ") + jobHistoryValueText(field, oldValue) + QLatin1Char(' ') + kHistoryArrow +
           QLatin1Char(' ') + jobHistoryValueText(field, newValue);
}

QString jobChangeLines(QString details) {
    // Turns a literal backslash followed by n into a real line break before the split; otherwise
    // several changes would be read as one line.
    details.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& line : details.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << jobChangeLine(line);
    return lines.join(QLatin1Char('\n'));
}

// A printed list of item maps ("[{name: Cylinder, quantity: 3}]"): each name
// with its count.
QString usedItemsText(const QString& value) {
    static const QRegularExpression nameRe(QStringLiteral(R"(name:\s*([^,}]+))"));
    static const QRegularExpression quantityRe(QStringLiteral(R"(quantity:\s*(\d+))"));
    QStringList names;
    for (auto it = nameRe.globalMatch(value); it.hasNext();) names << it.next().captured(1).trimmed();
    QStringList quantities;
    for (auto it = quantityRe.globalMatch(value); it.hasNext();) quantities << it.next().captured(1).trimmed();
    QStringList parts;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An empty name is dropped here and not while collecting, because names and quantities
        // pair by position: removing it earlier would shift later names onto the wrong quantity.
        if (names[i].isEmpty()) continue;
        const QString count = i < quantities.size() ? quantities[i] : QString();
        parts << (count.isEmpty() ? names[i] : names[i] + QStringLiteral(" (x") + count + QLatin1Char(')'));
    }
    return parts.isEmpty() ? QStringLiteral("...") : parts.join(QStringLiteral(", "));
}

}  // namespace

// The first matching test wins, so their order matters: empty values and booleans are settled
// before the field is looked at, and a field naming both "date" and "payment" is read as a date.
QString jobHistoryValueText(const QString& field, const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty() || v == QLatin1String("null")) return QStringLiteral("-");
    if (v == QLatin1String("true")) return translate(QStringLiteral("common.yes"));
    if (v == QLatin1String("false")) return translate(QStringLiteral("common.no"));
    if (field.contains(QLatin1String("title")) && isJobTitleKey(v)) return jobTitleLabel(v);
    if (field.contains(QLatin1String("status"))) return jobStatusLabel(v);
    if (field.contains(QLatin1String("date"))) {
        const std::optional<Instant> at = parseLocalDateTime(v);
        return at ? shortDateTimeText(at->toLocal()) : v;
    }
    if (field.contains(QLatin1String("payment"))) {
        const QString key = QStringLiteral("jobs.payment_") + v.toLower();
        const QString text = translate(key);
        // Getting the key itself back means there is no text for this method, so the stored value
        // is shown instead of a raw key.
        return text != key ? text : v;
    }
    if (field.contains(QLatin1String("items")) && v.contains(QLatin1Char('{'))) return usedItemsText(v);
    return v;
}

QString jobHistoryNoteText(const std::optional<QString>& note) {
    if (!note) return {};
    const QString text = note->trimmed();
    if (text.startsWith(QLatin1Char('{')) && text.contains(QLatin1String("\"key\""))) {
        // With exceptions off, malformed text parses to a discarded value, and the note is then
        // shown as it was stored.
        const Json json = Json::parse(text.toStdString(), nullptr, false);
        if (json.is_discarded() || !json.is_object() || !json.contains("key") || !json["key"].is_string()) return text;
        const QString key = QString::fromStdString(json["key"].get<std::string>());
        if (!json.contains("namedArgs") || !json["namedArgs"].is_object()) return translate(key);
        QMap<QString, QString> args;
        for (const auto& [name, value] : json["namedArgs"].items()) {
            if (!value.is_string()) return text;
            args.insert(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
        }
        // The change lines go below the sentence rather than into it; here only "fields" is passed
        // to the translation, its names already turned into labels.
        if (key == kFieldsUpdated && args.contains(QStringLiteral("details"))) {
            const QString fields = jobFieldList(args.value(QStringLiteral("fields")));
            return translate(key, {{QStringLiteral("fields"), fields}}) + QLatin1Char('\n') +
                   jobChangeLines(args.value(QStringLiteral("details")));
        }
        return translate(key, args);
    }
    if (text.contains(QLatin1Char('.'))) return translate(text);
    return text;
}

}  // namespace qw
