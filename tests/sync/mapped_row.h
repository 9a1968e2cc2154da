/*
 * Turns a server row into the columns its local table would get, with the table chosen by name at
 * run time. A lookup finds the matching `InitialSync` mapper, and its result is flattened to a
 * `ColumnMap`. Tables thus share one result type although their mappers return different ones.
 */
#pragma once
// The row mapping of a table given by name, as the columns it sets: the table-driven
// tests run one case list across many tables.
#include "sync/initial_sync.h"

#include <map>
#include <stdexcept>

namespace qw {

inline ColumnMap mappedRow(const QString& table, const Json& row) {
    using Map = std::function<ColumnMap(const Json&)>;
// Wraps one mapper in a lambda without captures, so mappers with different result types fit the
// same map.
#define QW_BY_NAME(name, fn)                                                                                           \
    {                                                                                                                  \
        QStringLiteral(name), [](const Json& r) { return InitialSync::fn(r).toColumns(); }                             \
    }
    // Built on the first call and reused. A table must be listed here before a test can name it.
    static const std::map<QString, Map> maps = {
        QW_BY_NAME("clients", mapClients),
        QW_BY_NAME("vehicles", mapVehicles),
        QW_BY_NAME("properties", mapProperties),
        QW_BY_NAME("jobs", mapJobs),
        QW_BY_NAME("inventory", mapInventory),
        QW_BY_NAME("invoices", mapInvoices),
        QW_BY_NAME("expenses", mapExpenses),
        QW_BY_NAME("inbound_orders", mapInboundOrders),
        QW_BY_NAME("todos", mapTodos),
        QW_BY_NAME("vault", mapVault),
        QW_BY_NAME("form_links", mapFormLinks),
        QW_BY_NAME("form_submissions", mapFormSubmissions),
        QW_BY_NAME("job_payments", mapJobPayments),
        QW_BY_NAME("payment_connections", mapPaymentConnections),
        QW_BY_NAME("inventory_history", mapInventoryHistory),
        QW_BY_NAME("client_history", mapClientHistory),
        QW_BY_NAME("vehicle_history", mapVehicleHistory),
        QW_BY_NAME("property_history", mapPropertyHistory),
        QW_BY_NAME("job_history", mapJobHistory),
        QW_BY_NAME("invoice_history", mapInvoiceHistory),
        QW_BY_NAME("expense_history", mapExpenseHistory),
        QW_BY_NAME("vault_history", mapVaultHistory),
        QW_BY_NAME("inbound_order_history", mapInboundOrderHistory),
        QW_BY_NAME("user_settings", mapUserSettings),
    };
#undef QW_BY_NAME
    const auto it = maps.find(table);
    // An unknown name throws, so a misspelt table fails the test instead of passing with no
    // columns.
    if (it == maps.end()) throw std::invalid_argument(("no row mapping for " + table).toStdString());
    return it->second(row);
}

}  // namespace qw
