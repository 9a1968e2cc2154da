/*
 * Decides what can be done with a document and words its units and history, without keeping state
 * between calls. Statuses are lowercased before they are compared here, money differences are
 * judged against half of the smallest currency unit, and refund quantities are rounded to whole
 * numbers first. A history note enters at invoiceHistoryNoteText, which hands field lists to
 * fieldsUpdatedText, and that words each old and new value through invoiceHistoryValueText and,
 * for units, unitLabel. The current time is passed in by the caller, while the settings service is
 * read directly for unit names in the history.
 */
#include "features/invoices/invoice_detail_rules.h"

#include "core/job.h"
#include "core/json.h"
#include "core/translations.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

QString lower(const QString& s) { return s.toLower(); }

// The tolerance for money: 0.005 at two decimals, 0.5 at none. Differences up to this size are
// floating-point residue, not an amount owed.
double halfUnit(int decimals) { return 0.5 / std::pow(10.0, decimals); }

// Halves round away from zero: 66.667 at two decimals becomes 6666.7, then 6667, then 66.67.
double roundAt(double value, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(value * f) / f;
}

// Refunds count whole pieces, so 1.5 becomes 2 and 0.4 becomes 0; the refund functions below skip
// lines that round to 0.
qint64 wholeQuantity(double quantity) { return qint64(std::llround(quantity)); }

// The match is case-sensitive. A code listed here needs a translation under "invoices.unit_" plus
// the code, because builtInUnitName builds its key that way.
bool isBuiltIn(const QString& code) {
    static const QStringList builtIn = {"pcs", "hrs", "kg", "m2", "m", "l"};
    return builtIn.contains(code);
}

}  // namespace

// Case does not matter: "Paid" gives "invoices.status_paid". Pending is tested apart because its
// key lacks the "status_" part.
QString invoiceStatusLabel(const QString& status) {
    const QString s = lower(status);
    if (s == QLatin1String("pending")) return QStringLiteral("invoices.pending");
    static const QStringList known = {"draft", "sent", "paid", "overdue", "cancelled", "refunded", "converted"};
    if (known.contains(s)) return QStringLiteral("invoices.status_") + s;
    return QStringLiteral("invoices.status_draft");
}

// The order of these tests is the order of the menu. The page looks up label, colour and icon by
// key in openMenu, so a key added here needs an entry there as well.
QStringList invoiceDetailMenu(const InvoiceDetailFacts& f) {
    const QString s = lower(f.status);
    QStringList keys = {QStringLiteral("preview")};
    if (f.hasClientEmail && !f.creditNote) keys << QStringLiteral("send");
    if (isInvoiceEditable(f.status) && !f.referencedByCreditNote && !f.counterSale) keys << QStringLiteral("edit");
    if (s != QLatin1String("cancelled") && s != QLatin1String("paid") && s != QLatin1String("refunded") &&
        !f.referencedByCreditNote && !f.counterSale)
        keys << QStringLiteral("cancel");
    // Going back to sent ends with the first credit note, while a refund stays on offer until all
    // is refunded. A paid invoice of 5 pieces with 2 returned therefore still shows refund but no
    // longer revert.
    if (s == QLatin1String("paid") && !f.creditNote && !f.referencedByCreditNote) keys << QStringLiteral("revert");
    if (s == QLatin1String("paid") && !f.creditNote && !f.fullyRefunded) keys << QStringLiteral("refund");
    if (f.creditNote) keys << QStringLiteral("undo_refund");
    if (s != QLatin1String("refunded") && !f.referencedByCreditNote && !f.creditNote) keys << QStringLiteral("delete");
    return keys;
}

// The first match wins. A document that can still be paid gets buttons; a paid one shows its job
// before its counter sale. For unpaid documents the page places those links further down, so a
// link appears in one place.
InvoiceActionArea invoiceActionArea(const InvoiceDetailFacts& f) {
    const QString s = lower(f.status);
    if (canChangeInvoiceStatus(f.status, QStringLiteral("paid")))
        return s == QLatin1String("draft") ? InvoiceActionArea::markSentAndPaid : InvoiceActionArea::markPaid;
    if (s == QLatin1String("paid") && f.hasJob) return InvoiceActionArea::jobLink;
    if (s == QLatin1String("paid") && f.hasCounterSaleLink) return InvoiceActionArea::counterSaleLink;
    if (s == QLatin1String("cancelled")) return InvoiceActionArea::revertToDraft;
    return InvoiceActionArea::none;
}

// With a natural height of 48, a gap of 52 gives none and a gap of 120 gives 120. If the area
// already stands at 119.5, that value is returned unchanged, which lets the caller see that
// nothing has to move.
std::optional<double> stretchedActionHeight(double gap, double naturalHeight, std::optional<double> current) {
    if (naturalHeight <= 0 || gap <= naturalHeight + 4) return std::nullopt;
    // Sub-pixel drift between frames would otherwise relayout the page each time.
    if (current && std::abs(*current - gap) <= 1) return current;
    return gap;
}

// A document without a due date is never overdue, and one due exactly at `now` is not overdue yet.
bool showsOverdue(const Invoice& document, const Instant& now) {
    const QString s = lower(document.status);
    if (s == QLatin1String("paid") || s == QLatin1String("cancelled") || s == QLatin1String("refunded")) return false;
    return document.dueDate && document.dueDate->microsSinceEpoch() < now.microsSinceEpoch();
}

// At two decimals, 40 paid of 100 leaves an open balance; 99.996 paid of 100 does not, as 0.004 is
// below the tolerance of 0.005.
bool hasOpenBalance(const QString& status, double paid, double total, int decimals) {
    return lower(status) != QLatin1String("paid") && paid > 0 && total - paid > halfUnit(decimals);
}

double documentRestFrom(double total, double paid, int decimals) {
    // The negated test also catches NaN, which a plain `paid <= 0` would let through.
    if (!(paid > 0)) return 0;
    const double rest = roundAt(total - paid, decimals);
    return rest > halfUnit(decimals) ? rest : 0;
}

// The counter sale is tested first, so a counter sale that also has a job gets the counter-sale
// hint.
QString deleteViaRefundHint(bool counterSale, bool hasJob) {
    if (counterSale) return QStringLiteral("invoices.delete_via_refund_hint_pos");
    if (hasJob) return QStringLiteral("invoices.delete_via_refund_hint");
    return QStringLiteral("invoices.delete_via_refund_hint_document");
}

// Two lines of one id with quantities 3 and 4, 2 returned and 5 chosen: the first line absorbs the
// 2 returned and gives its last 1, the second gives 4, so the result is 5. Choosing 9 would also
// give 5. Ids with nothing left to give are absent from the result.
QMap<QString, qint64> returnableQuantities(const QMap<QString, qint64>& chosen, const QList<InvoiceLineItem>& lines,
                                           const QMap<QString, qint64>& returned) {
    // What is left to spend per id: a line takes its part and leaves the rest to the next.
    QMap<QString, qint64> chosenLeft = chosen;
    QMap<QString, qint64> returnedLeft = returned;
    QMap<QString, qint64> out;
    for (const InvoiceLineItem& line : lines) {
        const qint64 q = wholeQuantity(line.quantity);
        if (q <= 0) continue;
        // Earlier returns are charged to the lines before the choice is, and the clamp turns a
        // negative stored value into 0.
        const qint64 ret = std::clamp(returnedLeft.value(line.id, 0), qint64(0), q);
        returnedLeft[line.id] = returnedLeft.value(line.id, 0) - ret;
        const qint64 remaining = q - ret;
        const qint64 take = std::clamp(chosenLeft.value(line.id, 0), qint64(0), remaining);
        if (take <= 0) continue;
        chosenLeft[line.id] -= take;
        out[line.id] += take;
    }
    return out;
}

// With quantities 3 and 4 under one id, 2 returned and 5 chosen make a pool of 7, which covers
// both; with 4 chosen the second line finds 3 and the answer is false. No lines, or lines that all
// round to 0, count as covered.
bool refundSelectionCoversAllLines(const QMap<QString, qint64>& chosen, const QList<InvoiceLineItem>& lines,
                                   const QMap<QString, qint64>& returned) {
    QMap<QString, qint64> pool;
    for (const InvoiceLineItem& line : lines) {
        const qint64 q = wholeQuantity(line.quantity);
        if (q <= 0) continue;
        // The pool is filled at an id's first line only; filling it again would let the same
        // pieces cover several lines.
        if (!pool.contains(line.id))
            pool[line.id] =
                std::max<qint64>(0, returned.value(line.id, 0)) + std::max<qint64>(0, chosen.value(line.id, 0));
        if (pool[line.id] < q) return false;
        pool[line.id] -= q;
    }
    return true;
}

namespace {
// A built-in unit's name; after a quantity, in that quantity's plural form ("1 Piece").
QString builtInUnitName(const QString& code, std::optional<double> quantity) {
    const QString key = QStringLiteral("invoices.unit_") + code;
    return quantity ? translatePlural(key, *quantity) : translate(key);
}
}  // namespace

// A configured label wins even for a built-in unit and is shown as typed, without a plural form. A
// custom unit falls back to its name, then to its id.
QString unitDisplayName(const UnitConfig& unit, std::optional<double> quantity) {
    if (!unit.label.isEmpty()) return unit.label;
    if (isBuiltIn(unit.id)) return builtInUnitName(unit.id, quantity);
    if (!unit.name.isEmpty()) return unit.name;
    return unit.id;
}

// "service" is settled before the settings are read, so a configured unit with that id has no
// effect on it.
QString unitLabel(const QString& code, const std::optional<InvoiceSettings>& settings, std::optional<double> quantity) {
    if (code.isEmpty()) return {};
    if (code == QLatin1String("service")) return translate(QStringLiteral("invoices.service"));
    if (settings) {
        // Without configured units, pieces and hours stand in; their empty labels lead
        // unitDisplayName to the built-in names. Other built-in codes such as "kg" are still named
        // further down.
        const std::vector<UnitConfig> units =
            settings->unitConfigs && !settings->unitConfigs->empty()
                ? *settings->unitConfigs
                : std::vector<UnitConfig>{UnitConfig{"pcs", {}, {}}, UnitConfig{"hrs", {}, {}}};
        for (const UnitConfig& unit : units)
            if (unit.id == code) return unitDisplayName(unit, quantity);
    }
    if (isBuiltIn(code)) return builtInUnitName(code, quantity);
    return code;
}

namespace {

const QRegularExpression& fieldKeyPattern() {
    static const QRegularExpression re(QStringLiteral("invoices\\.field_[a-z_]+"));
    return re;
}

QString fieldText(const QString& field) {
    return field.startsWith(QLatin1String("invoices.field_")) ? translate(field) : field;
}

// Makes a heading with the translated field names and below it one line per change.
// "invoices.field_status: draft → sent" is split at the colon and the arrow, and its three parts
// are worded separately.
QString fieldsUpdatedText(const QString& key, const QMap<QString, QString>& args) {
    QStringList fields;
    for (const QString& raw : args.value(QStringLiteral("fields")).split(QLatin1Char(','))) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) continue;
        fields << (name.startsWith(QLatin1String("invoices.field_")) ? translate(name) : name);
    }
    QString details = args.value(QStringLiteral("details"));
    // Details may carry a line break as the two characters backslash and n; these become real
    // breaks before the split.
    details.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& rawLine : details.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) continue;
        // The search starts at the second character, so a line beginning with a colon is not read
        // as having an empty field name.
        const int colon = line.indexOf(QLatin1Char(':'), 1);
        const int arrow = line.indexOf(QStringLiteral("→"));
        if (colon > 0 && arrow > colon) {
            const QString field = line.left(colon).trimmed();
            const QString before = line.mid(colon + 1, arrow - colon - 1).trimmed();
            const QString after = line.mid(arrow + 1).trimmed();
            lines << fieldText(field) + QStringLiteral(": ") + invoiceHistoryValueText(field, before) +
                         QStringLiteral(" → ") + invoiceHistoryValueText(field, after);
            continue;
        }
        QString out = line;
        QRegularExpressionMatchIterator it = fieldKeyPattern().globalMatch(line);
        // Matches are collected last to first. A translation can differ in length from its key,
        // and replacing from the end keeps the positions of the earlier matches valid.
        QList<QRegularExpressionMatch> found;
        while (it.hasNext()) found.prepend(it.next());
        for (const QRegularExpressionMatch& m : found)
            out.replace(m.capturedStart(), m.capturedLength(), translate(m.captured()));
        lines << out;
    }
    QMap<QString, QString> heading;
    heading.insert(QStringLiteral("fields"), fields.join(QStringLiteral(", ")));
    return translate(key, heading) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

}  // namespace

// Reads JSON with a "key" first, then text with a dot as a translation key, and returns the rest
// as it is. JSON that is malformed or lacks a text "key" is shown raw instead of failing.
QString invoiceHistoryNoteText(const std::optional<QString>& note) {
    if (!note) return {};
    const QString text = note->trimmed();
    if (text.startsWith(QLatin1Char('{')) && text.contains(QLatin1String("\"key\""))) {
        try {
            const Json decoded = Json::parse(text.toStdString());
            if (!decoded.is_object() || !decoded.contains("key") || !decoded["key"].is_string()) return text;
            const QString key = QString::fromStdString(decoded["key"].get<std::string>());
            QMap<QString, QString> args;
            const bool hasArgs = decoded.contains("namedArgs") && decoded["namedArgs"].is_object();
            if (hasArgs)
                for (auto it = decoded["namedArgs"].begin(); it != decoded["namedArgs"].end(); ++it)
                    args.insert(QString::fromStdString(it.key()),
                                it.value().is_string() ? QString::fromStdString(it.value().get<std::string>())
                                                       : QString::fromStdString(it.value().dump()));
            // This form needs its "details" to build the change lines; without them the key is
            // translated like any other.
            if (key == QLatin1String("invoices.history_fields_updated") && args.contains(QStringLiteral("details")))
                return fieldsUpdatedText(key, args);
            return translate(key, args);
        } catch (const std::exception&) {
            return text;
        }
    }
    if (text.contains(QLatin1Char('.'))) return translate(text);
    return text;
}

// The field name picks the wording, and the order of the tests matters because they look for parts
// of names. A field such as "unit_price" also reaches the unit test, where a value like "12.50"
// matches no unit and comes back unchanged.
QString invoiceHistoryValueText(const QString& field, const QString& value) {
    if (value.isEmpty() || value == QLatin1String("null")) return QStringLiteral("-");
    if (field.contains(QLatin1String("status"))) return translate(QStringLiteral("invoices.status_") + value.toLower());
    if (field.contains(QLatin1String("job")) && isJobTitleKey(value)) return jobTitleLabel(value);
    if (field.contains(QLatin1String("unit"))) return unitLabel(value, SettingsService::instance().invoiceSettings());
    if (value == QLatin1String("true")) return translate(QStringLiteral("common.yes"));
    if (value == QLatin1String("false")) return translate(QStringLiteral("common.no"));
    if (field.contains(QLatin1String("date")) || field.contains(QLatin1String("due")) ||
        field.contains(QLatin1String("issued")) || field.contains(QLatin1String("paid_at"))) {
        // A value that does not parse as a date is shown as stored.
        if (const std::optional<Instant> at = parseLocalDateTime(value)) return formatShortDate(at->toLocal());
        return value;
    }
    if (field.contains(QLatin1String("discount_type"))) {
        const QString key = QStringLiteral("invoices.discount_type_") + value;
        const QString shown = translate(key);
        // An untranslated key comes back as itself, which is how a missing translation is noticed;
        // the stored value is then shown in its place.
        return shown == key ? value : shown;
    }
    return value;
}

}  // namespace qw

#include "features/documents/document_inputs.h"

namespace qw {

// Without a frozen status there is nothing to compare and the answer is false. Frozen "sent"
// against current "paid" is true, and so is the reverse; "sent" against "overdue" is false.
bool paidStateChanges(const Json& documentMap) {
    const std::optional<QString> frozen = documentFrozenStatus(documentMap);
    if (!frozen) return false;
    const QString f = frozen->toLower();
    if (f == QLatin1String("pending") || f == QLatin1String("draft")) return false;
    // A map without a text "document_type" is treated as an invoice.
    QString type = QStringLiteral("invoice");
    if (documentMap.is_object() && documentMap.contains("document_type") && documentMap["document_type"].is_string())
        type = QString::fromStdString(documentMap["document_type"].get<std::string>());
    if (type == QLatin1String("quote") || type == QLatin1String("credit_note")) return false;
    QString current;
    if (documentMap.is_object() && documentMap.contains("status") && documentMap["status"].is_string())
        current = QString::fromStdString(documentMap["status"].get<std::string>()).toLower();
    // A missing current status is an empty string and counts as not paid, so it differs from a
    // frozen "paid".
    return (f == QLatin1String("paid")) != (current == QLatin1String("paid"));
}

}  // namespace qw
