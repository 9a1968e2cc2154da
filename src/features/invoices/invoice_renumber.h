#pragma once
// Settling a document number that the backend refused because another
// document of the user already holds it: the plan of the question, the next
// free number of a series, renumbering either document here and on the
// backend, and the immediate upload of the waiting document.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "features/records/document_numbering.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace qw {

class SyncEngine;

// What became of a renumbering; the order is part of the stored meaning.
enum class RenumberOutcome {
    olmadi,      // nothing was renumbered
    yenidenSor,  // the other document changed meanwhile: ask again
    gonderildi,  // renumbered, and this document's queued operations went up
    bekliyor,    // renumbered; the upload is still pending
};

struct RenumberResult {
    RenumberOutcome outcome = RenumberOutcome::olmadi;
    QString number;  // the new number (empty for olmadi / yenidenSor)
    bool operator==(const RenumberResult&) const = default;
};

// The question about one clashing document.
struct RenumberPlan {
    QString invoiceId;       // this device's document (its upload is stuck)
    QString clashingNumber;  // its current invoice_no
    QString proposedNumber;  // the next free number of its series at planning time
    Json thisSummary;        // document map of this document
    Json otherSummary;       // document map of the one that holds the number
    QString otherId;
    std::optional<QString> otherUpdatedAt;
    bool serverConfirmed = false;  // the other document and the number came from the backend
    QString jobId;                 // "" when the document has no job
};

}  // namespace qw
