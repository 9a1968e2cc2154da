#pragma once
// What the slide editor holds and what it makes of it: the checks before a save, the values
// and payload a slide or template is stored with, the layouts each slide kind offers, the
// custom accent input, and the slide image as it goes to storage.
#include "core/json.h"
#include "features/tv/tv_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

struct InvoiceSettings;

// The editor's inputs as typed (texts untrimmed) and its choices.
struct TvSlideFormValues {
    TvSlideType type = TvSlideType::product;
    QString title;
    QString subtitle;
    QString price;
    QString imageUrl;
    QString duration = QStringLiteral("8");
    QString vehicleMake;
    QString vehicleModel;
    QString serviceName;
    QString qrData;
    QString layout = QStringLiteral("image_left");
    QString textAlign = QStringLiteral("left");
    QString accentColor;
    std::optional<QDateTime> campaignEndDate;  // local
    std::optional<QString> inventoryItemId;
    std::optional<QString> inventoryItemName;
    std::vector<Json> gridProducts;  // {"name", "price", "image_url"}
};

// The editor's start: the slide as stored, or a new slide of `type` with the preset's prefill.
TvSlideFormValues tvSlideInitialValues(const std::optional<TvSlide>& slide, std::optional<TvSlideType> type,
                                       const Json& prefill, const InvoiceSettings& money);

// The first failed check as a translation key, or none.
std::optional<QString> tvSlideCheck(const TvSlideFormValues& values);
std::optional<double> tvSlidePrice(const TvSlideFormValues& values);
std::optional<QString> tvSlideImageUrl(const TvSlideFormValues& values);
// Parsed and clamped to 3..60; 8 when it is no integer.
qint64 tvSlideDuration(const TvSlideFormValues& values);
// The payload: defaults left out, the currency symbol always, then the kind's own keys. A
// template's product payload has no "inventory_name".
Json tvSlidePayloadFields(const TvSlideFormValues& values, const QString& currencySymbol, bool forTemplate = false);
// What a new slide or template is stored with: the texts trimmed, the payload as above.
TvSlideContent tvSlideContent(const TvSlideFormValues& values, const QString& currencySymbol, bool forTemplate = false);
// The six keys an edit writes (price and image_url may be null).
Json tvSlideUpdateMap(const TvSlideFormValues& values, const QString& currencySymbol);

// "dd.MM.yyyy  HH:mm".
QString formatCampaignEndDate(const QDateTime& value);

struct TvLayoutChoice {
    QString icon;
    QString labelKey;
    QString value;
};
std::vector<TvLayoutChoice> tvLayoutsForType(TvSlideType type);
struct TvColorChoice {
    QString value;  // empty: no colour
    QString labelKey;
};
// The slide accent's twelve choices, the default first.
const std::vector<TvColorChoice>& tvAccentChoices();
// A typed accent: upper-cased, "#" put in front; six or eight hex digits give the colour,
// anything else (partial input, empty) none.
std::optional<QString> tvCustomAccent(const QString& typed);

constexpr qint64 kSlideImageMaxFileBytes = 62'914'560;
constexpr qint64 kSlideImageMaxBytes = 5'242'880;
constexpr int kSlideImageMaxWidth = 2560;

struct CompressedSlideImage {
    QByteArray bytes;  // empty: not decodable
    bool png = false;
};
// The image upright and at most maxWidth wide (height in proportion); null when not decodable.
QImage decodeTvImage(const QByteArray& bytes, int maxWidth);
// At most 2560 px wide; with alpha a PNG (level 6), else a JPEG at quality 92.
CompressedSlideImage compressSlideImage(const QByteArray& bytes);
// "slide_<ms>.png" or ".jpg".
QString tvSlideImageName(qint64 millis, bool png);

}  // namespace qw
