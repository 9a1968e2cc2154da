/*
 * Reads and writes the TV displays, slides, templates, images and the shop status in the backend,
 * for the signed-in user. Single requests are built as a repeatable call and awaited through one
 * timeout wrapper, while live lists hand their query and a change filter to remoteLiveList. Reads
 * that need a user give an empty result when nobody is signed in; writes that need one for their
 * row throw. An image file is removed after the row change that dropped it, and only when no other
 * slide or template is found using it; a failed clean-up is logged and does not undo the write.
 * The shop status is also copied to a local cache, which answers when the backend read fails.
 */
#include "features/tv/tv_repo.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/log.h"
#include "data/tables/cache_daos.h"
#include "features/records/remote_live_list.h"
#include "sync/backend_calls.h"

#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {

const QString kDisplays = QStringLiteral("tv_displays");
const QString kSlides = QStringLiteral("tv_slides");
const QString kTemplates = QStringLiteral("tv_slide_templates");
const QString kShopStatus = QStringLiteral("shop_status");
// A storage bucket, unlike the table names above. Objects lie in it as user id, slash, file name;
// uploadSlideImage writes that shape and ownTvImagePath insists on it.
const QString kBucket = QStringLiteral("tv-images");

using backendcall::JsonCall;

// The one shared instance lives in a function-local static, so it is set up on first use whatever
// the start-up order of other globals.
std::unique_ptr<TvRepo>& tvRepoSlot() {
    static std::unique_ptr<TvRepo> repo;
    return repo;
}

// Thrown by the writes that put the user id into their row. Reads return an empty result instead,
// and an image upload returns no URL.
class NotAuthenticated : public AppException {
public:
    NotAuthenticated() : AppException(QStringLiteral("Not authenticated")) {}
};

// One prepared query as a call supabaseCall may start twice (the builder is copied in).
JsonCall runQuery(QueryBuilder q) {
    return [q] { return q.execute(); };
}

// QString holds UTF-16 and the JSON strings need UTF-8, which toStdString produces.
std::string std_(const QString& s) { return s.toStdString(); }

// No value becomes an explicit JSON null, so the column is still named in the row that is sent.
Json nullable(const std::optional<QString>& s) { return s ? Json(std_(*s)) : Json(); }
Json nullable(const std::optional<double>& d) { return d ? Json(*d) : Json(); }

// An empty string comes back as a value, so callers that need a real URL test isEmpty themselves.
std::optional<QString> textAt(const Json& row, const char* key) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The rows of a list answer (a maybe-single answer of one object counts as one row).
std::vector<Json> rowsOf(const Json& answer) {
    // Null or a bare scalar leaves the list empty. Callers rely on this: an empty list means that
    // nothing matched.
    std::vector<Json> rows;
    if (answer.is_array())
        for (const Json& r : answer) rows.push_back(r);
    else if (answer.is_object())
        rows.push_back(answer);
    return rows;
}

// An exception from fromRow ends the whole conversion. A display or slide row falls back to
// defaults, but a template row without a text id or user_id makes the complete list fail.
template <class Model> std::vector<Model> modelsOf(const Json& answer) {
    std::vector<Model> out;
    for (const Json& row : rowsOf(answer)) out.push_back(Model::fromRow(row));
    return out;
}

// The user's rows of `table`, newest first.
QueryBuilder newestFirstOf(BackendClient* client, const QString& table, const QString& user) {
    QueryBuilder q = client->from(table);
    q.select().eq(QStringLiteral("user_id"), std_(user)).order(QStringLiteral("created_at"), false, false);
    return q;
}

}  // namespace

TvRepo& TvRepo::instance() {
    auto& slot = tvRepoSlot();
    if (!slot) slot = std::make_unique<TvRepo>();
    return *slot;
}

// Destroys the shared object, so references taken from instance() are dead afterwards. The member
// coroutines reach client() and callTimeout_ through the object even after a wait, so none may
// still be running on it.
void TvRepo::resetInstance() { tvRepoSlot().reset(); }

// Wraps the JSON requests here with the repo's timeout. The call must be one that can be started
// again from scratch, which is why queries come in through runQuery and not as a task already
// running.
QCoro::Task<Json> TvRepo::guarded(JsonCall call) const { return supabaseCall<Json>(std::move(call), callTimeout_); }

// Stamps both times with the same moment, replacing any the row already had, and gives back the
// row as the backend stored it. The table name and row are taken by value, so the coroutine owns
// them while it waits. The id is fixed before the query is built, so a second start sends the same
// id again.
QCoro::Task<Json> TvRepo::insertNew(QString table, Json row) const {
    const QString now = toUtcIso(Clock::nowUtc());
    row["created_at"] = std_(now);
    row["updated_at"] = std_(now);
    QueryBuilder q = client()->from(table);
    q.insert(row).select().single();
    QCoro::Task<Json> inserting = guarded(runQuery(q));
    co_return co_await std::move(inserting);
}

// ---- reads ----

QCoro::Task<std::vector<TvDisplay>> TvRepo::displays() const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::vector<TvDisplay>{};
    QCoro::Task<Json> call1 = guarded(runQuery(newestFirstOf(client(), kDisplays, *user)));
    co_return modelsOf<TvDisplay>(co_await std::move(call1));
}

QCoro::Task<std::vector<TvSlideTemplate>> TvRepo::templates() const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::vector<TvSlideTemplate>{};
    QCoro::Task<Json> call2 = guarded(runQuery(newestFirstOf(client(), kTemplates, *user)));
    co_return modelsOf<TvSlideTemplate>(co_await std::move(call2));
}

// Feeds the list from two descriptions of the same rows: the query reads them, and the text filter
// picks the changes to listen for. Both name the display id and have to be changed together, or
// the list would follow other rows than it shows.
ListStream<TvSlide> TvRepo::watchSlides(QString displayId) const {
    QueryBuilder q = client()->from(kSlides);
    q.select().eq(QStringLiteral("display_id"), std_(displayId)).order(QStringLiteral("sort_order"), false);
    RemoteLiveQuery live;
    live.client = client();
    live.table = kSlides;
    live.filter = QStringLiteral("display_id=eq.") + displayId;
    live.read = runQuery(q);
    // Ascending as the display shows them (a missing or non-integer order counts as 0).
    live.arrange = [](std::vector<Json>& rows) {
        // For a row that is not an object, the iterator is row.end() and the is_object test stops
        // the expression before it is used.
        const auto orderOf = [](const Json& row) {
            const auto it = row.is_object() ? row.find("sort_order") : row.end();
            return row.is_object() && it != row.end() && it->is_number_integer() ? it->get<qint64>() : qint64(0);
        };
        // Stable, as ties are to be expected: addSlide stores order 0 for new slides. With orders
        // 2, 0, 0, 1 the two zeros come first in the order they arrived, then 1 and 2.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Json& a, const Json& b) { return orderOf(a) < orderOf(b); });
    };
    return remoteLiveList(std::move(live)).map([](const Json& row) { return TvSlide::fromRow(row); });
}

ListStream<TvDisplay> TvRepo::displaysStream() const {
    const std::optional<QString> user = currentUserId();
    // Signed out, the list is empty and no query or change filter is set up.
    if (!user) return ListStream<TvDisplay>::just({});
    RemoteLiveQuery live;
    live.client = client();
    live.table = kDisplays;
    live.filter = QStringLiteral("user_id=eq.") + *user;
    live.read = runQuery(newestFirstOf(client(), kDisplays, *user));
    return remoteLiveList(std::move(live)).map([](const Json& row) { return TvDisplay::fromRow(row); });
}

// ---- slide writes ----

QCoro::Task<void> TvRepo::reorderSlides(QStringList slideIds) const {
    // An empty list sends no request. Otherwise the ids go out in one call in the order given, so
    // the new order does not depend on a series of single updates all succeeding.
    if (slideIds.isEmpty()) co_return;
    Json ids = Json::array();
    for (const QString& id : slideIds) ids.push_back(std_(id));
    QCoro::Task<Json> call3 =
        guarded(backendcall::rpc(client(), QStringLiteral("reorder_tv_slides"), Json{{"p_slide_ids", ids}}));
    co_await std::move(call3);
}

// Returns the slide as read back from the stored row, not from the input, so values set by the
// backend are included. Throws when nobody is signed in or the insert fails.
QCoro::Task<TvSlide> TvRepo::addSlide(NewSlide slide) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw NotAuthenticated();
    Json row = Json::object();
    row["id"] = std_(QUuid::createUuid().toString(QUuid::WithoutBraces));
    row["user_id"] = std_(*user);
    row["display_id"] = std_(slide.displayId);
    row["slide_type"] = std_(tvSlideTypeStored(slide.type));
    row["title"] = std_(slide.title);
    row["subtitle"] = std_(slide.subtitle);
    row["price"] = nullable(slide.price);
    row["image_url"] = nullable(slide.imageUrl);
    row["inventory_item_id"] = nullable(slide.inventoryItemId);
    row["sort_order"] = 0;
    row["duration_seconds"] = slide.durationSeconds;
    row["is_active"] = true;
    // Anything but an object is replaced by {}, the same shape TvSlide::fromRow falls back to.
    row["payload"] = slide.payload.is_object() ? slide.payload : Json::object();
    QCoro::Task<Json> call4 = insertNew(kSlides, std::move(row));
    const Json stored = co_await std::move(call4);
    co_return TvSlide::fromRow(stored);
}

// No value stands for a missing row, a null column and a non-text one alike; a failed request
// throws. The two callers catch that and go on without a clean-up.
QCoro::Task<std::optional<QString>> TvRepo::storedImageUrl(QString table, QString id) const {
    QueryBuilder q = client()->from(table);
    q.select(QStringLiteral("image_url")).eq(QStringLiteral("id"), std_(id)).maybeSingle();
    QCoro::Task<Json> call5 = guarded(runQuery(q));
    const Json row = co_await std::move(call5);
    co_return textAt(row, "image_url");
}

// The exclusions name the row or display being changed, so that its own use of the image does not
// keep the file alive. The caller passes a URL that the row no longer needs.
QCoro::Task<void> TvRepo::deleteIfUnshared(QString url, ShareExclusions skip) const {
    QCoro::Task<bool> step22 = isImageShared(url, skip);
    const bool shared = co_await std::move(step22);
    if (shared) co_return;
    QCoro::Task<void> step24 = deleteTvImage(url);
    co_await std::move(step24);
}

// Runs after the row change has gone through, so errors stop here and are logged: passing them on
// would report a finished save or delete as failed. The warning text is the log prefix and tells
// which operation it was.
QCoro::Task<void> TvRepo::removeUnusedImage(QString url, ShareExclusions skip, QString warning) const {
    try {
        QCoro::Task<void> removing = deleteIfUnshared(url, skip);
        co_await std::move(removing);
    } catch (...) {
        debugLog(warning + errorText(std::current_exception()));
    }
}

// Sends just the fields that are set. A new price or image wins over its clear flag, and without
// either the column is left out and stays as it is. When the image changes, the old URL is read
// first, then the row is updated, then the old file is considered for removal.
QCoro::Task<void> TvRepo::updateSlide(QString slideId, SlideChanges changes) const {
    Json patch = Json::object();
    if (changes.title) patch["title"] = std_(*changes.title);
    if (changes.subtitle) patch["subtitle"] = std_(*changes.subtitle);
    if (changes.durationSeconds) patch["duration_seconds"] = *changes.durationSeconds;
    if (changes.isActive) patch["is_active"] = *changes.isActive;
    if (changes.payload) patch["payload"] = *changes.payload;
    if (changes.price)
        patch["price"] = *changes.price;
    else if (changes.clearPrice)
        patch["price"] = nullptr;
    if (changes.imageUrl)
        patch["image_url"] = std_(*changes.imageUrl);
    else if (changes.clearImage)
        patch["image_url"] = nullptr;
    // Tested before updated_at is added, so a call without changes sends nothing and leaves the
    // time stamp alone.
    if (patch.empty()) co_return;

    std::optional<QString> stored;
    // The old URL can only be learned before the update overwrites it. If this read fails, the
    // update still goes on; stored stays empty and the old file is left in place.
    if (changes.imageUrl || changes.clearImage) {
        try {
            QCoro::Task<std::optional<QString>> step33 = storedImageUrl(kSlides, slideId);
            stored = co_await std::move(step33);
        } catch (...) {
            debugLog(QStringLiteral("[TvRepo] updateSlide pre-fetch warning: ") + errorText(std::current_exception()));
        }
    }
    patch["updated_at"] = std_(nowUtcIso());
    QCoro::Task<Json> call6 = guarded(backendcall::update(client(), kSlides, patch, QStringLiteral("id"), slideId));
    const Json updated = co_await std::move(call6);
    // Nothing matched: the slide was deleted meanwhile, and nothing was saved.
    if (rowsOf(updated).empty()) throw TvSlideGoneError(slideId);

    // Replacing a.png by b.png, or clearing the image, puts a.png up for removal. Saving a.png
    // over a.png does not, as the slide still shows that file.
    if (stored && !stored->isEmpty() && (!changes.imageUrl || *changes.imageUrl != *stored)) {
        ShareExclusions skip;
        skip.excludeSlideId = slideId;
        QCoro::Task<void> step30 =
            removeUnusedImage(*stored, skip, QStringLiteral("[TvRepo] updateSlide storage cleanup warning: "));
        co_await std::move(step30);
    }
}

// No value means that the backend answered and has no such slide. A failed request throws, so the
// two cases stay apart for the caller.
QCoro::Task<std::optional<TvSlide>> TvRepo::getSlide(QString slideId) const {
    QueryBuilder q = client()->from(kSlides);
    q.select().eq(QStringLiteral("id"), std_(slideId)).maybeSingle();
    QCoro::Task<Json> call40 = guarded(runQuery(q));
    const Json row = co_await std::move(call40);
    if (!row.is_object()) co_return std::nullopt;
    co_return TvSlide::fromRow(row);
}

// Returns the public URL, or no value when nobody is signed in or the upload fails. Upload errors
// are logged and not thrown, so the caller has to test the result before storing it in a slide.
QCoro::Task<std::optional<QString>> TvRepo::uploadSlideImage(QString fileName, QByteArray bytes,
                                                             QString contentType) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    // The user id is the first folder because ownTvImagePath later deletes only objects below it.
    // With user u1 and file a.png the object is u1/a.png. Since upsert is on, a second upload
    // under the same name replaces the first, and slides that already use that URL show the new
    // picture.
    const QString path = *user + QLatin1Char('/') + fileName;
    try {
        UploadOptions options;
        options.contentType = contentType;
        options.cacheControl = QStringLiteral("3600");
        options.upsert = true;
        QCoro::Task<QString> call41 =
            supabaseCall<QString>(backendcall::upload(client(), kBucket, path, bytes, options), callTimeout_);
        co_await std::move(call41);
        co_return client()->publicUrl(kBucket, path);
    } catch (...) {
        debugLog(QStringLiteral("[TvRepo] slide image upload error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// The name is trimmed, while title and subtitle are stored as given. The stored row must come back
// with text in id and user_id, as TvSlideTemplate::fromRow throws without them.
QCoro::Task<TvSlideTemplate> TvRepo::saveTemplate(NewTemplate saved) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw NotAuthenticated();
    Json row = Json::object();
    row["id"] = std_(QUuid::createUuid().toString(QUuid::WithoutBraces));
    row["user_id"] = std_(*user);
    row["name"] = std_(saved.name.trimmed());
    row["slide_type"] = std_(tvSlideTypeStored(saved.type));
    row["title"] = std_(saved.title);
    row["subtitle"] = std_(saved.subtitle);
    row["price"] = nullable(saved.price);
    row["image_url"] = nullable(saved.imageUrl);
    row["duration_seconds"] = saved.durationSeconds;
    row["payload"] = saved.payload.is_object() ? saved.payload : Json::object();
    QCoro::Task<Json> call42 = insertNew(kTemplates, std::move(row));
    const Json stored = co_await std::move(call42);
    co_return TvSlideTemplate::fromRow(stored);
}

// Shared by slides and templates. The URL is read first because it is gone with the row; if that
// read fails, the row is deleted anyway and the file stays. A failed delete throws before the
// image is touched.
QCoro::Task<void> TvRepo::deleteRowWithImage(QString table, QString id, ShareExclusions skip, QString warning) const {
    std::optional<QString> url;
    try {
        QCoro::Task<std::optional<QString>> step34 = storedImageUrl(table, id);
        url = co_await std::move(step34);
    } catch (...) {
        debugLog(warning + errorText(std::current_exception()));
    }
    // The row goes first: an image removed before a failed delete would leave the row
    // naming a missing object.
    QCoro::Task<Json> call7 = guarded(backendcall::remove(client(), table, QStringLiteral("id"), id));
    co_await std::move(call7);
    if (url && !url->isEmpty()) {
        QCoro::Task<void> step31 = removeUnusedImage(*url, skip, warning);
        co_await std::move(step31);
    }
}

QCoro::Task<void> TvRepo::deleteSlide(QString slideId) const {
    ShareExclusions skip;
    skip.excludeSlideId = slideId;
    QCoro::Task<void> deleting =
        deleteRowWithImage(kSlides, slideId, skip, QStringLiteral("[TvRepo] Storage cleanup warning: "));
    co_await std::move(deleting);
}

QCoro::Task<void> TvRepo::deleteTemplate(QString templateId) const {
    ShareExclusions skip;
    skip.excludeTemplateId = templateId;
    QCoro::Task<void> deleting = deleteRowWithImage(
        kTemplates, templateId, skip, QStringLiteral("[TvRepo] deleteTemplate storage cleanup warning: "));
    co_await std::move(deleting);
}

// ---- displays ----

QCoro::Task<void> TvRepo::updateDisplayLanguage(QString displayId, QString language) const {
    const Json patch{{"language", std_(language)}, {"updated_at", std_(nowUtcIso())}};
    QCoro::Task<Json> call9 = guarded(backendcall::update(client(), kDisplays, patch, QStringLiteral("id"), displayId));
    co_await std::move(call9);
}

// No value covers both a missing display and a theme that is not an object, so it does not prove
// that the display is gone.
QCoro::Task<std::optional<Json>> TvRepo::readTheme(QString displayId) const {
    QueryBuilder q = client()->from(kDisplays);
    q.select(QStringLiteral("theme")).eq(QStringLiteral("id"), std_(displayId)).maybeSingle();
    QCoro::Task<Json> call43 = guarded(runQuery(q));
    const Json row = co_await std::move(call43);
    if (!row.is_object() || !row.contains("theme") || !row["theme"].is_object()) co_return std::nullopt;
    co_return row["theme"];
}

// Replaces the whole theme column, so the caller passes the complete theme with the keys it wants
// to keep. Anything but an object is stored as {}.
QCoro::Task<void> TvRepo::updateTheme(QString displayId, Json theme) const {
    const Json patch{{"theme", theme.is_object() ? theme : Json::object()}, {"updated_at", std_(nowUtcIso())}};
    QCoro::Task<Json> call10 =
        guarded(backendcall::update(client(), kDisplays, patch, QStringLiteral("id"), displayId));
    co_await std::move(call10);
}

// Works in three steps: collect the logo and slide images, delete the display row, then remove the
// files. A failed delete throws with the files untouched. A failure while collecting does not stop
// the delete, it only cancels the clean-up.
QCoro::Task<void> TvRepo::deleteDisplay(QString displayId) const {
    const QString warning = QStringLiteral("[TvRepo] deleteDisplay storage cleanup warning: ");
    // What the display uses is read before its row goes; a failed read skips the clean-up.
    std::optional<QString> logo;
    QStringList slideImages;
    bool cleanUp = true;
    try {
        QueryBuilder themeQuery = client()->from(kDisplays);
        themeQuery.select(QStringLiteral("theme")).eq(QStringLiteral("id"), std_(displayId)).maybeSingle();
        QCoro::Task<Json> call11 = guarded(runQuery(themeQuery));
        const Json row = co_await std::move(call11);
        if (row.is_object() && row.contains("theme") && row["theme"].is_object()) {
            logo = textAt(row["theme"], "logo_url");
            if (logo && logo->isEmpty()) logo.reset();
        }
        QCoro::Task<Json> call12 = guarded(backendcall::selectWhere(client(), kSlides, QStringLiteral("image_url"),
                                                                    QStringLiteral("display_id"), displayId, 0));
        const Json slides = co_await std::move(call12);
        for (const Json& s : rowsOf(slides))
            if (std::optional<QString> url = textAt(s, "image_url"); url && !url->isEmpty()) slideImages << *url;
    } catch (...) {
        debugLog(warning + errorText(std::current_exception()));
        // One failed read drops both kinds of file, even a logo that was already found, since the
        // list of images may be incomplete.
        cleanUp = false;
    }
    QCoro::Task<Json> call13 = guarded(backendcall::remove(client(), kDisplays, QStringLiteral("id"), displayId));
    co_await std::move(call13);
    if (!cleanUp) co_return;
    // The logo belongs to this display alone.
    if (logo) {
        QCoro::Task<void> step25 = deleteTvImage(*logo);
        co_await std::move(step25);
    }
    // Two slides with the same picture need one check and one removal.
    slideImages.removeDuplicates();
    ShareExclusions skip;
    // Slides of this display do not count as users of an image, whether or not their rows are
    // already gone at this point. A slide on another display or a template still keeps the file.
    skip.excludeDisplayId = displayId;
    for (const QString& url : slideImages) {
        try {
            QCoro::Task<void> removing = deleteIfUnshared(url, skip);
            co_await std::move(removing);
        } catch (...) {
            debugLog(warning + errorText(std::current_exception()));
            // An exception ends the clean-up, and the remaining images stay. The display row is
            // already deleted, so the caller sees a success.
            co_return;
        }
    }
}

// ---- images ----

QCoro::Task<bool> TvRepo::isImageShared(QString imageUrl, ShareExclusions skip) const {
    // Looks for another user of exactly this URL text, first among the slides, then among the
    // templates. One hit is enough, hence the limit of 1 and the early return before the second
    // query. The templates know no display, so excludeDisplayId applies to the slides alone.
    if (imageUrl.isEmpty()) co_return false;
    try {
        QueryBuilder slides = client()->from(kSlides);
        slides.select(QStringLiteral("id")).eq(QStringLiteral("image_url"), std_(imageUrl));
        if (skip.excludeSlideId) slides.neq(QStringLiteral("id"), std_(*skip.excludeSlideId));
        if (skip.excludeDisplayId) slides.neq(QStringLiteral("display_id"), std_(*skip.excludeDisplayId));
        slides.limit(1);
        QCoro::Task<Json> call14 = guarded(runQuery(slides));
        const Json slideRows = co_await std::move(call14);
        if (!rowsOf(slideRows).empty()) co_return true;
        QueryBuilder templates = client()->from(kTemplates);
        templates.select(QStringLiteral("id")).eq(QStringLiteral("image_url"), std_(imageUrl));
        if (skip.excludeTemplateId) templates.neq(QStringLiteral("id"), std_(*skip.excludeTemplateId));
        templates.limit(1);
        QCoro::Task<Json> call15 = guarded(runQuery(templates));
        const Json templateRows = co_await std::move(call15);
        co_return !rowsOf(templateRows).empty();
    } catch (...) {
        debugLog(QStringLiteral("[TvRepo] paylaşım kontrolü düştü, görsel korunuyor: ") +
                 errorText(std::current_exception()));
    }
    // Reached only after a failed query. The answer is then "shared", as deleting on an unknown
    // answer could leave a slide naming a missing image.
    co_return true;
}

// Maps a public URL back to the object path in the bucket, or gives no value when it is not below
// the signed-in user's folder. Example: with the base path /p/tv-images and user u1,
// /p/tv-images/u1/a.png gives u1/a.png, while /p/tv-images/u2/a.png gives nothing.
std::optional<QString> TvRepo::ownTvImagePath(const QString& imageUrl) const {
    const std::optional<QString> user = currentUserId();
    if (!user || !client()) return std::nullopt;
    const QUrl url(imageUrl, QUrl::StrictMode);
    const QUrl base(client()->publicUrl(kBucket, QString()));
    // port() is -1 when the URL names none, so an address with its port written out does not match
    // a base without one. A mismatch just means that the file is not deleted.
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port())
        return std::nullopt;
    // Segments compared decoded: "tv%2Dimages" names the bucket as well.
    const QStringList basePath = base.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The leading slash makes an empty first segment, which mid(1) drops. Other empty segments are
    // kept on purpose, so that u1//a.png is seen and refused below.
    const QStringList path = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::KeepEmptyParts).mid(1);
    // At least two segments must follow the base: the user folder and a name. With a base of 2
    // segments, /p/tv-images/u1 has 3 and is refused, /p/tv-images/u1/a.png has 4 and goes on.
    if (path.size() <= basePath.size() + 1 || path.mid(0, basePath.size()) != basePath) return std::nullopt;
    const QStringList object = path.mid(basePath.size());
    if (object.front() != *user) return std::nullopt;
    for (const QString& segment : object)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return std::nullopt;
    return object.join(QLatin1Char('/'));
}

// Does nothing for a URL that ownTvImagePath does not accept, such as a picture hosted elsewhere.
// A failed removal is logged and not thrown, so callers cannot tell from the outcome whether the
// file is gone.
QCoro::Task<void> TvRepo::deleteTvImage(QString imageUrl) const {
    const std::optional<QString> path = ownTvImagePath(imageUrl);
    if (!path) co_return;
    try {
        QCoro::Task<Json> call16 = guarded(backendcall::removeObjects(client(), kBucket, QStringList{*path}));
        co_await std::move(call16);
    } catch (...) {
        debugLog(QStringLiteral("[TvRepo] slide image delete error: ") + errorText(std::current_exception()));
    }
}

// ---- pairing ----

QCoro::Task<QString> TvRepo::claimPairingCode(QString displayName, QString code) const {
    // Typed codes are normalised first: " ab12 " is sent as "AB12".
    const Json params{{"p_code", std_(code.toUpper().trimmed())}, {"p_display_name", std_(displayName)}};
    QCoro::Task<Json> call17 = guarded(backendcall::rpc(client(), QStringLiteral("tv_claim_pairing_code"), params));
    const Json answer = co_await std::move(call17);
    if (!answer.is_string()) throw std::runtime_error("tv_claim_pairing_code gave no text");
    co_return QString::fromStdString(answer.get<std::string>());
}

// ---- shop status ----

QCoro::Task<std::optional<ShopStatus>> TvRepo::getShopStatus() const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    try {
        QueryBuilder q = client()->from(kShopStatus);
        q.select().eq(QStringLiteral("user_id"), std_(*user)).maybeSingle();
        QCoro::Task<Json> call18 = guarded(runQuery(q));
        const Json row = co_await std::move(call18);
        if (!row.is_object()) co_return std::nullopt;
        ShopStatus status = shopStatusFromJson(row);
        QCoro::Task<void> step27 = writeShopStatusCache(status);
        co_await std::move(step27);
        co_return status;
    } catch (...) {
        debugLog(QStringLiteral("[TvRepo] getShopStatus remote failed, trying cache: ") +
                 errorText(std::current_exception()));
    }
    // Stands after the handler because C++ does not allow co_await inside a catch block. A
    // successful read has already returned by now.
    QCoro::Task<std::optional<ShopStatus>> step36 = readShopStatusCache(*user);
    co_return co_await std::move(step36);
}

// Writes the complete row, keyed by user, so the messages, hours and mode passed in replace the
// stored ones. To change nothing but the status, changeShopStatus is the call to use. The cache is
// written after the backend took the row; if that fails, the exception leaves the cached copy
// untouched.
QCoro::Task<void> TvRepo::saveShopStatus(bool autoMode, std::optional<BusinessHours> hours, QString closedMessage,
                                         QString emergencyPhone, QString returnMessage, ShopStatusType status) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw NotAuthenticated();
    const QString now = nowUtcIso();
    Json row = Json::object();
    row["user_id"] = std_(*user);
    row["status"] = std_(shopStatusStored(status));
    row["return_message"] = std_(returnMessage);
    row["closed_message"] = std_(closedMessage);
    row["emergency_phone"] = std_(emergencyPhone);
    row["business_hours"] = hours ? businessHoursToJson(*hours) : Json::object();
    row["auto_mode"] = autoMode;
    row["updated_at"] = std_(now);
    QCoro::Task<Json> call19 =
        guarded(backendcall::upsert(client(), kShopStatus, row, QStringLiteral("user_id"), false));
    co_await std::move(call19);

    ShopStatus local;
    // The backend's answer is not read here, so the user id stands in as the id of the cached
    // copy.
    local.id = *user;
    local.userId = *user;
    local.status = status;
    local.returnMessage = returnMessage;
    local.closedMessage = closedMessage;
    local.emergencyPhone = emergencyPhone;
    // Without hours the backend row gets {}, while the local record needs a real value and takes
    // emptyBusinessHours().
    local.businessHours = hours ? *hours : emptyBusinessHours();
    local.autoMode = autoMode;
    // Both stamps are the time of this save, the one the backend row was sent with.
    local.updatedAt = parseLocalDateTime(now).value_or(Clock::now());
    local.createdAt = local.updatedAt;
    QCoro::Task<void> step28 = writeShopStatusCache(local);
    co_await std::move(step28);
}

// Works in two steps, and both are needed. The first creates a row with empty fields if the user
// has none and leaves an existing one alone; the second sets the status on whichever row is there.
// With the first alone, an existing "open" row, say, would keep its old status.
QCoro::Task<void> TvRepo::changeShopStatus(ShopStatusType status) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw NotAuthenticated();
    // A row that exists keeps its messages and hours (made elsewhere, or not loaded here).
    Json fresh{{"user_id", std_(*user)}, {"status", std_(shopStatusStored(status))},
               {"return_message", ""},   {"closed_message", ""},
               {"emergency_phone", ""},  {"business_hours", Json::object()},
               {"auto_mode", false},     {"updated_at", std_(nowUtcIso())}};
    QueryBuilder insert = client()->from(kShopStatus);
    insert.upsert(fresh, QStringLiteral("user_id"), true);
    QCoro::Task<Json> call20 = guarded(runQuery(insert));
    co_await std::move(call20);
    const Json patch{{"status", std_(shopStatusStored(status))}, {"updated_at", std_(nowUtcIso())}};
    QCoro::Task<Json> call21 =
        guarded(backendcall::update(client(), kShopStatus, patch, QStringLiteral("user_id"), *user));
    const Json stored = co_await std::move(call21);
    const std::vector<Json> rows = rowsOf(stored);
    // The cache is filled from the updated row, so it also gets the messages and hours that this
    // call did not know. Without a returned row it is left as it was.
    if (!rows.empty()) {
        QCoro::Task<void> step29 = writeShopStatusCache(shopStatusFromJson(rows.front()));
        co_await std::move(step29);
    }
}

// Rebuilds a backend-shaped row from the cached columns and sends it through shopStatusFromJson,
// so cached and remote rows are read by the same rules. No cached row and a failed read both give
// no value; the failure is also logged.
QCoro::Task<std::optional<ShopStatus>> TvRepo::readShopStatusCache(QString userId) const {
    try {
        QCoro::Task<std::optional<ShopStatusCacheTableData>> read =
            database().dao<ShopStatusDao>().latestForUser(userId);
        const std::optional<ShopStatusCacheTableData> row = co_await std::move(read);
        if (!row) co_return std::nullopt;
        // Stays {} when the parse below throws, so damaged hours do not cost the rest of the
        // cached status.
        Json hours = Json::object();
        try {
            hours = Json::parse(row->businessHours.toStdString());
        } catch (...) {
            debugLog(QStringLiteral("[TvRepo] Corrupt business_hours JSON in cache, using defaults"));
        }
        Json map{{"id", std_(row->id)},
                 {"user_id", std_(row->userId)},
                 {"status", std_(row->status)},
                 {"return_message", std_(row->returnMessage)},
                 {"closed_message", std_(row->closedMessage)},
                 {"emergency_phone", std_(row->emergencyPhone)},
                 {"business_hours", hours},
                 {"auto_mode", row->autoMode},
                 {"created_at", nullable(row->createdAt)},
                 {"updated_at", nullable(row->updatedAt)}};
        co_return shopStatusFromJson(map);
    } catch (...) {
        debugLog(QStringLiteral("[TvRepo] shop_status cache read failed: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Errors are logged and kept here. Within getShopStatus this matters: a failing cache write must
// not send a good backend answer down the fallback path.
QCoro::Task<void> TvRepo::writeShopStatusCache(ShopStatus status) const {
    try {
        ShopStatusCacheTableCompanion row;
        row.id = status.id;
        row.userId = status.userId;
        row.status = shopStatusStored(status.status);
        row.returnMessage = status.returnMessage;
        row.closedMessage = status.closedMessage;
        row.emergencyPhone = status.emergencyPhone;
        // The hours are kept as JSON text in one column; readShopStatusCache parses the same text
        // back.
        row.businessHours = QString::fromStdString(businessHoursToJson(status.businessHours).dump());
        row.autoMode = status.autoMode;
        row.createdAt = toUtcIso(status.createdAt);
        row.updatedAt = toUtcIso(status.updatedAt);
        QCoro::Task<qint64> write = database().dao<ShopStatusDao>().replaceForUser(std::move(row));
        co_await std::move(write);
    } catch (...) {
        debugLog(QStringLiteral("[TvRepo] shop_status cache write failed: ") + errorText(std::current_exception()));
    }
}

// Hands out the raw rows, unlike the slide and display streams, so the conversion to a ShopStatus
// is left to the listener. This stream does not write the cache.
ListStream<Json> TvRepo::shopStatusStream() const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<Json>::just({});
    QueryBuilder q = client()->from(kShopStatus);
    q.select().eq(QStringLiteral("user_id"), std_(*user));
    RemoteLiveQuery live;
    live.client = client();
    live.table = kShopStatus;
    live.filter = QStringLiteral("user_id=eq.") + *user;
    live.read = runQuery(q);
    return remoteLiveList(std::move(live));
}

// ---- currency ----

Json tvThemeCurrencyFields(const InvoiceSettings& settings) {
    Json fields = Json::object();
    fields["currency_symbol"] = std_(settings.currencySymbol);
    fields["currency_position"] = std_(settings.currencyPosition);
    fields["decimal_separator"] = std_(settings.decimalSeparator);
    fields["thousands_separator"] = std_(settings.thousandsSeparator);
    fields["decimal_places"] = settings.decimalPlaces;
    return fields;
}

// Brings the currency fields in each display's theme in line with the invoice settings, one
// display after the other. Displays that already match cost no request, and a failure is logged so
// that the remaining ones still get their turn.
QCoro::Task<void> syncTvCurrency(std::vector<TvDisplay> displays, InvoiceSettings settings,
                                 std::optional<TvRepo> repo) {
    // A copy held by the coroutine, so resetting the shared instance during a wait does not pull
    // the object away.
    const TvRepo r = repo ? *repo : TvRepo::instance();
    const Json fields = tvThemeCurrencyFields(settings);
    for (const TvDisplay& display : displays) {
        bool same = true;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const auto current = display.theme.find(it.key());
            // A missing key counts as different, so a theme without currency fields gets them on
            // the first run.
            if (current == display.theme.end() || *current != it.value()) same = false;
        }
        if (same) continue;
        // updateTheme replaces the whole column, so the copy starts from the display's theme and
        // other keys survive. With {"logo_url": "x", "currency_symbol": "$"} and a new symbol "€",
        // the logo stays and only the currency keys change.
        Json theme = display.theme.is_object() ? display.theme : Json::object();
        for (auto it = fields.begin(); it != fields.end(); ++it) theme[it.key()] = it.value();
        try {
            QCoro::Task<void> step37 = r.updateTheme(display.id, theme);
            co_await std::move(step37);
        } catch (...) {
            debugLog(QStringLiteral("[TvRepository] para ayarı eşitlenemedi (") + display.id + QStringLiteral("): ") +
                     errorText(std::current_exception()));
        }
    }
}

}  // namespace qw
