#pragma once
// Start-up wiring of the per-process services: the sync engine's hooks (pull,
// settings push, realtime feed, conflicts), the settings' offline queue and the
// theme's store. Kept apart from main() so tests can run the same wiring.
#include "app/auth/session_lifecycle.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <functional>

namespace qw {

class AppDatabase;
class BackendClient;
class RealtimeFeed;
class AppRootState;
class ForceLogoutWatch;

// The app's one realtime feed (changes of the signed-in user's rows).
RealtimeFeed& appRealtimeFeed();

// Fills the sync engine's hooks and points the feed, the pull and the queue at
// db and client. Running it again rewires to the given pair.
void wireSyncServices(AppDatabase& db, BackendClient* client);

// Settings changes made offline go to the sync queue.
void wireOfflineSettingsQueue();

// The theme's choice is stored in the signed-in user's settings.
void wireThemeSettings();

// Documents are e-mailed through the desktop hand-off.
void wireDocumentEmail();

// Signing in and out: the pieces the session lifecycle calls. The force-logout
// channel is owned by `watch` alone.
struct SessionWiring {
    AppRootState* state = nullptr;
    ForceLogoutWatch* watch = nullptr;
    AppDatabase* db = nullptr;  // none: the process-wide database
    std::function<void(QString location, QVariant extra)> go;
    // Skipped in tests that have no update source.
    bool checkForUpdate = true;
};
SessionServices makeSessionServices(const SessionWiring& w);

// Gives every process-wide repository a fresh state for the next user. Each is renewed in
// place, so a screen or a running write that still holds one keeps a valid object.
void renewRepositories();

// Serves the app intents on the bus (the session bus by default): the handlers are
// registered, then the object and the service name are put on the bus. False (logged)
// without a bus or when the bus refuses; the program goes on without intents.
bool startAppIntents(QDBusConnection bus = QDBusConnection::sessionBus());

}  // namespace qw
