// Shots of the signature pad (empty and signed).
#include "gallery_shots.h"

#include "ui/overlay_host.h"
#include "ui/signature_pad.h"

#include <QtMath>

namespace {

using namespace qw;
using gallery::page;

// A looping hand-written stroke and an underline, in pad coordinates.
void signSample(SignatureController* c, QSizeF pad) {
    const double x0 = pad.width() * 0.18, y0 = pad.height() * 0.55;
    c->beginStroke({x0, y0});
    for (int i = 1; i <= 120; ++i) {
        const double t = i / 120.0;
        const double x = x0 + t * pad.width() * 0.55 + 18 * qSin(t * 18);
        const double y = y0 - 38 * qSin(t * 9) * (1 - t * 0.6) + 14 * qCos(t * 18);
        c->extendStroke({x, y});
    }
    c->beginStroke({x0 + 10, y0 + 52});
    c->extendStroke({x0 + pad.width() * 0.5, y0 + 44});
    c->beginStroke({x0 + pad.width() * 0.6, y0 - 30});  // the dot over an i
}

QWidget* signatureShot(bool signed_) {
    QWidget* w = page(QSize(900, 640));
    w->show();
    OverlayHost* host = OverlayHost::install(w);
    auto* dialog = new SignaturePadDialog;
    host->insert(dialog);
    if (signed_) signSample(dialog->controller(), dialog->pad()->size());
    return w;
}

gallery::GalleryShotRegistration empty(QStringLiteral("signature-pad"),
                                       [](QWidget*) -> QWidget* { return signatureShot(false); });
gallery::GalleryShotRegistration signed_(QStringLiteral("signature-pad-signed"),
                                         [](QWidget*) -> QWidget* { return signatureShot(true); });

}  // namespace
