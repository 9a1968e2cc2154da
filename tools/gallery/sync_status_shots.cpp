// Shots of the sync elements: the offline banner, the stuck-record banner
// with dimmed tiles, the sync status indicator in each state and frames of
// the deleted-elsewhere animation.
#include "gallery_shots.h"
#include "ui/app_icons.h"

#include "features/framework/deleted_elsewhere.h"
#include "features/sync/offline_banner.h"
#include "features/sync/stuck_banner.h"
#include "features/sync/sync_status_indicator.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace qw;

using gallery::caption;
using gallery::page;

// A list tile standing in for a record row.
QWidget* tile(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* t = new QWidget(parent);
    // A plain child QWidget does not fill its background by itself. With this on, Qt fills it from
    // the palette's Window role, which is why that role is the one changed below.
    t->setAutoFillBackground(true);
    QPalette pal = t->palette();
    pal.setColor(QPalette::Window, AppColors::surface());
    t->setPalette(pal);
    auto* v = new QVBoxLayout(t);
    v->setContentsMargins(16, 10, 16, 10);
    v->setSpacing(2);
    auto* a = new QLabel(title, t);
    applyTextStyle(a, AppTextStyles::bodyMediumStrong().withColor(AppColors::textPrimary()));
    auto* b = new QLabel(subtitle, t);
    applyTextStyle(b, AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
    v->addWidget(a);
    v->addWidget(b);
    return t;
}

// Fills in only the table, the id and the operation. The error text and the file count keep their
// defaults, and the shots that need them set them afterwards. The texts are read as Latin-1, so
// plain ASCII is expected.
TakiliKayit stuckRecord(const char* table, const char* id, const char* op) {
    TakiliKayit k;
    k.tablo = QString::fromLatin1(table);
    k.kayit = QString::fromLatin1(id);
    k.islem = QString::fromLatin1(op);
    return k;
}

static gallery::GalleryShotRegistration offline(QStringLiteral("sync-offline-banner"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 200));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* banner = new OfflineBanner(w);
    // A fixed state source, so the banner shows the limited state whatever the network is like
    // while the shot is taken.
    banner->setStateSource([] { return ConnectivityState::limited; });
    v->addWidget(banner);
    auto* list = new QVBoxLayout;
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(8);
    list->addWidget(tile(QStringLiteral("Harper & Sons Locksmiths"), QStringLiteral("3 open jobs"), w));
    list->addWidget(tile(QStringLiteral("Mia Lindqvist"), QStringLiteral("VW Golf · 2 keys"), w));
    v->addLayout(list);
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration stuck(QStringLiteral("sync-stuck-banner"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 330));
    // Each provider holds its own snapshot, so two banners on one page can show different records.
    // This one feeds the upper banner and both markers, the other one only the lower banner.
    auto* withRoute = new StuckRecordsProvider(w);
    TakiliKayit failedClient = stuckRecord("clients", "c1", "UPDATE");
    failedClient.hata = QStringLiteral("code: 42501 new row violates row-level security policy");
    TakiliKayit files = stuckRecord("vehicles", "v1", "FILE");
    // The FILE record carries a file count where the client record carries an error text, so the
    // snapshot mixes both kinds.
    files.dosyaSayisi = 2;
    withRoute->setSnapshotForTest({failedClient, files});
    auto* noRoute = new StuckRecordsProvider(w);
    noRoute->setSnapshotForTest({stuckRecord("job_payments", "p1", "INSERT")});

    auto* v = new QVBoxLayout(w);
    // No side margins here, so the banners reach the page's edges; the list of tiles has its own
    // 16 pixel margins instead.
    v->setContentsMargins(0, 0, 0, 16);
    v->setSpacing(0);
    v->addWidget(new StuckRecordBanner(w, withRoute));
    auto* list = new QVBoxLayout;
    list->setContentsMargins(16, 12, 16, 12);
    list->setSpacing(8);
    // The table and id match the failed client in withRoute's snapshot, so this tile is the marked
    // one. The next marker asks the same provider for c2, which is not in the snapshot, and so
    // shows the ordinary look for comparison.
    list->addWidget(new StuckRecordMarker(
        QStringLiteral("clients"), QStringLiteral("c1"),
        tile(QStringLiteral("Harper & Sons Locksmiths"), QStringLiteral("stuck update: dimmed, tap for details"), w), w,
        withRoute));
    list->addWidget(new StuckRecordMarker(QStringLiteral("clients"), QStringLiteral("c2"),
                                          tile(QStringLiteral("Mia Lindqvist"), QStringLiteral("synced"), w), w,
                                          withRoute));
    v->addLayout(list);
    v->addWidget(caption(QStringLiteral("without a list to go to (job payment)"), w));
    v->addSpacing(6);
    v->addWidget(new StuckRecordBanner(w, noRoute));
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration indicator(QStringLiteral("sync-status-indicator"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 220));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    struct State {
        SyncStatus status;
        int pending;
        int failed;
        const char* label;
    };
    // The label is only the caption and is not derived from the numbers. The syncing entry, for
    // instance, also has 2 pending and 3 failed, which its caption leaves out, and "3 failed" is
    // an idle state with 7 pending.
    const State states[] = {
        {SyncStatus::idle, 0, 0, "idle"},       {SyncStatus::idle, 1, 0, "idle, 1 pending"},
        {SyncStatus::syncing, 2, 3, "syncing"}, {SyncStatus::error, 2, 0, "error, 2 pending"},
        {SyncStatus::offline, 0, 0, "offline"}, {SyncStatus::offline, 5, 0, "offline, 5 pending"},
        {SyncStatus::limited, 4, 0, "limited"}, {SyncStatus::idle, 7, 3, "3 failed"},
    };
    int col = 0;
    int row = 0;
    for (const State& s : states) {
        auto* b = new SyncStatusButton(w);
        // Sets the status and both counts by hand, so the button shows a chosen combination
        // without a sync taking place.
        b->showValuesForTest(s.status, s.pending, s.failed);
        grid->addWidget(b, row, col, Qt::AlignHCenter);
        grid->addWidget(caption(QString::fromLatin1(s.label), w), row + 1, col);
        // Four states go in a line, and each line takes two grid rows, one for the buttons and one
        // for the captions. The fifth state, "offline", therefore lands in column 0 of row 2 with
        // its caption in row 3.
        if (++col == 4) {
            col = 0;
            row += 2;
        }
    }
    w->show();
    return w;
});

// The sync icons large, to check their outlines.
class IconStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QStringList names = {QStringLiteral("cloud_off"),    QStringLiteral("cloud_done"),
                                   QStringLiteral("cloud_queue"),  QStringLiteral("sync"),
                                   QStringLiteral("sync_problem"), QStringLiteral("undo"),
                                   QStringLiteral("content_copy"), QStringLiteral("refresh")};
        // The eight icons start 90 pixels apart, so the last one begins at 24 + 7 * 90 = 654 and
        // ends at 718, inside the 760 pixel page. A ninth would start at 744 and be cut off.
        double x = 24;
        for (const QString& n : names) {
            AppIcons::paint(p, QRectF(x, 24, 64, 64), n, AppColors::textPrimary());
            p.setPen(AppColors::textSecondary());
            // The label box starts 10 pixels left of the icon and is 84 wide, so its middle, x +
            // 32, is also the middle of the 64 pixel icon. Neighbouring boxes stay 6 pixels apart.
            p.drawText(QRectF(x - 10, 96, 84, 20), Qt::AlignHCenter, n);
            x += 90;
        }
    }
};

static gallery::GalleryShotRegistration icons(QStringLiteral("sync-icons"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 130));
    auto* strip = new IconStrip(w);
    // The strip is in no layout and has no size hint of its own, so it must be sized by hand to
    // cover the page.
    strip->resize(w->size());
    w->show();
    return w;
});

// Draws a single still frame of the notice for the given t, so the shot does not depend on when it
// is taken. The two registrations below use 0.5 and 0.2.
QWidget* deletedFrame(double t) {
    QWidget* w = page(QSize(760, 520));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    v->addWidget(tile(QStringLiteral("Job #1042 · Lockout"), QStringLiteral("Harper & Sons Locksmiths"), w));
    v->addWidget(tile(QStringLiteral("Rekey front door"), QStringLiteral("Scheduled 14:30"), w));
    v->addStretch(1);
    // Given the page as its parent but not added to the layout, so it lies over the tiles instead
    // of taking a row among them.
    auto* overlay = new OverlayNoticeCard(QStringLiteral("Harper & Sons Locksmiths"), w);
    overlay->setT(t);
    overlay->show();
    w->show();
    return w;
}

static gallery::GalleryShotRegistration deletedMid(QStringLiteral("sync-deleted-elsewhere"),
                                                   [](QWidget*) -> QWidget* { return deletedFrame(0.5); });
static gallery::GalleryShotRegistration deletedOpen(QStringLiteral("sync-deleted-elsewhere-open"),
                                                    [](QWidget*) -> QWidget* { return deletedFrame(0.2); });

}  // namespace

namespace {

using namespace qw;

// Opens the sheet on the host it is given and returns that host, without building a page. This
// record has an error text and no file count.
static gallery::GalleryShotRegistration stuckSheet(QStringLiteral("sync-stuck-sheet"), [](QWidget* host) -> QWidget* {
    TakiliKayit k;
    k.tablo = QStringLiteral("jobs");
    k.kayit = QStringLiteral("j1");
    k.islem = QStringLiteral("INSERT");
    k.hata = QStringLiteral("RestError(code: 22P02, message: invalid input syntax for type uuid)");
    showStuckRecordSheet(host, k);
    return host;
});

static gallery::GalleryShotRegistration stuckFileSheet(QStringLiteral("sync-stuck-sheet-files"),
                                                       [](QWidget* host) -> QWidget* {
                                                           // The counterpart of the shot above: a FILE record
                                                           // with a count of 2 and no error text, so the sheet
                                                           // is also seen for files.
                                                           TakiliKayit k;
                                                           k.tablo = QStringLiteral("vehicles");
                                                           k.kayit = QStringLiteral("v1");
                                                           k.islem = QStringLiteral("FILE");
                                                           k.dosyaSayisi = 2;
                                                           showStuckRecordSheet(host, k);
                                                           return host;
                                                       });

}  // namespace
