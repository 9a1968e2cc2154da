/*
 * Exercises the three ways an image reaches the screen from disk: a stored attachment copy with a
 * fetch as fallback, the tile loader with its process-wide map of found copies, and the cache of
 * network images. Solid-coloured PNGs act as markers, so the colour of a loaded pixel tells which
 * source supplied it. The attachment cache instance, the map of found files, the fallback fetch
 * and the clock are shared by the whole process, so tests set them up before use. A cache instance
 * must be installed before a lookup and removed before the cache object goes away.
 */
#include "platform/local_attachment_cache.h"
#include "platform/local_copy_image.h"
#include "platform/network_image_cache.h"
#include "support/clock_scope.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Fallback fetch state (a plain function: no captures to outlive).
QString g_fallback;
QStringList g_fetched;
// Answers with the path of a prepared file, as a real fetch would after downloading, and notes the
// address so that a test can tell whether the fallback ran.
QCoro::Task<QString> fakeFetch(QString url) {
    g_fetched << url;
    co_return QString(g_fallback);
}

// Encodes a 2x2 image of one colour in memory. PNG is lossless, so the colour read back equals the
// one put in.
QByteArray pngOf(QColor c) {
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

class LocalCopyImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fallback = dir.path() + "/fallback.png";
        // Blue marks the fallback and red the local copy throughout this fixture.
        write(fallback, pngOf(Qt::blue));
        g_fallback = fallback;
        g_fetched.clear();
        LocalCopyImage::setFallbackFetch(&fakeFetch);
    }
    void TearDown() override { LocalCopyImage::setFallbackFetch({}); }
    void write(const QString& p, const QByteArray& b) {
        QFile f(p);
        // Truncating matters when a path is written again: a shorter content must not keep the
        // tail of the old one.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
    }
    QTemporaryDir dir;
    QString fallback;
    // An alias of the global list, so clearing it here also clears what fakeFetch appends to.
    QStringList& fetched = g_fetched;
};

TEST_F(LocalCopyImageTest, UsesTheCopyAndFallsBackWhenItIsEmptyOrBroken) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QColor expected;
        bool fetches;
    };
    // An empty file and an undecodable one are treated alike: each is passed over, the fetch runs
    // and the blue image appears. A good copy must not cause a fetch.
    const std::vector<Case> cases = {
        {"good", pngOf(Qt::red), Qt::red, false},
        {"empty", QByteArray(), Qt::blue, true},
        {"garbage", QByteArray("not an image"), Qt::blue, true},
    };
    for (const auto& c : cases) {
        fetched.clear();
        const QString copy = dir.path() + "/" + c.name + ".png";
        write(copy, c.bytes);
        const LocalCopyImage::Loaded loaded = QCoro::waitFor(LocalCopyImage(copy, "https://x.test/a.png").loadImage());
        EXPECT_EQ(loaded.image.pixelColor(0, 0), c.expected) << c.name;
        EXPECT_EQ(loaded.fromCopy, !c.fetches) << c.name;
        EXPECT_EQ(!fetched.isEmpty(), c.fetches) << c.name;
    }
    // Two images are equal when path and scale match; the address plays no part, so "u1" and "u2"
    // compare equal while scales 1.0 and 2.0 do not.
    EXPECT_TRUE(LocalCopyImage("/a", "u1") == LocalCopyImage("/a", "u2"));
    EXPECT_FALSE(LocalCopyImage("/a", "u", 1.0) == LocalCopyImage("/a", "u", 2.0));
}

TEST_F(LocalCopyImageTest, TileLoaderRemembersCopiesAndRedrawsOnlyLiveTiles) {
    LocalAttachmentCache cache(dir.path() + "/att");
    LocalAttachmentCache::setInstance(&cache);
    cache.store("https://x.test/have.png", pngOf(Qt::red));
    auto tile = std::make_unique<QObject>();
    QList<std::optional<QString>> redraws;
    auto redraw = [&](std::optional<QString> f) { redraws << f; };
    // The copy is already stored, so a single redraw carrying its path is expected, and the path
    // is also kept in the shared map.
    QCoro::waitFor(loadAttachmentLocalFile("https://x.test/have.png", tile.get(), redraw));
    ASSERT_EQ(redraws.size(), 1);
    EXPECT_EQ(redraws[0], cache.localFileFor("https://x.test/have.png"));
    EXPECT_EQ(attachmentLocalFiles().value("https://x.test/have.png"), *cache.localFileFor("https://x.test/have.png"));
    // A local path is no cached URL, yet the tile is still redrawn, which takes the count from one
    // to two.
    QCoro::waitFor(loadAttachmentLocalFile("/home/u/pic.png", tile.get(), redraw));
    EXPECT_EQ(redraws.size(), 2);
    // Taken while the tile is alive, so that it turns null when the tile is destroyed. Passing the
    // raw pointer after the reset would dangle.
    QPointer<QObject> gone(tile.get());
    tile.reset();
    QCoro::waitFor(loadAttachmentLocalFile("https://x.test/have.png", gone, redraw));
    EXPECT_EQ(redraws.size(), 2) << "a closed tile is not redrawn";
    LocalAttachmentCache::setInstance(nullptr);
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// What the attachment tile finds at once: only URLs have copies; a copy found is remembered
// for the process, a missing one is asked for again next time.
TEST(LocalAttachmentFileFor, RemembersFoundCopiesOfUrlsOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The map lives as long as the process and can hold entries from earlier tests, which would
    // spoil the check of its keys below.
    attachmentLocalFiles().clear();
    LocalAttachmentCache cache(dir.path() + "/attachments");
    LocalAttachmentCache::setInstance(&cache);
    const QString stored = "https://files.example.test/a/photo.jpg";
    const QString missing = "https://files.example.test/a/other.jpg";
    const QString copy = cache.store(stored, pngOf(Qt::red));
    ASSERT_FALSE(copy.isEmpty());
    struct Case {
        QString source;
        std::optional<QString> file;
    };
    // The second source is the stored copy's own path inside the cache folder. It still yields
    // nothing, because a lookup starts from a URL and not from a file.
    const std::vector<Case> cases = {
        {QString(), std::nullopt},
        {dir.path() + "/attachments/" + QFileInfo(copy).fileName(), std::nullopt},  // a local path
        {stored, copy},
        {missing, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(localAttachmentFileFor(c.source), c.file);
    }
    // The failed lookups leave no entry; a remembered miss would hide a copy stored later.
    EXPECT_EQ(attachmentLocalFiles().keys(), QStringList{stored});

    // Another cache without the copy: the remembered file still answers; the missing URL is
    // looked up again and found once it has a copy.
    LocalAttachmentCache other(dir.path() + "/elsewhere");
    LocalAttachmentCache::setInstance(&other);
    EXPECT_EQ(localAttachmentFileFor(stored), copy);
    const QString later = other.store(missing, pngOf(Qt::blue));
    EXPECT_EQ(localAttachmentFileFor(missing), later);

    LocalAttachmentCache::setInstance(nullptr);
    attachmentLocalFiles().clear();
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// The shared file cache of network images: a file is fetched once and served from disk while it
// is fresh (30 days on the program's clock); a failed answer leaves nothing behind.
TEST(NetworkImageCache, ServesAFreshFileFromDiskAndFetchesAStaleOneAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NetworkImageCache images(dir.path() + "/images");
    int fetches = 0;
    struct Answer {
        int status;
        QByteArray body;
    };
    Answer answer{200, pngOf(Qt::red)};
    // Plays the download: on 200 it writes the current answer to the given path and reports the
    // size, otherwise it writes no file and returns the body as error text. It reads answer by
    // reference, so changing that variable changes the next download.
    images.setFileGetter([&](QString, std::chrono::milliseconds, QString file, qint64) -> QCoro::Task<FileGetResult> {
        ++fetches;
        if (answer.status != 200) co_return FileGetResult{answer.status, 0, answer.body};
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(answer.body);
        co_return FileGetResult{200, answer.body.size(), {}};
    });
    const Instant start = Instant::local(2026, 3, 10, 12, 0);
    const test::ClockScope clockAt(start);
    // The extension is taken from the path without the query and lowercased: "Door.JPG?token=1" is
    // stored with ".jpg".
    const QString url = "https://files.example.test/u1/Door.JPG?token=1";

    const QString first = QCoro::waitFor(images.getSingleFile(url));
    EXPECT_EQ(first, images.filePathFor(url));
    EXPECT_TRUE(first.endsWith(".jpg"));
    EXPECT_EQ(QDir(dir.path() + "/images").entryList(QDir::Files), QStringList{QFileInfo(first).fileName()})
        << "no part file is left";
    Clock::setNowForTesting(start.addSeconds(29 * 24 * 3600));
    // The server now has blue, so a red pixel afterwards proves that the answer came from disk.
    answer.body = pngOf(Qt::blue);
    EXPECT_EQ(QCoro::waitFor(images.getSingleFile(url)), first);
    EXPECT_EQ(fetches, 1) << "fresh for 29 days";
    EXPECT_EQ(decodeImageFile(first).pixelColor(0, 0), QColor(Qt::red));

    // Day 31 is past the 30 days, so the same path is downloaded again and its content replaced.
    Clock::setNowForTesting(start.addSeconds(31 * 24 * 3600));
    QCoro::waitFor(images.getSingleFile(url));
    EXPECT_EQ(fetches, 2) << "stale after 30 days";
    EXPECT_EQ(decodeImageFile(first).pixelColor(0, 0), QColor(Qt::blue));

    struct Case {
        int status;
        QByteArray body;
        bool gone;
    };
    // An object counts as gone on 404, on 410, or on a 400 whose body names NoSuchKey. A plain
    // 400, a 403 and a 503 leave open whether it still exists.
    const std::vector<Case> cases = {
        {404, {}, true},     {410, {}, true},  {400, R"({"error":"NoSuchKey"})", true},
        {400, "bad", false}, {403, {}, false}, {503, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        answer = Answer{c.status, c.body};
        // The counter makes the addresses differ: it stands at 2 here, so the first is
        // "missing-2.png", and each fetch moves it on.
        const QString other = "https://files.example.test/u1/missing-" + QString::number(fetches) + ".png";
        // Caught inside: QCoro::waitFor does not hand an exception back.
        auto attempt = [](NetworkImageCache& cache, QString u) -> QCoro::Task<std::pair<int, bool>> {
            try {
                auto getting = cache.getSingleFile(u);
                co_await std::move(getting);
            } catch (const NetworkImageStatusError& e) {
                co_return std::pair<int, bool>{e.status(), e.objectGone()};
            }
            // Reached only without an exception. Status 0 matches none of the cases, so a download
            // that wrongly succeeds fails the check.
            co_return std::pair<int, bool>{0, false};
        };
        const auto [status, gone] = QCoro::waitFor(attempt(images, other));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(gone, c.gone);
        EXPECT_FALSE(QFileInfo::exists(images.filePathFor(other)));
    }
    // The one file left is the door photo from above; the failed downloads added none.
    EXPECT_EQ(QDir(dir.path() + "/images").entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace qw
