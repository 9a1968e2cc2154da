// A screen's open, dependency and release steps, and the deferred work of a closed screen.
#include "core/translations.h"
#include "ui/screen_lifecycle.h"
#include "ui_test_support.h"

#include <QLineEdit>
#include <QTemporaryDir>

namespace qw {
namespace {

using Change = ScreenLifecycle::Change;

// Gives each test a bare screen widget in the fixture's window, a settings file in a temporary
// folder, and a timer source that is advanced by hand.
class ScreenLifecycleTest : public test::UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        Translations::instance().setSettingsFile(dir.filePath("settings.ini"));
        screen = new QWidget(window.get());
    }
    void TearDown() override {
        // Motion and Translations are shared by the whole process, so their state is put back for
        // the next test. The language is reset while the temporary settings file is still in
        // place; the file is detached only afterwards.
        Motion::setDesktopAnimationsEnabled(true);
        Translations::instance().setLanguage("en");
        Translations::instance().setSettingsFile(QString());
        UiFixture::TearDown();
    }

    QTemporaryDir dir;
    // Owned by the window through its parent, so no test deletes it.
    QWidget* screen = nullptr;
    ManualTimerSource timers;
};

TEST_F(ScreenLifecycleTest, AClosedScreenIgnoresFramesTimersLoadsAndSignals) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "open");
        ScreenLifecycle life(screen, {}, &timers);
        QLineEdit given;
        life.open();
        QStringList ran;
        life.afterFirstFrame([&] { ran << "frame"; });
        life.startTimer(std::chrono::milliseconds(500), [&] { ran << "timer"; });
        // The last argument makes this timer repeat. An advance of 500 ms passes 200 and 400,
        // which gives two ticks before the single shot at 500.
        life.startTimer(
            std::chrono::milliseconds(200), [&] { ran << "tick"; }, true);
        // whileOpen() wraps the callback; calling the wrapper after release must do nothing.
        const auto loaded = life.whileOpen([&](int rows) { ran << QString("load %1").arg(rows); });
        life.listen(&given, &QLineEdit::textChanged, [&] { ran << "text"; });
        // Released only after every kind of work has been registered, so the closed pass proves
        // that pending work is dropped and not merely refused.
        if (close) life.release();

        clock->settle();
        timers.advance(std::chrono::milliseconds(500));
        loaded(3);
        given.setText("typed");

        const QStringList expected =
            close ? QStringList{} : QStringList{"frame", "tick", "tick", "timer", "load 3", "text"};
        EXPECT_EQ(ran, expected);
        // While open, the repeating timer is the one still active, as the single shot has fired.
        // Release must leave none behind.
        EXPECT_EQ(timers.activeCount(), close ? 0 : 1);
    }
}

TEST_F(ScreenLifecycleTest, ALoadCompletingAfterTheLifecycleIsGoneChangesNothing) {
    int rows = 0;
    // Outlives the lifecycle on purpose: the wrapped callback is called once inside the block and
    // once after the lifecycle's destruction, where the 7 must not replace the 2.
    std::function<void(int)> completion;
    {
        ScreenLifecycle life(screen, {});
        life.open();
        completion = life.whileOpen([&rows](int n) { rows = n; });
        completion(2);
    }
    completion(7);
    EXPECT_EQ(rows, 2);
}

TEST_F(ScreenLifecycleTest, DependenciesRunAfterOpenAndOnEveryChangeItReads) {
    QList<Change> seen;
    int opens = 0;
    // The first callback runs on opening; the second runs after it and on later changes, and is
    // told the reason.
    ScreenLifecycle life(screen, {[&] { ++opens; }, [&](Change why) { seen << why; }});
    life.open();
    // A second open() has no effect: neither callback runs again.
    life.open();
    EXPECT_EQ(opens, 1);
    ASSERT_EQ(seen, QList<Change>{Change::Opened});

    const struct {
        const char* name;
        std::function<void()> change;
        Change expected;
    } cases[] = {
        {"language", [] { Translations::instance().setLanguage("de"); }, Change::Language},
        {"theme", [] { ThemeService::instance().setMode(ThemeMode::light); }, Change::Theme},
        {"reduced motion", [] { Motion::setDesktopAnimationsEnabled(false); }, Change::ReducedMotion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the comparison demands exactly one notification, with the
        // reason that belongs to this change.
        seen.clear();
        c.change();
        EXPECT_EQ(seen, QList<Change>{c.expected});
    }

    life.release();
    seen.clear();
    // Both values differ from those the loop left behind, so these are real changes that a
    // released lifecycle must not report.
    ThemeService::instance().setMode(ThemeMode::dark);
    Motion::setDesktopAnimationsEnabled(true);
    EXPECT_TRUE(seen.isEmpty());
    // Released is for good: opening again runs nothing.
    life.open();
    EXPECT_FALSE(life.isOpen());
    EXPECT_EQ(opens, 1);
}

TEST_F(ScreenLifecycleTest, ReleaseReadsInputsFirstFreesOnlyWhatItMadeAndRunsOnce) {
    QLineEdit handedIn;
    QStringList order;
    QPointer<QLineEdit> created;
    int reactions = 0;
    {
        ScreenLifecycle life(screen, {});
        // Nothing is handed in, so the factory runs and the lifecycle owns the result. Below, a
        // given field comes back unchanged and stays with its owner.
        QLineEdit* field = life.givenOrOwn(static_cast<QLineEdit*>(nullptr), [&] { return new QLineEdit(screen); });
        created = field;
        QLineEdit* focus = life.givenOrOwn(&handedIn, [&] { return new QLineEdit(screen); });
        ASSERT_EQ(focus, &handedIn);
        life.open();
        life.listen(focus, &QLineEdit::textChanged, [&] { ++reactions; });
        field->setText("Ada");
        // Reads the created field's text, so capture steps have to run before release frees what
        // the lifecycle made.
        life.captureOnRelease([&] { order << "capture " + created->text(); });
        life.onRelease([&] { order << "own"; });
        life.mixinOnRelease([&] { order << "guard"; });
        // The exception must not leave release() or keep the other steps from running.
        life.onRelease([] { throw std::runtime_error("failing step"); });

        life.release();
        // Repeating the release adds nothing; otherwise the order list would hold its steps twice.
        life.release();
        EXPECT_TRUE(life.isClosed());
    }
    EXPECT_EQ(order, (QStringList{"capture Ada", "own", "guard"}));
    // The created field is gone although its parent screen still lives, so it was the lifecycle
    // that freed it.
    EXPECT_TRUE(created.isNull());
    handedIn.setText("still usable");
    EXPECT_EQ(handedIn.text(), "still usable");
    // Setting the text after release fires textChanged, but the lifecycle's connection to the
    // handed-in field has been cut.
    EXPECT_EQ(reactions, 0);
}

// A screen releases its attached lifecycle in its destructor; its children go after that and
// may still ask whether it is closed.
TEST_F(ScreenLifecycleTest, AnAttachedLifecycleAnswersWhileTheScreensChildrenGo) {
    class Screen : public QWidget {
    public:
        explicit Screen(QStringList& log) : field(new QLineEdit(this)), lifecycle(ScreenLifecycle::attach(this)) {
            lifecycle->captureOnRelease([this, &log] { log << "capture " + field->text(); });
            // The child goes after ~Screen has run, so the slot must not touch the screen itself.
            ScreenLifecycle* life = lifecycle;
            // The lifecycle is the connection's context object, so the slot runs only if the
            // lifecycle still exists when the field is destroyed.
            connect(field, &QObject::destroyed, life,
                    [life, &log] { log << (life->isClosed() ? "child gone after close" : "child gone while open"); });
            lifecycle->open();
        }
        // Runs while the field still exists, so the capture step can read it. The base class
        // destructor deletes the children afterwards, when isClosed() already answers true.
        ~Screen() override { lifecycle->release(); }
        QLineEdit* field;
        ScreenLifecycle* lifecycle;
    };
    QStringList log;
    auto* s = new Screen(log);
    QPointer<ScreenLifecycle> lifecycle(s->lifecycle);
    s->field->setText("Ada");
    delete s;
    EXPECT_EQ(log, (QStringList{"capture Ada", "child gone after close"}));
    EXPECT_TRUE(lifecycle.isNull()) << "it goes with its screen";
}

}  // namespace
}  // namespace qw
