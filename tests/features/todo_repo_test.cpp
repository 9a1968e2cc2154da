// The todo record and repository against the in-process stand-in: the row
// mapping, link normalisation, inserts and updates online, offline and
// refused, the base copy and expected stamp that turn a stale edit into a kept
// conflict, the soft delete with its one DELETE, and the signed-in user as the
// only owner whose todos are read or written.
#include "core/state_error.h"
#include "data/queries/todos_dao.h"
#include "features/sync/apply_conflict_changes.h"
#include "features/todos/todo_repo.h"
#include "sync/conflicts/conflict_engine_hooks.h"
#include "sync/sync_fixture.h"

#include <QSettings>

namespace qw {
namespace {

using synctest::await;
using test::failureOf;

// The stamp addLocal gives its rows. The update cases expect the same text back as
// expected_updated_at, so the insert and the check have to share one constant.
const char* kOld = "2026-01-05T08:00:00.000Z";

// Gives the tests a repository over the fixture's client, database and sync engine. A test
// typically writes while `state` is offline, inspects the local row and the queue, then goes
// online and calls drain() to see what reaches the backend.
class TodoRepoFixture : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // Comes after the base SetUp, because repoDeps() takes raw pointers out of the base
        // fixture's client and database.
        repo = std::make_unique<TodoRepo>(repoDeps());
        repo->setSyncEngine(&engine());
    }
    void TearDown() override {
        // The repository goes first: it was built on raw pointers to objects the base fixture
        // tears down next.
        repo.reset();
        SyncFixture::TearDown();
    }
    FeatureRepo::Deps repoDeps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        // Hands keys back unchanged, so no result here depends on a loaded translation.
        d.translate = [](const QString& k) { return k; };
        return d;
    }

    // A synced local row, optionally also on the backend.
    void addLocal(const QString& id, const QString& owner, const QString& task = "Call Ann") {
        // Written straight into the table, so no queue entry arises and the row starts out as
        // synced. Priority 3 and the link clients/c1/Ann Lee are what later cases expect to
        // survive an update that does not name them.
        exec("INSERT INTO todos (id, user_id, task, search_task, due_date, priority, updated_at, created_at, "
             "linked_type, linked_id, linked_name, is_synced) VALUES (?, ?, ?, ?, '2026-02-01T09:00:00.000Z', 3, ?, "
             "'2026-01-01T08:00:00.000Z', 'clients', 'c1', 'Ann Lee', 1)",
             {id, owner, task, task.toLower(), kOld});
    }
    // Gets a row onto both sides by the ordinary road: insert offline, go online, drain. The check
    // for an empty queue makes a failed push show up here, before a test builds on it.
    // Connectivity is left online for the caller.
    QString addOnBoth(const QString& task = "Call Ann") {
        state = ConnectivityState::offline;
        const QString id = await(repo->insertTodo(
            Json{{"task", task.toStdString()}, {"due_date", "2026-02-01T09:00:00.000Z"}, {"priority", 3}}));
        state = ConnectivityState::online;
        drain();
        EXPECT_TRUE(queue().empty());
        return id;
    }
    // The id has to exist, since the first row is taken without a check. The query filters on
    // nothing but the id, so it also finds soft-deleted rows and rows of another owner, which the
    // repository's own reads hide.
    TodosTableData stored(const QString& id) {
        return TodosTable::mapAll(query("SELECT * FROM todos WHERE id = ?", {id})).at(0);
    }
    std::vector<SyncQueueTableData> todoOps() {
        std::vector<SyncQueueTableData> out;
        for (const SyncQueueTableData& op : queue())
            if (op.tableName_ == "todos") out.push_back(op);
        return out;
    }
    // Turns a stream into its first emission. The optional tells "nothing came yet" from "an empty
    // list came", which several tests expect. If nothing arrives in time, the expectation fails
    // and an empty list is returned.
    std::vector<Todo> firstList(ListStream<Todo> stream) {
        std::optional<std::vector<Todo>> got;
        stream.listen([&](const std::vector<Todo>& l) { got = l; });
        EXPECT_TRUE(test::waitUntil([&] { return got.has_value(); }));
        // The callback writes to a local through a reference, so the stream has to be cancelled
        // before this function returns.
        stream.cancel();
        return got.value_or(std::vector<Todo>{});
    }

    std::unique_ptr<TodoRepo> repo;
};

// ---------------------------------------------------------------------------
// The record

TEST(TodoRecord, RowMappingDueDatesAndBackendMap) {
    struct Case {
        const char* name;
        QString due;
        bool hasDue;
    };
    // The two far-off dates fix the boundary: 9999-12-31T23:59 itself already means no date, and
    // the one in year 10000 shows that the rule is more than a comparison with that one text.
    const Case cases[] = {
        {"a due date", "2026-03-01T10:00:00.000Z", true},
        {"the no-due-date marker", "9999-12-31T23:59:00.000Z", false},
        {"beyond the marker", "10000-01-01T00:00:00.000Z", false},
        {"unreadable text", "next week", false},
        {"the empty text", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TodosTableData r;
        r.id = "t1";
        r.userId = "u1";
        r.task = "Cut key";
        r.dueDate = c.due;
        r.priority = 4;
        // Unreadable on purpose. The mapping has to fall back to a usable creation time, while the
        // completion and update times, left unset here, come out as null.
        r.createdAt = "garbage";
        const Todo t = Todo::fromRow(r);
        EXPECT_EQ(t.dueDate.has_value(), c.hasDue);
        const Json m = t.toJson();
        // The stored marker does not pass through to the map: a row holding 9999-12-31T23:59 gives
        // null, as unreadable text does.
        EXPECT_EQ(m["due_date"].is_null(), !c.hasDue);
        if (c.hasDue) {
            EXPECT_EQ(m["due_date"], "2026-03-01T10:00:00.000Z");
        }
        EXPECT_TRUE(m["completed_at"].is_null());
        EXPECT_TRUE(m["updated_at"].is_null());
        EXPECT_TRUE(m["created_at"].is_string()) << "an unreadable creation time reads as now";
        EXPECT_EQ(m["user_email"], "");
    }
    TodosTableData r;
    r.id = "t1";
    r.linkedType = "jobs";
    Todo t = Todo::fromRow(r);
    EXPECT_FALSE(t.hasLink()) << "a type without an id is no link";
    // The id completes the link; linkedName is still unset, so a name is not needed for hasLink().
    t.linkedId = "j1";
    EXPECT_TRUE(t.hasLink());
    // The keys are compared as a sequence, so a key that is added, dropped or moved in toJson()
    // fails the check. The expected order is not alphabetical, which means the map has to keep the
    // order of insertion.
    std::vector<std::string> keys;
    const Json m = t.toJson();
    for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "user_email", "task", "notes", "due_date", "priority",
                                              "is_completed", "completed_at", "created_at", "updated_at", "linked_type",
                                              "linked_id", "linked_name"}));
}

// ---------------------------------------------------------------------------
// Updates

TEST_F(TodoRepoFixture, UpdatesNormaliseTheLinkAndKeepWhatTheyDoNotName) {
    // Offline, so no backend reply can mark the row as synced or replace its stamp before the
    // checks run.
    state = ConnectivityState::offline;
    struct Case {
        const char* name;
        Json changes;
        // An unset optional expects NULL in the column, which is not the same as an empty text.
        std::optional<QString> type, id, linkedName;
        QString task, searchTask;
    };
    // The three link keys count as one unit: naming one of them rewrites the whole link.
    // {"linked_id": "c7"} has no type beside it, so clients/c1/Ann Lee is wiped. A change without
    // link keys leaves the stored link alone.
    const Case cases[] = {
        {"a type without an id clears all three",
         Json{{"linked_type", "clients"}, {"linked_id", ""}, {"linked_name", "Ann"}},
         {},
         {},
         {},
         "Call Ann",
         "call ann"},
        {"a blank name is none",
         Json{{"linked_type", "jobs"}, {"linked_id", "j9"}, {"linked_name", "   "}},
         "jobs",
         "j9",
         {},
         "Call Ann",
         "call ann"},
        {"a name is trimmed", Json{{"linked_type", "jobs"}, {"linked_id", "j9"}, {"linked_name", " Door · Ann "}},
         "jobs", "j9", "Door · Ann", "Call Ann", "call ann"},
        {"an id alone clears the link", Json{{"linked_id", "c7"}}, {}, {}, {}, "Call Ann", "call ann"},
        {"blanks around the type and id are trimmed",
         Json{{"linked_type", " jobs "}, {"linked_id", " j9 "}, {"linked_name", "Door"}}, "jobs", "j9", "Door",
         "Call Ann", "call ann"},
        {"an id of blanks clears all three",
         Json{{"linked_type", "clients"}, {"linked_id", "   "}, {"linked_name", "Ann"}},
         {},
         {},
         {},
         "Call Ann",
         "call ann"},
        {"no link keys keep the stored link", Json{{"task", "Order BLANK Key"}}, "clients", "c1", "Ann Lee",
         "Order BLANK Key", "order blank key"},
        {"a null task keeps the title", Json{{"notes", nullptr}}, "clients", "c1", "Ann Lee", "Call Ann", "call ann"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("t%1").arg(++n);
        // A fresh row per case, so a case starts from the clients/c1 link and not from what the
        // case before it left behind.
        addLocal(id, userId);
        // updateTodo writes its stamps into the map it is given, so it gets a copy and the case
        // table stays as it is.
        Json changes = c.changes;
        await(repo->updateTodo(id, changes));
        const TodosTableData row = stored(id);
        EXPECT_EQ(row.linkedType, c.type);
        EXPECT_EQ(row.linkedId, c.id);
        EXPECT_EQ(row.linkedName, c.linkedName);
        EXPECT_EQ(row.task, c.task);
        // The search text has to follow the title: "Order BLANK Key" gives "order blank key". Were
        // it left behind, a search would still match the old title.
        EXPECT_EQ(row.searchTask, c.searchTask);
        EXPECT_EQ(row.priority, 3) << "untouched columns stay";
        EXPECT_FALSE(row.isSynced);
        // The map the caller handed in carries what was queued.
        EXPECT_TRUE(changes.contains("updated_at"));
        // This is the stamp the row had before the edit. Sent along, it lets the backend see
        // whether the row has changed since this device last read it.
        EXPECT_EQ(changes.value("expected_updated_at", ""), kOld);
    }
}

TEST_F(TodoRepoFixture, AnOfflineUpdateQueuesOneUpdateWithItsBaseCopyAndReachesTheBackend) {
    const QString id = addOnBoth();
    // Read before the edit, because the queued payload has to name the stamp the row had at that
    // point.
    const QString stamp = *stored(id).updatedAt;
    state = ConnectivityState::offline;
    Json changes{{"task", "Call Ann back"}};
    await(repo->updateTodo(id, changes));
    EXPECT_FALSE(stored(id).isSynced);
    const std::vector<SyncQueueTableData> ops = todoOps();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, "UPDATE");
    EXPECT_EQ(ops[0].userId, userId);
    const Json payload = payloadOf(ops[0]);
    EXPECT_TRUE(payload.contains("updated_at"));
    EXPECT_EQ(payload.value("expected_updated_at", ""), stamp.toStdString());
    // The base copy holds the row as it was before the edit: the stored title is already "Call Ann
    // back", yet the copy says "Call Ann". A later conflict can then be judged against the common
    // starting point.
    EXPECT_EQ(payload["__taban"].value("task", ""), "Call Ann");

    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    // Nobody else touched the backend's row in between, so the expected stamp still matches and
    // the queued edit is accepted.
    EXPECT_EQ((*serverRow("todos", id))["task"], "Call Ann back");
}

TEST_F(TodoRepoFixture, AnOnlineUpdateTakesTheBackendsStampAndQueuesNothing) {
    const QString id = addOnBoth();
    // The backend stamps its own time; make it differ from this device's clock.
    setClock(parseUtcDateTime("2026-01-01T00:00:00.000Z").value());
    Json changes{{"priority", 5}};
    await(repo->updateTodo(id, changes));
    const TodosTableData row = stored(id);
    EXPECT_TRUE(row.isSynced);
    EXPECT_TRUE(todoOps().empty());
    const Json remote = *serverRow("todos", id);
    EXPECT_EQ(remote["priority"], 5);
    // Compared as moments and not as text, so two spellings of the same time count as equal.
    EXPECT_EQ(parseUtcDateTime(row.updatedAt), parseUtcDateTime(QString::fromStdString(remote["updated_at"])));
    // `changes` holds the stamp made on this device, under the clock set to 1 January. The stored
    // row must carry the backend's time instead, or the next edit would send a stamp the backend
    // does not know.
    EXPECT_NE(row.updatedAt->toStdString(), changes["updated_at"].get<std::string>());
    // The clock override is static, so it would reach into the tests that follow if it stayed.
    Clock::setNowForTesting(std::nullopt);
}

TEST_F(TodoRepoFixture, AnOnlineUpdateWithoutARowBackIsQueued) {
    // Written here while the backend holds no such row yet (its insert lost).
    addLocal("t1", userId);
    Json changes{{"notes", "bring the blank"}};
    // The backend matches no row and reports no error. Taken for success, that would mark the row
    // as synced and the edit would stay on this device for good; the missing row in the reply is
    // what sends it to the queue.
    await(repo->updateTodo("t1", changes));
    EXPECT_FALSE(stored("t1").isSynced) << "nothing on the backend took it";
    ASSERT_EQ(todoOps().size(), 1u);
    EXPECT_EQ(todoOps()[0].operation, "UPDATE");
}

TEST_F(TodoRepoFixture, TwoDevicesEditingOneTodoEndInAKeptConflict) {
    // The lambda holds a share of the settings object, so the object lives as long as the store
    // can ask for it. The file lies in the test's own directory, which keeps conflicts from
    // leaking between runs.
    auto conflictPrefs = std::make_shared<QSettings>(dir.path() + "/conflicts.ini", QSettings::IniFormat);
    SyncConflictStore store(
        std::make_shared<SettingsConflictPreferences>([conflictPrefs] { return conflictPrefs.get(); }));
    // Has to be in place before drain(), which is where the refused edit becomes an entry in the
    // store.
    installConflictHooks(engine(), store);

    const QString id = addOnBoth();
    const Json loaded = Todo::fromRow(stored(id)).toJson();  // the form opens
    // The other device renames it on the backend; this device has not pulled it.
    dev::Condition byId;
    byId.column = "id";
    byId.op = "eq";
    byId.value = id;
    // Writes to the backend as the same user but past this device, so the backend's stamp moves on
    // while the local row and `loaded` keep the old one.
    server->store().update("todos", caller(), {byId}, Json{{"task", "Their title"}});

    Json changes{{"task", "My title"}};
    await(repo->updateTodo(id, changes, loaded));
    ASSERT_EQ(todoOps().size(), 1u) << "the backend refused the stale edit; it waits in the queue";
    EXPECT_EQ(payloadOf(todoOps()[0])["__taban"].value("task", ""), "Call Ann");
    // The queued edit goes out with its stale stamp and is kept as a conflict. Both titles survive
    // in the entry and the backend's row stays as the other device left it, so no side is
    // overwritten without an answer.
    drain();
    ASSERT_EQ(store.conflicts().size(), 1u);
    EXPECT_EQ(store.conflicts()[0].key(), "todos/" + id);
    EXPECT_EQ(store.conflicts()[0].local["task"], "My title");
    EXPECT_EQ(store.conflicts()[0].remote["task"], "Their title");
    EXPECT_EQ((*serverRow("todos", id))["task"], "Their title");
}

TEST_F(TodoRepoFixture, ToggleCompletesAndReopensAndConflictAnswersTakeTheSameRoad) {
    state = ConnectivityState::offline;
    addLocal("t1", userId);
    await(repo->toggleComplete("t1"));
    EXPECT_TRUE(stored("t1").isCompleted);
    EXPECT_TRUE(stored("t1").completedAt.has_value());
    await(repo->toggleComplete("t1"));
    EXPECT_FALSE(stored("t1").isCompleted);
    EXPECT_FALSE(stored("t1").completedAt.has_value());

    // Registers this repository's update under the table's name, where applyConflictChanges()
    // finds it. An answer to a conflict thus writes through the repository, like an edit from a
    // form.
    TodoRepo::registerConflictUpdate(*repo);
    EXPECT_EQ(failureOf(applyConflictChanges("todos", "t1", Json{{"notes", "from the answer"}})), "");
    EXPECT_EQ(stored("t1").notes, "from the answer");
    // Takes the entry out again: it refers to this test's repository, which TearDown destroys.
    setConflictUpdateOperation("todos", {});
}

// ---------------------------------------------------------------------------
// Inserts

TEST_F(TodoRepoFixture, InsertsOnlineOfflineAndRefused) {
    struct Case {
        const char* name;
        ConnectivityState state;
        bool refused;
        bool synced;
    };
    const Case cases[] = {
        {"online", ConnectivityState::online, false, true},
        {"offline", ConnectivityState::offline, false, false},
        {"refused by the backend", ConnectivityState::online, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count further down is per case, so entries of the case before must be gone.
        exec("DELETE FROM sync_queue");
        state = c.state;
        if (c.refused) failNext("/rest/v1/todos", 500, "XX000", "boom", "POST");
        // Blanks are treated in two ways: the title keeps them, giving the search text " order
        // blank ", while the link's type and name are trimmed to "jobs" and "Door · Ann". No
        // priority is given, so the row gets 1.
        const QString id = await(repo->insertTodo(Json{{"task", " Order Blank "},
                                                       {"due_date", "9999-12-31T23:59:00.000Z"},
                                                       {"linked_type", " jobs "},
                                                       {"linked_id", "j1"},
                                                       {"linked_name", "  Door · Ann  "}}));
        const TodosTableData row = stored(id);
        EXPECT_EQ(row.userId, userId);
        EXPECT_EQ(row.userEmail, QString("owner@example.com"));
        EXPECT_EQ(row.searchTask, " order blank ");
        EXPECT_EQ(row.priority, 1);
        EXPECT_FALSE(row.isCompleted);
        EXPECT_EQ(row.linkedType, QString("jobs"));
        EXPECT_EQ(row.linkedName, QString("Door · Ann"));
        EXPECT_FALSE(Todo::fromRow(row).dueDate);
        EXPECT_EQ(row.isSynced, c.synced);
        const std::vector<SyncQueueTableData> ops = todoOps();
        // A row is either synced with nothing queued or unsynced with one INSERT waiting. Both at
        // once would send it twice, and neither would lose it.
        ASSERT_EQ(ops.size(), c.synced ? 0u : 1u);
        if (c.synced) {
            EXPECT_EQ((*serverRow("todos", id))["task"], " Order Blank ");
            EXPECT_EQ(parseUtcDateTime(row.updatedAt),
                      parseUtcDateTime(QString::fromStdString((*serverRow("todos", id))["updated_at"])));
        } else {
            EXPECT_EQ(ops[0].operation, "INSERT");
            // Changes something for the offline case alone; the refused one is online already and
            // just needs its second attempt.
            state = ConnectivityState::online;
            drain();
            ASSERT_TRUE(serverRow("todos", id));
        }
        EXPECT_EQ((*serverRow("todos", id))["linked_type"], "jobs") << "the backend gets the trimmed link";
    }
}

// ---------------------------------------------------------------------------
// Delete, reads and ownership

TEST_F(TodoRepoFixture, DeleteSoftDeletesAndQueuesOneDelete) {
    const QString id = addOnBoth();
    const QString stamp = *stored(id).updatedAt;
    state = ConnectivityState::offline;
    await(repo->deleteTodo(id));
    const TodosTableData row = stored(id);
    EXPECT_TRUE(row.deletedAt.has_value());
    EXPECT_FALSE(row.isSynced);
    // A delete leaves updated_at as it was, unlike an edit, which brings a new stamp.
    EXPECT_EQ(row.updatedAt, stamp);
    const std::vector<SyncQueueTableData> ops = todoOps();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, "DELETE");
    // No fields travel with a delete: neither an expected stamp nor a base copy, both of which an
    // update carries.
    EXPECT_EQ(payloadOf(ops[0]), Json::object());
    // The row is still in the table, as stored() has just shown; the repository's reads are what
    // hide it.
    EXPECT_TRUE(firstList(repo->watchAll()).empty());
    EXPECT_FALSE(await(repo->getTodo(id)));

    state = ConnectivityState::online;
    drain();
    EXPECT_FALSE(serverRow("todos", id));
}

TEST_F(TodoRepoFixture, AnotherAccountsTodoIdChangesNothing) {
    state = ConnectivityState::offline;
    addLocal("mine", userId);
    addLocal("theirs", "someone-else", "Their task");
    const TodosTableData before = stored("theirs");

    EXPECT_FALSE(await(repo->getTodo("theirs")));
    Json changes{{"task", "hijacked"}};
    // A foreign id is a quiet no-op here. The proof lies in the unchanged row and the empty queue,
    // since a queued operation would otherwise go out under this user's name.
    await(repo->updateTodo("theirs", changes));
    await(repo->toggleComplete("theirs"));
    await(repo->deleteTodo("theirs"));
    const TodosTableData after = stored("theirs");
    EXPECT_EQ(after.task, before.task);
    EXPECT_EQ(after.isCompleted, before.isCompleted);
    EXPECT_EQ(after.deletedAt, before.deletedAt);
    EXPECT_TRUE(todoOps().empty());

    const std::vector<Todo> all = firstList(repo->watchAll());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, "mine");
    // Both rows carry the link clients/c1, so a single result shows that this query filters by
    // owner too.
    EXPECT_EQ(firstList(repo->watchOpenTodosForLink("clients", "c1")).size(), 1u);
}

TEST_F(TodoRepoFixture, SignedOutNothingIsReadOrWritten) {
    addLocal("mine", userId);
    await(client->signOut());
    EXPECT_TRUE(firstList(repo->watchAll()).empty());
    EXPECT_FALSE(await(repo->getTodo("mine")));
    // Signed out, the calls differ: insert, delete and enqueueSync fail with this text, the reads
    // come back empty, and updateTodo further down returns without an error but writes nothing.
    EXPECT_EQ(failureOf(repo->insertTodo(Json{{"task", "x"}})), "Not authenticated");
    EXPECT_EQ(failureOf(repo->deleteTodo("mine")), "Not authenticated");
    EXPECT_EQ(failureOf(repo->enqueueSync("UPDATE", "mine", Json::object())), "Not authenticated");
    Json changes{{"task", "x"}};
    await(repo->updateTodo("mine", changes));
    EXPECT_EQ(stored("mine").task, "Call Ann");
    EXPECT_TRUE(queue().empty());
}

TEST_F(TodoRepoFixture, OpenTodosForALinkFollowTheTable) {
    state = ConnectivityState::offline;
    addLocal("b", userId);
    addLocal("a", userId);
    // Gives "b" an earlier date than the 1 February of "a", so that sorting by due date (b, a) can
    // be told from sorting by id (a, b).
    exec("UPDATE todos SET due_date = '2026-01-15T09:00:00.000Z' WHERE id = 'b'");
    addLocal("done", userId);
    // Same link and owner as the others, so the completed flag is the one reason for it to be
    // missing from the list.
    exec("UPDATE todos SET is_completed = 1 WHERE id = 'done'");
    std::vector<QStringList> seen;
    ListStream<Todo> s = repo->watchOpenTodosForLink("clients", "c1");
    s.listen([&](const std::vector<Todo>& l) {
        QStringList ids;
        for (const Todo& t : l) ids << t.id;
        seen.push_back(ids);
    });
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back(), (QStringList{"b", "a"})) << "by due date, then id";
    await(repo->toggleComplete("b"));
    // Waits for the content and not for a number of emissions, because one change to the table may
    // reach the stream more than once.
    ASSERT_TRUE(test::waitUntil([&] { return seen.back() == QStringList{"a"}; }));
    s.cancel();
}

// The undated placeholder in either written form, and an empty text, follow every dated todo.
TEST_F(TodoRepoFixture, OpenTodosForALinkPutTheUndatedLast) {
    // Sorted as plain text these dates would come out wrong: the empty text and the "+" sort
    // before "2026", which would put b-empty and a-signed at the top. The ids run against the
    // expected order as well, so sorting by id fails too.
    const std::pair<const char*, const char*> rows[] = {
        {"a-signed", "+010000-01-01T04:59:00.000Z"},   {"b-empty", ""},
        {"c-placeholder", "9999-12-31T23:59:00.000Z"}, {"d-late", "2027-06-01T09:00:00.000Z"},
        {"e-early", "2026-01-15T09:00:00.000Z"},
    };
    for (const auto& [id, due] : rows) {
        addLocal(id, userId);
        exec("UPDATE todos SET due_date = ? WHERE id = ?", {QString(due), QString(id)});
    }
    QStringList ids;
    for (const Todo& t : firstList(repo->watchOpenTodosForLink("clients", "c1"))) ids << t.id;
    ASSERT_EQ(ids.size(), 5);
    EXPECT_EQ(ids.mid(0, 2), (QStringList{"e-early", "d-late"}));
    QStringList undated = ids.mid(2);
    // The order among the undated ones is left open, so they are sorted before the comparison.
    undated.sort();
    EXPECT_EQ(undated, (QStringList{"a-signed", "b-empty", "c-placeholder"}));
}

}  // namespace
}  // namespace qw
