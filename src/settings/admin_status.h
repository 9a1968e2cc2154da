#pragma once
// Whether the signed-in user is an administrator: false until the backend says so, asked
// again after each sign-in and on each return to the foreground.
#include <QCoroTask>
#include <QObject>
#include <functional>

namespace qw {

class BackendClient;

class AdminStatus : public QObject {
    Q_OBJECT
public:
    static AdminStatus& instance();
    // Tests and sign-out: back to false, with no listeners.
    static void resetInstance();

    bool isAdmin() const { return admin_; }
    // Sets the flag; notifies only when it changed.
    void setAdmin(bool admin);
    // When a user is signed in and the connection is online, takes the backend's answer
    // (false on any failure). Never fails.
    QCoro::Task<void> refresh(BackendClient* client = nullptr);
    // Tests: what refresh asks instead of the backend.
    void setAsk(std::function<QCoro::Task<bool>()> ask) { ask_ = std::move(ask); }

signals:
    void changed(bool admin);

private:
    AdminStatus() = default;
    bool admin_ = false;
    std::function<QCoro::Task<bool>()> ask_;
};

}  // namespace qw
