#pragma once
// The searches the client pickers run: clients by their own fields, by a phone number typed in
// any notation and through the records they own. Each gives id sets.
#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace qw {

class ClientRepo;
struct Client;

// A branch through the records clients own: the modules above clients (vehicles, properties)
// give the ids of the owners of the records a query matches.
struct AssetOwnerSearch {
    // Asked only while this module is on.
    QString moduleId;
    std::function<QCoro::Task<QSet<QString>>(QString query)> ownerIds;
};

// Where the picker searches read their clients, asset branches and module switches.
struct PickerSearchScope {
    const ClientRepo* clients = nullptr;
    // In the order they are asked.
    std::vector<AssetOwnerSearch> assetOwners;
    // AppModules::instance().isEnabled when unset.
    std::function<bool(const QString& moduleId)> moduleEnabled;

    // The process-wide clients with the asset branches set by setAssetOwnerSearches.
    static PickerSearchScope shared();
    bool isEnabled(const QString& moduleId) const;
};

// The asset branches of PickerSearchScope::shared(); the program sets them at start.
void setAssetOwnerSearches(std::vector<AssetOwnerSearch> searches);

// Client ids matching the query: own fields (a failure fails the search),
// plus, each guarded (a failure is logged and adds nothing), the phone
// branch for a phone-like query and, through assets, the owners of matching
// vehicles and properties while those modules are on.
QCoro::Task<QSet<QString>> searchClientIdsAcross(PickerSearchScope scope, QString query, bool throughAssets = true);

// The ids of the records.
template <class T> QSet<QString> recordIdsOf(const std::vector<T>& items) {
    QSet<QString> ids;
    for (const T& item : items) ids.insert(item.id);
    return ids;
}

// The client ids the records name (those without a client are left out).
template <class T> QSet<QString> ownerIdsOf(const std::vector<T>& items) {
    QSet<QString> ids;
    for (const T& item : items)
        if (item.clientId && !item.clientId->isEmpty()) ids.insert(*item.clientId);
    return ids;
}

// What the client selection screen hands back: id, name, phone, email,
// company, tax_number and address ("" when missing).
QMap<QString, QString> clientSelectionResult(const Client& client);

}  // namespace qw
