/*
 * Builds storage file names of the form kind_time_index__slug.extension from display names, and
 * recovers the readable part from such a name or its URL. The double underscore joins the two
 * directions: storageFileName writes it before the slug and displayFileName cuts after the first
 * one it finds, so a kind that contains it or ends in an underscore would move the cut. Other
 * helpers derive extensions and content types from names or leading bytes, and take a user's
 * object path out of a URL. None of it opens a file or a connection.
 */
#include "core/stored_file_name.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace qw {

namespace {

// The table is keyed by single UTF-16 units, so it finds precomposed letters only. An e followed
// by a separate combining accent is not matched: the e stays and the accent becomes a dash.
const QHash<QChar, QString>& transliterations() {
    static const QHash<QChar, QString> table = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"i", "ıíìîï"},   {"I", "İÍÌÎÏ"},  {"s", "şśš"},    {"S", "Ş"},      {"g", "ğ"},     {"G", "Ğ"},
            {"c", "çćč"},     {"C", "Ç"},      {"o", "öóòôõø"}, {"O", "ÖÓÒÔÕØ"}, {"u", "üúùûů"}, {"U", "ÜÚÙÛ"},
            {"a", "áàâãåäą"}, {"A", "ÁÀÂÃÅÄ"}, {"e", "éèêëę"},  {"E", "ÉÈÊË"},   {"n", "ñń"},    {"N", "Ñ"},
            {"y", "ýÿ"},      {"ss", "ß"},     {"ae", "æ"},     {"AE", "Æ"},     {"oe", "œ"},    {"OE", "Œ"},
            {"l", "ł"},       {"L", "Ł"},      {"z", "źżž"},    {"d", "ď"},      {"r", "ř"},
        };
        QHash<QChar, QString> out;
        for (const auto& [to, from] : rows)
            for (const QChar c : QString::fromUtf8(from)) out.insert(c, QString::fromLatin1(to));
        return out;
    }();
    return table;
}

bool isAllowedSlugChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '.' ||
           u == '_' || u == '-';
}

// The underscore is missing here, so slugifyFileName keeps it at either end of a name.
bool isEdgeChar(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' '); }

void trimEdgeChars(QString& s, bool leading) {
    if (leading) {
        qsizetype n = 0;
        while (n < s.size() && isEdgeChar(s[n])) ++n;
        s.remove(0, n);
    }
    while (!s.isEmpty() && isEdgeChar(s.back())) s.chop(1);
}

// Percent-decoding that refuses a bad escape or bytes that are not UTF-8.
std::optional<QString> decodeComponent(const QString& text) {
    QByteArray bytes;
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        // An escape needs two more bytes: in "ab%4" the sign is at 2 and the size is 4, so the
        // text is refused.
        if (i + 2 >= raw.size()) return std::nullopt;
        bool ok = false;
        const int value = raw.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok) return std::nullopt;
        bytes.append(char(value));
        // Together with the loop's own step this passes all three bytes of the escape.
        i += 2;
    }
    // Decoding waits until all bytes are gathered because one character can span several escapes,
    // as in %C3%A9. Stateless makes a sequence cut off at the end an error instead of holding it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return out;
}

}  // namespace

// Kind "doc", time 1700, index 0, name "Plan", copy 2 and extension "pdf" give
// doc_1700_0__Plan-2.pdf. The extension comes without its dot. The copy suffix is added after the
// slug has been shortened, so it is never cut off.
QString storageFileName(const QString& displayName, int copy, const QString& extension, const QString& fallback,
                        const QString& kind, int index, qint64 timeMs) {
    return kind + QLatin1Char('_') + QString::number(timeMs) + QLatin1Char('_') + QString::number(index) +
           QStringLiteral("__") + withCopySuffix(slugifyFileName(displayName, fallback), copy) + QLatin1Char('.') +
           extension;
}

QString slugifyFileName(const QString& displayName, const QString& fallback) {
    const QString name = displayName.trimmed();
    QString s;
    s.reserve(name.size());
    const auto& table = transliterations();
    // UTF-16 units on purpose: a character outside the basic plane is two units, two dashes.
    for (const QChar c : name) {
        // The table is asked first, since its letters would otherwise fail the ASCII test and
        // become dashes: "Café  #1/2" turns into "Cafe  -1-2" here and "Cafe -1-2" once the spaces
        // are collapsed.
        const auto it = table.constFind(c);
        if (it != table.cend())
            s += *it;
        else
            s += isAllowedSlugChar(c) ? c : QLatin1Char('-');
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression dashes(QStringLiteral("-{2,}"));
    s.replace(spaces, QStringLiteral(" "));
    s.replace(dashes, QStringLiteral("-"));
    s = s.trimmed();
    trimEdgeChars(s, true);
    // The length is measured after transliteration, where ß already counts as two. The cut can
    // leave a dash, dot or space at the new end, hence the second trim; the start is clean by
    // then.
    if (s.size() > 60) {
        s.truncate(60);
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        trimEdgeChars(s, false);
    }
    // The fallback is returned as given, neither cleaned nor shortened.
    return s.isEmpty() ? fallback : s;
}

QString withCopySuffix(const QString& name, int n) {
    return n > 0 ? name + QLatin1Char('-') + QString::number(n) : name;
}

// "ab12cd34" gives "12CD34"; an id of six characters or fewer is used whole.
QString shortIdSuffix(const QString& id) {
    const QString t = id.trimmed();
    return (t.size() > 6 ? t.right(6) : t).toUpper();
}

QString fileNameFromStorageUrl(const QString& url) { return displayFileName(url); }

QString displayFileName(const QString& stored) {
    const QUrl parsed(stored);
    QString candidate = stored;
    if (parsed.isValid()) {
        // The path stays encoded while it is split, so %2F does not act as a separator. For a last
        // part "files%2Fdoc_1_0__Plan.pdf" the folder disappears only at the marker cut below,
        // which leaves "Plan.pdf".
        const QStringList parts = parsed.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
        if (parts.size() > 1 && !parts.last().isEmpty()) candidate = parts.last();
    }
    // Matters when the whole text is still the candidate, as for "a.pdf?x=1"; a path taken from
    // the URL has already lost its query.
    candidate = candidate.section(QLatin1Char('?'), 0, 0);
    // A malformed escape leaves the text undecoded, so a plain name such as "100%.pdf" survives.
    candidate = decodeComponent(candidate).value_or(candidate);
    const qsizetype marker = candidate.indexOf(QStringLiteral("__"));
    // A marker with nothing after it is ignored, and "doc__" comes back whole instead of empty.
    if (marker >= 0 && marker + 2 < candidate.size()) return candidate.mid(marker + 2);
    return candidate;
}

std::optional<QString> readableFileNameOrNull(const QString& url) {
    if (!url.contains(QStringLiteral("__"))) return std::nullopt;
    const QString name = fileNameFromStorageUrl(url);
    // An unchanged text means that nothing readable was separated out, as with "doc__".
    if (name == url) return std::nullopt;
    return name;
}

// The result includes the dot and keeps its case, which is why the comparing callers lower it
// first; fileExtensionOf gives the bare lower-case form that storageFileName expects.
QString urlFileExtension(const QString& text) {
    const QString path = text.section(QLatin1Char('?'), 0, 0);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == path.size() - 1) return QString();
    return path.mid(dot);
}

bool isPdfName(const QString& text) { return urlFileExtension(text).toLower() == QLatin1String(".pdf"); }

QString fileExtensionOf(const QString& fileName) {
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1) return QStringLiteral("dat");
    const QString ext = fileName.mid(dot + 1).toLower();
    // "photo.JPG" gives "jpg", while "a.tar-gz" gives "dat" because of the dash.
    return plain.match(ext).hasMatch() ? ext : QStringLiteral("dat");
}

QString contentTypeForFileName(const QString& nameOrUrl) {
    static const QHash<QString, QString> types = {
        {QStringLiteral(".pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".png"), QStringLiteral("image/png")},
        {QStringLiteral(".webp"), QStringLiteral("image/webp")},
        {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".heic"), QStringLiteral("image/heic")},
    };
    return types.value(urlFileExtension(nameOrUrl).toLower(), QStringLiteral("application/octet-stream"));
}

std::optional<QString> ownedStorageObjectPath(const QString& url, const QString& bucket, const QString& userId) {
    if (userId.isEmpty()) return std::nullopt;
    // Decoding comes before the split, so an escaped slash or dot pair turns into real segments
    // that the checks below get to see.
    const QStringList segments = QUrl(url).path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    const qsizetype bucketAt = segments.indexOf(bucket);
    if (bucketAt < 0) return std::nullopt;
    const QStringList object = segments.mid(bucketAt + 1);
    // The first segment after the bucket must be the user and something must follow it: with
    // bucket "files" and user "u1", /x/files/u1/a.pdf gives "u1/a.pdf", but /x/files/u1 gives
    // nothing.
    if (object.size() < 2 || object.front() != userId) return std::nullopt;
    // Odd segments reject the whole path instead of being normalised; a doubled or trailing slash
    // counts, as it yields an empty segment.
    for (const QString& s : object)
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..") || s.contains(QLatin1Char('\\')))
            return std::nullopt;
    return object.join(QLatin1Char('/'));
}

QString sniffImageMime(const QByteArray& bytes, const QString& fallback) {
    // Eight bytes must be present although only the first four are compared. The hex escape ends
    // before P, which is not a hex digit.
    if (bytes.size() >= 8 && bytes.startsWith("\x89PNG")) return QStringLiteral("image/png");
    if (bytes.size() >= 3 && bytes.startsWith("\xFF\xD8\xFF")) return QStringLiteral("image/jpeg");
    return fallback;
}

bool isImageMime(const QString& contentType) { return contentType.toLower().startsWith(QLatin1String("image/")); }

}  // namespace qw
