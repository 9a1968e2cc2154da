// How the row readers turn stored values into record fields: one table of
// stored values and what each reads as, and one of key prefixes.
#include "data/tables/all_tables.h"

#include <gtest/gtest.h>

#include <functional>

namespace qw {
namespace {

// A row every column of T can be read from: required columns hold a value of
// their kind, nullable ones hold NULL. Keys are prefixed with `keyPrefix`.
template <class T>
SqlResult validRow(const QString& keyPrefix, const QString& column, const SqlValue& stored,
                   const QStringList& extraKeys = {}) {
    // Labels and values grow together, one of each per column, so that a label and its value share
    // the same index.
    QStringList labels;
    std::vector<SqlValue> values;
    for (const ColumnSpec& c : T::Schema::spec().columns) {
        const QString name = QString::fromLatin1(c.sqlName);
        labels << keyPrefix + name;
        // The column under test gets its value unchecked, even a NULL in a required column or a
        // text in a number column; that is how the error cases arise. An empty column name matches
        // nothing and leaves the whole row valid.
        if (name == column) {
            values.push_back(stored);
            continue;
        }
        if (c.nullable) {
            values.emplace_back();
            continue;
        }
        switch (c.kind) {
        case ColumnKind::Text: values.emplace_back(QStringLiteral("t")); break;
        case ColumnKind::Integer: values.emplace_back(qint64(1)); break;
        case ColumnKind::Real: values.emplace_back(1.0); break;
        case ColumnKind::Boolean: values.emplace_back(true); break;
        }
    }
    // Extra keys are added as given, without the prefix, and come after the real columns.
    for (const QString& k : extraKeys) {
        labels << k;
        values.emplace_back(QStringLiteral("extra"));
    }
    SqlResult r(labels);
    // The values are moved into the result and must not be used after this.
    r.appendRow(std::move(values));
    return r;
}

// Holds either the JSON of a read that worked, or the kind of error together with the key it
// failed at.
struct Outcome {
    std::optional<Json> json;  // the record's JSON map when the read succeeded
    std::optional<RowReadException::Kind> error;
    QString errorColumn;
};

// Turns a read error into data, so a test can compare failures as it compares values. Any other
// exception passes through and fails the test.
template <class T> Outcome readWith(const SqlResult& r, const QString& prefix) {
    Outcome o;
    try {
        // The table object is built with a null pointer, as mapping a row runs no query. The row
        // reference points into the result, which must live until the read is done.
        o.json = T(nullptr).map(SqlRowRef{&r, 0}, prefix).toJson();
    } catch (const RowReadException& e) {
        o.error = e.kind();
        o.errorColumn = e.column();
    }
    return o;
}

using Reader = std::function<Outcome(const QString& column, const SqlValue& stored)>;

// Hides the table type behind one function type, so that cases for different tables fit in one
// list. Each call builds a fresh row with bare keys and reads it without a prefix.
template <class T> Reader reader() {
    return [](const QString& column, const SqlValue& stored) {
        return readWith<T>(validRow<T>(QString(), column, stored), QString());
    };
}

struct MappingCase {
    const char* name;
    Reader read;
    // The name in the database; the field below is the key in the record's JSON, and the two can
    // differ, as with "custom_type" and "operationCustomType".
    const char* column;
    SqlValue stored;
    const char* field;
    Json expected;  // ignored when an error is expected
    std::optional<RowReadException::Kind> error;
};

// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

using K = RowReadException::Kind;

class TypeMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(TypeMappingTest, StoredValueReadsAsField) {
    const MappingCase& c = GetParam();
    const Outcome o = c.read(QString::fromLatin1(c.column), c.stored);
    // An error case ends here, since a failed read leaves no JSON to look into. The failing key is
    // compared too, so an error at another column does not pass.
    if (c.error) {
        ASSERT_TRUE(o.error.has_value()) << "read succeeded: " << (o.json ? o.json->dump() : "");
        EXPECT_EQ(*o.error, *c.error);
        EXPECT_EQ(o.errorColumn, QString::fromLatin1(c.column));
        return;
    }
    ASSERT_TRUE(o.json.has_value()) << "read failed at " << o.errorColumn.toStdString();
    const Json& v = o.json->at(c.field);
    EXPECT_EQ(v, c.expected) << v.dump();
    // 2 and 2.0 are different JSON values here: the kind must match too.
    EXPECT_EQ(v.type(), c.expected.type()) << v.dump();
}

// Numbers are cut toward zero: 2019.7 gives 2019 and -3.9 gives -3, where rounding down would give
// -4. The text "42" reads as an integer and "4x" is a format error, but "12.5" in a real column is
// a type error although it looks like a number. A boolean is false for a numeric zero, whether 0
// or 0.0, while the text "0" reads as true. NULL stays null in a nullable column and is an error
// in a required one.
INSTANTIATE_TEST_SUITE_P(
    Readers, TypeMappingTest,
    ::testing::Values(
        MappingCase{"real_into_integer_truncates", reader<VehiclesTable>(), "year", 2019.7, "year", Json(2019), {}},
        MappingCase{"negative_real_truncates_toward_zero", reader<VehiclesTable>(), "year", -3.9, "year", Json(-3), {}},
        MappingCase{
            "integer_into_real", reader<ClientsTable>(), "total_revenue", qint64(0), "totalRevenue", Json(0.0), {}},
        MappingCase{"integer_text_into_integer", reader<ClientsTable>(), "total_jobs", "42", "totalJobs", Json(42), {}},
        MappingCase{"bad_text_into_integer", reader<ClientsTable>(), "total_jobs", "4x", "", Json(), K::Format},
        MappingCase{"numeric_text_into_real", reader<ExpensesTable>(), "amount", "12.5", "", Json(), K::Type},
        MappingCase{"integer_into_text", reader<ClientsTable>(), "name", qint64(5), "name", Json("5"), {}},
        MappingCase{"bool_from_2", reader<ClientsTable>(), "is_synced", qint64(2), "isSynced", Json(true), {}},
        MappingCase{"bool_from_0", reader<ClientsTable>(), "is_synced", qint64(0), "isSynced", Json(false), {}},
        MappingCase{"bool_from_real_zero", reader<ClientsTable>(), "is_synced", 0.0, "isSynced", Json(false), {}},
        MappingCase{"bool_from_text_zero", reader<ClientsTable>(), "is_synced", "0", "isSynced", Json(true), {}},
        MappingCase{
            "nullable_bool_stays_null", reader<ExpensesTable>(), "is_paid", SqlValue(), "isPaid", Json(nullptr), {}},
        MappingCase{"nullable_bool_false", reader<ExpensesTable>(), "is_paid", qint64(0), "isPaid", Json(false), {}},
        MappingCase{"null_in_column_with_default_fails", reader<ClientsTable>(), "total_jobs", SqlValue(), "", Json(),
                    K::NullValue},
        MappingCase{
            "null_in_nullable_integer", reader<ClientsTable>(), "record_no", SqlValue(), "recordNo", Json(nullptr), {}},
        MappingCase{"custom_type_fills_operation_custom_type",
                    reader<SyncQueueTable>(),
                    "custom_type",
                    "c",
                    "operationCustomType",
                    Json("c"),
                    {}},
        MappingCase{"table_name_fills_trailing_underscore_field",
                    reader<SyncMetaTable>(),
                    "table_name",
                    "jobs",
                    "tableName_",
                    Json("jobs"),
                    {}},
        MappingCase{
            "card_last4_field", reader<JobPaymentsTable>(), "card_last4", "4242", "cardLast4", Json("4242"), {}},
        MappingCase{"price_2_field", reader<InventoryTable>(), "price_2", 9.5, "price2", Json(9.5), {}}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

struct PrefixCase {
    const char* name;
    QString keyPrefix;              // how the row's keys begin
    std::optional<QString> prefix;  // what the reader is given (nullopt: none)
    QStringList extraKeys;
    // The first key the reader looks for and does not find, in full with its prefix.
    const char* failingKey;  // nullptr when the read succeeds
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixTest, KeysAreTheColumnNameUnderThePrefixOnly) {
    const PrefixCase& c = GetParam();
    // No column is singled out, so the row is valid and a failure can come just from the way its
    // keys are named.
    const SqlResult r = validRow<SyncMetaTable>(c.keyPrefix, QString(), SqlValue(), c.extraKeys);
    // A missing prefix is passed as a null QString, which Qt tells apart from an empty one; the
    // cases depend on that difference.
    const Outcome o = readWith<SyncMetaTable>(r, c.prefix ? *c.prefix : QString());
    if (c.failingKey) {
        ASSERT_TRUE(o.error.has_value());
        // A key that is not in the row is reported like a stored NULL.
        EXPECT_EQ(*o.error, K::NullValue);
        EXPECT_EQ(o.errorColumn, QString::fromLatin1(c.failingKey));
    } else {
        ASSERT_TRUE(o.json.has_value()) << o.errorColumn.toStdString();
        // Each field shows the "t" that validRow puts into required text columns, so the values
        // came from the row's own columns and not from the extra keys.
        EXPECT_EQ(o.json->dump(), R"({"tableName_":"t","lastSyncAt":"t","userId":"t"})");
    }
}

// The reader puts a point between prefix and name, so "sync_meta" looks for
// "sync_meta.table_name"; validRow adds none, which is why its key prefixes end with one. A prefix
// does not fall back to bare keys, and a read without a prefix does not find prefixed ones.
INSTANTIATE_TEST_SUITE_P(
    Readers, PrefixTest,
    ::testing::Values(
        PrefixCase{"no_prefix_bare_keys", QString(), std::nullopt, {}, nullptr},
        PrefixCase{"prefix_with_prefixed_keys", QStringLiteral("sync_meta."), QStringLiteral("sync_meta"), {}, nullptr},
        PrefixCase{"prefix_does_not_fall_back_to_bare_keys",
                   QString(),
                   QStringLiteral("sync_meta"),
                   {},
                   "sync_meta.table_name"},
        PrefixCase{
            "no_prefix_does_not_read_prefixed_keys", QStringLiteral("sync_meta."), std::nullopt, {}, "table_name"},
        PrefixCase{
            "empty_prefix_reads_keys_with_a_leading_point", QStringLiteral("."), QStringLiteral(""), {}, nullptr},
        PrefixCase{"empty_prefix_is_not_no_prefix", QString(), QStringLiteral(""), {}, ".table_name"},
        PrefixCase{"extra_keys_are_ignored",
                   QString(),
                   std::nullopt,
                   {QStringLiteral("invoice_no"), QStringLiteral("sync_meta.table_name")},
                   nullptr}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qw
