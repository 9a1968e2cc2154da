#pragma once
// One ZVT session with the card terminal over one TCP connection, the program acting as the
// cash register: the received bytes become messages for the one operation that waits, the
// terminal's messages are acknowledged, and a payment is made of registration, authorization
// with its transaction loop, log-off and abort. Every time limit runs on a timer source, so
// tests drive time instead of waiting.
#include "core/timer.h"
#include "features/payments/terminal/zvt_messages.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QTcpSocket;

namespace qw {

// The connect itself failed or did not finish in time; the text is the socket's.
class TerminalSocketError : public AppException {
public:
    explicit TerminalSocketError(const QString& text) : AppException(text) {}
    bool isConnectionFailure() const override { return true; }
};

// The TCP connection to the terminal: its received chunks, errors and end as signals.
class TerminalConnection : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFlushLimit{2000};

    // Takes the connected socket over.
    TerminalConnection(QTcpSocket* socket, TimerSource& timers);
    ~TerminalConnection() override;

    // Writes the bytes; a failing write is ignored (the next wait sees it).
    void send(const QByteArray& bytes);
    // Waits at most 2 s for pending output, then closes and destroys the socket. Each step's
    // failure is ignored and the next still runs; a second call does nothing.
    QCoro::Task<void> close();
    // Drops the connection at once, without flushing.
    void abort();
    bool isOpen() const;

signals:
    void received(const QByteArray& chunk);
    void streamError(const QString& text);
    void streamEnded();

private:
    void readAvailable();
    QPointer<QTcpSocket> socket_;
    TimerSource& timers_;
    bool ended_ = false;
};

// Opens a TCP connection with the no-delay option set; fails with TerminalSocketError when
// the connect fails or takes longer than `limit`.
QCoro::Task<std::unique_ptr<TerminalConnection>>
openTerminalSocket(QString host, int port, TimerSource& timers,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(6000));

// Waits `delay` on the timer source (the pause between two connect attempts).
QCoro::Task<void> terminalPause(TimerSource& timers, std::chrono::milliseconds delay);

class ZvtClient : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(ZvtIntermediate)>;

    static constexpr std::chrono::milliseconds kDefaultReplyTimeout{8000};
    static constexpr std::chrono::milliseconds kCompletionWait{20000};
    static constexpr std::chrono::milliseconds kTransactionWait{180000};
    static constexpr std::chrono::milliseconds kLogOffWait{1000};
    // The whole of a registration's completion and of a transaction, however many messages
    // come meanwhile: each message restarts the wait for the next, so a terminal that keeps
    // reporting its state would otherwise hold a payment open for ever. Generous for a real
    // card payment (PIN entry, a slow host, a second try of the card).
    static constexpr std::chrono::milliseconds kCompletionLimit{120000};
    static constexpr std::chrono::milliseconds kTransactionLimit{300000};
    // When a transaction passes its limit the abort goes out; the terminal's answer to it is
    // awaited this long more.
    static constexpr std::chrono::milliseconds kAbortGrace{8000};
    // What is kept of a receipt: a real one has a few dozen lines. Past either bound further
    // lines are dropped and the payment goes on.
    static constexpr int kMaxReceiptLines = 500;
    static constexpr qsizetype kMaxReceiptChars = 64 * 1024;
    // Messages nobody has taken yet. The terminal sends the next message only after our
    // acknowledgement, so a real dialogue keeps one or two here; a peer that floods past
    // this ends the session.
    static constexpr int kMaxQueued = 64;

    // Starts listening on the connection. `timers` defaults to real time.
    explicit ZvtClient(std::unique_ptr<TerminalConnection> connection,
                       std::chrono::milliseconds replyTimeout = kDefaultReplyTimeout, TimerSource* timers = nullptr);
    ~ZvtClient() override;

    // The next message: one already queued at once, else the next to arrive within `limit`.
    QCoro::Task<ZvtApdu> receive(std::chrono::milliseconds limit);
    void send(const ZvtApdu& apdu);
    // Sends and waits for the reply: 80 xx and 84 00 are returned, 84 9C ("please wait") waits
    // on for the real answer, any other 84 xx is a refusal and anything else a protocol error.
    QCoro::Task<ZvtApdu> sendAndAwaitAck(ZvtApdu apdu);
    // Registration (06 00) and its completion. (The protocol's "register".)
    QCoro::Task<void> registerTerminal(int configByte, qint64 password, std::optional<int> currency);
    QCoro::Task<void> awaitCompletion();
    QCoro::Task<ZvtTurSonucu> authorize(Progress progress, int currency, qint64 amount);
    QCoro::Task<ZvtTurSonucu> runTransaction(Progress progress);
    // Log-off (when still open), stop listening, close the connection. Never throws.
    QCoro::Task<void> close();
    // Sends the abort (06 B0); a failure is ignored. The running transaction sees the answer.
    void abort();

    bool isClosed() const { return closed_; }
    // How the terminal writes its texts (code page 437 unless set otherwise).
    void setCharset(TerminalCharset charset) { charset_ = charset; }
    TerminalCharset charset() const { return charset_; }
    // The receipt as the terminal sent it: its print lines (06 D1) and the lines of its print
    // text blocks (06 D3), in order, up to the bounds above.
    const QStringList& receiptLines() const { return receiptLines_; }
    std::chrono::milliseconds replyTimeout() const { return replyTimeout_; }

private:
    struct Waiter;
    void onReceived(const QByteArray& chunk);
    void onEnded(const QString& detail);
    void deliver(ZvtApdu apdu);
    void stopListening();
    void keepReceiptLines(const QStringList& lines);
    // Once `limit` has passed: sets `passed` and ends the wait in progress with a time-out of
    // `detail`; the loop ends every later one.
    std::unique_ptr<Timer> startOverallLimit(std::chrono::milliseconds limit, std::shared_ptr<bool> passed,
                                             const QString& detail);

    std::unique_ptr<TerminalConnection> connection_;
    std::chrono::milliseconds replyTimeout_;
    TimerSource& timers_;
    ZvtFrameBuffer buffer_;
    std::deque<ZvtApdu> queue_;
    std::shared_ptr<Waiter> waiter_;
    bool closed_ = false;
    bool listening_ = false;
    TerminalCharset charset_ = TerminalCharset::cp437;
    QStringList receiptLines_;
    qsizetype receiptChars_ = 0;
    bool receiptCut_ = false;
};

}  // namespace qw
