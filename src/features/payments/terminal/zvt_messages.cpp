#include "features/payments/terminal/zvt_messages.h"

#include <array>

namespace qw {

namespace {

// The table of result codes beyond 0 and the host's range 1 to 99.
struct ZvtResultEntry {
    int code;
    ZvtSonucTuru kind;
    const char* text;
};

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
};

// BMP number to its spec; none for a number the table does not know.
struct ZvtFieldTable {
    std::array<std::optional<ZvtFieldSpec>, 256> specs;
    ZvtFieldTable() {
        auto fixed = [this](int bmp, int length) { specs[bmp] = ZvtFieldSpec{ZvtFieldKind::sabit, length}; };
        auto var = [this](int bmp, ZvtFieldKind kind) { specs[bmp] = ZvtFieldSpec{kind, 0}; };
        for (int bmp : {0x01, 0x02, 0x03, 0x05, 0x19, 0x27, 0x8A, 0x8C, 0xA0, 0xD3, 0xF0, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD})
            fixed(bmp, 1);
        for (int bmp : {0x0D, 0x0E, 0x17, 0x3A, 0x49, 0x87}) fixed(bmp, 2);
        for (int bmp : {0x0B, 0x0C, 0x37, 0x3D, 0x88}) fixed(bmp, 3);
        fixed(0x29, 4);
        fixed(0xBA, 5);
        fixed(0x04, 6);
        fixed(0x3B, 8);
        fixed(0x2A, 15);
        for (int bmp : {0x22, 0x23, 0x2D, 0x4C, 0x8B, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8})
            var(bmp, ZvtFieldKind::llvar);
        for (int bmp : {0x24, 0x2E, 0x3C, 0x60, 0x9A}) var(bmp, ZvtFieldKind::lllvar);
        var(0x06, ZvtFieldKind::tlv);
    }
};

const ZvtFieldTable& zvtFieldTable() {
    static const ZvtFieldTable table;
    return table;
}

}  // namespace

// ---------------------------------------------------------------- messages

void ZvtFrameBuffer::append(const QByteArray& bytes) {
    // Taken messages are dropped from the front only once they make up most of the buffer,
    // so a stream of small messages does not copy the rest after each one.
    if (start_ > 0 && start_ >= bytes_.size() / 2) {
        bytes_.remove(0, start_);
        start_ = 0;
    }
    bytes_.append(bytes);
}

std::optional<ZvtApdu> ZvtFrameBuffer::nextApdu() {
    const qsizetype have = bytes_.size() - start_;
    if (have < 3) return std::nullopt;
    const auto* b = reinterpret_cast<const quint8*>(bytes_.constData()) + start_;
    qsizetype header = 3;
    qsizetype length = b[2];
    if (b[2] == 0xFF) {
        if (have < 5) return std::nullopt;
        length = qsizetype(b[3]) + 256 * qsizetype(b[4]);
        header = 5;
    }
    if (have < header + length) return std::nullopt;
    ZvtApdu apdu;
    apdu.classByte = b[0];
    apdu.instructionByte = b[1];
    apdu.data = bytes_.mid(start_ + header, length);
    start_ += header + length;
    if (start_ == bytes_.size()) clear();
    return apdu;
}

void ZvtFrameBuffer::clear() {
    bytes_.clear();
    start_ = 0;
}

ZvtArgumentError::ZvtArgumentError(QString name, QString message)
    : AppException(QStringLiteral("Invalid argument (") + name + QStringLiteral("): ") + message),
      name_(std::move(name)),
      message_(std::move(message)) {}

QByteArray bcdEncode(qint64 value, int n) {
    if (value < 0) throw ZvtArgumentError(QStringLiteral("deger"), QStringLiteral("BCD negatif olamaz"));
    const QString digits = QString::number(value);
    if (digits.size() > 2 * n)
        throw ZvtArgumentError(QStringLiteral("deger"), QString::number(n) +
                                                            QStringLiteral(" bayta sığmıyor (en fazla ") +
                                                            QString::number(2 * n) + QStringLiteral(" hane)"));
    const QString padded = digits.rightJustified(2 * n, QLatin1Char('0'));
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i) {
        const int hi = padded.at(2 * i).digitValue();
        const int lo = padded.at(2 * i + 1).digitValue();
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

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

QByteArray zvtTlvContainer(const QList<QByteArray>& entries) {
    QByteArray body;
    for (const QByteArray& e : entries) body.append(e);
    QByteArray out;
    out.append(char(0x06));
    out.append(zvtBerLength(body.size()));
    out.append(body);
    return out;
}

ZvtApdu zvtRegistrationApdu(int configByte, std::optional<int> currency, qint64 password,
                            const QList<QByteArray>& entries) {
    ZvtApdu apdu{0x06, 0x00, {}};
    apdu.data.append(bcdEncode(password, 3));
    apdu.data.append(char(configByte & 0xFF));
    if (currency || !entries.isEmpty()) apdu.data.append(bcdEncode(currency.value_or(978), 2));
    if (!entries.isEmpty()) apdu.data.append(zvtTlvContainer(entries));
    return apdu;
}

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
    if (!code) return {-1, ZvtSonucTuru::teknik, QStringLiteral("missing")};
    const int c = *code;
    if (c == 0) return {0, ZvtSonucTuru::basarili, QStringLiteral("ok")};
    if (c >= 1 && c <= 99)
        return {c, ZvtSonucTuru::reddedildi, QStringLiteral("host declined (") + QString::number(c) + QLatin1Char(')')};
    for (const ZvtResultEntry& e : kZvtResults)
        if (e.code == c) return {c, e.kind, QString::fromLatin1(e.text)};
    return {c, ZvtSonucTuru::teknik, QStringLiteral("unknown (") + QString::number(c) + QLatin1Char(')')};
}

// ---------------------------------------------------------------- fields

std::optional<ZvtFieldSpec> zvtFieldSpec(int bmp) {
    if (bmp < 0 || bmp > 255) return std::nullopt;
    return zvtFieldTable().specs[bmp];
}

ZvtFields parseBmpFields(const QByteArray& data) {
    ZvtFields fields;
    const auto* b = reinterpret_cast<const quint8*>(data.constData());
    const qsizetype end = data.size();
    qsizetype p = 0;
    while (p < end) {
        const int bmp = b[p];
        const std::optional<ZvtFieldSpec> spec = zvtFieldSpec(bmp);
        if (!spec) break;
        qsizetype at = p + 1;  // first byte after the BMP number
        qsizetype length = 0;
        switch (spec->kind) {
        case ZvtFieldKind::sabit: length = spec->length; break;
        case ZvtFieldKind::llvar:
        case ZvtFieldKind::lllvar: {
            const int digits = spec->kind == ZvtFieldKind::llvar ? 2 : 3;
            if (at + digits > end) return fields;
            for (int i = 0; i < digits; ++i) length = length * 10 + (b[at + i] & 0x0F);
            at += digits;
            break;
        }
        case ZvtFieldKind::tlv: {
            if (at >= end) return fields;
            const quint8 first = b[at];
            if (first < 0x80) {
                length = first;
                at += 1;
            } else if (first == 0x81) {
                if (at + 2 > end) return fields;
                length = b[at + 1];
                at += 2;
            } else if (first == 0x82) {
                if (at + 3 > end) return fields;
                length = qsizetype(b[at + 1]) * 256 + b[at + 2];
                at += 3;
            } else {
                return fields;
            }
            break;
        }
        }
        if (at + length > end) break;
        fields[bmp] = data.mid(at, length);
        p = at + length;
    }
    return fields;
}

std::optional<qint64> zvtBcdNumber(const QByteArray& bytes) {
    qint64 value = 0;
    int digits = 0;
    for (char c : bytes) {
        for (int nibble : {(quint8(c) >> 4) & 0x0F, quint8(c) & 0x0F}) {
            if (nibble > 9) continue;
            // More digits than a 64-bit number holds is not a number a terminal sends.
            if (++digits > 18) return std::nullopt;
            value = value * 10 + nibble;
        }
    }
    if (digits == 0) return std::nullopt;
    return value;
}

QString zvtText(const QByteArray& bytes) {
    qsizetype n = bytes.size();
    while (n > 0 && (bytes.at(n - 1) == '\0' || bytes.at(n - 1) == ' ')) --n;
    return QString::fromLatin1(bytes.constData(), n);
}

ZvtTurSonucu parseStatusInformation(const QByteArray& data) {
    const ZvtFields fields = parseBmpFields(data);
    auto field = [&fields](int bmp) -> const QByteArray* {
        const auto it = fields.find(bmp);
        return it == fields.end() ? nullptr : &it->second;
    };
    ZvtTurSonucu r;
    const QByteArray* code = field(0x27);
    r.result = code && !code->isEmpty() ? zvtResultCode(quint8(code->at(0))) : zvtResultCode(std::nullopt);
    if (const QByteArray* f = field(0x04)) r.amount = zvtBcdNumber(*f);
    if (const QByteArray* f = field(0x49)) {
        if (const std::optional<qint64> n = zvtBcdNumber(*f)) r.currency = int(*n);
    }
    if (const QByteArray* f = field(0x0B)) r.traceNumber = zvtBcdNumber(*f);
    if (const QByteArray* f = field(0x87)) r.receiptNumber = zvtBcdNumber(*f);
    if (const QByteArray* f = field(0x29)) r.terminalId = QString::fromLatin1(f->toHex().toUpper());
    if (const QByteArray* f = field(0x8B)) r.cardName = zvtText(*f);
    if (const QByteArray* f = field(0x3C)) {
        const QString text = zvtText(*f).trimmed();
        if (!text.isEmpty()) r.additionalText = text;
    }
    return r;
}

// ---------------------------------------------------------------- intermediate states

ZvtAraDurum zvtIntermediateStatus(int code) {
    switch (code) {
    case 0: return ZvtAraDurum::onayBekleniyor;
    case 1:
    case 2:
    case 21:
    case 24: return ZvtAraDurum::pinPad;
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
    case 25: return ZvtAraDurum::sorun;
    case 10: return ZvtAraDurum::kartBekleniyor;
    case 11: return ZvtAraDurum::kartCikar;
    default: return ZvtAraDurum::bekleniyor;
    }
}

int zvtIntermediateCode(const ZvtApdu& apdu) { return apdu.data.isEmpty() ? 0x0E : quint8(apdu.data.at(0)); }

}  // namespace qw
