#include "backend/session_store.h"

#include "core/app_paths.h"
#include "core/log.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <qt6keychain/keychain.h>
#include <unistd.h>

namespace qw {

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load() {
    std::optional<QByteArray> copy = data_;
    co_return copy;
}

QCoro::Task<void> MemorySessionStore::save(QByteArray data) {
    data_ = std::move(data);
    ++saves_;
    co_return;
}

QCoro::Task<void> MemorySessionStore::clear() {
    data_.reset();
    co_return;
}

QtKeychainEntry::QtKeychainEntry(QString service, QString key) : service_(std::move(service)), key_(std::move(key)) {}

void QtKeychainEntry::noteFailure(const QString& what, const QString& error) {
    // Once: without a keyring every save would say it again.
    if (toldFailure_) return;
    toldFailure_ = true;
    debugLog(QStringLiteral("[SessionStore] keyring ") + what + QStringLiteral(" failed: ") + error);
}

QCoro::Task<KeyringEntry::Read> QtKeychainEntry::read() {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setAutoDelete(true);
    job->setKey(key_);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    Read result;
    if (job->error() == QKeychain::EntryNotFound) {
        result.answered = true;
    } else if (job->error() == QKeychain::NoError) {
        result.answered = true;
        result.data = job->binaryData();
    } else {
        noteFailure(QStringLiteral("read"), job->errorString());
    }
    co_return result;
}

QCoro::Task<bool> QtKeychainEntry::write(QByteArray data) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setAutoDelete(true);
    job->setKey(key_);
    job->setBinaryData(data);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::NoError) co_return true;
    noteFailure(QStringLiteral("write"), job->errorString());
    co_return false;
}

QCoro::Task<bool> QtKeychainEntry::remove() {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setAutoDelete(true);
    job->setKey(key_);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

KeyringSessionStore::KeyringSessionStore(std::shared_ptr<KeyringEntry> keyring, QString fallbackFile)
    : keyring_(std::move(keyring)), file_(std::move(fallbackFile)) {}

std::shared_ptr<KeyringSessionStore> KeyringSessionStore::forApp() {
    return std::make_shared<KeyringSessionStore>(
        std::make_shared<QtKeychainEntry>(QStringLiteral("Quillworth"), QStringLiteral("backend_session")),
        appDataPath(QStringLiteral("session")));
}

QCoro::Task<std::optional<QByteArray>> KeyringSessionStore::load() {
    auto reading = keyring_->read();
    const KeyringEntry::Read kept = co_await std::move(reading);
    const std::optional<QByteArray> file = readFile();
    if (!kept.answered) {
        if (file && !file->isEmpty()) noteFallback();
        std::optional<QByteArray> fromFile;
        if (file && !file->isEmpty()) fromFile = *file;
        co_return fromFile;
    }
    if (!file) co_return kept.data;
    // The file was written while the keyring was away, so it is the newer word.
    if (file->isEmpty()) {
        auto removing = keyring_->remove();
        if (co_await std::move(removing)) removeFile();
        co_return std::nullopt;
    }
    const QByteArray session = *file;
    auto writing = keyring_->write(session);
    if (co_await std::move(writing)) {
        removeFile();
        debugLog(QStringLiteral("[SessionStore] the keyring answers again; the session moved there"));
    }
    co_return session;
}

QCoro::Task<void> KeyringSessionStore::save(QByteArray data) {
    auto writing = keyring_->write(data);
    if (co_await std::move(writing)) {
        removeFile();
        co_return;
    }
    if (writeFile(data)) noteFallback();
}

QCoro::Task<void> KeyringSessionStore::clear() {
    auto removing = keyring_->remove();
    if (co_await std::move(removing)) {
        removeFile();
        co_return;
    }
    // The keyring may still hold an older session: an empty file says it is void.
    writeFile(QByteArray());
}

std::optional<QByteArray> KeyringSessionStore::readFile() const {
    QFile f(file_);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        debugLog(QStringLiteral("[SessionStore] cannot read ") + file_);
        return std::nullopt;
    }
    return f.readAll();
}

bool KeyringSessionStore::writeFile(const QByteArray& data) {
    const QFileInfo info(file_);
    if (!QDir().mkpath(info.absolutePath())) return false;
    // QTemporaryFile creates the file 0600; renaming it over the old one is atomic.
    QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.session-XXXXXX"));
    if (!tmp.open() || tmp.write(data) != data.size() || !tmp.flush() || ::fsync(tmp.handle()) != 0) {
        debugLog(QStringLiteral("[SessionStore] cannot write ") + file_);
        return false;
    }
    if (::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(file_).constData()) != 0) {
        debugLog(QStringLiteral("[SessionStore] cannot write ") + file_);
        return false;
    }
    tmp.setAutoRemove(false);
    return true;
}

void KeyringSessionStore::removeFile() {
    if (QFile::exists(file_) && !QFile::remove(file_))
        debugLog(QStringLiteral("[SessionStore] cannot delete ") + file_);
}

void KeyringSessionStore::noteFallback() {
    if (toldFallback_) return;
    toldFallback_ = true;
    debugLog(QStringLiteral("[SessionStore] no keyring answers; the session is kept in ") + file_ +
             QStringLiteral(" (readable only by this user)"));
}

}  // namespace qw
