// A user's way through the vault in the real window against the in-process
// stand-in, driven through the screens: "/vault?action=create" opens the form,
// an entry with a password and a photo is saved, found by a word, opened, its
// password revealed and copied, and deleted; the backend and this device hold
// the password only encrypted. With QW_VAULT_SHOTS_DIR set, the
// window is written there at each step.
#include "app/app_root.h"
#include "app/app_wiring.h"
#include "app/local_time_zone.h"
#include "app/main_layout.h"
#include "app/splash_screen.h"
#include "app_end_to_end_fixture.h"
#include "features/attachments/attachment_section.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vault/vault_entry_detail_screen.h"
#include "features/vault/vault_entry_tile.h"
#include "features/vault/vault_screen.h"
#include "platform/file_picker.h"
#include "settings/app_modules.h"
#include "settings/offline_operation.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "support/photo_bytes.h"
#include "sync/encrypt_service.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"
#include "ui/app_button.h"
#include "ui/display/copyable_secret_field.h"
#include "ui/display/surface_card.h"
#include "ui/form_text_field.h"
#include "ui/lists/search_input.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

namespace qw {
namespace {

using synctest::await;
using synctest::pumpEvents;
using synctest::waitUntil;

// The photo the user picks.
class OnePhotoPicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(0x2563EB));
        const QByteArray jpeg = test::encodeImage(image, "JPEG");
        co_return QList<PickedFile>{
            PickedFile{QStringLiteral("door.jpg"), QStringLiteral("/photos/door.jpg"), jpeg.size(), jpeg}};
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return {}; }
};

class VaultEndToEndTest : public test::AppEndToEndTest {
protected:
    FilePicker* filePicker() override { return &picker; }
    void resetServices() override { VaultRepo::resetInstance(); }
    void shot(const QString& name) {
        const QString shots = qEnvironmentVariable("QW_VAULT_SHOTS_DIR");
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        pumpEvents(10);
        root->grab().save(shots + "/vault_" + name + ".png");
    }

    OnePhotoPicker picker;
};

TEST_F(VaultEndToEndTest, SaveFindRevealCopyAndDeleteAnEntry) {
    // Signed in, set up as the wizard would; the guided tour's offer: not now.
    finishSetupAndDeclineTours();

    root->navigator()->go("/vault?action=create");
    auto* form = waitShown<VaultFormState>();
    ASSERT_NE(form, nullptr) << "the form opens first";
    EXPECT_NE(root->findChild<VaultScreen*>(), nullptr) << "over the vault page";
    type(form->titleField(), "Supplier portal");
    click(form->credentialsHeader());
    ASSERT_TRUE(waitUntil([&] { return form->passwordField()->isVisible(); }, kWaitMs));
    type(form->usernameField(), "shop@example.com");
    type(form->passwordField(), "hunter2");
    click(form->pickerBar()->imageButton());
    ASSERT_TRUE(waitUntil([&] { return form->attachments().newPhotos.size() == 1; }, kWaitMs));
    shot("01_form");
    click(form->saveButton());

    // Back on the page: the card is there, the password sealed here and on the backend.
    ASSERT_TRUE(waitUntil([&] { return shown<VaultFormState>() == nullptr; }, kWaitMs));
    auto* page = waitShown<VaultScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell("SELECT COUNT(*) FROM vault") == "1"; }, kWaitMs));
    const QString id = cell("SELECT id FROM vault");
    const QString stored = cell("SELECT password FROM vault");
    EXPECT_TRUE(EncryptService::isEncrypted(stored));
    EXPECT_FALSE(stored.contains("hunter2"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto rows = server->store().select("vault", dev::Caller{"authenticated", userId});
            const QString sent = QString::fromStdString(rows.empty() ? std::string() : rows[0].value("password", ""));
            return rows.size() == 1 && EncryptService::isEncrypted(sent) &&
                   EncryptService::instance().decrypt(sent) == QStringLiteral("hunter2") &&
                   rows[0].value("image_urls", Json::array()).size() == 1;
        },
        kWaitMs));

    // Found by a word.
    QLineEdit* search = page->searchInput()->input();
    search->setFocus();
    QTest::keyClicks(search, "portal");
    ASSERT_TRUE(waitUntil([&] { return page->currentQuery().searchText == "portal"; }, kWaitMs));
    auto* tile = waitShown<VaultEntryTile>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->entry().title, "Supplier portal");
    shot("02_found");
    click(tile->card()->surface());

    // The entry's page: reveal and copy.
    ASSERT_TRUE(waitUntil([&] { return location() == "/vault/" + id; }, kWaitMs)) << location().toStdString();
    auto* details = waitShown<VaultEntryDetailScreen>();
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !details->loading() && !details->secretRows().isEmpty(); }, kWaitMs));
    // The rows are made anew whenever the entry is shown again (a reload, the reveal): each
    // step asks for the current one instead of keeping a pointer across events.
    auto passwordRow = [&]() -> CopyableSecretField* {
        CopyableSecretField* found = nullptr;
        for (CopyableSecretField* f : details->secretRows())
            if (f->options().secret) found = f;
        return found;
    };
    ASSERT_NE(passwordRow(), nullptr);
    EXPECT_TRUE(passwordRow()->masked());
    pumpEvents(20);  // the page has slid in
    ASSERT_NE(passwordRow(), nullptr);
    click(passwordRow()->revealButton());
    ASSERT_TRUE(waitUntil([&] { return details->passwordShown(); }, kWaitMs));
    CopyableSecretField* password = passwordRow();
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->options().value, "hunter2");
    shot("03_revealed");
    password = passwordRow();
    ASSERT_NE(password, nullptr);
    click(password->copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hunter2");

    // Deleted from its page: confirmed in the sheet, the page closes and the entry goes everywhere.
    click(details->deleteButton());
    AppButton* yes = nullptr;
    waitUntil([&] { return (yes = sheetAction(translate("vault.delete_title"), "primaryAction")) != nullptr; },
              kWaitMs);
    click(yes);
    ASSERT_TRUE(waitUntil([&] { return QUrl(location()).path() == "/vault"; }, kWaitMs)) << location().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->store().select("vault", dev::Caller{"authenticated", userId}).empty();
        },
        kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return cell("SELECT COUNT(*) FROM vault") == "0"; }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return shown<VaultEntryTile>() == nullptr; }, kWaitMs)) << "its card left the list";
    shot("04_deleted");
}

}  // namespace
}  // namespace qw
