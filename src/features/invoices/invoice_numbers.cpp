// The next number of a series from the numbers the user's documents hold, and
// the allocation of a new document's number with its time-based fallback.
#include "core/errors.h"
#include "core/log.h"
#include "data/queries/invoices_dao.h"
#include "features/invoices/invoice_repo.h"
#include "features/records/document_numbering.h"
#include "settings/settings_service.h"

#include <algorithm>
#include <memory>

namespace qw {

QCoro::Task<QStringList> InvoiceRepo::usedNumbersLocally(QString kind) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return QStringList{};
    QCoro::Task<QStringList> read = database().dao<InvoicesDao>().numbersOfKind(*user, kind);
    co_return co_await std::move(read);
}

namespace {

// What one pass over the user's number index finds.
struct NumberScan {
    qint64 highest = 0;
    QStringList otherForms;
};

}  // namespace

QCoro::Task<qint64> InvoiceRepo::highestLocalCounter(QString userId, QString kind, QString prefix,
                                                     QString suffix) const {
    InvoicesDao& dao = database().dao<InvoicesDao>();
    const auto scan = std::make_shared<NumberScan>();
    const QByteArray prefix8 = prefix.toUtf8();
    const QByteArray suffix8 = suffix.toUtf8();
    // Every row holds its number in the user's unique index, deleted ones and
    // other kinds too: a number of the series' own form is counted whoever
    // holds it.
    std::function<void(QByteArrayView)> visit = [scan, prefix8, suffix8](QByteArrayView number) {
        if (const std::optional<qint64> n = numbering::seriesFormCounter(number, prefix8, suffix8)) {
            scan->highest = std::max(scan->highest, *n);
            return;
        }
        if (number.startsWith("C-") && !prefix8.startsWith("C-")) return;
        scan->otherForms << QString::fromUtf8(number);
    };
    QCoro::Task<void> reading = dao.forEachNumberUnderPrefix(userId, prefix, visit);
    co_await std::move(reading);
    // Another form carries the series on only on a live document of the kind.
    qint64 highest = scan->highest;
    if (!scan->otherForms.isEmpty()) {
        QCoro::Task<QStringList> live = dao.liveNumbersOfKind(userId, kind, scan->otherForms);
        const QStringList numbers = co_await std::move(live);
        highest = std::max(highest, numbering::highestUsedNumber(numbers, prefix, suffix));
    }
    co_return highest;
}

QCoro::Task<qint64> InvoiceRepo::nextNumber(QString kind, std::optional<QString> series) const {
    const InvoiceSettings s = settings().invoiceSettings();
    const QDate today = Clock::now().date();
    const auto [prefix, configured] = numbering::currentNumberPrefix(s, kind, series, today);
    const QString suffix = s.numberSeries(series.value_or(kind)).suffix;
    const std::optional<QString> user = currentUserId();
    if (!user) co_return configured;
    QCoro::Task<qint64> read = highestLocalCounter(*user, kind, prefix, suffix);
    const qint64 highest = co_await std::move(read);
    co_return std::max(highest + 1, configured);
}

QCoro::Task<QString> InvoiceRepo::allocateNumber(QString kind, std::optional<QString> series) const {
    std::exception_ptr failure;
    try {
        const InvoiceSettings s = settings().invoiceSettings();
        QCoro::Task<qint64> next = nextNumber(kind, series);
        const qint64 n = co_await std::move(next);
        const QString seriesKey = series.value_or(kind);
        co_return s.withNextNumber(seriesKey, n).formatNextNumber(seriesKey);
    } catch (...) {
        failure = std::current_exception();
    }
    debugLog(QStringLiteral("[InvoiceRepo] number allocation fell back: ") + errorText(failure));
    co_return numbering::fallbackNumber(kind, Clock::now());
}

}  // namespace qw
