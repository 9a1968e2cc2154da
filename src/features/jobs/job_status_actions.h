#pragma once
// The status action area at the foot of the job detail screen: the collect
// part (a detached-payment notice over the collect button) above one row of
// status buttons. The collect button and the notice are supplied by the
// payments screens through factories; without them that part stays empty.
#include "core/job.h"
#include "data/tables/job_payments_table.h"
#include "ui/app_button.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class JobRepo;

// One status button: label key, look and the status it asks for.
struct StatusActionButton {
    QString labelKey;
    ButtonVariant variant;
    QString icon;
    QString target;
    bool operator==(const StatusActionButton&) const = default;
};
// The status buttons of a job, in order: none for a refunded job or an unknown
// status; a cancelled job only goes back to pending.
QList<StatusActionButton> statusActionButtons(const Job& job);

// A card payment detached from the job that the provider may still hold.
struct HeldDetachedPayment {
    JobPaymentsTableData payment;
    std::optional<double> amount;  // as looked up; else the row's own
    QString timeText;
    bool unverified = false;
    bool found = false;
};

// What the collect-payment button is given.
struct CollectButtonArgs {
    QString jobId;
    Json jobMap;  // Job::toMap, or an empty map while no job is loaded
    double price = 0;
    QString status;
    JobRepo* repo = nullptr;
    std::function<void()> reload;
    bool busy = false;
    std::function<void()> reattach;  // only while a detached payment is held
};
// What the detached-payment notice is given.
struct DetachedNoticeArgs {
    QString amountText;
    QString timeText;
    bool unverified = false;
    bool found = false;
    std::function<void()> notReceived;  // only while no detached action runs
};

struct StatusActionsParts {
    std::function<QWidget*(const CollectButtonArgs&, QWidget* parent)> collectButton;
    std::function<QWidget*(const DetachedNoticeArgs&, QWidget* parent)> detachedNotice;
};

struct StatusActionsInput {
    std::optional<Job> job;
    std::optional<HeldDetachedPayment> detached;
    bool detachedBusy = false;
    JobRepo* repo = nullptr;
    std::function<void(const QString& target)> changeStatus;
    std::function<void()> reload;
    std::function<void()> reattach;
    std::function<void()> markNotReceived;
};

// The area for the job as shown; an empty widget for a refunded job.
QWidget* buildStatusActions(const StatusActionsInput& input, const StatusActionsParts& parts, QWidget* parent);

}  // namespace qw
