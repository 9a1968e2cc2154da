// The clients list pieces over a small local database of their own: the
// count card, the form-links summary card, the linked-client chip of a live
// and of a deleted client, and the no-results view of a search.
#include "gallery_shots.h"

#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "data/app_database.h"
#include "features/clients/client_list.h"
#include "features/clients/client_repo.h"
#include "features/clients/form_links.h"

#include <QDateTime>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// A signed-in user (no server is ever asked) and a database in a temporary folder.
struct SampleData {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<BackendClient> client;

    SampleData() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        client =
            std::make_unique<BackendClient>(BackendConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("-")},
                                            std::make_shared<MemorySessionStore>());
        AuthSession session;
        session.accessToken = QStringLiteral("gallery");
        session.expiresAt = QDateTime::currentSecsSinceEpoch() + 86400;
        session.user.id = QStringLiteral("gallery-user");
        client->setSession(session);
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        const QString soon = QDateTime::currentDateTimeUtc().addDays(7).toString(Qt::ISODateWithMs);
        const QString past = QDateTime::currentDateTimeUtc().addDays(-3).toString(Qt::ISODateWithMs);
        db->runBlocking([&](SqlConnection& c) {
            const QString user = QStringLiteral("gallery-user");
            const char* names[] = {"Ann Lee", "Jürgen Groß", "Çağrı Öztürk", "Élodie Dupont", "Bob Stone"};
            for (int i = 0; i < 5; ++i)
                c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, created_at) VALUES (?, ?, ?, ?)"),
                          {QStringLiteral("c%1").arg(i), user, QString::fromUtf8(names[i]), now});
            c.execute(QStringLiteral(
                          "INSERT INTO clients (id, user_id, name, created_at, deleted_at) VALUES (?, ?, ?, ?, ?)"),
                      {QStringLiteral("gone"), user, QStringLiteral("Old client"), now, now});
            const QString link =
                QStringLiteral("INSERT INTO form_links (id, user_id, code, expires_at, is_used, client_id, created_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)");
            c.execute(link, {QStringLiteral("l1"), user, QStringLiteral("A1"), soon, false, QStringLiteral("c0"), now});
            c.execute(link, {QStringLiteral("l2"), user, QStringLiteral("B2"), soon, true, QStringLiteral("c1"), now});
            c.execute(link, {QStringLiteral("l3"), user, QStringLiteral("C3"), past, false, SqlValue(), now});
            c.execute(QStringLiteral("INSERT INTO form_submissions (id, form_link_id, user_id, is_processed) "
                                     "VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("s1"), QStringLiteral("l1"), user, false});
        });
    }

    FeatureRepo::Deps deps() const {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }
};

SampleData& sample() {
    static SampleData data;
    return data;
}

// The live pieces load from the worker and the count card grows in: let both finish.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

FormLinkRow linkTo(const char* clientId) {
    FormLinkRow row;
    row.id = QStringLiteral("sample");
    row.clientId = QString::fromLatin1(clientId);
    return row;
}

static gallery::GalleryShotRegistration pieces(QStringLiteral("client-list-pieces"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 520));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(12);
    auto cell = [&](QWidget* piece, const QString& label, int row, int col) {
        auto* v = new QVBoxLayout;
        v->setSpacing(8);
        v->addWidget(piece);
        v->addWidget(caption(label, w));
        v->addStretch(1);
        grid->addLayout(v, row, col);
    };
    static const ClientRepo repo(sample().deps());
    auto* provider = new ClientCountProvider(repo, w);
    provider->setQuery(ClientListQuery{});
    cell(new ClientCountChip(provider, w), QStringLiteral("count card (five live clients)"), 0, 0);
    cell(new FormLinksSummaryCard(repo, {}, w),
         QStringLiteral("form links: one active of three (one used, one expired), one waiting"), 0, 1);
    cell(new LinkedClientChip(linkTo("c1"), repo, w), QStringLiteral("linked client"), 1, 0);
    cell(new LinkedClientChip(linkTo("gone"), repo, w), QStringLiteral("linked client deleted"), 1, 1);
    cell(makeClientNoResultsView(w), QStringLiteral("search without results"), 2, 0);
    grid->setRowStretch(3, 1);
    w->show();
    settle(1200);
    return w;
});

}  // namespace
