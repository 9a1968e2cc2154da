/*
 * Turns stored client data into display strings without touching a widget. A history note goes
 * through formatClientHistoryNote, which tries formatKeyedNote first and falls back to the trimmed
 * text when that returns nothing. Related rows are read through rowText, so a missing or null
 * member becomes an empty string before a title or chip is built. The functions keep no state
 * between calls apart from one compiled pattern, and can be called in any order.
 */
#include "features/clients/client_detail_text.h"

#include "core/json.h"

#include "core/translations.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

namespace qw {

QString recordNoLabel(qint64 number) {
    return QStringLiteral("#") + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString clientHistoryFieldLabel(const QString& text) {
    return text.startsWith(QLatin1String("clients.field_")) ? translate(text) : text;
}

namespace {

// Strings are unpacked rather than dumped, since dump would put quotes around them; a number such
// as 2019 comes out as plain digits.
QString jsonText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// The note's JSON form; none when it is not one (then the note shows as it stands).
std::optional<QString> formatKeyedNote(const QString& trimmed) {
    const std::string text = trimmed.toStdString();
    // The check comes first because parse throws on malformed text, and a note may be free text
    // that merely looks like JSON.
    if (!Json::accept(text)) return std::nullopt;
    const Json note = Json::parse(text);
    if (!note.is_object() || !note.contains("key")) return std::nullopt;
    const QString key = jsonText(note["key"]);
    const auto args = note.find("namedArgs");
    if (args == note.end() || !args->is_object()) return translate(key);
    QMap<QString, QString> named;
    for (auto it = args->begin(); it != args->end(); ++it) {
        // One argument that is not a string rejects the whole note, so the caller shows the raw
        // JSON instead of a half-filled sentence.
        if (!it->is_string()) return std::nullopt;
        named.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    }
    if (key != QLatin1String("clients.history_fields_updated") || !named.contains(QStringLiteral("details")))
        return translate(key, named);
    QStringList labels;
    for (const QString& part : named.value(QStringLiteral("fields")).split(QLatin1Char(','))) {
        // Splitting an absent or empty list still yields one empty part, which the check below
        // drops.
        const QString label = clientHistoryFieldLabel(part.trimmed());
        if (!label.isEmpty()) labels << label;
    }
    QString details = named.value(QStringLiteral("details"));
    // The details may hold a backslash followed by an n as two characters; these become real line
    // breaks.
    details.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    static const QRegularExpression fieldKey(QStringLiteral("clients\\.field_[a-z_]+"));
    QString rewritten;
    qsizetype last = 0;
    // Match offsets refer to the unchanged details, so the result is built in a second string: the
    // text since the last match, then the translated key. For "clients.field_city: A" that is an
    // empty piece, the label, and ": A" from the tail added after the loop.
    for (auto it = fieldKey.globalMatch(details); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rewritten += details.mid(last, m.capturedStart() - last) + translate(m.captured());
        last = m.capturedEnd();
    }
    rewritten += details.mid(last);
    return translate(key, {{QStringLiteral("fields"), labels.join(QStringLiteral(", "))}}) + QLatin1Char('\n') +
           rewritten;
}

}  // namespace

QString formatClientHistoryNote(const std::optional<QString>& note) {
    if (!note) return QString();
    const QString trimmed = note->trimmed();
    if (trimmed.startsWith(QLatin1Char('{')) && trimmed.contains(QLatin1String("\"key\""))) {
        if (const std::optional<QString> keyed = formatKeyedNote(trimmed)) return *keyed;
        return trimmed;
    }
    // A dot is the only sign of a key here, so a sentence with a full stop is looked up as well.
    if (trimmed.contains(QLatin1Char('.'))) return translate(trimmed);
    return trimmed;
}

std::vector<ClientContactLine> clientContactLines(const Client& c) {
    std::vector<ClientContactLine> lines;
    const QString phone = translate(QStringLiteral("common.phone"));
    auto add = [&lines](QString icon, QString label, QString value, QString copied) {
        lines.push_back({std::move(icon), std::move(label), std::move(value), std::move(copied)});
    };
    if (!c.phone.isEmpty()) add(QStringLiteral("phone"), phone, c.phone, c.phone);
    for (int i = 0; i < c.extraPhones.size(); ++i) {
        const QString number = c.extraPhones[i].phone;
        // The main phone counts as number 1, so index 0 is labelled 2, even when the main phone is
        // empty.
        add(QStringLiteral("phone"), phone + QLatin1Char(' ') + QString::number(i + 2), number, number);
    }
    if (!c.email.isEmpty()) add(QStringLiteral("email"), translate(QStringLiteral("common.email")), c.email, c.email);
    QStringList place;
    for (const QString& part : {c.city, c.state, c.zipCode})
        if (!part.isEmpty()) place << part;
    if (!c.address.isEmpty() || !place.isEmpty()) {
        QStringList shown;
        if (!c.address.isEmpty()) shown << c.address;
        if (!place.isEmpty()) shown << place.join(QStringLiteral(", "));
        // Street "1 Main St", city "Springfield" and zip "12345" show as two lines, but are copied
        // as "1 Main St, Springfield, 12345".
        QStringList copied = place;
        if (!c.address.isEmpty()) copied.prepend(c.address);
        add(QStringLiteral("location_on"), translate(QStringLiteral("common.address")), shown.join(QLatin1Char('\n')),
            copied.join(QStringLiteral(", ")));
    }
    if (!c.taxNumber.isEmpty())
        add(QStringLiteral("receipt_long"), translate(QStringLiteral("clients.tax_number")), c.taxNumber, c.taxNumber);
    return lines;
}

QString rowText(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return QString();
    return jsonText(*it);
}

QString clientVehicleTitle(const Json& row) {
    QStringList parts;
    for (const char* key : {"make", "model", "year"}) {
        const QString text = rowText(row, key);
        // Trimming only decides whether a part is blank; the part itself is added as stored.
        if (!text.trimmed().isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral(" / "));
}

std::optional<QString> clientPropertyTypeText(const Json& row) {
    const QString type = rowText(row, "property_type");
    if (type.isEmpty()) return std::nullopt;
    return type.contains(QLatin1Char('.')) ? translate(type) : type;
}

}  // namespace qw
