#include "features/intents/snippet_actions.h"

#include "core/json.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/todos/todo_repo.h"
#include "sync/offline_queue.h"
#include "sync/sql_call.h"

#include <QSet>
#include <stdexcept>

namespace qw {

namespace {

const QString kSnippetTag = QStringLiteral("[SnippetActions] ");

// Columns the actions may write, per table: only these names reach SQL text.
const QSet<QString>& writableColumns(const QString& table) {
    static const QSet<QString> invoices = {QStringLiteral("status"), QStringLiteral("sent_date"),
                                           QStringLiteral("paid_date")};
    // A table other than invoices gets this empty set, so no column name passes for it.
    static const QSet<QString> none;
    if (table == QLatin1String("invoices")) return invoices;
    return none;
}

// A required text field of an action; none when absent, empty or not text.
std::optional<QString> textField(const QVariantMap& action, const char* key) {
    const QVariant v = action.value(QString::fromLatin1(key));
    // A number counts as absent even though QVariant could convert it to text. Blank text is
    // refused too, but accepted text is returned with its outer spaces kept.
    if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::QString) return std::nullopt;
    const QString s = v.toString();
    if (s.trimmed().isEmpty()) return std::nullopt;
    return s;
}

}  // namespace

// Only the comparison ignores case: "Paid" passes, but a caller that stores the word has to lower
// it itself, as runOne does.
bool isSnippetInvoiceStatus(const QString& status) {
    static const QSet<QString> allowed = {QStringLiteral("draft"),     QStringLiteral("sent"),
                                          QStringLiteral("paid"),      QStringLiteral("overdue"),
                                          QStringLiteral("cancelled"), QStringLiteral("refunded")};
    return allowed.contains(status.toLower());
}

SnippetActionWriter::SnippetActionWriter() : SnippetActionWriter(Deps{}) {}

// repo_ is built from the member deps_, since the parameter has been moved from by then. Members
// are initialised in declaration order, so deps_ has to stay declared before repo_.
SnippetActionWriter::SnippetActionWriter(Deps deps) : deps_(std::move(deps)), repo_(deps_.repo) {}

QString SnippetActionWriter::now() const { return deps_.nowIso ? deps_.nowIso() : nowUtcIso(); }

JobRepo& SnippetActionWriter::jobs() const { return deps_.jobs ? *deps_.jobs : JobRepo::instance(); }

InvoiceRepo& SnippetActionWriter::invoices() const {
    return deps_.invoices ? *deps_.invoices : InvoiceRepo::instance();
}

// The id is taken by value, as in the other coroutines here, because a reference to the caller's
// argument could dangle once the coroutine is suspended.
QCoro::Task<std::optional<QString>> SnippetActionWriter::jobStatus(QString jobId) {
    auto task = jobs().getJob(std::move(jobId));
    const std::optional<Job> job = co_await std::move(task);
    if (!job) co_return std::nullopt;
    const QString status = job->status;
    co_return status;
}

QCoro::Task<std::optional<QString>> SnippetActionWriter::invoiceStatus(QString invoiceId) {
    auto task = invoices().getInvoice(std::move(invoiceId));
    const std::optional<Invoice> invoice = co_await std::move(task);
    if (!invoice) co_return std::nullopt;
    const QString status = invoice->status;
    co_return status;
}

TodoRepo& SnippetActionWriter::todos() const { return deps_.todos ? *deps_.todos : TodoRepo::instance(); }

QCoro::Task<bool> SnippetActionWriter::todoExists(QString todoId) {
    auto task = todos().getTodo(std::move(todoId));
    const std::optional<Todo> todo = co_await std::move(task);
    co_return todo.has_value();
}

QCoro::Task<void> SnippetActionWriter::changeJobStatus(QString jobId, QString status) {
    // The repository moves the stock with the status and writes the history entry.
    auto change = jobs().changeStatus(std::move(jobId), std::move(status));
    co_await std::move(change);
}

// Checks the columns, reads the current status, writes, and then adds a history entry if the
// status moved. The old status has to be read before the write, because the entry holds both the
// old and the new one.
QCoro::Task<void> SnippetActionWriter::updateInvoice(QString invoiceId, Json changes) {
    const QSet<QString>& allowed = writableColumns(QStringLiteral("invoices"));
    // One unlisted key refuses the whole change: "status" together with "notes" throws before
    // anything is read or written.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (!allowed.contains(QString::fromStdString(it.key())))
            throw std::invalid_argument("column not writable here: " + it.key());
    auto reading = invoiceStatus(invoiceId);
    const std::optional<QString> current = co_await std::move(reading);
    if (!current) throw std::runtime_error(("invoice not found: " + invoiceId).toStdString());
    // Copied out now because `changes` is moved into the repository call below and cannot be read
    // after that.
    const std::optional<QString> status =
        changes.contains("status") && changes["status"].is_string()
            ? std::optional<QString>(QString::fromStdString(changes["status"].get<std::string>()))
            : std::nullopt;
    // The repository's road: closed documents refused, the snapshot, the
    // base copy, the backend or the queue.
    auto writing = invoices().updateInvoice(invoiceId, std::move(changes));
    co_await std::move(writing);
    // A change without a status, or one that differs only in case such as "Sent" to "sent", gets
    // no history entry.
    if (!status || status->toLower() == current->toLower()) co_return;
    auto history = invoices().addHistory(invoiceId, QStringLiteral("status_change"), std::nullopt, *current, *status);
    co_await std::move(history);
}

QCoro::Task<void> SnippetActionWriter::toggleTodoComplete(QString todoId) {
    if (!repo_.currentUserId()) throw std::runtime_error("Not authenticated");
    // The id is copied here because the error text and the toggle still need it; only the last use
    // moves it.
    auto reading = todoExists(todoId);
    if (!co_await std::move(reading)) throw std::runtime_error(("todo not found: " + todoId).toStdString());
    // The repository's road: the base copy, the backend or the queue.
    auto writing = todos().toggleComplete(std::move(todoId));
    co_await std::move(writing);
}

namespace {

SnippetActionResult result(const QString& action, SnippetActionOutcome outcome, QString code = {},
                           QString message = {}) {
    return SnippetActionResult{action, outcome, std::move(code), std::move(message)};
}

// The status with the date column that goes with it ("sent", "paid").
QCoro::Task<void> writeInvoiceStatus(SnippetActionWriter& w, QString invoiceId, QString status) {
    Json changes = Json::object();
    changes["status"] = status.toStdString();
    if (status == QLatin1String("sent"))
        changes["sent_date"] = w.now().toStdString();
    else if (status == QLatin1String("paid"))
        changes["paid_date"] = w.now().toStdString();
    auto writing = w.updateInvoice(std::move(invoiceId), std::move(changes));
    co_await std::move(writing);
}

QCoro::Task<SnippetActionResult> runOne(QVariantMap action, SnippetActionWriter& w) {
    const QString name = action.value(QStringLiteral("action")).toString();
    // Refers to `name`, which lives in the same coroutine frame and so stays valid across the
    // awaits below.
    auto missing = [&](const char* field) {
        return result(name, SnippetActionOutcome::skipped, QStringLiteral("INVALID_ARGS"),
                      QString::fromLatin1(field) + QStringLiteral(" is required"));
    };

    if (name == QLatin1String("mark_job_complete")) {
        const auto jobId = textField(action, "jobId");
        if (!jobId) co_return missing("jobId");
        auto reading = w.jobStatus(*jobId);
        const std::optional<QString> status = co_await std::move(reading);
        if (!status) throw std::runtime_error(("job not found: " + *jobId).toStdString());
        // Running the action again on a finished job ends here without a write. The comparison is
        // case sensitive, unlike the invoice check further down.
        if (*status == QLatin1String("DONE")) co_return result(name, SnippetActionOutcome::unchanged);
        // A job not started yet starts first (taking its stock), as finishing it by hand would.
        if (*status == QLatin1String("PENDING")) {
            // A pending job goes through two changes, ACTIVE and then DONE. If the first one
            // throws, the second is not tried and the action counts as failed.
            auto starting = w.changeJobStatus(*jobId, QStringLiteral("ACTIVE"));
            co_await std::move(starting);
        }
        auto writing = w.changeJobStatus(*jobId, QStringLiteral("DONE"));
        co_await std::move(writing);
        co_return result(name, SnippetActionOutcome::applied);
    }
    if (name == QLatin1String("send_invoice")) {
        const auto invoiceId = textField(action, "invoiceId");
        if (!invoiceId) co_return missing("invoiceId");
        auto reading = w.invoiceStatus(*invoiceId);
        const std::optional<QString> status = co_await std::move(reading);
        if (!status) throw std::runtime_error(("invoice not found: " + *invoiceId).toStdString());
        // Stopping here keeps the stored sent_date, which another write would replace with the
        // current time.
        if (status->toLower() == QLatin1String("sent")) co_return result(name, SnippetActionOutcome::unchanged);
        auto writing = writeInvoiceStatus(w, *invoiceId, QStringLiteral("sent"));
        co_await std::move(writing);
        co_return result(name, SnippetActionOutcome::applied);
    }
    if (name == QLatin1String("set_job_status")) {
        const auto jobId = textField(action, "jobId");
        if (!jobId) co_return missing("jobId");
        const auto status = textField(action, "status");
        if (!status) co_return missing("status");
        // The repository refuses a missing job and a move it does not allow (the same
        // status again included), so nothing is written twice.
        auto writing = w.changeJobStatus(*jobId, *status);
        co_await std::move(writing);
        co_return result(name, SnippetActionOutcome::applied);
    }
    if (name == QLatin1String("set_invoice_status")) {
        const auto invoiceId = textField(action, "invoiceId");
        if (!invoiceId) co_return missing("invoiceId");
        const auto status = textField(action, "status");
        if (!status) co_return missing("status");
        // Lowered once, so the check, the date choice in writeInvoiceStatus and the stored word
        // agree: "Paid" is stored as "paid" together with a paid_date.
        const QString lower = status->toLower();
        if (!isSnippetInvoiceStatus(lower))
            co_return result(name, SnippetActionOutcome::skipped, QStringLiteral("INVALID_ARGS"),
                             QStringLiteral("unsupported invoice status: ") + *status);
        auto writing = writeInvoiceStatus(w, *invoiceId, lower);
        co_await std::move(writing);
        co_return result(name, SnippetActionOutcome::applied);
    }
    if (name == QLatin1String("toggle_todo_complete")) {
        const auto todoId = textField(action, "todoId");
        if (!todoId) co_return missing("todoId");
        auto reading = w.todoExists(*todoId);
        const bool exists = co_await std::move(reading);
        if (!exists) throw std::runtime_error(("todo not found: " + *todoId).toStdString());
        auto writing = w.toggleTodoComplete(*todoId);
        co_await std::move(writing);
        co_return result(name, SnippetActionOutcome::applied);
    }
    // An action without a name ends up here too, since its name reads as empty text.
    co_return result(name, SnippetActionOutcome::skipped, QStringLiteral("handlerNotFound"),
                     QStringLiteral("No handler registered for intent: ") + name);
}

}  // namespace

// Each action is awaited before the next starts, so the results keep the order of the actions. The
// writer is held by reference and has to live until the task is done.
QCoro::Task<QList<SnippetActionResult>> runSnippetActions(QList<QVariantMap> actions, SnippetActionWriter& writer) {
    QList<SnippetActionResult> results;
    for (const QVariantMap& action : actions) {
        // Read outside the try block because the handler needs the name for its result.
        const QString name = action.value(QStringLiteral("action")).toString();
        SnippetActionResult r;
        try {
            auto task = runOne(action, writer);
            r = co_await std::move(task);
        } catch (...) {
            r = result(name, SnippetActionOutcome::failed, QStringLiteral("execution_error"),
                       errorText(std::current_exception()));
        }
        if (r.outcome == SnippetActionOutcome::skipped || r.outcome == SnippetActionOutcome::failed)
            debugLog(kSnippetTag + name + QStringLiteral(": ") + r.code + QStringLiteral(" ") + r.message);
        results.push_back(r);
    }
    co_return results;
}

}  // namespace qw
