#pragma once
// A plain page that picks one of the user's clients: a search field over the clients by name,
// each row a tap that closes the page with {"id", "name"}. The forms that need an owner open
// it until the client selection screen with its sorts and quick add takes its place.
#include "data/queries/list_stream.h"
#include "features/clients/client_repo.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppRouter;
class SearchInput;

// The search field over the user's clients by name, each row a tap that picks it.
class ClientPickList : public QWidget {
    Q_OBJECT
public:
    ClientPickList(std::function<void(const Client&)> onPick, ClientRepo repo = ClientRepo::instance(),
                   QWidget* parent = nullptr);
    ~ClientPickList() override;

    const std::vector<Client>& clients() const { return clients_; }
    QList<QWidget*> rows() const { return rows_; }
    SearchInput* searchField() const { return search_; }
    void search(const QString& text);

private:
    void rebuild();
    std::function<void(const Client&)> onPick_;
    ClientRepo repo_;
    ListStream<Client> stream_;
    std::vector<Client> clients_;
    bool loading_ = true;
    SearchInput* search_;
    QVBoxLayout* list_;
    QPointer<QWidget> content_;
    QList<QWidget*> rows_;
};

// {"id", "name"} of a picked client.
QVariantMap clientPickResult(const Client& client);

class ClientPickPage : public AppScaffold {
    Q_OBJECT
public:
    ClientPickPage(AppRouter* router, ClientRepo repo = ClientRepo::instance(), QWidget* parent = nullptr);

    ClientPickList* list() const { return list_; }
    void pick(const Client& client);

    // Pushes the page; completes with the chosen client's {"id", "name"}, or none.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router);

private:
    QPointer<AppRouter> router_;
    ClientPickList* list_;
};

}  // namespace qw
