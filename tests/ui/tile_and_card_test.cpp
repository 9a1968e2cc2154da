/*
 * Exercises the tile controls, cards, thumbnail flights and typing text by stepping the fixture's
 * clock and then reading state, geometry or rendered pixels at a known moment. Flights go through
 * AppRouter: pushing a page whose thumbnail has the same tag as the page below starts one, and
 * popping runs it back. Theme mode, focus mode and the reduced-motion source are shared by the
 * process, so tests set what they depend on before measuring. Some tests keep a looping animation
 * running, because the driven clock would otherwise add idle time to the next animation's first
 * frame.
 */
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/sound_effects.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/display/badge_glyph.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/focus_ring.h"
#include "ui/hero_flights.h"
#include "ui/running_border.h"
#include "ui/style/palette.h"
#include "ui/style/spark_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

class TilePiecesTest : public UiFixture {};

TEST_F(TilePiecesTest, PillLabelFollowsTheIconOrStartsAtThePadding) {
    struct Case {
        QString icon;
        Qt::LayoutDirection direction;
        int labelAt;  // from the leading edge
    };
    // Without an icon the label starts after the 7 px padding. With one it starts after padding,
    // icon and gap: 7 + 10 + 3 = 20, counted from the right in a right-to-left pill.
    for (const Case& c : {Case{{}, Qt::LeftToRight, 7}, Case{"check", Qt::LeftToRight, 7 + 10 + 3},
                          Case{"check", Qt::RightToLeft, 7 + 10 + 3}}) {
        SCOPED_TRACE(testing::Message() << c.icon.toStdString() << " " << c.direction);
        StatusPill pill("PAID", Palette::success(), c.icon, window.get());
        pill.setLayoutDirection(c.direction);
        pill.resize(pill.sizeHint());
        pill.show();
        clock->settle();
        const QRect label = pill.label()->geometry();
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: in a pill 60
        // wide, a label whose right() is 39 starts 60 − 1 − 39 = 20 px from the right edge.
        EXPECT_EQ(c.direction == Qt::LeftToRight ? label.left() : pill.width() - 1 - label.right(), c.labelAt);
        EXPECT_EQ(pill.label()->text(), "PAID");
        // The label is as wide as its text: the pill ends 7 px after it.
        EXPECT_EQ(pill.width(), c.labelAt + label.width() + 7);
    }
}

TEST_F(TilePiecesTest, SortChipShowsTheDirectionOnlyWhenSelected) {
    struct Case {
        bool selected, ascending;
        const char* arrow;
    };
    // The direction counts only together with selected; an unselected chip has an empty icon name
    // either way, yet still takes taps.
    for (const Case& c : {Case{true, true, "arrow_upward"}, Case{true, false, "arrow_downward"}, Case{false, true, ""},
                          Case{false, false, ""}}) {
        SCOPED_TRACE(testing::Message() << c.selected << c.ascending);
        int taps = 0;
        SortHeaderColumn chip(
            "Date", c.selected, c.ascending, [&] { ++taps; }, window.get());
        EXPECT_EQ(chip.arrowIcon(), QString::fromLatin1(c.arrow));
        chip.resize(chip.sizeHint());
        test::mouseClick(&chip);
        EXPECT_EQ(taps, 1);
    }
}

TEST_F(TilePiecesTest, ChevronTurnsAboutItsCentreAndHitsFollowTheTurn) {
    RotatingChevron chevron("expand_more", 40, QColor(Qt::white));
    chevron.resize(40, 40);
    auto render = [&] {
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // DrawChildren without the window-background flag leaves the image transparent around the
        // glyph, so alpha alone tells what was drawn.
        chevron.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    };
    const QImage upright = render();
    // The unit is half a turn: 0.5 is compared with a rotation by 90 degrees, and 0.25 further
    // down stands for 45 degrees.
    chevron.setTurns(0.5);
    const QImage sideways = render();
    const QImage expected = upright.transformed(QTransform().rotate(90));
    int differing = 0, drawn = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            drawn += qAlpha(expected.pixel(x, y)) > 128;
            differing += std::abs(qAlpha(expected.pixel(x, y)) - qAlpha(sideways.pixel(x, y))) > 128;
        }
    // Guards the bound below. With 21 drawn pixels the integer division gives 2, so at most one
    // pixel may differ.
    ASSERT_GT(drawn, 20);
    EXPECT_LT(differing, drawn / 10);
    // A corner of the box leaves the turned shape at an eighth of a turn.
    chevron.setTurns(0);
    EXPECT_TRUE(chevron.hits(QPointF(1, 1)));
    chevron.setTurns(0.25);
    // (1, 1) is 19 × √2 ≈ 26.9 px from the centre. Turned back by 45 degrees it falls on an axis
    // at that distance, beyond the box's half side of 20, so it misses; the centre hits at any
    // angle.
    EXPECT_FALSE(chevron.hits(QPointF(1, 1)));
    EXPECT_TRUE(chevron.hits(QPointF(20, 20)));
}

class HeroFlightTest : public UiFixture {
public:
    // The base set-up comes first because the stack needs its window. The router is then built on
    // that stack.
    void SetUp() override {
        UiFixture::SetUp();
        stack = new QStackedWidget(window.get());
        stack->setGeometry(window->rect());
        stack->show();
        router = new AppRouter(stack);
        // The driven clock counts an idle stretch into the first frame of an animation that
        // starts after it; a running loop keeps every frame one step long.
        ticker.setDuration(1000);
        ticker.setStartValue(0.0);
        ticker.setEndValue(1.0);
        ticker.setLoopCount(-1);
        ticker.start();
    }
    // A page with one thumbnail at a place, tagged or not.
    static QWidget* page(std::optional<QString> tag, QRect at, double radius) {
        auto* p = new QWidget();
        QPixmap img(40, 40);
        img.fill(Qt::darkCyan);
        auto* drawn = new QLabel();
        drawn->setPixmap(img);
        auto* hero = new HeroThumbnail(tag, CornerRadii::all(radius), drawn, p);
        hero->setGeometry(at);
        return p;
    }
    // The flights object is found among the router's children; its running list holds only flights
    // still under way, so an empty list means they have landed or none began.
    QList<HeroFlight*> flights() const { return router->findChild<HeroFlights*>()->running(); }
    QStackedWidget* stack = nullptr;
    AppRouter* router = nullptr;
    QVariantAnimation ticker;
};

TEST_F(HeroFlightTest, FliesOnlyBetweenTheSameTagWhileMotionIsAllowed) {
    const QString tag = QStringLiteral("photo-7");
    struct Case {
        const char* what;
        std::optional<QString> listTag, detailTag;
        bool reduced;
        bool flies;
    };
    const std::vector<Case> cases = {
        {"same tag", tag, tag, false, true},
        {"reduced motion", tag, tag, true, false},
        {"other tag", tag, QStringLiteral("photo-8"), false, false},
        {"no tag", std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is captured by value, since the source stays installed after this pass until
        // the next one replaces it.
        Motion::setReducedSource([r = c.reduced] { return r; });
        router->go("/");
        router->pushRoute(appPageRoute([&](AppRouter&) { return page(c.listTag, QRect(10, 10, 40, 40), 8); }));
        // Lets the first page's own transition finish, so that the flight counted below can only
        // come from the second push.
        clock->advance(400);
        auto done =
            router->pushRoute(appPageRoute([&](AppRouter&) { return page(c.detailTag, QRect(0, 200, 400, 300), 0); }));
        clock->settle();
        EXPECT_EQ(flights().size(), c.flies ? 1 : 0);
        clock->advance(400);
        EXPECT_TRUE(flights().isEmpty());
    }
    // Takes out the last case's source, so that it does not decide about motion in later tests.
    Motion::setReducedSource({});
}

TEST_F(HeroFlightTest, ForwardRunsListToDetailsAndBackRunsItBack) {
    const QString tag = QStringLiteral("photo-7");
    router->go("/");
    router->pushRoute(appPageRoute([&](AppRouter&) { return page(tag, QRect(10, 10, 40, 40), 8); }));
    clock->advance(400);
    auto done = router->pushRoute(appPageRoute([&](AppRouter&) { return page(tag, QRect(0, 200, 400, 300), 0); }));
    clock->settle();
    ASSERT_EQ(flights().size(), 1);
    HeroFlight* f = flights().first();
    EXPECT_FALSE(f->back());
    EXPECT_NEAR(f->value(), 0, 0.1);
    // The flight starts at the list thumbnail's width of 40 and grows towards 400. The tolerance
    // leaves room for a first frame that has already moved a little.
    EXPECT_NEAR(f->currentRect().width(), 40, 8);
    clock->advance(100);
    EXPECT_GT(f->value(), 0.2);
    EXPECT_LT(f->value(), 1);
    // The corners turn from the list side's 8 towards the details side's 0.
    EXPECT_NEAR(f->currentRadius().topLeft.width(), 8 * (1 - f->value()), 1e-9);
    clock->advance(400);

    router->popWithoutValue();
    clock->settle();
    ASSERT_EQ(flights().size(), 1);
    // Fetched again, because the earlier pointer belongs to a flight that has ended.
    f = flights().first();
    EXPECT_TRUE(f->back());
    // The value is the position between list and details, not the time elapsed: the way back
    // begins near 1, with the rectangle still close to the details' width of 400.
    EXPECT_NEAR(f->value(), 1, 0.1);
    EXPECT_NEAR(f->currentRect().width(), 400, 60);
    clock->advance(400);
    EXPECT_TRUE(flights().isEmpty());
}

// A thumbnail around a tile that draws its own photo: the flight carries the tile's picture,
// the tiles give way to it while it runs and show again after.
TEST_F(HeroFlightTest, AThumbnailAroundATileFliesWithTheTilesPicture) {
    auto tilePage = [](QColor color, QRect at, QPointer<QWidget>& tile) {
        auto* p = new QWidget();
        auto* drawn = new QLabel();
        QPixmap img(at.size());
        img.fill(color);
        drawn->setPixmap(img);
        // Handed out through the reference so the test can look at the tile once the router has
        // built the page. The QPointer turns null if that page is deleted.
        tile = drawn;
        auto* hero = new HeroThumbnail(QStringLiteral("photo-7"), CornerRadii::all(8), drawn, p);
        hero->setGeometry(at);
        return p;
    };
    QPointer<QWidget> listTile, detailTile;
    router->go("/");
    router->pushRoute(
        appPageRoute([&](AppRouter&) { return tilePage(Qt::darkCyan, QRect(10, 10, 40, 40), listTile); }));
    clock->advance(400);
    auto done = router->pushRoute(
        appPageRoute([&](AppRouter&) { return tilePage(Qt::darkRed, QRect(0, 200, 400, 300), detailTile); }));
    clock->settle();
    ASSERT_EQ(flights().size(), 1);
    ASSERT_TRUE(listTile && detailTile);
    // A tile gives way by an opacity effect at 0, not by being hidden, so it keeps its place and
    // geometry. A tile with no such effect counts as shown.
    auto hidden = [](QWidget* w) {
        auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        return e && e->opacity() == 0.0;
    };
    EXPECT_TRUE(hidden(detailTile)) << "the arriving tile waits under the flight";
    HeroFlight* f = flights().first();
    const QImage frame = f->grab().toImage();
    EXPECT_GT(frame.pixelColor(f->currentRect().center().toPoint()).alpha(), 0) << "the flight draws the pictures";
    clock->advance(400);
    EXPECT_TRUE(flights().isEmpty());
    // Landed: the thumbnail's picture is its tile's.
    auto* hero = qobject_cast<HeroThumbnail*>(detailTile->parentWidget());
    ASSERT_TRUE(hero);
    const QImage picture = hero->image().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::darkRed));
    EXPECT_FALSE(hidden(detailTile)) << "shown again once the flight has landed";
}

TEST_F(TilePiecesTest, PillButtonIsInactiveWhenBusyOrWithoutAction) {
    struct Case {
        bool withAction, busy;
        bool active;
    };
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.withAction << c.busy);
        int taps = 0;
        std::function<void()> tap;
        // Without an action tap stays an empty function, which is what makes the button inactive
        // in that case.
        if (c.withAction) tap = [&] { ++taps; };
        GradientPillButton button("Save", "check", tap, c.busy, window.get());
        button.resize(button.sizeHint());
        test::mouseClick(&button, QPointF(button.width() / 2.0, 21));
        test::keyPress(&button, Qt::Key_Return);
        EXPECT_EQ(button.isActive(), c.active);
        // An active button is triggered twice, once by the click and once by Return; an inactive
        // one ignores both.
        EXPECT_EQ(taps, c.active ? 2 : 0);
        EXPECT_EQ(button.contentColor(), c.active ? Palette::onAccent() : Palette::disabledText());
    }
}

// Opens a painted control's box to the test.
template <typename T> struct Boxed : T {
    using T::box;
    using T::T;
};

TEST_F(TilePiecesTest, TapRippleSpreadsFromThePressInsideTheCornersAndFades) {
    struct Case {
        const char* name;
        std::function<PaintedControl*(std::function<void()>)> make;
        // A plain function pointer is enough because the lambdas given for it capture nothing.
        QRectF (*boxOf)(PaintedControl*);
        bool ripples;
    };
    // Builds the Boxed type, not the plain control, because chipBox casts the pointer down to it;
    // with any other type behind the pointer that cast would be undefined. The pill below does the
    // same for pillBox.
    auto chip = [this](std::function<void()> tap) -> PaintedControl* {
        return new Boxed<SortHeaderColumn>("Date", false, true, std::move(tap), window.get());
    };
    auto pill = [this](bool busy) {
        return [this, busy](std::function<void()> tap) -> PaintedControl* {
            return new Boxed<GradientPillButton>("Save", "check", std::move(tap), busy, window.get());
        };
    };
    // Keeps the driven clock ticking between cases (an idle animation timer restarts from its last tick).
    QVariantAnimation keepTicking;
    keepTicking.setDuration(1000);
    keepTicking.setLoopCount(-1);
    keepTicking.start();
    auto chipBox = [](PaintedControl* c) { return static_cast<Boxed<SortHeaderColumn>*>(c)->box(); };
    auto pillBox = [](PaintedControl* c) { return static_cast<Boxed<GradientPillButton>*>(c)->box(); };
    for (const Case& c : {Case{"sort chip", chip, chipBox, true}, Case{"pill", pill(false), pillBox, true},
                          Case{"busy pill", pill(true), pillBox, false}}) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        // Owned by the pass although the window is its parent: it is deleted at the end of the
        // pass and leaves the window's children, while taps, declared earlier, still exists.
        std::unique_ptr<PaintedControl> w(c.make([&] { ++taps; }));
        w->resize(w->sizeHint());
        w->show();
        clock->settle();
        const QRectF box = c.boxOf(w.get());
        // Near the top-left corner, still inside its rounding; the corner pixel itself is outside.
        const QPoint at = (box.topLeft() + QPointF(3, 3)).toPoint();
        const QPoint corner = box.topLeft().toPoint();
        // Taken before the click as the reference for three checks: the pressed pixel changes
        // during the ripple, the corner pixel outside the rounding does not, and the pressed pixel
        // has its old colour again at the end.
        const QImage before = w->grab().toImage();
        test::mouseClick(w.get(), at);
        clock->advance(150);
        const QImage during = w->grab().toImage();
        EXPECT_EQ(taps, c.ripples ? 1 : 0);
        EXPECT_EQ(during.pixel(at) != before.pixel(at), c.ripples);
        EXPECT_EQ(during.pixel(corner), before.pixel(corner));
        EXPECT_EQ(w->rippleValue() > 0, c.ripples);
        // 150 + 400 = 550 ms after the click the ripple must be over. The busy pill is expected to
        // show no ripple and no tap at all.
        clock->advance(400);
        EXPECT_EQ(w->rippleValue(), 0.0);
        EXPECT_EQ(w->grab().toImage().pixel(at), before.pixel(at));
    }
}

TEST_F(TilePiecesTest, ActionButtonLightRunsRoundAllFourSides) {
    int taps = 0;
    auto* button = new GradientActionButton(
        "add", [&] { ++taps; }, window.get());
    button->resize(button->sizeHint());
    button->show();
    clock->advance(50);
    EXPECT_EQ(button->border()->size(), QSize(56, 56));
    EXPECT_EQ(button->border()->currentDuration(), runningBorderDuration(56, 56, true));
    // The last argument changes the duration, so the comparison above does tell the two variants
    // apart.
    EXPECT_NE(runningBorderDuration(56, 56, true), runningBorderDuration(56, 56, false));
    // Anywhere on the square, corners aside.
    const QPointF corner = button->border()->geometry().topLeft() + QPointF(6, 6);
    test::mouseClick(button, corner);
    EXPECT_EQ(taps, 1);
}

TEST_F(TilePiecesTest, CardShadowIsTheThemesShadowOverAFivePercentHairline) {
    // The desktop source answers dark throughout, so the light case also shows that an explicit
    // mode outranks the desktop.
    ThemeService::instance().setPlatformDarkSource([] { return true; });
    const struct {
        ThemeMode mode;
        double softAlpha;
    } cases[] = {{ThemeMode::dark, 0.4}, {ThemeMode::light, 0.08}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode == ThemeMode::dark ? "dark" : "light");
        ThemeService::instance().setMode(c.mode);
        const QList<BoxShadow> shadows = cardShadows();
        ASSERT_EQ(shadows.size(), 2);
        // An alpha held in 8 bits moves in steps of 1/255 ≈ 0.004, so it can miss 0.4 or 0.08 by
        // about 0.002; the tolerance allows for that.
        EXPECT_NEAR(shadows[0].color.alphaF(), c.softAlpha, 0.005);
        EXPECT_EQ(shadows[0].offset, QPointF(0, 2));
        EXPECT_EQ(shadows[0].blur, 4);
        EXPECT_NEAR(shadows[1].color.alphaF(), 0.05, 0.005);
        EXPECT_EQ(shadows[1].color.rgb(), QColor(Qt::black).rgb());
        EXPECT_EQ(shadows[1].offset, QPointF(0, 1));
        EXPECT_EQ(shadows[1].blur, 1);
    }
}

TEST_F(TilePiecesTest, GlassCardLooksFollowTheTheme) {
    ThemeService::instance().setPlatformDarkSource([] { return true; });
    const struct {
        ThemeMode mode;
        QRgb background;
        double accentAlpha;
        double farShadowAlpha;
    } cases[] = {{ThemeMode::dark, 0xFF0A0F1A, 0.55, 0.40}, {ThemeMode::light, 0xFFFFFFFF, 0.95, 0.08}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode == ThemeMode::dark ? "dark" : "light");
        ThemeService::instance().setMode(c.mode);
        EXPECT_EQ(sparkOverlayBackground().rgba(), c.background) << "opaque, the card sets its own opacity";

        const QList<QColor> accent = accentGradientColors();
        ASSERT_EQ(accent.size(), 2);
        EXPECT_EQ(accent[0].rgb(), QColor(0x3B, 0x82, 0xF6).rgb());
        EXPECT_EQ(accent[1].rgb(), QColor(0xA7, 0x8B, 0xFA).rgb());
        for (const QColor& a : accent) EXPECT_NEAR(a.alphaF(), c.accentAlpha, 0.005);

        const QList<BoxShadow> shadows = raisedCardShadows();
        ASSERT_EQ(shadows.size(), 2);
        EXPECT_NEAR(shadows[0].color.alphaF(), c.farShadowAlpha, 0.005);
        EXPECT_EQ(shadows[0].offset, QPointF(0, 8));
        EXPECT_EQ(shadows[0].blur, 16);
        EXPECT_EQ(shadows[0].spread, -2);
        // 8 % in both themes, not 8 % of the far shadow's strength.
        EXPECT_NEAR(shadows[1].color.alphaF(), 0.08, 0.005);
        EXPECT_EQ(shadows[1].color.rgb(), QColor(Qt::black).rgb());
        EXPECT_EQ(shadows[1].offset, QPointF(0, 4));
        EXPECT_EQ(shadows[1].blur, 4);
        EXPECT_EQ(shadows[1].spread, 0);
    }
}

TEST_F(TilePiecesTest, ActionButtonCastsARoundedShadowOnTheParentItEndsUpIn) {
    ThemeService::instance().setPlatformDarkSource([] { return true; });
    ThemeService::instance().setMode(ThemeMode::dark);
    // The shadow lies outside the button's own rectangle and so is painted on the parent. Both
    // orders are run because a button built without a parent has to bring its shadow along when it
    // is given one.
    for (const bool parentLater : {false, true}) {
        SCOPED_TRACE(parentLater ? "parent given later" : "parent given at once");
        QWidget page(window.get());
        page.setAutoFillBackground(true);
        page.setGeometry(0, 0, 200, 200);
        auto* button = new GradientActionButton(
            "link", [] {}, parentLater ? nullptr : &page);
        // setParent moves a widget to (0, 0) and leaves it hidden, so move and show have to come
        // after it.
        if (parentLater) button->setParent(&page);
        button->move(72, 40);
        page.show();
        button->show();
        clock->settle();
        // The page is grabbed, not the button, since the shadow falls on pixels outside the
        // button's rectangle.
        const QImage shot = page.grab().toImage();
        const QColor background = shot.pixelColor(5, 5);
        const QRect face = button->geometry();
        EXPECT_EQ(face.size(), QSize(56, 56));
        // Below the square, and in the pocket beside its rounded lower corner.
        EXPECT_LT(shot.pixelColor(face.center().x(), face.bottom() + 6).lightness(), background.lightness());
        EXPECT_LT(shot.pixelColor(face.left() + 1, face.bottom() - 1).lightness(), background.lightness());
        // Not above it: the light comes from the top.
        EXPECT_EQ(shot.pixelColor(face.center().x(), face.top() - 4), background);
        delete button;
    }
}

TEST_F(TilePiecesTest, FeatureCardTakesNoSpaceWithoutItemsAndNoGapWithOne) {
    FeatureListCard empty(QList<FeatureListItem>{});
    EXPECT_TRUE(empty.isHidden());
    // With a maximum height of 0 the card takes up no height even if something shows it.
    EXPECT_EQ(empty.maximumHeight(), 0);

    FeatureListCard one(QList<FeatureListItem>{{"receipt", "Reads totals and dates from a photo of the receipt."}});
    ASSERT_EQ(one.rowsForTest().size(), 1);
    // 28 is the padding of both sides together: the row gets 300 − 28 = 272 px of width, and the
    // card adds 28 to the row's height. A gap after a single row would make the card taller than
    // that.
    const int rowHeight = one.rowsForTest().first()->heightForWidth(300 - 28);
    EXPECT_EQ(one.heightForWidth(300), rowHeight + 28);
}

TEST_F(TilePiecesTest, AccentGlowIsFainterOnLightPages) {
    ThemeService::instance().setPlatformDarkSource([] { return true; });
    // Read before the switch to light. The colours are worked out at the call, so this list keeps
    // the dark values for comparison.
    const QList<QColor> dark = accentGlowColors();
    ThemeService::instance().setMode(ThemeMode::light);
    const QList<QColor> light = accentGlowColors();
    ASSERT_EQ(dark.size(), 2);
    EXPECT_NEAR(dark[0].alphaF(), 0.28, 0.01);
    EXPECT_NEAR(light[1].alphaF(), 0.14, 0.01);
    EXPECT_EQ(dark[1].rgb(), Palette::brandViolet().rgb());
}

class SurfaceCardTest : public UiFixture {
public:
    // The tap lambda counts in the fixture, which GoogleTest creates anew for each test, so taps
    // starts at 0. inner keeps the content widget so that a test can look up the card from inside
    // it.
    SurfaceCard* make(bool selected = false) {
        auto* label = new QLabel("Mercedes W211 key");
        SurfaceCard::Options o;
        o.accentColor = Palette::danger();
        o.onTap = [this] { ++taps; };
        o.selected = selected;
        auto* card = new SurfaceCard(label, o, window.get());
        card->setGeometry(20, 20, 300, 90);
        card->show();
        clock->settle();
        inner = label;
        return card;
    }
    int taps = 0;
    QWidget* inner = nullptr;
};

TEST_F(SurfaceCardTest, HoverLiftsWithTheAccentBorderAndLeavingReverses) {
    SurfaceCard* card = make();
    // The lookup starts from a widget inside the card and finds the card around it; for a label
    // outside any card it gives null, as the end of the test shows.
    ASSERT_EQ(CardLiftScope::cardOf(inner), card);
    EXPECT_FALSE(card->lifted());
    test::hover(card, true);
    clock->advance(200);
    // At full lift the 300 px wide card is drawn 300 × 1.015 = 304.5 px wide.
    EXPECT_NEAR(card->liftScale(), 1.015, 1e-9);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.5);
    EXPECT_EQ(card->borderColor(), withAlpha(Palette::danger(), 0.5));
    EXPECT_TRUE(card->lifted());
    test::hover(card, false);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(card->liftScale(), 1.0);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.0);
    EXPECT_FALSE(card->lifted());
    QLabel outside("no card");
    EXPECT_EQ(CardLiftScope::cardOf(&outside), nullptr);
}

// The lift runs 160 ms on an ease-out curve (well past half way at half time); a press leaves
// the lifted card as it is, and the tap runs on release. The highlight is off while pressed.
TEST_F(SurfaceCardTest, TheLiftEasesOutAndAPressLeavesItLifted) {
    SurfaceCard* card = make();
    QList<bool> highlights;
    QObject::connect(card, &SurfaceCard::highlightChanged, card, [&](bool on) { highlights << on; });
    test::hover(card, true);
    clock->advance(80);
    // Turns the scale into the share of the lift that is done: 1.0135 would give 0.0135 / 0.015 =
    // 0.9. A linear run would stand at 0.5 here.
    const double halfway = (card->liftScale() - 1) / 0.015;
    EXPECT_GT(halfway, 0.8);
    EXPECT_LT(halfway, 0.95);
    clock->advance(80);
    EXPECT_NEAR(card->liftScale(), 1.015, 1e-9);

    const QPointF centre = QRectF(card->surface()->rect()).center();
    test::mousePress(card->surface(), centre);
    clock->advance(200);
    EXPECT_NEAR(card->liftScale(), 1.015, 1e-9);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.5);
    // Lift and highlight are separate: the press switches the highlight off while scale and border
    // stay as they were.
    EXPECT_FALSE(card->highlighted());
    test::mouseRelease(card->surface(), centre);
    clock->advance(200);
    EXPECT_NEAR(card->liftScale(), 1.015, 1e-9);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(card->highlighted());
    test::hover(card, false);
    // One entry per change: entering, pressing, releasing and leaving.
    EXPECT_EQ(highlights, (QList<bool>{true, false, true, false}));
}

// Content that reaches the card's edge is cut at the inner edge of the rounded border, and
// the trailing corners follow a swipe.
TEST_F(SurfaceCardTest, ContentIsClippedInsideTheRoundedBorder) {
    auto* fill = new QWidget;
    fill->setAutoFillBackground(true);
    QPalette pal = fill->palette();
    pal.setColor(QPalette::Window, Qt::red);
    fill->setPalette(pal);
    SurfaceCard::Options o;
    // No padding and an expanded child make the content reach the card's edge; otherwise the
    // corners would hold nothing to cut.
    o.padding = 0;
    o.expandChild = true;
    auto* card = new SurfaceCard(fill, o, window.get());
    card->setGeometry(20, 20, 300, 90);
    card->show();
    clock->settle();
    const QWidget* content = fill->parentWidget();
    const QRect inner = content->rect();
    // A widget without a mask reports an empty region, which contains no point, so all points
    // would count as clipped. The check of the centre rules that out.
    auto clipped = [&](QPoint p) { return !content->mask().contains(p); };
    EXPECT_FALSE(clipped(inner.center()));
    EXPECT_TRUE(clipped(QPoint(0, inner.center().y()))) << "the border's pixel";
    // The inner radius is the outer 16 less the 1 px border. Its corner circle is centred about 16
    // px in from both sides, so (3, 3) is roughly 18 px from that centre and falls outside the
    // radius of 15.
    EXPECT_TRUE(clipped(QPoint(3, 3))) << "leading corner, radius 15";
    EXPECT_TRUE(clipped(inner.topRight() + QPoint(-3, 3))) << "trailing corner, radius 15";
    card->setSwipeProgress(1);
    EXPECT_FALSE(clipped(inner.topRight() + QPoint(-3, 3))) << "square while swiped open";
    EXPECT_TRUE(clipped(QPoint(3, 3)));
}

TEST_F(SurfaceCardTest, SelectedKeepsTheAccentBorderAndTheFocusRingDropsTheLift) {
    SurfaceCard* card = make(true);
    // Selection alone gives the wide border, before any hover.
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.5);
    test::hover(card, true);
    clock->advance(200);
    window->activateWindow();
    card->surface()->setFocus(Qt::TabFocusReason);
    if (!card->surface()->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    clock->advance(200);
    EXPECT_TRUE(card->focusHighlighted());
    // The pointer has not left the card, yet the keyboard ring takes the lift away. The border
    // stays at 1.5 because the card is still selected.
    EXPECT_DOUBLE_EQ(card->liftScale(), 1.0);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.5);
}

TEST_F(SurfaceCardTest, SwipeSquaresTheTrailingCornersWithoutAnimation) {
    struct Case {
        double progress, trailing;
    };
    SurfaceCard* card = make();
    // The trailing radius is 16 × (1 − progress), so half a swipe leaves 8; the leading corners
    // keep their 16.
    for (const Case& c : {Case{0, 16}, Case{0.5, 8}, Case{1, 0}}) {
        SCOPED_TRACE(c.progress);
        card->setSwipeProgress(c.progress);
        const CornerRadii r = card->outerRadius();
        EXPECT_DOUBLE_EQ(r.topLeft.width(), 16);
        EXPECT_DOUBLE_EQ(r.bottomLeft.width(), 16);
        EXPECT_DOUBLE_EQ(r.topRight.width(), c.trailing);
        EXPECT_DOUBLE_EQ(r.bottomRight.width(), c.trailing);
    }
    card->setSwipeProgress(0.5);
    test::hover(card, true);
    // No time passes, yet the border is already at its hovered width: on a partly swiped card the
    // change is applied at once instead of over the 160 ms.
    clock->advance(0);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.5);
}

TEST_F(TilePiecesTest, TypewriterKeepsTheLineSizeWhileTyping) {
    TypingText view;
    view.resize(360, 300);
    view.setLines({{"Welcome to Quillworth", true}, {"Your keys, jobs and invoices in one place", false}});
    view.setProgress(0, 0);
    EXPECT_EQ(view.sizeHint().height(), 0);
    // The first number is how many lines have begun, the second how many characters of the last
    // one are typed: (2, 3) shows "You". No second value means the whole line, and a count beyond
    // its end, such as 999, is cut to its length.
    view.setProgress(2, 3);
    EXPECT_EQ(view.typedPart(), "You");
    const int typing = view.sizeHint().height();
    view.setProgress(2, std::nullopt);
    EXPECT_EQ(view.typedPart(), "Your keys, jobs and invoices in one place");
    // The height is the same with three characters as with the full line, so the layout does not
    // jump while the text is typed.
    EXPECT_EQ(view.sizeHint().height(), typing);
    view.setProgress(2, 999);
    EXPECT_EQ(view.typedPart(), "Your keys, jobs and invoices in one place");

    EXPECT_DOUBLE_EQ(view.lineStyle(0).size, AppTextStyles::headlineMedium().size);
    EXPECT_DOUBLE_EQ(view.lineStyle(1).size, AppTextStyles::bodyLarge().size);
    // The heading takes 1.45 here rather than the line height that comes with headlineMedium.
    EXPECT_DOUBLE_EQ(view.lineStyle(0).lineHeight, 1.45);
    view.setStyle(AppTextStyles::caption());
    EXPECT_DOUBLE_EQ(view.lineStyle(0).size, AppTextStyles::caption().size);
}

TEST_F(TilePiecesTest, TheCaretFadesToFifteenPercentAndBackEveryOnePointTwoSeconds) {
    TypingText view;
    struct Step {
        int at;  // ms since the view was made
        double opacity;
    };
    // Ease-in-out on the way down and up: half way is half the fade.
    const Step steps[] = {{0, 1.0}, {300, 0.575}, {600, 0.15}, {900, 0.575}, {1200, 1.0}, {1800, 0.15}, {2400, 1.0}};
    int now = 0;
    for (const Step& s : steps) {
        // The steps hold times since the start, so the clock moves on by the difference, for
        // example 1800 − 1200 = 600.
        clock->advance(s.at - now);
        now = s.at;
        EXPECT_NEAR(view.caretOpacity(), s.opacity, 1e-3) << s.at << " ms";
    }
}

TEST_F(TilePiecesTest, TheCaretFollowsItsTextsSizeAndBlinks) {
    // Asks for full motion explicitly, so that the machine's own setting cannot keep the caret
    // from blinking.
    Motion::setReducedSource([] { return false; });
    QObject owner;
    // The animation belongs to owner and is shared by both glyphs. It does not blink until the
    // caller starts it.
    QVariantAnimation* blink = caretBlink(&owner);
    BadgeGlyph plain(blink);
    BadgeGlyph sized(blink, 20);
    EXPECT_DOUBLE_EQ(plain.glyphHeight(), 16 * 1.15);
    EXPECT_DOUBLE_EQ(sized.glyphHeight(), 20 * 1.15);
    // The height is 16 × 1.15 = 18.4 rounded up to whole pixels. The zero width keeps the caret
    // from pushing the text beside it.
    EXPECT_EQ(plain.sizeHint(), QSize(0, 19)) << "no width in the line";
    blink->start();
    EXPECT_NEAR(plain.barOpacity(), 1.0, 0.01);
    clock->advance(600);
    EXPECT_NEAR(plain.barOpacity(), 0.15, 0.02) << "down in 600 ms";
    clock->advance(300);
    EXPECT_GT(plain.barOpacity(), 0.15);
    EXPECT_LT(plain.barOpacity(), 1.0);
    clock->advance(300);
    EXPECT_NEAR(plain.barOpacity(), 1.0, 0.02) << "and back up in 600 more";
    EXPECT_EQ(blink->state(), QAbstractAnimation::Running) << "it goes on until stopped";
    blink->stop();
    Motion::setReducedSource({});
}

// The bar starts at the insertion point and extends to the right of it, centred on the line,
// whatever fraction of a pixel the point falls on.
TEST_F(TilePiecesTest, ThePlacedCaretsBarStartsAtTheInsertionPoint) {
    QWidget line;
    auto* caret = new BadgeGlyph(nullptr, 20, &line);
    for (const QPointF at : {QPointF(40, 30), QPointF(40.6, 30.3), QPointF(0.25, 11.5)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        caret->placeAt(at);
        // A widget's position is in whole pixels, so the fraction of the point has to be kept in
        // the bar's own rectangle; only the two added together give the exact place.
        const QRectF bar = caret->barRect().translated(caret->pos());
        EXPECT_DOUBLE_EQ(bar.left(), at.x());
        EXPECT_DOUBLE_EQ(bar.width(), 2);
        EXPECT_DOUBLE_EQ(bar.height(), 23);
        EXPECT_DOUBLE_EQ(bar.center().y(), at.y());
        EXPECT_TRUE(QRectF(caret->rect()).contains(caret->barRect())) << "the widget paints all of the bar";
        // At x = 40.6 the bar reaches 0.6 + 2 = 2.6 px into the widget, which needs 3 whole
        // pixels.
        EXPECT_LE(caret->width(), 3);
    }
    // A size of 0 falls back to 16, so the bar shrinks from 23 to 18.4 px and stays centred on the
    // last point it was given.
    caret->setFontSize(0);
    EXPECT_DOUBLE_EQ(caret->barRect().height(), 16 * 1.15);
    EXPECT_DOUBLE_EQ(caret->barRect().translated(caret->pos()).center().y(), 11.5) << "kept on its point";
}

// The line being typed carries the caret at the end of its typed part, sized to that line's
// text; it goes when the line is whole and is cut with the box while the box grows.
TEST_F(TilePiecesTest, TheTypedLineCarriesItsCaretAtTheInsertionPoint) {
    TypingText view(window.get());
    view.resize(600, 300);  // wide enough for each line to stay on one
    view.setLines({{"Welcome to Quillworth", true}, {"Your keys, jobs and invoices in one place", false}});
    view.setProgress(2, 3);
    view.show();
    clock->settle();
    BadgeGlyph* caret = view.caret();
    ASSERT_TRUE(caret);
    ASSERT_TRUE(view.insertionPoint());
    EXPECT_TRUE(caret->isVisible());
    EXPECT_DOUBLE_EQ(caret->glyphHeight(), AppTextStyles::bodyLarge().size * 1.15);
    EXPECT_EQ(caret->insertionPoint(), *view.insertionPoint());

    // The same line laid out on its own: the caret sits where its third character ends, so the
    // centred line is exactly as wide as without it.
    const TextStyle style = view.lineStyle(1);
    const QFontMetricsF metrics(style.font());
    const QString text = "Your keys, jobs and invoices in one place";
    // The line is centred by its full text, not by the typed part, so the letters already shown do
    // not shift as more are typed.
    const double lineLeft = (600 - metrics.horizontalAdvance(text)) / 2;
    EXPECT_NEAR(caret->insertionPoint().x(), lineLeft + metrics.horizontalAdvance("You"), 1.0);
    EXPECT_GT(caret->insertionPoint().y(), 300 - style.lineHeightPx()) << "on the last line, at the bottom";

    // Now the first line is the one being typed, so the caret has to change to the heading's size.
    view.setProgress(1, 7);
    clock->advance(400);
    EXPECT_DOUBLE_EQ(caret->glyphHeight(), AppTextStyles::headlineMedium().size * 1.15);
    EXPECT_TRUE(caret->isVisible());

    view.setProgress(2, std::nullopt);
    EXPECT_FALSE(caret->isVisible()) << "a whole line has no caret";
    EXPECT_FALSE(view.insertionPoint());

    // A new line grows the box from the bottom; the caret shows only inside what is shown.
    view.setProgress(0, 0);
    clock->advance(400);
    view.setProgress(1, 2);
    clock->advance(130);  // half way: the box shows the lower part of the line only
    EXPECT_TRUE(caret->isVisible());
    // The mask is in the caret's own coordinates: a top above 0 means the upper part is cut off,
    // and the bottom at height − 1 means the lower part shows to its last pixel.
    const QRect cut = caret->mask().boundingRect();
    EXPECT_FALSE(cut.isEmpty()) << "cut with the box";
    EXPECT_GT(cut.top(), 0);
    EXPECT_EQ(cut.bottom(), caret->height() - 1) << "what shows is its lower part";
    clock->advance(400);
    EXPECT_TRUE(caret->isVisible());
    // An empty region means that no mask is set, so nothing is cut.
    EXPECT_TRUE(caret->mask().isEmpty()) << "all of it once the box has grown";
}

TEST_F(TilePiecesTest, TypewriterViewFollowsItsLoop) {
    TypingText view;
    view.resize(360, 300);
    int sleeps = 0;
    // The sleeper needs the loop before the loop exists, so it goes through this pointer, which
    // has to be set before run.
    TypewriterText* loop = nullptr;
    // Stops the loop in the middle of the second line ("de"): after its first character.
    auto sleeper = [&](std::chrono::microseconds) -> QCoro::Task<void> {
        // Closing from inside a sleep ends the run at a fixed step. The sleeper returns at once,
        // so the test takes no real time.
        if (++sleeps == 7) loop->close();
        co_return;
    };
    TypewriterText t({{"abc", true}, {"de"}}, nullptr, sleeper, 1);
    loop = &t;
    view.bind(&t);
    EXPECT_TRUE(view.typedPart().isEmpty());
    // Blocks until the run has ended; the view has followed through bind and keeps the state of
    // the last step, "d" out of "de".
    QCoro::waitFor(t.run());
    EXPECT_EQ(view.typedPart(), "d");
    EXPECT_DOUBLE_EQ(view.lineStyle(0).size, AppTextStyles::headlineMedium().size);
}

}  // namespace
}  // namespace qw
