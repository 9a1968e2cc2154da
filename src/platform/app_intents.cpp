/*
 * Answers D-Bus calls that run named intents and look up records in the local database. A call
 * enters through the virtual bus object, which unwraps its arguments and starts a coroutine; the
 * bridge picks the method, finds the registered callback and awaits it, and the coroutine sends
 * back the result or a named error. The service supplies the callbacks: it must be initialized on
 * the bridge before calls can find them, and must stay alive as long as the bridge can invoke
 * them. Database answers are limited to the current user's undeleted rows.
 */
#include "platform/app_intents.h"

#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/app_database.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <stdexcept>

namespace qw {

// ---- errors and requests ----

AppIntentError::AppIntentError(QString code, QString message, QVariantMap details)
    : AppException(QString()), code_(std::move(code)), message_(std::move(message)), details_(std::move(details)) {
    // The base class starts with an empty text because toString() reads the three members, which
    // are constructed only after the base. The full text can therefore be set no earlier than
    // here.
    setText(toString());
}

namespace {
// Text for logs and error messages, in key order because QVariantMap is sorted: b=2 and a=1 give
// "{a: 1, b: 2}". A nested map or list has no string form in QVariant, so only its key shows.
QString mapText(const QVariantMap& m) {
    QStringList parts;
    for (auto it = m.begin(); it != m.end(); ++it) parts << it.key() + QStringLiteral(": ") + it.value().toString();
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// D-Bus hands nested maps and lists over as QDBusArgument; turn them into plain values.
QVariant plain(const QVariant& v) {
    // A variant may wrap another variant, so unwrapping recurses until a real value is left.
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return plain(v.value<QDBusVariant>().variant());
    if (v.userType() != qMetaTypeId<QDBusArgument>()) return v;
    const QDBusArgument arg = v.value<QDBusArgument>();
    // The D-Bus signature decides which container to read the argument into. Maps and variant
    // lists recurse, since their elements can themselves be wrapped; a string list has nothing
    // further to unwrap.
    const QString sig = arg.currentSignature();
    if (sig == QLatin1String("a{sv}")) {
        QVariantMap in;
        arg >> in;
        QVariantMap out;
        for (auto it = in.begin(); it != in.end(); ++it) out.insert(it.key(), plain(it.value()));
        return out;
    }
    if (sig == QLatin1String("as")) {
        QStringList list;
        arg >> list;
        return list;
    }
    if (sig == QLatin1String("av")) {
        QVariantList in;
        arg >> in;
        QVariantList out;
        for (const QVariant& v2 : in) out << plain(v2);
        return out;
    }
    return arg.asVariant();
}
}  // namespace

// With code "query_error" and one detail this gives "AppIntentError(query_error): <message>,
// details: {entityIdentifier: JobEntity}".
QString AppIntentError::toString() const {
    return QStringLiteral("AppIntentError(") + code_ + QStringLiteral("): ") + message_ +
           QStringLiteral(", details: ") + mapText(details_);
}

QString IntentExecutionRequest::toString() const {
    return QStringLiteral("IntentExecutionRequest(identifier: ") + identifier + QStringLiteral(", params: ") +
           mapText(params) + QLatin1Char(')');
}

// ---- the bus object ----

class AppIntentsBridge::DBusObject : public QDBusVirtualObject {
public:
    explicit DBusObject(AppIntentsBridge* bridge) : bridge_(bridge) {}

    // A virtual object has no meta-object for Qt to describe, so the XML is written by hand. Keep
    // its method names and result types in step with handleCall(): a map travels as a{sv}, a list
    // as av.
    QString introspect(const QString&) const override {
        const QString m = QStringLiteral(
            "<method name=\"%1\"><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"%2\" direction=\"out\"/></method>");
        return QStringLiteral("<interface name=\"") + QLatin1String(kInterface) + QStringLiteral("\">") +
               m.arg(QStringLiteral("executeIntent"), QStringLiteral("a{sv}")) +
               m.arg(QStringLiteral("queryEntities"), QStringLiteral("av")) +
               m.arg(QStringLiteral("getSuggestedEntities"), QStringLiteral("av")) + QStringLiteral("</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves the message to QtDBus, which answers it as unhandled. D-Bus lets
        // a caller omit the interface, so an empty one is accepted.
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (!message.interface().isEmpty() && message.interface() != QLatin1String(kInterface)) return false;
        QVariantMap args;
        // Only the first argument counts. With none, or one that is not a map, args stays empty
        // and the bridge's check for required keys reports the error.
        if (!message.arguments().isEmpty()) args = plain(message.arguments().first()).toMap();
        // Must be set before returning: it stops QtDBus from replying by itself, because respond()
        // may finish long after this function has returned.
        message.setDelayedReply(true);
        respond(bridge_, message, connection, message.member(), args);
        return true;
    }

private:
    // The parameters are taken by value so that they live in the coroutine frame across
    // suspension; handleMessage() and its references are gone by then. Both kinds of exception
    // become an error reply, so the caller is not left waiting for a failed call.
    static QCoro::Task<void> respond(QPointer<AppIntentsBridge> bridge, QDBusMessage message,
                                     QDBusConnection connection, QString method, QVariantMap args) {
        QDBusMessage reply;
        try {
            if (!bridge) throw std::runtime_error("shutting down");
            auto calling = bridge->handleCall(method, args);
            const QVariant result = co_await std::move(calling);
            reply = message.createReply(result);
        } catch (const AppIntentError& e) {
            // The code becomes the last part of the D-Bus error name, for example
            // "com.quillworth.AppIntents.Error.handlerNotFound". IntentPlatformError derives from
            // AppIntentError and so takes this branch too, which has to stand before the general
            // one.
            reply =
                message.createErrorReply(QLatin1String(kInterface) + QStringLiteral(".Error.") + e.code(), e.message());
            reply.setArguments({QVariant::fromValue(e.details())});  // the message goes first by itself
        } catch (const std::exception& e) {
            reply = message.createErrorReply(QLatin1String(kInterface) + QStringLiteral(".Error.internal"),
                                             QString::fromUtf8(e.what()));
        }
        connection.send(reply);
    }

    // The bridge owns this object through object_ and outlives it, so a plain back pointer is
    // enough here; the coroutine gets a QPointer instead.
    AppIntentsBridge* bridge_;
};

// ---- bridge ----

AppIntentsBridge& AppIntentsBridge::instance() {
    static AppIntentsBridge* bridge = new AppIntentsBridge();  // lives until exit
    return *bridge;
}

AppIntentsBridge::AppIntentsBridge(QObject* parent) : QObject(parent) {
    // Registers the signal's argument type at run time, which Qt needs to copy it for queued
    // connections.
    qRegisterMetaType<qw::IntentExecutionRequest>();
}

// Defined here rather than in the header because unique_ptr needs the complete DBusObject type to
// delete it, and the header only declares that class.
AppIntentsBridge::~AppIntentsBridge() = default;

// Registering an identifier again replaces its handler but keeps its place in the order. The
// lookup has to come before the insert: A, B, A leaves the order A, B with the second handler for
// A.
void AppIntentsBridge::registerIntent(const QString& identifier, IntentHandler handler) {
    if (!intentHandlers_.contains(identifier)) order_ << identifier;
    intentHandlers_.insert(identifier, std::move(handler));
}

// The last registration for a type wins, here and for suggestions.
void AppIntentsBridge::registerEntityQuery(const QString& type, EntityQuery query) {
    entityQueries_.insert(type, std::move(query));
}

void AppIntentsBridge::registerSuggestedEntities(const QString& type, EntitySuggestions provider) {
    entitySuggestions_.insert(type, std::move(provider));
}

// Once installed, further calls return true without looking at the bus passed in. SingleNode
// serves just this object path and no paths below it.
bool AppIntentsBridge::installOn(QDBusConnection bus) {
    if (handlerInstalled_) return true;
    object_ = std::make_unique<DBusObject>(this);
    handlerInstalled_ =
        bus.registerVirtualObject(QLatin1String(kObjectPath), object_.get(), QDBusConnection::SingleNode);
    // Dropping the object after a failed registration leaves the bridge as it was, so a later call
    // can try again.
    if (!handlerInstalled_) object_.reset();
    return handlerInstalled_;
}

namespace {
// Rejects a key that is missing, null or of another type; numbers are not converted to text. An
// empty string passes, so callers must expect one.
QString requiredText(const QVariantMap& args, const QString& key, const QString& message) {
    const auto it = args.find(key);
    if (it == args.end() || it->isNull() || it->userType() != QMetaType::QString)
        throw IntentPlatformError(QStringLiteral("INVALID_ARGS"), message);
    return it->toString();
}
}  // namespace

QCoro::Task<QVariant> AppIntentsBridge::handleCall(QString method, QVariantMap args) {
    if (method == QLatin1String("executeIntent")) {
        auto t = executeIntent(args);
        co_return QVariant(co_await std::move(t));
    }
    if (method == QLatin1String("queryEntities")) {
        auto t = queryEntities(args);
        co_return QVariant(co_await std::move(t));
    }
    if (method == QLatin1String("getSuggestedEntities")) {
        auto t = suggestedEntities(args);
        co_return QVariant(co_await std::move(t));
    }
    // Method names are case-sensitive, so "ExecuteIntent" ends here as well.
    throw IntentPlatformError(QStringLiteral("UNIMPLEMENTED"),
                              QStringLiteral("Method ") + method + QStringLiteral(" is not implemented"));
}

QCoro::Task<QVariantMap> AppIntentsBridge::executeIntent(QVariantMap args) {
    const QString identifier =
        requiredText(args, QStringLiteral("identifier"), QStringLiteral("identifier is required"));
    QVariantMap params;
    // Missing params, or params that are neither map nor hash, give the handler an empty map
    // rather than an error. Checking what an intent needs is left to its handler.
    const QVariant raw = args.value(QStringLiteral("params"));
    if (raw.userType() == QMetaType::QVariantMap) {
        params = raw.toMap();
    } else if (raw.userType() == QMetaType::QVariantHash) {
        const QVariantHash h = raw.toHash();
        for (auto it = h.begin(); it != h.end(); ++it) params.insert(it.key(), it.value());
    }
    // Emitted before the handler lookup, so listeners also hear of intents that have no handler or
    // whose handler later fails.
    emit executions(IntentExecutionRequest{identifier, params});
    const auto it = intentHandlers_.constFind(identifier);
    if (it == intentHandlers_.constEnd())
        throw AppIntentError(QStringLiteral("handlerNotFound"),
                             QStringLiteral("No handler registered for intent: ") + identifier,
                             {{QStringLiteral("identifier"), identifier}});
    // Works on a copy held in this coroutine's frame. A handler written as a coroutine lambda
    // reads its captures from the function object, and replacing the entry in the hash during a
    // suspension would destroy the original.
    const IntentHandler handler = it.value();
    QString error;
    try {
        auto running = handler(params);
        co_return co_await std::move(running);
    } catch (const AppIntentError&) {
        throw;
    } catch (const std::exception& e) {
        // Other exceptions are logged with their text, while the caller gets a general message.
        // ShowScreen without "screen", for instance, logs the missing argument but answers
        // "execution_error" with just the identifier.
        error = errorText(e);
    }
    debugLog(QStringLiteral("[AppIntentsBridge] Intent execution error for ") + identifier + QStringLiteral(": ") +
             error);
    throw AppIntentError(QStringLiteral("execution_error"),
                         QStringLiteral("An error occurred while executing the intent."),
                         {{QStringLiteral("identifier"), identifier}});
}

QCoro::Task<QVariantList> AppIntentsBridge::queryEntities(QVariantMap args) {
    const QString type =
        requiredText(args, QStringLiteral("entityIdentifier"), QStringLiteral("entityIdentifier is required"));
    QStringList ids;
    for (const QVariant& v : args.value(QStringLiteral("identifiers")).toList()) ids << v.toString();
    // A value held as QStringList replaces the loop's result instead of adding to it, so ids are
    // not doubled. Missing identifiers leave the list empty.
    if (args.value(QStringLiteral("identifiers")).userType() == QMetaType::QStringList)
        ids = args.value(QStringLiteral("identifiers")).toStringList();
    const auto it = entityQueries_.constFind(type);
    // An unregistered type is an empty answer, whereas executeIntent() treats an unregistered
    // intent as an error.
    if (it == entityQueries_.constEnd()) co_return QVariantList{};
    const EntityQuery query = it.value();
    QString error;
    try {
        auto running = query(ids);
        co_return co_await std::move(running);
    } catch (const AppIntentError&) {
        throw;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("[AppIntentsBridge] Entity query error for ") + type + QStringLiteral(": ") + error);
    throw AppIntentError(QStringLiteral("query_error"), QStringLiteral("An error occurred while querying entities."),
                         {{QStringLiteral("entityIdentifier"), type}});
}

// Follows the same path as queryEntities() but without ids, down to the shared "query_error" code;
// the message tells the two apart.
QCoro::Task<QVariantList> AppIntentsBridge::suggestedEntities(QVariantMap args) {
    const QString type =
        requiredText(args, QStringLiteral("entityIdentifier"), QStringLiteral("entityIdentifier is required"));
    const auto it = entitySuggestions_.constFind(type);
    if (it == entitySuggestions_.constEnd()) co_return QVariantList{};
    const EntitySuggestions provider = it.value();
    QString error;
    try {
        auto running = provider();
        co_return co_await std::move(running);
    } catch (const AppIntentError&) {
        throw;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("[AppIntentsBridge] Suggested entities error for ") + type + QStringLiteral(": ") + error);
    throw AppIntentError(QStringLiteral("query_error"),
                         QStringLiteral("An error occurred while getting suggested entities."),
                         {{QStringLiteral("entityIdentifier"), type}});
}

// ---- the program's intents ----

AppIntentsService::AppIntentsService(Deps deps) : deps_(std::move(deps)) {
    // Filling the empty callbacks once lets the other methods call them without a check. The
    // database is resolved later, in db(), so constructing the service does not touch the app
    // database.
    if (!deps_.userId) deps_.userId = [] { return currentUserId(); };
    if (!deps_.decimalPlaces) deps_.decimalPlaces = [] { return currentDecimalPlaces(); };
    if (!deps_.jobTitle) deps_.jobTitle = [](QString title) { return title; };
}

SqlExecutor& AppIntentsService::db() {
    return deps_.db ? *deps_.db : static_cast<SqlExecutor&>(AppDatabase::instance());
}

// The fixed screen list needs neither database nor user. Its order is the order of both
// suggestions and lookups, whatever order the ids were asked in.
const QList<QPair<QString, QString>>& AppIntentsService::screenEntities() {
    static const QList<QPair<QString, QString>> list = {
        {"dashboard", "Dashboard"},
        {"jobs", "Jobs"},
        {"clients", "Clients"},
        {"invoices", "Invoices"},
        {"expenses", "Expenses"},
        {"inventory", "Inventory"},
        {"todo", "To-Do"},
        {"calendar", "Calendar"},
        {"reports", "Reports"},
        {"vehicles", "Vehicles"},
        {"properties", "Properties"},
        {"inbound", "Inbound Orders"},
        {"vault", "Vault"},
        {"tv-management", "TV Management"},
        {"settings", "Settings"},
    };
    return list;
}

// Runs one aggregate query chosen by the intent's name without its prefix. The expense total has
// its own branch because it returns formatted text under "total"; the others return an integer
// under "count".
QCoro::Task<QVariantMap> AppIntentsService::count(QString name) {
    const std::optional<QString> user = deps_.userId();
    if (name == QLatin1String("GetMonthlyExpenseTotal")) {
        if (!user) co_return QVariantMap{{QStringLiteral("total"), QStringLiteral("0.00")}};
        const int places = deps_.decimalPlaces();
        const Instant now = Clock::now().toLocal();
        // Builds a prefix pattern with a two-digit month: March 2025 gives "2025-03%", which
        // matches each date text starting with that month.
        const QString month = QStringLiteral("%1-%2%").arg(now.year()).arg(now.month(), 2, 10, QLatin1Char('0'));
        auto selecting =
            db().select(QStringLiteral("SELECT SUM(amount) FROM expenses WHERE user_id = ? AND deleted_at IS NULL "
                                       "AND date LIKE ? AND exclude_from_reports = 0"),
                        {SqlValue(*user), SqlValue(month)});
        const SqlResult r = co_await std::move(selecting);
        // SUM over no rows is NULL, which counts as 0. The result is text with fixed decimals, so
        // 7.5 with two places becomes "7.50".
        const double sum = r.rowCount() > 0 && !r.at(0, 0).isNull() ? r.at(0, 0).toReal() : 0.0;
        co_return QVariantMap{{QStringLiteral("total"), QString::number(roundTo(sum, places), 'f', places)}};
    }
    // Maps each count to its table and extra condition. The condition follows an AND in the final
    // SQL and so cannot be empty; "1 = 1" fills the place where nothing more is filtered.
    static const QHash<QString, QPair<QString, QString>> counts = {
        {"GetOpenJobsCount", {"jobs", "status NOT IN ('COMPLETED', 'DONE', 'CANCEL')"}},
        {"GetPendingTodosCount", {"todos", "is_completed = 0"}},
        {"GetUnpaidInvoicesCount", {"invoices", "status NOT IN ('paid', 'draft', 'cancelled')"}},
        {"GetTodayScheduleCount", {"jobs", "scheduled_date LIKE ?"}},
        {"GetClientCount", {"clients", "1 = 1"}},
        {"GetLowStockItemsCount", {"inventory", "quantity <= critical_quantity"}},
    };
    const auto it = counts.constFind(name);
    // Checked before the user, so an unknown name is an error even when nobody is signed in.
    if (it == counts.constEnd()) throw std::invalid_argument("unknown count " + name.toStdString());
    if (!user) co_return QVariantMap{{QStringLiteral("count"), 0}};
    SqlParams params{SqlValue(*user)};
    // Only this condition contains a second placeholder, so only it gets a second parameter; the
    // number of values must match the question marks.
    if (name == QLatin1String("GetTodayScheduleCount"))
        params.push_back(SqlValue(Clock::nowUtc().toString().left(10) + QLatin1Char('%')));
    // Table and condition come from the fixed list above only.
    auto selecting = db().select(QStringLiteral("SELECT COUNT(*) FROM ") + it->first +
                                     QStringLiteral(" WHERE user_id = ? AND deleted_at IS NULL AND ") + it->second,
                                 params);
    const SqlResult r = co_await std::move(selecting);
    const qint64 n = r.rowCount() > 0 && !r.at(0, 0).isNull() ? r.at(0, 0).toInteger() : 0;
    co_return QVariantMap{{QStringLiteral("count"), n}};
}

namespace {
// SQL fragments for one entity type, joined into statements as they stand, so they must remain
// constants. The columns must include user_id, which query() compares, and extraWhere must be
// empty or begin with " AND".
struct EntitySpec {
    const char* table;
    const char* columns;
    const char* extraWhere;
};

const QHash<QString, EntitySpec>& entitySpecs() {
    static const QHash<QString, EntitySpec> specs = {
        {"VehicleEntity", {"vehicles", "id, make, model, year, client_name, user_id", ""}},
        {"ClientEntity", {"clients", "id, name, company, user_id", ""}},
        {"JobEntity", {"jobs", "id, title, client_name, user_id", ""}},
        {"InvoiceEntity", {"invoices", "id, invoice_no, client_name, user_id", " AND document_type = 'invoice'"}},
    };
    return specs;
}

// Turns one row into the map sent to the caller. Columns are read by name, so each one used here
// must also be listed in entitySpecs().
QVariantMap entityMap(const QString& type, const SqlResult& r, int row,
                      const std::function<QString(QString)>& jobTitle) {
    auto text = [&](const char* col) { return r.value(row, QString::fromLatin1(col)).toText(); };
    if (type == QLatin1String("VehicleEntity")) {
        QString name = text("make") + QLatin1Char(' ') + text("model");
        // The year is added only when present: make "A", model "B" and year 2019 give "A B 2019",
        // without a year "A B".
        if (!r.value(row, QStringLiteral("year")).isNull()) name += QLatin1Char(' ') + text("year");
        return {{"id", text("id")}, {"displayName", name}, {"clientName", text("client_name")}};
    }
    if (type == QLatin1String("ClientEntity"))
        return {{"id", text("id")}, {"name", text("name")}, {"company", text("company")}};
    if (type == QLatin1String("JobEntity")) {
        const QString title = text("title");
        // An empty title gets the translated placeholder and does not go through jobTitle.
        return {{"id", text("id")},
                {"title", title.isEmpty() ? translate(QStringLiteral(QW_TR_KEY("common.unknown"))) : jobTitle(title)},
                {"clientName", text("client_name")}};
    }
    // Invoices are what remains after the other types, so a new entity type needs its own branch
    // above this line.
    return {{"id", text("id")}, {"invoiceNo", text("invoice_no")}, {"clientName", text("client_name")}};
}
}  // namespace

QCoro::Task<QVariantList> AppIntentsService::suggestions(QString type) {
    QVariantList out;
    if (type == QLatin1String("ScreenEntity")) {
        for (const auto& [id, title] : screenEntities()) out << QVariantMap{{"id", id}, {"title", title}};
        co_return out;
    }
    const std::optional<QString> user = deps_.userId();
    const auto it = entitySpecs().constFind(type);
    // No user or an unknown type gives an empty list, not an error.
    if (!user || it == entitySpecs().constEnd()) co_return out;
    auto selecting =
        db().select(QStringLiteral("SELECT ") + QLatin1String(it->columns) + QStringLiteral(" FROM ") +
                        QLatin1String(it->table) + QStringLiteral(" WHERE user_id = ? AND deleted_at IS NULL") +
                        QLatin1String(it->extraWhere) + QStringLiteral(" LIMIT 20"),
                    {SqlValue(*user)});
    const SqlResult r = co_await std::move(selecting);
    for (int i = 0; i < r.rowCount(); ++i) out << entityMap(type, r, i, deps_.jobTitle);
    co_return out;
}

QCoro::Task<QVariantList> AppIntentsService::query(QString type, QStringList identifiers) {
    QVariantList out;
    if (type == QLatin1String("ScreenEntity")) {
        for (const auto& [id, title] : screenEntities())
            if (identifiers.contains(id)) out << QVariantMap{{"id", id}, {"title", title}};
        co_return out;
    }
    const std::optional<QString> user = deps_.userId();
    const auto it = entitySpecs().constFind(type);
    // Returning early on an empty id list also keeps the client branch from building "IN ()".
    if (!user || it == entitySpecs().constEnd() || identifiers.isEmpty()) co_return out;
    const QString base = QStringLiteral("SELECT ") + QLatin1String(it->columns) + QStringLiteral(" FROM ") +
                         QLatin1String(it->table) + QStringLiteral(" WHERE deleted_at IS NULL AND ");
    // Clients are fetched in one statement: three ids give "id IN (?, ?, ?)", with marks and
    // values added in the same loop so that they match. Rows come in database order, and a
    // repeated id yields its row once.
    if (type == QLatin1String("ClientEntity")) {
        QStringList marks;
        SqlParams params;
        for (const QString& id : identifiers) {
            marks << QStringLiteral("?");
            params.push_back(SqlValue(id));
        }
        auto selecting =
            db().select(base + QStringLiteral("id IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), params);
        const SqlResult r = co_await std::move(selecting);
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.value(i, QStringLiteral("user_id")).toText() == *user) out << entityMap(type, r, i, deps_.jobTitle);
        co_return out;
    }
    // Other types are fetched one by one, which keeps the requested order and repeats a row for a
    // repeated id. Ids that are missing, deleted or owned by another user are skipped silently.
    for (const QString& id : identifiers) {
        auto selecting = db().select(base + QStringLiteral("id = ?"), {SqlValue(id)});
        const SqlResult r = co_await std::move(selecting);
        if (r.rowCount() == 0 || r.value(0, QStringLiteral("user_id")).toText() != *user) continue;
        out << entityMap(type, r, 0, deps_.jobTitle);
    }
    co_return out;
}

// Call once per bridge: handlers registered again merely replace the old ones, but each call adds
// another logging connection. The callbacks capture this, so the service must outlive their use.
void AppIntentsService::initialize(AppIntentsBridge& bridge) {
    const QString prefix = QStringLiteral("com.quillworth.");
    // Acknowledges with an empty map and does no work; the request itself reaches listeners
    // through the executions signal.
    auto ack = [](QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
    for (const char* name :
         {"ShowScreen",      "ShowDashboard",  "ShowJobs",       "ShowClients",        "ShowInvoices",
          "ShowExpenses",    "ShowInventory",  "ShowTodo",       "ShowCalendar",       "ShowReports",
          "ShowVehicles",    "ShowProperties", "ShowInbound",    "ShowVault",          "ShowTvManagement",
          "ShowSettings",    "CreateJob",      "CreateClient",   "CreateExpense",      "CreateTodo",
          "CreateInvoice",   "CreateVehicle",  "CreateProperty", "CreateInboundOrder", "CreateInventoryItem",
          "CreateVaultEntry"}) {
        const QString n = QString::fromLatin1(name);
        if (n == QLatin1String("ShowScreen")) {
            bridge.registerIntent(prefix + n, [](QVariantMap p) -> QCoro::Task<QVariantMap> {
                // Only the type is checked: an empty or unknown screen name is still acknowledged.
                if (p.value(QStringLiteral("screen")).userType() != QMetaType::QString)
                    throw std::invalid_argument("screen is required");
                co_return QVariantMap{};
            });
        } else {
            bridge.registerIntent(prefix + n, ack);
        }
    }
    for (const char* name :
         {"GetOpenJobsCount", "GetPendingTodosCount", "GetUnpaidInvoicesCount", "GetTodayScheduleCount",
          "GetMonthlyExpenseTotal", "GetClientCount", "GetLowStockItemsCount"}) {
        const QString n = QString::fromLatin1(name);
        // The name is captured by value because the loop's string is gone when the intent runs.
        // The incoming params are ignored.
        bridge.registerIntent(prefix + n, [this, n](QVariantMap) { return count(n); });
    }
    for (const auto& [name, param] : {std::pair{"ShowClientJobs", "client"}, std::pair{"ShowClientInvoices", "client"},
                                      std::pair{"ShowVehicleJobs", "vehicle"}}) {
        const QString key = QString::fromLatin1(param);
        // Each of these intents requires a text value under its own key, "client" or "vehicle",
        // and otherwise only acknowledges.
        bridge.registerIntent(prefix + QString::fromLatin1(name), [key](QVariantMap p) -> QCoro::Task<QVariantMap> {
            if (p.value(key).userType() != QMetaType::QString)
                throw std::invalid_argument(key.toStdString() + " is required");
            co_return QVariantMap{};
        });
    }
    // These names must match the ones that query() and suggestions() know; others would yield
    // empty lists.
    for (const char* type : {"ScreenEntity", "JobEntity", "ClientEntity", "InvoiceEntity", "VehicleEntity"}) {
        const QString t = QString::fromLatin1(type);
        bridge.registerEntityQuery(t, [this, t](QStringList ids) { return query(t, ids); });
        bridge.registerSuggestedEntities(t, [this, t]() { return suggestions(t); });
    }
    // With the bridge as context object, the connection ends when the bridge is destroyed.
    QObject::connect(&bridge, &AppIntentsBridge::executions, &bridge, [](const IntentExecutionRequest& r) {
        debugLog(QStringLiteral("[AppIntentsService] Intent executed: ") + r.identifier + QStringLiteral(" params=") +
                 mapText(r.params));
    });
    // On a fresh bridge this logs 26 + 7 + 3 = 36, one for each name in the three lists above.
    qInfo("[AppIntentsService] %d intents registered", int(bridge.intentIdentifiers().size()));
}

}  // namespace qw
