// The counter's amount dialogs as the cashier uses them: the keypad types
// under each dialog's rules, the cash dialog's suggestions, change and
// confirm, the discount's warning, the free line's errors and the line
// price's difference and reset.
#include "features/pos/pos_checkout.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_screen_state.h"
#include "inventory_ui_fixture.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// Helpers shared by the dialog tests. Most tests build a dialog directly with a callback that
// stores its answer in a local optional, so an empty optional means the dialog has not answered
// yet. The sheet tests go through the fixture's window and clock instead.
class PosDialogsTest : public InventoryUiTest {
protected:
    // Each character is one key press and '<' stands for the keypad's back key, so "<<50" after
    // "30" removes both digits and leaves 50.
    void press(PosKeypad* keypad, const QString& keys) {
        for (const QChar k : keys) keypad->press(k == QLatin1Char('<') ? QStringLiteral("back") : QString(k));
    }
    // The text the dialog shows under `name`; empty while it is hidden.
    static QString shown(const QWidget& dialog, const char* name) {
        // A missing label fails the test as well as giving an empty string, so a check that
        // expects "" cannot pass just because the label was renamed.
        const auto* text = dialog.findChild<AppText*>(QString::fromLatin1(name));
        if (!text) {
            ADD_FAILURE() << "the dialog has no " << name;
            return {};
        }
        // isVisibleTo asks whether the label would show if the dialog did. Many of these dialogs
        // are never shown, and isVisible would be false for all their labels.
        return text->isVisibleTo(&dialog) ? text->text() : QString();
    }
    // Answers the sheet's dialog, or dismisses the sheet, and gives what the sheet answered.
    template <class Dialog, class T>
    std::optional<T> answerSheet(QCoro::Task<std::optional<T>> showing, bool dismiss,
                                 const std::function<void(Dialog&)>& answer) {
        // The task is already running when it arrives here, so settling lets the sheet come up
        // before it is looked for. Dialog has to be named by the caller, while T is deduced from
        // the task.
        settle();
        EXPECT_TRUE(PosScreenState::instance().sheetOpen());
        Dialog* dialog = sheet() ? sheet()->findChild<Dialog*>() : nullptr;
        EXPECT_TRUE(dialog);
        // If the dialog was not found, the sheet is dismissed even when an answer was wanted, so
        // that the await at the end has a closed sheet to finish on.
        if (dialog && !dismiss)
            answer(*dialog);
        else if (sheet())
            sheet()->dismissByUser();
        clock->advance(400);
        settle();
        EXPECT_FALSE(sheet());
        EXPECT_FALSE(PosScreenState::instance().sheetOpen());
        // The result is awaited after the sheet has been answered or dismissed; awaiting it
        // earlier would wait for an answer this function had not given yet.
        return await(std::move(showing));
    }
};

TEST_F(PosDialogsTest, TheCashDialogSuggestsAmountsAndConfirmsOnlyWhatCovers) {
    std::optional<double> received;
    PosCashDialog dialog(37.40, [&](double v) { received = v; });
    QStringList chips;
    for (PosQuickAmountChip* c : dialog.chips()) chips << c->label();
    EXPECT_EQ(chips,
              QStringList({en("pos.exact_amount"), posFormatMoney(40), posFormatMoney(50), posFormatMoney(100)}));
    EXPECT_TRUE(dialog.keypad()->hasExtraKey());
    // 30 is less than 37.40, so no change is shown and confirm stays inactive.
    press(dialog.keypad(), QStringLiteral("30"));
    EXPECT_EQ(shown(dialog, "posCashStatus"), en("pos.cash_received"));
    EXPECT_FALSE(dialog.confirmButton()->isActive());
    // The two backs clear the 30, and 50 - 37.40 gives the 12.60 of change.
    press(dialog.keypad(), QStringLiteral("<<50"));
    EXPECT_EQ(shown(dialog, "posCashStatus"), en("pos.change_due") + QStringLiteral("  ") + posFormatMoney(12.60));
    ASSERT_TRUE(dialog.confirmButton()->isActive());
    // The first chip is the exact amount. It replaces the typed 50 rather than adding to it, and
    // the entry drops the trailing zero of 37.40.
    mouseClick(dialog.chips().first());
    EXPECT_EQ(dialog.entry().text(), "37.4");
    EXPECT_EQ(shown(dialog, "posCashStatus"), en("pos.cash_received")) << "the exact amount gives no change";
    mouseClick(dialog.confirmButton());
    EXPECT_EQ(received, 37.4);

    // With nothing to pay there is no amount to suggest, so even the exact chip is left out.
    PosCashDialog nothing(0, [](double) {});
    EXPECT_TRUE(nothing.chips().isEmpty());
    const auto* drawer = nothing.findChild<AppButton*>(QStringLiteral("posCashDrawer"));
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->label(), en("printing.open_drawer"));
    EXPECT_FALSE(drawer->isVisibleTo(&nothing)) << "no drawer until the printers answer";
}

TEST_F(PosDialogsTest, TheDiscountWarnsAtItsLimitAndReturnsItsType) {
    std::optional<PosDiscountChoice> chosen;
    // The discount applies to 80, which is also the most a fixed discount may be: 90 brings the
    // warning, and one back, leaving 9, takes it away.
    PosDiscountDialog dialog(80, 0, QStringLiteral("fixed"), [&](PosDiscountChoice c) { chosen = c; });
    press(dialog.keypad(), QStringLiteral("90"));
    EXPECT_EQ(shown(dialog, "posDiscountWarning"),
              translateArgs(QStringLiteral("pos.discount_max"), {posFormatMoney(80)}));
    press(dialog.keypad(), QStringLiteral("<"));
    EXPECT_EQ(shown(dialog, "posDiscountWarning"), "");
    dialog.chooseType(QStringLiteral("percent"));
    // The 9 typed as a fixed amount does not carry over to percent. The 1 and the 2 are taken and
    // the 5 is refused, as 125 would pass 100 percent; 12 percent of 80 is then 9.60.
    press(dialog.keypad(), QStringLiteral("125"));
    EXPECT_EQ(dialog.state().entry().text(), "12");
    EXPECT_EQ(shown(dialog, "posDiscountAmount"), QStringLiteral("\u2212 ") + posFormatMoney(9.60));
    dialog.submit();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->type, "percent");
    EXPECT_DOUBLE_EQ(chosen->value, 12);

    // This dialog writes to the same variable, which still holds 12, so reading 0 afterwards
    // proves that the empty submit did call back.
    PosDiscountDialog empty(80, 0, QStringLiteral("fixed"), [&](PosDiscountChoice c) { chosen = c; });
    EXPECT_EQ(shown(empty, "posDiscountAmount"), en("pos.discount_none"));
    empty.submit();
    EXPECT_DOUBLE_EQ(chosen->value, 0) << "OK with nothing typed removes the discount";
}

// The discount's type chips change their look over 180 ms while shown.
TEST_F(PosDialogsTest, TheDiscountTypeChipsFadeOverTheirTime) {
    PosDiscountDialog dialog(80, 0, QStringLiteral("fixed"), [](PosDiscountChoice) {});
    dialog.show();
    settle();
    QList<PosChoiceChip*> chips = dialog.findChildren<PosChoiceChip*>();
    ASSERT_EQ(chips.size(), 2);
    // The chips are told apart by their selected state, so the test does not depend on the order
    // in which findChildren returns them.
    PosChoiceChip* fixed = chips[0]->selected() ? chips[0] : chips[1];
    PosChoiceChip* percent = fixed == chips[0] ? chips[1] : chips[0];
    ASSERT_DOUBLE_EQ(fixed->fade()->amount(), 1);
    ASSERT_DOUBLE_EQ(percent->fade()->amount(), 0);
    dialog.chooseType(QStringLiteral("percent"));
    // 90 ms is halfway through the 180 ms, where the amount must lie strictly between 0 and 1. The
    // next 100 ms bring the total to 190, past the end.
    clock->advance(90);
    EXPECT_GT(percent->fade()->amount(), 0);
    EXPECT_LT(percent->fade()->amount(), 1);
    clock->advance(100);
    EXPECT_DOUBLE_EQ(percent->fade()->amount(), 1);
    EXPECT_DOUBLE_EQ(fixed->fade()->amount(), 0);
}

// The discount, free-line and line-price sheets answer what their dialog handed back and
// nothing once dismissed; the screen's keys stay still only while one is up.
TEST_F(PosDialogsTest, TheValueSheetsAnswerTheirDialogAndNothingWhenDismissed) {
    // The screen state is a single instance shared by the whole process, so anything an earlier
    // test left open is cleared before sheetOpen is checked.
    PosScreenState::instance().resetSheetOpenForTest();
    for (const bool dismiss : {false, true}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "chosen");
        const std::optional<PosDiscountChoice> chosen = answerSheet<PosDiscountDialog>(
            showDiscountSheet(window.get(), 80, 0, QStringLiteral("fixed")), dismiss, [&](PosDiscountDialog& d) {
                press(d.keypad(), QStringLiteral("5"));
                d.submit();
            });
        EXPECT_EQ(chosen.has_value(), !dismiss);
        if (chosen) {
            EXPECT_EQ(chosen->type, "fixed");
            EXPECT_DOUBLE_EQ(chosen->value, 5);
        }
        // The name, price and rate are handed in already filled, so the dialog can be submitted
        // without typing.
        const std::optional<PosFreeLineInput> added = answerSheet<PosFreeLineDialog>(
            showFreeLineSheet(window.get(), {0, 20}, 20, QStringLiteral("Key cutting"), 6), dismiss,
            [](PosFreeLineDialog& d) { d.submit(); });
        EXPECT_EQ(added.has_value(), !dismiss);
        if (added) {
            EXPECT_EQ(added->name, "Key cutting");
            EXPECT_DOUBLE_EQ(added->price, 6);
            EXPECT_DOUBLE_EQ(added->rate, 20);
        }
        const std::optional<double> price = answerSheet<PosLinePriceDialog>(
            showLinePriceSheet(window.get(), QStringLiteral("Blank"), 12, 12), dismiss, [&](PosLinePriceDialog& d) {
                // The entry opens with the current price, 12, so two backs are needed before the
                // 9; without them the digit would follow the old ones.
                press(d.keypad(), QStringLiteral("<<9"));
                mouseClick(d.saveButton());
            });
        EXPECT_EQ(price, dismiss ? std::nullopt : std::optional<double>(9));
    }
}

// A desktop keypad takes the keyboard too: digits, the point, Backspace and Enter; a text field
// of the dialog keeps its own keys.
TEST_F(PosDialogsTest, TheKeyboardTypesOnTheKeypad) {
    const auto type = [](QWidget* at, const QList<int>& keys) {
        for (int k : keys) QTest::keyClick(at, Qt::Key(k));
    };
    std::optional<double> received;
    PosCashDialog cash(37.40, [&](double v) { received = v; });
    cash.show();
    settle();
    type(&cash, {Qt::Key_3, Qt::Key_9, Qt::Key_Period, Qt::Key_5});
    EXPECT_EQ(cash.entry().text(), "39.5");
    // The point takes a Backspace of its own: 39.5 becomes 39. with the point still there, then
    // 39, then 3.
    type(&cash, {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace});
    EXPECT_EQ(cash.entry().text(), "3");
    type(&cash, {Qt::Key_Enter});
    EXPECT_FALSE(received) << "3 does not cover 37.40, so Enter confirms nothing";
    // The refused Enter left the 3 in place, so the 8 makes 38, which covers 37.40. Enter and
    // Return are separate Qt keys, and both must confirm.
    type(&cash, {Qt::Key_8, Qt::Key_Return});
    EXPECT_EQ(received, 38);

    std::optional<PosFreeLineInput> added;
    PosFreeLineDialog line({0, 20}, 20, {}, 0, [&](PosFreeLineInput i) { added = i; });
    line.show();
    settle();
    // The 4 typed while the name field has focus must land in the name and not in the price.
    line.nameField()->input()->setFocus();
    QTest::keyClicks(line.nameField()->input(), QStringLiteral("a4"));
    EXPECT_EQ(line.nameField()->text().toLower(), "a4") << "the name field keeps its keys";
    EXPECT_TRUE(line.price().isEmpty());
    // Once the field gives up focus the same kind of keys go to the price. The name typed above
    // stays, which is what lets Return submit the line.
    line.nameField()->input()->clearFocus();
    type(&line, {Qt::Key_1, Qt::Key_2, Qt::Key_Return});
    ASSERT_TRUE(added);
    EXPECT_DOUBLE_EQ(added->price, 12);
}

TEST_F(PosDialogsTest, AFreeLineNeedsANameAndAPrice) {
    std::optional<PosFreeLineInput> added;
    // The starting rate of 7.5 is not among the offered ones, so it is added after them as an
    // option of its own.
    PosFreeLineDialog dialog({0, 10, 20}, 7.5, {}, 0, [&](PosFreeLineInput i) { added = i; });
    QList<double> rates;
    for (PosTaxRateOption* o : dialog.rateOptions()) rates << o->rate();
    EXPECT_EQ(rates, QList<double>({0, 10, 20, 7.5}));
    dialog.submit();
    EXPECT_FALSE(added);
    EXPECT_TRUE(dialog.nameErrorShown());
    EXPECT_TRUE(dialog.priceErrorShown());
    // Typing is enough to clear each error, without another submit. The spaces around the name are
    // trimmed in the answer.
    dialog.nameField()->setText(QStringLiteral("  Key cutting "));
    EXPECT_FALSE(dialog.nameErrorShown());
    press(dialog.keypad(), QStringLiteral("6"));
    EXPECT_FALSE(dialog.priceErrorShown());
    dialog.chooseRate(20);
    dialog.submit();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, "Key cutting");
    EXPECT_DOUBLE_EQ(added->price, 6);
    EXPECT_DOUBLE_EQ(added->rate, 20);
}

TEST_F(PosDialogsTest, TheLinePriceShowsItsDifferenceAndGoesBackToTheListPrice) {
    std::optional<double> price;
    PosLinePriceDialog same(QStringLiteral("Blank"), 12, 12, [&](double p) { price = p; });
    EXPECT_FALSE(same.resetButton());
    EXPECT_EQ(shown(same, "posPriceDifference"), translateArgs(QStringLiteral("pos.list_price"), {posFormatMoney(12)}));
    // The entry starts at 12, so the backs clear it first; 10 against a list price of 12 shows a
    // difference of 2 with the minus sign.
    press(same.keypad(), QStringLiteral("<<10"));
    EXPECT_EQ(shown(same, "posPriceDifference"), translateArgs(QStringLiteral("pos.list_price"), {posFormatMoney(12)}) +
                                                     QStringLiteral("  ·  \u2212 ") + posFormatMoney(2));
    press(same.keypad(), QStringLiteral("<<"));
    EXPECT_FALSE(same.saveButton()->isActive()) << "nothing typed";
    press(same.keypad(), QStringLiteral("15"));
    EXPECT_TRUE(shown(same, "posPriceDifference").endsWith(QStringLiteral("+ ") + posFormatMoney(3)));

    PosLinePriceDialog overridden(QStringLiteral("Blank"), 12, 9.5, [&](double p) { price = p; });
    EXPECT_EQ(overridden.entry().text(), "9.5");
    ASSERT_TRUE(overridden.resetButton());
    mouseClick(overridden.resetButton());
    // Reset answers 0, not the list price of 12: zero is the value that stands for going back to
    // the list price.
    EXPECT_EQ(price, 0.0);
}

// The sale-done sheet's receipt: printed from the document read by its id, once
// while it prints, never left busy after a failure, and the sheet stays open
// until "no receipt" closes it.
TEST_F(PosDialogsTest, TheSaleDoneSheetPrintsItsDocumentOnceAtATimeAndStaysOpen) {
    // A gate for the fake printer: each print waits until this object's name changes, so the test
    // decides when printing ends. Qt signals only a real change, so every release needs a
    // different name.
    QObject release;
    bool failing = false;
    QStringList read;
    QStringList printed;
    PosSaleDonePrint printing;
    printing.read = [&read](QString id) -> QCoro::Task<std::optional<Invoice>> {
        read << id;
        Invoice doc;
        doc.id = id;
        doc.invoiceNo = QStringLiteral("RCP-0007");
        co_return doc;
    };
    // The captures live in the lambda object, not in the coroutine's frame, so that object must
    // outlive a print that is still waiting. The document is taken by value and stays with the
    // frame.
    printing.print = [&](QWidget*, Invoice doc) -> QCoro::Task<void> {
        printed << doc.invoiceNo;
        co_await qCoro(&release, &QObject::objectNameChanged);
        // The flag is read after the wait, so the failure comes while the button is already busy,
        // not from the click itself.
        if (failing) throw std::runtime_error("printer gone");
    };
    QCoro::Task<void> showing =
        showSaleDoneSheet(window.get(), QStringLiteral("doc-7"), QStringLiteral("RCP-0007"), 25, 5.0, printing);
    settle();
    ASSERT_TRUE(sheet());
    auto* print = sheet()->findChild<AppButton*>(QStringLiteral("posPrintReceipt"));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->label(), en("pos.print_receipt"));
    mouseClick(print);
    settle();
    EXPECT_TRUE(print->loading());
    mouseClick(print);
    settle();
    EXPECT_EQ(read, QStringList{"doc-7"});
    EXPECT_EQ(printed, QStringList{"RCP-0007"}) << "a tap while it prints does nothing";
    release.setObjectName(QStringLiteral("done"));
    settle();
    EXPECT_FALSE(print->loading());
    ASSERT_TRUE(sheet()) << "the sheet stays open after printing";

    // Set before the name changes, since the print looks at it on waking. The second entry in the
    // printed list shows that the button could be used again after the first print.
    failing = true;
    mouseClick(print);
    settle();
    release.setObjectName(QStringLiteral("failed"));
    settle();
    EXPECT_EQ(printed.size(), 2);
    EXPECT_FALSE(print->loading()) << "a failed print does not leave the button busy";

    AppButton* none = nullptr;
    for (AppButton* b : sheet()->findChildren<AppButton*>())
        if (b->label() == en("pos.no_receipt")) none = b;
    ASSERT_TRUE(none);
    mouseClick(none);
    clock->advance(400);
    settle();
    EXPECT_FALSE(sheet());
    // The task finishes once the sheet has closed; neither the successful print nor the failed one
    // ended it.
    EXPECT_TRUE(showing.isReady());
}

}  // namespace
}  // namespace qw::test
