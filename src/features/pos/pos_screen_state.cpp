/*
 * Keeps the counter's shared state in two lazily made singletons: the sheet and touch flags, and a
 * live count of today's pending sales. The count starts with the first value() call; from then on
 * the midnight timer and refreshDay() both lead to follow(), which opens a new query only when the
 * day or the user has changed. Rows from that query are counted again on each delivery and
 * announced through changed().
 */
#include "features/pos/pos_screen_state.h"

#include "data/queries/invoices_dao.h"
#include "features/invoices/invoice_repo.h"

#include <QDateTime>
#include <algorithm>

namespace qw {

PosScreenState& PosScreenState::instance() {
    static PosScreenState state;
    return state;
}

void PosScreenState::resetSheetOpenForTest() {
    sheetOpen_ = false;
    sheetHolds_ = 0;
}

void PosScreenState::holdSheetOpen() {
    ++sheetHolds_;
    sheetOpen_ = true;
}

void PosScreenState::releaseSheetOpen() {
    // The count stops at zero because a scope that outlives resetSheetOpenForTest() still releases
    // its hold. With two holds, the first release leaves 1 and the flag stays on.
    if (sheetHolds_ > 0) --sheetHolds_;
    sheetOpen_ = sheetHolds_ > 0;
}

void PosScreenState::setTouchMode(bool on) {
    if (touchMode_ == on) return;
    touchMode_ = on;
    emit touchModeChanged(on);
}

// At UTC+3, 22:30 UTC is already 01:30 of the next local day, so the result is 21:00 UTC, not
// midnight UTC.
QString posDayStartIso(const Instant& now) {
    const QDateTime local = now.toQDateTime().toLocalTime();
    const QDateTime midnight(local.date(), QTime(0, 0), Qt::LocalTime);
    return toUtcIso(*Instant::fromQDateTime(midnight));
}

std::chrono::milliseconds untilAfterLocalMidnight(const Instant& now) {
    const QDateTime local = now.toQDateTime().toLocalTime();
    const QDateTime next(local.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    // A second past midnight, so the new day's start is what the clock reads then.
    return std::chrono::milliseconds(std::max<qint64>(local.msecsTo(next) + 1000, 1000));
}

int countPendingPosDocuments(const std::vector<InvoicesTableData>& rows) {
    return int(std::count_if(rows.begin(), rows.end(), [](const InvoicesTableData& r) {
        return r.status.toLower() == QLatin1String("pending");
    }));
}

namespace {
std::unique_ptr<PosPendingToday>& slot() {
    static std::unique_ptr<PosPendingToday> provider;
    return provider;
}
}  // namespace

PosPendingToday& PosPendingToday::instance() {
    if (!slot()) slot() = std::make_unique<PosPendingToday>();
    return *slot();
}

void PosPendingToday::resetInstance() { slot().reset(); }

PosPendingToday::PosPendingToday(QObject* parent) : PosPendingToday(Deps{}, parent) {}

PosPendingToday::PosPendingToday(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    midnight_ = (deps_.timers ? *deps_.timers : TimerSource::real()).create();
}

PosPendingToday::~PosPendingToday() {
    // Both callbacks capture this unguarded, so neither may fire after the destructor.
    midnight_->stop();
    stream_.cancel();
}

Instant PosPendingToday::now() const { return deps_.now ? deps_.now() : Clock::now(); }

std::optional<int> PosPendingToday::value() {
    if (!started_) follow();
    return value_;
}

void PosPendingToday::refreshDay() {
    // Nothing to move before anyone asked for the count.
    if (started_) follow();
}

void PosPendingToday::follow() {
    started_ = true;
    const QString start = posDayStartIso(now());
    InvoiceRepo& repo = deps_.repo ? *deps_.repo : InvoiceRepo::instance();
    const std::optional<QString> user = repo.currentUserId();
    // dayStart_ is empty before the first call, so that call starts a watch. Later calls with the
    // same day and user keep the running stream and only set the timer again.
    if (start != dayStart_ || user != user_) watchFrom(start, user);
    armMidnight();
}

void PosPendingToday::watchFrom(const QString& dayStart, const std::optional<QString>& user) {
    dayStart_ = dayStart;
    user_ = user;
    stream_.cancel();
    InvoiceRepo& repo = deps_.repo ? *deps_.repo : InvoiceRepo::instance();
    if (!user) {
        stream_ = ListStream<InvoicesTableData>();
        // Signed out, the count is known at once: zero, without a query.
        value_ = 0;
        emit changed(0);
        return;
    }
    stream_ = repo.database().dao<InvoicesDao>().watchPosDocumentsSince(*user, dayStart);
    stream_.listen([this](const std::vector<InvoicesTableData>& rows) {
        value_ = countPendingPosDocuments(rows);
        emit changed(*value_);
    });
}

void PosPendingToday::armMidnight() {
    midnight_->start(untilAfterLocalMidnight(now()), [this] { follow(); });
}

}  // namespace qw
