// The property selection page and tile, and the quick new-property sheet over the real tables:
// the four orders, the result a pick and a quick create hand back, the client filter, the
// tile's texts and hover look, and the quick sheet's checks, single create and memory; and the
// owner row of the quick property and vehicle sheets.
#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/properties/property_selection_page.h"
#include "features/properties/property_selection_tile.h"
#include "features/properties/quick_property_form.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/form_text_field.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/property_style.h"
#include "ui/ui_test_support.h"
#include "vehicle_ui_fixture.h"

#include <QLabel>
#include <QTest>
#include <functional>

namespace qw {
namespace {

using namespace synctest;

// The changed argument, in milliseconds, is stored as createdAt, the field by which "recent"
// sorts. No change time is set.
Property propertyOf(const char* id, const char* name, const char* type, qint64 changed) {
    Property p;
    p.id = id;
    p.name = name;
    p.propertyType = type;
    p.createdAt = Instant::fromMillisSinceEpoch(changed);
    return p;
}

QStringList ids(const std::vector<Property>& list) {
    QStringList out;
    for (const Property& p : list) out << p.id;
    return out;
}

TEST(PropertySelectionOrder, SortsAndResults) {
    const std::vector<Property> all = {propertyOf("mill", "mill", "properties.type_retail", 3),
                                       propertyOf("harbour", "Harbour", "properties.type_office", 1),
                                       propertyOf("yard", "Yard", "Boathouse", 2)};
    struct Case {
        const char* sort;
        QStringList order;
    };
    // The change values 3, 2 and 1 belong to mill, yard and harbour, which explains "recent".
    // Sorting by type compares raw characters, where the capital B comes before the small p. An
    // unknown order name falls back to "az".
    const Case cases[] = {
        {"az", {"harbour", "mill", "yard"}},  // case does not matter
        {"za", {"yard", "mill", "harbour"}},    {"recent", {"mill", "yard", "harbour"}},
        {"type", {"yard", "harbour", "mill"}},  // by the stored keys: "Boathouse" < "properties.…"
        {"other", {"harbour", "mill", "yard"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(sortPropertiesForSelection(all, c.sort)), c.order) << c.sort;

    Property p = propertyOf("p", "Harbour", "", 0);
    p.address = "1 Quay";
    p.unitCount = 2;
    p.units = {"A", "B"};
    EXPECT_EQ(
        propertySelectionResult(p),
        (QVariantMap{{"id", "p"}, {"info", "Harbour - 1 Quay"}, {"unitCount", 2}, {"units", QStringList{"A", "B"}}}));
    struct Created {
        QVariantMap map;
        QVariantMap result;
    };
    // The quick sheet and the full form hand back differently filled maps, and all must end in the
    // same four entries. The name is trimmed and joined to the address with " - ", or whichever of
    // the two exists stands alone. Empty units are dropped. A count given as the text "5" wins
    // over the two units left; without one the units are counted.
    const Created created[] = {
        {{{"id", "n"}, {"name", " Mill "}, {"address", "2 Quay"}},
         {{"id", "n"}, {"info", "Mill - 2 Quay"}, {"units", QStringList{}}, {"unitCount", 0}}},
        // From the full form: no address, units with an empty one, a count of its own.
        {{{"id", "f"}, {"name", "Yard"}, {"units", QStringList{"A", "", "C"}}, {"unit_count", "5"}},
         {{"id", "f"}, {"info", "Yard"}, {"units", QStringList{"A", "C"}}, {"unitCount", 5}}},
        {{{"id", "u"}, {"address", "3 Quay"}, {"units", QStringList{"A"}}},
         {{"id", "u"}, {"info", "3 Quay"}, {"units", QStringList{"A"}}, {"unitCount", 1}}},
    };
    for (const Created& c : created) EXPECT_EQ(propertySelectionResultOf(c.map), c.result);
}

TEST(PropertySelectionTilePieces, TextsBadgeAndHover) {
    struct Case {
        const char* name;
        const char* address;
        const char* type;
        const char* title;
        const char* subtitle;  // null: none
        bool badge;
    };
    // The title is the name, else the address, else empty. The address becomes the subtitle only
    // if it is not already the title, so it does not appear twice. The badge depends on a type
    // being set, whether built in or not.
    const Case cases[] = {
        {"Harbour", "1 Quay", "properties.type_office", "Harbour", "1 Quay", true},
        {"", "1 Quay", "properties.type_office", "1 Quay", nullptr, true},
        {"Harbour", "", "", "Harbour", nullptr, false},
        {"", "", "Boathouse", "", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Property p;
        p.name = c.name;
        p.address = c.address;
        p.propertyType = c.type;
        PropertySelectionTile tile(p, propertyTypeIcon(p.propertyType), propertyTypeColor(p.propertyType), {});
        EXPECT_EQ(tile.titleText()->text(), c.title);
        // Wrapped in optionals so that a missing subtitle differs from one that is there but
        // empty.
        EXPECT_EQ(tile.subtitleText() ? std::optional<QString>(tile.subtitleText()->text()) : std::nullopt,
                  c.subtitle ? std::optional<QString>(QString::fromLatin1(c.subtitle)) : std::nullopt);
        EXPECT_EQ(tile.typeBadge() != nullptr, c.badge);
    }
}

class PropertySelectionTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        withRouter();
    }
    PropertyRepo propertyRepo() {
        PropertyRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    void addProperty(const char* id, const char* name, const char* clientId) {
        exec("INSERT INTO properties (id, user_id, name, address, client_id, property_type, updated_at) VALUES "
             "(?, ?, ?, '1 Quay', ?, 'properties.type_office', ?)",
             {QString::fromLatin1(id), userId, QString::fromLatin1(name), QString::fromLatin1(clientId), nowUtcIso()});
    }
    // Opens the page as a route, so that what it hands back on closing can be checked in result.
    // Returns once the page has loaded its properties.
    PropertySelectionPage* open(std::optional<QString> clientId) {
        PropertySelectionPage::Deps deps;
        deps.repo = propertyRepo();
        deps.router = router.get();
        deps.timers = &timers;
        // Takes the place of the new-property sheet: it notes the client it was called for and
        // returns a created property without writing a row.
        deps.create = [this](std::optional<QString> client) -> QCoro::Task<std::optional<QVariantMap>> {
            createdFor << client.value_or("<none>");
            co_return QVariantMap{{"id", "new"}, {"name", "Shed"}, {"address", "9 Quay"}};
        };
        PropertySelectionPage* page = nullptr;
        // Each opening gets a holder of its own. With a shared one, the value of an earlier page
        // would satisfy the wait for the next result at once.
        result = std::make_shared<std::optional<QVariant>>();
        auto pushed = router->pushRoute(appPageRoute([&](AppRouter&) {
            page = new PropertySelectionPage(clientId, deps);
            return page;
        }));
        // The push completes when the page closes, so it is awaited in a detached coroutine and
        // the test can go on. Task and holder are passed as parameters because a coroutine keeps
        // its parameters in its own frame, while captures would perish with the temporary lambda.
        detach([](QCoro::Task<std::optional<QVariant>> t, std::shared_ptr<std::optional<QVariant>> out)
                   -> QCoro::Task<void> { *out = co_await std::move(t); }(std::move(pushed), result),
               window.get(), QStringLiteral("test"));
        // The page is made by the route's builder, which refers to this function's locals, so the
        // wait also covers the page pointer still being null.
        EXPECT_TRUE(waitUntil([&] { return page && !page->loading(); }));
        return page;
    }

    ManualTimerSource timers;
    std::shared_ptr<std::optional<QVariant>> result;
    QStringList createdFor;
};

TEST_F(PropertySelectionTest, TheClientsPropertiesSearchedPickedOrCreated) {
    addProperty("p1", "Harbour", "c1");
    addProperty("p2", "Mill", "c2");
    addProperty("p3", "Yard", "c1");
    PropertySelectionPage* all = open(QString());
    EXPECT_EQ(all->shown().size(), 3u);  // an empty client id lists every property
    EXPECT_EQ(all->sort(), "recent") << "each opening starts with the newest first";
    router->popWithoutValue();
    pumpEvents();

    PropertySelectionPage* page = open(QStringLiteral("c1"));
    page->setSort(QStringLiteral("az"));
    EXPECT_EQ(ids(page->shown()), (QStringList{"p1", "p3"}));
    page->setQuery(QStringLiteral("yard"));
    EXPECT_TRUE(waitUntil([&] { return page->shown().size() == 1; }));
    // The search works inside the client's own list: p2 matches the word but belongs to c2, so
    // nothing is left.
    page->setQuery(QStringLiteral("mill"));  // another client's property
    EXPECT_TRUE(waitUntil([&] { return page->shown().empty(); }));
    page->setQuery(QString());
    EXPECT_TRUE(waitUntil([&] { return page->shown().size() == 2; }));

    // The pointer over a tile lifts its card.
    auto* tile = qobject_cast<PropertySelectionTile*>(page->rows().front());
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->hoveredForTest());
    QTest::mouseMove(tile->card(), tile->card()->rect().center());
    // The enter event is sent by hand, as the offscreen window may not produce one from the mouse
    // move.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(tile->card(), &enter);
    EXPECT_TRUE(tile->hoveredForTest());

    page->pickProperty(page->shown().front());
    // The page's timers move only when the test moves them, so the pick's result would not arrive
    // without this step.
    timers.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(waitUntil([&] { return result->has_value(); }));
    // With the search cleared and "az" still set, the first entry is Harbour, which is p1.
    EXPECT_EQ((*result)->toMap().value("id"), "p1");

    page = open(QStringLiteral("c2"));
    await(page->createProperty());
    EXPECT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(createdFor, QStringList{"c2"});
    EXPECT_EQ((*result)->toMap().value("info"), "Shed - 9 Quay");
}

TEST_F(PropertySelectionTest, TheQuickSheetRequiresStreetAndOwnerAndCreatesOnce) {
    // Offline, the photo cannot be sent, so its entry is still in the upload queue when the last
    // check reads it.
    state = ConnectivityState::offline;
    QuickPropertyFormState s(std::nullopt, propertyRepo());
    // Blanks do not count as a street. The missing owner is reported in the same run, so both
    // errors show together.
    s.draft().address = "   ";
    EXPECT_FALSE(s.validate());
    EXPECT_EQ(s.addressError(), translate("properties.address_required"));
    EXPECT_TRUE(s.clientError());
    // create checks the draft itself and gives nothing back for an incomplete one, so it does not
    // rely on the caller having run validate.
    EXPECT_FALSE(await(s.create()).has_value());

    s.draft().address = " 2 Quay ";
    // Choosing an owner clears the error at once, without another validate.
    s.setOwner(ClientRef{"c1", "Ann"});
    EXPECT_FALSE(s.clientError());
    // The full form left a type, units and a photo in the shared memory.
    s.memory().absorb(Json{{"property_type", "properties.type_office"},
                           {"units", Json::array({"A", "B"})},
                           {"unit_count", 2},
                           {"new_images_bytes", QuickFormMemory::bytesListValue({QByteArray("\xFF\xD8\xFFp", 4)})}});
    // An empty name is sent as an empty text, but an empty city as null. The type comes from the
    // shared memory, as the sheet has no field for it here.
    const Json values = s.values();
    EXPECT_EQ(values["name"], "");
    EXPECT_TRUE(values["city"].is_null());
    EXPECT_EQ(values["property_type"], "properties.type_office");
    const std::optional<QVariantMap> first = await(s.create());
    ASSERT_TRUE(first.has_value());
    // The second call returns the first result again and adds no row, so a double tap cannot
    // create the property twice.
    EXPECT_EQ(await(s.create()), first);
    EXPECT_EQ(query("SELECT COUNT(*) FROM properties").at(0, 0).toInteger(), 1);
    const Property saved = *await(propertyRepo().getProperty(first->value("id").toString()));
    EXPECT_EQ(saved.address, "2 Quay");
    EXPECT_EQ(saved.units, (QStringList{"A", "B"}));
    EXPECT_EQ(saved.propertyType, "properties.type_office");
    ASSERT_EQ(saved.images.size(), 1);
    // The queued upload belongs to the new property from the start.
    EXPECT_EQ(query("SELECT parent_id FROM file_upload_queue").at(0, 0).toText(), saved.id);
}

// Every field of the quick sheet is named above its box, so a filled field still says what it is.
TEST_F(PropertySelectionTest, TheQuickSheetsFieldsKeepTheirNamesWhenFilled) {
    QuickPropertyFormState s(std::nullopt, propertyRepo());
    s.draft().address = "2 Quay";
    s.draft().city = "Bremen";
    s.draft().zipCode = "28195";
    s.draft().name = "Harbour";
    s.draft().notes = "Gate code";
    QuickPropertyForm form(&s, [] {});
    QStringList labels;
    for (const FormTextField* field : form.findChildren<FormTextField*>()) {
        EXPECT_FALSE(field->text().isEmpty());
        // A field without a label enters as "-", which makes the comparison fail at that field's
        // place where skipping it would only shorten the list.
        labels << (field->labelWidget() ? field->labelWidget()->text() : QStringLiteral("-"));
    }
    EXPECT_EQ(labels,
              (QStringList{translate("common.address"), translate("properties.city"), translate("properties.zip_code"),
                           labelWithOptional(translate("properties.name")), translate("common.notes")}));
}

// Tapping the owner row of a quick sheet's form (a property's, a vehicle's) puts the client picker
// over the form.
TEST_F(PropertySelectionTest, TheQuickSheetsOwnerRowOpensTheClientPicker) {
    const struct {
        std::function<QuickAddPage(QuickAddFlow*)> sheet;
        const char* ownerRow;
    } kinds[] = {
        {[this](QuickAddFlow* f) {
             auto* state = new QuickPropertyFormState(std::nullopt, propertyRepo(), f);
             return quickPropertySheetPage(f, window.get(), state, {}, {});
         },
         "quickPropertyOwner"},
        {[this](QuickAddFlow* f) {
             auto* state = new QuickVehicleFormState(std::nullopt, repo(), f);
             return quickVehicleSheetPage(f, window.get(), state, {}, {});
         },
         "quickVehicleOwner"},
    };
    for (const auto& kind : kinds) {
        // The flow needs a page to start from; the quick sheet is pushed on top of it, as when it
        // is opened from another sheet.
        QuickAddPage first;
        first.title = QStringLiteral("Sheet");
        auto* flow = new QuickAddFlow(first, window.get());
        flow->push(kind.sheet(flow));
        // body() builds the form, and the test owns it from here. It is destroyed at the end of
        // the round, before the next kind is laid out.
        std::unique_ptr<QWidget> form(flow->current().body());
        ASSERT_TRUE(form) << kind.ownerRow;
        layout->addWidget(form.get());
        form->show();
        settle();
        auto* owner = form->findChild<QWidget*>(QString::fromLatin1(kind.ownerRow));
        ASSERT_TRUE(owner) << kind.ownerRow;
        test::mouseClick(owner);
        // The starting page is not counted: the form makes 1 and the client picker 2. The title
        // check then confirms that the second one is the picker.
        ASSERT_EQ(flow->depth(), 2) << kind.ownerRow;
        EXPECT_EQ(flow->current().title, translate("selection.select_client")) << kind.ownerRow;
        EXPECT_TRUE(flow->current().body) << kind.ownerRow;
    }
}

}  // namespace
}  // namespace qw
