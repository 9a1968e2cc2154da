// The job form's rules: the lock and banner of each kind of edited job, the
// status options a locked or payment-locked job still offers, the links to a
// client and to one of a vehicle or a property, unit suggestions and the title check.
#include "features/jobs/job_form_rules.h"

#include "core/quick_form_memory.h"
#include "core/timestamps.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Describes the job as stored, not what the form has selected. An empty status means nothing is
// loaded yet.
JobCaps caps(const char* status, bool refunded = false, bool payment = false) {
    JobCaps c;
    c.status = QString::fromLatin1(status);
    c.refunded = refunded;
    c.hasPayment = payment;
    return c;
}

// The lock and the banner must agree: a form is locked exactly when it has a banner, so each case
// holds only the banner and both functions are checked against it.
TEST(JobFormRulesTest, LocksAndBannersOfEachKindOfJob) {
    const std::optional<JobLockBanner> none;
    const JobLockBanner active{"jobs.cannot_edit_active", "jobs.locked_edit_hint", false};
    const JobLockBanner completed{"jobs.cannot_edit_completed", "jobs.locked_edit_hint", false};
    const JobLockBanner paidUnlockable{"payments.locked_edit", "payments.locked_edit_hint", true};
    const JobLockBanner paidFixed{"payments.locked_edit", "payments.locked_edit_hint", false};
    struct Case {
        const char* name;
        bool editing;
        JobCaps caps;
        std::optional<JobLockBanner> banner;
    };
    // A payment decides the banner before the status does: ACTIVE alone gives the active banner,
    // ACTIVE with a payment the payment one. Its unlock flag is true only for a job that is
    // PENDING and not refunded. Without editing, even a refunded, paid DONE job stays open.
    const Case cases[] = {
        {"a new job, whatever its status", false, caps("DONE", true, true), none},
        {"an edited pending job", true, caps("PENDING"), none},
        {"nothing loaded yet", true, caps(""), none},
        {"started", true, caps("ACTIVE"), active},
        {"done", true, caps("DONE"), completed},
        {"cancelled", true, caps("CANCEL"), completed},
        {"refunded", true, caps("PENDING", true), completed},
        {"a pending job with a payment can be unlocked here", true, caps("PENDING", false, true), paidUnlockable},
        {"a started job with a payment cannot", true, caps("ACTIVE", false, true), paidFixed},
        {"a refunded job with a payment cannot", true, caps("PENDING", true, true), paidFixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jobFormLocked(c.editing, c.caps), c.banner.has_value());
        EXPECT_EQ(jobLockBanner(c.editing, c.caps), c.banner);
    }
}

TEST(JobFormRulesTest, StatusOptionsOfALoadedJob) {
    using C = JobStatusChoice;
    struct Case {
        const char* name;
        JobCaps caps;
        // The status now selected in the form, which can differ from the stored one in caps.
        const char* formStatus;
        C pending, active, done;
    };
    // The stored status decides which moves are open, and the selected option is usable on top of
    // that. Stored PENDING with ACTIVE selected still disables DONE, since the job itself has not
    // been started; with DONE selected, DONE is usable.
    const Case cases[] = {
        {"a new job chooses freely", caps(""), "PENDING", C::set, C::set, C::set},
        {"pending: no way straight to done", caps("PENDING"), "PENDING", C::set, C::set, C::disabled},
        {"a locked active job can still be finished", caps("ACTIVE"), "ACTIVE", C::set, C::set, C::set},
        {"the selected option stays usable", caps("PENDING"), "DONE", C::set, C::set, C::set},
        {"back to the job's own status after another choice", caps("PENDING"), "ACTIVE", C::set, C::set, C::disabled},
        {"refunded and moved: its own status stays reachable", caps("DONE", true), "ACTIVE", C::disabled, C::set,
         C::set},
        {"done with a payment: leaving it unlocks first", caps("DONE", false, true), "DONE", C::unlockThenSet,
         C::unlockThenSet, C::set},
        {"refunded: only the selected one", caps("DONE", true), "DONE", C::disabled, C::disabled, C::set},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jobStatusChoice(c.caps, c.formStatus, "PENDING"), c.pending);
        EXPECT_EQ(jobStatusChoice(c.caps, c.formStatus, "ACTIVE"), c.active);
        EXPECT_EQ(jobStatusChoice(c.caps, c.formStatus, "DONE"), c.done);
    }
    // CANCEL can be a stored status, and it locks the form, but it is not offered as a choice.
    EXPECT_FALSE(jobFormStatusOptions().contains("CANCEL"));
}

// The steps share one links value, so each check depends on the picks before it and the order
// can't be changed.
TEST(JobFormRulesTest, AClientThenAVehicleThenAPropertyKeepsOneLink) {
    JobFormLinks links;
    EXPECT_FALSE(links.canPickVehicle());
    EXPECT_FALSE(links.canPickProperty());

    // This record has no name, so the fallback passed as second argument becomes the client's
    // name.
    links.applyPickedClient(Json{{"id", "c1"}}, "Unnamed");
    EXPECT_EQ(links.clientName, QStringLiteral("Unnamed"));
    EXPECT_TRUE(links.canPickVehicle());

    links.applyPickedVehicle(Json{{"id", "v1"}, {"info", "Golf · B-AB 12"}});
    EXPECT_EQ(links.vehicleLabel, QStringLiteral("Golf · B-AB 12"));
    EXPECT_FALSE(links.canPickProperty()) << "a vehicle is linked";

    // A unit belongs to its property, so picking one must clear whatever unit text was there
    // before.
    links.unitText = "left over";
    // The apply call does not consult canPickProperty(): it replaces the linked vehicle even
    // though picking was reported as closed. Of the four units, the null and the empty one are
    // dropped, leaving two.
    links.applyPickedProperty(Json{{"id", "p1"}, {"info", "Mill Lane 4"}, {"units", {"Flat 1", nullptr, "", "Shop"}}});
    EXPECT_EQ(links.vehicleId, std::nullopt) << "the property replaces the vehicle";
    EXPECT_EQ(links.propertyUnits, (QStringList{"Flat 1", "Shop"}));
    EXPECT_TRUE(links.unitText.isEmpty());
    EXPECT_FALSE(links.canPickVehicle());

    // A numeric id is accepted and kept as text, 7 becoming "7". The replaced property takes its
    // unit list with it.
    links.applyPickedVehicle(Json{{"id", 7}, {"info", "Polo"}});
    EXPECT_EQ(links.vehicleId, QStringLiteral("7"));
    EXPECT_EQ(links.propertyId, std::nullopt);
    EXPECT_TRUE(links.propertyUnits.isEmpty());

    links.applyPickedClient(Json{{"id", "c2"}, {"name", "Ada"}}, "Unnamed");
    EXPECT_EQ(links.clientName, QStringLiteral("Ada"));
    EXPECT_EQ(links.vehicleId, std::nullopt) << "another client's vehicle does not stay";

    // Units of the wrong type give an empty list, while the property itself is still linked.
    links.applyPickedProperty(Json{{"id", "p2"}, {"info", "Depot"}, {"units", "not a list"}});
    EXPECT_TRUE(links.propertyUnits.isEmpty());
    // Clearing the client keeps the linked property, unlike picking another client, which drops
    // the linked vehicle or property.
    links.clearClient();
    EXPECT_EQ(links.propertyId, QStringLiteral("p2"));
    EXPECT_FALSE(links.canPickVehicle());
}

TEST(JobFormRulesTest, UnitSuggestionsAndTheTitleCheck) {
    const QStringList units = {"Flat 1", "Flat 2", "Shop", "Upper flat"};
    struct Case {
        const char* query;
        QStringList expected;
    };
    // The query is trimmed and matched without case anywhere in the name: "  fl " becomes "fl" and
    // also finds "Upper flat". A blank query gives the whole list, and results keep the property's
    // order.
    const Case cases[] = {
        {"  fl ", {"Flat 1", "Flat 2", "Upper flat"}}, {"", units}, {"   ", units}, {"SHOP", {"Shop"}}, {"cellar", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(jobUnitSuggestions(units, c.query), c.expected) << c.query;

    // The result is a translation key, not display text. Null and blank titles count as missing;
    // spaces around a real title are no error.
    EXPECT_EQ(jobTitleError("  "), QStringLiteral("jobs.title_required"));
    EXPECT_EQ(jobTitleError(QString()), QStringLiteral("jobs.title_required"));
    EXPECT_EQ(jobTitleError(" Lockout "), std::nullopt);
}

TEST(JobFormRulesTest, TheMemoryOfAnUnsavedJobKeepsWhatWasEntered) {
    JobFormValues v;
    v.title = "Lockout";
    v.status = "ACTIVE";
    v.links.applyPickedClient(Json{{"id", "c1"}, {"name", "Ada"}}, "Unnamed");
    v.links.applyPickedProperty(Json{{"id", "p1"}, {"info", "Mill Lane 4"}, {"units", {"Shop"}}});
    // Must come after applyPickedProperty(), which empties the unit text.
    v.links.unitText = "Shop";
    v.manualCostText = "12,50";
    v.taxRate = 20;
    v.applyTax = true;
    v.usedItems = Json::array({Json{{"id", "a"}, {"quantity", 2}}});
    v.newImages = {QByteArray("png")};
    v.date = QDate(2026, 3, 9);
    v.time = QTime(14, 45);
    const Json m = jobFormMemorySnapshot(v);

    // The comparison covers order as well as names. The snapshot writes a key even for a value
    // that was not entered, such as vehicle_id here; leaving empty ones out is up to the memory.
    QStringList keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"title", "description", "notes", "status", "payment_method", "client_id",
                                 "client_name", "vehicle_id", "vehicle_info", "property_id", "property_info", "unit",
                                 "manual_cost", "manual_cost_tax_rate", "tax_deductible", "used_items",
                                 "new_images_bytes", "new_pdf_bytes", "scheduled_date"}));
    // Date and time are joined into one UTC text. The expected value is built from the same local
    // time, so the check does not depend on the machine's time zone.
    EXPECT_EQ(m["scheduled_date"], toUtcIso(Instant::local(2026, 3, 9, 14, 45)).toStdString());

    // Read back the way the form's loader does: empty values are not kept.
    QuickFormMemory memory;
    memory.absorb(m);
    EXPECT_EQ(memory.readText("client_name"), QStringLiteral("Ada"));
    EXPECT_EQ(memory.readText("unit"), QStringLiteral("Shop"));
    // The tax fields are stored under other names: taxRate as manual_cost_tax_rate and applyTax as
    // tax_deductible.
    EXPECT_EQ(memory.readNumber("manual_cost_tax_rate"), 20.0);
    EXPECT_EQ(memory.readYesNo("tax_deductible"), true);
    EXPECT_EQ(memory.readBytesList("new_images_bytes"), QList<QByteArray>{QByteArray("png")});
    // The empty fallback turns a missing list into a failed size check instead of an access to an
    // empty optional.
    EXPECT_EQ(memory.readMapList("used_items").value_or(std::vector<Json>{}).size(), 1u);
    // These three keys were in the snapshot with empty values, so their absence here shows that
    // absorb() drops them.
    EXPECT_FALSE(memory.contains("vehicle_id"));
    EXPECT_FALSE(memory.contains("description"));
    EXPECT_FALSE(memory.contains("new_pdf_bytes"));
}

}  // namespace
}  // namespace qw
