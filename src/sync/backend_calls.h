#pragma once
// The backend requests of the push side as callables for supabaseCall (which
// may run one twice after a token refresh). Built in plain functions: lambdas
// made inside coroutines that capture coroutine parameters miscompile with GCC 12.
#include "backend/backend_client.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace qw::backendcall {

using JsonCall = std::function<QCoro::Task<Json>()>;

// Upsert (merging on `onConflict`, or the key when empty), returning the stored rows when asked.
JsonCall upsert(BackendClient* b, QString table, Json rows, QString onConflict, bool returnRows);
// Insert of rows whose `onConflict` key the backend does not hold yet; a row it holds is left
// as it is and is not among the rows returned.
JsonCall insertMissing(BackendClient* b, QString table, Json rows, QString onConflict);
// Plain insert of a row or a list of rows, returning the stored rows when asked.
JsonCall insert(BackendClient* b, QString table, Json rows, bool returnRows = false);
// Update of the rows whose `column` equals `value`, returning them.
JsonCall update(BackendClient* b, QString table, Json patch, QString column, QString value);
// Update of the rows matching every column = value pair, returning `columns` of them.
JsonCall updateWhere(BackendClient* b, QString table, Json patch, std::vector<std::pair<QString, QString>> equals,
                     QString columns);
JsonCall remove(BackendClient* b, QString table, QString column, QString value);
// At most `limit` rows whose `column` equals `value` (every one when `limit` is 0).
JsonCall selectWhere(BackendClient* b, QString table, QString columns, QString column, QString value, int limit);
JsonCall rpc(BackendClient* b, QString name, Json params);
JsonCall removeObjects(BackendClient* b, QString bucket, QStringList paths);
std::function<QCoro::Task<QString>()> upload(BackendClient* b, QString bucket, QString path, QByteArray bytes,
                                             UploadOptions options);

}  // namespace qw::backendcall
