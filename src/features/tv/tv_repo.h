#pragma once
// The TV repository: displays, slides and slide templates, which live on the
// backend only, the images of the "tv-images" bucket they use, pairing a TV by
// its code, and the shop status with its local fallback copy. Every request
// runs under supabaseCall's time-out, so no screen waits for ever.
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "features/records/feature_repo.h"
#include "features/tv/shop_status.h"
#include "features/tv/tv_records.h"

#include <QCoroTask>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

struct InvoiceSettings;

class TvRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static TvRepo& instance();
    static void resetInstance();
    // The bound of each request; none: the one supabaseCall chooses by the connection's state.
    void setCallTimeout(std::optional<std::chrono::milliseconds> bound) { callTimeout_ = bound; }

    // The signed-in user's displays (templates), newest first; none signed in: empty, no request.
    QCoro::Task<std::vector<TvDisplay>> displays() const;
    QCoro::Task<std::vector<TvSlideTemplate>> templates() const;
    // The display's slides by sort order, as a whole list at start and after each change.
    ListStream<TvSlide> watchSlides(QString displayId) const;
    // The user's displays newest first, live; nobody signed in: one empty list.
    ListStream<TvDisplay> displaysStream() const;

    // The slides in the order the display is to show them; an empty list sends nothing.
    QCoro::Task<void> reorderSlides(QStringList slideIds) const;

    struct NewSlide : TvSlideContent {
        QString displayId;
        std::optional<QString> inventoryItemId;
    };
    // Inserts the slide at sort order 0 and gives back the stored row. Nobody signed in: "Not authenticated".
    QCoro::Task<TvSlide> addSlide(NewSlide slide) const;

    struct SlideChanges {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        std::optional<double> price;
        bool clearPrice = false;
        std::optional<QString> imageUrl;
        bool clearImage = false;
        std::optional<qint64> durationSeconds;
        std::optional<bool> isActive;
        std::optional<Json> payload;
    };
    // No change: no request. A replaced or cleared image leaves storage after the row
    // changed, unless another slide or a template still uses it. An update that matched
    // no row (the slide was deleted) throws TvSlideGoneError.
    QCoro::Task<void> updateSlide(QString slideId, SlideChanges changes) const;
    // The stored row, or none when there is no such slide.
    QCoro::Task<std::optional<TvSlide>> getSlide(QString slideId) const;
    // Stores the bytes at "<user id>/<fileName>" in "tv-images" (cache 3600 s, replacing an
    // object of that name) and gives the public URL; none when nobody is signed in or the
    // upload failed (logged).
    QCoro::Task<std::optional<QString>> uploadSlideImage(QString fileName, QByteArray bytes, QString contentType) const;
    struct NewTemplate : TvSlideContent {
        QString name;
    };
    // Inserts the template and gives back the stored row. Nobody signed in: "Not authenticated".
    QCoro::Task<TvSlideTemplate> saveTemplate(NewTemplate saved) const;
    // The display's theme when it is a JSON object; none for no row or another value.
    QCoro::Task<std::optional<Json>> readTheme(QString displayId) const;
    // The row goes first; its image after, unless something else uses it.
    QCoro::Task<void> deleteSlide(QString slideId) const;
    QCoro::Task<void> deleteTemplate(QString templateId) const;
    QCoro::Task<void> updateDisplayLanguage(QString displayId, QString language) const;
    QCoro::Task<void> updateTheme(QString displayId, Json theme) const;
    // The display row first; then its logo and the slide images nothing else uses.
    QCoro::Task<void> deleteDisplay(QString displayId) const;

    struct ShareExclusions {
        std::optional<QString> excludeSlideId;
        std::optional<QString> excludeTemplateId;
        std::optional<QString> excludeDisplayId;
    };
    // Whether a slide or template other than the excluded ones uses the URL. A failed
    // check answers true: the image stays.
    QCoro::Task<bool> isImageShared(QString imageUrl, ShareExclusions skip = {}) const;
    // Removes the object only when the URL is this backend's public "tv-images" URL of an
    // object under the signed-in user's folder; any other URL removes nothing. Never throws.
    QCoro::Task<void> deleteTvImage(QString imageUrl) const;
    // The "tv-images" object a URL names for this user, or none (what deleteTvImage removes).
    std::optional<QString> ownTvImagePath(const QString& imageUrl) const;

    // Binds the TV showing `code` to the account as a new display; gives the display's id.
    QCoro::Task<QString> claimPairingCode(QString displayName, QString code) const;

    // The user's backend row, or the cached copy when the backend cannot be read; none
    // when nobody is signed in or the backend has no row.
    QCoro::Task<std::optional<ShopStatus>> getShopStatus() const;
    // Upserts the whole row (on user_id), then the cache. Nobody signed in: "Not authenticated".
    QCoro::Task<void> saveShopStatus(bool autoMode, std::optional<BusinessHours> hours, QString closedMessage,
                                     QString emergencyPhone, QString returnMessage, ShopStatusType status) const;
    // Sets only the status (and updated_at) of the user's row; a missing row is made
    // with empty messages, automatic mode off and no hours first.
    QCoro::Task<void> changeShopStatus(ShopStatusType status) const;
    QCoro::Task<std::optional<ShopStatus>> readShopStatusCache(QString userId) const;
    QCoro::Task<void> writeShopStatusCache(ShopStatus status) const;
    // The user's shop_status rows, live; nobody signed in: one empty list.
    ListStream<Json> shopStatusStream() const;

private:
    // Every request runs here, under supabaseCall with the repository's bound.
    QCoro::Task<Json> guarded(std::function<QCoro::Task<Json>()> call) const;
    // Inserts the row with both times set to now and gives back the stored row.
    QCoro::Task<Json> insertNew(QString table, Json row) const;
    QCoro::Task<std::optional<QString>> storedImageUrl(QString table, QString id) const;
    // Removes the image from storage unless something else shows it; errors reach the caller.
    QCoro::Task<void> deleteIfUnshared(QString url, ShareExclusions skip) const;
    QCoro::Task<void> removeUnusedImage(QString url, ShareExclusions skip, QString warning) const;
    // Deletes the row of `table`, then its image unless something else shows it (`skip` names the
    // row); a failure to read or remove the image is logged after `warning`.
    QCoro::Task<void> deleteRowWithImage(QString table, QString id, ShareExclusions skip, QString warning) const;

    std::optional<std::chrono::milliseconds> callTimeout_;
};

// The five currency keys of a display theme from the business settings.
Json tvThemeCurrencyFields(const InvoiceSettings& settings);
// Writes each display's theme whose currency keys differ from the settings, one after
// another; a failed write is logged and the next display still synced. Never throws.
// The repository is copied: the sync may outlive the screen that started it.
QCoro::Task<void> syncTvCurrency(std::vector<TvDisplay> displays, InvoiceSettings settings,
                                 std::optional<TvRepo> repo = std::nullopt);

}  // namespace qw
