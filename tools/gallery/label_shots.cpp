// Sample labels of both label printer families as the tape shows them, enlarged.
#include "gallery_shots.h"

#include "platform/printing/label_render.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Enlarges by a whole factor with the fast transformation, which repeats pixels instead of
// blending them. At zoom 3 one printed dot becomes a block of 3 by 3 pixels, so bar edges stay
// hard and single dots can be counted.
QLabel* tape(const QImage& image, int zoom, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    return l;
}

static gallery::GalleryShotRegistration labels(QStringLiteral("label-samples"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1500, 760));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(8);
    v->addWidget(caption(QStringLiteral("DYMO, barcode and name (x3)"), w));
    // The DYMO renderer's result is turned into an image first, while the NIIMBOT result goes to
    // tape() directly.
    v->addWidget(
        tape(renderDymoLabel(QStringLiteral("4006381333931"), QStringLiteral("Zylinder şçı 30/30")).toImage(), 3, w));
    v->addWidget(caption(QStringLiteral("DYMO, name only (x3)"), w));
    // A missing barcode is passed as std::nullopt here, whereas the missing name in the last
    // sample is an empty string.
    v->addWidget(tape(renderDymoLabel(std::nullopt, QStringLiteral("Schlüsselrohling")).toImage(), 3, w));
    v->addWidget(caption(QStringLiteral("NIIMBOT, barcode and name (x1)"), w));
    v->addWidget(tape(renderNiimbotLabel(QStringLiteral("K-00042"), QStringLiteral("Kasa anahtarı")), 1, w));
    v->addWidget(caption(QStringLiteral("NIIMBOT, barcode only (x2)"), w));
    v->addWidget(tape(renderNiimbotLabel(QStringLiteral("12345678"), QString()), 2, w));
    v->addStretch();
    // Returned without a show() call: main saves it through QWidget::grab, which also renders a
    // hidden widget.
    return w;
});

}  // namespace
