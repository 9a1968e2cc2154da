#pragma once
// The subject and body of a document e-mail in the document's language.
#include <QString>

namespace qw {

struct DocumentEmailText {
    QString body;
    QString subject;
};

// The greeting names the customer (the language's word for a customer when the name is
// blank); the subject is the document word, then " - " and the company when there is one,
// else " " and the number when there is one. A language without its own texts takes English.
DocumentEmailText documentEmailText(const QString& customerName, const QString& companyName,
                                    const QString& documentNumber, bool isQuote, const QString& language);

}  // namespace qw
