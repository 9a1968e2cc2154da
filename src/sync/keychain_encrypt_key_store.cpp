#include "sync/keychain_encrypt_key_store.h"

#include "core/log.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace qw {

namespace {
// Runs a keyring job to its end; a job may also finish inside start().
void waitFor(QKeychain::Job& job) {
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done) loop.exec();
}
}  // namespace

KeychainEncryptKeyStore::KeychainEncryptKeyStore(QString service) : service_(std::move(service)) {}

std::optional<QByteArray> KeychainEncryptKeyStore::read(const QString& name) {
    QKeychain::ReadPasswordJob job(service_);
    job.setAutoDelete(false);
    job.setKey(name);
    waitFor(job);
    if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
    if (job.error() != QKeychain::NoError) {
        // Not "no key": answering nothing here would make the caller create a new
        // key and lose every secret encrypted with the stored one.
        debugLog(QStringLiteral("[EncryptService] keyring read failed: ") + job.errorString());
        throw KeyringUnavailable(job.errorString());
    }
    return job.binaryData();
}

bool KeychainEncryptKeyStore::write(const QString& name, const QByteArray& value) {
    QKeychain::WritePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setKey(name);
    job.setBinaryData(value);
    waitFor(job);
    if (job.error() != QKeychain::NoError) {
        debugLog(QStringLiteral("[EncryptService] keyring write failed: ") + job.errorString());
        return false;
    }
    return true;
}

}  // namespace qw
