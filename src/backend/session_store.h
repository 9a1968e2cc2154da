#pragma once
// Where the signed-in session (access and refresh token) is kept between runs.
// It is a secret: the desktop keyring, or, while no keyring answers, a file
// only the user can read; memory in tests. Never a preference file or a log line.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace qw {

class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    virtual QCoro::Task<void> save(QByteArray data) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

class MemorySessionStore : public SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray data) override;
    QCoro::Task<void> clear() override;
    const std::optional<QByteArray>& contents() const { return data_; }
    int saveCount() const { return saves_; }

private:
    std::optional<QByteArray> data_;
    int saves_ = 0;
};

// One secret in the desktop keyring. Each call says whether a keyring answered.
class KeyringEntry {
public:
    struct Read {
        bool answered = false;
        std::optional<QByteArray> data;  // empty: no entry
    };
    virtual ~KeyringEntry() = default;
    virtual QCoro::Task<Read> read() = 0;
    virtual QCoro::Task<bool> write(QByteArray data) = 0;  // true: stored
    virtual QCoro::Task<bool> remove() = 0;                // true: answered (entry gone or never there)
};

// The Secret Service through QtKeychain.
class QtKeychainEntry : public KeyringEntry {
public:
    QtKeychainEntry(QString service, QString key);
    QCoro::Task<Read> read() override;
    QCoro::Task<bool> write(QByteArray data) override;
    QCoro::Task<bool> remove() override;

private:
    void noteFailure(const QString& what, const QString& error);
    QString service_;
    QString key_;
    bool toldFailure_ = false;
};

// The keyring first; while it does not answer, a file readable only by the user
// (written 0600). Once the keyring answers again the session moves there and the
// file is deleted. A signing-out while the keyring is away leaves an empty file,
// so a session the keyring still holds from before is dropped, not revived.
class KeyringSessionStore : public SessionStore {
public:
    KeyringSessionStore(std::shared_ptr<KeyringEntry> keyring, QString fallbackFile);
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray data) override;
    QCoro::Task<void> clear() override;
    QString fallbackFile() const { return file_; }

    // The program's store: the "Quillworth" keyring entry, the file in the data folder.
    static std::shared_ptr<KeyringSessionStore> forApp();

private:
    std::optional<QByteArray> readFile() const;
    bool writeFile(const QByteArray& data);
    void removeFile();
    void noteFallback();

    std::shared_ptr<KeyringEntry> keyring_;
    QString file_;
    bool toldFallback_ = false;
};

}  // namespace qw
