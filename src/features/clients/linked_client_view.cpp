#include "features/clients/linked_client_view.h"

#include <QVBoxLayout>

namespace qw {

LinkedClientView::LinkedClientView(QString clientId, Builder builder, QWidget* parent, std::optional<ClientRepo> repo)
    : QWidget(parent), clientId_(std::move(clientId)), builder_(std::move(builder)), repo_(std::move(repo)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
    subscribe();
}

// Destroying the stream cancels it: no value reaches a view that is gone.
LinkedClientView::~LinkedClientView() = default;

void LinkedClientView::setClientId(const QString& clientId) {
    if (clientId == clientId_) return;
    clientId_ = clientId;
    subscription_.reset();
    loaded_ = false;
    rebuild();
    subscribe();
}

void LinkedClientView::subscribe() {
    ClientRepo repo = repo_ ? *repo_ : ClientRepo::instance();
    subscription_ = std::make_unique<ListStream<Client>>(repo.watchClient(clientId_));
    subscription_->listen(
        [this](const std::vector<Client>& rows) {
            client_ = rows.empty() ? std::nullopt : std::optional<Client>(rows.front());
            loaded_ = true;
            rebuild();
        },
        [this](std::exception_ptr) {
            // The last client stays shown.
            loaded_ = true;
            rebuild();
        });
}

void LinkedClientView::rebuild() {
    QWidget* next = builder_ ? builder_(client_, loaded_) : nullptr;
    if (content_) {
        // Later, as a tap inside it may be what led here; out of the layout now, so the new
        // content gets all of the room at once.
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = next;
    if (content_) layout()->addWidget(content_);
}

}  // namespace qw
