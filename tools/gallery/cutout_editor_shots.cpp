// Shots of the photo cut-out editor over a drawn product photo and a scripted cut-out:
// the reveal half-way in the narrow layout, the wide layout with the side panel, and the
// lens under a finger with the smart tools ready.
#include "gallery_shots.h"

#include "core/async.h"
#include "ui/photos/cutout_editor_screen.h"
#include "ui/photos/cutout_offer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

using namespace qw;

// Draws a padlock photo and a matching mask in code and feeds them to the cut-out editor through
// scripted services, so the shots need no real segmentation. editorShot() shows the editor, runs
// the event loop until the canvas and the smart tools are ready, fits the view, and then lets the
// shot hold the reveal or send pointer events. The offer shot leaves the editor out and asks its
// question over a JPEG of the same photo.
constexpr int kW = 640;
constexpr int kH = 480;

// A brass padlock on a wooden table, and its outline as the subject mask.
QPainterPath padlockShape() {
    QPainterPath body;
    body.addRoundedRect(QRectF(200, 200, 240, 200), 28, 28);
    QPainterPath shackle;
    shackle.moveTo(250, 210);
    shackle.lineTo(250, 150);
    // Runs clockwise over the top, from (250, 150) to (390, 150), around the centre (320, 150).
    // Both legs end at y = 210, 10 pixels inside the body, so the union leaves no gap.
    shackle.arcTo(QRectF(250, 80, 140, 140), 180, -180);
    shackle.lineTo(390, 210);
    // Turns the open line into a closed outline 30 pixels wide. Filling the line itself would fill
    // the opening of the shackle as well.
    QPainterPathStroker stroker;
    stroker.setWidth(30);
    stroker.setCapStyle(Qt::FlatCap);
    return body.united(stroker.createStroke(shackle));
}

CutoutResult padlockResult(bool withMask) {
    QImage photo(kW, kH, QImage::Format_RGBA8888);
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wood(0, 0, kW, kH);
    wood.setColorAt(0, QColor(0x8B, 0x5A, 0x2B));
    wood.setColorAt(1, QColor(0x5C, 0x3A, 0x1E));
    // Covers the whole image, whose pixels are undefined until something is painted.
    p.fillRect(photo.rect(), wood);
    p.setPen(QPen(QColor(0, 0, 0, 40), 3));
    for (int y = 20; y < kH; y += 36) p.drawLine(0, y, kW, y + 14);
    const QPainterPath lock = padlockShape();
    QLinearGradient brass(200, 80, 440, 400);
    brass.setColorAt(0, QColor(0xF5, 0xD7, 0x6E));
    brass.setColorAt(1, QColor(0xB8, 0x86, 0x0B));
    p.setPen(Qt::NoPen);
    p.setBrush(brass);
    p.drawPath(lock);
    p.setBrush(QColor(0x3B, 0x2A, 0x10));
    p.drawEllipse(QPointF(320, 285), 16, 16);
    p.drawRect(QRectF(313, 290, 14, 46));
    // Painting has to be finished before the pixels are read below.
    p.end();
    // Copies the pixels, since the image ends with this function. A row is 640 * 4 = 2560 bytes
    // without padding, 1'228'800 bytes in all.
    CutoutResult r{kW, kH, QByteArray(reinterpret_cast<const char*>(photo.constBits()), photo.sizeInBytes()),
                   std::nullopt};
    if (withMask) {
        QImage mask(kW, kH, QImage::Format_Grayscale8);
        // A new QImage is not cleared; pixels outside the lock have to read 0, as background.
        mask.fill(0);
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.fillPath(lock, Qt::white);
        mp.end();
        QByteArray bytes(kW * kH, '\0');
        // Copied row by row because QImage may pad its lines to a multiple of 4 bytes, while the
        // mask has exactly kW bytes per row.
        for (int y = 0; y < kH; ++y)
            std::copy_n(mask.constScanLine(y), kW, bytes.data() + static_cast<qsizetype>(y) * kW);
        r.mask = bytes;
    }
    return r;
}

CutoutEditorDeps scripted() {
    CutoutEditorDeps d;
    // Ignores the photo it is given, which is why editorShot() can pass an empty QByteArray.
    d.cut = [](QByteArray) -> QCoro::Task<std::optional<CutoutResult>> {
        std::optional<CutoutResult> r = padlockResult(true);
        co_return r;
    };
    d.segmentation = [] {
        SegmentationServices s;
        // Together with prepare, this reports the smart tools as ready, the state editorShot()
        // waits for. segment itself finds nothing.
        s.available = []() -> QCoro::Task<bool> { co_return true; };
        s.prepare = []() -> QCoro::Task<bool> { co_return true; };
        s.segment = [](QList<QPointF>, QList<int>, int, int) -> QCoro::Task<std::optional<QByteArray>> {
            co_return std::nullopt;
        };
        s.release = []() -> QCoro::Task<void> { co_return; };
        return s;
    };
    return d;
}

void waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    // The editor's coroutines advance only while events are processed, so a plain sleep would not
    // do. The wait ends after 5 seconds even if done() is still false.
    while (!done() && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// The editor in a page of the given size, settled, with `prepare` run on it.
QWidget* editorShot(QSize size, const std::function<void(CutoutEditorScreen*)>& prepare) {
    QWidget* w = gallery::page(size);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* screen = new CutoutEditorScreen(QByteArray(), scripted(), w);
    v->addWidget(screen);
    w->show();
    waitFor([screen] { return screen->canvas() && screen->samState() == SamDurum::hazir; });
    // Comes before prepare(), which may use the editor's offset and scale to place its pointer.
    screen->fitToCanvas();
    prepare(screen);
    QCoreApplication::processEvents();
    return w;
}

// Stops the reveal sweep at a fraction of its run.
void holdReveal(CutoutEditorScreen* screen, double fraction) {
    auto* reveal = screen->findChild<QVariantAnimation*>(QStringLiteral("cutoutReveal"));
    if (!reveal) return;
    // Paused first, so the sweep does not run on while later events are processed. A fraction of
    // 0.5 stops it half-way, 1 takes it to its end.
    reveal->pause();
    reveal->setCurrentTime(static_cast<int>(reveal->duration() * fraction));
}

gallery::GalleryShotRegistration narrow(QStringLiteral("cutout-editor-narrow-reveal"), [](QWidget*) -> QWidget* {
    return editorShot(QSize(720, 900), [](CutoutEditorScreen* s) { holdReveal(s, 0.5); });
});

gallery::GalleryShotRegistration wide(QStringLiteral("cutout-editor-wide"), [](QWidget*) -> QWidget* {
    return editorShot(QSize(1300, 860), [](CutoutEditorScreen* s) {
        holdReveal(s, 1);
        s->chooseTool(Arac::getir);
        s->pointerHover(QPointF(420, 300));
    });
});

gallery::GalleryShotRegistration lens(QStringLiteral("cutout-editor-lens"), [](QWidget*) -> QWidget* {
    return editorShot(QSize(1300, 860), [](CutoutEditorScreen* s) {
        holdReveal(s, 1);
        s->chooseTool(Arac::akilliSil);
        s->wheelZoom(s->offset() + QPointF(320, 250) * s->scale(), -200);
        // Converts a photo point on the left leg of the shackle into editor coordinates. This has
        // to follow the zoom, which changes offset and scale.
        const QPointF at = s->offset() + QPointF(250, 160) * s->scale();
        // The moves carry the same pointer id, 7, and no release follows, so the finger is still
        // down in the picture.
        s->pointerDown(7, at, CutoutEditorScreen::PointerKind::touch, true);
        s->pointerMove(7, at + QPointF(30, 20));
        s->pointerMove(7, at + QPointF(60, 50));
    });
});

// The question asked when a photo is added, with its preview.
gallery::GalleryShotRegistration offer(QStringLiteral("cutout-offer-question"), [](QWidget* host) -> QWidget* {
    const CutoutResult r = padlockResult(false);
    // This QImage uses the bytes of r without copying them, so r has to live until the JPEG is
    // written.
    const QImage photo(reinterpret_cast<const uchar*>(r.rgba.constData()), r.width, r.height, r.width * 4,
                       QImage::Format_RGBA8888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 90);
    detach(askBackgroundCutout(host, jpeg), host, QStringLiteral("gallery"));
    return host;
});

}  // namespace
