/*
 * Checks how drawn strokes become a PNG, first on a bare controller and then through the dialog
 * around it. The controller tests feed in points directly and decode the exported bytes. The
 * dialog tests send mouse events to the pad, read the points that arrive in the dialog's
 * controller, and follow the save or close through a shared outcome object. The fixture's open has
 * to run first, because it fills that outcome and returns the dialog to act on.
 */
#include <QImage>
#include <QPointer>
#include <QTest>

#include "ui/app_button.h"
#include "ui/signature_pad.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using Stroke = QList<QPointF>;

// Ink may be any grey below 60, while paper has to be exact white. A blended edge pixel can fail
// both tests, so sample points belong well inside or well outside the ink.
bool isInk(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 60; }
bool isPaper(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); }

// The stored image, read back from its PNG bytes: its size is the ink's box plus 3 px all
// round, ink lands where it was drawn, and separate strokes stay separate.
TEST(SignatureExport, CroppedPngOfTheInk) {
    struct Pixel {
        int x, y;
        bool ink;
    };
    // Pixels are in the cropped image's coordinates: the drawn point minus the box's top left,
    // plus 3. The segment's middle (110, 35) becomes (110 - 10 + 3, 35 - 10 + 3) = (103, 28).
    struct Case {
        const char* name;
        QList<Stroke> strokes;
        QSize size;
        QList<Pixel> pixels;
    };
    // Each size is the spread of the points plus 6. The fractional stroke spans 10.4 px, which
    // gives 16.4 and is stored as 16.
    const std::vector<Case> cases = {
        // A tap is a round dot of the pen width, centred in a 6 x 6 image.
        {"tap", {{{100, 40}}}, {6, 6}, {{2, 2, true}, {3, 3, true}, {2, 3, true}, {0, 0, false}, {5, 5, false}}},
        {"segment",
         {{{10, 10}, {210, 60}}},
         {206, 56},
         {{3, 3, true}, {103, 28, true}, {202, 52, true}, {3, 52, false}, {202, 3, false}}},
        // Two taps are two dots, not a line between them.
        {"two taps", {{{10, 10}}, {{30, 10}}}, {26, 6}, {{3, 3, true}, {23, 3, true}, {13, 3, false}}},
        {"one stroke through both", {{{10, 10}, {30, 10}}}, {26, 6}, {{13, 3, true}}},
        // Sizes are truncated to whole pixels.
        {"fractional", {{{0.5, 0.5}, {10.9, 0.5}}}, {16, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignatureController controller;
        // Every stroke in the table needs at least one point, because first() must not be called
        // on an empty list. A tap has just that one, so the inner loop does not run for it.
        for (const Stroke& s : c.strokes) {
            controller.beginStroke(s.first(), 0.2);  // a light pen still draws the full width
            for (qsizetype i = 1; i < s.size(); ++i) controller.extendStroke(s[i], 0.2);
        }
        const std::optional<QByteArray> png = controller.toPngBytes();
        ASSERT_TRUE(png);
        const QImage img = QImage::fromData(*png, "PNG");
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), c.size);
        for (const Pixel& px : c.pixels) {
            SCOPED_TRACE(testing::Message() << px.x << "," << px.y);
            if (px.ink)
                EXPECT_TRUE(isInk(img, px.x, px.y));
            else
                EXPECT_TRUE(isPaper(img, px.x, px.y));
        }
    }
}

TEST(SignatureExport, NothingWithoutInkAndClearDropsEverything) {
    SignatureController controller;
    EXPECT_FALSE(controller.toPngBytes());
    controller.extendStroke({5, 5});  // a move without a stroke start is no ink
    EXPECT_TRUE(controller.isEmpty());
    int changes = 0;
    // Connected after the stray move, so the count starts with the real stroke.
    QObject::connect(&controller, &SignatureController::changed, [&] { ++changes; });
    controller.beginStroke({5, 5});
    controller.extendStroke({9, 9});
    controller.clear();
    // One signal each for the start, the move and the clear.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(controller.isEmpty());
    EXPECT_FALSE(controller.toImage());
}

class SignaturePadDialogTest : public test::UiFixture {
public:
    // The count is checked with EXPECT, so a missing dialog gives a null return instead of ending
    // the test; callers must ASSERT the pointer. The clock moves on 200 ms before the dialog is
    // handed back.
    SignaturePadDialog* open() {
        result = test::track(showSignaturePad(window.get()));
        const auto dialogs = host->entriesOf<SignaturePadDialog>();
        EXPECT_EQ(dialogs.size(), 1);
        clock->advance(200);
        return dialogs.isEmpty() ? nullptr : dialogs.first();
    }
    // Points are in the pad's own coordinates. The release repeats the last point, and a stroke of
    // one point is a plain press and release.
    void drawOn(SignaturePad* pad, const Stroke& stroke) {
        test::mousePress(pad, stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i) {
            // In Qt a move names no button of its own; the held left button goes in the buttons
            // argument, and that is what makes this a drag and not a hover.
            QMouseEvent move(QEvent::MouseMove, stroke[i], pad->mapToGlobal(stroke[i]), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(pad, &move);
        }
        test::mouseRelease(pad, stroke.last());
    }
    // Filled by open. A closed dialog is told from a waiting one by done, since value is empty in
    // both cases.
    std::shared_ptr<test::Outcome<std::optional<QByteArray>>> result;
};

TEST_F(SignaturePadDialogTest, InkEnablesTheButtonsAndHidesTheSignLine) {
    SignaturePadDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->signLine()->isVisible());
    EXPECT_FALSE(dialog->clearButton()->isActive());
    EXPECT_FALSE(dialog->saveButton()->isActive());

    drawOn(dialog->pad(), {{20, 20}, {60, 40}, {90, 30}});
    // One press and two moves make three points; the release adds none.
    ASSERT_EQ(dialog->controller()->points().size(), 3);
    EXPECT_TRUE(dialog->controller()->points()[0].strokeStart);
    EXPECT_FALSE(dialog->controller()->points()[2].strokeStart);
    EXPECT_FALSE(dialog->signLine()->isVisible());
    EXPECT_TRUE(dialog->clearButton()->isActive());
    EXPECT_TRUE(dialog->saveButton()->isActive());

    // A move after the release draws nothing.
    QMouseEvent hoverMove(QEvent::MouseMove, QPointF(5, 5), dialog->pad()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog->pad(), &hoverMove);
    EXPECT_EQ(dialog->controller()->points().size(), 3);

    test::mouseClick(dialog->clearButton());
    EXPECT_TRUE(dialog->controller()->isEmpty());
    EXPECT_TRUE(dialog->signLine()->isVisible());
    EXPECT_FALSE(dialog->saveButton()->isActive());
    // A press outside the dialog does not close it.
    test::mouseClick(dialog, QPointF(2, 2));
    EXPECT_FALSE(result->done);
}

TEST_F(SignaturePadDialogTest, TwoQuickSavesExportOnce) {
    SignaturePadDialog* dialog = open();
    ASSERT_TRUE(dialog);
    drawOn(dialog->pad(), {{100, 40}});
    const std::optional<QByteArray> expected = dialog->controller()->toPngBytes();
    ASSERT_TRUE(expected);
    test::mouseClick(dialog->saveButton());
    EXPECT_TRUE(dialog->saving());
    EXPECT_TRUE(dialog->saveButton()->loading());
    // Called directly and not by a second click, so the button's loading state cannot be what
    // holds back a second export.
    dialog->save();
    EXPECT_EQ(dialog->exportsStarted(), 1);
    // Waits in real time for up to 5 s while events are processed; the test clock is not moved
    // here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
    ASSERT_TRUE(result->value);
    EXPECT_EQ(*result->value, *expected);
    EXPECT_EQ(QImage::fromData(*result->value, "PNG").size(), QSize(6, 6));
}

// The dialog stores the controller's own rendering of the ink, pixel for pixel, and an empty pad
// gives nothing to store.
TEST_F(SignaturePadDialogTest, SaveStoresThePadsRendering) {
    SignaturePadDialog* dialog = open();
    ASSERT_TRUE(dialog);
    dialog->save();
    EXPECT_EQ(dialog->exportsStarted(), 0);
    EXPECT_FALSE(dialog->saving());
    EXPECT_FALSE(result->done) << "nothing drawn, nothing saved, still open";

    drawOn(dialog->pad(), {{20, 20}, {60, 40}, {90, 30}});
    drawOn(dialog->pad(), {{40, 70}});
    const std::optional<QImage> rendered = dialog->controller()->toImage();
    ASSERT_TRUE(rendered);
    // The ink of both strokes spans x 20 to 90 and y 20 to 70, so 70 + 6 by 50 + 6.
    EXPECT_EQ(rendered->size(), QSize(76, 56));
    test::mouseClick(dialog->saveButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
    ASSERT_TRUE(result->value);
    const QImage stored = QImage::fromData(*result->value, "PNG");
    ASSERT_EQ(stored.size(), rendered->size());
    // QImage's comparison also looks at the pixel format, and a decoded PNG may have another one
    // than the rendering, so both are brought to RGB32 first.
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), rendered->convertToFormat(QImage::Format_RGB32));
    // The tap at (40, 70) lies at (40 - 20 + 3, 70 - 20 + 3) = (23, 53).
    EXPECT_TRUE(isInk(stored, 23, 53)) << "the tap's dot is in it";
}

TEST_F(SignaturePadDialogTest, CloseGivesNoSignature) {
    SignaturePadDialog* dialog = open();
    ASSERT_TRUE(dialog);
    drawOn(dialog->pad(), {{10, 10}, {50, 50}});
    test::mouseClick(dialog->closeButton());
    clock->settle();
    ASSERT_TRUE(result->done);
    EXPECT_FALSE(result->value);
    // Deferred deletions are carried out before the host is asked, or a closed dialog could still
    // be listed.
    test::AnimClock::flushDeletes();
    EXPECT_TRUE(host->entriesOf<SignaturePadDialog>().isEmpty());
}

TEST_F(SignaturePadDialogTest, ContentIsAShareOfTheWindow) {
    struct Case {
        QSize window;
        QSize content;
    };
    // Height is 80 % of the window. Width is 72 % at 1000 px and 94 % at 600 px. At 300 px, 94 %
    // would be 282, but 300 - 2 x 16 = 268 is smaller and wins. An empty window gives 0, not -32.
    const std::vector<Case> cases = {
        {{1000, 800}, {720, 640}},
        {{600, 500}, {564, 400}},
        {{300, 200}, {268, 160}},  // never closer than 16 px to an edge
        {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        EXPECT_EQ(SignaturePadDialog::contentSize(c.window), c.content);
    }
    window->resize(1000, 800);
    SignaturePadDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // Centred: (1000 - 720) / 2 = 140 and (800 - 640) / 2 = 80.
    EXPECT_EQ(dialog->panel()->geometry(), QRect(140, 80, 720, 640));
    // The open panel has to follow a resize, not keep the size it was opened with.
    window->resize(600, 800);
    clock->settle();
    EXPECT_EQ(dialog->panel()->width(), 564);
}

}  // namespace
}  // namespace qw
