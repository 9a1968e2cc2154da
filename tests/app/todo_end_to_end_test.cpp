// A user's way through the task list in the real window against the in-process stand-in:
// "/todo?action=create" opens the form, a task is linked to a client through the form's picker
// (the query typed there goes on in the search dialog) and saved; its row shows the client's name, which follows a rename made elsewhere, as the
// task's page does; it is snoozed on its page, reopened, completed by a full swipe on its row,
// and deleted on its page. The backend ends up without it.
#include "app_end_to_end_fixture.h"
#include "features/lists/record_list_view.h"
#include "features/spark/inline_spark_picker.h"
#include "features/spark/spark.h"
#include "features/todos/add_todo_screen.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_detail_screen.h"
#include "features/todos/todo_pieces.h"
#include "features/todos/todo_repo.h"
#include "features/todos/todo_screen.h"
#include "features/todos/todo_tile.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/lists/search_input.h"
#include "ui/lists/swipe_reveal_tile.h"
#include "ui/tappable_surface.h"

#include <QApplication>
#include <QLineEdit>

namespace qw {
namespace {

using synctest::await;
using synctest::pumpEvents;
using synctest::waitUntil;

class TodoEndToEndTest : public test::AppEndToEndTest {
protected:
    void resetServices() override {
        TodoRepo::resetInstance();
        LinkedRecordResolver::instance().clear();
    }
    // The client as another device leaves it and a pull brings it here.
    void storeClient(const QString& id, const QString& name) {
        storePulled("clients", {{"id", id}, {"name", name}, {"phone", "0123"}});
    }
    SwipeRevealTile* rowOf(const QString& todoId) const {
        for (SwipeRevealTile* t : root->findChildren<SwipeRevealTile*>()) {
            auto* tile = qobject_cast<TodoTile*>(t->child());
            if (tile && tile->todo().id == todoId && t->isVisible()) return t;
        }
        return nullptr;
    }
    TodoTile* tileOf(const QString& todoId) const {
        SwipeRevealTile* row = rowOf(todoId);
        return row ? qobject_cast<TodoTile*>(row->child()) : nullptr;
    }
    QString chipName(const QString& todoId) const {
        TodoTile* t = tileOf(todoId);
        if (!t || !t->header()->linkChip()) return {};
        return t->header()->linkChip()->name();
    }
};

TEST_F(TodoEndToEndTest, LinkSeeRenameSnoozeCompleteAndDeleteATask) {
    finishSetupAndDeclineTours();
    storeClient("c-ann", "Ann Lee");

    root->navigator()->go("/todo?action=create");
    auto* form = waitShown<AddTodoScreen>();
    ASSERT_NE(form, nullptr) << "the form opens first";
    EXPECT_NE(root->findChild<TodoScreen*>(), nullptr) << "over the task list";
    ASSERT_TRUE(waitUntil([&] { return form->titleField() != nullptr; }, kWaitMs));
    type(form->titleField(), "Call about the rekey");
    click(form->linkTile());
    ASSERT_TRUE(waitUntil([&] { return form->pickerOpen(); }, kWaitMs));
    // Typed into the form's picker, a query that finds the client goes on in the search dialog,
    // where Enter takes the first row.
    auto* picker = qobject_cast<InlineSparkPicker*>(form->linkPicker());
    ASSERT_NE(picker, nullptr) << "the program's form picks with the search overlay";
    QLineEdit* search = picker->spark()->input();
    search->setFocus();
    QTest::keyClicks(search, "Ann Lee");
    SparkOverlayLayer* dialog = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* layer = qobject_cast<SparkOverlayLayer*>(w); layer && layer->isVisible()) dialog = layer;
            return dialog && !dialog->spark()->results().empty();
        },
        kWaitMs));
    EXPECT_EQ(dialog->spark()->input()->text(), "Ann Lee");
    EXPECT_EQ(dialog->spark()->results()[0].title, "Ann Lee");
    EXPECT_FALSE(form->pickerOpen());
    QTest::keyClick(dialog->spark()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return form->linkedId() == QStringLiteral("c-ann"); }, kWaitMs));
    click(form->saveButton());

    // Saved, on the backend too, and its row carries the client's name.
    ASSERT_TRUE(waitUntil([&] { return shown<AddTodoScreen>() == nullptr; }, kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return cell("SELECT COUNT(*) FROM todos") == "1"; }, kWaitMs));
    const QString id = cell("SELECT id FROM todos");
    EXPECT_EQ(cell("SELECT linked_type || ':' || linked_id FROM todos"), "clients:c-ann");
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->store().select("todos", dev::Caller{"authenticated", userId}).size() == 1;
        },
        kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return chipName(id) == "Ann Lee"; }, kWaitMs));

    // Renamed elsewhere: the chip follows.
    storeClient("c-ann", "Ann Smith");
    ASSERT_TRUE(waitUntil([&] { return chipName(id) == "Ann Smith"; }, kWaitMs));

    // The task's page: its linked record tile shows the new name; snooze by an hour.
    click(tileOf(id)->card()->surface());
    ASSERT_TRUE(waitUntil([&] { return location() == "/todo/" + id; }, kWaitMs)) << location().toStdString();
    auto* page = waitShown<TodoDetailScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->linkTitle() && page->linkTitle()->text() == "Ann Smith"; }, kWaitMs));
    const QString dueBefore = cell("SELECT due_date FROM todos");
    page->toggleSnooze();
    detach(page->snooze(std::chrono::hours(1)), page, QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return cell("SELECT due_date FROM todos") != dueBefore; }, kWaitMs));
    const Instant due = *parseUtcDateTime(cell("SELECT due_date FROM todos"));
    EXPECT_LT(std::abs((due - Clock::now()).count() / 1'000'000 - 3600), 120);

    // Back on the list: a full swipe completes it.
    root->navigator()->go("/todo");
    ASSERT_TRUE(waitUntil([&] { return rowOf(id) != nullptr; }, kWaitMs));
    SwipeRevealTile* row = rowOf(id);
    row->onDragUpdate(row->panelWidth() + 120);
    row->onDragEnd(0);
    ASSERT_TRUE(waitUntil([&] { return cell("SELECT is_completed FROM todos") == "1"; }, kWaitMs));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto rows = server->store().select("todos", dev::Caller{"authenticated", userId});
            return rows.size() == 1 && rows[0].value("is_completed", false);
        },
        kWaitMs));

    // Deleted from its page.
    root->navigator()->go("/todo/" + id);
    page = waitShown<TodoDetailScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->todo().has_value(); }, kWaitMs));
    detach(page->confirmDelete(), page, QStringLiteral("test"));
    AppButton* yes = nullptr;
    waitUntil([&] { return (yes = sheetAction(translate("todo.delete_title"), "primaryAction")) != nullptr; }, kWaitMs);
    click(yes);
    ASSERT_TRUE(waitUntil([&] { return QUrl(location()).path() == "/todo"; }, kWaitMs)) << location().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->store().select("todos", dev::Caller{"authenticated", userId}).empty();
        },
        kWaitMs));
}

}  // namespace
}  // namespace qw
