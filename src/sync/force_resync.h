#pragma once
// The forced full resync: every pull watermark of the signed-in user is
// forgotten and a full sync with reconciliation pulls all rows again. The
// app root registers its resync action here; the settings screen runs it.
#include <QCoroTask>
#include <functional>

namespace qw {

class ResyncTrigger {
public:
    using Action = std::function<QCoro::Task<void>()>;

    static ResyncTrigger& instance();

    void setAction(Action action) { action_ = std::move(action); }
    void clear() { action_ = nullptr; }
    bool hasAction() const { return bool(action_); }
    // Runs the registered action (the forced resync); nothing without one.
    QCoro::Task<void> request();

private:
    Action action_;
};

}  // namespace qw
