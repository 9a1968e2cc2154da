/*
 * Turns backend JSON rows of the TV tables into records, and a slide back into a row. Columns go
 * through small typed readers that check the JSON type first and fall back to a default, so a
 * null, missing or mistyped value does not stop the read. Slide kinds pass through one word table
 * in both directions. Templates are the stricter case: a row whose id or user_id is not text is
 * refused, while a display or slide gets an empty string there.
 */
#include "features/tv/tv_records.h"

#include <array>

namespace qw {

namespace {

// Searched from the top in both directions, so a kind or a word should appear just once. A kind
// left out of the table would be stored as "product" and come back as a product slide.
constexpr std::array<std::pair<TvSlideType, const char*>, 9> kStoredWords{{
    {TvSlideType::product, "product"},
    {TvSlideType::campaign, "campaign"},
    {TvSlideType::service, "service"},
    {TvSlideType::qr, "qr"},
    {TvSlideType::statusMessage, "status_message"},
    {TvSlideType::jobExample, "job_example"},
    {TvSlideType::customMessage, "custom_message"},
    {TvSlideType::productGrid, "product_grid"},
    {TvSlideType::vibe, "vibe"},
}};

// Gives no value for a row that is not an object, a missing key, null or a number. An empty string
// is a value: it comes back as text, and textOr does not replace it with its fallback.
std::optional<QString> textOf(const Json& row, const char* key) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString textOr(const Json& row, const char* key, const QString& fallback = {}) {
    return textOf(row, key).value_or(fallback);
}

// Accepts JSON true and false alone: 1 or "true" gives the fallback.
bool boolOr(const Json& row, const char* key, bool fallback) {
    if (!row.is_object()) return fallback;
    const auto it = row.find(key);
    return it != row.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Only an integer counts: 7.5 is not one.
qint64 integerOr(const Json& row, const char* key, qint64 fallback) {
    if (!row.is_object()) return fallback;
    const auto it = row.find(key);
    return it != row.end() && it->is_number_integer() ? it->get<qint64>() : fallback;
}

// Integers and fractions both count, so 12 and 12.5 are read as numbers, but the text "12.5" gives
// no value.
std::optional<double> numberOf(const Json& row, const char* key) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

Json objectOf(const Json& row, const char* key) {
    if (!row.is_object()) return Json::object();
    const auto it = row.find(key);
    return it != row.end() && it->is_object() ? *it : Json::object();
}

// A time that is missing, empty or unparsable becomes the current moment, so reading such a row
// twice can give two different times.
Instant instantOr(const Json& row, const char* key) {
    const std::optional<QString> text = textOf(row, key);
    if (text && !text->isEmpty())
        if (std::optional<Instant> parsed = parseLocalDateTime(*text)) return *parsed;
    return Clock::now();
}

}  // namespace

QString tvSlideTypeStored(TvSlideType type) {
    for (const auto& [member, word] : kStoredWords)
        if (member == type) return QString::fromLatin1(word);
    return QStringLiteral("product");
}

TvSlideType tvSlideTypeFromStored(const std::optional<QString>& word) {
    if (!word) return TvSlideType::product;
    for (const auto& [member, stored] : kStoredWords)
        if (*word == QLatin1String(stored)) return member;
    return TvSlideType::product;
}

TvDisplay TvDisplay::fromRow(const Json& row) {
    TvDisplay d;
    d.id = textOr(row, "id");
    d.code = textOr(row, "code");
    d.name = textOr(row, "name");
    d.language = textOr(row, "language", QStringLiteral("en"));
    d.isActive = boolOr(row, "is_active", true);
    d.theme = objectOf(row, "theme");
    return d;
}

TvSlide TvSlide::fromRow(const Json& row) {
    TvSlide s;
    s.id = textOr(row, "id");
    s.userId = textOr(row, "user_id");
    s.displayId = textOr(row, "display_id");
    s.type = tvSlideTypeFromStored(textOf(row, "slide_type"));
    s.title = textOr(row, "title");
    s.subtitle = textOr(row, "subtitle");
    s.price = numberOf(row, "price");
    s.imageUrl = textOf(row, "image_url");
    s.inventoryItemId = textOf(row, "inventory_item_id");
    s.sortOrder = integerOr(row, "sort_order", 0);
    // A stored 7.5 gives 8 here, as it is not an integer, while a template reads it as 7.
    s.durationSeconds = integerOr(row, "duration_seconds", 8);
    s.isActive = boolOr(row, "is_active", true);
    s.payload = objectOf(row, "payload");
    s.createdAt = instantOr(row, "created_at");
    s.updatedAt = instantOr(row, "updated_at");
    return s;
}

// Built from the record, so defaults filled in by fromRow show up as real values: a slide read
// with an unknown slide_type comes out as "product", one without a duration as 8. Empty optionals
// become JSON null instead of being left out, which keeps the set of keys the same for any two
// slides.
Json TvSlide::toRow() const {
    const auto text = [](const QString& s) { return Json(s.toStdString()); };
    const auto optionalText = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(); };
    Json row = Json::object();
    row["id"] = text(id);
    row["user_id"] = text(userId);
    row["display_id"] = text(displayId);
    row["slide_type"] = text(tvSlideTypeStored(type));
    row["title"] = text(title);
    row["subtitle"] = text(subtitle);
    row["price"] = price ? Json(*price) : Json();
    row["image_url"] = optionalText(imageUrl);
    row["inventory_item_id"] = optionalText(inventoryItemId);
    row["sort_order"] = sortOrder;
    row["duration_seconds"] = durationSeconds;
    row["is_active"] = isActive;
    row["payload"] = payload;
    row["created_at"] = text(toUtcIso(createdAt));
    row["updated_at"] = text(toUtcIso(updatedAt));
    return row;
}

TvSlideTemplate TvSlideTemplate::fromRow(const Json& row) {
    const std::optional<QString> id = textOf(row, "id");
    if (!id) throw TvRowTypeError(QStringLiteral("id"));
    // Checked but not kept, as the template record has no field for the user.
    if (!textOf(row, "user_id")) throw TvRowTypeError(QStringLiteral("user_id"));
    TvSlideTemplate t;
    t.id = *id;
    t.name = textOr(row, "name");
    t.type = tvSlideTypeFromStored(textOf(row, "slide_type"));
    t.title = textOr(row, "title");
    t.subtitle = textOr(row, "subtitle");
    t.price = numberOf(row, "price");
    t.imageUrl = textOf(row, "image_url");
    // Any number, its fraction dropped.
    if (const std::optional<double> d = numberOf(row, "duration_seconds")) t.durationSeconds = qint64(*d);
    t.payload = objectOf(row, "payload");
    return t;
}

}  // namespace qw
