// The vault entry form and the entry's page offscreen over the real tables and the
// stand-in: what a save writes (trimmed title, uploads with the new entry's id, the
// history of an edit, dropped files removed), the pick limits, favourite and delete,
// the keep-as-new switch; and on the page the masks, the 20 s reveals, copying, the
// web address and the deletion on another device.
#include "core/app_paths.h"
#include "core/translations.h"
#include "data/queries/vault_dao.h"
#include "features/attachments/attachment_section.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vault/vault_entry_detail_screen.h"
#include "features/vault/vault_repo.h"
#include "features/vault_fixture.h"
#include "form_column_checks.h"
#include "platform/file_export.h"
#include "platform/file_picker.h"
#include "platform/local_attachment_cache.h"
#include "support/photo_bytes.h"
#include "support/toast_probe.h"
#include "sync/initial_sync.h"
#include "tour_step_checks.h"
#include "ui/display/app_text.h"
#include "ui/display/copyable_secret_field.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/history/history_tile.h"
#include "ui/photos/photo_compressor.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Expected texts are looked up by key, so changing the wording of a translation does not break
// these tests.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

// Takes the place of the desktop, so that a test can read which address would have been opened and
// no browser starts.
class RecordingUrlOpener : public DesktopOpener {
public:
    QList<QUrl> opened;
    bool canOpenUrl(const QUrl& url) override { return url.scheme() == u"https" || url.scheme() == u"http"; }
    // Both ways of opening end in openUrlIn, so `opened` records an address once whichever of them
    // the page calls.
    bool openUrl(const QUrl& url) override { return openUrlIn(url, UrlLaunchMode::externalApplication); }
    bool openUrlIn(const QUrl& url, UrlLaunchMode) override {
        opened << url;
        return true;
    }
    bool openFile(const QString&) override { return false; }
};

// Hands out what the test put in.
class FakePicker : public FilePicker {
public:
    QList<PickedFile> images;
    QList<PickedFile> files;
    // Empty until pickImages is called, so a test can tell "no width asked for" from "not asked at
    // all".
    std::optional<int> askedWidth;
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int> maxWidth) override {
        askedWidth = maxWidth;
        co_return images;
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return files; }
    // A file of `size` bytes on disk; its bytes as read are `bytes` (a stand-in for big ones).
    static PickedFile file(const QString& name, qint64 size, QByteArray bytes = "x") {
        // Size and bytes are independent: a file can claim 60 MiB while holding a single byte,
        // which lets the limits be tested without large buffers.
        return PickedFile{name, QStringLiteral("/picked/") + name, size, bytes};
    }
};

// A real picture, so code that decodes it works. Another colour gives other bytes, for tests that
// need a second, different photo.
QByteArray smallJpeg(QRgb color = 0xff2060a0) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return test::encodeImage(image, "JPEG");
}

// Runs the form and the page in the fixture's window over the same tables. Everything that would
// leave the screen, such as closing, asking, navigating or opening an address, is a callback that
// records the call in a member, and a test reads those members together with the database.
class VaultScreensTest : public VaultScreenFixture {
protected:
    void SetUp() override {
        VaultScreenFixture::SetUp();
        // The guard is one instance for the whole process. Deletions noted by an earlier test must
        // not count as this one's own.
        DeletedRecordGuard::resetInstance();
        // Pictures pass as they come: the compressor has its own tests.
        savedCompress = PhotoCompressor::compressAllOperation;
        // The operation is a static hook and outlives the test, which is why the former one is
        // kept and put back in TearDown.
        PhotoCompressor::compressAllOperation = [this](QList<QByteArray> photos, PhotoCompressor::Progress,
                                                       PhotoCompressor::Skip, int,
                                                       int) -> QCoro::Task<QList<QByteArray>> {
            compressed << photos;
            co_return photos;
        };
    }
    void TearDown() override {
        // The replacement captures `this`. If it stayed in place, a later test would call into a
        // fixture that no longer exists.
        PhotoCompressor::compressAllOperation = savedCompress;
        VaultScreenFixture::TearDown();
    }
    VaultRepo repo() { return repoFor(client.get()); }

    // ---- the form ----
    VaultFormState* openForm(std::optional<QString> id = std::nullopt) {
        // Without an id this opens an empty form for a new entry, with an id the form for editing
        // that entry.
        VaultFormDeps deps;
        deps.repo = repo();
        deps.picker = &picker;
        // A fixed time makes upload names predictable: they all contain 1700000000000.
        deps.nowMs = [] { return qint64(1'700'000'000'000); };
        deps.close = [this] { ++closed; };
        // Answers yes at once and keeps the title it was asked about, so tests can delete without
        // a dialog.
        deps.confirmDelete = [this](QWidget*, QString title) -> QCoro::Task<bool> {
            asked << title;
            co_return true;
        };
        deps.tour = formTour.deps();
        auto* form = new VaultFormState(id, deps);
        // Adding the form to the layout makes the window its parent, and the window then owns it.
        // A test may still delete the form earlier.
        window->layout()->addWidget(form);
        form->show();
        // The fields are there only after loading. Typing before that would reach a null pointer
        // or be overwritten by the loaded values.
        EXPECT_TRUE(waitUntil([&] { return form->titleField() && !form->busy(); }));
        settle();
        return form;
    }
    // Writes straight into the local table, past the repository, so there is no queued operation,
    // no history and no row at the backend. extraColumns begins with a comma: ", password, pin"
    // with two values gives five columns and five question marks.
    QString addEntry(const char* title, const char* extraColumns = "", const QStringList& extra = {}) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        SqlParams p{id, userId, QString::fromLatin1(title)};
        for (const QString& v : extra) p.push_back(v);
        QString cols = QString::fromLatin1(extraColumns);
        QString marks;
        for (int i = 0; i < int(extra.size()); ++i) marks += QStringLiteral(", ?");
        exec(QStringLiteral("INSERT INTO vault (id, user_id, title") + cols + QStringLiteral(") VALUES (?, ?, ?") +
                 marks + QStringLiteral(")"),
             p);
        return id;
    }
    // Sealed with this device's key, so the page can open it. Text from sealedElsewhere is the
    // counterpart that it cannot open.
    QString sealed(const char* plain) { return *EncryptService::instance().encrypt(QString::fromLatin1(plain)); }
    // The entry `map` with two stored photos, inserted; the photos' object paths and URLs.
    struct PhotoEntry {
        QString id;
        QStringList paths;
        QStringList urls;
    };
    // The map is taken by value, so the keys that insertEntry adds stay out of the caller's copy.
    // The photos are uploaded first because the entry has to be inserted with their addresses.
    PhotoEntry withTwoPhotos(Json map) {
        const VaultRepo r = repo();
        PhotoEntry e;
        e.paths = {userId + "/vault_img_1_0__a.jpg", userId + "/vault_img_1_1__b.jpg"};
        for (const QString& p : e.paths) e.urls << *await(r.uploadFile(p, smallJpeg(), "image_urls", std::nullopt));
        map["image_urls"] = Json::array({e.urls[0].toStdString(), e.urls[1].toStdString()});
        map["pdf_urls"] = "[]";
        e.id = await(r.insertEntry(map));
        return e;
    }

    // ---- the page ----
    VaultEntryDetailScreen* openPage(const QString& id) {
        // The page gets the same kind of recorders as the form. Its edit callback only notes the
        // id, so a test that wants the form as well opens it with openForm.
        VaultDetailDeps deps;
        deps.repo = repo();
        deps.todos = TodoRepo(FeatureRepo::Deps{client.get(), db.get(), nullptr, {}, {}});
        deps.go = [this](const QString& location) { went << location; };
        deps.leave = [this] { ++left; };
        deps.opener = &opener;
        // The countdowns of the revealed secrets run on these timers, and the tests advance them
        // without real waiting.
        deps.timers = &timers;
        deps.edit = [this](QString entryId) -> QCoro::Task<void> {
            edited << entryId;
            co_return;
        };
        deps.confirmDelete = [this](QWidget*, QString title) -> QCoro::Task<bool> {
            asked << title;
            co_return true;
        };
        auto* page = new VaultEntryDetailScreen(id, deps);
        window->layout()->addWidget(page);
        page->show();
        // Loading also ends for an id that does not exist; the page then has no entry.
        EXPECT_TRUE(waitUntil([&] { return !page->loading(); }));
        settle();
        return page;
    }
    // Finds a row by its translated label. Null means that the page shows no such row, so callers
    // check the result before using it.
    CopyableSecretField* row(VaultEntryDetailScreen* page, const QString& label) {
        for (CopyableSecretField* f : page->secretRows())
            if (f->options().label == label) return f;
        return nullptr;
    }

    PhotoCompressor::CompressAll savedCompress;
    // A flat list of every photo that reached the compressor, over all picks: two picks of one
    // photo each make it two long.
    QList<QByteArray> compressed;
    FakePicker picker;
    RecordingUrlOpener opener;
    // Counted, not just flagged, so that a form or page closing twice would be noticed.
    int closed = 0;
    int left = 0;
    test::RecordedTour formTour{true};
    QStringList asked, went, edited;
};

// ---- the form ----

TEST_F(VaultScreensTest, TheAddTourRunsOnceOverTheFormAndItsEndClosesTheForm) {
    // A form without an id is a new entry, and only there does the tour start. Its steps are
    // compared in order, so moving a section in the tour means changing this list.
    VaultFormState* form = openForm();
    settle();
    ASSERT_EQ(formTour.steps.size(), 1);
    EXPECT_EQ(test::checkedTourStepKeys(form, formTour.steps.first()),
              (QStringList{"_intro", "category", "title", "url", "credentials", "notes", "attachments", "save"}));
    formTour.close();
    EXPECT_EQ(closed, 1) << "the tour's end closes the form";

    // A second form, this time for an existing entry: the number of recorded tours has to stay at
    // one.
    openForm(addEntry("Gate"));
    settle();
    EXPECT_EQ(formTour.steps.size(), 1) << "an edit has no tour";
    EXPECT_EQ(formTour.asked, QStringList{"vault_add"});
}

// The title is trimmed before it is checked, so spaces alone count as empty. The refusal leaves
// the form open and usable, and the same form then saves the corrected title.
TEST_F(VaultScreensTest, ATitleOfSpacesIsRefusedAndATitleIsSavedTrimmed) {
    VaultFormState* form = openForm();
    EXPECT_FALSE(form->credentialsExpanded()) << "the credentials start folded";
    EXPECT_EQ(form->category(), "vault.cat_accounts") << "the first of the user's categories";
    form->titleField()->setText("   ");
    await(form->save());
    EXPECT_TRUE(form->titleError());
    EXPECT_EQ(cell("SELECT COUNT(*) FROM vault"), "0");
    EXPECT_EQ(closed, 0);

    form->titleField()->setText("  Safe 3 code  ");
    // The spaces around the password are trimmed as well: what is opened further down is
    // "hunter2".
    form->passwordField()->setText(" hunter2 ");
    form->selectCategory("vault.cat_tool_info");
    await(form->save());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shownToast(), en("vault.add_success"));
    const SqlResult r = query("SELECT id, title, search_title, category, password, is_favorite FROM vault");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, u"title").toText(), "Safe 3 code");
    EXPECT_EQ(r.value(0, u"search_title").toText(), "safe 3 code");
    EXPECT_EQ(r.value(0, u"category").toText(), "vault.cat_tool_info");
    EXPECT_EQ(EncryptService::instance().decrypt(r.value(0, u"password").toText()), QStringLiteral("hunter2"));
    EXPECT_FALSE(r.value(0, u"is_favorite").toBool());
    const QString id = r.value(0, u"id").toText();
    // The history entry is tied to the id the insert produced, and its details are compared as
    // exact text, including the order of title and category.
    EXPECT_EQ(cell("SELECT type || ' ' || details FROM vault_history WHERE entry_id = ?", {id}),
              R"(created {"title":"Safe 3 code","category":"vault.cat_tool_info"})");
}

// The credentials' arrow turns over while the section unfolds, not at once.
TEST_F(VaultScreensTest, TheCredentialsArrowTurnsWithTheOpening) {
    VaultFormState* form = openForm();
    RotatingChevron* arrow = form->credentialsArrow();
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->turns(), 0.0);
    test::mouseClick(form->credentialsHeader());
    // The animation follows the fixture's clock. After 80 ms the arrow is somewhere between 0 and
    // 1, after 80 + 200 = 280 ms it has arrived; closing takes the same time back.
    clock->advance(80);
    EXPECT_GT(arrow->turns(), 0.0);
    EXPECT_LT(arrow->turns(), 1.0);
    EXPECT_GT(form->credentialsBody()->shownHeight(), 0);
    clock->advance(200);
    EXPECT_EQ(arrow->turns(), 1.0);
    test::mouseClick(form->credentialsHeader());
    clock->advance(80);
    EXPECT_GT(arrow->turns(), 0.0);
    EXPECT_LT(arrow->turns(), 1.0);
    clock->advance(200);
    EXPECT_EQ(arrow->turns(), 0.0);
}

TEST_F(VaultScreensTest, TheFormSectionsStandInTwoColumns) {
    VaultFormState* form = openForm();
    // The attachment bar is looked up by its object name, so renaming "vaultAttachmentBar" in the
    // form breaks this check.
    test::expectFormColumns(form, {form->categoryGrid(), form->titleField(), form->passwordField()},
                            {form->notesField(), form->findChild<QWidget*>(QStringLiteral("vaultAttachmentBar"))});
}

// Files picked offline are queued before the entry has been saved. Their queue rows must end up
// with the id of the new entry, otherwise the later upload would not know which row gets the
// address.
TEST_F(VaultScreensTest, SavedOfflineTheUploadsWaitWithTheNewEntrysId) {
    state = ConnectivityState::offline;
    VaultFormState* form = openForm();
    picker.images = {FakePicker::file("door.jpg", 2000, smallJpeg())};
    await(form->pickImages());
    picker.files = {FakePicker::file("manual.pdf", 10, "%PDF-1.4 a tiny pdf")};
    await(form->pickFiles());
    ASSERT_EQ(form->attachments().newPhotos.size(), 1);
    ASSERT_EQ(form->attachments().newFiles.size(), 1);
    EXPECT_EQ(form->attachmentStrip()->tiles().size(), 2);
    form->titleField()->setText("Front door");
    await(form->save());
    ASSERT_EQ(closed, 1);
    const QString id = cell("SELECT id FROM vault");
    const QStringList photos = textListFromJson(cell("SELECT image_urls FROM vault"));
    const QStringList files = textListFromJson(cell("SELECT pdf_urls FROM vault"));
    ASSERT_EQ(photos.size(), 1);
    ASSERT_EQ(files.size(), 1);
    EXPECT_FALSE(photos[0].startsWith("http")) << "a local path while the upload waits";
    // Index 0 and no stored photos give a name without a copy suffix. The title's space is kept in
    // the local path, while in a web address it appears as %20.
    EXPECT_TRUE(photos[0].endsWith("vault_img_1700000000000_0__Front door.jpg")) << photos[0].toStdString();
    EXPECT_TRUE(files[0].endsWith("vault_file_1700000000000_0__Front door.pdf")) << files[0].toStdString();
    // Sorted by column name, "image_urls" comes before "pdf_urls", so row 0 is the photo and row 1
    // the document.
    const SqlResult uploads =
        query("SELECT parent_id, parent_column, content_type FROM file_upload_queue ORDER BY parent_column");
    ASSERT_EQ(uploads.rowCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(uploads.at(i, 0).toText(), id);
    EXPECT_EQ(uploads.at(0, 1).toText(), "image_urls");
    EXPECT_EQ(uploads.at(1, 2).toText(), "application/pdf");
    QStringList ops;
    for (const auto& op : queue()) ops << op.tableName_ + " " + op.operation;
    // The uploads wait in a queue of their own and do not appear here. The entry stands before its
    // history, which refers to it.
    EXPECT_EQ(ops, (QStringList{"vault INSERT", "vault_history INSERT"}));
}

// The back button while the photo uploads: the save still ends with what was typed.
TEST_F(VaultScreensTest, ASaveLeftBehindWhileUploadingStillStoresTheTypedEntry) {
    // A QPointer, because the form is deleted in the middle of the test.
    QPointer<VaultFormState> form = openForm();
    picker.images = {FakePicker::file("door.jpg", 2000, smallJpeg())};
    await(form->pickImages());
    form->titleField()->setText(" Back door ");
    form->selectCategory("vault.cat_tool_info");
    form->usernameField()->setText("keeper");
    form->passwordField()->setText("s3cret");
    form->notesField()->setText("left hinge");
    // The save runs until its first wait, which is the photo's upload. The empty table checked
    // next confirms that the entry is inserted only after its files.
    QCoro::Task<void> saving = form->save();
    ASSERT_EQ(cell("SELECT COUNT(*) FROM vault"), "0") << "the upload is still under way";
    // From here on the rest of the save has no widgets to read from. It can succeed only with
    // values taken from the fields before the first wait.
    delete form.data();
    await(std::move(saving));

    ASSERT_EQ(cell("SELECT COUNT(*) FROM vault"), "1");
    EXPECT_EQ(cell("SELECT title || '|' || category || '|' || username || '|' || notes FROM vault"),
              "Back door|vault.cat_tool_info|keeper|left hinge");
    const SqlResult r = query("SELECT id, password, image_urls FROM vault");
    EXPECT_EQ(EncryptService::instance().decrypt(r.value(0, u"password").toText()), QStringLiteral("s3cret"));
    const QStringList photos = textListFromJson(r.value(0, u"image_urls").toText());
    ASSERT_EQ(photos.size(), 1);
    EXPECT_TRUE(photos[0].startsWith("http")) << "uploaded: " << photos[0].toStdString();
    EXPECT_TRUE(photos[0].endsWith("/vault_img_1700000000000_0__Back%20door.jpg")) << photos[0].toStdString();
    // The history entry is written as well, although the form that started the save is gone.
    EXPECT_EQ(cell("SELECT type FROM vault_history WHERE entry_id = ?", {r.value(0, u"id").toText()}), "created");
    EXPECT_EQ(closed, 0) << "nothing left to close";
}

// Documents and photos have their own limits, and a file of exactly the limit still passes.
// Refused files are dropped one by one, while the good ones of the same pick are kept.
TEST_F(VaultScreensTest, PickLimitsAndWrongKinds) {
    VaultFormState* form = openForm();
    struct Pick {
        const char* name;
        qint64 size;
        bool attached;
    };
    // The limit is 10 × 1024 × 1024 = 10485760 bytes. The picture is turned away because images
    // belong to the photo picker, and the empty file because there is nothing to store.
    const Pick files[] = {
        {"exactly-10-MiB.pdf", 10'485'760, true},
        {"one-byte-more.pdf", 10'485'761, false},
        {"photo.PNG", 100, false},
        {"empty.txt", 0, false},
        {"list.docx", 300, true},
    };
    picker.files.clear();
    for (const Pick& p : files) picker.files << FakePicker::file(p.name, p.size, p.size > 0 ? "x" : "");
    await(form->pickFiles());
    QStringList attached;
    for (const NamedFile& f : form->attachments().newFiles) attached << f.name;
    EXPECT_EQ(attached, (QStringList{"exactly-10-MiB.pdf", "list.docx"}));
    EXPECT_EQ(shownToast(), en("common.documents_only")) << "the last notice of the pick";

    // 60 × 1024 × 1024 = 62914560 bytes, and one byte more for the second photo. That one must be
    // turned away before the compressor sees it, which the length of `compressed` shows.
    picker.images = {FakePicker::file("edge.jpg", 62'914'560, smallJpeg()), FakePicker::file("huge.jpg", 62'914'561)};
    await(form->pickImages());
    EXPECT_EQ(picker.askedWidth, 1920);
    ASSERT_EQ(compressed.size(), 1) << "exactly 60 MiB goes to the compressor";
    EXPECT_EQ(form->attachments().newPhotos.size(), 1);
    EXPECT_EQ(shownToast(), en("vault.images_added"));
}

// One stored photo goes, a new one comes and the PIN changes. The history has to mention only the
// PIN, and storage has to lose only the dropped photo.
TEST_F(VaultScreensTest, AnEditWritesItsHistoryAndRemovesTheDroppedPhoto) {
    const auto [id, paths, urls] = withTwoPhotos(
        Json{{"title", "Alarm"}, {"category", "vault.cat_tool_info"}, {"pin", "1111"}, {"password", "pw"}});

    VaultFormState* form = openForm(id);
    EXPECT_TRUE(form->isEdit());
    EXPECT_EQ(form->pinField()->text(), "1111");
    EXPECT_EQ(form->attachments().photoUrls, urls);
    form->pinField()->setText("2222");
    // Items are addressed by kind and position, so this is the second stored photo, "b.jpg".
    form->removeAttachment({VaultAttachmentStrip::Item::Kind::storedPhoto, 1});
    picker.images = {FakePicker::file("c.jpg", 500, smallJpeg(0xff00ff00))};
    await(form->pickImages());
    await(form->save());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shownToast(), en("vault.update_success"));

    const SqlResult h = query("SELECT type, note FROM vault_history WHERE entry_id = ? ORDER BY created_at", {id});
    ASSERT_EQ(h.rowCount(), 1) << "one photo out and one in write no photo entry";
    EXPECT_EQ(h.at(0, 0).toText(), "updated");
    const Json note = Json::parse(h.at(0, 1).toText().toStdString());
    EXPECT_EQ(note["namedArgs"], (Json{{"fields", "vault.field_pin"}, {"details", "vault.field_pin: *** → ***"}}));
    // The former PIN must not survive in the note, which is stored as readable text.
    EXPECT_FALSE(h.at(0, 1).toText().contains("1111"));
    const QStringList photos = textListFromJson(cell("SELECT image_urls FROM vault"));
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0], urls[0]);
    // The name continues after the kept photo: index 0 plus 1 existing gives the suffix "-1".
    EXPECT_TRUE(photos[1].contains("vault_img_1700000000000_0__Alarm-1.jpg")) << "a copy suffix after the kept one";
    EXPECT_ANY_THROW(await(client->download(VaultRepo::kBucket, paths[1]))) << "the dropped photo is removed";
    EXPECT_NO_THROW(await(client->download(VaultRepo::kBucket, paths[0])));
}

// Saved offline, the edit only waits in the queue: the photo it dropped stays in storage until
// the push has the update in.
TEST_F(VaultScreensTest, AnOfflineEditRemovesTheDroppedPhotoOnlyWithThePush) {
    const auto [id, paths, urls] = withTwoPhotos(Json{{"title", "Alarm"}, {"category", "vault.cat_tool_info"}});
    VaultFormState* form = openForm(id);
    // The switch comes after loading, so that the entry and both photos are at the backend and
    // only the edit itself is offline.
    state = ConnectivityState::offline;
    form->removeAttachment({VaultAttachmentStrip::Item::Kind::storedPhoto, 1});
    await(form->save());
    EXPECT_EQ(closed, 1);
    // Until the update is pushed, the backend's row still lists this photo. Removing the file now
    // would leave that row pointing at nothing.
    EXPECT_NO_THROW(await(client->download(VaultRepo::kBucket, paths[1]))) << "kept while the update waits";

    state = ConnectivityState::online;
    // The drain delivers the update, and the file goes along with it.
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_ANY_THROW(await(client->download(VaultRepo::kBucket, paths[1]))) << "removed with the push";
    EXPECT_NO_THROW(await(client->download(VaultRepo::kBucket, paths[0])));
}

// The field holds the placeholder for a secret this device cannot open. Saving another field must
// neither store that text nor report a password change.
TEST_F(VaultScreensTest, AnUnchangedSaveOfASecretFromAnotherDeviceWritesNoPasswordChange) {
    const QString foreign = sealedElsewhere(QStringLiteral("their password"), 'z', 'k');
    const QString id = addEntry("Portal", ", password, updated_at", {foreign, nowUtcIso()});
    VaultFormState* form = openForm(id);
    EXPECT_EQ(form->passwordField()->text(), VaultEntry::encryptedElsewhereText());
    // A real change elsewhere, so that an "updated" note exists and the missing password line in
    // it means something.
    form->notesField()->setText("gate code");
    await(form->save());
    // Compared with the original cipher text, so sealing the password anew would also fail here.
    EXPECT_EQ(cell("SELECT password FROM vault"), foreign);
    const QString note = cell("SELECT note FROM vault_history WHERE type = 'updated'");
    EXPECT_TRUE(note.contains("vault.field_notes"));
    EXPECT_FALSE(note.contains("vault.field_password")) << note.toStdString();
}

// The star is written the moment it is clicked, without a save, and the form stays open. Deleting
// closes it.
TEST_F(VaultScreensTest, FavouriteActsAtOnceAndDeleteClosesTheForm) {
    const QString id = addEntry("Alarm", ", updated_at", {nowUtcIso()});
    VaultFormState* form = openForm(id);
    await(form->toggleFavorite());
    EXPECT_TRUE(form->favorite());
    EXPECT_EQ(cell("SELECT is_favorite FROM vault"), "1");
    EXPECT_EQ(shownToast(), en("vault.added_to_favorites"));
    EXPECT_EQ(cell("SELECT note FROM vault_history"), "vault.added_to_favorites");

    await(form->confirmDelete());
    EXPECT_EQ(asked, QStringList{"Alarm"});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shownToast(), en("vault.delete_success"));
    // The form announces the deletion as its own. An open page of the same entry then closes
    // without claiming that another device deleted it.
    EXPECT_TRUE(DeletedRecordGuard::instance().isOwnDeletion(vaultRecordKey(id)));
    EXPECT_EQ(cell("SELECT deleted_at IS NOT NULL FROM vault"), "1");
}

// The new entry cannot share the old entry's file addresses, since deleting an entry removes its
// files. Stored photos therefore turn into new photos, taken from the copies on this device, and
// are uploaded again on save.
TEST_F(VaultScreensTest, KeptAfterADeletionElsewhereTheFormSavesANewEntry) {
    const QString path = userId + "/vault_img_1_0__a.jpg";
    const QString url = *await(repo().uploadFile(path, smallJpeg(), "image_urls", std::nullopt));
    const QString id =
        addEntry("Alarm", ", image_urls", {QString::fromStdString(Json::array({url.toStdString()}).dump())});
    // The photo was seen on this device, so its copy is at hand.
    LocalAttachmentCache::instance().store(url, smallJpeg());
    VaultFormState* form = openForm(id);
    // The return value is the number of files that could not be carried over; a photo without a
    // local copy would count here.
    EXPECT_EQ(form->switchToAddMode(), 0) << "no file lost";
    EXPECT_FALSE(form->isEdit());
    EXPECT_TRUE(form->attachments().photoUrls.isEmpty());
    EXPECT_EQ(form->attachments().newPhotos.size(), 1);
    await(form->save());
    // The test only switches the mode and does not delete the first row, so the save has to add a
    // second one and not write over it.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM vault"), "2");
    EXPECT_NE(cell("SELECT id FROM vault WHERE id <> ?", {id}), "<none>");
}

// A picked name is not under the app's control and may contain folders. Only its last part may be
// used for the temporary copy, so the file stays inside the app's own folder.
TEST_F(VaultScreensTest, APickedFileOpensFromThePrivateTemporaryFolderUnderASafeName) {
    QList<QPair<QString, QByteArray>> previewed;
    // The opener is a global hook and this one refers to a local list, so it has to be reset
    // before the test returns.
    setPdfPreviewOpener([&previewed](QByteArray bytes, QString name, QWidget*) -> QCoro::Task<void> {
        previewed << qMakePair(name, bytes);
        co_return;
    });
    VaultFormState* form = openForm();
    picker.files = {FakePicker::file("../../outside/evil name.pdf", 12, "%PDF-1.4 tiny")};
    await(form->pickFiles());
    ASSERT_EQ(form->attachments().newFiles.size(), 1);
    form->openAttachment({VaultAttachmentStrip::Item::Kind::newFile, 0});
    ASSERT_TRUE(waitUntil([&] { return !previewed.isEmpty(); }));
    EXPECT_EQ(previewed[0].first, "evil name.pdf");
    EXPECT_EQ(previewed[0].second, QByteArray("%PDF-1.4 tiny"));
    const QFileInfo written(appTempDir() + "/evil name.pdf");
    EXPECT_TRUE(written.isFile());
    // Neither the group nor others may read the folder, because opened vault files lie there
    // unencrypted.
    EXPECT_EQ(QFileInfo(appTempDir()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "a folder only this user can read";
    EXPECT_FALSE(QFileInfo(appTempDir() + "/../outside").exists());
    setPdfPreviewOpener({});
}

// Page and form are open for the same entry. The page sees its record vanish and has to leave
// exactly once, without the notice meant for deletions on another device.
TEST_F(VaultScreensTest, DeletedFromItsFormThePageClosesQuietly) {
    const QString id = addEntry("Alarm", ", updated_at", {nowUtcIso()});
    VaultEntryDetailScreen* page = openPage(id);
    // The guard must have seen the record before it goes; its disappearance can only be noticed
    // after that.
    ASSERT_TRUE(waitUntil([&] { return page->recordGuard()->recordSeen(); }));
    VaultFormState* form = openForm(id);
    await(form->confirmDelete());
    ASSERT_EQ(closed, 1);
    form->deleteLater();
    // The page leaves through events, not directly from the delete, so the loop keeps them running
    // and stops as soon as it has left. The bound of 200 rounds ends the wait if it does not.
    for (int i = 0; i < 200 && left == 0; ++i) settle(1);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(window->findChild<OverlayNoticeCard*>(), nullptr) << "no deleted-elsewhere notice";
}

// ---- the page ----

TEST_F(VaultScreensTest, ThePageMasksEachSecretAndShowsWhatTheEntryHolds) {
    // Holds one of everything. The password has 20 characters and the PIN 7, so masks of 8 and 4
    // bullets show that their length gives nothing away.
    const QString full = addEntry("Supplier portal", ", category, username, password, pin, url, image_urls, pdf_urls",
                                  {"Schlüsseldienst", "shop@example.com", sealed("a long password here"),
                                   sealed("1234567"), "portal.example.com", R"(["http://127.0.0.1:1/a.jpg"])",
                                   R"(["http://127.0.0.1:1/m.pdf","http://127.0.0.1:1/n.txt"])"});
    VaultEntryDetailScreen* page = openPage(full);
    ASSERT_TRUE(page->entry());
    ASSERT_NE(row(page, en("common.password")), nullptr);
    EXPECT_EQ(row(page, en("common.password"))->shownValue(), QString(8, QChar(0x2022)));
    EXPECT_EQ(row(page, en("vault.pin"))->shownValue(), QString(4, QChar(0x2022))) << "four bullets for seven digits";
    EXPECT_EQ(row(page, en("vault.username"))->shownValue(), "shop@example.com");
    ASSERT_NE(page->attachmentCount(), nullptr);
    // One photo and two files make 3: the count covers both lists.
    EXPECT_EQ(page->attachmentCount()->text(), "3");
    EXPECT_EQ(page->categoryChip()->text(), "Schlüsseldienst") << "a name of the user's own, untranslated";
    EXPECT_NE(page->attachments(), nullptr);

    // Only a web address and notes: no credentials card.
    const QString plain = addEntry("Tip", ", url, notes", {"https://tips.example.com", "Hold it 5 s"});
    VaultEntryDetailScreen* other = openPage(plain);
    EXPECT_EQ(other->credentialsCard(), nullptr);
    EXPECT_NE(other->notesCard(), nullptr);
    EXPECT_EQ(other->attachments(), nullptr);
    EXPECT_EQ(other->attachmentCount(), nullptr);

    // An unknown id is not an error: loading ends without an entry and the page says that it was
    // not found.
    VaultEntryDetailScreen* missing = openPage("no-such-entry");
    EXPECT_FALSE(missing->entry());
    EXPECT_TRUE(missing->notFoundText()->isVisible());
}

// The header card stands left of the credentials, the notes and the attachments below both,
// and Tab finishes the header before the secrets; without credentials the header spans the
// page.
TEST_F(VaultScreensTest, TheHeaderAndTheCredentialsStandInTwoColumns) {
    const QString full = addEntry(
        "Supplier portal", ", username, password, url, notes, pdf_urls",
        {"shop@example.com", sealed("pw"), "portal.example.com", "Ask Ben", R"(["http://127.0.0.1:1/m.pdf"])"});
    VaultEntryDetailScreen* page = openPage(full);
    ASSERT_TRUE(page->credentialsCard());
    test::expectFormColumns(page, {page->headerCard(), page->urlRow()},
                            {page->credentialsCard(), row(page, en("common.password"))});
    test::expectTopToBottom({test::formColumnsOf(page), page->notesCard(), page->attachments()});
    test::expectTabStaysInColumns(page);

    const QString plain = addEntry("Tip", ", notes", {"Hold it 5 s"});
    VaultEntryDetailScreen* other = openPage(plain);
    TwoColumnFormLayout* layout = test::formColumnsOf(other);
    ASSERT_TRUE(layout);
    // Asserted, not just expected, because the width comparison after it makes sense only with a
    // single column.
    ASSERT_EQ(layout->columns().size(), 1);
    EXPECT_EQ(other->headerCard()->width(), layout->width());
    test::expectTopToBottom({other->headerCard(), other->notesCard()});
}

// Password and PIN each have their own countdown, and hiding a value by hand ends the one that is
// running. Left alive, the countdown of the first reveal would cut the second one short.
TEST_F(VaultScreensTest, EachRevealLastsAFull20SecondsOnItsOwn) {
    const QString id = addEntry("Alarm", ", password, pin", {sealed("hunter2"), sealed("0042")});
    VaultEntryDetailScreen* page = openPage(id);
    // Reveal, wait 20 s: masked again.
    page->togglePasswordReveal();
    EXPECT_EQ(row(page, en("common.password"))->shownValue(), "hunter2");
    // One millisecond before the end the password must still show: 19999 + 1 = 20000 ms.
    timers.advance(std::chrono::milliseconds(19'999));
    EXPECT_TRUE(page->passwordShown());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(page->passwordShown());
    EXPECT_EQ(row(page, en("common.password"))->shownValue(), QString(8, QChar(0x2022)));
    // Reveal, hide at 10 s, reveal again: shown a full 20 s from the second reveal.
    page->togglePasswordReveal();
    page->togglePinReveal();
    timers.advance(std::chrono::seconds(10));
    page->togglePasswordReveal();
    EXPECT_FALSE(page->passwordShown());
    // The new countdown starts at 10 s and so ends at 30 s. At 20 s the PIN goes, since it has
    // been shown from 0 s, and the password stays.
    page->togglePasswordReveal();
    timers.advance(std::chrono::seconds(10));
    EXPECT_FALSE(page->pinShown()) << "the PIN kept its own countdown";
    EXPECT_TRUE(page->passwordShown());
    // Now at 29.999 s, the last moment at which the second reveal still holds.
    timers.advance(std::chrono::milliseconds(9'999));
    EXPECT_TRUE(page->passwordShown());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(page->passwordShown());
}

// The row widget has to be kept and only its value changed. A rebuilt row would start with the new
// value in place and have nothing to animate.
TEST_F(VaultScreensTest, RevealingSwapsTheValueInsideTheSameRow) {
    const QString id = addEntry("Alarm", ", password, pin", {sealed("hunter2"), sealed("0042")});
    VaultEntryDetailScreen* page = openPage(id);
    CopyableSecretField* password = row(page, en("common.password"));
    CopyableSecretField* pin = row(page, en("vault.pin"));
    ASSERT_TRUE(password && pin);
    page->togglePasswordReveal();
    // Compares the pointers, not the contents: this has to be the very same widget.
    ASSERT_EQ(row(page, en("common.password")), password) << "the row stays, so its swap can play";
    EXPECT_EQ(password->shownValue(), "hunter2");
    EXPECT_LT(password->swapProgress(), 1.0);
    // Animations follow `clock` and countdowns follow `timers`. Advancing one leaves the other
    // alone, so the swap can finish here without using up the 20 s.
    clock->advance(240);
    EXPECT_DOUBLE_EQ(password->swapProgress(), 1.0);
    EXPECT_EQ(pin->shownValue(), QString(4, QChar(0x2022)));
    EXPECT_DOUBLE_EQ(pin->swapProgress(), 1.0) << "the other row does not move";
    // The countdown's end hides it the same way.
    timers.advance(std::chrono::seconds(20));
    ASSERT_EQ(row(page, en("common.password")), password);
    EXPECT_EQ(password->shownValue(), QString(8, QChar(0x2022)));
    EXPECT_LT(password->swapProgress(), 1.0);
}

// The copy must take the stored value and not the bullets on show, and it works without revealing
// the secret first.
TEST_F(VaultScreensTest, CopyingPutsTheReadableValueOnTheClipboard) {
    const QString id = addEntry("Alarm", ", password", {sealed("hunter2")});
    VaultEntryDetailScreen* page = openPage(id);
    CopyableSecretField* password = row(page, en("common.password"));
    ASSERT_TRUE(password && password->masked());
    password->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hunter2") << "copied while masked";
    EXPECT_EQ(shownToast(), translateArgs("common.copied", {en("common.password")}));
}

// An address without a scheme gets https, while one typed with http stays http. Without a host
// there is nothing to open, and the user gets a notice instead.
TEST_F(VaultScreensTest, TheWebAddressOpensWithHttpsWhereItHasNoScheme) {
    struct Case {
        const char* stored;
        const char* opened;  // empty: not opened
    };
    const Case cases[] = {
        {"portal.example.com/login", "https://portal.example.com/login"},
        {"HTTPS://example.com/A", "https://example.com/A"},
        {"Http://example.com", "http://example.com"},
        {"https://example.com", "https://example.com"},
        {"http://", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // All cases share one opener, so the addresses of the case before have to go.
        opener.opened.clear();
        const QString id = addEntry("Portal", ", url", {QString::fromLatin1(c.stored)});
        VaultEntryDetailScreen* page = openPage(id);
        page->openUrl();
        // Tests the first character: an empty text marks the case in which nothing may be opened.
        if (*c.opened) {
            ASSERT_EQ(opener.opened.size(), 1);
            EXPECT_EQ(opener.opened[0].toString(), QString::fromLatin1(c.opened));
        } else {
            EXPECT_TRUE(opener.opened.isEmpty());
            EXPECT_EQ(shownToast(), en("vault.url_error"));
        }
    }
}

TEST_F(VaultScreensTest, HistoryNotesAndCountsReadInTheCurrentLanguage) {
    const QString id = addEntry("Alarm");
    // Inserted directly to get a row without details, from which no count can be read. The title
    // then has to assume 1.
    exec("INSERT INTO vault_history (id, entry_id, user_id, type, details, created_at) VALUES ('h1', ?, ?, "
         "'photo_added', NULL, '2026-01-01T00:00:00Z')",
         {id, userId});
    VaultEntryDetailScreen* page = openPage(id);
    ASSERT_TRUE(waitUntil([&] { return page->history() && !page->history()->waiting(); }));
    settle();
    // The cast gives null if the latest row is not a history tile, and the assertion stops the
    // test before it is used.
    auto* latest = qobject_cast<HistoryEntryTile*>(page->history()->latestRow());
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->title(), translate("attachments.photo_added", {{"count", "1"}}))
        << "a count of 1 without details";
}

TEST_F(VaultScreensTest, DeletingFromThePageClosesItQuietly) {
    const QString id = addEntry("Alarm");
    VaultEntryDetailScreen* page = openPage(id);
    await(page->confirmDelete());
    EXPECT_EQ(asked, QStringList{"Alarm"});
    EXPECT_EQ(left, 1);
    EXPECT_EQ(shownToast(), en("vault.delete_success"));
    // Gives the page time to react to the missing row. Checked at once, the guard might simply not
    // have noticed yet.
    settle(40);
    EXPECT_FALSE(page->recordGuard()->closing()) << "no deleted-elsewhere notice";
}

// The other device is played by a second database with its own sync engine and queue, while both
// share the backend and the signed-in user. Its delete reaches this device only through the
// backend, as a real one would.
TEST_F(VaultScreensTest, AnEntryDeletedOnTheOtherDeviceClosesThePageBehindTheNotice) {
    // Both devices hold the entry; the other one deletes it and its delete reaches the backend.
    Json map{{"title", "Alarm"}, {"category", "vault.cat_tool_info"}};
    const QString id = await(repo().insertEntry(map));
    // Its own folder keeps the second database apart from the fixture's.
    AppDatabase other(AppDatabaseOptions{dir.path() + "/other"});
    InitialSync otherPull(&other, client.get());
    // The other device needs the entry in its own table first, because deleting an entry that is
    // not there does nothing.
    await(otherPull.pullTable("vault", userId));
    VaultRepo otherRepo(FeatureRepo::Deps{client.get(), &other, nullptr, {}, {}});
    SyncEngine otherEngine;
    otherEngine.setDatabase(&other);
    otherEngine.setBackend(client.get());
    otherEngine.setConnectivityForTest([this] { return state; });
    otherEngine.setTimerSourceForTest(&timers);
    // Engine and queue are handed over explicitly, so that the delete is recorded in and pushed
    // from the second database and not this device's.
    otherRepo.setSyncEngine(&otherEngine);
    OfflineQueue otherQueue;
    otherQueue.setDatabase(&other);
    otherRepo.setOfflineQueue(&otherQueue);

    VaultEntryDetailScreen* page = openPage(id);
    // Has to come before the delete: the guard can report only a record it has seen.
    ASSERT_TRUE(waitUntil([&] { return page->recordGuard()->recordSeen(); }));
    await(otherRepo.deleteEntry(id));
    await(otherEngine.drainPendingOps());
    // Confirms that the backend has let the row go; otherwise the comparison that follows would
    // find nothing to remove.
    ASSERT_FALSE(serverRow("vault", id).has_value());
    // This device learns of it from the backend.
    InitialSync pull(db.get(), client.get());
    // Compares the local table with the backend, which is how this device finds out that a row it
    // still holds is gone.
    await(pull.reconcileTable("vault", userId));
    ASSERT_TRUE(waitUntil([&] { return page->recordGuard()->closing(); }));
    ASSERT_TRUE(page->entry()) << "the last entry stays on view until the page goes";
    EXPECT_EQ(page->recordGuard()->lastTitle(), "Alarm");
    // The notice runs on the fixture's clock, so each round moves it 16 ms and lets events
    // through. 400 rounds allow at most 6.4 s before the test gives up.
    for (int i = 0; i < 400 && left == 0; ++i) {
        clock->advance(16);
        pumpEvents(1);
    }
    EXPECT_EQ(left, 1);
    // The second engine is a local object working on a local database, so it has to be idle before
    // both are destroyed at the end of the test.
    waitUntil([&] { return !otherEngine.busy(); });
}

}  // namespace
}  // namespace qw
