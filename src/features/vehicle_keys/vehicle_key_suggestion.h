#pragma once
// Users' suggestions to the key knowledge base: the field catalogue they
// refer to, the row each becomes in vehicle_key_suggestions, and the
// service that inserts it straight to the backend (never stored or queued).
#include "core/errors.h"
#include "core/json.h"
#include "features/vehicle_keys/vehicle_key_record.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace qw {

class BackendClient;

enum class KeyFieldKind {
    enumToken,
    tri,
    boolean,
    intNum,
    text,
    textList,
    tokenList,
    freqList,
    keyList,
    catalogText,
    catalogTextList,
};

struct KeyFieldSpec {
    QString path;
    KeyFieldKind kind = KeyFieldKind::text;
    std::optional<QString> group;
};

class KeyFieldCatalogue {
public:
    // The entry of a path; a path not in the catalogue is plain text without a group.
    static KeyFieldSpec specFor(const QString& path);
    static const QList<KeyFieldSpec>& entries();
};

class KeyOptionGroups {
public:
    // The tokens of a group in the order the forms offer them; none for an unknown group.
    static QStringList tokensOf(const QString& group);
};

inline const QString kNewVehicleMarker = QStringLiteral("__new_vehicle__");
inline const QString kNewVariantMarker = QStringLiteral("__new_variant__");

struct VehicleKeySuggestion {
    QString recordId;
    QString fieldPath;
    QString action;  // new_vehicle, new_variant, fill, correct
    std::optional<Json> oldValue;
    std::variant<QString, QStringList> suggestedValue;
    std::optional<QString> note;
};

// A new vehicle or new variant suggestion: the marker as record id and field path.
VehicleKeySuggestion newEntrySuggestion(QString action, QString marker, QString summary, std::optional<QString> note);
// The row as the table takes it: eight keys, in column order.
Json suggestionRow(const VehicleKeySuggestion& s, const QString& userId, const QString& appLocale);
// The bare language subtag of a locale tag, deprecated codes replaced (iw -> he, pt-BR -> pt).
QString suggestionLocaleOf(const QString& localeTag);
// The app locale's code as suggestions send it.
QString currentSuggestionLocale();

// "fill" when the current value is absent, an empty list or blank text, else "correct".
QString fillOrCorrect(const std::optional<Json>& currentValue);
// The value to compare and send: the opener's text when given, else the raw value at the path.
std::optional<Json> currentValueFor(const VehicleKeyRecord& record, const QString& path,
                                    const std::optional<QString>& currentText);

// "Make: Golf  ·  Model: ...", the year part only when given (texts trimmed).
QString newVehicleSummary(const QString& make, const QString& model, const QString& year);
struct VariantSummaryInput {
    QString make, model, year;
    QString variantName;
    std::optional<QString> keyType;
    QString chip, frequencies, batteries;
    QStringList regions;  // in pick order
};
QString newVariantSummary(const VariantSummaryInput& in);

class VehicleKeySuggestionService {
public:
    static VehicleKeySuggestionService& instance();
    void setClient(BackendClient* client) { client_ = client; }
    // Inserts the row; "Not authenticated" without a signed-in user (nothing
    // is sent); failures of the call reach the caller unchanged.
    QCoro::Task<void> submit(VehicleKeySuggestion suggestion, QString appLocale);

private:
    BackendClient* client() const;
    BackendClient* client_ = nullptr;
};

class NotAuthenticatedError : public AppException {
public:
    NotAuthenticatedError() : AppException(QStringLiteral("Not authenticated")) {}
};

}  // namespace qw
