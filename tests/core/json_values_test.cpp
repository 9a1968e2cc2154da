/*
 * Checks the conversions between JSON values and stored text in both directions. Encoding passes
 * an existing text through untouched, writes other values compactly, and treats a missing value in
 * one of two ways: jsonTextOf gives a fallback text, encodeJsonOrNull gives no value. Decoding is
 * strict: decodeJsonObjectList takes a list made up of objects and throws JsonFormatError for the
 * other shapes tried here.
 */
#include "core/json.h"
#include "core/json_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qw {
namespace {

// A missing optional, a JSON null and a null C string all count as no value. The fallback is "[]"
// unless the caller names another, so a caller that stores an object has to pass "{}".
TEST(JsonTextOf, NoValueGivesTheFallback) {
    EXPECT_EQ(jsonTextOf(std::nullopt), QStringLiteral("[]"));
    EXPECT_EQ(jsonTextOf(std::nullopt, QStringLiteral("{}")), QStringLiteral("{}"));
    EXPECT_EQ(jsonTextOf(Json()), QStringLiteral("[]"));
    EXPECT_EQ(jsonTextOf(Json(), QStringLiteral("{}")), QStringLiteral("{}"));
    EXPECT_EQ(jsonTextOf(std::optional<QString>(), QStringLiteral("{}")), QStringLiteral("{}"));
    EXPECT_EQ(jsonTextOf(static_cast<const char*>(nullptr)), QStringLiteral("[]"));
}

// A text is stored as it is: it is taken to be JSON already and not checked.
TEST(JsonTextOf, TextIsReturnedUnchanged) {
    // The empty text is a value like the others: it comes back empty and does not turn into the
    // fallback.
    const QString texts[] = {
        QStringLiteral("[1,2]"),           QStringLiteral("[1, 2]"), QStringLiteral("{\"b\":1,\"a\":2}"),
        QStringLiteral("not json at all"), QStringLiteral(""),       QStringLiteral("\"quoted\""),
        QStringLiteral("çilingir ⚿"),
    };
    for (const auto& t : texts) {
        EXPECT_EQ(jsonTextOf(t), t) << t.toStdString();
        EXPECT_EQ(jsonTextOf(t, QStringLiteral("{}")), t) << t.toStdString();
        EXPECT_EQ(jsonTextOf(std::optional<QString>(t)), t) << t.toStdString();
        // A JSON string value is a text too: its content, not a quoted form.
        EXPECT_EQ(jsonTextOf(Json(t.toStdString())), t) << t.toStdString();
    }
    EXPECT_EQ(jsonTextOf("[1,2]"), QStringLiteral("[1,2]"));
}

TEST(JsonTextOf, OtherValuesAreEncoded) {
    struct Case {
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {Json::array({1, 2}), "[1,2]"},
        {Json::array(), "[]"},
        {Json::object(), "{}"},
        // Key order and whole doubles are kept.
        {Json::parse(R"({"z":1,"a":2.0,"m":[true,null]})"), R"({"z":1,"a":2.0,"m":[true,null]})"},
        {Json(2), "2"},
        {Json(2.0), "2.0"},
        {Json(0.1), "0.1"},
        {Json(-7.25), "-7.25"},
        {Json(true), "true"},
        {Json(false), "false"},
        {Json::array({"Türk \"anahtar\"", "a\\b"}), R"(["Türk \"anahtar\"","a\\b"])"},
        {Json::parse(R"([{"rate":20,"label":"KDV"}])"), R"([{"rate":20,"label":"KDV"}])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonTextOf(c.value), QString::fromUtf8(c.expected)) << c.expected;
        // The fallback plays no part once there is a value.
        EXPECT_EQ(jsonTextOf(c.value, QStringLiteral("{}")), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(JsonTextOf, RefusesNumbersJsonCannotHold) {
    // JSON has no way to write these three, so encoding has to fail instead of storing something
    // else.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double d : bad) {
        EXPECT_THROW(jsonTextOf(Json(d)), JsonFormatError) << d;
        // The refusal must also reach nested values: here the number sits in an array, and below
        // in an array inside an object.
        EXPECT_THROW(jsonTextOf(Json::array({1, d})), JsonFormatError) << d;
        EXPECT_THROW(jsonTextOf(Json::object({{"rates", Json::array({d})}})), JsonFormatError) << d;
    }
}

TEST(EncodeJsonOrNull, EmptyValuesGiveNullOthersTheirText) {
    // Blank texts and the empty object count as empty, but the empty list does not: "[]" is kept.
    // Blankness is judged without trimming the result, so the text around {"kept": 1} keeps its
    // outer spaces.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"null", std::nullopt},
        {R"("   ")", std::nullopt},
        {R"("")", std::nullopt},
        {"{}", std::nullopt},
        {"[]", QStringLiteral("[]")},
        {R"({"a":2})", QStringLiteral(R"({"a":2})")},
        {R"(" {\"kept\": 1} ")", QStringLiteral(R"( {"kept": 1} )")},  // a text passes as it is
        {"2.0", QStringLiteral("2.0")},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        // Each entry is JSON source and is parsed first, so the entry of three spaces in quotes
        // arrives as a string value, not as blank source.
        EXPECT_EQ(encodeJsonOrNull(Json::parse(value)), expected);
    }
}

TEST(DecodeJsonObjectList, ListOfObjectsKeepsOrderAndNumberKinds) {
    const auto list = decodeJsonObjectList(
        QStringLiteral(R"([{"code":"EUR","symbol":"€","decimals":2,"rate":1.0},{"code":"JPY","decimals":0}])"));
    // Has to be an ASSERT, since the lines below index the list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].is_object());
    EXPECT_EQ(list[0]["code"], "EUR");
    EXPECT_EQ(list[0]["symbol"], "€");
    // The kind follows the way the number was written: 2 is an integer and 1.0 a float, though
    // both are whole.
    EXPECT_TRUE(list[0]["decimals"].is_number_integer());
    EXPECT_TRUE(list[0]["rate"].is_number_float());
    std::vector<std::string> keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
    // This is the written order; sorted keys would put "decimals" and "rate" before "symbol".
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "symbol", "decimals", "rate"}));
    EXPECT_EQ(list[1].dump(), R"({"code":"JPY","decimals":0})");
}

TEST(DecodeJsonObjectList, EdgeShapesThatAreStillValid) {
    EXPECT_TRUE(decodeJsonObjectList(QStringLiteral("[]")).empty());
    // White space around the list is accepted, and an object without keys still counts as an
    // element.
    EXPECT_EQ(decodeJsonObjectList(QStringLiteral(" \n[ {} ]\t")).size(), 1u);
    // A repeated key keeps its first place and its last value.
    const auto dup = decodeJsonObjectList(QStringLiteral(R"([{"a":1,"b":2,"a":3}])"));
    ASSERT_EQ(dup.size(), 1u);
    EXPECT_EQ(dup[0].dump(), R"({"a":3,"b":2})");
}

TEST(DecodeJsonObjectList, AnythingElseThrows) {
    // Broken JSON, valid JSON of another shape and a list with a single wrong element all raise
    // the same error. The last entry is a string that contains a list; it is not unwrapped. Blank
    // text is an error too, not an empty list.
    const char* bad[] = {
        "",
        "   ",
        "{}",
        R"({"code":"EUR"})",
        "[1,2]",
        R"([{"code":"EUR"}, 3])",
        R"([{"code":"EUR"}, null])",
        R"([{"code":"EUR"}, ["nested"]])",
        R"(["EUR"])",
        "[{}",
        "[{},]",
        "[{'code':'EUR'}]",
        "[{}] trailing",
        "null",
        "42",
        "\"[]\"",
    };
    for (const char* text : bad) {
        EXPECT_THROW(decodeJsonObjectList(QString::fromUtf8(text)), JsonFormatError) << text;
    }
}

TEST(DecodeJsonObjectList, ErrorTextSaysWhatWasWrong) {
    try {
        decodeJsonObjectList(QStringLiteral(R"([{"a":1}, 7])"));
        // Without this line the test would pass if the call threw nothing.
        FAIL() << "no error";
    } catch (const JsonFormatError& e) {
        // Elements are counted from zero, so the 7 in second place is element 1.
        EXPECT_NE(std::string(e.what()).find("element 1"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qw
