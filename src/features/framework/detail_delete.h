#pragma once
// The delete a record's detail page runs once its question was answered yes, and that question.
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

namespace qw {

class DetailRecordGuard;

struct DetailDelete {
    QString successKey;  // the toast once the record is gone
    QString logText;     // logged before the error
    QString where;       // the place named by the logged "Stack trace" line; none logs no such line
    // The message of a refusal the page explains (the record is still in use); none gives
    // "common.error".
    std::function<std::optional<QString>(const std::exception_ptr&)> refusal;
    // Whether a refusal is logged with the "Stack trace" line too; other failures always are.
    bool traceRefusal = true;
    // The error is logged without its details.
    bool briefError = false;
};

// The guard learns first that the page deletes its own record (so the row going away is not
// read as a delete from elsewhere), then `remove` runs; done: the success toast and
// `closePage`; failed: the error logged and its message as an error toast. Nothing is shown or
// closed once `page` is gone or `closed` says it is.
QCoro::Task<void> runDetailDelete(QPointer<QWidget> page, std::function<bool()> closed, DetailRecordGuard* guard,
                                  std::function<QCoro::Task<void>()> remove, DetailDelete how,
                                  std::function<void()> closePage);

// The question: `messageKey` with the record's label as its argument under `titleKey`, the
// "common.delete" button and a cancel button; true only for the delete button.
QCoro::Task<bool> confirmRecordDelete(QWidget* context, QString titleKey, QString messageKey, QString label);

}  // namespace qw
