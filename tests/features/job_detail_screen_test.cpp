// The job detail screen offscreen over the real jobs table and the in-process stand-in: what
// each kind of job shows, its money figures, the status buttons with their refusals, the
// invoice arriving from another device, edit on open and a job deleted elsewhere.
#include "core/translations.h"
#include "data/queries/job_payments_dao.h"
#include "features/framework/deleted_record_guard.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/job_quote.h"
#include "features/jobs/job_detail_hooks.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_detail_section_card.h"
#include "features/jobs/job_detail_tiles.h"
#include "features/jobs/job_money.h"
#include "features/jobs/job_signature_card.h"
#include "features/jobs/job_status_progress.h"
#include "features/payment_collection/collect_button.h"
#include "job_repo_fixture.h"
#include "settings/settings_service.h"
#include "support/wait_until.h"
#include "ui/amount_mask.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/display/amount_hiding_curtain.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/record_number.h"
#include "ui/history/history_tile.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/signature_pad.h"
#include "ui/style/job_detail_style.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QCoroTimer>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace qw::jobtest {
namespace {

// Fixture for the screen tests. A test stores its rows through the inherited helpers, calls open()
// to load a screen whose callbacks write into the lists below, then drives the screen and compares
// those lists with what it expects. The callbacks capture the fixture itself, so a screen has to
// be gone before the fixture is; TearDown sees to that by destroying the window that owns the
// screens. Answers such as confirmAnswer, padGives and madeInvoice are read when the callback
// runs, so a test may change them after open().
class JobDetailTest : public JobRepoTest {
protected:
    void SetUp() override {
        // The base goes first because open() dereferences the repo it provides. The theme service
        // and the motion source are shared by the whole process, so both are put into a known
        // state here instead of trusting the test that ran before.
        JobRepoTest::SetUp();
        ThemeService::resetInstance();
        Motion::setReducedSource([] { return true; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1300, 1000);
        new QVBoxLayout(window.get());
        // Sheets are shown through the overlay root. Installing it in this window lets a test find
        // an open sheet among the window's children.
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    void TearDown() override {
        // The window goes first and takes its screens along while the clock, the repo and the
        // database they use still exist. Deferred deletes are flushed next, then the clock goes,
        // and the base is torn down last, the reverse of SetUp.
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        // The reduced motion source is static, so an empty one is put back; otherwise the lambda
        // from SetUp would stay in force for later tests.
        Motion::setReducedSource({});
        JobRepoTest::TearDown();
    }

    // Returns a screen that has finished loading, whether or not the job was found. The window
    // owns it, and repeated calls put several screens into the same window, so tests that loop
    // mostly delete theirs before the next one. The lists are not cleared here: entries of earlier
    // screens stay until the test clears them.
    JobDetailScreen* open(const QString& id, bool editOnOpen = false) {
        JobDetailDeps deps;
        deps.repo = *repo;
        deps.todos = TodoRepo(repo->deps());
        deps.go = [this](const QString& location) { went << location; };
        deps.edit = [this](QString jobId) -> QCoro::Task<void> {
            edits << jobId;
            co_return;
        };
        deps.editOnOpen = editOnOpen;
        deps.createInvoice = [this](QString jobId) -> QCoro::Task<std::optional<QString>> {
            invoiced << jobId;
            co_return madeInvoice;
        };
        deps.openInvoice = [this](QString invoiceId) -> QCoro::Task<void> {
            openedInvoices << invoiceId;
            co_return;
        };
        deps.actions.toast = [this](QWidget*, bool error, QString text) {
            // The prefix keeps the kind of toast in the recorded string, so one comparison checks
            // both the kind and the text, as in "ok:" followed by the translation.
            toasts << (error ? QStringLiteral("error:") : QStringLiteral("ok:")) + text;
        };
        deps.actions.confirm = [this](QWidget*, QString title, QString, QString) -> QCoro::Task<bool> {
            // The question is recorded by its title alone. The default answer is no, so a test
            // that forgets to set one sees the action refused.
            questions << title;
            co_return confirmAnswer;
        };
        // An empty optional stands for a pad closed without a drawing; bytes stand for a finished
        // picture.
        deps.showSignaturePad = [this](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return padGives; };
        // With the flag off, the lock sheet is replaced by a recorder that returns at once, which
        // the screen takes as a lock left in place. The flag is looked at here, so it must be set
        // before open().
        if (!realLockDialog)
            deps.hooks.showBlockSheet = [this](QWidget*, JobGate gate, JobCaps) -> QCoro::Task<void> {
                blocks << gate.reason;
                co_return;
            };
        // The quote hooks are taken over at this point. A test has to fill quoteHooks before
        // open(); later changes get through by way of the variables its lambdas capture by
        // reference.
        deps.hooks.chooseLineStyle = quoteHooks.chooseLineStyle;
        deps.hooks.previewPdf = quoteHooks.previewPdf;
        deps.hooks.saveQuotePdf = quoteHooks.saveQuotePdf;
        deps.hooks.shareChoice = quoteHooks.shareChoice;
        auto* screen = new JobDetailScreen(id, deps);
        // Adding the screen to the layout makes the window its parent, and so its owner.
        window->layout()->addWidget(screen);
        screen->show();
        settle();
        // A method that returns a value cannot use ASSERT_TRUE, which leaves with a plain return.
        // On a timeout the test is marked as failed and still gets the screen.
        EXPECT_TRUE(test::waitUntil([&] { return !screen->state().loading(); }));
        settle();
        return screen;
    }
    // Runs the event loop and the animation clock in turn, four rounds of 16, so the clock moves
    // on by 64. The alternation matters because an event can start an animation and a finished
    // animation can post further events.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }
    static QString textOf(QWidget* root, const char* name) {
        if (!root) return QStringLiteral("<none>");
        auto* text = root->findChild<AppText*>(QString::fromLatin1(name));
        return text ? text->text() : QStringLiteral("<none>");
    }
    // Writes a payment straight into the table, past the repository, so no rule is applied to it
    // and odd spellings or states can be stored. A null provider or ref becomes SQL NULL. All rows
    // share one created_at, so time gives them no order.
    void payment(const QString& id, const QString& jobId, double amount, const char* method, const char* status,
                 const char* provider = nullptr, const char* ref = nullptr) {
        exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status, provider, provider_ref, "
             "created_at) VALUES (?, ?, ?, ?, 'EUR', ?, ?, ?, ?, '2026-01-01T00:00:00Z')",
             {id, userId, jobId, amount, QString::fromLatin1(method), QString::fromLatin1(status),
              provider ? SqlValue(QString::fromLatin1(provider)) : SqlValue(),
              ref ? SqlValue(QString::fromLatin1(ref)) : SqlValue()});
        // A direct insert is announced by hand so that watchers of the table query again; a screen
        // that is already open would otherwise keep its old payments.
        db->notifyTablesUpdated({QStringLiteral("job_payments")});
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    QStringList went;
    QStringList edits;
    QStringList invoiced;
    std::optional<QString> madeInvoice;  // what the invoice form gives back
    QStringList openedInvoices;
    QStringList toasts;
    QStringList questions;
    bool confirmAnswer = false;
    std::optional<QByteArray> padGives;
    // The reason is optional because the gate's own reason is, so a block without a reason would
    // still leave an entry.
    QList<std::optional<JobBlockReason>> blocks;
    bool realLockDialog = false;
    JobDetailState::Hooks quoteHooks;
};

// What each kind of job shows, as one table of stored jobs.
TEST_F(JobDetailTest, EachKindOfJobShowsItsSections) {
    // One row is one stored job with the parts its page must have. A false flag means that part()
    // has to give null for that section. An empty refundTitle goes with no banner, and an empty
    // completed leaves that value unchecked.
    struct Case {
        const char* name;
        Json fields;
        bool edit;
        bool refundBanner;
        QString refundTitle;
        bool tax;
        bool notes;
        bool files;
        int links;
        bool clientDeleted;
        QString completed;  // checked when given
    };
    // Which of the two titles shows depends on the price left on the refunded job: 0 gives the
    // full refund badge, 40 the partial one.
    const QString refunded = translate("jobs.refunded_badge");
    const QString partly = translate("jobs.refunded_partially");
    const std::vector<Case> cases = {
        {"plain",
         Json{{"client_id", "c1"}, {"client_name", "Anna"}},
         true,
         false,
         {},
         false,
         false,
         false,
         1,
         false,
         {}},
        {"cancelled", Json{{"status", "CANCEL"}}, false, false, {}, false, false, false, 0, false, {}},
        {"refunded to nothing",
         Json{{"refunded_at", "2026-02-02T10:00:00Z"}, {"price", 0}},
         false,
         true,
         refunded,
         false,
         false,
         false,
         0,
         false,
         {}},
        {"refunded in part",
         Json{{"refunded_at", "2026-02-02T10:00:00Z"}, {"price", 40}},
         false,
         true,
         partly,
         false,
         false,
         false,
         0,
         false,
         {}},
        {"client gone", Json{{"client_name", "Old Client"}}, true, false, {}, false, false, false, 1, true, {}},
        {"with tax, notes and files",
         Json{{"tax_deductible", true}, {"tax_rate", 20}, {"notes", "Back door"}, {"images", Json::array({"a.png"})}},
         true,
         false,
         {},
         true,
         true,
         true,
         0,
         false,
         {}},
        {"not completed, three links",
         Json{{"client_id", "c1"},
              {"client_name", "Anna"},
              {"vehicle_id", "v1"},
              {"vehicle_info", "VW Golf"},
              {"property_id", "p1"},
              {"property_info", "Main St 1"}},
         true,
         false,
         {},
         false,
         false,
         false,
         3,
         false,
         QStringLiteral("-")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives the cases the ids job-1 to job-7, so each has its own row and no page
        // can pick up the job of an earlier case.
        const QString id = QStringLiteral("job-%1").arg(++n);
        job(id, c.fields);
        JobDetailScreen* screen = open(id);
        // Fatal, because without a loaded job every check below would fail for the same reason and
        // hide the real one.
        ASSERT_TRUE(screen->state().job());
        EXPECT_EQ(bool(screen->editButton()), c.edit);
        EXPECT_EQ(bool(screen->part("jobRefundBanner")), c.refundBanner);
        if (c.refundBanner) {
            EXPECT_EQ(textOf(screen->part("jobRefundBanner"), "jobRefundTitle"), c.refundTitle);
        }
        EXPECT_EQ(bool(screen->part("jobTaxSection")), c.tax);
        EXPECT_EQ(bool(screen->part("jobNotesSection")), c.notes);
        EXPECT_EQ(bool(screen->part("jobAttachments")), c.files);
        QWidget* links = screen->part("jobLinksSection");
        ASSERT_TRUE(links);  // present even without a tile
        // Link tiles are counted by object name at any depth. Both ends of the pattern are
        // anchored, so jobClientLink counts while the section itself, jobLinksSection, does not.
        const QList<QWidget*> tiles = links->findChildren<QWidget*>(QRegularExpression("^job.*Link$"));
        EXPECT_EQ(tiles.size(), c.links);
        // A client name without a client id still gets a tile, which is marked as deleted. The
        // list is cleared right before the click, so an entry in it could only come from this
        // tile, and the tile must lead nowhere.
        if (c.clientDeleted) {
            QWidget* client = screen->part("jobClientLink");
            ASSERT_TRUE(client);
            EXPECT_TRUE(client->property("recordDeleted").toBool());
            went.clear();
            test::mouseClick(client);
            EXPECT_TRUE(went.isEmpty());
        }
        if (!c.completed.isEmpty()) {
            EXPECT_EQ(textOf(screen->part("jobCompleted"), "jobCompletedValue"), c.completed);
        }
        // Deleted directly rather than with deleteLater, so the next case starts in an empty
        // window and no watcher of this page is left to react to the next job.
        delete screen;
        settle();
    }
}

// The page's pieces in both themes: the menu's dots in the main text colour, the header's
// subtle shadow and the refund banner's border at 40 % of its colour.
TEST_F(JobDetailTest, TheMenuHeaderAndRefundBannerTakeTheirLook) {
    job("paid", Json{{"refunded_at", "2026-02-02T10:00:00Z"}, {"price", 40}});
    JobDetailScreen* screen = open(QStringLiteral("paid"));
    ASSERT_TRUE(screen->menuButton());
    auto* header = qobject_cast<CardFrame*>(screen->part("jobHeader"));
    ASSERT_TRUE(header);
    const QList<BoxShadow> shadows = header->shadows();
    // Fatal because both entries are indexed below. The second shadow has no colour of its own to
    // compare with: its opacity is measured as 4 % of the first one's.
    ASSERT_EQ(shadows.size(), 2);
    EXPECT_EQ(shadows[0].blur, 8);
    EXPECT_EQ(shadows[0].offset, QPointF(0, 4));
    EXPECT_EQ(shadows[0].spread, -2);
    EXPECT_NEAR(shadows[1].color.alphaF(), shadows[0].color.alphaF() * 0.04, 0.005);
    EXPECT_GE(header->shadowRoom().bottom(), 10);  // blur 8 less spread 2, 4 down

    const struct {
        ThemeMode mode;
        QColor dots;
    } themes[] = {{ThemeMode::dark, QColor(0xE2E8F0)}, {ThemeMode::light, QColor(0x334155)}};
    // The same screen is kept while the mode changes, so this also checks that colours follow a
    // switch on an open page. The mode left at the end does not reach the next test, since SetUp
    // resets the theme service.
    for (const auto& t : themes) {
        ThemeService::instance().setMode(t.mode);
        settle();
        // rgb() leaves the opacity out, so the colour is compared here by itself; the banner's
        // opacity has its own check below.
        EXPECT_EQ(screen->menuButton()->targetColors().content.rgb(), t.dots.rgb());
        // Looked up again for each mode, because a pointer from before the switch would not be
        // valid if the page had rebuilt its banner.
        auto* banner = qobject_cast<CardFrame*>(screen->part("jobRefundBanner"));
        ASSERT_TRUE(banner);
        EXPECT_NEAR(banner->borderColor().alphaF(), 0.40, 0.01);
        EXPECT_EQ(banner->borderColor().rgb(), QColor(0xF59E0B).rgb());
    }
}

// The status area stands for every job but a refunded one: a status without buttons keeps its
// collect button.
TEST_F(JobDetailTest, EveryJobButARefundedOneHasItsCollectButton) {
    // WAITING is a status for which there are no status buttons; it shows that the area does not
    // depend on them. The refunded job is DONE, so its refund date and not an odd status takes the
    // area away.
    const struct {
        const char* name;
        Json fields;
        bool collect;
    } cases[] = {
        {"pending", Json{{"status", "PENDING"}}, true},
        {"a status of its own", Json{{"status", "WAITING"}}, true},
        {"refunded", Json{{"status", "DONE"}, {"refunded_at", "2026-02-02T10:00:00Z"}}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("sa-%1").arg(++n);
        job(id, c.fields);
        JobDetailScreen* screen = open(id);
        QWidget* area = screen->part("jobStatusActions");
        EXPECT_EQ(bool(area), c.collect);
        // The guard keeps findChild from being called on null and turns the expression into a
        // bool, so "no area" and "an area without a button" both count as no button.
        EXPECT_EQ(area && area->findChild<CollectButton*>(), c.collect);
        delete screen;
        settle();
    }
}

// The collect button comes from the payment module through the wiring; without it the status
// area stands as before, only without the button.
TEST_F(JobDetailTest, WithoutTheCollectButtonHookTheStatusAreaHasNone) {
    // The hooks are shared by the process. The wired set is kept aside, a copy without the button
    // is put in place before the screen is built, and the original comes back at the end.
    const JobDetailHooks wired = jobDetailHooks();
    JobDetailHooks without = wired;
    without.collectButton = {};
    setJobDetailHooks(without);
    job("sa-unwired", Json{{"status", "PENDING"}});
    JobDetailScreen* screen = open("sa-unwired");
    QWidget* area = screen->part("jobStatusActions");
    // Not fatal on purpose: a fatal check would leave the test before the last line, and the tests
    // after it would run without the collect button.
    EXPECT_TRUE(area);
    EXPECT_FALSE(area && area->findChild<CollectButton*>());
    delete screen;
    settle();
    // Put back after the screen is deleted, so the page spent its whole life with the reduced set.
    setJobDetailHooks(wired);
}

// The notes can be selected and are shown as typed, never as markup.
TEST_F(JobDetailTest, TheNotesAreSelectablePlainText) {
    job("n1", Json{{"notes", "Gate code <b>42</b>"}});
    JobDetailScreen* screen = open(QStringLiteral("n1"));
    QWidget* section = screen->part("jobNotesSection");
    ASSERT_TRUE(section);
    auto* text = section->findChild<QLabel*>(QStringLiteral("jobNotesText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Gate code <b>42</b>"));
    // The text comparison alone would not be enough: a QLabel returns the string it was given even
    // when it renders it as rich text. The format is what makes the tags visible as typed.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The header's chip row carries the job number as a pill beside the status; none without one.
TEST_F(JobDetailTest, TheHeaderShowsTheJobNumberPill) {
    job("numbered");
    job("bare");
    // The numbers are written directly, so the result does not depend on what storing a job
    // assigns. Nothing has to be announced, as both pages are opened afterwards.
    exec("UPDATE jobs SET record_no = 7 WHERE id = 'numbered'");
    exec("UPDATE jobs SET record_no = NULL WHERE id = 'bare'");
    JobDetailScreen* screen = open("numbered");
    const QList<JobNumberPill*> pills = screen->findChildren<JobNumberPill*>();
    // Exactly one pill is expected on the whole page, so a second one outside the header would
    // fail here too.
    ASSERT_EQ(pills.size(), 1);
    EXPECT_TRUE(pills.first()->isVisible());
    EXPECT_EQ(pills.first()->text(), formatRecordNumber(RecordKind::job, 7));
    delete screen;
    settle();
    screen = open("bare");
    EXPECT_TRUE(screen->findChildren<JobNumberPill*>().isEmpty());
    delete screen;
    settle();
}

TEST_F(JobDetailTest, AJobThatIsNotStoredShowsNotFound) {
    // Loading ends for an unknown id as well, otherwise open() would time out. The comparison of
    // the whole list also checks that the error is told once and not repeated.
    JobDetailScreen* screen = open(QStringLiteral("missing"));
    EXPECT_FALSE(screen->state().job());
    EXPECT_FALSE(screen->editButton());
    EXPECT_TRUE(screen->notFoundText()->isVisible());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("error:") + translate("common.not_found")});
}

// Opening the page collects the currency symbols the curtain looks for; a collection that gave
// none is tried again by the next page, and a filled list is not asked for again.
TEST_F(JobDetailTest, OpeningThePageCollectsTheKnownSymbolsUntilItHasSome) {
    // The symbol list is shared by the process, so it is saved here and filled again at the end.
    // It is emptied first because a filled list would keep the page from asking the source at all.
    const QStringList before = AmountMaskScope::knownSymbols();
    AmountMask::clearKnownSymbolsForTesting();
    int asked = 0;
    QStringList gives = {QStringLiteral("kr"), QStringLiteral("Ft")};  // letters only: not collected
    // The source counts its calls and gives whatever the local list holds at that moment. It
    // refers to locals of this test, so it has to be taken out again before the test ends.
    AmountMask::setKnownSymbolSourceForTesting([&]() -> QCoro::Task<QStringList> {
        ++asked;
        co_return gives;
    });
    // A page for a job that is not stored is enough, since opening alone starts the collection.
    // open() settles before it returns, so the count can be read right away.
    open(QStringLiteral("missing"))->deleteLater();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(AmountMaskScope::knownSymbols().isEmpty());

    gives = {QStringLiteral("kr"), QStringLiteral("$"), QStringLiteral("R$")};
    open(QStringLiteral("missing"))->deleteLater();
    EXPECT_EQ(asked, 2);
    // "kr" is dropped because it has letters only; "R$" stays because it also has a sign that is
    // not a letter. The list is now filled, so the third page leaves the count at 2.
    EXPECT_EQ(AmountMaskScope::knownSymbols(), QStringList({"$", "R$"}));

    open(QStringLiteral("missing"))->deleteLater();
    EXPECT_EQ(asked, 2);
    AmountMask::setKnownSymbolSourceForTesting({});
    AmountMask::clearKnownSymbolsForTesting();
    AmountMask::fillKnownSymbols(before);
}

// Every titled card of the page has its icon in a tinted square with the title centred beside it,
// however many lines the title takes.
TEST_F(JobDetailTest, TheSectionCardsBoxTheirIconsBesideTheirTitles) {
    job("c1", Json{{"notes", "Call first"}, {"price", 80}, {"client_name", "Ann Lee"}});
    JobDetailScreen* screen = open(QStringLiteral("c1"));
    const QList<DetailSectionCard*> cards = screen->findChildren<DetailSectionCard*>();
    // Guards the loop: with no cards found, every check in it would be skipped and the test would
    // pass without having looked at anything.
    ASSERT_GE(cards.size(), 3);
    for (DetailSectionCard* card : cards) {
        SCOPED_TRACE(card->titleText()->text().toStdString());
        EXPECT_TRUE(qobject_cast<JobDetailSectionCard*>(card));
        // The type is checked for hidden cards too, but their children need not have been laid
        // out, so positions are compared on visible ones.
        if (!card->isVisible()) continue;
        const QWidget* icon = card->iconView();
        EXPECT_EQ(icon->size(), QSize(36, 36));
        // Icon and title can have different parents, so both boxes are brought into the card's
        // coordinates before they are compared.
        const QRect iconBox(icon->mapTo(card, QPoint(0, 0)), icon->size());
        const QRect titleBox(card->titleText()->mapTo(card, QPoint(0, 0)), card->titleText()->size());
        // One pixel of play is needed because QRect rounds its centre down for even heights: a box
        // 36 high that starts at 0 has its centre at 17, not 18.
        EXPECT_NEAR(titleBox.center().y(), iconBox.center().y(), 1);
    }
}

// The money figures as one table: profit, payments per method, provider lines, tax rate text.
TEST_F(JobDetailTest, TheMoneySectionsFollowTheStoredFiguresAndPayments) {
    // Two items that differ in what matters below: the first has an id, three units and a rate of
    // 20; the second has an empty id, one unit and a rate of 10. Both have a second price, so the
    // single unit shows that this price is left out for a quantity of 1.
    Json items = Json::array({Json{{"id", "i1"},
                                   {"name", "Blank"},
                                   {"quantity", 3},
                                   {"price", 10.0},
                                   {"price_2", 8.0},
                                   {"cost_per_item", 2.0},
                                   {"tax_rate", 20}},
                              Json{{"id", ""},
                                   {"name", "Free"},
                                   {"quantity", 1},
                                   {"price", 5.0},
                                   {"price_2", 1.0},
                                   {"cost_per_item", 1.0},
                                   {"tax_rate", 10}}});
    job("m1", Json{{"price", 100.0},
                   {"cost", 80.0},
                   {"tax_amount", 20.0},
                   {"tax_deductible", true},
                   {"tax_rate", 20},
                   {"used_items", items}});
    // The rows mix spellings and states: "CARD" and "card" have to add up to one method, the
    // blanks around the reference have to go, and an amount of 999 that slipped into a total would
    // stand out at once.
    payment("p1", "m1", 30, "CARD", "confirmed", "sumup", " TX-1 ");
    payment("p2", "m1", 50, "cash", "confirmed");
    payment("p3", "m1", 20, "card", "confirmed", "sumup");
    payment("p4", "m1", 999, "TRANSFER", "pending");
    payment("p5", "m1", 999, "TRANSFER", "failed");
    JobDetailScreen* screen = open(QStringLiteral("m1"));
    // open() waits for the job and not for its payments. All five rows are awaited, the pending
    // and the failed one included, because the list holds every payment and the totals do the
    // choosing.
    ASSERT_TRUE(test::waitUntil([&] { return screen->state().payments().size() == 5; }));
    settle();
    // Expected amounts go through the same formatting as the page, so the test does not depend on
    // the currency or number format in the settings.
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    // Profit is price less cost less tax while the job applies tax: 100 - 80 - 20 = 0, shown green.
    QWidget* profit = screen->part("jobProfit");
    ASSERT_TRUE(profit);
    // Zero is the boundary of the colour choice: a profit of exactly 0 counts as up, not as a
    // loss.
    EXPECT_TRUE(profit->property("profitUp").toBool());
    EXPECT_EQ(textOf(profit, "jobProfitValue"), money.formatMoney(0));
    // CARD 30 + 20 = 50 ties CASH 50 and keeps its first place; pending and failed count nowhere.
    QStringList methods;
    // The tiles are collected in the order in which they are found, so the comparison below checks
    // the ranking of the methods as well as their sums.
    for (QWidget* tile : screen->part("jobPaymentsSection")->findChildren<QWidget*>("jobMethodTile"))
        methods << tile->property("method").toString() + QLatin1Char('=') + textOf(tile, "jobMethodAmount");
    EXPECT_EQ(methods, (QStringList{"CARD=" + money.formatMoney(50), "CASH=" + money.formatMoney(50)}));
    // One provider line: the trimmed reference; the other provider payment has none.
    EXPECT_EQ(screen->part("jobPaymentsSection")->findChildren<QWidget*>("jobProviderRef").size(), 1);
    // Two distinct rates.
    EXPECT_EQ(textOf(screen->part("jobTaxSection"), "jobTaxRateValue"), translate("jobs.various_rates"));
    // The price and the cost stand out in their accent (8 % fill, 20 % border, accent icon,
    // label and value); the other figures are neutral rows with a blue icon and up to four lines.
    const struct {
        const char* name;
        ColorRole accent;
        QString value;
    } stats[] = {{"jobPrice", JobDetailPalette::price, money.formatMoney(100)},
                 {"jobCost", JobDetailPalette::cost, money.formatMoney(80)}};
    for (const auto& t : stats) {
        SCOPED_TRACE(t.name);
        auto* tile = qobject_cast<JobDetailStatTile*>(screen->part(QString::fromLatin1(t.name)));
        ASSERT_TRUE(tile);
        // The tile holds its colours as callables: the first pair of brackets fetches the role,
        // the second resolves it to a colour. The accent is resolved in the same way, so both
        // sides belong to the same theme.
        EXPECT_EQ(tile->fill()(), withAlpha(t.accent(), 0.08));
        EXPECT_EQ(tile->border()(), withAlpha(t.accent(), 0.20));
        EXPECT_EQ(tile->icon()->color()(), t.accent());
        EXPECT_EQ(tile->label()->style().colorOr(QColor()), t.accent());
        EXPECT_EQ(tile->value()->style().colorOr(QColor()), t.accent());
        EXPECT_EQ(tile->value()->text(), t.value);
    }
    for (const char* name : {"jobTaxRate", "jobTaxAmount", "jobScheduled", "jobCompleted"}) {
        SCOPED_TRACE(name);
        auto* row = qobject_cast<JobDetailInfoRow*>(screen->part(QString::fromLatin1(name)));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->icon()->color()(), Palette::primary());
        // The two fallbacks differ on purpose. If neither style had a colour, an invalid colour
        // would be compared with red and the check would fail instead of passing on two empty
        // values.
        EXPECT_EQ(row->label()->style().colorOr(QColor()), AppTextStyles::hint().colorOr(Qt::red));
        EXPECT_EQ(row->value()->maxLines(), 4);
    }
    // 3 x with a second price: 10 + 2 x 8 = 26; one unit with a second price: the price alone.
    QStringList totals;
    for (AppText* t : screen->part("jobUsedProducts")->findChildren<AppText*>("jobUsedItemTotal")) totals << t->text();
    EXPECT_EQ(totals, (QStringList{money.formatMoney(26), money.formatMoney(5)}));
    // A detail line keeps its prices readable: whole while it fits two lines, one scrolling
    // line when it does not, and masked in both forms while the curtain hides amounts.
    const QList<FittingText*> details =
        screen->part("jobUsedProducts")->findChildren<FittingText*>("jobUsedItemDetail");
    ASSERT_EQ(details.size(), 2);
    FittingText* detail = details[0];
    // The first item's line names its second price, which makes it a fair probe: the amount has to
    // be in the full text before its absence under the curtain means anything.
    ASSERT_TRUE(detail->text().contains(money.formatMoney(8)));
    EXPECT_EQ(detail->shownText(), detail->text());
    EXPECT_FALSE(detail->overflowing());
    screen->curtain()->setAmountsHidden(true);
    settle();
    EXPECT_FALSE(detail->shownText().contains(money.formatMoney(8)));
    EXPECT_TRUE(detail->shownText().contains(QStringLiteral("***")));
    // The line is squeezed to a width of 40 while the amounts are still hidden, which forces the
    // scrolling form and shows that the change of form keeps the mask.
    detail->resize(40, detail->height());
    EXPECT_TRUE(detail->overflowing());
    ASSERT_TRUE(detail->marquee());
    EXPECT_TRUE(detail->shownText().contains(QStringLiteral("***")));
    screen->curtain()->setAmountsHidden(false);
    settle();
    // Only the row with an item id opens the stock item.
    const QList<QWidget*> rows = screen->part("jobUsedProducts")->findChildren<QWidget*>("jobUsedItem");
    ASSERT_EQ(rows.size(), 2);
    // The row without an id is clicked first. Had it led anywhere, its entry would stand before
    // the one expected, and the list would not match.
    test::mouseClick(rows[1]);
    test::mouseClick(rows[0]);
    EXPECT_EQ(went, QStringList{QStringLiteral("/inventory/i1")});
}

// Checks the calculations on plain values, without a database or a page. Amounts and rates are
// formatted by two local functions, so the expected texts hold whatever the settings are.
TEST(JobMoneyRules, FiguresOfOneJob) {
    const auto fmt = [](double v) { return QString::number(v, 'f', 2); };
    const auto rate = [](double r) { return QString::number(r) + QLatin1Char('%'); };
    struct ProfitCase {
        double price, cost, tax;
        bool deductible;
        double profit;
    };
    // The tax is taken off when it is deductible and otherwise ignored: 100 - 40 - 20 = 40 against
    // 100 - 40 = 60. The other two rows fix zero and a loss: 10 - 30 - 5 = -25, which is not cut
    // off at zero.
    for (const ProfitCase& c : std::vector<ProfitCase>{
             {100, 40, 20, true, 40}, {100, 40, 20, false, 60}, {10, 10, 0, true, 0}, {10, 30, 5, true, -25}}) {
        Job j;
        j.price = c.price;
        j.cost = c.cost;
        j.taxAmount = c.tax;
        j.taxDeductible = c.deductible;
        EXPECT_DOUBLE_EQ(jobProfit(j), c.profit);
    }
    // Three units at 10 with a second price of 8 and no rate of their own. The first unit costs 10
    // and the other two 8 each, so the total is 26, and the line shows the rate of 20 passed in.
    JobUsedItem item{"i", "Blank", 3, 1, 10, 8.0, std::nullopt};
    EXPECT_EQ(usedItemDetailLine(item, 20, fmt, rate), QStringLiteral("1x 10.00  +  2x 8.00  •  20%"));
    EXPECT_DOUBLE_EQ(usedItemTotal(item, 2), 26);
    // With one unit there is nothing left for the second price, so the line drops that part and
    // the total is the plain 10.
    item.quantity = 1;
    EXPECT_EQ(usedItemDetailLine(item, 20, fmt, rate), QStringLiteral("1x  •  10.00  •  20%"));
    EXPECT_DOUBLE_EQ(usedItemTotal(item, 2), 10);
    // No units cost nothing; the first price must not be charged as if one unit were always there.
    item.quantity = 0;
    EXPECT_DOUBLE_EQ(usedItemTotal(item, 2), 0);

    struct RateCase {
        const char* name;
        QList<std::optional<double>> itemRates;
        double manualCost;
        std::optional<double> manualRate;
        QString text;
    };
    // One rate is shown as a number, several as "various". An item without a rate counts with the
    // job's 20, so {20, none} is still one rate. A manual cost of 5 joins in the same way: at its
    // own 10 it makes two rates, without one it takes the job's 20.
    const std::vector<RateCase> rates = {
        {"no items: the job's", {}, 0, std::nullopt, QStringLiteral("20%")},
        {"all at 20", {20.0, std::nullopt}, 0, std::nullopt, QStringLiteral("20%")},
        {"two at 20, one at 10", {20.0, 20.0, 10.0}, 0, std::nullopt, translate("jobs.various_rates")},
        {"manual cost at its own rate", {20.0}, 5, 10.0, translate("jobs.various_rates")},
        {"manual cost at the job's", {20.0}, 5, std::nullopt, QStringLiteral("20%")},
    };
    for (const RateCase& c : rates) {
        SCOPED_TRACE(c.name);
        Job j;
        j.taxRate = 20;
        for (const std::optional<double>& r : c.itemRates) j.usedItems.append(JobUsedItem{"x", "X", 1, 1, 1, {}, r});
        j.manualCost = c.manualCost;
        j.manualCostTaxRate = c.manualRate;
        EXPECT_EQ(jobTaxRateText(j, rate), c.text);
    }
}

TEST(JobMoneyRules, ConfirmedPaymentsPerMethod) {
    auto row = [](double amount, const char* method, const char* status) {
        JobPaymentsTableData r;
        r.amount = amount;
        r.method = QString::fromLatin1(method);
        r.status = QString::fromLatin1(status);
        return r;
    };
    // The larger sum comes first whatever the order of the rows: TRANSFER 40 before CASH 10. The
    // two amounts of 90 would reverse that if pending or failed payments counted.
    EXPECT_EQ(confirmedTotalsByMethod({row(10, "CASH", "confirmed"), row(40, "TRANSFER", "confirmed"),
                                       row(90, "CASH", "pending"), row(90, "CASH", "failed")}),
              (QList<MethodTotal>{{"TRANSFER", 40}, {"CASH", 10}}));
    // The spellings of a method are added up, 30 + 20 = 50, and the total ties with CASH. On a tie
    // the method met first stays first.
    EXPECT_EQ(confirmedTotalsByMethod(
                  {row(30, "CARD", "confirmed"), row(50, "CASH", "confirmed"), row(20, "card", "confirmed")}),
              (QList<MethodTotal>{{"CARD", 50}, {"CASH", 50}}));
    // The letter case is ignored for the method but not for the status: "Confirmed" is not taken
    // as confirmed.
    EXPECT_TRUE(confirmedTotalsByMethod({row(5, "CASH", "Confirmed")}).isEmpty());
}

// Status buttons: a second press while the first runs changes nothing more; the refusals.
TEST_F(JobDetailTest, StatusChangesRunOnceAndExplainTheirRefusals) {
    job("s1");
    JobDetailScreen* screen = open(QStringLiteral("s1"));
    JobStatusProgress* steps = screen->findChild<JobStatusProgress*>();
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->position(), 0);
    // A QCoro task starts running when it is called, not when it is awaited. The first change is
    // therefore already under way when the second is asked for, which is the double press to be
    // tested.
    auto first = screen->state().changeStatus(QStringLiteral("ACTIVE"));
    auto second = screen->state().changeStatus(QStringLiteral("ACTIVE"));
    await(std::move(first));
    await(std::move(second));
    settle();
    // One history row and one toast show that the second request neither wrote nor reported
    // anything.
    EXPECT_EQ(history(QStringLiteral("s1")).rowCount(), 1);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("ok:") + translate("jobs.status_updated")});
    // Awaiting the change covers the write; the page gets the new status afterwards through its
    // own reading of the table, so it is waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return screen->state().job()->status == QLatin1String("ACTIVE"); }));
    settle();
    EXPECT_EQ(screen->findChild<JobStatusProgress*>(), steps) << "the same steps move on, across the page's rebuilds";
    EXPECT_EQ(steps->position(), 1);
    EXPECT_TRUE(steps->isVisibleTo(screen));

    // Short of stock.
    item(QStringLiteral("i9"), 1);
    // The job needs three units of an item of which one is in stock, so starting it has to be
    // refused.
    job("s2", Json{{"used_items", usedItems({{"i9", 3}})}});
    JobDetailScreen* shortOfStock = open(QStringLiteral("s2"));
    toasts.clear();
    await(shortOfStock->state().changeStatus(QStringLiteral("ACTIVE")));
    ASSERT_EQ(toasts.size(), 1);
    // The translation has a "{}" placeholder that the message fills in. The comparison therefore
    // stops at the first placeholder and leaves the filled part open.
    EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("error:") +
                                     translate("jobs.insufficient_stock_warning").section(QStringLiteral("{}"), 0, 0)))
        << toasts[0].toStdString();
    // The flag must be released after a refusal too; if it stayed set, the page would ignore every
    // later press.
    EXPECT_FALSE(shortOfStock->state().statusChanging());

    // A refunded job is refused before anything is asked.
    job("s3", Json{{"refunded_at", "2026-02-02T10:00:00Z"}});
    JobDetailScreen* refunded = open(QStringLiteral("s3"));
    await(refunded->state().changeStatus(QStringLiteral("ACTIVE")));
    // The list has not been cleared since the test began, so one entry also shows that the two
    // jobs before this one opened no lock sheet.
    EXPECT_EQ(blocks, (QList<std::optional<JobBlockReason>>{JobBlockReason::refunded}));

    // A confirmed payment locks the status; the declined unlock leaves the job as it was.
    job("s4", Json{{"status", "DONE"}});
    payment("pp", "s4", 10, "CASH", "confirmed");
    JobDetailScreen* paid = open(QStringLiteral("s4"));
    // The lock is decided from the capabilities the page holds. Without this wait the change could
    // run before the payment is known and take a different path.
    ASSERT_TRUE(test::waitUntil([&] { return paid->state().caps() && paid->state().caps()->hasPayment; }));
    await(paid->state().changeStatus(QStringLiteral("ACTIVE")));
    EXPECT_EQ(paid->state().job()->status, QStringLiteral("DONE"));
    EXPECT_FALSE(paid->state().statusChanging());
}

// Refusals the repository raises itself, as when the page has no capabilities yet: each its
// own toast, and the job stays as it was.
TEST_F(JobDetailTest, RefusalsOfTheRepositoryShowTheirToasts) {
    struct Case {
        const char* name;
        Json fields;
        bool paid;
        const char* target;
        QString toast;
    };
    // Each row breaks one rule: a confirmed payment on a finished job, a refund date, and a plain
    // new job sent straight to DONE without passing through ACTIVE.
    const std::vector<Case> cases = {
        {"a payment holds a done job", Json{{"status", "DONE"}}, true, "ACTIVE", translate("payments.locked_status")},
        {"refunded", Json{{"status", "ACTIVE"}, {"refunded_at", "2026-02-02T10:00:00Z"}}, false, "DONE",
         translate("jobs.refunded_locked")},
        {"outside the status table", Json::object(), false, "DONE", translate("jobs.invalid_status_transition")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("rf-%1").arg(++n);
        job(id, c.fields);
        if (c.paid) payment(id + QStringLiteral("-p"), id, 10, "CASH", "confirmed");
        const QString before = jobRow(id).value(0, u"status").toText();
        JobDetailScreen* screen = open(id);
        // Clearing the capabilities takes away the page's own check, so the request reaches the
        // repository and its refusal is what gets tested. The block list staying empty confirms
        // that the page did not step in first.
        screen->state().setCaps(std::nullopt);
        toasts.clear();
        blocks.clear();
        await(screen->state().changeStatus(QString::fromLatin1(c.target)));
        EXPECT_EQ(toasts, QStringList{QStringLiteral("error:") + c.toast});
        EXPECT_TRUE(blocks.empty());
        // The stored row is read rather than the page's copy, so a change written before the
        // refusal could not go unnoticed.
        EXPECT_EQ(jobRow(id).value(0, u"status").toText(), before);
        EXPECT_FALSE(screen->state().statusChanging());
    }
}

// After a detached payment came back, an open job is completed (a pending one through
// ACTIVE, which takes its stock); a done or cancelled job keeps its status.
TEST_F(JobDetailTest, AfterAReattachTheJobIsCompletedUnlessDoneOrCancelled) {
    // statusEntries counts the history rows of type status_change, which shows the path as well as
    // the result: two for a job that passed through ACTIVE, one for a single step, none for a job
    // left alone.
    struct Case {
        const char* status;
        const char* after;
        int statusEntries;
    };
    // All five jobs use one unit of the same item. Jobs stored as ACTIVE or DONE are written
    // directly and take nothing, so the two that pass from pending to ACTIVE bring the stock from
    // 5 to 3.
    item(QStringLiteral("r-item"), 5);
    int n = 0;
    for (const Case& c : std::vector<Case>{{"PENDING", "DONE", 2},
                                           {"pending", "DONE", 2},
                                           {"ACTIVE", "DONE", 1},
                                           {"DONE", "DONE", 0},
                                           {"CANCEL", "CANCEL", 0}}) {
        SCOPED_TRACE(c.status);
        const QString id = QStringLiteral("ra-%1").arg(++n);
        // The stored status is in capitals, while the call below gets the spelling of the case.
        // The second row thus checks that a status passed in small letters is still treated as
        // pending.
        job(id, Json{{"status", QString::fromLatin1(c.status).toUpper().toStdString()},
                     {"used_items", usedItems({{"r-item", 1}})}});
        // Static, so it works on the repository alone; no page has to be open for the job to be
        // completed.
        await(JobDetailState::completeAfterReattach(*repo, id, QString::fromLatin1(c.status)));
        EXPECT_EQ(jobRow(id).value(0, u"status").toText(), c.after);
        int entries = 0;
        const SqlResult h = history(id);
        // The comparison adds 1 or 0, so other kinds of history entry, such as those for stock, do
        // not disturb the count.
        for (int i = 0; i < h.rowCount(); ++i) entries += h.value(i, u"type").toText() == "status_change";
        EXPECT_EQ(entries, c.statusEntries);
    }
    EXPECT_EQ(stock(QStringLiteral("r-item")), 3) << "the two pending jobs took one each";
}

// The invoice e-mail: a draft (in any letter case) asks whether to mark it sent, a sent one
// only goes out.
TEST_F(JobDetailTest, EmailingADraftInvoiceAsksToMarkItSentASentOneDoesNot) {
    // The e-mail tools are shared by the process. The set is copied here and put back at the end,
    // and in between sending only records what it was handed and reports success.
    const ClientEmailTools saved = ClientEmailTools::shared();
    QStringList handed;
    ClientEmailTools::shared().sendDocument = [&handed](QString, QString, Json document, bool quote,
                                                        QString email) -> QCoro::Task<bool> {
        handed << email + QLatin1Char(' ') + QString::fromStdString(document.value("invoice_no", std::string())) +
                      (quote ? QStringLiteral(" quote") : QString());
        co_return true;
    };
    struct Case {
        const char* status;
        bool answer;
        int questions;
        const char* after;
        bool sentToast;
    };
    // The blanks around the address are there on purpose: the expected hand-over below has none,
    // so the address has to be trimmed on the way.
    exec("INSERT INTO clients (id, user_id, name, email) VALUES ('em-c', ?, 'Anna', ' anna@example.com ')", {userId});
    int n = 0;
    // The rows vary the status and the answer. "Draft" with a capital still leads to the question.
    // The last row has the answer yes, yet nothing is asked, so the status stays and no "sent"
    // toast appears.
    for (const Case& c : std::vector<Case>{{"draft", true, 1, "sent", true},
                                           {"draft", false, 1, "draft", false},
                                           {"Draft", true, 1, "sent", true},
                                           {"sent", true, 0, "sent", false}}) {
        SCOPED_TRACE(std::string(c.status) + (c.answer ? " yes" : " no"));
        const QString id = QStringLiteral("em-%1").arg(++n);
        job(id, Json{{"status", "DONE"}, {"client_id", "em-c"}, {"client_name", "Anna"}});
        exec(
            "INSERT INTO invoices (id, user_id, job_id, invoice_no, document_type, status, client_name, "
            "invoice_date, due_date, created_at) VALUES (?, ?, ?, ?, 'invoice', ?, 'Anna', '2026-02-01', "
            "'2026-02-15', '2026-02-01T00:00:00Z')",
            {id + QStringLiteral("-inv"), userId, id, QStringLiteral("2026-%1").arg(n), QString::fromLatin1(c.status)});
        JobDetailScreen* screen = open(id);
        // Invoice and address arrive separately from the job itself, and the e-mail needs both.
        // Waiting for just one of them could start the action too early.
        ASSERT_TRUE(
            test::waitUntil([&] { return screen->state().invoiceId() && !screen->state().clientEmail().isEmpty(); }));
        questions.clear();
        toasts.clear();
        handed.clear();
        confirmAnswer = c.answer;
        await(screen->state().emailInvoice());
        // The document goes out in every case, also when the answer is no: the question is about
        // the mark, not about sending.
        EXPECT_EQ(handed, QStringList{QStringLiteral("anna@example.com 2026-%1").arg(n)});
        EXPECT_EQ(questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(questions[0], translate("invoices.mark_as_sent"));
        }
        EXPECT_EQ(query("SELECT status FROM invoices WHERE id = ?", {id + QStringLiteral("-inv")})
                      .value(0, u"status")
                      .toText(),
                  c.after);
        EXPECT_EQ(toasts.contains(QStringLiteral("ok:") + translate("invoices.sent")), c.sentToast);
        EXPECT_FALSE(screen->state().documentBusy());
    }
    ClientEmailTools::shared() = saved;
}

// The quote actions of the menu: a preview renders the chosen lines once however often it is
// asked; a share offers the client's e-mail or the file, and goes straight to the file without
// an address or for a job that cannot be invoiced.
TEST_F(JobDetailTest, QuotesArePreviewedOnceAndSharedByMailOrFile) {
    const ClientEmailTools saved = ClientEmailTools::shared();
    QStringList mailed;
    ClientEmailTools::shared().sendDocument = [&mailed](QString name, QString, Json document, bool quote,
                                                        QString email) -> QCoro::Task<bool> {
        mailed << QStringLiteral("%1 %2 %3 %4")
                      .arg(name, email, QString::fromStdString(document["document_type"].get<std::string>()))
                      .arg(quote);
        co_return true;
    };
    // While hold is true the line question stays open, which freezes the first request in the
    // middle of its work. dismiss makes the same hook answer as if the question had been closed.
    bool hold = true;
    std::optional<Json> styleAnswer;
    bool dismiss = false;
    QStringList asked;
    quoteHooks.chooseLineStyle = [&](QWidget*, Json quote) -> QCoro::Task<std::optional<Json>> {
        // Recorded before the wait, so the entry tells the test that the first request has got as
        // far as the question and is now held there.
        asked << QString::fromStdString(quote["invoice_no"].get<std::string>());
        while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (dismiss) co_return std::nullopt;
        co_return std::optional<Json>(collapseToSingleLine(quote));
    };
    QStringList previews;
    quoteHooks.previewPdf = [&](QWidget*, QByteArray pdf, QString fileName) -> QCoro::Task<void> {
        // A PDF file begins with "%PDF"; checking that shows that a real document was rendered
        // without depending on its contents.
        previews << fileName + (pdf.startsWith("%PDF") ? QStringLiteral(" pdf") : QStringLiteral(" ?"));
        co_return;
    };
    QStringList savedQuotes;
    quoteHooks.saveQuotePdf = [&](Json quote) -> QCoro::Task<void> {
        savedQuotes << QString::fromStdString(quote["client_name"].get<std::string>());
        co_return;
    };
    QList<QPair<QString, std::function<void()>>> offered;
    // Keeps the offered choices instead of showing a menu and returns at once. The test then plays
    // the user by calling one of the stored functions itself.
    quoteHooks.shareChoice = [&](QWidget*, QList<QPair<QString, std::function<void()>>> choices) { offered = choices; };
    exec("INSERT INTO clients (id, user_id, name, email) VALUES ('qa', ?, 'Anna', 'anna@example.com'), "
         "('qb', ?, 'Ben', '')",
         {userId, userId});
    // The end of the id in capitals, JOB-A1, is the number expected on the quote, and the
    // preview's file name is built from it. The readable id makes both easy to check.
    job("quote-job-a1", Json{{"status", "ACTIVE"},
                             {"client_id", "qa"},
                             {"client_name", "Anna"},
                             {"price", 50},
                             {"used_items", usedItems({{"i1", 2}})}});
    JobDetailScreen* screen = open(QStringLiteral("quote-job-a1"));
    EXPECT_EQ(screen->menuValues(), (QStringList{"preview_quote", "quote"})) << "no invoice yet";

    auto first = screen->state().previewQuote();
    ASSERT_TRUE(test::waitUntil([&] { return asked.size() == 1; }));
    EXPECT_TRUE(screen->state().documentBusy());
    // Both calls must return at once because the first request still has the page busy. If either
    // went on to the line question, it would wait for hold, which is released two lines further
    // down, and the test would stall.
    await(screen->state().previewQuote());
    await(screen->state().shareQuote());
    hold = false;
    await(std::move(first));
    EXPECT_EQ(asked, QStringList{"JOB-A1"}) << "the other requests did nothing while the first ran";
    EXPECT_EQ(previews, QStringList{"JOB-A1.pdf pdf"});
    EXPECT_FALSE(screen->state().documentBusy());

    await(screen->state().shareQuote());
    ASSERT_EQ(offered.size(), 2);
    // The choices carry translation keys, not translated texts, so they are compared with the
    // keys.
    EXPECT_EQ(offered[0].first, "clients.email_send_quote");
    EXPECT_EQ(offered[1].first, "common.share_pdf");
    EXPECT_FALSE(screen->state().documentBusy()) << "the choice is not waited for";
    // Calling the choice gives no task to await, so the sending is noticed by waiting for its
    // record.
    offered[0].second();
    ASSERT_TRUE(test::waitUntil([&] { return mailed.size() == 1; }));
    EXPECT_EQ(mailed, QStringList{"Anna anna@example.com quote 1"});
    EXPECT_TRUE(savedQuotes.isEmpty());

    // Without an address, and for a cancelled job, the quote goes into a file at once.
    struct Case {
        const char* client;
        const char* status;
    };
    int n = 0;
    // Each row has one reason for the direct way: Ben has an empty address, while the second job
    // belongs to Anna, who has one, but is cancelled.
    for (const Case& c : std::vector<Case>{{"qb", "ACTIVE"}, {"qa", "CANCEL"}}) {
        SCOPED_TRACE(c.status);
        const QString id = QStringLiteral("quote-file-%1").arg(++n);
        job(id, Json{{"status", c.status}, {"client_id", c.client}, {"client_name", "Someone"}, {"price", 30}});
        JobDetailScreen* other = open(id);
        // Whether the job may be invoiced is known from its capabilities, so the cancelled case
        // cannot be judged before they are there.
        ASSERT_TRUE(test::waitUntil([&] { return other->state().caps().has_value(); }));
        offered.clear();
        savedQuotes.clear();
        await(other->state().shareQuote());
        EXPECT_TRUE(offered.isEmpty());
        EXPECT_EQ(savedQuotes, QStringList{"Someone"});
    }

    // A dismissed line question ends the action quietly.
    dismiss = true;
    previews.clear();
    // Uses the first page again, which is still open, so this also shows that it is ready for a
    // new request after the earlier ones.
    await(screen->state().previewQuote());
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_FALSE(screen->state().documentBusy());
    ClientEmailTools::shared() = saved;
}

// The job's invoice written by another device (the sync applies it) shows without reopening.
TEST_F(JobDetailTest, AnInvoiceFromAnotherDeviceAppearsThroughTheWatcher) {
    job("v1", Json{{"status", "DONE"}});
    JobDetailScreen* screen = open(QStringLiteral("v1"));
    EXPECT_TRUE(screen->part("jobCreateInvoice"));
    EXPECT_FALSE(screen->part("jobInvoiceLink"));
    exec("INSERT INTO invoices (id, user_id, job_id, invoice_no, document_type, status, client_name, invoice_date, "
         "due_date, created_at) VALUES ('inv1', ?, 'v1', '2026-0007', 'invoice', 'draft', 'Anna', '2026-02-01', "
         "'2026-02-15', '2026-02-01T00:00:00Z')",
         {userId});
    // Stands in for the announcement made after synced rows are written. The page stays open
    // throughout, so the link can appear only through its watcher.
    db->notifyTablesUpdated({QStringLiteral("invoices")});
    ASSERT_TRUE(test::waitUntil([&] { return screen->state().invoiceId() == QStringLiteral("inv1"); }));
    settle();
    EXPECT_EQ(screen->state().invoiceNumber(), QStringLiteral("2026-0007"));
    ASSERT_TRUE(screen->part("jobInvoiceLink"));
    // The part is looked up again for the click, and the route shows that the link leads to the
    // invoice by its id, not by its number.
    test::mouseClick(screen->part("jobInvoiceLink"));
    EXPECT_EQ(went, QStringList{QStringLiteral("/invoices/inv1")});
}

// The create button: primary for a DONE job, outline otherwise; a cancelled job's tap explains
// the lock instead of opening the form.
TEST_F(JobDetailTest, CreateInvoiceOpensTheFormOrExplainsTheLock) {
    // primary and opens are separate because they are not the same question: a PENDING job's
    // button is less prominent but still opens the form, and a CANCEL job's button is there but
    // leads to the explanation.
    struct Case {
        const char* status;
        bool primary;
        bool opens;
    };
    int n = 0;
    for (const Case& c : std::vector<Case>{{"DONE", true, true}, {"PENDING", false, true}, {"CANCEL", false, false}}) {
        SCOPED_TRACE(c.status);
        const QString id = QStringLiteral("ci-%1").arg(++n);
        job(id, Json{{"status", c.status}});
        JobDetailScreen* screen = open(id);
        ASSERT_TRUE(test::waitUntil([&] { return screen->state().caps().has_value(); }));
        settle();
        QWidget* button = screen->part("jobCreateInvoice");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->property("primary").toBool(), c.primary);
        invoiced.clear();
        blocks.clear();
        // Calls the action directly and awaits it, so the lists are complete when they are
        // compared. Exactly one of the two gets an entry: the form's or the lock's.
        await(screen->createInvoice());
        EXPECT_EQ(invoiced, c.opens ? QStringList{id} : QStringList{});
        EXPECT_EQ(blocks, c.opens ? QList<std::optional<JobBlockReason>>{}
                                  : QList<std::optional<JobBlockReason>>{JobBlockReason::cancelled});
        delete screen;
        settle();
    }
}

// The invoice form's new id opens that invoice's page; a form left without one opens nothing.
TEST_F(JobDetailTest, AnInvoiceMadeFromTheJobOpensItsPage) {
    struct Case {
        const char* name;
        std::optional<QString> made;
        QStringList opened;
    };
    // The middle row is an answer that is present but empty. It must be treated like no answer,
    // otherwise the page would open an invoice without an id.
    const Case cases[] = {{"left without one", std::nullopt, {}},
                          {"an empty answer", QString(), {}},
                          {"made", QStringLiteral("inv-9"), {QStringLiteral("inv-9")}}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("mi-%1").arg(++n);
        job(id, Json{{"status", "DONE"}});
        JobDetailScreen* screen = open(id);
        ASSERT_TRUE(test::waitUntil([&] { return screen->state().caps().has_value(); }));
        settle();
        // Set after open() because the callback reads it when the form is asked for.
        madeInvoice = c.made;
        openedInvoices.clear();
        await(screen->createInvoice());
        EXPECT_EQ(invoiced.last(), id);
        EXPECT_EQ(openedInvoices, c.opened);
        delete screen;
        settle();
    }
}

// The payment lock dialog itself: an invoiced job's delete offers its invoice (with a way out),
// any other block only explains.
TEST_F(JobDetailTest, ThePaymentLockDialogOffersTheInvoiceOnlyForAnInvoiceBlock) {
    // Must be set before open(), which then leaves the screen's own lock sheet in place instead of
    // the recorder.
    realLockDialog = true;
    // Picks the sheet that is visible, since one that has been closed may still be among the
    // window's children for a while.
    const auto shownSheet = [this]() -> QWidget* {
        for (QWidget* body : window->findChildren<QWidget*>("confirmSheetBody"))
            if (body->isVisible()) return body;
        return nullptr;
    };
    // Gives an empty label for a button that is absent or hidden, so "no way out" can be checked
    // in the same way for both.
    const auto buttonLabel = [](QWidget* sheet, const char* name) {
        auto* b = sheet->findChild<AppButton*>(QString::fromLatin1(name));
        return b && b->isVisible() ? b->label() : QString();
    };
    job("lk1", Json{{"status", "DONE"}});
    exec("INSERT INTO invoices (id, user_id, job_id, invoice_no, document_type, status, client_name, invoice_date, "
         "due_date, created_at) VALUES ('inv9', ?, 'lk1', '2026-0009', 'invoice', 'sent', 'Anna', '2026-02-01', "
         "'2026-02-15', '2026-02-01T00:00:00Z')",
         {userId});
    db->notifyTablesUpdated({QStringLiteral("invoices")});
    job("lk2", Json{{"status", "CANCEL"}});
    struct Case {
        const char* name;
        const char* job;
        bool deleting;
        QString message;
        QString confirm;
        bool cancel;
        QStringList opened;
    };
    const std::vector<Case> cases = {
        {"an invoiced job's delete",
         "lk1",
         true,
         jobBlockReasonText(JobBlockReason::hasInvoice, "2026-0009"),
         translate("invoices.open_invoice"),
         true,
         {QStringLiteral("/invoices/inv9")}},
        {"a cancelled job's invoice",
         "lk2",
         false,
         jobBlockReasonText(JobBlockReason::cancelled, QString()),
         translate("common.ok"),
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        went.clear();
        JobDetailScreen* screen = open(QString::fromLatin1(c.job));
        ASSERT_TRUE(test::waitUntil([&] { return screen->state().caps().has_value(); }));
        // The block on deleting comes from the invoice, and its number appears in the message, so
        // the page has to know the invoice first. The cancelled job has none to wait for.
        if (c.deleting) {
            ASSERT_TRUE(test::waitUntil([&] { return screen->state().invoiceId().has_value(); }));
        }
        settle();
        // Started without awaiting it: the action ends when the sheet is answered, and the click
        // that answers it comes further down. Awaiting it here would never return.
        detach(c.deleting ? screen->state().confirmDelete() : screen->createInvoice(), screen, QStringLiteral("test"));
        QWidget* sheet = nullptr;
        // The predicate also stores the sheet it finds, so the checks below use the very one that
        // ended the wait.
        ASSERT_TRUE(test::waitUntil([&] { return (sheet = shownSheet()) != nullptr; }));
        settle();
        auto* title = sheet->findChild<AppText*>(QStringLiteral("confirmTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), translate("payments.locked_title"));
        auto* message = sheet->findChild<AppText*>(QStringLiteral("confirmMessage"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), c.message);
        EXPECT_EQ(buttonLabel(sheet, "primaryAction"), c.confirm);
        EXPECT_EQ(!buttonLabel(sheet, "secondaryAction").isEmpty(), c.cancel);
        test::mouseClick(sheet->findChild<AppButton*>(QStringLiteral("primaryAction")));
        ASSERT_TRUE(test::waitUntil([&] { return shownSheet() == nullptr; }));
        settle();
        EXPECT_EQ(went, c.opened);
        // Counts the row while it has no deletion date. The result 1 shows that neither opening
        // the invoice nor pressing OK went on to delete the job.
        EXPECT_EQ(query("SELECT COUNT(*) FROM jobs WHERE id = ? AND deleted_at IS NULL", {QString::fromLatin1(c.job)})
                      .at(0, 0)
                      .toInteger(),
                  1);
        delete screen;
        settle();
    }
}

TEST_F(JobDetailTest, EditOpensTheFormAndALinkCanOpenItAtOnce) {
    job("e1");
    // With the second argument the form opens by itself once the job is there, so the first entry
    // appears before any click.
    JobDetailScreen* screen = open(QStringLiteral("e1"), true);
    ASSERT_TRUE(test::waitUntil([&] { return edits.size() == 1; }));
    EXPECT_EQ(edits, QStringList{QStringLiteral("e1")});
    test::mouseClick(screen->editButton());
    ASSERT_TRUE(test::waitUntil([&] { return edits.size() == 2; }));
    settle();
    // Compared again after settling, so an extra opening that arrives late would still be caught.
    EXPECT_EQ(edits.size(), 2);  // showing the page again opens nothing more
}

TEST_F(JobDetailTest, TheHistoryOfTheJobShowsAsItIsWritten) {
    job("h1");
    JobDetailScreen* screen = open(QStringLiteral("h1"));
    await(screen->state().changeStatus(QStringLiteral("ACTIVE")));
    // The page was opened before the change, so the entry has to reach the list while it is on
    // view. At least one tile is asked for, as the number of entries is not the point here.
    ASSERT_TRUE(test::waitUntil([&] { return screen->history()->findChildren<HistoryEntryTile*>().size() >= 1; }));
}

TEST_F(JobDetailTest, AJobDeletedElsewhereIsNoticedByTheGuard) {
    job("d1");
    JobDetailScreen* screen = open(QStringLiteral("d1"));
    // The guard has to have seen the job before it is marked as deleted. Otherwise the change
    // could come first, and the page would look like one for a job that was never there.
    ASSERT_TRUE(test::waitUntil([&] { return screen->recordGuard()->recordSeen(); }));
    exec("UPDATE jobs SET deleted_at = '2026-03-01T00:00:00Z' WHERE id = 'd1'");
    db->notifyTablesUpdated({QStringLiteral("jobs")});
    // Either state is accepted because the guard may move from pending to closing between two
    // looks at it.
    ASSERT_TRUE(
        test::waitUntil([&] { return screen->recordGuard()->deletionPending() || screen->recordGuard()->closing(); }));
    // The page keeps the last job on view until it closes.
    EXPECT_TRUE(screen->state().job());
}

// The signature section: a capture stores the pad's picture on the job and masks the money
// until the curtain is tapped; the removal asks first and then empties the section.
TEST_F(JobDetailTest, TheSignatureSectionCapturesAndRemoves) {
    job("s1");
    JobDetailScreen* screen = open(QStringLiteral("s1"));
    // Fetched anew at each use because the page may replace the card when the job changes. It can
    // be null for a moment, which is why the waits below test card() before asking it anything.
    auto card = [&] { return qobject_cast<JobSignatureCard*>(screen->part(QStringLiteral("jobSignature"))); };
    ASSERT_TRUE(card());
    EXPECT_FALSE(card()->hasSignature());

    // Closing the pad without a drawing changes nothing and masks nothing.
    test::mouseClick(card()->signButton());
    settle();
    EXPECT_FALSE(screen->state().amountsHidden());
    // Read from the repository rather than from the page, so it covers what was stored and not
    // just what is shown.
    EXPECT_TRUE(await(repo->getJob(QStringLiteral("s1")))->signatureUrl.isEmpty());

    SignatureController pad;
    // One stroke from (10, 20) to (110, 70) gives the pad something to draw, and its PNG bytes
    // become the answer of the next pad.
    pad.beginStroke({10, 20});
    pad.extendStroke({110, 70});
    padGives = pad.toPngBytes();
    test::mouseClick(card()->signButton());
    // The signature can show before the action has ended, so the busy flag is awaited too; the
    // checks of the mask and the toast rely on a finished capture.
    ASSERT_TRUE(test::waitUntil([&] { return card() && card()->hasSignature() && !screen->signatureBusy(); }));
    EXPECT_TRUE(screen->state().amountsHidden());
    EXPECT_TRUE(screen->curtain()->amountsHidden());
    const Job stored = *await(repo->getJob(QStringLiteral("s1")));
    ASSERT_FALSE(stored.signatureUrl.isEmpty());
    // The object's name is rebuilt from the stored address: its last segment, with percent signs
    // decoded, below the user's own id. An ending of "a%20b.png" would give the name "a b.png".
    const QString object = userId + "/" + QUrl::fromPercentEncoding(stored.signatureUrl.section('/', -1).toUtf8());
    EXPECT_TRUE(objectExists(QStringLiteral("job-files"), object));
    EXPECT_TRUE(stored.signedAt);
    EXPECT_TRUE(toasts.contains(QStringLiteral("ok:") + translate(QStringLiteral("jobs.signature_saved"))));

    // A refused question keeps the signature; a confirmed one removes it.
    test::mouseClick(card()->removeButton());
    // The answer is still the default no here, so the wait is for the question itself; there is no
    // change of the card to wait for.
    ASSERT_TRUE(test::waitUntil([&] { return questions.size() == 1; }));
    settle();
    EXPECT_TRUE(card()->hasSignature());
    confirmAnswer = true;
    test::mouseClick(card()->removeButton());
    ASSERT_TRUE(test::waitUntil([&] { return card() && !card()->hasSignature(); }));
    EXPECT_TRUE(await(repo->getJob(QStringLiteral("s1")))->signatureUrl.isEmpty());
    // Two entries with the same title: one for the refused removal, one for the confirmed one, so
    // the second press asked again and did not rely on the first.
    EXPECT_EQ(questions, QStringList(2, translate(QStringLiteral("jobs.remove_signature"))));
    // The stored file goes too, after the page has moved on.
    EXPECT_TRUE(test::waitUntil([&] { return !objectExists(QStringLiteral("job-files"), object); }));
}

}  // namespace
}  // namespace qw::jobtest
