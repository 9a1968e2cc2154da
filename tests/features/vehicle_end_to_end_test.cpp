// A user's round with a vehicle over the in-process stand-in and the registry stand-in: the
// form filled offline (suggestions, the VIN read offline, a colour, the owner, two photos, a
// PDF and a main photo), saved; after the connection returns the row holds URLs and the
// details show it; an edit removes a photo and the PDF, which leave storage; a pending job
// keeps the vehicle from being deleted.
#include "core/stored_file_name.h"
#include "core/translations.h"
#include "devbackend/dev_registries.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/vehicle_detail_screen.h"
#include "features/vehicles/vehicle_service.h"
#include "platform/file_picker.h"
#include "sync/file_upload_service.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/photos/photo_compressor.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"
#include "vehicle_ui_fixture.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Drives the form and details widgets directly and checks the outcome in the local database, the
// server's rows and the server's file storage. SetUp points the shared services at local
// substitutes, and openForm builds a form whose close callback reports to the fixture. Saved input
// first lands in the local row; the drain calls then send it and its files to the server. The
// single test is one chain: its vehicle id and the server row taken after the upload feed the edit
// and deletion steps, so the phases cannot be reordered.
const QString kBucket = QStringLiteral("vehicle-files");

// Answers pick requests from its fields at once, without a dialog, so a test has to fill them
// before the form asks.
class GivenFiles : public FilePicker {
public:
    // A multiple pick gives the whole photos list, a single pick a one-item list with main; the
    // count limit is ignored.
    QCoro::Task<QList<PickedFile>> pickImages(bool multiple, std::optional<int>) override {
        co_return multiple ? photos : QList<PickedFile>{main};
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return files; }
    QList<PickedFile> photos;
    PickedFile main;
    QList<PickedFile> files;
};

class VehicleEndToEndTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        ASSERT_TRUE(registry.listen());
        VehicleService::instance().setRegistryHosts({registry.url(), registry.url()});
        // Loaded before a form opens, as the make and model suggestions come from this catalogue.
        VehicleService::instance().loadLocalData();
        FilePicker::setInstance(&picker);
        // The photos go through as picked: the compression has its own tests.
        PhotoCompressor::compressAllOperation = [](QList<QByteArray> photos, PhotoCompressor::Progress,
                                                   PhotoCompressor::Skip, int,
                                                   int) -> QCoro::Task<QList<QByteArray>> { co_return photos; };
    }
    void TearDown() override {
        // The operation is a static that outlives the test, so the real one is put back for
        // whichever test runs next.
        PhotoCompressor::compressAllOperation = &PhotoCompressor::compressAll;
        VehicleService::resetInstance();
        VehicleUiTest::TearDown();
    }
    // No id opens an empty form, an id opens that vehicle for editing. Adding the form to the
    // layout gives it the window as parent, which deletes it, so the caller holds a plain pointer
    // it must not delete.
    VehicleFormState* openForm(std::optional<QString> id) {
        VehicleFormDeps deps;
        deps.repo = repo();
        deps.pickOwner = [](QWidget*) -> QCoro::Task<std::optional<QVariantMap>> {
            co_return QVariantMap{{"id", "c1"}, {"name", "Anna Becker"}};
        };
        // A save is judged by these two fields, so closed must be set back to false before a
        // second form is opened.
        deps.close = [this](std::optional<QVariantMap> r) {
            closed = true;
            result = std::move(r);
        };
        auto* form = new VehicleFormState(std::move(id), std::nullopt, deps);
        window->layout()->addWidget(form);
        form->show();
        pumpEvents(4);
        return form;
    }
    QString objectOf(const Json& url) {
        return ownedStorageObjectPath(QString::fromStdString(url.get<std::string>()), kBucket, userId)
            .value_or("<none>");
    }

    dev::RegistryStandIn registry;
    GivenFiles picker;
    bool closed = false;
    std::optional<QVariantMap> result;
};

TEST_F(VehicleEndToEndTest, AddedOfflineShownEditedAndKeptWhileAJobPends) {
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(32, 'j');
    picker.photos = {{"front.jpg", "/p/front.jpg", 40, jpeg + "front"}, {"rear.jpg", "/p/rear.jpg", 40, jpeg + "rear"}};
    picker.main = {"main.jpg", "/p/main.jpg", 40, jpeg + "main"};
    picker.files = {{"Service manual.pdf", "/p/m.pdf", 8, "%PDF-1.4"}};
    state = ConnectivityState::offline;
    VehicleFormState* form = openForm(std::nullopt);
    // The form's look-ups have their own online check, separate from the fixture's state, so it is
    // switched off as well.
    form->lookups()->isOnline = [] { return false; };

    // Make suggestions while typing, then the VIN's maker and year without a network.
    form->makeField()->field()->input()->setText(QStringLiteral("for"));
    EXPECT_TRUE(form->makeField()->suggestions().contains("Ford"));
    form->makeField()->pick(QStringLiteral("Ford"));
    EXPECT_FALSE(form->modelField()->suggestions().isEmpty()) << "the make's models show at once";
    form->modelField()->field()->input()->setText(QStringLiteral("foc"));
    EXPECT_EQ(form->modelField()->suggestions(), QStringList{"Focus"});
    form->modelField()->pick(QStringLiteral("Focus"));
    // The tenth character is K, which reads as 2019, and the leading 1FA gives Ford.
    form->vinField()->setText(QStringLiteral("1FADP3K2XKL123456"));
    await(form->decodeVin());
    EXPECT_EQ(form->yearField()->text(), "2019");
    EXPECT_EQ(form->makeField()->text(), "Ford");
    form->plateField()->setText(QStringLiteral("ab-123-c"));
    form->chooseColour(translate(QStringLiteral("colors.blue")));
    await(form->pickOwner());
    await(form->pickImages());
    await(form->pickFiles());
    await(form->pickMainPhoto());
    EXPECT_EQ(form->attachments().newPhotos.size(), 2);
    EXPECT_EQ(form->attachments().newFiles.size(), 1);
    ASSERT_TRUE(form->attachments().pickedMainImage.has_value());
    await(form->save());
    ASSERT_TRUE(closed && result);
    const QString id = result->value("id").toString();
    EXPECT_TRUE(await(repo().getVehicle(id))->images.first().startsWith('/')) << "local copies while offline";

    // Back online: the row and its files go up, and the row holds their URLs.
    state = ConnectivityState::online;
    // Draining twice is needed: the uploads put URLs in place of the local paths, and that change
    // to the row has to be sent as well.
    drain();
    await(FileUploadService::instance().drainQueue());
    drain();
    const Json row = *serverRow("vehicles", id);
    ASSERT_EQ(row["images"].size(), 2u);
    for (const Json& url : {row["images"][0], row["images"][1], row["pdfs"][0], row["image_url"]})
        EXPECT_TRUE(objectExists(kBucket, objectOf(url))) << url.dump();
    // The plate was typed in lower case; it is stored in capitals.
    EXPECT_EQ(row["license_plate"], "AB-123-C");
    EXPECT_EQ(row["client_name"], "Anna Becker");
    EXPECT_EQ(row["color"], translate(QStringLiteral("colors.blue")).toStdString());

    VehicleDetailDeps detailDeps;
    detailDeps.repo = repo();
    auto* details = new VehicleDetailScreen(id, detailDeps);
    window->layout()->addWidget(details);
    details->show();
    ASSERT_TRUE(waitUntil([&] { return !details->loading() && details->attachments(); }));
    EXPECT_TRUE(details->vehicle()->images.first().startsWith("http"));

    // The edit: one photo and the PDF removed.
    closed = false;
    VehicleFormState* edit = openForm(id);
    // The removals below go by position, so both stored photos must have been loaded first.
    ASSERT_TRUE(waitUntil([&] { return !edit->busy() && edit->attachments().photoUrls.size() == 2; }));
    edit->removeStoredPhoto(1);
    edit->removeStoredFile(0);
    await(edit->save());
    ASSERT_TRUE(closed);
    const SqlResult entries =
        query("SELECT type, details FROM vehicle_history WHERE vehicle_id = ? ORDER BY rowid", {id});
    QStringList shown;
    for (int i = 0; i < entries.rowCount(); ++i) {
        const Json d = Json::parse(entries.value(i, u"details").toText().toStdString());
        // An entry whose details hold a count gets it appended: type photo_removed with count 1
        // reads "photo_removed 1".
        shown << entries.value(i, u"type").toText() +
                     (d.contains("count") ? QStringLiteral(" ") + QString::number(d["count"].get<int>()) : QString());
    }
    EXPECT_EQ(shown, (QStringList{"created", "updated", "photo_removed 1", "pdf_removed 1"}));
    // row was copied before the edit, so it still holds the addresses of the removed files.
    EXPECT_FALSE(objectExists(kBucket, objectOf(row["images"][1])));
    EXPECT_FALSE(objectExists(kBucket, objectOf(row["pdfs"][0])));
    EXPECT_TRUE(objectExists(kBucket, objectOf(row["images"][0])));
    // The details screen has been open since before the edit and must pick up the change without
    // being rebuilt.
    ASSERT_TRUE(waitUntil([&] { return details->vehicle() && details->vehicle()->images.size() == 1; }));

    // A pending job keeps the vehicle.
    exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status, vehicle_id) VALUES "
         "('j1', ?, 'Key', '2026-01-01', 'PENDING', ?)",
         {userId, id});
    // One pending job blocks the deletion. The refusal appears as a toast carrying the number of
    // jobs, and the vehicle can still be read afterwards.
    await(details->deleteVehicle());
    ASSERT_NE(currentToastEntry(), nullptr);
    EXPECT_EQ(currentToastEntry()->message(), translateArgs(QStringLiteral("vehicles.cannot_delete_has_jobs"), {"1"}));
    EXPECT_TRUE(await(repo().getVehicle(id)).has_value());
}

}  // namespace
}  // namespace qw
