// A user's way from the vehicles list to a key correction in the real window against the
// in-process stand-in: the list's key-helper button asks for make, model and year, the helper
// page lists the matching keys, a key's page opens, a long press on one of its values opens the
// correction sheet, and what is sent arrives at the backend as a suggestion row.
#include "app_end_to_end_fixture.h"
#include "features/vehicle_keys/key_helper_views.h"
#include "features/vehicle_keys/key_suggestion_sheets.h"
#include "features/vehicle_keys/vehicle_key_detail_screen.h"
#include "features/vehicle_keys/vehicle_key_helper_sheet.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "features/vehicles/vehicle_key_helper_form.h"
#include "features/vehicles/vehicles_screen.h"
#include "support/source_dir.h"
#include "ui/display/surface_card.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/notice_banner.h"
#include "ui/tappable_surface.h"

namespace qw {
namespace {

using synctest::waitUntil;

const QString kFixtureDir = qw::test::sourcePath(QStringLiteral("tests/features/fixtures/vehicle_keys"));

class VehicleKeyEndToEndTest : public test::AppEndToEndTest {
protected:
    void resetServices() override { VehicleKeyText::resetInstance(); }
    // The shown value block of a key's page for a field path.
    TappableSurface* valueBlock(QWidget* page, const QString& path) const {
        for (auto* s : page->findChildren<TappableSurface*>())
            if (s->isVisible() && s->property("fieldPath").toString() == path) return s;
        return nullptr;
    }
    std::vector<Json> suggestions() {
        return server->store().select("vehicle_key_suggestions", dev::Caller{"service_role", {}});
    }
};

TEST_F(VehicleKeyEndToEndTest, FromTheListsHelperButtonToACorrectionAtTheBackend) {
    finishSetupAndDeclineTours();
    server->vehicleKeys().loadFolder(*server, kFixtureDir);

    root->navigator()->go("/vehicles");
    ASSERT_NE(waitShown<VehiclesScreen>(), nullptr);
    click(waitShown<QWidget>(VehiclesTourKeys::helper));
    auto* form = waitShown<VehicleKeyHelperForm>();
    ASSERT_NE(form, nullptr);
    form->make()->field()->setText("Toyota");
    form->model()->field()->setText("Corolla");
    type(form->year(), "2016");
    click(waitShown<AppButton>("vehicleKeyHelperOpen"));

    auto* helper = waitShown<VehicleKeyHelperSheet>();
    ASSERT_NE(helper, nullptr);
    ASSERT_TRUE(waitUntil([&] { return helper->view() != VehicleKeyHelperSheet::View::loading; }, kWaitMs));
    ASSERT_EQ(helper->view(), VehicleKeyHelperSheet::View::results);
    ASSERT_NE(helper->results(), nullptr);
    KeyRecordCard* remote = nullptr;
    for (KeyRecordCard* c : helper->results()->cards())
        if (c->record().id() == QStringLiteral("tc-2014-remote")) remote = c;
    ASSERT_NE(remote, nullptr) << "the Corolla's remote key is among the results";
    // The database notice covers the results until it is acknowledged.
    ASSERT_FALSE(helper->noticeAcknowledged());
    click(helper->notice()->acknowledgeButton());
    ASSERT_TRUE(waitUntil([&] { return helper->noticeAcknowledged(); }, kWaitMs));
    click(remote->card()->surface());

    auto* detail = waitShown<VehicleKeyDetailScreen>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !detail->fetching(); }, kWaitMs));
    TappableSurface* location = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (location = valueBlock(detail, "programming.obd.location")) != nullptr; }, kWaitMs));
    // A long press with the mouse held down.
    const QPoint at = location->rect().center();
    QTest::mousePress(location, Qt::LeftButton, {}, at);
    SuggestCorrectionSheet* sheet = nullptr;
    const bool opened = waitUntil([&] { return (sheet = shown<SuggestCorrectionSheet>()) != nullptr; }, kWaitMs);
    QTest::mouseRelease(location, Qt::LeftButton, {}, at);
    ASSERT_TRUE(opened);
    EXPECT_EQ(sheet->model().currentValueText(), QStringLiteral("Under the dashboard, left of the steering column"));
    sheet->valueField()->setText(QStringLiteral("Behind the fuse box cover"));
    ASSERT_TRUE(sheet->canSend());
    click(sheet->findChild<AppButton*>("suggestSend"));

    ASSERT_TRUE(waitUntil([&] { return suggestions().size() == 1; }, kWaitMs));
    const Json row = suggestions().front();
    EXPECT_EQ(row["record_id"], "tc-2014-remote");
    EXPECT_EQ(row["field_path"], "programming.obd.location");
    EXPECT_EQ(row["action"], "correct");
    EXPECT_EQ(row["suggested_value"], "Behind the fuse box cover");
    EXPECT_EQ(row["user_id"], userId.toStdString());
}

}  // namespace
}  // namespace qw
