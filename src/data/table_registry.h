#pragma once
#include "data/schema.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace qw {

// One entry of the fixed table order (creation order of a new file, order of
// AppDatabase::allTables).
struct TableRegistration {
    std::type_index type;
    const TableSpec& (*spec)();
    std::unique_ptr<TableBase> (*create)(AppDatabase* db);
};

// Defined in data/tables/table_registry.cpp.
const std::vector<TableRegistration>& tableRegistry();

// Index of a table class in the registry, -1 when it is not registered.
int tableRegistryIndex(const std::type_index& type);
int tableRegistryIndex(QStringView sqlName);

}  // namespace qw

// One registry entry: QW_REGISTER_TABLE(SyncQueueTable)
#define QW_REGISTER_TABLE(TableClass)                                                                                  \
    ::qw::TableRegistration {                                                                                          \
        std::type_index(typeid(::qw::TableClass)), &::qw::TableClass::Schema::spec,                                    \
            [](::qw::AppDatabase* db) -> std::unique_ptr<::qw::TableBase> {                                            \
                return std::make_unique<::qw::TableClass>(db);                                                         \
            }                                                                                                          \
    }
