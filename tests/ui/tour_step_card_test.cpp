// The painted tour step card: entrance, placement beside its target and a single advance.
#include "ui/app_text_styles.h"
#include "ui/style/palette.h"
#include "ui/tour_step_card.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace qw {
namespace {

class TourStepCardTest : public test::UiFixture {
public:
    TourStepCard* card(QWidget* target, int* advances = nullptr, int* skips = nullptr, bool last = false,
                       const QString& body = QStringLiteral("Each item gets its own number for the shelf.")) {
        auto* c = new TourStepCard(
            {"Stock number", body, last},
            [advances] {
                if (advances) ++*advances;
            },
            [skips] {
                if (skips) ++*skips;
            },
            target, defaultTourStepCardStyle(), window.get());
        c->show();
        return c;
    }
};

TEST_F(TourStepCardTest, EntersOver380MsFromSmallerAndTransparent) {
    auto* c = card(nullptr);
    const TourCardEntrance start = c->entrance();
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_DOUBLE_EQ(start.scale, 0.88);
    clock->advance(190);
    const TourCardEntrance middle = c->entrance();
    EXPECT_GT(middle.opacity, 0.5);
    EXPECT_LT(middle.opacity, 1);
    EXPECT_GT(middle.scale, 0.88);
    EXPECT_LT(middle.scale, 1);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(c->entrance().opacity, 1);
    EXPECT_DOUBLE_EQ(c->entrance().scale, 1);
}

TEST_F(TourStepCardTest, SitsUnderItsTargetOnlyOnWideAreas) {
    auto* target = new QLabel("sku", window.get());
    const struct {
        const char* name;
        int areaWidth;
        bool targetShown;
        std::optional<double> alignment;
        int x;
        int width;
    } cases[] = {
        {"800 wide, target centred at 600", 800, true, 0.5, 360, 320},
        {"600 wide keeps the full width", 600, true, std::nullopt, 0, 600},
        {"400 wide keeps the full width", 400, true, std::nullopt, 0, 400},
        {"target not laid out: centred", 800, false, 0.0, 240, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target->setGeometry(580, 100, 40, 20);
        target->setVisible(c.targetShown);
        auto* tc = card(target);
        tc->placeIn(QRect(0, 300, c.areaWidth, 400));
        EXPECT_EQ(tc->alignment(), c.alignment);
        EXPECT_EQ(tc->x(), c.x);
        EXPECT_EQ(tc->width(), c.width);
        EXPECT_EQ(tc->y(), 300);
        EXPECT_LE(tc->height(), int(window->height() * 0.42));
        delete tc;
    }
}

TEST_F(TourStepCardTest, TwoQuickPressesAdvanceOnceAndTheCardGoes) {
    int advances = 0;
    int skips = 0;
    auto* c = card(nullptr, &advances, &skips);
    c->placeIn(QRect(0, 0, 400, 600));
    clock->advance(400);
    QWidget* next = c->childAt(c->nextButtonRect().center().toPoint());
    QWidget* skip = c->childAt(c->skipButtonRect().center().toPoint());
    ASSERT_TRUE(next && skip);
    EXPECT_EQ(next, c->nextButton());
    test::mouseClick(next);
    test::mouseClick(next);
    test::keyPress(c, Qt::Key_Return);
    test::mouseClick(skip);
    EXPECT_EQ(advances, 1);
    EXPECT_EQ(skips, 0);
    EXPECT_TRUE(c->advancing());
    EXPECT_EQ(c->size(), QSize(0, 0));
    EXPECT_TRUE(c->nextButtonRect().isEmpty());
    EXPECT_FALSE(next->isVisible());
}

TEST_F(TourStepCardTest, SkipRunsTheSkipActionAndTheLastStepFinishes) {
    int advances = 0;
    int skips = 0;
    auto* c = card(nullptr, &advances, &skips, true);
    c->placeIn(QRect(0, 0, 400, 600));
    clock->advance(400);
    EXPECT_EQ(c->nextButton()->text(), "Finish");
    QWidget* skip = c->childAt(c->skipButtonRect().center().toPoint());
    ASSERT_NE(skip, nullptr);
    test::mouseClick(skip);
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(advances, 0);
    EXPECT_FALSE(c->advancing());
    // Escape skips too; Enter on a focused button goes to the card and advances.
    test::keyPress(c, Qt::Key_Escape);
    EXPECT_EQ(skips, 2);
    test::keyPress(c->nextButton(), Qt::Key_Return);
    EXPECT_EQ(advances, 1);
}

// The next button is a filled accent box with rounded corners, and it fades in and grows with
// the card rather than showing at once.
TEST_F(TourStepCardTest, TheButtonsEnterWithTheCard) {
    window->resize(400, 600);
    auto* c = card(nullptr);
    c->placeIn(QRect(0, 0, 400, 600));
    const QRect next = c->nextButtonRect().toAlignedRect().translated(c->pos());
    const auto pixel = [this](QPoint at) { return window->grab().toImage().pixelColor(at).rgb(); };
    const QRgb accent = Palette::primary().rgb();
    const QPoint inside(next.left() + 6, next.center().y());  // beside the label
    EXPECT_NE(pixel(inside), accent) << "hidden at the start";
    clock->advance(100);
    const QColor early = QColor(pixel(inside));
    EXPECT_NE(early.rgb(), accent) << "still fading in";
    clock->advance(400);
    EXPECT_EQ(pixel(inside), accent);
    EXPECT_NE(pixel(next.topLeft()), accent) << "rounded corner";
    delete c;

    // Drawn smaller about the card's centre while it grows: the button's blue ends short of
    // its laid-out right edge by the entrance's scale.
    auto* growing = card(nullptr);
    growing->placeIn(QRect(0, 0, 400, 600));
    clock->advance(120);
    const double scale = growing->entrance().scale;
    ASSERT_LT(scale, 0.99);
    const QImage frame = window->grab().toImage();
    int blueEnd = -1;
    for (int x = frame.width() - 1; x >= 0 && blueEnd < 0; --x) {
        const QColor px = frame.pixelColor(x, inside.y());
        if (px.blue() > px.red() + 30) blueEnd = x;
    }
    const double centre = growing->x() + growing->width() / 2.0;
    EXPECT_NEAR(blueEnd, centre + (next.right() - centre) * scale, 2.0);
}

// A text taller than the card allows scrolls between the title and the buttons: the card keeps
// its height limit, the text never runs under the buttons, and the wheel brings its last line
// into view. A short text shows whole, with nothing to scroll.
TEST_F(TourStepCardTest, ALongTextScrollsInsideTheCard) {
    window->resize(400, 600);
    QStringList sentences;
    for (int i = 1; i <= 40; ++i) sentences << QStringLiteral("Shelf %1 holds the blanks of one maker.").arg(i);
    const struct {
        const char* name;
        QString body;
        bool scrolls;
    } cases[] = {
        {"short text", QStringLiteral("Each item gets its own number for the shelf."), false},
        {"long text", sentences.join(u' '), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* tc = card(nullptr, nullptr, nullptr, false, c.body);
        tc->placeIn(QRect(0, 0, 400, 600));
        clock->advance(400);
        clock->settle();
        EXPECT_LE(tc->height(), int(600 * 0.42));
        auto* area = tc->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->isVisible());
        EXPECT_LE(area->geometry().bottom(), tc->nextButtonRect().top());
        QWidget* text = area->widget();
        QScrollBar* bar = area->verticalScrollBar();
        EXPECT_EQ(bar->maximum() > 0, c.scrolls);
        // The text area is as tall as its lines: the lowest painted row sits in its last line.
        const QImage image = text->grab().toImage();
        const QRgb blank = image.pixel(image.width() - 1, 0);  // the room beside the text
        int lowest = -1;
        for (int y = image.height() - 1; y >= 0 && lowest < 0; --y)
            for (int x = 0; x < image.width() && lowest < 0; ++x)
                if (image.pixel(x, y) != blank) lowest = y;
        EXPECT_GT(lowest, text->height() - 2 * AppTextStyles::bodyMedium().lineHeightPx());
        if (c.scrolls) {
            EXPECT_GT(text->height(), area->viewport()->height());
            const QPoint at = area->viewport()->rect().center();
            for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
                QWheelEvent e(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(area->viewport(), &e);
            }
            EXPECT_EQ(bar->value(), bar->maximum());
            EXPECT_EQ(text->mapTo(area->viewport(), QPoint(0, text->height())).y(), area->viewport()->height());
        }
        delete tc;
    }
}

}  // namespace
}  // namespace qw
