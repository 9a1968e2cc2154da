// Receipt scanning against the in-process stand-in's "parse-expense": the request body, the
// JSON found in a model answer, the reply's types, the one tax-only retry, the error texts
// the scan flow tells apart, the health probe and scans taking turns, and two accounts
// hearing each other's scans on the shared channel.
#include "core/errors.h"
#include "core/languages.h"
#include "features/expenses/receipt_scan_service.h"
#include "settings/settings_service.h"
#include "support/qt_print.h"
#include "sync/sync_fixture.h"

#include <QRegularExpression>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// The fence takes precedence over a plain search for braces. In the first row the text after the
// fence holds "{x}", so a cut from the first { to the last } of the whole text would return far
// too much. Prose around an unfenced object is dropped, and text without an object gives nullopt,
// not an empty string.
TEST(ReceiptScanRules, TheJsonObjectOfAnAnswer) {
    struct Case {
        const char* name;
        QString text;
        std::optional<QString> object;
    };
    // In "} then {" both braces exist but the last } stands before the first {, so a slice between
    // them would have a negative length. The row demands nullopt for it.
    const Case cases[] = {
        {"a fenced json block inside text", "Here you go:\n```json\n{\"a\": 1}\n```\nThanks {x}", "{\"a\": 1}"},
        {"a fence without the word", "```{\"b\": {\"c\": 2}}```", "{\"b\": {\"c\": 2}}"},
        {"no fence, a sentence before", "The result is {\"a\": 1} as asked.", "{\"a\": 1}"},
        {"the only } before the first {", "} then {", std::nullopt},
        {"no object", "sorry, I cannot read this", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(extractJsonObject(c.text), c.object) << c.name;
}

// fromJson is lenient about date and time and strict about the other types. Text that can't be
// read as a date or time becomes an absent value, null counts as absent, but a wrong JSON type for
// amount, title or the tax flag throws.
TEST(ReceiptScanRules, TheReplyObjectAndItsTypes) {
    struct Case {
        const char* name;
        const char* json;
        bool throws;
        std::optional<QTime> time;
        std::optional<QDate> date;
    };
    // The time is split at its colon. "7:xx" keeps the hour and takes 0 for the minute, giving
    // 7:00, while "1405" has no colon and gives no time at all.
    const Case cases[] = {
        {"a full answer", R"({"title":"Fuel","amount":42.5,"date":"2025-03-08","time":"14:05"})", false, QTime(14, 5),
         QDate(2025, 3, 8)},
        {"a time without a colon", R"({"time":"1405"})", false, std::nullopt, std::nullopt},
        {"an unreadable minute", R"({"time":"7:xx"})", false, QTime(7, 0), std::nullopt},
        {"an unreadable date gives none", R"({"date":"soon"})", false, std::nullopt, std::nullopt},
        {"nulls are absent", R"({"title":null,"amount":null,"is_tax_deductible":null})", false, std::nullopt,
         std::nullopt},
        {"an amount as text fails", R"({"amount":"12,50"})", true, std::nullopt, std::nullopt},
        {"a title as number fails", R"({"title":5})", true, std::nullopt, std::nullopt},
        {"a flag as text fails", R"({"is_tax_deductible":"yes"})", true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing stands outside the throw check, so a malformed table entry fails the test and
        // can't pass for the expected type error.
        const Json j = Json::parse(c.json);
        if (c.throws) {
            EXPECT_ANY_THROW(ReceiptScanResult::fromJson(j));
            continue;
        }
        const ReceiptScanResult r = ReceiptScanResult::fromJson(j);
        EXPECT_EQ(r.timeOfDay, c.time);
        EXPECT_EQ(r.date, c.date);
    }
    // A bare known code gives the language name, a regional one adds its code in brackets, and an
    // unknown one falls back to English.
    EXPECT_EQ(receiptScanLanguageName("de"), "German");
    EXPECT_EQ(receiptScanLanguageName("pt-BR"), "Brazilian Portuguese (pt-BR)");
    EXPECT_EQ(receiptScanLanguageName("xx"), "English");
}

// A QCoro task starts running when it is called, so the scan is already enqueued when this returns
// to the test. The image is taken by value because a reference could dangle once the coroutine
// suspends. The optional behind out must outlive the task. It stays empty if the scan throws, and
// the exception then surfaces when the task is awaited.
QCoro::Task<void> scanInto(ReceiptScanService* service, QByteArray image, std::optional<ReceiptScanResult>* out) {
    QList<QByteArray> images;
    images << image;
    *out = co_await service->enqueueScan(images);
}

// Sets a text on success as well as on failure, so a test that waits for the optional to fill gets
// an answer in both cases. The exception ends here and does not reach whoever awaits the task.
QCoro::Task<void> scanFailureInto(ReceiptScanService* service, std::optional<QString>* out) {
    QList<QByteArray> images;
    images << QByteArray("r");
    try {
        QCoro::Task<ReceiptScanResult> scan = service->enqueueScan(images);
        co_await std::move(scan);
        *out = QStringLiteral("no error");
    } catch (const std::exception& e) {
        *out = QString::fromUtf8(e.what());
    }
}

// The members are public because the failure table calls fail() and standIn() through a
// ReceiptScanTest reference. From a derived test class, C++ would refuse protected members reached
// that way.
class ReceiptScanTest : public synctest::SyncFixture {
public:
    // Each call makes a new service over the fixture's client, with German and the euro sign as
    // fixed hooks. A test that needs the language from the settings has to remove the hook first.
    std::unique_ptr<ReceiptScanService> service(ReceiptScanTimeouts timeouts = {}) {
        auto s = std::make_unique<ReceiptScanService>(client.get(), ReceiptScanService::Transport{}, timeouts);
        s->languageCode = [] { return QStringLiteral("de"); };
        s->currencySymbol = [] { return QStringLiteral("€"); };
        return s;
    }
    // Queued answers and recorded requests live in the server and not in the service, so a new
    // service does not reset them. Table loops call clear() before each row for that reason.
    dev::ReceiptScanStandIn& standIn() { return server->receiptScan(); }
    // Arms a fault for the next matching POST, or for as many as times says. Status 0 with a delay
    // leaves the normal answer in place and only makes it late. Whether that ends in a timeout
    // depends on the service's limits: 600 ms against 200 ms fails, 300 ms against 5000 ms is
    // merely slow.
    void fail(int status, QByteArray body = {}, int delayMs = 0, int times = 1) {
        dev::Fault f;
        f.method = "POST";
        f.pathContains = "/functions/v1/parse-expense";
        f.status = status;
        f.body = body;
        f.delayMs = delayMs;
        f.times = times;
        server->injectFault(f);
    }
    // Runs one scan directly, without the queue, and turns its outcome into text so that the
    // failure table can compare prefixes.
    static QString scanError(ReceiptScanService& s) {
        try {
            await(s.scanReceiptImages({QByteArray("x")}));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return "no error";
    }
};

TEST_F(ReceiptScanTest, TheRequestCarriesThePromptAndTheImagesInOrder) {
    standIn().queueAnswer("```json\n{\"title\":\"Diesel\",\"amount\":80,\"category\":\"expenses.cat_fuel\"}\n```");
    auto s = service();
    // Lengths of one, two and three bytes cover both kinds of Base64 padding and none. The bytes
    // ff fe fd encode to "//79", which also tells the standard alphabet from the URL-safe one,
    // where the slashes would be underscores.
    const QList<QByteArray> images = {QByteArray("a"), QByteArray("bc"), QByteArray("\xff\xfe\xfd")};
    const ReceiptScanResult r = await(s->scanReceiptImages(images));
    EXPECT_EQ(r.title, "Diesel");
    EXPECT_EQ(r.amount, 80);
    EXPECT_EQ(r.category, "expenses.cat_fuel");
    ASSERT_EQ(standIn().requests().size(), 1u);
    const Json req = standIn().requests()[0];
    // Comparing the whole key list fixes the order of the keys and shows that a first request
    // carries no is_retry.
    QStringList keys;
    for (auto it = req.begin(); it != req.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"op", "prompt", "images"}));
    EXPECT_EQ(req["op"], "scan");
    EXPECT_EQ(req["images"], Json::array({"YQ==", "YmM=", "//79"})) << "standard Base64 with padding, in order";
    const QString prompt = QString::fromStdString(req["prompt"].get<std::string>());
    EXPECT_TRUE(prompt.contains("write it in German")) << "the language";
    EXPECT_TRUE(prompt.contains("Currency hint: €"));
    EXPECT_TRUE(prompt.contains("expenses.cat_other → anything that does not clearly fit above"));
    EXPECT_FALSE(prompt.contains("cat_inventory"));
    // The arrow in the pattern restricts the count to the lines that define a category, so a
    // category key mentioned elsewhere in the prompt does not change the 14.
    EXPECT_EQ(prompt.count(QRegularExpression("expenses\\.cat_[a-z]+ →")), 14);
}

// The title and notes are asked in the app's language, in English while none is set, whatever
// the desktop speaks.
TEST_F(ReceiptScanTest, ThePromptSpeaksTheAppLanguageOrEnglish) {
    // With a German desktop, a wrong fallback to the platform locale would show up as "German" in
    // the row where no app language is set.
    setPlatformLocaleOverride(Locale("de", QString("DE")));
    struct Case {
        const char* appLanguage;
        const char* name;
        const char* code;
    };
    // The last row is normalised before use: " pt_br " is trimmed, its underscore becomes a hyphen
    // and the region is put in capitals, giving pt-BR.
    const Case cases[] = {
        {"", "English", "en"},
        {"fr", "French", "fr"},
        {" pt_br ", "Brazilian Portuguese (pt-BR)", "pt-BR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appLanguage);
        await(SettingsService::instance().setLanguage(QString::fromLatin1(c.appLanguage)));
        standIn().clear();
        // An amount without any tax value triggers no retry, which keeps the request count at one.
        standIn().queueAnswer(R"({"title":"Diesel","amount":80})");
        auto s = service();
        // Removes the German hook that service() installed, so the language comes from
        // SettingsService.
        s->languageCode = nullptr;
        synctest::LogCapture log;
        await(s->scanReceiptImages({QByteArray("img")}));
        ASSERT_EQ(standIn().requests().size(), 1u);
        const QString prompt = QString::fromStdString(standIn().requests()[0]["prompt"].get<std::string>());
        EXPECT_TRUE(prompt.contains(QStringLiteral("write it in %1 only").arg(QString::fromUtf8(c.name))));
        // The closing bracket belongs to the searched text, so the code has to match to its end:
        // "pt" alone would not pass for "pt-BR".
        EXPECT_EQ(log.count(QStringLiteral("images, lang=%1)").arg(QString::fromLatin1(c.code))), 1);
    }
    // The settings and the locale override are shared by the whole process, so both are put back
    // for the tests that follow.
    await(SettingsService::instance().setLanguage(QString()));
    setPlatformLocaleOverride(std::nullopt);
}

// The second request goes out when the amount is above zero and just one of rate and tax amount is
// known, where 0 counts as unknown. Only the missing half is then taken from the second answer.
TEST_F(ReceiptScanTest, HalfATaxAsksOnceMoreForTheTaxAlone) {
    struct Case {
        const char* name;
        QStringList answers;
        size_t requests;
        double pct, amt;
    };
    // In the first row the scan gives 21 % and 0, the retry gives 0 and 7.38, and the merged
    // result is 21 and 7.38. Copying the whole retry would wipe out the rate.
    const Case cases[] = {
        {"21 % without an amount: the retry's amount is taken, its 0 rate ignored",
         {R"({"amount":42.5,"tax_percentage":21,"tax_amount":0})", R"({"tax_percentage":0,"tax_amount":7.38})"},
         2,
         21,
         7.38},
        {"an amount without a rate", {R"({"amount":42.5,"tax_amount":7.38})", R"({"tax_percentage":21})"}, 2, 21, 7.38},
        {"a retry with nothing new keeps the first",
         {R"({"amount":42.5,"tax_percentage":21,"tax_amount":0})", R"({"tax_percentage":0,"tax_amount":0})"},
         2,
         21,
         0},
        {"no amount: no retry", {R"({"amount":0,"tax_percentage":21,"tax_amount":0})"}, 1, 21, 0},
        {"both known: no retry", {R"({"amount":10,"tax_percentage":19,"tax_amount":1.6})"}, 1, 19, 1.6},
        {"neither known: no retry", {R"({"amount":10})"}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn().clear();
        // Answers are handed out in the order queued, so the first serves the scan and the second
        // its retry.
        for (const QString& a : c.answers) standIn().queueAnswer(a);
        const ReceiptScanResult r = await(service()->scanReceiptImages({QByteArray("img")}));
        EXPECT_DOUBLE_EQ(r.taxPercentage, c.pct);
        EXPECT_DOUBLE_EQ(r.taxAmount, c.amt);
        const std::vector<Json> sent = standIn().requests();
        ASSERT_EQ(sent.size(), c.requests);
        // The retry sends the same images again with the short tax prompt, and is_retry comes as
        // an additional last key.
        if (c.requests == 2) {
            QStringList keys;
            for (auto it = sent[1].begin(); it != sent[1].end(); ++it) keys << QString::fromStdString(it.key());
            EXPECT_EQ(keys, (QStringList{"op", "prompt", "images", "is_retry"}));
            EXPECT_EQ(sent[1]["is_retry"], true);
            EXPECT_EQ(QString::fromStdString(sent[1]["prompt"].get<std::string>()), receiptTaxPrompt());
            EXPECT_EQ(sent[1]["images"], sent[0]["images"]);
        }
    }

    // A retry that fails or does not answer leaves the first result, and the scan succeeds.
    for (const bool timeout : {false, true}) {
        SCOPED_TRACE(timeout ? "the retry times out" : "the retry answers 500");
        // Declared before the service because the transport lambda holds it by reference. The
        // count proves both that the retry was attempted and that it was not repeated.
        int calls = 0;
        ReceiptScanService s(
            client.get(), [&](Json, std::chrono::milliseconds) -> QCoro::Task<ReceiptScanService::Reply> {
                // The model's answer travels as a string inside "response", hence the escaped
                // quotes: the reply is parsed once for the envelope and once more for the receipt.
                if (++calls == 1)
                    co_return ReceiptScanService::Reply{
                        200, R"({"response":"{\"amount\":42.5,\"tax_percentage\":21,\"tax_amount\":0}"})"};
                if (timeout) throw TimeoutException("the retry");
                co_return ReceiptScanService::Reply{500, "{}"};
            });
        s.languageCode = [] { return QStringLiteral("en"); };
        s.currencySymbol = [] { return QStringLiteral("$"); };
        const ReceiptScanResult r = await(s.scanReceiptImages({QByteArray("img")}));
        EXPECT_EQ(calls, 2);
        EXPECT_DOUBLE_EQ(r.amount, 42.5);
        EXPECT_DOUBLE_EQ(r.taxPercentage, 21);
        EXPECT_DOUBLE_EQ(r.taxAmount, 0);
    }
}

// The scan flow tells failures apart by the start of the exception text, so these prefixes are a
// contract. Changing one in the service means changing the code that compares it.
TEST_F(ReceiptScanTest, EachFailureHasTheTextTheFlowTellsApart) {
    struct Case {
        const char* name;
        std::function<void(ReceiptScanTest&)> arrange;
        QString error;  // the start of the text
    };
    const Case cases[] = {
        {"rate limited", [](ReceiptScanTest& t) { t.fail(429, R"({"error":"slow down"})"); }, "rate_limited"},
        {"a server error", [](ReceiptScanTest& t) { t.fail(500, R"({"error":"x"})"); }, "Edge proxy error: 500"},
        {"a body that is no object", [](ReceiptScanTest& t) { t.fail(200, "[1, 2]"); }, "Edge proxy returned non-map"},
        {"an empty response", [](ReceiptScanTest& t) { t.standIn().queueAnswer(""); },
         "Edge proxy returned empty content"},
        {"no JSON in the answer", [](ReceiptScanTest& t) { t.standIn().queueAnswer("I see a cat."); },
         "AI returned no valid JSON"},
        {"no answer in time", [](ReceiptScanTest& t) { t.fail(0, {}, 600); }, "AI server timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn().clear();
        server->clearFaults();
        c.arrange(*this);
        // Both limits are 200 ms so that the row with a 600 ms delay runs into the timeout
        // quickly.
        auto s = service(ReceiptScanTimeouts{std::chrono::milliseconds(200), std::chrono::milliseconds(200)});
        EXPECT_TRUE(scanError(*s).startsWith(c.error)) << scanError(*s).toStdString();
    }
    server->clearFaults();
}

TEST_F(ReceiptScanTest, TheHealthProbeAndScansTakingTurns) {
    // The first limit is for the probe, the second for a scan. A 600 ms delay therefore fails the
    // probe, while a scan delayed by 300 ms still succeeds.
    auto s = service(ReceiptScanTimeouts{std::chrono::milliseconds(200), std::chrono::milliseconds(5000)});
    EXPECT_TRUE(await(s->checkHealth()));
    fail(0, {}, 600);
    EXPECT_FALSE(await(s->checkHealth())) << "no answer within the probe's time";
    server->clearFaults();

    standIn().queueAnswer(R"({"title":"first"})");
    standIn().queueAnswer(R"({"title":"second"})");
    // Only one request is delayed. If the scans ran side by side, the second would overtake the
    // first and receive the answer "first", which the title checks below would catch.
    fail(0, {}, 300);  // the first scan is slow
    std::optional<ReceiptScanResult> first, second;
    QCoro::Task<void> a = scanInto(s.get(), QByteArray("1"), &first);
    EXPECT_TRUE(s->isBusy());
    QCoro::Task<void> b = scanInto(s.get(), QByteArray("2"), &second);
    // pendingCount leaves out the running scan: two are enqueued, one runs, one is pending.
    EXPECT_EQ(s->pendingCount(), 1) << "the second waits for the first";
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }, 10000));
    EXPECT_EQ(first->title, "first");
    EXPECT_EQ(second->title, "second");
    EXPECT_FALSE(s->isBusy());
    EXPECT_EQ(s->pendingCount(), 0);
    // Both scans are finished by now. Awaiting the tasks would rethrow an exception that one of
    // them had stored.
    await(std::move(a));
    await(std::move(b));
}

TEST_F(ReceiptScanTest, EachAccountCountsTheOthersScanNeverItsOwn) {
    std::unique_ptr<BackendClient> other = makeClient();
    signUp(*other, "second@example.com");
    auto mine = service();
    ReceiptScanService theirs(other.get());
    theirs.languageCode = [] { return QStringLiteral("en"); };
    theirs.currencySymbol = [] { return QStringLiteral("$"); };
    // Two services in one process still need separate device ids, because the channel carries the
    // scans of both.
    EXPECT_NE(mine->deviceId(), theirs.deviceId());
    EXPECT_FALSE(mine->isSubscribed()) << "the channel waits for a good probe";
    ASSERT_TRUE(await(mine->checkHealth()));
    ASSERT_TRUE(await(theirs.checkHealth()));
    // A good probe starts the join, but the subscription completes later. A broadcast sent before
    // both sides have joined could go unheard.
    ASSERT_TRUE(waitUntil([&] { return mine->isSubscribed() && theirs.isSubscribed(); }, 5000));

    struct Case {
        const char* name;
        ReceiptScanService* scanner;
        ReceiptScanService* watcher;
    };
    const Case cases[] = {{"this account scans", mine.get(), &theirs}, {"the other scans", &theirs, mine.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn().queueAnswer(R"({"title":"slow"})");
        // The delay holds the scan open for 800 ms, long enough for the watcher to see the count
        // reach 1 before the end message takes it back to 0.
        fail(0, {}, 800);
        std::optional<ReceiptScanResult> done;
        QCoro::Task<void> scan = scanInto(c.scanner, QByteArray("r"), &done);
        EXPECT_TRUE(waitUntil([&] { return c.watcher->otherActiveScans() == 1; }, 3000)) << "the other's scan counts";
        EXPECT_EQ(c.scanner->otherActiveScans(), 0) << "its own never does";
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 10000));
        EXPECT_TRUE(waitUntil([&] { return c.watcher->otherActiveScans() == 0; }, 3000)) << "the end is heard";
        await(std::move(scan));
        server->clearFaults();
    }

    // A failed scan is ended on the channel too.
    fail(500, R"({"error":"x"})", 400);
    std::optional<QString> error;
    QCoro::Task<void> failing = scanFailureInto(mine.get(), &error);
    EXPECT_TRUE(waitUntil([&] { return theirs.otherActiveScans() == 1; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return error.has_value(); }, 10000));
    EXPECT_EQ(*error, "Edge proxy error: 500");
    EXPECT_TRUE(waitUntil([&] { return theirs.otherActiveScans() == 0; }, 3000));
    await(std::move(failing));
    server->clearFaults();
}

// A sign-out leaves the scan channel and forgets the scans it heard of; joining again
// hears the other device afresh.
TEST_F(ReceiptScanTest, AResetLeavesTheChannelUntilItIsJoinedAgain) {
    std::unique_ptr<BackendClient> other = makeClient();
    signUp(*other, "second@example.com");
    auto mine = service();
    ReceiptScanService theirs(other.get());
    ASSERT_TRUE(await(mine->checkHealth()));
    ASSERT_TRUE(await(theirs.checkHealth()));
    ASSERT_TRUE(waitUntil([&] { return mine->isSubscribed() && theirs.isSubscribed(); }, 5000));
    // The broadcasts are sent by hand, so the test controls start and end without running a scan.
    theirs.broadcastScanStart();
    ASSERT_TRUE(waitUntil([&] { return mine->otherActiveScans() == 1; }, 3000));

    mine->reset();
    EXPECT_FALSE(mine->isSubscribed());
    EXPECT_EQ(mine->otherActiveScans(), 0);

    // Joins directly, without a new health probe.
    mine->listenScanQueue();
    ASSERT_TRUE(waitUntil([&] { return mine->isSubscribed(); }, 5000)) << "a held channel would not rejoin";
    // This ends the scan started before the reset, which this side has already forgotten. The
    // unmatched end must leave the count at 0. If it went to -1, the start that follows would
    // bring it to 0 and the wait for 1 would fail.
    theirs.broadcastScanEnd();
    theirs.broadcastScanStart();
    EXPECT_TRUE(waitUntil([&] { return mine->otherActiveScans() == 1; }, 3000)) << "heard on the new channel";
    theirs.broadcastScanEnd();
    EXPECT_TRUE(waitUntil([&] { return mine->otherActiveScans() == 0; }, 3000));
}

}  // namespace
}  // namespace qw
