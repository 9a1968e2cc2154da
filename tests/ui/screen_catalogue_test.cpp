// Set-up rules of shared components that name their values: a toast under reduced motion, the
// labels of the focus takers.
#include "ui/display/amount_hiding_curtain.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui_test_support.h"

#include <QLabel>

namespace qw {
namespace {

class ScreenCatalogueTest : public test::UiFixture {};

TEST_F(ScreenCatalogueTest, AToastUnderReducedMotionShowsAFullBarAndStillLeavesOnTime) {
    // Set before the toast is shown, so the card starts its countdown with motion already reduced.
    Motion::setReducedSource([] { return true; });
    showToast(window.get(), "calm", ToastType::success);
    QPointer<ToastCard> card = currentToastEntry();
    ASSERT_TRUE(card);
    clock->advance(16);
    // A running countdown would have dropped slightly below 1.0 after 16 ms; the exact value shows
    // that the bar stands still.
    EXPECT_DOUBLE_EQ(card->countdownValue(), 1.0);
    // The total is now 2916 ms and the card still stays; at 3066 ms it must be leaving, so the
    // still bar has not changed its lifetime.
    clock->advance(2900);
    EXPECT_NE(card->phase(), ToastCard::Phase::leaving);
    clock->advance(150);
    EXPECT_EQ(card->phase(), ToastCard::Phase::leaving);
    clock->advance(500);
    EXPECT_EQ(currentToastEntry(), nullptr);
}

TEST_F(ScreenCatalogueTest, FocusTakersCarryTheirLabels) {
    AppDropdownOptions options;
    options.items = {AppDropdownItem{QVariant("recent"), "Recent"}};
    auto* dropdown = new AppDropdown(options, window.get());
    auto* curtain = new AmountHidingCurtain(
        new QLabel("120,00"), true, [] {}, window.get());
    const struct {
        QWidget* owner;
        const char* label;
    } cases[] = {{dropdown, "QWAcilirMenu"}, {curtain, "QWParaGizlemePerdesi"}};
    for (const auto& c : cases) {
        // The label is looked up as an object name, on a child of the component and not on the
        // component itself.
        auto* node = c.owner->findChild<QWidget*>(QString::fromLatin1(c.label));
        ASSERT_TRUE(node) << c.label;
        // Tests one flag and not equality, so a policy such as Qt::StrongFocus, which contains
        // TabFocus, passes too.
        EXPECT_TRUE(node->focusPolicy() & Qt::TabFocus) << c.label;
    }
}

}  // namespace
}  // namespace qw
