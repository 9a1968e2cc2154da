// The job form's photos and PDFs over the stand-in: picked, shown in the strip, uploaded by
// the save under their stored names (online, or queued for the new job while offline),
// dropped ones removed from storage only once the whole save went through, the counts in the
// history; a new job's retried save never inserts (and takes stock) twice.
#include "features/attachments/attachment_section.h"
#include "features/attachments/form_attachment_strip.h"
#include "job_form_fixture.h"
#include "platform/file_picker.h"
#include "support/photo_bytes.h"
#include "support/sample_pdf.h"
#include "sync/file_upload_service.h"
#include "ui/photos/photo_compressor.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace qw::jobtest {
namespace {

const QString kBucket = QStringLiteral("job-files");
const qint64 kMiB = 1024 * 1024;

QByteArray jpeg(char fill) { return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(24, fill); }

class HandedFiles : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override { co_return images; }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return files; }
    QList<PickedFile> images, files;
};

class JobFormFilesTest : public JobFormTest {
protected:
    void SetUp() override {
        JobFormTest::SetUp();
        FilePicker::setInstance(&picker);
        // The photos go through as picked, "bad" ones refused: the compression has its own tests.
        PhotoCompressor::compressAllOperation = [](QList<QByteArray> photos, PhotoCompressor::Progress,
                                                   PhotoCompressor::Skip skip, int,
                                                   int) -> QCoro::Task<QList<QByteArray>> {
            QList<QByteArray> out;
            for (int i = 0; i < photos.size(); ++i) {
                if (photos[i] == "bad")
                    skip(i, PhotoSkipReason::decodeFailed);
                else
                    out << photos[i];
            }
            co_return out;
        };
    }
    void TearDown() override {
        PhotoCompressor::compressAllOperation = &PhotoCompressor::compressAll;
        FilePicker::setInstance(nullptr);
        JobFormTest::TearDown();
    }
    void pickPhotos(AddJobScreenState* form, QList<QByteArray> photos) {
        picker.images.clear();
        for (const QByteArray& p : photos) picker.images << PickedFile{"p.jpg", "/p/p.jpg", p.size(), p};
        run(form->addImages());
    }
    void pickPdf(AddJobScreenState* form, const QByteArray& bytes) {
        picker.files = {PickedFile{"scan.pdf", "/p/scan.pdf", bytes.size(), bytes}};
        run(form->addPdfs());
    }
    QStringList listOf(const QString& id, const char* column) {
        QStringList out;
        const Json list = Json::parse(jobRow(id).value(0, QString::fromLatin1(column)).toText().toStdString());
        for (const Json& e : list) out << QString::fromStdString(e.get<std::string>());
        return out;
    }
    // The object name of a stored address, with the time stamp made "T".
    static QString shape(const QString& address) {
        QString name = QUrl::fromPercentEncoding(address.section(QLatin1Char('/'), -1).toUtf8());
        name.replace(QRegularExpression(QStringLiteral("_\\d{13}_")), QStringLiteral("_T_"));
        return name;
    }
    QStringList historyTypes(const QString& jobId) {
        QStringList types;
        const SqlResult h = history(jobId);
        for (int i = 0; i < h.rowCount(); ++i) types << h.value(i, u"type").toText();
        return types;
    }
    void storedJob(const QString& id, Json extra = Json::object()) {
        Json fields{{"client_id", "c1"}, {"client_name", "Ann"}, {"vehicle_id", "v1"},       {"vehicle_info", "Golf"},
                    {"price", 50.0},     {"manual_cost", 50.0},  {"payment_method", "CASH"}, {"title", "Door"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) fields[it.key()] = it.value();
        job(id, fields);
    }
    QString storedObject(const QString& name) {
        await(client->upload(kBucket, userId + "/" + name, "old", UploadOptions{}));
        return client->publicUrl(kBucket, userId + "/" + name);
    }

    HandedFiles picker;
};

// Picking: photos over 60 MiB and photos the compressor refuses are left out with one
// message, the rest are added; PDFs are added as they are; the strip shows them all.
TEST_F(JobFormFilesTest, PickedPhotosAndPdfsJoinTheStrip) {
    AddJobScreenState* form = readyNewForm();
    ASSERT_TRUE(form->attachmentStrip());
    EXPECT_TRUE(form->attachmentStrip()->tiles().isEmpty());
    EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("jobNoAttachments")));

    picker.images = {PickedFile{"a.jpg", "/p/a.jpg", 60 * kMiB, jpeg('a')},
                     PickedFile{"big.jpg", "/p/big.jpg", 60 * kMiB + 1, jpeg('b')},
                     PickedFile{"bad.jpg", "/p/bad.jpg", 3, "bad"}};
    synctest::LogCapture log;
    run(form->addImages());
    EXPECT_EQ(form->newImages(), (QList<QByteArray>{jpeg('a')}));
    EXPECT_EQ(toast(), translate("jobs.images_added")) << "the last toast; the refusal came first";
    pickPdf(form, "%PDF-1.4 scan");
    EXPECT_EQ(toast(), translate("jobs.pdfs_added"));
    EXPECT_EQ(form->newPdfs(), (QList<QByteArray>{"%PDF-1.4 scan"}));
    EXPECT_EQ(form->attachmentStrip()->tiles().size(), 2);

    // Cancelled pickers change nothing.
    picker.images.clear();
    picker.files.clear();
    run(form->addImages());
    run(form->addPdfs());
    EXPECT_EQ(form->attachmentStrip()->tiles().size(), 2);

    form->removeAttachment(FormAttachmentStrip::Kind::newPhoto, 0);
    settle();
    EXPECT_TRUE(form->newImages().isEmpty());
    EXPECT_EQ(form->attachmentStrip()->tiles().size(), 1);
}

// Files from the desktop's picker: a bad one is named in the message and nothing of it reaches
// the form; among several photos one over the cap is left out and the others added.
TEST_F(JobFormFilesTest, BadFilesFromTheDesktopPickerAreNamedAndNotAdded) {
    AddJobScreenState* form = readyNewForm();
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& bytes, qint64 size = -1) {
        QFile f(dir.path() + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        if (size >= 0) f.resize(size);
        return f.fileName();
    };
    const QByteArray photo = test::noisyJpeg();
    const QString door = write(QStringLiteral("door.jpg"), photo);
    QStringList chosen;
    DesktopFilePicker desktop([&chosen](const QString&, const QString&, bool) { return chosen; });
    FilePicker::setInstance(&desktop);

    chosen = {write(QStringLiteral("letter.pdf"), "Dear customer, thank you.")};
    run(form->addPdfs());
    EXPECT_EQ(toast(), "letter.pdf is not a PDF file.");
    chosen = {door, write(QStringLiteral("cut.jpg"), photo.left(photo.size() / 2))};
    run(form->addImages());
    EXPECT_EQ(toast(),
              "cut.jpg could not be read as an image: it is damaged, incomplete or in a format that is not supported.");
    EXPECT_TRUE(form->newPdfs().isEmpty());
    EXPECT_TRUE(form->newImages().isEmpty());
    EXPECT_TRUE(form->attachmentStrip()->tiles().isEmpty());

    chosen = {door, write(QStringLiteral("huge.jpg"), {}, 60 * kMiB + 1)};
    run(form->addImages());
    EXPECT_EQ(form->newImages().size(), 1);
    EXPECT_EQ(toast(), translate("jobs.images_added"));
    const QByteArray pdf = test::samplePdf(1);
    chosen = {write(QStringLiteral("scan.pdf"), pdf)};
    run(form->addPdfs());
    EXPECT_EQ(form->newPdfs(), QList<QByteArray>{pdf});
    FilePicker::setInstance(&picker);
}

// A new job's files are uploaded by its save under one stamp and its title; offline they
// wait as local copies whose queue rows name the new job, and the drain gives it the URLs.
TEST_F(JobFormFilesTest, ANewJobsFilesAreStoredOnlineOrQueuedForIt) {
    for (ConnectivityState s : {ConnectivityState::online, ConnectivityState::offline}) {
        SCOPED_TRACE(s == ConnectivityState::online ? "online" : "offline");
        closes = 0;
        state = s;
        AddJobScreenState* form = readyNewForm();
        pickPhotos(form, {jpeg('1'), jpeg('2')});
        pickPdf(form, "%PDF-1.4 a");
        run(form->save());
        ASSERT_EQ(closes, 1) << toast().value_or("").toStdString();
        const QString id = closedWith->value("id").toString();
        const QStringList images = listOf(id, "images");
        const QStringList pdfs = listOf(id, "pdfs");
        ASSERT_EQ(images.size(), 2);
        ASSERT_EQ(pdfs.size(), 1);
        const QString slug = "Spare key " + id.right(6).toUpper();
        EXPECT_EQ(shape(images[0]), "job_img_T_0__" + slug + ".jpg");
        EXPECT_EQ(shape(images[1]), "job_img_T_1__" + slug + "-1.jpg");
        EXPECT_EQ(shape(pdfs[0]), "job_pdf_T_0__" + slug + ".pdf");
        const QRegularExpression stamp(QStringLiteral("_(\\d{13})_"));
        EXPECT_EQ(stamp.match(images[0]).captured(1), stamp.match(pdfs[0]).captured(1)) << "one stamp per save";
        const auto rows = FileUploadQueueTable::mapAll(query("SELECT * FROM file_upload_queue ORDER BY id"));
        if (s == ConnectivityState::online) {
            EXPECT_TRUE(images[0].startsWith("http"));
            EXPECT_EQ(
                publicObject(kBucket, userId + "/" + QUrl::fromPercentEncoding(images[1].section('/', -1).toUtf8())),
                jpeg('2'));
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& row : rows) EXPECT_EQ(row.parentId, id) << row.filePathLocal.toStdString();
        EXPECT_TRUE(QFile::exists(images[0]));
        state = ConnectivityState::online;
        await(FileUploadService::instance().drainQueue());
        const QStringList uploaded = listOf(id, "images");
        ASSERT_EQ(uploaded.size(), 2);
        EXPECT_TRUE(uploaded[0].startsWith("http") && uploaded[1].startsWith("http"));
        EXPECT_TRUE(listOf(id, "pdfs")[0].startsWith("http"));
        EXPECT_FALSE(QFile::exists(images[0]));
    }
}

// An edit that keeps one of two stored photos and adds two: the new ones are numbered after
// what is kept, one "photo_added" entry counts the difference, the dropped photo leaves
// storage after the save; the stored PDF opens under its readable name.
TEST_F(JobFormFilesTest, AnEditKeepsNumbersCountsAndThenDrops) {
    const QString kept = storedObject("job_img_1700000000000_0__door.jpg");
    const QString dropped = storedObject("job_img_1700000000000_1__door-1.jpg");
    const QString pdf = storedObject("job_pdf_1700000000000_0__Report%20A.pdf");
    storedJob("j", Json{{"images", Json::array({kept.toStdString(), dropped.toStdString()})},
                        {"pdfs", Json::array({pdf.toStdString()})}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    EXPECT_EQ(form->attachmentStrip()->tiles().size(), 3);
    form->removeAttachment(FormAttachmentStrip::Kind::storedPhoto, 1);
    pickPhotos(form, {jpeg('x'), jpeg('y')});
    run(form->save());
    ASSERT_EQ(closes, 1) << toast().value_or("").toStdString();
    const QStringList images = listOf("j", "images");
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(images[0], kept);
    const QString slug = "Door J";
    EXPECT_EQ(shape(images[1]), "job_img_T_0__" + slug + "-1.jpg");
    EXPECT_EQ(shape(images[2]), "job_img_T_1__" + slug + "-2.jpg");
    EXPECT_EQ(listOf("j", "pdfs"), QStringList{pdf});
    const SqlResult h = history("j");
    ASSERT_EQ(historyTypes("j"), QStringList{"photo_added"});
    EXPECT_EQ(Json::parse(h.value(0, u"details").toText().toStdString())["count"], 1);
    EXPECT_FALSE(objectExists(kBucket, userId + "/job_img_1700000000000_1__door-1.jpg"));
    EXPECT_TRUE(objectExists(kBucket, userId + "/job_img_1700000000000_0__door.jpg"));

    // Dropping both kinds counts both.
    closes = 0;
    AddJobScreenState* again = open(QStringLiteral("j"));
    again->removeAttachment(FormAttachmentStrip::Kind::storedPhoto, 2);
    again->removeAttachment(FormAttachmentStrip::Kind::storedFile, 0);
    run(again->save());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(historyTypes("j"), (QStringList{"photo_added", "photo_removed", "pdf_removed"}));
    EXPECT_FALSE(objectExists(kBucket, userId + "/job_pdf_1700000000000_0__Report%20A.pdf"));
}

// A finished job's form is locked: its fields refuse typing and nothing can be added, but a
// stored photo can still be taken off from its tile, and the save keeps the removal.
TEST_F(JobFormFilesTest, ALockedJobRefusesInputButItsFilesCanBeTakenOff) {
    const QString kept = storedObject("job_img_1700000000000_0__door.jpg");
    const QString dropped = storedObject("job_img_1700000000000_1__door-1.jpg");
    storedJob("j", Json{{"status", "DONE"}, {"images", Json::array({kept.toStdString(), dropped.toStdString()})}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    ASSERT_TRUE(form->isLocked());
    QLineEdit* title = form->titleField()->input();
    ASSERT_TRUE(title);
    const QString before = title->text();
    QTest::keyClicks(title, "xyz");
    EXPECT_EQ(title->text(), before);
    EXPECT_FALSE(form->attachmentStrip()->pickerBar()->imageButton()->isEnabled());
    EXPECT_FALSE(form->attachmentStrip()->pickerBar()->fileButton()->isEnabled());

    ASSERT_EQ(form->attachmentStrip()->tiles().size(), 2);
    QWidget* disc = form->attachmentStrip()->tiles()[1]->findChild<QWidget*>(QStringLiteral("jobRemoveDisc"));
    ASSERT_TRUE(disc);
    EXPECT_TRUE(disc->isVisibleTo(form));
    test::mouseClick(disc);
    settle();
    EXPECT_EQ(form->attachmentStrip()->tiles().size(), 1);
    run(form->save());
    ASSERT_EQ(closes, 1) << toast().value_or("").toStdString();
    EXPECT_EQ(listOf("j", "images"), QStringList{kept});
}

TEST_F(JobFormFilesTest, StoredPdfsOpenUnderTheirReadableName) {
    storedJob("j", Json{{"pdfs", Json::array({"https://x/job-files/u/job_pdf_1700000000000_0__Report%20A.pdf",
                                              "https://x/job-files/u/scan.pdf"})}});
    QStringList opened;
    JobFormDeps deps;
    deps.repo = *repo;
    deps.openFile = [&opened](QString url, QPointer<QWidget>, QString name) -> QCoro::Task<bool> {
        opened << name;
        co_return !url.endsWith("scan.pdf");
    };
    auto* form = new AddJobScreenState(QStringLiteral("j"), deps);
    window->layout()->addWidget(form);
    ASSERT_TRUE(test::waitUntil([&] { return form->titleField() && !form->busy(); }));
    run(form->openExistingPdf(form->storedPdfs()[0], 0));
    EXPECT_FALSE(toast());
    run(form->openExistingPdf(form->storedPdfs()[1], 1));
    EXPECT_EQ(opened, (QStringList{"Report A.pdf", "job_pdf_2.pdf"}));
    EXPECT_EQ(toast(), translate("common.error"));
}

// A status change that fails after the fields were written puts them back, and the photo the
// edit dropped is still in storage: the job points at it again.
TEST_F(JobFormFilesTest, AFailedStatusChangeKeepsTheDroppedFiles) {
    const QString first = storedObject("job_img_1700000000000_0__door.jpg");
    const QString second = storedObject("job_img_1700000000000_1__door-1.jpg");
    storedJob("j", Json{{"images", Json::array({first.toStdString(), second.toStdString()})}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    run(form->chooseStatus(QStringLiteral("ACTIVE")));
    ASSERT_EQ(form->status(), "ACTIVE");
    form->removeAttachment(FormAttachmentStrip::Kind::storedPhoto, 1);
    form->titleField()->setText(QStringLiteral("Door and lock"));
    // Refunded on another device meanwhile: the status change is refused.
    exec("UPDATE jobs SET refunded_at = '2026-02-02T10:00:00.000Z' WHERE id = 'j'");
    run(form->save());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(jobRow("j").value(0, u"title").toText(), "Door");
    EXPECT_EQ(listOf("j", "images"), (QStringList{first, second}));
    EXPECT_TRUE(objectExists(kBucket, userId + "/job_img_1700000000000_1__door-1.jpg"));
    EXPECT_FALSE(historyTypes("j").contains("photo_removed"));
}

// A new active job whose save failed after the insert: the retry finishes the save without a
// second insert, so its stock is taken once and one insert is queued.
TEST_F(JobFormFilesTest, ARetriedNewJobIsInsertedOnce) {
    item("s1", 5);
    state = ConnectivityState::offline;
    QuickFormMemory memory;
    memory.absorb(Json{
        {"status", "ACTIVE"},
        {"used_items",
         Json::array(
             {Json{{"id", "s1"}, {"name", "Item s1"}, {"quantity", 2}, {"cost_per_item", 1.0}, {"price", 40.0}}})}});
    AddJobScreenState* form = open(std::nullopt, &memory);
    ASSERT_EQ(form->status(), "ACTIVE");
    answers[JobPick::client] = mapOf({{"id", "c1"}, {"name", "Ann Smith"}});
    answers[JobPick::vehicle] = mapOf({{"id", "v1"}, {"info", "Golf (B-AB 123)"}});
    run(form->selectClient());
    run(form->selectVehicle());
    form->titleField()->setText(QStringLiteral("Spare key"));
    pickPhotos(form, {jpeg('1')});
    exec("CREATE TRIGGER no_history BEFORE INSERT ON job_history BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    run(form->save());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(toast(), translate("common.error"));
    EXPECT_EQ(stock("s1"), 3);
    exec("DROP TRIGGER no_history");

    run(form->save());
    ASSERT_EQ(closes, 1) << toast().value_or("").toStdString();
    const QString id = closedWith->value("id").toString();
    EXPECT_EQ(query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger(), 1);
    EXPECT_EQ(stock("s1"), 3) << "taken once";
    EXPECT_EQ(queuedOps().filter("INSERT jobs/").size(), 1);
    EXPECT_EQ(historyTypes(id), QStringList{"created"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM file_upload_queue").at(0, 0).toInteger(), 1)
        << "the photo was uploaded by the first attempt only";
    EXPECT_EQ(query("SELECT parent_id FROM file_upload_queue").at(0, 0).toText(), id);
}

// New PDFs are named by their place among the new ones, whatever the job holds already.
TEST_F(JobFormFilesTest, NewPdfsAreNumberedAmongThemselves) {
    storedJob("j", Json{{"pdfs", Json::array({"https://x/job-files/u/scan.pdf"})}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    ASSERT_TRUE(form->attachmentStrip());
    pickPdf(form, "%PDF-1.4 a");
    pickPdf(form, "%PDF-1.4 b");
    const QList<QWidget*> tiles = form->attachmentStrip()->tiles();
    ASSERT_EQ(tiles.size(), 3);
    QStringList names;
    for (QWidget* tile : tiles.mid(1)) {
        const AppText* caption = tile->findChild<AppText*>();
        names << (caption ? caption->text() : QString());
    }
    EXPECT_EQ(names, (QStringList{"job_pdf_1.pdf", "job_pdf_2.pdf"}));
}

}  // namespace
}  // namespace qw::jobtest
