// Records deleted while they are open: a small todo detail screen and todo edit
// forms over the real tables, in a window with a router and an overlay layer,
// and a second device of the same account that deletes over the stand-in.
#include "core/translations.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "features/jobs/job_unit_field.h"
#include "features/records/record_titles.h"
#include "features/todos/todo_repo.h"
#include "sync/initial_sync.h"
#include "sync/offline_queue.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/blurred_dialog.h"
#include "ui/bottom_sheet.h"
#include "ui/form_text_field.h"
#include "ui/haptics.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/motion.h"
#include "ui/sheets/progress_dialog.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/signature_pad.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// A detail screen of one todo: its guard, and the todo it shows.
class TestTodoDetail : public QWidget {
public:
    TestTodoDetail(const QString& id, AppRouter* router, const FeatureRepo::Deps& deps)
        : guard(new DetailRecordGuard(this, recordKey(QStringLiteral("todos"), id), pageRoute(this, router))),
          watch(guard, [](const Todo& t) { return recordTitle(t); }) {
        watch.start(TodoRepo(deps).watchTodo(id), [this](const std::optional<Todo>& t) { shown = t; });
    }
    DetailRecordGuard* guard;
    DetailRecordWatch<Todo> watch;
    std::optional<Todo> shown;
};

// An edit form of one todo. With re-creation it offers to keep its input.
class TestTodoForm : public QWidget {
public:
    TestTodoForm(const QString& id, AppRouter* router, const FeatureRepo::Deps& deps, bool offersRecreate,
                 TimerSource* timers) {
        EditFormHooks hooks;
        hooks.busy = [this] { return saving; };
        if (offersRecreate) {
            hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return true; };
            hooks.recreateFromDeleted = [this]() -> QCoro::Task<int> {
                editMode = false;
                co_return 0;
            };
        }
        guard = new EditFormRecordGuard(this, pageRoute(this, router), hooks, timers);
        guard->watchEditedRecord<Todo>(recordKey(QStringLiteral("todos"), id), TodoRepo(deps).watchTodo(id),
                                       [](const Todo& t) { return recordTitle(t); });
    }
    EditFormRecordGuard* guard = nullptr;
    bool saving = false;
    bool editMode = true;
};

class DeletedRecordGuardTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        DeletedRecordGuard::resetInstance();
        ThemeService::resetInstance();
        Motion::setReducedSource([this] { return reducedMotion; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        auto* v = new QVBoxLayout(window.get());
        v->setContentsMargins(0, 0, 0, 0);
        stack = new QStackedWidget;
        v->addWidget(stack);
        host = OverlayHost::install(window.get());
        OverlayHost::setRoot(host);
        router = std::make_unique<AppRouter>(stack);
        router->addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QWidget; });
        router->go(QStringLiteral("/"));
        window->show();
        exec("INSERT INTO todos (id, user_id, task, due_date) VALUES ('t1', ?, 'Call the landlord', "
             "'2025-01-01T10:00:00.000Z')",
             {userId});
    }

    void TearDown() override {
        router.reset();
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        Motion::setReducedSource({});
        DeletedRecordGuard::resetInstance();
        SyncFixture::TearDown();
    }

    FeatureRepo::Deps deps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }

    template <class W> QPointer<W> push(std::function<W*()> make) {
        W* made = nullptr;
        pending.push_back(test::track(router->pushRoute(appPageRoute([&](AppRouter&) -> QWidget* {
            made = make();
            return made;
        }))));
        settle();
        return QPointer<W>(made);
    }
    QPointer<TestTodoDetail> openDetail() {
        QPointer<TestTodoDetail> d =
            push<TestTodoDetail>([this] { return new TestTodoDetail(QStringLiteral("t1"), router.get(), deps()); });
        EXPECT_TRUE(waitUntil([&] { return d && d->guard->recordSeen(); }));
        details.push_back(d);
        return d;
    }
    QPointer<TestTodoForm> openForm(bool offersRecreate) {
        QPointer<TestTodoForm> f = push<TestTodoForm>([this, offersRecreate] {
            return new TestTodoForm(QStringLiteral("t1"), router.get(), deps(), offersRecreate, &manual);
        });
        EXPECT_TRUE(waitUntil([&] { return f && f->guard->recordSeen(); }));
        forms.push_back(f);
        return f;
    }

    // Queued work, record stream runs and post-frame checks.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            pumpEvents(3);
            test::AnimClock::flushDeletes();
        }
    }
    // Deletes the todo locally, as the sync engine does for a deletion from
    // elsewhere, and waits until every open screen has seen it go.
    void deleteHere() {
        exec("UPDATE todos SET deleted_at = '2025-02-01T00:00:00.000Z' WHERE id = 't1'");
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& d : details)
                if (d && d->watch.present()) return false;
            for (const auto& f : forms)
                if (f && !f->guard->deletionPending() && !f->guard->deletionHandled()) return false;
            return true;
        }));
        settle();
    }
    QList<OverlayNoticeCard*> cards() const { return window->findChildren<OverlayNoticeCard*>(); }
    // Presses the button with this label in the top sheet.
    void answer(const QString& label) {
        BottomSheet* sheet = topSheet(window.get());
        ASSERT_NE(sheet, nullptr);
        for (AppButton* b : sheet->findChildren<AppButton*>())
            if (b->label() == translate(label)) {
                test::mouseClick(b);
                clock->advance(500);
                settle();
                return;
            }
        FAIL() << "no button " << label.toStdString();
    }
    // Plays the one card on until its animation value reaches t.
    void playCardTo(double t) {
        ASSERT_EQ(cards().size(), 1u);
        QPointer<OverlayNoticeCard> card = cards()[0];
        for (int i = 0; i < 400 && card && card->t() < t; ++i) clock->advance(8);
        settle();
    }
    bool sheetOpen() {
        BottomSheet* s = topSheet(window.get());
        return s && !s->isClosing();
    }

    bool reducedMotion = false;
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    QStackedWidget* stack = nullptr;
    OverlayHost* host = nullptr;
    std::unique_ptr<AppRouter> router;
    ManualTimerSource manual;
    std::vector<std::shared_ptr<test::Outcome<std::optional<QVariant>>>> pending;
    std::vector<QPointer<TestTodoDetail>> details;
    std::vector<QPointer<TestTodoForm>> forms;
};

// Device B of the same account deletes the todo and pushes; A pulls it: A's
// screen closes at 84 % of the card and the card is gone at 100 %.
TEST_F(DeletedRecordGuardTest, DeletionOnAnotherDeviceClosesTheScreenBehindTheCard) {
    await(engine().drainPendingOps());
    serverInsert("todos", Json{{"id", "t2"},
                               {"user_id", userId.toStdString()},
                               {"task", "Order blanks"},
                               {"due_date", "2025-01-01T10:00:00.000Z"}});
    InitialSync pullA(db.get(), client.get());
    await(pullA.pullTable("todos", userId));

    AppDatabase dbB(AppDatabaseOptions{dir.path() + "/deviceB"});
    SyncEngine engineB;
    engineB.setDatabase(&dbB);
    engineB.setBackend(client.get());
    engineB.setConnectivityForTest([this] { return state; });
    engineB.setTimerSourceForTest(&timers);
    engineB.hooks().readFlag = [this](QString k) { return flags[k]; };
    engineB.hooks().writeFlag = [this](QString k, bool v) { flags[k] = v; };
    OfflineQueue queueB;
    queueB.setDatabase(&dbB);
    InitialSync pullB(&dbB, client.get());
    await(pullB.pullTable("todos", userId));

    QPointer<TestTodoDetail> detail =
        push<TestTodoDetail>([this] { return new TestTodoDetail(QStringLiteral("t2"), router.get(), deps()); });
    ASSERT_TRUE(waitUntil([&] { return detail->shown.has_value(); }));

    // B deletes: gone locally, the delete queued and pushed; the backend drops the row.
    dbB.executeBlocking(QStringLiteral("UPDATE todos SET deleted_at = ? WHERE id = 't2'"), {nowUtcIso()});
    await(queueB.enqueue(QStringLiteral("DELETE"), Json::object(), QStringLiteral("t2"), QStringLiteral("todos"),
                         userId, false));
    await(engineB.drainPendingOps());
    ASSERT_FALSE(serverRow("todos", "t2").has_value());

    // A learns it from the backend: the row no longer listed there goes here too.
    await(pullA.reconcileTable("todos", userId));
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 1; }));
    EXPECT_EQ(cards()[0]->recordName(), "Order blanks");
    // The screen keeps showing the todo while the card plays.
    EXPECT_TRUE(detail->shown.has_value());
    clock->advance(2000);
    EXPECT_EQ(router->currentPage(), detail.data());
    clock->advance(32);
    settle();
    EXPECT_TRUE(detail.isNull());
    EXPECT_EQ(cards().size(), 1u);
    clock->advance(400);
    settle();
    EXPECT_TRUE(cards().isEmpty());
    waitUntil([&] { return !engineB.busy(); }, 20000);
}

TEST_F(DeletedRecordGuardTest, ReducedMotionHoldsTheStillCardFor900Ms) {
    reducedMotion = true;
    QPointer<TestTodoDetail> detail = openDetail();
    deleteHere();
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_DOUBLE_EQ(cards()[0]->t(), OverlayNoticeCard::kStillFrame);
    clock->advance(880);
    EXPECT_FALSE(detail.isNull());
    clock->advance(32);
    settle();
    EXPECT_TRUE(detail.isNull());
    EXPECT_TRUE(cards().isEmpty());
}

// The short haptic comes with the drop at 84 % of the run; the still frame of reduced motion
// has none.
TEST_F(DeletedRecordGuardTest, TheHapticComesWithTheDropOnly) {
    int haptics = 0;
    Haptics::setSink([&haptics](Haptics::Kind kind) {
        if (kind == Haptics::Kind::light) ++haptics;
    });
    struct SinkReset {
        ~SinkReset() { Haptics::setSink({}); }
    } reset;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "normal run");
        haptics = 0;
        reducedMotion = reduced;
        exec("UPDATE todos SET deleted_at = NULL WHERE id = 't1'");
        QPointer<TestTodoDetail> detail = openDetail();
        deleteHere();
        if (!reduced) {
            playCardTo(0.8);
            EXPECT_EQ(haptics, 0);
            EXPECT_FALSE(detail.isNull());
        }
        clock->advance(2500);
        settle();
        EXPECT_TRUE(detail.isNull());
        EXPECT_TRUE(cards().isEmpty());
        EXPECT_EQ(haptics, reduced ? 0 : 1);
    }
}

// Within 15 s of its own delete the screen shows no card (its delete action
// closes it); later, a missing record is a deletion from elsewhere again.
TEST_F(DeletedRecordGuardTest, OwnDeleteWithinTheGraceShowsNoCard) {
    struct Case {
        qint64 sinceDeleteMs;
        bool card;
    };
    for (const Case& c : {Case{14999, false}, Case{15000, true}}) {
        SCOPED_TRACE(c.sinceDeleteMs);
        exec("UPDATE todos SET deleted_at = NULL WHERE id = 't1'");
        qint64 now = 1000000;
        QPointer<TestTodoDetail> detail = openDetail();
        detail->guard->setClock([&now] { return now; });
        detail->guard->markDeleteStarted();
        now += c.sinceDeleteMs;
        deleteHere();
        EXPECT_EQ(cards().size(), c.card ? 1u : 0u);
        EXPECT_EQ(detail->guard->deletionPending() || detail->guard->closing(), c.card);
        // Within the grace the screen does not hold on to the deleted todo.
        EXPECT_EQ(detail->shown.has_value(), c.card);
        clock->advance(2500);
        settle();
        if (!detail.isNull()) router->popWithoutValue();
        settle();
    }
}

// A sheet over the screen is closed before the card; a page above it is not,
// and holds the close until it is popped.
TEST_F(DeletedRecordGuardTest, PopupsAboveCloseButAPageAboveDelaysTheClose) {
    QPointer<TestTodoDetail> detail = openDetail();
    QuickAddPage page;
    page.title = QStringLiteral("Menu");
    auto sheetDone = test::track(showAnimatedBottomSheet(detail, page, true));
    clock->advance(700);
    ASSERT_TRUE(sheetOpen());
    QPointer<QWidget> above = push<QWidget>([] { return new QWidget; });

    deleteHere();
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_TRUE(detail->guard->deletionPending());
    EXPECT_TRUE(sheetOpen());

    router->popWithoutValue();
    settle();
    ASSERT_EQ(cards().size(), 1u);
    clock->advance(600);
    EXPECT_TRUE(sheetDone->done);
    clock->advance(1500);
    settle();
    EXPECT_TRUE(detail.isNull());
}

// Whatever pops up over the screen (a dialog, a menu, a suggestion list) goes before the card
// plays; a toast and a progress dialog are no popups and stay.
TEST_F(DeletedRecordGuardTest, EveryPopupAboveGoesBeforeTheCard) {
    ObservableNumber progress(0.5);
    std::shared_ptr<test::Outcome<std::optional<QByteArray>>> signature;
    // Opens one overlay over the screen; answers a probe of whether it is still up.
    using Open = std::function<std::function<bool()>(TestTodoDetail*)>;
    const auto field = [](TestTodoDetail* d, QWidget* w) {
        auto* v = new QVBoxLayout(d);
        v->addWidget(w);
        v->addStretch();
        w->show();
    };
    const struct {
        const char* name;
        Open open;
        bool popup;
    } cases[] = {
        {"signature pad",
         [&](TestTodoDetail* d) -> std::function<bool()> {
             signature = test::track(showSignaturePad(d));
             return [this] { return !host->entriesOf<SignaturePadDialog>().isEmpty(); };
         },
         true},
        {"country code menu",
         [&](TestTodoDetail* d) -> std::function<bool()> {
             auto* phone = new PhoneNumberField(PhoneNumberFieldOptions{});
             field(d, phone);
             settle();
             phone->openCountryMenu();
             return [this] { return !host->entriesOf<CountryCodeMenu>().isEmpty(); };
         },
         true},
        {"unit suggestions of a job form",
         [&](TestTodoDetail* d) -> std::function<bool()> {
             JobUnitFieldOptions o;
             o.units = [] { return QStringList{QStringLiteral("Flat 1"), QStringLiteral("Shop")}; };
             auto* unit = new JobUnitField(o);
             field(d, unit);
             QApplication::setActiveWindow(window.get());
             settle();
             unit->field()->input()->setFocus(Qt::MouseFocusReason);
             settle();
             return [this] { return !host->entriesOf<JobUnitList>().isEmpty(); };
         },
         true},
        {"blurred dialog",
         [&](TestTodoDetail* d) -> std::function<bool()> {
             QPointer<BlurredDialogRoute> route(showBlurredDialog(
                 d, [](DialogClose) { return new QLabel(QStringLiteral("Pick a client")); }, sparkDialogTransition,
                 QString(), sparkBarrierColor(false)));
             clock->advance(400);
             return [route] { return route && !route->isDone(); };
         },
         true},
        {"toast",
         [&](TestTodoDetail* d) -> std::function<bool()> {
             ToastOptions o;
             o.durationMs = 60000;
             showToast(d, QStringLiteral("Saved"), ToastType::success, o);
             return [this] { return !host->entriesOf<ToastCard>().isEmpty(); };
         },
         false},
        {"progress dialog",
         [&](TestTodoDetail* d) -> std::function<bool()> {
             showProgressDialog(d, QStringLiteral("Exporting"), &progress);
             return [this] { return !host->entriesOf<ProgressDialog>().isEmpty(); };
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE todos SET deleted_at = NULL WHERE id = 't1'");
        QPointer<TestTodoDetail> detail = openDetail();
        ASSERT_TRUE(detail);
        const std::function<bool()> shown = c.open(detail);
        settle();
        ASSERT_TRUE(shown());

        deleteHere();
        clock->advance(600);
        settle();
        ASSERT_EQ(cards().size(), 1u);
        EXPECT_FALSE(detail.isNull());
        EXPECT_EQ(shown(), !c.popup);
        clock->advance(2000);
        settle();
        EXPECT_TRUE(detail.isNull());
        EXPECT_EQ(shown(), !c.popup);

        for (ProgressDialog* p : host->entriesOf<ProgressDialog>()) closeProgressDialog(p);
        dismissToast();
        clock->advance(1000);
        settle();
    }
    // The pad answered nothing: its signature is not taken.
    ASSERT_TRUE(signature && signature->done);
    EXPECT_FALSE(signature->value.has_value());
}

// A form of the record asks first; the detail screen below waits for it.
TEST_F(DeletedRecordGuardTest, FormKeepsTheInputAndTheDetailClosesSilentlyAfterIt) {
    QPointer<TestTodoDetail> detail = openDetail();
    QPointer<TestTodoForm> form = openForm(true);
    EXPECT_EQ(DeletedRecordGuard::instance().editorCount(recordKey("todos", "t1")), 1);
    deleteHere();
    clock->advance(700);
    ASSERT_TRUE(sheetOpen());
    EXPECT_TRUE(cards().isEmpty());

    answer(QStringLiteral("sync.deleted_editing_recreate"));
    ASSERT_FALSE(form.isNull());
    EXPECT_FALSE(form->editMode);
    EXPECT_TRUE(sheetOpen());  // the moved sheet
    EXPECT_FALSE(detail.isNull());
    // The moved sheet goes by itself after 5 s.
    manual.advance(std::chrono::milliseconds(5000));
    clock->advance(500);
    EXPECT_FALSE(sheetOpen());

    router->popWithoutValue();
    settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(detail.isNull());
    EXPECT_TRUE(cards().isEmpty());
}

TEST_F(DeletedRecordGuardTest, LeavingTheFormShowsOneCardAndBothClose) {
    QPointer<TestTodoDetail> detail = openDetail();
    QPointer<TestTodoForm> form = openForm(true);
    deleteHere();
    clock->advance(700);
    answer(QStringLiteral("sync.deleted_editing_leave"));
    ASSERT_EQ(cards().size(), 1u);
    playCardTo(0.8);
    EXPECT_FALSE(form.isNull());
    playCardTo(0.86);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(detail.isNull());
    EXPECT_EQ(cards().size(), 1u);
    clock->advance(400);
    settle();
    EXPECT_TRUE(cards().isEmpty());
}

// A form without re-creation (jobs, invoices, orders) gets the card at once;
// while it saves, the handling waits in 300 ms steps.
TEST_F(DeletedRecordGuardTest, FormWithoutRecreationGetsTheCardOnceItIsFree) {
    QPointer<TestTodoDetail> detail = openDetail();
    QPointer<TestTodoForm> form = openForm(false);
    form->saving = true;
    deleteHere();
    EXPECT_TRUE(cards().isEmpty());
    manual.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_TRUE(cards().isEmpty());
    form->saving = false;
    manual.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_FALSE(sheetOpen());
    ASSERT_EQ(cards().size(), 1u);
    clock->advance(2500);
    settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(detail.isNull());
}

// Two forms of the record: the first to close leaves one lease, and the detail
// screen still waits for the other.
TEST_F(DeletedRecordGuardTest, TwoFormsHoldTheDetailUntilBothAreGone) {
    const QString key = recordKey("todos", "t1");
    QPointer<TestTodoDetail> detail = openDetail();
    QPointer<TestTodoForm> first = openForm(true);
    QPointer<TestTodoForm> second = openForm(true);
    EXPECT_EQ(DeletedRecordGuard::instance().editorCount(key), 2);
    // The top form answers "keep": it stays open, and the detail still waits.
    deleteHere();
    clock->advance(700);
    answer(QStringLiteral("sync.deleted_editing_recreate"));
    router->popWithoutValue();
    settle();
    EXPECT_EQ(DeletedRecordGuard::instance().editorCount(key), 1);
    EXPECT_FALSE(detail.isNull());
    EXPECT_TRUE(detail->guard->deletionPending());
    router->popWithoutValue();
    settle();
    EXPECT_EQ(DeletedRecordGuard::instance().editorCount(key), 0);
    EXPECT_TRUE(detail.isNull());
}

// A form that deleted its record itself (the vault form) shows nothing when its
// watch reports the record gone within 15 s; later a missing record counts again.
TEST_F(DeletedRecordGuardTest, FormsOwnDeleteWithinTheGraceIsNoDeletionFromElsewhere) {
    struct Case {
        qint64 sinceDeleteMs;
        bool handled;
    };
    for (const Case& c : {Case{14999, false}, Case{15000, true}}) {
        SCOPED_TRACE(c.sinceDeleteMs);
        exec("UPDATE todos SET deleted_at = NULL WHERE id = 't1'");
        qint64 now = 5000000;
        QPointer<TestTodoForm> form = openForm(false);
        form->guard->setClock([&now] { return now; });
        form->guard->markOwnDelete();
        now += c.sinceDeleteMs;
        exec("UPDATE todos SET deleted_at = '2025-02-01T00:00:00.000Z' WHERE id = 't1'");
        EXPECT_EQ(waitUntil([&] { return form->guard->deletionPending() || form->guard->deletionHandled(); }, 1500),
                  c.handled);
        settle();
        EXPECT_EQ(cards().size(), c.handled ? 1u : 0u);
        clock->advance(2500);
        settle();
        if (!form.isNull()) router->popWithoutValue();
        settle();
    }
}

TEST(DeletedMovedBodyTest, NamesLostFilesOnlyWhenThereAreAny) {
    const QString body = translate(QStringLiteral("sync.deleted_moved_body"));
    EXPECT_EQ(deletedMovedBody(0), body);
    EXPECT_EQ(deletedMovedBody(2),
              body + QStringLiteral("\n\n") +
                  translateArgs(QStringLiteral("sync.deleted_editing_files_lost"), {QStringLiteral("2")}));
    EXPECT_TRUE(deletedMovedBody(2).contains(QStringLiteral("2 attached files")));
}

}  // namespace
}  // namespace qw
