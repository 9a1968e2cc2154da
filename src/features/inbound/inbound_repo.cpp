#include "features/inbound/inbound_repo.h"

#include "data/queries/inbound_orders_dao.h"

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

}  // namespace qw
