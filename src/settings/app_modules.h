#pragma once
// The module switch-board: which optional modules are on (from the setup
// section of the onboarding object), whether the setup wizard is still owed,
// and a revision that rises whenever the module switches change.
#include "core/json_fwd.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

class AppModules : public QObject {
    Q_OBJECT
public:
    static AppModules& instance();
    // The optional modules in their fixed order: pos, tv, inbound, vault, vehicles, properties.
    static const QStringList& optionalModules();
    // Against a given onboarding object (the settings row's "onboarding").
    static bool isEnabledIn(const Json& onboarding, const QString& moduleId);
    // The optional module a notification-preference key belongs to, if any.
    static std::optional<QString> moduleOfNotificationKey(const QString& key);
    static void resetInstance();

    // The setup section of the current onboarding object (a copy).
    Json setupSection() const;
    Json setupModules() const;
    bool isSetupDone() const;
    // Until setup is done every module is on; afterwards only false turns one off.
    bool isEnabled(const QString& moduleId) const;
    QString modulesSignature() const;

    int revision() const { return revision_; }
    bool setupPending() const { return setupPending_; }

    // Follows the settings service; only the first call does anything.
    void watchSettings();
    // Start-up: sends an owed pending mark, reads the device's pending flag,
    // and asks the account once whether setup is pending there.
    QCoro::Task<void> checkSetupPending();
    // Never fails; a failure leaves the mark owed for the next start.
    QCoro::Task<void> pushOwedSetupFlag();
    // Applies the patch to a copy of the setup section (null removes a key)
    // and merges the result into the onboarding object.
    QCoro::Task<void> saveSetupSection(Json patch);

    // Sign-up finished: the wizard is owed here and on the account.
    QCoro::Task<void> markSetupPendingOnSignUp();
    // The setup is no longer owed on this device (the owed account mark stays).
    QCoro::Task<void> clearSetupFlags();
    // The wizard finished with these answers.
    QCoro::Task<void> finishSetup(QString trade, QString shop, Json modules);

signals:
    void revisionChanged(int revision);

private:
    AppModules() = default;
    bool watching_ = false;
    QString signature_;
    int revision_ = 0;
    bool setupPending_ = false;
};

}  // namespace qw
