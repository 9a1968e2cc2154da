#include "sync/encrypt_service.h"
#include "sync/keychain_encrypt_key_store.h"

#include <gtest/gtest.h>

using namespace qw;

// With no keyring answering, the stored key is unknown rather than absent: the
// vault must not start over with a new key (that would orphan every secret).
TEST(KeychainEncryptKeyStore, UnreachableKeyringIsNotTakenAsNoKey) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillworth-test-bus");
    KeychainEncryptKeyStore store(QStringLiteral("QuillworthTest"));
    EXPECT_THROW(store.read(QStringLiteral("vault_key")), KeyringUnavailable);
    EncryptService service;
    EXPECT_THROW(service.init(store), KeyringUnavailable);
    EXPECT_FALSE(service.isInitialised());
    if (saved.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
