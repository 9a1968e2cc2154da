#pragma once
// Pieces of the program's start that stand on their own: the backend settings
// from `.env` with a clear stop, and the error reporter's hook point.
#include "backend/backend_config.h"
#include "core/errors.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace qw {

// Start-up cannot go on; the text says why and what to do.
class StartupError : public AppException {
public:
    explicit StartupError(const QString& message) : AppException(message) {}
    QString message() const { return toString(); }
};

// Reads the backend address and public key from the given `.env` (empty path:
// none was found). Throws StartupError for a missing or empty file and when
// either key is empty.
BackendConfig loadStartupConfig(const QString& envPath);

// Where uncaught failures go. Installing twice changes nothing; the reporter
// of error reports plugs in through the sink.
namespace ErrorReporterHook {
using Sink = std::function<void(const QString& text)>;
// Returns false when it was installed already.
bool install();
bool installed();
void setSink(Sink sink);
// Hands a failure to the sink (and the log).
void report(const QString& text);
}  // namespace ErrorReporterHook

}  // namespace qw
