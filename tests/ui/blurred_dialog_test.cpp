// The dialog host of the command overlay: what it completes with for each way out, its 180 ms
// fade and grow, and the barrier's tint per theme.
#include "ui/blurred_dialog.h"
#include "ui/bottom_sheet.h"

#include "ui_test_support.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

namespace qw {
namespace {

class BlurredDialogTest : public test::UiFixture {
public:
    // Opens a 300 x 200 page; `close` is kept so the test can end it as the page would.
    // What done() reported, counted, as the overlay's callers read it.
    std::shared_ptr<test::Outcome<std::optional<QVariant>>> open() {
        auto out = std::make_shared<test::Outcome<std::optional<QVariant>>>();
        route = showBlurredDialog(
            window.get(),
            [this](DialogClose c) {
                close = std::move(c);
                auto* page = new QWidget;
                page->setObjectName("sparkPage");
                page->setFixedSize(300, 200);
                return page;
            },
            sparkDialogTransition, "Spark", sparkBarrierColor(true));
        if (route)
            QObject::connect(route, &BlurredDialogRoute::done, route, [out, r = route.data()] {
                EXPECT_FALSE(out->done) << "done is reported once";
                out->value = r->result();
                out->done = true;
            });
        return out;
    }
    DialogClose close;
    QPointer<BlurredDialogRoute> route;
};

TEST_F(BlurredDialogTest, EachWayOutCompletesOnceWithItsResult) {
    const struct {
        const char* name;
        std::function<void(BlurredDialogTest&)> leave;
        std::optional<QVariant> result;
    } cases[] = {
        {"picked", [](BlurredDialogTest& t) { t.close(QVariant(42)); }, QVariant(42)},
        {"barrier tap", [](BlurredDialogTest& t) { test::mouseClick(t.route, QPointF(10, 10)); }, std::nullopt},
        {"escape", [](BlurredDialogTest& t) { test::keyPress(t.route, Qt::Key_Escape); }, std::nullopt},
        {"page closed itself", [](BlurredDialogTest& t) { delete t.route->page(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        auto out = open();
        ASSERT_TRUE(route) << c.name;
        clock->advance(100);
        EXPECT_FALSE(route->page()->isVisible()) << c.name << ": the picture stands in while it comes in";
        clock->advance(100);
        EXPECT_TRUE(route->page()->isVisible()) << c.name;
        EXPECT_EQ(route->page()->geometry().center(), route->rect().center()) << c.name;
        // A tap on the page itself does not close it.
        test::mouseClick(route, QPointF(route->rect().center()));
        c.leave(*this);
        clock->advance(100);
        EXPECT_FALSE(out->done) << c.name << ": still on its way out";
        clock->advance(100);
        clock->flushDeletes();
        ASSERT_TRUE(out->done) << c.name;
        EXPECT_EQ(out->value, c.result) << c.name;
        EXPECT_TRUE(route.isNull()) << c.name;
        EXPECT_TRUE(host->entriesOf<BlurredDialogRoute>().isEmpty()) << c.name;
    }
}

TEST(BlurredDialogLook, BarrierTintAndTheFadeAndGrow) {
    EXPECT_NEAR(sparkBarrierColor(true).alphaF(), 0.62, 0.01);
    EXPECT_NEAR(sparkBarrierColor(false).alphaF(), 0.38, 0.01);
    EXPECT_EQ(sparkBarrierColor(false).rgb() & 0xFFFFFF, 0u);

    QPixmap page(100, 100);
    page.fill(Qt::white);
    const QRectF place(50, 50, 100, 100);
    const auto drawn = [&](double t) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        sparkDialogTransition(p, page, place, t);
        return image;
    };
    EXPECT_EQ(qAlpha(drawn(0).pixel(100, 100)), 0);
    const QImage early = drawn(0.1);
    // Eased: a tenth of the time is already about a quarter of the way in.
    EXPECT_NEAR(qAlpha(early.pixel(100, 100)) / 255.0, 0.27, 0.03);
    // Still 98-odd % of its size: the outermost column of the place stays empty.
    EXPECT_EQ(qAlpha(early.pixel(50, 100)), 0);
    const QImage done = drawn(1);
    EXPECT_EQ(qAlpha(done.pixel(50, 100)), 255);
    EXPECT_EQ(qAlpha(done.pixel(149, 149)), 255);
}

// The glass behind a dialog's card: a sharp line spreads to about the blur's width and keeps
// its light, a plain image stays plain to its very edge (no dark or light border from the
// outside), and the window is grabbed under the barrier's tint.
TEST(BlurredDialogLook, TheBackdropBlurSpreadsALineAndKeepsAPlainImagePlain) {
    QImage line(400, 100, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::black);
    for (int y = 0; y < line.height(); ++y)
        for (int x = 198; x < 202; ++x) line.setPixel(x, y, qRgb(255, 255, 255));
    const QImage spread = blurredImage(line, 25);
    ASSERT_EQ(spread.size(), line.size());
    const auto red = [&spread](int x) { return qRed(spread.pixel(x, 50)); };
    EXPECT_LT(red(200), 128) << "the line is spread out";
    EXPECT_GT(red(225), 0) << "one sigma away";
    EXPECT_LT(red(225), red(200));
    EXPECT_EQ(red(20), 0) << "far beyond three sigma";
    long long before = 0, after = 0;
    for (int x = 0; x < line.width(); ++x) before += qRed(line.pixel(x, 50)), after += red(x);
    EXPECT_NEAR(double(after), double(before), before * 0.15) << "the light is kept";

    for (const QColor plain : {QColor(Qt::white), QColor(10, 15, 26), QColor(255, 255, 255, 120)}) {
        QImage flat(97, 61, QImage::Format_ARGB32_Premultiplied);
        flat.fill(plain);
        const QImage blurred = blurredImage(flat, 25);
        for (const QPoint at : {QPoint(0, 0), QPoint(96, 60), QPoint(48, 30), QPoint(0, 60)})
            EXPECT_EQ(blurred.pixel(at), flat.pixel(at)) << plain.name(QColor::HexArgb).toStdString();
    }

    QWidget window;
    window.resize(120, 80);
    window.setStyleSheet(QStringLiteral("background: white"));
    window.setAttribute(Qt::WA_StyledBackground);
    const QImage seen = dialogBackdrop(&window, QColor::fromRgbF(0, 0, 0, 0.5f), 25);
    ASSERT_FALSE(seen.isNull());
    const QColor middle = seen.pixelColor(seen.width() / 2, seen.height() / 2);
    EXPECT_NEAR(middle.red(), 128, 3) << "white under half black";
    EXPECT_TRUE(dialogBackdrop(nullptr, Qt::black, 25).isNull());
}

}  // namespace
}  // namespace qw
