// Work sent to the worker is moved there, not copied.
#include "engine_support.h"

#include "data/database_accessor.h"
#include "data/sync_tables.h"

namespace qw::test {
namespace {

class EngineTextTest : public EngineTest {};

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
