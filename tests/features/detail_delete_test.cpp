// What a detail page's failed delete logs and shows: the error with or without its details,
// the stack trace line only where the page names a place, and a refusal in its own words.
#include "backend/backend_errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/framework/detail_delete.h"
#include "support/await_task.h"
#include "support/toast_probe.h"
#include "ui/overlay_host.h"
#include "ui/toast_card.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Runs runDetailDelete once per table row with a task that fails with the same RestError, while
// the DetailDelete options change from row to row. A log sink gathers the lines written during the
// run, and the toast probe then reads what the page shows. The closing callback must stay uncalled
// in each row, since nothing was deleted. The rows share one page, so each ends by putting back
// the log sink and dismissing its toast.
TEST(DetailDeleteTest, AFailedDeleteLogsAndShowsWhatThePageAsksFor) {
    const QString full = QStringLiteral("Delete error: RestError(code: 23503, status: 409): in use — row 7");
    const QString brief = QStringLiteral("Delete error: RestError(code: 23503, status: 409): in use");
    const QString trace = QStringLiteral("Stack trace: Page::remove");
    // Handed over only in the refused rows. In the others the toast falls back to the general
    // error text.
    const auto refuse = [](const std::exception_ptr&) -> std::optional<QString> { return QStringLiteral("Busy"); };
    const struct {
        const char* name;
        QString where;
        bool refused;
        bool traceRefusal;
        bool briefError;
        QStringList lines;
        bool refusalShown;
    } cases[] = {
        {"traced", QStringLiteral("Page::remove"), false, true, false, {full, trace}, false},
        {"no place named", QString(), false, true, false, {full}, false},
        {"without details", QString(), false, true, true, {brief}, false},
        {"refusal traced", QStringLiteral("Page::remove"), true, true, false, {full, trace}, true},
        {"refusal untraced", QStringLiteral("Page::remove"), true, false, false, {full}, true},
    };
    QWidget page;
    OverlayHost::install(&page);
    page.resize(600, 400);
    page.show();
    for (const auto& c : cases) {
        QStringList lines;
        log::setSink([&lines](const QString& line) { lines << line; });
        DetailDelete how;
        how.successKey = QStringLiteral("common.done");
        how.logText = QStringLiteral("Delete error: ");
        how.where = c.where;
        if (c.refused) how.refusal = refuse;
        how.traceRefusal = c.traceRefusal;
        how.briefError = c.briefError;
        int closed = 0;
        test::await(runDetailDelete(
            &page, [] { return false; }, nullptr,
            []() -> QCoro::Task<void> {
                throw RestError(QStringLiteral("23503"), QStringLiteral("in use"), QStringLiteral("row 7"), QString(),
                                409);
                // Never reached, but it makes the lambda a coroutine, so the exception travels in
                // the task and surfaces where the task is awaited.
                co_return;
            },
            how, [&closed] { ++closed; }));
        // The sink refers to this round's list, which ends with the round, so it has to go first.
        log::setSink({});
        QStringList own;
        // Other code may log during the run too, so only the two prefixes under test are compared.
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("Delete error: ")) || line.startsWith(QLatin1String("Stack trace: ")))
                own << line;
        EXPECT_EQ(own, c.lines) << c.name;
        EXPECT_EQ(test::shownToast(),
                  c.refusalShown ? QStringLiteral("Busy") : translate(QStringLiteral("common.error")))
            << c.name;
        EXPECT_EQ(closed, 0) << c.name;
        // A toast left standing could be read as the next row's answer.
        if (ToastCard* toast = currentToastEntry()) toast->dismiss();
    }
}

}  // namespace
}  // namespace qw
