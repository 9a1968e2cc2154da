#pragma once
// What the job detail reaches of the modules above jobs: the job's invoice, its quote, the
// invoice's e-mail and the collect button. The wiring fills them at start.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "features/jobs/job_delete.h"
#include "features/jobs/job_repo.h"
#include "features/jobs/job_status_actions.h"
#include "features/records/client.h"
#include "features/records/invoice.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

struct JobDetailHooks {
    // The job's invoice, live; unset, the job has none.
    std::function<ListStream<Invoice>(const JobRepo& repo, QString jobId)> watchJobInvoice;
    // The quote map of a job's map with the client's texts, when the job has a client.
    std::function<QCoro::Task<Json>(Json job, InvoiceSettings settings, std::optional<Client> client, FeatureRepo repo)>
        buildQuote;
    // The quote's line-style question: the map, a changed copy, or none when dismissed. Unset: the
    // map as it is.
    std::function<QCoro::Task<std::optional<Json>>(QWidget* context, Json quote)> chooseQuoteLineStyle;
    // E-mails the invoice and offers to mark it sent; true only when it was marked sent.
    std::function<QCoro::Task<bool>(QPointer<QWidget> screen, QString invoiceId, JobRepo repo, QString address,
                                    JobActionDeps deps)>
        emailInvoice;
    // Hands the quote to the e-mail program addressed to the client; unset, there is no hand-off.
    std::function<QCoro::Task<bool>(QString clientName, QString language, Json quote, QString clientEmail)> sendQuote;
    // The collect button of the status card, made once and then given new inputs: `current` is
    // the one made before, or null. Unset or null: the card has no collect button.
    std::function<QWidget*(QWidget* current, const CollectButtonArgs& args, JobRepo jobs, QWidget* screen,
                           QWidget* parent)>
        collectButton;
};

void setJobDetailHooks(JobDetailHooks hooks);
const JobDetailHooks& jobDetailHooks();

}  // namespace qw
