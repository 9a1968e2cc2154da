// Shots of the job status looks (label, icon and colour of each status) and
// of the status action area of the job detail screen in each state. The
// collect button and the detached-payment notice belong to the payments
// screens; the shots fill their slots with plain stand-ins.
#include "gallery_shots.h"

#include "core/money.h"
#include "features/jobs/job_status_actions.h"
#include "features/records/job_status.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;

using gallery::caption;
using gallery::page;

// An icon and label in the status colour, as the job screens show a status.
QWidget* statusChip(const QString& status, QWidget* parent) {
    auto* chip = new QWidget(parent);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QColor color = jobStatusColor(status);
    auto* icon = new QLabel(chip);
    // The icon is rendered for the chip's device pixel ratio, so its 20 px stay sharp on a
    // high-density screen. Icon and label use the same looked-up colour and so cannot drift apart.
    icon->setPixmap(AppIcons::pixmap(jobStatusIcon(status), 20, color, chip->devicePixelRatioF()));
    auto* label = new QLabel(jobStatusLabel(status), chip);
    applyTextStyle(label, AppTextStyles::bodyMediumStrong().withColor(color));
    h->addWidget(icon);
    h->addWidget(label);
    // Takes up the spare width, so icon and text stay together at the left when the grid column is
    // wider than the chip.
    h->addStretch(1);
    return chip;
}

// The lambda runs when the gallery asks for the shot, once per theme in a --shots run, so the
// status colours are looked up under the theme then in force. The page returned is not the gallery
// window, and main deletes it after saving.
static gallery::GalleryShotRegistration looks(QStringLiteral("job-status-looks"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 200));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(6);
    // The spellings differ in letter case, and each one goes unchanged to both the caption and the
    // chip. The picture therefore pairs the raw stored text with the look that the status
    // functions give it.
    const char* statuses[] = {"PENDING", "Active", "done", "CANCEL", "ON_HOLD"};
    int row = 0;
    for (const char* s : statuses) {
        grid->addWidget(caption(QStringLiteral("stored \"%1\"").arg(QLatin1String(s)), w), row, 0);
        grid->addWidget(statusChip(QString::fromLatin1(s), w), row, 1);
        ++row;
    }
    // After the loop row is 5, the first row without content. Giving that row the stretch pushes
    // the five filled rows to the top.
    grid->setRowStretch(row, 1);
    w->show();
    return w;
});

// Stand-ins for the payments screens' pieces.
StatusActionsParts standInParts() {
    StatusActionsParts parts;
    // The reattach flag switches wording, variant and icon together. Without it the label carries
    // the price, so a job priced at 120 reads "Collect " followed by what formatMoney makes of
    // 120; with it the price is left out.
    parts.collectButton = [](const CollectButtonArgs& args, QWidget* parent) -> QWidget* {
        const QString label =
            args.reattach ? QStringLiteral("Reattach payment") : QStringLiteral("Collect ") + formatMoney(args.price);
        auto* b = new AppButton(
            label, [] {}, args.reattach ? ButtonVariant::success : ButtonVariant::secondary, ButtonSize::medium,
            parent);
        b->setIcon(args.reattach ? QStringLiteral("sync") : QStringLiteral("point_of_sale"));
        b->setFullWidth(true);
        return b;
    };
    // The last placeholder is empty unless notReceived is set, so the separator dot before "Not
    // received?" disappears along with the words. The three texts go in through one arg call,
    // which replaces them in a single pass: a percent sign inside an amount or time is not taken
    // for a placeholder.
    parts.detachedNotice = [](const DetachedNoticeArgs& args, QWidget* parent) -> QWidget* {
        auto* box = new QLabel(
            QStringLiteral("Detached card payment of %1 · %2%3")
                .arg(args.amountText, args.timeText, args.notReceived ? QStringLiteral(" · Not received?") : QString()),
            parent);
        box->setWordWrap(true);
        box->setContentsMargins(12, 10, 12, 10);
        // The border colour is written into the style sheet as a fixed value when the box is
        // built. A later theme change does not reach it; the shot gets the right colour because it
        // is built again for each theme.
        box->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; }")
                               .arg(Palette::warning.current().name()));
        applyTextStyle(box, AppTextStyles::bodySmall().withColor(AppColors::textPrimary()));
        return box;
    };
    return parts;
}

// A refund is recorded in refundedAt while the status stays as given, so a refunded job here is
// still a DONE job. That is what separates the two DONE samples below.
Job jobIn(const char* status, double price, bool refunded = false) {
    Job job;
    job.id = QStringLiteral("job-1");
    job.title = QStringLiteral("custom_Front door lock");
    job.status = QString::fromLatin1(status);
    job.price = price;
    if (refunded) job.refundedAt = Instant::utc(2025, 3, 5);
    return job;
}

static gallery::GalleryShotRegistration actions(QStringLiteral("job-status-actions"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 860));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 16, 24, 16);
    v->setSpacing(6);
    struct Sample {
        const char* caption;
        Job job;
        bool detached;
    };
    const Sample samples[] = {
        {"PENDING", jobIn("PENDING", 120), false},
        {"ACTIVE", jobIn("ACTIVE", 120), false},
        {"DONE", jobIn("DONE", 120), false},
        {"CANCEL: back to pending only, no collect button", jobIn("CANCEL", 120), false},
        {"refunded (DONE): nothing", jobIn("DONE", 120, true), false},
        {"ACTIVE with a detached card payment", jobIn("ACTIVE", 120), true},
    };
    for (const Sample& s : samples) {
        v->addWidget(caption(QString::fromLatin1(s.caption), w));
        StatusActionsInput input;
        input.job = s.job;
        // A callback that does nothing: the buttons can be drawn and pressed without changing a
        // job.
        input.changeStatus = [](const QString&) {};
        // Just the detached sample fills these fields; the others leave the payment and its two
        // callbacks at their defaults. The two amounts differ, 120 on the payment and 119.5 on the
        // held entry, so the picture shows which of them is printed.
        if (s.detached) {
            HeldDetachedPayment held;
            held.payment.amount = 120;
            held.amount = 119.5;
            held.timeText = QStringLiteral("05.03.25 14:20");
            held.unverified = true;
            input.detached = held;
            input.reattach = [] {};
            input.markNotReceived = [] {};
        }
        v->addWidget(buildStatusActions(input, standInParts(), w));
        v->addSpacing(10);
    }
    v->addStretch(1);
    w->show();
    return w;
});

}  // namespace
