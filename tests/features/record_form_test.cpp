// A record form's opening order, its late results and the form memory it hands back.
#include "core/errors.h"
#include "core/log.h"
#include "core/quick_form_memory.h"
#include "features/framework/record_form.h"
#include "ui/app_router.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qw {
namespace {

// A small form: a name field, a log of its steps and its lifecycle declared last.
class TestForm : public QWidget {
public:
    // The lifecycle is built before opening exists, so its open callback and the steps capture
    // this and read opening only when they run. Calling open() inside this constructor would reach
    // an unset pointer. The log is held by reference and must outlive the form.
    TestForm(std::optional<QString> id, QuickFormMemory* memory, QStringList& log, bool tour = true)
        : name(new QLineEdit(this)),
          lifecycle(this, {[this] { opening->open(); }, {}}),
          opening(new RecordForm(this, lifecycle, std::move(id), memory, steps(log, tour))) {}
    // Releasing in the destructor body lets the closing work still use name and opening, since
    // both are child widgets that the QWidget base destructor deletes later.
    ~TestForm() override { lifecycle.release(); }

    // Each step writes its name to the log, so a test compares the order of the calls as one list.
    // With tour false, startTour stays an empty function, the state of a form whose loader starts
    // the tour itself.
    RecordForm::Steps steps(QStringList& log, bool tour) {
        RecordForm::Steps s;
        s.armGuard = [this, &log] { log << QString("guard edit=%1").arg(opening->isEditMode()); };
        s.load = [&log] { log << "load"; };
        s.prefill = [this, &log] {
            log << "prefill";
            // The memory may be null, as in the tests that only look at the order of the steps.
            if (opening->memory()) name->setText(opening->memory()->textOf("name"));
        };
        s.subscribe = [&log] { log << "lists"; };
        if (tour) s.startTour = [&log] { log << "tour"; };
        s.capture = [this, &log](QuickFormMemory& memory) {
            log << "capture";
            // The blank notes are there on purpose: a value of spaces must not reach the memory,
            // which the pop test checks with contains("notes").
            memory.absorb(Json{{"name", name->text().toStdString()}, {"notes", "  "}});
        };
        return s;
    }

    QLineEdit* name;
    ScreenLifecycle lifecycle;
    RecordForm* opening;
};

// Several passes are made because handling one event can post another. processEvents() leaves
// deferred deletions alone here, so a test that needs them sends them itself.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The id alone picks the mode: with one the form arms its guard and loads, without one it
// prefills. Both then subscribe, and the tour comes last, if there is one.
TEST(RecordFormTest, OpensInTheOrderOfItsMode) {
    const struct {
        const char* name;
        std::optional<QString> id;
        bool tour;
        QStringList expected;
    } cases[] = {
        {"edit: guard before the loader", QString("j1"), true, {"guard edit=1", "load", "lists", "tour"}},
        {"add: prefill instead", std::nullopt, true, {"prefill", "lists", "tour"}},
        {"tour left to the loader", QString("d1"), false, {"guard edit=1", "load", "lists"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        TestForm form(c.id, nullptr, log, c.tour);
        form.lifecycle.open();
        // The second open must change nothing. The whole log is compared below, so a repeated step
        // would show up as an extra entry.
        form.lifecycle.open();
        EXPECT_FALSE(log.contains("tour")) << "the tour waits for the first frame";
        settle();
        EXPECT_EQ(log, c.expected);
    }
}

TEST(RecordFormTest, ATourOrResultArrivingAfterCloseIsDropped) {
    QStringList log;
    auto form = std::make_unique<TestForm>(std::nullopt, nullptr, log);
    form->lifecycle.open();
    int applied = 0;
    // The wrapped callback is called after the form and its lifecycle are destroyed, so the
    // wrapper has to know by itself that the form has closed. The counter it writes to is a local
    // that outlives the form.
    const auto taxRates = form->lifecycle.whileOpen([&applied](int) { ++applied; });
    form.reset();
    settle();
    taxRates(3);
    EXPECT_EQ(log, (QStringList{"prefill", "lists"}));
    EXPECT_EQ(applied, 0);
}

// A new record's input is captured at the pop if there is one, otherwise at the close. Text typed
// between pop and close is therefore lost: "Ada Lovelace" stays and "Grace Hopper" is kept only in
// the case without a pop. An edited record leaves the memory as it was.
TEST(RecordFormTest, ANewRecordsInputGoesBackOnceAfterPopThenClose) {
    QStackedWidget stack;
    AppRouter router(&stack);
    router.addRoute("/", [](const RouteMatch&) { return new QLabel("home"); });
    router.go("/");

    const struct {
        const char* name;
        std::optional<QString> id;
        bool pop;
        bool inPage;  // the form sits inside the page the router pops
        QStringList captures;
        QString remembered;
    } cases[] = {
        {"new record popped, then closed", std::nullopt, true, false, {"capture"}, "Ada Lovelace"},
        {"new record inside its page popped, then closed", std::nullopt, true, true, {"capture"}, "Ada Lovelace"},
        {"new record closed", std::nullopt, false, false, {"capture"}, "Grace Hopper"},
        {"edited record popped and closed", QString("c1"), true, true, {}, "Quick name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = std::make_shared<QuickFormMemory>();
        // The form has no phone field, so the number must survive each capture. That shows
        // absorb() merges into the memory and does not replace it.
        memory->absorb(Json{{"name", "Quick name"}, {"phone", "+49 30 1234"}});
        QStringList log;
        QPointer<TestForm> form;
        auto pushed = router.pushRoute(appPageRoute([&](AppRouter&) -> QWidget* {
            QWidget* page = c.inPage ? new QWidget : nullptr;
            form = new TestForm(c.id, memory.get(), log);
            if (page) form->setParent(page);
            form->opening->followPop(&router);
            form->lifecycle.open();
            return page ? page : form.data();
        }));
        Q_UNUSED(pushed);
        settle();
        ASSERT_TRUE(form);
        form->name->setText("Ada Lovelace");
        if (c.pop) router.popWithoutValue();
        form->name->setText("Grace Hopper");  // typed after a pop: no second capture takes it
        settle();
        // The QPointer is null if the router has already deleted the form with its page, and
        // deleting null does nothing.
        delete form.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The opening steps are covered by another test, so they are taken out and only captures
        // are left to compare.
        log.removeAll("guard edit=1");
        for (const char* step : {"load", "prefill", "lists", "tour"}) log.removeAll(step);
        EXPECT_EQ(log, c.captures);
        EXPECT_EQ(memory->textOf("name"), c.remembered);
        EXPECT_EQ(memory->textOf("phone"), "+49 30 1234");
        EXPECT_FALSE(memory->contains("notes"));
    }
}

TEST(RecordFormTest, ARecreatedRecordCapturesLikeANewOne) {
    auto memory = std::make_shared<QuickFormMemory>();
    QStringList log;
    {
        // No router is followed here, so the capture can only come from the form closing at the
        // end of the block. The memory is read after that.
        TestForm form(QString("v1"), memory.get(), log);
        form.lifecycle.open();
        form.name->setText("Golf");
        form.opening->switchToNewRecord();
        EXPECT_FALSE(form.opening->isEditMode());
    }
    EXPECT_EQ(memory->textOf("name"), "Golf");
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// The prefix goes in front of the stack trace line and not the error line. An upload failure is
// logged by its type name and has its own message key, while other errors are logged by their
// what() text.
TEST(RecordSaveFailure, TheUserSeesWhyAndTheLogSaysWhere) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString prefix;
        QString key;
        QStringList logs;
    };
    const Case cases[] = {
        {"a file that could not be uploaded",
         std::make_exception_ptr(DosyaYuklenemediException()),
         {},
         "sync.stuck_file_title",
         {"Save job error: DosyaYuklenemediException", "Stack trace: Form::save"}},
        {"anything else",
         std::make_exception_ptr(std::runtime_error("disk full")),
         "[Form] ",
         "common.error",
         {"Save job error: disk full", "[Form] Stack trace: Form::save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        log::setSink([&lines](const QString& line) { lines << line; });
        EXPECT_EQ(recordSaveFailureKey(c.failure, "Save job error: ", "Form::save", c.prefix), c.key);
        // The sink holds a reference to lines, so it is removed before that list goes out of
        // scope.
        log::setSink({});
        EXPECT_EQ(lines, c.logs);
    }
}

}  // namespace
}  // namespace qw
