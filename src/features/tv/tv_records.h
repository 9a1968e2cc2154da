#pragma once
// The rows of the TV tables as records: displays, slides and slide templates,
// read from backend rows with the defaults a missing or mistyped column gets.
#include "core/enums.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/timestamps.h"

#include <QString>
#include <optional>

namespace qw {

// The word a slide kind is stored as ("status_message", ...).
QString tvSlideTypeStored(TvSlideType type);
// Exact match of a stored word; anything else, or none, is a product slide.
TvSlideType tvSlideTypeFromStored(const std::optional<QString>& word);

struct TvDisplay {
    QString id;
    QString code;
    QString name;
    QString language = QStringLiteral("en");
    bool isActive = true;
    Json theme = Json::object();

    static TvDisplay fromRow(const Json& row);
};

struct TvSlide {
    QString id;
    QString userId;
    QString displayId;
    TvSlideType type = TvSlideType::product;
    QString title;
    QString subtitle;
    std::optional<double> price;
    std::optional<QString> imageUrl;
    std::optional<QString> inventoryItemId;
    qint64 sortOrder = 0;
    qint64 durationSeconds = 8;
    bool isActive = true;
    Json payload = Json::object();
    Instant createdAt;
    Instant updatedAt;

    static TvSlide fromRow(const Json& row);
    // Every column in table order, the two times as UTC ISO text: what an edit is compared with.
    Json toRow() const;
};

// What a slide shows, as a new slide and a template carry it.
struct TvSlideContent {
    TvSlideType type = TvSlideType::product;
    QString title;
    QString subtitle;
    std::optional<double> price;
    std::optional<QString> imageUrl;
    qint64 durationSeconds = 8;
    Json payload = Json::object();
};

struct TvSlideTemplate : TvSlideContent {
    QString id;
    QString name;

    // Throws TvRowTypeError when `id` or `user_id` is not text.
    static TvSlideTemplate fromRow(const Json& row);
};

// A row whose key column is not of its type.
class TvRowTypeError : public AppException {
public:
    explicit TvRowTypeError(const QString& column)
        : AppException(QStringLiteral("type error: column ") + column + QStringLiteral(" is not text")) {}
};

// An edit of a slide whose row is gone.
class TvSlideGoneError : public AppException {
public:
    explicit TvSlideGoneError(const QString& slideId)
        : AppException(QStringLiteral("slide ") + slideId + QStringLiteral(" no longer exists")) {}
};

}  // namespace qw
