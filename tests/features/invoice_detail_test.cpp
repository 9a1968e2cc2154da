// The document page offscreen over the real tables and the in-process stand-in: what each
// status and kind offers, each status move and its refusal, marking paid with and without a
// rest, the method correction, deleting, the overdue and part-payment boxes; and the rules
// of returnable quantities and history texts as tables.
#include "core/money.h"
#include "core/translations.h"
#include "data/queries/jobs_dao.h"
#include "features/invoices/invoice_detail_screen.h"
#include "features/invoices/refund_sheets.h"
#include "features/jobs/job_repo.h"
#include "features/records/payment_text.h"
#include "form_column_checks.h"
#include "invoice_repo_fixture.h"
#include "settings/settings_service.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_tiles.h"
#include "ui/history/history_tile.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QVBoxLayout>
#include <stdexcept>

namespace qw {
namespace {

using synctest::await;

// Drives a real InvoiceDetailScreen while each sheet, question, toast and navigation it would
// start is replaced by a callback that records the request and hands back a prepared reply. A test
// sets the replies, opens a page, runs an action through its state object, then compares the
// stored rows and the recorded requests. Recorders and replies belong to the fixture, not to a
// page, so they carry over when a test opens a second page.
class InvoiceDetailTest : public InvoiceRepoFixture {
protected:
    // The base comes first because JobRepo takes its dependencies and sync engine from it. Reduced
    // motion, the animation clock and the fixed time make runs repeatable. The overdue cases
    // compare a due date with this fixed 1 April 2026, 12:00 UTC, so moving the date can change
    // their outcome.
    void SetUp() override {
        InvoiceRepoFixture::SetUp();
        jobs = std::make_unique<JobRepo>(repoDeps());
        jobs->setSyncEngine(&engine());
        ThemeService::resetInstance();
        Motion::setReducedSource([] { return true; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1300, 1000);
        // The layout attaches itself to the window through its parent argument. open() adds each
        // page through window->layout(), which would be null without it.
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        setClock(Instant::utc(2026, 4, 1, 12));
    }
    void TearDown() override {
        // The window goes first and takes any page still in it along, while the repos, the clock
        // and the fixture members its callbacks refer to still exist. Deferred deletions are
        // flushed before the animation clock goes, and the two process-wide overrides are put back
        // so that the next test doesn't inherit them.
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        Motion::setReducedSource({});
        Clock::setNowForTesting(std::nullopt);
        jobs.reset();
        InvoiceRepoFixture::TearDown();
    }

    // Builds a page over the fixture's repos and returns once loading has ended, so a caller can
    // check widgets straight away. The window owns the page through its layout, but tests delete
    // it themselves before they open the next one. The callbacks capture the fixture, so a page
    // must not outlive it.
    InvoiceDetailScreen* open(const QString& id, bool markPaid = false) {
        InvoiceDetailScreenDeps deps;
        deps.state.invoices = *repo;
        deps.state.jobs = *jobs;
        deps.todos = TodoRepo(repoDeps());
        deps.leave = [this] { left = true; };
        deps.state.go = [this](const QString& location) { went << location; };
        // Taken over at this moment, unlike the sheet replies below, which are read from the
        // fixture when the page asks. A test that wants its own client page must therefore set
        // openClient before it calls open().
        deps.state.openClient = openClient;
        // Each question takes one reply from the front of the answers, and with none left it
        // counts as declined. An unexpected question thus can't confirm anything by accident, and
        // it still shows up in the asked list.
        deps.state.ask = [this](QWidget*, InvoiceQuestion q) -> QCoro::Task<bool> {
            asked << q;
            const bool yes = answers.isEmpty() ? false : answers.takeFirst();
            co_return yes;
        };
        // The prefix folds the error flag into the text, so that one string comparison checks both
        // the kind of toast and its wording.
        deps.state.toast = [this](QWidget*, bool error, QString text) {
            toasts << (error ? QStringLiteral("error:") : QStringLiteral("ok:")) + text;
        };
        // Records what the sheet would offer and what it would preselect, as in
        // "CASH,CARD,TRANSFER|CARD". A reply of nullopt stands for a sheet closed without a
        // choice.
        deps.state.pickMethod = [this](QWidget*, InvoiceMethodChoice c) -> QCoro::Task<std::optional<QString>> {
            choices << c.methods.join(',') + '|' + c.current;
            // A member is copied: co_return would move it.
            auto answer = method;
            co_return answer;
        };
        // Answers false after recording the request, so tests can check which document and address
        // were passed on, but not what follows a mail that was sent.
        deps.state.email = [this](QWidget*, QString id, QString address) -> QCoro::Task<bool> {
            emailed << id + ':' + address;
            co_return false;
        };
        // Counts how often the sheet was opened, which lets a test prove that a refusal came
        // before it. The reply nullopt means closed; a map with an empty line list means confirmed
        // with nothing chosen.
        deps.state.refund.chooseLines = [this](QWidget*, Invoice) -> QCoro::Task<std::optional<QVariantMap>> {
            ++lineSheets;
            // A member is copied: co_return would move it.
            auto answer = refundLines;
            co_return answer;
        };
        // Notes each offered item as id=quantity, for example "s1=2". Two replies must be kept
        // apart here: nullopt cancels the whole refund, while an empty map goes on without putting
        // anything back into stock.
        deps.state.refund.chooseRestock =
            [this](QWidget*, QList<JobUsedItem> offered) -> QCoro::Task<std::optional<QMap<QString, qint64>>> {
            for (const JobUsedItem& item : offered) restockOffered << item.id + '=' + QString::number(item.quantity);
            // A member is copied: co_return would move it.
            auto answer = restockAnswer;
            co_return answer;
        };
        // Joins the preselected method and the notice with a bar, so an entry that ends in the bar
        // means that no notice was given.
        deps.state.refund.chooseMethod = [this](QWidget*, QString initial,
                                                QString note) -> QCoro::Task<std::optional<QString>> {
            methodAsked << initial + '|' + note;
            // A member is copied: co_return would move it.
            auto answer = refundMethod;
            co_return answer;
        };
        // Stands in for a failure in the middle of a refund by throwing at the step named in
        // failAt. The name is read again at each step, so a test can clear it and retry on the
        // same page.
        deps.state.refund.checkpoint = [this](const QString& step) {
            if (step == failAt) throw std::runtime_error("injected failure");
        };
        auto* screen = new InvoiceDetailScreen({id, std::nullopt, markPaid}, deps);
        window->layout()->addWidget(screen);
        screen->show();
        settle();
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // can't be used in a function that returns a pointer. After a timeout the test thus goes
        // on with a page that is still loading.
        EXPECT_TRUE(test::waitUntil([&] { return !screen->state().loading(); }));
        settle();
        return screen;
    }
    // Alternates between handling events and moving the animation clock, since an event can start
    // an animation and an animation step can post new events. Four rounds move the clock by 64 in
    // steps of 16, so a longer chain needs waitUntil instead.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }
    // Runs the coroutine to its end before settling, so on return the writes it awaited are done
    // and the page has had a chance to rebuild its cards.
    void runAction(InvoiceDetailScreen* screen, QCoro::Task<void> task) {
        await(std::move(task));
        settle();
        (void)screen;
    }
    // Writes the payment with plain SQL instead of through a repo, which allows states such as a
    // payment tied to a job and to no invoice. The amount is stored unrounded, and that is what
    // the rounding cases rely on. The rows share one creation time, so paymentRows() falls back on
    // rowid to order them.
    void payment(const QString& id, std::optional<QString> jobId, std::optional<QString> invoiceId, double amount,
                 const char* method, const char* status = "confirmed", const char* provider = nullptr) {
        exec("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, status, provider, "
             "created_at) VALUES (?, ?, ?, ?, ?, 'EUR', ?, ?, ?, '2026-01-01T00:00:00Z')",
             {id, userId, jobId ? SqlValue(*jobId) : SqlValue(QString()), invoiceId ? SqlValue(*invoiceId) : SqlValue(),
              amount, QString::fromLatin1(method), QString::fromLatin1(status),
              provider ? SqlValue(QString::fromLatin1(provider)) : SqlValue()});
        // The insert went past the repos, so watchers of the table have to be told about it
        // explicitly.
        db->notifyTablesUpdated({QStringLiteral("job_payments")});
    }
    void job(const QString& id, Json fields) {
        Json row = Json::object();
        row["id"] = id.toStdString();
        row["user_id"] = userId.toStdString();
        row["title"] = "Door";
        row["status"] = "ACTIVE";
        row["scheduled_date"] = "2026-02-01T09:00:00.000000Z";
        // Runs after the defaults so that given fields win: Json{{"status", "DONE"}} replaces
        // ACTIVE and leaves the title and the date alone.
        for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
        serverInsert("jobs", row);
        // The local copy takes over the timestamp the server gave the row. With a differing one
        // the two sides would start out as different versions of the job.
        row["updated_at"] = (*serverRow("jobs", id))["updated_at"];
        await(db->dao<JobsDao>().upsert(JobRepo::rowFromMap(row, true)));
    }
    // A document's only line, "l1".
    static Json oneLine(const char* description, double quantity, double price) {
        // Both amount fields hold quantity x price without tax, so oneLine("Lock", 2, 60) comes to
        // 120. The fixed id "l1" is the one that refund tests pass to linesOf() to pick this line.
        return Json::array({Json{{"id", "l1"},
                                 {"description", description},
                                 {"quantity", quantity},
                                 {"unit_price", price},
                                 {"amount", quantity * price},
                                 {"line_total", quantity * price}}});
    }
    // Creates a EUR document with one line of 2 x 60 on top of the base fixture's values. The
    // fields in extra replace whole entries and nothing here recalculates: passing a total of 100
    // leaves the 2 x 60 line standing, so tests that need the two to agree pass both.
    QString document(const QString& number, const QString& status, Json extra = Json::object()) {
        Json v = values(number, status);
        v["currency_code"] = "EUR";
        v["line_items"] = oneLine("Lock", 2, 60);
        for (auto it = extra.begin(); it != extra.end(); ++it) v[it.key()] = it.value();
        return create(v);
    }
    // Renders each history row as type:old>new, for instance "status_change:draft>sent". A row
    // without statuses reads "updated:>". Sorting by rowid gives the order of writing even where
    // rows share a timestamp under the fixed clock.
    QStringList historyTypes(const QString& id) {
        QStringList out;
        const SqlResult r =
            query("SELECT type, old_status, new_status FROM invoice_history WHERE invoice_id = ? ORDER BY rowid", {id});
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.at(i, 0).toText() + ':' + r.at(i, 1).toText() + '>' + r.at(i, 2).toText();
        return out;
    }
    // Renders each payment as amount, method, status and note. A row without a note keeps its
    // trailing space, which the expected strings must repeat. Amounts are rounded to two decimals
    // here, so a stored 99.996 reads "100.00". The condition is pasted into the SQL as it stands;
    // values can go through the parameters.
    QStringList paymentRows(const QString& where, const SqlParams& params) {
        QStringList out;
        const SqlResult r = query("SELECT amount, method, status, note FROM job_payments WHERE " + where +
                                      " ORDER BY created_at, rowid",
                                  params);
        for (int i = 0; i < r.rowCount(); ++i)
            out << QString::number(r.at(i, 0).toText().toDouble(), 'f', 2) + ' ' + r.at(i, 1).toText() + ' ' +
                       r.at(i, 2).toText() + ' ' + r.at(i, 3).toText();
        return out;
    }
    // A part of the cards the page shows now; the group they replaced waits hidden for its deletion.
    static QWidget* shownPart(InvoiceDetailScreen* screen, const QString& name) {
        // isHidden() tells an explicitly hidden group from one that is merely not on screen yet.
        // The first group not hidden decides, and a name missing in it gives null, which is how
        // tests check that a card or button is absent.
        for (QWidget* cards : screen->findChildren<QWidget*>(QStringLiteral("invoiceDetailCards")))
            if (!cards->isHidden()) return cards->findChild<QWidget*>(name);
        return nullptr;
    }
    // Gives a marker instead of null for a missing label, so that the comparison fails with
    // readable text rather than crashing. Unlike shownPart() it searches the whole page.
    static QString textOf(InvoiceDetailScreen* screen, const char* name) {
        auto* text = screen->findChild<AppText*>(QString::fromLatin1(name));
        return text ? text->text() : QStringLiteral("<none>");
    }

    // Puts the item into the local database, marked as synced, and on the server with the same
    // quantity. Both sides then agree before a refund moves stock, and a later comparison shows
    // just what the refund did.
    void item(const QString& id, qint64 quantity) {
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, updated_at, is_synced) VALUES (?, ?, ?, "
             "?, 1.0, '2026-01-01T00:00:00.000000Z', 1)",
             {id, userId, QStringLiteral("Item ") + id, quantity});
        serverInsert("inventory", Json{{"id", id.toStdString()},
                                       {"user_id", userId.toStdString()},
                                       {"name", ("Item " + id).toStdString()},
                                       {"quantity", quantity},
                                       {"cost_price", 1.0}});
    }
    // Reads the local quantity; what the server holds is checked separately through serverRow().
    qint64 stock(const QString& id) {
        return firstCell("SELECT quantity FROM inventory WHERE id = ?", {id}).toLongLong();
    }
    // Builds the reply the lines sheet would give: the chosen lines with their quantities, and a
    // note. The ids must match lines of the document. The tax rate is 0, so linesOf({{"l1", 2}},
    // 50) is worth exactly 100.
    static QVariantMap linesOf(std::initializer_list<std::pair<const char*, double>> lines, double price) {
        QVariantList list;
        for (const auto& [id, quantity] : lines)
            list << QVariantMap{{"id", QString::fromLatin1(id)},
                                {"description", "Lock"},
                                {"quantity", quantity},
                                {"unit", "pcs"},
                                {"unit_price", price},
                                {"tax_rate", 0.0},
                                {"line_total", quantity * price},
                                {"amount", quantity * price}};
        return QVariantMap{{"lines", list}, {"note", ""}};
    }
    // The undo confirmed on a credit note's page.
    void undoFromPage(InvoiceDetailScreen* screen) {
        // One reply is enough because the undo asks once. The toast check makes each caller fail
        // here, and not at some later figure, when the undo was refused.
        answers = {true};
        runAction(screen, screen->state().onAction("undo_refund"));
        EXPECT_EQ(toasts.last(), "ok:" + translate("invoices.refund_undone"));
    }
    // Looks at deletion alone, so a cancelled credit note would still count here even though the
    // undo logic disregards it. Once a refund has been undone, its credit note has dropped out of
    // this count.
    int liveCreditNotes(const QString& of) {
        return firstCell("SELECT COUNT(*) FROM invoices WHERE credit_note_of = ? AND deleted_at IS NULL", {of}).toInt();
    }

    std::unique_ptr<JobRepo> jobs;
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    // These lists grow for the whole test, across several pages. Tests clear them, take the last
    // entry or compare the full list, depending on whether earlier entries matter.
    QStringList went, toasts, choices, emailed;
    std::function<QCoro::Task<void>(QString)> openClient;
    QList<InvoiceQuestion> asked;
    // Consumed from the front, one per question, so it has to be filled again before each action
    // that asks something.
    QList<bool> answers;
    std::optional<QString> method;
    bool left = false;
    int lineSheets = 0;
    // Left empty by default, which makes the lines sheet count as closed: a refund test that
    // forgets to set it ends without a credit note.
    std::optional<QVariantMap> refundLines;
    QStringList restockOffered, methodAsked;
    // Defaults to an empty map, meaning confirmed with nothing put back. Tests about money alone
    // can thus ignore the stock sheet without cancelling the refund.
    std::optional<QMap<QString, qint64>> restockAnswer = QMap<QString, qint64>{};
    std::optional<QString> refundMethod = QStringLiteral("CASH");
    // Name of the refund step at which the checkpoint callback throws. The value stays set until a
    // test clears it, so a retry without clearing would fail again.
    QString failAt;
};

// What each status and kind offers in the menu and in the action area.
TEST_F(InvoiceDetailTest, EachStatusAndKindOffersItsActions) {
    struct Case {
        const char* name;
        const char* status;
        Json extra;
        QString menu;
        QString area;  // object names of the action area's widgets, "," separated
    };
    // Created once before the loop because the job has a fixed id; just one case links to it.
    job("j1", Json{{"status", "DONE"}, {"price", 120}});
    const std::vector<Case> cases = {
        {"draft", "draft", {}, "preview,edit,cancel,delete", "invoiceMarkSent,invoiceMarkPaid"},
        {"sent", "sent", {}, "preview,edit,cancel,delete", "invoiceMarkPaid"},
        {"overdue", "overdue", {}, "preview,edit,cancel,delete", "invoiceMarkPaid"},
        {"paid", "paid", {}, "preview,revert,refund,delete", ""},
        {"paid with a job", "paid", Json{{"job_id", "j1"}, {"job_title", "Door"}}, "preview,revert,refund,delete",
         "invoiceJobLink"},
        {"cancelled", "cancelled", {}, "preview,delete", "invoiceRevertToDraft"},
        {"refunded", "refunded", {}, "preview", ""},
        {"pending", "pending", {}, "preview,edit,cancel,delete", ""},
        {"counter sale", "sent", Json{{"internal_notes", "__pos__"}}, "preview,delete", "invoiceMarkPaid"},
        {"credit note", "paid", Json{{"document_type", "credit_note"}}, "preview,undo_refund", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = document(QStringLiteral("INV-%1").arg(++n), QString::fromLatin1(c.status), c.extra);
        InvoiceDetailScreen* screen = open(id);
        EXPECT_EQ(screen->menuKeys().join(','), c.menu);
        QStringList area;
        // The names are probed in this fixed order, so the joined string lists what is present and
        // doesn't prove the order on screen.
        for (const char* name : {"invoiceMarkSent", "invoiceMarkPaid", "invoiceRevertToDraft", "invoiceJobLink"})
            if (shownPart(screen, QString::fromLatin1(name))) area << QString::fromLatin1(name);
        EXPECT_EQ(area.join(','), c.area);
        // The next case opens another page in the same window. Deleting this one keeps the layout
        // to one page at a time.
        delete screen;
    }
}

// The job and credit-note links are reference tiles: the title above the record, a tap opens it.
TEST_F(InvoiceDetailTest, TheLinksAreReferenceTilesThatOpenTheirRecord) {
    job("j1", Json{{"status", "DONE"}, {"price", 120}});
    const QString id = document("INV-1", "paid", Json{{"job_id", "j1"}, {"job_title", "Door"}});
    InvoiceDetailScreen* screen = open(id);
    ASSERT_TRUE(shownPart(screen, "invoiceJobLink"));
    auto* tile = shownPart(screen, "invoiceJobLink")->findChild<ReferenceTile*>();
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->hasChevron());
    QStringList texts;
    for (AppText* t : tile->findChildren<AppText*>()) texts << t->text();
    // Comparing the complete list checks the order, title before record, and also that the tile
    // holds no further text.
    EXPECT_EQ(texts, (QStringList{translate(QStringLiteral("invoices.job")), "Door"}));
    test::mouseClick(tile);
    EXPECT_EQ(went, QStringList{"/jobs/j1"});
    delete screen;
}

// A client e-mail adds "send"; a credit note referencing the document takes edit, cancel,
// revert and delete away and shows its link.
TEST_F(InvoiceDetailTest, ClientMailAndACreditNoteChangeTheMenu) {
    insertLocalClient("c1", "Ann Lee");
    exec("UPDATE clients SET email = 'ann@example.com' WHERE id = 'c1'");
    const QString id = document("INV-1", "paid", Json{{"client_id", "c1"}});
    InvoiceDetailScreen* screen = open(id);
    EXPECT_EQ(screen->menuKeys().join(','), "preview,send,revert,refund,delete");
    runAction(screen, screen->state().onAction("send"));
    EXPECT_EQ(emailed, QStringList{id + ":ann@example.com"});
    delete screen;

    // Written after the first page was deleted, so the second open() reads the credit note on a
    // fresh load and the test doesn't depend on a live update.
    Json credit = values("CN-1", "paid", "credit_note");
    credit["credit_note_of"] = id.toStdString();
    const QString creditId = create(credit);
    screen = open(id);
    // The document itself is still paid, and the credit note by itself doesn't withdraw the refund
    // action. That leaves room for refunding the remaining lines in a further credit note.
    EXPECT_EQ(screen->menuKeys().join(','), "preview,send,refund");
    EXPECT_TRUE(shownPart(screen, "invoiceCreditNoteLink"));
    EXPECT_EQ(screen->state().creditNoteId(), creditId);
    delete screen;
}

// Coming back from the client's page reads the e-mail again, so an address added there offers "send"
// even when no table change reached this screen.
TEST_F(InvoiceDetailTest, ReturningFromTheClientPageReadsTheMailAgain) {
    insertLocalClient("c1", "Ann Lee");
    const QString id = document("INV-1", "paid", Json{{"client_id", "c1"}, {"client_name", "Ann Lee"}});
    QStringList opened;
    openClient = [&](QString clientId) -> QCoro::Task<void> {
        opened << clientId;
        // Plain SQL without notifyTablesUpdated(), so no watcher hears of the address. The page
        // can then learn of it just by reading the client again when this callback returns.
        exec("UPDATE clients SET email = 'ann@example.com' WHERE id = 'c1'");
        co_return;
    };
    InvoiceDetailScreen* screen = open(id);
    EXPECT_FALSE(screen->menuKeys().contains("send"));
    QWidget* row = shownPart(screen, "invoiceClientRow");
    ASSERT_TRUE(row);
    test::mouseClick(row);
    settle();
    EXPECT_EQ(opened, QStringList{"c1"});
    // With an openClient callback present the tap goes through it, and the general navigation is
    // not used as well.
    EXPECT_TRUE(went.isEmpty());
    // The address is read asynchronously after the return, so the menu may change some time after
    // settle() is done.
    EXPECT_TRUE(test::waitUntil([&] { return screen->menuKeys().contains("send"); }));
    delete screen;
}

// Each move the table allows writes its columns and one history row; a refused one writes nothing.
TEST_F(InvoiceDetailTest, StatusMovesWriteTheirColumnsAndRefusalsWriteNothing) {
    const QString draft = document("INV-1", "draft");
    InvoiceDetailScreen* screen = open(draft);
    runAction(screen, screen->state().markAsSent());
    EXPECT_EQ(stored(draft).status, "sent");
    EXPECT_TRUE(stored(draft).sentDate);
    EXPECT_EQ(toasts.takeLast(), "ok:" + translate("invoices.sent"));
    // Sent cannot go back to draft, nor be marked sent again.
    runAction(screen, screen->state().confirmRevertToDraft());
    runAction(screen, screen->state().markAsSent());
    // The earlier toast was removed with takeLast(), so this exact list shows that each refused
    // move gave one error and nothing else.
    EXPECT_EQ(toasts, QStringList({"error:" + translate("invoices.invalid_transition"),
                                   "error:" + translate("invoices.invalid_transition")}));
    toasts.clear();
    // Cancel asks first; declining keeps it sent.
    answers = {false};
    runAction(screen, screen->state().confirmCancel());
    EXPECT_EQ(stored(draft).status, "sent");
    answers = {true};
    runAction(screen, screen->state().confirmCancel());
    EXPECT_EQ(stored(draft).status, "cancelled");
    EXPECT_EQ(asked.last().title, translate("invoices.cancel_title"));
    EXPECT_TRUE(shownPart(screen, "invoiceRevertToDraft"));
    // Cancelled cannot be marked paid; back to draft clears the sent date.
    runAction(screen, screen->state().markPaid());
    EXPECT_EQ(toasts.takeLast(), "error:" + translate("invoices.invalid_transition"));
    answers = {true};
    runAction(screen, screen->state().confirmRevertToDraft());
    EXPECT_EQ(stored(draft).status, "draft");
    EXPECT_FALSE(stored(draft).sentDate);
    // Creating the document may have left rows of its own, hence the comparison of the last three.
    // A row written by one of the refused moves in between would push its way into these three and
    // break the match.
    const QStringList history = historyTypes(draft);
    ASSERT_GE(history.size(), 3);
    EXPECT_EQ(history.mid(history.size() - 3), QStringList({"status_change:draft>sent", "status_change:sent>cancelled",
                                                            "status_change:cancelled>draft"}));
    delete screen;

    // A paid document without payments goes back to sent: the sent date stays, the paid state goes.
    const QString paid = document("INV-2", "paid",
                                  Json{{"sent_date", "2026-03-15T09:00:00.000Z"},
                                       {"paid_date", "2026-03-20T09:00:00.000Z"},
                                       {"payment_method", "CASH"}});
    screen = open(paid);
    answers = {true};
    runAction(screen, screen->state().confirmRevertToSent());
    const InvoicesTableData row = stored(paid);
    EXPECT_EQ(row.status, "sent");
    EXPECT_TRUE(row.sentDate);
    EXPECT_FALSE(row.paidDate);
    // value_or makes a cleared column and an empty one equal; either counts as no method.
    EXPECT_EQ(row.paymentMethod.value_or(QString()), QString());
    delete screen;

    // With money received it stays paid and the sheet offers the refund.
    const QString locked = document("INV-3", "paid");
    payment("p1", std::nullopt, locked, 50, "CASH");
    screen = open(locked);
    // Declines the refund that the locked notice offers. A yes would lead on towards the refund
    // instead of leaving the paid state as the thing under test.
    answers = {false};
    runAction(screen, screen->state().confirmRevertToSent());
    EXPECT_EQ(stored(locked).status, "paid");
    EXPECT_EQ(asked.last().title, translate("payments.locked_title"));
    EXPECT_EQ(asked.last().confirmLabel, translate("invoices.refund_action"));
    delete screen;
}

// Mark paid: no payments records no row; a part payment asks for the rest first and writes it
// before the status; a rounding rest asks nothing.
TEST_F(InvoiceDetailTest, MarkPaidRecordsTheRestOfADocumentFirst) {
    // One document of 100 per case with an optional earlier payment. Without an expected answer
    // the test also checks that no question came up.
    struct Case {
        const char* name;
        double paid;
        std::optional<bool> answer;  // none: no question expected
        const char* method;
        QString status;
        QStringList rows;
    };
    // The 60 paid case leaves 100 - 60 = 40, which becomes its own row with the note
    // invoice_marked_paid. Declining keeps the 60 and the sent status. With 99.996 paid the rest
    // is 0.004, less than half a cent, so no further row is written and the existing one prints as
    // 100.00.
    const std::vector<Case> cases = {
        {"nothing paid", 0, std::nullopt, "TRANSFER", "paid", {}},
        {"rest confirmed",
         60,
         true,
         "CASH",
         "paid",
         {"60.00 CASH confirmed ", "40.00 CASH confirmed invoice_marked_paid"}},
        {"rest declined", 60, false, "CASH", "sent", {"60.00 CASH confirmed "}},
        {"rounding rest", 99.996, std::nullopt, "CARD", "paid", {"100.00 CASH confirmed "}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = document(QStringLiteral("INV-%1").arg(++n), "sent", Json{{"total", 100.0}});
        if (c.paid > 0) payment(QStringLiteral("p%1").arg(n), std::nullopt, id, c.paid, "CASH");
        asked.clear();
        // Left empty when no question is expected. A surprise question would be declined by the
        // callback and then be caught by the count of asked questions.
        answers = c.answer ? QList<bool>{*c.answer} : QList<bool>{};
        method = QString::fromLatin1(c.method);
        InvoiceDetailScreen* screen = open(id);
        runAction(screen, screen->state().markPaid());
        EXPECT_EQ(asked.size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(asked[0].title, translate("payments.invoice_rest_title"));
        }
        const InvoicesTableData row = stored(id);
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(paymentRows("invoice_id = ?", {id}), c.rows);
        if (c.status == "paid") {
            EXPECT_EQ(row.paymentMethod.value_or(QString()), QString::fromLatin1(c.method));
            EXPECT_TRUE(row.paidDate);
            EXPECT_EQ(historyTypes(id).last(), "status_change:sent>paid");
        }
        delete screen;
    }
}

// A document of a job: the rest belongs to the job and the job closes once it is paid.
TEST_F(InvoiceDetailTest, MarkPaidOfAJobDocumentRecordsTheRestOnTheJob) {
    // The method is stored in lower case on purpose: the sheet is expected to preselect it as
    // "CARD".
    job("j1", Json{{"price", 100.0}, {"payment_method", "card"}});
    // Booked on the job without an invoice id. The page must still count it, which is why
    // paidAmount() is 30 for a document that has no payment of its own.
    payment("p1", QString("j1"), std::nullopt, 30, "CARD");
    const QString id = document("INV-1", "sent", Json{{"total", 100.0}, {"job_id", "j1"}});
    answers = {true};
    method = QStringLiteral("CARD");
    InvoiceDetailScreen* screen = open(id);
    EXPECT_DOUBLE_EQ(screen->state().paidAmount(), 30);
    runAction(screen, screen->state().markPaid());
    EXPECT_EQ(choices, QStringList{"CASH,CARD,TRANSFER|CARD"});
    // 100 - 30 leaves 70. The query goes by job id, so the new row has to be tied to the job, or
    // it would be missing here.
    EXPECT_EQ(paymentRows("job_id = ?", {QString("j1")}),
              QStringList({"30.00 CARD confirmed ", "70.00 CARD confirmed invoice_marked_paid"}));
    EXPECT_EQ(stored(id).status, "paid");
    EXPECT_EQ(firstCell("SELECT status FROM jobs WHERE id = 'j1'"), "DONE");
    delete screen;
}

// The method of a paid document: two methods offer nothing; a provider payment offers only
// CARD and keeps its method, a plain one is rewritten and queued.
TEST_F(InvoiceDetailTest, MethodCorrectionFollowsThePayments) {
    const QString two = document("INV-1", "paid");
    payment("a", std::nullopt, two, 60, "CASH");
    payment("b", std::nullopt, two, 60, "CARD");
    InvoiceDetailScreen* screen = open(two);
    EXPECT_FALSE(screen->state().canChangeMethod());
    // Calls the action directly although the page doesn't offer it. The empty list of choices
    // shows that the action checks the rule itself and doesn't rely on a disabled row.
    runAction(screen, screen->state().changePaymentMethod());
    EXPECT_TRUE(choices.isEmpty());
    EXPECT_EQ(textOf(screen, "invoiceMethodRowValue"),
              translate("jobs.payment_cash") + ", " + translate("jobs.payment_card"));
    delete screen;

    const QString provider = document("INV-2", "paid");
    payment("c", std::nullopt, provider, 120, "CASH", "confirmed", "sumup");
    method = QStringLiteral("CARD");
    screen = open(provider);
    runAction(screen, screen->state().changePaymentMethod());
    // Offers CARD as the sole choice while CASH is the current method, as the payment row says.
    EXPECT_EQ(choices, QStringList{"CARD|CASH"});
    // The payment row keeps CASH although CARD was picked. The correction goes to the document's
    // own payment_method, so the two can differ after this step.
    EXPECT_EQ(paymentRows("id = 'c'", {}), QStringList{"120.00 CASH confirmed "});
    EXPECT_EQ(stored(provider).paymentMethod.value_or(QString()), "CARD");
    delete screen;

    choices.clear();
    const QString plain = document("INV-3", "paid");
    payment("d", std::nullopt, plain, 120, "CASH");
    method = QStringLiteral("TRANSFER");
    screen = open(plain);
    runAction(screen, screen->state().changePaymentMethod());
    EXPECT_EQ(choices, QStringList{"CASH,CARD,TRANSFER|CASH"});
    EXPECT_EQ(paymentRows("id = 'd'", {}), QStringList{"120.00 TRANSFER confirmed "});
    EXPECT_TRUE(queuedPayloadOf("job_payments", "UPDATE", "d"));
    // The correction is recorded as an "updated" row without statuses, since the document stays
    // paid.
    EXPECT_EQ(historyTypes(plain).last(), "updated:>");
    delete screen;
}

// Deleting: money received against a sent document locks it; a draft goes with its toast; a
// refunded one is explained.
TEST_F(InvoiceDetailTest, DeleteKeepsRecordedMoney) {
    const QString part = document("INV-1", "sent");
    payment("p1", std::nullopt, part, 20, "CASH");
    InvoiceDetailScreen* screen = open(part);
    // Two replies for one expected question: had the page gone on to ask for confirmation, the
    // second yes would have deleted the document and the checks below would fail.
    answers = {true, true};
    runAction(screen, screen->state().confirmDelete());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, translate("payments.invoice_locked_delete"));
    // This is a notice and not a choice, so it comes without a cancel button.
    EXPECT_FALSE(asked[0].cancel);
    EXPECT_FALSE(stored(part).deletedAt);
    EXPECT_EQ(paymentRows("invoice_id = ?", {part}), QStringList{"20.00 CASH confirmed "});
    delete screen;

    asked.clear();
    const QString refunded = document("INV-2", "refunded");
    screen = open(refunded);
    runAction(screen, screen->state().confirmDelete());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, translate("invoices.refunded_delete_blocked"));
    delete screen;

    asked.clear();
    const QString draft = document("INV-3", "draft");
    screen = open(draft);
    answers = {true};
    runAction(screen, screen->state().confirmDelete());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, translateArgs("invoices.delete_confirm", {"INV-3"}));
    // Deletion marks the row and leaves it in the table, which is why stored() can still read it.
    EXPECT_TRUE(stored(draft).deletedAt);
    EXPECT_EQ(toasts.last(), "ok:" + translate("invoices.deleted"));
    delete screen;
}

// The summary: overdue by due date whatever the stored status, never when paid, cancelled or
// refunded; the part-payment box by half a unit.
TEST_F(InvoiceDetailTest, SummaryShowsOverdueAndTheOpenBalance) {
    struct Case {
        const char* name;
        const char* status;
        double paid;
        bool overdue;
        bool partial;
    };
    // The documents come to 120. With 119.994 paid the open rest is 0.006, above half a cent, and
    // the box appears; with 119.996 it is 0.004 and counts as settled. With nothing paid there is
    // no box either, as no part payment exists. Overdue is independent of all this, so both
    // near-settled documents still show it.
    const std::vector<Case> cases = {
        {"sent past due", "sent", 0, true, false},          {"draft past due", "draft", 0, true, false},
        {"paid past due", "paid", 0, false, false},         {"cancelled past due", "cancelled", 0, false, false},
        {"refunded past due", "refunded", 0, false, false}, {"paid 0.006 short", "sent", 119.994, true, true},
        {"paid 0.004 short", "sent", 119.996, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = document(QStringLiteral("INV-%1").arg(++n), QString::fromLatin1(c.status));
        if (c.paid > 0) payment(QStringLiteral("p%1").arg(n), std::nullopt, id, c.paid, "CASH");
        InvoiceDetailScreen* screen = open(id);
        QWidget* chip = shownPart(screen, "invoiceStatusChip");
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->property("overdue").toBool(), c.overdue);
        EXPECT_EQ(bool(shownPart(screen, "invoiceOverdueBanner")), c.overdue);
        EXPECT_EQ(bool(shownPart(screen, "invoicePartialBox")), c.partial);
        delete screen;
    }
}

// The information card stands left of the summary with its action area below it; the client
// stands left of the vehicle and the property; Tab finishes each left column first. A document
// made for a client or a vehicle alone shows that card across the full width.
TEST_F(InvoiceDetailTest, TheCardsStandInTwoColumns) {
    // The client and the vehicle are not inserted into their tables; the cards have to appear from
    // what the document itself carries.
    const QString made = document(
        "INV-1", "sent",
        Json{{"client_id", "c1"}, {"vehicle_id", "v1"}, {"vehicle_info", "Ford Focus"}, {"property_info", "Mill 7"}});
    // 20 of 120 brings up the part-payment box, so the summary is laid out at its fuller height
    // when the columns are measured.
    payment("p1", std::nullopt, made, 20, "CASH");
    InvoiceDetailScreen* screen = open(made);
    // Captures the screen pointer by reference, so the same helper follows when the variable is
    // pointed at the pages opened further down.
    const auto part = [&](const char* name) { return shownPart(screen, QString::fromLatin1(name)); };
    ASSERT_TRUE(part("invoicePartialBox"));
    test::expectFormColumns(part("invoiceSummaryColumns"), {part("invoiceInfoCard")},
                            {part("invoiceSummary"), part("invoiceMarkPaid")});
    test::expectTopToBottom({part("invoiceSummary"), part("invoiceMarkPaid")});
    test::expectFormColumns(part("invoicePartyColumns"), {part("invoiceClientCard")},
                            {part("invoiceVehicleCard"), part("invoicePropertyCard")});
    test::expectTopToBottom({part("invoiceVehicleCard"), part("invoicePropertyCard")});
    test::expectTopToBottom({part("invoiceSummaryColumns"), part("invoicePartyColumns"), part("invoiceLines")});
    test::expectTabStaysInColumns(part("invoicePartyColumns"));
    delete screen;

    // Paid through its job: the method row on the left can be tapped, the job link takes the
    // action area on the right.
    job("j1", Json{{"status", "DONE"}, {"price", 120}});
    const QString paid = document("INV-2", "paid", Json{{"job_id", "j1"}, {"job_title", "Door"}});
    // Booked on the job, not on the invoice. The method row must be tappable for such a payment
    // too, or it would be missing from the Tab order checked below.
    payment("p2", QStringLiteral("j1"), std::nullopt, 120, "CASH");
    screen = open(paid);
    ASSERT_TRUE(screen->state().canChangeMethod());
    test::expectFormColumns(part("invoiceSummaryColumns"), {part("invoiceMethodRow")},
                            {part("invoiceSummary"), part("invoiceJobLink")});
    test::expectTabStaysInColumns(part("invoiceSummaryColumns"));
    delete screen;

    // One side alone spans the full width, whichever side it is.
    const std::vector<std::pair<Json, const char*>> alone = {
        {Json{{"client_name", "Ann Lee"}}, "invoiceClientCard"},
        {Json{{"client_name", ""}, {"vehicle_info", "Ford Focus"}}, "invoiceVehicleCard"},
    };
    // Goes on after INV-1 and INV-2, so the loop starts with INV-3.
    int n = 2;
    // The vehicle case blanks client_name. Otherwise the name would bring up a client card and the
    // vehicle would no longer stand alone.
    for (const auto& [extra, card] : alone) {
        SCOPED_TRACE(card);
        screen = open(document(QStringLiteral("INV-%1").arg(++n), "draft", extra));
        auto* parties = qobject_cast<TwoColumnFormLayout*>(part("invoicePartyColumns"));
        ASSERT_TRUE(parties);
        // One column, and not two with one of them empty: an empty second column would still take
        // its share of the width.
        ASSERT_EQ(parties->columns().size(), 1);
        ASSERT_TRUE(part(card));
        EXPECT_EQ(part(card)->width(), parties->width());
        delete screen;
    }
}

// The buttons' area reaches down to the information card's bottom once that lies more than 4 px
// below the area's own height: the buttons fill it side by side in equal shares, with the icon
// above the label from 64 px up and the label alone lower down. With less room they stay
// ordinary buttons, the icon beside the label; the stretch follows the room as it changes.
TEST_F(InvoiceDetailTest, TheActionButtonsStretchDownToTheInformationCard) {
    struct Look {
        int room;  // px between the area's own bottom and the information card's bottom
        bool stretched;
        const char* content;
    };
    // The rooms jump up and down on one page, so the buttons have to stretch, shrink and return to
    // normal without being rebuilt. 4 and 5 lie on either side of the 4 px limit. 21 and 22 lie on
    // either side of the 64 px mark: a medium button of 42 px plus 22 is exactly 64.
    const std::vector<Look> looks = {
        {40, true, "icon above"},  {21, true, "label alone"}, {5, true, "label alone"},    {22, true, "icon above"},
        {4, false, "icon beside"}, {0, false, "icon beside"}, {-30, false, "icon beside"}, {60, true, "icon above"},
    };
    // Tells the arrangement from the painted rectangles: no icon, icon above with matching
    // horizontal centres, or icon beside with matching vertical centres, each within 1 px.
    // Anything else gives "?", which matches no expected text.
    const auto content = [](const AppButton* b) {
        const AppButton::ContentRects r = b->contentRects();
        if (r.icon.isEmpty()) return "label alone";
        if (r.icon.bottom() <= r.label.top() && std::abs(r.icon.center().x() - r.label.center().x()) < 1)
            return "icon above";
        if (r.icon.right() <= r.label.left() && std::abs(r.icon.center().y() - r.label.center().y()) < 1)
            return "icon beside";
        return "?";
    };
    // Taken from the size table rather than from the area, which may already be stretched when the
    // page opens.
    const int own = appButtonSizeSpec(ButtonSize::medium).height;
    // Two buttons check the equal shares and the order; a single button checks that one alone
    // fills the whole width.
    const std::vector<std::pair<const char*, QStringList>> documents = {
        {"draft", {"invoiceMarkSent", "invoiceMarkPaid"}},
        {"cancelled", {"invoiceRevertToDraft"}},
    };
    int n = 0;
    for (const auto& [status, names] : documents) {
        SCOPED_TRACE(status);
        InvoiceDetailScreen* screen = open(document(QStringLiteral("INV-%1").arg(++n), status));
        QWidget* info = shownPart(screen, "invoiceInfoCard");
        QWidget* area = shownPart(screen, "invoiceActionArea");
        ASSERT_TRUE(info && area);
        QList<AppButton*> buttons;
        for (const QString& name : names) buttons << qobject_cast<AppButton*>(shownPart(screen, name));
        // A missing button, or one that isn't an AppButton, comes back as null from the cast.
        // Stopping here avoids using it in the loops below.
        ASSERT_FALSE(buttons.contains(nullptr));
        QWidget* top = screen->window();
        // Converts to window coordinates, because y() of widgets under different parents can't be
        // compared.
        const auto topOf = [top](QWidget* w) { return w->mapTo(top, QPoint()).y(); };
        for (const Look& look : looks) {
            SCOPED_TRACE(look.room);
            // Solves for the card height that puts its bottom exactly room px below the area's
            // natural bottom: area top + own + room, less the card's own top. For -30 the card
            // ends above that bottom. The area grows downwards, so its top is a steady reference
            // however far it is stretched at the moment.
            info->setFixedHeight(topOf(area) + own + look.room - topOf(info));
            settle();
            const int height = own + (look.stretched ? look.room : 0);
            EXPECT_EQ(area->height(), height);
            if (look.stretched) {
                EXPECT_EQ(topOf(area) + area->height(), topOf(info) + info->height());
            }
            EXPECT_EQ(buttons.front()->x(), 0);
            // QRect::right() is x + width - 1, so a button that reaches the edge ends at width() -
            // 1.
            EXPECT_EQ(buttons.back()->geometry().right(), area->width() - 1);
            for (int i = 0; i < buttons.size(); ++i) {
                SCOPED_TRACE(names[i].toStdString());
                EXPECT_EQ(buttons[i]->height(), height);
                // An odd width can't be split evenly into whole pixels, so shares may differ by
                // one.
                EXPECT_NEAR(buttons[i]->width(), buttons.front()->width(), 1);
                if (i > 0) {
                    EXPECT_GT(buttons[i]->x(), buttons[i - 1]->geometry().right());
                }
                EXPECT_STREQ(content(buttons[i]), look.content);
            }
        }
        // Narrower than the labels ask for, the shares stay equal.
        window->resize(780, 1000);
        settle();
        for (AppButton* b : buttons) EXPECT_NEAR(b->width(), buttons.front()->width(), 1);
        // Back to the full width, because the next document is measured in the same window.
        window->resize(1300, 1000);
        delete screen;
    }
}

// Each line shows its quantity (at most four decimals, none when whole) with the unit's name in
// the quantity's plural form, the unit price and, only above 0, the tax rate; its amount is
// quantity x unit price.
TEST_F(InvoiceDetailTest, EachLineShowsQuantityUnitPriceTaxAndItsAmount) {
    // One line per formatting rule: 1.5 is padded to "1.5000", a whole 2 has no decimals, and 1
    // takes the singular. A line without a unit shows the bare number. 0.33333 is cut to four
    // decimals for display, while its amount is worked out from the full value, 0.33333 x 3 =
    // 0.99999, shown as 1.
    const struct {
        double quantity;
        const char* unit;
        double price;
        double tax;
        const char* quantityPart;
        double amount;
    } cases[] = {
        {1.5, "hrs", 40, 0, "1.5000 Hours", 60}, {2, "pcs", 12.5, 20, "2 Pieces", 25}, {1, "pcs", 9, 0, "1 Piece", 9},
        {1, "m2", 30, 0, "1 Square metre", 30},  {0.33333, "", 3, 7, "0.3333", 1},     {2.25, "", 4, 0, "2.2500", 9},
    };
    Json lines = Json::array();
    int n = 0;
    // The ids are numbered because the lines share one description. The amounts are computed here
    // just as the page expects them, without tax.
    for (const auto& c : cases)
        lines.push_back(Json{{"id", "l" + std::to_string(++n)},
                             {"description", "Blank key"},
                             {"quantity", c.quantity},
                             {"unit", c.unit},
                             {"unit_price", c.price},
                             {"tax_rate", c.tax},
                             {"amount", c.quantity * c.price},
                             {"line_total", c.quantity * c.price}});
    InvoiceDetailScreen* screen = open(document("INV-L", "draft", Json{{"line_items", lines}}));
    const QList<AppText*> details = shownPart(screen, "invoiceLines")->findChildren<AppText*>("invoiceLineDetail");
    const QList<AppText*> totals = shownPart(screen, "invoiceLines")->findChildren<AppText*>("invoiceLineTotal");
    ASSERT_EQ(details.size(), qsizetype(std::size(cases)));
    ASSERT_EQ(totals.size(), qsizetype(std::size(cases)));
    const SettingsService& settings = SettingsService::instance();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.quantityPart);
        const QStringList parts = details[i]->text().split(QStringLiteral("  •  "));
        // The tax part exists for a rate above 0 alone. The fatal check guards the indexed access
        // below and prints the whole text when the number of parts is off.
        ASSERT_EQ(parts.size(), c.tax > 0 ? 3 : 2) << details[i]->text().toStdString();
        EXPECT_EQ(parts[0], QString::fromUtf8(c.quantityPart));
        EXPECT_EQ(parts[1], screen->state().formatAmount(c.price));
        if (c.tax > 0) {
            EXPECT_EQ(parts[2], settings.formatTaxRate(c.tax));
        }
        EXPECT_EQ(totals[i]->text(), screen->state().formatAmount(c.amount));
    }
}

// Even an unknown id has to end the loading state, since open() waits for that. With no document
// the menu is empty, so no action can be started on nothing.
TEST_F(InvoiceDetailTest, AMissingDocumentShowsNotFound) {
    InvoiceDetailScreen* screen = open("nope");
    EXPECT_FALSE(screen->state().document());
    EXPECT_TRUE(screen->notFoundText()->isVisible());
    EXPECT_TRUE(screen->menuKeys().isEmpty());
    delete screen;
}

// Opened with the mark-paid request, the page starts marking paid once, however often it
// reloads; the history section shows what the actions wrote.
TEST_F(InvoiceDetailTest, OpenedToMarkPaidStartsOnceAndShowsItsHistory) {
    const QString id = document("INV-1", "sent");
    method = std::nullopt;  // the method sheet is closed without a choice
    InvoiceDetailScreen* screen = open(id, true);
    // The automatic start runs after loading and may still be pending when open() returns, so the
    // test waits for the first method sheet.
    EXPECT_TRUE(test::waitUntil([&] { return choices.size() == 1; }));
    // A second load would start marking paid again if the request were tied to loading and not
    // remembered as used. The closed sheet left the status at sent, so nothing else would stop a
    // repeat.
    await(screen->state().loadInvoice(true));
    settle();
    EXPECT_EQ(choices.size(), 1);
    EXPECT_TRUE(screen->state().markPaidStarted());
    EXPECT_EQ(stored(id).status, "sent");

    method = QStringLiteral("CASH");
    // Using up the automatic start must not block the ordinary action: the same page can still be
    // marked paid by hand.
    runAction(screen, screen->state().markPaid());
    // The history section refreshes on its own after the write, so its front entry, the newest,
    // may arrive later than the status.
    EXPECT_TRUE(test::waitUntil([&] {
        return !screen->history()->entries().isEmpty() &&
               screen->history()->entries().front().type == QLatin1String("status_change");
    }));
    delete screen;
}

// Each kind is titled from the row's details column, a note entry from its note.
TEST_F(InvoiceDetailTest, HistoryTitlesFollowEachKind) {
    const QString id = document("INV-1", "sent");
    struct Case {
        const char* type;
        const char* note;
        const char* details;
        QString title;
    };
    // The text "see details" is a decoy that would appear in the title if the note were used for
    // these kinds. Payment joins the amount of 40 and the tip of 2 with a dot. For a note entry
    // the text is trimmed first, then known codes are translated, free text is kept, and a blank
    // one falls back to the general word for notes.
    const std::vector<Case> cases = {
        {"payment", "see details", R"({"amount":40,"method":"CARD","tip":2})",
         translateArgs("jobs.history_payment", {formatMoney(40), paymentMethodLabel("CARD")}) + " · " +
             translateArgs("payments.tip_is", {formatMoney(2)})},
        {"number_reassigned", "see details", R"({"old_no":"INV-0007","new_no":"INV-0009"})",
         translate("invoices.history_number_reassigned") + ": INV-0007 → INV-0009"},
        {"invoice_deleted", "see details", R"({"old_no":"INV-0003"})",
         translate("invoices.history_invoice_deleted") + ": INV-0003"},
        {"note", " stock_deduct_failed ", nullptr, translate("pos.history_stock_deduct_failed")},
        {"note", "payment_row_failed", nullptr, translate("pos.history_payment_row_failed")},
        {"note", " Called the customer ", nullptr, "Called the customer"},
        {"note", "  ", nullptr, translate("common.notes")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The day is n + 10, so the seven rows run from 10 to 16 March in the order of the table.
        // Distinct, rising dates are what make the expected order of titles certain.
        exec("INSERT INTO invoice_history (id, invoice_id, user_id, type, note, details, created_at) VALUES (?, ?, ?, "
             "?, ?, ?, ?)",
             {QStringLiteral("h%1").arg(n), id, userId, QString::fromLatin1(c.type), QString::fromLatin1(c.note),
              c.details ? SqlValue(QString::fromLatin1(c.details)) : SqlValue(),
              QStringLiteral("2026-03-%1T10:00:00").arg(n + 10)});
        ++n;
    }
    db->notifyTablesUpdated({QStringLiteral("invoice_history")});
    InvoiceDetailScreen* screen = open(id);
    // At least as many, not exactly: other entries of the document may be listed too.
    ASSERT_TRUE(test::waitUntil([&] { return screen->history()->entries().size() >= int(cases.size()); }));
    QStringList titles;
    for (const HistoryEntry& e : screen->history()->entries()) {
        HistoryEntryTile tile(e, invoiceHistoryStyles(), {}, false);
        // The entries arrive with the newest at the front. Prepending turns them round into the
        // order in which the cases were written.
        titles.prepend(tile.title());  // newest first
    }
    QStringList expected;
    for (const Case& c : cases) expected << c.title;
    EXPECT_EQ(titles.mid(titles.size() - expected.size()), expected);
    delete screen;
}

// A document without a job refunded line by line: the first credit note leaves it paid with an
// "updated" row, the second completes it; no stock sheet, no payment row changes.
TEST_F(InvoiceDetailTest, ADocumentRefundedInTwoCreditNotes) {
    // Two lines of 60 make 120 and have separate ids, so that each can be refunded on its own.
    Json two = Json::array({Json{{"id", "a"},
                                 {"description", "Lock"},
                                 {"quantity", 1},
                                 {"unit_price", 60},
                                 {"amount", 60},
                                 {"line_total", 60}},
                            Json{{"id", "b"},
                                 {"description", "Key"},
                                 {"quantity", 1},
                                 {"unit_price", 60},
                                 {"amount", 60},
                                 {"line_total", 60}}});
    const QString id = document("INV-1", "paid", Json{{"line_items", two}, {"total", 120.0}, {"subtotal", 120.0}});
    // Tied to the invoice and to no job. The check at the end expects this row unchanged even
    // after the full refund, for here the credit notes alone carry the refund.
    payment("p1", std::nullopt, id, 120, "CASH");
    InvoiceDetailScreen* screen = open(id);
    answers = {true};
    refundLines = linesOf({{"a", 1}}, 60);
    runAction(screen, screen->state().onAction("refund"));
    EXPECT_EQ(stored(id).status, "paid");
    EXPECT_EQ(liveCreditNotes(id), 1);
    EXPECT_TRUE(restockOffered.isEmpty());
    // This lookup is unambiguous just as long as there is one credit note, so it has to come
    // before the second refund.
    const QString first = firstCell("SELECT invoice_no FROM invoices WHERE credit_note_of = ?", {id});
    EXPECT_EQ(toasts.last(), "ok:" + translateArgs("invoices.credit_note_created", {first}));
    // firstCell() reads the top row, and the descending order puts the latest entry there. Its
    // note is the number of the credit note.
    EXPECT_EQ(
        firstCell("SELECT type || ':' || note FROM invoice_history WHERE invoice_id = ? ORDER BY rowid DESC", {id}),
        "updated:" + first);
    // A credit note carries its total with a minus sign: one line of 60 refunded gives -60.
    EXPECT_EQ(
        firstCell("SELECT total FROM invoices WHERE id = (SELECT id FROM invoices WHERE credit_note_of = ?)", {id})
            .toDouble(),
        -60);
    // Null, not an empty map: without a job no stock question was asked, so there is no answer to
    // keep.
    EXPECT_EQ(firstCell("SELECT refund_restock IS NULL FROM invoices WHERE credit_note_of = ?", {id}), "1");
    EXPECT_FALSE(screen->state().fullyRefunded());

    answers = {true};
    // Line "a" is already used up by the first credit note. With "b" nothing is left to refund,
    // which is what moves the document from paid to refunded.
    refundLines = linesOf({{"b", 1}}, 60);
    runAction(screen, screen->state().onAction("refund"));
    EXPECT_EQ(stored(id).status, "refunded");
    EXPECT_EQ(liveCreditNotes(id), 2);
    EXPECT_EQ(historyTypes(id).last(), "status_change:paid>refunded");
    EXPECT_EQ(paymentRows("invoice_id = ?", {id}), QStringList{"120.00 CASH confirmed "});
    EXPECT_EQ(screen->menuKeys().join(','), "preview");
    delete screen;
}

// A DONE job refunded in full with its stock, then undone: job figures, used items, stock,
// payments and the document come back, the credit note goes, and the stand-in agrees.
TEST_F(InvoiceDetailTest, AJobRefundWithStockAndItsUndo) {
    // The 5 are what is left after the job took its 2, as deducted_amounts below records.
    // Returning both gives 7 and undoing the return gives 5 again.
    item("s1", 5);
    job("j1", Json{{"status", "DONE"},
                   {"price", 100.0},
                   {"cost", 2.0},
                   {"payment_method", "CARD"},
                   {"used_items",
                    Json::array({Json{
                        {"id", "s1"}, {"name", "Blank"}, {"quantity", 2}, {"cost_per_item", 1.0}, {"price", 50.0}}})},
                   {"deducted_amounts", Json::array({Json{{"id", "s1"}, {"qty", 2}}})}});
    // A card payment with a provider set. It is what makes the refund sheet show a notice, checked
    // below through the recorded note.
    payment("p1", QString("j1"), std::nullopt, 100, "CARD", "confirmed", "sumup");
    const QString id = document("INV-1", "paid",
                                Json{{"job_id", "j1"},
                                     {"payment_method", "CARD"},
                                     {"total", 100.0},
                                     {"subtotal", 100.0},
                                     {"line_items", oneLine("Blank", 2, 50)}});
    InvoiceDetailScreen* screen = open(id);
    answers = {true};
    refundLines = linesOf({{"l1", 2}}, 50);
    restockAnswer = QMap<QString, qint64>{{"s1", 2}};
    refundMethod = QStringLiteral("CARD");
    runAction(screen, screen->state().onAction("refund"));
    ASSERT_EQ(liveCreditNotes(id), 1);
    EXPECT_EQ(restockOffered, QStringList{"s1=2"});
    ASSERT_EQ(methodAsked.size(), 1);
    EXPECT_TRUE(methodAsked[0].startsWith("CARD|"));
    EXPECT_FALSE(methodAsked[0].endsWith('|'));  // the card-reader part is named
    const Job refunded = *await(jobs->getJob("j1"));
    // The job's price gives up what was refunded: 100 - 100 = 0, with 100 moved to refundedAmount.
    // The undo must reverse exactly this shift.
    EXPECT_DOUBLE_EQ(refunded.price, 0);
    EXPECT_DOUBLE_EQ(refunded.refundedAmount, 100);
    EXPECT_TRUE(refunded.refundedAt);
    EXPECT_TRUE(refunded.usedItems.isEmpty());
    EXPECT_EQ(stock("s1"), 7);
    // The existing payment changes its status and gets a note; no second, negative payment is
    // added. The exact list would show an extra row.
    EXPECT_EQ(paymentRows("job_id = 'j1'", {}), QStringList{"100.00 CARD refunded refunded_with_job"});
    EXPECT_EQ(stored(id).status, "refunded");
    const QString creditId = firstCell("SELECT id FROM invoices WHERE credit_note_of = ?", {id});
    // The credit note keeps which items went back and how many. That record outlives the page, so
    // an undo from a newly opened page can know that 2 pieces have to leave the stock again.
    EXPECT_EQ(InvoiceRepo::fromRow(stored(creditId)).refundRestock, (QMap<QString, qint64>{{"s1", 2}}));
    delete screen;

    // The undo, from the credit note's page.
    screen = open(creditId);
    EXPECT_EQ(screen->menuKeys().join(','), "preview,undo_refund");
    undoFromPage(screen);
    const Job back = *await(jobs->getJob("j1"));
    EXPECT_DOUBLE_EQ(back.price, 100);
    EXPECT_DOUBLE_EQ(back.refundedAmount, 0);
    EXPECT_FALSE(back.refundedAt);
    ASSERT_EQ(back.usedItems.size(), 1);
    EXPECT_EQ(back.usedItems[0].quantity, 2);
    EXPECT_EQ(stock("s1"), 5);
    // The payment is confirmed again but doesn't return to its first state entirely: the note now
    // says that a refund was undone.
    EXPECT_EQ(paymentRows("job_id = 'j1'", {}), QStringList{"100.00 CARD confirmed refund_undone"});
    EXPECT_EQ(stored(id).status, "paid");
    EXPECT_EQ(liveCreditNotes(id), 0);
    delete screen;

    drain();
    EXPECT_TRUE(queue().empty());
    const std::optional<Json> remoteJob = serverRow("jobs", "j1");
    ASSERT_TRUE(remoteJob);
    EXPECT_DOUBLE_EQ((*remoteJob)["price"].get<double>(), 100);
    EXPECT_EQ((*serverRow("invoices", id))["status"], "paid");
    // Either outcome is fine: the credit note never reached the server, or it arrived there and is
    // marked as deleted.
    const std::optional<Json> remoteCredit = serverRow("invoices", creditId);
    EXPECT_TRUE(!remoteCredit || !(*remoteCredit)["deleted_at"].is_null());
    EXPECT_EQ((*serverRow("inventory", "s1"))["quantity"].get<qint64>(), 5);
}

// Undoing the last live credit note takes back all the job has refunded, rounding cent
// included; a cancelled credit note of the same document does not count as another refund.
TEST_F(InvoiceDetailTest, UndoingTheLastLiveCreditNoteTakesBackTheWholeRefund) {
    // The job has refunded 33.34, whereas the credit note below amounts to 33.33. Adding back just
    // the note's amount would leave one cent behind as refunded.
    job("j1", Json{{"status", "DONE"},
                   {"price", 0.0},
                   {"refunded_amount", 33.34},
                   {"refunded_at", "2026-03-20T10:00:00.000000Z"}});
    const QString id = document("INV-1", "refunded",
                                Json{{"job_id", "j1"}, {"total", 33.34}, {"line_items", oneLine("Lock", 1, 33.34)}});
    // Quantity and total are negative, as on a credit note the page writes itself. The function
    // returns the id, so its result can be opened directly.
    auto creditNote = [&](const QString& number, const char* status) {
        Json v = values(number, QString::fromLatin1(status), "credit_note");
        v["credit_note_of"] = id.toStdString();
        v["total"] = -33.33;
        v["line_items"] = oneLine("Lock", -1, 33.33);
        return create(v);
    };
    // If this cancelled note counted, CN-2 would not be the last one. The undo would then take
    // back 33.33 and leave 0.01 refunded on the job.
    creditNote("CN-1", "cancelled");
    InvoiceDetailScreen* screen = open(creditNote("CN-2", "paid"));
    undoFromPage(screen);
    const Job back = *await(jobs->getJob("j1"));
    EXPECT_DOUBLE_EQ(back.price, 33.34);
    EXPECT_DOUBLE_EQ(back.refundedAmount, 0);
    EXPECT_FALSE(back.refundedAt);
    EXPECT_EQ(stored(id).status, "paid");
    delete screen;
}

// A refund that fails after its credit note was written takes everything back: a second
// refund then finds the job, stock, payments and document as they were.
TEST_F(InvoiceDetailTest, AFailedRefundLeavesNothingHalfWritten) {
    for (const char* step : {"payments", "history", "document"}) {
        SCOPED_TRACE(step);
        // The step name doubles as the suffix of the ids, so each round has its own job, item,
        // payment and document in the shared database.
        const QString suffix = QString::fromLatin1(step);
        item("s-" + suffix, 5);
        job("j-" + suffix,
            Json{{"status", "DONE"},
                 {"price", 100.0},
                 {"used_items", Json::array({Json{{"id", ("s-" + suffix).toStdString()},
                                                  {"name", "Blank"},
                                                  {"quantity", 2},
                                                  {"cost_per_item", 1.0},
                                                  {"price", 50.0}}})},
                 {"deducted_amounts", Json::array({Json{{"id", ("s-" + suffix).toStdString()}, {"qty", 2}}})}});
        payment("p-" + suffix, "j-" + suffix, std::nullopt, 100, "CASH");
        const QString id = document(
            "INV-" + suffix, "paid",
            Json{{"job_id", ("j-" + suffix).toStdString()}, {"total", 100.0}, {"line_items", oneLine("Blank", 2, 50)}});
        InvoiceDetailScreen* screen = open(id);
        toasts.clear();
        answers = {true};
        refundLines = linesOf({{"l1", 2}}, 50);
        restockAnswer = QMap<QString, qint64>{{"s-" + suffix, 2}};
        // Set just before the action. By the time the named step is reached the credit note exists
        // already, so there is something to take back.
        failAt = suffix;
        runAction(screen, screen->state().onAction("refund"));
        EXPECT_EQ(toasts.last(), "error:" + translate("common.error"));
        EXPECT_EQ(liveCreditNotes(id), 0);
        EXPECT_EQ(stored(id).status, "paid");
        const Job kept = *await(jobs->getJob("j-" + suffix));
        EXPECT_DOUBLE_EQ(kept.price, 100);
        EXPECT_DOUBLE_EQ(kept.refundedAmount, 0);
        EXPECT_FALSE(kept.refundedAt);
        EXPECT_EQ(kept.usedItems.size(), 1);
        EXPECT_EQ(stock("s-" + suffix), 5);
        // Compares the third word alone, the status. The note may differ between the rounds,
        // because a payment that was changed and taken back gets one while an untouched payment
        // does not.
        EXPECT_EQ(paymentRows("job_id = ?", {"j-" + suffix}).value(0).section(' ', 2, 2), "confirmed");

        failAt.clear();
        // The failed attempt used up its reply, so the question needs a new one. The line and
        // stock replies are read without being consumed and still stand.
        answers = {true};
        runAction(screen, screen->state().onAction("refund"));
        EXPECT_EQ(liveCreditNotes(id), 1);
        EXPECT_EQ(stored(id).status, "refunded");
        // 100 and not 200, and below 7 and not 9: the figures show that the first attempt left
        // nothing on which the second could pile up.
        EXPECT_DOUBLE_EQ(await(jobs->getJob("j-" + suffix))->refundedAmount, 100);
        EXPECT_EQ(stock("s-" + suffix), 7);
        delete screen;
    }
}

// The job's payments are settled one by one; when the second cannot be written, the first is
// taken back with the rest of the refund.
TEST_F(InvoiceDetailTest, ARefundFailingBetweenTwoPaymentsConfirmsBothAgain) {
    job("j1", Json{{"status", "DONE"}, {"price", 100.0}});
    payment("p1", QString("j1"), std::nullopt, 40, "CASH");
    payment("p2", QString("j1"), std::nullopt, 60, "CASH");
    // The trigger refuses to mark a payment as refunded once another payment of the same job has
    // that status. The first update therefore goes through and the second fails, which puts the
    // error between the two writes, where no checkpoint could be named.
    exec("CREATE TRIGGER refuse_second BEFORE UPDATE OF status ON job_payments WHEN NEW.status = 'refunded' AND "
         "EXISTS (SELECT 1 FROM job_payments WHERE job_id = NEW.job_id AND id <> NEW.id AND status = 'refunded') "
         "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    const QString id = document("INV-1", "paid", Json{{"job_id", "j1"}, {"total", 100.0}});
    InvoiceDetailScreen* screen = open(id);
    answers = {true};
    refundLines = linesOf({{"l1", 2}}, 50);
    runAction(screen, screen->state().onAction("refund"));
    EXPECT_EQ(toasts.last(), "error:" + translate("common.error"));
    EXPECT_EQ(liveCreditNotes(id), 0);
    EXPECT_EQ(stored(id).status, "paid");
    EXPECT_DOUBLE_EQ(await(jobs->getJob("j1"))->refundedAmount, 0);
    // The notes tell the two apart: the first payment was written and then confirmed again, hence
    // refund_undone, while the second was refused and keeps its empty note.
    EXPECT_EQ(paymentRows("job_id = 'j1'", {}),
              (QStringList{"40.00 CASH confirmed refund_undone", "60.00 CASH confirmed "}));
    delete screen;
}

// Refusals and cancelled sheets write nothing.
TEST_F(InvoiceDetailTest, RefundRefusalsAndCancelledSheetsWriteNothing) {
    item("s1", 5);
    job("j1", Json{{"status", "ACTIVE"}, {"price", 100.0}});
    const QString notDone = document("INV-1", "paid", Json{{"job_id", "j1"}});
    InvoiceDetailScreen* screen = open(notDone);
    answers = {true};
    runAction(screen, screen->state().onAction("refund"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, translate("invoices.refund_job_not_done"));
    // Answering yes leads to the job, which has to be finished before the refund can be made. The
    // lines sheet was not opened on the way.
    EXPECT_EQ(went, QStringList{"/jobs/j1"});
    EXPECT_EQ(lineSheets, 0);
    delete screen;

    job("j2", Json{{"status", "DONE"},
                   {"price", 120.0},
                   {"used_items",
                    Json::array({Json{
                        {"id", "s1"}, {"name", "Blank"}, {"quantity", 2}, {"cost_per_item", 1.0}, {"price", 60.0}}})}});
    const QString done = document("INV-2", "paid", Json{{"job_id", "j2"}});
    refundLines = linesOf({{"l1", 2}}, 60);
    struct Case {
        const char* name;
        bool confirm;
        std::optional<QVariantMap> lines;
        std::optional<QMap<QString, qint64>> restock;
        std::optional<QString> method;
    };
    // Each case gets one stage further before it stops: the question, the lines sheet, an empty
    // choice of lines, the stock sheet, the method sheet. Replies before the stopping point are
    // valid, so the named one is what ends the refund. The last case matters for order: the stock
    // reply is in, yet no stock may move until the method is known.
    const std::vector<Case> cases = {
        {"eligibility declined", false, linesOf({{"l1", 2}}, 60), QMap<QString, qint64>{}, "CASH"},
        {"lines sheet closed", true, std::nullopt, QMap<QString, qint64>{}, "CASH"},
        {"no lines chosen", true, QVariantMap{{"lines", QVariantList{}}}, QMap<QString, qint64>{}, "CASH"},
        {"restock sheet cancelled", true, linesOf({{"l1", 2}}, 60), std::nullopt, "CASH"},
        {"method sheet cancelled", true, linesOf({{"l1", 2}}, 60), QMap<QString, qint64>{{"s1", 2}}, std::nullopt},
    };
    screen = open(done);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers = {c.confirm};
        refundLines = c.lines;
        restockAnswer = c.restock;
        refundMethod = c.method;
        runAction(screen, screen->state().onAction("refund"));
        EXPECT_EQ(liveCreditNotes(done), 0);
        EXPECT_EQ(stored(done).status, "paid");
        // Checked after each case on the same job, so a write by an earlier case would carry on
        // into the following ones.
        EXPECT_DOUBLE_EQ(await(jobs->getJob("j2"))->price, 120);
        EXPECT_EQ(stock("s1"), 5);
    }
    delete screen;

    // A refunded document is told so and not refunded again.
    const QString gone = document("INV-3", "paid");
    // Set by SQL after creation, which gives a refunded document without a credit note. The
    // refusal must then follow from the status alone.
    exec("UPDATE invoices SET status = 'refunded' WHERE id = ?", {gone});
    screen = open(gone);
    toasts.clear();
    // Called directly because a refunded document doesn't have the refund entry in its menu.
    runAction(screen, screen->state().refund());
    EXPECT_EQ(toasts, QStringList{"error:" + translate("invoices.refund_already")});
    delete screen;
}

// The two refund sheets.
TEST_F(InvoiceDetailTest, RefundSheetsChooseMethodsAndQuantities) {
    struct MethodCase {
        const char* initial;
        const char* selected;
    };
    // The preselection ignores case, and an empty or unknown method falls back to CASH. Selecting
    // TRANSFER afterwards checks that confirm() reports the current choice and not the one the
    // sheet started with.
    for (const MethodCase& c :
         std::vector<MethodCase>{{"card", "CARD"}, {"", "CASH"}, {"cheque", "CASH"}, {"TRANSFER", "TRANSFER"}}) {
        SCOPED_TRACE(c.initial);
        std::optional<QString> result;
        RefundMethodSheet sheet(QString::fromLatin1(c.initial), {}, [&](std::optional<QString> m) { result = m; });
        EXPECT_EQ(sheet.selectedMethod(), QString::fromLatin1(c.selected));
        EXPECT_FALSE(sheet.findChild<QWidget*>("refundMethodNotice"));
        sheet.select("TRANSFER");
        sheet.confirm();
        EXPECT_EQ(result, QString("TRANSFER"));
    }
    // Built to look at the notice alone. It is not confirmed, so the empty callback isn't needed.
    RefundMethodSheet noted("CASH", "30.00 by card", {});
    EXPECT_TRUE(noted.findChild<QWidget*>("refundMethodNotice"));

    auto used = [](const char* id, qint64 quantity) {
        JobUsedItem item;
        item.id = QString::fromLatin1(id);
        item.name = QStringLiteral("Item ") + id;
        item.quantity = quantity;
        return item;
    };
    // Four lines, two of them unusable: one without an id and one with a quantity of 0. That
    // leaves a and c to be offered.
    const QList<JobUsedItem> lines = {used("a", 2), used("", 3), used("b", 0), used("c", 1)};
    std::optional<RefundLinesResult> answer;
    bool closed = false;
    // The stock variant starts with nothing selected and may be confirmed like that, since
    // returning no item is a valid answer. Its label says so.
    RefundLinesSheet restock(lines, RefundLinesOptions::restock(), [&](std::optional<RefundLinesResult> r) {
        closed = true;
        answer = r;
    });
    ASSERT_EQ(restock.offered().size(), 2);  // no id, or nothing to give back: not listed
    EXPECT_TRUE(restock.selection().isEmpty());
    EXPECT_TRUE(restock.confirmEnabled());
    EXPECT_EQ(restock.confirmLabel(), translate("jobs.refund_restock_none"));
    restock.toggle("a");
    // Toggling on selects the full quantity of the line, here 2, and not 1.
    EXPECT_EQ(restock.selection().value("a"), 2);
    restock.setQuantity("a", 3);  // plus at the top stays
    EXPECT_EQ(restock.selection().value("a"), 2);
    restock.setQuantity("a", 1);
    restock.setQuantity("a", 0);  // minus from 1 unselects
    EXPECT_FALSE(restock.selection().contains("a"));
    restock.confirm();
    // Both parts are needed: the callback also runs with nullopt for a cancelled sheet, and an
    // empty selection that was confirmed must not look like that.
    ASSERT_TRUE(closed && answer);
    EXPECT_TRUE(answer->quantities.isEmpty());
    EXPECT_FALSE(answer->reason);

    closed = false;
    // The counter sale variant is the opposite: everything is selected at the start, and at least
    // one line has to stay chosen before it can be confirmed.
    RefundLinesSheet counter(lines, RefundLinesOptions::counterSale(), [&](std::optional<RefundLinesResult> r) {
        closed = true;
        answer = r;
    });
    EXPECT_EQ(counter.selection(), (QMap<QString, qint64>{{"a", 2}, {"c", 1}}));
    counter.toggle("a");
    counter.toggle("c");
    EXPECT_FALSE(counter.confirmEnabled());
    EXPECT_EQ(counter.confirmLabel(), translate("pos.refund_lines_title"));
    counter.confirm();
    // confirm() checks the rule itself, so calling it while the button is disabled must not reach
    // the callback.
    EXPECT_FALSE(closed);
    counter.toggle("c");
    // The reason is trimmed before it is handed back, so the surrounding spaces are gone from the
    // answer.
    counter.setReasonForTest("  broken  ");
    counter.confirm();
    ASSERT_TRUE(closed && answer);
    EXPECT_EQ(answer->quantities, (QMap<QString, qint64>{{"c", 1}}));
    EXPECT_EQ(answer->reason, QString("broken"));
}

TEST(InvoiceDetailRules, ReturnableQuantitiesSpendEachIdOverItsLines) {
    auto line = [](const char* id, double quantity) {
        InvoiceLineItem l;
        l.id = QString::fromLatin1(id);
        l.quantity = quantity;
        return l;
    };
    using Q = QMap<QString, qint64>;
    struct Case {
        const char* name;
        Q chosen;
        QList<InvoiceLineItem> lines;
        Q returned;
        Q result;
        bool covers;
    };
    // What can be returned is the rounded line quantity minus what went back before, added up per
    // id. 2.6 rounds to 3, less 1 leaves 2, so 5 chosen gives 2. Two lines with the same id offer
    // 2 + 2 = 4 together; with 2 returned before, a choice of 3 is cut to 2. A line of 0 has
    // nothing to return and therefore can't prevent full coverage.
    const std::vector<Case> cases = {
        {"rounded quantity capped by the rest", {{"a", 5}}, {line("a", 2.6)}, {{"a", 1}}, {{"a", 2}}, true},
        {"nothing chosen", {{"a", 0}}, {line("a", 2)}, {}, {}, false},
        {"negative chosen", {{"a", -3}}, {line("a", 2)}, {}, {}, false},
        {"two lines, one each",
         {{"a", 1}, {"b", 1}},
         {line("a", 2), line("b", 1)},
         {{"a", 1}},
         {{"a", 1}, {"b", 1}},
         true},
        {"two lines, first only", {{"a", 1}}, {line("a", 2), line("b", 1)}, {{"a", 1}}, {{"a", 1}}, false},
        {"same id twice gives what was chosen", {{"x", 2}}, {line("x", 2), line("x", 2)}, {}, {{"x", 2}}, false},
        {"same id twice, all of it", {{"x", 9}}, {line("x", 2), line("x", 2)}, {}, {{"x", 4}}, true},
        {"same id, one line returned before", {{"x", 3}}, {line("x", 2), line("x", 2)}, {{"x", 2}}, {{"x", 2}}, true},
        {"zero lines skipped", {{"z", 1}}, {line("z", 0)}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(returnableQuantities(c.chosen, c.lines, c.returned), c.result);
        // Asked with the same input as the quantities, because the two must agree: coverage is
        // true when nothing returnable remains after this choice. That is why one piece of "a"
        // without "b" is no full cover.
        EXPECT_EQ(refundSelectionCoversAllLines(c.chosen, c.lines, c.returned), c.covers);
    }
}

// The action area takes the room beside it only past 4 px, and keeps its height through drift
// of a pixel or less.
TEST(InvoiceDetailRules, TheActionAreaTakesOnlyRealRoom) {
    // The gap is the height available down to the card's bottom, natural is the buttons' own
    // height, and current is the stretched height in use, if there is one. A result without a
    // value means natural height.
    struct Case {
        double gap, natural;
        std::optional<double> current, height;
    };
    // 46 - 42 is exactly 4 and doesn't stretch, 46.5 does. A natural height of 0 gives no stretch
    // whatever the gap. From 99 to 100 the drift is 1 and the height stays, while from 98.9 it is
    // 1.1 and the new height is taken. With a gap of 30 the room is gone, so even a current 80 is
    // dropped.
    const std::vector<Case> cases = {
        {46, 42, std::nullopt, std::nullopt},
        {46.5, 42, std::nullopt, 46.5},
        {100, 0, std::nullopt, std::nullopt},
        {100, 42, 99, 99},
        {100, 42, 98.9, 100},
        {30, 42, 80, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(stretchedActionHeight(c.gap, c.natural, c.current), c.height);
    }
}

TEST(InvoiceDetailRules, HistoryNotesAndValues) {
    const QString field = translate("invoices.field_total");
    struct Case {
        std::optional<QString> note;
        QString shown;
    };
    // A note can be plain text, a translation key, or JSON with a key and named arguments. In the
    // long case the field name is itself a key and is translated inside the sentence, and the
    // details follow on a new line with their field name translated too. Text that looks like JSON
    // but can't be parsed is shown as it was stored.
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {"  plain text  ", "plain text"},
        {"invoices.sent", translate("invoices.sent")},
        {R"({"key": "invoices.credit_note_of"})", translate("invoices.credit_note_of")},
        {R"({"key": "invoices.history_fields_updated", "namedArgs": {"fields": "invoices.field_total", "details": "invoices.field_total: 10 → 12"}})",
         translate("invoices.history_fields_updated", {{"fields", field}}) + "\n" + field + ": 10 → 12"},
        {R"({"key": broken)", R"({"key": broken)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.value_or("<none>").toStdString());
        EXPECT_EQ(invoiceHistoryNoteText(c.note), c.shown);
    }
    // An empty value and the word null both show as a dash, so a history line doesn't end in a
    // gap.
    EXPECT_EQ(invoiceHistoryValueText("total", ""), "-");
    EXPECT_EQ(invoiceHistoryValueText("total", "null"), "-");
    // The status is matched without regard to case, as the capitals show.
    EXPECT_EQ(invoiceHistoryValueText("status", "PAID"), translate("invoices.status_paid"));
    EXPECT_EQ(invoiceHistoryValueText("flag", "true"), translate("common.yes"));
    EXPECT_EQ(invoiceHistoryValueText("unit", "hrs"), translate("invoices.unit_hrs"));
    // An unknown value of a field that has translations comes back unchanged and not as a missing
    // key. Free-text fields such as notes are passed through in the same way.
    EXPECT_EQ(invoiceHistoryValueText("discount_type", "odd"), "odd");
    EXPECT_EQ(invoiceHistoryValueText("notes", "x"), "x");
}

}  // namespace
}  // namespace qw
