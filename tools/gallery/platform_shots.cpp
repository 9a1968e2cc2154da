// Shots of the update-required screen, the self-update banner, attachment
// tiles in their states and the photo viewer.
#include "gallery_shots.h"

#include "features/attachments/attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/updates/update_banner.h"
#include "features/updates/update_required_screen.h"
#include "platform/auto_update_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/overlay_host.h"
#include "ui/theme_service.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTcpServer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// A sample photo drawn once into the temp folder: sky, hills and a door.
QString samplePhoto() {
    // The static path is a cache: the first call draws and saves the picture, later ones return at
    // the check below. The photo viewer shot relies on this when it asks for the same photo three
    // times in one list.
    static QString path;
    if (!path.isEmpty()) return path;
    QImage img(960, 640, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A made-up photograph: its colours are the picture's own, not the program's look.
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(0x7D, 0xB9, 0xE8));
    sky.setColorAt(1, QColor(0xF6, 0xD3, 0x65));
    p.fillRect(img.rect(), sky);
    QPainterPath hills;
    // The outline starts at the left edge at y 460 and the curve ends at the right edge at y 420.
    // The two lines after it drop to the bottom corners, and fillPath closes the open left side
    // itself, so everything below the curve is filled.
    hills.moveTo(0, 460);
    hills.cubicTo(240, 360, 520, 540, 960, 420);
    hills.lineTo(960, 640);
    hills.lineTo(0, 640);
    p.fillPath(hills, QColor(0x3C, 0x8D, 0x5A));
    p.setBrush(QColor(0x8B, 0x5A, 0x2B));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(420, 250, 140, 260), 8, 8);
    p.setBrush(QColor(0xE0, 0xB0, 0x30));
    p.drawEllipse(QPointF(535, 390), 9, 9);
    // Painting is ended by hand because p lives until the function returns, and the image has to
    // be finished before it is saved.
    p.end();
    // The fixed file name makes a later run overwrite the old picture instead of leaving one more
    // file in the temp folder.
    path = QDir::temp().filePath(QStringLiteral("quillworth-gallery-photo.png"));
    img.save(path);
    return path;
}

// Accepts connections and never answers, so a tile stays in its loading state.
QString silentUrl() {
    // One server is shared by all calls and outlives them. A local one would close its port on
    // return, and the tile would get a refused connection, which is a failure and not a wait.
    static QTcpServer* server = nullptr;
    if (!server) {
        server = new QTcpServer;
        // No port is given, so the system picks a free one. That is why the address below is built
        // from serverPort() and differs between runs.
        server->listen(QHostAddress::LocalHost);
    }
    return QStringLiteral("http://127.0.0.1:%1/job-files/u/waiting.jpg").arg(server->serverPort());
}

using gallery::caption;
using gallery::page;

// The version alone puts this program below the minimum: 1.4.2 is older than 1.5.0, while the
// build numbers point the other way (57 against 3). Keep the current version lower if these values
// change, or the sample no longer describes an outdated program.
UpdateInfo sampleInfo() {
    UpdateInfo info;
    info.currentVersion = QStringLiteral("1.4.2");
    info.currentBuild = 57;
    info.minimumVersion = QStringLiteral("1.5.0");
    info.minimumBuild = 3;
    info.updateUrl = QStringLiteral("https://downloads.quillworth.test/linux");
    return info;
}

// The widget handed to the function is ignored: this shot makes a top-level window of its own and
// returns it, whereas the dialog shots in the other gallery sources draw over the host they are
// given.
static gallery::GalleryShotRegistration updateRequired(QStringLiteral("update-required"), [](QWidget*) -> QWidget* {
    auto* screen = new UpdateRequiredScreen(sampleInfo());
    screen->resize(900, 720);
    screen->show();
    return screen;
});

static gallery::GalleryShotRegistration updateBanners(QStringLiteral("update-banners"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 300));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 16, 0, 16);
    v->setSpacing(10);
    const std::pair<AutoUpdateStatus, const char*> states[] = {
        {AutoUpdateStatus::ready, "ready"},
        {AutoUpdateStatus::applying, "applying"},
        {AutoUpdateStatus::failed, "manual download (not verified)"},
        {AutoUpdateStatus::downloading, "downloading (nothing shown)"},
    };
    for (const auto& [status, label] : states) {
        // Every banner gets its own service, since the four states must be visible at the same
        // moment and a shared service could hold just one. The page is the parent, so the services
        // live as long as the banners that use them.
        auto* svc = new AutoUpdateService(w);
        // Stays empty except in the failed state, where the download address turns the banner into
        // the manual download offer.
        std::optional<QString> manual;
        if (status == AutoUpdateStatus::failed)
            manual = QStringLiteral("https://downloads.quillworth.test/Quillworth-2.1.0-x86_64.AppImage");
        svc->setStateForTesting(status, QStringLiteral("/tmp/.Quillworth.AppImage.part"), QStringLiteral("2.1.0"),
                                manual);
        v->addWidget(caption(QString::fromLatin1(label), w));
        v->addWidget(new UpdateReadyBanner(svc, w));
    }
    // The stretch takes the spare height, so the rows stay together at the top whatever height the
    // banners have.
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration tiles(QStringLiteral("attachment-tiles"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 220));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);
    // Takes a tile without a parent and gives it to the page, then stacks it over its caption in a
    // column of the row. The lambda holds w and row by reference, so it may be used only inside
    // this function.
    auto add = [&](AttachmentTile* tile, const QString& label) {
        auto* col = new QVBoxLayout;
        tile->setParent(w);
        tile->setBoxSize(140, 120);
        col->addWidget(tile, 0, Qt::AlignHCenter);
        col->addWidget(caption(label, w));
        row->addLayout(col);
    };
    add(new AttachmentTile(samplePhoto()), QStringLiteral("ok (cover)"));
    auto* contain = new AttachmentTile(samplePhoto());
    contain->setFit(AttachmentFit::contain);
    add(contain, QStringLiteral("ok (contain)"));
    add(new AttachmentTile(silentUrl()), QStringLiteral("loading"));
    add(new AttachmentTile(QString()), QStringLiteral("failed"));
    // The path names a file that is not expected to exist, so loading fails as in the tile before
    // it. The difference between the two is the label set as fallback below.
    auto* withFallback = new AttachmentTile(QDir::temp().filePath(QStringLiteral("no-such-photo.jpg")));
    auto* fb = new QLabel(QStringLiteral("No photo"));
    fb->setAlignment(Qt::AlignCenter);
    applyTextStyle(fb, AppTextStyles::bodySmall().withColor(AppColors::textMuted()));
    withFallback->setFallback(fb);
    add(withFallback, QStringLiteral("failed, fallback"));
    w->show();
    return w;
});

static gallery::GalleryShotRegistration viewer(QStringLiteral("photo-viewer"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1000, 700));
    // The page is created here and has no overlay host yet, so one is installed before the dialog
    // is opened on it.
    OverlayHost::install(w);
    w->show();
    PhotoViewerDialog::Params params;
    params.sources = {samplePhoto(), samplePhoto(), samplePhoto()};
    // Counted from zero, index 1 is the middle of the three sources, so there is a photo to go to
    // on both sides.
    params.index = 1;
    PhotoViewerDialog::open(w, params);
    return w;
});

}  // namespace
