#include "data/tables/schema_upgrade.h"

#include "core/log.h"
#include "data/app_database.h"
#include "data/queries/clients_dao.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/jobs_dao.h"
#include "data/queries/properties_dao.h"
#include "data/queries/todos_dao.h"
#include "data/queries/vault_dao.h"
#include "data/queries/vehicles_dao.h"
#include "data/sql_connection.h"
#include "data/tables/all_tables.h"

#include <QRegularExpression>

namespace qw {

namespace {

UpgradeStatement stops(QString sql) { return {std::move(sql), false}; }

UpgradeStatement ignored(QString sql) { return {std::move(sql), true}; }

UpgradeStep step(int version, std::vector<UpgradeStatement> statements) { return {version, std::move(statements)}; }

// "ALTER TABLE <t> ADD COLUMN <c> ..." -> (t, c); empty for any other statement.
std::pair<QString, QString> addedColumn(const QString& sql) {
    static const QRegularExpression re(QStringLiteral("^ALTER TABLE (\\w+) ADD COLUMN (\\w+) "));
    const auto m = re.match(sql);
    if (!m.hasMatch()) return {};
    return {m.captured(1), m.captured(2)};
}

bool hasColumn(SqlConnection& c, const QString& table, const QString& column) {
    // Both names come from the fixed statements above, never from outside.
    const SqlResult r = c.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    for (int i = 0; i < r.rowCount(); ++i)
        if (r.at(i, 0).toText() == column) return true;
    return false;
}

void runStatement(SqlConnection& c, const UpgradeStatement& st) {
    try {
        c.executeScript(st.sql);
    } catch (const SqliteException&) {
        // SQLite may end the whole transaction on some errors (disk full, I/O);
        // then nothing after this may run as if it were still part of the upgrade.
        if (!c.inTransaction()) throw;
        if (st.ignoreErrors) return;
        // A column an earlier, interrupted upgrade already added is no failure:
        // this lets such files finish instead of stopping here on every open.
        const auto [table, column] = addedColumn(st.sql);
        if (!table.isEmpty() && hasColumn(c, table, column)) return;
        throw;
    }
}

QString shopStatusCacheStatement() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS shop_status_cache ("
                          "id TEXT NOT NULL PRIMARY KEY, "
                          "user_id TEXT NOT NULL, "
                          "status TEXT NOT NULL DEFAULT 'open', "
                          "return_message TEXT NOT NULL DEFAULT '', "
                          "closed_message TEXT NOT NULL DEFAULT '', "
                          "emergency_phone TEXT NOT NULL DEFAULT '', "
                          "business_hours TEXT NOT NULL DEFAULT '{}', "
                          "auto_mode INTEGER NOT NULL DEFAULT 0, "
                          "created_at TEXT, "
                          "updated_at TEXT)");
}

QString notificationPreferencesCacheStatement() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS notification_preferences_cache ("
                          "user_id TEXT NOT NULL, "
                          "type TEXT NOT NULL, "
                          "enabled INTEGER NOT NULL DEFAULT 1, "
                          "updated_at TEXT, "
                          "local_updated_at TEXT, "
                          "is_synced INTEGER NOT NULL DEFAULT 1, "
                          "PRIMARY KEY (user_id, type))");
}

std::vector<UpgradeStatement> eachIgnored(const QString& before, const QStringList& names, const QString& after) {
    std::vector<UpgradeStatement> out;
    for (const QString& n : names) out.push_back(ignored(before + n + after));
    return out;
}

std::vector<UpgradeStep> buildSteps() {
    const QStringList softDeleteTables = {
        QStringLiteral("clients"),    QStringLiteral("vehicles"),         QStringLiteral("properties"),
        QStringLiteral("jobs"),       QStringLiteral("invoices"),         QStringLiteral("expenses"),
        QStringLiteral("inventory"),  QStringLiteral("inbound_orders"),   QStringLiteral("vault"),
        QStringLiteral("form_links"), QStringLiteral("form_submissions"), QStringLiteral("todos")};

    std::vector<UpgradeStatement> step16 = {
        ignored(QStringLiteral("ALTER TABLE sync_queue ADD COLUMN op_id TEXT")),
        ignored(QStringLiteral("ALTER TABLE invoices ADD COLUMN local_pdf_path TEXT")),
        ignored(QStringLiteral("ALTER TABLE expenses ADD COLUMN local_pdf_path TEXT")),
        stops(notificationPreferencesCacheStatement()),
    };

    const QStringList indexes = uniqueIndexStatements();

    return {
        step(2, {stops(QStringLiteral("ALTER TABLE sync_queue ADD COLUMN user_id TEXT NOT NULL DEFAULT ''")),
                 stops(QStringLiteral("ALTER TABLE file_upload_queue ADD COLUMN user_id TEXT NOT NULL DEFAULT ''"))}),
        step(3, {stops(QStringLiteral("ALTER TABLE sync_queue ADD COLUMN last_attempted_at TEXT"))}),
        step(5, {stops(QStringLiteral("ALTER TABLE form_links ADD COLUMN updated_at TEXT"))}),
        step(6, {stops(indexes[0])}),
        step(7, {stops(indexes[1])}),
        step(8, {ignored(QStringLiteral("ALTER TABLE vehicles ADD COLUMN images TEXT NOT NULL DEFAULT '[]'")),
                 ignored(QStringLiteral("ALTER TABLE vehicles ADD COLUMN pdfs TEXT NOT NULL DEFAULT '[]'")),
                 ignored(QStringLiteral("ALTER TABLE properties ADD COLUMN images TEXT NOT NULL DEFAULT '[]'")),
                 ignored(QStringLiteral("ALTER TABLE properties ADD COLUMN pdfs TEXT NOT NULL DEFAULT '[]'")),
                 ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN pdfs TEXT NOT NULL DEFAULT '[]'"))}),
        step(9, {ignored(QStringLiteral("ALTER TABLE expenses ADD COLUMN parent_recurring_id TEXT"))}),
        step(10, {ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN manual_cost_tax_rate REAL"))}),
        step(11, {stops(shopStatusCacheStatement())}),
        step(12, eachIgnored(QStringLiteral("ALTER TABLE "), softDeleteTables,
                             QStringLiteral(" ADD COLUMN deleted_at TEXT"))),
        step(13, {ignored(QStringLiteral(
                     "ALTER TABLE user_settings_cache ADD COLUMN tax_mode TEXT NOT NULL DEFAULT 'inclusive'"))}),
        step(14, {ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN tax_mode TEXT NOT NULL DEFAULT 'exclusive'"))}),
        step(15, {ignored(QStringLiteral("ALTER TABLE clients ADD COLUMN country_code TEXT"))}),
        step(16, std::move(step16)),
        step(17, {ignored(
                     QStringLiteral("ALTER TABLE invoices ADD COLUMN document_type TEXT NOT NULL DEFAULT 'invoice'"))}),
        step(18, {ignored(QStringLiteral("ALTER TABLE inventory ADD COLUMN tax_rate REAL"))}),
        step(19, {ignored(QStringLiteral("ALTER TABLE inventory ADD COLUMN sale_location TEXT")),
                  ignored(QStringLiteral("ALTER TABLE inventory ADD COLUMN pos_enabled INTEGER NOT NULL DEFAULT 0"))}),
        step(20, {ignored(QStringLiteral(
                     "ALTER TABLE user_settings_cache ADD COLUMN onboarding TEXT NOT NULL DEFAULT '{}'"))}),
        step(21, {ignored(QStringLiteral("ALTER TABLE user_settings_cache ADD COLUMN full_name TEXT"))}),
        step(22,
             {ignored(QStringLiteral("ALTER TABLE invoices ADD COLUMN tax_mode TEXT NOT NULL DEFAULT 'exclusive'"))}),
        step(23, {ignored(QStringLiteral("ALTER TABLE form_links ADD COLUMN scope TEXT NOT NULL DEFAULT 'full'")),
                  ignored(QStringLiteral("ALTER TABLE form_links ADD COLUMN client_id TEXT"))}),
        step(24, {ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN signature_url TEXT")),
                  ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN signed_at TEXT"))}),
        step(25, {ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN refunded_at TEXT")),
                  ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN refunded_amount REAL NOT NULL DEFAULT 0.0")),
                  ignored(QStringLiteral("ALTER TABLE jobs ADD COLUMN refunded_tax REAL NOT NULL DEFAULT 0.0")),
                  ignored(QStringLiteral("ALTER TABLE invoices ADD COLUMN credit_note_of TEXT"))}),
        step(26, {ignored(QStringLiteral("ALTER TABLE invoices ADD COLUMN refund_restock TEXT"))}),
        // Whole tables from their current definitions; the later column steps
        // for job_payments then find their columns there and drop the error.
        step(28, {stops(JobPaymentsTable(nullptr).createStatement()),
                  stops(PaymentConnectionsTable(nullptr).createStatement())}),
        step(39, {stops(CardSlipsTable(nullptr).createStatement())}),
        step(38, {ignored(QStringLiteral("ALTER TABLE clients ADD COLUMN extra_phones TEXT"))}),
        step(37, eachIgnored(QStringLiteral("ALTER TABLE "),
                             {QStringLiteral("clients"), QStringLiteral("vehicles"), QStringLiteral("properties"),
                              QStringLiteral("jobs")},
                             QStringLiteral(" ADD COLUMN record_no INTEGER"))),
        step(36, {ignored(QStringLiteral("ALTER TABLE expenses ADD COLUMN linked_inbound_order_id TEXT"))}),
        step(35,
             {ignored(QStringLiteral(
                  "ALTER TABLE user_settings_cache ADD COLUMN purchase_basis TEXT NOT NULL DEFAULT 'net'")),
              ignored(QStringLiteral("ALTER TABLE inventory ADD COLUMN purchase_basis TEXT NOT NULL DEFAULT 'net'")),
              ignored(QStringLiteral("ALTER TABLE inventory ADD COLUMN purchase_tax_rate REAL"))}),
        step(34, {ignored(QStringLiteral(
                     "ALTER TABLE expenses ADD COLUMN exclude_from_reports INTEGER NOT NULL DEFAULT 0"))}),
        step(33, eachIgnored(QStringLiteral("ALTER TABLE job_payments ADD COLUMN "),
                             {QStringLiteral("card_last4"), QStringLiteral("card_brand")}, QStringLiteral(" TEXT"))),
        step(32, {ignored(QStringLiteral("ALTER TABLE job_payments ADD COLUMN invoice_id TEXT"))}),
        step(31, {ignored(QStringLiteral("ALTER TABLE todos ADD COLUMN linked_name TEXT"))}),
        step(30, eachIgnored(QStringLiteral("ALTER TABLE todos ADD COLUMN "),
                             {QStringLiteral("linked_type"), QStringLiteral("linked_id")}, QStringLiteral(" TEXT"))),
        step(29, {ignored(QStringLiteral("ALTER TABLE invoices ADD COLUMN document_snapshot TEXT"))}),
        step(27, {ignored(QStringLiteral("ALTER TABLE inventory ADD COLUMN price_2 REAL"))}),
    };
}

}  // namespace

const QStringList& lookupIndexStatements() {
    // The duplicate job invoices check reads this alone (job order, status).
    static const QStringList statements = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_job ON invoices (user_id, job_id, status) "
                       "WHERE deleted_at IS NULL AND document_type = 'invoice' "
                       "AND job_id IS NOT NULL AND job_id != ''"),
        // Job counts per client (the clients' figures and their jobs sort), read
        // off the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_client ON jobs (user_id, client_id) "
                       "WHERE deleted_at IS NULL"),
        // The overdue marking's candidates: the sent invoices due before now, read in due order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_sent_due ON invoices (user_id, due_date) "
                       "WHERE status = 'sent' AND document_type = 'invoice' AND deleted_at IS NULL"),
        // A job's payments (the conflict lock and the job screens sum them per job).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_job_payments_user_job ON job_payments (user_id, job_id)"),
        // The default order of each record list, tie-break included, so its
        // first page is read off the index instead of sorting the whole table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_scheduled ON jobs (user_id, scheduled_date DESC, id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_invoices_user_date ON invoices (user_id, invoice_date DESC, id)"),
        // One client's documents in the list's default order (the e-mail document chooser, a
        // client's documents), read off the index instead of walking every document of the user.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_client_date ON invoices "
                       "(user_id, client_id, invoice_date DESC, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vehicles_user_recent ON vehicles "
                       "(user_id, COALESCE(updated_at, created_at) DESC, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_clients_user_recent ON clients "
                       "(user_id, COALESCE(updated_at, created_at) DESC, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_user_recent ON inventory "
                       "(user_id, COALESCE(updated_at, created_at) DESC, id)"),
        // The drain's next batch in queue order, read off the index up to its limit instead of
        // sorting the whole queue for every batch. Priority alone: the queue's other reads by
        // user keep the table scan they had.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_priority ON sync_queue (priority)"),
        // A record's waiting changes: the coalescing of every enqueue and the drain's questions
        // about a record (a queued create, later changes, its stock moves) read them here instead
        // of walking the whole queue, which made a large import's queue drain at 13 a second.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_sync_queue_record ON sync_queue (table_name, record_id, operation)"),
        // A record number typed into the search ("J-500", "#500") finds its row
        // without reading the table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_record_no ON jobs (record_no)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vehicles_record_no ON vehicles (record_no)"),
        // The folded name orders (foldedLowerColumn) of clients and vault
        // entries; read backwards, only equal names are sorted by id. Every
        // connection installs search_fold_key before this runs; a change to
        // its folding needs new index names.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_clients_user_name ON clients "
                       "(user_id, search_fold_key(name), id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vault_user_title ON vault "
                       "(user_id, search_fold_key(title), id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_user_name ON inventory "
                       "(user_id, search_fold_key(name), id)"),
        // The vehicles' make order (make, then model, equal names by id), one index for each
        // direction, so the first page of either is read off an index. Live rows only.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vehicles_user_make ON vehicles "
                       "(user_id, search_fold_key(make), search_fold_key(model), id) WHERE deleted_at IS NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vehicles_user_make_desc ON vehicles "
                       "(user_id, search_fold_key(make) DESC, search_fold_key(model) DESC, id) "
                       "WHERE deleted_at IS NULL"),
        // A make chip's rows (the chip compares LOWER(make)) and the count card, which reads the
        // user's live vehicles off this index alone (hence the null column at its end).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vehicles_user_make_chip ON vehicles "
                       "(user_id, LOWER(make), deleted_at) WHERE deleted_at IS NULL"),
        // The price orders of the stock list, and the uses of an item (its
        // removals) that the most-used order counts per row.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_user_price ON inventory "
                       "(user_id, COALESCE(price, 0.0), id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_history_uses ON inventory_history (item_id) "
                       "WHERE type = 'remove' AND linked_inbound_order_id IS NULL"),
        // The stock picker's use counts of all the user's items, one grouped read off this
        // index alone (its filter columns are kept in it for that).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_history_user_uses ON inventory_history "
                       "(user_id, item_id, type, linked_inbound_order_id, id) "
                       "WHERE type = 'remove' AND linked_inbound_order_id IS NULL"),
        // An item's history on its details screen, newest first.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_history_item_time ON inventory_history "
                       "(item_id, created_at DESC, id DESC)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vault_user_recent ON vault "
                       "(user_id, COALESCE(updated_at, created_at) DESC, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inbound_orders_user_recent ON inbound_orders "
                       "(user_id, COALESCE(updated_at, created_at) DESC, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_properties_user_recent ON properties "
                       "(user_id, COALESCE(updated_at, created_at) DESC, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_expenses_user_date ON expenses "
                       "(user_id, COALESCE(date, created_at) DESC, id)"),
        // The payments of a recurring series on one day (reminders, next payment).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_expenses_user_series ON expenses "
                       "(user_id, parent_recurring_id, date) WHERE parent_recurring_id IS NOT NULL"),
        // The counter sales still waiting for their card payment, and the confirmed
        // payments of a document: what the pending-sale reconciler reads at start-up.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_pending ON invoices (user_id) "
                       "WHERE LOWER(status) = 'pending' AND deleted_at IS NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_job_payments_confirmed_invoice ON job_payments (invoice_id) "
                       "WHERE status = 'confirmed' AND deleted_at IS NULL"),
        // The counter's sales history by amount, largest first (a refund by its size).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_abs_total ON invoices "
                       "(user_id, abs(total) DESC, id)"),
        // The dashboard's reads, each bounded by its index: the open jobs scheduled before
        // today, the newest jobs, the jobs finished in a month, the overdue invoices, the
        // stock at or below its critical quantity and the open tasks in due order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_open_scheduled ON jobs (user_id, scheduled_date) "
                       "WHERE deleted_at IS NULL AND UPPER(COALESCE(status, '')) NOT IN ('DONE', 'CANCEL')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_created ON jobs (user_id, created_at DESC)"),
        // The jobs list's two counts (all and open, by status and date range; refunded jobs are
        // never listed) read off the index alone instead of every row of the user. Partial, so
        // that reads of other job rows keep the indexes (and the row order) they had.
        // The two null columns at its end let SQLite answer from the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_counts ON jobs "
                       "(user_id, status, scheduled_date, deleted_at, refunded_at) "
                       "WHERE deleted_at IS NULL AND refunded_at IS NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_completed ON jobs (user_id, completed_date) "
                       "WHERE deleted_at IS NULL AND completed_date IS NOT NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_overdue ON invoices (user_id) "
                       "WHERE LOWER(status) = 'overdue' AND document_type = 'invoice' AND deleted_at IS NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_user_low ON inventory (user_id) "
                       "WHERE deleted_at IS NULL AND quantity <= critical_quantity"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_todos_user_open_due ON todos (user_id, is_completed, due_date)"),
        // A receipt finds each order line's stock item by its SKU, ignoring case. The SKU
        // leads, so reads by user alone keep their own indexes.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inventory_sku_folded ON inventory (lower(sku), user_id)"),
        // The invoices list's counts (its invoices and credit notes, all and open, by status and
        // date range) off the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_list_counts ON invoices "
                       "(user_id, status, invoice_date, document_type, deleted_at) "
                       "WHERE deleted_at IS NULL AND document_type IN ('invoice', 'credit_note')"),
        // The revenue ledger of a period: the confirmed payments by their time.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_job_payments_user_confirmed_created ON job_payments "
                       "(user_id, created_at) WHERE status = 'confirmed' AND deleted_at IS NULL"),
        // The report and ledger reads of a period also take the rows whose date is not stored as
        // an ISO text (a number, or a text in another form): rare rows, kept in small indexes so
        // those reads do not walk every row of the user. The conditions are the reads' own
        // terms, written as they stand there.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_untyped_scheduled ON jobs (user_id) "
                       "WHERE deleted_at IS NULL AND typeof(scheduled_date) NOT IN ('text', 'null')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_untyped_completed ON jobs (user_id) "
                       "WHERE deleted_at IS NULL AND typeof(completed_date) NOT IN ('text', 'null')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_untyped_date ON invoices (user_id) "
                       "WHERE deleted_at IS NULL AND typeof(invoice_date) NOT IN ('text', 'null')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_odd_completed ON jobs (user_id) "
                       "WHERE deleted_at IS NULL AND completed_date NOT GLOB "
                       "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_odd_date ON invoices (user_id) "
                       "WHERE deleted_at IS NULL AND invoice_date NOT GLOB "
                       "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'"),
        // With the job ids, so that the read of them needs the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_job_payments_user_odd_created ON job_payments "
                       "(user_id, job_id) WHERE status = 'confirmed' AND deleted_at IS NULL AND "
                       "created_at NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'"),
        // The converted receipts that hide a document (the ledger counts the receipt instead).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_converted_receipts ON invoices "
                       "(user_id, internal_notes) WHERE deleted_at IS NULL AND document_type = 'receipt' AND "
                       "LOWER(status) = 'converted'"),
        // The ledger's open amounts: the documents not settled and the finished jobs, instead of
        // every row of the user.
        // The conditions are the read's own terms, written as they stand there.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoices_user_unsettled ON invoices (user_id) "
                       "WHERE deleted_at IS NULL AND COALESCE(LOWER(status), '') NOT IN ('paid', 'refunded', "
                       "'converted')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_user_finished ON jobs (user_id) WHERE deleted_at IS NULL "
                       "AND UPPER(status) IN ('DONE', 'COMPLETED') AND completed_date IS NOT NULL"),
        // A finished job's confirmed payments summed off the index alone. The job leads, so reads
        // of the user's payments by other terms keep their own indexes.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_job_payments_job_confirmed ON job_payments "
                       "(job_id, user_id, amount, tip_amount) WHERE deleted_at IS NULL AND status = 'confirmed'"),
        // A job search's quick-title matches, sought instead of walking every job.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_jobs_live_title ON jobs (title) WHERE deleted_at IS NULL"),
        // The client import's duplicate checks: a batch's search keys at once.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_clients_user_search_name ON clients (user_id, search_name)"),
    };
    return statements;
}

const QStringList& uniqueIndexStatements() {
    static const QStringList statements = {
        QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS idx_invoices_user_invoice_no ON invoices (user_id, invoice_no)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_inventory_user_sku ON inventory (user_id, sku) "
                       "WHERE sku IS NOT NULL AND sku != '' "),
    };
    return statements;
}

void createLookupIndexes(SqlConnection& c) {
    for (const QString& statement : lookupIndexStatements()) {
        try {
            c.executeScript(statement);
        } catch (const std::exception& e) {
            // Only reads get slower without it; the file still opens.
            debugLog(QStringLiteral("[AppDatabase] index not created: ") + QString::fromUtf8(e.what()));
        }
    }
}

void createSearchIndexes(SqlConnection& c) {
    for (const SearchIndexSpec* spec :
         {&JobsDao::searchIndex(), &VehiclesDao::searchIndex(), &InventoryDao::searchIndex(),
          &ExpensesDao::searchIndex(), &InvoicesDao::searchIndex(), &InboundOrdersDao::searchIndex(),
          &ClientsDao::searchIndex(), &PropertiesDao::searchIndex(), &TodosDao::searchIndex(),
          &VaultDao::searchIndex()}) {
        try {
            // A file from before the index, or one whose triggers were dropped,
            // has every row noted: fold them now, once.
            ensureSearchIndex(c.handle(), *spec);
            refreshSearchIndex(c.handle(), *spec);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[AppDatabase] search index not ready: ") + QString::fromUtf8(e.what()));
        }
    }
}

const std::vector<UpgradeStep>& upgradeSteps() {
    static const std::vector<UpgradeStep> steps = buildSteps();
    return steps;
}

SchemaUpgradeException::SchemaUpgradeException(int fromVersion, int step, QString cause)
    : AppException(QString()), from_(fromVersion), step_(step), cause_(std::move(cause)) {
    message_ = QStringLiteral("Database upgrade from version %1 stopped at step %2: %3. "
                              "The file was left unchanged at version %1.")
                   .arg(from_)
                   .arg(step_)
                   .arg(cause_);
    setText(message_);
}

void upgradeSchema(SqlConnection& c, int from, int to) {
    // A file of a newer release runs no step and keeps its version.
    if (from >= to) return;
    // One savepoint around everything: a stop undoes the steps before it too,
    // so the stored version always matches the schema and a retry starts clean.
    c.executeScript(QStringLiteral("SAVEPOINT qw_upgrade"));
    int current = 0;
    try {
        for (const UpgradeStep& s : upgradeSteps()) {
            if (s.version <= from || s.version > to) continue;
            current = s.version;
            for (const UpgradeStatement& st : s.statements) runStatement(c, st);
        }
        c.setUserVersion(to);
        c.executeScript(QStringLiteral("RELEASE qw_upgrade"));
    } catch (const std::exception& e) {
        QString cause = QString::fromUtf8(e.what());
        if (const auto* se = dynamic_cast<const SqliteException*>(&e)) cause = se->message();
        if (c.inTransaction()) {
            try {
                c.executeScript(QStringLiteral("ROLLBACK TO qw_upgrade"));
                c.executeScript(QStringLiteral("RELEASE qw_upgrade"));
            } catch (...) {}
        }
        throw SchemaUpgradeException(from, current, cause);
    }
}

void AppDatabase::onUpgrade(SqlConnection& connection, int from, int to) { upgradeSchema(connection, from, to); }

}  // namespace qw
