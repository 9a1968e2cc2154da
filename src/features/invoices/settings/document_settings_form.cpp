/*
 * Turns a loaded InvoiceSettings into an editable form and back, and derives field checks,
 * previews and a sample document from the same data. formFromSettings splits the record into typed
 * texts and JSON values; settingsFromForm lays both over the loaded record's JSON, so keys the
 * form does not hold keep their loaded values. The validators return a translation key for an
 * error, or nothing when the text is fine. Saving does not call them but falls back to defaults
 * for unreadable numbers, so they have to run before it. The functions keep no state between
 * calls.
 */
#include "features/invoices/settings/document_settings_form.h"

#include "core/money.h"
#include "core/translations.h"
#include "features/documents/document_inputs.h"
#include "features/forms/form_helpers.h"
#include "platform/printing/receipt_hooks.h"
#include "ui/hex_color.h"
#include "ui/style/document_settings_style.h"

#include "core/timestamps.h"
#include <QRegularExpression>
#include <QUrl>

namespace qw::docsettings {

namespace {

// Each key names both an entry in form.texts and a field of the settings JSON, so the two
// spellings must stay the same.
const QString kInvoiceNext = QStringLiteral("next_invoice_number");
const QString kCreditNext = QStringLiteral("next_credit_note_number");
const QString kReceiptNext = QStringLiteral("next_receipt_number");
const QString kCashNext = QStringLiteral("next_cash_receipt_number");
const QString kThreshold = QStringLiteral("receipt_invoice_threshold");

// paddingKey picks from this list by position: 0 invoice, 1 credit note, 2 receipt. Reordering it
// would silently swap the paddings.
const QStringList& paddingKeys() {
    static const QStringList keys{QStringLiteral("invoice_number_padding"),
                                  QStringLiteral("credit_note_number_padding"),
                                  QStringLiteral("receipt_number_padding")};
    return keys;
}
const QStringList& nextNumberKeys() {
    static const QStringList keys{kInvoiceNext, kCreditNext, kReceiptNext, kCashNext};
    return keys;
}

std::string key(const QString& k) { return k.toStdString(); }

// Texts, values, paddings, threshold and currency laid over the loaded record; next numbers
// by the caller.
Json formJson(const InvoiceSettings& loaded, const DocumentSettingsForm& form, const QString& currencyCode,
              const QString& currencySymbol) {
    Json j = loaded.toJson();
    for (auto it = form.texts.constBegin(); it != form.texts.constEnd(); ++it) {
        // These fields hold numbers. Copied here they would land in the JSON as strings, so they
        // are skipped and written in parsed form, the next numbers by the caller.
        if (nextNumberKeys().contains(it.key()) || paddingKeys().contains(it.key()) || it.key() == kThreshold) continue;
        j[key(it.key())] = it.value().toStdString();
    }
    // Runs after the texts, so for a key present in both maps the JSON value wins.
    for (auto it = form.values.begin(); it != form.values.end(); ++it) j[it.key()] = it.value();
    // An unreadable padding becomes 4, so "6" gives 6 and an empty field gives 4. The range is the
    // business of validatePaddingField, not of this line.
    for (const QString& k : paddingKeys()) j[key(k)] = parseWholeNumber(form.texts.value(k)).value_or(4);
    j[key(kThreshold)] = parseAmountOrZero(form.texts.value(kThreshold));
    // Written last, so the currency passed in overrides anything the form holds under these two
    // keys.
    j["currency_code"] = currencyCode.toStdString();
    j["currency_symbol"] = currencySymbol.toStdString();
    return j;
}

// The 1 stands in only for text that is not a whole number; "0" is readable and comes back as 0.
qint64 typedOrOne(const DocumentSettingsForm& form, const QString& k) {
    return parseWholeNumber(form.texts.value(k)).value_or(1);
}

// The form as typed: every next number read from its field (1 when unreadable).
InvoiceSettings typedSettings(const InvoiceSettings& base, const DocumentSettingsForm& form) {
    Json j = formJson(base, form, base.currencyCode, base.currencySymbol);
    for (const QString& k : nextNumberKeys()) j[key(k)] = typedOrOne(form, k);
    return InvoiceSettings::fromJson(j);
}

}  // namespace

// Numbers, booleans and null give an empty string, not their JSON text.
QString formValueText(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The key helpers share one rule: a kind they do not know is treated as an invoice.
QString nextNumberKey(const QString& kind) {
    if (kind == u"credit_note") return kCreditNext;
    if (kind == u"receipt") return kReceiptNext;
    if (kind == u"receipt_cash") return kCashNext;
    return kInvoiceNext;
}
QString prefixKey(const QString& kind) {
    // The cash series turns the words around, "cash_receipt" against the kind "receipt_cash", so
    // its key cannot be composed from the kind like the others.
    if (kind == u"receipt_cash") return QStringLiteral("cash_receipt_prefix");
    return (kind == u"credit_note" || kind == u"receipt" ? kind : QStringLiteral("invoice")) +
           QStringLiteral("_prefix");
}
QString suffixKey(const QString& kind) {
    if (kind == u"receipt_cash") return QStringLiteral("cash_receipt_suffix");
    return (kind == u"credit_note" || kind == u"receipt" ? kind : QStringLiteral("invoice")) +
           QStringLiteral("_suffix");
}
QString paddingKey(const QString& kind) {
    if (kind == u"credit_note") return paddingKeys().at(1);
    // Cash receipts have a next number, prefix and suffix of their own but share the padding of
    // receipts.
    if (kind == u"receipt" || kind == u"receipt_cash") return paddingKeys().at(2);
    return paddingKeys().at(0);
}
QString formatKey(const QString& kind) {
    // There is no separate format key for cash receipts, so callers must be ready for an empty
    // answer.
    if (kind == u"receipt_cash") return {};
    return (kind == u"credit_note" || kind == u"receipt" ? kind : QStringLiteral("invoice")) +
           QStringLiteral("_number_format");
}

// Accepts surrounding spaces and a sign: " 12 " gives 12 and "-3" gives -3. Empty text, "12.5",
// "1,000" and numbers too large for qint64 give nothing.
std::optional<qint64> parseWholeNumber(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// One forbidden character is enough to refuse the text, so "A/" fails while "INV-" passes. An
// empty text is fine.
std::optional<QString> validatePrefixField(const QString& text) {
    static const QString forbidden = QStringLiteral("<>&\"\\/%");
    for (const QChar c : text)
        if (forbidden.contains(c)) return QStringLiteral("invoices.prefix_invalid_chars");
    return std::nullopt;
}

std::optional<QString> validateNextNumberField(const QString& text) {
    const auto n = parseWholeNumber(text);
    if (!n || *n < 1) return QStringLiteral("invoices.next_number_invalid");
    return std::nullopt;
}

std::optional<QString> validatePaddingField(const QString& text) {
    const auto n = parseWholeNumber(text);
    // Both ends are allowed: 1 and 10 pass, 0 and 11 do not.
    if (!n || *n < 1 || *n > 10) return QStringLiteral("invoices.padding_invalid");
    return std::nullopt;
}

// The settings the form carries as raw JSON instead of text. A setting missing from both this list
// and the form's texts cannot be edited through the form and keeps its loaded value on saving.
const QStringList& formValueKeys() {
    static const QStringList keys{"logo_url",
                                  "show_tax_breakdown",
                                  "show_zero_tax_rate",
                                  "default_payment_term_days",
                                  "currency_position",
                                  "percent_position",
                                  "decimal_places",
                                  "invoice_number_format",
                                  "credit_note_number_format",
                                  "receipt_number_format",
                                  "receipt_cash_separate_series",
                                  "cash_receipt_show_not_fiscal",
                                  "receipt_print_number",
                                  "receipt_show_not_fiscal",
                                  "unit_configs",
                                  "primary_color",
                                  "secondary_color",
                                  "font_family",
                                  "show_logo",
                                  "show_vehicle",
                                  "show_property",
                                  "show_signature_line",
                                  "include_pdf_notes",
                                  "bill_to_company_only",
                                  "require_client_tax_id",
                                  "show_reverse_charge",
                                  "show_exemption_reason"};
    return keys;
}

DocumentSettingsForm formFromSettings(const InvoiceSettings& settings) {
    DocumentSettingsForm form;
    const DocumentSettingsFormTexts texts = documentSettingsFormTexts(settings);
    form.texts = texts.byKey;
    // The next numbers as first shown. settingsFromForm compares the fields with them to tell a
    // typed number from a suggested one.
    form.loadedNextNumberText = texts.loadedNextNumbers;
    const Json stored = settings.toJson();
    for (const QString& k : formValueKeys()) {
        const std::string sk = key(k);
        // A key absent from the record stays absent from the form, so saving does not invent a
        // value for it.
        if (stored.contains(sk)) form.values[sk] = stored[sk];
    }
    Json units = Json::array();
    for (const UnitConfig& u : unitsOrDefault(settings)) units.push_back(u.toJson());
    // Replaces the raw copy made by the loop with the list from unitsOrDefault, so that list is
    // what the user edits and what a save writes.
    form.values["unit_configs"] = units;
    // Set even without a logo: the explicit null overwrites the loaded address on saving, where a
    // missing key would let it stay.
    form.values["logo_url"] = settings.logoUrl ? Json(settings.logoUrl->toStdString()) : Json(nullptr);
    return form;
}

// The credit note number comes before the invoice number. Both are qint64, so swapped arguments
// would compile without a word.
InvoiceSettings settingsFromForm(const InvoiceSettings& loaded, const DocumentSettingsForm& form,
                                 qint64 nextCreditNoteNumber, qint64 nextInvoiceNumber, const QString& currencyCode,
                                 const QString& currencySymbol) {
    Json j = formJson(loaded, form, currencyCode, currencySymbol);
    // A number the screen only suggested is never stored: the loaded one stays.
    const auto untouched = [&form](const QString& k) {
        // Compares text, not numbers. With 7 loaded and "12" suggested, leaving "12" stores 7 and
        // typing "13" stores 13; "012" counts as typed, while going back to "12" counts as
        // untouched.
        return form.loadedNextNumberText.contains(k) && form.texts.value(k) == form.loadedNextNumberText.value(k);
    };
    // Invoice and credit note numbers come from the caller, the two receipt numbers straight from
    // the form. The untouched rule is the same for all four.
    j[key(kInvoiceNext)] = untouched(kInvoiceNext) ? loaded.nextInvoiceNumber : nextInvoiceNumber;
    j[key(kCreditNext)] = untouched(kCreditNext) ? loaded.nextCreditNoteNumber : nextCreditNoteNumber;
    j[key(kReceiptNext)] = untouched(kReceiptNext) ? loaded.nextReceiptNumber : typedOrOne(form, kReceiptNext);
    j[key(kCashNext)] = untouched(kCashNext) ? loaded.nextCashReceiptNumber : typedOrOne(form, kCashNext);
    return InvoiceSettings::fromJson(j);
}

QString seriesPreview(const InvoiceSettings& base, const DocumentSettingsForm& form, const QString& kind,
                      const QDate& today) {
    // Uses the numbers as they stand in the fields, including suggested ones, so the preview can
    // show a number that saving would not store.
    return typedSettings(base, form).formatNextNumber(kind, today);
}

MoneyPreview moneyPreview(const InvoiceSettings& base, const DocumentSettingsForm& form, const QString& currencyCode,
                          const QString& currencySymbol, const QString& taxCaption) {
    InvoiceSettings s = base;
    s.currencyCode = currencyCode;
    s.currencySymbol = currencySymbol;
    // The contains test guards the lookup in a const Json. A missing or non-string value reads as
    // empty, and the base setting then stays in force.
    const auto text = [&form](const char* k) {
        const std::string sk(k);
        return form.values.contains(sk) && form.values[sk].is_string()
                   ? QString::fromStdString(form.values[sk].get<std::string>())
                   : QString();
    };
    if (const QString p = text("currency_position"); !p.isEmpty()) s.currencyPosition = p;
    if (const QString p = text("percent_position"); !p.isEmpty()) s.percentPosition = p;
    // Only a JSON integer is taken; a number stored as text or as a fraction leaves the base
    // value.
    if (form.values.contains("decimal_places") && form.values["decimal_places"].is_number_integer())
        s.decimalPlaces = form.values["decimal_places"].get<int>();
    const QString dec = form.texts.value(QStringLiteral("decimal_separator"));
    const QString thousands = form.texts.value(QStringLiteral("thousands_separator"));
    // An emptied separator field previews as "," or "." and does not fall back to the separator of
    // the base settings.
    s.decimalSeparator = dec.isEmpty() ? QStringLiteral(",") : dec;
    s.thousandsSeparator = thousands.isEmpty() ? QStringLiteral(".") : thousands;
    // The amounts belong together: 20 percent of 1234.56 is 246.912, and the sum is 1481.472. They
    // are passed unrounded, so the three decimals let a change of decimal_places show.
    return {s.formatMoney(1234.56), taxCaption + QStringLiteral(" (") + s.formatPercent(QStringLiteral("20")) + u')',
            s.formatMoney(246.912), s.formatMoney(1481.472)};
}

QColor documentColor(const QString& text) {
    // The hex dialog accepts a value however many "#" it carries; it is drawn as typed.
    return parseHexColor(QString(text).remove(QLatin1Char('#')), HexAlpha::allowed)
        .value_or(DocumentSettingsColors::unreadable());
}

std::optional<QString> acceptHexColor(const QString& typed) {
    QString t = typed.trimmed();
    if (!t.startsWith(QLatin1Char('#'))) t.prepend(QLatin1Char('#'));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    // Digits are counted with every "#" taken out, but the text is returned with them and with its
    // case kept: "1a2B3c" gives "#1a2B3c", while "#fff" is refused for having three digits.
    const QString digits = QString(t).remove(QLatin1Char('#'));
    if (digits.size() != 6 || !hex.match(digits).hasMatch()) return std::nullopt;
    return t;
}

bool isFixedUnit(const QString& code) { return code == u"pcs" || code == u"hrs"; }

// Renames the first unit with this id, or appends a new one when none has it, so it also serves
// for adding. The trimmed text fills both text fields of the unit.
std::vector<UnitConfig> renameUnit(std::vector<UnitConfig> units, const QString& id, const QString& text) {
    const QString t = text.trimmed();
    const UnitConfig renamed{id, t, t};
    for (UnitConfig& u : units)
        if (u.id == id) {
            u = renamed;
            return units;
        }
    units.push_back(renamed);
    return units;
}

// The fixed check comes first, so a fixed unit that is also the last one is reported as fixed.
// removeUnit repeats neither check, so this has to be asked before it.
UnitDeletion unitDeletion(const std::vector<UnitConfig>& units, const UnitConfig& unit) {
    if (isFixedUnit(unit.id)) return UnitDeletion::refusedFixed;
    if (units.size() <= 1) return UnitDeletion::refusedLast;
    return UnitDeletion::ask;
}

std::vector<UnitConfig> removeUnit(std::vector<UnitConfig> units, const QString& id) {
    // Removes every unit with the id; an unknown id leaves the list as it was.
    std::erase_if(units, [&id](const UnitConfig& u) { return u.id == id; });
    return units;
}

QString logoExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "logo.tar.png" gives "png" and "logo." gives an empty text, which logoStoragePath turns into
    // jpg. A name without a dot comes back whole.
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

QString logoContentType(const QString& extension) {
    const QString e = extension.toLower();
    if (e == u"png") return QStringLiteral("image/png");
    if (e == u"webp") return QStringLiteral("image/webp");
    if (e == u"gif") return QStringLiteral("image/gif");
    if (e == u"svg") return QStringLiteral("image/svg+xml");
    // The default for everything else, an empty extension included, which matches the jpg that
    // logoStoragePath falls back to.
    return QStringLiteral("image/jpeg");
}

QString logoStoragePath(const QString& userId, const QString& extension, qint64 epochMs) {
    const QString ext = extension.isEmpty() ? QStringLiteral("jpg") : extension;
    // The time in the name gives uploads at different moments different paths: user "u1", "png"
    // and 5000 make "u1/logo_5000.png".
    return userId + QStringLiteral("/logo_") + QString::number(epochMs) + u'.' + ext;
}

bool isStorageLogoUrl(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QUrl url(t);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) return false;
    // Only the path is searched, so a match in the query or the host does not count.
    const QString path = url.path();
    return path.contains(QLatin1String("/storage/v1/object/")) || path.contains(QLatin1String("/company-logos/"));
}

// Has three answers: an empty string for a cleared field, nothing for a refused address, otherwise
// the trimmed text. Callers must tell the first two apart.
std::optional<QString> acceptedLogoAddress(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return QString();
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return std::nullopt;
    return t;
}

const QStringList& sampleKinds() {
    static const QStringList kinds{QStringLiteral("invoice"), QStringLiteral("credit_note"), QStringLiteral("receipt"),
                                   QStringLiteral("receipt_refund")};
    return kinds;
}

Json buildSampleDocument(const QString& kind, const InvoiceSettings& settings, const QString& language) {
    // Looks texts up in the language of the document passed in, which need not be that of the
    // screen.
    const auto doc = [&language](const char* k) {
        return localizedDocumentText(language, QStringLiteral("invoice_doc"), QString::fromLatin1(k)).toStdString();
    };
    const int s = sampleSign(kind);
    const bool receipt = kind == u"receipt" || kind == u"receipt_refund";
    // A refund uses the number series and document type of a receipt, so below this point only s
    // can set the two apart.
    const QString series = receipt                  ? QStringLiteral("receipt")
                           : kind == u"credit_note" ? kind
                                                    : QStringLiteral("invoice");
    Json d = Json::object();
    // Only formats the next number; settings is const here, so drawing a sample does not use one
    // up.
    d["invoice_no"] = settings.formatNextNumber(series).toStdString();
    d["document_type"] = receipt ? "receipt" : series.toStdString();
    d["status"] = "sent";
    d["invoice_date"] = "2026-08-20T14:05:00";
    d["due_date"] = "2026-09-03T14:05:00";
    d["client_id"] = "sample";
    d["client_name"] = doc("sample_client");
    d["client_company"] = "";
    d["client_email"] = "client@example.com";
    d["client_phone"] = "+1 555 0100 200";
    d["client_address"] = "12 Sample Street, 10115 Springfield";
    d["payment_method"] = "CASH";
    d["line_items"] = sampleLineItems(QString::fromStdString(doc("sample_item_service")),
                                      QString::fromStdString(doc("sample_item_part")), s);
    // The amounts must keep adding up: 200 plus 42 tax is 242, with the tax on top as tax_mode
    // says. All carry the same factor, so an s of -1 gives -200, -42 and -242. Change them
    // together, and in step with sampleLineItems.
    d["subtotal"] = 200.0 * s;
    d["discount"] = 0.0;
    d["tax_amount"] = 42.0 * s;
    d["total"] = 242.0 * s;
    d["currency_code"] = settings.currencyCode.toStdString();
    d["currency_symbol"] = settings.currencySymbol.toStdString();
    d["tax_mode"] = "exclusive";
    d["notes"] = doc("sample_note");
    d["vehicle_info"] = "Ford Focus (2019) · AB12 CDE";
    d["property_info"] = "8 Market Square, Springfield";
    return d;
}

}  // namespace qw::docsettings
