// The background offer for a picked product photo: which photos are offered, what comes
// back for each answer, and the whole road over the real engine with the tiny models.
#include "platform/cutout/cutout_fixture.h"
#include "support/await_task.h"
#include "support/wait_until.h"
#include "ui/app_router.h"
#include "ui/overlay_host.h"
#include "ui/photos/cutout_editor_screen.h"
#include "ui/photos/cutout_offer.h"
#include "ui/photos/photo_compressor.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::waitUntil;

// Records which steps ran; each answers as the case says.
struct ScriptedSteps {
    bool available = true;
    bool transparent = false;
    // True is yes, false is no, and an empty value means the question was dismissed.
    std::optional<bool> answer = true;
    std::optional<QByteArray> edited = QByteArray("edited");
    std::function<void()> whileAsking;
    QStringList ran;

    void install() {
        // The lambdas stored here capture `this`, so the object must stay alive and in place until
        // the offer has ended. They stay installed until the next install() or TearDown replaces
        // them.
        CutoutOfferSteps& s = CutoutOfferSteps::current();
        s.isAvailable = [this]() -> QCoro::Task<bool> {
            ran << QStringLiteral("available");
            co_return available;
        };
        s.hasTransparency = [this](QByteArray) -> QCoro::Task<bool> {
            ran << QStringLiteral("transparency");
            co_return transparent;
        };
        // Unlike the other steps this is a plain call with no task to wait for; its place in `ran`
        // shows that warming starts before the question.
        s.warmUp = [this] { ran << QStringLiteral("warmUp"); };
        s.ask = [this](QWidget*, QByteArray) -> QCoro::Task<std::optional<bool>> {
            ran << QStringLiteral("ask");
            // Runs after "ask" is recorded and before the answer is given, so a case can change
            // the world while the offer is waiting.
            if (whileAsking) whileAsking();
            co_return answer;
        };
        s.openEditor = [this](QWidget*, QByteArray) -> QCoro::Task<std::optional<QByteArray>> {
            ran << QStringLiteral("editor");
            co_return edited;
        };
    }
};

class CutoutOfferTest : public ::testing::Test {
protected:
    // Steps and facade outlive a single test. TearDown also runs after a failed ASSERT, so neither
    // scripted lambdas nor a pointer to a test's local engine reaches the next test.
    void TearDown() override {
        CutoutOfferSteps::current() = CutoutOfferSteps::standard();
        setCutoutFacade(nullptr);
    }
};

TEST_F(CutoutOfferTest, OffersOnlyWhatCanBeCutAndGivesBackWhatTheAnswerMeans) {
    const QByteArray photo("jpeg bytes");
    const struct {
        const char* name;
        bool available;
        bool transparent;
        std::optional<bool> answer;
        bool closeWhileAsking;
        // The photo itself means "use it unchanged"; an empty value means there is nothing to hand
        // back, because the screen is gone.
        std::optional<QByteArray> result;
        QStringList ran;
    } cases[] = {
        {"no engine: unchanged, not asked", false, false, true, false, photo, {"available"}},
        {"already transparent: unchanged, not asked", true, true, true, false, photo, {"available", "transparency"}},
        {"no: unchanged, the model warmed all the same",
         true,
         false,
         false,
         false,
         photo,
         {"available", "transparency", "warmUp", "ask"}},
        {"dismissed: unchanged",
         true,
         false,
         std::nullopt,
         false,
         photo,
         {"available", "transparency", "warmUp", "ask"}},
        {"yes: the editor's result",
         true,
         false,
         true,
         false,
         QByteArray("edited"),
         {"available", "transparency", "warmUp", "ask", "editor"}},
        {"yes after the screen closed: nothing",
         true,
         false,
         true,
         true,
         std::nullopt,
         {"available", "transparency", "warmUp", "ask"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by a unique_ptr so that a case can destroy the screen in the middle of the offer.
        auto screen = std::make_unique<QWidget>();
        ScriptedSteps steps;
        steps.available = c.available;
        steps.transparent = c.transparent;
        steps.answer = c.answer;
        // Deletes the parent widget while the question is open. Although the answer is yes, the
        // offer must then give nothing and must not reach the editor.
        if (c.closeWhileAsking) steps.whileAsking = [&] { screen.reset(); };
        steps.install();
        const std::optional<QByteArray> out = test::await(offerBackgroundCutout(screen.get(), photo));
        EXPECT_EQ(out, c.result);
        EXPECT_EQ(steps.ran, c.ran);
    }
}

TEST_F(CutoutOfferTest, TheTransparencyStepTellsJpegsAndOpaquePngsFromTransparentOnes) {
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::white);
    // A single pixel one level below opaque is the smallest transparency there can be. The opaque
    // image uses the same ARGB32 format, so having an alpha channel is not enough to count.
    clear.setPixelColor(3, 3, QColor(255, 255, 255, 254));
    QImage opaque(8, 8, QImage::Format_ARGB32);
    opaque.fill(Qt::white);
    const CutoutOfferSteps standard = CutoutOfferSteps::standard();
    EXPECT_TRUE(test::await(standard.hasTransparency(test::encodeImage(clear))));
    EXPECT_FALSE(test::await(standard.hasTransparency(test::encodeImage(opaque))));
    EXPECT_FALSE(test::await(standard.hasTransparency(test::encodeImage(opaque, "JPG", 90))));
}

TEST_F(CutoutOfferTest, ThePreviewFitsInsideItsBoxOrStaysEmpty) {
    const struct {
        QSize photo;
        // The box is 240 x 160 and the tighter side decides: 4000 x 3000 is bound by height, 160 *
        // 4 / 3 = 213, and 1000 x 200 by width, 240 / 5 = 48. The 100 x 50 photo is enlarged to
        // fit.
        QSize shown;
    } cases[] = {{{4000, 3000}, {213, 160}}, {{1000, 200}, {240, 48}}, {{100, 50}, {240, 120}}};
    for (const auto& c : cases) {
        QImage image(c.photo, QImage::Format_RGB32);
        image.fill(Qt::red);
        std::unique_ptr<QWidget> preview(cutoutPreview(test::encodeImage(image, "JPG", 80)));
        EXPECT_EQ(preview->size(), c.shown);
    }
    std::unique_ptr<QWidget> broken(cutoutPreview(QByteArray("not an image")));
    // Unreadable bytes still give a widget, only one without size, so a caller need not handle
    // null.
    EXPECT_EQ(broken->size(), QSize(0, 0));
}

// Offer, editor and Done over the real runtime and the tiny models: a JPEG comes back as
// a transparent PNG that the attachment compression keeps as PNG.
TEST_F(CutoutOfferTest, WithTheTinyModelsOfferEditorAndDoneGiveATransparentPngThatStaysPng) {
    QW_REQUIRE_RUNTIME();
    // `cutout` is built on `worker`, so the worker is declared first and destroyed last.
    CutoutWorker worker(test::tinyPaths());
    SubjectCutout cutout(worker);
    setCutoutFacade(&cutout);
    // Only the question is replaced, since it would wait for a person; the other steps run as they
    // are.
    CutoutOfferSteps::current().ask = [](QWidget*, QByteArray) -> QCoro::Task<std::optional<bool>> { co_return true; };

    QWidget window;
    window.resize(1200, 800);
    OverlayHost::install(&window);
    auto* stack = new QStackedWidget(&window);
    stack->resize(window.size());
    AppRouter router(stack);
    router.addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QWidget; });
    router.go(QStringLiteral("/"));
    // The key holds a plain pointer to this local router, so it is set back to null once the
    // outcome is in.
    rootNavigatorKey().router = &router;
    window.show();

    const QByteArray jpeg = test::encodeImage(test::redBands(240, 160, {255, 0}), "JPG", 92);
    // The outer optional tells whether the offer has ended, the inner one whether it gave a photo;
    // hence the double dereference below.
    std::optional<std::optional<QByteArray>> outcome;
    auto offering = [&]() -> QCoro::Task<void> {
        auto task = offerBackgroundCutout(router.currentPage(), jpeg);
        outcome = co_await std::move(task);
    };
    // Not awaited here: the offer ends only after done() is called further down, so waiting at
    // this point would block the test.
    auto running = offering();
    CutoutEditorScreen* editor = nullptr;
    // Being the current page is not enough, as the canvas may come later, and the checks below use
    // it. For any other page qobject_cast gives null and the wait goes on.
    ASSERT_TRUE(waitUntil([&] {
        editor = qobject_cast<CutoutEditorScreen*>(router.currentPage());
        return editor && editor->canvas();
    }));
    EXPECT_TRUE(router.isFullscreenDialog(editor));
    // Shows that the model's mask was used; without one the canvas would start from the whole
    // photo.
    EXPECT_TRUE(editor->canvas()->hadMask());
    editor->done();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    rootNavigatorKey().router = nullptr;
    ASSERT_TRUE(*outcome);
    const QByteArray png = **outcome;
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage cut = QImage::fromData(png, "PNG");
    EXPECT_TRUE(imageHasTransparency(cut));
    EXPECT_LT(cut.width(), 240) << "cropped to the red half and its margin";

    const PhotoCompression kept = test::await(PhotoCompressor::compressWithProgress(&window, {png}, 1200, 85));
    ASSERT_EQ(kept.images.size(), 1);
    // JPEG has no alpha channel, so the format and the transparency are both checked after
    // compression.
    EXPECT_TRUE(kept.images[0].startsWith("\x89PNG"));
    EXPECT_TRUE(imageHasTransparency(QImage::fromData(kept.images[0], "PNG")));
    // The editor's release and the offer's warm-up are done before the engine goes.
    EXPECT_TRUE(waitUntil([&] { return worker.pendingCount() == 0; }));
}

}  // namespace
}  // namespace qw
