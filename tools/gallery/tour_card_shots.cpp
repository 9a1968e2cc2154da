// Shots of the guided tour's step card over the tour shade: on a wide page under its target,
// and on a narrow page at the full width.
#include "gallery_shots.h"

#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/style/metrics.h"
#include "ui/style/tour_style.h"
#include "ui/tour_step_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

using namespace qw;
using gallery::page;

// The shade the tour engine lays over the screen, open around the highlighted control.
class Shade : public QWidget {
public:
    // Takes the parent's size once and doesn't follow later resizes, so the parent must have its
    // final size by now. Mouse events pass through to the widgets below.
    Shade(QWidget* parent, QWidget* target) : QWidget(parent), target_(target) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shade;
        shade.addRect(QRectF(rect()));
        // The QPointer turns null if the target is destroyed; the shade is then painted without an
        // opening.
        if (target_) {
            // The shade starts at its parent's origin, so the target's position in the parent is
            // also its position in the shade. mapTo requires the parent to be an ancestor of the
            // target.
            const QRect box(target_->mapTo(parentWidget(), QPoint(0, 0)), target_->size());
            const int gap = TourMetrics::highlightPadding;
            QPainterPath hole;
            hole.addRoundedRect(QRectF(box.adjusted(-gap, -gap, gap, gap)), Radius::card, Radius::card);
            // Cuts the rounded box out of the path, so the control shows through untouched instead
            // of being painted over.
            shade = shade.subtracted(hole);
        }
        p.fillPath(shade, withAlpha(TourPalette::shade(), TourMetrics::shadeOpacity));
    }

private:
    QPointer<QWidget> target_;
};

QWidget* tourPage(QSize size, bool last) {
    QWidget* w = page(size);
    auto* row = new QHBoxLayout;
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    auto* name = new AppButton(
        QStringLiteral("Name"), [] {}, ButtonVariant::outline);
    auto* sku = new AppButton(
        QStringLiteral("Stock number"), [] {}, ButtonVariant::outline);
    row->addWidget(name);
    // The stretch pushes the second button, the target of the card, to the right edge of the page.
    row->addStretch(1);
    row->addWidget(sku);
    outer->addLayout(row);
    outer->addStretch(1);
    w->show();
    // The layout is run now because the shade and the card position below read real geometry.
    // Before that the buttons don't have their final places.
    w->layout()->activate();
    (new Shade(w, sku))->show();
    auto* card = new TourStepCard(
        {QStringLiteral("Stock number"),
         QStringLiteral("Give each item its own number, so it is found on the shelf and in "
                        "the list at once."),
         last},
        [] {}, [] {}, sku, defaultTourStepCardStyle(), w);
    // Starts the card below the opening in the shade. The opening reaches highlightPadding past
    // the button, and Spacing::lg is the gap after it. The button's geometry is already in page
    // coordinates, because the layout made it a child of w.
    const int top = sku->geometry().bottom() + TourMetrics::highlightPadding + Spacing::lg;
    // The area offered is the page width less a margin on both sides, and all the height that
    // remains under the target.
    card->placeIn(QRect(Spacing::lg, top, w->width() - 2 * Spacing::lg, w->height() - top));
    card->show();
    // Card and shade are siblings under w; the card has to be on top or it would be darkened too.
    card->raise();
    return w;
}

static gallery::GalleryShotRegistration wide(QStringLiteral("tour-step-card-wide"),
                                             [](QWidget*) -> QWidget* { return tourPage(QSize(900, 600), false); });
// Besides the width this differs from the wide shot in passing true for last, so the card is shown
// as the final step.
static gallery::GalleryShotRegistration narrow(QStringLiteral("tour-step-card-narrow"),
                                               [](QWidget*) -> QWidget* { return tourPage(QSize(420, 600), true); });

}  // namespace
