// The TV repository against the stand-in: how rows read, what each write
// sends, which images leave storage, reordering and pairing.
#include "tv_fixture.h"

#include "backend/session_store.h"
#include "support/silent_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;
using test::failureOf;
using test::Lists;
using test::waitUntil;

// Checks run against a real HTTP round trip to an in-process backend. A test seeds rows through
// the raw store and image objects through the signed-in client, calls the repository, then reads
// the store, the bucket or the server's request count to see what the call did. The fixture signs
// in before it builds the repository, and rows it seeds belong to that user unless they say
// otherwise. Streams deliver later than the write that caused them, so stream checks poll instead
// of comparing at once. The time-out test points a second repository at a server that never
// answers.
class TvRepoTest : public test::TvTest {};

TEST_F(TvRepoTest, SlideRowsReadWithTheirDefaults) {
    struct Case {
        const char* what;
        Json row;
        TvSlideType type;
        qint64 duration;
        qint64 order;
        std::optional<double> price;
        bool active;
    };
    // Values of the wrong kind fall back instead of failing the read. "Product_Grid" differs from
    // the accepted "product_grid" only in case and still reads as product. The text price "12"
    // becomes no price, and the text "false" leaves the slide active, while a JSON false switches
    // it off.
    const std::vector<Case> cases = {
        {"no kind, no order", Json{{"price", 12}}, TvSlideType::product, 8, 0, 12.0, true},
        {"unknown kind", Json{{"slide_type", "Product_Grid"}, {"duration_seconds", 5}, {"sort_order", 1}},
         TvSlideType::product, 5, 1, std::nullopt, true},
        {"fractional duration", Json{{"slide_type", "status_message"}, {"duration_seconds", 7.5}, {"sort_order", 2}},
         TvSlideType::statusMessage, 8, 2, std::nullopt, true},
        {"text price, text flag",
         Json{{"slide_type", "product_grid"}, {"price", "12"}, {"is_active", "false"}, {"sort_order", 3}},
         TvSlideType::productGrid, 8, 3, std::nullopt, true},
        {"switched off", Json{{"slide_type", "vibe"}, {"is_active", false}, {"sort_order", 4}, {"price", 3.5}},
         TvSlideType::vibe, 8, 4, 3.5, false},
    };
    const QString shown = display(QStringLiteral("d1"));
    // The list is later compared by position, so a new case must carry a sort_order equal to its
    // index. The first case leaves it out and reads as 0, which is its index too.
    for (size_t i = 0; i < cases.size(); ++i) {
        Json row = cases[i].row;
        row["id"] = "s" + std::to_string(i);
        row["display_id"] = shown.toStdString();
        putRow("tv_slides", row);
    }
    Lists<TvSlide> slides(repo->watchSlides(shown));
    // last() takes the back of the collected lists, which is undefined while there are none, so
    // the first delivery has to be waited for and its absence has to end the test.
    ASSERT_TRUE(waitUntil([&] { return !slides.lists.empty(); }));
    ASSERT_EQ(slides.last().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TvSlide& s = slides.last()[i];  // ascending sort order = case order
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(s.id, QStringLiteral("s%1").arg(i));
        EXPECT_EQ(s.type, cases[i].type);
        EXPECT_EQ(s.durationSeconds, cases[i].duration);
        EXPECT_EQ(s.sortOrder, cases[i].order);
        EXPECT_EQ(s.price, cases[i].price);
        EXPECT_EQ(s.isActive, cases[i].active);
        EXPECT_EQ(s.displayId, shown);
    }
}

TEST_F(TvRepoTest, TemplatesTruncateDurationsAndRefuseRowsWithoutATextId) {
    putRow("tv_slide_templates",
           Json{{"id", "t1"}, {"name", "Keys"}, {"slide_type", "qr"}, {"duration_seconds", 7.5}, {"price", "9"}});
    const std::vector<TvSlideTemplate> read = await(repo->templates());
    ASSERT_EQ(read.size(), 1u);
    // A template drops the fraction, so 7.5 gives 7, whereas a slide row with 7.5 reads as 8. The
    // two readers are not interchangeable.
    EXPECT_EQ(read[0].durationSeconds, 7);
    EXPECT_EQ(read[0].type, TvSlideType::qr);
    EXPECT_FALSE(read[0].price.has_value());

    // A row without a text id fails the whole read, as the record cannot be built.
    EXPECT_THROW(TvSlideTemplate::fromRow(Json{{"user_id", "u"}, {"id", 4}}), TvRowTypeError);
    // The id is text here, but user_id is absent, and that alone is enough to refuse the row.
    EXPECT_THROW(TvSlideTemplate::fromRow(Json{{"id", "t2"}}), TvRowTypeError);
    // Displays are read more leniently than templates: a missing id gives an empty string instead
    // of a throw. The number 0 is not a JSON false, so the display stays active, and a theme that
    // is text is replaced by an empty object.
    const TvDisplay bare = TvDisplay::fromRow(Json{{"is_active", 0}, {"theme", "x"}});
    EXPECT_EQ(bare.id, QString());
    EXPECT_EQ(bare.language, QStringLiteral("en"));
    EXPECT_TRUE(bare.isActive);
    EXPECT_TRUE(bare.theme.is_object() && bare.theme.empty());
}

TEST_F(TvRepoTest, AnEmptyChangeSendsNothingAndAChangeStampsTheRow) {
    const QString shown = display(QStringLiteral("d1"));
    slide(QStringLiteral("s1"), shown, 0);
    // The fixture seeds rows directly in the store, so the count taken here moves only if the
    // repository itself sends something.
    const int before = server->requestCount();
    await(repo->updateSlide(QStringLiteral("s1"), {}));
    EXPECT_EQ(server->requestCount(), before);

    // An unset field means "leave it alone", so emptying a column needs its own flag. Here
    // clearPrice asks for a null price, and the title, which is not mentioned, must survive.
    TvRepo::SlideChanges off;
    off.isActive = false;
    off.clearPrice = true;
    await(repo->updateSlide(QStringLiteral("s1"), off));
    const Json stored = rows("tv_slides", "id", "s1").at(0);
    EXPECT_EQ(stored["is_active"], false);
    EXPECT_TRUE(stored["price"].is_null());
    EXPECT_EQ(stored["title"], "s1");
}

TEST_F(TvRepoTest, AClearedImageLeavesStorageOnlyWhenNothingElseUsesIt) {
    const QString shown = display(QStringLiteral("d1"));
    // Two objects in the user's own folder: the first is used by slide s1 and template t1, the
    // second by slide s2 alone. Only the second may go once both slides are cleared.
    const QString shared = image(mine("slide_1.png"));
    const QString own = image(mine("slide_2.png"));
    slide(QStringLiteral("s1"), shown, 0, shared);
    slide(QStringLiteral("s2"), shown, 1, own);
    putRow("tv_slide_templates", Json{{"id", "t1"}, {"name", "Keys"}, {"image_url", shared.toStdString()}});

    TvRepo::SlideChanges clear;
    clear.clearImage = true;
    await(repo->updateSlide(QStringLiteral("s1"), clear));
    await(repo->updateSlide(QStringLiteral("s2"), clear));
    EXPECT_TRUE(rows("tv_slides", "id", "s1").at(0)["image_url"].is_null());
    EXPECT_TRUE(imageExists(mine("slide_1.png")));  // the template still shows it
    EXPECT_FALSE(imageExists(mine("slide_2.png")));

    // The same URL again: no check, no removal.
    const QString kept = image(mine("slide_3.png"));
    // The first call takes s2 from no image to slide_3, the second writes the same URL over
    // itself. The row still points at the object, so it must not be treated as replaced.
    TvRepo::SlideChanges same;
    same.imageUrl = kept;
    await(repo->updateSlide(QStringLiteral("s2"), same));
    await(repo->updateSlide(QStringLiteral("s2"), same));
    EXPECT_TRUE(imageExists(mine("slide_3.png")));
}

TEST_F(TvRepoTest, OnlyThisBackendsOwnTvImageUrlsAreRemoved) {
    const QString logoPath = mine("logo_d1.png");
    // The version query is part of the URL but not of the object's path, so it has to be cut off
    // before the object can be found and removed.
    const QString logo = image(logoPath) + QStringLiteral("?v=1700000000000");
    const QString otherUsers = QStringLiteral("someone-else/slide_9.png");
    // Despite its name, this path lies in the signed-in user's own folder. What is foreign in the
    // cases below is the host, the route or the bucket put in front of it.
    const QString foreignPath = mine("slide_4.png");
    const QString ownUrl = image(foreignPath);
    struct Case {
        const char* what;
        QString url;
        std::optional<QString> removes;
    };
    // A path comes back only when host, public object route, bucket and user folder all match. The
    // climbing case shows why a prefix test is not enough: it begins with the user's folder, yet
    // "/../" leads out of it.
    const std::vector<Case> cases = {
        {"logo with ?v=", logo, logoPath},
        {"another host", QStringLiteral("https://cdn.example.com/storage/v1/object/public/tv-images/") + foreignPath,
         std::nullopt},
        {"typed path after tv-images", server->url() + QStringLiteral("/anything/tv-images/") + foreignPath,
         std::nullopt},
        {"another user's folder", client->publicUrl(QStringLiteral("tv-images"), otherUsers), std::nullopt},
        {"climbing out of the folder",
         client->publicUrl(QStringLiteral("tv-images"), userId + QStringLiteral("/../x.png")), std::nullopt},
        {"ends in the bucket", server->url() + QStringLiteral("/storage/v1/object/public/tv-images"), std::nullopt},
        {"another bucket", client->publicUrl(QStringLiteral("company-logos"), foreignPath), std::nullopt},
        {"own slide image", ownUrl, foreignPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(repo->ownTvImagePath(c.url), c.removes);
    }
    // Picks the "another host" case by position, so the order of the cases matters. Its path names
    // an object that really exists in the bucket, which proves that the host is what stops the
    // removal.
    await(repo->deleteTvImage(cases[1].url));
    EXPECT_TRUE(imageExists(foreignPath));
    await(repo->deleteTvImage(logo));
    EXPECT_FALSE(imageExists(logoPath));
}

TEST_F(TvRepoTest, DeletingADisplayKeepsImagesOthersUse) {
    const QString gone = display(QStringLiteral("d1"));
    const QString other = display(QStringLiteral("d2"), QStringLiteral("Counter"));
    const QString withOther = image(mine("slide_a.png"));
    const QString withTemplate = image(mine("slide_b.png"));
    const QString alone = image(mine("slide_c.png"));
    const QString logo = image(mine("logo_d1.png")) + QStringLiteral("?v=5");
    // The display helper takes no theme, so the logo URL is written into the stored row
    // afterwards, limited to the row whose id is d1.
    server->store().update(QStringLiteral("tv_displays"), dev::Caller{QStringLiteral("service_role"), QString()},
                           {dev::Condition{dev::Condition::Kind::leaf, false, "id", "eq", gone, {}, {}}},
                           Json{{"theme", Json{{"logo_url", logo.toStdString()}}}});
    slide(QStringLiteral("s1"), gone, 0, withOther);
    slide(QStringLiteral("s2"), gone, 1, withTemplate);
    slide(QStringLiteral("s3"), gone, 2, alone);
    // A slide on the other display uses the same image as s1, so deleting d1 must look beyond its
    // own slides before it removes anything.
    slide(QStringLiteral("s4"), other, 0, withOther);
    putRow("tv_slide_templates", Json{{"id", "t1"}, {"name", "Keys"}, {"image_url", withTemplate.toStdString()}});

    // Four images are candidates here: three from slides and the logo from the theme. slide_a
    // stays for display d2 and slide_b for the template, while slide_c and the logo have no other
    // user and go.
    await(repo->deleteDisplay(gone));
    EXPECT_TRUE(rows("tv_displays", "id", gone).empty());
    EXPECT_TRUE(imageExists(mine("slide_a.png")));
    EXPECT_TRUE(imageExists(mine("slide_b.png")));
    EXPECT_FALSE(imageExists(mine("slide_c.png")));
    EXPECT_FALSE(imageExists(mine("logo_d1.png")));
}

TEST_F(TvRepoTest, AFailedShareCheckKeepsTheImageAndTheRowStillGoes) {
    const QString shown = display(QStringLiteral("d1"));
    const QString url = image(mine("slide_x.png"));
    slide(QStringLiteral("s1"), shown, 0, url);
    // Only GET requests whose path contains the template table fail, so the slide half of the
    // check and the delete itself still work.
    dev::Fault fault;
    fault.method = QStringLiteral("GET");
    fault.pathContains = QStringLiteral("tv_slide_templates");  // the second half of the share check
    fault.status = 500;
    server->injectFault(fault);
    // The await would rethrow if the failed check reached the caller. When use by a template
    // cannot be ruled out, the image is kept, since a leftover object costs less than a template
    // with a missing picture.
    await(repo->deleteSlide(QStringLiteral("s1")));
    EXPECT_TRUE(rows("tv_slides", "id", "s1").empty());
    EXPECT_TRUE(imageExists(mine("slide_x.png")));
}

TEST_F(TvRepoTest, ReorderGivesTheSlidesTheListsOrder) {
    const QString shown = display(QStringLiteral("d1"));
    for (const auto& [id, order] : {std::pair{"A", 0}, {"B", 1}, {"C", 2}})
        slide(QString::fromLatin1(id), shown, order);
    Lists<TvSlide> slides(repo->watchSlides(shown));
    // Reads the newest delivered list on every call, so it can be polled. It needs at least one
    // delivery, which the wait below ensures before the first use.
    const auto order = [&] {
        QStringList ids;
        for (const TvSlide& s : slides.last()) ids << s.id;
        return ids;
    };
    ASSERT_TRUE(waitUntil([&] { return !slides.lists.empty(); }));
    EXPECT_EQ(order(), (QStringList{"A", "B", "C"}));
    await(repo->reorderSlides({"B", "C", "A"}));
    // The finished call does not mean that the stream has caught up, so the new order is polled
    // for. A moves from first to last.
    EXPECT_TRUE(waitUntil([&] { return order() == QStringList{"B", "C", "A"}; }));

    const int before = server->requestCount();
    // An empty list returns without a request.
    await(repo->reorderSlides({}));
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(TvRepoTest, AddedSlidesComeBackStoredAndSignedOutWritesAreRefused) {
    const QString shown = display(QStringLiteral("d1"));
    TvRepo::NewSlide n;
    n.displayId = shown;
    n.type = TvSlideType::jobExample;
    n.title = QStringLiteral("Spare key");
    n.price = 25.0;
    n.durationSeconds = 10;
    n.payload = Json{{"vehicle_make", "Ford"}};
    // The result is the row as stored, so it carries the id used for the lookup below, the owner
    // and a sort order of 0 on a display that had no slides.
    const TvSlide stored = await(repo->addSlide(n));
    EXPECT_EQ(stored.type, TvSlideType::jobExample);
    EXPECT_EQ(stored.sortOrder, 0);
    EXPECT_EQ(stored.userId, userId);
    EXPECT_EQ(rows("tv_slides", "id", stored.id).at(0)["slide_type"], "job_example");

    await(client->signOut());
    // Counted after signing out, so that any request made by the sign-out itself is not included.
    // From here a write fails with a message and a read gives an empty list, both without reaching
    // the server.
    const int before = server->requestCount();
    EXPECT_EQ(failureOf(repo->addSlide(n)), QStringLiteral("Not authenticated"));
    EXPECT_TRUE(await(repo->displays()).empty());
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(TvRepoTest, APairingCodeIsClaimedOnceBeforeItExpires) {
    // Expiry is in microseconds: 60'000'000 is one minute ahead, and the second code ran out one
    // microsecond ago.
    dev::registerTvPairingCode(*server, QStringLiteral("K7P2QX"), server->nowMicros() + 60'000'000);
    dev::registerTvPairingCode(*server, QStringLiteral("OLD123"), server->nowMicros() - 1);
    // Lower case and a trailing space still match the registered K7P2QX, as a person may type the
    // code that way.
    const QString id = await(repo->claimPairingCode(QStringLiteral("Window"), QStringLiteral("k7p2qx ")));
    const std::vector<TvDisplay> listed = await(repo->displays());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, id);
    EXPECT_EQ(listed[0].name, QStringLiteral("Window"));
    // Already claimed, expired, unknown and malformed codes all give the same message, so the
    // caller cannot tell them apart. The count afterwards shows that no refused claim left a
    // display behind.
    for (const char* code : {"K7P2QX", "OLD123", "NOSUCH", "'; drop"})
        EXPECT_TRUE(failureOf(repo->claimPairingCode(QStringLiteral("Again"), QString::fromLatin1(code)))
                        .contains(QStringLiteral("Invalid or expired")))
            << code;
    EXPECT_EQ(await(repo->displays()).size(), 1u);
}

TEST_F(TvRepoTest, TheDisplaysStreamFollowsRowChanges) {
    Lists<TvDisplay> displays(repo->displaysStream());
    ASSERT_TRUE(waitUntil([&] { return !displays.lists.empty(); }));
    // A user without displays still gets a first list, an empty one. That is why the next wait
    // looks at the content of the last list and not at the number of lists.
    EXPECT_TRUE(displays.last().empty());
    display(QStringLiteral("d1"));
    ASSERT_TRUE(waitUntil([&] { return !displays.last().empty(); }));
    await(repo->updateDisplayLanguage(QStringLiteral("d1"), QStringLiteral("de")));
    EXPECT_TRUE(waitUntil([&] { return displays.last().at(0).language == QStringLiteral("de"); }));
    await(repo->deleteDisplay(QStringLiteral("d1")));
    EXPECT_TRUE(waitUntil([&] { return displays.last().empty(); }));
}

TEST_F(TvRepoTest, CurrencySyncWritesOnlyThemesThatDiffer) {
    InvoiceSettings settings;
    settings.currencySymbol = QStringLiteral("€");
    const Json fields = tvThemeCurrencyFields(settings);
    // One theme holds all the currency fields plus an unrelated key, the other lacks
    // decimal_places. Comparing whole themes would wrongly count the first as different because of
    // its "layout".
    Json synced = fields;
    synced["layout"] = "split";
    Json lacking = fields;
    lacking.erase("decimal_places");
    lacking["clock_size"] = 20;
    putRow("tv_displays", Json{{"id", "same"}, {"theme", synced}, {"updated_at", "2020-01-01T00:00:00.000Z"}});
    putRow("tv_displays", Json{{"id", "lacks"}, {"theme", lacking}});
    const std::vector<TvDisplay> listed = await(repo->displays());
    // The stamp is read back from the store before the sync, so the later comparison does not
    // depend on how the store formats times. An unchanged stamp shows that the row was not
    // written.
    const QString untouched =
        QString::fromStdString(rows("tv_displays", "id", "same").at(0)["updated_at"].get<std::string>());
    await(syncTvCurrency(listed, settings, *repo));
    EXPECT_EQ(QString::fromStdString(rows("tv_displays", "id", "same").at(0)["updated_at"].get<std::string>()),
              untouched);
    // The currency fields are merged into the theme: decimal_places is filled in as 2, and
    // clock_size keeps its 20. Replacing the theme would lose such display settings.
    const Json written = rows("tv_displays", "id", "lacks").at(0)["theme"];
    EXPECT_EQ(written["decimal_places"], 2);
    EXPECT_EQ(written["currency_symbol"], "€");
    EXPECT_EQ(written["clock_size"], 20);
}

// A TV request the backend never answers ends by the repository's bound with a time-out naming
// the request, instead of leaving its screen waiting; the shop status falls back to its copy.
TEST_F(TvRepoTest, ARequestThatIsNeverAnsweredEndsWithATimeOut) {
    using namespace std::chrono_literals;
    test::SilentServer silent(test::SilentServer::Mode::silent);
    BackendClient quiet(BackendConfig{silent.url(), "anon"}, std::make_shared<MemorySessionStore>());
    quiet.setAutoRefresh(false);
    ASSERT_TRUE(client->currentSession());
    // The silent client borrows the live session. Without one the repository would refuse writes
    // and return empty lists before sending anything, and no time-out could occur.
    quiet.setSession(*client->currentSession());
    // Everything except the client is shared with the fixture's repository, including the local
    // copy that the shop status check at the end relies on. The client is held by plain pointer,
    // so it must outlive the repository, which the order of declaration ensures.
    FeatureRepo::Deps d = deps();
    d.client = &quiet;
    TvRepo tv(d);
    tv.setCallTimeout(300ms);

    TvRepo::NewSlide slide;
    slide.displayId = QStringLiteral("d1");
    slide.title = QStringLiteral("Spare key");
    TvRepo::NewTemplate kept;
    kept.name = QStringLiteral("Spare keys");
    TvRepo::SlideChanges retitled;
    retitled.title = QStringLiteral("Two spare keys");
    struct Case {
        const char* name;
        // Holds a function instead of a ready task, so that each request is created inside its own
        // timed section.
        std::function<QCoro::Task<void>()> call;
        const char* request;
    };
    // Drops the result so that calls with different return types fit one table. The task is taken
    // by value, which keeps it alive in the coroutine until it has finished.
    const auto ignore = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const std::vector<Case> cases = {
        {"displays", [&] { return ignore(tv.displays()); }, "GET /rest/v1/tv_displays"},
        {"templates", [&] { return ignore(tv.templates()); }, "GET /rest/v1/tv_slide_templates"},
        {"a slide", [&] { return ignore(tv.getSlide(QStringLiteral("s1"))); }, "GET /rest/v1/tv_slides"},
        {"a new slide", [&] { return ignore(tv.addSlide(slide)); }, "POST /rest/v1/tv_slides"},
        {"a slide change", [&] { return tv.updateSlide(QStringLiteral("s1"), retitled); }, "PATCH /rest/v1/tv_slides"},
        {"a new template", [&] { return ignore(tv.saveTemplate(kept)); }, "POST /rest/v1/tv_slide_templates"},
        {"the order", [&] { return tv.reorderSlides({QStringLiteral("s1")}); }, "POST /rest/v1/rpc/reorder_tv_slides"},
        {"the theme", [&] { return ignore(tv.readTheme(QStringLiteral("d1"))); }, "GET /rest/v1/tv_displays"},
        {"a language", [&] { return tv.updateDisplayLanguage(QStringLiteral("d1"), QStringLiteral("de")); },
         "PATCH /rest/v1/tv_displays"},
        {"pairing", [&] { return ignore(tv.claimPairingCode(QStringLiteral("Window"), QStringLiteral("K7P2QX"))); },
         "POST /rest/v1/rpc/tv_claim_pairing_code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        try {
            await(c.call());
            ADD_FAILURE() << "no failure";
        } catch (const TimeoutException& e) {
            // The message must name both method and path, so a time-out can be traced to its
            // request.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.request))) << e.message().toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "wrong failure: " << e.what();
        }
        // Ten times the 300 ms bound, which leaves room for a slow machine yet still catches a
        // call that ignores the bound.
        EXPECT_LT(clock.elapsed(), 3000);
    }

    // The shop status is read from its local copy when the backend stays silent.
    await(
        repo->saveShopStatus(false, std::nullopt, QStringLiteral("Out"), QString(), QString(), ShopStatusType::closed));
    QElapsedTimer clock;
    clock.start();
    // The status was saved through the working repository, so the closed state and the text "Out"
    // can only come from the shared local copy. Unlike the calls above, this one must return a
    // value and not throw.
    const std::optional<ShopStatus> status = await(tv.getShopStatus());
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, ShopStatusType::closed);
    EXPECT_EQ(status->closedMessage, QStringLiteral("Out"));
}

}  // namespace
}  // namespace qw
