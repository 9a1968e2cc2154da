/*
 * Checks shared display widgets and text helpers, from page scaffolds and collapsing sections to
 * error messages and record numbers. The ScaffoldTest cases run in the fixture's window on a
 * driven clock, so an animation is checked midway and at its end by advancing exact amounts of
 * time. Their pages come from route builders that read the fixture's settings at build time, so a
 * test has to change the settings before it calls go or push. The plain TEST cases need neither
 * router nor clock. Reduced motion is a setting shared between tests, so the cases that replace
 * its source clear it again at the end.
 */
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/record_number.h"
#include "ui/display/status_views.h"
#include "ui/motion.h"
#include "ui/sheets/small_pieces.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

#include "backend/network_errors.h"
#include "core/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <stdexcept>

namespace qw {
namespace {

// Pages are scaffolds in a real page stack; each page's settings come from the table.
class ScaffoldTest : public test::UiFixture {
public:
    // The defaults describe an ordinary page that allows a back button and has no action of its
    // own. A page keeps the values it was built with; a later change reaches only pages built
    // after it.
    struct PageSettings {
        bool showBack = true;
        bool withOnBack = false;
    };
    void SetUp() override {
        UiFixture::SetUp();
        stack = new QStackedWidget(window.get());
        stack->resize(800, 600);
        router = new AppRouter(stack);
        for (const char* path : {"/first", "/second"})
            router->addRoute(QString::fromLatin1(path), [this](const RouteMatch& m) {
                // The matched path doubles as the title, which lets one builder serve both routes.
                auto* s = new AppScaffold(m.path, new QLabel(QStringLiteral("body")));
                s->setShowBack(settings.showBack);
                if (settings.withOnBack) s->setOnBack([this] { ++ownBacks; });
                return s;
            });
    }
    // The cast gives null when there is no current page or it is not a scaffold, so a test whose
    // page may be missing should assert on the result before using it.
    AppScaffold* top() const { return qobject_cast<AppScaffold*>(router->currentPage()); }

    QStackedWidget* stack = nullptr;
    AppRouter* router = nullptr;
    PageSettings settings;
    int ownBacks = 0;
};

TEST_F(ScaffoldTest, BackButtonFollowsThePagePlaceAndOwnBackAction) {
    struct Case {
        const char* name;
        PageSettings page;
        bool pushed;
        bool back;
    };
    // The inner braces are showBack, then withOnBack; empty braces keep true and false. The third
    // row shows that an own action brings out the button even with nothing beneath the page, and
    // the last that showBack off hides it although there is a page to return to.
    const Case cases[] = {
        {"first page", {}, false, false},
        {"pushed page", {}, true, true},
        {"first page with its own back", {true, true}, false, true},
        {"pushed, back not wanted", {false, false}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings = c.page;
        router->go(QStringLiteral("/first"));
        if (c.pushed) test::track(router->push(QStringLiteral("/second")));
        clock->settle();
        ASSERT_NE(top(), nullptr);
        // isVisibleTo reads the visibility relative to the scaffold, so the answer does not depend
        // on whether the window itself is on screen.
        EXPECT_EQ(top()->backButton()->isVisibleTo(top()), c.back);
        EXPECT_TRUE(top()->header()->isVisibleTo(top()));
    }
}

TEST_F(ScaffoldTest, BackRunsTheOwnActionElseClosesThePage) {
    router->go(QStringLiteral("/first"));
    test::track(router->push(QStringLiteral("/second")));
    // This page has no action of its own, so goBack closes it and the depth falls from 2 to 1.
    top()->goBack();
    EXPECT_EQ(router->depth(), 1);
    // A page below others is no longer a first page once they close: it asks again.
    EXPECT_FALSE(top()->backButton()->isVisibleTo(top()));

    // Set before go, because the first page built earlier has no own action and would not gain one
    // from this change.
    settings.withOnBack = true;
    router->go(QStringLiteral("/first"));
    top()->goBack();
    // The own action replaces closing: the counter moves to 1 while the depth stays as it was.
    EXPECT_EQ(ownBacks, 1);
    EXPECT_EQ(router->depth(), 1);
}

// A page pushed as a full-screen dialog offers a close control where others have the back arrow;
// either one closes the page.
TEST_F(ScaffoldTest, FullScreenDialogPageShowsCloseInPlaceOfBack) {
    // Once is enough, since each round below closes the page it pushed and leaves the stack at
    // depth 1 for the next.
    router->go(QStringLiteral("/first"));
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "full-screen dialog" : "plain page");
        // The tracked result is marked done when the pushed page closes, which lets the end of the
        // round tell a real close from a page that was merely hidden.
        auto out = test::track(router->pushRoute(appPageRoute(
            [](AppRouter&) { return new AppScaffold(QStringLiteral("Editor"), new QLabel(QStringLiteral("body"))); },
            dialog)));
        clock->settle();
        ASSERT_NE(top(), nullptr);
        ScaffoldBackButton* control = top()->backButton();
        EXPECT_TRUE(control->isVisibleTo(top()));
        EXPECT_EQ(control->closes(), dialog);
        EXPECT_EQ(control->accessibleName(),
                  uiText(dialog ? QStringLiteral("common.close") : QStringLiteral("common.back")));
        top()->goBack();
        clock->settle();
        EXPECT_TRUE(out->done);
        EXPECT_EQ(router->depth(), 1);
    }
}

TEST_F(ScaffoldTest, WithoutANavigatorOnlyTheOwnBackCounts) {
    // There is no router around this scaffold, so no page can be closed and the button starts
    // hidden. Giving it an action afterwards has to update the visible state of the existing
    // button, without rebuilding the scaffold.
    AppScaffold loose(QStringLiteral("Loose"), nullptr, window.get());
    EXPECT_FALSE(loose.backButton()->isVisibleTo(&loose));
    loose.setOnBack([] {});
    EXPECT_TRUE(loose.backButton()->isVisibleTo(&loose));
    loose.setTitle(QString());  // no title: nothing in its place
    EXPECT_FALSE(loose.titleText()->isVisibleTo(&loose));
}

// The hover fill fades in and out, and appears and goes at once when reduced motion is asked for.
TEST_F(ScaffoldTest, BackButtonHoverFadesUnlessMotionIsReduced) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Motion::setReducedSource([reduced] { return reduced; });
        ScaffoldBackButton back(window.get());
        back.resize(back.sizeHint());
        back.show();
        const QPointF at(10, 10);
        QEnterEvent enter(at, at, back.mapToGlobal(at));
        QEvent leave(QEvent::Leave);
        // Each event is paired with the hover value it should settle at. The order matters: leave
        // starts from the full value that enter reached.
        const struct {
            QEvent* event;
            double end;
        } moves[] = {{&enter, 1.0}, {&leave, 0.0}};
        for (const auto& m : moves) {
            // Read before the event is sent, so that one pair of comparisons serves both
            // directions: entering runs from 0 to 1 and leaving from 1 to 0, and a running fade
            // lies strictly between the two ends.
            const double start = back.hoverValue();
            QCoreApplication::sendEvent(&back, m.event);
            clock->advance(48);
            if (reduced) {
                EXPECT_EQ(back.hoverValue(), m.end);
            } else {
                // Part of the way from where it was.
                EXPECT_GT(back.hoverValue(), std::min(start, m.end));
                EXPECT_LT(back.hoverValue(), std::max(start, m.end));
            }
            // Together with the 48 ms above this makes 248 ms, enough for the fade to reach its
            // exact end value.
            clock->advance(200);
            EXPECT_EQ(back.hoverValue(), m.end);
        }
    }
    // An empty source drops the lambda from the last round, which asked for reduced motion.
    Motion::setReducedSource({});
}

TEST_F(ScaffoldTest, SaveActionIgnoresTapsWhileSaving) {
    int saves = 0;
    // The true argument starts the action in its saving state, so it is disabled until
    // setSaving(false), and the first click must leave the counter at 0.
    FormSaveAction save([&] { ++saves; }, true, window.get());
    save.resize(save.sizeHint());
    save.show();
    EXPECT_EQ(save.accessibleName(), QStringLiteral("Save"));
    EXPECT_FALSE(save.isEnabled());
    test::mouseClick(&save);
    EXPECT_EQ(saves, 0);
    save.setSaving(false);
    EXPECT_TRUE(save.isEnabled());
    test::mouseClick(&save);
    EXPECT_EQ(saves, 1);
}

// A fold-out arrow follows the opening value: it keeps pace with the height and jumps with it
// under reduced motion.
TEST_F(ScaffoldTest, TheOpeningValueKeepsPaceWithTheHeight) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Motion::setReducedSource([reduced] { return reduced; });
        auto* row = new QLabel(QStringLiteral("filters"));
        // A fixed height of 80 gives the opening value a known full size to be compared with.
        row->setFixedHeight(80);
        // The true argument starts the section collapsed, hence the opening value of 0 below.
        CollapsibleSection section(row, true, window.get());
        section.resize(300, 0);
        section.show();
        QList<double> seen;
        // Connected before the section is opened, so the list holds every value sent during the
        // opening. Under reduced motion that must be exactly one entry, 1.0, with no steps in
        // between.
        QObject::connect(&section, &CollapsibleSection::openingChanged, [&](double t) { seen << t; });
        EXPECT_EQ(section.opening(), 0.0);
        section.setCollapsed(false);
        clock->advance(64);
        if (reduced) {
            EXPECT_EQ(section.opening(), 1.0);
            EXPECT_EQ(seen, QList<double>{1.0});
        } else {
            EXPECT_GT(section.opening(), 0.0);
            EXPECT_LT(section.opening(), 1.0);
            // The height is in whole pixels while the opening value is a fraction, so the two can
            // differ by rounding. The tolerance of 0.05 equals 4 of the 80 pixels.
            EXPECT_NEAR(section.opening(), section.shownHeight() / 80.0, 0.05);
        }
        clock->advance(240);
        EXPECT_EQ(section.opening(), 1.0);
        // A listener that only follows the signal has to receive the exact end value, or its arrow
        // would stop just short of fully turned.
        EXPECT_EQ(seen.last(), 1.0);
        section.setCollapsed(true);
        clock->advance(240);
        EXPECT_EQ(section.opening(), 0.0);
    }
    Motion::setReducedSource({});
}

TEST_F(ScaffoldTest, CollapsingTwiceQuicklyTurnsBackFromTheCurrentHeight) {
    auto* row = new QLabel(QStringLiteral("filters"));
    row->setFixedHeight(80);
    CollapsibleSection section(row, false, window.get());
    section.resize(300, section.shownHeight());
    section.show();
    EXPECT_EQ(section.shownHeight(), 80);
    section.setCollapsed(true);
    clock->advance(64);
    // After 64 ms the closing is under way but unfinished; this height is the lower bound for the
    // reversal that follows.
    const int midway = section.shownHeight();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 80);
    section.setCollapsed(false);
    clock->advance(16);
    // Continues from where it stood, no jump back to 0 or 80.
    EXPECT_GE(section.shownHeight(), midway);
    EXPECT_LT(section.shownHeight(), 80);
    clock->advance(240);
    EXPECT_EQ(section.shownHeight(), 80);
    section.setCollapsed(true);
    clock->advance(240);
    EXPECT_EQ(section.shownHeight(), 0);
    // The widget's own height has to reach 0 along with the shown height, otherwise an empty strip
    // would remain where the section was.
    EXPECT_EQ(section.height(), 0);
}

TEST(DetailSection, HeaderGapDependsOnTheOptionalMarker) {
    struct Case {
        const char* name;
        std::function<QList<QWidget*>()> children;
        int gap;
    };
    // The children come from functions, so the widgets of a case are created only when its section
    // is built. The marker narrows the gap from 20 to 10 only in first place; behind another child
    // it counts like any other widget.
    const Case cases[] = {
        {"marker first",
         [] {
             return QList<QWidget*>{new OptionalLabel, new QLabel("x")};
         },
         10},
        {"other first",
         [] {
             return QList<QWidget*>{new QLabel("x"), new OptionalLabel};
         },
         20},
        {"no children", [] { return QList<QWidget*>{}; }, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailSection section(QStringLiteral("Client"), QStringLiteral("person"), c.children());
        EXPECT_EQ(section.headerGap(), c.gap);
    }
}

TEST(DetailInfoRow, CopyButtonOnlyWithACopyAction) {
    int copies = 0;
    DetailInfoRow plain(QStringLiteral("lock"), QStringLiteral("Key code"), QStringLiteral("-"));
    // Without a copy action there is no button at all, not just a hidden one, so callers have to
    // check the pointer.
    EXPECT_EQ(plain.copyButton(), nullptr);
    DetailInfoRow copyable(QStringLiteral("receipt"), QStringLiteral("VIN"), QStringLiteral("WVW1"), [&] { ++copies; });
    ASSERT_NE(copyable.copyButton(), nullptr);
    // The row is not shown or laid out here, so the button gets its size by hand before it is
    // clicked.
    copyable.copyButton()->resize(copyable.copyButton()->sizeHint());
    test::mouseClick(copyable.copyButton());
    EXPECT_EQ(copies, 1);
}

TEST(DataLoadErrorView, ConnectionFailuresSayNoConnection) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* key;
    };
    // The time-out and host lookup rows are plain runtime errors, so only their wording can mark
    // them as connection failures. The database row has the same type but other wording and gets
    // the general message.
    const Case cases[] = {
        {"socket", std::make_exception_ptr(SocketException(QAbstractSocket::ConnectionRefusedError)),
         "errors.no_connection"},
        {"time-out", std::make_exception_ptr(std::runtime_error("TimeoutException after 30000 ms")),
         "errors.no_connection"},
        {"connection phrase", std::make_exception_ptr(std::runtime_error("Failed host lookup: 'example.test'")),
         "errors.no_connection"},
        {"database", std::make_exception_ptr(std::runtime_error("database disk image is malformed")),
         "common.data_load_error"},
        {"parsing", std::make_exception_ptr(std::invalid_argument("unexpected end of JSON")), "common.data_load_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataLoadErrorMessageKey(c.error), QString::fromLatin1(c.key));
    }
    int retries = 0;
    // The index picks the database row of the table above, whose key leads to the general text
    // expected next. Reordering the rows would change which error is shown here.
    DataLoadErrorView withRetry(cases[3].error, [&] { ++retries; });
    EXPECT_EQ(withRetry.messageText()->text(), QStringLiteral("The data could not be loaded."));
    EXPECT_TRUE(withRetry.retryButton()->isActive());
    // With an empty callback the retry button still exists but is inactive.
    DataLoadErrorView withoutRetry(cases[0].error, {});
    EXPECT_FALSE(withoutRetry.retryButton()->isActive());
    EXPECT_EQ(printNowLabel(QString()), QStringLiteral("Print now \u00B7 "));
}

TEST(RecordNumber, PrefixFallsBackToHashAndNumbersAreNeverCut) {
    struct Case {
        const char* name;
        RecordKind kind;
        QString translation;  // what the lookup gives for the prefix key; "=key" means missing
        QString prefix;
    };
    const Case cases[] = {
        {"vehicle translated", RecordKind::vehicle, QStringLiteral("VEH"), QStringLiteral("VEH")},
        {"trimmed", RecordKind::job, QStringLiteral("  İŞ "), QStringLiteral("İŞ")},
        {"blank", RecordKind::vehicle, QStringLiteral("   "), QStringLiteral("#")},
        {"missing", RecordKind::property, QStringLiteral("=key"), QStringLiteral("#")},
        {"client never asks", RecordKind::client, QStringLiteral("CL"), QStringLiteral("#")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lookup that hands back the key itself signals a missing translation, which the "=key"
        // rows imitate. The client row supplies "CL" and still expects the hash, so that kind must
        // not use the translation.
        const auto lookup = [&](const QString& key) { return c.translation == "=key" ? key : c.translation; };
        EXPECT_EQ(recordNumberPrefix(c.kind, lookup), c.prefix);
    }
    struct Number {
        RecordKind kind;
        qint64 number;
        const char* text;
    };
    // Numbers are padded to at least two digits, so 7 becomes 07 and 0 becomes 00, while 123 and
    // 1234 keep all their digits.
    const Number numbers[] = {
        {RecordKind::client, 7, "#07"},     {RecordKind::client, 0, "#00"},    {RecordKind::job, 123, "JOB123"},
        {RecordKind::job, 1234, "JOB1234"}, {RecordKind::vehicle, 5, "VEH05"},
    };
    for (const Number& n : numbers) EXPECT_EQ(formatRecordNumber(n.kind, n.number), QString::fromLatin1(n.text));
}

TEST_F(ScaffoldTest, BadgeWithoutANumberTakesNoSpace) {
    QWidget row(window.get());
    auto* line = new QHBoxLayout(&row);
    line->setSpacing(8);
    auto* a = new QLabel(QStringLiteral("a"), &row);
    auto* none = new JobNumberPill(std::nullopt, &row);
    auto* b = new QLabel(QStringLiteral("b"), &row);
    line->addWidget(a);
    line->addWidget(none);
    line->addWidget(b);
    line->addStretch(1);
    row.show();
    clock->settle();
    EXPECT_FALSE(none->isVisible());
    // QRect::right() is the last pixel inside the label, so the extra 1 is subtracted to get the
    // empty pixels between the labels. A badge that still took part in the layout would add a
    // second spacing and give at least 16.
    EXPECT_EQ(b->x() - a->geometry().right() - 1, 8);  // one gap, as if the badge were not there

    VehicleNumberPlate plate(48213, window.get());
    EXPECT_EQ(plate.text(), QStringLiteral("VEH48213"));
    // The hint sits on the box it wraps.
    EXPECT_EQ(plate.findChild<QWidget*>()->accessibleDescription(), QStringLiteral("Vehicle number"));
}

TEST_F(ScaffoldTest, CardsTakeTheNewThemeColoursWithoutBeingRebuilt) {
    DetailInfoRow row(QStringLiteral("lock"), QStringLiteral("PIN"), QStringLiteral("4711"));
    SummaryStatCard stat(QStringLiteral("payment"), QStringLiteral("Revenue"), QStringLiteral("12 €"),
                         Palette::success);
    // Takes the first AppText found inside the widget, or null if it holds none.
    const auto labelOf = [](QWidget* w) { return w->findChildren<AppText*>().value(0); };
    // The test has to start in dark mode, or the switch to light below would change nothing and
    // prove nothing.
    ASSERT_TRUE(ThemeService::instance().isDark());
    EXPECT_EQ(labelOf(&row)->style().color, Palette::textMuted.dark);
    // The same row and card are read again after this switch, so the new colours can only come
    // from the widgets updating themselves.
    ThemeService::instance().setMode(ThemeMode::light);
    EXPECT_EQ(labelOf(&row)->style().color, Palette::textMuted.light);
    EXPECT_EQ(labelOf(&stat)->style().color, Palette::textMuted.light);
    EXPECT_EQ(row.valueText()->style().color, Palette::textPrimary.light);
}

}  // namespace
}  // namespace qw
