/*
 * Keeps one flag that starts false and passes through setAdmin, which emits only on a real change.
 * refresh awaits the replacement question if one is set, otherwise the backend, and hands the
 * answer over.
 */
#include "settings/admin_status.h"

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/async.h"

#include <memory>

namespace qw {

namespace {
std::unique_ptr<AdminStatus>& slot() {
    static std::unique_ptr<AdminStatus> holder;
    return holder;
}
}  // namespace

AdminStatus& AdminStatus::instance() {
    if (!slot()) slot().reset(new AdminStatus());
    return *slot();
}

void AdminStatus::resetInstance() { slot().reset(); }

void AdminStatus::setAdmin(bool admin) {
    if (admin == admin_) return;
    admin_ = admin;
    emit changed(admin_);
}

QCoro::Task<void> AdminStatus::refresh(BackendClient* client) {
    // resetInstance may destroy this object while an await is pending, so the guard is tested
    // before the flag is touched.
    const LifeGuard alive(this);
    bool admin = false;
    if (ask_) {
        admin = co_await ask_();
    } else {
        BackendClient* c = client ? client : BackendClient::instance();
        // Leaving here keeps the last known flag instead of dropping it to false.
        if (!c || !c->currentSession() || !ConnectivityMonitor::instance().isOnline()) co_return;
        admin = co_await isCurrentUserAdmin(c);
    }
    if (alive) setAdmin(admin);
}

}  // namespace qw
