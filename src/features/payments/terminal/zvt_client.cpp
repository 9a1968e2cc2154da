/*
 * Runs a ZVT session as coroutines over an asynchronous socket. Bytes flow from TerminalConnection
 * into the client's frame buffer, and each whole message goes either to the waiting receive or
 * into a queue for the next one. Registration, authorization and log-off are all built on send and
 * receive, so one operation at a time may wait. Messages, timers and the end of the stream race to
 * settle a shared pending object, and the first of them wins. The woken coroutine goes on from a
 * queued call, so state can change between the settling and the resumption.
 */
#include "features/payments/terminal/zvt_client.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <coroutine>
#include <exception>
#include <utility>

namespace qw {

namespace {

constexpr qint64 kReadPiece = 64 * 1024;
// What the socket may hold unread before it stops taking bytes from the peer.
constexpr qint64 kSocketReadBuffer = 256 * 1024;

// One wait that a callback ends. The waiting coroutine is resumed from the event loop, never
// from inside the callback, so a signal handler is never re-entered by the code it woke.
template <class T> struct ZvtPending {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> handle;
    // The object whose event loop carries the resumption. Once it is destroyed nothing is resumed,
    // so a coroutine does not wake up to use a dead owner.
    QPointer<QObject> context;

    void resolve(T v) {
        // The first outcome stands. A timer firing just after the message arrived, or the reverse,
        // changes nothing.
        if (done) return;
        value = std::move(v);
        finish();
    }
    void fail(std::exception_ptr e) {
        if (done) return;
        error = std::move(e);
        finish();
    }
    // Also works when nobody waits yet: done is set, the handle is empty, and await_ready later
    // skips the suspension. Taking the handle out with exchange makes sure the coroutine is
    // resumed once.
    void finish() {
        done = true;
        if (!handle) return;
        const std::coroutine_handle<> h = std::exchange(handle, {});
        if (context)
            QMetaObject::invokeMethod(
                context, [h] { h.resume(); }, Qt::QueuedConnection);
    }
    // Call it after done is set, and once: the value is moved out.
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <class T> struct ZvtPendingAwait {
    std::shared_ptr<ZvtPending<T>> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> h) { pending->handle = h; }
    // Hands over no value and throws nothing, so the waiting code can stop timers and clean up
    // before it reads the outcome from pending.
    void await_resume() const noexcept {}
};

// Whole seconds, rounded down: 8000 ms gives "8 sn", 1500 ms gives "1 sn".
QString zvtSeconds(std::chrono::milliseconds limit) {
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + QStringLiteral(" sn");
}

}  // namespace

// ---------------------------------------------------------------- connection

TerminalConnection::TerminalConnection(QTcpSocket* socket, TimerSource& timers) : socket_(socket), timers_(timers) {
    // From here the socket is destroyed together with this connection, unless close() has disposed
    // of it before.
    socket->setParent(this);
    socket->setReadBufferSize(kSocketReadBuffer);
    connect(socket, &QTcpSocket::readyRead, this, &TerminalConnection::readAvailable);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A remote close raises both errorOccurred and disconnected. The flag lets the first
        // through, so listeners hear of one end.
        if (ended_) return;
        ended_ = true;
        // The peer closing shows as an error in Qt; it is the end of the stream here.
        if (error == QAbstractSocket::RemoteHostClosedError)
            emit streamEnded();
        else
            emit streamError(socket_ ? socket_->errorString() : QString());
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (ended_) return;
        ended_ = true;
        emit streamEnded();
    });
}

TerminalConnection::~TerminalConnection() {
    if (socket_) socket_->abort();
}

void TerminalConnection::readAvailable() {
    // A receiver of the signal may abort, close or destroy this connection, so each round checks
    // both pointers before touching the socket again.
    const QPointer<TerminalConnection> self(this);
    while (self && socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(kReadPiece);
        if (chunk.isEmpty()) break;
        emit received(chunk);
    }
}

bool TerminalConnection::isOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void TerminalConnection::send(const QByteArray& bytes) {
    if (!isOpen()) return;
    socket_->write(bytes);
}

void TerminalConnection::abort() {
    if (!socket_) return;
    // Set and disconnected before the socket is aborted, so an ending made on our side emits
    // neither streamEnded nor streamError. Callers must update their own state, as
    // ZvtClient::deliver does.
    ended_ = true;
    disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
}

QCoro::Task<void> TerminalConnection::close() {
    if (!socket_) co_return;
    QPointer<QTcpSocket> socket = socket_;
    // Cleared before the first suspension: a second close() returns at once, send() drops its
    // bytes, and the destructor no longer aborts a socket that is still flushing.
    socket_ = nullptr;
    ended_ = true;
    disconnect(socket, nullptr, this, nullptr);
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0) {
        auto flushed = std::make_shared<ZvtPending<bool>>();
        flushed->context = this;
        // Lives in the coroutine's frame and owns the three connections below; they end with it,
        // however the coroutine ends.
        QObject guard;
        connect(socket, &QTcpSocket::bytesWritten, &guard, [socket, flushed](qint64) {
            if (socket && socket->bytesToWrite() == 0) flushed->resolve(true);
        });
        connect(socket, &QTcpSocket::disconnected, &guard, [flushed] { flushed->resolve(false); });
        connect(socket, &QTcpSocket::errorOccurred, &guard, [flushed] { flushed->resolve(false); });
        std::unique_ptr<Timer> limit = timers_.create();
        limit->start(kFlushLimit, [flushed] { flushed->resolve(false); });
        ZvtPendingAwait<bool> wait{flushed};
        // The flushed value is not looked at: written out, failed or timed out, the socket is
        // closed next.
        co_await wait;
        limit->stop();
    }
    // The socket may have been destroyed during the wait, hence the second look at the guarded
    // pointer.
    if (socket) {
        socket->disconnectFromHost();
        socket->close();
        socket->deleteLater();
    }
}

QCoro::Task<std::unique_ptr<TerminalConnection>> openTerminalSocket(QString host, int port, TimerSource& timers,
                                                                    std::chrono::milliseconds limit) {
    auto* socket = new QTcpSocket;
    auto outcome = std::make_shared<ZvtPending<bool>>();
    outcome->context = socket;
    QObject guard;
    // Handlers and timer are in place before connectToHost, so an outcome that comes at once is
    // kept in pending and not lost.
    QObject::connect(socket, &QTcpSocket::connected, &guard, [outcome] { outcome->resolve(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, &guard, [outcome, socket] {
        outcome->fail(std::make_exception_ptr(TerminalSocketError(socket->errorString())));
    });
    std::unique_ptr<Timer> timer = timers.create();
    timer->start(limit, [outcome, limit] {
        outcome->fail(std::make_exception_ptr(TerminalSocketError(
            QStringLiteral("Connection timed out (") + QString::number(limit.count()) + QStringLiteral(" ms)"))));
    });
    // The cast keeps the low 16 bits, so 65536 would turn into 0. The port must be in range before
    // this call.
    socket->connectToHost(host, quint16(port));
    ZvtPendingAwait<bool> wait{outcome};
    co_await wait;
    timer->stop();
    QObject::disconnect(socket, nullptr, &guard, nullptr);
    // The error is checked by hand instead of through take(), because the socket has no parent yet
    // and must be disposed of before the exception leaves.
    if (outcome->error) {
        socket->abort();
        socket->deleteLater();
        std::rethrow_exception(outcome->error);
    }
    // Turns off Nagle's algorithm, which could hold back small messages such as acknowledgements.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    co_return std::make_unique<TerminalConnection>(socket, timers);
}

QCoro::Task<void> terminalPause(TimerSource& timers, std::chrono::milliseconds delay) {
    auto done = std::make_shared<ZvtPending<bool>>();
    // No connection exists during the pause, so the application object carries the resumption.
    done->context = QCoreApplication::instance();
    std::unique_ptr<Timer> timer = timers.create();
    timer->start(delay, [done] { done->resolve(true); });
    ZvtPendingAwait<bool> wait{done};
    co_await wait;
}

// ---------------------------------------------------------------- session

struct ZvtClient::Waiter : ZvtPending<ZvtApdu> {};

ZvtClient::ZvtClient(std::unique_ptr<TerminalConnection> connection, std::chrono::milliseconds replyTimeout,
                     TimerSource* timers)
    : connection_(std::move(connection)), replyTimeout_(replyTimeout), timers_(timers ? *timers : TimerSource::real()) {
    // Without a connection the client starts out closed: receive() throws at once and send() does
    // nothing.
    if (!connection_) {
        closed_ = true;
        return;
    }
    listening_ = true;
    connect(connection_.get(), &TerminalConnection::received, this, &ZvtClient::onReceived);
    connect(connection_.get(), &TerminalConnection::streamError, this,
            [this](const QString& text) { onEnded(QStringLiteral("akış hatası: ") + text); });
    connect(connection_.get(), &TerminalConnection::streamEnded, this,
            [this] { onEnded(QStringLiteral("karşı taraf kapattı")); });
}

// The signals must be cut before the members go: destroying the connection aborts its socket,
// which could otherwise report an end to a half-destroyed client.
ZvtClient::~ZvtClient() { stopListening(); }

void ZvtClient::stopListening() {
    if (!listening_) return;
    listening_ = false;
    if (connection_) disconnect(connection_.get(), nullptr, this, nullptr);
}

void ZvtClient::onReceived(const QByteArray& chunk) {
    buffer_.append(chunk);
    // One chunk may hold part of a message or several. The flag is checked each time because
    // deliver() can end the session in the middle of the loop.
    while (listening_) {
        std::optional<ZvtApdu> apdu = buffer_.nextApdu();
        if (!apdu) break;
        deliver(std::move(*apdu));
    }
}

void ZvtClient::deliver(ZvtApdu apdu) {
    if (waiter_ && !waiter_->done) {
        // The waiter is released before it is resolved, as its coroutine runs later. If one chunk
        // holds two messages, the first goes to the waiter and the second is queued for the next
        // receive().
        const std::shared_ptr<Waiter> waiter = std::exchange(waiter_, {});
        waiter->resolve(std::move(apdu));
        return;
    }
    queue_.push_back(std::move(apdu));
    // With a limit of 64 the 65th untaken message ends the session. No waiter needs failing here,
    // since messages are queued when nobody waits; the next receive() finds the queue empty and
    // closed_ set.
    if (int(queue_.size()) <= kMaxQueued) return;
    debugLog(QStringLiteral("[Terminal] the terminal sent more than ") + QString::number(kMaxQueued) +
             QStringLiteral(" messages nobody asked for; the session ends"));
    queue_.clear();
    buffer_.clear();
    closed_ = true;
    stopListening();
    if (connection_) connection_->abort();
}

// The queue is left alone, so messages that came before the end can still be received.
void ZvtClient::onEnded(const QString& detail) {
    closed_ = true;
    if (waiter_ && !waiter_->done) {
        const std::shared_ptr<Waiter> waiter = std::exchange(waiter_, {});
        waiter->fail(std::make_exception_ptr(ZvtHata(ZvtHataTuru::baglantiKesildi, detail)));
    }
}

QCoro::Task<ZvtApdu> ZvtClient::receive(std::chrono::milliseconds limit) {
    // Checked before closed_: a terminal may send its final message and close at once, and that
    // message must still reach the caller.
    if (!queue_.empty()) {
        ZvtApdu first = std::move(queue_.front());
        queue_.pop_front();
        co_return first;
    }
    if (closed_) throw ZvtHata(ZvtHataTuru::baglantiKesildi);
    auto waiter = std::make_shared<Waiter>();
    waiter->context = this;
    // There is one slot. A second receive() started meanwhile would take it over, and the first
    // would then be left to its own time-out.
    waiter_ = waiter;
    const QPointer<ZvtClient> self(this);
    std::unique_ptr<Timer> timer = timers_.create();
    timer->start(limit, [self, waiter, limit] {
        if (waiter->done) return;
        // Clears the slot if it still holds this waiter, so that a newer wait is not dropped and a
        // late message is queued instead of given to a finished one.
        if (self && self->waiter_ == waiter) self->waiter_.reset();
        waiter->fail(std::make_exception_ptr(ZvtHata(ZvtHataTuru::zamanAsimi, zvtSeconds(limit))));
    });
    ZvtPendingAwait<ZvtApdu> wait{waiter};
    co_await wait;
    timer->stop();
    // Throws here if the wait ended by time-out, lost connection or an overall limit.
    ZvtApdu apdu = waiter->take();
    co_return apdu;
}

void ZvtClient::send(const ZvtApdu& apdu) {
    // Never logged as bytes: a registration carries the terminal's password.
    if (connection_) connection_->send(apdu.encode());
}

QCoro::Task<ZvtApdu> ZvtClient::sendAndAwaitAck(ZvtApdu apdu) {
    send(apdu);
    for (;;) {
        // Each "please wait" starts a fresh reply time-out: with 8 s, an 84 9C after 7 s allows
        // the real answer until second 15.
        auto receiving = receive(replyTimeout_);
        ZvtApdu reply = co_await std::move(receiving);
        if (reply.classByte == 0x80) co_return reply;
        if (reply.classByte == 0x84) {
            if (reply.instructionByte == 0x00) co_return reply;
            // "Please wait": the terminal needs more time; its real answer follows.
            if (reply.instructionByte == 0x9C) continue;
            throw ZvtHata(ZvtHataTuru::reddedildi, zvtResultCode(reply.instructionByte).text);
        }
        throw ZvtHata(ZvtHataTuru::protokol, QStringLiteral("yanıt yerine ") + reply.toString());
    }
}

// Needs two answers in turn: the reply to the registration, then its completion. A refusal at
// either step throws.
QCoro::Task<void> ZvtClient::registerTerminal(int configByte, qint64 password, std::optional<int> currency) {
    const ZvtApdu registration = zvtRegistrationApdu(configByte, currency, password);
    auto sending = sendAndAwaitAck(registration);
    co_await std::move(sending);
    auto completing = awaitCompletion();
    co_await std::move(completing);
}

QCoro::Task<void> ZvtClient::awaitCompletion() {
    auto passed = std::make_shared<bool>(false);
    const std::unique_ptr<Timer> overall = startOverallLimit(kCompletionLimit, passed, zvtSeconds(kCompletionLimit));
    for (;;) {
        // The overall timer can end a wait in progress but not one that has yet to start. This
        // check catches a limit that passed between two waits, also when queued messages would
        // keep the loop going. A message every 15 s, for example, keeps renewing the 20 s wait,
        // but the loop still ends at 120 s.
        if (*passed) throw ZvtHata(ZvtHataTuru::zamanAsimi, zvtSeconds(kCompletionLimit));
        auto receiving = receive(kCompletionWait);
        const ZvtApdu m = co_await std::move(receiving);
        if (m.is(0x06, 0x0F)) {
            send(zvtAckApdu());
            co_return;
        }
        if (m.is(0x06, 0x1E)) {
            // The refusal is acknowledged too, before the exception leaves the loop.
            send(zvtAckApdu());
            const std::optional<int> code = m.data.isEmpty() ? std::nullopt : std::optional<int>(quint8(m.data.at(0)));
            throw ZvtHata(ZvtHataTuru::reddedildi, zvtResultCode(code).text);
        }
        // These are themselves replies; acknowledging them would answer an answer.
        if (m.classByte == 0x80 || m.classByte == 0x84) continue;
        send(zvtAckApdu());
    }
}

// A refusal of the request itself throws from sendAndAwaitAck, while an abort by the terminal
// later on comes back as a result.
QCoro::Task<ZvtTurSonucu> ZvtClient::authorize(Progress progress, int currency, qint64 amount) {
    const ZvtApdu authorization = zvtAuthorizationApdu(currency, amount);
    auto sending = sendAndAwaitAck(authorization);
    co_await std::move(sending);
    auto running = runTransaction(std::move(progress));
    ZvtTurSonucu result = co_await std::move(running);
    co_return result;
}

QCoro::Task<ZvtTurSonucu> ZvtClient::runTransaction(Progress progress) {
    // The latest status information; a newer one replaces it whole. It becomes the result when the
    // completion arrives, not before.
    std::optional<ZvtTurSonucu> last;
    // At the limit the abort goes out and the loop goes on for the terminal's answer; past the
    // grace it ends whatever the terminal still sends.
    auto abortSent = std::make_shared<bool>(false);
    std::unique_ptr<Timer> abortAt = timers_.create();
    const QPointer<ZvtClient> self(this);
    abortAt->start(kTransactionLimit, [self, abortSent] {
        if (*abortSent) return;  // already told to stop after a silence
        *abortSent = true;
        if (!self) return;
        debugLog(QStringLiteral("[Terminal] no end after ") + zvtSeconds(kTransactionLimit) +
                 QStringLiteral("; aborting"));
        self->abort();
    });
    auto passed = std::make_shared<bool>(false);
    // Ends the loop 308 s after the start (300 + 8), though the error names 300 s. It is needed
    // beside the shorter grace wait: if the last message came at 250 s, the current wait would run
    // to 430 s, even though the abort went out at 300 s.
    const std::unique_ptr<Timer> overall =
        startOverallLimit(kTransactionLimit + kAbortGrace, passed, zvtSeconds(kTransactionLimit));
    // The limit a time-out names: the overall one, or the silence that made us abort.
    QString limit = zvtSeconds(kTransactionLimit);
    for (;;) {
        if (*passed) throw ZvtHata(ZvtHataTuru::zamanAsimi, limit);
        ZvtApdu m;
        bool silent = false;
        try {
            auto receiving = receive(*abortSent ? kAbortGrace : kTransactionWait);
            m = co_await std::move(receiving);
        } catch (const ZvtHata& e) {
            // A lost connection or other failure ends the transaction at once; a silence alone
            // leads to the abort below.
            if (e.kind() != ZvtHataTuru::zamanAsimi) throw;
            if (*abortSent) throw ZvtHata(ZvtHataTuru::zamanAsimi, limit);
            silent = true;
        }
        if (silent) {
            // The terminal may still be taking the card: it is told to stop before the session
            // ends, and its answer is waited for as after the overall limit.
            *abortSent = true;
            // Later time-outs now name the silence, 180 s, instead of the overall 300 s. With no
            // message at all, the abort goes out at 180 s and the loop gives up at 188 s.
            limit = zvtSeconds(kTransactionWait);
            debugLog(QStringLiteral("[Terminal] no message for ") + limit + QStringLiteral("; aborting"));
            abort();
            continue;
        }
        if (m.classByte == 0x80 || m.classByte == 0x84) continue;
        // Acknowledged before the content is examined, so the terminal can go on and gets its
        // answer even if the handling below throws.
        send(zvtAckApdu());
        if (m.is(0x04, 0x0F)) {
            if (const std::optional<QString> fault = zvtStatusInformationFault(m.data)) {
                // Without its result code the status cannot tell whether the card was charged.
                if (!parseBmpFields(m.data).contains(0x27))
                    throw ZvtHata(ZvtHataTuru::protokol, QStringLiteral("bozuk durum bilgisi: ") + *fault);
                // The fields before the fault still say how the payment went; refusing them would
                // leave a charged card unrecorded and open to a second charge.
                debugLog(QStringLiteral("[Terminal] bozuk durum bilgisi, okunan alanlar kullanılıyor: ") + *fault);
            }
            last = parseStatusInformation(m.data, charset_);
        } else if (m.is(0x04, 0xFF)) {
            if (progress) progress(zvtIntermediateInfo(zvtIntermediateCode(m)));
        } else if (m.is(0x06, 0xD1)) {
            if (const std::optional<QString> line = zvtPrintLineText(m.data, charset_)) keepReceiptLines({*line});
        } else if (m.is(0x06, 0xD3)) {
            keepReceiptLines(zvtTextBlockLines(m.data, charset_));
        } else if (m.is(0x06, 0x0F)) {
            // The completion carries no verdict of its own here: the last status decides, and that
            // may just as well be a decline. With no status at all the outcome is reported as a
            // technical failure with code -1, not as a success.
            if (last) co_return *last;
            ZvtTurSonucu none;
            none.result = {-1, ZvtSonucTuru::teknik, QStringLiteral("completion without status-information")};
            co_return none;
        } else if (m.is(0x06, 0x1E)) {
            // Our abort answered: the payment ended for its time, not by the terminal's choice.
            if (*abortSent) throw ZvtHata(ZvtHataTuru::zamanAsimi, limit);
            // An abort by the terminal ends the transaction with a result, not a failure.
            ZvtTurSonucu aborted;
            // An abort without a data byte counts as code 108.
            aborted.result = zvtResultCode(m.data.isEmpty() ? 108 : int(quint8(m.data.at(0))));
            // Amount and trace number are carried over from an earlier status, but the result
            // stays that of the abort, so an approving status before it does not turn the payment
            // into a success.
            if (last) {
                aborted.amount = last->amount;
                aborted.traceNumber = last->traceNumber;
            }
            co_return aborted;
        }
    }
}

void ZvtClient::keepReceiptLines(const QStringList& lines) {
    for (const QString& line : lines) {
        // Either bound cuts: the 501st line, or a line that would push the total past 65536
        // characters. Such a line is dropped whole. The counts run for the client's lifetime and
        // are not reset between transactions.
        if (!receiptCut_ &&
            (receiptLines_.size() >= kMaxReceiptLines || receiptChars_ + line.size() > kMaxReceiptChars)) {
            receiptCut_ = true;
            debugLog(QStringLiteral("[Terminal] the receipt is longer than ") + QString::number(kMaxReceiptLines) +
                     QStringLiteral(" lines or ") + QString::number(kMaxReceiptChars) +
                     QStringLiteral(" characters; the rest is dropped"));
        }
        // Once cut, the receipt stays the start of what was printed.
        if (receiptCut_) return;
        receiptLines_ << line;
        receiptChars_ += line.size();
    }
}

std::unique_ptr<Timer> ZvtClient::startOverallLimit(std::chrono::milliseconds limit, std::shared_ptr<bool> passed,
                                                    const QString& detail) {
    std::unique_ptr<Timer> timer = timers_.create();
    const QPointer<ZvtClient> self(this);
    // The flag is shared with the loop, so setting it is valid even after the client is gone. The
    // caller must hold the returned timer for as long as its loop runs.
    timer->start(limit, [self, passed, detail] {
        *passed = true;
        if (!self || !self->waiter_ || self->waiter_->done) return;
        // Emptying the slot sends a message that arrives after the time-out to the queue instead
        // of to the failed waiter.
        const std::shared_ptr<Waiter> waiter = std::exchange(self->waiter_, {});
        waiter->fail(std::make_exception_ptr(ZvtHata(ZvtHataTuru::zamanAsimi, detail)));
    });
    return timer;
}

QCoro::Task<void> ZvtClient::close() {
    if (!closed_) {
        try {
            send(zvtLogOffApdu());
            auto receiving = receive(kLogOffWait);
            // Takes whatever message comes first, perhaps one already queued, and does not look at
            // it. A silent terminal delays the closing by 1 s.
            co_await std::move(receiving);
        } catch (...) {
            // Whatever the log-off yields, the session closes.
        }
    }
    // Comes before the connection is closed, so that no late bytes or end of stream reach the
    // client while it waits for the flush.
    stopListening();
    buffer_.clear();
    if (connection_) {
        auto closing = connection_->close();
        co_await std::move(closing);
    }
    closed_ = true;
}

// Sends without waiting and leaves the session open; the answer goes to whichever receive() is
// running. It is also called from a timer callback, where an exception has no caller to handle it,
// so it is swallowed here.
void ZvtClient::abort() {
    try {
        send(zvtAbortApdu());
    } catch (...) {}
}

}  // namespace qw
