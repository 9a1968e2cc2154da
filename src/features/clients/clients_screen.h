#pragma once
// The clients module's list screen on "/clients": the search field and the sort menu over the
// list of the user's clients, page by page with their live figures; the link button to the
// customer form links and the add button that also offers export and import; the clients tour
// and its chaining to the form links and add-client tours.
#include "core/invoice_settings.h"
#include "features/clients/client_list.h"
#include "features/clients/client_repo.h"
#include "features/framework/screen_tour.h"
#include "features/lists/list_state.h"
#include "features/lists/record_list_screen.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class ScreenLifecycle;

class AppText;
class CollapsibleSection;
class GradientActionButton;
class IconTextLine;
class ListSearchDebounce;
class ListSortMenu;
class MarqueeText;
class SearchInput;
class SpeedDialFab;
class StuckRecordsProvider;
class SurfaceCard;
class TimerSource;
template <class T> class RecordListView;

// The clients list's search text and sort, kept while the program runs (reset at sign-out).
struct ClientsListValues {
    QString searchText;
    ClientSort sort = ClientSort::recent;
    bool operator==(const ClientsListValues&) const = default;
    ClientListQuery query() const { return {searchText, sort}; }
};
using ClientsListState = ListState<ClientsListValues>;

// The sort menu's orders in their order, with their label keys.
struct ClientSortChoice {
    ClientSort sort;
    const char* labelKey;
};
const QList<ClientSortChoice>& clientSortChoices();

// One client on the list: avatar with the initials in the client's colour, the name, the
// revenue, the e-mail line when there is an address, and a footer with the first phone (and
// how many more) and the number of jobs.
class ClientListRow : public QWidget {
    Q_OBJECT
public:
    ClientListRow(Client client, const InvoiceSettings& settings, std::function<void()> onTap,
                  std::function<void()> onLongPress, QWidget* parent = nullptr);

    const Client& client() const { return client_; }
    // The name, or "common.unknown" for a client without one.
    QString shownName() const;
    QString initials() const;
    QColor avatarColor() const;
    MarqueeText* nameText() const { return name_; }
    AppText* revenueText() const { return revenue_; }
    IconTextLine* emailLine() const { return email_; }
    AppText* phoneText() const { return phone_; }
    // "+N" while the client has more than one phone; null otherwise.
    AppText* morePhonesText() const { return morePhones_; }
    AppText* jobsText() const { return jobs_; }
    SurfaceCard* card() const { return card_; }

private:
    void restyle();
    Client client_;
    SurfaceCard* card_;
    MarqueeText* name_;
    AppText* revenue_;
    IconTextLine* email_ = nullptr;
    AppText* phone_;
    AppText* morePhones_ = nullptr;
    AppText* jobs_;
    QList<QWidget*> mutedIcons_;
};

// The clients list without clients: a people icon on a tinted square, "clients.empty" and
// "clients.empty_subtitle".
class ClientsEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit ClientsEmptyView(QWidget* parent = nullptr);
};

// The list under the clients screen's header: the query of the list state, its rows 30 at a
// time (a search ranks all matches), each client with its live figures; a tap opens the
// client, a long press asks to delete it.
class ClientsListBody : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        ClientRepo repo = ClientRepo::instance();
        ClientsListState* state = nullptr;  // the process-wide one when unset
        // The document settings of the settings service when unset.
        std::function<InvoiceSettings()> settings;
        // openClientDetail when unset.
        std::function<void(QWidget* context, const QString& clientId)> openDetail;
        // The list's "clients.delete_confirm" sheet when unset.
        std::function<QCoro::Task<bool>(QWidget* context, QString clientName)> confirmDelete;
        // The process-wide stuck records when unset.
        StuckRecordsProvider* stuck = nullptr;
    };
    explicit ClientsListBody(Deps deps, QWidget* parent = nullptr);
    ~ClientsListBody() override;

    ClientListQuery query() const { return query_; }
    PagedListController<Client>* controller() const { return controller_.get(); }
    RecordListView<Client>* view() const { return view_; }
    const ClientStatsMap& stats() const { return stats_; }
    // The long press: asks, then deletes through the list's delete action.
    QCoro::Task<void> requestDelete(Client client);

private:
    void followQuery();
    void showPage();
    ClientsListState& state() const;

    Deps deps_;
    ClientListQuery query_;
    bool followed_ = false;
    std::unique_ptr<PagedListController<Client>> controller_;
    std::unique_ptr<ClientStatsWatch> statsWatch_;
    ClientStatsMap stats_;
    RecordListView<Client>* view_;
};

// The clients tour's steps; the targets are the screen's layout keys.
QList<TourStep> clientsTourSteps();

class ClientsScreen : public RecordListScreen<ClientsListValues> {
    Q_OBJECT
public:
    struct Deps {
        ClientsListBody::Deps body;
        // Replaces the page stack (the leading button goes to "/dashboard").
        std::function<void(const QString& location)> go;
        // The new-client form as a page; completes when it closes.
        std::function<QCoro::Task<void>()> openAddClientForm;
        // The customer form links screen as a page; completes when it closes.
        std::function<QCoro::Task<void>()> openFormLinks;
        // The screens the tour chaining opens for their own tours; none leaves the step out.
        std::function<QWidget*()> formLinksScreen;
        std::function<QWidget*()> addClientScreen;
        // The spreadsheet entries of the add button; without them it offers none.
        std::function<void(QWidget* screen, ClientListQuery query)> exportClients;
        std::function<void(QWidget* screen)> importClients;
        // isTourActive and the tour runner over the window when unset.
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        // What the tour's finish and skip lead to; the tour service's when unset.
        std::function<QCoro::Task<void>(QString tourId)> markCompleted;
        std::function<QCoro::Task<void>(QString tourId)> markSkipped;
        std::function<QCoro::Task<bool>(QPointer<QWidget> screen, QString tourId, std::function<QWidget*()> build)>
            offerAddScreenTour;
        std::function<QCoro::Task<void>(QPointer<QWidget> screen, QString moduleId)> continueToNextModule;
        // The real timers when unset.
        TimerSource* timers = nullptr;
    };

    // From the route's "action" ("create", "form-links") and "q".
    ClientsScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                  QWidget* parent = nullptr);
    ~ClientsScreen() override;

    ListSortMenu* sortMenu() const { return sort_; }
    GradientActionButton* linkButton() const { return link_; }
    SpeedDialFab* addButton() const { return fab_; }
    ClientsListBody* listBody() const { return list_; }
    ClientCountChip* countCard() const { return countCard_; }
    CollapsibleSection* countSection() const { return countSection_; }

    // The tour ends (the runner calls them).
    QCoro::Task<void> finishTour();
    QCoro::Task<void> skipTour();

private:
    void afterFirstFrame() override;
    void startTour();
    QCoro::Task<void> openThenTour(bool form);

    Deps deps_;
    ListSortMenu* sort_;
    GradientActionButton* link_;
    SpeedDialFab* fab_;
    ClientCountProvider* count_;
    ClientCountChip* countCard_;
    CollapsibleSection* countSection_;
    ClientsListBody* list_;
};

}  // namespace qw
