#pragma once
// The administrators' backend access: error groups and their sample reports, every user's
// feedback with its senders, and the key-database suggestions waiting for review. Nothing
// here is mirrored locally; the backend's rules decide what a caller may read and change,
// so a user who is not an administrator gets their own rows, nothing, or a refusal.
#include "core/json.h"
#include "core/timestamps.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

class BackendClient;

// One app_error_groups row.
struct AdminErrorGroup {
    QString fingerprint;
    QString kind;
    QString errorType;
    QString message;
    QString topFrame;
    QStringList platforms;
    std::optional<QString> firstVersion;
    std::optional<QString> lastVersion;
    std::optional<qint64> lastBuild;
    qint64 eventCount = 0;
    std::optional<Instant> firstSeen;  // local time
    std::optional<Instant> lastSeen;   // local time
    QString status = QStringLiteral("open");

    static AdminErrorGroup fromJson(const Json& row);
};

// One app_error_events row (a sample report of a group).
struct AdminErrorEvent {
    QString message;
    QString stack;
    QString platform;
    std::optional<QString> osVersion;
    std::optional<QString> appVersion;
    std::optional<qint64> buildNumber;
    std::optional<QString> buildMode;
    std::optional<QString> deviceModel;
    QStringList screens;
    Json details = Json::object();
    std::optional<Instant> occurredAt;  // local time

    // Throws std::invalid_argument when `id` is not a number or `uptime_seconds` is present
    // and not one.
    static AdminErrorEvent fromJson(const Json& row);
};

class AdminErrorService {
public:
    static constexpr int kMaxGroups = 300;
    static constexpr int kMaxEvents = 20;

    explicit AdminErrorService(BackendClient* client = nullptr);
    virtual ~AdminErrorService() = default;
    static AdminErrorService& instance();

    // Groups of one status, latest sighting first.
    virtual QCoro::Task<std::vector<AdminErrorGroup>> listGroups(QString status);
    // "resolved" also records the group's last build and the time; any other status clears both.
    virtual QCoro::Task<void> setStatus(AdminErrorGroup group, QString status);
    virtual QCoro::Task<void> deleteGroup(QString fingerprint);
    // The newest samples of a group.
    virtual QCoro::Task<std::vector<AdminErrorEvent>> listEvents(QString fingerprint);

private:
    BackendClient* client() const;
    BackendClient* client_;
};

struct AdminFeedbackItem {
    QString id;
    QString message;
    std::optional<Instant> createdAt;  // local time
    QString senderId;
    std::optional<QString> email;  // the row's own address, else the profile's
    std::optional<QString> name;
    std::optional<QString> reply;
    std::optional<Instant> repliedAt;  // local time
};

struct AdminSuggestion {
    QString id;
    QString fieldPath;
    QString action;
    Json oldValue;
    Json suggestedValue;
    std::optional<QString> note;
    std::optional<QString> appLocale;
    std::optional<Instant> createdAt;  // local time
    QString senderId;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> recordLabel;
};

// The label of one "labels" row: make, model, years and key name joined with " · "; none
// when all are empty.
std::optional<QString> recordLabelOf(const Json& row);

class AdminFeedbackService {
public:
    explicit AdminFeedbackService(BackendClient* client = nullptr);
    virtual ~AdminFeedbackService() = default;
    static AdminFeedbackService& instance();

    // Profile id -> its row (id, full_name, email); nothing asked for no ids.
    QCoro::Task<QHash<QString, Json>> fetchProfiles(QStringList userIds);
    // Every feedback row, newest first, with its sender's name and address.
    virtual QCoro::Task<std::vector<AdminFeedbackItem>> listFeedback();
    // Stores the trimmed answer and marks the row replied; an empty answer throws
    // std::invalid_argument and sends nothing.
    virtual QCoro::Task<void> reply(QString id, QString text);
    virtual QCoro::Task<void> deleteFeedback(QString id);

    virtual QCoro::Task<std::vector<AdminSuggestion>> listPendingSuggestions();
    virtual QCoro::Task<void> approveSuggestion(QString id);
    virtual QCoro::Task<void> rejectSuggestion(QString id);
    virtual QCoro::Task<void> deleteSuggestion(QString id);
    // Record id -> label from the key base; empty for no ids and on any failure.
    QCoro::Task<QHash<QString, QString>> fetchRecordLabels(QStringList recordIds);

private:
    QCoro::Task<void> setSuggestionStatus(QString id, QString status);
    BackendClient* client() const;
    BackendClient* client_;
};

}  // namespace qw
