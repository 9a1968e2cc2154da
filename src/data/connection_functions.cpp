#include "data/app_database.h"
#include "data/sql_connection.h"

#include "search/search_sql_functions.h"

#include <sqlite3.h>

namespace qw {

// Every connection gets the SQL functions that the search conditions call.
void installConnectionFunctions(SqlConnection& connection) {
    const int rc = registerSearchSqlFunctions(connection.handle());
    if (rc != SQLITE_OK) throw SqliteException(rc, rc, QStringLiteral("cannot register the search SQL functions"));
}

}  // namespace qw
