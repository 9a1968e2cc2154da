/*
 * Collects attachment URLs from a fixed set of tables and primes the local cache with those that
 * have no local copy. run() is the entry: it gets the URL list from collectUrls(), sorts out what
 * is local or marked gone, then hands the rest to primeAll() in small batches, checking the
 * connection before each one. The executor, cache and online check come from the constructor or,
 * where left null, from process-wide objects. Errors are logged instead of being passed to the
 * caller, and running_ keeps two runs of one object from overlapping.
 */
#include "platform/attachment_prefetch.h"

#include "backend/connectivity_monitor.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "data/app_database.h"
#include "platform/local_attachment_cache.h"

#include <QSet>
#include <vector>

namespace qw {

namespace {
AttachmentPrefetch* g_prefetch = nullptr;

// Columns in `single` hold one URL as plain text; columns in `lists` hold a JSON array of URLs as
// text. The reader relies on this split to decide how a cell is decoded.
struct AttachmentColumns {
    const char* table;
    QStringList single;
    QStringList lists;
};

const std::vector<AttachmentColumns>& attachmentColumns() {
    static const std::vector<AttachmentColumns> cols = {
        {"inventory", {QStringLiteral("image_url")}, {}},
        {"vehicles", {QStringLiteral("image_url")}, {QStringLiteral("images"), QStringLiteral("pdfs")}},
        {"jobs", {}, {QStringLiteral("images"), QStringLiteral("pdfs")}},
        {"properties", {}, {QStringLiteral("images"), QStringLiteral("pdfs")}},
        {"expenses", {}, {QStringLiteral("image_urls"), QStringLiteral("pdf_urls")}},
        {"vault", {}, {QStringLiteral("image_urls"), QStringLiteral("pdf_urls")}},
    };
    return cols;
}

// Waits for every task of a batch started together.
QCoro::Task<void> primeAll(LocalAttachmentCache& cache, QStringList urls) {
    std::vector<QCoro::Task<void>> tasks;
    tasks.reserve(size_t(urls.size()));
    // A QCoro task begins running when it is created, so this loop starts the whole batch and the
    // next one only collects the ends.
    for (const QString& u : urls) tasks.push_back(cache.prime(u, false));
    for (auto& t : tasks) co_await std::move(t);
}
}  // namespace

AttachmentPrefetch& AttachmentPrefetch::instance() {
    static AttachmentPrefetch prefetch;
    return g_prefetch ? *g_prefetch : prefetch;
}

void AttachmentPrefetch::setInstance(AttachmentPrefetch* prefetch) { g_prefetch = prefetch; }

AttachmentPrefetch::AttachmentPrefetch(SqlExecutor* db, LocalAttachmentCache* cache, std::function<bool()> online)
    : db_(db), cache_(cache), online_(std::move(online)) {}

// The fallback is looked up on each call, not in the constructor, so building the object does not
// touch the process-wide database.
SqlExecutor& AttachmentPrefetch::db() { return db_ ? *db_ : static_cast<SqlExecutor&>(AppDatabase::instance()); }
LocalAttachmentCache& AttachmentPrefetch::cache() { return cache_ ? *cache_ : LocalAttachmentCache::instance(); }
bool AttachmentPrefetch::isOnline() const { return online_ ? online_() : ConnectivityMonitor::instance().isOnline(); }

QCoro::Task<QStringList> AttachmentPrefetch::collectUrls(QString userId) {
    QStringList urls;
    QSet<QString> seen;
    // Keeps first-seen order in the list while the set answers the duplicate check. The prefix
    // test also admits https, and drops empty text and local paths.
    auto add = [&](const QString& u) {
        if (!u.startsWith(QLatin1String("http")) || seen.contains(u)) return;
        seen.insert(u);
        urls << u;
    };
    // Singles are selected ahead of lists, so the vehicles row reads "SELECT image_url, images,
    // pdfs FROM vehicles" plus the filter on the user and on live rows.
    for (const AttachmentColumns& c : attachmentColumns()) {
        const QString table = QString::fromLatin1(c.table);
        // Table and column names come from the fixed list above only.
        const QString sql = QStringLiteral("SELECT ") + (c.single + c.lists).join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM ") + table +
                            QStringLiteral(" WHERE user_id = ? AND deleted_at IS NULL");
        QString error;
        // The try sits inside the loop so that a failing table is logged and skipped while the
        // remaining tables are still read.
        try {
            auto selecting = db().select(sql, {SqlValue(userId)});
            const SqlResult rows = co_await std::move(selecting);
            for (int r = 0; r < rows.rowCount(); ++r) {
                // One column index runs through both inner loops. It must follow the SELECT order:
                // for vehicles, 0 is image_url, 1 is images and 2 is pdfs.
                int col = 0;
                for (qsizetype i = 0; i < c.single.size(); ++i, ++col) {
                    const SqlValue& v = rows.at(r, col);
                    if (v.isText()) add(v.toText());
                }
                for (qsizetype i = 0; i < c.lists.size(); ++i, ++col) {
                    const SqlValue& v = rows.at(r, col);
                    if (!v.isText()) continue;
                    // With exceptions turned off, malformed JSON gives a discarded value, which
                    // fails the is_array() test and skips just this cell.
                    const Json list = Json::parse(v.toText().toStdString(), nullptr, false);
                    if (!list.is_array()) continue;
                    for (const Json& item : list)
                        if (item.is_string()) add(QString::fromStdString(item.get<std::string>()));
                }
            }
        } catch (const std::exception& e) {
            error = errorText(e);
        }
        if (!error.isEmpty())
            debugLog(QStringLiteral("[AttachmentPrefetch] skipped ") + table + QStringLiteral(": ") + error);
    }
    co_return urls;
}

QCoro::Task<void> AttachmentPrefetch::run(QString userId) {
    // A call during a run returns at once and is not queued.
    if (running_ || !isOnline()) co_return;
    running_ = true;
    QString error;
    try {
        auto collecting = collectUrls(userId);
        const QStringList urls = co_await std::move(collecting);
        if (!urls.isEmpty()) {
            LocalAttachmentCache& c = cache();
            QStringList missing;
            int gone = 0;
            for (const QString& u : urls) {
                // The local copy is tested first, so a URL that is marked gone but still held
                // locally counts as local.
                if (c.hasLocalCopy(u)) continue;
                if (c.isMarkedGone(u))
                    ++gone;
                else
                    missing << u;
            }
            if (missing.isEmpty()) {
                QString line = QStringLiteral("[AttachmentPrefetch] all %1 attachments local").arg(urls.size());
                if (gone > 0) line += QStringLiteral(" (%1 gone on server)").arg(gone);
                debugLog(line);
            } else {
                debugLog(QStringLiteral("[AttachmentPrefetch] %1/%2 attachments missing — downloading in background")
                             .arg(missing.size())
                             .arg(urls.size()));
                int done = 0;
                bool paused = false;
                // Seven missing files give batches at 0, 3 and 6 with sizes 3, 3 and 1, since
                // mid() stops at the end of the list.
                for (qsizetype i = 0; i < missing.size(); i += kBatch) {
                    if (!isOnline()) {
                        debugLog(QStringLiteral(
                                     "[AttachmentPrefetch] connection changed — pausing at %1/%2 (resumes next sync)")
                                     .arg(done)
                                     .arg(missing.size()));
                        paused = true;
                        break;
                    }
                    const QStringList batch = missing.mid(i, kBatch);
                    auto priming = primeAll(c, batch);
                    co_await std::move(priming);
                    done += int(batch.size());
                }
                if (!paused) debugLog(QStringLiteral("[AttachmentPrefetch] finished — %1 files mirrored").arg(done));
            }
        }
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!error.isEmpty()) debugLog(QStringLiteral("[AttachmentPrefetch] error (non-critical): ") + error);
    // Reached after a normal end and after a caught error alike, so a failed run does not block
    // the next.
    running_ = false;
}

}  // namespace qw
