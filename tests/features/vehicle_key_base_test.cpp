// The key knowledge base's clients against the in-process stand-in: record
// look-ups, token texts per language in batches, the reading rules of a
// record, and suggestion rows as the stand-in stored them.
#include "backend/backend_errors.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/vehicle_keys/key_correction_form.h"
#include "features/vehicle_keys/key_helper_rules.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "features/vehicle_keys/vehicle_key_record.h"
#include "features/vehicle_keys/vehicle_key_suggestion.h"
#include "support/await_task.h"
#include "support/qt_print.h"
#include "support/stand_in_backend.h"
#include "support/wait_until.h"

#include "support/source_dir.h"
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

const QString kFixtureDir = qw::test::sourcePath(QStringLiteral("tests/features/fixtures/vehicle_keys"));

Json parse(const char* text) { return Json::parse(text); }

// Keeps the order of the records, so a comparison with an expected list also checks how they are
// sorted.
QStringList ids(const std::vector<VehicleKeyRecord>& records) {
    QStringList out;
    for (const auto& r : records) out << r.id();
    return out;
}

// The same for raw JSON records. A record without an id gives an empty string and keeps its place
// in the list; an id that is not text makes value() throw.
QStringList ids(const std::vector<Json>& records) {
    QStringList out;
    for (const auto& r : records) out << QString::fromStdString(r.value("id", ""));
    return out;
}

class KeyBaseTest : public ::testing::Test, public StandInBackend {
protected:
    void SetUp() override {
        startStandIn();
        // The server must be running before the fixture records can be loaded into it.
        server->vehicleKeys().loadFolder(*server, kFixtureDir);
        // Texts and the list of tokens already asked live in a shared object. Left over from an
        // earlier test, they would suppress requests that this one counts.
        VehicleKeyText::resetInstance();
        log::setSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override {
        // The sink writes into this fixture, so it goes first, before the rest is taken down.
        log::setSink({});
        VehicleKeyText::resetInstance();
        stopStandIn();
    }
    // Signing up opens a session at once, so no separate login follows. A failed ASSERT ends just
    // this helper, not the test that called it.
    void signIn() {
        const AuthResponse r =
            await(client->signUp(QStringLiteral("keys@example.test"), QStringLiteral("secret-pass")));
        ASSERT_TRUE(r.session.has_value());
    }
    // Picks the recorded requests of one operation in the order they arrived. The result is a
    // copy, so later requests do not show up in it.
    std::vector<Json> calls(const char* op) const {
        std::vector<Json> out;
        for (const Json& b : server->vehicleKeys().requests())
            if (b.value("op", "") == op) out.push_back(b);
        return out;
    }
    QStringList linesWith(const QString& tag) const { return logLines.filter(tag); }
    // A base of one record holding `n` distinct tokens, each with an English text.
    void loadTokenBase(int n, const QStringList& extraLocales = {}) {
        Json tokens = Json::array();
        Json texts = Json::array();
        for (int i = 0; i < n; ++i) {
            // Ten lower-case hex digits, padded with zeros, give the shape the token reader
            // accepts: 449 becomes tk_00000001c1. Any other shape would not be collected and no
            // text would be asked for.
            const std::string t = QStringLiteral("tk_%1").arg(i, 10, 16, QLatin1Char('0')).toStdString();
            tokens.push_back(t);
            texts.push_back({{"token", t}, {"locale", "en"}, {"text", "en " + std::to_string(i)}});
            for (const QString& l : extraLocales)
                texts.push_back(
                    {{"token", t}, {"locale", l.toStdString()}, {"text", l.toStdString() + " " + std::to_string(i)}});
        }
        // The tokens sit in a list inside the key section, so they are found only if the collector
        // descends into nested values.
        Json record = {{"id", "many"}, {"make", "Seat"}, {"model", "Leon"}, {"key", {{"notes", tokens}}}};
        server->vehicleKeys().load(Json{{"records", Json::array({record})}, {"texts", texts}});
    }
    QStringList logLines;
};

TEST_F(KeyBaseTest, LookupFoldsNamesAndFiltersByYear) {
    struct Case {
        const char* make;
        const char* model;
        std::optional<int> year;
        QStringList expected;
    };
    // Without a year all records of the model come back; with one, both ends of a range count.
    // 2006 lies before the earliest Corolla record and gives nothing, which is an ordinary empty
    // result and no error.
    const Case cases[] = {
        {"Toyota", "Corolla", std::nullopt, {"tc-2014-remote", "tc-2019-smart", "tc-2007-transponder"}},
        {"  TOYOTA ", "corolla", 2016, {"tc-2014-remote"}},
        // an open end counts as 9999; 2019 sits in two ranges
        {"Toyota", "Corolla", 2019, {"tc-2014-remote", "tc-2019-smart"}},
        {"Toyota", "Corolla", 2031, {"tc-2019-smart"}},
        {"Toyota", "Corolla", 2006, {}},
        {"Volkswagen", "Golf", 2020, {"vg-2013-mqb", "vg-2021-mqb-evo"}},
        {"Volkswagen", "Polo", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.make, c.model).arg(c.year.value_or(0)).toStdString());
        EXPECT_EQ(ids(await(VehicleKeyInfo::instance().lookup(c.make, c.model, c.year))), c.expected);
    }
    const auto sent = calls("lookup");
    // One request per row, so sent[i] belongs to cases[i]. Repeated look-ups of the same model are
    // asked again.
    ASSERT_EQ(sent.size(), std::size(cases));
    // The client folds the names before sending: "  TOYOTA " goes out as "toyota".
    EXPECT_EQ(sent[1]["norm_make"], "toyota");
    EXPECT_EQ(sent[1]["norm_model"], "corolla");
    EXPECT_TRUE(linesWith("[VehicleKeyInfo] toyota/corolla → 3 kayıt (").size() >= 1)
        << logLines.join('\n').toStdString();
}

TEST_F(KeyBaseTest, ARecordWithoutFirstYearMatchesEveryYear) {
    server->vehicleKeys().load(parse(R"({"records": [
        {"id": "open", "make": "Fiat", "model": "Punto"},
        {"id": "from2015", "make": "Fiat", "model": "Punto", "year_from": 2015},
        {"id": "from2019", "make": "Fiat", "model": "Punto", "year_from": 2019, "year_to": 2021}]})"));
    // 2018 falls after the open-ended start of 2015 but before 2019, so two records remain. For
    // 1990 just the record without a first year is left.
    EXPECT_EQ(ids(await(VehicleKeyInfo::instance().lookup("Fiat", "Punto", 2018))), (QStringList{"open", "from2015"}));
    EXPECT_EQ(ids(await(VehicleKeyInfo::instance().lookup("Fiat", "Punto", 1990))), (QStringList{"open"}));
}

TEST_F(KeyBaseTest, AnEmptyFoldedNameAsksNothing) {
    // "?!" and blanks fold to nothing. The look-up then returns an empty list without a request
    // and without a log line, which both checks below confirm.
    for (const auto& [make, model] : {std::pair{"?!", "Corolla"}, std::pair{"Toyota", "  "}}) {
        EXPECT_TRUE(await(VehicleKeyInfo::instance().lookup(make, model, 2016)).empty());
    }
    EXPECT_TRUE(server->vehicleKeys().requests().empty());
    EXPECT_TRUE(linesWith("[VehicleKeyInfo]").isEmpty());
}

TEST_F(KeyBaseTest, LookupRepliesOfOtherShapes) {
    struct Case {
        const char* body;
        int kept;  // -1: the look-up fails
    };
    // Entries that are not objects are skipped, so three entries leave 2 records. A reply without
    // a records member counts as empty, but a records member that is not a list fails the look-up.
    const Case cases[] = {
        {R"({"records": [{"id": "a"}, "x", {"id": "b"}]})", 2},
        {R"([{"id": "a"}])", 0},
        {R"({"other": 1})", 0},
        {R"({"records": {"id": "a"}})", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Emptied per row, as the line count below must cover this look-up alone.
        logLines.clear();
        dev::Fault f;
        f.pathContains = QStringLiteral("/functions/v1/vehicle-keys");
        f.status = 200;
        f.body = c.body;
        // A fault answers one request unless times says otherwise, so each row injects its own.
        server->injectFault(f);
        if (c.kept < 0) {
            EXPECT_THROW(await(VehicleKeyInfo::instance().lookup("Toyota", "Corolla", std::nullopt)),
                         KeyBaseReplyError);
            // The summary line is written after a reply has been read, so a failed look-up leaves
            // none.
            EXPECT_TRUE(linesWith("[VehicleKeyInfo]").isEmpty());
        } else {
            EXPECT_EQ(await(VehicleKeyInfo::instance().lookup("Toyota", "Corolla", std::nullopt)).size(),
                      size_t(c.kept));
            EXPECT_EQ(linesWith(QStringLiteral("→ %1 kayıt").arg(c.kept)).size(), 1);
        }
    }
}

TEST_F(KeyBaseTest, TheDailyLimitAnswerTellsTheUsedAndAllowedLookUps) {
    struct Case {
        const char* body;
        const char* text;
    };
    // A limit reply whose body lacks the numbers, or is not JSON at all, still becomes the limit
    // exception, with 0 used and 5 allowed as defaults.
    const Case cases[] = {
        {R"({"count": 5, "limit": 5})", "VehicleKeyDailyLimitException(5/5)"},
        {R"({"count": 12, "limit": 20})", "VehicleKeyDailyLimitException(12/20)"},
        {R"({"error": "too many"})", "VehicleKeyDailyLimitException(0/5)"},
        {"not json", "VehicleKeyDailyLimitException(0/5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        dev::Fault f;
        f.pathContains = QStringLiteral("/functions/v1/vehicle-keys");
        f.status = 429;
        f.body = c.body;
        server->injectFault(f);
        // Caught by hand because the text of the exception is checked too; ADD_FAILURE covers the
        // path on which nothing is thrown.
        try {
            await(VehicleKeyInfo::instance().lookup("Toyota", "Corolla", 2016));
            ADD_FAILURE() << "the look-up did not fail";
        } catch (const VehicleKeyDailyLimitException& e) {
            EXPECT_EQ(e.toString(), QString::fromLatin1(c.text));
        }
    }
    // Any other refusal stays the backend's own error.
    dev::Fault f;
    f.pathContains = QStringLiteral("/functions/v1/vehicle-keys");
    f.status = 503;
    // The body is a valid limit answer on purpose: the status 429 selects the limit exception, not
    // the body.
    f.body = R"({"count": 5, "limit": 5})";
    server->injectFault(f);
    EXPECT_THROW(await(VehicleKeyInfo::instance().lookup("Toyota", "Corolla", 2016)), FunctionError);
}

TEST_F(KeyBaseTest, NewTokensAreAskedTwoHundredAtATimeAndOncePerLanguage) {
    // 450 tokens split into 200 + 200 + 50, which covers full batches and a partial last one.
    loadTokenBase(450);
    const auto records = await(VehicleKeyInfo::instance().lookup("Seat", "Leon", std::nullopt));
    await(VehicleKeyText::instance().fetchTexts(records, "en"));
    auto texts = calls("texts");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]["tokens"].size(), 200u);
    EXPECT_EQ(texts[1]["tokens"].size(), 200u);
    EXPECT_EQ(texts[2]["tokens"].size(), 50u);
    EXPECT_EQ(texts[0]["tokens"][0], "tk_0000000000");
    // The last token of the third batch has index 200 + 200 + 49 = 449, so none was lost or
    // repeated at the batch borders.
    EXPECT_EQ(texts[2]["tokens"][49], QStringLiteral("tk_%1").arg(449, 10, 16, QLatin1Char('0')).toStdString());
    // English serves as its own fallback and is listed once, whereas another language is sent
    // together with "en".
    EXPECT_EQ(texts[0]["locales"], Json::array({"en"}));
    EXPECT_EQ(VehicleKeyText::instance().textFor(QStringLiteral("tk_00000001c1")), QStringLiteral("en 449"));
    EXPECT_EQ(linesWith("[VehicleKeyText] en: +450 token (online)").size(), 1);
    // Asked once in a language, never again.
    await(VehicleKeyText::instance().fetchTexts(records, "en"));
    EXPECT_EQ(calls("texts").size(), 3u);
}

TEST_F(KeyBaseTest, ALanguageSwitchAsksAgainAndKeepsEnglish) {
    const auto records = await(VehicleKeyInfo::instance().lookup("Toyota", "Corolla", 2016));
    const QString location = QStringLiteral("ob_1a2b3c4d01");  // en, de and fr texts
    const QString onlyEnglish = QStringLiteral("ob_1a2b3c4d03");
    const QString nowhere = QStringLiteral("zz_00000000ff");
    auto& text = VehicleKeyText::instance();
    await(text.fetchTexts(records, "de"));
    // English travels in the same request, so a token without a German text can fall back without
    // asking again.
    EXPECT_EQ(calls("texts").back()["locales"], Json::array({"de", "en"}));
    EXPECT_EQ(text.textFor(location), QStringLiteral("Unter dem Armaturenbrett, links der Lenksäule"));
    EXPECT_EQ(text.textFor(onlyEnglish), QStringLiteral("Read the immobiliser PIN, then add the new key"));
    // Neither an unknown token nor an absent one has a text, and the caller gets an empty optional
    // instead of the token itself.
    EXPECT_EQ(text.textFor(nowhere), std::nullopt);
    EXPECT_EQ(text.textFor(std::nullopt), std::nullopt);

    await(text.fetchTexts(records, "fr"));
    const auto asked = calls("texts");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1]["locales"], Json::array({"fr", "en"}));
    // The switch asks for the whole token list again, although the English texts were already
    // there.
    EXPECT_EQ(asked[1]["tokens"], asked[0]["tokens"]);
    EXPECT_EQ(text.textFor(location), QStringLiteral("Sous le tableau de bord, à gauche de la colonne"));
    // The German text is gone; a token without French falls back to English.
    EXPECT_EQ(text.textFor(QStringLiteral("ob_1a2b3c4d02")),
              QStringLiteral("Switch the ignition on with a working key"));

    // A code outside the 28 is English alone.
    await(text.fetchTexts(records, "de-AT"));
    // The code is not cut down to "de": one that is not supported as written selects English, and
    // the request then names English alone.
    EXPECT_EQ(text.language(), QStringLiteral("en"));
    EXPECT_EQ(calls("texts").back()["locales"], Json::array({"en"}));
}

TEST_F(KeyBaseTest, AFailingBatchKeepsTheBatchesBeforeItAndIsAskedAgain) {
    loadTokenBase(450);
    const auto records = await(VehicleKeyInfo::instance().lookup("Seat", "Leon", std::nullopt));
    // The first batch of 200 goes through and the second fails, which leaves tokens 200 to 449
    // without a text.
    server->vehicleKeys().failTextsCall(2);
    EXPECT_THROW(await(VehicleKeyText::instance().fetchTexts(records, "en")), KeyBaseReplyError);
    EXPECT_EQ(calls("texts").size(), 2u);  // the third batch was never asked
    EXPECT_EQ(VehicleKeyText::instance().textFor(QStringLiteral("tk_0000000000")), QStringLiteral("en 0"));
    // 200 is c8 in hexadecimal, so this is the first token of the failed batch, next to the last
    // one that was stored.
    EXPECT_EQ(VehicleKeyText::instance().textFor(QStringLiteral("tk_00000000c8")), std::nullopt);  // token 200
    // The summary line is written once a fetch has finished; a partly failed fetch logs nothing.
    EXPECT_TRUE(linesWith("[VehicleKeyText]").isEmpty());

    // Cleared so that the counts below cover the repeated fetch alone.
    server->vehicleKeys().clearRequests();
    await(VehicleKeyText::instance().fetchTexts(records, "en"));
    const auto again = calls("texts");
    // 450 - 200 = 250 tokens are still open, giving batches of 200 and 50. The stored batch is not
    // asked for again.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]["tokens"].size(), 200u);
    EXPECT_EQ(again[0]["tokens"][0], "tk_00000000c8");
    EXPECT_EQ(again[1]["tokens"].size(), 50u);
    EXPECT_EQ(VehicleKeyText::instance().textFor(QStringLiteral("tk_00000000c8")), QStringLiteral("en 200"));
}

TEST_F(KeyBaseTest, MalformedTextRowsFailTheirBatch) {
    const auto records = await(VehicleKeyInfo::instance().lookup("Toyota", "Corolla", 2016));
    // In turn: a row that is not an object, a row with a number as token, and rows that is no
    // list. The first body begins with a valid row to show that a batch counts as a whole.
    for (const char* body : {R"({"rows": [{"token": "ob_1a2b3c4d01", "locale": "en", "text": "x"}, 5]})",
                             R"({"rows": [{"token": 7, "locale": "en"}]})", R"({"rows": "none"})"}) {
        SCOPED_TRACE(body);
        dev::Fault f;
        f.pathContains = QStringLiteral("/functions/v1/vehicle-keys");
        f.status = 200;
        f.body = body;
        server->injectFault(f);
        EXPECT_THROW(await(VehicleKeyText::instance().fetchTexts(records, "en")), KeyBaseReplyError);
        // Even the valid row of a malformed batch must not be stored, and the tokens stay open, so
        // the next round asks for them again.
        EXPECT_EQ(VehicleKeyText::instance().textFor(QStringLiteral("ob_1a2b3c4d01")), std::nullopt);
    }
    // A status outside 2xx names the status and the body.
    dev::Fault f;
    f.pathContains = QStringLiteral("/functions/v1/vehicle-keys");
    f.status = 503;
    f.body = R"({"error":"down"})";
    server->injectFault(f);
    try {
        await(VehicleKeyText::instance().fetchTexts(records, "en"));
        ADD_FAILURE() << "the fetch did not fail";
    } catch (const KeyBaseReplyError& e) {
        EXPECT_EQ(e.toString(), QStringLiteral(R"(vehicle-keys texts HTTP 503: {"error":"down"})"));
    }
    // A reply without rows still marks the tokens as asked.
    await(VehicleKeyText::instance().fetchTexts(records, "en"));
    EXPECT_EQ(VehicleKeyText::instance().textFor(QStringLiteral("ob_1a2b3c4d01")),
              QStringLiteral("Under the dashboard, left of the steering column"));
}

TEST_F(KeyBaseTest, TheSheetLoadGivesRecordsWithTheirTextsAndFailsWithEitherStep) {
    const auto records = await(loadKeyRecords("Toyota", "Corolla", 2016, "de"));
    ASSERT_EQ(ids(records), (QStringList{"tc-2014-remote"}));
    // The texts are in place as soon as the load returns, so a caller can show the records without
    // a second wait.
    EXPECT_EQ(VehicleKeyText::instance().textFor(QStringLiteral("ob_1a2b3c4d02")),
              QStringLiteral("Zündung mit einem funktionierenden Schlüssel einschalten"));
    // Counts from here, so the next text request fails. French is used because the German texts
    // are already held and would cause no request.
    server->vehicleKeys().failTextsCall(1);
    EXPECT_THROW(await(loadKeyRecords("Toyota", "Corolla", 2016, "fr")), KeyBaseReplyError);
    dev::Fault f;
    f.pathContains = QStringLiteral("/functions/v1/vehicle-keys");
    f.dropConnection = true;
    f.times = -1;  // the network layer sends a request again once when a kept connection drops
    server->injectFault(f);
    // The type of the error is left open; what matters is that a failing look-up also fails the
    // load.
    EXPECT_ANY_THROW(await(loadKeyRecords("Toyota", "Corolla", 2016, "de")));
    // A fault with times -1 does not wear off and has to be taken away by hand.
    server->clearFaults();
}

TEST(KeyRecordReading, FieldsOfARecord) {
    // Mixes proper values with blank, mistyped and stray ones. One odd entry must not make the
    // rest of the record unreadable.
    const VehicleKeyRecord r(parse(R"({
        "id": 42, "make": "A", "model": "B", "year_from": 2015, "year_to": 2019, "key_name": "  ",
        "key_type": " smart_key ", "regions": ["uk", "eu"],
        "key": {"chip": "ID48", "chip_family": "Megamos", "cloneable": "yes", "turn_direction": "clockwise",
                "frequencies": [{"mhz": 433.92, "mod": "fsk"}, {"mhz": 315}, {"mod": "ask"}, "x"],
                "batteries": ["CR2032", 7],
                "oem_keys": [{"name": "A1", "status": "passed", "recommended": true, "notes": ["ab_0123456789"]},
                             "skip", {"status": "PASSED", "recommended": "true"}]},
        "decoding": {"turn_direction_lhd": "counter_clockwise"}})"));
    // An id given as a number is read as its text, and a blank name shows as "-".
    EXPECT_EQ(r.id(), QStringLiteral("42"));
    EXPECT_EQ(keyNameOf(r), QStringLiteral("-"));
    EXPECT_EQ(keyTypeOf(r), KeyType::smartKey);
    EXPECT_EQ(vehicleLineOf(r), QStringLiteral("A · B · 2015–2019"));
    EXPECT_EQ(chipLineOf(r), QStringLiteral("ID48 · Megamos"));
    // The key section's direction wins over the one in decoding, which says the opposite here.
    EXPECT_EQ(turnDirectionOf(r), QStringLiteral("clockwise"));
    EXPECT_EQ(batteriesOf(r), (QStringList{"CR2032", "7"}));
    EXPECT_EQ(r.regions(), (QStringList{"uk", "eu"}));
    QStringList freq;
    for (const auto& f : frequenciesOf(r)) freq << f.text();
    // An entry without mhz is kept and shows 0 MHz, while the plain text "x" is skipped.
    EXPECT_EQ(freq, (QStringList{"433.92 MHz (FSK)", "315 MHz", "0 MHz (ASK)"}));
    const auto options = keyOptionsOf(memberOf(r.section("key"), "oem_keys"));
    // Three entries leave two, as "skip" is not an object. An option without a name stays in the
    // list with an empty one.
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].name, QStringLiteral("A1"));
    EXPECT_TRUE(options[0].recommended);
    EXPECT_EQ(options[0].notes, QStringList{"ab_0123456789"});
    EXPECT_EQ(options[1].name, QString());
    EXPECT_EQ(options[1].status, QStringLiteral("PASSED"));
    // Just a JSON true counts; the text "true" does not.
    EXPECT_FALSE(options[1].recommended);
    EXPECT_EQ(r.valueAt("key.chip")->get<std::string>(), "ID48");
    // The path runs on below a plain text, where there is nothing to descend into. This gives a
    // null pointer, the same as a section that is absent.
    EXPECT_EQ(r.valueAt("key.chip.more"), nullptr);
    EXPECT_EQ(r.valueAt("programming.obd.location"), nullptr);
}

TEST(KeyRecordReading, ValuesThatVaryByRecord) {
    struct Case {
        const char* json;
        QStringList regions;
        QString years;
        QString chip;
        std::optional<QString> turn;
    };
    // A regions value that is empty or not a list reads as worldwide. Equal first and last years
    // show once, as do an equal chip and family. 2016.7 is cut to 2016, and a first year that is
    // not a number leaves the range blank even when a last year is there.
    const Case cases[] = {
        {R"({"regions": []})", {"worldwide"}, "", "", std::nullopt},
        {R"({"regions": "eu", "year_from": 2016, "year_to": 2016})", {"worldwide"}, "2016", "", std::nullopt},
        {R"({"year_from": 2016, "key": {"chip": "ID48", "chip_family": "ID48"}})",
         {"worldwide"},
         "2016",
         "ID48",
         std::nullopt},
        {R"({"year_from": 2016.7, "year_to": 2020, "key": "broken", "decoding": {"turn_direction_lhd": "clockwise"}})",
         {"worldwide"},
         "2016–2020",
         "",
         QStringLiteral("clockwise")},
        {R"({"year_from": "2016", "year_to": 2020})", {"worldwide"}, "", "", std::nullopt},
        {R"({"year_from": 2016, "year_to": true})", {"worldwide"}, "2016", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const VehicleKeyRecord r(parse(c.json));
        EXPECT_EQ(r.regions(), c.regions);
        EXPECT_EQ(yearRangeText(r), c.years);
        EXPECT_EQ(chipLineOf(r), c.chip);
        EXPECT_EQ(turnDirectionOf(r), c.turn);
    }
    // Read as a number (the lookup's year filter), a year written as text is a malformed record.
    const Json textYear = parse(R"({"year_from": "2016"})");
    // The display helpers pass over such a value, but the numeric reader throws, so the two must
    // not be swapped without handling the exception.
    EXPECT_THROW(wholeNumberOf(memberOf(textYear, "year_from")), MalformedKeyRecord);
}

TEST(KeyRecordReading, TokensTypesAndLabels) {
    // A token is two lower-case letters, an underscore and ten lower-case hex digits. The false
    // rows each break one part: capitals, nine digits, eleven digits, a g, and three letters.
    for (const auto& [text, token] :
         {std::pair{"ab_0123456789", true}, std::pair{"ab_abcdef0123", true}, std::pair{"AB_0123456789", false},
          std::pair{"ab_012345678", false}, std::pair{"ab_0123456789a", false}, std::pair{"ab_012345678g", false},
          std::pair{"abc_012345678", false}}) {
        EXPECT_EQ(isKeyTextToken(text), token) << text;
    }
    EXPECT_EQ(keyTypeFromToken(QStringLiteral(" transponder_ir ")), KeyType::transponderIr);
    EXPECT_EQ(keyTypeFromToken(QStringLiteral("key_card")), std::nullopt);
    EXPECT_EQ(keyTypeFromToken(std::nullopt), std::nullopt);
    // Values are collected at any depth in document order, each token once. ab_0000000009 is left
    // out because it is a member name, and the capital one is no token. "z" comes first since the
    // JSON object keeps its members in the order written.
    EXPECT_EQ(collectKeyTextTokens({parse(R"({"z": "ab_0000000002", "key": {"ab_0000000009": 1,
              "notes": ["ab_0000000001", "ab_0000000002", "AB_0000000003"]}, "n": [[{"t": "cd_0000000004"}]]})")}),
              (QStringList{"ab_0000000002", "ab_0000000001", "cd_0000000004"}));
    // Labels come from the translation files; a code without one shows as it is.
    EXPECT_EQ(keyValueLabel("region", QStringLiteral("eu")), translate("vehicle_key.region.eu"));
    // Guards the check above: if the region had no translation, the label would fall back to the
    // bare code.
    EXPECT_NE(keyValueLabel("region", QStringLiteral("eu")), QStringLiteral("eu"));
    EXPECT_EQ(keyValueLabel("region", QStringLiteral("xq")), QStringLiteral("xq"));
    EXPECT_EQ(keyValueLabel("region", QStringLiteral("")), translate("vehicle_key.not_specified"));
    EXPECT_EQ(keyValueLabel("region", std::nullopt), notSpecifiedText());
}

TEST(KeyHelperRules, RegionsFilteringAndHeader) {
    const std::vector<VehicleKeyRecord> records = {
        VehicleKeyRecord(parse(R"({"id": "1", "regions": ["uk", "eu"]})")),
        VehicleKeyRecord(parse(R"({"id": "2", "regions": ["worldwide"]})")),
        VehicleKeyRecord(parse(R"({"id": "3", "regions": ["zz", "ab", "Zz"]})")),
        VehicleKeyRecord(parse(R"({"id": "4"})")),
    };
    // Known regions follow a fixed order, so eu precedes uk although the record lists uk first.
    // Unknown ones come next by character code, capitals ahead, and worldwide closes the list.
    EXPECT_EQ(keyHelperRegionsOf(records), (QStringList{"eu", "uk", "Zz", "ab", "zz", "worldwide"}));
    struct Case {
        std::optional<QString> region;
        QStringList ids;
    };
    // Record 4 has no regions and is found under worldwide. Filtering by eu leaves worldwide
    // records out, and a region that no record has gives an empty list rather than the full one.
    for (const Case& c : {Case{std::nullopt, {"1", "2", "3", "4"}}, Case{QStringLiteral("eu"), {"1"}},
                          Case{QStringLiteral("worldwide"), {"2", "4"}}, Case{QStringLiteral("usa"), {}}}) {
        EXPECT_EQ(ids(keyHelperFilteredRecords(records, c.region)), c.ids) << c.region.value_or("all").toStdString();
    }
    EXPECT_EQ(keyHelperRegionsOf({records[1], records[3]}), QStringList{"worldwide"});
    const QString many = translateArgs("vehicles.helper_alternatives_many", {"3"});
    EXPECT_EQ(keyHelperHeaderText({"Toyota", "Corolla", 2016}, 3), QStringLiteral("Toyota Corolla · 2016 · ") + many);
    EXPECT_EQ(keyHelperHeaderText({"Toyota", "Corolla", std::nullopt}, 1),
              QStringLiteral("Toyota Corolla · ") + translateArgs("vehicles.helper_alternatives_one", {"1"}));
    // Ensures that the text really exists; with a missing translation both sides of the header
    // check would show the same key and still agree.
    EXPECT_NE(many, QStringLiteral("vehicles.helper_alternatives_many"));
    EXPECT_EQ(keyHelperVehicleLine({"Toyota", "Corolla", std::nullopt}), QStringLiteral("Toyota Corolla"));
    EXPECT_EQ(keyHelperVehicleLine({"Toyota", "Corolla", 2016}), QStringLiteral("Toyota Corolla (2016)"));
}

TEST_F(KeyBaseTest, TheFixturePhotosAreServedFromThePublicBucket) {
    const QString url = keyImagePublicUrl(QStringLiteral("toyota/corolla_remote.png"));
    EXPECT_TRUE(url.startsWith(server->url())) << url.toStdString();
    // Read the way the photo views read it: a plain GET of the public address.
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(url)));
    // The reply arrives through the event loop, so its status and body are read after the wait.
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    QFile file(kFixtureDir + QStringLiteral("/photos/toyota/corolla_remote.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte with the fixture, so a cut or re-encoded image fails as well.
    EXPECT_EQ(bytes, file.readAll());
}

// The record the correction cases long-press on.
const char* kCorrected = R"({"id": "rec-1", "make": "Toyota", "model": "Corolla", "year_from": 2014,
    "key_name": " Corolla remote ", "regions": ["eu"],
    "key": {"batteries": [], "chip": "   ", "chip_integrated": false, "cloneable": "no",
            "frequencies": [{"mhz": 433.92, "mod": "fsk"}]},
    "programming": {"key_slots": 0, "stable_power": "required", "obd": {"tools": [{"name": "IM608"}]}},
    "decoding": {"decode_scope": ["door_lock"]}})";

TEST_F(KeyBaseTest, SuggestionRowsAsTheStandInStoredThem) {
    signIn();
    const QString userId = *currentUserIdOf(client.get());
    const VehicleKeyRecord record(parse(kCorrected));
    struct Case {
        const char* name;
        // Kept as a function because the suggestion is built when its row is reached, and the
        // first one a second time for the column check.
        std::function<VehicleKeySuggestion()> build;
        Json row;  // without user_id and app_locale
    };
    auto correction = [&record](const char* path, std::function<void(KeyCorrectionForm&)> fill,
                                std::optional<QString> current = std::nullopt,
                                std::optional<QString> keyId = std::nullopt) {
        // Copies the path, the fill step and the two optional texts, since the parameters are gone
        // by the time the returned builder runs.
        return [=] {
            KeyCorrectionForm form(record, KeyFieldCatalogue::specFor(path), current, keyId);
            fill(form);
            // suggestion() is asked for after the form reports that it has something to send.
            EXPECT_TRUE(form.canSend()) << path;
            return form.suggestion();
        };
    };
    // The action depends on the current value: absent, blank text and an empty list make a fill,
    // while false and 0 are real values and make a correct. old_value keeps the record's own JSON
    // type, and a blank note is stored as null.
    const Case cases[] = {
        {"new vehicle without year, blank note",
         [] {
             return newEntrySuggestion("new_vehicle", kNewVehicleMarker, newVehicleSummary(" Lada ", "Niva ", " "),
                                       std::nullopt);
         },
         {{"record_id", "__new_vehicle__"},
          {"field_path", "__new_vehicle__"},
          {"action", "new_vehicle"},
          {"old_value", nullptr},
          {"suggested_value",
           (translate("vehicles.make") + ": Lada  \u00B7  " + translate("vehicles.model") + ": Niva").toStdString()},
          {"note", nullptr}}},
        {"new variant with only a key type",
         [] {
             // Just the filled fields reach the summary: the blank ones leave no line, so the
             // result has make, model, year and key type.
             VariantSummaryInput in{"Toyota", "Corolla", "2016", "  ", QStringLiteral("smart_key"), " ", "", "", {}};
             return newEntrySuggestion("new_variant", kNewVariantMarker, newVariantSummary(in), "two remotes");
         },
         {{"record_id", "__new_variant__"},
          {"field_path", "__new_variant__"},
          {"action", "new_variant"},
          {"old_value", nullptr},
          {"suggested_value", (translate("vehicles.make") + ": Toyota\n" + translate("vehicles.model") + ": Corolla\n" +
                               translate("vehicles.year") + ": 2016\n" + translate("vehicle_key.field.key_type") +
                               ": " + keyValueLabel("key_type", QStringLiteral("smart_key")))
                                  .toStdString()},
          {"note", "two remotes"}}},
        {"empty list is a fill",
         correction("key.batteries", [](auto& f) { f.setValueText(" CR2032 "); }),
         {{"record_id", "rec-1"},
          {"field_path", "key.batteries"},
          {"action", "fill"},
          {"old_value", Json::array()},
          {"suggested_value", "CR2032"},
          {"note", nullptr}}},
        {"blank text is a fill",
         correction("key.chip", [](auto& f) { f.setValueText("ID4C"); }),
         {{"record_id", "rec-1"},
          {"field_path", "key.chip"},
          {"action", "fill"},
          {"old_value", "   "},
          {"suggested_value", "ID4C"},
          {"note", nullptr}}},
        {"absent is a fill",
         correction("cutting.blade_profile", [](auto& f) { f.setValueText("TOY48"); }),
         {{"record_id", "rec-1"},
          {"field_path", "cutting.blade_profile"},
          {"action", "fill"},
          {"old_value", nullptr},
          {"suggested_value", "TOY48"},
          {"note", nullptr}}},
        {"false is a correct; yes goes as text",
         correction("key.chip_integrated", [](auto& f) { f.tapChoice("yes"); }),
         {{"record_id", "rec-1"},
          {"field_path", "key.chip_integrated"},
          {"action", "correct"},
          {"old_value", false},
          {"suggested_value", "yes"},
          {"note", nullptr}}},
        {"zero is a correct",
         correction("programming.key_slots", [](auto& f) { f.setValueText("4"); }),
         {{"record_id", "rec-1"},
          {"field_path", "programming.key_slots"},
          {"action", "correct"},
          {"old_value", 0},
          {"suggested_value", "4"},
          {"note", nullptr}}},
        {"chips in pick order",
         correction("decoding.decode_scope",
                    [](auto& f) {
                        // Tapping trunk a second time takes it out again. What remains is
                        // ignition, then door_lock, in the order of the taps and not of the
                        // catalogue.
                        f.tapChoice("ignition");
                        f.tapChoice("trunk");
                        f.tapChoice("door_lock");
                        f.tapChoice("trunk");
                    }),
         {{"record_id", "rec-1"},
          {"field_path", "decoding.decode_scope"},
          {"action", "correct"},
          {"old_value", Json::array({"door_lock"})},
          {"suggested_value", Json::array({"ignition", "door_lock"})},
          {"note", nullptr}}},
        {"typed text wins over chips",
         correction("decoding.decode_scope",
                    [](auto& f) {
                        // With both a chip and typed text, the text is sent alone, trimmed, and as
                        // a string instead of a list.
                        f.tapChoice("ignition");
                        f.setManualText(" door and boot ");
                    }),
         {{"record_id", "rec-1"},
          {"field_path", "decoding.decode_scope"},
          {"action", "correct"},
          {"old_value", Json::array({"door_lock"})},
          {"suggested_value", "door and boot"},
          {"note", nullptr}}},
        {"the shown text and the key id of a long-pressed tool",
         correction(
             "programming.obd.tools", [](auto& f) { f.setValueText("IM508"); }, QStringLiteral("IM608"),
             QStringLiteral("IM608")),
         {{"record_id", "rec-1"},
          {"field_path", "programming.obd.tools"},
          {"action", "correct"},
          {"old_value", "IM608"},
          {"suggested_value", "IM508"},
          {"note", "IM608"}}},
        {"an object as old value",
         correction("programming.obd", [](auto& f) { f.setValueText("x"); }),
         {{"record_id", "rec-1"},
          {"field_path", "programming.obd"},
          {"action", "correct"},
          {"old_value", {{"tools", Json::array({{{"name", "IM608"}}})}}},
          {"suggested_value", "x"},
          {"note", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(VehicleKeySuggestionService::instance().submit(c.build(), QStringLiteral("de")));
    }
    // Read with the service role, because the users' own role gets no rows back, as the end of
    // this test shows.
    const auto stored = server->store().select("vehicle_key_suggestions", dev::Caller{"service_role", {}});
    // Asserted, as the loop pairs stored[i] with cases[i] and would read past the table if more
    // rows were there.
    ASSERT_EQ(stored.size(), std::size(cases));
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Json expected = cases[i].row;
        expected["user_id"] = userId.toStdString();
        expected["app_locale"] = "de";
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(stored[i].value(it.key(), Json("<absent>")), it.value()) << it.key();
    }
    // The row sends exactly the eight columns, in order.
    const Json row = suggestionRow(cases[0].build(), userId, "de");
    QStringList keys;
    // Iteration follows the order in which the members were added, so this list also checks the
    // column order.
    for (auto it = row.begin(); it != row.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"record_id", "field_path", "action", "old_value", "suggested_value", "note", "user_id",
                                 "app_locale"}));
    // Users add rows and read none back, not even their own.
    const auto own = server->store().select("vehicle_key_suggestions", dev::Caller{"authenticated", userId});
    EXPECT_TRUE(own.empty());
}

TEST_F(KeyBaseTest, ASuggestionFailsSignedOutOrOfflineAndStoresNothing) {
    const auto suggestion =
        newEntrySuggestion("new_vehicle", kNewVehicleMarker, newVehicleSummary("Lada", "Niva", "1990"), std::nullopt);
    // Signed out, the error has no message of its own, so the user sees the fallback text named by
    // the caller.
    try {
        await(VehicleKeySuggestionService::instance().submit(suggestion, "en"));
        ADD_FAILURE() << "sent while signed out";
    } catch (const NotAuthenticatedError& e) {
        EXPECT_EQ(e.toString(), QStringLiteral("Not authenticated"));
        EXPECT_EQ(errorMessageFor(e, "vehicle_key.suggest_failed"), translate("vehicle_key.suggest_failed"));
    }
    signIn();
    // Taken after the sign-in, whose requests must not count. The comparison below then proves
    // that the insert reached the server and was not refused beforehand.
    const int before = server->requestCount();
    dev::Fault f;
    f.pathContains = QStringLiteral("/rest/v1/vehicle_key_suggestions");
    f.dropConnection = true;
    f.times = -1;
    server->injectFault(f);
    try {
        await(VehicleKeySuggestionService::instance().submit(suggestion, "en"));
        ADD_FAILURE() << "the insert did not fail";
    } catch (const std::exception& e) {
        // A dropped connection has its own message, which takes precedence over the caller's
        // fallback.
        EXPECT_EQ(errorMessageFor(e, "vehicle_key.suggest_failed"), translate("errors.no_connection"));
    }
    EXPECT_GT(server->requestCount(), before);
    server->clearFaults();
    EXPECT_TRUE(server->store().select("vehicle_key_suggestions", dev::Caller{"service_role", {}}).empty());
}

TEST(KeySuggestionRules, LocalesAndTheCorrectionInput) {
    // The region or script after a hyphen or underscore is cut off, then outdated language codes
    // are replaced: mo-MD becomes mo and then ro.
    for (const auto& [tag, sent] :
         {std::pair{"pt-BR", "pt"}, std::pair{"iw", "he"}, std::pair{"in", "id"}, std::pair{"ji", "yi"},
          std::pair{"jw", "jv"}, std::pair{"mo-MD", "ro"}, std::pair{"de", "de"}, std::pair{"zh_Hant_TW", "zh"}}) {
        EXPECT_EQ(suggestionLocaleOf(tag), QString::fromLatin1(sent)) << tag;
    }
    // Adding or removing a correctable field changes this number, which then has to be adjusted
    // here.
    EXPECT_EQ(KeyFieldCatalogue::entries().size(), 60);
    const VehicleKeyRecord record(parse(kCorrected));
    struct Case {
        const char* path;
        KeyCorrectionForm::Input input;
        int chips;
        bool empty;
        QString shown;
    };
    using In = KeyCorrectionForm::Input;
    // A yes or no field shows the same label whether the record holds false or the text "no". A
    // path outside the catalogue still gives a plain text input with no current value.
    const Case cases[] = {
        {"key_type", In::singleChoice, 10, true, ""},
        {"programming.stable_power", In::singleChoice, 2, false, keyValueLabel("power", QStringLiteral("required"))},
        {"key.chip_integrated", In::singleChoice, 2, false, keyValueLabel("tri", QStringLiteral("no"))},
        {"key.cloneable", In::singleChoice, 2, false, keyValueLabel("tri", QStringLiteral("no"))},
        {"regions", In::multiChoice, 18, false, keyValueLabel("region", QStringLiteral("eu"))},
        {"programming.key_slots", In::number, 0, false, "0"},
        {"key.frequencies", In::text, 0, false, "433.92 MHz (FSK)"},
        {"programming.obd.tools", In::text, 0, false, "IM608"},
        {"images", In::link, 0, true, ""},
        {"no.such.path", In::text, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const KeyCorrectionForm form(record, KeyFieldCatalogue::specFor(c.path));
        EXPECT_EQ(form.input(), c.input);
        EXPECT_EQ(form.choices().size(), c.chips);
        EXPECT_FALSE(form.choices().contains("unspecified"));
        EXPECT_EQ(form.currentIsEmpty(), c.empty);
        // The expected text is compared where there is a value; rows marked empty leave it blank.
        if (!c.empty) {
            EXPECT_EQ(form.currentValueText(), c.shown);
        }
        // A fresh form has no new value, so it cannot be sent, even when the record already holds
        // one.
        EXPECT_FALSE(form.canSend());
    }
    KeyCorrectionForm single(record, KeyFieldCatalogue::specFor("key_type"));
    single.tapChoice("smart_key");
    single.setManualText("  ");
    EXPECT_EQ(single.selectedToken(), QStringLiteral("smart_key"));  // blank text keeps the chip
    // Chip and typed text exclude each other: real text clears the chip, and tapping a chip clears
    // the text. The last action decides what is sent.
    single.setManualText("card key");
    EXPECT_EQ(single.selectedToken(), std::nullopt);
    single.tapChoice("remote");
    EXPECT_EQ(single.manualText(), QString());
    EXPECT_EQ(std::get<QString>(*single.newValue()), QStringLiteral("remote"));
    KeyCorrectionForm text(record, KeyFieldCatalogue::specFor("cutting.blade_profile"));
    text.setValueText("   ");
    EXPECT_FALSE(text.canSend());
    // The label's key is the path with its dot turned into an underscore.
    EXPECT_EQ(text.title(), translate("vehicle_key.field.cutting_blade_profile"));
    // The name is trimmed, and a record without a last year shows its first year alone.
    EXPECT_EQ(text.recordLine(), QStringLiteral("Toyota · Corolla · 2014 · Corolla remote"));
}

}  // namespace
}  // namespace qw::test
