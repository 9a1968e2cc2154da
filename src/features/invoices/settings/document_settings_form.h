#pragma once
// The document settings screen's form without its widgets: the field checks, the record the
// form describes, the number and money previews, the unit list edits, the colour texts and the
// logo's storage rules. The screen keeps the texts and values; these turn them into answers.
#include "core/invoice_settings.h"
#include "core/json.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace qw::docsettings {

// The four series by their kind, and the JSON keys of their next-number fields.
inline const QStringList& seriesKinds() {
    static const QStringList kinds{QStringLiteral("invoice"), QStringLiteral("credit_note"), QStringLiteral("receipt"),
                                   QStringLiteral("receipt_cash")};
    return kinds;
}
// A form value as text: the empty text for anything but a string.
QString formValueText(const Json& value);
QString nextNumberKey(const QString& kind);
QString prefixKey(const QString& kind);
QString suffixKey(const QString& kind);
// The cash series has none of its own: it uses the receipt padding and always counts on.
QString paddingKey(const QString& kind);
QString formatKey(const QString& kind);

// A whole number typed in a field (surrounding spaces allowed); none for anything else.
std::optional<qint64> parseWholeNumber(const QString& text);

// Field checks: the message key of a refusal, none when the text is accepted.
std::optional<QString> validatePrefixField(const QString& text);
std::optional<QString> validateNextNumberField(const QString& text);
std::optional<QString> validatePaddingField(const QString& text);

// The form as the screen holds it: the text of each text field by JSON key, the values of the
// switches, chips and choices as a JSON overlay, and the next-number text each field was last
// given by the load or a suggestion.
struct DocumentSettingsForm {
    QHash<QString, QString> texts;
    Json values = Json::object();
    QHash<QString, QString> loadedNextNumberText;
};
// The form filled from a record: every text field as the record holds it, the edited values
// and each next number's loaded text.
DocumentSettingsForm formFromSettings(const InvoiceSettings& settings);
// The JSON keys of the form's plain values.
const QStringList& formValueKeys();

// The record the form describes, over the loaded one: texts as typed, the values, next numbers
// left at their loaded text keep the loaded record's number, paddings 4 when unreadable, the
// receipt threshold 0 when unreadable, and the user's currency.
InvoiceSettings settingsFromForm(const InvoiceSettings& loaded, const DocumentSettingsForm& form,
                                 qint64 nextCreditNoteNumber, qint64 nextInvoiceNumber, const QString& currencyCode,
                                 const QString& currencySymbol);

// The number a series gives next under the form as typed (unreadable numbers read as 1 and
// paddings as 4; a blank cash prefix as "POS-").
QString seriesPreview(const InvoiceSettings& base, const DocumentSettingsForm& form, const QString& kind,
                      const QDate& today);

// The money preview of the number-format section under the form's choices.
struct MoneyPreview {
    QString service;
    QString taxCaption;
    QString tax;
    QString total;
    bool operator==(const MoneyPreview&) const = default;
};
MoneyPreview moneyPreview(const InvoiceSettings& base, const DocumentSettingsForm& form, const QString& currencyCode,
                          const QString& currencySymbol, const QString& taxCaption);

// The colour of a stored colour text: "RRGGBB" opaque, "AARRGGBB" as it is, #2196F3 when unreadable.
QColor documentColor(const QString& text);
// The hex dialog's answer: the trimmed text with one leading "#", letter case kept, when six
// hexadecimal digits remain; none otherwise.
std::optional<QString> acceptHexColor(const QString& typed);

// ---- units ----
bool isFixedUnit(const QString& code);
// The first unit with that id renamed (name and label the trimmed text), or a new one at the end.
std::vector<UnitConfig> renameUnit(std::vector<UnitConfig> units, const QString& id, const QString& text);
enum class UnitDeletion { refusedFixed, refusedLast, ask };
UnitDeletion unitDeletion(const std::vector<UnitConfig>& units, const UnitConfig& unit);
// Every unit with that id removed.
std::vector<UnitConfig> removeUnit(std::vector<UnitConfig> units, const QString& id);

// ---- logo ----
// The text after the file name's last "."; the whole name without one.
QString logoExtension(const QString& fileName);
// By the lower-case extension; "image/jpeg" for an unknown one.
QString logoContentType(const QString& extension);
// "<user id>/logo_<ms>.<extension>"; an empty extension becomes "jpg".
QString logoStoragePath(const QString& userId, const QString& extension, qint64 epochMs);
// An http(s) address whose path lies in the backend's storage.
bool isStorageLogoUrl(const QString& text);
// What the address dialog may store: none for a refused text, else the trimmed address
// (empty for no logo). Only http and https addresses are taken: the documents would
// otherwise load any text as a file of this computer.
std::optional<QString> acceptedLogoAddress(const QString& typed);

// ---- sample documents ----
// "invoice", "credit_note", "receipt", "receipt_refund".
const QStringList& sampleKinds();
// A sample document of the kind under the settings, its number from the settings' series, in
// the document language's texts, dated 20 August 2026 14:05.
Json buildSampleDocument(const QString& kind, const InvoiceSettings& settings, const QString& language);

}  // namespace qw::docsettings
