// Record forms around their stored record: a small client form over the real clients table
// (load, baseline, failure report, a deletion that arrives while it loads), the attachments a
// form takes back when it becomes a new record, and the next inbound order number.
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/client_repo.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form_loading.h"
#include "features/inbound/inbound_order_number.h"
#include "features/records/record_titles.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QCoroTimer>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <stdexcept>

namespace qw {
namespace {

using namespace synctest;

// A client form: the shared loader fills its name; the read can be held back or made to fail.
class TestClientForm : public QWidget {
public:
    // The loader is a child of the form and is destroyed with it, so closing the form during a
    // load takes the loader away while the read is still running.
    TestClientForm(ClientRepo repo, QString id) : repo_(std::move(repo)), id_(std::move(id)) {
        loader = new RecordFormLoader(this);
    }
    // The read keeps its own copies: it may finish after the form has closed.
    QCoro::Task<void> load() {
        auto hold = holdRead;
        auto fail = failRead;
        ClientRepo repo = repo_;
        QString id = id_;
        // The loader gets the read, the conversion that makes the baseline, the fill step, the log
        // text and the place named in the log. The read holds only copies, but the fill step holds
        // the bare form pointer, so the loader must not call it after the form is gone.
        return loader->load<Client>(
            [hold, fail, repo, id]() -> QCoro::Task<std::optional<Client>> {
                while (*hold) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                // Checked after the hold ends, so a test can still choose failure while the read
                // is waiting. The database is also read only from here on and shows the row as it
                // is at release, not as it was when the load began.
                if (*fail) throw std::runtime_error("disk unplugged");
                QCoro::Task<std::optional<Client>> read = repo.getClient(id);
                std::optional<Client> c = co_await std::move(read);
                co_return c;
            },
            [](const Client& c) { return c.toMap(); }, [this](const Client& c) { filledName = c.name; }, logText,
            QStringLiteral("TestClientForm::load"));
    }
    // Call this once the form has been pushed, because the guard is tied to the route that shows
    // the form. The timer source comes from the test, which lets it step through the retry delay
    // by hand.
    void watchForDeletion(AppRouter* router, TimerSource* timers) {
        EditFormHooks hooks;
        // While this returns true the guard postpones its handling of a deletion.
        hooks.busy = [this] { return loader->isLoading(); };
        hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return true; };
        // Stands in for a real form's switch from editing to creating. The cleared flag is what
        // the test looks at to see that the hook ran.
        hooks.recreateFromDeleted = [this]() -> QCoro::Task<int> {
            editing = false;
            co_return 0;
        };
        guard = new EditFormRecordGuard(this, pageRoute(this, router), hooks, timers);
        guard->watchEditedRecord<Client>(recordKey(QStringLiteral("clients"), id_), repo_.watchClient(id_),
                                         [](const Client& c) { return c.name; });
    }

    RecordFormLoader* loader;
    EditFormRecordGuard* guard = nullptr;
    QString logText = QStringLiteral("Load client error: ");
    std::optional<QString> filledName;
    // Shared pointers, because a held read goes on checking the flags after the form that created
    // them has been destroyed.
    std::shared_ptr<bool> holdRead = std::make_shared<bool>(false);
    std::shared_ptr<bool> failRead = std::make_shared<bool>(false);
    bool editing = true;

private:
    ClientRepo repo_;
    QString id_;
};

// Builds a small real window with router and overlay host on top of the synced database, so that
// forms, sheets and toasts behave as in the app while animation and retry time stay under the
// test's control.
class RecordFormLoadingTest : public SyncFixture {
protected:
    void SetUp() override {
        // The base comes first because it creates the client, the database and the user id that
        // the insert below relies on.
        SyncFixture::SetUp();
        // These singletons outlive a test. A deletion remembered from an earlier test would
        // otherwise change how the guard reacts here.
        DeletedRecordGuard::resetInstance();
        ThemeService::resetInstance();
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
        // An empty page lies at the bottom of the stack, so a form pushed on it can be popped
        // again.
        router->addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QWidget; });
        router->go(QStringLiteral("/"));
        window->show();
        exec("INSERT INTO clients (id, user_id, name, city) VALUES ('c1', ?, 'Ann Lee', 'Leeds')", {userId});
        // The sink writes into this fixture, so TearDown takes it out before anything is
        // destroyed.
        log::setSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override {
        log::setSink({});
        // The router works on the stacked widget that the window owns, so it has to go before the
        // window. Deferred deletes are then flushed while the database still exists, and the base
        // is torn down last because forms and repos hold plain pointers to its client and
        // database.
        router.reset();
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        DeletedRecordGuard::resetInstance();
        SyncFixture::TearDown();
    }
    ClientRepo repo() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return ClientRepo(d);
    }
    // The route's result arrives only when the page is popped, so the push is tracked and not
    // awaited. The builder captures made and id by reference and has to run before this returns,
    // which settle() sees to. The QPointer turns null when the form is destroyed, and tests use
    // that to prove a form is gone.
    QPointer<TestClientForm> open(const QString& id) {
        TestClientForm* made = nullptr;
        pending.push_back(test::track(router->pushRoute(appPageRoute([&](AppRouter&) -> QWidget* {
            made = new TestClientForm(repo(), id);
            return made;
        }))));
        settle();
        return QPointer<TestClientForm>(made);
    }
    // Handling events can schedule deletions and a deletion can post new events, so the two
    // alternate for several rounds.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            pumpEvents(3);
            test::AnimClock::flushDeletes();
        }
    }
    std::optional<QString> toast() const {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return std::nullopt;
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    QStackedWidget* stack = nullptr;
    OverlayHost* host = nullptr;
    std::unique_ptr<AppRouter> router;
    ManualTimerSource manual;
    QStringList logLines;
    // Keeps the outcomes of pushed routes alive for as long as their pages may still be open.
    std::vector<std::shared_ptr<test::Outcome<std::optional<QVariant>>>> pending;
};

// A missing record and a failed read are different outcomes. The first fills nothing and stays
// silent, the second shows the common error toast. An empty log text suppresses both log lines but
// not the toast.
TEST_F(RecordFormLoadingTest, LoadOutcomes) {
    struct Case {
        const char* name;
        QString id;
        bool fail;
        QString logText;
        std::optional<QString> filled;
        bool baseline;
        bool toast;
        QStringList logs;
    };
    const Case cases[] = {
        {"stored client", "c1", false, "Load client error: ", QStringLiteral("Ann Lee"), true, false, {}},
        {"no such id: silent", "nope", false, "Load client error: ", std::nullopt, false, false, {}},
        {"failure with a log text",
         "c1",
         true,
         "Load client error: ",
         std::nullopt,
         false,
         true,
         {"Load client error: disk unplugged", "Stack trace: TestClientForm::load"}},
        {"failure without a log text", "c1", true, "", std::nullopt, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A toast left over from the row before would be mistaken for one raised by this load.
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        settle();
        logLines.clear();
        QPointer<TestClientForm> form = open(c.id);
        *form->failRead = c.fail;
        form->logText = c.logText;
        std::vector<bool> loadingSeen;
        QObject::connect(form->loader, &RecordFormLoader::loadingChanged,
                         [&loadingSeen](bool on) { loadingSeen.push_back(on); });
        await(form->load());
        EXPECT_EQ(form->filledName, c.filled);
        EXPECT_EQ(form->loader->baseline().has_value(), c.baseline);
        EXPECT_FALSE(form->loader->isLoading());
        // The busy state goes on once and off once in every row, including the failing ones. A
        // form left in the loading state would also hold back its deletion guard.
        EXPECT_EQ(loadingSeen, (std::vector<bool>{true, false}));
        EXPECT_EQ(toast(), c.toast ? std::optional<QString>(translate("common.error")) : std::nullopt);
        QStringList logged;
        // The sink receives log lines from other parts as well, so only those of the loader are
        // compared.
        for (const QString& line : logLines)
            if (line.contains(QLatin1String("Load client")) || line.startsWith(QLatin1String("Stack trace")))
                logged << line;
        EXPECT_EQ(logged, c.logs);
        router->popWithoutValue();
        settle();
    }
}

// The baseline is the record as first loaded and not the latest read. After the update the form
// shows Ann Leigh, while the baseline still says Leeds and not York.
TEST_F(RecordFormLoadingTest, ASecondLoadFillsAgainButKeepsTheFirstBaseline) {
    QPointer<TestClientForm> form = open(QStringLiteral("c1"));
    await(form->load());
    const Json first = *form->loader->baseline();
    exec("UPDATE clients SET name = 'Ann Leigh', city = 'York' WHERE id = 'c1'");
    await(form->load());
    EXPECT_EQ(form->filledName, QStringLiteral("Ann Leigh"));
    EXPECT_EQ(*form->loader->baseline(), first);
    EXPECT_EQ(first["city"], "Leeds");
}

TEST_F(RecordFormLoadingTest, AFormClosedDuringItsLoadFillsNothingAndShowsNothing) {
    QPointer<TestClientForm> form = open(QStringLiteral("c1"));
    // A copy of the pointer, because the form that holds the flag is gone by the time the read is
    // released.
    const auto hold = form->holdRead;
    *hold = true;
    *form->failRead = true;
    // Tracked and not awaited: the read is held, so waiting for it here would block before the
    // form could be closed.
    auto outcome = test::track(form->load());
    settle();
    router->popWithoutValue();
    settle();
    // The form has to be destroyed while its read is still held, otherwise the rest would test an
    // ordinary load.
    ASSERT_TRUE(form.isNull());
    *hold = false;
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // The released read throws, yet no toast appears, since there is no form left to report for.
    EXPECT_FALSE(toast().has_value());
}

// The record goes while the form still loads: the handling waits in 300 ms steps (one timer,
// restarted) until the load is over, then asks whether to keep the input.
TEST_F(RecordFormLoadingTest, DeletionDuringALoadIsHandledOnceTheLoadHasFinished) {
    QPointer<TestClientForm> form = open(QStringLiteral("c1"));
    form->watchForDeletion(router.get(), &manual);
    // The guard has to see the stored row first, so that its disappearance below is a change it
    // has witnessed.
    ASSERT_TRUE(waitUntil([&] { return form->guard->recordSeen(); }));
    *form->holdRead = true;
    auto loading = test::track(form->load());
    settle();
    ASSERT_TRUE(form->loader->isLoading());

    // The row is only marked as deleted, yet both the watch and getClient treat it as gone.
    exec("UPDATE clients SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE id = 'c1'");
    ASSERT_TRUE(waitUntil([&] { return form->guard->deletionPending(); }));
    settle();
    // The deletion is noted but not acted on: one timer is running and no sheet is open.
    EXPECT_EQ(manual.activeCount(EditFormRecordGuard::kRetry), 1);
    EXPECT_EQ(topSheet(window.get()), nullptr);
    // One full step passes with the load still busy. The guard must arm its timer again without
    // adding a second one, so the count stays at 1.
    manual.advance(EditFormRecordGuard::kRetry);
    settle();
    EXPECT_EQ(manual.activeCount(EditFormRecordGuard::kRetry), 1);  // restarted, not stacked
    EXPECT_FALSE(form->guard->deletionHandled());

    *form->holdRead = false;
    ASSERT_TRUE(waitUntil([&] { return !form->loader->isLoading(); }));
    EXPECT_FALSE(form->filledName.has_value());  // the client was gone by the time it was read
    // The end of the load does not trigger the handling by itself. The next timer step finds the
    // form idle and opens the sheet.
    manual.advance(EditFormRecordGuard::kRetry);
    settle();
    EXPECT_TRUE(form->guard->deletionHandled());
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_NE(sheet, nullptr);
    AppButton* keep = nullptr;
    // The button is found by its translated label, so the test does not depend on the order of the
    // buttons in the sheet.
    for (AppButton* b : sheet->findChildren<AppButton*>())
        if (b->label() == translate("sync.deleted_editing_recreate")) keep = b;
    ASSERT_NE(keep, nullptr);
    test::mouseClick(keep);
    // Lets the sheet's animation run out before the outcome is checked.
    clock->advance(500);
    settle();
    EXPECT_FALSE(form->editing);
    // The form stays open with its input and goes on as a new record.
    EXPECT_EQ(router->currentPage(), form.data());
    // The key is the table name and the id joined by a colon, and the guard now counts this
    // deletion as the user's own.
    EXPECT_TRUE(DeletedRecordGuard::instance().isOwnDeletion(QStringLiteral("clients:c1")));
}

// A form without a linked client may be kept, whether the id is null or empty. With a link, the
// client must still exist: one marked as deleted and one that was never stored both say no.
TEST_F(RecordFormLoadingTest, LinkedClientDecidesWhetherInputMayBeKept) {
    exec("INSERT INTO clients (id, user_id, name, deleted_at) VALUES ('gone', ?, 'Old', '2026-01-01')", {userId});
    ClientRepo r = repo();
    // Repo and id are held by value because the read suspends and may resume after the caller's
    // own variables are gone.
    auto exists = [r](QString id) -> QCoro::Task<bool> {
        QCoro::Task<std::optional<Client>> read = r.getClient(id);
        const std::optional<Client> c = co_await std::move(read);
        co_return c.has_value();
    };
    struct Case {
        std::optional<QString> clientId;
        bool may;
    };
    const Case cases[] = {{std::nullopt, true}, {QString(), true}, {"c1", true}, {"gone", false}, {"never", false}};
    for (const Case& c : cases)
        EXPECT_EQ(await(canRecreateForLinkedClient(c.clientId, exists)), c.may)
            << c.clientId.value_or("none").toStdString();
}

// ---- attachments ----

TEST(AttachmentRestore, FileNames) {
    struct Case {
        const char* url;
        const char* name;
    };
    // The query is cut off, the part after the last slash is taken, and only then are the percent
    // signs decoded. The order matters for "lock%2Fset.png": decoding first would create a new
    // slash and shorten the name to "set.png". A name that can't be decoded as a whole stays as it
    // was.
    const Case cases[] = {
        {"https://files.example/job/12/Front%20door.jpg?token=abc&x=1", "Front door.jpg"},
        {"https://files.example/a/b/plain.pdf", "plain.pdf"},
        {"/home/me/.local/Quillworth/job/lock%2Fset.png", "lock/set.png"},
        {"https://files.example/odd%zzname.pdf", "odd%zzname.pdf"},  // cannot be decoded: kept
        {"https://files.example/bad%FFbyte.pdf", "bad%FFbyte.pdf"},  // no UTF-8: kept
        {"no-slash.png?v=2", "no-slash.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(attachmentFileName(c.url), c.name) << c.url;
}

class AttachmentFiles : public ::testing::Test {
protected:
    // The file is closed when f goes out of scope, so its content is on disk before the path is
    // used.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Local copies by URL; every URL asked for is noted (nothing is ever downloaded).
    LocalCopyLookup lookup() {
        return [this](const QString& url) -> std::optional<QString> {
            asked << url;
            return copies.contains(url) ? std::optional<QString>(copies.value(url)) : std::nullopt;
        };
    }
    QTemporaryDir dir;
    QHash<QString, QString> copies;
    QStringList asked;
};

// An attachment whose content can't be read locally is counted as lost and the others keep their
// order. Of the six entries, two are restored, three are lost and the empty one counts as neither.
TEST_F(AttachmentFiles, CollectTakesLocalCopiesInOrderAndCountsTheRest) {
    // The lookup uses the whole address including its query, while the restored name drops the
    // query and decodes %20 to a space.
    copies["https://s.example/p/one%20a.jpg?t=1"] = write("c1", "ONE");
    copies["https://s.example/p/empty.jpg"] = write("c2", "");
    const QString local = write("local.pdf", "PDF");
    const RestoredAttachments r =
        collectLocalAttachmentCopies({"https://s.example/p/one%20a.jpg?t=1", "", "https://s.example/p/none.jpg",
                                      "https://s.example/p/empty.jpg", local, dir.filePath("missing.pdf")},
                                     lookup());
    ASSERT_EQ(r.files.size(), 2);
    EXPECT_EQ(r.files[0], (RestoredFile{"ONE", "one a.jpg"}));
    EXPECT_EQ(r.files[1], (RestoredFile{"PDF", "local.pdf"}));
    EXPECT_EQ(r.lostCount, 3);   // no copy, empty copy, missing local file; the empty entry is skipped
    // These are one%20a.jpg, none.jpg and empty.jpg. Paths on disk are read directly.
    EXPECT_EQ(asked.size(), 3);  // only the web addresses went to the local store
}

TEST_F(AttachmentFiles, RecreateMovesStoredAttachmentsIntoNewOnes) {
    // p2.jpg has no copy on purpose. It is the one lost attachment in every row whose rule takes
    // photos.
    copies["https://s/p1.jpg"] = write("p1", "P1");
    copies["https://s/p3.jpg"] = write("p3", "P3");
    copies["https://s/f1.pdf"] = write("f1", "F1");
    copies["https://s/main.jpg"] = write("m", "MAIN");
    struct Case {
        const char* form;
        RecreateRule rule;
        bool mainPicked;
        int lost;
        QList<QByteArray> photos;
        QList<RestoredFile> files;
        std::optional<QByteArray> main;
        QString mainUrlAfter;
        int storedPhotosAfter;
    };
    const QList<QByteArray> typedPhoto{"TYPED"};
    // The rules differ in what they take over. A vehicle takes photos, files and the main image.
    // Property and vault entry leave the main image at its address, and property also drops the
    // file names. An inventory item takes only the main image, so its three stored photos stay
    // listed and none counts as lost.
    const Case cases[] = {
        // Three photos, one without a local copy: one lost, two restored in front of the typed one.
        {"vehicle", RecreateRule::vehicle(), false, 1, {"P1", "P3", "TYPED"}, {{"F1", "f1.pdf"}}, "MAIN", "", 0},
        {"vehicle, main picked",
         RecreateRule::vehicle(),
         true,
         1,
         {"P1", "P3", "TYPED"},
         {{"F1", "f1.pdf"}},
         "PICKED",
         "https://s/main.jpg",
         0},
        {"property",
         RecreateRule::propertyOrExpense(),
         false,
         1,
         {"P1", "P3", "TYPED"},
         {{"F1", ""}},
         std::nullopt,
         "https://s/main.jpg",
         0},
        {"vault entry",
         RecreateRule::vaultEntry(),
         false,
         1,
         {"P1", "P3", "TYPED"},
         {{"F1", "f1.pdf"}},
         std::nullopt,
         "https://s/main.jpg",
         0},
        {"inventory item", RecreateRule::inventoryItem(), false, 0, {"TYPED"}, {}, "MAIN", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        FormAttachments state;
        state.photoUrls = {"https://s/p1.jpg", "https://s/p2.jpg", "https://s/p3.jpg"};
        state.fileUrls = {"https://s/f1.pdf"};
        state.mainImageUrl = "https://s/main.jpg";
        state.newPhotos = typedPhoto;
        // A main image picked by the user wins over the stored one, whose address then stays in
        // place and is not counted as lost.
        if (c.mainPicked) state.pickedMainImage = QByteArray("PICKED");
        // The state is changed in place and the return value is the number of lost attachments.
        // Restored photos go in front of those already added, and the addresses that were taken
        // over are cleared.
        EXPECT_EQ(recreateAttachments(state, c.rule, lookup()), c.lost);
        EXPECT_EQ(state.newPhotos, c.photos);
        EXPECT_EQ(state.newFiles, c.files);
        EXPECT_EQ(state.pickedMainImage, c.main);
        EXPECT_EQ(state.mainImageUrl, c.mainUrlAfter);
        EXPECT_EQ(state.photoUrls.size(), c.storedPhotosAfter);
    }
}

// ---- inbound order number ----

TEST(InboundOrderNumber, PrefixWithATwoDigitYearAndTheNextSequence) {
    const QDate jan31(2025, 1, 31);
    struct Case {
        const char* format;
        QStringList used;
        const char* next;
    };
    // The date digits follow the order of the user's format. The sequence is the highest one for
    // that exact prefix plus one, not a count: with 007 and 002 used, the next is 008. The 040
    // belongs to another day and the C- number doesn't begin with the prefix, so both are ignored.
    // Three digits are a minimum, and 1200 is followed by 1201.
    const Case cases[] = {
        {"MM/dd/yyyy", {}, "INB-013125-001"},
        {"yyyy-MM-dd", {}, "INB-250131-001"},
        {"dd.MM.yyyy", {}, "INB-310125-001"},
        {"MM/dd/yyyy", {"INB-013125-007", "INB-013025-040", "C-INB-013125-090", "INB-013125-002"}, "INB-013125-008"},
        {"MM/dd/yyyy", {"INB-013125-1200"}, "INB-013125-1201"},
    };
    for (const Case& c : cases) EXPECT_EQ(nextInboundOrderNumber(jan31, c.format, c.used), c.next) << c.format;
}

TEST_F(RecordFormLoadingTest, InboundNumberReadsTheUsersOrdersAndFallsBackToARandomNumber) {
    const QDate day(2026, 3, 9);
    // The other user's 050 would lead to 051 if the query did not filter by user.
    exec("INSERT INTO inbound_orders (id, user_id, order_number) VALUES ('o1', ?, 'INB-260309-004'), "
         "('o2', 'someone-else', 'INB-260309-050')",
         {userId});
    EXPECT_EQ(await(nextInboundOrderNumber(*db, userId, day, "yyyy-MM-dd")), "INB-260309-005");
    // Without a user no orders are counted, so the sequence begins at 001 although 004 is stored.
    EXPECT_EQ(await(nextInboundOrderNumber(*db, std::nullopt, day, "yyyy-MM-dd")), "INB-260309-001");
    // With the table gone the query fails, which is the way into the random fallback. The first
    // call passes its own generator to make the result predictable, the second uses the built-in
    // one.
    exec("DROP TABLE inbound_orders");
    EXPECT_EQ(await(nextInboundOrderNumber(*db, userId, day, "yyyy-MM-dd", [] { return 417; })), "INB-260309-417");
    const QString random = await(nextInboundOrderNumber(*db, userId, day, "yyyy-MM-dd"));
    ASSERT_TRUE(random.startsWith("INB-260309-"));
    // "INB-260309-" is 11 characters long, so the rest is the number. The range from 100 to 999
    // gives three digits without padding.
    const int n = random.mid(11).toInt();
    EXPECT_GE(n, 100);
    EXPECT_LE(n, 999);
}

}  // namespace
}  // namespace qw
