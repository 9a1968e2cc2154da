#pragma once
// A plain list that picks one of the user's clients: a search field over the clients (their
// own fields, phone numbers in any notation, and the vehicles and properties they own), each
// row a tap that hands the client to its owner, and a row under them that makes a new one.
#include "data/queries/list_stream.h"
#include "features/clients/client_cross_search.h"
#include "features/clients/client_repo.h"
#include "features/forms/quick_record_refs.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

class QuickAddFlow;
class SearchInput;
class SeciciArama;

// How many clients the picker lists until the user searches.
inline constexpr int kClientPickerFirst = 6;

// The line under a listed client's name, by how many phone numbers it has: none, the company
// (nothing when that is empty too); one, that number; more, the first and how many others.
QString clientPickerSecondLine(const Client& client);

// The search field over the user's clients, the most recently changed first, each row a tap that
// picks it.
class ClientPicker : public QWidget {
    Q_OBJECT
public:
    // `scope` is where the search looks besides `repo`'s clients (the shared repositories when unset).
    // With `onNew` the list ends with a "new client" row that runs it.
    ClientPicker(std::function<void(const Client&)> onPick, ClientRepo repo = ClientRepo::instance(),
                 QWidget* parent = nullptr, std::optional<PickerSearchScope> scope = std::nullopt,
                 std::function<void()> onNew = {});
    ~ClientPicker() override;

    // The clients listed now: the six changed last, or with a search all the matching ones, best
    // first.
    const std::vector<Client>& clients() const { return shown_; }
    QList<QWidget*> rows() const { return rows_; }
    QWidget* newRow() const { return newRow_; }
    SearchInput* searchField() const { return search_; }
    void search(const QString& text);

private:
    void rebuild();
    std::function<void(const Client&)> onPick_;
    std::function<void()> onNew_;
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
    QPointer<QWidget> newRow_;
};

// The client picker as a page body of a quick-add flow: its "new client" row pushes the quick
// client sheet onto `flow`, and the client saved there is picked like a listed one. The host
// takes the flow back to its own page when it is handed a client.
QWidget* clientPickerBody(QuickAddFlow* flow, std::function<void(const ClientRef&)> onPick,
                          ClientRepo repo = ClientRepo::instance());

}  // namespace qw
