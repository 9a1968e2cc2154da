// The job history sections of vehicles and properties: their sort orders as tables, and the
// section itself over a live list (hidden without jobs, header taps, no tap for an empty id).
#include "core/translations.h"
#include "features/lists/job_history_section.h"
#include "features/lists/job_row_card.h"
#include "ui/display/app_text.h"
#include "ui/display/tile_pieces.h"

#include <QCoreApplication>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks how job histories are ordered and how the section widget shows them. Small jobs built
// from an id, a status, a day in March and an optional unit go through the sort function and the
// two comparators as plain values, then through a section fed by a ready-made list stream. Orders
// are compared as id lists, so a failed one reads as names. The widget tests must run the event
// loop before they look at the jobs, since the section fills after it is built.
Job historyJob(const char* id, const char* status, int day, std::optional<QString> unit = std::nullopt) {
    Job j;
    j.id = QString::fromLatin1(id);
    j.status = QString::fromLatin1(status);
    j.createdAt = Instant::utc(2026, 3, day);
    j.unit = std::move(unit);
    return j;
}

// Reduces a list to its ids in order, so that a whole order is checked by one expectation.
QStringList idsOf(const std::vector<Job>& jobs) {
    QStringList ids;
    for (const Job& j : jobs) ids << j.id;
    return ids;
}

TEST(JobHistorySort, OrdersAsTables) {
    // The stored order differs from every date, status and unit order expected below, so a sort
    // that did nothing would show. The days run from 1 to 5 without repeats. The two jobs without
    // a unit differ: odd has none at all, canc has an empty text.
    const std::vector<Job> jobs = {
        historyJob("done", "DONE", 3, QStringLiteral("B")),    historyJob("odd", "WAITING", 1),
        historyJob("pend", "pending", 5, QStringLiteral("A")), historyJob("canc", "CANCEL", 2, QStringLiteral("")),
        historyJob("act", "ACTIVE", 4, QStringLiteral("C")),
    };
    struct Case {
        const char* column;
        bool ascending;
        bool withUnit;
        QStringList order;
    };
    // Status follows a rank, not the alphabet: pending, ACTIVE, DONE, CANCEL, then the unknown
    // WAITING. By unit, A, B, C gives pend, done, act; odd and canc follow in their stored order
    // both ways, so an empty unit counts as none.
    const Case cases[] = {
        {"date", false, false, {"pend", "act", "done", "canc", "odd"}},
        {"date", true, false, {"odd", "canc", "done", "act", "pend"}},
        // Unknown statuses rank above CANCEL descending and last ascending.
        {"status", false, false, {"odd", "canc", "done", "act", "pend"}},
        {"status", true, false, {"pend", "act", "done", "canc", "odd"}},
        // Jobs without a unit stay at the end both ways.
        {"unit", true, true, {"pend", "done", "act", "odd", "canc"}},
        {"unit", false, true, {"act", "done", "pend", "odd", "canc"}},
        // The vehicle section has no unit order: the stored order stays.
        {"unit", true, false, {"done", "odd", "pend", "canc", "act"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.ascending ? " up" : " down"));
        EXPECT_EQ(idsOf(sortedJobHistory(jobs, QString::fromLatin1(c.column), c.ascending, c.withUnit)), c.order);
    }
    // The rank ignores case. A word it does not know gets 99, which is what puts odd beyond canc.
    EXPECT_EQ(jobStatusSortRank("active"), 1);
    EXPECT_EQ(jobStatusSortRank("COMPLETED"), 99);
    // The property order is the vehicle order but for the unit column.
    const Job& up = jobs[0];
    // The pair differs in date, status and unit: DONE on day 3 in unit B against CANCEL on day 2
    // with an empty unit.
    const Job& down = jobs[3];
    for (const char* column : {"date", "status"})
        for (const bool ascending : {false, true}) {
            SCOPED_TRACE(column);
            EXPECT_EQ(comparePropertyHistoryJobs(up, down, QString::fromLatin1(column), ascending),
                      compareVehicleHistoryJobs(up, down, QString::fromLatin1(column), ascending));
            // The swapped pair is checked too, since one call answers for one direction.
            EXPECT_EQ(comparePropertyHistoryJobs(down, up, QString::fromLatin1(column), ascending),
                      compareVehicleHistoryJobs(down, up, QString::fromLatin1(column), ascending));
        }
    // Unit B goes before an empty unit for properties; the vehicle comparator does not look at
    // units and answers false.
    EXPECT_TRUE(comparePropertyHistoryJobs(up, down, QStringLiteral("unit"), true));
    EXPECT_FALSE(compareVehicleHistoryJobs(up, down, QStringLiteral("unit"), true));
}

TEST(JobHistorySort, SectionHidesWithoutJobsAndFollowsItsHeaders) {
    QWidget host;
    auto* empty = new JobHistorySection(ListStream<Job>::just({}), false, {}, &host);
    auto* s = new JobHistorySection(ListStream<Job>::just({historyJob("a", "DONE", 1, QStringLiteral("1")),
                                                           historyJob("b", "PENDING", 2), historyJob("", "ACTIVE", 3)}),
                                    true, {}, &host);
    host.show();
    // The list is not delivered inside the constructor: until events run, the section is loading
    // and hidden, even with three jobs on their way.
    EXPECT_TRUE(s->loading());
    EXPECT_FALSE(s->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(empty->loading());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->sortColumn(), "date");
    EXPECT_FALSE(s->ascending());
    // Newest first, days 3, 2, 1. The job with the empty id is still listed.
    EXPECT_EQ(s->shownIds(), QStringList({"", "b", "a"}));
    ASSERT_EQ(s->headers().size(), 3);
    EXPECT_EQ(s->headers()[0]->arrowIcon(), "arrow_downward");
    // Tapping the column already in use flips its direction.
    s->tapHeader("date");
    EXPECT_TRUE(s->ascending());
    EXPECT_EQ(s->shownIds(), QStringList({"a", "b", ""}));
    // Another column starts descending again, although date was ascending: DONE, ACTIVE, PENDING.
    s->tapHeader("status");
    EXPECT_FALSE(s->ascending());
    EXPECT_EQ(s->shownIds(), QStringList({"a", "", "b"}));
    // The cards of the earlier orders go with their deferred deletes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // findChildren also returns cards still waiting for their deletion, so the count of three
    // holds after the flush above and not before it.
    const QList<JobListCard*> cards = s->findChildren<JobListCard*>();
    ASSERT_EQ(cards.size(), 3);
    int badges = 0;
    // Job a is the one with a unit, so one card of the three carries a badge.
    for (JobListCard* c : cards) badges += c->unitBadge() ? 1 : 0;
    EXPECT_EQ(badges, 1);
    const QList<AppText*> counts = s->findChildren<AppText*>(QStringLiteral("jobHistoryCount"));
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0]->text(), "3 " + translate(QStringLiteral("common.job_history")));
}

TEST(JobHistorySort, HeadersWrapInsideANarrowCard) {
    struct Case {
        int width;
        bool wraps;
    };
    const Case cases[] = {{1000, false}, {230, true}, {160, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        // Without margins the section can use the full host width, so the widths in the table are
        // the ones it is laid out for.
        column->setContentsMargins(0, 0, 0, 0);
        auto* s = new JobHistorySection(
            ListStream<Job>::just({historyJob("a", "DONE", 1, QStringLiteral("1")), historyJob("b", "PENDING", 2)}),
            true, {}, &host);
        column->addWidget(s);
        column->addStretch(1);
        host.resize(c.width, 1200);
        host.show();
        // The jobs arrive, then the new card shows and lays out.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Layout requests still in the queue are delivered here, so the geometry read below is up
        // to date.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_EQ(s->headers().size(), 3);
        QWidget* row = s->headers().first()->parentWidget();
        ASSERT_NE(row, nullptr);
        // Headers on the same line share their y, so more than one distinct y means that the row
        // has wrapped.
        QSet<int> lines;
        for (SortHeaderColumn* h : s->headers()) {
            SCOPED_TRACE(h->objectName().toStdString());
            EXPECT_EQ(h->parentWidget(), row);
            EXPECT_TRUE(h->isVisible());
            // Inside the row, and the row inside the section, whatever the width.
            EXPECT_TRUE(row->rect().contains(h->geometry()))
                << h->geometry().x() << "," << h->geometry().y() << " " << h->width() << "x" << h->height() << " in "
                << row->width() << "x" << row->height();
            // A header's geometry is relative to the row, so it is mapped to the section before it
            // is held against the section's rect.
            const QRect inSection(h->mapTo(s, QPoint()), h->size());
            EXPECT_TRUE(s->rect().contains(inSection));
            lines << h->geometry().y();
        }
        EXPECT_EQ(lines.size() > 1, c.wraps) << lines.size();
    }
}

}  // namespace
}  // namespace qw
