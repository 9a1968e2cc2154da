// The renumbering and duplicate-invoice sheets on screen: what can be chosen,
// when the apply button works, its busy state, and where a chosen document leads.
#include "core/translations.h"
#include "features/invoices/renumber_sheet.h"
#include "features/sync/duplicate_job_sheet.h"
#include "support/signal_wait.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/ui_test_support.h"

#include <QCoroSignal>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

namespace qw {
namespace {

// Goes through fromMap, so the tests also cover the reading of the map. An unsent document carries
// an empty sent_date rather than none, and created_at is fixed so that each run sees the same day.
RenumberDocumentSummary summary(const char* type, const char* client, double total, bool sent = false,
                                const char* notes = "") {
    Json m = Json::object();
    m["document_type"] = type;
    m["client_name"] = client;
    m["total"] = total;
    m["created_at"] = "2026-03-14T09:30:00.000Z";
    m["sent_date"] = sent ? "2026-03-15T10:00:00.000Z" : "";
    m["internal_notes"] = notes;
    return RenumberDocumentSummary::fromMap(m);
}

// isVisibleTo asks whether a label would show if w were shown, so the result does not depend on
// the window being on screen. Labels hidden by themselves or by a parent below w are left out.
QStringList labelTexts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w)) out << l->text();
    return out;
}

// The apply action of a test: waits for the gate, then answers.
QCoro::Task<bool> gatedAnswer(QTimer* gate, std::shared_ptr<bool> answer, std::shared_ptr<std::vector<bool>> calls,
                              bool selection) {
    // Recorded before the first wait, so a test can count the calls while the gate is still
    // closed.
    calls->push_back(selection);
    co_await test::nextEmission(gate, &QTimer::timeout);
    // Read only after the gate has opened: a test may change the answer up to the moment it calls
    // release().
    co_return *answer;
}

class RenumberSheetTest : public test::UiFixture {
protected:
    // The gate is single-shot, so one start gives one timeout.
    void SetUp() override {
        UiFixture::SetUp();
        gate = std::make_unique<QTimer>();
        gate->setSingleShot(true);
    }
    // An open sheet is closed first and the clock moved on, so that its closing can run while the
    // gate and the window still exist. The base fixture is taken down last.
    void TearDown() override {
        if (auto* sheet = topSheet(window.get())) sheet->closeWithoutValue();
        clock->advance(600);
        gate.reset();
        UiFixture::TearDown();
    }

    // Opens the sheet with an invoice as the true side and a receipt as the false side. Returns
    // null if no sheet came up, which is why the tests assert the view before using it.
    RenumberSheetView* open(bool serverConfirmed) {
        QTimer* g = gate.get();
        auto a = answer;
        auto c = calls;
        // The lambda holds copies of the shared pointers, not of the values: writing to *answer in
        // a test changes what a later or still waiting apply returns.
        RenumberApplyAction apply = [g, a, c](bool selection) { return gatedAnswer(g, a, c, selection); };
        // INV-0007 is the number both sides claim and INV-0009 the one the losing side gets; the
        // label checks below rely on this order of arguments.
        shown = test::track(showRenumberDialog(summary("invoice", "Hartley Locks", 180.5, true),
                                               summary("receipt", "Walk-in", 42), serverConfirmed, window.get(),
                                               "INV-0007", "INV-0009", apply));
        // Lets the opening animation run before the sheet is looked up and clicked.
        clock->advance(700);
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? sheet->findChild<RenumberSheetView*>() : nullptr;
    }
    // Opens the gate: the zero timer fires as soon as events are handled, and the clock step gives
    // the waiting apply time to resume and the sheet time to react.
    void release() {
        gate->start(0);
        clock->advance(50);
    }

    std::unique_ptr<QTimer> gate;
    std::shared_ptr<bool> answer = std::make_shared<bool>(true);
    std::shared_ptr<std::vector<bool>> calls = std::make_shared<std::vector<bool>>();
    std::shared_ptr<test::Outcome<bool>> shown;
};

TEST_F(RenumberSheetTest, NotConfirmedOnTheBackendNothingCanBeChosenOrApplied) {
    RenumberSheetView* view = open(false);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->applyButton()->isActive());
    EXPECT_FALSE(view->card(true)->tappable());
    EXPECT_FALSE(view->card(false)->tappable());
    test::mouseClick(view->card(true));
    EXPECT_FALSE(view->state().selection().has_value());
    EXPECT_FALSE(view->applyButton()->isActive());
    QWidget* offline = view->findChild<QWidget*>("renumberOffline");
    ASSERT_TRUE(offline);
    EXPECT_TRUE(offline->isVisibleTo(view));
    // An inactive look alone would not prove much, so the button is pressed as well and the call
    // list must stay empty.
    test::mouseClick(view->applyButton());
    EXPECT_TRUE(calls->empty());
}

TEST_F(RenumberSheetTest, ChoosingASideShowsWhichNumberStaysAndEnablesApply) {
    RenumberSheetView* view = open(true);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->findChild<QWidget*>("renumberOffline"));
    EXPECT_FALSE(view->applyButton()->isActive());
    // Kind, client and status of each side.
    EXPECT_TRUE(labelTexts(view->card(true)).contains(translate("invoices.invoice") + " · Hartley Locks"));
    EXPECT_TRUE(labelTexts(view->card(true)).contains(translate("invoices.status_sent")));
    EXPECT_TRUE(labelTexts(view->card(false)).contains(translate("pos.receipt") + " · Walk-in"));
    // The receipt has an empty sent_date as well, yet its status reads as sold: the kind of
    // document decides the wording here.
    EXPECT_TRUE(labelTexts(view->card(false)).contains(translate("sync.renumber_sold")));

    test::mouseClick(view->card(true));
    clock->advance(50);
    EXPECT_EQ(view->state().selection(), std::optional<bool>(true));
    EXPECT_TRUE(view->card(true)->highlighted());
    EXPECT_FALSE(view->card(false)->highlighted());
    // The numbers follow the choice and not the side. With true chosen the invoice keeps INV-0007
    // and the receipt becomes INV-0009; choosing false below gives the reverse.
    EXPECT_TRUE(labelTexts(view->card(true)).contains(translateArgs("sync.renumber_keeps", {"INV-0007"})));
    EXPECT_TRUE(labelTexts(view->card(false)).contains(translateArgs("sync.renumber_becomes", {"INV-0009"})));
    EXPECT_TRUE(view->applyButton()->isActive());

    // The other way round swaps the lines and the highlight.
    test::mouseClick(view->card(false));
    clock->advance(50);
    EXPECT_EQ(view->state().selection(), std::optional<bool>(false));
    EXPECT_TRUE(view->card(false)->highlighted());
    EXPECT_TRUE(labelTexts(view->card(false)).contains(translateArgs("sync.renumber_keeps", {"INV-0007"})));
    EXPECT_TRUE(labelTexts(view->card(true)).contains(translateArgs("sync.renumber_becomes", {"INV-0009"})));
}

// Runs the apply twice on one sheet, first with a refusal and then with a success, holding each at
// the gate to look at the state in between.
TEST_F(RenumberSheetTest, ApplyIsBusyWhileRunningAndClosesOnlyOnSuccess) {
    RenumberSheetView* view = open(true);
    ASSERT_TRUE(view);
    view->choose(true);
    *answer = false;
    test::mouseClick(view->applyButton());
    clock->advance(50);
    ASSERT_EQ(*calls, std::vector<bool>{true});
    EXPECT_TRUE(view->applyButton()->loading());
    EXPECT_FALSE(view->applyButton()->isActive());
    // Picks and presses while it runs change nothing.
    test::mouseClick(view->card(false));
    EXPECT_EQ(view->state().selection(), std::optional<bool>(true));
    test::mouseClick(view->applyButton());
    // Still one entry: the second press must not start another apply while the first is waiting.
    EXPECT_EQ(calls->size(), 1u);

    // A failed apply leaves the sheet open and usable.
    release();
    EXPECT_FALSE(view->applyButton()->loading());
    EXPECT_TRUE(view->applyButton()->isActive());
    EXPECT_TRUE(topSheet(window.get()));
    // The dialog's task must still be pending after a refusal, since its end would tell the caller
    // that the sheet is finished.
    EXPECT_FALSE(shown->done);

    // A successful one closes it.
    *answer = true;
    view->choose(false);
    test::mouseClick(view->applyButton());
    clock->advance(50);
    // The new entry is false, so the action receives the choice made after the failure and not the
    // one from the first attempt.
    ASSERT_EQ(*calls, (std::vector<bool>{true, false}));
    release();
    // release() only lets the action answer; this longer step covers the closing animation, after
    // which the sheet is gone and the task done.
    clock->advance(600);
    EXPECT_TRUE(shown->done);
    EXPECT_FALSE(topSheet(window.get()));
}

TEST_F(RenumberSheetTest, CardsStandSideBySideOnlyWhenThereIsRoom) {
    RenumberSheetView* view = open(true);
    ASSERT_TRUE(view);
    // The sheet is at most 640 wide; its cards share what is left of it.
    clock->settle();
    EXPECT_TRUE(view->sideBySideForTest());
    // Below 640 the window itself limits the sheet, so the cards have to stack. Widening it again
    // checks that the layout also finds its way back.
    window->resize(460, 1000);
    clock->advance(50);
    EXPECT_FALSE(view->sideBySideForTest());
    window->resize(800, 1000);
    clock->advance(50);
    EXPECT_TRUE(view->sideBySideForTest());
}

// ---------------------------------------------------------------------------

DuplicateInvoiceSummary doc(const char* id, const char* number, bool openable = true, bool sent = false) {
    Json m = Json::object();
    m["id"] = id;
    m["invoice_no"] = number;
    m["total"] = 95;
    m["created_at"] = "2026-03-14T09:30:00.000Z";
    m["sent_date"] = sent ? "2026-03-15" : "";
    // Whether the document can be opened is not part of the map; it is handed over beside it.
    return DuplicateInvoiceSummary::fromMap(m, openable);
}

// Gives the sheet a real router with two routes, so a test can see which document a tap leads to.
// The invoice route only notes the id it was called with and returns a blank page.
class DuplicateJobSheetTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        stack = std::make_unique<QStackedWidget>();
        router = std::make_unique<AppRouter>(stack.get());
        router->addRoute("/", [](const RouteMatch&) { return new QWidget(); });
        router->addRoute("/invoices/:id", [this](const RouteMatch& m) {
            opened << m.params.value("id");
            return new QWidget();
        });
        router->go("/");
        // The navigator key is shared by the whole program. The sheet has no router argument, so
        // this is how its navigation reaches the router of this test.
        rootNavigatorKey().router = router.get();
    }
    // The order matters: the sheet closes while the router still exists, the shared pointer is
    // cleared before the router is destroyed, and the router goes before the stack it was built
    // on.
    void TearDown() override {
        if (auto* sheet = topSheet(window.get())) sheet->closeWithoutValue();
        clock->advance(600);
        rootNavigatorKey().router = nullptr;
        router.reset();
        stack.reset();
        UiFixture::TearDown();
    }
    // The default client has spaces around it on purpose, so the subtitle check also shows that
    // they are trimmed.
    DuplicateJobSheetView* open(std::vector<DuplicateInvoiceSummary> entries, QString title = "Rekey front door",
                                QString client = "  Hartley Locks ") {
        shown = test::track(showDuplicateJobDialog(window.get(), std::move(entries), title, client));
        clock->advance(700);
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? sheet->findChild<DuplicateJobSheetView*>() : nullptr;
    }

    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<AppRouter> router;
    QStringList opened;
    std::shared_ptr<test::Outcome<bool>> shown;
};

// Both parts are trimmed before they are tested for emptiness, so a client of two spaces leaves
// neither a separator nor a gap behind.
TEST(DuplicateJobSubtitle, LeavesOutEmptyParts) {
    EXPECT_EQ(duplicateJobSubtitle(" Rekey ", " Hartley "), "Rekey · Hartley");
    EXPECT_EQ(duplicateJobSubtitle("", "Hartley"), "Hartley");
    EXPECT_EQ(duplicateJobSubtitle("Rekey", "  "), "Rekey");
    EXPECT_EQ(duplicateJobSubtitle("", ""), "");
}

TEST_F(DuplicateJobSheetTest, ChoosingADocumentClosesTheSheetAndOpensIt) {
    DuplicateJobSheetView* view = open({doc("a-1", "INV-0004", true, true), doc("b-2", "INV-0005")});
    ASSERT_TRUE(view);
    EXPECT_TRUE(labelTexts(view).contains(translateArgs("sync.duplicate_job_title", {"2"})));
    EXPECT_TRUE(labelTexts(view).contains("Rekey front door · Hartley Locks"));
    EXPECT_TRUE(labelTexts(view).contains(translate("sync.duplicate_job_body_two")));
    EXPECT_TRUE(labelTexts(view->tiles()[0]).contains(translate("invoices.status_sent")));
    EXPECT_FALSE(labelTexts(view->tiles()[1]).contains(translate("invoices.status_sent")));
    // The second tile is used because a sheet that opened the first document whatever was tapped
    // would otherwise pass.
    test::mouseClick(view->tiles()[1]);
    clock->advance(600);
    EXPECT_TRUE(shown->done);
    EXPECT_FALSE(topSheet(window.get()));
    EXPECT_EQ(opened, QStringList{"b-2"});
    EXPECT_EQ(router->locations().last(), "/invoices/b-2");
}

TEST_F(DuplicateJobSheetTest, ADocumentNotOnThisDeviceCannotBeOpened) {
    DuplicateJobSheetView* view = open({doc("a-1", "INV-0004"), doc("b-2", "INV-0005", false)});
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->tiles()[0]->findChild<QWidget*>("tileOpen"));
    EXPECT_FALSE(view->tiles()[1]->findChild<QWidget*>("tileOpen"));
    test::mouseClick(view->tiles()[1]);
    clock->advance(600);
    // The tap must neither navigate nor close the sheet, so the user can still pick the other
    // document.
    EXPECT_FALSE(shown->done);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DuplicateJobSheetTest, TwoStandSideBySideWhenThereIsRoomThreeAlwaysStack) {
    DuplicateJobSheetView* two = open({doc("a", "INV-1"), doc("b", "INV-2")}, "", "");
    ASSERT_TRUE(two);
    // With title and client both empty there is no subtitle label at all, not just a blank one.
    EXPECT_FALSE(two->findChild<QLabel*>("sheetSubtitle"));
    clock->settle();
    EXPECT_TRUE(two->sideBySide());
    window->resize(460, 1000);
    clock->advance(50);
    EXPECT_FALSE(two->sideBySide());
    window->resize(800, 1000);
    clock->advance(50);
    // The first sheet has to be gone before the second opens, because open() looks for its view in
    // the topmost sheet.
    topSheet(window.get())->closeWithoutValue();
    clock->advance(600);

    DuplicateJobSheetView* three = open({doc("a", "INV-1"), doc("b", "INV-2"), doc("c", "INV-3")});
    ASSERT_TRUE(three);
    EXPECT_TRUE(labelTexts(three).contains(translate("sync.duplicate_job_body_many")));
    clock->settle();
    // Shows that the stacking comes from the number of documents and not from a lack of room.
    EXPECT_GE(three->width(), 560);
    EXPECT_FALSE(three->sideBySide());
}

}  // namespace
}  // namespace qw
