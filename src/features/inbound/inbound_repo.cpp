#include "features/inbound/inbound_repo.h"

#include "data/queries/inbound_orders_dao.h"
#include "features/user_row_streams.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<InboundRepo>& inboundRepoSlot() {
    static std::unique_ptr<InboundRepo> repo;
    return repo;
}
}  // namespace

InboundRepo& InboundRepo::instance() {
    if (!inboundRepoSlot()) inboundRepoSlot() = std::make_unique<InboundRepo>();
    return *inboundRepoSlot();
}

void InboundRepo::resetInstance() { inboundRepoSlot().reset(); }

ListStream<InboundOrder> InboundRepo::watchOrderList(qint64 limit, std::optional<QString> searchText,
                                                     std::optional<QString> status, bool overdueOnly) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<InboundOrder>::just({});
    InboundListQuery q;
    q.userId = *userId;
    q.limit = limit;
    q.descending = true;
    q.sortColumn = InboundSortColumn::updatedAt;
    const SearchSettings settings = searchSettings();
    const std::optional<Instant> now = settings.now ? Instant::fromQDateTime(*settings.now) : std::nullopt;
    q.now = now ? toUtcIso(*now) : nowUtcIso();
    q.overdueOnly = overdueOnly;
    q.status = std::move(status);
    q.searchText = std::move(searchText);
    q.settings = settings;
    return database().dao<InboundOrdersDao>().watchForList(q).map(&InboundOrder::fromRow);
}

ListStream<InboundOrder> InboundRepo::watchOrder(QString id) const {
    return watchRecordById<InboundOrdersTable>(std::move(id), &InboundOrder::fromRow);
}

ListStream<InboundOrder> InboundRepo::watchOrders() const {
    return watchUserRows<InboundOrdersTable>(*this).map(&InboundOrder::fromRow);
}

QCoro::Task<std::optional<InboundOrder>> InboundRepo::getOrder(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::vector<InboundOrdersTableData>> read =
        database().run([id = std::move(id), user = *user](SqlConnection& c) {
            return InboundOrdersTable::query(c,
                                             QStringLiteral("SELECT * FROM inbound_orders WHERE id = ? AND user_id = ? "
                                                            "AND deleted_at IS NULL LIMIT 1"),
                                             {id, user});
        });
    const std::vector<InboundOrdersTableData> rows = co_await std::move(read);
    if (rows.empty()) co_return std::nullopt;
    co_return InboundOrder::fromRow(rows.front());
}

}  // namespace qw
