/*
 * Tests the path of a crash file from disk to error report: naming signals and exceptions,
 * decoding the two text formats, turning the decoded JSON into a report, and scanning the folders.
 * Decoding and reporting are separate steps, so a file can decode and still give no report.
 * Scanning deletes the files it has read, which makes the order and the number of calls matter.
 * Tests that depend on the time fix the clock and put it back at the end.
 */
#include "platform/diagnostics/crash_files.h"

#include "platform/diagnostics/diagnostics_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::EnvScope;
// Creates missing parent folders too, so the scan test need not. An ASSERT that fails inside it
// ends only the helper, not the calling test.
constexpr auto writeFile = testing::writeTextFile;

TEST(CrashFileNames, SignalMachAndWindowsNames) {
    struct Row {
        // One number goes through both tables, as the two numberings are unrelated: 11 is SIGSEGV
        // as a signal but EXC_RESOURCE as a Mach exception. SIGBUS appears twice because Linux
        // numbers it 7 and Apple's systems 10. Text is parsed ("11") and fractions are cut (11.7
        // gives 11).
        Json value;
        const char* signal;
        // Numbers without a name become EXC_ and the number; a value that is no number gets the
        // general text, where signalName gives an empty one.
        const char* mach;
    } rows[] = {{4, "SIGILL", "EXC_EMULATION"},
                {5, "SIGTRAP", "EXC_SOFTWARE"},
                {6, "SIGABRT", "EXC_BREAKPOINT"},
                {7, "SIGBUS", "EXC_7"},
                {8, "SIGFPE", "EXC_8"},
                {9, "SIGKILL", "EXC_9"},
                {10, "SIGBUS", "EXC_CRASH"},
                {11, "SIGSEGV", "EXC_RESOURCE"},
                {13, "SIGPIPE", "EXC_13"},
                {31, "SIG31", "EXC_31"},
                {"11", "SIGSEGV", "EXC_RESOURCE"},
                {11.7, "SIGSEGV", "EXC_RESOURCE"},
                {1, "SIG1", "EXC_BAD_ACCESS"},
                {nullptr, "", "Yerel çökme"},
                {"x", "", "Yerel çökme"}};
    for (const Row& r : rows) {
        EXPECT_EQ(signalName(r.value), QString::fromUtf8(r.signal)) << r.value.dump();
        EXPECT_EQ(machExceptionName(r.value), QString::fromUtf8(r.mach)) << r.value.dump();
    }
    struct Win {
        // Hex text matches whatever the case of its digits or prefix, and an unknown code comes
        // back as written. The last row is 0xC0000005 as a plain number: it is not looked up, only
        // printed in decimal.
        Json code;
        const char* name;
    } wins[] = {{"0xC0000005", "ACCESS_VIOLATION"},     {"0xc00000fd", "STACK_OVERFLOW"},
                {"0XC0000409", "STACK_BUFFER_OVERRUN"}, {"0xe06d7363", "C++ istisnası"},
                {"0x80000003", "BREAKPOINT"},           {nullptr, "Yerel çökme"},
                {"0xdeadbeef", "0xdeadbeef"},           {3221225477LL, "3221225477"}};
    for (const Win& w : wins) EXPECT_EQ(windowsExceptionName(w.code), QString::fromUtf8(w.name)) << w.code.dump();
}

TEST(CrashFileText, BothFormatsAreRead) {
    const auto whole = parseCrashFileText(R"({"kaynak":"signal","yigin":["a"]})");
    ASSERT_TRUE(whole);
    EXPECT_EQ((*whole)["yigin"], Json::array({"a"}));
    // The second format has a JSON object on line one and a stack frame on each line after it.
    // Frames are trimmed and blank lines skipped, so four lines after the header leave two frames
    // at most.
    const auto lines = parseCrashFileText("{\"kaynak\":\"signal\",\"ayrinti\":{\"sinyal\":11}}\n"
                                          "  quillworth(_ZN2qw3runEv+0x10) [0x1]  \n\n  libc.so.6(+0x20) [0x2]\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)["yigin"], Json::array({"quillworth(_ZN2qw3runEv+0x10) [0x1]", "libc.so.6(+0x20) [0x2]"}));
    EXPECT_FALSE(parseCrashFileText(""));
    // Not JSON as a whole, so the first line is tried as the header, and a header must be an
    // object to take the frames.
    EXPECT_FALSE(parseCrashFileText("[1,2]\nframe"));
    EXPECT_FALSE(parseCrashFileText("not json\nframe"));
    EXPECT_TRUE(parseCrashFileText("[1,2]"));  // decodes whole; the report step refuses it
}

TEST(CrashFileReport, EachSourceGivesItsReport) {
    struct Row {
        const char* name;
        Json file;
        // When false the row ends here, and the three texts after it are not compared.
        bool report;
        // An exit_info file is sorted by its reason number, given as a number or as text: 3 is out
        // of memory, 5 a native crash, 6 a hang, and 1 gives no report.
        const char* kind;
        // A missing detail does not drop the report: a signal without a number gets an empty type,
        // a JVM crash without a class gets "JVM".
        const char* type;
        // Quoted parts are blanked out ('John' becomes '…'), and a hang's length is rounded to one
        // decimal, 3.14 to "3.1 sn".
        const char* message;
    } rows[] = {
        {"signal 11", Json{{"kaynak", "signal"}, {"ayrinti", {{"sinyal", 11}}}}, true, "native_crash", "SIGSEGV", ""},
        {"signal 31", Json{{"kaynak", "signal"}, {"ayrinti", {{"sinyal", 31}}}}, true, "native_crash", "SIG31", ""},
        {"signal without number", Json{{"kaynak", "signal"}}, true, "native_crash", "", ""},
        {"abort", Json{{"kaynak", "abort"}, {"ayrinti", {{"sinyal", 6}}}}, true, "native_crash", "SIGABRT", ""},
        {"windows", Json{{"kaynak", "seh"}, {"ayrinti", {{"kod", "0xc0000005"}}}}, true, "native_crash",
         "ACCESS_VIOLATION", ""},
        {"jvm", Json{{"kaynak", "jvm"}, {"ayrinti", {{"sinif", "java.lang.X"}, {"mesaj", "at 'John'"}}}}, true,
         "native_crash", "java.lang.X", "at '…'"},
        {"jvm without class", Json{{"kaynak", "jvm"}}, true, "native_crash", "JVM", ""},
        {"script", Json{{"kaynak", "js"}, {"ayrinti", {{"mesaj", "x is undefined"}}}}, true, "js", "JavaScript",
         "x is undefined"},
        {"exit: memory", Json{{"kaynak", "exit_info"}, {"ayrinti", {{"neden", 3}}}}, true, "native_crash",
         "Bellek yetmedi", ""},
        {"exit: native", Json{{"kaynak", "exit_info"}, {"ayrinti", {{"neden", "5"}, {"abort_mesaji", "bad"}}}}, true,
         "native_crash", "Yerel çökme", "bad"},
        {"exit: not answering", Json{{"kaynak", "exit_info"}, {"ayrinti", {{"neden", 6}, {"aciklama", "Input"}}}}, true,
         "hang", "ANR", "Input"},
        {"exit: other reason", Json{{"kaynak", "exit_info"}, {"ayrinti", {{"neden", 1}}}}, false, "", "", ""},
        {"apple hang", Json{{"kaynak", "metrickit"}, {"tur", "hang"}, {"ayrinti", {{"sure_sn", 3.14}}}}, true, "hang",
         "Donma", "3.1 sn"},
        {"apple crash",
         Json{{"kaynak", "metrickit"}, {"ayrinti", {{"istisna_turu", 1}, {"sinyal", 11}, {"sonlanma_nedeni", "x"}}}},
         true, "native_crash", "EXC_BAD_ACCESS (SIGSEGV)", "x"},
        {"apple object exception",
         Json{{"kaynak", "metrickit"}, {"ayrinti", {{"objc_ad", "NSRangeException"}, {"objc_mesaj", "index"}}}}, true,
         "native_crash", "NSRangeException", "index"},
        {"unknown source", Json{{"kaynak", "mystery"}}, false, "", "", ""},
        {"not an object", Json::array({1}), false, "", "", ""},
    };
    for (const Row& r : rows) {
        const auto report = reportFromCrashFile(r.file, 90, 57, {"/jobs"}, QString(32, 'a'), QString("1.0"));
        // ASSERT, because the lines below dereference the report.
        ASSERT_EQ(report.has_value(), r.report) << r.name;
        if (!report) continue;
        EXPECT_EQ(report->kind, QString::fromUtf8(r.kind)) << r.name;
        EXPECT_EQ(report->errorType, QString::fromUtf8(r.type)) << r.name;
        EXPECT_EQ(report->message, QString::fromUtf8(r.message)) << r.name;
        EXPECT_EQ(report->eventId, QString(32, 'a')) << r.name;
    }
}

TEST(CrashFileReport, TimeVersionStackAndCopiedDetails) {
    Clock::setNowForTesting(Instant::utc(2025, 3, 1, 12));
    const Json file{{"kaynak", "signal"},
                    {"ayrinti",
                     {{"mimari", "x86_64"},
                      {"sinyal", 11},
                      {"dosya", "/home/ali/src/x.cpp"},
                      {"adres", nullptr},
                      {"gizli_olmayan", "dropped"}}},
                    {"zaman", 1740830400000LL},
                    {"yigin", Json::array({"quillworth(_ZN2qw3runEv+0x10) [0x1]", "/home/ali/lib.so(+0x2) [0x2]"})},
                    {"surum", "0.9"},
                    {"derleme", "41"}};
    const auto r = reportFromCrashFile(file, 90, 57, {"/jobs/:id"}, QString(32, 'b'), QString("1.0"));
    ASSERT_TRUE(r);
    // `zaman` counts milliseconds since 1970; 1740830400000 is noon UTC on 1 March 2025.
    EXPECT_EQ(toUtcIso(r->occurredAt), "2025-03-01T12:00:00.000Z");
    // What the file says about version and build wins over the arguments "1.0" and 57, since the
    // crash may come from an earlier build. The build number is accepted as text.
    EXPECT_EQ(r->appVersion, "0.9");
    EXPECT_EQ(r->buildNumber, 41);
    EXPECT_EQ(r->uptimeSeconds, 90);
    EXPECT_EQ(r->screens, QStringList{"/jobs/:id"});
    // Frames lose the folder part of their path, which could name the user, but keep their mangled
    // symbols; only topFrame() demangles.
    EXPECT_EQ(r->stack, "quillworth(_ZN2qw3runEv+0x10) [0x1]\nlib.so(+0x2) [0x2]");
    EXPECT_EQ(r->topFrame(), "qw::run()+0x10");
    // Source first, then the copied keys in their fixed order, texts redacted.
    EXPECT_EQ(r->details, (Json{{"kaynak", "signal"}, {"sinyal", 11}, {"dosya", "x.cpp"}, {"mimari", "x86_64"}}));

    Json undated = file;
    undated.erase("zaman");
    // Null counts as absent, just like the two erased keys, so the build number falls back to the
    // argument 57.
    undated["derleme"] = nullptr;
    undated.erase("surum");
    const auto now = reportFromCrashFile(undated, std::nullopt, 57, {}, QString(32, 'c'), QString("1.0"));
    ASSERT_TRUE(now);
    // Exact equality works only because the clock is fixed.
    EXPECT_EQ(now->occurredAt, Clock::nowUtc());
    EXPECT_EQ(now->appVersion, "1.0");
    EXPECT_EQ(now->buildNumber, 57);

    Json farOff = file;
    // Far beyond what 64-bit milliseconds can hold. Such a time gives no report at all, unlike a
    // missing one, which falls back to now.
    farOff["zaman"] = 1e20;
    EXPECT_FALSE(reportFromCrashFile(farOff, 1, 1, {}, QString(32, 'd'), QString()));
    Clock::setNowForTesting(std::nullopt);
}

TEST(CrashFileScan, AtMostTwentyAScanAndTheLegacyFolderGoesWhenEmpty) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("quillworth/diagnostics");
    const QString legacy = dir.filePath("quillworth/hata_bildirimi");
    // Padding to two digits makes name order equal number order; otherwise crash-10 would sort
    // before crash-2. With 22 files here and 3 in the legacy folder, the scans return 20 and then
    // 5.
    for (int i = 0; i < 22; ++i)
        writeFile(folder + QString("/crash-%1.json").arg(i, 2, 10, QChar('0')),
                  QString(R"({"kaynak":"signal","n":%1})").arg(i).toUtf8());
    // Not a .json file, so no scan may read or delete it.
    writeFile(folder + "/notes.txt", "kept");
    writeFile(legacy + "/old-1.json", "{\"kaynak\":\"abort\"}");
    writeFile(legacy + "/old-2.json", "garbage that is no JSON");
    writeFile(legacy + "/old-3.json", "{\"kaynak\":\"abort\"}");

    const auto first = readCrashFiles(folder, legacy);
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(first.front().decoded["n"], 0);
    EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files).size(), 2);
    EXPECT_EQ(QDir(legacy).entryList(QDir::Files).size(), 3);  // not reached this time

    const auto second = readCrashFiles(folder, legacy);
    // ASSERT guards the indexing below. The order is crash-20, crash-21, old-1, old-2, old-3, so
    // index 3 is the garbage file.
    ASSERT_EQ(second.size(), 5u);
    EXPECT_TRUE(second[3].decoded.is_null());  // undecodable, deleted all the same
    EXPECT_EQ(second[3].rawText, "garbage that is no JSON");
    EXPECT_TRUE(QDir(folder).entryList({"*.json"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(legacy));
    // The legacy folder is gone by now; a folder that does not exist simply yields no files.
    EXPECT_TRUE(readCrashFiles(folder, legacy).empty());
    EXPECT_TRUE(readCrashFiles(std::nullopt, std::nullopt).empty());
}

TEST(CrashFileScan, TheDataHomeFollowsTheXdgRules) {
    const EnvScope home("HOME", "/home/tester");
    {
        // An empty XDG_DATA_HOME counts as unset, so the path falls back to .local/share under
        // HOME.
        const EnvScope empty("XDG_DATA_HOME", "");
        EXPECT_EQ(crashFolder(), "/home/tester/.local/share/quillworth/diagnostics");
        EXPECT_EQ(legacyCrashFolder(), "/home/tester/.local/share/quillworth/hata_bildirimi");
    }
    {
        const EnvScope set("XDG_DATA_HOME", "/data/x");
        EXPECT_EQ(crashFolder(), "/data/x/quillworth/diagnostics");
    }
    const EnvScope noHome("HOME", "");
    // Cleared as well, or a value from the surrounding environment would still supply a folder.
    // With neither variable there is no path to build, and the result is empty.
    const EnvScope empty("XDG_DATA_HOME", "");
    EXPECT_FALSE(crashFolder());
}

}  // namespace
}  // namespace qw
