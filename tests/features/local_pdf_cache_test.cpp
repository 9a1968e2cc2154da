// The PDF cache of rendered documents: its folders and names (nothing steps
// out of the cache folder), write and read, whether a copy can stand for its
// document (also after a payment, which never touches the document), clear;
// the names documents are previewed and saved under, and the save dialog flow.
#include "data/app_database.h"
#include "features/documents/document_payments.h"
#include "features/documents/document_pdf_files.h"
#include "features/documents/local_pdf_cache.h"
#include "platform/recording_desktop.h"
#include "support/await_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

// The INSERT in ACachedPageIsNotShownAfterItsPaymentsChanged spells this id out, so the two must
// change together, or its payment p2 would belong to another user.
const QString kUser = QStringLiteral("6f1c2a8e-4b7d-4e1a-9c3f-2d5e8a7b9c01");

class PdfCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Caches made here share one root and differ in the user their callback returns, which lets a
    // test hold two users' caches side by side. The callback keeps its own copy of the id.
    LocalPdfCache cacheFor(std::optional<QString> user) {
        return LocalPdfCache(dir.path() + "/Quillworth/pdfs", [user] { return user; });
    }
    // Sets the copy's modification time, so no test waits for the clock.
    static void touch(const QString& path, const QDateTime& when) {
        // ReadWrite does not truncate, so the copy keeps its bytes while its time is moved.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir;
};

TEST_F(PdfCacheTest, FoldersAndNamesStayInsideTheCache) {
    struct Case {
        std::optional<QString> user;
        QString kind;
        QString name;
        QString path;  // below the cache folder
    };
    // A character that is not allowed becomes an underscore, so "a/b c" gives "a_b_c". Dots
    // survive next to other characters, as in ".._..", but a name of nothing but dots has each one
    // replaced, so ".." gives "__". An empty kind becomes "untitled", while a missing or empty
    // user becomes "anonymous".
    const Case cases[] = {
        {kUser, "invoices", "inv-1", kUser + "/invoices/inv-1.pdf"},
        {kUser, "invoices", "a/b c", kUser + "/invoices/a_b_c.pdf"},
        {kUser, "", "x", kUser + "/untitled/x.pdf"},
        {std::nullopt, "invoices", "x", "anonymous/invoices/x.pdf"},
        {QString(), "invoices", "x", "anonymous/invoices/x.pdf"},
        // A user id that is not a UUID is only a name; dots alone never reach the parent folder.
        {QStringLiteral("../.."), "invoices", "x", ".._../invoices/x.pdf"},
        {QStringLiteral(".."), "..", "..", "__/__/__.pdf"},
        {QStringLiteral("a/b"), "expenses", "e", "a_b/expenses/e.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.user.value_or("<none>") + " " + c.kind + " " + c.name).toStdString());
        EXPECT_EQ(cacheFor(c.user).pathFor(c.kind, c.name), dir.path() + "/Quillworth/pdfs/" + c.path);
    }
    // Relies on the ".." row above: its pathFor call made this folder, and nothing has been
    // written yet that would have made the kind folder below it.
    EXPECT_TRUE(QDir(dir.path() + "/Quillworth/pdfs/__").exists()) << "pathFor creates the user folder";
    EXPECT_FALSE(QDir(dir.path() + "/Quillworth/pdfs/__/__").exists()) << "not the kind folder";

    struct Name {
        QString in;
        QString out;
    };
    // Replacement goes by character, not by byte: "Ç" takes two bytes in UTF-8 but leaves one
    // underscore.
    for (const Name& n : {Name{"INV/2026 07", "INV_2026_07"}, Name{"", "untitled"}, Name{".", "_"},
                          Name{"a.b-c_d", "a.b-c_d"}, Name{QString::fromUtf8("Çift"), "_ift"}})
        EXPECT_EQ(sanitizeCacheName(n.in), n.out) << n.in.toStdString();
}

TEST_F(PdfCacheTest, WriteReadAndWhenACopyIsCurrent) {
    LocalPdfCache cache = cacheFor(kUser);
    // Reading a name that was never written gives an empty result, not an error.
    EXPECT_EQ(await(cache.read("d1")), std::nullopt);
    // No kind is passed here, and the check below shows that such a write lands under "invoices".
    const QString path = await(cache.write("%PDF-1 first", "d1"));
    EXPECT_EQ(path, cache.pathFor("invoices", "d1"));
    await(cache.write("%PDF-1 second", "d1"));
    EXPECT_EQ(await(cache.read("d1")), QByteArray("%PDF-1 second")) << "a write replaces the copy";

    const QDateTime written = QDateTime::fromString("2026-03-14T10:00:00Z", Qt::ISODate);
    touch(path, written);
    // The copy's modification time is compared with the document's updated_at. With the copy at
    // 10:00:00, an edit at 09:59:59 leaves it current and one at 10:00:01 makes it stale.
    const Instant before = *Instant::fromQDateTime(written.addSecs(-1));
    const Instant after = *Instant::fromQDateTime(written.addSecs(1));
    EXPECT_TRUE(cache.isCurrent("d1", before));
    EXPECT_FALSE(cache.isCurrent("d1", after)) << "edited after the copy was written";
    EXPECT_FALSE(cache.isCurrent("d1", std::nullopt)) << "a document without updated_at";
    EXPECT_FALSE(cache.isCurrent("d2", before)) << "no copy";

    // A page that prints payment figures is current only with the figures it printed.
    const QString pdf = await(cache.write("%PDF-1 paid 30", "d3", "invoices", QStringLiteral("1:aa")));
    // Gives d3 the same time as d1, so the three checks below can differ through the figures
    // alone.
    touch(pdf, written);
    EXPECT_TRUE(cache.isCurrent("d3", before, QStringLiteral("1:aa")));
    EXPECT_FALSE(cache.isCurrent("d3", before, QStringLiteral("2:bb")));
    EXPECT_FALSE(cache.isCurrent("d1", before, QStringLiteral("1:aa"))) << "written without figures";
    await(cache.write("%PDF-1 again", "d3"));
    EXPECT_FALSE(cache.isCurrent("d3", std::nullopt, QStringLiteral("1:aa")));
    // The rewrite gave the file a new time. Setting it back makes the copy new enough again, so
    // the next check can fail on the missing figures alone.
    touch(pdf, written);
    EXPECT_FALSE(cache.isCurrent("d3", before, QStringLiteral("1:aa"))) << "a rewrite drops the old figures";
}

TEST_F(PdfCacheTest, ClearRemovesOnlyTheUsersFolder) {
    LocalPdfCache mine = cacheFor(kUser);
    LocalPdfCache other = cacheFor(QStringLiteral("7a1c2a8e-4b7d-4e1a-9c3f-2d5e8a7b9c02"));
    await(mine.write("a", "d1"));
    // A second kind, so that clear has to remove more than the invoices folder.
    await(mine.write("b", "e1", "expenses"));
    await(other.write("c", "d1"));
    // Lies in the parent of the cache root, where an id of ".." taken literally would lead. The
    // writes above must come first, as they create the folder and QFile does not.
    QFile outside(dir.path() + "/Quillworth/quillworth_v2.sqlite");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    await(mine.clear());
    EXPECT_FALSE(QDir(dir.path() + "/Quillworth/pdfs/" + kUser).exists());
    EXPECT_EQ(await(other.read("d1")), QByteArray("c"));
    await(mine.clear());  // nothing left: no error

    // Ids that would name the cache folder or its parent clear only their own sanitised folder.
    for (const QString& id : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../..")}) {
        LocalPdfCache odd = cacheFor(id);
        // Writes first, so that clear has a folder to remove for each id: "__", "_" and ".._..".
        await(odd.write("x", "d"));
        await(odd.clear());
    }
    EXPECT_TRUE(outside.exists());
    EXPECT_EQ(await(other.read("d1")), QByteArray("c"));

    // A user folder that is a link to elsewhere is not followed.
    QTemporaryDir elsewhere;
    QFile keep(elsewhere.path() + "/keep");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // The name "linked" passes through sanitising unchanged, so clear meets this link as its user
    // folder. The pdfs folder still exists because the other user's copy is in it.
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.path() + "/Quillworth/pdfs/linked"));
    await(cacheFor(QStringLiteral("linked")).clear());
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/keep"));
}

// The payment rows a page prints from, over a database of its own.
class DocumentPaymentsTest : public PdfCacheTest {
protected:
    void SetUp() override {
        // Runs first because the database path is built from the temporary folder.
        PdfCacheTest::SetUp();
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"});
    }
    // An empty invoice is stored as NULL, which makes a payment that belongs to the job but to no
    // document. The amount includes the tip, so a card payment of 60 with a tip of 10 pays 50 of
    // the bill.
    void pay(const QString& id, const QString& job, const QString& invoice, double amount, const QString& method,
             const QString& status = "confirmed", double tip = 0) {
        db->executeBlocking("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, "
                            "status, tip_amount, created_at) VALUES (?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?)",
                            {id, kUser, job, invoice.isEmpty() ? SqlValue() : SqlValue(invoice), amount, method, status,
                             tip, nowUtcIso()});
    }
    // An empty job leaves job_id out altogether. updated_at is an hour before the 10:00 that the
    // cache test gives its copy, so by time alone that copy is current.
    static Json document(const QString& id, const QString& job, const QString& type = "invoice") {
        Json d = Json::object();
        d["id"] = id.toStdString();
        d["user_id"] = kUser.toStdString();
        if (!job.isEmpty()) d["job_id"] = job.toStdString();
        d["document_type"] = type.toStdString();
        d["updated_at"] = "2026-03-14T09:00:00.000Z";
        return d;
    }
    DocumentPaymentFigures figures(const Json& d, int decimals = 2) {
        return await(documentPaymentFigures(*db, d, decimals));
    }

    // A member of the derived class, so it is destroyed before dir, and the database goes before
    // the folder that holds it.
    std::unique_ptr<AppDatabase> db;
};

TEST_F(DocumentPaymentsTest, PaidAmountAndMethodsOfTheJobOrTheDocument) {
    pay("p1", "j1", "inv-a", 30, " cash ");
    pay("p2", "j1", "inv-b", 60, "card", "confirmed", 10);
    pay("p3", "j1", "inv-a", 500, "TRANSFER", "pending");
    pay("p4", "j1", "", 5, "  ");
    pay("p5", "j2", "inv-c", 20, "cash");
    pay("p6", "j2", "inv-c", 20, "card");

    const DocumentPaymentFigures job = figures(document("inv-a", "j1"));
    // 30 + (60 - 10) + 5 = 85. The pending 500 is left out, while p2 of another invoice and p4 of
    // none count because they share the job.
    EXPECT_DOUBLE_EQ(job.paid, 85) << "every confirmed payment of the job, tips not counted";
    // Names are trimmed and upper-cased, and the blank one of p4 is dropped. CARD leads although
    // cash was paid first, so the order follows the money taken.
    EXPECT_EQ(job.methods, QStringList({"CARD", "CASH"})) << "card took 70 with its tip";

    Json own = document("inv-a", "");
    // Of the two payments on inv-a, p3 is pending, which leaves p1.
    EXPECT_DOUBLE_EQ(figures(own).paid, 30) << "without a job, the document's own payments";
    EXPECT_EQ(figures(document("inv-c", "j2")).methods, QStringList({"CASH", "CARD"})) << "a tie keeps the order";

    // The sum is rounded to the money decimals once.
    pay("p7", "j3", "inv-d", 10.004, "cash");
    pay("p8", "j3", "inv-d", 10.104, "card", "confirmed", 0.1);
    // Less its tip, p8 comes to 10.004, and the sum is 20.008. Rounding each payment first would
    // give 10.00 + 10.00 = 20.00 at two decimals instead of 20.01.
    const struct {
        int decimals;
        double paid;
    } rounding[] = {{2, 20.01}, {0, 20}, {3, 20.008}};
    for (const auto& r : rounding)
        EXPECT_DOUBLE_EQ(figures(document("inv-d", "j3"), r.decimals).paid, r.paid) << r.decimals;

    // Without a user no payment is matched, although the job has confirmed ones.
    Json nobody = document("inv-a", "j1");
    nobody.erase("user_id");
    EXPECT_DOUBLE_EQ(figures(nobody).paid, 0);
    EXPECT_TRUE(figures(nobody).methods.isEmpty());
}

TEST_F(DocumentPaymentsTest, ACachedPageIsNotShownAfterItsPaymentsChanged) {
    LocalPdfCache cache = cacheFor(kUser);
    const Json invoice = document("inv-1", "j1");
    pay("p1", "j1", "inv-1", 40, "cash");

    // The stamp is taken before the write and stored with the copy. currentCachedDocumentPdf
    // returns the bytes only while the payments still give the same stamp.
    const std::optional<QString> stamp = await(documentPaymentsStamp(*db, invoice));
    ASSERT_TRUE(stamp);
    const QString path = await(cache.write("%PDF-1 paid 40", "inv-1", "invoices", stamp));
    // Puts the copy an hour after the invoice's updated_at, so the misses in the loop come from
    // the stamp and not from the time.
    touch(path, QDateTime::fromString("2026-03-14T10:00:00Z", Qt::ISODate));
    EXPECT_EQ(await(currentCachedDocumentPdf(invoice, *db, cache)), QByteArray("%PDF-1 paid 40"));

    // Each change of what the page prints, none of which touches the document's updated_at.
    const char* changes[] = {
        "INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
        "VALUES ('p2', '6f1c2a8e-4b7d-4e1a-9c3f-2d5e8a7b9c01', 'j1', 60, 'EUR', 'card', 'confirmed')",
        "UPDATE job_payments SET card_last4 = '4242' WHERE id = 'p2'",
        "UPDATE job_payments SET deleted_at = '2026-03-15T10:00:00Z' WHERE id = 'p1'",
        "DELETE FROM job_payments WHERE id = 'p2'",
    };
    // The changes add up: p2 joins p1, gets card digits, p1 is marked deleted, then p2 is removed.
    // Comparing with the stamp just before shows that each step counts by itself, even the card
    // digits, which leave the sum alone.
    std::optional<QString> previous = stamp;
    for (const char* sql : changes) {
        SCOPED_TRACE(sql);
        db->executeBlocking(sql);
        EXPECT_EQ(await(currentCachedDocumentPdf(invoice, *db, cache)), std::nullopt);
        const std::optional<QString> now = await(documentPaymentsStamp(*db, invoice));
        EXPECT_NE(now, previous);
        previous = now;
    }
    // A pending payment prints nothing, so the copy after the last change stays current.
    await(cache.write("%PDF-1 unpaid", "inv-1", "invoices", previous));
    touch(path, QDateTime::fromString("2026-03-16T10:00:00Z", Qt::ISODate));
    pay("p7", "j1", "inv-1", 99, "card", "pending");
    EXPECT_EQ(await(currentCachedDocumentPdf(invoice, *db, cache)), QByteArray("%PDF-1 unpaid"));

    // Quotes and credit notes print no payment rows; a document without id or updated_at is never cached.
    EXPECT_EQ(await(documentPaymentsStamp(*db, document("q1", "j1", "quote"))), std::nullopt);
    EXPECT_EQ(await(documentPaymentsStamp(*db, document("c1", "j1", "credit_note"))), std::nullopt);
    // The copy on disk was current a moment ago; dropping updated_at is enough to refuse it.
    Json stale = invoice;
    stale.erase("updated_at");
    EXPECT_EQ(await(currentCachedDocumentPdf(stale, *db, cache)), std::nullopt);
}

TEST(DocumentPdfNames, PreviewAndSaveNames) {
    struct Case {
        const char* number;
        QString preview;
        QString saved;  // under the label "My Invoices"
    };
    // Neighbouring replacements are not merged: "*?" leaves two underscores. For an empty number
    // the preview falls back on "document", while the save name keeps the label and its trailing
    // underscore.
    const Case cases[] = {
        {"Q 12/3", "Q_12_3.pdf", "My_Invoices_Q_12_3.pdf"},
        {"INV:2026*?", "INV_2026__.pdf", "My_Invoices_INV_2026__.pdf"},
        {"a.b-c_d", "a.b-c_d.pdf", "My_Invoices_a.b-c_d.pdf"},
        {"", "document.pdf", "My_Invoices_.pdf"},
    };
    for (const Case& c : cases) {
        Json d = Json::object();
        d["invoice_no"] = c.number;
        EXPECT_EQ(documentPreviewFileName(d), c.preview) << c.number;
        EXPECT_EQ(suggestedPdfSaveName("My Invoices", c.number), c.saved) << c.number;
    }
    // A missing invoice_no is treated like an empty one.
    EXPECT_EQ(documentPreviewFileName(Json::object()), "document.pdf");
}

TEST_F(PdfCacheTest, SaveDialogWritesWhereTheUserChoseAndNothingOnCancel) {
    testing::RecordingSaveDialog dialog;
    FileSaveDialog::setInstance(&dialog);
    const QString target = dir.path() + "/saved.pdf";

    await(savePdfWithDialog({}, "INV-1"));
    EXPECT_TRUE(dialog.asked.isEmpty()) << "no bytes, no dialog";

    // The title shows the number as it is, "Q 1/2", while the proposed file name has it cleaned.
    // No answer is set yet, which the dialog reports as a cancel.
    await(savePdfWithDialog("%PDF-1 a", "Q 1/2", QStringLiteral("Quotes"), QStringLiteral("Quote")));
    ASSERT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(dialog.asked[0].title, "Quote #Q 1/2");
    EXPECT_EQ(dialog.asked[0].proposedName, "Quotes_Q_1_2.pdf");
    EXPECT_EQ(dialog.asked[0].extension, "pdf");
    EXPECT_FALSE(QFile::exists(target)) << "cancelled";

    // The answer stays set, so both saves below go to the same path.
    dialog.answer = target;
    await(savePdfWithDialog("%PDF-1 b", "INV-2", QStringLiteral("Invoices")));
    EXPECT_EQ(dialog.asked.last().title, "Invoices #INV-2") << "the title falls back on the folder label";
    // With neither label given, the title uses "Invoice" and the file name "Invoices".
    await(savePdfWithDialog("%PDF-1 c", "INV-3"));
    EXPECT_EQ(dialog.asked.last().title, "Invoice #INV-3");
    EXPECT_EQ(dialog.asked.last().proposedName, "Invoices_INV-3.pdf");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1 c")) << "the later save replaced the file";
    // The dialog is a local object, so the shared pointer to it is cleared before it goes out of
    // scope.
    FileSaveDialog::setInstance(nullptr);
}

}  // namespace
}  // namespace qw
