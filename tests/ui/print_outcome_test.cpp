/*
 * Runs showPrintOutcome for six PrintOutcome values and checks the kind and the text of the toast
 * that is current right after the call.
 */
#include "core/translations.h"
#include "ui/print_outcome_toast.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using PrintOutcomeToastTest = test::UiFixture;

TEST_F(PrintOutcomeToastTest, EachOutcomeHasItsToast) {
    struct Case {
        PrintOutcome outcome;
        ToastType kind;
        const char* key;
    };
    const Case cases[] = {
        {PrintOutcome::basildi, ToastType::success, "printing.printed"},
        {PrintOutcome::kagitAzaldi, ToastType::warning, "printing.paper_low"},
        {PrintOutcome::gonderildi, ToastType::success, "printing.sent"},
        {PrintOutcome::kagitYok, ToastType::warning, "printing.no_paper"},
        {PrintOutcome::ulasilamadi, ToastType::error, "printing.unreachable"},
        {PrintOutcome::desteklenmiyor, ToastType::error, "printing.not_supported_here"},
    };
    QStringList texts;
    for (const Case& c : cases) {
        showPrintOutcome(window.get(), c.outcome);
        ToastCard* card = currentToastEntry();
        ASSERT_TRUE(card) << c.key;
        EXPECT_EQ(card->kind(), c.kind) << c.key;
        EXPECT_EQ(card->message(), translate(c.key)) << c.key;
        // If translate handed back the key itself for a missing text, the equality above would
        // still hold; this line catches that.
        EXPECT_NE(card->message(), c.key) << "the text exists";
        texts << card->message();
    }
    // Two outcomes sharing one text would leave five entries here instead of six.
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), int(std::size(cases))) << "every outcome reads differently";
}

}  // namespace
}  // namespace qw
