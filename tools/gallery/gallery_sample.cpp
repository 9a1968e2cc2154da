/*
 * Gives a page a signed-in client and a local database with sample rows. The constructor makes the
 * database in the temporary folder, then the client and its session, and runs the fill last. The
 * database lent out through deps() lives only as long as the object.
 */
#include "gallery_sample.h"

#include "backend/session_store.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

namespace qw::gallery {

SampleDatabase::SampleDatabase(const std::function<void(SqlConnection&)>& fill) {
    db_ = std::make_unique<AppDatabase>(AppDatabaseOptions{dir_.path()});
    client_ = new BackendClient(BackendConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("-")},
                                std::make_shared<MemorySessionStore>());
    AuthSession session;
    session.accessToken = QStringLiteral("gallery");
    // One day ahead, so the session does not run out during a gallery run.
    session.expiresAt = QDateTime::currentSecsSinceEpoch() + 86400;
    session.user.id = userId();
    client_->setSession(session);
    if (fill) db_->runBlocking(fill);
}

FeatureRepo::Deps SampleDatabase::deps() const {
    FeatureRepo::Deps d;
    d.client = client_;
    d.database = db_.get();
    return d;
}

QString SampleDatabase::utc(int days) {
    return QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODateWithMs);
}

void settleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace qw::gallery
