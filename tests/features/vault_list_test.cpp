// The vault's page over the real tables: what a query finds and in which order,
// the empty views, the search debounce, the category chips, the grid's columns and
// the add form and tour at the start; and the entry card's quick panel.
#include "core/translations.h"
#include "features/lists/record_list_view.h"
#include "features/vault/vault_entry_tile.h"
#include "features/vault/vault_screen.h"
#include "features/vault_fixture.h"
#include "ui/display/app_text.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Expected texts go through the same translation lookup as the widgets, so rewording a translation
// does not break these tests.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

// The value text the row draws, bullets while its secret is hidden.
QString shownValue(const VaultDetailRow* row) {
    // The label is found by its object name. If it is missing, the marker text makes the
    // comparison fail readably instead of following a null pointer.
    const auto* value = row->findChild<AppText*>(QStringLiteral("vaultRowValue"));
    return value ? value->text() : QStringLiteral("<no value text>");
}

// One category key gets a label of its own, "Logins". That word is in none of the columns the
// search test stores, so finding an entry by it proves that the translated label is searched.
QString listTranslate(const QString& key) {
    if (key == QLatin1String("vault.cat_accounts")) return QStringLiteral("Logins");
    return translate(key);
}

class VaultListTest : public VaultScreenFixture {
protected:
    VaultRepo repo() { return repoFor(client.get(), listTranslate); }
    void entry(const QString& id, const QString& title, const QString& user, const char* extraColumns = "",
               const QStringList& extra = {}, const QString& stamp = QStringLiteral("2026-01-01T00:00:00Z")) {
        // Five values are fixed and each one in `extra` adds another placeholder. `extraColumns`
        // must therefore start with a comma and name as many columns as `extra` has values, in the
        // same order: ", category" with one value gives six columns and six marks.
        SqlParams p{id, user, title, title.toLower(), stamp};
        for (const QString& v : extra) p.push_back(v);
        QString marks;
        for (qsizetype i = 0; i < extra.size(); ++i) marks += QStringLiteral(", ?");
        exec(QStringLiteral("INSERT INTO vault (id, user_id, title, search_title, updated_at") +
                 QString::fromLatin1(extraColumns) + QStringLiteral(") VALUES (?, ?, ?, ?, ?") + marks +
                 QStringLiteral(")"),
             p);
    }
    // The ids a query shows first, as its controller gives them.
    QStringList idsOf(const VaultListQuery& q) {
        std::unique_ptr<PagedListController<VaultEntry>> c = vaultListControllerFor(q, repo());
        // EXPECT is used because gtest's ASSERT macros return without a value, which a function
        // returning a list cannot do. The same holds in openScreen().
        EXPECT_TRUE(waitUntil([&] { return !c->state().loading; }));
        QStringList ids;
        for (const VaultEntry& e : c->state().rows()) ids << e.id;
        return ids;
    }
    VaultScreen* openScreen(std::optional<QString> action = std::nullopt) {
        VaultScreenDeps deps;
        deps.repo = repo();
        deps.timers = &timers;
        deps.openDetails = [this](const QString& id) { opened << id; };
        deps.openAdd = [this]() -> QCoro::Task<void> {
            order << "form";
            // The form's coroutine stays suspended here until formCloser times out. The test thus
            // decides how long the form is open and can look at `order` meanwhile.
            co_await qCoro(&formCloser, &QTimer::timeout);
        };
        // The flag is read through `this` at each call, so a test can change tourDue without
        // rebuilding the deps.
        deps.tourActive = [this] { return tourDue; };
        deps.runTour = [this] { order << "tour"; };
        auto* screen = new VaultScreen(std::move(action), std::nullopt, deps);
        // The layout makes the screen a child of the window, which deletes it in TearDown. A
        // second openScreen() in one test adds a screen beside the first.
        window->layout()->addWidget(screen);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->controller() && !screen->controller()->state().loading; }));
        settle();
        return screen;
    }

    QStringList opened, order;
    bool tourDue = true;
    // Fires when the test closes the add form.
    QTimer formCloser;
};

TEST_F(VaultListTest, AQueryFindsByEveryTextButTheSecrets) {
    const QString other = "someone-else";
    entry("v1", "Supplier portal", userId, ", category, username, notes, url",
          {"vault.cat_accounts", "shop@example.com", "", "portal.example.com"});
    entry("v2", "Gate", userId, ", category, notes, password, is_favorite",
          {"vault.cat_tool_info", "code for the back gate", *EncryptService::instance().encrypt("hunter2"), "0"});
    // This row belongs to another user but matches both "portal" and the accounts category, so it
    // would turn up in several cases below if a query forgot to filter by user.
    entry("v3", "Their portal", other, ", category", {"vault.cat_accounts"});
    struct Case {
        const char* name;
        const char* search;
        bool favourites;
        QStringList ids;
        bool filtered;
    };
    // `filtered` is expected to follow what the query really narrows: three blanks leave it false
    // and find both entries, while favourites only makes it true even though nothing is found.
    const Case cases[] = {
        {"title", "portal", false, {"v1"}, true},
        {"user name", "shop@", false, {"v1"}, true},
        {"notes", "back gate", false, {"v2"}, true},
        {"web address", "example.com", false, {"v1"}, true},
        {"the translated category label", "logins", false, {"v1"}, true},
        {"never the password", "hunter2", false, {}, true},
        {"spaces are no search", "   ", false, {"v1", "v2"}, false},
        {"favourites only, none there", "", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultListQuery q;
        q.searchText = QString::fromLatin1(c.search);
        q.favoritesOnly = c.favourites;
        QStringList ids = idsOf(q);
        // Order is not the point of this test, so the ids are sorted to match the expected lists,
        // which are written in ascending order.
        ids.sort();
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(q.filtered(), c.filtered);
    }
}

// The day is i % 27 + 1, so i = 26 gives day 27 and i = 27 starts again at 01. Each stamp is a
// valid date in February 2026, later than both exact titles from 2025.
TEST_F(VaultListTest, WithASearchTheFirstPageHoldsTheMostRelevant) {
    // 34 entries that only contain the word, made later (first in the recent order), and two
    // whose title is the word, made first.
    for (int i = 0; i < 34; ++i)
        entry(QString("a%1").arg(i, 2, 10, QChar('0')), QString("Old note with a key inside %1").arg(i), userId, "", {},
              QString("2026-02-%1T00:00:00Z").arg(i % 27 + 1, 2, 10, QChar('0')));
    entry("exact1", "Key", userId, "", {}, "2025-01-01T00:00:00Z");
    entry("exact2", "key", userId, "", {}, "2025-01-02T00:00:00Z");
    VaultListQuery q;
    q.searchText = "key";
    const QStringList ids = idsOf(q);
    // All 36 entries contain the word, but the first page stops at 30. Ranking only the rows of a
    // page picked by date would therefore miss the two exact titles.
    ASSERT_EQ(ids.size(), 30);
    // The two are compared as a set because their titles differ only in case, and the test does
    // not fix which comes first.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.begin() + 2), (QSet<QString>{"exact1", "exact2"}));
    q.searchText.clear();
    // The 34 newer notes fill the 30 places of the first page, so the older exact1 falls outside
    // it.
    EXPECT_FALSE(idsOf(q).contains("exact1")) << "without a search the recent order decides";
}

TEST_F(VaultListTest, TheGridHasOneToThreeColumns) {
    struct Case {
        int width, columns;
    };
    // Four cards, so a fourth column would show.
    for (int i = 0; i < 4; ++i) entry(QString("v%1").arg(i), QString("Entry %1").arg(i), userId);
    VaultScreen* screen = openScreen();
    // The widths lie on both sides of each change: 595 and 596 for the second column, 861 and 862
    // for the third. 2000 shows that the count stops at three.
    for (const Case& c : {Case{595, 1}, Case{596, 2}, Case{861, 2}, Case{862, 3}, Case{2000, 3}}) {
        SCOPED_TRACE(c.width);
        QScrollArea* scroll = screen->list()->scrollArea();
        for (int i = 0; i < 3 && scroll->viewport()->width() != c.width; ++i) {
            // The widths apply to the scroll viewport, not the window, so the window is resized by
            // what the viewport is off. If the viewport is 1280 in a window of 1300 and 595 is
            // wanted, the window becomes 615. Further rounds correct for a layout that shifts
            // after the resize.
            window->resize(window->width() + c.width - scroll->viewport()->width(), window->height());
            settle();
        }
        ASSERT_EQ(scroll->viewport()->width(), c.width);
        // Cards in one column share their x position, so the number of distinct values is the
        // number of columns.
        QSet<int> xs;
        for (const QString& id : screen->list()->shownIds())
            if (QWidget* w = screen->list()->rowWidget(id)) xs << w->x();
        EXPECT_EQ(xs.size(), c.columns);
    }
}

TEST_F(VaultListTest, TheEmptyViewTellsAWelcomeFromNoResults) {
    VaultScreen* screen = openScreen();
    ASSERT_NE(screen->list()->statusView(), nullptr);
    EXPECT_EQ(screen->list()->statusView()->objectName(), "vaultWelcome");
    // The entry is not a favourite, so the filter leaves no rows although the vault is no longer
    // empty. That difference is what separates the two views.
    entry("v1", "Gate", userId);
    screen->setFavoritesOnly(true);
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->state().loading; }));
    settle();
    // The cast gives null for a status view of another type, so the next check fails cleanly
    // before spec() is called.
    auto* view = qobject_cast<ListEmptyView*>(screen->list()->statusView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->spec(), ListEmptySpec::noResults());
}

TEST_F(VaultListTest, TypingSearchesOnce300msAfterTheLastKeyAndClearingAtOnce) {
    entry("v1", "Gate", userId);
    entry("v2", "Portal", userId);
    VaultScreen* screen = openScreen();
    PagedListController<VaultEntry>* first = screen->controller();
    // Each key is followed by 200 ms, less than the wait. The keys come at 0, 200 and 400 ms, and
    // the loop ends at 600. If a key did not restart the wait, a search would already have run by
    // then.
    for (const char* typed : {"p", "po", "por"}) {
        screen->onSearchChanged(QString::fromLatin1(typed));
        timers.advance(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(screen->controller(), first) << "still typing";
    EXPECT_EQ(screen->currentQuery().searchText, "");
    // Another 100 ms makes exactly 300 since the last key, and only the final text is searched.
    timers.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(screen->currentQuery().searchText, "por");
    // The controller is asked for again instead of using `first`, since a changed query may bring
    // a new one.
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->state().loading; }));
    EXPECT_EQ(screen->controller()->state().rows().size(), 1u);
    screen->onSearchChanged("port");
    screen->clearSearch();
    EXPECT_EQ(screen->currentQuery().searchText, "");
    // 400 ms is longer than the wait, so a search for "port" that was still pending would have run
    // by now.
    timers.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(screen->currentQuery().searchText, "") << "the pending search was dropped";
}

TEST_F(VaultListTest, ACategoryRemovedFromTheListFallsBackToAll) {
    // The rule is first checked as a plain function: a chosen category stays while its chip exists
    // and otherwise becomes the "all" choice. The screen is then taken through the same change.
    EXPECT_EQ(vaultCategoryAfterChange("Keys", vaultCategoryChips({"Keys", "Tools"})), "Keys");
    EXPECT_EQ(vaultCategoryAfterChange("Keys", vaultCategoryChips({"Tools"})), kVaultAllCategories);
    VaultScreen* screen = openScreen();
    screen->applyCategories({"vault.cat_accounts", "Keys"});
    EXPECT_EQ(screen->categoryChips(), (QStringList{"All", "vault.cat_accounts", "Keys"}));
    screen->setCategory("Keys");
    EXPECT_EQ(screen->currentQuery().category, QStringLiteral("Keys"));
    screen->applyCategories({"vault.cat_accounts"});
    EXPECT_EQ(screen->chosenCategory(), kVaultAllCategories);
    // "All" is a chip but not a category to search for, so the query carries no category at all
    // rather than the chip's name.
    EXPECT_FALSE(screen->currentQuery().category.has_value());
}

TEST_F(VaultListTest, CreateOpensTheFormFirstAndTheTourRunsOnceAfterIt) {
    VaultScreen* screen = openScreen(QStringLiteral("create"));
    settle();
    // The form is still open at this point, so the missing "tour" shows that the tour waits for
    // the form to close, not just for it to be opened.
    EXPECT_EQ(order, QStringList{"form"});
    formCloser.start(0);
    settle();
    EXPECT_EQ(order, (QStringList{"form", "tour"}));
    screen->startTourOnce();
    EXPECT_EQ(order.size(), 2) << "a second start does nothing";

    // The once-only rule belongs to a single screen: a newly opened one runs the tour again as
    // long as tourDue is true.
    order.clear();
    openScreen();
    settle();
    EXPECT_EQ(order, QStringList{"tour"}) << "without an action the tour comes right after the first frame";
    order.clear();
    tourDue = false;
    openScreen();
    settle();
    EXPECT_TRUE(order.isEmpty());
}

// ---- the card ----

VaultEntry cardEntry(const char* title, const char* category = "vault.cat_tool_info") {
    VaultEntry e;
    e.id = QStringLiteral("v1");
    e.title = QString::fromLatin1(title);
    // The category is read as UTF-8 because one test passes a name with an umlaut, which Latin-1
    // decoding would garble.
    e.category = QString::fromUtf8(category);
    return e;
}

TEST_F(VaultListTest, TheCardShowsTheFirstQuickPanelThatApplies) {
    using P = VaultEntryTile::QuickPanel;
    VaultEntry onlyPin = cardEntry("Safe");
    onlyPin.pin = "1234567";
    VaultEntry notes = cardEntry("Tip");
    notes.notes = "  hold 5 s  ";
    VaultEntry blankNotes = cardEntry("Nothing");
    blankNotes.notes = "   ";
    VaultEntry photos = cardEntry("Pictures");
    photos.imageUrls = {"a.jpg", "b.jpg"};
    VaultEntry elsewhere = cardEntry("Sealed elsewhere");
    // The placeholder for a secret sealed on another device sits in the password field, so the
    // card is still expected to show the credentials panel.
    elsewhere.password = VaultEntry::encryptedElsewhereText();
    struct Case {
        const char* name;
        VaultEntry entry;
        P panel;
    };
    const Case cases[] = {
        {"a PIN alone", onlyPin, P::credentials},
        {"notes", notes, P::notes},
        {"notes of blanks", blankNotes, P::nothing},
        {"photos", photos, P::attachments},
        {"a secret of another device", elsewhere, P::credentials},
    };
    for (const Case& c : cases) EXPECT_EQ(VaultEntryTile::quickPanelFor(c.entry), c.panel) << c.name;

    VaultEntryTile pin(onlyPin, {}, {});
    ASSERT_EQ(pin.rows().size(), 1);
    // The PIN has seven digits but eight bullets are drawn, so the mask does not give away the
    // length.
    EXPECT_EQ(shownValue(pin.rows()[0]), QString(8, QChar(0x2022))) << "eight bullets, whatever the length";
    VaultEntryTile tip(notes, {}, {});
    // The stored notes have blanks on both sides; the preview shows them trimmed.
    EXPECT_EQ(tip.notesPreview()->text(), "hold 5 s");
    VaultEntryTile pictures(photos, {}, {});
    EXPECT_EQ(pictures.photoCount()->text(), "2");
    EXPECT_EQ(pictures.fileCount(), nullptr) << "no files, no file count";
    VaultEntryTile nothing(blankNotes, {}, {});
    EXPECT_EQ(nothing.hintText()->text(), en("vault.no_quick_copy"));
}

TEST_F(VaultListTest, TheCardsTitleCategoryAndRevealsAreItsOwn) {
    // An empty title falls back to the "unknown" text. The category here is a user's own name and
    // appears as it is, while the next card's category is a translation key and appears
    // translated.
    VaultEntry unnamed = cardEntry("", "Schlüsseldienst");
    VaultEntryTile mine(unnamed, {}, {});
    EXPECT_EQ(mine.titleText()->text(), en("common.unknown"));
    auto* pill = mine.pill()->findChild<AppText*>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(), "Schlüsseldienst");
    VaultEntryTile tool(cardEntry("Drill"), {}, {});
    EXPECT_EQ(tool.pill()->findChild<AppText*>()->text(), en("vault.cat_tool_info"));

    VaultEntry secret = cardEntry("Portal");
    secret.username = "shop";
    secret.password = "hunter2";
    VaultEntryTile first(secret, {}, {});
    VaultEntryTile second(secret, {}, {});
    ASSERT_EQ(first.rows().size(), 2);
    first.togglePassword();
    // With both a user name and a password set, the user name is row 0 and the password row 1.
    EXPECT_EQ(shownValue(first.rows()[1]), "hunter2");
    // Both cards are built from the same entry, so this shows that the reveal state is kept by the
    // card and not by the entry.
    EXPECT_EQ(shownValue(second.rows()[1]), QString(8, QChar(0x2022))) << "the other card stays masked";
    clock->advance(60'000);
    EXPECT_EQ(shownValue(first.rows()[1]), "hunter2") << "nothing hides it again by itself";
    first.copyValue(QString(), "nothing");
    // A known text goes onto the clipboard first, so finding it unchanged proves that the empty
    // value did not overwrite it.
    QGuiApplication::clipboard()->setText("before");
    first.copyValue(QString(), "nothing");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "an empty value copies nothing";
    // This card was never revealed. copyValue() works on the value it is given and not on the
    // bullets the row draws.
    second.copyValue("hunter2", en("common.password"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hunter2") << "copied while masked";
}

}  // namespace
}  // namespace qw
