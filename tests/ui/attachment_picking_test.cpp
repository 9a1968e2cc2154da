// Picking photos and files for a record: the reading of a picked file, the
// messages of a failed pick and how they are shown, and the text style of codes.
#include "core/translations.h"
#include "platform/file_picker.h"
#include "platform/picked_file_check.h"
#include "support/await_task.h"
#include "support/photo_bytes.h"
#include "support/qt_print.h"
#include "support/sample_pdf.h"
#include "ui/app_text_styles.h"
#include "ui/attachment_picking.h"
#include "ui/theme_service.h"
#include "ui/toast_card.h"
#include "ui_test_support.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

namespace qw {
namespace {

// Packs a PickError into an exception_ptr without throwing it, which is the form the message
// functions take. The args fill named parts of a translation: {"name", "a.pdf"} replaces {name}.
std::exception_ptr pickFailure(const char* code, const char* message, std::optional<QString> details = std::nullopt,
                               QMap<QString, QString> args = {}) {
    return std::make_exception_ptr(
        PickError(QString::fromLatin1(code), QString::fromLatin1(message), details, std::move(args)));
}

TEST(PickErrors, MessagesOfAFailedPick) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* key;
        bool permission;
    };
    // The code "invalid_image" has three outcomes. A raw format named in the details or the
    // message gives the unsupported-format text, even when a file name is present. Otherwise a
    // file name gives the unreadable-image text, and without one only the general error is left.
    // The runtime_error row carries a known code as its text and must still count as unknown,
    // because codes are read from a PickError only. The null pointer in the last row must be
    // caught before any rethrow, which would be undefined.
    const Case cases[] = {
        {"a raw photo by its details", pickFailure("invalid_image", "cannot decode", QStringLiteral("raw-image (dng)")),
         "common.photo_format_unsupported", false},
        {"a raw photo by its message", pickFailure("invalid_image", "Unsupported DNG file"),
         "common.photo_format_unsupported", false},
        {"an unreadable photo", pickFailure("invalid_image", "cannot decode"), "common.error", false},
        {"a picked file that does not decode", pickFailure("invalid_image", "cut short", {}, {{"name", "a.jpg"}}),
         "common.image_unreadable", false},
        {"a picked raw photo",
         pickFailure("invalid_image", "no", QStringLiteral("raw-image (nef)"), {{"name", "a.nef"}}),
         "common.photo_format_unsupported", false},
        {"a file over the cap", pickFailure("file_too_large", "big", {}, {{"name", "a.pdf"}}), "common.file_too_large",
         false},
        {"too many pixels", pickFailure("image_too_many_pixels", "big", {}, {{"name", "a.png"}}),
         "common.image_too_many_pixels", false},
        {"not a PDF", pickFailure("not_pdf", "no", {}, {{"name", "a.pdf"}}), "common.not_a_pdf", false},
        {"camera refused", pickFailure("camera_access_denied", "no"), "common.camera_permission_photo", true},
        {"photos refused", pickFailure("photo_access_denied", "no"), "common.photo_permission_required", true},
        {"no camera", pickFailure("no_available_camera", "none"), "common.no_camera_available", false},
        {"another code", pickFailure("read_failed", "disk"), "common.error", false},
        {"not a pick error", std::make_exception_ptr(std::runtime_error("photo_access_denied")), "common.error", false},
        {"no error", std::exception_ptr(), "common.error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The translation function returns the key itself, so the comparison shows which key was
        // chosen and does not depend on any language.
        EXPECT_EQ(pickErrorMessage(c.error, [](const QString& key) { return key; }), c.key);
        EXPECT_EQ(isPermissionDeniedError(c.error), c.permission);
    }
    // The named parts are filled in whichever translation gives the text.
    EXPECT_EQ(pickErrorMessage(pickFailure("not_pdf", "no", {}, {{"name", "a.pdf"}}),
                               [](const QString& key) { return key + QStringLiteral(": {name}"); }),
              "common.not_a_pdf: a.pdf");
}

class PickErrorToastTest : public test::UiFixture {};

TEST_F(PickErrorToastTest, ARefusedAccessShowsLongerWithTheSettingsAction) {
    int opened = 0;
    // With an opener set, a refused access can offer the way to the settings; the button depends
    // on both.
    setSystemSettingsOpener([&opened] { ++opened; });
    showPickError(window.get(), pickFailure("photo_access_denied", "no"));
    ASSERT_NE(currentToastEntry(), nullptr);
    EXPECT_EQ(currentToastEntry()->durationMs(), 5000);
    EXPECT_TRUE(currentToastEntry()->hasActionButton());
    EXPECT_EQ(currentToastEntry()->message(), translate(QStringLiteral("common.photo_permission_required")));

    // The caller's text replaces only the general message. "read_failed" has none of its own, so
    // the text is shown; "no_available_camera" below has one, and its fallback is ignored.
    showPickError(window.get(), pickFailure("read_failed", "disk"), QStringLiteral("The file could not be read"));
    EXPECT_EQ(currentToastEntry()->message(), "The file could not be read");
    EXPECT_EQ(currentToastEntry()->durationMs(), 4000);
    EXPECT_FALSE(currentToastEntry()->hasActionButton());
    showPickError(window.get(), pickFailure("no_available_camera", "none"), QStringLiteral("fallback"));
    EXPECT_EQ(currentToastEntry()->message(), translate(QStringLiteral("common.no_camera_available")));

    // A desktop without a settings page: no action that would do nothing.
    setSystemSettingsOpener({});
    showPickError(window.get(), pickFailure("camera_access_denied", "no"));
    EXPECT_FALSE(currentToastEntry()->hasActionButton());
    // The action was offered once but not pressed, so showing the toast must not open the settings
    // by itself.
    EXPECT_EQ(opened, 0);
}

TEST(PickedFiles, ReadScaledOrRefused) {
    QTemporaryDir dir;
    // The file is closed and flushed when f goes out of scope, so the returned path can be read at
    // once.
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const auto imageBytes = [](int width, const char* format) {
        QImage image(width, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        image.save(&b, format);
        return out;
    };
    const QString wide = write(QStringLiteral("wide.png"), imageBytes(3000, "PNG"));
    // 3000 pixels are more than the limit of 1920, so the picture is scaled down to exactly that
    // width.
    const PickedFile scaled = FilePicker::readPicked(wide, PickedKind::image, 1920);
    EXPECT_EQ(QImage::fromData(scaled.bytes).width(), 1920);
    EXPECT_EQ(scaled.name, "wide.png");
    EXPECT_EQ(scaled.size, QFile(wide).size());  // the size on disk, before scaling
    const QByteArray narrowBytes = imageBytes(800, "JPEG");
    // At 800 pixels the photo is under the limit and must come back byte for byte. Encoding a JPEG
    // a second time would change its bytes and cost quality.
    EXPECT_EQ(FilePicker::readPicked(write(QStringLiteral("narrow.jpg"), narrowBytes), PickedKind::image, 1920).bytes,
              narrowBytes);
    // Without a width limit the reported size is still the one on disk.
    EXPECT_EQ(FilePicker::readPicked(wide, PickedKind::image).size, QFile(wide).size());

    // Joins code and details with a bar, so one comparison covers both; a missing detail leaves
    // nothing after the bar, as in "invalid_image|".
    const auto codeOf = [](const QString& path, std::optional<int> width) -> QString {
        try {
            FilePicker::readPicked(path, PickedKind::image, width);
        } catch (const PickError& e) {
            return e.code() + QLatin1Char('|') + e.details().value_or(QString());
        }
        return QStringLiteral("read");
    };
    EXPECT_EQ(codeOf(write(QStringLiteral("camera.dng"), "II*\0not really a raw file"), 1920),
              "invalid_image|raw-image (dng)");
    EXPECT_EQ(codeOf(write(QStringLiteral("notes.jpg"), "plain text"), 1920), "invalid_image|");
    // The file itself is fine, so the refusal comes from the negative width alone.
    EXPECT_EQ(codeOf(wide, -1), "invalid_argument|");
    // Only the part before the bar is compared, which leaves the details of a failed read open.
    EXPECT_EQ(codeOf(dir.path() + QStringLiteral("/missing.jpg"), 1920).section('|', 0, 0), "read_failed");
    // What the pick error turns into for the user.
    try {
        // The same read was seen to throw above, so the handler is reached.
        FilePicker::readPicked(dir.path() + QStringLiteral("/camera.dng"), PickedKind::image, 1920);
    } catch (...) {
        EXPECT_EQ(pickErrorMessage(std::current_exception(), [](const QString& k) { return k; }),
                  "common.photo_format_unsupported");
    }
}

// One PNG chunk: length, type, data and the CRC over type and data.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    // Four bytes of room for the length, overwritten in the next step in the big-endian order PNG
    // uses.
    QByteArray chunk(4, '\0');
    // Counts the data only, not the type or the CRC: the 13 bytes of an IHDR give 00 00 00 0D.
    qToBigEndian(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    // Taken over type and data but not the length. With a wrong CRC a reader could refuse the file
    // for that, and the pixel checks would prove nothing.
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + body + crc;
}

// The start of a PNG of width x height, 8-bit RGB: a header any reader takes, far too few pixels after it.
QByteArray pngHeaderOf(quint32 width, quint32 height) {
    // Width and height take the first eight bytes, bit depth and colour type the next two. The
    // last three stay zero, which means the standard compression and filter and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8;                                                    // bit depth
    ihdr[9] = 2;                                                    // RGB
    // The 64 zero bytes are enough for a 1 x 1 picture, which needs one filter byte and three
    // colour bytes. That is why the same helper can also make a PNG that is accepted.
    const QByteArray row = qCompress(QByteArray(64, '\0')).mid(4);  // a zlib stream, without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", row) + pngChunk("IEND", {});
}

// Gives each test its own folder, removed with the fixture, and the helpers that fill it and read
// from it.
class BadPickedFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // A file of `size` bytes that takes no room on disk.
    QString sparse(const QString& name, qint64 size) {
        const QString path = write(name, {});
        // Growing an empty file makes the rest read as zeros, so a file over a cap needs no 60 MB
        // written.
        EXPECT_TRUE(QFile::resize(path, size));
        return path;
    }
    // The message the user sees for reading `path` as the picker does, or "accepted".
    static QString outcome(const QString& path, PickedKind kind) {
        try {
            const PickedFile f = FilePicker::readPicked(path, kind, 1920);
            // A read that succeeds without any bytes is told apart from a real success, so it
            // cannot pass as "accepted".
            return f.bytes.isEmpty() ? QStringLiteral("empty") : QStringLiteral("accepted");
        } catch (...) {
            // Called without a translation function, so the texts compared below are the ones a
            // user gets, with name and numbers filled in.
            return pickErrorMessage(std::current_exception());
        }
    }
};

TEST_F(BadPickedFiles, EachIsRefusedWithAMessageNamingItsProblem) {
    const QByteArray jpeg = test::noisyJpeg();
    // Keeps 60 percent of the bytes, multiplying before dividing so that integer division loses
    // little. A file of 100000 bytes is cut to 60000.
    const QByteArray cutJpeg = jpeg.left(jpeg.size() * 6 / 10);
    // If Qt refused the cut file by itself, its row below would not show that completeness is
    // checked separately.
    ASSERT_FALSE(QImage::fromData(cutJpeg).isNull());  // Qt alone takes it, greyed where it stops
    const QByteArray letter("Dear customer, thank you for your order.");
    struct Case {
        const char* name;
        QString path;
        PickedKind kind;
        QString message;
    };
    // 10001 × 5000 makes 50,005,000 pixels, just past 50 million. One byte over 60 × 1024 × 1024
    // is reported as 61 MB: sizes are rounded up, so a refused file does not appear to be exactly
    // at the limit. The two PDF rows reach the same check by different ways, one by the name's
    // ending among any files, the other by the picker's kind with no ending at all.
    const Case cases[] = {
        {"an image of 20000 x 20000 pixels", write(QStringLiteral("poster.png"), pngHeaderOf(20000, 20000)),
         PickedKind::image,
         QStringLiteral("poster.png is 20000 × 20000 pixels; images of up to 50 megapixels can be added.")},
        {"just over the pixel limit", write(QStringLiteral("wide.png"), pngHeaderOf(10001, 5000)), PickedKind::image,
         QStringLiteral("wide.png is 10001 × 5000 pixels; images of up to 50 megapixels can be added.")},
        {"text named as a PDF among any files", write(QStringLiteral("invoice.pdf"), letter), PickedKind::document,
         QStringLiteral("invoice.pdf is not a PDF file.")},
        {"text from the PDF picker", write(QStringLiteral("invoice"), letter), PickedKind::pdf,
         QStringLiteral("invoice is not a PDF file.")},
        {"a JPEG cut off in its scan data", write(QStringLiteral("door.jpg"), cutJpeg), PickedKind::image,
         QStringLiteral(
             "door.jpg could not be read as an image: it is damaged, incomplete or in a format that is not supported.")},
        {"text named as a photo", write(QStringLiteral("notes.jpg"), letter), PickedKind::image,
         QStringLiteral(
             "notes.jpg could not be read as an image: it is damaged, incomplete or in a format that is not supported.")},
        {"a photo over the cap", sparse(QStringLiteral("huge.jpg"), 60LL * 1024 * 1024 + 1), PickedKind::image,
         QStringLiteral("huge.jpg is 61 MB; files of up to 60 MB can be added.")},
        {"a document over the cap", sparse(QStringLiteral("scan.pdf"), 50LL * 1024 * 1024 + 1), PickedKind::pdf,
         QStringLiteral("scan.pdf is 51 MB; files of up to 50 MB can be added.")},
        {"any file over the cap", sparse(QStringLiteral("backup.zip"), 50LL * 1024 * 1024 + 1), PickedKind::document,
         QStringLiteral("backup.zip is 51 MB; files of up to 50 MB can be added.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.path, c.kind), c.message);
    }
}

TEST_F(BadPickedFiles, SoundFilesOfEachKindAreStillTaken) {
    EXPECT_EQ(outcome(write(QStringLiteral("door.jpg"), test::noisyJpeg()), PickedKind::image), "accepted");
    // Built by the same helper as the refused posters, so what differs is the size in the header.
    EXPECT_EQ(outcome(write(QStringLiteral("plan.png"), pngHeaderOf(1, 1)), PickedKind::image), "accepted");
    EXPECT_EQ(outcome(write(QStringLiteral("report.pdf"), test::samplePdf(1)), PickedKind::pdf), "accepted");
    EXPECT_EQ(outcome(write(QStringLiteral("notes.txt"), "plain text"), PickedKind::document), "accepted");
    // Exactly at the caps passes the size check: the PDF is taken, and the zero-filled photo is
    // refused only for what it holds.
    const QString pdfAtCap = sparse(QStringLiteral("big.pdf"), 50LL * 1024 * 1024);
    // ReadWrite keeps the existing contents, where WriteOnly would empty the file. The header
    // replaces the first nine bytes and the size stays exactly at the cap.
    QFile f(pdfAtCap);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("%PDF-1.4\n");
    // Closing writes out the buffered header before the picker opens the file.
    f.close();
    // Only zeros follow the header, so this kind is judged by its start and not by a full parse.
    EXPECT_EQ(outcome(pdfAtCap, PickedKind::pdf), "accepted");
    const QString photoAtCap = sparse(QStringLiteral("big.jpg"), 60LL * 1024 * 1024);
    EXPECT_EQ(outcome(photoAtCap, PickedKind::image),
              "big.jpg could not be read as an image: it is damaged, incomplete or in a format that is not supported.");
}

// The desktop picker over a chooser that answers as the user did: each chosen file checked as
// the kind asked for.
TEST_F(BadPickedFiles, TheDesktopPickerChecksEveryChosenFile) {
    QStringList chosen;
    QString offered;
    // Both locals are captured by reference: a test step sets chosen before a pick and can read
    // the filter of the latest pick from offered.
    DesktopFilePicker picker([&](const QString&, const QString& filter, bool) {
        offered = filter;
        return chosen;
    });
    const QString door = write(QStringLiteral("door.jpg"), test::noisyJpeg());
    const QString huge = sparse(QStringLiteral("huge.jpg"), 61LL * 1024 * 1024);
    const QString poster = write(QStringLiteral("poster.png"), pngHeaderOf(20000, 20000));
    const QString letter = write(QStringLiteral("letter.pdf"), "Dear customer");
    // Waits for the task and turns its PickError into the code, or "none" when the pick succeeds.
    // Another type of exception is not caught and fails the test.
    const auto failure = [](auto&& task) -> QString {
        try {
            test::await(std::move(task));
        } catch (const PickError& e) {
            return e.code();
        }
        return QStringLiteral("none");
    };

    // Among several photos, one over the cap comes back unread for the form to count.
    chosen = {door, huge};
    // The oversized photo keeps its place in the list with its size but no bytes, so a caller has
    // to check for empty bytes before using an entry.
    const QList<PickedFile> photos = test::await(picker.pickImages(true, 1920));
    ASSERT_EQ(photos.size(), 2);
    EXPECT_FALSE(photos[0].bytes.isEmpty());
    EXPECT_TRUE(photos[1].bytes.isEmpty());
    EXPECT_EQ(photos[1].size, 61LL * 1024 * 1024);
    // Alone, or for any other problem, the pick is refused with it.
    chosen = {huge};
    // The same file that was tolerated among several is an error when it is the only one.
    EXPECT_EQ(failure(picker.pickImages(false, std::nullopt)), "file_too_large");
    chosen = {door, poster};
    // Having several files excuses only the size cap. One picture with too many pixels refuses the
    // whole pick, the good photo included.
    EXPECT_EQ(failure(picker.pickImages(true, 1920)), "image_too_many_pixels");

    // The PDF picker offers PDFs only and takes nothing else.
    chosen = {letter};
    EXPECT_EQ(failure(picker.pickPdfs(true)), "not_pdf");
    // Read straight after the PDF pick, because the next pick overwrites the filter.
    EXPECT_TRUE(offered.contains(QLatin1String("*.pdf")));
    EXPECT_EQ(failure(picker.pickFileOfTypes({QStringLiteral("pdf")})), "not_pdf");
    // Any file is taken as it is, unless its name says PDF.
    EXPECT_EQ(failure(picker.pickFiles(true)), "not_pdf");
    chosen = {door};
    // value(0) yields an empty entry if the list is empty, so a failure shows up as a mismatch and
    // not as a crash.
    EXPECT_EQ(test::await(picker.pickFiles(true)).value(0).bytes, test::noisyJpeg());
    // Picking any file passes an empty filter to the chooser, so no ending is left out.
    EXPECT_TRUE(offered.isEmpty());
    chosen.clear();
    // A user who chooses nothing gets an empty list and no error.
    EXPECT_TRUE(test::await(picker.pickPdfs(true)).isEmpty());
}

TEST(JpegEnd, FoundAfterTheLastScanOnly) {
    const QByteArray jpeg = test::noisyJpeg();
    ASSERT_TRUE(jpegIsComplete(jpeg));
    // Bytes after the end marker (a phone's motion photo appends its video there) are fine.
    EXPECT_TRUE(jpegIsComplete(jpeg + QByteArray(100, '\x42')));
    // Takes off the last two bytes, the length of the end marker, while the picture data stay
    // whole.
    EXPECT_FALSE(jpegIsComplete(jpeg.chopped(2)));
    EXPECT_FALSE(jpegIsComplete(jpeg.left(jpeg.size() / 2)));
    // A start marker alone: without a scan there is nothing that could have ended.
    EXPECT_FALSE(jpegIsComplete(QByteArray("\xff\xd8", 2)));
    EXPECT_FALSE(jpegIsComplete("not a jpeg at all"));
    // A progressive JPEG has many scans; only after the last one does it end.
    QByteArray progressive;
    QBuffer sink(&progressive);
    sink.open(QIODevice::WriteOnly);
    // The writer is used because QImage::save has no switch for progressive output.
    QImageWriter writer(&sink, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(QImage::fromData(jpeg)));
    // Makes sure the encoder really wrote several scans; with a single one the last check would
    // repeat the simple case.
    ASSERT_GT(progressive.count("\xff\xda"), 1);
    EXPECT_TRUE(jpegIsComplete(progressive));
    // Cut 20 bytes after the start of the last scan, so the earlier scans are all whole. A check
    // that stopped at the end of the first scan would wrongly call this complete.
    EXPECT_FALSE(jpegIsComplete(progressive.left(progressive.lastIndexOf("\xff\xda") + 20)));
}

TEST(CodeTextStyle, FixedWidthInThePrimaryTextColour) {
    // The service is shared by the whole program, so the test starts from a fresh one and resets
    // it again at the end; otherwise the light mode set last would reach later tests.
    ThemeService::resetInstance();
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeService::instance().setMode(mode);
        const TextStyle s = monospaceTextStyle();
        EXPECT_DOUBLE_EQ(s.size, 15.4);
        EXPECT_EQ(s.weight, 400);
        EXPECT_DOUBLE_EQ(s.letterSpacing, 0.5);
        EXPECT_DOUBLE_EQ(s.lineHeight, 1.5);
        // A QColor made from an RGB number is opaque, so this also requires a text colour without
        // transparency. Only the colour follows the theme; the other values must be equal in both
        // modes.
        EXPECT_EQ(s.color, mode == ThemeMode::dark ? QColor(0xE2E8F0) : QColor(0x334155));
        // Only the first family is fixed. The style hint asks for another fixed-width font where
        // that one is not installed.
        EXPECT_EQ(s.font().families().value(0), "JetBrains Mono");
        EXPECT_EQ(s.font().styleHint(), QFont::Monospace);
    }
    ThemeService::resetInstance();
}

}  // namespace
}  // namespace qw
