#pragma once
// The byte level of ZVT, the protocol in which the program (as cash register) drives the
// shop's card terminal over TCP: message framing, BCD, the TLV container, the messages we
// send, the BMP fields of a status information and the meaning of result codes and
// intermediate states. Pure computation on bytes; nothing here touches the network.
#include "core/enums.h"
#include "core/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace qw {

// The enumerations (ZvtSonucTuru, ZvtHataTuru, ZvtAraDurum, ZvtFieldKind), the message
// ZvtApdu (with its encoding), ZvtResultCode, ZvtTurSonucu and the error ZvtHata are shared
// value types of the foundation (core/enums.h, core/errors.h).

// The receive buffer of one session: bytes wait until a whole message is there; one chunk
// may hold several messages and a message may span several chunks.
class ZvtFrameBuffer {
public:
    // The largest message there is: a five-byte header and 65535 data bytes.
    static constexpr qsizetype kLargestMessage = 5 + 0xFFFF;

    void append(const QByteArray& bytes);
    // Removes and returns the next complete message; nothing while it is incomplete.
    std::optional<ZvtApdu> nextApdu();
    void clear();
    qsizetype size() const { return bytes_.size() - start_; }

private:
    QByteArray bytes_;
    qsizetype start_ = 0;  // bytes before this were taken out already
};

// A bad argument of a message builder: the argument's name and what is wrong with it.
class ZvtArgumentError : public AppException {
public:
    ZvtArgumentError(QString name, QString message);
    const QString& name() const { return name_; }
    const QString& message() const { return message_; }

private:
    QString name_;
    QString message_;
};

// `value` as n bytes of packed decimal digits, left-padded with zeros. Fails with a
// ZvtArgumentError named "deger" for a negative value or one with more than 2n digits.
QByteArray bcdEncode(qint64 value, int n);

// The TLV container: tag 06, the BER length of the joined entries, the entries.
QByteArray zvtTlvContainer(const QList<QByteArray>& entries);
// A BER length: one byte up to 127, 81 xx up to 255, else 82 and two bytes high first.
QByteArray zvtBerLength(qsizetype length);

// Registration (06 00): password (3 BCD bytes), config byte, the currency when given or when
// entries follow (978 then), the TLV container of the entries when there are any.
ZvtApdu zvtRegistrationApdu(int configByte, std::optional<int> currency, qint64 password,
                            const QList<QByteArray>& entries = {});
// Authorization (06 01): BMP 04 with the amount in minor units, BMP 49 with the currency.
ZvtApdu zvtAuthorizationApdu(int currency, qint64 amount);
ZvtApdu zvtLogOffApdu();
ZvtApdu zvtAbortApdu();
ZvtApdu zvtAckApdu();

// The meaning of a result code; none: the message carried no code (-1, "missing").
ZvtResultCode zvtResultCode(std::optional<int> code);

struct ZvtFieldSpec {
    ZvtFieldKind kind = ZvtFieldKind::sabit;
    int length = 0;  // bytes, for fixed-length fields only
};
// The spec of a BMP number, or none for one the table does not know.
std::optional<ZvtFieldSpec> zvtFieldSpec(int bmp);

// The fields of one status information: BMP number to the raw value (no BMP byte, no
// length digits).
using ZvtFields = std::map<int, QByteArray>;
// Reads BMP fields from the start of the data. Never fails: an unknown BMP or a field that
// runs past the end stops the reading, and what was read before is kept.
ZvtFields parseBmpFields(const QByteArray& data);

// The fields of a status information (04 0F) read into a result.
ZvtTurSonucu parseStatusInformation(const QByteArray& data);

// Packed decimal digits as a number (nibbles A to F are skipped); none without digits.
std::optional<qint64> zvtBcdNumber(const QByteArray& bytes);
// A terminal text: trailing 00 and 20 bytes dropped, every byte the character of its code.
QString zvtText(const QByteArray& bytes);

// What the first data byte of an intermediate status (04 FF) means.
ZvtAraDurum zvtIntermediateStatus(int code);
// The code of an intermediate status message: its first data byte, 0x0E without data.
int zvtIntermediateCode(const ZvtApdu& apdu);

}  // namespace qw
