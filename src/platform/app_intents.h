#pragma once
// App intents: named actions and record lookups that the desktop's shortcut
// or automation service asks of the running program, served on D-Bus
// (object /com/quillworth/AppIntents, methods executeIntent, queryEntities,
// getSuggestedEntities, each taking one a{sv} argument map).
#include "core/errors.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>

namespace qw {

class SqlExecutor;

struct IntentExecutionRequest {
    QString identifier;
    QVariantMap params;
    QString toString() const;
};

// An error reported to the host with a code, a message and details.
class AppIntentError : public AppException {
public:
    AppIntentError(QString code, QString message, QVariantMap details = {});
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const QVariantMap& details() const { return details_; }
    QString toString() const;

private:
    QString code_;
    QString message_;
    QVariantMap details_;
};

// A call-level failure of the channel itself (bad method or arguments).
class IntentPlatformError : public AppIntentError {
public:
    using AppIntentError::AppIntentError;
};

class AppIntentsBridge : public QObject {
    Q_OBJECT
public:
    using IntentHandler = std::function<QCoro::Task<QVariantMap>(QVariantMap params)>;
    using EntityQuery = std::function<QCoro::Task<QVariantList>(QStringList identifiers)>;
    using EntitySuggestions = std::function<QCoro::Task<QVariantList>()>;

    static constexpr const char* kObjectPath = "/com/quillworth/AppIntents";
    static constexpr const char* kInterface = "com.quillworth.AppIntents";
    static constexpr const char* kServiceName = "com.quillworth.Quillworth";

    static AppIntentsBridge& instance();
    explicit AppIntentsBridge(QObject* parent = nullptr);
    ~AppIntentsBridge() override;

    void registerIntent(const QString& identifier, IntentHandler handler);
    void registerEntityQuery(const QString& type, EntityQuery query);
    void registerSuggestedEntities(const QString& type, EntitySuggestions provider);
    bool hasIntent(const QString& identifier) const { return intentHandlers_.contains(identifier); }
    QStringList intentIdentifiers() const { return order_; }

    // The channel's call handler: chooses by the exact method name. Throws
    // AppIntentError (or IntentPlatformError) with the channel's codes.
    QCoro::Task<QVariant> handleCall(QString method, QVariantMap args);
    QCoro::Task<QVariantMap> executeIntent(QVariantMap args);
    QCoro::Task<QVariantList> queryEntities(QVariantMap args);
    QCoro::Task<QVariantList> suggestedEntities(QVariantMap args);

    // Serves the channel on the bus; false when the object path is taken.
    bool installOn(QDBusConnection bus);
    bool handlerInstalled() const { return handlerInstalled_; }

signals:
    void executions(const qw::IntentExecutionRequest& request);

private:
    class DBusObject;
    QHash<QString, IntentHandler> intentHandlers_;
    QStringList order_;
    QHash<QString, EntityQuery> entityQueries_;
    QHash<QString, EntitySuggestions> entitySuggestions_;
    std::unique_ptr<DBusObject> object_;
    bool handlerInstalled_ = false;
};

// The program's 36 intents and five entity types over the local database.
class AppIntentsService {
public:
    struct Deps {
        SqlExecutor* db = nullptr;                       // default: the app database
        std::function<std::optional<QString>()> userId;  // default: the signed-in user
        std::function<int()> decimalPlaces;              // default: the settings service's
        std::function<QString(QString)> jobTitle;        // a stored job title as shown; default: as stored
    };
    AppIntentsService() : AppIntentsService(Deps{}) {}
    explicit AppIntentsService(Deps deps);

    // Registers everything on the bridge and logs each executed request.
    void initialize(AppIntentsBridge& bridge);

    // Count and total intents (0 / "0.00" without a signed-in user).
    QCoro::Task<QVariantMap> count(QString intentName);
    QCoro::Task<QVariantList> suggestions(QString type);
    QCoro::Task<QVariantList> query(QString type, QStringList identifiers);

    static const QList<QPair<QString, QString>>& screenEntities();

private:
    SqlExecutor& db();
    Deps deps_;
};

}  // namespace qw

Q_DECLARE_METATYPE(qw::IntentExecutionRequest)
