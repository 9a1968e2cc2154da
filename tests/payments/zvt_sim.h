#pragma once
// A card terminal on loopback: a TCP server on 127.0.0.1 that plays the terminal's side of
// ZVT (registration, authorization with its status messages, print lines, abort, log-off)
// after a scenario, checks what the cash register sends and records every byte of it.
// Its frames are built by its own small encoder, not by the program's message layer, so a
// fault there shows as a mismatch instead of agreeing with itself. Used by the tests and by
// tools/zvtsim for runs of the real program.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <optional>

class QTcpSocket;

namespace qw::zvtsim {

enum class Outcome {
    approve,              // intermediate states, a status information with the charge, completion
    declineStatus,        // a status information carrying the decline code in BMP 27, completion
    declineAbort,         // the terminal aborts with the decline code (06 1E)
    waitForAbort,         // waits for a card until the register sends 06 B0, then aborts with 6C
    silence,              // stops answering at `silentAt`
    drop,                 // closes the connection at `dropAt`
    refuseRegistration,   // answers the registration with 84 `refuseCode`
    refuseAuthorization,  // answers the authorization with 84 `refuseCode`
    unexpectedReply,      // answers the registration with 06 0F instead of 80 00
};

enum class Phase { registration, transaction };

// How the terminal's bytes go out.
enum class Writes {
    whole,       // one write per message, the next after the register's acknowledgement
    byteByByte,  // every byte on its own, a moment apart
    coalesced,   // every message of the transaction in one write, acknowledgements after
};

struct Script {
    Outcome outcome = Outcome::approve;
    Writes writes = Writes::whole;
    // The charge reported in the status information; none: the amount asked for.
    std::optional<qint64> charged;
    int declineCode = 0x05;
    int refuseCode = 0x9A;
    Phase silentAt = Phase::transaction;
    Phase dropAt = Phase::transaction;
    // The status information's further fields.
    quint32 trace = 4711;
    QByteArray terminalId = QByteArray::fromHex("52500123");
    quint32 receiptNumber = 42;
    QByteArray cardName = "Debit Mastercard";
    QByteArray additionalText;            // BMP 3C when not empty
    std::optional<int> reportedCurrency;  // BMP 49; none: the currency asked for
    // Receipt lines sent as 06 D1 when the register asks for them: the config byte's print-type
    // bit (80) set. Bytes as the terminal sends them (its character set).
    QList<QByteArray> receiptLines = {"  CARD PAYMENT", "Total EUR 12,50", "   APPROVED"};
    // Each print line followed by a TLV container (the receipt type), as terminals with TLV do.
    bool printLineTlv = false;
    // A 06 D3 print block of this many bytes after the status (0: none).
    int printBlockBytes = 0;
    // A 06 D3 print block holding these text lines (none: no such block).
    QList<QByteArray> textBlockLines;
    // Fields put into the status information before the currency (BMP 49), raw.
    QByteArray fieldsBeforeCurrency;
    // Raw bytes at the end of the status information (a field cut short, say).
    QByteArray statusTail;
    // Answers to each command: this many "please wait" (84 9C 00) before the acknowledgement.
    int pleaseWaits = 0;
    // An approval waits after "insert card" until release() lets it go on.
    bool holdAtCard = false;
    // The password the terminal accepts; another is refused with 84 `refuseCode`.
    std::optional<quint32> password;
};

// One message, as the terminal saw it.
struct Frame {
    quint8 cls = 0;
    quint8 ins = 0;
    QByteArray data;
    QByteArray raw;
    bool is(quint8 c, quint8 i) const { return cls == c && ins == i; }
};

// The terminal's own framing: class, instruction, one length byte (FF and two bytes low first
// from 255), data.
QByteArray simFrame(quint8 cls, quint8 ins, const QByteArray& data = {});
// Packed decimal digits of `value` in `bytes` bytes.
QByteArray simBcd(quint64 value, int bytes);

class Terminal : public QObject {
    Q_OBJECT
public:
    explicit Terminal(Script script = {}, QObject* parent = nullptr);
    ~Terminal() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const;
    void setScript(Script script) { script_ = std::move(script); }
    const Script& script() const { return script_; }

    // What the register sent: every byte of every connection, and the frames cut from it.
    QByteArray receivedBytes() const { return received_; }
    const QList<Frame>& frames() const { return frames_; }
    // Frames of one kind, in order.
    QList<Frame> framesOf(quint8 cls, quint8 ins) const;
    // What the terminal sent, every byte.
    QByteArray sentBytes() const { return sent_; }
    int connections() const { return connections_; }
    int openConnections() const;
    // Things the register did that a terminal would not accept (bad lengths, a message
    // before the acknowledgement it owes, a second connection while one is open).
    const QStringList& problems() const { return problems_; }
    // The amount and currency of the last authorization, as the terminal read them.
    std::optional<qint64> requestedAmount() const { return requestedAmount_; }
    std::optional<int> requestedCurrency() const { return requestedCurrency_; }
    std::optional<int> configByte() const { return configByte_; }
    // Messages the terminal sent that the register acknowledged, and those still unacknowledged.
    int acknowledged() const { return acked_; }
    int awaitingAck() const { return int(awaitingAcks_); }
    // Drops every connection now.
    void dropAll();
    // Writes a message of the test's own on every open connection; the register owes its
    // acknowledgement as for any other.
    void push(const QByteArray& frame);
    // Lets a held approval go on.
    void release();
    // Every frame is reported here as it arrives (tools/zvtsim prints them).
    std::function<void(const Frame&)> onFrame;

signals:
    void frameReceived();
    void connectionClosed();

private:
    struct Link;
    void accept();
    void onBytes(Link& link);
    void handle(Link& link, const Frame& frame);
    void onRegistration(Link& link, const Frame& frame);
    void onAuthorization(Link& link, const Frame& frame);
    void queueTransaction(Link& link);
    void sendNext(Link& link);
    void write(Link& link, const QByteArray& bytes);
    QByteArray statusInformation(int resultCode, bool withCharge) const;
    void problem(const QString& text);

    Script script_;
    QTcpServer server_;
    QList<Link*> links_;
    QByteArray received_;
    QByteArray sent_;
    QList<Frame> frames_;
    QStringList problems_;
    int connections_ = 0;
    int acked_ = 0;
    qsizetype awaitingAcks_ = 0;
    std::optional<qint64> requestedAmount_;
    std::optional<int> requestedCurrency_;
    std::optional<int> configByte_;
};

}  // namespace qw::zvtsim
