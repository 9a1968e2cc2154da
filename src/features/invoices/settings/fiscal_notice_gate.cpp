/*
 * Lays out the child either bare or inside a NoticeBanner, whose button stores the flag
 * fiscal_notice_acked through SettingsService and then calls the owner back.
 */
#include "features/invoices/settings/fiscal_notice_gate.h"

#include "core/async.h"
#include "settings/settings_service.h"
#include "ui/notice_banner.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qw {

FiscalNoticeGate::FiscalNoticeGate(QWidget* child, std::function<void()> onAcknowledged, bool shown, QWidget* parent)
    : QWidget(parent), child_(child), onAcknowledged_(std::move(onAcknowledged)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Without the notice the child is laid out directly and banner_ stays null.
    if (!shown) {
        v->addWidget(child);
        return;
    }
    QPointer<FiscalNoticeGate> self(this);
    banner_ = new NoticeBanner(
        child, QStringLiteral("invoices.fiscal_notice_title"), QStringLiteral("invoices.fiscal_notice_body"),
        QStringLiteral("invoices.fiscal_notice_ack"),
        SettingsService::instance().noticeFlag(QStringLiteral("fiscal_notice_acked")),
        [self]() -> QCoro::Task<void> {
            // The task can start after the gate has gone, so the pointer is tested before it is
            // used.
            if (!self) co_return;
            QCoro::Task<void> acknowledging = self->acknowledgeFiscalNotice();
            co_await std::move(acknowledging);
        },
        QStringLiteral("gavel"), this);
    v->addWidget(banner_);
}

QCoro::Task<void> FiscalNoticeGate::acknowledgeFiscalNotice() {
    const LifeGuard alive(this);
    co_await SettingsService::instance().acknowledgeNotice(QStringLiteral("fiscal_notice_acked"));
    // The gate may be destroyed during the wait; the owner is then not called, and neither is it
    // when storing throws.
    if (alive && onAcknowledged_) onAcknowledged_();
}

}  // namespace qw
