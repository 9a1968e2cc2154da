/*
 * Searches up to ten record modules at once and turns each hit into a uniform row that can be
 * ranked, dated and merged. Each search starts one guardModule task per module that is switched on
 * and awaits the tasks in table order; guardModule wraps moduleSource, which picks the repository
 * and the row mapping. searchRecords returns one list per module, and seeAllRows relies on those
 * positions when it has countMatches count the matches of full lists. The tasks use the settings
 * and the search object by reference, so both must outlive the awaits. rankTargets and
 * groupLinkedTodos work on finished rows.
 */
#include "features/spark/spark_module_search.h"

#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/label_text.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/clients_dao.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/select_statement.h"
#include "data/queries/todos_dao.h"
#include "data/queries/vault_dao.h"
#include "data/queries/vehicles_dao.h"
#include "features/clients/client_repo.h"
#include "features/expenses/expense_repo.h"
#include "features/inbound/inbound_repo.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/properties/property_repo.h"
#include "features/records/client.h"
#include "features/records/job_row.h"
#include "features/records/todo.h"
#include "features/todos/todo_repo.h"
#include "features/vault/vault_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "search/relevance.h"
#include "search/search_filter_builder.h"
#include "search/search_index.h"
#include "search/text_compare.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"

#include "core/timestamps.h"
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace qw {

namespace {

const std::array<SparkModuleInfo, 10> kModules = {{
    {TodoLinkType::client, "musteriler", "/clients", nullptr, "clients"},
    {TodoLinkType::job, "isler", "/jobs", nullptr, "jobs"},
    {TodoLinkType::invoice, "faturalar", "/invoices", nullptr, "invoices"},
    {TodoLinkType::vehicle, "araclar", "/vehicles", "vehicles", "vehicles"},
    {TodoLinkType::property, "mulkler", "/properties", "properties", "properties"},
    {TodoLinkType::inventory, "envanter", "/inventory", nullptr, "inventory"},
    {TodoLinkType::expense, "giderler", "/expenses", nullptr, "expenses"},
    {TodoLinkType::inbound, "gelenSiparisler", "/inbound", "inbound", "inbound_orders"},
    {TodoLinkType::vault, "kasa", "/vault", "vault", "vault"},
    {TodoLinkType::todo, "yapilacaklar", "/todo", nullptr, "todos"},
}};

// The tables a task can be linked to, by the table name stored on the task.
const QHash<QString, TodoLinkType>& tableKeyMap() {
    static const QHash<QString, TodoLinkType> map = {
        {QStringLiteral("clients"), TodoLinkType::client},
        {QStringLiteral("jobs"), TodoLinkType::job},
        {QStringLiteral("invoices"), TodoLinkType::invoice},
        {QStringLiteral("vehicles"), TodoLinkType::vehicle},
        {QStringLiteral("properties"), TodoLinkType::property},
        {QStringLiteral("inbound_orders"), TodoLinkType::inbound},
        {QStringLiteral("inventory"), TodoLinkType::inventory},
        {QStringLiteral("expenses"), TodoLinkType::expense},
        {QStringLiteral("vault"), TodoLinkType::vault},
    };
    return map;
}

std::optional<QString> tableOfRecord(const SparkTarget& t) {
    // Tasks are turned away here, so a task is never treated as the parent that other tasks are
    // grouped under.
    if (t.kind != SparkKind::kayit || !t.linkType || *t.linkType == TodoLinkType::todo) return std::nullopt;
    for (auto it = tableKeyMap().cbegin(); it != tableKeyMap().cend(); ++it)
        if (it.value() == *t.linkType) return it.key();
    return std::nullopt;
}

std::optional<Instant> dateOf(const Instant& created, const std::optional<Instant>& updated) {
    return updated ? updated : std::optional<Instant>(created);
}

SparkTarget row(TodoLinkType type, const QString& id, QString title, QString subtitle, QString trailing,
                std::optional<Instant> date) {
    SparkTarget t = SparkTarget::forRecord(type, id);
    t.title = std::move(title);
    t.subtitle = std::move(subtitle);
    t.trailing = std::move(trailing);
    t.date = date;
    return t;
}

QString matchedPhone(const Client& c, const std::optional<QString>& digits) {
    const QStringList phones = c.allPhones();
    if (phones.isEmpty()) return {};
    // Prefers the number the query hit over the client's first one, so that the row shows why it
    // was found. With numbers A and B and a query matching B, B is shown.
    if (digits)
        for (const QString& p : phones)
            if (phoneNumbersMatch(p, *digits)) return p;
    return phones.front();
}

std::optional<QString> searchTextOf(const QString& query) {
    // An empty query becomes no text at all rather than an empty text to match; the recent and the
    // empty scoped lists depend on this. Callers trim first, since blanks are not removed here.
    if (query.isEmpty()) return std::nullopt;
    return query;
}

const qint64 kEpoch = 0;

// A row without a date sorts as 1 January 1970, which puts it behind every row dated later.
qint64 dateKey(const SparkTarget& t) { return t.date ? t.date->microsSinceEpoch() : kEpoch; }

}  // namespace

void sortByDateNewestFirst(std::vector<SparkTarget>& rows) {
    // Stable, so rows with equal dates stay in the order they were collected, which is module
    // order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SparkTarget& a, const SparkTarget& b) { return dateKey(a) > dateKey(b); });
}

SparkModuleSearch::SparkModuleSearch(SparkSearchDeps deps) : deps_(std::move(deps)) {}

const SparkModuleInfo& SparkModuleSearch::module(TodoLinkType type) { return kModules[size_t(type)]; }

QString SparkModuleSearch::tr(const QString& key) const { return FeatureRepo(deps_.repo).tr(key); }

bool SparkModuleSearch::isSearched(TodoLinkType type) const {
    const SparkModuleInfo& m = module(type);
    if (!m.gate) return true;
    const QString gate = QString::fromLatin1(m.gate);
    return deps_.moduleEnabled ? deps_.moduleEnabled(gate) : AppModules::instance().isEnabled(gate);
}

namespace {

// The first list of a module's query, each row mapped; the mapping holds copies of what it reads.
template <class T, class Map> QCoro::Task<std::vector<SparkTarget>> mapFirst(ListStream<T> stream, Map map) {
    QCoro::Task<std::vector<T>> task = firstList(std::move(stream));
    const std::vector<T> rows = co_await std::move(task);
    std::vector<SparkTarget> out;
    out.reserve(rows.size());
    for (const T& r : rows) out.push_back(map(r));
    co_return out;
}

// Runs two lookups one after the other: the text search, then, when the query yields phone digits,
// a search by number. Phone hits are appended after the text hits and are not cut, so the result
// can be longer than the limit.
QCoro::Task<std::vector<SparkTarget>> clientSource(ClientRepo repo, QString query, int limit,
                                                   std::function<QString(const QString&)> translate) {
    const std::optional<QString> text = searchTextOf(query);
    QCoro::Task<std::vector<Client>> listed = firstList(repo.watchClients(limit, text, ClientSort::recent));
    std::vector<Client> clients = co_await std::move(listed);
    const std::optional<QString> digits = phoneDigitsOfQuery(query);
    if (digits) {
        QSet<QString> seen;
        for (const Client& c : clients) seen.insert(c.id);
        QCoro::Task<std::vector<Client>> phoned = findClientsByPhone(repo, query);
        const std::vector<Client> byPhone = co_await std::move(phoned);
        for (const Client& c : byPhone)
            if (!seen.contains(c.id)) {
                seen.insert(c.id);
                clients.push_back(c);
            }
    }
    std::vector<SparkTarget> out;
    out.reserve(clients.size());
    for (const Client& c : clients)
        out.push_back(row(TodoLinkType::client, c.id, c.name,
                          joinLabels({matchedPhone(c, digits), c.company}, translate), {},
                          dateOf(c.createdAt, c.updatedAt)));
    co_return out;
}

}  // namespace

// A plain function, not a coroutine: it chooses the task and returns it without waiting for the
// rows. The mappings therefore capture the translator and the money format, with its settings, by
// value; a reference to a local of this function would dangle when the rows arrive. An exception
// thrown while the stream is being set up leaves this function directly and is caught by
// guardModule.
QCoro::Task<std::vector<SparkTarget>> SparkModuleSearch::moduleSource(TodoLinkType type, QString query, int limit,
                                                                      const InvoiceSettings& settings) const {
    const FeatureRepo base(deps_.repo);
    const std::function<QString(const QString&)> tr = base.translator();
    const auto key = [tr](const QString& text) { return humanizeKey(text, tr); };
    const auto money = [settings](double v) { return settings.formatMoney(v); };
    const std::optional<QString> text = searchTextOf(query);
    using T = TodoLinkType;
    switch (type) {
    case T::client: return clientSource(ClientRepo(deps_.repo), query, limit, tr);
    case T::job:
        return mapFirst(JobRepo(deps_.repo).watchJobs(limit, text), [tr, key](const Job& j) {
            return row(T::job, j.id, jobTitleLabel(j.title, tr), key(j.clientName), {},
                       dateOf(j.createdAt, j.updatedAt));
        });
    case T::invoice: {
        InvoiceListFilters f;
        f.searchText = text;
        f.documentType = QStringLiteral("invoice");
        return mapFirst(InvoiceRepo(deps_.repo).watchList(limit, f), [key, money](const Invoice& i) {
            return row(T::invoice, i.id, key(i.invoiceNo), key(i.clientName), money(i.total),
                       dateOf(i.createdAt, i.updatedAt));
        });
    }
    case T::vehicle:
        return mapFirst(VehicleRepo(deps_.repo).watchVehicles(limit, text), [tr](const Vehicle& v) {
            QStringList parts;
            // Blank parts are dropped before joining: a make and the year 2015 without a model
            // give the make and 2015 with one space between. With none of the three, the licence
            // plate is the title.
            for (const QString& p : {v.make, v.model, v.year ? QString::number(*v.year) : QString()})
                if (!p.trimmed().isEmpty()) parts << p.trimmed();
            const QString title = parts.isEmpty() ? v.licensePlate : parts.join(QLatin1Char(' '));
            return row(T::vehicle, v.id, title, joinLabels({v.licensePlate, v.clientName.value_or(QString())}, tr), {},
                       dateOf(v.createdAt, v.updatedAt));
        });
    case T::property:
        return mapFirst(PropertyRepo(deps_.repo).watchProperties(limit, text), [tr, key](const Property& p) {
            return row(T::property, p.id, key(p.name.trimmed().isEmpty() ? p.address : p.name),
                       joinLabels({p.address, p.clientName.value_or(QString())}, tr), {},
                       dateOf(p.createdAt, p.updatedAt));
        });
    case T::inventory:
        return mapFirst(InventoryRepo(deps_.repo).watchList(limit, text), [tr, key, money](const InventoryItem& i) {
            return row(T::inventory, i.id, key(i.name), joinLabels({i.sku, i.location}, tr), money(i.price),
                       dateOf(i.createdAt, i.updatedAt));
        });
    case T::expense:
        return mapFirst(ExpenseRepo(deps_.repo).watchExpenses(limit, text), [key, money](const Expense& e) {
            return row(T::expense, e.id, key(e.title), key(e.vendor), money(e.amount),
                       dateOf(e.createdAt, e.updatedAt));
        });
    case T::inbound:
        return mapFirst(InboundRepo(deps_.repo).watchOrderList(limit, text), [key, money](const InboundOrder& o) {
            return row(T::inbound, o.id, key(o.orderNumber), key(o.supplierName), money(o.totalCost),
                       dateOf(o.createdAt, o.updatedAt));
        });
    case T::vault:
        return mapFirst(VaultRepo(deps_.repo).watchEntries(limit, text), [key](const VaultEntry& v) {
            return row(T::vault, v.id, key(v.title), key(v.category), {}, dateOf(v.createdAt, v.updatedAt));
        });
    case T::todo:
        return mapFirst(TodoRepo(deps_.repo).watchTodos(false, limit, text), [tr](const Todo& t) {
            SparkTarget r = row(T::todo, t.id, translateIfTodoKey(t.task, tr),
                                joinLabels({textBeforeSeparator(t.linkedName.value_or(QString())), t.notes}, tr), {},
                                dateOf(t.createdAt, t.updatedAt));
            // The link travels with the row because groupLinkedTodos later compares it with the
            // records found.
            r.linkedType = t.linkedType;
            r.linkedId = t.linkedId;
            return r;
        });
    }
    return mapFirst(ListStream<Todo>::just({}), [](const Todo&) { return SparkTarget(); });
}

QCoro::Task<std::vector<SparkTarget>> SparkModuleSearch::guardModule(TodoLinkType type, QString query, int limit,
                                                                     const InvoiceSettings& settings) const {
    // Both the setup in moduleSource and the awaited query are inside the try block, so a failure
    // of either ends in a log line and an empty list. One failing module then does not take the
    // results of the others with it.
    try {
        QCoro::Task<std::vector<SparkTarget>> source = moduleSource(type, std::move(query), limit, settings);
        std::vector<SparkTarget> rows = co_await std::move(source);
        co_return rows;
    } catch (...) {
        debugLog(QStringLiteral("[Spark] ") + QString::fromLatin1(module(type).logLabel) +
                 QStringLiteral(" araması başarısız: ") + errorText(std::current_exception()));
    }
    co_return std::vector<SparkTarget>{};
}

QCoro::Task<std::vector<std::vector<SparkTarget>>> SparkModuleSearch::searchRecords(QString query) const {
    query = query.trimmed();
    // Must stay alive until the last task is awaited, since guardModule takes it by reference; as
    // a local of this coroutine it does.
    const InvoiceSettings settings = FeatureRepo(deps_.repo).settings().invoiceSettings();
    // Started together; each runs its query on the database worker while the others wait.
    std::vector<std::optional<QCoro::Task<std::vector<SparkTarget>>>> running;
    running.reserve(kModules.size());
    // A switched-off module still gets an entry, an empty optional, so that the list at position i
    // belongs to kModules[i]. seeAllRows reads the lists by that rule.
    for (const SparkModuleInfo& m : kModules) {
        if (isSearched(m.type))
            running.emplace_back(guardModule(m.type, query, kLimit, settings));
        else
            running.emplace_back(std::nullopt);
    }
    std::vector<std::vector<SparkTarget>> lists;
    lists.reserve(kModules.size());
    for (auto& task : running) {
        std::vector<SparkTarget> list;
        if (task) list = co_await std::move(*task);
        lists.push_back(std::move(list));
    }
    co_return lists;
}

QCoro::Task<std::vector<SparkTarget>> SparkModuleSearch::searchScoped(QString query, QSet<TodoLinkType> scope,
                                                                      int limit) const {
    query = query.trimmed();
    const InvoiceSettings settings = FeatureRepo(deps_.repo).settings().invoiceSettings();
    const int perModule = query.isEmpty() ? kScopedEmptyLimit : kLimit;
    // Unlike in searchRecords, modules left out leave no gap, because the parts are poured into
    // one list and positions no longer matter.
    std::vector<QCoro::Task<std::vector<SparkTarget>>> running;
    for (const SparkModuleInfo& m : kModules)
        if (scope.contains(m.type) && isSearched(m.type))
            running.push_back(guardModule(m.type, query, perModule, settings));
    std::vector<SparkTarget> rows;
    for (auto& task : running) {
        std::vector<SparkTarget> part = co_await std::move(task);
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    // Without words there is nothing to score, so the newest come first; otherwise relevance
    // across all chosen modules decides.
    if (query.isEmpty())
        sortByDateNewestFirst(rows);
    else
        rows = rankTargets(rows, query);
    // A negative limit counts as 0; cast straight to size_t it would become a huge number and cut
    // nothing.
    if (rows.size() > size_t(std::max(0, limit))) rows.resize(size_t(std::max(0, limit)));
    co_return rows;
}

QCoro::Task<std::vector<SparkTarget>> SparkModuleSearch::recentRecords() const {
    const InvoiceSettings settings = FeatureRepo(deps_.repo).settings().invoiceSettings();
    std::vector<QCoro::Task<std::vector<SparkTarget>>> running;
    // The null query means no text filter. kRecentPerModule is the limit handed to each module,
    // before the mixed rows are sorted and cut to kRecentTotal.
    for (const SparkModuleInfo& m : kModules)
        if (isSearched(m.type)) running.push_back(guardModule(m.type, QString(), kRecentPerModule, settings));
    std::vector<SparkTarget> rows;
    for (auto& task : running) {
        std::vector<SparkTarget> part = co_await std::move(task);
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    // Sorting must come before the cut: the rows arrive module by module, so cutting first would
    // favour the modules at the top of the table, whatever their dates.
    sortByDateNewestFirst(rows);
    if (rows.size() > size_t(kRecentTotal)) rows.resize(kRecentTotal);
    co_return rows;
}

QCoro::Task<std::vector<SparkTarget>> sparkScopedSearch(SparkSearchDeps deps, QString query, QSet<TodoLinkType> scope,
                                                        int limit) {
    const SparkModuleSearch search(std::move(deps));
    QCoro::Task<std::vector<SparkTarget>> rows = search.searchScoped(std::move(query), std::move(scope), limit);
    // Awaited here rather than handed on: searchScoped is a coroutine that uses the search object
    // through its this pointer, and that object lives only as long as this function's frame.
    co_return co_await std::move(rows);
}

QCoro::Task<std::vector<SparkTarget>> sparkRecentRecords(SparkSearchDeps deps) {
    const SparkModuleSearch search(std::move(deps));
    QCoro::Task<std::vector<SparkTarget>> rows = search.recentRecords();
    // The same lifetime rule as in sparkScopedSearch: the frame that owns the search object must
    // wait for the rows.
    co_return co_await std::move(rows);
}

// Works in two stages: the switch picks the filter, the extra condition and the search index of
// the table, then one database job refreshes the index and counts. For several types a helper
// first works out further values from the text, such as matching quick job titles or category
// keys, and the filter takes them in.
QCoro::Task<qint64> SparkModuleSearch::countMatches(TodoLinkType type, QString query) const {
    const FeatureRepo base(deps_.repo);
    const std::optional<QString> userId = base.currentUserId();
    // Without a signed-in user the count is 0, and seeAllRows then adds no row.
    if (!userId) co_return 0;
    const std::optional<QString> text = searchTextOf(query.trimmed());
    const SearchSettings s = base.searchSettings();
    const auto translate = s.translate;
    std::optional<SearchFilter> filter;
    QString extra;
    // The tables with a search index count through it, as their lists do; the index is
    // brought up to date in the same database job.
    const SearchIndexSpec* index = nullptr;
    const bool indexed = text.has_value();
    switch (type) {
    case TodoLinkType::client:
        filter = ClientsDao::searchFilter(text, s, indexed);
        index = &ClientsDao::searchIndex();
        break;
    case TodoLinkType::job:
        filter = JobsDao::searchFilter(
            text,
            matchQuickJobTitles(text, quickJobTitlesFrom(base.settings()),
                                [translate](const QString& t) { return jobTitleLabel(t, translate); }),
            s, indexed);
        index = &JobsDao::searchIndex();
        break;
    case TodoLinkType::invoice:
        extra = QStringLiteral(" AND document_type IN ('invoice', 'credit_note')");
        filter = InvoicesDao::searchFilter(text, s, true, {}, indexed);
        index = &InvoicesDao::searchIndex();
        break;
    case TodoLinkType::vehicle:
        filter = VehiclesDao::searchFilter(text, s, indexed);
        index = &VehiclesDao::searchIndex();
        break;
    case TodoLinkType::property:
        filter = PropertiesDao::searchFilter(text, PropertyRepo(deps_.repo).matchingPropertyTypeKeys(text), s, indexed);
        index = &PropertiesDao::searchIndex();
        break;
    case TodoLinkType::inventory:
        filter = InventoryDao::searchFilter(text, InventoryRepo(deps_.repo).labelMatchesOf(text), s, indexed);
        index = &InventoryDao::searchIndex();
        break;
    case TodoLinkType::expense:
        filter = ExpensesDao::searchFilter(text, ExpensesDao::categoryFilter(text, translate), s, indexed);
        index = &ExpensesDao::searchIndex();
        break;
    case TodoLinkType::inbound:
        filter = InboundOrdersDao::searchFilter(text, s, indexed);
        index = &InboundOrdersDao::searchIndex();
        break;
    case TodoLinkType::vault:
        filter = VaultDao::searchFilter(text, VaultRepo(deps_.repo).matchingVaultCategoryKeys(text), s, indexed);
        index = &VaultDao::searchIndex();
        break;
    case TodoLinkType::todo:
        extra = QStringLiteral(" AND is_completed = 0");
        filter = TodosDao::searchFilter(text, TodoRepo(deps_.repo).templateMatches(text), s, indexed);
        index = &TodosDao::searchIndex();
        break;
    }
    // The table and the fixed conditions are ours; the user's text only reaches SQL bound.
    // No index of the table: the planner would walk the user's index and fetch every row of
    // the user to test it against the search index's rowids; a count is cheaper looking up
    // those rowids, or reading the table once in order.
    QString sql = QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(module(type).table) +
                  QStringLiteral(" NOT INDEXED WHERE user_id = ? AND deleted_at IS NULL") + extra;
    // The user id goes first because its placeholder stands ahead of the filter's; the parameters
    // are bound by position.
    SqlParams params{*userId};
    if (filter) {
        // The brackets keep an OR inside the filter from reaching past the user and deletion
        // conditions: "a AND b OR c" would let rows through on c alone.
        sql += QStringLiteral(" AND (") + filter->sql + QLatin1Char(')');
        const SqlParams more = toSqlParams(filter->params);
        params.insert(params.end(), more.begin(), more.end());
    }
    // Without text the filter was built with indexed false, so the job has no index to refresh.
    if (!indexed) index = nullptr;
    QCoro::Task<qint64> task = base.database().run([sql, params, index](SqlConnection& c) -> qint64 {
        if (index) refreshSearchIndex(c.handle(), *index);
        const SqlResult r = c.select(sql, params);
        if (r.isEmpty()) return 0;
        return r.at(0, 0).toInteger();
    });
    co_return co_await std::move(task);
}

QString SparkModuleSearch::seeAllTarget(TodoLinkType type, const QString& query) {
    // Spaces are spared by the first step and become plus signs in the second, while a typed plus
    // is already %2B by then, so the two stay apart. The query "a+b c" for clients gives
    // "/clients?q=a%2Bb+c".
    QByteArray encoded = QUrl::toPercentEncoding(query, QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(module(type).route) + QStringLiteral("?q=") + QString::fromLatin1(encoded);
}

// Adds a row for each module whose list is full and whose total is higher. The counts are all
// started before the first is awaited, and each keeps its type and shown number beside it in
// Pending, so the rows follow table order whichever count ends first.
QCoro::Task<std::vector<SparkTarget>> SparkModuleSearch::seeAllRows(QString query,
                                                                    std::vector<std::vector<SparkTarget>> lists) const {
    query = query.trimmed();
    struct Pending {
        TodoLinkType type;
        qint64 shown;
        QCoro::Task<qint64> count;
    };
    std::vector<Pending> pending;
    const size_t n = std::min(lists.size(), kModules.size());
    // A list below kLimit was not cut short, so it needs no count. The empty list of a failed or
    // switched-off module is passed over in the same way.
    for (size_t i = 0; i < n; ++i)
        if (lists[i].size() >= size_t(kLimit))
            pending.push_back({kModules[i].type, qint64(lists[i].size()), countMatches(kModules[i].type, query)});
    std::vector<SparkTarget> rows;
    for (Pending& p : pending) {
        qint64 count = 0;
        // A failed count costs only its own row; the loop goes on with the next module.
        try {
            count = co_await std::move(p.count);
        } catch (...) {
            debugLog(QStringLiteral("[Spark] sayım başarısız (") + QString::fromLatin1(module(p.type).route) +
                     QStringLiteral("): ") + errorText(std::current_exception()));
            continue;
        }
        // With 20 rows shown and a count of 20 there is nothing more to see; a count of 21 adds
        // the row.
        if (p.shown >= count) continue;
        SparkTarget t;
        t.kind = SparkKind::dahaFazla;
        t.linkType = p.type;
        // Made from the route, as in "daha:/clients", so see-all rows of different modules do not
        // share a key in mergeSparkRows.
        t.id = QStringLiteral("daha:") + QString::fromLatin1(module(p.type).route);
        t.title = fillPlaceholders(tr(QStringLiteral("common.spark_see_all")), {QString::number(count)}, {});
        t.target = seeAllTarget(p.type, query);
        rows.push_back(std::move(t));
    }
    co_return rows;
}

std::vector<SparkTarget> SparkModuleSearch::rankTargets(const std::vector<SparkTarget>& targets,
                                                        const QString& query) const {
    return rankTargets(targets, query, deps_.now ? deps_.now() : Clock::nowUtc().toQDateTime());
}

std::vector<SparkTarget> SparkModuleSearch::rankTargets(const std::vector<SparkTarget>& targets, const QString& query,
                                                        const QDateTime& now) {
    const RelevanceQuery prepared(query);
    std::vector<SparkTarget> out = targets;
    for (SparkTarget& t : out) t.score = t.relevanceTo(prepared, now);
    // Rows without a link type get 10, one past the last module, so at equal score they follow the
    // records.
    const auto typeIndex = [](const SparkTarget& t) { return t.linkType ? int(*t.linkType) : int(kModules.size()); };
    std::stable_sort(out.begin(), out.end(), [&typeIndex](const SparkTarget& a, const SparkTarget& b) {
        if (a.score != b.score) return a.score > b.score;
        if (typeIndex(a) != typeIndex(b)) return typeIndex(a) < typeIndex(b);
        // Compares code units, so capitals come first: "Zeta" stands before "alfa". Rows equal in
        // score, type and title keep their input order through the stable sort.
        return QStringView(a.title).compare(QStringView(b.title), Qt::CaseSensitive) < 0;
    });
    return out;
}

// Moves each linked task directly behind its record if that record is in the list; other tasks
// stay where they rank. Given task 5 (linked to job 3), client 1, job 3, the result is client 1,
// job 3, task 5. The order of everything else is kept, so the input should already be ranked.
std::vector<SparkTarget> SparkModuleSearch::groupLinkedTodos(std::vector<SparkTarget> targets) {
    // Holds "table:id" for each record that can be a parent, such as "jobs:3"; the table is part
    // of the key so that equal ids in two tables stay apart.
    QSet<QString> keys;
    for (const SparkTarget& t : targets)
        if (const auto table = tableOfRecord(t)) keys.insert(*table + QLatin1Char(':') + t.id);
    if (keys.isEmpty()) return targets;
    // Only a task with both halves of a link yields a key; its stored table name must be spelled
    // as in tableKeyMap to meet a parent.
    const auto todoKey = [](const SparkTarget& t) -> std::optional<QString> {
        if (t.kind != SparkKind::kayit || t.linkType != TodoLinkType::todo || !t.linkedType || !t.linkedId)
            return std::nullopt;
        return *t.linkedType + QLatin1Char(':') + *t.linkedId;
    };
    std::vector<SparkTarget> attached;
    std::vector<SparkTarget> rest;
    for (SparkTarget& t : targets) {
        const auto k = todoKey(t);
        if (k && keys.contains(*k))
            attached.push_back(std::move(t));
        else
            rest.push_back(std::move(t));
    }
    if (attached.empty()) {
        targets.clear();
        return rest;
    }
    std::vector<SparkTarget> out;
    out.reserve(rest.size() + attached.size());
    for (SparkTarget& t : rest) {
        // Table and key are read before the row is moved into the result, after which its id can
        // no longer be relied on.
        const auto table = tableOfRecord(t);
        const QString key = table ? *table + QLatin1Char(':') + t.id : QString();
        out.push_back(std::move(t));
        if (!table) continue;
        // Attached tasks are scanned in their ranked order, so several tasks of one record keep
        // it.
        for (const SparkTarget& a : attached)
            if (todoKey(a) == key) out.push_back(a);
    }
    return out;
}

}  // namespace qw
