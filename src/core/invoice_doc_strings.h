#pragma once
// Document texts (PDFs, e-mails) in a language that may differ from the
// screens', with an English fallback; and the job-title translator.
#include <QHash>
#include <QString>
#include <functional>

namespace qw {

class InvoiceDocStrings {
public:
    using TextMap = QHash<QString, QString>;

    // The document language's texts first, the English texts second.
    InvoiceDocStrings(TextMap language, TextMap english)
        : language_(std::move(language)), english_(std::move(english)) {}

    // Text entries of one section of a language's translation file, cached
    // process-wide under "<code>/<section>". A file or section that cannot be
    // read gives an empty map, which is cached too.
    static TextMap load(const QString& code, const QString& section = QStringLiteral("invoice_doc"));
    // The pair for a document language (normalised onto the supported list).
    static InvoiceDocStrings forLanguage(const QString& code, const QString& section = QStringLiteral("invoice_doc"));
    static void clearCache();

    // The language's text, else the English text, else the key itself.
    QString call(const QString& key) const;
    QString operator()(const QString& key) const { return call(key); }

    const TextMap& languageTexts() const { return language_; }
    const TextMap& englishTexts() const { return english_; }

private:
    TextMap language_;
    TextMap english_;
};

using JobTitleTranslator = std::function<QString(const QString& storedTitle)>;

// From the "jobs" sections of the current language and of English: a stored
// title "jobs.<entry>" or "<entry>" becomes the entry's text, else stays as stored.
JobTitleTranslator makeJobTitleTranslator(InvoiceDocStrings::TextMap current, InvoiceDocStrings::TextMap english);
JobTitleTranslator jobTitleTranslator(const QString& language);

}  // namespace qw
