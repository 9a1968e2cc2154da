#pragma once
// Where failures of detached tasks go besides the log: the error reporter
// sets the hook (a failure nobody awaited is an uncaught error of the
// program). Unset, only the log line is written.
#include <QString>
#include <exception>
#include <functional>

namespace qw::detail {

using DetachedFailureHook = std::function<void(const QString& tag, const std::exception_ptr& error)>;
void setDetachedFailureHook(DetachedFailureHook hook);

}  // namespace qw::detail
