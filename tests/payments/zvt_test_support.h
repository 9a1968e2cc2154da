#pragma once
// Helpers of the card terminal tests: hex text, the vector file, a terminal that answers
// with canned frames, and a session opened to a loopback port.
#include "core/json.h"
#include "core/timer.h"
#include "features/payments/terminal/zvt_client.h"
#include "support/await_task.h"
#include "support/unused_port.h"
#include "support/wait_until.h"

#include "support/source_dir.h"
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace qw::test {

// "06 00 04" -> bytes (blanks ignored).
inline QByteArray zvtHex(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    return QByteArray::fromHex(digits.toLatin1());
}
inline QByteArray zvtHex(const Json& text) { return zvtHex(QString::fromStdString(text.get<std::string>())); }
// Bytes -> "06 00 04".
inline QString zvtHexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

inline const Json& zvtVectors() {
    static const Json vectors = [] {
        QFile f(qw::test::sourcePath(QStringLiteral("tests/payments/zvt_vectors.json")));
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(f.readAll().toStdString());
    }();
    return vectors;
}

// A terminal that writes its frames as soon as the register connects and records what it
// receives.
class CannedTerminal : public QObject {
public:
    explicit CannedTerminal(QList<QByteArray> frames) : frames_(std::move(frames)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            socket_ = server_.nextPendingConnection();
            QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { received_ += socket_->readAll(); });
            QByteArray all;
            for (const QByteArray& f : frames_) all += f;
            socket_->write(all);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    const QByteArray& received() const { return received_; }
    QTcpSocket* socket() const { return socket_; }

private:
    QList<QByteArray> frames_;
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QByteArray received_;
};

// A terminal that writes one message at a time and the next only after the register has
// acknowledged the last (80 xx), as a real terminal does. `next` gives the message to write
// after `acks` acknowledgements, none to go quiet; send() writes one whenever the test wants.
class PacedTerminal : public QObject {
public:
    using Next = std::function<std::optional<QByteArray>(int acks)>;
    explicit PacedTerminal(Next next = {}) : next_(std::move(next)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            socket_ = server_.nextPendingConnection();
            QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { onBytes(); });
            writeNext();
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void send(const QByteArray& frame) {
        if (socket_) socket_->write(frame);
    }
    int acks() const { return acks_; }
    // Every message the register sent, in order.
    const QList<QByteArray>& messages() const { return messages_; }

private:
    void onBytes() {
        pending_ += socket_->readAll();
        // The register's messages are short: one length byte.
        while (pending_.size() >= 3 && pending_.size() >= 3 + quint8(pending_.at(2))) {
            const qsizetype n = 3 + quint8(pending_.at(2));
            messages_ << pending_.left(n);
            pending_.remove(0, n);
            if (quint8(messages_.back().at(0)) == 0x80) {
                ++acks_;
                writeNext();
            }
        }
    }
    void writeNext() {
        if (!next_ || !socket_) return;
        if (const std::optional<QByteArray> frame = next_(acks_)) socket_->write(*frame);
    }

    Next next_;
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QByteArray pending_;
    QList<QByteArray> messages_;
    int acks_ = 0;
};

// A session to 127.0.0.1:port (timers: real time unless given).
inline std::unique_ptr<ZvtClient> zvtSessionTo(quint16 port, TimerSource* timers = nullptr,
                                               std::chrono::milliseconds reply = ZvtClient::kDefaultReplyTimeout) {
    auto opening = openTerminalSocket(QStringLiteral("127.0.0.1"), port, timers ? *timers : TimerSource::real());
    std::unique_ptr<TerminalConnection> connection = await(std::move(opening));
    return std::make_unique<ZvtClient>(std::move(connection), reply, timers);
}

// The error text a task ends with, or "" when it succeeds.
template <class T> QString zvtFailureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const AppException& e) {
        return e.toString();
    }
    return QString();
}

// Runs the task on and writes the error text it ends with (or "" on success) into `into`,
// without waiting here: the caller drives the clock or the peer meanwhile.
template <class T> QCoro::Task<void> zvtFailureInto(QCoro::Task<T> task, QString* into) {
    try {
        co_await std::move(task);
        *into = QString();
    } catch (const AppException& e) {
        *into = e.toString();
    }
}

}  // namespace qw::test

// gtest prints texts as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
