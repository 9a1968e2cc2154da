#pragma once
// Pieces of the program's start that stand on their own: the backend settings
// from `.env` with a clear stop.
#include "backend/backend_config.h"
#include "core/errors.h"

#include <QString>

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

}  // namespace qw
