/*
 * Builds error records from stacks, messages and thrown values, and converts them to and from
 * JSON. ErrorReport::create completes a record: it fills a missing event id, and it derives a
 * missing fingerprint from the frames that stackFrames picks out of the stack. The summary JSON
 * can be read back into a record, while the event JSON goes one way and adds facts about the
 * device. Redaction is a separate step: create keeps message and stack as given, so a caller runs
 * text through firstMeaningfulLine, redactText or cleanStackText before storing it. Apart from
 * constant tables and compiled patterns the functions share no state.
 */
#include "platform/diagnostics/error_report.h"

#include "backend/backend_errors.h"
#include "core/job.h"
#include "core/json_values.h"
#include "core/state_error.h"
#include "data/schema.h"
#include "data/sql_connection.h"
#include "platform/app_intents.h"
#include "platform/diagnostics/qt_message_error.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <any>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <functional>
#include <future>
#include <ios>
#include <limits>
#include <memory>
#include <optional>
#include <typeinfo>
#include <variant>

namespace qw {

namespace {

// Frames of the program's own code in a demangled native stack.
const QString kOwnFramePrefix = QStringLiteral("qw::");
// Lengths in this file count UTF-16 units, as QString does, and not bytes or visible characters.
constexpr int kMaxMessage = 300;
constexpr int kMaxStackLines = 60;
constexpr int kMaxStackChars = 12000;
const QString kSecret = QStringLiteral("<gizli>");

// The callback's result is inserted literally. QString::replace with a pattern would read
// sequences such as "\1" in the replacement as back references, which matters when the new text is
// built from captured input.
QString replaceEach(const QString& text, const QRegularExpression& re,
                    const std::function<QString(const QRegularExpressionMatch&)>& with) {
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    if (!it.hasNext()) return text;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // last is the end of the previous match, so this copies the untouched text between two
        // matches; the tail after the final match is added below the loop.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Gives an empty string for null, for an empty name and for a name that is not a valid mangled
// one, so callers can test for empty and keep the raw symbol.
QString demangled(const char* name) {
    if (!name || !*name) return {};
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free and not
    // with delete.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    if (status != 0 || !out) return {};
    return QString::fromUtf8(out.get());
}

// Our own types read without the namespace.
QString readableTypeName(const std::type_info& type) {
    QString name = demangled(type.name());
    if (name.startsWith(kOwnFramePrefix)) name = name.mid(kOwnFramePrefix.size());
    return name;
}

// Strings come back without JSON quotes, null as empty text, and other values in their JSON form,
// so the number 12 reads as "12".
QString jsonText(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return {};
    return QString::fromStdString(v.dump());
}

std::optional<qint64> truncatedInteger(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::nullopt : std::optional<qint64>(qint64(u));
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound lies just below 2^63 (about 9.223e18), outside which the cast to qint64 would
        // be undefined. Inside it the fraction is cut toward zero: 3.9 gives 3 and -3.9 gives -3.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return qint64(std::trunc(d));
    }
    return std::nullopt;
}

// An absent value is written as JSON null rather than leaving its key out, so the objects have the
// same keys whether or not the value is known.
Json optionalText(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); }
Json optionalInt(const std::optional<qint64>& v) { return v ? Json(*v) : Json(); }

// Two leading box characters are enough, even with a title after them. Otherwise the line has to
// consist of box characters and spaces. An empty line also counts as a rule here.
bool isRuleLine(const QString& line) {
    if (line.startsWith(QStringLiteral("══")) || line.startsWith(QStringLiteral("──"))) return true;
    for (const QChar c : line)
        if (c != QChar(0x2550) && c != QChar(0x2561) && c != QChar(0x255E) && c != QChar(0x2500) && !c.isSpace())
            return false;
    return true;
}

// A path starts at one of the listed root folders or at a drive letter, and runs to the next
// space, quote or bracket. The lookbehind demands that no letter stands before the drive letter;
// without it the "s:/" of an https address would pass for a drive.
const QRegularExpression& pathPattern() {
    static const QRegularExpression re(QStringLiteral(
        R"((?:file://)?(?:/(?:Users|home|private|var|data|storage|tmp|Volumes|mnt|root|opt|sdcard|Library|System|Applications)/|(?<![A-Za-z])[A-Za-z]:[/\\])[^\s"'()\[\]]*)"));
    return re;
}

const QRegularExpression& emailPattern() {
    static const QRegularExpression re(QStringLiteral(R"([\w.+\-]+@[\w\-]+(?:\.[\w\-]+)+)"));
    return re;
}

// Milder than redactText: quoted text, numbers and symbols survive, because stackFrames needs them
// later. "/home/u/src/main.cpp:12" becomes "main.cpp:12".
QString replacePathsAndEmails(const QString& text) {
    QString out = replaceEach(text, pathPattern(),
                              [](const QRegularExpressionMatch& m) { return fileNameOfPath(m.captured(0)); });
    return replaceEach(out, emailPattern(), [](const QRegularExpressionMatch&) { return QStringLiteral("<e-posta>"); });
}

}  // namespace

// ---------------------------------------------------------------------------
// The record

const QStringList& ErrorReport::knownKinds() {
    // fromSummaryJson drops a record whose kind is not listed here, so a new kind has to be added
    // before its saved records can be read back. create does not check the kind.
    static const QStringList kinds = {QStringLiteral("toolkit"), QStringLiteral("platform"),
                                      QStringLiteral("zone"),    QStringLiteral("native_crash"),
                                      QStringLiteral("hang"),    QStringLiteral("unexpected_exit"),
                                      QStringLiteral("js")};
    return kinds;
}

// Kind, type, message and stack must be final before this call, since the fingerprint is computed
// from them once and is not updated when a field changes later.
ErrorReport ErrorReport::create(ErrorReport r) {
    if (!r.details.is_object()) r.details = Json::object();
    if (r.eventId.isEmpty()) r.eventId = newEventId();
    // A fingerprint that is already set is kept, so a record read back from its summary stays in
    // the same group even if the calculation has changed in between.
    if (r.fingerprint.isEmpty())
        r.fingerprint = computeFingerprint(stackFrames(r.stack), r.errorType, r.kind, r.message);
    return r;
}

// The keys are a storage format shared with fromSummaryJson; renaming one here without the other
// loses that field, or the whole record in the case of "tur" and "zaman".
Json ErrorReport::toSummaryJson() const {
    Json screenList = Json::array();
    for (const QString& s : screens) screenList.push_back(s.toStdString());
    Json o = Json::object();
    o["tur"] = kind.toStdString();
    o["hata_turu"] = errorType.toStdString();
    o["mesaj"] = message.toStdString();
    o["yigin"] = stack.toStdString();
    o["zaman"] = toUtcIso(occurredAt).toStdString();
    o["ekranlar"] = std::move(screenList);
    o["ayrinti"] = details.is_object() ? details : Json::object();
    o["acik_kalma_sn"] = optionalInt(uptimeSeconds);
    o["surum"] = optionalText(appVersion);
    o["derleme_no"] = optionalInt(buildNumber);
    o["parmak_izi"] = fingerprint.toStdString();
    o["kimlik"] = eventId.toStdString();
    return cleanJsonValue(o);
}

// Requires an object, a known kind and a time that parses; otherwise there is no record. Other
// fields may be missing or of the wrong type and then stay empty or take their text form.
// Exceptions from the JSON library also end as no record.
std::optional<ErrorReport> ErrorReport::fromSummaryJson(const Json& v) {
    try {
        if (!v.is_object()) return std::nullopt;
        const auto kindIt = v.find("tur");
        if (kindIt == v.end() || !kindIt->is_string()) return std::nullopt;
        ErrorReport r;
        r.kind = QString::fromStdString(kindIt->get<std::string>());
        if (!knownKinds().contains(r.kind)) return std::nullopt;
        const auto at = v.find("zaman");
        if (at == v.end()) return std::nullopt;
        const std::optional<Instant> when = parseUtcDateTime(jsonText(*at));
        if (!when) return std::nullopt;
        r.occurredAt = when->toUtc();
        auto text = [&](const char* key) {
            const auto it = v.find(key);
            return it == v.end() ? QString() : jsonText(*it);
        };
        r.errorType = text("hata_turu");
        r.message = text("mesaj");
        r.stack = text("yigin");
        if (const auto it = v.find("ekranlar"); it != v.end() && it->is_array())
            for (const Json& s : *it) r.screens << jsonText(s);
        if (const auto it = v.find("ayrinti"); it != v.end() && it->is_object()) r.details = *it;
        if (const auto it = v.find("acik_kalma_sn"); it != v.end()) r.uptimeSeconds = truncatedInteger(*it);
        if (const auto it = v.find("derleme_no"); it != v.end()) r.buildNumber = truncatedInteger(*it);
        if (const auto it = v.find("surum"); it != v.end() && it->is_string())
            r.appVersion = QString::fromStdString(it->get<std::string>());
        if (const auto it = v.find("parmak_izi"); it != v.end() && it->is_string())
            r.fingerprint = QString::fromStdString(it->get<std::string>());
        if (const auto it = v.find("kimlik"); it != v.end() && it->is_string()) {
            // This is the form newEventId produces. An id that does not match is left out and
            // create draws a new one, so reading such a record twice gives two different ids.
            static const QRegularExpression id(QStringLiteral("^[0-9a-f]{32}$"));
            const QString candidate = QString::fromStdString(it->get<std::string>());
            if (id.match(candidate).hasMatch()) r.eventId = candidate;
        }
        return create(std::move(r));
    } catch (...) {
        return std::nullopt;
    }
}

// facts describes the current device and build; a fact that is missing, or facts that is not an
// object, gives null.
Json ErrorReport::toEventJson(const Json& facts) const {
    auto fact = [&](const char* key) -> Json {
        if (!facts.is_object()) return Json();
        const auto it = facts.find(key);
        return it == facts.end() ? Json() : *it;
    };
    Json screenList = Json::array();
    for (const QString& s : screens) screenList.push_back(s.toStdString());
    Json o = Json::object();
    o["fingerprint"] = fingerprint.toStdString();
    o["kind"] = kind.toStdString();
    o["error_type"] = errorType.toStdString();
    o["message"] = message.toStdString();
    o["top_frame"] = topFrame().toStdString();
    o["stack"] = stack.toStdString();
    o["platform"] = fact("platform");
    o["os_version"] = fact("os_version");
    o["device_model"] = fact("device_model");
    o["build_mode"] = fact("build_mode");
    // The record's own version and build number win over the facts, because a record read back
    // from an earlier run can belong to another version than the one now running.
    o["app_version"] = appVersion ? Json(appVersion->toStdString()) : fact("app_version");
    o["build_number"] = buildNumber ? Json(*buildNumber) : fact("build_number");
    o["screens"] = std::move(screenList);
    o["details"] = details.is_object() ? details : Json::object();
    o["uptime_seconds"] = optionalInt(uptimeSeconds);
    o["occurred_at"] = toUtcIso(occurredAt).toStdString();
    o["event_id"] = eventId.toStdString();
    return cleanJsonValue(o);
}

// This is the first frame stackFrames selects, so with own frames in a native stack it is the
// topmost own frame and not necessarily the top line of the stack.
QString ErrorReport::topFrame() const {
    const QStringList frames = stackFrames(stack, 1);
    return frames.isEmpty() ? QString() : frames.first();
}

// ---------------------------------------------------------------------------
// Cleaning

QString cleanJsonText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Drops control characters below 0x20 except tab (0x09), line feed (0x0A) and carriage
        // return (0x0D).
        if (c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F)) continue;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out += text.at(i);
                // The increment consumes the low half too; otherwise the next turn would see it
                // alone and replace it with U+FFFD.
                out += text.at(++i);
            } else {
                out += QChar(0xFFFD);
            }
            continue;
        }
        if (QChar::isLowSurrogate(c)) {
            out += QChar(0xFFFD);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

Json cleanJsonValue(const Json& value) {
    // Bytes that are not UTF-8 become U+FFFD on the way through QString, so
    // the result always encodes.
    auto cleanString = [](const std::string& s) {
        return cleanJsonText(QString::fromUtf8(s.data(), qsizetype(s.size()))).toStdString();
    };
    if (value.is_string()) return cleanString(value.get<std::string>());
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& e : value) out.push_back(cleanJsonValue(e));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        // Keys are cleaned like values. Two keys that become equal through this collapse into one,
        // and the later one wins.
        for (auto it = value.begin(); it != value.end(); ++it) out[cleanString(it.key())] = cleanJsonValue(it.value());
        return out;
    }
    // JSON has no notation for NaN or infinity, so such numbers become null.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) return Json();
    return value;
}

// ---------------------------------------------------------------------------
// Frames and fingerprints

QString cleanScriptFunctionName(const QString& name) {
    // Reduces the name forms of different browsers to the bare function. "async*Store.load/<"
    // loses the part up to the star, then everything from the slash, then the qualifier, and gives
    // "load". "global code" names no function and gives an empty string.
    QString n = name.trimmed();
    if (n.isEmpty()) return {};
    const qsizetype star = n.lastIndexOf(QLatin1Char('*'));
    if (star >= 0) n = n.mid(star + 1);
    const qsizetype slash = n.indexOf(QLatin1Char('/'));
    if (slash >= 0) n.truncate(slash);
    if (n.endsWith(QStringLiteral(" code"))) return {};
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? n.mid(dot + 1) : n;
}

// Sorts the lines into script frames and other frames, then picks one group. Script frames win as
// soon as there is one; otherwise the frames of the program's own code are taken, and failing
// those, the whole native list. The original order is kept within the chosen group.
QStringList stackFrames(const QString& stack, int limit) {
    static const QRegularExpression header(QStringLiteral(
        R"(^(?:\*\*\*|pid:|os:|build_id:|isolate_dso_base:|isolate_instructions:|<asynchronous suspension>))"));
    static const QRegularExpression numbered(QStringLiteral(R"(^#\d+\s+(.+?)\s+\((.+?)(?::\d+)?(?::\d+)?\)\s*$)"));
    // backtrace_symbols: "module(symbol+0xoff) [0xaddr]" or "module(+0xoff) [0xaddr]".
    static const QRegularExpression glibcFrame(QStringLiteral(R"(^(\S*?)\(([^()\s]*)\+0x([0-9a-fA-F]+)\))"));
    static const QRegularExpression symbolOffset(QStringLiteral(R"(([A-Za-z_$][\w$.@]*)\+0x[0-9a-fA-F]+)"));
    static const QRegularExpression scriptV8(
        QStringLiteral(R"(^at (?:async )?(?:new )?(?:(.+?) \()?([^\s()]+):(\d+):\d+\)?$)"));
    static const QRegularExpression scriptFirefox(QStringLiteral(R"(^([^@]*)@(\S+):(\d+):\d+$)"));

    QStringList app;
    QStringList script;
    for (const QString& raw : stack.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || header.match(line).hasMatch()) continue;
        if (const auto m = numbered.match(line); m.hasMatch()) {
            // Line and column are left out, so a fingerprint survives edits that merely shift
            // lines: "#1 qw::load() (store.cpp:12:5)" gives "qw::load() (store.cpp)".
            app << m.captured(1) + QStringLiteral(" (") + m.captured(2) + QLatin1Char(')');
            continue;
        }
        // Has to run before symbolOffset, which would match the same line but keep the mangled
        // symbol. The absolute address in brackets is dropped because it can differ between runs,
        // while the offset is kept. "app(_ZN2qw4loadEv+0x1F) [0x…]" gives "qw::load()+0x1f", and
        // the demangled form is what lets the own-code test find its prefix.
        if (const auto m = glibcFrame.match(line); m.hasMatch()) {
            QString symbol = m.captured(2);
            if (symbol.isEmpty()) {
                // Without a symbol the offset is relative to the module, so the module's file name
                // takes its place: "app(+0x1A2B)" gives "app+0x1a2b".
                symbol = fileNameOfPath(m.captured(1));
            } else if (const QString readable = demangled(symbol.toUtf8().constData()); !readable.isEmpty()) {
                symbol = readable;
            }
            app << symbol + QStringLiteral("+0x") + m.captured(3).toLower();
            continue;
        }
        if (const auto m = symbolOffset.match(line); m.hasMatch()) {
            app << m.captured(0);
            continue;
        }
        // Two shapes of script frame: "at name (file:line:column)" and "name@file:line:column".
        // Both patterns capture name, file and line in the same groups, so the code below serves
        // either.
        auto scriptMatch = scriptV8.match(line);
        if (!scriptMatch.hasMatch()) scriptMatch = scriptFirefox.match(line);
        if (scriptMatch.hasMatch()) {
            const QString function = cleanScriptFunctionName(scriptMatch.captured(1));
            QString file = scriptMatch.captured(2);
            // Query and fragment go before the folder part is cut, as a query may itself contain
            // slashes. "at Store.load (js/app.js?v=3:10:5)" gives "load (app.js:10)"; unlike
            // numbered frames, script frames keep their line number.
            if (const qsizetype q = file.indexOf(QLatin1Char('?')); q >= 0) file.truncate(q);
            if (const qsizetype h = file.indexOf(QLatin1Char('#')); h >= 0) file.truncate(h);
            file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
            const QString place = file + QLatin1Char(':') + scriptMatch.captured(3);
            script << (function.isEmpty() ? place : function + QStringLiteral(" (") + place + QLatin1Char(')'));
            continue;
        }
        // A line no pattern recognises still counts as a frame, so free text inside a stack can
        // enter the fingerprint.
        app << line;
    }
    QStringList chosen;
    if (!script.isEmpty()) {
        chosen = script;
    } else {
        for (const QString& f : app)
            if (f.contains(kOwnFramePrefix)) chosen << f;
        if (chosen.isEmpty()) chosen = app;
    }
    // A negative length would mean "to the end" for mid, so the limit is raised to at least 0,
    // which gives an empty list.
    return chosen.mid(0, std::max(limit, 0));
}

// SHA-1 gives 40 hex digits, of which the first 32 are kept. The value serves as a grouping key.
QString sha1Hex32(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(32));
}

// Equal results mean the same group of errors. With frames, the first five decide and the message
// is ignored, so varying texts from one place stay together. Without frames the message is used
// with its digit runs replaced: "row 12 of 340" and "row 7 of 9" both become "row # of #".
// Changing the frame format or the order of parts gives known errors new fingerprints.
QString computeFingerprint(const QStringList& frames, const QString& errorType, const QString& kind,
                           const QString& message) {
    QStringList parts{kind, errorType};
    if (!frames.isEmpty()) {
        parts += frames.mid(0, 5);
    } else {
        static const QRegularExpression digits(QStringLiteral(R"(\d+)"));
        parts << QString(message).replace(digits, QStringLiteral("#"));
    }
    return sha1Hex32(parts.join(QLatin1Char('|')));
}

// Four random 32-bit words make 16 bytes, written as 32 lowercase hex digits.
QString newEventId() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// ---------------------------------------------------------------------------
// Messages and stacks

QString truncateMessage(const QString& text) {
    // The result has at most 300 units with the ellipsis: a text of 301 units keeps 299 and gains
    // one, or keeps 298 when the cut would split a pair.
    if (text.size() <= kMaxMessage) return text;
    qsizetype keep = kMaxMessage - 1;
    // Never half a surrogate pair.
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + QChar(0x2026);
}

QString firstMeaningfulLine(const QString& text) {
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || isRuleLine(line)) continue;
        // Redaction comes before the cut. The other way round, a secret or address cut in half
        // might no longer match its pattern and would stay readable.
        return truncateMessage(redactText(line));
    }
    return {};
}

// Works line by line and keeps the beginning of the stack, where the frames nearest the error
// usually stand. Blank lines are skipped and do not count toward the limits.
QString cleanStackText(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList kept;
    qsizetype total = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        // Secrets go first. In "/home/x?token=abc/def" the path step alone would leave "def", a
        // piece of the value without its key; this order gives "x?token=<gizli>".
        line = replacePathsAndEmails(redactSecrets(line));
        // Counts the cleaned line plus its line break, and stops at the first line that does not
        // fit instead of trying shorter ones further down. A first line of 12000 units or more
        // therefore gives an empty result.
        if (total + line.size() + 1 > kMaxStackChars) break;
        total += line.size() + 1;
        kept << line;
        if (kept.size() >= kMaxStackLines) break;
    }
    return kept.join(QLatin1Char('\n'));
}

// Accepts both separators. Without one, both searches give -1 and the whole text comes back; a
// path ending in a separator gives an empty name.
QString fileNameOfPath(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString redactSecrets(const QString& text) {
    // The word may sit anywhere inside the name and in any case, so "refresh_token_id" and
    // "apiKey" are covered as well.
    static const QString key =
        QStringLiteral(R"([A-Za-z0-9_\-]*(?:password|passwd|token|secret|api[_\-]?key|authorization)[A-Za-z0-9_\-]*)");
    static const auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*)"));
    static const QRegularExpression bearer(QStringLiteral(R"(\bBearer\s+[A-Za-z0-9\-._~+/]+=*)"), ci);
    static const QRegularExpression jsonPlain(QStringLiteral(R"re("(%1)"(\s*:\s*)"(?:[^"\\\n]|\\.)*")re").arg(key), ci);
    // The same pair inside JSON that was itself written into a string, where the quotes appear as
    // \".
    static const QRegularExpression jsonEscaped(
        QStringLiteral(R"re(\\"(%1)\\"(\s*:\s*)\\"(?:(?!\\").)*\\")re").arg(key), ci);
    // The marker is an alternative of its own because the last alternative excludes "<". This lets
    // a value that an earlier step has already replaced be matched whole.
    static const QString value = QStringLiteral(R"re((?:<gizli>|"[^"\n]*"|'[^'\n]*'|[^\s&;,"'<>)\]}]+))re");
    static const QRegularExpression assigned(QStringLiteral(R"(\b(%1)(\s*=\s*)%2)").arg(key, value), ci);
    static const QRegularExpression labelled(
        QStringLiteral(R"(\b(%1)(\s*:\s*)(?:(?:Bearer|Basic|Token)\s+)?%2)").arg(key, value), ci);

    QString out = text;
    out.replace(jwt, kSecret);
    // Runs before the two key patterns. In "authorization=Bearer abc" the value pattern stops at
    // the space, so without this step "abc" would stay. For "Authorization: Bearer abc" this gives
    // "Bearer <gizli>", and the labelled step then takes scheme and marker together and leaves
    // "Authorization: <gizli>".
    out = replaceEach(out, bearer, [](const QRegularExpressionMatch&) { return QStringLiteral("Bearer ") + kSecret; });
    out = replaceEach(out, jsonPlain, [](const QRegularExpressionMatch& m) {
        return QLatin1Char('"') + m.captured(1) + QLatin1Char('"') + m.captured(2) + QLatin1Char('"') + kSecret +
               QLatin1Char('"');
    });
    out = replaceEach(out, jsonEscaped, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("\\\"") + m.captured(1) + QStringLiteral("\\\"") + m.captured(2) +
               QStringLiteral("\\\"") + kSecret + QStringLiteral("\\\"");
    });
    out = replaceEach(out, assigned,
                      [](const QRegularExpressionMatch& m) { return m.captured(1) + m.captured(2) + kSecret; });
    out = replaceEach(out, labelled,
                      [](const QRegularExpressionMatch& m) { return m.captured(1) + m.captured(2) + kSecret; });
    return out;
}

// For messages, which can quote user data. The steps depend on their order: whole addresses and
// ids are replaced before the broader path, quote and number patterns could break them into
// pieces.
QString redactText(const QString& text) {
    static const QRegularExpression url(QStringLiteral(R"(\b(https?|wss?)://([^/\s"'<>?#]*)([^\s"'<>]*))"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    static const QRegularExpression paramList(QStringLiteral(R"(=\(([^)]*)\))"));
    static const QRegularExpression doubleQuoted(QStringLiteral(R"re("([^"\r\n]*)")re"));
    static const QRegularExpression singleQuoted(QStringLiteral(R"('([^'\r\n]*)')"));
    // Needs a digit, at least four more characters and a closing digit, so "12345" stays and
    // "123456" goes. Spaces, dots, dashes and brackets may sit inside, which covers phone numbers
    // and dates; a colon may not, so "main.cpp:12:5" stays.
    static const QRegularExpression numberRun(QStringLiteral(R"(\+?\d[\d \t().\-]{4,}\d)"));

    QString out = redactSecrets(text);
    // Keeps scheme, host and port, and shortens path, query and fragment to "/…". It has to
    // precede the path step, which would otherwise match a folder such as "/data/" inside the
    // address.
    out = replaceEach(out, url, [](const QRegularExpressionMatch& m) {
        // A user name and password before the host never stay.
        QString host = m.captured(2);
        host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
        const QString rest = m.captured(3);
        return m.captured(1) + QStringLiteral("://") + host + (rest.isEmpty() ? QString() : QStringLiteral("/…"));
    });
    out = replaceEach(out, emailPattern(), [](const QRegularExpressionMatch&) { return QStringLiteral("<e-posta>"); });
    // Ids precede the number step, since a digit-heavy id would partly match numberRun and then no
    // longer be recognised.
    out.replace(uuid, QStringLiteral("<id>"));
    out =
        replaceEach(out, pathPattern(), [](const QRegularExpressionMatch& m) { return fileNameOfPath(m.captured(0)); });
    out.replace(paramList, QStringLiteral("=(…)"));
    // Quoted text is hidden unless it reads as code: "QString" in quotes stays, while "My notes"
    // becomes an ellipsis in quotes.
    out = replaceEach(out, doubleQuoted, [](const QRegularExpressionMatch& m) {
        return isCodeLikeText(m.captured(1)) ? m.captured(0) : QStringLiteral("\"…\"");
    });
    out = replaceEach(out, singleQuoted, [](const QRegularExpressionMatch& m) {
        return isCodeLikeText(m.captured(1)) ? m.captured(0) : QStringLiteral("'…'");
    });
    out.replace(numberRun, QStringLiteral("<sayı>"));
    return out;
}

// Decides whether quoted text may stay in a message. It has to be a single identifier, possibly
// dotted, with type arguments or a trailing question mark. A lone capitalised word such as
// "Berlin" is refused because it could be a name or a title; "storeId", "load" and "db.items"
// pass.
bool isCodeLikeText(const QString& inner) {
    if (inner.isEmpty() || inner.size() > 80) return false;
    static const QRegularExpression identifier(
        QStringLiteral(R"(^[A-Za-z_$][\w$]*(\.[A-Za-z_$][\w$]*)*(<[\w$<>, ?.]*>)?\??$)"));
    if (!identifier.match(inner).hasMatch()) return false;
    // The names that type errors of this run time print.
    static const QSet<QString> basicTypes = {
        QStringLiteral("nullptr"),   QStringLiteral("QString"),   QStringLiteral("int"),
        QStringLiteral("double"),    QStringLiteral("bool"),      QStringLiteral("qint64"),
        QStringLiteral("QObject"),   QStringLiteral("QVariant"),  QStringLiteral("QMap"),
        QStringLiteral("QList"),     QStringLiteral("QSet"),      QStringLiteral("QVector"),
        QStringLiteral("QFuture"),   QStringLiteral("QIODevice"), QStringLiteral("function"),
        QStringLiteral("noreturn"),  QStringLiteral("void"),      QStringLiteral("milliseconds"),
        QStringLiteral("QDateTime"), QStringLiteral("QUrl"),      QStringLiteral("QWidget"),
        QStringLiteral("QColor")};
    // The question mark is removed for the lookup, so "QString?" is found as "QString". The list
    // is needed because names like "QString" and "QUrl" have no lowercase letter before a capital
    // and would fail the tests below.
    if (basicTypes.contains(QString(inner).remove(QLatin1Char('?')))) return true;
    if (inner.contains(QLatin1Char('_')) || inner.contains(QLatin1Char('.')) || inner.contains(QLatin1Char('<')) ||
        inner.contains(QLatin1Char('$')))
        return true;
    static const QRegularExpression lower(QStringLiteral("^[a-z]+$"));
    static const QRegularExpression camel(QStringLiteral("[a-z][A-Z]"));
    return lower.match(inner).hasMatch() || camel.match(inner).hasMatch();
}

// ---------------------------------------------------------------------------
// Thrown values
//
// Category names, whatever the concrete subtype:
//   the toolkit's own error (a Qt critical or fatal message)  QtMessageError
//   index out of range (std::out_of_range, json out_of_range) std::out_of_range
//   other range errors (range, length, overflow, underflow)   std::range_error
//   invalid arguments (invalid_argument, domain_error)        std::invalid_argument
//   a bad state (StateError, std::bad_optional_access)        StateError
//   a call of nothing (std::bad_function_call)                std::bad_function_call
//   type errors (TypeError, bad_cast, bad_any_cast, bad_variant_access, bad_typeid, json type_error) TypeError
//   the backend client's storage, REST and auth errors        StorageError, RestError, AuthError
//   the intents channel's errors (IntentPlatformError too)    AppIntentError
//   the HTTP client (a reply error that is not a connection failure) NetworkException
//   the local database's wrapped and invalid-data errors      SqliteException, InvalidRowException
//   a time-out                                                TimeoutException
//   running out of memory                                     std::bad_alloc
//   malformed input (JsonFormatError, json parse_error)       JsonFormatError
//   a file that does not exist / other file-system errors     FileNotFoundError / FileSystemError
//   socket errors (connection failures of replies included)   SocketException
//   a TLS handshake failure                                   TlsHandshakeError
//   an HTTP protocol error                                    HttpException

namespace {

// The handshake and protocol checks come first, so those errors keep their own category even when
// the reply also counts as a connection failure.
QString networkCategory(QNetworkReply::NetworkError error, bool connectionFailure) {
    if (error == QNetworkReply::SslHandshakeFailedError) return QStringLiteral("TlsHandshakeError");
    if (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError ||
        error == QNetworkReply::ProtocolInvalidOperationError)
        return QStringLiteral("HttpException");
    return connectionFailure ? QStringLiteral("SocketException") : QStringLiteral("NetworkException");
}

// dynamic_cast also accepts derived classes, so a test for a base class covers its subtypes.
template <typename... T> bool isAny(const std::exception& e) {
    return ((dynamic_cast<const T*>(&e) != nullptr) || ...);
}

// The first match wins, so a specific type has to be tested before any base class it shares with a
// later line.
QString categoryOf(const std::exception& e) {
    if (isAny<QtMessageError>(e)) return QStringLiteral("QtMessageError");
    if (isAny<AuthError>(e)) return QStringLiteral("AuthError");
    if (isAny<RestError>(e)) return QStringLiteral("RestError");
    if (isAny<StorageError>(e)) return QStringLiteral("StorageError");
    if (isAny<AppIntentError>(e)) return QStringLiteral("AppIntentError");
    if (const auto* n = dynamic_cast<const NetworkException*>(&e))
        return networkCategory(n->error(), n->isConnectionFailure());
    if (const auto* s = dynamic_cast<const SocketException*>(&e))
        return s->error() == QAbstractSocket::SslHandshakeFailedError ? QStringLiteral("TlsHandshakeError")
                                                                      : QStringLiteral("SocketException");
    if (isAny<TimeoutException>(e)) return QStringLiteral("TimeoutException");
    if (isAny<SqliteException>(e)) return QStringLiteral("SqliteException");
    if (isAny<InvalidRowException>(e)) return QStringLiteral("InvalidRowException");
    if (isAny<JsonFormatError, nlohmann::json::parse_error>(e)) return QStringLiteral("JsonFormatError");
    if (isAny<StateError, std::bad_optional_access>(e)) return QStringLiteral("StateError");
    // std::bad_any_cast needs no entry of its own because it derives from std::bad_cast.
    if (isAny<TypeError, std::bad_cast, std::bad_typeid, std::bad_variant_access, nlohmann::json::type_error>(e))
        return QStringLiteral("TypeError");
    // Comparing with std::errc tests the portable error condition, not the platform's raw error
    // number.
    if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e))
        return f->code() == std::errc::no_such_file_or_directory ? QStringLiteral("FileNotFoundError")
                                                                 : QStringLiteral("FileSystemError");
    if (isAny<std::ios_base::failure>(e)) return QStringLiteral("FileSystemError");
    if (isAny<std::bad_alloc>(e)) return QStringLiteral("std::bad_alloc");
    if (isAny<std::out_of_range, nlohmann::json::out_of_range>(e)) return QStringLiteral("std::out_of_range");
    if (isAny<std::range_error, std::length_error, std::overflow_error, std::underflow_error>(e))
        return QStringLiteral("std::range_error");
    if (isAny<std::invalid_argument, std::domain_error, nlohmann::json::invalid_iterator>(e))
        return QStringLiteral("std::invalid_argument");
    if (isAny<std::bad_function_call>(e)) return QStringLiteral("std::bad_function_call");
    // typeid on a reference to a polymorphic class gives the dynamic type, so an unlisted
    // exception is reported under its own class name. The generic names below remain for a name
    // that cannot be demangled.
    const QString name = readableTypeName(typeid(e));
    if (!name.isEmpty()) return name;
    return isAny<std::logic_error>(e) ? QStringLiteral("Error") : QStringLiteral("Exception");
}

}  // namespace

// An exception_ptr does not reveal its type, so the value is thrown again and sorted by the
// handlers. No exception leaves this switch, and a null pointer gives "Object".
QString errorTypeName(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("Object");
    try {
        std::rethrow_exception(error);
    } catch (const QString&) {
        return QStringLiteral("String");
    } catch (const std::string&) {
        return QStringLiteral("String");
    } catch (const char*) {
        return QStringLiteral("String");
    } catch (const std::exception& e) {
        return categoryOf(e);
    } catch (...) {
        // Inside a handler the C++ runtime still knows the type of the current exception, even one
        // not derived from std::exception; a thrown int gives "int".
        const std::type_info* type = abi::__cxa_current_exception_type();
        const QString name = type ? readableTypeName(*type) : QString();
        return name.isEmpty() ? QStringLiteral("Object") : name;
    }
}

// Returns the text as thrown, without redaction or shortening.
QString thrownText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const QString& s) {
        return s;
    } catch (const std::string& s) {
        return QString::fromStdString(s);
    } catch (const char* s) {
        return QString::fromUtf8(s);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // A value of an unknown type has no readable text, so its type name stands in for the
        // message.
        return errorTypeName(error);
    }
}

// The text is tested first and works without an exception, so an error known just by its message
// can still count as transient. The comparison is case-sensitive.
bool isTransientNetworkError(const std::exception_ptr& error, const QString& text) {
    static const QStringList transientTexts = {
        QStringLiteral("Failed host lookup"), QStringLiteral("Network is unreachable"),
        QStringLiteral("Connection closed before full header"), QStringLiteral("Failed to fetch"),
        QStringLiteral("XMLHttpRequest error")};
    for (const QString& t : transientTexts)
        if (text.contains(t)) return true;
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const SocketException&) {
        return true;
    } catch (const AuthRetryableError&) {
        return true;
    } catch (const NetworkException& e) {
        // A failed handshake counts as transient here although networkCategory gives it a category
        // apart from connection failures. Other reply errors are not transient unless their text
        // matched above.
        return e.isConnectionFailure() || e.error() == QNetworkReply::SslHandshakeFailedError;
    } catch (...) {
        return false;
    }
}

}  // namespace qw
