#include "data/table_registry.h"

#include "data/tables/all_tables.h"

namespace qw {

const std::vector<TableRegistration>& tableRegistry() {
    // Fixed order: a new file's tables are created in this order, and
    // AppDatabase::allTables lists them so.
    static const std::vector<TableRegistration> registry = {
        QW_REGISTER_TABLE(ClientsTable),
        QW_REGISTER_TABLE(VehiclesTable),
        QW_REGISTER_TABLE(PropertiesTable),
        QW_REGISTER_TABLE(JobsTable),
        QW_REGISTER_TABLE(InventoryTable),
        QW_REGISTER_TABLE(InvoicesTable),
        QW_REGISTER_TABLE(ExpensesTable),
        QW_REGISTER_TABLE(InboundOrdersTable),
        QW_REGISTER_TABLE(TodosTable),
        QW_REGISTER_TABLE(JobPaymentsTable),
        QW_REGISTER_TABLE(PaymentConnectionsTable),
        QW_REGISTER_TABLE(VaultTable),
        QW_REGISTER_TABLE(FormLinksTable),
        QW_REGISTER_TABLE(FormSubmissionsTable),
        QW_REGISTER_TABLE(UserSettingsCacheTable),
        QW_REGISTER_TABLE(ShopStatusCacheTable),
        QW_REGISTER_TABLE(NotificationPreferencesCacheTable),
        QW_REGISTER_TABLE(CardSlipsTable),
        QW_REGISTER_TABLE(InventoryHistoryTable),
        QW_REGISTER_TABLE(JobHistoryTable),
        QW_REGISTER_TABLE(ClientHistoryTable),
        QW_REGISTER_TABLE(VehicleHistoryTable),
        QW_REGISTER_TABLE(PropertyHistoryTable),
        QW_REGISTER_TABLE(ExpenseHistoryTable),
        QW_REGISTER_TABLE(InvoiceHistoryTable),
        QW_REGISTER_TABLE(VaultHistoryTable),
        QW_REGISTER_TABLE(InboundOrderHistoryTable),
        QW_REGISTER_TABLE(SyncQueueTable),
        QW_REGISTER_TABLE(SyncMetaTable),
        QW_REGISTER_TABLE(FileUploadQueueTable),
    };
    return registry;
}

}  // namespace qw
