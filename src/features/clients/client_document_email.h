#pragma once
// E-mailing a client one of its documents from the client detail. The chooser, the e-mail
// hand-off and the quote built from a job belong to the documents' module above clients; the
// detail reaches them through this.
#include "features/records/client.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

class AppRouter;

// The chooser's result for a sent invoice.
struct EmailedDocument {
    QString documentId;
    QString status;  // "" when none
    bool operator==(const EmailedDocument&) const = default;
};

struct ClientDocumentEmail {
    // Whether a document can be sent at all (the e-mail hand-off and the quote builder are
    // there); when not, the e-mail program opens addressed to the client instead.
    std::function<bool()> ready;
    // Pushes the chooser of the client's invoices (or, for a quote, of its jobs) on the router;
    // completes with the e-mailed invoice, or none (back, or a quote sent).
    std::function<QCoro::Task<std::optional<EmailedDocument>>(AppRouter& router, Client client, bool isQuote)> choose;
    // Marks the e-mailed draft as sent.
    std::function<QCoro::Task<bool>(QString invoiceId)> markSent;

    // The one the program sets at start, for details whose Deps leave theirs unset.
    static ClientDocumentEmail& shared();
};

}  // namespace qw
