// The form memory a quick-add sheet and its full form share: what it stores, the typed
// lookups and the blank filling.
#include "core/quick_form_memory.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Sample memory for the first two tests, with a value of each kind the typed lookups can return.
// Raw bytes go through the static value helpers before absorb, in the same wrapping that the byte
// lookups later take apart.
QuickFormMemory handedOver() {
    QuickFormMemory m;
    Json fields = Json::object();
    fields["name"] = "Ada";
    fields["units"] = Json::array({"A1", "A2"});
    fields["new_images_bytes"] = QuickFormMemory::bytesListValue({QByteArray("img1"), QByteArray("img2")});
    fields["vehicle_pdf_bytes"] = QuickFormMemory::namedFilesValue({{QByteArray("%PDF"), "title.pdf"}});
    fields["primary_image_bytes"] = QuickFormMemory::bytesValue(QByteArray("main"));
    fields["tax_deductible"] = false;
    fields["manual_cost_tax_rate"] = 20;
    fields["rate"] = 7.5;
    fields["used_items"] = Json::array({Json{{"id", "i1"}, {"quantity", 2}}});
    // One number among the texts is enough for readTextList to refuse the whole list; it does not
    // return just the texts.
    fields["mixed"] = Json::array({"A1", 3});
    m.absorb(fields);
    return m;
}

// Each lookup returns an optional that stays empty when the key is absent or holds another kind of
// value. The table pairs keys with right and wrong kinds to show that nothing is converted on the
// way.
TEST(QuickFormMemoryTest, LookupsAnswerOnlyForTheirOwnType) {
    const QuickFormMemory m = handedOver();
    enum Kind { Text, TextList, BytesList, NamedFiles, Bytes, YesNo, Number, MapList };
    const auto has = [&m](Kind kind, const QString& key) {
        switch (kind) {
        case Text: return m.readText(key).has_value();
        case TextList: return m.readTextList(key).has_value();
        case BytesList: return m.readBytesList(key).has_value();
        case NamedFiles: return m.readNamedFiles(key).has_value();
        case Bytes: return m.readBytes(key).has_value();
        case YesNo: return m.readYesNo(key).has_value();
        case Number: return m.readNumber(key).has_value();
        case MapList: return m.readMapList(key).has_value();
        }
        // The switch returns for each enumerator, but an enum variable can hold other values too,
        // so the lambda still needs a result on this path.
        return false;
    };
    const struct {
        const char* key;
        Kind kind;
        bool found;
    } cases[] = {
        {"name", Text, true},
        {"name", TextList, false},
        {"units", TextList, true},
        {"units", Text, false},
        {"mixed", TextList, false},
        {"new_images_bytes", BytesList, true},
        {"new_images_bytes", NamedFiles, false},  // plain bytes where named files are asked
        {"vehicle_pdf_bytes", NamedFiles, true},
        {"vehicle_pdf_bytes", BytesList, false},
        {"primary_image_bytes", Bytes, true},
        {"primary_image_bytes", BytesList, false},
        {"tax_deductible", YesNo, true},
        {"tax_deductible", Number, false},
        {"manual_cost_tax_rate", Number, true},  // a whole number is a number too
        {"manual_cost_tax_rate", Text, false},
        {"rate", Number, true},
        {"used_items", MapList, true},
        {"units", MapList, false},
        {"absent", Text, false},
    };
    // The unscoped enum prints as its position, so a failure reading "tax_deductible kind 5" means
    // the YesNo lookup.
    for (const auto& c : cases)
        EXPECT_EQ(has(c.kind, QString::fromLatin1(c.key)), c.found) << c.key << " kind " << c.kind;

    EXPECT_EQ(m.readText("name"), "Ada");
    EXPECT_EQ(m.readTextList("units"), (QStringList{"A1", "A2"}));
    EXPECT_EQ(m.readBytesList("new_images_bytes"), (QList<QByteArray>{"img1", "img2"}));
    EXPECT_EQ(m.readNamedFiles("vehicle_pdf_bytes"), (QList<NamedFile>{{QByteArray("%PDF"), "title.pdf"}}));
    EXPECT_EQ(m.readBytes("primary_image_bytes"), QByteArray("main"));
    // An empty optional is unequal to any plain value, so a missing flag would fail here and is
    // not mistaken for a stored false.
    EXPECT_EQ(m.readYesNo("tax_deductible"), false);
    EXPECT_EQ(m.readNumber("manual_cost_tax_rate"), 20.0);
    EXPECT_EQ(m.readNumber("rate"), 7.5);
    // Must hold before the next line, which dereferences the optional.
    ASSERT_TRUE(m.readMapList("used_items"));
    EXPECT_EQ(m.readMapList("used_items")->front().at("quantity"), 2);
}

// Unlike the typed lookups, textOf accepts any kind: text comes back without quotes, a list as
// compact JSON, and an absent key as empty text. An empty result therefore does not say why there
// is no text; contains answers whether the key is there.
TEST(QuickFormMemoryTest, TextOfGivesEveryValueAsText) {
    const QuickFormMemory m = handedOver();
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"name", "Ada"},
        {"manual_cost_tax_rate", "20"},
        {"rate", "7.5"},
        {"tax_deductible", "false"},
        {"units", R"(["A1","A2"])"},
        {"absent", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(m.textOf(QString::fromLatin1(c.key)), QString::fromUtf8(c.text)) << c.key;
}

TEST(QuickFormMemoryTest, BlanksAreNeverStoredAndOtherKeysStay) {
    QuickFormMemory m;
    m.absorb(Json{{"name", "Old name"}, {"phone", "+49 30 1234"}});
    // Spaces alone, an empty list and null count as blank and are skipped, so "Old name" survives.
    // Zero and false are real answers and are stored. The phone is not mentioned in this second
    // call and stays as it was.
    m.absorb(Json{{"name", "   "},
                  {"email", "ada@example.com"},
                  {"tags", Json::array()},
                  {"note", nullptr},
                  {"count", 0},
                  {"paid", false}});
    EXPECT_EQ(m.textOf("name"), "Old name");
    // Keys appear in the order they were first stored, without their values; tags and note are
    // missing because they were blank.
    EXPECT_EQ(m.toString(), "QuickFormMemory(name, phone, email, count, paid)");

    // For lists that the user can empty on purpose: a filled list is stored, and an empty one
    // removes the key, where absorb would just skip the blank.
    m.setOrRemoveList("extra_phones", Json::array({Json{{"phone", "555"}}}));
    EXPECT_TRUE(m.contains("extra_phones"));
    m.setOrRemoveList("extra_phones", Json::array());
    EXPECT_FALSE(m.contains("extra_phones"));
    EXPECT_FALSE(QuickFormMemory{}.contains("name"));
    EXPECT_TRUE(QuickFormMemory{}.isEmpty());
}

// A remembered value is used only if its key is allowed and the field is blank or missing.
TEST(QuickFormMemoryTest, FillBlanksTakesOnlyAllowedKeysIntoBlankFields) {
    QuickFormMemory m;
    m.absorb(Json{{"name", "Ada"},
                  {"email", "remembered@example.com"},
                  {"extra_phones", Json::array({"555"})},
                  {"company", "ACME"},
                  {"notes", "call first"},
                  {"secret", "not for this form"}});
    // Name, extra_phones and company are blank in three different ways and get filled. The typed
    // email wins over the remembered one, and paid keeps its false because false is not blank.
    const Json fields{{"name", " "},
                      {"email", "typed@example.com"},
                      {"extra_phones", Json::array()},
                      {"company", nullptr},
                      {"paid", false}};
    const Json filled =
        QuickFormMemory::fillBlanks(fields, m, {"name", "email", "extra_phones", "company", "notes", "paid"});
    // The notes were not among the fields at all, yet they are added because the key is allowed.
    // The secret is remembered but not allowed, so it stays out.
    const Json expected{
        {"name", "Ada"}, {"email", "typed@example.com"}, {"extra_phones", Json::array({"555"})}, {"company", "ACME"},
        {"paid", false}, {"notes", "call first"}};
    EXPECT_EQ(filled, expected) << filled.dump();
    EXPECT_EQ(fields.at("name"), " ") << "the given map is not changed";
}

}  // namespace
}  // namespace qw
