// The refund questions a module asks without including the sheets that answer them: each
// reaches its own question with the caller's arguments, and one that is not set answers nothing.
#include "features/framework/refund_questions.h"
#include "features/wiring/feature_hooks.h"
#include "support/await_task.h"

#include <QScopeGuard>
#include <QWidget>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// The parameter is taken by value, so it lives in the coroutine's own frame and a caller may pass
// a temporary that is gone before the task is awaited.
template <class T> QCoro::Task<std::optional<T>> answer(T value) { co_return value; }

JobUsedItem line(const char* id, qint64 quantity) {
    JobUsedItem item;
    item.id = QString::fromLatin1(id);
    item.quantity = quantity;
    return item;
}

TEST(RefundQuestions, EachQuestionIsAskedWithTheCallersArguments) {
    // The handlers below capture this test's locals by reference, so they must not stay set once
    // it ends. The guard runs on an early return from an ASSERT as well.
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QWidget context;
    QStringList asked;
    RefundQuestions set;
    set.method = [&](QWidget* on, QString method, QString notice) {
        EXPECT_EQ(on, &context);
        asked << QStringLiteral("method:") + method + QLatin1Char(':') + notice;
        return answer(QStringLiteral("CASH"));
    };
    set.restock = [&](QWidget* on, QList<JobUsedItem> items) {
        EXPECT_EQ(on, &context);
        // value(0) on an empty list gives a default item, so lost arguments show up as a wrong log
        // entry instead of an out-of-range access.
        asked << QStringLiteral("restock:") + items.value(0).id;
        // Answers 1 although 3 is asked for, so a result of 1 can only have come from this
        // handler.
        return answer(QMap<QString, qint64>{{items.value(0).id, 1}});
    };
    set.counterSale = [&](QWidget* on, QList<JobUsedItem> lines) {
        EXPECT_EQ(on, &context);
        asked << QStringLiteral("counterSale:") + lines.value(0).id;
        return answer(RefundLinesResult{{{lines.value(0).id, 2}}, QStringLiteral("broken")});
    };
    setRefundQuestions(set);

    // Asked in another order than the handlers were set. The log compared at the end therefore
    // shows which handler each call reached.
    const auto lines = await(askCounterSaleRefund(&context, {line("s1", 2)}));
    const auto restock = await(askRefundRestock(&context, {line("i1", 3)}));
    const auto method = await(askRefundMethod(&context, QStringLiteral("CARD"), QStringLiteral("note")));

    ASSERT_TRUE(lines && restock && method);
    EXPECT_EQ(lines->quantities.value(QStringLiteral("s1")), 2);
    EXPECT_EQ(lines->reason, QStringLiteral("broken"));
    EXPECT_EQ(restock->value(QStringLiteral("i1")), 1);
    EXPECT_EQ(*method, QStringLiteral("CASH"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("counterSale:s1"), QStringLiteral("restock:i1"),
                                  QStringLiteral("method:CARD:note")}));
}

TEST(RefundQuestions, AQuestionNotSetAnswersNothing) {
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    bool methodAsked = false;
    RefundQuestions set;
    set.method = [&methodAsked](QWidget*, QString, QString) {
        methodAsked = true;
        return answer(QStringLiteral("CASH"));
    };
    setRefundQuestions(set);

    // With no handler set the answer is an empty optional, and no handler is there to receive the
    // null widget.
    EXPECT_EQ(await(askRefundRestock(nullptr, {line("i1", 1)})), std::nullopt);
    EXPECT_EQ(await(askCounterSaleRefund(nullptr, {line("s1", 1)})), std::nullopt);
    EXPECT_FALSE(methodAsked) << "another question is not asked instead";
}

}  // namespace
}  // namespace qw::test
