/*
 * Collects crash files from disk and turns each into an ErrorReport. readCrashFiles reads, parses
 * and deletes the files, so from then on the returned vector holds their content.
 * reportFromCrashFile takes one parsed file, lets its "kaynak" value choose how kind, type and
 * message are worked out, and adds time, stack and selected details. Lookups go through member and
 * textForm, which turn absent values into null or empty text, so the summary functions need few
 * checks of their own.
 */
#include "platform/diagnostics/crash_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace qw {

namespace {

// Strings come back without JSON quotes, so the number 11 and the string "11" both give 11. Null
// gives empty text.
QString textForm(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return {};
    return QString::fromStdString(v.dump());
}

// A missing key, an explicit null and a parent that is not an object all give null, so callers
// treat the three alike.
Json member(const Json& object, const char* key) {
    if (!object.is_object()) return Json();
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

QString memberText(const Json& object, const char* key) { return textForm(member(object, key)); }

// Only these keys of "ayrinti" are copied into the report's details. Longer texts such as "mesaj"
// or "aciklama" are left out here and reach the report as one line through firstMeaningfulLine.
const char* const kCopiedDetailKeys[] = {"sinyal",       "kod",   "istisna_turu", "istisna_kodu", "neden",
                                         "onem",         "durum", "sure_sn",      "modul",        "adres",
                                         "is_parcacigi", "dosya", "satir",        "sutun",        "mimari"};

}  // namespace

// An empty variable counts as unset. With only HOME=/home/x the result is /home/x/.local/share,
// and crashFolder then gives /home/x/.local/share/quillworth/diagnostics.
std::optional<QString> crashDataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty()) return xdg;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home + QStringLiteral("/.local/share");
    return std::nullopt;
}

std::optional<QString> crashFolder() {
    const auto home = crashDataHome();
    if (!home) return std::nullopt;
    return *home + QStringLiteral("/quillworth/diagnostics");
}

std::optional<QString> legacyCrashFolder() {
    const auto home = crashDataHome();
    if (!home) return std::nullopt;
    return *home + QStringLiteral("/quillworth/hata_bildirimi");
}

// The limit kMaxCrashFilesPerScan is shared by both folders, and the current folder is read first.
// Files beyond it stay on disk for a later scan.
std::vector<CrashFile> readCrashFiles(const std::optional<QString>& folder, const std::optional<QString>& legacy) {
    std::vector<CrashFile> out;
    auto scan = [&](const QString& path) {
        const QDir dir(path);
        // Sorting by name fixes which files are taken first when the limit cuts the scan short.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (int(out.size()) >= kMaxCrashFilesPerScan) return;
            if (!entry.fileName().endsWith(QStringLiteral(".json"))) continue;
            QFile file(entry.filePath());
            QString text;
            // A file that cannot be opened leaves the text empty. It is still listed, with null
            // JSON, which reportFromCrashFile answers with nullopt.
            if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
            file.close();
            const std::optional<Json> decoded = parseCrashFileText(text);
            out.push_back(CrashFile{decoded.value_or(Json()), text});
            // Removed only after the content is in the vector, and also when parsing failed;
            // otherwise the same file would come back at the next scan and use up part of the
            // limit.
            QFile::remove(entry.filePath());
        }
    };
    if (folder && QFileInfo(*folder).isDir()) scan(*folder);
    if (legacy && QFileInfo(*legacy).isDir()) {
        scan(*legacy);
        QDir().rmdir(*legacy);  // only when empty
    }
    return out;
}

// Accepts two layouts: one JSON document, or a JSON object on the first line followed by plain
// stack lines. With {"kaynak":"signal"} and then "#0 a", an empty line and "#1 b", "yigin" becomes
// ["#0 a", "#1 b"].
std::optional<Json> parseCrashFileText(const QString& text) {
    const std::string utf8 = text.toStdString();
    // The false argument makes a syntax error give a discarded value instead of an exception. A
    // bare value such as 5 passes here too; reportFromCrashFile refuses it later because it is not
    // an object.
    Json whole = Json::parse(utf8, nullptr, false);
    if (!whole.is_discarded()) return whole;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.isEmpty() || lines.isEmpty()) return std::nullopt;
    Json first = Json::parse(lines.first().toStdString(), nullptr, false);
    if (first.is_discarded() || !first.is_object()) return std::nullopt;
    Json stack = Json::array();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty()) stack.push_back(line.toStdString());
    }
    // Replaces any "yigin" the first line already had.
    first["yigin"] = std::move(stack);
    return first;
}

// Takes numbers and numeric text: 11, 11.9 and " 11 " all give 11. The text "11.5" and the value
// true give nullopt.
std::optional<qint64> toIntOrNull(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) return qint64(v.get<std::uint64_t>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Converting a double outside the qint64 range is undefined, so the limit lies just under
        // 2^63, about 9.223e18. NaN and infinity are refused for the same reason.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (v.is_null()) return std::nullopt;
    bool ok = false;
    const qint64 n = textForm(v).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Empty text means there was no usable number, and callers test for that. A number without a case
// keeps its value: 15 gives SIG15.
QString signalName(const Json& value) {
    const auto n = toIntOrNull(value);
    if (!n) return {};
    switch (*n) {
    case 4: return QStringLiteral("SIGILL");
    case 5: return QStringLiteral("SIGTRAP");
    case 6: return QStringLiteral("SIGABRT");
    // SIGBUS appears twice because its number is 7 on Linux and 10 on Apple systems.
    case 7: return QStringLiteral("SIGBUS");
    case 8: return QStringLiteral("SIGFPE");
    case 9: return QStringLiteral("SIGKILL");
    case 10: return QStringLiteral("SIGBUS");
    case 11: return QStringLiteral("SIGSEGV");
    case 13: return QStringLiteral("SIGPIPE");
    default: return QStringLiteral("SIG") + QString::number(*n);
    }
}

// Unlike signalName, this gives a readable general text when there is no number, so the error type
// is not empty. An unlisted 7 gives EXC_7.
QString machExceptionName(const Json& value) {
    const auto n = toIntOrNull(value);
    if (!n) return QStringLiteral("Yerel çökme");
    switch (*n) {
    case 1: return QStringLiteral("EXC_BAD_ACCESS");
    case 2: return QStringLiteral("EXC_BAD_INSTRUCTION");
    case 3: return QStringLiteral("EXC_ARITHMETIC");
    case 4: return QStringLiteral("EXC_EMULATION");
    case 5: return QStringLiteral("EXC_SOFTWARE");
    case 6: return QStringLiteral("EXC_BREAKPOINT");
    case 10: return QStringLiteral("EXC_CRASH");
    case 11: return QStringLiteral("EXC_RESOURCE");
    case 12: return QStringLiteral("EXC_GUARD");
    default: return QStringLiteral("EXC_") + QString::number(*n);
    }
}

QString windowsExceptionName(const Json& value) {
    const QString given = textForm(value);
    QString code = given.toUpper();
    // Upper-casing also changed the prefix, which the table writes in lower case: "0xc0000005"
    // becomes "0XC0000005" and then "0xC0000005", which matches the first entry.
    if (const qsizetype x = code.indexOf(QStringLiteral("0X")); x >= 0) code.replace(x, 2, QStringLiteral("0x"));
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("0xC0000005"), QStringLiteral("ACCESS_VIOLATION")},
        {QStringLiteral("0xC00000FD"), QStringLiteral("STACK_OVERFLOW")},
        {QStringLiteral("0xC0000409"), QStringLiteral("STACK_BUFFER_OVERRUN")},
        {QStringLiteral("0xC000001D"), QStringLiteral("ILLEGAL_INSTRUCTION")},
        {QStringLiteral("0xC0000094"), QStringLiteral("INT_DIVIDE_BY_ZERO")},
        {QStringLiteral("0xC0000006"), QStringLiteral("IN_PAGE_ERROR")},
        {QStringLiteral("0xC0000374"), QStringLiteral("HEAP_CORRUPTION")},
        {QStringLiteral("0x80000003"), QStringLiteral("BREAKPOINT")},
        {QStringLiteral("0xE06D7363"), QStringLiteral("C++ istisnası")}};
    for (const auto& [c, name] : names)
        if (code == c) return name;
    if (code.isEmpty()) return QStringLiteral("Yerel çökme");
    // An unknown code is returned as the file spelled it, not in the upper-case form used for the
    // comparison.
    return given;
}

// Reasons 3 to 6 give a summary. For another or a missing reason the result is nullopt, and
// reportFromCrashFile then makes no report of the file.
std::optional<CrashSummary> exitInfoSummary(const Json& details) {
    const auto reason = toIntOrNull(member(details, "neden"));
    if (!reason) return std::nullopt;
    switch (*reason) {
    case 3: return CrashSummary{QStringLiteral("native_crash"), QStringLiteral("Bellek yetmedi"), {}};
    case 4: return CrashSummary{QStringLiteral("native_crash"), QStringLiteral("JVM"), {}};
    case 5: {
        QString type = signalName(member(details, "sinyal"));
        if (type.isEmpty()) type = QStringLiteral("Yerel çökme");
        return CrashSummary{QStringLiteral("native_crash"), type,
                            firstMeaningfulLine(memberText(details, "abort_mesaji"))};
    }
    case 6:
        return CrashSummary{QStringLiteral("hang"), QStringLiteral("ANR"),
                            firstMeaningfulLine(memberText(details, "aciklama"))};
    default: return std::nullopt;
    }
}

CrashSummary appleDiagnosticSummary(const Json& file, const Json& details) {
    if (memberText(file, "tur") == QLatin1String("hang")) {
        const Json seconds = member(details, "sure_sn");
        // One decimal place is kept, so 2.34 gives "2.3 sn". Without a numeric duration the
        // message stays empty.
        const QString message =
            seconds.is_number() ? QString::number(seconds.get<double>(), 'f', 1) + QStringLiteral(" sn") : QString();
        return CrashSummary{QStringLiteral("hang"), QStringLiteral("Donma"), message};
    }
    QString type;
    QString messageSource;
    const Json objcName = member(details, "objc_ad");
    // A named Objective-C exception says more than the Mach type, so it comes first and brings its
    // own message. Otherwise type 1 with signal 11 gives "EXC_BAD_ACCESS (SIGSEGV)".
    if (objcName.is_string() && !objcName.get<std::string>().empty()) {
        type = QString::fromStdString(objcName.get<std::string>());
        messageSource = memberText(details, "objc_mesaj");
    } else {
        type = machExceptionName(member(details, "istisna_turu"));
        const QString signal = signalName(member(details, "sinyal"));
        if (!signal.isEmpty()) type += QStringLiteral(" (") + signal + QLatin1Char(')');
        messageSource = memberText(details, "sonlanma_nedeni");
    }
    return CrashSummary{QStringLiteral("native_crash"), type, firstMeaningfulLine(messageSource)};
}

// Gives nullopt for a value that is not an object, a time out of range, an unknown source or an
// exit reason without a summary. The caller's version and build number are fallbacks for a file
// that does not carry its own.
std::optional<ErrorReport> reportFromCrashFile(const Json& file, std::optional<qint64> uptime,
                                               std::optional<qint64> buildNumber, const QStringList& screens,
                                               const QString& eventId, std::optional<QString> version) {
    if (!file.is_object()) return std::nullopt;
    const QString source = memberText(file, "kaynak");
    // Details that are missing or not an object become an empty object, so later lookups simply
    // give null.
    const Json fileDetails = member(file, "ayrinti").is_object() ? member(file, "ayrinti") : Json::object();

    // The current time stands in when "zaman" is missing or not a number.
    Instant occurredAt = Clock::nowUtc();
    if (const Json at = member(file, "zaman"); at.is_number()) {
        const double ms = at.get<double>();
        // kMaxMicros is in microseconds and the file's time in milliseconds, hence the division.
        // The range is checked before the cast to qint64, and a time outside it rejects the whole
        // file.
        const double limitMs = double(Instant::kMaxMicros) / 1000.0;
        if (!std::isfinite(ms) || std::fabs(ms) > limitMs) return std::nullopt;
        occurredAt = Instant::fromMillisSinceEpoch(qint64(std::trunc(ms)));
    }

    QString stackText;
    // The stack may be an array of lines or a single text; both end up as one text with line
    // breaks.
    if (const Json stack = member(file, "yigin"); stack.is_array()) {
        QStringList lines;
        for (const Json& line : stack) lines << textForm(line);
        stackText = lines.join(QLatin1Char('\n'));
    } else {
        stackText = textForm(stack);
    }

    CrashSummary summary;
    if (source == QLatin1String("metrickit")) {
        summary = appleDiagnosticSummary(file, fileDetails);
    } else if (source == QLatin1String("jvm")) {
        const Json type = member(fileDetails, "sinif");
        summary = {QStringLiteral("native_crash"), type.is_null() ? QStringLiteral("JVM") : textForm(type),
                   firstMeaningfulLine(memberText(fileDetails, "mesaj"))};
    } else if (source == QLatin1String("exit_info")) {
        const auto s = exitInfoSummary(fileDetails);
        if (!s) return std::nullopt;
        summary = *s;
    } else if (source == QLatin1String("seh")) {
        summary = {QStringLiteral("native_crash"), windowsExceptionName(member(fileDetails, "kod")), {}};
    } else if (source == QLatin1String("abort")) {
        summary = {QStringLiteral("native_crash"), QStringLiteral("SIGABRT"), {}};
    } else if (source == QLatin1String("signal")) {
        summary = {QStringLiteral("native_crash"), signalName(member(fileDetails, "sinyal")), {}};
    } else if (source == QLatin1String("js")) {
        summary = {QStringLiteral("js"), QStringLiteral("JavaScript"),
                   firstMeaningfulLine(memberText(fileDetails, "mesaj"))};
    } else {
        return std::nullopt;
    }

    Json details = Json::object();
    details["kaynak"] = source.toStdString();
    for (const char* key : kCopiedDetailKeys) {
        const Json v = member(fileDetails, key);
        if (v.is_null()) continue;
        // Strings pass through redactText before they enter the report; values of other types are
        // copied unchanged, so numbers stay numbers.
        details[key] = v.is_string() ? Json(redactText(QString::fromStdString(v.get<std::string>())).toStdString()) : v;
    }

    ErrorReport r;
    r.kind = summary.kind;
    r.errorType = summary.errorType;
    r.message = summary.message;
    r.stack = cleanStackText(stackText);
    r.occurredAt = occurredAt;
    r.screens = screens;
    r.details = std::move(details);
    r.uptimeSeconds = uptime;
    const Json fileVersion = member(file, "surum");
    r.appVersion = fileVersion.is_string()
                       ? std::optional<QString>(QString::fromStdString(fileVersion.get<std::string>()))
                       : version;
    bool ok = false;
    // Going through textForm accepts both 42 and "42". A missing value gives empty text, the
    // conversion fails, and the caller's build number is used.
    const qint64 fileBuild = textForm(member(file, "derleme")).trimmed().toLongLong(&ok);
    r.buildNumber = ok ? std::optional<qint64>(fileBuild) : buildNumber;
    r.eventId = eventId;
    return ErrorReport::create(std::move(r));
}

}  // namespace qw
