#pragma once
// A signed-in user for the repository benchmarks; no server is ever asked.
#include "backend/backend_client.h"
#include "backend/session_store.h"

#include <QDateTime>
#include <memory>

namespace qw::bench {

// The process-wide client, signed in as "u1".
inline BackendClient& signedInClient() {
    static BackendClient client(BackendConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("-")},
                                std::make_shared<MemorySessionStore>());
    static const bool signedIn = [] {
        AuthSession session;
        session.accessToken = QStringLiteral("bench");
        session.expiresAt = QDateTime::currentSecsSinceEpoch() + 86400;
        session.user.id = QStringLiteral("u1");
        client.setSession(session);
        return true;
    }();
    (void)signedIn;
    return client;
}

}  // namespace qw::bench
