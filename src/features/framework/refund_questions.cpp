/*
 * Holds the three refund questions in one process-wide set and asks them through a shared
 * coroutine. Callers await an optional answer; it is empty both when a question is not set and
 * when the question itself gives none.
 */
#include "features/framework/refund_questions.h"

#include "core/log.h"

#include <utility>

namespace qw {

namespace {

RefundQuestions& questions() {
    static RefundQuestions set;
    return set;
}

// A copy of the question is asked, so one set again while its sheet is open stays alive.
template <class Answer, class... Args>
QCoro::Task<std::optional<Answer>> ask(std::function<QCoro::Task<std::optional<Answer>>(Args...)> question,
                                       QString name, Args... args) {
    if (!question) {
        debugLog(QStringLiteral("[RefundQuestions] no question ") + name);
        co_return std::nullopt;
    }
    // question stays in this coroutine's frame until the answer is there: a lambda coroutine reads
    // its captures from the callable, which must not be destroyed before it ends.
    QCoro::Task<std::optional<Answer>> asking = question(std::move(args)...);
    co_return co_await std::move(asking);
}

}  // namespace

// Replaces all three at once; a member left empty in the new set is then unset.
void setRefundQuestions(RefundQuestions set) { questions() = std::move(set); }

QCoro::Task<std::optional<QString>> askRefundMethod(QWidget* context, QString initialMethod, QString notice) {
    return ask(questions().method, QStringLiteral("method"), context, std::move(initialMethod), std::move(notice));
}

QCoro::Task<std::optional<QMap<QString, qint64>>> askRefundRestock(QWidget* context, QList<JobUsedItem> items) {
    return ask(questions().restock, QStringLiteral("restock"), context, std::move(items));
}

QCoro::Task<std::optional<RefundLinesResult>> askCounterSaleRefund(QWidget* context, QList<JobUsedItem> lines) {
    return ask(questions().counterSale, QStringLiteral("counterSale"), context, std::move(lines));
}

}  // namespace qw
