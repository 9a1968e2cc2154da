#pragma once
// Quick actions left by the desktop's shortcut snippets (mark a job done,
// send an invoice, tick a task ...), applied in order through the job,
// invoice and todo records of the signed-in user. One failing action never
// stops the next one; each gets an outcome with the intent error codes.
#include "core/json_fwd.h"
#include "features/records/feature_repo.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace qw {

class JobRepo;
class InvoiceRepo;
class TodoRepo;

enum class SnippetActionOutcome {
    applied,    // a record was written
    unchanged,  // the record was already in the asked state
    skipped,    // unknown action or missing fields: nothing was tried
    failed,     // the record is missing or the write was refused
};

struct SnippetActionResult {
    QString action;
    SnippetActionOutcome outcome = SnippetActionOutcome::skipped;
    // Empty unless skipped or failed: "handlerNotFound" (unknown action),
    // "INVALID_ARGS" (a required field is missing or not text),
    // "execution_error" (missing record, refused status, failed write).
    QString code;
    QString message;
};

// The reads and writes the actions need. Jobs change status through the job
// repository (stock, history and the backend or the queue), documents through
// the invoice repository (status moves with their history entry), todos
// through the todo repository (the backend, or the queue with the base copy).
class SnippetActionWriter {
public:
    struct Deps {
        FeatureRepo::Deps repo;           // database, signed-in user
        JobRepo* jobs = nullptr;          // JobRepo::instance() when unset
        InvoiceRepo* invoices = nullptr;  // InvoiceRepo::instance() when unset
        TodoRepo* todos = nullptr;        // TodoRepo::instance() when unset
        // UTC ISO-8601 "now"; the clock when unset.
        std::function<QString()> nowIso;
    };

    SnippetActionWriter();
    explicit SnippetActionWriter(Deps deps);
    virtual ~SnippetActionWriter() = default;

    // None when the record is missing, deleted or another user's.
    virtual QCoro::Task<std::optional<QString>> jobStatus(QString jobId);
    virtual QCoro::Task<std::optional<QString>> invoiceStatus(QString invoiceId);
    virtual QCoro::Task<bool> todoExists(QString todoId);
    // JobRepo::changeStatus: throws for a missing job and for a move the job does not allow.
    virtual QCoro::Task<void> changeJobStatus(QString jobId, QString status);
    // `changes` holds only invoice columns chosen by the caller; written
    // through the invoice repository, a status move with its history entry.
    virtual QCoro::Task<void> updateInvoice(QString invoiceId, Json changes);
    virtual QCoro::Task<void> toggleTodoComplete(QString todoId);

    QString now() const;

private:
    JobRepo& jobs() const;
    InvoiceRepo& invoices() const;
    TodoRepo& todos() const;

    Deps deps_;
    FeatureRepo repo_;
};

// Statuses a "set_invoice_status" action may set (compared in lower case).
bool isSnippetInvoiceStatus(const QString& status);

// Runs every action in order; never throws.
QCoro::Task<QList<SnippetActionResult>> runSnippetActions(QList<QVariantMap> actions, SnippetActionWriter& writer);

}  // namespace qw
