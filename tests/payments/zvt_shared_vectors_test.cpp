// The message vectors published by independent ZVT implementations, read at run time from the
// shared vector file beside the checkout (each with its repository, commit, path and test):
// every message is cut from its stream as the file says, and every field it lists reads the
// same through the program's message layer. Then the vectors that show where terminals behave
// otherwise than a literal reading of the messages expects.
#include "features/payments/terminal/terminal_config.h"
#include "features/payments/terminal/zvt_client.h"
#include "features/payments/terminal/zvt_messages.h"
#include "payments/zvt_test_support.h"

#include "support/source_dir.h"
#include <QFile>
#include <set>

namespace qw::test {
namespace {

// The vector file lives beside the repository, not in it: next to the checkout, or next to the
// folder of worktrees; QW_ZVT_VECTORS names another place.
const Json& sharedZvtVectors() {
    // Runs once, at the first call, and the result is shared by the tests of this program. The
    // callers keep pointers into it, so it must stay unchanged.
    static const Json vectors = [] {
        QStringList candidates = {qw::test::sourcePath(QStringLiteral("../shared/zvt/vectors.json")),
                                  qw::test::sourcePath(QStringLiteral("../../shared/zvt/vectors.json"))};
        // Put in front, so the named file wins; if it cannot be opened the usual places are still
        // tried.
        if (const QString env = qEnvironmentVariable("QW_ZVT_VECTORS"); !env.isEmpty()) candidates.prepend(env);
        for (const QString& path : candidates) {
            QFile f(path);
            // The first file that opens is used. If it is not valid JSON, parse() throws instead
            // of moving on to the next candidate.
            if (f.open(QIODevice::ReadOnly)) return Json::parse(f.readAll().toStdString());
        }
        // A null value is not an object, which is what the skip macro tests for.
        return Json();
    }();
    return vectors;
}

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper. It comes first in a test, before the vectors are indexed.
#define QW_NEED_SHARED_VECTORS()                                                                                       \
    if (!sharedZvtVectors().is_object()) GTEST_SKIP() << "no shared/zvt/vectors.json beside the checkout"

// Searches the list by id. The pointer leads into the static vectors and stays valid; an unknown
// id gives nullptr, so callers assert on it before they use it.
const Json* sharedVector(const std::string& id) {
    for (const Json& v : sharedZvtVectors()["vectors"])
        if (v["id"] == id) return &v;
    return nullptr;
}

std::string hexOf(const QByteArray& b) { return b.toHex().toUpper().toStdString(); }
// Two upper case digits after a lower case x, such as 0x05 or 0x9A. The texts are compared as
// strings, so the spelling matters.
std::string byteHex(quint8 b) { return "0x" + QByteArray(1, char(b)).toHex().toUpper().toStdString(); }
std::string tagHex(quint32 tag) {
    // Tags are written as whole bytes: 0x7 becomes "07" and 0x1F07 stays "1F07".
    QString t = QString::number(tag, 16).toUpper();
    if (t.size() % 2) t.prepend(QLatin1Char('0'));
    return t.toStdString();
}
// Gives one text for each entry in the order of the body, repeats included, as the comparison with
// the vector heeds the order.
Json tlvTags(const QByteArray& body) {
    Json tags = Json::array();
    for (const ZvtTlvEntry& e : zvtTlvEntries(body)) tags.push_back(tagHex(e.tag));
    return tags;
}
// Bytes that are not a BCD number give a JSON null, the same as a missing field. Callers that have
// to tell the two apart test for the field first and leave the key out.
Json bcdOrNull(const QByteArray* b) {
    if (!b) return nullptr;
    const std::optional<qint64> n = zvtBcdNumber(*b);
    return n ? Json(*n) : Json(nullptr);
}

// What the program reads of the fields a vector lists; a key it has no reading for is named in
// `unread` (and fails the test unless it is one the program has no use for).
class ZvtReading {
public:
    // Uses the key names of the vector file. Most keys are set only when the field was there, so a
    // field that was not read shows up as a missing key and not as a zero.
    Json got = Json::object();
    std::set<std::string> unread;

    // Reads the same data twice: parseBmpFields gives the raw values and their order,
    // parseStatusInformation the decoded ones. Fields with a decoded form come from the second, so
    // the vectors also test what the program really works with.
    void bmpFields(const QByteArray& data, TerminalCharset charset) {
        ZvtFieldOrder order;
        const ZvtFields f = parseBmpFields(data, &order);
        // The pointer leads into f, which outlives the uses below; a missing BMP gives nullptr.
        auto field = [&f](int bmp) -> const QByteArray* {
            const auto it = f.find(bmp);
            return it == f.end() ? nullptr : &it->second;
        };
        const ZvtTurSonucu r = parseStatusInformation(data, charset);
        // The value has to hold a byte before at(0) is called. The same holds for the other one
        // byte fields.
        if (const QByteArray* code = field(0x27); code && !code->isEmpty()) got["result_code"] = quint8(code->at(0));
        if (r.amount) got["amount"] = *r.amount;
        if (r.traceNumber) got["trace"] = *r.traceNumber;
        if (r.receiptNumber) got["receipt"] = *r.receiptNumber;
        if (r.currency) got["currency"] = *r.currency;
        if (r.terminalId) got["tid"] = r.terminalId->toStdString();
        if (r.cardName) got["card_name"] = r.cardName->toStdString();
        if (r.additionalText) got["additional_text"] = r.additionalText->toStdString();
        // Times, dates and card numbers are kept as hex text, since as numbers they would lose
        // leading zeros: 09 05 stays "0905".
        auto hexField = [&](const char* key, int bmp) {
            if (const QByteArray* v = field(bmp)) got[key] = hexOf(*v);
        };
        auto byteField = [&](const char* key, int bmp) {
            if (const QByteArray* v = field(bmp); v && !v->isEmpty()) got[key] = quint8(v->at(0));
        };
        auto textField = [&](const char* key, int bmp) {
            // Padding blanks at both ends are dropped before the comparison.
            if (const QByteArray* v = field(bmp)) got[key] = zvtText(*v, charset).trimmed().toStdString();
        };
        hexField("time", 0x0C);
        hexField("date", 0x0D);
        hexField("expiry", 0x0E);
        hexField("pan", 0x22);
        hexField("date_yymmdd", 0xAA);
        // For these three a value that is present but no number yields null, while an absent field
        // yields no key.
        if (const QByteArray* v = field(0x17)) got["card_seq"] = bcdOrNull(v);
        if (const QByteArray* v = field(0x88)) got["turnover"] = bcdOrNull(v);
        if (const QByteArray* v = field(0x37)) got["orig_trace"] = bcdOrNull(v);
        byteField("payment_type", 0x19);
        byteField("card_type", 0x8A);
        byteField("card_type_id", 0x8C);
        byteField("result_code_as", 0xA0);
        // The same byte as payment_type under a second name, since the vectors use both. The
        // comparison looks only at the keys a vector lists, so the other one does no harm.
        byteField("status_byte", 0x19);
        textField("vu", 0x2A);
        textField("aid", 0x3B);
        byteField("max_status_infos", 0x02);
        byteField("pump_nr", 0x05);
        if (const QByteArray* v = field(0x03); v && !v->isEmpty()) got["service_byte"] = byteHex(quint8(v->at(0)));
        if (const QByteArray* v = field(0x06)) {
            got["tlv_tags"] = tlvTags(*v);
            // The length of the TLV body alone, without the bytes that encode the length.
            got["tlv_len"] = v->size();
        }
        Json bmps = Json::array();
        Json pairs = Json::array();
        for (int bmp : order.bmps) {
            // Padded to two digits, so BMP 4 reads "04" and matches the vector's spelling.
            bmps.push_back(QStringLiteral("%1").arg(bmp, 2, 16, QLatin1Char('0')).toUpper().toStdString());
            pairs.push_back(Json::array({bmps.back(), hexOf(f.at(bmp))}));
        }
        // The BMPs in the order the parser recorded them, and beside them the same list with the
        // value kept for each.
        got["bmp_order"] = bmps;
        got["bmps"] = pairs;
        // Everything read, or where and why it stopped.
        if (order.end == data.size())
            got["stop"] = nullptr;
        else
            got["stop_at"] = order.end;
    }
};

// Goes through the wanted keys, so whatever the program reads beyond them is ignored. A fatal
// check in here ends this function but not the calling test, which goes on with the next message.
void expectFields(const Json& want, const Json& got, const std::set<std::string>& notRead, const std::string& id) {
    for (const auto& [key, value] : want.items()) {
        // Keys the program has no use for are passed over before the check for a missing reading.
        if (notRead.count(key)) continue;
        // These keys list a selection: each wanted line must occur somewhere, while further lines
        // and their order are left open. Comparing the whole arrays would fail on a receipt with
        // more lines.
        if (key == "lines_include" || key == "lines_latin1_include") {
            for (const Json& line : value) {
                bool found = false;
                for (const Json& l : got[key]) found = found || l == line;
                EXPECT_TRUE(found) << id << ": no line \"" << line.get<std::string>() << "\" among " << got[key].dump();
            }
            continue;
        }
        if (key == "config_flags") {
            // Arrays are equal only in the same order, so the flags have to come in the order of
            // configFlagBits.
            EXPECT_EQ(got[key], value) << id << " " << key;
            continue;
        }
        ASSERT_TRUE(got.contains(key)) << id << ": the program has no reading of \"" << key << "\"";
        EXPECT_EQ(got[key], value) << id << " " << key;
    }
}

// Bit meanings of the registration's config byte, as the vector file names them.
const std::vector<std::pair<std::string, int>>& configFlagBits() {
    // The order of this list is the order of the flags in the result. Bits without an entry here,
    // such as 0x40, are left out of the flags.
    static const std::vector<std::pair<std::string, int>> bits = {
        {"ecr-prints-payment-receipt", 0x02}, {"ecr-prints-admin-receipt", 0x04}, {"intermediate-status", 0x08},
        {"ecr-controls-payment", 0x10},       {"ecr-controls-admin", 0x20},       {"ecr-print-type:print-lines", 0x80}};
    return bits;
}

Json configFlags(int config) {
    Json flags = Json::array();
    // 0x9A is 0x80 + 0x10 + 0x08 + 0x02 and gives four flags; 0xBA has 0x20 as well and gives
    // "ecr-controls-admin" besides.
    for (const auto& [name, bit] : configFlagBits())
        if (config & bit) flags.push_back(name);
    return flags;
}

// The fields of one message of a vector, as the program reads them.
Json readMessage(const std::string& category, quint8 cls, quint8 ins, const QByteArray& d,
                 std::set<std::string>& notRead) {
    ZvtReading r;
    // An alias, so keys set here and keys set by bmpFields land in the same object. Where both
    // write a key, the later one stands.
    Json& got = r.got;
    if (category == "registration") {
        // The data starts with three bytes of BCD password, then the config byte, then two bytes
        // of currency, then BMP fields. The password is padded to six digits because the vectors
        // give it as text: 0 becomes "000000".
        if (const std::optional<qint64> pw = zvtBcdNumber(d.left(3)))
            got["password"] = QString::number(*pw).rightJustified(6, QLatin1Char('0')).toStdString();
        got["config"] = byteHex(quint8(d.at(3)));
        got["config_flags"] = configFlags(quint8(d.at(3)));
        // A registration may end after the config byte; without both currency bytes neither the
        // currency nor the fields after it are read.
        if (d.size() >= 6) {
            const QByteArray currency = d.mid(4, 2);
            got["currency"] = bcdOrNull(&currency);
            // The tail is read into an object of its own and three keys are copied. Read into got
            // directly, it would also add its own order and stop entries for a part of the
            // message.
            ZvtReading tail;
            tail.bmpFields(d.mid(6), TerminalCharset::cp437);
            for (const char* k : {"service_byte", "tlv_tags", "tlv_len"})
                if (tail.got.contains(k)) got[k] = tail.got[k];
        }
    } else if (category == "authorization" || category == "status-information" || category == "completion") {
        r.bmpFields(d, TerminalCharset::cp437);
        if (category == "authorization") {
            // The error text is compared word for word with the one in the vector.
            if (!got.contains("amount")) got["errors"] = Json::array({"authorization without BMP 04 amount"});
            // The published authorizations name their payment type in hex.
            if (got.contains("payment_type")) got["payment_type"] = byteHex(quint8(got["payment_type"].get<int>()));
        }
        if (category == "completion") {
            // The completion of a status enquiry is not BMP coded; the program never asks for one.
            notRead.insert({"sw_version", "terminal_status"});
        }
    } else if (category == "intermediate-status") {
        // The reading goes through the program's own function, so a message without data gets its
        // default code here too.
        got["code"] = zvtIntermediateCode(ZvtApdu{cls, ins, d});
        if (d.size() >= 2) got["timeout"] = quint8(d.at(1));
        Json texts = Json::array();
        // The container follows the code and the timeout byte, hence offset 2. The display lines
        // lie one level down: entries 07 inside an entry 24.
        if (const std::optional<QByteArray> body = zvtTlvContainerAt(d, 2))
            for (const ZvtTlvEntry& e : zvtTlvEntries(*body))
                if (e.tag == 0x24)
                    for (const ZvtTlvEntry& line : zvtTlvEntries(e.value))
                        if (line.tag == 0x07)
                            texts.push_back(zvtDecode(line.value, TerminalCharset::cp437).toStdString());
        // Set even when there are no lines, so a vector that expects an empty list finds the key.
        got["texts"] = texts;
    } else if (category == "abort-pt") {
        // The first byte is a bare result code with no BMP number before it; an empty abort gives
        // null. The fields start after it, and mid(1) of empty data is simply empty.
        got["result_code"] = d.isEmpty() ? Json(nullptr) : Json(quint8(d.at(0)));
        r.bmpFields(d.mid(1), TerminalCharset::cp437);
    } else if (category == "nack") {
        // A refusal carries its code in the instruction byte: 84 9C reads as 156.
        got["nack_code"] = ins;
    } else if (category == "ack") {
        got["ack"] = cls == 0x80;
    } else if (category == "print-line" || category == "framing") {
        // Framing vectors hold messages of several sorts, so the control bytes decide whether
        // there is a line to read.
        if (cls == 0x06 && ins == 0xD1) {
            if (!d.isEmpty()) {
                got["attribute"] = byteHex(quint8(d.at(0)));
                // The top bit of the attribute byte marks the last line.
                got["last_line"] = (quint8(d.at(0)) & 0x80) != 0;
            }
            // Both readings are stored, and the vector lists the one that fits its terminal. A
            // line that cannot be read counts as empty text.
            got["text_cp437"] = zvtPrintLineText(d, TerminalCharset::cp437).value_or(QString()).toStdString();
            got["text_latin1"] = zvtPrintLineText(d, TerminalCharset::latin1).value_or(QString()).toStdString();
            // Where the text ends is not known here, so each offset after the attribute byte is
            // tried and the first one at which a container can be read is taken.
            for (qsizetype i = 1; i < d.size(); ++i)
                if (const std::optional<QByteArray> body = zvtTlvContainerAt(d, i)) {
                    got["tlv_tags"] = tlvTags(*body);
                    break;
                }
        }
    } else if (category == "print-text-block") {
        if (const std::optional<QByteArray> body = zvtTlvContainerAt(d, 0)) {
            got["tlv_len"] = body->size();
            // The receipt type has a two byte tag; an entry without a value is passed over, as it
            // has no byte to read.
            for (const ZvtTlvEntry& e : zvtTlvEntries(*body))
                if (e.tag == 0x1F07 && !e.value.isEmpty()) got["receipt_type"] = quint8(e.value.at(0));
        }
        const QStringList lines = zvtTextBlockLines(d, TerminalCharset::cp437);
        got["line_count"] = lines.size();
        // Appending to a key that does not exist yet turns it into an array.
        for (const QString& l : lines) got["lines_include"].push_back(l.toStdString());
        for (const QString& l : zvtTextBlockLines(d, TerminalCharset::latin1))
            got["lines_latin1_include"].push_back(l.toStdString());
    }
    if (category == "status-information" || category == "framing") {
        // A frame whose data is no BMP field at all stops the reading at once.
        ZvtFieldOrder order;
        parseBmpFields(d, &order);
        // An error is reported only when the reading stopped at a BMP that has no specification; a
        // known BMP with a cut value stops it as well but is not named here. In 27 00 04 00 00 00
        // 00 12 50 FE 49 09 78 the text would be "BMP FE at offset 9: unknown BMP", counted from
        // the start of the data.
        if (order.end < d.size() && !zvtFieldSpec(quint8(d.at(order.end))))
            got["errors"] = Json::array(
                {QStringLiteral("BMP %1 at offset %2: unknown BMP")
                     .arg(QStringLiteral("%1").arg(quint8(d.at(order.end)), 2, 16, QLatin1Char('0')).toUpper())
                     .arg(order.end)
                     .toStdString()});
    }
    return got;
}

TEST(ZvtSharedVectors, EveryMessageIsCutAndReadAsPublished) {
    QW_NEED_SHARED_VECTORS();
    int read = 0;
    for (const Json& v : sharedZvtVectors()["vectors"]) {
        const std::string id = v["id"];
        const std::string category = v["category"];
        const QByteArray stream = zvtHex(v["hex"]);
        const Json& expect = v["expect"];
        ZvtFrameBuffer buffer;
        buffer.append(stream);
        std::vector<std::pair<ZvtApdu, int>> frames;  // message and its header size
        // Counts the bytes of the messages taken so far, which gives the place of the next header
        // in the stream. The message itself no longer tells which length form it arrived in.
        qsizetype consumed = 0;
        while (std::optional<ZvtApdu> a = buffer.nextApdu()) {
            const int header = quint8(stream.at(consumed + 2)) == 0xFF ? 5 : 3;
            // The data size has to be read before the message is moved into the list below.
            consumed += header + a->data.size();
            frames.emplace_back(std::move(*a), header);
        }
        const Json wantFrames = expect.value("frames", Json::array());
        // Fatal, because the loop further down indexes the wanted list by the position of the
        // message read.
        ASSERT_EQ(frames.size(), wantFrames.size()) << id;
        // What was taken out and what remains must add up to the stream, so no byte is dropped
        // silently.
        EXPECT_EQ(buffer.size(), stream.size() - consumed) << id;
        if (expect.contains("leftover")) {
            EXPECT_EQ(hexOf(stream.mid(consumed)), hexOf(zvtHex(expect["leftover"]))) << id;
        }
        if (expect.contains("incomplete")) {
            const Json& inc = expect["incomplete"];
            EXPECT_TRUE(frames.empty()) << id;
            // Works out the announced length from the bytes themselves. It stays unset while the
            // length bytes are incomplete: 04 0F FF 2C still lacks its last length byte, and with
            // 01 after it the length is 0x2C + 256 = 300.
            std::optional<qsizetype> declared;
            qsizetype header = 3;
            if (stream.size() >= 3 && quint8(stream.at(2)) != 0xFF) declared = quint8(stream.at(2));
            if (stream.size() >= 5 && quint8(stream.at(2)) == 0xFF) {
                declared = quint8(stream.at(3)) + 256 * qsizetype(quint8(stream.at(4)));
                header = 5;
            }
            EXPECT_EQ(inc["declared"].is_null() ? std::nullopt
                                                : std::optional<qsizetype>(inc["declared"].get<qsizetype>()),
                      declared)
                << id;
            // The number of data bytes that have arrived after the header, or 0 while the length
            // is still unknown.
            EXPECT_EQ(inc["have"].get<qsizetype>(), declared ? stream.size() - header : 0) << id;
        }
        for (size_t i = 0; i < frames.size(); ++i) {
            const ZvtApdu& a = frames[i].first;
            const Json& want = wantFrames[i];
            EXPECT_EQ(zvtHexText(a.encode().left(2)).toStdString(), want["ctrl"].get<std::string>()) << id;
            EXPECT_EQ(a.data.size(), want["data_len"].get<qsizetype>()) << id;
            if (want.contains("length_form")) {
                EXPECT_EQ(frames[i].second == 5 ? "extended" : "short", want["length_form"].get<std::string>()) << id;
            }
            // Starts empty for each message, so an exemption granted to one does not carry over to
            // the next.
            std::set<std::string> notRead;
            const Json got = readMessage(category, quint8(a.classByte), quint8(a.instructionByte), a.data, notRead);
            expectFields(want.value("decoded", Json::object()), got, notRead, id);
            if (want.contains("errors")) {
                EXPECT_EQ(got.value("errors", Json::array()), want["errors"]) << id;
            }
            ++read;
        }
        if (expect.contains("data_decoded")) {
            std::set<std::string> notRead;
            // These vectors also give the message data without its header, so class and
            // instruction are supplied here as 04 0F, those of a status information.
            const Json got = readMessage(category, 0x04, 0x0F, zvtHex(v["data_hex"]), notRead);
            expectFields(expect["data_decoded"], got, notRead, id);
        }
    }
    // Guards against a shortened vector file, with which the loop would pass after checking next
    // to nothing. The count covers the messages cut from streams, not the separately given data.
    EXPECT_GT(read, 50);
}

// ---------------------------------------------------------------- where terminals differ

TEST(ZvtSharedEvidence, ReceiptLinesAreAskedForWithThePrintTypeBit) {
    QW_NEED_SHARED_VECTORS();
    // The published registrations that take the receipt as print lines all set bit 0x80.
    for (const char* id : {"reg/ecrterm-default-0xBA", "reg/portalum-default-derived"}) {
        const Json* v = sharedVector(id);
        ASSERT_TRUE(v) << id;
        // Drops the three header bytes; the config byte is then at offset 3, behind the password.
        const QByteArray data = zvtHex((*v)["hex"]).mid(3);
        EXPECT_TRUE(quint8(data.at(3)) & 0x80) << id;
    }
    // Ours keeps its other settings and adds that bit; "the terminal prints" stays as it was.
    TerminalConfig lines;
    lines.receiptOnDevice = false;
    const QByteArray registration = zvtRegistrationApdu(lines.configByte(), 978, 0).encode();
    // The length 06 covers three password bytes, the config byte 9A and the currency 09 78.
    EXPECT_EQ(zvtHexText(registration), "06 00 06 00 00 00 9A 09 78");
    const Json flags = configFlags(lines.configByte());
    EXPECT_EQ(flags, Json::array({"ecr-prints-payment-receipt", "intermediate-status", "ecr-controls-payment",
                                  "ecr-print-type:print-lines"}));
    TerminalConfig prints;
    // 0x18 is 0x10 + 0x08: payment control and intermediate status, with neither a receipt bit nor
    // the print type bit.
    EXPECT_EQ(prints.configByte(), 0x18);
}

TEST(ZvtSharedEvidence, TextsReadInTheTerminalsCharacterSet) {
    QW_NEED_SHARED_VECTORS();
    // The first two rows expect the same text from two terminals with different character sets, so
    // a reading that ignored the set would fail one of them.
    struct Row {
        const char* id;
        TerminalCharset charset;
        const char* text;
    } rows[] = {{"print-line/ecrterm-cp437-default", TerminalCharset::cp437, "Test ä ö ü ß"},
                {"print-line/ecrterm-latin1-context", TerminalCharset::latin1, "Test ä ö ü ß"},
                {"print-line/portalum-with-tlv-suffix", TerminalCharset::latin1, "** HÄNDLERBELEG **"}};
    for (const Row& r : rows) {
        const Json* v = sharedVector(r.id);
        ASSERT_TRUE(v) << r.id;
        const QByteArray data = zvtHex((*v)["hex"]).mid(3);
        EXPECT_EQ(zvtPrintLineText(data, r.charset), QString::fromUtf8(r.text)) << r.id;
    }
    // A print block of a default terminal: "für" arrives as 66 81 72.
    const Json* block = sharedVector("textblock/portalum-cardholder-extended");
    ASSERT_TRUE(block);
    // This message has the long header, so its data starts at offset 5. No character set is
    // passed, which tests the default as well.
    const QStringList lines = zvtTextBlockLines(zvtHex((*block)["hex"]).mid(5));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("     für PORTALUM GmbH"))) << lines.join('|').toStdString();
    // A card name and additional text in CP437, and the same bytes for an ISO-8859-1 terminal.
    const QByteArray status = zvtHex(QStringLiteral("27 00 8B F0 F4 4B 84 73 65 3C F0 F0 F3 66 81 72"));
    EXPECT_EQ(parseStatusInformation(status).cardName, QString::fromUtf8("Käse"));
    EXPECT_EQ(parseStatusInformation(status).additionalText, QString::fromUtf8("für"));
    // In ISO-8859-1 the byte 84 is a control character and no letter, so it is kept as such.
    EXPECT_EQ(parseStatusInformation(status, TerminalCharset::latin1).cardName, QString::fromLatin1("K\x84se"));
}

TEST(ZvtSharedEvidence, FurtherFieldsNoLongerCutAStatusShort) {
    QW_NEED_SHARED_VECTORS();
    const Json* v = sharedVector("status/synthetic-bmp-AA");
    ASSERT_TRUE(v);
    // The currency, receipt number and card name are checked besides the amount, because a reading
    // that stopped early would lose what comes after the stop.
    const ZvtTurSonucu r = parseStatusInformation(zvtHex((*v)["hex"]).mid(3));
    EXPECT_EQ(r.result.kind, ZvtSonucTuru::basarili);
    EXPECT_EQ(r.amount, 1250);
    EXPECT_EQ(r.currency, 978);
    EXPECT_EQ(r.receiptNumber, 42);
    EXPECT_EQ(r.cardName, "VISA");
    // A BMP nobody knows still ends the reading, keeping what came before.
    const ZvtTurSonucu cut = parseStatusInformation(zvtHex(QStringLiteral("27 00 04 00 00 00 00 12 50 FE 49 09 78")));
    EXPECT_EQ(cut.amount, 1250);
    // The currency stands after the unknown FE, whose length cannot be known, so there is no
    // telling where the next field begins.
    EXPECT_FALSE(cut.currency);
}

TEST(ZvtSharedEvidence, PleaseWaitKeepsTheCommandWaiting) {
    QW_NEED_SHARED_VECTORS();
    const Json* v = sharedVector("nack/84-9C");
    ASSERT_TRUE(v);
    // The refusal 84 9C carries code 156, "please wait". It comes twice here, so the client has to
    // go on waiting more than once before the acknowledgement and the completion arrive.
    CannedTerminal terminal({zvtHex((*v)["hex"]), zvtHex((*v)["hex"]), zvtHex(QStringLiteral("80 00 00")),
                             zvtHex(QStringLiteral("06 0F 00"))});
    std::unique_ptr<ZvtClient> session = zvtSessionTo(terminal.port());
    // An empty failure text means that the registration went through.
    EXPECT_EQ(zvtFailureOf(session->registerTerminal(0x18, 0, 978)), QString());
    // Another refusal still refuses.
    CannedTerminal refusing({zvtHex(QStringLiteral("84 9C 00")), zvtHex(QStringLiteral("84 83 00"))});
    std::unique_ptr<ZvtClient> refused = zvtSessionTo(refusing.port());
    EXPECT_EQ(zvtFailureOf(refused->registerTerminal(0x18, 0, 978)), "ZvtHata(reddedildi: function not possible)");
}

TEST(ZvtSharedEvidence, IntermediateStatesOfTheRemoveCardRangeAndTheirOwnTexts) {
    QW_NEED_SHARED_VECTORS();
    const Json* card = sharedVector("inter/portalum-insert-card");
    ASSERT_TRUE(card);
    const QByteArray data = zvtHex((*card)["hex"]).mid(3);
    // The first data byte is the code 0x0A; without the offset the card need not be removed.
    EXPECT_EQ(zvtIntermediateInfo(quint8(data.at(0))), (ZvtIntermediate{ZvtAraDurum::kartBekleniyor, false}));
    // 0x4A is 0x0A + 0x40, the same state with the removal added. The next one, 0x4B, belongs to
    // code 11, which asks for the removal in either form.
    EXPECT_EQ(zvtIntermediateInfo(0x4A), (ZvtIntermediate{ZvtAraDurum::kartBekleniyor, true}));
    EXPECT_EQ(zvtIntermediateInfo(0x4B), (ZvtIntermediate{ZvtAraDurum::kartCikar, true}));
    EXPECT_EQ(zvtIntermediateInfo(0x16).state, ZvtAraDurum::limitYetersiz);
    EXPECT_EQ(zvtIntermediateInfo(0x1D).state, ZvtAraDurum::reddedildi);
    // The last code of the range, 0x1D + 0x40; 0x5E after it is read as plain waiting again.
    EXPECT_EQ(zvtIntermediateInfo(0x5D), (ZvtIntermediate{ZvtAraDurum::reddedildi, true}));
    EXPECT_EQ(zvtIntermediateInfo(0x5E).state, ZvtAraDurum::bekleniyor);
}

TEST(ZvtSharedEvidence, AnEmptyAbortInEachPhase) {
    QW_NEED_SHARED_VECTORS();
    const Json* v = sharedVector("abort-pt/portalum-empty");
    ASSERT_TRUE(v);
    const QByteArray abort = zvtHex((*v)["hex"]);
    // While a registration completes it is a refusal without a code.
    CannedTerminal registering({zvtHex(QStringLiteral("80 00 00")), abort});
    std::unique_ptr<ZvtClient> first = zvtSessionTo(registering.port());
    // "missing" is the text of a result without a code; none is made up for the registration.
    EXPECT_EQ(zvtFailureOf(first->registerTerminal(0x18, 0, 978)), "ZvtHata(reddedildi: missing)");
    // During a transaction it ends the payment as aborted.
    CannedTerminal paying({abort});
    std::unique_ptr<ZvtClient> second = zvtSessionTo(paying.port());
    const ZvtTurSonucu r = await(second->runTransaction({}));
    // The empty message carries no code, so the client supplies 108, the one for an abort. The
    // payment comes back as a result and not as a thrown error, and the caller can read it like
    // other outcomes.
    EXPECT_EQ(r.result.code, 108);
    EXPECT_EQ(r.result.kind, ZvtSonucTuru::iptal);
}

}  // namespace
}  // namespace qw::test
