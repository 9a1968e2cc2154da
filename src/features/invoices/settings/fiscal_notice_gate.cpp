#include "features/invoices/settings/fiscal_notice_gate.h"

#include "settings/settings_service.h"
#include "ui/notice_banner.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qw {

FiscalNoticeGate::FiscalNoticeGate(QWidget* child, std::function<void()> onAcknowledged, bool shown, QWidget* parent)
    : QWidget(parent), child_(child) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (!shown) {
        v->addWidget(child);
        return;
    }
    QPointer<FiscalNoticeGate> self(this);
    banner_ = new NoticeBanner(
        child, QStringLiteral("invoices.fiscal_notice_title"), QStringLiteral("invoices.fiscal_notice_body"),
        QStringLiteral("invoices.fiscal_notice_ack"),
        SettingsService::instance().noticeFlag(QStringLiteral("fiscal_notice_acked")),
        [self, onAcknowledged = std::move(onAcknowledged)]() -> QCoro::Task<void> {
            co_await SettingsService::instance().acknowledgeNotice(QStringLiteral("fiscal_notice_acked"));
            if (self && onAcknowledged) onAcknowledged();
        },
        QStringLiteral("gavel"), this);
    v->addWidget(banner_);
}

}  // namespace qw
