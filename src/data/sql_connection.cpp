/*
 * Wraps one SQLite handle and turns failed calls into SqliteException. Statements with parameters
 * go through prepare(), which caches compiled statements by their text; values are then bound, the
 * statement is stepped to its end and reset, which leaves the cached copy ready for reuse. Rows
 * come back either collected in a SqlResult or one at a time through a SqlCursor that reads the
 * statement's current row. SQLite's update and rollback hooks meanwhile maintain the set of
 * written tables that takeChangedTables() hands over. Scripts other than plain savepoint
 * statements bypass the cache and run through sqlite3_exec.
 */
#include "data/sql_connection.h"

#include <QStringEncoder>
#include <sqlite3.h>

#include <cstring>

namespace qw {

namespace {
constexpr int kMaxCachedStatements = 256;
// Longer texts (notes, payloads) rarely repeat: decoded each time.
constexpr int kMaxRepeatedTextBytes = 64;

// One SAVEPOINT, RELEASE or ROLLBACK TO statement with a plain name.
bool isSavepointStatement(const QString& sql) {
    // Stays empty when no verb matches, so the one emptiness test below covers both a foreign
    // statement and a verb without a name.
    QStringView name;
    for (QLatin1StringView verb :
         {QLatin1StringView("SAVEPOINT "), QLatin1StringView("RELEASE "), QLatin1StringView("ROLLBACK TO ")}) {
        if (sql.startsWith(verb)) {
            name = QStringView(sql).mid(verb.size());
            break;
        }
    }
    if (name.isEmpty()) return false;
    // ASCII letters, digits and underscore only: "RELEASE sp_1" passes, while "RELEASE a; DELETE
    // FROM t" fails at the semicolon and takes the script path.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_')) return false;
    return true;
}
}  // namespace

// The base class is initialised first, so it gets the message while the parameter is still whole;
// the move into message_ comes after.
SqliteException::SqliteException(int resultCode, int extendedCode, QString message, QString sql)
    : AppException(message),
      code_(resultCode),
      extended_(extendedCode),
      message_(std::move(message)),
      sql_(std::move(sql)) {}

SqlConnection::SqlConnection(const QString& path) {
    // NOMUTEX turns off SQLite's own locking on this handle, so two threads must not use the
    // connection at the same time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the error. Message and code are
        // read before the close, and a null handle means SQLite could not allocate one.
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        const int ext = db_ ? sqlite3_extended_errcode(db_) : rc;
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteException(rc, ext, msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Both hooks receive this object's address, so it must stay at that address for as long as the
    // handle is open.
    sqlite3_update_hook(db_, &SqlConnection::updateHook, this);
    sqlite3_rollback_hook(db_, &SqlConnection::rollbackHook, this);
}

SqlConnection::~SqlConnection() {
    // Statements belong to the cache and are finalised before the close; sqlite3_close_v2 would
    // otherwise keep the handle alive until the last one is gone.
    for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
}

void SqlConnection::updateHook(void* self, int, const char*, const char* table, long long) {
    auto* c = static_cast<SqlConnection*>(self);
    // Bulk writes hit the same table row after row: skip the set insert then.
    if (c->lastTable_ == table && !c->changed_.isEmpty()) return;
    // Writes to a, a, b, a insert three times and leave the set {a, b}: only a direct repeat is
    // skipped.
    c->lastTable_ = table;
    c->changed_.insert(QString::fromUtf8(table));
}

// Runs when a transaction is rolled back, so that tables whose writes were undone are not reported
// as changed.
void SqlConnection::rollbackHook(void* self) {
    auto* c = static_cast<SqlConnection*>(self);
    c->changed_.clear();
    c->lastTable_.clear();
}

// Hands over the collected names and starts again from an empty set, so a second call with no
// write in between returns nothing.
QSet<QString> SqlConnection::takeChangedTables() {
    lastTable_.clear();
    return std::exchange(changed_, {});
}

// Takes code and message from the connection, not from rc, so it must run before another SQLite
// call replaces that error state.
void SqlConnection::fail(int rc, const QString& sql) {
    Q_UNUSED(rc);
    throw SqliteException(sqlite3_errcode(db_), sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)),
                          sql);
}

// Returns a statement that is reset, has no bindings and stays owned by the cache; callers must
// not finalise it.
sqlite3_stmt* SqlConnection::prepare(const QString& sql) {
    auto it = cache_.constFind(sql);
    if (it != cache_.constEnd()) {
        sqlite3_stmt* s = it.value();
        sqlite3_reset(s);
        // A reset alone keeps the old parameter values, so they are cleared separately.
        sqlite3_clear_bindings(s);
        return s;
    }
    if (cache_.size() >= kMaxCachedStatements) {
        for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
        cache_.clear();
        // Row counts are keyed by statement address, and a later statement may be given the
        // address of a finalised one.
        rowsLastTime_.clear();
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) fail(rc, sql);
    if (!stmt)  // empty text
        throw SqliteException(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("empty SQL statement"), sql);
    // SQLite compiles just the first statement and points tail at the rest. "SELECT 1; " is
    // accepted, "SELECT 1; SELECT 2" is refused, and the statement is finalised here because the
    // cache does not hold it yet.
    if (tail && *tail) {
        for (const char* p = tail; *p; ++p) {
            if (!QChar::isSpace(uchar(*p)) && *p != ';') {
                sqlite3_finalize(stmt);
                throw SqliteException(SQLITE_MISUSE, SQLITE_MISUSE,
                                      QStringLiteral("only one statement may be run with parameters"), sql);
            }
        }
    }
    cache_.insert(sql, stmt);
    return stmt;
}

// Checked up front because SQLite treats an unbound parameter as NULL: two values for three
// placeholders would otherwise run without an error.
void SqlConnection::checkParameterCount(sqlite3_stmt* stmt, size_t given, const QString& sql) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != int(given))
        throw SqliteException(SQLITE_RANGE, SQLITE_RANGE,
                              QStringLiteral("statement expects %1 parameters, got %2").arg(expected).arg(given), sql);
}

void SqlConnection::bindOne(sqlite3_stmt* stmt, int index, const SqlValue& v, const QString& sql) {
    int rc = SQLITE_OK;
    switch (v.type()) {
    case SqlValue::Type::Null: rc = sqlite3_bind_null(stmt, index); break;
    case SqlValue::Type::Integer: rc = sqlite3_bind_int64(stmt, index, v.integer()); break;
    case SqlValue::Type::Real: rc = sqlite3_bind_double(stmt, index, v.real()); break;
    case SqlValue::Type::Text: bindText(stmt, index, v.text()); break;
    }
    if (rc != SQLITE_OK) fail(rc, sql);
}

void SqlConnection::bindNull(PreparedStatement stmt, int index) { sqlite3_bind_null(stmt.stmt_, index); }

void SqlConnection::bindInteger(PreparedStatement stmt, int index, qint64 v) {
    sqlite3_bind_int64(stmt.stmt_, index, v);
}

void SqlConnection::bindReal(PreparedStatement stmt, int index, double v) { sqlite3_bind_double(stmt.stmt_, index, v); }

void SqlConnection::bindText(sqlite3_stmt* stmt, int index, const QString& v) {
    // The file is UTF-8: encode into a buffer of our own (kept per parameter and
    // reused) so SQLite neither copies nor converts the text.
    if (size_t(index) > textScratch_.size()) textScratch_.resize(size_t(index));
    // Parameters count from 1, buffers from 0. Growing the outer container leaves the inner
    // buffers' storage in place, so pointers bound for earlier parameters still hold. The extra
    // byte gives even an empty text a non-null pointer; SQLite would bind a null pointer as NULL.
    std::vector<char>& buf = textScratch_[size_t(index) - 1];
    const size_t units = size_t(v.size());
    // Grown only: resizing a vector clears what it adds.
    if (buf.size() < units + 1) buf.resize(units + 1);
    // Nearly all texts are ASCII: one narrowing copy (which the compiler
    // vectorises), checked as it goes; anything else goes through the codec.
    const char16_t* src = QStringView(v).utf16();
    char* out = buf.data();
    char16_t seen = 0;
    for (size_t i = 0; i < units; ++i) {
        // ORing all units together leaves a value of 0x80 or more exactly when at least one unit
        // is not ASCII, without a branch in the loop.
        seen |= src[i];
        out[i] = char(src[i]);
    }
    size_t bytes = units;
    // The narrowed bytes are wrong in this case and are overwritten from the start. "aé" has 2
    // units but 3 bytes, so the length is taken from the encoder.
    if (seen >= 0x80) {
        QStringEncoder encoder(QStringEncoder::Utf8);
        const size_t need = size_t(encoder.requiredSpace(v.size())) + 1;
        if (buf.size() < need) buf.resize(need);
        bytes = size_t(encoder.appendToBuffer(buf.data(), v) - buf.data());
    }
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so these bytes must stay
    // unchanged while the statement may still read them.
    sqlite3_bind_text(stmt, index, buf.data(), int(bytes), SQLITE_STATIC);
}

void SqlConnection::resetStatement(PreparedStatement stmt) { sqlite3_reset(stmt.stmt_); }

int SqlConnection::stepStatement(PreparedStatement stmt, const QString& sql) {
    step(stmt.stmt_, sql);
    return sqlite3_changes(db_);
}

void SqlConnection::bindAll(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql) {
    checkParameterCount(stmt, params.size(), sql);
    for (size_t i = 0; i < params.size(); ++i) bindOne(stmt, int(i) + 1, params[i], sql);
}

// The match is exact, including case; with duplicate labels the first column wins, and -1 means
// none.
int SqlCursor::columnIndex(QStringView label) const {
    for (int i = 0; i < labels_.size(); ++i)
        if (labels_[i] == label) return i;
    return -1;
}

// The row argument is ignored: values come from the row the statement stands on. The type is asked
// first, since it is no longer defined once a conversion has taken place. Blobs fall into the text
// branch.
SqlValue SqlCursor::at(int, int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return SqlValue(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_column_double(stmt_, column));
    case SQLITE_NULL: return SqlValue();
    default: return SqlValue(storedText(column));
    }
}

// Returns false for NULL and leaves out untouched. Numbers are formatted through SqlValue, so
// SQLite does not convert the stored value to text.
bool SqlCursor::readText(int column, QString& out) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: out = at(0, column).toText(); return true;
    default: out = storedText(column); return true;
    }
}

bool SqlCursor::isInteger(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER; }

// Does not check the type: SQLite converts, so NULL reads as 0. isInteger() tells the cases apart.
qint64 SqlCursor::integerAt(int column) const { return qint64(sqlite3_column_int64(stmt_, column)); }

QString SqlCursor::storedText(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // Asked after the text call, which may convert the value and thereby change its length.
    const int bytes = sqlite3_column_bytes(stmt_, column);
    if (!p || bytes > kMaxRepeatedTextBytes || size_t(column) >= repeats_.size()) return QString::fromUtf8(p, bytes);
    RepeatedText& last = repeats_[size_t(column)];
    // Compares raw bytes with the column's previous text: "open", "open", "done" is decoded twice,
    // and the repeat shares the held QString. The held flag keeps a fresh slot from matching an
    // empty text.
    if (!last.held || last.utf8.size() != size_t(bytes) || std::memcmp(last.utf8.data(), p, size_t(bytes)) != 0) {
        last.utf8.assign(p, size_t(bytes));
        last.text = QString::fromUtf8(p, bytes);
        last.held = true;
    }
    return last.text;
}

// Points into SQLite's own memory without a copy; the view ends with the next step or reset, or a
// conversion of that column.
QByteArrayView SqlCursor::utf8At(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QByteArrayView(p, p ? qsizetype(sqlite3_column_bytes(stmt_, column)) : 0);
}

void SqlConnection::forEachRow(const QString& sql, const SqlParams& params,
                               const std::function<void(const SqlCursor&)>& fn) {
    sqlite3_stmt* stmt = prepare(sql);
    bindAll(stmt, params, sql);
    const int n = sqlite3_column_count(stmt);
    QStringList labels;
    labels.reserve(n);
    for (int i = 0; i < n; ++i) labels << QString::fromUtf8(sqlite3_column_name(stmt, i));
    // One cursor serves the whole loop, since it reads whatever row the statement is on. The last
    // argument is the row count of the previous complete run, or 0 if there was none.
    const SqlCursor cursor(stmt, labels, rowsLastTime_.value(stmt));
    int rc;
    qsizetype rows = 0;
    try {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            fn(cursor);
            ++rows;
        }
    } catch (...) {
        // A throwing callback would otherwise leave the cached statement in the middle of its
        // rows, with its read still open.
        sqlite3_reset(stmt);
        throw;
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(stmt);
        fail(rc, sql);
    }
    sqlite3_reset(stmt);
    rowsLastTime_.insert(stmt, rows);
}

void SqlConnection::step(sqlite3_stmt* stmt, const QString& sql) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        // Resetting ends the failed run and keeps its error on the connection, where fail() picks
        // it up.
        sqlite3_reset(stmt);
        fail(rc, sql);
    }
    sqlite3_reset(stmt);
}

SqlResult SqlConnection::select(const QString& sql, const SqlParams& params) {
    sqlite3_stmt* stmt = prepare(sql);
    bindAll(stmt, params, sql);
    const int n = sqlite3_column_count(stmt);
    QStringList cols;
    cols.reserve(n);
    for (int i = 0; i < n; ++i) cols << QString::fromUtf8(sqlite3_column_name(stmt, i));
    SqlResult result(cols);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Cells are appended left to right, row after row, matching the column list given to the
        // result.
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: result.append(SqlValue(qint64(sqlite3_column_int64(stmt, i)))); break;
            case SQLITE_FLOAT: result.append(SqlValue(sqlite3_column_double(stmt, i))); break;
            case SQLITE_NULL: result.append(SqlValue()); break;
            default: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                const int bytes = sqlite3_column_bytes(stmt, i);
                result.append(SqlValue(QString::fromUtf8(p, bytes)));
                break;
            }
            }
        }
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(stmt);
        fail(rc, sql);
    }
    sqlite3_reset(stmt);
    return result;
}

int SqlConnection::execute(const QString& sql, const SqlParams& params) { return run(prepare(sql), params, sql); }

int SqlConnection::run(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql) {
    // Needed for a statement that did not come fresh from prepare(): SQLite refuses to bind while
    // one is still running.
    sqlite3_reset(stmt);
    bindAll(stmt, params, sql);
    step(stmt, sql);
    return sqlite3_changes(db_);
}

qint64 SqlConnection::insert(const QString& sql, const SqlParams& params) {
    sqlite3_stmt* stmt = prepare(sql);
    bindAll(stmt, params, sql);
    step(stmt, sql);
    // If the statement added no row, as with an ignored conflict, this is still the rowid of an
    // earlier insert on the connection.
    return sqlite3_last_insert_rowid(db_);
}

void SqlConnection::executeScript(const QString& sql) {
    // Savepoints open and close around every write: prepared once and kept,
    // not parsed again each time.
    if (isSavepointStatement(sql)) {
        step(prepare(sql), sql);
        return;
    }
    char* err = nullptr;
    // Runs the statements in order and stops at the first error; earlier ones keep their effect
    // unless a surrounding transaction is rolled back.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
        // SQLite allocated this text, so it is released here, after the copy into msg and before
        // the throw.
        sqlite3_free(err);
        throw SqliteException(rc, sqlite3_extended_errcode(db_), msg, sql);
    }
}

int SqlConnection::userVersion() {
    const SqlResult r = select(QStringLiteral("PRAGMA user_version"));
    return r.isEmpty() ? 0 : int(r.at(0, 0).toInteger());
}

void SqlConnection::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is our own integer.
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Autocommit is off from BEGIN until the commit or rollback, and also inside an outermost
// SAVEPOINT.
bool SqlConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

qint64 SqlConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqlConnection::changes() const { return sqlite3_changes(db_); }

// Counts since the connection was opened and includes rows changed by triggers, whereas changes()
// covers just the latest INSERT, UPDATE or DELETE.
qint64 SqlConnection::totalChanges() const { return qint64(sqlite3_total_changes64(db_)); }

}  // namespace qw
