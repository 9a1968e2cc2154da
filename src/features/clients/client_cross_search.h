#pragma once
// The searches the record pickers run: clients by their own fields, by a
// phone number typed in any notation and through the vehicles and properties
// they own; jobs and documents by their list searches. Each gives id sets.
#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

namespace qw {

class ClientRepo;
class VehicleRepo;
class PropertyRepo;
class JobRepo;
class InvoiceRepo;
struct Client;

// Where the picker searches read their repositories and module switches.
struct PickerSearchScope {
    const ClientRepo* clients = nullptr;
    const VehicleRepo* vehicles = nullptr;
    const PropertyRepo* properties = nullptr;
    const JobRepo* jobs = nullptr;
    const InvoiceRepo* invoices = nullptr;
    // AppModules::instance().isEnabled when unset.
    std::function<bool(const QString& moduleId)> moduleEnabled;

    // The process-wide repositories.
    static PickerSearchScope shared();
    bool isEnabled(const QString& moduleId) const;
};

// Client ids matching the query: own fields (a failure fails the search),
// plus, each guarded (a failure is logged and adds nothing), the phone
// branch for a phone-like query and, through assets, the owners of matching
// vehicles and properties while those modules are on.
QCoro::Task<QSet<QString>> searchClientIdsAcross(PickerSearchScope scope, QString query, bool throughAssets = true);
QCoro::Task<QSet<QString>> searchJobIds(PickerSearchScope scope, QString query);
QCoro::Task<QSet<QString>> searchDocumentIds(PickerSearchScope scope, QString query);
// The job pickers' search: the matching jobs' ids and the ids of the clients the query finds by
// their own fields and phone numbers (not through assets: a plate should not list every job
// of its owner), so that a list can match a job by its id or its client's.
QCoro::Task<QSet<QString>> searchJobAndClientIds(PickerSearchScope scope, QString query);

// What the client selection screen hands back: id, name, phone, email,
// company, tax_number and address ("" when missing).
QMap<QString, QString> clientSelectionResult(const Client& client);

}  // namespace qw
