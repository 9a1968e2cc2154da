#pragma once
// One caught error, crash or hang as it is queued and uploaded, and the pure
// text functions that make it safe to send (no personal data, no secrets) and
// easy to group (the fingerprint). None of them throws on odd input.
#include "core/json.h"
#include "core/timestamps.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace qw {

struct ErrorReport {
    // The kinds a report may have; "zone" and "unexpected_exit" only come
    // back from a stored queue.
    static const QStringList& knownKinds();

    QString kind;
    QString errorType;
    QString message;
    QString stack;
    Instant occurredAt;
    QStringList screens;
    Json details = Json::object();
    std::optional<qint64> uptimeSeconds;
    std::optional<QString> appVersion;
    std::optional<qint64> buildNumber;
    QString fingerprint;  // 32 lower-case hex digits
    QString eventId;      // 32 lower-case hex digits

    // Completes a report: an empty event id gets a random one, an empty
    // fingerprint is computed from the first five frames of the stack, the
    // error type, the kind and the message.
    static ErrorReport create(ErrorReport fields);

    // The queue file's element, with its keys in their fixed order.
    Json toSummaryJson() const;
    // None when the value is not an object with a known "tur" and a "zaman"
    // that parses.
    static std::optional<ErrorReport> fromSummaryJson(const Json& value);
    // The uploaded event (17 keys in their fixed order), cleaned. `facts`
    // holds "platform", "os_version", "device_model", "build_mode",
    // "app_version" and "build_number"; a missing one is null.
    Json toEventJson(const Json& facts) const;
    QString topFrame() const;
};

// Strings without control characters (tab and line breaks stay) and with
// unpaired surrogates replaced; NaN and infinite numbers become null.
Json cleanJsonValue(const Json& value);
QString cleanJsonText(const QString& text);

// The first `limit` frames of a stack: script frames when there are any;
// else the program's own frames ("qw::") when there are any; else all.
QStringList stackFrames(const QString& stack, int limit = 5);
QString cleanScriptFunctionName(const QString& name);

QString computeFingerprint(const QStringList& frames, const QString& errorType, const QString& kind,
                           const QString& message = {});
QString newEventId();

// The first line that is not empty or a rule, redacted and cut to 300 characters.
QString firstMeaningfulLine(const QString& text);
QString truncateMessage(const QString& text);
// At most 60 non-empty lines and 12,000 characters; paths become file names,
// e-mail addresses and secrets are removed.
QString cleanStackText(const QString& text);

// Tokens, bearer values and the values of password/token/secret/api-key/
// authorization keys become "<gizli>".
QString redactSecrets(const QString& text);
// Secrets, URL paths, e-mail addresses, ids, paths, quoted texts and number runs.
QString redactText(const QString& text);
QString fileNameOfPath(const QString& path);
bool isCodeLikeText(const QString& inner);

// The category name of a thrown value (see the table in the .cpp file);
// "String" for thrown text; otherwise its type's name, or "Error",
// "Exception" or "Object" when that cannot be read.
QString errorTypeName(const std::exception_ptr& error);
// Connection failures that come and go: they are not reported.
bool isTransientNetworkError(const std::exception_ptr& error, const QString& text);
// The text of a thrown value (what(), a thrown text, or the type name).
QString thrownText(const std::exception_ptr& error);

// The first 32 hex digits of the SHA-1 of the text's UTF-8 bytes.
QString sha1Hex32(const QString& text);

}  // namespace qw
