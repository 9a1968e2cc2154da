#include "backend/session_store.h"

#include "core/log.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace qw {

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load() {
    std::optional<QByteArray> copy = m_data;
    co_return copy;
}

QCoro::Task<void> MemorySessionStore::save(QByteArray data) {
    m_data = std::move(data);
    ++m_saves;
    co_return;
}

QCoro::Task<void> MemorySessionStore::clear() {
    m_data.reset();
    co_return;
}

KeychainSessionStore::KeychainSessionStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key)) {}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load() {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(m_key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        debugLog(QString::fromUtf8("[SessionStore] keyring read failed: ") + job->errorString());
        co_return std::nullopt;
    }
    co_return job->binaryData();
}

QCoro::Task<void> KeychainSessionStore::save(QByteArray data) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(m_key);
    job->setBinaryData(data);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        debugLog(QString::fromUtf8("[SessionStore] keyring write failed: ") + job->errorString());
}

QCoro::Task<void> KeychainSessionStore::clear() {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(m_key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

}  // namespace qw
