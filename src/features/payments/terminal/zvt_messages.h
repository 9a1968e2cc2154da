#pragma once
// The byte level of ZVT, the protocol in which the program (as cash register) drives the
// shop's card terminal over TCP: message framing, BCD, the TLV container, the messages we
// send, the BMP fields of a status information and the meaning of result codes and
// intermediate states. Pure computation on bytes; nothing here touches the network.
#include "core/enum_names.h"
#include "core/enums.h"
#include "core/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace qw {

QW_ENUM(ZvtFieldKind, sabit, llvar, lllvar, tlv)
// How a terminal writes its texts: its default 8-bit set (code page 437), or ISO-8859-1.
QW_ENUM(TerminalCharset, cp437, latin1)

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
// Where a reading of BMP fields went: the fields in the order read, and where it stopped (the
// data's size when it read everything).
struct ZvtFieldOrder {
    std::vector<int> bmps;
    qsizetype end = 0;
};
// Reads BMP fields from the start of the data. Never fails: an unknown BMP or a field that
// runs past the end stops the reading, and what was read before is kept.
ZvtFields parseBmpFields(const QByteArray& data, ZvtFieldOrder* order = nullptr);

// One entry of a TLV container's body: its tag (one or more bytes, as a number), whether it
// holds further entries, and its value.
struct ZvtTlvEntry {
    quint32 tag = 0;
    bool constructed = false;
    QByteArray value;
};
// The entries of a TLV body in order; a malformed entry ends the reading. Never fails. `end`
// gets where the reading stopped (the body's size when it read everything).
std::vector<ZvtTlvEntry> zvtTlvEntries(const QByteArray& body, qsizetype* end = nullptr);
// The body of a TLV container (06, BER length, body) that stands at `at` and ends exactly at
// the end of `data`, or none.
std::optional<QByteArray> zvtTlvContainerAt(const QByteArray& data, qsizetype at);

// What is wrong with a status information (04 0F), none when it is sound: the result code
// (BMP 27) is there, and every field the table knows, and every TLV entry, lies within the
// message. A field the table does not know ends the reading as in parseBmpFields: its length
// is unknown, so what follows it cannot be checked.
std::optional<QString> zvtStatusInformationFault(const QByteArray& data);
// The fields of a status information (04 0F) read into a result.
ZvtTurSonucu parseStatusInformation(const QByteArray& data, TerminalCharset charset = TerminalCharset::cp437);

// Packed decimal digits as a number (nibbles A to F are skipped); none without digits.
std::optional<qint64> zvtBcdNumber(const QByteArray& bytes);
// A terminal text: trailing 00 and 20 bytes dropped, then read in the terminal's character set
// (code page 437 unless the terminal is set to ISO-8859-1).
QString zvtText(const QByteArray& bytes, TerminalCharset charset = TerminalCharset::cp437);
// Bytes in the character set, as they are (nothing dropped).
QString zvtDecode(const QByteArray& bytes, TerminalCharset charset);

// The text of a print line (06 D1): the bytes after the attribute byte, without a TLV container
// that a terminal may put after the text; none for a line that holds only its attribute.
std::optional<QString> zvtPrintLineText(const QByteArray& data, TerminalCharset charset = TerminalCharset::cp437);
// The lines of a print text block (06 D3): the text lines (tag 07) of its print texts (tag 25).
QStringList zvtTextBlockLines(const QByteArray& data, TerminalCharset charset = TerminalCharset::cp437);

// What the first data byte of an intermediate status (04 FF) means. Codes 0x41 to 0x5D are
// those of 0x01 to 0x1D while the card must also be removed.
struct ZvtIntermediate {
    ZvtAraDurum state = ZvtAraDurum::bekleniyor;
    bool removeCard = false;
    bool operator==(const ZvtIntermediate&) const = default;
};
ZvtIntermediate zvtIntermediateInfo(int code);
ZvtAraDurum zvtIntermediateStatus(int code);
// The code of an intermediate status message: its first data byte, 0x0E without data.
int zvtIntermediateCode(const ZvtApdu& apdu);

}  // namespace qw
