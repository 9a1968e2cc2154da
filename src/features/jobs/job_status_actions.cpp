/*
 * Decides which status changes a job offers and builds the area that shows them.
 * statusActionButtons holds the choices as plain data; buildStatusActions turns them into buttons
 * and, for jobs neither cancelled nor refunded, puts the detached payment notice and the collect
 * button above them. Those two come from factories in parts and are left out when the factory is
 * unset or returns null. A tap on a status button hands its target status to the changeStatus
 * callback.
 */
#include "features/jobs/job_status_actions.h"

#include "core/money.h"
#include "core/translations.h"
#include "ui/app_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace {

constexpr int kGap = 12;  // between the notice, the collect button and the buttons

StatusActionButton button(const char* key, ButtonVariant variant, const char* icon, const char* target) {
    return {QString::fromLatin1(key), variant, QString::fromLatin1(icon), QString::fromLatin1(target)};
}

}  // namespace

// The status is matched without regard to case: "active" offers DONE first, then CANCEL. A
// refunded job or an unknown status gives an empty list, which callers must allow for before
// taking an entry.
QList<StatusActionButton> statusActionButtons(const Job& job) {
    using V = ButtonVariant;
    if (job.refundedAt) return {};
    const QString s = job.status.toUpper();
    if (s == QLatin1String("CANCEL"))
        return {button(QW_TR_KEY("jobs.revert_to_pending"), V::outline, "replay_rounded", "PENDING")};
    if (s == QLatin1String("PENDING"))
        return {button(QW_TR_KEY("jobs.start_job"), V::primary, "play_arrow_rounded", "ACTIVE"),
                button(QW_TR_KEY("jobs.cancel_job"), V::outline, "cancel_rounded", "CANCEL")};
    if (s == QLatin1String("ACTIVE"))
        return {button(QW_TR_KEY("jobs.complete_job"), V::primary, "check_circle_rounded", "DONE"),
                button(QW_TR_KEY("jobs.cancel_job"), V::outline, "cancel_rounded", "CANCEL")};
    if (s == QLatin1String("DONE"))
        return {button(QW_TR_KEY("jobs.reopen_job"), V::outline, "undo_rounded", "ACTIVE"),
                button(QW_TR_KEY("jobs.revert_to_pending"), V::outline, "replay_rounded", "PENDING")};
    return {};
}

QWidget* buildStatusActions(const StatusActionsInput& input, const StatusActionsParts& parts, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("statusActions"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    if (input.job && input.job->refundedAt) return area;

    auto makeButton = [&](const StatusActionButton& b) {
        // The click handler copies the callback and the target, because it outlives the list entry
        // that b refers to.
        auto* w = new AppButton(
            translate(b.labelKey),
            [change = input.changeStatus, target = b.target] {
                if (change) change(target);
            },
            b.variant, ButtonSize::medium, area);
        w->setIcon(b.icon);
        w->setObjectName(QStringLiteral("status-") + b.target);
        return w;
    };

    const QString status = input.job ? input.job->status.toUpper() : QString();
    if (status == QLatin1String("CANCEL")) {
        // first() needs a non-empty list, and it has one here: a cancelled job gets exactly one
        // entry, and refunded jobs have already returned.
        AppButton* revert = makeButton(statusActionButtons(*input.job).first());
        revert->setFullWidth(true);
        column->addWidget(revert);
        return area;
    }

    if (input.detached && parts.detachedNotice) {
        DetachedNoticeArgs notice;
        // The detached entry's own amount wins when it is set; with none set and a payment of 250,
        // the notice shows 250.
        notice.amountText = formatMoney(input.detached->amount.value_or(input.detached->payment.amount));
        notice.timeText = input.detached->timeText;
        notice.unverified = input.detached->unverified;
        notice.found = input.detached->found;
        // While busy the callback stays unset, so the notice is given no action to run.
        if (!input.detachedBusy) notice.notReceived = input.markNotReceived;
        if (QWidget* w = parts.detachedNotice(notice, area)) column->addWidget(w);
    }
    if (parts.collectButton) {
        CollectButtonArgs collect;
        collect.jobId = input.job ? input.job->id : QString();
        // Without a job the collect button is still built, from an empty id, an empty object,
        // price 0 and an empty status.
        collect.jobMap = input.job ? input.job->toMap() : Json::object();
        collect.price = input.job ? input.job->price : 0;
        collect.status = status;
        collect.repo = input.repo;
        collect.reload = input.reload;
        collect.busy = input.detachedBusy;
        if (input.detached) collect.reattach = input.reattach;
        if (QWidget* w = parts.collectButton(collect, area)) column->addWidget(w);
    }

    const QList<StatusActionButton> buttons = input.job ? statusActionButtons(*input.job) : QList<StatusActionButton>{};
    if (!buttons.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kGap);
        for (const StatusActionButton& b : buttons) {
            AppButton* w = makeButton(b);
            w->setFullWidth(true);  // an equal share of the row
            row->addWidget(w, 1);
        }
        column->addLayout(row);
    }
    // The stretch takes the spare height, keeping the parts together at the top.
    column->addStretch(1);
    return area;
}

}  // namespace qw
