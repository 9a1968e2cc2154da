#include "platform/diagnostics/error_report.h"

#include "backend/backend_errors.h"
#include "core/json_values.h"
#include "core/state_error.h"
#include "data/sql_connection.h"
#include "platform/app_intents.h"

#include <QRegularExpression>
#include <any>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

namespace qw {
namespace diag_test {
struct ShelfJammed : std::runtime_error {
    ShelfJammed() : std::runtime_error("shelf jammed") {}
};
}  // namespace diag_test

namespace {

bool isHex32(const QString& s) { return QRegularExpression("^[0-9a-f]{32}$").match(s).hasMatch(); }

TEST(ErrorReportFrames, EachStackFormGivesItsFrames) {
    struct Row {
        const char* name;
        QString stack;
        QStringList frames;
    } rows[] = {
        {"numbered frame without line and column", "#0      Foo.bar (some/file:12:7)", {"Foo.bar (some/file)"}},
        {"script frame with a query",
         "at Object.render (https://x.test/js/main.js?v=3:120:17)",
         {"render (main.js:120)"}},
        {"script frame without a function", "    at https://x.test/app.js#a:5:2", {"app.js:5"}},
        {"script frame of the other browser form", "render@https://x.test/main.js:10:3", {"render (main.js:10)"}},
        {"script frames win over numbered ones",
         "#0 qw::Main.run (app/main:1:1)\nat Object.render (https://x.test/main.js:120:17)",
         {"render (main.js:120)"}},
        {"native frames are demangled, the program's own first",
         "/usr/lib/x86_64-linux-gnu/libc.so.6(+0x3bfd0) [0x7f12]\n"
         "quillworth(_ZN2qw3Foo3barEv+0x1D) [0x55d1]\n"
         "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6(_ZN7QObject5eventEP6QEvent+0x2a) [0x7f99]",
         {"qw::Foo::bar()+0x1d"}},
        {"native frames of libraries only are all kept",
         "libc.so.6(+0x3bfd0) [0x7f12]\nlibQt6Core.so.6(_ZN7QObject5eventEP6QEvent+0x2a) [0x7f99]",
         {"libc.so.6+0x3bfd0", "QObject::event(QEvent*)+0x2a"}},
        {"a non-symbolic dump drops its header lines",
         "*** *** *** *** ***\npid: 1, tid: 2, name io.ui\nos: linux arch: x64\nbuild_id: 'abc'\n"
         "#00 abs 0000723d virt 00308f9b _kDartIsolateSnapshotInstructions+0x2e2f9b\n<asynchronous suspension>",
         {"_kDartIsolateSnapshotInstructions+0x2e2f9b"}},
        {"other lines stay as they are", "  something odd happened  \n\n", {"something odd happened"}},
        {"at most five", "a\nb\nc\nd\ne\nf\ng", {"a", "b", "c", "d", "e"}},
    };
    for (const Row& r : rows) EXPECT_EQ(stackFrames(r.stack), r.frames) << r.name;
    EXPECT_EQ(stackFrames("a\nb\nc", 1), QStringList{"a"});
    EXPECT_EQ(cleanScriptFunctionName("<fn>*Object.foo/bar"), "foo");
    EXPECT_EQ(cleanScriptFunctionName("eval code"), "");
}

TEST(ErrorReportFingerprint, MessagesThatDifferOnlyInNumbersShareOne) {
    const QString a = computeFingerprint({}, "TimeoutException", "platform", "backend call after 15000 ms");
    const QString b = computeFingerprint({}, "TimeoutException", "platform", "backend call after 30000 ms");
    // The backend groups by this value: the text that is hashed is fixed.
    EXPECT_EQ(a, "f2c1c71222d72cc447b07f9ba1ed9496");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, computeFingerprint({}, "TimeoutException", "platform", "backend call after 15 s"));
    EXPECT_NE(a, computeFingerprint({}, "TimeoutException", "toolkit", "backend call after 15000 ms"));
    // With frames the message no longer counts, and only the first five frames do.
    const QStringList frames{"f1", "f2", "f3", "f4", "f5"};
    EXPECT_EQ(computeFingerprint(frames, "E", "platform", "one"),
              computeFingerprint(frames + QStringList{"f6"}, "E", "platform", "two"));
    EXPECT_NE(computeFingerprint(frames, "E", "platform"), computeFingerprint({"f0"}, "E", "platform"));
    const QString id = newEventId();
    EXPECT_TRUE(isHex32(id)) << id.toStdString();
    EXPECT_NE(id, newEventId());
}

TEST(ErrorReportRedaction, PersonalDataLeavesTheText) {
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"GET https://api.example.com/rest/v1/jobs?id=eq.5#x failed", "GET https://api.example.com/… failed"},
        {"see https://example.com", "see https://example.com"},
        {"ws://ali:pw@rt.example.com/socket", "ws://rt.example.com/…"},
        {"mail ali.veli+shop@example.com.tr now", "mail <e-posta> now"},
        {"job 0B7E3F50-1234-4abc-8def-0123456789ab gone", "job <id> gone"},
        {"open /home/ali/Documents/report.pdf failed", "open report.pdf failed"},
        {"open file:///tmp/a/b.json", "open b.json"},
        {R"(read C:\Users\ali\x.txt)", "read x.txt"},
        {"/usr/lib/libfoo.so stays", "/usr/lib/libfoo.so stays"},
        {"insert values=(1, 'a', 3)", "insert values=(…)"},
        {R"(no client "John Smith")", R"(no client "…")"},
        {R"(missing key "userId")", R"(missing key "userId")"},
        {"'John' and 'Hello world'", "'…' and '…'"},
        {"'id' and 'userId' and 'QString?'", "'id' and 'userId' and 'QString?'"},
        {"call +44 20 7946 0958 now", "call <sayı> now"},
        {"version 1.2.3", "version 1.2.3"},
        {"version 10.20.30", "version <sayı>"},
    };
    for (const Row& r : rows) EXPECT_EQ(redactText(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
}

// Secrets that the personal-data rules alone let through.
TEST(ErrorReportRedaction, SecretsNeverStay) {
    const QString jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl";
    struct Row {
        QString in;
        QString out;
    } rows[] = {
        {"Authorization: Bearer " + jwt, "Authorization: <gizli>"},
        {"sent Bearer abc.def~ghi", "sent Bearer <gizli>"},
        {"token " + jwt + " expired", "token <gizli> expired"},
        {"apikey=abcdef&x=1", "apikey=<gizli>&x=1"},
        {"x-api-key: abcdef", "x-api-key: <gizli>"},
        {"api_key = 'abc def'", "api_key = <gizli>"},
        {"password: secret", "password: <gizli>"},
        {"client_secret=lowercase", "client_secret=<gizli>"},
        {R"({"access_token":"abc","refresh_token":"zz"})", R"({"access_token":"…","refresh_token":"…"})"},
        {R"(body {\"password\":\"pw\"})", R"(body {\"…":\"…"})"},
        {"tokens of the day: none", "tokens of the day: none"},
    };
    for (const Row& r : rows) EXPECT_EQ(redactText(r.in), r.out) << r.in.toStdString();
    // Stacks keep their layout but lose secrets too.
    EXPECT_EQ(cleanStackText("  at send(Authorization: Bearer " + jwt + ")"), "  at send(Authorization: <gizli>)");
}

TEST(ErrorReportText, StacksAreCutAtSixtyLinesAndTwelveThousandCharacters) {
    QStringList shortLines;
    for (int i = 0; i < 200; ++i) shortLines << QString("#%1 frame").arg(i);
    EXPECT_EQ(cleanStackText(shortLines.join('\n')).split('\n').size(), 60);
    EXPECT_EQ(cleanStackText(QString(13000, 'x')), "");
    QStringList wide;
    for (int i = 0; i < 50; ++i) wide << QString(299, QChar('a' + i % 26));
    EXPECT_EQ(cleanStackText(wide.join('\n')).split('\n').size(), 40);  // 40 x 300 = 12,000 exactly
    EXPECT_EQ(cleanStackText("\n  #0 main (/home/u/src/main.cpp:3:1)\r\n\n#1 ali@example.com\n"),
              "  #0 main (main.cpp:3:1)\n#1 <e-posta>");
    EXPECT_EQ(cleanStackText(""), "");
}

TEST(ErrorReportText, FirstMeaningfulLineSkipsRulesAndIsCut) {
    EXPECT_EQ(firstMeaningfulLine("══╡ EXCEPTION CAUGHT ╞══\n\n  The assertion failed at 'John'\nmore"),
              "The assertion failed at '…'");
    EXPECT_EQ(firstMeaningfulLine("════\n──── x\n ═╡╞─ \n\n"), "");
    EXPECT_EQ(truncateMessage(QString(300, 'a')), QString(300, 'a'));
    const QString cut = truncateMessage(QString(301, 'a'));
    EXPECT_EQ(cut.size(), 300);
    EXPECT_EQ(cut.right(1), QString(QChar(0x2026)));
    // A surrogate pair is never split.
    const QString emoji = QString(298, 'a') + QString::fromUtf8("😀") + "tail";
    EXPECT_EQ(truncateMessage(emoji), QString(298, 'a') + QChar(0x2026));
}

TEST(ErrorReportText, CodeLikeTexts) {
    struct Row {
        QString text;
        bool codeLike;
    } rows[] = {{"userId", true},       {"id", true},      {"QString", true}, {"QString?", true},
                {"QList<int>", true},   {"Foo.bar", true}, {"_x", true},      {"John", false},
                {"Hello world", false}, {"ABC", false},    {"", false},       {QString(81, 'a'), false},
                {"a-b", false},         {"Widget2", false}};
    for (const Row& r : rows) EXPECT_EQ(isCodeLikeText(r.text), r.codeLike) << r.text.toStdString();
}

TEST(ErrorReportJson, CleaningKeepsLineBreaksAndDropsWhatCannotTravel) {
    QString lone = "a";
    lone += QChar(0xD800);
    lone += "b";
    lone += QChar(0xDC00);
    EXPECT_EQ(cleanJsonText(lone), QString("a") + QChar(0xFFFD) + "b" + QChar(0xFFFD));
    QString pair = QString::fromUtf8("😀");
    EXPECT_EQ(cleanJsonText(pair), pair);
    const Json in{{"stack", "a\x01"
                            "b\tc\nd\re\x1f"},
                  {"n", std::numeric_limits<double>::infinity()},
                  {"nan", std::nan("")},
                  {"list", Json::array({1, std::string("x\xed\xa0\x80y")})},
                  {"ok", 2.5}};
    const Json out = cleanJsonValue(in);
    EXPECT_EQ(out["stack"], "ab\tc\nd\re");
    EXPECT_TRUE(out["n"].is_null());
    EXPECT_TRUE(out["nan"].is_null());
    EXPECT_EQ(out["ok"], 2.5);
    EXPECT_NO_THROW((void)out.dump());  // bytes that are not UTF-8 were replaced
    EXPECT_TRUE(QString::fromStdString(out["list"][1].get<std::string>()).contains(QChar(0xFFFD)));
}

ErrorReport sample() {
    ErrorReport r;
    r.kind = "platform";
    r.errorType = "StateError";
    r.message = "bad state";
    r.stack = "#0 qw::Foo::bar (foo.cpp:1:2)";
    r.occurredAt = Instant::utc(2025, 3, 1, 9, 30, 0, 250000);
    r.screens = {"/jobs", "/jobs/:id"};
    r.details = Json{{"kaynak", "x"}};
    r.uptimeSeconds = 42;
    r.appVersion = "1.4.2";
    r.buildNumber = 57;
    return ErrorReport::create(r);
}

TEST(ErrorReportJson, SummaryReadBackRules) {
    const ErrorReport r = sample();
    const Json summary = r.toSummaryJson();
    std::vector<std::string> keys;
    for (auto it = summary.begin(); it != summary.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"tur", "hata_turu", "mesaj", "yigin", "zaman", "ekranlar", "ayrinti",
                                              "acik_kalma_sn", "surum", "derleme_no", "parmak_izi", "kimlik"}));
    EXPECT_EQ(summary["zaman"], "2025-03-01T09:30:00.250Z");
    const auto back = ErrorReport::fromSummaryJson(summary);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toSummaryJson(), summary);

    auto with = [&](const char* key, Json value) {
        Json s = summary;
        if (value.is_discarded())
            s.erase(key);
        else
            s[key] = std::move(value);
        return ErrorReport::fromSummaryJson(s);
    };
    const Json gone(Json::value_t::discarded);
    EXPECT_FALSE(with("tur", "weird"));
    EXPECT_FALSE(with("tur", 3));
    EXPECT_FALSE(with("zaman", "not a time"));
    EXPECT_FALSE(with("zaman", gone));
    EXPECT_FALSE(ErrorReport::fromSummaryJson(Json::array()));
    EXPECT_TRUE(with("tur", "zone"));
    EXPECT_TRUE(with("tur", "unexpected_exit"));

    // A malformed id is replaced by a fresh one; a missing fingerprint is computed again.
    for (const char* id : {"ABCDEF0123456789ABCDEF0123456789", "0123456789abcdef0123456789abcde"}) {
        const auto read = with("kimlik", id);
        ASSERT_TRUE(read);
        EXPECT_TRUE(isHex32(read->eventId));
        EXPECT_NE(read->eventId.toStdString(), id);
    }
    const auto noPrint = with("parmak_izi", gone);
    ASSERT_TRUE(noPrint);
    EXPECT_EQ(noPrint->fingerprint, computeFingerprint({"qw::Foo::bar (foo.cpp)"}, "StateError", "platform"));

    const auto loose = with("ekranlar", Json::array({1, "a"}));
    EXPECT_EQ(loose->screens, (QStringList{"1", "a"}));
    EXPECT_EQ(with("acik_kalma_sn", 12.9)->uptimeSeconds, 12);
    EXPECT_FALSE(with("acik_kalma_sn", "12")->uptimeSeconds);
    EXPECT_FALSE(with("surum", 3)->appVersion);
    EXPECT_EQ(with("ayrinti", "text")->details, Json::object());
    EXPECT_EQ(with("mesaj", nullptr)->message, "");
}

TEST(ErrorReportJson, EventFormTakesTheDeviceFacts) {
    ErrorReport r = sample();
    r.appVersion.reset();
    r.details["bad"] = std::nan("");
    const Json facts{{"build_mode", "release"},
                     {"platform", "linux"},
                     {"os_version", "Debian GNU/Linux 12"},
                     {"app_version", "9.9"},
                     {"build_number", 3}};
    const Json e = r.toEventJson(facts);
    std::vector<std::string> keys;
    for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"fingerprint", "kind", "error_type", "message", "top_frame", "stack",
                                              "platform", "os_version", "device_model", "build_mode", "app_version",
                                              "build_number", "screens", "details", "uptime_seconds", "occurred_at",
                                              "event_id"}));
    EXPECT_EQ(e["top_frame"], "qw::Foo::bar (foo.cpp)");
    EXPECT_TRUE(e["device_model"].is_null());
    EXPECT_EQ(e["app_version"], "9.9");  // the report has none
    EXPECT_EQ(e["build_number"], 57);    // the report's own
    EXPECT_TRUE(e["details"]["bad"].is_null());
}

TEST(ErrorReportTypes, ThrownValuesGetTheirCategoryName) {
    auto name = [](auto thrown) { return errorTypeName(std::make_exception_ptr(thrown)).toStdString(); };
    std::exception_ptr parseError;
    try {
        const Json never = Json::parse("{");
        ADD_FAILURE() << never.dump();
    } catch (...) {
        parseError = std::current_exception();
    }
    EXPECT_EQ(errorTypeName(parseError), "JsonFormatError");
    EXPECT_EQ(name(std::out_of_range("i")), "std::out_of_range");
    EXPECT_EQ(name(std::length_error("l")), "std::range_error");
    EXPECT_EQ(name(std::overflow_error("o")), "std::range_error");
    EXPECT_EQ(name(std::invalid_argument("a")), "std::invalid_argument");
    EXPECT_EQ(name(StateError("s")), "StateError");
    EXPECT_EQ(name(std::bad_optional_access()), "StateError");
    EXPECT_EQ(name(std::bad_any_cast()), "TypeError");
    EXPECT_EQ(name(std::bad_alloc()), "std::bad_alloc");
    EXPECT_EQ(name(std::bad_function_call()), "std::bad_function_call");
    EXPECT_EQ(name(RestError("23505", "dup", "", "", 409)), "RestError");
    EXPECT_EQ(name(AuthRetryableError("x", QNetworkReply::HostNotFoundError)), "AuthError");
    EXPECT_EQ(name(NetworkException(QNetworkReply::ConnectionRefusedError)), "SocketException");
    EXPECT_EQ(name(NetworkException(QNetworkReply::ContentNotFoundError)), "NetworkException");
    EXPECT_EQ(name(NetworkException(QNetworkReply::SslHandshakeFailedError)), "TlsHandshakeError");
    EXPECT_EQ(name(NetworkException(QNetworkReply::ProtocolFailure)), "HttpException");
    EXPECT_EQ(name(SocketException(QAbstractSocket::RemoteHostClosedError)), "SocketException");
    EXPECT_EQ(name(AppIntentError("not_found", "no such job")), "AppIntentError");
    EXPECT_EQ(name(IntentPlatformError("bad_args", "no id")), "AppIntentError");
    EXPECT_EQ(name(TimeoutException("x", 5)), "TimeoutException");
    EXPECT_EQ(name(SqliteException(19, 2067, "UNIQUE")), "SqliteException");
    EXPECT_EQ(name(JsonFormatError("bad")), "JsonFormatError");
    EXPECT_EQ(name(std::filesystem::filesystem_error("x", std::make_error_code(std::errc::no_such_file_or_directory))),
              "FileNotFoundError");
    EXPECT_EQ(name(std::filesystem::filesystem_error("x", std::make_error_code(std::errc::permission_denied))),
              "FileSystemError");
    EXPECT_EQ(name(QStringLiteral("plain")), "String");
    EXPECT_EQ(name("plain"), "String");
    EXPECT_EQ(name(42), "int");
    EXPECT_EQ(name(diag_test::ShelfJammed()), "diag_test::ShelfJammed");
    EXPECT_EQ(errorTypeName(nullptr), "Object");
}

TEST(ErrorReportTypes, TransientNetworkFailuresAreKnown) {
    struct Row {
        const char* name;
        std::exception_ptr error;
        QString text;
        bool transient;
    } rows[] = {
        {"socket", std::make_exception_ptr(SocketException(QAbstractSocket::RemoteHostClosedError)), "", true},
        {"unreachable host", std::make_exception_ptr(NetworkException(QNetworkReply::HostNotFoundError)), "", true},
        {"tls", std::make_exception_ptr(NetworkException(QNetworkReply::SslHandshakeFailedError)), "", true},
        {"auth service unreachable",
         std::make_exception_ptr(AuthRetryableError("x", QNetworkReply::ConnectionRefusedError)), "", true},
        {"host lookup text", std::make_exception_ptr(std::runtime_error("x")), "Failed host lookup: 'api'", true},
        {"fetch text", nullptr, "TypeError: Failed to fetch", true},
        {"a missing page", std::make_exception_ptr(NetworkException(QNetworkReply::ContentNotFoundError)), "", false},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), "boom", false},
    };
    for (const Row& r : rows) EXPECT_EQ(isTransientNetworkError(r.error, r.text), r.transient) << r.name;
}

}  // namespace
}  // namespace qw
