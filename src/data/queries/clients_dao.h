#pragma once
// Clients: the live clients list (searched, sorted in SQL, limited), every
// matching client unordered for the totals sorts, the live count and the
// look-up by phone number.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/client_history_table.h"
#include "data/tables/clients_table.h"
#include "search/search_index.h"

namespace qw {

struct ClientRowsQuery {
    QString userId;
    qint64 limit = 30;
    bool descending = false;
    ClientSortColumn sortColumn = ClientSortColumn::name;
    std::optional<QString> searchText;
    SearchSettings settings;
};

// A stored client as the import's duplicate checks see it; `rowid` gives the database order.
struct ClientKeyRow {
    qint64 rowid = 0;
    QString id;
    QString searchName;
    QString email;
};

class ClientsDao : public TableDao<ClientsTable> {
public:
    using TableDao::TableDao;

    // The SQL order of a sort the database makes; none for the totals sorts.
    static std::optional<SortOrder<ClientSortColumn>> sqlSortOrder(ClientSort sort);

    static SelectStatement listStatement(const ClientRowsQuery& query);
    ListStream<ClientsTableData> watchForList(const ClientRowsQuery& query);
    // The same rows without order or limit.
    static SelectStatement matchingStatement(const QString& userId, const std::optional<QString>& searchText,
                                             const SearchSettings& settings = {});
    ListStream<ClientsTableData> watchMatching(const QString& userId, const std::optional<QString>& searchText,
                                               const SearchSettings& settings = {});
    // `indexed`: narrowed through the search index first (its caller refreshes the
    // index in the same database job; see watchForList).
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();
    // Each list holds the one current count.
    ListStream<qint64> watchCount(const QString& userId, const std::optional<QString>& searchText,
                                  const SearchSettings& settings = {});
    // The user's live clients one of whose numbers matches the digits
    // (phoneNumbersMatch), in stored order; fewer than 7 digits: none, no query.
    QCoro::Task<std::vector<ClientsTableData>> findByPhone(QString userId, QString digits);
    // Every live row of the user, in database order.
    QCoro::Task<std::vector<ClientsTableData>> fetchForUser(QString userId);
    // The user's live rows with these ids (each id once); no ids, no query.
    QCoro::Task<std::vector<ClientsTableData>> byIds(QString userId, QStringList ids);
    // The user's live clients whose search key is `searchName`, in database order. A client
    // stored without a key (the forms leave it empty) counts when its name gives that key.
    QCoro::Task<std::vector<ClientsTableData>> bySearchName(QString userId, QString searchName);
    // The user's live clients stored with one of these search keys, in rowid order.
    QCoro::Task<std::vector<ClientKeyRow>> withSearchNames(QString userId, QStringList keys);
    // The user's live clients stored without a key, each with the key of its name, in rowid order.
    QCoro::Task<std::vector<ClientKeyRow>> keylessClients(QString userId);
    // The user's client with this id unless it is deleted: rows another
    // account left on the device stay out of reach.
    QCoro::Task<std::optional<ClientsTableData>> getById(QString userId, QString id);
    // Full-row write (INSERT OR REPLACE). A row without a record number takes
    // the stored row's (deleted or not), so a replace never loses the number
    // the sync engine wrote.
    QCoro::Task<void> upsert(ClientsTableCompanion row);
    // Marks the user's client deleted at `time`, not synced.
    QCoro::Task<int> softDelete(QString id, QString userId, QString time);
    // The user's newest live client (latestLiveRow, user_rows.h), or none.
    QCoro::Task<std::optional<ClientsTableData>> latestClientRow(QString userId);
    // How many live clients the user has.
    QCoro::Task<int> countForUser(QString userId);
};

class ClientHistoryDao : public TableDao<ClientHistoryTable> {
public:
    using TableDao::TableDao;
    // INSERT OR REPLACE of one entry.
    QCoro::Task<void> upsert(ClientHistoryTableCompanion row);
    // The client's entries written under the user, newest first, live.
    ListStream<ClientHistoryTableData> watchForClient(QString userId, QString clientId);
};

// A client's search key: the name with white space runs as "_", lower-cased.
QString clientSearchKey(const QString& name);

}  // namespace qw
