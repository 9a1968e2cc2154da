#pragma once
// Where the signed-in session (access and refresh token) is kept between runs.
// It is a secret: the keyring in the program, memory in tests; never a plain
// preference file and never a log line.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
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
    const std::optional<QByteArray>& contents() const { return m_data; }
    int saveCount() const { return m_saves; }

private:
    std::optional<QByteArray> m_data;
    int m_saves = 0;
};

// The desktop keyring (Secret Service) through QtKeychain.
class KeychainSessionStore : public SessionStore {
public:
    explicit KeychainSessionStore(QString service = QStringLiteral("Quillworth"),
                                  QString key = QStringLiteral("backend_session"));
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray data) override;
    QCoro::Task<void> clear() override;

private:
    QString m_service;
    QString m_key;
};

}  // namespace qw
