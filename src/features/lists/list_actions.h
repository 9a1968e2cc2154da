#pragma once
// What runs after a list's confirmation: the repository operation, the success message and
// the message of each refusal. Lists are never refreshed here: each follows its table, so a
// deleted row leaves and a changed row redraws by itself. Every toast is skipped once the list
// has closed; the operation still completes. Nothing is logged.
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

namespace qw {

// A toast's translation key and the arguments for its placeholders.
struct ListToast {
    QString key;
    QStringList args;
    bool operator==(const ListToast&) const = default;
};

// The error toast of a refusal the list knows; none: the general "common.error".
using ListRefusal = std::function<std::optional<ListToast>(const std::exception_ptr&)>;
using ListOperation = std::function<QCoro::Task<void>()>;

// Runs the operation; while the list is open shows `success`, the refusal's toast or
// "common.error". True when the operation completed.
QCoro::Task<bool> runListAction(QPointer<QWidget> list, ListOperation operation, ListToast success,
                                ListRefusal refusal = {});

// The toast, as an error or a success, while the list is open.
void showListToast(QPointer<QWidget> list, const ListToast& toast, bool error);
// "common.error": the toast of a failure the list does not know.
const ListToast& listGeneralError();

// The typed refusal, when the error is one.
template <class E, class F> std::optional<ListToast> listRefusalOf(const std::exception_ptr& error, F toToast) {
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return toToast(e);
    } catch (...) {
        return std::nullopt;
    }
}

// A repository operation on one record id.
using RecordOperation = std::function<QCoro::Task<void>(QString id)>;

// Runs the delete of one record as a list action with its success key and refusals.
QCoro::Task<void> deleteFromList(QPointer<QWidget> list, RecordOperation op, QString id, const char* successKey,
                                 ListRefusal refusal);

}  // namespace qw
