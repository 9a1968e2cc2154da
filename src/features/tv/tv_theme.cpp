/*
 * Converts a display's theme between the stored JSON object and the plain values an editor
 * changes, and prepares logo images for upload. Reading is lenient: missing or mistyped entries
 * become defaults, and sizes are pulled into range. Writing builds a fresh object in which an
 * absent colour or logo key means none. The five colours go through one slot table shared by
 * reading, checking and writing. Other functions serve a save: one settles merge conflicts in
 * favour of the stored side, another lets logo addresses be compared.
 */
#include "features/tv/tv_theme.h"

#include "core/invoice_settings.h"
#include "features/tv/tv_repo.h"
#include "sync/conflicts/conflict_baseline.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

std::string std_(const QString& s) { return s.toStdString(); }

// A clock_size of 50 reads as 32, and a missing or non-number one as the start value 20.
double sizeFrom(const Json& theme, const char* key, const TvSizeRange& range) {
    const auto it = theme.find(key);
    const double stored = it != theme.end() && it->is_number() ? it->get<double>() : range.start;
    return std::clamp(stored, range.min, range.max);
}

// Rounds after clamping; the limits are whole numbers, so rounding cannot leave the range.
qint64 savedSize(double value, const TvSizeRange& range) {
    return qint64(std::round(std::clamp(value, range.min, range.max)));
}

}  // namespace

// The editor addresses a colour by its position in this table, with 0 and 1 on its background card
// and 2 to 4 on the next, so reordering the rows moves colours between cards.
const std::vector<TvThemeColorSlot>& tvThemeColorSlots() {
    static const std::vector<TvThemeColorSlot> colourSlots = {
        {"bg_color_start", "tv.bg_color_start", &TvThemeValues::bgColorStart},
        {"bg_color_end", "tv.bg_color_end", &TvThemeValues::bgColorEnd},
        {"text_color", "tv.text_color", &TvThemeValues::textColor},
        {"clock_color", "tv.clock_color", &TvThemeValues::clockColor},
        {"card_color", "tv.card_color", &TvThemeValues::cardColor},
    };
    return colourSlots;
}

TvThemeValues tvThemeInitialValues(const TvDisplayTheme& stored) {
    const TvDisplayTheme theme = stored.is_object() ? stored : Json::object();
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto it = theme.find(key);
        if (it == theme.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    TvThemeValues v;
    for (const TvThemeColorSlot& slot : tvThemeColorSlots()) v.*slot.value = text(slot.key).value_or(QString());
    v.logoUrl = text("logo_url");
    v.layout = text("layout").value_or(QStringLiteral("classic"));
    v.clockSize = sizeFrom(theme, "clock_size", kClockSize);
    v.statusBarTextSize = sizeFrom(theme, "status_bar_text_size", kStatusBarTextSize);
    v.logoHeight = sizeFrom(theme, "logo_height", kLogoHeight);
    // Only a stored boolean false hides the clock or the logo; a missing key or a value of another
    // type leaves it shown.
    const auto isFalse = [&](const char* key) {
        const auto it = theme.find(key);
        return it != theme.end() && it->is_boolean() && !it->get<bool>();
    };
    v.showClock = !isFalse("show_clock");
    v.showLogo = !isFalse("show_logo");
    return v;
}

const QRegularExpression& tvHexColorPattern() {
    static const QRegularExpression pattern(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
    return pattern;
}

QString tvPickerColorText(const QColor& color) {
    // Two digits with a leading zero keep the text at seven characters: a channel of 10 gives
    // "0a", not "a". Alpha is dropped.
    const auto channel = [](double f) {
        return QStringLiteral("%1").arg(int(std::lround(f * 255)), 2, 16, QLatin1Char('0'));
    };
    return (QStringLiteral("#") + channel(color.redF()) + channel(color.greenF()) + channel(color.blueF())).toUpper();
}

// Not style tokens: the colours a display's stored theme holds as hex texts, drawn by the TV
// itself whatever the program's own theme is.
const std::vector<TvColorChoice>& tvThemeColorPresets() {
    static const std::vector<TvColorChoice> presets = {
        {"", "tv.color_default"},       {"#0A0F1A", "tv.color_dark"},  {"#111827", "tv.color_charcoal"},
        {"#1E293B", "tv.color_slate"},  {"#FFFFFF", "tv.color_white"}, {"#2563EB", "tv.color_blue"},
        {"#E11D48", "tv.color_red"},    {"#10B981", "tv.color_green"}, {"#F59E0B", "tv.color_yellow"},
        {"#8B5CF6", "tv.color_purple"}, {"#EC4899", "tv.color_pink"},  {"#F97316", "tv.color_orange"},
    };
    return presets;
}

bool tvThemeColorsValid(const TvThemeValues& values) {
    for (const TvThemeColorSlot& slot : tvThemeColorSlots()) {
        const QString& colour = values.*slot.value;
        if (!colour.isEmpty() && !tvHexColorPattern().match(colour).hasMatch()) return false;
    }
    return true;
}

// Callers have to tell a present but empty string, which clears the colour, from no value, which
// changes nothing. "2563eb" gives "#2563EB", and "#2563E" gives no value.
std::optional<QString> tvThemeCustomColor(const QString& typed) {
    QString text = typed.trimmed().toUpper();
    if (text.isEmpty()) return QString();
    if (!text.startsWith(QLatin1Char('#'))) text.prepend(QLatin1Char('#'));
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-F]+$"));
    if (text.size() == 7 && hex.match(text).hasMatch()) return text;
    return std::nullopt;
}

TvDisplayTheme tvThemeToWrite(const TvThemeValues& v, const QString& timeFormat, const QString& dateFormat,
                              const InvoiceSettings& money) {
    TvDisplayTheme theme = Json::object();
    // An empty colour gets no key, which tvThemeInitialValues reads back as empty.
    for (const TvThemeColorSlot& slot : tvThemeColorSlots())
        if (!(v.*slot.value).isEmpty()) theme[slot.key] = std_(v.*slot.value);
    if (v.logoUrl && !v.logoUrl->isEmpty()) theme["logo_url"] = std_(*v.logoUrl);
    theme["layout"] = std_(v.layout);
    theme["clock_size"] = savedSize(v.clockSize, kClockSize);
    theme["status_bar_text_size"] = savedSize(v.statusBarTextSize, kStatusBarTextSize);
    theme["logo_height"] = savedSize(v.logoHeight, kLogoHeight);
    theme["show_clock"] = v.showClock;
    theme["show_logo"] = v.showLogo;
    theme["time_format"] = std_(timeFormat);
    theme["date_format"] = std_(dateFormat);
    const Json currency = tvThemeCurrencyFields(money);
    // The currency keys go in last, so one of the same name would replace an entry set above.
    for (auto it = currency.begin(); it != currency.end(); ++it) theme[it.key()] = it.value();
    return theme;
}

// Starts from the merged object, so keys outside the conflict list keep their merged values. A
// conflicting key the stored theme lacks is erased, because its absence is what the stored side
// holds.
Json applyRemoteConflictValues(const PayloadMergeResult& merge, const Json& stored) {
    Json out = merge.merged;
    const Json remote = asStringKeyedMap(stored);
    for (const QString& name : merge.conflicts) {
        const std::string key = name.toStdString();
        if (remote.contains(key))
            out[key] = remote.at(key);
        else
            out.erase(key);
    }
    return out;
}

// A logo address with "?v=17" and the same one without it are equal after this.
QString stripUrlQuery(const QString& url) {
    const qsizetype at = url.indexOf(QLatin1Char('?'));
    return at < 0 ? url : url.left(at);
}

// A failed decode and a failed encode both give empty bytes, so a caller has one case to test.
QByteArray normaliseLogoImage(const QByteArray& bytes) {
    const QImage image = decodeTvImage(bytes, kLogoMaxWidth);
    if (image.isNull()) return {};
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    if (!image.save(&target, "PNG")) return {};
    return out;
}

QString tvLogoObjectName(const QString& displayId, qint64 millis) {
    return QStringLiteral("logo_") + displayId + QLatin1Char('_') + QString::number(millis) + QStringLiteral(".png");
}

}  // namespace qw
