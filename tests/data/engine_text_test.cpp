// Work sent to the worker is moved there, not copied; texts on their way
// through it are bound (one at a time and in batch writes), stored as UTF-8
// and read back into records unchanged; cells read off a statement give the
// same fields as from a stored result.
#include "engine_support.h"

#include "data/database_accessor.h"
#include "data/sync_tables.h"

namespace qw::test {
namespace {

class EngineTextTest : public EngineTest {};

struct StoredTextCase {
    const char* name;
    SqlValue bound;
    const char* type;  // typeof() of the stored value
    QByteArray utf8;   // the stored bytes
};

// Run in this order through one parameter, so its buffer grows, shrinks and
// grows again; every text must be stored exactly, nothing of a longer one left
// over.
std::vector<StoredTextCase> storedTextCases() {
    const QString longAscii(1000, QLatin1Char('x'));
    const QString longUmlauts(500, QChar(0xe4));
    return {
        {"ascii", SqlValue("key"), "text", "key"},
        {"empty", SqlValue(""), "text", ""},
        {"null_string_is_empty_text", SqlValue(QString()), "text", ""},
        {"null", SqlValue(), "null", ""},
        {"last_ascii_char", SqlValue(QString(QChar(0x7f))), "text", "\x7f"},
        {"first_non_ascii_char", SqlValue(QString(QChar(0x80))), "text", "\xc2\x80"},
        {"umlauts", SqlValue(QStringLiteral("Müller Straße")), "text",
         "M\xc3\xbcller Stra\xc3\x9f"
         "e"},
        {"cjk", SqlValue(QStringLiteral("鍵屋")), "text", "\xe9\x8d\xb5\xe5\xb1\x8b"},
        {"emoji_surrogate_pair", SqlValue(QStringLiteral("🔑")), "text", "\xf0\x9f\x94\x91"},
        {"long_ascii", SqlValue(longAscii), "text", longAscii.toLatin1()},
        {"short_after_long", SqlValue("ab"), "text", "ab"},
        {"non_ascii_needing_more_than_the_buffer", SqlValue(longUmlauts), "text", QByteArray("\xc3\xa4").repeated(500)},
        {"non_ascii_after_a_vector_width", SqlValue(QStringLiteral("abcdefghijklmnopqrstuvwxyz012345ä")), "text",
         "abcdefghijklmnopqrstuvwxyz012345\xc3\xa4"},
        {"non_ascii_first", SqlValue(QStringLiteral("é") + QString(40, QLatin1Char('a'))), "text",
         "\xc3\xa9" + QByteArray(40, 'a')},
        {"ascii_after_non_ascii", SqlValue("plain"), "text", "plain"},
    };
}

TEST_F(EngineTextTest, BoundTextsAreStoredAsTheirExactUtf8) {
    const auto cases = storedTextCases();
    std::vector<std::pair<QString, QByteArray>> stored;
    db().runBlocking([&](SqlConnection& c) {
        c.executeScript(QStringLiteral("CREATE TEMP TABLE t (n INTEGER PRIMARY KEY, v)"));
        for (size_t i = 0; i < cases.size(); ++i)
            c.execute(QStringLiteral("INSERT INTO t (n, v) VALUES (?, ?)"), {qint64(i), cases[i].bound});
        c.forEachRow(QStringLiteral("SELECT typeof(v), CAST(v AS BLOB) FROM t ORDER BY n"), {},
                     [&](const SqlCursor& r) { stored.emplace_back(r.at(0, 0).toText(), r.utf8At(1).toByteArray()); });
    });
    ASSERT_EQ(stored.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(stored[i].first, QString::fromLatin1(cases[i].type));
        EXPECT_EQ(stored[i].second.toHex(), cases[i].utf8.toHex());
    }
}

// The batch write binds the same way: every case as one column of its own row,
// read back as records.
TEST_F(EngineTextTest, BatchWrittenTextsReadBackUnchanged) {
    const auto cases = storedTextCases();
    std::vector<SyncQueueTableCompanion> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        const SqlValue& v = cases[i].bound;
        rows.push_back(SyncQueueTableCompanion{.id = qint64(i + 1),
                                               .tableName_ = "jobs",
                                               .recordId = QString::number(i),
                                               .operation = "UPDATE",
                                               .operationCustomType =
                                                   v.isNull() ? Value<QString>::null() : Value<QString>(v.text()),
                                               .createdAt = "t"});
    }
    await(db().dao<TableDao<SyncQueueTable>>().upsertAll(rows));
    const auto back = db().runBlocking([](SqlConnection& c) {
        return SyncQueueTable::query(c, QStringLiteral("SELECT * FROM sync_queue ORDER BY id"));
    });
    ASSERT_EQ(back.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(back[i].operationCustomType.has_value(), !cases[i].bound.isNull());
        if (back[i].operationCustomType) {
            EXPECT_EQ(back[i].operationCustomType->toUtf8().toHex(), cases[i].utf8.toHex());
        }
    }
}

struct RecordTextCase {
    const char* name;
    SqlValue cell;
    std::optional<QString> text;  // none: NULL
};

// A record read off the statement (the worker's path) and one read from a
// stored result must agree, whatever the cell holds.
TEST_F(EngineTextTest, TextFieldsReadTheSameOffTheStatementAsFromAResult) {
    const std::vector<RecordTextCase> cases = {
        {"ascii", SqlValue("u1"), QStringLiteral("u1")},
        {"repeated", SqlValue("u1"), QStringLiteral("u1")},
        {"same_length_other_bytes", SqlValue("u2"), QStringLiteral("u2")},
        {"empty", SqlValue(""), QStringLiteral("")},
        {"umlauts", SqlValue(QStringLiteral("Ärger")), QStringLiteral("Ärger")},
        {"emoji", SqlValue(QStringLiteral("a🔑b")), QStringLiteral("a🔑b")},
        {"long", SqlValue(QString(100, QLatin1Char('z'))), QString(100, QLatin1Char('z'))},
        {"integer", SqlValue(qint64(5)), QStringLiteral("5")},
        {"real", SqlValue(2.5), QStringLiteral("2.5")},
        {"whole_real", SqlValue(3.0), QStringLiteral("3.0")},
        {"null", SqlValue(), std::nullopt},
    };
    // Untyped cells, so numbers stay numbers (a TEXT column would convert them).
    const QString sql = QStringLiteral("SELECT n AS id, 'u' AS user_id, 'jobs' AS table_name, 'r' AS record_id, "
                                       "'UPDATE' AS operation, "
                                       "'{}' AS payload, v AS custom_type, v AS op_id, 5 AS priority, 0 AS "
                                       "retry_count, NULL AS error_message, "
                                       "'t' AS created_at, NULL AS last_attempted_at FROM t ORDER BY n");
    const auto [offStatement, fromResult] = db().runBlocking([&](SqlConnection& c) {
        c.executeScript(QStringLiteral("CREATE TEMP TABLE t (n INTEGER PRIMARY KEY, v)"));
        for (size_t i = 0; i < cases.size(); ++i)
            c.execute(QStringLiteral("INSERT INTO t (n, v) VALUES (?, ?)"), {qint64(i), cases[i].cell});
        return std::make_pair(SyncQueueTable::query(c, sql), SyncQueueTable::mapAll(c.select(sql)));
    });
    ASSERT_EQ(offStatement.size(), cases.size());
    EXPECT_EQ(offStatement, fromResult);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(offStatement[i].operationCustomType, cases[i].text);
        EXPECT_EQ(offStatement[i].operationCustomType.has_value(), cases[i].text.has_value());
        EXPECT_EQ(offStatement[i].userId, QStringLiteral("u"));
    }
}

// A NULL (or missing) cell for a NOT NULL text field fails the read and names
// the column; for a nullable field it reads as no value, not as an empty text.
TEST_F(EngineTextTest, MissingTextOffTheStatementFailsOnlyForRequiredFields) {
    struct Case {
        const char* name;
        QString select;
        bool fails;
    };
    const QString rest = QStringLiteral("1 AS id, 'jobs' AS table_name, 'r' AS record_id, "
                                        "'UPDATE' AS operation, '{}' AS payload, "
                                        "5 AS priority, 0 AS retry_count, 't' AS created_at");
    const std::vector<Case> cases = {
        {"null_required", QStringLiteral("SELECT NULL AS user_id, ") + rest, true},
        {"missing_required", QStringLiteral("SELECT ") + rest, true},
        {"missing_nullable", QStringLiteral("SELECT 'u' AS user_id, ") + rest, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RowReadException> error;
        std::vector<SyncQueueTableData> rows;
        db().runBlocking([&](SqlConnection& conn) {
            try {
                rows = SyncQueueTable::query(conn, c.select);
            } catch (const RowReadException& e) {
                error = e;
            }
        });
        if (c.fails) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), RowReadException::Kind::NullValue);
            EXPECT_EQ(error->column(), QStringLiteral("user_id"));
            continue;
        }
        ASSERT_FALSE(error.has_value());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].operationCustomType, std::nullopt);
        EXPECT_EQ(rows[0].lastAttemptedAt, std::nullopt);
    }
}

struct IntegerCellCase {
    const char* name;
    SqlValue cell;
    std::optional<qint64> value;  // none: the read fails
    std::optional<RowReadException::Kind> error;
};

// An integer field read off the statement: integers as they are, other cells
// converted (or refused) exactly as from a stored result.
TEST_F(EngineTextTest, IntegerFieldsReadTheSameOffTheStatementAsFromAResult) {
    using K = RowReadException::Kind;
    const std::vector<IntegerCellCase> cases = {
        {"integer", SqlValue(qint64(7)), 7, {}},
        {"negative", SqlValue(qint64(-2)), -2, {}},
        {"large", SqlValue(qint64(1) << 62), qint64(1) << 62, {}},
        {"real_truncates", SqlValue(2.7), 2, {}},
        {"negative_real_truncates_toward_zero", SqlValue(-3.9), -3, {}},
        {"integer_text", SqlValue("42"), 42, {}},
        {"padded_integer_text", SqlValue(" 8 "), 8, {}},
        {"bad_text", SqlValue("4x"), std::nullopt, K::Format},
        {"null", SqlValue(), std::nullopt, K::NullValue},
    };
    struct Outcome {
        std::optional<qint64> value;
        std::optional<RowReadException::Kind> error;
        QString column;
    };
    const QString sql =
        QStringLiteral("SELECT 1 AS id, 'u' AS user_id, 'jobs' AS table_name, 'r' AS record_id, 'UPDATE' AS operation, "
                       "'{}' AS payload, ? AS priority, 0 AS retry_count, 't' AS created_at");
    for (const IntegerCellCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto readBoth = [&](SqlConnection& conn) {
            auto outcome = [](auto&& read) {
                Outcome o;
                try {
                    o.value = read().at(0).priority;
                } catch (const RowReadException& e) {
                    o.error = e.kind();
                    o.column = e.column();
                }
                return o;
            };
            return std::make_pair(outcome([&] { return SyncQueueTable::query(conn, sql, {c.cell}); }),
                                  outcome([&] { return SyncQueueTable::mapAll(conn.select(sql, {c.cell})); }));
        };
        const auto [offStatement, fromResult] = db().runBlocking(readBoth);
        for (const Outcome* o : {&offStatement, &fromResult}) {
            EXPECT_EQ(o->value, c.value);
            EXPECT_EQ(o->error, c.error);
            if (c.error) {
                EXPECT_EQ(o->column, QStringLiteral("priority"));
            }
        }
    }
}

// Counts the copies made of the work sent to the worker.
struct CopyCounter {
    explicit CopyCounter(int* copies) : copies(copies) {}
    CopyCounter(const CopyCounter& o) : copies(o.copies) { ++*copies; }
    CopyCounter(CopyCounter&& o) noexcept = default;
    CopyCounter& operator=(const CopyCounter&) = delete;
    int* copies;
};

// A batch write hands its rows over with the work: a copy of the work would be
// a copy of every row.
TEST_F(EngineTextTest, WorkSentToTheWorkerIsMovedNotCopied) {
    int copies = 0;
    QCoro::Task<int> task = db().run([held = CopyCounter(&copies)](SqlConnection& c) {
        return int(c.select(QStringLiteral("SELECT 7")).at(0, 0).toInteger());
    });
    EXPECT_EQ(await(std::move(task)), 7);
    EXPECT_EQ(copies, 0);
}

}  // namespace
}  // namespace qw::test
