#include "features/expenses/expense_detail_screen.h"
#include "features/inbound/inbound_repo.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireExpensesHooks() {
    // An expense booked from an inbound order follows the order through the inbound repository.
    setLinkedOrderWatch([](QString orderId) { return InboundRepo::instance().watchOrder(std::move(orderId)); });
}

}  // namespace qw::wiring
