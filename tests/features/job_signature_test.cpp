// A job's signature against the stand-in: signed on the pad, stored as a PNG cropped to the
// ink and recorded with its time and history, replaced (the old file removed) and removed
// after the question; offline it waits as a queued local copy for the job's column.
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/jobs/job_signature.h"
#include "features/jobs/job_signature_card.h"
#include "job_repo_fixture.h"
#include "sync/file_upload_service.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/signature_pad.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>

namespace qw::jobtest {
namespace {

// Must name the same bucket the signature code stores into, as the tests look up and compare
// objects under it.
const QString kBucket = QStringLiteral("job-files");

// The pad's own export of one stroke.
QByteArray signedPng(QList<QPointF> stroke) {
    SignatureController controller;
    // The first point opens the stroke, so the list must not be empty.
    controller.beginStroke(stroke.first());
    for (qsizetype i = 1; i < stroke.size(); ++i) controller.extendStroke(stroke[i]);
    // If the controller has nothing to export, the result is an empty array, which the capture
    // treats like an unsigned pad.
    return controller.toPngBytes().value_or(QByteArray());
}

// Runs the signature functions without dialogs: the pad, the question, the toasts, the busy flag
// and the clock are replaced by lambdas that answer from the members below and record each call. A
// test sets padGives and confirmAnswer first, awaits the capture or removal, then reads the
// records and the stored job. Storage, history and the upload queue remain those of the job
// fixture.
class JobSignatureTest : public JobRepoTest {
protected:
    JobSignatureDeps deps() {
        JobSignatureDeps d;
        d.repo = *repo;
        // The coroutine reaches its captures through the lambda object, so the deps holding it
        // must last until the call is finished. A deps() temporary inside the awaited expression
        // does.
        d.showPad = [this](QWidget*) -> QCoro::Task<std::optional<QByteArray>> {
            ++padsShown;
            co_return padGives;
        };
        d.actions.confirm = [this](QWidget*, QString title, QString, QString) -> QCoro::Task<bool> {
            questions << title;
            co_return confirmAnswer;
        };
        d.actions.toast = [this](QWidget*, bool error, QString text) {
            toasts << (error ? QStringLiteral("error ") : QStringLiteral("ok ")) + text;
        };
        d.setBusy = [this](bool on) { busy << on; };
        // A fixed clock makes the stored file's name predictable, as the time is part of it.
        d.nowMs = [] { return qint64(1700000000000); };
        return d;
    }
    // Reads the job afresh on each call and dereferences the result, so the job must exist.
    Job stored(const QString& id) { return *await(repo->getJob(id)); }
    QStringList historyTypes(const QString& id) {
        QStringList types;
        const SqlResult h = history(id);
        for (int i = 0; i < h.rowCount(); ++i) types << h.value(i, u"type").toText();
        return types;
    }

    QWidget screen;
    // No value stands for a pad that was closed, an empty array for one confirmed without ink.
    std::optional<QByteArray> padGives;
    int padsShown = 0;
    bool confirmAnswer = true;
    QStringList questions, toasts;
    QList<bool> busy;
};

TEST_F(JobSignatureTest, SignedReplacedAndRemoved) {
    job("j", Json{{"title", "Door"}});
    padGives = signedPng({{10, 20}, {110, 70}});
    const std::optional<QString> first = await(captureJobSignature(&screen, stored("j"), deps()));
    ASSERT_TRUE(first);
    const QString name =
        "job_signature_1700000000000_0__Door J " + translate(QStringLiteral("jobs.signature")) + ".png";
    EXPECT_EQ(*first, client->publicUrl(kBucket, userId + "/" + name));
    const QImage image = QImage::fromData(publicObject(kBucket, userId + "/" + name), "PNG");
    // The stroke spans 100 by 50, from (10, 20) to (110, 70). Cropping leaves 6 more each way, so
    // the picture is 106 by 56 wherever on the pad it was drawn.
    EXPECT_EQ(image.size(), QSize(106, 56));
    // The corner lies in the margin beside the ink and must be opaque white; a transparent
    // background would fail here.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    // (53, 28) is the middle of the 106 by 56 picture, which the diagonal stroke passes through.
    EXPECT_LT(qGray(image.pixel(53, 28)), 60) << "black ink through the middle";
    Job j = stored("j");
    EXPECT_EQ(j.signatureUrl, *first);
    EXPECT_TRUE(j.signedAt);
    // The flag goes up once and comes down once, also covering the time the upload takes.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(toasts, QStringList{"ok " + translate(QStringLiteral("jobs.signature_saved"))});

    // A second signature replaces the first, whose object goes.
    padGives = signedPng({{0, 0}, {40, 10}});
    auto d = deps();
    // One millisecond later gives the second file a different name. With the same name, the wait
    // below would be for the new signature's own object to vanish.
    d.nowMs = [] { return qint64(1700000000001); };
    const std::optional<QString> second = await(captureJobSignature(&screen, j, d));
    ASSERT_TRUE(second);
    // Polled because the old object may still be there when the capture returns.
    ASSERT_TRUE(test::waitUntil([&] { return !objectExists(kBucket, userId + "/" + name); }));
    EXPECT_EQ(stored("j").signatureUrl, *second);

    // Removal asks first; a "no" changes nothing.
    confirmAnswer = false;
    EXPECT_FALSE(await(removeJobSignature(&screen, stored("j"), deps())));
    EXPECT_EQ(stored("j").signatureUrl, *second);
    confirmAnswer = true;
    EXPECT_TRUE(await(removeJobSignature(&screen, stored("j"), deps())));
    j = stored("j");
    EXPECT_TRUE(j.signatureUrl.isEmpty());
    EXPECT_FALSE(j.signedAt);
    // Both attempts asked, the refused one included, hence the same title twice.
    EXPECT_EQ(questions, QStringList(2, translate(QStringLiteral("jobs.remove_signature"))));
    // The name contains spaces, which the public URL holds percent-encoded, so it is decoded
    // before the object is looked up.
    const QString secondName = QUrl::fromPercentEncoding(second->section('/', -1).toUtf8());
    ASSERT_TRUE(test::waitUntil([&] { return !objectExists(kBucket, userId + "/" + secondName); }));
    // The refused removal leaves no entry: three changes, three types.
    EXPECT_EQ(historyTypes("j"), (QStringList{"signature_added", "signature_replaced", "signature_removed"}));
    // Nothing left to remove: no question.
    EXPECT_FALSE(await(removeJobSignature(&screen, j, deps())));
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(JobSignatureTest, AClosedOrEmptyPadChangesNothing) {
    job("j");
    for (const std::optional<QByteArray>& gives :
         {std::optional<QByteArray>(), std::optional<QByteArray>(QByteArray())}) {
        padGives = gives;
        EXPECT_FALSE(await(captureJobSignature(&screen, stored("j"), deps())));
    }
    EXPECT_EQ(padsShown, 2);
    // The busy flag was never raised, so the capture ended before any storing began.
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(historyTypes("j").isEmpty());
}

// Offline the signature waits as a local copy queued for the job's signature column; its
// removal then clears the job and leaves storage alone.
TEST_F(JobSignatureTest, OfflineItWaitsForTheJobsColumn) {
    job("j");
    state = ConnectivityState::offline;
    padGives = signedPng({{10, 20}, {110, 70}});
    const std::optional<QString> local = await(captureJobSignature(&screen, stored("j"), deps()));
    ASSERT_TRUE(local);
    // A leading slash marks a path on the device, where an uploaded signature would have a URL.
    EXPECT_TRUE(local->startsWith('/'));
    EXPECT_TRUE(QFile::exists(*local));
    const auto rows = FileUploadQueueTable::mapAll(query("SELECT * FROM file_upload_queue"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].parentColumn, "signature_url");
    EXPECT_EQ(rows[0].parentId, "j");
    EXPECT_EQ(rows[0].contentType, "image/png");
    // Until the upload goes through, the job itself points at the local copy, so the signature can
    // already be shown.
    EXPECT_EQ(stored("j").signatureUrl, *local);

    const int before = server->requestCount();
    EXPECT_TRUE(await(removeJobSignature(&screen, stored("j"), deps())));
    EXPECT_TRUE(stored("j").signatureUrl.isEmpty());
    // The file never reached storage, so its removal must not send a single request.
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_EQ(historyTypes("j"), (QStringList{"signature_added", "signature_removed"}));
}

TEST_F(JobSignatureTest, AFailedStoreKeepsTheEarlierSignature) {
    // An earlier signature is needed here to show that a failed replacement does not clear it.
    job("j", Json{{"signature_url", "https://old/job-files/x.png"}});
    padGives = signedPng({{10, 20}, {110, 70}});
    // Nobody signed in: the upload is refused before anything is written.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps fd;
    fd.client = signedOut.get();
    fd.database = db.get();
    JobSignatureDeps d = deps();
    // Only the capture uses the signed-out repository; stored() still reads through the fixture's
    // own, from the same database.
    d.repo = JobRepo(fd);
    synctest::LogCapture log;
    EXPECT_FALSE(await(captureJobSignature(&screen, stored("j"), d)));
    EXPECT_EQ(stored("j").signatureUrl, "https://old/job-files/x.png");
    EXPECT_EQ(toasts, QStringList{"error " + translate(QStringLiteral("common.error"))});
    EXPECT_EQ(log.count("Signature save error: "), 1);
    // The flag must come down on the failing path too, or the screen would stay locked after the
    // error.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
}

// The block shows what is stored: the empty box with one capture button, or the paper with
// the time (or "taken" without one) and the sign-again and delete buttons; busy, nothing can
// be tapped; the two buttons stack on a narrow column.
TEST(JobSignatureCardTest, FollowsTheStoredSignature) {
    int signs = 0, removals = 0, opened = 0;
    // The callbacks go in by position: sign, remove, open.
    JobSignatureCard card({[&] { ++signs; }, [&] { ++removals; }, [&] { ++opened; }});
    card.resize(480, 480);
    card.show();
    EXPECT_FALSE(card.hasSignature());
    EXPECT_FALSE(card.removeButton()->isVisibleTo(&card));
    EXPECT_EQ(card.caption()->text(), translate(QStringLiteral("jobs.no_signature")));
    EXPECT_EQ(card.signButton()->label(), translate(QStringLiteral("jobs.capture_signature")));
    QTest::mouseClick(card.signButton(), Qt::LeftButton);
    EXPECT_EQ(signs, 1);

    struct Case {
        std::optional<Instant> signedAt;
        QString caption;
    };
    // The time is built as local, so the expected day does not shift with the machine's time zone.
    // The second case sets no time over the first and must replace the date in the caption.
    const Case cases[] = {
        {Instant::local(2026, 12, 19, 14, 30), QStringLiteral("19/12/26")},
        {std::nullopt, translate(QStringLiteral("jobs.signature_taken"))},
    };
    for (const Case& c : cases) {
        card.setSignature(QStringLiteral("/tmp/sig.png"), c.signedAt);
        EXPECT_TRUE(card.removeButton()->isVisibleTo(&card));
        EXPECT_TRUE(card.caption()->isVisibleTo(&card));
        EXPECT_EQ(card.image()->source(), "/tmp/sig.png");
        // Only part of the caption is compared, as it may hold more than the date.
        EXPECT_TRUE(card.caption()->text().contains(c.caption)) << card.caption()->text().toStdString();
    }
    EXPECT_EQ(card.signButton()->label(), translate(QStringLiteral("jobs.resign")));
    QTest::mouseClick(card.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removals, 1);
    // The paper has no accessor on the card and is found by its object name, so renaming that
    // object breaks this test.
    QTest::mouseClick(card.findChild<QWidget*>(QStringLiteral("jobSignaturePaper")), Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    card.setBusy(true);
    EXPECT_FALSE(card.signButton()->isEnabled());
    EXPECT_FALSE(card.removeButton()->isEnabled());
    card.setBusy(false);
    EXPECT_TRUE(card.signButton()->isEnabled());
    EXPECT_TRUE(card.removeButton()->isEnabled());

    // The paper keeps the signature's shape at the column's width.
    QWidget* paper = card.findChild<QWidget*>(QStringLiteral("jobSignaturePaper"));
    // Lets the pending layout run first; sizes read before it could be stale.
    QCoreApplication::processEvents();
    EXPECT_NEAR(double(paper->width()) / paper->height(), 2.4, 0.05);
    // The picture has to fill more than half of the paper's height and not shrink to a thumbnail.
    EXPECT_GT(card.image()->height(), paper->height() / 2);
    EXPECT_FALSE(card.buttonsStacked());
    // At 480 wide the buttons share a row and so the same y; at 300 below, the delete button moves
    // under the sign button.
    EXPECT_EQ(card.signButton()->y(), card.removeButton()->y());
    card.resize(300, 560);
    QCoreApplication::processEvents();
    EXPECT_TRUE(card.buttonsStacked());
    EXPECT_GT(card.removeButton()->y(), card.signButton()->y());

    // An empty path takes the card back to its unsigned state, even after a signature has been
    // shown.
    card.setSignature(QString(), std::nullopt);
    EXPECT_FALSE(card.removeButton()->isVisibleTo(&card));
}

}  // namespace
}  // namespace qw::jobtest
