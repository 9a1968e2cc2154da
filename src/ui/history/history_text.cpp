/*
 * Renders stored history notes as text in the current language. readNote takes a JSON note apart,
 * and the general, inbound and stock formatters then try named arguments, a field list, positional
 * arguments and the bare key, in that order; the property formatter knows only named arguments and
 * the bare key. Edits with change lines have their field list and their details translated
 * separately and joined by fieldsSentence. Other text is translated when it looks like a key and
 * otherwise stays free text. Settings and translations are read at each call, and only constant
 * patterns are kept between calls.
 */
#include "ui/history/history_text.h"

#include "core/json.h"
#include "core/text_replace.h"
#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/date_picker.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace qw {

namespace {

// The same arrow splits a stored change line and joins the translated one, so it must match the
// character used in the stored notes.
const QString kArrow = QStringLiteral("\u2192");

// A stored note's structure, read without throwing: none when the text is no JSON object or
// (with texts only) the key or a named argument is not a text.
struct StructuredNote {
    std::optional<QString> key;  // none: the object has no "key"
    std::optional<QMap<QString, QString>> namedArgs;
    std::optional<QString> fields;
    std::optional<QStringList> args;
};

// A string is taken out directly because dump would keep its JSON quotes; other values use their
// JSON form, so 19 becomes "19" and true becomes "true".
QString textOf(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// What a note's key and named arguments may hold: texts only, or any value read as its text
// (a null key then counts as none).
enum class NoteValues { textsOnly, anyAsText };

// Strictness covers the key and the named arguments only: {"key":"a.b","namedArgs":{"n":3}} is
// rejected with textsOnly and gives n = "3" with anyAsText. "fields" and "args" go through textOf
// in both modes.
std::optional<StructuredNote> readNote(const QString& note, NoteValues values = NoteValues::textsOnly) {
    const std::string bytes = note.toStdString();
    if (!Json::accept(bytes)) return std::nullopt;
    const Json json = Json::parse(bytes);
    if (!json.is_object()) return std::nullopt;
    const bool textsOnly = values == NoteValues::textsOnly;
    StructuredNote out;
    if (json.contains("key")) {
        const Json& key = json["key"];
        if (textsOnly && !key.is_string()) return std::nullopt;
        if (!key.is_null()) out.key = textOf(key);
    }
    // A "namedArgs" that is not an object is ignored rather than rejected, so the caller goes on
    // to its next branch; "args" that is not an array is treated the same way.
    if (json.contains("namedArgs") && json["namedArgs"].is_object()) {
        QMap<QString, QString> map;
        for (const auto& [name, value] : json["namedArgs"].items()) {
            if (textsOnly && !value.is_string()) return std::nullopt;
            map.insert(QString::fromStdString(name), textOf(value));
        }
        out.namedArgs = std::move(map);
    }
    if (json.contains("fields")) {
        const Json& f = json["fields"];
        // A null list still counts as present: fields then holds an empty text, so callers take
        // their fields branch instead of falling through to args.
        if (f.is_null())
            out.fields = QString();
        else
            out.fields = textOf(f);
    }
    if (json.contains("args") && json["args"].is_array()) {
        QStringList list;
        for (const Json& item : json["args"]) list << textOf(item);
        out.args = std::move(list);
    }
    return out;
}

QString replaceMatches(const QString& text, const QRegularExpression& re,
                       const std::function<QString(const QString&)>& replace) {
    // captured() without an index is the whole match, so groups inside a pattern have no effect on
    // what the callback receives.
    return replaceEachMatch(text, re, [&](const QRegularExpressionMatch& m) { return replace(m.captured()); });
}

QString translateMatch(const QString& key) { return translate(key); }

// The tail takes in fractions of a second, so "2024-03-05T14:30:00.000" is one match and leaves no
// digits behind the short date.
const QRegularExpression& isoTimestamp() {
    static const QRegularExpression re(QStringLiteral(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[.\d]*)"));
    return re;
}

QString withLineBreaks(const QString& details) {
    QString out = details;
    // The C++ literal is a backslash followed by n, two characters in the stored text; real line
    // breaks are already in place and stay.
    out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return out;
}

// "a, b" split at the separator, each part through `label`; with `trimDropEmpty` the parts
// are trimmed and empty ones left out.
QString joinedFields(const QString& fields, const QString& separator, bool trimDropEmpty,
                     const std::function<QString(const QString&)>& label) {
    QStringList out;
    // Splitting "a, ,b" at "," with trimDropEmpty gives "a, b". Without it, empty parts reach the
    // label too, and an empty list yields one empty part. The result is joined with ", " whatever
    // the separator was.
    for (QString part : fields.split(separator)) {
        if (trimDropEmpty) {
            part = part.trimmed();
            if (part.isEmpty()) continue;
        }
        out << label(part);
    }
    return out.join(QStringLiteral(", "));
}

// The details are appended after the translation instead of being passed as an argument, so only
// the field list goes into the translated sentence.
QString fieldsSentence(const QString& key, const QString& fields, const QString& details) {
    return translate(key, {{QStringLiteral("fields"), fields}}) + QLatin1Char('\n') + details;
}

// Vehicle edits list their fields at "," (with or without a space) and name only vehicle field
// keys in their details.
QString vehicleFieldsSentence(const QString& key, QMap<QString, QString> map) {
    const QString fields =
        joinedFields(map.take(QStringLiteral("fields")), QStringLiteral(","), true, [](const QString& part) {
            return part.startsWith(QLatin1String("vehicles.field_")) ? translate(part) : part;
        });
    static const QRegularExpression fieldKey(QStringLiteral(R"(vehicles\.field_[a-z_]+)"));
    const QString details =
        replaceMatches(withLineBreaks(map.take(QStringLiteral("details"))), fieldKey, translateMatch);
    return fieldsSentence(key, fields, details);
}

QString inboundFieldLabel(const QString& part) {
    return part.startsWith(QLatin1String("inbound.field_")) ? translate(part) : part;
}

// The label key a stock field name stands for.
QString inventoryFieldKey(const QString& field) {
    if (field == QLatin1String("purchase_basis")) return QStringLiteral("settings.purchase_basis_title");
    if (field == QLatin1String("purchase_tax_rate")) return QStringLiteral("inventory.purchase_tax_rate_label");
    return field;
}

// "field: old → new": the first colon after the first character and before the first arrow.
QString inventoryChangeLine(const QString& line) {
    // For "purchase_tax_rate: 7 → 19" the colon is at 17 and the arrow at 21, so the old value is
    // the 3 characters " 7 " and the new one " 19"; inventoryValueText trims both.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const qsizetype arrow = line.indexOf(kArrow);
    // A missing arrow is -1 and therefore smaller than a found colon, so this one test also
    // catches lines without an arrow. Such lines only have the keys inside them translated.
    if (colon <= 0 || arrow < colon) return translateInventoryCategoryKeys(translateInventoryFieldKeys(line));
    const QString field = line.left(colon).trimmed();
    const QString oldValue = line.mid(colon + 1, arrow - colon - 1);
    const QString newValue = line.mid(arrow + kArrow.size());
    return inventoryFieldLabel(field) + QStringLiteral(": ") + inventoryValueText(field, oldValue) +
           QStringLiteral(" ") + kArrow + QStringLiteral(" ") + inventoryValueText(field, newValue);
}

}  // namespace

// ---- dates ----

QString compactHistoryPattern(const QString& datePattern, const QString& timePattern) {
    // The "HH" test comes first and is case-sensitive, so a 24-hour pattern never reaches the
    // 12-hour branch. "H:mm" holds neither "HH" nor "h" and becomes "H:mm:ss" in the last one.
    QString time = timePattern;
    if (time.contains(QLatin1String("HH")))
        time.replace(QStringLiteral("HH:mm"), QStringLiteral("HH:mm:ss"));
    else if (time.contains(QLatin1Char('h')))
        time.replace(QStringLiteral("h:mm"), QStringLiteral("h:mm:ss"));
    else
        time += QStringLiteral(":ss");
    return shortDatePattern(datePattern) + QLatin1Char(' ') + time;
}

QString compactHistoryTimestamp(const Instant& value) {
    const QString pattern = compactHistoryPattern(SettingsService::instance().dateFormat(), userTimeFormat());
    // The instant is moved to local time before formatting, and the user's pattern is converted to
    // Qt's notation, which QLocale expects.
    return QLocale().toString(value.toLocal().toQDateTime(), toQtTimePattern(pattern));
}

// ---- general ----

QString translateFieldLabel(const QString& label) {
    return label.contains(QLatin1String(".field_")) ? translate(label) : label;
}

QString shortDateOfMatch(const QString& match) {
    const std::optional<Instant> t = parseLocalDateTime(match);
    return t ? formatShortDate(t->toLocal()) : match;
}

// A text that starts with a brace but does not read, or has no key, is not an error: it drops to
// the last line and is handled like plain text.
QString describeHistoryText(const QString& note) {
    if (note.startsWith(QLatin1Char('{'))) {
        if (const std::optional<StructuredNote> s = readNote(note); s && s->key) {
            const QString& key = *s->key;
            if (s->namedArgs) {
                QMap<QString, QString> map = *s->namedArgs;
                // Only "details" marks an edit with change lines; without it the named arguments
                // go to the translation exactly as stored.
                if (!map.contains(QStringLiteral("details"))) return translate(key, map);
                if (key == QLatin1String("vehicles.history_fields_updated")) return vehicleFieldsSentence(key, map);
                // The part before ".field_" may be any word, so this branch serves field keys of
                // different record kinds, unlike the patterns below that are tied to one prefix.
                static const QRegularExpression fieldKey(QStringLiteral(R"(\w+\.field_[a-z_]+)"));
                const QString fields =
                    joinedFields(map.take(QStringLiteral("fields")), QStringLiteral(", "), false, translateFieldLabel);
                QString details = withLineBreaks(map.take(QStringLiteral("details")));
                details = replaceMatches(details, fieldKey, translateMatch);
                details = replaceMatches(details, isoTimestamp(), shortDateOfMatch);
                return fieldsSentence(key, fields, details);
            }
            // Reached only without named arguments; if a note holds both "fields" and "args", the
            // field list wins.
            if (s->fields) {
                const QString fields = joinedFields(*s->fields, QStringLiteral(", "), false, translateFieldLabel);
                return translate(key, {{QStringLiteral("fields"), fields}});
            }
            if (s->args) return translateArgs(key, *s->args);
            return translate(key);
        }
    }
    // A missing translation comes back as the key, so free text with a dot stays as it is.
    return note.contains(QLatin1Char('.')) ? translate(note) : note;
}

// ---- inbound ----

QString formatInboundHistoryText(const QString& details) {
    static const QRegularExpression fieldKey(QStringLiteral(R"(inbound\.field_[a-z_]+)"));
    // Field keys must be translated before the bare status words are replaced; otherwise a status
    // word inside a key would be swapped out and the key could no longer be looked up.
    QString out = replaceMatches(details, fieldKey, translateMatch);
    out = replaceMatches(out, isoTimestamp(), shortDateOfMatch);
    // Wherever the words stand, also inside longer words, one word after the other.
    for (const char* word : {"delivered", "pending", "in_transit", "cancelled"})
        out.replace(QLatin1String(word), translate(QStringLiteral("inbound.status_") + QLatin1String(word)));
    return out;
}

QString inboundHistoryNoteText(const std::optional<QString>& note) {
    if (!note) return {};
    const QString text = note->trimmed();
    // A cheap test that spares other texts the JSON parsing. It may also hit "key" in the wrong
    // place, so the result of readNote still decides.
    if (text.startsWith(QLatin1Char('{')) && text.contains(QLatin1String("\"key\""))) {
        if (const std::optional<StructuredNote> s = readNote(text); s && s->key) {
            const QString& key = *s->key;
            if (s->namedArgs) {
                QMap<QString, QString> map = *s->namedArgs;
                // Both conditions are needed: another key with "details", or this key without it,
                // is translated with its arguments untouched.
                if (key == QLatin1String("inbound.history_fields_updated") && map.contains(QStringLiteral("details"))) {
                    const QString fields =
                        joinedFields(map.take(QStringLiteral("fields")), QStringLiteral(","), true, inboundFieldLabel);
                    const QString details =
                        formatInboundHistoryText(withLineBreaks(map.take(QStringLiteral("details"))));
                    return fieldsSentence(key, fields, details);
                }
                return translate(key, map);
            }
            if (s->fields) {
                const QString fields = joinedFields(*s->fields, QStringLiteral(","), true, inboundFieldLabel);
                return translate(key, {{QStringLiteral("fields"), fields}});
            }
            if (s->args) return translateArgs(key, *s->args);
            return translate(key);
        }
    }
    // Only these two prefixes count as keys here, so free text with a dot elsewhere, such as "Box
    // 2.5 kg", is returned without a lookup.
    if (text.startsWith(QLatin1String("inbound.")) || text.startsWith(QLatin1String("inventory.")))
        return translate(text);
    return text;
}

// ---- properties ----

QString formatPropertyHistoryNote(const std::optional<QString>& note) {
    if (!note) return {};
    const QString text = note->trimmed();
    if (text.startsWith(QLatin1Char('{')) && text.contains(QLatin1String("\"key\""))) {
        // Numbers and other values are accepted as arguments here, so {"count":3} inside
        // "namedArgs" is passed on as "3" instead of making the whole note unreadable.
        const std::optional<StructuredNote> s = readNote(text, NoteValues::anyAsText);
        // Unreadable notes, and those whose key is missing or null, are shown as stored apart from
        // the trimming.
        if (!s || !s->key) return text;
        const QString& key = *s->key;
        if (!s->namedArgs) return translate(key);
        QMap<QString, QString> map = *s->namedArgs;
        if (key == QLatin1String("properties.history_fields_updated") && map.contains(QStringLiteral("details"))) {
            const QString fields =
                joinedFields(map.take(QStringLiteral("fields")), QStringLiteral(","), true, [](const QString& part) {
                    return part.startsWith(QLatin1String("properties.field_")) ? translate(part) : part;
                });
            static const QRegularExpression fieldKey(QStringLiteral(R"(properties\.field_[a-z_]+)"));
            static const QRegularExpression typeKey(QStringLiteral(R"(properties\.type_[a-z_]+)"));
            // Line breaks are restored first; otherwise the n of a stored backslash-n would stand
            // directly before a key at the start of the next line.
            QString details = withLineBreaks(map.take(QStringLiteral("details")));
            details = replaceMatches(details, fieldKey, translateMatch);
            details = replaceMatches(details, typeKey, translateMatch);
            return fieldsSentence(key, fields, details);
        }
        return translate(key, map);
    }
    return text.contains(QLatin1Char('.')) ? translate(text) : text;
}

// ---- stock ----

QString translateInventoryFieldKeys(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(inventory\.field_[a-z_]+)"));
    return replaceMatches(text, re, translateMatch);
}

QString translateInventoryCategoryKeys(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(inventory\.(cat_|subcat_)[a-z_]+)"));
    return replaceMatches(text, re, translateMatch);
}

// Only known label keys are translated. A name outside this list comes back as it was given, not
// as a failed lookup.
QString inventoryFieldLabel(const QString& field) {
    const QString key = inventoryFieldKey(field);
    const bool translated = key.startsWith(QLatin1String("inventory.field_")) ||
                            key == QLatin1String("jobs.tax_rate") ||
                            key == QLatin1String("settings.purchase_basis_title") ||
                            key == QLatin1String("inventory.purchase_tax_rate_label");
    return translated ? translate(key) : field;
}

QString inventoryValueText(const QString& field, const QString& value) {
    const QString v = value.trimmed();
    // The word "null" is shown as it is, before the field is considered, so an unset tax rate does
    // not go through number parsing.
    if (v.isEmpty() || v == QLatin1String("null")) return v;
    if (v == QLatin1String("true")) return translate(QStringLiteral("common.yes"));
    if (v == QLatin1String("false")) return translate(QStringLiteral("common.no"));
    // The purchase fields may be named by their column or by their label key.
    const QString key = inventoryFieldKey(field.trimmed());
    if (key == QLatin1String("jobs.tax_rate") || key == QLatin1String("inventory.purchase_tax_rate_label")) {
        bool ok = false;
        const double rate = QString(v).remove(QLatin1Char('%')).trimmed().toDouble(&ok);
        if (ok) return SettingsService::instance().formatTaxRate(rate);
    }
    if (key == QLatin1String("settings.purchase_basis_title")) {
        if (v == QLatin1String("net")) return translate(QStringLiteral("settings.purchase_basis_net"));
        if (v == QLatin1String("gross")) return translate(QStringLiteral("settings.purchase_basis_gross"));
    }
    // Values not handled above end here, including a purchase basis other than net or gross; they
    // change only where they hold category keys.
    return translateInventoryCategoryKeys(v);
}

QString inventoryHistoryNoteText(const std::optional<QString>& note) {
    if (!note) return {};
    const QString text = note->trimmed();
    if (text.startsWith(QLatin1Char('{')) && text.contains(QLatin1String("\"key\""))) {
        // A note that does not read, or whose key or named arguments are not texts, is shown as stored.
        const std::optional<StructuredNote> s = readNote(text);
        if (!s) return text;
        // An object without a key is no failure: it leaves this block and is treated as plain text
        // below.
        if (s->key) {
            const QString& key = *s->key;
            if (s->namedArgs) {
                QMap<QString, QString> map = *s->namedArgs;
                if (key == QLatin1String("inventory.history_fields_updated") &&
                    map.contains(QStringLiteral("details"))) {
                    const QString fields = joinedFields(map.take(QStringLiteral("fields")), QStringLiteral(","), true,
                                                        inventoryFieldLabel);
                    QStringList lines;
                    // The split comes after the stored backslash-n has been turned into real
                    // breaks, so both spellings give the same lines; blank ones are dropped.
                    for (const QString& line : withLineBreaks(map.take(QStringLiteral("details"))).split('\n')) {
                        if (line.trimmed().isEmpty()) continue;
                        lines << inventoryChangeLine(line);
                    }
                    // With no change line left, the sentence stands alone; fieldsSentence would
                    // end it with an empty line.
                    if (lines.isEmpty()) return translate(key, {{QStringLiteral("fields"), fields}});
                    return fieldsSentence(key, fields, lines.join(QLatin1Char('\n')));
                }
                return translate(key, map);
            }
            // Unlike the general and inbound formatters, this passes the field list to the
            // translation as stored.
            if (s->fields) return translate(key, {{QStringLiteral("fields"), *s->fields}});
            if (s->args) return translateArgs(key, *s->args);
            return translate(key);
        }
    }
    // The whole text must be words of letters and underscores joined by dots.
    // "inventory.note_text" matches, while a digit or a space, as in "Paid 3.50", makes it free
    // text in which only embedded keys are replaced.
    static const QRegularExpression plainKey(QStringLiteral(R"(^[a-zA-Z_]+(\.[a-zA-Z_]+)+$)"));
    if (plainKey.match(text).hasMatch()) return translate(text);
    return translateInventoryCategoryKeys(translateInventoryFieldKeys(text));
}

// ---- who ----

QString capitalizeWord(const QString& word) {
    if (word.isEmpty()) return word;
    // Lowering the rest makes "KING" and "king" both "King"; a one-letter word simply has an empty
    // rest.
    return word.left(1).toUpper() + word.mid(1).toLower();
}

QString displayNameFromEmail(const QString& email) {
    // Without an "@" the whole text counts as the local part, so a plain login name works too.
    QString local = email.section(QLatin1Char('@'), 0, 0);
    local.replace(QLatin1Char('.'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    // Empty parts are kept, and capitalizeWord accepts them, so "a..b" becomes "A", an empty word
    // and "B", joined with two spaces.
    QStringList words = local.split(QLatin1Char(' '));
    for (QString& w : words) w = capitalizeWord(w);
    return words.join(QLatin1Char(' '));
}

}  // namespace qw
