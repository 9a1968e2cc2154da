/*
 * Supplies shared parts of the list modules: date bounds and search text for queries, a
 * search-focus flag per list, empty-state specs, and the confirm-then-delete flow. In that flow
 * confirmThenDelete awaits the sheet's answer and starts the delete only on a yes. Blankness is
 * decided in one place, searchTextOf, so listSearching and the text sent with a query agree on
 * what counts as a search.
 */
#include "features/lists/module_lists.h"

#include "core/translations.h"
#include "ui/confirm_sheet.h"

#include <map>

namespace qw {

// The date is read in local time: at UTC+3, 22:30 UTC on 4 May gives 23:59:59 on 5 May.
Instant endOfLocalDay(const Instant& day) {
    const QDate d = day.toLocal().toQDateTime().date();
    return Instant::local(d.year(), d.month(), d.day(), 23, 59, 59);
}

// Trimming serves the test alone, so " ab " comes back with its spaces.
std::optional<QString> searchTextOf(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

std::optional<Instant> endOfLocalDayOrNone(const std::optional<Instant>& day) {
    if (!day) return std::nullopt;
    return endOfLocalDay(*day);
}

std::optional<QDateTime> lastChangeOf(const Instant& created, const std::optional<Instant>& updated) {
    return recencyDate(updated ? *updated : created);
}

ListState<bool>& searchFocused(const ListBodyConfig& list) {
    // Never destroyed: a flag removes itself from the list states' registry when it goes, and
    // that registry may be gone first at exit.
    static auto* flags = new std::map<const ListBodyConfig*, std::unique_ptr<ListState<bool>>>;
    // The key is the address, so a list has to pass the same config object each time; an equal
    // copy gets its own flag.
    std::unique_ptr<ListState<bool>>& flag = (*flags)[&list];
    if (!flag) flag = std::make_unique<ListState<bool>>();
    return *flag;
}

// ---- confirmations ----

QCoro::Task<bool> askDeleteConfirmation(QWidget* list, DeleteConfirmation c) {
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.delete"));
    options.showCancel = true;
    options.cancelLabel = translate(QStringLiteral("common.cancel"));
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(list, translateArgs(c.messageKey, {c.argument}), translate(c.titleKey), options);
    const std::optional<bool> answer = co_await std::move(sheet);
    // A sheet that ends without an answer counts as a no.
    co_return answer.value_or(false);
}

// ---- empty views ----

ListEmptySpec listEmptyCircle(const char* icon, const char* title, const char* subtitle) {
    return ListEmptySpec::emptyState(QString::fromLatin1(icon), ListEmptySpec::Badge::circle,
                                     QString::fromLatin1(title), QString::fromLatin1(subtitle));
}

ListEmptySpec listEmptySquare(const char* icon, const char* title, const char* subtitle) {
    return ListEmptySpec::emptyState(QString::fromLatin1(icon), ListEmptySpec::Badge::square,
                                     QString::fromLatin1(title), QString::fromLatin1(subtitle));
}

bool listSearching(const QString& text) { return searchTextOf(text).has_value(); }

// ---- row actions ----

QCoro::Task<void> confirmThenDelete(QPointer<QWidget> list, DeleteConfirmation confirmation,
                                    std::function<QCoro::Task<void>()> deleteConfirmed) {
    if (!list) co_return;
    QCoro::Task<bool> ask = askDeleteConfirmation(list, std::move(confirmation));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !deleteConfirmed) co_return;
    // The function is a by-value parameter, so its captures live in the coroutine frame until the
    // delete ends.
    QCoro::Task<void> run = deleteConfirmed();
    co_await std::move(run);
}

}  // namespace qw
