// Invoices as the overdue marking writes them: record -> partial update ->
// replace by primary key, and the column maps that feed it.
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "data/tables/invoices_table.h"
#include "data/tables/replace_by_primary_key.h"
#include "support/created_tables.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Follows an invoice from record to partial update to replace statement. Each test starts with a
// new in-memory database holding one sent invoice, i1; stored() reads it again, and run() executes
// a statement and tells whether it changed a row.
class InvoiceColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createAllTables(c);
        // status, discount_type and total differ from their defaults, and paid_date and notes are
        // filled, so the tests can see which columns a replace resets and which it keeps.
        c.insert(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, status, "
                                "paid_date, notes, discount_type, total) "
                                "VALUES ('i1', 'u1', 'A-1', '2026-01-01', '2026-01-15', 'sent', '2026-01-10', "
                                "'kept', 'percent', 119.0)"));
    }
    InvoicesTableData stored() {
        return InvoicesTable::mapAll(c.select(QStringLiteral("SELECT * FROM invoices WHERE id = 'i1'"))).at(0);
    }
    bool run(const SqlStatement& st) { return c.execute(st.sql, st.params) > 0; }

    SqlConnection c{QStringLiteral(":memory:")};
    InvoicesTable table{nullptr};
};

TEST_F(InvoiceColumnsTest, RecordWithNullsGivesOnlyTheNotNullColumnsInOrder) {
    InvoicesTableData r;
    r.id = QStringLiteral("i");
    r.userId = QStringLiteral("u");
    r.invoiceNo = QStringLiteral("1");
    // The keys come in table order, not sorted by name. Nullable columns such as paid_date and
    // notes are missing because the record holds null there.
    EXPECT_EQ(r.toColumns().keys(),
              QStringList({"id", "user_id", "invoice_no", "invoice_date", "due_date", "status", "document_type",
                           "line_items", "subtotal", "tax_rate", "tax_amount", "tax_mode", "discount", "discount_type",
                           "total", "currency_code", "currency_symbol", "is_synced"}));
    r.paidDate = QString();  // the empty text is a value, not a null
    const QStringList keys = r.toColumns().keys();
    // Once it has a value, paid_date takes its place right after due_date instead of going to the
    // end.
    EXPECT_EQ(keys.indexOf(QStringLiteral("paid_date")), keys.indexOf(QStringLiteral("due_date")) + 1);
    EXPECT_EQ(r.toColumns().value(u"is_synced"), SqlValue(qint64(0)));
}

TEST_F(InvoiceColumnsTest, ToCompanionLeavesNullFieldsAbsent) {
    InvoicesTableData r = stored();
    r.paidDate.reset();
    const InvoicesTableCompanion comp = r.toCompanion();
    // A null field becomes absent and not an explicit null, so a later replace has nothing to
    // write over the stored value.
    EXPECT_FALSE(comp.paidDate.present());
    EXPECT_TRUE(comp.notes.hasValue());
    EXPECT_TRUE(comp.status.hasValue());
    EXPECT_FALSE(comp.rowid.present());
}

TEST_F(InvoiceColumnsTest, OverdueMarkingRewritesStatusAndKeepsAbsentColumns) {
    InvoicesTableData r = stored();
    r.paidDate.reset();  // as if the record had been read before the payment
    InvoicesTableCompanion comp = r.toCompanion();
    comp.status = QStringLiteral("overdue");
    comp.localUpdatedAt = QStringLiteral("2026-02-01T00:00:00.000Z");
    comp.isSynced = false;
    const SqlStatement st = replaceByPrimaryKey(table, comp);
    // The key may appear only in the WHERE part. The opening quote in the pattern keeps "user_id"
    // from matching.
    EXPECT_FALSE(st.sql.contains(QStringLiteral("\"id\" = ?,"))) << st.sql.toStdString();
    EXPECT_TRUE(st.sql.endsWith(QStringLiteral(" WHERE \"id\" = ?"))) << st.sql.toStdString();
    EXPECT_TRUE(run(st));

    const InvoicesTableData after = stored();
    EXPECT_EQ(after.status, QStringLiteral("overdue"));
    // The record had lost its payment date, yet the stored one survives, because the absent column
    // is not part of the update.
    EXPECT_EQ(after.paidDate, QStringLiteral("2026-01-10"));
    EXPECT_EQ(after.notes, QStringLiteral("kept"));
    EXPECT_FALSE(after.isSynced);
    EXPECT_EQ(after.localUpdatedAt, QStringLiteral("2026-02-01T00:00:00.000Z"));
}

TEST_F(InvoiceColumnsTest, ReplaceResetsMissingDefaultedColumnsOnly) {
    // Leaves out two kinds of columns. Those with a default are reset: sent becomes draft, percent
    // becomes fixed and 119.0 becomes 0. The nullable paid_date and notes keep their values.
    InvoicesTableCompanion comp;
    comp.id = QStringLiteral("i1");
    comp.userId = QStringLiteral("u1");
    comp.invoiceNo = QStringLiteral("A-1");
    comp.invoiceDate = QStringLiteral("2026-01-01");
    comp.dueDate = QStringLiteral("2026-01-20");
    EXPECT_TRUE(run(replaceByPrimaryKey(table, comp)));
    const InvoicesTableData after = stored();
    EXPECT_EQ(after.dueDate, QStringLiteral("2026-01-20"));
    EXPECT_EQ(after.status, QStringLiteral("draft"));
    EXPECT_EQ(after.discountType, QStringLiteral("fixed"));
    EXPECT_EQ(after.total, 0.0);
    EXPECT_EQ(after.paidDate, QStringLiteral("2026-01-10"));
    EXPECT_EQ(after.notes, QStringLiteral("kept"));

    // The statement is an update, so an id with no row changes nothing and inserts nothing.
    comp.id = QStringLiteral("missing");
    EXPECT_FALSE(run(replaceByPrimaryKey(table, comp)));
}

TEST_F(InvoiceColumnsTest, ReplaceIsCheckedLikeAnInsert) {
    InvoicesTableCompanion comp;
    // The key and a status would do for a plain update, but the columns required on insert, such
    // as dueDate, are missing.
    comp.id = QStringLiteral("i1");
    comp.status = QStringLiteral("overdue");
    try {
        replaceByPrimaryKey(table, comp);
        FAIL() << "a replace without the required columns must be refused";
    } catch (const InvalidRowException& e) {
        EXPECT_TRUE(e.validation().messageFor(u"dueDate").has_value());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Sorry, InvoicesTableCompanion(")));
    }
    ColumnMap foreign;
    foreign.insert(QStringLiteral("id"), QStringLiteral("i1"));
    // Column names stand in the statement as text and cannot be bound like values, so a name the
    // table does not have must be refused.
    foreign.insert(QStringLiteral("status; DROP TABLE invoices"), QStringLiteral("x"));
    EXPECT_THROW(replaceByPrimaryKeySql(table, foreign), std::invalid_argument);
    // Neither refused call reached the database.
    EXPECT_EQ(stored().status, QStringLiteral("sent"));
}

}  // namespace
}  // namespace qw
