/*
 * Turns a socket's byte stream into frames, answers them by the scenario in script_ and plays a
 * transaction as a queue of steps. onBytes() cuts the frames and passes them to handle(), which
 * dispatches commands and counts acknowledgements. The command handlers fill the link's outbox,
 * sendNext() empties it as acknowledgements come in, and write() is the one way out to the socket.
 * Dialogue state is kept per connection in Link, while the logs, counters and last requested
 * amount are shared by all connections of a Terminal.
 */
#include "payments/zvt_sim.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace qw::zvtsim {

QByteArray simFrame(quint8 cls, quint8 ins, const QByteArray& data) {
    QByteArray out;
    out.append(char(cls));
    out.append(char(ins));
    // 255 itself needs the long form, because FF in the length position announces two more bytes.
    // 300 bytes of data give FF 2C 01: 300 % 256 = 44 (2C), then 300 / 256 = 1.
    if (data.size() < 255) {
        out.append(char(data.size()));
    } else {
        out.append(char(0xFF));
        out.append(char(data.size() % 256));
        out.append(char(data.size() / 256));
    }
    return out + data;
}

// Fills from the last byte backwards, two digits a byte, so short values get leading zeros and
// digits that do not fit are dropped at the top. 1250 in 6 bytes becomes 00 00 00 00 12 50.
QByteArray simBcd(quint64 value, int bytes) {
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        const int lo = int(value % 10);
        value /= 10;
        const int hi = int(value % 10);
        value /= 10;
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

namespace {

// Two or three length digits in the F0..F9 form.
QByteArray simVarLength(qsizetype length, int digits) {
    QByteArray out;
    // Pads to `digits` but does not cut: a length with more digits would give a longer prefix. 17
    // with two digits becomes F1 F7.
    QString text = QString::number(length).rightJustified(digits, QLatin1Char('0'));
    for (QChar c : text) out.append(char(0xF0 | c.digitValue()));
    return out;
}

// TLV length with the high byte first, the reverse of simFrame(). 100 gives 64, 200 gives 81 C8
// and 300 gives 82 01 2C.
QByteArray simBerLength(qsizetype n) {
    QByteArray out;
    if (n < 128) {
        out.append(char(n));
    } else if (n < 256) {
        out.append(char(0x81));
        out.append(char(n));
    } else {
        out.append(char(0x82));
        out.append(char(n / 256));
        out.append(char(n % 256));
    }
    return out;
}

// Packed digits to a number; none when a nibble is not a digit.
std::optional<quint64> simReadBcd(const QByteArray& bytes) {
    quint64 v = 0;
    for (char c : bytes) {
        const int hi = (quint8(c) >> 4) & 0x0F;
        const int lo = quint8(c) & 0x0F;
        if (hi > 9 || lo > 9) return std::nullopt;
        // Each byte adds two decimal places: 12 50 gives 12, then 12 * 100 + 50 = 1250. Empty
        // input returns 0, not none.
        v = v * 100 + quint64(hi * 10 + lo);
    }
    return v;
}

QByteArray simAck() { return simFrame(0x80, 0x00); }

}  // namespace

// One connection and where its dialogue stands.
struct Terminal::Link {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    struct Step {
        QByteArray bytes;
        bool drop = false;       // close the connection instead
        bool waitAbort = false;  // wait for the register's abort from here on
        bool hold = false;       // wait for release()
    };
    QList<Step> outbox;
    // Messages sent on this link that the register still has to acknowledge. The terminal's own 80
    // and 84 replies are not counted. awaitingAcks_ holds the same count over all links, so the
    // two must change together.
    int pendingAcks = 0;
    bool registered = false;
    // Set when an authorization is accepted, cleared when the completion or an abort is written.
    // It decides whether 06 B0 is followed by 06 1E and whether coalesced writing applies.
    bool transaction = false;
    bool waitingForAbort = false;
    bool held = false;
    bool silent = false;  // answers nothing any more
    // Config byte of the last registration; queueTransaction() tests its bit 80 before queueing
    // print lines.
    int config = 0;
    QByteArray slowBytes;  // byte-by-byte writes still to go
    QTimer* slowTimer = nullptr;
};

Terminal::Terminal(Script script, QObject* parent) : QObject(parent), script_(std::move(script)) {
    connect(&server_, &QTcpServer::newConnection, this, &Terminal::accept);
}

Terminal::~Terminal() {
    for (Link* link : links_) {
        if (link->socket) link->socket->abort();
        delete link;
    }
}

bool Terminal::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

quint16 Terminal::port() const { return server_.serverPort(); }

QList<Frame> Terminal::framesOf(quint8 cls, quint8 ins) const {
    QList<Frame> out;
    for (const Frame& f : frames_)
        if (f.is(cls, ins)) out << f;
    return out;
}

int Terminal::openConnections() const {
    int n = 0;
    for (const Link* link : links_)
        if (link->socket && link->socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

// close() lets data already buffered go out first, unlike the abort() in the destructor.
void Terminal::dropAll() {
    for (Link* link : links_)
        if (link->socket) link->socket->close();
}

// Goes past the outbox but is counted like a queued message, so in the one-at-a-time modes the
// next step waits for its acknowledgement too.
void Terminal::push(const QByteArray& frame) {
    for (Link* link : links_) {
        if (!link->socket || link->socket->state() != QAbstractSocket::ConnectedState) continue;
        write(*link, frame);
        ++link->pendingAcks;
        ++awaitingAcks_;
    }
}

void Terminal::problem(const QString& text) { problems_ << text; }

// Acts on links that have already reached their hold step. A call made earlier, before the
// register acknowledged the "insert card" state, is not remembered.
void Terminal::release() {
    for (Link* link : links_) {
        if (!link->held) continue;
        link->held = false;
        sendNext(*link);
    }
}

void Terminal::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Checked before the new link joins links_, so the count covers the earlier connections
        // alone.
        if (openConnections() > 0) problem(QStringLiteral("a second connection while one is open"));
        ++connections_;
        auto* link = new Link;
        link->socket = socket;
        socket->setParent(this);
        links_ << link;
        connect(socket, &QTcpSocket::readyRead, this, [this, link] { onBytes(*link); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { emit connectionClosed(); });
    }
}

void Terminal::onBytes(Link& link) {
    if (!link.socket) return;
    const QByteArray chunk = link.socket->readAll();
    received_ += chunk;
    link.buffer += chunk;
    // TCP keeps no message borders: a chunk may hold part of a frame or several. Incomplete bytes
    // stay in link.buffer until the next readyRead, and the loop goes on until no whole frame is
    // left.
    for (;;) {
        const QByteArray& b = link.buffer;
        if (b.size() < 3) return;
        qsizetype header = 3;
        qsizetype length = quint8(b[2]);
        if (quint8(b[2]) == 0xFF) {
            if (b.size() < 5) return;
            length = quint8(b[3]) + 256 * qsizetype(quint8(b[4]));
            header = 5;
        }
        if (b.size() < header + length) return;
        Frame f;
        f.cls = quint8(b[0]);
        f.ins = quint8(b[1]);
        // Data and raw bytes are copied out before the buffer is shortened below, since b refers
        // to that same buffer.
        f.data = b.mid(header, length);
        f.raw = b.left(header + length);
        // The register writes one length byte up to 254: the long form below that is a fault.
        if (header == 5 && length < 255) problem(QStringLiteral("long length form for %1 bytes").arg(length));
        link.buffer.remove(0, header + length);
        // Recorded before onFrame and handle() run, so frames() already holds the frame there,
        // even on a link that has gone silent. frameReceived comes last, when the counters reflect
        // the frame.
        frames_ << f;
        if (onFrame) onFrame(f);
        handle(link, f);
        emit frameReceived();
        if (!link.socket) return;
    }
}

void Terminal::write(Link& link, const QByteArray& bytes) {
    if (!link.socket) return;
    // Logged when handed over: with byteByByte, sentBytes() runs ahead of what has reached the
    // socket.
    sent_ += bytes;
    if (script_.writes != Writes::byteByByte) {
        link.socket->write(bytes);
        return;
    }
    link.slowBytes += bytes;
    if (!link.slowTimer) {
        link.slowTimer = new QTimer(this);
        // Interval 0 fires once per pass of the event loop. With the flush() after each byte, the
        // register gets the chance to read a message in pieces.
        link.slowTimer->setInterval(0);
        // The capture refers to the Link object on the heap, not to this call's parameter, so it
        // holds after write() returns.
        connect(link.slowTimer, &QTimer::timeout, this, [&link] {
            if (!link.socket || link.slowBytes.isEmpty()) {
                link.slowTimer->stop();
                return;
            }
            link.socket->write(link.slowBytes.left(1));
            link.socket->flush();
            link.slowBytes.remove(0, 1);
            if (link.slowBytes.isEmpty()) link.slowTimer->stop();
        });
    }
    // The timer stops when slowBytes runs empty and is started again here; bytes added while it
    // runs simply join the end.
    if (!link.slowTimer->isActive()) link.slowTimer->start();
}

void Terminal::handle(Link& link, const Frame& f) {
    if (link.silent) return;
    if (f.cls == 0x80) {
        // Any frame of class 80 settles one message, the oldest by implication, and lets
        // sendNext() go on.
        if (link.pendingAcks == 0) {
            problem(QStringLiteral("an acknowledgement for nothing"));
            return;
        }
        --link.pendingAcks;
        --awaitingAcks_;
        ++acked_;
        sendNext(link);
        return;
    }
    // Leaves pendingAcks as it is, so the refused message still counts as unacknowledged.
    if (f.cls == 0x84) {
        problem(QStringLiteral("the register refused a terminal message (84 %1)").arg(f.ins, 2, 16, QLatin1Char('0')));
        return;
    }
    // Commands wait until the register has acknowledged what it was sent; an abort may come
    // at any time.
    if (link.pendingAcks > 0 && !f.is(0x06, 0xB0))
        problem(QStringLiteral("command %1 %2 before acknowledging the terminal")
                    .arg(f.cls, 2, 16, QLatin1Char('0'))
                    .arg(f.ins, 2, 16, QLatin1Char('0')));
    // A command that came too early is noted above but still carried out.
    if (f.is(0x06, 0x00)) return onRegistration(link, f);
    if (f.is(0x06, 0x01)) return onAuthorization(link, f);
    if (f.is(0x06, 0x02)) {
        if (!f.data.isEmpty()) problem(QStringLiteral("log-off with data"));
        write(link, simAck());
        return;
    }
    if (f.is(0x06, 0xB0)) {
        if (!f.data.isEmpty()) problem(QStringLiteral("abort with data"));
        write(link, simAck());
        if (link.transaction) {
            // Unsent steps are thrown away, so no status or completion follows the abort. The 06
            // 1E is written directly rather than queued, hence the counting by hand. Outside a
            // transaction the register gets just the acknowledgement.
            link.outbox.clear();
            link.waitingForAbort = false;
            link.transaction = false;
            write(link, simFrame(0x06, 0x1E, QByteArray(1, char(0x6C))));
            ++link.pendingAcks;
            ++awaitingAcks_;
        }
        return;
    }
    problem(QStringLiteral("unknown command %1 %2")
                .arg(f.cls, 2, 16, QLatin1Char('0'))
                .arg(f.ins, 2, 16, QLatin1Char('0')));
    write(link, simFrame(0x84, 0x83));
}

void Terminal::onRegistration(Link& link, const Frame& f) {
    const QByteArray& d = f.data;
    // Three password bytes and the config byte, optionally followed by two currency bytes.
    if (d.size() != 4 && d.size() != 6) {
        problem(QStringLiteral("registration of %1 bytes").arg(d.size()));
        write(link, simFrame(0x84, 0x9A));
        return;
    }
    const std::optional<quint64> password = simReadBcd(d.left(3));
    if (!password) problem(QStringLiteral("the password is not packed digits"));
    link.config = quint8(d[3]);
    // Stored before the scenario is looked at, so configByte() is filled even if the registration
    // is then refused or dropped.
    configByte_ = link.config;
    if (d.size() == 6 && !simReadBcd(d.mid(4, 2))) problem(QStringLiteral("the currency is not packed digits"));
    const Script& s = script_;
    if (s.outcome == Outcome::silence && s.silentAt == Phase::registration) {
        link.silent = true;
        return;
    }
    if (s.outcome == Outcome::drop && s.dropAt == Phase::registration) {
        link.socket->close();
        return;
    }
    if (s.outcome == Outcome::unexpectedReply) {
        write(link, simFrame(0x06, 0x0F));
        return;
    }
    // An unreadable password is an empty optional, which differs from any number and so counts as
    // wrong. Without a scripted password no value is refused here.
    const bool wrongPassword = s.password && password != quint64(*s.password);
    if (s.outcome == Outcome::refuseRegistration || wrongPassword) {
        write(link, simFrame(0x84, quint8(s.refuseCode)));
        return;
    }
    for (int i = 0; i < s.pleaseWaits; ++i) write(link, simFrame(0x84, 0x9C));
    // The acknowledgement must go out before the completion, which is queued because it needs an
    // acknowledgement of its own.
    write(link, simAck());
    link.registered = true;
    // The completion of a registration carries the terminal's status, id and currency.
    QByteArray completion;
    completion += QByteArray::fromHex("1900");
    completion += char(0x29) + s.terminalId;
    // Echoes the register's currency bytes unchanged: 09 78 comes back as 49 09 78.
    if (d.size() == 6) completion += char(0x49) + d.mid(4, 2);
    link.outbox << Link::Step{simFrame(0x06, 0x0F, completion)};
    sendNext(link);
}

void Terminal::onAuthorization(Link& link, const Frame& f) {
    const QByteArray& d = f.data;
    if (!link.registered) problem(QStringLiteral("authorization before registration"));
    // Fixed layout: 04, six amount bytes, 49, two currency bytes. 04 00 00 00 00 12 50 49 09 78
    // reads as amount 1250 and currency 978. Another shape is refused and leaves the previously
    // requested values in place.
    if (d.size() != 10 || quint8(d[0]) != 0x04 || quint8(d[7]) != 0x49) {
        problem(QStringLiteral("authorization of an unexpected shape"));
        write(link, simFrame(0x84, 0x9A));
        return;
    }
    const std::optional<quint64> amount = simReadBcd(d.mid(1, 6));
    const std::optional<quint64> currency = simReadBcd(d.mid(8, 2));
    if (!amount || !currency) problem(QStringLiteral("the amount or currency is not packed digits"));
    requestedAmount_ = amount ? std::optional<qint64>(qint64(*amount)) : std::nullopt;
    requestedCurrency_ = currency ? std::optional<int>(int(*currency)) : std::nullopt;
    if (script_.outcome == Outcome::refuseAuthorization) {
        write(link, simFrame(0x84, quint8(script_.refuseCode)));
        return;
    }
    for (int i = 0; i < script_.pleaseWaits; ++i) write(link, simFrame(0x84, 0x9C));
    write(link, simAck());
    // Must be set before queueTransaction(), whose sendNext() call looks at it to choose coalesced
    // writing.
    link.transaction = true;
    queueTransaction(link);
}

QByteArray Terminal::statusInformation(int resultCode, bool withCharge) const {
    const Script& s = script_;
    QByteArray d;
    d += char(0x27);
    d += char(resultCode);
    if (withCharge) {
        // The scripted charge wins, then the amount asked for, then 0. The currency below falls
        // back the same way, ending at 978.
        d += char(0x04) + simBcd(quint64(s.charged.value_or(requestedAmount_.value_or(0))), 6);
        d += char(0x0B) + simBcd(s.trace, 3);
    }
    d += char(0x29) + s.terminalId;
    if (withCharge) {
        d += s.fieldsBeforeCurrency;
        d += char(0x49) + simBcd(quint64(s.reportedCurrency.value_or(requestedCurrency_.value_or(978))), 2);
        d += char(0x87) + simBcd(s.receiptNumber, 2);
        // Terminals close the card name with a 00 byte.
        const QByteArray name = s.cardName + QByteArray(1, '\0');
        d += char(0x8B) + simVarLength(name.size(), 2) + name;
    }
    if (!s.additionalText.isEmpty()) d += char(0x3C) + simVarLength(s.additionalText.size(), 3) + s.additionalText;
    // Stays last, so that a field cut short here ends with the message instead of swallowing a
    // later field.
    d += s.statusTail;
    return simFrame(0x04, 0x0F, d);
}

// Only queues the steps of the outcome; the sendNext() at the end starts them. The authorization
// has been acknowledged by then, so silence here means an 80 00 and nothing after it.
void Terminal::queueTransaction(Link& link) {
    const Script& s = script_;
    auto message = [](QByteArray bytes) { return Link::Step{std::move(bytes)}; };
    auto intermediate = [&](int code) { return message(simFrame(0x04, 0xFF, QByteArray(1, char(code)))); };
    switch (s.outcome) {
    case Outcome::approve: {
        link.outbox << intermediate(0x0A);
        // The flags follow Step's member order: drop, waitAbort, hold. Such a step sends nothing,
        // its bytes are empty.
        if (s.holdAtCard) link.outbox << Link::Step{{}, false, false, true};
        link.outbox << intermediate(0x01) << intermediate(0x0E);
        link.outbox << message(statusInformation(0x00, true));
        // Print lines only for a register that asks for them with the print-type bit; otherwise
        // the register makes its receipt from the status information.
        if (link.config & 0x80)
            for (const QByteArray& line : s.receiptLines) {
                QByteArray data = QByteArray(1, '\0') + line;
                if (s.printLineTlv) data += QByteArray::fromHex("06041F070101");
                link.outbox << message(simFrame(0x06, 0xD1, data));
            }
        if (!s.textBlockLines.isEmpty()) {
            QByteArray lines;
            // Built from the inside out, as each length counts everything nested in it. One line
            // "ABC" gives 07 03 and the text (5 bytes), then 25 05 before it (7), then a body of 4
            // + 7 = 11 bytes behind 06 0B.
            for (const QByteArray& line : s.textBlockLines) lines += char(0x07) + simBerLength(line.size()) + line;
            QByteArray body = QByteArray::fromHex("1F070102") + char(0x25) + simBerLength(lines.size()) + lines;
            link.outbox << message(simFrame(0x06, 0xD3, char(0x06) + simBerLength(body.size()) + body));
        }
        if (s.printBlockBytes > 0) {
            // Adds whole 34-byte lines until the block reaches at least printBlockBytes; 8 is the
            // smallest overhead around them. For 300 that makes nine lines, 306 bytes, and with
            // longer length fields a block of 318, which needs the long frame form.
            QByteArray lines;
            while (lines.size() + 8 < s.printBlockBytes) lines += QByteArray::fromHex("0720") + QByteArray(32, '-');
            QByteArray body = QByteArray::fromHex("1F070102") + char(0x25) + simBerLength(lines.size()) + lines;
            QByteArray block = char(0x06) + simBerLength(body.size()) + body;
            link.outbox << message(simFrame(0x06, 0xD3, block));
        }
        link.outbox << message(simFrame(0x06, 0x0F));
        break;
    }
    case Outcome::declineStatus:
        link.outbox << intermediate(0x0A) << message(statusInformation(s.declineCode, false))
                    << message(simFrame(0x06, 0x0F));
        break;
    case Outcome::declineAbort:
        link.outbox << intermediate(0x0A) << message(simFrame(0x06, 0x1E, QByteArray(1, char(s.declineCode))));
        break;
    // The transaction stays open after this step, so the register's 06 B0 is answered with 06 1E
    // in handle().
    case Outcome::waitForAbort: link.outbox << intermediate(0x0A) << Link::Step{{}, false, true}; break;
    case Outcome::silence: link.silent = true; break;
    case Outcome::drop: link.outbox << intermediate(0x0A) << Link::Step{{}, true}; break;
    default: break;
    }
    sendNext(link);
}

// Called after queueing, after each acknowledgement and from release(). Outside coalesced writing
// it sends at most one message, and nothing while one is unacknowledged.
void Terminal::sendNext(Link& link) {
    // Registration is not a transaction, so its completion takes the ordinary path below even in
    // this mode.
    if (script_.writes == Writes::coalesced && link.transaction) {
        // Everything still to go in one write, the acknowledgements afterwards.
        QByteArray all;
        // Stops at the first step that is not a message. With holdAtCard the first write carries
        // just the "insert card" state, and the rest goes out together after release().
        while (!link.outbox.isEmpty() && !link.outbox.front().drop && !link.outbox.front().waitAbort &&
               !link.outbox.front().hold) {
            const QByteArray bytes = link.outbox.takeFirst().bytes;
            if (bytes.startsWith(QByteArray::fromHex("060F")) || bytes.startsWith(QByteArray::fromHex("061E")))
                link.transaction = false;
            all += bytes;
            ++link.pendingAcks;
            ++awaitingAcks_;
        }
        if (!all.isEmpty()) write(link, all);
        // A control step left at the front waits until the whole batch is acknowledged, then falls
        // through to the code below.
        if (link.pendingAcks > 0 || link.outbox.isEmpty()) return;
    }
    if (link.pendingAcks > 0 || link.outbox.isEmpty()) return;
    const Link::Step step = link.outbox.takeFirst();
    if (step.drop) {
        if (link.socket) link.socket->close();
        return;
    }
    if (step.waitAbort) {
        link.waitingForAbort = true;
        return;
    }
    // Nothing is outstanding at this point, so release() can carry on with the next step at once.
    if (step.hold) {
        link.held = true;
        return;
    }
    write(link, step.bytes);
    ++link.pendingAcks;
    ++awaitingAcks_;
    // Completion or the terminal's abort ends the transaction: a later 06 B0 finds nothing to stop.
    if (step.bytes.startsWith(QByteArray::fromHex("060F")) || step.bytes.startsWith(QByteArray::fromHex("061E")))
        link.transaction = false;
}

}  // namespace qw::zvtsim
