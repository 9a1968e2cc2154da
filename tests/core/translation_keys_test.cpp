// Every translation key written as a literal in the sources must have its
// English text in assets/translations/en.json.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "core/json.h"
#include "core/translations.h"

#include "support/source_dir.h"
#include <set>
#include <string>
#include <vector>

using namespace qw;

namespace {

// Calls whose first argument is a translation key. A key counts only when the
// literal is the whole argument (a prefix joined to something else is skipped).
const QRegularExpression& keyPattern() {
    // The leading word boundary keeps "retranslate" out. Group 1 holds a key wrapped in
    // QStringLiteral or QLatin1String, group 2 a bare one. The closing comma or bracket proves the
    // literal is the whole argument: in translate("jobs." + name) a plus sign follows, so nothing
    // matches.
    static const QRegularExpression re(
        QStringLiteral(R"re(\b(?:translate|translateArgs|translatePlural|uiText|QW_TR_KEY)\s*\(\s*)re"
                       R"re((?:(?:QStringLiteral|QLatin1String)\s*\(\s*u?"((?:[^"\\\n]|\\.)*)"\s*\))re"
                       R"re(|u?"((?:[^"\\\n]|\\.)*)")\s*[,)])re"));
    return re;
}

// Returns the keys in source order, one for each call, so a key used twice is listed twice.
// Escapes inside a literal are kept as written in the source.
QStringList keysIn(const QString& source) {
    QStringList keys;
    auto it = keyPattern().globalMatch(source);
    while (it.hasNext()) {
        const auto m = it.next();
        // capturedStart is -1 for a group that took no part in the match, which tells the wrapped
        // form from the bare one.
        keys << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    return keys;
}

// Pins down what the pattern accepts and refuses, since a key it overlooked would go unreported in
// the scan of the sources below.
TEST(TranslationKeyScanner, FindsEveryLiteralForm) {
    struct Case {
        const char* source;
        QStringList keys;
    };
    const Case cases[] = {
        {R"(translate("jobs.title");)", {"jobs.title"}},
        {R"(translate( "a.b" , {{"n", "1"}}))", {"a.b"}},
        {R"(qw::translate(QStringLiteral("a.c")))", {"a.c"}},
        {R"(translatePlural("jobs.count", n))", {"jobs.count"}},
        {R"(translateArgs("x.y", {"1"}))", {"x.y"}},
        {R"(uiText("common.ok"))", {"common.ok"}},
        {R"(QStringLiteral(QW_TR_KEY("common.all")))", {"common.all"}},
        {"QW_TR_KEY(\n    \"multi.line\")", {"multi.line"}},
        // Built from parts: not a whole key.
        {R"(translate("jobs." + name))", {}},
        {R"(translate(QStringLiteral("search_dates.") + w))", {}},
        // Not a key at all.
        {R"(painter.translate(0, 4);)", {}},
        {R"(retranslate("x.y"))", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(keysIn(c.source), c.keys) << c.source;
}

TEST(TranslationKeys, EnglishFileHasEveryKeyTheSourcesUse) {
    QFile file(qw::test::sourcePath(QStringLiteral("assets/translations/en.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "assets/translations/en.json is missing";
    // Declared outside the try block because the scan below still needs it.
    TranslationTable english;
    try {
        english = parseTranslationJson(file.readAll());
    } catch (const std::exception& e) {
        // FAIL leaves the test, so the scan does not run against an empty table.
        FAIL() << "assets/translations/en.json is not a valid translation file: " << e.what();
    }

    QMap<QString, QStringList> missing;  // key -> files using it
    int scannedFiles = 0;
    int foundKeys = 0;
    QDirIterator it(qw::test::sourcePath(QStringLiteral("src")), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile source(path);
        // A file that cannot be opened is passed over and does not count as scanned.
        if (!source.open(QIODevice::ReadOnly)) continue;
        ++scannedFiles;
        for (const QString& key : keysIn(QString::fromUtf8(source.readAll()))) {
            ++foundKeys;
            // A key may be a plain text or a plural entry; the scan does not check that the call
            // matches the kind.
            if (english.texts.contains(key) || english.plurals.contains(key)) continue;
            // Cuts the source root off the path, leaving a shorter one for the report.
            const QString relative = path.mid(qw::test::sourcePath(QStringLiteral("")).size());
            // A file is listed once per key however often it uses it. Indexing with missing[key]
            // creates the entry, so this is reached only for keys that are absent.
            if (!missing[key].contains(relative)) missing[key] << relative;
        }
    }
    // Without these two checks a wrong folder or a pattern that matches nothing would pass with
    // nothing compared.
    EXPECT_GT(scannedFiles, 0);
    EXPECT_GT(foundKeys, 0);
    QStringList report;
    for (auto m = missing.cbegin(); m != missing.cend(); ++m)
        report << m.key() + QStringLiteral("  (") + m.value().join(", ") + QStringLiteral(")");
    EXPECT_TRUE(missing.isEmpty()) << "keys missing from assets/translations/en.json:\n  "
                                   << report.join("\n  ").toStdString();
}

// Two engineers adding the same key to one block leave it there twice; a reader keeps one of
// them silently, so a later change of the other does nothing.
TEST(TranslationKeys, NoKeyStandsTwiceInOneBlock) {
    QFile file(qw::test::sourcePath(QStringLiteral("assets/translations/en.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    // One set of keys for each object that is open at the moment, the innermost last. path grows
    // and shrinks with it and holds the key each object stands under.
    std::vector<std::set<std::string>> open;
    std::vector<std::string> path;
    std::vector<std::string> twice;
    std::string lastKey;
    // The finished document holds one value per key, so a repeat can no longer be seen in it. The
    // parser's events still show each key as it is read.
    Json::parser_callback_t seen = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            open.emplace_back();
            // The last key read is the one this object belongs to. For the outermost object no key
            // has been read yet, so its name is empty.
            path.push_back(lastKey);
            break;
        case Json::parse_event_t::object_end:
            open.pop_back();
            path.pop_back();
            break;
        case Json::parse_event_t::key:
            lastKey = parsed.get<std::string>();
            // insert reports false when the key is already in the innermost set. For {"jobs":
            // {"a": 1, "a": 2}} the second "a" is noted as "jobs.a". The same key in two different
            // blocks is no repeat, as each block has its own set.
            if (!open.empty() && !open.back().insert(lastKey).second) twice.push_back(path.back() + "." + lastKey);
            break;
        default: break;
        }
        // Returning true keeps the value; false would make the parser drop it.
        return true;
    };
    const Json whole = Json::parse(text, seen);
    EXPECT_TRUE(whole.is_object());
    std::string list;
    for (const std::string& k : twice) list += "\n  " + k;
    EXPECT_TRUE(twice.empty()) << "keys that stand twice in one block of assets/translations/en.json:" << list;
}

}  // namespace
