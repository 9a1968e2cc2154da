// The clients list pieces over a small local database of their own: the
// count card, the form-links summary card, the linked-client chip of a live
// and of a deleted client, and the no-results view of a search.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "features/clients/client_list.h"
#include "features/clients/client_repo.h"
#include "features/form_links/form_links.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Five live clients, a deleted one and three form links with one waiting submission.
const gallery::SampleDatabase& sample() {
    // The fill function runs once, when sample() is first called; the repositories below share the
    // result.
    static const gallery::SampleDatabase data([](SqlConnection& c) {
        const QString user = gallery::SampleDatabase::userId();
        const QString now = gallery::SampleDatabase::utc();
        const QString soon = gallery::SampleDatabase::utc(7);
        const QString past = gallery::SampleDatabase::utc(-3);
        // The names hold UTF-8 text, hence fromUtf8() below; fromLatin1() would turn each accented
        // letter into two characters.
        const char* names[] = {"Ann Lee", "Jürgen Groß", "Çağrı Öztürk", "Élodie Dupont", "Bob Stone"};
        for (int i = 0; i < 5; ++i)
            c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, created_at) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("c%1").arg(i), user, QString::fromUtf8(names[i]), now});
        // The set deleted_at keeps this row out of the count of five and gives the second chip its
        // deleted client.
        c.execute(
            QStringLiteral("INSERT INTO clients (id, user_id, name, created_at, deleted_at) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("gone"), user, QStringLiteral("Old client"), now, now});
        const QString link =
            QStringLiteral("INSERT INTO form_links (id, user_id, code, expires_at, is_used, client_id, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)");
        // Unused and valid for another week, so this is the one active link. The submission below
        // belongs to it.
        c.execute(link, {QStringLiteral("l1"), user, QStringLiteral("A1"), soon, false, QStringLiteral("c0"), now});
        // Still in date but already used, so it does not count as active.
        c.execute(link, {QStringLiteral("l2"), user, QStringLiteral("B2"), soon, true, QStringLiteral("c1"), now});
        // Never used, but it ran out three days ago. The empty SqlValue stores NULL: this link has
        // no client.
        c.execute(link, {QStringLiteral("l3"), user, QStringLiteral("C3"), past, false, SqlValue(), now});
        // is_processed is false, which makes this the one waiting submission on the card.
        c.execute(QStringLiteral("INSERT INTO form_submissions (id, form_link_id, user_id, is_processed) "
                                 "VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("s1"), QStringLiteral("l1"), user, false});
    });
    return data;
}

// A link made in memory only; its id matches no stored row. What matters is the client id, which
// has to name a row of the sample: "c1" is live, "gone" is deleted.
FormLink linkTo(const char* clientId) {
    FormLink row;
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
    // Puts a piece above its caption in one grid cell. The stretch takes the spare height, so both
    // stay at the top of the cell.
    auto cell = [&](QWidget* piece, const QString& label, int row, int col) {
        auto* v = new QVBoxLayout;
        v->setSpacing(8);
        v->addWidget(piece);
        v->addWidget(caption(label, w));
        v->addStretch(1);
        grid->addLayout(v, row, col);
    };
    // Static, like the links repository below, so that it is still there for the widgets after
    // this function has returned.
    static const ClientRepo repo(sample().deps());
    auto* provider = new ClientCountProvider(repo, w);
    provider->setQuery(ClientListQuery{});
    cell(new ClientCountChip(provider, w), QStringLiteral("count card (five live clients)"), 0, 0);
    static const FormLinkRepo links(sample().deps());
    cell(new FormLinksSummaryCard(links, {}, w),
         QStringLiteral("form links: one active of three (one used, one expired), one waiting"), 0, 1);
    cell(new LinkedClientChip(linkTo("c1"), repo, w), QStringLiteral("linked client"), 1, 0);
    cell(new LinkedClientChip(linkTo("gone"), repo, w), QStringLiteral("linked client deleted"), 1, 1);
    cell(makeClientNoResultsView(w), QStringLiteral("search without results"), 2, 0);
    // Row 3 holds nothing and takes the leftover height, which keeps rows 0 to 2 together at the
    // top.
    grid->setRowStretch(3, 1);
    w->show();
    // The cards and chips fill themselves from the database, so they get time to load before the
    // picture.
    gallery::settleFor(1200);
    return w;
});

}  // namespace
