/*
 * Checks how the onboarding record's module switches decide what the user sees, from the bare rule
 * up to the painted sidebar. The first tests put JSON records through AppModules, and the next
 * ones check the filtered menu and which entry a route highlights. The widget tests then build
 * real panels from those same lists and send them mouse, enter and leave events directly, without
 * a real pointer. Theme mode and the reduced-motion source are shared by the whole process, so a
 * test that changes them puts them back at its end.
 */
#include "app/app_modules.h"
#include "app/app_sidebar.h"
#include "core/json.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Builds the record as {"setup": {"done": ..., "modules": {...}}}, the nesting that the module
// rule reads.
Json onboarding(bool done, Json modules) {
    Json setup = Json::object();
    setup["done"] = done;
    setup["modules"] = std::move(modules);
    Json o = Json::object();
    o["setup"] = std::move(setup);
    return o;
}

// The name labels a failure and also becomes the suffix of the generated test, so it must be
// unique and hold only letters, digits and underscores.
struct ModuleCase {
    const char* name;
    Json onboarding;
    const char* module;
    bool enabled;
};

class ModuleSwitchTable : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleSwitchTable, IsEnabled) {
    const ModuleCase& c = GetParam();
    EXPECT_EQ(AppModules::isEnabledIn(c.onboarding, QString::fromUtf8(c.module)), c.enabled) << c.name;
}

// A switch turns a module off only if setup is done and the value is the boolean false: 0, the
// text "false" or a missing key leaves it on, and done given as the text "true" counts as not
// done. Modules that are not optional, such as clients, ignore their switch. Vehicles and
// properties cannot both be off: with both set to false, vehicles stays on and properties goes.
const ModuleCase kModules[] = {
    {"before_setup_everything_on", onboarding(false, {{"pos", false}}), "pos", true},
    {"no_onboarding", Json::object(), "vault", true},
    {"pos_off", onboarding(true, {{"pos", false}}), "pos", false},
    {"tv_missing_is_on", onboarding(true, {{"pos", false}}), "tv", true},
    {"not_optional", onboarding(true, {{"clients", false}}), "clients", true},
    {"vehicles_off_alone", onboarding(true, {{"vehicles", false}}), "vehicles", false},
    {"properties_stays_when_vehicles_off", onboarding(true, {{"vehicles", false}}), "properties", true},
    {"both_off_vehicles_on", onboarding(true, {{"vehicles", false}, {"properties", false}}), "vehicles", true},
    {"both_off_properties_off", onboarding(true, {{"vehicles", false}, {"properties", false}}), "properties", false},
    {"zero_is_not_false", onboarding(true, {{"vault", 0}}), "vault", true},
    {"text_false_is_not_false", onboarding(true, {{"vault", "false"}}), "vault", true},
    {"done_as_text_is_not_done", Json{{"setup", {{"done", "true"}, {"modules", {{"pos", false}}}}}}, "pos", true},
};
INSTANTIATE_TEST_SUITE_P(Modules, ModuleSwitchTable, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });

// The module is normally the first dotted part, so "vault.anything.else" gives vault, while
// "menu.pos" is matched through its second part. A third part after menu, an empty first part or a
// module that is not optional gives none.
TEST(AppModules, ModuleOfNotificationKey) {
    struct Row {
        const char* key;
        const char* module;  // "" = none
    } rows[] = {{"notifications.pref_calendar_inbound", "inbound"},
                {"menu.pos", "pos"},
                {"notifications", ""},
                {".pos", ""},
                {"vault.anything.else", "vault"},
                {"menu.clients", ""},
                {"menu.tv.x", ""}};
    for (const Row& r : rows)
        EXPECT_EQ(AppModules::moduleOfNotificationKey(r.key).value_or("").toStdString(), r.module) << r.key;
}

// Keeps the order of the items, so comparing two key lists checks the menu order as well as its
// contents.
QStringList keysOf(const QList<MenuItem>& items) {
    QStringList out;
    for (const MenuItem& i : items) out << menuItemKeyTail(i);
    return out;
}

// Switched-off modules drop out and the rest keep their order. With both asset modules off,
// vehicles still has its entry. Before setup is done the whole menu table is expected, whatever
// the switches say.
TEST(SidebarItems, FollowTheModuleSwitches) {
    struct Row {
        const char* name;
        Json onboarding;
        QStringList expected;
    } rows[] = {
        {"all_on",
         onboarding(true, Json::object()),
         {"dashboard", "inventory", "pos", "inbound", "clients", "vehicles", "properties", "job_records", "invoices",
          "expenses", "todo", "vault", "tv", "calendar", "reports"}},
        {"optional_off",
         onboarding(true, {{"pos", false}, {"tv", false}, {"inbound", false}, {"vault", false}}),
         {"dashboard", "inventory", "clients", "vehicles", "properties", "job_records", "invoices", "expenses", "todo",
          "calendar", "reports"}},
        {"both_assets_off",
         onboarding(true, {{"vehicles", false}, {"properties", false}}),
         {"dashboard", "inventory", "pos", "inbound", "clients", "vehicles", "job_records", "invoices", "expenses",
          "todo", "vault", "tv", "calendar", "reports"}},
        {"not_done_ignores_switches", onboarding(false, {{"pos", false}, {"vault", false}}), keysOf(menuTable())},
    };
    for (const Row& r : rows) EXPECT_EQ(keysOf(visibleMenuItemsFor(r.onboarding)), r.expected) << r.name;
}

// An unknown route falls back to the dashboard, but a known page without an entry of its own, such
// as settings or a hidden vault, highlights nothing (-1). Detail paths and query strings count
// towards their section's entry.
TEST(SidebarItems, HighlightFollowsTheLocation) {
    const QList<MenuItem> all = visibleMenuItemsFor(onboarding(true, Json::object()));
    const QList<MenuItem> noVault = visibleMenuItemsFor(onboarding(true, {{"vault", false}}));
    struct Row {
        const char* location;
        const QList<MenuItem>* items;
        const char* expectedKey;  // "" = -1
    } rows[] = {
        {"/jobs/J1?tab=2", &all, "job_records"},
        {"/settings?action=my-feedback", &all, ""},
        {"/", &all, "dashboard"},
        {"/nowhere", &all, "dashboard"},
        {"/vault", &noVault, ""},
        {"/vault", &all, "vault"},
        {"/pos/history?q=abc", &all, "pos"},
        {"/tv-management/display/D1", &all, "tv"},
        {"/invoices", &noVault, "invoices"},
    };
    for (const Row& r : rows) {
        // The index counts within the list passed in, not the full menu, so it must be used with
        // that same filtered list.
        const int i = menuIndexForRoute(r.location, *r.items);
        EXPECT_EQ(i < 0 ? std::string() : menuItemKeyTail((*r.items)[i]).toStdString(), r.expectedKey) << r.location;
    }
}

TEST(SidebarWidget, ListsTheVisibleEntriesWithOneSelected) {
    const QList<MenuItem> items = visibleMenuItemsFor(onboarding(true, {{"pos", false}}));
    QList<int> selected;
    SidebarPanel::Actions actions;
    actions.select = [&](int i) { selected << i; };
    // With pos hidden the list begins dashboard, inventory, inbound, clients, so the route of
    // client C1 selects index 3.
    SidebarPanel bar(items, menuIndexForRoute("/clients/C1", items), QString(), actions);
    ASSERT_EQ(bar.entries().size(), items.size());
    int highlighted = 0;
    for (SidebarMenuItem* e : bar.entries()) highlighted += e->isSelected() ? 1 : 0;
    EXPECT_EQ(highlighted, 1);
    // The focus target is expected to be the selected entry, which is what makes the cast to
    // SidebarMenuItem valid.
    EXPECT_EQ(menuItemKeyTail(static_cast<SidebarMenuItem*>(bar.focusTarget())->item()), "clients");
    EXPECT_EQ(bar.footer()->shownName(), "");
}

TEST(SidebarWidget, AnEntryPulledAwayIsDraggedAsItsKeyAndATapStillSelects) {
    const QList<MenuItem> items = visibleMenuItemsFor(onboarding(true, Json::object()));
    QList<int> selected;
    SidebarPanel::Actions actions;
    actions.select = [&](int i) { selected << i; };
    SidebarPanel bar(items, 0, QString(), actions);
    bar.resize(250, 900);
    bar.show();
    SidebarMenuItem* entry = nullptr;
    for (SidebarMenuItem* e : bar.entries())
        if (menuItemKeyTail(e->item()) == "job_records") entry = e;
    ASSERT_TRUE(entry);
    // Sends the event straight to the entry. The held buttons are passed separately because a
    // release reports the left button as its cause while no button is down any more.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, entry->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(entry, &e);
    };

    send(QEvent::MouseButtonPress, QPointF(40, 20), Qt::LeftButton);
    // Four times the drag distance is well past the threshold: with a distance of 10 the pointer
    // goes from x 40 to x 80.
    send(QEvent::MouseMove, QPointF(40 + 4 * QApplication::startDragDistance(), 22), Qt::LeftButton);
    // The drag has ended (nothing here takes a drop); it stays with the entry until deleted.
    auto* drag = entry->findChild<QDrag*>();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->mimeData()->text(), "job_records");
    EXPECT_EQ(drag->pixmap().size(), QSize(60, 60));
    // Half of the 60 by 60 pixmap, so the picture is centred under the pointer.
    EXPECT_EQ(drag->hotSpot(), QPoint(30, 30));
    // A release after a drag is not a tap.
    send(QEvent::MouseButtonRelease, QPointF(40, 20), Qt::NoButton);
    EXPECT_TRUE(selected.isEmpty());

    // A press that does not move far is a tap.
    send(QEvent::MouseButtonPress, QPointF(40, 20), Qt::LeftButton);
    // One pixel is below the drag threshold, so the press remains a tap.
    send(QEvent::MouseMove, QPointF(41, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(41, 20), Qt::NoButton);
    // Exactly one selection is expected, carrying the entry's position in the panel: job_records
    // is index 7 when every module is on.
    EXPECT_EQ(selected, QList<int>{int(bar.entries().indexOf(entry))});
}

// The selected entry is drawn in the accent blue in both themes; the others are grey and take
// the stronger text colour while the pointer is over them.
TEST(SidebarWidget, TheSelectedEntryIsBlueInBothThemesAndAHoveredOneDarkens) {
    // Reduced motion lets the colours be read right after each event, with no animation clock to
    // advance.
    Motion::setReducedSource([] { return true; });
    const ThemeMode before = ThemeService::instance().mode();
    const QList<MenuItem> items = visibleMenuItemsFor(onboarding(true, Json::object()));
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeService::instance().setMode(mode);
        SCOPED_TRACE(ThemeService::instance().isDark() ? "dark" : "light");
        // A new panel is built for each theme after the mode is set, with index 1 selected and
        // index 0 left as the plain entry to hover.
        SidebarPanel bar(items, 1, QString(), SidebarPanel::Actions{});
        // A missing label gives an invalid colour, so the comparison fails instead of
        // dereferencing null.
        const auto ink = [](SidebarMenuItem* e) {
            const auto* label = e->findChild<MarqueeText*>(QStringLiteral("sidebarEntryLabel"));
            return label ? label->style().color.value_or(QColor()) : QColor();
        };
        SidebarMenuItem* selected = bar.entries().at(1);
        SidebarMenuItem* other = bar.entries().at(0);
        ASSERT_TRUE(selected->isSelected());
        EXPECT_EQ(ink(selected), QColor(Palette::primary()));
        EXPECT_EQ(ink(other), QColor(Palette::onSurfaceSecondary()));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(other, &enter);
        EXPECT_EQ(ink(other), QColor(Palette::onSurface()));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(other, &leave);
        EXPECT_EQ(ink(other), QColor(Palette::onSurfaceSecondary()));
    }
    // The theme service outlives this test, so the earlier mode is restored for those that follow.
    ThemeService::instance().setMode(before);
    Motion::setReducedSource({});
}

// A footer button is one centred row: its icon, then its whole label, at the panel's width. Its
// hover background fades in over 150 ms and goes at once when the pointer leaves.
TEST(SidebarWidget, AFooterButtonCentresItsIconBesideItsLabelAndFadesItsHover) {
    // The test moves animation time by hand, so the fade can be examined part way through without
    // real waiting.
    test::AnimClock clock;
    // Motion must be on here, or there would be no fade to measure.
    Motion::setReducedSource([] { return false; });
    QWidget host;
    host.resize(250, 300);
    // The host is the footer's parent and deletes it.
    auto* footer = new SidebarFooter(
        "Ada", [] {}, [] {}, &host);
    footer->resize(250, footer->sizeHint().height());
    host.show();
    const QList<SidebarFooterButton*> buttons = footer->findChildren<SidebarFooterButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (SidebarFooterButton* button : buttons) {
        SCOPED_TRACE(button->label().toStdString());
        const QWidget* icon = button->findChild<QWidget*>(QStringLiteral("sidebarFooterIcon"));
        const auto* label = button->findChild<MarqueeText*>(QStringLiteral("sidebarFooterLabel"));
        ASSERT_TRUE(icon && label);
        const QRect i = icon->geometry(), l = label->geometry();
        EXPECT_LT(i.right(), l.left());
        EXPECT_NEAR(i.center().y(), l.center().y(), 1);
        // The gap left of the icon must match the gap right of the label within a pixel.
        // QRect::right() is the last pixel inside, hence the extra 1: in a button 200 wide whose
        // label ends at 169, the right gap is 200 - 1 - 169 = 30.
        EXPECT_NEAR(i.left(), button->width() - 1 - l.right(), 1) << "centred";
        EXPECT_GE(l.width(), label->sizeHint().width()) << "the label fits without scrolling";
    }
    SidebarFooterButton* button = buttons.first();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    // At 75 of 150 ms only a value strictly between 0 and 1 is required, so the test does not
    // depend on the easing curve. The next step brings the total to 175 ms, past the end.
    clock.advance(75);
    EXPECT_GT(button->hoverProgress(), 0.0);
    EXPECT_LT(button->hoverProgress(), 1.0);
    clock.advance(100);
    EXPECT_DOUBLE_EQ(button->hoverProgress(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    // The clock is not advanced after the leave event, which proves that the background goes at
    // once rather than fading out.
    EXPECT_DOUBLE_EQ(button->hoverProgress(), 0.0);
    Motion::setReducedSource({});
}

// An empty or blank name falls back to "U". The other rows need the first whole character
// upper-cased, not the first byte, since letters such as "ö" and "ş" take two bytes in UTF-8.
TEST(SidebarWidget, BadgeLetter) {
    struct Row {
        const char* name;
        const char* letter;
    } rows[] = {{"", "U"}, {"  ", "U"}, {"anna", "A"}, {"öykü", "Ö"}, {"Ümit", "Ü"}, {"şule", "Ş"}};
    for (const Row& r : rows) EXPECT_EQ(userInitial(QString::fromUtf8(r.name)).toStdString(), r.letter) << r.name;
}

}  // namespace
}  // namespace qw
