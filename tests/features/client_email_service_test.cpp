// The desktop e-mail hand-off against a fake "xdg-email" on PATH that records its arguments,
// copies the attachment it was given and exits as told: the argument order, the attached PDF
// read back by pdftotext, the private folder it lies in, the save fallback when the program is
// missing or fails, and addresses that must never reach it.
#include "features/documents/document_email_text.h"
#include "features/invoices/client_email_service.h"
#include "platform/file_export.h"
#include "support/sample_pdf.h"
#include "sync/sync_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

using synctest::await;

// Drives the e-mail service through a fixture that replaces its surroundings: a shell script
// stands in for the mail program, this dialog for the save dialog and a string list for the
// clipboard. A hand-off runs the script as a child process, which leaves its arguments, a copy of
// the attachment and the folder's mode as files; the test reads them once the awaited call has
// returned. The output folder and the exit code travel in environment variables, so they must be
// set before the hand-off starts. The last test calls the text functions directly.
class RecordingSaveDialog : public FileSaveDialog {
public:
    std::optional<QString> chooseSavePath(const QString& title, const QString& proposedName,
                                          const QString& extension) override {
        asked << title + "|" + proposedName + "|" + extension;
        return answer;
    }
    QStringList asked;
    // No value plays a user who closes the dialog without choosing.
    std::optional<QString> answer;
};

// The "-" makes pdftotext print to standard output. For a file it cannot read the text is empty,
// so a contains() check on the result fails.
QString pdfText(const QString& path) {
    QProcess p;
    p.start("pdftotext", {path, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ClientEmailServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Arguments one a line (NUL-free texts), the attachment copied beside them.
        const QString script = dir.filePath("xdg-email");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The separator after each argument keeps one with line breaks, such as the body, in one
        // piece. The args file is emptied first, so its existence shows that the script ran. The
        // attachment is copied during the run, so the checks don't depend on how long the service
        // keeps its file.
        f.write("#!/bin/sh\n"
                "out=\"$FAKE_MAIL_OUT\"\n"
                ": > \"$out/args\"\n"
                "prev=\"\"\n"
                "for a in \"$@\"; do printf '%s\\n--ARG--\\n' \"$a\" >> \"$out/args\"; "
                "[ \"$prev\" = --attach ] && cp \"$a\" \"$out/attached.pdf\" && stat -c %a \"$(dirname \"$a\")\" > "
                "\"$out/mode\"; prev=\"$a\"; done\n"
                "echo 'no composer' >&2\n"
                "exit \"${FAKE_MAIL_EXIT:-0}\"\n");
        // Closing flushes the script and gives up the write handle; Linux refuses to execute a
        // file still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("FAKE_MAIL_OUT", out.path().toUtf8());
        qputenv("FAKE_MAIL_EXIT", "0");
        savedPath = qgetenv("PATH");
        // In front, so the fake is found before an installed xdg-email; behind it cp, stat and
        // pdftotext stay reachable.
        qputenv("PATH", dir.path().toUtf8() + ":" + savedPath);
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        qunsetenv("FAKE_MAIL_EXIT");
        qunsetenv("FAKE_MAIL_OUT");
    }
    // Without a program the service finds the fake through PATH. It holds the fixture's address,
    // so it must not outlive the test.
    ClientEmailService service(const QString& program = {}) {
        ClientEmailService::Deps d;
        d.program = program;
        d.saveDialog = &dialog;
        d.copyToClipboard = [this](const QString& text) { clipboard << text; };
        d.tempRoot = temp.path();
        return ClientEmailService(d);
    }
    QStringList recordedArgs() {
        QFile f(out.filePath("args"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList args = QString::fromUtf8(f.readAll()).split("\n--ARG--\n");
        // Every argument ends with the separator: seven arguments split into eight pieces, the
        // last one empty.
        args.removeLast();
        return args;
    }

    // Three folders, so that a path tells its origin: the script on PATH, what the script records,
    // and the root for the service's attachments.
    QTemporaryDir dir, out, temp;
    QByteArray savedPath;
    RecordingSaveDialog dialog;
    QStringList clipboard;
    const QByteArray pdf = test::samplePdf(1, 2);
};

TEST_F(ClientEmailServiceTest, TheComposerGetsTheArgumentsInOrderAndAReadablePrivateAttachment) {
    const bool sent = await(
        service().handOff("Dear Ada,\n\nbody", "invoice_2024_07__5.pdf", pdf, "Invoice - Quay", "ada@example.com"));
    EXPECT_TRUE(sent);
    const QStringList args = recordedArgs();
    // Three options with their values plus the address make 7. ASSERT, because the lines below
    // index into the list.
    ASSERT_EQ(args.size(), 7);
    EXPECT_EQ(args[0], "--subject");
    EXPECT_EQ(args[1], "Invoice - Quay");
    EXPECT_EQ(args[2], "--body");
    EXPECT_EQ(args[3], "Dear Ada,\n\nbody");
    EXPECT_EQ(args[4], "--attach");
    EXPECT_EQ(QFileInfo(args[5]).fileName(), "invoice_2024_07__5.pdf");
    // The slash keeps a sibling folder whose name merely begins the same from matching.
    EXPECT_TRUE(args[5].startsWith(temp.path() + "/")) << args[5].toStdString();
    EXPECT_EQ(args[6], "ada@example.com");
    EXPECT_TRUE(pdfText(out.filePath("attached.pdf")).contains("Line 2 of the job report"));
    // Its folder is the user's alone.
    QFile mode(out.filePath("mode"));
    // The script writes this file only after cp succeeded, so it also shows that the attachment
    // was readable.
    ASSERT_TRUE(mode.open(QIODevice::ReadOnly));
    EXPECT_EQ(mode.readAll().trimmed(), "700");
    EXPECT_TRUE(dialog.asked.isEmpty());
    EXPECT_TRUE(clipboard.isEmpty());
}

TEST_F(ClientEmailServiceTest, MissingOrFailingComposerAndHostileAddressesFallBackToTheSaveDialog) {
    struct Case {
        const char* name;
        QString program;
        const char* exitCode;
        QString address;
        bool chooses;
        bool composerRan;
    };
    // The refused addresses come with exit code 0: if one reached the composer, the hand-off would
    // succeed and leave an args file, and the checks below would fail.
    const Case cases[] = {
        {"composer missing", dir.filePath("no-such-program"), "0", "ada@example.com", true, false},
        {"composer fails", {}, "3", "ada@example.com", true, true},
        {"fallback cancelled", {}, "1", "ada@example.com", false, true},
        {"address read as an option", {}, "0", "--attach=/etc/passwd", true, false},
        {"address adding a header", {}, "0", "ada@example.com?attach=/home/ada/.ssh/id_rsa", true, false},
        {"address with &", {}, "0", "ada@example.com&cc=x@y.z", true, false},
        {"address with %", {}, "0", "ada%40example.com", true, false},
        {"address with a blank", {}, "0", "ada @example.com", true, false},
        {"address with a line break", {}, "0", "ada@example.com\nBcc: x@y.z", true, false},
        {"empty address", {}, "0", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The traces of the previous row must go first, or its args file would count as a run of
        // this row.
        QFile::remove(out.filePath("args"));
        dialog.asked.clear();
        clipboard.clear();
        qputenv("FAKE_MAIL_EXIT", c.exitCode);
        const QString target = out.filePath("saved.pdf");
        QFile::remove(target);
        dialog.answer = c.chooses ? std::optional<QString>(target) : std::nullopt;
        const bool done = await(service(c.program).handOff("body", "quote_Q-1.pdf", pdf, "Quote", c.address));
        EXPECT_EQ(done, c.chooses);
        EXPECT_EQ(QFile::exists(out.filePath("args")), c.composerRan);
        // The address is put on the clipboard even when the user then cancels the dialog.
        EXPECT_EQ(clipboard, QStringList({c.address}));
        ASSERT_EQ(dialog.asked.size(), 1);
        EXPECT_TRUE(dialog.asked[0].endsWith("|quote_Q-1.pdf|pdf"));
        EXPECT_EQ(QFile::exists(target), c.chooses);
        if (c.chooses) {
            EXPECT_TRUE(pdfText(target).contains("Page 1 of 1"));
        }
    }
}

TEST(ClientEmailTexts, FileNamesAddressesAndTextsPerLanguage) {
    // The slash, the blank and the # each become one underscore and runs are not merged, hence the
    // two before the 5. Dots stay, but without a slash "../x" can't leave its folder.
    EXPECT_EQ(ClientEmailService::attachmentFileName(false, "2024/07 #5"), "invoice_2024_07__5.pdf");
    EXPECT_EQ(ClientEmailService::attachmentFileName(false, ""), "invoice_document.pdf");
    EXPECT_EQ(ClientEmailService::attachmentFileName(true, "Q-1.2_a"), "quote_Q-1.2_a.pdf");
    EXPECT_EQ(ClientEmailService::attachmentFileName(true, "../x"), "quote_.._x.pdf");
    EXPECT_TRUE(ClientEmailService::isPlainEmailAddress("ada.lovelace+shop@example.co.uk"));

    struct Case {
        const char* name;
        const char* company;
        const char* number;
        bool quote;
        const char* language;
        const char* greeting;
        const char* subject;
    };
    // The company wins over the number in the subject, and one made of blanks counts as missing: "
    // " with INV-7 gives "Invoice INV-7". The unknown language xx falls back to English.
    const Case cases[] = {
        {"", "Quay Locks", "INV-7", false, "en", "Dear Customer,", "Invoice - Quay Locks"},
        {"  Ada  ", "  ", "INV-7", false, "en", "Dear Ada,", "Invoice INV-7"},
        {"Ada", "", "", true, "en", "Dear Ada,", "Quote"},
        {"Ada", "", "Q-2", true, "de", "Guten Tag Ada,", "Angebot Q-2"},
        {"", "", "", false, "tr", "Sayın Müşteri,", "Fatura"},
        {"Ada", "", "", true, "ja", "Ada 様", "見積書"},
        {"Ada", "Quay", "", true, "xx", "Dear Ada,", "Quote - Quay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const DocumentEmailText t = documentEmailText(QString::fromUtf8(c.name), QString::fromUtf8(c.company),
                                                      QString::fromUtf8(c.number), c.quote, c.language);
        EXPECT_TRUE(t.body.startsWith(QString::fromUtf8(c.greeting) + "\n\n")) << t.body.toStdString();
        EXPECT_EQ(t.subject, QString::fromUtf8(c.subject));
        // The greeting and two more blocks, parted by blank lines.
        EXPECT_EQ(t.body.split("\n\n").size(), 3);
    }
    // Every language has its own texts: none falls back to the English ones.
    const DocumentEmailText english = documentEmailText("Ada", "", "", false, "en");
    for (const char* code : {"tr", "nl", "de", "es", "fr", "ar", "pl", "ru", "cs", "it", "no", "pt", "pt-BR", "bg",
                             "da", "el", "et", "fi", "hr", "hu", "lt", "lv", "ro", "sk", "sl", "sv", "ja"})
        EXPECT_NE(documentEmailText("Ada", "", "", false, code).body, english.body) << code;
}

}  // namespace
}  // namespace qw
