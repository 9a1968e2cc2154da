// The customer form links page over live tables with a clock the test moves: the order of
// the links, their two groups, a link that expires while the page is open, what a card shows
// of a submission, creating a link and processing a submission from its card.
#include "features_fixture.h"

#include "core/translations.h"
#include "data/queries/form_links_dao.h"
#include "devbackend/dev_form_links.h"
#include "features/form_links/form_links.h"
#include "features/form_links/form_links_screen.h"
#include "settings/settings_service.h"
#include "sync/sync_engine.h"
#include "ui/app_button.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"

#include <QPointer>
#include <QTimer>

namespace qw::test {
namespace {

// Builds a link in memory for the tests that call the sorting functions directly, with no table
// behind it. Fields not named here keep the defaults of FormLink, so a link is unused unless a
// test says otherwise.
FormLink linkAt(const char* id, Instant created, Instant expires, bool used = false) {
    FormLink l;
    l.id = QString::fromLatin1(id);
    l.createdAt = created;
    l.expiresAt = expires;
    l.isUsed = used;
    return l;
}

// The submission's id is derived from its link, "s-old" for the link "old", so one submission per
// link is what this helper can tell apart. It counts as pending unless processed is passed as
// true.
FormSubmission submissionOf(const char* linkId, Instant at, bool processed = false) {
    FormSubmission s;
    s.id = QStringLiteral("s-") + QString::fromLatin1(linkId);
    s.formLinkId = QString::fromLatin1(linkId);
    s.submittedAt = at;
    s.isProcessed = processed;
    return s;
}

// The second group as the grid shows it: the ids of each row of cards, left to right.
QList<QStringList> shownSecondRows(const FormLinksList& list) {
    // Outer key y, inner key x. QMap iterates in ascending key order, so rows come out top to
    // bottom and cards left to right, whatever order the ids were inserted in. The list must be
    // laid out first, since cards sharing one position would overwrite each other.
    QMap<int, QMap<int, QString>> rows;
    for (const QString& id : list.secondGroupIds()) {
        // mapTo gives the card's top left corner in the list's own coordinates, so cards that sit
        // in different row containers can still be compared.
        const QPoint at = list.card(id)->mapTo(&list, QPoint());
        rows[at.y()][at.x()] = id;
    }
    QList<QStringList> out;
    for (const QMap<int, QString>& row : std::as_const(rows)) out << row.values();
    return out;
}

// Gives false both for an address without strike-out and for a card that has no address widget, so
// a true result proves that the widget exists as well.
bool addressStruckOut(const FormLinkRow* card) {
    const QWidget* address = card->findChild<QWidget*>(QStringLiteral("linkAddress"));
    return address && address->font().strikeOut();
}

// The colour of the card's border, shown in its accent while it is selected.
QColor borderHue(const FormLinkRow* card) {
    // The search stays with direct children, so that a surface nested deeper in the card, such as
    // one inside a panel, is not taken for the card's own border.
    const auto* surface = card->findChild<SurfaceCard*>(QString(), Qt::FindDirectChildrenOnly);
    // Going through rgb() drops the alpha, so a translucent border compares equal to the full
    // palette colour as long as the hue matches. A card without a surface gives an invalid colour.
    return surface ? QColor(surface->borderColor().rgb()) : QColor();
}

// Reduces links to their ids and keeps their order, so a failed comparison prints readable names.
QStringList idsOf(const std::vector<FormLink>& links) {
    QStringList out;
    for (const FormLink& l : links) out << l.id;
    return out;
}

// Calls the sort, split and status functions with a fixed noon as the present, so no result
// depends on the day the test runs.
TEST(FormLinkOrder, SortsByActivityAndSplitsIntoTwoGroups) {
    const Instant now = Instant::utc(2026, 6, 1, 12);
    const Instant later = now.addSeconds(3600);
    // "old" was made long ago but its submission came in last: its activity is the newest.
    const std::vector<FormLink> links = {
        linkAt("old", now.addSeconds(-90 * 86400), later, true),
        linkAt("new", now.addSeconds(-60), later.addSeconds(600)),
        linkAt("mid", now.addSeconds(-3600), later.addSeconds(-1800)),
        linkAt("done", now.addSeconds(-7200), now.addSeconds(-60)),
    };
    // The latest activities become: old 10 s ago and new 60 s ago, mid an hour ago, done 7000 s
    // ago. For old and done the submission's time replaces the older creation time.
    const QHash<QString, FormSubmission> subs = submissionsByLink(
        {submissionOf("old", now.addSeconds(-10)), submissionOf("done", now.addSeconds(-7000), true)});
    // "oldest" goes by activity too: by creation, old with its 90 days would come first and not
    // last. "expiring" follows the expiry times 11:59, 12:30, 13:00 and 13:10. An unknown sort
    // name falls back to "recent", for the order as well as for the label.
    const struct {
        const char* sort;
        QStringList order;
        const char* label;  // the sort menu's entry
    } cases[] = {
        {"recent", {"old", "new", "mid", "done"}, "common.sort_recent"},
        {"oldest", {"done", "mid", "new", "old"}, "form_link.sort_oldest"},
        {"pending", {"old", "new", "mid", "done"}, "form_link.sort_pending"},
        {"expiring", {"done", "mid", "old", "new"}, "form_link.sort_expiring"},
        {"whatever", {"old", "new", "mid", "done"}, "common.sort_recent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(sortFormLinks(links, subs, c.sort)), c.order) << c.sort;
        EXPECT_EQ(formLinkSortLabelKey(c.sort), c.label) << c.sort;
    }

    // Pending first, then the latest activity: an unprocessed submission lifts its link.
    const QHash<QString, FormSubmission> onlyMid = submissionsByLink({submissionOf("mid", now.addSeconds(-3000))});
    // With these submissions the "pending" order differs from "recent": mid leads although its
    // activity is 3000 s old. The rest go by creation, having no submission: new 60 s, done 7200
    // s, old 90 days ago.
    EXPECT_EQ(idsOf(sortFormLinks(links, onlyMid, "pending")), (QStringList{"mid", "new", "done", "old"}));

    // A used link with a pending submission stays in the first group; the expired one whose
    // submission was processed goes to the second.
    const auto [first, second] = splitFormLinkGroups(sortFormLinks(links, subs, "recent"), subs, now);
    EXPECT_EQ(idsOf(first), (QStringList{"old", "new", "mid"}));
    EXPECT_EQ(idsOf(second), QStringList{"done"});
    // Used wins over the time left: this link would still run for an hour, yet its status says
    // used.
    EXPECT_EQ(formLinkStatus(links[0], now).labelKey, "form_link.status_used");
    EXPECT_EQ(formLinkStatus(links[3], now).labelKey, "form_link.status_expired");
    EXPECT_EQ(formLinkStatus(links[1], now).labelKey, "form_link.status_active");
}

TEST(FormLinkOrder, WhatASubmissionShows) {
    FormSubmission s;
    // Each field covers one case: the name is trimmed to "Nora", the empty email gives no row, and
    // phone and zip code are shown as they are. Three rows remain.
    s.clientData = Json{{"name", " Nora "}, {"email", ""}, {"phone", "+49 30 1"}, {"zip_code", "28195"}};
    // The list mixes shapes a customer's data may take: a numeric year of 0, an entry that is a
    // string and not an object, and a vehicle without a model whose year is text. The string entry
    // yields no group, so two vehicle groups come out.
    s.vehicles = Json::array({Json{{"make", "VW"}, {"model", "Golf"}, {"year", 0}}, Json("not a vehicle"),
                              Json{{"make", "BMW"}, {"year", "2019"}}});
    s.properties = Json::array(
        {Json{{"name", "Shop"}, {"property_type", "properties.type_retail"}, {"units", Json::array({"A", "", 3})}}});
    // Stands in for the translation and returns the key itself, so labels and titles can be
    // compared with their keys in any language.
    auto same = [](const QString& key) { return key; };
    const QList<SubmissionGroupSpec> groups = submissionGroups(s, false, same);
    // One client group, two vehicles and one property, in that order. The checks below index into
    // the list, so a wrong count has to stop the test here.
    ASSERT_EQ(groups.size(), 4);
    QStringList clientLabels;
    for (const SubmissionDetailRow& r : groups[0].rows) clientLabels << r.label;
    EXPECT_EQ(clientLabels, (QStringList{"form_link.detail_name", "form_link.detail_phone", "form_link.detail_zip"}));
    EXPECT_EQ(groups[0].rows[0].value, "Nora");
    EXPECT_EQ(groups[1].title, "form_link.detail_vehicles – VW Golf");
    EXPECT_EQ(groups[1].rows.size(), 2) << "a year of 0 shows no row";
    EXPECT_EQ(groups[2].rows.back().value, "2019");
    EXPECT_EQ(groups[3].rows.back().label, "form_link.detail_units");
    // The empty unit is left out and the number 3 is turned into text before the units are joined.
    EXPECT_EQ(groups[3].rows.back().value, "A, 3");
    EXPECT_EQ(groups[3].rows[1].value, "properties.type_retail") << "the type key goes through the translation";

    // A bound link that got no contact data shows no client group.
    FormSubmission bare;
    EXPECT_TRUE(submissionGroups(bare, true, same).isEmpty());
    EXPECT_EQ(submissionGroups(bare, false, same).size(), 1) << "an unbound link always names its client";
}

// Puts the page on a real database, a sync engine and a repo, while clock, connectivity, clipboard
// and modules are replaced by members that a test can change at any moment.
class FormLinksScreenTest : public FeaturesTest {
protected:
    // The base set-up and the sign-in come first: the database and client used below belong to the
    // base, and me_ is the owner written into each row.
    void SetUp() override {
        FeaturesTest::SetUp();
        me_ = signIn();
        now_ = Instant::utc(2026, 6, 1, 12);
        engine_.setDatabase(&db());
        engine_.setBackend(client.get());
        // The engine and the page's isOnline both read online_ when asked, so a test that flips
        // this one flag takes both offline together.
        engine_.setConnectivityForTest(
            [this] { return online_ ? ConnectivityState::online : ConnectivityState::offline; });
        repo_ = std::make_unique<FormLinkRepo>(deps(), &engine_);
        prefs_->clear();
        deps_.repo = repo_.get();
        // The clock reads now_ at each call and holds no copy of it. Assigning now_ is therefore
        // enough to move the page's time, but the page notices it when something makes it look
        // again, such as its clock timer.
        deps_.clock = [this] { return now_; };
        deps_.isOnline = [this] { return online_; };
        deps_.tourActive = [] { return false; };
        deps_.copy = [this](const QString& text) { copied_ << text; };
        // A module missing from modules_ counts as enabled, so a test lists just those it turns
        // off.
        deps_.moduleEnabled = [this](const QString& m) { return modules_.value(m, true); };
    }
    // The repo was built from the base fixture's deps(), so it is released before the base tears
    // itself down.
    void TearDown() override {
        repo_.reset();
        FeaturesTest::TearDown();
    }

    // Writes the row straight into the table, past the repo, which lets a test choose creation and
    // expiry times freely, past ones included. Without a clientId the column becomes NULL and the
    // link is unbound.
    void link(const char* id, Instant created, Instant expires, bool used = false, const char* clientId = nullptr) {
        insert("form_links", {{"id", id},
                              {"user_id", me_},
                              {"code", QStringLiteral("code-") + id},
                              {"language", "de"},
                              {"scope", "vehicle"},
                              {"created_at", toUtcIso(created)},
                              {"expires_at", toUtcIso(expires)},
                              {"is_used", used},
                              {"client_id", clientId ? SqlValue(QString::fromLatin1(clientId)) : SqlValue()}});
    }
    // The JSON columns hold text, so both values are dumped to strings. Inserting the row while a
    // page is open is how a test lets a submission arrive.
    void submission(const char* id, const char* linkId, Instant at, Json clientData, bool processed = false,
                    Json vehicles = Json::array()) {
        insert("form_submissions", {{"id", id},
                                    {"form_link_id", linkId},
                                    {"user_id", me_},
                                    {"client_data", QString::fromStdString(clientData.dump())},
                                    {"vehicles", QString::fromStdString(vehicles.dump())},
                                    {"is_processed", processed},
                                    {"submitted_at", toUtcIso(at)}});
    }
    // The first drain handles what is already queued, which may start timers; the advance then
    // lets those come due, and the second drain delivers what they set off.
    void settle() {
        drainEvents();
        timers_.advance(400);
        drainEvents();
    }

    QString me_;
    Instant now_;
    // Declared before repo_, which holds a pointer to it: members are destroyed in reverse order,
    // so the engine outlives the repo.
    SyncEngine engine_;
    std::unique_ptr<FormLinkRepo> repo_;
    FormLinksDeps deps_;
    // Takes the place of the clipboard: each copied text is appended, so tests can check how often
    // something was copied as well as what.
    QStringList copied_;
    QHash<QString, bool> modules_;
};

// A card's dates follow a change of the date format made while the page is open.
TEST_F(FormLinksScreenTest, ACardsDatesFollowTheDateFormat) {
    link("l1", now_.addSeconds(-7000), now_.addSeconds(86400));
    FormLinksList list(deps_);
    ASSERT_TRUE(waitUntil([&] { return !list.pulling() && !list.loading(); }));
    settle();
    FormLinkRow* card = list.card("l1");
    ASSERT_TRUE(card);
    // Reads the labels afresh at each call, so the same lambda gives the texts before and after
    // the change.
    const auto dates = [&] {
        QStringList out;
        for (LinkMetaLine* line : card->findChildren<LinkMetaLine*>()) out << line->findChild<AppText*>()->text();
        return out;
    };
    const QStringList before = dates();
    ASSERT_FALSE(before.isEmpty());
    // Takes whichever of the two patterns is not in use, so the setting really changes whatever
    // format was active at the start.
    const QString pattern = SettingsService::instance().dateFormat() == "yyyy-MM-dd" ? "dd.MM.yyyy" : "yyyy-MM-dd";
    ASSERT_TRUE(await(SettingsService::instance().setDateFormat(pattern)));
    // The app-wide notifier tells the screens; it is raised here, as it follows the services the
    // process started with.
    emit FormatSettingsNotifier::instance().changed();
    settle();
    // The same pointer shows that the card was updated in place and not replaced by a new one.
    EXPECT_EQ(list.card("l1"), card);
    EXPECT_NE(dates(), before);
}

TEST_F(FormLinksScreenTest, ALinkThatExpiresWhileShownMovesWithinTheClock) {
    // Expires 20 s from now, so one 30 s step of the clock carries it past its end. The other
    // three expired an hour ago and differ in age, which fixes their order as a, b, c.
    link("soon", now_.addSeconds(-7000), now_.addSeconds(20));
    link("a", now_.addSeconds(-86400), now_.addSeconds(-3600));
    link("b", now_.addSeconds(-2 * 86400), now_.addSeconds(-3600));
    link("c", now_.addSeconds(-3 * 86400), now_.addSeconds(-3600));
    FormLinksList list(deps_);
    ASSERT_TRUE(waitUntil([&] { return !list.pulling(); })) << "the opening pull ends inside the test";
    // The positions read by shownSecondRows need a real layout, so the list gets a size with room
    // for two cards a row and is shown.
    list.resize(900, 700);
    list.show();
    ASSERT_TRUE(waitUntil([&] { return !list.loading(); }));
    settle();
    EXPECT_EQ(list.firstGroupIds(), QStringList{"soon"});
    EXPECT_EQ(shownSecondRows(list), (QList<QStringList>{{"a", "b"}, {"c"}})) << "two cards a row, an odd one alone";
    FormLinkRow* card = list.card("soon");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->hasCopyButton());
    EXPECT_FALSE(addressStruckOut(card));
    EXPECT_EQ(card->findChild<StatusPill*>("linkStatus")->label()->text(), translate("form_link.status_active"));

    EXPECT_EQ(list.clockTimer()->interval(), 30000);
    now_ = now_.addSeconds(30);
    // The signal is invoked through the meta object because QTimer's timeout is private and cannot
    // be emitted from outside. On the same thread it runs at once, so the checks below need no
    // waiting.
    QMetaObject::invokeMethod(list.clockTimer(), "timeout");  // the 30 s tick
    EXPECT_EQ(list.card("soon"), card) << "the card is kept";
    EXPECT_EQ(card->findChild<StatusPill*>("linkStatus")->label()->text(), translate("form_link.status_expired"));
    EXPECT_FALSE(card->hasCopyButton());
    EXPECT_TRUE(addressStruckOut(card));
    EXPECT_TRUE(list.firstGroupIds().isEmpty());
    // The expired link goes in front of the others: it was made 7000 s ago, while the next one is
    // a day old.
    EXPECT_EQ(list.secondGroupIds(), (QStringList{"soon", "a", "b", "c"}));

    // A pending submission brings it back to the first group, amber, with the process button.
    submission("s1", "soon", now_, Json{{"name", "Nora"}});
    settle();
    // The move comes through the table watch and not through the clock, so it has to be waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return list.firstGroupIds() == QStringList{"soon"}; }));
    EXPECT_EQ(borderHue(card), QColor(Palette::warning().rgb()));
    ASSERT_TRUE(card->panel());
    EXPECT_TRUE(card->panel()->processButton()) << "an expired link still offers it; processing refuses";
}

TEST_F(FormLinksScreenTest, ABoundLinkWithoutANameShowsItsClient) {
    insert("clients", {{"id", "c1"}, {"user_id", me_}, {"name", "Ada Lock"}});
    link("bound", now_.addSeconds(-60), now_.addSeconds(3600), true, "c1");
    // The empty name leaves no contact data, and on a bound link that means no client group. The
    // year 0 gives no row either, so make and model are what remains to show.
    submission("s1", "bound", now_, Json{{"name", ""}}, false,
               Json::array({Json{{"make", "VW"}, {"model", "Golf"}, {"year", 0}}}));
    FormLinksList list(deps_);
    ASSERT_TRUE(waitUntil([&] { return !list.pulling(); })) << "the opening pull ends inside the test";
    ASSERT_TRUE(waitUntil([&] { return list.card("bound") && list.card("bound")->panel(); }));
    FormSubmissionPanel* panel = list.card("bound")->panel();
    // The title is taken from the clients table, which is read separately from the submission, so
    // the panel can exist before the name is there.
    ASSERT_TRUE(waitUntil([&] {
        const auto* title = panel->findChild<AppText*>(QStringLiteral("submissionTitle"));
        return title && title->text() == "Ada Lock";
    }));
    EXPECT_EQ(panel->subtitleText(), translate("form_link.bound_submission"));
    QList<SubmissionDetailGroup*> groups;
    // Groups without rows are skipped, so the count below covers what carries content.
    for (SubmissionDetailGroup* g : panel->findChildren<SubmissionDetailGroup*>())
        if (!g->rows().isEmpty()) groups << g;
    ASSERT_EQ(groups.size(), 1) << "only the vehicle: no contact data was sent";
    EXPECT_EQ(groups[0]->rows().size(), 2);
    EXPECT_TRUE(list.card("bound")->linkedClientChip());
}

// A card made again (here by the clock) keeps its client chip as it was, instead of one that
// stands empty until its watch answers; a new client on the link is followed by the same chip.
TEST_F(FormLinksScreenTest, TheClientChipOutlivesARebuildAndFollowsANewClient) {
    insert("clients", {{"id", "c1"}, {"user_id", me_}, {"name", "Ada Lock"}});
    insert("clients", {{"id", "c2"}, {"user_id", me_}, {"name", "Bo Key"}});
    link("bound", now_.addSeconds(-60), now_.addSeconds(20), false, "c1");
    FormLinksList list(deps_);
    ASSERT_TRUE(waitUntil([&] { return !list.pulling(); })) << "the opening pull ends inside the test";
    list.resize(900, 700);
    // Settling inside the condition moves events and timers on with each try, until the card
    // exists and its chip has received the client.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        FormLinkRow* card = list.card("bound");
        return card && card->linkedClientChip() && card->linkedClientChip()->shown() == LinkedClientChip::Shown::client;
    }));
    FormLinkRow* card = list.card("bound");
    // A QPointer turns null when its object is deleted, so a chip destroyed by the rebuild fails
    // the check below instead of leaving a dangling pointer.
    QPointer<LinkedClientChip> chip = card->linkedClientChip();
    EXPECT_EQ(chip->text(), "Ada Lock");

    now_ = now_.addSeconds(30);
    QMetaObject::invokeMethod(list.clockTimer(), "timeout");
    ASSERT_EQ(card->findChild<StatusPill*>("linkStatus")->label()->text(), translate("form_link.status_expired"))
        << "the card was made again";
    drainEvents();
    ASSERT_TRUE(chip) << "the chip was made again";
    EXPECT_EQ(card->linkedClientChip(), chip.data());
    EXPECT_EQ(chip->shown(), LinkedClientChip::Shown::client) << "no empty moment";
    EXPECT_EQ(chip->text(), "Ada Lock");
    // This list is not shown in this test, so isVisible() would be false. isVisibleTo asks whether
    // the chip would appear if its card did.
    EXPECT_TRUE(chip->isVisibleTo(card));

    // The change goes directly to the table, so the chip can learn of it just through what watches
    // the data.
    db().executeBlocking(QStringLiteral("UPDATE form_links SET client_id = 'c2' WHERE id = 'bound'"));
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return chip && chip->text() == "Bo Key";
    }));
    ASSERT_TRUE(chip);
    EXPECT_EQ(card->linkedClientChip(), chip.data());
    EXPECT_TRUE(chip->isVisibleTo(card));
}

TEST_F(FormLinksScreenTest, TheEmptyPageHasNoSummaryAndCreatesAPropertyLinkWithoutModules) {
    FormLinksScreen screen(deps_);
    ASSERT_TRUE(waitUntil([&] { return !screen.list()->pulling(); }));
    screen.resize(1100, 800);
    ASSERT_TRUE(waitUntil([&] { return screen.list()->findChild<QWidget*>("formLinksEmpty") != nullptr; }));
    EXPECT_EQ(screen.summaryCard()->height(), 0);
    EXPECT_TRUE(screen.createButton()->isVisibleTo(&screen));

    // With both modules switched off the created link is expected to have the property scope, as
    // checked below.
    modules_ = {{"vehicles", false}, {"properties", false}};
    await(screen.onCreatePressed());
    ASSERT_EQ(copied_.size(), 1);
    const std::vector<FormLink> links = await(firstList(repo_->watchLinks()));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].scope, "property");
    EXPECT_EQ(copied_[0], formLinkUrl(links[0].code, links[0].language));
    // The busy flag must be down again after a finished creation.
    EXPECT_FALSE(screen.creating());

    // Offline the button goes away and creation writes nothing.
    online_ = false;
    // Changing online_ notifies nobody, so the screen is told by hand.
    screen.connectivityChanged();
    EXPECT_FALSE(screen.createButton()->isVisibleTo(&screen));
    // Called directly because the button is hidden: creation itself has to refuse while offline,
    // not merely its button.
    await(screen.createAndCopyLink("vehicle"));
    EXPECT_EQ(await(firstList(repo_->watchLinks())).size(), 1u);
    EXPECT_EQ(copied_.size(), 1);
}

TEST_F(FormLinksScreenTest, ProcessingFromTheCardAttachesToTheChosenClient) {
    // Both numbers and the submitted one reduce to +49301234 once spaces, brackets and dashes are
    // gone. So the submission matches two clients and the user has to be asked.
    insert("clients", {{"id", "c1"}, {"user_id", me_}, {"name", "Ann Lee"}, {"phone", "+49301234"}});
    insert("clients", {{"id", "c2"}, {"user_id", me_}, {"name", "Ann L."}, {"phone", "+49 (30) 12-34"}});
    const FormLink created = await(repo_->createLink("de", "DE", "vehicle"));
    dev::submitFormAsCustomer(*server, created.code, Json{{"name", "Ann"}, {"phone", "+49 30 1234"}},
                              Json::array({Json{{"make", "Audi"}, {"model", "A3"}}}));
    // The link was made through the repo and not with chosen times, so the page's clock leaves 1
    // June 2026 for the current time before the list judges the link.
    now_ = Clock::now();
    int asked = 0;
    std::vector<QString> offered;
    // Plays the user's choice: it counts the questions, notes which clients were offered and picks
    // c2. It has to be set before the list is built from deps_.
    deps_.chooseExistingClient = [&](QWidget*, std::vector<Client> matches,
                                     QString) -> QCoro::Task<std::optional<QString>> {
        ++asked;
        for (const Client& c : matches) offered.push_back(c.id);
        co_return QStringLiteral("c2");
    };
    FormLinksList list(deps_);
    ASSERT_TRUE(waitUntil([&] { return !list.pulling(); })) << "the opening pull ends inside the test";
    // The list pulls the submission when it opens; the table watch then shows it.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return list.card(created.id) && list.card(created.id)->panel();
    }));
    FormLinkRow* card = list.card(created.id);
    // QCoro tasks start running when called, so both presses are under way before either is
    // awaited. Awaiting the first before making the second would not test the overlap.
    auto first = card->runProcess();
    auto second = card->runProcess();  // a second press while the first runs
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(asked, 1);
    // Sorted because the test cares which clients were offered, not in what order.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<QString>{"c1", "c2"}));
    EXPECT_EQ(db().selectBlocking("SELECT client_id FROM vehicles").at(0, 0).toText(), "c2");
    EXPECT_EQ(db().selectBlocking("SELECT COUNT(*) FROM clients").at(0, 0).toInteger(), 2) << "no new client";
    EXPECT_FALSE(card->processing());
}

TEST_F(FormLinksScreenTest, AClientBoundLinkAsksForTheClientFirst) {
    insert("clients", {{"id", "c1"}, {"user_id", me_}, {"name", "Ada Lock"}});
    QWidget context;
    int asked = 0;
    std::optional<QVariantMap> answer;
    ClientBoundLinkDeps d;
    // The picker reads answer when it is called. It starts empty, which means the user went back,
    // and is filled in below for the second call.
    d.pickClient = [&](QWidget*) -> QCoro::Task<std::optional<QVariantMap>> {
        ++asked;
        co_return answer;
    };
    d.copy = [this](const QString& text) { copied_ << text; };

    await(createClientBoundFormLink(&context, *repo_, "vehicle", std::nullopt, std::nullopt, d));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(await(firstList(repo_->watchLinks())).empty()) << "back from the picker creates nothing";
    EXPECT_TRUE(copied_.isEmpty());

    // The picked row carries just an id, and that is enough to bind the link.
    answer = QVariantMap{{"id", "c1"}};
    await(createClientBoundFormLink(&context, *repo_, "property", std::nullopt, std::nullopt, d));
    std::vector<FormLink> links = await(firstList(repo_->watchLinks()));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].clientId, QString("c1"));
    EXPECT_EQ(links[0].scope, "property");
    ASSERT_EQ(copied_.size(), 1);
    EXPECT_EQ(copied_[0], formLinkUrl(links[0].code, links[0].language));

    // With a client given the picker stays closed; offline nothing is made.
    await(createClientBoundFormLink(&context, *repo_, "vehicle", QString("c1"), QString("Ada Lock"), d));
    // Still two, from the two calls without a client: the count has not moved for the call that
    // named one.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(await(firstList(repo_->watchLinks())).size(), 2u);
    online_ = false;
    await(createClientBoundFormLink(&context, *repo_, "vehicle", QString("c1"), QString("Ada Lock"), d));
    EXPECT_EQ(await(firstList(repo_->watchLinks())).size(), 2u);
}

}  // namespace
}  // namespace qw::test
