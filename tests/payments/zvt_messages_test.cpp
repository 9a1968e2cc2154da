// The ZVT byte level against the vector file (our own examples and vectors of independent
// implementations), chopped streams and random bytes.
#include "features/payments/terminal/zvt_messages.h"
#include "payments/zvt_test_support.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace qw::test {
namespace {

// Labels a failure with the name and origin of its case. A case that lacks either key still gets a
// label, because value() falls back to an empty string instead of throwing.
std::string zvtCaseName(const Json& v) {
    return v.value("name", std::string()) + " [" + v.value("source", std::string()) + "]";
}

TEST(ZvtVectors, FileIsThereWithEverySection) {
    const Json& v = zvtVectors();
    // This has to stop the test, since value() on a Json that is not an object throws.
    ASSERT_TRUE(v.is_object()) << "tests/payments/zvt_vectors.json is missing or not JSON";
    // The vector tests below loop over these sections, and a loop over an empty array would pass
    // without checking a thing. This test makes a missing or emptied section visible.
    for (const char* section : {"builders", "lengths", "bcd", "tlv", "frames", "status", "sessions"})
        EXPECT_FALSE(v.value(section, Json::array()).empty()) << section;
}

TEST(ZvtVectors, BuildersGiveTheBytes) {
    for (const Json& c : zvtVectors()["builders"]) {
        const std::string kind = c["kind"];
        ZvtApdu apdu;
        if (kind == "registration") {
            // A case without a currency is passed on as nullopt, which is not the same as a
            // currency of 0.
            const std::optional<int> currency =
                c.contains("currency") ? std::optional<int>(c["currency"].get<int>()) : std::nullopt;
            apdu = zvtRegistrationApdu(c["config"].get<int>(), currency, c["password"].get<qint64>());
        } else if (kind == "authorization") {
            apdu = zvtAuthorizationApdu(c["currency"].get<int>(), c["amount"].get<qint64>());
        } else if (kind == "logoff") {
            apdu = zvtLogOffApdu();
        } else if (kind == "abort") {
            apdu = zvtAbortApdu();
        } else {
            // Kinds not named above fall through to the acknowledgement, so a new kind in the
            // vector file needs its own branch or its bytes are compared with those of an ack.
            apdu = zvtAckApdu();
        }
        EXPECT_EQ(zvtHexText(apdu.encode()), zvtHexText(zvtHex(c["hex"]))) << zvtCaseName(c);
    }
}

TEST(ZvtVectors, LengthsOneByteUpTo254ThenLongForm) {
    for (const Json& c : zvtVectors()["lengths"]) {
        const int n = c["data_bytes"];
        const ZvtApdu apdu{0x06, 0xD3, QByteArray(n, 'x')};
        const QByteArray bytes = apdu.encode();
        // The vector's header holds just the length bytes; class and instruction are skipped by
        // the mid(2) below. For 300 data bytes it is FF 2C 01, low byte first (0x2C + 256 * 1),
        // and the whole message takes 2 + 3 + 300 = 305 bytes.
        const QByteArray header = zvtHex(c["header_hex"]);
        EXPECT_EQ(zvtHexText(bytes.mid(2, header.size())), zvtHexText(header)) << n;
        EXPECT_EQ(bytes.size(), 2 + header.size() + n);
        // The same bytes go back through the stream reader, so writer and reader have to agree on
        // the length form. An empty buffer afterwards shows that the header was counted exactly.
        ZvtFrameBuffer buffer;
        buffer.append(bytes);
        const std::optional<ZvtApdu> back = buffer.nextApdu();
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, apdu);
        EXPECT_EQ(buffer.size(), 0);
    }
}

TEST(ZvtVectors, BcdPacksDigitsOrRefuses) {
    for (const Json& c : zvtVectors()["bcd"]) {
        const qint64 value = c["value"];
        const int bytes = c["bytes"];
        if (c.contains("error")) {
            try {
                // The call has to throw; the line after it runs only when the value was packed
                // after all.
                bcdEncode(value, bytes);
                ADD_FAILURE() << value << " into " << bytes << " bytes did not fail";
            } catch (const ZvtArgumentError& e) {
                EXPECT_EQ(e.name(), "deger");
                EXPECT_EQ(e.message().toStdString(), c["error"].get<std::string>());
            }
            // A refused value has no bytes to compare, so the checks below do not apply to it.
            continue;
        }
        EXPECT_EQ(zvtHexText(bcdEncode(value, bytes)), zvtHexText(zvtHex(c["hex"]))) << value;
        // Reads the expected bytes back to the number, for example 00 00 00 00 12 50 to 1250, so
        // the two directions are held to the same vector.
        EXPECT_EQ(zvtBcdNumber(zvtHex(c["hex"])), value);
    }
}

TEST(ZvtVectors, TlvContainerLengthForms) {
    for (const Json& c : zvtVectors()["tlv"]) {
        const int n = c["body_bytes"];
        // Two entries, to show they are joined into one body.
        const QByteArray first(n / 2, 'a');
        // Takes the rest after the halving, so odd sizes add up too: 5 bytes become 2 and 3, and 1
        // byte becomes 0 and 1. The different letters show a swapped order.
        const QByteArray second(n - n / 2, 'b');
        const QByteArray container = zvtTlvContainer({first, second});
        const QByteArray prefix = zvtHex(c["prefix_hex"]);
        // The prefix is whatever precedes the joined body, so its size comes from the vector. The
        // next check compares everything after it, which also rules out trailing bytes.
        EXPECT_EQ(zvtHexText(container.left(prefix.size())), zvtHexText(prefix)) << n;
        EXPECT_EQ(container.mid(prefix.size()), first + second) << n;
    }
}

TEST(ZvtVectors, StreamsCutIntoMessages) {
    for (const Json& c : zvtVectors()["frames"]) {
        ZvtFrameBuffer buffer;
        buffer.append(zvtHex(c["stream"]));
        // Class, instruction and data of each message, as "cc ii | data".
        std::vector<std::string> got;
        // The loop ends when no complete message is left; the bytes of an unfinished one stay in
        // the buffer and are checked as the leftover.
        while (std::optional<ZvtApdu> a = buffer.nextApdu())
            got.push_back(zvtHexText(a->encode().left(2)).toStdString() + " | " + zvtHexText(a->data).toStdString());
        std::vector<std::string> want;
        for (const Json& f : c["frames"]) {
            const QByteArray raw = zvtHex(f);
            // A third byte of FF announces two more length bytes, so the data starts at offset 5
            // instead of 3. Just class, instruction and data are compared, because encode()
            // chooses its own length form and the stream may have used the other one.
            const int header = quint8(raw.at(2)) == 0xFF ? 5 : 3;
            want.push_back(zvtHexText(raw.left(2)).toStdString() + " | " + zvtHexText(raw.mid(header)).toStdString());
        }
        EXPECT_EQ(got, want) << zvtCaseName(c);
        EXPECT_EQ(buffer.size(), zvtHex(c["leftover"]).size()) << zvtCaseName(c);
    }
}

TEST(ZvtVectors, StatusInformationFields) {
    for (const Json& c : zvtVectors()["status"]) {
        const ZvtTurSonucu r = parseStatusInformation(zvtHex(c["data"]));
        const Json& e = c["expect"];
        const std::string name = zvtCaseName(c);
        // The expectation has three cases: a key left out is not checked, a null demands that the
        // field is absent, and a number has to match. A field read as 0 therefore does not pass
        // for a missing one.
        auto number = [&](const char* key, const std::optional<qint64>& got) {
            if (!e.contains(key)) return;
            if (e[key].is_null())
                EXPECT_FALSE(got) << name << " " << key;
            else
                EXPECT_EQ(got, e[key].get<qint64>()) << name << " " << key;
        };
        // Same three cases as for numbers. An absent text is compared as "<absent>", so the
        // failure message tells it apart from an empty one.
        auto text = [&](const char* key, const std::optional<QString>& got) {
            if (!e.contains(key)) return;
            if (e[key].is_null())
                EXPECT_FALSE(got) << name << " " << key;
            else
                EXPECT_EQ(got.value_or(QStringLiteral("<absent>")).toStdString(), e[key].get<std::string>())
                    << name << " " << key;
        };
        if (e.contains("code")) {
            EXPECT_EQ(r.result.code, e["code"].get<int>()) << name;
        }
        if (e.contains("kind")) {
            EXPECT_EQ(memberName(r.result.kind).toStdString(), e["kind"].get<std::string>()) << name;
        }
        if (e.contains("text")) {
            EXPECT_EQ(r.result.text.toStdString(), e["text"].get<std::string>()) << name;
        }
        number("amount", r.amount);
        number("trace", r.traceNumber);
        number("receipt", r.receiptNumber);
        // Widened to the type the lambda takes while an absent currency stays absent;
        // dereferencing without the test would be undefined.
        number("currency", r.currency ? std::optional<qint64>(*r.currency) : std::nullopt);
        text("tid", r.terminalId);
        text("card", r.cardName);
        text("extra", r.additionalText);
    }
}

TEST(ZvtResultCodes, RulesAndTable) {
    // The wanted code stands apart from the given one because a missing code is reported as -1.
    struct Case {
        std::optional<int> code;
        int wantCode;
        ZvtSonucTuru kind;
        const char* text;
    };
    // The rows cover both sides of the host range: 1, 5 and 99 are refusals with the number in the
    // text, and 100 has a text of its own. 105 and 109 have none and become "unknown (n)" of kind
    // teknik, so an unlisted code is not mistaken for a refusal.
    const Case cases[] = {
        {std::nullopt, -1, ZvtSonucTuru::teknik, "missing"},
        {0, 0, ZvtSonucTuru::basarili, "ok"},
        {1, 1, ZvtSonucTuru::reddedildi, "host declined (1)"},
        {5, 5, ZvtSonucTuru::reddedildi, "host declined (5)"},
        {99, 99, ZvtSonucTuru::reddedildi, "host declined (99)"},
        {100, 100, ZvtSonucTuru::teknik, "card not readable"},
        {103, 103, ZvtSonucTuru::reddedildi, "function not permitted (ec)"},
        {105, 105, ZvtSonucTuru::teknik, "unknown (105)"},
        {108, 108, ZvtSonucTuru::iptal, "abort via timeout or abort-key"},
        {111, 111, ZvtSonucTuru::paraBirimi, "wrong currency"},
        {113, 113, ZvtSonucTuru::reddedildi, "credit not sufficient"},
        {156, 156, ZvtSonucTuru::teknik, "please wait"},
        {110, 110, ZvtSonucTuru::reddedildi, "card in blocked-list"},
        {205, 205, ZvtSonucTuru::reddedildi, "cashback not possible"},
        {227, 227, ZvtSonucTuru::teknik, "shutter closed"},
        {109, 109, ZvtSonucTuru::teknik, "unknown (109)"},
        {198, 198, ZvtSonucTuru::paraBirimi, "currency not applicable"},
        {203, 203, ZvtSonucTuru::paraBirimi, "function only allowed in EUR"},
        {240, 240, ZvtSonucTuru::teknik, "open end-of-day batch present"},
        {255, 255, ZvtSonucTuru::teknik, "system error"},
    };
    for (const Case& c : cases) {
        const ZvtResultCode r = zvtResultCode(c.code);
        EXPECT_EQ(r.code, c.wantCode);
        EXPECT_EQ(r.kind, c.kind) << c.wantCode;
        EXPECT_EQ(r.text, QString::fromUtf8(c.text));
    }
}

TEST(ZvtIntermediate, EveryCodeHasItsState) {
    // Codes with a state of their own. The two tables share no code, so the order in which base()
    // looks them up does not matter.
    const std::map<int, ZvtAraDurum> named = {
        {0, ZvtAraDurum::onayBekleniyor}, {1, ZvtAraDurum::pinPad},         {2, ZvtAraDurum::pinPad},
        {21, ZvtAraDurum::pinPad},        {24, ZvtAraDurum::pinPad},        {10, ZvtAraDurum::kartBekleniyor},
        {11, ZvtAraDurum::kartCikar},     {22, ZvtAraDurum::limitYetersiz}, {29, ZvtAraDurum::reddedildi},
    };
    const std::set<int> problems = {3, 7, 8, 9, 12, 13, 16, 18, 19, 20, 25};
    // The expected state of a code after the 0x40 offset is taken off; a code in neither table is
    // plain waiting.
    auto base = [&](int code) {
        ZvtAraDurum want = ZvtAraDurum::bekleniyor;
        if (named.count(code)) want = named.at(code);
        if (problems.count(code)) want = ZvtAraDurum::sorun;
        return want;
    };
    for (int code = 0; code < 256; ++code) {
        const ZvtIntermediate info = zvtIntermediateInfo(code);
        // 0x41 to 0x5D repeat 0x01 to 0x1D with the card to be removed.
        const bool again = code >= 0x41 && code <= 0x5D;
        // For example 0x4A is looked up as 0x0A and gives kartBekleniyor with removeCard set. 0x40
        // and 0x5E lie just outside the range, are looked up as they are and give bekleniyor.
        EXPECT_EQ(info.state, base(again ? code - 0x40 : code)) << code;
        // Code 11 asks for the card to be removed by itself, without the offset.
        EXPECT_EQ(info.removeCard, again || code == 11) << code;
        EXPECT_EQ(zvtIntermediateStatus(code), info.state) << code;
    }
    // A message without data reads as 0x0E, which is in neither table and so means waiting. With
    // data the first byte is the code and the rest is ignored here.
    EXPECT_EQ(zvtIntermediateCode(ZvtApdu{0x04, 0xFF, {}}), 0x0E);
    EXPECT_EQ(zvtIntermediateCode(ZvtApdu{0x04, 0xFF, zvtHex(QStringLiteral("0A 01"))}), 0x0A);
}

TEST(ZvtTextForms, MessageResultAndError) {
    EXPECT_EQ(ZvtApdu({0x84, 0x9C, {}}).toString(), "ZvtApdu(84 9c, 0 bayt)");
    EXPECT_EQ(ZvtApdu({0x06, 0x1E, QByteArray(1, 0x6C)}).toString(), "ZvtApdu(06 1e, 1 bayt)");
    ZvtTurSonucu r;
    r.result = zvtResultCode(0);
    r.amount = 1250;
    // A trace number that was not set is printed as null, not left out.
    EXPECT_EQ(r.toString(), "ZvtTurSonucu(basarili/ok, tutar=1250, iz=null)");
    EXPECT_EQ(ZvtHata(ZvtHataTuru::zamanAsimi, QStringLiteral("8 sn")).toString(), "ZvtHata(zamanAsimi: 8 sn)");
    // Without a detail the colon is dropped as well.
    EXPECT_EQ(ZvtHata(ZvtHataTuru::baglantiKesildi).toString(), "ZvtHata(baglantiKesildi)");
}

TEST(ZvtFields, TlvValuesAndTheirLengthForms) {
    struct Case {
        const char* data;
        std::optional<int> length;  // of the TLV value kept under BMP 06; none: not kept
        bool laterFieldKept;
    };
    const QByteArray body300(300, '\x01');
    // The trailing 27 00 shows whether reading went on at the right byte after the TLV value. A
    // length below 0x80 stands for itself, 81 is followed by one length byte and 82 by two, so the
    // first three rows all describe the two bytes AA BB.
    const Case cases[] = {
        {"06 02 AA BB 27 00", 2, true},
        {"06 81 02 AA BB 27 00", 2, true},
        {"06 82 00 02 AA BB 27 00", 2, true},
        {"06 83 00 00 02 AA BB 27 00", std::nullopt, false},  // no such BER form: the reading ends
        {"06 81", std::nullopt, false},                       // length byte missing at the end
        {"06 05 AA BB", std::nullopt, false},                 // value runs past the end
    };
    for (const Case& c : cases) {
        const ZvtFields f = parseBmpFields(zvtHex(QString::fromLatin1(c.data)));
        EXPECT_EQ(f.count(0x06) ? std::optional<int>(int(f.at(0x06).size())) : std::nullopt, c.length) << c.data;
        EXPECT_EQ(f.count(0x27) == 1, c.laterFieldKept) << c.data;
    }
    // 82 01 2C is 1 * 256 + 44 = 300, high byte first, the opposite of the order in a message
    // header.
    const ZvtFields big = parseBmpFields(QByteArray::fromHex("0682012C") + body300);
    ASSERT_EQ(big.count(0x06), 1u);
    EXPECT_EQ(big.at(0x06), body300);
    // A repeated BMP replaces the earlier value.
    EXPECT_EQ(parseBmpFields(zvtHex(QStringLiteral("27 05 27 00"))).at(0x27), QByteArray(1, '\0'));
}

// One approved payment as a terminal writes it, in the order it arrives.
QByteArray zvtRecordedDialogue() {
    QByteArray d;
    // Ten short messages; the 400 byte one appended after them makes eleven.
    for (const char* frame :
         {"80 00 00", "06 0F 0A 19 00 29 52 50 01 23 49 09 78", "80 00 00", "04 FF 01 0A", "04 FF 01 01", "04 FF 00",
          "04 0F 1C 27 00 04 00 00 00 00 12 50 0B 00 47 11 29 52 50 01 23 49 09 78 87 00 42 8B F0 F1 41",
          "06 D1 05 00 54 45 53 54", "06 0F 00", "80 00 00"})
        d += zvtHex(QString::fromLatin1(frame));
    // 400 bytes do not fit the one byte length, so this message gets the header 06 D3 FF 90 01 and
    // a cut can also fall between its length bytes.
    d += ZvtApdu({0x06, 0xD3, QByteArray(400, '\x07')}).encode();
    return d;
}

// Feeds the stream in pieces that end at the given offsets and takes out what is complete after
// each piece. The cuts have to be ascending, because a piece starts where the last one ended; a
// repeated cut just appends an empty piece. With no cuts the whole stream goes in at once.
QList<ZvtApdu> zvtDecodeChunks(const QByteArray& stream, const std::vector<qsizetype>& cuts) {
    ZvtFrameBuffer buffer;
    QList<ZvtApdu> out;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        buffer.append(stream.mid(from, cut - from));
        from = cut;
        while (std::optional<ZvtApdu> a = buffer.nextApdu()) out << *a;
    }
    buffer.append(stream.mid(from));
    while (std::optional<ZvtApdu> a = buffer.nextApdu()) out << *a;
    // The stream must end on a message boundary, or this check fails.
    EXPECT_EQ(buffer.size(), 0);
    return out;
}

TEST(ZvtFrameBufferChunks, ARecordedDialogueCutAnywhereDecodesTheSame) {
    const QByteArray stream = zvtRecordedDialogue();
    const QList<ZvtApdu> whole = zvtDecodeChunks(stream, {});
    // The uncut reading is the reference for the others, so it is checked by itself first;
    // otherwise two equally wrong readings would agree.
    ASSERT_EQ(whole.size(), 11);
    EXPECT_TRUE(whole.back().is(0x06, 0xD3));
    EXPECT_EQ(whole.back().data.size(), 400);
    std::vector<qsizetype> everyByte;
    // Offsets 1 to size - 1 feed one byte at a time, the last byte through the append after the
    // loop.
    for (qsizetype i = 1; i < stream.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(zvtDecodeChunks(stream, everyByte), whole);
    // The fixed seed repeats the same cuts on the next run, so the round number in a failure is
    // enough to find it again.
    std::mt19937 rng(46);
    for (int round = 0; round < 300; ++round) {
        std::uniform_int_distribution<int> count(1, 12);
        std::uniform_int_distribution<qsizetype> at(1, stream.size() - 1);
        std::vector<qsizetype> cuts(size_t(count(rng)));
        for (qsizetype& c : cuts) c = at(rng);
        // Random offsets come unordered and may repeat; zvtDecodeChunks needs them ascending.
        std::sort(cuts.begin(), cuts.end());
        ASSERT_EQ(zvtDecodeChunks(stream, cuts), whole) << "round " << round;
    }
}

TEST(ZvtRandomBytes, NeverThrowAndKeepTheirWord) {
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> byte(0, 255);
    // Includes the empty input and sizes above 254.
    std::uniform_int_distribution<int> size(0, 600);
    for (int round = 0; round < 4000; ++round) {
        QByteArray data(size(rng), '\0');
        for (char& c : data) c = char(byte(rng));
        ZvtFields fields;
        EXPECT_NO_THROW(fields = parseBmpFields(data));
        // Every value kept lies inside the data.
        for (const auto& [bmp, value] : fields) EXPECT_LE(value.size(), data.size());
        EXPECT_NO_THROW(parseStatusInformation(data));
        ZvtFrameBuffer buffer;
        EXPECT_NO_THROW({
            buffer.append(data);
            while (buffer.nextApdu()) {}
        });
        // Once the complete messages are taken out, the rest can be no longer than one unfinished
        // message, so random input does not make the buffer grow without bound.
        EXPECT_LE(buffer.size(), ZvtFrameBuffer::kLargestMessage);
    }
}

}  // namespace
}  // namespace qw::test
