/*
 * Gathers everything a document page is drawn from out of the document's JSON, the invoice
 * settings, the payment records and the logo. The settings come first: those frozen in the
 * document's snapshot replace the current ones, and the document's own currency is then laid over
 * them. Language, labels, colours, logo and tax rates are all worked out from that result. Absent
 * fields become empty texts or fallback numbers, and failures while reading the snapshot, logo or
 * payments are caught and logged, so the page can still be built without them.
 */
#include "features/documents/document_inputs.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/languages.h"
#include "core/log.h"
#include "core/money.h"
#include "features/documents/document_payments.h"
#include "platform/local_attachment_cache.h"
#include "settings/settings_service.h"
#include "ui/style/document_palette.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

// The snapshot as an object; none when there is none or it is not one.
std::optional<Json> snapshotOf(const Json& document, bool logFailure) {
    // The snapshot is stored as JSON text inside the document, so it is parsed anew on each call.
    // Text that does not parse throws and is caught below; valid JSON that is not an object gives
    // none without a log line.
    const QString text = documentTextAt(document, "document_snapshot");
    if (text.trimmed().isEmpty()) return std::nullopt;
    try {
        Json snapshot = Json::parse(text.toStdString());
        if (snapshot.is_object()) return snapshot;
    } catch (const std::exception& e) {
        // Only the settings lookup asks for logging, so a broken snapshot is not reported again by
        // every text read from it.
        if (logFailure) debugLog(QStringLiteral("[InvoicePdf] snapshot okunamadı: ") + errorText(e));
    }
    return std::nullopt;
}

// A missing key, a value that is not a string and a blank string all count as absent, which lets
// callers use their own fallback. The value itself is returned untrimmed.
std::optional<QString> snapshotText(const Json& document, const char* key) {
    const std::optional<Json> snapshot = snapshotOf(document, false);
    if (!snapshot || !snapshot->contains(key) || !(*snapshot)[key].is_string()) return std::nullopt;
    const QString value = QString::fromStdString((*snapshot)[key].get<std::string>());
    if (value.trimmed().isEmpty()) return std::nullopt;
    return value;
}

// Canonical paths have links and ".." resolved and are empty for a path that does not exist, so a
// missing file or folder gives false. The added slash keeps a sibling out: "/data/app2/logo.png"
// starts with "/data/app" but not with "/data/app/".
bool isInside(const QString& path, const QString& folder) {
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    return !file.isEmpty() && !base.isEmpty() && file.startsWith(base + QLatin1Char('/'));
}

}  // namespace

QString documentTextAt(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return {};
    return textFormOf(map[key]);
}

double documentNumberAt(const Json& map, const char* key, double fallback) {
    // A number held as a string, such as "12.5", is not converted and gives the fallback.
    if (!map.is_object() || !map.contains(key) || !map[key].is_number()) return fallback;
    return map[key].get<double>();
}

InvoiceSettings settingsFromSnapshot(const InvoiceSettings& settings, const Json& document) {
    const std::optional<Json> snapshot = snapshotOf(document, true);
    // The snapshot replaces the settings as a whole: the current ones are not passed on, so they
    // fill no gaps in it.
    return snapshot ? InvoiceSettings::fromJson(*snapshot) : settings;
}

InvoiceSettings settingsWithDocumentCurrency(const InvoiceSettings& settings, const Json& document) {
    const QString code = documentTextAt(document, "currency_code");
    const QString symbol = documentTextAt(document, "currency_symbol");
    // An empty code or symbol is passed as none, so it is not mistaken for a currency with an
    // empty text.
    return settings.withCurrency(code.isEmpty() ? std::nullopt : std::optional<QString>(code),
                                 symbol.isEmpty() ? std::nullopt : std::optional<QString>(symbol));
}

QString documentLanguage(const Json& document, const QString& current) {
    return snapshotText(document, "document_language").value_or(current);
}

QString documentLanguage(const Json& document) {
    return documentLanguage(document, SettingsService::instance().invoiceLanguage());
}

std::optional<QString> documentFrozenStatus(const Json& document) {
    // The status word is read from the snapshot's "frozen_at" text. It is trimmed and lowered so
    // that it can be compared with "paid" directly.
    const std::optional<QString> status = snapshotText(document, "frozen_at");
    if (!status) return std::nullopt;
    return status->trimmed().toLower();
}

DocumentStrings loadDocumentStrings(const QString& language) {
    return InvoiceDocStrings::forLanguage(normalizeLanguageCode(language), QStringLiteral("invoice_doc"));
}

QString localizedDocumentText(const QString& language, const QString& section, const QString& key,
                              const QStringList& args) {
    const QString code = normalizeLanguageCode(language);
    const InvoiceDocStrings strings(InvoiceDocStrings::load(code, section), InvoiceDocStrings::load("en", section));
    QString text = strings(key);
    qsizetype from = 0;
    for (const QString& arg : args) {
        const qsizetype at = text.indexOf(QStringLiteral("{}"), from);
        if (at < 0) break;
        text.replace(at, 2, arg);
        // The search goes on behind the inserted text, so a "{}" inside an argument is not filled
        // by the next one: "{} of {}" with "{}" and "5" gives "{} of 5". Surplus arguments are
        // dropped and surplus placeholders stay in the text.
        from = at + arg.size();
    }
    return text;
}

QString invoiceDocumentText(const QString& language, const QString& key) {
    return localizedDocumentText(language, QStringLiteral("invoices"), key);
}

QString DocumentLabelResolver::label(const QString& custom, const QString& key) const {
    return custom.trimmed().isEmpty() ? strings_(key) : custom;
}
QString DocumentLabelResolver::invoiceTitle() const { return label(settings_.invoiceTitle, "invoice_title"); }
QString DocumentLabelResolver::quoteTitle() const { return label(settings_.quoteTitle, "quote_title"); }
QString DocumentLabelResolver::creditNoteTitle() const { return label(settings_.creditNoteTitle, "credit_note_title"); }
QString DocumentLabelResolver::cashLabel() const { return label(settings_.labelPaymentCash, "payment_cash"); }
QString DocumentLabelResolver::cardLabel() const { return label(settings_.labelPaymentCard, "payment_card"); }
QString DocumentLabelResolver::transferLabel() const {
    return label(settings_.labelPaymentTransfer, "payment_transfer");
}

std::vector<UnitConfig> unitsOrDefault(const InvoiceSettings& settings) {
    // An empty list counts as no list. The two default units carry neither name nor label, so
    // their text comes from the document strings.
    if (settings.unitConfigs && !settings.unitConfigs->empty()) return *settings.unitConfigs;
    return {UnitConfig{QStringLiteral("pcs"), {}, {}}, UnitConfig{QStringLiteral("hrs"), {}, {}}};
}

bool isBuiltInUnit(const QString& code) {
    static const QStringList builtIn = {"pcs", "hrs", "kg", "m2", "m", "l"};
    return builtIn.contains(code);
}

QColor tintTowardWhite(const QColor& colour, double t) {
    // Moves each channel the share t of its way to 1: 0.2 with t = 0.5 becomes 0.6, t = 0 keeps
    // the colour and t = 1 gives white. The result is opaque whatever the alpha of the input.
    const auto toward = [t](double c) { return std::clamp(c + (1 - c) * t, 0.0, 1.0); };
    return QColor::fromRgbF(float(toward(colour.redF())), float(toward(colour.greenF())), float(toward(colour.blueF())),
                            1.0f);
}

// The order decides the text: the unit's own label, then the translated text of a built-in code,
// then the unit's name, then the bare code. A built-in unit such as "kg" therefore ignores its
// configured name, and only a label overrides its translation. A given entry is used as it is,
// without a lookup by code.
QString DocumentLabelResolver::unitLabel(const QString& code, const std::optional<UnitConfig>& entry) const {
    if (code.isEmpty()) return {};
    if (code == u"service") return label(settings_.serviceLabel, QStringLiteral("service"));
    std::optional<UnitConfig> unit = entry;
    if (!unit)
        for (const UnitConfig& u : unitsOrDefault(settings_))
            if (u.id == code) {
                unit = u;
                break;
            }
    if (unit && !unit->label.trimmed().isEmpty()) return unit->label;
    if (isBuiltInUnit(code)) return strings_(QStringLiteral("unit_") + code);
    if (unit && !unit->name.trimmed().isEmpty()) return unit->name;
    return code;
}

QString documentPaymentMethodLabel(const QString& code, const DocumentLabelResolver& labels) {
    const QString c = code.trimmed().toUpper();
    if (c == u"CASH") return labels.cashLabel();
    if (c == u"CARD") return labels.cardLabel();
    if (c == u"TRANSFER") return labels.transferLabel();
    // An unknown code gives an empty text, which the page inputs leave out of the list of methods.
    return {};
}

// The discount is spread over the lines in proportion to their totals, and tax is rounded line by
// line before it is added to its rate. With a discount of 10 on a single line of 100 at 20%, the
// share is 0.1 and t is 90: the tax is 18 on top of net prices, or 90 - 90 / 1.2 = 15 when prices
// include it.
std::vector<std::pair<double, double>> documentTaxByRate(const Json& lines, int decimals, bool inclusive,
                                                         bool showZeroRate, double discount) {
    std::vector<std::pair<double, double>> out;
    if (!lines.is_array() || lines.empty()) return out;
    double sum = 0;
    // Lines whose rate is skipped below still count here, since the discount applies to them as
    // well. A zero sum ends the work because the share divides by it.
    for (const Json& line : lines) sum += documentNumberAt(line, "line_total");
    if (sum == 0) return out;
    const double share = std::abs(discount) / std::abs(sum);
    for (const Json& line : lines) {
        const double rate = documentNumberAt(line, "tax_rate");
        if (rate < 0 || (rate == 0 && !showZeroRate)) continue;
        // Rates are compared for equality, so rounding the key makes values that differ only by
        // binary noise share one row.
        const double key = roundTo(rate, 6);
        const double t = documentNumberAt(line, "line_total") * (1 - share);
        const double tax = roundTo(inclusive ? t - t / (1 + rate / 100) : t * rate / 100, decimals);
        auto it = std::find_if(out.begin(), out.end(), [key](const auto& e) { return e.first == key; });
        if (it == out.end())
            out.emplace_back(key, tax);
        else
            it->second += tax;
    }
    return out;
}

QColor parseDocumentColour(const QString& text) {
    // A page is paper in both theme modes, so either side of the role will do.
    const QColor kDefaultColour = DocumentPalette::accent.light;
    QString hex = text.trimmed();
    if (hex.isEmpty()) return kDefaultColour;
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    // Six digits get an opaque alpha in front: "#336699" is read as FF336699. Eight digits are
    // taken as alpha, red, green, blue; other lengths, including the short "#abc", give the
    // default colour.
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    if (hex.size() != 8) return kDefaultColour;
    bool ok = false;
    const uint argb = hex.toUInt(&ok, 16);
    if (!ok) return kDefaultColour;
    return QColor::fromRgba(argb);
}

std::function<QString(const QDate&)> documentDateFormat(const QString& pattern, const QString& language) {
    // A pattern with no day, month or year letter would print the same text for every date, so the
    // default pattern takes its place.
    const bool usable =
        pattern.contains(QLatin1Char('d')) || pattern.contains(QLatin1Char('M')) || pattern.contains(QLatin1Char('y'));
    const QString p = usable ? pattern : QStringLiteral("dd/MM/yyyy");
    const QLocale locale(language.isEmpty() ? QStringLiteral("en") : normalizeLanguageCode(language));
    // Pattern and locale are captured by value, so the returned function may outlive the arguments
    // it was made from.
    return [p, locale](const QDate& date) { return locale.toString(date, p); };
}

QCoro::Task<std::optional<QImage>> loadDocumentLogo(std::optional<QString> location) {
    if (!location || location->trimmed().isEmpty()) co_return std::nullopt;
    QString error;
    try {
        std::optional<QByteArray> bytes;
        if (location->startsWith(QLatin1String("http://")) || location->startsWith(QLatin1String("https://"))) {
            QCoro::Task<std::optional<QByteArray>> fetch = LocalAttachmentCache::instance().bytesFor(*location);
            bytes = co_await std::move(fetch);
        } else if (location->startsWith(QLatin1String("http"))) {
            // Stops text that begins like a web address but is not one, such as "http:/logo", from
            // being looked up as a local file.
            throw std::runtime_error("not an http(s) address: " + location->toStdString());
        } else {
            const QString path = *location;
            // A file that is gone simply means no logo and is not logged, unlike the refusals that
            // follow.
            if (!QFileInfo(path).isFile()) co_return std::nullopt;
            if (!isInside(path, appDataDir()))
                throw std::runtime_error("a local logo outside the program's data folder: " + path.toStdString());
            // Checked before reading, so an oversized file is not loaded into memory. The check on
            // the bytes below also covers logos that were fetched.
            if (QFileInfo(path).size() > kMaxLogoBytes) throw std::runtime_error("the logo file is too large");
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
            bytes = f.readAll();
        }
        if (!bytes || bytes->isEmpty()) co_return std::nullopt;
        if (bytes->size() > kMaxLogoBytes) throw std::runtime_error("the logo is too large");
        // The buffer works on the bytes in place, so they must live until the image has been read.
        QBuffer buffer(&*bytes);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the image, so a photo saved sideways is drawn upright.
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
        co_return image;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("Logo loading error: ") + error);
    co_return std::nullopt;
}

QCoro::Task<DocumentPageInputs> documentPageInputs(Json document, InvoiceSettings settings, bool forExport,
                                                   AppDatabase& database, QString currentLanguage) {
    if (!document.is_object()) document = Json::object();
    DocumentPageInputs in;
    // The order matters: applied the other way round, the snapshot would replace the settings and
    // lose the document's currency.
    in.settings = settingsWithDocumentCurrency(settingsFromSnapshot(settings, document), document);
    in.language = documentLanguage(document, currentLanguage);
    in.labels.emplace(in.settings, loadDocumentStrings(in.language));
    QCoro::Task<std::optional<QImage>> logo = loadDocumentLogo(in.settings.logoUrl);
    in.logo = co_await std::move(logo);
    in.accent = parseDocumentColour(in.settings.primaryColor);
    in.secondary = parseDocumentColour(in.settings.secondaryColor);
    in.number = documentTextAt(document, "invoice_no");
    // Without a type the document is an invoice. An unknown type is neither quote nor credit note,
    // so it too gets the invoice title and has its payments read.
    const QString type = document.contains("document_type") ? documentTextAt(document, "document_type") : "invoice";
    in.isQuote = type == u"quote";
    in.isCreditNote = type == u"credit_note";
    in.isPosDocument = documentTextAt(document, "internal_notes").contains(QLatin1String("__pos__"));
    const bool readsPayments = !in.isQuote && !in.isCreditNote;
    DocumentPaymentFigures figures;
    if (readsPayments) {
        try {
            // Rounded as the payment records round it, so the page and the detail screen agree.
            QCoro::Task<DocumentPaymentFigures> read =
                documentPaymentFigures(database, document, settings.decimalPlaces);
            figures = co_await std::move(read);
            in.paymentsStamp = figures.stamp;
        } catch (const std::exception& e) {
            // One read gives both the paid amount and the methods: neither is known now.
            const QString why = errorText(e);
            debugLog(QStringLiteral("[InvoicePdf] tahsilat okunamadı: ") + why);
            debugLog(QStringLiteral("[InvoicePdf] yöntemler okunamadı: ") + why);
            // Clears the figures, so after a failed read the paid amount and methods are those of
            // an empty result and the method text falls back to the document's own field.
            figures = {};
        }
        in.paidAmount = figures.paid;
    }
    // Only an export takes the frozen status; otherwise the page shows the document's current one.
    // Paid and awaiting payment both follow from this choice.
    const std::optional<QString> frozen = forExport ? documentFrozenStatus(document) : std::nullopt;
    in.status = frozen ? *frozen : documentTextAt(document, "status").toLower();
    in.isPaid = readsPayments && in.status == u"paid";
    QStringList methods;
    if (readsPayments)
        for (const QString& code : figures.methods)
            if (const QString label = documentPaymentMethodLabel(code, *in.labels); !label.isEmpty()) methods << label;
    in.paymentMethodText = methods.isEmpty()
                               ? documentPaymentMethodLabel(documentTextAt(document, "payment_method"), *in.labels)
                               : methods.join(QStringLiteral(", "));
    in.awaitingPayment = readsPayments && !in.isPaid;
    in.title = in.isQuote        ? in.labels->quoteTitle()
               : in.isCreditNote ? in.labels->creditNoteTitle()
                                 : in.labels->invoiceTitle();
    in.clientName = documentTextAt(document, "client_name");
    in.clientAddress = documentTextAt(document, "client_address");
    in.clientPhone = documentTextAt(document, "client_phone");
    in.clientEmail = documentTextAt(document, "client_email");
    in.clientCompany = documentTextAt(document, "client_company");
    in.clientTaxId = documentTextAt(document, "client_tax_id");
    in.vehicleText = documentTextAt(document, "vehicle_info");
    in.propertyText = documentTextAt(document, "property_info");
    in.subtotal = documentNumberAt(document, "subtotal");
    in.discount = documentNumberAt(document, "discount");
    in.taxAmount = documentNumberAt(document, "tax_amount");
    in.total = documentNumberAt(document, "total");
    in.notes = documentTextAt(document, "notes");
    in.cardBrand = documentTextAt(document, "card_brand");
    in.cardLast4 = documentTextAt(document, "card_last4");
    in.providerRef = documentTextAt(document, "provider_ref");
    // One reading of the clock serves both defaults: a missing or unreadable issue date becomes
    // now, and such a due date becomes 14 days from now.
    const Instant now = Clock::now();
    in.issueDate = parseLocalDateTime(documentTextAt(document, "invoice_date")).value_or(now);
    in.dueDate = parseLocalDateTime(documentTextAt(document, "due_date")).value_or(now.addSeconds(14LL * 24 * 3600));
    if (document.contains("line_items") && document["line_items"].is_array()) in.lineItems = document["line_items"];
    // Needs the line items, discount and final settings set above, since the decimals and the
    // hiding of zero rates may come from the snapshot.
    in.taxByRate =
        documentTaxByRate(in.lineItems, in.settings.decimalPlaces, documentTextAt(document, "tax_mode") == u"inclusive",
                          in.settings.showZeroTaxRate, in.discount);
    co_return in;
}

}  // namespace qw
