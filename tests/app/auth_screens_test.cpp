// The signed-out screens as widgets: what they show in both themes, the
// phone code limit and the welcome intro. With QW_AUTH_SHOTS_DIR set, each
// screen is also written there as a PNG to look at.
#include "app/app_navigator.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_layout.h"
#include "app/auth/email_verification_screen.h"
#include "app/auth/login_screen.h"
#include "app/auth/phone_verification_screen.h"
#include "app/auth/sign_up_screen.h"
#include "app/auth/welcome_screen.h"
#include "backend/backend_fixture.h"
#include "core/translations.h"
#include "features/onboarding/setup_widgets.h"
#include "support/assets_without.h"
#include "support/fake_sound_player.h"
#include "support/source_dir.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/hero_flights.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>
#include <algorithm>
#include <gtest/gtest.h>

namespace qw {
namespace {

using testing::runTask;

// The fixture wires the screens to a real AuthController on the client of the backend fixture, but
// replaces time and navigation: timers move only when a test advances them, and locations a screen
// asks for are collected as text. A test that needs other collaborators (key clicks, the setup
// marker, a real navigator) changes deps before it builds its screen.
class AuthScreensTest : public testing::BackendFixture {
protected:
    // The shared body of the logo flight test, defined further down. It is a member so that it can
    // reach deps, and it runs once with the reveal files in place and once without them.
    void flyTheLastWelcomeLogoIntoLogin(bool reveal);
    void SetUp() override {
        // The base goes first because the controller is built on the client that comes from it.
        BackendFixture::SetUp();
        controller = std::make_unique<AuthController>(client.get());
        controller->setDeviceDescriber([] {
            return DeviceDescription{QStringLiteral("Unknown"), QStringLiteral("Debian")};
        });
        AuthController::setInstance(controller.get());
        deps.controller = controller.get();
        deps.client = client.get();
        deps.online = [] { return true; };
        deps.timers = &timers;
        // Going and pushing are recorded in one list, so a test can tell where a screen led but
        // not by which of the two calls.
        deps.nav.go = [this](const QString& l) { went << l; };
        deps.nav.push = [this](const QString& l) { went << l; };
        deps.nav.pop = [] { return false; };
        // Asked of the client at the moment of the call, so a sign-in or sign-out during a test
        // shows at once.
        deps.nav.hasSession = [this] { return client->currentSession().has_value(); };
    }
    // The login screen shown with a logo box of 320.
    std::unique_ptr<LoginScreen> shownLogin() {
        // Theme, removed assets and animation clock have to be set up before this call, since the
        // screen is built, shown and given one round of events here. The caller owns the screen,
        // and it must go before the fixture's controller does.
        auto s = std::make_unique<LoginScreen>(deps);
        s->resize(1000, 900);
        s->show();
        QCoreApplication::processEvents();
        return s;
    }
    void TearDown() override {
        // The theme belongs to the whole process, and several tests leave it light. Putting it
        // back to dark gives the next test a known start.
        ThemeService::instance().setMode(ThemeMode::dark);
        // The global pointer is cleared before the controller is destroyed, so that nobody can
        // reach a deleted object through it. The controller in turn goes before the base teardown
        // because it works on the base's client.
        AuthController::setInstance(nullptr);
        controller.reset();
        BackendFixture::TearDown();
    }

    // Shows the screen at a desktop size; checks every visible text was
    // translated and writes a PNG when asked.
    void look(QWidget* screen, const QString& name, std::function<void()> perTheme = {}, QSize size = {1280, 860}) {
        // Dark comes first, so the theme is light when this returns. The per-theme callback runs
        // after the switch and before the screen is shown, which lets it pick up colours of the
        // theme about to be drawn.
        for (const bool dark : {true, false}) {
            ThemeService::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
            if (perTheme) perTheme();
            screen->resize(size);
            screen->show();
            QCoreApplication::processEvents();
            // Matches a text that is a bare translation key from start to end. "welcome.tap"
            // matches and fails the check, while "Resend in 60 s" has capitals and spaces and
            // passes.
            static const QRegularExpression key(
                QStringLiteral("^(auth|common|errors|welcome|settings)\\.[a-z_.0-9]+$"));
            // Visibility is taken relative to the screen: a label the screen itself has hidden,
            // such as one for another state, is left out.
            for (QLabel* l : screen->findChildren<QLabel*>())
                if (l->isVisibleTo(screen)) {
                    EXPECT_FALSE(key.match(l->text()).hasMatch())
                        << name.toStdString() << ": " << l->text().toStdString();
                }
            for (AppButton* b : screen->findChildren<AppButton*>())
                if (b->isVisibleTo(screen)) {
                    EXPECT_FALSE(key.match(b->label()).hasMatch()) << b->label().toStdString();
                }
            const QString dir = qEnvironmentVariable("QW_AUTH_SHOTS_DIR");
            if (!dir.isEmpty()) {
                // Let the colour fades of the buttons finish before the picture.
                testing::waitUntil([] { return false; }, 400);
                QDir().mkpath(dir);
                screen->grab().save(dir + "/" + name + (dark ? "_dark.png" : "_light.png"));
            }
        }
        screen->hide();
    }

    // Moves the clock a step at a time: a typing pause's waiter goes on from the event loop.
    void typeFor(std::chrono::milliseconds span, std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
        // One big jump would not do: the waiter arms its next pause only when the event loop
        // resumes it, so each step is followed by a round of events. The span is rounded up to
        // whole steps; 7 ms in steps of 5 moves the clock by 10. A coarse step also lengthens
        // pauses, a 14 ms one armed on a step ending at 15.
        for (auto t = std::chrono::milliseconds(0); t < span; t += step) {
            timers.advance(step);
            QCoreApplication::processEvents();
        }
    }

    // Destroyed by hand in TearDown rather than with the fixture, because deps and the global
    // instance point to it.
    std::unique_ptr<AuthController> controller;
    // Stands still between calls to advance, which is why countdowns and typing can be checked to
    // the millisecond.
    ManualTimerSource timers;
    AuthScreenDeps deps;
    // Locations in the order they were asked for. Tests check that it is not empty before they
    // read the last one, as last() on an empty list is not allowed.
    QStringList went;
};

// Each screen lives in a block of its own, so it is destroyed, along with what it is waiting for,
// before the next one is built on the same controller and timers.
TEST_F(AuthScreensTest, EverySignedOutScreenShowsTranslatedTexts) {
    {
        LoginScreen s(deps);
        timers.advance(std::chrono::seconds(1));
        look(&s, "login");
    }
    {
        ForgotPasswordScreen s(deps);
        look(&s, "forgot_password");
        s.emailField()->setText("me@example.com");
        runTask(s.sendReset());
        ASSERT_TRUE(s.emailSent());
        // The label can be compared exactly because the manual clock has not moved since the mail
        // was sent. Taking the pictures in between does not use up the countdown either, as look()
        // waits in real time only.
        EXPECT_EQ(s.resendButton()->label(), "Resend in 60 s");
        EXPECT_FALSE(s.resendButton()->isActive());
        look(&s, "forgot_password_sent");
        timers.advance(std::chrono::seconds(60));
        EXPECT_TRUE(s.resendButton()->isActive());
    }
    {
        SignUpScreen s(deps);
        look(&s, "sign_up");
    }
    {
        EmailVerificationParams p;
        p.email = "new@example.com";
        EmailVerificationScreen s(p, deps);
        look(&s, "email_verification");
    }
    {
        PhoneVerificationScreen s(QStringLiteral("+491701234567"), deps);
        EXPECT_TRUE(s.sendButton()->isActive());
        look(&s, "phone_verification");
    }
    {
        PhoneVerificationScreen s(std::nullopt, deps);  // no number known
        EXPECT_FALSE(s.sendButton()->isActive());
    }
    {
        // Shown on the sheet's surface at the size the sheet gives it.
        ChangePhoneDialog d("+491701234567", deps.supportEmail, {});
        // Outside its sheet the dialog would have no surface of its own behind it, so it fills its
        // background from the palette. The palette is set again in the callback for each theme,
        // since the surface colour has to be the current one.
        d.setAutoFillBackground(true);
        look(
            &d, "change_phone_dialog",
            [&d] {
                QPalette pal = d.palette();
                pal.setColor(QPalette::Window, AppColors::surface());
                d.setPalette(pal);
            },
            QSize(480, d.sizeHint().height()));
    }
    {
        WelcomeScreen s(deps);
        // Without this the page would be caught at its empty start, because the typing runs on the
        // manual clock and nobody advances it here.
        s.finishTypingForTest();
        look(&s, "welcome");
    }
}

// Where the visible pieces of a card sit, in the card's coordinates.
QRect visibleContent(QWidget* card) {
    // Unites the boxes of the visible leaves only. Containers are skipped because their boxes
    // include spacing and stretch, which is the very emptiness the caller looks for. The box
    // starts null, and uniting with a null rectangle gives the other one, so no first case is
    // needed; with nothing visible the result stays null.
    QRect box;
    for (QWidget* w : card->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(card)) continue;
        const auto kids = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // A widget without children counts as a leaf, since none_of holds on an empty list. So
        // does a container whose children are all hidden.
        const bool leaf = std::none_of(kids.begin(), kids.end(), [card](QWidget* k) { return k->isVisibleTo(card); });
        if (leaf) box |= QRect(w->mapTo(card, QPoint(0, 0)), w->size());
    }
    return box;
}

TEST_F(AuthScreensTest, CardsHugTheirContentAndButtonsLineUpWithFields) {
    // The cases hold factories instead of widgets because each screen is built afresh for each
    // window size, so no layout is carried over from the smaller window to the larger one.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const std::vector<Case> cases{
        {"login", [&] { return std::make_unique<LoginScreen>(deps); }},
        {"forgot", [&] { return std::make_unique<ForgotPasswordScreen>(deps); }},
        {"forgot sent",
         [&] {
             auto s = std::make_unique<ForgotPasswordScreen>(deps);
             s->emailField()->setText("me@example.com");
             // The sent state is reached through a real request to the test backend, since that is
             // what swaps the card's content.
             runTask(s->sendReset());
             return s;
         }},
        {"sign up", [&] { return std::make_unique<SignUpScreen>(deps); }},
        {"phone", [&] { return std::make_unique<PhoneVerificationScreen>(QStringLiteral("+491701234567"), deps); }},
    };
    for (const Case& c : cases) {
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()));
            auto screen = c.make();
            screen->resize(size);
            screen->show();
            // The page's minimum height follows the window one layout pass later.
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            auto* layout = screen->findChild<AuthLayout*>();
            ASSERT_NE(layout, nullptr);
            QWidget* card = layout->card();
            // No empty band above or below the content, however tall the window.
            QLayout* inside = card->layout();
            // Wrapped texts make the wanted height depend on the width, so a layout with
            // height-for-width is asked at the card's actual width. Its plain size hint could be
            // for another wrapping and give a wrong limit.
            EXPECT_LE(card->height(), inside->hasHeightForWidth() ? inside->totalHeightForWidth(card->width())
                                                                  : inside->totalSizeHint().height());
            const QRect inner = inside->contentsRect();
            const QRect content = visibleContent(card);
            // Both rectangles are in card coordinates, and inner already leaves out the card's
            // margins. Two pixels of slack are allowed at each end; a card stretched by the window
            // would miss this by far more.
            EXPECT_LE(content.top() - inner.top(), 2);
            EXPECT_LE(inner.bottom() - content.bottom(), 2);
            // A main button's edges are those of the field boxes above it.
            const auto fields = card->findChildren<FormTextField*>();
            for (AppButton* b : card->findChildren<AppButton*>()) {
                if (!b->isVisibleTo(card)) continue;
                const QRect button(b->mapTo(card, QPoint(0, 0)), b->size());
                for (FormTextField* f : fields) {
                    if (!f->isVisibleTo(card)) continue;
                    const QRect field(f->mapTo(card, QPoint(0, 0)), f->size());
                    // A field's widget is wider than the box it draws, by the inset on both sides.
                    // The button has to line up with the drawn box: a field from x 40 with an
                    // inset of 4, say, wants the button to begin at 44. Left and right are checked
                    // apart, so a button that is merely shifted fails too.
                    EXPECT_EQ(button.left(), field.left() + Layout::fieldSideInset) << b->label().toStdString();
                    EXPECT_EQ(button.right(), field.right() - Layout::fieldSideInset) << b->label().toStdString();
                }
            }
        }
    }
}

// The reveal neither shows nor hides the scroll bar of a window too low for the form (which
// would push the column sideways and back), nor moves anything.
TEST_F(AuthScreensTest, LogoRevealTogglesNoScrollBarAndMovesNothingSideways) {
    LoginScreen s(deps);
    s.resize(1024, 768);
    s.show();
    QCoreApplication::processEvents();
    auto* layout = s.findChild<AuthLayout*>();
    ASSERT_NE(layout, nullptr);
    auto* scroll = layout->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QVariantAnimation* reveal = layout->logo()->reveal();
    // Measured before the reveal has moved anything, so it is the place the card must keep during
    // all the steps below.
    const int cardX = layout->card()->mapTo(&s, QPoint(0, 0)).x();
    // The layout starts the reveal itself after a short delay; let that happen and stop it,
    // so the run cannot finish on its own while it is stepped (a slow machine got there).
    ASSERT_TRUE(test::waitUntil([reveal] { return reveal->state() == QAbstractAnimation::Running; }));
    // A stopped animation still takes setCurrentTime and works out the value for it, so the steps
    // act on the layout while no time runs by itself.
    reveal->stop();
    // Whether the bar shows depends on the size of the form, so the test does not demand one
    // state; it demands that the state does not change.
    const bool scrolls = scroll->verticalScrollBar()->isVisible();
    // Stepped by hand.
    for (int t = 0; t <= reveal->duration(); t += reveal->duration() / 8) {
        reveal->setCurrentTime(t);
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), scrolls) << t;
        EXPECT_EQ(layout->card()->mapTo(&s, QPoint(0, 0)).x(), cardX) << t;
    }
    reveal->setCurrentTime(0);
    // Now a real run: a running animation that is set to its full duration ends itself, which
    // stepping a stopped one does not do. Once it has ended, the bar must be free to appear when
    // needed, or a low window could not be scrolled.
    reveal->start();
    reveal->setCurrentTime(reveal->duration());
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// The logo above the card: the theme's still image, 0.369 of the box high on the still screens
// and 80 high on the login screen when its reveal has no animation to play. Without the image
// the logo keeps its height and shows nothing.
TEST_F(AuthScreensTest, TheLogoShowsTheThemesStillImageOrKeepsItsPlaceEmpty) {
    // The expected heights are for a logo box of 320: 0.369 of it is 118.08, so 118 on the still
    // screens, and the fixed 80 on the login screen.
    struct Case {
        const char* what;
        bool login;
        bool dark;
        bool missing;
        int height;
    };
    const std::vector<Case> cases = {
        {"login, dark", true, true, false, 80},
        {"login, light", true, false, false, 80},
        {"login without the images", true, true, true, 80},
        {"forgot password, dark", false, true, false, 118},
        {"forgot password, light", false, false, false, 118},
        {"forgot password without the images", false, false, true, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reveal files are taken out in each case, so the login screen has no animation and
        // must fall back. The missing cases take the still images away as well.
        QStringList gone{"auth_logo_reveal.json", "auth_logo_reveal_dark.json"};
        if (c.missing)
            gone << "auth_logo.png"
                 << "auth_logo_2.png";
        // Must be created before the screen and live as long as it: the files are looked for when
        // the logo is built, and they are back once this object goes out of scope.
        const test::AssetsWithout without(gone);
        ThemeService::instance().setMode(c.dark ? ThemeMode::dark : ThemeMode::light);
        std::unique_ptr<QWidget> screen;
        if (c.login)
            screen = std::make_unique<LoginScreen>(deps);
        else
            screen = std::make_unique<ForgotPasswordScreen>(deps);
        screen->resize(1000, 900);  // a logo box of 320
        screen->show();
        QCoreApplication::processEvents();
        AuthLogo* logo = screen->findChild<AuthLayout*>()->logo();
        EXPECT_EQ(logo->height(), c.height);
        const QImage drawn = logo->grab().toImage();
        int opaque = 0;
        // Counts pixels with any colour at all, however faint, so the empty case demands a fully
        // transparent picture.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) opaque += drawn.pixelColor(x, y).alpha() > 0;
        if (c.missing) {
            EXPECT_EQ(opaque, 0) << "an empty box";
            EXPECT_TRUE(logo->imageRect().isEmpty());
        } else {
            // A tenth of the area is a low bar that any real logo clears: for a 320 by 80 picture
            // it is 2560 pixels. It tells a drawn image from a few stray pixels without depending
            // on the artwork.
            EXPECT_GT(opaque, drawn.width() * drawn.height() / 10);
            // The image is fitted in fractions of a pixel while the widget has whole ones, hence
            // the half pixel of slack here and in the width.
            EXPECT_NEAR(logo->imageRect().height(), c.height, 0.5) << "fitted at the logo's height";
            EXPECT_LE(logo->imageRect().width(), 320.5);
        }
    }
}

namespace {

// The drawn pixels of a widget, on a transparent ground.
QImage drawnPixels(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Opaque here means not fully transparent: half-covered edge pixels count as well.
int opaquePixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

// Mean difference per channel (0..255) of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    // Pictures of different size count as the largest possible difference. An upper limit then
    // fails as it should, and the loop below cannot read outside the smaller picture.
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                   std::abs(qAlpha(p) - qAlpha(q));
        }
    // The sum runs over four channels of each pixel. In a picture of two pixels where one differs
    // by 8 in red alone, the mean is 8 / (4 * 2) = 1, so a small difference spread widely weighs
    // as much as a large one in few pixels.
    return sum / (4.0 * a.width() * a.height());
}

// The theme's still logo as the still screens draw it: fitted into the box side by 0.369 of it.
QImage stillLogoAt(bool dark, const QSize& size) {
    // Painted in the premultiplied format, which QPainter handles best, and converted at the end
    // to the format drawnPixels() delivers, so that both sides of a comparison are alike.
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory; without the fill the area around the logo would differ
    // at random.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage img = authStillLogo(dark);
    // Scaled to fit and centred: an image of 600 by 200 in a box of 320 by 118 becomes 320 by
    // 106.67 and starts 5.67 below the top.
    const QSizeF s = QSizeF(img.size()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2), s), img);
    p.end();
    return out.convertToFormat(QImage::Format_ARGB32);
}

// The reveal file's own length at its frame rate, in ms.
double revealFileMs(const QString& name) {
    QFile f(test::sourcePath(QStringLiteral("assets/") + name));
    // An unreadable file gives a length of 0, which the caller's check for more than 1000 ms turns
    // into a failure.
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    // First and last frame over the frame rate: frames 0 to 90 at 30 a second make 3000 ms.
    return (o.value("op").toDouble() - o.value("ip").toDouble()) / o.value("fr").toDouble() * 1000.0;
}

// Rows of the picture holding a drawn pixel: first and last.
std::pair<int, int> inkRows(const QImage& img) {
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) {
                // The first row is set once and the last one is overwritten by each later row with
                // ink. One pixel is enough for a row, so the break leaves it early. An empty
                // picture gives -1 for both.
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

}  // namespace

// The login logo plays the theme's reveal at 0.58 of the file's own length, starting by itself,
// and shows the window of its frame that the reveal value gives: 0.884 of the box at the start,
// the still logo's 0.369 at the end, where it looks like the still logo.
TEST_F(AuthScreensTest, TheLoginLogoPlaysTheThemesRevealThroughItsNarrowingWindow) {
    struct Case {
        const char* what;
        bool dark;
        const char* file;
    };
    for (const Case& c :
         {Case{"dark", true, "auth_logo_reveal_dark.json"}, Case{"light", false, "auth_logo_reveal.json"}}) {
        SCOPED_TRACE(c.what);
        // Created before the screen, so that the reveal started by the screen runs on this clock
        // and does not move on between the checks.
        test::AnimClock clock;
        ThemeService::instance().setMode(c.dark ? ThemeMode::dark : ThemeMode::light);
        const std::unique_ptr<LoginScreen> s = shownLogin();
        AuthLogo* logo = s->findChild<AuthLayout*>()->logo();
        ASSERT_TRUE(logo->playsReveal());
        QVariantAnimation* reveal = logo->reveal();
        const double fileMs = revealFileMs(c.file);
        ASSERT_GT(fileMs, 1000);
        // A file of 3000 ms gives 1740. One millisecond of slack covers the rounding to whole
        // milliseconds.
        EXPECT_NEAR(reveal->duration(), 0.58 * fileMs, 1);
        EXPECT_EQ(reveal->state(), QAbstractAnimation::Running) << "runs once the animation has loaded";
        // 0.884 * 320 is 282.88, rounded to 283.
        EXPECT_EQ(logo->height(), 283) << "0.884 of the box before it moves";

        struct Step {
            double value;
            int height;
        };
        // Start, middle and end of the narrowing. Only the middle height is taken from the
        // layout's own function; the ends are written out, so a change to that function cannot
        // move them unnoticed.
        for (const Step& step : {Step{0.0, 283}, Step{0.5, authRevealWindowHeight(0.5, 320)}, Step{1.0, 118}}) {
            SCOPED_TRACE(step.value);
            // The value is turned into a time by plain proportion, so the middle step also
            // requires the reveal to stand at 0.5 after half its duration.
            reveal->setCurrentTime(int(std::lround(step.value * reveal->duration())));
            clock.advance(0);
            QCoreApplication::processEvents();
            EXPECT_EQ(logo->height(), step.height);
            const QImage drawn = drawnPixels(logo);
            ASSERT_EQ(drawn.size(), QSize(320, step.height));
            EXPECT_GT(opaquePixels(drawn), 200) << "something is drawn";
            // The window shows the frame's middle, so what is drawn stands about the middle row.
            const auto [first, last] = inkRows(drawn);
            // The allowance grows with the window: about 23 rows around 141.5 at the start and
            // about 9 around 59 at the end. A window cut from the top or bottom of the frame would
            // leave the ink off centre.
            EXPECT_NEAR((first + last) / 2.0, step.height / 2.0, step.height * 0.08) << first << ".." << last;
        }
        // The end of the reveal is the still logo of the other auth screens.
        EXPECT_LT(meanDifference(drawnPixels(logo), stillLogoAt(c.dark, QSize(320, 118))), 6);
        // The counter-check: against the other theme's image there has to be a visible difference,
        // or the check before it would also pass with the wrong logo.
        EXPECT_GT(meanDifference(drawnPixels(logo), stillLogoAt(!c.dark, QSize(320, 118))), 1)
            << "the theme's own logo";
    }
}

// Switching the theme switches the animation; a theme without one shows its still image.
TEST_F(AuthScreensTest, TheLoginLogoFollowsTheThemeToItsAnimationOrStillImage) {
    // Only the light reveal is missing, so one screen can be taken from animation to still image
    // and back.
    const test::AssetsWithout without({"auth_logo_reveal.json"});
    test::AnimClock clock;
    ThemeService::instance().setMode(ThemeMode::dark);
    const std::unique_ptr<LoginScreen> s = shownLogin();
    AuthLogo* logo = s->findChild<AuthLayout*>()->logo();
    ASSERT_TRUE(logo->playsReveal());
    // Played to its end first. The last check of this test depends on it: a reveal that started
    // again on the return to dark would stand at 283, not 118.
    logo->reveal()->setCurrentTime(logo->reveal()->duration());
    QCoreApplication::processEvents();
    EXPECT_LT(meanDifference(drawnPixels(logo), stillLogoAt(true, QSize(320, 118))), 6);
    ThemeService::instance().setMode(ThemeMode::light);
    QCoreApplication::processEvents();
    EXPECT_FALSE(logo->playsReveal());
    EXPECT_EQ(logo->height(), AuthLogo::fallbackHeight);
    EXPECT_NEAR(logo->imageRect().height(), AuthLogo::fallbackHeight, 0.5);
    EXPECT_GT(opaquePixels(drawnPixels(logo)), 320 * 80 / 10) << "the light still image";
    ThemeService::instance().setMode(ThemeMode::dark);
    // Gives the animation of the dark theme the chance to load again before the logo is asked
    // about it.
    clock.settle();
    EXPECT_TRUE(logo->playsReveal());
    EXPECT_EQ(logo->height(), 118) << "back on the finished reveal";
}

// A reveal file that holds no playable animation leaves the still image 80 high.
TEST_F(AuthScreensTest, AnUnplayableRevealFileFallsBackToTheStillImage) {
    // The intact file is read before it is taken out below, since the case cut short is made from
    // its first half.
    QFile real(test::sourcePath(QStringLiteral("assets/auth_logo_reveal_dark.json")));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray full = real.readAll();
    struct Case {
        const char* what;
        QByteArray text;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"v\": \"5.7.0\", \"layers\": [oops"},
        {"JSON of no animation", "{\"hello\": 1}"},
        {"cut short", full.left(full.size() / 2)},
        {"empty", ""},
    };
    ThemeService::instance().setMode(ThemeMode::dark);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order counts: the intact file is out of the way first, then the broken text is
        // written under its name, and only then is the screen built that tries to load it.
        const test::AssetsWithout without({"auth_logo_reveal_dark.json"});
        QFile bad(QDir(assetsDir()).filePath("auth_logo_reveal_dark.json"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(c.text);
        // Closing writes out what is still buffered; the screen opens the file by itself and has
        // to find the whole text.
        bad.close();
        const std::unique_ptr<LoginScreen> s = shownLogin();
        AuthLogo* logo = s->findChild<AuthLayout*>()->logo();
        EXPECT_FALSE(logo->playsReveal());
        EXPECT_EQ(logo->height(), AuthLogo::fallbackHeight);
        EXPECT_GT(opaquePixels(drawnPixels(logo)), 320 * 80 / 10);
    }
}

// The times are picked around the 200 ms: after 100 the colour must lie strictly between the two
// ends, and after 250 it must have arrived. A surface that switched at once would already fail
// halfway.
TEST_F(AuthScreensTest, TheBackButtonsSurfaceEasesIntoAndOutOfItsHoverTintOver200Ms) {
    test::AnimClock clock;
    // With reduced motion the tint could jump, so the setting is fixed here instead of being read
    // from the system. It holds for the whole process, which is why the end of the test clears it.
    Motion::setReducedSource([] { return false; });
    ThemeService::instance().setMode(ThemeMode::light);
    AuthLayoutOptions options;
    options.showBackButton = true;
    AuthLayout layout(new QWidget, options, deps.nav);
    layout.resize(1024, 768);
    layout.show();
    QCoreApplication::processEvents();
    auto* back = layout.findChild<QWidget*>(QStringLiteral("authBack"));
    ASSERT_NE(back, nullptr);
    // Beside the icon, inside the 1 px frame.
    const auto fill = [back] {
        // A fifth of the width in and at half height is a spot that shows the surface alone, so
        // one pixel is enough to read its colour.
        const QImage shot = back->grab().toImage();
        return shot.pixelColor(shot.width() / 5, shot.height() / 2);
    };
    const QColor rest = fill();
    // The event is sent straight to the button, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(back, &enter);
    clock.advance(100);
    const QColor halfway = fill();
    clock.advance(150);
    const QColor hovered = fill();
    EXPECT_NE(halfway, rest);
    EXPECT_NE(halfway, hovered);
    // The tint is the brand blue's: more blue than red once in.
    EXPECT_GT(hovered.blue() - hovered.red(), rest.blue() - rest.red());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(back, &leave);
    clock.advance(100);
    EXPECT_NE(fill(), rest);
    clock.advance(150);
    // The way back has to end on exactly the resting colour, without a trace of the tint left by
    // rounding.
    EXPECT_EQ(fill(), rest);
    Motion::setReducedSource({});
}

TEST_F(AuthScreensTest, SignUpValidatesBeforeSending) {
    SignUpScreen s(deps);
    // The request count is the proof that a refusal happens on the device: it must stay the same
    // through both faulty forms, and nothing else in the test talks to the server in between.
    const int before = server->requestCount();
    s.fullNameField()->setText("Ada");
    s.emailField()->setText("ada@example");
    s.passwordField()->setText("secret-pass");
    s.confirmField()->setText("secret-pass");
    runTask(s.signUp());
    EXPECT_EQ(server->requestCount(), before);  // bad e-mail
    s.emailField()->setText("ada@example.com");
    // Differs from the password in the case of the last letter only, so a comparison that ignores
    // case would let it through.
    s.confirmField()->setText("secret-pasS");
    runTask(s.signUp());
    EXPECT_EQ(server->requestCount(), before);  // confirmation differs
    s.confirmField()->setText("secret-pass");
    runTask(s.signUp());
    // The server asks for no confirmation here, so signing up gives a session at once and leads to
    // the dashboard. With confirmation required the way goes to the verification route, which
    // another test covers.
    EXPECT_TRUE(client->currentSession().has_value());
    ASSERT_FALSE(went.isEmpty());
    EXPECT_EQ(went.last(), "/dashboard");
}

TEST_F(AuthScreensTest, SignUpStartsInItsFirstFieldAndTabReachesEyesAndLinks) {
    SignUpScreen s(deps);
    s.resize(1024, 900);
    s.show();
    // Focus is given only to a window that is really up, so the test waits for that before it asks
    // for the focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), s.fullNameField()->input());

    // Walk the Tab order from the first field back round to it.
    QStringList reached;
    QWidget* w = s.fullNameField()->input();
    // The focus chain is a ring, and coming back to the first input ends the walk. The limit of
    // 200 keeps a ring that misses that input from running forever.
    for (int i = 0; i < 200; ++i) {
        w = w->nextInFocusChain();
        if (w == s.fullNameField()->input()) break;
        // The chain also contains widgets the Tab key skips: hidden ones, disabled ones and those
        // without Tab focus. Only what a user would really reach is noted.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) reached << w->objectName();
    }
    // Two, as both the password and its confirmation have an eye.
    EXPECT_EQ(reached.count("revealPassword"), 2) << reached.join(",").toStdString();
    EXPECT_TRUE(reached.contains("consentText")) << reached.join(",").toStdString();

    // The eye answers the keyboard.
    auto* eye = s.findChild<QWidget*>("revealPassword");
    ASSERT_NE(eye, nullptr);
    eye->setFocus(Qt::TabFocusReason);
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_EQ(s.passwordField()->input()->echoMode(), QLineEdit::Normal);
}

TEST_F(AuthScreensTest, SignUpNeedingConfirmationOpensVerificationRoute) {
    server->setRequireEmailConfirmation(true);
    bool setupOwed = false;
    // Set before the screen is built, so that the screen gets it along with the rest of deps.
    deps.markSetupOwed = [&] { setupOwed = true; };
    SignUpScreen s(deps);
    s.fullNameField()->setText("Ada");
    s.emailField()->setText("a+1@example.com");
    for (const PhoneCountry& c : phoneCountries())
        if (c.isoCode == "DE") s.phoneField()->selectCountry(c);
    // Typed as a national number with a space. The prefix comes from the country chosen above, and
    // the route below must carry both joined and without the space: +491701234567.
    s.phoneField()->input()->setText("170 1234567");
    s.passwordField()->setText("secret-pass");
    s.confirmField()->setText("secret-pass");
    runTask(s.signUp());
    ASSERT_FALSE(went.isEmpty());
    // The account exists although it is not confirmed yet, so the server already knows an id for
    // it.
    const QString id = *server->userIdForEmail("a+1@example.com");
    // A plain + in a query can be read back as a space, so the one in the address and the one in
    // the number both have to arrive as %2B. This is why the test uses an address with a + in it.
    EXPECT_EQ(went.last(), "/email-verification?email=a%2B1%40example.com&userId=" + id + "&phone=%2B491701234567");
    EXPECT_TRUE(setupOwed);
}

TEST_F(AuthScreensTest, ThirdWrongCodeSignsOutTwoSecondsLater) {
    // The phone step belongs to an account that is signed in. The session made here is also the
    // one whose end is checked below.
    signUp(*client, "phone@example.com");
    PhoneVerificationScreen s(QStringLiteral("+491701234567"), deps);
    EXPECT_TRUE(s.sendButton()->isActive());
    runTask(s.sendCode());
    ASSERT_TRUE(s.codeSent()) << controller->state().errorKey.toStdString();
    EXPECT_EQ(s.resendCountdown(), 60);
    for (int i = 1; i <= 3; ++i) {
        // Six digits in the right form, so the code is sent and refused by the server. Only such a
        // refusal counts as an attempt; malformed codes do not.
        s.codeField()->setText("000000");
        runTask(s.verify());
        EXPECT_EQ(s.failedCodeAttempts(), i);
    }
    EXPECT_FALSE(s.verifyButton()->isActive());
    ASSERT_TRUE(s.signOutScheduled());
    EXPECT_TRUE(client->currentSession().has_value());
    // One millisecond before the two seconds are up the session must still be there, and the next
    // one ends it. Together the two steps pin the delay exactly.
    timers.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(client->currentSession().has_value());
    timers.advance(std::chrono::milliseconds(1));
    // The timer only starts the sign-out, which is a request of its own and finishes later in the
    // event loop, so the test waits for the navigation that follows it.
    ASSERT_TRUE(testing::waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(went.last(), "/login");
    EXPECT_FALSE(client->currentSession().has_value());
}

TEST_F(AuthScreensTest, MalformedCodeIsRefusedWithoutCounting) {
    signUp(*client, "code@example.com");
    PhoneVerificationScreen s(QStringLiteral("+491701234568"), deps);
    runTask(s.sendCode());
    ASSERT_TRUE(s.codeSent());
    const int before = server->requestCount();
    // Each code breaks the six-digit form in another way: a space inside, a digit short, a letter
    // among the digits. Spaces around a code are trimmed, as the next test shows, but one in the
    // middle is not.
    for (const char* code : {"123 456", "12345", "12a456"}) {
        s.codeField()->setText(code);
        runTask(s.verify());
    }
    EXPECT_EQ(s.failedCodeAttempts(), 0);
    EXPECT_EQ(server->requestCount(), before);
}

// What typing and pasting let into the code input, and what the check then makes of it.
TEST_F(AuthScreensTest, APastedCodeWithSurroundingSpacesIsTrimmedAndAccepted) {
    signUp(*client, "paste@example.com");
    PhoneVerificationScreen s(QStringLiteral("+491701234570"), deps);
    runTask(s.sendCode());
    ASSERT_TRUE(s.codeSent()) << controller->state().errorKey.toStdString();
    // The code the test server made up for this number; there is none until sendCode() has run.
    const std::optional<QString> code = server->lastCodeFor(QStringLiteral("+491701234570"));
    ASSERT_TRUE(code.has_value());
    QLineEdit* input = s.codeField()->input();
    // Taken after the code was requested, so that only the checks below could raise it.
    const int before = server->requestCount();
    // A digit too many stays in the field whole and is refused on the device.
    QTest::keyClicks(input, QStringLiteral("1234567"));
    // Cutting the input to six digits would turn a mistyped code into a well-formed wrong one,
    // which would be sent and counted as an attempt.
    EXPECT_EQ(input->text(), "1234567");
    runTask(s.verify());
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_TRUE(went.isEmpty());
    // Letters do not get in at all.
    input->clear();
    QTest::keyClicks(input, QStringLiteral("12a"));
    EXPECT_EQ(input->text(), "12");
    input->clear();
    // Goes through the real clipboard and paste(), since pasted text takes another way into the
    // field than single keys or setText(). The spaces stay visible in the field; they are dropped
    // only when the code is checked.
    QGuiApplication::clipboard()->setText(QStringLiteral(" ") + *code + QStringLiteral(" "));
    input->paste();
    EXPECT_EQ(input->text(), QStringLiteral(" ") + *code + QStringLiteral(" "));
    runTask(s.verify());
    EXPECT_EQ(s.failedCodeAttempts(), 0);
    ASSERT_FALSE(went.isEmpty()) << controller->state().errorKey.toStdString();
    EXPECT_EQ(went.last(), "/dashboard");
}

// The intro's preference in a store of the test's own, for one scope.
struct OwnIntroStore {
    // The order of the two members matters: the settings file lies inside the directory, and
    // members are destroyed in reverse, so the settings can write their last changes before the
    // directory is removed.
    QTemporaryDir dir;
    QSettings prefs{dir.path() + "/prefs.ini", QSettings::IniFormat};
    OwnIntroStore() { WelcomeIntroStore::instance().setStore(&prefs); }
    // Runs before the members are destroyed, so the shared store lets go of the settings while
    // they still exist.
    ~OwnIntroStore() { WelcomeIntroStore::instance().setStore(nullptr); }
};

TEST_F(AuthScreensTest, WelcomeIntroIgnoresTapsUntilReadyAndFinishesToLogin) {
    const OwnIntroStore store;
    // Declared before the screen and therefore destroyed after it, so the screen can still release
    // its players while closing.
    test::FakeSoundPlayers sounds;
    deps.keyClicks = sounds.factory();
    WelcomeScreen s(deps);
    runTask(s.tap());
    EXPECT_EQ(s.currentPage(), 0);  // still typing
    EXPECT_FALSE(s.swipeTo(1));
    // Far longer than a page needs to type its lines and hint, so the page is surely ready
    // afterwards. The checks for readiness would catch a page that outgrew it.
    const auto read = std::chrono::seconds(30);
    const auto step = std::chrono::milliseconds(5);
    typeFor(read, step);
    ASSERT_TRUE(s.pageReady());
    EXPECT_FALSE(s.typedHintForTest().isEmpty());
    runTask(s.tap());
    EXPECT_EQ(s.currentPage(), 1);
    EXPECT_FALSE(s.pageReady());
    EXPECT_TRUE(s.typedLinesForTest().isEmpty());  // types from the start
    // The page just left had players for its lines and for its hint. Only the three for the new
    // lines may be alive now, or each page turn would add more.
    EXPECT_EQ(sounds.journal->alive, 3) << "the old page's click players are gone, the new lines warmed three";
    typeFor(read, step);
    // A ready page can be left backwards too. Coming back does not count as having read it: it
    // types again and has to become ready before the next tap works.
    EXPECT_TRUE(s.swipeTo(0));  // back again: typed anew
    EXPECT_FALSE(s.pageReady());
    typeFor(read, step);
    runTask(s.tap());
    typeFor(read, step);
    runTask(s.tap());
    EXPECT_EQ(s.currentPage(), 2);
    // Reaching the last page is not enough; the intro counts as seen only when the tap on that
    // page finishes it. Someone who closes the app here gets the intro again.
    EXPECT_FALSE(WelcomeIntroStore::instance().hasSeen());
    typeFor(read, step);
    runTask(s.tap());
    EXPECT_TRUE(WelcomeIntroStore::instance().hasSeen());
    ASSERT_FALSE(went.isEmpty());
    EXPECT_EQ(went.last(), "/login");
}

TEST_F(AuthScreensTest, AClickAnywhereOnAReadyWelcomePageSlidesTheNextInAndTheDotsFollow) {
    test::FakeSoundPlayers sounds;
    deps.keyClicks = sounds.factory();
    test::AnimClock clock;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "animated");
        Motion::setReducedSource([reduced] { return reduced; });
        WelcomeScreen s(deps);
        s.resize(420, 800);
        s.show();
        auto* dots = s.findChild<PageDots*>();
        ASSERT_NE(dots, nullptr);
        EXPECT_EQ(dots->current(), 0);
        // The bottom() of a QRect is the last row inside it, hence the 1 added. In a window 800
        // high the dots end at 776.
        EXPECT_EQ(dots->geometry().bottom() + 1, s.height() - 24) << "24 above the bottom";
        const int restX = s.linesView()->x();
        const QPoint middle(s.width() / 2, s.height() / 2);  // over the typed lines
        // Sent to the window, not to the screen widget, so that it is delivered to whatever lies
        // under the point. The typed lines lie there, and they must not swallow the click.
        QTest::mouseClick(s.windowHandle(), Qt::LeftButton, {}, middle);
        EXPECT_EQ(s.currentPage(), 0) << "a click while the page types does nothing";
        typeFor(std::chrono::seconds(30), std::chrono::milliseconds(5));
        ASSERT_TRUE(s.pageReady());
        QTest::mouseClick(s.windowHandle(), Qt::LeftButton, {}, middle);
        // The page number and the dots change with the click itself; the slide that follows only
        // moves what is already the new page.
        EXPECT_EQ(s.currentPage(), 1);
        EXPECT_EQ(dots->current(), 1);
        if (!reduced) {
            // Half the slide time, when the new page must be on its way in: right of its place,
            // but by less than a screen's width.
            clock.advance(WelcomeScreen::kPageSlideMs / 2);
            EXPECT_GT(s.linesView()->x(), restX) << "half way, the page still comes in from the right";
            EXPECT_LT(s.linesView()->x(), restX + s.width());
        }
        // Another full slide time, one and a half in all, so the page has to stand exactly at
        // rest. With reduced motion it is held to the same place.
        clock.advance(WelcomeScreen::kPageSlideMs);
        EXPECT_EQ(s.linesView()->x(), restX);
    }
    Motion::setReducedSource({});
}

// Finishing the intro, the logo of its last page flies into the login screen's logo: it leaves
// from where the intro shows it, lasts as long as the login page takes to fade in (500 ms) and
// lands on the login logo, the app logo fitted inside it.
TEST_F(AuthScreensTest, TheLastWelcomePagesLogoFliesIntoTheLoginScreensLogo) {
    const OwnIntroStore store;
    test::FakeSoundPlayers sounds;
    deps.keyClicks = sounds.factory();
    // With the reveal the landing box narrows during the flight: the flight follows it.
    for (const bool reveal : {false, true}) {
        SCOPED_TRACE(reveal ? "with the reveal" : "with the still stand-in");
        flyTheLastWelcomeLogoIntoLogin(reveal);
    }
}

void AuthScreensTest::flyTheLastWelcomeLogoIntoLogin(bool reveal) {
    // An optional, so that the files are removed only for the run without the reveal, yet stay
    // removed until the function ends.
    std::optional<test::AssetsWithout> noReveal;
    if (!reveal) noReveal.emplace(QStringList{"auth_logo_reveal.json", "auth_logo_reveal_dark.json"});
    test::AnimClock clock;
    Motion::setReducedSource([] { return false; });
    QWidget window;
    window.resize(1000, 800);
    auto* stack = new QStackedWidget(&window);
    stack->setGeometry(window.rect());
    auto* router = new AppRouter(stack);
    // Passes on only the link and the matched path; the other inputs keep their defaults.
    AppNavigator nav(router, [](const QString& link, const QString& path) {
        RedirectInputs in;
        in.link = link;
        in.matchedPath = path;
        return in;
    });
    // Replaces the recording set up by the fixture with real navigation, because a flight needs
    // two pages in one router. It refers to the local navigator, so it is good for this run only,
    // and each run sets its own. The routes below build their screens from deps later, when they
    // are opened.
    deps.nav.go = [&nav](const QString& l) { nav.go(l); };
    router->addRoute("/welcome", [this](const RouteMatch&) { return new WelcomeScreen(deps); });
    router->addRoute("/login", [this](const RouteMatch&) { return new LoginScreen(deps); });
    window.show();
    nav.go("/welcome");
    clock.advance(600);
    auto* welcome = qobject_cast<WelcomeScreen*>(router->currentPage());
    ASSERT_NE(welcome, nullptr);
    // Two taps lead from page 0 to page 2, the last. After each, 400 ms let the slide end, so that
    // the logo is measured at rest.
    for (int page = 0; page < 2; ++page) {
        welcome->finishTypingForTest();
        runTask(welcome->tap());
        clock.advance(400);
    }
    ASSERT_EQ(welcome->currentPage(), 2);
    welcome->finishTypingForTest();
    // The app logo is square: it stands in the middle of its box, as high as the box or as wide.
    auto logoIn = [&window](QWidget* box) {
        // For a box of 320 by 118 at the window's corner the side is 118 and the square starts at
        // x 160 - 59 = 101. Both ends of the flight are measured this way, since the boxes have
        // different shapes but the logo in them stays square.
        const QRectF r(box->mapTo(&window, QPoint(0, 0)), QSizeF(box->size()));
        const double side = std::min(r.width(), r.height());
        return QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    };
    ASSERT_TRUE(welcome->emblem()->isVisible());
    // Has to be taken before the tap, because that tap finishes the intro and the welcome page
    // gives way to the login page.
    const QRectF from = logoIn(welcome->emblem());
    runTask(welcome->tap());
    clock.settle();
    auto* login = qobject_cast<LoginScreen*>(router->currentPage());
    ASSERT_NE(login, nullptr);
    HeroThumbnail* landing = login->layoutFrame()->emblem();
    ASSERT_NE(landing, nullptr);
    // Asked anew each time, as the list changes when a flight lands. The flight pointer taken from
    // it below is used only while the flight is still running.
    auto running = [router] { return router->findChild<HeroFlights*>()->running(); };
    ASSERT_EQ(running().size(), 1);
    HeroFlight* flight = running().first();
    EXPECT_EQ(flight->tag(), "qw-emblem");
    EXPECT_TRUE(landing->inFlight()) << "the login logo waits under the flight";
    // The flight has hardly begun, so it must still have the size and height of the logo it left.
    // The slack covers the little it may have moved already.
    EXPECT_NEAR(flight->currentRect().width(), from.width(), from.width() * 0.05);
    EXPECT_NEAR(flight->currentRect().center().y(), from.center().y(), 8);
    clock.advance(300);
    EXPECT_EQ(running().size(), 1) << "still flying at 300 ms";
    // 480 of the 500 ms are over: near enough to the end to compare with the landing place, early
    // enough for the flight to be still there to ask.
    clock.advance(180);
    // Measured now and not at the start, because with the reveal the landing box has been
    // narrowing all the while. A flight aimed at the old box would miss by more than the 4
    // allowed.
    const QRectF to = logoIn(landing);
    if (!reveal) {
        EXPECT_NEAR(to.height(), AuthLogo::fallbackHeight, 0.5);
    }
    EXPECT_NEAR(flight->currentRect().width(), to.width(), 4);
    EXPECT_NEAR(flight->currentRect().center().x(), to.center().x(), 4);
    EXPECT_NEAR(flight->currentRect().center().y(), to.center().y(), 4);
    // At 680 ms the flight must be gone and the login logo shown in its place; one still marked as
    // in flight would stay hidden.
    clock.advance(200);
    EXPECT_TRUE(running().isEmpty());
    EXPECT_FALSE(landing->inFlight());
    Motion::setReducedSource({});
}

// A welcome page keeps 32 from both sides at any width, and its logo takes 0.78 of that
// column, centred (the logo itself is as big as the column's four shares of the height allow).
TEST_F(AuthScreensTest, TheWelcomePagesColumnRunsTo32FromTheSidesAtAnyWidth) {
    test::FakeSoundPlayers sounds;
    deps.keyClicks = sounds.factory();
    for (const QSize size : {QSize(420, 800), QSize(1600, 900), QSize(2560, 1400)}) {
        SCOPED_TRACE(size.width());
        WelcomeScreen s(deps);
        s.resize(size);
        s.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.linesView()->geometry().left(), 32);
        EXPECT_EQ(s.linesView()->geometry().right() + 1, size.width() - 32);
        EXPECT_EQ(s.hintView()->geometry().left(), 32);
        EXPECT_EQ(s.hintView()->geometry().right() + 1, size.width() - 32);
        const QRect logo = s.emblem()->geometry();
        // For the window of 420 the column is 356 wide and the logo's box 277.68, for 1600 it is
        // 1536 and 1198.08. The pixel of slack is for rounding to whole widths.
        EXPECT_NEAR(logo.width(), 0.78 * (size.width() - 64), 1);
        EXPECT_NEAR(logo.center().x(), size.width() / 2.0, 1);
    }
}

QStringList welcomeTexts(int page) {
    QStringList texts;
    // Translated in the order the page lists its lines, the order in which they are typed. The
    // page number must be one that exists; it is not checked.
    for (const WelcomeLine& l : welcomePages()[page].lines) texts << translate(QString::fromLatin1(l.key));
    return texts;
}

// Counts in QChar units, the same in which the typed parts grow, so totals and progress can be
// compared directly.
int sizeOf(const QStringList& lines) {
    int n = 0;
    for (const QString& l : lines) n += int(l.size());
    return n;
}

// Follows the first page a millisecond at a time from its start to its ready tap hint.
TEST_F(AuthScreensTest, WelcomePageTypesItsLinesWithKeyClicksThenTheTapHint) {
    test::FakeSoundPlayers sounds;
    deps.keyClicks = sounds.factory();
    WelcomeScreen s(deps);
    const QStringList texts = welcomeTexts(0);
    const QString hint = translate(QStringLiteral("welcome.tap"));
    // Each call filters the whole journal again, so the number is the total of clicks since the
    // screen was built, not those of the last step.
    const auto plays = [&] { return int(sounds.journal->events.filter(QRegularExpression(" play$")).size()); };
    EXPECT_EQ(sounds.made.size(), 3) << "the lines warm their three key players up before typing";

    typeFor(std::chrono::milliseconds(259));
    EXPECT_TRUE(s.typedLinesForTest().isEmpty()) << "a line waits 260 ms before its first character";
    typeFor(std::chrono::milliseconds(1));
    EXPECT_EQ(s.typedLinesForTest(), QStringList{texts[0].left(1)});

    // The count continues from the 260 ms already passed, with the first character typed. The loop
    // ends at 20 seconds even if the page does not get ready, and the check after it then reports
    // that.
    int elapsed = 260, lastTyped = 1, linesDoneAt = -1;
    while (!s.pageReady() && elapsed < 20'000) {
        typeFor(std::chrono::milliseconds(1));
        ++elapsed;
        const QStringList shown = s.typedLinesForTest();
        ASSERT_LE(shown.size(), texts.size()) << elapsed;
        // Worked out anew from what is shown. The count of four starts over in each line: two
        // lines of 6 characters give 1 + 1 clicks, not the 3 that 12 characters in a row would.
        int clicksDue = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (i + 1 < shown.size()) {
                ASSERT_EQ(shown[i], texts[i]) << "an earlier line shows whole, at " << elapsed;
            } else {
                ASSERT_TRUE(texts[i].startsWith(shown[i])) << shown[i].toStdString();
            }
            clicksDue += int(shown[i].size()) / 4;
        }
        const int typed = sizeOf(shown);
        ASSERT_GE(typed, lastTyped) << elapsed;
        // Holds because a step of 1 ms is shorter than the shortest pause between two characters,
        // 14 ms. Two at once would mean that a pause was skipped.
        ASSERT_LE(typed - lastTyped, 1) << "one character at a time, at " << elapsed;
        lastTyped = typed;
        const QString shownHint = s.typedHintForTest();
        if (!s.linesDone()) {
            ASSERT_TRUE(shownHint.isEmpty()) << "the hint waits for the lines, at " << elapsed;
        }
        ASSERT_TRUE(hint.startsWith(shownHint));
        // Taken once, in the first millisecond in which the lines are done. It divides the time
        // into lines and hint for the limits at the end.
        if (s.linesDone() && linesDoneAt < 0) {
            linesDoneAt = elapsed;
            ASSERT_EQ(shown, texts);
            EXPECT_DOUBLE_EQ(s.progress(), 1.0);
        }
        clicksDue += int(shownHint.size()) / 4;
        ASSERT_EQ(plays(), clicksDue) << "a click on every fourth character, at " << elapsed;
    }
    ASSERT_TRUE(s.pageReady());
    EXPECT_EQ(s.typedLinesForTest(), texts);
    EXPECT_EQ(s.typedHintForTest(), hint);
    // What is drawn: the last line and the hint whole, nothing left transparent.
    EXPECT_EQ(s.linesView()->typedPart(), texts.last());
    EXPECT_EQ(s.hintView()->typedPart(), hint);
    // Three for the lines and three more for the hint; made counts all players ever created,
    // unlike the alive count of the journal.
    EXPECT_EQ(sounds.made.size(), 6) << "the hint types with key players of its own";

    // Each character waits 14 to 38 ms; a line first 260 ms, the next line 520 ms more.
    const int lineChars = sizeOf(texts), hintChars = int(hint.size());
    const int lines = int(texts.size());
    // The pauses are random within their range, so the total can only be bounded. Two lines with
    // 50 characters together would take 2 * 260 + 520 + 50 * 14 = 1740 ms at least and 2940 at
    // most. The extra 520 falls between lines, hence one fewer than there are lines.
    EXPECT_GE(linesDoneAt, lines * 260 + (lines - 1) * 520 + lineChars * 14);
    EXPECT_LE(linesDoneAt, lines * 260 + (lines - 1) * 520 + lineChars * 38);
    // The hint waits its own 260 ms like a line, but without the 520 that separate two lines.
    EXPECT_GE(elapsed - linesDoneAt, 260 + hintChars * 14);
    EXPECT_LE(elapsed - linesDoneAt, 260 + hintChars * 38);
}

TEST_F(AuthScreensTest, AWelcomePageClosedWhileTypingLeavesNoPauseWaiting) {
    struct Case {
        const char* name;
        // Takes the pointer by reference so that one case can destroy the screen while the other
        // keeps it.
        std::function<void(std::unique_ptr<WelcomeScreen>&)> close;
    };
    const Case cases[] = {
        {"everything shown at once", [](std::unique_ptr<WelcomeScreen>& s) { s->finishTypingForTest(); }},
        {"the screen closed", [](std::unique_ptr<WelcomeScreen>& s) { s.reset(); }},
    };
    for (const Case& c : cases) {
        test::FakeSoundPlayers sounds;
        deps.keyClicks = sounds.factory();
        // Also proves that the case before left nothing behind, as both use the same timers.
        ASSERT_EQ(timers.activeCount(), 0) << c.name;
        auto s = std::make_unique<WelcomeScreen>(deps);
        typeFor(std::chrono::milliseconds(400));
        ASSERT_FALSE(s->typedLinesForTest().isEmpty()) << c.name;
        // 400 ms is past the first wait of 260, so the screen is closed in the middle of a line,
        // with one pause pending.
        EXPECT_EQ(timers.activeCount(), 1) << c.name << ": the loop sleeps on one pause";
        c.close(s);
        // Lets the cancelled typing run to its end from the event loop; the clock is not touched,
        // so no pause can simply have expired.
        QCoreApplication::processEvents();
        // The loop ended without the clock moving: no pause is left that nobody would wake.
        EXPECT_EQ(timers.activeCount(), 0) << c.name;
        EXPECT_EQ(sounds.journal->alive, 0) << c.name << ": its click players are released";
        const int played = int(sounds.journal->events.filter(QRegularExpression(" play$")).size());
        // Two more seconds would be enough for many characters. A loop that was still alive would
        // give itself away by another click.
        typeFor(std::chrono::seconds(2), std::chrono::milliseconds(10));
        EXPECT_EQ(sounds.journal->events.filter(QRegularExpression(" play$")).size(), played) << c.name;
        // Empty in the case where the screen was closed. In the other, the lines must show whole
        // although the typing was broken off.
        if (s) {
            EXPECT_EQ(s->typedLinesForTest(), welcomeTexts(0)) << c.name;
        }
    }
}

TEST_F(AuthScreensTest, WelcomePageTypesSilentlyWhenItsClicksCannotPlay) {
    // Each case makes the clicks fail at another point: loading one of the sounds, starting to
    // play, or with the system's own players in place of the fakes.
    struct Case {
        const char* name;
        bool fakes;
        QStringList failOnSource;
        QStringList failOn;
    };
    const Case cases[] = {
        {"a key sound missing", true, {QStringLiteral("sounds/keys/key2.wav")}, {}},
        {"playing fails", true, {}, {QStringLiteral("play")}},
        // Under the tests there is no audio device at all.
        {"the system's players", false, {}, {}},
    };
    for (const Case& c : cases) {
        test::FakeSoundPlayers sounds;
        sounds.journal->failOnSource = c.failOnSource;
        sounds.journal->failOn = c.failOn;
        // An empty factory leaves the screen to the players of the system.
        deps.keyClicks = c.fakes ? sounds.factory() : SoundPlayerFactory();
        WelcomeScreen s(deps);
        // Up to 20 seconds of typing in steps of 5 ms, ended early when the page is ready. A
        // failing sound must neither stop the typing nor keep the hint away.
        for (int i = 0; i < 4000 && !s.pageReady(); ++i) typeFor(std::chrono::milliseconds(5));
        ASSERT_TRUE(s.pageReady()) << c.name;
        EXPECT_EQ(s.typedLinesForTest(), welcomeTexts(0)) << c.name;
        EXPECT_EQ(s.typedHintForTest(), translate(QStringLiteral("welcome.tap"))) << c.name;
        EXPECT_TRUE(sounds.journal->events.filter(QRegularExpression(" play$")).isEmpty()) << c.name;
    }
}

}  // namespace
}  // namespace qw
