#pragma once
// Crash files: what a crashed run left behind in the crash folder (one JSON
// object, or a JSON first line followed by the stack), read back into
// reports of that run. The reader understands the crash sources of several
// platforms; on Linux our own handler writes "signal" and "abort".
#include "core/json.h"
#include "platform/diagnostics/error_report.h"

#include <QString>
#include <optional>
#include <vector>

namespace qw {

// The data home: XDG_DATA_HOME when set and not empty, else HOME + "/.local/share".
std::optional<QString> crashDataHome();
// "<data home>/quillworth/diagnostics" and the older "<data home>/quillworth/hata_bildirimi".
std::optional<QString> crashFolder();
std::optional<QString> legacyCrashFolder();

struct CrashFile {
    Json decoded;  // null when the file could not be decoded
    QString rawText;
};

inline constexpr int kMaxCrashFilesPerScan = 20;

// Reads, decodes and deletes at most 20 ".json" files of the folders (in
// order), leaving the rest for the next scan. The legacy folder goes when it
// is empty afterwards. Files that cannot be read or decoded are deleted too.
std::vector<CrashFile> readCrashFiles(const std::optional<QString>& folder, const std::optional<QString>& legacy);

std::optional<Json> parseCrashFileText(const QString& text);

std::optional<qint64> toIntOrNull(const Json& value);
QString signalName(const Json& value);
QString machExceptionName(const Json& value);
QString windowsExceptionName(const Json& value);

struct CrashSummary {
    QString kind;
    QString errorType;
    QString message;
};
// None for a reason code that gives no report.
std::optional<CrashSummary> exitInfoSummary(const Json& details);
CrashSummary appleDiagnosticSummary(const Json& file, const Json& details);

// The report of a decoded crash file, or none (not an object, an unknown
// source, or a time outside the range of dates).
std::optional<ErrorReport> reportFromCrashFile(const Json& file, std::optional<qint64> uptime,
                                               std::optional<qint64> buildNumber, const QStringList& screens,
                                               const QString& eventId, std::optional<QString> version);

}  // namespace qw
