// The pieces of the clients list and the form-links screen over live tables:
// paged rows with live figures, the count card, the delete confirmation, the
// form-links summary and the linked-client chip; and the e-mail document send.
#include "features_fixture.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/client_list.h"
#include "features/form_links/form_links.h"
#include "features/invoices/email_document_action.h"
#include "support/clock_scope.h"
#include "support/signal_wait.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/ui_test_support.h"

#include <QTimer>

namespace qw::test {
namespace {

// Seeds four clients whose updated_at dates fall from c1 to c4, so the recent order is the order
// of the ids. The names are picked for searches too: "bob" starts the names of c2 and c3, sits in
// a later word of c4, and is absent from c1.
class ClientListPiecesTest : public FeaturesTest {
protected:
    // The sign-in comes before the rows because the helpers write me_ as the owner; with me_ still
    // empty the rows would not belong to the signed-in user.
    void SetUp() override {
        FeaturesTest::SetUp();
        me_ = signIn();
        client("c1", "Ann Lee", "2024-03-01T00:00:00Z");
        client("c2", "Bob Stone", "2024-02-01T00:00:00Z");
        client("c3", "Bobby Tables", "2024-01-01T00:00:00Z");
        client("c4", "Lee Bob", "2023-01-01T00:00:00Z");
        // Another user's client that also matches "bob". If the filter by user were lost, it would
        // show up in the expected lists and push the counts of 4 and 3 up by one.
        insert("clients", {{"id", "x1"}, {"user_id", "someone-else"}, {"name", "Bob Other"}});
        // Gives c2 one job from the start, so the live figures have something to show before a
        // test adds more.
        job("j1", "c2");
        drainEvents();
    }

    void client(const char* id, const char* name, const char* updated) {
        insert("clients", {{"id", id}, {"user_id", me_}, {"name", name}, {"updated_at", updated}});
    }
    void job(const char* id, const char* clientId) {
        insert("jobs", {{"id", id},
                        {"user_id", me_},
                        {"title", "Door"},
                        {"client_id", clientId},
                        {"scheduled_date", "2024-05-01T10:00:00Z"}});
    }
    // The id doubles as the code, so links with different ids have different codes too. Without a
    // clientId the link is bound to no client.
    void link(const char* id, const char* expires, bool used, const SqlValue& clientId = SqlValue()) {
        insert("form_links", {{"id", id},
                              {"user_id", me_},
                              {"code", id},
                              {"expires_at", expires},
                              {"is_used", used},
                              {"client_id", clientId}});
    }
    // The owner is the signed-in user in every case, so a submission drops out of a count because
    // of its link or its processed flag, not because of its user.
    void submission(const char* id, const char* linkId, bool processed) {
        insert("form_submissions",
               {{"id", id}, {"form_link_id", linkId}, {"user_id", me_}, {"is_processed", processed}});
    }

    QString me_;
};

// The page and the figures come from two sources: the controller reads the rows, the stats watch
// sends maps, and clientsWithStats() lays the latest map over the rows. A new job must therefore
// change the merged result and leave the controller's items alone.
TEST_F(ClientListPiecesTest, PagedRowsTakeLiveFiguresWithoutReloading) {
    const ClientRepo repo(deps());
    auto controller = clientListControllerFor(ClientListQuery{QString(), ClientSort::recent}, repo);
    ASSERT_TRUE(waitUntil([&] { return !controller->state().loading; }));
    EXPECT_EQ(joined(idsOf(controller->state().rows())), "c1,c2,c3,c4");

    auto watch = repo.watchAllClientStats();
    ClientStatsMap stats;
    // Counts the maps received, so the test can wait for a particular one instead of for any
    // change.
    int maps = 0;
    QObject::connect(watch.get(), &ClientStatsWatch::statsChanged, [&](const ClientStatsMap& m) {
        stats = m;
        ++maps;
    });
    // Three maps are expected for the seeded tables. Waiting for the third keeps them apart from
    // the fourth, which is put down to the job added below.
    ASSERT_TRUE(waitUntil([&] { return maps == 3; }));
    // A copy, not a reference, so it still holds the old page when it is compared at the end.
    const auto rowsBefore = controller->state().items;
    // Index 1 is c2 in the recent order, and its one job is j1.
    EXPECT_EQ(clientsWithStats(controller->state().rows(), stats)[1].totalJobs, 1);

    job("j2", "c2");
    drainEvents();
    timers_.advance(400);
    ASSERT_TRUE(waitUntil([&] { return maps == 4; }));
    const std::vector<Client> shown = clientsWithStats(controller->state().rows(), stats);
    EXPECT_EQ(shown[1].totalJobs, 2);
    EXPECT_EQ(shown[0].totalJobs, 0) << "no entry: the figures stored in the row";
    EXPECT_EQ(controller->state().items, rowsBefore) << "the page is not reloaded for a job";
}

TEST_F(ClientListPiecesTest, SearchRanksEveryMatchAndAnEmptySearchShowsNoResults) {
    const ClientRepo repo(deps());
    struct Case {
        const char* name;
        ClientListQuery query;
        QStringList expected;
        ClientListEmptyKind empty;
    };
    // In the second case nameZa alone would give c4, c3, c2 (Lee Bob, Bobby Tables, Bob Stone).
    // Relevance moves c4 last, since "bob" is not its first word, while c3 and c2 score the same
    // and keep their Z to A order.
    const std::vector<Case> cases = {
        {"blank search: the repository's order",
         {QStringLiteral("  "), ClientSort::nameZa},
         {"c4", "c3", "c2", "c1"},
         ClientListEmptyKind::clientsEmptyState},
        // Names starting with the word come before one where a later word does;
        // equal scores keep the repository order.
        {"search: ranked by relevance",
         {QStringLiteral("bob"), ClientSort::nameZa},
         {"c3", "c2", "c4"},
         ClientListEmptyKind::noResults},
        {"search without matches", {QStringLiteral("zzz"), ClientSort::recent}, {}, ClientListEmptyKind::noResults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = clientListControllerFor(c.query, repo);
        ASSERT_TRUE(waitUntil([&] { return !controller->state().loading; }));
        EXPECT_EQ(joined(idsOf(controller->state().rows())), joined(c.expected));
        // The kind is worked out from the query alone, not from the rows, so it can be checked for
        // the cases that do find clients as well.
        EXPECT_EQ(clientListEmptyKind(c.query), c.empty);
    }
}

// A page of a search is what ranking every match read as a whole client gives, cut to it:
// phones, extra phones and companies count, ties keep the sort's order, deleted clients and
// another user's stay out.
TEST_F(ClientListPiecesTest, ASearchPageIsTheWholeRankingCutToIt) {
    // Pins the present so the dates below have the same age in every run: about 1.5, 19.5 and 81.5
    // days, and more than two years.
    const ClockScope at(Instant::utc(2024, 3, 10, 12, 0));
    const char* stamps[] = {"2024-03-09T00:00:00Z", "2024-02-20T00:00:00Z", "2023-12-20T00:00:00Z",
                            "2022-01-01T00:00:00Z"};
    // The different divisors mix the fields so that rows match by name, phone, extra phone,
    // company or several at once. Row 0 has all four and no created_at; row 7 has neither date.
    // With just three names over 70 rows there are many ties, which is where a wrong order would
    // show.
    for (int i = 0; i < 70; ++i) {
        // Padded to two digits, so that ids compared as text sort as their numbers do: k07 before
        // k10.
        const QString id = QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
        insert("clients", {{"id", id},
                           {"user_id", me_},
                           {"name", i % 4 == 0 ? "Bob" : (i % 4 == 1 ? "Bob Keys" : "Ann Keys")},
                           {"phone", i % 3 == 0 ? SqlValue("+49 30 777") : SqlValue()},
                           {"extra_phones", i % 5 == 0 ? SqlValue(R"([{"phone":"0171 777"}])") : SqlValue()},
                           {"company", i % 6 == 0 ? SqlValue("Bob & Keys") : SqlValue()},
                           {"created_at", i % 7 == 0 ? SqlValue() : SqlValue(stamps[i % 4])},
                           {"updated_at", i % 2 == 0 ? SqlValue(stamps[(i / 2) % 4]) : SqlValue()}});
    }
    // Matches "bob" by its name, so nothing but deleted_at can keep it out of the results.
    insert("clients", {{"id", "gone"}, {"user_id", me_}, {"name", "Bob"}, {"deleted_at", "2024-03-01T00:00:00Z"}});
    const ClientRepo repo(deps());
    const ClientSort sorts[] = {ClientSort::nameAz, ClientSort::nameZa, ClientSort::recent, ClientSort::jobsHigh};
    // "777" occurs in phones alone: 24 rows have it in phone and 14 in extra_phones, 5 of them in
    // both. That makes 33 rows, enough to need a second page. "bob keys" tries two words at once.
    const char* searches[] = {"bob", "keys", "777", "bob keys"};
    for (const ClientSort sort : sorts) {
        for (const char* text : searches) {
            SCOPED_TRACE(QStringLiteral("%1, sort %2").arg(QString::fromLatin1(text)).arg(int(sort)).toStdString());
            // The reference list: all matches read as whole clients in the sort's order, ranked
            // here in memory and not by the paged query under test.
            std::vector<Client> all =
                await(firstList(repo.watchClients(kAllRowsLimit, QString::fromLatin1(text), sort)));
            // 60 is two pages of 30, the most this test loads through the controller.
            const QStringList whole = idsOf(topByRelevance(all, &clientRelevanceLabels, QString::fromLatin1(text), 60));
            EXPECT_FALSE(whole.contains("gone"));
            // x1 is called "Bob Other", so for "bob" it would rank among the matches if the user
            // were not checked.
            EXPECT_FALSE(whole.contains("x1"));
            auto controller = clientListControllerFor(ClientListQuery{QString::fromLatin1(text), sort}, repo);
            ASSERT_TRUE(waitUntil([&] { return !controller->state().loading; }));
            EXPECT_EQ(idsOf(controller->state().rows()), whole.mid(0, 30));
            // With 30 matches or fewer the first page already holds them all and there is no
            // second one to compare.
            if (whole.size() <= 30) continue;
            controller->loadMore();
            // This wait relies on loadMore() raising loadingMore before it returns; if the flag
            // went up later, the condition would hold at once and the rows would be compared too
            // early.
            ASSERT_TRUE(waitUntil([&] { return !controller->state().loadingMore; }));
            // After the second load rows() holds both pages joined, so the comparison starts at 0
            // again and also catches a repeated or skipped row at the seam.
            EXPECT_EQ(idsOf(controller->state().rows()), whole.mid(0, 60));
        }
    }
}

TEST_F(ClientListPiecesTest, CountCardKeepsTheLastCountAndHidesAtZero) {
    const ClientRepo repo(deps());
    ClientCountProvider provider(repo);
    ClientCountChip chip(&provider);
    // No query has been set yet, so there is no count and the card takes up no height.
    EXPECT_EQ(chip.sizeHint().height(), 0);
    provider.setQuery({QString(), ClientSort::recent});
    ASSERT_TRUE(waitUntil([&] { return provider.count() == 4; }));
    EXPECT_EQ(chip.text(), translate(QStringLiteral("menu.clients")) + QStringLiteral(": 4"));

    // A new search: the old count stays until the new one arrives.
    provider.setQuery({QStringLiteral("bob"), ClientSort::recent});
    // Checked right after setQuery(), with no events run in between, so a provider that dropped
    // its count at once would fail here.
    EXPECT_EQ(provider.count(), 4);
    // c2, c3 and c4 match; the other user's "Bob Other" is not counted.
    ASSERT_TRUE(waitUntil([&] { return provider.count() == 3; }));
    EXPECT_EQ(chip.text(), translate(QStringLiteral("menu.clients")) + QStringLiteral(": 3"));
    provider.setQuery({QStringLiteral("zzz"), ClientSort::recent});
    ASSERT_TRUE(waitUntil([&] { return provider.count() == 0; }));
    // The height is awaited apart from the count, with a longer limit, because the card may still
    // be shrinking when the count is already zero.
    ASSERT_TRUE(waitUntil([&] { return chip.sizeHint().height() == 0; }, 3000));
}

TEST_F(ClientListPiecesTest, SummaryCountsActiveLinksAndPendingSubmissionsOfListedLinks) {
    link("l1", "2025-04-01T00:00:00Z", false);  // active
    link("l2", "2025-04-01T00:00:00Z", true);   // used
    link("l3", "2025-03-01T00:00:00Z", false);  // expired
    // Unexpired and not marked used, so it would count as active if deleted_at were ignored. It is
    // written out in full because link() has no argument for a deletion date.
    insert("form_links", {{"id", "gone"},
                          {"user_id", me_},
                          {"code", "gone"},
                          {"expires_at", "2025-04-01T00:00:00Z"},
                          {"deleted_at", "2025-03-02T00:00:00Z"}});
    submission("s1", "l1", false);
    // Still pending although its link has expired: a submission counts as long as its link is
    // listed. With s1 this gives 2, while s3 is processed and s4 hangs on a deleted link.
    submission("s2", "l3", false);
    submission("s3", "l1", true);
    submission("s4", "gone", false);  // its link is no longer listed
    drainEvents();
    // The card's clock reads this variable by reference, so changing it later moves the card's
    // time. It is declared before the card and therefore outlives it.
    Instant now = Instant::utc(2025, 3, 10, 12);
    FormLinksSummaryCard card(FormLinkRepo(deps()), [&now] { return now; });
    // Waits for both numbers, since links and submissions are separate tables and one figure may
    // be ready before the other.
    ASSERT_TRUE(waitUntil([&] { return card.summary().total == 3 && card.summary().pending == 2; }));
    // The order is active, pending, total: l1 alone is active, s1 and s2 are pending, and l1 to l3
    // are listed.
    EXPECT_EQ(card.summary(), (FormLinksSummary{1, 2, 3}));
    EXPECT_EQ(card.activeText(), translate(QStringLiteral("form_link.status_active")) + QStringLiteral(": 1"));
    EXPECT_EQ(card.badgeText(), QStringLiteral("3 items"));
    EXPECT_GT(card.height(), 0);
    // The badge can be measured only once it has been laid out, so the card gets a real width and
    // is shown first.
    card.resize(600, card.height());
    card.show();
    drainEvents();
    const QList<AppText*> texts = card.findChildren<AppText*>();
    const auto badge =
        std::find_if(texts.begin(), texts.end(), [&](AppText* t) { return t->text() == card.badgeText(); });
    ASSERT_NE(badge, texts.end());
    EXPECT_GE((*badge)->contentsRect().width(), (*badge)->sizeHint().width()) << "the badge text is cut";

    // The clock rebuilds the card every 30 s: an expired link stops counting.
    EXPECT_EQ(card.clockTimer()->interval(), 30000);
    EXPECT_TRUE(card.clockTimer()->isActive());
    // One day past the expiry of l1, the last active link. refresh() is called directly so the
    // test need not wait for the timer.
    now = Instant::utc(2025, 4, 2);
    card.refresh();
    EXPECT_EQ(card.summary().active, 0);

    // No links at all: nothing, even with submissions.
    db().executeBlocking(QStringLiteral("UPDATE form_links SET deleted_at = '2025-04-02T00:00:00Z'"));
    drainEvents();
    timers_.advance(400);
    // The submissions stay in their table; the total falls to zero because no link is listed any
    // more.
    ASSERT_TRUE(waitUntil([&] { return card.summary().total == 0; }));
    EXPECT_EQ(card.height(), 0);
}

TEST_F(ClientListPiecesTest, LinkedClientChipShowsTheBoundClientOrThatItIsGone) {
    // Stored and not deleted, but without a name to show; the chip is expected to treat it like a
    // client that is gone.
    insert("clients", {{"id", "c5"}, {"user_id", me_}, {"name", ""}});
    drainEvents();
    const ClientRepo repo(deps());
    const QString deleted = translate(QStringLiteral("form_link.client_deleted"));
    struct Case {
        const char* name;
        std::optional<QString> clientId;
        // The state the chip must settle in, as opposed to the one it has before its client is
        // read.
        LinkedClientChip::Shown shown;
        QString text;
        QString opens;  // what a tap opens; empty: taps do nothing
    };
    const Case cases[] = {
        {"bound client", QStringLiteral("c1"), LinkedClientChip::Shown::client, QStringLiteral("Ann Lee"), "c1"},
        {"nameless client", QStringLiteral("c5"), LinkedClientChip::Shown::deleted, deleted, {}},
        {"client never stored", QStringLiteral("nobody"), LinkedClientChip::Shown::deleted, deleted, {}},
        {"no client", std::nullopt, LinkedClientChip::Shown::nothing, {}, {}},
        {"empty client id", QString(), LinkedClientChip::Shown::nothing, {}, {}},
    };
    QString opened;
    // The opener is set globally and not per chip, and it writes to a local string, so it has to
    // be cleared before this test ends.
    setClientDetailOpener([&opened](QWidget*, const QString& id) { opened = id; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormLink link;
        link.id = QStringLiteral("l1");
        link.clientId = c.clientId;
        LinkedClientChip chip(link, repo);
        // No events have run since the constructor, so the read cannot have been answered yet,
        // even for a client that exists.
        EXPECT_EQ(chip.shown(), LinkedClientChip::Shown::nothing) << "nothing before the client has loaded";
        EXPECT_EQ(chip.size(), QSize(0, 0));
        // Where nothing is to be shown there is no change to wait for. The drained events below
        // then give a wrong answer the chance to appear before the state is checked again.
        if (c.shown != LinkedClientChip::Shown::nothing) {
            ASSERT_TRUE(waitUntil([&] { return chip.shown() == c.shown; }));
        }
        drainEvents();
        EXPECT_EQ(chip.shown(), c.shown);
        EXPECT_EQ(chip.text(), c.text);
        EXPECT_EQ(chip.size().isEmpty(), c.shown == LinkedClientChip::Shown::nothing) << "the chip is its pill";
        // Drops the id left by the case before; otherwise "c1" from the bound client would look
        // like a tap that opened the nameless one.
        opened.clear();
        chip.tap();
        EXPECT_EQ(opened, c.opens);
    }
    setClientDetailOpener({});
}

// The chip follows the client while it is shown: a rename shows, a delete turns it grey.
TEST_F(ClientListPiecesTest, LinkedClientChipFollowsTheClientUntilItIsDeleted) {
    const ClientRepo repo(deps());
    FormLink bound;
    bound.id = QStringLiteral("l1");
    bound.clientId = QStringLiteral("c1");
    LinkedClientChip chip(bound, repo);
    ASSERT_TRUE(waitUntil([&] { return chip.shown() == LinkedClientChip::Shown::client; }));
    EXPECT_EQ(chip.text(), QStringLiteral("Ann Lee"));

    db().executeBlocking(QStringLiteral("UPDATE clients SET name = 'Ann Lee-Cole' WHERE id = 'c1'"));
    drainEvents();
    timers_.advance(400);
    // Waits for the text and not for the state, because the state is client both before and after
    // the rename.
    ASSERT_TRUE(waitUntil([&] { return chip.text() == QStringLiteral("Ann Lee-Cole"); }));
    EXPECT_EQ(chip.shown(), LinkedClientChip::Shown::client);

    // The deletion just sets deleted_at and the row stays, so the chip must look at that column
    // and not merely at whether a row is found.
    db().executeBlocking(QStringLiteral("UPDATE clients SET deleted_at = '2025-01-01T00:00:00Z' WHERE id = 'c1'"));
    drainEvents();
    timers_.advance(400);
    ASSERT_TRUE(waitUntil([&] { return chip.shown() == LinkedClientChip::Shown::deleted; }));
    EXPECT_EQ(chip.text(), translate(QStringLiteral("form_link.client_deleted")));
    QString opened;
    setClientDetailOpener([&opened](QWidget*, const QString& id) { opened = id; });
    chip.tap();
    setClientDetailOpener({});
    EXPECT_TRUE(opened.isEmpty()) << "a deleted client's chip ignores taps";
}

// A failed read of the client counts as an answer: the chip does not wait for ever.
TEST_F(ClientListPiecesTest, LinkedClientChipShowsTheClientGoneWhenItCannotBeRead) {
    // With the table gone under its name, reading the client fails with an error, which is a
    // different path from a read that finds no row.
    db().executeBlocking(QStringLiteral("ALTER TABLE clients RENAME TO clients_away"));
    FormLink bound;
    bound.id = QStringLiteral("l1");
    bound.clientId = QStringLiteral("c1");
    LinkedClientChip chip(bound, ClientRepo(deps()));
    ASSERT_TRUE(waitUntil([&] { return chip.shown() == LinkedClientChip::Shown::deleted; }));
    // Done after the chip has settled, so that the read under test could not succeed against the
    // restored table.
    db().executeBlocking(QStringLiteral("ALTER TABLE clients_away RENAME TO clients"));
}

// ---- delete confirmation --------------------------------------------------

class ClientDeleteConfirmTest : public UiFixture {};

// Each case opens a fresh sheet, acts on it and then lets it close. The fixture's clock is moved
// by hand, so the steps of 300, 16 and 400 decide how far the sheet has got at each check.
TEST_F(ClientDeleteConfirmTest, ConfirmationNamesTheClientAndOnlyYesDeletesAfterTheSheetCloses) {
    Client ann;
    ann.id = QStringLiteral("c1");
    ann.name = QStringLiteral("Ann Lee");
    struct Case {
        const char* name;
        std::function<void(ClientDeleteConfirmTest*)> act;
        bool deleted;
    };
    // Looks the button up at the moment of the click, in the sheet that is on top then, because
    // every case has a sheet of its own.
    auto button = [](ClientDeleteConfirmTest* t, const char* name) {
        return topSheet(t->window.get())->findChild<AppButton*>(name);
    };
    // The third case clicks the sheet widget itself near its corner, at (5, 5), which counts as a
    // tap beside the dialog and must act like cancel.
    const std::vector<Case> cases = {
        {"yes", [&](ClientDeleteConfirmTest* t) { mouseClick(button(t, "primaryAction")); }, true},
        {"cancel", [&](ClientDeleteConfirmTest* t) { mouseClick(button(t, "secondaryAction")); }, false},
        {"outside", [](ClientDeleteConfirmTest* t) { mouseClick(topSheet(t->window.get()), QPointF(5, 5)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList deleted;
        // The callback stands in for the real deletion and records the id. The task is tracked,
        // not awaited, because it cannot finish before the sheet has been answered.
        auto out = track(confirmClientDelete(window.get(), ann, [&](const Client& cl) { deleted << cl.id; }));
        clock->advance(300);
        BottomSheet* sheet = topSheet(window.get());
        ASSERT_TRUE(sheet);
        bool named = false;
        for (AppText* l : sheet->findChildren<AppText*>())
            named = named || l->text() == translateArgs(QStringLiteral("clients.delete_confirm"), {ann.name});
        EXPECT_TRUE(named);
        // Guards the check above: if the translation had no place for the name, both sides would
        // still be equal and the sheet would not name the client.
        EXPECT_TRUE(translateArgs(QStringLiteral("clients.delete_confirm"), {ann.name}).contains(ann.name));
        c.act(this);
        // The task is done soon after the answer, while the sheet may still be closing. The
        // deletion is therefore looked at only after the further 400 and a round of events.
        clock->advance(16);
        ASSERT_TRUE(out->done);
        clock->advance(400);
        QCoreApplication::processEvents();
        EXPECT_EQ(!deleted.isEmpty(), c.deleted);
    }
}

// ---- e-mail document send -------------------------------------------------

struct FakeMail {
    // One recorded send. The fields are filled by position and email comes before document here,
    // unlike in the parameters of sendDocument.
    struct Call {
        QString client, language, email;
        Json document;
        bool quote = false;
    };
    std::vector<Call> calls;
    // What sendDocument reports back; false means that nothing was sent.
    bool answer = true;
    QStringList errors;

    // Builds the dependencies around this object. The callbacks keep a pointer to it, so it must
    // outlive the send. A lineStyle of nullopt plays a user who dismisses the question.
    EmailDocumentDeps deps(std::optional<Json> lineStyle = Json{{"lines", "one"}}) {
        EmailDocumentDeps d;
        d.documentLanguage = [] { return QStringLiteral("de"); };
        d.askQuoteLineStyle = [lineStyle](Json) -> QCoro::Task<std::optional<Json>> { co_return lineStyle; };
        d.sendDocument = [this](QString client, QString language, Json document, bool quote,
                                QString email) -> QCoro::Task<bool> {
            // Recorded before the answer is given, so a refused send still counts as one call.
            calls.push_back({client, language, email, document, quote});
            co_return answer;
        };
        d.showError = [this](const QString& m) { errors << m; };
        return d;
    }
};

EmailPickerEntry entryOf(const char* id, std::optional<QString> status, bool throws = false) {
    EmailPickerEntry e;
    e.recordId = QString::fromLatin1(id);
    e.status = std::move(status);
    // The loader is a coroutine, so its exception comes out where the task is awaited and not
    // where the loader is called. It keeps the bare id pointer, which is fine for the string
    // literals passed here.
    e.loader = [id, throws]() -> QCoro::Task<Json> {
        if (throws) throw std::runtime_error("load failed");
        co_return Json{{"id", id}};
    };
    return e;
}

TEST(SendPickedDocument, OutcomesOfOneTap) {
    struct Case {
        const char* name;
        EmailDocumentPicker::Mode mode;
        bool throws;
        bool answer;
        std::optional<Json> lineStyle;
        bool closed;
        std::optional<EmailedDocument> result;
        // Attempts, including one answered with false: "nothing sent" expects 1, while a dismissed
        // question or a failed load expects 0 because the send is never reached.
        size_t sends;
        bool error;
    };
    const Json oneLine = {{"lines", "one"}};
    const std::vector<Case> cases = {
        {"a draft invoice closes with its id and status", EmailDocumentPicker::Mode::invoice, false, true, oneLine,
         true, EmailedDocument{QStringLiteral("i1"), QStringLiteral("draft")}, 1, false},
        {"a quote closes with no result", EmailDocumentPicker::Mode::quote, false, true, oneLine, true, std::nullopt, 1,
         false},
        {"dismissed line style: abandoned silently", EmailDocumentPicker::Mode::quote, false, true, std::nullopt, false,
         std::nullopt, 0, false},
        {"nothing sent: stays open, no message", EmailDocumentPicker::Mode::invoice, false, false, oneLine, false,
         std::nullopt, 1, false},
        {"a loader that throws: error, stays open", EmailDocumentPicker::Mode::invoice, true, true, oneLine, false,
         std::nullopt, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMail mail;
        mail.answer = c.answer;
        EmailDocumentPicker picker(c.mode, QStringLiteral("Ann Lee"), QStringLiteral("ann@example.test"));
        // The outer optional tells whether closed was emitted, the inner one what it carried. A
        // quote closes with an empty result, which must not be mistaken for a picker that stayed
        // open.
        std::optional<std::optional<EmailedDocument>> closedWith;
        QObject::connect(&picker, &EmailDocumentPicker::closed,
                         [&](std::optional<EmailedDocument> r) { closedWith = r; });
        QStringList logged;
        // The sink is global and writes to a list local to this pass of the loop, so it is removed
        // as soon as the send has ended. Lines with another prefix are ignored.
        log::setSink([&](const QString& line) {
            if (line.startsWith(QStringLiteral("Email document error: "))) logged << line;
        });
        await(sendPickedDocument(&picker, entryOf("i1", QStringLiteral("draft"), c.throws), mail.deps(c.lineStyle)));
        log::setSink({});
        EXPECT_EQ(logged.size(), c.error ? 1 : 0);
        EXPECT_EQ(closedWith.has_value(), c.closed);
        if (closedWith) {
            EXPECT_EQ(*closedWith, c.result);
        }
        ASSERT_EQ(mail.calls.size(), c.sends);
        if (c.sends) {
            EXPECT_EQ(mail.calls[0].language, QStringLiteral("de"));
            EXPECT_EQ(mail.calls[0].email, QStringLiteral("ann@example.test"));
            EXPECT_EQ(mail.calls[0].quote, c.mode == EmailDocumentPicker::Mode::quote);
            // An invoice sends what its loader returned; a quote sends the answer to the line
            // style question instead.
            const Json expectedDoc = c.mode == EmailDocumentPicker::Mode::quote ? oneLine : Json{{"id", "i1"}};
            EXPECT_EQ(mail.calls[0].document, expectedDoc);
        }
        EXPECT_EQ(!mail.errors.isEmpty(), c.error);
        // Holds in two ways: the picker has closed, or it is open and no longer sending. An open
        // picker stuck in sending would ignore further taps.
        EXPECT_FALSE(picker.isSending() && picker.isOpen()) << "an open picker is usable again";
    }
}

TEST(SendPickedDocument, ASecondTapWhileSendingIsIgnored) {
    FakeMail mail;
    EmailDocumentPicker picker(EmailDocumentPicker::Mode::invoice, QStringLiteral("Ann"), QStringLiteral("a@x.test"));
    // Shared with the loader's closure, so the timer lives as long as the loader may still wait
    // for it.
    auto slow = std::make_shared<QTimer>();
    slow->setSingleShot(true);
    EmailPickerEntry first = entryOf("i1", QStringLiteral("sent"));
    // Holds the first send in the middle of its load until the timer fires, which leaves a gap for
    // the second tap.
    first.loader = [slow]() -> QCoro::Task<Json> {
        co_await test::nextEmission(slow.get(), &QTimer::timeout);
        co_return Json{{"id", "i1"}};
    };
    auto one = track(sendPickedDocument(&picker, first, mail.deps()));
    // The flag must be up by the time the call returns, before the document has loaded, or the
    // second tap would not be stopped.
    EXPECT_TRUE(picker.isSending());
    auto two = track(sendPickedDocument(&picker, entryOf("i2", QStringLiteral("sent")), mail.deps()));
    // Started after both taps, so the first send cannot finish before the second has been tried.
    slow->start(0);
    ASSERT_TRUE(waitUntil([&] { return one->done && two->done; }));
    // The second entry has a working loader and would be sent on its own, so a single call
    // carrying i1 shows that the second tap was dropped and not queued.
    ASSERT_EQ(mail.calls.size(), 1u);
    EXPECT_EQ(mail.calls[0].document, (Json{{"id", "i1"}}));
}

}  // namespace
}  // namespace qw::test
