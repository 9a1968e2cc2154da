// Documents rendered by quillworth-render-pdf and read back with poppler
// (pdftotext, pdfinfo): the cases of fixtures/document_pdfs.json give a
// document, settings over the shared ones, payment rows, and the texts the
// page must show in their order (top to bottom, left to right on a line), texts it must not show, texts on every page
// or on one page, the faces embedded, the pictures drawn (a logo), the page
// count and the page size.
#include "core/json.h"

#include "support/source_dir.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using qw::Json;

// Runs the renderer as a separate process and inspects the PDF it writes. A case passes from the
// fixture into render(), which writes the input files to a folder of its own, starts the tool and
// gathers the exit code, the PDF bytes and poppler's reports in a Rendered for the test to
// compare. Expected texts and page text go through the same normalised(), otherwise they could
// differ by spacing or glyph form alone. The offline test wraps the same path in another program,
// while the test for bad input starts the tool directly, since it expects a refusal and no PDF.
const QString kTool = QStringLiteral(QW_RENDER_PDF_TOOL);

// A file that cannot be opened gives a null value, which the is_object() check in SetUp turns into
// a failure. Text that is not JSON throws.
Json readJsonFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Json();
    const QByteArray bytes = f.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Returns void because ASSERT_TRUE needs that. A failed open ends this function and marks the test
// as failed, but the caller carries on.
void writeJsonFile(const QString& path, const Json& value) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray::fromStdString(value.dump()));
}

// Text as compared: in compatibility form (the PDF maps ligatures, Arabic
// joining forms and some CJK glyphs back to their presentation characters),
// runs of blanks as one space, none around "/" (poppler reads "1 / 1" as
// "1/1" or "1 /1" by the glyphs' spacing).
QString normalised(QString text) {
    text = text.normalized(QString::NormalizationForm_KC);
    // Only spaces and tabs are joined; line breaks and form feeds stay, since the pages are later
    // split at the form feeds.
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression slash(QStringLiteral(" ?/ ?"));
    // The blanks go first, because the slash pattern takes at most one space on each side: "1  /
    // 1" becomes "1 / 1" and then "1/1".
    return text.replace(blanks, QStringLiteral(" ")).replace(slash, QStringLiteral("/"));
}
QString q(const Json& v) { return normalised(QString::fromStdString(v.get<std::string>())); }

struct Rendered {
    // Stays -1 when the tool did not finish in time, so a timeout cannot pass for success.
    int exitCode = -1;
    QString error;
    QByteArray pdf;
    QString text;  // pages separated by form feeds
    int pages = 0;
    double width = 0, height = 0;
    QString info;
    QString fonts;   // pdffonts: the faces embedded
    int images = 0;  // pdfimages: the pictures drawn
};

// Gives an empty text when the program cannot be started or takes over a minute, so the caller
// sees missing text and not an error.
QString runPoppler(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Renders one case in its own folder; `prefix` runs the tool under another program (unshare).
Rendered render(const QTemporaryDir& dir, const QString& name, const Json& c, const Json& baseSettings,
                const QStringList& prefix = {}) {
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    // A copy, so one case's settings do not leak into the next. The loop below replaces whole
    // top-level keys; nested values are not merged.
    Json settings = baseSettings;
    if (c.contains("settings"))
        for (auto it = c["settings"].begin(); it != c["settings"].end(); ++it) settings[it.key()] = it.value();
    if (c.contains("logo")) {
        // A small logo, inside the program's data folder (where the tool's data folder is) or outside it.
        const QString where = c["logo"] == "outside" ? folder : folder + "/data/Quillworth";
        QDir().mkpath(where);
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        logo.save(where + "/logo.png");
        // Written after the case's own settings are laid over, so it wins over a logo_url given
        // there.
        settings["logo_url"] = (where + "/logo.png").toStdString();
    }
    // A case without a document renders an empty object.
    writeJsonFile(folder + "/doc.json", c.value("document", Json::object()));
    writeJsonFile(folder + "/settings.json", settings);
    QStringList args = {"--document", folder + "/doc.json", "--settings", folder + "/settings.json",
                        "--out",      folder + "/out.pdf"};
    if (c.contains("payments")) {
        writeJsonFile(folder + "/payments.json", c["payments"]);
        args << "--payments" << folder + "/payments.json";
    }
    if (c.value("for_export", false)) args << "--for-export";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool's data folder (attachment cache, logs) is the case's own.
    env.insert("XDG_DATA_HOME", folder + "/data");
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    env.insert("XDG_CACHE_HOME", folder + "/cache");
    // Lets Qt run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (c.contains("translations")) {
        // A translation of the document language beside the program's English texts.
        const QString assets = folder + "/assets";
        QDir().mkpath(assets + "/translations");
        // The case's folder takes the place of the assets folder, so the English texts have to be
        // copied in beside the translation.
        QFile::copy(qw::test::sourcePath(QStringLiteral("assets/translations/en.json")),
                    assets + "/translations/en.json");
        for (auto it = c["translations"].begin(); it != c["translations"].end(); ++it)
            writeJsonFile(assets + "/translations/" + QString::fromStdString(it.key()) + ".json", it.value());
        env.insert("QW_ASSETS_DIR", assets);
    }
    QProcess tool;
    tool.setProcessEnvironment(env);
    if (prefix.isEmpty()) {
        tool.start(kTool, args);
    } else {
        // The tool and its arguments follow the wrapper's own: {"unshare", "-rn"} becomes unshare
        // -rn, the tool, then args.
        tool.start(prefix.first(), prefix.mid(1) + QStringList{kTool} + args);
    }
    Rendered run;
    if (!tool.waitForFinished(120000)) {
        run.error = "timed out";
        return run;
    }
    run.exitCode = tool.exitCode();
    run.error = QString::fromUtf8(tool.readAllStandardError());
    QFile out(folder + "/out.pdf");
    // On failure the rest keeps its defaults: no text, 0 pages, and the tool's error output for
    // the message.
    if (run.exitCode != 0 || !out.open(QIODevice::ReadOnly)) return run;
    run.pdf = out.readAll();
    // The physical layout: lines top to bottom, columns side by side on a line.
    run.text = normalised(runPoppler("pdftotext", {"-layout", "-enc", "UTF-8", folder + "/out.pdf", "-"}));
    run.info = runPoppler("pdfinfo", {folder + "/out.pdf"});
    run.fonts = runPoppler("pdffonts", {folder + "/out.pdf"});
    // One line per picture, of type "image" (a transparency mask is a line of its own).
    for (const QString& line : runPoppler("pdfimages", {"-list", folder + "/out.pdf"}).split('\n'))
        if (line.simplified().section(' ', 2, 2) == u"image") ++run.images;
    // Multiline, so "^" matches at the start of each line of the pdfinfo report and not just at
    // its beginning.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression size(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption);
    // Without a match the count stays 0, which then fails against the expected number.
    if (const auto m = pages.match(run.info); m.hasMatch()) run.pages = m.captured(1).toInt();
    if (const auto m = size.match(run.info); m.hasMatch()) {
        run.width = m.captured(1).toDouble();
        run.height = m.captured(2).toDouble();
    }
    return run;
}

class DocumentPdfTool : public ::testing::Test {
protected:
    // Runs once before the tests, so a missing poppler is named as the reason and does not just
    // show up as empty page texts.
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
            QStandardPaths::findExecutable("pdfinfo").isEmpty())
            GTEST_FAIL() << "poppler-utils (pdftotext, pdfinfo) is needed: tools/deps.txt installs it";
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fixture = readJsonFile(qw::test::sourcePath(QStringLiteral("tests/features/fixtures/document_pdfs.json")));
        ASSERT_TRUE(fixture.is_object() && fixture["cases"].is_array());
    }
    // One folder per test; each render() call makes its own subfolder in it.
    QTemporaryDir dir;
    Json fixture;
};

TEST_F(DocumentPdfTool, EachCasePrintsItsTextsInOrderOnItsPages) {
    // The page heights by case name, for the later cases that compare themselves with an earlier
    // one.
    std::map<std::string, double> heights;
    int index = 0;
    for (const Json& c : fixture["cases"]) {
        const std::string name = c["name"].get<std::string>();
        SCOPED_TRACE(name);
        // The running index names the folder, so a case name need not be usable as a path.
        const Rendered run = render(dir, QString::number(index++), c, fixture["base_settings"]);
        // Fatal, so the first case that fails to render ends the test and later cases are not run.
        ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
        heights[name] = run.height;
        EXPECT_FALSE(run.info.contains(QLatin1String("Producer:"))) << "no information dictionary";

        // The position behind the last text found. A text of 5 characters found at 40 moves the
        // next search to 45, so a text listed twice has to be printed twice.
        qsizetype at = 0;
        for (const Json& e : c.value("expect", Json::array())) {
            const qsizetype found = run.text.indexOf(q(e), at);
            EXPECT_GE(found, 0) << "missing or out of order: " << e.get<std::string>() << "\n"
                                << run.text.toStdString();
            // A missing text leaves the position alone, so the ones after it are still checked
            // from the last match.
            if (found >= 0) at = found + q(e).size();
        }
        for (const Json& e : c.value("expect_anywhere", Json::array()))
            EXPECT_TRUE(run.text.contains(q(e))) << "missing: " << e.get<std::string>() << "\n"
                                                 << run.text.toStdString();
        for (const Json& e : c.value("absent", Json::array()))
            EXPECT_FALSE(run.text.contains(q(e))) << "printed: " << e.get<std::string>();
        for (const Json& e : c.value("fonts", Json::array()))
            EXPECT_TRUE(run.fonts.contains(q(e))) << "not embedded: " << e.get<std::string>();
        // Checked only when the case gives a number, because 0 is itself an expectation: no
        // picture drawn.
        if (c.contains("images")) {
            EXPECT_EQ(run.images, c["images"].get<int>()) << "pictures on the page";
        }
        // Searched in the bytes of the file, not in the extracted text.
        for (const Json& e : c.value("raw_contains", Json::array()))
            EXPECT_TRUE(run.pdf.contains(QByteArray::fromStdString(e.get<std::string>()))) << e.get<std::string>();

        QStringList pages = run.text.split(QChar('\f'));
        // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
        // piece. Just that one piece is dropped, and a blank last page still counts.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
        if (c.contains("pages")) {
            // Two independent counts, one from pdfinfo and one from the split text, must both
            // match.
            EXPECT_EQ(run.pages, c["pages"].get<int>());
            EXPECT_EQ(pages.size(), c["pages"].get<int>());
        }
        for (const Json& e : c.value("every_page", Json::array()))
            for (qsizetype p = 0; p < pages.size(); ++p)
                EXPECT_TRUE(pages[p].contains(q(e))) << e.get<std::string>() << " not on page " << p + 1;
        // The position in "page_lines" is the page index, so an empty list skips a page.
        int p = 0;
        for (const Json& onPage : c.value("page_lines", Json::array())) {
            for (const Json& e : onPage) {
                // Keeps the index in range when the case lists more pages than were printed.
                if (p < pages.size()) {
                    EXPECT_TRUE(pages[p].contains(q(e))) << e.get<std::string>() << " not on page " << p + 1;
                }
            }
            ++p;
        }
        const std::string size = c.value("size", "");
        if (size == "a4") {
            // A4 in points: 210 mm / 25.4 * 72 = 595.28, and 297 mm gives 841.89.
            EXPECT_NEAR(run.width, 595.28, 0.01);
            EXPECT_NEAR(run.height, 841.89, 0.01);
        } else if (size == "roll") {
            // 80 / 25.4 * 72 = 226.77 points. The height is left open because the roll has no
            // fixed length.
            EXPECT_NEAR(run.width, 226.77, 0.01) << "80 mm";
        }
        if (c.contains("taller_than")) {
            // Only cases already rendered are in the map, so the fixture must list the shorter one
            // first.
            const auto other = heights.find(c["taller_than"].get<std::string>());
            ASSERT_NE(other, heights.end()) << "a case listed before this one";
            // A margin of 100 points, about 35 mm, so a slight difference in height does not pass
            // as growth.
            EXPECT_GT(run.height, other->second + 100) << "the roll grows with its lines";
        }
    }
}

TEST_F(DocumentPdfTool, RendersWithTheNetworkClosed) {
    // A network namespace of its own with no interface up: nothing can be reached.
    QProcess probe;
    // Tries the wrapper on a harmless command first. Where the system does not allow such a
    // namespace the test is skipped and not failed.
    probe.start("unshare", {"-rn", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "unshare -rn is not allowed here";
    // Taken by position, so the number and the amount checked below belong to the second case of
    // the fixture; reordering the cases would break them.
    Json c = fixture["cases"][1];
    // A remote address that cannot be reached in this run. A "logo" key in the case would make
    // render() overwrite it.
    c["settings"]["logo_url"] = "https://logo.example/logo.png";
    const Rendered run = render(dir, "offline", c, fixture["base_settings"], {"unshare", "-rn"});
    // The logo cannot be fetched, yet the tool must still succeed and print the page.
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_EQ(run.pages, 1);
    EXPECT_TRUE(run.text.contains("No. INV-0007"));
    EXPECT_TRUE(run.text.contains(QString::fromUtf8("£116.00"))) << "the page without its logo";
}

TEST_F(DocumentPdfTool, BadInputIsRefusedWithAReason) {
    const QString folder = dir.filePath("bad");
    QDir().mkpath(folder);
    QFile broken(folder + "/doc.json");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    // Closed before the tool starts, so the bytes are written out and not left in the buffer.
    broken.close();
    writeJsonFile(folder + "/ok.json", Json::object());
    // The second key is a piece of SQL and not a column name; the tool has to turn the row down
    // because it knows no such column.
    writeJsonFile(folder + "/payments.json", Json::array({Json{{"id", "p1"}, {"amount); DROP TABLE x; --", 1}}}));
    struct Case {
        const char* name;
        QStringList args;
        const char* reason;
    };
    // Each row has a single fault: ok.json is an empty object that serves as the document, so the
    // reason can only come from the part under test.
    const Case cases[] = {
        {"no output", {"--document", folder + "/ok.json"}, "--out"},
        {"not JSON", {"--document", folder + "/doc.json", "--out", folder + "/a.pdf"}, "not JSON"},
        {"an unknown payment column",
         {"--document", folder + "/ok.json", "--payments", folder + "/payments.json", "--out", folder + "/b.pdf"},
         "no column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", folder + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        tool.start(kTool, c.args);
        ASSERT_TRUE(tool.waitForFinished(60000));
        // 2 is the exit code for refused input, which sets it apart from a crash or a successful
        // run.
        EXPECT_EQ(tool.exitCode(), 2);
        EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).contains(c.reason));
        // A refusal must leave no output file behind. Both names are checked on every row, since
        // the rows share one folder and none of them may write a PDF.
        EXPECT_FALSE(QFile::exists(folder + "/a.pdf") || QFile::exists(folder + "/b.pdf"));
    }
}

}  // namespace
