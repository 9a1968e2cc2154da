// The update-required screen, the self-update banner, attachment tiles and the
// photo viewer, over the stand-in backend's app_config rows and file store.
#include "backend/network_errors.h"
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/updates/update_banner.h"
#include "features/updates/update_required_screen.h"
#include "platform/auto_update_service.h"
#include "platform/local_attachment_cache.h"
#include "platform/local_copy_image.h"
#include "platform/network_image_cache.h"
#include "platform/platform_fixture.h"
#include "platform/raw_http_server.h"
#include "platform/recording_desktop.h"
#include "platform/test_keys.h"
#include "platform/update_service.h"
#include "platform/update_signature.h"
#include "support/toast_probe.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/focus_ring.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFutureInterface>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Encodes a one-colour image wholly in memory. PNG is lossless and the format has no alpha, so
// tests may compare decoded pixels exactly, and a second call with the same arguments can stand
// for the expected bytes of a saved file.
QByteArray pngBytes(QColor color, QSize size = QSize(8, 6)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

using test::waitUntil;

// Holds an awaiting coroutine until the test opens it.
class Gate {
public:
    // A new gate starts closed, so the first wait() suspends without any further set-up.
    Gate() { close(); }
    // Finishes the current future, so a coroutine still waiting when the test leaves early is not
    // tied to a future that can never finish.
    ~Gate() { open(); }
    // A future finishes only once, so closing again means swapping in a fresh one. Futures handed
    // out earlier keep their own finished state; only later calls of wait() see the new one.
    void close() {
        promise_ = QFutureInterface<void>();
        promise_.reportStarted();
    }
    // The check makes a second open() harmless, which the destructor relies on when the test has
    // already opened the gate.
    void open() {
        if (!promise_.isFinished()) promise_.reportFinished();
    }
    // Takes its own handle on the future into the coroutine frame, so a close() that replaces
    // promise_ meanwhile does not change what this waiter waits for. If the gate is open already,
    // the await goes straight on.
    QCoro::Task<void> wait() {
        QFuture<void> f = promise_.future();
        co_await f;
    }

private:
    QFutureInterface<void> promise_;
};

// Renders the widget with its children into an image, which works without showing it on screen.
// The point is in image pixels, which match widget coordinates as long as the device pixel ratio
// is 1.
QColor pixelAt(QWidget& w, QPoint p) { return w.grab().toImage().pixelColor(p); }

// Owns the caches, the recording desktop and the temp folder, and installs them as the
// process-wide instances the widgets look up for themselves. Tests therefore build widgets only
// after SetUp, and keep them local so that they are gone before TearDown takes the instances away.
class PlatformWidgetsTest : public testing::PlatformFixture {
public:
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        cache = std::make_unique<LocalAttachmentCache>(dir.path() + "/attachments");
        // Counts the cache's downloads: a copy a tile asked for is kept in the background and
        // may still be on its way when the test ends. Only the stand-in answers; any other host
        // fails at once instead of waiting on a name lookup that can stall for seconds.
        cache->setHttpGetter([this](QString url, std::chrono::milliseconds timeout) -> QCoro::Task<HttpGetResult> {
            if (QUrl(url).host() != QUrl(server->url()).host())
                throw NetworkException(QNetworkReply::HostNotFoundError, QStringLiteral("not the stand-in"), url);
            ++cacheDownloads;
            // The guard lowers the count however the coroutine ends, by a result or by an
            // exception. A plain decrement after the await would be skipped on a failed download
            // and TearDown would then wait in vain.
            auto done = qScopeGuard([this] { --cacheDownloads; });
            auto getting = plainHttpGet(std::move(url), timeout);
            co_return co_await std::move(getting);
        });
        // The returned task is complete at once, so retries follow each other without delay.
        cache->setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        cache->prepareFolder();
        LocalAttachmentCache::setInstance(cache.get());
        // This registry is shared by the whole process, so it is emptied here and again in
        // TearDown to keep one test's entries out of the next.
        attachmentLocalFiles().clear();
        images = std::make_unique<NetworkImageCache>(dir.path() + "/images");
        NetworkImageCache::setInstance(images.get());
        DesktopOpener::setInstance(&opener);
        FileSaveDialog::setInstance(&dialog);
        ThemeService::resetInstance();
    }
    // The order matters. Downloads still under way use this fixture and its server, so they are
    // waited for while both exist. Each instance pointer is cleared before the object behind it is
    // destroyed, and the base fixture, set up first, is taken down last.
    void TearDown() override {
        PhotoViewerDialog::setBytesLoaderForTesting({});
        FileSaveDialog::setInstance(nullptr);
        DesktopOpener::setInstance(nullptr);
        // With no wait between retries, a finished download leaves no copy still being kept.
        EXPECT_TRUE(waitUntil([this] { return cacheDownloads == 0; })) << "a background copy never finished";
        LocalAttachmentCache::setInstance(nullptr);
        cache.reset();
        attachmentLocalFiles().clear();
        NetworkImageCache::setInstance(nullptr);
        images.reset();
        ThemeService::resetInstance();
        PlatformFixture::TearDown();
    }
    // Counts what reaches the server while f runs. A request that is only queued when f returns is
    // missed, so callers spin the event loop or wait for a result inside f.
    int requestsDuring(const std::function<void()>& f) {
        const int before = server->requestCount();
        f();
        return server->requestCount() - before;
    }

    // Declared ahead of the two caches, so that on destruction the folder goes after them.
    QTemporaryDir dir;
    std::unique_ptr<LocalAttachmentCache> cache;
    std::unique_ptr<NetworkImageCache> images;
    // Downloads in flight at this moment, not a running total; zero means the cache is idle.
    int cacheDownloads = 0;
    testing::RecordingOpener opener;
    testing::RecordingSaveDialog dialog;
};

// ---------------- attachment tile ----------------

TEST_F(PlatformWidgetsTest, TileLoadsFromTheNetworkOnceThenShowsTheLocalCopyWithoutARequest) {
    const QString url = publishFile("u1/door.png", pngBytes(Qt::red));
    auto first = std::make_unique<AttachmentTile>(url);
    EXPECT_EQ(first->view(), AttachmentTile::View::placeholder) << "nothing is known before the download";
    ASSERT_TRUE(waitUntil([&] { return first->view() == AttachmentTile::View::image; }));
    EXPECT_EQ(first->imageOrigin(), "network");
    EXPECT_EQ(first->image().pixelColor(0, 0), QColor(Qt::red));
    // The cache keeps a copy in the background.
    ASSERT_TRUE(waitUntil([&] { return cache->hasLocalCopy(url); }));

    // Lives outside the lambda because its origin is checked after the counting has ended.
    std::unique_ptr<AttachmentTile> second;
    const int requests = requestsDuring([&] {
        second = std::make_unique<AttachmentTile>(url);
        // The first frame already shows the photo: no placeholder, no request.
        EXPECT_EQ(second->view(), AttachmentTile::View::image);
        // Gives a request the tile might have queued the chance to go out while it would still be
        // counted.
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(second->imageOrigin(), "local");
}

TEST_F(PlatformWidgetsTest, TileOfAFileTheServerNoLongerHasIsDeadAndAskedNoMore) {
    // Publishes one file and then asks for its neighbour, so the folder exists on the server and
    // only the object itself is missing.
    const QString url = publishFile("u1/kept.png", pngBytes(Qt::blue)).replace("kept.png", "gone.png");
    AttachmentTile tile(url);
    ASSERT_TRUE(waitUntil([&] { return tile.view() == AttachmentTile::View::failed; }));
    EXPECT_TRUE(tile.dead());
    // Either status counts as a missing object here, so the test does not depend on which of the
    // two the store answers with.
    EXPECT_TRUE(tile.lastHttpStatus() == 404 || tile.lastHttpStatus() == 400) << tile.lastHttpStatus();
    // The marker is waited for on its own, since the tile may show the failure before the cache
    // has recorded it.
    ASSERT_TRUE(waitUntil([&] { return cache->isMarkedGone(url); }));

    const int requests = requestsDuring([&] {
        AttachmentTile again(url);
        waitUntil([&] { return again.view() == AttachmentTile::View::failed; });
        EXPECT_TRUE(again.dead());
    });
    EXPECT_EQ(requests, 0) << "a dead marker spares the server";
}

TEST_F(PlatformWidgetsTest, TileRetryAfterAServerErrorShowsThePhoto) {
    const QString url = publishFile("u1/flaky.png", pngBytes(Qt::green));
    server->injectFault(dev::Fault{"GET", "flaky.png", 503, "busy", 0, false, false, -1});
    AttachmentTile tile(url);
    ASSERT_TRUE(waitUntil([&] { return tile.view() == AttachmentTile::View::failed; }));
    EXPECT_FALSE(tile.dead()) << "a server error is not a missing file";
    EXPECT_EQ(tile.lastHttpStatus(), 503);

    // The fault has to go before the reload, or the retry would run into the same 503.
    server->clearFaults();
    tile.reload();
    ASSERT_TRUE(waitUntil([&] { return tile.view() == AttachmentTile::View::image; }));
    EXPECT_EQ(tile.image().pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(PlatformWidgetsTest, UnreadableLocalCopyFallsBackToTheNetworkImage) {
    const QString url = publishFile("u1/broken-copy.png", pngBytes(Qt::yellow));
    // The copy exists but cannot be decoded, so finding a file is not enough: the tile has to
    // notice the failed decode and move on to the download.
    cache->store(url, "not an image");
    AttachmentTile tile(url);
    ASSERT_TRUE(waitUntil([&] { return tile.view() == AttachmentTile::View::image; }));
    EXPECT_EQ(tile.imageOrigin(), "network");
}

TEST_F(PlatformWidgetsTest, TileShowsTheLocalCopyOffline) {
    // A host nobody answers for: only the copy can show it.
    const QString url = "https://offline.invalid/storage/v1/object/public/job-files/u1/lock.png";
    cache->store(url, pngBytes(Qt::magenta));
    int fetches = 0;
    images->setFileGetter([&](QString, std::chrono::milliseconds, QString, qint64) -> QCoro::Task<FileGetResult> {
        ++fetches;
        throw NetworkException(QNetworkReply::HostNotFoundError, QStringLiteral("offline"), url);
        // Never reached, but a co_return makes the lambda a coroutine. The exception is thus kept
        // in the task and thrown at the await, as from a real failed download, instead of escaping
        // from the call itself.
        co_return FileGetResult{};
    });
    AttachmentTile tile(url);
    tile.resize(40, 30);
    EXPECT_EQ(tile.view(), AttachmentTile::View::image) << "the copy shows in the first frame";
    EXPECT_EQ(tile.imageOrigin(), "local");
    EXPECT_EQ(tile.image().pixelColor(0, 0), QColor(Qt::magenta));
    // The 8x6 photo and the 40x30 tile are both 4:3. This checks the painted result, where the
    // lines above check only the decoded image.
    EXPECT_EQ(pixelAt(tile, QPoint(tile.width() / 2, tile.height() / 2)), QColor(Qt::magenta));
    EXPECT_EQ(fetches, 0);
}

TEST_F(PlatformWidgetsTest, NetworkImagesAreKeptOnDiskForTheNextTile) {
    // An empty copy: the tile falls back to the network image, which the file cache keeps.
    const QString url = publishFile("u1/on-disk.png", pngBytes(Qt::darkGreen));
    cache->store(url, QByteArray());
    {
        AttachmentTile first(url);
        ASSERT_TRUE(waitUntil([&] { return first.view() == AttachmentTile::View::image; }));
        EXPECT_EQ(first.imageOrigin(), "network");
    }
    ASSERT_TRUE(QFileInfo::exists(images->filePathFor(url)));
    const int requests = requestsDuring([&] {
        AttachmentTile second(url);
        // ASSERT returns from the lambda alone, so after a failure here the request count below is
        // still checked.
        ASSERT_TRUE(waitUntil([&] { return second.view() == AttachmentTile::View::image; }));
        EXPECT_EQ(second.image().pixelColor(0, 0), QColor(Qt::darkGreen));
    });
    EXPECT_EQ(requests, 0) << "the second tile reads the image from disk";
}

TEST_F(PlatformWidgetsTest, ChangedSourceDropsTheOldAnswer) {
    const QString slow = publishFile("u1/slow.png", pngBytes(Qt::red));
    const QString local = dir.path() + "/local.png";
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes(Qt::cyan));
    f.close();
    // The fault delays the answer but does not replace it: the file still arrives in the end,
    // which the wait for its local copy relies on.
    server->injectFault(dev::Fault{"GET", "slow.png", 0, {}, 300, false, false, -1});
    AttachmentTile tile(slow);
    // Switches the source while the first download is pending. A file on disk is read at once, so
    // its origin can be checked without spinning the event loop.
    tile.setSource(local);
    EXPECT_EQ(tile.imageOrigin(), "file");
    // Let the slow download answer: the tile keeps the newer source's image.
    ASSERT_TRUE(waitUntil([&] { return cache->hasLocalCopy(slow); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(tile.imageOrigin(), "file");
    EXPECT_EQ(tile.image().pixelColor(0, 0), QColor(Qt::cyan));
}

TEST_F(PlatformWidgetsTest, TileRemovedBeforeTheAnswerIsLeftAlone) {
    const QString url = publishFile("u1/late.png", pngBytes(Qt::red));
    server->injectFault(dev::Fault{"GET", "late.png", 0, {}, 100, false, false, -1});
    // Held by pointer so the tile can be destroyed at a chosen moment, with its request still
    // open.
    auto tile = std::make_unique<AttachmentTile>(url);
    tile.reset();
    ASSERT_TRUE(waitUntil([&] { return cache->hasLocalCopy(url); }));
    QCoreApplication::processEvents();  // the tile's own download answers into nothing
    // The copy the removed tile asked for serves the next one.
    AttachmentTile next(url);
    EXPECT_EQ(next.imageOrigin(), "local");
}

// One row of the table below. The name becomes the suffix of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct BoxCase {
    const char* name;
    bool dark;
    const char* source;  // "" = empty, "missing" = a path that does not exist
    bool withFallback;
    // Written as 0xAARRGGBB. QColor::rgb() returns an opaque alpha, so the value has to start with
    // 0xFF to match.
    QRgb fill;
};

// Joins the platform fixture with a test parameter, so each row runs with its own fresh caches and
// theme.
class TileBoxTest : public PlatformWidgetsTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(TileBoxTest, FailedTilesShowTheBrokenBoxOrTheFallback) {
    const BoxCase c = GetParam();
    ThemeService::instance().setMode(c.dark ? ThemeMode::dark : ThemeMode::light);
    const QString source =
        QString::fromLatin1(c.source) == "missing" ? dir.path() + "/nope.jpg" : QString::fromLatin1(c.source);
    AttachmentTile tile(source);
    tile.setBoxSize(64, 48);
    QWidget* fallback = nullptr;
    if (c.withFallback) {
        fallback = new QLabel("no photo");
        // A label does not paint its background by default. Without this the grab would show what
        // lies behind the label instead of the palette colour set below.
        fallback->setAutoFillBackground(true);
        QPalette pal = fallback->palette();
        pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        fallback->setPalette(pal);
        tile.setFallback(fallback);
    }
    tile.resize(64, 48);
    // Holds with no event loop turn in between: an empty source or a missing local path is known
    // to fail at once, so no placeholder comes first.
    EXPECT_EQ(tile.view(), AttachmentTile::View::failed);
    EXPECT_EQ(tile.sizeHint(), QSize(64, 48));
    EXPECT_EQ(pixelAt(tile, QPoint(1, 1)).rgb(), c.fill);
    if (fallback) {
        // isHidden() rather than isVisible(): the tile is never shown, so isVisible() would be
        // false for the fallback even when it is in use.
        EXPECT_FALSE(fallback->isHidden());
    } else {
        // The icon sits in the middle of the box.
        EXPECT_NE(pixelAt(tile, QPoint(32, 24)).rgb(), c.fill);
    }
}

// Covers both ways to fail, an empty source and a missing path, with and without a fallback. The
// last two rows expect the same fill in dark and light, because a fallback covers the themed box;
// 0xFF123456 is the label colour set in the test body.
INSTANTIATE_TEST_SUITE_P(Boxes, TileBoxTest,
                         ::testing::Values(BoxCase{"EmptyDark", true, "", false, 0xFF1E1E1E},
                                           BoxCase{"EmptyLight", false, "", false, 0xFFEEEEEE},
                                           BoxCase{"MissingFileLight", false, "missing", false, 0xFFEEEEEE},
                                           BoxCase{"MissingFileWithFallback", true, "missing", true, 0xFF123456},
                                           BoxCase{"EmptyWithFallback", false, "", true, 0xFF123456}),
                         [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

TEST_F(PlatformWidgetsTest, PlaceholderColoursFollowTheTheme) {
    const QString url = publishFile("u1/wait.png", pngBytes(Qt::red));
    // Keeps the answer away long enough for both passes of the loop to catch their tile in the
    // placeholder state.
    server->injectFault(dev::Fault{"GET", "wait.png", 0, {}, 300, false, false, -1});
    for (const bool dark : {true, false}) {
        ThemeService::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        AttachmentTile tile(url);
        tile.resize(20, 20);
        ASSERT_EQ(tile.view(), AttachmentTile::View::placeholder);
        EXPECT_EQ(pixelAt(tile, QPoint(5, 5)), AttachmentTile::placeholderColor(dark));
    }
    // The loop compares the tile with the class's own function, so these fixed values are what
    // pins the colours. The light one, F5F5F5, differs from the EEEEEE of a failed tile, while in
    // the dark theme both are 1E1E1E.
    EXPECT_EQ(AttachmentTile::placeholderColor(true), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(AttachmentTile::placeholderColor(false), QColor(0xF5, 0xF5, 0xF5));
}

TEST_F(PlatformWidgetsTest, CacheSizeDecodesSmallerButNeverLarger) {
    const QString big = dir.path() + "/big.png";
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes(Qt::red, QSize(400, 200)));
    f.close();
    AttachmentTile tile;
    tile.setCacheSize(QSize(100, 100));
    tile.setSource(big);
    // The 400x200 file is fitted into 100x100 with its shape kept: the factor is the smaller of
    // 100/400 and 100/200, so 0.25, which gives 100x50.
    EXPECT_EQ(tile.image().size(), QSize(100, 50));
    tile.setCacheSize(QSize(1000, 1000));
    // The box would allow a factor of 2.5, but it is capped at 1. Going from 100x50 back to the
    // full 400x200 also shows that the new size starts from the file and not from the reduced
    // image.
    EXPECT_EQ(tile.image().size(), QSize(400, 200));
    tile.setCacheSize(QSize(40, 40));
    EXPECT_EQ(tile.image().size(), QSize(40, 20)) << "a size set after the source decodes again";
}

TEST_F(PlatformWidgetsTest, FitContainShowsTheWholePhotoCoverFillsTheBox) {
    const QString wide = dir.path() + "/wide.png";
    QFile f(wide);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes(Qt::red, QSize(400, 200)));
    f.close();
    QWidget host;
    QPalette pal = host.palette();
    // White comes from the host, so it shows through wherever the tile paints nothing.
    pal.setColor(QPalette::Window, Qt::white);
    host.setPalette(pal);
    host.setAutoFillBackground(true);
    host.resize(100, 100);
    // Declared after its parent, so it is destroyed first and unregisters itself. In the other
    // order the host would try to delete an object on the stack.
    AttachmentTile tile(wide, &host);
    tile.setGeometry(0, 0, 100, 100);
    tile.setFit(AttachmentFit::contain);
    // Contain scales 400x200 down to 100x50, centred at y 25 to 75, so y 10 lies in the upper band
    // and y 50 in the photo.
    EXPECT_EQ(pixelAt(host, QPoint(50, 10)), QColor(Qt::white)) << "contain leaves bands above and below";
    EXPECT_EQ(pixelAt(host, QPoint(50, 50)), QColor(Qt::red));
    tile.setFit(AttachmentFit::cover);
    // Cover scales to 200x100 and cuts the sides, so both the former band and a point near the
    // corner are red.
    EXPECT_EQ(pixelAt(host, QPoint(50, 10)), QColor(Qt::red));
    EXPECT_EQ(pixelAt(host, QPoint(2, 98)), QColor(Qt::red));
}

// ---------------- update-required screen ----------------

UpdateInfo requiredInfo() {
    UpdateInfo info;
    info.currentVersion = "1.4.2";
    info.currentBuild = 57;
    // A later version than 1.4.2 although it sorts before it as text, and its build number is
    // lower than the current one.
    info.minimumVersion = "1.4.10";
    info.minimumBuild = 3;
    info.updateUrl = "https://downloads.quillworth.test/latest";
    return info;
}

TEST_F(PlatformWidgetsTest, UpdateScreenShowsBothVersionsAndOpensTheAddress) {
    UpdateRequiredScreen screen(requiredInfo());
    screen.resize(800, 700);
    screen.show();
    EXPECT_EQ(screen.currentRow()->valueWidget()->text(), "1.4.2");
    // The "latest" row shows the minimum version, the one the user has to reach.
    EXPECT_EQ(screen.latestRow()->valueWidget()->text(), "1.4.10");
    EXPECT_TRUE(screen.latestRow()->highlighted());
    EXPECT_EQ(screen.latestRow()->valueWidget()->palette().color(QPalette::WindowText), QColor(0x25, 0x63, 0xEB));
    EXPECT_EQ(pixelAt(screen, QPoint(2, 2)), QColor(0x0A, 0x0F, 0x1A));

    QTest::mouseClick(screen.updateButton(), Qt::LeftButton);
    // The launch is a coroutine, so the opener's record is read only once the screen reports that
    // it has finished.
    ASSERT_TRUE(waitUntil([&] { return !screen.launching(); }));
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0], QUrl("https://downloads.quillworth.test/latest"));
}

TEST_F(PlatformWidgetsTest, UpdateScreenSecondPressWhileLaunchingDoesNothing) {
    UpdateRequiredScreen screen(requiredInfo());
    Gate gate;
    int launches = 0;
    screen.setLauncher([&](UpdateInfo) -> QCoro::Task<bool> {
        ++launches;
        co_await gate.wait();
        co_return false;  // the desktop refused: nothing shown, the button works again
    });
    screen.resize(600, 600);
    screen.show();
    QTest::mouseClick(screen.updateButton(), Qt::LeftButton);
    EXPECT_TRUE(screen.launching());
    EXPECT_TRUE(screen.updateButton()->loading());
    QTest::mouseClick(screen.updateButton(), Qt::LeftButton);
    // Calls the method past the button, so the screen's own check is tested too and not just a
    // button that ignores presses while loading.
    auto again = screen.launchUpdate();
    EXPECT_EQ(launches, 1);

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !screen.launching(); }));
    EXPECT_FALSE(screen.updateButton()->loading());
    // The first launch has used up the old future. Without closing again the second launch would
    // run straight through the gate.
    gate.close();
    QTest::mouseClick(screen.updateButton(), Qt::LeftButton);
    EXPECT_EQ(launches, 2);
    // Lets the second launch finish while the screen, the gate and the counter it refers to are
    // still alive.
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return !screen.launching(); }));
}

TEST_F(PlatformWidgetsTest, UpdateScreenSwallowsEscapeAndBack) {
    UpdateRequiredScreen screen(requiredInfo());
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Back)}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&screen, &override);
        EXPECT_TRUE(override.isAccepted()) << "no shortcut of the window may take it";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // A key event starts out accepted, so it is ignored first; otherwise the check below would
        // pass even if the screen never touched it.
        press.ignore();
        QCoreApplication::sendEvent(&screen, &press);
        EXPECT_TRUE(press.isAccepted()) << "the key does not travel on to the router";
    }
}

TEST_F(PlatformWidgetsTest, UpdateScreenBackgroundFollowsTheTheme) {
    UpdateRequiredScreen screen(requiredInfo());
    screen.resize(600, 600);
    // The mode changes after the screen was built, so the colour has to follow the theme live and
    // not be read once in the constructor.
    ThemeService::instance().setMode(ThemeMode::light);
    EXPECT_EQ(pixelAt(screen, QPoint(2, 2)), QColor(0xF8, 0xFA, 0xFC));
    ThemeService::instance().setMode(ThemeMode::dark);
    EXPECT_EQ(pixelAt(screen, QPoint(2, 2)), QColor(0x0A, 0x0F, 0x1A));
}

// ---------------- update banner ----------------

// The self-updater over the stand-in with a fake AppImage in a temp folder.
class UpdateBannerTest : public PlatformWidgetsTest {
public:
    // The base runs first because the fake program file goes into its temp folder.
    void SetUp() override {
        PlatformWidgetsTest::SetUp();
        appImage = dir.path() + "/Quillworth.AppImage";
        QFile f(appImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho old\n");
    }
    // The callbacks capture the fixture and read its members when they are called, so a test may
    // change startSucceeds after the service exists. The service has to stay local to the test
    // body, so that it does not outlive them.
    AutoUpdateService::Deps deps() {
        AutoUpdateService::Deps d;
        d.timers = &timers;
        d.appImagePath = [this] { return appImage; };
        d.packageInfo = [] { return PackageInfo{"2.0.5", 3}; };
        d.fetch = [this](QNetworkAccessManager& nam, const QNetworkRequest& req) {
            QNetworkRequest r(req);
            if (req.url().host() == "updates.quillworth.test")
                r.setUrl(QUrl(server->url() + "/storage/v1/object/public/job-files/" + req.url().path().mid(1)));
            return nam.get(r);
        };
        d.publicKeyPem = [this] { return key.publicPem(); };
        d.startDetached = [this](const QString&) { return startSucceeds; };
        // Records the exit code, since a real exit would end the test run.
        d.exitProcess = [this](int code) { exits << code; };
        d.closeDatabase = []() -> QCoro::Task<void> { co_return; };
        return d;
    }
    // Writes the config rows for a version above the installed 2.0.5. The url argument changes
    // only the configured address, not where the file is stored. The checksum is right in both
    // cases, so an unsigned publish fails over its signature alone.
    void publish(bool signedFile,
                 const QString& url = "https://updates.quillworth.test/rel/Quillworth-2.1.0.AppImage") {
        publishFile("rel/Quillworth-2.1.0.AppImage", payload);
        setConfig("LATEST_VERSION_LINUX", "2.1.0");
        setConfig("LATEST_BUILD_LINUX", "7");
        setConfig("AUTO_UPDATE_URL_LINUX", url);
        setConfig("AUTO_UPDATE_SHA256_LINUX", sha256Hex(payload));
        if (signedFile) setConfig("AUTO_UPDATE_SIGNATURE_LINUX", QString::fromLatin1(key.sign(payload).toBase64()));
    }

    QString appImage;
    // 32 times 19 bytes makes 608, while the old program is 19 bytes long, so the file size alone
    // tells whether it was replaced.
    QByteArray payload = QByteArray("#!/bin/sh\necho new\n").repeated(32);
    testing::TestSigningKey key;
    ManualTimerSource timers;
    bool startSucceeds = false;
    QList<int> exits;
};

TEST_F(UpdateBannerTest, HiddenUntilStagedThenOffersTheVersion) {
    publish(true);
    AutoUpdateService svc(deps());
    UpdateReadyBanner banner(&svc);
    QList<UpdateBannerState> seen;
    // Connected after the banner was built. Qt calls slots in the order of connection, so a banner
    // listening to the same signal has already updated when its state is recorded.
    QObject::connect(&svc, &AutoUpdateService::changed, [&] { seen << banner.state(); });
    EXPECT_EQ(banner.state(), UpdateBannerState::hidden);
    // An empty size hint keeps the hidden banner from claiming room in a layout.
    EXPECT_EQ(banner.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(banner.isHidden());

    run(svc.checkAndStage());
    ASSERT_EQ(svc.status(), AutoUpdateStatus::ready) << logLines.join('\n').toStdString();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), UpdateBannerState::hidden) << "no banner while downloading";
    EXPECT_EQ(banner.state(), UpdateBannerState::ready);
    EXPECT_FALSE(banner.isHidden());
    EXPECT_TRUE(banner.message().contains("2.1.0")) << banner.message().toStdString();
    EXPECT_FALSE(banner.action()->busy());
    banner.resize(600, 40);
    EXPECT_EQ(pixelAt(banner, QPoint(2, 2)), QColor(0x25, 0x63, 0xEB));
}

TEST_F(UpdateBannerTest, ActionShowsTheSpinnerAndComesBackWhenApplyFails) {
    publish(true);
    AutoUpdateService svc(deps());
    run(svc.checkAndStage());
    ASSERT_EQ(svc.status(), AutoUpdateStatus::ready);
    // Built only after the update is staged, so it has to take its first state from the service
    // and not from a signal.
    UpdateReadyBanner banner(&svc);
    QList<UpdateBannerState> seen;
    QList<bool> busy;
    QObject::connect(&svc, &AutoUpdateService::changed, [&] {
        seen << banner.state();
        busy << banner.action()->busy();
    });
    startSucceeds = false;  // the new program does not start: stay on this one
    banner.action()->trigger();
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    // The order shows that the spinner came on before the failed start and went off after it. No
    // exit was asked for, so the running program stays.
    EXPECT_EQ(seen, (QList<UpdateBannerState>{UpdateBannerState::applying, UpdateBannerState::ready}));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_TRUE(exits.isEmpty());
}

TEST_F(UpdateBannerTest, WhileApplyingTheActionDoesNothing) {
    AutoUpdateService svc(deps());
    UpdateReadyBanner banner(&svc);
    // Puts the service straight into the applying state, with nothing published, so a press that
    // got through would have to show up as a changed status or an exit.
    svc.setStateForTesting(AutoUpdateStatus::applying, dir.path() + "/.x.part", "2.1.0");
    EXPECT_EQ(banner.state(), UpdateBannerState::applying);
    EXPECT_TRUE(banner.action()->busy());
    banner.action()->trigger();
    QTest::keyClick(banner.action(), Qt::Key_Return);
    EXPECT_EQ(svc.status(), AutoUpdateStatus::applying);
    EXPECT_TRUE(exits.isEmpty());
}

TEST_F(UpdateBannerTest, UnsignedFileOffersOnlyTheManualDownload) {
    publish(false);
    AutoUpdateService svc(deps());
    UpdateReadyBanner banner(&svc);
    run(svc.checkAndStage());
    ASSERT_EQ(svc.status(), AutoUpdateStatus::failed);
    EXPECT_EQ(banner.state(), UpdateBannerState::manualDownload);
    EXPECT_EQ(QFile(appImage).size(), QByteArray("#!/bin/sh\necho old\n").size()) << "nothing replaced";
    banner.action()->trigger();
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0].toString(), "https://updates.quillworth.test/rel/Quillworth-2.1.0.AppImage");
}

TEST_F(UpdateBannerTest, PlainHttpAddressShowsNothing) {
    // Signature and checksum are valid and only the scheme differs. Unlike the unsigned file, this
    // one does not even get the manual download offer.
    publish(true, "http://updates.quillworth.test/rel/Quillworth-2.1.0.AppImage");
    AutoUpdateService svc(deps());
    UpdateReadyBanner banner(&svc);
    run(svc.checkAndStage());
    EXPECT_EQ(svc.status(), AutoUpdateStatus::failed);
    EXPECT_EQ(banner.state(), UpdateBannerState::hidden);
}

// ---------------- photo viewer ----------------

QString writePng(const QString& path, QColor color) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pngBytes(color, QSize(40, 30)));
    return path;
}

TEST_F(PlatformWidgetsTest, SavePressedTwiceQuicklySavesOnce) {
    Gate gate;
    int loads = 0;
    // Takes the place of the download and stops at the gate, so the save stays in progress while
    // the test presses again. It refers to locals of this test; TearDown removes it.
    PhotoViewerDialog::setBytesLoaderForTesting([&](QString) -> QCoro::Task<std::optional<QByteArray>> {
        ++loads;
        co_await gate.wait();
        co_return pngBytes(Qt::red);
    });
    dialog.answer = dir.path() + "/out.jpg";
    QWidget window;
    window.resize(800, 600);
    auto* viewer =
        PhotoViewerDialog::open(&window, {{"https://files.quillworth.test/o/job-files/u/abc__scan"}, 0, {}, {}});
    QSignalSpy finished(viewer, &PhotoViewerDialog::saveFinished);

    QTest::mouseClick(viewer->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(viewer->saving());
    EXPECT_EQ(viewer->saveButton()->findChild<FocusGlowIcon*>()->icon(), "hourglass_empty");
    QTest::mouseClick(viewer->saveButton(), Qt::LeftButton);
    EXPECT_EQ(loads, 1);

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished[0][0].value<FileExportResult>(), FileExportResult::saved);
    ASSERT_EQ(dialog.asked.size(), 1);
    // The stored name abc__scan loses everything up to the double underscore, and as it has no
    // extension, jpg is added.
    EXPECT_EQ(dialog.asked[0].proposedName, "scan.jpg");
    EXPECT_FALSE(viewer->saving());
    EXPECT_EQ(viewer->saveButton()->findChild<FocusGlowIcon*>()->icon(), "download");
    QFile out(dir.path() + "/out.jpg");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), pngBytes(Qt::red));
}

// Pixels of the button's inner disc (inside its focus ring) that read as the brand blue.
int bluishPixels(QWidget* button) {
    const QImage shot = button->grab().toImage();
    const QPointF c(shot.width() / 2.0, shot.height() / 2.0);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // Measures from the middle of each pixel, hence the 0.5, and skips what lies more than
            // 12 pixels from the centre, where the focus ring would be counted too.
            if (QLineF(c, QPointF(x + 0.5, y + 0.5)).length() > 12) continue;
            const QColor px = shot.pixelColor(x, y);
            // Greys, black and white have equal channels and never pass. The brand blue 2563EB
            // does: 235 is well above 37 + 40.
            if (px.blue() > px.red() + 40) ++n;
        }
    return n;
}

// The viewer's round buttons: their icon turns blue with a halo while the button holds
// keyboard focus, and not when the focus came from a pointer press.
TEST_F(PlatformWidgetsTest, ViewerButtonIconsGlowOnlyUnderKeyboardFocus) {
    test::AnimClock clock;
    QWidget window;
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* viewer = PhotoViewerDialog::open(&window, {{dir.path() + "/photo.png"}, 0, {}, {}});
    QWidget* save = viewer->saveButton();
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
    save->setFocus(Qt::MouseFocusReason);
    // Some platforms run tests without real window focus. The glow depends on it, so the test is
    // skipped there and not failed.
    if (!save->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    clock.advance(200);
    EXPECT_EQ(bluishPixels(save), 0) << "a pointer focus: black icon on white";

    // The focus stays where it is and only the input mode changes, so the glow has to react to the
    // mode by itself.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    clock.advance(200);
    EXPECT_GT(bluishPixels(save), 20) << "keyboard focus: blue icon and halo";
    EXPECT_EQ(bluishPixels(viewer->closeButton()), 0) << "only the focused button glows";

    viewer->closeButton()->setFocus(Qt::TabFocusReason);
    clock.advance(200);
    EXPECT_EQ(bluishPixels(save), 0);
    EXPECT_GT(bluishPixels(viewer->closeButton()), 20);
    // The highlight mode is shared by the whole process, so it is put back for the tests that
    // follow.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
}

TEST_F(PlatformWidgetsTest, SaveOfAStoredPhotoDownloadsItAndNamesItFromTheUrl) {
    const QByteArray photo = pngBytes(Qt::magenta);
    const QString url = publishFile("u1/1699999999__front_door.png", photo);
    dialog.answer = dir.path() + "/saved.png";
    QWidget window;
    window.resize(800, 600);
    auto* viewer = PhotoViewerDialog::open(&window, {{url}, 0, {}, {}});
    QSignalSpy finished(viewer, &PhotoViewerDialog::saveFinished);
    run(viewer->save());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].value<FileExportResult>(), FileExportResult::saved);
    ASSERT_EQ(dialog.asked.size(), 1);
    // Only the part up to the double underscore is dropped; the single one in front_door stays.
    EXPECT_EQ(dialog.asked[0].proposedName, "front_door.png");
    QFile out(dir.path() + "/saved.png");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The downloaded bytes are written as they came, without encoding the image again.
    EXPECT_EQ(out.readAll(), photo);
}

TEST_F(PlatformWidgetsTest, SaveOfAMissingPhotoFailsAndCancelSaysNothing) {
    QWidget window;
    window.resize(800, 600);
    auto* viewer = PhotoViewerDialog::open(&window, {{dir.path() + "/nowhere.png"}, 0, {}, "Nowhere"});
    QSignalSpy finished(viewer, &PhotoViewerDialog::saveFinished);
    run(viewer->save());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].value<FileExportResult>(), FileExportResult::failed);
    EXPECT_TRUE(dialog.asked.isEmpty()) << "no bytes: no dialog";

    // No source address at all: the viewer works from the bytes it is given, so the save gets as
    // far as the dialog.
    auto* withBytes = PhotoViewerDialog::open(&window, {{}, 0, pngBytes(Qt::blue), "Scan.PNG"});
    QSignalSpy finished2(withBytes, &PhotoViewerDialog::saveFinished);
    dialog.answer.reset();  // the user cancels
    run(withBytes->save());
    ASSERT_EQ(finished2.count(), 1);
    EXPECT_EQ(finished2[0][0].value<FileExportResult>(), FileExportResult::cancelled);
    // The count covers both viewers. It is 1 because the first one failed before it asked.
    ASSERT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(dialog.asked[0].proposedName, "Scan.PNG");
    // The proposed name keeps its capitals, while the extension handed to the dialog is in lower
    // case.
    EXPECT_EQ(dialog.asked[0].extension, "png");
}

TEST_F(PlatformWidgetsTest, SaveOfAPhotoAboveTheDownloadBoundIsRefusedAndSaysWhy) {
    // One byte over the limit, the smallest size that has to be refused. The server lambda copies
    // the number because it runs later, when the request comes in.
    const qint64 size = kMaxAttachmentDownloadBytes + 1;
    testing::RawHttpServer raw([size](QTcpSocket& s) {
        testing::RawHttpServer::send(s, "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n",
                                     QByteArray(size, 'x'), false);
    });
    dialog.answer = dir.path() + "/saved.png";
    QWidget window;
    window.resize(800, 600);
    auto* viewer = PhotoViewerDialog::open(&window, {{raw.url("/o/job-files/u1/huge.png")}, 0, {}, {}});
    QSignalSpy finished(viewer, &PhotoViewerDialog::saveFinished);
    run(viewer->save());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].value<FileExportResult>(), FileExportResult::failed);
    EXPECT_TRUE(dialog.asked.isEmpty()) << "nothing to save";
    // The user is told the limit, 50 MB, and not the size of the file.
    EXPECT_EQ(test::shownToast(), translate(QStringLiteral("attachments.too_large_to_download"),
                                            {{QStringLiteral("mb"), QStringLiteral("50")}}));
    EXPECT_FALSE(viewer->saving());
}

TEST_F(PlatformWidgetsTest, ViewerStepsThroughPhotosAndZoomStaysInBounds) {
    const QStringList photos = {writePng(dir.path() + "/a.png", Qt::red), writePng(dir.path() + "/b.png", Qt::green),
                                writePng(dir.path() + "/c.png", Qt::blue)};
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* viewer = PhotoViewerDialog::open(&window, {photos, 1, {}, {}});
    // The viewer has to fill the window first; the fitted size checked further down depends on it.
    ASSERT_TRUE(waitUntil([&] { return viewer->geometry() == window.rect(); }));
    EXPECT_EQ(viewer->count(), 3);
    EXPECT_EQ(viewer->tile()->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(viewer->previousButton()->isHidden());
    EXPECT_FALSE(viewer->nextButton()->isHidden());

    QTest::keyClick(viewer, Qt::Key_Right);
    EXPECT_EQ(viewer->index(), 2);
    EXPECT_TRUE(viewer->nextButton()->isHidden());
    EXPECT_EQ(viewer->currentFileName(), "c.png");
    viewer->showNext();
    EXPECT_EQ(viewer->index(), 2) << "no step past the last photo";
    QTest::mouseClick(viewer->previousButton(), Qt::LeftButton);
    EXPECT_EQ(viewer->index(), 1);

    // Fitted whole inside the screen (contain) at scale 1.
    const QRectF fitted = viewer->view()->contentRect();
    // The 40x30 photo and the 800x600 window are both 4:3, so a factor of 20 fills the view
    // exactly on both sides.
    EXPECT_DOUBLE_EQ(fitted.width(), 800.0);
    EXPECT_DOUBLE_EQ(fitted.height(), 600.0);
    viewer->view()->zoomBy(100);
    // Both zoom calls overshoot on purpose: 100 times ends at the upper bound, and a
    // ten-thousandth of that ends at the lower one.
    EXPECT_DOUBLE_EQ(viewer->view()->scale(), ZoomPanView::kMaxScale);
    viewer->view()->zoomBy(0.0001);
    EXPECT_DOUBLE_EQ(viewer->view()->scale(), ZoomPanView::kMinScale);
    QTest::keyClick(viewer, Qt::Key_0);
    EXPECT_DOUBLE_EQ(viewer->view()->scale(), 1.0);

    QPointer<PhotoViewerDialog> guard(viewer);
    QTest::keyClick(viewer, Qt::Key_Escape);
    // The closed flag is set at once, but the object is deleted later from the event loop. That is
    // why the viewer can still be read here, and why the guard has to be waited for.
    EXPECT_TRUE(viewer->closed());
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

TEST_F(PlatformWidgetsTest, TapBesideThePhotoClosesTheViewer) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* viewer =
        PhotoViewerDialog::open(&window, {{writePng(dir.path() + "/wide.png", Qt::red)}, 0, {}, {}});  // 40x30
    ASSERT_TRUE(waitUntil([&] { return viewer->geometry() == window.rect(); }));
    // At scale 1 the 4:3 photo covers the whole 800x600 view. Once it is smaller, the corner point
    // (5, 5) is backdrop while the centre (400, 300) is still photo.
    viewer->view()->zoomBy(0.5);  // now there is backdrop around the photo
    QTest::mouseClick(viewer->view(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(viewer->closed()) << "a tap on the photo keeps it open";
    QTest::mouseClick(viewer->view(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(viewer->closed());
}

}  // namespace
}  // namespace qw
