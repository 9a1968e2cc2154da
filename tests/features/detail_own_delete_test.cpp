// Detail screens whose record goes while they are open: after the screen's own delete the
// last record stays on view (no not-found page flashes up before the screen closes).
#include "features/expenses/expense_detail_screen.h"
#include "features/framework/deleted_record_guard.h"
#include "features/inbound/inbound_repo.h"
#include "features/properties/property_detail_screen.h"
#include "features/todos/todo_detail_screen.h"
#include "support/wait_until.h"
#include "ui/display/app_text.h"
#include "vehicle_ui_fixture.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using namespace synctest;

class DetailOwnDeleteTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        DeletedRecordGuard::resetInstance();
    }
    void TearDown() override {
        // Reset while the base fixture is still up, the reverse of the order in SetUp.
        DeletedRecordGuard::resetInstance();
        VehicleUiTest::TearDown();
    }
};

// What one case opens: the screen, its guard, whether it shows a record and its not-found text.
struct Opened {
    QWidget* screen = nullptr;
    DetailRecordGuard* guard = nullptr;
    // Both functions hold the bare screen pointer, so they may be called only until the screen is
    // deleted at the end of the round.
    std::function<bool()> shows;
    std::function<bool()> loading;
    AppText* notFound = nullptr;
};

TEST_F(DetailOwnDeleteTest, TheRecordStaysOnViewAfterTheScreensOwnDelete) {
    exec("INSERT INTO todos (id, user_id, task, due_date) VALUES ('t1', ?, 'Call the landlord', "
         "'2025-01-01T10:00:00.000Z')",
         {userId});
    exec("INSERT INTO properties (id, user_id, name, address) VALUES ('p1', ?, 'Oak House', 'Main St 1')", {userId});
    exec("INSERT INTO expenses (id, user_id, title, amount, date, created_at, updated_at) VALUES "
         "('e1', ?, 'Fuel', 40, '2025-03-01T08:00:00.000Z', '2025-03-01T08:00:00.000Z', "
         "'2025-03-01T08:00:00.000Z')",
         {userId});
    const auto show = [this](QWidget* screen) {
        layout->addWidget(screen);
        screen->show();
    };
    const struct {
        const char* name;
        const char* table;
        const char* id;
        std::function<Opened()> open;
    } cases[] = {
        {"todo", "todos", "t1",
         [&] {
             TodoDetailDeps d;
             d.repo = TodoRepo(repoDeps());
             auto* s = new TodoDetailScreen(QStringLiteral("t1"), d);
             show(s);
             return Opened{s, s->recordGuard(), [s] { return s->todo().has_value(); }, [s] { return s->loading(); },
                           s->notFoundText()};
         }},
        {"property", "properties", "p1",
         [&] {
             PropertyDetailDeps d;
             d.repo = PropertyRepo(repoDeps());
             d.todos = TodoRepo(repoDeps());
             auto* s = new PropertyDetailScreen(QStringLiteral("p1"), d);
             show(s);
             return Opened{s, s->recordGuard(), [s] { return s->property().has_value(); }, [s] { return s->loading(); },
                           s->notFoundText()};
         }},
        {"expense", "expenses", "e1",
         [&] {
             ExpenseDetailDeps d;
             d.repo = ExpenseRepo(repoDeps());
             d.todos = TodoRepo(repoDeps());
             // The callback keeps its own InboundRepo, because it outlives this lambda, where a
             // local one would be gone.
             d.watchLinkedOrder = [inbound = InboundRepo(repoDeps())](QString orderId) {
                 return inbound.watchOrder(std::move(orderId));
             };
             auto* s = new ExpenseDetailScreen(QStringLiteral("e1"), d);
             show(s);
             return Opened{s, s->recordGuard(), [s] { return s->expense().has_value(); }, [s] { return s->loading(); },
                           s->notFoundText()};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened o = c.open();
        // The record has to be present first. Otherwise the later wait for its absence would pass
        // at once, before the delete had been seen at all.
        ASSERT_TRUE(test::waitUntil([&] { return o.guard->recordPresent() && !o.loading() && o.shows(); }));
        settle();
        // The screen's delete: marked just before the row goes, the clock standing still.
        o.guard->setClock([] { return qint64(1'000'000); });
        // With the clock fixed, no time passes between this mark and the row's disappearance,
        // however slow the machine is.
        o.guard->markDeleteStarted();
        // The row is not removed but given a deletion time, which is enough for the guard to
        // report it absent. A table name cannot be bound as a parameter, so it is put into the
        // text from the fixed cases above, while the id is bound.
        exec(QStringLiteral("UPDATE %1 SET deleted_at = '2025-04-01T00:00:00.000Z' WHERE id = ?")
                 .arg(QLatin1String(c.table)),
             {QString::fromLatin1(c.id)});
        ASSERT_TRUE(test::waitUntil([&] { return !o.guard->recordPresent(); }));
        // Gives a not-found page the chance to appear before the checks that it did not.
        settle();
        EXPECT_TRUE(o.shows());
        EXPECT_FALSE(o.notFound->isVisible());
        EXPECT_FALSE(o.guard->deletionPending());
        // Takes the screen out of the shared layout, so the next case starts without it.
        delete o.screen;
        settle();
    }
}

}  // namespace
}  // namespace qw
