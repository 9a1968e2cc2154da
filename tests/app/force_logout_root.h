#pragma once
// The app root's side of a forced logout, wired as the window wires it: the watch
// reports a broadcast, the root closes the channel and signs the client out on
// this device.
#include "app/app_root_state.h"
#include "app/force_logout_watch.h"
#include "backend/backend_client.h"
#include "core/async.h"

namespace qw::test {

struct ForceLogoutRoot {
    ForceLogoutRoot(ForceLogoutWatch& watch, BackendClient* client) : root(hooksFor(watch, client)) {
        QObject::connect(&watch, &ForceLogoutWatch::forceLogoutReceived, &root,
                         [this] { detach(root.forceLogout(), &root, QStringLiteral("[ForceLogout]")); });
    }

    static AppRootState::Hooks hooksFor(ForceLogoutWatch& watch, BackendClient* client) {
        AppRootState::Hooks hooks;
        hooks.cancelForceLogout = [&watch] { watch.cancel(); };
        hooks.signOutThisDevice = [client] { return client->signOut(SignOutReason::userRequested); };
        return hooks;
    }

    AppRootState root;
};

}  // namespace qw::test
