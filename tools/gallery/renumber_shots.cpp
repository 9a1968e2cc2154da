// The number-clash and duplicate-invoice sheets with the documents of a
// typical morning: a rekey job invoiced on two devices.
#include "features/invoices/renumber_sheet.h"
#include "features/sync/duplicate_job_sheet.h"
#include "gallery_shots.h"
#include "ui/bottom_sheet.h"

#include <QTimer>

namespace {

// Builds invoice summaries from JSON maps and opens the number-clash and duplicate-invoice sheets
// on them. openRenumber() serves both clash shots and can pick an answer once its sheet is up,
// while duplicate() makes the entries for the other two. The maps use the field names that the
// fromMap() functions are given, and an empty sent date stands for a document that was not sent.
// The builders return the host as soon as the sheet is requested, without waiting for an answer.
qw::Json documentMap(const char* type, const char* client, double total, const char* created, const char* sent,
                     const char* notes = "") {
    qw::Json m = qw::Json::object();
    m["document_type"] = type;
    m["client_name"] = client;
    m["total"] = total;
    m["created_at"] = created;
    m["sent_date"] = sent;
    m["internal_notes"] = notes;
    return m;
}

// The sheet needs a function that applies the choice; this one changes nothing and reports false.
QCoro::Task<bool> neverApplied(bool) { co_return false; }

// An empty selection leaves the sheet untouched, which differs from false, a real answer that
// would be passed to choose().
QWidget* openRenumber(QWidget* host, bool confirmed, std::optional<bool> selection) {
    qw::showRenumberDialog(
        qw::RenumberDocumentSummary::fromMap(
            documentMap("invoice", "Hartley & Sons Property", 248.90, "2026-03-14T08:42:00.000Z", "")),
        qw::RenumberDocumentSummary::fromMap(documentMap("invoice", "Maple Court Lettings", 96.00,
                                                         "2026-03-14T09:05:00.000Z", "2026-03-14T09:20:00.000Z")),
        confirmed, host, QStringLiteral("INV-2026-0142"), QStringLiteral("INV-2026-0143"), &neverApplied);
    if (selection) {
        // The choice is put off to the next turn of the event loop, so the sheet can be built
        // first. With host as the context, the call is dropped if the host is destroyed before
        // then.
        QTimer::singleShot(0, host, [host, selection] {
            // Both lookups may find nothing, and in that case no choice is made.
            if (qw::BottomSheet* sheet = qw::topSheet(host))
                if (auto* view = sheet->findChild<qw::RenumberSheetView*>()) view->choose(*selection);
        });
    }
    return host;
}

qw::DuplicateInvoiceSummary duplicate(const char* id, const char* number, double total, const char* created,
                                      const char* sent, bool openable) {
    qw::Json m = qw::Json::object();
    m["id"] = id;
    m["invoice_no"] = number;
    m["total"] = total;
    m["created_at"] = created;
    m["sent_date"] = sent;
    return qw::DuplicateInvoiceSummary::fromMap(m, openable);
}

static qw::gallery::GalleryShotRegistration renumberChosen("renumber-sheet", [](QWidget* host) -> QWidget* {
    return openRenumber(host, true, true);
});

static qw::gallery::GalleryShotRegistration renumberOffline("renumber-sheet-offline", [](QWidget* host) -> QWidget* {
    return openRenumber(host, false, std::nullopt);
});

// Two invoices of the same amount for one job: the first was sent and can be opened, the second
// has no sent date and is marked as not openable.
static qw::gallery::GalleryShotRegistration duplicateTwo("duplicate-job-sheet", [](QWidget* host) -> QWidget* {
    qw::showDuplicateJobDialog(
        host,
        {duplicate("d1", "INV-2026-0139", 312.40, "2026-03-13T15:10:00.000Z", "2026-03-13T15:30:00.000Z", true),
         duplicate("d2", "INV-2026-0141", 312.40, "2026-03-14T07:55:00.000Z", "", false)},
        QStringLiteral("Rekey rear door and garage"), QStringLiteral("Hartley & Sons Property"));
    return host;
});

// Here all three can be opened, one amount differs, and the client name is left empty, so the
// sheet is also seen without it.
static qw::gallery::GalleryShotRegistration duplicateThree("duplicate-job-sheet-three", [](QWidget* host) -> QWidget* {
    qw::showDuplicateJobDialog(
        host,
        {duplicate("d1", "INV-2026-0120", 85.00, "2026-03-10T10:00:00.000Z", "2026-03-10T12:00:00.000Z", true),
         duplicate("d2", "INV-2026-0127", 85.00, "2026-03-11T09:12:00.000Z", "", true),
         duplicate("d3", "INV-2026-0131", 92.50, "2026-03-12T16:45:00.000Z", "", true)},
        QStringLiteral("Car key programming"), QString());
    return host;
});

}  // namespace
