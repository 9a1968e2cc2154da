#pragma once
// Every table of the local database created on a bare connection, from the
// table objects of a database whose own file is never opened.
#include "data/app_database.h"
#include "data/sql_connection.h"

namespace qw::test {

inline void createAllTables(SqlConnection& connection) {
    AppDatabase tables;
    AppDatabase::createAllTables(connection, tables.allTables());
}

}  // namespace qw::test
