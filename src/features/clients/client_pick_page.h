#pragma once
// A plain page that picks one of the user's clients: a search field over the clients (their
// own fields, phone numbers in any notation, and the vehicles and properties they own), each
// row a tap that closes the page with {"id", "name"}. The forms that need an owner open it
// until the client selection screen with its sorts and quick add takes its place.
#include "data/queries/list_stream.h"
#include "features/clients/client_cross_search.h"
#include "features/clients/client_repo.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppRouter;
class SearchInput;
class SeciciArama;

// The search field over the user's clients by name, each row a tap that picks it.
class ClientPickList : public QWidget {
    Q_OBJECT
public:
    // `scope` is where the search looks besides `repo`'s clients (the shared repositories when unset).
    ClientPickList(std::function<void(const Client&)> onPick, ClientRepo repo = ClientRepo::instance(),
                   QWidget* parent = nullptr, std::optional<PickerSearchScope> scope = std::nullopt);
    ~ClientPickList() override;

    // The clients listed now: by name, or with a search the matching ones, best first.
    const std::vector<Client>& clients() const { return shown_; }
    QList<QWidget*> rows() const { return rows_; }
    SearchInput* searchField() const { return search_; }
    void search(const QString& text);

private:
    void rebuild();
    std::function<void(const Client&)> onPick_;
    ClientRepo repo_;
    ListStream<Client> stream_;
    std::vector<Client> all_;
    std::vector<Client> shown_;
    bool loading_ = true;
    bool closed_ = false;
    std::unique_ptr<SeciciArama> searchController_;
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
