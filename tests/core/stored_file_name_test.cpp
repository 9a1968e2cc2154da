/*
 * Runs tables of inputs against exact outputs for the helpers that name stored attachments.
 * slugifyFileName reduces a display name to plain characters, and storageFileName puts a prefix,
 * time, index and double underscore in front of it. readableFileNameOrNull and
 * fileNameFromStorageUrl go the other way and take the readable part out of a URL or path, so both
 * directions depend on the same "__" marker. The remaining tests cover image signatures,
 * extensions and content types.
 */
#include "core/stored_file_name.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

// Slashes and apostrophes turn into dashes, runs of blanks or dashes shrink to one, and separators
// at both ends go. A name with nothing left gives the fallback "job". The cut at 60 units comes
// before the final trim: 58 b's plus " -x" is 61 units, the cut leaves 58 b's plus " -", and
// trimming leaves 58.
TEST(SlugifyFileName, ReadableNames) {
    struct Case {
        QString name;
        QString slug;
    };
    const QString seventy(70, QLatin1Char('a'));
    const Case cases[] = {
        {QStringLiteral("  Kapı açma/Kilit's  "), QStringLiteral("Kapi acma-Kilit-s")},
        {QStringLiteral("---"), QStringLiteral("job")},
        {QStringLiteral(""), QStringLiteral("job")},
        {QStringLiteral("a  -  b"), QStringLiteral("a - b")},
        {seventy, QString(60, QLatin1Char('a'))},
        // The cut leaves "... -": separators at the end go too.
        {QString(58, QLatin1Char('b')) + QStringLiteral(" -x"), QString(58, QLatin1Char('b'))},
        {QString(59, QLatin1Char('b')) + QStringLiteral(".x"), QString(59, QLatin1Char('b'))},
        {QStringLiteral("Straße Æon Œuvre"), QStringLiteral("Strasse AEon OEuvre")},
        {QStringLiteral("Müller Öl Ärger"), QStringLiteral("Muller Ol Arger")},  // bare vowels
        {QStringLiteral("ĄĆ Ž x"), QStringLiteral("x")},             // unlisted capitals: dashes, then trimmed
        {QStringLiteral("key 🔑 tag"), QStringLiteral("key - tag")},  // two units, one dash after merging
        {QStringLiteral("a🔑"), QStringLiteral("a")},
        {QStringLiteral("tab\there"), QStringLiteral("tab-here")},
        {QStringLiteral(".hidden file."), QStringLiteral("hidden file")},
        {QStringLiteral("Rear_door 2.v1"), QStringLiteral("Rear_door 2.v1")},
        {QStringLiteral("ıİşŞğĞçÇøØůąęńýÿłŁźżždřñÑ"), QStringLiteral("iIsSgGcCoOuaenyylLzzzdrnN")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slugifyFileName(c.name, QStringLiteral("job")), c.slug) << c.name.toStdString();
}

// Each character sits between two x's because a dash at the end of a slug would be trimmed and go
// unseen. A dropped character would leave "xx", so the length must be at least 3; "æ" and "ß"
// become two letters and give 4.
TEST(SlugifyFileName, EveryListedCharacterIsTransliterated) {
    const QString listed =
        QStringLiteral("ıíìîïİÍÌÎÏşśšŞğĞçćčÇöóòôõøÖÓÒÔÕØüúùûůÜÚÙÛáàâãåäąÁÀÂÃÅÄéèêëęÉÈÊËñńÑýÿßæÆœŒłŁźżžďř");
    // Stops the test if the literal was decoded with the wrong encoding, since the loop would then
    // check other characters.
    ASSERT_EQ(listed.size(), 80);
    for (const QChar c : listed) {
        const QString slug = slugifyFileName(QStringLiteral("x") + c + QStringLiteral("x"), QStringLiteral("f"));
        EXPECT_FALSE(slug.contains(QLatin1Char('-'))) << QString(c).toStdString();
        EXPECT_GE(slug.size(), 3) << QString(c).toStdString();
    }
}

// The arguments are not in the order of the finished name: the copy number comes second, the index
// and the time last. "///" slugs to nothing, so the fallback "vehicle" becomes the readable part.
TEST(StorageFileName, Parts) {
    EXPECT_EQ(storageFileName(QStringLiteral("Brake service 3F9A2C Signature"), 0, QStringLiteral("png"),
                              QStringLiteral("signature"), QStringLiteral("job_signature"), 0, 1000),
              QStringLiteral("job_signature_1000_0__Brake service 3F9A2C Signature.png"));
    // The third new photo of a job that already has two: index 2, copy 2 + 2.
    EXPECT_EQ(storageFileName(QStringLiteral("Door 174ABC"), 2 + 2, QStringLiteral("jpg"), QStringLiteral("job"),
                              QStringLiteral("job_img"), 2, 1700000000123),
              QStringLiteral("job_img_1700000000123_2__Door 174ABC-4.jpg"));
    EXPECT_EQ(storageFileName(QStringLiteral("///"), 0, QStringLiteral("pdf"), QStringLiteral("vehicle"),
                              QStringLiteral("vehicle_file"), 0, 5),
              QStringLiteral("vehicle_file_5_0__vehicle.pdf"));
    // Zero and negative copy numbers leave the name as it is.
    EXPECT_EQ(withCopySuffix(QStringLiteral("a"), 0), QStringLiteral("a"));
    EXPECT_EQ(withCopySuffix(QStringLiteral("a"), -1), QStringLiteral("a"));
    EXPECT_EQ(withCopySuffix(QStringLiteral("a"), 4), QStringLiteral("a-4"));
}

// Blanks are trimmed before the last six characters are taken: "  a1b2c3d4  " gives "B2C3D4", not
// "C3D4" with two blanks. Ids shorter than six come back whole.
TEST(ShortIdSuffix, LastSixUpperCased) {
    const std::pair<const char*, const char*> cases[] = {
        {"3f2b8c1e-9d4a-4c5e-8f7a-0b1c2d174abc", "174ABC"},
        {"abc", "ABC"},
        {"", ""},
        {"  a1b2c3d4  ", "B2C3D4"},
        {"abcdef", "ABCDEF"},
    };
    for (const auto& [id, suffix] : cases) EXPECT_EQ(shortIdSuffix(id), QString::fromLatin1(suffix)) << id;
}

// The last path segment is used, without its query, and percent escapes are decoded as UTF-8. A
// segment without the marker gives nullopt, which differs from a marker with nothing after it.
TEST(ReadableFileName, FromStoredUrls) {
    struct Case {
        const char* url;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"https://h/storage/v1/object/public/job-files/u1/job_img_1_0__Brake%20service.jpg?t=123",
         QStringLiteral("Brake service.jpg")},
        {"https://h/storage/v1/object/public/job-files/u1/photo.jpg", std::nullopt},
        {"/home/u/.local/share/Quillworth/u1/job_pdf_9_0__Invoice.pdf", QStringLiteral("Invoice.pdf")},
        {"https://h/job-files/u1/job_img_1_0__Ba%ZZd.jpg", QStringLiteral("Ba%ZZd.jpg")},  // bad escape kept
        // Nothing after the marker: the whole segment.
        {"https://h/job-files/u1/job_img_1_0__", QStringLiteral("job_img_1_0__")},
        {"job_img_1_0__", std::nullopt},  // the name is the URL itself
        {"job_img_1_0__Kap%C4%B1.jpg", QStringLiteral("Kapı.jpg")},
    };
    for (const auto& c : cases) EXPECT_EQ(readableFileNameOrNull(c.url), c.name) << c.url;
}

// The full signature must be present: seven of the eight PNG bytes, or two of the three JPEG
// bytes, give the fallback type passed in.
TEST(SniffImageMime, ByFirstBytes) {
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A");
    struct Case {
        QByteArray bytes;
        const char* mime;
    };
    const Case cases[] = {
        {png, "image/png"},
        {png.left(7), "application/octet-stream"},
        {QByteArray::fromHex("FFD8FF"), "image/jpeg"},
        {QByteArray::fromHex("FFD8"), "application/octet-stream"},
        {QByteArray("%PDF-1.7"), "application/octet-stream"},
        {QByteArray(), "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniffImageMime(c.bytes, QStringLiteral("application/octet-stream")), QString::fromLatin1(c.mime))
            << c.bytes.toHex().toStdString();
    EXPECT_TRUE(isImageMime(QStringLiteral("IMAGE/PNG")));
    EXPECT_TRUE(isImageMime(QStringLiteral("image/jpeg")));
    EXPECT_FALSE(isImageMime(QStringLiteral("application/pdf")));
    EXPECT_FALSE(isImageMime(QStringLiteral("")));
}

}  // namespace

namespace {

// The two extension helpers are not interchangeable. urlFileExtension drops the query but keeps
// the dot and the case; fileExtensionOf gives lower case without the dot, and "dat" when the
// ending is missing, too long or not alphanumeric. For "report.PDF?token=1" they return ".PDF" and
// "dat", while the content type is still PDF.
TEST(AttachmentNames, ExtensionsTypesAndShownNames) {
    struct Case {
        const char* text;
        const char* extension;  // urlFileExtension
        bool pdf;
        const char* plain;  // fileExtensionOf
        const char* contentType;
    };
    const Case cases[] = {
        {"https://x/vehicle-files/u/report.PDF?token=1", ".PDF", true, "dat", "application/pdf"},
        {"scan.JPEG", ".JPEG", false, "jpeg", "image/jpeg"},
        {"photo.jpg", ".jpg", false, "jpg", "image/jpeg"},
        {"archive.tar.gz", ".gz", false, "gz", "application/octet-stream"},
        {"noextension", "", false, "dat", "application/octet-stream"},
        {"ends.with.", "", false, "dat", "application/octet-stream"},
        {"long.abcdefghi", ".abcdefghi", false, "dat", "application/octet-stream"},
        {"odd.ab-c", ".ab-c", false, "dat", "application/octet-stream"},
        {"pic.png", ".png", false, "png", "image/png"},
        {"pic.WebP", ".WebP", false, "webp", "image/webp"},
        {"anim.gif", ".gif", false, "gif", "image/gif"},
        {"phone.HEIC", ".HEIC", false, "heic", "image/heic"},
    };
    for (const Case& c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(urlFileExtension(t), c.extension) << c.text;
        EXPECT_EQ(isPdfName(t), c.pdf) << c.text;
        EXPECT_EQ(fileExtensionOf(t), c.plain) << c.text;
        EXPECT_EQ(contentTypeForFileName(t), c.contentType) << c.text;
    }
    // Unlike readableFileNameOrNull, fileNameFromStorageUrl gives the whole segment when there is
    // no marker, so callers get a name to show for "plain-name.pdf".
    struct Shown {
        const char* url;
        const char* name;
    };
    const Shown shown[] = {
        {"https://x/storage/v1/object/public/vehicle-files/u/vehicle_file_1700000000000_0__AB-123.pdf?t=9",
         "AB-123.pdf"},
        {"https://x/vehicle-files/u/plain-name.pdf", "plain-name.pdf"},
        {"https://x/vehicle-files/u/ends-in__", "ends-in__"},
        {"https://x/vehicle-files/u/vehicle_img_1_0__K%C3%B6ln.jpg", "Köln.jpg"},
        {"/home/u/Quillworth/u/vehicle_img_1_0__Door.jpg", "Door.jpg"},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(fileNameFromStorageUrl(QString::fromLatin1(s.url)), QString::fromUtf8(s.name));
}

}  // namespace
