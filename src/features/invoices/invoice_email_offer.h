#pragma once
#include "features/jobs/job_delete.h"
#include "features/jobs/job_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace qw {

// E-mails the invoice to the address; when it went out and the invoice is still a draft,
// asks whether to mark it sent (through deps.confirm when given). True only when it was
// marked sent.
QCoro::Task<bool> emailDocumentOfferMarkSent(QPointer<QWidget> screen, QString invoiceId, JobRepo repo, QString address,
                                             JobActionDeps deps = {});

}  // namespace qw
