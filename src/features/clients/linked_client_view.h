#pragma once
// Shows the client a record points to as it is now: it follows the client's row while on
// screen, so a rename or a delete on another device shows at once.
#include "data/queries/list_stream.h"
#include "features/clients/client_repo.h"
#include "features/records/client.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class LinkedClientView : public QWidget {
    Q_OBJECT
public:
    // Builds the content from the current client (none: not found or deleted) and whether the
    // watch has answered yet.
    using Builder = std::function<QWidget*(const std::optional<Client>& client, bool loaded)>;

    // repo: the repository to watch through; the app's when none.
    LinkedClientView(QString clientId, Builder builder, QWidget* parent = nullptr,
                     std::optional<ClientRepo> repo = std::nullopt);
    ~LinkedClientView() override;

    // Another client: the running watch ends and the view is not loaded until the new one
    // answers. The same id changes nothing.
    void setClientId(const QString& clientId);

    QString clientId() const { return clientId_; }
    const std::optional<Client>& client() const { return client_; }
    bool loaded() const { return loaded_; }
    QWidget* content() const { return content_; }

private:
    void subscribe();
    void rebuild();

    QString clientId_;
    Builder builder_;
    std::optional<ClientRepo> repo_;
    std::optional<Client> client_;
    bool loaded_ = false;
    std::unique_ptr<ListStream<Client>> subscription_;
    QWidget* content_ = nullptr;
};

}  // namespace qw
