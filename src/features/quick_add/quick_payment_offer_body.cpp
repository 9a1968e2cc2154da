#include "features/quick_add/quick_payment_offer_body.h"

#include "core/async.h"
#include "core/log.h"
#include "data/app_database.h"
#include "features/payments/terminal/terminal_config.h"

#include <QTimer>
#include <QVBoxLayout>

namespace qw {

QuickPaymentOfferBody::QuickPaymentOfferBody(std::function<QWidget*(bool)> build,
                                             std::function<QCoro::Task<bool>()> ask, bool initial,
                                             AppDatabase* database, QWidget* parent)
    : QWidget(parent), build_(std::move(build)), ask_(std::move(ask)), canOffer_(initial) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    if (!ask_) return;
    // The question (and the job's activation behind it) waits for the first frame.
    QTimer::singleShot(0, this, [this] { askAgain(); });
    if (database)
        connect(database, &AppDatabase::tablesUpdated, this, [this](const QSet<QString>& tables) {
            if (tables.contains(QStringLiteral("payment_connections")) ||
                tables.contains(QStringLiteral("job_payments")))
                askAgain();
        });
    // A card terminal set up or removed in the settings changes the answer too.
    connect(&TerminalState::instance(), &TerminalState::revisionChanged, this, [this](int) { askAgain(); });
}

void QuickPaymentOfferBody::askAgain() {
    if (!ask_) return;
    const int ask = ++asks_;
    detach(
        [](QPointer<QuickPaymentOfferBody> self, int ask,
           std::function<QCoro::Task<bool>()> question) -> QCoro::Task<void> {
            bool answer = false;
            try {
                QCoro::Task<bool> asked = question();
                answer = co_await std::move(asked);
            } catch (...) {
                co_return;  // a failed question leaves the body as it is
            }
            // Only the latest question counts.
            if (self && ask == self->asks_) self->showAnswer(answer);
        }(this, ask, ask_),
        this, QStringLiteral("QuickPaymentOffer"));
}

void QuickPaymentOfferBody::showAnswer(bool canOffer) {
    if (canOffer == canOffer_) return;
    canOffer_ = canOffer;
    rebuild();
}

void QuickPaymentOfferBody::rebuild() {
    if (content_) content_->deleteLater();
    content_ = build_(canOffer_);
    layout_->addWidget(content_);
    updateGeometry();
}

}  // namespace qw
