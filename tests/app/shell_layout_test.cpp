/*
 * Builds shell widgets directly and checks what ends up on screen: which widgets the layout
 * mounts, in what order, and what becomes of them when the theme or the touch mode changes.
 * Banners, the sidebar status and the command overlay come from registered factories, so a test
 * registers its lambdas first and then builds a MainLayout or calls showSparkOverlay. Factories,
 * theme mode, touch mode and the reduced-motion source are shared by the whole process, which is
 * why the two fixtures clear factories before and after their tests. Removal is checked through
 * QPointer once pending deferred deletes have been delivered by hand.
 */
#include "app/app_sidebar.h"
#include "app/main_layout.h"
#include "app/spark_overlay.h"
#include "app/theme_cross_fade.h"
#include "core/translations.h"
#include "features/pos/pos_screen_state.h"
#include "support/assets_without.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include <stdexcept>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Keeps the factories and the theme of one test from reaching the next. Touch mode is not restored
// here, so a test that turns it on has to turn it off again.
class MainLayoutSlots : public ::testing::Test {
protected:
    void SetUp() override { clearLayoutWidgetFactories(); }
    void TearDown() override {
        // Lambdas registered by the tests capture locals such as made by reference. Those locals
        // are gone once the test body returns, so the factories must be dropped before another
        // layout is built.
        clearLayoutWidgetFactories();
        ThemeService::instance().setMode(startMode);
    }
    // The content column's widgets from the top: offline banner, banners, screen.
    static QList<QWidget*> column(MainLayout& layout) {
        QList<QWidget*> out;
        // The column is found from the screen upwards, through its parent's layout. If that is not
        // a QVBoxLayout, col is null and the list stays empty, so the callers' size assertions
        // fail before an index is used.
        auto* col = qobject_cast<QVBoxLayout*>(layout.screen()->parentWidget()->layout());
        // Items without a widget, such as spacers, are skipped, so a list index can differ from
        // the layout index.
        for (int i = 0; col && i < col->count(); ++i)
            if (QWidget* w = col->itemAt(i)->widget()) out << w;
        return out;
    }
    // Read when the fixture object is constructed, which happens for each test before SetUp, so it
    // holds the mode from before the test changed anything.
    ThemeMode startMode = ThemeService::instance().mode();
};

TEST_F(MainLayoutSlots, BannersSitBetweenTheOfflineBannerAndTheScreenInTheOrderGiven) {
    int made = 0;
    addTopBannerFactory([&](QWidget* parent) -> QWidget* {
        ++made;
        auto* l = new QLabel("stuck", parent);
        l->setObjectName("stuck");
        return l;
    });
    // A factory may return null. It then adds no entry, which is why the count below is 4 (offline
    // banner, stuck, update, screen) and not 5.
    addTopBannerFactory([](QWidget*) -> QWidget* { return nullptr; });  // nothing to mount here
    MainLayout layout(new QLabel("screen"), "/jobs", nullptr);
    auto* update = new QLabel("update");
    layout.addTopBanner(update);
    const QList<QWidget*> col = column(layout);
    ASSERT_EQ(col.size(), 4);
    EXPECT_EQ(col[0], layout.offlineBanner());
    EXPECT_EQ(col[1]->objectName(), "stuck");
    EXPECT_EQ(col[2], update);
    EXPECT_EQ(col[3], layout.screen());
    EXPECT_EQ(update->parentWidget(), layout.screen()->parentWidget());

    // Each layout gets its own banner; a banner that goes away leaves the order intact.
    MainLayout second(new QLabel("screen"), "/clients", nullptr);
    // One call for each layout built: the factory stays registered after its first use.
    EXPECT_EQ(made, 2);
    // Deleting a widget also takes its item out of the layout. The next banner must still land
    // directly above the screen, giving offline banner, update, later, screen. The old list now
    // holds a dangling pointer, so the column is read afresh.
    delete col[1];
    layout.addTopBanner(new QLabel("later"));
    const QList<QWidget*> after = column(layout);
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[1], update);
    // The column holds plain QWidget pointers; the property lookup reads the label's text without
    // a cast.
    EXPECT_EQ(after[2]->property("text").toString(), "later");
    EXPECT_EQ(after[3], layout.screen());
}

// However narrow the window, the frame keeps the sidebar beside the screen; the compact
// shell is never what shows.
TEST_F(MainLayoutSlots, EveryWidthShowsTheSidebarShell) {
    // Touch mode lives in a singleton and removes the sidebar, so it is set explicitly before the
    // layout is built.
    PosScreenState::instance().setTouchMode(false);
    MainLayout layout(new QLabel("screen"), "/jobs", nullptr);
    auto* compact = layout.findChild<QWidget*>("shell_compact");
    ASSERT_TRUE(compact);
    for (const int width : {360, 1024, 2560}) {
        SCOPED_TRACE(width);
        layout.resize(width, 700);
        layout.show();
        // Lets the posted resize and show events run, so that visibility and positions are final
        // when they are read.
        QCoreApplication::processEvents();
        ASSERT_TRUE(layout.sidebar());
        EXPECT_TRUE(layout.sidebar()->isVisible());
        EXPECT_TRUE(layout.screen()->isVisible());
        EXPECT_FALSE(compact->isVisible());
        // Both origins are mapped into the layout's coordinates, since x() alone is relative to
        // each widget's own parent.
        EXPECT_LT(layout.sidebar()->mapTo(&layout, QPoint()).x(), layout.screen()->mapTo(&layout, QPoint()).x());
    }
}

// The counter's touch mode hides the sidebar of every layout, and switching it
// off brings the sidebar back.
TEST_F(MainLayoutSlots, TheCountersTouchModeHidesTheSidebarUntilItIsOff) {
    PosScreenState::instance().setTouchMode(false);
    MainLayout layout(new QLabel("screen"), "/pos", nullptr);
    ASSERT_TRUE(layout.sidebar());
    PosScreenState::instance().setTouchMode(true);
    // Carries out pending deleteLater calls now; the test body does not return to an event loop
    // that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(layout.sidebar());
    EXPECT_TRUE(posFullScreen());
    MainLayout opened(new QLabel("screen"), "/pos", nullptr);
    EXPECT_FALSE(opened.sidebar()) << "a layout made in touch mode has none either";
    // Both layouts have to react: the one that lost its sidebar, and the one that was built
    // without one and now gets its first.
    PosScreenState::instance().setTouchMode(false);
    ASSERT_TRUE(layout.sidebar());
    EXPECT_TRUE(opened.sidebar());
    // The sidebar that comes back must go in at the front. Appended, it would stand to the right
    // of the page.
    EXPECT_EQ(layout.sidebar()->parentWidget()->layout()->indexOf(layout.sidebar()), 0);
}

TEST_F(MainLayoutSlots, AMountedOfflineBannerTakesThePlaceOfTheBuiltInStrip) {
    MainLayout plain(new QLabel("screen"), "/jobs", nullptr);
    // The cast tells the two kinds apart: the built-in strip is a QLabel, while the factory below
    // returns a plain QWidget.
    EXPECT_NE(qobject_cast<QLabel*>(plain.offlineBanner()), nullptr);  // the built-in strip

    setOfflineBannerFactory([](QWidget* parent) -> QWidget* {
        auto* w = new QWidget(parent);
        w->setObjectName("mountedOffline");
        return w;
    });
    addTopBannerFactory([](QWidget* parent) -> QWidget* { return new QLabel("stuck", parent); });
    MainLayout layout(new QLabel("screen"), "/jobs", nullptr);
    const QList<QWidget*> col = column(layout);
    ASSERT_EQ(col.size(), 3);  // one offline banner only, then the other banner, then the screen
    EXPECT_EQ(col[0]->objectName(), "mountedOffline");
    EXPECT_EQ(layout.offlineBanner(), col[0]);
    EXPECT_EQ(col[2], layout.screen());
}

TEST_F(MainLayoutSlots, TheSidebarStatusIsMadeAgainWhenTheSidebarIsRebuilt) {
    int made = 0;
    setSidebarStatusFactory([&](QWidget* parent) -> QWidget* {
        ++made;
        return new QLabel("synced", parent);
    });
    // Starting from light makes the later switch to dark a real change, whatever mode the process
    // was in.
    ThemeService::instance().setMode(ThemeMode::light);
    MainLayout layout(new QLabel("screen"), "/jobs", nullptr);
    ASSERT_NE(layout.sidebar(), nullptr);
    // A QPointer turns null if the rebuild deletes the first widget, so the comparison at the end
    // never involves a dangling address. The new widget is checked for null before that, so null
    // against null cannot occur.
    QPointer<QWidget> first = layout.sidebar()->statusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(layout.sidebar()->isAncestorOf(first));
    EXPECT_EQ(made, 1);
    ThemeService::instance().setMode(ThemeMode::dark);  // a theme change builds the sidebar afresh
    EXPECT_EQ(made, 2);
    ASSERT_NE(layout.sidebar()->statusWidget(), nullptr);
    EXPECT_NE(layout.sidebar()->statusWidget(), first.data());
}

// The sidebar lies over the page with a light shadow, black at 5 % in both themes: a few pixels
// of the light page next to it are darker, but nowhere darker than that black laid over the page;
// further in nothing changes. On the near-black dark page such a shadow barely shows.
TEST_F(MainLayoutSlots, TheSidebarCastsASoftShadowOnThePage) {
    PosScreenState::instance().setTouchMode(false);
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(int(mode));
        ThemeService::instance().setMode(mode);
        // A bare widget as the screen leaves no text or controls under the sampled pixels.
        MainLayout layout(new QWidget, "/jobs", nullptr);
        layout.resize(1024, 700);
        layout.show();
        QCoreApplication::processEvents();
        SidebarPanel* bar = layout.sidebar();
        ASSERT_TRUE(bar && bar->castShadow());
        // The first pixel column to the right of the sidebar, in the coordinates of the grabbed
        // picture.
        const int edge = bar->mapTo(&layout, QPoint(bar->width(), 0)).x();
        const int y = 350;
        // Samples one row at half the height, 2 pixels past the edge, where the shadow falls, and
        // 40 pixels past it, where it must have ended.
        const auto pixels = [&] {
            const QImage shot = layout.grab().toImage();
            return std::pair{shot.pixelColor(edge + 2, y), shot.pixelColor(edge + 40, y)};
        };
        const auto [nearWith, farWith] = pixels();
        // The same two spots are grabbed again without the shadow, so the page is compared with
        // itself and no theme colour is written into the test.
        bar->castShadow()->hide();
        const auto [nearWithout, farWithout] = pixels();
        // A strict comparison is left out for dark: 5 % of a channel near zero can round away to
        // nothing.
        if (mode == ThemeMode::light) {
            EXPECT_LT(nearWith.lightness(), nearWithout.lightness());
        }
        EXPECT_EQ(farWith, farWithout);
        // Black at 5 % leaves 95 % of a channel; one more step is allowed for rounding. A channel
        // of 200 gives 190 - 1 = 189, and one of 10 gives 9 - 1 = 8.
        const auto darkestAllowed = [](int channel) { return int(channel * 0.95) - 1; };
        EXPECT_GE(nearWith.red(), darkestAllowed(nearWithout.red()));
        EXPECT_GE(nearWith.green(), darkestAllowed(nearWithout.green()));
        EXPECT_GE(nearWith.blue(), darkestAllowed(nearWithout.blue()));
    }
}

TEST_F(MainLayoutSlots, WithoutAStatusWidgetTheSlotAndItsDividerStayHidden) {
    QList<MenuItem> items = visibleMenuItems();
    SidebarPanel bar(items, 0, "Ada", {});
    bar.resize(250, 700);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(bar.statusWidget(), nullptr);
    // Made without a parent: setStatusWidget puts it into the panel, and from then on the panel
    // disposes of it, as the null QPointer further down shows.
    auto* status = new QLabel("Synced");
    bar.setStatusWidget(status);
    QCoreApplication::processEvents();
    EXPECT_TRUE(status->isVisible());
    // The status sits above the footer.
    EXPECT_LT(status->mapTo(&bar, QPoint(0, 0)).y(), bar.footer()->mapTo(&bar, QPoint(0, 0)).y());
    QPointer<QLabel> old(status);
    bar.setStatusWidget(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(bar.statusWidget(), nullptr);
}

TEST_F(MainLayoutSlots, TheFooterQuickAddTileOpensQuickAddFromItselfAndShowsOnlyWithAnOpener) {
    QList<QWidget*> tapped;
    // The second round passes an empty std::function, which is how a caller says that there is no
    // quick add.
    for (const bool withOpener : {true, false}) {
        SCOPED_TRACE(withOpener);
        QWidget host;
        host.resize(250, 300);
        std::function<void(QWidget*)> opener;
        if (withOpener) opener = [&](QWidget* w) { tapped << w; };
        // The footer belongs to host and dies with it at the end of each round.
        auto* footer = new SidebarFooter(
            "Ada", [] {}, [] {}, &host, opener);
        footer->resize(250, footer->sizeHint().height());
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QWidget* tile = footer->findChild<QWidget*>("sidebarQuickAdd");
        ASSERT_EQ(tile != nullptr, withOpener);
        // Without an opener the missing tile was the whole check.
        if (!tile) continue;
        EXPECT_EQ(tile->accessibleName(), translate("quick_add.menu_title"));
        // It stands above the name row and leaves that row free.
        EXPECT_LT(tile->geometry().bottom(), footer->findChild<UserInitialBadge*>()->geometry().top());
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTest::keyClick(tile, Qt::Key_Return);
        // Mouse and Return key each call the opener once, and both hand over the tile itself,
        // which the opener can use as its anchor.
        EXPECT_EQ(tapped, QList<QWidget*>({tile, tile}));
    }
}

// ---- the command overlay ----

class SparkGuard : public ::testing::Test {
protected:
    // A shell built by an earlier test of the program registers the real overlay.
    void SetUp() override { setSparkOverlayFactory({}); }
    // The factory goes first, as it refers to locals of the finished test. An overlay parented to
    // the test's window was already deleted with that window; open is then null and the delete
    // does nothing.
    void TearDown() override {
        setSparkOverlayFactory({});
        delete open.data();
    }
    QPointer<QWidget> open;
};

TEST_F(SparkGuard, OnlyOneOverlayAtATimeAndTheGuardIsReleasedWhenItCloses) {
    EXPECT_FALSE(sparkOverlayAvailable());
    EXPECT_EQ(showSparkOverlay(), nullptr);  // nothing registered: nothing opens
    EXPECT_FALSE(sparkOverlayOpener());      // and the sidebar shows no search button

    QWidget window;
    QStringList texts;
    setSparkOverlayFactory([&](QWidget* w, const QString& text) -> QWidget* {
        texts << text;
        // A plain widget with no delete-on-close attribute of its own, so its removal after
        // close() is arranged by showSparkOverlay.
        return new QWidget(w);
    });
    EXPECT_TRUE(sparkOverlayOpener());
    open = showSparkOverlay(&window, "inv");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->parentWidget(), &window);
    EXPECT_TRUE(sparkOverlayOpen());
    // The refusal comes before the factory is called: texts still holds the single entry from the
    // first request.
    EXPECT_EQ(showSparkOverlay(&window), nullptr);  // a second request while open
    EXPECT_EQ(texts, QStringList{"inv"});

    open->close();  // closing deletes it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_FALSE(sparkOverlayOpen());
    open = showSparkOverlay(&window);
    EXPECT_NE(open, nullptr);
    // Two factory calls for three requests; the refused one left no trace.
    EXPECT_EQ(texts.size(), 2);
}

// The exception reaches the caller, and the guard has to be released on that path too. Otherwise
// no overlay could open again in this process.
TEST_F(SparkGuard, AFactoryThatThrowsDoesNotBlockTheNextOpen) {
    QWidget window;
    bool fail = true;
    setSparkOverlayFactory([&](QWidget* w, const QString&) -> QWidget* {
        if (fail) throw std::runtime_error("index not ready");
        return new QWidget(w);
    });
    EXPECT_THROW(showSparkOverlay(&window), std::runtime_error);
    EXPECT_FALSE(sparkOverlayOpen());
    fail = false;
    open = showSparkOverlay(&window);
    EXPECT_NE(open, nullptr);
}

// The guard must already be held while the factory runs, before there is any widget to look at.
// Without that, the nested call would enter the factory again and recurse without end.
TEST_F(SparkGuard, ARequestFromInsideTheFactoryOpensNothingMore) {
    QWidget window;
    int made = 0;
    setSparkOverlayFactory([&](QWidget* w, const QString&) -> QWidget* {
        ++made;
        EXPECT_EQ(showSparkOverlay(w), nullptr);
        return new QWidget(w);
    });
    open = showSparkOverlay(&window);
    EXPECT_EQ(made, 1);
}

// ---- the sidebar header ----

TEST(SidebarHeaderLogo, TheShippedLogoShowsInBothThemes) {
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        // The mode is set before the header is built, so each round tests a header made in that
        // theme.
        ThemeService::instance().setMode(mode);
        SidebarHeader header;
        EXPECT_TRUE(header.hasLogoImage());
    }
    ThemeService::instance().setMode(ThemeMode::dark);
}

TEST(SidebarHeaderLogo, WithoutTheLogoFileAWhiteWrenchOnTheBrandBlueShows) {
    // A named local lives until the test ends; a temporary would be gone before the header is
    // built.
    const test::AssetsWithout noLogo({"app_logo.png", "app_logo_2.png"});
    SidebarHeader header;
    ASSERT_FALSE(header.hasLogoImage());
    const auto* logo = header.findChild<QLabel*>("sidebarLogo");
    ASSERT_NE(logo, nullptr);
    const QImage box = logo->pixmap().toImage();
    ASSERT_FALSE(box.isNull());
    const int side = logo->width();
    // The box's top edge is brand blue; the middle holds white strokes of the wrench.
    EXPECT_EQ(box.pixelColor(box.width() / 2, 1).rgb(), Palette::primary().rgb());
    // Scans the middle half in each direction: a side of 40 gives 10 to 29. Only pure white
    // counts, so blended edge pixels of the strokes are left out.
    int white = 0;
    for (int y = side / 4; y < side * 3 / 4; ++y)
        for (int x = side / 4; x < side * 3 / 4; ++x)
            if (box.pixelColor(x, y).rgb() == QColor(Qt::white).rgb()) ++white;
    EXPECT_GT(white, 0);
}

// ---- the theme cross-fade ----

TEST(ThemeCrossFadeTest, FadesThePictureOfTheOldThemeOutAndRemovesItself) {
    // Fixes the answer to the reduced-motion question, since a yes makes start return null.
    Motion::setReducedSource([] { return false; });
    QWidget target;
    target.resize(400, 300);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    QPointer<ThemeCrossFade> fade = ThemeCrossFade::start(&target);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->geometry(), target.rect());
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(fade->animation()->duration(), 150);
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
    // Moving the animation's clock by hand avoids waiting: 75 of 150 ms is halfway, so the opacity
    // is 0.5.
    fade->animation()->setCurrentTime(75);
    EXPECT_NEAR(fade->opacity(), 0.5, 0.01);

    // A second switch during the fade replaces it instead of stacking pictures.
    QPointer<ThemeCrossFade> second = ThemeCrossFade::start(&target);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fade.isNull());
    ASSERT_NE(second, nullptr);
    // Jumping to the full duration ends the fade, and the widget then removes itself by a deferred
    // delete.
    second->animation()->setCurrentTime(150);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(target.findChildren<ThemeCrossFade*>().isEmpty());
    Motion::setReducedSource({});
}

TEST(ThemeCrossFadeTest, ReducedMotionOrNoSizeSwitchesAtOnce) {
    QWidget target;
    // With motion allowed, the empty size alone accounts for the first null. The second half swaps
    // the two conditions: a proper size with motion reduced.
    Motion::setReducedSource([] { return false; });
    target.resize(0, 0);
    EXPECT_EQ(ThemeCrossFade::start(&target), nullptr);  // nothing to picture
    target.resize(200, 100);
    Motion::setReducedSource([] { return true; });
    EXPECT_EQ(ThemeCrossFade::start(&target), nullptr);
    Motion::setReducedSource({});
}

}  // namespace
}  // namespace qw
