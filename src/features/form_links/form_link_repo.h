#pragma once
// Customer form links: a link lets a customer type their own contact data,
// vehicles and properties into the public web form; what they send comes back
// as a submission that the user turns into records once, also with several
// devices. The repository creates links (online only, 50 a UTC day), pulls the
// submissions, follows both live, processes a submission with a local and a
// backend claim and rolls a failed run back, and deletes links.
#include "core/errors.h"
#include "core/json.h"
#include "core/timestamps.h"
#include "data/queries/list_stream.h"
#include "data/tables/form_links_table.h"
#include "data/tables/form_submissions_table.h"
#include "features/clients/client_repo.h"
#include "features/properties/property_repo.h"
#include "features/records/feature_repo.h"
#include "features/vehicles/vehicle_repo.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QSettings;
class QWidget;

namespace qw {

class OfflineQueue;
class Transaction;
class SyncEngine;

// The alphabet of link codes and their length.
inline constexpr int kFormLinkCodeLength = 24;
QString formLinkCodeAlphabet();
// Links one user may create per UTC day.
inline constexpr int kFormLinkDailyQuota = 50;
// A link stays open this long after its creation.
inline constexpr qint64 kFormLinkLifetimeMicros = 2LL * 3600 * 1000 * 1000;

// A new code: each character drawn uniformly from the alphabet by the system's
// cryptographically secure generator.
QString generateFormLinkCode();

// The 28 languages of the public form site, in its order.
const QStringList& formSiteLanguages();
// The form site's origin: FORM_SITE_URL of the .env, else the public site.
QString formSiteOrigin();
// The public address of a link: origin, "/form/v2/", the language and "/" when the site has
// that language, then "#" and the code.
QString formLinkUrl(const QString& code, const QString& language, const QString& siteOrigin = formSiteOrigin());

// Whether a backend refusal is the daily limit: "form_link_daily_limit" in its message,
// details or hint.
bool isFormLinkDailyLimitError(const std::exception_ptr& error);

struct FormLink {
    QString id;
    QString code;
    QString language;
    QString scope;                    // "full", "vehicle" or "property"
    std::optional<QString> clientId;  // the client the link is bound to
    Instant expiresAt;                // now when the stored text cannot be read
    bool isUsed = false;
    Instant createdAt;

    static FormLink fromRow(const FormLinksTableData& row);
    bool isExpired(const Instant& now) const { return now > expiresAt; }
    bool hasClient() const { return clientId && !clientId->isEmpty(); }
};

struct FormSubmission {
    QString id;
    QString formLinkId;
    QString userId;
    Json clientData = Json::object();  // an object, else empty
    Json vehicles = Json::array();     // a list, else empty
    Json properties = Json::array();
    bool isProcessed = false;
    Instant submittedAt;

    static FormSubmission fromRow(const FormSubmissionsTableData& row);
};

struct FormSubmissionOutcome {
    bool success = false;
};

// ---- the value rules of a submission ----

// A submitted value as text: a text as itself, a number or boolean in its JSON form, missing
// or null as "".
QString submittedText(const Json& map, const char* key);
// The same, trimmed: how the screens show a submitted value.
QString submittedTrimmed(const Json& map, const char* key);
// Blanks removed and "+" put in front unless already there; "" stays "".
QString normalizeSubmittedPhone(const QString& phone);
// The name a submitted property is created with: the name unless made up by the form
// (name_auto) or empty; "" when only the address was given; none (skipped) without either.
std::optional<QString> submittedPropertyName(const Json& property);
// A whole number as given, or its text read as one; none otherwise.
std::optional<qint64> submittedVehicleYear(const Json& year);
// The text forms of the list's non-empty elements; none for anything but a list.
QStringList submittedUnits(const Json& units);
// The client map a submission creates a client from (no id or owner yet).
Json submittedClientMap(const FormSubmission& submission, const std::optional<QString>& linkCountryCode,
                        const QString& userEmail);

// The phone of a matching client shown in the choice sheet the submitted phone with, for the choice sheet:
// the first phone that matches by digits, else the first phone, else "".
QString matchedPhoneOf(const Client& client, const QString& submittedPhone);

class FormLinkRepo : public FeatureRepo {
public:
    FormLinkRepo();
    // The client, vehicle and property repositories share these dependencies. The engine
    // decides by its connectivity what runs and pushes after a removal; the queue takes the
    // DELETEs; both are handed on to the repositories processing writes through, and are the
    // process-wide ones when null.
    explicit FormLinkRepo(Deps deps, SyncEngine* engine = nullptr, OfflineQueue* queue = nullptr);

    static FormLinkRepo& instance();
    static void resetInstance();

    // The device's preference store; the process-wide one when unset.
    void setPreferences(std::function<QSettings*()> preferences) { preferences_ = std::move(preferences); }
    SyncEngine& syncEngine() const;
    OfflineQueue& offlineQueue() const;
    const ClientRepo& clients() const { return clients_; }
    const VehicleRepo& vehicles() const { return vehicles_; }
    const PropertyRepo& properties() const { return properties_; }
    bool isOnline() const;

    // ---- creation ----

    // Writes a new link to the backend and then here. Throws "Not authenticated",
    // FormLinkOfflineException, FormLinkQuotaException or the backend's error; nothing is
    // written here unless the backend took it.
    QCoro::Task<FormLink> createLink(QString language, QString phoneCountryCode, QString scope,
                                     std::optional<QString> clientId = std::nullopt) const;
    // Links the user may still create today (UTC), 0 to 50; 50 signed out, offline or when
    // the count cannot be read. Never throws.
    QCoro::Task<int> remainingDailyQuota() const;
    // Copies the user's submissions from the backend. A row this device has claimed, removed
    // or queued an operation for keeps its local state; links the rows name that are not
    // here yet are fetched first. Never throws.
    QCoro::Task<void> pullSubmissionsFromCloud() const;

    // ---- local side ----

    // The user's links and submissions that are not deleted, live; one empty list signed out.
    ListStream<FormLink> watchLinks(std::chrono::milliseconds debounce = std::chrono::milliseconds(400)) const;
    ListStream<FormSubmission>
    watchSubmissions(std::chrono::milliseconds debounce = std::chrono::milliseconds(400)) const;
    static FormLink toFormLink(const FormLinksTableData& row) { return FormLink::fromRow(row); }

    // The bound client when it is stored here: the local link's client, or, for a link not
    // here, the backend's (online only).
    QCoro::Task<std::optional<QString>> resolveBoundClientId(QString linkId) const;
    // Clients whose phone matches the submitted one; none for a bound link.
    QCoro::Task<std::vector<Client>> findMatchingClients(FormSubmission submission) const;
    // Turns the submission into records once: expiry, the local claim, the backend claim, the
    // records, then its removal. An error while writing records undoes them (in creation
    // order), makes the submission pending again and is rethrown.
    QCoro::Task<FormSubmissionOutcome> processSubmission(FormSubmission submission,
                                                         std::optional<QString> chosenClientId = std::nullopt) const;
    // Vehicles and properties of the submission for an existing client, and its "updated"
    // history entry; each created id is appended to the lists as soon as it exists.
    QCoro::Task<FormSubmissionOutcome> cascadeForExistingClient(FormSubmission submission, QString clientId,
                                                                std::vector<QString>* propertyIds,
                                                                std::vector<QString>* vehicleIds) const;
    // True when this call moved the stored row from pending to claimed.
    QCoro::Task<bool> claimSubmissionLocally(FormSubmission submission) const;
    QCoro::Task<void> removeProcessedSubmission(FormSubmission submission, QString userId) const;
    // Soft-deletes the link and queues its DELETE; its submissions stay. "Not authenticated"
    // signed out.
    QCoro::Task<void> deleteLink(QString linkId) const;
    // The link's DELETE, queued inside the transaction that marks it deleted.
    static QCoro::Task<void> enqueueLinkDelete(Transaction& t, QString id, Json payload, QString userId);
    QCoro::Task<void> enqueueSubmissionDelete(QString id, Json payload) const;

    // Submissions whose backend claim this device holds (kept across runs per user), so a
    // retry after a rolled-back run is not refused by its own claim.
    QSet<QString> heldClaims(const QString& userId) const;

private:
    QSettings* preferences() const;
    void setClaimHeld(const QString& userId, const QString& submissionId, bool held) const;
    QCoro::Task<bool> claimOnBackend(const FormSubmission& submission, const QString& userId) const;
    QCoro::Task<void> createVehicles(const FormSubmission& submission, QString clientId, QString clientName,
                                     std::vector<QString>* vehicleIds) const;
    QCoro::Task<void> createProperties(const FormSubmission& submission, QString clientId, QString clientName,
                                       std::vector<QString>* propertyIds) const;
    QCoro::Task<void> rollBack(const FormSubmission& submission, const std::vector<QString>& propertyIds,
                               const std::vector<QString>& vehicleIds, const std::optional<QString>& clientId) const;

    SyncEngine* engine_ = nullptr;
    OfflineQueue* queue_ = nullptr;
    ClientRepo clients_;
    VehicleRepo vehicles_;
    PropertyRepo properties_;
    std::function<QSettings*()> preferences_;
};

}  // namespace qw
