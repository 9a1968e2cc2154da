// The expense details page offscreen over the real tables and the in-process stand-in: what
// it shows for what the expense has, the payment buttons with their history entry, stopping a
// series from a later payment, the delete, and the notes of the history as the user reads them.
#include "core/async.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/inbound/inbound_repo.h"
#include "features/vehicle_ui_fixture.h"
#include "features/wiring/feature_hooks.h"
#include "platform/file_export.h"
#include "settings/settings_service.h"
#include "support/toast_probe.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/column_layouts.h"
#include "ui/display/app_text.h"
#include "ui/layout_helpers.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace qw {
namespace {

using namespace synctest;

// Checks the details page against rows written straight into the tables with SQL. The fixture
// inserts expenses, builds the screen with callbacks that record or answer at once instead of
// navigating or asking, and waits for loading to end before a test looks at the widgets. Later
// changes to a row reach the screen through its watches, not as a return value, so tests poll with
// waitUntil before they compare. Expected texts mostly go through the translation lookup below,
// which keeps the checks independent of the wording.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

TEST(ExpenseHistoryNote, NotesReadAsTheUserExpects) {
    const QString arrow = QStringLiteral(" \u2192 ");
    // In these raw literals the backslashes belong to the JSON: the u2192 escape becomes the arrow
    // when parsed, but the doubled backslash before n becomes a backslash and an n, two characters
    // the formatter has to turn into a line break. The doubled break after "Shell" would give an
    // empty line and ", ," an empty field name; both are dropped, so the expected text has three
    // lines after the field list and just two names in it.
    const QString edit =
        QStringLiteral(R"({"key":"expenses.history_fields_updated","namedArgs":{"fields":"expenses.field_vendor, ,)"
                       R"(expenses.field_category","details":"expenses.field_vendor: BP \u2192 Shell\\n\\n)"
                       R"(expenses.field_category: expenses.cat_food \u2192 expenses.cat_fuel\\nno colon here )"
                       R"(expenses.field_title"}})");
    struct Case {
        const char* name;
        QString note;
        QString shown;
    };
    // Keys are put into words wherever they stand: as a field name, as an old or new value, and in
    // a line without a colon. A note that cannot be read as JSON falls back to its own text with
    // the outer blanks removed, so a damaged note still shows something.
    const Case cases[] = {
        {"empty", "", ""},
        {"an edit: fields, then one line per change, values in words", edit,
         translate("expenses.history_fields_updated",
                   {{"fields", en("expenses.field_vendor") + ", " + en("expenses.field_category")}}) +
             "\n" + en("expenses.field_vendor") + ": BP" + arrow + "Shell\n" + en("expenses.field_category") + ": " +
             en("expenses.cat_food") + arrow + en("expenses.cat_fuel") + "\nno colon here " +
             en("expenses.field_title")},
        {"a line that starts with its colon stays as written",
         QStringLiteral(R"({"key":"expenses.history_fields_updated","namedArgs":{"fields":"","details":)"
                        R"(": true \u2192 false"}})"),
         translate("expenses.history_fields_updated", {{"fields", ""}}) + "\n: true" + arrow + "false"},
        {"another key", R"({"key":"expenses.history_created"})", en("expenses.history_created")},
        {"a dotted key", "expenses.history_marked_paid", en("expenses.history_marked_paid")},
        {"free text", "Paid in cash", "Paid in cash"},
        {"unreadable JSON stays, trimmed", R"(  {"key": oops )", R"({"key": oops)"},
        {"a key after blanks is still read", R"(  {"key":"expenses.history_created"})", en("expenses.history_created")},
        {"free text loses its blanks", "  Paid in cash \n", "Paid in cash"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatExpenseHistoryNote(c.note), c.shown) << c.name;
}

// Gives each test a screen inside the fixture's window. Both confirmations answer yes, so a test
// that deletes or stops runs straight through to the write.
class ExpenseDetailTest : public test::VehicleUiTest {
protected:
    // Makes a new repository on each call. All of them work on the same tables, so a write through
    // one shows up on a screen that holds another.
    ExpenseRepo expenses() {
        ExpenseRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    // Adds a row with fixed title, amount and dates plus the given extras. The extra columns text
    // must begin with a comma because it is appended to the column list, and values must hold one
    // entry per extra column in the same order. With ", is_paid" and {true}, the statement gains
    // one column and one more question mark, bound after id and user.
    void addExpense(const QString& id, const QString& columns = {}, const SqlParams& values = {}) {
        SqlParams params{id, userId};
        QString marks;
        for (const SqlValue& v : values) {
            params.push_back(v);
            marks += QStringLiteral(", ?");
        }
        exec(QStringLiteral("INSERT INTO expenses (id, user_id, title, amount, date, created_at, updated_at") +
                 columns +
                 QStringLiteral(") VALUES (?, ?, 'Rent', 950, '2025-03-01T08:00:00.000Z', "
                                "'2025-03-01T08:00:00.000Z', '2025-03-01T08:00:00.000Z'") +
                 marks + QStringLiteral(")"),
             params);
    }
    // `more` sets what a test needs beyond the fixture's dependencies.
    ExpenseDetailScreen* open(const QString& id, const std::function<void(ExpenseDetailDeps&)>& more = {}) {
        ExpenseDetailDeps deps;
        deps.repo = expenses();
        deps.todos = TodoRepo(repoDeps());
        // The repository is held by the lambda itself, so the callback stays usable after this
        // function has returned.
        deps.watchLinkedOrder = [inbound = InboundRepo(repoDeps())](QString orderId) {
            return inbound.watchOrder(std::move(orderId));
        };
        deps.go = [this](const QString& location) { went << location; };
        deps.leave = [this] { ++left; };
        deps.confirmDelete = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
        deps.confirmStop = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        // Handed over while the screen is being built, so a test that wants its own read must set
        // it before calling open().
        deps.getExpense = read;
        // Runs after the defaults are set, so a test can replace or clear them, as the one without
        // an order reader does.
        if (more) more(deps);
        auto* screen = new ExpenseDetailScreen(id, deps);
        // Adding the screen to the layout makes the window its parent and owner. A test may still
        // delete it earlier, which also takes it out of the layout.
        window->layout()->addWidget(screen);
        screen->show();
        // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in
        // a function that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
        settle();
        return screen;
    }
    QString cell(const QString& sql, const SqlParams& params = {}) { return firstCell(sql, params); }

    QStringList went;
    int left = 0;
    // The screen's own read of its expense; the repository's when unset.
    std::function<QCoro::Task<std::optional<Expense>>(QString)> read;
};

TEST_F(ExpenseDetailTest, TheCardsShowOnlyWhatTheExpenseHas) {
    struct Case {
        const char* name;
        QString columns;
        SqlParams values;
        QString category;
        bool tax;
        bool recurring;
        bool nextPayment;
        bool attachments;
    };
    // An empty category shows as food, while a row that leaves the column out, as in the last
    // case, shows as other. A custom name counts only when it is not empty.
    const Case cases[] = {
        {"no category: food", ", category", {QStringLiteral("")}, en("expenses.cat_food"), false, false, false, false},
        {"other with a custom name",
         ", category, custom_category",
         {QStringLiteral("expenses.cat_other"), QStringLiteral("Parking")},
         "Parking",
         false,
         false,
         false,
         false},
        {"other without one",
         ", category, custom_category",
         {QStringLiteral("expenses.cat_other"), QStringLiteral("")},
         en("expenses.cat_other"),
         false,
         false,
         false,
         false},
        {"monthly with a photo and tax",
         ", category, is_recurring, recurring_frequency, is_tax_deductible, tax_deductible_percentage, image_urls",
         {QStringLiteral("expenses.cat_rent"), true, QStringLiteral("monthly"), true, 20.0,
          QStringLiteral(R"(["https://x/a.jpg"])")},
         en("expenses.cat_rent"),
         true,
         true,
         true,
         true},
        {"recurring without a frequency: no next payment",
         ", is_recurring",
         {true},
         en("expenses.cat_other"),
         false,
         true,
         false,
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("x%1").arg(++n);
        addExpense(id, c.columns, c.values);
        ExpenseDetailScreen* s = open(id);
        ASSERT_TRUE(s->expense());
        // The next payment can come after loading has ended, so it is waited for. In cases that
        // expect none, the condition holds from the start.
        EXPECT_TRUE(waitUntil([&] { return s->nextPayment().has_value() == c.nextPayment; }));
        settle();
        EXPECT_EQ(s->categoryText()->text(), c.category);
        // The amount is stored as a positive 950; the page puts the minus in front of the
        // formatted money.
        EXPECT_EQ(s->amountText()->text(), "-" + SettingsService::instance().invoiceSettings().formatMoney(950));
        EXPECT_EQ(s->taxCard() != nullptr, c.tax);
        EXPECT_EQ(s->stopButton() != nullptr, c.recurring);
        EXPECT_EQ(s->nextPaymentRow() != nullptr, c.nextPayment);
        EXPECT_EQ(s->attachments() != nullptr, c.attachments);
        delete s;
    }
    // No row has this id. open() still has to see loading end, so an absent expense must finish as
    // not found instead of waiting on.
    ExpenseDetailScreen* missing = open("nobody");
    EXPECT_FALSE(missing->expense());
    EXPECT_TRUE(missing->notFoundText()->isVisible());
}

// The screen's read of its expense answers after the record watch has shown the current row:
// an old copy does not replace it, and a failed read is logged and shown as an error without
// hiding the expense.
TEST_F(ExpenseDetailTest, ALateOrFailedReadNeverHidesTheShownExpense) {
    struct Case {
        const char* name;
        bool fails;
        std::optional<QString> toast;
        int logged;
    };
    const Case cases[] = {
        {"an old copy comes late", false, std::nullopt, 0},
        {"the read fails", true, en("common.error"), 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("late%1").arg(++n);
        addExpense(id);
        // Clears a toast left by an earlier case, which would otherwise be taken for this one's.
        dismissToast();
        // Serves as a gate: the read below waits for this object's name to change, so setting the
        // name lets it answer at a moment the test picks.
        QObject release;
        bool answered = false;
        // Fetches the row first and only then waits at the gate, so its answer is older than the
        // update made meanwhile. The returned copy gets its own title, "Old rent", so that the
        // check can tell a late overwrite from the row as first stored.
        read = [&, fails = c.fails](QString readId) -> QCoro::Task<std::optional<Expense>> {
            const ExpenseRepo repo = expenses();
            QCoro::Task<std::optional<Expense>> reading = repo.getExpense(readId);
            const std::optional<Expense> current = co_await std::move(reading);
            co_await qCoro(&release, &QObject::objectNameChanged);
            answered = true;
            if (fails) throw std::runtime_error("disk I/O error");
            std::optional<Expense> old = current;
            if (old) old->title = QStringLiteral("Old rent");
            co_return old;
        };
        QStringList logged;
        log::setSink([&](const QString& line) { logged << line; });
        // The read is still held at the gate when open() returns, so the record watch alone must
        // have filled the page and ended loading.
        ExpenseDetailScreen* s = open(id);
        ASSERT_TRUE(s->expense());
        exec("UPDATE expenses SET title = 'New rent' WHERE id = ?", {id});
        // The new title has to be on the page before the gate opens; otherwise the late answer
        // would have nothing newer to overwrite.
        ASSERT_TRUE(waitUntil([&] { return s->expense() && s->expense()->title == u"New rent"; }));
        release.setObjectName(QStringLiteral("go"));
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        settle();
        // The sink refers to the local list, so it is taken off before the list goes out of scope
        // at the end of this pass.
        log::setSink({});
        ASSERT_TRUE(s->expense());
        EXPECT_EQ(s->expense()->title, "New rent");
        EXPECT_FALSE(s->loading());
        EXPECT_EQ(shownToast(), c.toast);
        EXPECT_EQ(logged.filter(QStringLiteral("Load expense error: disk I/O error")).size(), c.logged);
        delete s;
    }
}

// A later payment of a monthly series begun on the 31st is next due on the 31st again: the
// screen reads the series where it reads its expense, again when the series grows.
TEST_F(ExpenseDetailTest, TheNextPaymentFollowsTheSeriesAnchorDay) {
    // An empty parent is stored as NULL, not as an empty string, which makes that row the head of
    // its series.
    const auto add = [&](const QString& id, const Instant& at, const QString& parent) {
        exec("INSERT INTO expenses (id, user_id, title, amount, date, created_at, updated_at, is_recurring, "
             "recurring_frequency, parent_recurring_id) VALUES (?, ?, 'Rent', 950, ?, ?, ?, 1, 'monthly', ?)",
             {id, userId, toUtcIso(at), toUtcIso(at), toUtcIso(at), parent.isEmpty() ? SqlValue() : SqlValue(parent)});
    };
    add("head", Instant::local(2025, 1, 31, 12), {});
    add("next", Instant::local(2025, 2, 28, 12), QStringLiteral("head"));
    ExpenseDetailScreen* s = open("next");
    ASSERT_TRUE(waitUntil([&] { return s->nextPayment().has_value(); }));
    // The shown payment is dated February 28. Counting one month from it would give March 28; the
    // head's 31st gives March 31.
    EXPECT_EQ(*s->nextPayment(), Instant::local(2025, 3, 31));
    EXPECT_NE(s->nextPaymentRow(), nullptr);
    // Another row of the series moves the date on, though the shown expense stays as it was.
    add("third", Instant::local(2025, 3, 31, 12), QStringLiteral("head"));
    // With March 31 now the latest payment, one month on is April, which has no 31st, so the date
    // falls on its last day, the 30th.
    EXPECT_TRUE(waitUntil([&] { return s->nextPayment() == std::optional(Instant::local(2025, 4, 30)); }));
}

TEST_F(ExpenseDetailTest, TheFirstCardsOfBothSidesShareARow) {
    addExpense(QStringLiteral("t1"),
               QStringLiteral(", is_recurring, recurring_frequency, is_tax_deductible, image_urls"),
               {true, QStringLiteral("monthly"), true, QStringLiteral(R"(["https://x/a.jpg"])")});
    ExpenseDetailScreen* s = open(QStringLiteral("t1"));
    // Makes the window wide enough for the two sides to stand next to each other, which the
    // position checks below depend on.
    window->resize(1300, 900);
    settle();
    auto* paired = s->findChild<PairedSectionColumns*>();
    ASSERT_TRUE(paired);
    // Direct children only, so columns nested deeper do not shift the indexes: 0 and 1 are the
    // left and right of row one, 2 and 3 those of row two.
    const QList<SectionColumn*> columns = paired->findChildren<SectionColumn*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(columns.size(), 4);
    auto within = [](QWidget* column, QWidget* w) { return column == w || column->isAncestorOf(w); };
    // Row one: the header card beside the tax card; row two: the rest of each side.
    EXPECT_TRUE(within(columns[0], s->amountText()));
    EXPECT_EQ(columns[1]->widgets(), QList<QWidget*>{s->taxCard()});
    EXPECT_EQ(columns[0]->y(), columns[1]->y());
    EXPECT_LT(columns[0]->x(), columns[1]->x());
    // Row two starts below the taller of the two first cards, so neither can overlap what follows,
    // whichever side is longer.
    EXPECT_GE(columns[2]->y(), std::max(columns[0]->geometry().bottom(), columns[1]->geometry().bottom()));
    EXPECT_EQ(columns[2]->y(), columns[3]->y());
    EXPECT_TRUE(within(columns[3], s->stopButton()));
    EXPECT_TRUE(within(columns[3], s->attachments()));
}

TEST_F(ExpenseDetailTest, MarkingUnpaidWritesTheRowAndOneEntry) {
    addExpense("e1", ", is_paid", {true});
    ExpenseDetailScreen* s = open("e1");
    EXPECT_FALSE(s->paidButton()->isActive());  // the current state
    ASSERT_TRUE(s->unpaidButton()->isActive());
    await(s->setPaid(false));
    EXPECT_EQ(shownToast(), en("expenses.update_success"));
    // The write is done once setPaid() has been awaited, but the page's copy follows through the
    // watch, and the buttons swap only after that.
    EXPECT_TRUE(waitUntil([&] { return s->expense() && !s->expense()->isPaid; }));
    settle();
    EXPECT_FALSE(s->unpaidButton()->isActive());
    EXPECT_TRUE(s->paidButton()->isActive());
    EXPECT_EQ(cell("SELECT is_paid FROM expenses WHERE id = 'e1'"), "0");
    EXPECT_EQ(cell("SELECT type || ' ' || details FROM expense_history WHERE expense_id = 'e1'"),
              R"(payment_status_change {"is_paid":false,"title":"Rent"})");
    // Counts the whole table, not just this expense, so a second entry written under another id
    // would fail too.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM expense_history"), "1");
}

// The page is opened on a child row, so stopping has to climb to the parent and from there reach
// the siblings. The unrelated weekly expense shows that the write is limited to this series.
TEST_F(ExpenseDetailTest, StoppingFromALaterPaymentStopsTheWholeSeries) {
    addExpense("root", ", is_recurring, recurring_frequency", {true, QStringLiteral("monthly")});
    addExpense("second", ", is_recurring, recurring_frequency, parent_recurring_id",
               {true, QStringLiteral("monthly"), QStringLiteral("root")});
    addExpense("third", ", is_recurring, recurring_frequency, parent_recurring_id",
               {true, QStringLiteral("monthly"), QStringLiteral("root")});
    addExpense("alone", ", is_recurring, recurring_frequency", {true, QStringLiteral("weekly")});
    ExpenseDetailScreen* s = open("third");
    await(s->stopRecurring());
    EXPECT_EQ(shownToast(), en("expenses.stop_recurring_success"));
    // The inner select sorts by id so that the joined text has a fixed order to compare with.
    EXPECT_EQ(cell("SELECT group_concat(id || '=' || is_recurring, ' ') FROM (SELECT * FROM expenses ORDER BY id)"),
              "alone=1 root=0 second=0 third=0");
    // The entry belongs to the payment the user stopped from, not to the head of the series.
    EXPECT_EQ(cell("SELECT type FROM expense_history WHERE expense_id = 'third'"), "recurring_stopped");
    EXPECT_TRUE(waitUntil([&] { return s->expense() && !s->expense()->isRecurring; }));
    settle();
    EXPECT_EQ(s->stopButton(), nullptr);
}

TEST_F(ExpenseDetailTest, DeletingClosesThePageWithoutTheDeletedNotice) {
    addExpense("e1");
    ExpenseDetailScreen* s = open("e1");
    await(s->confirmDelete());
    EXPECT_EQ(shownToast(), en("expenses.delete_success"));
    // The row is marked deleted while the page still watches it, so leaving must happen once and
    // the success toast must remain the one shown.
    EXPECT_EQ(left, 1);
    // Deleting only sets deleted_at; the row itself stays in the table and can still be queried.
    EXPECT_FALSE(cell("SELECT deleted_at FROM expenses WHERE id = 'e1'").isEmpty());
    delete s;
}

// Stands in for the save dialog: it gives back a preset answer without opening a window and keeps
// each request as one "title|name|ext" string, so a single comparison covers all three parts.
class RecordingSaveDialog : public FileSaveDialog {
public:
    std::optional<QString> answer;
    QStringList asked;
    std::optional<QString> chooseSavePath(const QString& title, const QString& name, const QString& ext) override {
        asked << title + "|" + name + "|" + ext;
        return answer;
    }
};

TEST_F(ExpenseDetailTest, TheReportIsSavedOrPreviewedUnlessThePageClosedMeanwhile) {
    addExpense("e1");
    QTemporaryDir dir;
    RecordingSaveDialog dialog;
    dialog.answer = dir.path() + "/report.pdf";
    FileSaveDialog::setInstance(&dialog);
    QStringList previewed;
    bool closeWhileBuilding = false;
    // Declared ahead of the callbacks because buildPdf refers to it and deletes the screen through
    // it. That is also why this test builds its dependencies by hand instead of calling open().
    ExpenseDetailScreen* s = nullptr;
    ExpenseDetailDeps deps;
    deps.repo = expenses();
    deps.todos = TodoRepo(repoDeps());
    deps.leave = [] {};
    deps.buildPdf = [&](Expense e) -> QCoro::Task<QByteArray> {
        if (closeWhileBuilding) {
            // The zero timer fires during the 20 ms sleep, so the screen is gone while its PDF is
            // still being built. After the sleep only e is used, a by-value parameter kept in the
            // coroutine's own frame, because the callback copy held by the screen may have gone
            // with it.
            QTimer::singleShot(0, [&s] { delete s; });
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        }
        co_return ("%PDF " + e.title).toUtf8();
    };
    deps.previewPdf = [&](QByteArray bytes, QString name) -> QCoro::Task<void> {
        previewed << QString::fromUtf8(bytes) + "|" + name;
        co_return;
    };
    s = new ExpenseDetailScreen("e1", deps);
    window->layout()->addWidget(s);
    s->show();
    ASSERT_TRUE(waitUntil([&] { return !s->loading(); }));
    settle();
    ASSERT_TRUE(s->pdfMenuButton());
    await(s->onPdfAction("print"));
    // Blanks in the translated menu label become underscores, and the expense title follows.
    // Printing and sharing both use this name.
    const QString fileName = en("menu.expenses").replace(' ', '_') + "_Rent.pdf";
    EXPECT_EQ(previewed, QStringList{"%PDF Rent|" + fileName});
    await(s->onPdfAction("share"));
    EXPECT_EQ(dialog.asked, QStringList{en("expenses.expense_details") + ": Rent|" + fileName + "|pdf"});
    QFile saved(dir.path() + "/report.pdf");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "%PDF Rent");

    closeWhileBuilding = true;
    // Turns null when the screen is destroyed. From here on the plain pointer may dangle, so the
    // test asks only this one.
    QPointer<ExpenseDetailScreen> alive(s);
    // Started without awaiting it, so the test can go on and watch the page disappear while the
    // task is still running.
    detach(s->onPdfAction("print"), nullptr, "test");
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    settle();
    // The one entry is from the first print; the build that outlived its page must not add a
    // second.
    EXPECT_EQ(previewed.size(), 1) << "a closed page opens nothing";
    // The dialog lives on this test's stack, so it has to be unregistered before the function
    // ends.
    FileSaveDialog::setInstance(nullptr);
}

// The bar holds the edit button, then the PDF menu; the menu offers sharing, then printing, and
// the chosen item runs on the shown expense.
TEST_F(ExpenseDetailTest, ThePdfMenuFollowsTheEditButton) {
    addExpense("e1");
    QStringList previewed;
    ExpenseDetailScreen* s = open("e1", [&](ExpenseDetailDeps& deps) {
        // The fixture sets neither the edit callback nor the PDF ones; this test supplies them so
        // that both buttons can be compared and the chosen item can run.
        deps.edit = [](QString) -> QCoro::Task<void> { co_return; };
        deps.buildPdf = [](Expense e) -> QCoro::Task<QByteArray> { co_return ("%PDF " + e.title).toUtf8(); };
        deps.previewPdf = [&](QByteArray bytes, QString) -> QCoro::Task<void> {
            previewed << QString::fromUtf8(bytes);
            co_return;
        };
    });
    ASSERT_TRUE(s->editButton() && s->pdfMenuButton());
    // The two buttons may have different parents, so their positions are mapped to the window
    // before being compared.
    EXPECT_LT(s->editButton()->mapTo(window.get(), QPoint()).x(),
              s->pdfMenuButton()->mapTo(window.get(), QPoint()).x());

    QStringList shown;
    for (const ActionSheetItem& item : s->pdfMenuItems()) shown << item.icon + "|" + item.label;
    EXPECT_EQ(shown, (QStringList{"share|" + en("common.share_pdf"), "print|Print"}));

    test::mouseClick(s->pdfMenuButton());
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    const QList<TappableSurface*> rows = sheet->findChildren<TappableSurface*>("actionRow");
    ASSERT_EQ(rows.size(), 2);
    // Index 1 is the print item, second in the list checked above. The recorded bytes carry the
    // title, which proves that the shown expense was handed to the builder.
    test::mouseClick(rows[1]);
    clock->advance(300);
    ASSERT_TRUE(waitUntil([&] { return !previewed.isEmpty(); }));
    EXPECT_EQ(previewed, QStringList{"%PDF Rent"});
    delete s;
}

TEST_F(ExpenseDetailTest, TheEditLinkOpensTheFormOnceTheExpenseHasLoaded) {
    addExpense("e1");
    QStringList edited;
    ExpenseDetailDeps deps;
    deps.repo = expenses();
    deps.todos = TodoRepo(repoDeps());
    deps.leave = [] {};
    // Asks for the form straight away, but the expense is read asynchronously, so the edit
    // callback can run only once there is an expense to edit.
    deps.editOnOpen = true;
    deps.edit = [&](QString id) -> QCoro::Task<void> {
        edited << id;
        co_return;
    };
    auto* s = new ExpenseDetailScreen("e1", deps);
    window->layout()->addWidget(s);
    s->show();
    ASSERT_TRUE(waitUntil([&] { return !edited.isEmpty(); }));
    // Sends a second version of the row through the watch. Waiting for its title proves the page
    // has handled that change before the number of edit calls is checked.
    await(expenses().updateExpense("e1", Json{{"title", "Rent March"}}));
    ASSERT_TRUE(waitUntil([&] { return s->expense() && s->expense()->title == "Rent March"; }));
    settle();
    EXPECT_EQ(edited, QStringList{"e1"}) << "once, not on every change";
    delete s;
}

TEST_F(ExpenseDetailTest, AnExpenseFromAnInboundOrderShowsAndOpensTheOrder) {
    exec("INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, created_at, updated_at) VALUES "
         "('o1', ?, 'INB-250301-001', 'Silca GmbH', '2025-03-01T08:00:00.000Z', '2025-03-01T08:00:00.000Z')",
         {userId});
    addExpense("e1", ", linked_inbound_order_id", {QStringLiteral("o1")});
    addExpense("e2");
    ExpenseDetailScreen* s = open("e1");
    ASSERT_TRUE(s->linkedOrderCard());
    // The order is read separately from the expense, so its text can arrive after the page has
    // finished loading.
    EXPECT_TRUE(waitUntil([&] { return s->linkedOrderCard()->orderText()->text() == "INB-250301-001 · Silca GmbH"; }));
    auto* surface = s->linkedOrderCard()->findChild<TappableSurface*>();
    ASSERT_TRUE(surface);
    test::mouseClick(surface);
    // The location is built from the order's id, not from the order number shown on the card.
    EXPECT_EQ(went, QStringList{"/inbound/o1"});
    EXPECT_FALSE(open("e2")->linkedOrderCard()) << "only an expense booked from an order has the card";
}

// The description is read as typed (never as markup) and can be selected with the mouse.
TEST_F(ExpenseDetailTest, TheDescriptionCanBeSelectedToCopy) {
    addExpense("e1", ", description", {QStringLiteral("Ref <b>A-17</b>, Dock 3")});
    ExpenseDetailScreen* s = open("e1");
    auto* text = s->findChild<QLabel*>(QStringLiteral("expenseDescription"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Ref <b>A-17</b>, Dock 3");
    // With Qt's automatic format, a label would take the b tags for rich text and hide them; plain
    // text keeps them as typed characters.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    const int y = text->height() / 2;
    test::mousePress(text, QPointF(1, y));
    // A drag from the left edge to the right one at mid height. For a move event, Qt expects
    // NoButton as the button and the held left button in the button state; without the latter the
    // label would not extend its selection.
    QMouseEvent move(QEvent::MouseMove, QPointF(text->width() - 1, y), text->mapToGlobal(QPointF(text->width() - 1, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &move);
    test::mouseRelease(text, QPointF(text->width() - 1, y));
    EXPECT_FALSE(text->selectedText().isEmpty());
}

// The card follows its order: nothing while the order is not here, the trimmed supplier once
// it comes, and nothing again once it is deleted.
TEST_F(ExpenseDetailTest, TheLinkedOrderCardShowsOnlyWhileItsOrderIsThere) {
    addExpense("e1", ", linked_inbound_order_id", {QStringLiteral("o9")});
    ExpenseDetailScreen* s = open("e1");
    LinkedInboundOrderCard* card = s->linkedOrderCard();
    // The card exists because the expense carries a link, even though no order o9 is stored yet;
    // only its visibility depends on the order.
    ASSERT_TRUE(card);
    settle();
    EXPECT_FALSE(card->isVisible()) << "no order yet";

    exec("INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, created_at, updated_at) VALUES "
         "('o9', ?, 'PO-1', '  Acme ', '2025-03-01T08:00:00.000Z', '2025-03-01T08:00:00.000Z')",
         {userId});
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }));
    EXPECT_EQ(card->orderText()->text(), "PO-1 · Acme");

    // Only deleted_at is set, so the row is still there; the card has to treat the mark as the
    // order being gone.
    exec("UPDATE inbound_orders SET deleted_at = '2025-03-02T08:00:00.000Z' WHERE id = 'o9'");
    EXPECT_TRUE(waitUntil([&] { return !card->isVisible(); })) << "a deleted order leaves no card to tap";
}

// Without a reader of the orders the card is there but stays hidden, even over a stored order.
TEST_F(ExpenseDetailTest, WithoutAnOrderReaderTheLinkedOrderCardStaysHidden) {
    // The hook cleared next is shared beyond this test. The guard registers the hooks again on
    // every way out, including the early return of a failed ASSERT.
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    setLinkedOrderWatch({});
    exec("INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, created_at, updated_at) VALUES "
         "('o1', ?, 'PO-1', 'Acme', '2025-03-01T08:00:00.000Z', '2025-03-01T08:00:00.000Z')",
         {userId});
    addExpense("e1", ", linked_inbound_order_id", {QStringLiteral("o1")});
    // The fixture passes a reader of its own, so that one is emptied as well as the registered
    // hook; with either left in place the stored order could still be found.
    ExpenseDetailScreen* s = open("e1", [](ExpenseDetailDeps& d) { d.watchLinkedOrder = {}; });
    ASSERT_TRUE(s->linkedOrderCard());
    settle();
    EXPECT_FALSE(s->linkedOrderCard()->isVisible());
    // The empty text shows that the order was never read, not merely that a filled card is hidden.
    EXPECT_TRUE(s->linkedOrderCard()->orderText()->text().isEmpty());
}

}  // namespace
}  // namespace qw
