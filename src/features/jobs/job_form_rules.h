#pragma once
// The job form's rules that need no screen: when an edited job is read-only
// and what its warning card says, which status options stay usable, the
// links to a client and to either a vehicle or a property, the unit
// suggestions of a linked property, and the title check.
#include "core/json.h"
#include "features/records/job_status.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace qw {

// A new job is never locked; an edited one whenever its edit gate refuses.
bool jobFormLocked(bool editing, const JobCaps& caps);

// The warning card over a locked form (translation keys).
struct JobLockBanner {
    QString titleKey;
    QString hintKey;
    // The payment lock may be lifted here: not refunded, not started.
    bool offersUnlock = false;
    bool operator==(const JobLockBanner&) const = default;
};
std::optional<JobLockBanner> jobLockBanner(bool editing, const JobCaps& caps);

// The three statuses the form offers, in order (never CANCEL).
const QStringList& jobFormStatusOptions();

// What a tap on a status option does.
enum class JobStatusChoice { disabled, set, unlockThenSet };
// An option is disabled only for a loaded job whose gate refuses it for good;
// the selected one, the job's own status and a payment-locked one stay usable.
JobStatusChoice jobStatusChoice(const JobCaps& caps, const QString& formStatus, const QString& option);

// The form's links: a client, and at most one of a vehicle and a property.
struct JobFormLinks {
    std::optional<QString> clientId, clientName;
    std::optional<QString> vehicleId, vehicleLabel;
    std::optional<QString> propertyId, propertyLabel;
    QStringList propertyUnits;
    QString unitText;

    // A picked client drops any vehicle or property of the one before.
    void applyPickedClient(const Json& picked, const QString& unnamed);
    void applyPickedVehicle(const Json& picked);
    // Takes the property's non-empty unit names and empties the unit text.
    void applyPickedProperty(const Json& picked);
    void clearClient();
    void clearVehicle();
    void clearProperty();

    bool hasClient() const { return clientId && !clientId->isEmpty(); }
    bool canPickVehicle() const { return hasClient() && !propertyId; }
    bool canPickProperty() const { return hasClient() && !vehicleId; }
};

// The unit names containing the query (blanks around it dropped, any case),
// in the list's order; all of them for an empty query.
QStringList jobUnitSuggestions(const QStringList& units, const QString& query);

// The title check: a blank title gives the translation key of its error.
std::optional<QString> jobTitleError(const QString& text);

// What an unsaved new job's form holds when it is left.
struct JobFormValues {
    QString title, description, notes;
    QString status = QStringLiteral("PENDING");
    QString paymentMethod = QStringLiteral("CASH");
    JobFormLinks links;
    QString manualCostText;
    std::optional<double> taxRate;
    bool applyTax = false;
    Json usedItems = Json::array();
    QList<QByteArray> newImages, newPdfs;
    QDate date;
    QTime time;
};
// The 19 keys the form memory keeps, in their fixed order; the date and time
// are joined (local) and written as a UTC text.
Json jobFormMemorySnapshot(const JobFormValues& values);

}  // namespace qw
