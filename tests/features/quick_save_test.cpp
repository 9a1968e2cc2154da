// The save of the quick new-record forms over the real job repository and the in-process
// stand-in: the files one save stores (names, types, columns, parent), the record's lists,
// offline copies written back after reconnecting, and a save that fails after its insert and
// is tapped again keeping to one record.
#include "features/forms/quick_add_sheet_controller.h"
#include "job_repo_fixture.h"
#include "sync/file_upload_service.h"

#include <QSignalSpy>

namespace qw::jobtest {
namespace {

const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, 'j');
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4 quick");
constexpr qint64 kStamp = 1767225600000;  // 2026-01-01T00:00:00Z

struct Upload {
    QString name, type, column, parent;
    bool operator==(const Upload&) const = default;
};

void PrintTo(const Upload& u, std::ostream* os) {
    *os << qPrintable(u.name + " " + u.type + " " + u.column + " " + u.parent);
}

QuickFormMemory memoryWith(const QList<QByteArray>& photos, const Json& files) {
    QuickFormMemory m;
    Json fields = Json::object();
    if (!photos.isEmpty()) fields["new_images_bytes"] = QuickFormMemory::bytesListValue(photos);
    if (!files.empty()) fields["new_pdf_bytes"] = files;
    m.absorb(fields);
    return m;
}

Json namedFile(const QByteArray& bytes, const char* name) {
    return Json{{"bytes", QuickFormMemory::bytesValue(bytes)}, {"name", name}};
}

QStringList texts(const SqlValue& v) {
    QStringList out;
    for (const Json& e : Json::parse(v.toText().toStdString())) out << QString::fromStdString(e.get<std::string>());
    return out;
}

class QuickSaveTest : public JobRepoTest {
public:
    void SetUp() override {
        JobRepoTest::SetUp();
        Clock::setNowForTesting(Instant::fromMillisSinceEpoch(kStamp));
    }

    // The job repository's writes, with every upload noted, the upload call numbered
    // `failUploadAt` (from 0) and the first `failUpdates` updates refused.
    QuickRecordWrites jobWrites() {
        QuickRecordWrites w;
        JobRepo* r = repo.get();
        w.insert = [r, this](Json map) -> QCoro::Task<QString> {
            ++inserts;
            QCoro::Task<QString> insert = r->insertJob(map);
            co_return co_await std::move(insert);
        };
        w.update = [r, this](QString id, Json changes) -> QCoro::Task<void> {
            if (failUpdates > 0) {
                --failUpdates;
                throw std::runtime_error("update refused");
            }
            QCoro::Task<void> update = r->updateJob(id, changes);
            co_await std::move(update);
        };
        w.upload = [r, this](QString name, QByteArray bytes, QString type, QString column,
                             QString parent) -> QCoro::Task<QString> {
            if (uploadCalls++ == failUploadAt) throw DosyaYuklenemediException();
            uploads.push_back({name, type, column, parent});
            QCoro::Task<QString> up = r->uploadFile(name, bytes, type, column, parent);
            co_return co_await std::move(up);
        };
        return w;
    }
    static Json doorLock() { return Json{{"title", "Door lock"}, {"status", "PENDING"}, {"price", 80.0}}; }
    QuickFormMemory doorLockFiles() {
        return memoryWith({kJpeg, kJpeg + "2"}, Json::array({QuickFormMemory::bytesValue(kPdf)}));
    }

    std::vector<Upload> uploads;
    int inserts = 0;
    int uploadCalls = 0;
    int failUploadAt = -1;
    int failUpdates = 0;
};

TEST(QuickAttachments, AFilesTypeFollowsItsNamesExtensionInAnyCase) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"a.PDF", "application/pdf"},
        {"scan.pdf", "application/pdf"},
        {"x.jpeg", "image/jpeg"},
        {"b.JpG", "image/jpeg"},
        {"c.png", "image/png"},
        {"d.txt", "text/plain"},
        {"noext", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
        {"f.docx", "application/octet-stream"},
        {"pdf", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(attachmentMimeType(QString::fromUtf8(c.name)), c.type) << c.name;
}

// What one save's files are named and sent as, by kind: the readable part from the name (the
// kind word when it gives none), the copy suffix by position, a vehicle's own file types.
TEST(QuickAttachments, NamesTypesAndColumnsOfOneSave) {
    struct Case {
        const char* name;
        QuickAttachmentKind kind;
        QString displayName;
        QuickFormMemory memory;
        std::vector<Upload> expected;  // with T for the stamp
    };
    const QByteArray text = QByteArrayLiteral("note");
    const std::vector<Case> cases = {
        {"a vehicle's own types",
         vehicleAttachmentKind(),
         "Ford Focus",
         memoryWith({}, Json::array({namedFile(text, "notes.TXT"), namedFile(kPdf, "scan.pdf"),
                                     namedFile(text, "x.weird-ext"), QuickFormMemory::bytesValue(kPdf)})),
         {{"vehicle_file_T_0__Ford Focus.txt", "text/plain", "pdfs", "r1"},
          {"vehicle_file_T_1__Ford Focus-1.pdf", "application/pdf", "pdfs", "r1"},
          {"vehicle_file_T_2__Ford Focus-2.dat", "application/octet-stream", "pdfs", "r1"},
          {"vehicle_file_T_3__Ford Focus-3.pdf", "application/pdf", "pdfs", "r1"}}},
        {"other kinds store every file as a PDF",
         propertyAttachmentKind(),
         "Main St",
         memoryWith({kJpeg}, Json::array({namedFile(text, "plan.png")})),
         {{"property_img_T_0__Main St.jpg", "image/jpeg", "images", "r1"},
          {"property_pdf_T_0__Main St.pdf", "application/pdf", "pdfs", "r1"}}},
        {"an unreadable name gives the kind word",
         jobAttachmentKind(),
         "???",
         memoryWith({kJpeg}, Json::array()),
         {{"job_img_T_0__job.jpg", "image/jpeg", "images", "r1"}}},
        {"no attachments", propertyAttachmentKind(), "Main St", QuickFormMemory(), {}},
    };
    Clock::setNowForTesting(Instant::fromMillisSinceEpoch(kStamp));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Upload> seen;
        QuickUploader upload = [&seen](QString name, QByteArray, QString type, QString column,
                                       QString parent) -> QCoro::Task<QString> {
            seen.push_back({name, type, column, parent});
            co_return "stored/" + name;
        };
        synctest::LogCapture log;
        const Json out = await(uploadQuickAttachments(c.displayName, c.kind, c.memory, upload, "r1"));
        std::vector<Upload> expected = c.expected;
        for (Upload& u : expected) u.name.replace("_T_", "_" + QString::number(kStamp) + "_");
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(out.empty(), c.expected.empty());
        EXPECT_EQ(log.count("[QuickAttachment] "), c.expected.empty() ? 0 : 1);
    }
    Clock::setNowForTesting(std::nullopt);
}

// The saving flag tells its listeners only when it changes; the buttons' actions do nothing
// while a save runs.
TEST(QuickAddSheetController, SavingFlagAndActions) {
    QuickAddSheetController c;
    QSignalSpy changed(&c, &QuickAddSheetController::changed);
    int submits = 0, fulls = 0;
    c.registerActions([&] { ++submits; }, [&] { ++fulls; });
    c.setSaving(false);
    EXPECT_EQ(changed.count(), 0);
    c.setSaving(true);
    c.setSaving(true);
    EXPECT_EQ(changed.count(), 1);
    c.submit();
    c.allFields();
    EXPECT_EQ(submits + fulls, 0);
    c.setSaving(false);
    c.submit();
    c.allFields();
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(fulls, 1);
    EXPECT_EQ(changed.count(), 2);
}

// Two photos and one PDF of the job "Door lock": three objects in the user's folder of
// "job-files" with one stamp, and the job lists them in order.
TEST_F(QuickSaveTest, TheJobsFilesAreStoredUnderItAndListedInOrder) {
    state = ConnectivityState::online;
    QuickAddSheetController controller;
    synctest::LogCapture log;
    const std::optional<Json> saved =
        await(controller.save(doorLock(), "Door lock", jobAttachmentKind(), doorLockFiles(), jobWrites()));
    ASSERT_TRUE(saved.has_value());
    const QString id = QString::fromStdString((*saved)["id"].get<std::string>());
    const QString t = QString::number(kStamp);
    const std::vector<Upload> expected = {
        {"job_img_" + t + "_0__Door lock.jpg", "image/jpeg", "images", id},
        {"job_img_" + t + "_1__Door lock-1.jpg", "image/jpeg", "images", id},
        {"job_pdf_" + t + "_0__Door lock.pdf", "application/pdf", "pdfs", id},
    };
    EXPECT_EQ(uploads, expected);
    QStringList urls;
    for (const Upload& u : expected) {
        const QString object = userId + "/" + u.name;
        EXPECT_TRUE(objectExists("job-files", object)) << u.name.toStdString();
        urls << client->publicUrl("job-files", object);
    }
    const SqlResult row = jobRow(id);
    EXPECT_EQ(texts(row.value(0, u"images")), urls.mid(0, 2));
    EXPECT_EQ(texts(row.value(0, u"pdfs")), urls.mid(2));
    EXPECT_EQ(QString::fromStdString((*saved)["images"].dump()),
              QString::fromStdString(Json::array({urls[0].toStdString(), urls[1].toStdString()}).dump()));
    EXPECT_EQ(log.count("[QuickAttachment] 2 foto + 1 belge yüklendi"), 1);

    // A second tap hands on the same record without a write.
    const std::optional<Json> again =
        await(controller.save(doorLock(), "Door lock", jobAttachmentKind(), doorLockFiles(), jobWrites()));
    EXPECT_EQ(again, saved);
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(uploads.size(), 3u);
}

// Offline the job keeps the local copies' paths and each upload waits with the new job as its
// parent; after reconnecting the drain puts the public URLs into the job's lists.
TEST_F(QuickSaveTest, OfflineTheLocalCopiesAreListedUntilTheQueueSendsThem) {
    state = ConnectivityState::offline;
    QuickAddSheetController controller;
    const std::optional<Json> saved =
        await(controller.save(doorLock(), "Door lock", jobAttachmentKind(), doorLockFiles(), jobWrites()));
    ASSERT_TRUE(saved.has_value());
    const QString id = QString::fromStdString((*saved)["id"].get<std::string>());
    const auto queued = FileUploadQueueTable::mapAll(query("SELECT * FROM file_upload_queue ORDER BY id"));
    ASSERT_EQ(queued.size(), 3u);
    QStringList local;
    for (const auto& q : queued) {
        EXPECT_EQ(q.parentId, id);
        EXPECT_EQ(q.parentTable, "jobs");
        local << q.filePathLocal;
    }
    EXPECT_EQ(texts(jobRow(id).value(0, u"images")), local.mid(0, 2));
    EXPECT_EQ(texts(jobRow(id).value(0, u"pdfs")), local.mid(2));

    state = ConnectivityState::online;
    await(FileUploadService::instance().drainQueue());
    QStringList urls;
    for (const Upload& u : uploads) urls << client->publicUrl("job-files", userId + "/" + u.name);
    EXPECT_EQ(texts(jobRow(id).value(0, u"images")), urls.mid(0, 2));
    EXPECT_EQ(texts(jobRow(id).value(0, u"pdfs")), urls.mid(2));
}

// A save that fails after its insert keeps the job's id: the next tap updates that job and
// stores its files again instead of creating a second job.
TEST_F(QuickSaveTest, ASaveThatFailsAfterItsInsertIsFinishedOnTheSameRecord) {
    struct Case {
        const char* name;
        int failUploadAt, failUpdates;
    };
    const Case cases[] = {{"the second upload fails", 1, 0}, {"the update fails", -1, 1}};
    state = ConnectivityState::online;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM jobs");
        uploads.clear();
        inserts = 0;
        uploadCalls = 0;
        failUploadAt = c.failUploadAt;
        failUpdates = c.failUpdates;
        QuickAddSheetController controller;
        QSignalSpy flag(&controller, &QuickAddSheetController::changed);
        EXPECT_THROW(await(controller.save(doorLock(), "Door lock", jobAttachmentKind(), doorLockFiles(), jobWrites())),
                     std::exception);
        EXPECT_FALSE(controller.saving());
        EXPECT_EQ(flag.count(), 2);  // on and off once each
        ASSERT_TRUE(controller.unfinishedId().has_value());
        EXPECT_FALSE(controller.savedRecord().has_value());
        const QString firstId = *controller.unfinishedId();

        Json edited = doorLock();
        edited["title"] = "Door lock, back";
        const std::optional<Json> saved =
            await(controller.save(edited, "Door lock", jobAttachmentKind(), doorLockFiles(), jobWrites()));
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(inserts, 1);
        EXPECT_EQ(query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger(), 1);
        const QString id = query("SELECT id FROM jobs").at(0, 0).toText();
        EXPECT_EQ(id, firstId);
        EXPECT_EQ(QString::fromStdString((*saved)["id"].get<std::string>()), id);
        EXPECT_EQ(jobRow(id).value(0, u"title").toText(), "Door lock, back");
        EXPECT_EQ(texts(jobRow(id).value(0, u"images")).size(), 2);
        EXPECT_EQ(texts(jobRow(id).value(0, u"pdfs")).size(), 1);
        EXPECT_FALSE(controller.unfinishedId().has_value());
    }
}

}  // namespace
}  // namespace qw::jobtest
