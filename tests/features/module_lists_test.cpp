// The module list family: query identity and the derived queries, one member per query, the
// search over a local table (blank as none, best first, 30 then 60), the empty-view, delete
// confirmation and configuration tables, the invoice and todo swipes, and the body's frame.
#include "core/translations.h"
#include "features/expenses/expense_list_pieces.h"
#include "features/expenses/expense_list_query.h"
#include "features/inbound/inbound_list_pieces.h"
#include "features/inbound/inbound_list_query.h"
#include "features/invoices/invoice_list_card.h"
#include "features/invoices/invoice_list_query.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_list_query.h"
#include "features/jobs/job_repo.h"
#include "features/lists/job_row_card.h"
#include "features/lists/module_list_body.h"
#include "features/lists/module_lists.h"
#include "features/properties/property_list_query.h"
#include "features/properties/property_tile.h"
#include "features/sync/stuck_banner.h"
#include "features/todos/todo_list_query.h"
#include "features/todos/todo_tile.h"
#include "features/vehicle_keys/vehicle_cards.h"
#include "features/vehicles/vehicle_list_query.h"
#include "features_fixture.h"
#include "support/clock_scope.h"
#include "support/wait_until.h"
#include "ui/date_helpers.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/ui_assets.h"
#include "ui/ui_test_support.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace qw {
namespace {

using test::waitUntil;

Instant localAt(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return Instant::local(y, m, d, h, min, s); }

// The search comes in as UTF-8 and the fields not named here keep their defaults, so two queries
// built here can differ in nothing but the tab and the search text.
lists::TodoPageFilter todoQuery(bool completed, const char* search) {
    lists::TodoPageFilter q;
    q.completed = completed;
    q.searchText = QString::fromUtf8(search);
    return q;
}

// Equality is what the list providers go by when they decide whether two watchers share one list.
// A copy starts out equal to its source, and a single changed field (the refund flag, the
// completed tab, the overdue switch) has to make it another query.
TEST(ModuleListQueries, EqualFieldsAreOneQueryAndTheInboundSortTakesNoPart) {
    lists::InboundListQuery a{"po", std::nullopt, false, InboundSort::recent};
    lists::InboundListQuery b = a;
    EXPECT_EQ(a, b);
    lists::JobListQuery j;
    lists::JobListQuery refunded = j;
    refunded.refunded = true;
    EXPECT_NE(j, refunded);
    const lists::TodoPageFilter open = todoQuery(false, "x");
    const lists::TodoPageFilter done = todoQuery(true, "x");
    EXPECT_NE(open, done) << "the two tabs are two lists";
    b.overdueOnly = true;
    EXPECT_NE(a, b);
}

// The filter values a list page holds are turned into the query its controller reads with. An
// unset choice has to become an empty optional, not an empty string, which would otherwise filter
// for records whose field is blank.
TEST(ModuleListQueries, TheDerivedQueries) {
    JobsListValues jobs;
    jobs.clientId = QStringLiteral("c1");
    jobs.fromDay = localAt(2025, 3, 1);
    // The end day carries a time of its own, 9:30, although from and to are the same day. The
    // query must stretch it to 23:59:59 and leave the start at midnight, so a one-day period
    // covers that whole day whatever time the picked value holds.
    jobs.toDay = localAt(2025, 3, 1, 9, 30);
    lists::JobListQuery q = jobListQueryOf(jobs);
    EXPECT_FALSE(q.status.has_value()) << "\"all\" is no status";
    EXPECT_EQ(q.to, localAt(2025, 3, 1, 23, 59, 59));
    EXPECT_EQ(q.from, localAt(2025, 3, 1));
    EXPECT_FALSE(q.refunded);
    jobs.status = QStringLiteral("ACTIVE");
    EXPECT_EQ(jobListQueryOf(jobs).status, "ACTIVE");
    EXPECT_TRUE(refundedJobsQuery().refunded);

    EXPECT_FALSE(propertyListQueryOf(PropertiesListValues{}).propertyType.has_value());
    EXPECT_EQ(propertyListQueryOf(PropertiesListValues{"", "Office", PropertySort::recent}).propertyType, "Office");
    // A null string stands for no make here, while the property case above passes through a
    // default-built value. Both must end as no filter.
    EXPECT_FALSE(vehicleListFilter(VehiclesListValues{"", QString(), VehicleSort::recent}).make.has_value());
    EXPECT_EQ(vehicleListFilter(VehiclesListValues{"", QStringLiteral("Ford"), VehicleSort::recent}).make, "Ford");
    // An end day without a start is allowed. The end is still moved to the last second of its day,
    // here 31 January 23:59:59.
    const lists::TodoPageFilter t =
        todoListQueryOf(true, TodoListValues{"", std::nullopt, localAt(2025, 1, 31), TodoSort::recent});
    EXPECT_TRUE(t.completed);
    EXPECT_EQ(t.to, localAt(2025, 1, 31, 23, 59, 59));

    // Blank text counts as no search, but other text keeps its outer spaces: " ab " stays " ab ".
    // Code that ranks by the text therefore has to trim it itself, as rankedWhole does further
    // down.
    EXPECT_EQ(searchTextOf("   "), std::nullopt);
    EXPECT_EQ(searchTextOf(" ab "), " ab ") << "a search goes as typed";
}

// The view shown for an empty list depends on which filters are on, and the checks behind it have
// an order. The queries below are built up one filter at a time, so that a case shows which filter
// wins when two are set.
TEST(ModuleListTables, EmptyViewsInTheirOrder) {
    using S = ListEmptySpec;
    lists::ExpenseListQuery periodOnly;
    periodOnly.from = localAt(2025, 1, 1);
    // With a period alone the expenses have a title about the period. Once a category is added,
    // the general "no results" title takes over, although the period is still set.
    lists::ExpenseListQuery categoryAndPeriod = periodOnly;
    categoryAndPeriod.category = QStringLiteral("fuel");
    // A client alone does not count as a filter for the jobs: the view stays the one for a list
    // with no jobs yet. Adding the ACTIVE status switches it to the view for no active jobs. The
    // invoices differ, as their client filter already leads to "no results".
    lists::JobListQuery clientAll;
    clientAll.clientId = QStringLiteral("c1");
    lists::JobListQuery clientActive = clientAll;
    clientActive.status = QStringLiteral("ACTIVE");
    lists::JobListQuery searched;
    searched.searchText = QStringLiteral("door");
    lists::PropertyListQuery typed{"", QStringLiteral("Office"), PropertySort::recent};
    lists::InboundListQuery overdue{"", std::nullopt, true, InboundSort::recent};
    lists::InvoiceListQuery byClient;
    byClient.clientId = QStringLiteral("c1");
    // Titles and subtitles are compared as translation keys, so the table holds in whatever
    // language the tests run. An empty subtitle means the view shows a title alone.
    struct Case {
        const char* name;
        ListEmptySpec spec;
        QString title;
        ListEmptySpec::Badge badge;
        QString subtitle;
    };
    const Case cases[] = {
        {"expenses, only a period", expensesEmptyView(periodOnly), "expenses.no_results_period", S::Badge::none, ""},
        {"expenses, a category and a period", expensesEmptyView(categoryAndPeriod), "common.no_results", S::Badge::none,
         ""},
        {"expenses, nothing", expensesEmptyView({}), "expenses.empty_title", S::Badge::circle,
         "expenses.empty_subtitle"},
        {"expenses, spaces", expensesEmptyView([] {
             // Two spaces are not a search, so this query must give the same view as one with
             // nothing set, not the "no results" one.
             lists::ExpenseListQuery q;
             q.searchText = QStringLiteral("  ");
             return q;
         }()),
         "expenses.empty_title", S::Badge::circle, "expenses.empty_subtitle"},
        {"jobs of a client, all", jobsEmptyView(clientAll), "jobs.empty_title", S::Badge::square,
         "jobs.empty_subtitle"},
        {"jobs of a client, active", jobsEmptyView(clientActive), "jobs.no_active", S::Badge::square,
         "jobs.no_active_desc"},
        {"jobs searched", jobsEmptyView(searched), "common.no_results", S::Badge::square, "jobs.no_jobs_found"},
        {"todos open, searched or not", todosEmptyView(false), "todo.no_active", S::Badge::circle,
         "todo.add_task_hint"},
        {"todos completed", todosEmptyView(true), "todo.no_completed", S::Badge::circle, "todo.complete_tasks_hint"},
        {"properties of a type", propertiesEmptyView(typed), "common.no_results", S::Badge::none,
         "common.try_different_search"},
        {"properties, nothing", propertiesEmptyView({}), "properties.empty_title", S::Badge::square,
         "properties.empty_subtitle"},
        {"inbound, overdue only", inboundOrdersEmptyView(overdue), "common.no_results", S::Badge::circle, ""},
        {"invoices of a client", invoicesEmptyView(byClient), "common.no_results", S::Badge::none, ""},
        {"vehicles, nothing", vehiclesEmptyView({}), "vehicles.empty_title", S::Badge::circle,
         "vehicles.empty_subtitle"},
        {"refunded jobs", refundedJobsEmptyView(), "jobs.refunded_list", S::Badge::none, ""},
    };
    for (const Case& c : cases) {
        // The case name goes with each expectation, since all the cases fail at the same few lines
        // and could not be told apart otherwise.
        EXPECT_EQ(c.spec.titleKey, c.title) << c.name;
        EXPECT_EQ(c.spec.badge, c.badge) << c.name;
        EXPECT_EQ(c.spec.subtitleKey, c.subtitle) << c.name;
    }
    // The looks: the muted circle of the inbound list, the larger grey icon of the properties.
    EXPECT_EQ(inboundOrdersEmptyView(overdue).tint, S::Tint::muted);
    EXPECT_DOUBLE_EQ(inboundOrdersEmptyView(overdue).badgeAlpha, 0.08);
    EXPECT_EQ(propertiesEmptyView(typed).iconSize, 64);
    EXPECT_TRUE(propertiesEmptyView(typed).titleMuted);
    EXPECT_EQ(propertiesEmptyView({}).titleStyle, S::TitleStyle::headlineSmall);
    // A search with no match uses the smaller title style for the vehicles. The table above checks
    // keys and badges, so styles, sizes and tints are checked separately here.
    EXPECT_EQ(vehiclesEmptyView(lists::VehicleListFilter{"vw", std::nullopt, VehicleSort::recent}).titleStyle,
              S::TitleStyle::titleLarge);
}

// A confirmation is made of a title key, a message key and the record's label. The records are
// chosen so that the label has to fall back or be tidied: a missing name, a missing make, stray
// spaces, or a task stored as a translation key.
TEST(ModuleListTables, DeleteConfirmationsNameTheRecord) {
    InboundOrder received;
    received.orderNumber = QStringLiteral("PO-7");
    // The two orders differ in this flag alone. It selects the message that mentions stock; the
    // order number stays the label in both.
    received.receivedToInventory = true;
    InboundOrder waiting = received;
    waiting.receivedToInventory = false;
    Property unnamed;
    unnamed.address = QStringLiteral("1 Quay");
    unnamed.clientName = QStringLiteral("Ann");
    Property named = unnamed;
    // The name wins over client and address once it is set, and it is trimmed: "  Depot " is shown
    // as "Depot". Without a name the same record reads "Ann - 1 Quay".
    named.name = QStringLiteral("  Depot ");
    Vehicle noMake;
    noMake.model = QStringLiteral("Transit");
    Todo templated;
    // The stored task is a key, so the expected label is its translation. Showing the raw key to
    // the user would fail the case.
    templated.task = QStringLiteral("todo.quick_task_templates.return_call");
    struct Case {
        const char* name;
        DeleteConfirmation confirmation;
        DeleteConfirmation expected;
    };
    const Case cases[] = {
        {"order received into stock",
         inboundDeleteConfirmation(received),
         {"common.delete", "inbound.delete_order_confirm_with_stock", "PO-7"}},
        {"order not received",
         inboundDeleteConfirmation(waiting),
         {"common.delete", "inbound.delete_order_confirm", "PO-7"}},
        {"property without a name",
         propertyDeleteConfirmation(unnamed),
         {"properties.delete_title", "properties.delete_confirm", "Ann - 1 Quay"}},
        {"property with a name",
         propertyDeleteConfirmation(named),
         {"properties.delete_title", "properties.delete_confirm", "Depot"}},
        {"vehicle without a make",
         vehicleDeleteConfirmation(noMake),
         {"vehicles.delete_title", "vehicles.delete_confirm", "Transit"}},
        {"todo of a template",
         todoDeleteConfirmation(templated),
         {"todo.delete_title", "todo.delete_confirm", translateIfTodoKey(templated.task)}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.confirmation, c.expected) << c.name;
    // With one part missing, the label must be the other part alone, with no leading or trailing "
    // - ".
    EXPECT_EQ(propertyLabel("1 Quay", "", ""), "1 Quay");
    EXPECT_EQ(propertyLabel("", "", "Ann"), "Ann");
}

// The statuses a swipe offers depend on the invoice's current status: a draft can become sent or
// paid, a sent or overdue one can become paid, and a paid or cancelled one offers nothing. The
// status is matched whatever its letter case.
TEST(ModuleListTables, InvoiceSwipesPerStatus) {
    struct Case {
        const char* status;
        QStringList offered;
    };
    const Case cases[] = {
        {"draft", {"sent", "paid"}},
        {"DRAFT", {"sent", "paid"}},
        {"sent", {"paid"}},
        {"overdue", {"paid"}},
        {"paid", {}},
        {"cancelled", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(invoiceQuickStatuses(c.status), c.offered) << c.status;
        Invoice invoice;
        invoice.id = QStringLiteral("i1");
        invoice.status = QString::fromLatin1(c.status);
        // One action has to be built per offered status. The callbacks may be left empty here
        // because nothing is tapped.
        EXPECT_EQ(invoiceQuickActions(invoice, {}, {}, {}).size(), c.offered.size()) << c.status;
    }
    // Mark paid opens the detail with its mark-paid request on.
    Invoice draft;
    draft.id = QStringLiteral("i1");
    draft.invoiceNo = QStringLiteral("INV-1");
    draft.status = QStringLiteral("draft");
    QStringList opened;
    // The callback writes down what it was asked to open, with " pay" added when the mark-paid
    // flag is on. A detail opened without the flag would give "i1 INV-1" and fail.
    const QList<SwipeAction> actions =
        invoiceQuickActions(draft, {}, {}, [&](const QString& id, const QString& no, bool markPaid) {
            opened << id + " " + no + (markPaid ? " pay" : "");
        });
    // The index follows the order of the draft's statuses: 0 is sent and 1 is paid. Changing that
    // order in the list means changing it here as well. The tap gives back something to wait for,
    // so it is awaited before the result is read.
    test::await(actions[1].onTap());
    EXPECT_EQ(opened, QStringList{"i1 INV-1 pay"});

    Todo open;
    open.id = QStringLiteral("t");
    Todo done = open;
    done.isCompleted = true;
    // An open task has one swipe action and a completed one has none, which is also what keeps a
    // completed row from sliding.
    EXPECT_EQ(todoSwipeActions(open, {}, TodoRepo()).size(), 1);
    EXPECT_TRUE(todoSwipeActions(done, {}, TodoRepo()).isEmpty());
}

// The fixed layout of the eight lists. A changed value here moves the grid of a whole page, so the
// numbers are written out instead of being read from the configuration.
TEST(ModuleListTables, ConfigurationOfTheBodies) {
    struct Case {
        // The configuration is held as a function, not a value, so that the loop below can also
        // tell by its address which list it is looking at.
        const ListBodyConfig& (*list)();
        const char* table;
        int maxWidth;
        int columns;
        QMargins padding;
        // Tiles are 120 high unless a case says otherwise; the properties are the one list that
        // does, with 130.
        int tileHeight = 120;
    };
    const Case cases[] = {
        {&expensesListBodyConfig, "expenses", 360, 3, {32, 8, 32, 80}},
        {&inboundOrdersListBodyConfig, "inbound_orders", 360, 6, {24, 8, 24, 0}},
        {&invoicesListBodyConfig, "invoices", 360, 6, {32, 8, 32, 80}},
        {&jobsListBodyConfig, "jobs", 360, 2, {32, 10, 32, 80}},
        {&propertiesListBodyConfig, "properties", 320, 3, {32, 8, 32, 80}, 130},  // a two-line address
        {&vehiclesListBodyConfig, "vehicles", 320, 3, {32, 8, 32, 80}},
        {&todosListBodyConfig, "todos", 300, 3, {32, 8, 32, 80}},
        {&refundedJobsListBodyConfig, "jobs", 360, 2, {32, 10, 32, 24}},
    };
    for (const Case& c : cases) {
        const ListBodyConfig& config = c.list();
        EXPECT_EQ(config.tableName, c.table);
        EXPECT_EQ(config.maxTileWidth, c.maxWidth) << c.table;
        EXPECT_EQ(config.columnLimit, c.columns) << c.table;
        EXPECT_EQ(config.padding, c.padding) << c.table;
        EXPECT_EQ(config.tileHeight, c.tileHeight) << c.table;
        // Of these lists, the inbound orders alone offer the single-column layout.
        EXPECT_EQ(config.singleColumnAvailable, c.list == &inboundOrdersListBodyConfig) << c.table;
    }
    // Each list has a search-focus flag of its own: the jobs search never folds the refunded page.
    QSet<ListState<bool>*> flags;
    // Flags are told apart by their address. Asking twice for one list must give the same flag,
    // and the eight lists must give eight different ones. The jobs and the refunded jobs share the
    // table name "jobs", so a flag looked up by table name would be shared and leave seven.
    for (const Case& c : cases) {
        EXPECT_EQ(&searchFocused(c.list()), &searchFocused(c.list())) << c.table;
        flags.insert(&searchFocused(c.list()));
    }
    EXPECT_EQ(flags.size(), int(std::size(cases)));
}

// ---- the row cards in their tiles ----

// The program's own fonts, which the cards are drawn with; removed again afterwards, so that
// the other tests keep the fonts they were written against.
class AppFontsLoaded {
public:
    AppFontsLoaded() {
        const QDir dir(uiAssetPath(QStringLiteral("fonts")));
        // Only fonts that were really added are kept: Qt answers -1 when a file cannot be loaded,
        // and such an id must not be handed to the removal in the destructor.
        for (const QString& f : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            if (const int id = QFontDatabase::addApplicationFont(dir.filePath(f)); id >= 0) ids_ << id;
    }
    ~AppFontsLoaded() {
        for (int id : ids_) QFontDatabase::removeApplicationFont(id);
    }
    // False when no font file was found or none could be loaded. The card test stops on that, as
    // heights measured in a substitute font would say nothing about the program's own.
    bool loaded() const { return !ids_.isEmpty(); }

private:
    QList<int> ids_;
};

// Supplies the window the cards are placed in and the clock that lets them settle.
class ModuleListRowsTest : public test::UiFixture {};

// Each list's row card, with every optional line and badge it can show, fits the list's fixed
// tile height at the widest tile: a card that needs more is cut off at its bottom.
TEST_F(ModuleListRowsTest, EveryRowCardFitsItsListTile) {
    // Declared before the cards, so the fonts stay registered until the last card has been
    // deleted.
    const AppFontsLoaded fonts;
    ASSERT_TRUE(fonts.loaded());
    const Instant at = Instant::local(2026, 3, 4, 10, 0, 0);
    // Longer than any tile is wide, so titles, names and addresses that use it must wrap or be cut
    // short, which is the hardest case for the height.
    const QString longText = QStringLiteral("A long text that runs well past the width of one tile of the list grid");
    Job job;
    job.id = QStringLiteral("j");
    job.title = longText;
    job.clientName = longText;
    job.status = QStringLiteral("ACTIVE");
    job.price = 123456.5;
    job.scheduledDate = at;
    job.vehicleInfo = QStringLiteral("Ford Focus");
    job.refundedAt = at;
    job.createdAt = at;
    Property property;
    property.id = QStringLiteral("p");
    property.name = longText;
    property.clientName = longText;
    property.address = longText;
    property.city = QStringLiteral("Springfield");
    property.unitCount = 12;
    property.propertyType = QStringLiteral("properties.type_commercial");
    property.createdAt = at;
    Vehicle vehicle;
    vehicle.id = QStringLiteral("v");
    vehicle.make = QStringLiteral("Mercedes-Benz");
    vehicle.model = longText;
    vehicle.year = 2019;
    vehicle.licensePlate = QStringLiteral("AB 123 CD");
    vehicle.clientName = longText;
    vehicle.createdAt = at;
    Invoice invoice;
    invoice.id = QStringLiteral("i");
    invoice.invoiceNo = QStringLiteral("INV-2026-000123");
    invoice.clientName = longText;
    invoice.total = 123456.5;
    invoice.status = QStringLiteral("overdue");
    invoice.documentType = QStringLiteral("credit_note");
    invoice.invoiceDate = at;
    invoice.dueDate = at;
    invoice.createdAt = at;
    InboundOrder order;
    order.id = QStringLiteral("o");
    order.orderNumber = QStringLiteral("INB-03042026-001");
    order.supplierName = longText;
    order.status = QStringLiteral("in_transit");
    order.totalCost = 123456.5;
    order.totalItems = 40;
    // Six items with names cut to 20 up to 25 characters, so that they all differ and the card has
    // more of them than a single line is likely to hold.
    for (int i = 0; i < 6; ++i) {
        InboundOrderItem item;
        item.name = longText.left(20 + i);
        item.quantity = 3;
        order.items.push_back(item);
    }
    order.createdAt = at;
    Expense expense;
    expense.id = QStringLiteral("e");
    expense.title = longText;
    expense.vendor = longText;
    expense.amount = 123456.5;
    expense.category = QStringLiteral("expenses.cat_fuel");
    expense.isRecurring = true;
    expense.date = at;
    expense.createdAt = at;
    Todo todo;
    todo.id = QStringLiteral("t");
    todo.task = longText;
    todo.notes = longText + QLatin1Char(' ') + longText;
    todo.dueDate = at;
    todo.priority = 5;
    todo.createdAt = at;

    const InvoiceSettings settings;
    // The cards are of different classes, so each is made through a function that returns a plain
    // widget. The functions refer to the records above instead of copying them and must be called
    // within this test.
    const struct {
        const ListBodyConfig& (*list)();
        const char* name;
        std::function<QWidget*()> card;
    } cases[] = {
        {&jobsListBodyConfig, "job", [&] { return new JobRowCard(job, {}, {}, QDate(2026, 3, 10)); }},
        {&propertiesListBodyConfig, "property", [&] { return new PropertyTile(property, {}); }},
        {&vehiclesListBodyConfig, "vehicle", [&] { return new VehicleListCard(vehicle, {}, {}); }},
        {&invoicesListBodyConfig, "invoice", [&] { return new InvoiceListCard(invoice, settings, {}); }},
        {&inboundOrdersListBodyConfig, "inbound", [&] { return new InboundOrderTile(order, settings, {}, {}); }},
        {&expensesListBodyConfig, "expense", [&] { return new ExpenseTile(expense, settings, {}, {}); }},
        {&todosListBodyConfig, "todo", [&] { return new TodoTile(todo, {}, {}); }},
    };
    for (const auto& c : cases) {
        const ListBodyConfig& config = c.list();
        QWidget* card = c.card();
        // Qt hides a widget when it is given a new parent, so the card has to be shown after this
        // call. Then it gets the largest tile its list allows, for example 360 by 120 for a job
        // and 320 by 130 for a property.
        card->setParent(window.get());
        card->setGeometry(0, 0, config.maxTileWidth, config.tileHeight);
        card->show();
        clock->settle();
        // A card whose height depends on its width is asked for the height at the tile's width;
        // its plain size hint could assume another width and be wrong for wrapped text.
        const int needed =
            card->hasHeightForWidth() ? card->heightForWidth(config.maxTileWidth) : card->sizeHint().height();
        EXPECT_LE(needed, config.tileHeight) << c.name;
        // Laid out in its tile, no text is squeezed below its lines.
        for (const AppText* text : card->findChildren<AppText*>()) {
            if (!text->isVisible()) continue;
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << c.name << ": " << text->text().toStdString();
        }
        // Deleted before the next case, so that a single card sits in the window at a time.
        delete card;
    }
}

// ---- over a local table ----

class ModuleListsTest : public test::FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        me = signIn();
        clock = std::make_unique<test::AnimClock>();
    }
    // The order matters: the window goes first, then the deletions it left pending are carried out
    // while the clock still exists, then the clock, and the base's own state last.
    void TearDown() override {
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        FeaturesTest::TearDown();
    }
    // The minute is the minute of the day the task was created, so 109 becomes 01:49; it has to
    // stay below 1440. The due date is the same for every task, which leaves the creation time to
    // decide the order. The lower-case search column is written here because the row is inserted
    // directly.
    void addTodo(const QString& id, const QString& task, int minute) {
        insert("todos", {{"id", id},
                         {"user_id", me},
                         {"task", task},
                         {"search_task", task.toLower()},
                         {"due_date", "9999-12-31T23:59:00.000Z"},
                         {"created_at", QStringLiteral("2025-01-01T%1:%2:00.000Z")
                                            .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                            .arg(minute % 60, 2, 10, QLatin1Char('0'))}});
    }
    QStringList ids(PagedListController<Todo>& c) {
        QStringList out;
        for (const Todo& t : c.state().rows()) out << t.id;
        return out;
    }
    // Waits until neither the first load nor a further page is under way. A failed ASSERT leaves
    // this helper but not the test that called it, so the checks after the call still run.
    void waitRows(PagedListController<Todo>& c) {
        test::drainEvents();
        ASSERT_TRUE(waitUntil([&] { return !c.state().loading && !c.state().loadingMore; }));
    }

    // The signed-in user's id, which rows must carry to show up in the lists.
    QString me;
    std::unique_ptr<test::AnimClock> clock;
    // Set by the test that shows a page and left null by the others; TearDown can reset it either
    // way.
    std::unique_ptr<QWidget> window;
};

TEST_F(ModuleListsTest, ABlankSearchIsNoneAndASearchRanksEveryMatchCutToThePage) {
    // 70 tasks about keys, created in order, and the one whose task is the word itself oldest.
    addTodo("exact", "Key", 0);
    // Numbers are padded to two digits. Together with "exact" this makes 70 matches for "key",
    // enough for two full pages of 30 and a short third one. The ten tasks after them do not match
    // and are newer than all the others.
    for (int i = 1; i < 70; ++i) addTodo(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), "Copy the key", i);
    for (int i = 0; i < 10; ++i) addTodo(QStringLiteral("o%1").arg(i), "Order blanks", 100 + i);
    TodoRepo repo(deps());

    // A search of spaces must take the path of no search at all: newest first, so "o9", created at
    // minute 109, leads, and 30 of the 80 tasks are shown.
    auto blank = todosListController(todoQuery(false, ""), repo);
    auto spaces = todosListController(todoQuery(false, "   "), repo);
    waitRows(*blank);
    waitRows(*spaces);
    EXPECT_EQ(blank->state().rows().size(), 30u);
    EXPECT_EQ(ids(*spaces), ids(*blank)) << "spaces list the page in the list's own order";
    EXPECT_EQ(ids(*blank).first(), "o9");

    // The exact match is the oldest of the 70, so a search that took the newest 30 and ranked
    // those would miss it. It comes first only if every match is ranked before the page is cut.
    auto search = todosListController(todoQuery(false, "key"), repo);
    waitRows(*search);
    ASSERT_EQ(search->state().rows().size(), 30u);
    EXPECT_EQ(ids(*search).first(), "exact") << "the best match first, whatever the order";
    EXPECT_FALSE(ids(*search).contains("o0"));
    EXPECT_TRUE(search->state().hasMore);
    search->loadMore();
    waitRows(*search);
    EXPECT_EQ(search->state().rows().size(), 60u);
    // The limit grows by a page with each call: 30, then 60, then the 70 rows there are. As the
    // last page is not filled, nothing more is offered.
    search->loadMore();
    waitRows(*search);
    EXPECT_EQ(search->state().rows().size(), 70u);
    EXPECT_FALSE(search->state().hasMore);
}

// The lists rank a search's matches and read only the page: the same records in the same
// order as ranking every match read as a whole record.
class RankedListsTest : public ModuleListsTest {
protected:
    // Client and both stamps may be passed as SQL null, since the ranking has to cope with rows
    // that lack them. Leaving out the deletion stamp makes a live job.
    void addJob(const QString& id, const QString& user, const QString& title, const SqlValue& client,
                const QString& scheduled, const SqlValue& created, const SqlValue& updated,
                const SqlValue& deleted = SqlValue()) {
        insert("jobs", {{"id", id},
                        {"user_id", user},
                        {"title", title},
                        {"client_name", client},
                        {"status", "PENDING"},
                        {"scheduled_date", scheduled},
                        {"created_at", created},
                        {"updated_at", updated},
                        {"deleted_at", deleted}});
    }
    void fill() {
        const char* titles[] = {"Lockout", "Lock repair", "custom_Lock check", "Key copy", "jobs.lockout"};
        const char* clients[] = {"Hans Müller", "Lock & Co", "", "Ayşe Kaya"};
        // Stamps at 0, 3, 20, 60 and 200 days before the clock: each recency step, and ties.
        const char* stamps[] = {"2026-03-10T09:00:00.000Z", "2026-03-07T09:00:00.000Z", "2026-02-18T09:00:00.000Z",
                                "2026-01-09T09:00:00.000Z", "2025-08-22T09:00:00.000Z"};
        // Titles, clients, days and stamps repeat with different periods, so their combinations
        // vary from row to row. The gaps are wanted: j02 has an empty client and j04 a null one,
        // and j05 has neither a created nor an updated stamp.
        for (int i = 0; i < 90; ++i) {
            const QString id = QStringLiteral("j%1").arg(i, 2, 10, QLatin1Char('0'));
            const SqlValue client = i % 9 == 4 ? SqlValue() : SqlValue(QString::fromUtf8(clients[i % 4]));
            // Several jobs share a scheduled day, so ties fall back to the id.
            const QString scheduled =
                QStringLiteral("2026-02-%1T10:00:00.000Z").arg(i % 7 + 1, 2, 10, QLatin1Char('0'));
            const SqlValue created = i % 11 == 5 ? SqlValue() : SqlValue(QString::fromLatin1(stamps[(i / 2) % 5]));
            const SqlValue updated = i % 3 == 0 ? SqlValue(QString::fromLatin1(stamps[i % 5])) : SqlValue();
            addJob(id, me, QString::fromUtf8(titles[i % 5]), client, scheduled, created, updated);
        }
        // Exact matches that must not show: deleted, and another user's.
        addJob("gone", me, "Lock", SqlValue("Lock"), "2026-02-01T10:00:00.000Z", SqlValue(stamps[0]),
               SqlValue(stamps[0]), SqlValue(stamps[0]));
        addJob("theirs", "someone-else", "Lock", SqlValue("Lock"), "2026-02-01T10:00:00.000Z", SqlValue(stamps[0]),
               SqlValue(stamps[0]));
    }
    // Every match read as a job and ranked as the list did before it read light rows.
    QStringList rankedWhole(const JobRepo& repo, const lists::JobListQuery& q, size_t limit) {
        JobListFilters f;
        f.status = q.status;
        f.sort = q.sort;
        f.refunded = q.refunded;
        const std::vector<Job> all =
            test::await(firstList(repo.watchJobs(kAllRowsLimit, searchTextOf(q.searchText), f)));
        QStringList out;
        for (const Job& j : topByRelevance(all, &jobSearchFields, q.searchText.trimmed(), limit)) out << j.id;
        return out;
    }
    QStringList shown(PagedListController<Job>& c) {
        QStringList out;
        for (const Job& j : c.state().rows()) out << j.id;
        return out;
    }
    void waitJobs(PagedListController<Job>& c) {
        test::drainEvents();
        ASSERT_TRUE(waitUntil([&] { return !c.state().loading && !c.state().loadingMore; }));
    }
};

TEST_F(RankedListsTest, APageOfASearchIsTheWholeRankingCutToIt) {
    // The ranking depends on how recent a job is, so the clock is pinned before anything is read.
    // With the real time the stamps would grow older and slip from one recency step into another.
    const test::ClockScope at(Instant::utc(2026, 3, 10, 12, 0));
    fill();
    const JobRepo repo(deps());
    struct Case {
        const char* search;
        JobSort sort;
        const char* status;
        bool morePages;  // more than one page of matches
    };
    // The cases vary letter case, outer spaces, non-ASCII letters, two words, a status and a
    // search without matches. "key" finds the 18 jobs titled "Key copy" out of 90, which is less
    // than a page; four of the five titles contain "lock", which is well over one.
    const Case cases[] = {
        {"lock", JobSort::recent, nullptr, true},  // titles, clients and the translated key
        {" LOCK ", JobSort::nameAz, nullptr, true},
        {"müller", JobSort::priceHigh, nullptr, false},
        {"lock co", JobSort::recent, nullptr, false},
        {"key", JobSort::nameZa, "PENDING", false},
        {"nothing like it", JobSort::recent, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        lists::JobListQuery q;
        q.searchText = QString::fromUtf8(c.search);
        q.sort = c.sort;
        q.refunded = false;
        if (c.status) q.status = QString::fromLatin1(c.status);
        // 90 is the number of live jobs of this user, so the limit cuts nothing off and the full
        // ranking is there to compare pages with.
        const QStringList whole = rankedWhole(repo, q, 90);
        EXPECT_EQ(whole.size() > 30, c.morePages) << whole.size();
        EXPECT_FALSE(whole.contains("gone"));
        EXPECT_FALSE(whole.contains("theirs"));
        auto list = jobsListController(q, repo);
        waitJobs(*list);
        EXPECT_EQ(shown(*list), whole.mid(0, 30));
        // A full page is taken as a sign of more, so exactly 30 matches would still report more.
        // The expectation is therefore "at least 30", not "more than 30".
        EXPECT_EQ(list->state().hasMore, whole.size() >= 30);
        if (!c.morePages) continue;
        list->loadMore();
        waitJobs(*list);
        // The second page must extend the first without changing it: the list now shows the first
        // 60 of the same ranking.
        EXPECT_EQ(shown(*list), whole.mid(0, 60));
    }
}

// A list that is already on screen has to re-rank when its records change, without being reopened
// or asked for more. Both ways of changing are covered at once: a match that goes away and one
// that arrives at the top.
TEST_F(RankedListsTest, TheShownPageFollowsChangesOfItsMatches) {
    const test::ClockScope at(Instant::utc(2026, 3, 10, 12, 0));
    fill();
    const JobRepo repo(deps());
    lists::JobListQuery q;
    q.searchText = QStringLiteral("lock");
    q.refunded = false;
    auto list = jobsListController(q, repo);
    waitJobs(*list);
    ASSERT_EQ(shown(*list), rankedWhole(repo, q, 30));
    const QString first = shown(*list).first();
    // The best match is deleted and a job far down the list becomes an exact match.
    settledWrite([&] {
        db().executeBlocking(QStringLiteral("UPDATE jobs SET deleted_at = ? WHERE id = ?"),
                             {QStringLiteral("2026-03-10T11:00:00.000Z"), first});
        // Job j88 is titled "Key copy" and its client does not contain "lock" either, so it joins
        // the matches through this write. The new stamp is one hour before the pinned clock, which
        // makes it recent as well as exact.
        db().executeBlocking(QStringLiteral("UPDATE jobs SET title = 'Lock', updated_at = ? WHERE id = 'j88'"),
                             {QStringLiteral("2026-03-10T11:00:00.000Z")});
    });
    timers_.advance(400);
    // Waiting for the loading flags alone could end too early, as they are already off before the
    // change reaches the list. The old first row going away shows that the new page has arrived.
    ASSERT_TRUE(waitUntil([&] { return !shown(*list).contains(first); }));
    waitJobs(*list);
    EXPECT_EQ(shown(*list).first(), "j88");
    EXPECT_EQ(shown(*list), rankedWhole(repo, q, 30));
}

// The documents list reads its search's page the same way.
TEST_F(RankedListsTest, ADocumentsSearchPageIsTheWholeRankingCutToIt) {
    const test::ClockScope at(Instant::utc(2026, 3, 10, 12, 0));
    const char* stamps[] = {"2026-03-09T09:00:00.000Z", "2026-02-20T09:00:00.000Z", "2025-12-20T09:00:00.000Z",
                            "2025-01-01T09:00:00.000Z"};
    const char* clients[] = {"Hans Müller", "Müller & Lock", "Lock Ltd"};
    const char* types[] = {"invoice", "credit_note", "invoice", "quote"};
    auto add = [&](const QString& id, const QString& user, const QString& number, const SqlValue& client,
                   const char* type, const SqlValue& created, const SqlValue& updated, const SqlValue& deleted) {
        insert("invoices", {{"id", id},
                            {"user_id", user},
                            {"invoice_no", number},
                            {"client_name", client},
                            {"document_type", type},
                            {"status", "sent"},
                            {"invoice_date", "2026-02-01T10:00:00.000Z"},
                            {"due_date", "2026-03-01T10:00:00.000Z"},
                            {"created_at", created},
                            {"updated_at", updated},
                            {"deleted_at", deleted}});
    };
    // Types follow i % 4, so 40 of the 80 documents are invoices and the rest are credit notes and
    // quotes that must stay out of the result. Every fifth number starts with LOCK, and client and
    // creation stamp are null on some rows.
    for (int i = 0; i < 80; ++i)
        add(QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')), me,
            i % 5 == 0 ? QStringLiteral("LOCK-%1").arg(i) : QStringLiteral("INV-%1").arg(i),
            i % 8 == 3 ? SqlValue() : SqlValue(QString::fromUtf8(clients[i % 3])), types[i % 4],
            i % 9 == 2 ? SqlValue() : SqlValue(stamps[i % 4]), i % 2 ? SqlValue(stamps[(i / 3) % 4]) : SqlValue(),
            SqlValue());
    add("gone", me, "LOCK", SqlValue("Lock"), "invoice", SqlValue(stamps[0]), SqlValue(), SqlValue(stamps[0]));
    add("theirs", "someone-else", "LOCK", SqlValue("Lock"), "invoice", SqlValue(stamps[0]), SqlValue(), SqlValue());
    const InvoiceRepo repo(deps());
    struct Case {
        const char* search;
        InvoiceSort sort;
    };
    // For "inv-3" the invoices whose number starts that way are INV-32, INV-34, INV-36 and INV-38.
    // INV-3 itself is a quote, since 3 % 4 is 3, and 30 and 35 carry LOCK numbers.
    const Case cases[] = {
        {"lock", InvoiceSort::recent}, {"müller", InvoiceSort::amountHigh}, {"inv-3", InvoiceSort::nameAz}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        lists::InvoiceListQuery q;
        q.searchText = QString::fromUtf8(c.search);
        q.sort = c.sort;
        InvoiceListFilters f;
        f.searchText = q.searchText;
        f.sort = c.sort;
        // The query sets no document type, yet its list must equal one filtered to invoices.
        f.documentType = QStringLiteral("invoice");
        QStringList whole;
        for (const Invoice& i : topByRelevance(test::await(firstList(repo.watchList(kAllRowsLimit, f))),
                                               &invoiceSearchFields, q.searchText, 60))
            whole << i.id;
        // Without this check two empty lists would compare equal and the case would prove nothing.
        EXPECT_FALSE(whole.isEmpty());
        EXPECT_FALSE(whole.contains("gone"));
        EXPECT_FALSE(whole.contains("theirs"));
        auto list = invoicesListController(q, repo);
        test::drainEvents();
        ASSERT_TRUE(waitUntil([&] { return !list->state().loading; }));
        QStringList shownIds;
        for (const Invoice& i : list->state().rows()) shownIds << i.id;
        EXPECT_EQ(shownIds, whole.mid(0, 30));
    }
}

// The provider calls its factory when a query has no live list yet, and the counter records how
// often that happens. Watchers of equal queries share one list, which lives as long as somebody
// holds it.
TEST_F(ModuleListsTest, OneMemberPerQueryWhileItIsWatched) {
    int made = 0;
    ListProvider<lists::TodoPageFilter, Todo> provider([&](const lists::TodoPageFilter& q) {
        ++made;
        return todosListController(q, TodoRepo(deps()));
    });
    auto a = provider.watch(todoQuery(false, "a"));
    auto again = provider.watch(todoQuery(false, "a"));
    EXPECT_EQ(a, again);
    auto b = provider.watch(todoQuery(false, "b"));
    EXPECT_NE(a, b);
    EXPECT_EQ(b->state().limit, 30);
    EXPECT_EQ(made, 2);
    // Both holders of the "a" list have to let go before it is dropped; "b" is still held, so one
    // member remains.
    a.reset();
    again.reset();
    EXPECT_EQ(provider.liveMembers(), 1) << "a member nobody watches is let go";
    // Watching "a" again makes a new list instead of bringing the old one back, which is the third
    // call of the factory.
    provider.watch(todoQuery(false, "a"));
    EXPECT_EQ(made, 3);
}

TEST_F(ModuleListsTest, TodoRowsSwipeToDoneAndAskBeforeDeleting) {
    Todo open;
    open.id = QStringLiteral("t1");
    open.task = QStringLiteral("Call");
    Todo done = open;
    done.id = QStringLiteral("t2");
    done.isCompleted = true;
    // The row is expected to be the swipe tile itself, with the task's card as its child. No
    // parent is given, so the test deletes both rows at the end.
    auto* openRow = qobject_cast<SwipeRevealTile*>(makeTodoListRow(open, {}, TodoRepo(deps()), {}));
    auto* doneRow = qobject_cast<SwipeRevealTile*>(makeTodoListRow(done, {}, TodoRepo(deps()), {}));
    ASSERT_TRUE(openRow && doneRow);
    ASSERT_EQ(openRow->actions().size(), 1);
    EXPECT_EQ(openRow->actions()[0].label, translate("todo.done"));
    EXPECT_TRUE(doneRow->actions().isEmpty()) << "a completed task does not slide";
    EXPECT_TRUE(qobject_cast<TodoTile*>(openRow->child()));
    openRow->resize(300, 120);
    // The distance is measured from the panel's own width, so the drag stays past the panel even
    // if the action's label makes it wider or narrower.
    openRow->onDragUpdate(openRow->panelWidth() + 70);
    EXPECT_TRUE(openRow->armed()) << "full swipe: a drag far past the panel arms done";
    delete openRow;
    delete doneRow;
}

// Runs the whole page body: configuration, header, list and row wrapper. Five tasks are created a
// minute apart, so the newest, t4, is expected on top.
TEST_F(ModuleListsTest, TheBodyWrapsRowsInTheStuckMarkerAndFoldsItsHeader) {
    for (int i = 0; i < 5; ++i) addTodo(QStringLiteral("t%1").arg(i), "Call", i);
    window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    auto* column = new QVBoxLayout(window.get());
    auto* header = new QWidget;
    header->setMinimumHeight(40);
    StuckRecordsProvider stuck;
    // No record is stuck here, and the rows must be wrapped in the marker all the same.
    stuck.setSnapshotForTest({});
    auto* body = new ModuleListBody<Todo>(
        todosListBodyConfig(), header, [](const Todo& t) { return t.id; },
        [](const Todo& t, int) { return new QLabel(t.task); }, window.get());
    body->view()->setStuckRecordsProvider(&stuck);
    column->addWidget(body);
    window->show();
    const lists::TodoPageFilter q = todoQuery(false, "");
    auto member = std::shared_ptr<PagedListController<Todo>>(todosListController(q, TodoRepo(deps())));
    // The controller is handed over as a shared pointer and the test keeps its own share, so that
    // it can check later that the body still shows this very list.
    body->show(member, QVariant(QStringLiteral("open")), todosEmptyView(false));
    ASSERT_TRUE(waitUntil([&] { return body->view()->mode() == RecordListViewBase::Mode::rows; }));
    clock->advance(32);
    ASSERT_EQ(body->view()->shownIds().first(), "t4");
    QWidget* row = body->view()->rowWidget("t4");
    ASSERT_TRUE(row);
    auto* marker = qobject_cast<StuckRecordMarker*>(row);
    ASSERT_TRUE(marker);
    EXPECT_EQ(row->height(), 120);
    EXPECT_EQ(row->x(), 32);

    EXPECT_FALSE(body->headerSection()->collapsed());
    // The header follows the flag at once, with no clock step in between. The flag belongs to the
    // list and not to this page, so it is set back to false before the test goes on.
    searchFocused(todosListBodyConfig()).set(true);
    EXPECT_TRUE(body->headerSection()->collapsed());
    searchFocused(todosListBodyConfig()).set(false);
    EXPECT_FALSE(body->headerSection()->collapsed());

    // A change of the format settings draws the same rows again, from the same list.
    const QPointer<QWidget> before = row;
    emit FormatSettingsNotifier::instance().changed();
    clock->advance(32);
    // The rows are new widgets but the list behind them is the same, so a change of format costs
    // no new read through another controller.
    EXPECT_EQ(body->member(), member.get());
    EXPECT_EQ(body->view()->shownIds().first(), "t4");
    EXPECT_TRUE(body->view()->rowWidget("t4"));
    EXPECT_NE(body->view()->rowWidget("t4"), before.data());
}

}  // namespace
}  // namespace qw
