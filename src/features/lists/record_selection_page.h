#pragma once
// The page on which a form picks one of a client's records (a vehicle, a property): the user's
// records narrowed to the client, in one of the page's orders, found by a search; a tap, or a
// record created on the spot, closes it with the record's result map. A record kind fills the
// list and makes the new record; the frame, search, orders and closing are here.
#include "core/async.h"
#include "core/log.h"
#include "data/queries/list_stream.h"
#include "data/table_watch.h"
#include "features/records/client.h"
#include "search/secici_arama.h"
#include "ui/display/app_scaffold.h"
#include "ui/lists/list_sort_menu.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppRouter;
class SearchInput;
class TimerSource;

// The ids of the records a search found.
template <class T> QCoro::Task<QSet<QString>> idsOfFound(QCoro::Task<std::vector<T>> found) {
    const std::vector<T> records = co_await std::move(found);
    QSet<QString> ids;
    for (const T& record : records) ids.insert(record.id);
    co_return ids;
}

class RecordSelectionPage : public AppScaffold {
    Q_OBJECT
public:
    struct Setup {
        QString title;
        QString objectName;
        QList<ListSortEntry> sorts;
        QString sort;
        QString fabTag;
        // The log's and detached tasks' tag, e.g. "VehicleSelection".
        QString tag;
        // Logged, with the error, when the preset client cannot be read.
        QString clientReadFailedLog;
        // Reads the preset client by its id; a page that shows it sets this.
        std::function<QCoro::Task<std::optional<Client>>(QString id)> readClient;
        // Ids of the records whose fields match the query (no row limit).
        std::function<QCoro::Task<QSet<QString>>(QString query)> searchIds;
        // A change to one of these tables runs an active search again, through `watch`.
        QStringList watchedTables;
        TableChangeSubscriber watch;
        AppRouter* router = nullptr;
        TimerSource* timers = nullptr;
        // Whether the floating button makes a new record.
        bool offersNew = true;
        // The widest the search and the list grow (0: the page's width).
        int maxWidth = 0;
        // The search stands on a band of the surface colour with a hairline under it, and
        // the list keeps its padding on all sides; else the search sits on the page.
        bool searchBand = false;

        // The parts a kind's Deps give: `ids` searches the repo's `table`, whose changes run an
        // active search again; the router and timers as they are.
        template <class Deps, class Repo>
        void takeDeps(const Deps& deps, const QString& table, QCoro::Task<QSet<QString>> (*ids)(Repo, QString)) {
            const Repo repo = deps.repo;
            searchIds = [repo, ids](const QString& query) { return ids(repo, query); };
            watchedTables = {table};
            watch = tableChangeSubscriber(deps.repo.database());
            router = deps.router;
            timers = deps.timers;
        }
    };

    ~RecordSelectionPage() override {
        closed_ = true;
        if (searchController_) searchController_->close();
    }

    bool loading() const { return loading_; }
    const QString& sort() const { return sort_; }
    void setSort(const QString& sort);
    QList<QWidget*> rows() const { return rows_; }
    SearchInput* searchField() const { return search_; }
    ListSortMenu* sortMenu() const { return sortMenu_; }
    void setQuery(const QString& text);

    // The floating button's flow: a page's own maker when given, else the kind's quick sheet for
    // the preset client as an Owner {id, name} (nothing without a router); the page closes with
    // resultOf the new record's map.
    template <class Owner>
    QCoro::Task<void>
    createAndClose(std::function<QCoro::Task<std::optional<QVariantMap>>(std::optional<QString> clientId)> create,
                   std::function<QCoro::Task<std::optional<QVariantMap>>(std::optional<Owner> owner)> quickSheet,
                   std::function<QVariantMap(const QVariantMap&)> resultOf) {
        QPointer<RecordSelectionPage> self(this);
        std::optional<QVariantMap> made;
        if (create) {
            QCoro::Task<std::optional<QVariantMap>> creating = create(clientId_);
            made = co_await std::move(creating);
        } else if (setup_.router) {
            std::optional<Owner> owner;
            QCoro::Task<std::optional<Client>> read = presetClient();
            const std::optional<Client> c = co_await std::move(read);
            if (c) owner = Owner{c->id, c->name};
            if (!self) co_return;
            QCoro::Task<std::optional<QVariantMap>> open = quickSheet(owner);
            made = co_await std::move(open);
        }
        if (!self || !made) co_return;
        self->closeWith(resultOf(*made));
    }

protected:
    RecordSelectionPage(std::optional<QString> clientId, Setup setup, QWidget* parent);

    // A spinner while loading, else what fillList adds. Call it once the subclass is built.
    void rebuild();
    // Adds the loaded records' rows (addRow) or a note (addNote) to `column`; true when a list
    // was shown (it then gets a closing stretch).
    virtual bool fillList(QVBoxLayout* column, QWidget* content) = 0;
    // The floating button's new record.
    virtual QCoro::Task<void> createRecord() = 0;

    // `title`, when given, stands above the text in the title style.
    void addNote(QVBoxLayout* column, QWidget* content, const QString& icon, const QString& text,
                 const QString& title = {});
    void addRow(QVBoxLayout* column, QWidget* row);
    bool matches(const QString& id) const;
    const SeciciArama& search() const { return *searchController_; }
    bool closed() const { return closed_; }
    // Closes with `result` once the tap has shown.
    void closeAfterPick(const QVariantMap& result);
    void closeWith(const QVariantMap& result);
    // The kept records the search matches, best first; a note when none is left.
    template <class T, class Describe>
    std::vector<T> shownOf(const std::vector<T>& kept, Describe describe, QVBoxLayout* column, QWidget* content) {
        std::vector<T> matched;
        for (const T& record : kept)
            if (matches(record.id)) matched.push_back(record);
        std::vector<T> shown = search().rankItems(matched, describe);
        if (shown.empty()) addNoResultsNote(column, content);
        return shown;
    }
    // Pushes a Page for the client, its Deps on the router; completes with its result, or none
    // when it is left.
    template <class Page>
    static QCoro::Task<std::optional<QVariantMap>> pushFor(AppRouter& router, std::optional<QString> clientId) {
        return pushAndWait(router, [clientId](AppRouter& r) -> QWidget* {
            typename Page::Deps deps;
            deps.router = &r;
            return new Page(clientId, deps);
        });
    }
    // The preset client when it is still found (none when there is none, it cannot be read or
    // the page reads no client).
    QCoro::Task<std::optional<Client>> presetClient();

    // The records have come (or failed to): the list replaces the spinner.
    void finishLoading();
    // Keeps `into` current from `stream`, rebuilding on each list.
    template <class T> void follow(ListStream<T>& stream, std::vector<T>& into, const QString& what) {
        QPointer<RecordSelectionPage> self(this);
        stream.listen(
            [self, &into](const std::vector<T>& records) {
                if (!self || self->closed_) return;
                into = records;
                self->loading_ = false;
                self->rebuild();
            },
            [self, what, tag = setup_.tag](std::exception_ptr e) {
                debugLog(QStringLiteral("[%1] %2: ").arg(tag, what) + errorText(e));
                if (!self || self->closed_) return;
                self->loading_ = false;
                self->rebuild();
            });
    }

    std::optional<QString> clientId_;
    AppRouter* router() const { return setup_.router; }

private:
    static QCoro::Task<std::optional<QVariantMap>> pushAndWait(AppRouter& router,
                                                               std::function<QWidget*(AppRouter&)> build);
    void addNoResultsNote(QVBoxLayout* column, QWidget* content);

    Setup setup_;
    bool loading_ = true;
    bool closed_ = false;
    QString sort_;
    std::unique_ptr<SeciciArama> searchController_;
    SearchInput* search_;
    ListSortMenu* sortMenu_;
    QVBoxLayout* list_;
    QPointer<QWidget> content_;
    QList<QWidget*> rows_;
};

// A selection page over all records of one kind, as its repo streams them.
template <class T, class Repo> class RecordSelectionPageOf : public RecordSelectionPage {
public:
    struct Deps {
        Repo repo = Repo::instance();
        AppRouter* router = nullptr;
        // Creates a record for the preset owner and gives its result map ({"id", ...}), or none;
        // the kind's quick sheet (and from there its full form on the router) when unset.
        std::function<QCoro::Task<std::optional<QVariantMap>>(std::optional<QString> clientId)> create;
        TimerSource* timers = nullptr;
    };

    // The records shown now, in their order.
    const std::vector<T>& shown() const { return shown_; }

protected:
    RecordSelectionPageOf(std::optional<QString> clientId, Setup setup, const Deps& deps, QWidget* parent)
        : RecordSelectionPage(std::move(clientId), std::move(setup), parent), deps_(deps) {}

    // Shows the spinner, then follows the repo's stream of all records, rebuilding on each list.
    void followAll(ListStream<T> (Repo::*watchAll)() const, const QString& what) {
        rebuild();
        stream_ = (deps_.repo.*watchAll)();
        follow(stream_, records_, what);
    }

    Deps deps_;
    std::vector<T> records_;
    std::vector<T> shown_;

private:
    ListStream<T> stream_;
};

}  // namespace qw
