// The quick JSON scan against the library's own parser: the same texts are
// JSON, and a JSON text gives the same parts in the same order.
#include "core/json_scan.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace qw;

namespace {

// Writes every part down, one word each.
class Recorder : public JsonEventSink {
public:
    // The list keeps the order in which the scan calls the sink, so comparing two lists compares
    // nesting and order as well as the values themselves.
    QStringList parts;
    // The prefix keeps the kinds apart where the digits alone would look the same: a whole 1 gives
    // "int:1", the real 1.0 gives "real:1" and the text "1" gives "text:1".
    bool scalar(const JsonScalar& v) override {
        switch (v.kind) {
        case JsonScalar::null: parts << "null"; break;
        case JsonScalar::flag: parts << (v.on ? "true" : "false"); break;
        case JsonScalar::whole: parts << "int:" + QString::number(v.i); break;
        case JsonScalar::bigWhole: parts << "big:" + QString::number(v.u); break;
        case JsonScalar::real:
            // The sign comes from the sign bit because -0.0 compares equal to 0.0; it is written
            // here as "real:-0". Seventeen significant digits are enough to give two different
            // doubles two different words.
            parts << QStringLiteral("real:%1%2").arg(std::signbit(v.d) ? "-" : "").arg(std::fabs(v.d), 0, 'g', 17);
            break;
        case JsonScalar::text: parts << "text:" + v.s.toString(); break;
        }
        // True asks the scan to go on. StopAtSecond below returns false to end one early.
        return true;
    }
    bool start(bool object) override {
        parts << (object ? "{" : "[");
        return true;
    }
    bool key(QStringView k) override {
        parts << "key:" + k.toString();
        return true;
    }
    bool end() override {
        // Objects and arrays close with the same word; the "{" or "[" written at the start tells
        // which one was open.
        parts << "end";
        return true;
    }
};

// The parts are whatever reached the sink, even if the scan did not complete, so look at the
// result before comparing them.
struct Reading {
    JsonScan result;
    QStringList parts;
};

Reading quickly(const QString& text) {
    Recorder r;
    const JsonScan result = scanJsonQuickly(text, r);
    return {result, r.parts};
}

Reading byLibrary(const QString& text) {
    Recorder r;
    const JsonScan result = scanJsonWithLibrary(text, r);
    return {result, r.parts};
}

// The quick scan agrees with the library, or leaves the text to it.
void expectSameReading(const QString& text) {
    const Reading quick = quickly(text);
    // Undecided claims nothing about the text, so there is nothing to compare. The table test
    // below states the expected result of each text, so a scan that left everything to the library
    // would fail there.
    if (quick.result == JsonScan::undecided) return;
    const Reading library = byLibrary(text);
    ASSERT_EQ(quick.result, library.result) << text.toStdString();
    // For a refused text just the verdict has to match. How many parts each scan handed over
    // before it met the error may differ.
    if (quick.result == JsonScan::complete) {
        ASSERT_EQ(quick.parts, library.parts) << text.toStdString();
    }
}

TEST(JsonScan, TextsTheLibraryTakesOrRefuses) {
    // The last two are the surrogate halves of U+1F511: 0x1F511 - 0x10000 = 0xF511, whose upper
    // ten bits 0x3D give 0xD83D and lower ten bits 0x111 give 0xDD11. Either one alone is not a
    // character.
    const QChar bom(0xFEFF), high(0xD83D), low(0xDD11);
    struct Case {
        QString text;
        JsonScan quick;
        QStringList parts;  // of a complete scan
    };
    // Whole numbers are signed up to 9223372036854775807, unsigned from the next one on, and real
    // from 18446744073709551616, one past the unsigned range. A negative number has no unsigned
    // kind to move to, so -9223372036854775809 is real at once. A repeated key is reported each
    // time it occurs, and a byte order mark is skipped just at the very start.
    const Case cases[] = {
        {R"( {"a" : [1, -2, 3.5e1, true, false, null, "x"], "b": {}} )",
         JsonScan::complete,
         {"{", "key:a", "[", "int:1", "int:-2", "real:35", "true", "false", "null", "text:x", "end", "key:b", "{",
          "end", "end"}},
        {"[]", JsonScan::complete, {"[", "end"}},
        {"\t\r\n 0 ", JsonScan::complete, {"int:0"}},
        {R"("\"\\\/\b\f\n\r\t\u00e7\ud83d\udd11\u0000")",
         JsonScan::complete,
         {QStringLiteral("text:\"\\/\b\f\n\r\t\u00e7\U0001F511") + QChar(0)}},
        {QString(bom) + "[1]", JsonScan::complete, {"[", "int:1", "end"}},
        {"[\"" + QString(high) + QString(low) + "\"]", JsonScan::complete, {"[", "text:\U0001F511", "end"}},
        {"-0", JsonScan::complete, {"int:0"}},
        {"-0.0", JsonScan::complete, {"real:-0"}},
        {"9223372036854775807", JsonScan::complete, {"int:9223372036854775807"}},
        {"9223372036854775808", JsonScan::complete, {"big:9223372036854775808"}},
        {"-9223372036854775809", JsonScan::complete, {"real:-9.2233720368547758e+18"}},
        {"18446744073709551616", JsonScan::complete, {"real:1.8446744073709552e+19"}},
        {"1E+2", JsonScan::complete, {"real:100"}},
        {R"({"a":1,"a":2})", JsonScan::complete, {"{", "key:a", "int:1", "key:a", "int:2", "end"}},
        // Refused by both.
        {"", JsonScan::stopped, {}},
        {" ", JsonScan::stopped, {}},
        {"[1,]", JsonScan::stopped, {}},
        {R"({"a":1,})", JsonScan::stopped, {}},
        {"{,}", JsonScan::stopped, {}},
        {R"({"a" 1})", JsonScan::stopped, {}},
        {"{1:2}", JsonScan::stopped, {}},
        {"[1 2]", JsonScan::stopped, {}},
        {"[1]]", JsonScan::stopped, {}},
        {"[1} ", JsonScan::stopped, {}},
        {"01", JsonScan::stopped, {}},
        {"-", JsonScan::stopped, {}},
        {"1.", JsonScan::stopped, {}},
        {".5", JsonScan::stopped, {}},
        {"+1", JsonScan::stopped, {}},
        {"1e", JsonScan::stopped, {}},
        {"1e+", JsonScan::stopped, {}},
        {"NaN", JsonScan::stopped, {}},
        {"tru", JsonScan::stopped, {}},
        {"nullx", JsonScan::stopped, {}},
        {"True", JsonScan::stopped, {}},
        {R"("unterminated)", JsonScan::stopped, {}},
        {"\"tab\there\"", JsonScan::stopped, {}},
        {R"("\x")", JsonScan::stopped, {}},
        {R"("\u12")", JsonScan::stopped, {}},
        {R"("\ud83d")", JsonScan::stopped, {}},
        {R"("\ud83d\u0041")", JsonScan::stopped, {}},
        {R"("\udd11")", JsonScan::stopped, {}},
        {"[/*c*/1]", JsonScan::stopped, {}},
        {"[1] [2]", JsonScan::stopped, {}},
        {"[1]" + QString(bom), JsonScan::stopped, {}},
        {" " + QString(bom) + "[1]", JsonScan::stopped, {}},
        {QString(QChar(0xA0)) + "[1]", JsonScan::stopped, {}},  // not JSON white space
        // Left to the library.
        {"[\"" + QString(high) + "\"]", JsonScan::undecided, {}},
        {"[\"" + QString(bom) + "x\"]", JsonScan::undecided, {}},
        {"[1e400]", JsonScan::undecided, {}},
        {"[1e-400]", JsonScan::undecided, {}},
        {"[" + QString(70, QLatin1Char('1')) + "]", JsonScan::undecided, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Reading quick = quickly(c.text);
        EXPECT_EQ(quick.result, c.quick);
        if (c.quick == JsonScan::complete) {
            EXPECT_EQ(quick.parts, c.parts);
        }
        // The table fixes what the quick scan must say; this also holds the library to the same
        // answer wherever the quick scan decided.
        expectSameReading(c.text);
    }
    // What the library makes of the texts left to it.
    EXPECT_EQ(byLibrary("[1e400]").result, JsonScan::stopped);
    // The library's reading lacks the mark that opens the string, so a quick reading that kept it
    // would differ.
    EXPECT_EQ(byLibrary("[\"" + QString(bom) + "x\"]").parts, (QStringList{"[", "text:x", "end"}));
    // Too small a number becomes zero here, while the too large 1e400 above stops the scan.
    EXPECT_EQ(byLibrary("[1e-400]").parts, (QStringList{"[", "real:0", "end"}));
    EXPECT_EQ(byLibrary("[" + QString(70, QLatin1Char('1')) + "]").result, JsonScan::complete);
}

// A sink that stops is not asked for more.
TEST(JsonScan, StopsWhenTheSinkSaysSo) {
    class StopAtSecond : public Recorder {
    public:
        bool scalar(const JsonScalar& v) override {
            Recorder::scalar(v);
            // The "[" is counted too: after 1 the list holds two parts and the scan goes on, after
            // 2 it holds three and the scan must stop.
            return parts.size() < 3;
        }
    };
    StopAtSecond sink;
    // The text is valid JSON, so this result comes from the sink alone: a refusal by the sink and
    // a syntax error are both reported as stopped.
    EXPECT_EQ(scanJsonQuickly("[1, 2, 3]", sink), JsonScan::stopped);
    EXPECT_EQ(sink.parts, (QStringList{"[", "int:1", "int:2"}));
}

// Damaged texts (edits seeded for repeatability): the quick scan agrees with
// the library on every one it decides.
TEST(JsonScan, DamagedTextsReadAsTheLibraryReadsThem) {
    const QStringList bases = {
        QStringLiteral(R"({"id":"a\"b","items":[1,-2.5e-3,{"x":null,"y":[true,false]}],"k\u00e7":"\ud83d\udd11",)"
                       R"("n":9223372036854775808,"t":"Kap\u0131 çok"})"),
        QStringLiteral(R"([{"id":"A","qty":2},[],{},"",0,-0.0,1E5,"\u0000\/"])"),
    };
    // JSON's own marks, digits and keyword letters, then characters that need care: a byte order
    // mark, two lone surrogate halves, a control character and a no-break space.
    const QString alphabet = QStringLiteral(R"({}[]",:0123456789.-+eE tnulrfa\u/x)") + QChar(0xE7) + QChar(0xFEFF) +
                             QChar(0xD83D) + QChar(0xDD11) + QChar(0x1F) + QChar(0xA0);
    std::mt19937 random(3400);
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&random](qsizetype n) { return std::uniform_int_distribution<qsizetype>(0, n - 1)(random); };
    for (int round = 0; round < 20000; ++round) {
        QString text = bases[pick(bases.size())];
        for (qsizetype edits = 1 + pick(3); edits > 0; --edits) {
            const qsizetype at = pick(text.size());
            switch (pick(4)) {
            case 0: text.insert(at, alphabet[pick(alphabet.size())]); break;
            case 1: text.remove(at, 1); break;
            case 2: text[at] = alphabet[pick(alphabet.size())]; break;
            // Copies one to eight characters from a random place, fewer if the text ends first,
            // which yields repeated keys, brackets and digits.
            default: text.insert(at, text.mid(pick(text.size()), 1 + pick(8))); break;
            }
            // A removal can take the last character, and the next pick(text.size()) would then
            // have an empty range.
            if (text.isEmpty()) text = QStringLiteral("[");
        }
        expectSameReading(text);
        // A failed ASSERT leaves just the helper that holds it, so the loop has to look for the
        // failure itself to stop at the first bad text.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
