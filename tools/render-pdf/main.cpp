// quillworth-render-pdf --document doc.json [--settings s.json] [--payments p.json]
//                       [--for-export] [--date-format PATTERN] --out file.pdf
// Renders a document map (the invoices columns by name) to PDF through the
// same entry the program uses, over a temporary database holding the given
// payment rows (job_payments columns by name) and a temporary PDF cache.
// Exit codes: 0 written, 1 rendering or writing failed, 2 bad arguments or input.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "data/app_database.h"
#include "data/tables/job_payments_table.h"
#include "features/documents/invoice_pdf.h"
#include "features/documents/local_pdf_cache.h"
#include "support/await_task.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdio>
#include <stdexcept>

namespace {

using namespace qw;

// An unreadable file and one that does not parse both end as invalid_argument with the path in the
// message, which main turns into exit code 2. An empty file counts as not being JSON.
Json readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::invalid_argument("cannot read " + path.toStdString());
    const QByteArray bytes = f.readAll();
    try {
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception& e) {
        throw std::invalid_argument(path.toStdString() + " is not JSON: " + e.what());
    }
}

// The order of the tests matters: is_number() is true for integers too, so the integer test comes
// first and 5 is bound as an integer, while 5.5 is bound as a double. true becomes 1 and false 0.
// A nested list or object has no column form and is refused.
SqlValue sqlValueOf(const Json& v) {
    if (v.is_null()) return SqlValue();
    if (v.is_boolean()) return SqlValue(qint64(v.get<bool>() ? 1 : 0));
    if (v.is_number_integer()) return SqlValue(qint64(v.get<long long>()));
    if (v.is_number()) return SqlValue(v.get<double>());
    if (v.is_string()) return SqlValue(QString::fromStdString(v.get<std::string>()));
    throw std::invalid_argument("a payment value that is neither text, number nor null");
}

// Each row's keys must be columns of job_payments; values are bound, never spliced.
void insertPayments(AppDatabase& db, const Json& rows) {
    if (!rows.is_array()) throw std::invalid_argument("the payments file must hold a list of rows");
    // The names come from the table's own schema, so a column added there is accepted here without
    // a change.
    const QStringList columns = JobPaymentsTableSchema::spec().columnNames;
    for (const Json& row : rows) {
        if (!row.is_object()) throw std::invalid_argument("a payment row that is not an object");
        // The three lists grow together, so the nth mark stands for the nth name and takes the nth
        // value. They start anew with each row because rows may have different keys; a column that
        // a row leaves out is not named in its INSERT.
        QStringList names, marks;
        SqlParams params;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            // A column name cannot be bound and goes into the SQL text itself, so only names from
            // the schema get past this point.
            if (!columns.contains(name))
                throw std::invalid_argument("job_payments has no column " + name.toStdString());
            names << name;
            marks << QStringLiteral("?");
            params.push_back(sqlValueOf(it.value()));
        }
        // Rows go in one by one. When a later row is refused the earlier ones are already stored,
        // but the run then ends and the scratch database goes with it.
        db.executeBlocking(QStringLiteral("INSERT INTO job_payments (") + names.join(QStringLiteral(", ")) +
                               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                           params);
    }
}

}  // namespace

// The two try blocks separate the exit codes: whatever fails while the input files are read and
// the payments stored gives 2, whatever fails from rendering on gives 1.
int main(int argc, char** argv) {
    // Fonts need the GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform plugin while this object is built, so the variable has to be set
    // before it. A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a document to PDF."));
    parser.addHelpOption();
    const QCommandLineOption document(QStringLiteral("document"), QStringLiteral("The document map."),
                                      QStringLiteral("doc.json"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("The document settings."),
                                      QStringLiteral("s.json"));
    const QCommandLineOption payments(QStringLiteral("payments"), QStringLiteral("Payment rows."),
                                      QStringLiteral("p.json"));
    const QCommandLineOption forExport(QStringLiteral("for-export"),
                                       QStringLiteral("The archive copy: the status frozen at issue."));
    const QCommandLineOption dateFormat(QStringLiteral("date-format"),
                                        QStringLiteral("The date pattern (default dd/MM/yyyy)."),
                                        QStringLiteral("pattern"), QStringLiteral("dd/MM/yyyy"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The PDF to write."),
                                 QStringLiteral("file.pdf"));
    parser.addOptions({document, settings, payments, forExport, dateFormat, out});
    parser.process(app);
    // QCommandLineParser has no notion of a required option, so the two that cannot be left out
    // are tested by hand.
    if (!parser.isSet(document) || !parser.isSet(out)) {
        std::fprintf(stderr, "quillworth-render-pdf: --document and --out are needed\n");
        return 2;
    }

    // Declared before the database and the cache, which keep their files in it: locals are
    // destroyed in reverse order, so both are gone when the folder is removed.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "quillworth-render-pdf: no temporary folder\n");
        return 1;
    }
    Json doc;
    // Keeps its default values when no settings file is given.
    InvoiceSettings s;
    AppDatabase db(AppDatabaseOptions{scratch.path() + QStringLiteral("/db")});
    try {
        doc = readJson(parser.value(document));
        if (!doc.is_object()) throw std::invalid_argument("the document must be a JSON object");
        if (parser.isSet(settings)) {
            const Json js = readJson(parser.value(settings));
            if (!js.is_object()) throw std::invalid_argument("the settings must be a JSON object");
            s = InvoiceSettings::fromJson(js);
        }
        // The rows must be stored before the rendering starts, since payments reach it only
        // through the database in its context.
        if (parser.isSet(payments)) insertPayments(db, readJson(parser.value(payments)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillworth-render-pdf: %s\n", e.what());
        return 2;
    }

    // The cache starts empty in the scratch folder, so a PDF from an earlier run cannot be handed
    // back in place of a new one.
    LocalPdfCache cache(scratch.path() + QStringLiteral("/pdfs"), [] { return std::optional<QString>(); });
    InvoicePdfContext context;
    context.cache = &cache;
    context.database = &db;
    // A settings file without a language, or no settings file at all, gives English.
    context.currentLanguage = s.invoiceLanguage.isEmpty() ? QStringLiteral("en") : s.invoiceLanguage;
    context.dateFormat = parser.value(dateFormat);
    try {
        // Blocks until the rendering task is done; an exception from it comes out here and leads
        // to exit code 1.
        const QByteArray pdf = test::await(InvoicePdf::buildDocument(doc, s, parser.isSet(forExport), context));
        QSaveFile file(parser.value(out));
        // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed
        // or short write leaves an existing output file as it was. The tests run left to right,
        // and commit() is reached only after all bytes have been accepted.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            throw std::runtime_error("cannot write " + parser.value(out).toStdString() + ": " +
                                     file.errorString().toStdString());
        // The copy the rendering left for the cache is written before the scratch folder goes.
        QCoreApplication::processEvents();
        // The event pass before this lets queued work reach the pool, the wait lets the workers
        // finish, and the pass after it handles what they posted back to this thread.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillworth-render-pdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
