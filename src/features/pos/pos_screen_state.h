#pragma once
// The counter screen's process-wide state: whether one of its sheets or
// dialogs is open (its keys and focus reclaim stand still meanwhile), the
// touch mode (the shell follows it too), and today's pending counter sales.
#include "core/timer.h"
#include "core/timestamps.h"
#include "data/queries/list_stream.h"
#include "data/tables/invoices_table.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class InvoiceRepo;

class PosScreenState : public QObject {
    Q_OBJECT
public:
    static PosScreenState& instance();

    bool sheetOpen() const { return sheetOpen_; }
    // The flag off and its holders forgotten: a test's fresh start.
    void resetSheetOpenForTest();
    // The sheets and dialogs that are up (PosSheetOpenScope): the flag is on while any is.
    void holdSheetOpen();
    void releaseSheetOpen();
    bool touchMode() const { return touchMode_; }
    void setTouchMode(bool on);

signals:
    void touchModeChanged(bool on);

private:
    bool sheetOpen_ = false;
    int sheetHolds_ = 0;
    bool touchMode_ = false;
};

// Holds the sheet-open flag while a sheet or dialog of the screen is up. The flag stays
// on until the last holder goes, in whatever order they go: a dialog opened from the
// checkout leaves the screen's keys still until the checkout closes, and the sale-done
// sheet, opened while the checkout is still closing, holds them after it.
class PosSheetOpenScope {
public:
    PosSheetOpenScope() { PosScreenState::instance().holdSheetOpen(); }
    ~PosSheetOpenScope() { PosScreenState::instance().releaseSheetOpen(); }
    PosSheetOpenScope(const PosSheetOpenScope&) = delete;
    PosSheetOpenScope& operator=(const PosSheetOpenScope&) = delete;
};

// Local midnight of the day `now` falls in, as UTC timestamp text.
QString posDayStartIso(const Instant& now);
// The wait from `now` until a second past the next local midnight (at least a second), so
// that a day's query started then reads the new day.
std::chrono::milliseconds untilAfterLocalMidnight(const Instant& now);

// Rows whose status, lower-cased, is "pending".
int countPendingPosDocuments(const std::vector<InvoicesTableData>& rows);

struct PosPendingTodayDeps {
    InvoiceRepo* repo = nullptr;    // InvoiceRepo::instance() when unset
    TimerSource* timers = nullptr;  // real timers when unset
    std::function<Instant()> now;   // Clock::now() when unset
};

// How many of today's counter-sale documents wait for their payment. "Today"
// follows the clock: the day start moves at local midnight and whenever the
// program comes back to the foreground, so a program left open overnight
// stops counting yesterday's sales.
class PosPendingToday : public QObject {
    Q_OBJECT
public:
    using Deps = PosPendingTodayDeps;
    static PosPendingToday& instance();
    static void resetInstance();

    explicit PosPendingToday(QObject* parent = nullptr);
    explicit PosPendingToday(Deps deps, QObject* parent = nullptr);
    ~PosPendingToday() override;

    // Starts watching on first use; none until the first count arrives.
    std::optional<int> value();
    // The day's start in use (UTC text).
    QString dayStart() const { return dayStart_; }
    // Reads the day and the user again (the program came back to the
    // foreground, a screen opened); nothing before the first value().
    void refreshDay();

signals:
    void changed(int count);

private:
    void follow();
    void watchFrom(const QString& dayStart, const std::optional<QString>& user);
    void armMidnight();
    Instant now() const;

    Deps deps_;
    QString dayStart_;
    std::optional<QString> user_;
    std::optional<int> value_;
    bool started_ = false;
    ListStream<InvoicesTableData> stream_;
    std::unique_ptr<Timer> midnight_;
};

}  // namespace qw
