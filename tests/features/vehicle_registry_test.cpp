// The VIN decoder and the plate register against the loopback registry
// stand-in: the requests they send, the replies they read, their failures,
// and the VIN and plate search actions of the vehicle form. Nothing here
// reaches anything but loopback.
#include "core/log.h"
#include "devbackend/dev_registries.h"
#include "features/vehicles/vehicle_form_actions.h"
#include "features/vehicles/vehicle_service.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;
using Mode = dev::RegistryStandIn::Mode;

constexpr std::chrono::milliseconds kShort{300};

// The catalogue knows three makes and a single model, X5, so a Golf on the form can only have come
// from a registry's reply.
const QByteArray kMakes = R"([{"12858": 1, "#1 ALPINE CUSTOMS": "BMW"}, {"12858": 2, "#1 ALPINE CUSTOMS": "Volkswagen"},
    {"12858": 3, "#1 ALPINE CUSTOMS": "Toyota"}])";
const QByteArray kModels = R"([{"689": 1, "S\" Series": "X5"}])";

class VehicleRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registry.listen());
        service.setRegistryHosts({registry.url(), registry.url()});
        ASSERT_TRUE(service.loadFrom(kMakes, kModels));
        registry.addVin("WBAFR7C57CC811956", {"BMW", "BMW X5", "2012"});
        registry.addVin("WVWZZZ1KZ6W123456", {"VOLKSWAGEN", "Golf", "2006", "1", "1 - Check Digit is wrong"});
        registry.addPlate("12AB34", {{"merk", "VOLKSWAGEN"},
                                     {"handelsbenaming", "VOLKSWAGEN GOLF"},
                                     {"datum_eerste_toelating", "20150312"},
                                     {"eerste_kleur", "GRIJS"}});
        // No model, no colour and a date of three digits, too short to hold a year.
        registry.addPlate("34CD56", {{"merk", "TOYOTA"}, {"datum_eerste_toelating", "201"}});
        log::setSink([this](const QString& l) { logLines << l; });
    }
    // The sink captures this fixture, so it must be dropped before the fixture is destroyed; a
    // later log line would write into a dead list.
    void TearDown() override { log::setSink({}); }

    // A form over this service with the toasts kept as "kind key|args".
    std::shared_ptr<VehicleFormFields> form(bool online = true) {
        auto f = std::make_shared<VehicleFormFields>();
        f->service = &service;
        f->timeout = kShort;
        f->isOnline = [online] { return online; };
        f->translate = [](const QString& key, const QStringList& args) {
            return args.isEmpty() ? key : key + QLatin1Char('|') + args.join(QLatin1Char(','));
        };
        f->toast = [this](ToastType kind, const QString& text) {
            toasts << (kind == ToastType::success ? QStringLiteral("ok ") : QStringLiteral("error ")) + text;
        };
        return f;
    }
    bool logged(const QString& part) const {
        for (const QString& l : logLines)
            if (l.contains(part)) return true;
        return false;
    }

    dev::RegistryStandIn registry;
    VehicleService service;
    QStringList toasts;
    QStringList logLines;
};

TEST_F(VehicleRegistryTest, TheVinDecoderSendsOneEncodedSegmentAndReadsTheFirstResult) {
    const std::optional<Json> reply = await(service.decodeVinOnline("WBAFR7C57CC811956"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, (Json{{"Make", "BMW"}, {"Model", "BMW X5"}, {"ModelYear", "2012"}}));
    EXPECT_EQ(registry.requests().last(),
              "GET /api/vehicles/DecodeVinValuesExtended/WBAFR7C57CC811956?format=json HTTP/1.1");

    // "/", "?", "#" and "%" stay inside the one segment: no other path, no query of its own.
    registry.addVin("AB/C?D#E%F", {"ACME", "Rocket", "1999"});
    const std::optional<Json> odd = await(service.decodeVinOnline("AB/C?D#E%F"));
    EXPECT_EQ(registry.requests().last(),
              "GET /api/vehicles/DecodeVinValuesExtended/AB%2FC%3FD%23E%25F?format=json HTTP/1.1");
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ((*odd)["Make"], "ACME");

    // An error code other than "0" is only a warning.
    const std::optional<Json> warned = await(service.decodeVinOnline("WVWZZZ1KZ6W123456"));
    EXPECT_EQ((*warned)["Model"], "Golf");
    EXPECT_TRUE(logged("VIN decode warning: 1 - Check Digit is wrong"));
}

TEST_F(VehicleRegistryTest, TheVinDecoderOnAFailingRegistry) {
    struct Case {
        const char* name;
        Mode mode;
        bool throws;
    };
    // A 500 and an empty result count as an answer without data and give nothing back, while an
    // unreadable reply or a time-out throws.
    const Case cases[] = {
        {"a 500", Mode::serverError, false},
        {"no results", Mode::noResults, false},
        {"broken JSON", Mode::brokenJson, true},
        {"no answer within the time-out", Mode::stall, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.setMode(c.mode);
        bool threw = false;
        std::optional<Json> reply;
        try {
            reply = await(service.decodeVinOnline("WBAFR7C57CC811956", kShort));
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_FALSE(reply.has_value());
    }
}

TEST_F(VehicleRegistryTest, ThePlateRegisterGetsLettersAndDigitsOnlyAndNeverThrows) {
    // Spaces and hyphens go and letters become capitals, so " 12-ab-34 " is asked for as 12AB34;
    // %27 is the quote around it.
    const std::optional<Json> row = await(service.lookupDutchPlate(" 12-ab-34 "));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(*row, (Json{{"datum_eerste_toelating", "20150312"},
                          {"merk", "VOLKSWAGEN"},
                          {"handelsbenaming", "VOLKSWAGEN GOLF"},
                          {"eerste_kleur", "GRIJS"}}));
    EXPECT_EQ(registry.requests().last(), "GET /resource/m9d7-ebf2.json?$where=kenteken=%2712AB34%27 HTTP/1.1");
    // A quote or an operator in the field never reaches the filter.
    EXPECT_FALSE(await(service.lookupDutchPlate("1' OR '1'='1")).has_value());
    // Dropping quotes, spaces and equals signs leaves 1, OR, 1 and 1, so the plate asked for is
    // 1OR11.
    EXPECT_EQ(registry.requests().last(), "GET /resource/m9d7-ebf2.json?$where=kenteken=%271OR11%27 HTTP/1.1");

    const qsizetype sent = registry.requests().size();
    EXPECT_FALSE(await(service.lookupDutchPlate("--")).has_value());
    EXPECT_EQ(registry.requests().size(), sent);  // nothing left to ask for

    // Unlike decodeVinOnline, which throws on broken JSON and a stall, the plate lookup answers
    // each of the four failures with an empty result.
    for (const Mode mode : {Mode::serverError, Mode::noResults, Mode::brokenJson, Mode::stall}) {
        registry.setMode(mode);
        EXPECT_FALSE(await(service.lookupDutchPlate("12AB34", kShort)).has_value());
    }
    EXPECT_TRUE(logged("RDW fetch error: "));
}

TEST_F(VehicleRegistryTest, TheVinSearchOfTheForm) {
    struct Case {
        const char* name;
        bool online;
        Mode mode;
        const char* vin;
        const char* make;
        const char* model;
        const char* year;
        const char* toast;
        bool requested;
    };
    // BMW and 2012 come from the VIN itself: its tenth character, C, stands for the model year
    // 2012, as 6 does for 2006. The Z VIN has a U there, which is no year code, so offline it
    // yields nothing. The letter O is not allowed in a VIN, so that case stops before any request.
    // A 500 returns an empty reply and a stall throws, hence two different error toasts over the
    // same kept fields.
    const Case cases[] = {
        {"offline, maker and year known", false, Mode::normal, "WBAFR7C57CC811956", "BMW", "", "2012",
         "ok vehicles.vin_decoded", false},
        {"offline, nothing known", false, Mode::normal, "ZZZZZZZZZUZZZZZZZ", "", "", "",
         "error vehicles.vin_decode_offline", false},
        {"an invalid VIN", true, Mode::normal, "WBAFR7C57CC81195O", "", "", "", "error vehicles.vin_invalid_characters",
         false},
        {"the registry's model without its make", true, Mode::normal, "WBAFR7C57CC811956", "BMW", "X5", "2012",
         "ok vehicles.vin_decoded", true},
        {"error code 1 still fills", true, Mode::normal, "WVWZZZ1KZ6W123456", "Volkswagen", "Golf", "2006",
         "ok vehicles.vin_decoded", true},
        {"a 500 keeps what the VIN gave", true, Mode::serverError, "WBAFR7C57CC811956", "BMW", "", "2012",
         "error vehicles.vin_decode_failed", true},
        {"an unknown VIN online with nothing offline", true, Mode::normal, "ZZZZZZZZZUZZZZZZZ", "", "", "",
         "error vehicles.vin_decode_failed", true},
        {"a time-out", true, Mode::stall, "WBAFR7C57CC811956", "BMW", "", "2012", "error common.error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.setMode(c.mode);
        registry.clearRequests();
        toasts.clear();
        auto f = form(c.online);
        f->vin = c.vin;
        await(decodeVin(f));
        EXPECT_EQ(f->make, c.make);
        EXPECT_EQ(f->model, c.model);
        EXPECT_EQ(f->year, c.year);
        EXPECT_EQ(toasts, QStringList{c.toast});
        // Each way out must clear the flag, the early returns and the time-out too, or the next
        // press would do nothing.
        EXPECT_FALSE(f->vinDecodeBusy);
        EXPECT_EQ(registry.requests().size(), c.requested ? 1 : 0);
    }
}

TEST_F(VehicleRegistryTest, ThePlateSearchOfTheForm) {
    struct Case {
        const char* name;
        bool online;
        Mode mode;
        const char* plate;
        const char* make;
        const char* model;
        const char* year;
        const char* color;
        const char* toast;
        bool requested;
    };
    // The register's capitals become the catalogue's spelling, VOLKSWAGEN to Volkswagen, and the
    // make is cut from the front of "VOLKSWAGEN GOLF" to leave GOLF. The year is the first four
    // digits of 20150312; "201" has no such four, so 1999 stays. Length is counted after cleaning:
    // 12-AB-345 gives 7, the number in the toast.
    const Case cases[] = {
        {"found", true, Mode::normal, "12-AB-34", "Volkswagen", "GOLF", "2015", "GRIJS", "ok vehicles.plate_found",
         true},
        {"a make alone clears the model, a short date leaves the year", true, Mode::normal, "34cd56", "Toyota", "",
         "1999", "", "ok vehicles.plate_found", true},
        {"seven letters and digits", true, Mode::normal, "12-AB-345", "Old", "Model", "1999", "",
         "error vehicles.plate_invalid_length|7", false},
        {"offline", false, Mode::normal, "12AB34", "Old", "Model", "1999", "", "error vehicles.vin_decode_offline",
         false},
        {"not in the register", true, Mode::normal, "99ZZ99", "Old", "Model", "1999", "",
         "error vehicles.plate_not_found", true},
        {"the register fails", true, Mode::brokenJson, "12AB34", "Old", "Model", "1999", "",
         "error vehicles.plate_not_found", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.setMode(c.mode);
        registry.clearRequests();
        toasts.clear();
        auto f = form(c.online);
        f->plate = c.plate;
        // Filled in beforehand so that a field left alone can be told from one that was cleared.
        f->make = "Old";
        f->model = "Model";
        f->year = "1999";
        await(lookupPlate(f));
        EXPECT_EQ(f->make, c.make);
        EXPECT_EQ(f->model, c.model);
        EXPECT_EQ(f->year, c.year);
        EXPECT_EQ(f->color, c.color);
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_FALSE(f->plateLookupBusy);
        EXPECT_EQ(registry.requests().size(), c.requested ? 1 : 0);
    }
    auto blank = form();
    // A plate of spaces alone ends the search without a word, not even the length error.
    blank->plate = "   ";
    toasts.clear();
    await(lookupPlate(blank));
    EXPECT_TRUE(toasts.isEmpty());
}

// One request per press while it runs; a form closed meanwhile gets nothing
// when the request gives up.
TEST_F(VehicleRegistryTest, ABusySearchAndAClosedForm) {
    registry.setMode(Mode::stall);
    auto f = form();
    // Longer than the usual time-out, so both requests are still open while the checks up to the
    // closing run.
    f->timeout = std::chrono::milliseconds(2000);
    f->vin = "WBAFR7C57CC811956";
    f->plate = "12AB34";
    // A task runs as soon as it is called, up to its first wait, so the busy flags are already set
    // when the calls return.
    QCoro::Task<void> first = decodeVin(f);
    QCoro::Task<void> plate = lookupPlate(f);
    EXPECT_TRUE(f->vinDecodeBusy);
    EXPECT_TRUE(f->plateLookupBusy);
    await(decodeVin(f));  // busy: does nothing
    EXPECT_EQ(f->year, "2012");
    ASSERT_TRUE(test::waitUntil([this] { return registry.requests().size() == 2; }));
    f->closed = true;
    const QStringList before = toasts;
    // Stands for what the user typed last; a late write by a search would show here.
    f->model = "typed";
    await(std::move(first));
    await(std::move(plate));
    EXPECT_EQ(f->model, "typed");
    EXPECT_TRUE(f->vinDecodeBusy);  // the closed form's flags are left as they were
    EXPECT_EQ(toasts, before);
    EXPECT_EQ(registry.requests().size(), 2);
    // Closing the form silences the toasts but not the log.
    EXPECT_TRUE(logged("VIN decode error: "));
    EXPECT_TRUE(logged("Stack trace: decodeVin"));
}

}  // namespace
}  // namespace qw
