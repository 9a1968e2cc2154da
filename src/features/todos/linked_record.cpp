#include "features/todos/linked_record.h"

#include "core/async.h"
#include "core/label_text.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/clients/client_repo.h"
#include "features/expenses/expense_repo.h"
#include "features/inbound/inbound_repo.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/properties/property_repo.h"
#include "features/records/job_row.h"
#include "features/vault/vault_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "search/relevance.h"

#include <QPointer>

namespace qw {

namespace {

struct LinkKind {
    TodoLinkType type;
    const char* table;  // none for todo
    const char* menuLabel;
    const char* icon;
    const char* route;
};

const LinkKind kLinkKinds[] = {
    {TodoLinkType::client, "clients", "menu.clients", "people_outline", "/clients/"},
    {TodoLinkType::job, "jobs", "menu.job_records", "work_outline", "/jobs/"},
    {TodoLinkType::invoice, "invoices", "menu.invoices", "receipt_long_rounded", "/invoices/"},
    {TodoLinkType::vehicle, "vehicles", "menu.vehicles", "directions_car_outlined", "/vehicles/"},
    {TodoLinkType::property, "properties", "menu.properties", "business_outlined", "/properties/"},
    {TodoLinkType::inventory, "inventory", "menu.inventory", "inventory_2_outlined", "/inventory/"},
    {TodoLinkType::expense, "expenses", "menu.expenses", "payment_outlined", "/expenses/"},
    {TodoLinkType::inbound, "inbound_orders", "menu.inbound", "local_shipping_outlined", "/inbound/"},
    {TodoLinkType::vault, "vault", "menu.vault", "security_outlined", "/vault/"},
    {TodoLinkType::todo, nullptr, "menu.todo", "check_circle_outline", "/todo/"},
};

const LinkKind& kindOf(TodoLinkType type) {
    for (const LinkKind& k : kLinkKinds)
        if (k.type == type) return k;
    return kLinkKinds[0];
}

LinkedRecordResolver*& resolverSlot() {
    static LinkedRecordResolver* slot = nullptr;
    return slot;
}

using Translate = std::function<QString(const QString&)>;

QString vehicleTitle(const Vehicle& v) {
    QStringList parts;
    for (const QString& p : {v.make, v.model, v.year ? QString::number(*v.year) : QString()})
        if (isNotBlank(p)) parts << p.trimmed();
    return parts.isEmpty() ? v.licensePlate : parts.join(QLatin1Char(' '));
}

template <class Record, class Summarize>
QCoro::Task<std::optional<LinkedRecordSummary>> summaryOf(QCoro::Task<std::optional<Record>> read, TodoLinkType kind,
                                                          QString id, Summarize summarize) {
    const std::optional<Record> record = co_await std::move(read);
    if (!record) co_return std::nullopt;
    LinkedRecordSummary s;
    s.kind = kind;
    s.id = std::move(id);
    summarize(*record, s);
    co_return s;
}

}  // namespace

std::optional<TodoLinkType> linkTypeForTable(const std::optional<QString>& table) {
    if (!table) return std::nullopt;
    for (const LinkKind& k : kLinkKinds)
        if (k.table && *table == QLatin1String(k.table)) return k.type;
    return std::nullopt;
}

std::optional<QString> linkTypeTable(TodoLinkType type) {
    const LinkKind& k = kindOf(type);
    if (!k.table) return std::nullopt;
    return QString::fromLatin1(k.table);
}

QString linkTypeMenuLabel(TodoLinkType type, const Translate& translate) {
    const QString key = QString::fromLatin1(kindOf(type).menuLabel);
    return translate ? translate(key) : qw::translate(key);
}

QString linkTypeIconName(TodoLinkType type) { return QString::fromLatin1(kindOf(type).icon); }

QString linkTypeRoute(TodoLinkType type, const QString& id) { return QString::fromLatin1(kindOf(type).route) + id; }

// ---- the resolver ----

LinkedRecordResolver& LinkedRecordResolver::instance() {
    static LinkedRecordResolver shared;
    return resolverSlot() ? *resolverSlot() : shared;
}

void LinkedRecordResolver::setInstance(LinkedRecordResolver* resolver) { resolverSlot() = resolver; }

Instant LinkedRecordResolver::now() const { return deps_.now ? deps_.now() : Clock::now(); }

void LinkedRecordResolver::checkUser() {
    const std::optional<QString> user = FeatureRepo(deps_.repos).currentUserId();
    if (user == cacheUser_) return;
    cache_.clear();
    cacheUser_ = user;
}

QCoro::Task<std::optional<LinkedRecordSummary>> LinkedRecordResolver::resolve(QString table, QString id) const {
    if (table.isEmpty() || id.isEmpty()) co_return std::nullopt;
    const std::optional<TodoLinkType> kind = linkTypeForTable(table);
    if (!kind) co_return std::nullopt;
    const FeatureRepo::Deps& d = deps_.repos;
    const Translate tr = FeatureRepo(d).translator();
    std::optional<LinkedRecordSummary> out;
    switch (*kind) {
    case TodoLinkType::client: {
        const ClientRepo repo(d);
        auto read = summaryOf(repo.getClient(id), *kind, id, [&tr](const Client& c, LinkedRecordSummary& s) {
            s.title = c.name;
            s.subtitle = joinLabels({c.phone, c.company}, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::job: {
        const JobRepo repo(d);
        auto read = summaryOf(repo.getJob(id), *kind, id, [&tr](const Job& j, LinkedRecordSummary& s) {
            s.title = jobTitleLabel(j.title, tr);
            s.subtitle = humanizeKey(j.clientName, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::invoice: {
        const InvoiceRepo repo(d);
        auto read = summaryOf(repo.getInvoice(id), *kind, id, [&tr](const Invoice& i, LinkedRecordSummary& s) {
            s.title = humanizeKey(i.invoiceNo, tr);
            s.subtitle = humanizeKey(i.clientName, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::vehicle: {
        const VehicleRepo repo(d);
        auto read = summaryOf(repo.getVehicle(id), *kind, id, [&tr](const Vehicle& v, LinkedRecordSummary& s) {
            s.title = vehicleTitle(v);
            s.subtitle = joinLabels({v.licensePlate, v.clientName.value_or(QString())}, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::property: {
        const PropertyRepo repo(d);
        auto read = summaryOf(repo.getProperty(id), *kind, id, [&tr](const Property& p, LinkedRecordSummary& s) {
            s.title = humanizeKey(p.name, tr);
            s.subtitle = joinLabels({p.address, p.clientName.value_or(QString())}, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::inventory: {
        const InventoryRepo repo(d);
        auto read = summaryOf(repo.getItemById(id), *kind, id, [&tr](const InventoryItem& i, LinkedRecordSummary& s) {
            s.title = humanizeKey(i.name, tr);
            s.subtitle = joinLabels({i.sku, i.location}, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::expense: {
        const ExpenseRepo repo(d);
        auto read = summaryOf(repo.getExpense(id), *kind, id, [&tr](const Expense& x, LinkedRecordSummary& s) {
            s.title = humanizeKey(x.title, tr);
            s.subtitle = humanizeKey(x.vendor, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::inbound: {
        const InboundRepo repo(d);
        auto read = summaryOf(repo.getOrder(id), *kind, id, [&tr](const InboundOrder& o, LinkedRecordSummary& s) {
            s.title = humanizeKey(o.orderNumber, tr);
            s.subtitle = humanizeKey(o.supplierName, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::vault: {
        const VaultRepo repo(d);
        auto read = summaryOf(repo.getEntry(id), *kind, id, [&tr](const VaultEntry& v, LinkedRecordSummary& s) {
            s.title = humanizeKey(v.title, tr);
            s.subtitle = humanizeKey(v.category, tr);
        });
        out = co_await std::move(read);
        break;
    }
    case TodoLinkType::todo: break;
    }
    co_return out;
}

QCoro::Task<std::optional<LinkedRecordSummary>> LinkedRecordResolver::resolveCached(QString table, QString id) {
    if (table.isEmpty() || id.isEmpty()) co_return std::nullopt;
    checkUser();
    const QString key = table + QLatin1Char(':') + id;
    const auto hit = cache_.constFind(key);
    if (hit != cache_.constEnd() && (now() - hit->storedAt).count() < kCacheMicros) co_return hit->summary;
    const std::optional<QString> user = cacheUser_;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<LinkedRecordSummary>> read = resolve(table, id);
    std::optional<LinkedRecordSummary> found = co_await std::move(read);
    if (!*alive) co_return found;
    // An answer read for an account that has signed out meanwhile is not kept.
    checkUser();
    if (cacheUser_ == user) cache_.insert(key, Entry{now(), found});
    co_return found;
}

std::optional<LinkedRecordSummary> LinkedRecordResolver::peek(const QString& table, const QString& id) {
    checkUser();
    const auto hit = cache_.constFind(table + QLatin1Char(':') + id);
    if (hit == cache_.constEnd() || (now() - hit->storedAt).count() >= kCacheMicros) return std::nullopt;
    return hit->summary;
}

void LinkedRecordResolver::invalidate(const QString& table) {
    const QString prefix = table + QLatin1Char(':');
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it.key().startsWith(prefix))
            it = cache_.erase(it);
        else
            ++it;
    }
}

void LinkedRecordResolver::clear() { cache_.clear(); }

QCoro::Task<std::optional<LinkedRecordSummary>> resolveLinkedRecord(QString table, QString id) {
    return LinkedRecordResolver::instance().resolve(std::move(table), std::move(id));
}

QCoro::Task<std::optional<LinkedRecordSummary>> resolveLinkedRecordCached(QString table, QString id) {
    return LinkedRecordResolver::instance().resolveCached(std::move(table), std::move(id));
}

std::optional<LinkedRecordSummary> peekLinkedRecordCache(const QString& table, const QString& id) {
    return LinkedRecordResolver::instance().peek(table, id);
}

void invalidateLinkedRecordCache(const QString& table) { LinkedRecordResolver::instance().invalidate(table); }

// ---- the chip state ----

LinkedRecordChipState::LinkedRecordChipState(LinkedRecordResolver* resolver, QObject* parent)
    : QObject(parent), resolver_(resolver) {}

LinkedRecordChipState::~LinkedRecordChipState() {
    if (watch_) watch_->cancel();
}

LinkedRecordResolver& LinkedRecordChipState::resolver() const {
    return resolver_ ? *resolver_ : LinkedRecordResolver::instance();
}

void LinkedRecordChipState::setRecord(QString table, QString id) {
    if (hasRecord_ && table == table_ && id == id_) return;
    hasRecord_ = true;
    table_ = std::move(table);
    id_ = std::move(id);
    start();
}

void LinkedRecordChipState::start() {
    if (watch_) watch_->cancel();
    watch_.reset();
    // Without a resolver of its own the chip reads the process-wide cache.
    const std::optional<LinkedRecordSummary> cached =
        resolver_ ? resolver_->peek(table_, id_) : peekLinkedRecordCache(table_, id_);
    if (cached != summary_) {
        summary_ = cached;
        emit summaryChanged();
    }
    refresh();
    if (!linkTypeForTable(table_)) return;
    watch_ = resolver().database().watchTables({table_});
    connect(watch_.get(), &TableWatch::changed, this, [this] {
        if (resolver_)
            resolver_->invalidate(table_);
        else
            invalidateLinkedRecordCache(table_);
        refresh();
    });
    watch_->listen();
}

void LinkedRecordChipState::refresh() { detach(load(++requests_), this, QStringLiteral("[LinkedRecordChip]")); }

QCoro::Task<void> LinkedRecordChipState::load(int request) {
    const QPointer<LinkedRecordChipState> self(this);
    QCoro::Task<std::optional<LinkedRecordSummary>> read =
        resolver_ ? resolver_->resolveCached(table_, id_) : resolveLinkedRecordCached(table_, id_);
    std::optional<LinkedRecordSummary> found = co_await std::move(read);
    if (!self || request != requests_ || found == summary_) co_return;
    summary_ = std::move(found);
    emit summaryChanged();
}

}  // namespace qw
