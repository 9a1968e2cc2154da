#pragma once
// A display's theme as the theme editor holds and writes it: the starting values read from
// the stored object, the colour rules and presets, the object written at a save, the logo
// image as it goes to storage, and what a conflict answered for the other device keeps.
#include "core/json.h"
#include "features/tv/tv_slide_form.h"
#include "sync/conflicts/tv_merge.h"
#include "ui/hex_color.h"

#include <QByteArray>
#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

struct InvoiceSettings;

struct TvSizeRange {
    double min;
    double max;
    double start;
};
inline constexpr TvSizeRange kClockSize{14, 32, 20};
inline constexpr TvSizeRange kStatusBarTextSize{14, 28, 18};
inline constexpr TvSizeRange kLogoHeight{24, 80, 48};
constexpr int kLogoMaxWidth = 2048;

// A display's stored theme: the text-keyed object in the row's theme column that the TV reads.
using TvDisplayTheme = Json;

// The editor's values of a theme.
struct TvThemeValues {
    QString bgColorStart;
    QString bgColorEnd;
    QString textColor;
    QString clockColor;
    QString cardColor;
    std::optional<QString> logoUrl;
    QString layout = QStringLiteral("classic");
    double clockSize = kClockSize.start;
    double statusBarTextSize = kStatusBarTextSize.start;
    double logoHeight = kLogoHeight.start;
    bool showClock = true;
    bool showLogo = true;
};

// The five colours: theme key, caption key and the value's member, in the page's order.
struct TvThemeColorSlot {
    const char* key;
    const char* captionKey;
    QString TvThemeValues::*value;
};
const std::vector<TvThemeColorSlot>& tvThemeColorSlots();

TvThemeValues tvThemeInitialValues(const TvDisplayTheme& theme);
// An optional "#" and six hex digits of either case.
const QRegularExpression& tvHexColorPattern();
// "#RRGGBB" upper-cased, as the colour picker writes it.
QString tvPickerColorText(const QColor& color);
const std::vector<TvColorChoice>& tvThemeColorPresets();
// Whether each colour is empty or passes tvHexColorPattern.
bool tvThemeColorsValid(const TvThemeValues& values);
// A typed theme colour: empty text is no colour (""); "#" and six hex digits the colour;
// anything else none (the colour stays as it was).
std::optional<QString> tvThemeCustomColor(const QString& typed);
// The object a save writes: chosen colours, logo, layout, sizes rounded, flags, formats and
// the currency keys.
TvDisplayTheme tvThemeToWrite(const TvThemeValues& values, const QString& timeFormat, const QString& dateFormat,
                              const InvoiceSettings& money);
// The merged theme with each conflicting key set back to the stored value (or removed).
Json applyRemoteConflictValues(const PayloadMergeResult& merge, const Json& stored);
QString stripUrlQuery(const QString& url);
// A PNG at most 2048 px wide; empty when the bytes are no image.
QByteArray normaliseLogoImage(const QByteArray& bytes);
// "logo_<display id>_<ms>.png": each upload its own object, so an unsaved one never
// replaces what the TV shows.
QString tvLogoObjectName(const QString& displayId, qint64 millis);

}  // namespace qw
