/*
 * Checks how an attachment is opened and how a file is saved, with the desktop opener, save
 * dialog, PDF preview and downloads folder replaced by recorders or temporary paths. The fixture
 * installs these replacements as process-wide instances before each test and removes them
 * afterwards, so a test sets an answer, opens or saves something, and then reads what was
 * recorded. A PDF goes to the in-app preview, or to the desktop opener when the caller asks for
 * that. Other files are copied to the downloads folder and offered for saving. Failures show up as
 * a false result and a log line, except an oversized download, which arrives as an exception.
 */
#include "core/translations.h"
#include "platform/file_export.h"
#include "platform/local_attachment_cache.h"
#include "platform_fixture.h"
#include "recording_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::RecordingOpener;
using testing::RecordingSaveDialog;

// Begins with the PDF signature; the disguised-program test relies on its own content lacking it.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
const QByteArray kPng =
    QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000") + QByteArray(40, '\0');

TEST(FileNamesTest, PdfDetection) {
    struct Case {
        const char* name;
        const char* attachment;
        bool pdf;
    };
    // With an empty name the attachment itself decides. The query is not part of the file name, so
    // "doc.pdf?token=1" still counts, and a file name carried inside the query, as in
    // "view?file=doc.pdf", counts too. Letter case does not matter.
    const std::vector<Case> cases = {
        {"SCAN.PDF", "/home/u/scan", true},
        {"", "https://x.test/o/doc.pdf?token=1", true},
        {"", "https://x.test/o/view?file=doc.pdf", true},
        {"photo.jpg", "https://x.test/o/photo.jpg", false},
        {"", "/home/u/Report.Pdf", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPdfAttachment(c.name, c.attachment), c.pdf) << c.name << " " << c.attachment;
}

TEST(FileNamesTest, ProposedNamesAndExtensions) {
    // A leading dot (".hidden") or a trailing one ("ends.") gives no extension, so both fall back
    // to jpg, as a name without a dot does. A found extension is lowercased, while
    // withFileExtension leaves a name that already has the extension exactly as typed: "Scan.PNG"
    // stays "Scan.PNG".
    EXPECT_EQ(FileExport::fileExtensionOrJpg("scan"), "jpg");
    EXPECT_EQ(FileExport::fileExtensionOrJpg("Scan.PNG"), "png");
    EXPECT_EQ(FileExport::fileExtensionOrJpg(".hidden"), "jpg");
    EXPECT_EQ(FileExport::fileExtensionOrJpg("ends."), "jpg");
    EXPECT_EQ(FileExport::withFileExtension("scan", "jpg"), "scan.jpg");
    EXPECT_EQ(FileExport::withFileExtension("Scan.PNG", "png"), "Scan.PNG");
    EXPECT_EQ(FileExport::withFileExtension("invoice.pdf", "pdf"), "invoice.pdf");
    EXPECT_EQ(FileExport::withFileExtension("invoice", "pdf"), "invoice.pdf");
}

class FileOpenTest : public testing::PlatformFixture {
public:
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        cache = std::make_unique<LocalAttachmentCache>(dir.path() + "/attachments");
        // Waits requested by the cache end at once, so a failing download costs the test no real
        // time.
        cache->setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        LocalAttachmentCache::setInstance(cache.get());
        DesktopOpener::setInstance(&opener);
        FileSaveDialog::setInstance(&dialog);
        QDir().mkpath(dir.path() + "/downloads");
        setDownloadsDirectoryForTesting(dir.path() + "/downloads");
        // Stands in for the preview window and keeps name and bytes in call order. It captures the
        // fixture, so TearDown has to take it out before the fixture goes away.
        setPdfPreviewOpener([this](QByteArray bytes, QString name, QWidget*) -> QCoro::Task<void> {
            previews << qMakePair(name, bytes);
            co_return;
        });
        screen = std::make_unique<QWidget>();
    }
    // The globals point at members of this fixture, so they are cleared while those members still
    // exist; the members are destroyed only after TearDown returns.
    void TearDown() override {
        setPdfPreviewOpener({});
        setDownloadsDirectoryForTesting({});
        FileSaveDialog::setInstance(nullptr);
        DesktopOpener::setInstance(nullptr);
        LocalAttachmentCache::setInstance(nullptr);
        PlatformFixture::TearDown();
    }
    // The file is flushed and closed when f goes out of scope, so its bytes are on disk before the
    // caller gets to use the path.
    QString localFile(const QString& name, const QByteArray& bytes) {
        const QString p = dir.path() + "/" + name;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    // A missing file reads as empty bytes, so a comparison with real content fails instead of
    // stopping the test.
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs the opening coroutine to its end. The guarded pointer is null once screen has been
    // reset, which is how a test plays a closed screen. Leaving inApp out keeps the default way of
    // opening.
    bool open(const QString& attachment, const QString& name, std::optional<bool> inApp = std::nullopt) {
        return run(openAttachmentFile(attachment, QPointer<QWidget>(screen.get()), name, inApp));
    }

    // Declared first and therefore destroyed last: the folder outlives the cache that works inside
    // it.
    QTemporaryDir dir;
    std::unique_ptr<LocalAttachmentCache> cache;
    RecordingOpener opener;
    RecordingSaveDialog dialog;
    QList<QPair<QString, QByteArray>> previews;
    std::unique_ptr<QWidget> screen;
};

TEST_F(FileOpenTest, PdfsOpenInTheAppPreview) {
    EXPECT_TRUE(open(localFile("SCAN.PDF", kPdf), "SCAN.PDF"));
    const QString remote = publishFile("u1/doc.pdf", kPdf);
    // The query is added to the published address, so the file must still be fetched and
    // recognised as a PDF with it.
    EXPECT_TRUE(open(remote + "?download=1", "doc.pdf"));
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews[1].first, "doc.pdf");
    EXPECT_EQ(previews[1].second, kPdf);
    EXPECT_TRUE(opener.files.isEmpty());
}

TEST_F(FileOpenTest, ClosedScreenGetsNothing) {
    const QString f = localFile("a.pdf", kPdf);
    // The file exists and is a valid preview candidate, so the closed screen is the one reason for
    // the false result.
    screen.reset();
    EXPECT_FALSE(open(f, "a.pdf"));
    EXPECT_TRUE(previews.isEmpty());
}

TEST_F(FileOpenTest, RemotePhotoIsCopiedUnderASafeNameThenOfferedForSaving) {
    const QString remote = publishFile("u1/photo.png", kPng);
    dialog.answer = dir.path() + "/chosen.png";
    // Only the last component of the proposed name survives: "../../etc/evil.png" becomes
    // "evil.png", both in the downloads folder and in the dialog.
    EXPECT_TRUE(open(remote, "../../etc/evil.png"));
    EXPECT_EQ(readFile(dir.path() + "/downloads/evil.png"), kPng) << "one path component inside the folder";
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/etc/evil.png"));
    ASSERT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(dialog.asked[0].proposedName, "evil.png");
    EXPECT_EQ(dialog.asked[0].extension, "png");
    EXPECT_EQ(readFile(dir.path() + "/chosen.png"), kPng);
    EXPECT_TRUE(opener.files.isEmpty()) << "only PDFs go to the desktop opener";
}

TEST_F(FileOpenTest, PdfOutsideTheAppTriesTheOpenerFirst) {
    const QString f = localFile("r.pdf", kPdf);
    EXPECT_TRUE(open(f, "r.pdf", false));
    EXPECT_EQ(opener.files, QStringList{f});
    EXPECT_TRUE(dialog.asked.isEmpty());

    // When the opener refuses, the file is offered for saving instead. The dialog count is still
    // zero here, so the single request below comes from this second attempt.
    opener.accept = false;
    dialog.answer.reset();  // then the user cancels the save dialog
    EXPECT_FALSE(open(f, "r.pdf", false));
    EXPECT_EQ(dialog.asked.size(), 1);
}

TEST_F(FileOpenTest, ProgramDisguisedAsPdfIsNotHandedToTheOpener) {
    // The name says PDF but the content is a shell script. The content decides whether the opener
    // is used, and the file drops to the save dialog, where a cancel gives false.
    const QString f = localFile("invoice.pdf", "#!/bin/sh\nrm -rf ~\n");
    dialog.answer.reset();
    EXPECT_FALSE(open(f, "invoice.pdf", false));
    EXPECT_TRUE(opener.files.isEmpty());
    EXPECT_EQ(dialog.asked.size(), 1);
}

TEST_F(FileOpenTest, MissingFilesFailWithALogLine) {
    EXPECT_FALSE(open(dir.path() + "/nope.pdf", "nope.pdf"));
    EXPECT_TRUE(logged("File not found: " + dir.path() + "/nope.pdf"));
    // A valid address with nothing published behind it, so the failure comes from the download and
    // is logged differently from a missing local path.
    const QString remote = server->url() + "/storage/v1/object/public/job-files/u1/missing.jpg";
    EXPECT_FALSE(open(remote, "missing.jpg"));
    EXPECT_TRUE(logged("File download/cache failed: " + remote));
}

TEST_F(FileOpenTest, OfflineOpenUsesTheLocalCopy) {
    const QString remote = publishFile("u1/p.png", kPng);
    // The copy is stored before the server goes away; afterwards nothing but that copy can supply
    // the bytes.
    cache->store(remote, kPng);
    server.reset();  // no connection at all
    dialog.answer = dir.path() + "/out.png";
    EXPECT_TRUE(open(remote, "p.png"));
    EXPECT_EQ(readFile(dir.path() + "/out.png"), kPng);
}

TEST_F(FileOpenTest, ExportOutcomes) {
    dialog.answer = dir.path() + "/saved.jpg";
    // The extension comes from the name and not from the content: "scan" has none, so PNG bytes
    // are proposed as "scan.jpg".
    EXPECT_EQ(run(FileExport::instance().savePhoto(kPng, "scan")), FileExportResult::saved);
    EXPECT_EQ(dialog.asked.last().proposedName, "scan.jpg");
    EXPECT_EQ(readFile(dir.path() + "/saved.jpg"), kPng);

    dialog.answer.reset();
    EXPECT_EQ(run(FileExport::instance().savePdf(kPdf, "invoice")), FileExportResult::cancelled);
    EXPECT_EQ(dialog.asked.last().proposedName, "invoice.pdf");
    EXPECT_EQ(dialog.asked.last().extension, "pdf");

    // The parent folder does not exist, so writing fails. That is reported as failed and logged,
    // while a dismissed dialog is merely cancelled.
    dialog.answer = dir.path() + "/no/such/folder/x.pdf";
    EXPECT_EQ(run(FileExport::instance().savePdf(kPdf, "invoice.pdf")), FileExportResult::failed);
    EXPECT_TRUE(logged("[FileExport] savePdf failed: "));
}

TEST_F(FileOpenTest, AFileAboveTheBoundIsToldAsTooLargeWithTheLimitInMegabytes) {
    // A bound of 1 MiB, and a document one byte larger.
    LocalAttachmentCache small(dir.path() + "/small", 1024 * 1024);
    LocalAttachmentCache::setInstance(&small);
    // The padding fills the document to 1024 * 1024 + 1 = 1048577 bytes, one more than the cache
    // accepts.
    const QByteArray big = kPdf + QByteArray(1024 * 1024 + 1 - kPdf.size(), ' ');
    const QString remote = publishFile("u1/big.pdf", big);
    std::exception_ptr error;
    // Being too large is thrown to the caller, which needs the exception to word the message; a
    // missing file just returns false.
    try {
        open(remote, "big.pdf");
    } catch (...) {
        // Keeps the exception alive after the handler ends, so its text can be checked below.
        error = std::current_exception();
    }
    ASSERT_TRUE(error) << "no error";
    EXPECT_EQ(fileOpenFailureText(error), "This file is too large to download (more than 1 MB).");
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_FALSE(small.hasLocalCopy(remote));
    EXPECT_TRUE(logged("[FileOpen] File too large to download: " + remote));

    // Any other failure keeps the general message.
    EXPECT_FALSE(open(dir.path() + "/nothing.pdf", "nothing.pdf"));
    EXPECT_EQ(fileOpenFailureText(std::make_exception_ptr(std::runtime_error("x"))), translate("common.error"));
    LocalAttachmentCache::setInstance(cache.get());
}

}  // namespace
}  // namespace qw
