/*
 * Lists clients to choose from and hands one back as a map. Rows from the repository's stream land
 * in clients_, and rebuild() turns them, the sort and the search's matches into shownClients_,
 * which the list reads by index. The stream, the search and the sort menu all end in rebuild(), so
 * it alone decides what is on view. A tap goes through pick() and its short pause, a quick add
 * through quickAdd(), and both end in finish(), which lets the picker close once. open() supplies
 * the router as the means to close.
 */
#include "features/clients/client_selection_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/clients/client_selection_tile.h"
#include "features/clients/quick_add_client_sheet.h"
#include "search/relevance.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/row_list_view.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/style/component_styles.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/display_metrics.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"

#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

namespace DM = DashboardMetrics;

// Tiles stand 8 apart; each keeps its own room for the shadow.
constexpr int kTileGap = std::max(0, Spacing::sm - 2 * DM::shadowRoom);

Instant lastChangeOf(const Client& c) { return c.updatedAt.value_or(c.createdAt); }

QWidget* stateView(const QString& icon, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::md);
    v->addStretch(1);
    auto* iconView = new IconView(icon, IconSize::hero, Palette::textMuted, box);
    v->addWidget(iconView, 0, Qt::AlignHCenter);
    auto* label = new AppText(text, AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 0, box);
    label->setAlignment(Qt::AlignHCenter);
    v->addWidget(label);
    v->addStretch(1);
    return box;
}

}  // namespace

// The arguments are taken by value because a coroutine keeps such parameters in its own frame: the
// address of repo put into the scope stays valid until the awaited search has ended.
QCoro::Task<QSet<QString>> clientPickerSearch(PickerSearchScope scope, ClientRepo repo, QString query) {
    if (!scope.clients) scope.clients = &repo;
    QCoro::Task<QSet<QString>> run = searchClientIdsAcross(scope, query);
    co_return co_await std::move(run);
}

RelevanceDescriptor clientPickerSearchRecord(const Client& c) {
    QStringList line = c.allPhones();
    line << c.company;
    return RelevanceDescriptor{c.name, joinLabels(line), recencyDate(lastChangeOf(c))};
}

// setSort() checks against this list, while the constructor spells out the same three values with
// their labels, so a new order has to be added in both and in pickerOrder().
const QStringList& clientPickerSorts() {
    static const QStringList sorts = {QStringLiteral("az"), QStringLiteral("za"), QStringLiteral("recent")};
    return sorts;
}

namespace {

// The order of the clients as positions, so that the sort moves numbers, not whole records.
std::vector<size_t> pickerOrder(const std::vector<Client>& clients, const QString& sort) {
    std::vector<size_t> order(clients.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (sort == QLatin1String("az") || sort == QLatin1String("za")) {
        const bool ascending = sort == QLatin1String("az");
        // Both directions use a strict comparison, so clients of equal name keep their incoming
        // order either way. Two clients named Bob and then amy come out as Bob, Bob, amy for az,
        // since B is code 66 and a is 97, and as amy, Bob, Bob for za, with the first Bob still
        // ahead of the second.
        std::stable_sort(order.begin(), order.end(), [&clients, ascending](size_t a, size_t b) {
            const int c = QString::compare(clients[a].name, clients[b].name, Qt::CaseSensitive);
            return ascending ? c < 0 : c > 0;
        });
    } else {
        // The times are worked out once per client, not at each comparison. Times 30, 10, 30 give
        // the positions 0, 2, 1.
        std::vector<qint64> changed(clients.size());
        for (size_t i = 0; i < clients.size(); ++i) changed[i] = lastChangeOf(clients[i]).microsSinceEpoch();
        std::stable_sort(order.begin(), order.end(),
                         [&changed](size_t a, size_t b) { return changed[a] > changed[b]; });
    }
    return order;
}

}  // namespace

std::vector<const Client*> clientsForPicker(const std::vector<Client>& clients, const QString& sort,
                                            const SeciciArama& search) {
    const std::vector<size_t> order = pickerOrder(clients, sort);
    std::vector<const Client*> shown;
    shown.reserve(search.isActive() ? search.results()->size() : clients.size());
    for (size_t i : order)
        if (search.matches(clients[i].id)) shown.push_back(&clients[i]);
    if (!search.isActive()) return shown;
    return search.rankItems(shown, [](const Client* c) { return clientPickerSearchRecord(*c); });
}

ClientSelectionScreen::ClientSelectionScreen(Deps deps, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("selection.select_client")), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("clientSelectionScreen"));
    if (!deps_.quickAdd) deps_.quickAdd = [](QWidget* context) { return showQuickAddClientSheet(context); };
    PickerSearchScope scope = deps_.scope.value_or(PickerSearchScope::shared());
    // The null makes clientPickerSearch() put in repo; a scope given by the caller keeps its own
    // clients if it names them.
    if (!deps_.scope) scope.clients = nullptr;  // the picker's own repository, below
    const ClientRepo repo = deps_.repo;
    auto searchFn = [scope, repo](const QString& query) { return clientPickerSearch(scope, repo, query); };
    searchController_ = std::make_unique<SeciciArama>(
        searchFn, [this] { rebuild(); },
        QStringList{QStringLiteral("clients"), QStringLiteral("vehicles"), QStringLiteral("properties")},
        tableChangeSubscriber(deps_.repo.database()));

    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(DisplayMetrics::headerPadding, Spacing::sm, DisplayMetrics::headerPadding, 0);
    v->setSpacing(Spacing::md);
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::card, body());
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    SearchInput::Options so;
    so.onChanged = [this](const QString& text) { searchController_->setQuery(text); };
    so.onClear = [this] { searchController_->setQuery(QString()); };
    search_ = new SearchInput(so, card);
    cl->addWidget(search_);
    v->addWidget(card);

    // The list stays at index 0 of this stack and rebuild() puts the other states at index 1.
    stateBox_ = new QWidget(body());
    auto* stack = new QStackedLayout(stateBox_);
    RowListView::Options lo;
    // A throwaway tile of an empty client gives the row height, which works because the tile's
    // height hint does not depend on the client.
    lo.tileHeight = ClientSelectionTile(Client{}, {}).sizeHint().height();
    lo.minTileWidth = 0;
    lo.maxColumns = 1;
    lo.spacing = kTileGap;
    // Room under the last row, the button's height and twice its edge, lets that row scroll clear
    // of the floating button.
    lo.padding = QMargins(0, 0, 0, ListMetrics::dialButton + 2 * ListMetrics::dialEdge);
    lo.itemBuilder = [this](int index) -> QWidget* {
        // Between a change of the rows and the next setItemCount() the list may still hold an
        // older, higher count, so an index past the end gives no tile.
        if (index < 0 || size_t(index) >= shownClients_.size()) return nullptr;
        // The tile and its tap handler take a copy, as the pointer ends with the next set of rows.
        const Client client = *shownClients_[size_t(index)];
        auto* tile = new ClientSelectionTile(client, [this, client] { pick(client); });
        tile->setObjectName(QStringLiteral("clientSelectionTile"));
        tile->setProperty("clientId", client.id);
        return tile;
    };
    list_ = new RowListView(lo);
    stack->addWidget(list_);
    v->addWidget(stateBox_, 1);

    QList<ListSortEntry> sorts = {{QStringLiteral("az"), QStringLiteral("common.sort_name_az")},
                                  {QStringLiteral("za"), QStringLiteral("common.sort_name_za")},
                                  {QStringLiteral("recent"), QStringLiteral("common.sort_recent")}};
    sortMenu_ = new ListSortMenu(sorts, sort_, [this](const QVariant& s) { setSort(s.toString()); });
    setActions({sortMenu_});

    auto* face =
        new FloatingButtonFace(QStringLiteral("add"), ListMetrics::dialMainIcon, ListMetrics::dialMainElevation, true);
    auto* fab = new TappableSurface(
        face, [this] { detach(quickAdd(), this, QStringLiteral("ClientSelectionScreen")); }, {},
        ListMetrics::dialRadius);
    fab->setObjectName(QStringLiteral("fab_client_selection_quick_add"));
    fab->setProperty("transitionTag", QStringLiteral("fab_client_selection_quick_add"));
    fab->setFixedSize(ListMetrics::dialButton, ListMetrics::dialButton);
    fab_ = fab;
    setFloatingAction(fab);

    stream_ = deps_.repo.watchClientsWithStats();
    stream_.listen(
        [this](const std::vector<Client>& rows) {
            // The pointers go first: assigning clients_ may move or destroy the records they point
            // to.
            shownClients_.clear();
            clients_ = rows;
            rebuild();
        },
        [this](std::exception_ptr) {
            // A failed stream counts as no clients.
            shownClients_.clear();
            clients_ = std::vector<Client>{};
            rebuild();
        });
    rebuild();
}

ClientSelectionScreen::~ClientSelectionScreen() {
    *alive_ = false;
    searchController_->close();
}

// A close or canClose in the caller's deps is replaced once the page exists; the other entries
// reach the screen as given. A page closed without a value, or with one that is no map, gives
// none.
QCoro::Task<std::optional<QVariantMap>> ClientSelectionScreen::open(AppRouter& router, Deps deps) {
    QPointer<AppRouter> r(&router);
    auto screen = std::make_shared<QPointer<ClientSelectionScreen>>();
    QCoro::Task<std::optional<QVariant>> pushed =
        router.pushRoute(appPageRoute([deps, screen, r](AppRouter&) -> QWidget* {
            Deps d = deps;
            auto* page = new ClientSelectionScreen(d);
            QPointer<ClientSelectionScreen> self(page);
            *screen = page;
            // Without the test for the current page, a pick whose pause runs out while another
            // page lies on top would pop that page instead.
            page->deps_.canClose = [r, self] { return r && self && r->currentPage() == self; };
            page->deps_.close = [r](std::optional<QVariantMap> result) {
                if (!r) return;
                if (result)
                    r->pop(*result);
                else
                    r->popWithoutValue();
            };
            return page;
        }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    if (!value || !value->canConvert<QVariantMap>()) co_return std::nullopt;
    co_return value->toMap();
}

QCoro::Task<std::optional<QVariantMap>> ClientSelectionScreen::open(AppRouter& router) { return open(router, Deps{}); }

// An unknown name falls back to recent, so sort_ holds one of the three known values and the menu
// shows the one in use.
void ClientSelectionScreen::setSort(const QString& sort) {
    sort_ = clientPickerSorts().contains(sort) ? sort : QStringLiteral("recent");
    sortMenu_->setCurrent(sort_);
    rebuild();
}

void ClientSelectionScreen::setSearchTextForTest(const QString& text) {
    search_->setText(text);
    searchController_->setQuery(text);
}

QStringList ClientSelectionScreen::shownIdsForTest() const {
    QStringList ids;
    for (const Client* c : shownClients_) ids << c->id;
    return ids;
}

// Tests the states in a fixed order: rows not yet there, no clients at all, none that match, and
// then the list. An active search over an empty client base therefore reads as no clients, not as
// no results.
void ClientSelectionScreen::rebuild() {
    auto* stack = static_cast<QStackedLayout*>(stateBox_->layout());
    while (stack->count() > 1) {
        QWidget* old = stack->widget(1);
        stack->removeWidget(old);
        old->deleteLater();
    }
    if (!clients_) {
        shown_ = Shown::loading;
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->addStretch(1);
        v->addWidget(new SpinnerView(IconSize::xl, DisplayMetrics::spinnerStroke, box), 0, Qt::AlignHCenter);
        v->addStretch(1);
        stack->addWidget(box);
        stack->setCurrentIndex(1);
        return;
    }
    if (clients_->empty()) {
        shown_ = Shown::noClients;
        shownClients_.clear();
        stack->addWidget(
            stateView(QStringLiteral("people"), translate(QStringLiteral("selection.no_clients")), nullptr));
        stack->setCurrentIndex(1);
        list_->setItemCount(0);
        return;
    }
    shownClients_ = clientsForPicker(*clients_, sort_, *searchController_);
    list_->setItemCount(int(shownClients_.size()));
    if (shownClients_.empty()) {
        shown_ = Shown::noResults;
        stack->addWidget(
            stateView(QStringLiteral("search_off"), translate(QStringLiteral("common.no_results")), nullptr));
        stack->setCurrentIndex(1);
        return;
    }
    shown_ = Shown::list;
    stack->setCurrentIndex(0);
}

void ClientSelectionScreen::pick(const Client& client) {
    if (closing_) return;
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // The map is built now and captured by value, so the client reference need not outlive this
    // call while the timer runs.
    const QVariantMap result = [&client] {
        QVariantMap m;
        const QMap<QString, QString> values = clientSelectionResult(client);
        for (auto it = values.begin(); it != values.end(); ++it) m.insert(it.key(), it.value());
        return m;
    }();
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    pickTimer_ = timers.create();
    pickTimer_->start(std::chrono::milliseconds(ListMetrics::selectionCloseMs), [this, result] { finish(result); });
}

QCoro::Task<void> ClientSelectionScreen::quickAdd() {
    // Copied before the wait, because alive_ itself goes with the screen.
    std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<QVariantMap>> sheet = deps_.quickAdd(this);
    const std::optional<QVariantMap> created = co_await std::move(sheet);
    // The flag is tested before anything of the screen is touched. A sheet left without a client
    // keeps the picker open.
    if (!*alive || !created) co_return;
    finish(created);
}

// Called by the pick's timer and by quickAdd(), which may both arrive; closing_ lets the first
// through and stops the other. A refusal by canClose leaves closing_ unset, so a later pick can
// try again.
void ClientSelectionScreen::finish(std::optional<QVariantMap> result) {
    if (closing_) return;
    if (deps_.canClose && !deps_.canClose()) return;
    closing_ = true;
    // With no close handler the flag is taken back and the picker stays usable.
    if (deps_.close)
        deps_.close(std::move(result));
    else
        closing_ = false;
}

}  // namespace qw
