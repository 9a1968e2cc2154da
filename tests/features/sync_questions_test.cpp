// The sync question host with every outside part replaced: which kept
// conflicts are asked, in what order and with which numbers, what an answer
// writes, and that a choice survives a write that fails.
#include "features/sync/conflict_question_host.h"

#include "backend/network_errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/sync/conflict_dialog.h"
#include "features/sync/stuck_banner.h"
#include "features/wiring/feature_hooks.h"
#include "platform/local_attachment_cache.h"
#include "support/await_task.h"
#include "support/signal_wait.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/ui_test_support.h"

#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <deque>
#include <map>

namespace qw {
namespace {

// Keeps preferences in a plain map, and its writes and removes succeed every time. Every
// SyncConflictStore in these tests gets an instance of its own, so a new store starts with nothing
// kept from the one before it.
class MemoryPrefs : public ConflictPreferences {
public:
    std::optional<QString> read(const QString& key) override {
        const auto it = values.find(key);
        // A key that was never written reads as nullopt, which is distinct from a stored empty
        // string. The explicit optional gives both branches of the conditional a common type.
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool write(const QString& key, const QString& value) override {
        values[key] = value;
        return true;
    }
    bool remove(const QString& key) override {
        values.erase(key);
        return true;
    }
    std::map<QString, QString> values;
};

// One entry for each sheet the host asks to show. shown is the number of field differences handed
// to the sheet, and local is a copy taken at that moment, so an edit merged into the store later
// does not alter what an earlier entry says.
struct Asked {
    QString key;
    int position = 0;
    int count = 0;
    bool partial = false;
    size_t shown = 0;
    Json local;
};

// One entry for each write that went through. The fake throws before it adds an entry, so with
// applyFails set the list stays empty even though the host tried to write.
struct Applied {
    QString table;
    QString recordId;
    Json changes;
};

// A client edited here ("Mine") and renamed elsewhere ("Theirs") from "Orig".
SyncConflict renamedClient(const QString& id, const QString& mine = "Mine", const QString& theirs = "Theirs") {
    // The base "Orig" differs from both names, so both sides changed the same field and neither
    // can win silently. Passing "Mine" as theirs, or "Orig" as mine, would take the question away
    // and make the asking tests pointless.
    SyncConflict c;
    c.table = "clients";
    c.recordId = id;
    c.local = Json{{"name", mine.toStdString()}};
    c.remote =
        Json{{"id", id.toStdString()}, {"name", theirs.toStdString()}, {"updated_at", "2026-03-01T10:00:00.000000Z"}};
    c.base = Json{{"name", "Orig"}};
    // Every conflict built here carries the same recorded time, so a test that expects a certain
    // order cannot be getting it from this value.
    c.recordedAt = Instant::fromMicrosSinceEpoch(1'700'000'000'000'000LL, true);
    return c;
}

// Waits until the gate object is renamed.
QCoro::Task<void> gateOpened(QObject* gate) { co_await test::nextEmission(gate, &QObject::objectNameChanged); }

// Runs the host against fakes that read the members below at the moment they are called. A test
// usually keeps conflicts, calls makeHost and then settle, and looks at asked, applied, toasts and
// store. Because the fakes capture this and not copies, a flag such as applyFails can be flipped
// between two settles and takes effect at once.
class SyncQuestionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setPrinting(false);
        log::setSink([this](const QString& l) { logLines << l; });
        store = std::make_unique<SyncConflictStore>(std::make_shared<MemoryPrefs>());
        store->load(QStringLiteral("u1"));
    }
    void TearDown() override {
        // The host goes before the rest of the fixture because its callbacks use members declared
        // after it, which would otherwise be destroyed first. The log sink is cleared after that,
        // since it captures this and the log outlives the test.
        host.reset();
        log::setSink({});
    }

    // Sets the backend row and the stored conflict together, so that by default the fetched row
    // equals the one recorded in the conflict. The row is set first: adding to the store wakes an
    // attached host, which may then read it. A test that wants another backend row has to
    // overwrite remote after this call.
    void keep(const SyncConflict& c) {
        remote[c.key()] = c.remote;
        store->add(c, "u1");
    }

    // Wires the fakes and attaches a new host, replacing an earlier one. Frames are only queued,
    // so attaching by itself asks nothing until settle runs them; a direct tryStart does not wait
    // for a frame.
    void makeHost() {
        SyncQuestionDeps d;
        d.store = store.get();
        d.userId = [] { return std::optional<QString>("u1"); };
        d.isOnline = [this] { return online; };
        d.fetchRemoteRow = [this](QString table, QString id) -> QCoro::Task<std::optional<Json>> {
            // Counted before the hook runs, so inside duringFetch the value 1 means the first
            // read, still in progress. The hook also runs before the lookup, so a row it changes
            // is already returned by this same read.
            ++fetches;
            if (duringFetch) duringFetch();
            const QString key = table + "/" + id;
            // A read has three outcomes: it throws when the backend cannot be reached, gives
            // nullopt when the row is gone, and gives the row otherwise. A missing key and a key
            // holding nullopt both count as gone.
            if (fetchFails) throw std::runtime_error("offline");
            const auto it = remote.find(key);
            co_return it == remote.end() ? std::nullopt : it->second;
        };
        d.hasPendingOp = [this](QString table, QString id) -> QCoro::Task<bool> {
            // Without a gate the answer comes at once. With one, the call is counted and then
            // suspended until the gate's name changes, which lets a test hold a pass halfway and
            // see what other wake-ups do meanwhile. Once the name starts with "open", later calls
            // go straight through and are not counted.
            if (gate && !gate->objectName().startsWith("open")) {
                ++gateWaits;
                QCoro::Task<void> opened = gateOpened(gate.get());
                co_await std::move(opened);
            }
            co_return queued.contains(table + "/" + id);
        };
        d.jobLock = [](QString, Json) -> QCoro::Task<JobConflictLock> { co_return JobConflictLock{}; };
        d.applyChanges = [this](QString table, QString id, Json changes) -> QCoro::Task<void> {
            if (applyFails) throw std::runtime_error("disk full");
            applied.push_back({table, id, changes});
            co_return;
        };
        d.showConflictDialog = [this](SyncConflict c, QWidget*, std::vector<ConflictFieldDiff> shown,
                                      ConflictAnswerAction answer, int position, int count,
                                      bool partial) -> QCoro::Task<void> {
            // Plays the user. The question is recorded first, then beforeAnswer may change the
            // world while the sheet counts as open, and only then is the answer given. Awaiting
            // the answer lets a failure in it travel back to the host, as it does with the real
            // sheet. With answerWith empty the sheet closes unanswered.
            asked.push_back({c.key(), position, count, partial, shown.size(), c.local});
            if (beforeAnswer) beforeAnswer();
            if (answerWith) {
                QCoro::Task<void> run = answer(*answerWith);
                co_await std::move(run);
            }
        };
        d.isCovered = [this] { return covered; };
        // No invoices on this device: the later questions find nothing.
        d.duplicateGroups = [](QString) -> QCoro::Task<std::vector<DuplicateJobGroup>> { co_return {}; };
        d.stuckRecords = [](QString) -> QCoro::Task<std::vector<TakiliKayit>> { co_return {}; };
        d.toast = [this](ToastType kind, QString message) { toasts.push_back({kind, message}); };
        d.postFrame = [this](std::function<void()> fn) { frames.push_back(std::move(fn)); };
        host = std::make_unique<ConflictQuestionHost>(d);
        host->attach();
    }

    // Runs the frames the host asked for, and the questions they start, until it is quiet.
    void settle() {
        // Events are processed before the queue is checked, because a resumed coroutine may post a
        // further frame. Each frame leaves the queue before it runs, and frames it posts join the
        // back. The limit of 100 turns a host that keeps waking itself into a failed test and not
        // a hang.
        for (int i = 0; i < 100; ++i) {
            QCoreApplication::processEvents();
            if (frames.empty()) return;
            auto fn = std::move(frames.front());
            frames.pop_front();
            fn();
        }
        // A fatal failure returns from this function only; the calling test goes on to its own
        // expectations.
        FAIL() << "the host never went quiet";
    }

    // Compares with the translated text, since the host hands over finished messages and not keys.
    // It counts and does not merely search, so a toast shown twice is noticed as well.
    int toastCount(ToastType kind, const QString& key) const {
        int n = 0;
        for (const auto& [k, m] : toasts) n += (k == kind && m == translate(key)) ? 1 : 0;
        return n;
    }

    // Declared before the host, which holds a bare pointer to it, so the store is destroyed after
    // the host.
    std::unique_ptr<SyncConflictStore> store;
    std::unique_ptr<ConflictQuestionHost> host;
    // Backend rows by "table/id", the same form as a conflict's key. An entry holding nullopt
    // stands for a deleted row.
    std::map<QString, std::optional<Json>> remote;
    QSet<QString> queued;
    bool fetchFails = false;
    bool applyFails = false;
    bool covered = false;
    bool online = true;
    int fetches = 0;
    int gateWaits = 0;
    std::unique_ptr<QObject> gate;
    // False takes the other device's version, true keeps this device's, and empty means the sheet
    // is closed without an answer. The default of false writes nothing when there is nothing else
    // to merge.
    std::optional<bool> answerWith = false;
    std::function<void()> beforeAnswer;
    std::function<void()> duringFetch;
    std::vector<Asked> asked;
    std::vector<Applied> applied;
    std::vector<std::pair<ToastType, QString>> toasts;
    std::deque<std::function<void()>> frames;
    QStringList logLines;
};

TEST_F(SyncQuestionsTest, ThreeConflictsAreNumberedAsOneSeriesAndANewSeriesStartsAtOne) {
    keep(renamedClient("a"));
    keep(renamedClient("b"));
    keep(renamedClient("c"));
    makeHost();
    settle();
    ASSERT_EQ(asked.size(), 3u);
    // Position and count are compared as pairs: with three conflicts waiting, the answers to the
    // first two must not shrink the total, so the second sheet says 2 of 3 and not 1 of 2.
    const std::vector<std::pair<int, int>> numbers{
        {asked[0].position, asked[0].count}, {asked[1].position, asked[1].count}, {asked[2].position, asked[2].count}};
    EXPECT_EQ(numbers, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(asked[0].key, "clients/a");
    EXPECT_EQ(asked[2].key, "clients/c");
    // Taking the other version with nothing kept automatically writes nothing.
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(store->conflicts().empty());
    // The count is back at zero once the series has run out, which goes with the next conflict
    // being numbered 1 of 1 and not 4 of 4.
    EXPECT_EQ(host->answeredCount(), 0);

    keep(renamedClient("d"));
    settle();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3].position, 1);
    EXPECT_EQ(asked[3].count, 1);
}

TEST_F(SyncQuestionsTest, WhatIsAskedDependsOnTheQueueAndTheBackendRow) {
    // Each row changes one circumstance of the same clash. expectKept is about the store
    // afterwards: only the queued case keeps its conflict, as the other three are settled by
    // dropping, by matching values or by the answer.
    struct Case {
        const char* name;
        bool queuedOp;
        bool goneRemotely;
        bool remoteMatchesMine;
        bool expectAsked;
        bool expectKept;
    };
    const Case cases[] = {
        {"a queued operation puts it off", true, false, false, false, true},
        {"deleted on the backend: dropped without a sheet", false, true, false, false, false},
        {"the backend already holds this device's values", false, false, true, false, false},
        {"a real clash is asked", false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        queued.clear();
        store = std::make_unique<SyncConflictStore>(std::make_shared<MemoryPrefs>());
        store->load(QStringLiteral("u1"));
        // Has to come before the overrides below, because it writes the recorded row back into
        // remote. That also undoes what the case before left there, so remote needs no clearing of
        // its own.
        keep(renamedClient("x"));
        if (c.queuedOp) queued.insert("clients/x");
        if (c.goneRemotely) remote["clients/x"] = std::nullopt;
        if (c.remoteMatchesMine) remote["clients/x"] = Json{{"id", "x"}, {"name", "Mine"}};
        makeHost();
        settle();
        EXPECT_EQ(!asked.empty(), c.expectAsked);
        EXPECT_EQ(store->findByKey("clients/x").has_value(), c.expectKept);
        EXPECT_TRUE(applied.empty());
    }
}

// The conflict waiting on a queued operation is left out of the total: two are kept, yet the sheet
// says 1 of 1 and not 1 of 2.
TEST_F(SyncQuestionsTest, AskedConflictBehindAQueuedOneIsNumberedOneOfOne) {
    keep(renamedClient("a"));
    keep(renamedClient("b"));
    queued.insert("clients/a");
    makeHost();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].key, "clients/b");
    EXPECT_EQ(asked[0].position, 1);
    EXPECT_EQ(asked[0].count, 1);
    EXPECT_TRUE(store->findByKey("clients/a").has_value());
}

// The backend still holds the base value "old", so only this device changed the notes and there is
// nothing to choose. Just the changed field is written, without the name that the backend row also
// has, and no toast appears.
TEST_F(SyncQuestionsTest, ChangesMadeOnlyHereAreAppliedSilently) {
    SyncConflict c;
    c.table = "clients";
    c.recordId = "s";
    c.local = Json{{"notes", "called back"}};
    c.remote = Json{{"id", "s"}, {"name", "Ann"}, {"notes", "old"}};
    c.base = Json{{"notes", "old"}};
    keep(c);
    makeHost();
    settle();
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].recordId, "s");
    EXPECT_EQ(applied[0].changes, (Json{{"notes", "called back"}}));
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(store->conflicts().empty());
}

TEST_F(SyncQuestionsTest, KeepingThisDeviceWritesItsValueAndSaysSo) {
    keep(renamedClient("k"));
    answerWith = true;
    makeHost();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].changes, (Json{{"name", "Mine"}}));
    EXPECT_EQ(toastCount(ToastType::success, "sync.conflict_applied"), 1);
    EXPECT_TRUE(store->conflicts().empty());
}

TEST_F(SyncQuestionsTest, AChangeOnTheOtherDeviceWhileTheSheetIsOpenIsAskedAgainWithTheNewValue) {
    keep(renamedClient("r"));
    answerWith = true;
    int answers = 0;
    // The backend row changes between the question and the check of its answer. The first answer
    // was given against "Theirs", which no longer holds, so nothing is written for it. By the
    // second sheet the row is "Theirs again" both when shown and when checked, and the write goes
    // ahead.
    beforeAnswer = [&] {
        if (++answers == 1) remote["clients/r"] = Json{{"id", "r"}, {"name", "Theirs again"}};
    };
    makeHost();
    settle();
    EXPECT_EQ(toastCount(ToastType::info, "sync.conflict_changed_again"), 1);
    // Asked a second time (with the new row) and then applied.
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].changes, (Json{{"name", "Mine"}}));
    EXPECT_TRUE(store->conflicts().empty());
}

// The failed write leaves the conflict in the store and reports the failure once in a toast and
// once in the log. Another wake-up within the same connection does not ask again; only going
// offline and online again does.
TEST_F(SyncQuestionsTest, AFailedWriteKeepsTheChoiceAndItIsAskedAgainWhenTheConnectionReturns) {
    keep(renamedClient("f"));
    answerWith = true;
    applyFails = true;
    makeHost();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(toastCount(ToastType::error, "sync.conflict_apply_failed"), 1);
    EXPECT_EQ(toastCount(ToastType::success, "sync.conflict_applied"), 0);
    ASSERT_TRUE(store->findByKey("clients/f").has_value());
    EXPECT_EQ(logLines.filter("[Cakisma] uygulanamadı clients/f: disk full").size(), 1);
    // Not asked over and over while the write keeps failing.
    host->tryStart();
    settle();
    EXPECT_EQ(asked.size(), 1u);

    applyFails = false;
    // Both changes are reported, because the host has to see the connection go before its return
    // can count as a new one. The cause of the failure is lifted first, so the second answer can
    // be written.
    online = false;
    host->onConnectivityChanged();
    online = true;
    host->onConnectivityChanged();
    settle();
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].changes, (Json{{"name", "Mine"}}));
    EXPECT_TRUE(store->conflicts().empty());
}

// Nobody is asked in this case, so a dropped conflict would lose the edit without anyone seeing
// it. It has to stay in the store as after a failed answer.
TEST_F(SyncQuestionsTest, AFailedSilentWriteKeepsTheConflictToo) {
    SyncConflict c;
    c.table = "clients";
    c.recordId = "s";
    c.local = Json{{"notes", "called back"}};
    c.remote = Json{{"id", "s"}, {"notes", "old"}};
    c.base = Json{{"notes", "old"}};
    keep(c);
    applyFails = true;
    makeHost();
    settle();
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(store->findByKey("clients/s").has_value());
}

TEST_F(SyncQuestionsTest, ANewerEditKeptWhileAConflictIsHandledIsAskedAndNotDropped) {
    // This device's later edit is refused too and merged into the kept
    // conflict while the host reads the backend row.
    struct Case {
        const char* name;
        int mergeOnFetch;         // 1: while asking, 2: while checking the answer
        bool remoteTakesOldEdit;  // the backend row now holds the first edit
        std::vector<Json> expectedLocals;
    };
    // In the first case read 1 leads to a sheet for "Mine", and read 2, made to check the answer,
    // brings in "Mine again". That answer was about the older edit, so a second sheet follows. In
    // the second case read 1 already finds "Mine" on the backend, so the older edit needs nothing
    // and only "Mine again" is asked.
    const Case cases[] = {
        {"while the answer is checked", 2, false, {Json{{"name", "Mine"}}, Json{{"name", "Mine again"}}}},
        {"while asking, when the old edit needs nothing", 1, true, {Json{{"name", "Mine again"}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        asked.clear();
        applied.clear();
        // mergeOnFetch counts reads within one case, so the counter has to start again for each.
        fetches = 0;
        store = std::make_unique<SyncConflictStore>(std::make_shared<MemoryPrefs>());
        store->load(QStringLiteral("u1"));
        keep(renamedClient("n"));
        answerWith = false;
        duringFetch = [this, &k] {
            if (fetches != k.mergeOnFetch) return;
            store->add(renamedClient("n", "Mine again"), "u1");
            if (k.remoteTakesOldEdit) remote["clients/n"] = Json{{"id", "n"}, {"name", "Mine"}};
        };
        makeHost();
        settle();
        // The hook holds a reference to an entry of cases, which ends with this test, while the
        // member lives on into TearDown.
        duringFetch = {};
        std::vector<Json> locals;
        for (const Asked& a : asked) locals.push_back(a.local);
        EXPECT_EQ(locals, k.expectedLocals);
        EXPECT_TRUE(applied.empty());
        EXPECT_TRUE(store->conflicts().empty());
    }
}

TEST_F(SyncQuestionsTest, OfflineTheStoredRowIsShown) {
    keep(renamedClient("o"));
    // Only the read fails; online stays true. The row recorded in the conflict takes its place,
    // and its one difference, the name, is what the sheet shows.
    fetchFails = true;
    makeHost();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].shown, 1u);
}

TEST_F(SyncQuestionsTest, NothingIsAskedWhileAnotherViewCoversTheShellAndItIsAskedOnComingBack) {
    QStackedWidget stack;
    AppRouter router(&stack);
    // The navigator key is global while the router is a local of this test, so the pointer is set
    // before the host attaches and cleared again at the end.
    rootNavigatorKey().router = &router;
    keep(renamedClient("v"));
    covered = true;
    makeHost();
    settle();
    EXPECT_TRUE(asked.empty());
    covered = false;
    emit router.stackChanged();  // the covering page left; nothing else happened
    settle();
    EXPECT_EQ(asked.size(), 1u);
    rootNavigatorKey().router = nullptr;
}

TEST_F(SyncQuestionsTest, WakeUpsDuringARunFoldIntoOneMorePass) {
    keep(renamedClient("w"));
    // With both records queued, a pass finds nothing to ask and simply ends, so the pass count
    // depends on the wake-ups alone. The queue check is also where the gate holds the first pass.
    queued.insert("clients/w");
    queued.insert("clients/w2");
    gate = std::make_unique<QObject>();
    makeHost();
    frames.clear();  // the attach wake-up; the test starts the flow itself
    host->tryStart();
    ASSERT_TRUE(host->flowRunning());
    EXPECT_EQ(gateWaits, 1);
    host->tryStart();
    host->tryStart();
    store->add(renamedClient("w2"), "u1");  // the store's change is a wake-up too
    EXPECT_TRUE(host->rerunRequested());
    EXPECT_EQ(host->passCount(), 1);
    gate->setObjectName("open");
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->flowRunning());
    // Three wake-ups came while the first pass stood at the gate: two calls and the change in the
    // store. They add up to one further pass, so the count is 2 and not 4.
    EXPECT_EQ(host->passCount(), 2);
    EXPECT_EQ(gateWaits, 1);  // no second flow ran alongside the first
}

TEST_F(SyncQuestionsTest, WhileASheetIsOpenWakeUpsDoNothing) {
    keep(renamedClient("o1"));
    answerWith.reset();
    // Starts at -1 so that a sheet that never opened fails the comparison at the end. No settle is
    // needed, as the fakes on this path finish without suspending and the sheet has come and gone
    // when tryStart returns.
    int passesWhileOpen = -1;
    beforeAnswer = [&] {
        host->tryStart();
        host->tryStart();
        passesWhileOpen = host->passCount();
        EXPECT_TRUE(host->dialogOpen());
        EXPECT_FALSE(host->rerunRequested());
    };
    makeHost();
    host->tryStart();
    EXPECT_EQ(passesWhileOpen, 1);
}

// ---- duplicate invoices and number clashes ----

TEST_F(SyncQuestionsTest, DuplicateJobsComeBeforeNumberClashesAndEachIsShownOncePerConnection) {
    // The duplicate groups and stuck records below are the same at every read, so that each is
    // shown only once per connection has to come from what the host remembers.
    std::vector<QString> duplicateSheets;
    std::vector<QString> clashQuestions;
    bool askAgain = false;
    makeHost();
    host.reset();
    SyncQuestionDeps d;
    d.store = store.get();
    d.userId = [] { return std::optional<QString>("u1"); };
    d.isOnline = [this] { return online; };
    d.isCovered = [] { return false; };
    d.hasPendingOp = [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    d.postFrame = [this](std::function<void()> fn) { frames.push_back(std::move(fn)); };
    d.duplicateGroups = [](QString) -> QCoro::Task<std::vector<DuplicateJobGroup>> {
        DuplicateInvoiceSummary one;
        one.id = "inv-dup-1";
        DuplicateInvoiceSummary two;
        two.id = "inv-dup-2";
        co_return std::vector<DuplicateJobGroup>{{"job-1", "Lockout", "Ann", {one, two}}};
    };
    d.showDuplicateJobDialog = [&](QWidget*, std::vector<DuplicateInvoiceSummary> entries, QString title,
                                   QString client) -> QCoro::Task<void> {
        duplicateSheets.push_back(title + "/" + client + "/" + QString::number(entries.size()));
        co_return;
    };
    // Only the last record becomes a question. The first is already part of the duplicate group,
    // the second is a FILE operation, and the third belongs to jobs and not to invoices, although
    // all of them mention 23505, PostgreSQL's code for a unique violation, and invoice_no.
    d.stuckRecords = [](QString) -> QCoro::Task<std::vector<TakiliKayit>> {
        co_return std::vector<TakiliKayit>{
            {"invoices", "inv-dup-1", "INSERT", QString("duplicate key 23505 invoice_no"), 0, false},
            {"invoices", "inv-file", "FILE", QString("23505 invoice_no"), 1, false},
            {"jobs", "job-9", "UPDATE", QString("23505 invoice_no"), 0, false},
            {"invoices", "inv-7", "INSERT",
             QString("duplicate key value violates unique constraint (23505) on invoice_no"), 0, false},
        };
    };
    d.askNumberClash = [&](QWidget*, QString id) -> QCoro::Task<bool> {
        clashQuestions.push_back(id);
        // The flag is used up by the call that returns it. If it stayed true, every answer would
        // ask for another question and the series would not end.
        const bool again = askAgain;
        askAgain = false;
        co_return again;
    };
    host = std::make_unique<ConflictQuestionHost>(d);
    host->attach();
    settle();
    EXPECT_EQ(duplicateSheets, (std::vector<QString>{"Lockout/Ann/2"}));
    EXPECT_EQ(clashQuestions, (std::vector<QString>{"inv-7"}));

    // Offline nothing is asked; back online both are shown once more.
    online = false;
    host->onConnectivityChanged();
    settle();
    EXPECT_EQ(clashQuestions.size(), 1u);
    online = true;
    host->onConnectivityChanged();
    settle();
    EXPECT_EQ(duplicateSheets.size(), 2u);
    EXPECT_EQ(clashQuestions.size(), 2u);
    // "Ask again" brings the same clash back at once, within the same connection.
    askAgain = true;
    host->tryStart();
    settle();
    EXPECT_EQ(clashQuestions.size(), 2u);  // already asked in this stretch
    online = false;
    host->onConnectivityChanged();
    online = true;
    askAgain = true;
    host->onConnectivityChanged();
    settle();
    // One question in the first connection, one after the first reconnect, and two after the
    // second: the one that answered "ask again" and its repeat. The tryStart in between added
    // none.
    EXPECT_EQ(clashQuestions, (std::vector<QString>{"inv-7", "inv-7", "inv-7", "inv-7"}));
}

TEST(RenumberQuestionHookTest, WithoutAQuestionNothingIsAskedAndTheAnswerIsNotToAskAgain) {
    // The question is a global hook, so the guard puts the application's own hooks back however
    // the test ends. Otherwise later tests would call a lambda that refers to a list already gone.
    const auto rewire = qScopeGuard([] { registerFeatureHooks(); });
    setRenumberQuestion({});
    EXPECT_FALSE(test::await(askRenumberQuestion(nullptr, QStringLiteral("inv-7"))));
    QStringList asked;
    setRenumberQuestion([&asked](QWidget*, QString id) -> QCoro::Task<bool> {
        asked << id;
        co_return true;
    });
    EXPECT_TRUE(test::await(askRenumberQuestion(nullptr, QStringLiteral("inv-7"))));
    EXPECT_EQ(asked, QStringList{QStringLiteral("inv-7")});
}

// ---- the job lock ----

TEST(JobConflictLockTest, FollowsTheJobsStatusPaymentsAndRefund) {
    // The expected pair reads content first, then notes. A payment locks the content but leaves
    // the notes open, even on a done job; a done job without one locks both. Cancelling or
    // refunding locks both despite a payment. Where the payment cannot be read or the row cannot
    // be parsed as a job, both are locked too, so doubt never opens a field.
    struct Case {
        const char* name;
        QString table;
        Json row;
        bool hasPayment;
        bool readFails;
        JobConflictLock expected;
    };
    const Json open{{"id", "j"}, {"status", "PENDING"}};
    const Case cases[] = {
        {"an expense is never locked", "expenses", Json{{"id", "e"}}, true, false, {true, true}},
        {"an open job without payment", "jobs", open, false, false, {true, true}},
        {"an open job with a payment keeps its notes", "jobs", open, true, false, {false, true}},
        {"a done job without payment", "jobs", Json{{"id", "j"}, {"status", "DONE"}}, false, false, {false, false}},
        {"a done job with a payment", "jobs", Json{{"id", "j"}, {"status", "done"}}, true, false, {false, true}},
        {"a cancelled job", "jobs", Json{{"id", "j"}, {"status", "CANCEL"}}, true, false, {false, false}},
        {"a refunded job",
         "jobs",
         Json{{"id", "j"}, {"status", "PENDING"}, {"refunded_at", "2026-01-02T03:04:05.000000Z"}},
         true,
         false,
         {false, false}},
        {"a payment read that fails locks both", "jobs", open, false, true, {false, false}},
        {"a row that is no job locks both",
         "jobs",
         Json{{"id", "j"}, {"price", "not a number"}},
         false,
         false,
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool pay = c.hasPayment;
        const bool fail = c.readFails;
        JobPaymentReader reader = [pay, fail](Job) -> QCoro::Task<bool> {
            if (fail) throw std::runtime_error("database closed");
            co_return pay;
        };
        const JobConflictLock lock = QCoro::waitFor(jobConflictLock(c.table, c.row, reader));
        EXPECT_EQ(lock.contentEditable, c.expected.contentEditable);
        EXPECT_EQ(lock.notesEditable, c.expected.notesEditable);
    }
}

// ---- the sheet ----

class ConflictDialogTest : public test::UiFixture {
protected:
    // Looks in the topmost sheet only. While the confirmation lies over the conflict sheet, the
    // conflict sheet's buttons are not found and the result is null, just as when no sheet is
    // open.
    AppButton* button(const char* name) {
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? sheet->findChild<AppButton*>(name) : nullptr;
    }
    ConflictSheetView* view() {
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? sheet->findChild<ConflictSheetView*>() : nullptr;
    }
    std::vector<ConflictFieldDiff> diffsOf(const SyncConflict& c) {
        return buildConflictDiffs(c.table, c.local, c.remote, c.base);
    }
    std::vector<bool> answers;
    ConflictAnswerAction recordAnswer() {
        return [this](bool choice) -> QCoro::Task<void> {
            answers.push_back(choice);
            co_return;
        };
    }
};

TEST_F(ConflictDialogTest, TakingTheOtherVersionAppliesAtOnceAndASecondPressIsIgnored) {
    const SyncConflict c = renamedClient("d1");
    auto out = test::track(showSyncConflictDialog(c, window.get(), diffsOf(c), recordAnswer(), 2, 3));
    clock->advance(300);
    ASSERT_TRUE(view());
    EXPECT_EQ(view()->counterText(), translateArgs("sync.conflict_counter", {"2", "3"}));
    EXPECT_EQ(view()->rows().size(), 1);
    // Not dismissible: a tap outside and Escape leave it open.
    test::keyPress(topSheet(window.get()), Qt::Key_Escape);
    clock->advance(100);
    ASSERT_FALSE(out->done);
    // Guarded pointers, because the first press could take the sheet and its buttons away. The
    // check between the two presses proves that the second one reaches a living button, so the
    // single recorded answer shows that the press was ignored and not that it missed.
    QPointer<AppButton> other = button("useOtherDevice");
    QPointer<AppButton> mine = button("useThisDevice");
    ASSERT_TRUE(other && mine);
    test::mouseClick(other);
    ASSERT_TRUE(mine);
    test::mouseClick(mine);
    clock->advance(400);
    EXPECT_TRUE(out->done);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
}

// Choosing this device opens a confirmation, and the answer is recorded only after that is
// accepted. Cancelling has to bring both buttons back into use, or the sheet, which cannot be
// dismissed, would leave the user stuck. The second round then confirms and gives exactly one
// true.
TEST_F(ConflictDialogTest, KeepingThisVersionAsksFirstAndCancellingChangesNothing) {
    const SyncConflict c = renamedClient("d2");
    auto out = test::track(showSyncConflictDialog(c, window.get(), diffsOf(c), recordAnswer(), 1, 1));
    clock->advance(300);
    ASSERT_TRUE(view());
    EXPECT_TRUE(view()->counterText().isEmpty());
    test::mouseClick(button("useThisDevice"));
    clock->advance(300);
    // The confirmation lies over the conflict sheet.
    BottomSheet* confirm = topSheet(window.get());
    ASSERT_TRUE(confirm && confirm->findChild<QWidget*>("confirmSheetBody"));
    test::mouseClick(confirm->findChild<AppButton*>("secondaryAction"));
    clock->advance(400);
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(view());
    EXPECT_TRUE(button("useThisDevice")->isActive());
    EXPECT_TRUE(button("useOtherDevice")->isActive());

    test::mouseClick(button("useThisDevice"));
    clock->advance(300);
    confirm = topSheet(window.get());
    test::mouseClick(confirm->findChild<AppButton*>("primaryAction"));
    clock->advance(600);
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    EXPECT_TRUE(out->done);
}

TEST_F(ConflictDialogTest, AnInformationalSheetIsDismissedAndTakesTheOtherVersionOnce) {
    // A done job: its content is locked to the other device's values.
    SyncConflict c;
    c.table = "jobs";
    c.recordId = "j1";
    c.local = Json{{"title", "Rekey"}};
    c.remote = Json{{"id", "j1"}, {"title", "Lockout"}, {"status", "DONE"}};
    c.base = Json{{"title", "Old"}};
    // With neither content nor notes editable there is no choice to offer, so the button for this
    // device is missing and the sheet may be dismissed. Escape then counts as taking the other
    // version and is answered with a single false.
    const auto diffs = buildConflictDiffs(c.table, c.local, c.remote, c.base, JobConflictRights{false, false});
    ASSERT_FALSE(diffs.empty());
    auto out = test::track(showSyncConflictDialog(c, window.get(), diffs, recordAnswer(), 1, 1));
    clock->advance(300);
    ASSERT_TRUE(view());
    EXPECT_EQ(button("useThisDevice"), nullptr);
    EXPECT_TRUE(view()->showsLockNote());
    EXPECT_TRUE(view()->bodyText().startsWith(translate("sync.conflict_info_body")));
    test::keyPress(topSheet(window.get()), Qt::Key_Escape);
    clock->advance(400);
    EXPECT_TRUE(out->done);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
}

TEST_F(ConflictDialogTest, AFailingAnswerClosesTheSheetAndReachesTheCaller) {
    const SyncConflict c = renamedClient("d3");
    bool failed = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            auto task = showSyncConflictDialog(
                c, window.get(), diffsOf(c),
                [](bool) -> QCoro::Task<void> {
                    throw std::runtime_error("no");
                    // Never reached, but it makes the lambda a coroutine. The exception is then
                    // stored in the task and appears where the answer is awaited; without this
                    // line it would be thrown by the call itself.
                    co_return;
                },
                1, 1);
            co_await std::move(task);
        } catch (const std::exception&) {
            failed = true;
        }
    };
    auto out = test::track(run());
    clock->advance(300);
    test::mouseClick(button("useOtherDevice"));
    clock->advance(400);
    EXPECT_TRUE(out->done);
    EXPECT_TRUE(failed);
    EXPECT_EQ(topSheet(window.get()), nullptr);
}

TEST_F(ConflictDialogTest, SecretValuesStayMaskedUntilRevealed) {
    SyncConflict c;
    c.table = "vault";
    c.recordId = "v1";
    c.local = Json{{"password", "hunter2"}};
    c.remote = Json{{"id", "v1"}, {"password", "swordfish"}};
    c.base = Json{{"password", "old"}};
    auto out = test::track(showSyncConflictDialog(c, window.get(), diffsOf(c), recordAnswer(), 1, 1));
    clock->advance(300);
    ASSERT_TRUE(view());
    ASSERT_EQ(view()->rows().size(), 1);
    ConflictFieldRowWidget* row = view()->rows().first();
    EXPECT_EQ(row->thisDeviceText(), kMaskedSecret);
    EXPECT_EQ(row->otherDeviceText(), kMaskedSecret);
    ASSERT_TRUE(row->revealButton());
    // One button covers both sides: the first click reveals the two values together and the second
    // masks them again.
    row->revealButton()->click();
    EXPECT_EQ(row->thisDeviceText(), "hunter2");
    EXPECT_EQ(row->otherDeviceText(), "swordfish");
    row->revealButton()->click();
    EXPECT_EQ(row->thisDeviceText(), kMaskedSecret);
    test::mouseClick(button("useOtherDevice"));
    clock->advance(400);
    EXPECT_TRUE(out->done);
}

// A photo field shows each side's picture: a stored URL as much as a file on this device.
TEST(ConflictFieldRowThumbnail, EachSideOfAPhotoFieldShowsItsPicture) {
    // No file server here: each picture request is refused at once, before the row goes.
    QTemporaryDir dir;
    LocalAttachmentCache cache(dir.path() + "/attachments");
    cache.setHttpGetter([](QString url, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
        throw NetworkException(QNetworkReply::ConnectionRefusedError, QStringLiteral("no file server here"), url);
        co_return HttpGetResult{};
    });
    cache.setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    // The row finds the cache through this global pointer. The order of declarations matters: the
    // row is destroyed first, then the guard clears the pointer, then the cache goes, and its
    // directory last.
    LocalAttachmentCache::setInstance(&cache);
    const auto restore = qScopeGuard([] { LocalAttachmentCache::setInstance(nullptr); });
    const ConflictFieldSpec* photo = conflictEntitySpec("vehicles")->field("image_url");
    // The blanks around the address are deliberate: the tile's source is expected without them.
    // The second value is a path on this device, so both kinds of source are covered, this
    // device's side first.
    const ConflictFieldDiff diff{*photo, Json(" https://cdn.test/storage/v1/object/public/b/u/car.png "),
                                 Json("/tmp/none/other.png"), true, false};
    ConflictFieldRowWidget row(diff);
    QStringList sources;
    for (const AttachmentTile* tile : row.findChildren<AttachmentTile*>(QStringLiteral("conflictThumbnail"))) {
        EXPECT_EQ(tile->size(), QSize(64, 64));
        sources << tile->source();
    }
    EXPECT_EQ(sources, QStringList({"https://cdn.test/storage/v1/object/public/b/u/car.png", "/tmp/none/other.png"}));
    // Waits until no tile shows its placeholder any more, meaning both loads have come to an end.
    // The row and the cache are then not torn down in the middle of a request.
    EXPECT_TRUE(test::waitUntil([&row] {
        for (const AttachmentTile* t : row.findChildren<AttachmentTile*>())
            if (t->view() == AttachmentTile::View::placeholder) return false;
        return true;
    }));

    // A field that is not a photo has none.
    const ConflictFieldDiff notes{*conflictEntitySpec("vehicles")->field("notes"), Json("a"), Json("b"), true, false};
    // Both sides have a value here, so the missing thumbnails come from the kind of field and not
    // from empty data.
    ConflictFieldRowWidget plain(notes);
    EXPECT_TRUE(plain.findChildren<AttachmentTile*>().isEmpty());
}

}  // namespace
}  // namespace qw
