/*
 * Maps expense rows to a value and to JSON, and turns stored keys, values and history notes into
 * display text. Icon and colour come from one category table, with fallbacks for keys it does not
 * hold. A history note may be a JSON object with a key and arguments, a bare translation key or
 * free text; formatExpenseHistoryNote tells them apart. For a field update it passes each detail
 * line to changeLine, which formats the values on both sides of the arrow according to the field's
 * label.
 */
#include "features/records/expense.h"

#include "core/money.h"
#include "core/translations.h"
#include "features/records/feature_repo.h"
#include "ui/date_helpers.h"
#include "ui/style/expense_palette.h"
#include "ui/style/palette.h"

#include <QHash>
#include <QRegularExpression>

namespace qw {

namespace {

// Whitespace counts as absent, so an id of spaces links an expense to nothing.
bool blank(const std::optional<QString>& s) { return !s || s->trimmed().isEmpty(); }

// Only a missing text becomes null; a present but empty one stays "".
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// Starting from an array makes an empty list come out as [] instead of null.
Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// The match is exact, case included. The pointer stays valid because the table is static and never
// changed.
const ExpenseCategory* categoryOf(const QString& key) {
    for (const ExpenseCategory& c : expenseCategories())
        if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

}  // namespace

// Vendor, description and email lose the difference between null and "", while the custom
// category, frequency and linked ids stay optional so that toJson can write null back.
Expense Expense::fromRow(const ExpensesTableData& r) {
    Expense e;
    e.id = r.id;
    e.userId = r.userId;
    e.userEmail = r.userEmail.value_or(QString());
    e.title = r.title;
    e.amount = r.amount;
    e.category = r.category;
    e.customCategory = r.customCategory;
    e.vendor = r.vendor.value_or(QString());
    e.description = r.description.value_or(QString());
    e.date = storedTime(r.date);
    // A row without a paid flag counts as unpaid.
    e.isPaid = r.isPaid.value_or(false);
    e.isRecurring = r.isRecurring;
    e.recurringFrequency = r.recurringFrequency;
    e.parentRecurringId = r.parentRecurringId;
    e.isTaxDeductible = r.isTaxDeductible;
    e.taxDeductiblePercentage = r.taxDeductiblePercentage;
    e.taxDeductibleAmount = r.taxDeductibleAmount;
    e.excludeFromReports = r.excludeFromReports;
    e.linkedInboundOrderId = r.linkedInboundOrderId;
    e.imageUrls = textListFromJson(r.imageUrls);
    e.pdfUrls = textListFromJson(r.pdfUrls);
    e.searchTitle = r.searchTitle;
    e.createdAt = storedTimeOrNow(r.createdAt);
    e.updatedAt = storedTime(r.updatedAt);
    return e;
}

Json Expense::toJson() const {
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["user_id"] = userId.toStdString();
    m["user_email"] = userEmail.toStdString();
    m["title"] = title.toStdString();
    m["amount"] = amount;
    m["category"] = category.toStdString();
    m["custom_category"] = textOrNull(customCategory);
    m["vendor"] = vendor.toStdString();
    m["description"] = description.toStdString();
    m["date"] = textOrNull(toUtcIsoOrNull(date));
    m["is_paid"] = isPaid;
    m["is_recurring"] = isRecurring;
    m["recurring_frequency"] = textOrNull(recurringFrequency);
    m["parent_recurring_id"] = textOrNull(parentRecurringId);
    m["is_tax_deductible"] = isTaxDeductible;
    m["tax_deductible_percentage"] = taxDeductiblePercentage;
    m["tax_deductible_amount"] = taxDeductibleAmount;
    m["exclude_from_reports"] = excludeFromReports;
    m["linked_inbound_order_id"] = textOrNull(linkedInboundOrderId);
    m["image_urls"] = textList(imageUrls);
    m["pdf_urls"] = textList(pdfUrls);
    m["search_title"] = searchTitle.toStdString();
    m["created_at"] = toUtcIso(createdAt).toStdString();
    m["updated_at"] = textOrNull(toUtcIsoOrNull(updatedAt));
    return m;
}

// An expense without a parent answers with its own id, so it shares one series id with the
// expenses that name it as their parent.
QString Expense::seriesId() const { return blank(parentRecurringId) ? id : *parentRecurringId; }

// The recurring flag alone does not decide: an expense with the flag off is still not standalone
// when it names a parent or an inbound order.
bool isStandaloneExpense(const Expense& e) {
    return !e.isRecurring && blank(e.parentRecurringId) && blank(e.linkedInboundOrderId);
}

const QList<ExpenseCategory>& expenseCategories() {
    namespace EP = ExpensePalette;
    // The order here is the order expenseCategoryKeys gives. Colours are held as pointers and
    // resolved at each request, not when the table is built; the last entry has none.
    static const QList<ExpenseCategory> list = {
        {QW_TR_KEY("expenses.cat_food"), "restaurant", &EP::catFood},
        {QW_TR_KEY("expenses.cat_fuel"), "local_gas_station", &EP::catFuel},
        {QW_TR_KEY("expenses.cat_tools"), "build", &EP::catTools},
        {QW_TR_KEY("expenses.cat_supplies"), "inventory_2", &EP::catSupplies},
        {QW_TR_KEY("expenses.cat_inventory"), "warehouse", &EP::catInventory},
        {QW_TR_KEY("expenses.cat_shipping"), "local_shipping", &EP::catShipping},
        {QW_TR_KEY("expenses.cat_customs"), "gavel", &EP::catCustoms},
        {QW_TR_KEY("expenses.cat_commission"), "percent", &EP::catCommission},
        {QW_TR_KEY("expenses.cat_vehicle"), "directions_car", &EP::catVehicle},
        {QW_TR_KEY("expenses.cat_insurance"), "shield", &EP::catInsurance},
        {QW_TR_KEY("expenses.cat_rent"), "home", &EP::catRent},
        {QW_TR_KEY("expenses.cat_utilities"), "receipt", &EP::catUtilities},
        {QW_TR_KEY("expenses.cat_marketing"), "campaign", &EP::catMarketing},
        {QW_TR_KEY("expenses.cat_software"), "computer", &EP::catSoftware},
        {QW_TR_KEY("expenses.cat_other"), "receipt_long", nullptr},
    };
    return list;
}

QStringList expenseCategoryKeys() {
    QStringList keys;
    for (const ExpenseCategory& c : expenseCategories()) keys << QString::fromLatin1(c.key);
    return keys;
}

QString expenseCategoryKey(const QString& word) {
    // A word that already has the key prefix passes through without a check against the table, so
    // the icon and colour lookups must cope with unknown keys.
    if (word.startsWith(QLatin1String("expenses.cat_"))) return word;
    static const QHash<QString, QString> words = {
        {QStringLiteral("food"), QStringLiteral("expenses.cat_food")},
        {QStringLiteral("fuel"), QStringLiteral("expenses.cat_fuel")},
        {QStringLiteral("tools"), QStringLiteral("expenses.cat_tools")},
        {QStringLiteral("supplies"), QStringLiteral("expenses.cat_supplies")},
        {QStringLiteral("inventory"), QStringLiteral("expenses.cat_inventory")},
        {QStringLiteral("stock"), QStringLiteral("expenses.cat_inventory")},
        {QStringLiteral("vehicle"), QStringLiteral("expenses.cat_vehicle")},
        {QStringLiteral("insurance"), QStringLiteral("expenses.cat_insurance")},
        {QStringLiteral("rent"), QStringLiteral("expenses.cat_rent")},
        {QStringLiteral("utilities"), QStringLiteral("expenses.cat_utilities")},
        {QStringLiteral("bills"), QStringLiteral("expenses.cat_utilities")},
        {QStringLiteral("marketing"), QStringLiteral("expenses.cat_marketing")},
        {QStringLiteral("software"), QStringLiteral("expenses.cat_software")},
    };
    // Case is ignored and several words may share a key: "Bills" and "utilities" both give
    // expenses.cat_utilities. An unlisted word falls under "other".
    return words.value(word.toLower(), QStringLiteral("expenses.cat_other"));
}

QString expenseCategoryIcon(const QString& key) {
    const ExpenseCategory* c = categoryOf(key);
    return QString::fromLatin1(c ? c->icon : "receipt_long");
}

QColor expenseCategoryColor(const QString& key) {
    const ExpenseCategory* c = categoryOf(key);
    // Two cases end in the secondary text colour: an unknown key and the "other" category, whose
    // colour pointer is null.
    return c && c->color ? c->color->current() : Palette::textSecondary();
}

QString expenseCategoryLabel(const QString& category, const std::optional<QString>& customCategory) {
    // The user's own name replaces the label only under "other"; with another category a leftover
    // custom name is ignored. It is returned as typed, since trimming serves just the test.
    if (category == QLatin1String("expenses.cat_other") && customCategory && !customCategory->trimmed().isEmpty())
        return *customCategory;
    if (category.isEmpty()) return QString();
    return translate(category);
}

QString expenseFrequencyLabel(const std::optional<QString>& frequency) {
    if (!frequency || frequency->isEmpty()) return QString();
    const QString word = frequency->toLower();
    static const QStringList known = {QStringLiteral("weekly"), QStringLiteral("biweekly"), QStringLiteral("monthly"),
                                      QStringLiteral("quarterly"), QStringLiteral("yearly")};
    // The lookup ignores case, so "Weekly" uses expenses.frequency_weekly, but an unlisted
    // frequency is returned in its original spelling.
    if (!known.contains(word)) return *frequency;
    return translate(QStringLiteral("expenses.frequency_") + word);
}

QString expenseHistoryFieldLabel(const QString& label) {
    return label.startsWith(QLatin1String("expenses.field_")) ? translate(label) : label;
}

// The field may be a translation key such as expenses.field_date or a plain label, so it is
// matched by the words it contains. The order matters: empty values and yes/no are settled before
// the date and frequency rules.
QString formatExpenseHistoryValue(const QString& field, const QString& value) {
    if (value.isEmpty() || value == QLatin1String("null")) return QStringLiteral("-");
    if (field.contains(QLatin1String("category")) && value.startsWith(QLatin1String("expenses.cat_")))
        return translate(value);
    if (value == QLatin1String("true")) return translate(QStringLiteral("common.yes"));
    if (value == QLatin1String("false")) return translate(QStringLiteral("common.no"));
    // The match on "date" is loose, so the parse decides: a value that does not read as a time
    // falls through to the lines below.
    if (field.contains(QLatin1String("date")))
        if (const std::optional<Instant> t = parseUtcDateTime(value)) return formatShortDate(t->toLocal());
    if (!field.contains(QLatin1String("frequency"))) return value;
    const QString key = QStringLiteral("expenses.frequency_") + value;
    const QString label = translate(key);
    // Getting the key itself back means there is no translation, and the stored word is shown
    // instead of the key.
    return label == key ? value : label;
}

double includedTaxAmount(int places, double gross, double rate) {
    // Written as negated comparisons so that NaN also gives 0, along with zero and negative
    // amounts or rates.
    if (!(gross > 0) || !(rate > 0)) return 0;
    // The gross already contains the tax, so the net is divided out: 120 at 20 % gives 120 - 120 /
    // 1.2 = 20, not 24.
    return roundTo(gross - gross / (1 + rate / 100), places);
}

QString expensePdfFileName(const Expense& expense) {
    const auto clean = [](QString s) {
        // Path separators and characters that Windows forbids in file names become underscores, as
        // does whitespace, one for one: the title "Fuel 3/4" becomes "Fuel_3_4".
        for (QChar& c : s)
            if (c.isSpace() || QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
        return s;
    };
    return clean(translate(QStringLiteral("menu.expenses"))) + QLatin1Char('_') + clean(expense.title) +
           QStringLiteral(".pdf");
}

}  // namespace qw

namespace qw {

namespace {

QString translateFieldKeys(QString line) {
    static const QRegularExpression key(QStringLiteral("expenses\\.field_[A-Za-z0-9_]+"));
    QString out;
    // Marks the end of the last key replaced. Text between keys is copied from here, and the rest
    // of the line after the loop, so a line without keys comes back unchanged.
    qsizetype at = 0;
    for (auto it = key.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += line.mid(at, m.capturedStart() - at) + translate(m.captured());
        at = m.capturedEnd();
    }
    return out + line.mid(at);
}

// Expects "label: before → after". "expenses.field_is_paid: false → true" becomes the translated
// label followed by the words for no and yes.
QString changeLine(const QString& line) {
    // The first colon ends the label, so a time such as 10:30 in a value stays whole. An arrow
    // ahead of the colon means the line has another shape, and only its field keys are translated.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const qsizetype arrow = line.indexOf(QStringLiteral("\u2192"));
    // A line that starts with its colon names no field: shown as written.
    if (colon <= 0 || arrow < 0 || colon > arrow) return translateFieldKeys(line);
    const QString label = line.left(colon).trimmed();
    const QString before = line.mid(colon + 1, arrow - colon - 1).trimmed();
    // The arrow is a single UTF-16 unit, so one step past it starts the new value.
    const QString after = line.mid(arrow + 1).trimmed();
    return expenseHistoryFieldLabel(label) + QStringLiteral(": ") + formatExpenseHistoryValue(label, before) +
           QStringLiteral(" \u2192 ") + formatExpenseHistoryValue(label, after);
}

}  // namespace

QString formatExpenseHistoryNote(const QString& raw) {
    const QString note = raw.trimmed();
    if (note.isEmpty()) return {};
    // A cheap test that spares plain notes the parse.
    if (note.startsWith(QLatin1Char('{')) && note.contains(QLatin1String("\"key\""))) {
        // With exceptions off, broken JSON gives a discarded value that is not an object, so the
        // note ends up returned as written.
        const Json parsed = Json::parse(note.toStdString(), nullptr, false);
        if (parsed.is_object() && parsed.contains("key") && parsed["key"].is_string()) {
            const QString key = QString::fromStdString(parsed["key"].get<std::string>());
            QMap<QString, QString> args;
            // Strings are taken without their quotes and other values as JSON text, so the number
            // 5 becomes "5".
            if (parsed.contains("namedArgs") && parsed["namedArgs"].is_object())
                for (auto it = parsed["namedArgs"].begin(); it != parsed["namedArgs"].end(); ++it)
                    args.insert(QString::fromStdString(it.key()), it.value().is_string()
                                                                      ? QString::fromStdString(it->get<std::string>())
                                                                      : QString::fromStdString(it->dump()));
            // Only the field list goes into the translated sentence; the details are formatted
            // line by line and appended below it. Without details the note is translated like any
            // other key.
            if (key == QLatin1String("expenses.history_fields_updated") && args.contains(QStringLiteral("details"))) {
                QStringList fields;
                for (const QString& f : args.value(QStringLiteral("fields")).split(QLatin1Char(','))) {
                    const QString t = f.trimmed();
                    if (!t.isEmpty()) fields << expenseHistoryFieldLabel(t);
                }
                QStringList lines;
                QString details = args.value(QStringLiteral("details"));
                // Details may hold a backslash followed by "n" as two characters; these must
                // become real line breaks before the split, or several changes would be read as
                // one.
                details.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                for (const QString& line : details.split(QLatin1Char('\n')))
                    if (!line.trimmed().isEmpty()) lines << changeLine(line);
                return translate(key, {{QStringLiteral("fields"), fields.join(QStringLiteral(", "))}}) +
                       QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
            }
            return translate(key, args);
        }
        // Text that merely looks like a keyed note is shown raw and does not reach the dot test.
        return note;
    }
    // A dot is the only sign of a translation key here, so a sentence with a full stop goes
    // through translate as well.
    if (note.contains(QLatin1Char('.'))) return translate(note);
    return note;
}

}  // namespace qw
