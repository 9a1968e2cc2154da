/*
 * Turns stored slides and preset prefills into the text values a slide form holds, and those
 * values back into what is stored. tvSlideInitialValues fills a TvSlideFormValues; tvSlideCheck
 * judges it without changing it, and tvSlideContent or tvSlideUpdateMap then builds the result.
 * The check reports bad input while the builders quietly trim or clamp, so a caller that wants
 * errors shown runs the check first. Reading and writing have to agree on the payload keys and on
 * the defaults that are left out. The image functions stand apart: they decode, shrink and
 * re-encode picture bytes.
 */
#include "features/tv/tv_slide_form.h"

#include "core/invoice_settings.h"
#include "core/money.h"
#include "core/timestamps.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace qw {

namespace {

std::string std_(const QString& s) { return s.toStdString(); }

// A missing key, a value of another type and a map that is no object all come back as an empty
// string, so callers need no checks of their own but cannot tell absent from empty.
QString textIn(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The whole trimmed text must be one integer: " 8 " gives 8, while "8.5", "8s", empty text and a
// number too big for 64 bits give none.
std::optional<qint64> strictInt(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

}  // namespace

TvSlideFormValues tvSlideInitialValues(const std::optional<TvSlide>& slide, std::optional<TvSlideType> type,
                                       const Json& prefill, const InvoiceSettings& money) {
    TvSlideFormValues v;
    const Json& source = slide ? slide->payload : prefill;
    v.vehicleMake = textIn(source, "vehicle_make");
    v.vehicleModel = textIn(source, "vehicle_model");
    v.serviceName = textIn(source, "service_name");
    v.qrData = textIn(source, "qr_data");
    if (!slide) {
        if (type) v.type = *type;
        // A prefilled duration may be an integer, a decimal or a text, and goes into the field
        // unchecked. A prefill of 7.0 shows as "7" and passes tvSlideCheck; 7.5 shows as "7.5" and
        // is refused there.
        if (prefill.is_object() && prefill.contains("duration") && !prefill["duration"].is_null()) {
            const Json& d = prefill["duration"];
            if (d.is_number_integer())
                v.duration = QString::number(d.get<qint64>());
            else if (d.is_number())
                v.duration = QString::number(d.get<double>());
            else if (d.is_string())
                v.duration = QString::fromStdString(d.get<std::string>());
        }
        return v;
    }
    v.type = slide->type;
    v.title = slide->title;
    v.subtitle = slide->subtitle;
    if (slide->price) v.price = money.formatNumber(*slide->price);
    v.imageUrl = slide->imageUrl.value_or(QString());
    v.duration = QString::number(slide->durationSeconds);
    v.inventoryItemId = slide->inventoryItemId;
    const Json& p = slide->payload;
    v.inventoryItemName = textIn(p, "inventory_name");
    const QString layout = textIn(p, "layout");
    // tvSlidePayloadFields leaves out "image_left" and "left", so a missing key has to keep the
    // struct's default. Copying the empty result of textIn instead would lose it.
    if (p.contains("layout") && p["layout"].is_string()) v.layout = layout;
    if (p.contains("text_align") && p["text_align"].is_string()) v.textAlign = textIn(p, "text_align");
    v.accentColor = textIn(p, "accent_color");
    const QString end = textIn(p, "campaign_end_date");
    // An end date that cannot be parsed leaves the field unset. A parsed one is turned to local
    // time, as the form holds it; the payload writer turns it back to UTC.
    if (!end.isEmpty())
        if (const std::optional<Instant> at = parseLocalDateTime(end)) v.campaignEndDate = at->toLocal().toQDateTime();
    if (p.is_object() && p.contains("products") && p["products"].is_array())
        for (const Json& item : p["products"]) v.gridProducts.push_back(item.is_object() ? item : Json::object());
    return v;
}

// The checks run in a fixed order and the first failure wins: required inputs, then the image
// address, then the duration. QR slides need their data and grids at least two products in place
// of a title; other kinds need a title that is more than blanks.
std::optional<QString> tvSlideCheck(const TvSlideFormValues& v) {
    const bool qr = v.type == TvSlideType::qr;
    const bool grid = v.type == TvSlideType::productGrid;
    if ((!qr && !grid && v.title.trimmed().isEmpty()) || (qr && v.qrData.trimmed().isEmpty()) ||
        (grid && v.gridProducts.size() < 2))
        return QStringLiteral("common.fill_required");
    const QString image = v.imageUrl.trimmed();
    if (!image.isEmpty()) {
        const QUrl url(image, QUrl::StrictMode);
        // The image is optional, but a given address needs a scheme and a host with a dot in it,
        // so a bare file name or a host such as localhost is refused.
        if (!url.isValid() || url.scheme().isEmpty() || !url.host().contains(QLatin1Char('.')))
            return QStringLiteral("tv.invalid_image_url");
    }
    const std::optional<qint64> duration = strictInt(v.duration);
    if (!duration || *duration < 3 || *duration > 60) return QStringLiteral("tv.duration_range_error");
    return std::nullopt;
}

std::optional<double> tvSlidePrice(const TvSlideFormValues& v) {
    if (v.price.trimmed().isEmpty()) return std::nullopt;
    return parseAmount(v.price);
}

std::optional<QString> tvSlideImageUrl(const TvSlideFormValues& v) {
    const QString url = v.imageUrl.trimmed();
    if (url.isEmpty()) return std::nullopt;
    return url;
}

// Also usable on values that did not pass tvSlideCheck: "90" gives 60, "1" gives 3 and "abc" gives
// 8.
qint64 tvSlideDuration(const TvSlideFormValues& v) {
    return std::clamp<qint64>(strictInt(v.duration).value_or(8), 3, 60);
}

// Only the current kind's own keys are added. QR data typed before the kind was changed to a
// campaign stays in the form values but does not reach the payload.
Json tvSlidePayloadFields(const TvSlideFormValues& v, const QString& currencySymbol, bool forTemplate) {
    Json p = Json::object();
    if (v.layout != QLatin1String("image_left")) p["layout"] = std_(v.layout);
    if (v.textAlign != QLatin1String("left")) p["text_align"] = std_(v.textAlign);
    if (!v.accentColor.isEmpty()) p["accent_color"] = std_(v.accentColor);
    p["currency_symbol"] = std_(currencySymbol);
    switch (v.type) {
    case TvSlideType::product:
        if (!forTemplate && v.inventoryItemName && !v.inventoryItemName->isEmpty())
            p["inventory_name"] = std_(*v.inventoryItemName);
        break;
    case TvSlideType::campaign:
        // The form's local time is stored as UTC text, so the end is the same moment on a device
        // in another time zone. No date, or one that gives no Instant, leaves the key out.
        if (v.campaignEndDate)
            if (const std::optional<Instant> at = Instant::fromQDateTime(*v.campaignEndDate))
                p["campaign_end_date"] = std_(toUtcIso(at->toUtc()));
        break;
    case TvSlideType::qr: p["qr_data"] = std_(v.qrData.trimmed()); break;
    case TvSlideType::jobExample:
        p["vehicle_make"] = std_(v.vehicleMake.trimmed());
        p["vehicle_model"] = std_(v.vehicleModel.trimmed());
        p["service_name"] = std_(v.serviceName.trimmed());
        break;
    case TvSlideType::productGrid: {
        Json list = Json::array();
        for (const Json& item : v.gridProducts) list.push_back(item);
        p["products"] = list;
        break;
    }
    default: break;
    }
    return p;
}

TvSlideContent tvSlideContent(const TvSlideFormValues& v, const QString& currencySymbol, bool forTemplate) {
    TvSlideContent c;
    c.type = v.type;
    c.title = v.title.trimmed();
    c.subtitle = v.subtitle.trimmed();
    c.price = tvSlidePrice(v);
    c.imageUrl = tvSlideImageUrl(v);
    c.durationSeconds = tvSlideDuration(v);
    c.payload = tvSlidePayloadFields(v, currencySymbol, forTemplate);
    return c;
}

// The map has no type key, so an edit does not write the slide's kind. The payload is built anew
// from the form, not merged with the stored one, and forTemplate keeps its default, so a product's
// inventory name is included.
Json tvSlideUpdateMap(const TvSlideFormValues& v, const QString& currencySymbol) {
    Json m = Json::object();
    m["title"] = std_(v.title.trimmed());
    m["subtitle"] = std_(v.subtitle.trimmed());
    const std::optional<double> price = tvSlidePrice(v);
    m["price"] = price ? Json(*price) : Json();
    const std::optional<QString> image = tvSlideImageUrl(v);
    m["image_url"] = image ? Json(std_(*image)) : Json();
    m["duration_seconds"] = tvSlideDuration(v);
    m["payload"] = tvSlidePayloadFields(v, currencySymbol);
    return m;
}

QString formatCampaignEndDate(const QDateTime& value) { return value.toString(QStringLiteral("dd.MM.yyyy  HH:mm")); }

std::vector<TvLayoutChoice> tvLayoutsForType(TvSlideType type) {
    static const QList<TvLayoutChoice> all = {
        {"center_focus_strong", "tv.layout_centered", "centered"},
        {"fullscreen", "tv.layout_image_bg", "image_bg"},
        {"format_textdirection_l_to_r", "tv.layout_image_left", "image_left"},
        {"format_textdirection_r_to_l", "tv.layout_image_right", "image_right"},
        {"vertical_split", "tv.layout_image_top", "image_top"},
        {"text_fields", "tv.layout_text_only", "text_only"},
        {"grid_view", "tv.layout_icon_grid", "icon_grid"},
        {"compare", "tv.layout_before_after", "before_after"},
        {"format_quote", "tv.layout_quote", "quote"},
        {"campaign", "tv.layout_announcement", "announcement"},
        {"credit_card", "tv.layout_card", "card"},
        {"view_column", "tv.layout_split_dual", "split_dual"},
        {"view_stream", "tv.layout_banner", "banner"},
        {"flare", "tv.layout_spotlight", "spotlight"},
        {"timer", "tv.layout_countdown", "countdown"},
        {"grid_view", "tv.layout_grid_2x2", "grid_2x2"},
        {"view_week", "tv.layout_row_horizontal", "row_horizontal"},
        {"featured_play_list", "tv.layout_row_featured", "row_with_featured"},
    };
    // The result follows the order of the values passed in, not that of the table. A value without
    // a row in the table is silently left out, so a new layout needs a row there as well as its
    // name in a list below.
    const auto pick = [](std::initializer_list<const char*> values) {
        std::vector<TvLayoutChoice> out;
        for (const char* value : values)
            for (const TvLayoutChoice& c : all)
                if (c.value == QLatin1String(value)) out.push_back(c);
        return out;
    };
    switch (type) {
    case TvSlideType::product:
        return pick({"image_left", "image_right", "image_bg", "image_top", "centered", "text_only", "card",
                     "split_dual", "banner", "spotlight"});
    case TvSlideType::campaign:
        return pick({"image_bg", "image_left", "image_right", "image_top", "centered", "text_only", "card",
                     "split_dual", "banner", "spotlight", "countdown"});
    case TvSlideType::service:
        return pick({"centered", "image_left", "image_right", "image_bg", "image_top", "icon_grid", "text_only", "card",
                     "split_dual", "banner", "spotlight"});
    case TvSlideType::qr: return pick({"centered", "image_left", "image_right", "card"});
    case TvSlideType::jobExample:
        return pick({"image_left", "image_right", "image_bg", "image_top", "centered", "text_only", "before_after",
                     "card", "split_dual", "banner", "spotlight"});
    case TvSlideType::customMessage:
        return pick({"centered", "image_bg", "image_left", "image_right", "image_top", "text_only", "quote", "banner",
                     "announcement", "card", "spotlight"});
    case TvSlideType::productGrid: return pick({"grid_2x2", "row_horizontal", "row_with_featured"});
    case TvSlideType::statusMessage:
    case TvSlideType::vibe: return pick({"centered", "text_only"});
    }
    return {};
}

// Not style tokens: these hex texts are the accent values a slide stores and the TV display
// draws, the same on every device and in both of the program's themes.
const std::vector<TvColorChoice>& tvAccentChoices() {
    static const std::vector<TvColorChoice> choices = {
        {"", "tv.color_default"},      {"#2563EB", "tv.color_blue"},   {"#E11D48", "tv.color_red"},
        {"#10B981", "tv.color_green"}, {"#F59E0B", "tv.color_yellow"}, {"#8B5CF6", "tv.color_purple"},
        {"#EC4899", "tv.color_pink"},  {"#06B6D4", "tv.color_cyan"},   {"#F97316", "tv.color_orange"},
        {"#14B8A6", "tv.color_teal"},  {"#6366F1", "tv.color_indigo"}, {"#FFFFFF", "tv.color_white"},
    };
    return choices;
}

// Eight digits are accepted as well as six, which tvThemeCustomColor does not do. Typing "2563eb"
// gives "#2563EB"; "#256" is too short and gives none.
std::optional<QString> tvCustomAccent(const QString& typed) {
    QString text = typed.trimmed().toUpper();
    if (text.isEmpty()) return std::nullopt;
    if (!text.startsWith(QLatin1Char('#'))) text.prepend(QLatin1Char('#'));
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-F]+$"));
    if ((text.size() == 7 || text.size() == 9) && hex.match(text).hasMatch()) return text;
    return std::nullopt;
}

QImage decodeTvImage(const QByteArray& bytes, int maxWidth) {
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    // A wide photo is decoded at its final size: smaller in memory, and not refused by the
    // reader's allocation limit as a full-size decode of a large photo would be.
    const QSize full = reader.size();
    // The height keeps the proportion: 4000 x 3000 at maxWidth 2560 is read at 2560 x 1920. The
    // product is taken in 64 bits because it can pass the int range, and qMax keeps a very flat
    // picture at one row or more. An unknown size is negative and skips this step.
    if (full.width() > maxWidth && full.height() > 0 && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(QSize(maxWidth, qMax(1, int(qint64(full.height()) * maxWidth / full.width()))));
    QImage image = reader.read();
    // Still needed after the scaled read, because reader.size() is the size before rotation. A
    // 3000 x 4000 file turned by 90 degrees is read at 2560 x 3413, comes out 3413 wide and is
    // brought down to 2560 here. It also covers formats that cannot scale while reading.
    if (image.width() > maxWidth) image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    return image;
}

CompressedSlideImage compressSlideImage(const QByteArray& bytes) {
    CompressedSlideImage out;
    const QImage image = decodeTvImage(bytes, kSlideImageMaxWidth);
    if (image.isNull()) return out;
    QBuffer target(&out.bytes);
    target.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so a picture with one goes out as PNG to keep its transparency.
    if (image.hasAlphaChannel()) {
        QImageWriter writer(&target, "png");
        writer.setCompression(6);
        out.png = writer.write(image);
    } else {
        QImageWriter writer(&target, "jpeg");
        writer.setQuality(92);
        writer.write(image);
    }
    return out;
}

QString tvSlideImageName(qint64 millis, bool png) {
    return QStringLiteral("slide_") + QString::number(millis) + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

}  // namespace qw
