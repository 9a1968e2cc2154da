#pragma once
// A plain list that picks one of the user's clients: a search field over the clients (their
// own fields, phone numbers in any notation, and the vehicles and properties they own), each
// row a tap that hands the client to its owner.
#include "data/queries/list_stream.h"
#include "features/clients/client_cross_search.h"
#include "features/clients/client_repo.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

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

}  // namespace qw
