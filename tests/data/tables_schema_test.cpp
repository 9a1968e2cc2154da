// One table of cases over all 30 local tables: the columns each table is
// created with, what a minimal insert stores, which inserts are refused, the
// text forms, JSON maps, aliases and the absent / present-null distinction.
#include "data/app_database.h"
#include "data/database_accessor.h"
#include "data/sql_connection.h"
#include "data/tables/all_tables.h"
#include "support/created_tables.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <memory>

namespace qw {
namespace {

// What the test needs of one table class, without knowing its type.
struct TableOps {
    // Each function builds or reads its object through the concrete type that opsFor was given, so
    // the parameterised tests can hold all tables in one vector and still reach the type-specific
    // record and companion classes.
    std::function<std::unique_ptr<TableBase>()> make;
    std::function<QString(const SqlResult&)> recordText;
    std::function<Json(const SqlResult&)> recordJson;
    // The expected result leaves null fields out: the absent/null test compares it with the
    // companion map made with nullToAbsent set to true.
    std::function<ColumnMap(const SqlResult&)> recordColumns;
    // With nullToAbsent false, a null field goes into the map as an explicit null; with true it is
    // left out of the map altogether. The difference decides whether an update clears the column
    // or does not touch it.
    std::function<ColumnMap(const SqlResult&, bool nullToAbsent)> companionColumns;
    // Works on two query results rather than two records, because the record type cannot be named
    // here. The first row of each result is mapped and compared.
    std::function<bool(const SqlResult&, const SqlResult&)> recordsEqual;
    std::function<size_t(const SqlResult&)> recordHash;
    std::function<QString()> emptyCompanionText;
    // The flag selects the insert or the update rules: absent required fields are errors for an
    // insert and are accepted for an update.
    std::function<RowValidation(bool isInserting)> validateEmpty;
};

// Maps the whole result and returns a copy of its first row. The tests that use it keep one row in
// the table, so the row order of the query does not matter.
template <class T> typename T::Data firstRecord(const SqlResult& r) {
    const auto records = T::mapAll(r);
    // Calling front() on an empty vector is undefined behaviour, so an empty result becomes an
    // exception that the test framework reports as a failure.
    if (records.empty()) throw std::runtime_error("no row");
    return records.front();
}

// Erases the type of one table class. The lambdas capture nothing and T is fixed at compile time,
// so copies of the returned struct share no state and do not depend on this function's locals.
template <class T> TableOps opsFor() {
    TableOps ops;
    // The table object gets a null constructor argument, so the tests that use it work with its
    // column descriptions and generated SQL, while the rows go through the fixture's own
    // connection.
    ops.make = [] { return std::make_unique<T>(nullptr); };
    ops.recordText = [](const SqlResult& r) { return firstRecord<T>(r).toString(); };
    ops.recordJson = [](const SqlResult& r) { return firstRecord<T>(r).toJson(); };
    ops.recordColumns = [](const SqlResult& r) { return firstRecord<T>(r).toColumns(); };
    // Goes from row to record to companion to column map, so one call exercises both conversions
    // and the handling of nulls between them.
    ops.companionColumns = [](const SqlResult& r, bool nullToAbsent) {
        return firstRecord<T>(r).toCompanion(nullToAbsent).toColumns();
    };
    ops.recordsEqual = [](const SqlResult& a, const SqlResult& b) { return firstRecord<T>(a) == firstRecord<T>(b); };
    ops.recordHash = [](const SqlResult& r) { return qHash(firstRecord<T>(r)); };
    // A default-constructed companion has every field absent, which makes it the reference for how
    // an absent value is printed.
    ops.emptyCompanionText = [] { return typename T::Companion{}.toString(); };
    // Builds a temporary table for each call and validates a companion in which nothing is set, so
    // the result lists exactly what the table insists on.
    ops.validateEmpty = [](bool isInserting) { return T(nullptr).validateRow(typename T::Companion{}, isInserting); };
    return ops;
}

// One row of the case table. The strings are literals with static storage, so the copies the test
// framework makes of a case keep valid pointers.
struct TableCase {
    const char* sqlName;
    TableOps ops;
    // The order counts: the validation test compares this list, mapped to field names, with the
    // failures in the order they are reported. Keep the names in column order.
    const char* required;    // SQL names, blank-separated
    // The order is the order within the key. For sync_meta, "table_name user_id" means that
    // table_name is key part 1 and user_id is key part 2, although last_sync_at stands between
    // them in the table.
    const char* primaryKey;  // SQL names, blank-separated
    // Entries are separated by a comma and one blank, and listed in the order of creation. "year
    // I?" reads as a nullable integer column called year.
    const char* columns;     // "name K" / "name K?" (T text, I integer, R real, B boolean; ? nullable)
    // The literals are in SQL form, so text keeps its single quotes. An empty string means that no
    // column has a default; a column missing from the list is expected to have none.
    const char* defaults;    // "name=literal | ..."
};

// The test framework finds this overload by argument-dependent lookup and uses it to print a
// parameter. Without it, failure messages would show the raw bytes of the struct.
void PrintTo(const TableCase& tc, std::ostream* os) { *os << tc.sqlName; }

// The position of a case is itself checked against the table registry, so a new table must be
// entered here at the same place as in the registry.
const std::vector<TableCase>& cases() {
    // A function-local static is built on the first call and shared afterwards. Iterators taken
    // from separate calls therefore belong to the same vector, which the position check depends
    // on.
    static const std::vector<TableCase>
        all =
            {
                {"clients", opsFor<ClientsTable>(), "id user_id name", "id",
                 "id T, user_id T, name T, email T?, phone T?, country_code T?, extra_phones T?, company T?, address T?, city T?, state T?, zip_code T?, notes T?, tax_number T?, total_jobs I, total_revenue R, user_email T?, search_name T?, created_at T?, last_contact_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?, record_no I?",
                 "total_jobs=0 | total_revenue=0.0 | is_synced=1"},
                {"vehicles", opsFor<VehiclesTable>(), "id user_id make model", "id",
                 "id T, user_id T, make T, model T, year I?, license_plate T?, vin T?, color T?, key_type T?, immobilizer_type T?, client_id T?, client_name T?, notes T?, image_url T?, images T, pdfs T, user_email T?, search_name T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?, record_no I?",
                 "images='[]' | pdfs='[]' | is_synced=1"},
                {"properties", opsFor<PropertiesTable>(), "id user_id name address", "id",
                 "id T, user_id T, name T, address T, city T?, state T?, zip_code T?, property_type T, client_id T?, client_name T?, notes T?, unit_count I?, units T, images T, pdfs T, user_email T?, search_name T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?, record_no I?",
                 "property_type='properties.type_residential' | units='[]' | images='[]' | pdfs='[]' | is_synced=1"},
                {"jobs", opsFor<JobsTable>(), "id user_id title scheduled_date", "id",
                 "id T, user_id T, title T, description T?, status T, unit T?, client_id T?, client_name T?, vehicle_id T?, vehicle_info T?, property_id T?, property_info T?, price R?, cost R?, manual_cost R, manual_cost_tax_rate R?, used_items T, deducted_amounts T?, tax_deductible B, tax_rate R?, tax_amount R?, tax_mode T, payment_method T?, scheduled_date T, completed_date T?, notes T?, images T, pdfs T, signature_url T?, signed_at T?, refunded_at T?, refunded_amount R, refunded_tax R, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?, record_no I?",
                 "status='PENDING' | manual_cost=0.0 | used_items='[]' | tax_deductible=0 | tax_mode='exclusive' | images='[]' | pdfs='[]' | refunded_amount=0.0 | refunded_tax=0.0 | is_synced=1"},
                {"inventory", opsFor<InventoryTable>(), "id user_id name", "id",
                 "id T, user_id T, name T, category T, subcategory T?, sku T?, location T?, quantity I, critical_quantity I, cost_price R, price R?, price_2 R?, tax_rate R?, purchase_basis T, purchase_tax_rate R?, sale_location T?, pos_enabled B, image_url T?, notes T?, search_name T?, user_email T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "category='Other' | quantity=0 | critical_quantity=5 | cost_price=0.0 | purchase_basis='net' | pos_enabled=0 | is_synced=1"},
                {"invoices", opsFor<InvoicesTable>(), "id user_id invoice_no invoice_date due_date", "id",
                 "id T, user_id T, invoice_no T, job_id T?, job_title T?, client_id T?, client_name T?, client_email T?, client_phone T?, client_address T?, client_tax_id T?, client_company T?, vehicle_id T?, vehicle_info T?, property_id T?, property_info T?, invoice_date T, due_date T, paid_date T?, sent_date T?, status T, document_type T, credit_note_of T?, refund_restock T?, line_items T, subtotal R, tax_rate R, tax_amount R, tax_mode T, discount R, discount_type T, total R, currency_code T, currency_symbol T, payment_method T?, payment_reference T?, notes T?, terms T?, internal_notes T?, company_name T?, company_address T?, company_email T?, company_phone T?, company_tax_id T?, user_email T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?, local_pdf_path T?, document_snapshot T?",
                 "status='draft' | document_type='invoice' | line_items='[]' | subtotal=0.0 | tax_rate=0.0 | tax_amount=0.0 | tax_mode='exclusive' | discount=0.0 | discount_type='fixed' | total=0.0 | currency_code='EUR' | currency_symbol='€' | is_synced=1"},
                {"expenses", opsFor<ExpensesTable>(), "id user_id title date", "id",
                 "id T, user_id T, title T, category T, custom_category T?, amount R, description T?, vendor T?, image_urls T, pdf_urls T, is_recurring B, recurring_frequency T?, parent_recurring_id T?, date T, is_tax_deductible B, tax_deductible_percentage R, tax_deductible_amount R, is_paid B?, exclude_from_reports B, linked_inbound_order_id T?, user_email T?, search_title T, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?, local_pdf_path T?",
                 "category='expenses.cat_other' | amount=0.0 | image_urls='[]' | pdf_urls='[]' | is_recurring=0 | is_tax_deductible=0 | tax_deductible_percentage=0.0 | tax_deductible_amount=0.0 | exclude_from_reports=0 | search_title='' | is_synced=1"},
                {"inbound_orders", opsFor<InboundOrdersTable>(), "id user_id order_number", "id",
                 "id T, user_id T, order_number T, supplier_name T?, tracking_number T?, carrier T?, status T, total_items I, total_cost R?, expected_date T?, notes T?, items T, user_email T?, received_to_inventory B, received_at T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "status='pending' | total_items=0 | items='[]' | received_to_inventory=0 | is_synced=1"},
                {"todos", opsFor<TodosTable>(), "id user_id task due_date", "id",
                 "id T, user_id T, task T, notes T, priority I, is_completed B, due_date T, user_email T?, search_task T, completed_at T?, linked_type T?, linked_id T?, linked_name T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "notes='' | priority=1 | is_completed=0 | search_task='' | is_synced=1"},
                {"job_payments", opsFor<JobPaymentsTable>(), "id user_id job_id amount currency method", "id",
                 "id T, user_id T, job_id T, invoice_id T?, amount R, currency T, method T, card_last4 T?, card_brand T?, provider T?, provider_ref T?, our_ref T?, status T, tip_amount R?, note T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "status='pending' | is_synced=1"},
                {"payment_connections", opsFor<PaymentConnectionsTable>(), "id user_id provider", "id",
                 "id T, user_id T, provider T, status T, account_id T?, account_name T?, account_currency T?, connected_at T?, last_verified_at T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "status='connected' | is_synced=1"},
                {"vault", opsFor<VaultTable>(), "id user_id title", "id",
                 "id T, user_id T, title T, category T, username T?, password T?, pin T?, notes T?, url T?, is_favorite B, image_urls T, pdf_urls T, user_email T?, search_title T, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "category='vault.cat_general_note' | is_favorite=0 | image_urls='[]' | pdf_urls='[]' | search_title='' | is_synced=1"},
                {"form_links", opsFor<FormLinksTable>(), "id user_id code expires_at", "id",
                 "id T, user_id T, code T, language T, phone_country_code T, expires_at T, is_used B, scope T, client_id T?, created_at T?, updated_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "language='en' | phone_country_code='US' | is_used=0 | scope='full' | is_synced=1"},
                {"form_submissions", opsFor<FormSubmissionsTable>(), "id form_link_id user_id", "id",
                 "id T, form_link_id T, user_id T, client_data T, vehicles T, properties T, is_processed B, submitted_at T?, local_updated_at T?, is_synced B, deleted_at T?",
                 "client_data='{}' | vehicles='[]' | properties='[]' | is_processed=0 | is_synced=1"},
                {"user_settings_cache", opsFor<UserSettingsCacheTable>(), "id user_id", "id",
                 "id T, user_id T, full_name T?, currency T, currency_symbol T, tax_mode T, purchase_basis T, language T, theme_mode T, date_format T, time_format T, notifications_enabled B, show_tutorials B, ai_assistant_enabled B, wake_word_enabled B, vault_categories T, tax_rates T, quick_job_titles T, vehicle_makes T, property_types T, inventory_structure T, inventory_structure_order T, key_types T, immobilizer_types T, invoice_settings T, onboarding T, default_phone_country_code T, created_at T?, updated_at T?, local_updated_at T?, is_synced B",
                 "currency='USD' | currency_symbol='$' | tax_mode='inclusive' | purchase_basis='net' | language='en' | theme_mode='system' | date_format='dd/MM/yyyy' | time_format='HH:mm' | notifications_enabled=1 | show_tutorials=1 | ai_assistant_enabled=1 | wake_word_enabled=0 | vault_categories='[]' | tax_rates='[]' | quick_job_titles='[]' | vehicle_makes='[]' | property_types='[]' | inventory_structure='{}' | inventory_structure_order='[]' | key_types='[]' | immobilizer_types='[]' | invoice_settings='{}' | onboarding='{}' | default_phone_country_code='US' | is_synced=1"},
                {"shop_status_cache", opsFor<ShopStatusCacheTable>(), "id user_id", "id",
                 "id T, user_id T, status T, return_message T, closed_message T, emergency_phone T, business_hours T, auto_mode B, created_at T?, updated_at T?",
                 "status='open' | return_message='' | closed_message='' | emergency_phone='' | business_hours='{}' | auto_mode=0"},
                {"notification_preferences_cache", opsFor<NotificationPreferencesCacheTable>(), "user_id type",
                 "user_id type", "user_id T, type T, enabled B, updated_at T?, local_updated_at T?, is_synced B",
                 "enabled=1 | is_synced=1"},
                {"card_slips", opsFor<CardSlipsTable>(), "user_id our_ref", "user_id our_ref",
                 "user_id T, our_ref T, lines T, created_at T?", "lines='[]'"},
                {"inventory_history", opsFor<InventoryHistoryTable>(), "id item_id user_id", "id",
                 "id T, item_id T, user_id T, type T, change I, new_quantity I?, unit_cost R?, avg_cost R?, new_cost R?, note T?, user_name T?, user_email T?, linked_inbound_order_id T?, order_number T?, linked_job_id T?, job_title T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='edit' | change=0 | is_synced=1"},
                {"job_history", opsFor<JobHistoryTable>(), "id job_id user_id", "id",
                 "id T, job_id T, user_id T, type T, note T?, old_status T?, new_status T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"client_history", opsFor<ClientHistoryTable>(), "id client_id user_id", "id",
                 "id T, client_id T, user_id T, type T, note T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"vehicle_history", opsFor<VehicleHistoryTable>(), "id vehicle_id user_id", "id",
                 "id T, vehicle_id T, user_id T, type T, note T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"property_history", opsFor<PropertyHistoryTable>(), "id property_id user_id", "id",
                 "id T, property_id T, user_id T, type T, note T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"expense_history", opsFor<ExpenseHistoryTable>(), "id expense_id user_id", "id",
                 "id T, expense_id T, user_id T, type T, note T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"invoice_history", opsFor<InvoiceHistoryTable>(), "id invoice_id user_id", "id",
                 "id T, invoice_id T, user_id T, type T, note T?, old_status T?, new_status T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"vault_history", opsFor<VaultHistoryTable>(), "id entry_id user_id", "id",
                 "id T, entry_id T, user_id T, type T, note T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"inbound_order_history", opsFor<InboundOrderHistoryTable>(), "id order_id user_id", "id",
                 "id T, order_id T, user_id T, type T, note T?, old_status T?, new_status T?, details T?, user_name T?, user_email T?, created_at T?, local_updated_at T?, is_synced B",
                 "type='updated' | is_synced=1"},
                {"sync_queue", opsFor<SyncQueueTable>(), "table_name record_id operation created_at", "id",
                 "id I, user_id T, table_name T, record_id T, operation T, payload T, custom_type T?, op_id T?, priority I, retry_count I, error_message T?, created_at T, last_attempted_at T?",
                 "user_id='' | payload='{}' | priority=5 | retry_count=0"},
                {"sync_meta", opsFor<SyncMetaTable>(), "table_name last_sync_at user_id", "table_name user_id",
                 "table_name T, last_sync_at T, user_id T", ""},
                {"file_upload_queue", opsFor<FileUploadQueueTable>(),
                 "bucket_name file_path_local file_path_remote content_type parent_table parent_id parent_column created_at",
                 "id",
                 "id I, user_id T, bucket_name T, file_path_local T, file_path_remote T, content_type T, parent_table T, parent_id T, parent_column T, status T, retry_count I, created_at T",
                 "user_id='' | status='pending' | retry_count=0"},
            };
    return all;
}

// Parsed form of one entry in the columns string, joined with its default if it has one.
struct Col {
    QString name;
    // One of T, I, R or B. B has no SQL type of its own: it is stored as INTEGER, and the tests
    // tell it apart by its CHECK constraint and its JSON type.
    QChar kind;
    bool nullable = false;
    // Unset means that the column has no default at all. That differs from a default of empty
    // text, which is held here as the two quote characters.
    std::optional<QString> defaultLiteral;
};

// Skipping empty parts makes an empty string give an empty list instead of a list with one empty
// name.
QStringList words(const char* s) { return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Reads the defaults into a hash first, then walks the columns and picks up each default by name.
// The result follows the order of the columns string, which the tests use as the expected column
// order.
std::vector<Col> columnsOf(const TableCase& tc) {
    QHash<QString, QString> defaults;
    // The strings are decoded as UTF-8 because one default, the euro sign, is not ASCII. Skipping
    // empty parts keeps a case without defaults from adding an entry under an empty name.
    for (const QString& d : QString::fromUtf8(tc.defaults).split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
        // Splits at the first equals sign, so a literal could hold further ones.
        // "status='PENDING'" gives the name status and the literal 'PENDING' with its quotes kept.
        const int eq = d.indexOf(QLatin1Char('='));
        defaults.insert(d.left(eq), d.mid(eq + 1));
    }
    std::vector<Col> out;
    for (const QString& c : QString::fromUtf8(tc.columns).split(QStringLiteral(", "))) {
        const QStringList parts = c.split(QLatin1Char(' '));
        Col col;
        col.name = parts[0];
        col.kind = parts[1][0];
        col.nullable = parts[1].endsWith(QLatin1Char('?'));
        // The lookup goes from column to default, so a misspelt name in the defaults string is not
        // reported here. It shows up later as a column whose real default was not expected.
        if (defaults.contains(col.name)) col.defaultLiteral = defaults.value(col.name);
        out.push_back(col);
    }
    return out;
}

// Turns file_upload_queue into FileUploadQueue. Digits have no upper case, so price_2 becomes
// Price2. Both the class names and, through fieldOf, the field names are derived from it.
QString upperCamel(const QString& sqlName) {
    QString out;
    for (const QString& w : sqlName.split(QLatin1Char('_'))) out += w.left(1).toUpper() + w.mid(1);
    return out;
}

// Record field / JSON key of a column: lowerCamelCase, with the two names kept apart.
QString fieldOf(const QString& column) {
    // The two exceptions must come before the general rule, which would turn table_name into
    // tableName and custom_type into customType.
    if (column == QLatin1String("table_name")) return QStringLiteral("tableName_");
    if (column == QLatin1String("custom_type")) return QStringLiteral("operationCustomType");
    const QString camel = upperCamel(column);
    // Lowers only the first letter of the camel-case form: phone_country_code becomes
    // PhoneCountryCode and then phoneCountryCode.
    return camel.left(1).toLower() + camel.mid(1);
}

// Gives a fixed value of the right type for a column. The values differ from the numeric defaults
// in the case table, so a default stored in place of a sample would be noticed.
SqlValue sampleValue(const Col& c) {
    switch (c.kind.unicode()) {
    // The column name is part of the text, so two text columns swapped by mistake hold visibly
    // different values. The form link created by insertMinimal relies on this exact pattern for
    // its id.
    case 'T': return SqlValue(QStringLiteral("v-") + c.name);
    case 'I': return SqlValue(qint64(7));
    // 1.5 has an exact binary form, so it can be written, read back and compared for equality
    // without rounding.
    case 'R': return SqlValue(1.5);
    default: return SqlValue(true);
    }
}

// Converts a default literal to the value SQLite is expected to store for it. Boolean defaults
// such as 1 come back as the integer 1, since the database stores them that way.
SqlValue literalValue(const QString& literal) {
    // Quoted text has to be recognised first, because it may contain a dot:
    // 'properties.type_residential' would otherwise be read as a real number. The outer quotes are
    // dropped, and a doubled quote inside becomes a single one.
    if (literal.startsWith(QLatin1Char('\'')))
        return SqlValue(literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
    // The dot separates the real literal 0.0 from the integer literal 0, so the comparison also
    // checks the type in which the value was stored.
    if (literal.contains(QLatin1Char('.'))) return SqlValue(literal.toDouble());
    return SqlValue(literal.toLongLong());
}

// Adds the quotes without escaping any quote inside the name, which is enough for the plain
// lower-case names of the case table.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// "Prefix(a: 1, b: x)" -> {"a: 1", "b: x"}; the sample values hold no ", ".
QStringList textFields(const QString& text, const QString& prefix) {
    // Text of another shape comes back as a list with one element that carries the whole text. The
    // callers expect at least three fields, so their size check fails and the offending text can
    // be read.
    if (!text.startsWith(prefix + QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        return {QStringLiteral("<bad text form: ") + text + QLatin1Char('>')};
    // The two subtracted characters are the parentheses. For "Ab(x: 1)" with prefix "Ab", the
    // slice starts at 3 and is 8 - 2 - 2 = 4 characters long, giving "x: 1".
    return text.mid(prefix.size() + 1, text.size() - prefix.size() - 2).split(QStringLiteral(", "));
}

// Runs every TEST_P below once for each table, with a new database each time, so no test sees rows
// left behind by another.
class AllTablesTest : public ::testing::TestWithParam<TableCase> {
protected:
    void SetUp() override {
        // An in-memory database belongs to its connection and disappears when the connection is
        // closed, so no cleanup is needed.
        conn = std::make_unique<SqlConnection>(QStringLiteral(":memory:"));
        // All tables are created, not only the one under test, because form_submissions refers to
        // form_links.
        test::createAllTables(*conn);
        AppDatabase::beforeOpen(*conn);
        table = GetParam().ops.make();
        cols = columnsOf(GetParam());
    }

    QString name() const { return QString::fromUtf8(GetParam().sqlName); }

    // The statement and the value list are both derived from the same map, which keeps
    // placeholders and values in step. The returned number is used by the absent/null test as the
    // rowid of the new row.
    qint64 insertMap(const QString& tableName, const ColumnMap& map) {
        return conn->insert(sqlgen::insertSql(tableName, map), sqlgen::valuesOf(map));
    }

    // Columns that are not required are left out instead of being set to null. SQLite applies a
    // default only to an omitted column; an explicit null in a NOT NULL column would be refused.
    ColumnMap requiredSample() const {
        const QStringList required = words(GetParam().required);
        ColumnMap m;
        for (const Col& c : cols)
            if (required.contains(c.name)) m.insert(c.name, sampleValue(c));
        return m;
    }

    // Inserts only the required columns (and the form link a submission needs).
    qint64 insertMinimal() {
        // The foreign key needs its parent row first. The link's id must equal the sample value of
        // form_link_id, which is "v-" followed by the column name.
        if (name() == QLatin1String("form_submissions")) {
            ColumnMap link;
            link.insert(QStringLiteral("id"), QStringLiteral("v-form_link_id"));
            link.insert(QStringLiteral("user_id"), QStringLiteral("u"));
            link.insert(QStringLiteral("code"), QStringLiteral("c"));
            link.insert(QStringLiteral("expires_at"), QStringLiteral("e"));
            insertMap(QStringLiteral("form_links"), link);
        }
        // Returns the result of inserting into the table under test, not that of the helper link
        // inserted before it.
        return insertMap(name(), requiredSample());
    }

    // Has no ORDER BY and no WHERE, because the tests that call it insert a single row into the
    // table.
    SqlResult selectAll() { return conn->select(QStringLiteral("SELECT * FROM ") + quoted(name())); }

    std::unique_ptr<SqlConnection> conn;
    std::unique_ptr<TableBase> table;
    // Parsed from the case strings and not taken from the table object, so the expectations stay
    // independent of the code they check.
    std::vector<Col> cols;
};

// Compares three descriptions of a table that must agree: the case strings, the column objects of
// the table class, and what SQLite reports about the table it created.
TEST_P(AllTablesTest, IsCreatedWithTheDeclaredColumnsInOrder) {
    const TableCase& tc = GetParam();
    const auto pos = std::find_if(cases().begin(), cases().end(),
                                  [&](const TableCase& c) { return name() == QLatin1String(c.sqlName); });
    // The zero-based distance from the start of the case list is the expected registry index, so
    // clients is 0 and vehicles is 1.
    EXPECT_EQ(tableRegistryIndex(name()), int(pos - cases().begin()));
    EXPECT_EQ(table->sqlName(), name());
    EXPECT_EQ(table->queryName(), name());
    EXPECT_EQ(table->className(), upperCamel(name()) + QStringLiteral("Table"));
    EXPECT_EQ(table->primaryKey(), words(tc.primaryKey));
    // A fatal check, because the loop below indexes the table's columns by the size of cols.
    ASSERT_EQ(table->columns().size(), cols.size());

    const SqlResult info = conn->select(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {name()});
    ASSERT_EQ(size_t(info.rowCount()), cols.size());
    const QStringList pk = words(tc.primaryKey);
    for (size_t i = 0; i < cols.size(); ++i) {
        const Col& c = cols[i];
        const int row = int(i);
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(info.value(row, u"name").toText(), c.name);
        EXPECT_EQ(table->column(row).name(), c.name);
        EXPECT_EQ(table->column(row).fieldName(), fieldOf(c.name));
        // SQLite has no boolean type, so integer and boolean columns are both expected to be
        // INTEGER.
        EXPECT_EQ(info.value(row, u"type").toText(), c.kind == QLatin1Char('T')   ? QStringLiteral("TEXT")
                                                     : c.kind == QLatin1Char('R') ? QStringLiteral("REAL")
                                                                                  : QStringLiteral("INTEGER"));
        EXPECT_EQ(info.value(row, u"notnull").toInteger(), c.nullable ? 0 : 1);
        const SqlValue dflt = info.value(row, u"dflt_value");
        if (c.defaultLiteral)
            EXPECT_EQ(dflt.toText(), *c.defaultLiteral);
        else
            EXPECT_TRUE(dflt.isNull()) << dflt.debugText().toStdString();
        EXPECT_EQ(info.value(row, u"pk").toInteger(), pk.indexOf(c.name) + 1);
        // In the case table, required columns are those that are NOT NULL without a default,
        // except the auto-increment id of the two queue tables, which the database fills in
        // itself.
        EXPECT_EQ(table->column(row).requiredOnInsert(), words(tc.required).contains(c.name));
    }
    EXPECT_TRUE(table->createStatement().startsWith(QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + name() +
                                                    QStringLiteral("\" (")));
    EXPECT_TRUE(table->createStatement().endsWith(QStringLiteral(");")));
}

TEST_P(AllTablesTest, MinimalInsertTakesDefaultsAndNullsElsewhere) {
    insertMinimal();
    const SqlResult r = selectAll();
    // Fatal, because the loop reads row 0.
    ASSERT_EQ(r.rowCount(), 1);
    const QStringList required = words(GetParam().required);
    for (const Col& c : cols) {
        SCOPED_TRACE(c.name.toStdString());
        const SqlValue stored = r.value(0, c.name);
        // The order of the branches matters. Text ids are required and are matched here, so the
        // later branch for id is reached only by the auto-increment keys, which start at 1 in a
        // new database.
        if (required.contains(c.name))
            EXPECT_EQ(stored, sampleValue(c));
        else if (c.defaultLiteral)
            EXPECT_EQ(stored, literalValue(*c.defaultLiteral)) << stored.debugText().toStdString();
        else if (c.name == QLatin1String("id"))  // the auto-increment key
            EXPECT_EQ(stored, SqlValue(qint64(1)));
        else
            EXPECT_TRUE(stored.isNull()) << stored.debugText().toStdString();
    }
    // The stored row reads back into a record without failing.
    EXPECT_NO_THROW(GetParam().ops.recordText(r));
}

// Works on validation results alone and inserts no row, so a refusal seen here comes from the
// table class and not from a constraint in the database.
TEST_P(AllTablesTest, RequiredColumnsAreRefusedBeforeAnySql) {
    const TableOps& ops = GetParam().ops;
    // With every field absent, the result should name each required field once and nothing else.
    const RowValidation onInsert = ops.validateEmpty(true);
    QStringList failed;
    for (const auto& [field, message] : onInsert.entries()) {
        failed << field;
        EXPECT_EQ(message, RowValidation::requiredMessage());
    }
    QStringList expected;
    for (const QString& c : words(GetParam().required)) expected << fieldOf(c);
    // Compares lists and not sets, so a failure reported out of column order or reported twice is
    // caught as well.
    EXPECT_EQ(failed, expected);
    // For an update an absent field means that the column is left as it is, so an empty companion
    // is acceptable.
    EXPECT_TRUE(ops.validateEmpty(false).isEmpty());

    // Dropping any one required column is refused and names that field alone.
    for (const QString& c : words(GetParam().required)) {
        // Starts from the complete minimal row and leaves out one column, so the one expected
        // failure can come only from that column.
        ColumnMap partial;
        for (const auto& [k, v] : requiredSample())
            if (k != c) partial.insert(k, v);
        const RowValidation v = table->validateColumns(partial, true);
        // Fatal, because the next check reads the first entry.
        ASSERT_EQ(v.size(), 1) << c.toStdString();
        EXPECT_EQ(v.entries()[0].first, fieldOf(c));
    }

    // A present null: refused in a NOT NULL column even when it has a default,
    // accepted in a nullable one.
    for (const Col& c : cols) {
        ColumnMap m;
        m.insert(c.name, SqlValue());
        // Validated as an update, so the other columns missing from the map are not reported and
        // the explicit null is the sole thing under test.
        const RowValidation v = table->validateColumns(m, false);
        if (c.nullable) {
            EXPECT_TRUE(v.isEmpty()) << c.name.toStdString();
        } else {
            ASSERT_EQ(v.size(), 1) << c.name.toStdString();
            // The message differs from the one for a missing required field, so callers can tell a
            // null that was supplied from a value that was not.
            EXPECT_EQ(v.messageFor(fieldOf(c.name)), RowValidation::nullMessage());
        }
    }
}

TEST_P(AllTablesTest, TextFormsListEveryFieldInOrder) {
    insertMinimal();
    const SqlResult r = selectAll();
    const QString prefix = upperCamel(name());
    // For clients the text must begin with "ClientsTableData(" and end with a closing parenthesis;
    // textFields checks both before it splits.
    const QStringList record = textFields(GetParam().ops.recordText(r), prefix + QStringLiteral("TableData"));
    ASSERT_EQ(size_t(record.size()), cols.size()) << record.join(QStringLiteral(", ")).toStdString();
    for (size_t i = 0; i < cols.size(); ++i)
        EXPECT_TRUE(record[qsizetype(i)].startsWith(fieldOf(cols[i].name) + QStringLiteral(": ")))
            << record[qsizetype(i)].toStdString();

    // In these two tables id is an INTEGER PRIMARY KEY, which SQLite treats as another name for
    // the rowid. Their companions therefore have no separate rowid field, while those of the other
    // tables end with one.
    const bool hasRowid = name() != QLatin1String("sync_queue") && name() != QLatin1String("file_upload_queue");
    const QStringList companion =
        textFields(GetParam().ops.emptyCompanionText(), prefix + QStringLiteral("TableCompanion"));
    // Record and companion differ in length: clients has 25 columns, so its record prints 25
    // fields and its companion 26.
    ASSERT_EQ(size_t(companion.size()), cols.size() + (hasRowid ? 1 : 0));
    // Takes everything from the first ": " onwards as the printed form of an absent value, so the
    // test requires the same form for all fields without fixing the wording.
    const QString absentText = companion[0].mid(companion[0].indexOf(QStringLiteral(": ")));
    for (size_t i = 0; i < cols.size(); ++i) EXPECT_EQ(companion[qsizetype(i)], fieldOf(cols[i].name) + absentText);
    if (hasRowid) {
        EXPECT_EQ(companion.last(), QStringLiteral("rowid") + absentText);
    }
}

TEST_P(AllTablesTest, JsonMapHasOneCamelCaseKeyPerFieldWithTypedValues) {
    insertMinimal();
    const Json j = GetParam().ops.recordJson(selectAll());
    QStringList keys;
    // The keys are collected in iteration order and compared as a list, so the JSON object must
    // keep column order. Sorted keys would fail: clients would then begin with address instead of
    // id.
    for (const auto& [k, v] : j.items()) keys << QString::fromStdString(k);
    QStringList expected;
    for (const Col& c : cols) expected << fieldOf(c.name);
    EXPECT_EQ(keys, expected);

    const QStringList required = words(GetParam().required);
    for (const Col& c : cols) {
        // Looks the key up by name and throws if it is missing, since the key comparison above is
        // not fatal and lets the test continue.
        const Json& v = j.at(fieldOf(c.name).toStdString());
        SCOPED_TRACE(c.name.toStdString());
        // After a minimal insert these columns hold null, and the key must still be there with a
        // JSON null. The remaining columns have a sample, a default or a generated value and go on
        // to the type check.
        if (c.nullable && !c.defaultLiteral && !required.contains(c.name)) {
            EXPECT_TRUE(v.is_null());
            continue;
        }
        switch (c.kind.unicode()) {
        case 'T': EXPECT_TRUE(v.is_string()); break;
        case 'I': EXPECT_TRUE(v.is_number_integer()); break;
        // A real column holding 0.0 must remain a floating-point number in JSON; an integer 0
        // would not pass this check.
        case 'R': EXPECT_TRUE(v.is_number_float()); break;
        // The database holds 0 or 1, so this checks that the record turned the number into true or
        // false.
        default: EXPECT_TRUE(v.is_boolean()); break;
        }
    }
}

TEST_P(AllTablesTest, AliasRenamesTheTableForQueriesOnly) {
    // "excluded" is the name SQLite gives, inside an upsert, to the row that could not be
    // inserted, which makes it a realistic alias.
    auto alias = table->createAlias(QStringLiteral("excluded"));
    EXPECT_EQ(alias->sqlName(), name());
    EXPECT_EQ(alias->queryName(), QStringLiteral("excluded"));
    EXPECT_EQ(alias->column(0).qualifiedName(), QStringLiteral("\"excluded\".") + quoted(cols[0].name));
    // The create statement is built from the query name, so an alias puts its own name there while
    // sqlName still returns the real one.
    EXPECT_TRUE(alias->createStatement().startsWith(QStringLiteral("CREATE TABLE IF NOT EXISTS \"excluded\" (")));
    // Two objects of the same table class are unequal when their query names differ, and the hash
    // has to follow the same rule for them to work as keys.
    EXPECT_FALSE(*alias == *table);
    EXPECT_NE(qHash(*alias), qHash(*table));
    // The original keeps its own name.
    EXPECT_EQ(table->column(0).qualifiedName(), quoted(name()) + QLatin1Char('.') + quoted(cols[0].name));

    // An alias that carries the table's own name equals the original, which shows that equality
    // goes by content and not by object identity.
    auto sameName = table->createAlias(name());
    EXPECT_TRUE(*sameName == *table);
    EXPECT_EQ(qHash(*sameName), qHash(*table));
    auto second = table->createAlias(QStringLiteral("excluded"));
    EXPECT_TRUE(*second == *alias);
    EXPECT_EQ(qHash(*second), qHash(*alias));
}

// Takes two companions from the same stored row, changes the row afterwards, and writes each
// companion back. Whether the change survives shows what an absent field and a null field do in an
// update.
TEST_P(AllTablesTest, AbsentLeavesAColumnAlonePresentNullClearsIt) {
    const qint64 rowid = insertMinimal();
    const SqlResult minimal = selectAll();
    const TableOps& ops = GetParam().ops;

    // Contains every column, with explicit nulls for those that are null in the row.
    const ColumnMap all = ops.companionColumns(minimal, false);
    // Contains only the columns that hold a value. For clients that is id, user_id, name,
    // total_jobs, total_revenue and is_synced.
    const ColumnMap set = ops.companionColumns(minimal, true);
    QStringList allNames, setNames;
    for (const Col& c : cols) {
        allNames << c.name;
        if (!minimal.value(0, c.name).isNull()) setNames << c.name;
    }
    // Both key lists are compared in order, so the column map must return its keys in column
    // order.
    EXPECT_EQ(all.keys(), allNames);
    EXPECT_EQ(set.keys(), setNames);
    EXPECT_TRUE(set == ops.recordColumns(minimal));

    // The first nullable column is enough for the test. For clients that is email, and for
    // vehicles the integer column year.
    const auto nullable = std::find_if(cols.begin(), cols.end(), [](const Col& c) { return c.nullable; });
    // file_upload_queue takes this return as well, since none of its columns is nullable.
    if (nullable == cols.end()) return;  // sync_meta: every column is NOT NULL
    const QString col = nullable->name;
    // The row is addressed by rowid, which works the same way for text keys, composite keys and
    // auto-increment keys.
    const QString setSql = QStringLiteral("UPDATE ") + quoted(name()) + QStringLiteral(" SET ") + quoted(col) +
                           QStringLiteral(" = ? WHERE rowid = ?");
    // Written after both companions were taken, so neither of them knows this value: one lacks the
    // column and the other still holds null for it.
    conn->execute(setSql, {sampleValue(*nullable), rowid});

    // Absent: the value written meanwhile stays.
    conn->execute(sqlgen::updateSql(name(), set, QStringLiteral("rowid = ?")), [&] {
        auto p = sqlgen::valuesOf(set);
        // The rowid goes last because the WHERE placeholder follows all placeholders of the SET
        // list. Any other position would shift the values into the wrong columns.
        p.push_back(rowid);
        return p;
    }());
    EXPECT_EQ(selectAll().value(0, col), sampleValue(*nullable));
    // Present null: cleared.
    conn->execute(sqlgen::updateSql(name(), all, QStringLiteral("rowid = ?")), [&] {
        auto p = sqlgen::valuesOf(all);
        // Appended last for the same reason; the list is longer here because the null columns take
        // part as well.
        p.push_back(rowid);
        return p;
    }());
    EXPECT_TRUE(selectAll().value(0, col).isNull());
}

TEST_P(AllTablesTest, RecordsCompareAndHashByEveryField) {
    insertMinimal();
    const SqlResult a = selectAll();
    // A second query gives a result of its own, so equality has to come from the field values and
    // not from shared data.
    const SqlResult b = selectAll();
    const TableOps& ops = GetParam().ops;
    EXPECT_TRUE(ops.recordsEqual(a, b));
    EXPECT_EQ(ops.recordHash(a), ops.recordHash(b));

    // Change the last column (a timestamp, flag or number in every table).
    const Col& last = cols.back();
    // The new value has to differ from the stored one and still satisfy the constraints. A boolean
    // is inverted, because its CHECK admits nothing but 0 and 1; the other kinds get constants
    // that neither the samples nor the defaults use.
    SqlValue other = last.kind == QLatin1Char('T')   ? SqlValue(QStringLiteral("changed"))
                     : last.kind == QLatin1Char('R') ? SqlValue(99.25)
                     : last.kind == QLatin1Char('B') ? SqlValue(!a.value(0, last.name).toBool())
                                                     : SqlValue(qint64(99));
    // No WHERE clause is needed, as the table holds a single row. In sync_meta the last column
    // belongs to the primary key, and with one row the change cannot collide.
    conn->execute(QStringLiteral("UPDATE ") + quoted(name()) + QStringLiteral(" SET ") + quoted(last.name) +
                      QStringLiteral(" = ?"),
                  {other});
    const SqlResult c = selectAll();
    EXPECT_FALSE(ops.recordsEqual(a, c));
    // A hash may in principle be equal for unequal records, so this holds for the chosen values
    // and is not a guarantee for arbitrary ones.
    EXPECT_NE(ops.recordHash(a), ops.recordHash(c));
}

TEST_P(AllTablesTest, BooleanColumnsAcceptOnlyZeroAndOne) {
    insertMinimal();
    for (const Col& c : cols) {
        // Tables without boolean columns, such as card_slips and sync_meta, pass without running a
        // check.
        if (c.kind != QLatin1Char('B')) continue;
        const QString sql = QStringLiteral("UPDATE ") + quoted(name()) + QStringLiteral(" SET ") + quoted(c.name) +
                            QStringLiteral(" = ?");
        // The refusal comes from the column's CHECK constraint. INTEGER alone would accept 2, and
        // the failed statement leaves the row as it was for the updates that follow.
        EXPECT_THROW(conn->execute(sql, {qint64(2)}), SqliteException) << c.name.toStdString();
        EXPECT_NO_THROW(conn->execute(sql, {qint64(0)})) << c.name.toStdString();
        if (c.nullable) {
            // A CHECK that evaluates to null counts as satisfied in SQLite, so a nullable boolean
            // accepts null without naming it in the constraint. In the case table this applies to
            // is_paid in expenses.
            EXPECT_NO_THROW(conn->execute(sql, {SqlValue()})) << c.name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, AllTablesTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                             // The returned string becomes the last part of the test name, as in
                             // Tables/AllTablesTest.<test>/clients. Such names must be unique and
                             // consist of letters, digits and underscores, which the table names
                             // satisfy.
                             return std::string(info.param.sqlName);
                         });

// Checks the whole registry against the case list. The index check in the fixture looks tables up
// one by one and would not notice an additional registered table at the end.
TEST(TableRegistry, AllTablesListsTheThirtyInFixedOrder) {
    QStringList expected;
    for (const TableCase& tc : cases()) expected << QString::fromUtf8(tc.sqlName);
    // The fixed number catches a table dropped from both lists at once. Adding a table means
    // changing this number, the case list and the registry together.
    ASSERT_EQ(expected.size(), 30);
    QStringList registered;
    for (const auto& reg : tableRegistry()) registered << reg.spec().sqlName;
    EXPECT_EQ(registered, expected);
}

// Whole statements written out by the table rules, for the tables whose keys,
// constraints or column kinds are unlike the rest.
TEST(TableCreateStatement, MatchesTheWrittenOutStatement) {
    // Filled by a lambda, because a vector cannot be built from an initializer list of move-only
    // elements: the list would have to be copied, and a unique_ptr cannot be. The local name hides
    // the cases() function within this test.
    const std::vector<std::pair<std::unique_ptr<TableBase>, QString>> cases = [] {
        std::vector<std::pair<std::unique_ptr<TableBase>, QString>> v;
        // A key of two columns is written as a clause after the last column, in key order and not
        // in column order.
        v.emplace_back(std::make_unique<SyncMetaTable>(nullptr),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS \"sync_meta\" (\"table_name\" TEXT NOT NULL, "
                                      "\"last_sync_at\" TEXT NOT NULL, \"user_id\" TEXT NOT NULL, PRIMARY KEY "
                                      "(\"table_name\", \"user_id\"));"));
        // Shows a composite key together with boolean columns, whose CHECK follows the default and
        // repeats the column's own name.
        v.emplace_back(std::make_unique<NotificationPreferencesCacheTable>(nullptr),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS \"notification_preferences_cache\" (\"user_id\" "
                                      "TEXT NOT NULL, \"type\" TEXT NOT NULL, \"enabled\" INTEGER NOT NULL DEFAULT 1 "
                                      "CHECK (\"enabled\" IN (0, 1)), \"updated_at\" TEXT NULL, \"local_updated_at\" "
                                      "TEXT NULL, \"is_synced\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_synced\" IN "
                                      "(0, 1)), PRIMARY KEY (\"user_id\", \"type\"));"));
        // UNIQUE comes after NOT NULL on the code column, while the primary key still has its own
        // clause at the end.
        v.emplace_back(std::make_unique<FormLinksTable>(nullptr),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS \"form_links\" (\"id\" TEXT NOT NULL, \"user_id\" "
                                      "TEXT NOT NULL, \"code\" TEXT NOT NULL UNIQUE, \"language\" TEXT NOT NULL "
                                      "DEFAULT 'en', \"phone_country_code\" TEXT NOT NULL DEFAULT 'US', "
                                      "\"expires_at\" TEXT NOT NULL, \"is_used\" INTEGER NOT NULL DEFAULT 0 CHECK "
                                      "(\"is_used\" IN (0, 1)), \"scope\" TEXT NOT NULL DEFAULT 'full', "
                                      "\"client_id\" TEXT NULL, \"created_at\" TEXT NULL, \"updated_at\" TEXT NULL, "
                                      "\"local_updated_at\" TEXT NULL, \"is_synced\" INTEGER NOT NULL DEFAULT 1 CHECK "
                                      "(\"is_synced\" IN (0, 1)), \"deleted_at\" TEXT NULL, PRIMARY KEY (\"id\"));"));
        // The reference to the parent table is written on the column itself and names no ON DELETE
        // action, so SQLite's default applies and a link that is still referred to cannot be
        // deleted.
        v.emplace_back(std::make_unique<FormSubmissionsTable>(nullptr),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS \"form_submissions\" (\"id\" TEXT NOT NULL, "
                                      "\"form_link_id\" TEXT NOT NULL REFERENCES form_links (id), \"user_id\" TEXT "
                                      "NOT NULL, \"client_data\" TEXT NOT NULL DEFAULT '{}', \"vehicles\" TEXT NOT "
                                      "NULL DEFAULT '[]', \"properties\" TEXT NOT NULL DEFAULT '[]', "
                                      "\"is_processed\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_processed\" IN (0, "
                                      "1)), \"submitted_at\" TEXT NULL, \"local_updated_at\" TEXT NULL, \"is_synced\" "
                                      "INTEGER NOT NULL DEFAULT 1 CHECK (\"is_synced\" IN (0, 1)), \"deleted_at\" "
                                      "TEXT NULL, PRIMARY KEY (\"id\"));"));
        v.emplace_back(std::make_unique<ShopStatusCacheTable>(nullptr),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS \"shop_status_cache\" (\"id\" TEXT NOT NULL, "
                                      "\"user_id\" TEXT NOT NULL, \"status\" TEXT NOT NULL DEFAULT 'open', "
                                      "\"return_message\" TEXT NOT NULL DEFAULT '', \"closed_message\" TEXT NOT NULL "
                                      "DEFAULT '', \"emergency_phone\" TEXT NOT NULL DEFAULT '', \"business_hours\" "
                                      "TEXT NOT NULL DEFAULT '{}', \"auto_mode\" INTEGER NOT NULL DEFAULT 0 CHECK "
                                      "(\"auto_mode\" IN (0, 1)), \"created_at\" TEXT NULL, \"updated_at\" TEXT NULL, "
                                      "PRIMARY KEY (\"id\"));"));
        // SQLite allows AUTOINCREMENT only directly on an INTEGER PRIMARY KEY column. The key is
        // therefore declared inline, and no PRIMARY KEY clause follows the last column.
        v.emplace_back(std::make_unique<FileUploadQueueTable>(nullptr),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS \"file_upload_queue\" (\"id\" INTEGER NOT NULL "
                                      "PRIMARY KEY AUTOINCREMENT, \"user_id\" TEXT NOT NULL DEFAULT '', "
                                      "\"bucket_name\" TEXT NOT NULL, \"file_path_local\" TEXT NOT NULL, "
                                      "\"file_path_remote\" TEXT NOT NULL, \"content_type\" TEXT NOT NULL, "
                                      "\"parent_table\" TEXT NOT NULL, \"parent_id\" TEXT NOT NULL, "
                                      "\"parent_column\" TEXT NOT NULL, \"status\" TEXT NOT NULL DEFAULT 'pending', "
                                      "\"retry_count\" INTEGER NOT NULL DEFAULT 0, \"created_at\" TEXT NOT NULL);"));
        v.emplace_back(std::make_unique<ClientHistoryTable>(nullptr),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS \"client_history\" (\"id\" TEXT NOT NULL, "
                                      "\"client_id\" TEXT NOT NULL, \"user_id\" TEXT NOT NULL, \"type\" TEXT NOT NULL "
                                      "DEFAULT 'updated', \"note\" TEXT NULL, \"details\" TEXT NULL, \"user_name\" "
                                      "TEXT NULL, \"user_email\" TEXT NULL, \"created_at\" TEXT NULL, "
                                      "\"local_updated_at\" TEXT NULL, \"is_synced\" INTEGER NOT NULL DEFAULT 1 CHECK "
                                      "(\"is_synced\" IN (0, 1)), PRIMARY KEY (\"id\"));"));
        return v;
    }();
    // Compares the complete text, so a change in spacing, quoting or the order of the column
    // constraints fails here even if SQLite would accept the statement.
    for (const auto& [table, expected] : cases) EXPECT_EQ(table->createStatement(), expected);
}

// The hash covers the field values in order and nothing else.
TEST(RecordHash, DependsOnFieldOrderNotOnTheClass) {
    // The designated initializers follow the declaration order, as the language requires. Both
    // records hold the same values in the same positions, although the second field is named
    // differently in the two classes.
    ClientHistoryTableData client{.id = "h1", .clientId = "p", .userId = "u", .type = "created"};
    VehicleHistoryTableData vehicle{.id = "h1", .vehicleId = "p", .userId = "u", .type = "created"};
    EXPECT_EQ(qHash(client), qHash(vehicle));

    // city and state have the same type, so exchanging their values leaves the set of values
    // unchanged and alters only their positions. A hash that merely added or XORed its fields
    // would not notice the exchange.
    ClientsTableData a{.id = "c1", .userId = "u1", .name = "Ada", .city = QString("Berlin"), .state = QString("BE")};
    ClientsTableData swapped = a;
    swapped.city = QString("BE");
    swapped.state = QString("Berlin");
    EXPECT_FALSE(a == swapped);
    EXPECT_NE(qHash(a), qHash(swapped));
    ClientsTableData copy = a;
    EXPECT_TRUE(a == copy);
    EXPECT_EQ(qHash(a), qHash(copy));
    // Inverts a single flag in an otherwise identical copy, to show that a boolean field also
    // enters the hash.
    copy.isSynced = !a.isSynced;
    EXPECT_NE(qHash(a), qHash(copy));
}

TEST(TableConstraints, UniqueCodeAndFormLinkReferenceAreEnforced) {
    SqlConnection c(QStringLiteral(":memory:"));
    test::createAllTables(c);
    // Called after the tables are created, in the same order as in the fixture, so the foreign key
    // checks below run on a connection prepared in the same way.
    AppDatabase::beforeOpen(c);
    const QString link = QStringLiteral("INSERT INTO form_links (id, user_id, code, expires_at) VALUES (?, ?, ?, ?)");
    const QString submission =
        QStringLiteral("INSERT INTO form_submissions (id, form_link_id, user_id) VALUES (?, ?, ?)");
    EXPECT_THROW(c.insert(submission, {"s1", "l1", "u1"}), SqliteException);  // no such link yet
    c.insert(link, {"l1", "u1", "CODE", ""});
    // The id is new and only the code repeats, so the refusal must come from the UNIQUE constraint
    // on code and not from the primary key.
    EXPECT_THROW(c.insert(link, {"l2", "u1", "CODE", ""}), SqliteException);
    // Reuses the id s1 from the first attempt, which works because the refused insert stored no
    // row.
    EXPECT_NO_THROW(c.insert(submission, {"s1", "l1", "u1"}));
    // A soft-deleted link still holds its submissions.
    c.execute(QStringLiteral("UPDATE form_links SET deleted_at = 'x' WHERE id = 'l1'"));
    EXPECT_NO_THROW(c.insert(submission, {"s2", "l1", "u1"}));
    // Removing the row for good is a different matter from setting deleted_at: two submissions
    // still refer to l1, so the foreign key refuses the deletion.
    EXPECT_THROW(c.execute(QStringLiteral("DELETE FROM form_links WHERE id = 'l1'")), SqliteException);
}

}  // namespace
}  // namespace qw
