/*
 * Converts between ZVT bytes and the values the program works with, in both directions. Received
 * chunks go into ZvtFrameBuffer, which cuts them into messages. The data of a status message then
 * runs through parseBmpFields, where the field table supplies the lengths, and on into number,
 * text and result-code decoding. Texts and nested records take a second path through zvtBer and
 * zvtTlvEntries. The tables are constant and the parsers keep nothing between calls, so the frame
 * buffer holds the state that lasts. parseStatusInformation reports no damage in a message;
 * zvtStatusInformationFault parses the same data again to find it.
 */
#include "features/payments/terminal/zvt_messages.h"

#include <array>

namespace qw {

namespace {

// The table of result codes beyond 0 and the host's range 1 to 99.
struct ZvtResultEntry {
    int code;
    ZvtSonucTuru kind;
    // Converted with fromLatin1, so a text outside Latin-1 would come out garbled.
    const char* text;
};

// Searched from front to back by zvtResultCode, so the rows need no order, but of two rows with
// the same code just the first would count. Rows for 0 or 1 to 99 would have no effect, as those
// codes are answered before the search.
constexpr ZvtResultEntry kZvtResults[] = {
    {100, ZvtSonucTuru::teknik, "card not readable"},
    {101, ZvtSonucTuru::teknik, "card-data not present"},
    {102, ZvtSonucTuru::teknik, "processing error"},
    {103, ZvtSonucTuru::reddedildi, "function not permitted (ec)"},
    {104, ZvtSonucTuru::reddedildi, "function not permitted (credit)"},
    {106, ZvtSonucTuru::teknik, "turnover file full"},
    {107, ZvtSonucTuru::teknik, "function deactivated"},
    {108, ZvtSonucTuru::iptal, "abort via timeout or abort-key"},
    {111, ZvtSonucTuru::paraBirimi, "wrong currency"},
    {113, ZvtSonucTuru::reddedildi, "credit not sufficient"},
    {114, ZvtSonucTuru::teknik, "chip error"},
    {115, ZvtSonucTuru::teknik, "card-data incorrect"},
    {120, ZvtSonucTuru::reddedildi, "card expired"},
    {121, ZvtSonucTuru::reddedildi, "card not yet valid"},
    {122, ZvtSonucTuru::reddedildi, "card unknown"},
    {125, ZvtSonucTuru::teknik, "communication error"},
    {131, ZvtSonucTuru::teknik, "function not possible"},
    {133, ZvtSonucTuru::teknik, "key missing"},
    {137, ZvtSonucTuru::teknik, "PIN-pad defective"},
    {154, ZvtSonucTuru::teknik, "ZVT protocol error"},
    {155, ZvtSonucTuru::teknik, "dial-up/communication fault"},
    {161, ZvtSonucTuru::teknik, "remote station does not respond"},
    {163, ZvtSonucTuru::teknik, "no connection"},
    {165, ZvtSonucTuru::reddedildi, "not allowed (PCI-DSS/P2PE)"},
    {177, ZvtSonucTuru::teknik, "memory full"},
    {178, ZvtSonucTuru::teknik, "merchant journal full"},
    {180, ZvtSonucTuru::reddedildi, "already reversed"},
    {181, ZvtSonucTuru::reddedildi, "reversal not possible"},
    {183, ZvtSonucTuru::reddedildi, "amount wrong/too high"},
    {193, ZvtSonucTuru::teknik, "merchant-card locked"},
    {194, ZvtSonucTuru::teknik, "diagnosis required"},
    {195, ZvtSonucTuru::reddedildi, "maximum amount exceeded"},
    {197, ZvtSonucTuru::reddedildi, "payment method not supported"},
    {198, ZvtSonucTuru::paraBirimi, "currency not applicable"},
    {200, ZvtSonucTuru::reddedildi, "amount too small"},
    {203, ZvtSonucTuru::paraBirimi, "function only allowed in EUR"},
    {204, ZvtSonucTuru::teknik, "printer not ready"},
    {226, ZvtSonucTuru::teknik, "card-reader defective"},
    {228, ZvtSonucTuru::teknik, "terminal activation required"},
    {236, ZvtSonucTuru::teknik, "PIN-processing not possible"},
    {240, ZvtSonucTuru::teknik, "open end-of-day batch present"},
    {255, ZvtSonucTuru::teknik, "system error"},
    // Further codes the terminals send, from the published result-code tables.
    {110, ZvtSonucTuru::reddedildi, "card in blocked-list"},
    {116, ZvtSonucTuru::teknik, "DUKPT engine exhausted"},
    {117, ZvtSonucTuru::teknik, "text not authentic"},
    {118, ZvtSonucTuru::reddedildi, "PAN not in white list"},
    {119, ZvtSonucTuru::teknik, "end-of-day batch not possible"},
    {123, ZvtSonucTuru::reddedildi, "fallback to magnetic stripe for girocard not possible"},
    {124, ZvtSonucTuru::reddedildi, "fallback to magnetic stripe not possible"},
    {126, ZvtSonucTuru::reddedildi, "fallback to magnetic stripe not possible, debit advice possible"},
    {156, ZvtSonucTuru::teknik, "please wait"},
    {160, ZvtSonucTuru::teknik, "receiver not ready"},
    {164, ZvtSonucTuru::reddedildi, "submission of Geldkarte not possible"},
    {184, ZvtSonucTuru::reddedildi, "error pre-authorization"},
    {191, ZvtSonucTuru::teknik, "voltage supply too low"},
    {192, ZvtSonucTuru::teknik, "card locking mechanism defective"},
    {196, ZvtSonucTuru::teknik, "card-profile invalid"},
    {201, ZvtSonucTuru::reddedildi, "max. transaction-amount too small"},
    {205, ZvtSonucTuru::reddedildi, "cashback not possible"},
    {210, ZvtSonucTuru::reddedildi, "function not permitted for service-cards/bank-customer-cards"},
    {220, ZvtSonucTuru::teknik, "card inserted"},
    {221, ZvtSonucTuru::teknik, "error during card-eject"},
    {222, ZvtSonucTuru::teknik, "error during card-insertion"},
    {224, ZvtSonucTuru::teknik, "remote-maintenance activated"},
    {227, ZvtSonucTuru::teknik, "shutter closed"},
    {231, ZvtSonucTuru::reddedildi, "min. one goods-group not found"},
    {232, ZvtSonucTuru::teknik, "no goods-groups-table loaded"},
    {233, ZvtSonucTuru::reddedildi, "restriction-code not permitted"},
    {234, ZvtSonucTuru::reddedildi, "card-code not permitted"},
    {235, ZvtSonucTuru::teknik, "function not executable (PIN-algorithm unknown)"},
    {237, ZvtSonucTuru::teknik, "PIN-pad defective"},
    {241, ZvtSonucTuru::teknik, "offline error"},
    {245, ZvtSonucTuru::teknik, "OPT-error"},
    {246, ZvtSonucTuru::teknik, "OPT-data not available"},
    {250, ZvtSonucTuru::teknik, "error transmitting offline-transactions"},
    {251, ZvtSonucTuru::teknik, "turnover data-set defective"},
    {252, ZvtSonucTuru::teknik, "necessary device not present or defective"},
    {253, ZvtSonucTuru::teknik, "baudrate not supported"},
    {254, ZvtSonucTuru::teknik, "register unknown"},
};

// BMP number to its spec; none for a number the table does not know.
struct ZvtFieldTable {
    // Indexed directly by the BMP byte, hence 256 slots. An empty slot means the length is
    // unknown, which makes parseBmpFields stop at that field.
    std::array<std::optional<ZvtFieldSpec>, 256> specs;
    // A later assignment replaces an earlier one, so a number entered in two lists takes the spec
    // of the last.
    ZvtFieldTable() {
        // The length counts the value's bytes without the BMP number: BMP 27 with length 1 takes
        // two bytes of the message.
        auto fixed = [this](int bmp, int length) { specs[bmp] = ZvtFieldSpec{ZvtFieldKind::sabit, length}; };
        // The 0 is a filler; for these kinds the length is read from the message itself.
        auto var = [this](int bmp, ZvtFieldKind kind) { specs[bmp] = ZvtFieldSpec{kind, 0}; };
        for (int bmp : {0x01, 0x02, 0x03, 0x05, 0x19, 0x27, 0x8A, 0x8C, 0xA0, 0xD3, 0xF0, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD})
            fixed(bmp, 1);
        for (int bmp : {0x0D, 0x0E, 0x17, 0x3A, 0x49, 0x87}) fixed(bmp, 2);
        for (int bmp : {0x0B, 0x0C, 0x37, 0x3D, 0x88}) fixed(bmp, 3);
        fixed(0x29, 4);
        fixed(0xBA, 5);
        // Six bytes hold twelve BCD digits, the same width zvtAuthorizationApdu writes for this
        // field.
        fixed(0x04, 6);
        fixed(0x3B, 8);
        fixed(0x2A, 15);
        for (int bmp : {0x22, 0x23, 0x2D, 0x4C, 0x8B, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8})
            var(bmp, ZvtFieldKind::llvar);
        for (int bmp : {0x24, 0x2E, 0x3C, 0x60, 0x9A}) var(bmp, ZvtFieldKind::lllvar);
        var(0x06, ZvtFieldKind::tlv);
        // Further fields the terminals send; without their lengths the reading would stop there
        // and lose what follows (currency, receipt number, card name).
        for (int bmp : {0x72, 0x73, 0x74, 0x75, 0xD0, 0xD2, 0xE0, 0xE9, 0xEA}) fixed(bmp, 1);
        fixed(0xAA, 3);
        for (int bmp : {0x70, 0x71}) fixed(bmp, 4);
        fixed(0xEB, 8);
        for (int bmp : {0xA7, 0xD1, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8}) var(bmp, ZvtFieldKind::llvar);
        for (int bmp : {0x92, 0xAF}) var(bmp, ZvtFieldKind::lllvar);
    }
};

// Built on the first call, which C++ makes thread-safe for a local static, and not changed
// afterwards. Callers get a reference to the one shared table.
const ZvtFieldTable& zvtFieldTable() {
    static const ZvtFieldTable table;
    return table;
}

// The upper half of code page 437, ZVT's default 8-bit character set; the lower half is ASCII.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The length of a BER length at `at` and the number of bytes it takes; none when malformed or
// cut off.
std::optional<std::pair<qsizetype, qsizetype>> zvtBer(const quint8* b, qsizetype at, qsizetype end) {
    // `end` is one past the last readable byte. The checks here cover just the length bytes;
    // whether the value that follows also fits is for the caller to compare.
    if (at >= end) return std::nullopt;
    const quint8 first = b[at];
    // Short form: the byte is the length itself, so 05 gives length 5 in one byte.
    if (first < 0x80) return std::make_pair(qsizetype(first), qsizetype(1));
    if (first == 0x81) {
        if (at + 2 > end) return std::nullopt;
        return std::make_pair(qsizetype(b[at + 1]), qsizetype(2));
    }
    if (first == 0x82) {
        if (at + 3 > end) return std::nullopt;
        // High byte first: 82 01 2C gives 1 * 256 + 44 = 300, taking three bytes.
        return std::make_pair(qsizetype(b[at + 1]) * 256 + b[at + 2], qsizetype(3));
    }
    // 80 and everything from 83 up is refused, so a returned length is at most 65535 and adding it
    // to a position cannot overflow.
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- messages

void ZvtFrameBuffer::append(const QByteArray& bytes) {
    // Taken messages are dropped from the front only once they make up most of the buffer,
    // so a stream of small messages does not copy the rest after each one.
    if (start_ > 0 && start_ >= bytes_.size() / 2) {
        // With 100 bytes held, 50 taken bytes trigger the removal and 49 do not. start_ is an
        // offset into bytes_, so it must go back to 0 along with it.
        bytes_.remove(0, start_);
        start_ = 0;
    }
    bytes_.append(bytes);
}

// Hands out one message per call. Since one append may complete several, a caller has to repeat
// the call until it returns none. When it returns none, the buffer is unchanged.
std::optional<ZvtApdu> ZvtFrameBuffer::nextApdu() {
    const qsizetype have = bytes_.size() - start_;
    if (have < 3) return std::nullopt;
    // Points at the first byte not yet taken. It is worked out anew on each call because append
    // and clear can move or release the storage.
    const auto* b = reinterpret_cast<const quint8*>(bytes_.constData()) + start_;
    qsizetype header = 3;
    qsizetype length = b[2];
    // A length byte of FF is a marker: the real length follows in two bytes, low byte first, the
    // opposite of the BER lengths in this file. FF 2C 01 means 44 + 256 * 1 = 300 data bytes after
    // a five-byte header.
    if (b[2] == 0xFF) {
        if (have < 5) return std::nullopt;
        length = qsizetype(b[3]) + 256 * qsizetype(b[4]);
        header = 5;
    }
    // start_ has not moved yet, so a partial message stays in place and is examined again from its
    // first byte on the next call.
    if (have < header + length) return std::nullopt;
    ZvtApdu apdu;
    apdu.classByte = b[0];
    apdu.instructionByte = b[1];
    // The data is copied out, so the message stays valid when the buffer is later compacted or
    // cleared.
    apdu.data = bytes_.mid(start_ + header, length);
    start_ += header + length;
    // Once everything has been taken there is nothing to shift, so the buffer is simply emptied.
    if (start_ == bytes_.size()) clear();
    return apdu;
}

void ZvtFrameBuffer::clear() {
    bytes_.clear();
    start_ = 0;
}

// The base class is initialised before the members, so the full text is put together while name
// and message still hold their contents; the moves come after that.
ZvtArgumentError::ZvtArgumentError(QString name, QString message)
    : AppException(QStringLiteral("Invalid argument (") + name + QStringLiteral("): ") + message),
      name_(std::move(name)),
      message_(std::move(message)) {}

QByteArray bcdEncode(qint64 value, int n) {
    // Has to come before the conversion to text: a minus sign would count as a character there and
    // has no digit value.
    if (value < 0) throw ZvtArgumentError(QStringLiteral("deger"), QStringLiteral("BCD negatif olamaz"));
    const QString digits = QString::number(value);
    // Two digits fit in a byte, so n = 3 accepts values up to 999999. Larger ones throw instead of
    // losing digits.
    if (digits.size() > 2 * n)
        throw ZvtArgumentError(QStringLiteral("deger"), QString::number(n) +
                                                            QStringLiteral(" bayta sığmıyor (en fazla ") +
                                                            QString::number(2 * n) + QStringLiteral(" hane)"));
    // For 978 and n = 2 this gives "0978", which the loop packs into the bytes 09 78. The padding
    // guarantees exactly 2n characters, so the indexing below stays in range.
    const QString padded = digits.rightJustified(2 * n, QLatin1Char('0'));
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i) {
        const int hi = padded.at(2 * i).digitValue();
        const int lo = padded.at(2 * i + 1).digitValue();
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

// Writes the forms that zvtBer reads: 5 becomes 05, 200 becomes 81 C8 and 300 becomes 82 01 2C.
QByteArray zvtBerLength(qsizetype length) {
    QByteArray out;
    if (length <= 127) {
        out.append(char(length));
    } else if (length <= 255) {
        out.append(char(0x81));
        out.append(char(length));
    } else {
        out.append(char(0x82));
        out.append(char((length >> 8) & 0xFF));
        out.append(char(length & 0xFF));
    }
    return out;
}

// The entries must already be complete, with tag, length and value, since they are joined without
// a check. An empty list gives 06 00.
QByteArray zvtTlvContainer(const QList<QByteArray>& entries) {
    QByteArray body;
    for (const QByteArray& e : entries) body.append(e);
    QByteArray out;
    out.append(char(0x06));
    // The length comes before the body, which is why the entries are joined first.
    out.append(zvtBerLength(body.size()));
    out.append(body);
    return out;
}

// A password of more than six digits, a currency of more than four, or a negative value of either
// makes bcdEncode throw, and no message is returned.
ZvtApdu zvtRegistrationApdu(int configByte, std::optional<int> currency, qint64 password,
                            const QList<QByteArray>& entries) {
    ZvtApdu apdu{0x06, 0x00, {}};
    apdu.data.append(bcdEncode(password, 3));
    apdu.data.append(char(configByte & 0xFF));
    // The currency sits between the config byte and the container, so it is written whenever
    // entries follow. With neither currency nor entries the data ends after four bytes.
    if (currency || !entries.isEmpty()) apdu.data.append(bcdEncode(currency.value_or(978), 2));
    if (!entries.isEmpty()) apdu.data.append(zvtTlvContainer(entries));
    return apdu;
}

// Currency comes before amount, and both are integers, so swapped arguments would still compile.
// Amount 1234 with currency 978 gives the data 04 00 00 00 00 12 34 49 09 78. Negative or too long
// values throw from bcdEncode.
ZvtApdu zvtAuthorizationApdu(int currency, qint64 amount) {
    ZvtApdu apdu{0x06, 0x01, {}};
    apdu.data.append(char(0x04));
    apdu.data.append(bcdEncode(amount, 6));
    apdu.data.append(char(0x49));
    apdu.data.append(bcdEncode(currency, 2));
    return apdu;
}

ZvtApdu zvtLogOffApdu() { return {0x06, 0x02, {}}; }
ZvtApdu zvtAbortApdu() { return {0x06, 0xB0, {}}; }
ZvtApdu zvtAckApdu() { return {0x80, 0x00, {}}; }

// ---------------------------------------------------------------- results

ZvtResultCode zvtResultCode(std::optional<int> code) {
    // A code taken from a message byte lies in 0 to 255, so -1 cannot be mistaken for one.
    if (!code) return {-1, ZvtSonucTuru::teknik, QStringLiteral("missing")};
    const int c = *code;
    if (c == 0) return {0, ZvtSonucTuru::basarili, QStringLiteral("ok")};
    // The host's own number is kept in the text: 51 gives "host declined (51)".
    if (c >= 1 && c <= 99)
        return {c, ZvtSonucTuru::reddedildi, QStringLiteral("host declined (") + QString::number(c) + QLatin1Char(')')};
    for (const ZvtResultEntry& e : kZvtResults)
        if (e.code == c) return {c, e.kind, QString::fromLatin1(e.text)};
    // A code without a row counts as a technical failure and never as success: 105 gives "unknown
    // (105)".
    return {c, ZvtSonucTuru::teknik, QStringLiteral("unknown (") + QString::number(c) + QLatin1Char(')')};
}

// ---------------------------------------------------------------- fields

std::optional<ZvtFieldSpec> zvtFieldSpec(int bmp) {
    // operator[] of std::array does not check its index, so numbers outside the table must be
    // turned away here.
    if (bmp < 0 || bmp > 255) return std::nullopt;
    return zvtFieldTable().specs[bmp];
}

// Walks the data field by field. For 27 00 49 09 78, BMP 27 takes one value byte and moves p to 2,
// then BMP 49 takes two and moves p to 5, the end. If a number occurs twice, the map keeps the
// later value while order->bmps lists both.
ZvtFields parseBmpFields(const QByteArray& data, ZvtFieldOrder* order) {
    ZvtFields fields;
    const auto* b = reinterpret_cast<const quint8*>(data.constData());
    const qsizetype end = data.size();
    qsizetype p = 0;
    // p moves on just after a complete field, so the reported end is the position of the BMP
    // number that could not be read. zvtStatusInformationFault relies on this to name the field.
    auto stop = [&] {
        if (order) order->end = p;
        return fields;
    };
    while (p < end) {
        const int bmp = b[p];
        const std::optional<ZvtFieldSpec> spec = zvtFieldSpec(bmp);
        // Without a spec the field's length is unknown, so the start of the next field cannot be
        // found.
        if (!spec) break;
        qsizetype at = p + 1;  // first byte after the BMP number
        qsizetype length = 0;
        switch (spec->kind) {
        case ZvtFieldKind::sabit: length = spec->length; break;
        case ZvtFieldKind::llvar:
        case ZvtFieldKind::lllvar: {
            const int digits = spec->kind == ZvtFieldKind::llvar ? 2 : 3;
            // A break would leave just the switch and carry on with a length not yet read, hence
            // the return.
            if (at + digits > end) return stop();
            // Each length byte carries one decimal digit in its low four bits: F1 F2 gives 12, and
            // F0 F1 F5 in the three-digit form gives 15.
            for (int i = 0; i < digits; ++i) length = length * 10 + (b[at + i] & 0x0F);
            at += digits;
            break;
        }
        case ZvtFieldKind::tlv: {
            const auto ber = zvtBer(b, at, end);
            if (!ber) return stop();
            length = ber->first;
            at += ber->second;
            break;
        }
        }
        // Checked before anything is stored, so a cut field appears neither in the map nor in the
        // order list.
        if (at + length > end) break;
        fields[bmp] = data.mid(at, length);
        // Appends without clearing first, so the caller should pass a fresh ZvtFieldOrder.
        if (order) order->bmps.push_back(bmp);
        p = at + length;
    }
    return stop();
}

// Reads one level only: the value of a constructed entry is returned raw, and a caller that wants
// its contents passes that value in again.
std::vector<ZvtTlvEntry> zvtTlvEntries(const QByteArray& body, qsizetype* stoppedAt) {
    std::vector<ZvtTlvEntry> out;
    const auto* b = reinterpret_cast<const quint8*>(body.constData());
    const qsizetype end = body.size();
    qsizetype p = 0;
    auto stop = [&] {
        if (stoppedAt) *stoppedAt = p;
        return out;
    };
    while (p < end) {
        ZvtTlvEntry e;
        e.constructed = (b[p] & 0x20) != 0;
        quint32 tag = b[p];
        qsizetype q = p + 1;
        // A tag whose low five bits are all set goes on while bit 8 of the next bytes is set.
        if ((b[p] & 0x1F) == 0x1F) {
            do {
                // Stops when the tag bytes run out, or when a fifth byte would push the first one
                // out of the 32-bit tag. For 1F 81 07 the loop builds 1F8107 and ends at 07, whose
                // top bit is clear.
                if (q >= end || tag > 0xFFFFFF) return stop();
                tag = (tag << 8) | b[q];
            } while (b[q++] & 0x80);
        }
        const auto ber = zvtBer(b, q, end);
        // The value must end within the body. A cut entry is dropped whole, and p still points at
        // its tag.
        if (!ber || q + ber->second + ber->first > end) return stop();
        e.tag = tag;
        e.value = body.mid(q + ber->second, ber->first);
        out.push_back(std::move(e));
        // Even an entry with an empty value moves p by at least two bytes, so the loop comes to an
        // end.
        p = q + ber->second + ber->first;
    }
    return stop();
}

// The demand that the container end exactly with the data is what lets zvtPrintLineText tell a
// container from a stray 06 byte in the text. An empty container, 06 00, gives an empty body and
// not none.
std::optional<QByteArray> zvtTlvContainerAt(const QByteArray& data, qsizetype at) {
    if (at < 0 || at >= data.size() || quint8(data.at(at)) != 0x06) return std::nullopt;
    const auto* b = reinterpret_cast<const quint8*>(data.constData());
    const auto ber = zvtBer(b, at + 1, data.size());
    if (!ber || at + 1 + ber->second + ber->first != data.size()) return std::nullopt;
    return data.mid(at + 1 + ber->second);
}

// Leading zeros count towards the limit of 18 digits. Any 18-digit number fits in a qint64, so the
// multiplication cannot overflow.
std::optional<qint64> zvtBcdNumber(const QByteArray& bytes) {
    qint64 value = 0;
    int digits = 0;
    for (char c : bytes) {
        for (int nibble : {(quint8(c) >> 4) & 0x0F, quint8(c) & 0x0F}) {
            // Filler is passed over wherever it stands, and the digits around it close up: 12 3F
            // gives 123.
            if (nibble > 9) continue;
            // More digits than a 64-bit number holds is not a number a terminal sends.
            if (++digits > 18) return std::nullopt;
            value = value * 10 + nibble;
        }
    }
    // Keeps "no digits" apart from zero: FF FF gives none, while 00 gives 0.
    if (digits == 0) return std::nullopt;
    return value;
}

// Both character sets yield one character per byte, so the text is as long as the input.
QString zvtDecode(const QByteArray& bytes, TerminalCharset charset) {
    if (charset == TerminalCharset::latin1) return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // char may be signed; without the conversion, bytes from 80 up could turn negative and
        // index outside the table.
        const quint8 u = quint8(c);
        // The table starts at byte 80, so 81 reads entry 1, U+00FC.
        out.append(u < 0x80 ? QChar(u) : QChar(kCp437High[u - 0x80]));
    }
    return out;
}

// Trims the raw bytes before decoding and at the end only, so leading spaces survive.
QString zvtText(const QByteArray& bytes, TerminalCharset charset) {
    qsizetype n = bytes.size();
    while (n > 0 && (bytes.at(n - 1) == '\0' || bytes.at(n - 1) == ' ')) --n;
    return zvtDecode(bytes.left(n), charset);
}

// For the bytes 00 41 42 06 00, the attribute 00 is dropped, the empty container at the end is cut
// off and "AB" remains. If a container follows the attribute directly, the result is an empty text
// and not none.
std::optional<QString> zvtPrintLineText(const QByteArray& data, TerminalCharset charset) {
    if (data.size() < 2) return std::nullopt;
    QByteArray text = data.mid(1);
    // A terminal with TLV on puts a container after the text (the receipt type, say).
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A 06 that does not open a container reaching exactly to the end is kept as part of the
        // text. The byte comparison spares most positions the parse.
        if (quint8(text.at(i)) == 0x06 && zvtTlvContainerAt(text, i)) {
            text.truncate(i);
            break;
        }
    }
    return zvtDecode(text, charset);
}

QStringList zvtTextBlockLines(const QByteArray& data, TerminalCharset charset) {
    QStringList lines;
    const std::optional<QByteArray> body = zvtTlvContainerAt(data, 0);
    if (!body) return lines;
    for (const ZvtTlvEntry& e : zvtTlvEntries(*body)) {
        if (e.tag != 0x25) continue;
        // Decoded without trimming, so spaces used for alignment are kept.
        for (const ZvtTlvEntry& line : zvtTlvEntries(e.value))
            if (line.tag == 0x07) lines << zvtDecode(line.value, charset);
    }
    return lines;
}

namespace {

// Whether a TLV body is read to its end, the bodies of its constructed entries too.
bool zvtTlvWhole(const QByteArray& body) {
    // An empty body counts as whole. A nested value is shorter than the body around it, so the
    // recursion ends.
    qsizetype end = 0;
    const std::vector<ZvtTlvEntry> entries = zvtTlvEntries(body, &end);
    if (end != body.size()) return false;
    for (const ZvtTlvEntry& e : entries)
        if (e.constructed && !zvtTlvWhole(e.value)) return false;
    return true;
}

// Two hex digits in capitals: 4 gives "BMP 04" and 0x3C gives "BMP 3C".
QString zvtBmpName(int bmp) { return QStringLiteral("BMP %1").arg(bmp, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

std::optional<QString> zvtStatusInformationFault(const QByteArray& data) {
    ZvtFieldOrder order;
    const ZvtFields fields = parseBmpFields(data, &order);
    // Reading stops early either at an unknown number, which is accepted, or at a known field that
    // is cut or has a bad length, which is a fault. For 27 00 04 00 01 it stops at position 2,
    // because BMP 04 needs six bytes, and the fault names BMP 04.
    if (order.end < data.size()) {
        const int bmp = quint8(data.at(order.end));
        if (zvtFieldSpec(bmp)) return zvtBmpName(bmp) + QStringLiteral(" mesajın sonunu aşıyor");
    }
    const auto tlv = fields.find(0x06);
    if (tlv != fields.end() && !zvtTlvWhole(tlv->second)) return QStringLiteral("TLV kaydı mesajın sonunu aşıyor");
    // Checked last, so a cut message is reported as cut even if its result code is missing too. A
    // BMP 27 that stands behind an unknown field was not read and counts as missing here.
    if (!fields.contains(0x27)) return QStringLiteral("sonuç kodu (BMP 27) yok");
    return std::nullopt;
}

ZvtTurSonucu parseStatusInformation(const QByteArray& data, TerminalCharset charset) {
    const ZvtFields fields = parseBmpFields(data);
    // The pointer refers into `fields`, which stays unchanged until the function returns. Null
    // means the field was not in the message, and the matching member of the result then keeps its
    // default.
    auto field = [&fields](int bmp) -> const QByteArray* {
        const auto it = fields.find(bmp);
        return it == fields.end() ? nullptr : &it->second;
    };
    ZvtTurSonucu r;
    const QByteArray* code = field(0x27);
    // Converted to quint8 so that FF becomes 255 and not a negative number. A missing code yields
    // the "missing" result, so it cannot pass for a success.
    r.result = code && !code->isEmpty() ? zvtResultCode(quint8(code->at(0))) : zvtResultCode(std::nullopt);
    if (const QByteArray* f = field(0x04)) r.amount = zvtBcdNumber(*f);
    if (const QByteArray* f = field(0x49)) {
        // Set only if there are digits. Two BCD bytes hold at most 9999, so the narrowing to int
        // loses nothing.
        if (const std::optional<qint64> n = zvtBcdNumber(*f)) r.currency = int(*n);
    }
    if (const QByteArray* f = field(0x0B)) r.traceNumber = zvtBcdNumber(*f);
    if (const QByteArray* f = field(0x87)) r.receiptNumber = zvtBcdNumber(*f);
    // Kept as text, not as a number, so leading zeros survive: 00 12 34 56 gives "00123456".
    if (const QByteArray* f = field(0x29)) r.terminalId = QString::fromLatin1(f->toHex().toUpper());
    if (const QByteArray* f = field(0x8B)) r.cardName = zvtText(*f, charset);
    if (const QByteArray* f = field(0x3C)) {
        const QString text = zvtText(*f, charset).trimmed();
        // A field of nothing but blanks is treated as if it were absent.
        if (!text.isEmpty()) r.additionalText = text;
    }
    return r;
}

// ---------------------------------------------------------------- intermediate states

ZvtIntermediate zvtIntermediateInfo(int code) {
    // Subtracting 0x40 gives 1 to 29, which is below this range, so the function calls itself at
    // most once. For example, 0x4A becomes 10 and yields kartBekleniyor with removeCard set.
    if (code >= 0x41 && code <= 0x5D) {
        ZvtIntermediate base = zvtIntermediateInfo(code - 0x40);
        base.removeCard = true;
        return base;
    }
    switch (code) {
    // States listed without a second value leave removeCard at its default, false.
    case 0: return {ZvtAraDurum::onayBekleniyor};
    case 1:
    case 2:
    case 21:
    case 24: return {ZvtAraDurum::pinPad};
    case 3:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 16:
    case 18:
    case 19:
    case 20:
    case 25: return {ZvtAraDurum::sorun};
    case 10: return {ZvtAraDurum::kartBekleniyor};
    // The one base code that asks for the card's removal by itself; 0x4B therefore gives the same
    // result.
    case 11: return {ZvtAraDurum::kartCikar, true};
    case 22: return {ZvtAraDurum::limitYetersiz};
    case 29: return {ZvtAraDurum::reddedildi};
    // Takes in every code without a case, among them 0x0E, which zvtIntermediateCode returns for a
    // message without data.
    default: return {ZvtAraDurum::bekleniyor};
    }
}

// Drops the removeCard flag, so 0x4A and 10 look the same here; use zvtIntermediateInfo where the
// difference matters.
ZvtAraDurum zvtIntermediateStatus(int code) { return zvtIntermediateInfo(code).state; }

// The conversion to quint8 keeps codes from 0x80 up positive.
int zvtIntermediateCode(const ZvtApdu& apdu) { return apdu.data.isEmpty() ? 0x0E : quint8(apdu.data.at(0)); }

}  // namespace qw
