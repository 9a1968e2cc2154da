/*
 * Checks the paged info sheet in two stages: the lookups from kind to letter, icon, page count and
 * translation keys run alone, then a fixture opens real sheets in a window. The fixture configures
 * the settings singleton over an ini file in a temporary directory. Time moves only when a test
 * advances the clock, so a step that opens, turns or closes something is followed by an advance
 * before its result is read.
 */
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/sheets/info_sheet.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/theme_service.h"
#include "ui_test_support.h"

namespace qw {
namespace {

TEST(InfoSheets, LettersIconsPagesAndKeys) {
    struct Row {
        InfoSheetKind kind;
        const char* letter;
        const char* icon;
        int pages;
    };
    const Row rows[] = {{InfoSheetKind::productCost, "a", "shopping_cart", 6},
                        {InfoSheetKind::expenseSwitches, "b", "receipt", 4},
                        {InfoSheetKind::createExpense, "c", "add_card", 4}};
    for (const Row& r : rows) {
        EXPECT_EQ(keyLetter(r.kind), r.letter);
        EXPECT_EQ(iconName(r.kind), r.icon);
        EXPECT_EQ(pageCount(r.kind), r.pages);
    }
    EXPECT_EQ(titleKey(InfoSheetKind::expenseSwitches), "info_sheets.b_title");
    EXPECT_EQ(subtitleKey(InfoSheetKind::createExpense), "info_sheets.c_subtitle");
    // Page numbers in keys start at 1, so 6 is the last page of productCost, not one past it.
    EXPECT_EQ(pageTitleKey(InfoSheetKind::productCost, 6), "info_sheets.a6_title");
    EXPECT_EQ(pageBodyKey(InfoSheetKind::productCost, 1), "info_sheets.a1_body");
}

// Binds the settings singleton to storage owned by the test object, with no user id and offline.
// The helpers look up the sheet's current widgets at each call, because turning a page changes the
// switchers' children.
class InfoSheetTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Drops an instance left by earlier code before configure gives it this fixture's
        // dependencies.
        SettingsService::resetInstance();
        prefs = std::make_unique<QSettings>(dir.path() + "/prefs.ini", QSettings::IniFormat);
        SettingsService::Deps d;
        // Captures this and reads prefs at each call, so the service must not use it after the
        // fixture is gone; TearDown resets the service for that reason.
        d.preferences = [this] { return prefs.get(); };
        d.userId = [] { return std::optional<QString>(); };
        d.isOnline = [] { return false; };
        SettingsService::instance().configure(d);
    }
    void TearDown() override {
        UiFixture::TearDown();
        SettingsService::resetInstance();
    }

    // Null when no sheet is open or when its content is another type of frame.
    QuickAddSheetFrame* frame() {
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? qobject_cast<QuickAddSheetFrame*>(sheet->content()) : nullptr;
    }
    InfoSheetPage* shownPage() {
        QuickAddSheetFrame* f = frame();
        return f ? qobject_cast<InfoSheetPage*>(f->bodySwitcher()->child()) : nullptr;
    }
    // Needs an open info sheet: unlike shownPage, it does not check frame() for null.
    QWidget* footerChild() { return frame()->footerSwitcher()->child(); }
    void tapPrimary() {
        auto buttons = footerChild()->findChildren<GradientPillButton*>();
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_EQ(buttons.size(), 1);
        test::mouseClick(buttons.front());
        clock->advance(400);
    }

    // Declared before prefs, so it is destroyed after it: QSettings may still write its file while
    // being destroyed, and the directory has to exist then.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> prefs;
};

TEST_F(InfoSheetTest, PagesCountUpAndOnlyTheLastOffersNeverAgain) {
    auto shown = test::track(showInfoSheet(window.get(), InfoSheetKind::productCost));
    clock->advance(700);
    // Five taps lead from page 1 to page 6. The last round does not tap, so the sheet is still
    // open for the step back.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        InfoSheetPage* page = shownPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->counter()->text(), QString::number(n) + QStringLiteral(" / 6"));
        EXPECT_EQ(page->title()->text(), translate(QStringLiteral("info_sheets.a%1_title").arg(n)));
        // The header keeps the sheet's title; no close button; back from page 2 on.
        QuickAddSheetHeader* header = frame()->headerForTest();
        EXPECT_EQ(header->titleText()->text(), translate(QStringLiteral("info_sheets.a_title")));
        EXPECT_FALSE(header->closeButton());
        EXPECT_EQ(header->leading(), n == 1 ? HeaderLeading::iconTile : HeaderLeading::backButton);
        const bool last = n == 6;
        EXPECT_EQ(footerChild()->findChildren<InfoSheetNeverAgainButton*>().size(), last ? 1 : 0);
        auto* primary = footerChild()->findChild<GradientPillButton*>();
        ASSERT_TRUE(primary);
        if (!last) tapPrimary();
    }
    // Back from the last page shows page 5 again.
    test::mouseClick(frame()->headerForTest()->backButton());
    clock->advance(400);
    // Going back must not count as finishing, so the future is still pending on page 5.
    EXPECT_EQ(shownPage()->counter()->text(), QStringLiteral("5 / 6"));
    EXPECT_FALSE(shown->done);
    // This first tap only moves from page 5 to page 6; the next one closes.
    tapPrimary();
    // OK on the last page ends it without silencing anything.
    tapPrimary();
    clock->advance(500);
    EXPECT_TRUE(shown->done);
    EXPECT_FALSE(SettingsService::instance().infoSheetsSilenced());
}

TEST_F(InfoSheetTest, IgnoresEscapeOutsideClicksAndDrags) {
    auto shown = test::track(showInfoSheet(window.get(), InfoSheetKind::expenseSwitches));
    clock->advance(700);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    // Becomes null if the sheet is deleted during the gestures, so the later check never reads a
    // dangling pointer.
    QPointer<BottomSheet> alive(sheet);
    // Taken before the gestures, to show afterwards that the panel is back at, or never left, its
    // place.
    const QRect panel = sheet->panel()->geometry();

    test::keyPress(sheet, Qt::Key_Escape);
    // Escape also goes to the button, since a key press may reach the sheet by way of a child
    // widget.
    test::keyPress(footerChild()->findChild<GradientPillButton*>(), Qt::Key_Escape);
    test::mouseClick(sheet, QPointF(10, 10));
    // A long, fast drag down on the panel.
    QWidget* p = sheet->panel();
    test::mousePress(p, QPointF(panel.width() / 2.0, 10));
    // Built by hand to hold the left button during the move: button() is NoButton, as Qt has it
    // for moves, while buttons() carries the left one. The pointer travels from y = 10 to y = 400,
    // 390 px down.
    QMouseEvent move(QEvent::MouseMove, QPointF(panel.width() / 2.0, 400),
                     p->mapToGlobal(QPointF(panel.width() / 2.0, 400)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p, &move);
    test::mouseRelease(p, QPointF(panel.width() / 2.0, 400));
    // Leaves time for a wrongly started close or a snap back to finish before the state is
    // compared.
    clock->advance(600);

    ASSERT_TRUE(alive);
    EXPECT_FALSE(sheet->isClosing());
    EXPECT_FALSE(shown->done);
    EXPECT_EQ(sheet->panel()->geometry(), panel);
    EXPECT_EQ(shownPage()->counter()->text(), QStringLiteral("1 / 4"));
    // User input cannot dismiss this sheet, so the test closes it from code.
    sheet->closeWithoutValue();
    clock->advance(500);
}

TEST_F(InfoSheetTest, NeverAgainSilencesEveryKind) {
    auto shown = test::track(showInfoSheet(window.get(), InfoSheetKind::createExpense));
    clock->advance(700);
    // createExpense has four pages, so three taps reach the last one, where the button exists.
    for (int n = 1; n < 4; ++n) tapPrimary();
    auto* never = footerChild()->findChild<InfoSheetNeverAgainButton*>();
    ASSERT_TRUE(never);
    // The label is the app's text element in the muted colour, and follows a theme switch.
    ASSERT_TRUE(never->labelText());
    EXPECT_EQ(never->labelText()->text(), translate(QStringLiteral("info_sheets.btn_never_again")));
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeService::instance().setMode(mode);
        // The same label object is read after both switches, so the colour must be updated in
        // place. QColor built from an RGB number is opaque, so the missing alpha byte does not
        // matter.
        EXPECT_EQ(never->labelText()->style().color, QColor(mode == ThemeMode::dark ? 0x94A3B8 : 0x64748B))
            << int(mode);
    }
    // A click where the label is drawn is a click on the button.
    QTest::mouseClick(never->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      never->labelText()->mapTo(never->window(), never->labelText()->rect().center()));
    clock->advance(500);
    EXPECT_TRUE(shown->done);
    // The choice is stored under the letter of the kind that was shown, here c, yet productCost,
    // letter a, is skipped below as well.
    EXPECT_TRUE(SettingsService::instance().silencedInfoSheets().contains(QStringLiteral("c")));
    EXPECT_TRUE(prefs->value(QStringLiteral("info_sheet_silenced_c")).toBool());

    // Another kind now completes at once and opens nothing.
    auto second = test::track(showInfoSheet(window.get(), InfoSheetKind::productCost));
    // One short step is enough because no sheet has to open; the cases above wait 700 for that.
    clock->advance(16);
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(topSheet(window.get()));
}

}  // namespace
}  // namespace qw
